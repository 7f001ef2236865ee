// The bitmap button without a window: image and caption layout, the fitting
// size, the checked-state machine, the arrow space and the window-text parts.
#include "oxctl/edit/OXBitmapButton.h"

#include <gtest/gtest.h>

namespace {

// One layout to compute: style, content area and the two sizes go in, the two rectangles come out.
// An empty expected rectangle means that the part is not placed.
struct LayoutCase {
    const char* name;
    DWORD style;
    CRect content;
    CSize image;
    CSize text;
    CRect expectedImage;
    CRect expectedText;
};

TEST(OXBitmapButtonModel, LayoutPlacesImageAndCaption)
{
    // The image keeps 5 pixels to the edge, the caption 7 at the sides, and 5 lie between them. In
    // the first case the image spans 5 to 21, so the caption starts at 26 and ends at 66;
    // vertically (30 - 16) / 2 = 7 and (30 - 13) / 2 = 8. With BS_RIGHT the order turns round from
    // the same left edge: caption 7 to 47, image from 52. In the narrow case 30 - 14 leaves the
    // caption 16 pixels, from 7 to 23.
    const LayoutCase cases[] = {
        {"side by side, centred", 0, CRect(0, 0, 100, 30), CSize(16, 16), CSize(40, 13), CRect(5, 7, 21, 23),
         CRect(26, 8, 66, 21)},
        {"side by side, text first (BS_RIGHT)", BS_RIGHT, CRect(0, 0, 100, 30), CSize(16, 16), CSize(40, 13),
         CRect(52, 7, 68, 23), CRect(7, 8, 47, 21)},
        {"stacked, image on top", BS_TOP, CRect(0, 0, 80, 60), CSize(16, 16), CSize(30, 13), CRect(32, 5, 48, 21),
         CRect(25, 26, 55, 39)},
        {"caption only", 0, CRect(0, 0, 80, 30), CSize(0, 0), CSize(30, 13), CRect(), CRect(25, 8, 55, 21)},
        {"too narrow: the image gives way", 0, CRect(0, 0, 30, 30), CSize(16, 16), CSize(40, 13), CRect(),
         CRect(7, 8, 23, 21)},
        {"image only", 0, CRect(0, 0, 40, 40), CSize(16, 16), CSize(0, 0), CRect(12, 12, 28, 28), CRect()},
    };
    // One button serves all the cases, so a result must not depend on the layout computed before
    // it.
    COXBitmapButton button;
    for (const LayoutCase& c : cases) {
        CRect image;
        CRect text;
        button.CalcLayout(c.style, c.content, c.image, c.text, image, text);
        EXPECT_EQ(c.expectedImage, image)
            << c.name << " image " << image.left << "," << image.top << "," << image.right << "," << image.bottom;
        EXPECT_EQ(c.expectedText, text) << c.name << " text " << text.left << "," << text.top << "," << text.right
                                        << "," << text.bottom;
    }
}

TEST(OXBitmapButtonModel, FitSizeAddsTheMargins)
{
    COXBitmapButton button;
    // Without image and caption only the caption's margins remain, 7 + 7 across and 6 + 6 down.
    EXPECT_EQ(CSize(14, 12), button.CalcFitSize(0, CSize(0, 0), CSize(0, 0)));
    // Across: 5 + 16 + 5 + 40 + 7 = 73. Down, the image decides, 16 + 10 = 26, because the caption
    // needs only 13 + 12 = 25.
    EXPECT_EQ(CSize(73, 26), button.CalcFitSize(0, CSize(16, 16), CSize(40, 13)));
    EXPECT_EQ(CSize(54, 25), button.CalcFitSize(0, CSize(0, 0), CSize(40, 13)));
    // Stacked, the widths compete and the heights add up: 30 + 14 = 44 beats 16 + 10, and 5 + 16 +
    // 5 + 13 + 6 = 45.
    EXPECT_EQ(CSize(44, 45), button.CalcFitSize(BS_TOP, CSize(16, 16), CSize(30, 13)));
    EXPECT_EQ(CSize(26, 26), button.CalcFitSize(BS_BOTTOM, CSize(16, 16), CSize(0, 0)));
    EXPECT_EQ(CSize(0, 0), button.GetArrowSpace());
}

TEST(OXBitmapButtonModel, ToggleWalksTheCheckedStates)
{
    // States are bit sets: 1 is checked, and 3 is checked together with indeterminate. Entry 0 is
    // the state before the first click, so the click number serves as the index.
    struct ToggleCase {
        const char* name;
        DWORD attrib;
        DWORD states[4];  // after each of three clicks, from unchecked
    };
    const ToggleCase cases[] = {
        {"plain button", 0, {0, 0, 0, 0}},
        {"two-state toggle", OXBB_TOGGLE, {0, 1, 0, 1}},
        {"three-state toggle", OXBB_TOGGLE | OXBB_THREESTATE, {0, 1, 3, 0}},
        {"drop-down", OXBB_DROPDOWN, {0, 1, 0, 1}},
        {"three-state needs the toggle style", OXBB_DROPDOWN | OXBB_THREESTATE, {0, 1, 0, 1}},
    };
    for (const ToggleCase& c : cases) {
        // A fresh button for each case, since the walk must start from the unchecked state.
        COXBitmapButton button;
        button.ChangeAttrib(c.attrib, FALSE);
        EXPECT_EQ(c.states[0], button.GetState()) << c.name;
        for (int click = 1; click <= 3; ++click) {
            const BOOL checked = button.Toggle();
            EXPECT_EQ(c.states[click], button.GetState()) << c.name << " click " << click;
            // Toggle returns the checked bit alone, so the indeterminate state 3 also counts as
            // checked.
            EXPECT_EQ((c.states[click] & OXBB_STATE_CHECKED) != 0, checked != 0) << c.name;
        }
    }
}

TEST(OXBitmapButtonModel, ArrowSpaceFollowsTheDropDownAttributes)
{
    COXBitmapButton button;
    button.ChangeAttrib(OXBB_DROPDOWN, FALSE);
    EXPECT_TRUE(button.HasDropDownArrow());
    const CSize space = button.GetArrowSpace();
    EXPECT_GT(space.cx, 2);  // the Marlett glyph's width plus the gap of 2
    EXPECT_EQ(0, space.cy);
    // CalcFitSize leaves the arrow out even for a drop-down button; whoever sizes the button must
    // add GetArrowSpace. The glyph's width depends on the font, so the test compares with the
    // measured value.
    EXPECT_EQ(CSize(73 + space.cx, 26), button.CalcFitSize(0, CSize(16, 16), CSize(40, 13)) + button.GetArrowSpace());
    // Hiding the arrow changes only the drawing space: the button stays a drop-down.
    button.ChangeAttrib(OXBB_DROPDOWN | OXBB_NODROPDOWNARROW, FALSE);
    EXPECT_TRUE(button.IsDropDown());
    EXPECT_FALSE(button.HasDropDownArrow());
    EXPECT_EQ(CSize(0, 0), button.GetArrowSpace());
}

TEST(OXBitmapButtonModel, WindowTextHoldsCaptionAndTooltip)
{
    // Parts are counted from 1, and a number past the last part gives an empty text. The separator
    // is a line feed unless another one is passed.
    EXPECT_STREQ(L"Open", COXBitmapButton::ExtractTextLine(L"Open\nOpens a file", 1));
    EXPECT_STREQ(L"Opens a file", COXBitmapButton::ExtractTextLine(L"Open\nOpens a file", 2));
    EXPECT_STREQ(L"", COXBitmapButton::ExtractTextLine(L"Open", 2));
    EXPECT_STREQ(L"b", COXBitmapButton::ExtractTextLine(L"a\nb\nc", 2));
    EXPECT_STREQ(L"", COXBitmapButton::ExtractTextLine(L"a\nb\nc", 4));
    EXPECT_STREQ(L"x", COXBitmapButton::ExtractTextLine(L"x|y", 1, L'|'));
}

TEST(OXBitmapButtonModel, ImageListGivesTheImageSize)
{
    COXBitmapButton button;
    HIMAGELIST list = ::ImageList_Create(12, 10, ILC_COLOR24, 1, 0);
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 12, 10);
    ::ReleaseDC(nullptr, screen);
    // ImageList_Add returns the index of the new image, 0 in an empty list and -1 on failure.
    ASSERT_EQ(0, ::ImageList_Add(list, bitmap, nullptr));
    ASSERT_TRUE(button.SetImageList(list));
    ::ImageList_Destroy(list);
    ::DeleteObject(bitmap);
    // The caller's list is already destroyed here, so size and count must come from a list the
    // button holds for itself.
    EXPECT_EQ(CSize(12, 10), button.GetImageSize());
    EXPECT_EQ(1, button.GetImageList()->GetImageCount());
}

}  // namespace
