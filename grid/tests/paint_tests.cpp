// The cell types drawn into a memory bitmap by a control without a window:
// borders, backgrounds, text run-on, check boxes, progress bars, note marks,
// arrows and drop buttons, checked on pixels the drawing code computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "grid/UGCtrl.h"
#include "grid/tests/grid_fixture.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGridLine = RGB(0xDC, 0xDC, 0xDC);
const COLORREF kCheckDark = RGB(0x3A, 0x3A, 0x3A);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);

// Fixture that calls a cell type's OnDraw directly on a memory bitmap. The drawing code looks up
// neighbouring cells in ctrl, so the run-on test stores its text there first. The progress and
// note types are registered before a test asks them for GetID().
class PaintTest : public ::testing::Test {
protected:
    PaintTest()
    {
        ctrl.SetColCount(4, FALSE);
        ctrl.SetRowCount(4, FALSE);
        ctrl.RegisterCellType(&progress);
        ctrl.RegisterCellType(&note);
    }
    // A white cell of the given type, left aligned.
    CUGCell Cell(int type, long options = -1)
    {
        CUGCell cell;
        cell.SetBackColor(kWhite);
        cell.SetTextColor(RGB(0, 0, 0));
        cell.SetCellType(type);
        if (options >= 0)
            cell.SetCellTypeOptions(options);
        return cell;
    }
    // Each call draws on a fresh canvas, so nothing of an earlier drawing can show up. The
    // rectangle is a copy, which keeps the caller's own unchanged whatever OnDraw does through the
    // pointer.
    Pixels Draw(CUGCellType* type, CUGCell& cell, RECT rect, int col = 0, long row = 0, int width = 120,
                int height = 60)
    {
        DibCanvas canvas(width, height);
        type->OnDraw(canvas.DC(), &rect, col, row, &cell, 0, 0);
        return canvas.Read();
    }

    CUGCtrl ctrl;
    CUGProgressType progress;
    CUGNoteType note;
};

}  // namespace

TEST_F(PaintTest, GridLinesRunOnTheRightAndBottomEdgesOnly)
{
    CUGCell cell = Cell(UGCT_NORMAL);
    // Right and bottom are exclusive in a RECT, so the cell's last column is 49 and its last row
    // 29, where the grid lines must be.
    const Pixels p = Draw(&ctrl.m_normalType, cell, RECT{10, 10, 50, 30});
    for (int y = 10; y < 30; y++)
        EXPECT_EQ(kGridLine, p.At(49, y)) << y;
    for (int x = 10; x < 50; x++)
        EXPECT_EQ(kGridLine, p.At(x, 29)) << x;
    EXPECT_EQ(kWhite, p.At(10, 15));
    EXPECT_EQ(kWhite, p.At(20, 10));
    EXPECT_EQ(kWhite, p.At(50, 15));  // nothing outside the cell
    ctrl.SetGridLines(0);
    const Pixels none = Draw(&ctrl.m_normalType, cell, RECT{10, 10, 50, 30});
    EXPECT_EQ(0, none.CountOther(RECT{0, 0, 120, 60}, kWhite));
}

TEST_F(PaintTest, BorderStylesDrawTheirLinesAndThreeDFramesReplaceGridLines)
{
    CPen red(PS_SOLID, 1, kRed);
    struct Case {
        short border;
        POINT onLine[2];
        POINT offLine;
    } cases[] = {
        {UG_BDR_LTHIN, {{10, 15}, {10, 28}}, {11, 15}},
        {UG_BDR_TMEDIUM, {{20, 10}, {20, 11}}, {20, 12}},
        {UG_BDR_RTHICK, {{49, 15}, {47, 15}}, {46, 15}},
        {UG_BDR_BTHIN, {{20, 29}, {30, 29}}, {20, 28}},
    };
    // Each case names two pixels on the line and the first one past it, which fixes the thickness:
    // the thin left line covers column 10, the medium top one rows 10 and 11, the thick right one
    // columns 47 to 49.
    for (const Case& c : cases) {
        CUGCell cell = Cell(UGCT_NORMAL);
        cell.SetBorder(c.border);
        cell.SetBorderPen(&red);
        const Pixels p = Draw(&ctrl.m_normalType, cell, RECT{10, 10, 50, 30});
        for (const POINT& pt : c.onLine)
            EXPECT_EQ(kRed, p.At(pt.x, pt.y)) << c.border << " at " << pt.x << "," << pt.y;
        EXPECT_NE(kRed, p.At(c.offLine.x, c.offLine.y)) << c.border;
    }
    // A raised frame: highlight top and left, shadow right and bottom, and
    // no grid line.
    CUGCell raised = Cell(UGCT_NORMAL);
    raised.SetBorder(UG_BDR_RAISED);
    // Blue keeps the fill apart from the highlight colour, which may be white. Pixels (11, 11) and
    // (48, 28) touch the frame from inside and show that it is one pixel wide.
    raised.SetBackColor(kBlue);
    const Pixels p = Draw(&ctrl.m_normalType, raised, RECT{10, 10, 50, 30});
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), p.At(10, 20));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), p.At(30, 10));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), p.At(49, 20));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), p.At(30, 29));
    EXPECT_EQ(kBlue, p.At(11, 11));
    EXPECT_EQ(kBlue, p.At(48, 28));
}

