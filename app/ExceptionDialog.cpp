#include "app/ExceptionDialog.h"

#include "app/CrashReporter.h"

// The desktop as parent: a dialog with no owner.
ExceptionDialog::ExceptionDialog() : CDialog(IDD, CWnd::GetDesktopWindow()) {}

BOOL ExceptionDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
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
