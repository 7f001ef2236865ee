// Selection blocks, redraw hints, the pointer list and the row-height sums.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "grid/UGCtrl.h"

namespace {

// Drives block selection by calling the selection object directly, without a window or mouse
// messages, and then checks the supporting classes on their own. The fixture gives a bare control
// 8 columns and 10 rows and borrows the selection object of its sheet, so clicks, toggles and
// extensions act on the state that the control's queries read. Tests of repainting first clear the
// control's draw hints, then act, then ask which cells were marked. The last test compares the
// row-height sums with a plain vector under random changes.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctrl.SetColCount(8, FALSE);
        ctrl.SetRowCount(10, FALSE);
        sel = ctrl.m_sheet->m_multiSelect;
        sel->SetSelectMode(UG_MULTISEL_CELLS);
    }
    // Walks the selection the way a caller does, one GetFirstSelected and then GetNextSelected
    // until the result is no longer UG_SUCCESS. The grid has 80 cells, so the limit of 1000
    // matters only if the walk never ends; the test then fails instead of hanging.
    std::vector<std::pair<int, long>> Enumerate()
    {
        std::vector<std::pair<int, long>> cells;
        int col;
        long row;
        for (int rc = sel->GetFirstSelected(&col, &row); rc == UG_SUCCESS && cells.size() < 1000;
             rc = sel->GetNextSelected(&col, &row))
            cells.emplace_back(col, row);
        return cells;
    }
    CUGCtrl ctrl;
    CUGMultiSelect* sel = nullptr;
};

using Cells = std::vector<std::pair<int, long>>;

}  // namespace

TEST_F(SelectionTest, WithoutBlocksTheCurrentCellIsTheSelection)
{
    ctrl.SetCurrentCell(3, 4);
    int col = -9;
    long row = -9;
    EXPECT_EQ(UG_SUCCESS, ctrl.GetFirstSelected(&col, &row));
    EXPECT_EQ(3, col);
    EXPECT_EQ(4, row);
    // The current cell stands in for a selection of one, so a second step finds nothing.
    EXPECT_EQ(UG_ERROR, sel->GetNextSelected(&col, &row));
}

TEST_F(SelectionTest, ShiftClickExtendsOneBlock)
{
    ctrl.m_sheet->m_currentCol = 2;
    ctrl.m_sheet->m_currentRow = 2;
    sel->OnLClick(2, 2, 0);
    sel->OnLClick(4, 3, MK_SHIFT);
    EXPECT_EQ(1, sel->GetBlockCount());
    int l, r;
    long t, b;
    ASSERT_EQ(UG_SUCCESS, sel->GetCurrentBlock(&l, &t, &r, &b));
    EXPECT_EQ(2, l);
    EXPECT_EQ(2, t);
    EXPECT_EQ(4, r);
    EXPECT_EQ(3, b);
    // Columns 2 to 4 over rows 2 to 3 make six cells, listed row by row from the left. The origin
    // checked below stays where the plain click put it.
    EXPECT_EQ((Cells{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}), Enumerate());
    int originCol;
    long originRow;
    sel->GetOrigin(&originCol, &originRow);
    EXPECT_EQ(2, originCol);
    EXPECT_EQ(2, originRow);
}

TEST_F(SelectionTest, CtrlClickAddsABlock)
{
    sel->OnLClick(0, 0, 0);
    sel->OnLClick(5, 5, MK_CONTROL);
    EXPECT_EQ(2, sel->GetBlockCount());
    int block = -1;
    EXPECT_EQ(1, sel->IsSelected(5, 5, &block));
    // Blocks are numbered from 0, so the one added by the Ctrl click is number 1.
    EXPECT_EQ(1, block);
    EXPECT_EQ(1, sel->IsSelected(0, 0, &block));
    EXPECT_EQ(0, sel->IsSelected(3, 3, &block));
    // A plain click starts over, and marks the old bounding range for repaint.
    ctrl.m_grid->m_drawHint.ClearAll();
    sel->OnLClick(1, 1, 0);
    EXPECT_EQ(1, sel->GetBlockCount());
    // Cell (3, 3) lay in neither block, but it is inside the range from (0, 0) to (5, 5) that
    // bounds both.
    EXPECT_EQ(1, ctrl.m_grid->m_drawHint.IsInRanges(3, 3));
}

TEST_F(SelectionTest, ToggleInsideABlockDeselectsUnlessTheFirstBlockWins)
{
    sel->OnLClick(1, 1, 0);
    sel->OnLClick(3, 3, MK_SHIFT);
    sel->ToggleCell(2, 2);
    // The toggle adds a one-cell block on top of the large one instead of splitting it. Where both
    // cover a cell, the later block decides, which makes (2, 2) unselected.
    EXPECT_EQ(2, sel->GetBlockCount());
    EXPECT_EQ(0, sel->IsSelected(2, 2));
    sel->ToggleCell(2, 2);  // the one-cell block flips back
    EXPECT_EQ(1, sel->IsSelected(2, 2));
    sel->ToggleCell(2, 2);

    sel->SetSelectMode(UG_MULTISEL_CELLS | UG_MULTISEL_FIRSTWINS);
    sel->OnLClick(1, 1, 0);
    sel->OnLClick(3, 3, MK_SHIFT);
    sel->ToggleCell(2, 2);
    // The same clicks as above, but now the large block, made first, decides for (2, 2) and the
    // toggle has no visible effect.
    EXPECT_EQ(1, sel->IsSelected(2, 2));
}

