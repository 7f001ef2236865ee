/*
 * Shows the non-folder items of one shell folder as list rows and keeps them in step with the
 * disk. A folder arrives from a tree's notification or from a path, AttachFolder takes its own
 * copy of it, and FillList enumerates it, filters it and adds the rows. Texts and icons are
 * fetched from the shell when a row first needs them and are partly cached with the item. A
 * background thread watches the folder and posts a message on a change; the shared changeRefresh
 * flag keeps the list's own operations from triggering a second reload.
 */
#include "shellctl/IEShellListCtrl.h"

#include "shellctl/LocaleInfo.h"
#include "shellctl/SplitPath.h"
#include "shellctl/WatcherThreads.h"

#include <shellapi.h>

#include <memory>

IMPLEMENT_DYNAMIC(CIEShellListCtrl, CUIODListCtrl)

BEGIN_MESSAGE_MAP(CIEShellListCtrl, CUIODListCtrl)
    ON_MESSAGE(WM_UI_LIST_NOTIFY, &CIEShellListCtrl::OnTreeNotify)
    ON_MESSAGE(WM_UI_FOLDER_CHANGED, &CIEShellListCtrl::OnFolderChanged)
    ON_MESSAGE(WM_UI_GET_WATCH_PATH, &CIEShellListCtrl::OnGetWatchPath)
    ON_MESSAGE(WM_UI_KEY_DELETE, &CIEShellListCtrl::OnDeleteKey)
    ON_MESSAGE(WM_UI_KEY_PROPERTIES, &CIEShellListCtrl::OnPropertiesKey)
    ON_MESSAGE(0x0362, &CIEShellListCtrl::OnSetMessageString)
    ON_WM_SETTINGCHANGE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

struct ShellItemDetails {
    // One text per column, filled in as it is fetched; an empty cell means not fetched yet.
    CStringArray cells;
    // A copy owned by this struct and freed with it in FreeItemData.
    LPITEMIDLIST absolute = nullptr;
    // -1 until OnGetDispInfo asks the shell for the index for the first time.
    int icon = -1;
};

namespace {

void ReleaseIf(IUnknown* unknown)
{
    if (unknown != nullptr)
        unknown->Release();
}

// The two row values are list records whose m_userData is the ShellItemData. Rows without data
// compare as equal, so a half-built row cannot stop the sort.
int CALLBACK CompareShellRows(LPARAM first, LPARAM second, LPARAM context)
{
    auto* sort = reinterpret_cast<CUIODListCtrlSortInfo*>(context);
    auto* a = reinterpret_cast<CUIListCtrlData*>(first);
    auto* b = reinterpret_cast<CUIListCtrlData*>(second);
    if (sort == nullptr || a == nullptr || b == nullptr)
        return 0;
    auto* ia = reinterpret_cast<ShellItemData*>(a->m_userData);
    auto* ib = reinterpret_cast<ShellItemData*>(b->m_userData);
    if (ia == nullptr || ib == nullptr || ia->folder == nullptr)
        return 0;
    // CompareIDs takes the column to compare by in its first argument. A negative column, meaning
    // no sort column, falls back to column 0.
    const HRESULT hr = ia->folder->CompareIDs(static_cast<LPARAM>(sort->m_column < 0 ? 0 : sort->m_column),
                                              ia->relative, ib->relative);
    if (FAILED(hr))
        return 0;
    // The order is the low 16 bits read as a signed number: a code of 0xFFFF becomes -1, "first
    // before second". Without the cast to short it would be 65535 and reverse the order.
    const int order = static_cast<short>(HRESULT_CODE(hr));
    return sort->m_ascending ? order : -order;
}

// Paths in one double-NUL buffer for the shell's file operation.
std::vector<wchar_t> PackPaths(const std::vector<CString>& paths)
{
    // SHFileOperation reads path after path until it meets an empty one. For C:\a and C:\b the
    // buffer holds C:\a, NUL, C:\b, NUL, then two more NULs; an empty vector gives just the two
    // NULs.
    std::vector<wchar_t> buffer;
    for (const CString& path : paths) {
        buffer.insert(buffer.end(), static_cast<const wchar_t*>(path),
                      static_cast<const wchar_t*>(path) + path.GetLength());
        buffer.push_back(L'\0');
    }
    buffer.push_back(L'\0');
    buffer.push_back(L'\0');
    return buffer;
}

}  // namespace

// What the list's watcher is given; it frees it.
struct ListWatchParam {
    // Shared with the list, so the events stay alive for a thread that outlives the list's wait
    // for it.
    std::shared_ptr<CIEShellListCtrl::WatchState> state;
    HWND list;
};

