// How the owner-drawn list paints: cell colours, fonts and objects through
// custom draw, the owner-draw row painter, the empty-list text and cell tips.
#include "shellctl/UIODListCtrl.h"

#include <algorithm>

namespace {

// Shared by every list (UI thread only), valid until the next call.
WCHAR g_ellipsis[MAX_PATH];
// DrawItem collects the row's first text here, while EllipsizeText cuts into g_ellipsis, so source
// and result do not share a buffer.
WCHAR g_rowText[2 * MAX_PATH];
char g_narrowTip[255];

int TextWidth(HDC dc, LPCWSTR text, int length)
{
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, length, &size);
    return size.cx;
}

}  // namespace

// Returns the text pointer itself when the text plus the margin fits the width, and g_ellipsis
// when it had to be cut, so a caller can compare pointers to learn which. Null and empty text come
// back unchanged.
LPCWSTR CUIODListCtrl::EllipsizeText(CDC* dc, LPCWSTR text, int width, int margin)
{
    if (text == nullptr || *text == L'\0')
        return text;
    HDC hdc = dc->m_hDC;
    const int length = static_cast<int>(wcslen(text));
    if (TextWidth(hdc, text, length) + margin <= width)
        return text;
    // The count includes the terminating zero: 260 - 3 = 257 lets 256 characters through, and the
    // three dots and the zero then fill the buffer exactly.
    lstrcpynW(g_ellipsis, text, MAX_PATH - 3);
    int cut = static_cast<int>(wcslen(g_ellipsis));
    const int dots = TextWidth(hdc, L"...", 3);
    // Drops one character at a time from the end until the rest, the dots and the margin fit. If
    // nothing fits, cut ends at 1, so one character stays before the dots even in a very narrow
    // cell.
    for (int i = cut - 1; i >= 1; --i) {
        cut = i;
        if (TextWidth(hdc, g_ellipsis, i) + dots + margin <= width)
            break;
    }
    cut = std::max(cut, 1);
    g_ellipsis[cut] = L'\0';
    wcscat(g_ellipsis, L"...");
    return g_ellipsis;
}

// Custom draw works in steps: the result of each stage asks the control for the next, from the
// list to the item to the subitem. A stage that is not handled, such as a cell whose row has no
// record, goes on to the base class.
BOOL CUIODListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        LRESULT result = CDRF_DODEFAULT;
        BOOL handled = FALSE;
        switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            result = CDRF_NOTIFYITEMDRAW;
            handled = TRUE;
            break;
        case CDDS_ITEMPREPAINT: handled = OnItemPrePaint(draw, &result); break;
        case CDDS_ITEMPOSTPAINT: handled = OnItemPostPaint(draw, &result); break;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: handled = OnSubItemPrePaint(draw, &result); break;
        case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: handled = OnSubItemPostPaint(draw, &result); break;
        default: break;
        }
        if (handled) {
            if (pResult != nullptr)
                *pResult = result;
            return TRUE;
        }
    }
    if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// Without this result the control would not call back for single cells, and OnSubItemPrePaint
// would never run.
BOOL CUIODListCtrl::OnItemPrePaint(NMLVCUSTOMDRAW*, LRESULT* result)
{
    *result = CDRF_NOTIFYSUBITEMDRAW;
    return TRUE;
}

BOOL CUIODListCtrl::OnItemPostPaint(NMLVCUSTOMDRAW*, LRESULT* result)
{
    *result = CDRF_DODEFAULT;
    return TRUE;
}

