// COXShellFolderTree: a tree of the shell namespace (desktop, drives,
// folders and, optionally, files), each branch filled when it is first
// expanded. Icons come from the system image list, children sort in shell
// order; the shell's context menu, renaming by label editing, opening files
// on double click, selecting from a path and refreshing a branch while
// keeping its open folders.
//
// Each item's data is its ShellItemRecord (the "Desktop" item has none); the
// records are freed when their items are deleted.
#pragma once

#include "oxctl/edit/OXShellNamespaceNavigator.h"

class COXShellFolderTree : public CTreeCtrl {
    DECLARE_DYNAMIC(COXShellFolderTree)
public:
    COXShellFolderTree(BOOL contextMenu = TRUE, BOOL fileSystemOnly = TRUE, BOOL notifyErrors = TRUE,
                       BOOL desktopItem = TRUE, BOOL showFiles = FALSE, LPCWSTR fileTypes = L"");
    ~COXShellFolderTree() override;

    // TRUE keeps the item.
    virtual BOOL IsItemShown(const ShellItemRecord* record);
    // The file-type filter on a file's display name.
    virtual BOOL IsFileShown(LPCWSTR name);

    BOOL InitTree(LPCWSTR rootPath = L"");
    BOOL PopulateChildren(HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST folderPidl);
    void SortChildren(HTREEITEM item);
    BOOL SelectPath(LPCWSTR path, BOOL expand = FALSE);
    BOOL SelectPIDL(LPCITEMIDLIST pidl, BOOL expand = FALSE);
    CString GetItemPath(HTREEITEM item) const;
    BOOL Refresh(HTREEITEM item);
    void SetFileTypes(LPCWSTR types);
    // Nested: redraw is switched off at the first FALSE, on at the last TRUE.
    void SetRedraw(BOOL redraw = TRUE);

    void SetContextMenu(BOOL on) { m_bContextMenu = on; }
    void SetFileSystemOnly(BOOL on) { m_bFileSystemOnly = on; }
    void SetShowFiles(BOOL on) { m_bShowFiles = on; }
    void SetShowDesktopItem(BOOL on) { m_bShowDesktopItem = on; }
    // With a window, the tree becomes (or stops being) the shell's owner.
    void SetNotifyErrors(BOOL on);
    BOOL IsContextMenu() const { return m_bContextMenu; }
    BOOL IsFileSystemOnly() const { return m_bFileSystemOnly; }
    BOOL IsShowFiles() const { return m_bShowFiles; }
    BOOL IsShowDesktopItem() const { return m_bShowDesktopItem; }
    BOOL IsNotifyErrors() const { return m_bNotifyErrors; }
    COXShellNamespaceNavigator& GetNavigator() { return m_navigator; }
    ShellItemRecord* GetItemRecord(HTREEITEM item) const;
    HTREEITEM GetDesktopItem() const;

    // How the menu command chosen on an item is handled, from its verb.
    enum EMenuAction { MenuInvoke, MenuRename };
    static EMenuAction ActionOfVerb(const CString& verb);

protected:
    void PreSubclassWindow() override;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // The first child of the top level (under the "Desktop" item when shown).
    HTREEITEM FirstTopItem() const;
    int TreeImageOf(int systemIndex);
    void EndRightDrag();
    void DeleteChildren(HTREEITEM item);
    void RunContextMenu(CPoint point);

    afx_msg void OnItemExpanding(NMHDR* nmhdr, LRESULT* result);
    afx_msg BOOL OnBeginLabelEdit(NMHDR* nmhdr, LRESULT* result);
    afx_msg BOOL OnEndLabelEdit(NMHDR* nmhdr, LRESULT* result);
    afx_msg BOOL OnDoubleClick(NMHDR* nmhdr, LRESULT* result);
    afx_msg BOOL OnDeleteItem(NMHDR* nmhdr, LRESULT* result);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnCancelMode();
    afx_msg void OnCaptureChanged(CWnd* wnd);
    DECLARE_MESSAGE_MAP()

    COXShellNamespaceNavigator m_navigator;
    BOOL m_bContextMenu;
    BOOL m_bFileSystemOnly;
    BOOL m_bNotifyErrors;
    BOOL m_bShowDesktopItem;
    BOOL m_bShowFiles;
    CImageList m_imageList;
    HIMAGELIST m_hSysImageList = nullptr;
    CMap<int, int, int, int> m_mapImageIndex{10};
    CStringArray m_arrFileTypes;
    int m_nRedrawLock = 0;
    BOOL m_bEditingLabel = FALSE;
    HTREEITEM m_hHighlightedItem = nullptr;
    BOOL m_bShowingMenu = FALSE;
};
