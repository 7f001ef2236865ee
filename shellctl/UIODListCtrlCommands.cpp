// Sorting, in-place editing, the context menus and their commands, keys,
// and the drag-and-drop messages of the owner-drawn list.
#include "shellctl/UIODListCtrl.h"

#include "shellctl/InPlaceEdit.h"
#include "shellctl/ShellCtlResource.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// For the ON_NOTIFY_REFLECT_EX entries the handler's return value decides who else sees the
// notification: TRUE ends it here, FALSE lets it go on to the parent. The four drag messages from
// WM_UI_DRAGENTER to WM_UI_DRAGOVER share one handler, which tells them apart by the current
// message.
BEGIN_MESSAGE_MAP(CUIODListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_CONTEXTMENU()
    ON_WM_INITMENUPOPUP()
    ON_WM_DROPFILES()
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, &CUIODListCtrl::OnNotifyColumnClick)
    ON_NOTIFY_REFLECT_EX(LVN_GETDISPINFOW, &CUIODListCtrl::OnNotifyGetDispInfo)
    ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITW, &CUIODListCtrl::OnNotifyEndLabelEdit)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CUIODListCtrl::OnNotifyDblClick)
    ON_NOTIFY_REFLECT_EX(NM_RETURN, &CUIODListCtrl::OnNotifyReturn)
    ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, &CUIODListCtrl::OnNotifyItemChanged)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINDRAG, &CUIODListCtrl::OnNotifyBeginDrag)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINRDRAG, &CUIODListCtrl::OnNotifyBeginRDrag)
    ON_COMMAND_RANGE(ID_UI_VIEW_LARGEICON, ID_UI_VIEW_LIST, &CUIODListCtrl::OnViewCommand)
    ON_COMMAND(ID_UI_VIEW_GRIDLINES, &CUIODListCtrl::OnGridLines)
    ON_COMMAND(ID_UI_VIEW_CHECKBOXES, &CUIODListCtrl::OnCheckBoxes)
    ON_COMMAND(ID_UI_VIEW_HEADERDRAGDROP, &CUIODListCtrl::OnHeaderDragDrop)
    ON_COMMAND(ID_UI_VIEW_TRACKSELECT, &CUIODListCtrl::OnTrackSelect)
    ON_COMMAND(ID_UI_VIEW_FULLROWSELECT, &CUIODListCtrl::OnRowSelection)
    ON_COMMAND(ID_UI_VIEW_COLUMNSIZING, &CUIODListCtrl::OnColumnSizing)
    ON_COMMAND(ID_UI_HEADER_HIDECOLUMN, &CUIODListCtrl::OnHideColumn)
    ON_COMMAND(ID_UI_HEADER_RENAMECOLUMN, &CUIODListCtrl::OnRenameColumn)
    ON_COMMAND(ID_UI_HEADER_RESTORECOLUMNS, &CUIODListCtrl::OnRestoreColumns)
    ON_COMMAND(ID_UI_EDIT_CELL, &CUIODListCtrl::OnEditCell)
    ON_MESSAGE(WM_UI_COLUMN_TRACKED, &CUIODListCtrl::OnColumnTracked)
    ON_MESSAGE(WM_UI_KEY_CONTEXTMENU, &CUIODListCtrl::OnKeyContextMenu)
    ON_MESSAGE(WM_UI_KEY_BACK, &CUIODListCtrl::OnKeyBack)
    ON_MESSAGE(WM_UI_KEY_EDIT, &CUIODListCtrl::OnKeyEdit)
    ON_MESSAGE(WM_UI_KEY_REFRESH, &CUIODListCtrl::OnKeyRefresh)
    ON_MESSAGE(WM_UI_KEY_DELETE, &CUIODListCtrl::OnKeyDelete)
    ON_MESSAGE(WM_UI_KEY_PROPERTIES, &CUIODListCtrl::OnKeyProperties)
    ON_MESSAGE(WM_UI_DRAGENTER, &CUIODListCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_DRAGLEAVE, &CUIODListCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_DROP, &CUIODListCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_DRAGOVER, &CUIODListCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_BEGINDRAG, &CUIODListCtrl::OnBeginDragMessage)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CUIODListCtrl::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CUIODListCtrl::OnToolTipText)
END_MESSAGE_MAP()

namespace {

// DoDragDrop is a member function with further default parameters, so this wrapper gives it the
// plain signature that s_doDragDrop needs.
DROPEFFECT RunDoDragDrop(COleDataSource* source, DROPEFFECT allowed)
{
    return source->DoDragDrop(allowed);
}

}  // namespace

CUIODListCtrl::DoDragDropFn CUIODListCtrl::s_doDragDrop = &RunDoDragDrop;

// ---------------------------------------------------------------------------
// Sorting

CString KeepNumberChars(LPCWSTR text, BOOL real)
{
    CString kept;
    // A null text gives an empty result, which the number readers count as 0. Signs are kept
    // wherever they stand.
    for (LPCWSTR c = text; c != nullptr && *c != L'\0'; ++c) {
        if ((*c >= L'0' && *c <= L'9') || *c == L'-' || *c == L'+' || (real && *c == L'.'))
            kept += *c;
    }
    return kept;
}