// Body of the watcher thread. It sleeps on three handles: the path event (a fill has begun), the
// stop event, and the change handle of the folder being watched. It never touches the list object,
// only the shared state and the window handle, and reaches the UI thread through messages alone.
UINT ListWatcherThread(LPVOID raw)
{
    // Takes ownership of the parameter, so it is freed whichever way the loop ends.
    std::unique_ptr<ListWatchParam> param(static_cast<ListWatchParam*>(raw));
    HANDLE change = nullptr;
    wchar_t watched[MAX_PATH] = {};
    for (;;) {
        HANDLE handles[3] = {param->state->path.m_hObject, param->state->stop.m_hObject, change};
        // With no folder watched the third handle is null and must be left out, since waiting on
        // an invalid handle fails at once.
        const DWORD count = change != nullptr ? 3 : 2;
        const DWORD wait = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (wait == WAIT_OBJECT_0) {
            wchar_t path[MAX_PATH] = {};
            // The UI thread answers while it waits for this thread to end
            // (StopWatcher pumps sent messages), so this never deadlocks; a
            // window gone already leaves the path empty.
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(param->list, WM_UI_GET_WATCH_PATH, reinterpret_cast<WPARAM>(path), 0, SMTO_NORMAL,
                                  10000, &answer);
            // Forces an end on the text, because the copy into watched below relies on finding one
            // within MAX_PATH.
            path[MAX_PATH - 1] = L'\0';
            // Every fill asks again; the same folder keeps its handle, so no
            // change falls between closing and opening one.
            if (change != nullptr && wcscmp(path, watched) == 0)
                continue;
            if (change != nullptr)
                ::FindCloseChangeNotification(change);
            change = nullptr;
            wcscpy(watched, path);
            // An empty path, as for a folder that is not on disk, leaves change null: the thread
            // then waits for the next path or stop event only.
            if (path[0] != L'\0') {
                HANDLE handle = ::FindFirstChangeNotificationW(
                    path, FALSE,
                    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE);
                change = handle != INVALID_HANDLE_VALUE ? handle : nullptr;
                // The folder was read before it was watched: one more look
                // catches what changed in between.
                if (change != nullptr)
                    ::PostMessageW(param->list, WM_UI_FOLDER_CHANGED, 0, 0);
            }
        } else if (wait == WAIT_OBJECT_0 + 2) {
            ::FindNextChangeNotification(change);
            // Re-armed above before anything is posted, so a change made while the list reloads
            // signals the handle again.
            WatcherWoken();
            // The exchange succeeds only when the flag is 0; it sets the flag to 1 and drops this
            // notice. With the flag already 1 it fails and the list is told. Doing the test and
            // the set in one step keeps the UI thread's own writes from slipping in between.
            BYTE expected = 0;
            // After a change the list made itself, one notice is swallowed.
            if (!param->state->changeRefresh.compare_exchange_strong(expected, 1))
                ::PostMessageW(param->list, WM_UI_FOLDER_CHANGED, 0, 0);
        } else {
            // Reached by the stop event and by a failed wait alike; both end the thread.
            break;
        }
    }
    if (change != nullptr)
        ::FindCloseChangeNotification(change);
    return 0;
}

CIEShellListCtrl::CIEShellListCtrl() : CUIODListCtrl(true), m_shellDragDrop(new CIEShellDragDrop)
{
    m_acceptFiles = 0;
    m_cellEditing = 0;
    if (FAILED(::SHGetMalloc(&m_malloc)))
        m_malloc = nullptr;
    ::SHGetSpecialFolderLocation(nullptr, CSIDL_INTERNET, &m_internet);
}

// The watcher is stopped first so that it no longer sends to a window about to go. Destroying the
// window here, rather than in a base destructor, lets OnDestroy of this class still run; its
// second StopWatcher finds the count at 0 and returns. The items are freed last because the rows
// point at them.
CIEShellListCtrl::~CIEShellListCtrl()
{
    StopWatcher();
    if (m_hWnd != nullptr)
        DestroyWindow();
    ReleaseFolder();
    FreeItemData();
    m_pidl.Free(m_internet);
    ReleaseIf(m_malloc);
}

void CIEShellListCtrl::GetCreateStyle(DWORD& style)
{
    CUIODListCtrl::GetCreateStyle(style);
    style |= LVS_EDITLABELS | LVS_SHAREIMAGELISTS;
}

// The window handle exists from here on, and StartWatcher needs it to tell the thread where to
// post.
void CIEShellListCtrl::PreSubclassWindow()
{
    CUIODListCtrl::PreSubclassWindow();
    StartWatcher();
}

// Called at the start of each fill but does its work once; later changes of the shell settings
// come in through OnSettingChange.
void CIEShellListCtrl::InitializeOnce()
{
    if (m_settingsLoaded)
        return;
    m_settingsLoaded = 1;
    LoadShellSettings();
    InitSystemImageLists();
}

BOOL CIEShellListCtrl::LoadShellSettings()
{
    return m_settings.Refresh();
}

// With SHGFI_SYSICONINDEX the return value is the handle of the system image list, whatever path
// is asked about. The icon indexes that OnGetDispInfo hands out are positions in these lists, so
// rows show proper icons only once they are set.
BOOL CIEShellListCtrl::InitSystemImageLists()
{
    SHFILEINFOW info = {};
    m_sysSmall = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    m_sysLarge = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX));
    if (m_sysSmall == nullptr || m_sysLarge == nullptr)
        return FALSE;
    // The system's lists are shared: the list must not destroy them.
    ModifyStyle(0, LVS_SHAREIMAGELISTS);
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_sysSmall));
    SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_sysLarge));
    return TRUE;
}

// The shared image lists are detached and the watcher ended while the window still exists; the
// base class handles the message last.
void CIEShellListCtrl::OnDestroy()
{
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, 0);
    StopWatcher();
    SaveProfile();
    CUIODListCtrl::OnDestroy();
}

// ---------------------------------------------------------------------------
// The watcher

void CIEShellListCtrl::StartWatcher()
{
    // One watcher at most. Without a window there is nobody to post to, so the call does nothing.
    if (m_watcherCount != 0 || m_hWnd == nullptr)
        return;
    auto* param = new ListWatchParam{m_watch, m_hWnd};
    // Started suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise a
    // thread that ended early could delete its own object and leave m_watcher dangling.
    CWinThread* thread = AfxBeginThread(ListWatcherThread, param, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        // The thread never started, so the parameter still belongs to this side.
        delete param;
        return;
    }
    thread->m_bAutoDelete = FALSE;
    m_watcher = thread;
    m_watcherHandle = thread->m_hThread;
    m_watcherCount = 1;
    thread->ResumeThread();
    // A folder shown before the watcher existed had its event set for nobody to act on; this makes
    // the new thread ask for its path at once.
    if (m_folderRecord.absolute != nullptr)
        m_watch->path.SetEvent();
}

