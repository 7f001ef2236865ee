// CUGHdgWnd: what the grid's heading windows (the top and side headings and
// the corner button) share: the control and sheet they serve, the help and
// tooltip answers for the cell under the pointer, and a click handed first to
// the cell type under it, then to the control.
#pragma once

#include "framework/wnd.h"
#include "grid/UGDefs.h"

#include <vector>

class CUGCtrl;
class CUGGridInfo;

// The control's notifications for clicks on a heading's cells.
struct UGHdgNotices {
    void (CUGCtrl::*clicked)(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    void (CUGCtrl::*rClicked)(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    void (CUGCtrl::*dClicked)(int col, long row, RECT* rect, POINT* point, BOOL processed);
};

class CUGHdgWnd : public CWnd {
public:
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;

protected:
    // The corner button reports its clicks itself: it has no notices.
    explicit CUGHdgWnd(int section, const UGHdgNotices& notices = {});

    // The heading cell at `point`, UG_ERROR (and -1, -1) where there is none.
    // The corner button is the one cell (-1, -1) over the whole window.
    virtual int HitCell(POINT point, int* col, long* row, RECT* rect);
    // Hands a click at `point` to the cell type under it, then to the
    // control; UG_ERROR where there is no cell. The cell goes to
    // `col` and `row` where given.
    int ReportClick(UGClick kind, int updn, CPoint point, int* col = nullptr, long* row = nullptr);
    // With joins on, moves (col, row) to the start of the joined block it is
    // in and gives the block's end; false, and nothing changed, otherwise.
    bool JoinRange(int* col, long* row, int* endCol, long* endRow);
    // The size of the farthest of `count` heading rows or columns: what the
    // others leave of `total`.
    static int FarthestSize(const std::vector<int>& sizes, int count, int total);
    void Repaint();
    void FocusCellArea();

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    const int m_section;
    const UGHdgNotices m_notices;
};
