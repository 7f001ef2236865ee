// The log client: every component writes its lines through Log, which sends
// each one as a fixed-size WM_COPYDATA record to the log process VelmLog.exe.
//
// Lines written while no log window is known are dropped. Log does not wait
// for the log process: it queues the line, and one sender at a time (a thread
// of the client's own, or a thread that flushes) sends the queue in order, so
// every thread's lines keep their order. Each send is bounded; a line the log
// process does not take in time is lost and counted, and the next line is
// sent again. A log process whose window is gone is dropped for the rest of
// the run. Ending the log process (normally or after a crash) sends what is
// queued before the closing line; Flush sends it at any other moment.
#pragma once

#include <windows.h>

#include "external/wire/LogRecord.h"
#include "framework/handle.h"
#include "framework/str.h"

// printf-style, Windows rule (%s is a wide string). The line is cut at 5,119
// characters. Callable from any thread, also during static initialisation.
void Log(int level, const wchar_t* format, ...);

// Test seam: a hook that sees every line Log formats, whether or not a log
// window is known, in the order each thread writes them. It runs on the
// calling thread outside any lock. NULL removes it.
typedef void (*LogHookProc)(int level, const wchar_t* text, void* context);
void SetLogHook(LogHookProc hook, void* context);

// The program's one connection to the log process. The main dialog creates the
// events when it initialises, starts the process once its modal loop runs and
// ends it when it is destroyed (or the crash filter does).
class CLogProcess {
public:
    // Limits of the waits on the log process (the process handle is watched
    // too, so a log process that dies ends a wait at once).
    static const DWORD kInitWaitMs = 10000;
    static const DWORD kInitSliceMs = 50;
    static const DWORD kEndWaitMs = 10000;
    static const UINT kSendTimeoutMs = 3000;
    // A sender that has sent nothing for this long is stuck (each send ends
    // within kSendTimeoutMs): a flush takes the rest of the queue over.
    static const DWORD kStuckSenderMs = kSendTimeoutMs + 1000;
    // The longest a flush waits in all.
    static const DWORD kFlushLimitMs = 60000;
    // Lines waiting at most: a writer beyond it waits for room (at most
    // kStuckSenderMs), then its line is lost and counted. A log process that
    // cannot keep up must not take the program's memory.
    static const LONG kQueueLimit = 20000;

    // Creates (or opens) the two auto-reset events, initially not signalled.
    BOOL CreateEvents();

    // Starts the log process hidden, with inherited handles, and waits for
    // its window. FALSE when the process could not be created (the caller
    // tells the user; lines are then dropped for the rest of the run). When the
    // process starts but its window is not found in time, the result is TRUE
    // and lines are dropped.
    BOOL StartLogProcess(HWND owner, const wchar_t* commandLine = L"VelmLog.exe");

    // Sends what is queued and then the closing line (level 2), waits a
    // bounded time for the end event, and forgets the process. Only the first
    // call after a start does anything.
    void EndLogProcess(const wchar_t* closingLine);

    // Queues the line for the log window. Its send fills a record and sends
    // it; a send that fails or times out loses that line only (counted, and
    // told in the log with the next line that arrives); a log window that no
    // longer exists disconnects.
    void SendLogToLogApp(int level, const wchar_t* text);

    // Returns once every line queued before the call was sent (or lost): the
    // calling thread sends them itself unless another sender is at work, and
    // takes over from a sender that is stuck. FALSE when kFlushLimitMs ran
    // out first.
    BOOL Flush();

    BOOL IsConnected() const;
    // Lines lost to failed or late sends since the program started.
    LONG GetDroppedLines() const { return m_droppedLines; }
    // The thread that sends queued lines now; 0 while none does.
    DWORD GetSenderThreadId();
    HANDLE GetProcessHandle() const { return m_logProcess.hProcess.Get(); }
    HANDLE GetThreadHandle() const { return m_logProcess.hThread.Get(); }

    // The enumeration callback that picks the log window among the windows of
    // the log process's first thread.
    static BOOL CALLBACK FindLogWindow(HWND hwnd, LPARAM lParam);

private:
    struct QueuedLine {
        QueuedLine* next;
        int level;
        wchar_t text[1];  // zero-terminated, allocated to its length
    };

    void Lock();
    void Unlock();
    BOOL SendRecord(const LogRecord& record);
    void SendLine(int level, const wchar_t* text);
    void DropQueue();
    // Sends queued lines until the queue is empty, as the one sender; FALSE
    // when another thread is the sender.
    BOOL SendQueue();
    void StartWriter();
    static unsigned __stdcall WriterThread(void* self);

    FwHandle m_hLogInitEvent;
    FwHandle m_hLogEndEvent;
    FwProcess m_logProcess;
    HWND m_hOwner = NULL;
    HWND volatile m_hLogWnd = NULL;
    SRWLOCK m_recordLock = SRWLOCK_INIT;
    LONG volatile m_droppedLines = 0;
    LONG m_reportedDrops = 0;

    // The queue, guarded by m_queueLock, which is never held across a send or
    // an allocation. m_queued counts the lines in it; m_done the lines taken
    // from it and sent (or lost), m_added those put in, so a flush knows when
    // the lines before it are through. m_sender is the thread that sends;
    // m_senderTurn changes when a flush takes over, so that a stuck sender
    // that comes back stops. The writer sleeps on m_queueReady; flushes and
    // writers waiting for room on m_queueMoved.
    SRWLOCK m_queueLock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_queueReady = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE m_queueMoved = CONDITION_VARIABLE_INIT;
    QueuedLine* m_head = nullptr;
    QueuedLine* m_tail = nullptr;
    LONG m_queued = 0;
    ULONGLONG m_added = 0;
    ULONGLONG m_done = 0;
    DWORD m_sender = 0;
    ULONG m_senderTurn = 0;
    bool m_writerStarted = false;
};

// The one log connection of the process (made on first use, so that Log
// works during static initialisation, and never destroyed, so that it works
// during static destruction and while its writer thread still waits).
CLogProcess& GetLogProcess();
