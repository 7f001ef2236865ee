// COXTreeCtrl: creation and styles, handles and rows, notifications, the
// items' insertion, deletion, hiding, moving and expanding, their records,
// navigation and selection, and the messages. Drawing
// (OXTreeCtrlDraw.cpp), interaction (OXTreeCtrlInteraction.cpp) and in-place
// editing with the item tips (OXTreeCtrlEdit.cpp) have files of their own.
#include "oxctl/tree/OXTreeCtrl.h"

#include <windowsx.h>
#undef SubclassWindow

#include <algorithm>
#include <cwchar>

// Shows a tree in a report-mode list view. The items form a tree under m_root, while the list view
// holds a row for each item that is currently shown, with the item's pointer as the row's data;
// FindRow and GetItemAtRow translate between the two. Changes to the tree alter the links and
// flags and then insert or delete the matching rows, usually between LockRedraw and UnlockRedraw.
// The parent window hears of them as tree-view notifications. InitTree has to run once per window,
// from Create for a new one or from PreSubclassWindow for an existing one.
IMPLEMENT_DYNAMIC(COXTreeCtrl, CListCtrl)

COXTreeCtrl::COXTreeCtrl()
{
    // The root has no row to click open, so it starts expanded; SortChildren, for example,
    // rebuilds rows only for an expanded item.
    m_root.m_expanded = TRUE;
    m_root.m_expandedOnce = TRUE;
}

COXTreeCtrl::~COXTreeCtrl()
{
    // The root is a member of the control, so only the items below it need deleting.
    m_root.DeleteChildren();
}

// ---------------------------------------------------------------------------
// Creation and styles

BOOL COXTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle)
{
    // The low style word means different things to the two controls: TVS_EDITLABELS and
    // LVS_SHOWSELALWAYS are both 0x0008. The tree bits are therefore kept in m_treeStyle and
    // translated one by one instead of being passed on.
    m_treeStyle = LOWORD(style);
    m_exStyle = exStyle;
    DWORD list = LVS_REPORT | LVS_OWNERDRAWFIXED;
    if (style & TVS_SHOWSELALWAYS)
        list |= LVS_SHOWSELALWAYS;
    if (style & TVS_EDITLABELS)
        list |= LVS_EDITLABELS;
    // This and the header test are inverted: the tree flag asks for a feature, the list style
    // switches it off.
    if (!(exStyle & TVOXS_MULTISEL))
        list |= LVS_SINGLESEL;
    if (!(exStyle & TVOXS_COLUMNHDR))
        list |= LVS_NOCOLUMNHEADER;
    if (exStyle & TVOXS_NOSCROLL)
        list |= LVS_NOSCROLL;
    if (exStyle & TVOXS_NOSORTHEADER)
        list |= LVS_NOSORTHEADER;
    if (exStyle & TVOXS_SHAREIMAGELISTS)
        list |= LVS_SHAREIMAGELISTS;
    // The high word holds general window styles, which are the same for both controls and pass
    // through unchanged.
    DWORD window = style & 0xFFFF0000;
    if (!(exStyle & TVOXS_NOSCROLL))
        window |= WS_HSCROLL | WS_VSCROLL;
    if (!CListCtrl::Create(window | list, rect, parent, id))
        return FALSE;
    // The high word is read back from the window, since creation may have altered the styles that
    // were asked for; the low word stays the tree's own.
    m_treeStyle = (m_treeStyle & 0xFFFF) | (GetStyle() & 0xFFFF0000);
    return InitTree();
}

void COXTreeCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // MFC also calls this while Create is still running. Create does the setup itself once the
    // window exists, so the rest is for a list view that already existed, such as one from a
    // dialog template.
    if (IsCreatingThisWindow())
        return;
    InitTree();
    const DWORD style = GetStyle();
    // Bits are added, not assigned: tree styles without a list counterpart, such as lines and
    // buttons, cannot be read from the window and keep the values they had.
    m_treeStyle |= style & 0xFFFF0000;
    if (style & LVS_SHOWSELALWAYS)
        m_treeStyle |= TVS_SHOWSELALWAYS;
    if (style & LVS_EDITLABELS)
        m_treeStyle |= TVS_EDITLABELS;
    if (!(style & LVS_NOCOLUMNHEADER))
        m_exStyle |= TVOXS_COLUMNHDR;
    if (!(style & LVS_SINGLESEL))
        m_exStyle |= TVOXS_MULTISEL;
    if (style & LVS_NOSCROLL)
        m_exStyle |= TVOXS_NOSCROLL;
    if (style & LVS_NOSORTHEADER)
        m_exStyle |= TVOXS_NOSORTHEADER;
    // Unlike the flags above, this one is also cleared when the window lacks the style, so it
    // follows the window in both directions.
    if (style & LVS_SHAREIMAGELISTS)
        m_exStyle |= TVOXS_SHAREIMAGELISTS;
    else
        m_exStyle &= ~TVOXS_SHAREIMAGELISTS;
    m_exStyle |= TVOXS_ITEMTIPS;
}

// Sets up pen, first column, colours and header. A second call on the same window returns at once;
// PostNcDestroy resets the flag so that a later window is set up again. A failure leaves the flag
// unset, and the next call tries again.
BOOL COXTreeCtrl::InitTree()
{
    if (m_initialised)
        return TRUE;
    if (m_linePen.m_hObject == nullptr) {
        LOGBRUSH brush = {BS_SOLID, GetSysColor(COLOR_BTNSHADOW), 0};
        // A cosmetic PS_ALTERNATE pen sets every other pixel, which gives dotted tree lines. If it
        // can't be created, a solid pen of the same colour takes its place.
        if (!m_linePen.CreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush) &&
            !m_linePen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)))
            return FALSE;
    }
    // A report view shows no rows without a column. Columns that already exist are kept; otherwise
    // one without a title is made as wide as the client area.
    if (GetColumnCount() == 0) {
        CRect client;
        GetClientRect(&client);
        if (CListCtrl::InsertColumn(0, L"", LVCFMT_LEFT, client.Width()) < 0)
            return FALSE;
    }
    SetBkColor(GetSysColor(COLOR_WINDOW));
    SetTextBkColor(GetSysColor(COLOR_WINDOW));
    SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    AttachHeader();
    m_initialised = TRUE;
    return TRUE;
}

void COXTreeCtrl::AttachHeader()
{
    // Called from InitTree and again whenever a child window is created, so an attached header
    // must be left alone.
    if (m_header.m_hWnd != nullptr)
        return;
    // The header is the list view's child with ID 0. The class name is checked as well, so that
    // some other child with that ID isn't subclassed as a header.
    HWND header = ::GetDlgItem(m_hWnd, 0);
    WCHAR name[32] = {};
    if (header != nullptr && ::GetClassNameW(header, name, 32) > 0 && _wcsicmp(name, WC_HEADERW) == 0)
        m_header.SubclassWindow(header);
}

