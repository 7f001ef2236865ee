// The drawing manager against values computed here from the rules it follows.
#include "widgets/tooltip/PPDrawManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "widgets/tests/Canvas.h"

namespace {

using DM = CPPDrawManager;

// Packs channels as 0x00RRGGBB, the layout of a 32-bit DIB pixel, with red and blue swapped
// compared to a COLORREF. Px(1, 2, 3) is 0x010203. Arguments must be within 0..255, or they spill
// into the neighbouring channel.
DWORD Px(int r, int g, int b)
{
    return (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b);
}
// R, G and B take a Px value apart again, for comparisons that allow a tolerance per channel.
int R(DWORD p)
{
    return (p >> 16) & 0xFF;
}
int G(DWORD p)
{
    return (p >> 8) & 0xFF;
}
int B(DWORD p)
{
    return p & 0xFF;
}

// Colour of the band that covers offset `pos` of a gradient of `extent`
// pixels: the last band with a positive extent whose span holds pos.
DWORD BandAt(COLORREF from, COLORREF to, int extent, int pos)
{
    int band = -1;
    for (int l = 0; l < 64; ++l) {
        // Integer spans leave some bands empty when extent is below 64. With extent 10, bands 0 to
        // 5 span 0..0, and band 6 spans 60 >> 6 = 0 to 70 >> 6 = 1, so it colours pixel 0.
        const int s = (l * extent) >> 6, e = ((l + 1) * extent) >> 6;
        if (e > s && pos >= s && pos < e)
            band = l;
    }
    // No band holds pos. The value returned has its top byte set, which no colour built by Px from
    // valid channels has.
    if (band < 0)
        return 0xFFFFFFFF;
    // A mix in 64ths, rounded down: from 255 to 0, band 16 gives (255 * 48) >> 6 = 191. Band 63
    // still holds one part of the start colour.
    auto ch = [band](int f, int t) { return (f * (64 - band) + t * band) >> 6; };
    return Px(ch(GetRValue(from), GetRValue(to)), ch(GetGValue(from), GetGValue(to)),
              ch(GetBValue(from), GetBValue(to)));
}

}  // namespace

TEST(DrawManagerColours, ArithmeticFollowsTheChannelRules)
{
    // Gray: trunc(0.299 R + 0.587 G + 0.114 B) in every channel.
    EXPECT_EQ(DM::GrayOf(Px(255, 0, 0)), Px(76, 76, 76));
    EXPECT_EQ(DM::GrayOf(Px(0, 255, 0)), Px(149, 149, 149));
    EXPECT_EQ(DM::GrayOf(Px(0, 0, 255)), Px(29, 29, 29));
    // 0.299 * 16 + 0.587 * 32 + 0.114 * 48 = 29.04, cut to 29.
    EXPECT_EQ(DM::GrayOf(0xFF102030), Px(29, 29, 29)) << "the top byte is dropped";

    // Products are cut, not rounded: 51 * 0.5 = 25.5 becomes 25.
    EXPECT_EQ(DM::Darken(Px(200, 100, 51), 0.5), Px(100, 50, 25));
    EXPECT_EQ(DM::Darken(0xAB00FF00, 0.0), 0u) << "factor 0 blackens and clears the top byte";
    // Darken works for factors from 0 up to but not including 1. Outside that range the input
    // comes back whole, while a factor in range also clears the top byte.
    EXPECT_EQ(DM::Darken(0xAB123456, 1.0), 0xAB123456u) << "factor 1 is out of range: unchanged, top byte too";
    EXPECT_EQ(DM::Darken(0x00123456, -0.1), 0x00123456u);

    // Lighten multiplies by 1 + factor: 100 * 1.25 = 125, 200 * 1.25 = 250, and 10 * 1.25 = 12.5
    // is cut to 12.
    EXPECT_EQ(DM::Lighten(Px(100, 200, 10), 0.25), Px(125, 250, 12));
    EXPECT_EQ(DM::Lighten(Px(250, 250, 250), 1.0), Px(255, 255, 255)) << "clamped at 255";
    EXPECT_EQ(DM::Lighten(0xAB123456, 0.0), 0xAB123456u) << "factor 0 is out of range";

    // Each channel is a weighted sum: red 200 * 0.25 + 0 * 0.75 = 50, blue 0 * 0.25 + 200 * 0.75 =
    // 150.
    EXPECT_EQ(DM::MixColors(Px(200, 100, 0), 0.25, Px(0, 100, 200), 0.75), Px(50, 100, 150));
    EXPECT_EQ(DM::InvertColor(0xFF102030), Px(0xEF, 0xDF, 0xCF));

    EXPECT_EQ(DM::ToPixel(RGB(1, 2, 3)), Px(1, 2, 3));
    EXPECT_EQ(DM::ToColorRef(Px(1, 2, 3)), RGB(1, 2, 3));
}

TEST(DrawManagerGradients, SixtyFourBandsBlackToWhite)
{
    Canvas c(64, 4);
    DM dm;
    dm.PaintGradientBands(c.dc(), RECT{0, 0, 64, 4}, RGB(0, 0, 0), RGB(255, 255, 255), TRUE);
    for (int x = 0; x < 64; ++x) {
        // At width 64 every band is one pixel wide, so x is also the band number: x = 1 gives 255
        // >> 6 = 3, x = 63 gives 16065 >> 6 = 251.
        const int v = (255 * x) >> 6;
        ASSERT_EQ(c.Pixel(x, 0), Px(v, v, v)) << "x=" << x;
        ASSERT_EQ(c.Pixel(x, 3), Px(v, v, v)) << "x=" << x;
    }
    EXPECT_EQ(c.Pixel(63, 2), Px(251, 251, 251)) << "the last band is never the pure end colour";
}

