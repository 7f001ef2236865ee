// CUGTopHdg: the column headings above the cell area (window id 2). Heading
// cells are rows -1 (next to the cells) to -n. Dragging a column's right edge
// sizes the column, a heading row's bottom edge the heading row; a double
// click on a column edge fits the column; with column moving on, a heading
// is dragged to another place.
#pragma once

#include "grid/UGHdgWnd.h"
#include "grid/UGRedrawHints.h"

class CUGTopHdg : public CUGHdgWnd {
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
    // Paints the hinted heading cells.
    void DrawHeadings(CDC* dc);

    int m_sizing = 0;
    int m_edgeArmed = 0;
    int m_edgeKind = 0;  // 0 a column's right edge, 1 a heading row's bottom edge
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
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    int HitCell(POINT point, int* col, long* row, RECT* rect) override;
    DECLARE_MESSAGE_MAP()

private:
    void FindEdge(CPoint point);
    void DragEdge(CPoint point);
    void EndDrag();
    // Reports a column's final width as at the end of a drag.
    void ReportColSized(int col);
    void MoveColumnTo(CPoint point);
    void FinishColumnMove();
    // The sizing or moving outline in the cell area (drawn inverted, so a
    // second call removes it).
    void InvertOutline();
};
