// Starts GDI+ once per process and shuts it down when the starter's last user lets go.
#pragma once
#include "framework/framework.h"
#include <gdiplus.h>

class CGDIpInitializer {
public:
    explicit CGDIpInitializer(bool bStartAtOnce);
    virtual ~CGDIpInitializer();

    bool Initialize();
    void Deinitialize();
    bool IsStarter() const { return m_bStarted; }

private:
    FwHandle m_hMarker;  // per-process marker: "GDI+ was started by an initialiser"
    bool m_bStarted;
    bool m_bStartAtOnce;
    ULONG_PTR m_token;
    Gdiplus::GdiplusStartupInput m_input;
};

extern int g_nGdiplusRefCount;
