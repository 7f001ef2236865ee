#include "oxctl/tree/OXTreeCtrl.h"

#include <windowsx.h>
#undef SubclassWindow

#include <algorithm>
#include <cwchar>

IMPLEMENT_DYNAMIC(COXTreeCtrl, CListCtrl)

COXTreeCtrl::COXTreeCtrl()
{
    m_root.m_expanded = TRUE;
    m_root.m_expandedOnce = TRUE;
}

COXTreeCtrl::~COXTreeCtrl()
{
    m_root.DeleteChildren();
}

// ---------------------------------------------------------------------------
// Creation and styles

BOOL COXTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle)
{
    m_treeStyle = LOWORD(style);
    m_exStyle = exStyle;
    DWORD list = LVS_REPORT | LVS_OWNERDRAWFIXED;
    if (style & TVS_SHOWSELALWAYS)
        list |= LVS_SHOWSELALWAYS;
    if (style & TVS_EDITLABELS)
        list |= LVS_EDITLABELS;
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
    DWORD window = style & 0xFFFF0000;
    if (!(exStyle & TVOXS_NOSCROLL))
        window |= WS_HSCROLL | WS_VSCROLL;
    if (!CListCtrl::Create(window | list, rect, parent, id))
        return FALSE;
    m_treeStyle = (m_treeStyle & 0xFFFF) | (GetStyle() & 0xFFFF0000);
    return InitTree();
}

void COXTreeCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    if (IsCreatingThisWindow())
        return;
    InitTree();
    const DWORD style = GetStyle();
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
    if (style & LVS_SHAREIMAGELISTS)
        m_exStyle |= TVOXS_SHAREIMAGELISTS;
    else
        m_exStyle &= ~TVOXS_SHAREIMAGELISTS;
    m_exStyle |= TVOXS_ITEMTIPS;
}

BOOL COXTreeCtrl::InitTree()
{
    if (m_initialised)
        return TRUE;
    if (m_linePen.m_hObject == nullptr) {
        LOGBRUSH brush = {BS_SOLID, GetSysColor(COLOR_BTNSHADOW), 0};
        if (!m_linePen.CreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush) &&
            !m_linePen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)))
            return FALSE;
    }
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
    if (m_header.m_hWnd != nullptr)
        return;
    HWND header = ::GetDlgItem(m_hWnd, 0);
    WCHAR name[32] = {};
    if (header != nullptr && ::GetClassNameW(header, name, 32) > 0 && _wcsicmp(name, WC_HEADERW) == 0)
        m_header.SubclassWindow(header);
}

void COXTreeCtrl::PostNcDestroy()
{
    m_itemTipPending = TRUE;
    m_initialised = FALSE;
    CListCtrl::PostNcDestroy();
}

BOOL COXTreeCtrl::ModifyTreeStyle(DWORD remove, DWORD add, UINT flags)
{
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
    return parent != nullptr && parent->SendMessage(WM_TREE_ISPROPERTYWND, 0, 0) != 0;
}

int COXTreeCtrl::GetItemIndent(const COXTreeItem* item) const
{
    const bool rootLines = (m_treeStyle & (TVS_HASLINES | TVS_HASBUTTONS)) != 0 && HasLinesAtRoot();
    if (IsPropertyMode())
        return rootLines ? m_indent : 0;
    int level = item->GetLevel();
    if (!rootLines)
        --level;
    return m_indent * level;
}

// ---------------------------------------------------------------------------
// Handles and rows

COXTreeItem* COXTreeCtrl::GetItemFromHandle(HTREEITEM h) const
{
    if (h == TVI_ROOT)
        return const_cast<COXTreeItem*>(&m_root);
    if (h == TVI_FIRST || h == TVI_LAST || h == nullptr)
        return nullptr;
    return COXTreeItem::FromHandle(h);
}

int COXTreeCtrl::FindRow(const COXTreeItem* item) const
{
    if (item == nullptr || item == &m_root)
        return -1;
    // Row work walks neighbouring rows: look near the last row found before
    // searching the whole list.
    const int count = GetItemCount();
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
    if (row == -1)
        return const_cast<COXTreeItem*>(&m_root);
    return reinterpret_cast<COXTreeItem*>(GetItemData(row));
}

