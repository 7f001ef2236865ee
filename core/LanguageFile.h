// Texts of the user interface, read from the current language file.
//
// Every call site passes its own English text, which is what the program shows
// when the language file, its section or its key is missing. No cache: each
// call reads the file again, so a changed g_szLanguageFile applies at once.
#pragma once

#include <windows.h>

#include "core/LanguageIds.h"
#include "framework/str.h"

// File name of the current language file in the "language" folder beside the
// executable, without the folder. "English.ini" until the settings load.
extern wchar_t g_szLanguageFile[512];

// Key "<id>" of section "StringTable"; each backslash-n pair becomes a line feed.
CString GetLanguageString(int id, const CString& defaultText);

// Key "<id>" of the given section, as read.
CString GetLanguageSectionString(const CString& section, int id, const CString& defaultText);

// A named key of the given section, as read.
CString GetLanguageValue(const CString& section, const CString& key, const CString& defaultText);

// The name of a profile's quick setting in the current language: the value of
// the name itself as a key of section "Quick Settings", else the name as the
// profile gives it. Profiles name their quick settings in English.
CString GetQuickSettingName(const CString& name);

// The decimal separator of the current language: key "DecimalSeparator" of
// section "Language", "." when the file names none. Only its first character
// counts, and neither a digit nor a blank is taken.
wchar_t GetDecimalSeparator();

// A number with `decimals` places (0 to 6), written with the current
// language's decimal separator: every number the program shows with a
// fraction goes through here.
CString FormatDecimal(double value, int decimals);

// A text that is a number as the program or the encoder writes it ("20.00",
// "-1.5", "1290240"), with its point made the current language's separator;
// any other text (a name, a version "4.1.6", a time "00:00:20.000") is
// returned as it is.
CString ShownDecimal(const CString& text);
