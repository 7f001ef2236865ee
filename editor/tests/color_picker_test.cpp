// The eyedropper colour picker: the palette's cells and placement, and the
// colour taken from another window under the pointer while the button is held.
#include <gtest/gtest.h>

#include "app/tests/AppTestSupport.h"
#include "editor/ColorPicker.h"
#include "tests/support/pump.h"

namespace {

// A top-level window painted pure red.
class RedWindow : public CWnd {
public:
    RedWindow(int x, int y)
    {
        // Topmost, so that ordinary windows don't cover the pixels the eyedropper is to read.
        CreateEx(WS_EX_TOPMOST, nullptr, L"red", WS_POPUP | WS_VISIBLE, x, y, 120, 90, nullptr, nullptr);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND) {
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
            ::FillRect(reinterpret_cast<HDC>(wParam), &rc, red);
            ::DeleteObject(red);
            // TRUE tells Windows the background is done, so the red isn't erased with another
            // brush.
            return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Holds a picker button inside a host window that records the WM_COMMAND messages it gets. A test
// calls Open() first, then PressButton(), and hands the palette window to DragTo().
class PickerTest : public ::testing::Test {
protected:
    // The host's top left is given in screen coordinates. A failed ASSERT leaves only this
    // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Open(int x, int y)
    {
        host.reset(new apptest::RecordingHost({WM_COMMAND}, x, y, 120, 60));
        picker.reset(new CColorPicker());
        ASSERT_TRUE(picker->Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 40, 31), host.get(), 1255));
        testsupport::PumpPending();
        host->Clear();
    }
    void TearDown() override
    {
        // The picker is a child of the host's window, so it goes first.
        picker.reset();
        host.reset();
    }
    // Counts since the last host->Clear(). WM_COMMAND carries the control's id in the low word of
    // wParam and the notification code in the high word.
    size_t Clicks() const
    {
        size_t n = 0;
        for (const auto& m : host->Received(WM_COMMAND))
            n += LOWORD(m.wParam) == 1255 && HIWORD(m.wParam) == BN_CLICKED ? 1 : 0;
        return n;
    }
    // Presses the button; the palette opens with the capture.
    HWND PressButton()
    {
        picker->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        testsupport::PumpPending();
        return picker->GetPaletteWindow();
    }
    // A pointer move and the release at a screen point, as the palette gets them.
    void DragTo(HWND palette, POINT screen)
    {
        // Mouse messages carry client coordinates; with the mouse captured they may lie outside
        // the palette, even below zero.
        POINT client = screen;
        ::ScreenToClient(palette, &client);
        ::SendMessageW(palette, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        ::SendMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        // The outcome of the wait isn't reported, so a test that needs the palette closed checks
        // IsPaletteOpen() itself.
        testsupport::PumpUntil([&] { return !picker->IsPaletteOpen(); }, 5000);
        testsupport::PumpPending();
    }

    std::unique_ptr<apptest::RecordingHost> host;
    std::unique_ptr<CColorPicker> picker;
};

}  // namespace

// A cell's index is its column plus 19 times its row. Column 0 holds the greys; the other 18
// columns form three blocks of six in each half of the 12 rows, red rising by 51 from block to
// block.
TEST(PaletteLayout, CellsColoursAndTheValueText)
{
    EXPECT_EQ(CColorPicker::CellColor(0), RGB(255, 255, 255)) << "greys down the first column";
    EXPECT_EQ(CColorPicker::CellColor(19 * 11), RGB(0, 0, 0));
    EXPECT_EQ(CColorPicker::CellColor(19 * 10), RGB(23, 23, 23));
    EXPECT_EQ(CColorPicker::CellColor(1), RGB(0, 0, 0)) << "the cube starts black";
    EXPECT_EQ(CColorPicker::CellColor(1 + 19 * 5), RGB(0, 0, 255)) << "down a column blue rises";
    EXPECT_EQ(CColorPicker::CellColor(6), RGB(0, 255, 0)) << "along a row green rises";
    EXPECT_EQ(CColorPicker::CellColor(7), RGB(51, 0, 0)) << "after six columns red rises";
    EXPECT_EQ(CColorPicker::CellColor(18 + 19 * 11), RGB(255, 255, 255)) << "the lower block ends in white";
    // Row 6 starts the lower half: the upper blocks have red 0, 51 and 102, so this one has 153.
    EXPECT_EQ(CColorPicker::CellColor(1 + 19 * 6), RGB(153, 0, 0));
    EXPECT_EQ(CColorPicker::CellAt(0, 0), 0);
    EXPECT_EQ(CColorPicker::CellAt(9, 0), -1) << "a grid line";
    // Cells repeat every 10 pixels: 15 falls in column 1 and 25 in row 2.
    EXPECT_EQ(CColorPicker::CellAt(15, 25), 1 + 19 * 2);
    EXPECT_EQ(CColorPicker::CellAt(100, 125), -1) << "the strip";
    // A COLORREF keeps red in its lowest byte, so 0x0080FF is red FF, green 80, blue 00.
    EXPECT_EQ(CColorPicker::ColorText(0x0080FF), L"#FF8000");

    const RECT button = {100, 100, 130, 120};
    EXPECT_EQ(CColorPicker::PalettePosition(button, 1024, 768).x, 100);
    EXPECT_EQ(CColorPicker::PalettePosition(button, 1024, 768).y, 119);
    const RECT corner = {1000, 740, 1020, 760};
    const POINT at = CColorPicker::PalettePosition(corner, 1024, 768);
    // The palette is 191 x 151. From 1000 it would reach 1191, past 1024, so it is moved left to
    // 833.
    EXPECT_EQ(at.x, 1024 - 191);
    EXPECT_EQ(at.y, 760 - 151) << "above the button, ending one pixel above its bottom";
}

TEST_F(PickerTest, TheEyedropperHeldOverARedWindowCommitsRedWithOneClick)
{
    ASSERT_NO_FATAL_FAILURE(Open(500, 40));
    RedWindow red(650, 300);
    testsupport::PumpPending();
    ::UpdateWindow(red.GetSafeHwnd());
    // Starts from black, so that red afterwards can only come from the drag.
    picker->SetColor(RGB(0, 0, 0));
    testsupport::PumpPending();
    host->Clear();

    HWND palette = PressButton();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(::GetCapture(), palette);
    // The red window covers 650 to 770 across and 300 to 390 down, so this point is well inside.
    DragTo(palette, POINT{700, 340});
    EXPECT_FALSE(picker->IsPaletteOpen());
    EXPECT_FALSE(::IsWindow(palette));
    EXPECT_EQ(picker->GetColor(), 0x0000FFu);
    EXPECT_EQ(Clicks(), 1u);
    // A real mouse-up reaching the button later is no colour.
    picker->SendMessage(WM_LBUTTONUP, 0x00FF00, MAKELPARAM(5, 5));
    testsupport::PumpPending();
    // The wParam just sent, 0x00FF00, would show up here as green if it were taken for a colour.
    EXPECT_EQ(picker->GetColor(), 0x0000FFu);
    EXPECT_EQ(Clicks(), 1u);
}

TEST_F(PickerTest, ReleasingOverTheStripKeepsTheColourWithoutAClick)
{
    ASSERT_NO_FATAL_FAILURE(Open(500, 40));
    picker->SetColor(RGB(10, 20, 30));
    testsupport::PumpPending();
    host->Clear();
    HWND palette = PressButton();
    ASSERT_NE(palette, nullptr);
    // The 12 rows of cells end at 120, so y = 140 lies on the strip below them.
    POINT client = {60, 140};
    ::ClientToScreen(palette, &client);
    DragTo(palette, client);
    EXPECT_EQ(picker->GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(Clicks(), 0u);
}

TEST_F(PickerTest, APaletteOpenedNearTheBottomRightCornerLiesOnTheScreen)
{
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Leaves too little room for the palette both to the right of the button and below it.
    ASSERT_NO_FATAL_FAILURE(Open(screenWidth - 60, screenHeight - 120));
    HWND palette = PressButton();
    ASSERT_NE(palette, nullptr);
    RECT rc;
    ::GetWindowRect(palette, &rc);
    EXPECT_GE(rc.left, 0);
    EXPECT_GE(rc.top, 0);
    // A window rectangle's right and bottom are exclusive, so being equal to the screen size still
    // fits.
    EXPECT_LE(rc.right, screenWidth);
    EXPECT_LE(rc.bottom, screenHeight);
    // Releases over the strip, which closes the palette and gives up the mouse before the windows
    // are destroyed.
    DragTo(palette, POINT{rc.left + 60, rc.top + 140});
    EXPECT_FALSE(picker->IsPaletteOpen());
}
