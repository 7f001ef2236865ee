/*
 * Docks control bars along a frame edge in rows, lets sizeable bars share a row's length with
 * draggable gaps between them, and can group them under a tab strip so that one shows at a time.
 * The state all of this shares is m_arrBars, in which a null entry ends each row and small
 * integers stand in for absent bars. SlotsOf turns that array into plain slots, the oxdock
 * functions do the arithmetic on them, and the results go back into the size each bar keeps per
 * orientation. Splitter drags, expanding and docking change those sizes or the array and then
 * request a frame layout, in which CalcFixedLayout places the windows.
 */
#include "oxctl/dock/OXSizeDockBar.h"

#include "oxctl/dock/OXSizeToolBar.h"
#include "oxctl/skin/OXToolbarSkin.h"
#include "oxctl/toolbar/OXCoolToolBar.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(COXSizeDockBar, CDockBar)

namespace {

// Control id of a dock bar's tab strip.
const UINT kTabCtrlId = 100;

BOOL IsMenuBar(CControlBar* bar)
{
    return bar && bar->IsKindOf(RUNTIME_CLASS(COXMenuBar));
}

// Both results that get compared or drawn must be in the same coordinates, so callers pass the
// dock bar as the second window and get its client coordinates.
CRect WindowRectIn(CWnd* of, CWnd* in)
{
    CRect r;
    of->GetWindowRect(r);
    in->ScreenToClient(r);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// COXSizeDockTabCtrl

int COXSizeDockTabCtrl::FindBar(CControlBar* bar) const
{
    if (!GetSafeHwnd())
        return -1;
    // Compares stored pointers without dereferencing them, so a bar that has no tab simply gives
    // -1.
    for (int i = 0, n = GetItemCount(); i < n; ++i)
        if (GetBarAt(i) == bar)
            return i;
    return -1;
}

// Each tab carries its bar in lParam as a plain pointer that the strip does not own. The cast back
// makes no check on the bar, so a tab has to be removed before its bar is destroyed. An index
// outside the strip gives null.
COXSizeControlBar* COXSizeDockTabCtrl::GetBarAt(int index) const
{
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    if (!GetItem(index, &item))
        return nullptr;
    return reinterpret_cast<COXSizeControlBar*>(item.lParam);
}

// Takes screen coordinates. The result is -1 outside the drop band and otherwise a usable tab
// index: inside the band, a point that is on no tab, or a strip without a window, gives 0, so
// callers need to test for -1 alone.
int COXSizeDockTabCtrl::HitTestDrop(int x, int y, CControlBar* /*bar*/) const
{
    if (m_pDockBar == nullptr || !m_pDockBar->GetSafeHwnd())
        return -1;
    CRect dock;
    m_pDockBar->GetWindowRect(dock);
    if (!oxdock::InTabDropBand({dock.left, dock.top, dock.right, dock.bottom}, x, y))
        return -1;
    if (!GetSafeHwnd())
        return 0;
    // TCM_HITTEST works in the strip's client coordinates, hence the conversion of the screen
    // point first.
    TCHITTESTINFO hit = {};
    hit.pt = CPoint(x, y);
    ScreenToClient(&hit.pt);
    const int index = static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return index < 0 ? 0 : index;
}

// Moves a tab once the pointer has passed the middle of the target tab in the direction of travel.
// Without that test, tabs of different widths would swap back and forth under a pointer that
// hardly moves. With a target from 100 to 160 the middle is 130: dragging rightwards, x = 120 does
// nothing and x = 130 moves the tab.
void COXSizeDockTabCtrl::MoveTab(int from, int to, int x, int y)
{
    if (from == to || from < 0 || to < 0 || from >= GetItemCount() || to >= GetItemCount())
        return;
    CRect target;
    GetItemRect(to, target);
    CPoint p(x, y);
    ScreenToClient(&p);
    const int middle = target.left + target.Width() / 2;
    if ((from < to && p.x < middle) || (from > to && p.x > middle))
        return;
    // The text and the bar pointer are copied out first, because DeleteItem discards both. The
    // buffer holds 256 characters and a terminator.
    WCHAR text[257] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = 256;
    if (!GetItem(from, &item))
        return;
    // Deleting before inserting makes the target index the final one in both directions. Moving A
    // in A, B, C from 0 to 2 leaves B, C and then gives B, C, A.
    DeleteItem(from);
    InsertItem(to, &item);
    SetCurSel(to);
}

// Gives the bar a tab and selects it. A group needs a partner, so nothing happens when this dock
// bar holds no sizeable bar other than the given one. The bar itself need not be in m_arrBars yet:
// DockControlBar calls this before it inserts the bar there.
void COXSizeDockTabCtrl::InsertBar(COXSizeControlBar* bar, int index, BOOL show)
{
    if (m_pDockBar == nullptr || !GetSafeHwnd() || m_pDockBar->CountSizeBars(bar) == 0)
        return;
    // Every other visible sizeable bar without a tab joins the group first.
    for (INT_PTR i = 0; i < m_pDockBar->m_arrBars.GetSize(); ++i) {
        COXSizeControlBar* other =
            DYNAMIC_DOWNCAST(COXSizeControlBar, m_pDockBar->GetBarAt(static_cast<int>(i), m_pDockBar->m_arrBars));
        if (other == nullptr || other == bar || !other->IsVisible() || FindBar(other) != -1)
            continue;
        CString title;
        other->GetWindowText(title);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
        item.lParam = reinterpret_cast<LPARAM>(other);
        // Inserting at 0 reverses the array order: bars X and Y without tabs end up as Y, X in
        // front of the tabs already present.
        InsertItem(0, &item);
    }
    if (FindBar(bar) == -1) {
        CString title;
        bar->GetWindowText(title);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
        item.lParam = reinterpret_cast<LPARAM>(bar);
        // The requested index may come from before the other bars joined, so it is clamped to the
        // present count. With two tabs, an index of 5 becomes 2 and the tab goes to the end.
        index = std::max(0, std::min(index, GetItemCount()));
        InsertItem(index, &item);
    }
    // Selecting by code sends no selection notification, so the bars have to be shown or hidden
    // explicitly below.
    SetCurSel(FindBar(bar));
    m_pDockBar->PositionTabCtrl();
    if (show) {
        ShowSelected();
        return;
    }
    // Without show, the other bars are hidden but the selected one is neither shown nor resized;
    // that is left to the caller.
    CFrameWnd* frame = m_pDockBar->GetDockingFrame();
    for (int i = 0, n = GetItemCount(); i < n; ++i)
        if (COXSizeControlBar* other = GetBarAt(i))
            if (i != GetCurSel() && frame)
                frame->ShowControlBar(other, FALSE, TRUE);
}

// Takes the bar out of the group and brings up another one. It may be called for a bar without a
// tab: index is then -1, no tab is deleted for it, and the remaining steps still run.
void COXSizeDockTabCtrl::RemoveBar(CControlBar* bar)
{
    if (!GetSafeHwnd() || GetItemCount() == 0 || m_pDockBar == nullptr)
        return;
    CFrameWnd* frame = m_pDockBar->GetDockingFrame();
    // CountSizeBars also counts hidden bars, so bars tabbed behind the shown one keep the group
    // alive. Exactly one other bar means that no group is left.
    if (m_pDockBar->CountSizeBars(bar) == 1) {
        // The group dissolves: the last other bar loses its tab and shows.
        COXSizeControlBar* other = m_pDockBar->FindSizeBar(bar);
        const int at = other ? FindBar(other) : -1;
        if (at != -1)
            DeleteItem(at);
        if (other && frame)
            frame->ShowControlBar(other, TRUE, TRUE);
    }
    // Looked up only now, because deleting the other bar's tab may have shifted this one.
    const int index = FindBar(bar);
    if (index != -1)
        DeleteItem(index);
    // ShowSelected reads a width through this pointer, so it must not go on referring to a bar
    // that has left the group.
    if (m_pLastShown == bar)
        m_pLastShown = nullptr;
    if (GetItemCount() > 1) {
        // Selects the left neighbour: removing tab 2 selects tab 1, while removing tab 0 gives -1,
        // which is raised to 0.
        SetCurSel(std::max(0, index - 1));
        ShowSelected();
    }
    m_pDockBar->PositionTabCtrl();
}

// Makes visibility follow the current selection, then gives the shown bar the space of the group.
// The show and hide requests are passed with the delay flag, so the frame does not lay out again
// for each bar in the loop.
void COXSizeDockTabCtrl::ShowSelected()
{
    if (m_pDockBar == nullptr)
        return;
    CFrameWnd* frame = m_pDockBar->GetDockingFrame();
    const int selected = GetCurSel();
    COXSizeControlBar* shown = nullptr;
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
        COXSizeControlBar* bar = GetBarAt(i);
        if (bar == nullptr)
            continue;
        if (i == selected)
            shown = bar;
        if (frame)
            frame->ShowControlBar(bar, i == selected, TRUE);
    }
    if (shown == nullptr)
        return;
    // In a horizontal dock bar the shown bar takes over the width of the one shown before it, so
    // switching tabs does not change the width in the row. In a vertical one it is fitted to the
    // client area beside the tab strip, and that size is kept for later layouts.
    if (m_pDockBar->IsHorz()) {
        if (m_pLastShown && m_pLastShown != shown)
            shown->m_HorzDockSize.cx = m_pLastShown->m_HorzDockSize.cx;
        m_pLastShown = shown;
    } else {
        CRect client;
        m_pDockBar->GetClientRect(client);
        const BOOL left = m_pDockBar->GetDlgCtrlID() == AFX_IDW_DOCKBAR_LEFT;
        const oxdock::Rect r = oxdock::VerticalTabBarRect({client.left, client.top, client.right, client.bottom},
                                                          m_pDockBar->GetTabHeight(), left);
        shown->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        shown->m_VertDockSize = CSize(r.Width(), r.Height() + 5);
    }
}

LRESULT COXSizeDockTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        // A click on a tab shows its bar.
        const LRESULT r = CTabCtrl::WindowProc(message, wParam, lParam);
        // The base class must handle the click first, since it moves the selection that
        // ShowSelected reads.
        ShowSelected();
        // The bars were shown and hidden with the delay flag, so the frame still has to be asked
        // for a layout.
        if (m_pDockBar)
            if (CFrameWnd* frame = m_pDockBar->GetDockingFrame())
                frame->DelayRecalcLayout();
        return r;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXSizeDockBar

COXSizeDockBar::COXSizeDockBar()
{
    // The strip is a member of the dock bar, so this pointer stays valid for the strip's whole
    // life.
    m_wndTab.m_pDockBar = this;
}

COXSizeDockBar::~COXSizeDockBar() = default;

BOOL COXSizeDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CDockBar::Create(parent, style | WS_CLIPCHILDREN, id))
        return FALSE;
    // A floating dock bar gets no strip window. The methods that handle tabs test m_wndTab's
    // handle, which makes them do nothing there.
    if (!m_bFloating) {
        // Created empty and hidden; PositionTabCtrl sizes and shows it once it has tabs. The font
        // set below is a stock object and needs no deletion.
        m_wndTab.Create(WS_CHILD | TCS_BOTTOM | TCS_FOCUSNEVER, CRect(0, 0, 0, 0), this, kTabCtrlId);
        m_wndTab.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)));
    }
    return TRUE;
}

