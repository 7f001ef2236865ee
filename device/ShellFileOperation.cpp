/*
 * Collects source and destination paths and hands them to the shell as a single file operation.
 * Paths and SetOperation may come in any order, but both must precede Go, which checks the
 * request, packs the lists and calls the runner. The lists are kept afterwards, so another Go
 * works on the same paths plus those added since.
 */
#include "device/ShellFileOperation.h"

#include <vector>

namespace {

// Gives the WINAPI function a plain signature that fits Runner.
int RunShell(SHFILEOPSTRUCTW* operation)
{
    return ::SHFileOperationW(operation);
}

// Every path followed by its NUL, then one more NUL.
std::vector<wchar_t> PackPaths(const CStringList& paths)
{
    std::vector<wchar_t> buffer;
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString& path = paths.GetNext(pos);
        const wchar_t* text = path;
        buffer.insert(buffer.end(), text, text + path.GetLength());
        buffer.push_back(L'\0');
    }
    // Paths a and bc become a, NUL, b, c, NUL, NUL. The shell reads until it meets an empty
    // string, so without this last NUL it would run past the buffer.
    buffer.push_back(L'\0');
    return buffer;
}

}  // namespace

ShellFileOperation::ShellFileOperation() : m_sources(10), m_destinations(10), m_operation(), m_runner(RunShell) {}

BOOL ShellFileOperation::AddSource(const wchar_t* path)
{
    m_sources.AddTail(CString(path));
    return TRUE;
}

BOOL ShellFileOperation::AddDestination(const wchar_t* path)
{
    m_destinations.AddTail(CString(path));
    return TRUE;
}

void ShellFileOperation::SetOperation(UINT func, CWnd* owner, FILEOP_FLAGS flags)
{
    m_operation.wFunc = func;
    m_operation.hwnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    m_operation.fFlags = flags;
    m_ready = 1;
}

BOOL ShellFileOperation::Go(int* started, int* result, int* aborted)
{
    m_started = 0;
    if (started != nullptr)
        *started = 0;
    const UINT func = m_operation.wFunc;
    if (!m_ready || (func != FO_MOVE && func != FO_COPY && func != FO_DELETE && func != FO_RENAME) ||
        m_sources.IsEmpty())
        return FALSE;
    const INT_PTR sources = m_sources.GetCount();
    const INT_PTR destinations = m_destinations.GetCount();
    // Three sources may go to one destination or to three, but two are refused because they cannot
    // be paired. Deleting needs no destination.
    if (func != FO_DELETE && (destinations == 0 || (destinations != 1 && destinations != sources)))
        return FALSE;

    // Both buffers must live until the runner returns, since the structure only points into them.
    std::vector<wchar_t> from = PackPaths(m_sources);
    std::vector<wchar_t> to;
    if (func != FO_DELETE)
        to = PackPaths(m_destinations);
    m_operation.pFrom = from.data();
    m_operation.pTo = func != FO_DELETE ? to.data() : nullptr;
    m_operation.lpszProgressTitle = m_progressTitle;
    if (destinations > 1)
        m_operation.fFlags |= FOF_MULTIDESTFILES;

    m_started = 1;
    if (started != nullptr)
        *started = 1;
    // result and aborted are written only from here on; a refused request leaves them as the
    // caller set them.
    const int code = m_runner(&m_operation);
    if (result != nullptr)
        *result = code;
    if (aborted != nullptr)
        *aborted = m_operation.fAnyOperationsAborted ? 1 : 0;
    // The buffers die with this call, so the member structure must not keep pointing at them.
    m_operation.pFrom = nullptr;
    m_operation.pTo = nullptr;
    return code == 0;
}
