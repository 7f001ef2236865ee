// CUGThemeHelper: visual-style drawing for the grid's painting code. Every
// themed call answers whether it drew; callers draw classically when it did
// not. The master switch g_themesEnabled is off, so nothing is drawn themed
// unless an application turns it on. Static functions over process-wide
// state; no object of it is made.
#pragma once

#include <windows.h>

// Class codes: what a cell or a part of a cell is drawn as. A cell's
// visual-style part (CUGCell::SetXPStyle) is one of them.
enum {
    UGTH_CELL = 16,
    UGTH_TOPCORNER = 32,
    UGTH_SIDECORNER = 64,
    UGTH_HEADING = 128,
    UGTH_DROPBUTTON = 0x100,
    UGTH_CHECK_OFF = 0x200,
    UGTH_CHECK_TICK = 0x400,
    UGTH_CHECK_CROSS = 0x800,
    UGTH_OPTION_OFF = 0x1000,
    UGTH_OPTION_TICK = 0x2000,
    UGTH_OPTION_CROSS = 0x4000,
    UGTH_PUSHBUTTON = 0x8000,
    UGTH_SPIN_UP = 0x10000,
    UGTH_SPIN_DOWN = 0x20000,
    UGTH_PROGRESS_FILL = 0x40000,
    UGTH_PROGRESS_TRACK = 0x80000
};

// State codes (GetState gives 1, 2, 4 or 6).
enum {
    UGTH_STATE_NORMAL = 1,
    UGTH_STATE_CURRENT = 2,
    UGTH_STATE_SELECTED = 4,
    UGTH_STATE_DISABLED = 8,
    UGTH_STATE_PRESSED = 16
};

typedef HANDLE UGHTHEME;

class CUGThemeHelper {
public:
    // Master switch: while false every call answers that nothing was drawn
    // and no library is loaded.
    static bool g_themesEnabled;
    // 1 selects the alternative table of styles.
    static int g_themeStyleSet;
    // The style library, loaded by name on first need.
    static HMODULE g_uxThemeModule;

    // Whether themed drawing is fully usable (only on the one system version
    // the styles were made for).
    static bool IsThemeAvailable();
    static int GetState(bool selected, bool current);
    static bool DrawThemeBg(HDC dc, int classCode, int state, const RECT* rect, const RECT* clip);
    static bool DrawThemeLabel(HDC dc, int classCode, int state, LPCWSTR text, int length, DWORD flags, DWORD flags2,
                               const RECT* rect);
    static bool DrawThemeBorder(HDC dc, int classCode, int state, const RECT* rect, int borderBits, UINT flags,
                                RECT* content);
    static bool GetThemeLabelExtent(HDC dc, int classCode, int state, const char* text, int length, DWORD flags,
                                    const RECT* bounding, RECT* extent);
    // Forgets the styles and the open theme handles and frees the library
    // (WM_THEMECHANGED).
    static void Reset();

    // Thin wrappers over the library's functions, looked up by name at every
    // call; E_FAIL (0 for the transparency test) when the library or the
    // function is missing.
    static HRESULT DrawThemeBackground(UGHTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
    static HRESULT DrawThemeText(UGHTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
                                 DWORD flags2, const RECT* rect);
    static HRESULT DrawThemeEdge(UGHTHEME theme, HDC dc, int part, int state, const RECT* rect, UINT edge, UINT flags,
                                 RECT* content);
    static BOOL IsThemeBackgroundPartiallyTransparent(UGHTHEME theme, int part, int state);
    static HRESULT GetThemeTextExtent(UGHTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length,
                                      DWORD flags, const RECT* bounding, RECT* extent);
    static UGHTHEME OpenThemeData(HWND wnd, LPCWSTR classList);
    static HRESULT CloseThemeData(UGHTHEME theme);

    // The name the library is loaded by. A test names a missing library to
    // see every call fall back to classic drawing.
    static void SetLibraryName(LPCWSTR name);
    // How the availability test reads the system version (GetVersionExW
    // until replaced; NULL puts it back). A test stands in the version the
    // styles were made for.
    typedef BOOL(WINAPI* VersionQuery)(OSVERSIONINFOW* version);
    static void SetVersionQuery(VersionQuery query);

    // One entry of the style tables.
    struct Style;

private:
    static const Style* LookUp(int classCode, int state);
    static UGHTHEME ThemeOf(LPCWSTR className);
    static bool LoadLibraryOnce();
    // The library's function `name` as the pointer type Fn; NULL without it.
    template <typename Fn>
    static Fn Function(const char* name, bool loadIfNeeded = true);
};
