// OLE dates and spans. The calendar arithmetic is our own (the proleptic
// Gregorian calendar, as OLE dates use); texts come from oleaut32 in the
// locale's form and from the C runtime's wcsftime for patterns.
#include "framework/ole.h"

#include <cmath>
#include <ctime>

namespace {

constexpr long long kSecondsPerDay = 86400;
// 100-01-01 and 9999-12-31 as day numbers from 1899-12-30.
constexpr long long kFirstDay = -657434;
constexpr long long kLastDay = 2958465;

// Days from 1970-01-01 to a civil date (any era).
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days. Integer division truncates toward zero, so a negative
    // year is lowered by 399 first to get the floor: year -1 gives era -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // With months counted from 0 for March, (153 * m + 2) / 5 is the day on which month m starts:
    // April has m = 1 and starts at 155 / 5 = 31. The -3 wraps in unsigned arithmetic and the sum
    // still comes out right.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Era 0 starts on 0000-03-01, which is 719468 days before 1970-01-01.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// The inverse of DaysFromCivil. It takes days from 1970-01-01, so an OLE day number needs kBaseDay
// added first.
void CivilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. Without the
    // last term the final day of an era, 146096, would give year 400 instead of 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    // shifted is 0 to 9 for March to December, and 10 or 11 for January and February, which belong
    // to the next civil year; hence the 1 added below.
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

// This is -25569, so 1970-01-01 is OLE day 25569.
const long long kBaseDay = DaysFromCivil(1899, 12, 30);

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// An OLE date as a plain number of days: before the base day the fraction
// counts forward from midnight, so -1.25 (1899-12-29 06:00) is -0.75.
double Linear(DATE date)
{
    if (date >= 0.0)
        return date;
    // Sums, differences and comparisons go through this form because raw values before the base
    // day do not grow with time: -1.75 (18:00) is later than -1.25 (06:00) on the same day.
    const double whole = std::trunc(date);
    return whole + (whole - date);
}

DATE FromLinear(double linear)
{
    if (linear >= 0.0)
        return linear;
    // Undoes Linear: -0.75 has the floor -1 and the fraction 0.25, which gives -1.25 again.
    const double whole = std::floor(linear);
    return whole - (linear - whole);
}

// The date's day number and second of the day, rounded to the second.
bool DayAndSecond(DATE date, long long& day, long long& second)
{
    // NaN and infinity must go first, as converting them to an integer below would be undefined.
    if (!std::isfinite(date))
        return false;
    const double linear = Linear(date);
    const double whole = std::floor(linear);
    day = static_cast<long long>(whole);
    second = std::llround((linear - whole) * kSecondsPerDay);
    // Rounding can reach a full 86400 seconds: 23:59:59.7 becomes 00:00:00 of the next day, so an
    // hour of 24 never comes out.
    if (second >= kSecondsPerDay) {
        ++day;
        second -= kSecondsPerDay;
    }
    // Tested after the carry, so a time that rounds up past the end of 9999-12-31 is out of range.
    return day >= kFirstDay && day <= kLastDay;
}

bool InRange(DATE date)
{
    long long day = 0, second = 0;
    return DayAndSecond(date, day, second);
}

}  // namespace

// ---------------------------------------------------------------------------
// COleDateTime

COleDateTime::COleDateTime(DATE date) : m_dt(date), m_status(InRange(date) ? valid : invalid) {}

// Milliseconds are dropped. Parts that SetDateTime refuses leave the object invalid, with the
// value 0.
COleDateTime::COleDateTime(const SYSTEMTIME& time)
{
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& time)
{
    FILETIME local{};
    SYSTEMTIME parts{};
    // A file time is in UTC, so it is turned into local time before it is split; the object then
    // holds local wall-clock time.
    if (::FileTimeToLocalFileTime(&time, &local) && ::FileTimeToSystemTime(&local, &parts)) {
        *this = COleDateTime(parts);
    } else {
        m_dt = 0.0;
        m_status = invalid;
    }
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime WINAPI COleDateTime::GetCurrentTime()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return COleDateTime(now);
}

