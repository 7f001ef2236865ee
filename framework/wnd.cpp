#include "framework/wnd.h"

#include "framework/ctrl.h"
#include "framework/ole.h"

#include <exception>
#include <unordered_map>
#include <vector>

namespace {

// Where a subclassed window keeps its previous procedure, so that a message
// reaching FwWndProc after the object has let go still gets to the control.
const wchar_t kSuperProp[] = L"FwSuperProc";
const wchar_t kDefaultClass[] = L"FwWnd";

// A window property holds a handle-sized value; the procedure travels as an integer.
WNDPROC GetSuperProp(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(reinterpret_cast<LONG_PTR>(::GetPropW(hWnd, kSuperProp)));
}

void SetSuperProp(HWND hWnd, WNDPROC proc)
{
    ::SetPropW(hWnd, kSuperProp, reinterpret_cast<HANDLE>(reinterpret_cast<LONG_PTR>(proc)));
}

// A handle-to-object map shared by every thread. The table is allocated
// once and never freed: windows and static objects may still look things up
// while the process ends.
template <class Handle, class Object>
class SharedHandleMap {
public:
    Object* Find(Handle handle)
    {
        Object* found = nullptr;
        AcquireSRWLockShared(&m_lock);
        auto it = m_map->find(handle);
        if (it != m_map->end())
            found = it->second;
        ReleaseSRWLockShared(&m_lock);
        return found;
    }
    // False when the handle already has an object.
    bool Insert(Handle handle, Object* object)
    {
        AcquireSRWLockExclusive(&m_lock);
        const bool inserted = m_map->emplace(handle, object).second;
        ReleaseSRWLockExclusive(&m_lock);
        return inserted;
    }
    // Only while the handle still names `object`.
    void Remove(Handle handle, Object* object)
    {
        AcquireSRWLockExclusive(&m_lock);
        auto it = m_map->find(handle);
        if (it != m_map->end() && it->second == object)
            m_map->erase(it);
        ReleaseSRWLockExclusive(&m_lock);
    }
    std::vector<Handle> Handles()
    {
        std::vector<Handle> handles;
        AcquireSRWLockShared(&m_lock);
        for (const auto& entry : *m_map)
            handles.push_back(entry.first);
        ReleaseSRWLockShared(&m_lock);
        return handles;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<Handle, Object*>* m_map = new std::unordered_map<Handle, Object*>();
};

SharedHandleMap<HWND, CWnd>& PermanentMap()
{
    static auto* map = new SharedHandleMap<HWND, CWnd>();
    return *map;
}

// Wrappers of windows without a permanent object, kept until exit (a pointer
// from FromHandle may be kept and used on any thread).
SRWLOCK g_tempLock = SRWLOCK_INIT;
std::unordered_map<HWND, CWnd*>& TemporaryMap()
{
    static auto* map = new std::unordered_map<HWND, CWnd*>();
    return *map;
}

SharedHandleMap<HMENU, CMenu>& MenuMap()
{
    static auto* map = new SharedHandleMap<HMENU, CMenu>();
    return *map;
}

LRESULT FailureResult(UINT message)
{
    // A creation whose handler threw does not go on half made.
    return message == WM_CREATE ? -1 : 0;
}

// Class names compared without the side-by-side version prefix ("6.0.x!Button").
const wchar_t* BareClassName(const wchar_t* name)
{
    const wchar_t* bang = wcsrchr(name, L'!');
    return bang != nullptr ? bang + 1 : name;
}

bool IsImeClass(const wchar_t* name)
{
    return lstrcmpiW(name, L"IME") == 0 || lstrcmpiW(name, L"MSCTFIME UI") == 0;
}

bool IsExpectedWindow(HWND hWnd, const CBT_CREATEWNDW* cw, const FwCreateRecord& rec)
{
    wchar_t actual[256] = L"";
    ::GetClassNameW(hWnd, actual, 256);
    const bool expectIme = rec.className != nullptr && !IS_INTRESOURCE(rec.className) && IsImeClass(rec.className);
    if (IsImeClass(actual) && !expectIme)
        return false;
    if (rec.className == nullptr)
        return true;
    if (cw->lpcs->lpszClass != rec.className) {
        if (IS_INTRESOURCE(rec.className)) {
            if (static_cast<ATOM>(::GetClassLongPtrW(hWnd, GCW_ATOM)) != LOWORD(reinterpret_cast<ULONG_PTR>(rec.className)))
                return false;
        } else if (lstrcmpiW(BareClassName(actual), BareClassName(rec.className)) != 0) {
            return false;
        }
    }
    const HWND parent = cw->lpcs->hwndParent;
    return parent == rec.parent || rec.parent == HWND_MESSAGE ||
           (rec.parent != nullptr && parent == ::GetAncestor(rec.parent, GA_ROOT));
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    FwThreadState& ts = FwGetThreadState();
    const HHOOK hook = ts.cbtHook;
    if (code == HCBT_CREATEWND && !ts.creating.empty()) {
        const size_t index = ts.creating.size() - 1;
        const FwCreateRecord rec = ts.creating[index];
        const HWND hWnd = reinterpret_cast<HWND>(wParam);
        if (rec.state == FwCreateWaiting && IsExpectedWindow(hWnd, reinterpret_cast<CBT_CREATEWNDW*>(lParam), rec)) {
            // Attach, PreSubclassWindow with the record still set, then our
            // procedure: the same order as subclassing.
            ts.creating[index].state = FwCreateAttaching;
            try {
                if (rec.wnd->Attach(hWnd)) {
                    rec.wnd->PreSubclassWindow();
                    rec.wnd->FwInstallProc();
                }
            } catch (CException* e) {
                FwReportException(e, hWnd, 0);
            } catch (const std::exception& e) {
                FwReportStdException(e.what(), hWnd, 0);
            } catch (...) {
                FwReportStdException(nullptr, hWnd, 0);
            }
            FwGetThreadState().creating[index].state = FwCreateDone;
        }
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
}

LPCWSTR DefaultClass()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = FwWndProc;
        wc.hInstance = FwGetResourceHandle();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kDefaultClass;
        return FwRegisterClass(&wc) != FALSE;
    }();
    (void)registered;
    return kDefaultClass;
}

// The permanent child (or the window in creation) that a WM_MEASUREITEM
// speaks of: the item may belong to a child that is still being created.
CWnd* MeasureTarget(HWND parent, UINT ctlId)
{
    if (ctlId != 0) {
        if (CWnd* child = CWnd::FromHandlePermanent(::GetDlgItem(parent, static_cast<int>(ctlId))))
            return child;
    }
    FwThreadState& ts = FwGetThreadState();
    for (auto it = ts.creating.rbegin(); it != ts.creating.rend(); ++it) {
        const HWND h = it->wnd->m_hWnd;
        if (h != nullptr && h != parent && (ctlId == 0 || static_cast<UINT>(::GetDlgCtrlID(h)) == ctlId))
            return it->wnd;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation records and the hook

void FwBeginCreate(CWnd* wnd, LPCWSTR className, HWND parent)
{
    FwThreadState& ts = FwGetThreadState();
    if (ts.cbtHook == nullptr)
        ts.cbtHook = ::SetWindowsHookExW(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
    ts.creating.push_back({wnd, className, parent, FwCreateWaiting});
}

int FwEndCreate()
{
    FwThreadState& ts = FwGetThreadState();
    if (ts.creating.empty())
        return FwCreateWaiting;
    const int state = ts.creating.back().state;
    ts.creating.pop_back();
    if (ts.creating.empty() && ts.cbtHook != nullptr) {
        ::UnhookWindowsHookEx(ts.cbtHook);
        ts.cbtHook = nullptr;
    }
    return state;
}

// ---------------------------------------------------------------------------
// The framework's window procedure

LRESULT CALLBACK FwWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr) {
        // No object (a class registered with our procedure, or an object that
        // let go under a foreign hook): the window's own procedure answers.
        const WNDPROC super = GetSuperProp(hWnd);
        const LRESULT result = super != nullptr ? ::CallWindowProcW(super, hWnd, message, wParam, lParam)
                                                : ::DefWindowProcW(hWnd, message, wParam, lParam);
        if (message == WM_NCDESTROY)
            ::RemovePropW(hWnd, kSuperProp);
        return result;
    }

    FwThreadState& ts = FwGetThreadState();
    const MSG saved = ts.currentMessage;
    const DWORD pos = ::GetMessagePos();
    ts.currentMessage.hwnd = hWnd;
    ts.currentMessage.message = message;
    ts.currentMessage.wParam = wParam;
    ts.currentMessage.lParam = lParam;
    ts.currentMessage.time = static_cast<DWORD>(::GetMessageTime());
    ts.currentMessage.pt.x = static_cast<short>(LOWORD(pos));
    ts.currentMessage.pt.y = static_cast<short>(HIWORD(pos));

    // C++ exceptions must never unwind through the system's frames.
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        FwReportException(e, hWnd, message);
        result = FailureResult(message);
    } catch (const std::exception& e) {
        FwReportStdException(e.what(), hWnd, message);
        result = FailureResult(message);
    } catch (...) {
        FwReportStdException(nullptr, hWnd, message);
        result = FailureResult(message);
    }
    if (message == WM_NCDESTROY) {
        try {
            wnd->FwEndWindow();
        } catch (CException* e) {
            FwReportException(e, hWnd, message);
        } catch (const std::exception& e) {
            FwReportStdException(e.what(), hWnd, message);
        } catch (...) {
            FwReportStdException(nullptr, hWnd, message);
        }
    }
    FwGetThreadState().currentMessage = saved;
    return result;
}

void CWnd::FwInstallProc()
{
    const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    if (current == FwWndProc) {
        // Already ours (our class, or an earlier object's subclassing): the
        // default procedure is whatever was there before, if anything.
        m_pfnSuper = GetSuperProp(m_hWnd);
        return;
    }
    SetSuperProp(m_hWnd, current);
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FwWndProc));
    m_pfnSuper = current;
}

