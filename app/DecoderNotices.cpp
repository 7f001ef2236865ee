#include "app/DecoderNotices.h"

#include "app/FailureReasons.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/SkinBox.h"
#include "external/skinlib/SkinMagicApi.h"

// ---------------------------------------------------------------------------
// Unsupported file

CDisplayUnsupportInfo::CDisplayUnsupportInfo(const CString& text, CWnd* parent, AddFileFailure reason)
    : CDialog(IDD, parent), m_strText(text), m_reason(reason)
{}

BOOL CDisplayUnsupportInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    switch (m_reason) {
    case AddFileFailure::kMissing:
        SetDlgItemText(IDC_LABEL, GetLanguageString(kStrCannotFindFile, L"Cannot find file:"));
        break;
    case AddFileFailure::kPathTooLong:
        SetDlgItemText(IDC_LABEL,
                       GetLanguageString(kStrPathTooLong, L"The file's path is too long to be opened here:"));
        ShowAdvice(GetLanguageString(kStrPathTooLongAdvice,
                                     L"Move the file to a folder with a shorter path, or give it a shorter name, and "
                                     L"add it again."));
        break;
    case AddFileFailure::kUnreadable:
        SetDlgItemText(IDC_LABEL, GetLanguageString(kStrCannotSupportFile, L"This file is not supported:"));
        break;
    }
    SetDlgItemText(IDC_FILE, m_strText);
    return TRUE;
}

void CDisplayUnsupportInfo::ShowAdvice(const CString& advice)
{
    CWnd* line = GetDlgItem(IDC_ADVICE);
    CWnd* ok = GetDlgItem(IDOK);
    if (line == nullptr || ok == nullptr)
        return;
    // The advice takes the OK button's place; the button and the dialog's
    // bottom move down by the advice's height and a gap.
    RECT grow = {0, 0, 0, 20};
    MapDialogRect(&grow);
    RECT button;
    ok->GetWindowRect(&button);
    ScreenToClient(&button);
    ok->SetWindowPos(nullptr, button.left, button.top + grow.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grow.bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
    line->SetWindowText(advice);
    line->ShowWindow(SW_SHOW);
}

// ---------------------------------------------------------------------------
// Download notices

BEGIN_MESSAGE_MAP(CDownloadNoticeDlg, CDialog)
    ON_BN_CLICKED(IDC_CONFIRM, &CDownloadNoticeDlg::OnConfirm)
END_MESSAGE_MAP()

CDownloadNoticeDlg::CDownloadNoticeDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

void CDownloadNoticeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINK, m_link);
}

void CDownloadNoticeDlg::SetupLink(const wchar_t* key)
{
    wchar_t address[256] = {};
    // A missing file or key has been reported by the reader; the link then
    // opens nothing.
    if (ReadLinkIni(key, address) != 0)
        address[0] = L'\0';
    m_link.SetURL(address);
    m_link.SetUnderline(1);
    SkinWindow(m_link.GetSafeHwnd());
}

void CDownloadNoticeDlg::OnConfirm()
{
    EndDialog(IDOK);
}

CDownloadDecoderDlg::CDownloadDecoderDlg(const CString& text, CWnd* parent)
    : CDownloadNoticeDlg(IDD, parent), m_strText(text)
{}

BOOL CDownloadDecoderDlg::OnInitDialog()
{
    CDownloadNoticeDlg::OnInitDialog();
    SetupLink(L"Download decoder");
    SetDlgItemText(IDC_FILE, m_strText);
    SetDlgItemText(IDC_CONFIRM, GetLanguageString(kStrOk, L"OK"));
    SetDlgItemText(IDC_NO_DECODER, GetLanguageString(kStrNoDecoder, L"No decoder can read this file:"));
    SetDlgItemText(IDC_SOLVE,
                   GetLanguageString(kStrDownloadDecoder, L"To solve this problem, please download Kodarix"));
    SetDlgItemText(IDC_INSTALL, GetLanguageString(kStrInstallDecoder, L"Then install it. "));
    SetDlgItemText(IDC_FROM, GetLanguageString(kStrFrom, L"from:"));
    return TRUE;
}

CDownloadWMFSDKDlg::CDownloadWMFSDKDlg(CWnd* parent) : CDownloadNoticeDlg(IDD, parent) {}

BOOL CDownloadWMFSDKDlg::OnInitDialog()
{
    CDownloadNoticeDlg::OnInitDialog();
    SetupLink(L"wmfsdk");
    return TRUE;
}

// ---------------------------------------------------------------------------
// Which notice

bool IsDecoderAddOnInstalled()
{
    bool installed = false;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        wchar_t value[513] = {};
        DWORD size = 1024;
        DWORD type = 0;
        if (RegQueryValueExW(key, L"path", NULL, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            value[512] = 0;
            const DWORD attributes = value[0] != 0 ? GetFileAttributesW(value) : INVALID_FILE_ATTRIBUTES;
            installed = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }
        RegCloseKey(key);
    }
    return installed;
}

CString RefusedFilesText(const std::vector<RefusedFile>& refused, int tried, size_t maxNamed)
{
    // The texts come from one reading of the language file.
    IniReadScope texts;
    CString text;
    // One refused file has a form of its own: languages whose verb agrees
    // with the count need it.
    if (refused.size() == 1)
        text.Format(GetLanguageString(kStrOneFileNotAdded, L"1 of %d files could not be added:"), tried);
    else
        text.Format(GetLanguageString(kStrFilesNotAdded, L"%d of %d files could not be added:"),
                    static_cast<int>(refused.size()), tried);
    for (size_t i = 0; i < refused.size() && i < maxNamed; ++i)
        text += L"\n" + refused[i].path + L": " + ShownFailureReason(refused[i].reason);
    if (refused.size() > maxNamed) {
        CString more;
        more.Format(GetLanguageString(kStrMoreFilesNotAdded, L"... and %d more; the log holds each reason."),
                    static_cast<int>(refused.size() - maxNamed));
        text += L"\n" + more;
    }
    return text;
}

void ShowRefusedFiles(const std::vector<RefusedFile>& refused, int tried)
{
    if (refused.empty())
        return;
    SkinMessageBox(RefusedFilesText(refused, tried), MB_OK | MB_ICONINFORMATION);
    // The add-on's offer names where to get it, which the box cannot.
    for (const RefusedFile& file : refused) {
        if (!file.needsDecoder)
            continue;
        if (!IsDecoderAddOnInstalled()) {
            CDownloadDecoderDlg offer(file.path, nullptr);
            offer.DoModal();
        }
        break;
    }
}
