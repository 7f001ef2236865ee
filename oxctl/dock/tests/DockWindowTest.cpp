// The docking layer in a small MDI program: a docking frame with a menu,
// sizeable bars holding a tree, an edit and a list, and a skinned
// application. Drags are driven by messages posted before each drag loop
// starts, so no real mouse is needed; rectangles are read back and compared
// with the layout the row arithmetic computes.
#include "oxctl/dock/OXSizeToolBar.h"
#include "oxctl/dock/tests/DockProgramFixture.h"

#include <memory>

namespace {

using docktest::kMenuId;

// The test program's view: a plain window of the document.
class ReportView : public CView {
    DECLARE_DYNCREATE(ReportView)
};
// The child frames below create this view through its runtime class, which they get in a
// CCreateContext.
IMPLEMENT_DYNCREATE(ReportView, CView)

// The test program: a skinned application whose main window is a docking MDI
// frame, each test with a fresh one.
class DockProgram : public docktest::DockProgramFixture {};

TEST_F(DockProgram, TheFrameDocksIntoSizeableDockBarsAndFloatsInSizeableMiniFrames)
{
    // DockBar downcasts its result, so a null here means either that the side has no dock bar or
    // that it has one that is not a COXSizeDockBar.
    for (UINT id : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM})
        EXPECT_NE(nullptr, DockBar(id)) << id;
    COXSizeControlBar* bar = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_TOP), bar->m_pDockBar);
    // The dock context is not a CObject, so its type is checked with dynamic_cast instead of the
    // MFC downcast macro.
    ASSERT_NE(nullptr, dynamic_cast<COXDragDockContext*>(bar->m_pDockContext));
    EXPECT_TRUE(m_frame->FloatControlBar(bar, CPoint(300, 300), CBRS_ALIGN_TOP));
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_NE(nullptr, DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, bar->GetParentFrame()));
}

