#include "grid/UGRowHeights.h"

namespace {
inline long LowBit(long i)
{
    return i & -i;
}
}  // namespace

long long CUGRowHeights::Prefix(long count) const
{
    long long sum = 0;
    for (long i = count; i > 0; i -= LowBit(i))
        sum += m_tree[(std::size_t)(i - 1)];
    return sum;
}

void CUGRowHeights::Set(long row, int height)
{
    if (row < 0 || row >= GetSize())
        return;
    const long long delta = (long long)height - m_heights[(std::size_t)row];
    m_heights[(std::size_t)row] = height;
    const long n = GetSize();
    for (long i = row + 1; i <= n; i += LowBit(i))
        m_tree[(std::size_t)(i - 1)] += delta;
}

void CUGRowHeights::Resize(long count, int defaultHeight)
{
    if (count < 0)
        count = 0;
    const long old = GetSize();
    if (count <= old) {
        // A shorter tree stays valid: every node covers rows below its index.
        m_heights.resize((std::size_t)count);
        m_tree.resize((std::size_t)count);
        return;
    }
    // No reserve to the exact size here: push_back's geometric growth is
    // what keeps appending one row at a time cheap.
    for (long i = old + 1; i <= count; i++) {
        m_heights.push_back(defaultHeight);
        // Node i covers (i - lowbit(i), i]: its own height plus the rows
        // before it in that span, which are all in place already.
        const long long span = Prefix(i - 1) - Prefix(i - LowBit(i));
        m_tree.push_back(span + defaultHeight);
    }
}

void CUGRowHeights::Erase(long row)
{
    if (row < 0 || row >= GetSize())
        return;
    std::vector<int> heights;
    heights.swap(m_heights);
    heights.erase(heights.begin() + row);
    m_tree.clear();
    m_heights.reserve(heights.size());
    m_tree.reserve(heights.size());
    // Rebuild in linear time.
    m_heights = heights;
    m_tree.assign(heights.begin(), heights.end());
    const long n = GetSize();
    for (long i = 1; i <= n; i++) {
        const long parent = i + LowBit(i);
        if (parent <= n)
            m_tree[(std::size_t)(parent - 1)] += m_tree[(std::size_t)(i - 1)];
    }
}

void CUGRowHeights::Clear()
{
    m_heights.clear();
    m_tree.clear();
    m_heights.shrink_to_fit();
    m_tree.shrink_to_fit();
}

long long CUGRowHeights::Sum(long first, long end) const
{
    const long n = GetSize();
    if (first < 0)
        first = 0;
    if (end > n)
        end = n;
    if (end <= first)
        return 0;
    return Prefix(end) - Prefix(first);
}
