#include "app/ExceptionDialog.h"

#include "app/CrashReporter.h"
#include "core/LanguageFile.h"

// The desktop as parent: a dialog with no owner.
ExceptionDialog::ExceptionDialog() : CDialog(IDD, CWnd::GetDesktopWindow()) {}

BOOL ExceptionDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(GetLanguageString(kStrCrashTitle, L"Catch unknown exception"));
    SetDlgItemText(IDC_EXCEPTION_TEXT,
                   GetLanguageString(kStrCrashText,
                                     L"An unexpected event has just occurred.  Please report this event by sending "
                                     L"an email.  This will help eliminate bugs. \nAny information you can give "
                                     L"about the state when this event occurred would be greatly appreciated."));
    SetDlgItemText(IDOK, GetLanguageString(kStrCrashSendMail, L"Send Email"));
    SetDlgItemText(IDCANCEL, GetLanguageString(kStrCancel, L"Cancel"));
    // Shown from a thread of its own, which no click has made the active
    // one: the dialog asks for the front itself, so that the user sees it.
    ::SetForegroundWindow(m_hWnd);
    return TRUE;
}

void ExceptionDialog::OnOK()
{
    // Whether the mail went or not, the dialog closes: nothing more can be
    // done for the report.
    SendCrashReportMail();
    CDialog::OnOK();
}