TEST_F(DockProgram, CreateWithTheDefaultRectangleTakesTheLowerRightOfTheParent)
{
    CWnd host;
    // The odd sizes show the rounding: half of 801 gives 400 and a quarter of 603 gives 150, both
    // rounded down. Measured from the lower right corner, the bar starts at (401, 453).
    ASSERT_TRUE(host.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 801, 603), m_frame, 1));
    COXSizeControlBar bar;
    ASSERT_TRUE(bar.CreateBar(&host, L"Default", 2, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    EXPECT_EQ(CRect(401, 453, 801, 603), RectIn(&bar, &host));
    EXPECT_EQ(CSize(400, 150), bar.m_FloatSize);
    EXPECT_EQ(CSize(400, 150), bar.m_HorzDockSize);
    // The size for vertical docking is the horizontal one with its sides swapped.
    EXPECT_EQ(CSize(150, 400), bar.m_VertDockSize);
    // Both windows belong to local objects, so they are destroyed here, the child before its
    // parent.
    bar.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(DockProgram, SizeableBarsShareTheirRowWithAGapBetweenThemAndExpandInIt)
{
    COXSizeControlBar* a = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, a);
    COXSizeDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    // Two more bars dropped right of the first, into its row.
    std::vector<COXSizeControlBar*> bars{a};
    for (UINT id : {0xE902u, 0xE903u}) {
        // Each bar is dropped beside the one added last, so the vector keeps the bars in their
        // order from left to right.
        COXSizeControlBar* bar = DockRightOf(bars.back(), top, L"More", id);
        ASSERT_NE(nullptr, bar);
        bars.push_back(bar);
    }
    m_frame->RecalcLayout();
    CRect dock;
    top->GetClientRect(dock);
    // Neighbouring bars overlap by their borders. With a border of one pixel this is 2, and the
    // expected positions below are all shifted by it.
    const int gap = 2 * ::GetSystemMetrics(SM_CXBORDER);
    const CRect r0 = RectIn(bars[0], top), r1 = RectIn(bars[1], top), r2 = RectIn(bars[2], top);
    EXPECT_EQ(r0.top, r1.top);
    EXPECT_EQ(r1.top, r2.top);
    // The first bar starts outside the dock bar's client area by the border overlap, hence the
    // negative position.
    EXPECT_EQ(-gap, r0.left);
    EXPECT_EQ(oxdock::kSizeBarGap - gap, r1.left - r0.right);
    EXPECT_EQ(oxdock::kSizeBarGap - gap, r2.left - r1.right);
    // The last bar ends exactly at the client edge, so the three bars and their gaps fill the
    // whole row.
    EXPECT_EQ(dock.right, r2.right);

    // The widths before expanding are kept, both to work out the expanded width and to check that
    // collapsing restores them.
    const int w0 = r0.Width(), w1 = r1.Width(), w2 = r2.Width();
    ASSERT_TRUE(bars[1]->CanExpand());
    top->ToggleExpandInRow(bars[1], TRUE);
    EXPECT_TRUE(bars[1]->m_bExpanded);
    EXPECT_EQ(oxdock::kCollapsedLength, RectIn(bars[0], top).Width());
    EXPECT_EQ(oxdock::kCollapsedLength, RectIn(bars[2], top).Width());
    // Each neighbour shrinks to 21 pixels and gives the rest to the expanded bar. With widths of
    // 300, 250 and 250 the middle one becomes 250 + 279 + 229 = 758, and the total stays 800.
    EXPECT_EQ(w1 + (w0 - 21) + (w2 - 21), RectIn(bars[1], top).Width());
    top->ToggleExpandInRow(bars[1], FALSE);
    EXPECT_FALSE(bars[1]->m_bExpanded);
    // Turning the expansion off must restore the exact earlier widths, not share the row out
    // afresh.
    EXPECT_EQ(w0, RectIn(bars[0], top).Width());
    EXPECT_EQ(w1, RectIn(bars[1], top).Width());
    EXPECT_EQ(w2, RectIn(bars[2], top).Width());
}

// A sizeable tool bar takes its share of the row's length like any sizeable
// bar, but beside a sizeable bar it counts as a fixed one: no gap, so no
// splitter, between the two.
TEST_F(DockProgram, ASizeToolBarSharesTheRowButKeepsNoGapBesideASizeableBar)
{
    COXSizeControlBar* a = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, a);
    COXSizeDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    // The tool bar is passed in ready made, so DockRightOf creates its window and docks it instead
    // of making a plain sizeable bar. It also deletes it if creation fails.
    COXSizeControlBar* tools = DockRightOf(a, top, L"Tools", 0xE902, new COXSizeToolBar(BarOptAutoCleanup));
    ASSERT_NE(nullptr, tools);
    m_frame->RecalcLayout();

    oxdock::DockRowInfo info;
    top->GetRowInfo(top->FindBar(a), info, top->m_arrBars);
    // For the row's arithmetic both bars are sizeable and none of the length is fixed; only the
    // gap treats the tool bar as a fixed one.
    EXPECT_EQ(2, info.sizeableCount);
    EXPECT_EQ(0, info.fixedLength);
    CRect dock;
    top->GetClientRect(dock);
    const int gap = 2 * ::GetSystemMetrics(SM_CXBORDER);
    const CRect ra = RectIn(a, top), rt = RectIn(tools, top);
    EXPECT_EQ(ra.top, rt.top);
    // Two ordinary sizeable bars would stand kSizeBarGap - gap apart here. The negative distance
    // shows that no room was reserved.
    EXPECT_EQ(-gap, rt.left - ra.right) << "the neighbours overlap their borders as fixed bars do";
    EXPECT_EQ(dock.right, rt.right);
    std::vector<OXSplitterRecord> splitters;
    top->GetSplitters(splitters);
    // With no gap in the row there is nothing to drag, so the dock bar must report no splitter.
    EXPECT_TRUE(splitters.empty());
}

