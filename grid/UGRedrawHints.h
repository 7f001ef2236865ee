// CUGRedrawHints: the cell ranges a window paints next, and the joined-cell
// origins already painted in the current pass.
#pragma once

#include <vector>

#include "grid/UGDefs.h"

class CUGRedrawHints {
public:
    CUGRedrawHints() {}
    ~CUGRedrawHints() { ClearAll(); }

    void AddRange(int left, long top, int right, long bottom);
    void AddCellRange(int col, long row) { AddRange(col, row, col, row); }
    // Adds the range when the list is empty, otherwise widens the first range
    // (and the bounding range) to include it.
    void WidenFirstRange(int left, long top, int right, long bottom);
    int IsInRanges(int col, long row) const;
    void ListCell(int col, long row);
    int IsCellListed(int col, long row) const;
    void ClearAll();

    bool IsEmpty() const { return m_ranges.empty(); }
    int GetRangeCount() const { return (int)m_ranges.size(); }
    // The union of all ranges; false when there are none.
    bool GetBounds(int* left, long* top, int* right, long* bottom) const;

private:
    struct Range {
        int left;
        long top;
        int right;
        long bottom;
    };
    struct Cell {
        int col;
        long row;
    };
    std::vector<Range> m_ranges;
    std::vector<Cell> m_cells;
    int m_boundLeft = 0;
    int m_boundRight = 0;
    long m_boundTop = 0;
    long m_boundBottom = 0;
};
