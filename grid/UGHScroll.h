// CUGHScroll: the control's horizontal scroll bar (window id 7), in step with
// the sheet's left column.
#pragma once

#include "grid/UGScrollBar.h"

class CUGHScroll : public CUGScrollBar {
public:
    CUGHScroll();
    ~CUGHScroll() override;

    void Update();
    void Moved() { Update(); }
    // The work of the control's WM_HSCROLL.
    void OnScroll(UINT code, UINT pos);

    int m_lastMaxLeftCol = -1;
    int m_lastLockCols = -1;
    int m_trackingCol = 0;
};
