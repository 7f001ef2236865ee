// The control in a real window under Xvfb: creation of the child windows,
// layout, and the notification order of moves and scrolling.
#include <gtest/gtest.h>

#include "grid/tests/recording_grid.h"
#include "tests/support/support.h"

namespace {

using Log = std::vector<std::string>;

// The buffer starts empty, so a failed GetClassNameW, for example on a null handle, gives an empty
// name and the comparison in the test fails instead of reading garbage. A name longer than 63
// characters comes back cut.
std::wstring ClassOf(HWND wnd)
{
    wchar_t name[64] = L"";
    GetClassNameW(wnd, name, 64);
    return name;
}

// Compares a window's outer rectangle with one given in the client coordinates of `parent`, which
// is how the sheet's layout rectangles are expressed.
bool SameRect(HWND child, HWND parent, const RECT& expected)
{
    RECT r;
    GetWindowRect(child, &r);
    // A null source window means screen coordinates. The RECT is passed as two points, so both
    // corners are mapped in one call.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r.left == expected.left && r.top == expected.top && r.right == expected.right && r.bottom == expected.bottom;
}

class GridWindowTest : public ::testing::Test {
protected:
    // One host for all tests: under Xvfb without a window manager, Wine takes
    // about two seconds to hide or destroy a shown top-level window.
    static void SetUpTestSuite()
    {
        // If CreateEx fails, the object stays without a window and the function just returns. The
        // handle check in SetUp then fails each test before it can use the host.
        sm_host = new CWnd;
        if (!sm_host->CreateEx(0, nullptr, L"grid host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420, nullptr,
                               nullptr))
            return;
        testsupport::ActivateForTest(sm_host->GetSafeHwnd());
    }
    static void TearDownTestSuite()
    {
        // The window goes before its CWnd object, and the pump afterwards lets the messages left
        // by the destruction run before the next suite.
        sm_host->DestroyWindow();
        delete sm_host;
        sm_host = nullptr;
        testsupport::PumpPending();
    }
    // Gives each test a fresh grid of 500 by 300 pixels with id 1000. The layout tests calculate
    // with these numbers, so a change of `rect` changes their expected values. The pump lets the
    // first layout and painting finish before the test body starts.
    void SetUp() override
    {
        ASSERT_NE(nullptr, sm_host->GetSafeHwnd());
        const RECT rect = {10, 10, 510, 310};
        ASSERT_TRUE(grid.CreateGrid(WS_CHILD | WS_VISIBLE, rect, sm_host, 1000));
        testsupport::PumpPending();
    }
    void TearDown() override
    {
        // The window is destroyed while the `grid` member is still alive, so messages sent during
        // destruction still reach a complete object.
        grid.DestroyWindow();
        testsupport::PumpPending();
    }
    // Columns and rows through the recording source and cell type.
    void Fill(int cols, long rows)
    {
        // The counts come first so that every cell written below exists, and the recorders are in
        // place before the texts are set. Each text is column * 1000 + row, so cell (1,2) holds
        // "1002"; the texts stay distinct up to 1000 rows.
        grid.SetColCount(cols, TRUE);
        grid.SetRowCount(rows, TRUE);
        grid.UseRecorders();
        for (long r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++)
                grid.SetTextAt(c, r, CString(std::to_wstring(c * 1000 + r).c_str()));
        // A known start: the current cell is (0,0) and everything is painted. The log is cleared
        // last, so a test sees just the notifications of its own calls, counted from that cell.
        grid.SetCurrentCell(0, 0);
        grid.RedrawAll();
        testsupport::PumpPending();
        grid.m_log.Clear();
    }
    HWND Child(int id) const { return GetDlgItem(grid.GetSafeHwnd(), id); }

    static CWnd* sm_host;
    RecordingGrid grid;
};

CWnd* GridWindowTest::sm_host = nullptr;

}  // namespace

