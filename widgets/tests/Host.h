// A top-level framework window that hosts the widgets under test: it paints
// its client area in one known colour, counts the notifications its children
// send, and can read back what is on screen.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"

#include <functional>
#include <vector>

#include "tests/support/pump.h"
#include "widgets/tests/Canvas.h"

// Under Wine without a window manager, hiding or destroying a visible
// top-level window waits two seconds for the manager that never answers, so
// the tests share one host for the whole run (TestHost) and only make and
// destroy children in it.
class Host : public CWnd {
public:
    explicit Host(COLORREF background = RGB(70, 130, 90)) : m_background(background) {}
    ~Host() override { DestroyWindow(); }

    // A visible popup at (x, y) of the screen, client size w x h.
    bool Make(int x = 900, int y = 40, int w = 320, int h = 200)
    {
        if (!CreateEx(0, nullptr, L"widgets test", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr))
            return false;
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        ::UpdateWindow(m_hWnd);
        testsupport::PumpPending();
        return true;
    }

    // Copies what a window shows (client area) into a canvas of its size,
    // after the paints that are due (parents before children, as they come).
    static void Capture(HWND window, Canvas& canvas)
    {
        testsupport::PumpPending();
        ::RedrawWindow(::GetAncestor(window, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        HDC dc = ::GetDC(window);
        ::BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window, dc);
    }

    // Forgets what earlier tests left: counters, timer action, background.
    void Reset(COLORREF background = RGB(70, 130, 90))
    {
        m_background = background;
        m_clicked.clear();
        m_commands.clear();
        m_mouseMoves = 0;
        m_onTimer = nullptr;
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        ::SetFocus(m_hWnd);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        testsupport::PumpPending();
    }

    COLORREF m_background;
    std::vector<UINT> m_clicked;   // ids of BN_CLICKED that reached this window's map
    std::vector<UINT> m_commands;  // menu commands (WM_COMMAND with lParam 0)
    int m_mouseMoves = 0;          // WM_BUTTONST_MOUSEMOVE posted by buttons
    std::function<void()> m_onTimer;

protected:
    BOOL OnEraseBkgnd(CDC* dc)
    {
        RECT r;
        GetClientRect(&r);
        HBRUSH brush = ::CreateSolidBrush(m_background);
        ::FillRect(dc->m_hDC, &r, brush);
        ::DeleteObject(brush);
        return TRUE;
    }
    void OnClickedId(UINT id) { m_clicked.push_back(id); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (lParam == 0 && HIWORD(wParam) == 0)
            m_commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    LRESULT OnButtonMouseMove(WPARAM, LPARAM)
    {
        ++m_mouseMoves;
        return 0;
    }
    void OnTimer(UINT_PTR)
    {
        if (m_onTimer)
            m_onTimer();
    }
    DECLARE_MESSAGE_MAP()
};

// Pumps through the framework's own dispatch (the pre-translation walk), as
// the dialogs' modal loop does, until `done` holds or the time is up.
// The limit only ends a failing wait: a loaded machine can starve a test
// program for seconds.
inline bool PumpFramework(const std::function<bool()>& done, DWORD timeoutMs = 20000)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            FwProcessMessage(msg);
            continue;
        }
        if (GetTickCount64() >= deadline)
            return done();
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

// Moves the real pointer to a corner of the screen, away from every window
// of the tests, so that only the tests' own messages reach the widgets.
inline void ParkCursor()
{
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 2, ::GetSystemMetrics(SM_CYSCREEN) - 2);
}

// The shared host (client 320 x 200 at screen (900, 40)), made on first use and
// reset for the caller; it lives until the program ends.
Host& TestHost(COLORREF background = RGB(70, 130, 90));