BOOL COXSizeDockBar::IsHorz() const
{
    return (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
}

// Resolves one entry to a live bar. Row ends, placeholders and bars without a window all give
// null, so code that must tell a row end from the others has to test the raw entry itself. An
// index out of range throws.
CControlBar* COXSizeDockBar::GetBarAt(int index, const CPtrArray& bars) const
{
    if (index < 0 || index >= bars.GetSize())
        AfxThrowInvalidArgException();
    void* entry = bars[index];
    // Placeholders are small integers stored in place of pointers. Windows keeps the lowest 64 KB
    // of the address space unusable, so a value below 0x10000 cannot be a real object and must not
    // be dereferenced.
    if (entry == nullptr || reinterpret_cast<UINT_PTR>(entry) < 0x10000)
        return nullptr;
    CControlBar* bar = static_cast<CControlBar*>(entry);
    return ::IsWindow(bar->m_hWnd) ? bar : nullptr;
}

// Yields exactly one slot per entry, with row ends and placeholders included, so an index found in
// the slots is also valid in the array. Length runs along the dock bar and breadth across it: a
// kept vertical size of 200 by 340 becomes length 340 and breadth 200.
std::vector<oxdock::Slot> COXSizeDockBar::SlotsOf(const CPtrArray& bars) const
{
    const BOOL horz = IsHorz();
    std::vector<oxdock::Slot> slots;
    slots.reserve(static_cast<size_t>(bars.GetSize()));
    for (INT_PTR i = 0; i < bars.GetSize(); ++i) {
        void* entry = bars[i];
        // Tested before GetBarAt, which returns null for a row end and a placeholder alike.
        if (entry == nullptr) {
            slots.push_back(oxdock::Slot::End());
            continue;
        }
        CControlBar* bar = GetBarAt(static_cast<int>(i), bars);
        if (bar == nullptr) {
            slots.push_back(oxdock::Slot::Holder());
            continue;
        }
        CRect r;
        bar->GetWindowRect(r);
        COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar);
        oxdock::Slot s =
            sizeBar ? oxdock::Slot::Sizeable(0, 0, bar->IsVisible()) : oxdock::Slot::Fixed(0, 0, bar->IsVisible());
        if (sizeBar) {
            s.sizeToolBar = sizeBar->IsKindOf(RUNTIME_CLASS(COXSizeToolBar)) != FALSE;
            // The sizes the bar keeps, not its window: a layout query moves nothing.
            const CSize size = horz ? sizeBar->m_HorzDockSize : sizeBar->m_VertDockSize;
            s.length = horz ? size.cx : size.cy;
            s.breadth = horz ? size.cy : size.cx;
        } else {
            const CSize size = bar->CalcFixedLayout(FALSE, horz);
            s.length = horz ? size.cx : size.cy;
            s.breadth = horz ? size.cy : size.cx;
        }
        // Zeroed first, so fields that the bar leaves alone read as a minimum of 0.
        MINMAXINFO mmi = {};
        bar->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        s.minTrackCx = mmi.ptMinTrackSize.x;
        s.minTrackCy = mmi.ptMinTrackSize.y;
        slots.push_back(s);
    }
    return slots;
}

