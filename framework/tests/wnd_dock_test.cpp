// Docking: bars docked on each side of a frame, floated into a mini frame
// and docked back to the same place; rows; delayed show and layout at idle;
// the drag and resize loops driven by messages posted before they start; the
// mini frame's styles and hit tests; bar lifetime; MDI children with their
// documents' window numbers in the titles.
#include "framework/tests/wnd_probe.h"

namespace {

int g_contextsDeleted = 0;

// Counts its own destruction. The destructor is virtual, so the count also works when a bar
// deletes it through a CDockContext pointer.
class CountingContext : public CDockContext {
public:
    using CDockContext::CDockContext;
    ~CountingContext() override { ++g_contextsDeleted; }
};

// A bar of fixed sizes: 120 x 24 lying along a row, 24 x 120 standing in a
// column. A dynamic one floats at m_nMRUWidth x 30 and records its layout calls.
class TestBar : public CControlBar {
public:
    int updates = 0;
    // Pairs of length and mode in call order, from which the resize test picks out the committing
    // call.
    std::vector<std::pair<int, DWORD>> dynamicCalls;

    // The style is set before the window exists, and the context before docking is enabled, so
    // that both are in place when the later step needs them. If creation fails, no context has
    // been made.
    BOOL CreateBar(CFrameWnd* frame, UINT id, DWORD barStyle, const wchar_t* title = L"Bar")
    {
        m_dwStyle = barStyle;
        if (!CreateEx(0, nullptr, title, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, id))
            return FALSE;
        // The bar owns the context from here on. The base destructor deletes it, unless a derived
        // class has already done so and set the pointer to null.
        m_pDockContext = new CountingContext(this);
        EnableDocking(CBRS_ALIGN_ANY);
        return TRUE;
    }
    CSize CalcFixedLayout(BOOL, BOOL horizontal) override { return horizontal ? CSize(120, 24) : CSize(24, 120); }
    // Docked modes get the fixed size. A floating bar starts from m_nMRUWidth, or from 120 while
    // that is 32767; a positive length replaces this unless LM_MRUWIDTH is set. A length of 160
    // with LM_COMMIT gives 160 x 30 and stores 160.
    CSize CalcDynamicLayout(int length, DWORD mode) override
    {
        dynamicCalls.emplace_back(length, mode);
        if ((mode & (LM_HORZDOCK | LM_VERTDOCK)) != 0)
            return CalcFixedLayout(FALSE, (mode & LM_HORZDOCK) != 0);
        int width = m_nMRUWidth == 32767 ? 120 : m_nMRUWidth;
        // With LM_LENGTHY the length is a height. The height here is fixed at 30, so the width
        // stays as it was.
        if ((mode & LM_MRUWIDTH) == 0 && length > 0)
            width = (mode & LM_LENGTHY) != 0 ? width : length;
        // The width is kept on commit alone. Trial sizes asked for during a drag leave the bar's
        // state untouched.
        if ((mode & LM_COMMIT) != 0)
            m_nMRUWidth = width;
        return CSize(width, 30);
    }
    void OnUpdateCmdUI(CWnd*, BOOL) override { ++updates; }

protected:
    // A face-coloured block with a frame and its title, to be seen in shots.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT)
            return CControlBar::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(200, 215, 240));
        dc.Draw3dRect(&client, RGB(90, 110, 160), RGB(90, 110, 160));
        CString title;
        GetWindowText(title);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(title, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        return 0;
    }
};

// Supports creation at run time, because the frame is given just the class and makes the mini
// frame itself when a bar floats.
class TestMiniFrame : public CMiniDockFrameWnd {
    DECLARE_DYNCREATE(TestMiniFrame)
};
IMPLEMENT_DYNCREATE(TestMiniFrame, CMiniDockFrameWnd)

// A top-level frame held by the test, with a plain pane.
class DockFrame : public CFrameWnd {
public:
    CWnd pane;
    // A frame normally deletes itself here. This one is a member of the fixture, so the deletion
    // has to be suppressed.
    void PostNcDestroy() override {}
};

CRect WindowRectOf(CWnd& wnd)
{
    CRect rect;
    wnd.GetWindowRect(&rect);
    return rect;
}