TEST(DrawManagerGradients, NarrowRectanglesSkipEmptyBands)
{
    // At width 32 every second band is empty and pixel x shows band 2x + 1. At width 1 just band
    // 63 has an extent, so the single pixel is (251, 126, 63).
    for (int width : {32, 10, 1}) {
        Canvas c(width + 4, 3, RGB(9, 9, 9));
        DM dm;
        dm.PaintGradientBands(c.dc(), RECT{2, 0, 2 + width, 3}, RGB(0, 0, 0), RGB(255, 128, 64), TRUE);
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(c.Pixel(2 + x, 1), BandAt(RGB(0, 0, 0), RGB(255, 128, 64), width, x))
                << "width " << width << " x " << x;
        // The canvas has two spare columns on each side; the ones next to the rectangle must keep
        // their colour, which shows that rounding does not push a band outside.
        EXPECT_EQ(c.Pixel(1, 1), Px(9, 9, 9));
        EXPECT_EQ(c.Pixel(2 + width, 1), Px(9, 9, 9));
    }
}

TEST(DrawManagerGradients, EffectsSplitAtTheMiddle)
{
    const COLORREF b = RGB(255, 0, 0), m = RGB(0, 255, 0), e = RGB(0, 0, 255);
    // One expectation per effect. When halves is false, f1 and t1 span the whole extent and the
    // second pair is ignored.
    struct Case {
        int effect;
        bool horizontal;
        // first half from/to, second half from/to
        COLORREF f1, t1, f2, t2;
        bool halves;
    } cases[] = {
        {DM::EFFECT_HGRADIENT, true, b, e, 0, 0, false}, {DM::EFFECT_VGRADIENT, false, b, e, 0, 0, false},
        {DM::EFFECT_HCGRADIENT, true, b, e, e, b, true}, {DM::EFFECT_VCGRADIENT, false, b, e, e, b, true},
        {DM::EFFECT_3HGRADIENT, true, b, m, m, e, true}, {DM::EFFECT_3VGRADIENT, false, b, m, m, e, true},
    };
    for (const Case& k : cases) {
        Canvas c(101, 101);
        DM dm;
        const RECT r{0, 0, 101, 101};  // odd size: halves of 50 and 51
        dm.PaintBackground(c.dc(), k.effect, r, b, m, e, 5, 0);
        // The middle is 101 / 2 = 50. Pixels 0 to 49 follow a gradient of extent 50, pixels 50 to
        // 100 one of extent 51 that starts again at offset 0. The cross coordinate 7 is arbitrary,
        // as the colour does not change along a band.
        for (int i = 0; i < 101; ++i) {
            DWORD want;
            if (!k.halves)
                want = BandAt(k.f1, k.t1, 101, i);
            else if (i < 50)
                want = BandAt(k.f1, k.t1, 50, i);
            else
                want = BandAt(k.f2, k.t2, 51, i - 50);
            const DWORD got = k.horizontal ? c.Pixel(i, 7) : c.Pixel(7, i);
            ASSERT_EQ(got, want) << "effect " << k.effect << " at " << i;
        }
    }
}

TEST(DrawManagerGradients, UnknownEffectsFillWithTheBeginColour)
{
    for (int effect : {0, 16, -1, 99}) {
        Canvas c(8, 8);
        DM dm;
        // Right and bottom are exclusive: (6, 6) is the last filled pixel and (7, 7) keeps the
        // canvas's white.
        dm.PaintBackground(c.dc(), effect, RECT{1, 1, 7, 7}, RGB(10, 20, 30), RGB(0, 0, 0), RGB(0, 0, 0), 5, 0);
        EXPECT_EQ(c.Pixel(1, 1), Px(10, 20, 30));
        EXPECT_EQ(c.Pixel(6, 6), Px(10, 20, 30));
        EXPECT_EQ(c.Pixel(7, 7), Px(255, 255, 255));
    }
}

namespace {

// The first n values of rand() after srand(seed).
std::vector<int> RandSequence(unsigned seed, size_t n)
{
    // This reseeds the shared generator and leaves it n values further on. A caller that wants the
    // painting code to see the same values must call srand again with the same seed.
    std::srand(seed);
    std::vector<int> v(n);
    for (int& x : v)
        x = std::rand();
    return v;
}

// The expected palette, two ramps that meet at the mid colour. Index 0 is the pure end colour and
// index 255 the pure begin colour, so low indices mean end, not begin.
DWORD PaletteColour(COLORREF begin, COLORREF mid, COLORREF end, int i)
{
    // The weights add up to 128 and the result is cut. From 0 to 90, weight 127 gives 90 * 127 /
    // 128 = 89, so index 127 falls just short of the mid colour.
    auto mixCh = [](int a, int b, int w) { return (a * (128 - w) + b * w) / 128; };
    if (i <= 127)
        return Px(mixCh(GetRValue(end), GetRValue(mid), i), mixCh(GetGValue(end), GetGValue(mid), i),
                  mixCh(GetBValue(end), GetBValue(mid), i));
    // Runs from 1 to 128 for indices 128 to 255, so the last index reaches begin exactly.
    const int j = i - 127;
    return Px(mixCh(GetRValue(mid), GetRValue(begin), j), mixCh(GetGValue(mid), GetGValue(begin), j),
              mixCh(GetBValue(mid), GetBValue(begin), j));
}

}  // namespace

TEST(DrawManagerTextures, HShadeAtGranularityZeroCountsRowsFromTheBottom)
{
    // With 255 rows the shade climbs by one index per row, so the expected index is simply the row
    // number.
    const int w = 3, h = 255;
    // With granularity 0 the noise term is rand() / 32767, 1 only for 32767.
    const unsigned seed = 7;
    // A guard on the test's own assumption: a value of 32767 would add noise to a pixel and break
    // the exact comparison. One value per pixel is checked.
    for (int v : RandSequence(seed, w * h))
        ASSERT_LT(v, 32767) << "pick another seed";
    // Restarts the sequence that the loop above used up, so the painting draws the values just
    // checked.
    std::srand(seed);
    const COLORREF begin = RGB(250, 200, 100), mid = RGB(90, 90, 90), end = RGB(0, 40, 80);
    Canvas c(w, h);
    DM dm;
    dm.PaintBackground(c.dc(), DM::EFFECT_HSHADE, RECT{0, 0, w, h}, begin, mid, end, 0, 0);
    // Read after painting, since the call fills the work DIB. Memory row 0 is the bottom row of
    // the picture, and rows are RowStride() bytes apart, 4 for this width of 3.
    const BYTE* idx = dm.WorkDib().PixelData();
    const int stride = dm.WorkDib().RowStride();
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(idx[r * stride + x], r) << "row " << r;
            // Row r from the bottom is canvas row h - 1 - r.
            ASSERT_EQ(c.Pixel(x, h - 1 - r), PaletteColour(begin, mid, end, r)) << "row " << r;
        }
    EXPECT_EQ(c.Pixel(0, h - 1), Canvas::ToPixel(end));
}

