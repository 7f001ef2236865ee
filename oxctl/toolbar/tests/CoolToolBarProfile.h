// An application profile of its own for a cool toolbar test: a registry key
// named for the test and the process, deleted again at the end, and the
// toolbars' once-per-process registry block made new.
#pragma once

#include "oxctl/toolbar/OXCoolToolBar.h"

namespace cooltest {

struct ProfileSandbox {
    CWinApp app{L"oxctl_toolbar_tests"};
    CWinApp* previous = nullptr;
    CString key;

    explicit ProfileSandbox(LPCWSTR name)
    {
        previous = CWinApp::FwSetApp(&app);
        key.Format(L"Movalto%s%lu", name, GetCurrentProcessId());
        app.SetRegistryKey(key);
        COXCoolToolBar::ResetProcessState();
    }
    ~ProfileSandbox()
    {
        CWinApp::FwSetApp(previous);
        RegDeleteTreeW(HKEY_CURRENT_USER, CString(L"Software\\") + key);
    }
    ProfileSandbox(const ProfileSandbox&) = delete;
    ProfileSandbox& operator=(const ProfileSandbox&) = delete;
};

}  // namespace cooltest
