/*
 * Ties a folder tree to the shell: it notices folder changes on drives, walks the tree to a given
 * path or item list, and opens, moves, renames, deletes and drags folders through shell calls.
 * Watcher threads work on a shared state block and post a message; the window's own thread then
 * refreshes. One byte in that block steers this: 0 while a refresh runs or changes are held off, 1
 * when a refresh may be requested, 2 while one is queued. Watchers start once the window is
 * attached and are stopped before it goes. File operations act on the disk, and the tree items
 * follow later.
 */
#include "shellctl/IEShellTreeCtrl.h"

#include "shellctl/ClipboardData.h"
#include "shellctl/WatcherThreads.h"

#include "framework/handle.h"

#include <shellapi.h>

#include <memory>

IMPLEMENT_DYNAMIC(CIEShellTreeCtrl, CIEFolderTreeCtrl)

BEGIN_MESSAGE_MAP(CIEShellTreeCtrl, CIEFolderTreeCtrl)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_UI_SELECT_PATH, &CIEShellTreeCtrl::OnSelectPath)
    ON_MESSAGE(WM_UI_SELECT_PIDL, &CIEShellTreeCtrl::OnSelectPidl)
    ON_MESSAGE(WM_UI_TREE_CHANGED, &CIEShellTreeCtrl::OnTreeChanged)
    ON_MESSAGE(WM_UI_TREE_SELECT_ROOT, &CIEShellTreeCtrl::OnSelectRoot)
    ON_MESSAGE(0x0362, &CIEShellTreeCtrl::OnSetMessageString)
END_MESSAGE_MAP()