// Prepares one cell from its row's record. The colours travel back in the structure, but a font is
// selected straight into the DC, and the one it replaces is kept in m_restoreFont for
// OnSubItemPostPaint.
BOOL CUIODListCtrl::OnSubItemPrePaint(NMLVCUSTOMDRAW* draw, LRESULT* result)
{
    *result = 0;
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    const int column = draw->iSubItem;
    CUIListCtrlData* record = GetRecord(row);
    if (record == nullptr)
        return FALSE;
    *result = CDRF_NOTIFYPOSTPAINT;
    draw->clrText = record->GetTextColor(column, m_textColor);
    draw->clrTextBk = record->GetBkColor(column, m_textBkColor);
    CFont* font = record->GetFont(column);
    if (font != nullptr && font->m_hObject != nullptr) {
        m_restoreFont = ::SelectObject(draw->nmcd.hdc, font->m_hObject);
        *result |= CDRF_NEWFONT;
    }
    // An object paints its cell itself; CDRF_SKIPDEFAULT then keeps the control from drawing its
    // own content over it.
    if (ListCellObject* object = record->GetCellObject(column)) {
        CRect label;
        GetItemRect(row, &label, LVIR_LABEL);
        const CRect cell(draw->nmcd.rc.left, label.top, draw->nmcd.rc.right, label.bottom);
        const BOOL selected = GetItemState(row, LVIS_SELECTED) == LVIS_SELECTED;
        object->Draw(CDC::FromHandle(draw->nmcd.hdc), cell, selected);
        *result = CDRF_SKIPDEFAULT;
    }
    return TRUE;
}

BOOL CUIODListCtrl::OnSubItemPostPaint(NMLVCUSTOMDRAW* draw, LRESULT* result)
{
    *result = CDRF_DODEFAULT;
    if (m_restoreFont != nullptr) {
        ::SelectObject(draw->nmcd.hdc, m_restoreFont);
        // Cleared so that the next cell without a font of its own does not select an old handle
        // again.
        m_restoreFont = nullptr;
    }
    return TRUE;
}

// With small icons 16 pixels high a row gets 3 x 16 + 3 = 51 pixels.
void CUIODListCtrl::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    mis->itemHeight = static_cast<UINT>(3 * m_cySmallIcon + 3);
}

