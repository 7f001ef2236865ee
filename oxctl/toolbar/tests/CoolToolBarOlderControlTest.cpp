// The cool toolbar over an older common-controls library (the version the
// toolbar sees is forced): the separator lines our skin draws for a flat
// bar, the second paint of a bar that is not flat; and the erasing of the
// non-client area inside the borders.
#include "oxctl/skin/tests/SkinTestDC.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>

namespace {

using skintest::Canvas;

const UINT kA = 0x7401;
const UINT kB = 0x7402;

// The member initialiser saves the old version before the body replaces it. Declare it ahead of
// the bar in a scope: destruction runs in reverse, so the bar is then gone before the real version
// returns.
struct ForcedVersion {
    DWORD saved;
    explicit ForcedVersion(DWORD version) : saved(OXGetCachedComCtlVersion()) { OXSetCachedComCtlVersion(version); }
    ~ForcedVersion() { OXSetCachedComCtlVersion(saved); }
};

// Counts the control's paint passes (each starts with a prepaint notice).
class CountingBar : public COXCoolToolBar {
public:
    int m_nPrepaints = 0;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The tests must stay in this order. lParam points to a notification header only for
        // WM_NOTIFY, and to custom-draw data only for that one code. Item stages carry other
        // values and are not counted, so one pass adds one.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CUSTOMDRAW) &&
            reinterpret_cast<NMCUSTOMDRAW*>(lParam)->dwDrawStage == CDDS_PREPAINT)
            ++m_nPrepaints;
        // Passed on after counting, so the bar still paints as it would without the counter.
        return COXCoolToolBar::OnChildNotify(message, wParam, lParam, result);
    }
};

// A shown window with one bar: button, separator, button. The constructor paints and pumps until
// creation has settled, so a test that resets the counter is not disturbed by leftovers. The
// destructor removes the child before its parent.
struct Host {
    CWnd top;
    CountingBar bar;
    Host()
    {
        top.CreateEx(0, nullptr, L"Older control", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 360, 160, nullptr,
                     nullptr);
        bar.Create(&top);
        const UINT ids[] = {kA, ID_SEPARATOR, kB};
        bar.SetButtons(ids, 3);
        bar.SetWindowPos(nullptr, 0, 0, 200, 30, SWP_NOZORDER);
        top.UpdateWindow();
        testsupport::PumpPending();
    }
    ~Host()
    {
        bar.DestroyWindow();
        top.DestroyWindow();
    }
};

TEST(CoolToolBarOlderControl, TheClassicSkinDrawsTheSeparatorLineOfAFlatBarOnlyForAnOlderControl)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // One version on either side of 0x40047, the limit below which the skin has to draw the
    // separators itself.
    for (DWORD version : {0x40046u, 0x60000u}) {
        ForcedVersion forced(version);
        Host host;
        CRect client, item;
        host.bar.GetClientRect(client);
        host.bar.CToolBar::GetItemRect(1, &item);
        Canvas canvas(client.Width(), client.Height(), RGB(1, 2, 3));
        // A prepaint notice filled in by hand and given straight to the skin. The drawing lands on
        // the canvas, so the real control adds nothing and the pixels show the skin's work alone.
        NMTBCUSTOMDRAW draw = {};
        draw.nmcd.hdr.hwndFrom = host.bar.m_hWnd;
        draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(host.bar.GetDlgCtrlID());
        draw.nmcd.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
        draw.nmcd.dwDrawStage = CDDS_PREPAINT;
        draw.nmcd.hdc = canvas.dc.GetSafeHdc();
        draw.nmcd.rc = client;
        LRESULT result = 0;
        host.bar.GetToolbarSkin()->OnCustomDraw(&draw.nmcd.hdr, &result, &host.bar);
        // The line pair straddles the middle of the separator. For an item from 23 to 31, x is 27:
        // shadow at 26, highlight at 27, and plain face again at 25.
        const int x = (item.left + item.right) / 2;
        const int y = item.CenterPoint().y;
        if (version < 0x40047) {
            EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), canvas.At(x - 1, y));
            EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), canvas.At(x, y));
            EXPECT_EQ(face, canvas.At(x - 2, y));
        } else {
            EXPECT_EQ(face, canvas.At(x - 1, y)) << "the newer control draws its own separators";
            EXPECT_EQ(face, canvas.At(x, y));
        }
        // The canvas began in another colour, so face colour near the corner proves the fill
        // happened for both versions.
        EXPECT_EQ(face, canvas.At(2, 2)) << "the background is filled first";
    }
}

