// COXUxTheme: the visual-style library without linking to it. The library is
// loaded with the object; every call looks its function up by name, and every
// call has a defined result when the library or the function is missing.
#pragma once

#include <windows.h>
#include <uxtheme.h>

class COXUxTheme {
public:
    COXUxTheme();
    // Loads another library in place of "UxTheme.dll" (tests use a missing one).
    explicit COXUxTheme(LPCWSTR libraryName);
    virtual ~COXUxTheme();
    COXUxTheme(const COXUxTheme&) = delete;
    COXUxTheme& operator=(const COXUxTheme&) = delete;

    BOOL IsLibraryLoaded() const { return m_hThemeLib != NULL; }

    // NULL without the library: the caller then draws the classic way.
    HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList);
    HTHEME GetWindowTheme(HWND hwnd);
    // Releases what OpenThemeData gave; nothing for NULL or without the library.
    void CloseThemeData(HTHEME theme);
    // TRUE exactly when the library's call returns S_OK.
    BOOL DrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, const RECT* clipRect);
    BOOL DrawThemeText(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                       DWORD textFlags2, const RECT* rect);
    // 0 when the function cannot be found.
    COLORREF GetThemeSysColor(HTHEME theme, int colorId);

private:
    // The library's function `name` as the pointer type Fn; NULL without it.
    template <typename Fn>
    Fn Function(const char* name) const;

    HINSTANCE m_hThemeLib = NULL;
};