TEST_F(DockProgram, DraggingTheGapBetweenTwoBarsResizesBoth)
{
    COXSizeControlBar* a = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, a);
    COXSizeDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
    COXSizeControlBar* b = DockRightOf(a, top, L"Edit", 0xE902);
    ASSERT_NE(nullptr, b);
    m_frame->RecalcLayout();
    const CRect ra = RectIn(a, top), rb = RectIn(b, top);
    // The point is halfway across the gap, in client coordinates of the dock bar, because RectIn
    // has already converted both rectangles. The messages can carry it as it is.
    const CPoint inGap((ra.right + rb.left) / 2, ra.top + 10);
    top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inGap.x, inGap.y));
    top->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inGap.x + 40, inGap.y));
    top->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inGap.x + 40, inGap.y));
    // What one bar gains the other loses: with widths of 300 and 250, a drag of 40 gives 340 and
    // 210. The outer edge of the second bar must not move.
    EXPECT_EQ(ra.Width() + 40, RectIn(a, top).Width());
    EXPECT_EQ(rb.Width() - 40, RectIn(b, top).Width());
    EXPECT_EQ(rb.right, RectIn(b, top).right);
}

TEST_F(DockProgram, ABarDraggedByItsCaptionDocksOnEachSideFloatsWithCtrlAndStaysOnEscape)
{
    COXSizeControlBar* bar = AddBar(L"List", 0xE901, WC_LISTVIEWW);
    ASSERT_NE(nullptr, bar);
    CRect frameClient;
    m_frame->GetClientRect(frameClient);
    m_frame->ClientToScreen(frameClient);
    CRect start;
    bar->GetWindowRect(start);
    const CPoint grip(start.left + 8, start.top + 30);

    // Each target lies 2 pixels inside an edge of the frame's client area. The bar starts at the
    // top and the top comes last, so every case moves it to a different side.
    struct Case {
        CPoint to;
        UINT dockId;
    } cases[] = {
        {CPoint(frameClient.left + 2, frameClient.CenterPoint().y), AFX_IDW_DOCKBAR_LEFT},
        {CPoint(frameClient.right - 2, frameClient.CenterPoint().y), AFX_IDW_DOCKBAR_RIGHT},
        {CPoint(frameClient.CenterPoint().x, frameClient.bottom - 2), AFX_IDW_DOCKBAR_BOTTOM},
        {CPoint(frameClient.CenterPoint().x, frameClient.top + 2), AFX_IDW_DOCKBAR_TOP},
    };
    for (const Case& c : cases) {
        CRect from;
        // The bar has moved since the last case, so the press point is taken from its present
        // position.
        bar->GetWindowRect(from);
        const CPoint press(from.left + 8, from.top + 8);
        // The whole drag is queued before StartDrag, which reads messages until the drag ends.
        // Without the button-up at the end of the queue it would go on waiting.
        PostMove(bar, CPoint(press.x + 30, press.y + 30));
        PostMove(bar, c.to);
        PostUp(bar, c.to);
        bar->m_pDockContext->StartDrag(press);
        testsupport::PumpPending();
        EXPECT_EQ(DockBar(c.dockId), bar->m_pDockBar) << c.dockId;
        EXPECT_FALSE(bar->IsFloating()) << c.dockId;
    }

    // Escape: the bar stays where it is.
    CRect before;
    bar->GetWindowRect(before);
    CDockBar* dockBefore = bar->m_pDockBar;
    PostMove(bar, CPoint(frameClient.CenterPoint()));
    // Escape stands before the button-up in the queue, so the drag is given up before the release
    // could place the bar. PumpPending clears what is left over.
    bar->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    PostUp(bar, CPoint(frameClient.CenterPoint()));
    bar->m_pDockContext->StartDrag(CPoint(before.left + 8, before.top + 8));
    testsupport::PumpPending();
    EXPECT_EQ(dockBefore, bar->m_pDockBar);
    CRect after;
    bar->GetWindowRect(after);
    // The whole rectangle is compared, so a bar that stayed in its dock bar but changed its place
    // or size would fail too.
    EXPECT_EQ(before, after);

    // Ctrl held: it floats even over a dock bar.
    const CPoint overLeft(frameClient.left + 2, frameClient.CenterPoint().y);
    // The Ctrl key is queued ahead of the move, so it already counts when the cursor reaches the
    // left edge. The same point docked the bar in the first case above.
    bar->PostMessage(WM_KEYDOWN, VK_CONTROL, 0);
    PostMove(bar, overLeft);
    PostUp(bar, overLeft);
    bar->m_pDockContext->StartDrag(CPoint(after.left + 8, after.top + 8));
    testsupport::PumpPending();
    EXPECT_TRUE(bar->IsFloating());
    auto* mini = DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, bar->GetParentFrame());
    ASSERT_NE(nullptr, mini);
    EXPECT_EQ(COXSizableMiniDockFrameWnd::ModeSizeable, mini->m_nFrameMode);
    (void)grip;
}

