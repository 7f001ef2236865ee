/*
 * Shows a small text window over an item of a control, for a list when the item's text is cut off.
 * The tip object hooks the control; a mouse move fills an info record, which the callback or the
 * control and then the parent may change, and a result still saying "show" brings up the tip
 * window. What to draw waits in a map by window handle until the paint. The tip then lies under
 * the cursor, so it passes clicks and keys on to the windows it covers, and a timer hides it once
 * the mouse has left.
 */
#include "oxctl/tree/OXItemTip.h"

#include <windowsx.h>

#include <algorithm>
#include <map>

IMPLEMENT_DYNAMIC(COXItemTip, COXHookWnd)

// ---------------------------------------------------------------------------
// COXItemTipWnd

namespace {

// What Show was given, for the paint.
struct TipText {
    CString text;
    int offset = 0;
    int alignment = 0;
    // Only the pointer is kept, so the font must live as long as the tip may paint with it.
    CFont* font = nullptr;
    // -1 stands for no colour given: the paint then takes the system's tip text colour, and for
    // the background leaves what the class brush has erased.
    COLORREF textColor = static_cast<COLORREF>(-1);
    COLORREF backColor = static_cast<COLORREF>(-1);
};

std::map<HWND, TipText>& Shown()
{
    static std::map<HWND, TipText> shown;
    return shown;
}

}  // namespace

COXItemTipWnd::~COXItemTipWnd()
{
    // Destroyed here rather than in the base destructor, while WM_DESTROY still reaches this
    // class's WindowProc, which stops the timer and drops the stored text.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL COXItemTipWnd::Create(CWnd* owner, HBRUSH brush)
{
    m_pOwner = owner;
    WNDCLASSW wc{};
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The class is registered once per process, so the brush of the first tip created serves all
    // later ones and their own argument has no effect.
    if (!::GetClassInfoW(instance, L"ItemTipWnd", &wc)) {
        wc.style = CS_SAVEBITS | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = brush != nullptr ? brush : reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
        wc.lpszClassName = L"ItemTipWnd";
        if (!::RegisterClassW(&wc))
            return FALSE;
    }
    return CWnd::CreateEx(WS_EX_TOOLWINDOW, L"ItemTipWnd", L"", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), nullptr, 0);
}

void COXItemTipWnd::GetScreenArea(CRect& rect, BOOL workArea)
{
    if (!workArea || !::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0))
        ::GetWindowRect(::GetDesktopWindow(), &rect);
}

// Climbs from start to the parent of a child window or the owner of any other, and tells whether
// it meets window; start itself counts. For a list in a dialog the path is list, dialog, then the
// dialog's owner. Where a framework object exists it is asked for the parent or owner instead of
// Windows.
BOOL COXItemTipWnd::IsOwnedBy(HWND window, HWND start)
{
    for (HWND h = start; h != nullptr;) {
        if (h == window)
            return TRUE;
        CWnd* object = CWnd::FromHandlePermanent(h);
        if (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)
            h = object != nullptr ? FwHwndOf(object->GetParent()) : ::GetParent(h);
        else
            h = object != nullptr ? FwHwndOf(object->GetOwner()) : ::GetWindow(h, GW_OWNER);
    }
    return FALSE;
}

BOOL COXItemTipWnd::IsTopmost(HWND window)
{
    for (HWND h = window; h != nullptr; h = ::GetParent(h))
        if (::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST)
            return TRUE;
    return FALSE;
}

void COXItemTipWnd::ShiftIntoArea(CRect& rect, const CRect& area)
{
    // The right edge goes first so that the left one wins when the tip is wider than the area. In
    // an area 0 to 1000, a tip at 950 to 1100 moves to 850 to 1000; one at 100 to 1300 moves to
    // -200 and then back to 0, running over on the right.
    if (rect.right > area.right)
        rect.OffsetRect(area.right - rect.right, 0);
    if (rect.left < area.left)
        rect.OffsetRect(area.left - rect.left, 0);
}

