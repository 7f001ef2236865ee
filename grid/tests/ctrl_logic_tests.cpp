// CUGCtrl without a window: sheets, layout arithmetic, dimensions, cell
// access, geometry, moves with their notifications, editing, paste, menus.
#include <gtest/gtest.h>

#include "grid/tests/recording_grid.h"

namespace {

using Log = std::vector<std::string>;

// A windowless grid with a known cell-area size (no layout runs without a
// window, so the size set here stays).
void Shape(CUGCtrl& ctrl, int cols, long rows, int gridWidth = 300, int gridHeight = 100)
{
    // The default 300 by 100 pixels show four columns of 75 and five rows of 20, the figures that
    // the scrolling tests rely on.
    ctrl.m_sheet->m_gridWidth = gridWidth;
    ctrl.m_sheet->m_gridHeight = gridHeight;
    ctrl.SetColCount(cols, FALSE);
    ctrl.SetRowCount(rows, FALSE);
}

}  // namespace

// --- construction and sheets -----------------------------------------------

TEST(UGCtrlSheets, NewSheetDefaults)
{
    CUGCtrl ctrl;
    CUGGridInfo* s = ctrl.m_sheet;
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, ctrl.m_createFailed);
    EXPECT_EQ(0, ctrl.GetColCount());
    EXPECT_EQ(0, ctrl.GetRowCount());
    // -1 stands for no current cell, as there is no column or row yet to be on.
    EXPECT_EQ(-1, ctrl.GetCurrentCol());
    EXPECT_EQ(-1, ctrl.GetCurrentRow());
    EXPECT_EQ(1, s->m_numberTopHdgRows);
    EXPECT_EQ(20, s->m_topHdgHeights[0]);
    EXPECT_EQ(1, s->m_numberSideHdgCols);
    EXPECT_EQ(25, s->m_sideHdgWidths[0]);
    EXPECT_EQ(40, s->m_sideHdgWidth);
    EXPECT_EQ(0, s->m_paintingEnabled);  // until CreateGrid
    EXPECT_EQ(ctrl.m_sheet->m_store, s->m_dataSource);
    EXPECT_EQ(&ctrl, s->m_store->m_ctrl);
    EXPECT_EQ(&ctrl.m_editCtrl, s->m_editCtrl);
    // The built-in types hold ids 0 to 3.
    EXPECT_EQ(&ctrl.m_normalType, ctrl.GetCellTypeByIndex(0));
    EXPECT_EQ(&ctrl.m_dropListType, ctrl.GetCellTypeByIndex(UGCT_DROPLIST));
    EXPECT_EQ(&ctrl.m_checkBoxType, ctrl.GetCellTypeByIndex(UGCT_CHECKBOX));
    EXPECT_EQ(&ctrl.m_arrowType, ctrl.GetCellTypeByIndex(UGCT_ARROW));
    // An id that is negative or not registered yields the normal type, so a lookup by either of
    // them still returns a usable type and not null.
    EXPECT_EQ(&ctrl.m_normalType, ctrl.GetCellTypeByIndex(-3));
    EXPECT_EQ(&ctrl.m_normalType, ctrl.GetCellTypeByIndex(77));
    EXPECT_EQ(-1, ctrl.RegisterCellType(nullptr));
    CUGProgressType progress;
    // The next free id after the built-in 0 to 3 is returned, and registration also writes the id
    // and the owning control into the type object.
    EXPECT_EQ(4, ctrl.RegisterCellType(&progress));
    EXPECT_EQ(&ctrl, progress.m_ctrl);
    EXPECT_EQ(4, progress.GetID());
    EXPECT_STREQ(L"Progress Bar", progress.GetName());
}

TEST(UGCtrlSheets, SheetCountBounds)
{
    // A count from 1 to 1024 is accepted, and a refused call leaves the count as it was. Sheets
    // are numbered from 0, so with 1024 of them the index 1024 is one past the last.
    CUGCtrl ctrl;
    EXPECT_EQ(UG_ERROR, ctrl.SetSheetCount(0));
    EXPECT_EQ(UG_ERROR, ctrl.SetSheetCount(1025));
    EXPECT_EQ(1, ctrl.GetSheetCount());
    EXPECT_EQ(UG_SUCCESS, ctrl.SetSheetCount(1024));
    EXPECT_EQ(1024, ctrl.GetSheetCount());
    EXPECT_EQ(UG_ERROR, ctrl.SelectSheet(1024));
}

TEST(UGCtrlSheets, ShrinkingBelowTheCurrentSheetSelectsASurvivor)
{
    RecordingGrid ctrl;
    // Sheet 0 exists from construction, so growing to five announces only sheets 1 to 4.
    ctrl.SetSheetCount(5);
    EXPECT_EQ(Log({"OnSheetInit(1)", "OnSheetInit(2)", "OnSheetInit(3)", "OnSheetInit(4)"}), ctrl.m_log.entries);
    ASSERT_EQ(UG_SUCCESS, ctrl.SelectSheet(4));
    // The column count belongs to the sheet. The 0 read at the end therefore shows that another
    // sheet is current, since sheet 4 had 3 columns.
    ctrl.SetColCount(3, FALSE);  // on sheet 4
    ASSERT_EQ(UG_SUCCESS, ctrl.SetSheetCount(2));
    // Of the two sheets left, the last one, index 1, takes over from the deleted sheet 4.
    EXPECT_EQ(1, ctrl.GetCurrentSheet());
    EXPECT_EQ(ctrl.m_sheets[1], ctrl.m_sheet);
    // Every window object points at the surviving sheet, not a deleted one.
    EXPECT_EQ(ctrl.m_sheet, ctrl.m_grid->m_sheet);
    EXPECT_EQ(ctrl.m_sheet, ctrl.m_vScroll->m_sheet);
    EXPECT_EQ(ctrl.m_sheet, ctrl.m_tab->m_sheet);
    EXPECT_EQ(ctrl.m_sheet, ctrl.m_printSettings->m_sheet);
    EXPECT_EQ(0, ctrl.GetColCount());
}

// --- layout arithmetic -------------------------------------------------------

