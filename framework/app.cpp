/*
 * Carries a program from its start to its exit: it holds the application object, runs the message
 * loops, routes commands to their handlers and reports what goes wrong. FwStart fills in the
 * application's fields, calls InitInstance and enters Run, which takes turns between idle work and
 * PumpMessage until a quit message comes. Commands and notifications reach OnCmdMsg, which looks
 * them up along the chain of message maps; CCmdUI asks the same route whether an item has a
 * handler. The application pointer, log sink, box hook and error box flag are process-wide
 * atomics, while the current thread object and the last mouse position are kept per thread.
 * Profile values live in the registry and need SetRegistryKey first.
 */
#include "framework/app.h"

#include "framework/ctrl.h"
#include "framework/thread_slot.h"

#include <process.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <set>
#include <string>

// ---------------------------------------------------------------------------
// Per-thread state

namespace {

// States made and not yet destroyed, over all threads. It is atomic because threads start and end
// side by side.
std::atomic<long> g_liveStates{0};

// Made on first use on any thread; deleted when the thread ends.
FwThreadSlot<FwThreadState> g_states;

}  // namespace

FwThreadState& FwGetThreadState()
{
    return g_states.Get();
}

FwThreadState::FwThreadState()
{
    ++g_liveStates;
}

FwThreadState::~FwThreadState()
{
    // Its window's end still finds this state: let go of the pointer first.
    CToolTipCtrl* tip = toolTip;
    toolTip = nullptr;
    delete tip;
    if (cbtHook != nullptr)
        ::UnhookWindowsHookEx(cbtHook);
    // OLE is initialised per thread, so this has to run on the thread that owns the state. Any
    // other value of oleState leaves OLE alone.
    if (oleState == 1)
        ::OleUninitialize();
    --g_liveStates;
}

long FwLiveThreadStates()
{
    return g_liveStates.load();
}

// ---------------------------------------------------------------------------
// CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// The root of every map chain: no entries, no base.
const FwMessageMap* CCmdTarget::FwGetThisMessageMap()
{
    // The end entry stops the scan in FwFindEntry, which has no other bound on a table, and the
    // null base below stops its walk along the chain. Every table needs such an end entry.
    static const FwMsgEntry entries[] = {{FwEntryEnd, 0, 0, 0, 0, 0, nullptr, nullptr}};
    static const FwMessageMap map = {nullptr, entries};
    return &map;
}

const FwMessageMap* CCmdTarget::GetMessageMap() const
{
    return FwGetThisMessageMap();
}

// Starts at the map GetMessageMap gives and goes on to each base map, so a handler in a derived
// class is found before its base's. Within one table the first match wins, which makes the order
// of overlapping ranges matter. Null means that no map in the chain has a matching entry.
const FwMsgEntry* CCmdTarget::FwFindEntry(UINT kind, UINT message, UINT code, UINT id) const
{
    for (const FwMessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        for (const FwMsgEntry* e = map->entries; e->kind != FwEntryEnd; ++e) {
            switch (kind) {
            case FwEntryMessage:
                if (e->kind == FwEntryMessage && message >= e->message && message <= e->messageLast)
                    return e;
                // A registered message gets its number at run time, so the entry points to the
                // variable and it is read at each lookup. Message 0 is ruled out, or a variable
                // still at zero would match WM_NULL.
                if (e->kind == FwEntryRegistered && message != 0 && *e->registered == message)
                    return e;
                break;
            case FwEntryCommand:
            case FwEntryNotify:
                // The code must be equal and the id inside the range, both ends included: an entry
                // for 100 to 105 takes 105 but not 106.
                if (e->kind == kind && e->code == code && id >= e->idFirst && id <= e->idLast)
                    return e;
                break;
            case FwEntryReflectCommand:
            case FwEntryReflectNotify:
                // Reflected entries are matched by code alone; the id plays no part.
                if (e->kind == kind && e->code == code)
                    return e;
                break;
            case FwEntryReflectMessage:
                if (e->kind == kind && message >= e->message && message <= e->messageLast)
                    return e;
                break;
            default: break;
            }
        }
    }
    return nullptr;
}

