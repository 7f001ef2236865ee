// COXTreeCtrl's in-place editing of a cell (text, list or date editor) and
// the item tips of cells whose text is cut.
#include "oxctl/tree/OXTreeCtrl.h"

#include <algorithm>
#include <cwchar>

// ---------------------------------------------------------------------------
// In-place editing

int COXTreeCtrl::HitTestColumn(COXTreeItem* item, CRect& rect)
{
    // The cell is found from m_lastClick rather than from an argument, so the click must be stored
    // before this runs. On success rect covers the cell to the right of its indent and images.
    // When -1 comes back rect may already have been written, so it must not be used.
    const int row = FindRow(item);
    CRect bounds;
    if (row < 0 || !CListCtrl::GetItemRect(row, &bounds, LVIR_BOUNDS))
        return -1;
    const int columns = GetColumnCount();
    int x = bounds.left;
    for (int column = 0; column < columns; ++column) {
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH;
        GetColumn(column, &col);
        // The right edge is exclusive: with widths 100 and 80 starting at x = 0, a click at 100
        // belongs to column 1. A column of width 0 can't match.
        if (!(x <= m_lastClick.x && m_lastClick.x < x + col.cx)) {
            x += col.cx;
            continue;
        }
        if (column > 0 && item->FindSubItem(column) == nullptr)
            return -1;
        // A click on the indent or on an image doesn't start an edit. With an indent of 20, no
        // state image and a 16 pixel image, lead is 36, so in a column from 0 to 100 the editable
        // part is 36 to 100 and a click at 30 gives -1.
        int lead = column == 0 ? GetItemIndent(item) + GetStateImageWidth(item) : 0;
        if (item->GetItemImage(column, 0) != -1)
            lead += GetImageSize(CListCtrl::GetImageList(LVSIL_SMALL)).cx;
        const int width = col.cx - lead;
        switch (col.fmt & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT: rect.SetRect(x + col.cx - width, bounds.top, x + col.cx, bounds.bottom); break;
        case LVCFMT_CENTER: rect.SetRect(x + lead, bounds.top, x + lead + width, bounds.bottom); break;
        default: rect.SetRect(x + lead, bounds.top, x + lead + width, bounds.bottom); break;
        }
        CRect test = rect;
        // A cell with hardly any room for text gets four more pixels on each side for the test, so
        // it can still be hit. The rectangle handed back stays unwidened.
        if (test.Width() < 6)
            test.InflateRect(4, 4);
        return test.PtInRect(m_lastClick) ? column : -1;
    }
    return -1;
}

BOOL COXTreeCtrl::OnBeginLabelEdit(NMLVDISPINFOW* info, LRESULT* pResult)
{
    const int row = info->item.iItem;
    COXTreeItem* item = row >= 0 ? GetItemAtRow(row) : nullptr;
    // The parent hears of it as a tree notification naming the item.
    NMTVDISPINFOW begin{};
    begin.item.mask = TVIF_HANDLE | TVIF_PARAM;
    if (item != nullptr) {
        begin.item.hItem = item->Handle();
        begin.item.lParam = item->m_item.lParam;
    }
    // The parent is asked before the cell is checked, so it also hears of clicks that turn out not
    // to be editable. A nonzero answer refuses the edit.
    LRESULT result = SendTreeNotify(TVN_BEGINLABELEDITW, &begin.hdr);
    if (m_currentEditor != nullptr && ::IsWindow(m_currentEditor->m_hWnd)) {
        *pResult = result;
        return FALSE;
    }
    CRect cell;
    const int column = item != nullptr ? HitTestColumn(item, cell) : -1;
    // Answering 1 keeps the list view from going on with its own label edit.
    if (item == nullptr || item->IsDisabled() || column < 0 || item->GetEditMode(column) == OXTREE_EDIT_NONE ||
        result != 0) {
        *pResult = 1;
        return TRUE;
    }
    // OnEndLabelEdit stores the text in this column, so it must be set before an editor opens and
    // can end.
    m_editColumn = column;
    HWND edit = reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL));
    // EditSubItem changes result to 1 for a list or date editor, which cancels the list view's own
    // edit while the other control takes its place. For a text field result stays 0 and the list
    // view's edit carries on, subclassed.
    m_currentEditor = EditSubItem(edit, item, cell, column, result);
    *pResult = result;
    return !IsPropertyMode();
}

