// Sees what the program logs while a test runs (lines written before a log
// window exists are otherwise dropped).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"

namespace coretest {

// Collects the lines the log hook delivers, with their levels, in order of arrival. The
// constructor registers the static Hook with this object as its context, and Hook appends under
// m_mutex, so other threads may log while a test looks. The queries work on the copy that Lines
// returns and hold no lock while they search. The destructor clears the hook instead of restoring
// an earlier one, so use one capture at a time.
struct LoggedLine {
    int level;
    std::wstring text;
};

class LogCapture {
public:
    LogCapture() { SetLogHook(&LogCapture::Hook, this); }
    ~LogCapture() { SetLogHook(nullptr, nullptr); }
    // The hook keeps this object's address, so a copy would not be registered.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedLine> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // Whether some line holds the text.
    bool Contains(const std::wstring& part) const
    {
        for (const LoggedLine& line : Lines()) {
            if (line.text.find(part) != std::wstring::npos)
                return true;
        }
        return false;
    }
    int CountLevel(int level) const
    {
        int count = 0;
        for (const LoggedLine& line : Lines())
            count += line.level == level;
        return count;
    }
    std::string Dump() const
    {
        std::string out;
        for (const LoggedLine& line : Lines()) {
            out += std::to_string(line.level) + ": ";
            for (wchar_t ch : line.text)
                out += ch < 128 ? static_cast<char>(ch) : '?';
            // Lines come with or without their own line feed; one is added only where it is
            // missing.
            if (out.empty() || out.back() != '\n')
                out += '\n';
        }
        return out;
    }

private:
    static void Hook(int level, const wchar_t* text, void* context)
    {
        LogCapture* self = static_cast<LogCapture*>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_lines.push_back({level, text});
    }

    mutable std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

}  // namespace coretest