TEST(DrawManagerTextures, IndexFormulas)
{
    // Granularity 0 with a seed whose first values stay below 32767: N = 0.
    const int w = 40, h = 30, A = 0, D = 255;
    const unsigned seed = 11;
    // Checks enough values for two draws per pixel.
    for (int v : RandSequence(seed, 2 * w * h))
        ASSERT_LT(v, 32767) << "pick another seed";
    // A cubic curve in integers, flat near 0 and steep at the ends: C(0) = 0, C(-127) = -125,
    // C(128) = 128. The division is done in two cuts, and the order matters for matching results
    // to the last unit.
    auto C = [](int f) { return (f * f * f / 128) / 128; };
    struct Case {
        int effect;
        int (*dummy)();
    };
    // The expected index before it is cut to a byte, with r counted from the bottom. The
    // horizontal term uses w - x, which runs from w down to 1, so these textures fall from left to
    // right and do not reach the zero end.
    auto expect = [&](int effect, int r, int x) -> int {
        switch (effect) {
        case DM::EFFECT_NOISE: return 128 - A;
        case DM::EFFECT_DIAGSHADE: return (D / 2) * (w - x) / w + r * (D / 2) / h;
        case DM::EFFECT_VSHADE: return D * (w - x) / w;
        case DM::EFFECT_HBUMP: return 128 + C(r * 255 / h - 127) * (128 - A) / 128 - A;
        case DM::EFFECT_VBUMP: return 128 + C((w - x) * 255 / w - 127) * (128 - A) / 128 - A;
        case DM::EFFECT_SOFTBUMP: {
            int v = 128 + (C(r * 255 / h - 127) + C((w - x) * 255 / w - 127)) * (128 - A) / 128;
            // The two curves can add up to far below zero. At r = 0, x = 39 they give -125 and
            // -108, so v = 128 - 233 = -105, which is clamped to 0. The single bumps have no such
            // clamp and wrap instead.
            v = v < A ? A : (v > 255 - A ? 255 - A : v);
            return v - A;
        }
        }
        return -1;
    };
    for (int effect : {DM::EFFECT_NOISE, DM::EFFECT_DIAGSHADE, DM::EFFECT_VSHADE, DM::EFFECT_HBUMP, DM::EFFECT_VBUMP,
                       DM::EFFECT_SOFTBUMP}) {
        CCeXDib dib;
        ASSERT_TRUE(dib.Allocate(w, h, 8));
        // Reseeded for each effect, so that every one starts at the beginning of the checked
        // sequence.
        std::srand(seed);
        DM::ComputeTexture(dib, effect, A);
        // The DIB holds bytes, so the expected value is masked with 0xFF before comparing; without
        // the mask the vbump column that reaches 256 would not match.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(dib.PixelData()[r * dib.RowStride() + x], expect(effect, r, x) & 0xFF)
                    << "effect " << effect << " r " << r << " x " << x;
    }
    // vbump at column 0: F = 128, the base 256 wraps to 0.
    CCeXDib dib;
    dib.Allocate(w, h, 8);
    std::srand(seed);
    DM::ComputeTexture(dib, DM::EFFECT_VBUMP, 0);
    // (40 - 0) * 255 / 40 - 127 = 128, and C(128) = 128, so the index is 128 + 128 = 256, stored
    // as 0.
    EXPECT_EQ(dib.PixelData()[0], 0);
}

TEST(DrawManagerTextures, GranularityAddsBoundedNoise)
{
    // noise: 128 + N - A with 0 <= N <= 2A.
    const int A = 20;
    CCeXDib dib;
    dib.Allocate(50, 50, 8);
    std::srand(3);
    DM::ComputeTexture(dib, DM::EFFECT_NOISE, A);
    // Started at the opposite ends, so the first pixel sets both.
    int lo = 255, hi = 0;
    for (int r = 0; r < 50; ++r)
        for (int x = 0; x < 50; ++x) {
            const int v = dib.PixelData()[r * dib.RowStride() + x];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    EXPECT_GE(lo, 128 - A);
    EXPECT_LE(hi, 128 + A + 1);
    // The range alone would also pass for a flat 128; this asks for a spread of more than 20 out
    // of a possible 40.
    EXPECT_GT(hi - lo, A) << "the noise spreads the values";

    // A granularity outside 0..255 (markup can give any number) counts as the
    // nearest bound instead of dividing by zero in the noise term.
    const struct {
        int given, bound;
    } outside[] = {{16384, 255}, {40000, 255}, {-7, 0}};
    // Relies on the texture effects being numbered without gaps from EFFECT_NOISE to EFFECT_METAL.
    for (int effect = DM::EFFECT_NOISE; effect <= DM::EFFECT_METAL; ++effect)
        for (const auto& k : outside) {
            CCeXDib got, want;
            got.Allocate(30, 20, 8);
            want.Allocate(30, 20, 8);
            // The same seed before both calls, so any difference comes from the granularity and
            // not from the noise.
            std::srand(9);
            DM::ComputeTexture(got, effect, k.given);
            std::srand(9);
            DM::ComputeTexture(want, effect, k.bound);
            // Compares whole rows with their padding: 30 pixels take 32 bytes, so the two spare
            // bytes must match as well.
            ASSERT_EQ(std::memcmp(got.PixelData(), want.PixelData(), static_cast<size_t>(got.RowStride()) * 20), 0)
                << "effect " << effect << ", granularity " << k.given;
        }
}

TEST(DrawManagerTextures, TintAndSmallRectangles)
{
    // Colouring 100 moves every palette entry onto the begin colour.
    Canvas c(20, 20);
    DM dm;
    dm.PaintBackground(c.dc(), DM::EFFECT_DIAGSHADE, RECT{0, 0, 20, 20}, RGB(1, 2, 3), RGB(200, 0, 0), RGB(0, 200, 0),
                       10, 100);
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x += 3)
            ASSERT_EQ(c.Pixel(x, y), Px(1, 2, 3));

    // hardbump needs h >= 2 and w >= 6; a smaller rectangle is a plain fill.
    Canvas s(10, 10);
    // A rectangle of 5 x 1 misses both limits. The pixel at (0, 1) below it shows that the fill
    // keeps to the single row.
    dm.PaintBackground(s.dc(), DM::EFFECT_HARDBUMP, RECT{0, 0, 5, 1}, RGB(7, 8, 9), 0, 0, 5, 0);
    EXPECT_EQ(s.Pixel(0, 0), Px(7, 8, 9));
    EXPECT_EQ(s.Pixel(4, 0), Px(7, 8, 9));
    EXPECT_EQ(s.Pixel(0, 1), Px(255, 255, 255));

    // Every textured effect covers exactly its rectangle, even 1 x 1.
    for (int effect = DM::EFFECT_NOISE; effect <= DM::EFFECT_METAL; ++effect) {
        // One pixel, then 28 x 22, painted by the same dm, so its work DIB has to follow the
        // change of size in both directions. The canvas leaves free pixels to the left, right and
        // below, which the checks read.
        for (RECT r : {RECT{3, 3, 4, 4}, RECT{2, 3, 30, 25}}) {
            Canvas t(32, 32, RGB(1, 1, 1));
            std::srand(5);
            dm.PaintBackground(t.dc(), effect, r, RGB(255, 255, 255), RGB(128, 128, 128), RGB(0, 0, 0), 8, 0);
            EXPECT_EQ(t.Pixel(r.left - 1, r.top), Px(1, 1, 1)) << effect;
            EXPECT_EQ(t.Pixel(r.right, r.bottom - 1), Px(1, 1, 1)) << effect;
            EXPECT_EQ(t.Pixel(r.left, r.bottom), Px(1, 1, 1)) << effect;
        }
    }
}