TEST(UGLayout, Rectangles)
{
    // A bar that is not needed keeps a rectangle of no width or no height at the edge where it
    // would stand, so the expected values cover absent bars too.
    struct Case {
        const char* name;
        int tabWidth;
        long long colTotal, rowTotal;
        RECT grid, vScroll, hScroll, tab;
    };
    // W 400, H 300, SW 40, TH 20, VW 16, HH 16: 360 x 280 for the cells.
    const Case cases[] = {
        {"nothing to scroll: no bars",
         0,
         0,
         0,
         {40, 20, 400, 300},
         {400, 0, 400, 300},
         {0, 300, 400, 300},
         {0, 300, 0, 300}},
        {"rows overflow: vertical bar",
         0,
         100,
         500,
         {40, 20, 384, 300},
         {384, 0, 400, 300},
         {0, 300, 384, 300},
         {0, 300, 0, 300}},
        {"columns overflow: both bars, the horizontal one pushes the rows over",
         0,
         500,
         270,
         {40, 20, 384, 284},
         {384, 0, 400, 284},
         {0, 284, 384, 300},
         {0, 284, 0, 300}},
        {"tabs with columns that fit take the whole bottom line",
         50,
         100,
         100,
         {40, 20, 400, 284},
         {400, 0, 400, 284},
         {406, 284, 400, 300},
         {0, 284, 406, 300}},
        {"tabs wider than the room are clipped",
         500,
         500,
         100,
         {40, 20, 400, 284},
         {400, 0, 400, 284},
         {360, 284, 400, 300},
         {0, 284, 360, 300}},
    };
    // In the third case columns of 500 exceed the 360 available, so the horizontal bar takes 16
    // pixels of height. That leaves 264 for rows of 270, which did fit in 280, so the vertical bar
    // appears as well and narrows the cells to 344.
    for (const Case& c : cases) {
        UGLayout l;
        l.width = 400;
        l.height = 300;
        l.sideHdgWidth = 40;
        l.topHdgHeight = 20;
        l.vScrollWidth = 16;
        l.hScrollHeight = 16;
        l.tabWidth = c.tabWidth;
        l.colTotal = c.colTotal;
        l.rowTotal = c.rowTotal;
        UGComputeLayout(l);
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(c.grid, l.grid))
            << c.name << " grid " << l.grid.left << "," << l.grid.top << "," << l.grid.right << "," << l.grid.bottom;
        EXPECT_TRUE(same(c.vScroll, l.vScroll)) << c.name << " vbar";
        EXPECT_TRUE(same(c.hScroll, l.hScroll)) << c.name << " hbar " << l.hScroll.left << "," << l.hScroll.right;
        EXPECT_TRUE(same(c.tab, l.tab)) << c.name << " tab " << l.tab.left << "," << l.tab.right;
        // The headings follow the cell area: the top one ends at its right edge and the side one
        // at its bottom, so both shrink when a bar appears.
        EXPECT_TRUE(same(RECT{40, 0, l.grid.right, 20}, l.topHdg)) << c.name;
        EXPECT_TRUE(same(RECT{0, 20, 40, l.grid.bottom}, l.sideHdg)) << c.name;
        EXPECT_TRUE(same(RECT{0, 0, 40, 20}, l.corner)) << c.name;
    }
}

// --- dimensions ----------------------------------------------------------------

TEST(UGCtrlDims, RowCountSwitchesToOneHeightForGood)
{
    CUGCtrl ctrl;
    Shape(ctrl, 2, 10);
    ctrl.SetRowHeight(3, 33);
    EXPECT_EQ(33, ctrl.GetRowHeight(3));
    // Going to 64001 rows drops the heights of single rows, so row 3 loses its 33 and reads the
    // default 20 like the others.
    ASSERT_EQ(UG_SUCCESS, ctrl.SetRowCount(64001, FALSE));
    EXPECT_EQ(1, ctrl.m_sheet->m_uniformRowHeight);
    EXPECT_EQ(20, ctrl.GetRowHeight(3));
    EXPECT_EQ(20, ctrl.GetRowHeight(64000));
    // Coming back to 10 rows does not bring back separate heights; the flag stays set.
    ctrl.SetRowCount(10, FALSE);
    EXPECT_EQ(1, ctrl.m_sheet->m_uniformRowHeight);
    ctrl.SetRowHeight(2, 30);  // sets the height of every row
    EXPECT_EQ(30, ctrl.GetRowHeight(7));
    // Even with one height for all rows, an index outside the grid gives 0 and not the common 30.
    EXPECT_EQ(0, ctrl.GetRowHeight(10));
    EXPECT_EQ(0, ctrl.GetRowHeight(-1));
    EXPECT_EQ(UG_ERROR, ctrl.SetRowCount(-1, FALSE));
}

TEST(UGCtrlDims, ColumnCountLimits)
{
    CUGCtrl ctrl;
    EXPECT_EQ(UG_SUCCESS, ctrl.SetColCount(32000, FALSE));
    EXPECT_EQ(UG_ERROR, ctrl.SetColCount(32001, FALSE));
    EXPECT_EQ(UG_ERROR, ctrl.SetColCount(-1, FALSE));
    // The refused calls left the last accepted count in place.
    EXPECT_EQ(32000, ctrl.GetColCount());
    EXPECT_EQ(75, ctrl.GetColWidth(31999));
    // A new column's translation is its own index, so it shows the data column of the same number
    // until it is moved.
    EXPECT_EQ(31999, ctrl.m_sheet->m_cols[31999].translation);
}

TEST(UGCtrlDims, ShrinkingMovesTheCurrentCellIn)
{
    CUGCtrl ctrl;
    Shape(ctrl, 5, 20);
    ctrl.SetCurrentCell(4, 15);
    // Row 15 no longer exists among 10 rows, so the current row drops to 9, the last one. The drag
    // row goes with it, or it would keep pointing past the end.
    ctrl.SetRowCount(10, FALSE);
    EXPECT_EQ(9, ctrl.GetCurrentRow());
    EXPECT_EQ(9, ctrl.m_sheet->m_dragRow);
    ctrl.SetColCount(3, FALSE);
    EXPECT_EQ(2, ctrl.GetCurrentCol());
    // With no rows left there is nothing to clamp to, and the current row becomes -1.
    ctrl.SetRowCount(0, FALSE);
    EXPECT_EQ(-1, ctrl.GetCurrentRow());
}

TEST(UGCtrlDims, LockedColumnsShrinkWithTheColumnCount)
{
    CUGCtrl ctrl;
    Shape(ctrl, 6, 4);
    ASSERT_EQ(UG_SUCCESS, ctrl.LockColumns(3));
    // Three locked columns of 75 pixels make 225, and the first column that can scroll is then
    // column 3.
    EXPECT_EQ(225, ctrl.m_sheet->m_lockColsWidth);
    EXPECT_EQ(3, ctrl.GetLeftCol());
    ctrl.SetColCount(2, FALSE);
    // Two columns cannot keep three locked. The lock falls to one, which leaves one column free to
    // scroll, and the locked width falls to 75 with it.
    EXPECT_EQ(1, ctrl.m_sheet->m_numLockCols);
    EXPECT_EQ(75, ctrl.m_sheet->m_lockColsWidth);
    EXPECT_EQ(UG_ERROR, ctrl.LockColumns(3));
    EXPECT_EQ(UG_ERROR, ctrl.LockRows(-1));
}

