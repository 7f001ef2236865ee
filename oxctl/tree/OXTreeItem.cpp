/*
 * Keeps the item tree, the cells of each item and the order of siblings, and turns expanding and
 * collapsing into row insertions and deletions. Siblings form a doubly linked list that starts at
 * the parent's m_firstChild, and an item's address doubles as its HTREEITEM. Column 0 lives in the
 * item itself, while other columns live in cells that SetSubItem creates on first use. Expand
 * changes m_expanded and then has the row methods walk the links and call COXTreeRows. AddChild,
 * Unlink and SortChildren change links only and touch no rows. Deleting an item deletes its
 * subtree, so rows that refer to it must go first.
 */
#include "oxctl/tree/OXTreeItem.h"

#include <cwchar>
#include <cstring>

namespace {

// Null and LPSTR_TEXTCALLBACK are markers rather than text and pass through as they are. Other
// text goes into a new array that FreeLabel releases; for "abc" n is 4, terminator included.
LPWSTR CopyLabel(LPCWSTR text)
{
    if (text == nullptr || text == LPSTR_TEXTCALLBACK)
        return const_cast<LPWSTR>(text);
    const size_t n = wcslen(text) + 1;
    auto* copy = new WCHAR[n];
    wmemcpy(copy, text, n);
    return copy;
}

// LPSTR_TEXTCALLBACK is not a readable address, so it must be replaced before a string function
// sees it.
LPCWSTR LabelOrEmpty(LPCWSTR text)
{
    return (text == nullptr || text == LPSTR_TEXTCALLBACK) ? L"" : text;
}

}  // namespace

// ---------------------------------------------------------------------------
// COXTreeSubItem

COXTreeSubItem::COXTreeSubItem(int column)
    : m_column(column), m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_backColor(GetSysColor(COLOR_WINDOW))
{}

// Builds the cell's font from the LOGFONT of the given one, so the two fonts have separate
// lifetimes. HAS_FONT, not the state of m_font, decides whether the cell has a font; clearing and
// failing both drop the flag.
BOOL COXTreeSubItem::SetFont(CFont* font)
{
    if (font == nullptr || font->m_hObject == nullptr) {
        m_flags &= ~HAS_FONT;
        return TRUE;
    }
    m_font.DeleteObject();
    LOGFONTW lf{};
    if (GetObjectW(font->m_hObject, sizeof(lf), &lf) != sizeof(lf) || !m_font.CreateFontIndirect(&lf)) {
        m_flags &= ~HAS_FONT;
        return FALSE;
    }
    m_flags |= HAS_FONT;
    return TRUE;
}

void COXTreeSubItem::SetBackColor(COLORREF colour)
{
    m_backColor = colour;
    m_flags |= HAS_BACK_COLOR;
}

// ---------------------------------------------------------------------------
// COXTreeItem: construction

COXTreeItem::COXTreeItem() : m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_backColor(GetSysColor(COLOR_WINDOW))
{
    // TVITEMW has no initialisers of its own. Zeroing makes lParam, cChildren and the images start
    // at 0 and pszText at null, which FreeLabel depends on.
    memset(&m_item, 0, sizeof(m_item));
    m_item.mask = TVIF_HANDLE;
    m_item.hItem = Handle();
}

COXTreeItem::COXTreeItem(LPCWSTR text) : COXTreeItem()
{
    m_item.mask = TVIF_TEXT | TVIF_HANDLE;
    m_item.pszText = CopyLabel(text);
    m_item.iImage = -1;
    m_item.iSelectedImage = -1;
}

COXTreeItem::~COXTreeItem()
{
    // Leaves the parent's list first, so that neither parent nor siblings keep a pointer to a dead
    // item. When DeleteChildren has already unlinked the item, those links are null and this does
    // nothing.
    Unlink();
    DeleteChildren();
    for (INT_PTR i = 0; i < m_subItems.GetSize(); ++i)
        delete m_subItems[i];
    m_subItems.RemoveAll();
    FreeLabel();
}