// Paints a whole row from back to front: background, images, first text, other columns, note,
// focus frame. Custom draw asks the record per column, but here the font and colours of column 0
// serve the entire row.
void CUIODListCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int row = static_cast<int>(dis->itemID);
    HDC dc = dis->hDC;
    CDC* cdc = CDC::FromHandle(dc);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    item.iItem = row;
    item.pszText = g_rowText;
    item.cchTextMax = 2 * MAX_PATH;
    item.stateMask = 0xFFFF;
    g_rowText[0] = L'\0';
    // The control may point pszText at its own text instead of filling the buffer, hence the copy
    // below. Callback items and null pointers get their text from GetCellText. If the call fails,
    // the zeroed item means an empty text and no record.
    GetItem(&item);
    if (item.pszText != g_rowText && item.pszText != nullptr && item.pszText != LPSTR_TEXTCALLBACKW)
        lstrcpynW(g_rowText, item.pszText, 2 * MAX_PATH);
    if (item.pszText == LPSTR_TEXTCALLBACKW || item.pszText == nullptr)
        lstrcpynW(g_rowText, GetCellText(row, 0), 2 * MAX_PATH);
    // Zero means not measured yet; OnPaint reads the stored width too.
    if (m_clientWidth == 0) {
        CRect client;
        GetClientRect(&client);
        m_clientWidth = client.Width();
    }
    auto* record = reinterpret_cast<CUIListCtrlData*>(item.lParam);
    const bool focus = ::GetFocus() == m_hWnd;
    // Without the focus, a selected row counts as highlighted only under LVS_SHOWSELALWAYS, while
    // a drop target always counts. Below, a highlighted row is filled when the list has the focus
    // and otherwise only framed over its normal colours.
    const bool highlight = ((item.state & LVIS_SELECTED) != 0 && (focus || (GetStyle() & LVS_SHOWSELALWAYS) != 0)) ||
                           (item.state & LVIS_DROPHILITED) != 0;
    CRect label, bounds, icon;
    GetItemRect(row, &label, LVIR_LABEL);
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    GetItemRect(row, &icon, LVIR_ICON);
    CRect rowRect(label.left, bounds.top, bounds.right, bounds.bottom);
    // RestoreDC at the end undoes the font, colours and background mode set from here on, so any
    // early return added in between must restore the DC as well.
    const int savedDC = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    if (record != nullptr && record->GetFont(0) != nullptr)
        ::SelectObject(dc, record->GetFont(0)->m_hObject);
    const COLORREF recordText = record != nullptr ? record->GetTextColor(0, m_textColor) : m_textColor;
    const COLORREF recordBack = record != nullptr ? record->GetBkColor(0, m_textBkColor) : m_textBkColor;
    if (!highlight) {
        ::SetTextColor(dc, recordText);
        cdc->FillSolidRect(rowRect, recordBack);
    } else if (focus) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        cdc->FillSolidRect(rowRect, ::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        ::SetTextColor(dc, recordText);
        cdc->FillSolidRect(rowRect, recordBack);
        ::FrameRect(dc, rowRect, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    UINT style = ILD_TRANSPARENT;
    COLORREF blend = CLR_DEFAULT;
    // The cut state is tested first, so a cut item blends with the list's background even when it
    // is also selected.
    if (item.state & LVIS_CUT) {
        style |= ILD_BLEND50;
        blend = m_bkColor;
    } else if (highlight) {
        style |= ILD_BLEND50;
        blend = ::GetSysColor(COLOR_HIGHLIGHT);
    }
    // The state image number counts from 1, with 0 for none: a state of 0x2000 gives 2, which
    // draws image 1.
    const UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (stateImage != 0) {
        if (HIMAGELIST states = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_STATE)))
            ImageList_Draw(states, static_cast<int>(stateImage) - 1, dc, bounds.left, bounds.top, ILD_TRANSPARENT);
    }
    HIMAGELIST small = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    // The overlay bits have the same positions in the item state and in the drawing style, so they
    // are passed on without a shift.
    if (small != nullptr && bounds.left < bounds.right - 1)
        ImageList_DrawEx(small, item.iImage, dc, icon.left, icon.top, 16, 16, m_bkColor, blend,
                         style | (item.state & LVIS_OVERLAYMASK));
    CRect textRect = label;
    textRect.right -= m_stateImageWidth;
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
    // The margin of 4 matches the 2 pixels taken off each side of firstRect. The result may lie in
    // g_ellipsis, so it must be drawn before the column loop calls EllipsizeText again.
    LPCWSTR first = EllipsizeText(cdc, g_rowText, textRect.Width(), 4);
    CRect firstRect(textRect.left + 2, textRect.top, textRect.right - 2, textRect.bottom);
    ::DrawTextW(dc, first, -1, firstRect, flags);
    int x = label.right;
    // The loop ends when GetColumn fails. x moves on before the test for empty text, so an empty
    // cell still takes up its width.
    for (int column = 1;; ++column) {
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_WIDTH;
        if (!GetColumn(column, &col))
            break;
        CRect cell(x, bounds.top, x + col.cx, bounds.bottom);
        x += col.cx;
        const CString text = GetCellText(row, column);
        if (text.IsEmpty())
            continue;
        // The margin of 12 is the 6 pixels of padding on each side: a cell 100 wide holds 88
        // pixels of text. The same pointer back means nothing was cut, and only then does the
        // column's alignment apply.
        LPCWSTR shown = EllipsizeText(cdc, text, cell.Width(), 12);
        UINT cellFlags = flags;
        if (shown == static_cast<LPCWSTR>(text)) {
            if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
                cellFlags |= DT_CENTER;
            else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
                cellFlags |= DT_RIGHT;
        }
        CRect inner(cell.left + 6, cell.top, cell.right - 6, cell.bottom);
        ::DrawTextW(dc, shown, -1, inner, cellFlags);
    }
    // The note starts below the icon height: with 16-pixel icons, 17 pixels from the top of the
    // row.
    if (auto* strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, record)) {
        if (!strings->m_note.IsEmpty()) {
            CRect note = rowRect;
            note.top += m_cySmallIcon + 1;
            ::DrawTextW(dc, strings->m_note, -1, note, flags);
        }
    }
    if ((item.state & LVIS_FOCUSED) != 0 && focus)
        ::DrawFocusRect(dc, rowRect);
    ::RestoreDC(dc, savedDC);
}

