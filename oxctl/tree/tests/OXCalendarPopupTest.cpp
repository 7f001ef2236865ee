// The month popup's own loop: it ends on a picked day, on None, on Escape, on
// a click outside; days outside the range can't be picked; a one-day range
// opens.
#include "oxctl/tree/OXCalendarPopup.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

COleDateTime D(int y, int m, int d)
{
    return COleDateTime(y, m, d, 0, 0, 0);
}

struct PopupFixture : ::testing::Test {
    COXCalendarPopup popup;
    const RECT field = {100, 100, 250, 122};
    void SetUp() override { ASSERT_TRUE(popup.Create(nullptr)); }

    void PostClick(CPoint at)
    {
        popup.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        popup.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    // Opens once with Escape so the month is laid out, and answers a day's cell.
    CRect CellOf(COleDateTime shown, const COleDateTime& day, const COleDateTime* lo, const COleDateTime* hi)
    {
        popup.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_FALSE(popup.Pick(&shown, lo, hi, field));
        return popup.GetDayRect(day);
    }
};

TEST_F(PopupFixture, EndsOnAPickAndOnEachWayOfCancelling)
{
    const COleDateTime start = D(2026, 12, 8);
    const CRect cell = CellOf(start, D(2026, 12, 17), nullptr, nullptr);
    ASSERT_FALSE(cell.IsRectEmpty());
    popup.ShowWindow(SW_SHOWNA);
    popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    testsupport::SaveWindowPng(popup.m_hWnd, L"oxctl_calendar_popup");
    popup.ShowWindow(SW_HIDE);

    COleDateTime date = start;
    PostClick(cell.CenterPoint());
    EXPECT_TRUE(popup.Pick(&date, nullptr, nullptr, field));
    EXPECT_EQ(date, D(2026, 12, 17));

    // Escape (other keys are swallowed first), a right click, a click outside.
    const struct {
        const char* what;
        std::function<void()> post;
    } cancels[] = {
        {"escape",
         [&] {
             popup.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
             popup.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
         }},
        {"right click", [&] { popup.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)); }},
        {"click outside", [&] { popup.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-30, -30)); }},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.what);
        date = start;
        c.post();
        EXPECT_FALSE(popup.Pick(&date, nullptr, nullptr, field));
        EXPECT_EQ(date, start);
        EXPECT_FALSE(popup.IsWindowVisible());
    }
}

TEST_F(PopupFixture, RangeLimitsWhatCanBePicked)
{
    const COleDateTime lo = D(2026, 12, 10), hi = D(2026, 12, 20);
    const COleDateTime start = D(2026, 12, 12);
    const CRect before = CellOf(start, D(2026, 12, 5), &lo, &hi);
    const CRect inside = popup.GetDayRect(D(2026, 12, 15));
    COleDateTime date = start;
    PostClick(before.CenterPoint());  // before the minimum: nothing
    PostClick(inside.CenterPoint());
    EXPECT_TRUE(popup.Pick(&date, &lo, &hi, field));
    EXPECT_EQ(date, D(2026, 12, 15));

    // A single day is a range: the popup opens and that day can be picked.
    const COleDateTime day = D(2026, 12, 15);
    const CRect only = CellOf(day, day, &day, &day);
    date = day;
    PostClick(only.CenterPoint());
    EXPECT_TRUE(popup.Pick(&date, &day, &day, field));
    EXPECT_EQ(date, day);

    // A minimum after the maximum opens nothing.
    date = day;
    EXPECT_FALSE(popup.Pick(&date, &hi, &lo, field));
}

TEST_F(PopupFixture, NoneGivesANullDate)
{
    COleDateTime date = D(2026, 12, 8);
    CellOf(date, date, nullptr, nullptr);
    // The None button sits at the grid's bottom right: find it by its id.
    CWnd* none = popup.GetDlgItem(101);
    ASSERT_NE(none, nullptr);
    CRect r;
    none->GetWindowRect(&r);
    popup.ScreenToClient(&r);
    PostClick(r.CenterPoint());
    EXPECT_TRUE(popup.Pick(&date, nullptr, nullptr, field));
    EXPECT_EQ(date.GetStatus(), COleDateTime::null);
}

}  // namespace
