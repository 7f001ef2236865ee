// Times the grid's data paths at one size (bench/grid/run.sh compares two):
//   append  - rows appended one by one, each filled like a file-list row
//             (five cells, a row height)
//   access  - as many full cell reads at random rows as there are rows
//   sort    - the rows sorted by a column of random numbers
// Each figure is the best of several runs.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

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

struct Figures {
    double append = 1e30;
    double access = 1e30;
    double sort = 1e30;
    long long compares = 0;
};

// Counts the comparisons a sort makes, to tell the algorithm's growth from
// the memory's: at 100,000 rows the cells no longer fit in the caches.
class CountingGrid : public CUGCtrl {
public:
    int OnCompareForSort(CUGCell* first, CUGCell* second, int flags) override
    {
        m_compares++;
        return CUGCtrl::OnCompareForSort(first, second, flags);
    }
    long long m_compares = 0;
};

void Fill(CUGCtrl& grid, long rows)
{
    for (long r = 0; r < rows; r++) {
        grid.AppendRow();
        grid.SetRowHeight(r, 30);
        for (int c = 0; c < 5; c++)
            grid.SetTextAt(c, r, L"C:\\Videos\\clip.avi");
    }
}

void RunOnce(long rows, Figures& best)
{
    CountingGrid grid;
    grid.m_sheet->m_gridWidth = 680;
    grid.m_sheet->m_gridHeight = 400;
    grid.SetColCount(5, FALSE);

    double t0 = Now();
    Fill(grid, rows);
    double t1 = Now();
    if (t1 - t0 < best.append)
        best.append = t1 - t0;

    std::mt19937 rng(12345);
    CUGCell cell;
    long sink = 0;
    t0 = Now();
    for (long i = 0; i < rows; i++) {
        const long row = (long)(rng() % (unsigned long)rows);
        grid.GetCell((int)(i % 5), row, &cell);
        sink += cell.GetTextLength();
    }
    t1 = Now();
    if (sink == 42)
        std::printf(" ");
    if (t1 - t0 < best.access)
        best.access = t1 - t0;

    for (long r = 0; r < rows; r++) {
        CUGCell key;
        key.SetNumber((double)(rng() % 1000000));
        grid.SetCell(0, r, &key);
    }
    t0 = Now();
    grid.m_sheet->m_store->SortByCol(0, 0);
    t1 = Now();
    if (t1 - t0 < best.sort)
        best.sort = t1 - t0;
    best.compares = grid.m_compares;
}

}  // namespace

// gridbench ROWS [RUNS]: the best of RUNS (default 3) at ROWS rows, as
// "figure NAME SECONDS" lines for bench/pair, which compares two sizes.
int wmain(int argc, wchar_t** argv)
{
    const long rows = argc > 1 ? _wtol(argv[1]) : 0;
    const int runs = argc > 2 && _wtoi(argv[2]) > 0 ? _wtoi(argv[2]) : 3;
    if (rows < 1) {
        std::fprintf(stderr, "usage: gridbench ROWS [RUNS]\n");
        return 2;
    }
    Figures best;
    for (int run = 0; run < runs; run++)
        RunOnce(rows, best);
    std::printf("figure append %.9f\nfigure access %.9f\nfigure sort %.9f\n", best.append, best.access, best.sort);
    std::printf("sort: %lld comparisons, %.1f ns each\n", best.compares, best.sort * 1e9 / (double)best.compares);
    return 0;
}
