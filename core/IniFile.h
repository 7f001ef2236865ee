// Reading ini files whatever their encoding. The system's profile functions
// read a file without a UTF-16 mark in the ANSI code page, so a file saved as
// UTF-8 by a text editor shows its texts garbled. This reader takes UTF-16
// (marked, either byte order), UTF-8 (marked or not) and, when the bytes are
// no UTF-8, the ANSI code page, and otherwise finds values as the profile
// functions do: sections and keys without regard to case, the first of equal
// names, values without surrounding blanks or one pair of enclosing quotes.
#pragma once

#include <windows.h>

#include "framework/str.h"

// The value of key in section of the file at path. FALSE when the file,
// section or key is missing; a key with an empty value gives TRUE and "".
// The file is read on every call (so a changed file counts at once) and
// parsed again only when it changed. Safe from any thread.
BOOL ReadIniValue(const CString& path, const wchar_t* section, const wchar_t* key, CString& value);

// Makes the file UTF-16 (with its mark) when it is not, keeping its text, so
// that the profile functions that write it keep every character.
void MakeIniFileUtf16(const CString& path);
