/*
 * Draws grid parts with the Windows visual styles, reaching uxtheme.dll through run-time lookups
 * so that the program does not need it to start. A drawing call joins class code and state into a
 * key, LookUp turns the key into a theme class name, part and state, ThemeOf supplies an open
 * handle for that name, and a thin wrapper calls the library. A false result tells the caller that
 * the themed drawing was not done. The module, styles and handles are shared by the whole process,
 * filled on first use and dropped together by Reset.
 */
#include "grid/UGThemeHelper.h"

#include <map>
#include <memory>
#include <string>

#include "framework/handle.h"

// While this is false the drawing and measuring methods return false before any lookup, and
// IsThemeAvailable reports false too.
bool CUGThemeHelper::g_themesEnabled = false;
// 1 selects the alternative table, any other value the default one. Styles already filled in are
// kept, so a change shows only after Reset.
int CUGThemeHelper::g_themeStyleSet = 0;
HMODULE CUGThemeHelper::g_uxThemeModule = nullptr;

// className points at a string literal in the tables below, so a Style owns nothing and can be
// dropped freely.
struct CUGThemeHelper::Style {
    const wchar_t* className;
    int part;
    int state;
};

namespace {

struct TableRow {
    // The class codes are single bits and the state codes are small numbers joined to them with
    // OR: 0x200 | 4 is 0x204. A class needs one row for each state it supports, since LookUp does
    // not fall back to another state.
    int key;  // class code | state code
    const wchar_t* className;
    int part;
    int state;
};

// The default styles.
const TableRow kDefaultTable[] = {
    {16 | 1, L"TAB", 1, 1},           {16 | 2, L"TAB", 1, 3},           {16 | 4, L"TAB", 1, 2},
    {16 | 6, L"TAB", 1, 5},           {16 | 8, L"TAB", 1, 4},           {32 | 1, L"TASKBAR", 3, 0},
    {32 | 2, L"TASKBAR", 7, 0},       {64 | 1, L"TASKBAR", 4, 0},       {64 | 2, L"TASKBAR", 8, 0},
    {128 | 1, L"WINDOW", 11, 0},      {0x100 | 1, L"COMBOBOX", 1, 0},   {0x100 | 2, L"COMBOBOX", 1, 0},
    {0x100 | 4, L"COMBOBOX", 1, 0},   {0x100 | 6, L"COMBOBOX", 1, 0},   {0x40000 | 1, L"PROGRESS", 3, 0},
    {0x40000 | 2, L"PROGRESS", 3, 0}, {0x40000 | 4, L"PROGRESS", 3, 0}, {0x40000 | 6, L"PROGRESS", 3, 0},
    {0x80000 | 1, L"PROGRESS", 1, 1}, {0x80000 | 2, L"PROGRESS", 1, 1}, {0x80000 | 4, L"PROGRESS", 1, 1},
    {0x80000 | 6, L"PROGRESS", 1, 1}, {0x10000 | 1, L"SPIN", 1, 1},     {0x10000 | 2, L"SPIN", 1, 2},
    {0x10000 | 4, L"SPIN", 1, 2},     {0x10000 | 16, L"SPIN", 1, 3},    {0x20000 | 1, L"SPIN", 2, 1},
    {0x20000 | 2, L"SPIN", 2, 2},     {0x20000 | 4, L"SPIN", 2, 2},     {0x20000 | 16, L"SPIN", 2, 3},
};

// The alternative styles for the same classes.
const TableRow kAlternativeTable[] = {
    {16 | 1, L"LISTVIEW", 1, 1},          {16 | 2, L"LISTVIEW", 1, 3},          {16 | 4, L"LISTVIEW", 1, 2},
    {16 | 6, L"LISTVIEW", 1, 5},          {16 | 8, L"LISTVIEW", 1, 4},          {32 | 1, L"EXPLORERBAR", 5, 0},
    {32 | 2, L"EXPLORERBAR", 9, 0},       {64 | 1, L"EXPLORERBAR", 1, 0},       {64 | 2, L"EXPLORERBAR", 9, 0},
    {128 | 1, L"EXPLORERBAR", 5, 0},      {0x100 | 1, L"EXPLORERBAR", 4, 1},    {0x100 | 2, L"EXPLORERBAR", 4, 2},
    {0x100 | 4, L"EXPLORERBAR", 4, 3},    {0x100 | 6, L"EXPLORERBAR", 4, 3},    {0x40000 | 1, L"EXPLORERBAR", 12, 0},
    {0x40000 | 2, L"EXPLORERBAR", 12, 0}, {0x40000 | 4, L"EXPLORERBAR", 12, 0}, {0x40000 | 6, L"EXPLORERBAR", 12, 0},
    {0x80000 | 1, L"EXPLORERBAR", 1, 0},  {0x80000 | 2, L"EXPLORERBAR", 1, 0},  {0x80000 | 4, L"EXPLORERBAR", 1, 0},
    {0x80000 | 6, L"EXPLORERBAR", 1, 0},  {0x10000 | 1, L"SCROLLBAR", 1, 1},    {0x10000 | 2, L"SCROLLBAR", 1, 2},
    {0x10000 | 4, L"SCROLLBAR", 1, 2},    {0x10000 | 16, L"SCROLLBAR", 1, 3},   {0x20000 | 1, L"SCROLLBAR", 1, 5},
    {0x20000 | 2, L"SCROLLBAR", 1, 6},    {0x20000 | 4, L"SCROLLBAR", 1, 6},    {0x20000 | 16, L"SCROLLBAR", 1, 7},
};

// The button classes are the same in both sets.
const TableRow kButtonTable[] = {
    {0x200 | 1, L"BUTTON", 3, 1},   {0x200 | 2, L"BUTTON", 3, 2},  {0x200 | 4, L"BUTTON", 3, 3},
    {0x200 | 8, L"BUTTON", 3, 4},   {0x400 | 1, L"BUTTON", 3, 5},  {0x400 | 2, L"BUTTON", 3, 6},
    {0x400 | 4, L"BUTTON", 3, 7},   {0x400 | 8, L"BUTTON", 3, 8},  {0x800 | 1, L"BUTTON", 3, 9},
    {0x800 | 2, L"BUTTON", 3, 10},  {0x800 | 4, L"BUTTON", 3, 11}, {0x800 | 8, L"BUTTON", 3, 12},
    {0x1000 | 1, L"BUTTON", 2, 1},  {0x1000 | 2, L"BUTTON", 2, 2}, {0x1000 | 4, L"BUTTON", 2, 3},
    {0x2000 | 1, L"BUTTON", 2, 5},  {0x2000 | 2, L"BUTTON", 2, 6}, {0x2000 | 4, L"BUTTON", 2, 7},
    {0x4000 | 1, L"BUTTON", 2, 5},  {0x4000 | 2, L"BUTTON", 2, 6}, {0x4000 | 4, L"BUTTON", 2, 7},
    {0x8000 | 1, L"BUTTON", 1, 1},  {0x8000 | 2, L"BUTTON", 1, 2}, {0x8000 | 4, L"BUTTON", 1, 5},
    {0x8000 | 16, L"BUTTON", 1, 3},
};

// Looked-up keys; a key without a style is kept as null so that the table
// is not filled again for it.
std::map<int, std::unique_ptr<CUGThemeHelper::Style>>& StyleTable()
{
    // Built on the first call, so it is ready even if another static initialiser gets here early.
    static std::map<int, std::unique_ptr<CUGThemeHelper::Style>> table;
    return table;
}

// Open handles by class name, closed by Reset. The key is the text and not the pointer, so rows
// naming the same class share one handle. A null entry records an open that failed.
std::map<std::wstring, UGHTHEME>& ThemeHandles()
{
    static std::map<std::wstring, UGHTHEME> handles;
    return handles;
}

// Returned by reference so that SetVersionQuery can replace the function IsThemeAvailable calls.
CUGThemeHelper::VersionQuery& VersionQueryInUse()
{
    static CUGThemeHelper::VersionQuery query = &GetVersionExW;
    return query;
}

std::wstring& LibraryName()
{
    static std::wstring name = L"uxtheme.dll";
    return name;
}

// Adds the rows whose key has no style yet. Existing styles are left alone, which keeps pointers
// handed out by LookUp valid when a later lookup fills the table again.
template <size_t N>
void FillFrom(const TableRow (&rows)[N])
{
    auto& table = StyleTable();
    for (const TableRow& row : rows) {
        auto found = table.find(row.key);
        if (found != table.end() && found->second)
            continue;
        table[row.key].reset(new CUGThemeHelper::Style{row.className, row.part, row.state});
    }
}

}  // namespace