void CIEShellListCtrl::StopWatcher()
{
    if (m_watcherCount == 0)
        return;
    m_watch->stop.SetEvent();
    // The watcher may be asking this thread for the path right now: sent
    // messages are answered while it is waited for.
    if (EndWatcherThreads(&m_watcher, 1)) {
        // The thread is gone, so the same state serves the next one; with the stop event left set,
        // that one would end as soon as it started.
        m_watch->stop.ResetEvent();
    } else {
        // It still runs: it keeps this state, its stop event set.
        auto fresh = std::make_shared<WatchState>();
        // The flag is carried over so that a refresh suppressed at this moment stays suppressed
        // for the next watcher.
        fresh->changeRefresh = m_watch->changeRefresh.load();
        m_watch = fresh;
    }
    m_watcher = nullptr;
    m_watcherHandle = nullptr;
    m_watcherCount = 0;
}

void CIEShellListCtrl::EnableWatcher(BOOL on)
{
    if (on)
        StartWatcher();
    else
        StopWatcher();
}

// Answers the watcher's question on the UI thread, so the folder record is read without a lock.
// The buffer must hold MAX_PATH characters; it is left empty when no folder is shown or the folder
// has no file system path.
LRESULT CIEShellListCtrl::OnGetWatchPath(WPARAM wParam, LPARAM)
{
    auto* buffer = reinterpret_cast<wchar_t*>(wParam);
    if (buffer == nullptr)
        return 1;
    buffer[0] = L'\0';
    if (m_folderRecord.absolute == nullptr || !::SHGetPathFromIDListW(m_folderRecord.absolute, buffer))
        buffer[0] = L'\0';
    return 1;
}

LRESULT CIEShellListCtrl::OnFolderChanged(WPARAM, LPARAM)
{
    // A flag of 0 means the list is busy with its own change and will show the result itself, so a
    // message already in the queue is dropped.
    if (m_watch->changeRefresh.load()) {
        Reload();
        // Sent after the reload, so the parent finds the new rows in the list.
        if (m_notifyChange)
            NotifyParent(1003, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_changeText)));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Showing a folder

LRESULT CIEShellListCtrl::OnTreeNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kTreeSelection || lParam == 0)
        return 0;
    auto* refresh = reinterpret_cast<CRefreshShellFolder*>(reinterpret_cast<CRefresh*>(lParam));
    ShellTreeItemData* data = refresh->GetData();
    if (data == nullptr)
        return 0;
    // The tree's item is compared with the Internet folder by its absolute list, both taken from
    // the desktop.
    const BOOL internet =
        m_internet != nullptr && m_pidl.IsSamePidl(m_pidl.GetDesktopFolder(), data->absolute, m_internet);
    // The parent hears of each selection and is told whether it is the Internet folder; for that
    // one the list keeps the rows it has.
    NotifyParent(1002, internet);
    if (!internet) {
        // The record only borrows the tree item's pointers. AttachFolder makes its own copies, so
        // the tree may free the item later.
        ShellFolderRecord record;
        record.parent = data->folder;
        record.relative = data->relative;
        record.absolute = data->absolute;
        ShowFolder(record);
    }
    return 0;
}

// Gets the IShellFolder in one of three ways: from the parent by the relative list, as the desktop
// itself when there is no absolute list or an empty one, or from the desktop by the absolute list.
// When the folder cannot be opened it returns FALSE and what the list shows stays as it was.
BOOL CIEShellListCtrl::ShowFolder(const ShellFolderRecord& record)
{
    LPSHELLFOLDER folder = nullptr;
    if (record.parent != nullptr) {
        if (FAILED(record.parent->BindToObject(record.relative, nullptr, IID_IShellFolder,
                                               reinterpret_cast<void**>(&folder))))
            folder = nullptr;
    } else if (record.absolute == nullptr || record.absolute->mkid.cb == 0) {
        folder = m_pidl.GetDesktopFolder();
        // The desktop folder is borrowed from m_pidl, unlike one got by BindToObject. The extra
        // reference lets the Release at the end suit all three cases.
        folder->AddRef();
    } else if (FAILED(m_pidl.GetDesktopFolder()->BindToObject(record.absolute, nullptr, IID_IShellFolder,
                                                              reinterpret_cast<void**>(&folder)))) {
        folder = nullptr;
    }
    if (folder == nullptr)
        return FALSE;
    AttachFolder(record, folder, TRUE);
    folder->Release();
    return TRUE;
}

BOOL CIEShellListCtrl::ShowFolderPath(LPCWSTR path, BOOL shellColumns)
{
    LPITEMIDLIST full = nullptr;
    if (FAILED(m_pidl.ParsePath(path, &full, nullptr)) || full == nullptr)
        return FALSE;
    LPSHELLFOLDER folder = nullptr;
    if (FAILED(m_pidl.GetDesktopFolder()->BindToObject(full, nullptr, IID_IShellFolder,
                                                       reinterpret_cast<void**>(&folder))) ||
        folder == nullptr) {
        m_pidl.Free(full);
        return FALSE;
    }
    LPITEMIDLIST last = m_pidl.CopyLastItem(full);
    // The parent is left null, which DropItem later reads as "name this folder from the desktop".
    ShellFolderRecord record;
    record.relative = last;
    record.absolute = full;
    AttachFolder(record, folder, shellColumns);
    folder->Release();
    // Both lists can go now because AttachFolder copied them.
    m_pidl.Free(last);
    m_pidl.Free(full);
    return TRUE;
}

// Makes the folder the one this list holds and fills the list from it. The list takes its own
// copies and references; the caller keeps and frees what it passed in.
BOOL CIEShellListCtrl::AttachFolder(const ShellFolderRecord& record, LPSHELLFOLDER folder, BOOL shellColumns)
{
    m_shellColumns = shellColumns ? 1 : 0;
    // The record may point into the one this list holds: copy first.
    LPITEMIDLIST relative = m_pidl.Copy(record.relative);
    LPITEMIDLIST absolute = m_pidl.Copy(record.absolute);
    // The references are taken before ReleaseFolder drops the old ones: when the same folder is
    // attached again, the old reference could be the last, and the object would be gone before it
    // is stored.
    if (record.parent != nullptr)
        record.parent->AddRef();
    if (folder != nullptr)
        folder->AddRef();
    ReleaseFolder();
    m_folderRecord.parent = record.parent;
    m_folderRecord.relative = relative;
    m_folderRecord.absolute = absolute;
    m_folderRecord.folder = folder;
    Refresh();
    return TRUE;
}

