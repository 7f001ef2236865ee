// The label: its default look, its click, its blink step.
#include <gtest/gtest.h>

#include "widgets/Label.h"
#include "widgets/tests/Host.h"
#include "widgets/tests/ShellFake.h"

namespace {

DWORD Px(COLORREF c)
{
    return Canvas::ToPixel(c);
}

// The using-declarations make inherited members public here, so the tests can read and set the
// label's state directly while CLabel keeps its own access rules.
class LabelProbe : public CLabel {
public:
    using CLabel::m_blinkBrush;
    using CLabel::m_blinkState;
    using CLabel::m_blinkType;
    using CLabel::m_cursor;
    using CLabel::m_font;
    using CLabel::m_logFont;
    using CLabel::m_text;
};

// Takes r as edges in the host's client area and passes on width and height. For a child window
// the menu argument carries the control id, hence the cast of id.
HWND MakeStatic(LPCWSTR text, const RECT& r, UINT id)
{
    return CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_NOTIFY, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, TestHost().m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           nullptr, nullptr);
}

}  // namespace

TEST(Label, DefaultLook)
{
    TestHost(RGB(255, 255, 255));
    LabelProbe label;
    EXPECT_EQ(label.m_logFont.lfHeight, 14);
    EXPECT_EQ(label.m_logFont.lfWeight, 956);
    EXPECT_EQ(label.m_logFont.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(label.m_logFont.lfFaceName, L"Arial");
    LOGFONTW made = {};
    ASSERT_TRUE(label.m_font.GetLogFont(&made));
    EXPECT_EQ(made.lfWeight, 956) << "the weight is passed on unchanged";

    // As in a dialog: the control has the dialog's font.
    HWND control = MakeStatic(L"Version 1.0", RECT{10, 10, 210, 40}, 401);
    // Set before subclassing, so the control starts with a font other than the label's own; the
    // width check at the end can then tell which of the two was drawn.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ASSERT_TRUE(label.SubclassWindow(control));
    Canvas c(200, 30);
    Host::Capture(label.m_hWnd, c);
    // The button-face brush under text in the window-text colour.
    const DWORD face = Px(GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(c.Pixel(199, 29), face);
    // The bounds start inverted, so the first ink pixel sets all four. ink counts any pixel that
    // differs from the face colour, exact counts pure text colour; smoothed glyph edges fall in
    // the first group but not the second.
    int ink = 0, exact = 0, top = 30, bottom = 0, left = 200, right = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            const DWORD p = c.Pixel(x, y);
            if (p != face) {
                ++ink;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
            exact += p == Px(GetSysColor(COLOR_WINDOWTEXT));
        }
    EXPECT_GT(ink, 30);
    EXPECT_GT(exact, 10);
    EXPECT_LE(bottom - top + 1, 14) << "a 14-pixel font";
    // Written in the label's own font: as wide as that font measures it.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, label.m_font.m_hObject);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, L"Version 1.0", 11, &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Both bounds are inclusive, hence the + 1. The measured extent includes blank space beside
    // the outer letters, so a few pixels of difference are allowed.
    EXPECT_LE(std::abs((right - left + 1) - extent.cx), 3) << right - left + 1 << " vs " << extent.cx;
}

TEST(Label, ClickOpensItsText)
{
    ShellFake shell;
    LabelProbe label;
    ASSERT_TRUE(label.SubclassWindow(MakeStatic(L"http://www.example.com/", RECT{10, 10, 210, 40}, 402)));
    label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // An ASSERT, because the lines below index element 0 and must not run on an empty list.
    ASSERT_EQ(ShellFake::opened().size(), 1u);
    EXPECT_EQ(ShellFake::opened()[0], L"http://www.example.com/");
    EXPECT_EQ(ShellFake::verbs()[0], L"open");

    label.m_cursor = LoadCursorW(nullptr, IDC_HAND);
    EXPECT_EQ(
        label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        TRUE);
    EXPECT_EQ(GetCursor(), label.m_cursor);
    // The hand is a shared system cursor that the label does not own, so the field is cleared
    // before the label goes out of scope.
    label.m_cursor = nullptr;
}

TEST(Label, BlinkSteps)
{
    TestHost(RGB(255, 255, 255));
    LabelProbe label;
    ASSERT_TRUE(label.SubclassWindow(MakeStatic(L"Blink", RECT{10, 10, 210, 40}, 403)));
    label.m_blinkType = CLabel::BLINK_TEXT;
    label.m_text = L"Blink";
    CString text;
    // The timer message is sent by hand, so one call is exactly one blink step and the test does
    // not wait. The first step blanks the window text, the second restores it from m_text.
    label.SendMessage(WM_TIMER, 1);
    label.GetWindowText(text);
    EXPECT_STREQ(text, L"");
    label.SendMessage(WM_TIMER, 1);
    label.GetWindowText(text);
    EXPECT_STREQ(text, L"Blink");

    // Background: the blink brush in the off phase, the back brush otherwise.
    ::DeleteObject(label.m_blinkBrush);
    label.m_blinkBrush = ::CreateSolidBrush(RGB(250, 10, 10));
    label.m_blinkType = CLabel::BLINK_BACKGROUND;
    // A known start: the first tick flips it to FALSE and shows the blink brush, the second flips
    // it back and shows the button face.
    label.m_blinkState = TRUE;
    Canvas c(200, 30);
    label.SendMessage(WM_TIMER, 1);
    EXPECT_FALSE(label.m_blinkState);
    Host::Capture(label.m_hWnd, c);
    EXPECT_EQ(c.Pixel(199, 29), Px(RGB(250, 10, 10)));
    label.SendMessage(WM_TIMER, 1);
    Host::Capture(label.m_hWnd, c);
    EXPECT_EQ(c.Pixel(199, 29), Px(GetSysColor(COLOR_BTNFACE)));
}