TEST_F(SelectionTest, WholeRowBlocksSpanEveryColumn)
{
    sel->SetSelectMode(UG_MULTISEL_ROWS);
    ctrl.m_sheet->m_currentCol = 3;
    ctrl.m_sheet->m_currentRow = 7;
    sel->BeginBlock(3, 7);
    int l, r;
    long t, b;
    sel->GetCurrentBlock(&l, &t, &r, &b);
    EXPECT_EQ(0, l);
    EXPECT_EQ(8, r);  // one past the last column
    EXPECT_EQ(1, sel->IsRowSelected(7));
    // A whole row is reported once, at column 0, and not as eight separate cells.
    EXPECT_EQ((Cells{{0, 7}}), Enumerate());
}

TEST_F(SelectionTest, ExtendingRepaintsOnlyTheStripsThatChanged)
{
    sel->OnLClick(1, 1, 0);
    sel->OnLClick(2, 2, MK_SHIFT);
    // The clicks above left hints of their own, which would hide whether ExtendBlock marked too
    // much.
    ctrl.m_grid->m_drawHint.ClearAll();
    sel->ExtendBlock(2, 4);  // the end row moved from 2 to 4
    CUGRedrawHints& hints = ctrl.m_grid->m_drawHint;
    EXPECT_EQ(1, hints.IsInRanges(1, 3));
    EXPECT_EQ(1, hints.IsInRanges(2, 4));
    EXPECT_EQ(0, hints.IsInRanges(1, 1));
    EXPECT_EQ(UG_ERROR, CUGMultiSelect().ExtendBlock(1, 1));  // no block to extend
}

TEST(UGRedrawHints, Ranges)
{
    CUGRedrawHints hints;
    EXPECT_EQ(0, hints.IsInRanges(2, 2));
    hints.AddRange(1, 1, 3, 3);
    EXPECT_EQ(1, hints.IsInRanges(2, 2));
    EXPECT_EQ(0, hints.IsInRanges(4, 2));
    hints.AddRange(10, 10, 10, 10);
    EXPECT_EQ(0, hints.IsInRanges(5, 5));  // inside the bounds, in no range
    // The first range grows from 1..3 to 0..5 in both directions and so takes in (5, 5).
    hints.WidenFirstRange(0, 0, 5, 5);
    EXPECT_EQ(1, hints.IsInRanges(5, 5));
    hints.ListCell(4, 4);
    EXPECT_EQ(1, hints.IsCellListed(4, 4));
    // The widened range covers (4, 5), yet it is not listed: single cells are kept apart from the
    // ranges.
    EXPECT_EQ(0, hints.IsCellListed(4, 5));
    hints.ClearAll();
    EXPECT_EQ(0, hints.IsInRanges(1, 1));
    EXPECT_EQ(0, hints.IsCellListed(4, 4));
}

TEST(UGPtrList, IndexesAndGrowth)
{
    CUGPtrList list;
    // Only the addresses are used, so the values are never set.
    int items[12];
    EXPECT_EQ(0, list.AddPointer(&items[0]));
    EXPECT_EQ(1, list.AddPointer(&items[1]));
    EXPECT_EQ(2, list.AddPointer(&items[2]));
    EXPECT_EQ(10, list.GetCapacity());
    for (int i = 3; i < 10; i++)
        list.AddPointer(&items[i]);
    EXPECT_EQ(10, list.AddPointer(&items[10]));  // the eleventh add grows the list
    EXPECT_EQ(20, list.GetCapacity());
    EXPECT_EQ(11, list.GetCount());
    EXPECT_EQ(&items[10], list.GetPointer(10));
    EXPECT_EQ(nullptr, list.GetPointer(-1));
    // Index 11 is within the capacity of 20 but past the 11 stored pointers, whose last index is
    // 10; index 20 is past the capacity as well.
    EXPECT_EQ(nullptr, list.GetPointer(11));
    EXPECT_EQ(nullptr, list.GetPointer(20));
}

TEST(UGRowHeights, SumsAgreeWithAPlainWalk)
{
    CUGRowHeights heights;
    std::vector<int> plain;
    // A fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(7);
    for (int step = 0; step < 3000; step++) {
        const int op = (int)(rng() % 10);
        // Of ten outcomes, five grow, three set a height, one erases and one shrinks. An empty
        // list always grows, which keeps the remainders by plain.size() below from dividing by
        // zero.
        if (op < 5 || plain.empty()) {
            const long n = (long)plain.size() + 1 + (long)(rng() % 3);
            heights.Resize(n, 20);
            plain.resize((size_t)n, 20);
        } else if (op < 8) {
            const long row = (long)(rng() % plain.size());
            const int h = (int)(rng() % 50);
            heights.Set(row, h);
            plain[(size_t)row] = h;
        } else if (op < 9) {
            const long row = (long)(rng() % plain.size());
            heights.Erase(row);
            plain.erase(plain.begin() + row);
        } else {
            // The new size runs from 0 to the present size inclusive, so this also covers emptying
            // the list and a resize that changes nothing.
            const long n = (long)(rng() % (plain.size() + 1));
            heights.Resize(n, 20);
            plain.resize((size_t)n);
        }
        ASSERT_EQ((long)plain.size(), heights.GetSize());
        const long a = plain.empty() ? 0 : (long)(rng() % plain.size());
        // The range takes in a but not b, and b may equal the size. With 5 rows and a at 3, b is
        // 3, 4 or 5, and 3 gives an empty range with sum 0. With no rows both are 0.
        const long b = a + (long)(rng() % (plain.size() - a + 1));
        long long expected = 0;
        for (long i = a; i < b; i++)
            expected += plain[(size_t)i];
        ASSERT_EQ(expected, heights.Sum(a, b)) << "step " << step;
    }
}
