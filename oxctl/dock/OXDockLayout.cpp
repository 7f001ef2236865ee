/*
 * Calculates where docked bars go and how long they get, from plain numbers and rectangles,
 * without touching a window or keeping state between calls. A dock bar is described as one flat
 * list of slots in which RowEnd entries separate the rows. GetRowInfo sums up one row, and the
 * functions that share out or compare row lengths build on its totals. The remaining functions
 * turn a drop or drag position into insert points, preview rectangles and splitter sizes. Results
 * are returned or written through the caller's pointers, and ToggleExpandInRow changes the row it
 * is given.
 */
#include "oxctl/dock/OXDockLayout.h"

#include <algorithm>

namespace oxdock {

namespace {

int NonNegative(int v)
{
    return v < 0 ? 0 : v;
}

// Gives the index of the RowEnd that closes the row, or the size of the list if none follows. A
// `start` that is itself a RowEnd gives an empty row, so callers pass the first slot after it.
std::size_t RowStop(const std::vector<Slot>& slots, std::size_t start)
{
    std::size_t i = start;
    while (i < slots.size() && slots[i].kind != Slot::RowEnd)
        ++i;
    return i;
}

}  // namespace

// Adds up the visible bars of one row. Fixed 50, then sizeable 100 and 200 give a fixedLength of
// 50 + kSizeBarGap, a sizeableLength of 300 and a totalLength of 350 + kSizeBarGap. Hidden bars
// are skipped before the neighbour flag changes, so two sizeable bars with a hidden one between
// still count as neighbours.
DockRowInfo GetRowInfo(const std::vector<Slot>& slots, std::size_t start)
{
    DockRowInfo info;
    bool previousSizeable = false;
    for (std::size_t i = start, stop = RowStop(slots, start); i < stop; ++i) {
        const Slot& s = slots[i];
        if (s.kind != Slot::Bar || !s.visible)
            continue;
        const int length = NonNegative(s.length);
        const int breadth = NonNegative(s.breadth);
        // A sizeable tool bar counts in the sizeable length but takes no gap on either side.
        const bool countsSizeable = s.sizeable && !s.sizeToolBar;
        if (s.sizeable) {
            info.sizeableLength += length;
            ++info.sizeableCount;
        } else {
            info.fixedLength += length;
            info.largestFixedBreadth = std::max(info.largestFixedBreadth, breadth);
        }
        // The gap sits between two neighbouring sizeable bars only.
        if (countsSizeable && previousSizeable)
            info.fixedLength += kSizeBarGap;
        previousSizeable = countsSizeable;
        info.largestBreadth = std::max(info.largestBreadth, breadth);
        info.largestMinHeight = std::max(info.largestMinHeight, s.minTrackCy);
        info.largestMinWidth = std::max(info.largestMinWidth, s.minTrackCx);
        ++info.barCount;
    }
    info.totalLength = info.fixedLength + info.sizeableLength;
    return info;
}

// Divides the row's free length among its visible sizeable bars in proportion to their old
// lengths, one entry per bar in slot order. Without such a bar it returns false and leaves both
// outputs untouched.
bool ShareRowLength(const std::vector<Slot>& slots, std::size_t start, int available, int gap,
                    std::vector<int>* lengths, int* breadth)
{
    const DockRowInfo info = GetRowInfo(slots, start);
    if (info.sizeableCount == 0)
        return false;
    const long long share = NonNegative(available + gap * info.barCount - info.fixedLength);
    lengths->clear();
    long long before = 0;  // sum of the old lengths of the bars already shared
    long long given = 0;   // pixels handed out so far
    int remaining = static_cast<int>(share);
    for (std::size_t i = start, stop = RowStop(slots, start); i < stop; ++i) {
        const Slot& s = slots[i];
        if (s.kind != Slot::Bar || !s.visible || !s.sizeable)
            continue;
        int length;
        if (info.sizeableLength == 0) {
            // Bars of no length yet: the first takes the row, the rest nothing.
            length = remaining;
        } else {
            before += NonNegative(s.length);
            // Rounds the running total, not each bar, so the lengths add up exactly to the share.
            // Three bars of 100 sharing 100 pixels reach 33, 67 and 100, and so get 33, 34 and 33.
            // The products are 64-bit so that long rows don't overflow.
            const long long upTo = (before * share * 2 + info.sizeableLength) / (2LL * info.sizeableLength);
            length = static_cast<int>(upTo - given);
        }
        given += length;
        remaining -= length;
        lengths->push_back(length);
    }
    *breadth = info.largestBreadth;
    return true;
}

// Reads the first row of the list alone and never returns less than zero: a row of 300 against a
// bar of 100 gives 200, against one of 400 gives 0.
int RowLengthLeftFor(const std::vector<Slot>& others, int barLength, bool barSizeable)
{
    const DockRowInfo info = GetRowInfo(others, 0);
    int length = barLength;
    if (barSizeable && info.sizeableCount > 0)
        length += kSizeBarGap;
    return std::max(0, info.totalLength - length);
}

// The low byte holds the number of visible bars, the upper 24 bits a hash of their arrangement.
// Doubling at a RowEnd makes row breaks count, and a sizeable bar adds its index. RowEnd, sizeable
// bar, RowEnd gives (1 + 1) * 2 = 4 and one bar, so 0x401. Swapping two fixed bars leaves the
// value unchanged.
unsigned LayoutSignature(const std::vector<Slot>& slots)
{
    unsigned h = 0, n = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        if (s.kind == Slot::RowEnd) {
            h *= 2;
        } else if (s.kind == Slot::Bar && s.visible) {
            h += 1;
            if (s.sizeable && !s.sizeToolBar)
                h += static_cast<unsigned>(i);
            ++n;
        }
    }
    return (n & 0xFFu) | (h << 8);
}

