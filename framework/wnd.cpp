// The handle maps, the creation hook and the framework's window procedure;
// CWnd identity, creation, dispatch and the base map's handlers.
#include "framework/wnd.h"

#include "framework/ctrl.h"
#include "framework/handle_map.h"
#include "framework/ole.h"

#include <exception>
#include <unordered_map>
#include <vector>

namespace {

// Where a subclassed window keeps its previous procedure, so that a message
// reaching FwWndProc after the object has let go still gets to the control.
const wchar_t kSuperProp[] = L"FwSuperProc";
// Class name for windows created without one; DefaultClass registers it on first use.
const wchar_t kDefaultClass[] = L"FwWnd";

// A window property holds a handle-sized value; the procedure travels as an integer.
WNDPROC GetSuperProp(HWND hWnd)
{
    // GetPropW gives null when the property is absent, so a null result means that no previous
    // procedure is recorded; callers fall back to DefWindowProcW or leave the procedure alone.
    return reinterpret_cast<WNDPROC>(reinterpret_cast<LONG_PTR>(::GetPropW(hWnd, kSuperProp)));
}

void SetSuperProp(HWND hWnd, WNDPROC proc)
{
    ::SetPropW(hWnd, kSuperProp, reinterpret_cast<HANDLE>(reinterpret_cast<LONG_PTR>(proc)));
}

// The map is allocated once and never deleted, so a window that ends while static objects are
// being destroyed can still look itself up.
SharedHandleMap<HWND, CWnd>& PermanentMap()
{
    static auto* map = new SharedHandleMap<HWND, CWnd>();
    return *map;
}

// Wrappers of windows without a permanent object, kept until exit (a pointer
// from FromHandle may be kept and used on any thread).
SRWLOCK g_tempLock = SRWLOCK_INIT;
// Callers hold g_tempLock around every use, since an insertion by one thread may rehash the table
// under another. The map itself is never deleted.
std::unordered_map<HWND, CWnd*>& TemporaryMap()
{
    static auto* map = new std::unordered_map<HWND, CWnd*>();
    return *map;
}

// The answer given in place of a handler that threw. For WM_CREATE, -1 makes the system destroy
// the window and the creation call return null. WM_NCCREATE needs no case of its own, as 0 already
// refuses the creation.
LRESULT FailureResult(UINT message)
{
    // A creation whose handler threw does not go on half made.
    return message == WM_CREATE ? -1 : 0;
}

// Class names compared without the side-by-side version prefix ("6.0.x!Button").
const wchar_t* BareClassName(const wchar_t* name)
{
    // The result points into the argument and lives only as long as it does.
    const wchar_t* bang = wcsrchr(name, L'!');
    return bang != nullptr ? bang + 1 : name;
}

// The input method's helper windows can be created in the middle of another creation on the same
// thread, so the hook has to tell them apart.
bool IsImeClass(const wchar_t* name)
{
    return lstrcmpiW(name, L"IME") == 0 || lstrcmpiW(name, L"MSCTFIME UI") == 0;
}

// Decides whether the window the hook sees is the one the record waits for: first the class, then
// the parent. A false answer leaves the record waiting for a later window.
bool IsExpectedWindow(HWND hWnd, const CBT_CREATEWNDW* cw, const FwCreateRecord& rec)
{
    wchar_t actual[256] = L"";
    ::GetClassNameW(hWnd, actual, 256);
    // A caller may ask for an IME window itself; only then is one accepted. An atom is not a
    // string, so it must not reach the name comparison.
    const bool expectIme = rec.className != nullptr && !IS_INTRESOURCE(rec.className) && IsImeClass(rec.className);
    if (IsImeClass(actual) && !expectIme)
        return false;
    // A record without a class name accepts a window of any class except the IME ones, whatever
    // its parent.
    if (rec.className == nullptr)
        return true;
    // Equal pointers need no further test. Otherwise an atom is compared with the window's class
    // atom and a name with the window's class name, ignoring case.
    if (cw->lpcs->lpszClass != rec.className) {
        if (IS_INTRESOURCE(rec.className)) {
            if (static_cast<ATOM>(::GetClassLongPtrW(hWnd, GCW_ATOM)) !=
                LOWORD(reinterpret_cast<ULONG_PTR>(rec.className)))
                return false;
        } else if (lstrcmpiW(BareClassName(actual), BareClassName(rec.className)) != 0) {
            return false;
        }
    }
    const HWND parent = cw->lpcs->hwndParent;
    // A window that is not a child cannot be owned by a child: the system puts the owner's
    // top-level window in its place. So a popup asked for with a button as parent arrives with the
    // button's root window, and that counts as a match.
    return parent == rec.parent || rec.parent == HWND_MESSAGE ||
           (rec.parent != nullptr && parent == ::GetAncestor(rec.parent, GA_ROOT));
}

// Binds an object to its window at HCBT_CREATEWND, before WM_NCCREATE and WM_CREATE are sent, so
// that the object's own handlers receive them. Runs on the creating thread, between FwBeginCreate
// and FwEndCreate.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    FwThreadState& ts = FwGetThreadState();
    // Kept by value: code run below may create windows and so remove or replace the thread's hook.
    const HHOOK hook = ts.cbtHook;
    if (code == HCBT_CREATEWND && !ts.creating.empty()) {
        // An index and a copy of the record, not a reference: PreSubclassWindow may create windows
        // of its own, and their records can move the stored ones. Nested records are popped again,
        // so the index still names this one.
        const size_t index = ts.creating.size() - 1;
        const FwCreateRecord rec = ts.creating[index];
        const HWND hWnd = reinterpret_cast<HWND>(wParam);
        // Only the innermost record is considered. Once it has left the waiting state, windows
        // created from the object's handlers cannot be taken for it.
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
            // Done even if attaching failed or threw, so CreateEx does not try to subclass the
            // window a second time.
            FwGetThreadState().creating[index].state = FwCreateDone;
        }
    }
    const LRESULT result = ::CallNextHookEx(hook, code, wParam, lParam);
    // Once every window asked for is attached the hook goes: under Wine each
    // hooked creation costs round trips to the server, and a dialog's
    // template makes dozens of controls. A nested creation sets it again.
    FwThreadState& now = FwGetThreadState();
    // Only the hook this call came through is removed; if a nested creation has installed another
    // one, that one stays.
    if (code == HCBT_CREATEWND && now.cbtHook == hook && hook != nullptr) {
        bool waiting = false;
        // All records are checked, because an outer creation may still be waiting for its window
        // while an inner one is complete.
        for (const FwCreateRecord& r : now.creating)
            waiting = waiting || r.state == FwCreateWaiting;
        if (!waiting) {
            ::UnhookWindowsHookEx(hook);
            // Cleared so that FwEndCreate does not unhook twice and the next FwBeginCreate
            // installs a new hook.
            now.cbtHook = nullptr;
        }
    }
    // The next hook's answer is passed on unchanged; a nonzero value would cancel the creation.
    return result;
}