TEST(UGCtrlDims, HeadingSizesScaleTheirParts)
{
    CUGCtrl ctrl;
    CUGGridInfo* s = ctrl.m_sheet;
    s->m_numberTopHdgRows = 2;
    s->m_topHdgHeights = {20, 10};
    EXPECT_EQ(UG_SUCCESS, ctrl.SetTopHdgHeight(60));
    // Each part keeps its share of the old total of 30: 20 * 60 / 30 = 40 and 10 * 60 / 30 = 20.
    EXPECT_EQ(40, s->m_topHdgHeights[0]);
    EXPECT_EQ(20, s->m_topHdgHeights[1]);
    EXPECT_EQ(60, s->m_topHdgHeight);
    EXPECT_EQ(UG_ERROR, ctrl.SetTopHdgHeight(1025));
    // Heading rows are addressed by negative numbers. -1 is valid, so this call fails on the size
    // and returns 2, while -3 (beyond the two heading rows) and 0 (a data row) fail on the row and
    // return UG_ERROR.
    EXPECT_EQ(2, ctrl.SetTopHdgRowHeight(-1, 1025));
    EXPECT_EQ(UG_ERROR, ctrl.SetTopHdgRowHeight(-3, 10));
    EXPECT_EQ(UG_ERROR, ctrl.SetTopHdgRowHeight(0, 10));
    // Parts that add up to nothing: the farthest one takes it all.
    s->m_topHdgHeights = {0, 0};
    // Sharing by proportion is impossible with a total of 0, so the heights cannot be scaled and
    // need this separate rule.
    EXPECT_EQ(UG_SUCCESS, ctrl.SetTopHdgHeight(30));
    EXPECT_EQ(0, s->m_topHdgHeights[0]);
    EXPECT_EQ(30, s->m_topHdgHeights[1]);
    // A single side-heading column follows the side heading's width.
    EXPECT_EQ(UG_SUCCESS, ctrl.SetSideHdgWidth(5));
    EXPECT_EQ(5, s->m_sideHdgWidths[0]);
    // It works in the other direction too: setting the width of heading column -1 updates the
    // width of the whole side heading.
    EXPECT_EQ(UG_SUCCESS, ctrl.SetColWidth(-1, 12));
    EXPECT_EQ(12, s->m_sideHdgWidth);
}

TEST(UGCtrlDims, FitColumnsToWidth)
{
    CUGCtrl ctrl;
    Shape(ctrl, 3, 1, 250);
    for (int c = 0; c < 3; c++)
        ctrl.SetColWidth(c, 100);
    ASSERT_EQ(UG_SUCCESS, ctrl.FitColumnsToWidth(0, 2));
    // Each column has 100 of the 300 pixels, and 250 * 100 / 300 is 83 when rounded down. The last
    // column takes what remains, 250 - 166 = 84, so the widths add up to exactly 250.
    EXPECT_EQ(83, ctrl.GetColWidth(0));
    EXPECT_EQ(83, ctrl.GetColWidth(1));
    EXPECT_EQ(84, ctrl.GetColWidth(2));
    EXPECT_EQ(UG_ERROR, ctrl.FitColumnsToWidth(2, 1));
    EXPECT_EQ(UG_ERROR, ctrl.FitColumnsToWidth(0, 3));
    // Columns of no width: the last takes the whole width.
    for (int c = 0; c < 3; c++)
        ctrl.SetColWidth(c, 0);
    ASSERT_EQ(UG_SUCCESS, ctrl.FitColumnsToWidth(0, 2));
    EXPECT_EQ(0, ctrl.GetColWidth(0));
    EXPECT_EQ(250, ctrl.GetColWidth(2));
}

TEST(UGCtrlDims, MoveColumn)
{
    CUGCtrl ctrl;
    Shape(ctrl, 4, 1);
    for (int c = 0; c < 4; c++)
        ctrl.SetColWidth(c, 10 + c);
    // The widths start as 10, 11, 12, 13. TRUE places the column before the target, which gives
    // 11, 10, 12, 13.
    ASSERT_EQ(UG_SUCCESS, ctrl.MoveColumn(0, 2, TRUE));
    EXPECT_EQ(10, ctrl.GetColWidth(1));
    // The translation travels with the column, so the moved column still reads data column 0 in
    // its new place.
    EXPECT_EQ(0, ctrl.m_sheet->m_cols[1].translation);
    // FALSE places the column after the target, so 11, 10, 12, 13 becomes 11, 12, 10, 13.
    ASSERT_EQ(UG_SUCCESS, ctrl.MoveColumn(1, 2, FALSE));
    EXPECT_EQ(10, ctrl.GetColWidth(2));
    EXPECT_EQ(UG_ERROR, ctrl.MoveColumn(4, 0, TRUE));
    EXPECT_EQ(UG_ERROR, ctrl.MoveColumn(0, 5, TRUE));
    EXPECT_EQ(UG_SUCCESS, ctrl.MoveColumn(0, 0, TRUE));  // its own place: nothing
}

TEST(UGCtrlDims, AutoSizeColumnsArgumentChecks)
{
    // The return value tells which check failed: UG_ERROR for a first column before the heading, 2
    // for a last column past the end, and 3 for a range given backwards.
    CUGCtrl ctrl;
    Shape(ctrl, 3, 3);
    EXPECT_EQ(UG_ERROR, ctrl.AutoSizeColumns(-2, 0, 20, 1));
    EXPECT_EQ(2, ctrl.AutoSizeColumns(0, 3, 20, 1));
    EXPECT_EQ(3, ctrl.AutoSizeColumns(2, 1, 20, 1));
}

TEST(UGCtrlDims, DeletingARowKeepsTheHeightsOfTheRowsAfterIt)
{
    CUGCtrl ctrl;
    Shape(ctrl, 1, 4);
    for (long r = 0; r < 4; r++) {
        ctrl.SetRowHeight(r, 10 + (int)r);
        ctrl.SetTextAt(0, r, CString((wchar_t)(L'a' + r)));
    }
    ASSERT_EQ(UG_SUCCESS, ctrl.DeleteRow(1));
    EXPECT_EQ(3, ctrl.GetRowCount());
    EXPECT_STREQ(L"c", ctrl.GetTextAt(0, 1));
    // Row 2, with the text "c" and height 12, has become row 1. Had only the data moved, row 1
    // would still show the deleted row's height of 11.
    EXPECT_EQ(12, ctrl.GetRowHeight(1));
    EXPECT_EQ(13, ctrl.GetRowHeight(2));
    EXPECT_EQ(UG_ERROR, ctrl.DeleteRow(3));
}

