// The folders of the shell namespace below a root, read level by level as
// items are first expanded and refreshed against the disk without rebuilding.
#pragma once

#include "shellctl/ShellPidl.h"
#include "shellctl/UITreeCtrl.h"

#include <shlobj.h>

// The value of every item of a shell tree (made with the shell allocator).
struct ShellTreeItemData {
    LPSHELLFOLDER folder;   // the folder holding the item (add-ref'd); null for the root
    LPITEMIDLIST relative;  // owned
    LPITEMIDLIST absolute;  // owned
    LPARAM reserved;
};

// One relative item-ID list placed in the shell's order of a folder: the
// key of the map a refresh finds a level's items in. The folder's
// CompareIDs (0, a, b) decides, a failure counting as equal, otherwise the
// signed low 16 bits of its code.
class CShellPidlCompare {
public:
    CShellPidlCompare(LPSHELLFOLDER folder, LPCITEMIDLIST pidl) : m_folder(folder), m_pidl(pidl) {}

    static int Compare(LPSHELLFOLDER folder, LPCITEMIDLIST a, LPCITEMIDLIST b);
    bool operator<(const CShellPidlCompare& other) const { return Compare(m_folder, m_pidl, other.m_pidl) < 0; }
    LPCITEMIDLIST GetPidl() const { return m_pidl; }

private:
    LPSHELLFOLDER m_folder;  // held by whoever holds the keys
    LPCITEMIDLIST m_pidl;
};

class CIEFolderTreeCtrl : public CUITreeCtrl {
    DECLARE_DYNAMIC(CIEFolderTreeCtrl)
public:
    CIEFolderTreeCtrl();
    ~CIEFolderTreeCtrl() override;

    // -- virtual operations ------------------------------------------------
    virtual LPCITEMIDLIST GetItemPidl(HTREEITEM item) const;
    virtual CString GetItemPath(HTREEITEM item) const;
    virtual void SortChildren(HTREEITEM item, LPSHELLFOLDER folder);
    virtual LPSHELLFOLDER GetItemFolder(HTREEITEM item);
    virtual HTREEITEM AddItemByName(HTREEITEM item, LPCWSTR path);
    virtual HTREEITEM InsertFolderItem(HTREEITEM parent, LPITEMIDLIST relative, LPSHELLFOLDER folder);
    virtual BOOL FillTree(LPCWSTR path, int specialFolder);
    virtual BOOL EnumerateChildren(HTREEITEM item, LPSHELLFOLDER folder);
    virtual void SetChildrenButton(HTREEITEM item);
    virtual void RefreshFolderLevel(HTREEITEM item);
    virtual void SetItemStateFromAttributes(HTREEITEM item, LPSHELLFOLDER folder, LPCITEMIDLIST relative);
    virtual int ShowItemMessage(HTREEITEM item);

    void InitImageLists() override;
    void FreeItemData(DWORD_PTR data) override;
    void Refresh() override;

    ShellTreeItemData* GetShellData(HTREEITEM item) const
    {
        return reinterpret_cast<ShellTreeItemData*>(GetItemValue(item));
    }
    const CString& GetRootPath() const { return m_rootPath; }
    CShellPidl& Pidls() { return m_pidl; }
    CShellSettings& Settings() { return m_settings; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    afx_msg void OnDestroy();
    afx_msg void OnSettingChange(UINT flags, LPCWSTR section);
    DECLARE_MESSAGE_MAP()

    // SHCONTF_FOLDERS, with hidden items when the shell shows all objects
    // and not the system files.
    DWORD EnumFlags() const;
    ShellTreeItemData* NewData(LPSHELLFOLDER folder, LPITEMIDLIST relative, LPITEMIDLIST absolute) const;

    IMalloc* m_malloc = nullptr;
    CShellPidl m_pidl;
    CString m_rootPath;
    HIMAGELIST m_systemImages = nullptr;
    CShellSettings m_settings;
};

#define WM_UI_TREE_SELECT_ROOT (WM_APP + 4008)