void COXTreeItem::FreeLabel()
{
    // The callback marker was never allocated, so it must not reach delete[].
    if (m_item.pszText != nullptr && m_item.pszText != LPSTR_TEXTCALLBACK)
        delete[] m_item.pszText;
    m_item.pszText = nullptr;
}

void COXTreeItem::SetLabel(LPCWSTR text)
{
    LPWSTR copy = CopyLabel(text);  // before freeing: the text may be our own
    FreeLabel();
    m_item.pszText = copy;
}

// ---------------------------------------------------------------------------
// Cells

COXTreeSubItem* COXTreeItem::FindSubItem(int column) const
{
    // Cells are stored in order of creation, not by column, hence the linear search. SetSubItem
    // adds a cell only when this finds none, which keeps one cell per column.
    for (INT_PTR i = 0; i < m_subItems.GetSize(); ++i)
        if (m_subItems[i]->m_column == column)
            return m_subItems[i];
    return nullptr;
}

CString COXTreeItem::GetSubItemText(int column) const
{
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr ? sub->m_text : CString();
}

int COXTreeItem::GetSubItemImage(int column) const
{
    const COXTreeSubItem* sub = FindSubItem(column);
    // m_image starts at 0, which is a valid index, so the flag is needed to tell an unset image
    // from image 0.
    return (sub != nullptr && (sub->m_flags & COXTreeSubItem::HAS_IMAGE) != 0) ? sub->m_image : -1;
}

int COXTreeItem::GetItemImage(int column, BOOL normal) const
{
    // Only column 0 has separate normal and selected images; for other columns `normal` is
    // ignored.
    if (column == 0)
        return normal ? m_item.iImage : m_item.iSelectedImage;
    return GetSubItemImage(column);
}

BOOL COXTreeItem::HasTextColor(int column) const
{
    if (column == 0)
        return (m_flags & HAS_TEXT_COLOR) != 0;
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr && (sub->m_flags & COXTreeSubItem::HAS_TEXT_COLOR) != 0;
}

COLORREF COXTreeItem::GetTextColor(int column) const
{
    if (column == 0)
        return m_textColor;
    const COXTreeSubItem* sub = FindSubItem(column);
    // 0 is also black, so ask HasTextColor whether a colour was set at all.
    return sub != nullptr ? sub->m_textColor : 0;
}

BOOL COXTreeItem::HasBackColor(int column) const
{
    if (column == 0)
        return (m_flags & HAS_BACK_COLOR) != 0;
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr && (sub->m_flags & COXTreeSubItem::HAS_BACK_COLOR) != 0;
}

COLORREF COXTreeItem::GetBackColor(int column) const
{
    if (column == 0)
        return m_backColor;
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr ? sub->m_backColor : 0;
}

BOOL COXTreeItem::HasFont(int column) const
{
    // Items and cells number their flags differently: HAS_FONT is 0x08 in an item and 0x02 in a
    // cell. Each test must use the constant of its own class.
    if (column == 0)
        return (m_flags & HAS_FONT) != 0;
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr && (sub->m_flags & COXTreeSubItem::HAS_FONT) != 0;
}

CFont* COXTreeItem::GetFont(int column) const
{
    // The pointer leads to the item's own font, so it must not be used after the item is deleted.
    if (column == 0)
        return (m_flags & HAS_FONT) != 0 ? const_cast<CFont*>(&m_font) : nullptr;
    COXTreeSubItem* sub = FindSubItem(column);
    return (sub != nullptr && (sub->m_flags & COXTreeSubItem::HAS_FONT) != 0) ? &sub->m_font : nullptr;
}

UINT COXTreeItem::GetDrawFormat(int column) const
{
    if (column == 0)
        return m_format;
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr ? sub->m_format : DT_END_ELLIPSIS;
}

