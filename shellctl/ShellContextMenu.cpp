// The shell's context menu for items of a folder.
#include "shellctl/ShellContextMenu.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

namespace {

// One process-wide path shared by every menu. SetSendToFolder stores null as an empty string,
// which RebuildSubmenus takes to mean the user's own SendTo folder.
CString& SendToOverride()
{
    static CString path;
    return path;
}

HRESULT DropTargetOfItem(LPCITEMIDLIST absolute, HWND owner, IDropTarget** target)
{
    CShellPidl shell;
    CPIDL item;
    // CPIDL frees what it holds, so it gets a copy; the list passed in still belongs to the menu
    // entry it came from.
    item.Attach(shell.Copy(absolute));
    return item.GetUIObjectOf(IID_IDropTarget, reinterpret_cast<void**>(target), owner);
}

void FreeWithShellAllocator(void* memory)
{
    if (memory != nullptr)
        ::CoTaskMemFree(memory);
}

// Frees the lists stored with the Send To entries, in every sub-menu.
void FreeSendToLists(HMENU menu)
{
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU;
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        // Sub-menus are walked before the id test, because only the entries inside them carry
        // lists.
        if (info.hSubMenu != nullptr) {
            FreeSendToLists(info.hSubMenu);
            continue;
        }
        if (info.wID < CShellContextMenu::kFirstSendTo || info.wID > CShellContextMenu::kLastSendTo)
            continue;
        const ULONG_PTR list = manager.GetItemData(menu, static_cast<UINT>(i), TRUE);
        // Data that RecordOf recognises is the manager's own record, not an item-ID list, and must
        // not be freed here.
        if (list != 0 && manager.RecordOf(list) == nullptr) {
            FreeWithShellAllocator(reinterpret_cast<void*>(list));
            // Clearing the data leaves no pointer to the freed list in the menu, which RestoreTree
            // still walks afterwards.
            manager.SetItemRecordData(menu, 0, static_cast<UINT>(i), TRUE);
        }
    }
}

// Works from the innermost menus outwards, so each sub-menu is restored before the menu that holds
// it.
void RestoreTree(HMENU menu)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i))
            RestoreTree(sub);
    }
    CCoolMenuManager::Instance().RestoreMenu(menu);
}

}  // namespace

// InvokeCommand reaches the drop target only through this pointer, so replacing it redirects every
// Send To.
CShellContextMenu::DropTargetFn CShellContextMenu::s_dropTargetFor = &DropTargetOfItem;

void CShellContextMenu::SetSendToFolder(LPCWSTR path)
{
    SendToOverride() = path != nullptr ? path : L"";
}

// ---------------------------------------------------------------------------
// CPIDL

void CPIDL::Free()
{
    FreeWithShellAllocator(m_pidl);
    m_pidl = nullptr;
}

// Takes ownership of the list. It must not be the one already held, since that is freed first.
void CPIDL::Attach(LPITEMIDLIST pidl)
{
    Free();
    m_pidl = pidl;
}

// Hands ownership to the caller, who must free the list; the destructor then has nothing left to
// free.
LPITEMIDLIST CPIDL::Detach()
{
    LPITEMIDLIST pidl = m_pidl;
    m_pidl = nullptr;
    return pidl;
}

// The old list goes first, so a failed parse leaves the object empty. With a null folder the path
// is parsed from the desktop and the result is absolute; otherwise it is relative to that folder.
// ParsePath refuses paths of MAX_PATH characters or more.
HRESULT CPIDL::SetFromPath(LPCWSTR path, LPSHELLFOLDER folder)
{
    Free();
    CShellPidl shell;
    return shell.ParsePath(path, &m_pidl, folder);
}

// Turns a relative item into an absolute list by taking its parsing name and parsing that again
// from the desktop. If the name can't be had, the list already held stays; if the parse fails, it
// is gone.
HRESULT CPIDL::SetFromItem(LPSHELLFOLDER folder, LPCITEMIDLIST item)
{
    if (folder == nullptr || item == nullptr)
        return E_INVALIDARG;
    CShellPidl shell;
    CString parsing;
    const HRESULT hr = shell.GetDisplayName(item, parsing, folder, SHGDN_FORPARSING);
    if (FAILED(hr))
        return hr;
    return SetFromPath(parsing, nullptr);
}

