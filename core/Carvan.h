// An off-screen GDI+ canvas: panels and preview windows draw into it and copy
// the finished picture to the screen in one blit, so painting never flickers.
#pragma once

#include "framework/framework.h"

#include <gdiplus.h>

class CCarvan {
public:
    CCarvan() = default;
    virtual ~CCarvan();
    CCarvan(const CCarvan&) = delete;
    CCarvan& operator=(const CCarvan&) = delete;

    // Replaces any previous surface. Without a DC (the usual case) the canvas
    // is a 24 bpp bitmap with its own graphics; with one, the graphics draws on
    // that DC and the bitmap is made compatible with it.
    BOOL Create(int width, int height, CDC* pDC = nullptr);
    BOOL IsCreated() const { return m_pGraphics != nullptr || m_pBitmap != nullptr; }
    Gdiplus::Graphics* GetGraphics() const { return m_pGraphics; }
    void Clear(Gdiplus::ARGB colour);
    // Copies the picture to dc at (0, 0).
    void Paint(CDC* pDC);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

private:
    void Release();

    Gdiplus::Bitmap* m_pBitmap = nullptr;
    Gdiplus::Graphics* m_pGraphics = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// Copies a GDI+ bitmap to dc at (0, 0), full size. Copies nothing when either
// is missing or the bitmap cannot be turned into a GDI bitmap.
void BlitBitmapToDC(CDC* pDC, Gdiplus::Bitmap* pBitmap);
