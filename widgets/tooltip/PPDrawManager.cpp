/*
 * Paints backgrounds, frames, lines, images and shadows onto a device context with plain GDI.
 * Gradients are strips of solid fills; textures are computed as palette indices in m_workDib and
 * then blitted. Blends and shadows copy the destination into a 32-bit DIB, change its pixels in
 * memory and copy it back. Image drawing first sizes the source, derives an AND mask and an effect
 * copy from it, casts any shadow and puts the image on top. Across those steps m_alphaSeen records
 * whether a pixel had a nonzero top byte, which decides between alpha and mask drawing.
 */
#include "widgets/tooltip/PPDrawManager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A 32-bit top-down-in-memory-order-bottom-up DIB section (positive height, so
// row 0 in memory is the bottom row) and its pixels.
struct Dib32 {
    HBITMAP bitmap = nullptr;
    // The memory belongs to `bitmap` and goes away with it. Rows of 32-bit pixels need no padding,
    // so pixel (c, r) is bits[r * cx + c].
    DWORD* bits = nullptr;
    int cx = 0;
    int cy = 0;

    Dib32() = default;
    Dib32(const Dib32&) = delete;
    Dib32& operator=(const Dib32&) = delete;
    ~Dib32()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    // Meant for one call per object, because a new handle replaces `bitmap` without freeing an
    // earlier one. When it fails, `bits`, `cx` and `cy` are left as they were.
    bool Create(HDC hdc, int width, int height)
    {
        if (width <= 0 || height <= 0)
            return false;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
        void* p = nullptr;
        bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        if (!bitmap)
            return false;
        if (!p) {
            DeleteObject(bitmap);
            bitmap = nullptr;
            return false;
        }
        bits = static_cast<DWORD*>(p);
        cx = width;
        cy = height;
        return true;
    }
    // Passes ownership to the caller, who must delete the bitmap; the destructor then finds null
    // and does nothing.
    HBITMAP Detach()
    {
        HBITMAP b = bitmap;
        bitmap = nullptr;
        return b;
    }
    size_t Count() const { return static_cast<size_t>(cx) * static_cast<size_t>(cy); }
};

// A memory DC with one object selected for its lifetime.
struct MemDC {
    HDC dc = nullptr;
    // What the DC held before the first Select. It goes back in before DeleteDC, so a bitmap used
    // here can be deleted or selected elsewhere afterwards.
    HGDIOBJ old = nullptr;

    explicit MemDC(HDC compatible) : dc(CreateCompatibleDC(compatible)) {}
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;
    ~MemDC()
    {
        if (dc) {
            if (old)
                SelectObject(dc, old);
            DeleteDC(dc);
        }
    }
    // Returns false without a DC or an object, or when GDI refuses, for instance because the
    // bitmap is already selected into another DC.
    bool Select(HGDIOBJ object)
    {
        if (!dc || !object)
            return false;
        HGDIOBJ prev = SelectObject(dc, object);
        if (!prev)
            return false;
        // Remember the first object alone: after a second Select, `prev` is the caller's own
        // bitmap, not the DC's original one.
        if (!old)
            old = prev;
        return true;
    }
};

// A screen DC released on scope exit.
struct ScreenDC {
    HDC dc = GetDC(nullptr);
    ScreenDC() = default;
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    ~ScreenDC()
    {
        if (dc)
            ReleaseDC(nullptr, dc);
    }
};

// Copies the region (x, y, cx, cy) of `src` into a new 32-bit DIB.
bool CopyRegion(Dib32& dib, HDC src, int x, int y, int cx, int cy)
{
    if (!dib.Create(src, cx, cy))
        return false;
    // Destroyed on return, which deselects the DIB and leaves it free for PutRegion to select into
    // another DC.
    MemDC mem(src);
    if (!mem.Select(dib.bitmap))
        return false;
    BitBlt(mem.dc, 0, 0, cx, cy, src, x, y, SRCCOPY);
    // GDI may batch the blit. Flushing completes it before the caller reads `dib.bits` directly.
    GdiFlush();
    return true;
}

// Blits a DIB back to the destination.
void PutRegion(HDC dest, int x, int y, const Dib32& dib)
{
    MemDC mem(dest);
    if (!mem.Select(dib.bitmap))
        return;
    BitBlt(dest, x, y, dib.cx, dib.cy, mem.dc, 0, 0, SRCCOPY);
}

// PEN_DOUBLE has no GDI style and falls through to solid; FrameRectangle and StrokeLine draw its
// second line themselves. Both return on PEN_NULL before they get here.
int PenStyleOf(int style)
{
    switch (style) {
    case CPPDrawManager::PEN_DASH: return PS_DASH;
    case CPPDrawManager::PEN_DOT: return PS_DOT;
    case CPPDrawManager::PEN_DASHDOT: return PS_DASHDOT;
    case CPPDrawManager::PEN_DASHDOTDOT: return PS_DASHDOTDOT;
    default: return PS_SOLID;
    }
}

// The cubic bump profile: trunc(trunc(F^3 / 128) / 128).
inline int Cube(int f)
{
    // Flat around zero and steep at the ends: 30 gives 27000 / 128 = 210, then 1, while -127 gives
    // -125. Both divisions truncate towards zero.
    return (f * f * f / 128) / 128;
}

// The noise term of a textured pixel.
inline int Noise(int granularity)
{
    // With rand() at most 32767, the result runs from 0 to about twice the granularity: for 10 the
    // divisor is 32767 / 20 = 1638, so the top value is 20. The max() keeps a granularity of 0
    // from dividing by zero.
    return std::rand() / (32767 / std::max(2 * granularity, 1));
}

}  // namespace