TEST(DrawManagerDib, LayoutAndBounds)
{
    CCeXDib dib;
    ASSERT_TRUE(dib.Allocate(3, 2, 8));
    // Rows are padded to a multiple of 4 bytes: 3 bytes take 4. Further down, 5 pixels of 1 bit
    // also take 4, and 5 pixels of 24 bits need 15 and take 16.
    EXPECT_EQ(dib.RowStride(), 4);
    EXPECT_EQ(dib.PaletteSize(), 256);
    // A known value everywhere, so a stray write by one of the three calls below would show up in
    // the scan.
    dib.FillIndices(9);
    dib.PutIndex(3, 0, 1);   // x == width
    dib.PutIndex(0, -1, 1);  // y == -1
    dib.PutIndex(0, 2, 1);   // y == height
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dib.PixelData()[r * 4 + x], 9) << r << "," << x;
    // PutIndex counts y from the top while memory starts at the bottom: with two rows, y = 0 is
    // memory row 1, so the pixel lies at 1 * 4 + 1.
    dib.PutIndex(1, 0, 5);  // top row is the last row in memory
    EXPECT_EQ(dib.PixelData()[4 + 1], 5);
    dib.SetPaletteEntry(256, 1, 2, 3);  // past the palette: ignored
    dib.SetPaletteEntry(2, 10, 20, 30);
    EXPECT_EQ(dib.Palette()[2].rgbRed, 10);
    EXPECT_EQ(dib.Palette()[2].rgbBlue, 30);

    // Allocate is called again on a DIB that already has a block; the new size and palette replace
    // the old ones.
    ASSERT_TRUE(dib.Allocate(5, 1, 1));
    EXPECT_EQ(dib.RowStride(), 4);
    EXPECT_EQ(dib.PaletteSize(), 2);
    ASSERT_TRUE(dib.Allocate(5, 1, 24));
    EXPECT_EQ(dib.RowStride(), 16);
    EXPECT_EQ(dib.PaletteSize(), 0);
    dib.PutIndex(0, 0, 1);  // no palette: ignored, no crash
    dib.Release();
    EXPECT_EQ(dib.PixelData(), nullptr);
    dib.TintPalette(RGB(1, 1, 1), 50);  // nothing without a block
}

TEST(DrawManagerDib, SizesBeyondTheIntegerRangeAreRefused)
{
    // 65536 x 65537 bytes wraps to 64 KiB in 32 bits; 50000 x 50000 fits the
    // header's size but not the int offsets of the texture code.
    const struct {
        // The other rows: a width of 0x7FFFFFFF overflows an int once it is rounded up to whole
        // rows, 100000 x 30000 at 4 bytes is 12 000 000 000 bytes, and depths of 0 and 33 lie
        // outside 1 to 32.
        int width, height, bits;
    } refused[] = {{65536, 65537, 8},   {50000, 50000, 8}, {0x7FFFFFFF, 1, 8},
                   {100000, 30000, 32}, {4, 4, 0},         {4, 4, 33}};
    for (const auto& k : refused) {
        CCeXDib dib;
        EXPECT_EQ(dib.Allocate(k.width, k.height, k.bits), nullptr) << k.width << " x " << k.height << " x " << k.bits;
        // A refusal leaves the object empty, with no pixels and no width, so later code cannot
        // take the requested size for a real one.
        EXPECT_EQ(dib.PixelData(), nullptr);
        EXPECT_EQ(dib.Width(), 0);
    }

    // A texture that large is a plain fill, not a write past a small block.
    Canvas c(20, 20);
    DM dm;
    dm.PaintBackground(c.dc(), DM::EFFECT_HSHADE, RECT{0, 0, 65536, 65537}, RGB(7, 8, 9), RGB(1, 1, 1), RGB(2, 2, 2), 0,
                       0);
    EXPECT_EQ(c.Pixel(0, 0), Px(7, 8, 9));
    EXPECT_EQ(c.Pixel(19, 19), Px(7, 8, 9));

    // One byte per pixel only where a pixel has one: in a 1-bit image column
    // 20 lies past the 16 bytes of its row, in the row above.
    CCeXDib narrow;
    ASSERT_TRUE(narrow.Allocate(100, 3, 1));
    narrow.PutIndex(20, 1, 7);
    // Scans all 48 bytes, because a byte written for column 20 of memory row 1 would land at 16 +
    // 20 = 36, outside the row that was asked for.
    for (int i = 0; i < 3 * narrow.RowStride(); ++i)
        ASSERT_EQ(narrow.PixelData()[i], 0) << i;
}

