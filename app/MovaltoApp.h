// The application object: checks for a second instance, prepares the process and runs
// the main dialog modally; when the dialog ends, the program ends.
#pragma once
#include "framework/framework.h"

class CMovaltoApp : public CWinApp {
public:
    CMovaltoApp();
    ~CMovaltoApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CMovaltoApp theApp;

class CInstanceChecker;
extern CInstanceChecker g_instanceChecker;
