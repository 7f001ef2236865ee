// Caption overlays: face, size, colour and style flags from the record, the
// caption drawn inside its measured rectangle, and every change written back.
#include "core/GDIText.h"
#include "core/tests/OverlayFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace overlaytest;

namespace {

// Adds nothing to its base; the name alone gives the caption tests a suite of their own.
class OverlayText : public GdiplusTest {};

// Where the ink of a drawn caption lies.
struct Ink {
    int pixels = 0;
    // The starting values lie beyond any pixel, so the first ink sets all four edges. On an empty
    // canvas left stays greater than right, which is why callers check the pixel count as well.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
    int partial = 0;                                             // pixels with 0 < alpha < 255
    int solidOffColour = 0;                                      // opaque pixels of another colour than the caption's
};

// Scans the whole canvas once. A pixel counts as ink when its alpha is not 0, and just the fully
// opaque ones are compared with the caption's colour.
Ink InkOf(Gdiplus::Bitmap& canvas, COLORREF colour)
{
    Ink ink;
    const int width = static_cast<int>(canvas.GetWidth());
    const int height = static_cast<int>(canvas.GetHeight());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Argb p = PixelOf(canvas, x, y);
            if (p.a == 0)
                continue;
            ++ink.pixels;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            // Partly covered pixels are counted without looking at their colour; the test on
            // partial alpha judges that.
            if (p.a < 255)
                ++ink.partial;
            else if (!IsColour(p, 255, GetRValue(colour), GetGValue(colour), GetBValue(colour), 2))
                ++ink.solidOffColour;
        }
    }
    return ink;
}

Ink DrawCaption(CGDIText& caption, int width = 400, int height = 120)
{
    std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(width, height);
    {
        Gdiplus::Graphics graphics(canvas.get());
        caption.DrawText(&graphics);
    }
    // The caption holds its colour with the high byte set, so the mask brings it back to a plain
    // COLORREF: 0xFF0000FF becomes 0x0000FF, which is RGB(255, 0, 0).
    return InkOf(*canvas, caption.m_crColor & 0xFFFFFF);
}

// Width and height stay at the record's defaults. The caller has to keep the returned record in a
// variable that outlives the caption, because the caption writes its changes back through the
// pointer it is given.
CCommonTextData Caption(const wchar_t* text, const wchar_t* face = L"Arial", int size = 32)
{
    CCommonTextData record;
    record.nX = 20;
    record.nY = 10;
    record.strText = text;
    record.strFace = face;
    record.nSize = size;
    record.crColor = RGB(255, 0, 0);
    return record;
}

TEST_F(OverlayText, NewRecordHasTheCaptionDefaults)
{
    CCommonTextData record;
    EXPECT_EQ(0, record.nX);
    EXPECT_EQ(0, record.nY);
    // Starting values only: a caption built from the record measures its text and does not use
    // this size.
    EXPECT_EQ(100, record.nWidth);
    EXPECT_EQ(20, record.nHeight);
    EXPECT_EQ(32, record.nSize);
    EXPECT_EQ(static_cast<COLORREF>(0xFFFFFF), record.crColor);
    EXPECT_EQ(0, record.bBold + record.bItalic + record.bStrikeOut + record.bUnderline);
    EXPECT_STREQ(L"SimHei", record.strFace);
    EXPECT_STREQ(static_cast<LPCWSTR>(g_strDefaultOverlayText), record.strText);
}