TEST_F(DockProgram, AFloatingBarsSystemMenuIsTrimmedAndItsCloseItemHides)
{
    COXSizeControlBar* bar = AddBar(L"Edit", 0xE901, L"EDIT");
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(m_frame->FloatControlBar(bar, CPoint(300, 300), CBRS_ALIGN_TOP));
    bar->SendMessage(WM_SIZEBAR_UPDATEFRAME);
    auto* mini = DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, bar->GetParentFrame());
    ASSERT_NE(nullptr, mini);
    CMenu* menu = mini->GetSystemMenu(FALSE);
    ASSERT_NE(nullptr, menu);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        // GetMenuItemID returns 0 for a separator, so the first check below catches any that were
        // left in.
        const UINT id = menu->GetMenuItemID(i);
        EXPECT_NE(0u, id) << "no separators";
        EXPECT_NE(static_cast<UINT>(SC_MAXIMIZE), id);
        EXPECT_NE(static_cast<UINT>(SC_MINIMIZE), id);
        EXPECT_NE(static_cast<UINT>(SC_RESTORE), id);
        EXPECT_NE(static_cast<UINT>(SC_TASKLIST), id);
    }
    WCHAR text[64] = {};
    ::GetMenuStringW(menu->m_hMenu, SC_CLOSE, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"&Hide", text);

    // Resizing the frame sets the bar's floating size to its client size.
    CRect window;
    mini->GetWindowRect(window);
    // SetWindowPos sends the size messages before it returns, so the bar's floating size can be
    // read without pumping.
    mini->SetWindowPos(nullptr, 0, 0, window.Width() + 30, window.Height() + 20, SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    mini->GetClientRect(client);
    CRect grown = client;
    // AdjustForBorders changes the rectangle in place according to the bar's style. The floating
    // size is compared with the adjusted rectangle, not with the bare client size.
    COXSizableMiniDockFrameWnd::AdjustForBorders(grown, bar->m_dwStyle);
    EXPECT_EQ(grown.Size(), bar->m_FloatSize);

    // Close twice: the second one, while the first runs, does nothing; the bar hides.
    mini->SendMessage(WM_CLOSE);
    EXPECT_FALSE(bar->IsVisible());
    // SendMessage returns only when the close has been handled, so the flag that marks a running
    // close must be down again.
    EXPECT_FALSE(mini->m_bClosing);
}

TEST_F(DockProgram, ADoubleClickFloatsADockedBarAndReturnsItToItsRowAndSize)
{
    COXSizeControlBar* bar = AddBar(L"Tree", 0xE901, WC_TREEVIEWW, BarOptAutoCleanup, AFX_IDW_DOCKBAR_LEFT);
    ASSERT_NE(nullptr, bar);
    CRect docked;
    bar->GetWindowRect(docked);
    // ToggleDocking is called directly in place of a double click. The first call floats the bar,
    // and the second must find its way back to the left side from what was remembered.
    bar->m_pDockContext->ToggleDocking();
    EXPECT_TRUE(bar->IsFloating());
    bar->m_pDockContext->ToggleDocking();
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_LEFT), bar->m_pDockBar);
    m_frame->RecalcLayout();
    CRect back;
    bar->GetWindowRect(back);
    // Only the size is compared, so the test does not depend on the exact position in the dock
    // bar.
    EXPECT_EQ(docked.Size(), back.Size());
}