TEST(UGCtrlDims, SortingRowsMovesTheirHeightsWithThem)
{
    CUGCtrl ctrl;
    Shape(ctrl, 1, 5);
    const wchar_t* keys[5] = {L"c", L"a", L"e", L"b", L"d"};
    // The heights start as c 10, a 20, e 30, b 40 and d 50. In sorted order that reads 20, 40, 10,
    // 50, 30, so each height must follow its own text.
    for (long r = 0; r < 5; r++) {
        ctrl.SetRowHeight(r, 10 * (int)(r + 1));
        ctrl.SetTextAt(0, r, keys[r]);
    }
    ASSERT_EQ(UG_SUCCESS, ctrl.DataSourceOf(0)->SortByCol(0, 0));
    const wchar_t* sorted[5] = {L"a", L"b", L"c", L"d", L"e"};
    const int heights[5] = {20, 40, 10, 50, 30};
    for (long r = 0; r < 5; r++) {
        EXPECT_STREQ(sorted[r], ctrl.GetTextAt(0, r));
        EXPECT_EQ(heights[r], ctrl.GetRowHeight(r)) << r;
    }
    // The end row is exclusive, so this covers all five rows. Sorting changes their order but not
    // the total.
    EXPECT_EQ(150, ctrl.SumRowHeights(0, 5));
}

TEST(UGCtrlDims, AppendRowGrowsTheCountWithTheDefaultHeight)
{
    CUGCtrl ctrl;
    Shape(ctrl, 2, 0);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(UG_SUCCESS, ctrl.AppendRow());
    EXPECT_EQ(1000, ctrl.GetRowCount());
    EXPECT_EQ(20, ctrl.GetRowHeight(999));
    // A thousand rows at the default 20 pixels. The sum has to keep up with each append as well as
    // the count.
    EXPECT_EQ(20000, ctrl.SumRowHeights(0, 1000));
}

// --- cell access -----------------------------------------------------------

TEST(UGCtrlCells, ReadsLayerDefaultsUnderStoredProperties)
{
    CUGCtrl ctrl;
    Shape(ctrl, 3, 6);
    ctrl.m_sheet->m_cols[1].defaultCell->SetBackColor(RGB(1, 2, 3));
    ASSERT_EQ(UG_SUCCESS, ctrl.SetTextAt(1, 2, L"hello"));
    CUGCell cell;
    // GetCell puts the stored properties on top of the column's default, so the text comes from
    // the store and the colour from the default cell.
    ctrl.GetCell(1, 2, &cell);
    EXPECT_STREQ(L"hello", cell.GetText());
    EXPECT_EQ(RGB(1, 2, 3), cell.GetBackColor());
    // The store got the text only: a later change of the default shows.
    ctrl.m_sheet->m_cols[1].defaultCell->SetBackColor(RGB(4, 5, 6));
    ctrl.GetCell(1, 2, &cell);
    EXPECT_EQ(RGB(4, 5, 6), cell.GetBackColor());
    CUGCell raw;
    // GetCellRaw reads the store alone. The flags show that setting the text wrote the text and
    // its data type, and did not copy the default's colour into the cell.
    ASSERT_EQ(UG_SUCCESS, ctrl.GetCellRaw(1, 2, &raw));
    EXPECT_EQ(UGCP_TEXT | UGCP_DATATYPE, raw.GetPropertyFlags());
    EXPECT_EQ(UG_ERROR, ctrl.GetCellRaw(1, 3, &raw));  // nothing stored there
    EXPECT_EQ(UG_ERROR, ctrl.GetCellRaw(3, 0, &raw));  // no such column
}

TEST(UGCtrlCells, HeadingAndCornerCells)
{
    CUGCtrl ctrl;
    Shape(ctrl, 3, 6);
    CUGCell cell;
    ctrl.GetCell(-1, -1, &cell);
    EXPECT_EQ(UG_XP_TOPCORNER, cell.GetXPStyle());
    EXPECT_EQ(UG_BDR_RAISED, cell.GetBorder());
    EXPECT_EQ(UG_ALIGN_CENTER | UG_ALIGN_VCENTER, cell.GetAlignment());
    // Row 5 is the last of the six rows, and its side heading cell gets a style of its own.
    ctrl.SetTextAt(-1, 5, L"5");
    ctrl.GetCell(-1, 5, &cell);
    EXPECT_EQ(UG_XP_SIDECORNER, cell.GetXPStyle());
    EXPECT_STREQ(L"5", cell.GetText());
    ctrl.SetTextAt(2, -1, L"Status");
    CString heading;
    ctrl.CopyTextAt(2, -1, &heading);
    EXPECT_EQ(CString(L"Status"), heading);
    // A row past the end reads as the column default only.
    ctrl.GetCell(0, 6, &cell);
    EXPECT_EQ(nullptr, cell.GetText());
    // The only flag set is the one for defaults, which shows that nothing was read from a stored
    // cell.
    EXPECT_EQ(UGCP_DEFAULTS, cell.GetPropertyFlags());
}

TEST(UGCtrlCells, StoringOutsideTheGridFails)
{
    CUGCtrl ctrl;
    Shape(ctrl, 3, 6);
    CUGCell cell;
    cell.SetText(L"x");
    EXPECT_EQ(UG_ERROR, ctrl.SetCell(3, 0, &cell));
    EXPECT_EQ(UG_ERROR, ctrl.SetCell(0, 6, &cell));
    // One heading row and one heading column exist, so -1 is a valid address on either axis and -2
    // is already outside.
    EXPECT_EQ(UG_ERROR, ctrl.SetCell(-2, 0, &cell));
    EXPECT_EQ(UG_ERROR, ctrl.SetCell(0, -2, &cell));
    EXPECT_EQ(UG_SUCCESS, ctrl.SetCell(-1, -1, &cell));
    EXPECT_EQ(UG_ERROR, ctrl.SetTextAt(0, 6, L"x"));
}

// --- geometry --------------------------------------------------------------

TEST(UGCtrlGeometry, HitTests)
{
    CUGCtrl ctrl;
    Shape(ctrl, 10, 50, 300, 100);
    ctrl.SetTopRow(3);
    ctrl.SetLeftCol(2);
    int col = -9;
    long row = -9;
    RECT r;
    ASSERT_EQ(UG_SUCCESS, ctrl.HitTestCellRect(0, 0, &col, &row, &r));
    EXPECT_EQ(2, col);  // the left column when nothing is locked
    EXPECT_EQ(3, row);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(75, r.right);
    ctrl.LockColumns(1);
    ctrl.SetLeftCol(4);
    ASSERT_EQ(UG_SUCCESS, ctrl.HitTestCell(0, 0, &col, &row));
    EXPECT_EQ(0, col);
    // The locked column covers x from 0 to 75, so 80 falls in the first scrolled column, 4. With
    // top row 3, y = 25 falls in the second row shown, 4.
    ASSERT_EQ(UG_SUCCESS, ctrl.HitTestCell(80, 25, &col, &row));
    EXPECT_EQ(4, col);
    EXPECT_EQ(4, row);
    EXPECT_EQ(UG_ERROR, ctrl.HitTestCell(301, 5, &col, &row));
    EXPECT_EQ(UG_ERROR, ctrl.HitTestCell(5, -1, &col, &row));
    // Right of the last column.
    CUGCtrl narrow;
    Shape(narrow, 2, 2, 300, 100);
    // Two columns end at x = 150 and two rows at y = 40. Both points lie inside the 300 by 100
    // area but past the last cell.
    EXPECT_EQ(UG_ERROR, narrow.HitTestCell(200, 5, &col, &row));
    EXPECT_EQ(UG_ERROR, narrow.HitTestCell(5, 60, &col, &row));
}

