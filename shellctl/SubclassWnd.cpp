#include "shellctl/SubclassWnd.h"

#include <map>

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

namespace {

// The most recently added hook of each window (UI thread only).
std::map<HWND, CSubclassWnd*>& HookMap()
{
    static std::map<HWND, CSubclassWnd*> map;
    return map;
}

}  // namespace

LRESULT CALLBACK SubclassHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CCurrentMessageScope scope(hwnd, message, wParam, lParam);
    auto found = HookMap().find(hwnd);
    if (found == HookMap().end())
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    CSubclassWnd* head = found->second;
    if (message == WM_NCDESTROY) {
        // The window goes: every hook lets go, and its own procedure ends it.
        const WNDPROC original = head->m_pOldWndProc;
        while (true) {
            auto it = HookMap().find(hwnd);
            if (it == HookMap().end())
                break;
            it->second->HookWindow(nullptr);
        }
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
    if (m_hWnd != nullptr)
        Unhook();
    auto& map = HookMap();
    auto found = map.find(hwnd);
    m_hWnd = hwnd;
    if (found != map.end()) {
        m_pNext = found->second;
        m_pOldWndProc = m_pNext->m_pOldWndProc;
        found->second = this;
    } else {
        m_pNext = nullptr;
        m_pOldWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassHookProc)));
        map[hwnd] = this;
    }
    return TRUE;
}

void CSubclassWnd::Unhook()
{
    if (m_hWnd == nullptr)
        return;
    auto& map = HookMap();
    auto found = map.find(m_hWnd);
    if (found != map.end()) {
        if (found->second == this) {
            if (m_pNext != nullptr) {
                found->second = m_pNext;
            } else {
                map.erase(found);
                ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldWndProc));
            }
        } else {
            for (CSubclassWnd* at = found->second; at != nullptr; at = at->m_pNext) {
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
    return CSubclassWnd::WindowProc(current->message, current->wParam, current->lParam);
}
