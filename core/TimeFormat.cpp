/*
 * Splits second counts by division and remainder; the pointer-returning formatters copy their
 * local text through Keep into static buffers, so the result outlives the call.
 */
#include "core/TimeFormat.h"

#include <cwchar>

CString FormatHMS(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    CString text;
    text.Format(L"%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}

namespace {

wchar_t g_timeCode[32];
wchar_t g_timeRange[32];

const wchar_t* Keep(wchar_t* buffer, const CString& text)
{
    // wcsncpy adds no terminator when the text has 31 or more characters, so the last slot is set
    // separately.
    wcsncpy(buffer, text, 31);
    buffer[31] = L'\0';
    return buffer;
}

}  // namespace

const wchar_t* FormatTimeCode(int seconds)
{
    CString text;
    text.Format(L"%02d%02d%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return Keep(g_timeCode, text);
}

const wchar_t* FormatTimeRange(int first, int second)
{
    CString text;
    // 3661 and 7325 give "010101//020205".
    text.Format(L"%02d%02d%02d//%02d%02d%02d", first / 3600, (first % 3600) / 60, first % 60, second / 3600,
                (second % 3600) / 60, second % 60);
    return Keep(g_timeRange, text);
}
