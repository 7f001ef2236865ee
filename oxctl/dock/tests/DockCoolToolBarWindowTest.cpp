// The cool toolbar's own drag in the docking test program: pressed on an
// empty part of it, it follows the mouse into the frame's sizeable dock bars
// (laid out upright in a side dock bar), floats with Ctrl held and goes back
// on Escape. The drag is no modal loop: each mouse message is posted and
// dispatched in turn, and the rectangles are read back after each step.
#include "oxctl/dock/OXFrameWndDock.h"
#include "oxctl/dock/OXSizeDockBar.h"
#include "oxctl/skin/OXSkin.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

namespace {

// Three 16 x 15 images in plain colours, for the screenshot.
HBITMAP MakeImages()
{
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 48, 15);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200)};
    for (int i = 0; i < 3; ++i) {
        RECT all = {i * 16, 0, i * 16 + 16, 15};
        RECT inner = {i * 16 + 2, 2, i * 16 + 14, 13};
        ::SetBkColor(dc, RGB(192, 192, 192));
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        ::SetBkColor(dc, colours[i]);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &inner, nullptr, 0, nullptr);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

class CoolToolBarDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = CWinApp::FwSetApp(nullptr);
        m_app = new COXSkinnedApp;
        CWinApp::FwSetApp(m_app);
        m_frame = new COXMDIFrameWndSizeDock;
        ASSERT_TRUE(m_frame->Create(nullptr, L"Cool toolbar drag", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                    CRect(30, 30, 930, 730), nullptr, MAKEINTRESOURCEW(300)));
        m_app->m_pMainWnd = m_frame;
        m_frame->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->m_bOwnDrag = TRUE;
        ASSERT_TRUE(m_toolbar.Create(m_frame));
        const UINT buttons[] = {0xE100, 0xE101, 0, 0xE103};
        m_toolbar.SetButtons(buttons, 4);
        m_toolbar.SetBitmap(MakeImages());
        // Room beside the buttons in either orientation: an empty part to
        // press on.
        m_toolbar.m_nIndent = 8;
        m_toolbar.EnableDocking(CBRS_ALIGN_ANY);
        m_frame->DockControlBar(&m_toolbar, AFX_IDW_DOCKBAR_TOP);
        m_frame->ShowWindow(SW_SHOW);
        m_frame->RecalcLayout();
        m_frame->UpdateWindow();
        testsupport::PumpPending();
    }

    void TearDown() override
    {
        if (m_toolbar.GetSafeHwnd())
            m_toolbar.DestroyWindow();
        if (m_frame && m_frame->GetSafeHwnd())
            m_frame->DestroyWindow();
        testsupport::PumpPending();
        m_app->m_pMainWnd = nullptr;
        delete m_app;
        CWinApp::FwSetApp(m_previous);
    }

    CDockBar* Docked() { return static_cast<CControlBar&>(m_toolbar).m_pDockBar; }
    CDockBar* DockBar(UINT id) { return DYNAMIC_DOWNCAST(CDockBar, m_frame->GetControlBar(id)); }

    CRect Window(CWnd* wnd) const
    {
        CRect r;
        wnd->GetWindowRect(r);
        return r;
    }

    // A client point of the toolbar beside its last button: no button there.
    CPoint EmptyPart() const
    {
        CRect client;
        m_toolbar.GetClientRect(client);
        return CPoint(client.right - 6, client.top + 6);
    }

    // Posts a mouse message at a screen point, in the toolbar's client
    // coordinates as they are now, and dispatches it.
    void Mouse(UINT message, CPoint screen, WPARAM keys)
    {
        CPoint p = screen;
        m_toolbar.ScreenToClient(&p);
        m_toolbar.PostMessage(message, keys, MAKELPARAM(p.x, p.y));
        testsupport::PumpPending();
    }

    void Press()
    {
        const CPoint client = EmptyPart();
        ASSERT_EQ(-1, m_toolbar.OnToolHitTest(client, nullptr));
        CPoint screen = client;
        m_toolbar.ClientToScreen(&screen);
        Mouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
        ASSERT_TRUE(m_toolbar.IsDraggingBar());
        ASSERT_EQ(m_toolbar.m_hWnd, ::GetCapture());
    }

    // Button item rectangles of the toolbar (separators left out).
    std::vector<CRect> ButtonRects()
    {
        std::vector<CRect> rects;
        for (int i = 0; i < m_toolbar.GetCount(); ++i) {
            if (m_toolbar.GetItemID(i) == 0)
                continue;
            CRect r;
            m_toolbar.GetItemRect(i, &r);
            rects.push_back(r);
        }
        return rects;
    }

    CWinApp* m_previous = nullptr;
    COXSkinnedApp* m_app = nullptr;
    COXMDIFrameWndSizeDock* m_frame = nullptr;
    COXCoolToolBar m_toolbar;
};

