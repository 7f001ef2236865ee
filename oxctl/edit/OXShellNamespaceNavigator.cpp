/*
 * Wraps the shell's folder interfaces for the tree: it turns paths into ID lists and folders,
 * enumerates children as records, and builds and runs context menus. An enumeration runs from
 * StartEnumeration through repeated GetNextItem calls to StopEnumeration, with its state held in
 * members, so only one can be open at a time. Records and the lists from CopyPIDL and
 * ConcatenatePIDLs come from m_pMalloc and go back through FreeItemRecord and FreePIDL. Lists the
 * shell returns are copied and then freed with CoTaskMemFree.
 */
#include "oxctl/edit/OXShellNamespaceNavigator.h"

#include <cstring>

namespace {

// Every attribute but SFGAO_VALIDATE, which makes the shell touch removable
// and network media while enumerating.
const ULONG kAttributesAsked = 0xFFFFFFFFUL & ~static_cast<ULONG>(SFGAO_VALIDATE);

}  // namespace

COXShellNamespaceNavigator::COXShellNamespaceNavigator()
{
    // The object stays usable without the allocator: copies then give null and StartEnumeration
    // refuses to start.
    if (FAILED(::SHGetMalloc(&m_pMalloc)))
        m_pMalloc = nullptr;
}

COXShellNamespaceNavigator::~COXShellNamespaceNavigator()
{
    // An enumeration left open still holds the shell's list; with none open this call does
    // nothing.
    StopEnumeration();
    if (m_pMalloc != nullptr)
        m_pMalloc->Release();
}

// The handle belongs to the system and is shared, so callers must not destroy it.
HIMAGELIST COXShellNamespaceNavigator::GetSystemImageList(BOOL small) const
{
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : 0)));
}

// A null or empty path succeeds with a null list, which stands for the desktop. Other paths are
// parsed from the desktop folder, so the list is a full one; the caller frees it with FreePIDL.
BOOL COXShellNamespaceNavigator::GetPIDLFromPath(LPCWSTR path, LPITEMIDLIST* pidl) const
{
    *pidl = nullptr;
    if (path == nullptr || *path == L'\0')
        return TRUE;
    if (m_pMalloc == nullptr)
        return FALSE;
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)))
        return FALSE;
    // ParseDisplayName takes a writable string, hence the copy, which holds at most MAX_PATH - 1
    // characters.
    wchar_t name[MAX_PATH] = L"";
    ::lstrcpynW(name, path, MAX_PATH);
    LPITEMIDLIST parsed = nullptr;
    const HRESULT hr = desktop->ParseDisplayName(OwnerHandle(), nullptr, name, nullptr, &parsed, nullptr);
    desktop->Release();
    if (FAILED(hr) || parsed == nullptr)
        return FALSE;
    *pidl = CopyPIDL(parsed);
    ::CoTaskMemFree(parsed);
    // Parsing may succeed while the copy fails for lack of memory; that counts as failure too.
    return *pidl != nullptr;
}

// Returns a reference the caller must release. If the path cannot be parsed or opened as a folder,
// the result is the desktop folder; it is null only when the desktop itself is not available.
IShellFolder* COXShellNamespaceNavigator::GetShellFolderFromPath(LPCWSTR path) const
{
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)))
        return nullptr;
    if (path == nullptr || *path == L'\0')
        return desktop;
    wchar_t name[MAX_PATH] = L"";
    ::lstrcpynW(name, path, MAX_PATH);
    LPITEMIDLIST parsed = nullptr;
    if (FAILED(desktop->ParseDisplayName(OwnerHandle(), nullptr, name, nullptr, &parsed, nullptr)) || parsed == nullptr)
        return desktop;
    IShellFolder* folder = nullptr;
    const HRESULT hr = desktop->BindToObject(parsed, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
    ::CoTaskMemFree(parsed);
    if (FAILED(hr) || folder == nullptr)
        return desktop;
    desktop->Release();
    return folder;
}