// The caller frees both lists, even after FALSE: an empty list gives no last item but may still
// give a parent copy.
BOOL CPIDL::Split(LPITEMIDLIST& parent, LPITEMIDLIST& last) const
{
    CShellPidl shell;
    parent = nullptr;
    last = nullptr;
    if (m_pidl == nullptr)
        return FALSE;
    const UINT count = shell.GetCount(m_pidl);
    last = shell.CopyLastItem(m_pidl);
    parent = shell.Copy(m_pidl);
    if (parent != nullptr && count > 0) {
        LPCITEMIDLIST at = parent;
        // Steps to the last item of the copy, whose size is then zeroed to end the list there.
        // With three items the loop runs twice and the parent keeps two; with one item it doesn't
        // run and the parent becomes the empty list, the folder itself.
        for (UINT i = 1; i < count; ++i)
            at = CShellPidl::Next(at);
        const_cast<ITEMIDLIST*>(at)->mkid.cb = 0;
    }
    return parent != nullptr && last != nullptr;
}

HRESULT CPIDL::GetUIObjectOf(REFIID riid, void** object, HWND hwnd, LPSHELLFOLDER folder) const
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    LPITEMIDLIST parent = nullptr, last = nullptr;
    if (!Split(parent, last)) {
        FreeWithShellAllocator(parent);
        FreeWithShellAllocator(last);
        return E_FAIL;
    }
    CShellPidl shell;
    LPSHELLFOLDER in = folder != nullptr ? folder : shell.GetDesktopFolder();
    // The extra reference lets the borrowed folder and a freshly bound one be released in the same
    // way below.
    in->AddRef();
    // An empty parent means the item lies directly in the starting folder, so there is nothing to
    // bind to.
    if (parent->mkid.cb != 0) {
        LPSHELLFOLDER bound = nullptr;
        // After a failed binding the folder is null, the request is skipped and the answer stays
        // E_FAIL.
        if (FAILED(in->BindToObject(parent, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&bound)))) {
            bound = nullptr;
        }
        in->Release();
        in = bound;
    }
    HRESULT hr = E_FAIL;
    if (in != nullptr) {
        LPCITEMIDLIST item = last;
        hr = in->GetUIObjectOf(hwnd, 1, &item, riid, nullptr, object);
        in->Release();
    }
    FreeWithShellAllocator(parent);
    FreeWithShellAllocator(last);
    return hr;
}

// ---------------------------------------------------------------------------
// The menu

CShellContextMenu::CShellContextMenu(CShellPidl& shell, HWND owner, LPSHELLFOLDER folder, LPCITEMIDLIST* pidls,
                                     int count)
    : m_shell(shell), m_owner(owner), m_folder(folder != nullptr ? folder : shell.GetDesktopFolder())
{
    // Only the pointers are copied, and the folder gets no reference of its own, so the caller
    // must keep the lists and the folder alive as long as this object.
    for (int i = 0; i < count; ++i)
        m_pidls.push_back(pidls[i]);
    // Only the first item is named. BuildMenu does nothing without this name, and Open With takes
    // the file extension from it.
    if (!m_pidls.empty())
        m_shell.GetDisplayName(m_pidls[0], m_parsingPath, m_folder, SHGDN_FORPARSING);
    m_previousButtonSize = CCoolMenuManager::Instance().SetButtonSize(SIZE{16, 15});
}

CShellContextMenu::~CShellContextMenu()
{
    if (m_contextMenu != nullptr)
        m_contextMenu->Release();
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    // The lists are found through the manager's item data, so they are freed before the menus are
    // restored. The popup must still exist here, because it owns the Send To menu.
    if (m_sendTo != nullptr) {
        FreeSendToLists(m_sendTo);
        RestoreTree(m_sendTo);
    }
    for (HMENU menu : m_shellMenus)
        manager.RestoreMenu(menu);
    manager.SetHelpSource(nullptr, 0, 0);
    if (m_previousButtonSize.cx != 0)
        manager.SetButtonSize(m_previousButtonSize);
}

// Every early return leaves an object that can still be used: InvokeCommand ignores shell commands
// while there is no context menu.
void CShellContextMenu::BuildMenu(HMENU popup)
{
    if (m_parsingPath.IsEmpty() || m_folder == nullptr || m_pidls.empty())
        return;
    if (FAILED(m_folder->GetUIObjectOf(m_owner, static_cast<UINT>(m_pidls.size()), m_pidls.data(), IID_IContextMenu,
                                       nullptr, reinterpret_cast<void**>(&m_contextMenu))) ||
        m_contextMenu == nullptr) {
        m_contextMenu = nullptr;
        return;
    }
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    manager.RestoreMenu(popup);
    manager.SetHelpSource(m_contextMenu, kFirstShellCommand, kLastShellCommand);
    // On success the result carries a count of command ids, not plain S_OK, so only FAILED is a
    // proper test. The shell numbers its commands from kFirstShellCommand, and InvokeCommand
    // subtracts that base again.
    if (FAILED(m_contextMenu->QueryContextMenu(popup, 0, kFirstShellCommand, kLastShellCommand, CMF_EXPLORE)))
        return;
    RebuildSubmenus(popup);
}

