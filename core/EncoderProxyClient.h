// EncoderProxyClient: one running EncoderProxy.exe and the conversation with
// it. Commands go out as ProxyCommand records by WM_COPYDATA; the replies come
// back to the application's main window, which hands them to the pool, which
// hands each to the client of its encoder id. The client turns them into
// notices for its owner window (core/EncoderProxyNotices.h).
//
// Every wait on the process is bounded and watches the process itself, so a
// process that hangs or dies fails the request instead of stalling the caller.
//
// Each process gets a key of its own at its start (on a pipe served to it
// alone, core/EncoderKeyPipe.h): commands carry it, and only replies that
// carry it are the process's. Another program can name any window as a
// record's sender, but it does not know the key.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "core/EncoderKeyPipe.h"
#include "core/EncoderProxyNotices.h"
#include "external/wire/ProxyCommand.h"
#include "framework/framework.h"

// Limits of the waits on an encoder process. Tests shorten them.
struct EncoderProxyLimits {
    DWORD initMs = 30000;     // start: from CreateProcess to its window
    DWORD sendMs = 10000;     // one command taken by the process's window
    DWORD probeMs = 120000;   // the media information of one file
    DWORD grabMs = 120000;    // one still picture
    DWORD captureMs = 30000;  // one screenshot of the playing preview
    DWORD stopMs = 30000;     // a stopped task's end, after which its process is ended
    // A running task whose process has said nothing for this long is hung:
    // its process is ended, which fails the task. The process reports
    // progress twice a second while it converts.
    DWORD silentMs = 300000;
    DWORD watchMs = 500;  // how often the pool looks for ended processes
};

class EncoderProxyClient {
public:
    // Creates the client's events; the process is started by the pool.
    EncoderProxyClient(CWnd* owner, int encoderId);
    ~EncoderProxyClient();
    EncoderProxyClient(const EncoderProxyClient&) = delete;
    EncoderProxyClient& operator=(const EncoderProxyClient&) = delete;

    // Terminates the process, closes every handle and clears the record. The
    // client takes no command afterwards; the pool deletes it.
    void Reset();
    // Terminates the process and waits, within the limit, until it has ended.
    void EndProcess(DWORD limitMs);

    // Synchronous requests. Each dispatches the calling thread's messages
    // while it waits, and fails when the process reports an exception, ends,
    // stops taking commands, or does not answer within its limit.
    //
    // On success *info holds a copy of the media information of the reply,
    // taken before the call returns, so no later command or reply can change
    // it; its counts, texts and numbers are checked (see CheckMediaInfo).
    // *taken (when given): whether the process took the command.
    bool ProbeMediaFile(const wchar_t* path, const wchar_t* secondPath, ProxyMediaInfoBody* info,
                        bool* taken = nullptr);
    bool GrabMediaImage(const wchar_t* path, const wchar_t* pictureFile, double position);
    // The preview's frame in view, saved by the process; path receives the
    // picture path the client holds, in both outcomes.
    bool CaptureScreenShot(CString& path);

    // One reply of this client's process (on the owner's thread).
    void HandleProxyReply(const ProxyCommand& record);
    // The media information of the last media-information reply, as checked.
    void CopyProbeResult(ProxyMediaInfoBody* info) const;

    // Where each reply record's values from the process are checked, once:
    // counts and indexes cut to what the record holds, texts ended inside
    // their arrays, numbers finite and in range. What had to change is logged.
    static void CheckMediaInfo(ProxyMediaInfoBody& info, int encoderId);
    static void CheckProgress(ProxyProgressBody& progress, int encoderId);
    static void CheckPlayerStatus(ProxyPlayerStatusBody& status, int encoderId);

