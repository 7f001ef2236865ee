// A hook on a window's procedure. Several hooks may be chained on one
// window; each can be removed on its own, in any order.
#pragma once

#include "framework/wnd.h"

class CSubclassWnd : public CObject {
    DECLARE_DYNAMIC(CSubclassWnd)
public:
    CSubclassWnd() = default;
    ~CSubclassWnd() override;

    // Hooks the window; a null window unhooks. TRUE.
    BOOL HookWindow(HWND hwnd);
    BOOL IsHooked() const { return m_hWnd != nullptr; }
    HWND GetHwnd() const { return m_hWnd; }

    // The next hook's procedure, or the window's own after the last hook.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the rest of the chain with the message being handled.
    LRESULT Default();

protected:
    HWND m_hWnd = nullptr;
    WNDPROC m_pOldWndProc = nullptr;
    CSubclassWnd* m_pNext = nullptr;

private:
    friend LRESULT CALLBACK SubclassHookProc(HWND, UINT, WPARAM, LPARAM);
    void Unhook();
};
