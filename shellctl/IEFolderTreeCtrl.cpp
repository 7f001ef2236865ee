/*
 * Shows shell folders as a tree, filled from one root and brought up to date by a refresh.
 * FillTree makes the root item and its first level; InsertFolderItem adds children and attaches a
 * record holding the containing folder, the item's relative list and its absolute list. Paths,
 * sorting and binding to an item's own folder all work from that record. RefreshFolderLevel
 * compares expanded levels with a new enumeration and adds or removes items. Folder references and
 * item lists are released by hand, so it matters who owns them after a failed insert.
 */
#include "shellctl/IEFolderTreeCtrl.h"

#include <shellapi.h>

#include <map>
#include <vector>

IMPLEMENT_DYNAMIC(CIEFolderTreeCtrl, CUITreeCtrl)

BEGIN_MESSAGE_MAP(CIEFolderTreeCtrl, CUITreeCtrl)
    ON_WM_DESTROY()
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

int CShellPidlCompare::Compare(LPSHELLFOLDER folder, LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    // CompareIDs puts a signed 16-bit order in the code part of its HRESULT. The cast to short
    // restores the sign: 0xFFFF becomes -1, not 65535. A null folder or a failed comparison counts
    // as equal.
    if (folder == nullptr)
        return 0;
    const HRESULT hr = folder->CompareIDs(0, a, b);
    if (FAILED(hr))
        return 0;
    return static_cast<short>(HRESULT_CODE(hr));
}

namespace {

// Lives on the stack of SortChildren, which is enough because the sort finishes before SendMessage
// returns.
struct SortContext {
    LPSHELLFOLDER folder;
};

int CALLBACK CompareShellTreeItems(LPARAM first, LPARAM second, LPARAM context)
{
    auto* a = reinterpret_cast<CUIListCtrlData*>(first);
    auto* b = reinterpret_cast<CUIListCtrlData*>(second);
    if (a == nullptr || b == nullptr)
        return 0;
    // The tree's item value is the base control's record; the shell data hangs from its
    // m_userData. Items lacking either compare as equal.
    auto* da = reinterpret_cast<ShellTreeItemData*>(a->m_userData);
    auto* db = reinterpret_cast<ShellTreeItemData*>(b->m_userData);
    if (da == nullptr || db == nullptr)
        return 0;
    return CShellPidlCompare::Compare(reinterpret_cast<SortContext*>(context)->folder, da->relative, db->relative);
}

void ReleaseIf(IUnknown* unknown)
{
    if (unknown != nullptr)
        unknown->Release();
}

}  // namespace

CIEFolderTreeCtrl::CIEFolderTreeCtrl() : CUITreeCtrl(true)
{
    if (FAILED(::SHGetMalloc(&m_malloc)))
        m_malloc = nullptr;
}

CIEFolderTreeCtrl::~CIEFolderTreeCtrl()
{
    // The window has to go while this class is still alive: in a base destructor, messages would
    // no longer reach this class's OnDestroy.
    if (m_hWnd != nullptr)
        DestroyWindow();
    ReleaseIf(m_malloc);
}

BOOL CIEFolderTreeCtrl::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    return CUITreeCtrl::PreCreateWindow(cs);
}

void CIEFolderTreeCtrl::OnDestroy()
{
    // The system image list is shared: it must not go with the control.
    SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    CUITreeCtrl::OnDestroy();
}

void CIEFolderTreeCtrl::OnSettingChange(UINT flags, LPCWSTR section)
{
    if (section != nullptr && lstrcmpiW(section, L"ShellState") == 0) {
        // The settings are read again before the refresh, because EnumFlags and the item colours
        // depend on them.
        m_settings.Refresh();
        Refresh();
    }
    CUITreeCtrl::OnSettingChange(flags, section);
}

DWORD CIEFolderTreeCtrl::EnumFlags() const
{
    return SHCONTF_FOLDERS | m_settings.HiddenItemsFlag();
}