// The column's cell, scrolled into view when its right edge is hidden: the
// place of a list or date editor.
CRect COXTreeCtrl::ColumnBoxInView(COXTreeItem* item, int column, const CRect& cell, const CRect& client)
{
    int x = -GetScrollPos(SB_HORZ);
    for (int i = 0; i < column; ++i)
        x += GetColumnWidth(i);
    CRect box(x, cell.top, x + GetColumnWidth(column), cell.bottom);
    if (column == 0)
        box.left += GetItemIndent(item);
    // With the client ending at 300, a box from 250 to 350 has an excess of 50: the content
    // scrolls by 50 and the box moves with it to 200 to 300.
    if (box.right > client.right) {
        const int excess = box.right - client.right;
        Scroll(CSize(excess, 0));
        box.OffsetRect(-excess, 0);
    }
    return box;
}

CWnd* COXTreeCtrl::EditSubItem(HWND editWindow, COXTreeItem* item, const CRect& cell, int column, LRESULT& result)
{
    CRect client;
    GetClientRect(&client);
    LVCOLUMNW col{};
    col.mask = LVCF_FMT;
    GetColumn(column, &col);
    const int row = FindRow(item);
    switch (item->GetEditMode(column)) {
    case OXTREE_EDIT_FIELD: {
        if (editWindow == nullptr)
            return nullptr;
        // Bounds and position of the previous cell would otherwise still apply to this one.
        m_edit.Reset();
        // x is the anchor that the edit grows from: the left edge, the right edge or the middle of
        // the cell, depending on the column's format.
        int x = cell.left;
        int alignment = ES_LEFT;
        if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) {
            x = cell.right;
            alignment = ES_RIGHT;
        } else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) {
            x = cell.left + cell.Width() / 2;
            alignment = ES_CENTER;
        }
        // A cell cut off on the left scrolls into view at the left edge,
        // one cut off on the right at the right edge.
        if (x < 0) {
            Scroll(CSize(x, 0));
            x = 0;
        } else if (x > client.right) {
            Scroll(CSize(x - client.right, 0));
            x = client.right;
        }
        // SubclassWindow needs an object with no window attached, so an edit left from before is
        // released first.
        if (m_edit.m_hWnd != nullptr)
            m_edit.UnsubclassWindow();
        m_edit.SubclassWindow(editWindow);
        // This follows SubclassWindow because SetPosition writes the alignment into the window
        // style only when a window is attached.
        m_edit.SetPosition(x, cell.top, alignment);
        if (m_exStyle & TVOXS_ITEMEDITBOUNDS)
            m_edit.SetCellBounds(cell.right, cell.bottom);
        else
            m_edit.SetClientBounds(client.Width(), client.Height());
        // The list view fills its edit with the item's own label, so the text of the edited column
        // has to replace it.
        m_edit.SetWindowText(GetItemText(item->Handle(), column));
        return &m_edit;
    }
    case OXTREE_EDIT_LIST: {
        CRect box = ColumnBoxInView(item, column, cell, client);
        // Set before the window is created, so that the list view's own edit is cancelled even if
        // creation fails.
        result = 1;
        if (m_combo.m_hWnd != nullptr)
            m_combo.DestroyWindow();
        // The height of a drop-down combo box includes its opened list. For a cell 18 pixels high
        // the box becomes 108.
        box.bottom += 5 * cell.Height();
        if (!m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST, box, this, 100))
            return nullptr;
        m_combo.SetFont(GetFont());
        // Init clears the ended flag and fills the choices before the combo takes the focus, since
        // losing the focus later commits.
        m_combo.Init(item, row, column);
        m_combo.SetFocus();
        return &m_combo;
    }
    case OXTREE_EDIT_DATE: {
        CRect box = ColumnBoxInView(item, column, cell, client);
        result = 1;
        if (m_cal.m_hWnd != nullptr)
            m_cal.DestroyWindow();
        // The children must exist before Init, which writes the cell's text into the date field.
        if (!m_cal.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, box, this, 7) ||
            !m_cal.CreateChildren())
            return nullptr;
        m_cal.Init(item, row, column);
        m_cal.SetFocus();
        return &m_cal;
    }
    default: result = 1; return nullptr;
    }
}

void COXTreeCtrl::OnEndLabelEdit(NMLVDISPINFOW* info)
{
    // The list view destroys its edit after this notification, so m_edit lets go of the window
    // first.
    if (m_edit.m_hWnd != nullptr && m_edit.m_hWnd == reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)))
        m_edit.UnsubclassWindow();
    // A null text is the list view's cancel, and row -1 is the cancel of the combo and the date
    // editor. Neither changes the item.
    if (info->item.pszText == nullptr || info->item.iItem == -1)
        return;
    COXTreeItem* item = GetItemAtRow(info->item.iItem);
    if (item == nullptr || item == &m_root || m_editColumn < 0)
        return;
    SetItemText(item->Handle(), info->item.pszText, m_editColumn);
}

// ---------------------------------------------------------------------------
// Item tips