// The returned folder is a new reference, which the caller releases.
IShellFolder* COXShellNamespaceNavigator::GetSubFolder(IShellFolder* folder, LPCITEMIDLIST relative) const
{
    if (folder == nullptr || relative == nullptr)
        return nullptr;
    IShellFolder* sub = nullptr;
    if (FAILED(folder->BindToObject(relative, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&sub))))
        return nullptr;
    return sub;
}

// Keeps `folder` and `folderPidl` as plain pointers, without a reference or a copy, so the caller
// must keep both alive until StopEnumeration.
BOOL COXShellNamespaceNavigator::StartEnumeration(IShellFolder* folder, LPCITEMIDLIST folderPidl, DWORD flags)
{
    if (m_bEnumerating || folder == nullptr || m_pMalloc == nullptr)
        return FALSE;
    IEnumIDList* list = nullptr;
    // S_FALSE is a success code that comes without a list when there is nothing to enumerate, so
    // the test is for S_OK and not for SUCCEEDED.
    if (folder->EnumObjects(OwnerHandle(), flags, &list) != S_OK || list == nullptr)
        return FALSE;
    list->Reset();
    m_pEnumIDList = list;
    m_pEnumFolder = folder;
    m_pidlEnumFolder = folderPidl;
    m_bEnumerating = TRUE;
    return TRUE;
}

// `end` alone marks the end of the list. A null result with `end` FALSE means that no record could
// be made for this child, and the caller should go on.
ShellItemRecord* COXShellNamespaceNavigator::GetNextItem(BOOL& end)
{
    end = FALSE;
    if (!m_bEnumerating || m_pEnumIDList == nullptr) {
        end = TRUE;
        return nullptr;
    }
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    if (m_pEnumIDList->Next(1, &child, &fetched) != S_OK || child == nullptr) {
        end = TRUE;
        return nullptr;
    }
    // For the desktop the folder's list is null, and the full list is then a copy of the child's
    // own ID.
    LPITEMIDLIST full = ConcatenatePIDLs(m_pidlEnumFolder, child);
    ShellItemRecord* record = CreateItemRecord(m_pEnumFolder, child, full);
    // The record holds its own copies, so both lists go here, each to the allocator it came from.
    FreePIDL(full);
    ::CoTaskMemFree(child);
    return record;
}

// Returns FALSE when nothing is open, so an extra call does no harm.
BOOL COXShellNamespaceNavigator::StopEnumeration()
{
    if (!m_bEnumerating)
        return FALSE;
    if (m_pEnumIDList != nullptr)
        m_pEnumIDList->Release();
    m_pEnumIDList = nullptr;
    m_pEnumFolder = nullptr;
    m_pidlEnumFolder = nullptr;
    m_bEnumerating = FALSE;
    return TRUE;
}

// Returns null if the item has no name or memory runs out. The new record holds a reference to
// `folder` and its own copies of both lists; FreeItemRecord gives them back.
ShellItemRecord* COXShellNamespaceNavigator::CreateItemRecord(IShellFolder* folder, LPCITEMIDLIST relative,
                                                              LPCITEMIDLIST full) const
{
    if (folder == nullptr || relative == nullptr || m_pMalloc == nullptr)
        return nullptr;
    // The value goes in as the set of attributes asked for and comes back as those the item has.
    // If the call fails it must be cleared, or the item would seem to have all of them.
    ULONG attributes = kAttributesAsked;
    if (FAILED(folder->GetAttributesOf(1, &relative, &attributes)))
        attributes = 0;
    const CString name = GetDisplayName(folder, relative);
    if (name.IsEmpty())
        return nullptr;
    ShellItemRecord* record = static_cast<ShellItemRecord*>(m_pMalloc->Alloc(sizeof(ShellItemRecord)));
    if (record == nullptr)
        return nullptr;
    // The memory comes raw from the allocator and no constructor runs, so the record must remain
    // plain data.
    std::memset(record, 0, sizeof(ShellItemRecord));
    record->pParentFolder = folder;
    folder->AddRef();
    record->pidlRelative = CopyPIDL(relative);
    record->pidlFull = CopyPIDL(full);
    record->dwAttributes = attributes;
    ::lstrcpynW(record->szDisplayName, name, MAX_PATH);

    SHFILEINFOW info{};
    // With SHGFI_PIDL the path argument is really an ID list, and it must be the full one, counted
    // from the desktop.
    const LPCWSTR pidl = reinterpret_cast<LPCWSTR>(full);
    const UINT base = SHGFI_SYSICONINDEX | SHGFI_PIDL;
    ::SHGetFileInfoW(pidl, 0, &info, sizeof(info), base | SHGFI_SMALLICON);
    record->nImageSmall = info.iIcon;
    ::SHGetFileInfoW(pidl, 0, &info, sizeof(info), base | SHGFI_SMALLICON | SHGFI_OPENICON);
    record->nImageSmallOpen = info.iIcon;
    ::SHGetFileInfoW(pidl, 0, &info, sizeof(info), base);
    record->nImage = info.iIcon;
    ::SHGetFileInfoW(pidl, 0, &info, sizeof(info), base | SHGFI_OPENICON);
    record->nImageOpen = info.iIcon;
    return record;
}

