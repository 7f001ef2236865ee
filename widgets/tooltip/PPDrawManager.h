// GDI toolbox of the HTML tooltip: colour arithmetic, gradients and textured
// backgrounds, frames and lines, tiling, opacity and alpha blends, images with
// effects and soft shadows.
//
// Colours come in two orders. Callers pass COLORREF (0x00BBGGRR); the pixel
// routines work on 32-bit DIB pixels (0x00RRGGBB, alpha in the top byte), and
// every argument named `pixel` below is in that order.
#pragma once

#include <windows.h>

#include "widgets/tooltip/CeXDib.h"

class CPPDrawManager {
public:
    enum BackgroundEffect {
        EFFECT_SOLID = 0,
        EFFECT_HGRADIENT,
        EFFECT_VGRADIENT,
        EFFECT_HCGRADIENT,
        EFFECT_VCGRADIENT,
        EFFECT_3HGRADIENT,
        EFFECT_3VGRADIENT,
        EFFECT_NOISE,
        EFFECT_DIAGSHADE,
        EFFECT_HSHADE,
        EFFECT_VSHADE,
        EFFECT_HBUMP,
        EFFECT_VBUMP,
        EFFECT_SOFTBUMP,
        EFFECT_HARDBUMP,
        EFFECT_METAL,
    };

    enum LineStyle {
        PEN_NULL = 0,
        PEN_SOLID,
        PEN_DASH,
        PEN_DOT,
        PEN_DASHDOT,
        PEN_DASHDOTDOT,
        PEN_DOUBLE,
    };

    enum ImageEffect {
        IMAGE_FX_NONE = 0x0000,
        IMAGE_FX_GRAY = 0x0001,
        IMAGE_FX_DARKEN = 0x0002,
        IMAGE_FX_LIGHTEN = 0x0004,
        IMAGE_FX_MONOCHROME = 0x0008,
        IMAGE_FX_SHADOW = 0x0100,
        IMAGE_FX_SOFT_SHADOW = 0x0200,
        IMAGE_FX_INVERT = 0x8000,
    };

    CPPDrawManager() = default;
    CPPDrawManager(const CPPDrawManager&) = delete;
    CPPDrawManager& operator=(const CPPDrawManager&) = delete;
    virtual ~CPPDrawManager() = default;

    // Colour arithmetic on pixels (0x00RRGGBB).
    static DWORD GrayOf(DWORD pixel);
    static DWORD Darken(DWORD pixel, double factor);
    static DWORD Lighten(DWORD pixel, double factor);
    static DWORD MixColors(DWORD a, double weightA, DWORD b, double weightB);
    static DWORD InvertColor(DWORD pixel);
    // COLORREF <-> pixel order: swaps the low and the third byte.
    static DWORD ToPixel(COLORREF colour)
    {
        return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    }
    static COLORREF ToColorRef(DWORD pixel) { return ToPixel(pixel & 0xFFFFFF); }

    // Backgrounds. Effects 1-6 are band gradients, 7-15 textures made of
    // `begin`, `mid` and `end`; every other value is a solid fill of `begin`.
    void PaintBackground(HDC hdc, int effect, const RECT& rect, COLORREF begin, COLORREF mid, COLORREF end,
                         int granularity, int colouring);
    void PaintGradientBands(HDC hdc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal);

    void FrameRectangle(HDC hdc, int left, int top, int right, int bottom, COLORREF colourTopLeft,
                        COLORREF colourBottomRight, int style, int width);
    void FrameRectangle(HDC hdc, const RECT& rect, COLORREF colourTopLeft, COLORREF colourBottomRight, int style,
                        int width)
    {
        FrameRectangle(hdc, rect.left, rect.top, rect.right, rect.bottom, colourTopLeft, colourBottomRight, style,
                       width);
    }
    void StrokeLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour, int style, int width);

    // Tile sizes must be positive.
    void TileCopy(HDC destDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY, int tileWidth,
                  int tileHeight);
    void BlendBlit(HDC destDC, int x, int y, int cx, int cy, HDC srcDC, int srcX, int srcY, int opacityPercent);
    void AlphaBlit(HDC destDC, int x, int y, int cx, int cy, HDC srcDC, int srcX, int srcY);

    // `mask` is white where there is no shadow; elsewhere its blue byte / 255
    // is the darkening factor.
    void CastShadow(HDC destDC, int x, int y, int cx, int cy, HBITMAP mask, BOOL soft, int depthX, int depthY);

    // A new 32-bit DIB section of the top-left cx x cy of `bitmap` with the
    // effects applied; the caller owns it. NULL on failure.
    HBITMAP MakeEffectBitmap(HBITMAP bitmap, int cx, int cy, DWORD flags, BOOL useMask, COLORREF maskColour,
                             COLORREF newColour);

    void DrawBitmapImage(HDC hdc, int x, int y, int cx, int cy, HBITMAP bitmap, BOOL useMask, COLORREF maskColour,
                         DWORD effects, BOOL shadow, int shadowDx, int shadowDy, int depthX, int depthY,
                         COLORREF shadowColour);
    void DrawIconImage(HDC hdc, int x, int y, int cx, int cy, HICON icon, DWORD effects, BOOL shadow, int shadowDx,
                       int shadowDy, int depthX, int depthY, COLORREF shadowColour);
    void DrawImageCell(HDC hdc, int x, int y, int cx, int cy, HBITMAP stripBitmap, int index, int cellCx, int cellCy,
                       BOOL useMask, COLORREF maskColour, DWORD effects, BOOL shadow, int shadowDx, int shadowDy,
                       int depthX, int depthY, COLORREF shadowColour);

    // A new icon stretched from IconSize(icon) to cx x cy; NULL on failure.
    HICON ResizeIcon(HICON icon, int cx, int cy);
    // Twice the hot spot: an icon's hot spot is its centre.
    static SIZE IconSize(HICON icon);
    static SIZE BitmapSize(HBITMAP bitmap);

    // Whether the last image drawn had a pixel with a non-zero top byte.
    BOOL AlphaSeen() const { return m_alphaSeen; }
    const CCeXDib& WorkDib() const { return m_workDib; }

    // The per-pixel palette indices of the textured effects, into `dib`
    // (already allocated w x h, 8 bits). Exposed so that the values can be
    // checked against the formulas.
    static void ComputeTexture(CCeXDib& dib, int effect, int granularity);

private:
    void PaintTexture(HDC hdc, int effect, const RECT& rect, COLORREF begin, COLORREF mid, COLORREF end,
                      int granularity, int colouring);
    static void FillSolid(HDC hdc, const RECT& rect, COLORREF colour);

    CCeXDib m_workDib;
    BOOL m_alphaSeen = FALSE;
};
