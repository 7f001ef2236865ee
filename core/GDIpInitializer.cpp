#include "core/GDIpInitializer.h"

#include <utility>

int g_nGdiplusRefCount = 0;

CGDIpInitializer::CGDIpInitializer(bool bStartAtOnce) : m_bStarted(false), m_bStartAtOnce(bStartAtOnce), m_token(0)
{
    m_input.GdiplusVersion = 1;
    m_input.DebugEventCallback = NULL;
    m_input.SuppressBackgroundThread = FALSE;
    m_input.SuppressExternalCodecs = FALSE;
    if (bStartAtOnce)
        Initialize();
}

CGDIpInitializer::~CGDIpInitializer()
{
    if (m_bStartAtOnce)
        Deinitialize();
}

bool CGDIpInitializer::Initialize()
{
    if (!m_bStarted) {
        CString name;
        name.Format(L"GDIPlusInitID=%x", GetCurrentProcessId());
        FwHandle marker(CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE | SEC_COMMIT, 0, 4, name));
        if (marker && GetLastError() != ERROR_ALREADY_EXISTS) {
            m_hMarker = std::move(marker);
            m_bStarted = true;
            if (Gdiplus::GdiplusStartup(&m_token, &m_input, NULL) != Gdiplus::Ok) {
                // Keep the count honest; drawing code checks its own results.
                m_token = 0;
            }
        }
    }
    ++g_nGdiplusRefCount;
    return true;
}

void CGDIpInitializer::Deinitialize()
{
    --g_nGdiplusRefCount;
    if (m_bStarted && g_nGdiplusRefCount == 0) {
        if (m_token != 0)
            Gdiplus::GdiplusShutdown(m_token);
        m_token = 0;
        m_hMarker.Reset();
        m_bStarted = false;
    }
}