// --- colour arithmetic ------------------------------------------------------

DWORD CPPDrawManager::GrayOf(DWORD pixel)
{
    const double r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // Luma weights, truncated: pure red gives 0.299 * 255 = 76.2, so 76 in all three channels.
    const DWORD gray = static_cast<DWORD>(0.299 * r + 0.587 * g + 0.114 * b) & 0xFF;
    return (gray << 16) | (gray << 8) | gray;
}

DWORD CPPDrawManager::Darken(DWORD pixel, double factor)
{
    // A factor of exactly 1 also returns here, with the pixel's top byte intact. Any scaled result
    // has a top byte of 0.
    if (factor < 0.0 || factor >= 1.0)
        return pixel;
    const DWORD r = static_cast<DWORD>(((pixel >> 16) & 0xFF) * factor);
    const DWORD g = static_cast<DWORD>(((pixel >> 8) & 0xFF) * factor);
    const DWORD b = static_cast<DWORD>((pixel & 0xFF) * factor);
    return (r << 16) | (g << 8) | b;
}

DWORD CPPDrawManager::Lighten(DWORD pixel, double factor)
{
    if (factor <= 0.0 || factor > 1.0)
        return pixel;
    // Each channel grows by the factor and stops at 255: with 0.25, 200 becomes 250 and 220 would
    // be 275, so it becomes 255.
    auto up = [factor](DWORD c) { return static_cast<DWORD>(std::min(c * (1.0 + factor), 255.0)); };
    return (up((pixel >> 16) & 0xFF) << 16) | (up((pixel >> 8) & 0xFF) << 8) | up(pixel & 0xFF);
}