void CShellContextMenu::RebuildSubmenus(HMENU popup)
{
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    // Gives the manager each owner-drawn item of one menu, and remembers the menu once, for
    // InvokeCommand to search and the destructor to restore.
    auto attachOwnerDrawn = [&](HMENU menu) {
        bool any = false;
        const int count = ::GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            if (::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && (info.fType & MFT_OWNERDRAW)) {
                manager.AttachContextMenu(menu, m_contextMenu, i);
                any = true;
            }
        }
        if (any && std::find(m_shellMenus.begin(), m_shellMenus.end(), menu) == m_shellMenus.end())
            m_shellMenus.push_back(menu);
    };
    attachOwnerDrawn(popup);
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(popup, i);
        if (sub == nullptr)
            continue;
        attachOwnerDrawn(sub);
        // A sub-menu with a single item may be one the shell has not filled yet; the id of that
        // item tells which one.
        if (::GetMenuItemCount(sub) != 1)
            continue;
        const UINT id = ::GetMenuItemID(sub, 0);
        if (id == kSendToPlaceholder) {
            WCHAR text[520] = {};
            ::GetMenuStringW(popup, static_cast<UINT>(i), text, 519, MF_BYPOSITION);
            HMENU sendTo = ::CreatePopupMenu();
            // Replacing the item's sub-menu destroys the placeholder one.
            if (!::ModifyMenuW(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP,
                               reinterpret_cast<UINT_PTR>(sendTo), text)) {
                ::DestroyMenu(sendTo);
                // The new menu never became part of the popup, so it had to be destroyed here.
                // Once attached, it is destroyed along with the popup, and m_sendTo merely refers
                // to it.
                continue;
            }
            m_sendTo = sendTo;
            LPSHELLFOLDER folder = nullptr;
            LPITEMIDLIST list = nullptr;
            if (!SendToOverride().IsEmpty())
                m_shell.ParsePath(SendToOverride(), &list, nullptr);
            else
                ::SHGetSpecialFolderLocation(m_owner, CSIDL_SENDTO, &list);
            // BindToFolder answers the desktop for a null list; without this test a SendTo folder
            // that can't be found would list the desktop's items.
            if (list != nullptr)
                folder = m_shell.BindToFolder(list);
            m_shell.Free(list);
            // One counter runs through all nested folders, so each entry can be found by id from
            // the top Send To menu.
            UINT counter = kFirstSendTo;
            if (folder != nullptr) {
                FillSendTo(sendTo, folder, counter);
                folder->Release();
            }
        } else if (id == 20127 || id == 20128) {
            IContextMenu2* menu2 = nullptr;
            if (m_contextMenu != nullptr &&
                SUCCEEDED(m_contextMenu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu2))) &&
                menu2 != nullptr) {
                // The shell fills this sub-menu when told it is about to open. Sending the message
                // now puts the application captions in place before DecorateOpenWith compares
                // them.
                menu2->HandleMenuMsg(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), 0);
                menu2->Release();
            }
            LPCWSTR extension = ::PathFindExtensionW(m_parsingPath);
            if (extension != nullptr && *extension != L'\0')
                DecorateOpenWith(sub, extension);
            // Remembered even without owner-drawn items, because DecorateOpenWith may have
            // converted some of its entries.
            if (std::find(m_shellMenus.begin(), m_shellMenus.end(), sub) == m_shellMenus.end())
                m_shellMenus.push_back(sub);
        }
    }
}