TEST_F(PaintTest, SelectedCellsTakeTheHighlightColoursAndGreyTextKeepsTheBackground)
{
    CUGCell cell = Cell(UGCT_NORMAL);
    cell.SetHighlightBackColor(kBlue);
    DibCanvas canvas(60, 30);
    RECT rect = {0, 0, 60, 30};
    ctrl.m_normalType.OnDraw(canvas.DC(), &rect, 0, 0, &cell, 1, 0);
    EXPECT_EQ(kBlue, canvas.Read().At(5, 5));
    // With option 0x4000 a selected cell keeps its own background. The canvas is still blue from
    // the first drawing, so white at (5, 5) also shows that the cell was painted again.
    cell.SetCellTypeOptions(0x4000);
    ctrl.m_normalType.OnDraw(canvas.DC(), &rect, 0, 0, &cell, 1, 0);
    EXPECT_EQ(kWhite, canvas.Read().At(5, 5));
}

TEST_F(PaintTest, TextRunsOnIntoAnEmptyNeighbourOnlyFromALeftAlignedOrigin)
{
    // Column 0 is 30 pixels wide and column 1 is 60, which matches the rectangle from 30 to 90
    // drawn below. The long text is stored in column 0, and the type has to find it there while it
    // draws column 1.
    ctrl.SetColWidth(0, 30);
    ctrl.SetColWidth(1, 60);
    const wchar_t* wide = L"WWWWWWWWWWWWWWWW";
    struct Case {
        short align;
        bool runsOn;
    } cases[] = {{UG_ALIGN_LEFT, true}, {UG_ALIGN_CENTER, false}, {UG_ALIGN_RIGHT, false}};
    for (const Case& c : cases) {
        ctrl.SetTextAt(0, 1, wide);
        ctrl.SetAlignmentAt(0, 1, c.align);
        CUGCell empty;
        ctrl.GetCell(1, 1, &empty);
        empty.SetBackColor(kWhite);
        const Pixels p = Draw(&ctrl.m_normalType, empty, RECT{30, 0, 90, 20}, 1, 1);
        // The counted area stops at 88 and 18, short of the grid lines at x = 89 and y = 19, so
        // whatever differs from white is text.
        const int ink = p.CountOther(RECT{30, 0, 88, 18}, kWhite);
        if (c.runsOn)
            EXPECT_GT(ink, 20) << c.align;
        else
            EXPECT_EQ(0, ink) << c.align;
    }
    // Text that ends inside its own column does not reach the neighbour.
    ctrl.SetAlignmentAt(0, 1, UG_ALIGN_LEFT);
    ctrl.SetTextAt(0, 1, L"i");
    CUGCell empty;
    ctrl.GetCell(1, 1, &empty);
    const Pixels p = Draw(&ctrl.m_normalType, empty, RECT{30, 0, 90, 20}, 1, 1);
    EXPECT_EQ(0, p.CountOther(RECT{30, 0, 88, 18}, empty.GetBackColor()));
}

