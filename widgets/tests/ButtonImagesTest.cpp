// The bitmap button's generated images and its image setters.
#include <gtest/gtest.h>

#include "widgets/tests/ButtonProbe.h"
#include "widgets/tests/Fixtures.h"

namespace {

// A screen-compatible bitmap drawn from a function of (x, y) giving a COLORREF.
template <class F>
HBITMAP MakeDdb(int w, int h, F colour)
{
    // The bitmap is made compatible with the screen DC, not the memory DC: a new memory DC holds a
    // 1 x 1 monochrome bitmap, so a bitmap made from it would be monochrome too and lose its
    // colours.
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(dc, x, y, colour(x, y));
    // The bitmap must leave the DC before it is returned, because GDI lets a bitmap be selected
    // into only one DC at a time. The caller owns it from here on.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return b;
}

// Reads one pixel through a temporary DC, so the bitmap must not be selected anywhere else at that
// moment. A 1-bit mask reads as black for 0 and white for 1.
COLORREF PixelOf(HBITMAP b, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// The value a gray copy is expected to hold: a weighted sum cut down to a whole number. RGB(200,
// 100, 50) gives 58.7 + 59.8 + 5.7 = 124.2, so 124 in each channel.
COLORREF Gray(COLORREF c)
{
    const int g = static_cast<int>(GetGValue(c) * 0.587 + GetRValue(c) * 0.299 + GetBValue(c) * 0.114);
    return RGB(g, g, g);
}

// GetObjectW returns 0 once a handle has been deleted, so the tests use this to see whether the
// button freed an image. A null handle gives false as well.
bool IsBitmap(HGDIOBJ h)
{
    BITMAP bm;
    return h && GetObjectW(h, sizeof(bm), &bm) != 0;
}

// An icon from a colour pattern; with fIcon FALSE it is a cursor whose hot
// spot is (hotX, hotY).
HICON MakeIcon(int size, COLORREF colour, BOOL isIcon = TRUE, DWORD hotX = 0, DWORD hotY = 0)
{
    // The left half is black and the right half coloured: at size 16, columns 0 to 7 are black and
    // 8 to 15 hold the colour. That is why the tests read columns 2 and 12.
    HBITMAP colourBmp = MakeDdb(size, size, [&](int x, int) { return x < size / 2 ? RGB(0, 0, 0) : colour; });
    HBITMAP maskBmp = CreateBitmap(size, size, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, maskBmp);
    // A bitmap created without bits has undefined contents. Clearing the mask to 0 makes every
    // pixel of the icon opaque.
    PatBlt(dc, 0, 0, size, size, BLACKNESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info = {isIcon, hotX, hotY, maskBmp, colourBmp};
    // CreateIconIndirect copies both bitmaps, so they are deleted here and the caller has only the
    // icon to destroy.
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colourBmp);
    DeleteObject(maskBmp);
    return icon;
}

COLORREF IconPixel(HICON icon, int x, int y)
{
    // GetIconInfo hands out new copies of the colour and mask bitmaps. Both have to be deleted
    // here, or each pixel read would leak two handles.
    ICONINFO info = {};
    GetIconInfo(icon, &info);
    const COLORREF c = PixelOf(info.hbmColor, x, y);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return c;
}

}  // namespace

TEST(ButtonImages, DarkenColorRule)
{
    // At 0.25 a channel keeps three quarters, cut down to a whole number: 200 gives 150, 101 gives
    // 75 from 75.75, and 3 gives 2 from 2.25.
    EXPECT_EQ(CButtonST::DarkenColor(RGB(200, 101, 3), 0.25), RGB(150, 75, 2));
    EXPECT_EQ(CButtonST::DarkenColor(RGB(200, 101, 3), 1.0), RGB(0, 0, 0));
    EXPECT_EQ(CButtonST::DarkenColor(RGB(200, 101, 3), 0.0), RGB(200, 101, 3));
    // A factor above 1 is not clamped to black: the colour is expected back unchanged.
    EXPECT_EQ(CButtonST::DarkenColor(RGB(200, 101, 3), 1.5), RGB(200, 101, 3));
}

// The mask is white where the source had the key colour and black elsewhere, while the source's
// own key pixels turn black. Such a pair suits a masked blit: ANDing the mask keeps the background
// under white, and ORing black adds nothing to it.
TEST(ButtonImages, MaskMarksAndBlackensTheTransparentColour)
{
    const COLORREF key = RGB(255, 0, 255), ink = RGB(10, 200, 30);
    HBITMAP source = MakeDdb(6, 3, [&](int x, int) { return x % 2 ? key : ink; });
    HBITMAP mask = CButtonST::CreateImageMask(source, 6, 3, key);
    ASSERT_NE(mask, nullptr);
    BITMAP bm = {};
    GetObjectW(mask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(PixelOf(mask, x, y), x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
            // Reading the source here also needs CreateImageMask to have released it from its own
            // DC.
            EXPECT_EQ(PixelOf(source, x, y), x % 2 ? RGB(0, 0, 0) : ink) << "changed in place at " << x;
        }
    DeleteObject(mask);
    DeleteObject(source);
}

TEST(ButtonImages, GrayAndDarkerCopiesKeepTheTransparentColour)
{
    const COLORREF key = RGB(255, 0, 255);
    const COLORREF colours[3] = {key, RGB(200, 100, 50), RGB(17, 240, 99)};
    HBITMAP source = MakeDdb(3, 1, [&](int x, int) { return colours[x]; });
    HBITMAP gray = CButtonST::CreateGrayBitmap(source, 3, 1, key);
    HBITMAP darker = CButtonST::CreateDarkerBitmap(source, 3, 1, key);
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(darker, nullptr);
    // The key must come through exactly, since a mask made later from the copy looks for that
    // colour. Converted like the others, magenta would become RGB(105, 105, 105) and no longer
    // match.
    EXPECT_EQ(PixelOf(gray, 0, 0), key);
    EXPECT_EQ(PixelOf(darker, 0, 0), key);
    for (int x = 1; x < 3; ++x) {
        EXPECT_EQ(PixelOf(gray, x, 0), Gray(colours[x]));
        // The expected value comes from DarkenColor itself, so this checks the factor 0.25 and the
        // walk over the pixels; DarkenColorRule checks the arithmetic.
        EXPECT_EQ(PixelOf(darker, x, 0), CButtonST::DarkenColor(colours[x], 0.25));
    }
    EXPECT_EQ(PixelOf(source, 1, 0), colours[1]) << "the source is left alone";
    DeleteObject(gray);
    DeleteObject(darker);
    DeleteObject(source);
}

TEST(ButtonImages, GrayAndDarkerIconsKeepBlack)
{
    HICON icon = MakeIcon(16, RGB(200, 100, 50));
    HICON gray = CButtonST::CreateGrayIcon(icon);
    HICON darker = CButtonST::CreateDarkerIcon(icon);
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(darker, nullptr);
    EXPECT_EQ(IconPixel(gray, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(IconPixel(gray, 12, 2), Gray(RGB(200, 100, 50)));
    EXPECT_EQ(IconPixel(darker, 12, 2), CButtonST::DarkenColor(RGB(200, 100, 50), 0.25));
    EXPECT_EQ(CButtonST::CreateGrayIcon(nullptr), nullptr);
    // The gray and darker icons are new ones and the first is still valid, so all three are
    // destroyed.
    DestroyIcon(gray);
    DestroyIcon(darker);
    DestroyIcon(icon);
}

TEST(ButtonImages, SetBitmapsDarkerCopyComesFromTheUntouchedFirstBitmap)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 100, RECT{10, 10, 60, 40}));
    const COLORREF key = RGB(255, 0, 255), ink = RGB(200, 100, 40);
    HBITMAP in = MakeDdb(4, 2, [&](int x, int) { return x < 2 ? key : ink; });
    // The third argument is no bitmap here but the flag BTNST_AUTO_DARKER cast to a handle: the
    // button makes its second image from the first one.
    ASSERT_EQ(button.SetBitmaps(in, key, reinterpret_cast<HBITMAP>(BTNST_AUTO_DARKER), 0), 0);
    EXPECT_EQ(button.m_pressedOffset.x, 0) << "bitmap buttons do not shift when pressed";
    HBITMAP out = button.m_bitmaps[1].handle;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(button.m_bitmaps[1].transparent, key) << "the copy keeps the first bitmap's key";
    // The copy still holds the key colour: its own mask works with it.
    EXPECT_EQ(PixelOf(out, 0, 0), RGB(0, 0, 0)) << "blackened by its own mask";
    EXPECT_EQ(PixelOf(out, 3, 0), CButtonST::DarkenColor(ink, 0.25));
    // White here proves the order of work: the darker copy is made before the first bitmap's key
    // pixels are blackened. Made afterwards, its columns 0 and 1 would start out black, match no
    // key and be black in the mask.
    EXPECT_EQ(PixelOf(button.m_bitmaps[1].mask, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(button.m_bitmaps[1].mask, 3, 0), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(in, 0, 0), RGB(0, 0, 0)) << "the first bitmap's key pixels are blackened";

    // A second call frees the images of the first, the caller's included.
    HBITMAP oldMask = button.m_bitmaps[0].mask;
    // Only one image is given, so slot 1 must end up empty instead of keeping the darker copy of
    // the previous call.
    ASSERT_EQ(button.SetBitmaps(MakeDdb(2, 2, [](int, int) { return RGB(1, 2, 3); }), key), 0);
    EXPECT_FALSE(IsBitmap(in));
    EXPECT_FALSE(IsBitmap(out));
    EXPECT_FALSE(IsBitmap(oldMask));
    EXPECT_EQ(button.m_bitmaps[1].handle, nullptr);

    // An invalid first handle: code 1 and no images at all; the other images
    // handed over with it are freed, not leaked.
    HBITMAP survivor = button.m_bitmaps[0].handle;
    HBITMAP handedOut = MakeDdb(2, 2, [](int, int) { return RGB(4, 5, 6); });
    HBITMAP handedPressed = MakeDdb(2, 2, [](int, int) { return RGB(7, 8, 9); });
    // The call takes ownership even when it fails: after a result of 1 the caller must not delete
    // the other two bitmaps.
    EXPECT_EQ(button.SetBitmaps(reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x1234)), key, handedOut, key,
                                handedPressed, key),
              1);
    // A failed call does not fall back to the earlier images; the bitmap set by the previous
    // successful call is freed too.
    EXPECT_FALSE(IsBitmap(survivor));
    EXPECT_FALSE(IsBitmap(handedOut));
    EXPECT_FALSE(IsBitmap(handedPressed));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button.m_bitmaps[i].handle, nullptr);
}

