// CUGTab: the sheet-tab strip (window id 5), sharing the band below the cell
// area with the horizontal scroll bar. It draws up to 64 slanted tabs,
// scrolls them with its own small bar, reports a click on a tab with the
// tab's id, and is widened or narrowed by dragging its right edge. No tab is
// shown while the sheet's tab-strip width is 0.
#pragma once

#include "framework/ctrl.h"

class CUGCtrl;
class CUGGridInfo;

class CUGTab : public CWnd {
public:
    CUGTab();
    ~CUGTab() override;

    // The sheet's tab-strip width becomes max(width, 40) and only the bar and
    // the strip are laid out again.
    virtual int SetTabWidth(int width);
    virtual int Redraw();

    enum { MAX_TABS = 64 };
    CScrollBar m_scrollBar;  // id 100 at the strip's left end
    CFont m_tabFont;
    CFont* m_font = nullptr;
    CString m_labels[MAX_TABS];
    int m_widths[MAX_TABS] = {};
    long m_ids[MAX_TABS] = {};
    COLORREF m_textColors[MAX_TABS] = {};
    COLORREF m_backColors[MAX_TABS] = {};
    COLORREF m_selTextColors[MAX_TABS] = {};
    COLORREF m_selBackColors[MAX_TABS] = {};
    int m_tabCount = 0;
    int m_scrollOffset = 0;
    int m_maxScrollOffset = 0;
    int m_currentTab = 0;
    int m_scrollWidth = 0;
    int m_edgeArmed = 0;
    int m_resizing = 0;
    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The outline of a tab from x, `width` wide.
    void TabShape(int x, int width, const RECT& area, POINT shape[4]) const;
};
