// Headings, corner button and sheet tabs in a real window: sizing by drag,
// best fit, column moving, heading sizes from the corner, tab clicks.
#include "grid/tests/grid_fixture.h"

namespace {

using Log = std::vector<std::string>;

class HeadingTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid.SetColCount(5, FALSE);
        grid.SetRowCount(30, FALSE);
        const wchar_t* names[5] = {L"A", L"B", L"C", L"D", L"E"};
        for (int c = 0; c < 5; c++)
            grid.SetTextAt(c, -1, names[c]);
        Settle();
        grid.m_log.Clear();
    }
    HWND Top() { return Child(UG_TOPHDG_ID); }
    HWND Side() { return Child(UG_SIDEHDG_ID); }
    HWND Corner() { return Child(UG_CNRBTN_ID); }
    // The right edge of a column in the top heading.
    int ColEdge(int col)
    {
        const RECT r = CellRect(col, 0);
        return r.right;
    }
    void Drag(HWND wnd, POINT from, POINT to)
    {
        SendMessageW(wnd, WM_MOUSEMOVE, 0, At(from.x, from.y));
        SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, At(from.x, from.y));
        SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, At(to.x, to.y));
        SendMessageW(wnd, WM_LBUTTONUP, 0, At(to.x, to.y));
        testsupport::PumpPending();
    }
};

}  // namespace

TEST_F(HeadingTest, DraggingAColumnEdgeSizesTheColumn)
{
    const int edge = ColEdge(1);
    Drag(Top(), POINT{edge + 1, 10}, POINT{edge + 31, 10});
    EXPECT_EQ(105, grid.GetColWidth(1));
    EXPECT_EQ(75, grid.GetColWidth(0));
    const Log sized = grid.Only({"OnColSized"});
    ASSERT_FALSE(sized.empty());
    EXPECT_EQ("OnColSized(1,105)", sized.back());
    // Left of the column's left edge: width 0, never negative.
    Drag(Top(), POINT{ColEdge(1) - 2, 10}, POINT{ColEdge(0) - 40, 10});
    EXPECT_EQ(0, grid.GetColWidth(1));
    // The edge of column 0 is now also column 1's: the hidden column is the
    // one dragged open.
    Drag(Top(), POINT{ColEdge(0), 10}, POINT{ColEdge(0) + 50, 10});
    EXPECT_EQ(50, grid.GetColWidth(1));
    EXPECT_EQ(75, grid.GetColWidth(0));
}

TEST_F(HeadingTest, AnEdgeIsArmedOnlyWithinTwoPixels)
{
    const int edge = ColEdge(2);
    for (int d : {-2, 0, 2}) {
        SendMessageW(Top(), WM_MOUSEMOVE, 0, At(edge + d, 10));
        EXPECT_EQ(1, grid.m_topHdg->m_edgeArmed) << d;
        EXPECT_EQ(2, grid.m_topHdg->m_edgeIndex) << d;
    }
    for (int d : {-3, 3}) {
        SendMessageW(Top(), WM_MOUSEMOVE, 0, At(edge + d, 10));
        EXPECT_EQ(0, grid.m_topHdg->m_edgeArmed) << d;
    }
    // Without user sizing nothing is armed and no drag starts.
    grid.SetUserSizing(0);
    Drag(Top(), POINT{edge, 10}, POINT{edge + 40, 10});
    EXPECT_EQ(75, grid.GetColWidth(2));
}

TEST_F(HeadingTest, LiveSizingRepaintsAsItGoesAndOutlineSizingDrawsAFrame)
{
    grid.SetUserSizing(2);
    const int edge = ColEdge(0);
    SendMessageW(Top(), WM_MOUSEMOVE, 0, At(edge, 10));
    SendMessageW(Top(), WM_LBUTTONDOWN, MK_LBUTTON, At(edge, 10));
    SendMessageW(Top(), WM_MOUSEMOVE, MK_LBUTTON, At(edge + 20, 10));
    EXPECT_EQ(95, grid.GetColWidth(0));
    EXPECT_EQ(-1, grid.m_topHdg->m_outline.left);
    SendMessageW(Top(), WM_LBUTTONUP, 0, At(edge + 20, 10));
    grid.SetUserSizing(1);
    SendMessageW(Top(), WM_MOUSEMOVE, 0, At(edge + 20, 10));
    SendMessageW(Top(), WM_LBUTTONDOWN, MK_LBUTTON, At(edge + 20, 10));
    SendMessageW(Top(), WM_MOUSEMOVE, MK_LBUTTON, At(edge + 40, 10));
    EXPECT_EQ(edge + 39, grid.m_topHdg->m_outline.left);
    EXPECT_EQ(edge + 41, grid.m_topHdg->m_outline.right);
    SendMessageW(Top(), WM_LBUTTONUP, 0, At(edge + 40, 10));
    EXPECT_EQ(-1, grid.m_topHdg->m_outline.left);
    EXPECT_EQ(115, grid.GetColWidth(0));
}