void CIEShellListCtrl::ReleaseFolder()
{
    ReleaseIf(m_folderRecord.parent);
    m_pidl.Free(m_folderRecord.relative);
    m_pidl.Free(m_folderRecord.absolute);
    ReleaseIf(m_folderRecord.folder);
    // Clearing the record makes a second call harmless, as when the destructor runs with no folder
    // held.
    m_folderRecord = ShellFolderRecord();
}

void CIEShellListCtrl::Refresh()
{
    BeginWaitCursor();
    FillList(m_shellColumns);
    EndWaitCursor();
}

// ---------------------------------------------------------------------------
// Filling

void CIEShellListCtrl::GetDetailHeadings(CString& headings)
{
    // Joins the folder's column titles into the form InitColumns takes: titles Name and Size
    // become "Name|Size". The result is empty when the folder gives no titles.
    headings.Empty();
    // There is no count to ask for, so the columns are walked until the folder refuses one. A null
    // item asks for the title instead of an item's value.
    for (UINT column = 0;; ++column) {
        SHELLDETAILS details = {};
        if (FAILED(m_details.GetDetailsOf(nullptr, column, &details)))
            break;
        LPWSTR text = nullptr;
        if (FAILED(m_pidl.StrRetToString(nullptr, &details.str, &text)) || text == nullptr)
            break;
        if (column > 0)
            headings += L"|";
        headings += text;
        ::CoTaskMemFree(text);
    }
}

void CIEShellListCtrl::InitShellColumns()
{
    CString headings;
    GetDetailHeadings(headings);
    // Reached for a folder that has no details of its own; the default titles then stand in.
    if (headings.IsEmpty())
        headings = m_defaultHeadings;
    InitColumns(headings);
}

void CIEShellListCtrl::BeginFill()
{
    m_filling = 1;
    // Each row added to a drawn list updates its scroll bars at once, which
    // costs far more than the row: the list is drawn once, when it is full.
    SetRedraw(FALSE);
    // The rows go first; the watcher is then told that the folder may be another one, and the set
    // of files matching the filter is built before IncludeItem looks anything up in it.
    SendMessage(LVM_DELETEALLITEMS);
    m_watch->path.SetEvent();
    if (!FilterIsAny())
        BuildIncludeList();
}

// Sorting waits until all rows are in, the widths are measured on the finished rows, and drawing
// comes back on last so that the list is painted once.
void CIEShellListCtrl::EndFill()
{
    m_filling = 0;
    Sort();
    AutoSizeColumns();
    SetRedraw(TRUE);
    Invalidate();
}

void CIEShellListCtrl::AutoSizeColumns()
{
    // With the shell's columns the widths are left alone; the fitting is for rows whose texts were
    // stored when they were added.
    if (m_shellColumns)
        return;
    for (int column = 0; column < GetColumnCount(); ++column)
        SetColumnWidth(column, LVSCW_AUTOSIZE);
}

// Reads the folder held in the record and adds a row for each item that passes the filter. Columns
// come first, since their titles are taken from the folder's details object. FALSE means no folder
// is attached or the folder could not be enumerated.
BOOL CIEShellListCtrl::FillList(BOOL shellColumns)
{
    InitializeOnce();
    LPSHELLFOLDER folder = m_folderRecord.folder;
    if (folder == nullptr)
        return FALSE;
    m_shellColumns = shellColumns ? 1 : 0;

    // Drops the details source of the folder shown before, so that a folder offering neither
    // interface does not answer with the old one's columns.
    m_details.SetFolder(nullptr);
    IShellFolder2* folder2 = nullptr;
    IShellDetails* view = nullptr;
    if (SUCCEEDED(folder->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&folder2))) &&
        folder2 != nullptr) {
        m_details.SetFolder(folder2);
        folder2->Release();
    } else if (SUCCEEDED(folder->CreateViewObject(m_hWnd, IID_IShellDetails, reinterpret_cast<void**>(&view))) &&
               view != nullptr) {
        // A folder of the first interface only gives its columns through a
        // view object.
        m_details.SetFolder(view);
        view->Release();
    }
    InitShellColumns();
    // Single-click opening and its underline are on when the 0x20 bit is clear. OnDblClick tests
    // the same bit, so the two must change together.
    SetExtendedStyleBit(LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT | LVS_EX_TRACKSELECT,
                        (m_settings.GetFlags() & 0x20) ? FALSE : TRUE);

    const DWORD flags = SHCONTF_NONFOLDERS | m_settings.HiddenItemsFlag();
    IEnumIDList* items = nullptr;
    if (FAILED(folder->EnumObjects(::GetParent(m_hWnd), flags, &items)) || items == nullptr)
        return FALSE;
    // A fill begun by someone else is left for them to end; only the call that called BeginFill
    // calls EndFill.
    const bool began = !m_filling;
    if (began)
        BeginFill();
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    // Each child is allocated by the enumerator and belongs to this loop until it is freed or
    // handed to an item.
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1 && child != nullptr) {
        // Goes in as the set of attributes to ask for and comes back holding those the item has.
        // On failure it is cleared, so the item counts as a plain non-folder without overlays.
        ULONG attributes = 0xA20FC000;
        LPCITEMIDLIST one = child;
        if (FAILED(folder->GetAttributesOf(1, &one, &attributes)))
            attributes = 0;
        // Some folders return folders even when asked for non-folders, so the attribute is checked
        // again.
        if ((attributes & SFGAO_FOLDER) || !IncludeItem(folder, child, attributes)) {
            m_pidl.Free(child);
            continue;
        }
        // Raw memory with no constructor run: each field must be set below, details to null above
        // all, since OnGetDispInfo and FreeItemData test it.
        auto* data = static_cast<ShellItemData*>(::CoTaskMemAlloc(sizeof(ShellItemData)));
        if (data == nullptr) {
            m_pidl.Free(child);
            // Leaves the loop but not the function, so the enumerator is still released and the
            // rows added so far are sorted and drawn.
            break;
        }
        data->folder = folder;
        folder->AddRef();
        // Ownership of the child passes to the item here.
        data->relative = child;
        data->absolute = m_pidl.Concat(m_folderRecord.absolute, child);
        data->attributes = attributes;
        data->details = nullptr;
        // m_items is what owns the data; a row only points at it, so the data is freed even if
        // adding the row fails.
        m_items.push_back(data);
        child = nullptr;
        if (!m_shellColumns) {
            AddItemTextRow(data);
            continue;
        }
        // The icon is asked for when the row is drawn, which spares a slow icon lookup for rows
        // never scrolled into view.
        const int row = AddRow(reinterpret_cast<DWORD_PTR>(data), I_IMAGECALLBACK);
        if (row >= 0) {
            // The color set here is a COLORREF, with blue in the high byte: 0xFF0000 is pure blue.
            const bool blue = (attributes & SFGAO_COMPRESSED) && m_settings.ShowCompColor();
            if (blue)
                SetCellTextColor(row, 0, 0xFF0000);
        }
    }
    items->Release();
    if (began)
        EndFill();
    return TRUE;
}

