#include "grid/UGRedrawHints.h"

namespace {

// Grows the box (l, t)-(r, b) to take in (left, top)-(right, bottom).
void Widen(int& l, long& t, int& r, long& b, int left, long top, int right, long bottom)
{
    if (left < l)
        l = left;
    if (top < t)
        t = top;
    if (right > r)
        r = right;
    if (bottom > b)
        b = bottom;
}

}  // namespace

void CUGRedrawHints::AddRange(int left, long top, int right, long bottom)
{
    if (m_ranges.empty()) {
        m_boundLeft = left;
        m_boundTop = top;
        m_boundRight = right;
        m_boundBottom = bottom;
    } else {
        Widen(m_boundLeft, m_boundTop, m_boundRight, m_boundBottom, left, top, right, bottom);
    }
    m_ranges.push_back(Range{left, top, right, bottom});
}

void CUGRedrawHints::WidenFirstRange(int left, long top, int right, long bottom)
{
    if (m_ranges.empty()) {
        AddRange(left, top, right, bottom);
        return;
    }
    Range& r = m_ranges.front();
    Widen(r.left, r.top, r.right, r.bottom, left, top, right, bottom);
    Widen(m_boundLeft, m_boundTop, m_boundRight, m_boundBottom, left, top, right, bottom);
}

int CUGRedrawHints::IsInRanges(int col, long row) const
{
    if (m_ranges.empty())
        return 0;
    if (col < m_boundLeft || col > m_boundRight || row < m_boundTop || row > m_boundBottom)
        return 0;
    for (const Range& r : m_ranges) {
        if (col >= r.left && col <= r.right && row >= r.top && row <= r.bottom)
            return 1;
    }
    return 0;
}

void CUGRedrawHints::ListCell(int col, long row)
{
    m_cells.push_back(Cell{col, row});
}

int CUGRedrawHints::IsCellListed(int col, long row) const
{
    for (const Cell& c : m_cells) {
        if (c.col == col && c.row == row)
            return 1;
    }
    return 0;
}

void CUGRedrawHints::ClearAll()
{
    m_ranges.clear();
    m_cells.clear();
}

bool CUGRedrawHints::GetBounds(int* left, long* top, int* right, long* bottom) const
{
    if (m_ranges.empty())
        return false;
    if (left)
        *left = m_boundLeft;
    if (top)
        *top = m_boundTop;
    if (right)
        *right = m_boundRight;
    if (bottom)
        *bottom = m_boundBottom;
    return true;
}
