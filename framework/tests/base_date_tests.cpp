// OLE dates: the valid range, weekdays and arithmetic (also before the base
// day, where the fraction counts forward), texts through the C runtime and
// the locale, parsing, and dates that are not valid.
#include "framework/ole.h"

#include <gtest/gtest.h>

namespace {

// The tests check dates against fixed calendar values, going from building and reading them to
// arithmetic, comparison, formatting and parsing. A date carries a status beside its value, and
// the checks follow that status through each operation, since failures show up there and not as
// exceptions. The locale-dependent texts and parses expect US English conventions.
TEST(DateTest, ValidRangeAndCalendar)
{
    // The rows sit on both sides of each limit: years 99 and 100, 9999 and 10000, and February 29.
    // Century years are leap years only when divisible by 400, so 2000 has that day and 1900 does
    // not.
    const struct {
        int year, month, day;
        bool valid;
    } cases[] = {
        {100, 1, 1, true},    {99, 12, 31, false},  {9999, 12, 31, true}, {10000, 1, 1, false}, {2024, 2, 29, true},
        {2023, 2, 29, false}, {2024, 2, 30, false}, {1900, 2, 29, false}, {2000, 2, 29, true},  {2024, 4, 31, false},
        {2024, 13, 1, false}, {2024, 0, 10, false}, {1899, 12, 30, true},
    };
    for (const auto& c : cases) {
        COleDateTime date;
        // SetDate returns 0 on success and 1 on failure, the reverse of a boolean.
        EXPECT_EQ(c.valid ? 0 : 1, date.SetDate(c.year, c.month, c.day)) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(c.valid ? COleDateTime::valid : COleDateTime::invalid, date.GetStatus());
        if (c.valid) {
            EXPECT_EQ(c.year, date.GetYear());
            EXPECT_EQ(c.month, date.GetMonth());
            EXPECT_EQ(c.day, date.GetDay());
        } else {
            // Fields of a date that is not valid read as -1, which no real year, month or day can
            // be.
            EXPECT_EQ(-1, date.GetYear());
        }
    }
    // One day past either limit, stepped there by arithmetic.
    const COleDateTimeSpan day(1, 0, 0, 0);
    EXPECT_EQ(COleDateTime::invalid, (COleDateTime(100, 1, 1, 0, 0, 0) - day).GetStatus());
    EXPECT_EQ(COleDateTime::invalid, (COleDateTime(9999, 12, 31, 23, 59, 59) + day).GetStatus());
    // Hour 24 is rejected, not carried over into the next day.
    EXPECT_EQ(COleDateTime::invalid, COleDateTime(2024, 3, 5, 24, 0, 0).GetStatus());
    // Three million days from the base day lands beyond the year 9999.
    EXPECT_EQ(COleDateTime::invalid, COleDateTime(DATE(3000000.0)).GetStatus());
    EXPECT_EQ(0.0, DATE(COleDateTime()));  // the base day, valid
}

TEST(DateTest, WeekdaysArithmeticAndOrder)
{
    const COleDateTime tuesday(2024, 3, 5, 14, 7, 0);
    EXPECT_EQ(3, tuesday.GetDayOfWeek());  // Sunday is 1
    // 31 days of January, 29 of February in a leap year, and 5 of March make 65.
    EXPECT_EQ(65, tuesday.GetDayOfYear());
    EXPECT_EQ(7, COleDateTime(1899, 12, 30, 0, 0, 0).GetDayOfWeek());
    // A day far before the base day, where the day number is negative and a plain remainder could
    // give a weekday outside 1 to 7.
    EXPECT_EQ(1, COleDateTime(100, 1, 3, 0, 0, 0).GetDayOfWeek());

    const COleDateTimeSpan day(1, 0, 0, 0);
    const COleDateTime endOfYear = COleDateTime(2023, 12, 31, 23, 30, 0) + day;
    EXPECT_EQ(2024, endOfYear.GetYear());
    EXPECT_EQ(1, endOfYear.GetMonth());
    EXPECT_EQ(1, endOfYear.GetDay());
    EXPECT_EQ(30, endOfYear.GetMinute());
    const COleDateTime leap = COleDateTime(2024, 2, 28, 0, 0, 0) + day;
    EXPECT_EQ(29, leap.GetDay());
    EXPECT_EQ(3, (leap + day).GetMonth());

    // Before the base day the fraction counts forward from midnight: 06:00
    // and 18:00 of 1899-12-29 are -1.25 and -1.75, and 18:00 is the later.
    const COleDateTime morning(1899, 12, 29, 6, 0, 0), evening(1899, 12, 29, 18, 0, 0);
    EXPECT_DOUBLE_EQ(-1.25, DATE(morning));
    EXPECT_DOUBLE_EQ(-1.75, DATE(evening));
    EXPECT_TRUE(morning < evening);
    EXPECT_TRUE(evening < COleDateTime(1899, 12, 30, 0, 0, 0));
    // Subtracting the raw values would give -0.5. Counted evenly along the time line, the two are
    // -0.75 and -0.25, so the gap is +0.5 day.
    const COleDateTimeSpan gap = evening - morning;
    EXPECT_DOUBLE_EQ(0.5, gap.GetTotalDays());
    EXPECT_EQ(12, gap.GetHours());
    // Crosses the base day: 06:00 plus 20 hours is 02:00 on the 30th.
    const COleDateTime across = morning + COleDateTimeSpan(0, 20, 0, 0);
    EXPECT_EQ(30, across.GetDay());
    EXPECT_EQ(2, across.GetHour());
    const COleDateTimeSpan back = COleDateTime(2024, 1, 1, 0, 0, 0) - COleDateTime(2024, 1, 2, 1, 2, 3);
    // The span is minus 1 day, 1 hour, 2 minutes and 3 seconds, and each part carries the sign.
    EXPECT_EQ(-1, back.GetDays());
    EXPECT_EQ(-1, back.GetHours());
    EXPECT_EQ(-3, back.GetSeconds());

    // Dates that are not valid are equal only to their own status, and
    // neither earlier nor later than anything.
    COleDateTime invalid(2024, 2, 30, 0, 0, 0), nullDate;
    nullDate.SetStatus(COleDateTime::null);
    EXPECT_FALSE(invalid == tuesday);
    EXPECT_FALSE(invalid < tuesday);
    EXPECT_FALSE(tuesday < invalid);
    EXPECT_FALSE(invalid > tuesday);
    // Two different impossible dates compare equal, because only their status counts.
    EXPECT_TRUE(invalid == COleDateTime(2023, 2, 29, 0, 0, 0));
    EXPECT_FALSE(nullDate == invalid);
    // Arithmetic passes the status on, so one invalid operand makes the result invalid.
    EXPECT_EQ(COleDateTime::invalid, (invalid + day).GetStatus());
    EXPECT_EQ(COleDateTimeSpan::invalid, (tuesday - invalid).GetStatus());
    EXPECT_EQ(-1, nullDate.GetDayOfWeek());
}

TEST(DateTest, TextsFollowTheRuntimeAndTheLocale)
{
    const COleDateTime date(2024, 3, 5, 14, 7, 0);
    // The # flag of the Microsoft runtime drops leading zeros, giving 3/5 and 2 where the plain
    // codes give 03/05 and 02.
    EXPECT_STREQ(L"3/5/2024 2:07:00 PM", date.Format(L"%#m/%#d/%Y %#I:%M:%S %p"));
    EXPECT_STREQ(L" 2024", date.Format(L" %Y"));
    EXPECT_STREQ(L"Tuesday 065", date.Format(L"%A %j"));
    // The test prefix's locale is en-US.
    EXPECT_STREQ(L"3/5/2024 2:07:00 PM", date.Format());
    // The flag leaves out the time, which the call without arguments includes.
    EXPECT_STREQ(L"3/5/2024", date.Format(VAR_DATEVALUEONLY));

    COleDateTime invalid(2024, 2, 30, 0, 0, 0), nullDate;
    nullDate.SetStatus(COleDateTime::null);
    for (const COleDateTime* notValid : {&invalid, &nullDate}) {
        EXPECT_STREQ(L"", notValid->Format(L"%Y"));
        EXPECT_STREQ(L"", notValid->Format());
    }
}

TEST(DateTest, ParsingInTheUsLocale)
{
    COleDateTime date;
    ASSERT_TRUE(date.ParseDateTime(L"3/5/2024"));
    EXPECT_EQ(COleDateTime::valid, date.GetStatus());
    EXPECT_EQ(2024, date.GetYear());
    // Month comes first in this locale, so 3/5 is March 5 and not May 3.
    EXPECT_EQ(3, date.GetMonth());
    EXPECT_EQ(5, date.GetDay());
    ASSERT_TRUE(date.ParseDateTime(L"3/5/2024 2:07 PM"));
    EXPECT_EQ(14, date.GetHour());
    EXPECT_EQ(7, date.GetMinute());

    // The date is still valid from the parse above, so the first failure must actively change its
    // status.
    for (const wchar_t* bad : {L"abc", L"", L"13/45/2024"}) {
        EXPECT_FALSE(date.ParseDateTime(bad)) << bad;
        EXPECT_EQ(COleDateTime::invalid, date.GetStatus()) << bad;
    }
    EXPECT_FALSE(date.ParseDateTime(nullptr));
    // States the assumption behind the expected texts and parses: on a machine with another user
    // locale this check fails too and points to the cause.
    EXPECT_EQ(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), LANGIDFROMLCID(::GetUserDefaultLCID()));
}

}  // namespace
