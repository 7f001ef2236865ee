// The bitmap button's painting in each state, read back from the pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "widgets/tests/ButtonProbe.h"
#include "widgets/tests/Fixtures.h"

namespace {

// Expected colours pass through here, so that they have the same form as the values Canvas::Pixel
// returns.
DWORD Px(COLORREF c)
{
    return Canvas::ToPixel(c);
}
DWORD Sys(int index)
{
    return Px(GetSysColor(index));
}
// The colour expected under the key pixels of a disabled bitmap. It is written as a COLORREF,
// whose low byte is red: red 0x49, green 0x4C, blue 0x68.
const DWORD kGround = Px(0x684C49);

// The bounding box of pixels in `area` that differ from `ground`.
RECT InkBox(const Canvas& c, const RECT& area, DWORD ground)
{
    // The box starts inside out, so the first differing pixel sets all four edges; right and
    // bottom are exclusive. A lone pixel at (5, 7) gives {5, 7, 6, 8}. Without any ink the box
    // stays inside out, with left beyond right.
    RECT box = {area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (c.Pixel(x, y) != ground) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// Gives each test a fresh 30 x 20 button with all three state bitmaps set. If an assertion in
// SetUp fails, the test body does not run.
struct ThreeBitmapButton : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(button.Make(TestHost(), 101, RECT{10, 10, 40, 30}));
        ASSERT_EQ(button.SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey, IDB_STATE_PRESSED, kKey), 0);
    }
    ButtonProbe button;
};

}  // namespace

// With all three bitmaps present, the button paints neither face nor border: only the state
// bitmap's opaque pixels, at (0, 0) and not centred. Everything else on the canvas must keep its
// previous colour.
TEST_F(ThreeBitmapButton, DrawsOnlyTheStateBitmapAtTheCorner)
{
    const COLORREF previous = RGB(12, 34, 56);
    struct Case {
        const char* name;
        UINT state;
        BOOL mouseOver;
        COLORREF colour;
    } cases[] = {
        {"normal", 0, FALSE, kNormalColour},
        {"hot", 0, TRUE, kOverColour},
        {"pressed", ODS_SELECTED, FALSE, kPressedColour},
        {"pressed wins over hot", ODS_SELECTED, TRUE, kPressedColour},
        {"focused", ODS_FOCUS, FALSE, kNormalColour},
    };
    for (const Case& k : cases) {
        Canvas c(30, 20, previous);
        // Hover is no part of the owner-draw state, so it is set on the button itself, while
        // pressed and focused travel in the state flags.
        button.m_mouseOver = k.mouseOver;
        button.Paint(c, k.state, 30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                DWORD want = Px(previous);
                // The key columns lie inside the bitmap but are expected to show the previous
                // colour.
                if (y < kStateHeight && x >= kKeyColumns && x < kStateWidth)
                    want = Px(k.colour);
                ASSERT_EQ(c.Pixel(x, y), want) << k.name << " at " << x << "," << y;
            }
    }
}