ShellTreeItemData* CIEFolderTreeCtrl::NewData(LPSHELLFOLDER folder, LPITEMIDLIST relative, LPITEMIDLIST absolute) const
{
    // On success the record takes over both lists without copying them and adds its own reference
    // to the folder. On null the caller still owns the lists. The folder may be null, which is how
    // the root is stored.
    auto* data = static_cast<ShellTreeItemData*>(::CoTaskMemAlloc(sizeof(ShellTreeItemData)));
    if (data == nullptr)
        return nullptr;
    data->folder = folder;
    if (folder != nullptr)
        folder->AddRef();
    data->relative = relative;
    data->absolute = absolute;
    data->reserved = 0;
    return data;
}

void CIEFolderTreeCtrl::FreeItemData(DWORD_PTR value)
{
    auto* data = reinterpret_cast<ShellTreeItemData*>(value);
    if (data == nullptr)
        return;
    // Undoes NewData: one folder reference, both lists, then the block itself, which came from
    // CoTaskMemAlloc. A list may be null here, as after a failed insert.
    ReleaseIf(data->folder);
    m_pidl.Free(data->relative);
    m_pidl.Free(data->absolute);
    ::CoTaskMemFree(data);
}

void CIEFolderTreeCtrl::InitImageLists()
{
    CUITreeCtrl::InitImageLists();
    m_settings.Refresh();
    SHFILEINFOW info = {};
    // With SHGFI_SYSICONINDEX the call returns the system image list itself; the path only serves
    // to get at it.
    m_systemImages = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (m_systemImages != nullptr)
        SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_systemImages));
}

LPCITEMIDLIST CIEFolderTreeCtrl::GetItemPidl(HTREEITEM item) const
{
    // The returned list still belongs to the item, so it must not be freed or kept beyond the
    // item's life.
    ShellTreeItemData* data = item != nullptr ? GetShellData(item) : nullptr;
    return data != nullptr ? data->absolute : nullptr;
}

CString CIEFolderTreeCtrl::GetItemPath(HTREEITEM item) const
{
    if (item == nullptr)
        item = GetSelectedItem();
    LPCITEMIDLIST pidl = GetItemPidl(item);
    if (pidl == nullptr)
        return CString();
    // A virtual folder has no file system path, so the conversion fails and the result is empty.
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(pidl, path))
        return CString();
    return CString(path);
}

void CIEFolderTreeCtrl::SortChildren(HTREEITEM item, LPSHELLFOLDER folder)
{
    // The folder must be the one that contains the children, since their relative lists mean
    // something only to it.
    SortContext context = {folder};
    TVSORTCB sort = {};
    sort.hParent = item;
    sort.lpfnCompare = CompareShellTreeItems;
    sort.lParam = reinterpret_cast<LPARAM>(&context);
    SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

LPSHELLFOLDER CIEFolderTreeCtrl::GetItemFolder(HTREEITEM item)
{
    ShellTreeItemData* data = item != nullptr ? GetShellData(item) : nullptr;
    // Callers in this class use this pointer without releasing it, hence the AddRef below before
    // it is handed out.
    LPSHELLFOLDER desktop = m_pidl.GetDesktopFolder();
    if (data != nullptr) {
        LPSHELLFOLDER in = data->folder != nullptr ? data->folder : nullptr;
        LPSHELLFOLDER bound = nullptr;
        // Whichever way is taken, the caller gets a reference of its own to release: BindToObject
        // returns one with the new folder.
        if (in != nullptr &&
            SUCCEEDED(in->BindToObject(data->relative, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&bound))) &&
            bound != nullptr)
            return bound;
        // The root has no containing folder: bind its whole list from the desktop.
        if (in == nullptr && data->absolute != nullptr && data->absolute->mkid.cb != 0 &&
            SUCCEEDED(
                desktop->BindToObject(data->absolute, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&bound))) &&
            bound != nullptr)
            return bound;
    }
    // Reached for a null item, for a root whose list is empty (the desktop itself, with nothing to
    // bind) and when binding fails.
    desktop->AddRef();
    return desktop;
}