// Works in two ways. With pHandlerInfo it only asks: it fills in the target and the entry and
// returns TRUE without running the handler, which DoUpdate relies on. Without it the handler runs
// through its thunk, and the thunk's result is returned, so FALSE can also come from a handler
// that was found.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo)
{
    const FwMsgEntry* entry = nullptr;
    UINT message = WM_COMMAND;
    // For a notification nCode is only a marker: the code to look up is in the NMHDR that pExtra
    // leads to, so a missing header ends the routing here. In the other cases,
    // CN_UPDATE_COMMAND_UI among them, nCode itself is looked up and pExtra goes to the thunk as
    // it is.
    if (nCode == FW_CN_NOTIFY) {
        const FwNotify* notify = static_cast<const FwNotify*>(pExtra);
        if (notify == nullptr || notify->pNMHDR == nullptr)
            return FALSE;
        entry = FwFindEntry(FwEntryNotify, WM_NOTIFY, notify->pNMHDR->code, nID);
        message = WM_NOTIFY;
    } else {
        entry = FwFindEntry(FwEntryCommand, WM_COMMAND, static_cast<UINT>(nCode), nID);
    }
    if (entry == nullptr)
        return FALSE;
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = entry;
        return TRUE;
    }
    FwCall call{message, 0, 0, 0, nID, pExtra};
    return entry->thunk(this, call);
}

// Calls nest through the count DoWaitCursor keeps, so each needs its EndWaitCursor. Without an
// application object there is no count: the cursor is set at once, and the first EndWaitCursor
// brings back the arrow.
void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* app = FwGetApp())
        app->DoWaitCursor(1);
    else
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = FwGetApp())
        app->DoWaitCursor(-1);
    else
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    // A change of 0 leaves the count alone: it shows the wait cursor again if a wait is still on
    // and otherwise does nothing.
    if (CWinApp* app = FwGetApp())
        app->DoWaitCursor(0);
}

// ---------------------------------------------------------------------------
// CCmdUI

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu != nullptr) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        // Do not leave the focus on a window that is being disabled.
        if (!on && ::GetFocus() == m_pOther->m_hWnd) {
            // WM_NEXTDLGCTL with these arguments asks a dialog to move the focus to its next tab
            // stop. It is sent before the window is disabled, as a disabled window that keeps the
            // focus would swallow the keyboard.
            const HWND parent = ::GetParent(m_pOther->m_hWnd);
            if (parent != nullptr)
                ::SendMessageW(parent, WM_NEXTDLGCTL, 0, FALSE);
        }
        m_pOther->EnableWindow(on);
    }
    // Set whichever way Enable was called, and even if there was nothing to change: DoUpdate reads
    // it as a decision made by the handler and then does not disable the item itself.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu != nullptr) {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        // The window is asked first whether it is a button, as BM_SETCHECK has a meaning for
        // buttons only.
        if ((m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) != 0)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
    }
}

void CCmdUI::SetRadio(BOOL on)
{
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCWSTR text)
{
    if (m_pMenu != nullptr) {
        // ModifyMenu replaces the item's flags as a whole, so the present state is passed back in
        // or a check mark or greying would be lost with the text change. The mask drops the type
        // bits, as the item becomes a string, and the high byte, which for a submenu holds its
        // item count.
        const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        m_pMenu->ModifyMenu(m_nIndex,
                            MF_BYPOSITION | MF_STRING | (state & ~(MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR | 0xFF00)),
                            m_nID, text);
    } else if (m_pOther != nullptr) {
        m_pOther->SetWindowText(text);
    }
}

// Runs the update handler first. If none handled the item and nothing called Enable, it asks for a
// command handler without running it, and an item with neither is disabled. The result tells
// whether the update was handled, not whether the item is enabled. Id 0 is not routed.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (target == nullptr || m_nID == 0)
        return FALSE;
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        FwHandlerInfo info{};
        if (!target->OnCmdMsg(m_nID, CN_COMMAND, this, &info))
            Enable(FALSE);
    }
    return handled;
}

// ---------------------------------------------------------------------------
// Threads

namespace {
// The CWinThread running on this thread (none on threads started otherwise).
thread_local CWinThread* t_thread = nullptr;

// Runs either the given procedure or the InitInstance and Run pair. Run calls ExitInstance itself,
// so it is called here only when InitInstance fails. The exit code stays at -1 (0xFFFFFFFF) if an
// exception cuts the work short.
unsigned __stdcall ThreadEntry(void* raw)
{
    auto* thread = static_cast<CWinThread*>(raw);
    t_thread = thread;
    UINT code = static_cast<UINT>(-1);
    // C++ exceptions must not leave the thread's entry.
    FwCallGuarded([&] {
        if (thread->m_pfnThreadProc != nullptr)
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        else
            code = static_cast<UINT>(thread->InitInstance() ? thread->Run() : thread->ExitInstance());
    });
    // The pointer is cleared before Delete, which may free the object; from there on only the
    // local code may be used.
    t_thread = nullptr;
    thread->Delete();
    return code;
}
}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

