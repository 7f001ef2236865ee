// What the overlay tests share (the core's and the main window's): GDI+
// started per suite, pictures made in code, pixels read back, and a private
// folder per test. Header-only, so the main window's tests use it as well.
#pragma once

#include <windows.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/AppSettings.h"
#include "core/GDIpInitializer.h"

namespace overlaytest {

// Makes pictures in code, lets a test draw with or load them, and compares the resulting pixels
// within a tolerance. WritePicture saves a PNG, usually into a Folder, MakeCanvas and PixelOf
// serve GDI+ drawing, and DibCanvas does the same for plain GDI. The bitmap helpers need GDI+ to
// be running, which GdiplusTest sees to for a suite, so GDI+ objects have to be gone before the
// suite ends. The checks return an AssertionResult, so a failure shows both colours.
struct Argb {
    int a, r, g, b;
};

inline Argb PixelOf(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color colour;
    bitmap.GetPixel(x, y, &colour);
    return {colour.GetA(), colour.GetR(), colour.GetG(), colour.GetB()};
}

inline bool Near(int value, int expected, int tolerance)
{
    // The limit itself still passes: with a tolerance of 2, 98 to 102 count as 100.
    return std::abs(value - expected) <= tolerance;
}

inline ::testing::AssertionResult IsColour(const Argb& p, int a, int r, int g, int b, int tolerance = 2)
{
    if (Near(p.a, a, tolerance) && Near(p.r, r, tolerance) && Near(p.g, g, tolerance) && Near(p.b, b, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is argb(" << p.a << "," << p.r << "," << p.g << "," << p.b
                                         << "), expected argb(" << a << "," << r << "," << g << "," << b << ")";
}

// A transparent 32 bpp ARGB bitmap to draw on.
inline std::unique_ptr<Gdiplus::Bitmap> MakeCanvas(int width, int height)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    Gdiplus::Graphics graphics(bitmap.get());
    // Alpha 0 everywhere, so a pixel that is not fully transparent later was drawn by the test.
    graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
    return bitmap;
}

inline bool EncoderFor(const wchar_t* mime, CLSID* clsid)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    if (size == 0)
        return false;
    // The size is in bytes and covers the strings the entries point to as well, so count entries
    // alone would be too small a buffer.
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    Gdiplus::ImageCodecInfo* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, mime) == 0) {
            *clsid = codecs[i].Clsid;
            // clsid is written only when a match is found; on false it keeps what it had.
            return true;
        }
    }
    return false;
}

// A PNG picture (alpha kept) whose pixel (x, y) is colour(x, y) as 0xAARRGGBB.
inline void WritePicture(const std::wstring& path, int width, int height,
                         const std::function<Gdiplus::ARGB(int, int)>& colour)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(colour(x, y)));
    CLSID png;
    // The assertions need a function that returns void. A failure leaves only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(EncoderFor(L"image/png", &png));
    ASSERT_EQ(Gdiplus::Ok, bitmap.Save(path.c_str(), &png, nullptr));
}

inline void WriteSolidPicture(const std::wstring& path, int width, int height, Gdiplus::ARGB colour)
{
    WritePicture(path, width, height, [colour](int, int) { return colour; });
}

// A new empty folder (path with a trailing backslash), removed with its files.
class Folder {
public:
    Folder()
    {
        static std::atomic<int> counter{0};
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        wchar_t name[96];
        // The process id and tick count tell runs apart, and the counter tells apart folders made
        // within the same tick. The longest name takes 47 characters with its null.
        wsprintfW(name, L"overlay_test_%lu_%lu_%d\\", ::GetCurrentProcessId(), ::GetTickCount(), counter++);
        m_path = std::wstring(base) + name;
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~Folder()
    {
        WIN32_FIND_DATAW found;
        HANDLE search = ::FindFirstFileW((m_path + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            // FindFirstFileW has already delivered the first entry, so it is handled before the
            // next is asked for.
            do {
                // Passes over "." and ".." and also real subfolders; with one of those inside, the
                // folder is not empty and stays.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileW((m_path + found.cFileName).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(m_path.c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring operator+(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};

inline bool FileExists(const std::wstring& path)
{
    // A folder counts as existing too.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A memory DC on a top-down 32 bpp DIB, for GDI drawing and blits read back
// pixel by pixel.
class DibCanvas {
public:
    DibCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : m_width(width), m_height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, so pixel (x, y) is at y * width + x.
        // Rows of 32-bit pixels need no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The memory belongs to the bitmap and is valid until that is deleted.
        m_bits = static_cast<DWORD*>(bits);
        m_dc = ::CreateCompatibleDC(nullptr);
        // Kept for the destructor: a bitmap cannot be deleted properly while it is selected into a
        // DC.
        m_previous = ::SelectObject(m_dc, m_bitmap);
        Fill(fill);
    }
    ~DibCanvas()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteDC(m_dc);
        ::DeleteObject(m_bitmap);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC Dc() const { return m_dc; }
    void Fill(COLORREF colour)
    {
        ::GdiFlush();
        // A COLORREF has red in its low byte, the bitmap has blue there, so the two swap places:
        // RGB(10, 20, 30) is 0x001E140A and is stored as 0x000A141E.
        const DWORD value = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        for (int i = 0; i < m_width * m_height; ++i)
            m_bits[i] = value;
    }
    // The pixel as a COLORREF (red in the low byte).
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        // GDI may hold drawing calls back in a batch; without the flush above, this could read the
        // pixels from before them.
        const DWORD value = m_bits[y * m_width + x];
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }

private:
    int m_width;
    int m_height;
    HBITMAP m_bitmap = nullptr;
    DWORD* m_bits = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous = nullptr;
};

inline ::testing::AssertionResult IsRgb(COLORREF actual, COLORREF expected, int tolerance = 2)
{
    if (Near(GetRValue(actual), GetRValue(expected), tolerance) &&
        Near(GetGValue(actual), GetGValue(expected), tolerance) &&
        Near(GetBValue(actual), GetBValue(expected), tolerance))
        return ::testing::AssertionSuccess();
    // The int casts print the bytes as numbers; as they are they would come out as characters.
    return ::testing::AssertionFailure() << "pixel is rgb(" << int(GetRValue(actual)) << "," << int(GetGValue(actual))
                                         << "," << int(GetBValue(actual)) << "), expected rgb("
                                         << int(GetRValue(expected)) << "," << int(GetGValue(expected)) << ","
                                         << int(GetBValue(expected)) << ")";
}

// GDI+ runs for each suite; every test starts and ends with the zoom
// factors at 1.0.
class GdiplusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_gdiplus = new CGDIpInitializer(true); }
    static void TearDownTestSuite()
    {
        delete s_gdiplus;
        s_gdiplus = nullptr;
    }
    // The zoom factors are globals, so one left changed would scale the drawing of later tests.
    void SetUp() override { g_fZoomX = g_fZoomY = 1.0f; }
    void TearDown() override { g_fZoomX = g_fZoomY = 1.0f; }

    // Being inline, the member is defined here once for every source file that includes the
    // header.
    static inline CGDIpInitializer* s_gdiplus = nullptr;
};

}  // namespace overlaytest
