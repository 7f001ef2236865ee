// OLE drop targets of the shell controls. They turn the OLE callbacks into
// the drag messages and draw the outline of the dragged list rows that a
// list's drag puts in the "APP_CF_DD_LISTCTRL_IMAGE" block.
#pragma once

#include "shellctl/DragDrop.h"

class CUIDragDropTree;

class CDragDropItem : public CObject {
    DECLARE_DYNAMIC(CDragDropItem)
public:
    CDragDropItem(const CRect& first, const CRect& second) : m_first(first), m_second(second) {}
    CRect m_first;   // the row's label
    CRect m_second;  // the row's icon
};

class CDragDropImage : public CCmdTarget {
    DECLARE_DYNAMIC(CDragDropImage)
public:
    CDragDropImage(int count, int viewType) : m_count(count), m_viewType(viewType) {}
    ~CDragDropImage() override;
    void AddItem(const CRect& first, const CRect& second) { m_items.AddTail(new CDragDropItem(first, second)); }

    int m_count;
    int m_viewType;  // the list view's LVS_TYPEMASK value
    CObList m_items{10};
};

// One entry of the drag picture block: the label, the icon and the drag
// start point, all 32-bit.
struct DragImageEntry {
    INT32 label[4];
    INT32 icon[4];
    INT32 point[2];
};
static_assert(sizeof(DragImageEntry) == 40, "a drag picture entry");

class CUI_ImageDropTarget : public COleDropTarget {
    DECLARE_DYNAMIC(CUI_ImageDropTarget)
public:
    CUI_ImageDropTarget();
    ~CUI_ImageDropTarget() override;

    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point) override;
    // The controls scroll themselves.
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;

    CLIPFORMAT GetImageFormat() const { return m_format; }
    const CDragDropImage* GetImage() const { return m_image; }
    BOOL IsRefused() const { return m_refused; }
    // Where the outline was drawn last; (-32000, -32000) when it is not shown.
    CPoint GetDrawnAt() const { return m_drawnAt; }
    // Takes the outline off the window (it comes back at the next move).
    void HideOutline() { EraseOutline(); }

protected:
    // Draws at the last position again, which erases the outline.
    void EraseOutline();
    void DrawOutline(CPoint point);
    void DeleteImage();

    CPoint m_hotSpot{0, 0};
    CPoint m_lastPoint{0, 0};
    CPoint m_drawnAt{-32000, -32000};
    CDragDropImage* m_image = nullptr;
    CLIPFORMAT m_format;
    CWnd* m_drawWnd = nullptr;
    BOOL m_refused = FALSE;

private:
    void DrawImageAt(CPoint point);
};

class CUI_TreeDropTarget : public CUI_ImageDropTarget {
    DECLARE_DYNAMIC(CUI_TreeDropTarget)
public:
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point) override;

private:
    CUIDragDropTree* Tree(CWnd* wnd) const;
    DWORD m_keyStateOver = 0;
    DWORD m_keyStateEnter = 0;
};

class CListDropTarget : public CUI_ImageDropTarget {
    DECLARE_DYNAMIC(CListDropTarget)
public:
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point) override;

    // The list's drag-over. Here: the row under the point goes into the
    // record's second item, WM_UI_DRAGOVER asks the list, then its parent;
    // the record's effect when either accepts, else none. A list with a
    // drag-over of its own hands it in by overriding this.
    virtual DROPEFFECT ListDragOver(CWnd* list, CDD_OleDropTargetInfo* info);

private:
    DWORD m_keyStateOver = 0;
};