DWORD CPPDrawManager::MixColors(DWORD a, double weightA, DWORD b, double weightB)
{
    auto mix = [&](int shift) {
        // The weights are used as given, so callers pass a pair that adds up to 1: 200 at 0.25
        // over 100 at 0.75 gives 125. A sum above 255 would wrap in the mask below, not saturate.
        const double v = ((a >> shift) & 0xFF) * weightA + ((b >> shift) & 0xFF) * weightB;
        return (static_cast<DWORD>(static_cast<long long>(v)) & 0xFF) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

DWORD CPPDrawManager::InvertColor(DWORD pixel)
{
    // The mask drops the top byte, so an inverted pixel carries no alpha; MakeEffectBitmap puts
    // the original one back.
    return (~pixel) & 0x00FFFFFF;
}

// --- backgrounds -------------------------------------------------------------

void CPPDrawManager::FillSolid(HDC hdc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    // FillRect leaves out the right and bottom edges, so two bands that share a coordinate neither
    // overlap nor leave a gap.
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

void CPPDrawManager::PaintGradientBands(HDC hdc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal)
{
    const int extent = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    const int origin = horizontal ? rect.left : rect.top;
    const int fr = GetRValue(from), fg = GetGValue(from), fb = GetBValue(from);
    const int tr = GetRValue(to), tg = GetGValue(to), tb = GetBValue(to);
    for (int l = 0; l < 64; ++l) {
        // Both edges come from the same formula, so one band stops exactly where the next starts.
        // An extent of 100 gives 0 to 1, then 1 to 3, and the 64th band ends at 100.
        const int start = origin + ((l * extent) >> 6);
        const int stop = origin + (((l + 1) * extent) >> 6);
        // With an extent under 64 some bands have no pixels.
        if (stop - start <= 0)
            continue;
        // The weights are 64 - l and l, so the first band is exactly `from` but the last, at l =
        // 63, falls just short of `to`: from 0 to 255 it reaches 251.
        const COLORREF colour =
            RGB((fr * (64 - l) + tr * l) >> 6, (fg * (64 - l) + tg * l) >> 6, (fb * (64 - l) + tb * l) >> 6);
        RECT band = rect;
        if (horizontal) {
            band.left = start;
            band.right = stop;
        } else {
            band.top = start;
            band.bottom = stop;
        }
        FillSolid(hdc, band, colour);
    }
}

void CPPDrawManager::PaintBackground(HDC hdc, int effect, const RECT& rect, COLORREF begin, COLORREF mid, COLORREF end,
                                     int granularity, int colouring)
{
    // Two gradients, a to b then b to c, side by side or one above the other.
    auto halves = [&](BOOL horizontal, COLORREF a, COLORREF b, COLORREF c) {
        // The second half starts where the first ends and takes the odd pixel: a width of 101
        // splits into 50 and 51.
        RECT first = rect, second = rect;
        if (horizontal)
            first.right = second.left = rect.left + (rect.right - rect.left) / 2;
        else
            first.bottom = second.top = rect.top + (rect.bottom - rect.top) / 2;
        PaintGradientBands(hdc, first, a, b, horizontal);
        PaintGradientBands(hdc, second, b, c, horizontal);
    };
    switch (effect) {
    case EFFECT_HGRADIENT: PaintGradientBands(hdc, rect, begin, end, TRUE); break;
    case EFFECT_VGRADIENT: PaintGradientBands(hdc, rect, begin, end, FALSE); break;
    case EFFECT_HCGRADIENT: halves(TRUE, begin, end, begin); break;
    case EFFECT_VCGRADIENT: halves(FALSE, begin, end, begin); break;
    case EFFECT_3HGRADIENT: halves(TRUE, begin, mid, end); break;
    case EFFECT_3VGRADIENT: halves(FALSE, begin, mid, end); break;
    case EFFECT_NOISE:
    case EFFECT_DIAGSHADE:
    case EFFECT_HSHADE:
    case EFFECT_VSHADE:
    case EFFECT_HBUMP:
    case EFFECT_VBUMP:
    case EFFECT_SOFTBUMP:
    case EFFECT_HARDBUMP:
    case EFFECT_METAL: PaintTexture(hdc, effect, rect, begin, mid, end, granularity, colouring); break;
    // Unknown effect values get a plain fill in the first colour.
    default: FillSolid(hdc, rect, begin); break;
    }
}

void CPPDrawManager::PaintTexture(HDC hdc, int effect, const RECT& rect, COLORREF begin, COLORREF mid, COLORREF end,
                                  int granularity, int colouring)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    // The formulas divide by the width, the height, their minimum (metal,
    // through rand() / (32767 / n)), by h * h / 4 and by min(w / 6, 16)
    // (hardbump): a rectangle too small or too large for them is filled plainly.
    const bool tooSmall =
        (effect == EFFECT_HARDBUMP && (h < 2 || w < 6)) || (effect == EFFECT_METAL && (w > 32767 || h > 32767));
    if (tooSmall || !m_workDib.Allocate(w, h, 8)) {
        FillSolid(hdc, rect, begin);
        return;
    }
    const int br = GetRValue(begin), bg = GetGValue(begin), bb = GetBValue(begin);
    const int mr = GetRValue(mid), mg = GetGValue(mid), mb = GetBValue(mid);
    const int er = GetRValue(end), eg = GetGValue(end), eb = GetBValue(end);
    // Indices 0 to 128 run from `end` to `mid`, so a low texture value shows the `end` colour.
    for (int i = 0; i <= 128; ++i)
        m_workDib.SetPaletteEntry(i, static_cast<BYTE>((er * (128 - i) + mr * i) / 128),
                                  static_cast<BYTE>((eg * (128 - i) + mg * i) / 128),
                                  static_cast<BYTE>((eb * (128 - i) + mb * i) / 128));
    // Indices 128 to 255 run on from `mid` to `begin`. Entry 128 is written again here, one step
    // past `mid`, and 255 is exactly `begin`.
    for (int j = 1; j <= 128; ++j)
        m_workDib.SetPaletteEntry(127 + j, static_cast<BYTE>((mr * (128 - j) + br * j) / 128),
                                  static_cast<BYTE>((mg * (128 - j) + bg * j) / 128),
                                  static_cast<BYTE>((mb * (128 - j) + bb * j) / 128));
    // Tinting works on the finished palette, so it has to follow both loops and come before the
    // blit.
    m_workDib.TintPalette(begin, colouring);
    ComputeTexture(m_workDib, effect, granularity);
    m_workDib.BlitTo(hdc, rect.left, rect.top);
}

void CPPDrawManager::ComputeTexture(CCeXDib& dib, int effect, int granularity)
{
    BYTE* bits = dib.PixelData();
    if (!bits)
        return;
    // 64-bit sides: the formulas multiply them by up to 255 and by each other.
    const long long w = dib.Width(), h = dib.Height(), stride = dib.RowStride();
    // Granularity is a byte's worth (markup may give any number): above
    // 16383 the noise term would divide by zero.
    const int A = std::min(std::max(granularity, 0), 255);
    // The range left for shading once the noise has taken up to 2 * A: with A = 10 it is 235. It
    // turns negative for A above 127, which reverses the ramps.
    const int D = 255 - 2 * A;
    auto at = [&](long long r, long long x) -> BYTE& { return bits[r * stride + x]; };
    // Keeps the low byte, so a value outside 0 to 255 wraps to the other end of the palette.
    auto store = [](long long v) { return static_cast<BYTE>(v & 0xFF); };

    switch (effect) {
    case EFFECT_NOISE:
        // Subtracting A centres the noise on 128: A = 10 gives 118 to 138.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                at(r, x) = store(128 + Noise(A) - A);
        break;
    case EFFECT_DIAGSHADE: {
        // Two ramps share the range, so each gets half. With A = 10, E is 117, and the sum peaks
        // in column 0 of the last row.
        const int E = D / 2;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                at(r, x) = store(E * (w - x) / w + r * E / h + Noise(A));
        break;
    }
    case EFFECT_HSHADE:
        // One ramp down the rows, from 0 to just under D, with the noise on top.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                at(r, x) = store(r * D / h + Noise(A));
        break;
    case EFFECT_VSHADE:
        // The ramp runs the other way here: D in column 0, falling towards 0 at the last column.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                at(r, x) = store(D * (w - x) / w + Noise(A));
        break;
    case EFFECT_HBUMP:
        for (int r = 0; r < h; ++r) {
            // Maps the rows to about -127 to 127, which Cube turns into a flat middle and steep
            // edges. The factor (128 - A) / 128 then makes room for the noise: in row 0 with A =
            // 10, -125 * 118 / 128 is -115, so the index is 13 plus or minus 10.
            const int F = r * 255 / h - 127;
            for (int x = 0; x < w; ++x)
                at(r, x) = store(128 + Cube(F) * (128 - A) / 128 + Noise(A) - A);
        }
        break;
    case EFFECT_VBUMP:
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const int F = (w - x) * 255 / w - 127;
                at(r, x) = store(128 + Cube(F) * (128 - A) / 128 + Noise(A) - A);
            }
        break;
    case EFFECT_SOFTBUMP:
        for (int r = 0; r < h; ++r) {
            const int F1 = r * 255 / h - 127;
            for (int x = 0; x < w; ++x) {
                const int F2 = (w - x) * 255 / w - 127;
                // The two profiles add up to as much as twice the range of one, so the sum is
                // clamped to A and 255 - A, which leaves A levels at each end for the noise added
                // below.
                int v = 128 + (Cube(F1) + Cube(F2)) * (128 - A) / 128;
                if (v < A)
                    v = A;
                else if (v > 255 - A)
                    v = 255 - A;
                at(r, x) = store(v + Noise(A) - A);
            }
        }
        break;
    case EFFECT_HARDBUMP: {
        // The first pass lays down the row profile. The second reads it back and replaces the left
        // and right edges with bevels, so the order matters.
        for (int r = 0; r < h; ++r) {
            const int F = r * 255 / h - 127;
            for (int x = 0; x < w; ++x)
                at(r, x) = store(128 + (Cube(F) * (64 - A) * 2) / 128 + Noise(A) - A);
        }
        // S is the widest bevel in pixels, a sixth of the width but no more than 16.
        const long long S = std::min(w / 6, 16LL);
        const long long Q = h * h / 4;
        if (S <= 0 || Q <= 0)
            break;
        for (int r = 0; r < h; ++r) {
            const long long g = r - h / 2;
            const long long I = ((g * S) * g) / Q;
            const long long M = I + w / 2 - S;
            for (int x = 0; x < w; ++x) {
                long long v = at(r, x);
                // The right bevel: with w = 100, S = 16 and I = 0 it covers columns 85 to 99,
                // where the value falls from A + 120 to A + 8.
                if (x - w / 2 > M)
                    v = A + (w - x) * 128 / S;
                // The left bevel: in the same case it covers columns 0 to 15, from 255 - A down to
                // 135 - A.
                if (I + x - S < 0)
                    v = (255 - A) - x * 128 / S;
                at(r, x) = store(v + Noise(A) - A);
            }
        }
        break;
    }
    case EFFECT_METAL: {
        // The strokes are drawn on index 0 and the last loop adds the shading to whatever is
        // there, so old contents must be cleared first.
        dib.FillIndices(0);
        const long long m = std::min(w, h);
        if (w <= 0 || h <= 0 || w > 32767 || h > 32767)
            break;
        // Scatters 200 pairs of diagonal strokes, each with a random start, an index of 0 to 40
        // and a length below half the shorter side.
        for (int s = 0; s < 200; ++s) {
            const int x0 = std::rand() / (32767 / w);
            const int y0 = std::rand() / (32767 / h);
            const int L = (std::rand() / (32767 / m)) / 2;
            const BYTE index = static_cast<BYTE>(std::rand() / 819);
            for (int k = 0; k < L; ++k) {
                if (x0 - k > 0 && y0 + k < h)
                    dib.PutIndex(x0 - k, y0 + k, index);
                if (x0 + k < w && y0 - k > 0)
                    dib.PutIndex(w - x0 + k, y0 - k, index);
            }
        }
        // Holds back 40 levels for the strokes. With A = 10, D is 235 and E is 97, so stroke, both
        // ramps and noise reach at most 40 + 97 + 97 + 20 = 254.
        const int E = (D - 40) / 2;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                at(r, x) = store(at(r, x) + E * (w - x) / w + r * E / h + Noise(A));
        break;
    }
    default: break;
    }
}

// --- frames and lines --------------------------------------------------------

void CPPDrawManager::FrameRectangle(HDC hdc, int left, int top, int right, int bottom, COLORREF colourTopLeft,
                                    COLORREF colourBottomRight, int style, int width)
{
    if (style == PEN_NULL || width <= 0)
        return;
    HPEN pen = CreatePen(PenStyleOf(style), width, colourTopLeft);
    if (!pen)
        return;
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    // A wide pen is centred on its path, so the path moves in by half the width: at width 3, a
    // line at left + 1 covers left to left + 2.
    const int hw = width / 2;
    // The inner line of a double frame lies two widths further in, which leaves a gap of one width
    // between the two.
    const int c = 2 * width;
    const bool dbl = style == PEN_DOUBLE;

    POINT topLeft[3] = {{left + hw, bottom - hw}, {left + hw, top + hw}, {right - hw, top + hw}};
    Polyline(hdc, topLeft, 3);
    if (dbl) {
        POINT inner[3] = {
            {left + hw + c, bottom - hw - c}, {left + hw + c, top + hw + c}, {right - hw - c, top + hw + c}};
        Polyline(hdc, inner, 3);
    }
    HPEN second = nullptr;
    if (colourBottomRight != colourTopLeft) {
        // If this pen can't be made, the first one stays selected and the frame is drawn in one
        // colour.
        second = CreatePen(PenStyleOf(style), width, colourBottomRight);
        if (second)
            SelectObject(hdc, second);
    }
    // Starts at the top right and ends at the bottom left. It is drawn second, so its colour wins
    // at those two shared corners.
    POINT bottomRight[3] = {{right - hw, top + hw}, {right - hw, bottom - hw}, {left + hw, bottom - hw}};
    Polyline(hdc, bottomRight, 3);
    if (dbl) {
        POINT inner[3] = {
            {right - hw - c, top + hw + c}, {right - hw - c, bottom - hw - c}, {left + hw + c, bottom - hw - c}};
        Polyline(hdc, inner, 3);
    }
    // Both pens must be out of the DC before they are deleted, so the caller's pen goes back
    // first.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    if (second)
        DeleteObject(second);
}

void CPPDrawManager::StrokeLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour, int style, int width)
{
    if (style == PEN_NULL || width <= 0)
        return;
    HPEN pen = CreatePen(PenStyleOf(style), width, colour);
    if (!pen)
        return;
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    MoveToEx(hdc, x1, y1, nullptr);
    // LineTo stops short of its end point and moves the DC's current position, which isn't
    // restored.
    LineTo(hdc, x2, y2);
    if (style == PEN_DOUBLE) {
        const int c = 2 * width;
        // A vertical line gets no downward shift, since that would only slide the copy along
        // itself.
        if (x1 != x2) {
            y1 += c;
            y2 += c;
        }
        // A horizontal line is repeated below alone; a vertical one to the right; a slanted one is
        // moved both right and down.
        if (y1 == y2) {
            MoveToEx(hdc, x1, y1, nullptr);
            LineTo(hdc, x2, y2);
        } else {
            MoveToEx(hdc, x1 + c, y1, nullptr);
            LineTo(hdc, x2 + c, y2);
        }
    }
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}