TEST_F(HeadingTest, DoubleClickOnAnEdgeFitsTheColumn)
{
    const wchar_t* text = L"a file name much wider than the column";
    grid.SetTextAt(3, 4, text);
    const int edge = ColEdge(3);
    SendMessageW(Top(), WM_MOUSEMOVE, 0, At(edge, 10));
    SendMessageW(Top(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(edge, 10));
    CClientDC dc(&grid);
    RECT r = {0, 0, 0, 0};
    dc.DrawText(text, -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(r.right + 6 + 2, grid.GetColWidth(3));
}

TEST_F(HeadingTest, RowsAndHeadingsAreSizedFromTheirEdges)
{
    // A row's bottom edge in the side heading.
    const RECT row1 = CellRect(-1, 1);
    Drag(Side(), POINT{10, row1.bottom}, POINT{10, row1.bottom + 15});
    EXPECT_EQ(35, grid.GetRowHeight(1));
    // The top heading's bottom edge: the heading row and the heading grow.
    const int height = grid.m_sheet->m_topHdgHeight;
    Drag(Top(), POINT{30, height - 1}, POINT{30, height + 14});
    EXPECT_EQ(height + 15, grid.m_sheet->m_topHdgHeight);
    RECT top;
    GetClientRect(Top(), &top);
    EXPECT_EQ(height + 15, top.bottom);
    EXPECT_EQ(Log({"OnTopHdgSized(" + std::to_string(height + 15) + ")"}), grid.Only({"OnTopHdgSized"}));
    // The side heading's right edge.
    const int width = grid.m_sheet->m_sideHdgWidth;
    Drag(Side(), POINT{width - 1, 5}, POINT{width + 19, 5});
    EXPECT_EQ(width + 20, grid.m_sheet->m_sideHdgWidth);
}

TEST_F(HeadingTest, TheCornerButtonSizesBothHeadings)
{
    RECT corner;
    GetClientRect(Corner(), &corner);
    // The bottom edge: the top heading's height, live.
    Drag(Corner(), POINT{10, corner.bottom - 2}, POINT{10, 45});
    EXPECT_EQ(45, grid.m_sheet->m_topHdgHeight);
    GetClientRect(Corner(), &corner);
    EXPECT_EQ(45, corner.bottom);
    EXPECT_EQ(Log({"OnCornerLClicked(1,1)", "OnTopHdgSized(45)", "OnCornerLClicked(0,1)"}),
              grid.Only({"OnCornerLClicked", "OnTopHdgSized", "OnSideHdgSized"}));
    // The right edge (it wins in the bottom-right corner) sizes the side heading.
    grid.m_log.Clear();
    Drag(Corner(), POINT{corner.right - 1, corner.bottom - 1}, POINT{90, corner.bottom - 1});
    EXPECT_EQ(90, grid.m_sheet->m_sideHdgWidth);
    EXPECT_EQ(45, grid.m_sheet->m_topHdgHeight);
    RECT side;
    GetClientRect(Side(), &side);
    EXPECT_EQ(90, side.right);
    // Above the window: height 0. A plain click reports processed 0.
    GetClientRect(Corner(), &corner);
    Drag(Corner(), POINT{10, corner.bottom - 1}, POINT{10, -20});
    EXPECT_EQ(0, grid.m_sheet->m_topHdgHeight);
    grid.SetTopHdgHeight(20);
    testsupport::PumpPending();
    grid.m_log.Clear();
    SendMessageW(Corner(), WM_MOUSEMOVE, 0, At(5, 5));
    Click(Corner(), POINT{5, 5});
    EXPECT_EQ(Log({"OnCornerLClicked(1,0)", "OnCornerLClicked(0,0)"}), grid.Only({"OnCornerLClicked"}));
}

TEST_F(HeadingTest, ColumnsMoveOnlyWhenDroppedOnAPlace)
{
    grid.m_sheet->m_colMovingEnabled = 1;
    // Press and release on a heading without moving: asked with -1, no move.
    const POINT b = {CellRect(1, 0).left + 10, 10};
    Click(Top(), b);
    EXPECT_EQ(Log({"OnCanMoveCol(1,-1)"}), grid.Only({"OnCanMoveCol", "OnColMoved"}));
    EXPECT_STREQ(L"B", grid.GetTextAt(1, -1));
    // Drag A onto the right half of C: it lands after C.
    grid.m_log.Clear();
    const RECT c = CellRect(2, 0);
    SendMessageW(Top(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    SendMessageW(Top(), WM_MOUSEMOVE, MK_LBUTTON, At(c.right - 5, 10));
    EXPECT_EQ(3, grid.m_topHdg->m_moveTarget);
    SendMessageW(Top(), WM_LBUTTONUP, 0, At(c.right - 5, 10));
    testsupport::PumpPending();
    EXPECT_EQ(Log({"OnCanMoveCol(0,2)", "OnColMoved(0,2)"}), grid.Only({"OnCanMoveCol", "OnColMoved"}));
    EXPECT_STREQ(L"B", grid.GetTextAt(0, -1));
    EXPECT_STREQ(L"C", grid.GetTextAt(1, -1));
    EXPECT_STREQ(L"A", grid.GetTextAt(2, -1));
    EXPECT_EQ(-1, grid.m_topHdg->m_moveSource);
}

TEST_F(HeadingTest, ASheetTabClickSwitchesTheSheet)
{
    grid.SetSheetCount(3);
    grid.m_tabsSelectSheets = true;
    CUGTab* tabs = grid.m_tab;
    const wchar_t* labels[3] = {L"Sheet 1", L"Sheet 2", L"Sheet 3"};
    for (int i = 0; i < 3; i++) {
        tabs->m_labels[i] = labels[i];
        tabs->m_widths[i] = 60;
        tabs->m_ids[i] = i;
        tabs->m_backColors[i] = RGB(220, 220, 220);
        tabs->m_selBackColors[i] = RGB(255, 255, 255);
    }
    tabs->m_tabCount = 3;
    tabs->SetTabWidth(300);
    testsupport::PumpPending();
    HWND strip = Child(UG_TAB_ID);
    RECT rect;
    GetClientRect(strip, &rect);
    EXPECT_GE(rect.right, 300);
    ASSERT_GT(rect.bottom, 0);
    // The second tab starts one tab width after the tab scroll bar.
    const int x = tabs->m_scrollWidth + 60 + 25;
    Click(strip, POINT{x, rect.bottom / 2});
    testsupport::PumpPending();
    EXPECT_EQ(Log({"OnTabSelected(1)"}), grid.Only({"OnTabSelected"}));
    EXPECT_EQ(1, tabs->m_currentTab);
    EXPECT_EQ(1, grid.GetCurrentSheet());
    EXPECT_EQ(300, grid.m_sheet->m_tabWidth);  // the new sheet keeps the strip
    // A click on no tab selects nothing.
    grid.m_log.Clear();
    Click(strip, POINT{tabs->m_scrollWidth + 3 * 60 + 30, rect.bottom / 2});
    EXPECT_TRUE(grid.Only({"OnTabSelected"}).empty());
    const std::wstring path = testsupport::SaveWindowPng(grid.GetSafeHwnd(), L"grid_sheet_tabs");
    EXPECT_FALSE(path.empty());
}

// F1 over any part of the grid asks for help only when the application gave
// that place a help id: id 0 means "no help", never a help file opened at its
// contents.
TEST_F(HeadingTest, HelpIsRequestedOnlyForAHelpIdOtherThanZero)
{
    grid.SetSheetCount(2);
    grid.m_tab->m_tabCount = 2;
    grid.m_tab->SetTabWidth(200);
    testsupport::PumpPending();
    CWinApp app(L"help");
    CWinApp* previous = CWinApp::FwSetApp(&app);
    const int parts[] = {UG_GRID_ID, UG_TOPHDG_ID, UG_SIDEHDG_ID, UG_TAB_ID, UG_VSCROLL_ID};
    for (int id : {0, 7}) {
        grid.m_helpId = id;
        for (int part : parts) {
            SCOPED_TRACE(part);
            HWND wnd = Child(part);
            ASSERT_NE(nullptr, wnd);
            RECT r;
            GetWindowRect(wnd, &r);
            HELPINFO info = {};
            info.cbSize = sizeof(info);
            info.iContextType = HELPINFO_WINDOW;
            info.hItemHandle = wnd;
            info.MousePos = POINT{r.left + 3, r.top + 3};
            const int before = app.m_nHelpRequests;
            SendMessageW(wnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            EXPECT_EQ(id != 0 ? before + 1 : before, app.m_nHelpRequests);
            if (id != 0) {
                EXPECT_EQ(7u, app.m_dwLastHelpData);
            }
        }
    }
    CWinApp::FwSetApp(previous);
}