TEST(DrawManagerFrames, EdgesAndCorners)
{
    Canvas c(20, 20);
    DM dm;
    const COLORREF tl = RGB(255, 0, 0), br = RGB(0, 0, 255);
    // The right and bottom coordinates are inclusive: the edges are drawn on x = 15 and y = 12
    // themselves.
    dm.FrameRectangle(c.dc(), 2, 3, 15, 12, tl, br, DM::PEN_SOLID, 1);
    EXPECT_EQ(c.Pixel(2, 7), Px(255, 0, 0));    // left edge
    EXPECT_EQ(c.Pixel(8, 3), Px(255, 0, 0));    // top edge
    EXPECT_EQ(c.Pixel(15, 7), Px(0, 0, 255));   // right edge
    EXPECT_EQ(c.Pixel(8, 12), Px(0, 0, 255));   // bottom edge
    EXPECT_EQ(c.Pixel(2, 3), Px(255, 0, 0));    // the top-left corner
    EXPECT_EQ(c.Pixel(15, 12), Px(0, 0, 255));  // the bottom-right corner
    EXPECT_EQ(c.Pixel(8, 7), Px(255, 255, 255));

    // Double: a second frame 2 * width inside.
    Canvas d(20, 20);
    dm.FrameRectangle(d.dc(), RECT{2, 2, 17, 17}, tl, tl, DM::PEN_DOUBLE, 1);
    EXPECT_EQ(d.Pixel(2, 9), Px(255, 0, 0));
    EXPECT_EQ(d.Pixel(4, 9), Px(255, 0, 0));
    EXPECT_EQ(d.Pixel(3, 9), Px(255, 255, 255));
    // The outer frame's right edge is on 17, so the inner one, 2 * 1 further in, is on 15. The
    // bottom edge checked next follows the same sum.
    EXPECT_EQ(d.Pixel(15, 9), Px(255, 0, 0));
    EXPECT_EQ(d.Pixel(9, 15), Px(255, 0, 0));

    // Style 0 or width 0 draws nothing.
    Canvas e(20, 20);
    dm.FrameRectangle(e.dc(), 2, 2, 10, 10, tl, br, DM::PEN_NULL, 1);
    // Width 0 has to be caught before a pen is made, since GDI draws a pen of width 0 one pixel
    // wide.
    dm.FrameRectangle(e.dc(), 2, 2, 10, 10, tl, br, DM::PEN_SOLID, 0);
    dm.StrokeLine(e.dc(), 0, 5, 19, 5, tl, DM::PEN_SOLID, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(e.Pixel(x, y), Px(255, 255, 255));
}

TEST(DrawManagerFrames, DoubleLines)
{
    DM dm;
    // Horizontal: the second line 2 * width lower.
    Canvas h(20, 20);
    dm.StrokeLine(h.dc(), 1, 5, 15, 5, RGB(0, 0, 0), DM::PEN_DOUBLE, 1);
    EXPECT_EQ(h.Pixel(8, 5), 0u);
    EXPECT_EQ(h.Pixel(8, 7), 0u);
    EXPECT_EQ(h.Pixel(8, 6), Px(255, 255, 255));
    // Vertical: the second line 2 * width to the right.
    Canvas v(20, 20);
    // With width 2 the second line is 4 to the right, at x = 9, and x = 7 lies in the gap between
    // them.
    dm.StrokeLine(v.dc(), 5, 1, 5, 15, RGB(0, 0, 0), DM::PEN_DOUBLE, 2);
    EXPECT_EQ(v.Pixel(5, 8), 0u);
    EXPECT_EQ(v.Pixel(9, 8), 0u);
    EXPECT_EQ(v.Pixel(7, 8), Px(255, 255, 255));
}

TEST(DrawManagerBlits, TileCopyRepeatsTheTile)
{
    Canvas src(2, 1);
    src.Set(0, 0, Px(10, 0, 0));
    src.Set(1, 0, Px(0, 20, 0));
    Canvas dst(12, 6);
    DM dm;
    dm.TileCopy(dst.dc(), 1, 1, 7, 3, src.dc(), 0, 0, 2, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            DWORD want = Px(255, 255, 255);
            // The pattern counts from the rectangle's left edge, hence x - 1. Seven columns hold
            // three whole tiles and the first half of a fourth, so the last column, x = 7, is (10,
            // 0, 0) again.
            if (x >= 1 && x < 8 && y >= 1 && y < 4)
                want = ((x - 1) % 2 == 0) ? Px(10, 0, 0) : Px(0, 20, 0);
            ASSERT_EQ(dst.Pixel(x, y), want) << x << "," << y;
        }
}

TEST(DrawManagerBlits, OpacityBlend)
{
    // From 100 up the source replaces the destination, and 150 counts as 100. At 50 the result is
    // (110, 70, 130): red is 200 * 0.5 + 20 * 0.5.
    for (int p : {0, 30, 50, 100, 150}) {
        Canvas src(4, 4, RGB(200, 100, 10));
        Canvas dst(6, 6, RGB(20, 40, 250));
        DM dm;
        dm.BlendBlit(dst.dc(), 1, 1, 4, 4, src.dc(), 0, 0, p);
        DWORD want;
        if (p >= 100)
            want = Px(200, 100, 10);
        else
            want = Px(int(200 * (p / 100.0) + 20 * (1 - p / 100.0)), int(100 * (p / 100.0) + 40 * (1 - p / 100.0)),
                      int(10 * (p / 100.0) + 250 * (1 - p / 100.0)));
        EXPECT_EQ(dst.Pixel(2, 2), want) << p;
        EXPECT_EQ(dst.Pixel(0, 0), Px(20, 40, 250)) << p;
        // (4, 4) is the last pixel inside the blit, so at opacity 0 the far corner must be
        // untouched too.
        if (p == 0) {
            EXPECT_EQ(dst.Pixel(4, 4), Px(20, 40, 250));
        }
    }
}

TEST(DrawManagerBlits, AlphaBlendUsesTheSourceTopByte)
{
    Canvas src(2, 1);
    src.Set(0, 0, 0x80C86432);  // a = 128
    src.Set(1, 0, 0x00FFFFFF);  // a = 0: leaves the destination
    Canvas dst(2, 1, RGB(0, 0, 200));
    DM dm;
    dm.AlphaBlit(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0);
    const double a = 128 / 255.0;
    // The source channels are not premultiplied; the blend itself scales them by a. With a near
    // 0.502, red is 100, green 50, and blue 25.1 + 99.6, cut to 124.
    EXPECT_EQ(dst.Pixel(0, 0), Px(int(0xC8 * a), int(0x64 * a), int(0x32 * a + 200 * (1 - a))));
    EXPECT_EQ(dst.Pixel(1, 0), Px(0, 0, 200));
}

TEST(DrawManagerShadows, HardShadowDarkensByTheMaskBlue)
{
    // White everywhere but one grey pixel (blue 128) and one black pixel.
    HBITMAP mask = MakeDib(5, 5, [](int x, int y) -> DWORD {
        if (x == 1 && y == 1)
            return 0x808080;
        if (x == 3 && y == 2)
            return 0;
        return 0xFFFFFF;
    });
    Canvas c(10, 10, RGB(100, 150, 200));
    DM dm;
    // The mask's blue divided by 255 is the factor for the pixel below it. Mask pixel (1, 1) lands
    // on canvas (3, 3) and halves it to about (50, 75, 100); (3, 2) lands on (5, 4) and blackens
    // it. White leaves the canvas as it was.
    dm.CastShadow(c.dc(), 2, 2, 5, 5, mask, FALSE, 0, 0);
    const double f = 128 / 255.0;
    EXPECT_EQ(c.Pixel(3, 3), Px(int(100 * f), int(150 * f), int(200 * f)));
    EXPECT_EQ(c.Pixel(5, 4), 0u);
    EXPECT_EQ(c.Pixel(2, 2), Px(100, 150, 200));
    EXPECT_EQ(c.Pixel(1, 3), Px(100, 150, 200));
    DeleteObject(mask);
}

TEST(DrawManagerShadows, SoftShadowIsABoxBlurOfTheShrunkMask)
{
    // A black mask stretched into (d/2, d/2) with size (cx - d, cy - d), then
    // averaged over a d x d box with everything outside counted as white.
    const int cx = 16, cy = 12;
    for (int depth : {3, 4}) {
        // The box needs a centre pixel, so its side must be odd: 3 stays 3 and 4 becomes 5.
        const int d = depth | 1;  // even depths grow by one
        HBITMAP mask = MakeDib(8, 8, [](int, int) -> DWORD { return 0; });
        Canvas c(cx, cy, RGB(240, 120, 60));
        DM dm;
        dm.CastShadow(c.dc(), 0, 0, cx, cy, mask, TRUE, depth, depth);
        auto maskAt = [&](int x, int y) {
            // For depth 3 the black area covers x from 1 to 13 and y from 1 to 9; the rest of the
            // 16 x 12 field is white.
            const bool in = x >= d / 2 && x < d / 2 + cx - d && y >= d / 2 && y < d / 2 + cy - d;
            return in ? 0.0 : 255.0;
        };
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                double sum = 0;
                // -d / 2 is (-d) / 2, cut toward zero: -1 for d = 3, so the loop runs over exactly
                // d positions.
                for (int j = -d / 2; j <= d / 2; ++j)
                    for (int i = -d / 2; i <= d / 2; ++i) {
                        const int mx = x + i, my = y + j;
                        sum += (mx < 0 || my < 0 || mx >= cx || my >= cy) ? 255.0 : maskAt(mx, my);
                    }
                // The share of white in the box. At (0, 0) with depth 3 one cell of nine is black,
                // so v = 8 / 9 and red drops from 240 to 213. A fully white box gives 1, which
                // Darken returns unchanged.
                const double v = sum / (d * d * 255.0);
                const DWORD want = DM::Darken(Px(240, 120, 60), v);
                // Box sums in a different order may differ in the last bit.
                const DWORD got = c.Pixel(x, y);
                ASSERT_LE(std::abs(R(got) - R(want)), 1) << depth << ": " << x << "," << y;
                ASSERT_LE(std::abs(G(got) - G(want)), 1) << depth << ": " << x << "," << y;
                ASSERT_LE(std::abs(B(got) - B(want)), 1) << depth << ": " << x << "," << y;
            }
        EXPECT_EQ(c.Pixel(cx / 2, cy / 2), 0u) << "fully inside: black";
        DeleteObject(mask);
    }
}

