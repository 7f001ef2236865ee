// Times the grid's data paths at 1,000 to 1,000,000 rows, each row filled like
// a file-list row (five cells, a row height):
//   append   - per row appended one by one
//   random   - per full cell read at a random row of the whole sheet
//   in order - per full cell read, row after row
//   window   - per full cell read at a random row among 1,000 neighbouring
//              rows, which stay in the processor's caches: when this figure
//              and "in order" stay flat while "random" grows, the reads are
//              constant time and the growth is the memory's
//   sort     - the rows sorted by a column of random numbers, with the
//              comparisons made and the time per comparison
// Each figure is the median of the runs; the last line gives the ratio of the
// largest size to the smallest.
//   gridbench [runs] [largest rows]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "grid/UGCtrl.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Runs {
    std::vector<double> append, random, ordered, window, sort, compares;
};

// Counts the comparisons a sort makes, to tell the algorithm's growth from
// the memory's.
class CountingGrid : public CUGCtrl {
public:
    int OnCompareForSort(CUGCell* first, CUGCell* second, int flags) override
    {
        m_compares++;
        return CUGCtrl::OnCompareForSort(first, second, flags);
    }
    long long m_compares = 0;
};

const long kReads = 200000;

// Seconds per full cell read at the rows `pick` gives.
template <class Pick>
double TimeReads(CUGCtrl& grid, Pick pick)
{
    CUGCell cell;
    long sink = 0;
    const double t0 = Now();
    for (long i = 0; i < kReads; i++) {
        grid.GetCell((int)(i % 5), pick(i), &cell);
        sink += cell.GetTextLength();
    }
    const double t = Now() - t0;
    if (sink == 42)
        std::printf(" ");
    return t / kReads;
}

void RunOnce(long rows, Runs& runs)
{
    CountingGrid grid;
    grid.m_sheet->m_gridWidth = 680;
    grid.m_sheet->m_gridHeight = 400;
    grid.SetColCount(5, FALSE);

    double t0 = Now();
    for (long r = 0; r < rows; r++) {
        grid.AppendRow();
        grid.SetRowHeight(r, 30);
        for (int c = 0; c < 5; c++)
            grid.SetTextAt(c, r, L"C:\\Videos\\clip.avi");
    }
    runs.append.push_back((Now() - t0) / rows);

    std::mt19937 rng(12345);
    std::vector<long> at(kReads);
    for (long& r : at)
        r = (long)(rng() % (unsigned long)rows);
    runs.random.push_back(TimeReads(grid, [&](long i) { return at[i]; }));
    runs.ordered.push_back(TimeReads(grid, [&](long i) { return i % rows; }));
    const long span = rows < 1000 ? rows : 1000;
    const long first = (rows - span) / 2;
    runs.window.push_back(TimeReads(grid, [&](long i) { return first + at[i] % span; }));

    for (long r = 0; r < rows; r++) {
        CUGCell key;
        key.SetNumber((double)(rng() % 1000000));
        grid.SetCell(0, r, &key);
    }
    grid.m_compares = 0;
    t0 = Now();
    grid.m_sheet->m_store->SortByCol(0, 0);
    runs.sort.push_back(Now() - t0);
    runs.compares.push_back((double)grid.m_compares);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int runs = 3;
    long largest = 1000000;
    if (argc > 1 && _wtoi(argv[1]) > 0)
        runs = _wtoi(argv[1]);
    if (argc > 2 && _wtol(argv[2]) >= 1000)
        largest = _wtol(argv[2]);
    std::vector<long> sizes;
    for (long n = 1000; n <= largest; n *= 10)
        sizes.push_back(n);
    std::vector<Runs> figures(sizes.size());
    // The sizes in turn, so that load from other processes falls on all alike.
    for (int run = 0; run < runs; run++)
        for (size_t k = 0; k < sizes.size(); k++)
            RunOnce(sizes[k], figures[k]);

    std::printf("%9s %11s %11s %11s %11s %12s %11s %11s\n", "rows", "append", "random", "in order", "window",
                "sort", "compares", "per cmp");
    for (size_t k = 0; k < sizes.size(); k++) {
        const Runs& f = figures[k];
        const double sort = Median(f.sort), compares = Median(f.compares);
        std::printf("%9ld %8.1f ns %8.1f ns %8.1f ns %8.1f ns %9.1f ms %11.0f %8.1f ns\n", sizes[k],
                    Median(f.append) * 1e9, Median(f.random) * 1e9, Median(f.ordered) * 1e9,
                    Median(f.window) * 1e9, sort * 1e3, compares, sort * 1e9 / compares);
    }
    const Runs& a = figures.front();
    const Runs& b = figures.back();
    const double n = (double)sizes.back() / (double)sizes.front();
    std::printf("ratio %ld:%ld (rows x%.0f): append %.2f  random %.2f  in order %.2f  window %.2f  sort %.1f  "
                "compares %.1f  per compare %.2f\n",
                sizes.back(), sizes.front(), n, Median(b.append) / Median(a.append),
                Median(b.random) / Median(a.random), Median(b.ordered) / Median(a.ordered),
                Median(b.window) / Median(a.window), Median(b.sort) / Median(a.sort),
                Median(b.compares) / Median(a.compares),
                (Median(b.sort) / Median(b.compares)) / (Median(a.sort) / Median(a.compares)));
    return 0;
}