TEST(UGCtrlGeometry, RangeRectOutOfViewKeepsTheMarginEdges)
{
    CUGCtrl ctrl;
    Shape(ctrl, 10, 50, 300, 100);
    ctrl.SetLeftCol(5);
    RECT r;
    ctrl.GetRangeRect(0, 0, 1, 0, &r);
    // Columns 0 and 1 are scrolled out on the left, so neither edge gets a cell's position. Both
    // keep their starting values, 10 pixels outside the 300-pixel width.
    EXPECT_EQ(-10, r.left);
    EXPECT_EQ(310, r.right);
    ctrl.GetRangeRect(5, 0, 6, 1, &r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(150, r.right);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(40, r.bottom);
}

TEST(UGCtrlGeometry, CellRectOfARowFarBelowTheView)
{
    CUGCtrl ctrl;
    Shape(ctrl, 2, 50000, 300, 100);
    // Mixed heights, so that the position of a row cannot be had by multiplying its number by one
    // height.
    for (long r = 0; r < 50000; r += 7)
        ctrl.SetRowHeight(r, 31);
    ctrl.SetTopRow(100);
    // The expected top is added up row by row from the first row in view up to, but not including,
    // row 40000, which makes it independent of how the grid works out its own sum.
    long long expectedTop = 0;
    for (long r = 100; r < 40000; r++)
        expectedTop += ctrl.GetRowHeight(r);
    RECT rect;
    ASSERT_EQ(UG_SUCCESS, ctrl.GetCellRect(1, 40000, &rect));
    EXPECT_EQ(expectedTop, rect.top);
    EXPECT_EQ(expectedTop + ctrl.GetRowHeight(40000), rect.bottom);
    EXPECT_EQ(75, rect.left);
    EXPECT_EQ(150, rect.right);
    // Above the view: an empty rectangle at the edge of the locked area.
    ASSERT_EQ(UG_SUCCESS, ctrl.GetCellRect(1, 50, &rect));
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(0, rect.bottom);
}

TEST(UGCtrlGeometry, JoinedCellsAnswerForTheirWholeBlock)
{
    CUGCtrl ctrl;
    Shape(ctrl, 4, 4, 300, 100);
    CUGCell cell;
    ctrl.GetCellRaw(1, 1, &cell);
    // The first cell of the block holds the distance to the last one, here one column and one row.
    cell.SetJoinInfo(TRUE, 1, 1);  // (1,1)-(2,2)
    ctrl.SetCell(1, 1, &cell);
    for (int c = 1; c <= 2; c++)
        for (long r = 1; r <= 2; r++)
            if (c != 1 || r != 1) {
                ctrl.GetCellRaw(c, r, &cell);
                // Every other cell of the block holds the way back to the first one; for (2,2)
                // that is -1 and -1.
                cell.SetJoinInfo(FALSE, 1 - c, 1 - r);
                ctrl.SetCell(c, r, &cell);
            }
    int col = 2;
    long row = 2;
    RECT rect;
    // This overload takes pointers because it rewrites the position: (2,2) comes back as (1,1),
    // with the rectangle of the whole block, columns 1 and 2 by rows 1 and 2.
    ctrl.GetCellRect(&col, &row, &rect);
    EXPECT_EQ(1, col);
    EXPECT_EQ(1, row);
    EXPECT_EQ(75, rect.left);
    EXPECT_EQ(225, rect.right);
    EXPECT_EQ(20, rect.top);
    EXPECT_EQ(60, rect.bottom);
    ASSERT_EQ(UG_SUCCESS, ctrl.HitTestCellRect(200, 50, &col, &row, &rect));
    EXPECT_EQ(1, col);
    EXPECT_EQ(1, row);
    int endCol;
    long endRow;
    col = 2;
    row = 1;
    ASSERT_EQ(UG_SUCCESS, ctrl.GetJoinRange(&col, &row, &endCol, &endRow));
    EXPECT_EQ(2, endCol);
    EXPECT_EQ(2, endRow);
    col = 0;
    row = 0;
    // A cell that is in no block returns 2, which tells it apart from a joined one.
    EXPECT_EQ(2, ctrl.GetJoinStart(&col, &row));
    // Moving right from the block's left column lands past it.
    ctrl.SetCurrentCell(0, 1);
    ctrl.SetCurrentCol(1);
    EXPECT_EQ(1, ctrl.GetCurrentCol());
    // Column 2 belongs to the block that starts at column 1. Going to the block's start would
    // leave the current cell where it is, so the move goes on to column 3.
    ctrl.SetCurrentCol(2);
    EXPECT_EQ(3, ctrl.GetCurrentCol());
}

// --- moves and their notifications ---------------------------------------

class MoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Shape(grid, 5, 20, 300, 100);  // 5 rows of 20 fit
        // The recorders go in before the first move, and the log is cleared after it, so each test
        // begins at (0,0) with an empty log.
        grid.UseRecorders();
        grid.SetCurrentCell(0, 0);
        grid.m_log.Clear();
    }
    RecordingGrid grid;
};

TEST_F(MoveTest, MovingTheCurrentCellNotifiesInOrder)
{
    ASSERT_EQ(UG_SUCCESS, grid.SetCurrentCell(1, 1));
    // For each axis the data source hears of the move before the control does. The cell notice
    // follows once with both axes, and only then do the old and the new cell's types lose and gain
    // the focus.
    EXPECT_EQ(
        Log({"DS::OnColChange(0,1)", "OnColChange(0,1)", "DS::OnRowChange(0,1)", "OnRowChange(0,1)",
             "OnCellChange(0,1,0,1)", "Type::OnKillFocus(0,0)", "Type::OnSetFocus(1,1)", "Type::OnViewChange(1,1)"}),
        grid.Only(
            {"DS::On", "OnColChange", "OnRowChange", "OnCellChange", "OnTopRowChange", "OnLeftColChange", "Type::"}));
    // A move of the column alone sends the cell notice after the column's.
    grid.m_log.Clear();
    grid.SetCurrentCol(2);
    EXPECT_EQ(Log({"DS::OnColChange(1,2)", "OnColChange(1,2)", "OnCellChange(1,2,1,1)", "Type::OnKillFocus(1,1)",
                   "Type::OnSetFocus(2,1)", "Type::OnViewChange(2,1)"}),
              grid.Only({"DS::On", "OnColChange", "OnRowChange", "OnCellChange", "Type::"}));
}