// Reads the log of the creation that SetUp has already done, then checks each child window by its
// id, its C++ object and its visibility.
TEST_F(GridWindowTest, CreateGridMakesEveryChildWindowAndSetsUpInOrder)
{
    EXPECT_EQ(Log({"OnInitialSetup", "OnSetupComplete", "OnSheetInit(0)"}),
              grid.Only({"OnInitialSetup", "OnSetupComplete", "OnSheetInit"}));
    EXPECT_TRUE(grid.GetStyle() & WS_CLIPCHILDREN);
    EXPECT_EQ(1, grid.m_sheet->m_paintingEnabled);
    struct Expected {
        int id;
        CWnd* object;
        bool visible;
    };
    // The two editors exist from the start but stay hidden until an edit begins; the other
    // children are visible at once, even with no columns or rows filled in.
    const Expected children[] = {
        {UG_GRID_ID, grid.m_grid, true},
        {UG_TOPHDG_ID, grid.m_topHdg, true},
        {UG_SIDEHDG_ID, grid.m_sideHdg, true},
        {UG_CNRBTN_ID, grid.m_cnrBtn, true},
        {UG_TAB_ID, grid.m_tab, true},
        {UG_VSCROLL_ID, grid.m_vScroll, true},
        {UG_HSCROLL_ID, grid.m_hScroll, true},
        {UG_EDIT_ID, &grid.m_editCtrl, false},
        {UG_MASKEDEDIT_ID, &grid.m_maskedEditCtrl, false},
    };
    for (const Expected& e : children) {
        HWND child = Child(e.id);
        ASSERT_NE(nullptr, child) << "id " << e.id;
        EXPECT_EQ(e.object->GetSafeHwnd(), child) << "id " << e.id;
        // FromHandlePermanent returns just objects really attached to the handle, not a temporary
        // wrapper, so this proves that messages of the child reach the grid's own object.
        EXPECT_EQ(e.object, CWnd::FromHandlePermanent(child)) << "id " << e.id;
        EXPECT_EQ(e.visible, IsWindowVisible(child) != FALSE) << "id " << e.id;
    }
    // Compares the first nine characters alone, so a class name that merely begins with
    // "ScrollBar" passes too.
    EXPECT_EQ(L"ScrollBar", ClassOf(Child(UG_VSCROLL_ID)).substr(0, 9));
    EXPECT_TRUE(GetWindowLongW(Child(UG_VSCROLL_ID), GWL_STYLE) & SBS_VERT);
    // SBS_HORZ is zero and can't be tested as a bit; a horizontal bar shows itself by the lack of
    // SBS_VERT.
    EXPECT_FALSE(GetWindowLongW(Child(UG_HSCROLL_ID), GWL_STYLE) & SBS_VERT);
    // The mask drops bits 8 to 15 and keeps the rest. What remains must be exactly WS_CHILD,
    // ES_AUTOVSCROLL and ES_MULTILINE, so an added border or WS_VISIBLE would fail here.
    EXPECT_EQ(0x40000044u, (DWORD)GetWindowLongW(Child(UG_EDIT_ID), GWL_STYLE) & 0xFFFF00FF);
    EXPECT_TRUE(GetWindowLongW(Child(UG_MASKEDEDIT_ID), GWL_STYLE) & ES_AUTOHSCROLL);
    EXPECT_EQ(nullptr, grid.m_hint->GetSafeHwnd()) << "the hint waits for the first scroll that shows one";
    // 5 is DLGC_WANTARROWS (1) plus DLGC_WANTALLKEYS (4): inside a dialog the grid gets the keys
    // itself instead of losing them to dialog navigation.
    EXPECT_EQ(5, grid.SendMessage(WM_GETDLGCODE));
}