LPCWSTR DefaultClass()
{
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so the class is registered by the first caller only.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = FwWndProc;
        wc.hInstance = FwGetResourceHandle();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A system colour used as a class brush is given as its index plus one, so that index 0 is
        // not mistaken for "no brush".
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
    // GetDlgItem finds a child that already has an object. Id 0 is left out, since it does not
    // single out a control.
    if (ctlId != 0) {
        if (CWnd* child = CWnd::FromHandlePermanent(::GetDlgItem(parent, static_cast<int>(ctlId))))
            return child;
    }
    FwThreadState& ts = FwGetThreadState();
    // Innermost creation first. Records not yet attached have no handle and are skipped, and so is
    // the parent, which may be in creation itself. With ctlId 0 the first remaining record is
    // taken; with ctlId 7 only a window whose control id is 7.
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
    // The hook covers this thread only and is shared by nested creations. Each call must be
    // matched by FwEndCreate on the same thread, or later windows would be checked against a stale
    // record.
    if (ts.cbtHook == nullptr)
        ts.cbtHook = ::SetWindowsHookExW(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
    ts.creating.push_back({wnd, className, parent, FwCreateWaiting});
}

// Closes the innermost FwBeginCreate and tells how far its window got. FwCreateWaiting means the
// hook never matched it; the same value is returned when no record is open.
int FwEndCreate()
{
    FwThreadState& ts = FwGetThreadState();
    if (ts.creating.empty())
        return FwCreateWaiting;
    const int state = ts.creating.back().state;
    ts.creating.pop_back();
    // An outer creation still on the stack keeps the hook, as its own window may not have been
    // seen yet.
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
    // The map is searched for each message, so an object that has detached stops receiving
    // messages at once, even while the window still uses this procedure.
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr) {
        // No object (a class registered with our procedure, or an object that
        // let go under a foreign hook): the window's own procedure answers.
        const WNDPROC super = GetSuperProp(hWnd);
        const LRESULT result = super != nullptr ? ::CallWindowProcW(super, hWnd, message, wParam, lParam)
                                                : ::DefWindowProcW(hWnd, message, wParam, lParam);
        // WM_NCDESTROY is the last message a window gets, and properties must be removed before it
        // is gone.
        if (message == WM_NCDESTROY)
            ::RemovePropW(hWnd, kSuperProp);
        return result;
    }

    FwThreadState& ts = FwGetThreadState();
    // A handler can send messages that come back here and overwrite currentMessage. Restoring it
    // on the way out lets the outer handler still call Default() for its own message.
    const MSG saved = ts.currentMessage;
    const DWORD pos = ::GetMessagePos();
    ts.currentMessage.hwnd = hWnd;
    ts.currentMessage.message = message;
    ts.currentMessage.wParam = wParam;
    ts.currentMessage.lParam = lParam;
    ts.currentMessage.time = static_cast<DWORD>(::GetMessageTime());
    // The cast to short keeps the sign of positions left of or above the primary monitor: x = -5
    // arrives as the word 65531 and becomes -5 again.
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
    // Runs after the handlers, even when one threw, so the object never keeps the handle of a
    // window that is gone.
    if (message == WM_NCDESTROY) {
        try {
            // PostNcDestroy, called at the end of this, may delete the object; wnd must not be
            // used from here on. The code below works only with locals and the thread state.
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

// Puts FwWndProc in front of the window's current procedure and remembers that one in m_pfnSuper,
// where DefWindowProc finds it. The object must already be attached, since messages arrive through
// the map as soon as the procedure changes.
void CWnd::FwInstallProc()
{
    const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    if (current == FwWndProc) {
        // Already ours (our class, or an earlier object's subclassing): the
        // default procedure is whatever was there before, if anything.
        m_pfnSuper = GetSuperProp(m_hWnd);
        return;
    }
    // Recorded before the switch, so FwWndProc never runs on a subclassed window whose previous
    // procedure is unknown.
    SetSuperProp(m_hWnd, current);
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FwWndProc));
    m_pfnSuper = current;
}

// Separates the object from a window that is being destroyed. The order matters: the default
// procedure runs while the object is still attached, the handle is cleared only after everything
// that needs it, and PostNcDestroy comes last.
void CWnd::FwEndWindow()
{
    const HWND hWnd = m_hWnd;
    // A handler may have detached the object already; then nothing is left to undo.
    if (hWnd == nullptr)
        return;
    // The control's own procedure must see WM_NCDESTROY to free its data,
    // even when a handler forgot to call the default.
    if (!m_bNcDestroyDefaultDone)
        DefWindowProc(WM_NCDESTROY, 0, 0);
    // Reset because the object can be attached to another window later, and that one needs its own
    // default call.
    m_bNcDestroyDefaultDone = FALSE;
    // The old procedure is put back only while ours is the outermost. If another subclass sits on
    // top, writing here would cut it out of the chain.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == FwWndProc && m_pfnSuper != nullptr)
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::RemovePropW(hWnd, kSuperProp);
    if (m_pDropTarget != nullptr)
        m_pDropTarget->Revoke();
    FwForgetToolTipWindow(hWnd);
    PermanentMap().Remove(hWnd, this);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    // Last, because an override may delete the object; no member may be touched after it.
    PostNcDestroy();
}

// ---------------------------------------------------------------------------
// CWnd: identity and maps

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP, 0);
const CWnd CWnd::wndBottom(HWND_BOTTOM, 0);
const CWnd CWnd::wndTopMost(HWND_TOPMOST, 0);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST, 0);