// Goes from screen to the parent's client coordinates, so the expected rectangles don't depend on
// where the frame stands on the desktop.
CRect ClientRectIn(CWnd& parent, CWnd& child)
{
    CRect rect = WindowRectOf(child);
    parent.ScreenToClient(&rect);
    return rect;
}

// Performs the idle work by hand. A test can thus look at the state before idle and again after
// it.
void RunIdle(CWnd& top)
{
    FwIdle(top.m_hWnd, FALSE);
}

// Drops what is waiting, and answers the code of a WM_QUIT among it (-1: none).
int DrainForQuit()
{
    int code = -1;
    MSG msg;
    // The limit keeps a window that produces messages without end from hanging the test run. If
    // several WM_QUIT are waiting, the code of the last one is returned.
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            code = static_cast<int>(msg.wParam);
        else
            ::DispatchMessageW(&msg);
    }
    return code;
}

// Packs two signed 16-bit words as mouse messages do, so points left of or above the bar survive:
// -5 travels as 0xFFFB and is read back as -5.
LPARAM ClientPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

class DockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is global and would otherwise carry over from the test before.
        g_contextsDeleted = 0;
        // Has to be set before a bar floats, since that is when the frame creates an object of
        // this class.
        frame.m_pFloatingFrameClass = RUNTIME_CLASS(TestMiniFrame);
        ASSERT_TRUE(frame.Create(nullptr, L"Docking", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                 CRect(30, 30, 630, 450)));
        // This id marks the window that gets the space the bars leave over.
        ASSERT_TRUE(wndtest::CreateChild(frame.pane, frame, AFX_IDW_PANE_FIRST));
        frame.EnableDocking(CBRS_ALIGN_ANY);
        ASSERT_TRUE(bar.CreateBar(&frame, 0xE810, CBRS_ALIGN_TOP, L"Tools"));
        frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
        // Docking alone leaves the layout for idle time. Doing it here gives each test final
        // positions to start from.
        frame.RecalcLayout();
    }
    void TearDown() override
    {
        frame.DestroyWindow();
        // Clears what the end of the frame left in the thread's queue, so that the next test
        // doesn't receive it.
        DrainForQuit();
    }
    CDockBar* DockBar(UINT id) { return dynamic_cast<CDockBar*>(frame.GetControlBar(id)); }
    CRect Pane() { return ClientRectIn(frame, frame.pane); }

    DockFrame frame;
    // Declared after frame and so destroyed before it, while the frame's list of bars still
    // exists.
    TestBar bar;
};

TEST_F(DockTest, BarDocksOnEachSideAndThePaneGetsTheRest)
{
    CRect client;
    frame.GetClientRect(&client);
    // Expected pane for each side: the bar's thickness of 24 comes off that one edge and the
    // others stay at the client's border.
    const struct {
        UINT id;
        DWORD align;
        CRect pane;
    } sides[] = {
        {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP, CRect(0, 24, client.right, client.bottom)},
        {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM, CRect(0, 0, client.right, client.bottom - 24)},
        {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT, CRect(24, 0, client.right, client.bottom)},
        {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT, CRect(0, 0, client.right - 24, client.bottom)},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.id);
        // The bar comes from the side used in the previous round, so each step after the first
        // also checks that it leaves the old side properly.
        frame.DockControlBar(&bar, side.id);
        frame.RecalcLayout();
        CDockBar* dockBar = DockBar(side.id);
        ASSERT_NE(nullptr, dockBar);
        EXPECT_EQ(dockBar, bar.m_pDockBar);
        EXPECT_EQ(dockBar, bar.GetParent());
        EXPECT_EQ(side.align, bar.GetBarStyle() & CBRS_ALIGN_ANY);
        EXPECT_FALSE(bar.IsFloating());
        EXPECT_EQ(side.pane, Pane());
        const CRect barRect = ClientRectIn(*dockBar, bar);
        // Docked at the top or bottom the bar lies at 120 x 24; at the left or right it stands at
        // 24 x 120.
        EXPECT_EQ((side.align & CBRS_ORIENT_HORZ) != 0 ? CSize(120, 24) : CSize(24, 120), barRect.Size());
        // Only one dock bar holds it, and no side keeps a place for it.
        for (UINT other = AFX_IDW_DOCKBAR_TOP; other <= AFX_IDW_DOCKBAR_BOTTOM; ++other) {
            if (other != side.id) {
                EXPECT_EQ(-1, DockBar(other)->FindBar(&bar));
            }
        }
    }
}

