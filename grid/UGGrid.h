// CUGGrid: the cell area (window id 1). It shows the cells of the current
// sheet through their cell types and turns window messages into the
// control's notifications.
#pragma once

#include "framework/wnd.h"
#include "grid/UGRedrawHints.h"

class CUGCtrl;
class CUGGridInfo;

class CUGGrid : public CWnd {
public:
    CUGGrid();
    ~CUGGrid() override;

    // Repaint after the view or the current cell moved.
    void Moved();
    void RedrawCell(int col, long row);
    void RedrawRow(long row);
    void RedrawCol(int col);
    void RedrawRange(int startCol, long startRow, int endCol, long endRow);
    void Redraw();
    // 1 paints through an off-screen bitmap; 1 is returned when the bitmap
    // cannot be made (double buffering then stays off).
    int SetDoubleBufferMode(int mode);
    // Paints the hinted cells on `dc` (through the off-screen bitmap when
    // double buffering) and empties the hints.
    void DrawCells(CDC* dc);

    CScrollBar* GetScrollBarCtrl(int bar) const override;

    int m_buttonDown = 0;
    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;
    CUGRedrawHints m_drawHint;
    CBitmap* m_bitmap = nullptr;  // owned
    int m_doubleBufferMode = 0;
    int m_keyRepeatCount = 0;
    int m_hasFocus = 0;
    int m_cellTypeCapture = 0;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void MakeBitmap();
};