void COXSizeDockBar::GetRowInfo(int start, oxdock::DockRowInfo& info, const CPtrArray& bars) const
{
    info = oxdock::GetRowInfo(SlotsOf(bars), static_cast<size_t>(start));
}

// Divides the available length among the visible sizeable bars of the row at start and gives them
// one common breadth. FALSE means that no size was changed and the row keeps its own lengths.
// During a layout query the kept sizes are still written; only the windows stay as they are.
BOOL COXSizeDockBar::ApplyRowSizes(int start, int available, CPtrArray& bars)
{
    const BOOL horz = IsHorz();
    const int gap = horz ? 2 * ::GetSystemMetrics(SM_CXBORDER) : 2 * ::GetSystemMetrics(SM_CYBORDER);
    std::vector<int> lengths;
    int breadth = 0;
    if (!oxdock::ShareRowLength(SlotsOf(bars), static_cast<size_t>(start), available, gap, &lengths, &breadth))
        return FALSE;
    size_t next = 0;
    for (INT_PTR i = start; i < bars.GetSize() && bars[i] != nullptr && next < lengths.size(); ++i) {
        COXSizeControlBar* bar = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(static_cast<int>(i), bars));
        if (bar == nullptr || !bar->IsVisible())
            continue;
        // The lengths come back as a bare list and are handed out in array order. The bars skipped
        // above must therefore be the ones that ShareRowLength leaves out, or sizes would land on
        // the wrong bars.
        const int length = lengths[next++];
        CSize size;
        if (horz)
            size = bar->m_HorzDockSize = CSize(length, breadth);
        else
            size = bar->m_VertDockSize = CSize(breadth, length);
        if (!m_bLayoutQuery)
            bar->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

// Fits the other bars of a row around the length that this bar keeps. The others are copied to a
// temporary row, so the bar's own size stays untouched.
void COXSizeDockBar::AdjustRowSizes(COXSizeControlBar* bar)
{
    const int pos = FindBar(bar);
    if (pos < 0)
        return;
    // Walks back to the entry after the previous row end. In null, A, B, null, the search for B
    // starts at 2 and stops at 1.
    int start = pos;
    while (start > 0 && m_arrBars[start - 1] != nullptr)
        --start;
    CPtrArray others;
    for (INT_PTR i = start; i < m_arrBars.GetSize() && m_arrBars[i] != nullptr; ++i)
        if (m_arrBars[i] != bar)
            others.Add(m_arrBars[i]);
    // Closes the temporary row in the same way as a real one. It has no leading null, which is why
    // the sizes are applied from index 0.
    others.Add(nullptr);
    const BOOL horz = IsHorz();
    const int length = horz ? bar->m_HorzDockSize.cx : bar->m_VertDockSize.cy;
    const int available = oxdock::RowLengthLeftFor(SlotsOf(others), length, TRUE);
    ApplyRowSizes(0, available, others);
}

unsigned COXSizeDockBar::GetLayoutSignature() const
{
    return oxdock::LayoutSignature(SlotsOf(m_arrBars));
}

// Finds the row under the middle of a screen rectangle and returns the index of its end in
// m_arrBars. In a horizontal dock bar, a rectangle with client top 40 and height 20 is looked up
// at 50. The callers treat 0 or less as no row.
int COXSizeDockBar::FindRowEnd(CControlBar* /*bar*/, const CRect& rect) const
{
    CRect r = rect;
    ScreenToClient(r);
    const BOOL horz = IsHorz();
    const int coordinate = horz ? r.top + r.Height() / 2 : r.left + r.Width() / 2;
    // The slots carry kept sizes, but this lookup is about where rows are on screen now, so the
    // breadths are replaced by those of the windows.
    std::vector<oxdock::Slot> slots = SlotsOf(m_arrBars);
    // Breadths in client terms: the height in a row, the width less one in a column.
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* b = GetBarAt(static_cast<int>(i), m_arrBars)) {
            CRect w;
            b->GetWindowRect(w);
            slots[static_cast<size_t>(i)].breadth = horz ? w.Height() : w.Width() - 1;
        }
    return static_cast<int>(oxdock::FindRowEnd(slots, coordinate, ::GetSystemMetrics(SM_CYBORDER)));
}

