// EncoderProxyPool: the encoder clients of one window, in start order, and
// the calls that start, find, command and remove them.
//
// The main dialog owns one pool (probing added files, the conversion run,
// the preview); the movie editor owns another while it is open. Replies reach
// the pool through its owner's WM_COPYDATA handler (DispatchProxyReply), from
// the encoder's own window with its channel key only, and
// always run on the thread that built the pool, which is the owner's thread.
//
// The client array is used by several threads (the conversion worker reads
// it while the owner's thread replaces clients): every access takes the
// pool's lock, and no lock is held while a command goes to a process. A
// client that a call is still using when it is removed is ended at once (its
// process terminated) and deleted when that call is done.
//
// The pool also watches its processes (a timer on a hidden window of the
// owner's thread): a process that ends on its own fails its task, its
// preview or its request, and an idle one is replaced; a stopped task that
// has not ended within its limit has its process ended, which ends the stop.
//
// A media path longer than the commands' path fields is handed to the
// process under another name of the same file (EncoderPathAliases); the names
// made are removed with the processes.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/EncoderPathAliases.h"
#include "core/EncoderProxyClient.h"
#include "framework/framework.h"

// The id the next started client gets. Every pool constructor sets it to 0.
extern int g_nNextEncoderId;

class EncoderProxyPool {
public:
    explicit EncoderProxyPool(CWnd* owner);
    ~EncoderProxyPool();
    EncoderProxyPool(const EncoderProxyPool&) = delete;
    EncoderProxyPool& operator=(const EncoderProxyPool&) = delete;

    // -- starting and removing ------------------------------------------------
    // Starts one process and appends its client. When the process cannot be
    // created the setup-error box is shown on the calling thread (unless the
    // owner reports failed starts itself). Starts never overlap (every
    // process signals the one init event).
    bool StartEncoderProxy();
    // Wanted count = n; removes every client; starts n, stopping at the first
    // failure (the clients started so far stay). The n processes start side
    // by side; their clients get their ids and places in start order.
    bool StartEncoderProxies(int n);
    // The same without waiting for a process, as ReplaceEncoderProxyAsync
    // does: for the owner's thread at the start of a run.
    void StartEncoderProxiesAsync(int n);
    // Wanted count = 1; removes every client, then starts one.
    bool RestartEncoderProxy();
    void StopAllEncoderProxies();
    void RemoveEncoderProxy(int index);
    // Removes the client with that id, if any; the others stay.
    void RemoveEncoderProxyById(int encoderId);
    // Removes the preview's client, if any; the others stay.
    void RemovePreviewProxy();
    // Removes the client with that id (if any), then starts clients until the
    // pool holds the wanted count; false at the first failed start.
    bool ReplaceEncoderProxy(int encoderId);
    // The same without waiting for a process: the client goes at once, and
    // the starts run on a thread of the pool's own. The owner's thread, which
    // hands the pool its replies and must keep answering its window, calls
    // this. The pool counts as starting until they are done; starts asked for
    // before every client is removed (a run that ended) add nothing after it.
    // A failed start shows the setup-error box on the owner's thread.
    void ReplaceEncoderProxyAsync(int encoderId);
    // Ends the process of the client with that id, if any, and waits for its
    // end (within the stop limit): whatever file it held open is free then.
    // The client stays, its process ended, for the caller to replace.
    void EndEncoderProcess(int encoderId);

    // -- finding ----------------------------------------------------------------
    bool HasIdleProxy();
    // Some client is converting or paused.
    bool AnyProxyConverting();
    // A task asked to stop whose end has not been reported yet.
    bool AnyProxyStopping();
    // Some client is in the pool, or a start is under way that may add one.
    bool HasOrIsStartingProxy();
    // A start (or the removal before it) is under way.
    bool IsStartingProxy();
    // The client is found under the lock only: another thread may remove
    // it the moment after, so callers read it and do not keep it.
    bool GetPreviewProxy(EncoderProxyClient** client);
    // The preview client's state, or PROXY_STATE_NONE when none plays.
    int GetPreviewState();
    // The preview client's play context, or 0.
    int GetPreviewContext();
    int GetCount();
    int GetWantedCount();
    // The client with that id, or NULL. The pointer stays valid until the
    // pool removes that client: only the pool's own calls and the owner's
    // handling of that client's notices do.
    EncoderProxyClient* FindClient(int encoderId);