TEST_F(MoveTest, ScrollingDownAnnouncesTheTopRowAfterTheCellNotices)
{
    // Row 4 is the last of the five rows that fit, so the current row gets there without scrolling
    // and the next step is the one that must scroll.
    grid.SetCurrentRow(4);
    EXPECT_EQ(0, grid.GetTopRow());
    grid.m_log.Clear();
    ASSERT_EQ(UG_SUCCESS, grid.StepCurrentRow(UG_STEP_FORWARD));
    EXPECT_EQ(5, grid.GetCurrentRow());
    EXPECT_EQ(1, grid.GetTopRow());  // row 5 is the last fully visible one
    EXPECT_EQ(Log({"OnRowChange(4,5)", "OnCellChange(0,0,4,5)", "OnTopRowChange(0,1)", "Type::OnKillFocus(0,4)",
                   "Type::OnSetFocus(0,5)", "Type::OnViewChange(0,5)"}),
              grid.Only({"OnRowChange", "OnCellChange", "OnTopRowChange", "Type::"}));
}

TEST_F(MoveTest, RefusedMovesChangeNothing)
{
    grid.m_allowCellMoves = false;
    // A move that is refused or not possible returns 2 here. The test goes through the refusals
    // one at a time and lifts each before the next, so that every result has a single cause.
    EXPECT_EQ(2, grid.SetCurrentCell(3, 3));
    EXPECT_EQ(2, grid.SetCurrentRow(3));
    EXPECT_EQ(0, grid.GetCurrentCol());
    EXPECT_EQ(0, grid.GetCurrentRow());
    EXPECT_TRUE(grid.Only({"OnColChange", "OnRowChange", "OnCellChange", "Type::"}).empty());
    grid.m_allowCellMoves = true;
    grid.m_source.m_allowMoves = false;
    EXPECT_EQ(2, grid.SetCurrentCol(3));
    EXPECT_EQ(2, grid.SetCurrentCell(3, 3));
    grid.m_source.m_allowMoves = true;
    grid.m_allowViewMoves = false;
    EXPECT_EQ(2, grid.SetTopRow(4));
    // Row 12 lies below the five rows in view, so getting there needs a scroll. As the scroll is
    // refused, the whole move is.
    EXPECT_EQ(2, grid.SetCurrentRow(12));  // would leave the view
    EXPECT_EQ(0, grid.GetTopRow());
    EXPECT_EQ(2, grid.SetCurrentCell(7, 0));  // outside the grid
}

TEST_F(MoveTest, MovingPastTheLastRowAsksForMoreRows)
{
    grid.SetCurrentRow(18);
    grid.m_log.Clear();
    // Row 20 is one past the last row, 19. The data source is asked first and then the
    // application; as neither supplies a row, the move ends on row 19.
    ASSERT_EQ(UG_SUCCESS, grid.SetCurrentRow(20));
    EXPECT_EQ(19, grid.GetCurrentRow());
    EXPECT_EQ(Log({"DS::RequestMoreRows(20,1)", "OnRowsPastEnd(20,1)0"}), grid.Only({"DS::Request", "OnRowsPastEnd"}));
    EXPECT_EQ(UG_ERROR, grid.SetCurrentRow(20));  // already on the last row
    // A source that supplies rows grows the grid.
    grid.m_source.m_supplyRows = 5;
    // The five supplied rows raise the count from 20 to 25, so row 21 now exists and the move
    // reaches it without being clamped.
    ASSERT_EQ(UG_SUCCESS, grid.SetCurrentRow(21));
    EXPECT_EQ(25, grid.GetRowCount());
    EXPECT_EQ(21, grid.GetCurrentRow());
}

TEST_F(MoveTest, TopRowStopsAtTheLargestTopRow)
{
    // Five of the twenty rows fit, so with row 15 on top the last row is just in full view.
    EXPECT_EQ(15, grid.m_sheet->m_maxTopRow);
    ASSERT_EQ(UG_SUCCESS, grid.SetTopRow(100));
    EXPECT_EQ(15, grid.GetTopRow());
    // The notice carries the row actually reached, not the 100 that was asked for.
    EXPECT_EQ(Log({"OnTopRowChange(0,15)"}), grid.Only({"OnTopRowChange"}));
    // A page is the five rows in view: 15 goes back to 10, a single step makes it 9, and a page
    // forward makes it 14.
    ASSERT_EQ(UG_SUCCESS, grid.ScrollTopRow(UG_STEP_PAGEBACK));
    EXPECT_EQ(10, grid.GetTopRow());
    ASSERT_EQ(UG_SUCCESS, grid.ScrollTopRow(UG_STEP_BACK));
    EXPECT_EQ(9, grid.GetTopRow());
    ASSERT_EQ(UG_SUCCESS, grid.ScrollTopRow(UG_STEP_PAGEFORWARD));
    EXPECT_EQ(14, grid.GetTopRow());
    ASSERT_EQ(UG_SUCCESS, grid.ScrollTopRow(UG_STEP_FIRST));
    EXPECT_EQ(0, grid.GetTopRow());
    ASSERT_EQ(UG_SUCCESS, grid.ScrollTopRow(UG_STEP_LAST));
    EXPECT_EQ(15, grid.GetTopRow());
    // Stepping by pages moves the current row by what one page holds.
    grid.SetCurrentRow(0);
    grid.StepCurrentRow(UG_STEP_PAGEFORWARD);
    EXPECT_EQ(5, grid.GetCurrentRow());
    grid.StepCurrentRow(UG_STEP_LAST);
    EXPECT_EQ(19, grid.GetCurrentRow());
}

TEST_F(MoveTest, ShiftArrowExtendsTheBlockAndKeepsTheOrigin)
{
    grid.m_sheet->m_multiSelectMode = UG_MULTISEL_CELLS;
    grid.m_sheet->m_multiSelect->SetSelectMode(UG_MULTISEL_CELLS);
    grid.m_sheet->m_moveKind = UG_MOVE_KEYBOARD;
    grid.SetCurrentRow(2);  // begins a block at (0, 2)
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks the key as held in this thread's keyboard table, which is where
    // GetKeyState looks. No real key press is needed.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    grid.StepCurrentRow(UG_STEP_FORWARD);
    grid.StepCurrentRow(UG_STEP_FORWARD);
    // Shift is released again, because the table outlives this test and later moves on the thread
    // would extend a selection too.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    // The current row stays at the block's origin while m_dragRow follows the arrow, so the block
    // covers rows 2 to 4.
    EXPECT_EQ(2, grid.GetCurrentRow());
    EXPECT_EQ(4, grid.m_sheet->m_dragRow);
    int l, r;
    long t, b;
    grid.m_sheet->m_multiSelect->GetCurrentBlock(&l, &t, &r, &b);
    EXPECT_EQ(2, t);
    EXPECT_EQ(4, b);
}