int COXTreeCtrl::InsertRow(int row, COXTreeItem* item)
{
    LVITEMW lv{};
    lv.mask = LVIF_TEXT | LVIF_PARAM;
    lv.iItem = row;
    lv.pszText = LPSTR_TEXTCALLBACK;
    lv.lParam = reinterpret_cast<LPARAM>(item);
    row = CListCtrl::InsertItem(&lv);
    if (row < 0)
        return -1;
    for (int i = 1; i < item->m_subItems.GetSize(); ++i)
        CListCtrl::SetItemText(row, i, LPSTR_TEXTCALLBACK);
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
    if (item->m_parent != nullptr && item->m_parent->m_item.cChildren == 0)
        item->m_parent->m_item.cChildren = 1;
    if (item->HasCollapsedAncestor() || !item->IsShown())
        return TRUE;
    COXTreeItem* before = item->GetPrevInOrder();
    while (before != nullptr && before != &m_root && !before->IsShown())
        before = before->GetPrevInOrder();
    if (before == nullptr)
        return FALSE;
    const int row = before == &m_root ? 0 : FindRow(before) + 1;
    return InsertRow(row, item) >= 0;
}

void COXTreeCtrl::LockRedraw()
{
    if (m_redrawLock++ == 0 && m_hWnd != nullptr)
        SendMessage(WM_SETREDRAW, FALSE, 0);
}

void COXTreeCtrl::UnlockRedraw()
{
    if (m_redrawLock > 0 && --m_redrawLock == 0 && m_hWnd != nullptr) {
        SendMessage(WM_SETREDRAW, TRUE, 0);
        Invalidate();
    }
}

// ---------------------------------------------------------------------------
// Notifications

LRESULT COXTreeCtrl::SendTreeNotify(UINT code, NMHDR* header)
{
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
    nm.itemNew = item->m_item;
    nm.itemNew.mask |= TVIF_HANDLE;
    nm.itemNew.hItem = item->Handle();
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
    COXTreeItem* owner = GetItemFromHandle(parent == nullptr ? TVI_ROOT : parent);
    if (owner == nullptr)
        return nullptr;
    HTREEITEM position = after;
    if (after == TVI_SORT)
        position = owner->FindSortedInsertPosition(text, TRUE);
    else if (after != TVI_FIRST && after != TVI_LAST && after != nullptr) {
        COXTreeItem* sibling = GetItemFromHandle(after);
        if (sibling == nullptr || sibling->m_parent != owner)
            position = TVI_LAST;  // not a child of this parent: append
    }
    auto* item = new COXTreeItem(text);
    const BOOL hadButton = owner->NeedsButton();
    owner->AddChild(item, position);
    InsertItemRow(item);
    if (owner->NeedsButton() != hadButton && HasButtons()) {
        const int row = FindRow(owner);
        if (row >= 0)
            RedrawItems(row, row);
    }
    return item->Handle();
}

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
    if (item == &m_root) {
        NMTREEVIEWW nm{};
        nm.itemOld.hItem = m_root.Handle();
        SendTreeNotify(TVN_DELETEITEMW, &nm.hdr);
        const BOOL done = m_hWnd != nullptr ? CListCtrl::DeleteAllItems() : TRUE;
        m_root.DeleteChildren();
        m_root.m_item.cChildren = 0;
        m_dropHighlighted = nullptr;
        return done;
    }
    if (!HideItem(h, TRUE))
        return FALSE;
    COXTreeItem* parent = item->m_parent;
    if (parent != nullptr && parent->m_firstChild == item && item->m_next == nullptr && parent->m_item.cChildren == 1) {
        parent->m_item.cChildren = 0;
        if (parent != &m_root) {
            parent->m_expanded = FALSE;
            parent->m_expandedOnce = FALSE;
        }
    }
    NotifyItem(TVN_DELETEITEMW, item, 0);
    LockRedraw();
    DeleteRowsBelow(item);
    UnlockRedraw();
    if (m_dropHighlighted != nullptr && item->IsSelfOrAncestorOf(COXTreeItem::FromHandle(m_dropHighlighted)))
        m_dropHighlighted = nullptr;
    delete item;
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
    if ((item->IsHidden() != FALSE) == (hide != FALSE))
        return TRUE;
    LockRedraw();
    HTREEITEM prevVisible = GetPrevVisibleItem(h);
    COXTreeItem* prevSibling = item->m_prev;
    item->SetHidden(hide);
    BOOL result = TRUE;
    bool changed = false;
    if (hide) {
        const int row = FindRow(item);
        if (row >= 0) {
            if (item->m_expanded)
                item->RemoveChildRows(*this);
            result = CListCtrl::DeleteItem(FindRow(item));
            changed = result != FALSE;
        }
    } else if (item->IsShown()) {
        result = InsertItemRow(item);
        if (result && item->m_expanded)
            item->InsertChildRows(*this, FindRow(item) + 1);
        changed = result != FALSE;
    }
    if (changed && prevSibling != nullptr && prevVisible != nullptr)
        RedrawItemRange(prevSibling->Handle(), prevVisible);
    UnlockRedraw();
    return result;
}

