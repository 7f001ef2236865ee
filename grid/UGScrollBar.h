// CUGScrollBar: what the control's two scroll bars share; each works the
// same way along its own axis (the horizontal one on the left column, the
// vertical one on the top row).
#pragma once

#include "framework/ctrl.h"

class CUGCtrl;
class CUGGridInfo;

class CUGScrollBar : public CScrollBar {
public:
    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;

protected:
    explicit CUGScrollBar(bool horizontal);

    // The start of the control's WM_HSCROLL or WM_VSCROLL: the cell area
    // takes the focus, and the arrows and the page and end parts move the
    // view a step. False, with nothing done, without a control.
    bool BeginScroll(UINT code);
    // The hint beside the thumb while it is dragged to the row or column
    // `tracking`.
    void ShowTrackHint(long tracking);

    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    const bool m_horizontal;
    const int m_section;
};