TEST_F(GridWindowTest, TheFirstTrackedScrollMakesTheHintAndTwoGridsShareItsClass)
{
    RecordingGrid second;
    const RECT rect = {10, 320, 200, 380};
    ASSERT_TRUE(second.CreateGrid(WS_CHILD | WS_VISIBLE, rect, sm_host, 1001));
    // The second pass creates its hint when the window class is already registered by the first,
    // which must not make the creation fail.
    for (RecordingGrid* g : {&grid, &second}) {
        g->SetColCount(2, TRUE);
        g->SetRowCount(50, TRUE);
        g->m_sheet->m_vScrollHintEnabled = 1;
        // Tracking the thumb creates and shows the hint; SB_THUMBPOSITION, sent when the thumb is
        // let go, hides it again but leaves its window in existence.
        g->m_vScroll->OnScroll(SB_THUMBTRACK, 3);
        // The hint is a top-level tool window of its own class, shown.
        const HWND hint = g->m_hint->GetSafeHwnd();
        ASSERT_NE(nullptr, hint);
        EXPECT_EQ(L"HintWnd", ClassOf(hint));
        EXPECT_EQ(nullptr, GetParent(hint));
        EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        EXPECT_TRUE(IsWindowVisible(hint));
        g->m_vScroll->OnScroll(SB_THUMBPOSITION, 3);
        EXPECT_FALSE(IsWindowVisible(hint));
    }
    second.DestroyWindow();
}

TEST_F(GridWindowTest, ChildWindowsSitWhereTheLayoutPutThem)
{
    Fill(5, 30);  // 375 pixels of columns fit in 460; 600 pixels of rows do not
    CUGGridInfo* s = grid.m_sheet;
    HWND self = grid.GetSafeHwnd();
    // The child windows are compared with the rectangles stored in the sheet, so a layout that is
    // calculated but not applied to the windows fails here.
    EXPECT_TRUE(SameRect(Child(UG_GRID_ID), self, s->m_gridRect));
    EXPECT_TRUE(SameRect(Child(UG_TOPHDG_ID), self, s->m_topHdgRect));
    EXPECT_TRUE(SameRect(Child(UG_SIDEHDG_ID), self, s->m_sideHdgRect));
    EXPECT_TRUE(SameRect(Child(UG_CNRBTN_ID), self, s->m_cornerRect));
    EXPECT_TRUE(SameRect(Child(UG_VSCROLL_ID), self, s->m_vScrollRect));
    EXPECT_TRUE(SameRect(Child(UG_HSCROLL_ID), self, s->m_hScrollRect));
    EXPECT_GT(s->m_vScrollRect.right - s->m_vScrollRect.left, 0);
    EXPECT_EQ(0, s->m_hScrollRect.bottom - s->m_hScrollRect.top);
    // 40 is the side heading's width and 20 the top heading's height. The horizontal bar takes no
    // height here, so 280 pixels remain, which is 14 rows of 20.
    EXPECT_EQ(500 - 40 - s->m_vScrollWidth, s->m_gridWidth);
    EXPECT_EQ(300 - 20, s->m_gridHeight);
    // More columns than fit: the horizontal bar comes.
    grid.SetColCount(12, TRUE);
    // Twelve columns of 75 pixels make 900, more than the 460 available. The pump lets the new
    // layout reach the windows before they are measured.
    testsupport::PumpPending();
    EXPECT_GT(s->m_hScrollRect.bottom - s->m_hScrollRect.top, 0);
    EXPECT_TRUE(SameRect(Child(UG_HSCROLL_ID), self, s->m_hScrollRect));
    // No rows: the vertical bar goes.
    grid.SetRowCount(0, TRUE);
    testsupport::PumpPending();
    EXPECT_EQ(0, s->m_vScrollRect.right - s->m_vScrollRect.left);
}

