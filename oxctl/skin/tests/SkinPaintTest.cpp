// The painting operations the looks share, on 32-bit memory canvases.
#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/tests/SkinTestDC.h"

#include <gtest/gtest.h>

namespace {

using skintest::Canvas;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

TEST(SkinPaint, GradientWithAndWithoutMsimg32)
{
    // One skin object serves both halves: first with the system's GradientFill, then, after
    // FwForgetGradientFill, with the fallback that draws line by line.
    COXSkin2003 skin;
    ASSERT_TRUE(skin.HasGradientFill());
    {
        Canvas canvas(8, 2);
        skin.DrawGradient(&canvas.dc, CRect(0, 0, 8, 2), kWhite, kBlack, TRUE);
        // GradientFill rounds in its own way: the first row near white, the
        // second darker, and the rows even across.
        EXPECT_GE(GetRValue(canvas.At(0, 0)), 200);
        // Only the order of brightness is checked here, since exact values depend on the system's
        // rounding.
        EXPECT_LT(GetRValue(canvas.At(0, 1)), GetRValue(canvas.At(0, 0)));
        EXPECT_TRUE(canvas.All(CRect(0, 1, 8, 2), canvas.At(0, 1)));
    }
    skin.FwForgetGradientFill();
    {
        // The odd start colour 1,2,3 would show through wherever the gradient left a pixel
        // unpainted.
        Canvas canvas(8, 2, RGB(1, 2, 3));
        skin.DrawGradient(&canvas.dc, CRect(0, 0, 8, 2), kWhite, kBlack, TRUE);
        EXPECT_TRUE(canvas.All(CRect(0, 0, 8, 1), kWhite));
        // Exact values are possible for the fallback. Row 1 of 2 lies halfway: 255 - 255 * 1 / 2 =
        // 255 - 127 = 128.
        EXPECT_TRUE(canvas.All(CRect(0, 1, 8, 2), RGB(128, 128, 128)));
    }
    {
        // Horizontal: column by column; an empty rectangle draws nothing.
        Canvas canvas(4, 3, RGB(1, 2, 3));
        COXSkin2003::DrawGradientByLines(&canvas.dc, CRect(0, 0, 4, 3), RGB(0, 0, 0), RGB(200, 100, 40), FALSE);
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(0, 2));
        // Column 3 of 4 is three quarters of the way: 200 * 3 / 4 = 150, 100 * 3 / 4 = 75, 40 * 3
        // / 4 = 30. The end colour itself is never reached.
        EXPECT_EQ(RGB(150, 75, 30), canvas.At(3, 0));
        COXSkin2003::DrawGradientByLines(&canvas.dc, CRect(2, 2, 2, 9), kWhite, kWhite, TRUE);
        // Column 2 still holds the halfway colour of the first gradient, so the zero-width white
        // one painted nothing.
        EXPECT_EQ(RGB(100, 50, 20), canvas.At(2, 2));
    }
}