// Bitmaps and masks made elsewhere (the main window makes them on a thread)
// are taken as they are; a refused set leaves no image and no handle behind.
TEST(ButtonImages, PreparedBitmapsAreTakenWithTheirMasks)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 100, RECT{10, 10, 60, 40}));
    const COLORREF key = RGB(255, 0, 255), ink = RGB(200, 100, 40);
    // Makes a matching pair: CreateImageMask blackens the image's key column in place while
    // building the mask. The caller picks the width, so images 4, 5 and 6 wide show which slot
    // each one landed in.
    auto prepared = [&](int w) {
        HBITMAP image = MakeDdb(w, 2, [&](int x, int) { return x == 0 ? key : ink; });
        return CButtonST::PreparedBitmap{image, CButtonST::CreateImageMask(image, w, 2, key), key};
    };
    CButtonST::PreparedBitmap three[3] = {prepared(4), prepared(5), prepared(6)};
    ASSERT_EQ(button.SetPreparedBitmaps(three), 0);
    for (int k = 0; k < 3; ++k) {
        // The very same handles are expected, not copies, so the button now owns them.
        EXPECT_EQ(button.m_bitmaps[k].handle, three[k].image);
        EXPECT_EQ(button.m_bitmaps[k].mask, three[k].mask);
        EXPECT_EQ(button.m_bitmaps[k].width, static_cast<DWORD>(4 + k));
        EXPECT_EQ(button.m_bitmaps[k].height, 2u);
        EXPECT_EQ(button.m_bitmaps[k].transparent, key);
    }

    struct Case {
        const char* what;
        int result;
        bool dropFirstMask;
        bool badSecondImage;
    } cases[] = {
        {"a mask is missing", CButtonST::BTNST_FAILEDMASK, true, false},
        {"an image is not a bitmap", CButtonST::BTNST_INVALIDRESOURCE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third entry stays empty, as the fault lies in one of the first two. The handles are
        // noted before the call, so that each can be checked afterwards.
        CButtonST::PreparedBitmap set[3] = {prepared(4), prepared(4), {}};
        HBITMAP given[4] = {set[0].image, set[0].mask, set[1].image, set[1].mask};
        if (c.dropFirstMask) {
            ::DeleteObject(set[0].mask);
            // The mask was deleted first, so clearing the entry leaks nothing. Its noted handle is
            // cleared as well, because a dead handle's value could be given to a new object.
            set[0].mask = nullptr;
            given[1] = nullptr;
        }
        if (c.badSecondImage) {
            ::DeleteObject(set[1].image);
            set[1].image = reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x1234));
            given[2] = nullptr;
        }
        EXPECT_EQ(button.SetPreparedBitmaps(set), c.result);
        // The sound images of a refused set go too: a missing mask in entry 0 also costs entry 1
        // its image and mask.
        for (HBITMAP b : given)
            EXPECT_FALSE(IsBitmap(b));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(button.m_bitmaps[k].handle, nullptr);
    }
    for (const CButtonST::PreparedBitmap& p : three)
        EXPECT_FALSE(IsBitmap(p.image)) << "a new set frees the last";
}

