// LogRecord: one line for the log process, sent as WM_COPYDATA (dwData 0,
// cbData = sizeof(LogRecord)) to its window "VelmLogAPP".
#pragma once

#include "external/wire/WireTypes.h"

#if defined(_WIN32)
#define LOG_TEXT(s) L##s
#else
#define LOG_TEXT(s) u##s
#endif

#define LOG_WINDOW_TITLE LOG_TEXT("VelmLogAPP")
#define LOG_INIT_EVENT_NAME LOG_TEXT("VelmLogAppInitEvent")
#define LOG_END_EVENT_NAME LOG_TEXT("VelmLogAppVelmVideoConvertEndEvent")

enum LogLevel : int32_t {
    LOG_LEVEL_INFO = 0,
    LOG_LEVEL_ERROR = 1,
    LOG_LEVEL_END = 2,      // the log process finishes, then signals its end event
    LOG_LEVEL_ENCODER = 3,  // a line passed on from an encoder process
};

const int LOG_TEXT_CHARS = 5120;  // at most 5,119 characters and the terminator

struct LogRecord {
    int32_t level;                  // LogLevel
    WireChar text[LOG_TEXT_CHARS];  // zero-terminated, the rest zero
};

static_assert(sizeof(LogRecord) == 10244, "LogRecord is 10,244 bytes");
static_assert(offsetof(LogRecord, level) == 0, "level");
static_assert(offsetof(LogRecord, text) == 4, "text");