TEST_F(CoolToolBarDrag, ItMovesIntoTheLeftDockBarUprightAndBackIntoTheTopInOneRow)
{
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    CDockBar* left = DockBar(AFX_IDW_DOCKBAR_LEFT);
    ASSERT_TRUE(top && left);
    ASSERT_EQ(top, Docked());
    const CRect start = Window(&m_toolbar);
    ASSERT_GT(start.Width(), start.Height());

    Press();
    const CRect leftDock = Window(left);
    Mouse(WM_MOUSEMOVE, CPoint(leftDock.left + 4, start.bottom + 80), MK_LBUTTON);
    m_frame->RecalcLayout();
    EXPECT_EQ(left, Docked());
    EXPECT_EQ(CBRS_ALIGN_LEFT, m_toolbar.GetBarStyle() & CBRS_ALIGN_ANY);
    EXPECT_FALSE(m_toolbar.IsFloating());
    // Upright: one button a row, all at one left edge, the bar inside the
    // left dock bar and taller than wide.
    std::vector<CRect> rects = ButtonRects();
    ASSERT_EQ(3u, rects.size());
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_EQ(rects[0].left, rects[i].left) << i;
        EXPECT_GE(rects[i].top, rects[i - 1].bottom) << i;
    }
    const CRect upright = Window(&m_toolbar);
    EXPECT_GT(upright.Height(), upright.Width());
    CRect inside;
    EXPECT_TRUE(inside.IntersectRect(upright, Window(left)));
    EXPECT_EQ(upright, inside);

    // For review: the bar upright in the left dock bar.
    m_frame->UpdateWindow();
    m_toolbar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(testsupport::SaveWindowPng(m_frame->m_hWnd, L"dock_cool_toolbar_left").empty());

    Mouse(WM_LBUTTONUP, upright.TopLeft(), 0);
    EXPECT_FALSE(m_toolbar.IsDraggingBar());
    EXPECT_NE(m_toolbar.m_hWnd, ::GetCapture());

    // And back: pressed beside its buttons, dropped on the top edge.
    Press();
    const CRect topDock = Window(top);
    Mouse(WM_MOUSEMOVE, CPoint(topDock.left + 300, topDock.top + 2), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, CPoint(topDock.left + 300, topDock.top + 2), 0);
    m_frame->RecalcLayout();
    EXPECT_EQ(top, Docked());
    EXPECT_EQ(CBRS_ALIGN_TOP, m_toolbar.GetBarStyle() & CBRS_ALIGN_ANY);
    rects = ButtonRects();
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_EQ(rects[0].top, rects[i].top) << i;
        EXPECT_GE(rects[i].left, rects[i - 1].right) << i;
    }
    // Wide again (the dock bar it entered gave it borders).
    const CRect back = Window(&m_toolbar);
    EXPECT_GT(back.Width(), back.Height());
    EXPECT_GE(back.Width(), start.Width());
}

TEST_F(CoolToolBarDrag, WithCtrlHeldItFloatsUnderTheCursorAndEscapePutsItBack)
{
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    const CRect start = Window(&m_toolbar);
    Press();
    const CPoint offset = m_toolbar.GetDragOffset();
    // Over the top dock bar, but Ctrl is held: it floats, the point pressed
    // staying under the cursor.
    const CPoint over(start.left + 200, start.top + 4);
    Mouse(WM_MOUSEMOVE, over, MK_LBUTTON | MK_CONTROL);
    ASSERT_TRUE(m_toolbar.IsFloating());
    CWnd* floating = m_toolbar.GetParentFrame();
    ASSERT_NE(nullptr, floating);
    ASSERT_NE(static_cast<CWnd*>(m_frame), floating);
    EXPECT_EQ(CPoint(over.x - offset.x, over.y - offset.y), Window(floating).TopLeft());
    EXPECT_EQ(m_toolbar.m_hWnd, ::GetCapture()) << "the drag keeps the mouse across the move into a floating frame";

    // Then into the left dock bar, and Escape: back where it started.
    const CRect leftDock = Window(DockBar(AFX_IDW_DOCKBAR_LEFT));
    Mouse(WM_MOUSEMOVE, CPoint(leftDock.left + 4, start.bottom + 80), MK_LBUTTON);
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_LEFT), Docked());
    m_toolbar.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    testsupport::PumpPending();
    m_frame->RecalcLayout();
    EXPECT_FALSE(m_toolbar.IsDraggingBar());
    EXPECT_NE(m_toolbar.m_hWnd, ::GetCapture());
    EXPECT_EQ(top, Docked());
    EXPECT_EQ(start, Window(&m_toolbar));
}