// Returns 0 on success and 1 on a bad part, in which case the earlier value is lost too. The day
// is checked against its month: 1900-02-29 is refused, 2000-02-29 accepted.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The order of the tests matters: month is known to be 1 to 12 by the time DaysInMonth indexes
    // its table with it.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kBaseDay;
    const double fraction = static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay;
    // Before the base day the time is subtracted, as Linear expects: 1899-12-28 18:00 is day -2
    // with the fraction 0.75, stored as -2.75.
    m_dt = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    m_status = valid;
    return 0;
}

// Fills parts with year, month, day, hour, minute, second, weekday (1 is Sunday) and day of the
// year (from 1). Part and the formatting code rely on this order. On FALSE the array is not
// written, so it must not be read.
BOOL COleDateTime::Split(int parts[8]) const
{
    long long day = 0, second = 0;
    if (m_status != valid || !DayAndSecond(m_dt, day, second))
        return FALSE;
    CivilFromDays(day + kBaseDay, parts[0], parts[1], parts[2]);
    parts[3] = static_cast<int>(second / 3600);
    parts[4] = static_cast<int>(second / 60 % 60);
    parts[5] = static_cast<int>(second % 60);
    // The base day was a Saturday.
    parts[6] = static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
    parts[7] = static_cast<int>(day + kBaseDay - DaysFromCivil(parts[0], 1, 1)) + 1;
    return TRUE;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    int parts[8];
    if (!Split(parts))
        return FALSE;
    // Also zeroes the milliseconds, which Split does not supply.
    time = SYSTEMTIME{};
    time.wYear = static_cast<WORD>(parts[0]);
    time.wMonth = static_cast<WORD>(parts[1]);
    time.wDay = static_cast<WORD>(parts[2]);
    time.wHour = static_cast<WORD>(parts[3]);
    time.wMinute = static_cast<WORD>(parts[4]);
    time.wSecond = static_cast<WORD>(parts[5]);
    time.wDayOfWeek = static_cast<WORD>(parts[6] - 1);
    return TRUE;
}

// Gives -1 when the date is not valid. Each call splits the date again, so a caller that needs
// several parts does less work with GetAsSystemTime.
int COleDateTime::Part(int index) const
{
    int parts[8];
    return Split(parts) ? parts[index] : -1;
}

int COleDateTime::GetYear() const
{
    return Part(0);
}
int COleDateTime::GetMonth() const
{
    return Part(1);
}
int COleDateTime::GetDay() const
{
    return Part(2);
}
int COleDateTime::GetHour() const
{
    return Part(3);
}
int COleDateTime::GetMinute() const
{
    return Part(4);
}
int COleDateTime::GetSecond() const
{
    return Part(5);
}
int COleDateTime::GetDayOfWeek() const
{
    return Part(6);
}
int COleDateTime::GetDayOfYear() const
{
    return Part(7);
}

CString COleDateTime::Format(DWORD flags, LCID lcid) const
{
    CString text;
    if (m_status != valid)
        return text;
    BSTR formatted = nullptr;
    if (SUCCEEDED(::VarBstrFromDate(m_dt, lcid, flags, &formatted)) && formatted != nullptr)
        text = formatted;
    ::SysFreeString(formatted);
    return text;
}

CString COleDateTime::Format(LPCWSTR pattern) const
{
    CString text;
    int parts[8];
    if (pattern == nullptr || *pattern == L'\0' || !Split(parts))
        return text;
    std::tm tm{};
    // The C structure counts years from 1900 and months, weekdays and days of the year from 0:
    // March 2024 is year 124, month 2.
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    tm.tm_wday = parts[6] - 1;
    tm.tm_yday = parts[7] - 1;
    tm.tm_isdst = -1;
    // wcsftime answers 0 both for a result that does not fit and for an
    // empty one: grow a few times, then take the empty answer.
    for (int capacity = 256; capacity <= 65536; capacity *= 4) {
        // The count leaves out the terminator, so it is the length to give ReleaseBuffer. A count
        // of 0 empties the text before the next try with four times the room.
        const size_t written = std::wcsftime(text.GetBuffer(capacity), static_cast<size_t>(capacity), pattern, &tm);
        text.ReleaseBuffer(static_cast<int>(written));
        if (written > 0)
            break;
    }
    return text;
}

