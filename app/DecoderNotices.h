// The notices of the add-files flow and of the start-up check: the files an
// adding refused (one box for all of them), a file the encoder cannot read
// (CDisplayUnsupportInfo), a missing decoder add-on with
// where to get it (CDownloadDecoderDlg), and a missing Windows Media Format
// runtime (CDownloadWMFSDKDlg). All are modal and top-most; their download
// addresses come from link.ini.
#pragma once

#include "framework/framework.h"

#include "widgets/HyperLink.h"

#include <vector>

// Why a file could not be added, as its notice tells the user.
enum class AddFileFailure {
    kUnreadable,   // the encoder cannot read it
    kMissing,      // it is not there
    kPathTooLong,  // its path is too long for the encoder and no shorter name could be made
};

class CDisplayUnsupportInfo : public CDialog {
public:
    enum { IDD = 162 };
    enum { IDC_FILE = 1123, IDC_LABEL = 1231, IDC_ADVICE = 1239 };

    // `text`: the file that could not be added; `reason`: why, which the
    // label says (and, for a path too long, what the user can do about it).
    CDisplayUnsupportInfo(const CString& text, CWnd* parent = nullptr,
                          AddFileFailure reason = AddFileFailure::kUnreadable);

protected:
    BOOL OnInitDialog() override;
    // Shows the advice line under the file, the dialog grown to hold it.
    void ShowAdvice(const CString& advice);

    CString m_strText;
    AddFileFailure m_reason;
};

// The download notices: their button 107 confirms, the close box cancels.
class CDownloadNoticeDlg : public CDialog {
public:
    enum { IDC_CONFIRM = 107, IDC_LINK = 1061 };

protected:
    CDownloadNoticeDlg(UINT templateId, CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    // Points the link at link.ini's `key`, underlined, and skins it.
    void SetupLink(const wchar_t* key);

    afx_msg void OnConfirm();
    DECLARE_MESSAGE_MAP()

    CHyperLink m_link;
};

class CDownloadDecoderDlg : public CDownloadNoticeDlg {
public:
    enum { IDD = 160 };
    enum { IDC_FILE = 1123, IDC_NO_DECODER = 1232, IDC_SOLVE = 1233, IDC_INSTALL = 1234, IDC_FROM = 1060 };

    // `text`: the file that could not be decoded.
    CDownloadDecoderDlg(const CString& text, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

    CString m_strText;
};

class CDownloadWMFSDKDlg : public CDownloadNoticeDlg {
public:
    enum { IDD = 163 };

    explicit CDownloadWMFSDKDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};

// Whether the decoder add-on is installed: its registry value names an
// existing file.
bool IsDecoderAddOnInstalled();

// A file that a drop or an Add did not take: its path as it was given, and
// why, in the log's English words (shown in the language of the moment).
// `needsDecoder`: the file is media that only lacks a decoder.
struct RefusedFile {
    CString path;
    CString reason;
    bool needsDecoder = false;
};

// The text of the box that ends an adding of `tried` files: how many were
// refused, then each with its reason, at most `maxNamed` of them and how many
// more; the log keeps them all.
CString RefusedFilesText(const std::vector<RefusedFile>& refused, int tried, size_t maxNamed = 10);

// Tells the refused files of one adding in one box, modally. When one of them
// only lacks a decoder and the add-on is not installed, the add-on is offered
// once after it.
void ShowRefusedFiles(const std::vector<RefusedFile>& refused, int tried);
