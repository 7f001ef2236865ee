#include "core/Log.h"

#include <process.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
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
    static CLogProcess* process = new CLogProcess;
    return *process;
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
    Unlock();
    // Lines of an earlier log process that it did not take are not this one's.
    DropQueue();
    m_logProcess.Reset();
    CreateEvents();
    // A signal left over from an earlier log process must not count as ours.
    if (m_hLogInitEvent)
        ResetEvent(m_hLogInitEvent.Get());

    if (!StartHiddenProcess(commandLine != nullptr ? commandLine : L"VelmLog.exe", &m_logProcess))
        return FALSE;
    StartWriter();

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
    // The closing line goes after every line queued before it. The end event
    // comes only when it arrived; after a failed send there is nothing to
    // wait for.
    Flush();
    if (IsConnected())
        WaitForEventOrExit(m_hLogEndEvent.Get(), m_logProcess.hProcess.Get(), kEndWaitMs);

    Lock();
    m_hLogWnd = NULL;
    Unlock();
    m_logProcess.Reset();
}

void CLogProcess::SendLogToLogApp(int level, const wchar_t* text)
{
    if (m_hLogWnd == NULL)
        return;
    // Made outside the lock: a thread that fails inside the allocator must
    // not leave the queue locked for the crash report's lines.
    const size_t length = text != nullptr ? wcsnlen(text, kTextChars - 1) : 0;
    QueuedLine* line = static_cast<QueuedLine*>(malloc(offsetof(QueuedLine, text) + (length + 1) * sizeof(wchar_t)));
    if (line == nullptr) {
        InterlockedIncrement(&m_droppedLines);
        return;
    }
    line->next = nullptr;
    line->level = level;
    if (length > 0)
        memcpy(line->text, text, length * sizeof(wchar_t));
    line->text[length] = L'\0';

    AcquireSRWLockExclusive(&m_queueLock);
    if (m_queued >= kQueueLimit && m_sender != GetCurrentThreadId()) {
        const DWORD start = GetTickCount();
        while (m_queued >= kQueueLimit && GetTickCount() - start < kStuckSenderMs)
            SleepConditionVariableSRW(&m_queueMoved, &m_queueLock, kStuckSenderMs, 0);
    }
    if (m_queued >= kQueueLimit) {
        ReleaseSRWLockExclusive(&m_queueLock);
        free(line);
        InterlockedIncrement(&m_droppedLines);
        return;
    }
    if (m_tail != nullptr)
        m_tail->next = line;
    else
        m_head = line;
    m_tail = line;
    ++m_queued;
    ++m_added;
    const bool writer = m_writerStarted;
    if (m_sender == 0)
        WakeConditionVariable(&m_queueReady);
    ReleaseSRWLockExclusive(&m_queueLock);
    // Without a writer thread each line is sent as it comes.
    if (!writer)
        Flush();
}

void CLogProcess::DropQueue()
{
    AcquireSRWLockExclusive(&m_queueLock);
    QueuedLine* line = m_head;
    m_done += static_cast<ULONGLONG>(m_queued);
    m_head = m_tail = nullptr;
    m_queued = 0;
    WakeAllConditionVariable(&m_queueMoved);
    ReleaseSRWLockExclusive(&m_queueLock);
    while (line != nullptr) {
        QueuedLine* next = line->next;
        free(line);
        line = next;
    }
}

BOOL CLogProcess::SendQueue()
{
    AcquireSRWLockExclusive(&m_queueLock);
    if (m_sender != 0) {
        ReleaseSRWLockExclusive(&m_queueLock);
        return FALSE;
    }
    m_sender = GetCurrentThreadId();
    const ULONG turn = ++m_senderTurn;
    while (m_head != nullptr) {
        QueuedLine* line = m_head;
        m_head = line->next;
        if (m_head == nullptr)
            m_tail = nullptr;
        --m_queued;
        ReleaseSRWLockExclusive(&m_queueLock);
        SendLine(line->level, line->text);
        free(line);
        AcquireSRWLockExclusive(&m_queueLock);
        if (m_senderTurn != turn) {
            // A flush took over while this send was stuck, and counted it.
            ReleaseSRWLockExclusive(&m_queueLock);
            return TRUE;
        }
        ++m_done;
        WakeAllConditionVariable(&m_queueMoved);
    }
    m_sender = 0;
    WakeAllConditionVariable(&m_queueMoved);
    ReleaseSRWLockExclusive(&m_queueLock);
    return TRUE;
}