// Wraps one of the HWND_ constants used as a z-order position. It is no real window, so
// m_bSentinel keeps the destructor away from it; the int is unused.
CWnd::CWnd(HWND sentinel, int) : m_hWnd(sentinel), m_bSentinel(TRUE) {}

// Destroys the window only if this is its permanent object; temporary wrappers, sentinels and
// detached objects leave it alone. The derived part is already gone here, so messages sent during
// the destruction reach CWnd's versions of the virtual functions, not the overrides.
CWnd::~CWnd()
{
    if (m_hWnd == nullptr || m_bSentinel || FromHandlePermanent(m_hWnd) != this)
        return;
    const HWND hWnd = m_hWnd;
    // DestroyWindow works only on the thread that created the window.
    if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(hWnd);
    // A successful DestroyWindow has gone through FwEndWindow, which clears m_hWnd; an unchanged
    // handle means the window still exists.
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

// Lets callers pass an optional window: a null pointer gives a null handle.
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

// Finds only an object that was attached to the window. It creates nothing, so null is a normal
// answer for windows the framework does not handle.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd != nullptr ? PermanentMap().Find(hWnd) : nullptr;
}

// Always gives an object for a non-null handle: the permanent one, else a wrapper reused by later
// calls. The wrapper is not in the permanent map, so it receives no messages, and callers must not
// delete it.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hWnd))
        return permanent;
    // Lookup and insertion happen under one lock, so two threads asking for the same handle get
    // the same wrapper.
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
    // If the map refuses the entry, the handle is taken back, so the object does not claim a
    // window it will get no messages for.
    if (!PermanentMap().Insert(hWnd, this)) {
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

// Ends only the link between object and window. The window lives on with its procedure unchanged;
// if that is still FwWndProc, it answers through the branch for windows without an object.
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
    // An override may change any field or refuse the creation. Everything below therefore reads cs
    // and not the arguments, including the class and parent that the hook compares.
    if (!PreCreateWindow(cs))
        return FALSE;
    // Filled in after PreCreateWindow, so an override still sees that no class was given and can
    // choose one.
    if (cs.lpszClass == nullptr)
        cs.lpszClass = DefaultClass();

    // The record has to be in place before CreateWindowExW, because the hook runs inside that
    // call, and FwEndCreate must follow even when it fails.
    FwBeginCreate(this, cs.lpszClass, cs.hwndParent);
    const HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                        cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    const int state = FwEndCreate();
    if (hWnd != nullptr && state == FwCreateWaiting && m_hWnd == nullptr) {
        // The hook never saw it (should not happen): attach late rather than
        // leave the object without its window.
        FwLog(L"CreateEx: window %p was not seen at creation; subclassing it", static_cast<void*>(hWnd));
        SubclassWindow(hWnd);
    }
    return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    // The rectangle becomes a position and a size: {20, 20, 220, 120} gives a window of 200 by 100
    // at 20, 20. For a child window the menu argument carries the control id.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, FwHwndOf(parent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                    param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context)
{
    // WS_CHILD is always added, so this overload cannot make a top-level window. The context
    // travels as the creation parameter and can be read from the CREATESTRUCT in WM_CREATE.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}
// Called with m_hWnd set but before FwInstallProc, so messages an override sends go straight to
// the window's earlier procedure.
void CWnd::PreSubclassWindow() {}
// Called when m_hWnd is already null; the place where an object that owns itself can delete
// itself.
void CWnd::PostNcDestroy() {}

// WM_NCDESTROY is handled before this returns, so afterwards m_hWnd is null, and an object whose
// PostNcDestroy deletes it no longer exists.
BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Fails without touching the window when the handle is null, the object already has a window
    // or the map refuses the entry.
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

// Gives the window back its earlier procedure and lets go of it without destroying it. Returns the
// handle, or null if there was none.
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

// True only while the hook is attaching this object, which is when PreSubclassWindow runs for a
// new window. It is false when SubclassWindow calls PreSubclassWindow, so an override can tell the
// two apart. By WM_CREATE it is false again.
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
    // OnWndMsg sets the result only for a message it handled; everything else gets the default
    // procedure's answer.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr)
        return 0;
    // Tells FwEndWindow that the control has had its WM_NCDESTROY, so it is not sent a second
    // time.
    if (message == WM_NCDESTROY)
        m_bNcDestroyDefaultDone = TRUE;
    // Null for windows of the framework's own class, which have no earlier procedure and go to the
    // system's default.
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, from the thread's current message. Changes a handler made to
// its own arguments are not seen, and the call makes sense only while a message is being handled.
LRESULT CWnd::Default()
{
    const MSG* msg = GetCurrentMessage();
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        // An unhandled command goes on to DefWindowProc, so a subclassed control's own procedure
        // still sees it.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (lParam == 0)
            return FALSE;
        // A local result keeps *pResult untouched when nobody handles the notification.
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    // A scroll-bar control's own reflect entry comes before the parent.
    if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam != 0) {
        // lParam is null for a window's built-in scroll bars, which have no window of their own to
        // ask.
        CWnd* bar = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
        if (bar != nullptr && bar != this && bar->OnChildNotify(message, wParam, lParam, pResult))
            return TRUE;
    }
    // Other messages go through the message map. The thunk unpacks wParam and lParam into the
    // handler's arguments; having an entry counts as handled, whatever the thunk returns.
    const FwMsgEntry* entry = FwFindEntry(FwEntryMessage, message, 0, 0);
    if (entry == nullptr)
        return FALSE;
    FwCall call{message, wParam, lParam, 0, 0, nullptr};
    entry->thunk(this, call);
    *pResult = call.result;
    return TRUE;
}

// Offers a control's notification to the control itself, then to the command route. For example,
// wParam 0x03000007 from an edit control splits into id 7 and code 0x0300, EN_CHANGE.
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
        code = CN_COMMAND;  // menus (0) and accelerators (1) alike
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
    // reflectCount rises each time a reflect handler runs. Comparing it before and after shows
    // that the child's handler ran even if it returned FALSE to let the parent see the
    // notification too.
    const UINT reflectedBefore = ts.reflectCount;
    if (from != nullptr) {
        CWnd* child = FromHandlePermanent(from);
        if (child != nullptr && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
            return TRUE;
    }
    const bool childRan = FwGetThreadState().reflectCount != reflectedBefore;
    FwNotify notify{nmhdr, pResult};
    // The FwNotify carries both the header and the place for the result through the command route,
    // so a handler there can replace what the child stored.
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

// Looks up a reflect entry in this object's own map for a message that was sent to its parent, and
// runs it. Returns FALSE when there is no entry or when the handler passes the message on.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT local = 0;
    if (pResult == nullptr)
        pResult = &local;
    const FwMsgEntry* entry = nullptr;
    FwCall call{message, wParam, lParam, 0, 0, nullptr};
    switch (message) {
    // Commands are looked up by their notification code alone; the id is not needed, as the
    // control is this object.
    case WM_COMMAND: entry = FwFindEntry(FwEntryReflectCommand, WM_COMMAND, HIWORD(wParam), 0); break;
    case WM_NOTIFY:
        if (lParam == 0)
            return FALSE;
        entry = FwFindEntry(FwEntryReflectNotify, WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0);
        // A notification handler writes its result directly through this pointer, so it is kept
        // even when the handler returns FALSE.
        call.extra = pResult;
        break;
    default: entry = FwFindEntry(FwEntryReflectMessage, message, 0, 0); break;
    }
    if (entry == nullptr)
        return FALSE;
    // Counted before the handler runs, whatever it returns; OnNotify relies on this.
    ++FwGetThreadState().reflectCount;
    const BOOL handled = entry->thunk(this, call);
    // Other messages hand over their result only if handled, so the caller's value survives a
    // refusal.
    if (message != WM_NOTIFY && message != WM_COMMAND && handled)
        *pResult = call.result;
    return handled;
}

// Offers the message now being handled to a child's reflect entries. FALSE if the child has no
// permanent object.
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

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers a posted message to its target window and then to each parent up to the top-level window,
// stopping at the first that takes it. Thread messages, which have no window, are not offered to
// anyone.
BOOL PASCAL CWnd::WalkPreTranslateTree(MSG* msg)
{
    HWND hWnd = msg->hwnd;
    if (hWnd == nullptr)
        return FALSE;
    // Done before the walk, so a window that takes the message does not keep it from the tooltip.
    FwRelayToolTipMessage(msg);
    const HWND top = ::GetAncestor(hWnd, GA_ROOT);
    while (hWnd != nullptr) {
        CWnd* wnd = FromHandlePermanent(hWnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg))
            return TRUE;
        // GetParent of a popup returns its owner, so without this stop the walk would go on into
        // the owner's windows.
        if (hWnd == top)
            break;
        hWnd = ::GetParent(hWnd);
    }
    return FALSE;
}