// Counts hidden bars as well, but no placeholders. A rectangle outside the existing rows gives 0.
int COXSizeDockBar::CountOtherBarsInRow(CControlBar* bar, const CRect& rect) const
{
    const int end = FindRowEnd(bar, rect);
    if (end <= 0 || end >= m_arrBars.GetSize())
        return 0;
    int start = end;
    while (start > 0 && m_arrBars[start - 1] != nullptr)
        --start;
    int count = 0;
    for (int i = start; i < end; ++i)
        if (CControlBar* other = GetBarAt(i, m_arrBars))
            if (other != bar)
                ++count;
    return count;
}

// Copies the row into plain records, lets oxdock::ToggleExpandInRow work out the new sizes, and
// writes them back to the bars. The vectors bars and row run in parallel and skip entries that are
// not sizeable bars, so self is an index into them and not into m_arrBars.
void COXSizeDockBar::ToggleExpandInRow(COXSizeControlBar* bar, BOOL expand)
{
    CRect rect;
    bar->GetWindowRect(rect);
    const int end = FindRowEnd(bar, rect);
    if (end <= 0 || end > m_arrBars.GetSize())
        return;
    int start = end;
    while (start > 0 && m_arrBars[start - 1] != nullptr)
        --start;
    const BOOL horz = IsHorz();
    std::vector<COXSizeControlBar*> bars;
    std::vector<oxdock::ExpandBar> row;
    size_t self = SIZE_MAX;
    for (int i = start; i < end; ++i) {
        COXSizeControlBar* b = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(i, m_arrBars));
        if (b == nullptr)
            continue;
        if (b == bar)
            self = bars.size();
        oxdock::ExpandBar e;
        e.visible = b->IsVisible() != FALSE;
        e.expanded = b->m_bExpanded != FALSE;
        const CSize docked = horz ? b->m_HorzDockSize : b->m_VertDockSize;
        e.docked = {docked.cx, docked.cy};
        e.saved = {b->m_SavedDockSize.cx, b->m_SavedDockSize.cy};
        bars.push_back(b);
        row.push_back(e);
    }
    // The row is found by position, so the bar may not be in it; in that case nothing is changed.
    if (self == SIZE_MAX)
        return;
    oxdock::ToggleExpandInRow(row, self, expand != FALSE, horz != FALSE);
    // All sizes are written before the frame lays out, because the layout reads them.
    for (size_t i = 0; i < bars.size(); ++i) {
        COXSizeControlBar* b = bars[i];
        const CSize docked(row[i].docked.cx, row[i].docked.cy);
        (horz ? b->m_HorzDockSize : b->m_VertDockSize) = docked;
        b->m_SavedDockSize = CSize(row[i].saved.cx, row[i].saved.cy);
        // The bar's own flag is left to the end of the method, where it takes the requested state.
        // The others redraw their button only when their state has changed.
        if (i != self && b->m_bExpanded != row[i].expanded) {
            b->m_bExpanded = row[i].expanded;
            b->RedrawExpandButton();
        }
    }
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
    if (bar->m_bExpanded != expand) {
        bar->m_bExpanded = expand;
        bar->RedrawExpandButton();
    }
}

int COXSizeDockBar::CountBarsAtPosition(CControlBar* bar) const
{
    // Sizeable bars sharing the bar's place: the same row start in this dock bar.
    if (!bar->GetSafeHwnd())
        return 0;
    const CRect mine = WindowRectIn(bar, const_cast<COXSizeDockBar*>(this));
    int count = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        COXSizeControlBar* other = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(static_cast<int>(i), m_arrBars));
        if (other == nullptr)
            continue;
        const CRect r = WindowRectIn(other, const_cast<COXSizeDockBar*>(this));
        // Two bars share a place when their top left corners are equal. A bar docked here matches
        // itself, so a count above 1 shows that another bar is there too. Hidden bars count as
        // well.
        if (r.TopLeft() == mine.TopLeft())
            ++count;
    }
    return count;
}

// Returns the first visible sizeable bar, in array order, that overlaps the screen rectangle.
// Rectangles that merely touch have an empty intersection and do not match.
COXSizeControlBar* COXSizeDockBar::SizeBarUnder(CControlBar* bar, const CRect& screenRect) const
{
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        COXSizeControlBar* other = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(static_cast<int>(i), m_arrBars));
        if (other == nullptr || other == bar || !other->IsVisible())
            continue;
        CRect r, overlap;
        other->GetWindowRect(r);
        if (overlap.IntersectRect(r, screenRect))
            return other;
    }
    return nullptr;
}