TEST_F(DockTest, BarsShareARowOrStartANewOne)
{
    TestBar second, third;
    ASSERT_TRUE(second.CreateBar(&frame, 0xE811, CBRS_ALIGN_TOP));
    ASSERT_TRUE(third.CreateBar(&frame, 0xE812, CBRS_ALIGN_TOP));
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    const CRect first = WindowRectOf(bar);
    // Beside the first bar: the same row, after it.
    CRect beside(first.right + 30, first.top + 2, first.right + 150, first.top + 26);
    // The rectangle is in screen coordinates. It starts 2 pixels below the first bar's top and so
    // falls within that row, 30 pixels to the right of the bar.
    frame.DockControlBar(&second, top, &beside);
    // Below the first row: a row of its own.
    CRect below(first.left, first.bottom + 5, first.left + 120, first.bottom + 29);
    // Starts 5 pixels under the first row, outside it, which makes the dock bar open a new row.
    frame.DockControlBar(&third, top, &below);
    frame.RecalcLayout();

    // Null entries bound the rows, so two rows of two bars and one bar are stored as null, bar,
    // second, null, third, null. One docked bar alone takes three entries.
    ASSERT_EQ(6, top->m_arrBars.GetSize());
    EXPECT_EQ(nullptr, top->m_arrBars[0]);
    EXPECT_EQ(&bar, top->m_arrBars[1]);
    EXPECT_EQ(&second, top->m_arrBars[2]);
    EXPECT_EQ(nullptr, top->m_arrBars[3]);
    EXPECT_EQ(&third, top->m_arrBars[4]);
    EXPECT_EQ(nullptr, top->m_arrBars[5]);
    const CRect a = ClientRectIn(*top, bar), b = ClientRectIn(*top, second), c = ClientRectIn(*top, third);
    EXPECT_EQ(a.top, b.top);
    // Not an exact position: the bar may keep the gap it was dropped with, but must not overlap
    // its neighbour.
    EXPECT_GE(b.left, a.right);
    EXPECT_EQ(a.bottom, c.top);
    // Two rows of 24 each.
    EXPECT_EQ(48, Pane().top);
    EXPECT_EQ(3, top->GetDockedVisibleCount());
}

// For review: bars on three sides in two top rows, and one floating over
// the pane.
TEST_F(DockTest, ScreenshotOfDockedAndFloatingBars)
{
    TestBar second, left, bottom, floating;
    ASSERT_TRUE(second.CreateBar(&frame, 0xE811, CBRS_ALIGN_TOP, L"Second"));
    ASSERT_TRUE(left.CreateBar(&frame, 0xE812, CBRS_ALIGN_LEFT, L"Left"));
    ASSERT_TRUE(bottom.CreateBar(&frame, 0xE813, CBRS_ALIGN_BOTTOM, L"Bottom"));
    ASSERT_TRUE(floating.CreateBar(&frame, 0xE814, CBRS_ALIGN_TOP, L"Floating"));
    frame.DockControlBar(&second, AFX_IDW_DOCKBAR_TOP);
    frame.DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
    frame.DockControlBar(&bottom, AFX_IDW_DOCKBAR_BOTTOM);
    CRect client;
    frame.GetClientRect(&client);
    frame.ClientToScreen(&client);
    ASSERT_TRUE(frame.FloatControlBar(&floating, CPoint(client.left + 200, client.top + 150)));
    frame.RecalcLayout();
    RunIdle(frame);
    // The condition is never true, so this runs for the full 300 ms and lets the windows paint
    // before the picture is taken.
    wndtest::PumpFramework([] { return false; }, 300);
    // 48 at the top for two rows, since second was docked without a rectangle and got its own row,
    // and 24 each at the left and bottom. The floating bar takes nothing from the pane.
    EXPECT_EQ(CRect(24, 48, client.Width(), client.Height() - 24), Pane());
    EXPECT_FALSE(testsupport::SaveWindowPng(frame.m_hWnd, L"framework_docking").empty());
}

