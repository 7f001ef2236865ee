/*
 * Turns a list view into the item list of a shortcut bar group, replacing the control's layout,
 * painting, scrolling, hit testing and mouse handling while the control keeps the items.
 * WindowProc answers the list view messages from three maps, which RecalcLayout rebuilds after
 * changes to items, size or view. Rows are stored in unscrolled coordinates and m_ptOrigin is the
 * scroll position, so drawing subtracts it and hit testing adds it. Style, colours, font and view
 * come from the bar once SCBM_ATTACH has arrived, and from the list's own window before that.
 * Changes are announced through Notify, where a non-zero reply often refuses the action.
 */
#include "oxctl/toolbar/OXShortcutBar.h"

#include "oxctl/toolbar/OXCoolToolBarData.h"
#include "oxctl/toolbar/OXCoolToolBarResource.h"

#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(COXSHBListCtrl, CListCtrl)

namespace {

// The ids of the two timers the list runs, which OnTimer uses to tell them apart.
enum : UINT_PTR { TimerScroll = 1, TimerHoverCheck = 275 };

// Tells whether the main button is down, from a mouse message's key flags. A value of -1 means the
// caller has none, and the key state is asked instead.
bool ButtonDown(DWORD keys)
{
    if (keys != static_cast<DWORD>(-1))
        return (keys & MK_LBUTTON) != 0;
    return ::GetKeyState(::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
}

// Converts a stored rectangle to client coordinates: with an origin of 100, a row at 120 is drawn
// at 20.
CRect Moved(const CRect& r, const CPoint& origin)
{
    CRect m = r;
    m.OffsetRect(-origin.x, -origin.y);
    return m;
}

}  // namespace

COXSHBListCtrl::COXSHBListCtrl()
{
    OXEnsureComCtlVersion();
    m_dropSource.m_pWnd = this;
}

COXSHBListCtrl::~COXSHBListCtrl()
{
    m_rows.clear();
    m_images.clear();
    m_labels.clear();
    delete m_pDragImage;
    m_pDragImage = nullptr;
    // The window is destroyed here and not left to the base class, because the overridden
    // WindowProc is still in force at this point and can handle WM_DESTROY.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL COXSHBListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CListCtrl::Create(style | WS_CHILD, rect, parent, id))
        return FALSE;
    return Initialise();
}

// Serves a control that is attached to an existing window, such as one from a dialog. While a
// window is still being created the set-up is left to Create, so it doesn't run twice.
void COXSHBListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // Clears the view type bits, so the control starts out in the icon view.
    ModifyStyle(LVS_TYPEMASK, 0);
    if (!IsCreatingThisWindow())
        Initialise();
}

BOOL COXSHBListCtrl::Initialise()
{
    // Without the rename edit the set-up fails, and Create reports that failure to its caller.
    if (!CreateEditWindow())
        return FALSE;
    EnableToolTips(TRUE);
    if (COleDropTarget* target = GetDropTarget())
        target->Register(this);
    return TRUE;
}

BOOL COXSHBListCtrl::CreateEditWindow()
{
    // The edit is made once, hidden and with no size, because StartEdit needs an existing window
    // to take its parent and id from.
    if (m_edit.GetSafeHwnd() == nullptr)
        m_edit.Create(WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), this, SCB_EDIT_ID);
    return m_edit.GetSafeHwnd() != nullptr;
}

// ---------------------------------------------------------------------------
// What the list takes from its bar

DWORD COXSHBListCtrl::GetBarStyle() const
{
    if (m_pShortcutBar != nullptr)
        return m_pShortcutBar->GetBarStyle();
    if (GetSafeHwnd() == nullptr)
        return 0;
    // A list without a bar translates its own window styles into the bar's flags, so the rest of
    // the code has to test only one set.
    const DWORD style = GetStyle();
    const DWORD ex = GetExStyle();
    DWORD result = 0;
    if (style & LVS_EDITLABELS)
        result |= SCBS_EDIT_ITEMS;
    if (style & LVS_NOSCROLL)
        result |= SCBS_NO_SCROLL_BUTTONS;
    if (style & LVS_SHOWSELALWAYS)
        result |= SCBS_SHOW_SELECTION;
    if (ex & 0x800)
        result |= SCBS_UNDERLINE_HOT;
    if (ex & WS_EX_CONTEXTHELP)
        result |= SCBS_TOOLTIPS;
    return result;
}

// The bar's view for this group wins; a list on its own knows only the large and the small view,
// taken from its window style.
int COXSHBListCtrl::GetView() const
{
    if (m_pShortcutBar != nullptr)
        return m_pShortcutBar->GetGroupView(m_hGroup);
    return (GetSafeHwnd() != nullptr && (GetStyle() & LVS_TYPEMASK) == LVS_SMALLICON) ? SCB_VIEW_SMALL : SCB_VIEW_LARGE;
}

COLORREF COXSHBListCtrl::GetListBkColor() const
{
    if (m_pShortcutBar != nullptr)
        return m_pShortcutBar->GetGroupListBkColor(m_hGroup);
    // Asks the underlying control directly, past this class's own WindowProc.
    return static_cast<COLORREF>(const_cast<COXSHBListCtrl*>(this)->DefWindowProc(LVM_GETBKCOLOR, 0, 0));
}

COLORREF COXSHBListCtrl::GetListTextColor() const
{
    if (m_pShortcutBar != nullptr)
        return m_pShortcutBar->GetGroupListTextColor(m_hGroup);
    return static_cast<COLORREF>(const_cast<COXSHBListCtrl*>(this)->DefWindowProc(LVM_GETTEXTCOLOR, 0, 0));
}

// Picks the font for measuring and drawing: the group's font from the bar, else the window's, else
// the stock GUI font. The result may point at own, so the caller must keep own alive as long as it
// uses the font.
CFont* COXSHBListCtrl::ListFont(CFont& own)
{
    if (m_pShortcutBar != nullptr) {
        if (const LOGFONTW* lf = m_pShortcutBar->GetGroupListFont(m_hGroup))
            if (own.CreateFontIndirect(lf))
                return &own;
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (font == nullptr)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    return CFont::FromHandle(font);
}

HIMAGELIST COXSHBListCtrl::ViewImageList() const
{
    const int view = GetView();
    // A view other than large or small has no images, and callers treat the null list that way.
    if (view != SCB_VIEW_LARGE && view != SCB_VIEW_SMALL)
        return nullptr;
    return reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_GETIMAGELIST, view == SCB_VIEW_LARGE ? LVSIL_NORMAL : LVSIL_SMALL));
}

// Sends one notice to the bar, or to the owner window if there is no bar, and returns the reply.
// With nobody to ask the reply is 0, which callers take as consent.
LRESULT COXSHBListCtrl::Notify(UINT code, int item, LPARAM value)
{
    SCBNotifyInfo info{};
    info.hdr.code = code;
    info.hGroup = m_hGroup;
    info.nItem = item;
    info.lParam = value;
    // A list its bar is still creating is not attached yet; its notices
    // (the drop target it asks for) go through the bar all the same.
    COXShortcutBar* bar = m_pShortcutBar;
    if (bar == nullptr && GetSafeHwnd() != nullptr)
        bar = dynamic_cast<COXShortcutBar*>(CWnd::FromHandlePermanent(::GetParent(GetSafeHwnd())));
    if (bar != nullptr) {
        const LRESULT r = bar->Notify(&info);
        // The handler may have changed lParam; its last value is kept here, since only the reply
        // can be returned.
        m_lastNotifyValue = info.lParam;
        return r;
    }
    HWND self = GetSafeHwnd();
    if (self == nullptr)
        return 0;
    CWnd* owner = GetOwner();
    HWND target = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    if (target == nullptr)
        return 0;
    info.hdr.hwndFrom = self;
    info.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(self));
    const LRESULT r = ::SendMessageW(target, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    m_lastNotifyValue = info.lParam;
    return r;
}

// ---------------------------------------------------------------------------
// Layout

int COXSHBListCtrl::GetItemImage(int item) const
{
    LVITEMW lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    if (!GetItem(&lv))
        return -1;
    HIMAGELIST list = ViewImageList();
    // An index outside the image list counts as no image, so layout and drawing need no further
    // check.
    if (list == nullptr || lv.iImage < 0 || lv.iImage >= ImageList_GetImageCount(list))
        return -1;
    return lv.iImage;
}