    // The command being built. It has one writer: the caller that holds the
    // client for a task or a request fills it (the convert command) and sends
    // it with SendRecord; commands sent by others go in records of their own.
    ProxyCommand& GetRecord() { return m_record; }
    // Clears the record and sets its code.
    void ClearRecord(int eventType);
    // Sends the record to the process's window: wParam is the application's
    // main window (where replies go), or the owner without one; dwData the
    // channel key. False when the window is gone or did not take the record
    // within the limit. *answer (when given) is what the window returned:
    // nonzero when the process took the record as its client's.
    bool SendRecord();
    bool SendRecord(const ProxyCommand& record, DWORD_PTR* answer = nullptr);
    // A command without a body (stop, pause), in a record of its own.
    bool SendCommand(int eventType);
    // A playback control, in a record of its own. Each seek gets the next
    // number; the player's news from before the last seek is not passed on
    // (a saved picture still answers its capture).
    bool SendPlayControl(int type, float value);

    int GetEncoderId() const { return m_nEncoderId; }
    int GetState() const { return m_nState.load(); }
    // Sets the state outright (a task handed out, a preview started).
    void SetState(int state);
    // The state a pause, resume or stop command asks for, set just before the
    // command goes out. Progress the process sent before it took the command
    // does not undo it; a stop is also bounded (EncoderProxyLimits::stopMs).
    void CommandState(int state);
    int GetSubState() const { return m_nSubState.load(); }
    int GetJobRow() const { return m_nJobRow.load(); }
    void SetJobRow(int row) { m_nJobRow.store(row); }
    int GetPlayContext() const { return m_nPlayContext.load(); }
    // Forgets what the process logged for an earlier task: it goes out now.
    void BeginTaskLines();
    // What the finished task said it read of its sources, in seconds; below
    // 0 when it did not say (news to be checked, like every end).
    double TaskReadSeconds() const { return m_dReadSeconds.load(); }
    // Why the running task failed, as the process's last line of it told
    // ("cannot write ...: the disk is full"); `otherwise` when it told none.
    CString TaskFailureReason(const wchar_t* otherwise) const;
    void SetPlayContext(int context) { m_nPlayContext.store(context); }
    CWnd* GetOwner() const { return m_pOwner; }
    // The process's window "VelmEncoderProxy"; NULL until found.
    CWnd* GetProxyWnd() const { return m_pProxyWnd; }
    HWND GetProxyWindow() const { return m_hProxyWnd; }
    HANDLE GetProcessHandle() const { return m_process.hProcess.Get(); }
    // The key of the channel with the process (dwData of every record
    // between them); 0 before it is started.
    ULONG_PTR GetChannelKey() const { return m_nChannelKey; }
    HANDLE GetThreadHandle() const { return m_process.hThread.Get(); }
    DWORD GetProcessId() const { return m_process.dwProcessId; }
    // Whether the process has ended (or was never started).
    bool HasProcessEnded() const;
    // The error event, which fails a waiting request: set by the client on an
    // exception reply and by its process through the handle the hello gives
    // it. It has no name, so no other program can set it.
    HANDLE GetErrorEvent() const { return m_hErrorEvent.Get(); }
    // The error event as a set-only handle of the process's own, for the
    // hello; made once per process. 0 when there is none.
    int32_t ShareErrorEvent();
    // Taken from the pool for a task (read under the pool's lock).
    bool IsTaken() const { return m_bTaken; }
    const CString& GetPicturePath() const { return m_strPicturePath; }

    // Starting, for the pool: creates the process hidden, with inherited
    // handles, and serves it a new channel key on a pipe named on its command
    // line (the rest of the start waits for nothing of it); then looks for its
    // window among the windows of its first thread until it appears, the
    // process ends or the limit passes.
    // resetInitEvent false: processes started together share the one init
    // event, and one started later must not clear an earlier one's signal.
    bool CreateProxyProcess(const wchar_t* commandLine, bool resetInitEvent = true);
    bool FindProxyWindow(DWORD limitMs);
    // One look for the window, without waiting: true once it is known.
    bool LookForProxyWindow();
    // Another process connected to the key pipe before this one: this one
    // gets no key, and will never take a command.
    bool KeyTakenByAnother() const;
    // Ends the serving of the key (within its bound): what became of it is
    // known then.
    void StopKeyServing();
    static BOOL CALLBACK FindProxyWindowProc(HWND hwnd, LPARAM lParam);

