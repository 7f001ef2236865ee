// The arithmetic of the control's layout: where the cell area, the headings,
// the corner button, the tab strip and the two scroll bars go for a client
// size. A pure function, so that the rules can be checked without windows.
#pragma once

#include <windows.h>

struct UGLayout {
    // Inputs (of the current sheet).
    int width = 0;          // client width W
    int height = 0;         // client height H
    int sideHdgWidth = 0;   // SW
    int topHdgHeight = 0;   // TH
    int vScrollWidth = 0;   // VW
    int hScrollHeight = 0;  // HH
    int tabWidth = 0;       // TW; 0 shows no tabs
    // Column widths summed from column 0 until the sum passes W - SW, and row
    // heights likewise against H - TH.
    long long colTotal = 0;
    long long rowTotal = 0;

    // Outputs.
    RECT grid = {};
    RECT topHdg = {};
    RECT sideHdg = {};
    RECT corner = {};
    RECT tab = {};
    RECT vScroll = {};
    RECT hScroll = {};
};

void UGComputeLayout(UGLayout& layout);