    // -- handing out a task -----------------------------------------------------
    // Takes the first idle client whose process runs, for one task: until it
    // is handed the task or given back, no other call gets it and the pool
    // neither removes nor deletes it (the process watch leaves its end to
    // the taker). False (out untouched) when none is idle.
    bool GetIdleProxy(EncoderProxyClient** client);
    // Sends the convert command the caller put in the taken client's record,
    // for grid row `row`, and gives the client back. A stop or pause asked
    // for while it was being handed out goes to the process after the task.
    // False when the record holds no convert command (the client stays idle)
    // or the process did not take it (the client is left failed: the caller
    // fails the row and replaces the client).
    bool HandOutTask(EncoderProxyClient* client, int row);
    // Gives back a taken client that was handed nothing.
    void GiveBack(EncoderProxyClient* client);
    // Test seam: runs in HandOutTask just before the task goes to the process.
    using HandOutHook = void (*)(EncoderProxyPool* pool, EncoderProxyClient* client);
    static void SetHandOutHook(HandOutHook hook);
    // Test seam: runs on the starting thread before processes are created.
    using StartHook = void (*)(EncoderProxyPool* pool);
    static void SetStartHook(StartHook hook);

    // -- commands ---------------------------------------------------------------
    // Pause is a toggle: when some task converts, every converting task is
    // paused (result PROXY_STATE_PAUSED); otherwise every paused task resumes
    // (result PROXY_STATE_CONVERTING). 0 when there was nothing to pause or
    // resume.
    int PauseConversions();
    // The last Pause paused something and still holds it: a run hands out no
    // task meanwhile. Resume, Stop and a new StartEncoderProxies end the
    // hold, and so does a hand-out the pause waited for that was refused or
    // ended at once, when no other task is paused.
    bool IsPauseHeld();
    // Every converting or paused task: state stopping, PROXY_CMD_STOP. The
    // owner is told the stop is done (a notice with state stopping) when the
    // process ends the task or when its process ends.
    //
    // Pause and stop go in records of their own: the record of a task being
    // handed out has one writer, its taker.
    void StopAllConversions();
    // To the preview client, if any.
    void SendPlaybackControl(int type, float value);
    // Starts a preview on the first idle client, if any. True when the play
    // command was taken.
    bool PlayPreview(int jobRow, const wchar_t* path, HWND window, const wchar_t* screenshotFolder, int playContext,
                     int fileFormat, const char* videoCodec, int audioStreamId);
    bool CaptureScreenShot(CString& path);
    // The first client's probe. On failure the pool's processes are replaced
    // by one new one; when the process could not take the command (it had
    // ended, or hung), the new one probes the file once more, under the same
    // other name of the file when it has one. A start under way is waited
    // for; with none, an empty pool gives false. A file is never copied to
    // be probed: one that needs another name and can get neither a short
    // name nor a link is not probed (logged with the reason), and
    // *pathTooLong, when given, is set for it.
    bool ProbeMediaFile(const wchar_t* path, const wchar_t* secondPath, ProxyMediaInfoBody* info,
                        bool* pathTooLong = nullptr);
    // A new single process grabs one still picture. `started`, when given,
    // tells whether that process started.
    bool GrabMediaImage(const wchar_t* path, const wchar_t* pictureFile, double position, bool* started = nullptr);
    // PROXY_CMD_HELLO with the owner's process id and the client's id, while
    // the client's window exists. False when it could not be sent or the
    // process did not take it.
    bool SendHello(EncoderProxyClient* client);

    // -- replies ----------------------------------------------------------------
    // Hands a reply to the client of its encoder id. Any program of the
    // desktop can send the owner WM_COPYDATA, naming any window as its
    // sender, and a reply may name files the program later deletes: only a
    // record that carries the client's channel key (`key`, the WM_COPYDATA
    // dwData) and whose `sender` belongs to that client's process is taken.
    // A reply for no client, from another window or without the key is
    // logged and dropped. True when a client took it.
    bool DispatchProxyReply(const ProxyCommand& record, HWND sender, ULONG_PTR key);
    // The same for the owner's WM_COPYDATA: a record shorter than a
    // ProxyCommand is logged and ignored. False when the record was not
    // whole; a whole one is read, taken or dropped as above.
    bool DispatchProxyReply(const COPYDATASTRUCT* data, HWND sender);

    // Where EncoderProxy.exe is started from: empty (the default) starts
    // "EncoderProxy.exe" through the normal search, which looks in the
    // program's folder first; a folder starts the file of that folder.
    static void SetProgramFolder(const wchar_t* folder);

