// Row sharing, expansion, drop placement and drag geometry of the docking
// layer, on plain records.
#include "oxctl/dock/OXDockLayout.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace oxdock;

namespace {

std::vector<int> Share(const std::vector<Slot>& row, int available, int gap = 2)
{
    std::vector<int> lengths;
    int breadth = -1;
    EXPECT_TRUE(ShareRowLength(row, 0, available, gap, &lengths, &breadth));
    return lengths;
}

TEST(DockRowLayout, SharesTheRowAmongSizeableBarsAfterFixedBarsAndGaps)
{
    // 400 + 2 x 3 - (50 + 8) = 348, shared 100:300.
    const std::vector<Slot> row{Slot::Sizeable(100, 30), Slot::Sizeable(300, 40), Slot::Fixed(50, 22), Slot::End()};
    const DockRowInfo info = GetRowInfo(row, 0);
    EXPECT_EQ(58, info.fixedLength);
    EXPECT_EQ(400, info.sizeableLength);
    EXPECT_EQ(458, info.totalLength);
    EXPECT_EQ(40, info.largestBreadth);
    EXPECT_EQ(22, info.largestFixedBreadth);
    EXPECT_EQ(3, info.barCount);
    EXPECT_EQ(2, info.sizeableCount);
    std::vector<int> lengths;
    int breadth = 0;
    ASSERT_TRUE(ShareRowLength(row, 0, 400, 2, &lengths, &breadth));
    EXPECT_EQ((std::vector<int>{87, 261}), lengths);
    EXPECT_EQ(40, breadth);
}

TEST(DockRowLayout, SharesFillTheRowExactlyWhateverTheRemainders)
{
    struct Case {
        std::vector<int> old;
        int available;
        std::vector<int> expected;
    } cases[] = {
        {{1, 1, 1}, 100, {33, 34, 33}},
        {{1, 1}, 1, {1, 0}},
        {{7, 0, 5}, 50, {29, 0, 21}},
        {{0, 0}, 90, {90, 0}},  // bars of no length yet: the first takes the row
    };
    for (const Case& c : cases) {
        std::vector<Slot> row;
        for (int l : c.old)
            row.push_back(Slot::Sizeable(l, 10));
        row.push_back(Slot::End());
        // No gap and no fixed bar, only the 8-pixel gaps between sizeable bars.
        const int gaps = 8 * (static_cast<int>(c.old.size()) - 1);
        const std::vector<int> got = Share(row, c.available + gaps, 0);
        EXPECT_EQ(c.expected, got) << c.available;
        EXPECT_EQ(c.available, std::accumulate(got.begin(), got.end(), 0));
    }
}

TEST(DockRowLayout, RowInfoSkipsHiddenBarsPlaceHoldersAndOtherRows)
{
    Slot tool = Slot::Sizeable(40, 25);
    tool.sizeToolBar = true;
    Slot negative = Slot::Fixed(-5, -3);
    negative.minTrackCx = 112;
    negative.minTrackCy = 27;
    const std::vector<Slot> slots{Slot::End(),
                                  Slot::Sizeable(60, 20),
                                  Slot::Holder(),
                                  tool,
                                  negative,
                                  Slot::Sizeable(999, 99, false),
                                  Slot::Sizeable(30, 20),
                                  Slot::End(),
                                  Slot::Fixed(500, 500)};
    const DockRowInfo info = GetRowInfo(slots, 1);
    // A sizeable tool bar is sizeable for the share but breaks the run of gaps.
    EXPECT_EQ(130, info.sizeableLength);
    EXPECT_EQ(0, info.fixedLength);
    EXPECT_EQ(3, info.sizeableCount);
    EXPECT_EQ(4, info.barCount);
    EXPECT_EQ(25, info.largestBreadth);
    EXPECT_EQ(112, info.largestMinWidth);
    EXPECT_EQ(27, info.largestMinHeight);

    std::vector<int> lengths;
    int breadth = 0;
    EXPECT_FALSE(ShareRowLength({Slot::Fixed(50, 10), Slot::End()}, 0, 400, 2, &lengths, &breadth));
    EXPECT_FALSE(ShareRowLength({Slot::Sizeable(50, 10, false), Slot::End()}, 0, 400, 2, &lengths, &breadth));
}

TEST(DockRowLayout, ADockedBarLeavesTheOthersTheRowsFormerLength)
{
    const std::vector<Slot> others{Slot::Sizeable(200, 30), Slot::Sizeable(300, 30), Slot::End()};
    // Former total 508; the newcomer of 100 and its gap leave 400.
    EXPECT_EQ(400, RowLengthLeftFor(others, 100, true));
    EXPECT_EQ(408, RowLengthLeftFor(others, 100, false));
    EXPECT_EQ(0, RowLengthLeftFor(others, 2000, true));
}

TEST(DockRowLayout, ExpandingShrinksTheOthersAndRestoresTheSizesOfTheFirstExpansion)
{
    std::vector<ExpandBar> row(3);
    for (ExpandBar& b : row)
        b.docked = {200, 40};
    ToggleExpandInRow(row, 1, true, true);
    EXPECT_EQ(21, row[0].docked.cx);
    EXPECT_EQ(558, row[1].docked.cx);
    EXPECT_EQ(21, row[2].docked.cx);
    EXPECT_EQ(40, row[1].docked.cy);
    EXPECT_TRUE(row[1].expanded);

    // A second bar expands without saving the collapsed sizes over the real ones.
    const std::vector<std::size_t> changed = ToggleExpandInRow(row, 2, true, true);
    EXPECT_EQ((std::vector<std::size_t>{1, 2}), changed);
    EXPECT_EQ(21, row[1].docked.cx);
    EXPECT_EQ(558, row[2].docked.cx);
    EXPECT_FALSE(row[1].expanded);
    for (const ExpandBar& b : row)
        EXPECT_EQ((Size{200, 40}), b.saved);

    ToggleExpandInRow(row, 2, false, true);
    for (const ExpandBar& b : row) {
        EXPECT_EQ((Size{200, 40}), b.docked);
        EXPECT_FALSE(b.expanded);
    }

    // A column expands along its height; hidden bars keep their size.
    std::vector<ExpandBar> column(3);
    for (ExpandBar& b : column)
        b.docked = {50, 100};
    column[2].visible = false;
    ToggleExpandInRow(column, 0, true, false);
    EXPECT_EQ((Size{50, 179}), column[0].docked);
    EXPECT_EQ((Size{50, 21}), column[1].docked);
    EXPECT_EQ((Size{50, 100}), column[2].docked);
}

TEST(DockDrop, ADropJustShortOfTheEdgeSnapsOntoIt)
{
    const int dockLeft = 100, dockTop = 50;
    struct Case {
        int leftOfEdge;  // how far the drop rectangle's left lies left of the dock bar
        int expectedX;
    } cases[] = {{6, dockLeft - 2}, {7, dockLeft - 12}, {-2, dockLeft - 2}, {-3, dockLeft - 2}};
    for (const Case& c : cases) {
        const Rect drop{dockLeft - c.leftOfEdge, 300, dockLeft - c.leftOfEdge + 80, 330};
        EXPECT_EQ(c.expectedX, DockInsertPoint({}, false, drop, true, dockLeft, dockTop).x) << c.leftOfEdge;
    }
    // The same along the top edge: 11 above snaps, 12 stays.
    EXPECT_EQ(dockTop - 2, DockInsertPoint({}, false, {400, dockTop - 11, 480, 60}, true, dockLeft, dockTop).y);
    EXPECT_EQ(dockTop - 12, DockInsertPoint({}, false, {400, dockTop - 12, 480, 60}, true, dockLeft, dockTop).y);
}

TEST(DockDrop, AMenuBarKeepsItsRowToItself)
{
    PlacedBar menu;
    menu.rect = {0, 0, 600, 22};
    menu.menuBar = true;
    PlacedBar tool;
    tool.rect = {0, 24, 200, 50};
    // Onto the menu bar's row: pushed below it.
    EXPECT_EQ((Point{95, 24}), AvoidMenuBarRow({menu, tool}, false, {100, 10, 200, 36}, true));
    // Beside an ordinary bar: unchanged.
    EXPECT_EQ((Point{95, 30}), AvoidMenuBarRow({tool}, false, {100, 30, 200, 56}, true));
    // A menu bar dropped onto another bar's row leaves it too.
    EXPECT_EQ((Point{95, 52}), AvoidMenuBarRow({tool}, true, {100, 30, 200, 56}, true));
    // In a vertical dock bar the rows are columns.
    PlacedBar vmenu;
    vmenu.rect = {0, 0, 22, 400};
    vmenu.menuBar = true;
    EXPECT_EQ((Point{24, 100}), AvoidMenuBarRow({vmenu}, false, {10, 100, 40, 300}, false));
}

TEST(DockDrop, ASizeableBarStartsAfterItsNeighboursAndTheirGap)
{
    PlacedBar a;
    a.rect = {-2, 0, 150, 40};
    a.sizeable = true;
    PlacedBar b;
    b.rect = {300, 0, 400, 40};
    b.sizeable = true;
    PlacedBar otherRow;
    otherRow.rect = {0, 44, 900, 80};
    const std::vector<PlacedBar> others{a, b, otherRow};
    EXPECT_EQ(156, GetMinLeftInRow(others, true, 0, 200, 0));
    EXPECT_EQ(148, GetMinLeftInRow(others, false, 0, 200, 0));
    EXPECT_EQ(406, GetMinLeftInRow(others, true, 0, 350, 0));
    EXPECT_EQ(-2, GetMinLeftInRow(others, true, 0, -5, 0));
    EXPECT_EQ(-2, GetMinLeftInRow(others, true, 10, 200, 0));
    PlacedBar v;
    v.rect = {0, 0, 40, 120};
    v.sizeable = true;
    EXPECT_EQ(126, GetMinTopInRow({v}, true, 0, 130, 0));
    EXPECT_EQ(0, GetMinTopInRow({v}, true, 0, -1, 0));
}

TEST(DockDrop, ATabStripTakesDropsOnlyInTheBottomBand)
{
    const Rect dock{0, 500, 300, 700};
    EXPECT_TRUE(InTabDropBand(dock, 10, 652));
    EXPECT_TRUE(InTabDropBand(dock, 299, 699));
    EXPECT_FALSE(InTabDropBand(dock, 10, 651));
    EXPECT_FALSE(InTabDropBand(dock, 10, 700));
    EXPECT_FALSE(InTabDropBand(dock, 300, 690));
}

TEST(DockDrag, NearlyFullLengthBarsDragAsAThirdAndPreviewAsAShare)
{
    const Rect inner{20, 60, 730, 560};  // 710 by 500
    const Rect bar{100, 100, 800, 140};
    const DragRects r = ComputeDragRects(bar, {700, 40}, {120, 300}, inner);
    EXPECT_EQ(236, r.dragHorz.Width());
    EXPECT_EQ(40, r.dragHorz.Height());
    EXPECT_EQ((Rect{20, 100, 730, 140}), r.horzStrip);
    EXPECT_EQ((Rect{100, 60, 220, 560}), r.vertStrip);
    EXPECT_EQ(300, r.dragVert.Height());  // 300 < 500 - 16: kept
    EXPECT_EQ(355, PreviewLength(r.horzStrip.Width(), 1));
    EXPECT_EQ(710, PreviewLength(r.horzStrip.Width(), 0));
    // 693 is short of 710 - 16: the bar drags at its own length.
    EXPECT_EQ(693, ComputeDragRects(bar, {693, 40}, {120, 300}, inner).dragHorz.Width());
    EXPECT_EQ(166, ComputeDragRects(bar, {693, 40}, {120, 484}, inner).dragVert.Height());
}

TEST(DockDrag, DragRectanglesFollowTheCursorSideways)
{
    const Rect r{100, 10, 200, 40};
    EXPECT_EQ((Rect{50, 10, 150, 40}), ClampToX(r, 50));
    EXPECT_EQ((Rect{150, 10, 250, 40}), ClampToX(r, 250));
    EXPECT_EQ(r, ClampToX(r, 120));
}

TEST(DockOwnDrag, OffsetsAreClampedIntoTheFloatingCaption)
{
    struct Case {
        int x, y;
        Rect r;
        int floatWidth;
        bool docked, horz;
        Point expected;
    } cases[] = {
        {50, 30, {0, 0, 200, 100}, 400, false, false, {100, 30}},   // floating: proportional
        {1, 30, {0, 0, 200, 100}, 400, false, false, {5, 30}},      // raised to 5
        {199, 30, {0, 0, 200, 100}, 400, false, false, {380, 30}},  // lowered to F - 20
        {6, 25, {-8, 0, 200, 100}, 400, true, true, {300, 10}},     // horizontal row: along the height
        {50, 3, {0, -18, 100, 300}, 400, true, false, {200, 10}},   // column: docked y is 10
        {50, 30, {0, 0, 200, 100}, 22, false, false, {2, 30}},      // F < 25: the upper bound wins
        {50, 30, {0, 0, 0, 0}, 400, false, false, {5, 30}},         // zero width: no division
        {50, 30, {0, 0, 0, 0}, 400, true, true, {5, 10}},           // zero height: no division
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, OwnDragOffset(c.x, c.y, c.r, c.floatWidth, c.docked, c.horz)) << c.x << "," << c.y;
}

TEST(DockOwnDrag, StartsOnlyAfterMoreThanThreePixels)
{
    const Point down{100, 100};
    EXPECT_FALSE(OwnDragMoved(down, {103, 97}));
    EXPECT_TRUE(OwnDragMoved(down, {104, 100}));
    EXPECT_TRUE(OwnDragMoved(down, {100, 96}));
}

TEST(DockRowLayout, DraggingAGapMovesLengthBetweenItsNeighboursDownToTheCollapsedLength)
{
    EXPECT_EQ((Size{130, 270}), MoveSplitter(100, 300, 30, kCollapsedLength));
    EXPECT_EQ((Size{379, 21}), MoveSplitter(100, 300, 500, kCollapsedLength));
    EXPECT_EQ((Size{21, 379}), MoveSplitter(100, 300, -500, kCollapsedLength));
    // A bar already below the minimum gives nothing and is never made negative.
    EXPECT_EQ((Size{10, 300}), MoveSplitter(10, 300, -5, kCollapsedLength));
    EXPECT_EQ((Size{100, 300}), MoveSplitter(100, 300, 0, kCollapsedLength));
}

TEST(DockGeometry, DefaultRectangleFloatingBordersAndTabColumn)
{
    EXPECT_EQ((Rect{401, 453, 801, 603}), DefaultBarRect(801, 603));
    EXPECT_EQ((Rect{0, 0, 0, 0}), DefaultBarRect(0, 0));
    EXPECT_EQ((Size{304, 204}), AdjustForBorders({300, 200}, 0xF00, 1, 1));
    EXPECT_EQ((Size{302, 200}), AdjustForBorders({300, 200}, 0x100, 1, 1));
    EXPECT_EQ((Rect{0, 0, 97, 272}), VerticalTabBarRect({0, 0, 100, 300}, kTabStripHeight, true));
    EXPECT_EQ((Rect{4, 0, 100, 272}), VerticalTabBarRect({0, 0, 100, 300}, kTabStripHeight, false));
}

TEST(DockSignature, ChangesWithTheArrangementAndWrapsWithManyRows)
{
    const std::vector<Slot> a{Slot::End(), Slot::Sizeable(100, 20), Slot::Fixed(50, 20), Slot::End()};
    const std::vector<Slot> b{Slot::End(), Slot::Fixed(50, 20), Slot::Sizeable(100, 20), Slot::End()};
    const std::vector<Slot> c{Slot::End(), Slot::Sizeable(100, 20), Slot::End(), Slot::Fixed(50, 20), Slot::End()};
    EXPECT_EQ(2u, LayoutSignature(a) & 0xFF);
    EXPECT_NE(LayoutSignature(a), LayoutSignature(b));
    EXPECT_NE(LayoutSignature(a), LayoutSignature(c));
    // Sizes do not count: a resize inside the row is no new arrangement.
    std::vector<Slot> a2 = a;
    a2[1].length = 300;
    EXPECT_EQ(LayoutSignature(a), LayoutSignature(a2));
    // Sixty rows double past every bit without undefined behaviour.
    std::vector<Slot> many;
    for (int i = 0; i < 60; ++i) {
        many.push_back(Slot::Sizeable(10, 10));
        many.push_back(Slot::End());
    }
    EXPECT_EQ(60u, LayoutSignature(many) & 0xFF);
}

TEST(DockRows, TheCentreOfADropFindsItsRow)
{
    // Rows of 30 and 40 pixels; each row end takes back twice the border.
    const std::vector<Slot> slots{Slot::End(), Slot::Fixed(100, 30), Slot::Fixed(80, 25),
                                  Slot::End(), Slot::Fixed(100, 40), Slot::End()};
    EXPECT_EQ(0u, FindRowEnd(slots, -5, 1));
    EXPECT_EQ(3u, FindRowEnd(slots, 10, 1));
    EXPECT_EQ(3u, FindRowEnd(slots, 25, 1));
    EXPECT_EQ(5u, FindRowEnd(slots, 26, 1));
    EXPECT_EQ(5u, FindRowEnd(slots, 63, 1));
    EXPECT_EQ(6u, FindRowEnd(slots, 64, 1));  // past the last row
}

}  // namespace
