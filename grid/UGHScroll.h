// CUGHScroll: the control's horizontal scroll bar (window id 7), in step with
// the sheet's left column.
#pragma once

#include "framework/ctrl.h"

class CUGCtrl;
class CUGGridInfo;

class CUGHScroll : public CScrollBar {
public:
    CUGHScroll();
    ~CUGHScroll() override;

    void Update();
    void Moved() { Update(); }
    // The work of the control's WM_HSCROLL.
    void OnScroll(UINT code, UINT pos);

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;
    int m_lastMaxLeftCol = -1;
    int m_lastLockCols = -1;
    int m_trackingCol = 0;

protected:
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