namespace {

// The refresh-allowed byte's state while a change's refresh is on its way:
// other changes then add nothing.
const BYTE kRefreshPending = 2;

// A path in a double-NUL buffer for the shell's file operation.
std::vector<wchar_t> DoubleTerminated(const CString& path)
{
    // The two extra elements stay zero: one ends the path, the other ends the list of paths the
    // shell reads. "C:\a" has 4 characters and so gets 6 elements; without the second NUL the
    // shell would read on past the buffer.
    std::vector<wchar_t> buffer(static_cast<size_t>(path.GetLength()) + 2, L'\0');
    std::copy(static_cast<const wchar_t*>(path), static_cast<const wchar_t*>(path) + path.GetLength(), buffer.begin());
    return buffer;
}

// Under Wine a drive may be the host's root file system (Z: by default). A
// subtree watcher there watches the whole host: every folder of it, slowly,
// and up to the system's limit of watches. Such a drive is not watched.
bool IsHostRoot(const wchar_t* root)
{
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    // Wine's kernel32 exports this function and Windows' does not, so on Windows the lookup gives
    // null and no drive counts as a host root.
    const auto unixName =
        FwGetProcAddress<UnixFileName>(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (unixName == nullptr)
        return false;
    char* name = unixName(root);
    if (name == nullptr)
        return false;
    // The comparison must come before the free, since the name lives on the process heap and
    // belongs to the caller. Only an exact "/" matches; a drive mapped to a folder below it is
    // still watched.
    const bool host = strcmp(name, "/") == 0;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return host;
}

}  // namespace

// What a tree watcher is given; it frees it.
struct TreeWatchParam {
    // A counted reference, so a watcher that outlives its stop, or the tree, still has valid
    // events and a valid byte to work on.
    std::shared_ptr<CIEShellTreeCtrl::WatchState> state;
    // Index of this watcher's own stop event in the state.
    int slot;
    // A window handle rather than an object pointer: once the window is gone, posting fails
    // instead of reaching freed memory.
    HWND tree;
    CString path;
};

UINT TreeWatcherThread(LPVOID raw)
{
    // Takes ownership first, so that the early return below frees the parameter too.
    std::unique_ptr<TreeWatchParam> param(static_cast<TreeWatchParam*>(raw));
    // Watches the whole subtree, but only for folders being created, removed or renamed; changes
    // to files do not wake the thread.
    HANDLE change = ::FindFirstChangeNotificationW(param->path, TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE)
        return 1;
    const auto changed = [&param] {
        std::atomic<BYTE>& state = param->state->refreshAllowed;
        BYTE seen = state.load();
        // A change while a refresh runs is swallowed: the flag is set again.
        // Several watchers that see changes at once ask for one refresh.
        while (seen != kRefreshPending) {
            // A failed exchange reloads the seen value and the loop decides again. If two watchers
            // both read 1, one swaps in 2 and posts; the other then sees 2 and leaves without
            // posting.
            const BYTE next = seen == 0 ? 1 : kRefreshPending;
            if (state.compare_exchange_weak(seen, next)) {
                // A request that cannot be posted must not block the next ones.
                if (next == kRefreshPending && !::PostMessageW(param->tree, WM_UI_TREE_CHANGED, 0, 0))
                    state.store(1);
                return;
            }
        }
    };
    // The watch begins a while after the thread was started: a folder made
    // or removed in between is caught by one refresh now.
    changed();
    // The change handle comes first, so when both are signalled the change is served before the
    // stop.
    HANDLE handles[2] = {change, param->state->stops[param->slot].m_hObject};
    for (;;) {
        const DWORD wait = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        // The stop event ends the loop, and so does a failed wait, which would otherwise spin.
        if (wait != WAIT_OBJECT_0)
            break;
        ::FindNextChangeNotification(change);
        WatcherWoken();
        changed();
    }
    ::FindCloseChangeNotification(change);
    return 0;
}

// The source of the roots to watch, replaceable from outside; an empty function turns watching
// off, as WatchFixedDrives checks for it.
std::function<std::vector<CString>()> CIEShellTreeCtrl::s_watchedRoots = &CIEShellTreeCtrl::FixedDriveRoots;

std::vector<CString> CIEShellTreeCtrl::FixedDriveRoots()
{
    std::vector<CString> roots;
    wchar_t buffer[260] = {};
    const DWORD length = ::GetLogicalDriveStringsW(260, buffer);
    // Zero means failure, and a value above 260 is the size that would have been needed, with no
    // usable list in the buffer.
    if (length == 0 || length > 260)
        return roots;
    // The buffer holds strings one after another, closed by an empty one. For "C:\" and "D:\" each
    // step moves 4 characters, 3 plus the NUL, until it meets the final NUL.
    for (const wchar_t* root = buffer; *root != L'\0'; root += wcslen(root) + 1) {
        const UINT type = ::GetDriveTypeW(root);
        if ((type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) && !IsHostRoot(root))
            roots.emplace_back(root);
    }
    return roots;
}

CIEShellTreeCtrl::CIEShellTreeCtrl()
{
    m_acceptFiles = FALSE;
}

CIEShellTreeCtrl::~CIEShellTreeCtrl()
{
    // Stopping first means no watcher posts to a window being destroyed. The OnDestroy that
    // follows finds a count of zero and does not stop them twice.
    StopWatchers();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CIEShellTreeCtrl::PreSubclassWindow()
{
    CIEFolderTreeCtrl::PreSubclassWindow();
    // The window handle is already attached here, and StartWatcher needs it as the target of the
    // posted messages.
    WatchFixedDrives();
}

void CIEShellTreeCtrl::OnDestroy()
{
    StopWatchers();
    CIEFolderTreeCtrl::OnDestroy();
}

// ---------------------------------------------------------------------------
// Watchers

void CIEShellTreeCtrl::WatchFixedDrives()
{
    // Running watchers make this a no-op, so enabling twice does not watch a drive twice.
    if (m_watcherCount > 0 || !s_watchedRoots)
        return;
    for (const CString& root : s_watchedRoots())
        StartWatcher(root);
}

void CIEShellTreeCtrl::StartWatcher(LPCWSTR path)
{
    if (m_watcherCount >= kMaxWatchers || path == nullptr)
        return;
    // Slots are filled without gaps from 0, so the count is both the next free slot and the index
    // of the matching stop event.
    const int slot = m_watcherCount;
    auto* param = new TreeWatchParam{m_watch, slot, m_hWnd, CString(path)};
    // Suspended until auto-delete is off: a watcher that ends at once must
    // not delete the object the tree still holds.
    CWinThread* thread = AfxBeginThread(TreeWatcherThread, param, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        // The thread never ran, so the parameter is still owned here.
        delete param;
        return;
    }
    // With auto-delete off, the thread object and its handle stay valid after the thread ends, so
    // StopWatchers can still use them.
    thread->m_bAutoDelete = FALSE;
    m_watchers[slot] = thread;
    m_watcherHandles[slot] = thread->m_hThread;
    ++m_watcherCount;
    // Resumed last, when the slot and count are recorded.
    thread->ResumeThread();
}

void CIEShellTreeCtrl::StopWatchers()
{
    if (m_watcherCount == 0)
        return;
    // All stop events are set before any waiting, so the watchers wind down side by side rather
    // than one after another.
    for (int i = 0; i < m_watcherCount; ++i)
        m_watch->stops[i].SetEvent();
    // The watchers wait only for their change handle and this event, so
    // they end promptly; the limit only guards against a stuck system.
    const BOOL ended = EndWatcherThreads(m_watchers, m_watcherCount);
    for (int i = 0; i < m_watcherCount; ++i) {
        m_watchers[i] = nullptr;
        m_watcherHandles[i] = nullptr;
        // A watcher that could not watch ended without taking its event.
        if (ended)
            m_watch->stops[i].ResetEvent();
    }
    if (!ended) {
        // A watcher still runs: it keeps this state, its stop event set.
        auto fresh = std::make_shared<WatchState>();
        // The byte's value moves over to the new state, so a refresh that is held off or already
        // queued remains so for the next watchers.
        fresh->refreshAllowed = m_watch->refreshAllowed.load();
        m_watch = fresh;
    }
    m_watcherCount = 0;
}

void CIEShellTreeCtrl::EnableWatchers(BOOL on)
{
    if (on)
        WatchFixedDrives();
    else
        StopWatchers();
}

LRESULT CIEShellTreeCtrl::OnTreeChanged(WPARAM, LPARAM)
{
    // Zero drops the message: a refresh is running or changes are held off.
    if (!m_watch->refreshAllowed.load())
        return 0;
    Refresh();
    if (m_notifyChanges) {
        // Sent rather than posted, because the pointer leads into the tree's own path string and
        // need only hold during the call.
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageW(parent, WM_UI_LIST_NOTIFY, 1004, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_rootPath)));
    }
    return 0;
}

