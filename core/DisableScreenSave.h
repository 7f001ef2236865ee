// Switches the screen saver and the monitor power-saving time-outs off while it lives.
#pragma once
#include <windows.h>

class CDisableScreenSave {
public:
    CDisableScreenSave();
    virtual ~CDisableScreenSave();

    // Tests replace this so that they never change the machine's settings.
    typedef BOOL(WINAPI* SystemParametersFn)(UINT, UINT, PVOID, UINT);
    static SystemParametersFn s_pfnSystemParametersInfo;

private:
    UINT* m_pSaved;  // low-power, power-off and screen-saver time-outs, in this order
};