HTREEITEM CIEFolderTreeCtrl::AddItemByName(HTREEITEM item, LPCWSTR path)
{
    LPITEMIDLIST full = nullptr;
    if (FAILED(m_pidl.ParsePath(path, &full, nullptr)) || full == nullptr)
        return nullptr;
    // Only the last element is kept and read as a child of this item's folder, so the path must
    // name a direct child.
    LPITEMIDLIST last = m_pidl.CopyLastItem(full);
    m_pidl.Free(full);
    LPSHELLFOLDER folder = GetItemFolder(item);
    HTREEITEM added = InsertFolderItem(item, last, folder);
    if (added == nullptr)
        m_pidl.Free(last);
    ReleaseIf(folder);
    return added;
}

HTREEITEM CIEFolderTreeCtrl::InsertFolderItem(HTREEITEM parent, LPITEMIDLIST relative, LPSHELLFOLDER folder)
{
    // Ownership rule: when an item is returned it owns the relative list; on null the caller still
    // does and must free it. The folder is only borrowed, as the record takes its own reference.
    if (folder == nullptr || relative == nullptr)
        return nullptr;
    // The mask says which attributes to ask for and comes back with those that hold. An entry with
    // neither is not a folder and gets no item.
    SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    LPCITEMIDLIST one = relative;
    if (FAILED(folder->GetAttributesOf(1, &one, &attributes)) || !(attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)))
        return nullptr;
    CString name;
    STRRET str = {};
    if (SUCCEEDED(folder->GetDisplayNameOf(relative, SHGDN_INFOLDER, &str))) {
        LPWSTR text = nullptr;
        if (SUCCEEDED(m_pidl.StrRetToString(relative, &str, &text)) && text != nullptr) {
            name = CString(text).Left(MAX_PATH - 1);
            ::CoTaskMemFree(text);
        }
    }
    LPITEMIDLIST absolute = m_pidl.Concat(GetItemPidl(parent), relative);
    ShellTreeItemData* data = NewData(folder, relative, absolute);
    if (data == nullptr) {
        m_pidl.Free(absolute);
        return nullptr;
    }
    int normal = 0;
    int open = 0;
    m_pidl.GetIconIndexes(absolute, normal, open);
    // Each new item goes in front of its siblings, so a run of inserts ends up reversed until
    // SortChildren is called. The last argument shows the expand button before any grandchildren
    // are loaded.
    HTREEITEM item = InsertItem(parent, name, reinterpret_cast<DWORD_PTR>(data), TVI_FIRST, normal, open,
                                (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0);
    if (item == nullptr) {
        // The caller still owns the relative list.
        data->relative = nullptr;
        FreeItemData(reinterpret_cast<DWORD_PTR>(data));
        return nullptr;
    }
    SetItemStateFromAttributes(item, folder, relative);
    return item;
}

void CIEFolderTreeCtrl::SetItemStateFromAttributes(HTREEITEM item, LPSHELLFOLDER folder, LPCITEMIDLIST relative)
{
    SFGAOF attributes = 0x20FC000;
    if (folder == nullptr || FAILED(folder->GetAttributesOf(1, &relative, &attributes)))
        return;
    // The colour is written in both cases, so an item that is no longer compressed returns to the
    // normal text colour.
    if (CUIListCtrlData* record = GetItemRecord(item)) {
        const bool blue = (attributes & SFGAO_COMPRESSED) && m_settings.ShowCompColor();
        record->SetTextColor(0, blue ? 0xFF0000 : ::GetSysColor(COLOR_WINDOWTEXT));
    }
    if (attributes & SFGAO_GHOSTED)
        SetItemState(item, TVIS_CUT, TVIS_CUT);
    UINT overlay = 0;
    // A folder that is both shared and a link shows the share overlay.
    if (attributes & SFGAO_SHARE)
        overlay = INDEXTOOVERLAYMASK(1);
    else if (attributes & SFGAO_LINK)
        overlay = INDEXTOOVERLAYMASK(2);
    // The mask covers all overlay bits, so a zero overlay removes one set earlier.
    SetItemState(item, overlay, TVIS_OVERLAYMASK);
}