void COXTreeCtrl::PostNcDestroy()
{
    // Rearms the item tips: the first suitable message of the next window attaches them again in
    // WindowProc.
    m_itemTipPending = TRUE;
    m_initialised = FALSE;
    CListCtrl::PostNcDestroy();
}

BOOL COXTreeCtrl::ModifyTreeStyle(DWORD remove, DWORD add, UINT flags)
{
    // Only the high words can go to the list view as they are. The two tree styles with a list
    // equivalent are mapped below, and the remaining low bits affect m_treeStyle alone.
    DWORD listRemove = remove & 0xFFFF0000, listAdd = add & 0xFFFF0000;
    if (remove & TVS_EDITLABELS)
        listRemove |= LVS_EDITLABELS;
    if (remove & TVS_SHOWSELALWAYS)
        listRemove |= LVS_SHOWSELALWAYS;
    if (add & TVS_EDITLABELS)
        listAdd |= LVS_EDITLABELS;
    if (add & TVS_SHOWSELALWAYS)
        listAdd |= LVS_SHOWSELALWAYS;
    if ((listRemove | listAdd) != 0 && !ModifyStyle(listRemove, listAdd, flags))
        return FALSE;
    const DWORD old = m_treeStyle;
    m_treeStyle = (m_treeStyle | add) & ~remove;
    if (old != m_treeStyle)
        Invalidate();
    return TRUE;
}

DWORD COXTreeCtrl::GetTreeStyle() const
{
    return (IsWindowVisible() ? WS_VISIBLE : 0) | m_treeStyle;
}

// Probes column 0, 1, 2 and so on until the list view refuses an index, which is then the count:
// with two columns the probe of 2 fails and 2 is returned. The mask asks for the format alone, so
// no text buffer is needed.
int COXTreeCtrl::GetColumnCount() const
{
    int n = 0;
    LVCOLUMNW column{};
    column.mask = LVCF_FMT;
    while (GetColumn(n, &column))
        ++n;
    return n;
}

BOOL COXTreeCtrl::IsPropertyMode() const
{
    CWnd* parent = GetParent();
    // The parent decides by its answer to a private message. A window that doesn't know the
    // message returns 0 by default, which means ordinary tree mode. The question is put anew at
    // each call.
    return parent != nullptr && parent->SendMessage(WM_TREE_ISPROPERTYWND, 0, 0) != 0;
}

int COXTreeCtrl::GetItemIndent(const COXTreeItem* item) const
{
    // Root lines take up space only if lines or buttons are drawn at all.
    const bool rootLines = (m_treeStyle & (TVS_HASLINES | TVS_HASBUTTONS)) != 0 && HasLinesAtRoot();
    // In property mode the rows aren't stepped by level: each gets the same single indent, or
    // none.
    if (IsPropertyMode())
        return rootLines ? m_indent : 0;
    // Without root lines the first step is dropped. With an m_indent of 20, an item at level 3
    // starts at 60 with root lines and at 40 without.
    int level = item->GetLevel();
    if (!rootLines)
        --level;
    return m_indent * level;
}

// ---------------------------------------------------------------------------
// Handles and rows

COXTreeItem* COXTreeCtrl::GetItemFromHandle(HTREEITEM h) const
{
    // The TVI_ constants are special values and not items, so they are sorted out before
    // FromHandle. The root comes back as an item, so callers that must not touch it compare with
    // &m_root themselves.
    if (h == TVI_ROOT)
        return const_cast<COXTreeItem*>(&m_root);
    if (h == TVI_FIRST || h == TVI_LAST || h == nullptr)
        return nullptr;
    return COXTreeItem::FromHandle(h);
}

// Returns -1 for null, for the root and for an item without a row. Callers build on the root's -1:
// FindRow(root) + 1 is 0, the row where its first child belongs.
int COXTreeCtrl::FindRow(const COXTreeItem* item) const
{
    if (item == nullptr || item == &m_root)
        return -1;
    // Row work walks neighbouring rows: look near the last row found before
    // searching the whole list.
    const int count = GetItemCount();
    // With a hint of 5 the rows 5, 6, 4 and 7 are tried. The row's data is compared before a guess
    // is accepted, so a hint made stale by insertions or deletions costs a search but can't give a
    // wrong row.
    for (int guess : {m_rowHint, m_rowHint + 1, m_rowHint - 1, m_rowHint + 2}) {
        if (guess >= 0 && guess < count && GetItemData(guess) == reinterpret_cast<DWORD_PTR>(item)) {
            m_rowHint = guess;
            return guess;
        }
    }
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(item);
    const int row = FindItem(&find, -1);
    if (row >= 0)
        m_rowHint = row;
    return row;
}

COXTreeItem* COXTreeCtrl::GetItemAtRow(int row) const
{
    // Mirrors FindRow, where the root is -1. Code that gets -1 meaning "no such row" must test for
    // it before calling, or it receives the root.
    if (row == -1)
        return const_cast<COXTreeItem*>(&m_root);
    return reinterpret_cast<COXTreeItem*>(GetItemData(row));
}

int COXTreeCtrl::InsertRow(int row, COXTreeItem* item)
{
    LVITEMW lv{};
    lv.mask = LVIF_TEXT | LVIF_PARAM;
    lv.iItem = row;
    // The row stores no text. The list view asks for it with LVN_GETDISPINFO, which OnChildNotify
    // answers from the item, so a changed label needs just a redraw.
    lv.pszText = LPSTR_TEXTCALLBACK;
    lv.lParam = reinterpret_cast<LPARAM>(item);
    // The list view returns the row it really used, which may differ from the one requested, so
    // the steps below go by the returned value.
    row = CListCtrl::InsertItem(&lv);
    if (row < 0)
        return -1;
    // Counting starts at 1 because column 0 is the item's own label, set up above.
    for (int i = 1; i < item->m_subItems.GetSize(); ++i)
        CListCtrl::SetItemText(row, i, LPSTR_TEXTCALLBACK);
    // The item may have received images or a state image before it had a row. SetItem copies them
    // to the row, which it finds with FindRow, so this has to follow the insertion.
    TVITEMW record{};
    if (item->m_item.iImage >= 0) {
        record.mask |= TVIF_IMAGE;
        record.iImage = item->m_item.iImage;
    }
    if (item->m_item.iSelectedImage >= 0) {
        record.mask |= TVIF_SELECTEDIMAGE;
        record.iSelectedImage = item->m_item.iSelectedImage;
    }
    if ((item->m_item.state & TVIS_STATEIMAGEMASK) != 0) {
        record.mask |= TVIF_STATE;
        // State and mask are the same bits, so the item's other state bits are left untouched.
        record.state = record.stateMask = item->m_item.state & TVIS_STATEIMAGEMASK;
    }
    if (record.mask != 0) {
        record.mask |= TVIF_HANDLE;
        record.hItem = item->Handle();
        SetItem(record);
    }
    return row;
}