// Wrapped text that does not fit its cell is shortened where it can be seen:
// a word wider than the cell, and a line that would show only in part, end
// in an ellipsis inside the cell instead of being cut at its edges.
TEST_F(PaintTest, WrappedTextThatDoesNotFitStaysInsideTheCell)
{
    const RECT rect = {10, 10, 110, 40};
    struct Case {
        const char* name;
        const wchar_t* text;
    } cases[] = {
        {"one long word", L"a_very_long_file_name_without_any_blanks_at_all.mp4"},
        {"more lines than room", L"Total: 00:00:02; Not Trimmed; Size:320x240; Output File:0.15M; Audio Streams: 1;"},
    };
    for (const Case& c : cases) {
        CUGCell cell = Cell(UGCT_NORMAL, 2);
        cell.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
        cell.SetText(c.text);
        const Pixels p = Draw(&ctrl.m_normalType, cell, rect, 0, 0, 130, 60);
        // The text's ink: what is neither background nor grid line.
        RECT ink = {rect.right, rect.bottom, rect.left - 1, rect.top - 1};
        // The ink rectangle starts inside out, left 110 and right 9, so the first text pixel sets
        // all four sides through min and max. If no pixel is found it stays that way, and the
        // assertion after the loops fails.
        for (int y = rect.top; y < rect.bottom; y++) {
            for (int x = rect.left; x < rect.right; x++) {
                const COLORREF at = p.At(x, y);
                if (at == kWhite || at == kGridLine)
                    continue;
                ink = {std::min(ink.left, static_cast<LONG>(x)), std::min(ink.top, static_cast<LONG>(y)),
                       std::max(ink.right, static_cast<LONG>(x)), std::max(ink.bottom, static_cast<LONG>(y))};
            }
        }
        ASSERT_LE(ink.left, ink.right) << c.name << ": nothing drawn";
        // The sides of the ink are inclusive: it may reach x = 107 and y = 37, which leaves a free
        // pixel before the grid lines at 109 and 39.
        EXPECT_LT(ink.right, rect.right - 2) << c.name << ": runs into the right edge";
        EXPECT_LT(ink.bottom, rect.bottom - 2) << c.name << ": runs into the bottom edge";
    }
}

namespace {

// Where the check box of a cell sits, as the drawing code places it.
RECT Box(const RECT& cell, long options, short align)
{
    int size = 0;
    return CUGCheckBoxType::BoxRect(cell, options, align, 1.0, &size);
}

}  // namespace

TEST_F(PaintTest, CheckBoxSizeFollowsTheRowHeight)
{
    struct Case {
        int height;
        int size;
    } cases[] = {{14, 8}, {16, 10}, {30, 12}, {60, 12}};
    // In these cases the box is the height less 6, but at most 12: 14 gives 8, 16 gives 10, 30 and
    // 60 give 12. It is centred vertically although only left alignment is asked for: at height 30
    // its top is (30 - 12) / 2 = 9.
    for (const Case& c : cases) {
        const RECT cell = {0, 0, 80, c.height};
        const RECT box = Box(cell, 0, UG_ALIGN_LEFT);
        EXPECT_EQ(c.size, box.right - box.left) << c.height;
        EXPECT_EQ((c.height - c.size) / 2, box.top) << c.height;
        CUGCell checkCell = Cell(UGCT_CHECKBOX);
        const Pixels p = Draw(&ctrl.m_checkBoxType, checkCell, cell, 0, 0, 100, 70);
        // The square's outline, corners included, in the dark pen.
        EXPECT_EQ(kCheckDark, p.At(box.left, box.top)) << c.height;
        // The outline is drawn on right and bottom themselves, so a box of size 12 covers 13
        // pixels each way, and right + 1 is the first pixel outside.
        EXPECT_EQ(kCheckDark, p.At(box.right, box.top)) << c.height;
        EXPECT_EQ(kCheckDark, p.At(box.right, box.bottom)) << c.height;
        EXPECT_EQ(kCheckDark, p.At(box.left, box.bottom)) << c.height;
        EXPECT_NE(kCheckDark, p.At(box.right + 1, box.top)) << c.height;
        EXPECT_EQ(kWhite, p.At(box.left + 1, box.top + 1)) << c.height;
    }
}