// SortItems passes the item data of two rows, so each row's lParam must hold the address of its
// record. A negative result puts the first record before the second.
int CALLBACK CompareItems(LPARAM record1, LPARAM record2, LPARAM sortInfo)
{
    const auto* sort = reinterpret_cast<const CUIODListCtrlSortInfo*>(sortInfo);
    auto* first = DYNAMIC_DOWNCAST(CUIStrListCtrlData, reinterpret_cast<CUIListCtrlData*>(record1));
    auto* second = DYNAMIC_DOWNCAST(CUIStrListCtrlData, reinterpret_cast<CUIListCtrlData*>(record2));
    // A missing sort, or a record that is not a CUIStrListCtrlData, makes the pair equal, since
    // there are no cell texts to compare.
    if (sort == nullptr || first == nullptr || second == nullptr)
        return 0;
    const CString a = first->GetText(sort->m_column);
    const CString b = second->GetText(sort->m_column);
    // Only the sign of a real difference is returned. Turning 2.5 - 2.1 into an int would give 0
    // and make different values look equal.
    auto sign = [](double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); };
    int result = 0;
    switch (sort->m_type) {
    case UI_TYPE_INT: result = _wtoi(a) - _wtoi(b); break;
    // "1,500" against "900" becomes 1500 - 900 = 600, so the first one sorts after the second;
    // compared as text, "1" would come before "9".
    case UI_TYPE_INT_IN_TEXT: result = _wtoi(KeepNumberChars(a, FALSE)) - _wtoi(KeepNumberChars(b, FALSE)); break;
    case UI_TYPE_REAL: result = sign(wcstod(a, nullptr) - wcstod(b, nullptr)); break;
    case UI_TYPE_REAL_IN_TEXT:
        result = sign(wcstod(KeepNumberChars(a, TRUE), nullptr) - wcstod(KeepNumberChars(b, TRUE), nullptr));
        break;
    case UI_TYPE_DATE: {
        COleDateTime da, db;
        // An empty text skips the parsing and leaves the date at its zero value, which is valid.
        // If a text that is not empty fails to parse, the result stays 0 and the pair counts as
        // equal.
        const bool va = a.IsEmpty() || da.ParseDateTime(a, 0, LANG_USER_DEFAULT);
        const bool vb = b.IsEmpty() || db.ParseDateTime(b, 0, LANG_USER_DEFAULT);
        if (va && vb)
            result = da > db ? 1 : (da < db ? -1 : 0);
        break;
    }
    // CompareStringW answers 1, 2 or 3 for less, equal and greater, so subtracting 2 gives -1, 0
    // or 1. SORT_STRINGSORT makes hyphens and apostrophes count like other symbols.
    default: result = ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, -1, b, -1) - 2; break;
    }
    // The comparisons above are all written for ascending order; a descending sort only turns the
    // sign round.
    return sort->m_ascending ? result : -result;
}

PFNLVCOMPARE CUIODListCtrl::GetCompareFunction()
{
    return &CompareItems;
}

// A click on a new column sorts it ascending, and a click on the current one reverses it. Starting
// from column 0 ascending, a click on column 2 gives 2 ascending and the next click on it gives 2
// descending. TRUE keeps the click from the parent.
BOOL CUIODListCtrl::OnColumnClick(NMLISTVIEW* notify)
{
    const int column = notify->iSubItem;
    m_sortAscending = column != m_sortColumn ? 1 : !m_sortAscending;
    m_sortColumn = column;
    m_header.SetSortArrow(m_sortColumn, m_sortAscending);
    CUIODListCtrlSortInfo info(m_sortAscending, m_sortColumn, GetColumnType(m_sortColumn));
    SortItems(GetCompareFunction(), reinterpret_cast<DWORD_PTR>(&info));
    // Sorting moves the rows together with their selection, so the first selected row may have
    // left the visible part and is scrolled back in.
    const int first = FirstSelectedRow();
    if (first != -1)
        EnsureVisible(first, FALSE);
    return TRUE;
}

// Uses the stored column and direction as they are and, unlike OnColumnClick, does not scroll to
// the selection.
void CUIODListCtrl::Sort()
{
    CUIODListCtrlSortInfo info(m_sortAscending, m_sortColumn, GetColumnType(m_sortColumn));
    SortItems(GetCompareFunction(), reinterpret_cast<DWORD_PTR>(&info));
    m_header.SetSortArrow(m_sortColumn, m_sortAscending);
}

BOOL CUIODListCtrl::OnNotifyColumnClick(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    return OnColumnClick(reinterpret_cast<NMLISTVIEW*>(notify));
}

BOOL CUIODListCtrl::OnNotifyGetDispInfo(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    // The return value is not used: the request ends here whatever OnGetDispInfo answers, and the
    // parent is not asked.
    OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(notify));
    return TRUE;
}

BOOL CUIODListCtrl::OnNotifyDblClick(NMHDR* notify, LRESULT*)
{
    return OnDblClick(notify);
}

BOOL CUIODListCtrl::OnNotifyReturn(NMHDR* notify, LRESULT*)
{
    return OnReturn(notify);
}

BOOL CUIODListCtrl::OnNotifyItemChanged(NMHDR* notify, LRESULT* result)
{
    auto* change = reinterpret_cast<NMLISTVIEW*>(notify);
    // LVN_ITEMCHANGED also comes for focus changes, for other item changes and for rows that lose
    // the selection. Only the step from unselected to selected is passed on.
    if ((change->uChanged & LVIF_STATE) != 0 && (change->uNewState & LVIS_SELECTED) != 0 &&
        (change->uOldState & LVIS_SELECTED) == 0)
        return OnItemSelected(change->iItem, result);
    return FALSE;
}

BOOL CUIODListCtrl::OnDblClick(NMHDR*)
{
    return FALSE;
}

BOOL CUIODListCtrl::OnReturn(NMHDR*)
{
    return FALSE;
}

BOOL CUIODListCtrl::OnItemSelected(int, LRESULT* result)
{
    if (result != nullptr)
        *result = 0;
    return FALSE;
}

BOOL CUIODListCtrl::CanDeleteItem(int)
{
    return FALSE;
}

