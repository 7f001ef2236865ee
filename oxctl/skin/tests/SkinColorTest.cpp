// Colour arithmetic of the skins and the Office colour getters, with and
// without a visual style.
#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/OXSkinColor.h"

#include <gtest/gtest.h>

namespace {

// Checks the colour helpers against results worked out by hand, then the skins' colour getters
// against formulas built from those helpers. The getters are tested through a 2003 skin whose
// style colours are fixed and can be switched off, which makes both paths testable on any machine.
// Expected values that depend on the system are built from colours read at run time. A wrong
// helper can therefore hide inside a getter check, and the literal checks of the helpers guard
// against that.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

TEST(SkinColor, MixColorsTruncatesAndNeverPassesWhite)
{
    // 255 * 0.7 = 178.5 is cut to 178, not rounded to 179.
    EXPECT_EQ(RGB(178, 178, 178), MixColors(kWhite, kBlack, kBlack, 0.7f, 0.3f, 0.0f));
    // Weight sets summing to 1.0 on white, as the getters use them.
    const float sets[][3] = {{0.7f, 0.3f, 0},   {0.42f, 0.48f, 0.1f}, {0.86f, 0.14f, 0}, {0.16f, 0.84f, 0},
                             {0.95f, 0.05f, 0}, {0.3f, 0.3f, 0.4f},   {0.55f, 0.45f, 0}, {0.93f, 0.07f, 0}};
    // Such weights need not add up to exactly 1 in float arithmetic. A sum slightly below 1 could
    // be cut to 254, so white must be shown to stay white.
    for (const auto& w : sets)
        EXPECT_EQ(kWhite, MixColors(kWhite, kWhite, kWhite, w[0], w[1], w[2])) << w[0] << " " << w[1];
    // Overweight sums clamp instead of wrapping.
    EXPECT_EQ(kWhite, MixColors(kWhite, kWhite, kWhite, 1.0f, 1.0f, 0.0f));
    // Channels stay apart: red of one colour never leaks into blue.
    EXPECT_EQ(RGB(127, 0, 63), MixColors(RGB(255, 0, 0), RGB(0, 0, 127), 0.5f, 0.5f));
}

TEST(SkinColor, AddInvertScaleAndShiftClampEachChannel)
{
    // Each channel is clamped by itself. In the last case 100 + 10 = 110 fits, 200 + 60 = 260
    // stops at 255 and 10 - 20 = -10 stops at 0.
    struct Case {
        COLORREF in;
        int r, g, b;
        COLORREF out;
    } adds[] = {{RGB(5, 5, 5), -8, -12, -22, kBlack},
                {RGB(250, 250, 250), 38, 38, 38, kWhite},
                {RGB(100, 200, 10), 10, 60, -20, RGB(110, 255, 0)}};
    for (const Case& c : adds)
        EXPECT_EQ(c.out, AddToColor(c.in, c.r, c.g, c.b));

    EXPECT_EQ(RGB(245, 55, 0), InvertColor(RGB(10, 200, 255)));
    EXPECT_EQ(RGB(10, 200, 255), InvertColor(InvertColor(RGB(10, 200, 255))));

    // One amount is added to all three channels: 10 becomes 74, while 264 and 314 are held at 255.
    // With -128 the red channel would be -118 and becomes 0.
    EXPECT_EQ(RGB(74, 255, 255), ShiftColor(RGB(10, 200, 250), 64));
    EXPECT_EQ(RGB(0, 72, 122), ShiftColor(RGB(10, 200, 250), -128));

    // 220 * 1.2 = 264 is clamped to 255, while 100 becomes 120.
    EXPECT_EQ(RGB(255, 120, 0), ScaleColor(RGB(220, 100, 0), 1.2f));
    EXPECT_EQ(RGB(255, 255, 255), StatusPaneBorderColor(RGB(250, 250, 250)));
    // The offsets differ by channel: 212 gains 17, 12 and 16. Starting from 250, all three pass
    // 255 and give white.
    EXPECT_EQ(RGB(229, 224, 228), StatusPaneBorderColor(RGB(212, 212, 212)));
}

TEST(SkinColor, NearnessIsTheIntegerMeanDifference)
{
    // (64 + 0 + 0) / 3 = 21 and (192 + 0 + 0) / 3 = 64: both near red at 64.
    EXPECT_TRUE(IsColorNear(RGB(191, 0, 0), RGB(255, 0, 0), 64));
    // The mean difference equals the limit here, so the comparison has to include the limit
    // itself.
    EXPECT_TRUE(IsColorNear(RGB(63, 0, 0), RGB(255, 0, 0), 64));
    // (195 + 0 + 0) / 3 = 65: not near.
    EXPECT_FALSE(IsColorNear(RGB(60, 0, 0), RGB(255, 0, 0), 64));
    // Two channels differ by 255, and the mean of 170 is far above the limit.
    EXPECT_FALSE(IsColorNear(RGB(0, 0, 255), RGB(255, 0, 0), 64));
}

TEST(SkinColor, MenuShadowDarkening)
{
    // 197 * (255 - 15) / 255 = 185.4 is cut to 185. Cutting the subtracted part first would give
    // 197 - 11 = 186. An amount of 255 gives black and 0 changes nothing.
    EXPECT_EQ(RGB(185, 185, 185), DarkenColor(15, RGB(197, 197, 197)));
    EXPECT_EQ(RGB(0, 0, 0), DarkenColor(255, RGB(197, 10, 30)));
    EXPECT_EQ(RGB(200, 100, 50), DarkenColor(0, RGB(200, 100, 50)));
}

// A 2003 skin with a visual style of fixed colours, or with none.
class FakeStyle2003 : public COXSkin2003 {
public:
    BOOL styled = TRUE;
    COLORREF highlight = RGB(49, 106, 197);
    COLORREF caption = RGB(0, 84, 227);

protected:
    // Either pointer may be null when a caller wants just one of the colours. When it returns
    // FALSE, both outputs are left unwritten.
    BOOL GetStyleColors(COLORREF* th, COLORREF* ta) override
    {
        if (!styled)
            return FALSE;
        if (th != nullptr)
            *th = highlight;
        if (ta != nullptr)
            *ta = caption;
        return TRUE;
    }
};

// Runs one skin object through both paths and compares the XP getters with the system colours.
TEST(SkinColor, Office2003GettersWithAndWithoutAVisualStyle)
{
    FakeStyle2003 skin;
    COXSkinXP xp;
    const COLORREF w = ::GetSysColor(COLOR_WINDOW);
    const COLORREF f = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF s = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF th = skin.highlight;
    const COLORREF ta = skin.caption;

    skin.styled = TRUE;
    EXPECT_EQ(RGB(255, 238, 194), skin.GetHotColor());
    EXPECT_EQ(RGB(255, 192, 111), skin.GetCheckedColor());
    EXPECT_EQ(RGB(254, 128, 62), skin.GetPressedColor());
    // With the fixed caption colour this is RGB(0, 84 - 84, 227 - 99), which is RGB(0, 0, 128).
    EXPECT_EQ(AddToColor(ta, 0, -84, -99), skin.GetHotBorderColor());
    EXPECT_EQ(RGB(246, 246, 246), skin.GetMenuColor());
    EXPECT_EQ(MixColors(ta, kBlack, 0.55f, 0.45f), skin.GetMenuBorderColor());
    EXPECT_EQ(MixColors(w, th, 0.7f, 0.3f), skin.GetFaceColor());
    // Half of RGB(49, 106, 197) is RGB(24, 53, 98) after cutting.
    EXPECT_EQ(MixColors(th, kBlack, 0.5f, 0.5f), skin.GetBorderColor());
    EXPECT_EQ(th, skin.GetMiniFrameCaptionColor());
    EXPECT_EQ(skin.GetFaceColor(), skin.GetMiniFrameBackgroundColor());
    EXPECT_EQ(RGB(141, 141, 141), skin.GetDisabledMenuTextColor());
    EXPECT_EQ(MixColors(w, th, kBlack, 0.3f, 0.3f, 0.4f), skin.GetStatusBarTopColor());
    EXPECT_EQ(RGB(255, 244, 204), skin.GetHotStartColor());
    EXPECT_EQ(RGB(255, 173, 85), skin.GetCheckedEndColor());
    EXPECT_EQ(::GetSysColor(COLOR_BTNTEXT), skin.GetTabTextColor());

    // The same object is switched over, so the getters must ask for the style again and not keep
    // colours from the first half.
    skin.styled = FALSE;
    EXPECT_EQ(xp.GetHotColor(), skin.GetHotColor());
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), skin.GetHotBorderColor());
    EXPECT_EQ(s, skin.GetMenuBorderColor());
    EXPECT_EQ(f, skin.GetFaceColor());
    EXPECT_EQ(AddToColor(s, 38, 38, 38), skin.GetBorderColor());
    EXPECT_EQ(MixColors(w, f, 0.78f, 0.22f), skin.GetToolbarLightColor());
    EXPECT_EQ(f, skin.GetDockStartColor());
    EXPECT_EQ(s, skin.GetStatusBarTopColor());
    EXPECT_EQ(xp.GetPressedColor(), skin.GetPressedEndColor());
    EXPECT_EQ(xp.GetSeparatorColor(), skin.GetDisabledMenuTextColor());
    // The mini frame background follows the overridden face colour.
    EXPECT_EQ(f, skin.GetMiniFrameBackgroundColor());

    // The XP getters against the system colours.
    EXPECT_EQ(MixColors(w, ::GetSysColor(COLOR_HIGHLIGHT), 0.7f, 0.3f), xp.GetHotColor());
    EXPECT_EQ(AddToColor(::GetSysColor(COLOR_GRAYTEXT), -8, -12, -22), xp.GetTabTextColor());
    EXPECT_EQ(AddToColor(s, -9, -9, -9), xp.GetMiniFrameBorderColor());
    EXPECT_EQ(xp.GetToolbarColor(), xp.GetMiniFrameBackgroundColor());
}

TEST(SkinColor, NoVisualStyleLibraryGivesThePlainColours)
{
    // Without the visual-style library the wrapper opens no theme.
    COXSkin2003 skin(L"oxskin-missing-uxtheme.dll");
    FakeStyle2003 plain;
    plain.styled = FALSE;
    // A skin whose library can't be loaded must match the one that reports no style, so a failed
    // load ends in the plain colours.
    EXPECT_EQ(plain.GetFaceColor(), skin.GetFaceColor());
    EXPECT_EQ(plain.GetMenuLightColor(), skin.GetMenuLightColor());
}

}  // namespace