TEST(DrawManagerImages, EffectBitmapFlags)
{
    const DWORD magenta = Px(255, 0, 255);
    HBITMAP src = MakeDib(
        3, 1, [&](int x, int) -> DWORD { return x == 0 ? magenta : (x == 1 ? Px(200, 100, 40) : Px(0, 0, 0)); });
    DM dm;
    // p0 is the result for the mask-coloured pixel, p1 for the coloured one and p2 for black. The
    // mask-coloured pixel turns black in the plain cases and white under INVERT, so the inversion
    // also applies to it.
    struct Case {
        DWORD flags;
        COLORREF newColour;
        DWORD p0, p1, p2;
    } cases[] = {
        {0, 0, 0, Px(200, 100, 40), 0},
        {DM::IMAGE_FX_GRAY, 0, 0, DM::GrayOf(Px(200, 100, 40)), 0},
        {DM::IMAGE_FX_DARKEN, 0, 0, Px(150, 75, 30), 0},
        {DM::IMAGE_FX_LIGHTEN, 0, 0, Px(250, 125, 50), 0},
        {DM::IMAGE_FX_MONOCHROME, RGB(1, 2, 3), 0, Px(1, 2, 3), Px(1, 2, 3)},
        {DM::IMAGE_FX_INVERT, 0, Px(255, 255, 255), Px(55, 155, 215), Px(255, 255, 255)},
        // The AND mask: opaque pixels black, mask-coloured pixels white.
        {DM::IMAGE_FX_MONOCHROME | DM::IMAGE_FX_INVERT, RGB(255, 255, 255), Px(255, 255, 255), 0, 0},
        {DM::IMAGE_FX_GRAY | DM::IMAGE_FX_DARKEN, 0, 0, DM::Darken(DM::GrayOf(Px(200, 100, 40)), 0.75), 0},
    };
    for (const Case& k : cases) {
        // The source serves every case and must stay unmodified. The result is a new bitmap that
        // the caller deletes.
        HBITMAP out = dm.MakeEffectBitmap(src, 3, 1, k.flags, TRUE, RGB(255, 0, 255), k.newColour);
        ASSERT_NE(out, nullptr);
        DWORD px[3];
        ASSERT_TRUE(ReadBitmap(out, 3, 1, px));
        // The top byte is masked off; the test makes no demand on it.
        EXPECT_EQ(px[0] & 0xFFFFFF, k.p0) << std::hex << k.flags;
        EXPECT_EQ(px[1] & 0xFFFFFF, k.p1) << std::hex << k.flags;
        EXPECT_EQ(px[2] & 0xFFFFFF, k.p2) << std::hex << k.flags;
        DeleteObject(out);
    }
    // Without the mask flag the magenta pixel is an ordinary colour.
    HBITMAP out = dm.MakeEffectBitmap(src, 3, 1, DM::IMAGE_FX_INVERT, FALSE, RGB(255, 0, 255), 0);
    DWORD px[3];
    ReadBitmap(out, 3, 1, px);
    EXPECT_EQ(px[0] & 0xFFFFFF, Px(0, 255, 0));
    DeleteObject(out);
    EXPECT_EQ(dm.MakeEffectBitmap(nullptr, 3, 1, 0, FALSE, 0, 0), nullptr);
    DeleteObject(src);
}

