/*
 * Formats the engine's texts and keeps the list of what a run has created. Fail throws its text as
 * an AuthorError, while Message and Warn pass theirs to the sink, or do nothing when none is set.
 * RemoveCreated undoes the noted files and folders and then forgets them.
 */
#include "dvd/author/AuthorContext.h"

#include <algorithm>
#include <cstdio>

#include "dvd/author/AuthorFile.h"

namespace author {

std::string FormatV(const char* pszFormat, va_list args)
{
    char small[512];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and args stays usable for
    // the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, pszFormat, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    // One extra byte holds the NUL that vsnprintf writes; the resize drops it again. A text of 511
    // bytes still fits the small buffer, 512 does not.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&s[0], s.size(), pszFormat, args);
    s.resize(static_cast<size_t>(n));
    return s;
}

std::string Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string s = FormatV(pszFormat, args);
    va_end(args);
    return s;
}

void Fail(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string s = FormatV(pszFormat, args);
    va_end(args);
    throw AuthorError(s);
}

void AuthorContext::Message(int nLevel, const char* pszFormat, ...)
{
    if (!pfnMessage)
        return;
    va_list args;
    va_start(args, pszFormat);
    std::string s = FormatV(pszFormat, args);
    va_end(args);
    pfnMessage(pMessageUser, nLevel, s.c_str());
}

void AuthorContext::Warn(const char* pszFormat, ...)
{
    if (!pfnMessage)
        return;
    va_list args;
    va_start(args, pszFormat);
    std::string s = FormatV(pszFormat, args);
    va_end(args);
    pfnMessage(pMessageUser, kWarn, s.c_str());
}

void AuthorContext::NoteCreatedFile(const std::string& path)
{
    // A file noted twice is listed once, so it is deleted once.
    if (std::find(m_files.begin(), m_files.end(), path) == m_files.end())
        m_files.push_back(path);
}

void AuthorContext::NoteCreatedDirectory(const std::string& path)
{
    m_dirs.push_back(path);
}

void AuthorContext::RemoveCreated()
{
    // Files go before folders, because a folder can be removed only when it is empty.
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        AuthorRemoveFile(*it);
    // Innermost first; a folder that holds anything else stays.
    for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it)
        AuthorRemoveDirectory(*it);
    m_files.clear();
    m_dirs.clear();
}

}  // namespace author