TEST_F(DockTest, FloatKeepsAPlaceholderAndToggleReturnsToIt)
{
    CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    const CRect docked = WindowRectOf(bar);
    bar.m_pDockContext->ToggleDocking();
    ASSERT_TRUE(bar.IsFloating());
    // A floating bar sits in a dock bar of its own, and that dock bar's parent is the mini frame.
    auto* mini = dynamic_cast<TestMiniFrame*>(bar.m_pDockBar->GetParent());
    ASSERT_NE(nullptr, mini);  // the configured class
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_EQ(CBRS_FLOATING, bar.GetBarStyle() & CBRS_FLOATING);
    // With no earlier floating position to return to, the frame appears where the docked bar
    // stood.
    EXPECT_EQ(CPoint(docked.left, docked.top), WindowRectOf(*mini).TopLeft());
    EXPECT_EQ(L"Tools", [&] {
        CString t;
        mini->GetWindowText(t);
        return std::wstring(t);
    }());
    // The top side keeps the bar's id where it stood, and gives its room back.
    ASSERT_EQ(3, top->m_arrBars.GetSize());
    EXPECT_TRUE(CDockBar::IsPlaceHolder(top->m_arrBars[1]));
    // The slot holds the id 0xE810 in place of a pointer, so an entry must be tested with
    // IsPlaceHolder before it is used as a bar.
    EXPECT_EQ(static_cast<UINT_PTR>(0xE810), reinterpret_cast<UINT_PTR>(top->m_arrBars[1]));
    EXPECT_EQ(0, top->GetDockedCount());
    RunIdle(frame);
    EXPECT_EQ(0, Pane().top);

    // Moved while floating, then back: same row, same place, no placeholder.
    mini->SetWindowPos(nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Taken now because mini may delete itself once its window ends. The handle can still be asked
    // about after that.
    const HWND miniWnd = mini->m_hWnd;
    bar.m_pDockContext->ToggleDocking();
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(top, bar.m_pDockBar);
    ASSERT_EQ(3, top->m_arrBars.GetSize());
    EXPECT_EQ(&bar, top->m_arrBars[1]);
    // The placeholder decides the place, so moving the mini frame to (400, 300) in between has no
    // effect on where the bar docks.
    EXPECT_EQ(docked, WindowRectOf(bar));
    // No idle pass was run since toggling: docking back this way does the layout at once.
    EXPECT_EQ(24, Pane().top);
    // The empty floating frame goes once its messages run.
    EXPECT_FALSE(::IsWindowVisible(miniWnd));
    EXPECT_TRUE(wndtest::PumpFramework([&] { return !::IsWindow(miniWnd); }));

    // Floating again goes back to where it floated last.
    bar.m_pDockContext->ToggleDocking();
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_EQ(CPoint(400, 300), WindowRectOf(*bar.m_pDockBar->GetParent()).TopLeft());
}

TEST_F(DockTest, DelayedShowAndLayoutWaitForIdle)
{
    // The last argument asks for delay. IsVisible then answers with the state that is wanted and
    // IsWindowVisible with what is on screen, and the two differ until idle.
    frame.ShowControlBar(&bar, FALSE, TRUE);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_EQ(24, Pane().top);
    RunIdle(frame);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(0, Pane().top);

    frame.ShowControlBar(&bar, TRUE, TRUE);
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_FALSE(bar.IsWindowVisible());
    RunIdle(frame);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(24, Pane().top);

    // Docking asks for the layout at idle; nothing moves before.
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    // The request is a bit in the frame's idle flags. The idle pass does the layout and clears the
    // bit, so later passes don't repeat it.
    EXPECT_NE(0u, frame.m_nIdleFlags & FwIdleLayout);
    // The bar already belongs to the left side, yet the pane still has the layout made for the
    // top.
    EXPECT_EQ(24, Pane().top);
    RunIdle(frame);
    EXPECT_EQ(0u, frame.m_nIdleFlags & FwIdleLayout);
    EXPECT_EQ(CRect(24, 0, Pane().right, Pane().bottom), Pane());

    // Without delay it happens at once.
    frame.ShowControlBar(&bar, FALSE, FALSE);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(0, Pane().left);
}

TEST_F(DockTest, TheStatusBarCommandTogglesTheBarOfItsId)
{
    CStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    frame.RecalcLayout();
    CRect client;
    frame.GetClientRect(&client);
    // Kept to compare with later, because the height of a status bar depends on the system and
    // isn't a fixed number.
    const int withBar = Pane().bottom;
    EXPECT_LT(withBar, client.bottom);
    frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(status.IsWindowVisible());
    // The command hides the bar and lays out the frame before SendMessage returns, so no idle pass
    // is needed.
    EXPECT_EQ(client.bottom, Pane().bottom);
    frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(status.IsWindowVisible());
    EXPECT_EQ(withBar, Pane().bottom);
}

TEST_F(DockTest, IdleUpdatesDockedAndFloatingBars)
{
    TestBar floating;
    ASSERT_TRUE(floating.CreateBar(&frame, 0xE811, CBRS_ALIGN_TOP));
    ASSERT_TRUE(frame.FloatControlBar(&floating, CPoint(500, 100)));
    // Zeroed because creating and floating the bars may already have caused updates.
    bar.updates = floating.updates = 0;
    RunIdle(frame);
    EXPECT_EQ(1, bar.updates);
    EXPECT_EQ(1, floating.updates);
    // A hidden bar does no update work.
    frame.ShowControlBar(&floating, FALSE, FALSE);
    // Hiding the one bar in a mini frame hides the frame too, so no empty frame stays on screen.
    EXPECT_FALSE(floating.m_pDockBar->GetParent()->IsWindowVisible());
    RunIdle(frame);
    // The docked bar has had two idle passes by now. The floating one was hidden for the second
    // and stays at 1.
    EXPECT_EQ(2, bar.updates);
    EXPECT_EQ(1, floating.updates);
}

// The drag loop runs on messages posted to the bar before it starts.
class DragTest : public DockTest {
protected:
    // Posts moves from the bar's (10, 10) by each offset, then `last`.
    void PostDrag(std::initializer_list<CPoint> offsets, std::function<void()> last)
    {
        // Everything is posted beforehand because StartDrag runs its own message loop and returns
        // only when the drag is over. last must post what ends it, such as a button-up or Escape,
        // or the loop would wait.
        for (CPoint offset : offsets)
            bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(10 + offset.x, 10 + offset.y));
        last();
    }
    // The same (10, 10) that PostDrag counts from, in the screen coordinates StartDrag takes. If
    // the two points differed, the offsets would be wrong by that amount.
    CPoint Start()
    {
        CPoint start(10, 10);
        bar.ClientToScreen(&start);
        return start;
    }
};