// The record itself goes last, since its fields are needed to release the folder and the two
// lists.
void COXShellNamespaceNavigator::FreeItemRecord(ShellItemRecord* record) const
{
    if (record == nullptr || m_pMalloc == nullptr)
        return;
    if (record->pParentFolder != nullptr)
        record->pParentFolder->Release();
    FreePIDL(record->pidlRelative);
    FreePIDL(record->pidlFull);
    m_pMalloc->Free(record);
}

CString COXShellNamespaceNavigator::GetDisplayName(IShellFolder* folder, LPCITEMIDLIST relative) const
{
    if (folder == nullptr)
        return CString();
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(relative, SHGDN_NORMAL, &name)))
        return CString();
    // The shell chooses one of three forms for the name, and each is read in its own way; an
    // unknown form gives an empty string.
    switch (name.uType) {
    case STRRET_WSTR: {
        wchar_t text[MAX_PATH] = L"";
        // This string was allocated by the shell for the caller and must be freed after copying.
        if (name.pOleStr != nullptr) {
            ::lstrcpynW(text, name.pOleStr, MAX_PATH);
            ::CoTaskMemFree(name.pOleStr);
        }
        return CString(text);
    }
    case STRRET_OFFSET: {
        // In this form the name lies inside the ID list itself, as ANSI text uOffset bytes from
        // its start.
        const char* text = reinterpret_cast<const char*>(relative) + name.uOffset;
        wchar_t wide[MAX_PATH] = L"";
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, MAX_PATH);
        // A conversion that does not fit may leave the buffer without a terminator, so the last
        // place is set by hand.
        wide[MAX_PATH - 1] = L'\0';
        return CString(wide);
    }
    case STRRET_CSTR: {
        wchar_t wide[MAX_PATH] = L"";
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, name.cStr, -1, wide, MAX_PATH);
        wide[MAX_PATH - 1] = L'\0';
        return CString(wide);
    }
    default: return CString();
    }
}

IContextMenu* COXShellNamespaceNavigator::GetContextMenuInterface(IShellFolder* folder, LPCITEMIDLIST relative) const
{
    if (folder == nullptr || relative == nullptr)
        return nullptr;
    IContextMenu* menu = nullptr;
    if (FAILED(folder->GetUIObjectOf(OwnerHandle(), 1, &relative, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void**>(&menu))))
        return nullptr;
    return menu;
}

// Ids start at 1 so that 0 stays free for "nothing chosen" in TrackPopupMenu. The caller destroys
// the returned menu.
HMENU COXShellNamespaceNavigator::GetContextMenu(IShellFolder* folder, LPCITEMIDLIST relative, UINT flags) const
{
    IContextMenu* context = GetContextMenuInterface(folder, relative);
    if (context == nullptr)
        return nullptr;
    HMENU menu = ::CreatePopupMenu();
    if (menu != nullptr && FAILED(context->QueryContextMenu(menu, 0, 1, 0x7FFF, flags))) {
        ::DestroyMenu(menu);
        menu = nullptr;
    }
    context->Release();
    return menu;
}

