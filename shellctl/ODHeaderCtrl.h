// The header of the owner-drawn list: draws the sort column's caption with
// an arrow that points up for an ascending sort and down for a descending one.
#pragma once

#include "framework/ctrl.h"

#include <vector>

class CODHeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNAMIC(CODHeaderCtrl)
public:
    // Answers the previous sort column; -1 without a window.
    int SetSortArrow(int column, BOOL ascending);
    int GetSortColumn() const { return m_sortColumn; }
    BOOL IsSortAscending() const { return m_sortAscending != 0; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // The arrow's lines in the item rectangle, for a space `s` pixels wide:
    // the light line's points, then the dark line's.
    static void ArrowLines(const CRect& item, int s, BOOL ascending, std::vector<POINT>& light,
                           std::vector<POINT>& dark);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    int m_sortColumn = -1;
    int m_sortAscending = 1;
};
