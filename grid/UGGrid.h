// CUGGrid: the cell area (window id 1). It shows the cells of the current
// sheet through their cell types, paints only what its redraw hints name,
// scrolls the pixels already on screen when the view moves, and turns mouse
// and keyboard messages into calls of the cell types and the control's
// notifications.
#pragma once

#include "framework/wnd.h"
#include "grid/UGDefs.h"
#include "grid/UGRedrawHints.h"

class CUGCtrl;
class CUGGridInfo;
class CUGCellType;

class CUGGrid : public CWnd {
public:
    CUGGrid();
    ~CUGGrid() override;

    // Repaint after the view or the current cell moved: scrolls the pixels
    // on screen when it can and paints the strips that came into view and
    // the old and new current cells.
    void Moved();
    void RedrawCell(int col, long row);
    void RedrawRow(long row);
    void RedrawCol(int col);
    void RedrawRange(int startCol, long startRow, int endCol, long endRow);
    void Redraw();
    // 1 paints through an off-screen bitmap; 1 is returned when the bitmap
    // cannot be made (double buffering then stays off).
    int SetDoubleBufferMode(int mode);
    // Paints the hinted cells into `memDC` (the off-screen bitmap, when
    // double buffering) or `dc`, copies the bitmap to `dc`, draws the focus
    // frame and empties the hints.
    void DrawCells(CDC* dc, CDC* memDC = nullptr);
    // Paints the hinted cells at once, without waiting for WM_PAINT.
    void PaintRect(const RECT* rect);

    CScrollBar* GetScrollBarCtrl(int bar) const override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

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
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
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
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void MakeBitmap();
    // With double buffering: `memDC` made compatible with the window DC and
    // holding the off-screen bitmap; else null.
    CDC* OpenMemoryDC(CDC* windowDC, CDC* memDC);
    // Whether another window covers part of the cell area, so that scrolled
    // pixels cannot be trusted.
    bool IsPartlyCovered() const;
    // Whether a move with the left button held is a drag (see the source).
    bool DragBegun(CPoint point);
    // The drag-selection loop of a mouse move with the left button held.
    void DragSelect(UINT flags, CPoint point);
    // Moves the drag cell by the key's navigation rules.
    void Navigate(UINT key, int step);
    CUGCellType* TypeAt(int col, long row) const;
    // Hands a click at `point` to the cell under it, then to the control
    // ((-1, -1) where there is no cell); the cell type's answer. A press
    // makes the cell current first, and a left press the cell type took
    // keeps the mouse for it.
    int ClickCell(UGClick kind, int updn, CPoint point, int* col = nullptr, long* row = nullptr);
    void HintCurrentCell();

    bool m_bitmapStale = true;  // the off-screen bitmap holds no full picture yet
    // Where the left button went down, and whether the pointer has since left
    // the system's drag rectangle around it (only then is a move a drag).
    CPoint m_pressPoint;
    bool m_dragStarted = false;
    // The cell a left press landed on and where it lay then (row -1: none),
    // until the release measures how far the click moved it: the shift a
    // double click that follows applies once (see ClickCell).
    int m_pressCol = -1;
    long m_pressRow = -1;
    RECT m_pressCellRect = {0, 0, 0, 0};
    CSize m_firstClickShift;
    bool m_firstClickMoved = false;
};
