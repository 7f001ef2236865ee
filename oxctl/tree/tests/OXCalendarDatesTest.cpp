// The date field's parsing and clamping and the month popup's grid and month
// steps, in a US English locale.
#include "oxctl/tree/OXCalendarDates.h"

#include <gtest/gtest.h>

namespace {

COleDateTime D(int y, int m, int d)
{
    return COleDateTime(y, m, d, 0, 0, 0);
}

COleDateTime Null()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::null);
    return date;
}

bool IsEnUs()
{
    return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_ENGLISH &&
           SUBLANGID(GetUserDefaultLangID()) == SUBLANG_ENGLISH_US;
}

TEST(OXCalendarDates, ParsesFromTheFirstDigit)
{
    if (!IsEnUs())
        GTEST_SKIP() << "needs a US English user locale";
    const struct {
        const wchar_t* text;
        bool valid;
        int y, m, d;
    } cases[] = {
        {L"Tue 12/8/2026", true, 2026, 12, 8},
        {L"12/8/2026", true, 2026, 12, 8},
        {L"  Sat 1/1/100", true, 100, 1, 1},
        {L"Tuesday", false, 0, 0, 0},
        {L"", false, 0, 0, 0},
        {L"Tue 13/45/2026", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const COleDateTime date = oxcal::ParseFieldText(c.text);
        if (!c.valid) {
            EXPECT_EQ(date.GetStatus(), COleDateTime::null);
            continue;
        }
        ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(date.GetYear(), c.y);
        EXPECT_EQ(date.GetMonth(), c.m);
        EXPECT_EQ(date.GetDay(), c.d);
    }
    EXPECT_EQ(oxcal::ParseFieldText(nullptr).GetStatus(), COleDateTime::null);
}

TEST(OXCalendarDates, ClampsAndChecksRanges)
{
    const COleDateTime lo = D(2020, 3, 1), hi = D(2020, 3, 31);
    EXPECT_EQ(oxcal::Clamp(D(2019, 1, 1), lo, hi), lo);
    EXPECT_EQ(oxcal::Clamp(D(2021, 1, 1), lo, hi), hi);
    EXPECT_EQ(oxcal::Clamp(D(2020, 3, 9), lo, hi), D(2020, 3, 9));
    EXPECT_EQ(oxcal::Clamp(D(2019, 1, 1), Null(), hi), D(2019, 1, 1));  // open end
    EXPECT_EQ(oxcal::Clamp(Null(), lo, hi).GetStatus(), COleDateTime::null);

    EXPECT_TRUE(oxcal::IsRangeAllowed(lo, hi));
    EXPECT_TRUE(oxcal::IsRangeAllowed(lo, lo));  // one day is a range
    EXPECT_FALSE(oxcal::IsRangeAllowed(hi, lo));
    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(oxcal::IsRangeAllowed(bad, hi));
    EXPECT_TRUE(oxcal::IsRangeAllowed(Null(), hi));
}

TEST(OXCalendarDates, FirstCellAlwaysBeforeTheFirst)
{
    // June 2026 starts on a Monday; March 2026 on a Sunday.
    const struct {
        COleDateTime month;
        int firstDay;
        COleDateTime cell;
    } cases[] = {
        {D(2026, 6, 17), 0, D(2026, 5, 25)},  // Monday first: a whole week before
        {D(2026, 6, 1), 6, D(2026, 5, 31)},   // Sunday first
        {D(2026, 3, 10), 6, D(2026, 2, 22)},  // starts on the first day: a whole week
        {D(2026, 3, 10), 0, D(2026, 2, 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month.GetMonth());
        EXPECT_EQ(oxcal::FirstCellDate(c.month, c.firstDay), c.cell);
        EXPECT_EQ(oxcal::MondayWeekday(oxcal::FirstCellDate(c.month, c.firstDay)), c.firstDay);
    }
    EXPECT_EQ(oxcal::MondayWeekday(D(2026, 12, 8)), 1);               // a Tuesday
    EXPECT_EQ(oxcal::FirstCellDate(D(100, 1, 20), 0), D(100, 1, 1));  // nothing before the limit
}

TEST(OXCalendarDates, MonthStepsAndTheirLimits)
{
    EXPECT_EQ(oxcal::NextMonth(D(2026, 1, 31)), D(2026, 2, 1));
    EXPECT_EQ(oxcal::NextMonth(D(2026, 12, 8)), D(2027, 1, 1));
    EXPECT_EQ(oxcal::PreviousMonth(D(2024, 3, 15)), D(2024, 2, 29));
    EXPECT_EQ(oxcal::PreviousMonth(D(2026, 1, 1)), D(2025, 12, 31));
    // At the ends of the date range the date stays.
    EXPECT_EQ(oxcal::NextMonth(D(9999, 12, 5)), D(9999, 12, 5));
    EXPECT_EQ(oxcal::PreviousMonth(D(100, 1, 20)), D(100, 1, 20));

    // A month shows when its six weeks touch the range.
    const COleDateTime lo = D(2026, 5, 20), hi = D(2026, 6, 10);
    EXPECT_TRUE(oxcal::CanShowMonth(D(2026, 6, 1), 0, lo, hi));
    EXPECT_TRUE(oxcal::CanShowMonth(D(2026, 7, 1), 0, lo, hi) == FALSE);
    EXPECT_TRUE(oxcal::CanShowMonth(D(2026, 4, 1), 0, lo, hi) == FALSE);
    EXPECT_TRUE(oxcal::CanShowMonth(D(2026, 5, 1), 0, lo, hi));
    EXPECT_TRUE(oxcal::CanShowMonth(D(9999, 12, 1), 0, Null(), Null()));
}

TEST(OXCalendarDates, PopupStaysInTheWorkArea)
{
    const RECT work = {0, 0, 1024, 740};
    const SIZE popup = {200, 180};
    const struct {
        RECT field;
        CPoint at;
    } cases[] = {
        {{300, 100, 500, 120}, CPoint(300, 120)},   // below, right-aligned
        {{300, 600, 500, 620}, CPoint(300, 420)},   // near the bottom: above
        {{-50, 100, 100, 120}, CPoint(0, 120)},     // off the left edge
        {{900, 100, 1100, 120}, CPoint(824, 120)},  // off the right edge
        {{300, 10, 500, 700}, CPoint(300, 0)},      // fits neither: at the top
    };
    for (const auto& c : cases) {
        const CPoint at = oxcal::PopupPosition(c.field, popup, work);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

}  // namespace