void CUIODListCtrl::OnItemProperties(int) {}
void CUIODListCtrl::Reload() {}
void CUIODListCtrl::OnBackspace(int) {}

BOOL CUIODListCtrl::CanEditCell(int, int, LPCWSTR)
{
    return FALSE;
}

// ---------------------------------------------------------------------------
// Hit tests

int CUIODListCtrl::HitTestRow(CPoint point, int* column)
{
    // The column is 0 unless one is found, which covers the other views and a point to the right
    // of the last column.
    if (column != nullptr)
        *column = 0;
    if (GetViewType() != LVS_REPORT) {
        LVHITTESTINFO hit = {};
        hit.pt = point;
        return HitTest(&hit);
    }
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header != nullptr && header->m_hWnd != nullptr) {
        CRect headerRect;
        header->GetClientRect(&headerRect);
        // The header covers the top of the list's client area, so this test has to come before the
        // rows. The answer -2 lets OnContextMenu tell the header from empty space.
        if (point.y >= 0 && point.y <= headerRect.Height())
            return -2;
    }
    const int top = GetTopIndex();
    // GetCountPerPage counts only rows that fit completely, and the extra 1 takes in a row cut off
    // at the bottom. With top row 10 and 20 rows per page, rows 10 to 30 are tried, or fewer if
    // the list ends sooner.
    const int last = std::min(GetItemCount(), top + GetCountPerPage() + 1);
    for (int row = top; row < last; ++row) {
        CRect bounds;
        if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || !bounds.PtInRect(point))
            continue;
        int x = bounds.left;
        for (int c = 0; c < m_columnCount; ++c) {
            const int width = GetColumnWidth(c);
            if (point.x >= x && point.x < x + width) {
                if (column != nullptr)
                    *column = c;
                return row;
            }
            x += width;
        }
        // The point lies in the row but in no column's span, so the row is returned with column 0.
        return row;
    }
    return -1;
}

int CUIODListCtrl::HitTestCell(CPoint point, RECT* cell, int* column)
{
    if (GetViewType() != LVS_REPORT)
        return -1;
    const int top = GetTopIndex();
    const int last = std::min(GetItemCount(), top + GetCountPerPage() + 1);
    for (int row = top; row < last; ++row) {
        CRect bounds;
        // Only the height is tested here; the column loop then checks x. A point beyond the last
        // column therefore ends in -1, where HitTestRow could still name the row.
        if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || point.y < bounds.top || point.y >= bounds.bottom)
            continue;
        int x = bounds.left;
        for (int c = 0; c < m_columnCount; ++c) {
            const int width = GetColumnWidth(c);
            if (point.x >= x && point.x < x + width) {
                if (column != nullptr)
                    *column = c;
                if (cell != nullptr)
                    *cell = CRect(x, bounds.top, x + width, bounds.bottom);
                return row;
            }
            x += width;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// In-place editing

CEdit* CUIODListCtrl::EditCell(int row, int column)
{
    // EnsureVisible comes before the row is measured because it may scroll the list and so move
    // the rectangle. It also fails for a row that does not exist, which ends the call here.
    if (!m_cellEditing || (GetStyle() & LVS_EDITLABELS) == 0 || !EnsureVisible(row, TRUE))
        return nullptr;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr || header->m_hWnd == nullptr || column < 0 || column >= header->GetItemCount())
        return nullptr;
    // The edit box starts 4 pixels inside the cell, so a column of 4 pixels or less has no room
    // for it. That includes a hidden column, whose width is 0.
    if (GetColumnWidth(column) <= 4)
        return nullptr;
    CRect rowRect;
    GetItemRect(row, &rowRect, LVIR_BOUNDS);
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += GetColumnWidth(c);
    CRect client;
    GetClientRect(&client);
    const int x = offset + rowRect.left;
    // Scrolls a column whose left edge is out of view to the edge of the window. The row was
    // measured before the scroll, so its left side is moved by the same amount. With rowRect.left
    // 0, offset 500 and a client width of 400, x is 500, rowRect.left becomes -500 and the box
    // starts at -500 + 500 + 4 = 4.
    if (x < 0 || x > client.right) {
        Scroll(CSize(x, 0));
        rowRect.left -= x;
    }
    CRect editRect(rowRect.left + offset + 4, rowRect.top, 0, rowRect.bottom);
    // The box ends 1 pixel past the column, or at the edge of the client area if that comes first.
    // A left side of 4 and a width of 100 give 101.
    editRect.right = std::min<int>(editRect.left + GetColumnWidth(column) - 3, client.right);
    LVCOLUMNW col = {};
    col.mask = LVCF_FMT;
    GetColumn(column, &col);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    // The box takes the column's alignment so that the text does not jump when editing starts.
    if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        style |= ES_RIGHT;
    else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        style |= ES_CENTER;
    auto* edit = new CInPlaceEdit(row, column, GetCellText(row, column));
    // If Create fails there is no window to go with the object, so it is deleted here and the
    // caller gets null.
    if (!edit->Create(style, editRect, this, static_cast<UINT>(-1))) {
        delete edit;
        return nullptr;
    }
    return edit;
}

// Works on the column that ShowHeaderMenu stored in m_menuColumn. The box is made with row -1,
// which OnEndLabelEdit reads as a caption edit and not a cell edit.
void CUIODListCtrl::EditColumnCaption()
{
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr || header->m_hWnd == nullptr || m_menuColumn < 0)
        return;
    std::vector<WCHAR> text(256);
    HDITEMW item = {};
    for (;;) {
        item = {};
        item.mask = HDI_WIDTH | HDI_TEXT;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        if (!header->GetItem(m_menuColumn, &item))
            return;
        // A text that fills the buffer may have been cut, so the size is doubled and the caption
        // read again. With 256 places, 254 characters are accepted, while 255 plus the terminator
        // fill it and lead to 512. The growth ends at 65536.
        if (wcslen(text.data()) + 1 < text.size() || text.size() >= 65536)
            break;
        text.resize(text.size() * 2);
    }
    int left = 0;
    for (int c = 0; c < m_menuColumn; ++c)
        left += GetHeldWidth(c);
    const CRect rect(left, 0, left + item.cxy, ::GetSystemMetrics(SM_CXHSCROLL));
    auto* edit = new CInPlaceEdit(-1, m_menuColumn, text.data());
    if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, this, static_cast<UINT>(-1)))
        delete edit;
    m_menuColumn = -1;
}