// Builds a row with fixed texts for a list without shell columns. It makes up the request the
// control would send for each cell, lets OnGetDispInfo answer it and stores the result in the row.
void CIEShellListCtrl::AddItemTextRow(ShellItemData* data)
{
    const int row = AddTextRow();
    if (row < 0)
        return;
    // Must come before the loop: OnGetDispInfo finds the item through the record's user data.
    SetRowUserData(row, reinterpret_cast<DWORD_PTR>(data));
    for (int column = 0; column < GetColumnCount(); ++column) {
        wchar_t text[MAX_PATH] = {};
        NMLVDISPINFOW info = {};
        info.hdr.hwndFrom = m_hWnd;
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        info.hdr.code = LVN_GETDISPINFOW;
        // The icon belongs to the row, so it is asked for once, with the first column.
        info.item.mask = LVIF_TEXT | (column == 0 ? LVIF_IMAGE : 0);
        info.item.iItem = row;
        info.item.iSubItem = column;
        info.item.pszText = text;
        info.item.cchTextMax = MAX_PATH;
        info.item.lParam = reinterpret_cast<LPARAM>(GetRecord(row));
        // Answered from the shell, as for rows that ask on demand.
        m_shellColumns = 1;
        OnGetDispInfo(&info);
        m_shellColumns = 0;
        if (column == 0) {
            LVITEMW item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iImage = info.item.iImage;
            SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        SetCellText(row, column, info.item.pszText, UI_TYPE_TEXT);
    }
}

// A list shown from a path has no parent folder: its folder is then named
// to the desktop by its absolute list, not by its last item alone.
LPCITEMIDLIST CIEShellListCtrl::DropItem() const
{
    return m_folderRecord.parent != nullptr ? m_folderRecord.relative : m_folderRecord.absolute;
}

BOOL CIEShellListCtrl::OnDrop(CDD_OleDropTargetInfo* info)
{
    // The target is the folder on show, whichever row is under the pointer. Without a parent
    // folder the drag helper starts from the desktop.
    return m_shellDragDrop->Drop(info, m_folderRecord.parent, DropItem());
}

BOOL CIEShellListCtrl::OnDragOverRow(CDD_OleDropTargetInfo* info)
{
    return m_shellDragDrop->DragOver(info, m_folderRecord.parent, DropItem());
}

BOOL CIEShellListCtrl::OnDragEnter(CDD_OleDropTargetInfo* info)
{
    return m_shellDragDrop->DragEnter(info, m_folderRecord.parent, DropItem());
}

BOOL CIEShellListCtrl::OnDragLeave(CDD_OleDropTargetInfo* info)
{
    return m_shellDragDrop->DragLeave(info, m_folderRecord.parent, DropItem());
}

bool CIEShellListCtrl::FilterIsAny() const
{
    // For these patterns the include list is neither built nor consulted, so the disk is not
    // searched.
    return m_filter.IsEmpty() || m_filter == L"*.*" || m_filter == L"*";
}

// Cuts one pattern out of the filter at a comma or semicolon and returns where the next begins.
// For "*.txt;*.doc", 0 gives "*.txt" and 6, 6 gives "*.doc" and 12, and 12 lies past the end,
// giving an empty token and -1.
int CIEShellListCtrl::NextFilterToken(int position, CString& token) const
{
    token.Empty();
    if (position < 0 || position >= m_filter.GetLength())
        return -1;
    int end = position;
    while (end < m_filter.GetLength() && m_filter[end] != L',' && m_filter[end] != L';')
        ++end;
    // Long patterns are cut to MAX_PATH - 1 characters.
    token = m_filter.Mid(position, std::min(end - position, MAX_PATH - 1));
    return end + 1;
}

// Lets the file system do the wildcard matching: each pattern is searched for in the folder and
// the full paths found are kept. IncludeItem then needs only a lookup. The list stays empty when
// the folder has no parsing name.
void CIEShellListCtrl::BuildIncludeList()
{
    m_includeList.clear();
    CString base;
    if (FAILED(m_pidl.GetDisplayName(m_folderRecord.absolute, base, nullptr, SHGDN_FORPARSING)) || base.IsEmpty())
        return;
    if (base[base.GetLength() - 1] != L'\\')
        base += L"\\";
    CString token;
    for (int position = NextFilterToken(0, token); position != -1 || !token.IsEmpty();
         position = NextFilterToken(position, token)) {
        // Two separators in a row give an empty token with a valid position: it is skipped and the
        // loop goes on.
        if (!token.IsEmpty()) {
            WIN32_FIND_DATAW found = {};
            HANDLE find = ::FindFirstFileW(base + token, &found);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                        m_includeList.insert(static_cast<const wchar_t*>(base + found.cFileName));
                } while (::FindNextFileW(find, &found));
                ::FindClose(find);
            }
        }
        if (position == -1)
            break;
    }
}