int COXTreeItem::GetEditMode(int column) const
{
    if (column == 0)
        return m_editMode;
    const COXTreeSubItem* sub = FindSubItem(column);
    return sub != nullptr ? sub->m_editMode : OXTREE_EDIT_FIELD;
}

CStringArray* COXTreeItem::GetEditList(int column)
{
    if (column == 0)
        return &m_choices;
    COXTreeSubItem* sub = FindSubItem(column);
    // This is the live list, so a caller's changes to it take effect at once. Null means that the
    // column has no cell.
    return sub != nullptr ? &sub->m_choices : nullptr;
}

BOOL COXTreeItem::SetSubItem(int column, UINT mask, LPCWSTR text, int image, CFont* font, COLORREF textColor,
                             COLORREF backColor)
{
    if (column <= 0)
        return FALSE;
    COXTreeSubItem* sub = FindSubItem(column);
    if (sub == nullptr) {
        sub = new COXTreeSubItem(column);
        m_subItems.Add(sub);
    }
    // Only the parts named in mask are written; the others keep their values. Even a mask of 0 has
    // created the cell by now.
    if (mask & SUB_IMAGE) {
        sub->m_image = image;
        sub->m_flags |= COXTreeSubItem::HAS_IMAGE;
    }
    if (mask & SUB_TEXT) {
        sub->m_text = LabelOrEmpty(text);
        sub->m_flags |= COXTreeSubItem::HAS_TEXT;
    }
    if (mask & SUB_FONT)
        sub->SetFont(font);
    if (mask & SUB_TEXT_COLOR) {
        sub->m_textColor = textColor;
        sub->m_flags |= COXTreeSubItem::HAS_TEXT_COLOR;
    }
    if (mask & SUB_BACK_COLOR)
        sub->SetBackColor(backColor);
    return TRUE;
}

BOOL COXTreeItem::SetSubItemText(LPCWSTR text, int column)
{
    if (column <= 0)
        return FALSE;
    // The zeros and the null font are ignored, because the mask names the text alone.
    return SetSubItem(column, SUB_TEXT, text, 0, nullptr, 0, 0);
}

void COXTreeItem::SetBackColor(COLORREF colour)
{
    m_backColor = colour;
    m_flags |= HAS_BACK_COLOR;
}

void COXTreeItem::SetEditList(int mode, const CStringArray& list, int column)
{
    int* modeField = &m_editMode;
    CStringArray* choices = &m_choices;
    if (column > 0) {
        COXTreeSubItem* sub = FindSubItem(column);
        if (sub == nullptr)
            return;
        modeField = &sub->m_editMode;
        choices = &sub->m_choices;
    }
    // Modes 0 to 3 are accepted. Another value leaves the old mode in place, but the list below is
    // still replaced.
    if (mode >= 0 && mode <= OXTREE_EDIT_NONE)
        *modeField = mode;
    // GetEditList hands out this very array. If it came back as `list`, RemoveAll would empty the
    // source before it could be copied.
    if (choices == &list)
        return;
    choices->RemoveAll();
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        choices->Add(list[i]);
}

void COXTreeItem::SetHidden(BOOL hide)
{
    // Only the flag changes; rows that already exist are neither added nor removed here.
    if (hide)
        m_flags &= ~SHOWN;
    else
        m_flags |= SHOWN;
}

// ---------------------------------------------------------------------------
// Structure