CString CUIODListCtrl::ReplaceColumnName(const CString& headings, LPCWSTR oldName, LPCWSTR newName)
{
    // An empty old name cannot say which caption is meant, so the headings stay as they are.
    if (oldName == nullptr || *oldName == L'\0')
        return headings;
    const int at = headings.Find(oldName);
    if (at == -1)
        return headings;
    // The first match is replaced. In "Name|Size|Date", changing "Size" to "Bytes" finds position
    // 5 and joins "Name|", "Bytes" and the rest from position 9, "|Date".
    return headings.Left(at) + newName + headings.Mid(at + static_cast<int>(wcslen(oldName)));
}

// The result stays 0, which tells the list view not to store the label itself. A new text gets in
// only through the calls below, after CanEditCell has agreed.
BOOL CUIODListCtrl::OnEndLabelEdit(NMLVDISPINFOW* info, LRESULT* result)
{
    if (result != nullptr)
        *result = 0;
    // A null text means that the edit was cancelled.
    if (info->item.pszText == nullptr)
        return TRUE;
    const int row = info->item.iItem, column = info->item.iSubItem;
    if (row == -1) {
        CHeaderCtrl* header = GetHeaderCtrl();
        if (header == nullptr)
            return TRUE;
        WCHAR caption[512] = {};
        HDITEMW item = {};
        item.mask = HDI_TEXT;
        item.pszText = caption;
        item.cchTextMax = 512;
        header->GetItem(column, &item);
        // The old caption is read from the header before it is overwritten, because it is the key
        // for finding the name in m_headings. Headings and header are then changed together, or
        // not at all if CanEditCell refuses.
        const CString headings = ReplaceColumnName(m_headings, caption, info->item.pszText);
        if (CanEditCell(-1, column, info->item.pszText)) {
            m_headings = headings;
            HDITEMW set = {};
            set.mask = HDI_TEXT;
            set.pszText = info->item.pszText;
            header->SetItem(column, &set);
        }
        return TRUE;
    }
    if (CanEditCell(row, column, info->item.pszText))
        SetCellText(row, column, info->item.pszText, UI_TYPE_TEXT);
    return TRUE;
}

BOOL CUIODListCtrl::OnNotifyEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    return OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(notify), result);
}

// ---------------------------------------------------------------------------
// Header notifications

