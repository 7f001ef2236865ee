// COXTreeCtrl's interaction: hit tests of rows and their parts, the keys and
// type-ahead, fitting columns to their contents, and the list view's
// notifications to the tree.
#include "oxctl/tree/OXTreeCtrl.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Interaction

UINT COXTreeCtrl::TranslateListHitFlags(UINT listFlags)
{
    // LVHT_ABOVE has the same value as LVHT_ONITEMSTATEICON, so these flags can be read this way
    // only when no row was hit, as in HitTest. Above and below win over the sides: a point both
    // above and to the left gives TVHT_ABOVE.
    if (listFlags & LVHT_ABOVE)
        return TVHT_ABOVE;
    if (listFlags & LVHT_BELOW)
        return TVHT_BELOW;
    if (listFlags & LVHT_TOLEFT)
        return TVHT_TOLEFT;
    if (listFlags & LVHT_TORIGHT)
        return TVHT_TORIGHT;
    return TVHT_NOWHERE;
}

BOOL COXTreeCtrl::GetCellTextExtent(CSize& size, int row, int column)
{
    // On FALSE size is left untouched, so a caller that ignores the result must set it beforehand,
    // as GetItemPartRect does.
    COXTreeItem* item = row >= 0 && row < GetItemCount() ? GetItemAtRow(row) : nullptr;
    if (item == nullptr || column < 0 || column >= GetColumnCount())
        return FALSE;
    CClientDC dc(this);
    CFont* font = item->GetFont(column) != nullptr ? item->GetFont(column) : GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    size = dc.GetTextExtent(GetItemText(item->Handle(), column));
    if (old != nullptr)
        dc.SelectObject(old);
    // The width stops at the column's edge, because text beyond it isn't visible and must not
    // count as hit. The height isn't limited.
    size.cx = std::min(static_cast<int>(size.cx), GetColumnWidth(column));
    return TRUE;
}

BOOL COXTreeCtrl::GetItemPartRect(int part, COXTreeItem* item, CRect& rect, int indent) const
{
    // Part 0 is the expand button, 1 the image, 2 the state image and 3 the label. TRUE with an
    // empty rectangle means that the row exists but lacks the part; a point test on that rectangle
    // fails, so callers need no extra check.
    const int row = FindRow(item);
    CRect bounds;
    if (row < 0 || !CListCtrl::GetItemRect(row, &bounds, LVIR_BOUNDS))
        return FALSE;
    if (indent == -1)
        indent = GetItemIndent(item);
    rect.SetRectEmpty();
    CImageList* states = CListCtrl::GetImageList(LVSIL_STATE);
    CImageList* images = CListCtrl::GetImageList(LVSIL_SMALL);
    const int stateWidth = GetStateImageWidth(item);
    switch (part) {
    case 0:
        // Half the row high, without the drawn box's minimum.
        if (HasButtons() && indent > 0)
            rect = GetButtonRect(
                CRect(bounds.left + indent - m_indent, bounds.top, bounds.left + indent, bounds.bottom), 0);
        return TRUE;
    case 1:
        if (images != nullptr) {
            const CSize size = GetImageSize(images);
            const int left = bounds.left + indent + stateWidth;
            // Images stand on the bottom edge of the row, so in a taller row the free space is
            // above them.
            rect.SetRect(left, bounds.bottom - size.cy, left + size.cx, bounds.bottom);
        }
        return TRUE;
    case 2:
        if (states != nullptr) {
            const CSize size = GetImageSize(states);
            rect.SetRect(bounds.left + indent, bounds.bottom - size.cy, bounds.left + indent + size.cx, bounds.bottom);
        }
        return TRUE;
    case 3: {
        const int left = bounds.left + indent + GetImageSize(images).cx + stateWidth;
        CSize text(0, 0);
        // The cast is needed because measuring opens a device context on the window, which a const
        // method can't do directly.
        const_cast<COXTreeCtrl*>(this)->GetCellTextExtent(text, row, 0);
        const int columnRight = bounds.left + GetColumnWidth(0);
        rect.SetRect(left, bounds.top, std::min(left + static_cast<int>(text.cx), columnRight), bounds.bottom);
        return TRUE;
    }
    default: return FALSE;
    }
}

int COXTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info{};
    info.pt = point;
    const int row = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // Without flags the list view's own answer is enough, and the measuring of parts below is
    // skipped.
    if (flags == nullptr)
        return row;
    if (row < 0) {
        *flags = TranslateListHitFlags(info.flags);
        return row;
    }
    CRect bounds;
    CListCtrl::GetItemRect(row, &bounds, LVIR_BOUNDS);
    // The row is still returned here although the flags say nowhere, so a caller that cares about
    // the exact place must look at both.
    if (!bounds.PtInRect(point)) {
        *flags = TVHT_NOWHERE;
        return row;
    }
    COXTreeItem* item = GetItemAtRow(row);
    *flags = TVHT_ONITEM;
    CRect part;
    bool onPart = false;
    // Label, image and state image aren't told apart in the flags; a hit on one of them just
    // leaves TVHT_ONITEM alone.
    for (int p : {3, 1, 2}) {
        if (GetItemPartRect(p, item, part) && part.PtInRect(point))
            onPart = true;
    }
    // The button's place exists for a row without children too, so NeedsButton decides whether it
    // counts.
    if (HasButtons() && item->NeedsButton() && GetItemPartRect(0, item, part) && part.PtInRect(point)) {
        *flags |= TVHT_ONITEMBUTTON;
        onPart = true;
    }
    // This also covers blank space before the label, such as the indent, not just the space after
    // the text.
    if (!onPart)
        *flags |= TVHT_TORIGHT;
    return row;
}

int COXTreeCtrl::FindTypeAheadRow(const CStringArray& labels, int focused, const CString& search)
{
    const int count = static_cast<int>(labels.GetSize());
    if (count == 0 || search.IsEmpty())
        return -1;
    // Both sides are put in upper case, so the prefix is compared without regard to case.
    CString key = search;
    key.MakeUpper();
    auto matches = [&](int row) {
        CString label = labels[row];
        label.MakeUpper();
        return label.Left(key.GetLength()) == key;
    };
    if (focused < 0) {
        for (int row = 0; row < count; ++row)
            if (matches(row))
                return row;
        return -1;
    }
    // One character starts after the focused row, so it steps on to the next match; a longer key
    // starts at the focused row, so typing on can keep it. With Alpha, Apple and Beta and the
    // focus on row 0, "A" goes to row 1, then "AP" stays there and "AL" wraps round to row 0.
    // focused must be below count.
    int row = key.GetLength() >= 2 ? focused : (focused + 1) % count;
    for (int visited = 0; visited < count; ++visited, row = (row + 1) % count)
        if (matches(row))
            return row;
    return -1;
}

void COXTreeCtrl::FitColumnWidths(int clientWidth, int* widths, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        // Columns are served from the left, and the last one takes what is left. For a client of
        // 300, widths 200, 200, 50 become 200, 100, 0, while 100, 100, 50 become 100, 100, 100.
        if (sum + widths[i] > clientWidth) {
            widths[i] = clientWidth - sum > 0 ? clientWidth - sum : 0;
        } else if (i == count - 1 && sum + widths[i] < clientWidth) {
            widths[i] = clientWidth - sum;
        }
        sum += widths[i];
    }
}

LRESULT COXTreeCtrl::FitColumns()
{
    const int count = GetColumnCount();
    if (!m_initialised || count == 0)
        return 0;
    CRect client;
    GetClientRect(&client);
    CArray<int, int> widths;
    for (int i = 0; i < count; ++i)
        widths.Add(GetColumnWidth(i));
    CArray<int, int> fitted;
    fitted.Copy(widths);
    FitColumnWidths(client.Width(), fitted.GetData(), count);
    // Writing a width makes the header notify, and under TVOXS_KEEPCOLUMNSIZE OnNotify answers by
    // posting WM_TREE_FITCOLUMNS. Widths that already fit are not written again, which lets that
    // exchange come to rest.
    for (int i = 0; i < count; ++i)
        if (fitted[i] != widths[i])
            SetColumnWidth(i, fitted[i]);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TREE_FITCOLUMNS, 0, 0);
    return 0;
}