TEST_F(OverlayText, CaptionLandsInsideItsMeasuredRectangleInItsColour)
{
    CCommonTextData record = Caption(L"Overlay 42");
    CGDIText caption(&record);
    EXPECT_EQ(20, caption.m_nX);
    EXPECT_EQ(10, caption.m_nY);
    EXPECT_EQ(32, caption.m_logFont.lfHeight);
    // A COLORREF has red in its lowest byte, while a GDI+ colour has it in the third. The same red
    // is therefore 0xFF0000FF here and 0xFFFF0000 in the brush.
    EXPECT_EQ(static_cast<COLORREF>(0xFF0000FF), caption.m_crColor) << "the high byte is set";
    Gdiplus::Color brush;
    caption.m_pBrush->GetColor(&brush);
    EXPECT_EQ(static_cast<Gdiplus::ARGB>(0xFFFF0000), brush.GetValue());
    // Measured, not taken from the record's 100 × 20.
    EXPECT_GT(caption.m_nWidth, 100);
    // More than the font height of 32 but less than twice that, so the text was measured as one
    // line.
    EXPECT_GT(caption.m_nHeight, 32);
    EXPECT_LT(caption.m_nHeight, 64);

    const Ink ink = DrawCaption(caption);
    ASSERT_GT(ink.pixels, 200);
    EXPECT_GE(ink.left, caption.m_nX);
    EXPECT_GE(ink.top, caption.m_nY);
    // The ink's right and bottom are inclusive and the rectangle's end is exclusive, hence the
    // strict comparison.
    EXPECT_LT(ink.right, caption.m_nX + caption.m_nWidth);
    EXPECT_LT(ink.bottom, caption.m_nY + caption.m_nHeight);
    EXPECT_GT(ink.right - ink.left, caption.m_nWidth / 2) << "the text fills its box";
    EXPECT_EQ(0, ink.solidOffColour);
}

TEST_F(OverlayText, SizeFollowsTheRecordAndTheVerticalZoom)
{
    CCommonTextData large = Caption(L"ooo", L"Arial", 40);
    CCommonTextData small = Caption(L"ooo", L"Arial", 20);
    CGDIText largeCaption(&large);
    CGDIText smallCaption(&small);
    const Ink largeInk = DrawCaption(largeCaption);
    const Ink smallInk = DrawCaption(smallCaption);
    // Ink bounds are inclusive, so a height is bottom - top + 1. Sizes 40 and 20 should give a
    // ratio of about 2; the limits leave room for rounding to whole pixels on such small letters.
    const double ratio = double(largeInk.bottom - largeInk.top + 1) / double(smallInk.bottom - smallInk.top + 1);
    EXPECT_GT(ratio, 1.6);
    EXPECT_LT(ratio, 2.4);

    g_fZoomX = 1.0f;
    g_fZoomY = 0.5f;
    // Only the vertical factor is halved: the font height becomes 40 × 0.5 = 20 and y becomes 10 ×
    // 0.5 = 5, while x stays at 20.
    CGDIText zoomed(&large);
    EXPECT_EQ(20, zoomed.m_logFont.lfHeight);
    EXPECT_EQ(5, zoomed.m_nY);
    EXPECT_EQ(20, zoomed.m_nX);
}

TEST_F(OverlayText, FaceReachesTheFont)
{
    // In a fixed-pitch face narrow and wide letters take the same room; in a
    // proportional one they do not.
    auto width = [](const wchar_t* face, const wchar_t* text) {
        CCommonTextData record = Caption(text, face);
        CGDIText caption(&record);
        // A face that is not installed would be replaced, and this name would change with it; the
        // widths would then say nothing about the face that was asked for.
        EXPECT_STREQ(face, caption.m_logFont.lfFaceName) << "the face is known";
        return caption.m_nWidth;
    };
    const int monoNarrow = width(L"Courier New", L"iiiiiiii");
    const int monoWide = width(L"Courier New", L"WWWWWWWW");
    // Eight narrow letters against eight wide ones. If the face were ignored, this pair and the
    // Arial pair would behave alike, and one of the two checks would fail.
    EXPECT_LE(std::abs(monoWide - monoNarrow), 2);
    const int proportionalNarrow = width(L"Arial", L"iiiiiiii");
    const int proportionalWide = width(L"Arial", L"WWWWWWWW");
    EXPECT_GT(proportionalWide, proportionalNarrow * 2);
}