// Points at the thread's live record. A nested message changes it until that message returns, so
// copy it if it has to be kept.
const MSG* PASCAL CWnd::GetCurrentMessage()
{
    return &FwGetThreadState().currentMessage;
}

// Sets the current message for the lifetime of the scope, as FwWndProc does for a dispatched one,
// so that Default and GetCurrentMessage work on it. Nested scopes must end in reverse order.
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

BOOL CWnd::IsFrameWnd() const
{
    return FALSE;
}
// -1 means that there is no tool at the point; an override returns the tool's id.
INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFOW*) const
{
    return -1;
}
CScrollBar* CWnd::GetScrollBarCtrl(int) const
{
    return nullptr;
}

void CWnd::WinHelp(DWORD_PTR data, UINT command)
{
    if (CWinApp* app = FwGetApp())
        app->WinHelp(data, command);
}

// ---------------------------------------------------------------------------
// CWnd: the base map's handlers

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The WM_CTLCOLOR messages are consecutive, in the order of the CTLCOLOR_ codes: 0x0132 plus
    // CTLCOLOR_STATIC (6) is 0x0138, WM_CTLCOLORSTATIC.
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
    // For a menu item hwndItem holds the menu's handle, not a window's, so it must be looked up
    // among the menus.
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
        // The menu being tracked, then the window's menu bar. An item they
        // hold without an object is the window's own to measure: another
        // menu that happens to use the same id must not answer for it.
        CMenu* menu = nullptr;
        bool heldWithoutObject = false;
        // The first menu tree that holds the item decides, with or without an object. Only when
        // neither tree holds it does the wider search below run.
        for (const HMENU start : {CMenu::FwGetTrackingMenu(), m_hWnd != nullptr ? ::GetMenu(m_hWnd) : nullptr}) {
            menu = CMenu::FwFindMenuOfItem(start, mis->itemID);
            if (menu != nullptr)
                break;
            if (start != nullptr && CMenu::FwMenuTreeHoldsItem(start, mis->itemID)) {
                heldWithoutObject = true;
                break;
            }
        }
        if (menu == nullptr && !heldWithoutObject)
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

