// Row and drag arithmetic of the sizeable docking layer, free of windows: the
// dock bar, the drag context and the bars fill these plain records from their
// windows, call the functions and write the answers back. Keeping the numbers
// here lets them be checked without a frame, a capture or a mouse.
#pragma once

#include <cstddef>
#include <vector>

namespace oxdock {

// A rectangle in whatever coordinates the caller uses (left/top inclusive,
// right/bottom exclusive, as RECT).
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Size {
    int cx = 0, cy = 0;
    bool operator==(const Size& o) const { return cx == o.cx && cy == o.cy; }
};

// Gap between two neighbouring sizeable bars of a row, in pixels.
constexpr int kSizeBarGap = 8;
// Length a bar shrinks to while another bar of its row is expanded.
constexpr int kCollapsedLength = 21;
// Height of a dock bar's tab strip while it has tabs, and the band along the
// bottom of the dock bar in which a dragged bar joins the tab group.
constexpr int kTabStripHeight = 28;
constexpr int kTabDropBand = 48;

// One entry of a dock bar's bar array as the row layout sees it. A null entry
// of the real array ends a row; values below 0x10000 are place holders.
struct Slot {
    enum Kind { RowEnd, PlaceHolder, Bar };
    Kind kind = RowEnd;
    bool visible = false;
    bool sizeable = false;     // a sizeable control bar or a subclass of it
    bool sizeToolBar = false;  // a sizeable bar that counts as fixed for the gap and the signature
    int length = 0;            // extent along the row (width when horizontal, height when vertical)
    int breadth = 0;           // extent across the row
    int minTrackCx = 0, minTrackCy = 0;

