// The burner: the program's only access to the disc-burning library
// FoxSDKU32w.dll. One object, g_FoxBurner, lives for the whole run. It scans
// the drives, describes the drive and its disc, adds a folder to the library's
// project, burns, erases and aborts. A burn or an erase runs on the library's
// own thread; its callbacks become status texts and percentages posted to the
// owner window, while Burn and EraseDisc keep the caller's messages flowing
// until the job has ended.
//
// Messages posted to the owner:
//   WM_BURNER_DEVICE_LIST  wParam: a new CStringList* of drive texts, one per
//                          drive in table order, held in OwnMessages: the
//                          receiver takes it from there and deletes it.
//   WM_BURNER_STATUS       wParam: the address of the burner's status buffer;
//                          lParam: the percentage. The buffer belongs to the
//                          burner and is rewritten by the library's thread:
//                          read it with GetStatusText(), which copies it under
//                          the burner's lock, never through the pointer. It may
//                          already hold a later text than the one posted.
// And the other way: a progress window sends WM_BURNER_ABORT to its owner,
// whose handler calls Abort while Burn is still waiting.
#pragma once

#include <windows.h>

#include "external/burnlib/FoxBurnerApi.h"
#include "framework/coll.h"
#include "framework/handle.h"
#include "framework/str.h"

class CWnd;

#define WM_BURNER_DEVICE_LIST (WM_USER + 0x6E)
#define WM_BURNER_STATUS (WM_USER + 0x70)
#define WM_BURNER_ABORT (WM_USER + 0x71)

// One drive and the disc in it, as GetDeviceDiscInfo reads them.
struct struDeviceDiscInfo {
    CString typeName;        // "<letter> <product> <vendor> <revision>"
    CString ReadSpeed;       // "%.2fX"
    CStringList WriteSpeed;  // "%.2fX" each, in the library's order (slowest first); "N/A" alone when none
    int SupportDVDR;
    int SupportDVDRW;
    int SupportDVDRDL;
    int SupportDVDPlusR;
    int SupportDVDPlusRW;
    int SupportDVDPlusRDL;
    CString type;        // the medium's name and a blank, or "No Medium "
    CString totleSpace;  // free space, "%.2f MB"
    int nCapacityMB;     // free space in whole megabytes
    CString usedSpace;   // "%.2f MB"
    int m_bD9;           // dual-layer medium
    int DiscIsInserted;
    int CanSupport;  // the disc can be written now (blank, or rewritable)
    int CanErase;
    int isEmpty;

    struDeviceDiscInfo();
    ~struDeviceDiscInfo();
    void Reset();
};

class CFoxBurner {
public:
    // Job states (m_nState).
    enum { kIdle = 0, kErasing = 1, kBurning = 2, kFinalizing = 3, kVerifying = 4, kAborting = 5 };
    static const int kStatusChars = 512;

    explicit CFoxBurner(CWnd* owner = nullptr);
    ~CFoxBurner();
    CFoxBurner(const CFoxBurner&) = delete;
    CFoxBurner& operator=(const CFoxBurner&) = delete;

    // The window that receives the posted messages. Set it before every
    // operation that posts.
    void SetOwner(CWnd* owner);
    // A closing window stops being the owner (when it still is), so that
    // nothing is posted to it any more.
    void ReleaseOwner(CWnd* owner);

    // Initialises the library, registers the callbacks and creates the project
    // (the program passes 5, a DVD-Video project). 1 on success, 0 on failure.
    int InitBurner(int projectType);
    // Rescans the drives and posts WM_BURNER_DEVICE_LIST (nothing when a step fails).
    void SearchDevice();
    // Selects a drive of the table; an index outside it selects the first.
    void SetCurrentDevice(int index);
    // Reads the current drive and its disc into the record (as far as the
    // library answers; the rest keeps Reset's values). Always 1.
    int GetDeviceDiscInfo(struDeviceDiscInfo* info);
    // Index into the disc's write-speed list; -1 (or any index outside the
    // list) burns at the maximum speed.
    void SetCurSelWriteSpeed(int index);
    // The library's speed value of the chosen index (0 = maximum). 1 when a
    // value was chosen, 0 when the drive reports no speeds.
    int GetCurSelWriteSpeed(int* speed);
    // Longer labels are cut to 127 characters.
    void SetVolumeLabel(const CString& label);
    // Replaces the project's content with the folder, added by its own name
    // under the disc's root. 1 on success.
    int AddFolder(const CString& folder);
    void SetPathField(const CString& path);
    // Passes the label and the options (and, for data projects, the ISO
    // flags) to the library. The result of the last library call: 0 = success.
    int UpdateOptions();
    // Burn and erase block until the job has ended while dispatching the
    // calling thread's messages. 1 when the job ended without error; on an
    // error the library's log is written to a new file of the log folder.
    int Burn();
    int EraseDisc();
    // 1 when an abort of the running burn was requested now or earlier.
    int Abort();
    // Unregisters the callbacks, closes the events and shuts the library down.
    void DeInit();