// The interface here is a new one, which knows its commands only after filling a menu. `flags`
// must be those of the menu the user saw, so that `id` falls on the same entry. An empty result
// means no choice, no verb or a failure.
CString COXShellNamespaceNavigator::GetCommandVerb(IShellFolder* folder, LPCITEMIDLIST relative, UINT id,
                                                   UINT flags) const
{
    if (id == 0)
        return CString();
    IContextMenu* context = GetContextMenuInterface(folder, relative);
    if (context == nullptr)
        return CString();
    CString verb;
    HMENU menu = ::CreatePopupMenu();
    if (menu != nullptr && SUCCEEDED(context->QueryContextMenu(menu, 0, 1, 0x7FFF, flags))) {
        wchar_t text[MAX_PATH] = L"";
        // The shell counts commands from zero while the ids start at 1: id 19 is asked for as
        // offset 18.
        if (SUCCEEDED(context->GetCommandString(id - 1, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(text), MAX_PATH))) {
            text[MAX_PATH - 1] = L'\0';
            verb = text;
        }
    }
    if (menu != nullptr)
        ::DestroyMenu(menu);
    context->Release();
    return verb;
}

// Fills a menu that is not displayed, for the same reason as GetCommandVerb, and then runs the
// entry. `id` must not be 0, as the offset is id - 1.
BOOL COXShellNamespaceNavigator::InvokeCommand(IShellFolder* folder, LPCITEMIDLIST relative, UINT id, UINT flags) const
{
    IContextMenu* context = GetContextMenuInterface(folder, relative);
    if (context == nullptr)
        return FALSE;
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr || FAILED(context->QueryContextMenu(menu, 0, 1, 0x7FFF, flags))) {
        if (menu != nullptr)
            ::DestroyMenu(menu);
        context->Release();
        return FALSE;
    }
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof(invoke);
    invoke.fMask = 0;
    invoke.hwnd = OwnerHandle();
    // The first menu id is 1: the offset is what the shell takes as verb.
    invoke.lpVerb = MAKEINTRESOURCEA(id - 1);
    invoke.nShow = SW_SHOWNORMAL;
    const HRESULT hr = context->InvokeCommand(&invoke);
    ::DestroyMenu(menu);
    context->Release();
    return SUCCEEDED(hr);
}

// Asks for a menu with the default entry only and runs that entry. The same flag goes to
// InvokeCommand, which rebuilds the menu and must find the id in the same place.
BOOL COXShellNamespaceNavigator::InvokeDefaultCommand(IShellFolder* folder, LPCITEMIDLIST relative) const
{
    HMENU menu = GetContextMenu(folder, relative, CMF_DEFAULTONLY);
    if (menu == nullptr)
        return FALSE;
    const UINT id =
        ::GetMenuItemCount(menu) > 0 ? ::GetMenuDefaultItem(menu, FALSE, GMDI_GOINTOPOPUPS) : static_cast<UINT>(-1);
    ::DestroyMenu(menu);
    // GetMenuDefaultItem answers -1 when there is no default; 0 is outside the range of ids given
    // to the shell.
    if (id == static_cast<UINT>(-1) || id == 0)
        return FALSE;
    return InvokeCommand(folder, relative, id, CMF_DEFAULTONLY);
}

// TRUE means that the shell took the name, but `newPidl` can still receive null, if the shell
// returned no list or the copy failed. Callers must test it before using it, and free it with
// FreePIDL.
BOOL COXShellNamespaceNavigator::RenameItem(IShellFolder* folder, LPCITEMIDLIST relative, LPITEMIDLIST* newPidl,
                                            LPCWSTR name) const
{
    if (folder == nullptr || relative == nullptr || name == nullptr)
        return FALSE;
    wchar_t copy[MAX_PATH] = L"";
    ::lstrcpynW(copy, name, MAX_PATH);
    LPITEMIDLIST renamed = nullptr;
    if (FAILED(folder->SetNameOf(OwnerHandle(), relative, copy, SHGDN_INFOLDER, &renamed)))
        return FALSE;
    if (newPidl != nullptr) {
        *newPidl = CopyPIDL(renamed);
    }
    ::CoTaskMemFree(renamed);
    return TRUE;
}

