// Dock bar, tab, status bar, shortcut bar and mini frame painters.
#include "oxctl/skin/OXDockbarSkin.h"
#include "oxctl/skin/OXMiniFrameSkin.h"
#include "oxctl/skin/OXShortcutBarSkin.h"
#include "oxctl/skin/OXStatusbarSkin.h"
#include "oxctl/skin/OXTabSkin.h"
#include "oxctl/skin/tests/SkinTestDC.h"

#include <gtest/gtest.h>

namespace {

using skintest::Canvas;

// Drives the painters and layout helpers of the docking, tab, status, shortcut and mini frame
// skins, and compares rectangles and single pixels with expected values. Where a painter needs a
// real window, a test makes a host window with a bar or tab control in it, lets the skin store its
// layout in the bar's public state, paints into an off-screen canvas and reads the pixels back.
// Small subclasses stand in for real bars or open up protected skin members. Canvases filled with
// this near-black colour show what a painter left alone, because counting it gives the number of
// untouched pixels.
const COLORREF kPaper = RGB(1, 2, 3);

// The top-level parent of the bars under test. Declare it before them: locals are destroyed in
// reverse order, so the bars go first and the parent window last.
struct Host {
    CWnd top;
    explicit Host(int w = 420, int h = 260, DWORD style = WS_OVERLAPPEDWINDOW)
    {
        top.CreateEx(0, nullptr, L"Skin bars host", style | WS_VISIBLE, 40, 40, w, h, nullptr, nullptr);
    }
    ~Host() { top.DestroyWindow(); }
};

// A docking bar as its skins see it.
class TestDockBar : public CControlBar, public COXDockbarSkinState {
public:
    void OnUpdateCmdUI(CWnd*, BOOL) override {}
    // The style is stored before the window is created, because the skins read the docking side
    // and the floating flag from the bar's style.
    bool Make(Host& host, LPCWSTR title, DWORD barStyle, int w = 200, int h = 120)
    {
        m_dwStyle = barStyle;
        return CreateEx(0, nullptr, title, WS_CHILD | WS_VISIBLE, CRect(0, 0, w, h), &host.top, 1) != FALSE;
    }
};

// Checks the caption strip in its three forms: across the top, down the left side, and absent on a
// floating bar.
TEST(DockbarSkin, CaptionLayoutOfDockedAndFloatingBars)
{
    Host host;
    TestDockBar bar;
    ASSERT_TRUE(bar.Make(host, L"Bar", CBRS_ALIGN_LEFT));  // left/right docking: strip across the top
    COXDockbarSkinClassic classic;
    classic.LayoutCaption(&bar);
    // On the 200 wide bar the close button is 11 by 11 pixels and ends 5 pixels from the right
    // edge, at 184 to 195. The expand button lies 2 pixels to its left, at 171 to 182, and the
    // gripper takes the rest from 5 to 169, again 2 pixels short of its neighbour.
    EXPECT_EQ(CRect(200 - 16, 5, 200 - 5, 16), bar.m_rectCloseButton);
    EXPECT_EQ(CRect(200 - 29, 5, 200 - 18, 16), bar.m_rectExpandButton);
    EXPECT_EQ(CRect(5, 5, 200 - 31, 16), bar.m_rectGripper);
    CRect client(0, 0, 200, 120);
    classic.CalcClientRect(FALSE, client, &bar);
    // The client area loses a 5 pixel border on each side and the 16 pixel strip at the top, so it
    // begins at 5 + 16 = 21.
    EXPECT_EQ(CRect(5, 21, 195, 115), client);
    // Computing the client area marks the caption layout as out of date, and the next
    // LayoutCaption clears the mark. Code that resizes a bar relies on this pair.
    EXPECT_TRUE(bar.m_bCaptionLayoutPending);
    classic.LayoutCaption(&bar);
    EXPECT_FALSE(bar.m_bCaptionLayoutPending);

    // Top/bottom docking: a vertical strip at the left, 24 pixels in 2003.
    COXSkin2003 office;
    TestDockBar horz;
    ASSERT_TRUE(horz.Make(host, L"Horz", CBRS_ALIGN_TOP | CBRS_ORIENT_HORZ));
    CRect wide(0, 0, 200, 120);
    office.GetDockbarSkin()->CalcClientRect(FALSE, wide, &horz);
    // The strip now takes width instead of height: the left edge is 5 + 24 = 29, while the top
    // stays at the plain border of 5.
    EXPECT_EQ(CRect(29, 5, 195, 115), wide);
    office.GetDockbarSkin()->LayoutCaption(&horz);
    // In a vertical strip the buttons are stacked: close at 9 to 20, then expand below it at 23 to
    // 34, both in the same columns.
    EXPECT_EQ(CRect(7, 9, 18, 20), horz.m_rectCloseButton);
    EXPECT_EQ(CRect(7, 23, 18, 34), horz.m_rectExpandButton);

    // A floating bar: only the border, no strip, buttons untouched, nothing drawn.
    TestDockBar floating;
    ASSERT_TRUE(floating.Make(host, L"Floating", CBRS_FLOATING | CBRS_ALIGN_LEFT));
    // A marker rectangle that no layout would produce. Finding it unchanged after LayoutCaption
    // shows that the button rectangles of a floating bar are not written.
    floating.m_rectCloseButton.SetRect(1, 2, 3, 4);
    classic.LayoutCaption(&floating);
    EXPECT_EQ(CRect(1, 2, 3, 4), floating.m_rectCloseButton);
    EXPECT_EQ(CRect(5, 5, 195, 115), floating.m_rectGripper);
    CRect inside(0, 0, 200, 120);
    classic.CalcClientRect(FALSE, inside, &floating);
    EXPECT_EQ(CRect(5, 5, 195, 115), inside);
    COXSkinXP xp;
    // The cast gives the list's elements one common pointer type, which a braced list needs for
    // its type to be deduced.
    for (COXDockbarSkin* skin :
         {static_cast<COXDockbarSkin*>(&classic), xp.GetDockbarSkin(), office.GetDockbarSkin()}) {
        Canvas canvas(200, 120, kPaper);
        skin->DrawGripper(&canvas.dc, &floating);
        skin->DrawCloseButton(&canvas.dc, &floating);
        skin->DrawExpandButton(&canvas.dc, &floating);
        // All 24000 pixels must still be paper, so each of the three looks has to leave a floating
        // bar alone in all three calls.
        EXPECT_EQ(200 * 120, canvas.Count(kPaper));
    }
}

// Paints captions with a short, an overlong and an empty title, and finds out from highlight
// pixels how much room the title left for the gripper bars.
TEST(DockbarSkin, TitlesAreCutAndBarsNeedSixPixels)
{
    Host host;
    COXDockbarSkinClassic classic;
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // The order matters: the background covers the canvas first, and LayoutCaption must set
    // m_rectGripper before DrawGripper and the pixel checks use it.
    auto paint = [&](TestDockBar& bar, Canvas& canvas) {
        classic.DrawNonClientBackground(&canvas.dc, CRect(0, 0, 200, 60), &bar);
        classic.LayoutCaption(&bar);
        classic.DrawGripper(&canvas.dc, &bar);
    };
    // The gripper's 3-D bars lie on its first rows, right of the title.
    auto barPixels = [&](Canvas& canvas, const CRect& gripper) {
        // Counts highlight pixels along a single row, two below the top of the gripper, which is
        // enough to tell whether the bars were drawn and roughly how long they are.
        int n = 0;
        for (int x = gripper.left; x < gripper.right; ++x)
            n += canvas.At(x, gripper.top + 2) == light ? 1 : 0;
        return n;
    };
    TestDockBar shortTitle;
    ASSERT_TRUE(shortTitle.Make(host, L"Ab", CBRS_ALIGN_LEFT, 200, 60));
    // Both buttons are switched off, which leaves the strip to the title and the bars.
    shortTitle.m_dwOptions = BarOptNoCloseButton | BarOptNoExpandButton;
    Canvas a(200, 60);
    paint(shortTitle, a);
    EXPECT_GT(barPixels(a, shortTitle.m_rectGripper), 40);

    TestDockBar longTitle;
    ASSERT_TRUE(longTitle.Make(host, L"A title much longer than the strip it has to fit in", CBRS_ALIGN_LEFT, 200, 60));
    longTitle.m_dwOptions = BarOptNoCloseButton | BarOptNoExpandButton;
    Canvas b(200, 60);
    paint(longTitle, b);
    // The overlong title uses up the strip, so not even a short piece of bar may appear.
    EXPECT_EQ(0, barPixels(b, longTitle.m_rectGripper));
    // The text stays within the strip (cut, with an ellipsis).
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Checks the last two columns of the gripper and everything to the right of it, on all 60
    // rows. ASSERT ends the test at the first stray pixel instead of reporting thousands.
    for (int y = 0; y < 60; ++y)
        for (int x = longTitle.m_rectGripper.right - 2; x < 200; ++x)
            ASSERT_EQ(face, b.At(x, y)) << x << "," << y;

    // Without a title the bars start at the strip's start.
    TestDockBar noTitle;
    ASSERT_TRUE(noTitle.Make(host, L"", CBRS_ALIGN_LEFT, 200, 60));
    noTitle.m_dwOptions = BarOptNoCloseButton | BarOptNoExpandButton;
    Canvas c(200, 60);
    paint(noTitle, c);
    EXPECT_EQ(light, c.At(noTitle.m_rectGripper.left + 2, noTitle.m_rectGripper.top + 2));
}

// Checks the coordinate limit of the XP splitter and the handling of an orientation value that the
// classic one doesn't know.
TEST(DockbarSkin, SplittersStopAt8000)
{
    COXSkinXP xp;
    Canvas canvas(12, 8010, kPaper);
    // The rectangle runs from 7990 to 8010 and so crosses the limit in the middle: row 7999 is the
    // last one painted and row 8000 must still be paper.
    OXSplitterRecord splitter{CRect(0, 7990, 12, 8010), 1};
    xp.GetDockbarSkin()->DrawSplitter(&canvas.dc, &splitter, nullptr);
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), canvas.At(0, 7999));
    // Column 6 is the middle of the 12 pixel width, where the separator line runs on top of the
    // face colour.
    EXPECT_EQ(xp.GetSeparatorColor(), canvas.At(6, 7999));
    EXPECT_EQ(kPaper, canvas.At(0, 8000));
    EXPECT_EQ(kPaper, canvas.At(6, 8005));
    // The classic splitter of an unknown orientation draws nothing.
    COXDockbarSkinClassic classic;
    OXSplitterRecord odd{CRect(0, 0, 12, 20), 3};
    Canvas none(12, 20, kPaper);
    classic.DrawSplitter(&none.dc, &odd, nullptr);
    EXPECT_EQ(12 * 20, none.Count(kPaper));
}