TEST_F(PaintTest, CheckMarksAreDrawnOnlyForMarkedCells)
{
    // The file list's box: centred, no caption, a tick, in a 30-pixel row.
    const RECT cell = {0, 0, 35, 30};
    const long options = UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_TICK;
    const short align = UG_ALIGN_CENTER | UG_ALIGN_VCENTER;
    const RECT box = Box(cell, options, align);
    EXPECT_EQ(11, box.left);
    EXPECT_EQ(9, box.top);
    // Inside the outline the tick starts at (L+2, B-4) of the box less its
    // outline and rises to the right.
    const int L = box.left + 1, B = box.bottom;
    // L is 12 and B is 21, so the points are (14, 17), (15, 18), (18, 16) and (20, 14): a short
    // stroke down, then a longer one up.
    const POINT tick[] = {{L + 2, B - 4}, {L + 3, B - 3}, {L + 6, B - 5}, {L + 8, B - 7}};
    for (const char* text : {"1", "0"}) {
        CUGCell c = Cell(UGCT_CHECKBOX, options);
        c.SetAlignment(align);
        c.SetText(CString(text));
        const Pixels p = Draw(&ctrl.m_checkBoxType, c, cell, 0, 0, 40, 32);
        for (const POINT& pt : tick) {
            if (text[0] == '1')
                EXPECT_EQ(kCheckDark, p.At(pt.x, pt.y)) << pt.x << "," << pt.y;
            else
                EXPECT_EQ(kWhite, p.At(pt.x, pt.y)) << pt.x << "," << pt.y;
        }
        EXPECT_EQ(kCheckDark, p.At(box.left, box.top));
        EXPECT_EQ(kGridLine, p.At(34, 5));  // the cell still has its grid line
    }
    // The cross of the default mark meets in the middle of the box.
    CUGCell cross = Cell(UGCT_CHECKBOX, UGCT_CHECKBOX_NOCAPTION);
    cross.SetAlignment(align);
    cross.SetNumber(1);
    const Pixels p = Draw(&ctrl.m_checkBoxType, cross, cell, 0, 0, 40, 32);
    // Both pixels are in column 14, at rows 11 and 18. One diagonal stroke cannot pass through
    // both, so together they show the two strokes of the cross.
    EXPECT_EQ(kCheckDark, p.At(box.left + 3, box.top + 2));
    EXPECT_EQ(kCheckDark, p.At(box.left + 3, box.bottom - 3));
}

TEST_F(PaintTest, ThirdStateAndReadOnlyBoxesAreHatched)
{
    const RECT cell = {0, 0, 60, 30};
    const RECT box = Box(cell, 0, UG_ALIGN_LEFT);
    const RECT inside = {box.left + 1, box.top + 1, box.right, box.bottom};
    // Neighbours side by side must differ and diagonal ones must agree. A plain white box fails
    // the first comparison.
    auto hatched = [&](const Pixels& p) {
        // A one-pixel checkerboard of the face and highlight colours.
        return p.At(inside.left + 5, inside.top + 1) != p.At(inside.left + 6, inside.top + 1) &&
               p.At(inside.left + 5, inside.top + 1) == p.At(inside.left + 6, inside.top + 2);
    };
    CUGCell third = Cell(UGCT_CHECKBOX, UGCT_CHECKBOX_3STATE);
    third.SetNumber(2);
    EXPECT_TRUE(hatched(Draw(&ctrl.m_checkBoxType, third, cell)));
    CUGCell readOnly = Cell(UGCT_CHECKBOX);
    readOnly.SetReadOnly(TRUE);
    EXPECT_TRUE(hatched(Draw(&ctrl.m_checkBoxType, readOnly, cell)));
    CUGCell plain = Cell(UGCT_CHECKBOX);
    EXPECT_FALSE(hatched(Draw(&ctrl.m_checkBoxType, plain, cell)));
}

namespace {

// Walks a recorded drawing and counts the pens, brushes and fonts deleted
// while the DC still held them (such a delete fails, and the object leaks).
class HeldObjects {
public:
    int deletedWhileHeld = 0;
    int deleted = 0;

    // With a null DC nothing is played; Walk just receives the records in drawing order. This runs
    // after the members below have their initial values and ends before the constructor does, so
    // the counts are then final and the metafile may be deleted.
    explicit HeldObjects(HENHMETAFILE meta) { EnumEnhMetaFile(nullptr, meta, &Walk, this, nullptr); }

private:
    enum Kind { kPen, kBrush, kFont, kOther, kKinds };
    // Kind of each object by its index in the metafile's handle table. Entries stay after a
    // delete; when an index is used again, the new create record overwrites the kind.
    std::map<DWORD, Kind> m_kinds;
    // What the DC holds now, one index for each kind. Zero can stand for nothing, because entry 0
    // of the handle table is the metafile itself.
    std::array<DWORD, kKinds> m_held = {0, 0, 0, 0};
    std::vector<std::array<DWORD, kKinds>> m_saved;