// The folder holding the record's target item and the item's relative list;
// false for an item without data.
static bool DropPlace(CIEShellTreeCtrl& tree, CDD_OleDropTargetInfo* info, ShellTreeItemData*& data)
{
    // Missing drop information and an item without shell data both end as null, which the handlers
    // answer with FALSE.
    data = info != nullptr ? tree.GetShellData(reinterpret_cast<HTREEITEM>(info->GetItem())) : nullptr;
    return data != nullptr;
}

BOOL CIEShellTreeCtrl::OnDrop(CDD_OleDropTargetInfo* info)
{
    ShellTreeItemData* data = nullptr;
    return DropPlace(*this, info, data) ? m_shellDragDrop->Drop(info, data->folder, data->relative) : FALSE;
}

BOOL CIEShellTreeCtrl::OnDragOver(CDD_OleDropTargetInfo* info)
{
    ShellTreeItemData* data = nullptr;
    if (!DropPlace(*this, info, data))
        return FALSE;
    // Starts from "no drop", so an effect left from the previous item cannot linger.
    info->SetDropEffect(DROPEFFECT_NONE);
    return m_shellDragDrop->DragOver(info, data->folder, data->relative);
}

BOOL CIEShellTreeCtrl::OnDragEnter(CDD_OleDropTargetInfo* info)
{
    ShellTreeItemData* data = nullptr;
    return DropPlace(*this, info, data) ? m_shellDragDrop->DragEnter(info, data->folder, data->relative) : FALSE;
}

BOOL CIEShellTreeCtrl::OnDragLeave(CDD_OleDropTargetInfo* info)
{
    return m_shellDragDrop->DragLeave(info, nullptr, nullptr);
}

void CIEShellTreeCtrl::Refresh()
{
    // Changes seen from here on first turn the byte from 0 to 1 without posting; a second one
    // turns 1 into 2 and posts. The final store of 1 clears that 2, yet the queued message still
    // brings one more refresh.
    m_watch->refreshAllowed = 0;
    CIEFolderTreeCtrl::Refresh();
    m_watch->refreshAllowed = 1;
}