// Sheets added before the grid has a window are drawn like those added
// after: once the window exists, switching to one lays it out and paints it.
TEST_F(GridWindowTest, SheetsAddedBeforeTheWindowAreLaidOutAndPaintedWhenSelected)
{
    // This grid has no window while its sheets are added. Sheet 2 gets a side heading of 80
    // instead of 40, so its layout differs visibly from that of the sheet shown first.
    RecordingGrid early;
    ASSERT_EQ(UG_SUCCESS, early.SetSheetCount(3));
    early.m_sheets[2]->m_sideHdgWidth = 80;
    const RECT rect = {10, 320, 510, 400};
    ASSERT_TRUE(early.CreateGrid(WS_CHILD | WS_VISIBLE, rect, sm_host, 1001));
    testsupport::PumpPending();
    ASSERT_EQ(UG_SUCCESS, early.SelectSheet(2));
    testsupport::PumpPending();
    EXPECT_EQ(1, early.m_sheet->m_paintingEnabled);
    RECT cells;
    // Asks the real child window for its place and not the sheet's stored rectangle, so a
    // selection that recalculates without moving the window is noticed.
    GetWindowRect(early.m_grid->GetSafeHwnd(), &cells);
    MapWindowPoints(nullptr, early.GetSafeHwnd(), reinterpret_cast<POINT*>(&cells), 2);
    EXPECT_EQ(80, cells.left) << "the cell area moved for the sheet's own side heading";
    early.DestroyWindow();
    testsupport::PumpPending();
}

TEST_F(GridWindowTest, SizeLeavesRedrawEnabled)
{
    // Redraw is switched off by hand first: the size handling itself must turn it on again, not
    // merely leave it alone. No rows are filled in, so no vertical bar narrows the 360 pixels.
    grid.m_redrawEnabled = 0;
    grid.MoveWindow(10, 10, 400, 250);
    testsupport::PumpPending();
    EXPECT_EQ(1, grid.m_redrawEnabled);
    EXPECT_EQ(400 - 40, grid.m_sheet->m_gridWidth);
}

