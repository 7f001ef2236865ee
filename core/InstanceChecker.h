// Keeps a second copy of the program from opening a window: the first copy records its
// main window in a small named mapping, the second finds it and brings it to the front.
#pragma once
#include "framework/framework.h"

class CInstanceChecker {
public:
    CInstanceChecker();
    virtual ~CInstanceChecker();

    CString BuildMappingName() const;
    bool IsAnotherInstanceRunning();
    bool RegisterFirstInstance();
    HWND BringPreviousInstanceToFront();

private:
    CMutex m_mutex;       // orders accesses to the shared word within this process
    FwHandle m_hMapping;  // as opened by IsAnotherInstanceRunning
};

// The mapping made by the first instance; it lives as long as this process.
extern HANDLE g_hInstanceMapping;