BOOL CIEFolderTreeCtrl::EnumerateChildren(HTREEITEM item, LPSHELLFOLDER folder)
{
    IEnumIDList* items = nullptr;
    // A folder may report success with no enumerator when it has nothing to list, so the pointer
    // is checked as well.
    if (folder == nullptr || FAILED(folder->EnumObjects(nullptr, EnumFlags(), &items)) || items == nullptr)
        return FALSE;
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    // Each list from Next belongs to this loop until InsertFolderItem takes it. Existing children
    // are not looked at, so calling this twice for one item would show them double.
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1 && child != nullptr) {
        if (InsertFolderItem(item, child, folder) == nullptr)
            m_pidl.Free(child);
        child = nullptr;
    }
    items->Release();
    SortChildren(item, folder);
    return TRUE;
}

BOOL CIEFolderTreeCtrl::FillTree(LPCWSTR path, int specialFolder)
{
    if (m_systemImages == nullptr)
        InitImageLists();
    BeginWaitCursor();
    // The old items go before the new root is looked up, so a path that cannot be parsed or bound
    // leaves an empty tree and FALSE.
    CTreeCtrl::DeleteItem(TVI_ROOT);

    LPSHELLFOLDER desktop = m_pidl.GetDesktopFolder();
    LPITEMIDLIST rootList = nullptr;
    LPSHELLFOLDER rootFolder = nullptr;
    // The special folder wins over the path. CSIDL_DESKTOP is 0, so asking for it with no path
    // lands in the last branch.
    if (specialFolder != 0) {
        if (SUCCEEDED(::SHGetSpecialFolderLocation(m_hWnd, specialFolder, &rootList)) && rootList != nullptr)
            desktop->BindToObject(rootList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&rootFolder));
    } else if (path != nullptr && *path != L'\0') {
        if (SUCCEEDED(m_pidl.ParsePath(path, &rootList, nullptr)) && rootList != nullptr) {
            if (SUCCEEDED(
                    desktop->BindToObject(rootList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&rootFolder))))
                m_rootPath = path;
            else {
                m_pidl.Free(rootList);
                rootList = nullptr;
            }
        }
    } else {
        ::SHGetSpecialFolderLocation(m_hWnd, CSIDL_DESKTOP, &rootList);
    }

    BOOL found = FALSE;
    if (rootList != nullptr) {
        SHFILEINFOW info = {};
        ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(rootList), 0, &info, sizeof(info),
                         SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES);
        int normal = 0;
        int open = 0;
        m_pidl.GetIconIndexes(rootList, normal, open);
        // A negative index means no icon was found; the first image stands in.
        normal = normal < 0 ? 0 : normal;
        open = open < 0 ? 0 : open;
        // The null folder marks this as the root, which GetItemFolder binds by its absolute list.
        // Both lists are copies, so rootList can be freed below.
        ShellTreeItemData* data = NewData(nullptr, m_pidl.CopyLastItem(rootList), m_pidl.Copy(rootList));
        HTREEITEM root = data != nullptr ? InsertItem(TVI_ROOT, info.szDisplayName, reinterpret_cast<DWORD_PTR>(data),
                                                      TVI_LAST, normal, open)
                                         : nullptr;
        if (root != nullptr) {
            // For the desktop root nothing was bound, and the desktop folder itself lists the
            // children.
            EnumerateChildren(root, rootFolder != nullptr ? rootFolder : desktop);
            Expand(root, TVE_EXPAND);
            // Posted, not sent, so it is handled from the message queue after the tree has been
            // filled.
            PostMessage(WM_UI_TREE_SELECT_ROOT);
            found = TRUE;
        } else if (data != nullptr) {
            FreeItemData(reinterpret_cast<DWORD_PTR>(data));
        }
    }
    m_pidl.Free(rootList);
    ReleaseIf(rootFolder);
    EndWaitCursor();
    return found;
}