void CUGThemeHelper::SetLibraryName(LPCWSTR name)
{
    // Must come before the name changes: the open handles belong to the library loaded under the
    // old name and have to be closed by it. The new library is loaded when it is next needed.
    Reset();
    LibraryName() = name ? name : L"uxtheme.dll";
}

void CUGThemeHelper::SetVersionQuery(VersionQuery query)
{
    // Null brings back GetVersionExW.
    VersionQueryInUse() = query ? query : &GetVersionExW;
}

bool CUGThemeHelper::LoadLibraryOnce()
{
    // Only a successful load is remembered; after a failure the next call tries again.
    if (!g_uxThemeModule)
        g_uxThemeModule = LoadLibraryW(LibraryName().c_str());
    return g_uxThemeModule != nullptr;
}

// Fn has to match the exported function's signature and calling convention exactly, because
// nothing checks the cast. Passing false for loadIfNeeded leaves an unloaded library unloaded.
template <typename Fn>
Fn CUGThemeHelper::Function(const char* name, bool loadIfNeeded)
{
    if (loadIfNeeded)
        LoadLibraryOnce();
    return FwGetProcAddress<Fn>(g_uxThemeModule, name);
}

// --- wrappers ------------------------------------------------------------------

HRESULT CUGThemeHelper::DrawThemeBackground(UGHTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip)
{
    typedef HRESULT(WINAPI * Fn)(UGHTHEME, HDC, int, int, const RECT*, const RECT*);
    Fn fn = Function<Fn>("DrawThemeBackground");
    // A missing export becomes E_FAIL, so callers need only one failure test. The other wrappers
    // returning HRESULT do the same.
    return fn ? fn(theme, dc, part, state, rect, clip) : E_FAIL;
}