TEST(DrawManagerImages, BitmapWithMaskColourKeepsTheBackground)
{
    const DWORD magenta = Px(255, 0, 255);
    // A checkerboard: pixels with an odd x + y carry the mask colour and must let the background
    // through.
    HBITMAP bmp = MakeDib(4, 4, [&](int x, int y) -> DWORD { return (x + y) % 2 ? magenta : Px(0, 90, 0); });
    Canvas c(10, 10, RGB(50, 60, 70));
    DM dm;
    dm.DrawBitmapImage(c.dc(), 3, 2, 4, 4, bmp, TRUE, RGB(255, 0, 255), 0, FALSE, 0, 0, 0, 0, 0);
    // Px leaves the top byte at 0, so no pixel of this bitmap has alpha and the mask colour
    // decides.
    EXPECT_FALSE(dm.AlphaSeen());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(c.Pixel(3 + x, 2 + y), (x + y) % 2 ? Px(50, 60, 70) : Px(0, 90, 0)) << x << "," << y;
    EXPECT_EQ(c.Pixel(2, 2), Px(50, 60, 70));

    // Stretched to 8 x 8: each source pixel covers 2 x 2.
    Canvas s(10, 10, RGB(50, 60, 70));
    dm.DrawBitmapImage(s.dc(), 0, 0, 8, 8, bmp, TRUE, RGB(255, 0, 255), DM::IMAGE_FX_GRAY, FALSE, 0, 0, 0, 0, 0);
    EXPECT_EQ(s.Pixel(0, 0), DM::GrayOf(Px(0, 90, 0)));
    EXPECT_EQ(s.Pixel(1, 1), DM::GrayOf(Px(0, 90, 0)));
    EXPECT_EQ(s.Pixel(2, 0), Px(50, 60, 70));
    DeleteObject(bmp);
}