BOOL COXTreeCtrl::InsertItemRow(COXTreeItem* item)
{
    // A count of 0 becomes 1, so the parent is known to have children. Other values stay,
    // including a negative callback value set by the caller.
    if (item->m_parent != nullptr && item->m_parent->m_item.cChildren == 0)
        item->m_parent->m_item.cChildren = 1;
    // An item inside a collapsed branch, or a hidden one, needs no row now. That counts as
    // success.
    if (item->HasCollapsedAncestor() || !item->IsShown())
        return TRUE;
    // The row goes below the nearest preceding item that is shown. Items that aren't shown are
    // stepped over, as they have no row to measure from.
    COXTreeItem* before = item->GetPrevInOrder();
    while (before != nullptr && before != &m_root && !before->IsShown())
        before = before->GetPrevInOrder();
    if (before == nullptr)
        return FALSE;
    // After the root the item takes row 0; after an item in row 4 it takes row 5.
    const int row = before == &m_root ? 0 : FindRow(before) + 1;
    return InsertRow(row, item) >= 0;
}

void COXTreeCtrl::LockRedraw()
{
    // Locks nest: ExpandItem or HideItem may run inside another locked operation, and only the
    // outermost pair switches drawing off and on. Each LockRedraw needs its UnlockRedraw on all
    // return paths.
    if (m_redrawLock++ == 0 && m_hWnd != nullptr)
        SendMessage(WM_SETREDRAW, FALSE, 0);
}

void COXTreeCtrl::UnlockRedraw()
{
    // The test for a positive count keeps a surplus unlock from driving it below zero. Whatever
    // changed under the lock wasn't painted, hence the full Invalidate.
    if (m_redrawLock > 0 && --m_redrawLock == 0 && m_hWnd != nullptr) {
        SendMessage(WM_SETREDRAW, TRUE, 0);
        Invalidate();
    }
}

// ---------------------------------------------------------------------------
// Notifications

LRESULT COXTreeCtrl::SendTreeNotify(UINT code, NMHDR* header)
{
    // Fills in the common header and sends the notification straight to the parent. The header is
    // the first member of the larger structures, so the parent can cast the pointer back. Without
    // a parent the result is 0, which ExpandItem takes as consent.
    header->hwndFrom = m_hWnd;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    header->code = code;
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return 0;
    return ::SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT COXTreeCtrl::NotifyItem(UINT code, COXTreeItem* item, UINT action)
{
    NMTREEVIEWW nm{};
    nm.action = action;
    // A copy of the record is sent, so what the parent writes into it doesn't reach the item. The
    // text pointer in it is still the item's own.
    nm.itemNew = item->m_item;
    nm.itemNew.mask |= TVIF_HANDLE;
    nm.itemNew.hItem = item->Handle();
    // As with a native tree view, a deletion describes the item in itemOld and leaves itemNew
    // empty.
    if (code == TVN_DELETEITEMW) {
        nm.itemOld = nm.itemNew;
        nm.itemNew = TVITEMW{};
    }
    return SendTreeNotify(code, &nm.hdr);
}

// ---------------------------------------------------------------------------
// Insertion, deletion, hiding, moving, expanding

HTREEITEM COXTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    // A null parent means the top level. TVI_FIRST and TVI_LAST name no item and make the
    // insertion fail.
    COXTreeItem* owner = GetItemFromHandle(parent == nullptr ? TVI_ROOT : parent);
    if (owner == nullptr)
        return nullptr;
    HTREEITEM position = after;
    // The sorted place is worked out from the text before the new item is linked in, so the item
    // isn't compared with itself.
    if (after == TVI_SORT)
        position = owner->FindSortedInsertPosition(text, TRUE);
    else if (after != TVI_FIRST && after != TVI_LAST && after != nullptr) {
        COXTreeItem* sibling = GetItemFromHandle(after);
        if (sibling == nullptr || sibling->m_parent != owner)
            position = TVI_LAST;  // not a child of this parent: append
    }
    auto* item = new COXTreeItem(text);
    // The button state is noted before the insertion, so the owner's row is redrawn only when its
    // button changes, typically with its first child.
    const BOOL hadButton = owner->NeedsButton();
    owner->AddChild(item, position);
    // The result isn't needed: the item belongs to the tree even if it has no row yet, and its
    // handle is returned either way.
    InsertItemRow(item);
    if (owner->NeedsButton() != hadButton && HasButtons()) {
        const int row = FindRow(owner);
        if (row >= 0)
            RedrawItems(row, row);
    }
    return item->Handle();
}

// Removes the rows of all descendants and leaves the tree links alone. Each row is looked up just
// before its deletion, because every deletion shifts the rows below it. Children are visited even
// if their parent has no row.
void COXTreeCtrl::DeleteRowsBelow(COXTreeItem* item)
{
    for (COXTreeItem* child = item->m_firstChild; child != nullptr; child = child->m_next) {
        DeleteRowsBelow(child);
        const int row = FindRow(child);
        if (row >= 0)
            CListCtrl::DeleteItem(row);
    }
}

BOOL COXTreeCtrl::DeleteItem(HTREEITEM h)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr)
        return FALSE;
    // Deleting the root empties the whole tree but keeps the root itself, which is a member. The
    // parent gets a single tree notification from here, with the root's handle, and no separate
    // one for each item.
    if (item == &m_root) {
        NMTREEVIEWW nm{};
        nm.itemOld.hItem = m_root.Handle();
        SendTreeNotify(TVN_DELETEITEMW, &nm.hdr);
        // The rows go before the items, since each row holds a pointer to its item. Without a
        // window there are no rows, and that counts as done.
        const BOOL done = m_hWnd != nullptr ? CListCtrl::DeleteAllItems() : TRUE;
        m_root.DeleteChildren();
        m_root.m_item.cChildren = 0;
        // The highlighted item has just been deleted, so its handle must not be kept.
        m_dropHighlighted = nullptr;
        return done;
    }
    // Hiding first takes away the rows of the item and its open branch while all links are still
    // in place.
    if (!HideItem(h, TRUE))
        return FALSE;
    COXTreeItem* parent = item->m_parent;
    // True when this is the parent's only child and the count is a plain 1. The parent is then
    // reset to a closed item without children; the root stays expanded. It must be done here,
    // because the sibling links can't be read after the delete.
    if (parent != nullptr && parent->m_firstChild == item && item->m_next == nullptr && parent->m_item.cChildren == 1) {
        parent->m_item.cChildren = 0;
        if (parent != &m_root) {
            parent->m_expanded = FALSE;
            parent->m_expandedOnce = FALSE;
        }
    }
    // The parent is told while the item still exists, so it can read the item's lParam and free
    // what belongs to it.
    NotifyItem(TVN_DELETEITEMW, item, 0);
    LockRedraw();
    DeleteRowsBelow(item);
    UnlockRedraw();
    // The highlight may lie anywhere in the branch being deleted. The test needs the item's links
    // and so comes before the delete.
    if (m_dropHighlighted != nullptr && item->IsSelfOrAncestorOf(COXTreeItem::FromHandle(m_dropHighlighted)))
        m_dropHighlighted = nullptr;
    delete item;
    // Relies on the delete having taken the item out of its parent's child list. A parent left
    // without children is redrawn because its button may have to go.
    if (parent != nullptr && parent->m_firstChild == nullptr) {
        const int row = FindRow(parent);
        if (row >= 0)
            RedrawItems(row, row);
    }
    return TRUE;
}