// Checks how a tab's rectangle is shortened or rejected where the scrolling spin button covers the
// end of the row.
TEST(TabSkin, TabsAreCutAtTheSpin)
{
    Host host(260, 160);
    COXSkinnedTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &host.top, 5));
    // Twelve labels of this length can't fit into 200 pixels, which makes the tab control create
    // and show its spin button.
    for (int i = 0; i < 12; ++i) {
        CString text;
        text.Format(L"Page number %d", i + 1);
        tab.InsertItem(i, text);
    }
    // The control creates the spin as a child window of its own, so the test has to look for it
    // among the children by class name.
    HWND spinHandle = nullptr;
    for (HWND child = ::GetWindow(tab.GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The class name has 15 characters, which with the terminator exactly fills the buffer. A
        // smaller one would cut the name and the comparison would never match.
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        if (lstrcmpW(name, L"msctls_updown32") == 0)
            spinHandle = child;
    }
    ASSERT_NE(nullptr, spinHandle);
    ASSERT_TRUE(::IsWindowVisible(spinHandle));
    // FromHandle gives a temporary wrapper that doesn't own the window. It is used only inside
    // this test, and the tab control goes on owning the spin.
    CWnd* spin = CWnd::FromHandle(spinHandle);
    CRect spinClient;
    spin->GetClientRect(spinClient);
    // The spin sits at the right end of the 200 pixel wide control, so this is its left edge and
    // the point where tabs must stop.
    const int x = 200 - spinClient.Width();

    // Starts 30 pixels before the spin and reaches 20 into it. It stays visible, but its right
    // edge is pulled back to x.
    CRect straddling(x - 30, 2, x + 20, 20);
    EXPECT_TRUE(COXTabSkinXP::ClipItemToSpin(straddling, &tab, spin));
    EXPECT_EQ(CRect(x - 30, 2, x, 20), straddling);
    // Begins one pixel past the spin's left edge, so nothing of it can show and the result is
    // FALSE.
    CRect beyond(x + 1, 2, x + 40, 20);
    EXPECT_FALSE(COXTabSkinXP::ClipItemToSpin(beyond, &tab, spin));
    // Scrolled off to the left with only 3 pixels remaining inside the control, which counts as
    // not visible.
    CRect scrolledAway(-60, 2, 3, 20);
    EXPECT_FALSE(COXTabSkinXP::ClipItemToSpin(scrolledAway, &tab, spin));
    CRect inside(10, 2, 60, 20);
    EXPECT_TRUE(COXTabSkinXP::ClipItemToSpin(inside, &tab, spin));
    EXPECT_EQ(CRect(10, 2, 60, 20), inside);
    // Without a spin every tab is shown whole.
    CRect whole(x - 30, 2, x + 20, 20);
    EXPECT_TRUE(COXTabSkinXP::ClipItemToSpin(whole, &tab, nullptr));
    EXPECT_EQ(x + 20, whole.right);
    tab.DestroyWindow();
}