LRESULT COXTreeCtrl::GetItemTipInfo(WPARAM /*wParam*/, COXItemTipInfo* info)
{
    // The outcome travels in info->result and the return value is 0 on each path. A result already
    // set to one of these two values is left as it is.
    if (info == nullptr || info->result == ITEMTIP_NOINFO || info->result == ITEMTIP_NOCELL)
        return 0;
    const CPoint point(info->point);
    const int row = HitTest(point);
    COXTreeItem* item = GetItemAtRow(row);
    if (row < 0 || item == nullptr) {
        info->result = ITEMTIP_NOCELL;
        return 0;
    }
    info->row = row;
    CRect bounds;
    if (!CListCtrl::GetItemRect(row, &bounds, LVIR_BOUNDS)) {
        info->result = ITEMTIP_NOCELL;
        return 0;
    }
    int column = -1;
    CRect cell;
    int left = bounds.left;
    for (int i = 0; i < GetColumnCount(); ++i) {
        const int width = GetColumnWidth(i);
        if (point.x >= left && point.x < left + width) {
            column = i;
            cell = CRect(left, bounds.top, left + width, bounds.bottom);
            break;
        }
        left += width;
    }
    if (column < 0) {
        info->result = ITEMTIP_NOCELL;
        return 0;
    }
    if (column > 0 && item->FindSubItem(column) == nullptr) {
        info->result = ITEMTIP_NOCONTENT;
        return 0;
    }
    info->column = column;

    // The text starts where it is drawn: after the indent and the images.
    int textStart = cell.left;
    if (column == 0)
        textStart += GetItemIndent(item) + GetStateImageWidth(item);
    if (GetCellImage(item, column) != -1)
        textStart += GetImageSize(CListCtrl::GetImageList(LVSIL_SMALL)).cx;
    if (point.x < textStart) {
        info->result = ITEMTIP_NOTONTEXT;
        return 0;
    }

    info->textColor = item->IsDisabled()           ? ::GetSysColor(COLOR_BTNSHADOW)
                      : item->HasTextColor(column) ? item->GetTextColor(column)
                                                   : CListCtrl::GetTextColor();
    info->backColor = static_cast<COLORREF>(-1);
    const CString text = GetItemText(item->Handle(), column);
    if (text.IsEmpty()) {
        info->result = ITEMTIP_NOTHINGTOSHOW;
        return 0;
    }
    // The size is held between 1 and 300: a maxLength of 0 leaves room for the terminator alone,
    // and 1000 counts as 300. _TRUNCATE shortens a longer text instead of failing.
    wcsncpy_s(info->text, static_cast<size_t>(std::min(std::max(info->maxLength, 1), 300)), text, _TRUNCATE);
    info->font = item->HasFont(column) ? item->GetFont(column) : GetFont();

    CClientDC dc(this);
    CFont* oldFont = info->font != nullptr ? dc.SelectObject(info->font) : nullptr;
    CRect measured(0, 0, 0, 0);
    // The copy is measured, not the full text, so the width matches what the tip will show.
    dc.DrawText(info->text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    const int textWidth = measured.Width();

    // With textStart 36 and a cell ending at 100, the area is 38 to 98 after the deflation, which
    // leaves 60 pixels for text.
    CRect area(textStart, cell.top, cell.right, cell.bottom);
    area.DeflateRect(2, 0);
    LVCOLUMNW format{};
    format.mask = LVCF_FMT;
    GetColumn(column, &format);
    CRect placed = area;
    switch (format.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        info->alignment = DT_RIGHT;
        placed.left = area.right - textWidth;
        break;
    case LVCFMT_CENTER:
        info->alignment = DT_CENTER;
        placed.left = area.left + (area.Width() - textWidth + 1) / 2;
        placed.right = placed.left + textWidth;
        break;
    default:
        info->alignment = DT_LEFT;
        placed.right = area.left + textWidth;
        break;
    }
    CRect client;
    GetClientRect(&client);
    // A text that fits needs a tip only if scrolling has moved part of it out of the client area.
    // In the area 38 to 98, a right-aligned text of 50 pixels stands at 48 to 98, and that is the
    // span tested.
    if (textWidth <= area.Width()) {
        if (placed.left >= client.left && placed.right <= client.right) {
            info->result = ITEMTIP_NOTHINGTOSHOW;
            return 0;
        }
    } else {
        // A cut text widens the area to the right: 90 pixels from 38 end at 128, and the inflation
        // below makes the tip 36 to 130.
        area.right = area.left + textWidth;
    }
    area.InflateRect(2, 0);
    info->rect = area;
    info->offset = 2;
    info->result = ITEMTIP_SHOW;
    return 0;
}