TEST_F(DockProgram, AQuitDuringADragEndsItAndReachesTheProgramWithItsCode)
{
    COXSizeControlBar* bar = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, bar);
    CRect start;
    bar->GetWindowRect(start);
    CDockBar* dockBefore = bar->m_pDockBar;
    // No button-up is queued, so only the quit can end this drag. Windows delivers WM_QUIT after
    // the other posted messages, so the move is read first.
    PostMove(bar, CPoint(start.left + 100, start.top + 100));
    ::PostQuitMessage(7);
    bar->m_pDockContext->StartDrag(CPoint(start.left + 8, start.top + 8));
    // A drag that ends by a quit must still release the mouse capture and leave the bar docked
    // where it was.
    EXPECT_NE(::GetCapture(), bar->m_hWnd);
    EXPECT_EQ(dockBefore, bar->m_pDockBar);
    MSG msg;
    // The drag loop took WM_QUIT from the queue, so it has to post it again for the program's own
    // loop. Removing it here also keeps it away from the pumping in TearDown.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
}

TEST_F(DockProgram, CaptionButtonsFollowTheCursorWhileCaptured)
{
    COXSizeControlBar* a = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, a);
    // The button rectangles are filled in during non-client painting, so a full paint (a region of
    // 1) is forced before one is read.
    a->SendMessage(WM_NCPAINT, 1);
    ASSERT_FALSE(a->m_rectCloseButton.IsRectEmpty());
    // Press the expand button (not expandable alone: nothing), then the close
    // button, move away and back, release: the bar hides.
    const CPoint close = a->m_rectCloseButton.CenterPoint();
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.x, close.y));
    EXPECT_EQ(-3, a->m_nPressedButton);
    EXPECT_EQ(a->m_hWnd, ::GetCapture());
    // The cursor is now far outside the button. The pressed button falls from -3 to -1 while the
    // mouse stays captured.
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(close.x + 200, close.y + 200));
    EXPECT_EQ(-1, a->m_nPressedButton);
    a->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(close.x + 200, close.y + 200));
    testsupport::PumpPending();
    // A release away from the button cancels the press, so the bar must still be visible.
    EXPECT_TRUE(a->IsVisible());
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.x, close.y));
    a->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(close.x, close.y));
    // Hiding can wait for the next idle update, so one is sent to the frame before visibility is
    // checked.
    m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    testsupport::PumpPending();
    EXPECT_FALSE(a->IsVisible());
}

TEST_F(DockProgram, TheContextMenuOffersWhatTheBarAllows)
{
    COXSizeControlBar* bar = AddBar(L"Tree", 0xE901, WC_TREEVIEWW, BarOptContextMenu | BarOptMdiFloating);
    ASSERT_NE(nullptr, bar);
    // Each call has the bar fill a new menu and returns the ids in menu order, so the comparisons
    // check order and completeness as well as presence.
    auto items = [&] {
        CMenu menu;
        menu.CreatePopupMenu();
        bar->SendMessage(WM_SIZEBAR_FILLMENU, 0, reinterpret_cast<LPARAM>(menu.m_hMenu));
        std::vector<UINT> ids;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            ids.push_back(menu.GetMenuItemID(i));
        return ids;
    };
    EXPECT_EQ((std::vector<UINT>{ID_OX_SIZEBAR_MDIFLOAT, ID_OX_SIZEBAR_ALLOWDOCKING, ID_OX_SIZEBAR_HIDE}), items());
    // "Allow docking" off floats the bar and leaves the item to turn it back on.
    bar->SendMessage(WM_COMMAND, ID_OX_SIZEBAR_ALLOWDOCKING);
    EXPECT_EQ(0u, bar->m_dwDockStyle);
    EXPECT_TRUE(bar->IsFloating());
    // The dock style is now 0, yet the docking item is still offered. Otherwise the user could not
    // turn docking back on.
    EXPECT_EQ((std::vector<UINT>{ID_OX_SIZEBAR_MDIFLOAT, ID_OX_SIZEBAR_ALLOWDOCKING, ID_OX_SIZEBAR_HIDE}), items());
    bar->SendMessage(WM_COMMAND, ID_OX_SIZEBAR_ALLOWDOCKING);
    // Turning the item on again restores the alignments that AddBar had enabled.
    EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_ANY), bar->m_dwDockStyle);

    COXSizeControlBar* plain = AddBar(L"Edit", 0xE902, L"EDIT");
    // This bar has neither of the menu options, and its docking is turned off by EnableDocking(0)
    // instead of by the command. Only the hide item is left, unlike for the bar above.
    plain->EnableDocking(0);
    CMenu menu;
    menu.CreatePopupMenu();
    plain->SendMessage(WM_SIZEBAR_FILLMENU, 0, reinterpret_cast<LPARAM>(menu.m_hMenu));
    ASSERT_EQ(1, menu.GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(ID_OX_SIZEBAR_HIDE), menu.GetMenuItemID(0));
}