void CWnd::FwEndWindow()
{
    const HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return;
    // The control's own procedure must see WM_NCDESTROY to free its data,
    // even when a handler forgot to call the default.
    if (!m_bNcDestroyDefaultDone)
        DefWindowProc(WM_NCDESTROY, 0, 0);
    m_bNcDestroyDefaultDone = FALSE;
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == FwWndProc && m_pfnSuper != nullptr)
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::RemovePropW(hWnd, kSuperProp);
    if (m_pDropTarget != nullptr)
        m_pDropTarget->Revoke();
    PermanentMap().Remove(hWnd, this);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    PostNcDestroy();
}

// ---------------------------------------------------------------------------
// CWnd: identity and maps

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP, 0);
const CWnd CWnd::wndBottom(HWND_BOTTOM, 0);
const CWnd CWnd::wndTopMost(HWND_TOPMOST, 0);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST, 0);

CWnd::CWnd(HWND sentinel, int) : m_hWnd(sentinel), m_bSentinel(TRUE) {}

CWnd::~CWnd()
{
    if (m_hWnd == nullptr || m_bSentinel || FromHandlePermanent(m_hWnd) != this)
        return;
    const HWND hWnd = m_hWnd;
    if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(hWnd);
    if (m_hWnd == hWnd) {
        // Another thread's window (or one that would not go): let go of it so
        // that nothing reaches this object again.
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == FwWndProc && m_pfnSuper != nullptr) {
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
            ::RemovePropW(hWnd, kSuperProp);
        }
        Detach();
    }
}