    int CreateEvents();
    int SetEvents();
    void RestoreEvents();
    // "<log folder><local time>_<n>.txt" with the first n whose file does not exist.
    CString MakeLogFileName();
    // Logs the step's result; TRUE for success.
    BOOL CheckResult(int result, const wchar_t* step);

    // A copy of the status text, taken under the lock the callbacks write under.
    CString GetStatusText() const;
    // Why the last burn or erase failed, in the library's words (empty when
    // it did not fail, or said nothing); a new burn (AddFolder) clears it.
    CString GetFailureText() const;
    // "Burn failed", and after a colon why, where the library said.
    CString BurnFailedText() const;
    int GetState() const;

    // Test seam: how long a job may go without any callback before the burner
    // asks the library to abort it, and how long it then waits for the end.
    void SetWaitLimits(DWORD stallMs, DWORD abortGraceMs);

    // The callbacks, registered with this object as the user value. They run
    // on the library's thread.
    static void FOXSDK_CALL OnFinalize(void* user);
    static void FOXSDK_CALL OnBurnDone(const wchar_t* error, void* user);
    static void FOXSDK_CALL OnJobDone(void* user);
    static void FOXSDK_CALL OnProcess(float percent, float deviceBuffer, float cache, double written, double total,
                                      int32_t elapsedSeconds, int32_t remainingSeconds, void* user);
    static void FOXSDK_CALL OnInfoText(const wchar_t* text, int32_t level, void* user);
    static void FOXSDK_CALL OnStartVerify(void* user);
    static void FOXSDK_CALL OnVerifyFile(const wchar_t* file, void* user);
    static void FOXSDK_CALL OnVerifyError(const wchar_t* file, const wchar_t* error, void* user);
    static void FOXSDK_CALL OnVerifyDone(int32_t errors, void* user);
    static void FOXSDK_CALL OnBurnFile(const wchar_t* file, void* user);
    static void FOXSDK_CALL OnEraseDone(const wchar_t* error, void* user);

    // The fields below are written by the callbacks on the library's thread
    // (state, status, percentage, result) and are read or written elsewhere
    // only under m_lock.
    int m_nState;
    CWnd* m_pOwner;
    int m_bOptionOn;  // written to the options' verify byte
    int m_bRockRidge;
    int m_bFinalize;
    int m_bEject;
    int m_bOptionOff;
    int m_bAutoErase;
    int m_nIsoFlags[4];  // the ISO record's flag bytes 0x51C, 0x51B, 0x51D, 0x51E
    CString m_strDiscPath;
    CString m_strVolumeLabel;
    int m_nStartClock;
    wchar_t m_szStatus[kStatusChars];
    int m_nPercent;
    int m_nProjectType;
    FoxDeviceEntry m_Devices[FOXSDK_MAX_DEVICES];
    int m_nDeviceCount;
    wchar_t m_chCurrentDevice;
    int m_nSpeedIndex;
    FwHandle m_eventEraseProcess;
    FwHandle m_eventBurnProcess;
    int m_bJobSucceeded;

private:
    // Text and percentage under the lock, then posted while still holding it,
    // so the owner's messages come in the order the texts were written.
    void SetStatusAndPost(const wchar_t* text, int percent);
    void PostStatusLocked(int percent);
    // The end of a job: its result, status and event.
    void JobEnded(const wchar_t* error, bool erase);
    void Touch();
    void SetFailure(const CString& text);
    enum { kJobNotStarted, kJobFailed, kJobSucceeded };
    // Starts a job whose library call is `start`: the state is set before the
    // call, because the job's callbacks may come before the call returns.
    int RunJob(int state, int (*start)(), const wchar_t* step, const wchar_t* firstStatus, HANDLE event);
    static const DWORD kPreviousJobWaitMs = 5000;
    void WaitForPreviousJob();
    // Refuses a job while one runs (re-entered from a dispatched message), waits
    // out the previous one and resets the progress and the job events.
    bool BeginJob(const wchar_t* who);
    int WaitForJob(HANDLE event);
    void SaveJobLog(const wchar_t* operation);

    mutable CRITICAL_SECTION m_lock;
    bool m_bJobEnded;     // the running job's done callback came
    bool m_bInJob;        // Burn or EraseDisc is waiting (no second job meanwhile)
    DWORD m_dwLastEvent;  // tick of the last callback
    DWORD m_dwStallMs;
    DWORD m_dwAbortGraceMs;
    CString m_strFailure;  // under m_lock: the done callback writes it
};

extern CFoxBurner g_FoxBurner;

// One log line with everything the writer and disc report, for the dialogs that read them.
void LogDeviceDiscInfo(const struDeviceDiscInfo& info);