    static Slot End() { return Slot{}; }
    static Slot Holder()
    {
        Slot s;
        s.kind = PlaceHolder;
        return s;
    }
    static Slot Fixed(int length, int breadth, bool visible = true)
    {
        Slot s;
        s.kind = Bar;
        s.visible = visible;
        s.length = length;
        s.breadth = breadth;
        return s;
    }
    static Slot Sizeable(int length, int breadth, bool visible = true)
    {
        Slot s = Fixed(length, breadth, visible);
        s.sizeable = true;
        return s;
    }
};

struct DockRowInfo {
    int sizeableLength = 0;
    int fixedLength = 0;
    int largestBreadth = 0;
    int largestFixedBreadth = 0;
    int sizeableCount = 0;
    int barCount = 0;
    int totalLength = 0;
    int largestMinHeight = 0;
    int largestMinWidth = 0;
};

// Sums the row that starts at `start` and ends at the next row end (or the
// end of the array).
DockRowInfo GetRowInfo(const std::vector<Slot>& slots, std::size_t start);

// Shares `available` pixels among the visible sizeable bars of the row at
// `start`; `gap` is the double system border across the row. On success
// `lengths` holds one new length per visible sizeable bar, in row order, and
// `breadth` the row's largest breadth. FALSE when the row has no sizeable bar.
//
// The shares are rounded to the nearest pixel on the running total, so each
// bar is within one pixel of its exact share and the row ends exactly at the
// available length: neither a gap left by truncation nor an overhang from
// rounding each share on its own.
bool ShareRowLength(const std::vector<Slot>& slots, std::size_t start, int available, int gap,
                    std::vector<int>* lengths, int* breadth);

// Length available to the other bars of a row after `bar` (already taken out
// of `others`) was docked into it: the row keeps its previous total length.
int RowLengthLeftFor(const std::vector<Slot>& others, int barLength, bool barSizeable);

// A number that changes whenever rows, visible bars or the positions of
// sizeable bars change. Unsigned so that many rows wrap instead of overflowing.
unsigned LayoutSignature(const std::vector<Slot>& slots);

// Index just past the row in which `coordinate` (the centre of a dropped
// rectangle, across the rows) falls. `rowOverlap` is the border height that
// neighbouring rows share. Bars give their breadth in `breadth` (the caller
// uses the height in a horizontal dock bar and the width minus one in a
// vertical one).
std::size_t FindRowEnd(const std::vector<Slot>& slots, int coordinate, int rowOverlap);

// Expanding one sizeable bar of a row while the others shrink to
// kCollapsedLength, and back.
struct ExpandBar {
    bool visible = true;
    bool sizeable = true;
    bool expanded = false;
    Size docked;  // docked size of the row's orientation
    Size saved;   // docked size saved at the first expansion
};

// Returns the indexes whose expanded flag changed (their buttons need a redraw).
std::vector<std::size_t> ToggleExpandInRow(std::vector<ExpandBar>& row, std::size_t bar, bool expand, bool horz);

// Where a bar dropped at `drop` is inserted, in a dock bar whose window
// starts at `dockLeft`/`dockTop`. `others` are the other bars of the dock bar
// with their rectangles; a menu bar keeps a row of its own.
struct PlacedBar {
    Rect rect;
    bool menuBar = false;
    bool visible = true;
    bool sizeable = false;
};
Point AvoidMenuBarRow(const std::vector<PlacedBar>& others, bool barIsMenuBar, const Rect& drop, bool horz);
Point DockInsertPoint(const std::vector<PlacedBar>& others, bool barIsMenuBar, const Rect& drop, bool horz,
                      int dockLeft, int dockTop);

// First free position in the row whose bars start at `rowStart` (their top in a
// horizontal dock bar, their left in a vertical one) for a bar wanting `want`.
int GetMinLeftInRow(const std::vector<PlacedBar>& others, bool barSizeable, int rowTop, int wantLeft, int dockLeft);
int GetMinTopInRow(const std::vector<PlacedBar>& others, bool barSizeable, int rowLeft, int wantTop, int dockTop);

// The drag context's rectangles at the start of a drag.
struct DragRects {
    Rect horzStrip, vertStrip;  // across the whole inner area
    Rect dragHorz, dragVert;    // the bar's docked sizes, a third of the area when nearly as long
};
DragRects ComputeDragRects(const Rect& barWindow, Size horzDocked, Size vertDocked, const Rect& inner);

// Moves the rectangle sideways so that it holds `x`.
Rect ClampToX(Rect r, int x);

// Length of the preview strip when `othersInRow` bars already share the row.
int PreviewLength(int stripLength, int othersInRow);

// Cursor offset inside the floating frame at the start of an own drag. `r` is
// the bar's window rectangle in its client coordinates, `floatWidth` its
// floating width. A zero extent gives offset 0 before the clamps.
Point OwnDragOffset(int x, int y, const Rect& r, int floatWidth, bool docked, bool dockedHorz);

// An own drag starts once the cursor moved more than 3 pixels in x or in y.
bool OwnDragMoved(Point down, Point now);

// Create's rectangle for the framework's default one: the lower-right part
// of a parent client area of `clientCx` by `clientCy`.
Rect DefaultBarRect(int clientCx, int clientCy);

// Whether a screen point lies in the band along the bottom of a dock bar's
// window in which a dragged bar may join its tab group.
bool InTabDropBand(const Rect& dockWindow, int x, int y);

// A splitter between two neighbouring bars of lengths a and b dragged by
// `delta` pixels: a grows and b shrinks by the same amount, neither below
// `minimum` (nor below its own length when it already is). Answers (a, b).
Size MoveSplitter(int a, int b, int delta, int minimum);

// The floating frame's client size grown by the borders of a bar style.
Size AdjustForBorders(Size client, unsigned barStyle, int borderCx, int borderCy);

// The rectangle a vertical dock bar gives the shown bar of its tab group.
Rect VerticalTabBarRect(const Rect& dockClient, int tabHeight, bool leftDockBar);

}  // namespace oxdock

namespace oxdock {

// The system-menu command that docks or floats a dockable MDI child's view. A
// registered message number would land at 0xC000 or above with arbitrary low
// bits; system commands from 0xF000 are the system's own and the low four
// bits of a WM_SYSCOMMAND are reserved, so the id is fixed below both.
constexpr unsigned kDockMdiChildCommand = 0xEFD0;
static_assert(kDockMdiChildCommand < 0xF000 && (kDockMdiChildCommand & 0xF) == 0, "a usable system command id");

}  // namespace oxdock