// --- blits ---------------------------------------------------------------------

void CPPDrawManager::TileCopy(HDC destDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY,
                              int tileWidth, int tileHeight)
{
    // A zero step would keep the loops below from ever ending.
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    // Tiles start at (x, y), and the last column and row are cut to fit: a width of 25 with tiles
    // of 10 gives 10, 10 and 5. Cut tiles keep their top left part.
    for (int tx = x; tx < x + width; tx += tileWidth)
        for (int ty = y; ty < y + height; ty += tileHeight)
            BitBlt(destDC, tx, ty, std::min(tx + tileWidth, x + width) - tx, std::min(ty + tileHeight, y + height) - ty,
                   srcDC, srcX, srcY, SRCCOPY);
}

void CPPDrawManager::BlendBlit(HDC destDC, int x, int y, int cx, int cy, HDC srcDC, int srcX, int srcY,
                               int opacityPercent)
{
    // Full opacity needs no reading of the destination, so it skips both copies.
    if (opacityPercent >= 100) {
        BitBlt(destDC, x, y, cx, cy, srcDC, srcX, srcY, SRCCOPY);
        return;
    }
    // Both copies have the same size and row order, so index i is the same place in each.
    Dib32 src, dst;
    if (!CopyRegion(src, srcDC, srcX, srcY, cx, cy) || !CopyRegion(dst, destDC, x, y, cx, cy))
        return;
    const double p = opacityPercent / 100.0;
    for (size_t i = 0, n = dst.Count(); i < n; ++i)
        dst.bits[i] = MixColors(src.bits[i], p, dst.bits[i], 1.0 - p);
    PutRegion(destDC, x, y, dst);
}