// Sort callback for the tree. The first record's folder compares both relative lists, so the two
// items must be siblings. Missing records and failed comparisons count as equal.
int CALLBACK COXShellNamespaceNavigator::CompareItems(LPARAM first, LPARAM second, LPARAM)
{
    const ShellItemRecord* a = reinterpret_cast<const ShellItemRecord*>(first);
    const ShellItemRecord* b = reinterpret_cast<const ShellItemRecord*>(second);
    if (a == nullptr || b == nullptr || a->pParentFolder == nullptr)
        return 0;
    const HRESULT hr = a->pParentFolder->CompareIDs(0, a->pidlRelative, b->pidlRelative);
    if (FAILED(hr))
        return 0;
    // The order is a signed 16-bit number in the low half of the HRESULT. A code of 0xFFFF becomes
    // -1, "first comes before second"; without the cast it would be 65535 and reverse the order.
    return static_cast<short>(HRESULT_CODE(hr));
}

// ---------------------------------------------------------------------------
// Item ID lists

LPITEMIDLIST COXShellNamespaceNavigator::GetNextItemID(LPCITEMIDLIST pidl)
{
    // Steps over one item by its size in bytes: after an item with cb 20 the next starts at byte
    // 20. The result points into the same list and must not be freed on its own; it is null after
    // the last item.
    if (pidl == nullptr || pidl->mkid.cb == 0)
        return nullptr;
    LPITEMIDLIST next =
        reinterpret_cast<LPITEMIDLIST>(reinterpret_cast<BYTE*>(const_cast<ITEMIDLIST*>(pidl)) + pidl->mkid.cb);
    return next->mkid.cb == 0 ? nullptr : next;
}

// Counts the bytes of the items and the closing zero size. Items of 20 and 30 bytes give 52, an
// empty list gives 2 and a null pointer 0.
UINT COXShellNamespaceNavigator::GetIDListSize(LPCITEMIDLIST pidl)
{
    if (pidl == nullptr)
        return 0;
    UINT size = 0;
    const BYTE* item = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb = 0;
    // Items may start at odd addresses, so the size is copied out byte by byte and not read
    // through a pointer.
    while (std::memcpy(&cb, item, sizeof(cb)), cb != 0) {
        size += cb;
        item += cb;
    }
    return size + sizeof(USHORT);
}

LPITEMIDLIST COXShellNamespaceNavigator::CopyPIDL(LPCITEMIDLIST pidl) const
{
    if (pidl == nullptr || m_pMalloc == nullptr)
        return nullptr;
    const UINT size = GetIDListSize(pidl);
    LPITEMIDLIST copy = static_cast<LPITEMIDLIST>(m_pMalloc->Alloc(size));
    if (copy != nullptr)
        std::memcpy(copy, pidl, size);
    return copy;
}

// A null list counts as empty, so the result is a copy of the other one, or null if both are null.
// The inputs stay with the caller.
LPITEMIDLIST COXShellNamespaceNavigator::ConcatenatePIDLs(LPCITEMIDLIST first, LPCITEMIDLIST second) const
{
    if (first == nullptr)
        return CopyPIDL(second);
    if (second == nullptr)
        return CopyPIDL(first);
    if (m_pMalloc == nullptr)
        return nullptr;
    // The first list loses its closing zero, or the joined list would seem to end there. A list of
    // 22 bytes joined with one of 32 gives 20 + 32 = 52 bytes, ended by the second one's zero.
    const UINT firstSize = GetIDListSize(first) - sizeof(USHORT);
    const UINT secondSize = GetIDListSize(second);
    BYTE* joined = static_cast<BYTE*>(m_pMalloc->Alloc(firstSize + secondSize));
    if (joined == nullptr)
        return nullptr;
    std::memcpy(joined, first, firstSize);
    std::memcpy(joined + firstSize, second, secondSize);
    return reinterpret_cast<LPITEMIDLIST>(joined);
}

// Only for lists from this navigator's allocator; null is accepted, so callers need not test
// first.
void COXShellNamespaceNavigator::FreePIDL(LPITEMIDLIST pidl) const
{
    if (pidl != nullptr && m_pMalloc != nullptr)
        m_pMalloc->Free(pidl);
}