// Folders become sub-menus at the top in the order they are enumerated; files are collected,
// sorted and appended below. Ids are given out before sorting, so they need not rise down the
// menu: files b and a enumerated in that order get 30000 and 30001, yet a may be shown first.
void CShellContextMenu::FillSendTo(HMENU menu, LPSHELLFOLDER folder, UINT& counter)
{
    IEnumIDList* items = nullptr;
    if (FAILED(folder->EnumObjects(m_owner, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items)) || items == nullptr)
        return;
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    manager.ConvertMenu(menu, TRUE);
    const UINT start = counter;
    struct Entry {
        LPITEMIDLIST relative;
        HICON icon;
        UINT id;
        CString name;
        LPITEMIDLIST absolute;
    };
    std::vector<Entry> entries;
    UINT folders = 0;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // The counter is tested first, so no item is fetched that would then have to be freed. Files
    // get ids up to 31999, and whatever is left after that is not listed.
    while (counter < kLastSendTo && items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        CString name;
        m_shell.GetStrRetName(folder, item, SHGDN_NORMAL, name);
        ULONG attributes = 0xFFFFFFFF;
        LPCITEMIDLIST one = item;
        // An item whose attributes can't be read is treated as a file.
        if (FAILED(folder->GetAttributesOf(1, &one, &attributes)))
            attributes = 0;
        CPIDL absolute;
        // The entry is used after this folder is released, and SHGFI_PIDL needs a full list, so
        // the relative item alone won't do.
        absolute.SetFromItem(folder, item);
        SHFILEINFOW info = {};
        if (absolute.Get() != nullptr)
            ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute.Get()), 0, &info, sizeof info,
                             SHGFI_ICON | SHGFI_PIDL | SHGFI_SMALLICON);
        if (attributes & SFGAO_FOLDER) {
            HMENU sub = ::CreatePopupMenu();
            ::InsertMenuW(menu, folders, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), name);
            manager.ConvertItem(menu, static_cast<int>(folders), FALSE, FALSE);
            if (info.hIcon != nullptr)
                manager.SetItemIcon(menu, info.hIcon, folders, TRUE);
            ++folders;
            LPSHELLFOLDER inner = nullptr;
            if (SUCCEEDED(folder->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&inner))) &&
                inner != nullptr) {
                FillSendTo(sub, inner, counter);
                inner->Release();
            }
            m_shell.Free(item);
        } else {
            // The relative list is kept for the sort and freed after it. The absolute one passes
            // from the CPIDL to the entry, then to the menu item's data, where FreeSendToLists
            // finds it.
            entries.push_back({item, info.hIcon, counter++, name, absolute.Detach()});
        }
        item = nullptr;
    }
    items->Release();
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const HRESULT hr = folder->CompareIDs(0, a.relative, b.relative);
        // CompareIDs puts its order in the low 16 bits as a signed number: 0xFFFF must be read as
        // -1, not 65535. A failed comparison counts as "not before".
        return SUCCEEDED(hr) && static_cast<short>(HRESULT_CODE(hr)) < 0;
    });
    for (Entry& entry : entries) {
        ::AppendMenuW(menu, MF_STRING, entry.id, entry.name);
        const int position = ::GetMenuItemCount(menu) - 1;
        manager.ConvertItem(menu, position, FALSE, FALSE);
        if (entry.icon != nullptr)
            manager.SetItemIcon(menu, entry.icon, static_cast<UINT>(position), TRUE);
        manager.SetItemRecordData(menu, reinterpret_cast<ULONG_PTR>(entry.absolute), static_cast<UINT>(position), TRUE);
        m_shell.Free(entry.relative);
    }
    // The counter is unchanged only if no nested folder used an id either. An empty inner folder
    // uses one for its own "(empty)", so a folder holding just that one gets no such line.
    if (counter == start) {
        ::AppendMenuW(menu, MF_STRING | MF_DISABLED | MF_GRAYED, counter, L"(empty)");
        manager.ConvertItem(menu, ::GetMenuItemCount(menu) - 1, FALSE, FALSE);
        ++counter;
    }
}

