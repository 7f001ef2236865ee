// The own tooltip control: text parts and measuring, placement on the
// monitor, and tips shown over a real window by relayed messages, timers
// sent directly (no waiting for the delays) and a cursor held by the test.
#include "oxctl/toolbar/base/OXToolTipCtrl.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

// The tip reads the cursor from the test, not from the desktop: the real
// cursor is shared with every other program on the display.
class HeldCursorTip : public COXToolTipCtrl {
public:
    CPoint cursor{-10000, -10000};
    CPoint GetCursorScreenPos() const override { return cursor; }
};

// A visible top-level framework window with one child that carries the tool.
// Topmost, so that no other program's window covers the point being tested.
struct TipFixture {
    CWnd top;
    CWnd child;
    HeldCursorTip tip;

    bool Make()
    {
        if (!top.CreateEx(WS_EX_TOPMOST, nullptr, L"Tips", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 360, 240, nullptr,
                          nullptr))
            return false;
        testsupport::ActivateForTest(top.m_hWnd);
        if (!child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 20, 20, 120, 40, top.m_hWnd,
                            reinterpret_cast<HMENU>(77)))
            return false;
        return tip.Create(&top) != FALSE;
    }
    ~TipFixture()
    {
        if (tip.GetSafeHwnd() != nullptr)
            tip.DestroyWindow();
        top.DestroyWindow();
    }
    CPoint ChildCentre() const
    {
        CRect rect;
        child.GetWindowRect(&rect);
        return rect.CenterPoint();
    }
    // The cursor rests on the child: the move is relayed and the initial
    // delay's timer fires.
    void RestOnChild()
    {
        const CPoint at = ChildCentre();
        tip.cursor = at;
        MSG move{};
        move.hwnd = child.m_hWnd;
        move.message = WM_MOUSEMOVE;
        move.pt = at;
        tip.RelayEvent(&move);
        tip.SendMessage(WM_TIMER, 1);
    }
};

TEST(OXToolTipText, FieldsAndParts)
{
    EXPECT_STREQ(L"b", COXToolTipCtrl::GetFieldFromString(L"a\rb\rc", 1, L'\r'));
    EXPECT_STREQ(L"", COXToolTipCtrl::GetFieldFromString(L"a\rb", 2, L'\r'));
    EXPECT_STREQ(L"whole", COXToolTipCtrl::GetFieldFromString(L"whole", 0, L'\r'));

    COXToolTipCtrl tip;
    COXToolTipInfo tool;
    tool.strText = L"Short\rThe extended part";
    EXPECT_STREQ(L"Short  ", tip.GetToolText(&tool));
    EXPECT_TRUE(tip.IsTwoPart());
    tool.strText = L"One part";
    EXPECT_STREQ(L"One part", tip.GetToolText(&tool));
    EXPECT_FALSE(tip.IsTwoPart());
    EXPECT_STREQ(L"", tip.GetToolText(nullptr));
}

TEST(OXToolTipText, MeasuringAddsTheMargins)
{
    COXToolTipCtrl tip;
    LOGFONTW* system = COXToolTipCtrl::GetSystemTipFont();
    ASSERT_NE(nullptr, system);
    ASSERT_TRUE(tip.SetTipFont(system, FALSE));
    const CString text = L"first line\na much longer second line\nthird";
    const CRect measured = tip.CalculateTextRect(text, 0);

    // The width limit is the widest line with two spaces, as DrawText sees it.
    HDC dc = ::GetDC(nullptr);
    CFont font;
    font.CreateFontIndirect(system);
    HGDIOBJ old = ::SelectObject(dc, font.GetSafeHandle());
    SIZE widest{};
    ::GetTextExtentPoint32W(dc, L"a much longer second line  ", 27, &widest);
    RECT expected = {0, 0, widest.cx, 0};
    ::DrawTextW(dc, text, text.GetLength(), &expected,
                DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX | DT_CALCRECT);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    EXPECT_EQ(expected.right + 5, measured.right);
    EXPECT_EQ(expected.bottom + 5, measured.bottom);
}