// Measures the label and returns its place relative to the row. In the small view ir is also
// changed, to centre a lower image beside a taller label. Empty text, no width or another view
// gives an empty rectangle.
CRect COXSHBListCtrl::CalcLabelRect(const CString& text, CRect& ir, int width)
{
    CRect result;
    if (text.IsEmpty() || width <= 0)
        return result;
    CClientDC dc(this);
    CFont own;
    CFont* old = dc.SelectObject(ListFont(own));
    const int view = GetView();
    if (view == SCB_VIEW_LARGE) {
        // The text gets 2 pixels of room on each side. Text measuring 50 by 13 in a width of 100
        // becomes a 54 by 17 label from 23 to 77, right below the image.
        CRect r(0, 0, width - 4, 0);
        dc.DrawText(text, r, 0x2415);
        const int h = r.Height() + 4;
        const int w = r.Width() + 4;
        result.top = ir.bottom;
        result.bottom = result.top + h;
        if (w <= width) {
            result.left = (width - w) / 2;
            result.right = result.left + w;
        } else {
            result.left = 0;
            result.right = width;
        }
    } else if (view == SCB_VIEW_SMALL && ir.Width() < width) {
        CRect r(0, 0, 0, 0);
        dc.DrawText(text, r, 0x404);
        const int w = r.Width() + 4;
        const int h = r.Height() + 4;
        result.top = ir.top;
        result.bottom = result.top + h;
        // The lower of the two is centred on the taller: a 17 high label next to a 22 high image
        // moves down by 2.
        if (h > ir.Height())
            ir.OffsetRect(0, (h - ir.Height()) / 2);
        else
            result.OffsetRect(0, (ir.Height() - h) / 2);
        // Without an image the label starts 2 pixels in. Its right edge is cut at the list's
        // width, so long text can't widen the row.
        result.left = ir.IsRectEmpty() ? 2 : ir.right;
        result.right = std::min<int>(result.left + w, width);
    }
    dc.SelectObject(old);
    return result;
}

// Rebuilds the three maps from the control's items. Rows are in unscrolled list coordinates; image
// and label rectangles are relative to their row's top left. The scroll position is left alone,
// and the buttons are worked out last because they depend on the rows.
void COXSHBListCtrl::RecalcLayout()
{
    m_rows.clear();
    m_images.clear();
    m_labels.clear();
    m_rectUp.SetRectEmpty();
    m_rectDown.SetRectEmpty();
    if (GetSafeHwnd() == nullptr)
        return;
    CRect c;
    GetClientRect(c);
    const int count = GetItemCount();
    // Even with no room each item gets an entry, because other methods look rows up by index and
    // take the map's size as the item count.
    if (c.IsRectEmpty()) {
        for (int i = 0; i < count; ++i)
            m_rows[i] = m_images[i] = m_labels[i] = CRect();
        return;
    }
    int y = c.top + 2;
    const int view = GetView();
    HIMAGELIST list = ViewImageList();
    const int w = c.Width();
    for (int i = 0; i < count; ++i) {
        const CString text = GetItemText(i, 0);
        const int image = GetItemImage(i);
        CRect ir;
        IMAGEINFO info{};
        if (list != nullptr && image >= 0 && ImageList_GetImageInfo(list, image, &info)) {
            ir = info.rcImage;
            // The image gets a margin of 3 for its frame and is moved to the origin: a 32 by 32
            // image takes 38 by 38.
            ir.InflateRect(3, 3);
            ir.OffsetRect(-ir.left, -ir.top);
        }
        CRect lr = CalcLabelRect(text, ir, w);
        CRect row;
        if (view == SCB_VIEW_LARGE) {
            // In the large view the label stands under the image, so the heights add up. With an
            // image of 38 and a label of 17 the first row runs from 2 to 57.
            row.SetRect(c.left, y, c.right, y + lr.Height() + ir.Height());
            const int iw = ir.Width();
            ir.left = c.left + (w - iw) / 2;
            ir.right = ir.left + iw;
        } else if (view == SCB_VIEW_SMALL) {
            // In the small view image and label stand side by side, so the taller one sets the
            // height.
            row.SetRect(c.left, y, c.right, y + std::max(lr.Height(), ir.Height()));
        } else {
            row.SetRect(c.left, y, c.right, c.bottom - 2);
        }
        m_rows[i] = row;
        m_images[i] = ir;
        m_labels[i] = lr;
        // Rows are 6 pixels apart: after a row ending at 57 the next starts at 63.
        y = row.bottom + 6;
    }
    RecalcScrollButtons();
}

// Gives the area of the rows in unscrolled coordinates, or only the part now in view. The 2 pixel
// margin at the top and bottom of the client area is left out.
BOOL COXSHBListCtrl::GetViewRect(LPRECT rect, BOOL visibleOnly) const
{
    if (rect == nullptr || GetSafeHwnd() == nullptr)
        return FALSE;
    CRect c;
    GetClientRect(c);
    int bottom = c.top + 2;
    for (auto& r : m_rows)
        bottom = std::max<int>(bottom, r.second.bottom);
    CRect v(c.left, c.top + 2, c.right, bottom);
    if (visibleOnly) {
        // With an origin of 100, a client height of 200 and rows down to 500, the visible part is
        // 102 to 298.
        v.top = std::max<int>(c.top + 2, m_ptOrigin.y + c.top + 2);
        v.bottom = std::min<int>(bottom, c.bottom - 2 + m_ptOrigin.y);
    }
    *rect = v;
    return TRUE;
}

// Gives the area the list may be scrolled over, which can be taller than the rows themselves. The
// extra room lets a row near the end still come to the top of the view. first names the row to
// allow for; -1 means the present top row.
BOOL COXSHBListCtrl::GetScrollExtent(LPRECT rect, int first) const
{
    if (rect == nullptr || GetSafeHwnd() == nullptr)
        return FALSE;
    CRect c;
    GetClientRect(c);
    c.DeflateRect(0, 2);
    if (c.IsRectEmpty())
        return FALSE;
    CRect e;
    GetViewRect(e, FALSE);
    const int h = c.Height();
    const int content = e.Height();
    if (m_ptOrigin.y + content <= h) {
    } else if (content <= m_ptOrigin.y + h) {
        // The view already reaches past the last row, so the extent is stretched to the view's
        // end. With 300 of content, a height of 200 and an origin of 150, 50 is added and the
        // present position stays valid.
        e.bottom += m_ptOrigin.y + h - content;
    } else {
        const int count = static_cast<int>(m_rows.size());
        int i = first == -1 ? GetTopIndex() : first;
        // A row cut off at the top doesn't count as the top row; the next one does.
        if (i >= 0 && i < count && m_rows.at(i).top < m_ptOrigin.y + c.top)
            ++i;
        // Row i must still be able to reach the top: room is added below.
        if (i >= 0 && i < count - 1) {
            // If the rows from i to the end are lower than the view, the difference is added: 120
            // of rows in a height of 200 adds 80.
            const int rest = m_rows.rbegin()->second.bottom - m_rows.at(i).top;
            if (rest < h)
                e.bottom += h - rest;
        }
    }
    *rect = e;
    return TRUE;
}

// Works out which scroll buttons have something to scroll to; an empty rectangle means no button.
// The style that turns buttons off isn't looked at here, so hit testing and painting check it
// themselves.
void COXSHBListCtrl::RecalcScrollButtons()
{
    m_rectUp.SetRectEmpty();
    m_rectDown.SetRectEmpty();
    if (GetSafeHwnd() == nullptr)
        return;
    CRect c;
    GetClientRect(c);
    const int top = c.top + 2;
    const int bottom = c.bottom - 2;
    if (top >= bottom)
        return;
    const CSize size = m_pShortcutBar != nullptr ? m_pShortcutBar->GetScrollButtonSize() : CSize(16, 16);
    // Any scroll offset leaves something above, so the up button shows.
    if (m_ptOrigin.y != 0)
        m_rectUp.SetRect(c.right - size.cx, top, c.right, top + size.cy);
    CRect e;
    // The down button shows while the extent reaches below the view, counting the extra room
    // GetScrollExtent adds.
    if (GetScrollExtent(e, GetTopIndex()) && m_ptOrigin.y + bottom < e.bottom)
        m_rectDown.SetRect(c.right - size.cx, bottom - size.cy, c.right, bottom);
}

