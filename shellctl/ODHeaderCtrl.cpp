/*
 * Draws the sort column's header item, caption and two-tone arrow, in place of the system.
 * SetSortArrow moves the owner-draw flag from the old column to the new one and invalidates the
 * header. OnPaint lets the system paint, then calls DrawItem with a request it fills in itself,
 * and DrawItem gets the arrow's points from ArrowLines. The sort column and direction are the
 * state they share; a negative column ends OnPaint after the system's painting.
 */
#include "shellctl/ODHeaderCtrl.h"

IMPLEMENT_DYNAMIC(CODHeaderCtrl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CODHeaderCtrl, CHeaderCtrl)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CODHeaderCtrl::OnPaint()
{
    Default();
    // A themed header may paint its item background over an owner-drawn
    // item after asking for it (Wine's does): the sort column is drawn once
    // more over the finished header.
    if (m_sortColumn < 0)
        return;
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (!GetItem(m_sortColumn, &item) || (item.fmt & HDF_OWNERDRAW) == 0)
        return;
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_HEADER;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(m_sortColumn);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = m_hWnd;
    if (!GetItemRect(m_sortColumn, &dis.rcItem))
        return;
    // The system's paint cycle is over by now, so this takes a plain window DC instead of
    // beginning another paint.
    dis.hDC = ::GetDC(m_hWnd);
    if (dis.hDC == nullptr)
        return;
    DrawItem(&dis);
    ::ReleaseDC(m_hWnd, dis.hDC);
}

int CODHeaderCtrl::SetSortArrow(int column, BOOL ascending)
{
    if (m_hWnd == nullptr)
        return -1;
    const int previous = m_sortColumn;
    // Only the sort column is drawn by us; the others go back to the system.
    if (previous >= 0 && previous != column) {
        HDITEMW old = {};
        old.mask = HDI_FORMAT;
        if (GetItem(previous, &old)) {
            // The format is read, changed by one bit and written back, because it also holds the
            // caption's alignment.
            old.fmt &= ~HDF_OWNERDRAW;
            SetItem(previous, &old);
        }
    }
    m_sortColumn = column;
    m_sortAscending = ascending ? 1 : 0;
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (GetItem(column, &item)) {
        item.fmt |= HDF_OWNERDRAW;
        SetItem(column, &item);
    }
    // Needed even when the column stays the same, as the direction may have changed.
    Invalidate(TRUE);
    return previous;
}

void CODHeaderCtrl::ArrowLines(const CRect& r, int s, BOOL ascending, std::vector<POINT>& light,
                               std::vector<POINT>& dark)
{
    // The arrow is placed from the right edge in units of s. With right 100, top 0, bottom 20 and
    // s 3, the ascending one has its light line from (88,5) to (91,14) to (83,14), the right side
    // and base, and its dark line from (84,13) to (88,4), the left side.
    const int R = r.right, B = r.bottom, T = r.top;
    if (ascending) {
        light = {{R - 4 * s, T + 2 * s - 1}, {R - 3 * s, B - 2 * s}, {R - 5 * s - 2, B - 2 * s}};
        dark = {{R - 5 * s - 1, B - 2 * s - 1}, {R - 4 * s, T + 2 * s - 2}};
    } else {
        light = {{R - 3 * s, T + 2 * s - 1}, {R - 4 * s - 1, B - 2 * s + 1}};
        dark = {{R - 4 * s - 1, B - 2 * s}, {R - 5 * s - 1, T + 2 * s - 1}, {R - 3 * s, T + 2 * s - 1}};
    }
}

void CODHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    HDC dc = dis->hDC;
    // The matching RestoreDC undoes the clip, font, text colour and background mode set below, so
    // the caller gets its DC back as it was.
    const int saved = ::SaveDC(dc);
    CRect rect(dis->rcItem);
    ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (font != nullptr)
        ::SelectObject(dc, font);
    SIZE space = {};
    ::GetTextExtentPoint32W(dc, L" ", 1, &space);
    // The width of a space is the unit for margins and arrow, so both grow with the font; 3 stands
    // in when measuring fails.
    const int s = space.cx > 0 ? space.cx : 3;

    WCHAR text[256] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = 255;
    GetItem(static_cast<int>(dis->itemID), &item);
    UINT flags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
    if (item.fmt & HDF_CENTER)
        flags |= DT_CENTER;
    else if (item.fmt & HDF_RIGHT)
        flags |= DT_RIGHT;
    // The clip and background were set from the unshifted rectangle, so a pressed item moves its
    // text and arrow without spilling over its neighbours, even with DT_NOCLIP.
    if (dis->itemState == ODS_SELECTED)
        rect.OffsetRect(1, 2);
    const bool sortColumn = static_cast<int>(dis->itemID) == m_sortColumn;
    CRect textRect(rect.left + 2 * s, rect.top, rect.right - 2 * s, rect.bottom);
    // Keeps the caption off the arrow: with s 3 the text ends 24 pixels from the right edge, while
    // the arrow reaches 17 in. A sort column of 30 pixels or less then has no room for text and
    // shows the arrow alone.
    if (sortColumn)
        textRect.right = rect.right - 6 * s - 2 * s;
    if (!textRect.IsRectEmpty()) {
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        ::DrawTextW(dc, text, -1, &textRect, flags);
    }
    if (sortColumn) {
        std::vector<POINT> light, dark;
        ArrowLines(rect, s, m_sortAscending, light, dark);
        HPEN lightPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        HPEN darkPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        // The old pen is kept to be selected again before the two pens are deleted, since a pen
        // must not be deleted while a DC holds it.
        HGDIOBJ old = ::SelectObject(dc, lightPen);
        ::Polyline(dc, light.data(), static_cast<int>(light.size()));
        ::SelectObject(dc, darkPen);
        ::Polyline(dc, dark.data(), static_cast<int>(dark.size()));
        ::SelectObject(dc, old);
        ::DeleteObject(lightPen);
        ::DeleteObject(darkPen);
    }
    ::RestoreDC(dc, saved);
}
