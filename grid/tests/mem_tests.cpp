// CUGMem: storing, reading, inserting, deleting, searching and sorting.
#include <gtest/gtest.h>

#include <vector>

#include "grid/UGCtrl.h"

namespace {

CString TextAt(CUGMem& mem, int col, long row)
{
    CUGCell cell;
    cell.SetPropertyFlags(0);
    if (mem.GetCell(col, row, &cell) != UG_SUCCESS)
        return CString(L"<none>");
    LPCWSTR t = cell.GetText();
    return t ? CString(t) : CString(L"<empty>");
}

// With the flags cleared, the text is the one property set here, which the test on leftovers after
// a delete depends on. ASSERT_EQ returns from Put alone, so the calling test goes on after a
// failed store.
void Put(CUGMem& mem, int col, long row, LPCWSTR text)
{
    CUGCell cell;
    cell.SetPropertyFlags(0);
    cell.SetText(text);
    ASSERT_EQ(UG_SUCCESS, mem.SetCell(col, row, &cell));
}

}  // namespace

TEST(UGMem, EmptyStoreAnswers)
{
    CUGMem mem;
    CUGCell cell;
    cell.SetBackColor(RGB(1, 1, 1));
    EXPECT_EQ(UG_ERROR, mem.GetCell(0, 0, &cell));
    EXPECT_EQ(RGB(1, 1, 1), cell.GetBackColor());  // left as it was
    EXPECT_EQ(UG_SUCCESS, mem.DeleteRow(5));       // nothing stored, nothing to free
    // There is no row 0 to insert before, so InsertRow fails, while AppendRow needs no row to
    // start from.
    EXPECT_EQ(UG_ERROR, mem.InsertRow(0));
    EXPECT_EQ(-1, mem.GetLastRowIndex());
    EXPECT_EQ(UG_SUCCESS, mem.AppendRow());
}

TEST(UGMem, StoringMakesEveryRowAndCellUpToIt)
{
    CUGMem mem;
    Put(mem, 2, 3, L"x");
    EXPECT_EQ(3, mem.GetLastRowIndex());
    EXPECT_EQ(UG_SUCCESS, mem.InsertRow(1));  // row 1 exists (empty)
    EXPECT_EQ(4, mem.GetLastRowIndex());
    EXPECT_EQ(CString(L"x"), TextAt(mem, 2, 4));  // moved down with the insert
    // Column 1 of the moved row was made only to reach column 2. Reading such a placeholder fails
    // just like reading past the end of a row.
    EXPECT_EQ(CString(L"<none>"), TextAt(mem, 1, 4));
}

TEST(UGMem, HeadingRowsLiveBeforeRowZero)
{
    CUGMem mem;
    Put(mem, 0, 0, L"body");
    Put(mem, 0, -1, L"head");
    Put(mem, -1, 0, L"side");
    EXPECT_EQ(CString(L"body"), TextAt(mem, 0, 0));
    EXPECT_EQ(CString(L"head"), TextAt(mem, 0, -1));
    EXPECT_EQ(CString(L"side"), TextAt(mem, -1, 0));
    // Row -1 is kept out of the count: with one body row and one heading row the last index is
    // still 0.
    EXPECT_EQ(0, mem.GetLastRowIndex());
}

TEST(UGMem, StoredCellMergesOverTheCallersCell)
{
    CUGMem mem;
    CUGCell stored;
    // Clearing the flags leaves the back colour as the stored cell's one property. The read must
    // bring in that colour and keep the text already in the caller's cell.
    stored.SetPropertyFlags(0);
    stored.SetBackColor(RGB(9, 9, 9));
    mem.SetCell(0, 0, &stored);
    CUGCell read;
    read.SetText(L"default");
    ASSERT_EQ(UG_SUCCESS, mem.GetCell(0, 0, &read));
    EXPECT_EQ(RGB(9, 9, 9), read.GetBackColor());
    EXPECT_STREQ(L"default", read.GetText());
}