HWND FwHwndOf(const CWnd* wnd)
{
    return wnd != nullptr ? wnd->m_hWnd : nullptr;
}

HWND CWnd::GetSafeHwnd() const
{
    // Callers ported from older code call this on NULL pointers; hide `this`
    // from the optimiser so the test survives.
    const CWnd* self = this;
    __asm__("" : "+r"(self));
    return self != nullptr ? self->m_hWnd : nullptr;
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd != nullptr ? PermanentMap().Find(hWnd) : nullptr;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hWnd))
        return permanent;
    AcquireSRWLockExclusive(&g_tempLock);
    CWnd*& slot = TemporaryMap()[hWnd];
    if (slot == nullptr) {
        slot = new CWnd();
        slot->m_hWnd = hWnd;
    }
    CWnd* wrapper = slot;
    ReleaseSRWLockExclusive(&g_tempLock);
    return wrapper;
}

BOOL CWnd::Attach(HWND hWnd)
{
    if (hWnd == nullptr || m_hWnd != nullptr)
        return FALSE;
    // The handle first: another thread may find the object the moment it is
    // in the map.
    m_hWnd = hWnd;
    if (!PermanentMap().Insert(hWnd, this)) {
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hWnd = m_hWnd;
    if (hWnd != nullptr)
        PermanentMap().Remove(hWnd, this);
    m_hWnd = nullptr;
    return hWnd;
}

// ---------------------------------------------------------------------------
// CWnd: creation

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd != nullptr) {
        FwLog(L"CreateEx: the object already has window %p", static_cast<void*>(m_hWnd));
        return FALSE;
    }
    CREATESTRUCTW cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = style;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.hInstance = FwGetResourceHandle();
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs))
        return FALSE;
    if (cs.lpszClass == nullptr)
        cs.lpszClass = DefaultClass();

    FwBeginCreate(this, cs.lpszClass, cs.hwndParent);
    const HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                                        cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    const int state = FwEndCreate();
    if (hWnd != nullptr && state == FwCreateWaiting && m_hWnd == nullptr) {
        // The hook never saw it (should not happen): attach late rather than
        // leave the object without its window.
        FwLog(L"CreateEx: window %p was not seen at creation; subclassing it", static_cast<void*>(hWnd));
        SubclassWindow(hWnd);
    }
    return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, FwHwndOf(parent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                    param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // PreSubclassWindow still talks to the control's own procedure.
    PreSubclassWindow();
    FwInstallProc();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    const HWND hWnd = ::GetDlgItem(FwHwndOf(parent), static_cast<int>(id));
    return hWnd != nullptr && SubclassWindow(hWnd);
}

HWND CWnd::UnsubclassWindow()
{
    const HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return nullptr;
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == FwWndProc && m_pfnSuper != nullptr) {
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        ::RemovePropW(hWnd, kSuperProp);
    }
    // Otherwise a foreign procedure sits on top of ours: the property stays,
    // so what it forwards still reaches the control.
    m_pfnSuper = nullptr;
    Detach();
    return hWnd;
}