// Disabled differs from the other states in two ways: the bitmap is centred, and its key pixels
// are filled with the ground colour instead of being left out.
TEST_F(ThreeBitmapButton, DisabledDrawsTheNormalBitmapOnItsGround)
{
    Canvas c(30, 20, RGB(12, 34, 56));
    button.Paint(c, ODS_DISABLED, 30, 20);
    // Centred: (30 - 20) / 2 = 5 across, (20 - 12) / 2 = 4 down.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            DWORD want = Px(RGB(12, 34, 56));
            // The bitmap covers columns 5 to 24 and rows 4 to 15, and its key columns are the
            // first ones counted from column 5.
            if (x >= 5 && x < 25 && y >= 4 && y < 16)
                want = (x < 5 + kKeyColumns) ? kGround : Px(kNormalColour);
            ASSERT_EQ(c.Pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(ThreeBitmapButton, RealPaintKeepsTheParentUnderTheKey)
{
    // Painted by the control itself, through the parent's reflected
    // WM_DRAWITEM: the key columns show the host's background.
    Canvas c(30, 20);
    Host::Capture(button.m_hWnd, c);
    // Column 1 is one of the key columns and column 10 lies beyond them.
    EXPECT_EQ(c.Pixel(1, 5), Px(TestHost().m_background));
    EXPECT_EQ(c.Pixel(10, 5), Px(kNormalColour));
}

TEST(ButtonSTPaint, BitmapWithoutPressedBitmapLiesOverTheFace)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 102, RECT{10, 10, 40, 30}));
    // Leaving out the pressed bitmap changes the whole drawing mode: the button now paints its
    // face and centres the bitmap, where the full set of three goes to the corner without a face.
    ASSERT_EQ(button.SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey), 0);
    Canvas c(30, 20, RGB(12, 34, 56));
    button.Paint(c, 0, 30, 20);
    // The face everywhere, the bitmap's opaque part at (5, 4).
    EXPECT_EQ(c.Pixel(0, 0), Sys(COLOR_BTNFACE));
    EXPECT_EQ(c.Pixel(6, 6), Sys(COLOR_BTNFACE)) << "key pixels show the face";
    EXPECT_EQ(c.Pixel(5 + kKeyColumns, 4), Px(kNormalColour));
    // The bitmap's last pixel: 5 + 20 - 1 = 24 across and 4 + 12 - 1 = 15 down. The next column is
    // face again.
    EXPECT_EQ(c.Pixel(24, 15), Px(kNormalColour));
    EXPECT_EQ(c.Pixel(25, 15), Sys(COLOR_BTNFACE));
}

TEST(ButtonSTPaint, IconButtonPressedIsSunkenAndShifted)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 103, RECT{10, 10, 50, 40}));
    ASSERT_EQ(button.SetIconResources(IDI_ORANGE), 0);
    const DWORD face = Sys(COLOR_BTNFACE);
    // Centred 16 x 16 icon in 40 x 30: at (12, 7); its opaque square at +4.
    Canvas normal(40, 30);
    button.Paint(normal, 0, 40, 30);
    EXPECT_EQ(normal.Pixel(16, 11), Px(kOrange));
    // One column left of the opaque square, which pins the icon's position to the pixel.
    EXPECT_EQ(normal.Pixel(15, 11), face);
    EXPECT_EQ(normal.Pixel(0, 0), face) << "flat: no border when not hovered";

    Canvas pressed(40, 30);
    button.Paint(pressed, ODS_SELECTED, 40, 30);
    EXPECT_EQ(pressed.Pixel(17, 12), Px(kOrange)) << "shifted by (1, 1)";
    // The square's first pixel when not pressed. It is face now, so the icon has moved and was not
    // merely drawn a second time.
    EXPECT_EQ(pressed.Pixel(16, 11), face);
    // The border is sampled at 10 along each side, away from the corners where the two colours
    // meet.
    EXPECT_EQ(pressed.Pixel(10, 0), Sys(COLOR_BTNSHADOW)) << "sunken: shadow on top";
    EXPECT_EQ(pressed.Pixel(0, 10), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(pressed.Pixel(10, 29), Sys(COLOR_BTNHIGHLIGHT)) << "highlight at the bottom";
    EXPECT_EQ(pressed.Pixel(39, 10), Sys(COLOR_BTNHIGHLIGHT));
}

TEST(ButtonSTPaint, FlatBorderFollowsHoverAndTheBorderSwitch)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 104, RECT{10, 10, 50, 40}));
    ASSERT_EQ(button.SetIconResources(IDI_ORANGE), 0);
    // On a flat button hover alone brings up the raised border; the same button without hover
    // shows plain face at its edge.
    button.m_mouseOver = TRUE;
    Canvas hot(40, 30);
    button.Paint(hot, 0, 40, 30);
    EXPECT_EQ(hot.Pixel(10, 0), Sys(COLOR_BTNHIGHLIGHT)) << "raised: highlight on top";
    EXPECT_EQ(hot.Pixel(10, 29), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(hot.Pixel(16, 11), Px(kOrange)) << "not shifted when only hot";

    button.SetDrawBorder(FALSE, FALSE);
    Canvas plain(40, 30);
    // Pressed is the state that would otherwise draw a sunken border, so plain face on both edges
    // shows that the switch wins.
    button.Paint(plain, ODS_SELECTED, 40, 30);
    EXPECT_EQ(plain.Pixel(10, 0), Sys(COLOR_BTNFACE));
    EXPECT_EQ(plain.Pixel(10, 29), Sys(COLOR_BTNFACE));
}

