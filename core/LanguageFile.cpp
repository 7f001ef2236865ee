#include "core/LanguageFile.h"

#include <cwchar>

#include "core/IniFile.h"
#include "core/Utility.h"

wchar_t g_szLanguageFile[512] = L"English.ini";

namespace {

// Values are at most 511 characters, as the profile functions would read them
// into 512-character buffers.
const DWORD kValueChars = 512;

CString LanguageFilePath()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString path;
    path.Format(L"%slanguage\\%s", folder, g_szLanguageFile);
    return path.Left(511);
}

CString ReadValue(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText)
{
    CString value;
    if (!ReadIniValue(LanguageFilePath(), section, key, value))
        value = defaultText;
    return value.Left(kValueChars - 1);
}

CString NumberKey(int id)
{
    CString key;
    key.Format(L"%d", id);
    return key;
}

}  // namespace

CString GetLanguageString(int id, const CString& defaultText)
{
    CString value = ReadValue(L"StringTable", NumberKey(id), defaultText);
    value.Replace(L"\\n", L"\n");
    return value;
}

CString GetLanguageSectionString(const CString& section, int id, const CString& defaultText)
{
    return ReadValue(section, NumberKey(id), defaultText);
}

CString GetLanguageValue(const CString& section, const CString& key, const CString& defaultText)
{
    return ReadValue(section, key, defaultText);
}

CString GetQuickSettingName(const CString& name)
{
    return ReadValue(L"Quick Settings", name, name);
}

wchar_t GetDecimalSeparator()
{
    const CString value = GetLanguageValue(L"Language", L"DecimalSeparator", L".");
    const wchar_t ch = value.IsEmpty() ? L'.' : value[0];
    // A digit, a blank or a sign would make the number read as another one.
    if ((ch >= L'0' && ch <= L'9') || ch == L' ' || ch == L'\t' || ch == L'-' || ch == L'+')
        return L'.';
    return ch;
}

CString FormatDecimal(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 6)
        decimals = 6;
    CString text;
    text.Format(L"%.*f", decimals, value);
    const wchar_t separator = GetDecimalSeparator();
    if (separator != L'.')
        text.Replace(L'.', separator);
    return text;
}

CString ShownDecimal(const CString& text)
{
    // Digits, one point between digits, and an optional leading minus.
    const int length = text.GetLength();
    int i = (length > 0 && text[0] == L'-') ? 1 : 0;
    int point = -1;
    int digits = 0;
    for (; i < length; ++i) {
        const wchar_t ch = text[i];
        if (ch >= L'0' && ch <= L'9') {
            ++digits;
        } else if (ch == L'.' && point < 0 && digits > 0 && i + 1 < length) {
            point = i;
        } else {
            return text;
        }
    }
    if (digits == 0 || point < 0)
        return text;
    CString shown = text;
    shown.SetAt(point, GetDecimalSeparator());
    return shown;
}
