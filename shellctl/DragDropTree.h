// The drag side of the shell trees: starting an OLE drag or an in-window
// drag of an item, the in-window drag loop with its drop highlight and the
// drop choice menu, auto-scrolling near the edges, and dropped files.
#pragma once

#include "shellctl/DropTargets.h"

#include "framework/ctrl.h"

class CUIDragDropTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CUIDragDropTree)
public:
    explicit CUIDragDropTree(bool enabled = true);
    ~CUIDragDropTree() override;

    // -- virtual operations ------------------------------------------------
    // Highlights the item under the record's point and asks whether it takes
    // the drag; the record's effect, or none.
    virtual DROPEFFECT OnDragOverItem(CDD_OleDropTargetInfo* info);
    // Whether `other` is `item` or one of its ancestors.
    virtual BOOL IsAncestor(HTREEITEM item, HTREEITEM other) const;
    virtual BOOL IsInScrollZone(CPoint screenPoint) const;
    // 0 slow up, 1 slow down, 2 up, 3 down.
    virtual int GetScrollDirection(CPoint screenPoint) const;
    virtual BOOL CopyItemTree(HTREEITEM item, HTREEITEM newParent);
    virtual void EndInternalDrag(BOOL move);
    virtual void OnDropFile(HTREEITEM item, LPCWSTR path, UINT hitFlags);
    virtual void OnItemCopied(HTREEITEM newItem);
    virtual void OnBeginDrag(NMHDR* notify, LRESULT* result);
    virtual BOOL CanShowDropMenu(CMenu* menu);
    virtual void CancelInternalDrag();

    // -- auto-scrolling (also driven by the tree's drop target) -------------
    void StartAutoScroll();
    void StopAutoScroll();
    // One tick of the auto-scroll timer at a pointer position.
    void AutoScrollTick(CPoint screenPoint);

    BOOL IsDragDropEnabled() const { return m_enabled; }
    BOOL IsInternalDragging() const { return m_internalDrag; }
    HTREEITEM GetDraggedItem() const { return m_dragItem; }
    HTREEITEM GetDropTargetItem() const { return m_dropItem; }
    int GetSlowScrollCount() const { return m_slowScroll; }
    COleDataSource& GetDataSource() { return m_dataSource; }
    CUI_TreeDropTarget& GetDropTarget() { return m_dropTarget; }
    BOOL IsOleDragging() const { return m_oleDrag; }

    // Starts an OLE drag; tests replace it to see what a drag renders.
    typedef DROPEFFECT (*DoDragDropFn)(COleDataSource* source, DROPEFFECT allowed, LPCRECT startRect);
    static DoDragDropFn s_doDragDrop;

    static const UINT_PTR kScrollTimer = 1;
    static const UINT kScrollInterval = 75;

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnDropFiles(HDROP drop);
    void OnBeginDragReflect(NMHDR* notify, LRESULT* result) { OnBeginDrag(notify, result); }
    DECLARE_MESSAGE_MAP()

    BOOL m_enabled;
    BOOL m_acceptFiles = TRUE;
    CImageList* m_dragImage = nullptr;
    BOOL m_internalDrag = FALSE;
    BOOL m_oleDrag = FALSE;  // an OLE drag is over this tree
    HTREEITEM m_dragItem = nullptr;
    HTREEITEM m_dropItem = nullptr;
    UINT_PTR m_timer = 0;
    int m_slowScroll = 0;
    int m_zoneTop = 0;
    int m_zoneBottom = 0;
    int m_arrowHeight;
    CUI_TreeDropTarget m_dropTarget;
    COleDataSource m_dataSource;

private:
    void ResetScroll();
    void ShowDropHighlight(HTREEITEM item);
    BOOL m_cancelling = FALSE;
};