    // Stock objects are numbered brushes first, then pens, then fonts, so the order of the tests
    // matters: WHITE_BRUSH, 0, would pass the pen test as well. DC_BRUSH and DC_PEN are numbered
    // after the fonts and have to be named.
    static Kind StockKind(DWORD index)
    {
        if (index <= NULL_BRUSH || index == DC_BRUSH)
            return kBrush;
        if (index <= NULL_PEN || index == DC_PEN)
            return kPen;
        return index <= DEFAULT_GUI_FONT ? kFont : kOther;
    }
    static int CALLBACK Walk(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM self)
    {
        auto* me = reinterpret_cast<HeldObjects*>(self);
        const DWORD* p = record->dParm;
        switch (record->iType) {
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN: me->m_kinds[p[0]] = kPen; break;
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: me->m_kinds[p[0]] = kBrush; break;
        case EMR_EXTCREATEFONTINDIRECTW: me->m_kinds[p[0]] = kFont; break;
        case EMR_SELECTOBJECT: {
            const Kind kind = (p[0] & 0x80000000) ? StockKind(p[0] & 0x7FFFFFFF)
                                                  : (me->m_kinds.count(p[0]) ? me->m_kinds[p[0]] : kOther);
            // The value is kept with its high bit, the mark of a stock object. Selecting a stock
            // pen thus displaces a created one and cannot be mistaken for it at a delete.
            me->m_held[kind] = p[0];
            break;
        }
        case EMR_SAVEDC: me->m_saved.push_back(me->m_held); break;
        case EMR_RESTOREDC: {
            // RestoreDC counts back from the latest save: -1 gives back = 1. With three saved
            // states that takes the third and leaves two; back = 2 takes the second and leaves
            // one, as later saves are dropped too. A positive level, or one deeper than the stack,
            // is ignored.
            const int back = -static_cast<int>(p[0]);
            if (back >= 1 && back <= static_cast<int>(me->m_saved.size())) {
                me->m_held = me->m_saved[me->m_saved.size() - back];
                me->m_saved.resize(me->m_saved.size() - back);
            }
            break;
        }
        case EMR_DELETEOBJECT: {
            ++me->deleted;
            const auto found = me->m_kinds.find(p[0]);
            // An object counts as held while the slot of its kind has its index. Selecting another
            // pen, or restoring a state without this one, replaces the index before the delete.
            if (found != me->m_kinds.end() && me->m_held[found->second] == p[0])
                ++me->deletedWhileHeld;
            break;
        }
        default: break;
        }
        return 1;
    }
};

}  // namespace

// Every look of the check box gives back what it selected before deleting
// it, the third state's dot brush included.
TEST_F(PaintTest, CheckBoxesDeleteNoPenOrBrushTheDCStillHolds)
{
    const struct {
        long options;
        int value;
    } cases[] = {
        {UGCT_CHECKBOX_CIRCLE | UGCT_CHECKBOX_3STATE, 2},
        {UGCT_CHECKBOX_CIRCLE, 1},
        {UGCT_CHECKBOX_SUNKEN | UGCT_CHECKBOX_3STATE, 2},
        {UGCT_CHECKBOX_RAISED | UGCT_CHECKBOX_TICK, 1},
        {UGCT_CHECKBOX_TICK, 0},
    };
    for (const auto& c : cases) {
        CUGCell cell = Cell(UGCT_CHECKBOX, c.options);
        cell.SetNumber(c.value);
        cell.SetLabelText(L"caption");
        HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, recorder);
        {
            CDC dc;
            dc.Attach(recorder);
            RECT rect = {0, 0, 80, 30};
            ctrl.m_checkBoxType.OnDraw(&dc, &rect, 0, 0, &cell, 0, 0);
            // The destructor of CDC deletes an attached DC, but CloseEnhMetaFile still needs the
            // recorder, so it is detached before the scope ends.
            dc.Detach();
        }
        HENHMETAFILE meta = CloseEnhMetaFile(recorder);
        ASSERT_NE(nullptr, meta);
        const HeldObjects walk(meta);
        DeleteEnhMetaFile(meta);
        EXPECT_EQ(0, walk.deletedWhileHeld) << "options " << c.options << ", value " << c.value;
    }
}

