// COXTreeCtrl's drawing: the rows, their lines, buttons and images, and the
// cells' texts, drawn over the list view's own items.
#include "oxctl/tree/OXTreeCtrl.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Drawing

CRect COXTreeCtrl::GetButtonRect(const RECT& cell, int minimum)
{
    // The side is half the cell height but at least `minimum`, and adding one before halving
    // rounds an odd leftover up. In a cell 15 wide and 16 high, half is 8, so the default 9 wins;
    // the box then sits (16-9+1)/2 = 4 down and (15-9+1)/2 = 3 in.
    const int height = cell.bottom - cell.top;
    const int width = cell.right - cell.left;
    const int side = std::max(height * 5 / 10, minimum);
    const int top = cell.top + (height - side + 1) / 2;
    const int left = cell.left + (width - side + 1) / 2;
    return CRect(left, top, left + side, top + side);
}

int COXTreeCtrl::GetLineShape(BOOL lastVisibleSibling, int row)
{
    // Row 0 has nothing above it to connect to, so its shapes have no stroke coming from the top
    // edge. On further rows the last visible sibling ends its vertical at the middle, while others
    // run it on to the next sibling.
    if (row == 0)
        return lastVisibleSibling ? 0 : 4;
    return lastVisibleSibling ? 2 : 3;
}

int COXTreeCtrl::GetTreeLineSegments(const RECT& cell, int shape, POINT segments[2][3], int counts[2])
{
    // Strokes meet at the cell's middle and start a pixel beyond the top or bottom edge, so that
    // they join those of the neighbouring rows. Both counts are cleared first, which leaves an
    // unknown shape with nothing to draw. Shape 1, the plain vertical, doesn't come from
    // GetLineShape; DrawTreeLinesAndButton passes it for ancestors.
    const int cx = cell.left + (cell.right - cell.left) / 2;
    const int cy = cell.top + (cell.bottom - cell.top) / 2;
    counts[0] = counts[1] = 0;
    auto put = [&](int line, std::initializer_list<POINT> points) {
        for (const POINT& p : points)
            segments[line][counts[line]++] = p;
    };
    switch (shape) {
    case 0: put(0, {{cx - 1, cy}, {cell.right, cy}}); return 1;
    case 1: put(0, {{cx, cell.top - 1}, {cx, cell.bottom}}); return 1;
    case 2: put(0, {{cx, cell.top - 1}, {cx, cy}, {cell.right, cy}}); return 1;
    case 3:
        put(0, {{cx, cell.top - 1}, {cx, cell.bottom}});
        put(1, {{cx, cy}, {cell.right, cy}});
        return 2;
    case 4: put(0, {{cx, cell.bottom + 1}, {cx, cy}, {cell.right, cy}}); return 1;
    default: return 0;
    }
}

void COXTreeCtrl::DrawTreeLine(CDC* dc, CPen* pen, const CRect& cell, int shape)
{
    POINT segments[2][3];
    int counts[2];
    const int lines = GetTreeLineSegments(cell, shape, segments, counts);
    if (lines == 0)
        return;
    CPen* old = dc->SelectObject(pen);
    // Each segment is a polyline: its first point is moved to and the rest are joined from there.
    // LineTo leaves out its end pixel, which is why the segments end on the cell's edge and not
    // one short of it.
    for (int i = 0; i < lines; ++i) {
        dc->MoveTo(segments[i][0]);
        for (int k = 1; k < counts[i]; ++k)
            dc->LineTo(segments[i][k]);
    }
    dc->SelectObject(old);
}

