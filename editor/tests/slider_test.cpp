// The trim slider driven with the mouse: what each press and drag changes,
// where it stops, and what the parent is told.
#include <gtest/gtest.h>

#include "app/tests/AppTestSupport.h"
#include "editor/MovieEditSlider.h"
#include "editor/BitmapTab.h"
#include "tests/support/pump.h"

namespace {

// A slider 330 pixels wide (a 300-pixel track from x 15) over 0..100, with
// the start mark at 20, the end mark at 80 and the thumb at 50: x = 3v + 15.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records just the two messages the slider sends its parent; the tests count these to see
        // what was told and how often.
        host.reset(new apptest::RecordingHost({WM_RANGE_CHANGING, WM_RANGE_CHANGED}, 40, 40, 400, 120));
        slider.reset(new CMovieEditSlider());
        // For a child window the menu argument carries the control id. The height of 50 is not the
        // one the slider ends up with, which the height test relies on.
        HWND window = ::CreateWindowExW(0, L"MFCMovieEditSlider", L"", WS_CHILD | WS_VISIBLE, 10, 10, 330, 50,
                                        host->GetSafeHwnd(), reinterpret_cast<HMENU>(1089), nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(slider->SubclassWindow(window));
        slider->SetRange(0, 100);
        slider->SetSelection(20, 80);
        slider->SetPos(50);
        slider->UpdateWindow();
        // Drops whatever the set-up calls sent, so that a test counts its own messages from zero.
        host->Clear();
    }
    void TearDown() override
    {
        // The slider's window is a child of the host's, so the slider goes while its parent still
        // exists.
        slider.reset();
        host.reset();
    }

