// COXHookWnd: watches the messages of a window it does not own by replacing
// the window's procedure. Several hooks may sit on one window: the newest sees
// a message first and passes it on; the window's own procedure comes last.
// The procedure is replaced once per window and put back when the last hook
// goes; every hook goes on WM_NCDESTROY. UI thread only.
#pragma once

#include "framework/framework.h"

#define WM_HOOKWND_MOUSEENTER 0x808A
#define WM_HOOKWND_MOUSELEAVE 0x808B

class COXHookWnd : public CObject {
    DECLARE_DYNAMIC(COXHookWnd)
public:
    COXHookWnd() = default;
    ~COXHookWnd() override;

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void HookWindow(HWND window);
    virtual void Unhook();
    virtual BOOL StartMouseTimer();
    virtual void StopMouseTimer();

    BOOL IsHooked() const { return m_hooked != nullptr; }
    HWND GetHookedWindow() const { return m_hooked; }

protected:
    void CheckMouseInside();
    static LRESULT CALLBACK HookWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hooked = nullptr;
    WNDPROC m_previous = nullptr;
    COXHookWnd* m_next = nullptr;
    UINT_PTR m_mouseTimer = 0;
    BOOL m_mouseInside = FALSE;

    friend class COXHookWndMap;
};

// The process's hooks by window: a window maps to its newest hook, which
// links to the ones installed before it. Made on first use, gone at exit.
class COXHookWndMap : public CMapPtrToPtr {
public:
    static COXHookWndMap* GetHookMap();

    // The hook becomes the window's newest; the first hook of a window
    // replaces its procedure.
    void Add(HWND window, COXHookWnd* hook);
    // Takes the hook out of its window's chain; the procedure comes back
    // with the last hook.
    void Remove(COXHookWnd* hook);
    void RemoveAll(HWND window);
    // The window's newest hook, or null.
    COXHookWnd* Lookup(HWND window) const;
};
