// The notices of the add-files flow and of the start-up check: the files an
// adding refused (CDisplayUnsupportInfo, one for all of them), a missing
// decoder add-on with
// where to get it (CDownloadDecoderDlg), and a missing Windows Media Format
// runtime (CDownloadWMFSDKDlg). All are modal and top-most; their download
// addresses come from link.ini.
#pragma once

#include "framework/framework.h"

#include "widgets/HyperLink.h"

#include <functional>
#include <vector>

// The files that could not be added: the label says how many (or, without a
// heading, that the file is not supported), the read-only edit holds the
// text, one file a line. The dialog grows to its lines within the work area.
class CDisplayUnsupportInfo : public CDialog {
public:
    enum { IDD = 162 };
    enum { IDC_FILE = 1123, IDC_LABEL = 1231 };

    // `text`: the files that failed, a line each ("\n" between them).
    CDisplayUnsupportInfo(const CString& text, CWnd* parent = nullptr, const CString& heading = CString());

protected:
    BOOL OnInitDialog() override;
    // Widens and lengthens the edit to its lines, the label to its text,
    // and the dialog with them; the button stays centred below the edit.
    void FitToText();

    CString m_strText;
    CString m_strHeading;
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
    enum { IDC_NEEDED = 1232, IDC_DOWNLOAD = 1233, IDC_INSTALL = 1234, IDC_FROM = 1060 };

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

// The refused files of one adding, and how many files it tried.
struct RefusedBatch {
    std::vector<RefusedFile> files;
    int tried = 0;
};

// The text of the box that ends an adding of `tried` files: how many were
// refused, then each with its reason, at most `maxNamed` of them and how many
// more; the log keeps them all.
CString RefusedFilesText(const std::vector<RefusedFile>& refused, int tried, size_t maxNamed = 10);

// `path` as a box shows it, no wider than `most` as `width` measures it: the
// drive (or share) and the file name are kept, and as many of the folders
// next to each as fit, "..." standing for the rest; a name that does not fit
// alone keeps its start and its end (its extension). A path holds no space a
// box could wrap at: whole, a long one would widen the box past the screen.
CString ShortenPathMiddle(const CString& path, int most, const std::function<int(const CString&)>& width);

// Tells the refused files of one adding in one CDisplayUnsupportInfo,
// modally, each path shortened to fit the screen (the log has them whole) and
// the notice widened, within its work area, so that each line shows whole.
// When one of them only lacks a decoder and the add-on is not installed, the
// add-on is offered once after it.
void ShowRefusedFiles(const std::vector<RefusedFile>& refused, int tried);
