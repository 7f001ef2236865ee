#include "app/MovaltoApp.h"

#include "app/AppStartup.h"
#include "app/CrashReporter.h"
#include "app/MovaltoDlg.h"
#include "core/AVOutputProfileManager.h"
#include "core/GDIPlusImage.h"
#include "core/GDIpInitializer.h"
#include "core/InstanceChecker.h"
#include "core/Utility.h"
#include "shellctl/UIStatusBar.h"

#include <objbase.h>

// Built by the static initialisers, in this order, before InitInstance runs.
CMovaltoApp theApp;
static CCrashReporter g_crashReporter;
static CGDIpInitializer g_gdiplusInitializer(false);
CInstanceChecker g_instanceChecker;

BEGIN_MESSAGE_MAP(CMovaltoApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CMovaltoApp::CMovaltoApp()
{
    CoInitialize(NULL);
}

CMovaltoApp::~CMovaltoApp()
{
    g_gdiplusInitializer.Deinitialize();
    CoUninitialize();
}

BOOL CMovaltoApp::InitInstance()
{
    if (g_instanceChecker.IsAnotherInstanceRunning()) {
        g_instanceChecker.BringPreviousInstanceToFront();
        return FALSE;
    }

    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(L"Local AppWizard-Generated Applications");
    // The shell controls' objects for the whole process, made once at start.
    ShellControlsStartup();

    g_gdiplusInitializer.Initialize();
    // The main window's two pictures are decoded while it is made.
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    StartPicturePreload({CString(folder) + L"ScreenBackground.bmp", CString(folder) + L"ScreenGuid.bmp"});
    StartButtonBitmapPreload();
    // So are the profiles, which the settings load takes.
    g_ProfileManager.LoadProfilesAhead(folder);

    StartSkin(m_hInstance);

    {
        CMovaltoDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = NULL;
    }
    EndPicturePreload();
    EndButtonBitmapPreload();
    g_ProfileManager.EndLoadAhead();
    // No message loop of our own: the program ends here.
    return FALSE;
}

int CMovaltoApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}
