#include "app/ExceptionDialog.h"

#include "app/CrashReporter.h"

// The desktop as parent: a dialog with no owner.
ExceptionDialog::ExceptionDialog() : CDialog(IDD, CWnd::FromHandle(::GetDesktopWindow())) {}

void ExceptionDialog::OnOK()
{
    // Whether the mail went or not, the dialog closes: nothing more can be
    // done for the report.
    SendCrashReportMail();
    CDialog::OnOK();
}
