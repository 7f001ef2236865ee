// The program's entry point, with the application object's constructor: a
// program that makes an application object starts through wWinMain, and a
// program without one (a stand-in with its own WinMain) never links it.
#include "framework/app.h"

CWinApp::CWinApp(LPCWSTR appName)
{
    // The application object lives as long as the program, never deleted
    // by its thread's end.
    m_bAutoDelete = FALSE;
    if (appName != nullptr) {
        m_strAppName = appName;
        m_pszAppName = m_strAppName;
    }
    FwSetApp(this);
}

// Our start-up: the application object was built by static initialisation.
extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show)
{
    CWinApp* app = FwGetApp();
    if (app == nullptr) {
        FwLog(L"no application object");
        return 1;
    }
    return app->FwStart(instance, commandLine, show);
}

// The same start for programs linked without -municode.
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    LPWSTR line = ::GetCommandLineW();
    // Skip the program's own name, quoted or not.
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line > L' ')
            ++line;
    }
    while (*line != L'\0' && *line <= L' ')
        ++line;
    return wWinMain(instance, previous, line, show);
}