    // Test seam: the ways (EncoderPathAliases::Way) the pools made from now
    // on may name a file otherwise; 0 restores all of them. Tests of the
    // whole program give the ways in the environment instead, as the number
    // MOVALTO_PATH_ALIAS_WAYS (where 0 is none).
    static void SetPathAliasWays(unsigned ways);

    // For an owner that reports every failed start itself, with a box of its
    // own: the pool then shows none, so the user sees one box, not two.
    // Set before the pool starts anything.
    void SetOwnerReportsSetupError(bool ownerReports) { m_bOwnerReportsSetupError = ownerReports; }
    // The last start failed because another program connected to a
    // process's key pipe first (the next start makes new pipes).
    bool WasChannelTaken() const { return m_bChannelTaken; }

private:
    struct Pin;
    struct StartScope;

    // Starts (with the removal before them) under way, and their end's wake.
    int m_nStarting = 0;
    CONDITION_VARIABLE m_startsDone = CONDITION_VARIABLE_INIT;
    // Waits, within the start limit, until no start is under way.
    void WaitForStarts();
    // Ends the taking of a client; a stop or pause asked for meanwhile is
    // sent now when the task was.
    void Release(EncoderProxyClient* client, bool taskSent);

    // Starts count processes together and appends the clients in id order
    // up to the first that fails; false when one failed. A background start
    // appends them only while no removal of every client came since
    // `generation`, and has a failed start told on the owner's thread.
    bool StartSideBySide(int count, bool background = false, unsigned generation = 0);
    // The box that says the encoder cannot be started.
    void ShowSetupError();
    // The media path as the commands' path fields hold it: the path itself
    // when it fits, else another name of the file, a copy only `mayCopy`;
    // empty (logged) when there is none.
    CString PathThatFits(const wchar_t* path, bool mayCopy = true);
    // RestartEncoderProxy; with `keepNames` the other names of files made
    // so far stay, for a request that is tried again.
    bool Restart(bool keepNames);
    // Removes every client; the other names made go too unless `keepNames`.
    void RemoveAllClients(bool keepNames);

    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    // Under the lock: takes the client out of use; it is deleted now or when
    // its last pin goes.
    void RetireLocked(EncoderProxyClient* client);
    void Unpin(EncoderProxyClient* client);
    // The first client that matches, pinned; with `take`, the first one no
    // other call has taken, taken as GetIdleProxy does: a request that fills
    // the client's record is then its one writer.
    EncoderProxyClient* PinWhere(bool (*match)(const EncoderProxyClient*, int), int value, bool take = false);
    // Removes the first client that matches.
    void RemoveWhere(bool (*match)(const EncoderProxyClient*, int), int value);

    // The starts of ReplaceEncoderProxyAsync: one thread at a time, which a
    // request made while it runs sends round once more; each round starts
    // clients up to the wanted count. Under the lock.
    bool m_bTopUpRunning = false;
    bool m_bTopUpAgain = false;
    bool m_bClosing = false;
    HANDLE m_hTopUpThread = NULL;       // the last one, running or ended
    std::vector<HANDLE> m_endedTopUps;  // earlier ones not yet seen to end
    // Counts the removals of every client; the latest request's count.
    unsigned m_nGeneration = 0;
    unsigned m_nTopUpGeneration = 0;
    // Asks the thread for a round, starting it when none runs.
    void TopUpInBackground();
    static unsigned __stdcall TopUpThread(void* pool);
    void TopUp();

    void CreateWatchWindow();
    static LRESULT CALLBACK WatchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void CheckProcesses();
    void HandleProcessEnd(EncoderProxyClient* client);

    CWnd* m_pOwner;
    std::vector<EncoderProxyClient*> m_clients;
    std::vector<EncoderProxyClient*> m_retired;  // removed, still in use
    int m_nWantedCount = 0;
    // Set by the owner's thread, read by whichever thread starts processes.
    std::atomic<bool> m_bOwnerReportsSetupError{false};
    std::atomic<bool> m_bChannelTaken{false};
    CRITICAL_SECTION m_lock;
    bool m_bPauseHeld = false;  // under the lock
    // Under the lock: some task is paused, or waits to be paused once sent.
    bool AnyPausedLocked() const;
    HWND m_hWatchWnd = NULL;
    std::unique_ptr<EncoderPathAliases> m_longPaths;  // made on first need
};