TEST_F(CoolToolBarDrag, ItIsDraggedByItsGripperAndWhenFloatingByItsFramesCaption)
{
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    m_toolbar.SetBarStyle(m_toolbar.GetBarStyle() | CBRS_GRIPPER);
    m_frame->RecalcLayout();
    const CRect start = Window(&m_toolbar);
    CRect client;
    m_toolbar.GetClientRect(client);
    m_toolbar.ClientToScreen(client);
    ASSERT_GT(client.left, start.left) << "the gripper takes room before the buttons";
    const CPoint gripper(start.left + 2, start.CenterPoint().y);
    EXPECT_EQ(HTCLIENT, m_toolbar.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(gripper.x, gripper.y)));
    Mouse(WM_LBUTTONDOWN, gripper, MK_LBUTTON);
    ASSERT_TRUE(m_toolbar.IsDraggingBar());
    const CPoint away(start.left + 300, start.bottom + 200);
    Mouse(WM_MOUSEMOVE, away, MK_LBUTTON | MK_CONTROL);
    Mouse(WM_LBUTTONUP, away, 0);
    ASSERT_TRUE(m_toolbar.IsFloating());
    EXPECT_FALSE(m_toolbar.IsDraggingBar());

    // Floating: its frame's caption starts the same drag, which docks it on
    // the top edge again.
    CWnd* floating = m_toolbar.GetParentFrame();
    ASSERT_NE(nullptr, floating);
    CRect frameRect, frameClient;
    floating->GetWindowRect(frameRect);
    floating->GetClientRect(frameClient);
    floating->ClientToScreen(frameClient);
    const CPoint caption(frameRect.CenterPoint().x, (frameRect.top + frameClient.top) / 2);
    ASSERT_EQ(HTCAPTION, floating->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)));
    floating->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    ASSERT_TRUE(m_toolbar.IsDraggingBar());
    EXPECT_EQ(m_toolbar.m_hWnd, ::GetCapture());
    const CRect topDock = Window(top);
    Mouse(WM_MOUSEMOVE, CPoint(topDock.left + 200, topDock.top + 2), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, CPoint(topDock.left + 200, topDock.top + 2), 0);
    m_frame->RecalcLayout();
    EXPECT_FALSE(m_toolbar.IsFloating());
    EXPECT_EQ(top, Docked());
}

// Dispatches the first queued message of `message` for the toolbar.
void DispatchOne(HWND hwnd, UINT message)
{
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, hwnd, message, message, PM_REMOVE));
    ::DispatchMessageW(&msg);
}

LRESULT CALLBACK NeverPainted(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        return 0;  // never validated: its paint message comes back for ever
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(CoolToolBarDrag, AQuitEndsTheDragWhereTheBarIsAndAWindowThatNeverPaintsCannotHoldIt)
{
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    CDockBar* left = DockBar(AFX_IDW_DOCKBAR_LEFT);
    const CRect start = Window(&m_toolbar);
    const CPoint target(Window(left).left + 4, start.bottom + 80);
    // A real pointer move reaches the captured toolbar as a move without the
    // button, which ends a drag; a window mapped under the pointer makes one.
    // The pointer rests far from every window of the test.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    testsupport::PumpPending();

    // A quit waiting when the move pumps the paint messages.
    Press();
    CPoint p = target;
    m_toolbar.ScreenToClient(&p);
    m_toolbar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    ::PostQuitMessage(9);
    DispatchOne(m_toolbar.m_hWnd, WM_MOUSEMOVE);
    EXPECT_FALSE(m_toolbar.IsDraggingBar());
    EXPECT_NE(m_toolbar.m_hWnd, ::GetCapture());
    EXPECT_EQ(top, Docked());
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(9u, msg.wParam);

    // A window whose paint message never goes away: the move still lands.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = NeverPainted;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CoolToolBarDragNeverPainted";
    ::RegisterClassW(&wc);
    HWND stubborn =
        ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, stubborn);
    // Shown without taking the activation: a deactivated frame would cancel
    // the drag before it starts, whenever the activation arrives.
    ::ShowWindow(stubborn, SW_SHOWNOACTIVATE);
    ::InvalidateRect(stubborn, nullptr, FALSE);
    Press();
    p = target;
    m_toolbar.ScreenToClient(&p);
    m_toolbar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    DispatchOne(m_toolbar.m_hWnd, WM_MOUSEMOVE);
    ::DestroyWindow(stubborn);
    ::UnregisterClassW(wc.lpszClassName, wc.hInstance);
    EXPECT_EQ(left, Docked());
    EXPECT_TRUE(m_toolbar.IsDraggingBar());
    m_toolbar.EndBarDrag(FALSE);
}

TEST_F(CoolToolBarDrag, AFrameThatKeepsTheDragToItselfGetsTheFrameworkDrag)
{
    m_frame->m_bOwnDrag = FALSE;
    const CRect start = Window(&m_toolbar);
    CRect client;
    m_frame->GetClientRect(client);
    m_frame->ClientToScreen(client);
    // The framework's drag loop reads these: moved to the middle of the
    // frame and released there, the bar floats.
    const CPoint middle = client.CenterPoint();
    CPoint p = middle;
    m_toolbar.ScreenToClient(&p);
    m_toolbar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    m_toolbar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    const CPoint press = EmptyPart();
    m_toolbar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    EXPECT_FALSE(m_toolbar.IsDraggingBar());
    EXPECT_TRUE(m_toolbar.IsFloating());
    EXPECT_NE(start, Window(&m_toolbar));
}

}  // namespace
