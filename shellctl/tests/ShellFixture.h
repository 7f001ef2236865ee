// A folder of files for the tests against the platform's shell: a plain, a
// read-only and a hidden file, a shortcut to the plain file, an Internet
// shortcut and a file whose name lies outside the ANSI code page. Made once
// per test program (its name carries the process id) and removed at exit.
#pragma once

#include <windows.h>

#include <string>

namespace shelltest {

struct Folder {
    std::wstring path;   // without a trailing backslash
    std::wstring plain;  // full paths of the items
    std::wstring readOnly;
    std::wstring hidden;
    std::wstring link;      // .lnk to `plain`
    std::wstring internet;  // .url holding kUrl
    std::wstring wide;      // a name with Cyrillic and CJK letters
};

extern const wchar_t kUrl[];

// The folder, made on first use; an empty path when it could not be made.
const Folder& TestFolder();

// A fresh, empty sub-folder of the test folder.
std::wstring MakeSubFolder(const std::wstring& name);
bool WriteFile(const std::wstring& path, const std::string& bytes);

}  // namespace shelltest