BOOL CWnd::IsCreatingThisWindow() const
{
    for (const FwCreateRecord& rec : FwGetThreadState().creating)
        if (rec.wnd == this && rec.state == FwCreateAttaching)
            return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// CWnd: dispatch

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_CTLCOLOR()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_COMPAREITEM()
    ON_WM_DELETEITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_PARENTNOTIFY()
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr)
        return 0;
    if (message == WM_NCDESTROY)
        m_bNcDestroyDefaultDone = TRUE;
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG* msg = GetCurrentMessage();
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (lParam == 0)
            return FALSE;
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    // A scroll-bar control's own reflect entry comes before the parent.
    if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam != 0) {
        CWnd* bar = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
        if (bar != nullptr && bar != this && bar->OnChildNotify(message, wParam, lParam, pResult))
            return TRUE;
    }
    const FwMsgEntry* entry = FwFindEntry(FwEntryMessage, message, 0, 0);
    if (entry == nullptr)
        return FALSE;
    FwCall call{message, wParam, lParam, 0, 0, nullptr};
    entry->thunk(this, call);
    *pResult = call.result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (control != nullptr) {
        CWnd* child = FromHandlePermanent(control);
        LRESULT result = 0;
        if (child != nullptr && child->OnChildNotify(WM_COMMAND, wParam, lParam, &result))
            return TRUE;
    } else {
        code = CN_COMMAND;    // menus (0) and accelerators (1) alike
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* nmhdr = reinterpret_cast<NMHDR*>(lParam);
    const HWND from = nmhdr->hwndFrom;
    // The control id of hwndFrom, not idFrom: a tooltip popup's notices have
    // control id 0 while idFrom is the tool.
    const UINT id = from != nullptr ? static_cast<UINT>(::GetDlgCtrlID(from)) : static_cast<UINT>(nmhdr->idFrom);
    FwThreadState& ts = FwGetThreadState();
    const UINT reflectedBefore = ts.reflectCount;
    if (from != nullptr) {
        CWnd* child = FromHandlePermanent(from);
        if (child != nullptr && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
            return TRUE;
    }
    const bool childRan = FwGetThreadState().reflectCount != reflectedBefore;
    FwNotify notify{nmhdr, pResult};
    if (OnCmdMsg(id, FW_CN_NOTIFY, &notify, nullptr))
        return TRUE;
    // Nobody here handled it, but the child's reflect handler did: its result
    // is the answer (custom-draw flags must not be lost to a default 0).
    return childRan ? TRUE : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT local = 0;
    if (pResult == nullptr)
        pResult = &local;
    const FwMsgEntry* entry = nullptr;
    FwCall call{message, wParam, lParam, 0, 0, nullptr};
    switch (message) {
    case WM_COMMAND:
        entry = FwFindEntry(FwEntryReflectCommand, WM_COMMAND, HIWORD(wParam), 0);
        break;
    case WM_NOTIFY:
        if (lParam == 0)
            return FALSE;
        entry = FwFindEntry(FwEntryReflectNotify, WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0);
        call.extra = pResult;
        break;
    default:
        entry = FwFindEntry(FwEntryReflectMessage, message, 0, 0);
        break;
    }
    if (entry == nullptr)
        return FALSE;
    ++FwGetThreadState().reflectCount;
    const BOOL handled = entry->thunk(this, call);
    if (message != WM_NOTIFY && message != WM_COMMAND && handled)
        *pResult = call.result;
    return handled;
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND child, LRESULT* pResult)
{
    CWnd* wnd = FromHandlePermanent(child);
    if (wnd == nullptr)
        return FALSE;
    const MSG* msg = GetCurrentMessage();
    return wnd->OnChildNotify(msg->message, msg->wParam, msg->lParam, pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    const MSG* msg = GetCurrentMessage();
    return OnChildNotify(msg->message, msg->wParam, msg->lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL PASCAL CWnd::WalkPreTranslateTree(MSG* msg)
{
    HWND hWnd = msg->hwnd;
    if (hWnd == nullptr)
        return FALSE;
    const HWND top = ::GetAncestor(hWnd, GA_ROOT);
    while (hWnd != nullptr) {
        CWnd* wnd = FromHandlePermanent(hWnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (hWnd == top)
            break;
        hWnd = ::GetParent(hWnd);
    }
    return FALSE;
}

const MSG* PASCAL CWnd::GetCurrentMessage()
{
    return &FwGetThreadState().currentMessage;
}

CCurrentMessageScope::CCurrentMessageScope(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    FwThreadState& ts = FwGetThreadState();
    m_saved = ts.currentMessage;
    const DWORD pos = ::GetMessagePos();
    ts.currentMessage.hwnd = hWnd;
    ts.currentMessage.message = message;
    ts.currentMessage.wParam = wParam;
    ts.currentMessage.lParam = lParam;
    ts.currentMessage.time = static_cast<DWORD>(::GetMessageTime());
    ts.currentMessage.pt.x = static_cast<short>(LOWORD(pos));
    ts.currentMessage.pt.y = static_cast<short>(HIWORD(pos));
}

CCurrentMessageScope::~CCurrentMessageScope()
{
    FwGetThreadState().currentMessage = m_saved;
}

BOOL CWnd::IsFrameWnd() const { return FALSE; }
INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFOW*) const { return -1; }
CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

void CWnd::WinHelp(DWORD_PTR data, UINT command)
{
    if (CWinApp* app = FwGetApp())
        app->WinHelp(data, command);
}

// ---------------------------------------------------------------------------
// CWnd: the base map's handlers

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    const UINT message = WM_CTLCOLORMSGBOX + ctlColor;
    const WPARAM wParam = reinterpret_cast<WPARAM>(dc != nullptr ? dc->m_hDC : nullptr);
    const LPARAM lParam = reinterpret_cast<LPARAM>(FwHwndOf(wnd));
    // The child's own CtlColor first; NULL from it means "not handled".
    CWnd* child = FromHandlePermanent(FwHwndOf(wnd));
    LRESULT result = 0;
    if (child != nullptr && child != this && child->OnChildNotify(message, wParam, lParam, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(DefWindowProc(message, wParam, lParam));
}

void CWnd::OnDrawItem(int idCtl, LPDRAWITEMSTRUCT dis)
{
    const LPARAM lParam = reinterpret_cast<LPARAM>(dis);
    if (dis->CtlType == ODT_MENU) {
        if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem))) {
            menu->DrawItem(dis);
            return;
        }
    } else if (CWnd* child = FromHandlePermanent(dis->hwndItem)) {
        LRESULT result = 0;
        if (child != this && child->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(idCtl), lParam, &result))
            return;
    }
    DefWindowProc(WM_DRAWITEM, static_cast<WPARAM>(idCtl), lParam);
}

void CWnd::OnMeasureItem(int idCtl, LPMEASUREITEMSTRUCT mis)
{
    const LPARAM lParam = reinterpret_cast<LPARAM>(mis);
    if (mis->CtlType == ODT_MENU) {
        CMenu* menu = CMenu::FwFindMenuOfItem(CMenu::FwGetTrackingMenu(), mis->itemID);
        if (menu == nullptr && m_hWnd != nullptr)
            menu = CMenu::FwFindMenuOfItem(::GetMenu(m_hWnd), mis->itemID);
        if (menu == nullptr)
            menu = CMenu::FwFindMenuOfItem(nullptr, mis->itemID);
        if (menu != nullptr) {
            menu->MeasureItem(mis);
            return;
        }
    } else if (CWnd* child = MeasureTarget(m_hWnd, mis->CtlID)) {
        LRESULT result = 0;
        if (child != this && child->OnChildNotify(WM_MEASUREITEM, static_cast<WPARAM>(idCtl), lParam, &result))
            return;
    }
    DefWindowProc(WM_MEASUREITEM, static_cast<WPARAM>(idCtl), lParam);
}

int CWnd::OnCompareItem(int idCtl, LPCOMPAREITEMSTRUCT cis)
{
    const LPARAM lParam = reinterpret_cast<LPARAM>(cis);
    if (CWnd* child = FromHandlePermanent(cis->hwndItem)) {
        LRESULT result = 0;
        if (child != this && child->OnChildNotify(WM_COMPAREITEM, static_cast<WPARAM>(idCtl), lParam, &result))
            return static_cast<int>(result);
    }
    return static_cast<int>(DefWindowProc(WM_COMPAREITEM, static_cast<WPARAM>(idCtl), lParam));
}

void CWnd::OnDeleteItem(int idCtl, LPDELETEITEMSTRUCT dis)
{
    const LPARAM lParam = reinterpret_cast<LPARAM>(dis);
    if (CWnd* child = FromHandlePermanent(dis->hwndItem)) {
        LRESULT result = 0;
        if (child != this && child->OnChildNotify(WM_DELETEITEM, static_cast<WPARAM>(idCtl), lParam, &result))
            return;
    }
    DefWindowProc(WM_DELETEITEM, static_cast<WPARAM>(idCtl), lParam);
}

void CWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    DefWindowProc(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(FwHwndOf(bar)));
}

void CWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    DefWindowProc(WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(FwHwndOf(bar)));
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam)
{
    if (message == WM_CREATE || message == WM_DESTROY) {
        if (CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam))) {
            LRESULT result = 0;
            if (child != this &&
                child->OnChildNotify(WM_PARENTNOTIFY, MAKEWPARAM(message, child->GetDlgCtrlID()), lParam, &result))
                return;
        }
    }
    Default();
}

// The remaining handlers run the default procedure with the current message.
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnSettingChange(UINT, LPCWSTR) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcPaint() { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnNcCreate(LPCREATESTRUCTW) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) { return Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }

// ---------------------------------------------------------------------------
// CWnd: family

CWnd* CWnd::GetParent() const
{
    return m_hWnd != nullptr ? FromHandle(::GetParent(m_hWnd)) : nullptr;
}

CWnd* CWnd::SetParent(CWnd* newParent)
{
    return m_hWnd != nullptr ? FromHandle(::SetParent(m_hWnd, FwHwndOf(newParent))) : nullptr;
}

CWnd* CWnd::GetOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    return m_hWndOwner != nullptr ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* owner)
{
    m_hWndOwner = FwHwndOf(owner);
}

namespace {
// A child's parent, a top-level window's owner.
HWND ParentOrOwner(HWND hWnd)
{
    if ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) != 0)
        return ::GetParent(hWnd);
    return ::GetWindow(hWnd, GW_OWNER);
}
}  // namespace

CWnd* CWnd::GetParentOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = m_hWnd;
    while ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) != 0) {
        const HWND parent = ::GetParent(hWnd);
        if (parent == nullptr)
            break;
        hWnd = parent;
    }
    return FromHandle(ParentOrOwner(hWnd) != nullptr ? ParentOrOwner(hWnd) : hWnd);
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = m_hWnd;
    for (HWND next; (next = ParentOrOwner(hWnd)) != nullptr;)
        hWnd = next;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetTopLevelOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = ::GetAncestor(m_hWnd, GA_ROOT);
    if (hWnd == nullptr)
        hWnd = m_hWnd;
    for (HWND next; (next = ::GetWindow(hWnd, GW_OWNER)) != nullptr;)
        hWnd = next;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetParentFrame() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    for (CWnd* wnd = GetParent(); wnd != nullptr; wnd = wnd->GetParent())
        if (wnd->IsFrameWnd())
            return wnd;
    return nullptr;
}

CWnd* CWnd::GetTopLevelFrame() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    CWnd* frame = IsFrameWnd() ? const_cast<CWnd*>(this) : GetParentFrame();
    while (frame != nullptr) {
        CWnd* next = frame->GetParentFrame();
        if (next == nullptr)
            break;
        frame = next;
    }
    return frame;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return m_hWnd != nullptr ? FromHandle(::GetDlgItem(m_hWnd, id)) : nullptr;
}

void CWnd::GetDlgItem(int id, HWND* hWnd) const
{
    *hWnd = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_hWnd != nullptr ? ::GetDlgCtrlID(m_hWnd) : 0; }

int CWnd::SetDlgCtrlID(int id)
{
    return m_hWnd != nullptr ? static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)) : 0;
}

CWnd* CWnd::GetWindow(UINT command) const
{
    return m_hWnd != nullptr ? FromHandle(::GetWindow(m_hWnd, command)) : nullptr;
}

CWnd* CWnd::GetTopWindow() const
{
    return m_hWnd != nullptr ? FromHandle(::GetTopWindow(m_hWnd)) : nullptr;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return m_hWnd != nullptr ? FromHandle(::GetNextDlgTabItem(m_hWnd, FwHwndOf(control), previous)) : nullptr;
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const
{
    return m_hWnd != nullptr ? FromHandle(::GetNextDlgGroupItem(m_hWnd, FwHwndOf(control), previous)) : nullptr;
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    return m_hWnd != nullptr && FwHwndOf(wnd) != nullptr && ::IsChild(m_hWnd, FwHwndOf(wnd));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point, UINT flags) const
{
    return m_hWnd != nullptr ? FromHandle(::ChildWindowFromPointEx(m_hWnd, point, flags)) : nullptr;
}

namespace {
HWND FindDescendant(HWND parent, int id, BOOL onlyPermanent)
{
    for (HWND child = ::GetTopWindow(parent); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == id && (!onlyPermanent || CWnd::FromHandlePermanent(child) != nullptr))
            return child;
    }
    for (HWND child = ::GetTopWindow(parent); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (const HWND found = FindDescendant(child, id, onlyPermanent))
            return found;
    }
    return nullptr;
}
}  // namespace

CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const
{
    return m_hWnd != nullptr ? FromHandle(FindDescendant(m_hWnd, id, onlyPermanent)) : nullptr;
}

CWnd* PASCAL CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* PASCAL CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* PASCAL CWnd::FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    return FromHandle(::FindWindowW(className, windowName));
}

CWnd* CWnd::SetActiveWindow()
{
    return m_hWnd != nullptr ? FromHandle(::SetActiveWindow(m_hWnd)) : nullptr;
}

CWnd* CWnd::GetLastActivePopup() const
{
    return m_hWnd != nullptr ? FromHandle(::GetLastActivePopup(m_hWnd)) : nullptr;
}

// ---------------------------------------------------------------------------
// CWnd: geometry and state