// ---------------------------------------------------------------------------
// Filling, selection and the linked list

BOOL CIEShellTreeCtrl::FillFromPath(LPCWSTR path)
{
    return FillTree(path, 0);
}

void CIEShellTreeCtrl::InitImageLists()
{
    ModifyStyle(0, TVS_EDITLABELS);
    CIEFolderTreeCtrl::InitImageLists();
}

LRESULT CIEShellTreeCtrl::OnSelectRoot(WPARAM, LPARAM)
{
    HTREEITEM root = GetRootItem();
    if (root == nullptr)
        return 0;
    SelectItem(root);
    // Called even when the root was already selected, unlike FindAndSelectPidl, which then does
    // nothing.
    NotifySelectionChanged(root, GetItemValue(root));
    return 0;
}

// The caller receives a new object, or null for an item without data. NotifyParent's downcast
// relies on this concrete type.
CRefresh* CIEShellTreeCtrl::CreateRefresh(HTREEITEM item, DWORD_PTR data)
{
    return data != 0 ? new CRefreshShellFolder(data, item) : nullptr;
}

LRESULT CIEShellTreeCtrl::NotifyParent(WPARAM wParam, LPARAM lParam)
{
    if (wParam == kTreeSelection && lParam != 0)
        PostFolderToView(static_cast<CRefreshShellFolder*>(reinterpret_cast<CRefresh*>(lParam))->GetData());
    // A linked list takes the place of the parent window as receiver; the parent is told only when
    // no list is linked.
    HWND target = m_linkedList != nullptr ? m_linkedList : ::GetParent(m_hWnd);
    return target != nullptr ? ::SendMessageW(target, WM_UI_LIST_NOTIFY, wParam, lParam) : 0;
}

void CIEShellTreeCtrl::PostFolderToView(ShellTreeItemData* data)
{
    if (m_secondLinked != nullptr && data != nullptr)
        ::PostMessageW(m_secondLinked, WM_UI_VIEW_FOLDER, reinterpret_cast<WPARAM>(data->absolute), 0);
}

HTREEITEM CIEShellTreeCtrl::SelectParentItem(HTREEITEM item)
{
    // Null stands for the selected item. At a root there is no parent, so the selection stays and
    // null is returned.
    if (item == nullptr)
        item = GetSelectedItem();
    HTREEITEM parent = item != nullptr ? GetParentItem(item) : nullptr;
    if (parent != nullptr)
        SelectItem(parent);
    return parent;
}

void CIEShellTreeCtrl::GoToParent(HTREEITEM item)
{
    SelectParentItem(item);
}

// Searches depth first below the item, not the item itself, and finds only what has been loaded
// into the tree. Folders not yet expanded are invisible to it, so callers expand the levels above
// first.
HTREEITEM CIEShellTreeCtrl::FindChildByPidl(HTREEITEM item, LPCITEMIDLIST pidl)
{
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
        LPCITEMIDLIST absolute = GetItemPidl(child);
        if (absolute != nullptr && m_pidl.IsSamePidl(m_pidl.GetDesktopFolder(), absolute, pidl))
            return child;
        if (HTREEITEM below = FindChildByPidl(child, pidl))
            return below;
    }
    return nullptr;
}

HTREEITEM CIEShellTreeCtrl::FindChildByName(HTREEITEM item, LPCWSTR name)
{
    // The search begins at the given item and goes through its later siblings, so pass a first
    // child, not the parent.
    for (; item != nullptr; item = GetNextSiblingItem(item))
        if (GetItemText(item) == name)
            return item;
    return nullptr;
}

HTREEITEM CIEShellTreeCtrl::ExpandToPidl(LPCITEMIDLIST pidl)
{
    HTREEITEM item = FindChildByPidl(GetRootItem(), pidl);
    // Expanding lets OnExpanding load the children, which makes the next deeper level findable.
    if (item != nullptr)
        Expand(item, TVE_EXPAND);
    return item;
}