TEST(UGMem, DeletingTheLastColumnLeavesAPlaceholder)
{
    CUGMem mem;
    Put(mem, 0, 0, L"a");
    Put(mem, 1, 0, L"b");
    Put(mem, 2, 0, L"c");
    // Columns a, b, c become b, c. The second delete then hits c, now last in the row at column 1,
    // with nothing behind it to move left.
    ASSERT_EQ(UG_SUCCESS, mem.DeleteCol(0));
    EXPECT_EQ(CString(L"b"), TextAt(mem, 0, 0));
    EXPECT_EQ(CString(L"c"), TextAt(mem, 1, 0));
    ASSERT_EQ(UG_SUCCESS, mem.DeleteCol(1));
    EXPECT_EQ(CString(L"<none>"), TextAt(mem, 1, 0));
    // The placeholder keeps the position: a cell stored there later is there.
    Put(mem, 1, 0, L"new");
    EXPECT_EQ(CString(L"new"), TextAt(mem, 1, 0));
    EXPECT_EQ(UG_SUCCESS, mem.DeleteCell(1, 0));
    EXPECT_EQ(CString(L"<none>"), TextAt(mem, 1, 0));
    EXPECT_EQ(UG_ERROR, mem.DeleteCell(5, 0));
}

TEST(UGMem, InsertingAColumnShiftsTheCellsFromItsPositionAndDeletingItShiftsThemBack)
{
    CUGMem mem;
    Put(mem, -1, 0, L"side");
    Put(mem, 0, 0, L"a");
    Put(mem, 1, 0, L"b");
    Put(mem, 2, 0, L"c");
    Put(mem, 0, 1, L"x");    // row 1 reaches column 0 only
    Put(mem, 3, 2, L"far");  // row 2 reaches column 3, all placeholders before it
    struct Cell {
        int col;
        long row;
        const wchar_t* text;
    };
    // Row 0 turns from a, b, c into a, none, b, c. Row 1 ends at column 0 and has nothing to
    // shift, and in row 2 "far" goes from column 3 to 4. The side heading at column -1 lies before
    // the insert position and stays.
    const Cell before[] = {{-1, 0, L"side"}, {0, 0, L"a"},      {1, 0, L"b"},   {2, 0, L"c"},     {3, 0, L"<none>"},
                           {0, 1, L"x"},     {1, 1, L"<none>"}, {3, 2, L"far"}, {4, 2, L"<none>"}};
    const Cell after[] = {{-1, 0, L"side"}, {0, 0, L"a"},      {1, 0, L"<none>"}, {2, 0, L"b"},  {3, 0, L"c"},
                          {0, 1, L"x"},     {1, 1, L"<none>"}, {3, 2, L"<none>"}, {4, 2, L"far"}};
    ASSERT_EQ(UG_SUCCESS, mem.InsertCol(1));
    for (const Cell& c : after)
        EXPECT_EQ(CString(c.text), TextAt(mem, c.col, c.row)) << c.col << "," << c.row;
    ASSERT_EQ(UG_SUCCESS, mem.DeleteCol(1));
    for (const Cell& c : before)
        EXPECT_EQ(CString(c.text), TextAt(mem, c.col, c.row)) << c.col << "," << c.row;
}

TEST(UGMem, ACellStoredAfterADeleteCarriesNothingOfTheOldOne)
{
    CUGMem mem;
    CUGCell old;
    old.SetPropertyFlags(0);
    old.SetText(L"old");
    old.SetBackColor(RGB(1, 2, 3));
    old.AllocExtraMemory(8);
    ASSERT_EQ(UG_SUCCESS, mem.SetCell(1, 0, &old));
    ASSERT_EQ(UG_SUCCESS, mem.DeleteCell(1, 0));
    Put(mem, 1, 0, L"new");
    CUGCell read;
    // Without flags on the read cell, a back colour flag found after the merge could only be a
    // remnant of the deleted cell.
    read.SetPropertyFlags(0);
    ASSERT_EQ(UG_SUCCESS, mem.GetCell(1, 0, &read));
    EXPECT_STREQ(L"new", read.GetText());
    EXPECT_FALSE(read.IsPropertySet(UGCP_BACKCOLOR));
    EXPECT_EQ(nullptr, read.GetExtraMemory());
}