BOOL COXTreeCtrl::MoveItem(HTREEITEM h, HTREEITEM newParent, HTREEITEM after, COXTreeCtrl* other)
{
    if (h == after)
        return TRUE;
    COXTreeCtrl* target = other != nullptr ? other : this;
    COXTreeItem* item = GetItemFromHandle(h);
    COXTreeItem* parent = target->GetItemFromHandle(newParent == nullptr ? TVI_ROOT : newParent);
    if (item == nullptr || item == &m_root || parent == nullptr || item->IsSelfOrAncestorOf(parent))
        return FALSE;
    HTREEITEM position = after;
    if (after != TVI_FIRST && after != TVI_LAST && after != nullptr) {
        COXTreeItem* sibling = target->GetItemFromHandle(after);
        if (sibling == nullptr || sibling->m_parent != parent)
            position = TVI_LAST;
    }
    LockRedraw();
    if (target != this)
        target->LockRedraw();
    const BOOL wasHidden = item->IsHidden();
    if (!wasHidden)
        HideItem(h, TRUE);
    COXTreeItem* oldParent = item->m_parent;
    item->Unlink();
    if (oldParent != nullptr && oldParent->m_firstChild == nullptr && oldParent->m_item.cChildren == 1)
        oldParent->m_item.cChildren = 0;
    parent->AddChild(item, position);
    if (parent->m_item.cChildren == 0)
        parent->m_item.cChildren = 1;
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
    if (NotifyItem(TVN_ITEMEXPANDINGW, item, code) != 0)
        return FALSE;
    LockRedraw();
    const BOOL result = item->Expand(code, *this);
    UnlockRedraw();
    const int row = FindRow(item);
    if (row >= 0)
        RedrawItems(row, row);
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
    if (wasExpanded) {
        item->m_expanded = FALSE;
        item->RemoveChildRows(*this);
    }
    m_header.SetSortIndicator(column, ascending ? 1 : -1);
    HCURSOR oldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    OXTREE_COMPARE callback = compare;
    if (callback == nullptr && !m_columnCompares.Lookup(column, callback))
        callback = m_defaultCompare;
    item->SortChildren(column, item != &m_root, ascending, callback, sortParam);
    if (wasExpanded) {
        item->m_expanded = TRUE;
        item->m_expandedOnce = TRUE;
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
    const UINT mask = record.mask;  // the row follows what the caller asked
    TVITEMW& own = item->m_item;
    if (mask & TVIF_IMAGE)
        own.iImage = record.iImage;
    if (mask & TVIF_TEXT)
        item->SetLabel(record.pszText);
    if (mask & TVIF_STATE) {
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
    const int row = FindRow(item);
    if (row >= 0 && (mask & (TVIF_IMAGE | TVIF_STATE))) {
        LVITEMW lv{};
        lv.iItem = row;
        if (mask & TVIF_IMAGE) {
            lv.mask |= LVIF_IMAGE;
            lv.iImage = record.iImage;
        }
        if (mask & TVIF_STATE) {
            const UINT carried = TVIS_STATEIMAGEMASK | TVIS_SELECTED | TVIS_OVERLAYMASK | TVIS_CUT | TVIS_DROPHILITED;
            lv.mask |= LVIF_STATE;
            lv.stateMask = record.stateMask & carried;
            lv.state = own.state & lv.stateMask;
        }
        if (!CListCtrl::SetItem(&lv))
            return FALSE;
    }
    if ((mask & TVIF_STATE) && (record.stateMask & TVIS_EXPANDED))
        ExpandItem(item->Handle(), (record.state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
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
        if (own.pszText == LPSTR_TEXTCALLBACK)
            callbacks |= TVIF_TEXT;
        else if (own.pszText != nullptr && record.pszText != nullptr && record.cchTextMax > 0) {
            // A label longer than the buffer is cut, not lost.
            wcsncpy(record.pszText, own.pszText, static_cast<size_t>(record.cchTextMax - 1));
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
        UINT state = own.state & ~0x63u;
        const int row = FindRow(item);
        if (row >= 0) {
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
        item->m_item.state = state;
        record.state = state & record.stateMask;
    }
    if (record.mask & TVIF_CHILDREN)
        record.cChildren = own.cChildren;
    if (callbacks != 0) {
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
    return GetItem(record) ? record.state : 0;
}

BOOL COXTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask)
{
    TVITEMW record{};
    record.mask = TVIF_STATE | TVIF_HANDLE;
    record.hItem = h;
    record.state = state;
    record.stateMask = mask;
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
    m_textBuffer[0] = 0;
    record.pszText = m_textBuffer;
    record.cchTextMax = static_cast<int>(sizeof(m_textBuffer) / sizeof(m_textBuffer[0]));
    GetItem(record);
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
    record.pszText = const_cast<LPWSTR>(text);
    const BOOL done = SetItem(record);
    const int row = FindRow(item);
    if (done && row >= 0)
        RedrawItems(row, row);
    return done;
}

BOOL COXTreeCtrl::SetSubItem(HTREEITEM h, int column, UINT mask, LPCWSTR text, int image, CFont* font,
                             COLORREF textColor, COLORREF backColor)
{
    COXTreeItem* item = GetItemFromHandle(h);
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
    auto rowItem = [this](int row) { return row >= 0 ? GetItemAtRow(row)->Handle() : nullptr; };
    switch (code) {
    case TVGN_ROOT:
        return (item == nullptr || item->m_parent == nullptr) ? nullptr : handle(item->m_parent->m_firstChild);
    case TVGN_NEXT: return item != nullptr ? handle(item->m_next) : nullptr;
    case TVGN_PREVIOUS: return item != nullptr ? handle(item->m_prev) : nullptr;
    case TVGN_PARENT: return item != nullptr ? handle(item->m_parent) : nullptr;
    case TVGN_CHILD: return item != nullptr ? handle(item->m_firstChild) : nullptr;
    case TVGN_FIRSTVISIBLE: return GetItemCount() > 0 ? rowItem(GetTopIndex()) : nullptr;
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(h, FALSE);
    case TVGN_PREVIOUSVISIBLE: return GetPrevVisibleItem(h, FALSE);
    case TVGN_DROPHILITE: return rowItem(CListCtrl::GetNextItem(FindRow(item), LVNI_DROPHILITED));
    case TVGN_CARET: {
        const int row = CListCtrl::GetNextItem(-1, LVNI_FOCUSED);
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
    for (COXTreeItem* other = step(item); other != nullptr; other = step(other)) {
        const int row = FindRow(other);
        if (row < 0)
            continue;
        if (onScreen) {
            CRect r, top, client;
            CListCtrl::GetItemRect(row, &r, LVIR_BOUNDS);
            CListCtrl::GetItemRect(GetTopIndex(), &top, LVIR_BOUNDS);
            GetClientRect(&client);
            const bool in =
                (r.top >= top.top && r.top <= client.bottom) || (r.bottom >= top.top && r.bottom <= client.bottom);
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
    if (h == nullptr) {
        if (code == TVGN_DROPHILITE)
            clearDrop();
        else if (code == TVGN_CARET)
            for (HTREEITEM s = GetFirstSelectedItem(); s != nullptr; s = GetFirstSelectedItem())
                if (!SetItemState(s, 0, TVIS_SELECTED))
                    break;
        return TRUE;
    }
    if (h == TVI_ROOT) {
        if (code == TVGN_DROPHILITE)
            clearDrop();
        return FALSE;
    }
    COXTreeItem* item = GetItemFromHandle(h);
    if (code == TVGN_DROPHILITE)
        return SetItemState(h, TVIS_DROPHILITED, TVIS_DROPHILITED);
    if (code == TVGN_CARET) {
        const int row = FindRow(item);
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
        for (COXTreeItem* up = item->m_parent; up != nullptr && up != &m_root; up = up->m_parent) {
            if (up->IsShown() && up->m_expanded)
                break;
            if (up->IsHidden())
                up->SetHidden(FALSE);
            if (!up->m_expanded)
                collapsed.Add(up);
        }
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
    return row >= 0 ? CListCtrl::EnsureVisible(row, FALSE) : FALSE;
}

BOOL COXTreeCtrl::RedrawItemRange(HTREEITEM first, HTREEITEM last)
{
    const int a = FindRow(GetItemFromHandle(first));
    const int b = FindRow(GetItemFromHandle(last));
    if (a < 0 || b < 0)
        return FALSE;
    return RedrawItems(a < b ? a : b, a < b ? b : a);
}

BOOL COXTreeCtrl::GetItemRect(HTREEITEM h, LPRECT rect, BOOL textOnly)
{
    COXTreeItem* item = GetItemFromHandle(h);
    const int row = FindRow(item);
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
            m_treeStyle = (m_treeStyle & 0xFFFF) | (change->styleNew & 0xFFFF0000);
        }
        break;
    case WM_TREE_FITCOLUMNS: return FitColumns();
    case WM_SIZE: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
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
        if (row < 0) {
            if (m_exStyle & TVOXS_MULTISEL)
                return CListCtrl::WindowProc(message, wParam, lParam);
            return 0;
        }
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
        if (row >= 0 && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_TORIGHT))) {
            ExpandItem(GetItemAtRow(row)->Handle(), TVE_TOGGLE);
            return CListCtrl::WindowProc(message, wParam, lParam);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        UINT flags = 0;
        if (HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &flags) >= 0)
            return CListCtrl::WindowProc(message, wParam, lParam);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_CONTROL:
        case VK_MENU: return 0;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN: return CListCtrl::WindowProc(message, wParam, lParam);
        default: OnKeyDown(static_cast<UINT>(wParam)); return 0;
        }
    case WM_CHAR: OnTypeAhead(static_cast<WCHAR>(wParam)); return 0;
    case WM_TIMER:
        if (wParam == SEARCH_TIMER) {
            m_searchText.Empty();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (dis != nullptr && dis->hwndItem == m_header.m_hWnd && m_header.m_hWnd != nullptr) {
            m_header.DrawItem(dis);
            return TRUE;
        }
        break;
    }
    case WM_PARENTNOTIFY: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) == WM_CREATE)
            AttachHeader();
        return result;
    }
    case WM_DESTROY:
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
                const CString text = GetItemText(item->Handle(), info->item.iSubItem);
                wcsncpy_s(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), text, _TRUNCATE);
            }
            if (pResult != nullptr)
                *pResult = 0;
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

// ---------------------------------------------------------------------------
// Drawing

CRect COXTreeCtrl::GetButtonRect(const RECT& cell, int minimum)
{
    const int height = cell.bottom - cell.top;
    const int width = cell.right - cell.left;
    const int side = std::max(height * 5 / 10, minimum);
    const int top = cell.top + (height - side + 1) / 2;
    const int left = cell.left + (width - side + 1) / 2;
    return CRect(left, top, left + side, top + side);
}

int COXTreeCtrl::GetLineShape(BOOL lastVisibleSibling, int row)
{
    if (row == 0)
        return lastVisibleSibling ? 0 : 4;
    return lastVisibleSibling ? 2 : 3;
}

int COXTreeCtrl::GetTreeLineSegments(const RECT& cell, int shape, POINT segments[2][3], int counts[2])
{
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
    for (int i = 0; i < lines; ++i) {
        dc->MoveTo(segments[i][0]);
        for (int k = 1; k < counts[i]; ++k)
            dc->LineTo(segments[i][k]);
    }
    dc->SelectObject(old);
}

void COXTreeCtrl::DrawExpandButton(CDC* dc, const CRect& rect, BOOL expanded)
{
    dc->Rectangle(&rect);
    CRect inside = rect;
    inside.DeflateRect(1, 1);
    dc->FillSolidRect(&inside, IsWindowEnabled() ? GetTextBkColor() : GetSysColor(COLOR_BTNFACE));
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    CPen* old = dc->SelectObject(&pen);
    const int midX = rect.left + rect.Width() / 2;
    const int midY = rect.top + rect.Height() / 2;
    dc->MoveTo(rect.left + 2, midY);
    dc->LineTo(rect.right - 2, midY);
    if (!expanded) {
        dc->MoveTo(midX, rect.top + 2);
        dc->LineTo(midX, rect.bottom - 2);
    }
    dc->SelectObject(old);
}

void COXTreeCtrl::DrawTreeLinesAndButton(CDC* dc, const CRect& rect, COXTreeItem* item, int level, int row)
{
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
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
    CRect cell(rect.right - m_indent, rect.top, rect.right, rect.bottom);
    if (HasLines())
        DrawTreeLine(dc, &m_linePen, cell, GetLineShape(item->IsLastVisibleSibling(), row));
    if (HasButtons() && item->NeedsButton()) {
        CPen* old = dc->SelectObject(&shadow);
        DrawExpandButton(dc, GetButtonRect(cell), item->m_expanded);
        dc->SelectObject(old);
    }
    if (HasLines()) {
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
    if (list == nullptr || !ImageList_GetIconSize(list->m_hImageList, &cx, &cy))
        return CSize(0, 0);
    return CSize(cx, cy);
}

int COXTreeCtrl::GetStateImageWidth(const COXTreeItem* item) const
{
    CImageList* states = CListCtrl::GetImageList(LVSIL_STATE);
    if (states == nullptr || (item->m_item.state & TVIS_STATEIMAGEMASK) == 0)
        return 0;
    return GetImageSize(states).cx;
}

int COXTreeCtrl::GetCellImage(COXTreeItem* item, int column)
{
    if (CListCtrl::GetImageList(LVSIL_SMALL) == nullptr)
        return -1;
    if (column > 0)
        return item->GetSubItemImage(column);
    // Through the item record, so that the parent supplies callback images.
    TVITEMW record{};
    record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_HANDLE;
    record.hItem = item->Handle();
    record.stateMask = TVIS_SELECTED;
    if (!GetItem(record))
        return -1;
    return (record.state & TVIS_SELECTED) ? record.iSelectedImage : record.iImage;
}

COLORREF COXTreeCtrl::GetCellBackColor(const COXTreeItem* item, int column) const
{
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
        const COLORREF old = ImageList_SetBkColor(images->m_hImageList, fill);
        draw(images, image, ILD_BLEND25, fill);
        ImageList_SetBkColor(images->m_hImageList, old);
        return;
    }
    CImageList* states = CListCtrl::GetImageList(LVSIL_STATE);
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
    if (text == nullptr || text == LPSTR_TEXTCALLBACK || !dc->RectVisible(&cell))
        return;
    // The label is filled with the colour the caller chose for the DC, the
    // rest of the cell with the cell's.
    const COLORREF labelBack = dc->GetBkColor();
    if (!cell.IsRectEmpty())
        dc->FillSolidRect(&cell, cellBackground);
    dc->SetBkColor(labelBack);

    CRect textRect = cell;
    textRect.DeflateRect(2, 0);
    CRect label = textRect;
    dc->DrawText(text, -1, &label, drawFormat | DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    label.top = cell.top;
    label.bottom = cell.bottom;
    label.InflateRect(2, 0);
    const int width = label.Width();
    UINT format = drawFormat | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    switch (alignment & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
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
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, -1, &textRect, format);
    dc->SetBkMode(oldMode);
    if (focus && !(m_exStyle & TVOXS_NOFOCUSRECT))
        dc->DrawFocusRect(&label);
}

void COXTreeCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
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
        const int right = x + col.cx - (i == 0 ? indent : 0);
        const CRect cell(x, rowRect.top, right, rowRect.bottom);
        x = right;
        if (cell.Width() <= 0 || !dc->RectVisible(&cell))
            continue;
        const bool hl = highlighted && (i == 0 || fullRow);
        CRect text = cell;
        DrawItemImages(dc, item, text, i, fullRow && highlighted);
        if (i == 0)
            textStart = text.left;
        else
            text.left += 1;
        const COLORREF oldText =
            dc->SetTextColor(hl && focus ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : GetCellTextColor(item, i));
        const COLORREF back = hl ? highlightBack : GetCellBackColor(item, i);
        const CString label = GetItemText(item->Handle(), i);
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
        const int left = (m_exStyle & TVOXS_FLGRID) ? client.left : rowRect.left + indent;
        const int right = (m_exStyle & TVOXS_FLGRID) ? client.right : rowRect.right;
        dc->MoveTo(left, rowRect.bottom - 1);
        dc->LineTo(right, rowRect.bottom - 1);
        dc->SelectObject(old);
    }
    if (fullRow && (dis->itemState & ODS_FOCUS) && focus && !(m_exStyle & TVOXS_NOFOCUSRECT)) {
        CRect r(textStart, rowRect.top, rowRect.right, rowRect.bottom);
        dc->DrawFocusRect(&r);
    }
}

// ---------------------------------------------------------------------------
// Interaction

UINT COXTreeCtrl::TranslateListHitFlags(UINT listFlags)
{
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
    COXTreeItem* item = row >= 0 && row < GetItemCount() ? GetItemAtRow(row) : nullptr;
    if (item == nullptr || column < 0 || column >= GetColumnCount())
        return FALSE;
    CClientDC dc(this);
    CFont* font = item->GetFont(column) != nullptr ? item->GetFont(column) : GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    size = dc.GetTextExtent(GetItemText(item->Handle(), column));
    if (old != nullptr)
        dc.SelectObject(old);
    size.cx = std::min(static_cast<int>(size.cx), GetColumnWidth(column));
    return TRUE;
}

BOOL COXTreeCtrl::GetItemPartRect(int part, COXTreeItem* item, CRect& rect, int indent) const
{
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
    if (flags == nullptr)
        return row;
    if (row < 0) {
        *flags = TranslateListHitFlags(info.flags);
        return row;
    }
    CRect bounds;
    CListCtrl::GetItemRect(row, &bounds, LVIR_BOUNDS);
    if (!bounds.PtInRect(point)) {
        *flags = TVHT_NOWHERE;
        return row;
    }
    COXTreeItem* item = GetItemAtRow(row);
    *flags = TVHT_ONITEM;
    CRect part;
    bool onPart = false;
    for (int p : {3, 1, 2}) {
        if (GetItemPartRect(p, item, part) && part.PtInRect(point))
            onPart = true;
    }
    if (HasButtons() && item->NeedsButton() && GetItemPartRect(0, item, part) && part.PtInRect(point)) {
        *flags |= TVHT_ONITEMBUTTON;
        onPart = true;
    }
    if (!onPart)
        *flags |= TVHT_TORIGHT;
    return row;
}

int COXTreeCtrl::FindTypeAheadRow(const CStringArray& labels, int focused, const CString& search)
{
    const int count = static_cast<int>(labels.GetSize());
    if (count == 0 || search.IsEmpty())
        return -1;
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
    for (int i = 0; i < count; ++i)
        if (fitted[i] != widths[i])
            SetColumnWidth(i, fitted[i]);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TREE_FITCOLUMNS, 0, 0);
    return 0;
}

