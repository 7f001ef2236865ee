/*
 * Forwards visual-style calls to a library loaded when the object is built and freed when it goes.
 * Each call looks its function up by name again, tests the pointer and only then goes through it,
 * so a missing library or function ends in NULL, FALSE or 0. Theme handles are not tracked here:
 * the caller closes them while this object still exists.
 */
#include "oxctl/edit/OXUxTheme.h"

#include <oleauto.h>

#include "framework/handle.h"

namespace {

typedef HTHEME(WINAPI* OpenThemeDataProc)(HWND, LPCWSTR);
typedef HTHEME(WINAPI* GetWindowThemeProc)(HWND);
typedef HRESULT(WINAPI* DrawThemeBackgroundProc)(HTHEME, HDC, int, int, const RECT*, const RECT*);
typedef HRESULT(WINAPI* DrawThemeTextProc)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
typedef COLORREF(WINAPI* GetThemeSysColorProc)(HTHEME, int);

// The library's texts are handed over as fresh BSTR copies, freed after the call.
class BstrCopy {
public:
    // A NULL text becomes an empty string, so the library gets no NULL from a NULL argument.
    explicit BstrCopy(LPCWSTR text) : m_text(SysAllocString(text != nullptr ? text : L"")) {}
    ~BstrCopy() { SysFreeString(m_text); }
    BstrCopy(const BstrCopy&) = delete;
    BstrCopy& operator=(const BstrCopy&) = delete;
    // The pointer lives only as long as this object, so callers keep a named local across the
    // library call.
    operator LPCWSTR() const { return m_text; }

private:
    BSTR m_text;
};

}  // namespace

COXUxTheme::COXUxTheme() : COXUxTheme(L"UxTheme.dll") {}

COXUxTheme::COXUxTheme(LPCWSTR libraryName)
{
    m_hThemeLib = LoadLibraryW(libraryName);
}

COXUxTheme::~COXUxTheme()
{
    if (m_hThemeLib != NULL)
        FreeLibrary(m_hThemeLib);
}

template <typename Fn>
Fn COXUxTheme::Function(const char* name) const
{
    return FwGetProcAddress<Fn>(m_hThemeLib, name);
}

HTHEME COXUxTheme::OpenThemeData(HWND hwnd, LPCWSTR classList)
{
    OpenThemeDataProc proc = Function<OpenThemeDataProc>("OpenThemeData");
    if (proc == nullptr)
        return NULL;
    BstrCopy classes(classList);
    return proc(hwnd, classes);
}

void COXUxTheme::CloseThemeData(HTHEME theme)
{
    typedef HRESULT(WINAPI * CloseThemeDataProc)(HTHEME);
    CloseThemeDataProc proc = Function<CloseThemeDataProc>("CloseThemeData");
    if (proc != nullptr && theme != NULL)
        proc(theme);
}

HTHEME COXUxTheme::GetWindowTheme(HWND hwnd)
{
    GetWindowThemeProc proc = Function<GetWindowThemeProc>("GetWindowTheme");
    return proc != nullptr ? proc(hwnd) : NULL;
}

BOOL COXUxTheme::DrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect,
                                     const RECT* clipRect)
{
    DrawThemeBackgroundProc proc = Function<DrawThemeBackgroundProc>("DrawThemeBackground");
    if (proc == nullptr)
        return FALSE;
    return proc(theme, dc, partId, stateId, rect, clipRect) == S_OK;
}

BOOL COXUxTheme::DrawThemeText(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int charCount,
                               DWORD textFlags, DWORD textFlags2, const RECT* rect)
{
    DrawThemeTextProc proc = Function<DrawThemeTextProc>("DrawThemeText");
    if (proc == nullptr)
        return FALSE;
    // SysAllocString copies up to the first null character, so the text must be terminated even
    // when charCount is given, and a positive charCount must not exceed that length.
    BstrCopy copy(text);
    return proc(theme, dc, partId, stateId, copy, charCount, textFlags, textFlags2, rect) == S_OK;
}

COLORREF COXUxTheme::GetThemeSysColor(HTHEME theme, int colorId)
{
    GetThemeSysColorProc proc = Function<GetThemeSysColorProc>("GetThemeSysColor");
    // 0 is also the value of black, so a caller cannot tell a missing function from a black system
    // colour.
    return proc != nullptr ? proc(theme, colorId) : 0;
}