void COXTreeCtrl::DrawExpandButton(CDC* dc, const CRect& rect, BOOL expanded)
{
    // The frame is drawn with the pen the caller has selected, the shadow pen in
    // DrawTreeLinesAndButton. The inside is then filled one pixel in, which also wipes the tree
    // line running beneath the box.
    dc->Rectangle(&rect);
    CRect inside = rect;
    inside.DeflateRect(1, 1);
    dc->FillSolidRect(&inside, IsWindowEnabled() ? GetTextBkColor() : GetSysColor(COLOR_BTNFACE));
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    CPen* old = dc->SelectObject(&pen);
    const int midX = rect.left + rect.Width() / 2;
    const int midY = rect.top + rect.Height() / 2;
    // The strokes keep two pixels from the frame's edges. For a box 9 wide starting at 0, the
    // minus covers pixels 2 to 6, because LineTo excludes 7, and so it is centred on pixel 4.
    dc->MoveTo(rect.left + 2, midY);
    dc->LineTo(rect.right - 2, midY);
    if (!expanded) {
        dc->MoveTo(midX, rect.top + 2);
        dc->LineTo(midX, rect.bottom - 2);
    }
    // The local pen has to leave the DC before its destructor runs, since GDI can't delete a pen
    // that is still selected.
    dc->SelectObject(old);
}

void COXTreeCtrl::DrawTreeLinesAndButton(CDC* dc, const CRect& rect, COXTreeItem* item, int level, int row)
{
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // The indent takes the background of the tree column: the item's own colour comes first, even
    // in property mode, and gives way to the button face when the window is disabled.
    COLORREF back = GetTextBkColor();
    if (item->HasBackColor(0))
        back = IsWindowEnabled() ? item->GetBackColor(0) : GetSysColor(COLOR_BTNFACE);
    else if (IsPropertyMode())
        back = GetSysColor(COLOR_BTNFACE);
    else if (!IsWindowEnabled())
        back = GetSysColor(COLOR_BTNFACE);
    dc->FillSolidRect(&rect, back);
    if (rect.Width() <= 0)
        return;
    // The item's own cell is the rightmost `m_indent` pixels of the indent area; ancestors' cells
    // lie to its left.
    CRect cell(rect.right - m_indent, rect.top, rect.right, rect.bottom);
    if (HasLines())
        DrawTreeLine(dc, &m_linePen, cell, GetLineShape(item->IsLastVisibleSibling(), row));
    // The button comes after the item's line, so that the box covers the crossing in the middle of
    // the cell.
    if (HasButtons() && item->NeedsButton()) {
        CPen* old = dc->SelectObject(&shadow);
        DrawExpandButton(dc, GetButtonRect(cell), item->m_expanded);
        dc->SelectObject(old);
    }
    if (HasLines()) {
        // Walks up the parents, one cell to the left for each. With an indent of 15, the parent's
        // cell is right-30 to right-15. An ancestor with a later visible sibling gets a vertical
        // through this row, linking it to that sibling; the hidden root gets none. The walk stops
        // once the cells leave the area.
        COXTreeItem* up = item;
        for (int i = 0; i < level && up->m_parent != nullptr; ++i) {
            up = up->m_parent;
            cell.OffsetRect(-m_indent, 0);
            if (cell.right <= rect.left)
                break;
            if (up != &m_root && !up->IsLastVisibleSibling())
                DrawTreeLine(dc, &m_linePen, cell, 1);
        }
    }
}

CSize COXTreeCtrl::GetImageSize(CImageList* list)
{
    int cx = 0, cy = 0;
    // A missing list or a failed query counts as an image of no size, so callers can add the width
    // without a check.
    if (list == nullptr || !ImageList_GetIconSize(list->m_hImageList, &cx, &cy))
        return CSize(0, 0);
    return CSize(cx, cy);
}

int COXTreeCtrl::GetStateImageWidth(const COXTreeItem* item) const
{
    CImageList* states = CListCtrl::GetImageList(LVSIL_STATE);
    // A state image index of 0 means no state image, so no room is taken even when the control has
    // a state list.
    if (states == nullptr || (item->m_item.state & TVIS_STATEIMAGEMASK) == 0)
        return 0;
    return GetImageSize(states).cx;
}

