// Date arithmetic of the date field and its month popup, kept apart from the
// windows so it can be checked on its own.
#pragma once

#include "framework/framework.h"

namespace oxcal {

// The edit text from its first decimal digit on, parsed in the user's locale.
// A null date when there is no digit or the text does not parse.
COleDateTime ParseFieldText(LPCWSTR text);

// A valid date before a valid minimum becomes the minimum; otherwise a valid
// date after a valid maximum becomes the maximum.
COleDateTime Clamp(const COleDateTime& date, const COleDateTime& minimum, const COleDateTime& maximum);

// FALSE when the range is refused: an invalid end, or the minimum after the
// maximum. A single day (minimum equal to maximum) is a range.
BOOL IsRangeAllowed(const COleDateTime& minimum, const COleDateTime& maximum);

// The date truncated to the day.
COleDateTime Day(const COleDateTime& date);

// Monday 0 ... Sunday 6.
int MondayWeekday(const COleDateTime& date);

// The date of the grid's first cell for the month of `date`: always before
// the 1st, so a month starting on the first day of week shows a whole week of
// the previous one. `firstDayOfWeek` is 0 for Monday ... 6 for Sunday.
COleDateTime FirstCellDate(const COleDateTime& date, int firstDayOfWeek);

// The 1st of the next month, or the last day of the previous one. At the
// ends of the date range the date stays as it is.
COleDateTime NextMonth(const COleDateTime& date);
COleDateTime PreviousMonth(const COleDateTime& date);

// Whether the month's six weeks show at least one day of the range.
BOOL CanShowMonth(const COleDateTime& date, int firstDayOfWeek, const COleDateTime& minimum,
                  const COleDateTime& maximum);

// Where the popup goes for a field (screen rectangle) inside the work area of
// the field's monitor: right-aligned with the field, below it when it fits,
// else above; always kept inside the work area.
CPoint PopupPosition(const RECT& field, SIZE popup, const RECT& workArea);

}  // namespace oxcal