TEST(SkinPaint, TransparentCopyKeepsKeyColouredPixels)
{
    const COLORREF key = RGB(255, 0, 255);
    Canvas source(4, 4, key);
    source.Set(1, 1, RGB(10, 20, 30));
    source.Set(2, 3, kWhite);
    Canvas target(6, 6, RGB(90, 90, 90));
    // The bitmap must not stay selected elsewhere while it is copied.
    ::SelectObject(source.dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
    CBitmap bitmap;
    CDC holder;
    holder.CreateCompatibleDC(&target.dc);
    // A bitmap can be selected into only one DC at a time. This 1 by 1 bitmap pushes the canvas's
    // own out of its DC, and old remembers that one for the way back.
    HGDIOBJ old = ::SelectObject(source.dc.GetSafeHdc(), ::CreateCompatibleBitmap(target.dc.GetSafeHdc(), 1, 1));
    bitmap.Attach(source.Bitmap());
    COXSkinXP::DrawTransparentBitmap(&bitmap, &target.dc, 1, 1, 4, 4, key);
    // Without Detach, the CBitmap destructor would delete the bitmap that the source canvas goes
    // on using.
    bitmap.Detach();
    ::DeleteObject(::SelectObject(source.dc.GetSafeHdc(), old));
    // The copy starts at 1,1, so source pixel 1,1 lands on 2,2 and source pixel 2,3 on 3,4.
    EXPECT_EQ(RGB(10, 20, 30), target.At(2, 2));
    EXPECT_EQ(kWhite, target.At(3, 4));
    EXPECT_EQ(RGB(90, 90, 90), target.At(1, 1));
    EXPECT_EQ(RGB(90, 90, 90), target.At(4, 4));
    EXPECT_EQ(RGB(90, 90, 90), target.At(0, 0));
    // Of 36 target pixels only the two that differ from the key may change, which leaves 34.
    EXPECT_EQ(6 * 6 - 2, target.Count(RGB(90, 90, 90)));
}

TEST(SkinPaint, FourColourGradientFallsBackToTwoColoursByLines)
{
    COXSkin2003 skin;
    skin.FwForgetGradientFill();
    Canvas wide(6, 2, RGB(1, 2, 3));
    // The greys 9,9,9 and 7,7,7 belong to corners the fallback ignores; they would show up if it
    // picked the wrong pair.
    skin.FillFourColorGradient(&wide.dc, CRect(0, 0, 6, 2), kWhite, RGB(9, 9, 9), kBlack, RGB(7, 7, 7));
    // Wider than high: top-left to bottom-left down the height.
    EXPECT_TRUE(wide.All(CRect(0, 0, 6, 1), kWhite));
    EXPECT_TRUE(wide.All(CRect(0, 1, 6, 2), RGB(128, 128, 128)));
    Canvas tall(2, 6, RGB(1, 2, 3));
    skin.FillFourColorGradient(&tall.dc, CRect(0, 0, 2, 6), kWhite, kBlack, RGB(9, 9, 9), RGB(7, 7, 7));
    // Higher than wide: the blend runs across the width from the first colour to the second, so
    // column 1 of 2 is halfway at 128.
    EXPECT_TRUE(tall.All(CRect(0, 0, 1, 6), kWhite));
    EXPECT_TRUE(tall.All(CRect(1, 0, 2, 6), RGB(128, 128, 128)));
}

TEST(SkinPaint, GripperDotsAreTwoByTwoMarksEveryFourPixels)
{
    COXSkinXP skin;
    Canvas canvas(12, 16, kBlack);
    skin.DrawGripperDots(&canvas.dc, CRect(2, 2, 4, 12), TRUE);
    const COLORREF grip = skin.GetGripperColor();
    // Marks start at the rectangle's top, 2, and repeat while they fit above 12. Each has a light
    // pixel just below its right column; the next mark would start at 14, which must stay black.
    for (int y : {2, 6, 10}) {
        EXPECT_TRUE(canvas.All(CRect(2, y, 4, y + 2), grip)) << y;
        EXPECT_EQ(::GetSysColor(COLOR_WINDOW), canvas.At(3, y + 2)) << y;
    }
    EXPECT_EQ(kBlack, canvas.At(2, 14));
}

}  // namespace

namespace {

TEST(SkinPaint, CaptionButtonOutsideTheCursorAndInverted)
{
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, L"Caption buttons", WS_POPUP | WS_VISIBLE, 300, 300, 60, 40, nullptr, nullptr));
    CPoint saved;
    ::GetCursorPos(&saved);
    ::SetCursorPos(2, 2);  // outside the window: neither hot nor pressed
    COXSkinXP skin;
    const COLORREF back = RGB(10, 20, 30);
    const CRect button(4, 4, 20, 20);

    Canvas plain(30, 30, kWhite);
    skin.DrawCaptionButton(&plain.dc, button, DFCS_CAPTIONCLOSE, FALSE, FALSE, back, &window);
    EXPECT_EQ(back, plain.At(4, 4));  // no hot frame
    EXPECT_EQ(back, plain.At(19, 19));
    EXPECT_EQ(kWhite, plain.At(3, 3));  // nothing outside the button
    EXPECT_GT(plain.Count(kBlack), 0);  // the glyph
    const int face = plain.Count(::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(0, face);  // the glyph's face pixels stay transparent

    Canvas inverted(30, 30, kWhite);
    // Inverting turns the black glyph white, while the background colour passed in is used
    // unchanged.
    skin.DrawCaptionButton(&inverted.dc, button, DFCS_CAPTIONCLOSE, FALSE, TRUE, back, &window);
    EXPECT_EQ(back, inverted.At(4, 4));
    EXPECT_EQ(0, inverted.Count(kBlack));
    EXPECT_EQ(0, inverted.Count(InvertColor(::GetSysColor(COLOR_BTNFACE))));
    int glyph = 0;
    // The canvas is white outside the button, so white pixels are counted only from 6 to 17, well
    // within it.
    for (int y = 6; y < 18; ++y)
        for (int x = 6; x < 18; ++x)
            glyph += inverted.At(x, y) == kWhite ? 1 : 0;
    EXPECT_GT(glyph, 0);
    ::SetCursorPos(saved.x, saved.y);
    window.DestroyWindow();
}

}  // namespace
