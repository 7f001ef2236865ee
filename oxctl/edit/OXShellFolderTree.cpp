/*
 * Fills a tree control with shell folders, and files if asked, one branch at a time. InitTree
 * builds the top level and OnItemExpanding fills a branch on its first expansion; both go through
 * PopulateChildren, which draws records from the navigator, filters them and stores them as item
 * data. From then on the tree owns a record until OnDeleteItem frees it. TVIS_EXPANDEDONCE marks a
 * branch as filled, and Refresh clears it to have the branch read again. The right-button handlers
 * share m_hHighlightedItem, the item the context menu acts on.
 */
#include "oxctl/edit/OXShellFolderTree.h"

#include "oxctl/edit/OXEditResource.h"

#include <cstring>
#include <vector>

namespace {

// Whether the first item ID of `pidl` names the same shell item as the
// one-item list `relative` of `folder`.
BOOL SameFirstItem(IShellFolder* folder, LPCITEMIDLIST relative, LPCITEMIDLIST pidl)
{
    if (relative == nullptr || pidl == nullptr || pidl->mkid.cb == 0)
        return FALSE;
    // The size field is part of the compared bytes, so equal bytes settle the match without a call
    // to the folder.
    if (relative->mkid.cb == pidl->mkid.cb && std::memcmp(relative, pidl, pidl->mkid.cb) == 0)
        return TRUE;
    // The shell may answer the same item with different bytes (a parsed path
    // against an enumerated child): ask the folder.
    if (folder == nullptr)
        return FALSE;
    // CompareIDs needs a terminated list, but the first item of a longer `pidl` is followed by the
    // next item. The copy adds a zero size after it: an item of 20 bytes becomes a list of 22.
    std::vector<BYTE> single(pidl->mkid.cb + sizeof(USHORT), 0);
    std::memcpy(single.data(), pidl, pidl->mkid.cb);
    const HRESULT hr = folder->CompareIDs(0, relative, reinterpret_cast<LPCITEMIDLIST>(single.data()));
    // The comparison result sits in the low 16 bits of a successful HRESULT, and zero there means
    // the same item.
    return SUCCEEDED(hr) && static_cast<short>(HRESULT_CODE(hr)) == 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(COXShellFolderTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(COXShellFolderTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, &COXShellFolderTree::OnItemExpanding)
    ON_NOTIFY_REFLECT_EX(TVN_BEGINLABELEDITW, &COXShellFolderTree::OnBeginLabelEdit)
    ON_NOTIFY_REFLECT_EX(TVN_ENDLABELEDITW, &COXShellFolderTree::OnEndLabelEdit)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &COXShellFolderTree::OnDoubleClick)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMW, &COXShellFolderTree::OnDeleteItem)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONUP()
    ON_WM_CANCELMODE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

COXShellFolderTree::COXShellFolderTree(BOOL contextMenu, BOOL fileSystemOnly, BOOL notifyErrors, BOOL desktopItem,
                                       BOOL showFiles, LPCWSTR fileTypes)
    : m_bContextMenu(contextMenu), m_bFileSystemOnly(fileSystemOnly), m_bNotifyErrors(notifyErrors),
      m_bShowDesktopItem(desktopItem), m_bShowFiles(showFiles)
{
    SetFileTypes(fileTypes);
}

COXShellFolderTree::~COXShellFolderTree()
{
    // The items' records go back to the navigator's allocator, which must
    // still be there.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    // The window goes first because the tree control draws from this list and does not own it.
    m_imageList.DeleteImageList();
}

void COXShellFolderTree::PreSubclassWindow()
{
    CTreeCtrl::PreSubclassWindow();
}

BOOL COXShellFolderTree::PreCreateWindow(CREATESTRUCTW& cs)
{
    return CTreeCtrl::PreCreateWindow(cs);
}

// Hook for derived classes, asked last in PopulateChildren, after the attribute and file-type
// tests have passed. An override must not keep the pointer: the record is freed at once when the
// answer is FALSE.
BOOL COXShellFolderTree::IsItemShown(const ShellItemRecord*)
{
    return TRUE;
}

// With no types set, any name passes. Otherwise the extension is compared without its dot and
// without regard to case, so "a.TXT" passes for the type "txt". A name without a dot is compared
// whole.
BOOL COXShellFolderTree::IsFileShown(LPCWSTR name)
{
    if (m_arrFileTypes.GetSize() == 0)
        return TRUE;
    const CString text(name);
    CString extension;
    const int dot = text.Find(L'.');
    if (dot < 0)
        extension = text;
    else if (dot > 0)
        extension = text.Mid(dot + 1);
    for (INT_PTR i = 0; i < m_arrFileTypes.GetSize(); ++i)
        if (extension.CompareNoCase(m_arrFileTypes[i]) == 0)
            return TRUE;
    return FALSE;
}

// Splits the list at '|' and drops empty parts. "txt||doc" gives "txt" from 0 to 3, an empty part
// at 4 that is skipped, and "doc" from 5 to 8; start is then 9, past the length, and the loop
// ends. An empty or null list leaves no types, which switches the filter off. Items already in the
// tree stay until their branch is filled again.
void COXShellFolderTree::SetFileTypes(LPCWSTR types)
{
    m_arrFileTypes.RemoveAll();
    const CString all(types);
    int start = 0;
    while (start <= all.GetLength()) {
        int end = all.Find(L'|', start);
        if (end < 0)
            end = all.GetLength();
        const CString part = all.Mid(start, end - start);
        if (!part.IsEmpty())
            m_arrFileTypes.Add(part);
        start = end + 1;
    }
}

void COXShellFolderTree::SetNotifyErrors(BOOL on)
{
    m_bNotifyErrors = on;
    // Without a window only the flag is kept; InitTree hands the owner to the navigator later.
    if (m_hWnd != nullptr)
        m_navigator.SetOwnerWnd(on ? this : nullptr);
}

void COXShellFolderTree::SetRedraw(BOOL redraw)
{
    if (!redraw) {
        if (m_nRedrawLock == 0)
            SendMessage(WM_SETREDRAW, FALSE);
        ++m_nRedrawLock;
        return;
    }
    // Only the call that brings the count back to zero switches drawing on, so two FALSE calls
    // need two TRUE calls. A surplus TRUE is ignored and cannot push the count below zero.
    if (m_nRedrawLock > 0 && --m_nRedrawLock == 0)
        SendMessage(WM_SETREDRAW, TRUE);
}

ShellItemRecord* COXShellFolderTree::GetItemRecord(HTREEITEM item) const
{
    // TVI_ROOT is a marker and not a real item, so it has no data to ask for.
    if (item == nullptr || item == TVI_ROOT)
        return nullptr;
    return reinterpret_cast<ShellItemRecord*>(GetItemData(item));
}

// The "Desktop" item is recognised by its missing record, since InitTree gives it a zero lParam.
// The test matters when the option was changed after the tree was filled: the first root item is
// then an ordinary one with a record.
HTREEITEM COXShellFolderTree::GetDesktopItem() const
{
    if (!m_bShowDesktopItem)
        return nullptr;
    const HTREEITEM root = GetRootItem();
    return root != nullptr && GetItemRecord(root) == nullptr ? root : nullptr;
}

HTREEITEM COXShellFolderTree::FirstTopItem() const
{
    const HTREEITEM desktop = GetDesktopItem();
    return desktop != nullptr ? GetChildItem(desktop) : GetRootItem();
}

// Copies system icons into the tree's own list on first use and remembers where they went. If
// system icon 7 is new and the list holds one image, it is added as image 1, and later calls for 7
// get 1 from the map. On failure the result is 0, the place of the icon InitTree adds first;
// failures are not remembered, so the next call tries again.
int COXShellFolderTree::TreeImageOf(int systemIndex)
{
    int treeIndex = 0;
    if (m_mapImageIndex.Lookup(systemIndex, treeIndex))
        return treeIndex;
    const HICON icon = ::ImageList_GetIcon(m_hSysImageList, systemIndex, ILD_NORMAL);
    if (icon == nullptr)
        return 0;
    treeIndex = m_imageList.Add(icon);
    ::DestroyIcon(icon);
    if (treeIndex < 0)
        return 0;
    m_mapImageIndex.SetAt(systemIndex, treeIndex);
    return treeIndex;
}

// Rebuilds the whole tree below `rootPath`, an empty path meaning the desktop. It needs an
// existing window and can be called again; the root folder and its ID list are both obtained
// before the old items are deleted.
BOOL COXShellFolderTree::InitTree(LPCWSTR rootPath)
{
    if (m_hWnd == nullptr)
        return FALSE;
    m_navigator.SetOwnerWnd(m_bNotifyErrors ? this : nullptr);
    m_imageList.DeleteImageList();
    // The map holds positions in m_imageList, so the two must be emptied together.
    m_mapImageIndex.RemoveAll();
    if (m_hSysImageList == nullptr)
        m_hSysImageList = m_navigator.GetSystemImageList(TRUE);
    if (m_hSysImageList == nullptr)
        return FALSE;

    // These sizes stand if the system list does not report its own.
    int cx = 16;
    int cy = 16;
    ::ImageList_GetIconSize(m_hSysImageList, &cx, &cy);
    m_imageList.Create(cx, cy, ILC_MASK | ILC_COLOR32, 0, 0);
    HICON desktopIcon = ::ExtractIconW(FwGetResourceHandle(), L"shell32.dll", 34);
    // Another shell may hold no icon (or a different one) at 34: the first
    // system icon stands in.
    if (desktopIcon == nullptr || desktopIcon == reinterpret_cast<HICON>(1))
        desktopIcon = ::ImageList_GetIcon(m_hSysImageList, 0, ILD_NORMAL);
    if (desktopIcon != nullptr) {
        m_imageList.Add(desktopIcon);
        ::DestroyIcon(desktopIcon);
    }
    SetImageList(&m_imageList, TVSIL_NORMAL);

    IShellFolder* root = m_navigator.GetShellFolderFromPath(rootPath);
    if (root == nullptr)
        return FALSE;
    LPITEMIDLIST rootPidl = nullptr;
    // GetShellFolderFromPath answers the desktop folder for a path that cannot be parsed, so it is
    // this call that turns such a path into FALSE. For an empty path it succeeds with a null list,
    // which PopulateChildren and FreePIDL accept.
    if (!m_navigator.GetPIDLFromPath(rootPath, &rootPidl)) {
        root->Release();
        return FALSE;
    }

    // With the selection cleared first, the control has no selected item to replace while the
    // items go.
    Select(nullptr, TVGN_CARET);
    DeleteAllItems();
    HTREEITEM parent = TVI_ROOT;
    if (m_bShowDesktopItem) {
        CString text;
        text.LoadString(IDS_OX_DESKTOPITEM);
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE | TVIF_PARAM;
        insert.item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
        insert.item.iImage = 0;
        insert.item.iSelectedImage = 0;
        insert.item.cChildren = 1;
        // The item is inserted as already expanded once, so OnItemExpanding does not try to fill
        // it; its children come from the PopulateChildren call below.
        insert.item.state = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        insert.item.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        insert.item.lParam = 0;
        parent = InsertItem(&insert);
    }
    PopulateChildren(parent, root, rootPidl);
    // The records took their own references to the folder, so this one can go.
    root->Release();
    m_navigator.FreePIDL(rootPidl);
    SortChildren(parent);
    return TRUE;
}

// Appends the shown children of `folder` unsorted; callers sort afterwards. The navigator borrows
// `folder` and `folderPidl` during the loop, so both must stay valid until it stops. It runs one
// enumeration at a time, and the call returns FALSE if one is already open or the folder gives no
// list.
BOOL COXShellFolderTree::PopulateChildren(HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST folderPidl)
{
    BeginWaitCursor();
    if (!m_navigator.StartEnumeration(folder, folderPidl,
                                      SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)) {
        EndWaitCursor();
        return FALSE;
    }
    for (;;) {
        BOOL end = FALSE;
        ShellItemRecord* record = m_navigator.GetNextItem(end);
        if (end)
            break;
        // No record without the end flag means that this one child could not be described; the
        // rest still follow.
        if (record == nullptr)
            continue;
        const ULONG a = record->dwAttributes;
        BOOL keep;
        // In file-system mode with files shown, being in the file system or leading to it is
        // enough. Without files, an item must be a file-system folder, or lead to the file system
        // and have subfolders. An item with only SFGAO_FILESYSTEM, a plain file, is thus kept in
        // the first case and dropped in the second.
        if (m_bFileSystemOnly)
            keep = m_bShowFiles ? (a & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) != 0
                                : ((a & SFGAO_FILESYSANCESTOR) != 0 && (a & SFGAO_HASSUBFOLDER) != 0) ||
                                      ((a & SFGAO_FILESYSTEM) != 0 && (a & SFGAO_FOLDER) != 0);
        else
            keep = m_bShowFiles ? TRUE : (a & (SFGAO_HASSUBFOLDER | SFGAO_FOLDER)) != 0;
        // Only file-system items that are not folders face the type filter; folders would
        // otherwise vanish for lack of a matching extension.
        if (keep && (a & SFGAO_FILESYSTEM) != 0 && (a & SFGAO_FOLDER) == 0)
            keep = IsFileShown(record->szDisplayName);
        if (keep)
            keep = IsItemShown(record);
        if (!keep) {
            m_navigator.FreeItemRecord(record);
            continue;
        }
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        insert.item.pszText = record->szDisplayName;
        insert.item.iImage = TreeImageOf(record->nImageSmall);
        insert.item.iSelectedImage = TreeImageOf(record->nImageSmallOpen);
        // The button is decided from the attributes, without opening the folder. When files are
        // shown, a folder with no subfolders gets one too, as it may hold files.
        insert.item.cChildren =
            ((a & (SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR)) != 0 || (m_bShowFiles && (a & SFGAO_FOLDER) != 0)) ? 1
                                                                                                                   : 0;
        insert.item.lParam = reinterpret_cast<LPARAM>(record);
        // On success the tree takes the record over and OnDeleteItem frees it later. A failed
        // insertion leaves it here, to be freed at once.
        if (InsertItem(&insert) == nullptr)
            m_navigator.FreeItemRecord(record);
    }
    m_navigator.StopEnumeration();
    EndWaitCursor();
    return TRUE;
}

void COXShellFolderTree::SortChildren(HTREEITEM item)
{
    TVSORTCB sort{};
    sort.hParent = item;
    // The control passes the lParam values of two siblings, which are the records CompareItems
    // expects.
    sort.lpfnCompare = &COXShellNamespaceNavigator::CompareItems;
    sort.lParam = 0;
    SortChildrenCB(&sort);
}

BOOL COXShellFolderTree::SelectPath(LPCWSTR path, BOOL expand)
{
    // An empty path counts as success and leaves the selection alone. Refresh relies on this for
    // items that have no file-system path.
    if (path == nullptr || *path == L'\0')
        return TRUE;
    LPITEMIDLIST pidl = nullptr;
    if (!m_navigator.GetPIDLFromPath(path, &pidl) || pidl == nullptr)
        return FALSE;
    const BOOL selected = SelectPIDL(pidl, expand);
    m_navigator.FreePIDL(pidl);
    return selected;
}

// Walks down one item ID per tree level. For a list of three IDs, the first two matches are
// expanded and the third is selected. The first ID must name a top-level item of the tree. If a
// level has no match, the result is FALSE, the selection is unchanged and the branches opened so
// far stay open.
BOOL COXShellFolderTree::SelectPIDL(LPCITEMIDLIST pidl, BOOL expand)
{
    HTREEITEM level = FirstTopItem();
    LPCITEMIDLIST id = pidl;
    while (id != nullptr && id->mkid.cb != 0) {
        HTREEITEM found = nullptr;
        for (HTREEITEM item = level; item != nullptr; item = GetNextSiblingItem(item)) {
            const ShellItemRecord* record = GetItemRecord(item);
            if (record != nullptr && SameFirstItem(record->pParentFolder, record->pidlRelative, id)) {
                found = item;
                break;
            }
        }
        if (found == nullptr)
            return FALSE;
        const LPCITEMIDLIST next = COXShellNamespaceNavigator::GetNextItemID(id);
        if (next == nullptr) {
            SelectItem(found);
            if (expand)
                Expand(found, TVE_EXPAND);
            EnsureVisible(found);
            return TRUE;
        }
        // Expanding comes before GetChildItem because OnItemExpanding creates the children; a
        // branch not yet filled has none to search.
        Expand(found, TVE_EXPAND);
        level = GetChildItem(found);
        id = next;
    }
    return FALSE;
}

CString COXShellFolderTree::GetItemPath(HTREEITEM item) const
{
    const ShellItemRecord* record = GetItemRecord(item);
    if (record == nullptr || record->pidlFull == nullptr)
        return CString();
    wchar_t path[MAX_PATH] = L"";
    // Items outside the file system, such as virtual folders, have no path and give an empty
    // string.
    if (!::SHGetPathFromIDListW(record->pidlFull, path))
        return CString();
    return CString(path);
}

BOOL COXShellFolderTree::Refresh(HTREEITEM item)
{
    if (item == nullptr || m_hWnd == nullptr)
        return FALSE;
    // The selection and the open branches are kept as path text, because their items and records
    // are freed before they are looked up again.
    const CString selectedPath = GetItemPath(GetSelectedItem());
    Select(nullptr, TVGN_CARET);
    // TVI_ROOT stands for the whole tree and has no state to read, hence the separate flag.
    const BOOL root = item == TVI_ROOT;
    const BOOL expanded = !root && (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    if (!root && !expanded) {
        // The next expansion fills it again; the old children go now, or
        // they would stand twice.
        DeleteChildren(item);
        SetItemState(item, 0, TVIS_EXPANDEDONCE);
        return TRUE;
    }
    std::vector<CString> open;
    for (HTREEITEM visible = root ? FirstTopItem() : GetChildItem(item); visible != nullptr;
         visible = GetNextVisibleItem(visible))
        if ((GetItemState(visible, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
            open.push_back(GetItemPath(visible));

    SetRedraw(FALSE);
    if (root) {
        InitTree(L"");
    } else {
        DeleteChildren(item);
        // While this state is set the control sends no expanding notification for Expand, and
        // OnItemExpanding would return early as well. Clearing it makes the Expand below read the
        // folder again.
        SetItemState(item, 0, TVIS_EXPANDEDONCE);
        Expand(item, TVE_COLLAPSE);
        Expand(item, TVE_EXPAND);
    }
    // SelectPath moves the selection with every branch it reopens, so the old selection must come
    // last.
    for (const CString& path : open)
        SelectPath(path, TRUE);
    SelectPath(selectedPath, FALSE);
    SetRedraw(TRUE);
    return TRUE;
}

void COXShellFolderTree::DeleteChildren(HTREEITEM item)
{
    // The tree forgets that an item has children when its last one goes;
    // the item keeps its button for the next expansion.
    TVITEMW info{};
    // The children flag is read before the deletions and the same structure is written back after
    // them.
    info.mask = TVIF_CHILDREN;
    info.hItem = item;
    GetItem(&info);
    // The first child is fetched afresh in each round, since a deleted item cannot be asked for
    // its sibling.
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetChildItem(item))
        DeleteItem(child);
    info.mask = TVIF_CHILDREN;
    SetItem(&info);
}

// Renaming is done by the tree's own label editing; other verbs, and an empty one, go to the
// shell.
COXShellFolderTree::EMenuAction COXShellFolderTree::ActionOfVerb(const CString& verb)
{
    return verb.CompareNoCase(L"rename") == 0 ? MenuRename : MenuInvoke;
}

// ---------------------------------------------------------------------------
// Notifications

void COXShellFolderTree::OnItemExpanding(NMHDR* nmhdr, LRESULT* result)
{
    *result = 0;
    const NMTREEVIEWW* view = reinterpret_cast<const NMTREEVIEWW*>(nmhdr);
    const HTREEITEM item = view->itemNew.hItem;
    if ((view->action & TVE_EXPAND) == 0 || item == nullptr)
        return;
    // The notification arrives before the control sets this state, so it is still clear on the
    // first expansion. Later ones stop here, or the children would be inserted twice.
    if ((GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) != 0)
        return;
    const ShellItemRecord* record = GetItemRecord(item);
    if (record == nullptr)
        return;
    BeginWaitCursor();
    if (IShellFolder* folder = m_navigator.GetSubFolder(record->pParentFolder, record->pidlRelative)) {
        PopulateChildren(item, folder, record->pidlFull);
        SortChildren(item);
        folder->Release();
    }
    EndWaitCursor();
}

BOOL COXShellFolderTree::OnBeginLabelEdit(NMHDR* nmhdr, LRESULT* result)
{
    const NMTVDISPINFOW* info = reinterpret_cast<const NMTVDISPINFOW*>(nmhdr);
    const ShellItemRecord* record = GetItemRecord(info->item.hItem);
    if (record != nullptr && (record->dwAttributes & SFGAO_CANRENAME) != 0) {
        // OnLButtonDown reads this flag; OnEndLabelEdit clears it, also when the edit is
        // cancelled.
        m_bEditingLabel = TRUE;
        *result = 0;
        return FALSE;  // the parent is told too
    }
    *result = 1;
    return TRUE;
}

// A null text means a cancelled edit, and an empty one is refused. The result stays 0 unless the
// shell accepts the new name, and the control then puts the old label back; 1 lets it keep the new
// text.
BOOL COXShellFolderTree::OnEndLabelEdit(NMHDR* nmhdr, LRESULT* result)
{
    m_bEditingLabel = FALSE;
    *result = 0;
    const NMTVDISPINFOW* info = reinterpret_cast<const NMTVDISPINFOW*>(nmhdr);
    if (info->item.pszText == nullptr || info->item.pszText[0] == L'\0')
        return FALSE;
    ShellItemRecord* record = GetItemRecord(info->item.hItem);
    if (record == nullptr)
        return FALSE;
    BeginWaitCursor();
    LPITEMIDLIST renamed = nullptr;
    if (m_navigator.RenameItem(record->pParentFolder, record->pidlRelative, &renamed, info->item.pszText) &&
        renamed != nullptr) {
        // The old ID list may no longer name the item after a rename, so the record takes the new
        // one. Both lists come from the navigator's allocator, as FreeItemRecord expects.
        m_navigator.FreePIDL(record->pidlRelative);
        record->pidlRelative = renamed;
        LPITEMIDLIST full;
        // The full list is the parent's full list followed by the new ID. Without a parent record,
        // as under the "Desktop" item, the relative list serves as the full one.
        if (const ShellItemRecord* parent = GetItemRecord(GetParentItem(info->item.hItem)))
            full = m_navigator.ConcatenatePIDLs(parent->pidlFull, renamed);
        else
            full = m_navigator.CopyPIDL(renamed);
        m_navigator.FreePIDL(record->pidlFull);
        record->pidlFull = full;
        ::lstrcpynW(record->szDisplayName, info->item.pszText, MAX_PATH);
        *result = 1;
    }
    EndWaitCursor();
    return FALSE;
}

BOOL COXShellFolderTree::OnDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The notification carries no position, so the cursor is asked for. A click beside the items
    // finds no record and does nothing here.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const HTREEITEM item = HitTest(cursor);
    const ShellItemRecord* record = GetItemRecord(item);
    // Folders are left to the control, which expands or collapses them on a double click.
    if (record == nullptr || (record->dwAttributes & SFGAO_FOLDER) != 0)
        return FALSE;
    m_navigator.InvokeDefaultCommand(record->pParentFolder, record->pidlRelative);
    return FALSE;
}

BOOL COXShellFolderTree::OnDeleteItem(NMHDR* nmhdr, LRESULT*)
{
    const NMTREEVIEWW* view = reinterpret_cast<const NMTREEVIEWW*>(nmhdr);
    // This is where records leave the tree. The notification also comes for descendants of a
    // deleted item, so deleting a branch frees all its records.
    ShellItemRecord* record = reinterpret_cast<ShellItemRecord*>(view->itemOld.lParam);
    if (record != nullptr)
        m_navigator.FreeItemRecord(record);
    // Drops the handle so that the right-button code does not touch an item that is gone.
    if (m_hHighlightedItem == view->itemOld.hItem)
        m_hHighlightedItem = nullptr;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Mouse and the context menu

void COXShellFolderTree::OnLButtonDown(UINT, CPoint)
{
    if (m_bEditingLabel) {
        // Taking the focus from the edit box ends the label edit; the click itself does nothing
        // more.
        SetFocus();
        return;
    }
    Default();
}

// Marks the item under the cursor without changing the real selection: the selected item only
// loses its highlight, and EndRightDrag gives it back. The message is not passed on, because the
// control's own right-button handling would compete with the menu.
void COXShellFolderTree::OnRButtonDown(UINT, CPoint point)
{
    if (!m_bContextMenu) {
        Default();
        return;
    }
    m_hHighlightedItem = HitTest(point);
    const HTREEITEM selected = GetSelectedItem();
    if (m_hHighlightedItem != selected) {
        if (selected != nullptr)
            SetItemState(selected, 0, TVIS_SELECTED);
        if (m_hHighlightedItem != nullptr)
            SetItemState(m_hHighlightedItem, TVIS_DROPHILITED, TVIS_DROPHILITED);
    }
    // With the capture held, moves and the release arrive even when the cursor leaves the window.
    SetCapture();
}

void COXShellFolderTree::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bContextMenu && (flags & MK_RBUTTON) != 0) {
        const HTREEITEM item = HitTest(point);
        if (item != m_hHighlightedItem) {
            const HTREEITEM selected = GetSelectedItem();
            if (m_hHighlightedItem != nullptr)
                SetItemState(m_hHighlightedItem, 0, m_hHighlightedItem == selected ? TVIS_SELECTED : TVIS_DROPHILITED);
            if (item != nullptr) {
                // The selected item is marked with its selection state and others with the drop
                // highlight, so the mark that is taken off must be chosen the same way as the one
                // that was put on.
                const UINT mark = item == selected ? TVIS_SELECTED : TVIS_DROPHILITED;
                SetItemState(item, mark, mark);
            }
            m_hHighlightedItem = item;
        }
    }
    Default();
}

void COXShellFolderTree::RunContextMenu(CPoint point)
{
    ShellItemRecord* record = GetItemRecord(m_hHighlightedItem);
    if (m_hHighlightedItem == nullptr || record == nullptr)
        return;
    UINT flags = CMF_EXPLORE;
    // The shell is asked for a rename entry only if label editing can carry it out.
    if ((GetStyle() & TVS_EDITLABELS) != 0 && (record->dwAttributes & SFGAO_CANRENAME) != 0)
        flags |= CMF_CANRENAME;
    const HMENU menu = m_navigator.GetContextMenu(record->pParentFolder, record->pidlRelative, flags);
    if (menu == nullptr)
        return;
    ClientToScreen(&point);
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    // Zero means the menu was closed without a choice; the shell's ids start at 1.
    if (id == 0)
        return;
    // The command is known by its verb: menu offsets differ between shells.
    const CString verb = m_navigator.GetCommandVerb(record->pParentFolder, record->pidlRelative, id, flags);
    const HTREEITEM item = m_hHighlightedItem;
    if (ActionOfVerb(verb) == MenuRename) {
        SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
        return;
    }
    if (!m_navigator.InvokeCommand(record->pParentFolder, record->pidlRelative, id, flags))
        return;
    if (verb.CompareNoCase(L"delete") == 0)
        DeleteItem(item);
    else if (verb.CompareNoCase(L"refresh") == 0)
        Refresh(item);
}

void COXShellFolderTree::OnRButtonUp(UINT, CPoint point)
{
    if (!m_bContextMenu) {
        Default();
        return;
    }
    // Opening the menu can take the capture away and send cancel messages. The flag stops
    // EndRightDrag from clearing m_hHighlightedItem while RunContextMenu still needs it.
    m_bShowingMenu = TRUE;
    RunContextMenu(point);
    m_bShowingMenu = FALSE;
    // Releasing the capture sends WM_CAPTURECHANGED, which runs EndRightDrag. If the capture is
    // already gone, no such message follows and it is called directly.
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    else
        EndRightDrag();
}

// Restores the look of the selected item and removes the drop highlight. It may run more than once
// for one click, from OnCancelMode and OnCaptureChanged; the second time m_hHighlightedItem is
// null and nothing changes.
void COXShellFolderTree::EndRightDrag()
{
    if (m_bShowingMenu)
        return;
    const HTREEITEM selected = GetSelectedItem();
    if (m_hHighlightedItem != nullptr && m_hHighlightedItem != selected) {
        if (selected != nullptr)
            SetItemState(selected, TVIS_SELECTED, TVIS_SELECTED);
        SetItemState(m_hHighlightedItem, 0, TVIS_DROPHILITED);
    }
    m_hHighlightedItem = nullptr;
}

void COXShellFolderTree::OnCancelMode()
{
    Default();
    EndRightDrag();
}

void COXShellFolderTree::OnCaptureChanged(CWnd*)
{
    Default();
    EndRightDrag();
}