BOOL COXTreeCtrl::HideItem(HTREEITEM h, BOOL hide)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr || item == &m_root)
        return FALSE;
    // Both sides are reduced to true or false before comparing, since a BOOL may hold other
    // nonzero values. Nothing to change counts as success.
    if ((item->IsHidden() != FALSE) == (hide != FALSE))
        return TRUE;
    LockRedraw();
    // The neighbours are taken before the flag and rows change, while the item still has its old
    // place.
    HTREEITEM prevVisible = GetPrevVisibleItem(h);
    COXTreeItem* prevSibling = item->m_prev;
    item->SetHidden(hide);
    BOOL result = TRUE;
    bool changed = false;
    if (hide) {
        const int row = FindRow(item);
        if (row >= 0) {
            // The rows of the branch go first, then the item's own. m_expanded stays set, so
            // showing the item again also restores its open branch.
            if (item->m_expanded)
                item->RemoveChildRows(*this);
            result = CListCtrl::DeleteItem(FindRow(item));
            changed = result != FALSE;
        }
    } else if (item->IsShown()) {
        // Reached only if the item can be seen now. Below a collapsed parent just the flag
        // changes, and no row is made here.
        result = InsertItemRow(item);
        if (result && item->m_expanded)
            item->InsertChildRows(*this, FindRow(item) + 1);
        changed = result != FALSE;
    }
    // Tree lines run from the previous sibling down to this item, so the rows between them are
    // redrawn when the item appears or disappears.
    if (changed && prevSibling != nullptr && prevVisible != nullptr)
        RedrawItemRange(prevSibling->Handle(), prevVisible);
    UnlockRedraw();
    return result;
}

// Moves the item object itself, with its branch, within this control or into another one. No new
// item is made, so the handle stays valid.
BOOL COXTreeCtrl::MoveItem(HTREEITEM h, HTREEITEM newParent, HTREEITEM after, COXTreeCtrl* other)
{
    if (h == after)
        return TRUE;
    COXTreeCtrl* target = other != nullptr ? other : this;
    COXTreeItem* item = GetItemFromHandle(h);
    COXTreeItem* parent = target->GetItemFromHandle(newParent == nullptr ? TVI_ROOT : newParent);
    // An item can't go below itself or one of its descendants: the branch would be cut off from
    // the root and linked in a circle.
    if (item == nullptr || item == &m_root || parent == nullptr || item->IsSelfOrAncestorOf(parent))
        return FALSE;
    HTREEITEM position = after;
    // An anchor that isn't a child of the new parent gives no usable position, so the item is
    // appended, as in InsertItem.
    if (after != TVI_FIRST && after != TVI_LAST && after != nullptr) {
        COXTreeItem* sibling = target->GetItemFromHandle(after);
        if (sibling == nullptr || sibling->m_parent != parent)
            position = TVI_LAST;
    }
    LockRedraw();
    if (target != this)
        target->LockRedraw();
    const BOOL wasHidden = item->IsHidden();
    // The rows must be removed from this control under the old links; after Unlink they couldn't
    // be matched to the branch any more.
    if (!wasHidden)
        HideItem(h, TRUE);
    COXTreeItem* oldParent = item->m_parent;
    item->Unlink();
    // The old parent lost its last child. A count other than 1 was set by the caller and is kept.
    if (oldParent != nullptr && oldParent->m_firstChild == nullptr && oldParent->m_item.cChildren == 1)
        oldParent->m_item.cChildren = 0;
    parent->AddChild(item, position);
    if (parent->m_item.cChildren == 0)
        parent->m_item.cChildren = 1;
    // HideItem does nothing if the flag already has the wanted value. Marking the item hidden
    // first makes the next call build the rows in the target control.
    item->SetHidden(TRUE);
    target->HideItem(h, FALSE);
    if (target != this)
        target->UnlockRedraw();
    UnlockRedraw();
    return TRUE;
}

BOOL COXTreeCtrl::ExpandItem(HTREEITEM h, UINT code)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr)
        return FALSE;
    // A nonzero answer from the parent vetoes the change. The parent can also use this moment to
    // add the children of an item about to open.
    if (NotifyItem(TVN_ITEMEXPANDINGW, item, code) != 0)
        return FALSE;
    LockRedraw();
    const BOOL result = item->Expand(code, *this);
    UnlockRedraw();
    // The row is looked up after the change and redrawn because its button now looks different.
    // The root has no row and is skipped.
    const int row = FindRow(item);
    if (row >= 0)
        RedrawItems(row, row);
    // Sent whether or not Expand changed anything; the caller learns that from the return value.
    NotifyItem(TVN_ITEMEXPANDEDW, item, code);
    return result;
}

