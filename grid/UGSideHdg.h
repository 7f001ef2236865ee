// CUGSideHdg: the row headings left of the cell area (window id 3). Heading
// cells are columns -1 (next to the cells) to -m.
#pragma once

#include "framework/wnd.h"
#include "grid/UGRedrawHints.h"

class CUGCtrl;
class CUGGridInfo;

class CUGSideHdg : public CWnd {
public:
    CUGSideHdg();
    ~CUGSideHdg() override;

    // The farthest heading column takes what the others leave of the
    // heading width; then a repaint.
    void Update();
    // Repaint when the view moved up or down or the current row changed.
    void Moved();
    int GetCellRect(int col, long row, RECT* rect);
    int GetCellFromPoint(POINT point, int* col, long* row, RECT* rect);

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;
    CUGRedrawHints m_drawHint;
    long m_lastRowPainted = 0;
    int m_sizing = 0;
    int m_edgeArmed = 0;
    int m_edgeKind = 0;       // 1 a row's bottom edge, 0 a heading column's right edge
    int m_edgeIndex = 0;
    int m_startSize = 0;
    int m_startPos = 0;
    int m_startHdgWidth = 0;
    long m_rowsAboveEdge = 0;
    RECT m_outline = {0, -1, 0, -1};

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
