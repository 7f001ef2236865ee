// The HTML drawer's switches that the program leaves at their defaults: the
// disabled look, a font that overrides the markup's, and whether line feeds
// and tabs of a text count.
#include <gtest/gtest.h>

#include <string>

#include "widgets/tests/Canvas.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/HtmlProbe.h"

namespace {

// Canvas pixels read as 0xRRGGBB, while a COLORREF keeps red in its low byte: red is the pixel
// 0xFF0000 but the COLORREF 0x0000FF. White is the same in both.
const DWORD kWhite = 0xFFFFFF;

// How many pixels of `canvas` have exactly `pixel`.
int Count(const Canvas& canvas, DWORD pixel)
{
    int n = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            n += canvas.Pixel(x, y) == pixel;
    return n;
}

// Whether `canvas` holds a size x size square of `pixel`.
bool HasSquare(const Canvas& canvas, DWORD pixel, int size)
{
    // Tries each top left corner at which the square still fits and leaves it at the first wrong
    // pixel. A size larger than the canvas runs no loop and answers false.
    for (int top = 0; top + size <= canvas.height(); ++top)
        for (int left = 0; left + size <= canvas.width(); ++left) {
            bool all = true;
            for (int y = top; all && y < top + size; ++y)
                for (int x = left; all && x < left + size; ++x)
                    all = canvas.Pixel(x, y) == pixel;
            if (all)
                return true;
        }
    return false;
}

}  // namespace

TEST(HtmlSwitches, DisabledDrawsEveryNamedColourInTheShadowColourAndNoBackgrounds)
{
    // One sample of each source of colour: coloured text, its background, a picture, a table's
    // frame and a table's fill.
    const std::wstring text =
        L"<font color=red bkgnd=yellow>Red text</font><bmp idres=0x6501>"
        L"<table border=1 bordercolor=blue bgcolor=yellow><tr><td width=30 height=10></td></tr></table>";
    // The enabled drawer is the control: its counts prove that this text does produce the colours,
    // so the zeros further down mean something.
    HtmlProbe enabled;
    Canvas shown(200, 60);
    Lay(enabled, shown, text, 200);
    EXPECT_TRUE(HasSquare(shown, 0xFF0000, kMarker)) << "the red picture";
    EXPECT_GT(Count(shown, 0xFFFF00), 0);
    EXPECT_GT(Count(shown, 0x0000FF), 0);

    HtmlProbe disabled;
    disabled.SetEnabled(FALSE);
    const DWORD grey = Canvas::ToPixel(disabled.DisabledColor());
    ASSERT_EQ(disabled.DisabledColor(), GetSysColor(COLOR_BTNSHADOW));
    Canvas greyed(200, 60);
    Lay(disabled, greyed, text, 200);
    EXPECT_EQ(Count(greyed, 0xFF0000), 0) << "no red text or picture";
    EXPECT_EQ(Count(greyed, 0xFFFF00), 0) << "no background of the markup";
    EXPECT_EQ(Count(greyed, 0x0000FF), 0) << "no blue frame";
    EXPECT_TRUE(HasSquare(greyed, grey, kMarker)) << "the picture in the disabled colour";
    EXPECT_GT(Count(greyed, kWhite), 0);

    // Colour values: any named colour is the disabled one; none keeps the default.
    const struct {
        const wchar_t* value;
        COLORREF enabled;
    } colours[] = {{L"#ff0000", RGB(255, 0, 0)}, {L"red", RGB(255, 0, 0)}, {L"255", RGB(255, 0, 0)}};
    for (const auto& c : colours) {
        EXPECT_EQ(enabled.ParseColor(c.value, 7), c.enabled) << c.value;
        EXPECT_EQ(disabled.ParseColor(c.value, 7), disabled.DisabledColor()) << c.value;
    }
    // An empty value names no colour, so even the disabled drawer hands back the caller's default,
    // here 7.
    EXPECT_EQ(disabled.ParseColor(L"", 7), 7u);
    EXPECT_EQ(disabled.LookupColorName(L"red", 7), disabled.DisabledColor());
    // The background is already turned down while parsing: the style itself comes out transparent.
    HtmlStyle style;
    disabled.ParseDeclarations(L"background-color: red", style);
    EXPECT_EQ(style.bkMode, TRANSPARENT);
}

TEST(HtmlSwitches, AnOverrideFontReplacesEveryFontOfTheMarkup)
{
    // Twice the pinned height and bold, so that widths in this font can't be mistaken for those of
    // the style's font.
    LOGFONTW big = {};
    big.lfHeight = 24;
    big.lfWeight = FW_BOLD;
    wcscpy_s(big.lfFaceName, L"Tahoma");
    HFONT font = CreateFontIndirectW(&big);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE expected = {0, 0};
    // Measured as one run of six letters, while the markup below has two runs of three. The widths
    // agree only if both runs use this font.
    GetTextExtentPoint32W(dc, L"abcabc", 6, &expected);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);

    HtmlProbe drawer;
    drawer.SetOverrideFont(&big);
    Canvas canvas(300, 60);
    SIZE size = Lay(drawer, canvas, L"<font size=8px>abc</font><i>abc</i>");
    // The drawer's measured size is one pixel more than the plain text extent, in width and in
    // height.
    EXPECT_EQ(size.cx, expected.cx + 1) << "both runs in the override font";
    EXPECT_EQ(size.cy, expected.cy + 1);

    // Null takes the override away again, and the same drawer goes back to the 12 pixel font of
    // its sheet.
    drawer.SetOverrideFont(nullptr);
    size = Lay(drawer, canvas, L"abcabc");
    EXPECT_EQ(size.cx, PinnedFont().Width(L"abcabc") + 1) << "the style's font again";
}

TEST(HtmlSwitches, LineFeedsAndTabsCountOnlyWhileTheSwitchIsOn)
{
    HtmlProbe drawer;
    // The pair \r\n gives one <br>, not two, and a tab gives <t>.
    EXPECT_EQ(drawer.ReplaceEntities(L"a\r\nb\tc"), L"a<br>b<t>c");
    Canvas canvas(200, 60);
    const SIZE broken = Lay(drawer, canvas, L"a\nb");

    drawer.SetNewlineTags(FALSE);
    // With the switch off the three control characters vanish without leaving a space, but the
    // entity is still replaced, by a doubled <.
    EXPECT_EQ(drawer.ReplaceEntities(L"a\r\nb\tc&lt;"), L"abc<<");
    const SIZE joined = Lay(drawer, canvas, L"a\nb");
    EXPECT_EQ(joined.cx, PinnedFont().Width(L"ab") + 1);
    EXPECT_LT(joined.cy, broken.cy) << "one line instead of two";
}
