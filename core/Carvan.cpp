/*
 * Keeps a GDI+ bitmap with a graphics object and copies the bitmap to a device context. Create
 * sets up the pair after freeing the old one, and Clear fills through the graphics. Paint hands
 * the bitmap to BlitBitmapToDC, which converts it to a GDI bitmap and copies that through a
 * temporary memory DC.
 */
#include "core/Carvan.h"

CCarvan::~CCarvan()
{
    Release();
}

void CCarvan::Release()
{
    // The graphics may draw on the bitmap: it goes first.
    delete m_pGraphics;
    // Nulled because Release runs again from Create and the destructor; deleting null does
    // nothing.
    m_pGraphics = nullptr;
    delete m_pBitmap;
    m_pBitmap = nullptr;
}

BOOL CCarvan::Create(int width, int height, CDC* pDC)
{
    m_nWidth = width;
    m_nHeight = height;
    Release();
    if (pDC != nullptr && pDC->GetSafeHdc() != nullptr) {
        m_pGraphics = new Gdiplus::Graphics(pDC->GetSafeHdc());
        if (m_pGraphics->GetLastStatus() != Gdiplus::Ok) {
            Release();
            return FALSE;
        }
        m_pBitmap = new Gdiplus::Bitmap(width, height, m_pGraphics);
        if (m_pBitmap->GetLastStatus() != Gdiplus::Ok) {
            delete m_pBitmap;
            m_pBitmap = nullptr;
        }
        return m_pBitmap != nullptr;
    }
    m_pBitmap = new Gdiplus::Bitmap(width, height, PixelFormat24bppRGB);
    if (m_pBitmap->GetLastStatus() != Gdiplus::Ok) {
        Release();
        return FALSE;
    }
    m_pGraphics = Gdiplus::Graphics::FromImage(m_pBitmap);
    if (m_pGraphics != nullptr && m_pGraphics->GetLastStatus() != Gdiplus::Ok) {
        delete m_pGraphics;
        m_pGraphics = nullptr;
    }
    return m_pBitmap != nullptr && m_pGraphics != nullptr;
}

void CCarvan::Clear(Gdiplus::ARGB colour)
{
    if (m_pGraphics != nullptr)
        m_pGraphics->Clear(Gdiplus::Color(colour));
}

void CCarvan::Paint(CDC* pDC)
{
    if (pDC != nullptr)
        BlitBitmapToDC(pDC, m_pBitmap);
}

void BlitBitmapToDC(CDC* pDC, Gdiplus::Bitmap* pBitmap)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || pBitmap == nullptr)
        return;
    FwGdiObject<HBITMAP> bitmap;
    // GDI's SRCCOPY ignores alpha, so see-through pixels are blended onto opaque black here.
    if (pBitmap->GetHBITMAP(Gdiplus::Color(0xFF000000), bitmap.Receive()) != Gdiplus::Ok || !bitmap)
        return;
    // The blit takes its size from the converted bitmap, so a 320 x 240 picture covers 320 x 240
    // device pixels, unscaled.
    BITMAP info = {};
    ::GetObjectW(bitmap.Get(), sizeof(info), &info);
    HDC memory = ::CreateCompatibleDC(pDC->GetSafeHdc());
    if (memory != nullptr) {
        // The old bitmap must be selected back before the DC goes: GDI cannot delete a bitmap
        // still selected into one.
        HGDIOBJ previous = ::SelectObject(memory, bitmap.Get());
        ::BitBlt(pDC->GetSafeHdc(), 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, previous);
        ::DeleteDC(memory);
    }
}
