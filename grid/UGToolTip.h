// What the grid's windows share for the framework's tooltips: the hit test
// that shows a tip only once the pointer rests on one cell, and the filling
// of the tip text from the control.
#pragma once

#include "framework/wnd.h"

class CUGCtrl;

struct UGTipState {
    int col = -2;  // the cell of the previous hit test
    long row = -2;
    wchar_t text[1024] = {};  // lives as long as the program
};

// Answers -1 and remembers the cell when it differs from the previous one
// (the tips are cancelled); on the same cell fills `info` for `wnd` and
// answers 1.
INT_PTR UGToolHitTest(UGTipState& state, HWND wnd, int col, long row, TOOLINFOW* info);

// Asks the control for the text of (col, row) in `section`; TRUE when it
// gave one. The cell area also sets the tip's width and delays.
BOOL UGFillToolTip(UGTipState& state, CUGCtrl* ctrl, NMHDR* nmhdr, int col, long row, int section, bool setTimes);