BOOL CLogProcess::Flush()
{
    const DWORD start = GetTickCount();
    AcquireSRWLockExclusive(&m_queueLock);
    const ULONGLONG target = m_added;
    ULONGLONG lastDone = m_done;
    DWORD lastMove = start;
    for (;;) {
        if (m_done >= target) {
            ReleaseSRWLockExclusive(&m_queueLock);
            return TRUE;
        }
        const DWORD now = GetTickCount();
        if (now - start >= kFlushLimitMs)
            break;
        if (m_done != lastDone) {
            lastDone = m_done;
            lastMove = now;
        }
        if (m_sender == 0) {
            ReleaseSRWLockExclusive(&m_queueLock);
            SendQueue();
            AcquireSRWLockExclusive(&m_queueLock);
            continue;
        }
        // A sender that sends nothing for longer than one send may take is
        // stuck: the thread of a crash that stopped inside a send, say, or
        // this thread itself, stopped there by a crash whose report flushes.
        // Its line is given up (counted as lost) and the rest sent from here.
        if (m_sender == GetCurrentThreadId() || now - lastMove >= kStuckSenderMs) {
            m_sender = 0;
            ++m_senderTurn;
            ++m_done;
            InterlockedIncrement(&m_droppedLines);
            continue;
        }
        SleepConditionVariableSRW(&m_queueMoved, &m_queueLock, kStuckSenderMs - (now - lastMove), 0);
    }
    ReleaseSRWLockExclusive(&m_queueLock);
    return FALSE;
}

DWORD CLogProcess::GetSenderThreadId()
{
    AcquireSRWLockShared(&m_queueLock);
    const DWORD sender = m_sender;
    ReleaseSRWLockShared(&m_queueLock);
    return sender;
}

void CLogProcess::StartWriter()
{
    AcquireSRWLockExclusive(&m_queueLock);
    const bool started = m_writerStarted;
    m_writerStarted = true;
    ReleaseSRWLockExclusive(&m_queueLock);
    if (started)
        return;
    // Lives as long as the process, asleep while the queue is empty.
    const uintptr_t thread = _beginthreadex(nullptr, 0, WriterThread, this, 0, nullptr);
    if (thread != 0) {
        CloseHandle(reinterpret_cast<HANDLE>(thread));
        return;
    }
    // Without its thread the queue is sent by flushes only: each line is
    // flushed as it comes.
    AcquireSRWLockExclusive(&m_queueLock);
    m_writerStarted = false;
    ReleaseSRWLockExclusive(&m_queueLock);
}

unsigned __stdcall CLogProcess::WriterThread(void* argument)
{
    CLogProcess* self = static_cast<CLogProcess*>(argument);
    for (;;) {
        AcquireSRWLockExclusive(&self->m_queueLock);
        while (self->m_head == nullptr || self->m_sender != 0)
            SleepConditionVariableSRW(&self->m_queueReady, &self->m_queueLock, INFINITE, 0);
        ReleaseSRWLockExclusive(&self->m_queueLock);
        self->SendQueue();
    }
}

void CLogProcess::SendLine(int level, const wchar_t* text)
{
    if (m_hLogWnd == NULL)
        return;
    LogRecord record;
    memset(&record, 0, sizeof record);
    record.level = level;
    if (text != nullptr)
        wcsncpy(reinterpret_cast<wchar_t*>(record.text), text, kTextChars - 1);

    // SMTO_BLOCK: while this thread waits it runs no other sent message. A
    // line the log process did not take in time is dropped and counted, and
    // the next line tries again: a slow moment costs one line, not the rest
    // of the log. Only a log window that is gone ends the connection. Each
    // try is bounded, and a hung log process fails the next ones at once.
    if (!SendRecord(record)) {
        InterlockedIncrement(&m_droppedLines);
        if (!IsWindow(m_hLogWnd))
            m_hLogWnd = NULL;
    } else if (m_droppedLines > m_reportedDrops) {
        const LONG dropped = m_droppedLines - m_reportedDrops;
        m_reportedDrops = m_droppedLines;
        memset(&record, 0, sizeof record);
        record.level = LOG_LEVEL_ERROR;
        _snwprintf(reinterpret_cast<wchar_t*>(record.text), kTextChars - 1,
                   L"[Log] %ld line(s) lost: the log process did not take them in time\n", dropped);
        SendRecord(record);
    }
}

BOOL CLogProcess::SendRecord(const LogRecord& record)
{
    HWND window = m_hLogWnd;
    if (window == NULL)
        return FALSE;
    COPYDATASTRUCT data = {};
    data.dwData = 0;
    data.cbData = sizeof record;
    data.lpData = const_cast<LogRecord*>(&record);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hOwner), reinterpret_cast<LPARAM>(&data),
                               SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}