void CWnd::GetClientRect(LPRECT rect) const
{
    if (m_hWnd == nullptr || !::GetClientRect(m_hWnd, rect))
        ::SetRectEmpty(rect);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (m_hWnd == nullptr || !::GetWindowRect(m_hWnd, rect))
        ::SetRectEmpty(rect);
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    if (m_hWnd != nullptr)
        ::ScreenToClient(m_hWnd, point);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    if (m_hWnd != nullptr)
        ::ClientToScreen(m_hWnd, point);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(m_hWnd, FwHwndOf(to), points, count);
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(m_hWnd, FwHwndOf(to), reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (m_hWnd != nullptr)
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return m_hWnd != nullptr && ::SetWindowPos(m_hWnd, FwHwndOf(insertAfter), x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (m_hWnd == nullptr)
        return;
    RECT area{};
    HWND over = FwHwndOf(alternateOwner);
    if (over == nullptr)
        over = (GetStyle() & WS_CHILD) != 0 ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if ((GetStyle() & WS_CHILD) != 0) {
        ::GetClientRect(::GetParent(m_hWnd), &area);
    } else {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ::GetMonitorInfoW(::MonitorFromWindow(over != nullptr ? over : m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
        area = info.rcWork;
    }
    RECT centre = area;
    if (over != nullptr && (GetStyle() & WS_CHILD) == 0 && ::IsWindowVisible(over) && !::IsIconic(over))
        ::GetWindowRect(over, &centre);
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    int x = (centre.left + centre.right - width) / 2;
    int y = (centre.top + centre.bottom - height) / 2;
    if (x + width > area.right)
        x = area.right - width;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (m_hWnd == nullptr)
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (m_hWnd == nullptr)
        return FALSE;
    WINDOWPLACEMENT copy = *placement;
    copy.length = sizeof(WINDOWPLACEMENT);
    return ::SetWindowPlacement(m_hWnd, &copy);
}

int CWnd::SetWindowRgn(HRGN region, BOOL redraw)
{
    return m_hWnd != nullptr ? ::SetWindowRgn(m_hWnd, region, redraw) : 0;
}

int CWnd::GetWindowRgn(HRGN region) const
{
    return m_hWnd != nullptr ? ::GetWindowRgn(m_hWnd, region) : ERROR;
}

void CWnd::BringWindowToTop()
{
    if (m_hWnd != nullptr)
        ::BringWindowToTop(m_hWnd);
}

BOOL CWnd::ShowWindow(int command) { return m_hWnd != nullptr && ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return m_hWnd != nullptr && ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return m_hWnd != nullptr && ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsIconic() const { return m_hWnd != nullptr && ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return m_hWnd != nullptr && ::IsZoomed(m_hWnd); }
BOOL CWnd::IsWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }

DWORD CWnd::GetStyle() const
{
    return m_hWnd != nullptr ? static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)) : 0;
}

DWORD CWnd::GetExStyle() const
{
    return m_hWnd != nullptr ? static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)) : 0;
}

namespace {
BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    if (hWnd == nullptr)
        return FALSE;
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, index));
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(hWnd, index, static_cast<LONG_PTR>(changed));
    if (swpFlags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

void CWnd::SetRedraw(BOOL redraw)
{
    if (m_hWnd != nullptr)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, redraw, 0);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    if (m_hWnd == nullptr)
        return nullptr;
    return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const
{
    if (m_hWnd == nullptr)
        return nullptr;
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}

BOOL CWnd::SetForegroundWindow() { return m_hWnd != nullptr && ::SetForegroundWindow(m_hWnd); }
BOOL CWnd::FlashWindow(BOOL invert) { return m_hWnd != nullptr && ::FlashWindow(m_hWnd, invert); }

// ---------------------------------------------------------------------------
// CWnd: painting and text

// With no window these do nothing: a NULL handle would mean the whole desktop.
void CWnd::Invalidate(BOOL erase)
{
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::InvalidateRgn(CRgn* region, BOOL erase)
{
    if (m_hWnd != nullptr)
        ::InvalidateRgn(m_hWnd, region != nullptr ? static_cast<HRGN>(region->m_hObject) : nullptr, erase);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    if (m_hWnd != nullptr)
        ::ValidateRect(m_hWnd, rect);
}

void CWnd::UpdateWindow()
{
    if (m_hWnd != nullptr)
        ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* region, UINT flags)
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::RedrawWindow(m_hWnd, rect, region != nullptr ? static_cast<HRGN>(region->m_hObject) : nullptr, flags);
}

BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase)
{
    return m_hWnd != nullptr && ::GetUpdateRect(m_hWnd, rect, erase);
}

CDC* CWnd::GetDC() { return m_hWnd != nullptr ? CDC::FromHandle(::GetDC(m_hWnd)) : nullptr; }
CDC* CWnd::GetWindowDC() { return m_hWnd != nullptr ? CDC::FromHandle(::GetWindowDC(m_hWnd)) : nullptr; }

int CWnd::ReleaseDC(CDC* dc)
{
    if (m_hWnd == nullptr || dc == nullptr)
        return 0;
    return ::ReleaseDC(m_hWnd, dc->m_hDC);
}

void CWnd::SetWindowText(LPCWSTR text)
{
    if (m_hWnd != nullptr)
        ::SetWindowTextW(m_hWnd, text);
}

int CWnd::GetWindowText(LPWSTR buffer, int capacity) const
{
    if (m_hWnd == nullptr) {
        if (buffer != nullptr && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return ::GetWindowTextW(m_hWnd, buffer, capacity);
}

void CWnd::GetWindowText(CString& text) const
{
    text.Empty();
    if (m_hWnd == nullptr)
        return;
    const int length = ::GetWindowTextLengthW(m_hWnd);
    ::GetWindowTextW(m_hWnd, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return m_hWnd != nullptr ? ::GetWindowTextLengthW(m_hWnd) : 0; }

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    if (m_hWnd != nullptr)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->m_hObject : nullptr),
                       redraw);
}

