// Reading ini files whatever their encoding. The system's profile functions
// read a file without a UTF-16 mark in the ANSI code page, so a file saved as
// UTF-8 by a text editor shows its texts garbled. This reader takes UTF-16
// (marked, either byte order), UTF-8 (marked or not) and, when the bytes are
// no UTF-8, the ANSI code page, and otherwise finds values as the profile
// functions do: sections and keys without regard to case, the first of equal
// names, values without surrounding blanks or one pair of enclosing quotes,
// a header up to its last "]", and odd lines (an unclosed "[name", a key
// without "=") taken as those functions take them.
#pragma once

#include <windows.h>

#include "framework/str.h"

#include <map>
#include <string>

// The value of key in section of the file at path. FALSE when the file,
// section or key is missing; a key with an empty value gives TRUE and "".
// The file is read on every call (so a changed file counts at once) and
// parsed again only when it changed. Safe from any thread.
BOOL ReadIniValue(const CString& path, const wchar_t* section, const wchar_t* key, CString& value);

// How many times ReadIniValue and IniReadScope went to the disk for a file in
// this process, found or not: what a refresh of the screen costs in readings.
LONG IniFileReadCount();

// While the first one on a thread lives, ReadIniValue on that thread reads
// each file once and answers the later questions from those bytes: for the
// texts that belong together (a window's labels, one added file's row), where
// reading the file again for every text costs more than the work around it.
// A change to the file counts from the next scope on.
class IniReadScope {
public:
    IniReadScope();
    ~IniReadScope();
    IniReadScope(const IniReadScope&) = delete;
    IniReadScope& operator=(const IniReadScope&) = delete;

    // The bytes of the file at path, read at the scope's first question about
    // it; NULL when the file could not be read then.
    const std::string* Bytes(const CString& path);

private:
    bool m_active;
    // Per path: whether it was read, and its bytes.
    std::map<std::wstring, std::pair<bool, std::string>> m_files;
};

// Makes the file UTF-16 (with its mark) when it is not, keeping its text, so
// that the profile functions that write it keep every character.
void MakeIniFileUtf16(const CString& path);