// Hidden bars are counted, which the tab strip relies on, since all bars of a group but the
// selected one are hidden. Passing null excludes nothing.
int COXSizeDockBar::CountSizeBars(CControlBar* excluded) const
{
    int count = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (COXSizeControlBar* b = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(static_cast<int>(i), m_arrBars)))
            if (b != excluded)
                ++count;
    return count;
}

COXSizeControlBar* COXSizeDockBar::FindSizeBar(CControlBar* excluded) const
{
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (COXSizeControlBar* b = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(static_cast<int>(i), m_arrBars)))
            if (b != excluded)
                return b;
    return nullptr;
}

CControlBar* COXSizeDockBar::FindCoolToolBar(CControlBar* excluded) const
{
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* b = GetBarAt(static_cast<int>(i), m_arrBars))
            if (b != excluded && b->IsKindOf(RUNTIME_CLASS(COXCoolToolBar)))
                return b;
    return nullptr;
}

// Is 0 unless at least one tab exists, so it serves both as the space to reserve and as the test
// for a tab group.
int COXSizeDockBar::GetTabHeight() const
{
    return m_wndTab.GetSafeHwnd() && m_wndTab.GetItemCount() > 0 ? oxdock::kTabStripHeight : 0;
}

// Puts the strip along the bottom of the client area, or hides it when the last tab has gone. It
// has to run after each change in the number of tabs and after each resize.
void COXSizeDockBar::PositionTabCtrl()
{
    if (!m_wndTab.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(client);
    const int h = GetTabHeight();
    m_wndTab.SetWindowPos(nullptr, 0, client.bottom - h, client.Width(), h,
                          SWP_NOZORDER | SWP_NOACTIVATE | (h > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Lists the other bars in this dock bar's client coordinates, hidden ones included and flagged.
// The bar being docked is left out so that it does not get in its own way. Skipped entries leave
// no gap, so these indexes do not match m_arrBars.
std::vector<oxdock::PlacedBar> COXSizeDockBar::PlacedOthers(CControlBar* bar) const
{
    std::vector<oxdock::PlacedBar> out;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        CControlBar* b = GetBarAt(static_cast<int>(i), m_arrBars);
        if (b == nullptr || b == bar)
            continue;
        const CRect r = WindowRectIn(b, const_cast<COXSizeDockBar*>(this));
        oxdock::PlacedBar p;
        p.rect = {r.left, r.top, r.right, r.bottom};
        p.menuBar = IsMenuBar(b) != FALSE;
        p.visible = b->IsVisible() != FALSE;
        p.sizeable = b->IsKindOf(RUNTIME_CLASS(COXSizeControlBar)) != FALSE;
        out.push_back(p);
    }
    return out;
}

// Docks a bar at a screen rectangle, or in a new row at the end when rect is null. Tab membership
// is settled first, then the bar gets its style, its array entry and its window position, and its
// old entry is removed last.
void COXSizeDockBar::DockControlBar(CControlBar* bar, LPCRECT rect)
{
    if (bar == nullptr || !bar->GetSafeHwnd())
        return;
    COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar);
    CDockBar* old = bar->m_pDockBar;
    // A bar that comes from another dock bar first gives up its tab there; otherwise that strip
    // would keep pointing to a bar it no longer holds.
    if (COXSizeDockBar* oldSize = old && old != this ? DYNAMIC_DOWNCAST(COXSizeDockBar, old) : nullptr)
        if (oldSize->m_wndTab.FindBar(bar) != -1)
            oldSize->m_wndTab.RemoveBar(bar);

    BOOL tabbed = FALSE;
    if (rect && sizeBar && m_wndTab.GetSafeHwnd()) {
        const int current = m_wndTab.FindBar(bar);
        const int hit = m_wndTab.HitTestDrop(rect->left, rect->top, bar);
        // A drop in the band moves an existing tab. A new tab is made if the strip already has
        // tabs, if another bar has the same corner, or if the drop overlaps a visible sizeable
        // bar; failing these, the bar docks normally. A tabbed bar dropped outside the band leaves
        // its group.
        if (hit != -1) {
            if (current != -1) {
                if (current != hit)
                    m_wndTab.MoveTab(current, hit, rect->left, rect->top);
                tabbed = TRUE;
            } else if (GetTabHeight() > 0 || CountBarsAtPosition(bar) > 1 || SizeBarUnder(bar, *rect) != nullptr) {
                m_wndTab.InsertBar(sizeBar, hit, TRUE);
                tabbed = TRUE;
            }
        } else if (current != -1) {
            m_wndTab.RemoveBar(bar);
        }
    }

    CRect barRect;
    bar->GetWindowRect(barRect);
    // The bar is already here and its window does not move, so there is nothing to dock. The test
    // comes after the tab handling, so a drop that only changes tabs has already taken effect.
    if (old == this && (rect == nullptr || CRect(*rect) == barRect))
        return;

    // A floating dock bar takes on the sizing style of its bar. Unless it may hold several bars,
    // it also takes the bar's title, cut to 260 characters.
    if (m_bFloating) {
        m_dwStyle = (m_dwStyle & ~(CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC | CBRS_FLOAT_MULTI)) |
                    (bar->m_dwDockStyle & CBRS_FLOAT_MULTI) | (bar->m_dwStyle & (CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC));
        if (!(m_dwStyle & CBRS_FLOAT_MULTI)) {
            CString title;
            bar->GetWindowText(title);
            SetWindowText(title.Left(260));
        }
    }
    // The bar's own alignment is replaced by that of the dock bar, and it gets all four borders.
    const DWORD style = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY) |
                        CBRS_BORDER_ANY | (m_bFloating ? CBRS_FLOATING : 0);
    const BOOL fromElsewhere = old != this;
    // Must be read before the bar is hidden below, since it decides whether the bar is shown again
    // at the end.
    const BOOL wasVisible = (bar->GetStyle() & WS_VISIBLE) != 0;
    if (fromElsewhere && wasVisible)
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    bar->SetBarStyle(style);

    const BOOL horz = IsHorz();
    int pos;
    if (rect) {
        CRect drop(*rect);
        ScreenToClient(drop);
        CRect window;
        GetWindowRect(window);
        ScreenToClient(window);
        const oxdock::Point p = oxdock::DockInsertPoint(PlacedOthers(bar), IsMenuBar(bar) != FALSE,
                                                        {drop.left, drop.top, drop.right, drop.bottom}, horz != FALSE,
                                                        window.left, window.top);
        CPoint insertAt(p.x, p.y);
        ClientToScreen(&insertAt);
        pos = Insert(bar, CRect(*rect), insertAt);
        CRect now = WindowRectIn(bar, this);
        // Along the row, position and length follow the drop; across it, the bar keeps its present
        // place and extent until the next layout.
        CRect place = horz ? CRect(drop.left, now.top, drop.left + drop.Width(), now.top + now.Height())
                           : CRect(now.left, drop.top, now.left + now.Width(), drop.top + drop.Height());
        if (sizeBar && fromElsewhere && !tabbed) {
            if (horz)
                place.bottom = place.top + sizeBar->m_FloatSize.cx;
            else
                place.right = place.left + sizeBar->m_FloatSize.cx;
        }
        const std::vector<oxdock::PlacedBar> others = PlacedOthers(bar);
        if (sizeBar) {
            if (horz)
                place.OffsetRect(oxdock::GetMinLeftInRow(others, true, place.top, place.left, window.left) - place.left,
                                 0);
            else
                place.OffsetRect(0,
                                 oxdock::GetMinTopInRow(others, true, place.left, place.top, window.top) - place.top);
        } else {
            // The bar is first pulled back inside the far edge and then pushed out to the minimum,
            // so the minimum wins. With a right edge of 500 and a minimum of 420, a bar from 450
            // to 550 moves to 400 to 500 and then to 420 to 520.
            const int minimum = horz ? oxdock::GetMinLeftInRow(others, false, place.top, place.left, window.left)
                                     : oxdock::GetMinTopInRow(others, false, place.left, place.top, window.top);
            if (horz) {
                if (place.right > window.right)
                    place.OffsetRect(window.right - place.right, 0);
                if (place.left < minimum)
                    place.OffsetRect(minimum - place.left, 0);
            } else {
                // In a column the usable length ends above the tab strip.
                const int bottom = window.bottom - GetTabHeight();
                if (place.bottom > bottom)
                    place.OffsetRect(0, bottom - place.bottom);
                if (place.top < minimum)
                    place.OffsetRect(0, minimum - place.top);
            }
        }
        // The parent has to change first, because child positions are relative to the parent and
        // place is in this dock bar's client coordinates.
        bar->SetParent(this);
        bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    } else {
        // The array already ends with a row end, so a bar and a new null form a row of their own.
        // An array of 4 entries grows to 6, and the bar is at 4.
        m_arrBars.Add(bar);
        m_arrBars.Add(nullptr);
        pos = static_cast<int>(m_arrBars.GetSize() - 2);
        bar->SetParent(this);
        bar->SetWindowPos(nullptr, -2 * ::GetSystemMetrics(SM_CXBORDER), -2 * ::GetSystemMetrics(SM_CYBORDER), 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    // When a bar moves within this dock bar, the array holds it twice at this point; passing pos
    // spares the new entry and removes the old one. For another dock bar the last argument asks
    // for a placeholder when the bar goes from docked to floating, so that its place there is
    // remembered.
    if (old == this)
        RemoveControlBar(bar, pos, 0);
    else if (old != nullptr)
        old->RemoveControlBar(bar, -1, m_bFloating && !old->m_bFloating);
    bar->m_pDockBar = this;
    // The bar is now here itself, so a placeholder kept for it from an earlier stay has to go.
    if (fromElsewhere)
        RemovePlaceHolder(bar);
    if (fromElsewhere && wasVisible)
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (CFrameWnd* site = GetDockingFrame())
        site->DelayRecalcLayout();
}

// Lays out row after row and returns the total size. Here along runs within a row and across from
// row to row. During a layout query it works out the same numbers without moving a window.
// Floating dock bars use the base class layout.
CSize COXSizeDockBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    if (m_bFloating)
        return CDockBar::CalcFixedLayout(stretch, horizontal);
    const BOOL horz = IsHorz();
    const int room = horz ? m_rectLayout.Width() : m_rectLayout.Height() - GetTabHeight();
    const int gap = horz ? 2 * ::GetSystemMetrics(SM_CXBORDER) : 2 * ::GetSystemMetrics(SM_CYBORDER);
    int across = 0;
    int longest = 0;
    // Entry 0 is the leading null, so the first row starts at 1. Work is done at each null, when
    // rowStart to i - 1 hold a complete row.
    INT_PTR rowStart = 1;
    for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i) {
        if (m_arrBars[i] != nullptr)
            continue;
        // Must come before SlotsOf, which reads the sizes that this call writes.
        const BOOL shared = room > 0 && ApplyRowSizes(static_cast<int>(rowStart), room, m_arrBars);
        const std::vector<oxdock::Slot> slots = SlotsOf(m_arrBars);
        // Bars overlap their neighbours' borders; sizeable neighbours keep
        // the gap between them, where the user drags to resize them.
        int along = shared ? -gap : 0;
        int breadth = 0;
        bool previousSizeable = false;
        for (INT_PTR j = rowStart; j < i; ++j) {
            CControlBar* bar = GetBarAt(static_cast<int>(j), m_arrBars);
            if (bar == nullptr || !bar->IsVisible())
                continue;
            const oxdock::Slot& s = slots[static_cast<size_t>(j)];
            const bool sizeable = s.sizeable && !s.sizeToolBar;
            if (sizeable && previousSizeable)
                along += oxdock::kSizeBarGap;
            const CRect r = WindowRectIn(bar, this);
            int start = along;
            // A row that is not shared keeps its bars where they are, as far as they neither
            // overlap the previous bar nor run past the end. With room 500 and along 100, a bar at
            // 450 of length 80 would end at 530, so it starts at 420.
            if (!shared) {
                start = std::max<int>(horz ? r.left : r.top, along);
                if (room > 0 && start + s.length > room)
                    start = std::max(along, room - s.length);
            }
            const int length = std::max(0, s.length);
            const int wide = std::max(0, s.breadth);
            const CRect place = horz ? CRect(start, across, start + length, across + wide)
                                     : CRect(across, start, across + wide, start + length);
            // Windows already in place are left alone, which avoids needless moves and repainting.
            if (!m_bLayoutQuery && place != r)
                bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
            // In a shared row the next bar starts two borders earlier. With gap 2 and lengths 100
            // and 150, the first bar runs from -2 to 98, along becomes 96, and a sizeable
            // neighbour starts at 96 plus kSizeBarGap.
            along = start + length - (shared ? gap : 0);
            breadth = std::max(breadth, wide);
            previousSizeable = sizeable;
        }
        longest = std::max(longest, along);
        across += breadth;
        rowStart = i + 1;
    }
    if (!m_bLayoutQuery)
        PositionTabCtrl();
    const int tab = GetTabHeight();
    if (across > 0 || tab > 0) {
        if (horz)
            across += tab;
    }
    // The strip adds to the height in both orientations. In a column it was taken off room at the
    // start and is added back here: a height of 400 with a strip of 20 gives room 380, and
    // stretching returns 400 again.
    if (horz)
        return CSize(stretch ? std::max(room, longest) : longest, across);
    return CSize(across, (stretch ? std::max(room, longest) : longest) + tab);
}

// Collects the gaps between neighbouring visible sizeable bars of a row, in client coordinates.
// Bars from 0 to 98 and from 102 to 250 give a splitter from 98 to 102. A row end resets the
// neighbour, while hidden bars and placeholders do not, so the bars on either side of them still
// get a splitter.
void COXSizeDockBar::GetSplitters(std::vector<OXSplitterRecord>& out) const
{
    const BOOL horz = IsHorz();
    CControlBar* previous = nullptr;
    for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i) {
        if (m_arrBars[i] == nullptr) {
            previous = nullptr;
            continue;
        }
        CControlBar* bar = GetBarAt(static_cast<int>(i), m_arrBars);
        if (bar == nullptr || !bar->IsVisible() || !bar->IsKindOf(RUNTIME_CLASS(COXSizeControlBar)))
            continue;
        if (previous) {
            const CRect a = WindowRectIn(previous, const_cast<COXSizeDockBar*>(this));
            const CRect b = WindowRectIn(bar, const_cast<COXSizeDockBar*>(this));
            OXSplitterRecord s;
            s.rect = horz ? CRect(a.right, std::min(a.top, b.top), b.left, std::max(a.bottom, b.bottom))
                          : CRect(std::min(a.left, b.left), a.bottom, std::max(a.right, b.right), b.top);
            s.orientation = horz ? 1 : 2;
            // Bars that touch or overlap leave no gap to draw or grab.
            if (!s.rect.IsRectEmpty())
                out.push_back(s);
        }
        previous = bar;
    }
}