TEST_F(OverlayText, StyleFlagsReachTheFontAndTheInk)
{
    CCommonTextData plainRecord = Caption(L"ooooo");
    CGDIText plain(&plainRecord);
    // The reference for the styled captions below, which use the same text, face, size and
    // position.
    const Ink plainInk = DrawCaption(plain);
    EXPECT_EQ(Gdiplus::FontStyleRegular, plain.m_pFont->GetStyle());

    struct Case {
        int bold, italic, underline, strikeOut;
        int style;
    };
    // Each flag alone first, then two combinations. The GDI+ styles are bits, so the last row
    // expects three of them joined.
    const Case cases[] = {
        {1, 0, 0, 0, Gdiplus::FontStyleBold},
        {0, 1, 0, 0, Gdiplus::FontStyleItalic},
        {1, 1, 0, 0, Gdiplus::FontStyleBoldItalic},
        {0, 0, 1, 0, Gdiplus::FontStyleUnderline},
        {0, 0, 0, 1, Gdiplus::FontStyleStrikeout},
        {1, 0, 1, 1, Gdiplus::FontStyleBold | Gdiplus::FontStyleUnderline | Gdiplus::FontStyleStrikeout},
    };
    for (const Case& c : cases) {
        CCommonTextData record = Caption(L"ooooo");
        record.bBold = c.bold;
        record.bItalic = c.italic;
        record.bUnderline = c.underline;
        record.bStrikeOut = c.strikeOut;
        CGDIText caption(&record);
        // Adds the flags to every failure message in this pass, since the checks themselves do not
        // say which case they belong to.
        SCOPED_TRACE(testing::Message() << "bold " << c.bold << " italic " << c.italic << " underline " << c.underline
                                        << " strike " << c.strikeOut);
        EXPECT_EQ(c.style, caption.m_pFont->GetStyle());
        EXPECT_EQ(c.bold ? FW_BOLD : FW_NORMAL, caption.m_logFont.lfWeight);
        const Ink ink = DrawCaption(caption);
        ASSERT_GT(ink.pixels, 100);
        EXPECT_LT(ink.bottom, caption.m_nY + caption.m_nHeight);
        if (c.bold) {
            // Integer form of at least a fifth more: with 500 plain pixels, the bold text needs
            // over 600.
            EXPECT_GT(ink.pixels, plainInk.pixels * 6 / 5) << "bold strokes are heavier";
        }
        // Wine's GDI+ draws no underline or strike-out line (the font carries
        // both flags, checked above); the letters themselves stay put.
        EXPECT_LE(std::abs(ink.bottom - plainInk.bottom), 2);
    }
}

TEST_F(OverlayText, TextEdgesCarryStraightPartialAlpha)
{
    CCommonTextData record = Caption(L"Overlay");
    CGDIText caption(&record);
    const Ink ink = DrawCaption(caption);
    EXPECT_GT(ink.partial, 0) << "smoothed edges";
    // Straight alpha: a half-covered pixel keeps the caption's full colour.
    std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(400, 120);
    {
        Gdiplus::Graphics graphics(canvas.get());
        caption.DrawText(&graphics);
    }
    int checked = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 400; ++x) {
            const Argb p = PixelOf(*canvas, x, y);
            // With premultiplied colour a pixel of alpha 128 would show red near 128; straight
            // alpha keeps it near 255. Fainter pixels are left out and opaque ones have no partial
            // alpha to show.
            if (p.a >= 64 && p.a < 255) {
                ++checked;
                EXPECT_TRUE(IsColour(p, p.a, 255, 0, 0, 8)) << "at (" << x << ", " << y << ")";
            }
        }
    }
    // Without this the test would pass if no pixel had reached the colour check at all.
    EXPECT_GT(checked, 0);
}