CFont* CWnd::GetFont() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    return font != nullptr ? CFont::FromHandle(font) : nullptr;
}

void CWnd::SetDlgItemText(int id, LPCWSTR text)
{
    if (m_hWnd != nullptr)
        ::SetDlgItemTextW(m_hWnd, id, text);
}

int CWnd::GetDlgItemText(int id, LPWSTR buffer, int capacity) const
{
    if (m_hWnd == nullptr) {
        if (buffer != nullptr && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return static_cast<int>(::GetDlgItemTextW(m_hWnd, id, buffer, capacity));
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    text.Empty();
    const HWND item = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (item == nullptr)
        return 0;
    const int length = ::GetWindowTextLengthW(item);
    ::GetWindowTextW(item, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    if (m_hWnd != nullptr)
        ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    if (m_hWnd == nullptr) {
        if (translated != nullptr)
            *translated = FALSE;
        return 0;
    }
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    if (m_hWnd != nullptr)
        ::CheckDlgButton(m_hWnd, id, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const { return m_hWnd != nullptr ? ::IsDlgButtonChecked(m_hWnd, id) : 0; }

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    if (m_hWnd != nullptr)
        ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr ? ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------
// CWnd: input, messages, scrolling, menus

CWnd* CWnd::SetFocus() { return m_hWnd != nullptr ? FromHandle(::SetFocus(m_hWnd)) : nullptr; }
CWnd* CWnd::SetCapture() { return m_hWnd != nullptr ? FromHandle(::SetCapture(m_hWnd)) : nullptr; }
BOOL PASCAL CWnd::ReleaseCapture() { return ::ReleaseCapture(); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return m_hWnd != nullptr ? ::SetTimer(m_hWnd, id, elapse, proc) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) { return m_hWnd != nullptr && ::KillTimer(m_hWnd, id); }

void CWnd::DragAcceptFiles(BOOL accept)
{
    if (m_hWnd != nullptr)
        ::DragAcceptFiles(m_hWnd, accept);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr && ::PostMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr && ::SendNotifyMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPermanent)
{
    if (m_hWnd == nullptr)
        return;
    for (HWND child = ::GetTopWindow(m_hWnd); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = FromHandlePermanent(child);
        if (wnd != nullptr || !onlyPermanent)
            ::SendMessageW(child, message, wParam, lParam);
        if (deep && ::GetTopWindow(child) != nullptr) {
            CWnd* holder = FromHandle(child);
            holder->SendMessageToDescendants(message, wParam, lParam, deep, onlyPermanent);
        }
    }
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (caption == nullptr) {
        CWinApp* app = FwGetApp();
        caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"";
    }
    return FwMessageBox(m_hWnd, text, caption, type);
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    return m_hWnd != nullptr ? ::SetScrollPos(m_hWnd, bar, pos, redraw) : 0;
}

int CWnd::GetScrollPos(int bar) const { return m_hWnd != nullptr ? ::GetScrollPos(m_hWnd, bar) : 0; }

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw)
{
    if (m_hWnd != nullptr)
        ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const
{
    *minPos = 0;
    *maxPos = 0;
    if (m_hWnd != nullptr)
        ::GetScrollRange(m_hWnd, bar, minPos, maxPos);
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw)
{
    if (m_hWnd == nullptr)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const
{
    if (m_hWnd == nullptr)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar)
{
    SCROLLINFO info{};
    if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE))
        return 0;
    const int limit = info.nMax - (info.nPage > 0 ? static_cast<int>(info.nPage) - 1 : 0);
    return limit > info.nMin ? limit : info.nMin;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show)
{
    if (m_hWnd != nullptr)
        ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show);
}

BOOL CWnd::EnableScrollBar(int bar, UINT arrows)
{
    return m_hWnd != nullptr && ::EnableScrollBar(m_hWnd, static_cast<UINT>(bar), arrows);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect)
{
    if (m_hWnd != nullptr)
        ::ScrollWindow(m_hWnd, dx, dy, scrollRect, clipRect);
}

BOOL CWnd::EnableToolTips(BOOL enable)
{
    const BOOL old = m_bToolTipsEnabled;
    m_bToolTipsEnabled = enable;
    return old;
}

void PASCAL CWnd::CancelToolTips(BOOL) {}

CMenu* CWnd::GetMenu() const
{
    return m_hWnd != nullptr ? CMenu::FromHandle(::GetMenu(m_hWnd)) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    return m_hWnd != nullptr && ::SetMenu(m_hWnd, menu != nullptr ? menu->m_hMenu : nullptr);
}

void CWnd::DrawMenuBar()
{
    if (m_hWnd != nullptr)
        ::DrawMenuBar(m_hWnd);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return m_hWnd != nullptr ? CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)) : nullptr;
}

// ---------------------------------------------------------------------------
// CMenu

IMPLEMENT_DYNCREATE(CMenu, CObject)

void FwReleaseTemporaryMenu(CObject* object)
{
    CMenu* menu = static_cast<CMenu*>(object);
    menu->m_hMenu = nullptr;
    delete menu;
}

CMenu::~CMenu()
{
    if (m_hMenu != nullptr && !m_bTemporary)
        DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const
{
    const CMenu* self = this;
    __asm__("" : "+r"(self));
    return self != nullptr ? self->m_hMenu : nullptr;
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu)
{
    return hMenu != nullptr ? MenuMap().Find(hMenu) : nullptr;
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    if (hMenu == nullptr)
        return nullptr;
    if (CMenu* permanent = FromHandlePermanent(hMenu))
        return permanent;
    if (CObject* temp = FwLookupTemporary(FwTempMenu, hMenu))
        return static_cast<CMenu*>(temp);
    CMenu* wrapper = new CMenu();
    wrapper->m_hMenu = hMenu;
    wrapper->m_bTemporary = TRUE;
    FwAddTemporary(FwTempMenu, hMenu, wrapper, &FwReleaseTemporaryMenu);
    return wrapper;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (hMenu == nullptr || m_hMenu != nullptr)
        return FALSE;
    if (!MenuMap().Insert(hMenu, this))
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    const HMENU hMenu = m_hMenu;
    if (hMenu != nullptr && !m_bTemporary)
        MenuMap().Remove(hMenu, this);
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::CreateMenu()
{
    const HMENU hMenu = ::CreateMenu();
    if (Attach(hMenu))
        return TRUE;
    if (hMenu != nullptr)
        ::DestroyMenu(hMenu);
    return FALSE;
}

BOOL CMenu::CreatePopupMenu()
{
    const HMENU hMenu = ::CreatePopupMenu();
    if (Attach(hMenu))
        return TRUE;
    if (hMenu != nullptr)
        ::DestroyMenu(hMenu);
    return FALSE;
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEW(id)); }

BOOL CMenu::LoadMenu(LPCWSTR name)
{
    const HMENU hMenu = ::LoadMenuW(FwGetResourceHandle(), name);
    if (Attach(hMenu))
        return TRUE;
    if (hMenu != nullptr)
        ::DestroyMenu(hMenu);
    return FALSE;
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == nullptr)
        return FALSE;
    const bool temporary = m_bTemporary;
    const HMENU hMenu = Detach();
    return temporary ? FALSE : ::DestroyMenu(hMenu);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR item)
{
    return m_hMenu != nullptr && ::AppendMenuW(m_hMenu, flags, idOrPopup, item);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR item)
{
    return m_hMenu != nullptr && ::InsertMenuW(m_hMenu, position, flags, idOrPopup, item);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR item)
{
    return m_hMenu != nullptr && ::ModifyMenuW(m_hMenu, position, flags, idOrPopup, item);
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return m_hMenu != nullptr && ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return m_hMenu != nullptr && ::RemoveMenu(m_hMenu, position, flags); }
int CMenu::GetMenuItemCount() const { return m_hMenu != nullptr ? ::GetMenuItemCount(m_hMenu) : -1; }

UINT CMenu::GetMenuItemID(int position) const
{
    return m_hMenu != nullptr ? ::GetMenuItemID(m_hMenu, position) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuState(UINT id, UINT flags) const
{
    return m_hMenu != nullptr ? ::GetMenuState(m_hMenu, id, flags) : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT id, LPWSTR buffer, int capacity, UINT flags) const
{
    if (m_hMenu == nullptr) {
        if (buffer != nullptr && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return ::GetMenuStringW(m_hMenu, id, buffer, capacity, flags);
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    text.Empty();
    if (m_hMenu == nullptr)
        return 0;
    const int length = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    if (length <= 0)
        return 0;
    ::GetMenuStringW(m_hMenu, id, text.GetBuffer(length), length + 1, flags);
    text.ReleaseBuffer();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) const
{
    return m_hMenu != nullptr ? FromHandle(::GetSubMenu(m_hMenu, position)) : nullptr;
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable)
{
    return m_hMenu != nullptr ? static_cast<UINT>(::EnableMenuItem(m_hMenu, id, enable)) : static_cast<UINT>(-1);
}

UINT CMenu::CheckMenuItem(UINT id, UINT check)
{
    return m_hMenu != nullptr ? ::CheckMenuItem(m_hMenu, id, check) : static_cast<UINT>(-1);
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags)
{
    return m_hMenu != nullptr && ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
    return m_hMenu != nullptr && ::SetMenuDefaultItem(m_hMenu, item, byPosition);
}

UINT CMenu::GetDefaultItem(UINT flags, BOOL byPosition)
{
    return m_hMenu != nullptr ? ::GetMenuDefaultItem(m_hMenu, byPosition, flags) : static_cast<UINT>(-1);
}

BOOL CMenu::GetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition)
{
    return m_hMenu != nullptr && ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::SetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition)
{
    return m_hMenu != nullptr && ::SetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect)
{
    if (m_hMenu == nullptr)
        return FALSE;
    FwThreadState& ts = FwGetThreadState();
    const HMENU saved = ts.trackingMenu;
    ts.trackingMenu = m_hMenu;
    const BOOL result = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, FwHwndOf(wnd), rect);
    FwGetThreadState().trackingMenu = saved;
    return result;
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

HMENU PASCAL CMenu::FwGetTrackingMenu() { return FwGetThreadState().trackingMenu; }

namespace {
// Whether `menu` itself (not a sub-menu) holds command `id`; a popup item is
// known by its sub-menu's handle.
bool HoldsItem(HMENU menu, UINT id)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const HMENU sub = ::GetSubMenu(menu, i);
        if (sub != nullptr ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)) == id : ::GetMenuItemID(menu, i) == id)
            return true;
    }
    return false;
}

CMenu* SearchFrom(HMENU menu, UINT id, int depth)
{
    if (menu == nullptr || depth > 16)
        return nullptr;
    if (HoldsItem(menu, id)) {
        if (CMenu* found = CMenu::FromHandlePermanent(menu))
            return found;
    }
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (CMenu* found = SearchFrom(::GetSubMenu(menu, i), id, depth + 1))
            return found;
    return nullptr;
}
}  // namespace

CMenu* PASCAL CMenu::FwFindMenuOfItem(HMENU start, UINT id)
{
    if (start != nullptr)
        return SearchFrom(start, id, 0);
    for (HMENU menu : MenuMap().Handles())
        if (::IsMenu(menu) && HoldsItem(menu, id))
            if (CMenu* found = FromHandlePermanent(menu))
                return found;
    return nullptr;
}