BOOL COXTreeCtrl::SortChildren(HTREEITEM h, int column, BOOL ascending, OXTREE_COMPARE compare, LPARAM sortParam)
{
    COXTreeItem* item = GetItemFromHandle(h == nullptr ? TVI_ROOT : h);
    if (item == nullptr)
        return FALSE;
    LockRedraw();
    const BOOL wasExpanded = item->m_expanded;
    // The rows aren't moved one by one: those of an open item are all removed, the children are
    // sorted, and the rows are inserted again in the new order.
    if (wasExpanded) {
        item->m_expanded = FALSE;
        item->RemoveChildRows(*this);
    }
    m_header.SetSortIndicator(column, ascending ? 1 : -1);
    HCURSOR oldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    OXTREE_COMPARE callback = compare;
    // The order of choice is the caller's function, then the one registered for the column, then
    // the default. A failed lookup leaves the pointer null, so the default is reached.
    if (callback == nullptr && !m_columnCompares.Lookup(column, callback))
        callback = m_defaultCompare;
    item->SortChildren(column, item != &m_root, ascending, callback, sortParam);
    if (wasExpanded) {
        item->m_expanded = TRUE;
        item->m_expandedOnce = TRUE;
        // For the root FindRow gives -1, so its children start at row 0; for an item in row 7 they
        // start at row 8. An item that isn't shown gets its flags back but no rows.
        if (item == &m_root || item->IsShown())
            item->InsertChildRows(*this, FindRow(item) + 1);
    }
    UnlockRedraw();
    ::SetCursor(oldCursor);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Item records

BOOL COXTreeCtrl::SetItem(TVITEMW& record)
{
    COXTreeItem* item = GetItemFromHandle(record.hItem);
    if (item == nullptr || item == &m_root)
        return FALSE;
    // record.mask is overwritten further down when the parent is asked about callbacks, so the
    // original request has to be saved.
    const UINT mask = record.mask;  // the row follows what the caller asked
    TVITEMW& own = item->m_item;
    if (mask & TVIF_IMAGE)
        own.iImage = record.iImage;
    if (mask & TVIF_TEXT)
        item->SetLabel(record.pszText);
    if (mask & TVIF_STATE) {
        // Only bits named in stateMask change. An own state of 0x22 with mask 0x02 and new state 0
        // becomes 0x20: deselected, but still expanded.
        own.state = (own.state & ~record.stateMask) | (record.state & record.stateMask);
        if ((record.stateMask & TVIS_OVERLAYMASK) && (record.state & TVIS_OVERLAYMASK))
            own.state |= TVIS_OVERLAYMASK;
    }
    if (mask & TVIF_PARAM)
        own.lParam = record.lParam;
    if (mask & TVIF_SELECTEDIMAGE)
        own.iSelectedImage = record.iSelectedImage;
    if (mask & TVIF_CHILDREN)
        own.cChildren = record.cChildren;
    // Setting a field to its callback value means the parent supplies it, so the parent is told
    // with TVN_SETDISPINFO which fields are concerned.
    UINT callbacks = 0;
    if ((mask & TVIF_TEXT) && record.pszText == LPSTR_TEXTCALLBACK)
        callbacks |= TVIF_TEXT;
    if ((mask & TVIF_IMAGE) && record.iImage == I_IMAGECALLBACK)
        callbacks |= TVIF_IMAGE;
    if ((mask & TVIF_SELECTEDIMAGE) && record.iSelectedImage == I_IMAGECALLBACK)
        callbacks |= TVIF_SELECTEDIMAGE;
    if (callbacks != 0) {
        record.mask = callbacks;
        NMTVDISPINFOW nm{};
        nm.item = record;
        SendTreeNotify(TVN_SETDISPINFOW, &nm.hdr);
    }
    // Images and state are stored in the row as well and must be copied there. Text isn't, because
    // the row asks for it when needed.
    const int row = FindRow(item);
    if (row >= 0 && (mask & (TVIF_IMAGE | TVIF_STATE))) {
        LVITEMW lv{};
        lv.iItem = row;
        if (mask & TVIF_IMAGE) {
            lv.mask |= LVIF_IMAGE;
            lv.iImage = record.iImage;
        }
        if (mask & TVIF_STATE) {
            // These bits have the same values as TVIS_ and LVIS_ flags and can be passed on
            // unchanged. TVIS_EXPANDED means nothing to a list row and is handled below.
            const UINT carried = TVIS_STATEIMAGEMASK | TVIS_SELECTED | TVIS_OVERLAYMASK | TVIS_CUT | TVIS_DROPHILITED;
            lv.mask |= LVIF_STATE;
            lv.stateMask = record.stateMask & carried;
            lv.state = own.state & lv.stateMask;
        }
        if (!CListCtrl::SetItem(&lv))
            return FALSE;
    }
    // Setting the expanded bit really opens or closes the item through ExpandItem, with its
    // notifications and the parent's veto.
    if ((mask & TVIF_STATE) && (record.stateMask & TVIS_EXPANDED))
        ExpandItem(item->Handle(), (record.state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
    // Keeps a single drop highlight: the previous item's is cleared before the new handle is
    // stored. The inner SetItemState passes a state of 0 and so doesn't enter this branch again.
    if ((mask & TVIF_STATE) && (record.stateMask & record.state & TVIS_DROPHILITED) && row >= 0 &&
        m_dropHighlighted != item->Handle()) {
        if (COXTreeItem* old = GetItemFromHandle(m_dropHighlighted))
            SetItemState(old->Handle(), 0, TVIS_DROPHILITED);
        m_dropHighlighted = item->Handle();
        UpdateWindow();
    }
    return TRUE;
}

BOOL COXTreeCtrl::GetItem(TVITEMW& record)
{
    COXTreeItem* item = GetItemFromHandle(record.hItem);
    if (item == nullptr)
        return FALSE;
    const TVITEMW& own = item->m_item;
    UINT callbacks = 0;
    if (record.mask & TVIF_TEXT) {
        // A callback label has no text here; it is noted and fetched from the parent at the end.
        if (own.pszText == LPSTR_TEXTCALLBACK)
            callbacks |= TVIF_TEXT;
        else if (own.pszText != nullptr && record.pszText != nullptr && record.cchTextMax > 0) {
            // A label longer than the buffer is cut, not lost.
            wcsncpy(record.pszText, own.pszText, static_cast<size_t>(record.cchTextMax - 1));
            // wcsncpy writes no terminator when it cuts the text. With a buffer of 10, at most 9
            // characters are copied and the tenth is the zero.
            record.pszText[record.cchTextMax - 1] = 0;
        }
    }
    if (record.mask & TVIF_IMAGE) {
        record.iImage = own.iImage;
        if (own.iImage == I_IMAGECALLBACK)
            callbacks |= TVIF_IMAGE;
    }
    if (record.mask & TVIF_SELECTEDIMAGE) {
        record.iSelectedImage = own.iSelectedImage;
        if (own.iSelectedImage == I_IMAGECALLBACK)
            callbacks |= TVIF_SELECTEDIMAGE;
    }
    if (record.mask & TVIF_PARAM)
        record.lParam = own.lParam;
    if (record.mask & TVIF_STATE) {
        // 0x63 is the sum of the four bits rebuilt below: 0x1 for the focus, 0x2 selected, 0x20
        // expanded and 0x40 expanded once. The stored copies may be out of date.
        UINT state = own.state & ~0x63u;
        const int row = FindRow(item);
        if (row >= 0) {
            // Selection and focus are read from the row, since the list view changes them by
            // itself on clicks and keys without going through SetItem.
            const UINT lv = CListCtrl::GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
            if (lv & LVIS_SELECTED)
                state |= TVIS_SELECTED;
            if (lv & LVIS_FOCUSED)
                state |= 0x1;
        }
        if (item->m_expanded)
            state |= TVIS_EXPANDED;
        if (item->m_expandedOnce)
            state |= TVIS_EXPANDEDONCE;
        // The refreshed state is stored back in the item, unmasked, while the caller gets only the
        // bits asked for.
        item->m_item.state = state;
        record.state = state & record.stateMask;
    }
    if (record.mask & TVIF_CHILDREN)
        record.cChildren = own.cChildren;
    if (callbacks != 0) {
        // The parent is asked just for the missing fields, with lParam to recognise the item by.
        // Its answer replaces the whole record, so afterwards mask names the callback fields and
        // pszText may point to the parent's own text instead of the caller's buffer.
        record.mask = callbacks;
        record.lParam = own.lParam;
        NMTVDISPINFOW nm{};
        nm.item = record;
        SendTreeNotify(TVN_GETDISPINFOW, &nm.hdr);
        record = nm.item;
    }
    return TRUE;
}

UINT COXTreeCtrl::GetItemState(HTREEITEM h, UINT mask)
{
    TVITEMW record{};
    record.mask = TVIF_STATE | TVIF_HANDLE;
    record.hItem = h;
    record.stateMask = mask;
    // An unknown handle gives 0, the same as an item with none of the bits set.
    return GetItem(record) ? record.state : 0;
}

BOOL COXTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask)
{
    TVITEMW record{};
    record.mask = TVIF_STATE | TVIF_HANDLE;
    record.hItem = h;
    record.state = state;
    record.stateMask = mask;
    // Goes through SetItem, so the expanded bit opens or closes the item and the drop highlight
    // moves from its former owner.
    return SetItem(record);
}

CString COXTreeCtrl::GetItemText(HTREEITEM h, int column)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr)
        return CString();
    if (column > 0)
        return item->GetSubItemText(column);
    TVITEMW record{};
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = h;
    // Emptied first, so that a label nobody fills in reads as empty and not as the text of an
    // earlier call. The buffer is shared between calls; the result is a copy.
    m_textBuffer[0] = 0;
    record.pszText = m_textBuffer;
    record.cchTextMax = static_cast<int>(sizeof(m_textBuffer) / sizeof(m_textBuffer[0]));
    GetItem(record);
    // record.pszText is read and not m_textBuffer, because a parent answering for a callback label
    // may have put in a pointer of its own.
    if (record.pszText == nullptr || record.pszText == LPSTR_TEXTCALLBACK)
        return CString();
    return CString(record.pszText);
}