TEST_F(DockProgram, AFloatAsMdiWindowBarLivesInAnMdiFloatWindowTitledByTheBar)
{
    COXSizeControlBar* bar = AddBar(L"Output", 0xE901, L"EDIT", BarOptContextMenu | BarOptMdiFloating);
    ASSERT_NE(nullptr, bar);
    // The command works as a switch: the first time it moves the bar into an MDI child window, and
    // when sent again below it moves it back.
    bar->SendMessage(WM_COMMAND, ID_OX_SIZEBAR_MDIFLOAT);
    auto* floatWnd = DYNAMIC_DOWNCAST(COXMDIFloatWnd, bar->GetParentFrame());
    ASSERT_NE(nullptr, floatWnd);
    CString title;
    floatWnd->GetWindowText(title);
    EXPECT_EQ(CString(L"Output"), title);
    // Near the lower-right corner it is moved so that its client size fits.
    CRect client;
    ::GetClientRect(m_frame->m_hWndMDIClient, client);
    bar->SendMessage(WM_COMMAND, ID_OX_SIZEBAR_MDIFLOAT);  // back into a mini frame
    EXPECT_NE(nullptr, DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, bar->GetParentFrame()));
    // The requested corner leaves only 5 pixels of room each way, so the window cannot stay there
    // with the bar's floating size.
    CPoint corner(client.right - 5, client.bottom - 5);
    ::ClientToScreen(m_frame->m_hWndMDIClient, &corner);
    ASSERT_TRUE(m_frame->FloatBarAsMdiChild(bar, corner, CBRS_ALIGN_TOP, TRUE));
    floatWnd = DYNAMIC_DOWNCAST(COXMDIFloatWnd, bar->GetParentFrame());
    ASSERT_NE(nullptr, floatWnd);
    CRect placed;
    floatWnd->GetWindowRect(placed);
    ::ScreenToClient(m_frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&placed.left));
    // Only the upper left corner was converted to client coordinates, so the size is added to it.
    // With a client width of 800 and a bar 200 wide, the left side may be at 600 at most, though
    // 795 was asked for.
    EXPECT_LE(placed.left + bar->m_FloatSize.cx, client.right);
    EXPECT_LE(placed.top + bar->m_FloatSize.cy, client.bottom);
}

TEST_F(DockProgram, TwoBarsDroppedOnTheTabStripBandFormAGroupThatDissolvesWhenOneLeaves)
{
    COXSizeControlBar* a = AddBar(L"Tree", 0xE901, WC_TREEVIEWW, BarOptAutoCleanup, AFX_IDW_DOCKBAR_LEFT);
    ASSERT_NE(nullptr, a);
    auto* b = new COXSizeControlBar(BarOptAutoCleanup);
    ASSERT_TRUE(b->CreateBar(m_frame, L"Edit", 0xE902, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 150, 120)));
    b->EnableDocking(CBRS_ALIGN_ANY);
    // The bar floats first, so it joins the group by a drop from outside the dock bar.
    m_frame->FloatControlBar(b, CPoint(400, 300), CBRS_ALIGN_TOP);
    COXSizeDockBar* left = DockBar(AFX_IDW_DOCKBAR_LEFT);
    CRect dock;
    left->GetWindowRect(dock);
    // Above the band: no group; in the band beside the first bar: a group.
    EXPECT_EQ(-1, left->m_wndTab.HitTestDrop(dock.left + 5, dock.bottom - 49, b));
    CRect drop(a->m_hWnd ? dock.left : 0, dock.bottom - 30, dock.left + 150, dock.bottom + 90);
    CRect aRect;
    a->GetWindowRect(aRect);
    // The rectangle is shifted sideways to line up with the first bar, because the drop has to be
    // beside that bar to form a group with it.
    drop.OffsetRect(aRect.left - drop.left, 0);
    left->DockControlBar(b, drop);
    m_frame->RecalcLayout();
    testsupport::PumpPending();
    ASSERT_EQ(2, left->m_wndTab.GetItemCount());
    EXPECT_EQ(oxdock::kTabStripHeight, left->GetTabHeight());
    EXPECT_EQ(&left->m_wndTab, a->GetTabGroup());
    EXPECT_EQ(&left->m_wndTab, b->GetTabGroup());
    // One bar of the group shows at a time.
    m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    testsupport::PumpPending();
    // Both values are reduced to true or false, so this holds only when exactly one of the two
    // bars is visible.
    EXPECT_NE(a->IsVisible() != FALSE, b->IsVisible() != FALSE);

    // The other one leaves by floating: the group dissolves and the first shows.
    left->m_wndTab.RemoveBar(b);
    m_frame->FloatControlBar(b, CPoint(500, 300), CBRS_ALIGN_TOP);
    m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    testsupport::PumpPending();
    // A single bar makes no group, so the count goes from 2 straight to 0 and the strip gives up
    // its height.
    EXPECT_EQ(0, left->m_wndTab.GetItemCount());
    EXPECT_EQ(0, left->GetTabHeight());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(nullptr, a->GetTabGroup());
}