// Returns an item's image, label, the bounds of both, or with -1 the whole row, in client
// coordinates. An unknown item gives FALSE.
BOOL COXSHBListCtrl::GetItemRect(int item, LPRECT rect, int code) const
{
    auto row = m_rows.find(item);
    if (row == m_rows.end() || rect == nullptr)
        return FALSE;
    CRect r;
    const CRect image = m_images.at(item);
    const CRect label = m_labels.at(item);
    switch (code) {
    case LVIR_BOUNDS: r.UnionRect(image, label); break;
    case LVIR_ICON: r = image; break;
    case LVIR_LABEL: r = label; break;
    case -1: *rect = Moved(row->second, m_ptOrigin); return TRUE;
    default: return TRUE;
    }
    // Image and label are stored relative to the row, so the row's place is added and the scroll
    // origin taken off.
    r.OffsetRect(row->second.left - m_ptOrigin.x, row->second.top - m_ptOrigin.y);
    *rect = r;
    return TRUE;
}

// Finds the row at the height of a client point, or else the nearest one in the direction asked
// for. The horizontal position doesn't matter. The search starts after start, so -1 covers the
// whole list.
int COXSHBListCtrl::FindItem(int start, const LVFINDINFOW* find) const
{
    const int count = static_cast<int>(m_rows.size());
    if (count == 0 || find == nullptr)
        return -1;
    const CPoint p(find->pt.x + m_ptOrigin.x, find->pt.y + m_ptOrigin.y);
    std::vector<int> order;
    for (int i = start + 1; i < count; ++i)
        order.push_back(i);
    // With wrapping, the rows up to and including start are searched last.
    if (find->flags & LVFI_WRAP)
        for (int i = 0; i <= start && i < count; ++i)
            order.push_back(i);
    int best = -1;
    int bestDistance = INT_MAX;
    for (int i : order) {
        const CRect& row = m_rows.at(i);
        // A row that spans the point's height ends the search at once; distances matter only when
        // the point lies in a gap or outside the rows.
        if (row.PtInRect(p) || (p.y >= row.top && p.y < row.bottom))
            return i;
        int distance = -1;
        if (find->vkDirection == VK_UP)
            distance = p.y - row.bottom;
        else if (find->vkDirection == VK_DOWN)
            distance = row.top - p.y;
        if (distance > 0 && distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Looks from the first visible line downwards. With rows 2 to 57 and 63 to 118 and an origin of
// 57, the line is 59, in the gap, so row 1 is the top row. The result is -1 when no row is there
// or below, so callers must allow for that.
int COXSHBListCtrl::GetTopIndex() const
{
    LVFINDINFOW find{};
    find.flags = LVFI_NEARESTXY;
    find.pt = {0, 2};
    find.vkDirection = VK_DOWN;
    return FindItem(-1, &find);
}

// Moves the scroll origin by at most the given amounts, limited by the extent, then updates the
// buttons and repaints. FALSE means nothing moved.
BOOL COXSHBListCtrl::ScrollBy(int dx, int dy)
{
    if (m_rows.empty() || GetSafeHwnd() == nullptr)
        return FALSE;
    CRect c;
    GetClientRect(c);
    if (c.IsRectEmpty())
        return FALSE;
    // The extent depends on the row that is to come to the top, so the neighbour in the scroll
    // direction is used and not the present top row.
    int t = GetTopIndex();
    const int last = static_cast<int>(m_rows.size()) - 1;
    if (dy < 0 && t > 0)
        --t;
    else if (dy > 0 && t != last)
        ++t;
    CRect e;
    if (!GetScrollExtent(e, t))
        return FALSE;
    CRect v(c.left, c.top + 2, c.right, c.bottom - 2);
    v.OffsetRect(m_ptOrigin);
    // The step is cut at the extent: with the view ending at 198 and the extent at 235, a request
    // for 55 moves 37.
    if (dy < 0)
        dy = v.top <= e.top ? 0 : std::max<int>(dy, e.top - v.top);
    else if (dy > 0)
        dy = v.bottom >= e.bottom ? 0 : std::min<int>(dy, e.bottom - v.bottom);
    if (dx < 0)
        dx = v.left <= e.left ? 0 : std::max<int>(dx, e.left - v.left);
    else if (dx > 0)
        dx = v.right >= e.right ? 0 : std::min<int>(dx, e.right - v.right);
    if (dx == 0 && dy == 0)
        return FALSE;
    m_ptOrigin.Offset(dx, dy);
    // The buttons depend on the origin, so they are updated before the repaint draws them.
    RecalcScrollButtons();
    RepaintAll();
    return TRUE;
}

// Scrolls as little as needed to show a row and tells whether it worked. With partialOK a row that
// is partly in view is good enough.
BOOL COXSHBListCtrl::EnsureVisible(int item, BOOL partialOK)
{
    auto it = m_rows.find(item);
    if (it == m_rows.end())
        return FALSE;
    CRect visible;
    GetViewRect(visible, TRUE);
    CRect c;
    GetClientRect(c);
    const int height = c.Height() - 4;
    const CRect row = it->second;
    // A row as high as the view can't be shown with room to spare, so only a partial view is
    // accepted for it.
    if (row.Height() >= height && !partialOK)
        return FALSE;
    const int top = m_ptOrigin.y + c.top + 2;
    const int bottom = m_ptOrigin.y + c.bottom - 2;
    const bool meets = row.bottom > top && row.top < bottom;
    const bool inside = row.top >= top && row.bottom <= bottom;
    if ((partialOK && meets) || inside)
        return TRUE;
    // A row above the view is lined up with the top, one below with the bottom: with a view from 2
    // to 198, a row from 180 to 235 asks for 37.
    if (row.top < top)
        ScrollBy(0, row.top - top);
    else
        ScrollBy(0, row.bottom - bottom);
    if (partialOK)
        return TRUE;
    // ScrollBy may have moved less than asked, so the result is checked against the new origin.
    const int nowTop = m_ptOrigin.y + c.top + 2;
    return row.top >= nowTop && row.bottom <= m_ptOrigin.y + c.bottom - 2;
}

// Finds the item at a client point and says in code which part was hit. Besides the list view
// flags it uses its own values: -3 and -4 for the up and down button, -2 between image and label,
// and -1 for the rest of a row. The buttons return no item.
int COXSHBListCtrl::HitTest(CPoint point, UINT* code, BOOL skipButtons) const
{
    UINT flags = LVHT_NOWHERE;
    int result = -1;
    // The buttons lie over the rows, so they are tested first, in client coordinates. Their
    // rectangles may be set even when the style hides the buttons, hence the style test.
    if (!skipButtons && !(GetBarStyle() & SCBS_NO_SCROLL_BUTTONS)) {
        if (m_rectUp.PtInRect(point)) {
            if (code != nullptr)
                *code = static_cast<UINT>(-3);
            return -1;
        }
        if (m_rectDown.PtInRect(point)) {
            if (code != nullptr)
                *code = static_cast<UINT>(-4);
            return -1;
        }
    }
    // From here on the point is in the rows' unscrolled coordinates.
    const CPoint p = point + m_ptOrigin;
    CRect v;
    GetViewRect(v, TRUE);
    if (!v.PtInRect(p)) {
        // Outside the visible rows the flags tell the side or sides; a point beyond a corner gets
        // two of them.
        flags = 0;
        if (p.x < v.left)
            flags |= LVHT_TOLEFT;
        else if (p.x >= v.right)
            flags |= LVHT_TORIGHT;
        if (p.y < v.top)
            flags |= LVHT_ABOVE;
        else if (p.y >= v.bottom)
            flags |= LVHT_BELOW;
    } else {
        for (auto& r : m_rows) {
            if (!r.second.PtInRect(p))
                continue;
            CRect image = m_images.at(r.first);
            CRect label = m_labels.at(r.first);
            image.OffsetRect(r.second.TopLeft());
            label.OffsetRect(r.second.TopLeft());
            CRect both;
            both.UnionRect(image, label);
            if (image.PtInRect(p))
                flags = LVHT_ONITEMICON;
            else if (label.PtInRect(p))
                flags = LVHT_ONITEMLABEL;
            else if (both.PtInRect(p))
                flags = static_cast<UINT>(-2);
            else
                flags = static_cast<UINT>(-1);
            result = r.first;
            break;
        }
    }
    if (code != nullptr)
        *code = flags;
    return result;
}

// Repaints only the image and the label, since these are what an item's state changes. An unknown
// index such as -1 returns FALSE, so callers can pass an old mark without checking it.
BOOL COXSHBListCtrl::RedrawItem(int item)
{
    if (m_rows.find(item) == m_rows.end() || GetSafeHwnd() == nullptr)
        return FALSE;
    CRect image;
    CRect label;
    GetItemRect(item, &image, LVIR_ICON);
    GetItemRect(item, &label, LVIR_LABEL);
    RedrawWindow(image, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RedrawWindow(label, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;
}

void COXSHBListCtrl::RepaintAll()
{
    if (GetSafeHwnd() != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------
// Painting

void COXSHBListCtrl::FillBack(CDC* dc, const CRect& rect, BOOL memory)
{
    // The skin paints the background if the bar has one; otherwise it is a plain fill. For a
    // memory bitmap the plain fill starts at 0,0, because the bitmap holds just the one row.
    COXShortcutBarSkin* skin = m_pShortcutBar != nullptr ? m_pShortcutBar->GetSkin() : nullptr;
    if (skin == nullptr) {
        dc->FillSolidRect(memory ? CRect(0, 0, rect.Width(), rect.Height()) : rect, GetListBkColor());
        return;
    }
    const BOOL own = m_pShortcutBar->HasGroupListBkColor(m_hGroup);
    skin->FillBackground(dc, rect, this, own, own ? GetListBkColor() : 0);
}

// Fills in the structure an owner-drawn control would get, so DrawItem and the handlers of
// SCBN_DRAW_ITEM work the same for the screen and for a bitmap.
void COXSHBListCtrl::DrawItemInto(CDC& memory, int item, const CSize& size)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_DEFAULT;
    dis.hwndItem = GetSafeHwnd();
    dis.hDC = memory.GetSafeHdc();
    dis.rcItem = CRect(CPoint(0, 0), size);
    DrawItem(&dis);
}

// Paints the scroll buttons, then the background between the rows, then the rows through a bitmap,
// and the insert mark last so that it lies on top.
void COXSHBListCtrl::OnPaint()
{
    CPaintDC dc(this);
    const int saved = dc.SaveDC();
    if (!(GetBarStyle() & SCBS_NO_SCROLL_BUTTONS)) {
        DrawScrollButtons(&dc);
        // The buttons are drawn first and then clipped out, so rows passing beneath can't paint
        // over them.
        if (!m_rectUp.IsRectEmpty())
            dc.ExcludeClipRect(m_rectUp);
        if (!m_rectDown.IsRectEmpty())
            dc.ExcludeClipRect(m_rectDown);
    }
    CRect client;
    GetClientRect(client);
    {
        // An inner save keeps the exclusion of the rows to the background; the rows themselves are
        // drawn after it is undone.
        const int inner = dc.SaveDC();
        for (auto& r : m_rows)
            dc.ExcludeClipRect(Moved(r.second, m_ptOrigin));
        FillBack(&dc, client, FALSE);
        dc.RestoreDC(inner);
    }
    for (auto& r : m_rows) {
        const CRect row = Moved(r.second, m_ptOrigin);
        if (row.IsRectEmpty() || !dc.RectVisible(row))
            continue;
        CDC memory;
        CBitmap bitmap;
        if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, row.Width(), row.Height()))
            break;
        CBitmap* old = memory.SelectObject(&bitmap);
        FillBack(&memory, row, TRUE);
        DrawItemInto(memory, r.first, row.Size());
        dc.BitBlt(row.left, row.top, row.Width(), row.Height(), &memory, 0, 0, SRCCOPY);
        // Takes the bitmap out of the DC before both are destroyed.
        memory.SelectObject(old);
    }
    DrawInsertMark(&dc);
    dc.RestoreDC(saved);
}

// Draws one item at the place given in dis: the image with its frame, then the label. A handler
// that answers SCBN_DRAW_ITEM with non-zero has drawn it already. A drag image skips that notice
// as well as the frame and the underline.
void COXSHBListCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int a = static_cast<int>(dis->itemID);
    if (!m_bDrawingDragImage && Notify(SCBN_DRAW_ITEM, a, reinterpret_cast<LPARAM>(dis)) != 0)
        return;
    if (m_rows.find(a) == m_rows.end())
        return;
    CDC dc;
    dc.Attach(dis->hDC);
    const int saved = dc.SaveDC();
    const DWORD style = GetBarStyle();
    const int image = GetItemImage(a);
    HIMAGELIST list = ViewImageList();
    const CPoint rowOrigin = m_rows[a].TopLeft();
    if (list != nullptr && image >= 0) {
        CRect r = m_images[a];
        r.OffsetRect(dis->rcItem.left + m_rows[a].left - rowOrigin.x, dis->rcItem.top);
        // The 3 pixel margin from the layout is used up in two steps: 1 outside the frame and 2
        // between frame and image. A 38 wide place gives a 36 wide frame and a 32 wide image.
        r.DeflateRect(1, 1);
        if (!m_bDrawingDragImage) {
            const COLORREF base = GetListBkColor();
            const COLORREF light = ShortcutBarShiftColor(base, 64);
            const COLORREF dark = ShortcutBarShiftColor(base, -128);
            COXShortcutBarSkin* skin = m_pShortcutBar != nullptr ? m_pShortcutBar->GetSkin() : nullptr;
            if (a == m_nHotItem) {
                // The pressed mark stays set after the button is let go, so the real button state
                // decides whether the frame looks sunken.
                const BOOL pressed = a == m_nPressedItem && ButtonDown(static_cast<DWORD>(-1));
                if (skin != nullptr)
                    skin->DrawItemFrame(&dc, r, TRUE, pressed, this);
                else if (pressed)
                    dc.Draw3dRect(r, dark, light);
                else
                    dc.Draw3dRect(r, light, dark);
            } else if (a == m_nSelectedItem && (style & SCBS_SHOW_SELECTION)) {
                if (skin != nullptr)
                    skin->DrawItemFrame(&dc, r, FALSE, TRUE, this);
                else
                    dc.Draw3dRect(r, dark, light);
            }
        }
        r.DeflateRect(2, 2);
        ImageList_Draw(list, image, dc.GetSafeHdc(), r.left, r.top, ILD_TRANSPARENT);
    }
    CRect label = m_labels[a];
    label.OffsetRect(dis->rcItem.left, dis->rcItem.top);
    const CString text = GetItemText(a, 0);
    if (!label.IsRectEmpty() && !text.IsEmpty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetListTextColor());
        CFont own;
        CFont* font = ListFont(own);
        CFont underlined;
        if (!m_bDrawingDragImage && (style & SCBS_UNDERLINE_HOT) && a == m_nHotItem) {
            // The hot label's font is a copy of the current one with the underline added, so the
            // shared font stays unchanged.
            LOGFONTW lf{};
            ::GetObjectW(font->GetSafeHandle(), sizeof(lf), &lf);
            lf.lfUnderline = 1;
            underlined.CreateFontIndirect(&lf);
            font = &underlined;
        }
        dc.SelectObject(font);
        if (GetView() == SCB_VIEW_LARGE) {
            label.DeflateRect(2, 2);
            dc.DrawText(text, label, 0xA015);
        } else {
            dc.DrawText(text, label, 0x24);
        }
    }
    dc.RestoreDC(saved);
    // The DC belongs to the caller; without Detach the CDC's destructor would delete it.
    dc.Detach();
}

// Draws the buttons that have a rectangle. A button looks pushed only while it is the active one,
// the cursor is on it, and the mouse button is down or auto-scrolling runs.
void COXSHBListCtrl::DrawScrollButtons(CDC* dc)
{
    if (GetBarStyle() & SCBS_NO_SCROLL_BUTTONS)
        return;
    // If neither button needs painting, the cursor lookup and hit test are spared.
    const bool up = !m_rectUp.IsRectEmpty() && dc->RectVisible(m_rectUp);
    const bool down = !m_rectDown.IsRectEmpty() && dc->RectVisible(m_rectDown);
    if (!up && !down)
        return;
    const int saved = dc->SaveDC();
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    UINT code = 0;
    HitTest(cursor, &code);
    const bool held = ButtonDown(static_cast<DWORD>(-1)) || m_bAutoScroll;
    if (!m_rectDown.IsRectEmpty()) {
        CRect r = m_rectDown;
        dc->DrawFrameControl(
            r, DFC_SCROLL,
            DFCS_SCROLLDOWN | (code == static_cast<UINT>(-4) && m_bDownPressed && held ? DFCS_PUSHED : 0));
    }
    if (!m_rectUp.IsRectEmpty()) {
        CRect r = m_rectUp;
        dc->DrawFrameControl(r, DFC_SCROLL,
                             DFCS_SCROLLUP | (code == static_cast<UINT>(-3) && m_bUpPressed && held ? DFCS_PUSHED : 0));
    }
    dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------
// Scrolling

void COXSHBListCtrl::ScrollRowTo(int item, BOOL top)
{
    // Lines a row up with the top or the bottom margin of the view; ScrollBy limits how far it
    // really goes.
    auto it = m_rows.find(item);
    if (it == m_rows.end())
        return;
    CRect c;
    GetClientRect(c);
    if (top)
        ScrollBy(0, it->second.top - (m_ptOrigin.y + c.top + 2));
    else
        ScrollBy(0, it->second.bottom - (m_ptOrigin.y + c.bottom - 2));
}

// Starts scrolling in one direction: marks the button, makes the first step at once and sets the
// timer for the next ones. During a drag the first step is left to the timer, so passing over a
// button doesn't scroll immediately.
void COXSHBListCtrl::PressScrollButton(BOOL up)
{
    // Only one direction runs at a time, so a scroll in progress is ended first.
    if (m_bUpPressed || m_bDownPressed)
        StopScrolling();
    const int oldPressed = m_nPressedItem;
    SetPressedItem(-1);
    RedrawItem(oldPressed);
    // The drag image is hidden while the list repaints below it, since scrolling under a visible
    // one leaves traces on the screen.
    const bool hide = m_bDraggingOver && (GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_bDragSource;
    if (hide)
        CImageList::DragShowNolock(FALSE);
    const int last = static_cast<int>(m_rows.size()) - 1;
    CRect c;
    GetClientRect(c);
    if (up) {
        m_bUpPressed = TRUE;
        RedrawWindow(m_rectUp, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (!m_bDraggingOver) {
            // If the top row is cut off, the step only brings it fully into view; otherwise it
            // goes to the row before. No row at or below the top line means starting from the last
            // one.
            int t = GetTopIndex();
            if (t == -1)
                t = last;
            else if (m_rows[t].top >= m_ptOrigin.y + c.top + 2 && t > 0)
                --t;
            ScrollRowTo(t, TRUE);
        }
    } else {
        m_bDownPressed = TRUE;
        RedrawWindow(m_rectDown, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (!m_bDraggingOver) {
            const int t = GetTopIndex();
            // The last row has no successor to bring to the top, so the list is lined up with its
            // lower end.
            if (t == last)
                ScrollRowTo(t, FALSE);
            else if (t >= 0)
                ScrollRowTo(t + 1, TRUE);
        }
    }
    if (hide)
        CImageList::DragShowNolock(TRUE);
    UINT delay = m_bAutoScroll ? (m_pShortcutBar ? m_pShortcutBar->GetAutoScrollingDelay() : 400)
                               : (m_pShortcutBar ? m_pShortcutBar->GetScrollingDelay() : 200);
    // Dragging scrolls four times as fast: the default 200 becomes 50, and the auto-scroll default
    // of 400 becomes 100.
    if (m_bDraggingOver)
        delay /= 4;
    m_nScrollTimer = SetTimer(TimerScroll, delay);
}

// Ends any scrolling and clears its flags before the buttons are repainted, so they are drawn
// raised. It may be called when nothing is scrolling.
void COXSHBListCtrl::StopScrolling()
{
    if (m_nScrollTimer != 0)
        KillTimer(TimerScroll);
    m_nScrollTimer = 0;
    m_bUpPressed = FALSE;
    m_bDownPressed = FALSE;
    m_bAutoScroll = FALSE;
    if (!m_rectUp.IsRectEmpty())
        RedrawWindow(m_rectUp, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (!m_rectDown.IsRectEmpty())
        RedrawWindow(m_rectDown, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void COXSHBListCtrl::OnTimer(UINT_PTR id)
{
    // The hot state is checked through a posted message and not inside the timer; while a drag is
    // over the list it is left alone.
    if (id == TimerHoverCheck) {
        if (!m_bDraggingOver)
            PostMessage(SCBM_CHECK_HOT);
        return;
    }
    if (id != TimerScroll) {
        Default();
        return;
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    UINT code = 0;
    HitTest(cursor, &code);
    // With the button held but the cursor off it, scrolling pauses and the timer keeps running, so
    // it resumes when the cursor returns. A drag needs no hit on the button.
    const bool upHit = m_bUpPressed && (code == static_cast<UINT>(-3) || m_bDraggingOver);
    const bool downHit = m_bDownPressed && (code == static_cast<UINT>(-4) || m_bDraggingOver);
    if (!upHit && !downHit)
        return;
    const bool hide = m_bDraggingOver && (GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_bDragSource;
    if (hide)
        CImageList::DragShowNolock(FALSE);
    CRect c;
    GetClientRect(c);
    const int last = static_cast<int>(m_rows.size()) - 1;
    int t = GetTopIndex();
    if (upHit) {
        // The same steps as in PressScrollButton: one row per tick, and a cut-off top row is lined
        // up first.
        if (t == -1)
            t = last;
        else if (t > 0 && m_rows[t].top >= m_ptOrigin.y + c.top + 2)
            --t;
        ScrollRowTo(t, TRUE);
    } else if (t == last) {
        ScrollRowTo(t, FALSE);
    } else if (t >= 0) {
        ScrollRowTo(t + 1, TRUE);
    }
    if (hide)
        CImageList::DragShowNolock(TRUE);
    // The button disappears when its end of the extent is reached, and that ends the scrolling.
    if ((upHit && m_rectUp.IsRectEmpty()) || (downHit && m_rectDown.IsRectEmpty()))
        StopScrolling();
}

// ---------------------------------------------------------------------------
// Item states and the mouse

int COXSHBListCtrl::MoveItemMark(int& mark, int item, UINT changing)
{
    // Moves one of the item marks after asking the handlers, and returns the old value. A refusal
    // returns the unchanged mark, so callers find out by comparing the mark with the returned
    // value.
    if (item == mark)
        return item;
    if (Notify(changing, item, 0) != 0)
        return mark;
    const int old = mark;
    mark = item;
    return old;
}

int COXSHBListCtrl::SetPressedItem(int item)
{
    return MoveItemMark(m_nPressedItem, item, SCBN_PRESSED_ITEM_CHANGING);
}

int COXSHBListCtrl::SetHotItem(int item)
{
    const int old = MoveItemMark(m_nHotItem, item, SCBN_HOT_ITEM_CHANGING);
    // The previous hot item is recorded only if the change wasn't refused.
    if (m_nHotItem != old)
        m_nPrevHotItem = old;
    return old;
}

// Unlike the pressed and hot marks, this one repaints both items itself, so callers needn't.
int COXSHBListCtrl::SetSelectedItem(int item)
{
    const int old = MoveItemMark(m_nSelectedItem, item, SCBN_SELECTED_ITEM_CHANGING);
    if (m_nSelectedItem != old) {
        RedrawItem(old);
        RedrawItem(item);
    }
    return old;
}

void COXSHBListCtrl::OnLButtonDown(CPoint point)
{
    // A click on the list brings its window forward: the parent's top-level
    // window is activated, as a click on any other child would.
    if (CWnd* parent = GetParent()) {
        HWND top = ::GetAncestor(parent->GetSafeHwnd(), GA_ROOT);
        if (top != nullptr && ::GetForegroundWindow() != top)
            ::SetForegroundWindow(top);
    }
    UINT code = 0;
    const int item = HitTest(point, &code);
    // A press on a row's empty part, code -1, doesn't touch the item; the gap between image and
    // label, code -2, does.
    if (item != -1 && code != static_cast<UINT>(-1)) {
        const int old = SetPressedItem(item);
        if (!(GetBarStyle() & SCBS_NO_ITEM_DRAG)) {
            UINT again = 0;
            // The handlers of the pressed notice may have changed the list, so the item must still
            // be under the cursor before it can become a drag candidate.
            if (HitTest(point, &again) == item) {
                m_ptPress = point;
                if (GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) {
                    CRect bounds;
                    GetItemRect(item, &bounds, LVIR_BOUNDS);
                    // Remembers where inside the item it was gripped, so the drag image can keep
                    // that point under the cursor.
                    m_ptDragOffset = point - bounds.TopLeft();
                }
                m_nDragCandidate = item;
            }
        }
        RedrawItem(item);
        if (old != item)
            RedrawItem(old);
    } else if (code == static_cast<UINT>(-3)) {
        PressScrollButton(TRUE);
    } else if (code == static_cast<UINT>(-4)) {
        PressScrollButton(FALSE);
    } else if (m_bAutoScroll) {
        StopScrolling();
    }
}

void COXSHBListCtrl::OnLButtonUp(CPoint point)
{
    m_nDragCandidate = -1;
    UINT code = 0;
    const int item = HitTest(point, &code);
    if (item != -1) {
        // A click selects only if the button is let go on the item where it was pressed.
        if (item == m_nPressedItem)
            SetSelectedItem(item);
        RedrawItem(item);
    }
    if (m_bUpPressed || m_bDownPressed)
        StopScrolling();
}

// Keeps the hot item in step with the mouse. It is called for mouse moves and, through the hover
// timer, also when no moves arrive. FALSE means the mouse has left with the button up and tracking
// has ended.
BOOL COXSHBListCtrl::TrackMouse(CPoint screen, DWORD keys)
{
    if (::WindowFromPoint(screen) != GetSafeHwnd() || !IsWindowEnabled()) {
        if (!ButtonDown(keys)) {
            if (m_nHoverTimer != 0)
                KillTimer(TimerHoverCheck);
            m_nHoverTimer = 0;
            m_bMouseInside = FALSE;
            const int old = m_nHotItem;
            // The old index is saved first, because SetHotItem clears the mark that says which
            // item to repaint.
            SetHotItem(-1);
            RedrawItem(old);
            return FALSE;
        }
        // With the button held outside, tracking goes on, but nothing can be hot.
        m_bMouseInside = FALSE;
    } else {
        // A window gets no more mouse moves once the cursor has left it, so this timer notices the
        // leaving.
        if (m_nHoverTimer == 0)
            m_nHoverTimer = SetTimer(TimerHoverCheck, 200);
        m_bMouseInside = TRUE;
    }
    UpdateHotItem(screen, keys);
    return TRUE;
}

// Works out the hot item for a cursor position and starts what hangs on it: a drag from a pressed
// item, and auto-scrolling over a button.
void COXSHBListCtrl::UpdateHotItem(CPoint screen, DWORD keys)
{
    CPoint point = screen;
    ScreenToClient(&point);
    UINT code = 0;
    const int item = HitTest(point, &code);
    int candidate = item;
    // Only the image and the label make an item hot; the rest of its row doesn't.
    if (!m_bMouseInside || code == static_cast<UINT>(-1) || code == static_cast<UINT>(-2))
        candidate = -1;
    const int old = m_nHotItem;
    SetHotItem(candidate);
    if (m_nDragItem == -1 && candidate != -1 && candidate == m_nDragCandidate && !(GetBarStyle() & SCBS_NO_ITEM_DRAG)) {
        const int dx = point.x - m_ptPress.x;
        const int dy = point.y - m_ptPress.y;
        // The mouse must travel more than 8 pixels, both directions added, before a drag begins: 5
        // and 3 isn't enough, 5 and 4 is.
        if (abs(dx) + abs(dy) > 8) {
            // The grip point follows the cursor from the press to where the drag really begins.
            m_ptDragOffset.Offset(dx, dy);
            BeginItemDrag(candidate);
        }
    }
    // A released button or a drag under way ends the candidate, so a later move can't start a drag
    // from an old press.
    if (!ButtonDown(keys) || m_nDragItem != -1)
        m_nDragCandidate = -1;
    if (m_nHotItem != old) {
        RedrawItem(m_nHotItem);
        RedrawItem(old);
    }
    // Leaving a pressed button repaints it, because it looks pushed only with the cursor on it.
    if (m_bUpPressed && code != static_cast<UINT>(-3))
        RedrawWindow(m_rectUp, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (m_bDownPressed && code != static_cast<UINT>(-4))
        RedrawWindow(m_rectDown, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if ((GetBarStyle() & SCBS_AUTO_SCROLL) && m_nDragItem == -1) {
        // Under the auto-scroll style merely resting on a button starts it, unless it is running
        // already or an item is being dragged.
        if (code == static_cast<UINT>(-3) && !m_bUpPressed) {
            m_bAutoScroll = TRUE;
            PressScrollButton(TRUE);
        } else if (code == static_cast<UINT>(-4) && !m_bDownPressed) {
            m_bAutoScroll = TRUE;
            PressScrollButton(FALSE);
        }
    }
    // Auto-scrolling ends as soon as the cursor leaves its button; a scroll by click only pauses
    // then.
    if (m_bAutoScroll &&
        ((m_bUpPressed && code != static_cast<UINT>(-3)) || (m_bDownPressed && code != static_cast<UINT>(-4))))
        StopScrolling();
}

INT_PTR COXSHBListCtrl::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    if (!(GetBarStyle() & SCBS_TOOLTIPS))
        return -1;
    UINT code = 0;
    const int item = HitTest(point, &code, TRUE);
    if (item == -1 || code == static_cast<UINT>(-1))
        return -1;
    if (info != nullptr) {
        info->hwnd = GetSafeHwnd();
        GetItemRect(item, &info->rect, LVIR_BOUNDS);
        // Tip ids are the index plus one, because 0 isn't usable as an id for the first item. The
        // WM_NOTIFY handler takes the one off again.
        info->uId = static_cast<UINT_PTR>(item + 1);
        // The text is asked for when the tip is about to show, which leads to SCBN_ITEM_TIP.
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return item + 1;
}

// ---------------------------------------------------------------------------
// Renaming items

COXSHBEdit* COXSHBListCtrl::EditLabel(int item)
{
    // Opens the rename edit over an item's label. Null means it didn't open: renaming is off, the
    // item is unknown, a handler refused, or the label isn't wholly in view. This method doesn't
    // scroll, so a caller has to bring the item into view first.
    if (!(GetBarStyle() & SCBS_EDIT_ITEMS) || m_rows.find(item) == m_rows.end())
        return nullptr;
    // An edit in progress is finished while m_nEditItem still names its item, so the text goes to
    // the right one.
    if (m_nEditItem != -1 && m_edit.IsOpen())
        m_edit.FinishEdit(TRUE);
    const CString text = GetItemText(item, 0);
    if (Notify(SCBN_BEGIN_ITEM_RENAME, item, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text))) != 0)
        return nullptr;
    CRect l;
    if (!GetItemRect(item, &l, LVIR_LABEL))
        return nullptr;
    CRect c;
    GetClientRect(c);
    const int view = GetView();
    // An item without text has no label, so a single space is measured to get a place. The image
    // rectangle is a copy, as CalcLabelRect may move it.
    if (l.IsRectEmpty()) {
        CRect ir = m_images[item];
        l = CalcLabelRect(L" ", ir, c.Width());
        CRect row;
        GetItemRect(item, &row, -1);
        l.OffsetRect(row.left, row.top);
    }
    if (l.IsRectEmpty() || l.left < c.left || l.right > c.right || l.top < c.top + 2 || l.bottom > c.bottom - 2)
        return nullptr;
    if (view == SCB_VIEW_SMALL)
        l.OffsetRect(-2, 0);
    CFont own;
    CFont* font = ListFont(own);
    SCBEditInfo info{};
    info.nMask = 0xFF;
    // The text is a local string; StartEdit puts it into the window and drops the pointer.
    info.pszText = text;
    info.rect = l;
    info.bAutoSize = TRUE;
    info.nSelStart = 0;
    info.nSelEnd = -1;
    info.pFont = font;
    CRect minimum = l;
    CRect bounds;
    if (view == SCB_VIEW_LARGE) {
        info.dwStyle = WS_BORDER | ES_MULTILINE | ES_CENTER | ES_AUTOVSCROLL;
        // In the large view the edit may grow over the list's whole width and down to its bottom
        // margin.
        bounds.SetRect(c.left, l.top, c.right, c.bottom - 2);
        // A very narrow label is widened to 10 around its middle: 50 to 54 becomes 47 to 57.
        if (minimum.Width() < 10) {
            const int middle = (l.left + l.right) / 2;
            minimum.left = middle - 5;
            minimum.right = middle + 5;
            bounds.UnionRect(bounds, minimum);
        }
    } else {
        info.dwStyle = WS_BORDER | ES_AUTOHSCROLL;
        // In the small view the edit is one line and grows only to the right, from the label to
        // the list's edge.
        bounds.SetRect(l.left, l.top, c.right, l.bottom);
        if (minimum.Width() < 10)
            minimum.right = minimum.left + 10;
        bounds.UnionRect(bounds, minimum);
    }
    info.rectBounds = bounds;
    info.rectMin = minimum;
    if (!m_edit.StartEdit(&info))
        return nullptr;
    // Set only once the edit is really open, because tracking and OnEditEnd go by it.
    m_nEditItem = item;
    return &m_edit;
}

LRESULT COXSHBListCtrl::OnEditEnd(const SCBEditEnd* end)
{
    const int item = m_nEditItem;
    // Cleared before the notice goes out, so a handler that edits or deletes items finds no rename
    // in progress.
    m_nEditItem = -1;
    if (end->bAccept && item != -1) {
        CString text;
        m_edit.GetWindowText(text);
        // The new text is stored only if the handler answers 0. SetItemText comes back through
        // WindowProc, which redoes the layout and repaints.
        if (Notify(SCBN_END_ITEM_RENAME, item, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text))) == 0)
            SetItemText(item, 0, text);
    }
    return 0;
}

LRESULT COXSHBListCtrl::OnFillMenu(SCBMenuInfo* info)
{
    // Adds rename and remove entries to a context menu the bar is building. The request must be
    // for this list's own bar and group, and renaming must be allowed.
    if (info == nullptr || info->pBar != m_pShortcutBar || info->hGroup != m_hGroup || info->pMenu == nullptr)
        return 0;
    CPoint p(info->x, info->y);
    ScreenToClient(&p);
    UINT code = 0;
    const int item = HitTest(p, &code);
    if (item == -1 || code == static_cast<UINT>(-1) || !(GetBarStyle() & SCBS_EDIT_ITEMS))
        return 0;
    CString rename;
    CString remove;
    rename.LoadString(IDS_SCB_RENAME_ITEM);
    remove.LoadString(IDS_SCB_REMOVE_ITEM);
    // The separator sets the entries off from those already there; an empty menu gets none.
    if (info->pMenu->GetMenuItemCount() > 0)
        info->pMenu->AppendMenu(MF_SEPARATOR);
    info->pMenu->AppendMenu(MF_STRING, ID_SCB_RENAME_ITEM, rename);
    info->pMenu->AppendMenu(MF_STRING, ID_SCB_REMOVE_ITEM, remove);
    return 0;
}

// ---------------------------------------------------------------------------
// Index bookkeeping

void COXSHBListCtrl::ShiftIndices(int index, int delta)
{
    // Every stored item index follows the items: a deleted item's index
    // becomes -1, later ones move with it.
    for (int* i : {&m_nPressedItem, &m_nHotItem, &m_nPrevHotItem, &m_nSelectedItem, &m_nSpare, &m_nDragItem,
                   &m_nDragCandidate}) {
        if (*i == -1)
            continue;
        // Deleting item 2 turns a stored 2 into -1 and 5 into 4, and leaves 1 alone. Inserting at
        // 2 turns 2 into 3.
        if (delta < 0 && *i == index)
            *i = -1;
        else if (*i >= index + (delta < 0 ? 1 : 0))
            *i += delta;
    }
    if (m_nInsertMark != -1) {
        // The insert mark moves only when it lies after the changed index, and a deletion doesn't
        // clear it as it does an item's index.
        if (delta > 0 && m_nInsertMark > index)
            ++m_nInsertMark;
        else if (delta < 0 && m_nInsertMark > index)
            --m_nInsertMark;
    }
    if (m_nEditItem != -1) {
        if (delta < 0 && m_nEditItem == index) {
            // The item under the edit is gone: nothing is left to rename.
            m_nEditItem = -1;
            if (m_edit.IsOpen())
                m_edit.FinishEdit(FALSE);
        } else if (m_nEditItem >= index + (delta < 0 ? 1 : 0)) {
            m_nEditItem += delta;
        }
    }
}

// ---------------------------------------------------------------------------
// The window procedure

LRESULT COXSHBListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The point means something only for the mouse messages, which carry client coordinates in
    // lParam.
    const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case LVM_GETBKCOLOR:
        if (m_pShortcutBar != nullptr)
            return static_cast<LRESULT>(GetListBkColor());
        break;
    case LVM_SETBKCOLOR:
        // With a bar the colours belong to the group, so setting one changes the bar's record and
        // not the control's.
        if (m_pShortcutBar != nullptr)
            return m_pShortcutBar->SetGroupListBkColor(m_hGroup, static_cast<COLORREF>(lParam));
        break;
    case LVM_GETTEXTCOLOR:
        if (m_pShortcutBar != nullptr)
            return static_cast<LRESULT>(GetListTextColor());
        break;
    case LVM_SETTEXTCOLOR:
        if (m_pShortcutBar != nullptr)
            return m_pShortcutBar->SetGroupListTextColor(m_hGroup, static_cast<COLORREF>(lParam));
        break;
    case LVM_GETTEXTBKCOLOR:
        if (m_pShortcutBar != nullptr)
            return static_cast<LRESULT>(GetListBkColor());
        break;
    case LVM_SETTEXTBKCOLOR:
        // The text background follows the list's background, so with a bar a separate one is
        // refused.
        if (m_pShortcutBar != nullptr)
            return 0;
        break;
    case LVM_DELETEITEM: {
        const int index = static_cast<int>(wParam);
        // Sent before the base class deletes, while handlers can still read the item.
        Notify(SCBN_DELETING_ITEM, index, 0);
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r) {
            // The stored indices are put right before the layout, so whatever follows works with
            // the new numbering.
            ShiftIndices(index, -1);
            RecalcLayout();
            // If the scroll position is now beyond the last row, the list goes back to the top.
            // The buttons are worked out again because the layout used the old origin.
            if (GetTopIndex() == -1)
                m_ptOrigin = CPoint(0, 0);
            RecalcScrollButtons();
            if (!m_bDraggingOver)
                RepaintAll();
        }
        return r;
    }
    case LVM_DELETEALLITEMS: {
        Notify(SCBN_DELETING_ALL_ITEMS, -1, 0);
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r) {
            m_ptOrigin = CPoint(0, 0);
            for (int* i : {&m_nPressedItem, &m_nHotItem, &m_nPrevHotItem, &m_nSelectedItem, &m_nSpare,
                           &m_nDragCandidate, &m_nInsertMark})
                *i = -1;
            if (m_nEditItem != -1) {
                // Cleared before the edit closes, so OnEditEnd finds no item to rename.
                m_nEditItem = -1;
                if (m_edit.IsOpen())
                    m_edit.FinishEdit(FALSE);
            }
            RecalcLayout();
            RepaintAll();
        }
        return r;
    }
    case LVM_INSERTITEMW: {
        const LVITEMW* item = reinterpret_cast<const LVITEMW*>(lParam);
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r != -1) {
            Notify(SCBN_ITEM_INSERTED, item != nullptr ? item->iItem : -1, lParam);
            // The returned index is used for the shift, because the control may place an item
            // elsewhere than asked, for instance at the end when the index is too large.
            ShiftIndices(static_cast<int>(r), 1);
            RecalcLayout();
            if (!m_bDraggingOver)
                RepaintAll();
        }
        return r;
    }
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r) {
            // New text or a new image can change the height of a row and move those below it, so
            // the whole layout is redone.
            RecalcLayout();
            RepaintAll();
        }
        return r;
    }
    case LVM_SORTITEMS: {
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r) {
            // After sorting, these indices would point at other items, so they are dropped.
            m_nPressedItem = m_nSelectedItem = -1;
            RecalcLayout();
            RepaintAll();
        }
        return r;
    }
    case LVM_GETITEMRECT: {
        RECT* rect = reinterpret_cast<RECT*>(lParam);
        // By the message's convention rect->left holds the wanted part on entry, and the result
        // overwrites it.
        return rect != nullptr ? GetItemRect(static_cast<int>(wParam), rect, rect->left) : FALSE;
    }
    case LVM_GETITEMPOSITION: {
        auto it = m_rows.find(static_cast<int>(wParam));
        if (it == m_rows.end() || lParam == 0)
            return FALSE;
        POINT* p = reinterpret_cast<POINT*>(lParam);
        p->x = it->second.left - m_ptOrigin.x;
        p->y = it->second.top - m_ptOrigin.y;
        return TRUE;
    }
    case LVM_GETORIGIN:
        if (lParam != 0)
            *reinterpret_cast<POINT*>(lParam) = m_ptOrigin;
        return 1;
    case LVM_GETVIEWRECT: return GetViewRect(reinterpret_cast<RECT*>(lParam), FALSE);
    case LVM_GETCOUNTPERPAGE: {
        CRect v;
        GetViewRect(v, TRUE);
        int n = 0;
        // Rows that are only partly visible are counted too.
        for (auto& r : m_rows) {
            CRect x;
            n += x.IntersectRect(r.second, v) ? 1 : 0;
        }
        return n;
    }
    case LVM_GETTOPINDEX: return GetTopIndex();
    case LVM_HITTEST: {
        LVHITTESTINFO* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        UINT code = 0;
        info->iItem = HitTest(info->pt, &code);
        // The flags may hold this class's own values from -1 to -4 besides the standard ones.
        info->flags = code;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case LVM_SCROLL: return ScrollBy(static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_REDRAWITEMS:
        // Stops with FALSE at the first index that has no row.
        for (int i = static_cast<int>(wParam); i <= static_cast<int>(lParam); ++i)
            if (!RedrawItem(i))
                return FALSE;
        return TRUE;
    case LVM_UPDATE: return RedrawItem(static_cast<int>(wParam));
    case LVM_FINDITEMW: {
        const LVFINDINFOW* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
        // Only the search by position is answered from the layout; searches by text go to the
        // control.
        if (find != nullptr && (find->flags & LVFI_NEARESTXY))
            return FindItem(static_cast<int>(wParam), find);
        break;
    }
    case LVM_GETHOTITEM: return m_nHotItem;
    case LVM_SETHOTITEM: return SetHotItem(static_cast<int>(wParam));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(m_edit.GetSafeHwnd());
    case LVM_EDITLABELW: {
        COXSHBEdit* edit = EditLabel(static_cast<int>(wParam));
        return reinterpret_cast<LRESULT>(edit != nullptr ? edit->GetSafeHwnd() : nullptr);
    }
    case LVM_CREATEDRAGIMAGE: {
        CImageList* list = CreateDragImage(static_cast<int>(wParam));
        if (list == nullptr)
            return 0;
        // The handle is detached before the wrapper is deleted, as deleting it would destroy the
        // image list the caller is to receive.
        HIMAGELIST handle = list->Detach();
        delete list;
        return reinterpret_cast<LRESULT>(handle);
    }
    // OnPaint covers the whole client area itself; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: OnPaint(); return 0;
    case WM_SIZE: {
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        // The width decides how labels wrap and where they are centred, so a new size needs a new
        // layout.
        RecalcLayout();
        return r;
    }
    case WM_MOUSEMOVE: {
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        const bool barEditing = m_pShortcutBar != nullptr && m_pShortcutBar->IsEditingHeader();
        // The open edit passes mouse moves on to the window below it; without this test they would
        // light up items during a rename.
        if (!(m_nEditItem != -1 && m_edit.IsOpen()) && !barEditing) {
            CPoint screen = point;
            ClientToScreen(&screen);
            TrackMouse(screen, static_cast<DWORD>(wParam));
        }
        return r;
    }
    case SCBM_CHECK_HOT: {
        CPoint screen;
        ::GetCursorPos(&screen);
        TrackMouse(screen);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // A double click counts as a second press. The control's own handling is skipped, since it
    // would run its own selection and drag detection.
    case WM_LBUTTONDBLCLK: OnLButtonDown(point); return 0;
    case WM_LBUTTONUP: {
        const LRESULT r = DefWindowProc(message, wParam, lParam);
        OnLButtonUp(point);
        return r;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return 0;
    case WM_RBUTTONUP: {
        const LRESULT r = DefWindowProc(message, wParam, lParam);
        // Up to this version value the list posts the context menu message itself, in screen
        // coordinates as that message expects.
        if (OXGetCachedComCtlVersion() <= 0x40046) {
            CPoint screen = point;
            ClientToScreen(&screen);
            PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(screen.x, screen.y));
        }
        return r;
    }
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_DESTROY: {
        const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (m_nScrollTimer != 0)
            KillTimer(TimerScroll);
        if (m_nHoverTimer != 0)
            KillTimer(TimerHoverCheck);
        // Cleared so that TrackMouse and StopScrolling don't take a dead timer for a running one.
        m_nScrollTimer = m_nHoverTimer = 0;
        return r;
    }
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr != nullptr && hdr->code == SCBN_EDIT_END && hdr->hwndFrom == m_edit.GetSafeHwnd())
            return OnEditEnd(reinterpret_cast<SCBEditEnd*>(hdr));
        if (SCBIsOwnTipRequest(hdr)) {
            // Id 0 stands for no item, since item ids start at 1.
            if (hdr->idFrom == 0)
                return 0;
            SCBTipInfo tip{};
            const LRESULT reply =
                Notify(SCBN_ITEM_TIP, static_cast<int>(hdr->idFrom) - 1, reinterpret_cast<LPARAM>(&tip));
            // The text goes into a member, so it is still there after this handler returns.
            SCBFillTipRequest(hdr, tip, m_tipText);
            return reply;
        }
        break;
    }
    case SCBM_ATTACH:
        // From here on the bar supplies style, colours, font and view. If the parent isn't a
        // shortcut bar, the list stays on its own settings.
        if (COXShortcutBar* bar = dynamic_cast<COXShortcutBar*>(GetParent())) {
            m_hGroup = reinterpret_cast<ShortcutGroupHandle>(lParam);
            m_pShortcutBar = bar;
            m_pBarWnd = bar;
            m_pBar = bar;
        }
        return 0;
    case SCBM_GROUP_CHANGED:
        if (wParam & SCB_GROUP_DESCRIPTOR)
            RecalcLayout();
        if (wParam & SCB_GROUP_VIEW) {
            // Row heights differ between views, so the old scroll position means nothing in the
            // new one and the list starts at the top.
            m_ptOrigin = CPoint(0, 0);
            RecalcLayout();
        }
        return 0;
    case SCBM_STYLE_CHANGED:
        if (wParam & 0x21)
            RecalcScrollButtons();
        if (wParam & 0x20)
            RepaintAll();
        return 0;
    case SCBM_GROUP_DELETED: return 0;
    case SCBM_FILL_MENU: return OnFillMenu(reinterpret_cast<SCBMenuInfo*>(lParam));
    case SCBM_START_DRAG: RunDrag(static_cast<int>(wParam), reinterpret_cast<COleDataSource*>(lParam)); return 0;
    // The four drop messages come from the target registered in Initialise; their handlers'
    // results go straight back as the reply.
    case WM_OLEDROP_DRAGENTER: return OnDragEnter(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DRAGLEAVE: return OnDragLeave(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DRAGOVER: return OnDragOver(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DROP: return OnDrop(reinterpret_cast<OleDropTargetInfo*>(lParam));
    default: break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}