TEST(UGMem, DeleteRowMovesLaterRowsUp)
{
    CUGMem mem;
    // Rows hold r0 to r4. Deleting row 1 leaves r0, r2, r3, r4, so the last index drops from 4 to
    // 3.
    for (long r = 0; r < 5; r++)
        Put(mem, 0, r, CString(L"r") + CString((wchar_t)(L'0' + r)));
    ASSERT_EQ(UG_SUCCESS, mem.DeleteRow(1));
    EXPECT_EQ(CString(L"r0"), TextAt(mem, 0, 0));
    EXPECT_EQ(CString(L"r2"), TextAt(mem, 0, 1));
    EXPECT_EQ(3, mem.GetLastRowIndex());
}

TEST(UGMem, PreviousNonBlankColumn)
{
    CUGMem mem;
    Put(mem, 0, 0, L"first");
    Put(mem, 3, 0, L"far");
    // The column is the start on entry and the result on return. Columns 1 and 2 are placeholders
    // made by the store at column 3, so the search skips them and stops at 0.
    int col = 2;
    EXPECT_EQ(UG_SUCCESS, mem.GetPrevNonBlankCol(&col, 0));
    EXPECT_EQ(0, col);
    col = 10;  // beyond the row's cells: the search starts at its last one
    EXPECT_EQ(UG_SUCCESS, mem.GetPrevNonBlankCol(&col, 0));
    EXPECT_EQ(3, col);
    col = 0;
    EXPECT_EQ(UG_ERROR, mem.GetPrevNonBlankCol(&col, 0));
    col = 1;
    EXPECT_EQ(UG_ERROR, mem.GetPrevNonBlankCol(&col, 7));
}

// Fixture for searching: the grid is filled through the control and its store is then queried
// directly. The pointer in mem is borrowed from the control's sheet, and nothing here deletes it.
// Empty strings are skipped, so no text is stored for them.
class MemWithControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctrl.SetColCount(3, FALSE);
        ctrl.SetRowCount(4, FALSE);
        mem = ctrl.m_sheet->m_store;
        const wchar_t* texts[4][3] = {
            {L"apple", L"Pear", L""},
            {L"", L"", L""},
            {L"banana", L"apple pie", L"APPLE"},
            {L"cherry", L"", L"pear"},
        };
        for (long r = 0; r < 4; r++)
            for (int c = 0; c < 3; c++)
                if (*texts[r][c])
                    ctrl.SetTextAt(c, r, texts[r][c]);
    }
    CUGCtrl ctrl;
    CUGMem* mem = nullptr;
};

TEST_F(MemWithControl, FindNextFlags)
{
    struct Case {
        const wchar_t* text;
        int flags;
        int startCol;
        long startRow;
        int col;  // -1: not found
        long row;
    };
    // FindNext begins after the start position and comes to the start itself last. "apple" from
    // (0, 0) therefore returns (0, 0) after a lap, since "apple pie" and "APPLE" are no exact
    // matches. Backwards from (0, 0) the search wraps to the last cell, (2, 3), which holds
    // "pear".
    const Case cases[] = {
        {L"apple", 0, 0, 0, 0, 0},                   // down the column, wraps to row 0
        {L"apple", UG_FIND_ALLCOLUMNS, 0, 0, 0, 0},  // exact, case matters: a full lap back to the start
        {L"apple", UG_FIND_ALLCOLUMNS | UG_FIND_NOCASE, 0, 0, 2, 2},                    // APPLE
        {L"apple", UG_FIND_ALLCOLUMNS | UG_FIND_PARTIAL, 0, 0, 1, 2},                   // apple pie
        {L"APPLE", UG_FIND_ALLCOLUMNS | UG_FIND_PARTIAL | UG_FIND_NOCASE, 2, 2, 0, 0},  // wraps round
        {L"pear", UG_FIND_ALLCOLUMNS | UG_FIND_UP, 0, 0, 2, 3},                         // backwards from the first cell
        {L"kiwi", UG_FIND_ALLCOLUMNS | UG_FIND_PARTIAL, 0, 0, -1, 0},
        {L"cherry", 0, 0, 3, 0, 3},  // only match is the start: found after a full lap
    };
    for (const Case& c : cases) {
        CString text(c.text);
        int col = c.startCol;
        long row = c.startRow;
        const int result = mem->FindNext(&text, &col, &row, c.flags);
        if (c.col < 0) {
            EXPECT_EQ(UG_ERROR, result) << (LPCWSTR)text;
        } else {
            ASSERT_EQ(UG_SUCCESS, result) << (LPCWSTR)text << " flags " << c.flags;
            EXPECT_EQ(c.col, col) << (LPCWSTR)text << " flags " << c.flags;
            EXPECT_EQ(c.row, row) << (LPCWSTR)text << " flags " << c.flags;
        }
    }
}