// Moves length from one bar to the other and lays out the frame at once. Both indexes must be set,
// because GetBarAt throws on -1; the mouse handler checks m_nSplitBefore before calling.
void COXSizeDockBar::OnSplitterDrag(CPoint point)
{
    COXSizeControlBar* a = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(m_nSplitBefore, m_arrBars));
    COXSizeControlBar* b = DYNAMIC_DOWNCAST(COXSizeControlBar, GetBarAt(m_nSplitAfter, m_arrBars));
    if (a == nullptr || b == nullptr)
        return;
    const BOOL horz = IsHorz();
    // These are references, so the assignments further down change the sizes that the bars keep.
    LONG& la = horz ? a->m_HorzDockSize.cx : a->m_VertDockSize.cy;
    LONG& lb = horz ? b->m_HorzDockSize.cx : b->m_VertDockSize.cy;
    const int delta = horz ? point.x - m_ptSplitStart.x : point.y - m_ptSplitStart.y;
    const oxdock::Size moved = oxdock::MoveSplitter(la, lb, delta, oxdock::kCollapsedLength);
    if (moved.cx == la && moved.cy == lb)
        return;
    // The start advances by the length actually moved, not by the mouse, so a pointer beyond the
    // limit has to come back before the bars follow again. From 100 to 160 with 40 applied, the
    // start becomes 140. This needs the old la, so it stands before the assignments.
    m_ptSplitStart = horz ? CPoint(m_ptSplitStart.x + (moved.cx - la), point.y)
                          : CPoint(point.x, m_ptSplitStart.y + (moved.cx - la));
    la = moved.cx;
    lb = moved.cy;
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
}