TEST(DrawManagerImages, OnePixelOfAlphaSwitchesToTheAlphaBlend)
{
    HBITMAP bmp = MakeDib(2, 1, [](int x, int) -> DWORD { return x == 0 ? 0x80FF0000 : 0x000000FF; });
    Canvas c(4, 1, RGB(0, 0, 0));
    DM dm;
    dm.DrawBitmapImage(c.dc(), 0, 0, 2, 1, bmp, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
    // The switch applies to the whole bitmap. Once pixel 0 has a top byte above 0, pixel 1 with
    // alpha 0 is transparent, although a bitmap with zero in every top byte is drawn opaque.
    EXPECT_TRUE(dm.AlphaSeen());
    EXPECT_EQ(c.Pixel(0, 0), Px(int(255 * (128 / 255.0)), 0, 0));
    EXPECT_EQ(c.Pixel(1, 0), 0u) << "alpha 0: the destination stays";
    DeleteObject(bmp);
}

TEST(DrawManagerImages, ShadowOffsets)
{
    HBITMAP bmp = MakeDib(2, 2, [](int, int) -> DWORD { return Px(0, 0, 255); });
    DM dm;
    // A hard shadow in grey 0x808080 at (+3, +3): that area is darkened.
    Canvas c(10, 10, RGB(200, 200, 200));
    // The image stays at (1, 1), while the shadow covers 4 to 5 in both directions. There 200
    // becomes 200 * 128 / 255 = 100, and (6, 6) lies just past it.
    dm.DrawBitmapImage(c.dc(), 1, 1, 2, 2, bmp, FALSE, 0, DM::IMAGE_FX_SHADOW, TRUE, 3, 3, 0, 0, RGB(128, 128, 128));
    EXPECT_EQ(c.Pixel(1, 1), Px(0, 0, 255));
    EXPECT_EQ(c.Pixel(4, 4), DM::Darken(Px(200, 200, 200), 128 / 255.0));
    EXPECT_EQ(c.Pixel(6, 6), Px(200, 200, 200));
    // Shadow asked without a shadow effect: the image itself moves.
    Canvas m(10, 10, RGB(200, 200, 200));
    dm.DrawBitmapImage(m.dc(), 1, 1, 2, 2, bmp, FALSE, 0, 0, TRUE, 3, 3, 0, 0, RGB(128, 128, 128));
    EXPECT_EQ(m.Pixel(1, 1), Px(200, 200, 200));
    EXPECT_EQ(m.Pixel(4, 4), Px(0, 0, 255));
    DeleteObject(bmp);
}

namespace {

// Makes a square icon or cursor whose top-left quarter is transparent. Transparency needs a white
// mask and a black colour bitmap, since drawing ANDs the mask and then XORs the colour; any other
// colour there would alter the background. The caller destroys the result.
HICON MakeIcon(int size, DWORD colour, BOOL isIcon, DWORD hotX = 0, DWORD hotY = 0)
{
    HBITMAP colourBmp = MakeDib(size, size, [&](int x, int y) -> DWORD {
        return (x < size / 2 && y < size / 2) ? 0 : colour;  // top-left quarter transparent
    });
    HBITMAP maskBmp = CreateBitmap(size, size, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, maskBmp);
    // A bitmap created without bits has undefined content, so the whole mask is first made opaque
    // and then the quarter is set to white.
    PatBlt(dc, 0, 0, size, size, BLACKNESS);
    PatBlt(dc, 0, 0, size / 2, size / 2, WHITENESS);
    // The mask must leave the DC before CreateIconIndirect uses it and before it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info = {isIcon, hotX, hotY, maskBmp, colourBmp};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the originals are freed here.
    DeleteObject(colourBmp);
    DeleteObject(maskBmp);
    return icon;
}

}  // namespace

TEST(DrawManagerImages, IconsAreSizedByTheirHotSpot)
{
    HICON icon = MakeIcon(16, Px(0, 128, 255), TRUE);
    // Windows reports the centre of an icon as its hot spot, (8, 8) for this one, and doubling it
    // gives 16 x 16.
    const SIZE s = DM::IconSize(icon);
    EXPECT_EQ(s.cx, 16);
    EXPECT_EQ(s.cy, 16);
    // A cursor made with its hot spot at (0, 0) counts as 0 x 0.
    HICON cursor = MakeIcon(16, Px(0, 128, 255), FALSE, 0, 0);
    const SIZE z = DM::IconSize(cursor);
    EXPECT_EQ(z.cx, 0);
    EXPECT_EQ(z.cy, 0);

    DM dm;
    Canvas c(20, 20, RGB(9, 9, 9));
    dm.DrawIconImage(c.dc(), 2, 2, 16, 16, icon, 0, FALSE, 0, 0, 0, 0, 0);
    // With the icon at (2, 2), canvas (3, 3) is icon pixel (1, 1), inside the transparent quarter;
    // (12, 12) and (12, 3) are (10, 10) and (10, 1), outside it.
    EXPECT_EQ(c.Pixel(3, 3), Px(9, 9, 9)) << "transparent quarter";
    EXPECT_EQ(c.Pixel(12, 12), Px(0, 128, 255));
    EXPECT_EQ(c.Pixel(12, 3), Px(0, 128, 255));

    // Resized to 8 x 8.
    HICON small = dm.ResizeIcon(icon, 8, 8);
    ASSERT_NE(small, nullptr);
    ICONINFO info = {};
    // GetIconInfo hands out fresh copies of both bitmaps, which have to be deleted below apart
    // from the icon itself.
    ASSERT_TRUE(GetIconInfo(small, &info));
    BITMAP bm = {};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 8);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    Canvas r(20, 20, RGB(9, 9, 9));
    dm.DrawIconImage(r.dc(), 0, 0, 8, 8, icon, DM::IMAGE_FX_DARKEN, FALSE, 0, 0, 0, 0, 0);
    // At 8 x 8 the transparent quarter is 4 x 4, so (1, 1) keeps the background through scaling
    // and darkening, (6, 6) is darkened to (0, 96, 191), and (9, 9) lies outside the icon.
    EXPECT_EQ(r.Pixel(1, 1), Px(9, 9, 9));
    EXPECT_EQ(r.Pixel(6, 6), DM::Darken(Px(0, 128, 255), 0.75));
    EXPECT_EQ(r.Pixel(9, 9), Px(9, 9, 9));

    DestroyIcon(small);
    DestroyIcon(icon);
    DestroyIcon(cursor);
}

TEST(DrawManagerImages, ImageCellsOfAStrip)
{
    // A strip of 3 x 2 cells of 2 x 2, cell i filled with blue i * 10 + 1.
    HBITMAP strip = MakeDib(6, 4, [](int x, int y) -> DWORD { return DWORD((y / 2) * 3 + x / 2) * 10 + 1; });
    DM dm;
    // Cells count along a row first and then down: index 4 is column 1 of row 1 and holds blue 41.
    // Checking two opposite corners shows that the whole cell came from the right place.
    for (int index = 0; index < 6; ++index) {
        Canvas c(4, 4, RGB(255, 255, 255));
        dm.DrawImageCell(c.dc(), 1, 1, 2, 2, strip, index, 2, 2, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
        EXPECT_EQ(c.Pixel(1, 1), DWORD(index * 10 + 1)) << index;
        EXPECT_EQ(c.Pixel(2, 2), DWORD(index * 10 + 1)) << index;
    }
    // 6 is the first index past the 3 x 2 cells.
    for (int index : {6, 100, -1}) {
        Canvas c(4, 4, RGB(255, 255, 255));
        dm.DrawImageCell(c.dc(), 1, 1, 2, 2, strip, index, 2, 2, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
        EXPECT_EQ(c.Pixel(1, 1), Px(255, 255, 255)) << "index " << index << " draws nothing";
    }
    Canvas c(4, 4, RGB(255, 255, 255));
    // A cell width of 0 gives no column count to divide by, and 7 is wider than the strip's 6
    // pixels, so no whole cell fits. Both calls must leave the canvas white.
    dm.DrawImageCell(c.dc(), 1, 1, 2, 2, strip, 0, 0, 2, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
    dm.DrawImageCell(c.dc(), 1, 1, 2, 2, strip, 0, 7, 2, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
    EXPECT_EQ(c.Pixel(1, 1), Px(255, 255, 255));
    DeleteObject(strip);
}

#include "widgets/tooltip/Monitor.h"

TEST(Monitor, NearestMonitorIsTheWholeScreen)
{
    RECT r;
    CMonitor::FromPoint(POINT{10, 10}).MonitorRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // SM_CXSCREEN and SM_CYSCREEN describe the primary monitor, whose corner is at (0, 0), so the
    // test expects that monitor to be the nearest one for both points.
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    // A point far outside every monitor still finds the nearest one.
    RECT farAway;
    CMonitor::FromPoint(POINT{-5000, 90000}).MonitorRect(farAway);
    EXPECT_TRUE(EqualRect(&r, &farAway));
    RECT none;
    // none is not initialised, so MonitorRect has to write an empty rectangle even when the object
    // stands for no monitor.
    CMonitor().MonitorRect(none);
    EXPECT_TRUE(IsRectEmpty(&none));
}