// Runs PlaceImage through a table of modes and image sizes on one 40 by 20 pane.
TEST(StatusbarSkin, PaneImagePlacementInEveryMode)
{
    const CRect pane(10, 2, 50, 22);  // 40 x 20
    // Mode 1 stretches the image over the pane. Modes 2, 3 and 4 put it left, centred and right: a
    // 16 pixel wide image starts at 10, at 10 + (40 - 16) / 2 = 22, or at 50 - 16 = 34, and its
    // top is 2 + (20 - 16) / 2 = 4. Modes 5, 6 and 7 place it in the same three ways but differ
    // when it is too large: they reduce the source size to what fits, whereas mode 2 keeps the
    // whole source and shrinks it into the pane.
    struct Case {
        int mode;
        CSize image;
        CRect destination;
        CSize source;
    } cases[] = {
        {1, CSize(16, 16), CRect(10, 2, 50, 22), CSize(16, 16)},
        {2, CSize(16, 16), CRect(10, 4, 26, 20), CSize(16, 16)},
        {3, CSize(16, 16), CRect(22, 4, 38, 20), CSize(16, 16)},
        {4, CSize(16, 16), CRect(34, 4, 50, 20), CSize(16, 16)},
        {2, CSize(60, 30), CRect(10, 2, 50, 22), CSize(60, 30)},  // squeezed
        {5, CSize(60, 30), CRect(10, 2, 50, 22), CSize(40, 20)},  // cropped
        {6, CSize(16, 16), CRect(22, 4, 38, 20), CSize(16, 16)},
        {7, CSize(16, 30), CRect(34, 2, 50, 22), CSize(16, 20)},
        {9, CSize(16, 16), CRect(10, 4, 26, 20), CSize(16, 16)},  // unknown modes act as 2
    };
    for (const Case& c : cases) {
        CRect destination;
        CSize source;
        COXPaneStatusBar::PlaceImage(pane, c.image, c.mode, destination, source);
        EXPECT_EQ(c.destination, destination) << c.mode;
        EXPECT_EQ(c.source, source) << c.mode;
    }
}