    // These three send client coordinates straight to the slider's window. SendMessage returns
    // after the message is handled, so a test can check the state on its next line.
    void Press(int x, int y) { slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Move(int x, int y) { slider->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Release(int x, int y) { slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    // The flags of each WM_RANGE_CHANGING so far, in order of arrival.
    std::vector<WPARAM> Changing() const
    {
        std::vector<WPARAM> values;
        for (const auto& m : host->Received(WM_RANGE_CHANGING))
            values.push_back(m.wParam);
        return values;
    }

    std::unique_ptr<apptest::RecordingHost> host;
    std::unique_ptr<CMovieEditSlider> slider;
};

}  // namespace

TEST(SliderGeometry, ValuesAndPixelsMapBothWaysAndAnEmptyRangeStaysAtTheStart)
{
    EXPECT_EQ(SliderValueToX(0, 0, 100, 300), 15);
    // 15 pixels of margin plus 50/100 of the 300-pixel track: 15 + 150 = 165.
    EXPECT_EQ(SliderValueToX(50, 0, 100, 300), 165);
    EXPECT_EQ(SliderValueToX(100, 0, 100, 300), 315);
    EXPECT_DOUBLE_EQ(SliderXToValue(165, 0, 0, 100, 300), 50.0);
    // (170 - 5 - 15) * 100 / 300 = 50.
    EXPECT_DOUBLE_EQ(SliderXToValue(170, 5, 0, 100, 300), 50.0) << "the grab offset is taken off";
    // A zero-length item: no division by zero, everything at the start.
    EXPECT_EQ(SliderValueToX(7, 5, 5, 300), 15);
    EXPECT_DOUBLE_EQ(SliderXToValue(200, 0, 5, 5, 300), 5.0);
    EXPECT_EQ(SliderValueToX(3, 0, 10, 0), 15) << "a window narrower than its margins";
}

TEST_F(SliderTest, PressesAndDragsMoveTheirPartWithinItsLimits)
{
    struct Case {
        const char* name;
        // The move and the release reuse pressY. At y 30 the press meets the marks, at y 6 the
        // thumb.
        int pressX, pressY, moveX;
        WPARAM pressed;  // RANGE_CHANGING on the press
        WPARAM changed;  // RANGE_CHANGING on the move
        // The values expected after the release.
        double start, end, pos;
    };
    // The marks lie at x 75 and 255, so the presses at 72 and 258 grab them 3 pixels off centre.
    // That offset must be kept: without it, the first case's move to 72 would give (72 - 15) / 3 =
    // 19 instead of 20. Its move changes nothing, yet is still reported, with no flags.
    const Case cases[] = {
        // A mark pressed takes the thumb onto it at once.
        {"start mark pressed", 72, 30, 72, SLIDER_START, 0, 20, 80, 20},
        {"start mark dragged past the end stops at the end", 72, 30, 290, SLIDER_START, SLIDER_START | SLIDER_THUMB, 80,
         80, 80},
        {"start mark dragged left of the track stops at the minimum", 72, 30, 0, SLIDER_START,
         SLIDER_START | SLIDER_THUMB, 0, 80, 0},
        {"end mark dragged below the start stops at the start", 258, 30, 20, SLIDER_END, SLIDER_END | SLIDER_THUMB, 20,
         20, 20},
        {"thumb dragged past the end of the track stops at the maximum", 165, 6, 400, SLIDER_THUMB, SLIDER_THUMB, 20,
         80, 100},
        {"thumb dragged by 3 pixels moves one unit", 165, 6, 168, SLIDER_THUMB, SLIDER_THUMB, 20, 80, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same marks and thumb, since the one before has moved them.
        slider->SetSelection(20, 80);
        slider->SetPos(50);
        host->Clear();
        Press(c.pressX, c.pressY);
        EXPECT_TRUE(slider->IsDragging());
        // Capture keeps the moves coming when the mouse leaves the window, as in the case that
        // drags to x 400 on a 330-pixel slider.
        EXPECT_EQ(::GetCapture(), slider->GetSafeHwnd());
        Move(c.moveX, c.pressY);
        Release(c.moveX, c.pressY);
        // One for the press and one for the move; the release adds none.
        ASSERT_EQ(Changing().size(), 2u);
        EXPECT_EQ(Changing()[0], c.pressed);
        EXPECT_EQ(Changing()[1], c.changed);
        ASSERT_EQ(host->Count(WM_RANGE_CHANGED), 1u);
        // The final message names the part that was pressed, not the flags of the last move: the
        // first case ends with SLIDER_START although its move reported 0.
        EXPECT_EQ(host->Received(WM_RANGE_CHANGED)[0].wParam, c.pressed);
        EXPECT_DOUBLE_EQ(slider->m_dStart, c.start);
        EXPECT_DOUBLE_EQ(slider->m_dEnd, c.end);
        EXPECT_DOUBLE_EQ(slider->m_dPos, c.pos);
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_NE(::GetCapture(), slider->GetSafeHwnd());
    }
}

TEST_F(SliderTest, APressOnEmptyTrackStartsNoDrag)
{
    // x 120 lies between the start mark at 75 and the thumb at 165, so the press hits no part. The
    // parent still hears of it, with no flags set.
    Press(120, 30);
    EXPECT_EQ(Changing(), std::vector<WPARAM>{0});
    EXPECT_FALSE(slider->IsDragging());
    Move(200, 30);
    Release(200, 30);
    EXPECT_EQ(Changing().size(), 1u) << "no drag steps";
    EXPECT_EQ(host->Count(WM_RANGE_CHANGED), 0u);
    EXPECT_DOUBLE_EQ(slider->m_dPos, 50);
}

TEST_F(SliderTest, RangeIsOrderedAndTheHeightStaysAtThirtyTwoPixels)
{
    // Bounds given in the wrong order are swapped.
    slider->SetRange(10, 2);
    EXPECT_DOUBLE_EQ(slider->GetMin(), 2);
    EXPECT_DOUBLE_EQ(slider->GetMax(), 10);
    slider->UpdateWindow();
    CRect rc;
    slider->GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), CMovieEditSlider::kHeight);
    EXPECT_EQ(rc.Width(), 330);
    // A range of no length: a drag of the thumb keeps it at the one value.
    slider->SetRange(5, 5);
    slider->SetSelection(5, 5);
    slider->SetPos(5);
    // With an empty range everything sits at x 15, so this press grabs the thumb.
    Press(15, 6);
    Move(250, 6);
    Release(250, 6);
    EXPECT_DOUBLE_EQ(slider->m_dPos, 5);
}

TEST(BitmapTab, TheClickedTabComesFromEqualPartsOfTheWidth)
{
    // 3 tabs over 100 pixels: parts of 33; the last pixel is left over.
    EXPECT_EQ(CBitmapTab::TabAtX(0, 100, 3), 0);
    EXPECT_EQ(CBitmapTab::TabAtX(32, 100, 3), 0);
    // The tab is x divided by the whole-number part width, 100 / 3 = 33: pixel 32 gives 0 and
    // pixel 33 gives 1.
    EXPECT_EQ(CBitmapTab::TabAtX(33, 100, 3), 1);
    EXPECT_EQ(CBitmapTab::TabAtX(98, 100, 3), 2);
    EXPECT_EQ(CBitmapTab::TabAtX(99, 100, 3), 3) << "the leftover pixel names no tab (selects nothing)";
    EXPECT_EQ(CBitmapTab::TabAtX(50, 100, 0), -1) << "no tabs: no division by zero";
    // Here the part width 2 / 3 rounds down to 0, which cannot be divided by either.
    EXPECT_EQ(CBitmapTab::TabAtX(1, 2, 3), -1) << "tabs narrower than a pixel";
    // Integer division rounds toward zero, so -1 / 33 alone would name tab 0; a negative x has to
    // be turned away separately.
    EXPECT_EQ(CBitmapTab::TabAtX(-1, 100, 3), -1);
}
