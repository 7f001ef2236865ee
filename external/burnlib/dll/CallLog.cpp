/*
 * Writes log lines to a file and, from the first startJob on, also keeps them in memory for the
 * current job. A critical section guards the file handle and the kept lines, so threads can log at
 * the same time. The file is optional: without one, job lines are still collected.
 */
#include "CallLog.h"

#include <cstdarg>
#include <cstdio>

#include "Win32Files.h"

namespace burnlib {

namespace {
// A job log keeps its first lines (the start and the settings) and its last ones.
constexpr size_t kMaxJobLines = 100000;
}  // namespace

CallLog::CallLog()
{
    InitializeCriticalSection(&m_cs);
}

CallLog::~CallLog()
{
    close();
    DeleteCriticalSection(&m_cs);
}

void CallLog::open(const std::wstring& path)
{
    EnterCriticalSection(&m_cs);
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    if (!path.empty())
        m_file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LeaveCriticalSection(&m_cs);
}

void CallLog::close()
{
    EnterCriticalSection(&m_cs);
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&m_cs);
}

void CallLog::line(const std::string& text)
{
    EnterCriticalSection(&m_cs);
    if (m_file != INVALID_HANDLE_VALUE) {
        std::string l = text + "\r\n";
        DWORD put = 0;
        WriteFile(m_file, l.data(), DWORD(l.size()), &put, nullptr);
    }
    if (m_jobOpen) {
        // Drops the line at index 100, so the first 100 lines stay and the oldest of the rest
        // makes room.
        if (m_job.size() >= kMaxJobLines)
            m_job.erase(m_job.begin() + 100);
        m_job.push_back(text);
    }
    LeaveCriticalSection(&m_cs);
}

void CallLog::startJob()
{
    EnterCriticalSection(&m_cs);
    m_job.clear();
    m_jobOpen = true;
    LeaveCriticalSection(&m_cs);
}

std::vector<std::string> CallLog::jobLines()
{
    EnterCriticalSection(&m_cs);
    std::vector<std::string> v = m_job;
    LeaveCriticalSection(&m_cs);
    return v;
}

// Short texts need one pass. The first vsnprintf uses up ap, so a longer text is printed again
// from the copy: 512 characters no longer fit beside the terminator. A formatting error gives an
// empty string.
std::string format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    char small[512];
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string s;
    if (n < int(sizeof small)) {
        s.assign(small, n < 0 ? 0 : size_t(n));
    } else {
        s.resize(size_t(n) + 1);
        vsnprintf(&s[0], s.size(), fmt, ap2);
        s.resize(size_t(n));
    }
    va_end(ap2);
    return s;
}

std::string quote(const wchar_t* text)
{
    if (!text)
        return "null";
    return "\"" + toUtf8(text) + "\"";
}

}  // namespace burnlib