void COXTreeItem::AddChild(COXTreeItem* child, HTREEITEM after)
{
    // The child must not be linked elsewhere, because its old neighbours are not updated. Call
    // Unlink on it first.
    child->m_parent = this;
    if (m_firstChild == nullptr) {
        child->m_prev = child->m_next = nullptr;
        m_firstChild = child;
        return;
    }
    if (after == TVI_FIRST) {
        child->m_prev = nullptr;
        child->m_next = m_firstChild;
        m_firstChild->m_prev = child;
        m_firstChild = child;
        return;
    }
    // Any other handle is used as a pointer without a check, so it must be a child of this item.
    // GetLastChild cannot give null here, since the empty list was dealt with above.
    COXTreeItem* before = (after == nullptr || after == TVI_LAST) ? GetLastChild() : FromHandle(after);
    child->m_prev = before;
    child->m_next = before->m_next;
    if (before->m_next != nullptr)
        before->m_next->m_prev = child;
    before->m_next = child;
}

// The item leaves together with its subtree, as m_firstChild is kept. The next sibling is returned
// because m_next is cleared, so a caller can continue its walk.
COXTreeItem* COXTreeItem::Unlink()
{
    COXTreeItem* next = m_next;
    if (m_parent != nullptr && m_parent->m_firstChild == this)
        m_parent->m_firstChild = m_next;
    if (m_prev != nullptr)
        m_prev->m_next = m_next;
    if (m_next != nullptr)
        m_next->m_prev = m_prev;
    m_parent = m_prev = m_next = nullptr;
    return next;
}

void COXTreeItem::DeleteChildren()
{
    // Unlink moves m_firstChild on to the next sibling, which is what ends the loop. Each delete
    // goes on to the grandchildren through the destructor.
    while (m_firstChild != nullptr) {
        COXTreeItem* child = m_firstChild;
        child->Unlink();
        delete child;
    }
}

COXTreeItem* COXTreeItem::GetLastChild() const
{
    COXTreeItem* child = m_firstChild;
    while (child != nullptr && child->m_next != nullptr)
        child = child->m_next;
    return child;
}

int COXTreeItem::GetChildCount() const
{
    int n = 0;
    for (COXTreeItem* child = m_firstChild; child != nullptr; child = child->m_next)
        ++n;
    return n;
}

int COXTreeItem::GetLevel() const
{
    int level = 0;
    // An item without a parent has level 0 and its children have level 1.
    for (COXTreeItem* up = m_parent; up != nullptr; up = up->m_parent)
        ++level;
    return level;
}

// Turns A, B, C into A, C, B when called on B. The parent's m_firstChild is not updated, so if
// this was the first child the caller must do it, as SortChildren does.
void COXTreeItem::SwapWithNext()
{
    COXTreeItem* q = m_next;
    if (q == nullptr)
        return;
    COXTreeItem* before = m_prev;
    COXTreeItem* after = q->m_next;
    if (before != nullptr)
        before->m_next = q;
    q->m_prev = before;
    q->m_next = this;
    m_prev = q;
    m_next = after;
    if (after != nullptr)
        after->m_prev = this;
}

// Walks parents before children: the first child, else the next sibling of the nearest item on the
// way up that has one. For A with children A1 and A2, followed by B, the order is A, A1, A2, B.
COXTreeItem* COXTreeItem::GetNextInOrder() const
{
    if (m_firstChild != nullptr)
        return m_firstChild;
    for (const COXTreeItem* up = this; up != nullptr; up = up->m_parent)
        if (up->m_next != nullptr)
            return up->m_next;
    return nullptr;
}

// The reverse of GetNextInOrder. A first child leads to its parent; otherwise the way goes down
// the last children of the previous sibling, so from B it reaches A2, not A.
COXTreeItem* COXTreeItem::GetPrevInOrder() const
{
    if (m_prev == nullptr)
        return m_parent;
    COXTreeItem* deepest = m_prev;
    while (deepest->m_firstChild != nullptr)
        deepest = deepest->GetLastChild();
    return deepest;
}