// Closing the handle does not stop the thread; it only gives up this object's hold on it.
CWinThread::~CWinThread()
{
    if (m_hThread != nullptr)
        ::CloseHandle(m_hThread);
}

// One object starts one thread: once a handle is held, a second call returns FALSE. Flags other
// than the two named below are dropped. The handle belongs to this object and is closed in its
// destructor.
BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    if (m_hThread != nullptr)
        return FALSE;
    unsigned id = 0;
    const uintptr_t handle = ::_beginthreadex(security, stackSize, &ThreadEntry, this,
                                              flags & (CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION), &id);
    if (handle == 0) {
        FwLog(L"CreateThread: the thread could not start (errno %d)", errno);
        return FALSE;
    }
    m_hThread = reinterpret_cast<HANDLE>(handle);
    m_nThreadID = id;
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return m_hThread != nullptr ? ::ResumeThread(m_hThread) : static_cast<DWORD>(-1);
}
DWORD CWinThread::SuspendThread()
{
    return m_hThread != nullptr ? ::SuspendThread(m_hThread) : static_cast<DWORD>(-1);
}

int CWinThread::GetThreadPriority()
{
    return m_hThread != nullptr ? ::GetThreadPriority(m_hThread) : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL CWinThread::SetThreadPriority(int priority)
{
    return m_hThread != nullptr && ::SetThreadPriority(m_hThread, priority);
}

CWnd* CWinThread::GetMainWnd()
{
    // A thread with no main window of its own answers with the application's.
    return m_pMainWnd != nullptr ? m_pMainWnd : FwGetMainWnd();
}

BOOL CWinThread::InitInstance()
{
    // A thread without a procedure has to override this to reach Run; as it stands, ThreadEntry
    // goes straight to ExitInstance.
    return FALSE;
}
int CWinThread::ExitInstance()
{
    // After Run the last message is the WM_QUIT, whose wParam is the value given to
    // PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinThread::OnIdle(LONG count)
{
    // The idle work is done in the first round only, and FALSE tells Run to stop asking until a
    // message counts as activity again.
    if (count == 0)
        FwIdle(FwHwndOf(m_pMainWnd), TRUE);
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    // GetMessageW gives 0 for WM_QUIT and -1 for a failure, and both end the loop. The message is
    // kept in a member because Run and ExitInstance read it after this returns.
    const BOOL got = ::GetMessageW(&m_msgCur, nullptr, 0, 0);
    if (got == 0 || got == -1)
        return FALSE;
    FwProcessMessage(m_msgCur);
    return TRUE;
}

// While the queue is empty, OnIdle is called with 0, 1, 2 and so on until it returns FALSE; then
// PumpMessage blocks until something arrives. The peek does not remove the message, so PumpMessage
// still gets it.
int CWinThread::Run()
{
    BOOL idle = TRUE;
    LONG count = 0;
    MSG peek{};
    for (;;) {
        while (idle && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(count++))
                idle = FALSE;
        }
        if (!PumpMessage())
            break;
        // Without this test a repaint caused by the idle updates would start another round of
        // them, and the thread would never come to rest.
        if (FwIsIdleMessage(m_msgCur)) {
            idle = TRUE;
            count = 0;
        }
    }
    // The quit code stands unless ExitInstance returns something other than 0: after
    // PostQuitMessage(3), an ExitInstance giving 0 ends with 3 and one giving 5 ends with 5. If
    // ExitInstance throws, the quit code stands too.
    int code = static_cast<int>(m_msgCur.wParam);
    try {
        const int exitCode = ExitInstance();
        if (exitCode != 0)
            code = exitCode;
    } catch (CException* e) {
        FwReportException(e, nullptr, 0);
    } catch (const std::exception& e) {
        FwReportStdException(e.what(), nullptr, 0);
    }
    return code;
}

// An object with m_bAutoDelete set must come from new, and nothing may touch it after this call.
void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security)
{
    if (proc == nullptr)
        return nullptr;
    auto* thread = new CWinThread(proc, param);
    // Suspended until the priority is set, so the procedure never runs at
    // the wrong one.
    if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
        // No thread runs, so ThreadEntry will not delete the object; it has to be done here.
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    // Once resumed, the thread may end and, with m_bAutoDelete set, delete its object, so nothing
    // after this uses it. A caller that needs the pointer for longer should pass CREATE_SUSPENDED,
    // clear the flag and then resume the thread itself.
    if ((flags & CREATE_SUSPENDED) == 0)
        thread->ResumeThread();
    return thread;
}

