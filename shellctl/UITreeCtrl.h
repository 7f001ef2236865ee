// The tree view the shell trees are built on: a record per item carrying the
// caller's value and the item's colours and font, custom drawing from it, a
// context menu, keyboard commands, renaming, expansion hooks and a selection
// notification to the parent.
#pragma once

#include "shellctl/DragDropTree.h"
#include "shellctl/UIListCtrlData.h"
#include "shellctl/UIODListCtrl.h"

// What a tree tells about the item that became selected.
class CRefresh : public CObject {
public:
    CRefresh(DWORD_PTR data, HTREEITEM item) : m_data(data), m_item(item) {}
    DWORD_PTR m_data;
    HTREEITEM m_item;
};

// wParam of WM_UI_LIST_NOTIFY from a tree: lParam is the selection's CRefresh.
constexpr WPARAM kTreeSelection = 1001;

#define WM_UI_TREE_SELCHANGE (WM_APP + 4007)
static_assert(WM_UI_TREE_SELCHANGE == 0x8FA7, "the delayed keyboard selection");

class CUITreeCtrl : public CUIDragDropTree {
    DECLARE_DYNAMIC(CUITreeCtrl)
public:
    explicit CUITreeCtrl(bool dragDrop = true);
    ~CUITreeCtrl() override;

    // -- virtual operations ------------------------------------------------
    virtual LRESULT NotifySelected();
    virtual void InitImageLists();
    virtual HTREEITEM InsertItem(HTREEITEM parent, LPCWSTR text, DWORD_PTR data, HTREEITEM after = TVI_LAST,
                                 int image = 0, int selectedImage = 0, int children = 0);
    virtual void FreeItemData(DWORD_PTR data);
    virtual CUIListCtrlData* NewItemRecord(DWORD_PTR data);
    virtual CUIListCtrlData* GetItemRecord(HTREEITEM item) const;
    virtual LRESULT OnItemPostPaint(NMTVCUSTOMDRAW* draw);
    virtual LRESULT OnItemPrePaint(NMTVCUSTOMDRAW* draw);
    virtual BOOL RenameItem(HTREEITEM item, LPCWSTR text);
    virtual HTREEITEM HitTestCursor(CPoint& clientPoint) const;
    virtual UINT GetMenuId() const { return m_menuId; }
    virtual CWnd* GetMenuOwner() const { return m_menuOwner; }
    virtual BOOL OnExpanding(NMTREEVIEWW* notify);
    virtual BOOL OnCollapsing(NMTREEVIEWW* notify);
    virtual LRESULT NotifyParent(WPARAM wParam, LPARAM lParam);
    virtual UINT GetDefaultIconId() const { return 212; }
    virtual UINT GetSecondIconId() const { return 0; }
    virtual void OnItemActivate(HTREEITEM item);
    virtual LRESULT NotifySelectionChanged(HTREEITEM item, DWORD_PTR data);
    virtual CRefresh* CreateRefresh(HTREEITEM item, DWORD_PTR data);
    virtual BOOL OnDrop(CDD_OleDropTargetInfo* info);
    virtual BOOL OnDragOver(CDD_OleDropTargetInfo* info);
    virtual BOOL OnDragEnter(CDD_OleDropTargetInfo* info);
    virtual BOOL OnDragLeave(CDD_OleDropTargetInfo* info);
    virtual DROPEFFECT OnBeginDragData(NMTREEVIEWW* notify, COleDataSource* source);
    // The Delete key's action (the base takes the item out of the tree).
    // It hides CTreeCtrl::DeleteItem: code that only removes an item from
    // the control calls CTreeCtrl::DeleteItem by name.
    virtual void DeleteItem(HTREEITEM item);
    virtual void ShowItemMenu(HTREEITEM item, int x, int y);
    virtual void ShowProperties(HTREEITEM item);
    virtual void Refresh();
    virtual void GoToParent(HTREEITEM item);

    // The caller's value of an item (through the record).
    DWORD_PTR GetItemValue(HTREEITEM item) const;
    void SetMenu(UINT menuId, CWnd* owner)
    {
        m_menuId = menuId;
        m_menuOwner = owner;
    }
    int GetDefaultImage() const { return m_defaultImage; }

    BOOL PreTranslateMessage(MSG* msg) override;

    static const UINT_PTR kKeyTimer = 2;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnTimer(UINT_PTR id);
    BOOL OnNotifyActivate(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyRClick(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyCustomDraw(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyExpanded(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyExpanding(NMHDR* notify, LRESULT* result);
    BOOL OnNotifySelChanged(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyEndLabelEdit(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyDeleteItem(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyKeyDown(NMHDR* notify, LRESULT* result);
    afx_msg LRESULT OnKeyContextMenu(WPARAM, LPARAM);
    afx_msg LRESULT OnKeyBack(WPARAM, LPARAM);
    afx_msg LRESULT OnKeyEdit(WPARAM, LPARAM);
    afx_msg LRESULT OnKeyRefresh(WPARAM, LPARAM);
    afx_msg LRESULT OnKeyDelete(WPARAM, LPARAM);
    afx_msg LRESULT OnKeyProperties(WPARAM, LPARAM);
    afx_msg LRESULT OnDelayedSelChange(WPARAM, LPARAM);
    afx_msg LRESULT OnDragMessage(WPARAM, LPARAM);
    afx_msg LRESULT OnBeginDragMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    int m_defaultImage = 0;
    int m_secondImage = 0;
    WORD m_lastKey = 0;
    CImageList m_imageList;
    NMTREEVIEWW m_keySelection = {};
    UINT_PTR m_keyTimer = 0;
    DWORD m_addedStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    HFONT m_savedFont = nullptr;
    BYTE m_guard = 0;
    CWnd* m_menuOwner = nullptr;
    UINT m_menuId = 0;
};