void CPPDrawManager::AlphaBlit(HDC destDC, int x, int y, int cx, int cy, HDC srcDC, int srcX, int srcY)
{
    Dib32 src, dst;
    if (!CopyRegion(src, srcDC, srcX, srcY, cx, cy) || !CopyRegion(dst, destDC, x, y, cx, cy))
        return;
    for (size_t i = 0, n = dst.Count(); i < n; ++i) {
        // The top byte is the alpha. The source colour is multiplied by it here, so the bitmap
        // must hold colours that aren't premultiplied: 255 replaces the destination and 0 leaves
        // its colour.
        const double a = (src.bits[i] >> 24) / 255.0;
        dst.bits[i] = MixColors(src.bits[i], a, dst.bits[i], 1.0 - a);
    }
    PutRegion(destDC, x, y, dst);
}

// --- shadows -------------------------------------------------------------------

namespace {

// Box-blurs the blue bytes of `mask` (cx x cy) with a depthX x depthY window,
// counting everything outside the mask as 255, and gives one factor in 0..1
// per pixel.
void BlurMask(int cx, int cy, const DWORD* mask, int depthX, int depthY, std::vector<double>& values)
{
    // The window is centred for an odd depth, and both depths must be at least 1. With cx = 10 and
    // depthX = 5, the grid is 14 wide and the mask fills columns 2 to 11.
    const int padX = depthX / 2, padY = depthY / 2;
    const int W = cx + depthX - 1, H = cy + depthY - 1;
    std::vector<double> grid(static_cast<size_t>(W) * H, 255.0);
    for (int r = 0; r < cy; ++r)
        for (int c = 0; c < cx; ++c)
            grid[static_cast<size_t>(r + padY) * W + (c + padX)] = mask[static_cast<size_t>(r) * cx + c] & 0xFF;
    // Running sums of depthX columns, then of depthY rows.
    std::vector<double> rows(static_cast<size_t>(H) * cx, 0.0);
    for (int r = 0; r < H; ++r) {
        double sum = 0;
        for (int k = 0; k < depthX; ++k)
            sum += grid[static_cast<size_t>(r) * W + k];
        // Slides the window by adding the column that enters and taking off the one that leaves,
        // so the cost per pixel doesn't grow with the depth. After the last pixel there is no
        // column left to add, hence the test.
        for (int c = 0; c < cx; ++c) {
            rows[static_cast<size_t>(r) * cx + c] = sum;
            if (c + depthX < W)
                sum += grid[static_cast<size_t>(r) * W + c + depthX] - grid[static_cast<size_t>(r) * W + c];
        }
    }
    values.assign(static_cast<size_t>(cx) * cy, 1.0);
    // The sum of an all-white window, so white gives 1 and black 0. If 10 of the 25 cells in a 5 x
    // 5 window are black, the factor is 0.6.
    const double scale = static_cast<double>(depthX) * depthY * 255.0;
    for (int c = 0; c < cx; ++c) {
        double sum = 0;
        for (int k = 0; k < depthY; ++k)
            sum += rows[static_cast<size_t>(k) * cx + c];
        for (int r = 0; r < cy; ++r) {
            values[static_cast<size_t>(r) * cx + c] = sum / scale;
            if (r + depthY < H)
                sum += rows[static_cast<size_t>(r + depthY) * cx + c] - rows[static_cast<size_t>(r) * cx + c];
        }
    }
}

}  // namespace