BOOL CIEShellListCtrl::IncludeItem(LPSHELLFOLDER folder, LPCITEMIDLIST relative, ULONG)
{
    // The common case, with no filter and no exclusions, costs no shell calls.
    if (FilterIsAny() && m_exclusionList.IsEmpty())
        return TRUE;
    if (!FilterIsAny()) {
        CString path;
        STRRET str = {};
        // The parsing name is the full path, the form in which BuildIncludeList stored its
        // entries. An item whose name cannot be had is left out.
        if (FAILED(folder->GetDisplayNameOf(relative, SHGDN_FORPARSING, &str)))
            return FALSE;
        LPWSTR text = nullptr;
        if (FAILED(m_pidl.StrRetToString(relative, &str, &text)) || text == nullptr)
            return FALSE;
        path = text;
        ::CoTaskMemFree(text);
        if (m_includeList.count(static_cast<const wchar_t*>(path)) == 0)
            return FALSE;
    }
    if (!m_exclusionList.IsEmpty()) {
        // Exclusion goes by the shell's type name, not by extension. SHGFI_PIDL needs a list that
        // starts at the desktop, so a temporary absolute one is built.
        LPITEMIDLIST absolute = m_pidl.Concat(m_folderRecord.absolute, relative);
        SHFILEINFOW info = {};
        ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute), 0, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_PIDL);
        m_pidl.Free(absolute);
        if (m_exclusionList.Find(CString(info.szTypeName)) != nullptr)
            return FALSE;
    }
    return TRUE;
}

// Undoes what FillList set up for each item: the folder reference, both ID lists, the cached
// details and the block itself. No row may use its data afterwards.
void CIEShellListCtrl::FreeItemData()
{
    for (ShellItemData* data : m_items) {
        ReleaseIf(data->folder);
        m_pidl.Free(data->relative);
        m_pidl.Free(data->absolute);
        if (data->details != nullptr) {
            m_pidl.Free(data->details->absolute);
            delete data->details;
        }
        ::CoTaskMemFree(data);
    }
    m_items.clear();
}

// ---------------------------------------------------------------------------
// Texts, icons and order of rows

BOOL CIEShellListCtrl::GetCustomCellText(int, LPCITEMIDLIST, ShellItemData*, CString&)
{
    // FALSE means no text of its own, so GetCellText goes on to its built-in columns. A derived
    // class returns TRUE once it has set the text.
    return FALSE;
}

// Answers the control's request for a cell's text or icon. Lists without shell columns hold their
// texts already and are left to the base class.
BOOL CIEShellListCtrl::OnGetDispInfo(NMLVDISPINFOW* info)
{
    if (m_folderRecord.folder == nullptr || !m_shellColumns)
        return CUIODListCtrl::OnGetDispInfo(info);
    auto* record = reinterpret_cast<CUIListCtrlData*>(info->item.lParam);
    // The request may come without the row's value; the record is then looked up by row number.
    if (record == nullptr)
        record = GetRecord(info->item.iItem);
    auto* data = record != nullptr ? reinterpret_cast<ShellItemData*>(record->m_userData) : nullptr;
    if (data == nullptr)
        return FALSE;
    // Made on the first request, so items never shown cost no details.
    if (data->details == nullptr) {
        data->details = new ShellItemDetails;
        data->details->cells.SetSize(GetColumnCount());
        data->details->absolute = m_pidl.Copy(data->absolute);
    }
    ShellItemDetails& details = *data->details;
    if (info->item.mask & LVIF_IMAGE) {
        if (details.icon == -1)
            details.icon = m_pidl.GetIconIndex(data->absolute, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
        info->item.iImage = details.icon;
        // Hidden items are drawn faded, the way cut ones are.
        if (data->attributes & SFGAO_GHOSTED) {
            info->item.mask |= LVIF_STATE;
            info->item.stateMask |= LVIS_CUT;
            info->item.state |= LVIS_CUT;
        }
        if (data->attributes & (SFGAO_LINK | SFGAO_SHARE)) {
            info->item.mask |= LVIF_STATE;
            info->item.stateMask |= LVIS_OVERLAYMASK;
            // Sharing is tested first: an item both shared and a link gets overlay 1, not 2.
            info->item.state |= INDEXTOOVERLAYMASK((data->attributes & SFGAO_SHARE) ? 1 : 2);
        }
    }
    if ((info->item.mask & LVIF_TEXT) && info->item.pszText != nullptr && info->item.cchTextMax > 0) {
        // No details source for this folder: the name, size, type and date are worked out by
        // GetCellText instead.
        if (!HasShellDetails()) {
            GetCellText(details, info, data);
            return TRUE;
        }
        const int column = info->item.iSubItem;
        CString text;
        if (column == 0) {
            text = ItemName(details, data);
        } else if (column < details.cells.GetSize() && !details.cells[column].IsEmpty()) {
            text = details.cells[column];
        } else {
            // Nothing cached for this cell, so the folder is asked. If it fails, the text stays
            // empty and a blank cell is shown.
            SHELLDETAILS shell = {};
            if (SUCCEEDED(m_details.GetDetailsOf(data->relative, static_cast<UINT>(column), &shell))) {
                LPWSTR value = nullptr;
                if (SUCCEEDED(m_pidl.StrRetToString(data->relative, &shell.str, &value)) && value != nullptr) {
                    text = value;
                    ::CoTaskMemFree(value);
                }
            }
        }
        // Cuts the text to the caller's buffer and always ends it with a NUL.
        lstrcpynW(info->item.pszText, text, info->item.cchTextMax);
    }
    return TRUE;
}

// The cache keeps the full name and only the returned copy loses its extension, so
// m_hideExtensions can change without asking the shell again.
CString CIEShellListCtrl::ItemName(ShellItemDetails& details, ShellItemData* item)
{
    CString name;
    if (details.cells.GetSize() > 0 && !details.cells[0].IsEmpty()) {
        name = details.cells[0];
    } else {
        m_pidl.GetStrRetName(item->folder, item->relative, SHGDN_NORMAL, name);
        if (details.cells.GetSize() > 0)
            details.cells[0] = name;
    }
    if (m_hideExtensions)
        StripExtension(name);
    return name;
}

void CIEShellListCtrl::GetCellText(ShellItemDetails& details, NMLVDISPINFOW* info, ShellItemData* item)
{
    const int column = info->item.iSubItem;
    // Guards the cache: an item's cell array was sized when its details were made, and a column
    // beyond it is worked out but not stored.
    const bool held = column >= 0 && column < details.cells.GetSize();
    CString text = held ? details.cells[column] : CString();
    // A cached text comes first; the derived class is asked only when there is none, and the
    // built-in columns follow when it declines.
    if (!text.IsEmpty() || !GetCustomCellText(column, item->absolute, item, text)) {
        switch (column) {
        case 0: text = ItemName(details, item); break;
        case 1:
        case 3:
            // Size and date both need a disk lookup, so a text once found is kept in its cell and
            // later requests skip it.
            if (text.IsEmpty()) {
                CString size, date;
                GetSizeText(item->absolute, size, date);
                text = column == 1 ? size : date;
                if (held)
                    details.cells[column] = text;
            }
            break;
        case 2: {
            SHFILEINFOW file = {};
            ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(item->absolute), 0, &file, sizeof(file),
                             SHGFI_TYPENAME | SHGFI_PIDL);
            text = file.szTypeName;
            break;
        }
        default: break;
        }
    }
    lstrcpynW(info->item.pszText, text, info->item.cchTextMax);
}

