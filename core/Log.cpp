#include "core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "core/Utility.h"

namespace {

// Constant-initialised, so that a hook set by a test is seen by lines written
// during static initialisation and by every thread.
std::atomic<LogHookProc> g_logHook{nullptr};
std::atomic<void*> g_logHookContext{nullptr};

const size_t kTextChars = LOG_TEXT_CHARS;

// Waits for an event or the end of the process, whichever comes first.
// TRUE only when the event was signalled.
BOOL WaitForEventOrExit(HANDLE event, HANDLE process, DWORD limitMs)
{
    if (event == NULL)
        return FALSE;
    HANDLE handles[2] = {event, process};
    const DWORD count = process != NULL ? 2 : 1;
    return WaitForMultipleObjects(count, handles, FALSE, limitMs) == WAIT_OBJECT_0;
}

}  // namespace

void SetLogHook(LogHookProc hook, void* context)
{
    g_logHookContext.store(context);
    g_logHook.store(hook);
}

void Log(int level, const wchar_t* format, ...)
{
    wchar_t text[kTextChars];
    va_list args;
    va_start(args, format);
    FormatWideV(text, kTextChars, format, args);
    va_end(args);

    if (LogHookProc hook = g_logHook.load())
        hook(level, text, g_logHookContext.load());
    GetLogProcess().SendLogToLogApp(level, text);
}

CLogProcess& GetLogProcess()
{
    static CLogProcess process;
    return process;
}

void CLogProcess::Lock()
{
    AcquireSRWLockExclusive(&m_recordLock);
}

void CLogProcess::Unlock()
{
    ReleaseSRWLockExclusive(&m_recordLock);
}

BOOL CLogProcess::IsConnected() const
{
    return m_hLogWnd != NULL;
}

BOOL CLogProcess::CreateEvents()
{
    if (!m_hLogInitEvent)
        m_hLogInitEvent.Reset(CreateEventW(NULL, FALSE, FALSE, LOG_INIT_EVENT_NAME));
    if (!m_hLogEndEvent)
        m_hLogEndEvent.Reset(CreateEventW(NULL, FALSE, FALSE, LOG_END_EVENT_NAME));
    return m_hLogInitEvent && m_hLogEndEvent;
}

BOOL CALLBACK CLogProcess::FindLogWindow(HWND hwnd, LPARAM lParam)
{
    CLogProcess* self = reinterpret_cast<CLogProcess*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId != self->m_logProcess.dwProcessId)
        return TRUE;
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (wcscmp(title, LOG_WINDOW_TITLE) != 0)
        return TRUE;
    self->Lock();
    self->m_hLogWnd = hwnd;
    self->Unlock();
    return FALSE;
}

BOOL CLogProcess::StartLogProcess(HWND owner, const wchar_t* commandLine)
{
    Lock();
    m_hLogWnd = NULL;
    m_hOwner = owner;
    memset(&m_logRecord, 0, sizeof m_logRecord);
    Unlock();
    m_logProcess.Reset();
    CreateEvents();
    // A signal left over from an earlier log process must not count as ours.
    if (m_hLogInitEvent)
        ResetEvent(m_hLogInitEvent.Get());

    if (!StartHiddenProcess(commandLine != nullptr ? commandLine : L"VelmLog.exe", &m_logProcess))
        return FALSE;

    // The log process makes its window first and signals afterwards. The
    // event's name is shared by every program on the desktop, so another log
    // process may signal it (or take our signal): the window is looked for
    // after every slice, not only after a signal. A process that dies, or the
    // limit, ends the wait.
    const DWORD start = GetTickCount();
    for (;;) {
        WaitForEventOrExit(m_hLogInitEvent.Get(), m_logProcess.hProcess.Get(), kInitSliceMs);
        EnumThreadWindows(m_logProcess.dwThreadId, FindLogWindow, reinterpret_cast<LPARAM>(this));
        if (IsConnected() || WaitForSingleObject(m_logProcess.hProcess.Get(), 0) == WAIT_OBJECT_0 ||
            GetTickCount() - start >= kInitWaitMs)
            break;
    }
    return TRUE;
}

void CLogProcess::EndLogProcess(const wchar_t* closingLine)
{
    if (!m_logProcess.hProcess)
        return;
    if (m_hLogEndEvent)
        ResetEvent(m_hLogEndEvent.Get());
    Log(LOG_LEVEL_END, L"%s", closingLine != nullptr ? closingLine : L"");
    // The end event comes only when the closing line arrived; after a failed
    // send there is nothing to wait for.
    if (IsConnected())
        WaitForEventOrExit(m_hLogEndEvent.Get(), m_logProcess.hProcess.Get(), kEndWaitMs);

    Lock();
    m_hLogWnd = NULL;
    Unlock();
    m_logProcess.Reset();
}

void CLogProcess::SendLogToLogApp(int level, const wchar_t* text)
{
    Lock();
    if (m_hLogWnd == NULL) {
        Unlock();
        return;
    }
    m_logRecord.level = level;
    memset(m_logRecord.text, 0, sizeof m_logRecord.text);
    if (text != nullptr)
        wcsncpy(reinterpret_cast<wchar_t*>(m_logRecord.text), text, kTextChars - 1);

    // SMTO_BLOCK: while this thread waits it runs no other sent message, so no
    // handler can log into the record being sent. A line the log process did
    // not take in time is dropped and counted, and the next line tries again:
    // a slow moment costs one line, not the rest of the log. Only a log window
    // that is gone ends the connection. Each try is bounded, and a hung log
    // process fails the next ones at once.
    if (!SendRecord()) {
        ++m_droppedLines;
        if (!IsWindow(m_hLogWnd))
            m_hLogWnd = NULL;
    } else if (m_droppedLines > m_reportedDrops) {
        const LONG dropped = m_droppedLines - m_reportedDrops;
        m_reportedDrops = m_droppedLines;
        m_logRecord.level = LOG_LEVEL_ERROR;
        _snwprintf(reinterpret_cast<wchar_t*>(m_logRecord.text), kTextChars - 1,
                   L"[Log] %ld line(s) lost: the log process did not take them in time\n", dropped);
        SendRecord();
    }
    Unlock();
}

BOOL CLogProcess::SendRecord()
{
    COPYDATASTRUCT data = {};
    data.dwData = 0;
    data.cbData = sizeof m_logRecord;
    data.lpData = &m_logRecord;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(m_hLogWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hOwner),
                               reinterpret_cast<LPARAM>(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs,
                               &result) != 0;
}