TEST_F(MemWithControl, FindFirstStartsAtTheTop)
{
    CString text(L"cherry");
    int col = 0;
    long row = 3;
    ASSERT_EQ(UG_SUCCESS, mem->FindFirst(&text, &col, &row, UG_FIND_ALLCOLUMNS));
    EXPECT_EQ(0, col);
    EXPECT_EQ(3, row);
}

TEST(UGMemSort, ReversedRowsBecomeAscendingWithStableTies)
{
    CUGCtrl ctrl;
    ctrl.SetColCount(2, FALSE);
    ctrl.SetRowCount(250, FALSE);
    CUGMem* mem = ctrl.m_sheet->m_store;
    // Keys 124..0 twice over, reversed; column 1 records the original row.
    for (long r = 0; r < 250; r++) {
        CUGCell cell;
        // Rows 0 and 125 get key 124, rows 124 and 249 get key 0, so each key occurs twice. After
        // the sort the first two rows must come from 124 and 249, in that order.
        cell.SetNumber((double)(124 - r % 125));
        ctrl.SetCell(0, r, &cell);
        ctrl.SetTextAt(1, r, CString(std::to_wstring(r).c_str()));
    }
    ctrl.SetTextAt(0, -1, L"heading");
    ASSERT_EQ(UG_SUCCESS, mem->SortByCol(0, 0));
    // Below the smallest key, 0, so the first row is not taken for a tie.
    double last = -1;
    long lastOrigin = -1;
    for (long r = 0; r < 250; r++) {
        CUGCell cell;
        ctrl.GetCell(0, r, &cell);
        const double key = cell.GetNumber();
        const long origin = _wtol(ctrl.GetTextAt(1, r));
        ASSERT_GE(key, last) << r;
        if (key == last) {
            EXPECT_GT(origin, lastOrigin) << "equal keys keep their order, row " << r;
        }
        last = key;
        lastOrigin = origin;
    }
    // The heading row before row 0 is untouched by the sort.
    EXPECT_STREQ(L"heading", ctrl.GetTextAt(0, -1));
}

TEST(UGMemSort, MissingKeysKeepTheirOrderAndSortLast)
{
    CUGCtrl ctrl;
    ctrl.SetColCount(2, FALSE);
    ctrl.SetRowCount(5, FALSE);
    // Rows 0, 2 and 4 get no key. Ascending gives a (row 3), b (row 1), then rows 0, 2, 4: 31024.
    const wchar_t* keys[5] = {L"", L"b", L"", L"a", L""};
    for (long r = 0; r < 5; r++) {
        if (*keys[r])
            ctrl.SetTextAt(0, r, keys[r]);
        ctrl.SetTextAt(1, r, CString((wchar_t)(L'0' + r)));
    }
    ctrl.m_sheet->m_store->SortByCol(0, 0);
    CString order;
    for (long r = 0; r < 5; r++)
        order += ctrl.GetTextAt(1, r);
    EXPECT_EQ(CString(L"31024"), order);
    // Descending: the cells trade places before the text test, so the empty
    // key cells come first, still in their order.
    ctrl.m_sheet->m_store->SortByCol(0, UG_SORT_DESCENDING);
    order.Empty();
    for (long r = 0; r < 5; r++)
        order += ctrl.GetTextAt(1, r);
    EXPECT_EQ(CString(L"02413"), order);
}

TEST(UGMemSort, EmptyStoreCannotSort)
{
    CUGMem mem;
    EXPECT_EQ(UG_ERROR, mem.SortByCol(0, 0));
}