std::size_t FindRowEnd(const std::vector<Slot>& slots, int coordinate, int rowOverlap)
{
    int pos = 0, largest = 0;
    std::size_t result = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        if (s.kind == Slot::RowEnd) {
            // Neighbouring rows overlap, so each adds its largest breadth less twice the overlap.
            // With an overlap of 1, a leading RowEnd puts pos at -2 and a row of breadth 30 ends
            // at 26; coordinate 10 then gives the index of the RowEnd closing that row.
            pos += largest - 2 * rowOverlap;
            largest = 0;
            if (coordinate < pos)
                return i == 0 ? 0 : result + 1;
            result = i;
        } else if (s.kind == Slot::Bar && s.visible) {
            largest = std::max(largest, s.breadth);
            result = i;
        }
    }
    return result + 1;
}

// Expands one bar at the cost of the other visible sizeable bars in its row, or restores them all.
// Returns the indices whose expanded flag changed, the bar itself last.
std::vector<std::size_t> ToggleExpandInRow(std::vector<ExpandBar>& row, std::size_t bar, bool expand, bool horz)
{
    std::vector<std::size_t> changed;
    if (bar >= row.size())
        return changed;
    auto lengthOf = [horz](Size& s) -> int& { return horz ? s.cx : s.cy; };
    bool firstExpansion = true;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (i != bar && row[i].visible && row[i].sizeable && row[i].expanded)
            firstExpansion = false;
    // Sizes are saved just when no other bar is expanded. Moving the expansion from one bar to
    // another would otherwise save collapsed lengths and lose the original ones.
    const bool save = expand && firstExpansion;
    int sum = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        ExpandBar& b = row[i];
        if (i == bar || !b.visible || !b.sizeable)
            continue;
        if (expand) {
            if (save)
                b.saved = b.docked;
            // What the others give up goes to the expanded bar, so the row keeps its total length.
            sum += lengthOf(b.docked) - kCollapsedLength;
            lengthOf(b.docked) = kCollapsedLength;
        } else {
            b.docked = b.saved;
        }
        if (b.expanded) {
            b.expanded = false;
            changed.push_back(i);
        }
    }
    ExpandBar& self = row[bar];
    if (expand) {
        if (save)
            self.saved = self.docked;
        lengthOf(self.docked) += sum;
    } else {
        self.docked = self.saved;
    }
    if (self.expanded != expand) {
        self.expanded = expand;
        changed.push_back(bar);
    }
    return changed;
}