// Expands the drives item when the list begins with it and returns that item, not the one for the
// whole list. It leaves the selection alone.
HTREEITEM CIEShellTreeCtrl::SelectPidlUnderDrives(LPCITEMIDLIST pidl)
{
    LPITEMIDLIST drives = nullptr;
    if (pidl == nullptr || FAILED(::SHGetSpecialFolderLocation(m_hWnd, CSIDL_DRIVES, &drives)))
        return nullptr;
    LPITEMIDLIST first = m_pidl.CopyItem(pidl, 1);
    HTREEITEM found = nullptr;
    if (m_pidl.IsSamePidl(m_pidl.GetDesktopFolder(), first, drives))
        found = ExpandToPidl(drives);
    m_pidl.Free(first);
    m_pidl.Free(drives);
    return found;
}

HTREEITEM CIEShellTreeCtrl::FindAndSelectPidl(LPCITEMIDLIST pidl, BOOL select)
{
    // A null list stands for the root.
    HTREEITEM item = pidl != nullptr ? FindChildByPidl(GetRootItem(), pidl) : GetRootItem();
    if (item != nullptr && select && GetSelectedItem() != item) {
        SelectItem(item);
        NotifySelectionChanged(item, GetItemValue(item));
    }
    return item;
}

LRESULT CIEShellTreeCtrl::OnSelectPath(WPARAM, LPARAM lParam)
{
    auto path = reinterpret_cast<LPCWSTR>(lParam);
    if (path == nullptr)
        return 0;
    LPITEMIDLIST full = nullptr;
    if (FAILED(m_pidl.ParsePath(path, &full, nullptr)) || full == nullptr)
        return 0;
    SetRedraw(FALSE);
    const UINT count = m_pidl.GetCount(full);
    LPITEMIDLIST partial = nullptr;
    HTREEITEM item = nullptr;
    bool all = true;
    // Expands one level at a time, since deeper items exist only after their parent is loaded. For
    // a list of three items, such as the drives folder, C: and Work, the partial list grows from
    // one to two to three items, each looked up as an absolute list.
    for (UINT n = 1; n <= count; ++n) {
        LPITEMIDLIST level = m_pidl.CopyItem(full, n);
        LPITEMIDLIST longer = m_pidl.Concat(partial, level);
        // Concat yields a separate list, so both inputs are freed before the longer one takes
        // over.
        m_pidl.Free(level);
        m_pidl.Free(partial);
        partial = longer;
        item = ExpandToPidl(partial);
        if (item == nullptr) {
            all = false;
            break;
        }
    }
    // Reaching the last level is not enough: the item must match the full list. An empty list
    // never enters the loop, leaves the item null and is reported as not found.
    if (all && item != nullptr && m_pidl.IsSamePidl(m_pidl.GetDesktopFolder(), GetItemPidl(item), full)) {
        SelectItem(item);
    } else {
        CString text;
        text.Format(L"%s was not found", path);
        ::MessageBoxW(m_hWnd, text, L"", MB_ICONSTOP);
    }
    m_pidl.Free(partial);
    m_pidl.Free(full);
    SetRedraw(TRUE);
    return 1;
}

LRESULT CIEShellTreeCtrl::OnSelectPidl(WPARAM wParam, LPARAM)
{
    auto pidl = reinterpret_cast<LPITEMIDLIST>(wParam);
    // Must precede the search, which sees only loaded items: this loads the level below the drives
    // folder.
    SelectPidlUnderDrives(pidl);
    FindAndSelectPidl(pidl, TRUE);
    // The sender hands the list over with the message, so it must not use or free it afterwards.
    m_pidl.Free(pidl);
    SetFocus();
    return 1;
}

LRESULT CIEShellTreeCtrl::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    return parent != nullptr ? ::SendMessageW(parent, 0x0362, wParam, lParam) : 0;
}

BOOL CIEShellTreeCtrl::OnExpanding(NMTREEVIEWW* notify)
{
    HTREEITEM item = notify->itemNew.hItem;
    // The control sets the expanded-once state after the first expansion, so later expansions and
    // collapses skip the loading. FALSE lets the expansion go ahead.
    if (item == nullptr || item == GetRootItem() || (GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE))
        return FALSE;
    ShellTreeItemData* data = GetShellData(item);
    if (data == nullptr)
        return FALSE;
    LPSHELLFOLDER folder = GetItemFolder(item);
    if (folder == nullptr || !EnumerateChildren(item, folder))
        SetChildrenButton(item);
    // GetItemFolder gives a reference that is owned here, whether or not the enumeration worked.
    if (folder != nullptr)
        folder->Release();
    return FALSE;
}

