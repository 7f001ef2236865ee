#include "app/ExceptionDialog.h"

#include "app/CrashReporter.h"
#include "core/LanguageFile.h"

// The desktop as parent: a dialog with no owner.
ExceptionDialog::ExceptionDialog() : CDialog(IDD, CWnd::GetDesktopWindow()) {}

BOOL ExceptionDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(GetLanguageString(kStrCrashTitle, L"Unexpected error"));
    SetDlgItemText(
        IDC_EXCEPTION_TEXT,
        GetLanguageString(
            kStrCrashText,
            L"An unexpected error has just occurred. Please report it by email: this helps us mend it.\nAnything "
            L"you can tell about what you were doing when it occurred helps greatly."));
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
