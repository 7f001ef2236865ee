// Durations shown to the user as hours, minutes and seconds.
#pragma once

#include "framework/str.h"

// "%02d:%02d:%02d" of whole seconds: hours are not limited to two digits, so
// 360000 seconds give "100:00:00". A negative count shows as 00:00:00.
CString FormatHMS(int seconds);

// "hhmmss" without separators (the masked time edit supplies them); more hour
// digits from 100 hours on. Returns a shared buffer that the next call
// overwrites: callers copy the text at once.
const wchar_t* FormatTimeCode(int seconds);

// "hhmmss//hhmmss" of two second counts, in a shared buffer like FormatTimeCode.
const wchar_t* FormatTimeRange(int first, int second);