// Checks the masked drawing of a pane image, the fallback for panes without a font, and the size
// and presence of the grip.
TEST(StatusbarSkin, PaneImagesKeepTheirTransparentPixelsAndTheGripFollowsTheFrame)
{
    Host host(400, 200);
    COXPaneStatusBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 2));
    bar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 60);
    bar.SetWindowPos(nullptr, 0, 0, 400, 22, SWP_NOZORDER);
    // The pane rectangles have to match the new width of 400 before GetPaneInnerRect and
    // DrawPaneImage use them.
    bar.UpdateAllPanes(TRUE, FALSE);
    // A magenta 8 by 8 image with a green 4 by 4 square in the middle. Magenta is passed to
    // SetPaneImage as the transparent colour, so only the 16 green pixels may reach the canvas.
    Canvas image(8, 8, RGB(255, 0, 255));
    image.Fill(CRect(2, 2, 6, 6), RGB(0, 128, 0));
    // The bar is given a bitmap of its own, so that it and the canvas don't share one handle.
    HBITMAP copy = static_cast<HBITMAP>(::CopyImage(image.Bitmap(), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_TRUE(bar.SetPaneImage(1, copy, 2, RGB(255, 0, 255)));
    CRect inner;
    ASSERT_TRUE(bar.GetPaneInnerRect(1, inner, FALSE));
    Canvas canvas(400, 22, kPaper);
    bar.DrawPaneImage(&canvas.dc, 1, SBPS_NORMAL);
    // Mode 2 places the image at the left edge and centres it vertically, so this is the row of
    // its top edge.
    const int top = inner.top + (inner.Height() - 8) / 2;
    // Offset 3,3 falls inside the green square, which covers 2 to 5 in both directions. Offset 0,0
    // is magenta and must leave the paper visible.
    EXPECT_EQ(RGB(0, 128, 0), canvas.At(inner.left + 3, top + 3));
    EXPECT_EQ(kPaper, canvas.At(inner.left, top));
    EXPECT_EQ(16, canvas.Count(RGB(0, 128, 0)));
    // A disabled pane shows no image.
    Canvas disabled(400, 22, kPaper);
    bar.DrawPaneImage(&disabled.dc, 1, SBPS_DISABLED);
    EXPECT_EQ(400 * 22, disabled.Count(kPaper));
    // A pane without a font entry uses the bar's font.
    EXPECT_EQ(nullptr, bar.GetPaneFont(1));
    // Index 9 is far past the two panes and must give null as well.
    EXPECT_EQ(nullptr, bar.GetPaneFont(9));

    // An odd height is reduced to the even number below it, 15 to 14, while 14 stays as it is.
    EXPECT_EQ(14, COXStatusbarSkinXP::GripSize(15));
    EXPECT_EQ(14, COXStatusbarSkinXP::GripSize(14));
    EXPECT_TRUE(COXStatusbarSkinXP::ShowsGrip(&bar));
    bar.DestroyWindow();

    // This frame has no WS_THICKFRAME and so can't be resized by its border. A status bar in it
    // gets no grip, unlike the one in the overlapped window above.
    Host fixed(400, 200, WS_POPUP | WS_CAPTION);
    COXPaneStatusBar noGrip;
    ASSERT_TRUE(noGrip.Create(&fixed.top));
    EXPECT_FALSE(COXStatusbarSkinXP::ShowsGrip(&noGrip));
    noGrip.DestroyWindow();
}

// The 2003 status bar's background with the plain (no visual style) colours.
class Plain2003 : public COXSkin2003 {
protected:
    // Reporting no style colours sends the getters down their plain path, so the result doesn't
    // depend on the theme of the machine that runs the test.
    BOOL GetStyleColors(COLORREF*, COLORREF*) override { return FALSE; }
};

// Makes the inherited DrawBackground callable from the test and takes over the base constructors.
// It changes no behaviour.
class OpenStatusSkin : public COXStatusbarSkin2003 {
public:
    using COXStatusbarSkin2003::COXStatusbarSkin2003;
    using COXStatusbarSkin2003::DrawBackground;
};

// Samples the bands of the status bar background on a 20 pixel high canvas.
TEST(StatusbarSkin, Office2003BackgroundBands)
{
    Plain2003 skin;
    skin.FwForgetGradientFill();
    OpenStatusSkin status(&skin);
    Canvas canvas(10, 20, kPaper);
    status.DrawBackground(&canvas.dc, CRect(0, 0, 10, 20));
    // The top row has the top colour, rows 3 to 14 are solid middle colour, and row 15 still shows
    // it where the lower band begins. For the last row it is enough that something was painted.
    EXPECT_EQ(skin.GetStatusBarTopColor(), canvas.At(0, 0));
    EXPECT_TRUE(canvas.All(CRect(0, 3, 10, 15), skin.GetStatusBarMiddleColor()));
    EXPECT_EQ(skin.GetStatusBarMiddleColor(), canvas.At(5, 15));
    EXPECT_NE(kPaper, canvas.At(9, 19));
}

// A shortcut bar with three groups as its skins see it.
class TestShortcutBar : public CWnd, public COXShortcutBarSkinState {
public:
    // Public, so that a test can change the header colour between two draws.
    COLORREF header = RGB(255, 0, 0);
    int GetGroupImage(ShortcutGroupHandle) const override { return -1; }
    int GetGroupExpandedImage(ShortcutGroupHandle) const override { return -1; }
    // The handle's numeric value doubles as the group's order, so Group(1) lies above Group(3)
    // without any list of groups.
    int GetGroupOrder(ShortcutGroupHandle group) const override
    {
        return static_cast<int>(reinterpret_cast<UINT_PTR>(group));
    }
    CString GetGroupText(ShortcutGroupHandle) const override { return CString(); }
    COLORREF GetGroupHeaderBkColor(ShortcutGroupHandle) const override { return header; }
    COLORREF GetGroupHeaderTextColor(ShortcutGroupHandle) const override { return RGB(0, 0, 0); }
    BOOL GetGroupHeaderFont(ShortcutGroupHandle, LOGFONTW*) const override { return FALSE; }
};

// The inverse of GetGroupOrder: it makes a handle that is just a small number. Such a handle must
// never be dereferenced.
ShortcutGroupHandle Group(int n)
{
    return reinterpret_cast<ShortcutGroupHandle>(static_cast<UINT_PTR>(n));
}

// Draws group headers during a drag and checks the colour of the drop marks, which has to stand
// out from the header behind them.
TEST(ShortcutBarSkin, DropArrowsAreBlueOnARedHeaderAndRedOtherwise)
{
    COXShortcutBarSkinClassic skin;
    TestShortcutBar bar;
    // Group 3 is being dragged over group 1. The target has the lower order, so the arrows must
    // point up.
    bar.m_hDragGroup = Group(3);
    bar.m_hDropGroup = Group(1);
    auto draw = [&](ShortcutGroupHandle group, Canvas& canvas) {
        DRAWITEMSTRUCT dis{};
        // The group handle travels in itemID, which is only 32 bits wide. The small handles of
        // this test survive the narrowing.
        dis.itemID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(group));
        dis.hDC = canvas.dc.GetSafeHdc();
        dis.rcItem = CRect(0, 0, 120, 24);
        skin.DrawGroupHeader(&dis, &bar);
    };
    Canvas red(120, 24, kPaper);
    draw(Group(1), red);
    EXPECT_EQ(RGB(0, 0, 255), red.At(0, 0));      // the frame
    EXPECT_EQ(RGB(0, 0, 255), red.At(4 + 3, 4));  // the left up-arrow's tip (group above the dragged one)
    EXPECT_GT(red.Count(RGB(0, 0, 255)), 40);

    bar.header = RGB(0, 160, 0);
    Canvas green(120, 24, kPaper);
    draw(Group(1), green);
    // On a green header the marks turn red and not a single blue pixel may appear.
    EXPECT_EQ(RGB(255, 0, 0), green.At(0, 0));
    EXPECT_EQ(0, green.Count(RGB(0, 0, 255)));

    // The dragged header itself: inverted face, no arrows.
    Canvas dragged(120, 24, kPaper);
    bar.m_hDropGroup = Group(3);
    draw(Group(3), dragged);
    // The pixel is the centre of the 120 by 24 header. Inverting RGB(0, 160, 0) gives RGB(255, 95,
    // 255).
    EXPECT_EQ(InvertColor(RGB(0, 160, 0)), dragged.At(60, 12));
    EXPECT_EQ(0, dragged.Count(RGB(255, 0, 0)));
}

