// COXSizeDockBar: the dock bar of the sizeable docking layer. It shares each
// row's length among the sizeable bars in it (8 pixels between two of
// them), expands one bar of a row while the others shrink, places dragged
// bars without overlaps (a menu bar keeps a row of its own), groups sizeable
// bars under a tab strip along its bottom edge, and lets the user resize
// docked bars by dragging the gaps between them.
#pragma once

#include "oxctl/dock/OXDockLayout.h"
#include "oxctl/dock/OXSizeCtrlBar.h"

class COXSizeDockBar;

// The tab strip of a dock bar: each tab's text is its bar's window text and
// its item data the bar.
class COXSizeDockTabCtrl : public CTabCtrl {
public:
    COXSizeDockBar* m_pDockBar = nullptr;
    COXSizeControlBar* m_pLastShown = nullptr;  // horizontal dock bars: the bar shown last

    int FindBar(CControlBar* bar) const;
    COXSizeControlBar* GetBarAt(int index) const;
    // The tab under a screen point, 0 when none, -1 outside the drop band.
    int HitTestDrop(int x, int y, CControlBar* bar) const;
    void MoveTab(int from, int to, int x, int y);
    void InsertBar(COXSizeControlBar* bar, int index, BOOL show);
    void RemoveBar(CControlBar* bar);
    void ShowSelected();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class COXSizeDockBar : public CDockBar {
    DECLARE_DYNCREATE(COXSizeDockBar)
public:
    COXSizeDockBar();
    ~COXSizeDockBar() override;

    COXSizeDockTabCtrl m_wndTab;
    BOOL m_bDropped = FALSE;  // set by a drop into this dock bar, cleared by the drag context

    BOOL Create(CWnd* parent, DWORD style, UINT id) override;
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

    BOOL IsHorz() const;
    void GetRowInfo(int start, oxdock::DockRowInfo& info, const CPtrArray& bars) const;
    BOOL ApplyRowSizes(int start, int available, CPtrArray& bars);
    void AdjustRowSizes(COXSizeControlBar* bar);
    unsigned GetLayoutSignature() const;
    // The bar of an entry; null for a row end, a place holder or a bar whose
    // window is gone. An index outside the array throws.
    CControlBar* GetBarAt(int index, const CPtrArray& bars) const;
    int FindRowEnd(CControlBar* bar, const CRect& rect) const;
    int CountOtherBarsInRow(CControlBar* bar, const CRect& rect) const;
    void ToggleExpandInRow(COXSizeControlBar* bar, BOOL expand);
    int CountBarsAtPosition(CControlBar* bar) const;
    int CountSizeBars(CControlBar* excluded) const;
    // A visible sizeable bar other than `bar` under a screen rectangle: a
    // drop onto it in the tab band starts a group.
    COXSizeControlBar* SizeBarUnder(CControlBar* bar, const CRect& screenRect) const;
    COXSizeControlBar* FindSizeBar(CControlBar* excluded) const;
    CControlBar* FindCoolToolBar(CControlBar* excluded) const;
    int GetTabHeight() const;
    void PositionTabCtrl();
    // The own drag's docking: rectangle in screen coordinates, or null.
    void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);

    // The splitters between visible sizeable bars of a row (client coordinates).
    void GetSplitters(std::vector<OXSplitterRecord>& out) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The row model of the entries (lengths and breadths along this bar's orientation).
    std::vector<oxdock::Slot> SlotsOf(const CPtrArray& bars) const;
    std::vector<oxdock::PlacedBar> PlacedOthers(CControlBar* bar) const;
    void OnSplitterDrag(CPoint point);

    // A gap being dragged: the bars on its two sides and the press point.
    int m_nSplitBefore = -1;
    int m_nSplitAfter = -1;
    CPoint m_ptSplitStart;
    BOOL m_bSplitRows = FALSE;  // the gap is between two rows
};

// The frame's dock bar under a screen point for a bar dragged its own way.
COXSizeDockBar* FindDockBarAtPoint(int x, int y, CControlBar* bar);