TEST_F(GridWindowTest, MovesNotifyInOrderAndScrollTheBar)
{
    Fill(5, 30);  // 14 rows of 20 pixels are fully visible
    ASSERT_EQ(UG_SUCCESS, grid.SetCurrentCell(1, 1));
    // The column is reported before the row, and for each the data source hears of it before the
    // control. OnCellChange follows once both are known, then the old cell type loses the focus
    // before the new one gets it. OnViewChange comes last.
    EXPECT_EQ(
        Log({"DS::OnColChange(0,1)", "OnColChange(0,1)", "DS::OnRowChange(0,1)", "OnRowChange(0,1)",
             "OnCellChange(0,1,0,1)", "Type::OnKillFocus(0,0)", "Type::OnSetFocus(1,1)", "Type::OnViewChange(1,1)"}),
        grid.Only({"DS::On", "OnColChange", "OnRowChange", "OnCellChange", "OnTopRowChange", "OnScrolled", "Type::"}));
    EXPECT_EQ(14, grid.GetBottomRow());  // the first row that does not fit (set by painting)

    // Down past the last visible row: the view follows, and the vertical bar
    // reports its move while the windows are refreshed.
    grid.SetCurrentRow(13);
    grid.m_log.Clear();
    ASSERT_EQ(UG_SUCCESS, grid.StepCurrentRow(UG_STEP_FORWARD));
    EXPECT_EQ(1, grid.GetTopRow());
    // OnColChange is in the filter to prove its absence, as the column stays the same. OnScrolled
    // carries 6 for the vertical bar and, as the next test shows, 5 for the horizontal one.
    EXPECT_EQ(Log({"OnRowChange(13,14)", "OnCellChange(1,1,13,14)", "OnTopRowChange(0,1)", "Type::OnKillFocus(1,13)",
                   "Type::OnSetFocus(1,14)", "OnScrolled(6,0->1)", "Type::OnViewChange(1,14)"}),
              grid.Only({"OnColChange", "OnRowChange", "OnCellChange", "OnTopRowChange", "OnScrolled", "Type::"}));
    SCROLLINFO si = {sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    // The bars are windows of their own, so they are asked with SB_CTL. GetScrollInfo needs the
    // size and mask already set in `si`.
    GetScrollInfo(Child(UG_VSCROLL_ID), SB_CTL, &si);
    EXPECT_EQ(1, si.nPos);
}

TEST_F(GridWindowTest, ScrollingThroughTheControlsCalls)
{
    // Eight columns of 75 pixels make 600, wider than the cell area, so the left column can move
    // as well as the top row.
    Fill(8, 100);
    ASSERT_EQ(UG_SUCCESS, grid.SetTopRow(10));
    // OnCanViewMove is asked before the view changes. OnRowChange is in the filter because it must
    // not appear: setting the top row leaves the current cell alone.
    EXPECT_EQ(
        Log({"OnCanViewMove(0,0,0,10)", "OnTopRowChange(0,10)", "OnScrolled(6,0->10)", "Type::OnViewChange(0,0)"}),
        grid.Only({"OnCanViewMove", "OnTopRowChange", "OnLeftColChange", "OnScrolled", "Type::", "OnRowChange"}));
    grid.m_log.Clear();
    ASSERT_EQ(UG_SUCCESS, grid.SetLeftCol(2));
    EXPECT_EQ(Log({"OnLeftColChange(0,2)", "OnScrolled(5,0->2)", "Type::OnViewChange(0,0)"}),
              grid.Only({"OnTopRowChange", "OnLeftColChange", "OnScrolled", "Type::"}));
    SCROLLINFO si = {sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(Child(UG_HSCROLL_ID), SB_CTL, &si);
    EXPECT_EQ(2, si.nPos);
    GetScrollInfo(Child(UG_VSCROLL_ID), SB_CTL, &si);
    EXPECT_EQ(10, si.nPos);
    EXPECT_EQ(0, si.nMin);
    const int page = grid.m_sheet->m_gridHeight / grid.m_sheet->m_defaultRowHeight;
    // Windows lets the thumb go as far as nMax - nPage + 1. With a page of 13 and a last top row
    // of 87, nMax is 99 and the thumb stops at 99 - 13 + 1 = 87, exactly the last top row.
    EXPECT_EQ(grid.m_sheet->m_maxTopRow + page - 1, si.nMax);
    EXPECT_EQ(page, (int)si.nPage);
}

TEST_F(GridWindowTest, ScrollMessagesMoveTheView)
{
    Fill(5, 100);
    HWND vbar = Child(UG_VSCROLL_ID);
    // Five columns need no horizontal bar, so a page is 14 rows and the top row goes from 0 to 14.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), (LPARAM)vbar);
    EXPECT_EQ(14, grid.GetTopRow());
    EXPECT_EQ(UG_MOVE_SCROLL, grid.m_sheet->m_moveKind);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), (LPARAM)vbar);
    EXPECT_EQ(15, grid.GetTopRow());
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), (LPARAM)vbar);
    EXPECT_EQ(grid.m_sheet->m_maxTopRow, grid.GetTopRow());
    // Thumb tracking moves the rows only in thumb mode 1.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), (LPARAM)vbar);
    EXPECT_EQ(grid.m_sheet->m_maxTopRow, grid.GetTopRow());
    // The dragged row is remembered although the view stays put; the release below then moves the
    // view there.
    EXPECT_EQ(40, grid.m_vScroll->m_trackingRow);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), (LPARAM)vbar);
    EXPECT_EQ(40, grid.GetTopRow());
    grid.SetVScrollThumbMode(1);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 20), (LPARAM)vbar);
    EXPECT_EQ(20, grid.GetTopRow());
    // The current cell stays where it was: scrolling moves only the view.
    EXPECT_EQ(0, grid.GetCurrentRow());
}

