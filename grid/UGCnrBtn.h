// CUGCnrBtn: the corner button where the two headings meet (window id 4).
#pragma once

#include "framework/wnd.h"

class CUGCtrl;
class CUGGridInfo;

class CUGCnrBtn : public CWnd {
public:
    CUGCnrBtn();
    ~CUGCnrBtn() override;

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;
    int m_sizing = 0;
    int m_edgeArmed = 0;
    int m_heightEdge = 0;  // the armed edge is the bottom one (top-heading height)
    int m_widthEdge = 0;   // the armed edge is the right one (side-heading width)

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