int COXTreeCtrl::GetCellImage(COXTreeItem* item, int column)
{
    // Answering -1 without a small image list is what lets DrawItemImages use that list unchecked
    // once it has an image index.
    if (CListCtrl::GetImageList(LVSIL_SMALL) == nullptr)
        return -1;
    if (column > 0)
        return item->GetSubItemImage(column);
    // Through the item record, so that the parent supplies callback images.
    TVITEMW record{};
    // The state is asked for along with both images because the selected bit decides which of the
    // two is returned.
    record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_HANDLE;
    record.hItem = item->Handle();
    record.stateMask = TVIS_SELECTED;
    if (!GetItem(record))
        return -1;
    return (record.state & TVIS_SELECTED) ? record.iSelectedImage : record.iImage;
}

COLORREF COXTreeCtrl::GetCellBackColor(const COXTreeItem* item, int column) const
{
    // A disabled window overrides the colours set on items; the text colour below depends on the
    // item's own disabled state instead.
    if (!IsWindowEnabled())
        return ::GetSysColor(COLOR_BTNFACE);
    return item->HasBackColor(column) ? item->GetBackColor(column) : GetTextBkColor();
}

COLORREF COXTreeCtrl::GetCellTextColor(const COXTreeItem* item, int column) const
{
    if (item->IsDisabled())
        return ::GetSysColor(COLOR_BTNSHADOW);
    return item->HasTextColor(column) ? item->GetTextColor(column) : CListCtrl::GetTextColor();
}

void COXTreeCtrl::DrawItemImages(CDC* dc, COXTreeItem* item, CRect& position, int column, BOOL selected)
{
    // The image's box spans the row and is filled first; an image lower than
    // the row sits in its middle.
    auto draw = [&](CImageList* list, int image, UINT style, COLORREF fill) {
        // `position` is the caller's rectangle: moving its left edge past each image is how
        // DrawItem learns where the text begins. An image 16 high in a row of 20 is drawn 2 pixels
        // down; one taller than the row starts at its top.
        const CSize size = GetImageSize(list);
        dc->FillSolidRect(CRect(position.left, position.top, position.left + size.cx, position.bottom), fill);
        int y = position.top;
        if (size.cy < position.Height())
            y += (position.Height() - size.cy) / 2;
        ImageList_Draw(list->m_hImageList, image, dc->m_hDC, position.left, y, style);
        position.left += size.cx;
    };
    CImageList* images = CListCtrl::GetImageList(LVSIL_SMALL);
    if (column > 0) {
        const int image = GetCellImage(item, column);
        if (image < 0)
            return;
        if (!selected) {
            draw(images, image, ILD_TRANSPARENT, GetCellBackColor(item, column));
            return;
        }
        // A selected row's images are blended over its highlight.
        const bool active = IsWindowEnabled() && ::GetFocus() == m_hWnd;
        COLORREF fill = ::GetSysColor(COLOR_BTNFACE);
        if (active)
            fill = item->HasBackColor(column) ? item->GetBackColor(column) : ::GetSysColor(COLOR_HIGHLIGHT);
        // The background colour belongs to the image list, which other cells draw from too, so it
        // is set for this one blended image and then put back.
        const COLORREF old = ImageList_SetBkColor(images->m_hImageList, fill);
        draw(images, image, ILD_BLEND25, fill);
        ImageList_SetBkColor(images->m_hImageList, old);
        return;
    }
    CImageList* states = CListCtrl::GetImageList(LVSIL_STATE);
    // The index is kept in the state bits from 12 up and counts from one: a state of 0x2000 gives
    // 2, which draws image 1 of the list.
    const int state = static_cast<int>((item->m_item.state & TVIS_STATEIMAGEMASK) >> 12);
    if (states != nullptr && state > 0)
        draw(states, state - 1, ILD_TRANSPARENT, GetCellBackColor(item, 0));
    // The tree column's images are never blended.
    const int image = GetCellImage(item, 0);
    if (image != -1)
        draw(images, image, ILD_TRANSPARENT, GetCellBackColor(item, 0));
}