TEST(ButtonSTPaint, ThreeDimensionalBorderAndFocus)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 105, RECT{10, 10, 50, 40}));
    // The button has no image and no caption, so the pixels read here come from the face, the
    // border and the focus marks alone.
    button.m_flat = FALSE;
    const int W = 40, H = 30;
    Canvas c(W, H);
    button.Paint(c, 0, W, H);
    EXPECT_EQ(c.Pixel(0, 10), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.Pixel(10, 0), Sys(COLOR_BTNHIGHLIGHT));
    // The border is two pixels thick: highlight outside and light inside at the top and left, dark
    // shadow outside and shadow inside at the bottom and right.
    EXPECT_EQ(c.Pixel(1, 10), Sys(COLOR_3DLIGHT));
    EXPECT_EQ(c.Pixel(10, 1), Sys(COLOR_3DLIGHT));
    EXPECT_EQ(c.Pixel(10, H - 1), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.Pixel(W - 1, 10), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.Pixel(10, H - 2), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(c.Pixel(W - 2, 10), Sys(COLOR_BTNSHADOW));

    // Focused: a black frame, the border inside it, and a dotted focus
    // rectangle 3 pixels inside the working rectangle (4 from the edge).
    Canvas f(W, H);
    button.Paint(f, ODS_FOCUS, W, H);
    EXPECT_EQ(f.Pixel(10, 0), 0u);
    EXPECT_EQ(f.Pixel(0, 10), 0u);
    // The black frame takes the outermost pixel, which pushes the highlight from row 0 to row 1.
    EXPECT_EQ(f.Pixel(10, 1), Sys(COLOR_BTNHIGHLIGHT));
    int dots = 0;
    // A dotted line changes only about every second pixel, some 12 of these 24 columns. Asking for
    // more than 5 avoids depending on where the dots start.
    for (int x = 6; x < 30; ++x)
        dots += f.Pixel(x, 4) != Sys(COLOR_BTNFACE);
    EXPECT_GT(dots, 5) << "focus rectangle";

    // A flat button shows no focus rectangle unless asked to.
    button.m_flat = TRUE;
    Canvas flat(W, H);
    button.Paint(flat, ODS_FOCUS, W, H);
    // Row 3 is read instead of row 4: a flat button has no black frame, so its focus rectangle
    // would lie one pixel further out.
    for (int x = 0; x < W; ++x)
        ASSERT_EQ(flat.Pixel(x, 3), Sys(COLOR_BTNFACE)) << x;
    button.m_drawFlatFocus = TRUE;
    Canvas flatFocus(W, H);
    button.Paint(flatFocus, ODS_FOCUS, W, H);
    dots = 0;
    for (int x = 5; x < 30; ++x)
        dots += flatFocus.Pixel(x, 3) != Sys(COLOR_BTNFACE);
    EXPECT_GT(dots, 5);
}