TEST_F(GridWindowTest, ManyRowsScaleTheVerticalBar)
{
    grid.SetColCount(2, FALSE);
    // With 14 rows in view, 5014 rows leave 5000 as the last top row. The bar has 1000 steps for
    // them, so a step is 5 rows and thumb position 500 means row 2500.
    grid.SetRowCount(5014, TRUE);
    testsupport::PumpPending();
    EXPECT_EQ(5000, grid.m_sheet->m_maxTopRow);
    SCROLLINFO si = {sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(Child(UG_VSCROLL_ID), SB_CTL, &si);
    EXPECT_EQ(0, si.nMin);
    EXPECT_EQ(1000, si.nMax);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), (LPARAM)Child(UG_VSCROLL_ID));
    EXPECT_EQ(2500, grid.GetTopRow());

    // Five rows make one thumb step: the bar is drawn again (it asks its
    // parent for its colours) only when a scroll moves the thumb.
    int barPaints = 0;
    // The lambda can't capture, since it must convert to a plain function pointer; the counter
    // travels in the subclass data instead. Each message is passed on, so the grid behaves as
    // without the subclass.
    const SUBCLASSPROC count = [](HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) -> LRESULT {
        if (message == WM_CTLCOLORSCROLLBAR)
            ++*reinterpret_cast<int*>(data);
        return DefSubclassProc(wnd, message, wParam, lParam);
    };
    ASSERT_TRUE(SetWindowSubclass(grid.GetSafeHwnd(), count, 1, (DWORD_PTR)&barPaints));
    struct Step {
        long top;
        int pos;
        bool drawn;
    };
    // The order matters, as each step starts from the thumb the previous one left. 2501 / 5 and
    // 2504 / 5 both round down to 500, where the thumb already is; 2505 gives 501, and 2500 goes
    // back to 500, so these two draw.
    const Step steps[] = {{2501, 500, false}, {2504, 500, false}, {2505, 501, true}, {2500, 500, true}};
    for (const Step& step : steps) {
        barPaints = 0;
        grid.SetTopRow(step.top);
        GetScrollInfo(Child(UG_VSCROLL_ID), SB_CTL, &si);
        EXPECT_EQ(step.pos, si.nPos) << step.top;
        EXPECT_EQ(step.drawn, barPaints > 0) << step.top;
    }
    // The subclass holds the address of a local variable, so it must go before the function
    // returns and TearDown destroys the window.
    RemoveWindowSubclass(grid.GetSafeHwnd(), count, 1);
}

TEST_F(GridWindowTest, BeginEditShowsTheEditorOverTheCell)
{
    Fill(3, 5);
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 2, 0));
    HWND editor = grid.m_editCtrl.GetSafeHwnd();
    // At creation the editor was a child of the control; an edit makes it a child of the cell
    // window, so its position is measured there.
    EXPECT_EQ(editor, GetDlgItem(grid.m_grid->GetSafeHwnd(), UG_EDIT_ID));
    EXPECT_TRUE(IsWindowVisible(editor));
    CString text;
    grid.m_editCtrl.GetWindowText(text);
    EXPECT_EQ(CString(L"1002"), text);
    RECT cell;
    grid.GetCellRect(1, 2, &cell);
    // The editor ends one pixel short of the cell's right and bottom edges.
    EXPECT_TRUE(
        SameRect(editor, grid.m_grid->GetSafeHwnd(), RECT{cell.left, cell.top, cell.right - 1, cell.bottom - 1}));
    // Finishing stores the text in the cell being edited and hides the editor, but the editor's
    // window remains.
    EXPECT_EQ(1, grid.FinishEdit(L"edited", FALSE, FALSE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(editor));
    EXPECT_STREQ(L"edited", grid.GetTextAt(1, 2));
}