TEST_F(OverlayText, UnknownFaceFallsBackToArialAndTheRecordSaysSo)
{
    CCommonTextData record = Caption(L"ooo", L"No Such Face 1234");
    CGDIText caption(&record);
    EXPECT_STREQ(L"Arial", caption.m_logFont.lfFaceName);
    ASSERT_NE(nullptr, caption.m_pFont);
    EXPECT_EQ(Gdiplus::Ok, caption.m_pFont->GetLastStatus());
    EXPECT_GT(DrawCaption(caption).pixels, 50) << "drawn in the fallback face";
    EXPECT_GT(caption.m_nWidth, 2) << "measured in the fallback face";

    // Only the height is changed, but the face goes back to the record as well, so the unknown
    // name is replaced by the one in use.
    caption.SetFontHeight(24);
    EXPECT_STREQ(L"Arial", record.strFace);
    EXPECT_EQ(24, record.nSize);
}

TEST_F(OverlayText, WithoutTheFallbackFaceTheGenericSansSerifServes)
{
    // A prefix without "Arial": the caption must still get a usable font.
    struct FallbackFace {
        // Member initialisers run before the constructor body, so the previous face is saved
        // before the next line overwrites it.
        LPCWSTR saved = CGDIText::s_pszFallbackFace;
        FallbackFace() { CGDIText::s_pszFallbackFace = L"No Such Fallback 5678"; }
        // The static is shared by all captions. Restoring it in the destructor also works when an
        // ASSERT leaves the test early.
        ~FallbackFace() { CGDIText::s_pszFallbackFace = saved; }
    } missing;
    // Neither this face nor the replaced fallback is expected to exist, so both earlier choices
    // fail and the last resort has to serve.
    CCommonTextData record = Caption(L"ooo", L"No Such Face 1234");
    CGDIText caption(&record);
    ASSERT_NE(nullptr, caption.m_pFont);
    EXPECT_EQ(Gdiplus::Ok, caption.m_pFont->GetLastStatus());
    const std::wstring face = caption.m_logFont.lfFaceName;
    EXPECT_FALSE(face.empty());
    EXPECT_NE(L"No Such Face 1234", face);
    EXPECT_NE(L"No Such Fallback 5678", face);
    WCHAR family[LF_FACESIZE] = {};
    // Asks the GDI+ family for its name, so the caption's own record of the face is compared with
    // the font that really draws.
    caption.m_pFontFamily->GetFamilyName(family);
    EXPECT_EQ(face, family) << "the caption names the face really used";
    EXPECT_GT(DrawCaption(caption).pixels, 50);
    EXPECT_GT(caption.m_nWidth, 2);

    caption.SetFontHeight(24);
    EXPECT_EQ(face, static_cast<LPCWSTR>(record.strFace)) << "a refill stores the face really used";
}

TEST_F(OverlayText, FontChangesRefillTheRecordInModelUnits)
{
    g_fZoomX = 0.5f;
    g_fZoomY = 0.5f;
    CCommonTextData record = Caption(L"Hello", L"Arial", 40);
    CGDIText caption(&record);
    // A copy, so the edits below change nothing in the caption until SetLogFont takes them over
    // together.
    LOGFONTW logFont = caption.m_logFont;
    logFont.lfUnderline = TRUE;
    logFont.lfStrikeOut = FALSE;
    logFont.lfWeight = FW_BOLD;
    logFont.lfItalic = TRUE;
    logFont.lfHeight = 30;
    lstrcpyW(logFont.lfFaceName, L"Tahoma");
    caption.SetLogFont(logFont);
    EXPECT_EQ(1, record.bUnderline);
    EXPECT_EQ(0, record.bStrikeOut);
    EXPECT_EQ(1, record.bBold);
    EXPECT_EQ(1, record.bItalic);
    EXPECT_EQ(60, record.nSize) << "30 panel pixels at zoom 0.5";
    EXPECT_STREQ(L"Tahoma", record.strFace);
    // The new text size was measured in panel pixels; dividing by 0.5 doubles it. The position
    // makes the round trip without loss, 20 to 10 and back, 10 to 5 and back.
    EXPECT_EQ(caption.m_nWidth * 2, record.nWidth);
    EXPECT_EQ(caption.m_nHeight * 2, record.nHeight);
    EXPECT_EQ(20, record.nX);
    EXPECT_EQ(10, record.nY);

    caption.SetFaceName(L"Arial");
    EXPECT_STREQ(L"Arial", record.strFace);
    // Setting the face must keep the styles given through the earlier LOGFONT.
    EXPECT_EQ(1, record.bBold) << "only the face changed";
}

