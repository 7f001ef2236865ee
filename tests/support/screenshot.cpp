/*
 * Captures a window's screen pixels into a bitmap and writes it as a PNG through GDI+.
 * SaveWindowPng copies the pixels, builds the path from ScreenshotFolder and hands both to
 * SaveBitmapPng, which starts GDI+ on first use and looks up the PNG encoder. Failures come back
 * as false or an empty path.
 */
#include "tests/support/screenshot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

namespace testsupport {

namespace {

// GDI+ is started once for the process and left running: test programs end
// with the process.
bool StartGdiplus()
{
    // The lambda runs once and its result is kept, so a failed start is not tried again.
    static const bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

bool PngEncoder(CLSID* clsid)
{
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    // The size is in bytes and covers the strings the codec records point to, so it can exceed
    // count records.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType != nullptr && lstrcmpiW(codecs[i].MimeType, L"image/png") == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

std::wstring ScreenshotFolder()
{
    wchar_t buffer[MAX_PATH] = L"";
    const DWORD n = ::GetEnvironmentVariableW(L"MOVALTO_SCREENSHOTS", buffer, MAX_PATH);
    // When the buffer is too small the call returns the length it needs, so a value of MAX_PATH or
    // more means nothing usable was stored.
    if (n > 0 && n < MAX_PATH) {
        ::CreateDirectoryW(buffer, nullptr);
        return buffer;
    }
    ::GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

bool SaveBitmapPng(HBITMAP bitmap, const std::wstring& path)
{
    if (bitmap == nullptr || !StartGdiplus())
        return false;
    CLSID png;
    if (!PngEncoder(&png))
        return false;
    Gdiplus::Bitmap image(bitmap, nullptr);
    return image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

std::wstring SaveWindowPng(HWND window, const std::wstring& name)
{
    RECT rect{};
    if (window == nullptr || !::GetWindowRect(window, &rect))
        return std::wstring();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return std::wstring();
    // Copy from the screen: what the user would see, non-client area too.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    std::wstring path = ScreenshotFolder();
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    path += name + L".png";
    const bool saved = SaveBitmapPng(bitmap, path);
    ::DeleteObject(bitmap);
    return saved ? path : std::wstring();
}

}  // namespace testsupport