// Checks that an item frame is drawn only when a state flag asks for it, and that a null bar is
// accepted by these calls.
TEST(ShortcutBarSkin, ItemFramesAndListColours)
{
    COXShortcutBarSkinClassic classic;
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), classic.GetListBackColor(nullptr));
    EXPECT_EQ(0, classic.GetSkinType());
    Canvas untouched(20, 20, kPaper);
    classic.DrawItemFrame(&untouched.dc, CRect(0, 0, 20, 20), FALSE, FALSE, nullptr);
    EXPECT_EQ(20 * 20, untouched.Count(kPaper));
    COXSkinXP xp;
    Canvas hot(20, 20, kPaper);
    // With the first flag set, the XP look draws the hot border at the edge and fills the inside
    // with the hot colour.
    xp.GetShortcutBarSkin()->DrawItemFrame(&hot.dc, CRect(0, 0, 20, 20), TRUE, FALSE, nullptr);
    EXPECT_EQ(xp.GetHotBorderColor(), hot.At(0, 0));
    EXPECT_EQ(xp.GetHotColor(), hot.At(10, 10));
}

// Covers the border arithmetic, the caption and close button rectangles, and the close button when
// the system menu is empty.
TEST(MiniFrameSkin, BordersCaptionAndTheCloseButtonHotArea)
{
    CRect size(0, 0, 300, 200);
    OXAdjustForBorders(size, CBRS_BORDER_LEFT | CBRS_BORDER_RIGHT | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM);
    // Each side grows by two border widths, which makes four per direction. With one pixel borders
    // 300 by 200 becomes 304 by 204, and the literal check runs only on such a system.
    EXPECT_EQ(300 + 4 * ::GetSystemMetrics(SM_CXBORDER), size.Width());
    EXPECT_EQ(200 + 4 * ::GetSystemMetrics(SM_CYBORDER), size.Height());
    if (::GetSystemMetrics(SM_CXBORDER) == 1 && ::GetSystemMetrics(SM_CYBORDER) == 1) {
        EXPECT_EQ(CSize(304, 204), size.Size());
    }

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(WS_EX_TOOLWINDOW, nullptr, L"Floating",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 200, 200, 220, 140,
                               nullptr, nullptr));
    CRect window;
    frame.GetWindowRect(window);
    CPoint origin(0, 0);
    frame.ClientToScreen(&origin);
    const CRect caption = COXMiniFrameSkinXP::GetCaptionRect(&frame);
    // The caption is given in window coordinates: inset by 3 pixels at the left, top and right,
    // and ending 2 pixels above the client area.
    EXPECT_EQ(CRect(3, 3, window.Width() - 3, origin.y - window.top - 2), caption);

    // The hot area is measured through the window rectangle, whatever the borders.
    BOOL hot = FALSE;
    const CRect button = COXMiniFrameSkinXP::GetCloseButtonRect(&frame, &hot);
    EXPECT_EQ(caption.Height(), button.Width());
    // The hot state depends on the real mouse pointer. The test therefore moves it and puts it
    // back afterwards.
    CPoint saved;
    ::GetCursorPos(&saved);
    ::SetCursorPos(window.left + button.left + 2, window.top + button.top + 2);
    // The pointer is now 2 pixels inside the button. Adding the window's origin turned the
    // button's window coordinates into screen coordinates. The next call, with the pointer 3
    // pixels to the left of the button, must report FALSE.
    COXMiniFrameSkinXP::GetCloseButtonRect(&frame, &hot);
    EXPECT_TRUE(hot);
    ::SetCursorPos(window.left + button.left - 3, window.top + button.top + 2);
    COXMiniFrameSkinXP::GetCloseButtonRect(&frame, &hot);
    EXPECT_FALSE(hot);
    ::SetCursorPos(saved.x, saved.y);

    // An empty system menu: no close button, and the skin still answers 1.
    COXSkinXP xp;
    // GetSystemMenu(FALSE) gives this window its own copy of the menu, so emptying it affects no
    // other window.
    CMenu* system = frame.GetSystemMenu(FALSE);
    ASSERT_NE(nullptr, system);
    // Deleting position 0 moves the remaining items up, so the loop reaches them all.
    while (system->GetMenuItemCount() > 0)
        system->DeleteMenu(0, MF_BYPOSITION);
    EXPECT_EQ(1, xp.GetMiniFrameSkin()->DrawCloseButton(&frame));
    EXPECT_TRUE(xp.GetMiniFrameSkin()->OnNcActivate(FALSE, &frame));
    frame.DestroyWindow();
}

}  // namespace