// Takes rect in the owner's client coordinates and treats it as a minimum size. The text is
// measured in the font it will be painted with, or the width would not match.
void COXItemTipWnd::Show(CRect rect, LPCWSTR text, int offset, int alignment, CFont* font, COLORREF textColor,
                         COLORREF backColor)
{
    if (m_hWnd == nullptr || m_pOwner == nullptr || m_pOwner->GetSafeHwnd() == nullptr)
        return;
    HWND active = ::GetActiveWindow();
    const BOOL topmost = IsTopmost(m_pOwner->m_hWnd);
    // No tip while this thread has no active window. Otherwise the active window must be the owner
    // or lie above it, unless the owner is topmost.
    if (active == nullptr || (!IsOwnedBy(active, m_pOwner->m_hWnd) && !topmost))
        return;

    CClientDC dc(this);
    CFont* oldFont = font != nullptr ? dc.SelectObject(font) : nullptr;
    CRect measured = rect;
    dc.DrawText(text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    // The offset is kept free on both sides, as the paint does: text 120 wide with offset 6 needs
    // 132, so a rect 100 wide grows to the right and one 200 wide stays.
    const int width = measured.Width() + 2 * offset;
    if (rect.Width() < width)
        rect.right = rect.left + width;
    if (rect.Height() < measured.Height())
        rect.bottom = rect.top + measured.Height();

    m_pOwner->ClientToScreen(&rect);
    CRect area;
    GetScreenArea(area, !topmost);
    ShiftIntoArea(rect, area);

    TipText& shown = Shown()[m_hWnd];
    shown.text = text;
    shown.offset = offset;
    shown.alignment = alignment;
    shown.font = font;
    shown.textColor = textColor;
    shown.backColor = backColor;

    // Neither this call nor SW_SHOWNA activates the tip, so the keyboard focus stays where it was.
    SetWindowPos(topmost ? &CWnd::wndTopMost : nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                 SWP_NOACTIVATE | (topmost ? 0 : SWP_NOZORDER));
    ShowWindow(SW_SHOWNA);
    Invalidate();
    UpdateWindow();
    if (m_timer != 0)
        KillTimer(m_timer);
    // Restarted with each Show. The tip gets no message when the mouse moves off it, so it polls
    // the cursor every 100 ms.
    m_timer = SetTimer(TIP_TIMER, 100, nullptr);
}

// Hides the tip and, given a message, posts it to the target or, without one, to the owner. It is
// posted after the hiding, so the receiver handles it with the tip gone.
void COXItemTipWnd::Hide(const MSG* message, CWnd* target)
{
    if (m_hWnd == nullptr)
        return;
    if (m_timer != 0) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    ShowWindow(SW_HIDE);
    if (message != nullptr) {
        HWND to = target != nullptr ? target->GetSafeHwnd() : m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr;
        if (to != nullptr && ::IsWindow(to))
            ::PostMessageW(to, message->message, message->wParam, message->lParam);
    }
}

BOOL COXItemTipWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd != m_hWnd)
        return CWnd::PreTranslateMessage(msg);
    if (msg->message == WM_MOUSEMOVE || (msg->message == WM_TIMER && msg->wParam == TIP_TIMER)) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        // Moves and ticks with the cursor still on the tip are left to it. Button messages skip
        // this test and go to the window below.
        if (::WindowFromPoint(cursor) == m_hWnd)
            return CWnd::PreTranslateMessage(msg);
        if (msg->message == WM_TIMER) {
            Hide();
            return TRUE;
        }
    }
    if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_MBUTTONDBLCLK) {
        // The mouse belongs to the window under the tip.
        POINT screen = {GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        ::ClientToScreen(m_hWnd, &screen);
        // Hidden before the search, or WindowFromPoint would find the tip itself. The Hide that
        // follows still has to stop the timer.
        ShowWindow(SW_HIDE);
        HWND below = ::WindowFromPoint(screen);
        if (below == nullptr || below == m_hWnd)
            below = m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr;
        if (below != nullptr) {
            const LRESULT hit = ::SendMessageW(below, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
            MSG forward = *msg;
            if (hit == HTCLIENT) {
                POINT client = screen;
                ::ScreenToClient(below, &client);
                forward.lParam = MAKELPARAM(client.x, client.y);
            } else {
                // Client and non-client mouse messages run in the same order, so a fixed shift
                // converts them: WM_LBUTTONDOWN, 0x201, becomes 0xA1, WM_NCLBUTTONDOWN. These
                // carry the hit code in wParam and screen coordinates in lParam.
                forward.message = msg->message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
                forward.wParam = static_cast<WPARAM>(hit);
                forward.lParam = MAKELPARAM(screen.x, screen.y);
            }
            Hide(&forward, CWnd::FromHandle(below));
        } else {
            Hide();
        }
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        HWND top = m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr;
        // Keys go to the top-level window above the owner, not to the owner itself.
        while (top != nullptr && (::GetWindowLongW(top, GWL_STYLE) & WS_CHILD))
            top = ::GetParent(top);
        Hide(msg, CWnd::FromHandle(top));
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT COXItemTipWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == TIP_TIMER) {
            // Also without the pre-translation walk: a tip the mouse has
            // left goes.
            POINT cursor;
            ::GetCursorPos(&cursor);
            if (::WindowFromPoint(cursor) != m_hWnd)
                Hide();
            return 0;
        }
        break;
    case WM_PAINT: {
        CPaintDC dc(this);
        const TipText& shown = Shown()[m_hWnd];
        CRect client;
        GetClientRect(&client);
        if (shown.backColor != static_cast<COLORREF>(-1))
            dc.FillSolidRect(&client, shown.backColor);
        CFont* oldFont = shown.font != nullptr ? dc.SelectObject(shown.font) : nullptr;
        if (shown.textColor != static_cast<COLORREF>(-1))
            dc.SetTextColor(shown.textColor);
        else
            dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
        dc.SetBkMode(TRANSPARENT);
        CRect text = client;
        text.DeflateRect(shown.offset, 0);
        dc.DrawText(shown.text, &text, static_cast<UINT>(shown.alignment) | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        if (oldFont != nullptr)
            dc.SelectObject(oldFont);
        return 0;
    }
    // A click must not activate the tip, which would take the activation from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_DESTROY:
        if (m_timer != 0) {
            KillTimer(m_timer);
            m_timer = 0;
        }
        // Windows may reuse a handle, and a later tip must not find this one's text under it.
        Shown().erase(m_hWnd);
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXBaseItemTip

COXBaseItemTip::~COXBaseItemTip()
{
    if (m_tipWnd.m_hWnd != nullptr)
        m_tipWnd.DestroyWindow();
    if (IsHooked())
        Unhook();
}

BOOL COXBaseItemTip::Attach(CWnd* control, Callback callback)
{
    HookWindow(control->m_hWnd);
    m_pControl = control;
    m_callback = callback;
    // The tip window is made on the first Attach and kept after Detach. If it can't be made, the
    // result is still TRUE and OnMouseMove does nothing.
    if (m_tipWnd.m_hWnd == nullptr)
        m_tipWnd.Create(control, nullptr);
    return TRUE;
}

LRESULT COXBaseItemTip::Detach()
{
    Unhook();
    m_pControl = nullptr;
    m_callback = nullptr;
    return 0;
}

void COXBaseItemTip::GetItemInfo(COXItemTipInfo* info)
{
    // Not final: the callback, the control or the parent may still fill the record and set
    // ITEMTIP_SHOW.
    info->result = ITEMTIP_NOINFO;
}

// Hides a tip that the control's change has made stale, and passes every message on to the next
// hook or the control.
LRESULT COXBaseItemTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool tipShown = m_tipWnd.m_hWnd != nullptr && m_tipWnd.IsWindowVisible();
    switch (message) {
    case WM_SHOWWINDOW:
        if (!wParam && tipShown)
            m_tipWnd.Hide();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (tipShown)
            m_tipWnd.Hide();
        break;
    case WM_WINDOWPOSCHANGED:
        if (tipShown)
            m_tipWnd.Hide();
        // The control has moved or changed size, so another item may now be under a resting mouse.
        OnMouseMove();
        break;
    case WM_MOUSEMOVE:
        // wParam is 0 only with no mouse button, Shift or Ctrl held, so no tip comes up during a
        // drag.
        if (wParam == 0)
            OnMouseMove();
        break;
    default: break;
    }
    return COXHookWnd::WindowProc(message, wParam, lParam);
}

void COXBaseItemTip::OnMouseMove()
{
    if (m_pControl == nullptr || m_pControl->GetSafeHwnd() == nullptr || m_tipWnd.m_hWnd == nullptr)
        return;
    const DWORD pos = ::GetMessagePos();
    CPoint point(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
    m_pControl->ScreenToClient(&point);
    // A tip already up is left alone; it has to be hidden before another item can get one.
    if (m_tipWnd.IsWindowVisible() && m_pControl->IsWindowVisible())
        return;

    COXItemTipInfo info{};
    info.point = point;
    info.row = -1;
    info.column = -1;
    info.maxLength = 300;
    info.offset = m_offset;
    info.font = m_pFont != nullptr ? m_pFont : m_pControl->GetFont();
    info.textColor = m_textColor;
    info.backColor = m_backColor;
    info.alignment = 0;
    info.result = ITEMTIP_SHOW;
    // The order matters: each later step sees what the earlier ones set and may overrule it, and
    // the parent has the last word. The parent works on a copy inside the notice, which is why it
    // is copied back.
    GetItemInfo(&info);
    if (m_callback != nullptr)
        m_callback(this, &info);
    else
        m_pControl->SendMessage(WM_ITEMTIP_GETINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (CWnd* parent = m_pControl->GetParent()) {
        NMITEMTIP notice{};
        notice.hdr.hwndFrom = m_pControl->m_hWnd;
        notice.hdr.idFrom = static_cast<UINT_PTR>(m_pControl->GetDlgCtrlID());
        notice.hdr.code = NM_ITEMTIP_GETINFO;
        notice.info = info;
        parent->SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        info = notice.info;
    }
    if (info.result == ITEMTIP_SHOW) {
        // The text may have been written by outside code, so its end is forced before it is used
        // as a string.
        info.text[299] = 0;
        m_tipWnd.Show(CRect(info.rect), info.text, info.offset, info.alignment, info.font, info.textColor,
                      info.backColor);
    }
}

// ---------------------------------------------------------------------------
// COXItemTip

int COXItemTip::OrderToIndex(int order)
{
    auto* list = static_cast<CListCtrl*>(m_pControl);
    HWND header = reinterpret_cast<HWND>(list->SendMessage(LVM_GETHEADER, 0, 0));
    if (header == nullptr)
        return -1;
    const int count = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_ORDER;
        if (::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) &&
            item.iOrder == order)
            return i;
    }
    return -1;
}

// Finds the cell under info->point and asks for a tip only if its text is not fully visible. Needs
// m_pControl to be a list control, as the cast is not checked.
void COXItemTip::GetItemInfo(COXItemTipInfo* info)
{
    auto* list = static_cast<CListCtrl*>(m_pControl);
    if ((list->GetStyle() & LVS_TYPEMASK) != LVS_REPORT) {
        info->result = ITEMTIP_NOINFO;
        return;
    }
    const int count = list->GetItemCount();
    if (count == 0) {
        info->result = ITEMTIP_NOCELL;
        return;
    }
    const CPoint point(info->point);
    const int top = list->GetTopIndex();
    // The page count covers only whole rows, so one more is tried for a row cut off at the bottom.
    // From top row 10 with 5 per page, rows 10 to 15 are tried; with 13 items the last is 12.
    const int last = std::min(top + list->GetCountPerPage(), count - 1);
    int row = -1;
    CRect bounds;
    for (int r = top; r <= last; ++r)
        if (list->GetItemRect(r, &bounds, LVIR_BOUNDS) && bounds.PtInRect(point)) {
            row = r;
            break;
        }
    if (row < 0) {
        info->result = ITEMTIP_NOCELL;
        return;
    }
    info->row = row;

    int column = -1;
    int left = bounds.left;
    int width = 0;
    // Adds up widths in display order from the row's left edge, which is negative when the list is
    // scrolled sideways. With widths 100 and 80 from 0, x = 130 falls in the second column, 100 to
    // 179. Past the last column OrderToIndex gives -1, which ends the loop.
    for (int order = 0;; ++order) {
        const int index = OrderToIndex(order);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        if (index < 0 || !list->GetColumn(index, &col)) {
            info->result = ITEMTIP_NOCELL;
            return;
        }
        if (point.x >= left && point.x < left + col.cx) {
            column = index;
            width = col.cx;
            break;
        }
        left += col.cx;
    }
    info->column = column;

    CRect cell(left, bounds.top, left + width, bounds.bottom);
    int margin = info->offset;
    if (column == 0) {
        // The label rectangle leaves out the icon, so the mouse over the icon gives no tip.
        list->GetItemRect(row, &cell, LVIR_LABEL);
        cell.InflateRect(1, 0);
        if (!cell.PtInRect(point)) {
            info->result = ITEMTIP_NOTONTEXT;
            return;
        }
        margin = info->offset / 2;
    }
    cell.DeflateRect(margin, 0);

    const CString text = list->GetItemText(row, column);
    if (text.IsEmpty()) {
        info->result = ITEMTIP_NOTHINGTOSHOW;
        return;
    }
    // With _TRUNCATE a long text is cut to fit, at most 299 characters and the terminator, instead
    // of failing.
    wcsncpy_s(info->text, static_cast<size_t>(std::min(info->maxLength, 300)), text, _TRUNCATE);
    CClientDC dc(list);
    CFont* oldFont = info->font != nullptr ? dc.SelectObject(info->font) : nullptr;
    CRect measured(0, 0, 0, 0);
    dc.DrawText(info->text, &measured, DT_CALCRECT | DT_SINGLELINE);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    const int textWidth = measured.Width();

    LVCOLUMNW format{};
    format.mask = LVCF_FMT;
    list->GetColumn(column, &format);
    // Works out where the list draws the text, by the column's alignment. Centred text 60 wide in
    // a cell from 100 to 200 lies at 120 to 180.
    CRect textRect = cell;
    switch (format.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        textRect.left = cell.right - textWidth;
        info->alignment = DT_RIGHT;
        break;
    case LVCFMT_CENTER:
        textRect.left = cell.left + (cell.Width() - textWidth) / 2;
        textRect.right = textRect.left + textWidth;
        info->alignment = DT_CENTER;
        break;
    default:
        textRect.right = cell.left + textWidth;
        info->alignment = DT_LEFT;
        break;
    }

    const BOOL topmost = COXItemTipWnd::IsTopmost(list->m_hWnd);
    CRect area;
    COXItemTipWnd::GetScreenArea(area, !topmost);
    if (textWidth <= cell.Width()) {
        CRect client;
        list->GetClientRect(&client);
        CRect screenCell = cell;
        list->ClientToScreen(&screenCell);
        CRect inClient, inArea;
        inClient.IntersectRect(&textRect, &client);
        inArea.IntersectRect(&screenCell, &area);
        // A text that fits its cell still gets a tip when the list's client area cuts the text or
        // the screen area cuts the cell.
        if (inClient == textRect && inArea == screenCell) {
            info->result = ITEMTIP_NOTHINGTOSHOW;
            return;
        }
    } else {
        cell.right = cell.left + textWidth;
    }
    cell.InflateRect(margin, 0);
    // The width is the text plus both margins, but no more than the widened cell. Text 60 wide
    // with margin 6 in an inner cell of 100 gives min(112, 72) = 72.
    info->rect =
        CRect(cell.left, bounds.top, cell.left + std::min(cell.Width(), textWidth + 2 * margin), bounds.bottom);
    info->offset = margin;

    const BOOL selected = (list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    // Only colours not given are filled in. An unselected row leaves the background at -1, so the
    // tip keeps its class brush.
    if (info->textColor == static_cast<COLORREF>(-1))
        info->textColor = selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : list->GetTextColor();
    if (info->backColor == static_cast<COLORREF>(-1) && selected)
        info->backColor = ::GetSysColor(COLOR_HIGHLIGHT);
    info->result = ITEMTIP_SHOW;
}