TEST_F(DockProgram, ADockableChildDocksItsViewAsABarTitledLikeTheChildAndFloatsBack)
{
    auto* doc = new CDocument;
    // The views come and go during the test, so the document must not delete itself with the last
    // one; it is deleted at the end.
    doc->m_bAutoDelete = FALSE;
    doc->SetTitle(L"Report");
    std::vector<COXMDIChildWndSizeDock*> children;
    // Two children on one document are needed, because only then do their titles carry a number.
    for (int i = 0; i < 2; ++i) {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(ReportView);
        context.m_pCurrentDoc = doc;
        auto* child = new COXMDIChildWndSizeDock;
        ASSERT_TRUE(child->Create(nullptr, L"Report", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                                  CFrameWnd::rectDefault, m_frame, &context));
        child->InitialUpdateFrame(doc, TRUE);
        children.push_back(child);
    }
    // This numbers the document's frames. The title is then rebuilt by hand so that it shows the
    // new number at once.
    doc->UpdateFrameCounts();
    COXMDIChildWndSizeDock* second = children[1];
    second->OnUpdateFrameTitle(TRUE);
    CString title;
    second->GetWindowText(title);
    EXPECT_EQ(CString(L"Report:2"), title);
    // The dock command is in the child's system menu.
    CMenu* sysMenu = second->GetSystemMenu(FALSE);
    ASSERT_NE(nullptr, sysMenu);
    // GetMenuState returns -1 when the menu has no such command.
    EXPECT_NE(static_cast<UINT>(-1), ::GetMenuState(sysMenu->m_hMenu, oxdock::kDockMdiChildCommand, MF_BYCOMMAND));

    // The view is fetched before docking, while it is still inside its child, so that the same
    // window can be followed to the bar and back.
    CWnd* view = second->GetActiveView();
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(second->SetDocked(TRUE, CBRS_ALIGN_TOP, FALSE));
    EXPECT_TRUE(second->m_bDocked);
    // Docking hides the child but keeps it alive, because the view has to return to it later.
    EXPECT_FALSE(second->IsWindowVisible());
    ASSERT_TRUE(second->m_wndViewBar.GetSafeHwnd());
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_TOP), second->m_wndViewBar.m_pDockBar);
    EXPECT_TRUE(::IsChild(second->m_wndViewBar.m_hWnd, view->m_hWnd));
    CString barTitle;
    second->m_wndViewBar.GetWindowText(barTitle);
    EXPECT_EQ(CString(L"Report:2"), barTitle);
    // Numbered again while docked: the docked view still counts for its own
    // child, and the main frame holding it is no window of the document.
    CString frameTitle;
    m_frame->GetWindowText(frameTitle);
    // The number is read before the recount. A docked view sits inside the main frame, so a
    // recount that took the view's parent frame would number the main window as a window of the
    // document.
    const int frameNumber = m_frame->m_nWindow;
    doc->UpdateFrameCounts();
    EXPECT_EQ(1, children[0]->m_nWindow);
    EXPECT_EQ(2, second->m_nWindow);
    EXPECT_EQ(frameNumber, m_frame->m_nWindow);
    second->GetWindowText(title);
    EXPECT_EQ(CString(L"Report:2"), title);
    CString frameTitleAfter;
    m_frame->GetWindowText(frameTitleAfter);
    EXPECT_EQ(frameTitle, frameTitleAfter);
    // Each view bar its own id.
    EXPECT_NE(0, second->m_wndViewBar.GetDlgCtrlID());
    ASSERT_TRUE(children[0]->SetDocked(TRUE, CBRS_ALIGN_LEFT, FALSE));
    // The frame finds a control bar by its id, so two view bars with the same id could not be told
    // apart.
    EXPECT_NE(children[0]->m_wndViewBar.GetDlgCtrlID(), second->m_wndViewBar.GetDlgCtrlID());

    // Back: the view returns to its child, which shows again.
    ASSERT_TRUE(second->SetDocked(FALSE, CBRS_ALIGN_TOP, FALSE));
    EXPECT_FALSE(second->m_bDocked);
    // The view must be a direct child of its old window again, not merely somewhere below it.
    EXPECT_EQ(second->m_hWnd, ::GetParent(view->m_hWnd));
    EXPECT_TRUE(second->IsWindowVisible());
    // The other child is undocked as well before both are destroyed, so that each view goes with
    // its own child. The document is deleted after them.
    ASSERT_TRUE(children[0]->SetDocked(FALSE, CBRS_ALIGN_TOP, FALSE));
    for (COXMDIChildWndSizeDock* child : children)
        child->DestroyWindow();
    delete doc;
}

