// A 32-bit memory canvas for painter tests: pixels are read straight from the
// DIB section, so a test sees exactly what the painter wrote.
#pragma once

#include "framework/framework.h"

namespace skintest {

class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // The negative height makes the DIB top-down, so row y starts at y * m_width, as At and
        // Set index it. With 32 bits per pixel the rows need no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        dc.Attach(::CreateCompatibleDC(nullptr));
        // The bitmap the DC came with is kept and selected back in the destructor, because GDI
        // does not delete a bitmap that is still selected into a DC.
        m_old = ::SelectObject(dc.GetSafeHdc(), m_bitmap);
        Fill(CRect(0, 0, width, height), fill);
    }
    ~Canvas()
    {
        ::SelectObject(dc.GetSafeHdc(), m_old);
        ::DeleteDC(dc.Detach());
        ::DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // GDI may hold drawing calls in a batch, so they are flushed before the memory is read
    // directly.
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        // The DIB stores 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change places:
        // RGB(1, 2, 3) lies in memory as 0x00010203.
        const DWORD v = m_bits[y * m_width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    void Set(int x, int y, COLORREF c)
    {
        ::GdiFlush();
        m_bits[y * m_width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    // The right and bottom edges are exclusive. Nothing is clipped, so r must lie inside the
    // canvas.
    void Fill(const CRect& r, COLORREF c)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Set(x, y, c);
    }
    // TRUE when every pixel of r has colour c.
    bool All(const CRect& r, COLORREF c) const
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) != c)
                    return false;
        // An empty rectangle ends up here too and counts as matching.
        return true;
    }
    int Count(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                n += At(x, y) == c ? 1 : 0;
        return n;
    }
    HBITMAP Bitmap() const { return m_bitmap; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    CDC dc;

private:
    int m_width;
    int m_height;
    HBITMAP m_bitmap = nullptr;
    DWORD* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

}  // namespace skintest