BOOL CUIODListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (m_header.m_hWnd != nullptr && hdr->hwndFrom == m_header.m_hWnd) {
        switch (hdr->code) {
        // The header sends the wide or the ANSI code depending on its notification format, so both
        // are handled. A result of 1 refuses the drag.
        case HDN_BEGINTRACKW:
        case HDN_BEGINTRACKA:
            if (!m_columnSizing) {
                *pResult = 1;
                return TRUE;
            }
            break;
        case HDN_ENDTRACKW:
        case HDN_ENDTRACKA: {
            auto* header = reinterpret_cast<NMHEADERW*>(lParam);
            // Posted and not sent, so that OnColumnTracked asks for the width after the header has
            // finished with this notification.
            if (m_columnSizing && header->pitem != nullptr && (header->pitem->mask & HDI_WIDTH) != 0)
                PostMessage(WM_UI_COLUMN_TRACKED, reinterpret_cast<WPARAM>(m_header.m_hWnd), header->iItem);
            break;
        }
        case NM_RCLICK: {
            // NM_RCLICK carries no position, so it is taken from the last message. The halves are
            // read as signed shorts because coordinates are negative on a monitor to the left of
            // or above the primary one.
            const DWORD pos = ::GetMessagePos();
            CPoint screen(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
            CPoint local = screen;
            m_header.ScreenToClient(&local);
            int column = -1;
            // A click to the right of the last column matches no item and leaves the column at -1,
            // which ShowHeaderMenu accepts.
            for (int i = 0; i < m_header.GetItemCount(); ++i) {
                CRect r;
                if (m_header.GetItemRect(i, &r) && r.PtInRect(local)) {
                    column = i;
                    break;
                }
            }
            ShowHeaderMenu(screen.x, screen.y, column);
            *pResult = 1;
            return TRUE;
        }
        default: break;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

LRESULT CUIODListCtrl::OnColumnTracked(WPARAM, LPARAM lParam)
{
    const int column = static_cast<int>(lParam);
    // The message was posted, so the columns may have changed since the drag; a number that no
    // longer fits is ignored.
    if (column < 0 || column >= m_columnCount)
        return 0;
    // Growing the array keeps the widths already held for other columns.
    if (m_widths.GetSize() < m_columnCount)
        m_widths.SetSize(m_columnCount);
    m_hasWidths = TRUE;
    m_widths[column] = GetColumnWidth(column);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_UI_COLUMN_WIDTH, reinterpret_cast<WPARAM>(m_hWnd), column);
    return 0;
}

// ---------------------------------------------------------------------------
// Menus

int CUIODListCtrl::TrackMenu(CMenu* popup, int x, int y, CWnd* owner)
{
    // Without TPM_RETURNCMD the chosen command is not the return value; it reaches the owner as
    // WM_COMMAND. The owner thus decides whose message map handles the menu.
    return popup->TrackPopupMenu(TPM_RIGHTBUTTON, x, y, owner != nullptr ? owner : this);
}

void CUIODListCtrl::OnContextMenu(CWnd*, CPoint point)
{
    CPoint local = point;
    // Windows passes (-1, -1) when the menu was asked for from the keyboard. There is no click to
    // test then, so the menu goes to the first selected row.
    if (point.x == -1 && point.y == -1) {
        OnKeyContextMenu(0, 0);
        return;
    }
    ScreenToClient(&local);
    int column = 0;
    const int row = HitTestRow(local, &column);
    // The header has its own menu, which OnNotify opens on NM_RCLICK.
    if (row == -2)
        return;
    ShowContextMenu(row, column, point.x, point.y);
}

void CUIODListCtrl::ShowContextMenu(int row, int column, int x, int y)
{
    CMenu menu;
    if (!menu.LoadMenu(IDM_UILIST_CONTEXT))
        return;
    // The item menu gets its chance first, with the point at (0, 0) so that OnInitMenuPopup does
    // not treat it as the view menu. The real point is set only for the list's own menu, where
    // OnEditCell later needs it to find the cell.
    m_menuPoint = CPoint(0, 0);
    if (ShowItemMenu(row, column, &menu, x, y))
        return;
    m_menuPoint = CPoint(x, y);
    if (CMenu* popup = menu.GetSubMenu(0))
        TrackMenu(popup, x, y, this);
}

BOOL CUIODListCtrl::ShowItemMenu(int row, int column, CMenu*, int x, int y)
{
    const int first = FirstSelectedRow();
    // The search goes on from the first selected row, so a second hit means that at least two rows
    // are selected.
    const bool several = first != -1 && GetNextItem(first, LVNI_SELECTED) != -1;
    const UINT id = several ? m_itemMenuMulti : m_itemMenu;
    // Item menus open only on column 0 of a row. Elsewhere a single selection returns FALSE and
    // gets the list's own menu, while several selected rows return TRUE and get none.
    if (id == 0 || column != 0 || row == -1)
        return several ? TRUE : FALSE;
    CMenu menu;
    if (!menu.LoadMenu(id))
        return several ? TRUE : FALSE;
    if (CMenu* popup = menu.GetSubMenu(0))
        TrackMenu(popup, x, y, m_menuOwner);
    return TRUE;
}

void CUIODListCtrl::ShowHeaderMenu(int x, int y, int column)
{
    // Set before the menu opens, because OnInitMenuPopup greys commands by it and the chosen
    // command acts on it afterwards.
    m_menuColumn = column;
    CMenu menu;
    if (!menu.LoadMenu(IDM_UILIST_HEADER))
        return;
    m_menuPoint = CPoint(x, y);
    if (CMenu* popup = menu.GetSubMenu(0))
        TrackMenu(popup, x, y, this);
}

void CUIODListCtrl::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu)
{
    // A point of (0, 0) marks a popup that is not one of the list's own two menus, so its items
    // are left untouched.
    if (sysMenu || popup == nullptr || m_menuPoint == CPoint(0, 0))
        return;
    // The header menu is recognised by its first command. It has no view commands, so the rest of
    // the method is skipped for it.
    if (popup->GetMenuItemID(0) == ID_UI_HEADER_HIDECOLUMN) {
        if (m_menuColumn == -1) {
            popup->EnableMenuItem(ID_UI_HEADER_RENAMECOLUMN, MF_BYCOMMAND | MF_GRAYED);
            popup->EnableMenuItem(ID_UI_HEADER_RESTORECOLUMNS, MF_BYCOMMAND | MF_GRAYED);
        }
        return;
    }
    const DWORD view = GetViewType();
    const DWORD style = GetStyle();
    const DWORD extended = GetExtendedStyle();
    const UINT reportOnly = view == LVS_REPORT ? MF_ENABLED : MF_GRAYED;
    // These four commands concern columns and whole rows, which only the report view shows.
    for (UINT id : {ID_UI_VIEW_FULLROWSELECT, ID_UI_VIEW_GRIDLINES, ID_UI_VIEW_COLUMNSIZING, ID_UI_VIEW_HEADERDRAGDROP})
        popup->EnableMenuItem(id, MF_BYCOMMAND | reportOnly);
    // The same switches that EditCell checks, so the command is grey when EditCell would refuse
    // because of them.
    const bool canEdit = view == LVS_REPORT && m_cellEditing && (style & LVS_EDITLABELS) != 0;
    popup->EnableMenuItem(ID_UI_EDIT_CELL, MF_BYCOMMAND | (canEdit ? MF_ENABLED : MF_GRAYED));
    if (style & LVS_OWNERDRAWFIXED)
        popup->EnableMenuItem(ID_UI_VIEW_CHECKBOXES, MF_BYCOMMAND | MF_GRAYED);
    UINT viewId = ID_UI_VIEW_DETAILS;
    switch (view) {
    case LVS_ICON: viewId = ID_UI_VIEW_LARGEICON; break;
    case LVS_SMALLICON: viewId = ID_UI_VIEW_SMALLICON; break;
    case LVS_LIST: viewId = ID_UI_VIEW_LIST; break;
    default: break;
    }
    // Only the four view commands form the radio group.
    popup->CheckMenuRadioItem(ID_UI_VIEW_LARGEICON, ID_UI_VIEW_LIST, viewId, MF_BYCOMMAND);
    auto check = [&](UINT id, bool on) { popup->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
    check(ID_UI_VIEW_FULLROWSELECT, m_rowSelection != 0);
    check(ID_UI_VIEW_COLUMNSIZING, m_columnSizing != 0);
    check(ID_UI_VIEW_HEADERDRAGDROP, (extended & LVS_EX_HEADERDRAGDROP) != 0);
    check(ID_UI_VIEW_GRIDLINES, (extended & LVS_EX_GRIDLINES) != 0);
    check(ID_UI_VIEW_CHECKBOXES, (extended & LVS_EX_CHECKBOXES) != 0);
    check(ID_UI_VIEW_TRACKSELECT, (extended & LVS_EX_TRACKSELECT) != 0);
}

void CUIODListCtrl::OnViewCommand(UINT id)
{
    // The table is indexed by the distance from the first view command, so its order must follow
    // the command ids: large icons, small icons, details, list. The message map lets only ids in
    // that range through.
    static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_REPORT, LVS_LIST};
    const DWORD before = GetStyle();
    ModifyStyle(LVS_TYPEMASK, views[id - ID_UI_VIEW_LARGEICON]);
    // Choosing the view that is already shown leaves the style alone and writes no profile.
    if (GetStyle() != before)
        SaveProfile();
}

void CUIODListCtrl::OnGridLines()
{
    // The present state is read from the control itself, so the command reverses what is in force
    // there. The next three commands do the same with their own bits.
    SetExtendedStyleBit(LVS_EX_GRIDLINES, (GetExtendedStyle() & LVS_EX_GRIDLINES) == 0);
}

void CUIODListCtrl::OnCheckBoxes()
{
    SetExtendedStyleBit(LVS_EX_CHECKBOXES, (GetExtendedStyle() & LVS_EX_CHECKBOXES) == 0);
}

void CUIODListCtrl::OnHeaderDragDrop()
{
    SetExtendedStyleBit(LVS_EX_HEADERDRAGDROP, (GetExtendedStyle() & LVS_EX_HEADERDRAGDROP) == 0);
}

void CUIODListCtrl::OnTrackSelect()
{
    SetExtendedStyleBit(LVS_EX_TRACKSELECT, (GetExtendedStyle() & LVS_EX_TRACKSELECT) == 0);
}

void CUIODListCtrl::OnRowSelection()
{
    m_rowSelection = !m_rowSelection;
    // The first argument is a mask, so only the full-row bit changes and the other extended styles
    // stay. An owner-drawn window does not get the bit; there only m_rowSelection records the
    // choice.
    if ((GetStyle() & LVS_OWNERDRAWFIXED) == 0)
        SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, m_rowSelection ? LVS_EX_FULLROWSELECT : 0);
    const int first = FirstSelectedRow();
    if (first != -1)
        RedrawRow(first);
    SaveProfile();
}