// Succeeds only if a command was found; the icon may still be null then. The friendly name may be
// set even when the answer is FALSE.
BOOL CShellContextMenu::GetApplicationInfo(LPCWSTR application, CString& friendlyName, CString& command, HICON& icon)
{
    friendlyName.Empty();
    command.Empty();
    icon = nullptr;
    if (application == nullptr || *application == L'\0')
        return FALSE;
    CString path;
    path.Format(L"Applications\\%s\\shell", application);
    HKEY shell = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &shell) != ERROR_SUCCESS)
        return FALSE;
    WCHAR value[520] = {};
    // Registry text need not end in a zero, so room for one is held back: at most 1038 bytes are
    // read, and the terminator lands at index 519 or before.
    DWORD bytes = sizeof value - sizeof(WCHAR);
    DWORD type = 0;
    if (::RegQueryValueExW(shell, L"FriendlyCache", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        ::RegCloseKey(shell);
        return FALSE;
    }
    value[bytes / sizeof(WCHAR)] = L'\0';
    friendlyName = value;
    WCHAR verb[256];
    for (DWORD index = 0;; ++index) {
        // The call overwrites the length with that of the name it found, so it is set anew for
        // each verb.
        DWORD length = 256;
        if (::RegEnumKeyExW(shell, index, verb, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CString commandKey;
        commandKey.Format(L"%s\\command", verb);
        HKEY key = nullptr;
        if (::RegOpenKeyExW(shell, commandKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        WCHAR raw[520] = {};
        DWORD rawBytes = sizeof raw - sizeof(WCHAR);
        if (::RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(raw), &rawBytes) ==
            ERROR_SUCCESS) {
            raw[rawBytes / sizeof(WCHAR)] = L'\0';
            WCHAR expanded[520] = {};
            ::ExpandEnvironmentStringsW(raw, expanded, 520);
            command = expanded;
        }
        ::RegCloseKey(key);
        // The first verb whose command key opens decides, even if its value can't be read.
        break;
    }
    ::RegCloseKey(shell);
    // The lower-case copy is only for finding ".exe" in any case; the path is cut from the
    // original. From "C:\App\App.EXE" "%1" the text up to the extension is kept, and then the
    // opening quote is dropped.
    CString lower = command;
    lower.MakeLower();
    const int exe = lower.Find(L".exe");
    if (exe != -1) {
        CString file = command.Left(exe + 4);
        if (!file.IsEmpty() && file[0] == L'"')
            file = file.Mid(1);
        if (!file.IsEmpty() && file[file.GetLength() - 1] == L'"')
            file = file.Left(file.GetLength() - 1);
        HICON small = nullptr;
        if (::ExtractIconExW(file, 0, nullptr, &small, 1) > 0)
            icon = small;
    }
    return !command.IsEmpty();
}

void CShellContextMenu::DecorateOpenWith(HMENU submenu, LPCWSTR extension)
{
    CString path;
    path.Format(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\%s\\OpenWithList", extension);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    WCHAR order[64] = {};
    DWORD bytes = sizeof order - sizeof(WCHAR);
    if (::RegQueryValueExW(key, L"MRUList", nullptr, nullptr, reinterpret_cast<BYTE*>(order), &bytes) !=
        ERROR_SUCCESS) {
        ::RegCloseKey(key);
        return;
    }
    order[bytes / sizeof(WCHAR)] = L'\0';
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    // Each character of MRUList is the name of a value that holds an application: "ba" reads value
    // b, then value a.
    for (LPCWSTR c = order; *c != L'\0'; ++c) {
        const WCHAR name[2] = {*c, 0};
        WCHAR application[MAX_PATH] = {};
        DWORD appBytes = sizeof application - sizeof(WCHAR);
        if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(application), &appBytes) !=
            ERROR_SUCCESS)
            continue;
        application[appBytes / sizeof(WCHAR)] = L'\0';
        CString friendly, command;
        HICON icon = nullptr;
        if (!GetApplicationInfo(application, friendly, command, icon))
            continue;
        const int count = ::GetMenuItemCount(submenu);
        bool used = false;
        for (int i = 0; i < count; ++i) {
            WCHAR text[520] = {};
            ::GetMenuStringW(submenu, static_cast<UINT>(i), text, 519, MF_BYPOSITION);
            // The menu entry is recognised only by its caption, which must equal the friendly name
            // exactly; the first match ends the search.
            if (friendly != text)
                continue;
            manager.ConvertItem(submenu, i, FALSE, FALSE);
            // The icon counts as taken over only if the call answers null and the item's data is
            // then a manager record. Otherwise it is destroyed below.
            if (icon != nullptr && manager.SetItemIcon(submenu, icon, static_cast<UINT>(i), TRUE) == nullptr) {
                MENUITEMINFOW info = {};
                info.cbSize = sizeof info;
                info.fMask = MIIM_DATA;
                ::GetMenuItemInfoW(submenu, static_cast<UINT>(i), TRUE, &info);
                used = manager.RecordOf(info.dwItemData) != nullptr;
            }
            break;
        }
        if (!used && icon != nullptr)
            ::DestroyIcon(icon);
    }
    ::RegCloseKey(key);
}

void CShellContextMenu::InvokeCommand(UINT id)
{
    // TrackPopupMenu answers 0 when the menu is closed without a choice.
    if (id == 0)
        return;
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    if (id >= kFirstSendTo && id <= kLastSendTo) {
        // Every selected item goes to the target, not only the first.
        IDataObject* data = nullptr;
        if (FAILED(m_folder->GetUIObjectOf(m_owner, static_cast<UINT>(m_pidls.size()), m_pidls.data(), IID_IDataObject,
                                           nullptr, reinterpret_cast<void**>(&data))) ||
            data == nullptr)
            return;
        const auto target =
            reinterpret_cast<LPCITEMIDLIST>(m_sendTo != nullptr ? manager.GetItemData(m_sendTo, id, FALSE) : 0);
        IDropTarget* drop = nullptr;
        // Entries without a list of their own, whose data is empty or a manager record, have no
        // target and are passed over.
        if (target != nullptr && manager.RecordOf(reinterpret_cast<ULONG_PTR>(target)) == nullptr &&
            SUCCEEDED(s_dropTargetFor(target, m_owner, &drop)) && drop != nullptr) {
            POINTL origin = {0, 0};
            DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
            // Plays a whole drag without a mouse: the target must see DragEnter before Drop, and
            // DragEnter narrows the effect that Drop is given. A refusal ends with DragLeave.
            if (SUCCEEDED(drop->DragEnter(data, MK_LBUTTON, origin, &effect)) && effect != DROPEFFECT_NONE)
                drop->Drop(data, MK_LBUTTON, origin, &effect);
            else
                drop->DragLeave();
            drop->Release();
        }
        data->Release();
        return;
    }
    if (m_contextMenu == nullptr || id < kFirstShellCommand || id > kLastShellCommand)
        return;
    // The shell finds its own owner-drawn items by their own data.
    HMENU holder = nullptr;
    ULONG_PTR ours = 0;
    for (HMENU menu : m_shellMenus) {
        const int count = ::GetMenuItemCount(menu);
        if (count <= 0)
            continue;
        // The first and last ids serve as a quick range test to pick the menu that holds the
        // command.
        const UINT first = ::GetMenuItemID(menu, 0), last = ::GetMenuItemID(menu, count - 1);
        if (id < first || id > last)
            continue;
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA;
        if (::GetMenuItemInfoW(menu, id, FALSE, &info) && manager.RecordOf(info.dwItemData) != nullptr) {
            holder = menu;
            ours = info.dwItemData;
            // The shell's own data is put back just for the call. The manager's record returns
            // afterwards, since the destructor still has to restore this menu.
            info.dwItemData = manager.RecordOf(ours)->priorData;
            ::SetMenuItemInfoW(menu, id, FALSE, &info);
        }
        break;
    }
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.hwnd = m_owner;
    // The shell wants the offset from the first id it was given: 20017 becomes command 17.
    info.lpVerb = MAKEINTRESOURCEA(id - kFirstShellCommand);
    info.nShow = SW_SHOWNORMAL;
    HCURSOR wait = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    m_contextMenu->InvokeCommand(&info);
    ::SetCursor(wait);
    if (holder != nullptr) {
        MENUITEMINFOW back = {};
        back.cbSize = sizeof back;
        back.fMask = MIIM_DATA;
        back.dwItemData = ours;
        ::SetMenuItemInfoW(holder, id, FALSE, &back);
    }
}

// ---------------------------------------------------------------------------
// The entry point

HRESULT CShellPidl::ShowContextMenu(HWND hwnd, LPSHELLFOLDER folder, LPCITEMIDLIST* pidls, int count, LPPOINT point)
{
    if (pidls == nullptr || count <= 0 || point == nullptr)
        return E_INVALIDARG;
    HMENU popup = ::CreatePopupMenu();
    if (popup == nullptr)
        return E_OUTOFMEMORY;
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    manager.Install(CWnd::FromHandle(hwnd));
    {
        // The inner block makes the destructor run before DestroyMenu, while the menus it restores
        // and the lists stored in them still exist.
        CShellContextMenu menu(*this, hwnd, folder, pidls, count);
        menu.BuildMenu(popup);
        // TPM_RETURNCMD gives the chosen id back here rather than posting a command to the window.
        const UINT id = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                           point->x, point->y, 0, hwnd, nullptr));
        menu.InvokeCommand(id);
        manager.Uninstall();
    }
    ::DestroyMenu(popup);
    // A success code other than S_OK, given whether or not a command was chosen, so callers should
    // test it with SUCCEEDED.
    return 1;
}