TEST(OXToolTipWindow, ShowsAOnePartTipBelowTheCursor)
{
    TipFixture f;
    ASSERT_TRUE(f.Make());
    ASSERT_TRUE(f.tip.AddTool(&f.child, L"Plain tip"));
    EXPECT_FALSE(f.tip.AddTool(nullptr, L"refused"));
    f.RestOnChild();
    ASSERT_TRUE(f.tip.IsWindowVisible());
    CRect shown;
    f.tip.GetWindowRect(&shown);
    const CPoint at = f.ChildCentre();
    EXPECT_EQ(at.x, shown.left);
    EXPECT_EQ(at.y + 20, shown.top);
    EXPECT_FALSE(f.tip.IsTwoPart());

    // It stays for ten checks while the cursor rests, then goes.
    for (int tick = 1; tick < 10; ++tick) {
        f.tip.SendMessage(WM_TIMER, 2);
        ASSERT_TRUE(f.tip.IsWindowVisible()) << tick;
    }
    f.tip.SendMessage(WM_TIMER, 2);
    EXPECT_FALSE(f.tip.IsWindowVisible());

    // Shown again, it goes at the first check after the cursor leaves the tool.
    f.RestOnChild();
    ASSERT_TRUE(f.tip.IsWindowVisible());
    CRect top;
    f.top.GetWindowRect(&top);
    f.tip.cursor = CPoint(top.right - 20, top.bottom - 20);
    f.tip.SendMessage(WM_TIMER, 2);
    EXPECT_FALSE(f.tip.IsWindowVisible());
}

TEST(OXToolTipWindow, TwoPartTipSwitchesPartsOnAClick)
{
    TipFixture f;
    ASSERT_TRUE(f.Make());
    ASSERT_TRUE(f.tip.AddTool(&f.child, L"Short\rThe extended part of the tip"));
    f.RestOnChild();
    ASSERT_TRUE(f.tip.IsWindowVisible());
    EXPECT_TRUE(f.tip.IsTwoPart());
    EXPECT_FALSE(f.tip.IsExtended());
    CRect shortRect;
    f.tip.GetWindowRect(&shortRect);

    // The cursor travels off the tool onto the tip: the tip waits for it.
    f.tip.cursor = shortRect.CenterPoint();
    MSG onTip{};
    onTip.hwnd = f.tip.m_hWnd;
    onTip.message = WM_MOUSEMOVE;
    onTip.pt = f.tip.cursor;
    f.tip.RelayEvent(&onTip);
    f.tip.SendMessage(WM_TIMER, 2);
    ASSERT_TRUE(f.tip.IsWindowVisible());

    f.tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(f.tip.IsExtended());
    CRect extendedRect;
    f.tip.GetWindowRect(&extendedRect);
    EXPECT_EQ(shortRect.TopLeft(), extendedRect.TopLeft());
    EXPECT_GT(extendedRect.Width(), shortRect.Width());
    EXPECT_STREQ(L"  The extended part of the tip", f.tip.GetToolText(f.tip.GetCurrentTool()));

    f.tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_FALSE(f.tip.IsExtended());

    // A right click relayed from the owner hides it; a button release does not.
    MSG up{};
    up.message = WM_LBUTTONUP;
    f.tip.RelayEvent(&up);
    EXPECT_TRUE(f.tip.IsWindowVisible());
    MSG right{};
    right.message = WM_RBUTTONDOWN;
    f.tip.RelayEvent(&right);
    EXPECT_FALSE(f.tip.IsWindowVisible());
}

TEST(OXToolTipWindow, CallbackToolAsksTheParentAndDuplicatesGoTogether)
{
    TipFixture f;
    ASSERT_TRUE(f.Make());
    // The parent leaves the text fields alone: no tip.
    ASSERT_TRUE(f.tip.AddTool(&f.child, LPSTR_TEXTCALLBACKW, nullptr, 5));
    f.RestOnChild();
    EXPECT_FALSE(f.tip.IsWindowVisible());

    ASSERT_TRUE(f.tip.AddTool(&f.child, L"again", nullptr, 5));
    EXPECT_EQ(2, f.tip.GetToolCount());
    f.tip.RemoveTool(&f.child, 5);
    EXPECT_EQ(0, f.tip.GetToolCount());
}

TEST(OXToolTipWindow, TipStaysOnTheMonitor)
{
    TipFixture f;
    ASSERT_TRUE(f.Make());
    ASSERT_TRUE(f.tip.AddTool(&f.child, L"tip"));
    COXToolTipInfo* tool = f.tip.FindTool(f.child.m_hWnd, 0);
    ASSERT_NE(nullptr, tool);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(f.top.m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    CRect size(0, 0, 80, 30);

    POINT nearRight = {monitor.rcMonitor.right - 10, monitor.rcMonitor.top + 100};
    CRect placed = f.tip.CalculateTipRect(&nearRight, tool, &size);
    EXPECT_EQ(monitor.rcMonitor.right, placed.right);
    EXPECT_EQ(80, placed.Width());

    POINT nearBottom = {monitor.rcMonitor.left + 100, monitor.rcMonitor.bottom - 5};
    placed = f.tip.CalculateTipRect(&nearBottom, tool, &size);
    CRect child;
    f.child.GetWindowRect(&child);
    EXPECT_EQ(child.top, placed.bottom);
    EXPECT_EQ(30, placed.Height());
}

}  // namespace