void CUIODListCtrl::OnColumnSizing()
{
    // The header needs no call, because OnNotify looks at this flag when the next drag begins.
    m_columnSizing = !m_columnSizing;
    SaveProfile();
}

void CUIODListCtrl::OnHideColumn()
{
    if (m_menuColumn != -1) {
        const int width = GetColumnWidth(m_menuColumn);
        // A column that is already hidden has width 0. Storing that would overwrite the width
        // needed to bring it back, so nothing is done. A column 120 wide is held as 120 and then
        // set to 0.
        if (width != 0) {
            if (m_widths.GetSize() < m_columnCount)
                m_widths.SetSize(m_columnCount);
            m_hasWidths = TRUE;
            m_widths[m_menuColumn] = width;
            SetColumnWidth(m_menuColumn, 0);
        }
    }
    m_menuColumn = -1;
}

void CUIODListCtrl::OnRenameColumn()
{
    EditColumnCaption();
}

void CUIODListCtrl::OnRestoreColumns()
{
    // Goes through the whole list of columns, not only the one that was clicked, so columns that
    // were not hidden are set to their held widths too.
    for (int c = 0; c < m_columnCount; ++c)
        SetColumnWidth(c, LOWORD(GetHeldWidth(c)));
    m_menuColumn = -1;
}

void CUIODListCtrl::OnEditCell()
{
    // The point is the one ShowContextMenu kept when the menu opened, in screen coordinates; the
    // pointer has moved to the menu item since then.
    CPoint point = m_menuPoint;
    ScreenToClient(&point);
    int column = 0;
    const int row = HitTestRow(point, &column);
    // Testing for row >= 0 shuts out both -1 and -2. The clicked row must have the focus, and
    // column 0 is not edited through this command.
    if (row >= 0 && (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0 && column > 0)
        EditCell(row, column);
}

// ---------------------------------------------------------------------------
// Keys

BOOL CUIODListCtrl::PreTranslateMessage(MSG* msg)
{
    // Keys meant for a child window, such as an open edit box, have another hwnd and pass through
    // untouched. WM_SYSKEYDOWN is needed because F10 and Alt combinations arrive that way.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->hwnd == m_hWnd) {
        UINT post = 0;
        switch (msg->wParam) {
        case VK_F10:
            if (::GetKeyState(VK_SHIFT) < 0)
                post = WM_UI_KEY_CONTEXTMENU;
            break;
        case VK_BACK: post = WM_UI_KEY_BACK; break;
        case VK_DELETE: post = WM_UI_KEY_DELETE; break;
        case VK_F2: post = WM_UI_KEY_EDIT; break;
        case VK_F5: post = WM_UI_KEY_REFRESH; break;
        case VK_RETURN:
            // Only Alt+Enter asks for the properties. A plain Enter goes on to the control, which
            // reports it as NM_RETURN.
            if (msg->message == WM_SYSKEYDOWN)
                post = WM_UI_KEY_PROPERTIES;
            break;
        default: break;
        }
        if (post != 0) {
            // Posting lets the key message end before the action runs. TRUE then stops the key
            // from reaching the list view, which would otherwise act on it too.
            PostMessage(post);
            return TRUE;
        }
    }
    return CListCtrl::PreTranslateMessage(msg);
}