int COXTreeCtrl::GetColumnFitWidth(int column)
{
    // Rows are measured one by one and the header's text is not considered. An empty tree gives
    // just the margin of 6.
    const int rows = GetItemCount();
    if (rows == 0)
        return 6;
    CClientDC dc(this);
    const int imageWidth = GetImageSize(CListCtrl::GetImageList(LVSIL_SMALL)).cx;
    int best = 0;
    for (int row = 0; row < rows; ++row) {
        COXTreeItem* item = GetItemAtRow(row);
        int images_ = 0;
        // Column 0 reserves the image width even for an item without an image; other columns add
        // it only when the cell has one.
        if (column == 0)
            images_ = GetItemIndent(item) + GetStateImageWidth(item) + imageWidth;
        else if (item->GetSubItemImage(column) >= 0)
            images_ = imageWidth;
        CFont* font = item->GetFont(column) != nullptr ? item->GetFont(column) : GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        const int text = dc.GetTextExtent(GetItemText(item->Handle(), column)).cx;
        if (old != nullptr)
            dc.SelectObject(old);
        // An indent of 20, an image of 16 and a text of 50 need 92 with the margin.
        if (images_ + text + 6 > best)
            best = images_ + text + 6;
    }
    return best;
}

BOOL COXTreeCtrl::AutoFitColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    return SetColumnWidth(column, GetColumnFitWidth(column));
}

void COXTreeCtrl::OnKeyDown(UINT key)
{
    // With several items selected, the first one decides what the key does.
    COXTreeItem* item = GetItemFromHandle(GetFirstSelectedItem());
    if (key == VK_RIGHT && item != nullptr) {
        if (!item->m_expanded)
            ExpandItem(item->Handle(), TVE_EXPAND);
        else if (item->m_firstChild != nullptr) {
            // The old selection is cleared before the child is selected. The first press of the
            // key opens the item and a second one moves into it.
            Select(nullptr, TVGN_CARET);
            SelectItem(item->m_firstChild->Handle());
        }
    } else if (key == VK_LEFT && item != nullptr) {
        if (item->m_expanded)
            ExpandItem(item->Handle(), TVE_COLLAPSE);
        else if (item->m_parent != nullptr) {
            Select(nullptr, TVGN_CARET);
            SelectItem(item->m_parent->Handle());
        }
    }
}

// Fed by characters, not key codes: digits of the keypad and punctuation come
// as what they type, and arrow keys add nothing.
void COXTreeCtrl::OnTypeAhead(WCHAR ch)
{
    // Control characters such as Enter, Escape and Backspace are dropped here, and with a single
    // row there is nothing to search for.
    if (ch < L' ' || GetItemCount() <= 1)
        return;
    // Each accepted character restarts the wait, so the 500 ms count from the last one typed.
    if (m_searchTimer != 0) {
        KillTimer(m_searchTimer);
        m_searchTimer = 0;
    }
    m_searchText += CString(ch);
    m_searchText.MakeUpper();
    CStringArray labels;
    // The labels are listed in row order, so the index found below is also the row.
    for (int row = 0; row < GetItemCount(); ++row)
        labels.Add(GetItemText(GetItemAtRow(row)->Handle(), 0));
    const int match = FindTypeAheadRow(labels, CListCtrl::GetNextItem(-1, LVNI_FOCUSED), m_searchText);
    if (match >= 0) {
        HTREEITEM h = GetItemAtRow(match)->Handle();
        Select(nullptr, TVGN_CARET);
        SelectItem(h);
        EnsureVisible(h);
    }
    // The timer starts even without a match, and the character stays in m_searchText, so the next
    // one is searched for together with it.
    m_searchTimer = SetTimer(SEARCH_TIMER, 500, nullptr);
}

BOOL COXTreeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if ((m_exStyle & TVOXS_KEEPCOLUMNSIZE) && hdr != nullptr) {
        const auto* header = reinterpret_cast<const NMHEADERW*>(lParam);
        switch (hdr->code) {
        case HDN_BEGINTRACKA:
        case HDN_BEGINTRACKW:
            // The last column takes up the remaining width, so dragging its edge is refused; 1
            // tells the header not to start tracking.
            if (header->iItem == GetColumnCount() - 1) {
                *pResult = 1;
                return TRUE;
            }
            break;
        case HDN_TRACKW:
        case HDN_ITEMCHANGINGW:
        case HDN_TRACKA:
        // Posted, not sent: at this moment the header has not yet applied the new width, so the
        // fit has to wait until the notification is over.
        case HDN_ITEMCHANGINGA: PostMessage(WM_TREE_FITCOLUMNS, 0, 0); break;
        default: break;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}