TEST_F(MoveTest, ColumnsStepAndScroll)
{
    grid.SetColCount(10, FALSE);
    // The column count changed after the set-up, so the limit is worked out again here. Ten
    // columns less the four that fit give 6.
    grid.CalcMaxLeftCol();
    EXPECT_EQ(6, grid.m_sheet->m_maxLeftCol);  // four 75-pixel columns fit in 300
    grid.StepCurrentCol(UG_STEP_LAST);
    EXPECT_EQ(9, grid.GetCurrentCol());
    EXPECT_EQ(6, grid.GetLeftCol());
    grid.StepCurrentCol(UG_STEP_FIRST);
    EXPECT_EQ(0, grid.GetCurrentCol());
    EXPECT_EQ(0, grid.GetLeftCol());
    grid.ScrollLeftCol(UG_STEP_PAGEFORWARD);
    EXPECT_EQ(4, grid.GetLeftCol());
    // A second page would reach column 8, so it stops at the limit of 6.
    grid.ScrollLeftCol(UG_STEP_PAGEFORWARD);
    EXPECT_EQ(6, grid.GetLeftCol());
    grid.m_log.Clear();
    grid.ScrollLeftCol(UG_STEP_BACK);
    EXPECT_EQ(Log({"OnLeftColChange(6,5)"}), grid.Only({"OnLeftColChange"}));
}

// --- editing, paste, menu --------------------------------------------------

TEST(UGCtrlEdit, RefusalsStartNoEdit)
{
    RecordingGrid grid;
    Shape(grid, 3, 3);
    grid.SetCellTypeAt(0, 0, UGCT_CHECKBOX);
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(0, 0, 0));
    EXPECT_FALSE(grid.IsEditing());
    CUGCell cell;
    grid.GetCellRaw(1, 0, &cell);
    cell.SetReadOnly(TRUE);
    grid.SetCell(1, 0, &cell);
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(1, 0, 0));
    grid.m_allowEdits = false;
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(2, 0, 0));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(-1, -1, 0));  // the corner has no place to edit in
    grid.m_allowEdits = true;
    grid.m_allowCellMoves = false;
    // Starting an edit first makes the cell current. When that move is refused, its code 2 comes
    // back in place of UG_ERROR.
    EXPECT_EQ(2, grid.BeginEdit(2, 2, 0));
    EXPECT_FALSE(grid.IsEditing());
}

TEST(UGCtrlEdit, FinishStoresContinuesOrKeepsTheEditorOpen)
{
    RecordingGrid grid;
    Shape(grid, 3, 3);
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 1, 0));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(1, grid.GetCurrentCol());
    grid.m_allowFinish = false;
    // The text is followed by the cancel flag, the continue flag and the proposed next column and
    // row. A return of 0 means that the finish was refused and the edit is still open.
    EXPECT_EQ(0, grid.FinishEdit(L"kept?", FALSE, FALSE, 0, 0));
    EXPECT_TRUE(grid.IsEditing());  // the user may correct the text
    grid.m_allowFinish = true;
    EXPECT_EQ(1, grid.FinishEdit(L"new", FALSE, FALSE, 0, 0));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_STREQ(L"new", grid.GetTextAt(1, 1));

    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 1, 0));
    // With the cancel flag the text is discarded, yet the call returns 1, since the edit did end.
    EXPECT_EQ(1, grid.FinishEdit(L"ignored", TRUE, FALSE, 0, 0));
    EXPECT_STREQ(L"new", grid.GetTextAt(1, 1));

    // A continue flag moves the edit on; column -1 wraps to the last column.
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 1, 0));
    grid.m_log.Clear();
    EXPECT_EQ(1, grid.FinishEdit(L"x", FALSE, TRUE, -1, 1));
    EXPECT_EQ(Log({"OnEditContinue(1,1,2,1)"}), grid.Only({"OnEditContinue"}));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(2, grid.GetCurrentCol());  // wrapped to the last column
    // Closes the edit that moved on to (2,1), so that the last part starts with no editor open.
    grid.FinishEdit(L"y", FALSE, FALSE, 0, 0);
    grid.m_allowContinue = false;
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(0, 2, 0));
    // The finish itself succeeds and returns 1. Only the move to the next cell is refused, so the
    // edit ends here.
    EXPECT_EQ(1, grid.FinishEdit(L"z", FALSE, TRUE, 1, 2));
    EXPECT_FALSE(grid.IsEditing());
}

TEST(UGCtrlPaste, FieldsFillCellsFromTheCurrentCell)
{
    RecordingGrid grid;
    Shape(grid, 4, 3);
    grid.m_sheet->m_multiSelectMode = UG_MULTISEL_CELLS;
    grid.SetTextAt(2, 1, L"old");
    grid.SetCurrentCell(1, 1);
    grid.m_log.Clear();
    // Tabs separate columns and a line break starts the next row at the column where the paste
    // began, so "c" lands in (1,2) and not in (0,2).
    ASSERT_EQ(UG_SUCCESS, grid.PasteText(CString(L"a\t\tb\nc")));
    EXPECT_STREQ(L"a", grid.GetTextAt(1, 1));
    EXPECT_EQ(nullptr, grid.GetTextAt(2, 1));  // the empty field clears it
    EXPECT_STREQ(L"b", grid.GetTextAt(3, 1));
    EXPECT_STREQ(L"c", grid.GetTextAt(1, 2));
    // The selection first shrinks to the starting cell and then grows to the pasted block, columns
    // 1 to 3 by rows 1 to 2.
    EXPECT_EQ(Log({"OnSelectionChanged(1,1,1,1)", "OnSelectionChanged(1,1,3,2)"}), grid.Only({"OnSelectionChanged"}));
}

TEST(UGCtrlPaste, CellsOutsideTheGridOrReadOnlyAreSkipped)
{
    RecordingGrid grid;
    Shape(grid, 3, 2);
    grid.SetTextAt(1, 1, L"below");
    CUGCell cell;
    grid.GetCellRaw(2, 0, &cell);
    cell.SetReadOnly(TRUE);
    cell.SetText(L"ro");
    grid.SetCell(2, 0, &cell);
    grid.SetCurrentCell(1, 0);
    // "q" meets the read-only cell and "r" would need a column 3 that does not exist. Both are
    // passed over, and the paste still counts as a success.
    ASSERT_EQ(UG_SUCCESS, grid.PasteText(CString(L"p\tq\tr\r\n")));
    EXPECT_STREQ(L"p", grid.GetTextAt(1, 0));
    EXPECT_STREQ(L"ro", grid.GetTextAt(2, 0));
    // The final line break ends the text; the row below keeps its cell.
    EXPECT_STREQ(L"below", grid.GetTextAt(1, 1));
}