LRESULT CUIODListCtrl::OnKeyContextMenu(WPARAM, LPARAM)
{
    const int row = FirstSelectedRow();
    CPoint point(0, 0);
    // With no selection the point stays at the client area's origin, and the menu opens there with
    // row -1.
    if (row != -1)
        GetItemPosition(row, &point);
    ClientToScreen(&point);
    ShowContextMenu(row, 0, point.x, point.y);
    return 0;
}

LRESULT CUIODListCtrl::OnKeyBack(WPARAM, LPARAM)
{
    OnBackspace(FirstSelectedRow());
    return 0;
}

LRESULT CUIODListCtrl::OnKeyEdit(WPARAM, LPARAM)
{
    const int row = FirstSelectedRow();
    // Starts the list view's own label edit, which works on the item's label and not on another
    // column.
    if (row != -1)
        SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(row));
    return 0;
}

LRESULT CUIODListCtrl::OnKeyRefresh(WPARAM, LPARAM)
{
    Reload();
    return 0;
}

LRESULT CUIODListCtrl::OnKeyProperties(WPARAM, LPARAM)
{
    for (int row = FirstSelectedRow(); row != -1; row = GetNextItem(row, LVNI_SELECTED))
        OnItemProperties(row);
    return 0;
}

LRESULT CUIODListCtrl::OnKeyDelete(WPARAM, LPARAM)
{
    // The first pass only marks, while the row numbers are still stable. Deleting here would shift
    // the rows that GetNextItem has yet to visit.
    for (int row = FirstSelectedRow(); row != -1; row = GetNextItem(row, LVNI_SELECTED)) {
        if (CanDeleteItem(row)) {
            if (CUIListCtrlData* record = GetRecord(row))
                record->m_markedForDeletion = 1;
        }
    }
    int last = -1;
    // The second pass takes the first selected row again and again until none is left. Each round
    // should remove one from the selection, and the guard, starting at the row count, ends the
    // loop even if it does not.
    for (int guard = GetItemCount(); GetItemCount() > 0 && guard >= 0; --guard) {
        const int row = FirstSelectedRow();
        if (row == -1)
            break;
        last = row;
        CUIListCtrlData* record = GetRecord(row);
        const bool marked = record != nullptr && record->m_markedForDeletion;
        // A row that is not marked, or that cannot be deleted, loses its selection, so the next
        // round does not meet it again.
        if (!marked || !DeleteItem(row))
            SetItemState(row, 0, LVIS_SELECTED);
    }
    // Selects the row that now stands where the last one was handled. With rows 1 and 3 of five
    // deleted, the old row 3 has become 2, so last is 2 and the old row 4, now at 2, is selected.
    // The limit applies when the end of the list was deleted.
    if (last != -1 && GetItemCount() > 0) {
        last = std::min(last, GetItemCount() - 1);
        EnsureVisible(last, FALSE);
        SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Drag and drop

LRESULT CUIODListCtrl::OnDragMessage(WPARAM wParam, LPARAM)
{
    if (!m_dragDrop)
        return 1;
    // One handler serves four messages and its parameters do not say which one came, so the number
    // is taken from the message that MFC is dispatching.
    const MSG* current = GetCurrentMessage();
    auto* info = reinterpret_cast<CDD_OleDropTargetInfo*>(wParam);
    switch (current->message) {
    case WM_UI_DROP: return OnDrop(info);
    case WM_UI_DRAGOVER: return OnDragOverRow(info);
    case WM_UI_DRAGENTER: return OnDragEnter(info);
    default: return OnDragLeave(info);
    }
}

LRESULT CUIODListCtrl::OnBeginDragMessage(WPARAM wParam, LPARAM lParam)
{
    if (!m_dragDrop)
        return 1;
    // The lParam is the list's own data source, already filled by BeginDrag, so an override can
    // add formats to it before the drag starts.
    return static_cast<LRESULT>(
        OnBeginDragData(reinterpret_cast<int*>(wParam), reinterpret_cast<COleDataSource*>(lParam)));
}

BOOL CUIODListCtrl::OnDrop(CDD_OleDropTargetInfo*)
{
    return FALSE;
}
BOOL CUIODListCtrl::OnDragOverRow(CDD_OleDropTargetInfo*)
{
    return FALSE;
}
BOOL CUIODListCtrl::OnDragEnter(CDD_OleDropTargetInfo*)
{
    return FALSE;
}
BOOL CUIODListCtrl::OnDragLeave(CDD_OleDropTargetInfo*)
{
    return FALSE;
}

DROPEFFECT CUIODListCtrl::OnBeginDragData(int*, COleDataSource*)
{
    // 1 is DROPEFFECT_COPY, so a list that does not override this offers its rows for copying.
    return 1;
}

void CUIODListCtrl::OnDropFile(int, LPCWSTR, UINT) {}

DROPEFFECT CUIODListCtrl::DragOver(CDD_OleDropTargetInfo* info)
{
    LVHITTESTINFO hit = {};
    hit.pt = info->GetPoint();
    const int row = HitTest(&hit);
    // The row is stored before the message goes out, so a handler of WM_UI_DRAGOVER can already
    // read the target from info. It is -1 when the pointer is over no row.
    info->SetItem2(row);
    m_dropRow = row;
    // A nonzero answer means that the effect set in info counts; 0 shows the user that nothing can
    // be dropped here.
    if (SendDragMessage(m_hWnd, WM_UI_DRAGOVER, *info) != 0)
        return info->GetDropEffect();
    return DROPEFFECT_NONE;
}

DROPEFFECT CUIODListCtrl::DropTarget::ListDragOver(CWnd* list, CDD_OleDropTargetInfo* info)
{
    // Passes the call to the virtual DragOver, so a derived list can change it without a drop
    // target of its own. Another kind of window gets the base behaviour.
    if (auto* owner = DYNAMIC_DOWNCAST(CUIODListCtrl, list))
        return owner->DragOver(info);
    return CListDropTarget::ListDragOver(list, info);
}

BOOL CUIODListCtrl::OnNotifyBeginDrag(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    BeginDrag(reinterpret_cast<NMLISTVIEW*>(notify), FALSE);
    return TRUE;
}

BOOL CUIODListCtrl::OnNotifyBeginRDrag(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    BeginDrag(reinterpret_cast<NMLISTVIEW*>(notify), TRUE);
    return TRUE;
}

void CUIODListCtrl::BeginDrag(NMLISTVIEW* notify, BOOL rightButton)
{
    const UINT selected = GetSelectedCount();
    if (selected == 0 || notify->iItem == -1)
        return;
    // The block holds 2 leading numbers, 10 for each row and 4 at the end, 4 bytes apiece: 8 + 16
    // = 24 fixed bytes and 40 per row. Three selected rows need 24 + 120 = 144 bytes.
    const SIZE_T bytes = 24 + 40 * static_cast<SIZE_T>(selected);
    HGLOBAL block = ::GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (block == nullptr)
        return;
    auto* values = static_cast<INT32*>(::GlobalLock(block));
    values[0] = static_cast<INT32>(GetStyle() & LVS_TYPEMASK);
    INT32 entries = 0;
    INT32 iconBottoms = 0;
    std::vector<int> rows;
    for (int row = FirstSelectedRow(); row != -1; row = GetNextItem(row, LVNI_SELECTED)) {
        // Each selected row goes into this list, including those that get no entry in the block
        // below because they are scrolled out of view.
        rows.push_back(row);
        CCF_String text(GetCellText(row, 0));
        CWDClipboardData::Instance().RenderFormat(&m_dataSource, &text, CWDClipboardData::Text);
        CRect label, icon;
        GetItemRect(row, &label, LVIR_LABEL);
        GetItemRect(row, &icon, LVIR_ICON);
        LVHITTESTINFO hit = {};
        hit.pt = label.TopLeft();
        HitTest(&hit);
        // A row whose label starts above or below the client area gets no entry. The second test
        // keeps the writes inside the block, which was sized by the selection count.
        if ((hit.flags & (LVHT_ABOVE | LVHT_BELOW)) != 0 || entries >= static_cast<INT32>(selected))
            continue;
        // Entry n starts after the 2 leading numbers, at index 2 + 10 * n, so the third one begins
        // at 22. The index counts entries and not rows, which leaves no gaps for skipped rows.
        INT32* entry = values + 2 + entries * 10;
        const INT32 e[10] = {label.left, label.top,  label.right, label.bottom,       icon.left,
                             icon.top,   icon.right, icon.bottom, notify->ptAction.x, notify->ptAction.y};
        std::copy(e, e + 10, entry);
        iconBottoms += icon.bottom;
        ++entries;
    }
    // Written after the loop, because the number of entries can be smaller than the number of
    // selected rows.
    values[1] = entries;
    CRect label, icon;
    GetItemRect(notify->iItem, &label, LVIR_LABEL);
    GetItemRect(notify->iItem, &icon, LVIR_ICON);
    // The closing numbers follow the last entry actually written, so a reader has to find them
    // through the count in values[1].
    INT32* trailer = values + 2 + entries * 10;
    trailer[0] = icon.left;
    trailer[1] = label.right + icon.right;
    trailer[2] = icon.top;
    trailer[3] = iconBottoms;
    ::GlobalUnlock(block);
    // The receiver of WM_UI_BEGINDRAG gets only a pointer, and -1 marks the end for it.
    rows.push_back(-1);
    // From here on the data source owns the block, so it is not freed in this method. It had to be
    // unlocked before being handed over.
    m_dataSource.CacheGlobalData(m_dropTarget.GetImageFormat(), block);
    CCF_RightMenu right;
    right.SetFlag(rightButton);
    CWDClipboardData::Instance().RenderFormat(&m_dataSource, &right, CWDClipboardData::RightMenu);
    // Sent only after the formats are in place, so the receiver sees a filled data source. The
    // call returns before rows goes out of scope, which keeps the pointer valid for as long as it
    // is used.
    const auto allowed = static_cast<DROPEFFECT>(SendToControlOrParent(
        m_hWnd, WM_UI_BEGINDRAG, reinterpret_cast<WPARAM>(rows.data()), reinterpret_cast<LPARAM>(&m_dataSource)));
    // An answer of 0 cancels the drag, but the data source is still emptied below.
    if (allowed != 0)
        s_doDragDrop(&m_dataSource, allowed);
    // The data source is a member and serves the next drag too, so the contents of this one must
    // not stay behind.
    m_dataSource.Empty();
}

void CUIODListCtrl::OnDropFiles(HDROP drop)
{
    POINT point = {};
    ::DragQueryPoint(drop, &point);
    LVHITTESTINFO hit = {};
    hit.pt = point;
    // The row is -1 for a drop on empty space. OnDropFile is still called then, and the hit flags
    // tell it where the drop landed.
    const int row = HitTest(&hit);
    // The index 0xFFFFFFFF asks for the number of files and not for a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        WCHAR path[MAX_PATH] = {};
        if (::DragQueryFileW(drop, i, path, MAX_PATH) > 0)
            OnDropFile(row, path, hit.flags);
    }
    ::DragFinish(drop);
}