void CIEFolderTreeCtrl::SetChildrenButton(HTREEITEM item)
{
    LPSHELLFOLDER folder = GetItemFolder(item);
    IEnumIDList* items = nullptr;
    if (folder != nullptr && SUCCEEDED(folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &items)) && items != nullptr)
        items->Release();
    ReleaseIf(folder);
}

void CIEFolderTreeCtrl::RefreshFolderLevel(HTREEITEM item)
{
    if (item == nullptr)
        return;
    // The comparison with the disk stops at a collapsed item; neither its children nor anything
    // deeper is visited.
    if (!(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
        SetChildrenButton(item);
        return;
    }
    LPSHELLFOLDER folder = GetItemFolder(item);
    if (folder == nullptr)
        return;

    // The level's items in the folder's own order: each enumerated child
    // finds its item in log n comparisons. The tree shows them in that
    // order and a folder mostly lists them in it too, so the item after the
    // last one found is tried first. Lists the folder calls equal (names
    // that differ in case only, on a file system that tells them apart) keep
    // an entry each, so neither is taken for new.
    std::multimap<CShellPidlCompare, HTREEITEM> known;
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
        ShellTreeItemData* data = GetShellData(child);
        // The tree is normally in this order already, so the hint at the end makes each insertion
        // cheap.
        if (data != nullptr)
            known.emplace_hint(known.end(), CShellPidlCompare(folder, data->relative), child);
    }

    std::vector<LPITEMIDLIST> fresh;
    IEnumIDList* items = nullptr;
    // Removal happens only inside this branch: a folder that cannot be enumerated keeps its items
    // instead of losing them all.
    if (SUCCEEDED(folder->EnumObjects(nullptr, EnumFlags(), &items)) && items != nullptr) {
        auto next = known.begin();
        LPITEMIDLIST child = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1 && child != nullptr) {
            // With A, B, D in the tree and A, B, C, D on disk, A and B match `next` directly. C
            // does not, and the search fails, so it is new; `next` stays at D, which then matches
            // at once.
            auto match = next != known.end() && CShellPidlCompare::Compare(folder, next->first.GetPidl(), child) == 0
                             ? next
                             : known.find(CShellPidlCompare(folder, child));
            if (match != known.end()) {
                SetItemStateFromAttributes(match->second, folder, child);
                // Erasing the match leaves only unmatched items in the map by the end, and yields
                // the next candidate.
                next = known.erase(match);
            } else {
                // A copy is kept because the enumerated list is freed just below, match or not.
                fresh.push_back(m_pidl.Copy(child));
            }
            m_pidl.Free(child);
            child = nullptr;
        }
        items->Release();
        // Folders no longer on disk leave the tree.
        for (const auto& entry : known)
            CTreeCtrl::DeleteItem(entry.second);
    }

    bool inserted = false;
    for (LPITEMIDLIST relative : fresh) {
        if (InsertFolderItem(item, relative, folder) != nullptr)
            inserted = true;
        else
            m_pidl.Free(relative);
    }
    // One sort after all inserts is enough, and an unchanged level needs none.
    if (inserted)
        SortChildren(item, folder);
    folder->Release();

    // The recursion adds and removes items only below `child`, so `child` is still valid when its
    // next sibling is asked for.
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
        RefreshFolderLevel(child);
}

void CIEFolderTreeCtrl::Refresh()
{
    BeginWaitCursor();
    // Drawing is off for the whole walk, so the tree does not repaint for each change. An empty
    // tree is fine: a null root returns at once.
    SetRedraw(FALSE);
    RefreshFolderLevel(GetRootItem());
    SetRedraw(TRUE);
    EndWaitCursor();
}

int CIEFolderTreeCtrl::ShowItemMessage(HTREEITEM item)
{
    // The answer is 1 only after the box was shown, which needs an item other than the root and
    // without children.
    if (item == nullptr || item == GetRootItem() || ItemHasChildren(item))
        return 0;
    ::MessageBoxW(m_hWnd, GetItemText(item), L"", MB_OK);
    return 1;
}
