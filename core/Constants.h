// String constants shared by the application's subsystems.
//
// They are constant-initialised character arrays rather than CString objects:
// they are read from code that may run during static initialisation (the
// settings object is built then), and an array needs no constructor to have
// run. Every place that expects a CString or an LPCWSTR takes them as they are.
#pragma once

#include <windows.h>

// Elements and attributes of the profile category file (ProfileConfig.xml).
constexpr wchar_t g_strProfileConfigElem[] = L"profile_config";
constexpr wchar_t g_strProfileItemElem[] = L"profile_item";
constexpr wchar_t g_strIdAttr[] = L"id";
constexpr wchar_t g_strNameAttr[] = L"name";
constexpr wchar_t g_strProfileIDStartAttr[] = L"profileIDStart";
constexpr wchar_t g_strProfileIconIndexAttr[] = L"profileIconIndex";

// Texts of the burn dialog and the burner.
constexpr wchar_t g_strYes[] = L"yes";
constexpr wchar_t g_strNo[] = L"no";
constexpr wchar_t g_strNoDiskInserted[] = L"No disc inserted";
constexpr wchar_t g_strMakerName[] = L"Velm";
constexpr wchar_t g_strProductName[] = L"Movalto";
constexpr wchar_t g_strCompanyName[] = L"Velm Inc.";
