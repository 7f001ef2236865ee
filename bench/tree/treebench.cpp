// Times the tree control at one size (bench/tree/run.sh compares two): a
// tenth of the items at the top, ten children under each, with random labels.
//   insert   - every item inserted (parents collapsed)
//   expand   - every parent expanded
//   sort     - the whole tree sorted by label
//   collapse - every parent collapsed
//   total    - the four together
// Each figure is the best of three runs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "oxctl/tree/OXTreeCtrl.h"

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

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int items = argc > 1 ? _wtoi(argv[1]) : 1000;
    if (items < 11) {
        fwprintf(stderr, L"treebench: at least 11 items\n");
        return 2;
    }
    CWnd host;
    if (!host.CreateEx(0, nullptr, L"Tree bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr))
        return 1;
    double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
    std::mt19937 random(7);
    for (int run = 0; run < 3; ++run) {
        COXTreeCtrl tree;
        if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 380, 260), &host, 1))
            return 1;
        std::vector<HTREEITEM> parents;
        const double t0 = Now();
        for (int p = 0; p < items / 11; ++p) {
            HTREEITEM parent = tree.InsertItem(std::to_wstring(random() % 100000).c_str());
            parents.push_back(parent);
            for (int c = 0; c < 10; ++c)
                tree.InsertItem(std::to_wstring(random() % 100000).c_str(), parent);
        }
        const double t1 = Now();
        for (HTREEITEM parent : parents)
            tree.Expand(parent, TVE_EXPAND);
        const double t2 = Now();
        tree.SortChildren(nullptr, 0, TRUE);
        const double t3 = Now();
        for (HTREEITEM parent : parents)
            tree.Expand(parent, TVE_COLLAPSE);
        const double t4 = Now();
        const double figures[5] = {t1 - t0, t2 - t1, t3 - t2, t4 - t3, t4 - t0};
        for (int i = 0; i < 5; ++i)
            if (figures[i] < best[i])
                best[i] = figures[i];
        tree.DestroyWindow();
    }
    host.DestroyWindow();
    printf("figure insert %.6f\nfigure expand %.6f\nfigure sort %.6f\nfigure collapse %.6f\nfigure total %.6f\n",
           best[0], best[1], best[2], best[3], best[4]);
    return 0;
}
