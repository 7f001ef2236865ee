#include "core/TimeFormat.h"

CString FormatHMS(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    CString text;
    text.Format(L"%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}