HRESULT CUGThemeHelper::DrawThemeText(UGHTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length,
                                      DWORD flags, DWORD flags2, const RECT* rect)
{
    typedef HRESULT(WINAPI * Fn)(UGHTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
    Fn fn = Function<Fn>("DrawThemeText");
    return fn ? fn(theme, dc, part, state, text, length, flags, flags2, rect) : E_FAIL;
}

HRESULT CUGThemeHelper::DrawThemeEdge(UGHTHEME theme, HDC dc, int part, int state, const RECT* rect, UINT edge,
                                      UINT flags, RECT* content)
{
    typedef HRESULT(WINAPI * Fn)(UGHTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*);
    Fn fn = Function<Fn>("DrawThemeEdge");
    return fn ? fn(theme, dc, part, state, rect, edge, flags, content) : E_FAIL;
}

BOOL CUGThemeHelper::IsThemeBackgroundPartiallyTransparent(UGHTHEME theme, int part, int state)
{
    typedef BOOL(WINAPI * Fn)(UGHTHEME, int, int);
    Fn fn = Function<Fn>("IsThemeBackgroundPartiallyTransparent");
    // Without the function the part counts as opaque, and DrawThemeBg then paints no cell beneath
    // it.
    return fn ? fn(theme, part, state) : FALSE;
}

HRESULT CUGThemeHelper::GetThemeTextExtent(UGHTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length,
                                           DWORD flags, const RECT* bounding, RECT* extent)
{
    typedef HRESULT(WINAPI * Fn)(UGHTHEME, HDC, int, int, LPCWSTR, int, DWORD, const RECT*, RECT*);
    // Only measured with a library that drawing has loaded already.
    Fn fn = Function<Fn>("GetThemeTextExtent", false);
    return fn ? fn(theme, dc, part, state, text, length, flags, bounding, extent) : E_FAIL;
}

UGHTHEME CUGThemeHelper::OpenThemeData(HWND wnd, LPCWSTR classList)
{
    typedef UGHTHEME(WINAPI * Fn)(HWND, LPCWSTR);
    Fn fn = Function<Fn>("OpenThemeData");
    return fn ? fn(wnd, classList) : nullptr;
}

HRESULT CUGThemeHelper::CloseThemeData(UGHTHEME theme)
{
    typedef HRESULT(WINAPI * Fn)(UGHTHEME);
    // Closing must not load the library: a handle can only have come from one that was loaded
    // already.
    Fn fn = Function<Fn>("CloseThemeData", false);
    return fn ? fn(theme) : E_FAIL;
}

// --- availability and lookup ---------------------------------------------------

bool CUGThemeHelper::IsThemeAvailable()
{
    // The tests run from cheapest to dearest and stop at the first failure. The drawing methods
    // check only g_themesEnabled and not this method, so a caller that wants these conditions met
    // has to ask here.
    if (!g_themesEnabled)
        return false;
    // The styles were drawn for one system version only.
    OSVERSIONINFOW version = {};
    // The version call reads the size first and fails if it is not set.
    version.dwOSVersionInfoSize = sizeof(version);
    // Exactly 5.1, which is Windows XP; 5.2 or 6.0 is turned down as well.
    if (!VersionQueryInUse()(&version) || version.dwMajorVersion != 5 || version.dwMinorVersion != 1)
        return false;
    if (!LoadLibraryOnce())
        return false;
    typedef BOOL(WINAPI * Flag)();
    Flag appThemed = Function<Flag>("IsAppThemed");
    Flag themeActive = Function<Flag>("IsThemeActive");
    // Both must hold: IsAppThemed answers for this process, IsThemeActive for the user's desktop.
    if (!appThemed || !themeActive || !appThemed() || !themeActive())
        return false;
    FwModule comctl(LoadLibraryW(L"comctl32.dll"));
    if (!comctl)
        return false;
    struct VersionInfo {
        // DllGetVersion expects cbSize to be filled in by the caller, hence the initialiser below.
        DWORD cbSize, major, minor, build, platform;
    } info = {sizeof(VersionInfo), 0, 0, 0, 0};
    typedef HRESULT(CALLBACK * GetVersionFn)(VersionInfo*);
    GetVersionFn getVersion = FwGetProcAddress<GetVersionFn>(comctl.Get(), "DllGetVersion");
    return getVersion && getVersion(&info) == S_OK;
}

int CUGThemeHelper::GetState(bool selected, bool current)
{
    // Without this case the OR below would give 0, and a key without a state bit has no row in the
    // tables.
    if (!selected && !current)
        return UGTH_STATE_NORMAL;
    return (current ? UGTH_STATE_CURRENT : 0) | (selected ? UGTH_STATE_SELECTED : 0);
}

// The result belongs to the table and stays valid until Reset. A key seen before is answered at
// once, even if its answer is null. For a new key the button rows and the chosen set are filled in
// together: 0x200 | 1 then yields BUTTON, part 3, state 1, while 0x200 | 16 has no row and is
// stored as null.
const CUGThemeHelper::Style* CUGThemeHelper::LookUp(int classCode, int state)
{
    const int key = classCode | state;
    auto& table = StyleTable();
    auto found = table.find(key);
    if (found != table.end())
        return found->second.get();
    FillFrom(kButtonTable);
    if (g_themeStyleSet == 1)
        FillFrom(kAlternativeTable);
    else
        FillFrom(kDefaultTable);
    found = table.find(key);
    if (found != table.end())
        return found->second.get();
    table[key] = nullptr;
    return nullptr;
}

UGHTHEME CUGThemeHelper::ThemeOf(LPCWSTR className)
{
    auto& handles = ThemeHandles();
    auto found = handles.find(className);
    if (found != handles.end())
        return found->second;
    UGHTHEME theme = OpenThemeData(nullptr, className);
    // A null handle is stored too, so a class that cannot be opened is not tried again on each
    // paint; Reset clears the way for another try.
    handles[className] = theme;
    return theme;
}

// --- drawing -----------------------------------------------------------------

bool CUGThemeHelper::DrawThemeBg(HDC dc, int classCode, int state, const RECT* rect, const RECT* clip)
{
    if (!g_themesEnabled)
        return false;
    const Style* style = LookUp(classCode, state);
    if (!style)
        return false;
    UGHTHEME theme = ThemeOf(style->className);
    if (!theme)
        return false;
    if (IsThemeBackgroundPartiallyTransparent(theme, style->part, style->state)) {
        // A see-through body cell is painted classically by the caller; any
        // other part is laid over a body cell.
        if (classCode == UGTH_CELL)
            return false;
        // The cell goes down first, or it would cover the part. Disabled and pressed are replaced
        // by normal for it, other states are passed on.
        const int under = (state == UGTH_STATE_DISABLED || state == UGTH_STATE_PRESSED) ? UGTH_STATE_NORMAL : state;
        // Recurses one level at most, because a see-through cell returns false above. That result
        // is ignored: the part is drawn even if no cell could be put under it. The style pointer
        // survives the nested lookup, since filling never replaces an existing style.
        DrawThemeBg(dc, UGTH_CELL, under, rect, clip);
    }
    return SUCCEEDED(DrawThemeBackground(theme, dc, style->part, style->state, rect, clip));
}

bool CUGThemeHelper::DrawThemeLabel(HDC dc, int classCode, int state, LPCWSTR text, int length, DWORD flags,
                                    DWORD flags2, const RECT* rect)
{
    if (!g_themesEnabled)
        return false;
    // The same codes as for DrawThemeBg give the same part and state, so the text matches the
    // background it is drawn on.
    const Style* style = LookUp(classCode, state);
    if (!style)
        return false;
    UGHTHEME theme = ThemeOf(style->className);
    if (!theme)
        return false;
    DrawThemeText(theme, dc, style->part, style->state, text, length, flags, flags2, rect);
    return true;
}

bool CUGThemeHelper::DrawThemeBorder(HDC dc, int classCode, int state, const RECT* rect, int borderBits, UINT flags,
                                     RECT* content)
{
    if (!g_themesEnabled)
        return false;
    const Style* style = LookUp(classCode, state);
    if (!style)
        return false;
    UGHTHEME theme = ThemeOf(style->className);
    if (!theme)
        return false;
    // Only the bit 0x2000 matters here: 0x2001 gives 6, 0x0001 gives 9.
    const UINT edge = (borderBits & 0x2000) ? 6 : 9;
    RECT inner = *rect;
    if (FAILED(DrawThemeEdge(theme, dc, style->part, style->state, rect, edge, flags, &inner)))
        return false;
    if (content)
        *content = *rect;
    return true;
}

bool CUGThemeHelper::GetThemeLabelExtent(HDC dc, int classCode, int state, const char* text, int length, DWORD flags,
                                         const RECT* bounding, RECT* extent)
{
    if (!g_themesEnabled || !text)
        return false;
    const Style* style = LookUp(classCode, state);
    if (!style)
        return false;
    UGHTHEME theme = ThemeOf(style->className);
    if (!theme)
        return false;
    // A negative length means that the text ends with a null; otherwise it is a count of bytes and
    // no terminator is needed.
    if (length < 0)
        length = lstrlenA(text);
    std::wstring wide;
    // The first call only counts the wide characters, the second fills the buffer. The count can
    // be smaller than length: in a double-byte code page 4 bytes may be 2 characters, which is why
    // wide.size() is passed on. Empty text skips the conversion and is measured with length 0.
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (chars > 0) {
        wide.resize((size_t)chars);
        MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], chars);
    }
    return SUCCEEDED(GetThemeTextExtent(theme, dc, style->part, style->state, wide.c_str(), (int)wide.size(), flags,
                                        bounding, extent));
}

// Returns to the state before the first lookup, so the next drawing call loads the library and
// opens handles afresh. Pointers from LookUp and handles from ThemeOf are invalid afterwards. The
// enabled flag, the style set, the library name and the version query are kept.
void CUGThemeHelper::Reset()
{
    StyleTable().clear();
    auto& handles = ThemeHandles();
    // Has to run before FreeLibrary, because CloseThemeData is looked up in the loaded module.
    for (auto& entry : handles) {
        if (entry.second)
            CloseThemeData(entry.second);
    }
    handles.clear();
    if (g_uxThemeModule) {
        FreeLibrary(g_uxThemeModule);
        // Null makes LoadLibraryOnce load again instead of using a freed module.
        g_uxThemeModule = nullptr;
    }
}