LRESULT COXSizeDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        COXDockbarSkin* own = nullptr;
        COXDockbarSkin* skin = OXGetDockbarSkin(own);
        skin->DrawDockBarBackground(dc, this);
        std::vector<OXSplitterRecord> splitters;
        GetSplitters(splitters);
        for (const OXSplitterRecord& s : splitters)
            skin->DrawSplitter(dc, &s, this);
        // Deleted after the last drawing call, since skin may refer to the same object. Deleting
        // null does nothing.
        delete own;
        return TRUE;
    }
    case WM_SETCURSOR: {
        // The message carries no position, so the cursor is queried. Returning TRUE below stops
        // further processing, which would otherwise set the cursor again.
        CPoint p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        std::vector<OXSplitterRecord> splitters;
        GetSplitters(splitters);
        for (const OXSplitterRecord& s : splitters)
            if (s.rect.PtInRect(p)) {
                ::SetCursor(::LoadCursorW(nullptr, s.orientation == 1 ? IDC_SIZEWE : IDC_SIZENS));
                return TRUE;
            }
        break;
    }
    case WM_LBUTTONDOWN: {
        const CPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // The splitter under the press: the two sizeable bars on its sides.
        CControlBar* previous = nullptr;
        int previousIndex = -1;
        // Walks the rows as GetSplitters does, but it needs the array indexes of both neighbours,
        // which the splitter records do not hold.
        for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i) {
            if (m_arrBars[i] == nullptr) {
                previous = nullptr;
                continue;
            }
            CControlBar* bar = GetBarAt(static_cast<int>(i), m_arrBars);
            if (bar == nullptr || !bar->IsVisible() || !bar->IsKindOf(RUNTIME_CLASS(COXSizeControlBar)))
                continue;
            if (previous) {
                const CRect a = WindowRectIn(previous, this);
                const CRect b = WindowRectIn(bar, this);
                const CRect gapRect =
                    IsHorz() ? CRect(a.right, a.top, b.left, a.bottom) : CRect(a.left, a.bottom, a.right, b.top);
                if (gapRect.PtInRect(p)) {
                    m_nSplitBefore = previousIndex;
                    m_nSplitAfter = static_cast<int>(i);
                    m_ptSplitStart = p;
                    // Capture keeps mouse moves coming here when the pointer leaves the narrow gap
                    // or the window.
                    SetCapture();
                    return 0;
                }
            }
            previous = bar;
            previousIndex = static_cast<int>(i);
        }
        break;
    }
    case WM_MOUSEMOVE:
        // Capture is tested as well, so moves after it has been lost do not resize anything.
        if (m_nSplitBefore != -1 && ::GetCapture() == m_hWnd) {
            OnSplitterDrag(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (m_nSplitBefore != -1) {
            // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED
            // immediately; that handler then just clears the same fields again.
            m_nSplitBefore = m_nSplitAfter = -1;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            return 0;
        }
        break;
    // Ends the drag when another window takes the capture and no button release arrives here.
    case WM_CAPTURECHANGED: m_nSplitBefore = m_nSplitAfter = -1; break;
    case WM_SIZE: {
        const LRESULT r = CDockBar::WindowProc(message, wParam, lParam);
        // Runs after the base class so that the strip follows the new bottom edge.
        PositionTabCtrl();
        return r;
    }
    default: break;
    }
    return CDockBar::WindowProc(message, wParam, lParam);
}

