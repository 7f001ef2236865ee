#include "grid/UGLayout.h"

void UGComputeLayout(UGLayout& l)
{
    const int W = l.width;
    const int H = l.height;
    const int SW = l.sideHdgWidth;
    const int TH = l.topHdgHeight;
    int VW = l.vScrollWidth;
    int HH = l.hScrollHeight;
    int TW = l.tabWidth;

    int w = W - SW;
    int h = H - TH;
    // A horizontal bar (or the tab strip) takes room from the rows, which may
    // then need a vertical bar too.
    if (TW > 0 || l.colTotal > w)
        h -= HH;
    if (l.rowTotal > h)
        w -= VW;
    if (l.colTotal <= w && TW <= 0)
        HH = 0;
    if (l.rowTotal <= h)
        VW = 0;
    if (l.colTotal <= w && TW > 0)
        TW = W + 6;
    else if (TW > 0 && TW >= w - VW)
        TW = w - VW;

    l.vScroll = RECT{W - VW, 0, W, H - HH};
    l.hScroll = RECT{TW, H - HH, W - VW, H};
    l.tab = RECT{0, H - HH, TW, H};
    l.topHdg = RECT{SW, 0, W - VW, TH};
    l.sideHdg = RECT{0, TH, SW, H - HH};
    l.corner = RECT{0, 0, SW, TH};
    l.grid = RECT{SW, TH, W - VW, H - HH};
}