BOOL COXTreeCtrl::SetItemText(HTREEITEM h, LPCWSTR text, int column)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr)
        return FALSE;
    if (column > 0) {
        const BOOL done = item->SetSubItemText(text, column);
        const int row = FindRow(item);
        if (done && row >= 0)
            RedrawItems(row, row);
        return done;
    }
    TVITEMW record{};
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = h;
    // The record's text field isn't const, hence the cast. LPSTR_TEXTCALLBACK may be passed too
    // and turns the label into one supplied by the parent.
    record.pszText = const_cast<LPWSTR>(text);
    const BOOL done = SetItem(record);
    const int row = FindRow(item);
    // SetItem doesn't pass text on to the row, so the redraw is what makes the new label appear.
    if (done && row >= 0)
        RedrawItems(row, row);
    return done;
}

BOOL COXTreeCtrl::SetSubItem(HTREEITEM h, int column, UINT mask, LPCWSTR text, int image, CFont* font,
                             COLORREF textColor, COLORREF backColor)
{
    COXTreeItem* item = GetItemFromHandle(h);
    // Column 0 is the item itself and has no sub-item record, so it is refused here.
    if (item == nullptr || item == &m_root || column <= 0)
        return FALSE;
    if (!item->SetSubItem(column, mask, text, image, font, textColor, backColor))
        return FALSE;
    const int row = FindRow(item);
    if (row >= 0)
        RedrawItems(row, row);
    return TRUE;
}

BOOL COXTreeCtrl::SetItemBackColor(HTREEITEM h, COLORREF colour, int column)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr)
        return FALSE;
    if (column == 0) {
        item->SetBackColor(colour);
    } else {
        // A colour can be set only for a cell that already has a sub-item; none is created here.
        COXTreeSubItem* sub = item->FindSubItem(column);
        if (sub == nullptr)
            return FALSE;
        sub->SetBackColor(colour);
    }
    const int row = FindRow(item);
    if (row >= 0)
        RedrawItems(row, row);
    return TRUE;
}

void COXTreeCtrl::SetEditList(HTREEITEM h, int mode, const CStringArray& list, int column)
{
    if (COXTreeItem* item = GetItemFromHandle(h))
        item->SetEditList(mode, list, column);
}

CStringArray* COXTreeCtrl::GetEditList(HTREEITEM h, int column)
{
    COXTreeItem* item = GetItemFromHandle(h);
    return item != nullptr ? item->GetEditList(column) : nullptr;
}

int COXTreeCtrl::GetStateImage(int row) const
{
    LVITEMW lv{};
    lv.mask = LVIF_IMAGE | LVIF_STATE;
    lv.iItem = row;
    lv.stateMask = LVIS_STATEIMAGEMASK;
    if (!SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)))
        return -1;
    // The state image sits in bits 12 to 15 and counts from 1, with 0 for none. 0x2000 gives 2 - 1
    // = 1, and no state image gives -1, the same as a failed query.
    return static_cast<int>((lv.state & LVIS_STATEIMAGEMASK) >> 12) - 1;
}

// ---------------------------------------------------------------------------
// Navigation and selection

BOOL COXTreeCtrl::ItemHasChildren(HTREEITEM h) const
{
    const COXTreeItem* item = GetItemFromHandle(h);
    return item != nullptr && item->HasChildren();
}

HTREEITEM COXTreeCtrl::GetChildItem(HTREEITEM h) const
{
    return GetNextItem(h, TVGN_CHILD);
}

HTREEITEM COXTreeCtrl::GetPrevSiblingItem(HTREEITEM h) const
{
    return GetNextItem(h, TVGN_PREVIOUS);
}

HTREEITEM COXTreeCtrl::GetParentItem(HTREEITEM h) const
{
    return GetNextItem(h, TVGN_PARENT);
}

