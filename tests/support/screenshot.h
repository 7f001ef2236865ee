// Screenshots for review: a window's pixels written to a PNG file.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// The folder screenshots go to: $MOVALTO_SCREENSHOTS when set, else the
// test's working folder.
std::wstring ScreenshotFolder();

// Writes the window's pixels (its whole window rectangle, as on screen) to
// <folder>\<name>.png through GDI+'s PNG encoder. Returns the file's path,
// or an empty string when it could not be written.
std::wstring SaveWindowPng(HWND window, const std::wstring& name);

// The same for a bitmap already made (a DDB or DIB section).
bool SaveBitmapPng(HBITMAP bitmap, const std::wstring& path);

}  // namespace testsupport