TEST_F(PaintTest, ProgressBarFillsTheStripToItsPercentage)
{
    // Inside the grid lines the strip is 100 pixels wide, one pixel in from
    // the top and the bottom.
    const RECT cell = {0, 0, 101, 30};
    struct Case {
        double value;
        int filled;
    } cases[] = {{0, 0}, {37, 37}, {100, 100}, {150, 100}, {-5, 0}, {37.9, 37}};
    for (const Case& c : cases) {
        // Option 2 without a label gives an empty caption, so no text covers the strip and the
        // blue pixels of row 15 can be counted.
        CUGCell bar = Cell(progress.GetID(), 2);
        bar.SetHighlightBackColor(kBlue);
        bar.SetNumber(c.value);
        const Pixels p = Draw(&progress, bar, cell, 0, 0, 110, 40);
        // One pixel stands for one per cent: 37 fills x = 0 to 36. Fractions are cut off, so 37.9
        // gives 37, and values are limited to the range: 150 fills 100 pixels and -5 none.
        EXPECT_EQ(c.filled, p.Count(RECT{0, 15, 100, 16}, kBlue)) << c.value;
        if (c.filled > 0) {
            EXPECT_EQ(kBlue, p.At(0, 1)) << c.value;
            EXPECT_EQ(kBlue, p.At(c.filled - 1, 27)) << c.value;
        }
        EXPECT_EQ(c.filled < 100 ? kWhite : kGridLine, p.At(c.filled, 15)) << c.value;
        EXPECT_NE(kBlue, p.At(0, 0)) << c.value;   // the top pixel row stays
        EXPECT_NE(kBlue, p.At(0, 28)) << c.value;  // and so does the bottom one
    }
}

TEST_F(PaintTest, ProgressCaptionIsTheLabelWithOptionTwoElseThePercentage)
{
    struct Case {
        long options;
        const wchar_t* label;
        double value;
        bool hasValue;
        const wchar_t* caption;
    } cases[] = {
        {0, nullptr, 50, true, L"% 50"}, {0, nullptr, 150, true, L"% 100"},           {0, nullptr, -5, true, L"% 0"},
        {0, nullptr, 0, false, L"% 0"},  {2, L"Converting", 20, true, L"Converting"}, {2, nullptr, 20, true, L""},
    };
    for (const Case& c : cases) {
        CUGCell cell;
        cell.SetCellTypeOptions(c.options);
        if (c.label)
            cell.SetLabelText(c.label);
        if (c.hasValue)
            cell.SetNumber(c.value);
        // Percentage limits the value before Caption formats it, so 150 reads "% 100". A cell
        // without a number counts as 0. Option 2 without a label does not fall back to the
        // percentage.
        EXPECT_EQ(CString(c.caption), CUGProgressType::Caption(&cell, CUGProgressType::Percentage(&cell)));
    }
}

TEST_F(PaintTest, NoteCellsWithALabelCarryARedCornerMark)
{
    const RECT cell = {0, 0, 80, 30};
    CUGCell plain = Cell(note.GetID(), 2);
    plain.SetText(L"clip.avi");
    const Pixels without = Draw(&note, plain, cell);
    EXPECT_EQ(0, without.Count(RECT{0, 0, 80, 30}, kRed));
    CUGCell labelled = plain;
    labelled.SetLabelText(L"C:\\Videos\\clip.avi");
    const Pixels with = Draw(&note, labelled, cell);
    // The mark sits in the top-right corner inside the grid line.
    EXPECT_EQ(kRed, with.At(77, 1));
    EXPECT_EQ(kRed, with.At(78, 0));
    EXPECT_EQ(0, with.Count(RECT{0, 8, 80, 30}, kRed));
    EXPECT_EQ(0, with.Count(RECT{0, 0, 70, 30}, kRed));
}

