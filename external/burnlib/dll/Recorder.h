// State of the image recorder behind the exported functions: one device, its
// simulated medium, the project, the registered callbacks and the running job.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "external/burnlib/FoxBurnerApi.h"
#include "external/burnlib/RecorderConfig.h"
#include "external/burnlib/dll/CallLog.h"
#include "external/burnlib/dll/Win32Files.h"

namespace burnlib {

struct Callbacks {
    FoxFinalizeEvent finalize = nullptr;
    void* finalizeUser = nullptr;
    FoxBurnDoneEvent burnDone = nullptr;
    void* burnDoneUser = nullptr;
    FoxJobDoneEvent jobDone = nullptr;
    void* jobDoneUser = nullptr;
    FoxProcessEvent process = nullptr;
    void* processUser = nullptr;
    FoxInfoTextEvent infoText = nullptr;
    int32_t infoMinLevel = 0;
    void* infoTextUser = nullptr;
    FoxStartVerifyEvent startVerify = nullptr;
    void* startVerifyUser = nullptr;
    FoxVerifyFileEvent verifyFile = nullptr;
    void* verifyFileUser = nullptr;
    FoxVerifyErrorEvent verifyError = nullptr;
    void* verifyErrorUser = nullptr;
    FoxVerifyDoneEvent verifyDone = nullptr;
    void* verifyDoneUser = nullptr;
    FoxBurnFileEvent burnFile = nullptr;
    void* burnFileUser = nullptr;
    FoxEraseDoneEvent eraseDone = nullptr;
    void* eraseDoneUser = nullptr;
};

struct Prepared {
    burnimage::ImagePlan plan;
    MediumState medium;  // the disc it was prepared for
    bool eraseFirst = false;
};

enum class JobKind { None, Burn, Erase };
// Writing: Abort stops the job. Closing: the data is written (finalize, verify).
// Ending: the done callback is out; the thread is about to end.
enum class JobPhase { Idle, Writing, Closing, Ending };

class Recorder {
public:
    static Recorder& get();

    CRITICAL_SECTION m_cs;
    CallLog m_log;
    std::wstring m_folder;  // the library's folder, with a trailing backslash
    bool m_initialized = false;
    RecorderConfig m_cfg;
    std::string m_cfgProblems;
    int32_t m_projectType = -1;
    int32_t m_burnSpeed = 0;
    FoxOptions m_options;
    FoxIsoInfo m_iso;
    std::vector<AddedDir> m_added;
    std::shared_ptr<Prepared> m_prepared;
    Callbacks m_cb;

    HANDLE m_worker = nullptr;
    DWORD m_workerId = 0;
    JobKind m_jobKind = JobKind::None;
    JobPhase m_phase = JobPhase::Idle;
    bool m_abortRequested = false;
    DWORD m_abortTick = 0;
    HANDLE m_abortEvent = nullptr;  // manual reset; wakes a paced or held job

    void loadConfig();
    std::wstring settingsPath() const;
    std::wstring resolve(const std::string& configured, const wchar_t* fallback) const;
    std::wstring imagePath() const { return resolve(m_cfg.imagePath, L"burn\\disc.iso"); }
    std::wstring statePath() const { return resolve(m_cfg.stateFile, L"ImageRecorder.state"); }
    std::wstring callLogPath() const
    {
        return m_cfg.callLogOff ? std::wstring() : resolve(m_cfg.callLog, L"ImageRecorder.log");
    }

    MediumState medium() const;  // type 0: no medium
    void saveMedium(const MediumState& m);
    std::string mediumName(const MediumState& m) const;
    bool erasable(uint16_t type) const;
    void defaults();  // options, ISO record, project

private:
    Recorder();
};

bool isRewritable(uint16_t type);
uint64_t freeBytes(const MediumState& m);
const char* errorText(int32_t code);

class Lock {
public:
    Lock() : m_cs(&Recorder::get().m_cs) { EnterCriticalSection(m_cs); }
    ~Lock()
    {
        if (m_held)
            LeaveCriticalSection(m_cs);
    }
    void unlock()
    {
        LeaveCriticalSection(m_cs);
        m_held = false;
    }
    void relock()
    {
        EnterCriticalSection(m_cs);
        m_held = true;
    }

private:
    CRITICAL_SECTION* m_cs;
    bool m_held = true;
};

// Starts the job thread (the caller holds the lock and has set jobKind).
bool startJob(struct JobOrder* order);

struct JobOrder {
    JobKind kind = JobKind::None;
    std::shared_ptr<Prepared> prepared;
    RecorderConfig cfg;
    FoxOptions options;
    std::wstring imagePath;
    MediumState medium;
    bool eraseFirst = false;
};

// Waits (unlocked, bounded) for an ending job thread; false when one still runs.
bool reapWorker(Lock& lock, DWORD waitMs);

}  // namespace burnlib
