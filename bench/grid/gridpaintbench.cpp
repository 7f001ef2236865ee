// Times the grid's cell area on screen with rows like the main window's file
// list (a check box, three note columns, a progress bar; 30-pixel rows;
// double buffering on; 680 x 195 pixels), at one number of rows
// (bench/grid/run.sh compares two):
//   paint  - one full screen painted (invalidate, then the paint message)
//   page   - the view scrolled by a page (down, then back up)
//   line   - the view scrolled by one row (pixels moved, one strip painted)
//   bar    - the vertical scroll bar painted alone (what a one-row scroll adds
//            when the thumb moves: on a list of up to about 1,000 rows every
//            row moves it, on a longer one the range is scaled and most
//            rows leave it where it is)
// Each step includes the messages it leaves queued (the paints it asks for);
// each figure is the median of all the steps timed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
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

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class FileListGrid : public CUGCtrl {
public:
    void Fill(long rows)
    {
        RegisterCellType(&m_progress);
        RegisterCellType(&m_note);
        m_font.CreateFont(14, 0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
        SetDefaultFont(&m_font);
        SetWholeRowSelection(1, 1);
        SetGridLines(1);
        SetSideHdgWidth(5);
        SetColCount(5, FALSE);
        const int widths[5] = {35, 140, 180, 135, 160};
        for (int c = 0; c < 5; c++)
            SetColWidth(c, widths[c]);
        SetRowCount(rows, FALSE);
        CUGCell cell;
        for (long r = 0; r < rows; r++) {
            SetRowHeight(r, 30);
            cell.ResetAll();
            cell.SetCellType(UGCT_CHECKBOX);
            cell.SetCellTypeOptions(0x1800);
            cell.SetAlignment(36);
            cell.SetText(r % 3 ? L"1" : L"0");
            SetCell(0, r, &cell);
            const std::wstring name = L"C:\\Videos\\clip " + std::to_wstring(r) + L".avi";
            for (int c = 1; c <= 3; c++) {
                cell.ResetAll();
                cell.SetCellType(m_note.GetID());
                cell.SetCellTypeOptions(2);
                cell.SetAlignment(36);
                cell.SetText(c == 2 ? L"AVI 640x480 25fps" : name.c_str());
                cell.SetLabelText(name.c_str());
                SetCell(c, r, &cell);
            }
            cell.ResetAll();
            cell.SetCellType(m_progress.GetID());
            cell.SetCellTypeOptions(2);
            cell.SetAlignment(36);
            cell.SetNumber((double)(r % 101));
            cell.SetLabelText(L"Converting");
            SetCell(4, r, &cell);
        }
        SetDoubleBuffering(1);
        SetCurrentCell(0, 0);
        RedrawAll();
    }

    CUGProgressType m_progress;
    CUGNoteType m_note;
    CFont m_font;
};

struct Bench {
    long rows = 0;
    CWnd host;
    FileListGrid grid;
    long middle = 0;
    long page = 0;
    std::vector<double> paint, pageScroll, lineScroll, bar;

    void Create(long count, int x)
    {
        rows = count;
        host.CreateEx(0, nullptr, L"grid bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 20, 720, 270, nullptr, nullptr);
        const RECT rect = {15, 20, 15 + 680, 20 + 195};  // the main window's file list
        grid.CreateGrid(WS_CHILD | WS_VISIBLE, rect, &host, 1000);
        grid.Fill(count);
        Pump();
        // Scrolling happens around the middle of the rows.
        middle = count / 2;
        page = grid.m_sheet->m_gridHeight / 30;
        grid.SetTopRow(middle);
        Pump();
    }

    template <class Step>
    static void Time(int repeats, std::vector<double>& out, Step step)
    {
        for (int i = 0; i < repeats; i++) {
            const double t0 = Now();
            step(i);
            Pump();
            GdiFlush();
            out.push_back(Now() - t0);
        }
    }

    void Round(int repeats)
    {
        SetForegroundWindow(host.GetSafeHwnd());
        Time(repeats, paint, [&](int) { grid.m_grid->Redraw(); });
        Time(repeats, pageScroll, [&](int i) { grid.SetTopRow(middle + ((i % 2) ? 0 : page)); });
        Time(repeats, lineScroll, [&](int i) { grid.SetTopRow(middle + ((i % 2) ? 0 : 1)); });
        Time(repeats, bar, [&](int) {
            grid.m_vScroll->InvalidateRect(nullptr, FALSE);
            grid.m_vScroll->UpdateWindow();
        });
    }

    void Destroy()
    {
        grid.DestroyWindow();
        host.DestroyWindow();
        Pump();
    }
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// gridpaintbench ROWS [ROUNDS]: the median of ROUNDS (default 5) rounds of
// 40 steps each at ROWS rows, as "figure NAME SECONDS" lines for bench/pair.
int wmain(int argc, wchar_t** argv)
{
    const long rows = argc > 1 ? _wtol(argv[1]) : 0;
    const int rounds = argc > 2 && _wtoi(argv[2]) > 0 ? _wtoi(argv[2]) : 5;
    if (rows < 1) {
        std::fprintf(stderr, "usage: gridpaintbench ROWS [ROUNDS]\n");
        return 2;
    }
    const int repeats = 40;
    std::unique_ptr<Bench> bench(new Bench);
    bench->Create(rows, 20);
    for (int round = 0; round < rounds; round++)
        bench->Round(repeats);
    std::printf("figure paint %.9f\nfigure page %.9f\nfigure line %.9f\nfigure bar %.9f\n", Median(bench->paint),
                Median(bench->pageScroll), Median(bench->lineScroll), Median(bench->bar));
    bench->Destroy();
    return 0;
}
