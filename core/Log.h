// The log client: every component writes its lines through Log, which sends
// each one as a fixed-size WM_COPYDATA record to the log process VelmLog.exe.
//
// Lines written while no log window is known are dropped. Log never blocks
// for long: each send is bounded; a line the log process does not take in
// time is lost and counted, and the next line is sent again. A log process
// whose window is gone is dropped for the rest of the run.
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

    // Creates (or opens) the two auto-reset events, initially not signalled.
    BOOL CreateEvents();

    // Starts the log process hidden, with inherited handles, and waits for
    // its window. FALSE when the process could not be created (the caller
    // tells the user; lines are then dropped for the rest of the run). When the
    // process starts but its window is not found in time, the result is TRUE
    // and lines are dropped.
    BOOL StartLogProcess(HWND owner, const wchar_t* commandLine = L"VelmLog.exe");

    // Sends the closing line (level 2), waits a bounded time for the end
    // event, and forgets the process. Only the first call after a start does
    // anything.
    void EndLogProcess(const wchar_t* closingLine);

    // Fills the record and sends it to the log window under the record's
    // lock. A send that fails or times out loses that line only (counted, and
    // told in the log with the next line that arrives); a log window that no
    // longer exists disconnects.
    void SendLogToLogApp(int level, const wchar_t* text);

    BOOL IsConnected() const;
    // Lines lost to failed or late sends since the program started.
    LONG GetDroppedLines() const { return m_droppedLines; }
    HANDLE GetProcessHandle() const { return m_logProcess.hProcess.Get(); }
    HANDLE GetThreadHandle() const { return m_logProcess.hThread.Get(); }

    // The enumeration callback that picks the log window among the windows of
    // the log process's first thread.
    static BOOL CALLBACK FindLogWindow(HWND hwnd, LPARAM lParam);

private:
    void Lock();
    void Unlock();
    BOOL SendRecord();

    FwHandle m_hLogInitEvent;
    FwHandle m_hLogEndEvent;
    FwProcess m_logProcess;
    HWND m_hOwner = NULL;
    HWND volatile m_hLogWnd = NULL;
    SRWLOCK m_recordLock = SRWLOCK_INIT;
    LogRecord m_logRecord = {};
    LONG volatile m_droppedLines = 0;
    LONG m_reportedDrops = 0;
};

// The one log connection of the process (constructed on first use, so that
// Log works during static initialisation).
CLogProcess& GetLogProcess();
