#include "CallLog.h"

#include <cstdarg>
#include <cstdio>

#include "Win32Files.h"

namespace burnlib {

namespace {
// A job log keeps its first lines (the start and the settings) and its last ones.
constexpr size_t kMaxJobLines = 100000;
}

CallLog::CallLog() { InitializeCriticalSection(&cs_); }

CallLog::~CallLog() {
    close();
    DeleteCriticalSection(&cs_);
}

void CallLog::open(const std::wstring& path) {
    EnterCriticalSection(&cs_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!path.empty())
        file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LeaveCriticalSection(&cs_);
}

void CallLog::close() {
    EnterCriticalSection(&cs_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&cs_);
}

void CallLog::line(const std::string& text) {
    EnterCriticalSection(&cs_);
    if (file_ != INVALID_HANDLE_VALUE) {
        std::string l = text + "\r\n";
        DWORD put = 0;
        WriteFile(file_, l.data(), DWORD(l.size()), &put, nullptr);
    }
    if (jobOpen_) {
        if (job_.size() >= kMaxJobLines) job_.erase(job_.begin() + 100);
        job_.push_back(text);
    }
    LeaveCriticalSection(&cs_);
}

void CallLog::startJob() {
    EnterCriticalSection(&cs_);
    job_.clear();
    jobOpen_ = true;
    LeaveCriticalSection(&cs_);
}

std::vector<std::string> CallLog::jobLines() {
    EnterCriticalSection(&cs_);
    std::vector<std::string> v = job_;
    LeaveCriticalSection(&cs_);
    return v;
}

std::string format(const char* fmt, ...) {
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

std::string quote(const wchar_t* text) {
    if (!text) return "null";
    return "\"" + toUtf8(text) + "\"";
}

}  // namespace burnlib