BOOL CIEShellTreeCtrl::GetDisplayNames(HTREEITEM item, CString& name, CString& second)
{
    ShellTreeItemData* data = GetShellData(item);
    if (data == nullptr)
        return FALSE;
    m_pidl.GetDisplayName(data->absolute, name, nullptr, SHGDN_NORMAL);
    SHFILEINFOW info = {};
    ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(data->relative), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_DISPLAYNAME);
    second = info.szDisplayName;
    return TRUE;
}

int CIEShellTreeCtrl::DeleteChildren(HTREEITEM item)
{
    int count = 0;
    for (HTREEITEM child = GetChildItem(item); child != nullptr;) {
        // Fetched before the deletion, after which the child's handle is no longer valid.
        HTREEITEM next = GetNextSiblingItem(child);
        // The base class must be named: this class's own DeleteItem deletes the folder on disk.
        CTreeCtrl::DeleteItem(child);
        ++count;
        child = next;
    }
    return count;
}

// ---------------------------------------------------------------------------
// File operations through the shell

CString CIEShellTreeCtrl::ParsingPath(LPCITEMIDLIST absolute)
{
    CString path;
    // Asks for the name the shell can parse back, which for an ordinary folder is its full path. A
    // null list gives an empty string, which MoveFolder and RenameItem refuse.
    if (absolute != nullptr)
        m_pidl.GetDisplayName(absolute, path, nullptr, SHGDN_FORPARSING);
    return path;
}

BOOL CIEShellTreeCtrl::ExecuteVerb(HTREEITEM item, LPCWSTR verb)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // Runs the verb through the item's own context menu handlers, so "properties" works and
    // virtual items without a path can be opened. A null verb means the default one.
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.hwnd = m_hWnd;
    info.lpVerb = verb;
    info.lpIDList = const_cast<LPITEMIDLIST>(GetItemPidl(item));
    info.nShow = SW_SHOW;
    return ::ShellExecuteExW(&info);
}

void CIEShellTreeCtrl::OnItemActivate(HTREEITEM item)
{
    ExecuteVerb(item, nullptr);
}
void CIEShellTreeCtrl::ShowProperties(HTREEITEM item)
{
    ExecuteVerb(item, L"properties");
}

BOOL CIEShellTreeCtrl::MoveFolder(HTREEITEM item, HTREEITEM newParent)
{
    const CString from = ParsingPath(GetItemPidl(item));
    const CString to = ParsingPath(GetItemPidl(newParent));
    if (from.IsEmpty() || to.IsEmpty())
        return FALSE;
    std::vector<wchar_t> fromBuffer = DoubleTerminated(from);
    std::vector<wchar_t> toBuffer = DoubleTerminated(to);
    SHFILEOPSTRUCTW op = {};
    op.hwnd = m_hWnd;
    op.wFunc = FO_MOVE;
    op.pFrom = fromBuffer.data();
    op.pTo = toBuffer.data();
    // Zero is success; no flags are set, so the shell shows its own progress and questions.
    return ::SHFileOperationW(&op) == 0;
}

BOOL CIEShellTreeCtrl::CopyItemTree(HTREEITEM item, HTREEITEM newParent)
{
    return MoveFolder(item, newParent);
}

BOOL CIEShellTreeCtrl::RenameItem(HTREEITEM item, LPCWSTR text)
{
    const CString from = ParsingPath(GetItemPidl(item));
    const int slash = from.ReverseFind(L'\\');
    if (from.IsEmpty() || slash < 0 || text == nullptr || *text == L'\0')
        return FALSE;
    // Only the last component changes, whatever the earlier ones hold.
    const CString to = from.Left(slash + 1) + text;
    std::vector<wchar_t> fromBuffer = DoubleTerminated(from);
    std::vector<wchar_t> toBuffer = DoubleTerminated(to);
    SHFILEOPSTRUCTW op = {};
    op.hwnd = m_hWnd;
    op.wFunc = FO_RENAME;
    op.pFrom = fromBuffer.data();
    op.pTo = toBuffer.data();
    if (::SHFileOperationW(&op) == 0)
        return TRUE;
    // Holds off one change: the next one a watcher sees only turns 0 back into 1, and a request
    // already queued is dropped by OnTreeChanged.
    m_watch->refreshAllowed = 0;
    return FALSE;
}