TEST_F(DragTest, CtrlFloatsEscapeCancelsAndAnEdgeDocks)
{
    // Ctrl held: floating even over the top dock bar.
    PostDrag({{5, 2}, {10, 4}, {15, 6}}, [&] {
        // The key goes in before the button-up so that it counts at the drop. (25, 16) is the last
        // offset (15, 6) added to (10, 10).
        bar.PostMessage(WM_KEYDOWN, VK_CONTROL, 0);
        bar.PostMessage(WM_LBUTTONUP, 0, ClientPoint(25, 16));
    });
    bar.m_pDockContext->StartDrag(Start());
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(nullptr, ::GetCapture());

    // Escape: nothing changes.
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame.RecalcLayout();
    const CRect before = WindowRectOf(bar);
    PostDrag({{200, 150}}, [&] { bar.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); });
    bar.m_pDockContext->StartDrag(Start());
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_TOP), bar.m_pDockBar);
    EXPECT_EQ(before, WindowRectOf(bar));

    // Dropped on the left edge of the frame: docked there.
    CRect client;
    frame.GetClientRect(&client);
    // Goes from frame client to screen to bar client, since the posted messages use the bar's
    // coordinates. The 10 taken off below is added again by PostDrag: a target of (0, 200) becomes
    // the offset (-10, 190).
    CPoint leftEdge(0, client.Height() / 2);
    frame.ClientToScreen(&leftEdge);
    bar.ScreenToClient(&leftEdge);
    const CPoint offset(leftEdge.x - 10, leftEdge.y - 10);
    PostDrag({{offset.x / 2, offset.y / 2}, offset},
             [&] { bar.PostMessage(WM_LBUTTONUP, 0, ClientPoint(10 + offset.x, 10 + offset.y)); });
    bar.m_pDockContext->StartDrag(Start());
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_LEFT), bar.m_pDockBar);
    EXPECT_EQ(CBRS_ALIGN_LEFT, bar.GetBarStyle() & CBRS_ALIGN_ANY);
    EXPECT_EQ(24, Pane().left);
}