CWinThread* AfxGetThread()
{
    // A thread that was not started through CWinThread, the main one included, gets the
    // application object, or null if there is none.
    return t_thread != nullptr ? t_thread : FwGetApp();
}

// ---------------------------------------------------------------------------
// The application object

namespace {
// Zero-initialised before any constructor runs: FwGetApp is safe during
// static initialisation.
std::atomic<CWinApp*> g_app{nullptr};
}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp* FwGetApp()
{
    return g_app.load();
}

CWnd* FwGetMainWnd()
{
    CWinApp* app = FwGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

HINSTANCE FwGetResourceHandle()
{
    return ::GetModuleHandleW(nullptr);
}

CWinApp::~CWinApp()
{
    // The pointer is cleared only if it still names this object, so destroying an older
    // application does not unset a newer one. The exchange needs a variable of its own, as it
    // writes the value found into it when the two differ.
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CWinApp* CWinApp::FwSetApp(CWinApp* app)
{
    // The earlier application is returned, so that a caller can put it back.
    return g_app.exchange(app);
}

BOOL CWinApp::InitInstance()
{
    // Unlike a plain CWinThread, an application without an override goes on into Run.
    return TRUE;
}
int CWinApp::ExitInstance()
{
    return 0;
}

// Sets the fields before InitInstance, so that an override can read them. ExitInstance is called
// by Run after a good start and here after a failed one. The result is 1 if that second call
// throws.
int CWinApp::FwStart(HINSTANCE instance, LPWSTR commandLine, int show)
{
    m_hInstance = instance;
    m_nThreadID = ::GetCurrentThreadId();
    m_lpCmdLine = commandLine;
    m_nCmdShow = show;
    if (m_strAppName.IsEmpty()) {
        wchar_t path[MAX_PATH] = L"";
        ::GetModuleFileNameW(instance, path, MAX_PATH);
        CString name(path);
        // From C:\Tools\demo.exe the last backslash is at 8, so Mid(9) gives demo.exe; its dot is
        // at 4, which leaves demo. With no backslash ReverseFind gives -1 and the whole name is
        // kept, as is a name whose only dot comes first.
        name = name.Mid(name.ReverseFind(L'\\') + 1);
        const int dot = name.ReverseFind(L'.');
        m_strAppName = dot > 0 ? name.Left(dot) : name;
        // Points into m_strAppName, so the pointer must be set again whenever that string changes.
        m_pszAppName = m_strAppName;
    }
    BOOL initialised = FALSE;
    try {
        initialised = InitInstance();
    } catch (CException* e) {
        FwReportException(e, nullptr, 0);
    } catch (const std::exception& e) {
        FwReportStdException(e.what(), nullptr, 0);
    }
    if (initialised)
        return Run();
    try {
        return ExitInstance();
    } catch (CException* e) {
        FwReportException(e, nullptr, 0);
    } catch (const std::exception& e) {
        FwReportStdException(e.what(), nullptr, 0);
    }
    return 1;
}

void CWinApp::SetRegistryKey(LPCWSTR key)
{
    // An empty key leaves m_pszRegistryKey null, which turns the profile off: reads give their
    // defaults and writes return FALSE. The profile name is a copy of the application name as it
    // is now, so a name set later does not reach it.
    m_strRegistryKey = key;
    m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_strRegistryKey);
    m_strProfileName = m_pszAppName != nullptr ? m_pszAppName : L"";
    m_pszProfileName = m_strProfileName;
}

void CWinApp::SetRegistryKey(UINT stringId)
{
    CString key;
    key.LoadString(stringId);
    SetRegistryKey(key);
}

namespace {
// The registry key must not be null, which the callers check before. The key Vendor and the
// profile demo give Software\Vendor\demo.
CString AppKeyPath(const CWinApp* app)
{
    CString path(L"Software\\");
    path += app->m_pszRegistryKey;
    path += L"\\";
    path += app->m_pszProfileName != nullptr ? app->m_pszProfileName : L"";
    return path;
}
}  // namespace

// Creates the key if it is not there. The caller closes it.
HKEY CWinApp::GetAppRegistryKey()
{
    if (m_pszRegistryKey == nullptr)
        return nullptr;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, AppKeyPath(this), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Creates the section as well, so it serves the writing methods; reading goes through
// OpenSectionForRead. The application key is needed only for this call and is closed whatever the
// outcome, while the key returned is the caller's to close.
HKEY CWinApp::GetSectionKey(LPCWSTR section)
{
    HKEY app = GetAppRegistryKey();
    if (app == nullptr)
        return nullptr;
    HKEY key = nullptr;
    const LONG status = ::RegCreateKeyExW(app, section != nullptr ? section : L"", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    ::RegCloseKey(app);
    return status == ERROR_SUCCESS ? key : nullptr;
}

namespace {
// Reading never creates keys.
HKEY OpenSectionForRead(const CWinApp* app, LPCWSTR section)
{
    // Null here makes the readers fall back to their defaults. An empty section name reads from
    // the application's own key.
    if (app->m_pszRegistryKey == nullptr || section == nullptr)
        return nullptr;
    CString path = AppKeyPath(app);
    if (*section != L'\0') {
        path += L"\\";
        path += section;
    }
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}
}  // namespace

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue)
{
    HKEY key = OpenSectionForRead(this, section);
    if (key == nullptr)
        return static_cast<UINT>(defaultValue);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG status = ::RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    // A value of another type or size counts as missing, so that the bytes of a string are not
    // taken for a number. Negative numbers survive the trip: -1 is stored as 0xFFFFFFFF, and the
    // UINT returned converts back to -1.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return static_cast<UINT>(defaultValue);
    return value;
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue)
{
    HKEY key = OpenSectionForRead(this, section);
    if (key == nullptr)
        return CString(defaultValue);
    DWORD type = 0;
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    CString text;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The size is in bytes: 10 bytes are 5 characters, and one more is asked for to hold a
        // terminator the stored data may lack.
        const int chars = static_cast<int>(size / sizeof(wchar_t));
        wchar_t* buffer = text.GetBuffer(chars + 1);
        DWORD got = static_cast<DWORD>((chars + 1) * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got);
        // The stored data need not be terminated.
        buffer[status == ERROR_SUCCESS ? got / sizeof(wchar_t) : 0] = L'\0';
        text.ReleaseBuffer();
    }
    ::RegCloseKey(key);
    // The status is that of the second read if there was one, so a failure there also gives the
    // default. A REG_EXPAND_SZ text is returned with its %names% as stored.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString(defaultValue);
    return text;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value)
{
    if (section == nullptr || entry == nullptr)
        return FALSE;
    HKEY key = GetSectionKey(section);
    if (key == nullptr)
        return FALSE;
    const DWORD data = static_cast<DWORD>(value);
    const LONG status = ::RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// A null entry deletes the whole section, a null value deletes the one entry, and anything else is
// written. Deleting what is not there counts as success.
BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    if (section == nullptr || m_pszRegistryKey == nullptr)
        return FALSE;
    if (entry == nullptr) {
        HKEY app = GetAppRegistryKey();
        if (app == nullptr)
            return FALSE;
        const LONG status = ::RegDeleteTreeW(app, section);
        ::RegCloseKey(app);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    HKEY key = GetSectionKey(section);
    if (key == nullptr)
        return FALSE;
    LONG status;
    if (value == nullptr) {
        status = ::RegDeleteValueW(key, entry);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    } else {
        // The length is in bytes and includes the terminator: abc takes 8.
        status = ::RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                  static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// On TRUE the caller owns the block and frees it with delete[]. It is not null even for an empty
// value, since at least one byte is allocated. On FALSE the outputs are null and 0.
BOOL CWinApp::GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes)
{
    *data = nullptr;
    *bytes = 0;
    HKEY key = OpenSectionForRead(this, section);
    if (key == nullptr)
        return FALSE;
    DWORD type = 0;
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    BYTE* block = nullptr;
    if (status == ERROR_SUCCESS && type == REG_BINARY) {
        // The value may change between the two reads: the second answers
        // how much it really wrote, and a grown value is refused.
        block = new BYTE[size > 0 ? size : 1];
        status = ::RegQueryValueExW(key, entry, nullptr, &type, block, &size);
    }
    ::RegCloseKey(key);
    // The block is still null if the first read failed or found another type, and delete[] accepts
    // that.
    if (status != ERROR_SUCCESS || type != REG_BINARY) {
        delete[] block;
        return FALSE;
    }
    *data = block;
    *bytes = size;
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE data, UINT bytes)
{
    if (section == nullptr || entry == nullptr || (data == nullptr && bytes != 0))
        return FALSE;
    HKEY key = GetSectionKey(section);
    if (key == nullptr)
        return FALSE;
    const LONG status = ::RegSetValueExW(key, entry, 0, REG_BINARY, data, bytes);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return ::LoadIconW(FwGetResourceHandle(), MAKEINTRESOURCEW(id));
}
HICON CWinApp::LoadIcon(LPCWSTR name) const
{
    return ::LoadIconW(FwGetResourceHandle(), name);
}
HCURSOR CWinApp::LoadCursor(UINT id) const
{
    return ::LoadCursorW(FwGetResourceHandle(), MAKEINTRESOURCEW(id));
}
HCURSOR CWinApp::LoadCursor(LPCWSTR name) const
{
    return ::LoadCursorW(FwGetResourceHandle(), name);
}
HCURSOR CWinApp::LoadStandardCursor(LPCWSTR name) const
{
    // A null instance asks for the system's own cursors, such as IDC_ARROW, rather than one from
    // the program's resources.
    return ::LoadCursorW(nullptr, name);
}
HICON CWinApp::LoadStandardIcon(LPCWSTR name) const
{
    return ::LoadIconW(nullptr, name);
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command)
{
    // The request is only counted, remembered and logged.
    ++m_nHelpRequests;
    m_dwLastHelpData = data;
    m_nLastHelpCommand = command;
    FwLog(L"help requested: data %Iu, command %u (no help file; nothing started)", static_cast<size_t>(data), command);
}

void CWinApp::OnHelp()
{
    WinHelp(0, HELP_FINDER);
}

// Two nested waits count 1, 2, 1, 0. The cursor before the first is saved at 1; at 2 it is not, as
// the previous one is then the wait cursor itself. Going back to 1 shows the wait cursor again,
// and 0 restores the saved one. One end too many stays at 0 and sets the arrow, as nothing is
// saved by then.
void CWinApp::DoWaitCursor(int change)
{
    m_nWaitCursorCount += change;
    if (m_nWaitCursorCount < 0)
        m_nWaitCursorCount = 0;
    if (m_nWaitCursorCount > 0) {
        const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        if (change > 0 && m_nWaitCursorCount == 1)
            m_hcurRestore = previous;
    } else if (change != 0) {
        ::SetCursor(m_hcurRestore != nullptr ? m_hcurRestore : ::LoadCursorW(nullptr, IDC_ARROW));
        m_hcurRestore = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Logging and the exception boundary

namespace {
std::atomic<FwLogSink> g_logSink{nullptr};
std::atomic<LONG> g_errorBoxUp{0};

void FormatInto(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatWideV(buffer, capacity, format, args);
    va_end(args);
}

void ShowErrorBox(const wchar_t* text)
{
    // One box at a time, process-wide: an error while one is up is only
    // logged, so a failing paint or timer cannot stack boxes.
    if (g_errorBoxUp.exchange(1) != 0)
        return;
    CWinApp* app = FwGetApp();
    FwMessageBox(FwGetSafeOwner(), text, app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"",
                 MB_OK | MB_ICONEXCLAMATION);
    g_errorBoxUp.store(0);
}
}  // namespace

FwLogSink FwSetLogSink(FwLogSink sink)
{
    // The earlier sink is returned for putting back. With a null sink, lines go to the debugger
    // output.
    return g_logSink.exchange(sink);
}

void FwLog(LPCWSTR format, ...)
{
    wchar_t line[2048];
    va_list args;
    va_start(args, format);
    FormatWideV(line, 2048, format, args);
    va_end(args);
    if (FwLogSink sink = g_logSink.load()) {
        // The sink runs on the logging thread and gets a pointer to this stack buffer, so it must
        // copy a line it wants to keep.
        sink(line);
    } else {
        ::OutputDebugStringW(line);
        ::OutputDebugStringW(L"\n");
    }
}

// Takes over the exception and deletes it, once its text has been copied. A null exception, or one
// without a message, is reported with a general text.
void FwReportException(CException* e, HWND window, UINT message)
{
    wchar_t text[512] = L"";
    if (e == nullptr || !e->GetErrorMessage(text, 512) || text[0] == L'\0')
        FormatInto(text, 512, L"An unexpected error occurred.");
    // A paint handler that threw left its area invalid: validate it, or the
    // box's own loop would paint (and throw) again and again.
    if (message == WM_PAINT && window != nullptr)
        ::ValidateRect(window, nullptr);
    // Logged before the box, which does not appear if another is already up.
    FwLog(L"caught at the framework boundary (window %p, message 0x%04X): %s", static_cast<void*>(window), message,
          text);
    if (e != nullptr)
        e->Delete();
    ShowErrorBox(text);
}

// These exceptions are logged without a box. The text passed in stays the caller's.
void FwReportStdException(const char* what, HWND window, UINT message)
{
    if (message == WM_PAINT && window != nullptr)
        ::ValidateRect(window, nullptr);
    CString text(what != nullptr ? what : "unknown exception");
    FwLog(L"caught at the framework boundary (window %p, message 0x%04X): %s", static_cast<void*>(window), message,
          static_cast<LPCWSTR>(text));
}

// ---------------------------------------------------------------------------
// Message boxes

namespace {
std::atomic<FwMessageBoxHook*> g_boxHook{nullptr};
}  // namespace

FwMessageBoxHook* FwSetMessageBoxHook(FwMessageBoxHook* hook)
{
    // The hook is not owned here: it must live until it has been replaced and no box is using it.
    return g_boxHook.exchange(hook);
}

int FwMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // Read before the box opens, as the box changes the owner's state. The owner may also be
    // destroyed while the box is up, hence the IsWindow test afterwards.
    const bool ownerWasDisabled = owner != nullptr && !::IsWindowEnabled(owner);
    int answer;
    if (FwMessageBoxHook* hook = g_boxHook.load())
        answer = hook->Show(owner, text, caption, type);
    else
        answer = ::MessageBoxW(owner, text, caption, type);
    // A system box enables its owner again when it closes; a window that was
    // disabled before (a loading box is up) must stay disabled.
    if (ownerWasDisabled && ::IsWindow(owner) && ::IsWindowEnabled(owner))
        ::EnableWindow(owner, FALSE);
    return answer;
}

// Tries the active window, then a popup of the main window, then the main window itself.
// GetActiveWindow knows only the calling thread's windows, so a worker thread usually goes on to
// the second step. Null means a box without an owner.
HWND FwGetSafeOwner()
{
    const HWND active = ::GetActiveWindow();
    if (active != nullptr && CWnd::FromHandlePermanent(active) != nullptr)
        return active;
    const HWND main = FwHwndOf(FwGetMainWnd());
    if (main == nullptr || !::IsWindow(main))
        return nullptr;
    // While a modal dialog holds the main window (disabled), a box owned by
    // the main window would re-enable it and bring it above the dialog when
    // it closes: the box belongs to the dialog that was active last.
    const HWND popup = ::GetLastActivePopup(::GetAncestor(main, GA_ROOT));
    // GetLastActivePopup gives back the window itself when it has no popup. A hidden, disabled or
    // foreign popup is passed over, as it could not hold the box properly.
    if (popup != nullptr && popup != main && ::IsWindowVisible(popup) && ::IsWindowEnabled(popup) &&
        CWnd::FromHandlePermanent(popup) != nullptr)
        return popup;
    return main;
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT)
{
    CWinApp* app = FwGetApp();
    return FwMessageBox(FwGetSafeOwner(), text != nullptr ? text : L"",
                        app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"", type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString text;
    // A missing string is logged and the box still appears, so the caller gets an answer.
    if (!text.LoadString(promptId))
        FwLog(L"AfxMessageBox: no string %u", promptId);
    return AfxMessageBox(text, type, helpId);
}

// ---------------------------------------------------------------------------
// Window classes and resources

LPCWSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // The class name is made from the arguments, so equal arguments share one class. The set is
    // never freed and its nodes do not move as others are added, so the name returned stays valid
    // for the life of the process. The lock covers both the lookup and the registration, so two
    // threads cannot register the same name at once.
    static SRWLOCK lock = SRWLOCK_INIT;
    static auto* names = new std::set<std::wstring>();
    wchar_t name[128];
    FormatInto(name, 128, L"Fw:%p:%x:%p:%p:%p", static_cast<void*>(FwGetResourceHandle()), style,
               static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
    AcquireSRWLockExclusive(&lock);
    auto it = names->find(name);
    if (it == names->end()) {
        WNDCLASSW wc{};
        wc.style = style;
        wc.lpfnWndProc = FwWndProc;
        wc.hInstance = FwGetResourceHandle();
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = name;
        if (!FwRegisterClass(&wc))
            FwLog(L"AfxRegisterWndClass: cannot register %s (error %lu)", name, ::GetLastError());
        it = names->insert(name).first;
    }
    const LPCWSTR result = it->c_str();
    ReleaseSRWLockExclusive(&lock);
    return result;
}

BOOL FwRegisterClass(WNDCLASSW* wndClass)
{
    WNDCLASSW existing{};
    // A class already there under this name is accepted as it is; its style and procedure are not
    // compared with the ones asked for.
    if (::GetClassInfoW(wndClass->hInstance, wndClass->lpszClassName, &existing))
        return TRUE;
    if (::RegisterClassW(wndClass) != 0)
        return TRUE;
    // Another thread may register the class between the check and the call, which is as good as
    // success.
    return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HBITMAP FwLoadSysColorBitmap(HINSTANCE instance, UINT id)
{
    // With no colour map given, the common control library maps its standard button greys to the
    // current system colours. The caller owns the bitmap.
    return ::CreateMappedBitmap(instance, static_cast<INT_PTR>(id), 0, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Idle work

BOOL FwIsIdleMessage(const MSG& msg)
{
    // Painting and the caret's blink never count as activity; a mouse move
    // counts only when the pointer moved.
    if (msg.message == WM_PAINT || msg.message == 0x0118)
        return FALSE;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
        // Windows also sends a mouse move when the pointer has stood still, for instance after a
        // window under it changed. A first move at (10, 20) counts and the same again does not,
        // but a switch between the client and the non-client message does. The values are per
        // thread, as each thread has its own loop.
        static thread_local POINT lastPoint{-32768, -32768};
        static thread_local UINT lastMessage = 0;
        if (msg.pt.x == lastPoint.x && msg.pt.y == lastPoint.y && msg.message == lastMessage)
            return FALSE;
        lastPoint = msg.pt;
        lastMessage = msg.message;
    }
    return TRUE;
}

namespace {
struct IdleRecipients {
    DWORD thread;
    std::vector<HWND>* list;
};

BOOL CALLBACK CollectRecipient(HWND hWnd, LPARAM lParam)
{
    auto* r = reinterpret_cast<IdleRecipients*>(lParam);
    // Only our own objects on this thread: a foreign child must never get a
    // blocking send from here.
    if (CWnd::FromHandlePermanent(hWnd) != nullptr && ::GetWindowThreadProcessId(hWnd, nullptr) == r->thread)
        r->list->push_back(hWnd);
    // TRUE keeps the enumeration going, also past a window that was left out.
    return TRUE;
}
}  // namespace

// Updates the controls under a window of this thread, then frees the temporaries. A null,
// destroyed or other thread's window skips the updates, not the freeing.
void FwIdle(HWND top, BOOL kickIdle)
{
    if (top != nullptr && ::IsWindow(top) && ::GetWindowThreadProcessId(top, nullptr) == ::GetCurrentThreadId()) {
        if (kickIdle)
            ::SendMessageW(top, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        // The handles are collected before the first update is sent, because a handler may create
        // or destroy windows; the IsWindow test below passes over those gone since.
        // EnumChildWindows covers descendants at all depths but not the top window, which is
        // therefore added by hand.
        std::vector<HWND> list;
        IdleRecipients r{::GetCurrentThreadId(), &list};
        CollectRecipient(top, reinterpret_cast<LPARAM>(&r));
        ::EnumChildWindows(top, CollectRecipient, reinterpret_cast<LPARAM>(&r));
        for (HWND hWnd : list)
            if (::IsWindow(hWnd))
                ::SendMessageW(hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    }
    FwFreeTemporaries();
}

void FwFreeTemporaries()
{
    FwFreeThreadTemporaries();
}