int COXTreeCtrl::TextLineHeight() const
{
    // WM_GETFONT answers null when the control uses the system font, so a stock font stands in.
    // The font isn't owned here and must not be deleted. A failure to get the DC or the metrics
    // gives 0, which callers must expect.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    if (font == nullptr)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr)
        return 0;
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const BOOL measured = ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return measured ? static_cast<int>(metrics.tmHeight) : 0;
}

void COXTreeCtrl::DrawCellText(CDC* dc, LPCWSTR text, const CRect& cell, int alignment, BOOL focus,
                               COLORREF cellBackground, UINT drawFormat)
{
    // LPSTR_TEXTCALLBACK is a marker and not a real pointer, so it has to be turned away before
    // DrawText reads it.
    if (text == nullptr || text == LPSTR_TEXTCALLBACK || !dc->RectVisible(&cell))
        return;
    // The label is filled with the colour the caller chose for the DC, the
    // rest of the cell with the cell's.
    const COLORREF labelBack = dc->GetBkColor();
    if (!cell.IsRectEmpty())
        dc->FillSolidRect(&cell, cellBackground);
    // FillSolidRect leaves its fill colour as the DC's background colour, so the label's colour is
    // saved before the fill and set again after it.
    dc->SetBkColor(labelBack);

    CRect textRect = cell;
    textRect.DeflateRect(2, 0);
    CRect label = textRect;
    // Measures the text without drawing it. The calculation changes the rectangle's height as
    // well, so top and bottom are reset to the row's. Inflating by 2 restores the side margins:
    // text 40 wide in a cell from 100 to 200 gives a label from 100 to 144.
    dc->DrawText(text, -1, &label, drawFormat | DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    label.top = cell.top;
    label.bottom = cell.bottom;
    label.InflateRect(2, 0);
    const int width = label.Width();
    UINT format = drawFormat | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    switch (alignment & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        // With that label 44 wide, right alignment puts it at 156 to 200 and centring at 128 to
        // 172. Text wider than the cell has its label cut to the cell's edges.
        label.right = cell.right;
        label.left = std::max(cell.left, cell.right - width);
        format |= DT_RIGHT;
        break;
    case LVCFMT_CENTER:
        label.left = cell.left + (cell.Width() - width) / 2;
        label.right = label.left + width;
        label.left = std::max(label.left, cell.left);
        label.right = std::min(label.right, cell.right);
        format |= DT_CENTER;
        break;
    default:
        label.left = std::max(label.left, cell.left);
        label.right = std::min(label.right, cell.right);
        break;
    }
    dc->FillSolidRect(&label, labelBack);
    dc->SetBkColor(labelBack);
    // The label's background is already filled, so the text is drawn without a background of its
    // own.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, -1, &textRect, format);
    dc->SetBkMode(oldMode);
    if (focus && !(m_exStyle & TVOXS_NOFOCUSRECT))
        dc->DrawFocusRect(&label);
}

void COXTreeCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Item data is the item's address, so a row without it can't be drawn. A change of focus alone
    // (ODA_FOCUS) draws nothing here.
    if (dis->itemID == static_cast<UINT>(-1) || dis->itemData == 0 ||
        !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    auto* item = reinterpret_cast<COXTreeItem*>(dis->itemData);
    const int row = static_cast<int>(dis->itemID);
    const int level = item->GetLevel();
    const int indent = GetItemIndent(item);
    const CRect rowRect(dis->rcItem);
    const bool focus = ::GetFocus() == m_hWnd;
    // Without the focus, a selected or drop-highlighted row shows its highlight just when
    // TVS_SHOWSELALWAYS is set, and then in the button face colour.
    const bool showSel = (m_treeStyle & TVS_SHOWSELALWAYS) != 0 || focus;
    const bool highlighted =
        showSel && ((dis->itemState & ODS_SELECTED) != 0 || (item->m_item.state & TVIS_DROPHILITED) != 0);
    const bool fullRow = (m_exStyle & TVOXS_ROWSEL) != 0;
    const COLORREF highlightBack = ::GetSysColor(focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);

    DrawTreeLinesAndButton(dc, CRect(rowRect.left, rowRect.top, rowRect.left + indent, rowRect.bottom), item, level,
                           row);
    int x = rowRect.left + indent;
    int textStart = x;
    const int columns = GetColumnCount();
    for (int i = 0; i < columns; ++i) {
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH;
        GetColumn(i, &col);
        // The first column's width includes the indent. With an indent of 30 and a width of 120,
        // its cell runs from 30 to 120 and the next starts at 120. `x` moves on before the
        // visibility test, so skipped columns still push later ones into place.
        const int right = x + col.cx - (i == 0 ? indent : 0);
        const CRect cell(x, rowRect.top, right, rowRect.bottom);
        x = right;
        if (cell.Width() <= 0 || !dc->RectVisible(&cell))
            continue;
        const bool hl = highlighted && (i == 0 || fullRow);
        CRect text = cell;
        // `text` starts as the whole cell and comes back without the part taken by images.
        DrawItemImages(dc, item, text, i, fullRow && highlighted);
        if (i == 0)
            textStart = text.left;
        else
            text.left += 1;
        const COLORREF oldText =
            dc->SetTextColor(hl && focus ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : GetCellTextColor(item, i));
        // This becomes the DC's background colour, which DrawCellText reads as the label's fill.
        // Without full-row selection the highlight thus covers the label alone, and the rest of
        // the cell gets the cell's own colour.
        const COLORREF back = hl ? highlightBack : GetCellBackColor(item, i);
        const CString label = GetItemText(item->Handle(), i);
        // An item without a font for this column is drawn in the font the DC already has.
        CFont* font = item->GetFont(i);
        CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
        if (!text.IsRectEmpty())
            dc->FillSolidRect(&text, back);
        const COLORREF oldBack = dc->SetBkColor(back);
        const bool cellFocus = (dis->itemState & ODS_FOCUS) != 0 && focus && i == 0 && !fullRow;
        DrawCellText(dc, label, text, col.fmt, cellFocus,
                     (fullRow && highlighted) ? highlightBack : GetCellBackColor(item, i), item->GetDrawFormat(i));
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
        if (oldFont != nullptr)
            dc->SelectObject(oldFont);
        // Drawn after the cell's fills, which would otherwise cover it, on the last pixel column
        // inside the cell.
        if (m_exStyle & TVOXS_VGRID) {
            CPen pen(PS_SOLID, 1, m_vertGridColor);
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(cell.right - 1, cell.top);
            dc->LineTo(cell.right - 1, cell.bottom);
            dc->SelectObject(old);
        }
    }
    if (m_exStyle & TVOXS_HGRID) {
        CPen pen(PS_SOLID, 1, m_horzGridColor);
        CPen* old = dc->SelectObject(&pen);
        CRect client;
        GetClientRect(&client);
        // TVOXS_FLGRID stretches the line across the client area; otherwise it starts after the
        // indent, leaving the tree lines uncrossed, and ends with the row.
        const int left = (m_exStyle & TVOXS_FLGRID) ? client.left : rowRect.left + indent;
        const int right = (m_exStyle & TVOXS_FLGRID) ? client.right : rowRect.right;
        dc->MoveTo(left, rowRect.bottom - 1);
        dc->LineTo(right, rowRect.bottom - 1);
        dc->SelectObject(old);
    }
    // In full-row mode one focus rectangle spans from the first column's text to the row's end.
    // `cellFocus` is off in this mode, which matters because DrawFocusRect inverts pixels and a
    // second pass over the same edge would erase it.
    if (fullRow && (dis->itemState & ODS_FOCUS) && focus && !(m_exStyle & TVOXS_NOFOCUSRECT)) {
        CRect r(textStart, rowRect.top, rowRect.right, rowRect.bottom);
        dc->DrawFocusRect(&r);
    }
}