TEST_F(DragTest, AQuitDuringTheDragEndsItAndIsPostedAgain)
{
    const CRect before = WindowRectOf(bar);
    PostDrag({{200, 150}}, [&] {
        ::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, 7, 0);
        // These two wait behind the WM_QUIT. A loop that went on after the quit would take them as
        // a drop at (300, 250) and float the bar, which the checks below would show.
        bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(300, 250));
        bar.PostMessage(WM_LBUTTONUP, 0, ClientPoint(300, 250));
    });
    bar.m_pDockContext->StartDrag(Start());
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_TOP), bar.m_pDockBar);
    EXPECT_EQ(before, WindowRectOf(bar));
    EXPECT_EQ(nullptr, ::GetCapture());
    // The exit code survives being posted again, so an outer message loop could still end with it.
    // This call also removes the leftover messages.
    EXPECT_EQ(7, DrainForQuit());
}

TEST_F(DragTest, AFloatingDynamicBarResizesFromItsBorder)
{
    // Makes the bar one whose floating size follows the border, so the resize goes through
    // CalcDynamicLayout.
    bar.m_dwStyle |= CBRS_SIZE_DYNAMIC;
    ASSERT_TRUE(frame.FloatControlBar(&bar, CPoint(200, 200)));
    CWnd* mini = bar.m_pDockBar->GetParent();
    const CRect frameBefore = WindowRectOf(*mini);
    EXPECT_EQ(CSize(120, 30), WindowRectOf(bar).Size());
    // The right border, dragged 40 pixels to the right.
    CPoint border(frameBefore.right - 1, frameBefore.top + frameBefore.Height() / 2);
    // Screen position 40 pixels to the right. It is converted next because the posted messages use
    // the bar's client coordinates, whereas StartResize gets the screen point.
    CPoint moved = border + CSize(40, 0);
    bar.ScreenToClient(&moved);
    // Drops the calls made while floating, so the ones examined below belong to the resize.
    bar.dynamicCalls.clear();
    bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(moved.x, moved.y));
    bar.PostMessage(WM_LBUTTONUP, 0, ClientPoint(moved.x, moved.y));
    bar.m_pDockContext->StartResize(HTRIGHT, border);

    ASSERT_FALSE(bar.dynamicCalls.empty());
    bool committed = false;
    for (const auto& call : bar.dynamicCalls)
        if ((call.second & LM_COMMIT) != 0) {
            committed = true;
            // The starting width of 120 plus the 40 pixels dragged.
            EXPECT_EQ(160, call.first);
        }
    EXPECT_TRUE(committed);
    EXPECT_EQ(160, bar.m_nMRUWidth);
    EXPECT_EQ(CSize(160, 30), WindowRectOf(bar).Size());
    EXPECT_EQ(frameBefore.Width() + 40, WindowRectOf(*mini).Width());
    // The right border was moved, so the top left corner must stay where it was.
    EXPECT_EQ(frameBefore.TopLeft(), WindowRectOf(*mini).TopLeft());
}

