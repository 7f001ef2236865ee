// The recorder's own log: every call with its arguments and result and every
// callback, one line each, appended to a file that tests read; the lines of
// the current job are also kept for SaveLogToFile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace burnlib {

class CallLog {
public:
    CallLog();
    ~CallLog();
    void open(const std::wstring& path);  // truncates; empty path: no file
    void close();
    void line(const std::string& text);
    void startJob();  // the job's lines start here
    std::vector<std::string> jobLines();

private:
    CRITICAL_SECTION m_cs;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::vector<std::string> m_job;
    bool m_jobOpen = false;
};

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A wide text for a log line: quoted UTF-8, or null.
std::string quote(const wchar_t* text);

}  // namespace burnlib
