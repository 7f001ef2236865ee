/*
 * Routes a window's messages through a chain of hook objects. HookWindow puts a hook at the head
 * of the window's chain in the shared map; HookWndProc looks that head up for each message, and
 * WindowProc hands it from hook to hook down to the saved procedure. A hook can also post enter
 * and leave messages to its window, found by comparing the window under the cursor with the last
 * known state.
 */
#include "oxctl/tree/OXHookWnd.h"

IMPLEMENT_DYNAMIC(COXHookWnd, CObject)

COXHookWndMap* COXHookWndMap::GetHookMap()
{
    static COXHookWndMap map;
    return &map;
}

COXHookWnd* COXHookWndMap::Lookup(HWND window) const
{
    void* hook = nullptr;
    return CMapPtrToPtr::Lookup(window, hook) ? static_cast<COXHookWnd*>(hook) : nullptr;
}

// The procedure is swapped with SetWindowLongPtrW: a procedure address does
// not fit the 32-bit window long of a 64-bit process.
void COXHookWndMap::Add(HWND window, COXHookWnd* hook)
{
    COXHookWnd* head = Lookup(window);
    hook->m_next = head;
    SetAt(window, hook);
    // Each hook in a chain carries the window's own procedure, not just the first one, since any
    // of them may be the last one left and have to put it back in Remove.
    if (head != nullptr)
        hook->m_previous = head->m_previous;
    else
        hook->m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&COXHookWnd::HookWndProc)));
}

void COXHookWndMap::Remove(COXHookWnd* hook)
{
    HWND window = hook->m_hooked;
    COXHookWnd* head = Lookup(window);
    if (head == nullptr)
        return;
    if (head == hook) {
        if (hook->m_next != nullptr) {
            SetAt(window, hook->m_next);
        } else {
            RemoveKey(window);
            if (::IsWindow(window))
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_previous));
        }
    } else {
        for (COXHookWnd* h = head; h != nullptr; h = h->m_next)
            if (h->m_next == hook) {
                h->m_next = hook->m_next;
                break;
            }
    }
    hook->m_next = nullptr;
}

void COXHookWndMap::RemoveAll(HWND window)
{
    // Each Unhook takes the head out of the map, which is what ends the loop; an override of
    // Unhook has to reach the base version.
    while (COXHookWnd* hook = Lookup(window))
        hook->Unhook();
}

// ---------------------------------------------------------------------------
// COXHookWnd

COXHookWnd::~COXHookWnd()
{
    if (m_hooked != nullptr)
        Unhook();
}

void COXHookWnd::HookWindow(HWND window)
{
    // A hook sits in one chain once: hooked again (the same window or
    // another), it first leaves the chain it is in, or it would become its
    // own next hook.
    if (m_hooked != nullptr)
        Unhook();
    StopMouseTimer();
    if (window == nullptr)
        return;
    COXHookWndMap::GetHookMap()->Add(window, this);
    m_hooked = window;
}

void COXHookWnd::Unhook()
{
    // StopMouseTimer and Remove both need m_hooked, and Remove puts m_previous back, so the two
    // fields are cleared last.
    StopMouseTimer();
    if (m_hooked != nullptr)
        COXHookWndMap::GetHookMap()->Remove(this);
    m_previous = nullptr;
    m_hooked = nullptr;
}

BOOL COXHookWnd::StartMouseTimer()
{
    if (m_hooked == nullptr)
        return FALSE;
    m_mouseTimer = SetTimer(m_hooked, 1, 100, nullptr);
    return m_mouseTimer != 0;
}

void COXHookWnd::StopMouseTimer()
{
    if (m_mouseTimer != 0 && m_hooked != nullptr)
        KillTimer(m_hooked, m_mouseTimer);
    m_mouseTimer = 0;
    m_mouseInside = FALSE;
}

void COXHookWnd::CheckMouseInside()
{
    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    const BOOL inside = WindowFromPoint(cursor) == m_hooked;
    if (inside != m_mouseInside) {
        m_mouseInside = inside;
        PostMessageW(m_hooked, inside ? WM_HOOKWND_MOUSEENTER : WM_HOOKWND_MOUSELEAVE, 0, 0);
    }
}

LRESULT COXHookWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once the mouse is inside, moves are no longer checked, so only a tick of the timer can
    // notice it leaving.
    if ((message == WM_TIMER && m_mouseTimer != 0 && wParam == m_mouseTimer) ||
        (!m_mouseInside && message == WM_MOUSEMOVE))
        CheckMouseInside();
    if (m_next != nullptr)
        return m_next->WindowProc(message, wParam, lParam);
    return CallWindowProcW(m_previous, m_hooked, message, wParam, lParam);
}

LRESULT CALLBACK COXHookWnd::HookWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CCurrentMessageScope scope(window, message, wParam, lParam);
    COXHookWndMap* map = COXHookWndMap::GetHookMap();
    COXHookWnd* head = map->Lookup(window);
    if (head == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Saved first, because RemoveAll clears m_previous in every hook. The hooks' own
        // WindowProc does not get this message.
        WNDPROC previous = head->m_previous;
        map->RemoveAll(window);
        return CallWindowProcW(previous, window, message, wParam, lParam);
    }
    return head->WindowProc(message, wParam, lParam);
}