// The low byte of a mask pixel is a brightness factor: 255 leaves the destination alone, 0 makes
// it black. The mask's other channels aren't used, so the shadow darkens without tinting.
void CPPDrawManager::CastShadow(HDC destDC, int x, int y, int cx, int cy, HBITMAP mask, BOOL soft, int depthX,
                                int depthY)
{
    if (cx <= 0 || cy <= 0 || !mask)
        return;
    Dib32 maskDib;
    if (!maskDib.Create(destDC, cx, cy))
        return;
    {
        // The scope releases `mask` and the DIB from their DCs before the pixels are used; the
        // caller may delete the mask as soon as this returns.
        MemDC target(destDC), source(destDC);
        if (!target.Select(maskDib.bitmap) || !source.Select(mask))
            return;
        if (soft) {
            // White is "no shadow", so the margin around the shrunken mask starts out neutral.
            PatBlt(target.dc, 0, 0, cx, cy, WHITENESS);
            // An odd depth gives the blur window a centre pixel: 4 becomes 5.
            if (depthX % 2 == 0)
                ++depthX;
            if (depthY % 2 == 0)
                ++depthY;
            const SIZE size = BitmapSize(mask);
            // The mask shrinks by the depth so that the blur can spread and still fit in cx by cy.
            // With cx = 40 and a depth of 5, it fills 35 columns from column 2. If nothing is
            // left, the mask stays white and no shadow shows.
            if (cx - depthX > 0 && cy - depthY > 0) {
                SetStretchBltMode(target.dc, COLORONCOLOR);
                StretchBlt(target.dc, depthX / 2, depthY / 2, cx - depthX, cy - depthY, source.dc, 0, 0, size.cx,
                           size.cy, SRCCOPY);
            }
        } else {
            BitBlt(target.dc, 0, 0, cx, cy, source.dc, 0, 0, SRCCOPY);
        }
        GdiFlush();
    }
    Dib32 dest;
    if (!CopyRegion(dest, destDC, x, y, cx, cy))
        return;
    if (soft) {
        std::vector<double> values;
        BlurMask(cx, cy, maskDib.bits, depthX, depthY, values);
        for (size_t i = 0, n = dest.Count(); i < n; ++i)
            dest.bits[i] = Darken(dest.bits[i], values[i]);
    } else {
        for (size_t i = 0, n = dest.Count(); i < n; ++i)
            dest.bits[i] = Darken(dest.bits[i], (maskDib.bits[i] & 0xFF) / 255.0);
    }
    PutRegion(destDC, x, y, dest);
}

// --- images ----------------------------------------------------------------------