// Picks the dock bar of the main frame that would accept the bar at a screen point, or null. The
// first pass tests the real window rectangles and the second enlarged ones, so a direct hit on one
// side beats a near miss on another.
COXSizeDockBar* FindDockBarAtPoint(int x, int y, CControlBar* bar)
{
    CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, FwGetMainWnd());
    if (frame == nullptr || bar == nullptr)
        return nullptr;
    static const struct {
        UINT id;
        DWORD side;
    } sides[] = {{AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
                 {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT},
                 {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
                 {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM}};
    const BOOL sizeable = bar->IsKindOf(RUNTIME_CLASS(COXSizeControlBar));
    const BOOL cool = bar->IsKindOf(RUNTIME_CLASS(COXCoolToolBar));
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& side : sides) {
            COXSizeDockBar* dock = DYNAMIC_DOWNCAST(COXSizeDockBar, frame->GetControlBar(side.id));
            if (dock == nullptr || !dock->GetSafeHwnd())
                continue;
            CRect r;
            dock->GetWindowRect(r);
            if (pass == 1) {
                // An empty dock bar has no thickness and could not be hit directly. Enlarged by
                // 20, one lying at x = 0 covers -20 up to 20.
                r.InflateRect(20, 20);
                // Shortens the enlarged column so that it ends 8 above its real bottom: a column
                // from 0 to 400 covers -20 to 392. Points close to the lower corner can thus go to
                // the bottom dock bar, which is tested last.
                if (side.side & CBRS_ORIENT_VERT)
                    r.bottom -= 28;
            }
            if (!r.PtInRect(CPoint(x, y)) || !(bar->m_dwDockStyle & side.side))
                continue;
            // Cool toolbars and other sizeable bars are kept out of each other's dock bars; this
            // test and the next cover the two directions.
            if (sizeable && dock->FindCoolToolBar(bar))
                continue;
            if (cool && dock->FindSizeBar(bar))
                continue;
            // A dock bar with a tab group takes drops in its tab band only.
            if (dock->GetTabHeight() > 0 && dock->m_wndTab.HitTestDrop(x, y, bar) == -1)
                continue;
            return dock;
        }
    }
    return nullptr;
}

// The cool toolbar's own drag finds and enters these dock bars.
namespace {
// The initialiser runs for its side effect: both hooks are registered during static
// initialisation, before any window can start a drag. The value itself carries no information.
const bool g_coolToolBarDocking = [] {
    OXSetCoolToolBarDocking([](int x, int y, CControlBar* bar) -> CDockBar* { return FindDockBarAtPoint(x, y, bar); },
                            [](CDockBar* dock, CControlBar* bar, LPCRECT rect) {
                                // The cast selects this class's own DockControlBar with its tab
                                // and row handling; other dock bars use the base version.
                                if (auto* size = DYNAMIC_DOWNCAST(COXSizeDockBar, dock))
                                    size->DockControlBar(bar, rect);
                                else
                                    dock->DockControlBar(bar, rect);
                            });
    return true;
}();
}  // namespace