TEST_F(PaintTest, ArrowsNeedFourPixelsAndFollowTheirOptions)
{
    struct Case {
        int width;
        long options;
        bool drawn;
    } cases[] = {{3, -1, false}, {4, -1, true}, {30, 0x30, true}, {30, 0x100, false}, {30, 0x80, true}};
    for (const Case& c : cases) {
        CUGCell cell = Cell(UGCT_ARROW, c.options);
        cell.SetTextColor(kRed);
        const RECT rect = {0, 0, c.width, 20};
        const Pixels p = Draw(&ctrl.m_arrowType, cell, rect, 0, 0, 40, 24);
        EXPECT_EQ(c.drawn, p.Count(RECT{0, 0, 40, 24}, kRed) > 0) << c.width << " " << c.options;
    }
    // Options 0x30: the right arrow (0x10 is tested first): its bar is left
    // of the centre.
    CUGCell right = Cell(UGCT_ARROW, 0x30);
    right.SetTextColor(kRed);
    const Pixels p = Draw(&ctrl.m_arrowType, right, RECT{0, 0, 31, 21}, 0, 0, 40, 24);
    // The grid lines take one pixel from 31 by 21, which leaves 30 by 20 and the centre (15, 10).
    // The arrow must cover (14, 7) and (17, 10), while (13, 10), left of the bar, must not be red.
    const int cx = 30 / 2, cy = 20 / 2;
    EXPECT_EQ(kRed, p.At(cx - 1, cy - 3));
    EXPECT_EQ(kRed, p.At(cx + 2, cy));
    EXPECT_NE(kRed, p.At(cx - 2, cy));
}

TEST_F(PaintTest, DropListDrawsAButtonWithAGlyphAndLeavesItOutOfTheEditor)
{
    CUGCell cell = Cell(UGCT_DROPLIST);
    cell.SetText(L"First");
    const RECT rect = {0, 0, 100, 24};
    const Pixels p = Draw(&ctrl.m_dropListType, cell, rect);
    const int bw = ctrl.m_dropListType.m_btnWidth;
    // Inner rectangle 99 x 23 (grid lines); the button is its right part.
    const RECT button = {99 - bw, 0, 99, 23};
    // The glyph is a triangle 5 pixels wide and 3 high, centred in the button: y0 is (23 - 3) / 2
    // = 10. Both ends of the top row and the tip are black, and the pixel two rows below the left
    // end is not.
    const int x0 = button.left + (bw - 5) / 2;
    const int y0 = button.top + (button.bottom - button.top - 3) / 2;
    EXPECT_EQ(RGB(0, 0, 0), p.At(x0, y0));
    EXPECT_EQ(RGB(0, 0, 0), p.At(x0 + 4, y0));
    EXPECT_EQ(RGB(0, 0, 0), p.At(x0 + 2, y0 + 2));
    EXPECT_NE(RGB(0, 0, 0), p.At(x0, y0 + 2));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), p.At(button.left, button.top + 5));  // raised
    RECT edit = rect;
    ctrl.m_dropListType.GetEditArea(&edit);
    // The editor ends at 99 - bw, exactly where the button begins.
    EXPECT_EQ(100 - bw - 1, edit.right);
    // Choices: each line that ends in a line feed.
    CStringList choices;
    CUGDropListType::SplitChoices(L"one\ntwo\nthree\n", &choices);
    EXPECT_EQ(3, choices.GetCount());
    CStringList two;
    // Here "three" has no line feed after it and is not counted.
    CUGDropListType::SplitChoices(L"one\ntwo\nthree", &two);
    EXPECT_EQ(2, two.GetCount());
}

TEST_F(PaintTest, EllipsisButtonShowsThreeDots)
{
    CUGEllipsisType ellipsis;
    ctrl.RegisterCellType(&ellipsis);
    CUGCell cell = Cell(ellipsis.GetID());
    const Pixels p = Draw(&ellipsis, cell, RECT{0, 0, 100, 24}, 0, 0, 110, 30);
    const int bw = ellipsis.m_btnWidth;
    const int left = 99 - bw;
    // The division comes first: 23 / 4 is 5, times 3 is 15. The dots are 3 pixels apart and span 7
    // in all, hence bw - 7, and x0 + 1 falls into a gap.
    const int y = 0 + (23 / 4) * 3;
    const int x0 = left + (bw - 7) / 2;
    for (int dx : {0, 3, 6})
        EXPECT_EQ(RGB(0, 0, 0), p.At(x0 + dx, y)) << dx;
    EXPECT_NE(RGB(0, 0, 0), p.At(x0 + 1, y));
}

