// ExceptionDialog: shown after a crash report; Send Email mails the log file
// through the mail client, Cancel only closes. Its texts follow the language file.
#pragma once

#include "framework/framework.h"

class ExceptionDialog : public CDialog {
public:
    enum { IDD = 213 };
    enum { IDC_EXCEPTION_TEXT = 1248 };

    // No owner (the desktop as parent): the main window's thread may be the
    // one that crashed.
    ExceptionDialog();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
