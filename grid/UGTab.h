// CUGTab: the sheet-tab strip (window id 5), sharing the band below the cell
// area with the horizontal scroll bar. No tab is shown while the sheet's
// tab-strip width is 0.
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
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