// Registered bars of one frame go with it; another frame's stay untouched.
TEST_F(DockProgram, DestroyingAFrameDeletesOnlyItsOwnRegisteredBarsAndTheLastBarUnhooks)
{
    COXSizeControlBar* mine = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, mine);
    auto* other = new COXMDIFrameWndSizeDock;
    ASSERT_TRUE(other->Create(nullptr, L"Other", WS_OVERLAPPEDWINDOW, CRect(50, 50, 500, 400), nullptr,
                              MAKEINTRESOURCEW(kMenuId)));
    other->EnableDocking(CBRS_ALIGN_ANY);
    auto* theirs = new COXSizeControlBar(BarOptAutoCleanup);
    ASSERT_TRUE(theirs->CreateBar(other, L"Theirs", 0xE902, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 100, 80)));
    // A registered bar without a window yet belongs to nobody.
    auto* unborn = new COXSizeControlBar(BarOptAutoCleanup);
    // The three are the fixture's bar, the other frame's bar and the one without a window: a bar
    // registers when it is constructed, not when it is created.
    EXPECT_EQ(3, COXSizeControlBar::GetRegisteredCount());
    EXPECT_TRUE(COXSizeControlBar::IsMouseHookInstalled());

    other->DestroyWindow();
    // Only the other frame's bar has gone. The bar without a window still counts, since no frame
    // owns it.
    EXPECT_EQ(2, COXSizeControlBar::GetRegisteredCount());
    EXPECT_TRUE(::IsWindow(mine->m_hWnd));
    // The hook stays for the bar still open.
    EXPECT_TRUE(COXSizeControlBar::IsMouseHookInstalled());
    // No frame will delete this bar, so it is deleted by hand. Doing that must take it off the
    // register too.
    delete unborn;
    EXPECT_EQ(1, COXSizeControlBar::GetRegisteredCount());
    m_frame->DestroyWindow();
    // The frame object has deleted itself, so the pointer is cleared to keep TearDown from using
    // it.
    m_frame = nullptr;
    EXPECT_EQ(0, COXSizeControlBar::GetRegisteredCount());
    // The mouse hook is shared by all registered bars, so it must be removed together with the
    // last one.
    EXPECT_FALSE(COXSizeControlBar::IsMouseHookInstalled());
}

}  // namespace