TEST(ButtonImages, ResourceSetters)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 100, RECT{10, 10, 60, 40}));
    // The ids come in the order hover, normal, pressed, and fill slots 0, 1 and 2 in that order.
    ASSERT_EQ(button.SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey, IDB_STATE_PRESSED, kKey), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(button.m_bitmaps[i].width, static_cast<DWORD>(kStateWidth));
        EXPECT_EQ(button.m_bitmaps[i].height, static_cast<DWORD>(kStateHeight));
        EXPECT_NE(button.m_bitmaps[i].mask, nullptr);
    }
    EXPECT_EQ(PixelOf(button.m_bitmaps[2].handle, 10, 5), kPressedColour);

    // One icon for every state; a gray normal-state icon made from the first.
    ASSERT_EQ(button.SetIconResources(IDI_ORANGE, 0), 0);
    EXPECT_EQ(button.m_bitmaps[0].handle, nullptr) << "icons replace bitmaps";
    EXPECT_NE(button.m_icons[0].handle, nullptr);
    EXPECT_EQ(button.m_icons[1].handle, nullptr);
    // The size comes from the hot spot, which an icon has at its centre: 2 x 8 = 16.
    EXPECT_EQ(button.m_icons[0].width, 16u);
    ASSERT_EQ(button.SetIconResources(IDI_ORANGE, BTNST_AUTO_GRAY), 0);
    ASSERT_NE(button.m_icons[1].handle, nullptr);
    EXPECT_EQ(IconPixel(button.m_icons[1].handle, 6, 6), Gray(kOrange));

    // A first icon that does not load leaves the button without images.
    EXPECT_EQ(button.SetIconResources(0x7777, 0), 0);
    // The result is 0 here too, so only the empty slot shows that the icon did not load.
    EXPECT_EQ(button.m_icons[0].handle, nullptr);
}

