/*
 * Works out dates and positions from the arguments alone, without state or windows. Clamp, Day and
 * the month steps hand back a date that is not valid as it is, and a null range end leaves that
 * side open. MondayWeekday and FirstCellDate need a valid date and do not check for one.
 */
#include "oxctl/tree/OXCalendarDates.h"

namespace oxcal {

COleDateTime ParseFieldText(LPCWSTR text)
{
    COleDateTime date;
    // A new COleDateTime is valid (30 December 1899), so the null state has to be set.
    date.SetStatus(COleDateTime::null);
    if (text == nullptr)
        return date;
    // Skips a leading weekday name: "Tue 5/6/1997" is parsed from "5/6/1997".
    while (*text != 0 && !(*text >= L'0' && *text <= L'9'))
        ++text;
    if (*text == 0)
        return date;
    COleDateTime parsed;
    if (parsed.ParseDateTime(text, 0, LANG_USER_DEFAULT) && parsed.GetStatus() == COleDateTime::valid)
        return parsed;
    return date;
}

COleDateTime Clamp(const COleDateTime& date, const COleDateTime& minimum, const COleDateTime& maximum)
{
    if (date.GetStatus() != COleDateTime::valid)
        return date;
    if (minimum.GetStatus() == COleDateTime::valid && date < minimum)
        return minimum;
    if (maximum.GetStatus() == COleDateTime::valid && date > maximum)
        return maximum;
    return date;
}

BOOL IsRangeAllowed(const COleDateTime& minimum, const COleDateTime& maximum)
{
    if (minimum.GetStatus() == COleDateTime::invalid || maximum.GetStatus() == COleDateTime::invalid)
        return FALSE;
    if (minimum.GetStatus() == COleDateTime::valid && maximum.GetStatus() == COleDateTime::valid && minimum > maximum)
        return FALSE;
    return TRUE;
}

COleDateTime Day(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return date;
    return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
}

int MondayWeekday(const COleDateTime& date)
{
    return (date.GetDayOfWeek() + 5) % 7;  // 1 Sunday .. 7 Saturday
}

COleDateTime FirstCellDate(const COleDateTime& date, int firstDayOfWeek)
{
    const COleDateTime first(date.GetYear(), date.GetMonth(), 1, 0, 0, 0);
    // 1 January 1997 is a Wednesday, 2: weeks from Monday (0) give (2 - 0 + 7) % 7 = 2 and the
    // grid starts on 30 December; weeks from Sunday (6) give 3 and 29 December.
    int back = (MondayWeekday(first) - firstDayOfWeek + 7) % 7;
    if (back == 0)
        back = 7;
    const COleDateTime cell = first - COleDateTimeSpan(back, 0, 0, 0);
    // Before 100-01-01 there are no dates: the grid then starts at the limit.
    return cell.GetStatus() == COleDateTime::valid ? cell : first;
}

COleDateTime NextMonth(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return date;
    const int month = date.GetMonth();
    COleDateTime step = Day(date);
    // Stepping by days needs no month lengths and ends after 31 steps at most. ScrollMonth takes
    // an unchanged date as the end of the calendar.
    while (step.GetMonth() == month) {
        const COleDateTime next = step + COleDateTimeSpan(1, 0, 0, 0);
        if (next.GetStatus() != COleDateTime::valid)
            return date;
        step = next;
    }
    return step;
}

COleDateTime PreviousMonth(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return date;
    const int month = date.GetMonth();
    COleDateTime step = Day(date);
    while (step.GetMonth() == month) {
        const COleDateTime prev = step - COleDateTimeSpan(1, 0, 0, 0);
        if (prev.GetStatus() != COleDateTime::valid)
            return date;
        step = prev;
    }
    return step;
}

BOOL CanShowMonth(const COleDateTime& date, int firstDayOfWeek, const COleDateTime& minimum,
                  const COleDateTime& maximum)
{
    if (date.GetStatus() != COleDateTime::valid)
        return FALSE;
    const COleDateTime first = FirstCellDate(date, firstDayOfWeek);
    // There are 42 cells, so the last is 41 days after the first. In December 9999 it can pass the
    // end of the calendar; the minimum is then not compared.
    const COleDateTime last = first + COleDateTimeSpan(41, 0, 0, 0);
    if (maximum.GetStatus() == COleDateTime::valid && first > maximum)
        return FALSE;
    if (minimum.GetStatus() == COleDateTime::valid && last.GetStatus() == COleDateTime::valid && last < minimum)
        return FALSE;
    return TRUE;
}

CPoint PopupPosition(const RECT& field, SIZE popup, const RECT& workArea)
{
    int x = field.right - popup.cx;
    if (x + popup.cx > workArea.right)
        x = workArea.right - popup.cx;
    // Checked after the right edge, so a popup wider than the work area shows its left part.
    if (x < workArea.left)
        x = workArea.left;
    int y = field.bottom;
    // Field from 880 to 900, popup 250 high, work area down to 1000: 900 + 250 is too low, so y
    // becomes 880 - 250 = 630.
    if (y + popup.cy > workArea.bottom)
        y = field.top - popup.cy;
    if (y < workArea.top)
        y = workArea.top;
    return CPoint(x, y);
}

}  // namespace oxcal
