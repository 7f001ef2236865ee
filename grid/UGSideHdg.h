// CUGSideHdg: the row headings left of the cell area (window id 3). Heading
// cells are columns -1 (next to the cells) to -m.
#pragma once

#include "grid/UGHdgWnd.h"
#include "grid/UGRedrawHints.h"

class CUGSideHdg : public CUGHdgWnd {
public:
    CUGSideHdg();
    ~CUGSideHdg() override;

    // The farthest heading column takes what the others leave of the
    // heading width; then a repaint.
    void Update();
    // Repaint when the view moved up or down or the current row changed:
    // the pixels on screen are scrolled and the rows that came into view
    // painted.
    void Moved();
    int GetCellRect(int col, long row, RECT* rect);
    int GetCellFromPoint(POINT point, int* col, long* row, RECT* rect);
    // Paints the hinted heading cells.
    void DrawHeadings(CDC* dc);

    CUGRedrawHints m_drawHint;
    long m_lastRowPainted = 0;
    int m_sizing = 0;
    int m_edgeArmed = 0;
    int m_edgeKind = 0;  // 1 a row's bottom edge, 0 a heading column's right edge
    int m_edgeIndex = 0;
    int m_startSize = 0;
    int m_startPos = 0;
    int m_startHdgWidth = 0;
    long m_rowsAboveEdge = 0;
    RECT m_outline = {0, -1, 0, -1};

protected:
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    int HitCell(POINT point, int* col, long* row, RECT* rect) override;
    DECLARE_MESSAGE_MAP()

private:
    void FindEdge(CPoint point);
    void DragEdge(CPoint point);
    void EndDrag();
    void InvertOutline();
};