// A text that parses to a date outside the range fails like one that does not parse. Either way
// the earlier value is replaced by 0 and the status becomes invalid.
BOOL COleDateTime::ParseDateTime(LPCWSTR text, DWORD flags, LCID lcid)
{
    DATE parsed = 0.0;
    if (text == nullptr || FAILED(::VarDateFromStr(const_cast<LPOLESTR>(text), lcid, flags, &parsed)) ||
        !InRange(parsed)) {
        m_dt = 0.0;
        m_status = invalid;
        return FALSE;
    }
    m_dt = parsed;
    m_status = valid;
    return TRUE;
}

// Two null or two invalid dates are equal whatever their values. Valid ones are compared
// unrounded, so dates a fraction of a second apart differ.
bool COleDateTime::operator==(const COleDateTime& other) const
{
    if (m_status != other.m_status)
        return false;
    return m_status != valid || Linear(m_dt) == Linear(other.m_dt);
}

// With a date that is not valid on either side, neither a < b nor b < a holds, so sort valid dates
// only.
bool COleDateTime::operator<(const COleDateTime& other) const
{
    return m_status == valid && other.m_status == valid && Linear(m_dt) < Linear(other.m_dt);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result;
    if (m_status != valid || span.GetStatus() != COleDateTimeSpan::valid) {
        // The result is null only when both operands are; a null with a valid one gives invalid.
        result.m_status = m_status == null && span.GetStatus() == COleDateTimeSpan::null ? null : invalid;
        return result;
    }
    // Added in linear form: -1.25 plus half a day is -0.75 + 0.5 = -0.25, stored as -1.75, 18:00
    // of the same day. Adding to the raw value would give -0.75, a day late.
    result.m_dt = FromLinear(Linear(m_dt) + span.m_span);
    result.m_status = InRange(result.m_dt) ? valid : invalid;
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan span;
    if (m_status != valid || other.m_status != valid) {
        span.SetStatus(m_status == null && other.m_status == null ? COleDateTimeSpan::null : COleDateTimeSpan::invalid);
        return span;
    }
    span.m_span = Linear(m_dt) - Linear(other.m_dt);
    return span;
}

// ---------------------------------------------------------------------------
// COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    // The parts are simply summed, so they may exceed their usual ranges: 36 hours give 1.5 days.
    // The double factors keep large hour counts from overflowing int.
    m_span = days + (hours * 3600.0 + minutes * 60.0 + seconds) / kSecondsPerDay;
    m_status = valid;
}

namespace {
// Rounds first, so that a tiny binary error in the stored fraction does not cost the Get methods a
// whole second.
long long TotalSeconds(double days)
{
    return std::llround(days * kSecondsPerDay);
}
}  // namespace

LONG COleDateTimeSpan::GetDays() const
{
    // Division truncates toward zero, so the parts of a negative span are negative or zero: -1.5
    // days is -1 day and -12 hours.
    return static_cast<LONG>(TotalSeconds(m_span) / kSecondsPerDay);
}
LONG COleDateTimeSpan::GetHours() const
{
    return static_cast<LONG>(TotalSeconds(m_span) / 3600 % 24);
}
LONG COleDateTimeSpan::GetMinutes() const
{
    return static_cast<LONG>(TotalSeconds(m_span) / 60 % 60);
}
LONG COleDateTimeSpan::GetSeconds() const
{
    return static_cast<LONG>(TotalSeconds(m_span) % 60);
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    // Compares the stored values exactly, so spans with equal days, hours, minutes and seconds can
    // still differ.
    return m_status == other.m_status && (m_status != valid || m_span == other.m_span);
}

bool COleDateTimeSpan::operator<(const COleDateTimeSpan& other) const
{
    return m_status == valid && other.m_status == valid && m_span < other.m_span;
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result(m_span + other.m_span);
    if (m_status != valid || other.m_status != valid)
        result.m_status = invalid;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return *this + (-other);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan result(-m_span);
    // The sign change must keep the status: subtracting a null span from a null date goes through
    // here and has to end as null.
    result.m_status = m_status;
    return result;
}