void CIEShellListCtrl::GetSizeText(LPCITEMIDLIST absolute, CString& size, CString& date)
{
    size.Empty();
    date.Empty();
    CString path;
    // A path of three characters or fewer is a drive root such as C:\, which FindFirstFile cannot
    // look up. Both texts then stay empty.
    if (FAILED(m_pidl.GetDisplayName(absolute, path, nullptr, SHGDN_FORPARSING)) || path.GetLength() <= 3)
        return;
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(path, &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    ::FindClose(find);
    // A directory gets a date but no size.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The high half counts units of 4 GB. With high 1 and low 1 the file has 4294967297 bytes,
        // which the rounding below turns into 4194305 KB; without the cast before the shift the
        // high half would be lost.
        const ULONGLONG bytes = (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        // Whole kilobytes, a part of one counting as one, and never 0.
        const ULONGLONG kilobytes = bytes == 0 ? 1 : (bytes + 1023) / 1024;
        size.Format(L"%I64u", kilobytes);
        FormatNumber(size);
        size += L" KB";
    }
    const FILETIME& written = found.ftLastWriteTime;
    // A file system that records no write time leaves it zero; the creation time is shown instead.
    const bool none = written.dwLowDateTime == 0 && written.dwHighDateTime == 0;
    date = CLocaleInfo::Instance().FormatFileTime(none ? found.ftCreationTime : written);
}

void CIEShellListCtrl::StripExtension(CString& text)
{
    // Cuts at the last dot, so "a.tar.gz" becomes "a.tar"; a name without a dot is unchanged.
    const int dot = text.ReverseFind(L'.');
    if (dot >= 0)
        text = text.Left(dot);
}

PFNLVCOMPARE CIEShellListCtrl::GetCompareFunction()
{
    // Shell columns are ordered by the folder itself, which knows that sizes and dates are not
    // text; stored texts are compared by the base class.
    return m_shellColumns ? CompareShellRows : CUIODListCtrl::GetCompareFunction();
}

// ---------------------------------------------------------------------------
// Commands

CString CIEShellListCtrl::GetItemPath(int row) const
{
    // -1 stands for the first selected row. The result is empty for no row, a row without data, or
    // an item that is not in the file system, and callers check for that.
    if (row == -1)
        row = FirstSelectedRow();
    if (row < 0)
        return CString();
    CUIListCtrlData* record = GetRecord(row);
    auto* data = record != nullptr ? reinterpret_cast<ShellItemData*>(record->m_userData) : nullptr;
    wchar_t path[MAX_PATH] = {};
    if (data == nullptr || !::SHGetPathFromIDListW(data->absolute, path))
        return CString();
    return CString(path);
}

std::vector<int> CIEShellListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    // Collected into a vector first, so callers may act on the rows even if the selection changes
    // meanwhile.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row != -1; row = GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// Fills the list again and puts the selection back. The flag is 0 meanwhile, so a change notice
// arriving during the fill does not start another one.
void CIEShellListCtrl::Reload()
{
    if (m_folderRecord.folder == nullptr)
        return;
    m_watch->changeRefresh = 0;
    SetRedraw(FALSE);
    const int selected = FirstSelectedRow();
    Refresh();
    if (selected >= 0 && GetItemCount() > 0) {
        // The selection is kept by position, not by item. With row 9 of 10 selected and one file
        // gone, min(9, 8) selects row 8, the new last row.
        const int row = std::min(selected, GetItemCount() - 1);
        SelectRow(row);
        OnItemSelected(row, nullptr);
    }
    SetRedraw(TRUE);
    m_watch->changeRefresh = 1;
}

LRESULT CIEShellListCtrl::OnDeleteKey(WPARAM, LPARAM)
{
    std::vector<CString> paths;
    for (int row : SelectedRows()) {
        // Items without a file path cannot go to the file operation and are skipped.
        const CString path = GetItemPath(row);
        if (!path.IsEmpty())
            paths.push_back(path);
    }
    if (paths.empty())
        return 0;
    std::vector<wchar_t> buffer = PackPaths(paths);
    SHFILEOPSTRUCTW op = {};
    op.hwnd = m_hWnd;
    op.wFunc = FO_DELETE;
    op.pFrom = buffer.data();
    // Holding Shift deletes for good; otherwise the files can be undone from the recycle bin.
    op.fFlags = ::GetKeyState(VK_SHIFT) < 0 ? 0 : FOF_ALLOWUNDO;
    // Set before the files go, so the watcher treats the first notice as the list's own doing.
    m_watch->changeRefresh = 0;
    const int result = ::SHFileOperationW(&op);
    // The watcher's notices may be fewer than one per file: show what is on
    // disk now instead of waiting for a second notice.
    if (result == 0)
        Reload();
    // Set whatever the result: after a failed or cancelled delete, later changes must be reported
    // again.
    m_watch->changeRefresh = 1;
    return 0;
}

LRESULT CIEShellListCtrl::OnPropertiesKey(WPARAM, LPARAM)
{
    for (int row : SelectedRows()) {
        const CString path = GetItemPath(row);
        SHELLEXECUTEINFOW info = {};
        info.cbSize = sizeof(info);
        // The properties verb comes from the item's context menu handler, and this flag lets
        // ShellExecuteEx reach it.
        info.fMask = SEE_MASK_INVOKEIDLIST;
        info.hwnd = m_hWnd;
        info.lpVerb = L"properties";
        info.lpFile = path;
        info.nShow = SW_SHOW;
        ::ShellExecuteExW(&info);
    }
    return 0;
}

// Used as the point where a rename is carried out: it has the shell rename the file and then
// refuses the edit, so the control never changes the text on its own. A failed or cancelled rename
// thus leaves the old name on show.
BOOL CIEShellListCtrl::CanEditCell(int row, int column, LPCWSTR text)
{
    if (column != 0 || text == nullptr || *text == L'\0')
        return FALSE;
    const CString oldPath = GetItemPath(row);
    if (oldPath.IsEmpty())
        return FALSE;
    CSplitPath split(oldPath);
    CString newPath = split.GetDrive() + split.GetDir();
    // With the 0x02 bit set the typed text is the whole new name; otherwise the old extension is
    // put back, so an edit cannot drop it.
    if (m_settings.GetFlags() & 0x02)
        newPath += text;
    else
        newPath += CString(text) + split.GetExtension();
    std::vector<wchar_t> from = PackPaths({oldPath});
    std::vector<wchar_t> to = PackPaths({newPath});
    SHFILEOPSTRUCTW op = {};
    op.hwnd = m_hWnd;
    op.wFunc = FO_RENAME;
    op.pFrom = from.data();
    op.pTo = to.data();
    ::SHFileOperationW(&op);
    // The row changes when the watcher reports the rename.
    return FALSE;
}

// A null verb runs the item's default action, as a double click does. The ID list is only lent for
// the call and stays with the item.
BOOL CIEShellListCtrl::ExecuteVerb(int row, LPCWSTR verb)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.hwnd = m_hWnd;
    info.lpVerb = verb;
    info.nShow = SW_SHOW;
    if (row != -1) {
        CUIListCtrlData* record = GetRecord(row);
        auto* data = record != nullptr ? reinterpret_cast<ShellItemData*>(record->m_userData) : nullptr;
        if (data != nullptr)
            info.lpIDList = data->absolute;
    }
    return ::ShellExecuteExW(&info);
}

