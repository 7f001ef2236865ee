// Times the HTML drawer on one run of text with no break character in it,
// as a tip that shows a long path or address would get, or with "words" on
// one of words and spaces as most tips are, wrapped at a width:
//   htmlrunbench LENGTH WIDTH [words]
//   measure - MeasureHtml of the text
//   draw    - DrawMeasuredHtml of it into a memory DC
// Short texts are laid out many times over (20,000 characters in all); each
// figure is the time of one layout, the best of three runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "bench/BenchClock.h"
#include "widgets/tooltip/PPHtmlDrawer.h"

int wmain(int argc, wchar_t** argv)
{
    const int length = argc > 1 ? _wtoi(argv[1]) : 0;
    const int width = argc > 2 ? _wtoi(argv[2]) : 0;
    if (length < 1 || width < 1) {
        fwprintf(stderr, L"htmlrunbench: LENGTH WIDTH, both at least 1\n");
        return 2;
    }
    const bool words = argc > 3 && std::wcscmp(argv[3], L"words") == 0;
    std::wstring text;
    for (int i = 0; i < length; ++i)
        text += words && i % 7 == 6 ? L' ' : static_cast<wchar_t>(L'a' + i % 26);
    const int repeat = std::max(1, 20000 / length);

    CPPHtmlDrawer drawer;
    drawer.SetStyleSheet(L"body {font-size: 12px; font-family: Tahoma}");
    drawer.SetMaxWidth(width);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), width + 1, 64);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    double measure = 1e9, draw = 1e9;
    SIZE size = {0, 0};
    for (int run = 0; run < 3; ++run) {
        double measured = 0, drawn = 0;
        for (int i = 0; i < repeat; ++i) {
            const double t0 = BenchNow();
            drawer.MeasureHtml(dc, text.c_str(), size);
            const double t1 = BenchNow();
            drawer.DrawMeasuredHtml(dc, RECT{0, 0, size.cx, size.cy});
            const double t2 = BenchNow();
            measured += t1 - t0;
            drawn += t2 - t1;
        }
        measure = std::min(measure, measured / repeat);
        draw = std::min(draw, drawn / repeat);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    printf("size %ld x %ld\nfigure measure %.6f\nfigure draw %.6f\nfigure total %.6f\n", size.cx, size.cy, measure,
           draw, measure + draw);
    return 0;
}
