// COXDragDockContext: the drag of a sizeable bar. A bar over a frame edge is
// previewed as a strip across the frame's inner area, or as one share of a
// row that already holds bars; after the drop the row is shared again. Ctrl
// floats, Escape or the right button cancels.
#pragma once

#include "framework/framework.h"

class COXDragDockContext : public CDockContext {
public:
    explicit COXDragDockContext(CControlBar* bar) : CDockContext(bar) {}

    void StartDrag(CPoint point) override;
    void ToggleDocking() override;

    DWORD CanDock();
    CDockBar* GetDockBar();
    void DrawFocusRect(BOOL removeRect = FALSE);
    void Move(CPoint point);
    void OnKey(int key, BOOL down);
    void EndDrag();
    void CancelLoop();
    BOOL Track();

    CRect m_rectDock;           // the preview and drop rectangle while docking (screen)
    CRect m_rectDragHorzStrip;  // across the inner area's width, follows the cursor vertically
    CRect m_rectDragVertStrip;  // across the inner area's height, follows the cursor horizontally
    CDockBar* m_pTargetDockBar = nullptr;
    CPoint m_ptStart;

private:
    BOOL IsInMdiFloat() const;
};
