// A memory DC drawing into a top-down 32-bit DIB, so that tests can read back
// exactly what GDI and our code wrote. Pixels read as 0x00RRGGBB.
#pragma once

#include <windows.h>

#include <cstring>

class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : m_w(width), m_h(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<DWORD*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        Fill(fill);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }

    HDC dc() const { return m_dc; }
    int width() const { return m_w; }
    int height() const { return m_h; }
    DWORD* bits() const { return m_bits; }

    void Fill(COLORREF colour)
    {
        GdiFlush();
        const DWORD p = ToPixel(colour);
        for (int i = 0; i < m_w * m_h; ++i)
            m_bits[i] = p;
    }
    // 0x00RRGGBB (the top byte is masked off unless raw is asked for).
    DWORD Pixel(int x, int y) const
    {
        GdiFlush();
        return m_bits[y * m_w + x] & 0x00FFFFFF;
    }
    DWORD Raw(int x, int y) const
    {
        GdiFlush();
        return m_bits[y * m_w + x];
    }
    void Set(int x, int y, DWORD pixel)
    {
        GdiFlush();
        m_bits[y * m_w + x] = pixel;
    }
    // The bitmap is selected into the canvas DC; deselect it to use it as a
    // source bitmap elsewhere.
    HBITMAP Detach()
    {
        SelectObject(m_dc, m_old);
        HBITMAP b = m_bitmap;
        m_bitmap = CreateCompatibleBitmap(m_dc, 1, 1);
        m_old = SelectObject(m_dc, m_bitmap);
        return b;
    }

    static DWORD ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

private:
    int m_w, m_h;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_bits = nullptr;
};

// A 32-bit top-down DIB section (not selected anywhere) filled from a function
// of (x, y) giving 0xAARRGGBB.
template <class F>
HBITMAP MakeDib(int width, int height, F pixelAt)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    DWORD* p = static_cast<DWORD*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[y * width + x] = pixelAt(x, y);
    return b;
}

// Reads every pixel of a bitmap (any format) as 0xAARRGGBB, top row first.
inline bool ReadBitmap(HBITMAP bitmap, int width, int height, DWORD* out)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, height, out, &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return rows == height;
}