TEST_F(OverlayText, MovingStoresModelUnits)
{
    g_fZoomX = 0.5f;
    g_fZoomY = 0.5f;
    CCommonTextData record = Caption(L"Hello");
    record.nX = 0;
    record.nY = 0;
    CGDIText caption(&record);
    // The offset is in panel pixels: the caption moves to (100, 50), and the record gets 100 / 0.5
    // = 200 and 50 / 0.5 = 100. The measured size is stored with it.
    caption.Move(100, 50);
    EXPECT_EQ(100, caption.m_nX);
    EXPECT_EQ(200, record.nX);
    EXPECT_EQ(100, record.nY);
    EXPECT_EQ(caption.m_nWidth * 2, record.nWidth);
    EXPECT_EQ(caption.m_nHeight * 2, record.nHeight);
}

TEST_F(OverlayText, ColourAndTextChangesReachTheRecord)
{
    CCommonTextData record = Caption(L"ab");
    CGDIText caption(&record);
    // Both widths are noted before any change: the one on the panel has to grow with the text, the
    // stored one has to stay.
    const int narrow = caption.m_nWidth;
    const int storedWidth = record.nWidth;

    caption.SetColor(RGB(0, 0, 255));
    // The record receives the plain colour, with its high byte clear.
    EXPECT_EQ(RGB(0, 0, 255), record.crColor);
    const Ink blue = DrawCaption(caption);
    EXPECT_GT(blue.pixels, 20);
    EXPECT_EQ(0, blue.solidOffColour) << "drawn in the new colour";

    caption.SetText(L"a much longer caption");
    EXPECT_STREQ(L"a much longer caption", record.strText);
    EXPECT_GT(caption.m_nWidth, narrow * 3);
    // A move or a font change does store the measured size, so after a text change the record's
    // width may lag behind the caption until one of those happens.
    EXPECT_EQ(storedWidth, record.nWidth) << "the record's size is not written by a text change";
}

TEST_F(OverlayText, GdiDrawingUsesTheOffsetAndRestoresTheDc)
{
    CCommonTextData record = Caption(L"WWW", L"Arial", 30);
    CGDIText caption(&record);
    DibCanvas dib(300, 100);
    HDC dc = dib.Dc();
    ::SetTextColor(dc, RGB(1, 2, 3));
    ::SetBkMode(dc, OPAQUE);
    // Together with the text colour and background mode set above, this is the state that the
    // drawing may change for its own use but has to hand back.
    HGDIOBJ fontBefore = ::GetCurrentObject(dc, OBJ_FONT);
    caption.Draw(CDC::FromHandle(dc), 30, 40);
    EXPECT_EQ(RGB(1, 2, 3), ::GetTextColor(dc));
    EXPECT_EQ(OPAQUE, ::GetBkMode(dc));
    EXPECT_EQ(fontBefore, ::GetCurrentObject(dc, OBJ_FONT));

    int red = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            const COLORREF p = dib.At(x, y);
            if (p == RGB(255, 255, 255))
                continue;
            // The offset is added to the caption's own position, so the first column allowed is 20
            // + 30 = 50 and the first row 10 + 40 = 50. Any pixel that is not white counts as ink,
            // smoothed edges included.
            ASSERT_GE(x, caption.m_nX + 30);
            ASSERT_GE(y, caption.m_nY + 40);
            ASSERT_LT(x, caption.m_nX + caption.m_nWidth + 30);
            ASSERT_LT(y, caption.m_nY + caption.m_nHeight + 40);
            // Just the nearly pure red pixels are counted, since the edges may be blends of red
            // and white.
            if (IsRgb(p, RGB(255, 0, 0), 8))
                ++red;
        }
    }
    EXPECT_GT(red, 30);
}

}  // namespace
