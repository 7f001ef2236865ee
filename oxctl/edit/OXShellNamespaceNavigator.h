// COXShellNamespaceNavigator: the shell namespace as the shell folder tree
// needs it. Paths become item ID lists and folders; a folder's children are
// enumerated into records carrying what a tree item shows; display names,
// icons of the system image list, context menus and their commands,
// renaming, and item ID list arithmetic with the shell's allocator.
//
// Without the shell allocator the navigator is invalid: every operation
// then gives its neutral result (NULL, FALSE, empty).
#pragma once

#include "framework/framework.h"

#include <shlobj.h>

// One enumerated child. Allocated with the shell allocator; free it with
// COXShellNamespaceNavigator::FreeItemRecord.
struct ShellItemRecord {
    IShellFolder* pParentFolder;    // with a reference added
    LPITEMIDLIST pidlRelative;      // copy, relative to the folder
    LPITEMIDLIST pidlFull;          // copy, absolute
    ULONG dwAttributes;             // SFGAO bits
    WCHAR szDisplayName[MAX_PATH];  // SHGDN_NORMAL
    int nImage;                     // system image list indexes
    int nImageOpen;
    int nImageSmall;
    int nImageSmallOpen;
};

class COXShellNamespaceNavigator {
public:
    COXShellNamespaceNavigator();
    virtual ~COXShellNamespaceNavigator();
    COXShellNamespaceNavigator(const COXShellNamespaceNavigator&) = delete;
    COXShellNamespaceNavigator& operator=(const COXShellNamespaceNavigator&) = delete;

    BOOL IsValid() const { return m_pMalloc != nullptr; }
    // Passed to the shell as the owner of its messages; NULL keeps it quiet.
    void SetOwnerWnd(CWnd* owner) { m_pOwnerWnd = owner; }
    CWnd* GetOwnerWnd() const { return m_pOwnerWnd; }

    HIMAGELIST GetSystemImageList(BOOL small) const;
    // An empty path gives TRUE and a NULL list (the desktop).
    BOOL GetPIDLFromPath(LPCWSTR path, LPITEMIDLIST* pidl) const;
    // The folder of a path (the desktop for an empty or unknown path); the
    // caller releases it.
    IShellFolder* GetShellFolderFromPath(LPCWSTR path) const;
    IShellFolder* GetSubFolder(IShellFolder* folder, LPCITEMIDLIST relative) const;

    BOOL StartEnumeration(IShellFolder* folder, LPCITEMIDLIST folderPidl, DWORD flags);
    // NULL with `end` set when the enumeration is over; NULL without `end`
    // for a child that yields no record.
    ShellItemRecord* GetNextItem(BOOL& end);
    BOOL StopEnumeration();
    BOOL IsEnumerating() const { return m_bEnumerating; }

    ShellItemRecord* CreateItemRecord(IShellFolder* folder, LPCITEMIDLIST relative, LPCITEMIDLIST full) const;
    void FreeItemRecord(ShellItemRecord* record) const;
    CString GetDisplayName(IShellFolder* folder, LPCITEMIDLIST relative) const;
    // A new popup menu filled by the item's context menu (ids from 1); the
    // caller destroys it.
    HMENU GetContextMenu(IShellFolder* folder, LPCITEMIDLIST relative, UINT flags) const;
    // The language-independent verb of menu command `id` ("delete",
    // "rename", "refresh", ...); empty when the shell names none.
    CString GetCommandVerb(IShellFolder* folder, LPCITEMIDLIST relative, UINT id, UINT flags) const;
    BOOL InvokeCommand(IShellFolder* folder, LPCITEMIDLIST relative, UINT id, UINT flags) const;
    BOOL InvokeDefaultCommand(IShellFolder* folder, LPCITEMIDLIST relative) const;
    BOOL RenameItem(IShellFolder* folder, LPCITEMIDLIST relative, LPITEMIDLIST* newPidl, LPCWSTR name) const;
    // Tree sort callback over two records.
    static int CALLBACK CompareItems(LPARAM first, LPARAM second, LPARAM sort);

    static LPITEMIDLIST GetNextItemID(LPCITEMIDLIST pidl);
    static UINT GetIDListSize(LPCITEMIDLIST pidl);
    LPITEMIDLIST CopyPIDL(LPCITEMIDLIST pidl) const;
    LPITEMIDLIST ConcatenatePIDLs(LPCITEMIDLIST first, LPCITEMIDLIST second) const;
    void FreePIDL(LPITEMIDLIST pidl) const;

protected:
    HWND OwnerHandle() const { return m_pOwnerWnd != nullptr ? m_pOwnerWnd->GetSafeHwnd() : nullptr; }
    IContextMenu* GetContextMenuInterface(IShellFolder* folder, LPCITEMIDLIST relative) const;

    CWnd* m_pOwnerWnd = nullptr;
    IEnumIDList* m_pEnumIDList = nullptr;
    BOOL m_bEnumerating = FALSE;
    IShellFolder* m_pEnumFolder = nullptr;
    LPCITEMIDLIST m_pidlEnumFolder = nullptr;
    IMalloc* m_pMalloc = nullptr;
};