void CUIODListCtrl::OnPaint()
{
    // The update region must be validated even though nothing is drawn, or Windows would keep
    // sending WM_PAINT.
    if (m_paintingOff) {
        ValidateRect(nullptr);
        return;
    }
    // The control paints first, because the empty-list text goes on top of what it draws.
    Default();
    if (GetItemCount() == 0 && !m_emptyText.IsEmpty()) {
        HDC dc = ::GetWindowDC(m_hWnd);
        const int saved = ::SaveDC(dc);
        CRect rect;
        GetWindowRect(&rect);
        ScreenToClient(&rect);
        CRect client;
        GetClientRect(&client);
        CHeaderCtrl* header = GetHeaderCtrl();
        CRect headerItem;
        if (header != nullptr && header->m_hWnd != nullptr && header->GetItemRect(0, &headerItem))
            rect.top += headerItem.Height();
        rect.top += 10;
        // The window DC counts from the window's corner.
        CRect inWindow = rect;
        CPoint origin(0, 0);
        ClientToScreen(&origin);
        CRect window;
        GetWindowRect(&window);
        // For a window at (100, 100) with its client area at (102, 102) and a header 20 high,
        // rect.top is -2 + 20 + 10 = 28, and the offset of 2 makes it 30 from the window's corner.
        inWindow.OffsetRect(origin.x - window.left, origin.y - window.top);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        ::FillRect(dc, inWindow, ::GetSysColorBrush(COLOR_WINDOW));
        ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
        ::DrawTextW(dc, m_emptyText, -1, inWindow, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
        ::RestoreDC(dc, saved);
        ::ReleaseDC(m_hWnd, dc);
    }
    if (m_rightMarginRepaint && m_rowSelection && GetViewType() == LVS_REPORT &&
        (GetStyle() & LVS_OWNERDRAWFIXED) != 0) {
        CRect first;
        if (GetItemRect(0, &first, LVIR_BOUNDS) && first.right < m_clientWidth) {
            CRect area(first.right - 1, 0, m_clientWidth, 0);
            CRect client;
            GetClientRect(&client);
            area.bottom = client.bottom;
            InvalidateRect(area, FALSE);
        }
    }
}

INT_PTR CUIODListCtrl::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    auto* self = const_cast<CUIODListCtrl*>(this);
    CRect cell;
    int column = 0;
    const int row = self->HitTestCell(point, &cell, &column);
    if (row == -1)
        return -1;
    const CString text = GetCellText(row, column);
    const int width = GetStringWidth(text);
    // A tip needs text at least 10 pixels wider than its cell: in a cell of 100, a width of 109
    // shows none and 110 does.
    if (width - 10 < cell.Width())
        return -1;
    if (CToolTipCtrl* tip = CWnd::FwGetThreadToolTip()) {
        tip->SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP, 10000);
        // Wide enough to read a file name or a path on a few lines.
        tip->SendMessage(TTM_SETMAXTIPWIDTH, 0, 400);
    }
    const INT_PTR id = CellToolId(row, column);
    if (info != nullptr) {
        info->hwnd = m_hWnd;
        info->uId = static_cast<UINT_PTR>(id);
        info->rect = cell;
        // Makes the tip ask for its text when it needs it; OnToolTipText then finds the cell from
        // the id alone.
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return id;
}

BOOL CUIODListCtrl::OnToolTipText(UINT, NMHDR* notify, LRESULT* result)
{
    const UINT_PTR id = notify->idFrom;
    if (id == 0)
        return FALSE;
    // The low 10 bits of id - 1 are the column and the rest is the row, which leaves 0 free for no
    // cell. An id of 3075 gives 3074, so row 3 and column 2.
    const int row = static_cast<int>((id - 1) >> 10);
    const int column = static_cast<int>((id - 1) & 0x3FF);
    // Kept in a member because the tip reads the text through a pointer after this method has
    // returned.
    m_toolTipText = GetCellText(row, column);
    if (notify->code == TTN_NEEDTEXTW) {
        reinterpret_cast<NMTTDISPINFOW*>(notify)->lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_toolTipText));
    } else {
        ::WideCharToMultiByte(CP_ACP, 0, m_toolTipText, -1, g_narrowTip, sizeof g_narrowTip, nullptr, nullptr);
        // A text too long for the buffer may be cut without a terminating zero, so the last byte
        // is always set.
        g_narrowTip[sizeof g_narrowTip - 1] = '\0';
        reinterpret_cast<NMTTDISPINFOA*>(notify)->lpszText = g_narrowTip;
    }
    *result = 0;
    return TRUE;
}
