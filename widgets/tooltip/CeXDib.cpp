/*
 * Builds a bitmap in memory and draws it to a device context. Until Allocate succeeds, the other
 * methods do nothing or return null. Edits to pixels and palette touch only the heap block; BlitTo
 * copies both into the DIB section on each call, so a change appears at the next blit. Allocate
 * starts with Release, so pointers obtained from PixelData or Palette do not outlive either call.
 */
#include "widgets/tooltip/CeXDib.h"

#include <climits>
#include <cstdlib>
#include <cstring>

BYTE* CCeXDib::Allocate(int width, int height, int bitsPerPixel)
{
    Release();
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return nullptr;
    // Sizes are worked out in 64 bits and refused when the image would not
    // fit the header's 32-bit size or the int offsets of its users.
    const long long stride = ((static_cast<long long>(width) * bitsPerPixel + 31) / 32) * 4;
    if (stride * height > INT_MAX)
        return nullptr;
    // Rows are padded to whole 32-bit words: 10 pixels at 8 bits give (80 + 31) / 32 = 3 words, so
    // 12 bytes.
    m_stride = static_cast<int>(stride);
    switch (bitsPerPixel) {
    case 1: m_paletteSize = 2; break;
    case 4: m_paletteSize = 16; break;
    case 8: m_paletteSize = 256; break;
    default: m_paletteSize = 0; break;
    }
    m_info.biSize = sizeof(BITMAPINFOHEADER);
    m_info.biWidth = width;
    m_info.biHeight = height;
    m_info.biPlanes = 1;
    m_info.biBitCount = static_cast<WORD>(bitsPerPixel);
    m_info.biCompression = BI_RGB;
    m_info.biSizeImage = static_cast<DWORD>(m_stride) * static_cast<DWORD>(height);
    size_t total = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * m_paletteSize + m_info.biSizeImage;
    // Zeroed memory means that a new image has index 0 everywhere and an all-black palette.
    m_block = static_cast<BYTE*>(std::calloc(1, total));
    if (!m_block) {
        // The header fields, stride and palette size are already set; Release clears them so that
        // they do not describe an image that does not exist.
        Release();
        return nullptr;
    }
    // With the header in front, the start of the block can be passed to CreateDIBSection as a
    // BITMAPINFO.
    std::memcpy(m_block, &m_info, sizeof(m_info));
    return m_block;
}

// May be called repeatedly, since every handle and pointer is cleared. The section's bits belong
// to the section and go with it.
void CCeXDib::Release()
{
    if (m_memDC)
        DeleteDC(m_memDC);
    if (m_section)
        DeleteObject(m_section);
    std::free(m_block);
    m_block = nullptr;
    m_memDC = nullptr;
    m_section = nullptr;
    m_sectionBits = nullptr;
    m_info = BITMAPINFOHEADER{};
    m_stride = 0;
    m_paletteSize = 0;
}

BYTE* CCeXDib::PixelData() const
{
    if (!m_block)
        return nullptr;
    return m_block + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * m_paletteSize;
}

const RGBQUAD* CCeXDib::Palette() const
{
    if (!m_block || !m_paletteSize)
        return nullptr;
    return reinterpret_cast<const RGBQUAD*>(m_block + sizeof(BITMAPINFOHEADER));
}

// Blends from the current entries, so repeated calls add up: red 100 toward 200 at 25 percent
// gives (5000 + 7500) / 100 = 125, and a second call gives 143.
void CCeXDib::TintPalette(COLORREF colour, int percent)
{
    if (!m_block || !m_paletteSize)
        return;
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(m_block + sizeof(BITMAPINFOHEADER));
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    for (int i = 0; i < m_paletteSize; ++i) {
        pal[i].rgbRed = static_cast<BYTE>((r * percent + pal[i].rgbRed * (100 - percent)) / 100);
        pal[i].rgbGreen = static_cast<BYTE>((g * percent + pal[i].rgbGreen * (100 - percent)) / 100);
        pal[i].rgbBlue = static_cast<BYTE>((b * percent + pal[i].rgbBlue * (100 - percent)) / 100);
    }
}

void CCeXDib::FillIndices(BYTE index)
{
    // Fills bytes, row padding included; at 4 bits one byte covers two pixels.
    if (BYTE* bits = PixelData())
        std::memset(bits, index, m_info.biSizeImage);
}

void CCeXDib::PutIndex(int x, int y, BYTE index)
{
    if (!m_block || !m_paletteSize)
        return;
    // One byte per pixel: in a narrower format column x may lie past the row.
    if (x < 0 || y < 0 || x >= m_info.biWidth || y >= m_info.biHeight || x >= m_stride)
        return;
    // Rows are stored bottom-up: with a height of 4, y = 0 lands in stored row 3.
    PixelData()[(m_info.biHeight - 1 - y) * m_stride + x] = index;
}

void CCeXDib::SetPaletteEntry(int index, BYTE r, BYTE g, BYTE b)
{
    if (!m_block || index < 0 || index >= m_paletteSize)
        return;
    RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(m_block + sizeof(BITMAPINFOHEADER));
    pal[index] = RGBQUAD{b, g, r, 0};
}

void CCeXDib::BlitTo(HDC hdc, int x, int y)
{
    if (!m_block || !hdc)
        return;
    if (!m_section) {
        void* bits = nullptr;
        HBITMAP section =
            CreateDIBSection(hdc, reinterpret_cast<BITMAPINFO*>(m_block), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section)
            return;
        if (!bits) {
            DeleteObject(section);
            return;
        }
        m_section = section;
        m_sectionBits = bits;
    }
    // GDI may still hold batched drawing that uses the section; it must finish before the memory
    // is written directly.
    GdiFlush();
    std::memcpy(m_sectionBits, PixelData(), m_info.biSizeImage);
    if (!m_memDC) {
        m_memDC = CreateCompatibleDC(hdc);
        if (!m_memDC)
            return;
    }
    // Selected only for the blit, so that the section is not left in the DC when Release deletes
    // it. SetDIBColorTable acts on the selected bitmap and so must follow this.
    HGDIOBJ old = SelectObject(m_memDC, m_section);
    if (m_paletteSize)
        SetDIBColorTable(m_memDC, 0, m_paletteSize, Palette());  // tints after the first blit
    BitBlt(hdc, x, y, m_info.biWidth, m_info.biHeight, m_memDC, 0, 0, SRCCOPY);
    SelectObject(m_memDC, old);
}