int COXTreeCtrl::GetColumnFitWidth(int column)
{
    const int rows = GetItemCount();
    if (rows == 0)
        return 6;
    CClientDC dc(this);
    const int imageWidth = GetImageSize(CListCtrl::GetImageList(LVSIL_SMALL)).cx;
    int best = 0;
    for (int row = 0; row < rows; ++row) {
        COXTreeItem* item = GetItemAtRow(row);
        int images_ = 0;
        if (column == 0)
            images_ = GetItemIndent(item) + GetStateImageWidth(item) + imageWidth;
        else if (item->GetSubItemImage(column) >= 0)
            images_ = imageWidth;
        CFont* font = item->GetFont(column) != nullptr ? item->GetFont(column) : GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        const int text = dc.GetTextExtent(GetItemText(item->Handle(), column)).cx;
        if (old != nullptr)
            dc.SelectObject(old);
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
    COXTreeItem* item = GetItemFromHandle(GetFirstSelectedItem());
    if (key == VK_RIGHT && item != nullptr) {
        if (!item->m_expanded)
            ExpandItem(item->Handle(), TVE_EXPAND);
        else if (item->m_firstChild != nullptr) {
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
    if (ch < L' ' || GetItemCount() <= 1)
        return;
    if (m_searchTimer != 0) {
        KillTimer(m_searchTimer);
        m_searchTimer = 0;
    }
    m_searchText += CString(ch);
    m_searchText.MakeUpper();
    CStringArray labels;
    for (int row = 0; row < GetItemCount(); ++row)
        labels.Add(GetItemText(GetItemAtRow(row)->Handle(), 0));
    const int match = FindTypeAheadRow(labels, CListCtrl::GetNextItem(-1, LVNI_FOCUSED), m_searchText);
    if (match >= 0) {
        HTREEITEM h = GetItemAtRow(match)->Handle();
        Select(nullptr, TVGN_CARET);
        SelectItem(h);
        EnsureVisible(h);
    }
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
            if (header->iItem == GetColumnCount() - 1) {
                *pResult = 1;
                return TRUE;
            }
            break;
        case HDN_TRACKW:
        case HDN_ITEMCHANGINGW:
        case HDN_TRACKA:
        case HDN_ITEMCHANGINGA: PostMessage(WM_TREE_FITCOLUMNS, 0, 0); break;
        default: break;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// In-place editing

int COXTreeCtrl::HitTestColumn(COXTreeItem* item, CRect& rect)
{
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
        if (!(x <= m_lastClick.x && m_lastClick.x < x + col.cx)) {
            x += col.cx;
            continue;
        }
        if (column > 0 && item->FindSubItem(column) == nullptr)
            return -1;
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
    LRESULT result = SendTreeNotify(TVN_BEGINLABELEDITW, &begin.hdr);
    if (m_currentEditor != nullptr && ::IsWindow(m_currentEditor->m_hWnd)) {
        *pResult = result;
        return FALSE;
    }
    CRect cell;
    const int column = item != nullptr ? HitTestColumn(item, cell) : -1;
    if (item == nullptr || item->IsDisabled() || column < 0 || item->GetEditMode(column) == OXTREE_EDIT_NONE ||
        result != 0) {
        *pResult = 1;
        return TRUE;
    }
    m_editColumn = column;
    HWND edit = reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL));
    m_currentEditor = EditSubItem(edit, item, cell, column, result);
    *pResult = result;
    return !IsPropertyMode();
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
        m_edit.Reset();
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
        if (m_edit.m_hWnd != nullptr)
            m_edit.UnsubclassWindow();
        m_edit.SubclassWindow(editWindow);
        m_edit.SetPosition(x, cell.top, alignment);
        if (m_exStyle & TVOXS_ITEMEDITBOUNDS)
            m_edit.SetCellBounds(cell.right, cell.bottom);
        else
            m_edit.SetClientBounds(client.Width(), client.Height());
        m_edit.SetWindowText(GetItemText(item->Handle(), column));
        return &m_edit;
    }
    case OXTREE_EDIT_LIST: {
        int x = -GetScrollPos(SB_HORZ);
        for (int i = 0; i < column; ++i)
            x += GetColumnWidth(i);
        CRect box(x, cell.top, x + GetColumnWidth(column), cell.bottom);
        if (column == 0)
            box.left += GetItemIndent(item);
        if (box.right > client.right) {
            const int excess = box.right - client.right;
            Scroll(CSize(excess, 0));
            box.OffsetRect(-excess, 0);
        }
        result = 1;
        if (m_combo.m_hWnd != nullptr)
            m_combo.DestroyWindow();
        box.bottom += 5 * cell.Height();
        if (!m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST, box, this, 100))
            return nullptr;
        m_combo.SetFont(GetFont());
        m_combo.Init(item, row, column);
        m_combo.SetFocus();
        return &m_combo;
    }
    case OXTREE_EDIT_DATE: {
        int x = -GetScrollPos(SB_HORZ);
        for (int i = 0; i < column; ++i)
            x += GetColumnWidth(i);
        CRect box(x, cell.top, x + GetColumnWidth(column), cell.bottom);
        if (column == 0)
            box.left += GetItemIndent(item);
        if (box.right > client.right) {
            const int excess = box.right - client.right;
            Scroll(CSize(excess, 0));
            box.OffsetRect(-excess, 0);
        }
        result = 1;
        if (m_cal.m_hWnd != nullptr)
            m_cal.DestroyWindow();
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
    if (m_edit.m_hWnd != nullptr && m_edit.m_hWnd == reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)))
        m_edit.UnsubclassWindow();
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
    wcsncpy_s(info->text, static_cast<size_t>(std::min(std::max(info->maxLength, 1), 300)), text, _TRUNCATE);
    info->font = item->HasFont(column) ? item->GetFont(column) : GetFont();

    CClientDC dc(this);
    CFont* oldFont = info->font != nullptr ? dc.SelectObject(info->font) : nullptr;
    CRect measured(0, 0, 0, 0);
    dc.DrawText(info->text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    const int textWidth = measured.Width();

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
    if (textWidth <= area.Width()) {
        if (placed.left >= client.left && placed.right <= client.right) {
            info->result = ITEMTIP_NOTHINGTOSHOW;
            return 0;
        }
    } else {
        area.right = area.left + textWidth;
    }
    area.InflateRect(2, 0);
    info->rect = area;
    info->offset = 2;
    info->result = ITEMTIP_SHOW;
    return 0;
}
