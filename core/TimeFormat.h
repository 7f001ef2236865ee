// Durations shown to the user as hours, minutes and seconds.
#pragma once

#include "framework/str.h"

// "%02d:%02d:%02d" of whole seconds: hours are not limited to two digits, so
// 360000 seconds give "100:00:00". A negative count shows as 00:00:00.
CString FormatHMS(int seconds);
