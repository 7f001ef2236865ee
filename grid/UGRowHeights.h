// CUGRowHeights: the per-row heights of a sheet, with running sums.
//
// Reading or setting one height is constant or logarithmic time, appending a
// row amortised logarithmic, and the height of any run of rows is a
// logarithmic query (a Fenwick tree over the heights), so geometry that spans
// many rows never walks them one by one.
#pragma once

#include <cstddef>
#include <vector>

class CUGRowHeights {
public:
    long GetSize() const { return (long)m_heights.size(); }
    bool IsEmpty() const { return m_heights.empty(); }
    int Get(long row) const { return m_heights[(std::size_t)row]; }
    int operator[](long row) const { return m_heights[(std::size_t)row]; }
    void Set(long row, int height);
    // Rows kept keep their heights; new rows get the default height.
    void Resize(long count, int defaultHeight);
    void Erase(long row);
    void Clear();
    // Sum of the heights of rows first..end-1 (clamped to the rows held).
    long long Sum(long first, long end) const;

private:
    long long Prefix(long count) const;  // sum of rows 0..count-1

    std::vector<int> m_heights;
    std::vector<long long> m_tree;  // 1-based Fenwick tree: m_tree[i-1] covers (i - lowbit(i), i]
};