HTREEITEM COXTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const
{
    const COXTreeItem* item = GetItemFromHandle(h);
    auto handle = [](const COXTreeItem* i) { return i != nullptr ? i->Handle() : nullptr; };
    // The test for a negative row is essential: GetItemAtRow turns -1 into the root, so "nothing
    // found" would come back as the root's handle.
    auto rowItem = [this](int row) { return row >= 0 ? GetItemAtRow(row)->Handle() : nullptr; };
    switch (code) {
    case TVGN_ROOT:
        // Goes up to the parent and down to its first child, so the answer is the first item among
        // h's siblings. The root has no parent and gives null.
        return (item == nullptr || item->m_parent == nullptr) ? nullptr : handle(item->m_parent->m_firstChild);
    case TVGN_NEXT: return item != nullptr ? handle(item->m_next) : nullptr;
    case TVGN_PREVIOUS: return item != nullptr ? handle(item->m_prev) : nullptr;
    case TVGN_PARENT: return item != nullptr ? handle(item->m_parent) : nullptr;
    case TVGN_CHILD: return item != nullptr ? handle(item->m_firstChild) : nullptr;
    case TVGN_FIRSTVISIBLE: return GetItemCount() > 0 ? rowItem(GetTopIndex()) : nullptr;
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(h, FALSE);
    case TVGN_PREVIOUSVISIBLE: return GetPrevVisibleItem(h, FALSE);
    // Searches the rows after the given item. For null or the root FindRow gives -1, which makes
    // the search start at the first row.
    case TVGN_DROPHILITE: return rowItem(CListCtrl::GetNextItem(FindRow(item), LVNI_DROPHILITED));
    case TVGN_CARET: {
        const int row = CListCtrl::GetNextItem(-1, LVNI_FOCUSED);
        // The focused row counts as the caret only while it is also selected; otherwise there is
        // no caret item.
        if (row < 0 || !(CListCtrl::GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            return nullptr;
        return rowItem(row);
    }
    case TVGN_OXFIRSTSELECTED: return rowItem(CListCtrl::GetNextItem(-1, LVNI_SELECTED));
    case TVGN_OXNEXTSELECTED: return rowItem(CListCtrl::GetNextItem(FindRow(item), LVNI_SELECTED));
    default: return nullptr;
    }
}

// The next (or previous) item in shown order that has a row; with onScreen,
// only when that row shows in the client area.
HTREEITEM COXTreeCtrl::VisibleNeighbour(HTREEITEM h, BOOL onScreen, bool forward) const
{
    const COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr)
        return nullptr;
    auto step = [forward](const COXTreeItem* from) {
        return forward ? from->GetNextInOrder() : from->GetPrevInOrder();
    };
    // Items without a row, in collapsed or hidden branches, are passed over, and so is the root on
    // the way back.
    for (COXTreeItem* other = step(item); other != nullptr; other = step(other)) {
        const int row = FindRow(other);
        if (row < 0)
            continue;
        if (onScreen) {
            CRect r, top, client;
            CListCtrl::GetItemRect(row, &r, LVIR_BOUNDS);
            // The upper limit is the top row's edge and not 0, because the column header covers
            // the top of the client area.
            CListCtrl::GetItemRect(GetTopIndex(), &top, LVIR_BOUNDS);
            GetClientRect(&client);
            const bool in =
                (r.top >= top.top && r.top <= client.bottom) || (r.bottom >= top.top && r.bottom <= client.bottom);
            // The first neighbour with a row settles the answer. If it is off screen the result is
            // null, and the walk doesn't go on to a farther item.
            return in ? other->Handle() : nullptr;
        }
        return other->Handle();
    }
    return nullptr;
}

HTREEITEM COXTreeCtrl::GetNextVisibleItem(HTREEITEM h, BOOL onScreen) const
{
    return VisibleNeighbour(h, onScreen, true);
}

HTREEITEM COXTreeCtrl::GetPrevVisibleItem(HTREEITEM h, BOOL onScreen) const
{
    return VisibleNeighbour(h, onScreen, false);
}

BOOL COXTreeCtrl::Select(HTREEITEM h, UINT code)
{
    if (code == TVGN_FIRSTVISIBLE)
        return FALSE;
    auto clearDrop = [this] {
        if (COXTreeItem* old = GetItemFromHandle(m_dropHighlighted))
            SetItemState(old->Handle(), 0, TVIS_DROPHILITED);
        m_dropHighlighted = nullptr;
        UpdateWindow();
    };
    // A null handle clears instead of selecting. For the caret the first selected item is
    // deselected until none is left; the loop stops if one can't be changed, as it would otherwise
    // get the same item for ever.
    if (h == nullptr) {
        if (code == TVGN_DROPHILITE)
            clearDrop();
        else if (code == TVGN_CARET)
            for (HTREEITEM s = GetFirstSelectedItem(); s != nullptr; s = GetFirstSelectedItem())
                if (!SetItemState(s, 0, TVIS_SELECTED))
                    break;
        return TRUE;
    }
    // The root has no row to select or highlight. A drop request still clears the old highlight,
    // but the result is FALSE.
    if (h == TVI_ROOT) {
        if (code == TVGN_DROPHILITE)
            clearDrop();
        return FALSE;
    }
    COXTreeItem* item = GetItemFromHandle(h);
    // The former highlight needn't be cleared here: SetItem does that when the new one is set.
    if (code == TVGN_DROPHILITE)
        return SetItemState(h, TVIS_DROPHILITED, TVIS_DROPHILITED);
    if (code == TVGN_CARET) {
        const int row = FindRow(item);
        // An item without a row can't take the caret. Its parents aren't opened here;
        // EnsureVisible does that.
        if (row < 0)
            return FALSE;
        return CListCtrl::SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED) &&
               SetItemState(h, TVIS_SELECTED, TVIS_SELECTED);
    }
    return FALSE;
}

BOOL COXTreeCtrl::EnsureVisible(HTREEITEM h)
{
    COXTreeItem* item = GetItemFromHandle(h);
    if (item == nullptr || item == &m_root)
        return FALSE;
    if (!item->IsShown()) {
        if (item->IsHidden())
            item->SetHidden(FALSE);
        CArray<COXTreeItem*, COXTreeItem*> collapsed;
        // Collects the closed ancestors from the inside out and unhides hidden ones. It can stop
        // at the first ancestor that is both shown and open.
        for (COXTreeItem* up = item->m_parent; up != nullptr && up != &m_root; up = up->m_parent) {
            if (up->IsShown() && up->m_expanded)
                break;
            if (up->IsHidden())
                up->SetHidden(FALSE);
            if (!up->m_expanded)
                collapsed.Add(up);
        }
        // Expansion runs from the outermost inwards, so each item already has its row when its
        // children's rows are added. With A above B above the item, both closed, the list is B, A
        // and the calls are A, then B.
        for (INT_PTR i = collapsed.GetSize() - 1; i >= 0; --i)
            ExpandItem(collapsed[i]->Handle(), TVE_EXPAND);
        // An item that was only hidden gets its row back too.
        if (item->IsShown() && FindRow(item) < 0) {
            InsertItemRow(item);
            if (item->m_expanded)
                item->InsertChildRows(*this, FindRow(item) + 1);
        }
    }
    const int row = FindRow(item);
    // FALSE asks for the whole row to be in view, not just part of it. If the parent vetoed an
    // expansion there may be no row, and the method fails.
    return row >= 0 ? CListCtrl::EnsureVisible(row, FALSE) : FALSE;
}

BOOL COXTreeCtrl::RedrawItemRange(HTREEITEM first, HTREEITEM last)
{
    const int a = FindRow(GetItemFromHandle(first));
    const int b = FindRow(GetItemFromHandle(last));
    if (a < 0 || b < 0)
        return FALSE;
    // The two items may come in either order; RedrawItems gets the smaller row first.
    return RedrawItems(a < b ? a : b, a < b ? b : a);
}