TEST_F(GridWindowTest, PopupMenuRemembersWhereItOpenedForItsCommands)
{
    Fill(3, 5);
    grid.EnablePopupMenu(1);
    grid.AddPopupMenuItem(5000, L"Media details");
    grid.AddPopupMenuItem(5001, L"Select Audio 0");
    // The menu loop is modal: a timer inside it closes the menu.
    static bool closed;
    // A timer procedure gets no user data, so the flag has to be static, and it is reset because
    // it would survive a repeated run of the test in one process.
    closed = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        closed = true;
        EndMenu();
    });
    POINT pt = {100, 100};
    grid.ClientToScreen(&pt);
    const int result = grid.ShowPopupMenu(2, 3, pt, UG_SECTION_GRID);
    // The timer repeats, so it has to be stopped once the menu has closed.
    KillTimer(nullptr, timer);
    EXPECT_EQ(UG_SUCCESS, result);
    EXPECT_TRUE(closed);
    // The command arrives after the menu is gone, yet the log shows column 2 and row 3 from
    // ShowPopupMenu. Id 5 is not one of the added items and leaves no entry.
    grid.SendMessage(WM_COMMAND, MAKEWPARAM(5001, 0), 0);
    grid.SendMessage(WM_COMMAND, MAKEWPARAM(5, 0), 0);
    EXPECT_EQ(Log({"OnMenuCommand(2,3,1,5001)"}), grid.Only({"OnMenuCommand"}));
}

// Saves a picture of the host for a person to look at; the test checks just that a file path came
// back, not what the picture shows. Row -1 holds the column headings.
TEST_F(GridWindowTest, Screenshot)
{
    Fill(5, 30);
    grid.SetTextAt(0, -1, L"Index");
    grid.SetTextAt(1, -1, L"Input File");
    grid.SetCurrentCell(1, 2);
    grid.RedrawAll();
    testsupport::PumpPending();
    const std::wstring path = testsupport::SaveWindowPng(sm_host->GetSafeHwnd(), L"grid_part1");
    EXPECT_FALSE(path.empty());
}

TEST_F(GridWindowTest, FindAndReplace)
{
    grid.SetColCount(3, TRUE);
    grid.SetRowCount(5, TRUE);
    grid.SetTextAt(0, 0, L"apple");
    grid.SetTextAt(1, 1, L"Apple pie");
    grid.SetTextAt(2, 2, L"grape");
    grid.SetTextAt(0, 3, L"APPLE");
    grid.SetFindInAllColumns(TRUE);
    // The dialog deletes itself when its window goes (with the host).
    CFindReplaceDialog* dialog = new CFindReplaceDialog;
    ASSERT_TRUE(dialog->Create(FALSE, L"apple", L"apple apple", FR_DOWN, sm_host));
    grid.SetFindDialog(dialog);
    const UINT findMessage = RegisterWindowMessageW(FINDMSGSTRINGW);
    // Sends the dialog's own structure with chosen flags in place of the user's clicks.
    // SendMessage returns after the grid has handled it, so the results can be checked at once.
    auto send = [&](DWORD flags) {
        dialog->m_fr.Flags = flags;
        return grid.SendMessage(findMessage, 0, (LPARAM)&dialog->m_fr);
    };

    // Find next: the whole-word search is off, the case is ignored.
    grid.SetCurrentCell(2, 2);
    EXPECT_EQ(0, send(FR_DOWN | FR_FINDNEXT));
    EXPECT_EQ(0, grid.GetCurrentCol());
    EXPECT_EQ(3, grid.GetCurrentRow());

    // Replace touches only a current cell that matches, and only what matched.
    grid.SetCurrentCell(2, 2);
    EXPECT_EQ(0, send(FR_DOWN | FR_REPLACE));
    EXPECT_STREQ(L"grape", grid.GetTextAt(2, 2));
    EXPECT_EQ(3, grid.GetCurrentRow());  // moved on to the next match
    EXPECT_EQ(0, send(FR_DOWN | FR_REPLACE));
    EXPECT_STREQ(L"apple apple", grid.GetTextAt(0, 3));

    // Replace All: one pass; a replacement that still matches is not
    // replaced again and again.
    EXPECT_EQ(0, send(FR_DOWN | FR_REPLACEALL));
    EXPECT_STREQ(L"apple apple", grid.GetTextAt(0, 0));
    EXPECT_STREQ(L"apple apple pie", grid.GetTextAt(1, 1));
    EXPECT_STREQ(L"apple apple apple apple", grid.GetTextAt(0, 3));  // each "apple" of "apple apple"
    EXPECT_STREQ(L"grape", grid.GetTextAt(2, 2));

    // Nothing found: the box says so.
    testsupport::MessageBoxAnswers boxes;
    boxes.Expect(L"Item not found", IDOK);
    // Writes into the dialog's own search buffer, which the grid reads through the structure; the
    // new word is shorter than the one already there.
    lstrcpyW(dialog->m_fr.lpstrFindWhat, L"kiwi");
    EXPECT_EQ(0, send(FR_DOWN | FR_FINDNEXT | FR_MATCHCASE));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(L"Not Found", boxes.Shown()[0].caption);

    // The closing dialog announces itself with FR_DIALOGTERM. The grid answers 1 instead of 0 and
    // drops its pointer, since the dialog object is about to delete itself.
    EXPECT_EQ(1, send(FR_DIALOGTERM));
    EXPECT_EQ(nullptr, grid.m_findDialog);
}