// Deletes the folder itself, not just its tree item.
void CIEShellTreeCtrl::DeleteItem(HTREEITEM item)
{
    const CString path = GetItemPath(item);
    if (path.IsEmpty())
        return;
    std::vector<wchar_t> buffer = DoubleTerminated(path);
    SHFILEOPSTRUCTW op = {};
    op.hwnd = m_hWnd;
    op.wFunc = FO_DELETE;
    op.pFrom = buffer.data();
    // With Shift held the deletion is permanent; otherwise undo information is kept and the folder
    // goes to the recycle bin where possible.
    op.fFlags = ::GetKeyState(VK_SHIFT) < 0 ? 0 : FOF_ALLOWUNDO;
    // The tree follows through its watchers or the next refresh.
    ::SHFileOperationW(&op);
}

void CIEShellTreeCtrl::ShowItemMenu(HTREEITEM item, int x, int y)
{
    CIEFolderTreeCtrl::ShowItemMenu(item, x, y);
    ShellTreeItemData* data = GetShellData(item);
    if (data == nullptr)
        return;
    // Set only while the menu is open. The menu sends its drawing and submenu messages to this
    // window, and WindowProc uses this item to pass them to the shell.
    m_menuItem = data;
    POINT point = {x, y};
    LPCITEMIDLIST one = data->relative;
    m_pidl.ShowContextMenu(m_hWnd, data->folder != nullptr ? data->folder : m_pidl.GetDesktopFolder(), &one, 1, &point);
    m_menuItem = nullptr;
}

LRESULT CIEShellTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_menuItem != nullptr &&
        ((message == WM_DRAWITEM && wParam == 0) || message == WM_MEASUREITEM || message == WM_INITMENUPOPUP)) {
        LPSHELLFOLDER folder = m_menuItem->folder != nullptr ? m_menuItem->folder : m_pidl.GetDesktopFolder();
        return m_pidl.HandleMenuMsg(m_hWnd, folder, m_menuItem->relative, message, wParam, lParam);
    }
    return CIEFolderTreeCtrl::WindowProc(message, wParam, lParam);
}

DROPEFFECT CIEShellTreeCtrl::OnBeginDragData(NMTREEVIEWW* notify, COleDataSource* source)
{
    HTREEITEM item = notify != nullptr ? notify->itemNew.hItem : nullptr;
    if (item == nullptr || item == GetRootItem() || source == nullptr)
        return 0;
    ShellTreeItemData* data = GetShellData(item);
    if (data == nullptr)
        return 0;
    HTREEITEM parent = GetParentItem(item);
    CCF_ShellIDList ids;
    // The shell's list format starts with the parent folder, and the items after it are relative
    // to that parent. Directly under the desktop the parent is the empty list.
    LPCITEMIDLIST parentList = data->folder == nullptr || m_pidl.IsDesktop(data->folder) || parent == nullptr
                                   ? m_pidl.GetEmptyPidl()
                                   : GetItemPidl(parent);
    ids.AddPidl(parentList != nullptr ? parentList : m_pidl.GetEmptyPidl());
    ids.AddPidl(data->relative);
    const CString path = ParsingPath(data->absolute);
    CCF_HDROP drop;
    drop.SetPoint(CPoint(notify->ptDrag), FALSE);
    drop.AddPath(path);
    // The same folder is offered as text, as a file drop and as a shell item list, so that
    // editors, file-based targets and the shell can each take the form they know.
    CCF_String text(path + L"\r\n");
    CWDClipboardData& formats = CWDClipboardData::Instance();
    formats.RenderFormat(source, &text, CWDClipboardData::Text);
    formats.RenderFormat(source, &drop, CWDClipboardData::HDrop);
    formats.RenderFormat(source, &ids, CWDClipboardData::ShellIdList);
    // SFGAO_CANCOPY, CANMOVE and CANLINK are the drop effects' own bits.
    return m_pidl.GetItemAttributes(data->folder, data->relative);
}
