// CUGVScroll: the control's vertical scroll bar (window id 6). Its range and
// thumb follow the sheet's top row; above 1000 scrollable rows it works on a
// scaled range of 0..1000.
#pragma once

#include "grid/UGScrollBar.h"

class CUGVScroll : public CUGScrollBar {
public:
    CUGVScroll();
    ~CUGVScroll() override;

    // Range (when the largest top row, the thumb mode or the locked rows
    // changed) and thumb (when the view moved) in step with the sheet.
    void Update();
    void Moved() { Update(); }
    // The work of the control's WM_VSCROLL.
    void OnScroll(UINT code, UINT pos);

    double m_posScale = 1.0;  // thumb units per row
    double m_rowScale = 1.0;  // rows per thumb unit
    long m_lastMaxTopRow = -2;
    int m_lastThumbMode = -2;
    long m_lastLockRows = -2;
    long m_trackingRow = 0;
};