namespace {

// Where a caption block lands: measured with DrawText in the caption
// rectangle, then centred in it.
RECT CentredBlock(LPCWSTR text, RECT room)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r = room;
    // DT_CALCRECT draws nothing. It wraps the text to the room's width and resizes the rectangle
    // around it, leaving the top left corner in place.
    DrawTextW(dc, text, -1, &r, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Moves the block by half the spare room, rounded down: a 60 x 13 block in 120 x 50 moves by
    // (30, 18).
    OffsetRect(&r, ((room.right - room.left) - (r.right - r.left)) / 2,
               ((room.bottom - room.top) - (r.bottom - r.top)) / 2);
    return r;
}

// Touching edges count as inside. The inside-out box that InkBox returns when nothing was drawn
// passes as well, so a caller has to check separately that there is ink.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

TEST(ButtonSTPaint, CaptionIsCentredAndShiftedWhenPressed)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 106, RECT{10, 10, 130, 60}, L"Convert now"));
    const int W = 120, H = 50;
    const DWORD face = Sys(COLOR_BTNFACE);
    Canvas up(W, H);
    // The canvas has the button's own size, 120 x 50, so the measured block and the drawn caption
    // refer to the same rectangle.
    button.Paint(up, 0, W, H);
    const RECT a = InkBox(up, RECT{0, 0, W, H}, face);
    const RECT block = CentredBlock(L"Convert now", RECT{0, 0, W, H});
    ASSERT_LT(a.left, a.right) << "the caption is drawn";
    EXPECT_TRUE(Inside(a, block)) << a.left << "," << a.top << "," << a.right << "," << a.bottom << " in " << block.left
                                  << "," << block.top << "," << block.right << "," << block.bottom;

    Canvas down(W, H);
    button.Paint(down, ODS_SELECTED, W, H);
    // The two outer pixels on each side are skipped, because the pressed border drawn there would
    // count as ink and stretch the box to the edges.
    const RECT b = InkBox(down, RECT{2, 2, W - 2, H - 2}, face);
    EXPECT_EQ(b.left, a.left + 1);
    EXPECT_EQ(b.top, a.top + 1);

    // A caption of several words wraps in a narrow button and stays centred.
    const wchar_t* longer = L"Convert all the files now";
    button.SetWindowText(longer);
    Canvas narrow(60, 50);
    button.Paint(narrow, 0, 60, 50);
    const RECT n = InkBox(narrow, RECT{0, 0, 60, 50}, face);
    const RECT wrapped = CentredBlock(longer, RECT{0, 0, 60, 50});
    HDC dc = narrow.dc();
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    // Guards the test itself: if the text fitted on one line, the checks below would say nothing
    // about wrapping.
    EXPECT_GT(wrapped.bottom - wrapped.top, tm.tmHeight) << "more than one line";
    EXPECT_TRUE(Inside(n, wrapped));
    // The ink being taller than one line shows that the button really wrapped. It also rules out
    // an empty box, which Inside would accept.
    EXPECT_GT(n.bottom - n.top, tm.tmHeight);

    // Disabled: an engraved caption in the highlight and shadow colours.
    Canvas grey(W, H);
    button.SetWindowText(L"Convert now");
    button.Paint(grey, ODS_DISABLED, W, H);
    int shadow = 0, highlight = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Each comparison adds 0 or 1, so the sums count the pixels of each colour.
            shadow += grey.Pixel(x, y) == Sys(COLOR_BTNSHADOW);
            highlight += grey.Pixel(x, y) == Sys(COLOR_BTNHIGHLIGHT);
        }
    // The limits are low on purpose: the exact counts depend on the font, and the test only needs
    // both colours to be clearly present.
    EXPECT_GT(shadow, 10);
    EXPECT_GT(highlight, 3);
}

TEST(ButtonSTPaint, CheckBoxModeDrawsCheckedAsPressedWithoutShift)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 107, RECT{10, 10, 50, 40}));
    // The first icon serves the pressed look and the second the normal one, so the colour at one
    // pixel tells which was drawn.
    ASSERT_EQ(button.SetIconResources(IDI_ORANGE, IDI_AZURE), 0);
    button.m_checkBox = TRUE;
    Canvas off(40, 30);
    button.Paint(off, 0, 40, 30);
    EXPECT_EQ(off.Pixel(16, 11), Px(kAzure)) << "not checked: the normal icon";
    // The message takes effect only because m_checkBox was set above; without that mode the button
    // ignores it.
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    Canvas on(40, 30);
    button.Paint(on, 0, 40, 30);
    // The orange square is still at (16, 11); an ordinary pressed button would have it at (17,
    // 12).
    EXPECT_EQ(on.Pixel(16, 11), Px(kOrange)) << "checked: the pressed icon, in place";
    EXPECT_EQ(on.Pixel(10, 0), Sys(COLOR_BTNSHADOW)) << "sunken";
}

