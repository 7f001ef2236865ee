// Files the editor's tests make: pictures of one colour.
#pragma once

#include <windows.h>

#include <string>

namespace editortest {

// A 24-bit BMP of width x height in one colour (a COLORREF).
bool WriteBmp(const std::wstring& path, int width, int height, COLORREF colour);
// A temporary file path: <temp folder>\<name>.
std::wstring TempPath(const wchar_t* name);

}  // namespace editortest
