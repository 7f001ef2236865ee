// CUGThemeHelper: visual-style drawing for the grid's painting code. Every
// themed drawing call answers whether it drew; callers draw classically when
// it did not. The master switch is off, so nothing is drawn themed unless an
// application turns it on.
#pragma once

#include <windows.h>

class CUGThemeHelper {
public:
    static void UseThemes(bool on) { s_enabled = on; }
    static bool UseThemes() { return s_enabled; }
    // Whether themed drawing is usable now (the switch is on and the
    // system's visual styles are active).
    static bool IsThemeAvailable();
    // The state code of a cell: 1 neither, 2 current, 4 selected, 6 both.
    static int GetState(bool selected, bool current);
    // Themed background of a part in a state; false when nothing was drawn.
    static bool DrawBackground(HWND wnd, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
    // Forgets open theme handles (WM_THEMECHANGED).
    static void Cleanup();

private:
    static bool s_enabled;
};