TEST(ButtonSTPaint, TransparentButtonShowsTheParentUnderIt)
{
    const COLORREF parent = RGB(200, 30, 160);
    Host& host = TestHost(parent);
    ButtonProbe button;
    button.m_transparent = TRUE;  // set before the first paint, so that it captures the parent
    ASSERT_TRUE(button.Make(host, 108, RECT{10, 10, 50, 40}));
    // Forces the first real paint now, in which the button captures the parent. The later Paint
    // calls draw from that capture.
    button.UpdateWindow();
    Canvas c(40, 30, RGB(0, 0, 0));
    button.Paint(c, 0, 40, 30);
    // The canvas started out black, so the parent's colour can only have come from the button.
    EXPECT_EQ(c.Pixel(0, 0), Px(parent));
    EXPECT_EQ(c.Pixel(39, 29), Px(parent));

    // The capture is reused until asked again.
    host.m_background = RGB(1, 2, 3);
    // The host really shows its new colour after this, so the old colour found below has to come
    // from the stored capture.
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Canvas again(40, 30, RGB(0, 0, 0));
    button.Paint(again, 0, 40, 30);
    EXPECT_EQ(again.Pixel(5, 5), Px(parent));
    // The order matters: hiding uncovers the host's area, the call asks for a new capture, and
    // showing and updating the button makes it paint again and take that capture.
    button.ShowWindow(SW_HIDE);
    button.SetTransparentBackground(FALSE);
    button.ShowWindow(SW_SHOWNA);
    button.UpdateWindow();
    Canvas fresh(40, 30, RGB(0, 0, 0));
    button.Paint(fresh, 0, 40, 30);
    EXPECT_EQ(fresh.Pixel(5, 5), Px(RGB(1, 2, 3)));
}

TEST(ButtonSTPaint, TransparentStateBitmapsLeaveNothingOfThePreviousState)
{
    // The hot picture was on the screen; the normal one is painted over it.
    const COLORREF parent = RGB(40, 160, 90);
    Host& host = TestHost(parent);
    ButtonProbe button;
    button.m_transparent = TRUE;
    ASSERT_TRUE(button.Make(host, 110, RECT{10, 10, 40, 30}));
    ASSERT_EQ(button.SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey, IDB_STATE_PRESSED, kKey), 0);
    button.UpdateWindow();
    // The canvas starts in the hover colour, as if that picture were still on the screen. Any
    // pixel the button fails to cover would keep it.
    Canvas c(30, 20, kOverColour);
    button.m_mouseOver = FALSE;
    button.Paint(c, 0, 30, 20);
    // Here a key pixel must be painted with the parent's colour. A button that is not transparent
    // leaves such a pixel as it was.
    EXPECT_EQ(c.Pixel(1, 5), Px(parent)) << "a key pixel shows the parent";
    EXPECT_EQ(c.Pixel(29, 19), Px(parent)) << "outside the bitmap too";
    EXPECT_EQ(c.Pixel(kKeyColumns, 0), Px(kNormalColour));
}