TEST(MiniFrameTest, StylesAndHitTests)
{
    const struct {
        DWORD mfs;
        bool thick;
    } cases[] = {{0, false}, {MFS_THICKFRAME, true}, {MFS_4THICKFRAME, true}, {MFS_MOVEFRAME, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mfs);
        auto* mini = new CMiniFrameWnd;  // deletes itself with its window
        ASSERT_TRUE(
            mini->CreateEx(0, nullptr, L"Mini", WS_POPUP | WS_VISIBLE | WS_SYSMENU | c.mfs, CRect(100, 100, 300, 220)));
        EXPECT_EQ(c.thick, (mini->GetStyle() & WS_THICKFRAME) != 0);
        EXPECT_NE(0u, mini->GetExStyle() & WS_EX_TOOLWINDOW);
        const CRect r = WindowRectOf(*mini);
        const LRESULT corner = mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left, r.top));
        const LRESULT edge = mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left, r.top + r.Height() / 2));
        // 50 pixels in from the left and 20 up from the bottom of a 200 x 120 frame, clear of
        // caption and borders.
        const LRESULT inside = mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 50, r.bottom - 20));
        EXPECT_EQ(HTCLIENT, inside);
        // The same corner point gives different answers: with four sizing borders a corner counts
        // as the side, HTLEFT, while the full thick frame sizes diagonally and answers HTTOPLEFT.
        if (c.mfs == MFS_4THICKFRAME) {
            EXPECT_EQ(HTLEFT, corner);
        } else if (c.mfs == MFS_THICKFRAME) {
            EXPECT_EQ(HTTOPLEFT, corner);
            EXPECT_EQ(HTLEFT, edge);
        } else if (c.mfs == MFS_MOVEFRAME) {
            // The border counts as caption, so dragging it moves the frame instead of sizing it.
            EXPECT_EQ(HTCAPTION, edge);
        }
        mini->DestroyWindow();
    }
}

TEST_F(DockTest, ADeletedBarLeavesItsFrameAndItsContextGoesOnce)
{
    auto* heapBar = new TestBar;
    ASSERT_TRUE(heapBar->CreateBar(&frame, 0xE811, CBRS_ALIGN_TOP));
    frame.DockControlBar(heapBar, AFX_IDW_DOCKBAR_BOTTOM);
    // Floated from the bottom side, where the bar leaves a placeholder. Deleting the bar later
    // must remove that entry as well as the bar's place in the frame's list.
    ASSERT_TRUE(frame.FloatControlBar(heapBar, CPoint(300, 300)));
    CWnd* mini = heapBar->m_pDockBar->GetParent();
    // Closing the floating frame hides its bar; the bar is then deleted.
    mini->SendMessage(WM_CLOSE);
    EXPECT_FALSE(heapBar->IsWindowVisible());
    // Closing only hides: the bar is still registered with the frame and could be shown again.
    EXPECT_NE(nullptr, frame.m_listControlBars.Find(heapBar));
    delete heapBar;
    EXPECT_EQ(nullptr, frame.m_listControlBars.Find(heapBar));
    EXPECT_EQ(nullptr, frame.GetControlBar(0xE811));
    EXPECT_EQ(1, g_contextsDeleted);
    // The bottom side kept no stale entry, and the layout runs cleanly.
    EXPECT_EQ(1, DockBar(AFX_IDW_DOCKBAR_BOTTOM)->m_arrBars.GetSize());
    frame.RecalcLayout();
    RunIdle(frame);
    EXPECT_EQ(24, Pane().top);

    // A derived bar that deletes its own context leaves nothing to the base.
    struct OwnContextBar : TestBar {
        ~OwnContextBar() override
        {
            // Deleting without setting the pointer to null would make the base destructor delete
            // the context a second time. The total of 2 below is one for each of the two bars.
            delete m_pDockContext;
            m_pDockContext = nullptr;
        }
    };
    auto* own = new OwnContextBar;
    ASSERT_TRUE(own->CreateBar(&frame, 0xE812, CBRS_ALIGN_TOP));
    delete own;
    EXPECT_EQ(2, g_contextsDeleted);
}

// ---------------------------------------------------------------------------
// MDI

int g_documentsDeleted = 0;