TEST(ButtonImages, IconSizeIsTwiceTheHotSpot)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 100, RECT{10, 10, 60, 40}));
    // This has to be a cursor, since Windows ignores a given hot spot for an icon and uses the
    // centre. From (3, 5) the button derives 6 x 10, although the bitmaps are 16 x 16.
    HICON offCentre = MakeIcon(16, RGB(9, 9, 9), FALSE, 3, 5);
    ASSERT_EQ(button.SetIcons(offCentre, nullptr), 0);
    EXPECT_EQ(button.m_icons[0].width, 6u);
    EXPECT_EQ(button.m_icons[0].height, 10u);
    EXPECT_EQ(button.SetIcons(MakeIcon(16, RGB(9, 9, 9)), reinterpret_cast<HICON>(static_cast<INT_PTR>(0x4321))), 1);
    EXPECT_EQ(button.m_icons[0].handle, nullptr) << "a bad second icon frees both";
}

TEST(ButtonImages, CursorResource)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 100, RECT{10, 10, 60, 40}));
    EXPECT_EQ(button.SetCursorResource(IDC_CORNER, FALSE), 0);
    ASSERT_NE(button.m_cursor, nullptr);
    // TRUE tells Windows that the cursor has been set and stops further processing, which could
    // replace it.
    EXPECT_EQ(
        button.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        TRUE);
    EXPECT_EQ(GetCursor(), button.m_cursor);
    // An id that does not load gives 1 and also drops the cursor set before.
    EXPECT_EQ(button.SetCursorResource(0x7777, FALSE), 1);
    EXPECT_EQ(button.m_cursor, nullptr);

    // A handed cursor is the button's: it replaces (and destroys) the last.
    HCURSOR handed = static_cast<HCURSOR>(
        ::LoadImageW(FwGetResourceHandle(), MAKEINTRESOURCEW(IDC_CORNER), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(handed, nullptr);
    button.SetCursorResource(IDC_CORNER, FALSE);
    // The test must not destroy the handed cursor afterwards, as the button now owns it.
    button.SetCursorHandle(handed, FALSE);
    EXPECT_EQ(button.m_cursor, handed);
    button.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), handed);

    // Id 0 removes the cursor and does not repaint, even when asked to.
    button.SetCursorResource(IDC_CORNER, FALSE);
    // Clears whatever repaint is still pending, so that the update region read below can only come
    // from the call that removes the cursor.
    button.ValidateRect(nullptr);
    EXPECT_EQ(button.SetCursorResource(0, TRUE), 0);
    EXPECT_EQ(button.m_cursor, nullptr);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(button.m_hWnd, &update, FALSE));
}