// Keeps a menu bar alone in its row, whichever of the two bars is the menu bar. With a menu bar
// from y 0 to 20, a horizontal drop at y 10 moves to 22; the first bar hit decides.
Point AvoidMenuBarRow(const std::vector<PlacedBar>& others, bool barIsMenuBar, const Rect& drop, bool horz)
{
    Point p{drop.left - 5, drop.top};
    for (const PlacedBar& o : others) {
        if (!(o.menuBar || barIsMenuBar))
            continue;
        if (horz && p.y >= o.rect.top && p.y <= o.rect.bottom) {
            p.y = o.rect.bottom + 2;
            break;
        }
        if (!horz && p.x >= o.rect.left && p.x <= o.rect.right) {
            p.x = o.rect.right + 2;
            break;
        }
    }
    return p;
}

Point DockInsertPoint(const std::vector<PlacedBar>& others, bool barIsMenuBar, const Rect& drop, bool horz,
                      int dockLeft, int dockTop)
{
    Point p = AvoidMenuBarRow(others, barIsMenuBar, drop, horz);
    // A drop just short of the dock bar's edge lands on the edge.
    if (p.x >= dockLeft - 11 && p.x <= dockLeft - 3)
        p.x = dockLeft - 2;
    if (p.y >= dockTop - 11 && p.y <= dockTop - 3)
        p.y = dockTop - 2;
    return p;
}

int GetMinLeftInRow(const std::vector<PlacedBar>& others, bool barSizeable, int rowTop, int wantLeft, int dockLeft)
{
    int value = dockLeft - 2;
    for (const PlacedBar& o : others) {
        if (!o.visible || o.rect.top != rowTop)
            continue;
        // Relies on `others` being in left-to-right order: the first bar of the row that starts
        // beyond the wanted place ends the search.
        if (wantLeft < o.rect.left)
            break;
        // The next bar may overlap the previous one by 2 pixels: after a fixed bar ending at 100
        // the smallest left is 98.
        const int edge = o.rect.right + (barSizeable && o.sizeable ? kSizeBarGap : 0);
        if (value < edge)
            value = edge - 2;
    }
    return value;
}

int GetMinTopInRow(const std::vector<PlacedBar>& others, bool barSizeable, int rowLeft, int wantTop, int dockTop)
{
    int value = dockTop;
    for (const PlacedBar& o : others) {
        if (!o.visible || o.rect.left != rowLeft)
            continue;
        if (wantTop < o.rect.top)
            break;
        const int edge = o.rect.bottom + (barSizeable && o.sizeable ? kSizeBarGap : 0);
        if (value < edge)
            value = edge - 2;
    }
    return value;
}

DragRects ComputeDragRects(const Rect& b, Size horzDocked, Size vertDocked, const Rect& inner)
{
    const int w = inner.Width(), h = inner.Height();
    DragRects r;
    r.horzStrip = {inner.left, b.top, inner.right, b.top + horzDocked.cy};
    r.vertStrip = {b.left, inner.top, b.left + vertDocked.cx, inner.top + h};
    // A bar nearly as long as the area would hide where it goes: a third of it.
    const int dragW = horzDocked.cx >= w - 16 ? w / 3 : horzDocked.cx;
    const int dragH = vertDocked.cy >= h - 16 ? h / 3 : vertDocked.cy;
    r.dragHorz = {b.left, b.top, b.left + dragW, b.top + horzDocked.cy};
    r.dragVert = {b.left, b.top, b.left + vertDocked.cx, b.top + dragH};
    return r;
}

