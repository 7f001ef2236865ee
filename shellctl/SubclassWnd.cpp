/*
 * Routes a window's messages through a chain of hook objects, newest first, ending at the window's
 * original procedure. The process-wide map holds the head of each window's chain, and the hooks
 * link on from there to older ones. The first hook on a window swaps in the shared procedure;
 * later ones only go in front, and the last to leave puts the original back.
 */
#include "shellctl/SubclassWnd.h"

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

CSubclassWndMap& CSubclassWndMap::GetHookMap()
{
    static CSubclassWndMap map;
    return map;
}

CSubclassWnd* CSubclassWndMap::Lookup(HWND hwnd) const
{
    void* hook = nullptr;
    return CMapPtrToPtr::Lookup(hwnd, hook) ? static_cast<CSubclassWnd*>(hook) : nullptr;
}

LRESULT CALLBACK SubclassHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CCurrentMessageScope scope(hwnd, message, wParam, lParam);
    CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
    CSubclassWnd* head = map.Lookup(hwnd);
    if (head == nullptr)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window goes: every hook lets go, and its own procedure ends it.
        const WNDPROC original = head->m_pOldWndProc;
        // Each pass removes the head and makes the next older hook the head, so the loop ends once
        // the map has no entry. Unhooking clears the saved procedure, hence the copy taken
        // beforehand.
        while (CSubclassWnd* hook = map.Lookup(hwnd))
            hook->HookWindow(nullptr);
        return original != nullptr ? ::CallWindowProcW(original, hwnd, message, wParam, lParam)
                                   : ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (!FwCallGuarded([&] { result = head->WindowProc(message, wParam, lParam); }, hwnd, message))
        result = 0;
    return result;
}

CSubclassWnd::~CSubclassWnd()
{
    if (m_hWnd != nullptr)
        HookWindow(nullptr);
}

BOOL CSubclassWnd::HookWindow(HWND hwnd)
{
    if (hwnd == nullptr) {
        Unhook();
        return TRUE;
    }
    // Hooking again, even on the same window, leaves the old chain first, so a hook is never
    // linked twice and becomes the newest.
    if (m_hWnd != nullptr)
        Unhook();
    CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
    CSubclassWnd* newest = map.Lookup(hwnd);
    m_hWnd = hwnd;
    if (newest != nullptr) {
        m_pNext = newest;
        // Every hook in a chain carries the same original procedure, so whichever is left last can
        // call or restore it.
        m_pOldWndProc = m_pNext->m_pOldWndProc;
    } else {
        m_pNext = nullptr;
        m_pOldWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassHookProc)));
    }
    map.Add(hwnd, this);
    return TRUE;
}

void CSubclassWnd::Unhook()
{
    if (m_hWnd == nullptr)
        return;
    CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
    if (CSubclassWnd* newest = map.Lookup(m_hWnd)) {
        if (newest == this) {
            if (m_pNext != nullptr) {
                map.Add(m_hWnd, m_pNext);
            } else {
                map.Remove(m_hWnd);
                ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldWndProc));
            }
        } else {
            // With A, B and C hooked in that order the chain runs C, B, A; removing B points C at
            // A.
            for (CSubclassWnd* at = newest; at != nullptr; at = at->m_pNext) {
                if (at->m_pNext == this) {
                    at->m_pNext = m_pNext;
                    break;
                }
            }
        }
    }
    m_hWnd = nullptr;
    m_pOldWndProc = nullptr;
    m_pNext = nullptr;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pNext != nullptr)
        return m_pNext->WindowProc(message, wParam, lParam);
    if (m_pOldWndProc != nullptr)
        return ::CallWindowProcW(m_pOldWndProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CSubclassWnd::Default()
{
    const MSG* current = CWnd::GetCurrentMessage();
    // The qualified call bypasses overrides; a virtual one would re-enter the override that called
    // here.
    return CSubclassWnd::WindowProc(current->message, current->wParam, current->lParam);
}
