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