// Slides the rectangle, keeping its width, until x lies on its nearer edge: 100 to 200 becomes 150
// to 250 for x = 250. A point already inside changes nothing.
Rect ClampToX(Rect r, int x)
{
    if (x < r.left) {
        r.right -= r.left - x;
        r.left = x;
    } else if (x > r.right) {
        r.left += x - r.right;
        r.right = x;
    }
    return r;
}

int PreviewLength(int stripLength, int othersInRow)
{
    return othersInRow > 0 ? stripLength / (othersInRow + 1) : stripLength;
}

Point OwnDragOffset(int x, int y, const Rect& r, int floatWidth, bool docked, bool dockedHorz)
{
    Point off;
    if (docked && dockedHorz) {
        // A horizontal row's caption runs down the bar's left edge: its
        // length maps onto the floating frame's width.
        off.y = x - r.left;
        const int extent = r.bottom - r.top;
        // The bottom end of the bar maps to the left end of the floating caption: 25 pixels above
        // the bottom of a bar 100 high give 50 of a floating width of 200.
        off.x = extent == 0 ? 0 : static_cast<int>(static_cast<long long>(floatWidth) * (r.bottom - y) / extent);
    } else {
        const int extent = r.right - r.left;
        off.x = extent == 0 ? 0 : static_cast<int>(static_cast<long long>(floatWidth) * (x - r.left) / extent);
        off.y = y - r.top;
    }
    // Keeps the pointer on the caption, away from both ends. The upper limit comes second and so
    // wins for frames narrower than 25 pixels.
    off.x = std::max(off.x, 5);
    off.x = std::min(off.x, floatWidth - 20);
    if (docked)
        off.y = 10;
    return off;
}

// A drag begins beyond 3 pixels on either axis: 3 is still a click, 4 is a drag.
bool OwnDragMoved(Point down, Point now)
{
    return now.x - down.x > 3 || down.x - now.x > 3 || now.y - down.y > 3 || down.y - now.y > 3;
}

Rect DefaultBarRect(int clientCx, int clientCy)
{
    return {clientCx - clientCx / 2, clientCy - clientCy / 4, clientCx, clientCy};
}

bool InTabDropBand(const Rect& dockWindow, int x, int y)
{
    const Rect band{dockWindow.left, dockWindow.bottom - kTabDropBand, dockWindow.right, dockWindow.bottom};
    return band.Contains(x, y);
}

// The sum of both panes stays the same, and the pane that shrinks stops at the minimum: 100 and 50
// moved by 40 with a minimum of 30 give 120 and 30. A pane already below the minimum doesn't
// shrink further.
Size MoveSplitter(int a, int b, int delta, int minimum)
{
    if (delta > 0)
        delta = std::min(delta, std::max(0, b - minimum));
    else if (delta < 0)
        delta = -std::min(-delta, std::max(0, a - minimum));
    return {a + delta, b - delta};
}

Size AdjustForBorders(Size client, unsigned barStyle, int borderCx, int borderCy)
{
    // CBRS_BORDER_LEFT, _TOP, _RIGHT, _BOTTOM.
    if (barStyle & 0x100)
        client.cx += 2 * borderCx;
    if (barStyle & 0x400)
        client.cx += 2 * borderCx;
    if (barStyle & 0x200)
        client.cy += 2 * borderCy;
    if (barStyle & 0x800)
        client.cy += 2 * borderCy;
    return client;
}

Rect VerticalTabBarRect(const Rect& dockClient, int tabHeight, bool leftDockBar)
{
    Rect r = dockClient;
    r.bottom -= tabHeight;
    if (leftDockBar)
        r.right -= 3;
    else
        r.left += 4;
    return r;
}

}  // namespace oxdock