    static const EncoderProxyLimits& GetLimits();
    // Test seam: replaces the limits (not while requests run).
    static void SetLimits(const EncoderProxyLimits& limits);

private:
    friend class EncoderProxyPool;

    // A synchronous request: what has arrived, and whether it failed.
    enum Request { REQUEST_NONE, REQUEST_PROBE, REQUEST_GRAB, REQUEST_CAPTURE };
    void BeginRequest(Request request, HANDLE event);
    bool WaitForRequest(HANDLE event, DWORD limitMs, const wchar_t* what);
    void EndRequest();

    void SendNotice(ProxyProgressNotice& notice);
    // A saved picture's path, kept for the capture waiting on it.
    void TakeSavedPicture(const wchar_t* path);
    bool IsStaleProgress(int state);
    // The pool's watch: whether a stop has waited past its limit for the end,
    // and whether a running task's process has been silent past its limit.
    bool IsStopOverdue() const;
    bool IsTaskSilent() const;
    void EndUnresponsiveProcess();

    // The command being built and sent. Replies never write into it: another
    // thread may be filling it.
    ProxyCommand m_record;
    // The last media information, under its lock: written by the reply on the
    // owner's thread, copied out by the probing thread.
    ProxyMediaInfoBody m_probeResult = {};
    mutable SRWLOCK m_probeLock = SRWLOCK_INIT;
    FwHandle m_hCheckMediaEvent;
    FwHandle m_hInitEvent;
    FwHandle m_hScreenShotEvent;
    FwHandle m_hErrorEvent;
    FwHandle m_hGrabEvent;
    FwProcess m_process;
    std::unique_ptr<EncoderKeyPipe> m_keyPipe;  // serves the key while the process starts
    HANDLE m_hSharedErrorEvent = NULL;          // in the process's handle table, not ours
    ULONG_PTR m_nChannelKey = 0;
    CWnd* m_pProxyWnd = nullptr;
    HWND m_hProxyWnd = NULL;
    std::atomic<int> m_nState{PROXY_STATE_IDLE};
    std::atomic<int> m_nSubState{0};
    // The running state a pause or resume asked for, until the process
    // reports it (-1: none); and a stop whose end has not been reported.
    std::atomic<int> m_nAwaitedState{-1};
    std::atomic<bool> m_bStopPending{false};
    std::atomic<DWORD> m_dwStopTick{0};
    // When the process last replied, or was last given a task or command.
    std::atomic<DWORD> m_dwNewsTick{0};
    CWnd* m_pOwner;
    int m_nEncoderId;
    std::atomic<int> m_nJobRow{-1};
    std::atomic<double> m_dReadSeconds{-1};
    std::atomic<int> m_nPlayContext{0};
    // The number of the last seek sent to the player; 0 before any.
    std::atomic<int> m_nSeek{0};
    CString m_strPicturePath;
    // The last line the process logged during its task (replies come on the
    // owner's thread, the task goes out on another).
    CString m_strTaskLine;
    mutable SRWLOCK m_taskLineLock = SRWLOCK_INIT;

    // The named events only wake a waiting request: other pools (and other
    // programs) may use the same names, so whether the answer came is kept
    // here, set by the reply itself.
    std::atomic<int> m_nRequest{REQUEST_NONE};
    std::atomic<bool> m_bAnswered{false};
    std::atomic<bool> m_bRequestFailed{false};

    // Kept by the pool under its lock: calls using the client, whether it has
    // been removed, and whether its process's end has been handled; whether
    // it is being handed a task, and the stop or pause asked for meanwhile,
    // which goes to the process after the task.
    int m_nPins = 0;
    bool m_bRetired = false;
    bool m_bEndHandled = false;
    bool m_bTaken = false;
    int m_nDeferredCommand = 0;
};