TEST(UGCtrlMenu, ItemsSeparatorsAndRouting)
{
    RecordingGrid grid;
    EXPECT_EQ(UG_SUCCESS, grid.AddPopupMenuItem(5000, L"Media details"));
    // An id of -1 makes a separator whatever the text is, and so does an empty text with an
    // ordinary id.
    EXPECT_EQ(UG_SUCCESS, grid.AddPopupMenuItem(-1, L"ignored"));
    EXPECT_EQ(UG_SUCCESS, grid.AddPopupMenuItem(5001, L""));
    CMenu* menu = grid.GetPopupMenu();
    ASSERT_EQ(3, menu->GetMenuItemCount());
    EXPECT_EQ(MF_SEPARATOR, menu->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(MF_SEPARATOR, menu->GetMenuState(2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(UG_SUCCESS, grid.ClearPopupMenu());
    EXPECT_EQ(0, menu->GetMenuItemCount());
    POINT pt = {0, 0};
    EXPECT_EQ(UG_ERROR, grid.ShowPopupMenu(0, 0, pt, UG_SECTION_GRID));  // menus off

    grid.m_popupCol = 2;
    grid.m_popupRow = 7;
    grid.m_popupSection = UG_SECTION_GRID;
    // The command is reported with the cell and section kept from when the menu was opened. Id 999
    // is not passed on, while 5003 is, though the menu is empty by now.
    grid.OnCommand(MAKEWPARAM(999, 0), 0);
    grid.OnCommand(MAKEWPARAM(5003, 0), 0);
    EXPECT_EQ(Log({"OnMenuCommand(2,7,1,5003)"}), grid.Only({"OnMenuCommand"}));
}

// --- notification defaults -----------------------------------------------

TEST(UGCtrlNotify, CompareForSort)
{
    CUGCell text1, text2, number10, number9, empty;
    text1.SetText(L"abc");
    text2.SetText(L"abd");
    number10.SetNumber(10);
    number9.SetNumber(9);
    CUGCtrl ctrl;
    EXPECT_EQ(-1, ctrl.OnCompareForSort(&text1, &text2, 0));
    EXPECT_EQ(1, ctrl.OnCompareForSort(&text1, &text2, UG_SORT_DESCENDING));
    EXPECT_EQ(0, ctrl.OnCompareForSort(&text1, &text1, 0));
    // Numbers compare by value. As texts, "10" would come before "9".
    EXPECT_EQ(1, ctrl.OnCompareForSort(&number10, &number9, 0));
    // An empty cell sorts after one with text, and a null pointer is treated the same way. Two
    // nulls are equal, which keeps the order consistent.
    EXPECT_EQ(1, ctrl.OnCompareForSort(&empty, &text1, 0));
    EXPECT_EQ(-1, ctrl.OnCompareForSort(&text1, &empty, 0));
    EXPECT_EQ(1, ctrl.OnCompareForSort(nullptr, &text1, 0));
    EXPECT_EQ(-1, ctrl.OnCompareForSort(&text1, nullptr, 0));
    EXPECT_EQ(0, ctrl.OnCompareForSort(nullptr, nullptr, 0));
    // Code units compare unsigned: U+00E9 sorts after 'z'.
    CUGCell accented;
    accented.SetText(L"\u00e9");
    CUGCell z;
    z.SetText(L"z");
    EXPECT_EQ(1, ctrl.OnCompareForSort(&accented, &z, 0));
}

TEST(UGCtrlNotify, DefaultsAllow)
{
    CUGCtrl ctrl;
    CString tip;
    EXPECT_EQ(1, ctrl.OnGetTooltipText(2, 5, UG_SECTION_GRID, &tip));
    EXPECT_EQ(CString(L"Col:2 Row:5"), tip);
    EXPECT_EQ(1, ctrl.OnCanMoveCell(0, 0, 1, 1));
    EXPECT_EQ(1, ctrl.OnCanViewMove(0, 0, 1, 1));
    // The default answer does not need the target position, so null pointers are accepted here.
    EXPECT_EQ(1, ctrl.OnEditContinue(0, 0, nullptr, nullptr));
    EXPECT_EQ(1, ctrl.OnCellTypeEvent(2, 0, 0, UGCT_CHECKBOX_CHANGED, 1));
    EXPECT_EQ(0, ctrl.OnGetHelpId(0, 0, UG_SECTION_GRID));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), ctrl.OnGetSectionBackColor(UG_SECTION_GRID));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ctrl.OnGetSectionBackColor(UG_SECTION_TOPHDG));
    EXPECT_EQ((DROPEFFECT)DROPEFFECT_NONE, ctrl.OnDragEnter(nullptr));
}

TEST(UGCtrlNotify, ThickFocusFrame)
{
    // Drawn into a white 32-bit DIB; pixels read back as 0x00RRGGBB.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 80;
    // A negative height makes the bitmap top-down, so that row y starts at index y * 80 and the
    // coordinates match those used for drawing.
    info.bmiHeader.biHeight = -60;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, dib);
    const DWORD* px = static_cast<const DWORD*>(bits);
    for (int i = 0; i < 80 * 60; i++)
        const_cast<DWORD*>(px)[i] = 0xFFFFFF;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), dib);
    CUGCtrl ctrl;
    RECT rect = {10, 10, 60, 40};
    ctrl.DrawThickFocusRect(&dc, &rect);
    // GDI may hold drawing calls back in a batch. They have to be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    auto at = [&](int x, int y) { return px[y * 80 + x] & 0xFFFFFF; };
    EXPECT_EQ(0x000000u, at(20, 10));  // inner frame
    EXPECT_EQ(0xFFFFFFu, at(20, 11));  // white line inside it
    EXPECT_EQ(0x000000u, at(20, 8));   // outer frame
    EXPECT_EQ(0x787878u, at(20, 9));   // grey shade between them
    EXPECT_EQ(0x000000u, at(10, 20));  // inner left edge
    EXPECT_EQ(0x000000u, at(8, 20));   // outer left edge
    EXPECT_EQ(0x000000u, at(60, 20));  // outer right edge
    EXPECT_EQ(0xFFFFFFu, at(30, 25));  // the cell itself is untouched
    EXPECT_EQ(0xFFFFFFu, at(70, 50));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc.GetSafeHdc(), old);
    DeleteObject(dib);
}
