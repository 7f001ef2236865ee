#include "core/InstanceChecker.h"

HANDLE g_hInstanceMapping = NULL;

namespace {

const DWORD kMappingSize = 4;  // one window handle as a 32-bit value

// Closed by the run-time's exit handlers, so the mapping ends with the process.
struct InstanceMappingCloser {
    ~InstanceMappingCloser()
    {
        if (g_hInstanceMapping != NULL) {
            CloseHandle(g_hInstanceMapping);
            g_hInstanceMapping = NULL;
        }
    }
} g_instanceMappingCloser;

}  // namespace

CInstanceChecker::CInstanceChecker() : m_mutex(FALSE, NULL) {}

CInstanceChecker::~CInstanceChecker() = default;

CString CInstanceChecker::BuildMappingName() const
{
    CString name = L"CInstanceChecker_MMF_";
    CWinApp* app = FwGetApp();
    if (app != NULL && app->m_pszAppName != NULL)
        name += app->m_pszAppName;
    return name;
}

bool CInstanceChecker::IsAnotherInstanceRunning()
{
    m_hMapping.Reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, BuildMappingName()));
    return m_hMapping.IsValid();
}

bool CInstanceChecker::RegisterFirstInstance()
{
    CString name = BuildMappingName();
    if (FwHandle(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name)))
        return false;
    if (g_hInstanceMapping == NULL) {
        g_hInstanceMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, kMappingSize, name);
        if (g_hInstanceMapping == NULL)
            return false;
    }
    void* view = MapViewOfFile(g_hInstanceMapping, FILE_MAP_WRITE, 0, 0, kMappingSize);
    if (view == NULL)
        return false;
    {
        CSingleLock lock(&m_mutex, TRUE);
        CWnd* main = FwGetMainWnd();
        LONG value = main != NULL ? HandleToLong(main->GetSafeHwnd()) : 0;
        *static_cast<volatile LONG*>(view) = value;
    }
    UnmapViewOfFile(view);
    return true;
}

HWND CInstanceChecker::BringPreviousInstanceToFront()
{
    if (!m_hMapping)
        return NULL;
    void* view = MapViewOfFile(m_hMapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize);
    if (view == NULL) {
        m_hMapping.Reset();
        return NULL;
    }
    HWND hWnd;
    {
        CSingleLock lock(&m_mutex, TRUE);
        hWnd = static_cast<HWND>(LongToHandle(*static_cast<volatile LONG*>(view)));
    }
    // The first copy may not have recorded its window yet (0), or may be ending.
    if (hWnd != NULL && IsWindow(hWnd)) {
        if (IsIconic(hWnd))
            ShowWindow(hWnd, SW_RESTORE);
        SetForegroundWindow(GetLastActivePopup(hWnd));
    }
    UnmapViewOfFile(view);
    m_hMapping.Reset();
    return hWnd;
}
