// CUGTopHdg: the column headings above the cell area (window id 2). Heading
// cells are rows -1 (next to the cells) to -n.
#pragma once

#include "framework/wnd.h"
#include "grid/UGRedrawHints.h"

class CUGCtrl;
class CUGGridInfo;

class CUGTopHdg : public CWnd {
public:
    CUGTopHdg();
    ~CUGTopHdg() override;

    // The farthest heading row takes what the others leave of the heading
    // height; then a repaint.
    void Update();
    // Repaint when the view moved sideways.
    void Moved();
    int GetCellRect(int col, long row, RECT* rect);
    int GetCellFromPoint(POINT point, int* col, long* row, RECT* rect);

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;
    int m_sizing = 0;
    int m_edgeArmed = 0;
    int m_edgeKind = 0;       // 0 a column's right edge, 1 a heading row's bottom edge
    int m_edgeIndex = 0;
    int m_startSize = 0;
    int m_startPos = 0;
    int m_startHdgHeight = 0;
    RECT m_outline = {-1, 0, -1, 0};
    CUGRedrawHints m_drawHint;
    int m_moveSource = -1;
    int m_moveTarget = -1;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
