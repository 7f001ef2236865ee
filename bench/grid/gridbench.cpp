// Times the grid's data paths at one size, each row filled like a file-list
// row (five cells, a row height); bench/grid/run.sh compares two sizes and
// lists 1,000 to 1,000,000 rows. Every figure is per operation, so a path that
// does not grow with the rows gives the same figure at every size:
//   append  - per row appended one by one
//   access  - per full cell read at a random row of the whole sheet
//   window  - per full cell read at a random row among 1,000 neighbouring
//             rows, which stay in the processor's caches
//   floor   - per read of a bare array holding the same bytes the same way
//             (a record of a stored cell's size and its own text block per
//             cell, one block of records per row), at the same random rows:
//             no grid code, only the memory
//   sort    - per comparison of a sort by a column of random numbers
// When "window" stays flat while "access" grows as "floor" does, the reads are
// constant time and the growth is the memory's (the caches), not the code's.
// Each figure is the median of the runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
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
    std::vector<double> append, access, window, floor, sort, compares;
};

// Counts the comparisons a sort makes, to tell the algorithm's growth
// (n log n) from the time of one comparison.
class CountingGrid : public CUGCtrl {
public:
    int OnCompareForSort(CUGCell* first, CUGCell* second, int flags) override
    {
        m_compares++;
        return CUGCtrl::OnCompareForSort(first, second, flags);
    }
    long long m_compares = 0;
};

const int kCols = 5;
const long kReads = 200000;
const wchar_t kText[] = L"C:\\Videos\\clip.avi";

// Seconds per full cell read at the rows `pick` gives.
template <class Pick>
double TimeReads(CUGCtrl& grid, Pick pick)
{
    CUGCell cell;
    long sink = 0;
    const double t0 = Now();
    for (long i = 0; i < kReads; i++) {
        grid.GetCell((int)(i % kCols), pick(i), &cell);
        sink += cell.GetTextLength();
    }
    const double t = Now() - t0;
    if (sink == 42)
        std::printf(" ");
    return t / kReads;
}

// The floor: records as large as a stored cell, each with its text in a block
// of its own, made row by row as the grid makes them, read by copying the
// record and its text.
struct Record {
    unsigned char bytes[sizeof(CUGCell) + sizeof(void*)];
    std::wstring text;
};

double TimeFloor(long rows, const std::vector<long>& at)
{
    std::vector<std::unique_ptr<Record[]>> table((size_t)rows);
    for (long r = 0; r < rows; r++) {
        table[(size_t)r].reset(new Record[kCols]);
        for (int c = 0; c < kCols; c++) {
            std::memset(table[(size_t)r][c].bytes, c, sizeof(Record::bytes));
            table[(size_t)r][c].text = kText;
        }
    }
    Record copy;
    long sink = 0;
    const double t0 = Now();
    for (long i = 0; i < kReads; i++) {
        const Record& from = table[(size_t)at[(size_t)i]][i % kCols];
        std::memcpy(copy.bytes, from.bytes, sizeof(copy.bytes));
        copy.text = from.text;
        sink += (long)copy.text.size() + copy.bytes[7];
    }
    const double t = Now() - t0;
    if (sink == 42)
        std::printf(" ");
    return t / kReads;
}

void RunOnce(long rows, Runs& runs)
{
    std::mt19937 rng(12345);
    std::vector<long> at((size_t)kReads);
    for (long& r : at)
        r = (long)(rng() % (unsigned long)rows);
    // The floor first, its memory freed before the grid fills.
    runs.floor.push_back(TimeFloor(rows, at));

    CountingGrid grid;
    grid.m_sheet->m_gridWidth = 680;
    grid.m_sheet->m_gridHeight = 400;
    grid.SetColCount(kCols, FALSE);

    double t0 = Now();
    for (long r = 0; r < rows; r++) {
        grid.AppendRow();
        grid.SetRowHeight(r, 30);
        for (int c = 0; c < kCols; c++)
            grid.SetTextAt(c, r, kText);
    }
    runs.append.push_back((Now() - t0) / rows);

    runs.access.push_back(TimeReads(grid, [&](long i) { return at[(size_t)i]; }));
    const long span = rows < 1000 ? rows : 1000;
    const long first = (rows - span) / 2;
    runs.window.push_back(TimeReads(grid, [&](long i) { return first + at[(size_t)i] % span; }));

    for (long r = 0; r < rows; r++) {
        CUGCell key;
        key.SetNumber((double)(rng() % 1000000));
        grid.SetCell(0, r, &key);
    }
    grid.m_compares = 0;
    t0 = Now();
    grid.m_sheet->m_store->SortByCol(0, 0);
    const double sort = Now() - t0;
    runs.sort.push_back(grid.m_compares ? sort / (double)grid.m_compares : sort);
    runs.compares.push_back((double)grid.m_compares);
}

}  // namespace

// gridbench ROWS [RUNS]: the median of RUNS (default 3) at ROWS rows, as
// "figure NAME SECONDS" lines for bench/pair and one line for a table.
int wmain(int argc, wchar_t** argv)
{
    const long rows = argc > 1 ? _wtol(argv[1]) : 0;
    const int count = argc > 2 && _wtoi(argv[2]) > 0 ? _wtoi(argv[2]) : 3;
    if (rows < 1) {
        std::fprintf(stderr, "usage: gridbench ROWS [RUNS]\n");
        return 2;
    }
    Runs runs;
    for (int run = 0; run < count; run++)
        RunOnce(rows, runs);
    const double append = Median(runs.append), access = Median(runs.access), window = Median(runs.window),
                 floor = Median(runs.floor), sort = Median(runs.sort);
    std::printf(
        "figure append %.12f\nfigure access %.12f\nfigure window %.12f\nfigure floor %.12f\n"
        "figure sort %.12f\n",
        append, access, window, floor, sort);
    std::printf(
        "rows %ld: append %.1f ns, access %.1f ns, window %.1f ns, floor %.1f ns, sort %.1f ns a "
        "comparison (%.0f comparisons)\n",
        rows, append * 1e9, access * 1e9, window * 1e9, floor * 1e9, sort * 1e9, Median(runs.compares));
    return 0;
}