TEST_F(GridWindowTest, AutoSizeFitsTheWidestText)
{
    grid.SetColCount(3, TRUE);
    grid.SetRowCount(4, TRUE);
    const wchar_t* longText = L"a rather long file name.avi";
    grid.SetTextAt(1, 2, longText);
    grid.SetTextAt(1, 0, L"short");
    grid.SetTextAt(1, -1, L"Input File");
    ASSERT_EQ(UG_SUCCESS, grid.AutoSizeColumns(1, 1, 20, 1));
    // The widest text as the same DC measures it, plus the cell's 6 pixels
    // of margin and 2 more.
    CClientDC dc(&grid);
    RECT r = {0, 0, 0, 0};
    dc.DrawText(longText, -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(r.right - r.left + 6 + 2, grid.GetColWidth(1));
    // Column 0 was not part of the request and keeps the default width of 75.
    EXPECT_EQ(75, grid.GetColWidth(0));
}

namespace {
// Doubles its parameter, so the 42 for 21 proves that the parameter arrives and that the result
// travels back through SendMessage.
class MessageType : public CUGCellType {
public:
    int OnCellTypeMessage(LPARAM param) override { return (int)param * 2; }
};
}  // namespace

TEST_F(GridWindowTest, CellTypeMessageReachesTheRegisteredType)
{
    static MessageType type;  // outlives the grid's window
    const int id = grid.RegisterCellType(&type);
    EXPECT_EQ(42, grid.SendMessage(UG_CELLTYPE_MESSAGE, (WPARAM)id, 21));
    EXPECT_EQ(0, grid.SendMessage(UG_CELLTYPE_MESSAGE, 77, 21));  // no such type: the normal one
}

TEST_F(GridWindowTest, PaintingOffStillValidates)
{
    // A window left invalid would be sent WM_PAINT over and over.
    grid.m_sheet->m_paintingEnabled = 0;
    const HWND windows[] = {grid.GetSafeHwnd(),   Child(UG_GRID_ID),   Child(UG_TOPHDG_ID),
                            Child(UG_SIDEHDG_ID), Child(UG_CNRBTN_ID), Child(UG_TAB_ID)};
    // UpdateWindow sends WM_PAINT directly, so the handler has finished when GetUpdateRect asks
    // whether any invalid area is left. The id in the failure text tells which window it was.
    for (HWND w : windows) {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        RECT r;
        EXPECT_FALSE(GetUpdateRect(w, &r, FALSE)) << GetDlgCtrlID(w);
    }
    grid.m_sheet->m_paintingEnabled = 1;
}