BOOL COXTreeCtrl::GetItemRect(HTREEITEM h, LPRECT rect, BOOL textOnly)
{
    COXTreeItem* item = GetItemFromHandle(h);
    const int row = FindRow(item);
    // Items in closed or hidden branches have no place on screen and fail here, as does the root.
    if (row < 0)
        return FALSE;
    if (!CListCtrl::GetItemRect(row, rect, LVIR_BOUNDS))
        return FALSE;
    if (textOnly) {
        CRect label;
        if (!GetItemPartRect(3, item, label))
            return FALSE;
        *rect = label;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Messages

LRESULT COXTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Item tips go on with the first message after the style asks for them.
    if (m_itemTipPending && (m_exStyle & TVOXS_ITEMTIPS) && !m_itemTip.IsHooked() && message != WM_NCDESTROY &&
        message != WM_DESTROY) {
        // Cleared before Attach, so a message that arrives during the attaching doesn't start it a
        // second time. A window being destroyed is excluded by the test above.
        m_itemTipPending = FALSE;
        m_itemTip.Attach(this);
    }
    switch (message) {
    case WM_ITEMTIP_GETINFO: return GetItemTipInfo(wParam, reinterpret_cast<COXItemTipInfo*>(lParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (::GetFocus() != m_hWnd)
            SetFocus();
        break;
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
            // Only the high word is taken over. The low word of the new style holds list-view
            // bits, which would be misread as tree styles.
            m_treeStyle = (m_treeStyle & 0xFFFF) | (change->styleNew & 0xFFFF0000);
        }
        break;
    case WM_TREE_FITCOLUMNS: return FitColumns();
    case WM_SIZE: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        // Posted rather than called, so the columns are fitted after the size change has been
        // fully handled.
        if (m_exStyle & TVOXS_KEEPCOLUMNSIZE)
            PostMessage(WM_TREE_FITCOLUMNS, 0, 0);
        return result;
    }
    case WM_LBUTTONDOWN: {
        if (::GetFocus() != m_hWnd)
            SetFocus();
        const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        m_lastClick = point;
        UINT flags = 0;
        const int row = HitTest(point, &flags);
        // A click beside the rows reaches the list view only with multiple selection. With single
        // selection it is swallowed, so the selection stays as it is.
        if (row < 0) {
            if (m_exStyle & TVOXS_MULTISEL)
                return CListCtrl::WindowProc(message, wParam, lParam);
            return 0;
        }
        // A click on the button toggles the branch and goes no further, so it doesn't select the
        // item.
        if (flags & TVHT_ONITEMBUTTON) {
            ExpandItem(GetItemAtRow(row)->Handle(), TVE_TOGGLE);
            return 0;
        }
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONDBLCLK: {
        if (::GetFocus() != m_hWnd)
            SetFocus();
        const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        UINT flags = 0;
        const int row = HitTest(point, &flags);
        // A double click also works to the right of the label. It is passed on afterwards so that
        // the list view still handles it. On a button the first click has already toggled the
        // branch, and this one toggles it back.
        if (row >= 0 && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_TORIGHT))) {
            ExpandItem(GetItemAtRow(row)->Handle(), TVE_TOGGLE);
            return CListCtrl::WindowProc(message, wParam, lParam);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        UINT flags = 0;
        // Right and middle clicks beside the rows are swallowed, so they can't change the
        // selection.
        if (HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &flags) >= 0)
            return CListCtrl::WindowProc(message, wParam, lParam);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_CONTROL:
        case VK_MENU: return 0;
        // Rows are in shown order, so the list view's own vertical movement suits the tree. Other
        // keys go to OnKeyDown and don't reach the list view from here.
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN: return CListCtrl::WindowProc(message, wParam, lParam);
        default: OnKeyDown(static_cast<UINT>(wParam)); return 0;
        }
    // The list view doesn't see typed characters, so its own search by letters doesn't compete
    // with OnTypeAhead.
    case WM_CHAR: OnTypeAhead(static_cast<WCHAR>(wParam)); return 0;
    case WM_TIMER:
        // The pause between keystrokes has run out; the next character starts a new search text.
        if (wParam == SEARCH_TIMER) {
            m_searchText.Empty();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        // The header is a child of this window, so its owner-draw requests arrive here and are
        // handed to it.
        if (dis != nullptr && dis->hwndItem == m_header.m_hWnd && m_header.m_hWnd != nullptr) {
            m_header.DrawItem(dis);
            return TRUE;
        }
        break;
    }
    case WM_PARENTNOTIFY: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        // The list view may create its header after InitTree has run; this catches it as soon as
        // it exists.
        if (LOWORD(wParam) == WM_CREATE)
            AttachHeader();
        return result;
    }
    case WM_DESTROY:
        // The header is released while it still exists. That also clears its handle, so
        // AttachHeader can work again for a later window.
        if (m_header.m_hWnd != nullptr)
            m_header.UnsubclassWindow();
        if (m_searchTimer != 0) {
            KillTimer(m_searchTimer);
            m_searchTimer = 0;
        }
        break;
    default: break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// MFC hands the list view's own notifications back here before the parent gets them. TRUE ends the
// handling; FALSE lets the parent have them too.
BOOL COXTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->hwndFrom == m_hWnd && hdr->code == LVN_BEGINLABELEDITW)
            return OnBeginLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(lParam), pResult);
        if (hdr->hwndFrom == m_hWnd && hdr->code == LVN_ENDLABELEDITW) {
            OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(lParam));
            return FALSE;  // the parent hears of it too
        }
        if (hdr->hwndFrom == m_hWnd && hdr->code == LVN_GETDISPINFOW) {
            // The rows' texts are the items': a reader of the list view
            // (LVM_GETITEMTEXT, from this process or another) gets them too.
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            COXTreeItem* item = GetItemAtRow(info->item.iItem);
            if ((info->item.mask & LVIF_TEXT) && item != nullptr && info->item.pszText != nullptr &&
                info->item.cchTextMax > 0) {
                // Column 0 may be a callback label, in which case GetItemText asks the parent with
                // a tree notification. A text too long for the buffer is cut, with its terminator.
                const CString text = GetItemText(item->Handle(), info->item.iSubItem);
                wcsncpy_s(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), text, _TRUNCATE);
            }
            if (pResult != nullptr)
                *pResult = 0;
            // The parent isn't asked as well: it knows the tree's notifications, and the answer is
            // already complete.
            return TRUE;
        }
        if (hdr->hwndFrom == m_hWnd && (hdr->code == NM_SETFOCUS || hdr->code == NM_KILLFOCUS)) {
            // Selection colours depend on the focus.
            for (int row = CListCtrl::GetNextItem(-1, LVNI_SELECTED); row >= 0;
                 row = CListCtrl::GetNextItem(row, LVNI_SELECTED))
                RedrawItems(row, row);
            if (pResult != nullptr)
                *pResult = 0;
            return FALSE;
        }
    }
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // A whole line of the list's font above the grid line: the list
        // view's own measure leaves the descenders of "g" and "_" under it.
        const int line = TextLineHeight() + 2;
        if (static_cast<int>(mis->itemHeight) < line)
            mis->itemHeight = static_cast<UINT>(line);
        // The first measured height becomes the lower limit for later ones. After a first 18, a
        // later 17 is raised to 18, while 20 is accepted and the limit stays at 18.
        if (m_itemHeight == 0)
            m_itemHeight = static_cast<int>(mis->itemHeight);
        else if (static_cast<int>(mis->itemHeight) < m_itemHeight)
            mis->itemHeight = static_cast<UINT>(m_itemHeight);
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}