// The result is the sort order of the two items, so it has to come back from whichever side
// handled the message.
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
    // Rebuilt from the arguments, unlike Default(), so values changed by an override take effect.
    // The message has room for only 16 bits of pos.
    DefWindowProc(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(FwHwndOf(bar)));
}

void CWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    DefWindowProc(WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(FwHwndOf(bar)));
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam)
{
    // Only for these two events does lParam hold the child's handle; for mouse events it holds
    // coordinates and must not be used as a window.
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
BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    return static_cast<BOOL>(Default());
}
// 0 lets the creation go on and -1 ends it; an override should pass on a -1 it gets from here.
int CWnd::OnCreate(LPCREATESTRUCTW)
{
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
// Reaches DefWindowProc, which notes that the default has run. The object stays attached until
// FwWndProc calls FwEndWindow.
void CWnd::OnNcDestroy()
{
    Default();
}
// The system's default destroys the window, so an override that wants to keep it open leaves out
// this call.
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
// The default validates the update region; if nothing did, WM_PAINT would keep coming.
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
// The system's default passes the wheel on to the parent window.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return static_cast<int>(Default());
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT)
{
    Default();
}
// For a subclassed control the answer comes from its own procedure, which knows the keys it needs.
UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnDropFiles(HDROP)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
void CWnd::OnSettingChange(UINT, LPCWSTR)
{
    Default();
}
void CWnd::OnSysColorChange()
{
    Default();
}
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*)
{
    Default();
}
void CWnd::OnNcPaint()
{
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}
BOOL CWnd::OnNcActivate(BOOL)
{
    return static_cast<BOOL>(Default());
}
// FALSE stops the creation. The system's default also stores the window's title here.
BOOL CWnd::OnNcCreate(LPCREATESTRUCTW)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnNcLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcRButtonDown(UINT, CPoint)
{
    Default();
}
// The default gets the same structure through lParam, so changes made inside it do take effect,
// unlike changes to plain arguments.
void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}
// The system's default sends WM_SIZE and WM_MOVE from here; an override that skips this call no
// longer gets them.
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*)
{
    return Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}
void CWnd::OnMenuSelect(UINT, UINT, HMENU)
{
    Default();
}
// The system's default passes the request on to the parent of a child window.
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*)
{
    Default();
}