HBITMAP CPPDrawManager::MakeEffectBitmap(HBITMAP bitmap, int cx, int cy, DWORD flags, BOOL useMask, COLORREF maskColour,
                                         COLORREF newColour)
{
    if (!bitmap || cx <= 0 || cy <= 0)
        return nullptr;
    ScreenDC screen;
    if (!screen.dc)
        return nullptr;
    Dib32 dib;
    if (!dib.Create(screen.dc, cx, cy))
        return nullptr;
    {
        MemDC target(screen.dc), source(screen.dc);
        if (!target.Select(dib.bitmap) || !source.Select(bitmap))
            return nullptr;
        // Copies at 1:1, so the caller must have sized the bitmap already. From a monochrome
        // bitmap, a new DC's default colours turn 0 bits black and 1 bits white.
        BitBlt(target.dc, 0, 0, cx, cy, source.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
    const DWORD maskPixel = ToPixel(maskColour);
    const DWORD newPixel = ToPixel(newColour);
    for (size_t i = 0, n = dib.Count(); i < n; ++i) {
        const DWORD d = dib.bits[i];
        // Set here but never cleared: the drawing methods reset it before they start and read it
        // after their copies are made.
        if (d & 0xFF000000)
            m_alphaSeen = TRUE;
        DWORD e;
        // Compares all 32 bits, so a pixel of the mask colour with a different top byte isn't
        // masked.
        if (useMask && d == maskPixel) {
            e = 0;
        } else {
            // The effects apply in this order, each to the result of the last: a channel of 200
            // darkened and then lightened goes to 150, then 187. Monochrome comes last and
            // replaces whatever the others gave.
            e = d & 0x00FFFFFF;
            if (flags & IMAGE_FX_GRAY)
                e = GrayOf(e);
            if (flags & IMAGE_FX_DARKEN)
                e = Darken(e, 0.75);
            if (flags & IMAGE_FX_LIGHTEN)
                e = Lighten(e, 0.25);
            if (flags & IMAGE_FX_MONOCHROME)
                e = newPixel;
        }
        // Inversion also reaches masked pixels, turning their 0 into white; the AND and shadow
        // masks depend on this. The source's alpha is kept.
        dib.bits[i] = (d & 0xFF000000) | ((flags & IMAGE_FX_INVERT) ? InvertColor(e) : (e & 0x00FFFFFF));
    }
    // The caller owns the result and must delete it.
    return dib.Detach();
}

namespace {

// Draws an image at (x, y) either through its alpha or through an AND mask.
void PutImage(CPPDrawManager& dm, HDC hdc, int x, int y, int cx, int cy, HBITMAP image, HBITMAP andMask, bool alpha,
              bool monochromeMask)
{
    MemDC src(hdc);
    if (alpha) {
        if (src.Select(image))
            dm.AlphaBlit(hdc, x, y, cx, cy, src.dc, 0, 0);
        return;
    }
    // A monochrome source takes the destination's text colour for its 0 bits. It has to be black
    // there for the AND to clear those pixels.
    COLORREF oldText = 0;
    if (monochromeMask)
        oldText = SetTextColor(hdc, RGB(0, 0, 0));
    // The AND blacks out the image's shape and keeps the rest; the OR then fills the shape. This
    // needs an image that is black wherever the mask is white.
    if (src.Select(andMask))
        BitBlt(hdc, x, y, cx, cy, src.dc, 0, 0, SRCAND);
    if (src.Select(image))
        BitBlt(hdc, x, y, cx, cy, src.dc, 0, 0, SRCPAINT);
    if (monochromeMask)
        SetTextColor(hdc, oldText);
}

}  // namespace

void CPPDrawManager::DrawBitmapImage(HDC hdc, int x, int y, int cx, int cy, HBITMAP bitmap, BOOL useMask,
                                     COLORREF maskColour, DWORD effects, BOOL shadow, int shadowDx, int shadowDy,
                                     int depthX, int depthY, COLORREF shadowColour)
{
    // Clears what an earlier draw left, since the flag is kept in the object.
    m_alphaSeen = FALSE;
    if (!bitmap || cx <= 0 || cy <= 0)
        return;
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // The sized copy is a 32-bit DIB so that an alpha channel survives it.
    Dib32 sized;
    if (!sized.Create(hdc, cx, cy))
        return;
    {
        MemDC target(hdc), source(hdc);
        if (!target.Select(sized.bitmap) || !source.Select(bitmap))
            return;
        if (size.cx == cx && size.cy == cy) {
            BitBlt(target.dc, 0, 0, cx, cy, source.dc, 0, 0, SRCCOPY);
        } else {
            SetStretchBltMode(target.dc, COLORONCOLOR);
            StretchBlt(target.dc, 0, 0, cx, cy, source.dc, 0, 0, size.cx, size.cy, SRCCOPY);
        }
        GdiFlush();
    }
    // Unmasked pixels become white and are inverted to black; masked ones go from 0 to white. That
    // makes a mask that is black over the image and white around it.
    HBITMAP andMask = MakeEffectBitmap(sized.bitmap, cx, cy, IMAGE_FX_MONOCHROME | IMAGE_FX_INVERT, useMask, maskColour,
                                       RGB(255, 255, 255));
    HBITMAP image = MakeEffectBitmap(sized.bitmap, cx, cy, effects, useMask, maskColour, shadowColour);
    if (andMask && image) {
        if (shadow) {
            if (effects & (IMAGE_FX_SHADOW | IMAGE_FX_SOFT_SHADOW)) {
                // The colour is inverted going in and again by the flag, so the image area ends up
                // in the shadow colour on white. A grey of 128 then darkens by 128 / 255, about
                // half.
                HBITMAP shadowMask =
                    MakeEffectBitmap(sized.bitmap, cx, cy, IMAGE_FX_MONOCHROME | IMAGE_FX_INVERT, useMask, maskColour,
                                     ToColorRef(InvertColor(ToPixel(shadowColour))));
                if (shadowMask) {
                    CastShadow(hdc, x + shadowDx, y + shadowDy, cx, cy, shadowMask,
                               (effects & IMAGE_FX_SOFT_SHADOW) != 0, depthX, depthY);
                    DeleteObject(shadowMask);
                }
            } else {
                // Without a shadow effect, the offset moves the image itself.
                x += shadowDx;
                y += shadowDy;
            }
        }
        // Drawn after the shadow so that it covers the part they share.
        PutImage(*this, hdc, x, y, cx, cy, image, andMask, m_alphaSeen != FALSE, false);
    }
    if (andMask)
        DeleteObject(andMask);
    if (image)
        DeleteObject(image);
}

void CPPDrawManager::DrawIconImage(HDC hdc, int x, int y, int cx, int cy, HICON icon, DWORD effects, BOOL shadow,
                                   int shadowDx, int shadowDy, int depthX, int depthY, COLORREF shadowColour)
{
    m_alphaSeen = FALSE;
    if (!icon || cx <= 0 || cy <= 0)
        return;
    const SIZE size = IconSize(icon);
    // Either branch makes a new icon, so it can be destroyed below without touching the caller's.
    HICON copy = (size.cx == cx && size.cy == cy) ? CopyIcon(icon) : ResizeIcon(icon, cx, cy);
    if (!copy)
        return;
    // GetIconInfo creates new bitmaps for the colour and the mask, which are deleted at the end.
    ICONINFO info = {};
    if (!GetIconInfo(copy, &info)) {
        DestroyIcon(copy);
        return;
    }
    // The icon's mask is white where the background shows through, so masking out white leaves the
    // silhouette. A monochrome image is that silhouette in `shadowColour`; otherwise the colour
    // bitmap is used.
    const COLORREF white = RGB(255, 255, 255);
    HBITMAP image = (effects & IMAGE_FX_MONOCHROME)
                        ? MakeEffectBitmap(info.hbmMask, cx, cy, effects, TRUE, white, shadowColour)
                        : MakeEffectBitmap(info.hbmColor, cx, cy, effects, TRUE, RGB(0, 0, 0), shadowColour);
    if (image) {
        if (shadow) {
            if (effects & (IMAGE_FX_SHADOW | IMAGE_FX_SOFT_SHADOW)) {
                HBITMAP shadowMask = MakeEffectBitmap(info.hbmMask, cx, cy, IMAGE_FX_MONOCHROME | IMAGE_FX_INVERT, TRUE,
                                                      white, ToColorRef(InvertColor(ToPixel(shadowColour))));
                if (shadowMask) {
                    CastShadow(hdc, x + shadowDx, y + shadowDy, cx, cy, shadowMask,
                               (effects & IMAGE_FX_SOFT_SHADOW) != 0, depthX, depthY);
                    DeleteObject(shadowMask);
                }
            } else {
                x += shadowDx;
                y += shadowDy;
            }
        }
        // The icon's own mask is used for the AND, hence the monochrome flag.
        PutImage(*this, hdc, x, y, cx, cy, image, info.hbmMask, m_alphaSeen != FALSE, true);
        DeleteObject(image);
    }
    DestroyIcon(copy);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
}

void CPPDrawManager::DrawImageCell(HDC hdc, int x, int y, int cx, int cy, HBITMAP stripBitmap, int index, int cellCx,
                                   int cellCy, BOOL useMask, COLORREF maskColour, DWORD effects, BOOL shadow,
                                   int shadowDx, int shadowDy, int depthX, int depthY, COLORREF shadowColour)
{
    if (!stripBitmap || cellCx <= 0 || cellCy <= 0 || index < 0)
        return;
    const SIZE size = BitmapSize(stripBitmap);
    // Partial cells at the right or bottom don't count. A 64 x 32 strip with 16 x 16 cells has 4
    // columns and 2 rows, so indices 0 to 7 are accepted.
    const int columns = size.cx / cellCx, rows = size.cy / cellCy;
    if (columns <= 0 || rows <= 0 || index >= columns * rows)
        return;
    Dib32 cell;
    if (!cell.Create(hdc, cellCx, cellCy))
        return;
    {
        MemDC target(hdc), source(hdc);
        if (!target.Select(cell.bitmap) || !source.Select(stripBitmap))
            return;
        // Cells are numbered row by row: with 4 columns, index 5 is column 1 of row 1, at (16,
        // 16).
        BitBlt(target.dc, 0, 0, cellCx, cellCy, source.dc, (index % columns) * cellCx, (index / columns) * cellCy,
               SRCCOPY);
        GdiFlush();
    }
    // The cell is out of its DC by now, so it can be selected again there. It is scaled from the
    // cell size to cx by cy on the way.
    DrawBitmapImage(hdc, x, y, cx, cy, cell.bitmap, useMask, maskColour, effects, shadow, shadowDx, shadowDy, depthX,
                    depthY, shadowColour);
}

// --- sizes -----------------------------------------------------------------------

SIZE CPPDrawManager::IconSize(HICON icon)
{
    SIZE size = {0, 0};
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info))
        return size;
    // An icon's hotspot is its centre, so doubling it gives the size: 16 means 32.
    size.cx = static_cast<LONG>(info.xHotspot * 2);
    size.cy = static_cast<LONG>(info.yHotspot * 2);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

SIZE CPPDrawManager::BitmapSize(HBITMAP bitmap)
{
    SIZE size = {0, 0};
    BITMAP bm = {};
    // GetObjectW returns 0 on failure, which leaves the size at 0 x 0; callers treat that as
    // nothing to draw.
    if (bitmap && GetObjectW(bitmap, sizeof(bm), &bm)) {
        size.cx = bm.bmWidth;
        size.cy = bm.bmHeight;
    }
    return size;
}

// Returns a new icon that the caller must destroy, or null on failure.
HICON CPPDrawManager::ResizeIcon(HICON icon, int cx, int cy)
{
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info))
        return nullptr;
    const SIZE from = IconSize(icon);
    HICON result = nullptr;
    HBITMAP newColour = nullptr, newMask = nullptr;
    ScreenDC screen;
    if (screen.dc && cx > 0 && cy > 0) {
        MemDC source(screen.dc), target(screen.dc);
        auto stretch = [&](HBITMAP src) -> HBITMAP {
            BITMAP bm = {};
            if (!src || !GetObjectW(src, sizeof(bm), &bm))
                return nullptr;
            // Keeps the source's planes and depth, so the mask stays 1-bit and a 32-bit colour
            // bitmap keeps its top byte.
            HBITMAP out = CreateBitmap(cx, cy, bm.bmPlanes, bm.bmBitsPixel, nullptr);
            if (!out)
                return nullptr;
            if (source.Select(src) && target.Select(out)) {
                SetStretchBltMode(target.dc, COLORONCOLOR);
                StretchBlt(target.dc, 0, 0, cx, cy, source.dc, 0, 0, from.cx, from.cy, SRCCOPY);
            }
            return out;
        };
        if (source.dc && target.dc) {
            newColour = stretch(info.hbmColor);
            newMask = stretch(info.hbmMask);
            // Deselect before the icon is built from them.
            if (source.old) {
                SelectObject(source.dc, source.old);
                // Cleared so that the destructor doesn't select it a second time.
                source.old = nullptr;
            }
            if (target.old) {
                SelectObject(target.dc, target.old);
                target.old = nullptr;
            }
            // An icon can't be built without a mask, whereas a null colour bitmap is allowed.
            if (newMask) {
                ICONINFO made = {};
                made.fIcon = TRUE;
                made.hbmColor = newColour;
                made.hbmMask = newMask;
                result = CreateIconIndirect(&made);
            }
        }
    }
    // CreateIconIndirect copies its bitmaps, so these can go whether or not it succeeded.
    if (newColour)
        DeleteObject(newColour);
    if (newMask)
        DeleteObject(newMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return result;
}