BOOL CIEShellListCtrl::OnDblClick(NMHDR* notify)
{
    // When the bit is clear, FillList has turned on one-click activation, and the double click
    // goes to the base class.
    if (m_settings.GetFlags() & 0x20) {
        const int row = reinterpret_cast<NMITEMACTIVATE*>(notify)->iItem;
        ExecuteVerb(row, nullptr);
        return TRUE;
    }
    return CUIODListCtrl::OnDblClick(notify);
}

BOOL CIEShellListCtrl::OnReturn(NMHDR*)
{
    // Enter opens the focused row.
    const int row = GetNextItem(-1, LVNI_FOCUSED);
    if (row != -1)
        ExecuteVerb(row, nullptr);
    return TRUE;
}

void CIEShellListCtrl::OnBackspace(int)
{
    ::MessageBoxW(m_hWnd, L"Needs to be implemented", L"", MB_OK);
}

void CIEShellListCtrl::ShowContextMenu(int, int, int x, int y)
{
    // The menu is for the selected rows, so the row and column passed in are not needed.
    ShowShellContextMenu(CPoint(x, y));
}

void CIEShellListCtrl::ShowShellContextMenu(CPoint screenPoint)
{
    std::vector<LPCITEMIDLIST> pidls;
    LPSHELLFOLDER folder = nullptr;
    for (int row : SelectedRows()) {
        CUIListCtrlData* record = GetRecord(row);
        auto* data = record != nullptr ? reinterpret_cast<ShellItemData*>(record->m_userData) : nullptr;
        if (data != nullptr) {
            pidls.push_back(data->relative);
            // The rows of a fill share one folder, so the folder of any of them fits all the
            // relative lists gathered here.
            folder = data->folder;
        }
    }
    if (pidls.empty() || folder == nullptr)
        return;
    POINT point = {screenPoint.x, screenPoint.y};
    m_pidl.ShowContextMenu(m_hWnd, folder, pidls.data(), static_cast<int>(pidls.size()), &point);
}

void CIEShellListCtrl::OnSettingChange(UINT flags, LPCWSTR section)
{
    // Must precede the reload, because the fill reads the hidden-items and click settings.
    LoadShellSettings();
    Reload();
    CUIODListCtrl::OnSettingChange(flags, section);
}

LRESULT CIEShellListCtrl::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    // Passed on unchanged, so that the parent window answers it; 0 when there is no parent.
    return parent != nullptr ? ::SendMessageW(parent, 0x0362, wParam, lParam) : 0;
}
