// An 8-bit (or 1/4/24/32-bit) bitmap kept in one heap block: header, palette,
// then the pixel rows bottom-up. The textured backgrounds are computed as
// palette indices here and blitted through a DIB section made on first use.
#pragma once

#include <windows.h>

class CCeXDib {
public:
    CCeXDib() = default;
    CCeXDib(const CCeXDib&) = delete;
    CCeXDib& operator=(const CCeXDib&) = delete;
    virtual ~CCeXDib() { Release(); }

    // Releases any previous image, then allocates one of the given size.
    // Returns the block, or NULL when the allocation fails.
    BYTE* Allocate(int width, int height, int bitsPerPixel);
    void Release();

    BYTE* PixelData() const;
    int RowStride() const { return m_stride; }
    int Width() const { return m_info.biWidth; }
    int Height() const { return m_info.biHeight; }
    int PaletteSize() const { return m_paletteSize; }
    const RGBQUAD* Palette() const;

    // Moves every palette entry `percent` (at most 100) toward `colour`.
    void TintPalette(COLORREF colour, int percent);
    void FillIndices(BYTE index);
    // y counts from the top; points outside the bitmap are ignored.
    void PutIndex(int x, int y, BYTE index);
    void SetPaletteEntry(int index, BYTE r, BYTE g, BYTE b);
    void BlitTo(HDC hdc, int x, int y);

private:
    BYTE* m_block = nullptr;
    BITMAPINFOHEADER m_info = {};
    int m_stride = 0;
    WORD m_paletteSize = 0;
    HBITMAP m_section = nullptr;
    HDC m_memDC = nullptr;
    void* m_sectionBits = nullptr;
};