bool COXTreeItem::IsSelfOrAncestorOf(const COXTreeItem* item) const
{
    for (; item != nullptr; item = item->m_parent)
        if (item == this)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Visibility

BOOL COXTreeItem::IsShown() const
{
    if (IsHidden())
        return FALSE;
    // The walk goes up to the topmost item, so that one must be expanded too. The item's own
    // m_expanded plays no part.
    for (const COXTreeItem* up = m_parent; up != nullptr; up = up->m_parent)
        if (up->IsHidden() || !up->m_expanded)
            return FALSE;
    return TRUE;
}

BOOL COXTreeItem::HasCollapsedAncestor() const
{
    // Unlike IsShown, this looks at expansion alone and ignores hidden items.
    for (const COXTreeItem* up = m_parent; up != nullptr; up = up->m_parent)
        if (!up->m_expanded)
            return TRUE;
    return FALSE;
}

BOOL COXTreeItem::IsLastVisibleSibling() const
{
    for (const COXTreeItem* after = m_next; after != nullptr; after = after->m_next)
        if (!after->IsHidden())
            return FALSE;
    return TRUE;
}

BOOL COXTreeItem::NeedsButton() const
{
    // A positive cChildren asks for a button even while no child is linked, so children can be
    // supplied later.
    if (m_item.cChildren > 0)
        return TRUE;
    for (const COXTreeItem* child = m_firstChild; child != nullptr; child = child->m_next)
        if (!child->IsHidden())
            return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Rows

int COXTreeItem::InsertChildRows(COXTreeRows& rows, int row)
{
    if (IsHidden() || !m_expanded)
        return row;
    // `row` is the next free row and is passed on through the recursion. Starting at 5 with an
    // expanded A that holds A1 and A2, then B, the rows are 5, 6, 7 and 8, and 9 is returned.
    for (COXTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child->IsHidden())
            continue;
        rows.InsertItemRow(child, row);
        row = child->InsertChildRows(rows, row + 1);
    }
    return row;
}

void COXTreeItem::RemoveChildRows(COXTreeRows& rows)
{
    for (COXTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
        // A child without a row is taken to have none below it, so its subtree is skipped.
        if (rows.FindItemRow(child) < 0)
            continue;
        child->RemoveChildRows(rows);
        const int row = rows.FindItemRow(child);
        if (row >= 0)
            rows.DeleteItemRow(row);
    }
}

void COXTreeItem::UpdateChildRows(COXTreeRows& rows)
{
    // An item without a row, such as the root, gives -1, so its children start at row 0.
    // InsertChildRows does not look for existing rows; Expand returns early for an expanded item,
    // which avoids inserting them twice.
    if (m_expanded)
        InsertChildRows(rows, rows.FindItemRow(this) + 1);
    else
        RemoveChildRows(rows);
}

void COXTreeItem::DeleteDescendantRows(COXTreeRows& rows)
{
    for (COXTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
        // Descends even where a child has no row of its own, unlike RemoveChildRows. The items are
        // about to be deleted, and no row may outlive its item.
        child->DeleteDescendantRows(rows);
        const int row = rows.FindItemRow(child);
        if (row >= 0)
            rows.DeleteItemRow(row);
    }
}

BOOL COXTreeItem::Expand(UINT code, COXTreeRows& rows)
{
    const BOOL wasShown = IsShown();
    switch (code) {
    case TVE_COLLAPSE:
        if (!m_expanded)
            return TRUE;
        m_expanded = FALSE;
        break;
    case TVE_EXPAND:
        if (m_expanded)
            return TRUE;
        m_expanded = TRUE;
        break;
    case TVE_TOGGLE: m_expanded = !m_expanded; break;
    case TVE_COLLAPSERESET:
        // Rows refer to their items, so they must go before DeleteChildren frees them.
        DeleteDescendantRows(rows);
        DeleteChildren();
        m_expanded = FALSE;
        m_expandedOnce = FALSE;
        // Otherwise NeedsButton would still report a button for the emptied item.
        m_item.cChildren = 0;
        return TRUE;
    default: return FALSE;
    }
    if (m_expanded)
        m_expandedOnce = TRUE;
    // An item that was not shown has no child rows to take away when it collapses.
    if (!wasShown && !m_expanded)
        return TRUE;
    // If the item is not shown, its parent is asked to expand instead. m_expanded is already set,
    // so once the parent inserts its rows, InsertChildRows descends into this item as well.
    if (IsShown() || !m_expanded)
        UpdateChildRows(rows);
    else if (m_parent != nullptr)
        m_parent->Expand(TVE_EXPAND, rows);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Sorting

BOOL COXTreeItem::SortChildren(int column, BOOL thisLevelOnly, BOOL ascending, OXTREE_COMPARE compare, LPARAM sortParam)
{
    if (m_firstChild == nullptr)
        return TRUE;
    const int sign = ascending ? 1 : -1;
    // A bubble sort on the links that repeats until a pass makes no exchange. After a swap p has
    // moved one place on and meets its new neighbour. For 3, 1, 2 the first pass swaps twice and
    // gives 1, 2, 3; the second finds nothing to do.
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        bool first = true;
        COXTreeItem* p = m_firstChild;
        while (p != nullptr && p->m_next != nullptr) {
            COXTreeItem* q = p->m_next;
            // A callback replaces the text comparison altogether, so `column` is then unused. Only
            // a result above zero swaps, which leaves equal items in their order and lets the loop
            // end.
            const bool outOfOrder = compare != nullptr
                                        ? compare(p->m_item.lParam, q->m_item.lParam, sortParam) * sign > 0
                                        : CompareWithNext(p, column, ascending) != FALSE;
            if (outOfOrder) {
                p->SwapWithNext();
                // The first pair starts at the head of the list, and SwapWithNext does not update
                // the parent's pointer to it.
                if (first)
                    m_firstChild = q;
                exchanged = true;
            } else {
                p = q;
            }
            first = false;
        }
    }
    if (!thisLevelOnly)
        for (COXTreeItem* child = m_firstChild; child != nullptr; child = child->m_next)
            if (child->m_firstChild != nullptr)
                child->SortChildren(column, FALSE, ascending, compare, sortParam);
    return TRUE;
}

BOOL COXTreeItem::CompareWithNext(const COXTreeItem* p, int column, BOOL ascending)
{
    const COXTreeItem* q = p->m_next;
    // The text behind a callback label is not known here. Such a pair counts as in order whatever
    // the column, so in a text sort no item moves past it.
    if (q == nullptr || p->IsLabelCallback() || q->IsLabelCallback())
        return FALSE;
    const int sign = ascending ? 1 : -1;
    if (column == 0)
        return wcscoll(LabelOrEmpty(p->m_item.pszText), LabelOrEmpty(q->m_item.pszText)) * sign > 0;
    const CString a = p->GetSubItemText(column);
    const CString b = q->GetSubItemText(column);
    return wcscoll(static_cast<LPCWSTR>(a), static_cast<LPCWSTR>(b)) * sign > 0;
}

// Searches the children whatever the parent's own label: a sorted insert
// under the root must sort too.
HTREEITEM COXTreeItem::FindSortedInsertPosition(LPCWSTR text, BOOL ascending) const
{
    const int sign = ascending ? 1 : -1;
    const COXTreeItem* best = nullptr;
    const LPCWSTR key = LabelOrEmpty(text);
    // Looks for the closest label that sorts ahead of the key. For a, c, e and the key d this is
    // c, or e when descending. If none sorts ahead, the result is TVI_FIRST.
    for (const COXTreeItem* p = m_firstChild; p != nullptr; p = p->m_next) {
        const LPCWSTR label = LabelOrEmpty(p->m_item.pszText);
        if (wcscoll(key, label) * sign <= 0)
            continue;
        if (best == nullptr || wcscoll(label, LabelOrEmpty(best->m_item.pszText)) * sign > 0)
            best = p;
    }
    return best != nullptr ? best->Handle() : TVI_FIRST;
}