TEST_F(PaintTest, BestSizesOfTheTypes)
{
    CClientDC dc(nullptr);
    CUGCell box;
    box.SetCellTypeOptions(UGCT_CHECKBOX_NOCAPTION);
    SIZE size = {50, 30};
    ctrl.m_checkBoxType.GetBestSize(&dc, &size, &box);
    EXPECT_EQ(18, size.cx);
    CUGCell arrows;
    arrows.SetCellTypeOptions(UGCT_ARROW_TWORIGHT);
    size = SIZE{50, 30};
    ctrl.m_arrowType.GetBestSize(&dc, &size, &arrows);
    EXPECT_EQ(14, size.cx);
    EXPECT_EQ(30, size.cy);
    CUGCell bar;
    bar.SetNumber(42);
    SIZE barSize = {50, 30};
    progress.GetBestSize(&dc, &barSize, &bar);
    // GetBestSize leaves the caption in the cell as its text. The width is the caption's extent
    // plus 6, measured with the same DC because another font would give another extent.
    EXPECT_STREQ(L"% 42", bar.GetText());
    const CSize text = dc.GetTextExtent(L"% 42", 4);
    EXPECT_EQ(text.cx + 6, barSize.cx);
}

TEST_F(PaintTest, BitmapsAreCentredOrShrunkToTheCell)
{
    // The bitmap is made for the screen DC: a new memory DC holds a monochrome bitmap, and one
    // compatible with it could not store red. It is deselected at the end because a bitmap can be
    // selected into only one DC at a time.
    auto redBitmap = [](int w, int h) {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bitmap);
        HBRUSH red = CreateSolidBrush(kRed);
        RECT r = {0, 0, w, h};
        FillRect(mem, &r, red);
        DeleteObject(red);
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return bitmap;
    };
    CBitmap small, large;
    // The CBitmap objects own the handles from here on and delete them when the test ends. The
    // cell is given their addresses, so they must exist as long as it is drawn.
    small.Attach(redBitmap(10, 10));
    large.Attach(redBitmap(40, 40));
    // Inside the grid lines the cell is 29 pixels high: a 10-pixel bitmap is
    // centred two pixels in from the left.
    CUGCell cell = Cell(UGCT_NORMAL);
    cell.SetBitmap(&small);
    Pixels p = Draw(&ctrl.m_normalType, cell, RECT{0, 0, 80, 30});
    // (29 - 10) / 2 = 9 gives rows 9 to 18. The same count over the whole cell shows that no red
    // lies outside this square.
    EXPECT_EQ(100, p.Count(RECT{2, 9, 12, 19}, kRed));
    EXPECT_EQ(100, p.Count(RECT{0, 0, 80, 30}, kRed));
    // A 40-pixel one is shrunk to the cell less 4 pixels (62 per cent).
    cell.SetBitmap(&large);
    p = Draw(&ctrl.m_normalType, cell, RECT{0, 0, 80, 30});
    // The room is 29 - 4 = 25 pixels; 25 / 40 is cut to 62 per cent, and 40 * 62 / 100 = 24.8 to
    // 24. The picture covers 2 to 25 both ways.
    EXPECT_EQ(24 * 24, p.Count(RECT{2, 2, 26, 26}, kRed));
    EXPECT_EQ(24 * 24, p.Count(RECT{0, 0, 80, 30}, kRed));
    // The packed device-independent copy used for printing.
    HGLOBAL dib = ctrl.m_normalType.CreateDIBFromBitmap(&small, nullptr);
    ASSERT_NE(nullptr, dib);
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(40u, header->biSize);
    EXPECT_EQ(10, header->biWidth);
    EXPECT_EQ(10, header->biHeight);
    EXPECT_EQ(24, header->biBitCount);
    // Rows are padded to whole 32-bit words: 10 * 24 = 240 bits make 8 words or 32 bytes, and ten
    // rows make 320.
    EXPECT_EQ(((10 * 24 + 31) / 32) * 4 * 10, (int)header->biSizeImage);
    // At 24 bits there is no colour table, so the pixels follow the header directly.
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize;
    EXPECT_EQ(0, bits[0]);    // blue
    EXPECT_EQ(255, bits[2]);  // red
    GlobalUnlock(dib);
    GlobalFree(dib);
    EXPECT_EQ(nullptr, ctrl.m_normalType.CreateDIBFromBitmap(nullptr, nullptr));
}
