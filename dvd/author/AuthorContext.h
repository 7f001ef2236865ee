// State of one authoring run: options, the message sink, the progress sink and
// the files the run has made (removed again when the run fails). Engine errors
// are thrown as AuthorError and turned into the run's result by AplAuthor::Run;
// nothing in the engine ends the process.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// printf-style checking of the engine's formats (C99 rules on every platform:
// mingw's own stdio is used there).
#if defined(__MINGW32__)
#define AUTHOR_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define AUTHOR_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define AUTHOR_PRINTF(f, a)
#endif

typedef void (*AuthorProgressFn)(int nStage, int nPercent);
// Receives the engine's informational lines, statistics and warnings.
typedef void (*AuthorMessageFn)(void* pUser, int nLevel, const char* pszText);

namespace author {

enum MessageLevel { kInfo = 0, kStat = 1, kWarn = 2, kError = 3 };

// The largest VOB part the format allows: 524,272 sectors (1,073,709,056 bytes).
constexpr uint32_t kMaxVobPartSectors = 0x7FFF0;
constexpr size_t kSectorSize = 2048;

class AuthorError : public std::runtime_error {
public:
    explicit AuthorError(const std::string& text) : std::runtime_error(text) {}
};

// printf-style formatting into a std::string.
std::string Format(const char* pszFormat, ...) AUTHOR_PRINTF(1, 2);
std::string FormatV(const char* pszFormat, va_list args);

[[noreturn]] void Fail(const char* pszFormat, ...) AUTHOR_PRINTF(1, 2);

class AuthorContext {
public:
    bool bSplit = false;
    uint32_t nPartSectors = kMaxVobPartSectors;
    AuthorMessageFn pfnMessage = nullptr;
    void* pMessageUser = nullptr;
    AuthorProgressFn pfnProgress = nullptr;

    void Message(int nLevel, const char* pszFormat, ...) AUTHOR_PRINTF(3, 4);
    void Warn(const char* pszFormat, ...) AUTHOR_PRINTF(2, 3);
    void Progress(int nStage, int nPercent)
    {
        if (pfnProgress)
            pfnProgress(nStage, nPercent);
    }

    // Files and folders this run made, in order; a failed run removes them.
    void NoteCreatedFile(const std::string& path);
    void NoteCreatedDirectory(const std::string& path);
    void RemoveCreated();

private:
    std::vector<std::string> m_files;
    std::vector<std::string> m_dirs;
};

}  // namespace author