TEST(ButtonSTPaint, DisabledSeeThroughButtonsKeepThePlainDisabledLook)
{
    // Over the parent's background the disabled look is the same as on a
    // face: the bitmap on its ground, the icon in the system's disabled look.
    const COLORREF parent = RGB(240, 240, 240);
    Host& host = TestHost(parent);
    ButtonProbe bitmaps;
    bitmaps.m_transparent = TRUE;
    ASSERT_TRUE(bitmaps.Make(host, 111, RECT{10, 10, 40, 30}));
    ASSERT_EQ(bitmaps.SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey, IDB_STATE_PRESSED, kKey), 0);
    bitmaps.UpdateWindow();
    Canvas c(30, 20, RGB(0, 0, 0));
    bitmaps.Paint(c, ODS_DISABLED, 30, 20);
    EXPECT_EQ(c.Pixel(1, 1), Px(parent)) << "the parent around the picture";
    // Transparency does not reach into the disabled bitmap: its key pixels get the ground colour,
    // and only the area around the bitmap shows the parent.
    EXPECT_EQ(c.Pixel(5, 4), kGround) << "key pixels on the ground, at the centred image";
    EXPECT_EQ(c.Pixel(5 + kKeyColumns, 4), Px(kNormalColour));
    EXPECT_EQ(c.Pixel(24, 15), Px(kNormalColour));

    ButtonProbe icon;
    icon.m_transparent = TRUE;
    ASSERT_TRUE(icon.Make(host, 112, RECT{50, 10, 90, 40}));
    ASSERT_EQ(icon.SetIconResources(IDI_ORANGE), 0);
    icon.UpdateWindow();
    Canvas d(40, 30, RGB(0, 0, 0));
    icon.Paint(d, ODS_DISABLED, 40, 30);
    // Centred 16 x 16 icon at (12, 7); its opaque square at +4 is grey.
    const DWORD square = d.Pixel(16, 11);
    EXPECT_NE(square, Px(kOrange));
    // A colour is grey when its three channels are equal. Comparing the high and the middle byte
    // with the low one tests that whatever the order of red and blue.
    EXPECT_EQ(square >> 16, square & 0xFF) << "a grey silhouette, not the icon's colours";
    EXPECT_EQ((square >> 8) & 0xFF, square & 0xFF);
    EXPECT_EQ(d.Pixel(1, 1), Px(parent));
}

TEST(ButtonSTPaint, LayoutImageAlignments)
{
    ButtonProbe button;
    ASSERT_TRUE(button.Make(TestHost(), 109, RECT{10, 10, 110, 50}));
    const RECT item = {0, 0, 100, 40};
    // For a 16 x 16 image in 100 x 40 the centred position is (100 - 16) / 2 = 42 and (40 - 16) /
    // 2 = 12. With a title, align 0 puts the image at 3 and starts the caption at 3 + 16 = 19;
    // align 2 puts it at 100 - 3 - 16 = 81, where the caption ends. Pressing moves the whole image
    // rectangle by (1, 1), hence 101 and 41, but not the caption.
    struct Case {
        BYTE align;
        BOOL title;
        BOOL pressed;
        RECT image;  // left, top (right and bottom stay the item's)
        RECT caption;
    } cases[] = {
        {0, FALSE, FALSE, {42, 12, 100, 40}, {0, 0, 100, 40}}, {0, TRUE, FALSE, {3, 12, 100, 40}, {19, 0, 100, 40}},
        {0, TRUE, TRUE, {4, 13, 101, 41}, {19, 0, 100, 40}},   {1, TRUE, FALSE, {42, 3, 100, 40}, {0, 16, 100, 40}},
        {1, FALSE, FALSE, {42, 12, 100, 40}, {0, 0, 100, 40}}, {2, TRUE, FALSE, {81, 12, 100, 40}, {3, 0, 81, 40}},
        {2, FALSE, FALSE, {42, 0, 100, 40}, {0, 0, 100, 40}},
    };
    for (const Case& k : cases) {
        button.m_align = k.align;
        // LayoutImage trims the caption rectangle it is given, so each case has to start again
        // from the full item.
        RECT caption = item, image = {};
        button.LayoutImage(k.title, &item, &caption, k.pressed, 16, 16, &image);
        EXPECT_TRUE(EqualRect(&image, &k.image))
            << int(k.align) << " " << k.title << " " << k.pressed << ": " << image.left << "," << image.top << ","
            << image.right << "," << image.bottom;
        EXPECT_TRUE(EqualRect(&caption, &k.caption))
            << int(k.align) << " " << k.title << ": " << caption.left << "," << caption.top << "," << caption.right;
    }
    button.m_checkBox = TRUE;
    button.m_align = 0;
    RECT caption = item, image = {};
    button.LayoutImage(FALSE, &item, &caption, TRUE, 16, 16, &image);
    // The image stays at its centred position of 42, although the pressed argument is TRUE; with
    // the shift it would be at 43.
    EXPECT_EQ(image.left, 42) << "no pressed shift in check-box mode";
}
