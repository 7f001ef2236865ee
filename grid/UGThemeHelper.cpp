// The style tables, the lazy loading of uxtheme and the themed drawing are
// the painting layer's work; with the master switch off (the program never
// turns it on) every call answers that nothing was drawn.
#include "grid/UGThemeHelper.h"

bool CUGThemeHelper::s_enabled = false;

bool CUGThemeHelper::IsThemeAvailable()
{
    return false;
}

int CUGThemeHelper::GetState(bool selected, bool current)
{
    if (!selected && !current)
        return 1;
    return (current ? 2 : 0) + (selected ? 4 : 0);
}

bool CUGThemeHelper::DrawBackground(HWND, HDC, int, int, const RECT*, const RECT*)
{
    return false;
}

void CUGThemeHelper::Cleanup() {}
