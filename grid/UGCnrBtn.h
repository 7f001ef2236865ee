// CUGCnrBtn: the corner button where the two headings meet (window id 4). It
// paints the corner cell, reports clicks on it, and sizes the whole top
// heading (bottom edge) or side heading (right edge) by drag.
#pragma once

#include "grid/UGHdgWnd.h"

class CUGCnrBtn : public CUGHdgWnd {
public:
    CUGCnrBtn();
    ~CUGCnrBtn() override;

    int m_sizing = 0;
    int m_edgeArmed = 0;
    int m_heightEdge = 0;  // the armed edge is the bottom one (top-heading height)
    int m_widthEdge = 0;   // the armed edge is the right one (side-heading width)

protected:
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};
