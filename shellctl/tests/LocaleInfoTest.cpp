// Pictures turned into strftime formats, and dates formatted with pictures
// set by the test.
#include <gtest/gtest.h>

#include "shellctl/LocaleInfo.h"

namespace {

FILETIME LocalFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME local = {};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    FILETIME localTime, utc;
    SystemTimeToFileTime(&local, &localTime);
    LocalFileTimeToFileTime(&localTime, &utc);
    return utc;
}

}  // namespace

TEST(LocaleInfo, PictureTokensBecomeFormats)
{
    const struct {
        LPCWSTR picture;
        LPCWSTR format;
    } cases[] = {
        {L"dd.MM.yyyy", L"%d.%m.%Y"},
        {L"HH:mm", L"%H:%M"},
        {L"MMMM d, yyyy", L"%B %#d, %Y"},
        {L"tt h:mm", L"%p %#I:%M"},
        {L"M/d/yy", L"%#m/%#d/%y"},
        {L"dddd, MMM dd", L"%A, %b %d"},
        {L"H:mm:ss", L"%#H:%M:%S"},
        {L"hh", L"%I"},
        // Tokens outside the table are copied: ddd, a single m, quoted text.
        {L"ddd d", L"ddd %#d"},
        {L"h:m", L"%#I:m"},
        {L"yyyy'x'MM", L"yyyy'x'MM"},
        {L"", L""},
        // A percent sign stays a percent sign after formatting.
        {L"d %", L"%#d %%"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LocaleToStrftime(c.picture), c.format)
            << "picture " << testing::PrintToString(std::wstring(c.picture));

    CString token = L"MMM";
    CLocaleInfo::MapToken(token);
    EXPECT_STREQ(token, L"%b");
    token = L"mmm";
    CLocaleInfo::MapToken(token);
    EXPECT_STREQ(token, L"mmm");

    // Runs longer than the token buffer are split, never cut.
    const std::wstring longRun(5000, L'x');
    EXPECT_EQ(std::wstring(LocaleToStrftime(longRun.c_str())), longRun);
}

TEST(LocaleInfo, FileTimesInTheGivenPictures)
{
    CLocaleInfo info;
    info.Set(CLocaleInfo::ShortDate, L"M/d/yyyy");
    info.Set(CLocaleInfo::TimeFormat, L"h:mm:ss tt");
    EXPECT_STREQ(info.FormatFileTime(LocalFileTime(2024, 3, 5, 14, 7, 0)), L"3/5/2024 2:07:00 PM");

    info.Set(CLocaleInfo::ShortDate, L"dd.MM.yyyy");
    info.Set(CLocaleInfo::TimeFormat, L"HH:mm");
    EXPECT_STREQ(info.FormatFileTime(LocalFileTime(2024, 12, 31, 9, 5, 0)), L"31.12.2024 09:05");
    EXPECT_STREQ(info.FormatDateTime(COleDateTime(1999, 1, 2, 23, 59, 0)), L"02.01.1999 23:59");

    // A file time the system cannot convert gives an invalid date.
    FILETIME bad = {0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(FileTimeToOleDate(bad).GetStatus(), COleDateTime::invalid);
    EXPECT_STREQ(info.FormatFileTime(bad), L" ");

    // Values the locale does not give stay null.
    info.Set(CLocaleInfo::NegativeSign, nullptr);
    EXPECT_EQ(info.Get(CLocaleInfo::NegativeSign), nullptr);
    EXPECT_STREQ(info.GetDefaultTimeFormat(), L"H:mm");
}

TEST(LocaleInfo, UserValuesAreLoaded)
{
    CLocaleInfo& info = CLocaleInfo::Instance();
    EXPECT_EQ(&info, &CLocaleInfo::Instance());
    wchar_t expected[100];
    for (auto [value, type] :
         {std::pair{CLocaleInfo::DecimalSeparator, LOCALE_SDECIMAL},
          std::pair{CLocaleInfo::ThousandSeparator, LOCALE_STHOUSAND},
          std::pair{CLocaleInfo::ShortDate, LOCALE_SSHORTDATE}, std::pair{CLocaleInfo::LongDate, LOCALE_SLONGDATE},
          std::pair{CLocaleInfo::TimeFormat, LOCALE_STIMEFORMAT},
          std::pair{CLocaleInfo::NegativeSign, LOCALE_SNEGATIVESIGN}}) {
        ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, type, expected, 100), 0);
        ASSERT_NE(info.Get(value), nullptr);
        EXPECT_STREQ(info.Get(value), expected);
    }
}
