// The monitor lookup that centring uses, and its test seam.
#pragma once

#include <windows.h>

// Test seam: the monitor lookup of CWnd::CenterWindow (GetMonitorInfoW unless
// replaced; nullptr restores it); returns the previous one. Wine can fail the
// lookup for a moment while another process rewrites the display's setup.
using FwMonitorInfoFn = BOOL(WINAPI*)(HMONITOR monitor, LPMONITORINFO info);
FwMonitorInfoFn FwSetMonitorInfoFunction(FwMonitorInfoFn lookup);