class TestDocument : public CDocument {
    DECLARE_DYNCREATE(TestDocument)
public:
    ~TestDocument() override { ++g_documentsDeleted; }
};
IMPLEMENT_DYNCREATE(TestDocument, CDocument)

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
};
IMPLEMENT_DYNCREATE(TestView, CView)

class TestMdiFrame : public CMDIFrameWnd {
public:
    void PostNcDestroy() override {}
};

CString TitleOf(CWnd* wnd)
{
    CString text;
    wnd->GetWindowText(text);
    return text;
}

TEST(MdiTest, ChildrenOfADocumentAreNumberedInTheirTitles)
{
    g_documentsDeleted = 0;
    TestMdiFrame frame;
    // Declared after the frame: the bar goes first.
    ASSERT_TRUE(
        frame.Create(nullptr, L"Reports", WS_OVERLAPPEDWINDOW | WS_VISIBLE | FWS_ADDTOTITLE, CRect(20, 20, 620, 460)));
    ASSERT_NE(nullptr, frame.m_hWndMDIClient);
    CWinApp app(L"FwMdi");
    wndtest::ScopedApp scoped(&app);
    // The application's main window must be the MDI frame, as new document windows are created
    // inside it.
    app.m_pMainWnd = &frame;
    // The MDI client is the pane: docked bars take their room from it.
    frame.EnableDocking(CBRS_ALIGN_ANY);
    // Needs a place after frame in this function: locals are destroyed in reverse order, so the
    // bar can still take itself off the frame's list.
    TestBar bar;
    ASSERT_TRUE(bar.CreateBar(&frame, 0xE810, CBRS_ALIGN_TOP));
    frame.DockControlBar(&bar);
    frame.RecalcLayout();
    CRect client;
    ::GetWindowRect(frame.m_hWndMDIClient, &client);
    frame.ScreenToClient(&client);
    EXPECT_EQ(24, client.top);

    CMultiDocTemplate docTemplate(0, RUNTIME_CLASS(TestDocument), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(TestView));
    // Without a file name this makes a new, empty document together with its first child window.
    CDocument* doc = docTemplate.OpenDocumentFile(nullptr);
    ASSERT_NE(nullptr, doc);
    CMDIChildWnd* first = frame.MDIGetActive();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsWindowVisible());
    EXPECT_EQ(doc, first->GetActiveDocument());
    EXPECT_EQ(L"Untitled", TitleOf(first));

    // A second window on the document: both numbered, the new one active.
    frame.SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    CMDIChildWnd* second = frame.MDIGetActive();
    ASSERT_NE(nullptr, second);
    ASSERT_NE(first, second);
    EXPECT_EQ(doc, second->GetActiveDocument());
    doc->SetTitle(L"Report");
    EXPECT_EQ(L"Report:1", TitleOf(first));
    EXPECT_EQ(L"Report:2", TitleOf(second));
    // The frame shows the document's title without a window number, followed by its own title, as
    // FWS_ADDTOTITLE asks for.
    EXPECT_EQ(L"Report - Reports", TitleOf(&frame));
    EXPECT_EQ(second, frame.GetActiveFrame());

    // Makes the older window active, so that closing it below also checks that activation passes
    // to the other one.
    first->MDIActivate();
    EXPECT_EQ(first, frame.MDIGetActive());
    EXPECT_EQ(first, frame.GetActiveFrame());

    // Closing one window leaves the other unnumbered; the last one closes
    // the document, which deletes itself once.
    first->SendMessage(WM_CLOSE);
    EXPECT_EQ(second, frame.MDIGetActive());
    EXPECT_EQ(L"Report", TitleOf(second));
    // The second window still shows the document, so closing the first must not delete it.
    EXPECT_EQ(0, g_documentsDeleted);
    second->SendMessage(WM_CLOSE);
    EXPECT_EQ(1, g_documentsDeleted);
    EXPECT_EQ(nullptr, frame.MDIGetActive());
    EXPECT_EQ(L"Reports", TitleOf(&frame));
    frame.DestroyWindow();
    // Cleared once the frame's window is gone, so the application doesn't go on naming it as its
    // main window while the locals are destroyed.
    app.m_pMainWnd = nullptr;
}

}  // namespace