TEST(CoolToolBarOlderControl, ABarThatIsNotFlatIsPaintedByTheControlAndThenOnceMore)
{
    // The first row is the only one with two passes: older control, not flat, not cool. Each later
    // row changes just one of the three conditions and drops back to a single pass.
    struct Case {
        DWORD version;
        bool flat;
        BOOL cool;
        int passes;
    } cases[] = {
        {0x40046, false, FALSE, 2},
        {0x40046, true, FALSE, 1},
        {0x40046, false, TRUE, 1},  // a bar in a rebar-like host: the control only
        {0x60000, false, FALSE, 1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        ForcedVersion forced(c.version);
        Host host;
        // The bar is created flat, so the style is taken away for the rows that need a bar that is
        // not.
        if (!c.flat)
            host.bar.ModifyStyle(TBSTYLE_FLAT, 0);
        host.bar.m_bCool = c.cool;
        // Paints whatever the style change left pending before the counter is reset; otherwise
        // that work would be counted with the pass under test.
        host.bar.UpdateWindow();
        host.bar.m_nPrepaints = 0;
        // Invalidating and updating at once makes the paint run inside these two calls, so the
        // counter is complete when it is read.
        host.bar.InvalidateRect(nullptr, FALSE);
        host.bar.UpdateWindow();
        EXPECT_EQ(c.passes, host.bar.m_nPrepaints) << i;
        // The additional pass must leave no update region behind, or the window would be asked to
        // paint again and again.
        EXPECT_FALSE(::GetUpdateRect(host.bar.m_hWnd, nullptr, FALSE)) << i << ": nothing left to paint";
    }
}

// Records what the erase of the non-client area may touch, and erases
// nothing itself.
class EraseBar : public COXCoolToolBar {
public:
    std::vector<CPoint> m_probes;  // window coordinates
    std::vector<bool> m_visible;
    int m_nErases = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The context arrives in wParam, and its clip region is what matters: each probe is noted
        // as visible or clipped. The list is cleared first, so it describes the latest erase only.
        // Returning 1 claims the background is done, which leaves the marker colour in place.
        if (message == WM_ERASEBKGND) {
            ++m_nErases;
            m_visible.clear();
            for (const CPoint& p : m_probes)
                m_visible.push_back(::PtVisible(reinterpret_cast<HDC>(wParam), p.x, p.y) != FALSE);
            return 1;
        }
        return COXCoolToolBar::WindowProc(message, wParam, lParam);
    }
};

TEST(CoolToolBarOlderControl, EraseNonClientDrawsTheBordersAndErasesOnlyWhatLiesBetweenThemAndTheClientArea)
{
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"Erase non-client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 360, 160,
                             nullptr, nullptr));
    EraseBar bar;
    ASSERT_TRUE(bar.Create(&top));
    const UINT ids[] = {kA, kB};
    bar.SetButtons(ids, 2);
    bar.SetIcon(::LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));  // IDI_APPLICATION
    bar.SetBarStyle(bar.GetBarStyle() | CBRS_BORDER_ANY | CBRS_BORDER_3D);
    // SWP_FRAMECHANGED makes Windows recalculate the client area, so the new borders and the icon
    // get their room before the rectangles are measured.
    bar.SetWindowPos(nullptr, 0, 0, 200, 40, SWP_NOZORDER | SWP_FRAMECHANGED);
    top.UpdateWindow();
    testsupport::PumpPending();
    CRect window, client;
    bar.GetWindowRect(window);
    bar.GetClientRect(client);
    bar.ClientToScreen(client);
    // Moves the client rectangle from screen to window coordinates, as a window context uses them.
    // A window at x = 88 whose client area starts at 110 on the screen gives a left of 22.
    client.OffsetRect(-window.left, -window.top);
    // Guarantees that the second probe lies in the gap. With a 16 pixel icon, client.left is at
    // least 18, so client.left - 4 is at least 14, well past the two border columns.
    ASSERT_GE(client.left, 2 + ::GetSystemMetrics(SM_CXSMICON)) << "the borders and the icon take room";
    const int y = window.Height() / 2;
    const CPoint border(0, y), inside(client.left - 4, y), centre = client.CenterPoint();
    // Left border, gap, client centre, right border. The expected vectors below list their answers
    // in this order.
    bar.m_probes = {border, inside, centre, CPoint(window.Width() - 1, y)};

    // Paint the window over in a marker colour, then erase.
    HDC dc = ::GetWindowDC(bar.m_hWnd);
    const COLORREF marker = RGB(250, 0, 250);
    RECT all = {0, 0, window.Width(), window.Height()};
    ::SetBkColor(dc, marker);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    // Creation and the frame change may already have caused erases, so counting starts anew just
    // before the call.
    bar.m_nErases = 0;
    bar.EraseNonClient();
    ASSERT_EQ(1, bar.m_nErases);
    EXPECT_EQ((std::vector<bool>{false, true, false, false}), bar.m_visible)
        << "only between the borders and the client area";
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), ::GetPixel(dc, 0, y));
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetPixel(dc, 1, y));
    // The centre keeps the marker: neither the border drawing nor the erase reaches the client
    // area.
    EXPECT_EQ(marker, ::GetPixel(dc, centre.x, centre.y));

    // With the cool flag the host draws the borders: none here, and the
    // erase reaches the window's edge.
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    // The whole window was filled with the marker again just before this. Without that, the border
    // lines from the first call would still be there and the last pixel check could not tell
    // whether new ones were drawn.
    bar.m_bCool = TRUE;
    bar.EraseNonClient();
    // Both border probes are now open to the erase, while the client centre stays clipped.
    EXPECT_EQ((std::vector<bool>{true, true, false, true}), bar.m_visible);
    EXPECT_EQ(marker, ::GetPixel(dc, 0, y));
    ::ReleaseDC(bar.m_hWnd, dc);
    bar.DestroyWindow();
    top.DestroyWindow();
}

}  // namespace
