// A hook on a window's procedure. Several hooks may be chained on one
// window; each can be removed on its own, in any order.
#pragma once

#include "framework/coll.h"
#include "framework/wnd.h"

class CSubclassWnd;

// Leads from a window to the most recently added hook of that window. One
// for the process, made on first use and destroyed at exit; UI thread only.
class CSubclassWndMap : public CMapPtrToPtr {
public:
    CSubclassWndMap() : CMapPtrToPtr(10) {}

    static CSubclassWndMap& GetHookMap();
    // The window's newest hook; null when it has none.
    CSubclassWnd* Lookup(HWND hwnd) const;
    void Add(HWND hwnd, CSubclassWnd* hook) { SetAt(hwnd, hook); }
    void Remove(HWND hwnd) { RemoveKey(hwnd); }
};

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
