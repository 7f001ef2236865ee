#include "core/EncoderProxyClient.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/Utility.h"

#include <bcrypt.h>

namespace {

EncoderProxyLimits g_limits;

HANDLE CreateNamedClientEvent(const wchar_t* prefix, int encoderId)
{
    CString name;
    name.Format(L"%s%d", prefix, encoderId);
    return CreateEventW(NULL, FALSE, FALSE, name);
}

template <size_t N>
void Terminate(WireChar (&text)[N])
{
    text[N - 1] = 0;
}

template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = 0;
}

template <typename T>
void Clamp(T& value, T low, T high)
{
    if (value < low)
        value = low;
    else if (value > high)
        value = high;
}

// What a media file can be at most. Beyond it a number is a fault of the
// process, and later arithmetic and casts to int would be undefined.
const double kMaxSeconds = 1000000.0;  // durations, start times, positions
const double kMaxFrameRate = 1000.0;
const double kMaxAspect = 100.0;
const double kMaxFileBytes = 1e15;
const int kMaxFrameSide = 16384;
const int kMaxBitRate = 1000000000;

// A number of a reply: not a number or an infinity is no value (0); the rest
// is held within [low, high] (low <= 0 <= high). What changed is logged.
template <typename T>
void CheckNumber(T& value, double low, double high, const wchar_t* what, int encoderId)
{
    const double given = static_cast<double>(value);
    double checked = given;
    if (!std::isfinite(checked))
        checked = 0;
    else if (checked < low)
        checked = low;
    else if (checked > high)
        checked = high;
    if (checked == given)
        return;
    Log(1, L"Encoder proxy id:%d reported %s %g; read as %g\n", encoderId, what, given, checked);
    value = static_cast<T>(checked);
}

// A channel key nobody can guess: from the system's random number source,
// never 0 (the value of a channel without one).
bool MakeChannelKey(uint64_t* key)
{
    static_assert(sizeof(ULONG_PTR) == sizeof(uint64_t), "the key fills dwData");
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(NULL, reinterpret_cast<PUCHAR>(key), sizeof *key, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        if (*key != 0)
            return true;
    }
    return false;
}

}  // namespace

const EncoderProxyLimits& EncoderProxyClient::GetLimits()
{
    return g_limits;
}

void EncoderProxyClient::SetLimits(const EncoderProxyLimits& limits)
{
    g_limits = limits;
}

EncoderProxyClient::EncoderProxyClient(CWnd* owner, int encoderId) : m_pOwner(owner), m_nEncoderId(encoderId)
{
    m_hInitEvent.Reset(CreateEventW(NULL, FALSE, FALSE, PROXY_INIT_EVENT_NAME));
    // Unnamed: any program could set a named one and fail every request.
    m_hErrorEvent.Reset(CreateEventW(NULL, FALSE, FALSE, NULL));
    m_hCheckMediaEvent.Reset(CreateNamedClientEvent(PROXY_CHECK_MEDIA_EVENT_PREFIX, encoderId));
    m_hScreenShotEvent.Reset(CreateNamedClientEvent(PROXY_SCREENSHOT_EVENT_PREFIX, encoderId));
    m_hGrabEvent.Reset(CreateNamedClientEvent(PROXY_GRAB_EVENT_PREFIX, encoderId));
    if (m_hInitEvent)
        ResetEvent(m_hInitEvent.Get());
    memset(&m_record, 0, sizeof m_record);
}

EncoderProxyClient::~EncoderProxyClient()
{
    Reset();
}

void EncoderProxyClient::Reset()
{
    if (m_process.hProcess)
        TerminateProcess(m_process.hProcess.Get(), 0);
    memset(&m_record, 0, sizeof m_record);
    m_process.Reset();
    m_keyPipe.reset();
    m_hSharedErrorEvent = NULL;
    m_nChannelKey = 0;
    m_pProxyWnd = nullptr;
    m_hProxyWnd = NULL;
    m_hCheckMediaEvent.Reset();
    m_hInitEvent.Reset();
    m_hScreenShotEvent.Reset();
    m_hErrorEvent.Reset();
    m_hGrabEvent.Reset();
    m_nJobRow.store(-1);
    m_strPicturePath.Empty();
}

void EncoderProxyClient::SetState(int state)
{
    m_nAwaitedState.store(-1);
    m_bStopPending.store(false);
    m_nState.store(state);
}

void EncoderProxyClient::CommandState(int state)
{
    m_dwNewsTick.store(GetTickCount());
    if (state == PROXY_STATE_STOPPING) {
        m_nAwaitedState.store(-1);
        m_dwStopTick.store(GetTickCount());
        m_bStopPending.store(true);
    } else {
        m_bStopPending.store(false);
        m_nAwaitedState.store(state);
    }
    m_nState.store(state);
}

bool EncoderProxyClient::IsStopOverdue() const
{
    return m_bStopPending.load() && GetState() == PROXY_STATE_STOPPING &&
           GetTickCount() - m_dwStopTick.load() >= g_limits.stopMs;
}

bool EncoderProxyClient::IsTaskSilent() const
{
    const int state = GetState();
    // A pause the process has confirmed holds the task: its silence is the user's.
    const bool running =
        state == PROXY_STATE_CONVERTING || (state == PROXY_STATE_PAUSED && m_nAwaitedState.load() >= 0);
    return running && GetTickCount() - m_dwNewsTick.load() >= g_limits.silentMs;
}

void EncoderProxyClient::BeginTaskLines()
{
    AcquireSRWLockExclusive(&m_taskLineLock);
    m_strTaskLine.Empty();
    ReleaseSRWLockExclusive(&m_taskLineLock);
    m_dReadSeconds.store(-1);
}

CString EncoderProxyClient::TaskFailureReason(const wchar_t* otherwise) const
{
    AcquireSRWLockShared(&m_taskLineLock);
    CString line = m_strTaskLine;
    ReleaseSRWLockShared(&m_taskLineLock);
    line.TrimRight(L"\r\n ");
    // The process ends a failed task with "Convert <source> failed: <why>";
    // a path holds no ": " past its drive, so the first one after "failed"
    // starts the reason.
    const int failed = line.Find(L" failed: ");
    if (failed >= 0)
        return line.Mid(failed + 9);
    const CString prefix = L"[EncoderProxy] ";
    if (line.Left(prefix.GetLength()) == prefix)
        line = line.Mid(prefix.GetLength());
    return line.IsEmpty() ? CString(otherwise) : line;
}

bool EncoderProxyClient::HasProcessEnded() const
{
    return !m_process.hProcess || WaitForSingleObject(m_process.hProcess.Get(), 0) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------- starting

bool EncoderProxyClient::CreateProxyProcess(const wchar_t* commandLine, bool resetInitEvent)
{
    // A signal left by an earlier process must not count for this one.
    if (m_hInitEvent && resetInitEvent)
        ResetEvent(m_hInitEvent.Get());
    uint64_t key = 0;
    if (!MakeChannelKey(&key)) {
        const DWORD error = GetLastError();
        Log(1, L"Encoder proxy id:%d: no channel key could be made\n", m_nEncoderId);
        SetLastError(error != 0 ? error : ERROR_INTERNAL_ERROR);
        return false;
    }
    m_keyPipe.reset(new EncoderKeyPipe(m_nEncoderId));
    if (!m_keyPipe->Create()) {
        const DWORD error = GetLastError();
        Log(1, L"Encoder proxy id:%d: the pipe of its channel key could not be made (error %lu)\n", m_nEncoderId,
            error);
        m_keyPipe.reset();
        SetLastError(error);
        return false;
    }
    CString line(commandLine);
    line += m_keyPipe->CommandLineSwitch();
    m_nChannelKey = 0;
    m_hSharedErrorEvent = NULL;
    if (!StartHiddenProcess(line, &m_process)) {
        const DWORD error = GetLastError();
        m_keyPipe.reset();
        SetLastError(error);
        return false;
    }
    // A process that cannot be served its key cannot take commands either.
    if (!m_keyPipe->Serve(m_process.hProcess.Get(), m_process.dwProcessId, key, g_limits.initMs)) {
        const DWORD error = GetLastError();
        Log(1, L"Encoder proxy id:%d: its channel key cannot be served (error %lu)\n", m_nEncoderId, error);
        TerminateProcess(m_process.hProcess.Get(), 1);
        m_process.Reset();
        m_keyPipe.reset();
        SetLastError(error);
        return false;
    }
    m_nChannelKey = static_cast<ULONG_PTR>(key);
    return true;
}

BOOL CALLBACK EncoderProxyClient::FindProxyWindowProc(HWND hwnd, LPARAM lParam)
{
    EncoderProxyClient* self = reinterpret_cast<EncoderProxyClient*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId != self->m_process.dwProcessId)
        return TRUE;
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (wcscmp(title, PROXY_WINDOW_TITLE) != 0)
        return TRUE;
    self->m_hProxyWnd = hwnd;
    self->m_pProxyWnd = CWnd::FromHandle(hwnd);
    return FALSE;
}

void SendPlayFailed(HWND owner)
{
    PlayFailedRecord record = {false};
    OwnMessages::Send(owner, WM_PLAY_FAILED, &record, 0, reinterpret_cast<LPARAM>(&record));
}

void PostPlayFailed(HWND owner)
{
    PlayFailedRecord* record = new PlayFailedRecord{true};
    if (!OwnMessages::Post(owner, WM_PLAY_FAILED, record, 0, reinterpret_cast<LPARAM>(record)))
        delete record;
}

bool TakePlayFailed(LPARAM lParam)
{
    PlayFailedRecord* record = reinterpret_cast<PlayFailedRecord*>(lParam);
    if (!OwnMessages::Take(record, WM_PLAY_FAILED))
        return false;
    if (record->bPosted)
        delete record;
    return true;
}

int32_t EncoderProxyClient::ShareErrorEvent()
{
    if (m_hSharedErrorEvent == NULL && m_hErrorEvent && m_process.hProcess &&
        !DuplicateHandle(GetCurrentProcess(), m_hErrorEvent.Get(), m_process.hProcess.Get(), &m_hSharedErrorEvent,
                         EVENT_MODIFY_STATE, FALSE, 0)) {
        Log(1, L"Encoder proxy id:%d: its error event could not be handed over (error %lu)\n", m_nEncoderId,
            GetLastError());
        m_hSharedErrorEvent = NULL;
    }
    return HandleToLong(m_hSharedErrorEvent);
}

bool EncoderProxyClient::FindProxyWindow(DWORD limitMs)
{
    if (!m_process.hProcess)
        return false;
    // The init event's name is shared by every encoder process of the
    // desktop, so another process may signal it, or take our signal: the
    // window is looked for after every slice, not only after a signal. The
    // end of the process, or the limit, ends the wait. No messages are
    // dispatched here: replies of other processes wait until the start is done.
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE handles[2] = {m_process.hProcess.Get(), m_hInitEvent.Get()};
        WaitForMultipleObjects(m_hInitEvent ? 2 : 1, handles, FALSE, 50);
        if (LookForProxyWindow())
            return true;
        if (HasProcessEnded() || GetTickCount() - start >= limitMs)
            return false;
    }
}

bool EncoderProxyClient::KeyTakenByAnother() const
{
    return m_keyPipe && m_keyPipe->GetOutcome() == EncoderKeyPipe::STRANGER;
}

void EncoderProxyClient::StopKeyServing()
{
    if (m_keyPipe)
        m_keyPipe->Stop();
}

bool EncoderProxyClient::LookForProxyWindow()
{
    if (m_hProxyWnd == NULL && m_process.hProcess)
        EnumThreadWindows(m_process.dwThreadId, &EncoderProxyClient::FindProxyWindowProc,
                          reinterpret_cast<LPARAM>(this));
    return m_hProxyWnd != NULL;
}

// ---------------------------------------------------------------- sending

void EncoderProxyClient::ClearRecord(int eventType)
{
    memset(&m_record, 0, sizeof m_record);
    m_record.nEventType = eventType;
}

bool EncoderProxyClient::SendRecord()
{
    return SendRecord(m_record);
}

bool EncoderProxyClient::SendCommand(int eventType)
{
    std::unique_ptr<ProxyCommand> record(new ProxyCommand());
    memset(record.get(), 0, sizeof(ProxyCommand));
    record->nEventType = eventType;
    return SendRecord(*record);
}

bool EncoderProxyClient::SendPlayControl(int type, float value)
{
    std::unique_ptr<ProxyCommand> record(new ProxyCommand());
    memset(record.get(), 0, sizeof(ProxyCommand));
    record->nEventType = PROXY_CMD_PLAY_CONTROL;
    record->playControl.nControlType = type;
    record->playControl.fValue = value;
    // Numbered before it goes out: news that arrives while it is being sent
    // was sent before the player took it.
    const int before = m_nSeek.load();
    if (type == PLAY_SEEK)
        m_nSeek.store(record->playControl.nSeek = before + 1);
    const bool sent = SendRecord(*record);
    if (!sent && type == PLAY_SEEK)
        m_nSeek.store(before);  // the player never took it
    return sent;
}

bool EncoderProxyClient::SendRecord(const ProxyCommand& record, DWORD_PTR* answer)
{
    HWND target = m_hProxyWnd;
    if (target == NULL)
        return false;
    if (!IsWindow(target)) {
        Log(1, L"Encoder proxy id:%d has no window for command %d\n", m_nEncoderId, record.nEventType);
        EndUnresponsiveProcess();
        return false;
    }
    HWND replyTo = FwHwndOf(FwGetMainWnd());
    if (replyTo == NULL || !IsWindow(replyTo))
        replyTo = FwHwndOf(m_pOwner);
    COPYDATASTRUCT data;
    data.dwData = m_nChannelKey;
    data.cbData = sizeof(ProxyCommand);
    data.lpData = const_cast<ProxyCommand*>(&record);
    // The process copies the record and returns at once; one that does not
    // within the limit is hung. The sender goes on without it.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(replyTo), reinterpret_cast<LPARAM>(&data),
                             SMTO_NORMAL, g_limits.sendMs, &result)) {
        Log(1, L"Encoder proxy id:%d did not take command %d within %u ms\n", m_nEncoderId, record.nEventType,
            g_limits.sendMs);
        EndUnresponsiveProcess();
        return false;
    }
    if (answer != nullptr)
        *answer = result;
    return true;
}

// A process that cannot take commands can finish nothing it was given: it is
// ended, and the pool handles its end like any other (the task fails, the
// preview stops, a request fails).
void EncoderProxyClient::EndUnresponsiveProcess()
{
    EndProcess(1000);
}

void EncoderProxyClient::EndProcess(DWORD limitMs)
{
    if (m_process.hProcess && !HasProcessEnded()) {
        TerminateProcess(m_process.hProcess.Get(), 1);
        WaitForSingleObject(m_process.hProcess.Get(), limitMs);
    }
}

// ---------------------------------------------------------------- synchronous requests

void EncoderProxyClient::BeginRequest(Request request, HANDLE event)
{
    m_bAnswered.store(false);
    m_bRequestFailed.store(false);
    if (event != NULL)
        ResetEvent(event);
    if (m_hErrorEvent)
        ResetEvent(m_hErrorEvent.Get());
    m_nRequest.store(request);
}

void EncoderProxyClient::EndRequest()
{
    m_nRequest.store(REQUEST_NONE);
}

bool EncoderProxyClient::WaitForRequest(HANDLE event, DWORD limitMs, const wchar_t* what)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // The reply is handled on the owner's thread; when that is this
        // thread, it is handled by the dispatch below.
        PumpMessages();
        if (m_bAnswered.load())
            return true;
        if (m_bRequestFailed.load()) {
            Log(1, L"Encoder proxy id:%d failed the %s\n", m_nEncoderId, what);
            return false;
        }
        if (HasProcessEnded()) {
            PumpMessages();
            if (m_bAnswered.load())
                return true;
            Log(1, L"Encoder proxy id:%d ended during the %s\n", m_nEncoderId, what);
            return false;
        }
        if (GetTickCount() - start >= limitMs) {
            Log(1, L"Encoder proxy id:%d gave no answer to the %s within %u ms\n", m_nEncoderId, what, limitMs);
            return false;
        }
        HANDLE handles[3];
        DWORD count = 0;
        handles[count++] = m_process.hProcess.Get();
        if (event != NULL)
            handles[count++] = event;
        const DWORD errorIndex = count;
        if (m_hErrorEvent)
            handles[count++] = m_hErrorEvent.Get();
        // The process may signal the error event itself.
        if (MsgWaitForMultipleObjects(count, handles, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0 + errorIndex &&
            m_hErrorEvent)
            m_bRequestFailed.store(true);
    }
}

bool EncoderProxyClient::ProbeMediaFile(const wchar_t* path, const wchar_t* secondPath, ProxyMediaInfoBody* info,
                                        bool* taken)
{
    SetState(PROXY_STATE_BUSY);
    BeginRequest(REQUEST_PROBE, m_hCheckMediaEvent.Get());
    ClearRecord(PROXY_CMD_CHECK_MEDIA);
    lstrcpynW(m_record.checkMedia.szMediaFile, path != nullptr ? path : L"", PROXY_PATH_CHARS);
    lstrcpynW(m_record.checkMedia.szOutputFolder, g_AppSettings.szOutputFolder, PROXY_PATH_CHARS);
    lstrcpynW(m_record.checkMedia.szSecondPath, secondPath != nullptr ? secondPath : L"", PROXY_PATH_CHARS);
    const bool sent = SendRecord();
    if (taken != nullptr)
        *taken = sent;
    bool ok = sent && WaitForRequest(m_hCheckMediaEvent.Get(), g_limits.probeMs, L"media check");
    EndRequest();
    if (ok && info != nullptr)
        CopyProbeResult(info);
    return ok;
}

bool EncoderProxyClient::GrabMediaImage(const wchar_t* path, const wchar_t* pictureFile, double position)
{
    SetState(PROXY_STATE_BUSY);
    BeginRequest(REQUEST_GRAB, m_hGrabEvent.Get());
    Log(0, L"GrabMediaImage temp folder %s.\n", static_cast<LPCWSTR>(g_AppSettings.strTempFolder));
    ClearRecord(PROXY_CMD_GRAB_IMAGE);
    lstrcpynW(m_record.grab.szMediaFile, path != nullptr ? path : L"", PROXY_PATH_CHARS);
    lstrcpynW(m_record.grab.szPictureFile, pictureFile != nullptr ? pictureFile : L"", PROXY_PATH_CHARS);
    lstrcpynW(m_record.grab.szTempFolder, g_AppSettings.strTempFolder, PROXY_PATH_CHARS);
    m_record.grab.dPosition = position;
    bool ok = SendRecord() && WaitForRequest(m_hGrabEvent.Get(), g_limits.grabMs, L"still grab");
    EndRequest();
    if (!ok)
        Log(1, L"Grab media file image:%s, proxy crashed\n", path != nullptr ? path : L"");
    return ok;
}

bool EncoderProxyClient::CaptureScreenShot(CString& path)
{
    BeginRequest(REQUEST_CAPTURE, m_hScreenShotEvent.Get());
    ClearRecord(PROXY_CMD_PLAY_CONTROL);
    m_record.playControl.nControlType = PLAY_CAPTURE;
    m_record.playControl.fValue = 0.0f;
    SetState(PROXY_STATE_PLAYING);
    bool ok = SendRecord() && WaitForRequest(m_hScreenShotEvent.Get(), g_limits.captureMs, L"screenshot");
    EndRequest();
    path = m_strPicturePath;
    return ok;
}

// ---------------------------------------------------------------- replies

void EncoderProxyClient::SendNotice(ProxyProgressNotice& notice)
{
    notice.nEncoderId = m_nEncoderId;
    HWND owner = FwHwndOf(m_pOwner);
    if (owner != NULL)
        OwnMessages::Send(owner, WM_ENCODER_PROGRESS, &notice, reinterpret_cast<WPARAM>(&notice), 0);
}

void EncoderProxyClient::CopyProbeResult(ProxyMediaInfoBody* info) const
{
    AcquireSRWLockShared(&m_probeLock);
    memcpy(info, &m_probeResult, sizeof *info);
    ReleaseSRWLockShared(&m_probeLock);
}

// The counts of a media-information reply index fixed arrays: each is cut to
// what the record holds, and every text is cut inside its array, so readers
// can trust them. Its numbers become durations, sizes and rates of an item,
// which the program casts to int and divides by.
void EncoderProxyClient::CheckMediaInfo(ProxyMediaInfoBody& info, int encoderId)
{
    CheckNumber(info.fFileSize, 0, kMaxFileBytes, L"file size", encoderId);
    CheckNumber(info.dDuration, 0, kMaxSeconds, L"duration", encoderId);
    // Some containers start a little before 0.
    CheckNumber(info.fStartTime, -kMaxSeconds, kMaxSeconds, L"start time", encoderId);
    CheckNumber(info.nBitRate, 0, kMaxBitRate, L"bit rate", encoderId);
    CheckNumber(info.fFrameRate, 0, kMaxFrameRate, L"frame rate", encoderId);
    CheckNumber(info.nWidth, 0, kMaxFrameSide, L"width", encoderId);
    CheckNumber(info.nHeight, 0, kMaxFrameSide, L"height", encoderId);
    CheckNumber(info.fAspect, 0, kMaxAspect, L"aspect", encoderId);
    CheckNumber(info.fProbeExtra, -kMaxSeconds, kMaxSeconds, L"probe value", encoderId);

    const int audioStreams = info.nAudioStreams;
    const int defaultStream = info.nDefaultAudioStream;
    Clamp(info.nAudioStreams, 0, PROXY_MAX_AUDIO_IDS);
    Clamp(info.nDefaultAudioStream, 0, info.nAudioStreams > 0 ? info.nAudioStreams - 1 : 0);
    if (audioStreams != info.nAudioStreams || defaultStream != info.nDefaultAudioStream)
        Log(1, L"Encoder proxy id:%d reported %d audio streams with default %d; read as %d and %d\n", encoderId,
            audioStreams, defaultStream, info.nAudioStreams, info.nDefaultAudioStream);
    Terminate(info.szVideoCodec);
    Terminate(info.szAudioCodec);
    Terminate(info.szReason);

    ProxyMediaDetail& d = info.detail;
    const int videoEntries = d.nVideoEntries;
    const int audioEntries = d.nAudioEntries;
    Clamp(d.nVideoEntries, 0, PROXY_DETAIL_VIDEO_ENTRIES);
    Clamp(d.nAudioEntries, 0, PROXY_DETAIL_AUDIO_ENTRIES);
    if (videoEntries != d.nVideoEntries || audioEntries != d.nAudioEntries)
        Log(1, L"Encoder proxy id:%d reported %d video and %d audio entries; read as %d and %d\n", encoderId,
            videoEntries, audioEntries, d.nVideoEntries, d.nAudioEntries);
    Terminate(d.szPath);
    Terminate(d.szType);
    Terminate(d.szSize);
    Terminate(d.szLength);
    Terminate(d.szBitRate);
    for (ProxyVideoDetail& v : d.video) {
        Terminate(v.szIndex);
        Terminate(v.szId);
        Terminate(v.szFormat);
        Terminate(v.szProfile);
        Terminate(v.szBitRate);
        Terminate(v.szWidth);
        Terminate(v.szHeight);
        Terminate(v.szAspect);
        Terminate(v.szFrameRate);
        Terminate(v.szScanType);
        Terminate(v.szScanOrder);
    }
    for (ProxyAudioDetail& a : d.audio) {
        Terminate(a.szIndex);
        Terminate(a.szId);
        Terminate(a.szFormat);
        Terminate(a.szFormatInfo);
        Terminate(a.szBitRate);
        Terminate(a.szChannels);
        Terminate(a.szChannelPositions);
        Terminate(a.szSampleRate);
        Terminate(a.szDelay);
        Terminate(a.szLanguage);
    }
}

void EncoderProxyClient::CheckProgress(ProxyProgressBody& progress, int encoderId)
{
    CheckNumber(progress.fFraction, 0, 1, L"progress", encoderId);
    CheckNumber(progress.nFrames, 0, INT32_MAX, L"frames", encoderId);
}

void EncoderProxyClient::CheckPlayerStatus(ProxyPlayerStatusBody& status, int encoderId)
{
    CheckNumber(status.dPosition, 0, kMaxSeconds, L"position", encoderId);
    Terminate(status.szPicturePath);
}

// The process's worker reports progress on its own, so a progress record may
// have been sent before the process took the last pause, resume or stop
// command and be handled after it. Taken, it would undo the command: a
// stopping task would look converting again, its end would then read as a
// failure or a finish, and the pause toggle would fall out of step with the
// process. Such a record is dropped. A stopping task only takes a stop or a
// failure; a pause or resume awaits the running state it asked for (the
// process answers each with it), while an end state is always taken.
bool EncoderProxyClient::IsStaleProgress(int state)
{
    if (GetState() == PROXY_STATE_STOPPING)
        return state != PROXY_STATE_STOPPING && state != PROXY_STATE_FAILED;
    const int awaited = m_nAwaitedState.load();
    if (awaited < 0 || state == awaited)
        return false;
    return state == PROXY_STATE_CONVERTING || state == PROXY_STATE_PAUSED;
}

void EncoderProxyClient::TakeSavedPicture(const wchar_t* path)
{
    m_strPicturePath = path;
    if (m_nRequest.load() == REQUEST_CAPTURE)
        m_bAnswered.store(true);
    if (m_hScreenShotEvent)
        SetEvent(m_hScreenShotEvent.Get());
}

void EncoderProxyClient::HandleProxyReply(const ProxyCommand& record)
{
    m_dwNewsTick.store(GetTickCount());
    switch (record.nEventType) {
    case PROXY_REPLY_MEDIA_INFO:
        AcquireSRWLockExclusive(&m_probeLock);
        memcpy(&m_probeResult, &record.mediaInfo, sizeof m_probeResult);
        CheckMediaInfo(m_probeResult, m_nEncoderId);
        ReleaseSRWLockExclusive(&m_probeLock);
        if (m_nRequest.load() == REQUEST_PROBE)
            m_bAnswered.store(true);
        if (m_hCheckMediaEvent)
            SetEvent(m_hCheckMediaEvent.Get());
        break;

    case PROXY_REPLY_PROGRESS: {
        ProxyProgressBody p = record.progress;
        CheckProgress(p, m_nEncoderId);
        // Reply 10 carries only these states; another value would make a
        // running task look idle or busy for good.
        if (p.nState != PROXY_STATE_CONVERTING && p.nState != PROXY_STATE_PAUSED && p.nState != PROXY_STATE_STOPPING &&
            p.nState != PROXY_STATE_FINISHED && p.nState != PROXY_STATE_FAILED) {
            Log(1, L"Encoder proxy id:%d sent progress with state %d; ignored\n", m_nEncoderId, p.nState);
            break;
        }
        if (IsStaleProgress(p.nState))
            break;
        SetState(p.nState);
        m_nSubState.store(p.nSubState);
        ProxyProgressNotice notice = {};
        if (p.nPartIndex == -1 || p.nPartIndex == -2) {
            notice.nRow = GetJobRow();
            notice.nPartIndex = 0;
        } else {
            notice.nRow = PROXY_ROW_BY_PART;
            notice.nPartIndex = p.nPartIndex;
        }
        notice.nState = p.nState;
        notice.nSubState = p.nSubState;
        notice.fPercent = p.fFraction * 100.0f;
        notice.nFrames = p.nFrames;
        SendNotice(notice);
        break;
    }

    case PROXY_REPLY_COMPLETE: {
        // Ten days is more than any source holds; 0 or no number: not told.
        const double read = record.complete.dReadSeconds;
        m_dReadSeconds.store(read > 0 && read < 864000 ? read : -1);
        if (GetState() != PROXY_STATE_STOPPING)
            SetState(PROXY_STATE_FINISHED);
        m_bStopPending.store(false);
        ProxyProgressNotice notice = {};
        notice.nRow = GetJobRow();
        notice.nState = GetState();
        SendNotice(notice);
        break;
    }

    case PROXY_REPLY_PART_COMPLETE: {
        ProxyProgressNotice notice = {};
        notice.nRow = PROXY_ROW_BY_PART;
        notice.nPartIndex = record.partComplete.nPartIndex;
        notice.nState = PROXY_STATE_PART_COMPLETE;
        SendNotice(notice);
        break;
    }

    case PROXY_REPLY_EXCEPTION: {
        const int state = GetState();
        Log(0, L"Encoder Proxy catch exception, encoderid:%d, encoderstate:%d\n", m_nEncoderId, state);
        // Any waiting request fails, whatever the state: a capture runs while
        // the client plays, and would otherwise wait for an answer that
        // never comes.
        if (m_nRequest.load() != REQUEST_NONE || state == PROXY_STATE_BUSY) {
            m_bRequestFailed.store(true);
            if (m_hErrorEvent)
                SetEvent(m_hErrorEvent.Get());
        }
        if (state == PROXY_STATE_BUSY)
            break;
        if (state == PROXY_STATE_PLAYING || state == PROXY_STATE_PLAY_PAUSED) {
            HWND owner = FwHwndOf(m_pOwner);
            if (owner != NULL)
                SendPlayFailed(owner);
            break;
        }
        SetState(PROXY_STATE_FAILED);
        const CString reason = TaskFailureReason(L"the encoder reported a failure and said no more");
        ProxyProgressNotice notice = {};
        notice.nRow = GetJobRow();
        notice.nState = PROXY_STATE_FAILED;
        notice.pszReason = reason;
        SendNotice(notice);
        break;
    }

    case PROXY_REPLY_OUTPUT_FILE: {
        // Only a task's files: the owner checks the rest against its row.
        const int state = GetState();
        if (state != PROXY_STATE_CONVERTING && state != PROXY_STATE_PAUSED && state != PROXY_STATE_STOPPING)
            break;
        ProxyOutputFileNotice notice = {};
        notice.nRow = GetJobRow();
        notice.nEncoderId = m_nEncoderId;
        notice.nState = record.outputFile.nState;
        notice.nPiece = record.outputFile.nPiece;
        notice.nBytes = record.outputFile.nBytes;
        lstrcpynW(notice.szFile, record.outputFile.szFile, MAX_PATH);
        HWND owner = FwHwndOf(m_pOwner);
        if (owner != NULL)
            OwnMessages::Send(owner, WM_ENCODER_OUTPUT_FILE, &notice, reinterpret_cast<WPARAM>(&notice), 0);
        break;
    }

    case PROXY_REPLY_LOG: {
        wchar_t text[LOG_TEXT_CHARS];
        lstrcpynW(text, record.log.szText, LOG_TEXT_CHARS);
        Log(3, L"%s", text);
        const int state = GetState();
        if (state == PROXY_STATE_CONVERTING || state == PROXY_STATE_PAUSED || state == PROXY_STATE_STOPPING) {
            AcquireSRWLockExclusive(&m_taskLineLock);
            m_strTaskLine = text;
            ReleaseSRWLockExclusive(&m_taskLineLock);
        }
        break;
    }

    case PROXY_REPLY_GRAB_DONE:
        if (m_nRequest.load() == REQUEST_GRAB)
            m_bAnswered.store(true);
        if (m_hGrabEvent)
            SetEvent(m_hGrabEvent.Get());
        break;

    case PROXY_REPLY_PLAYER_STATUS: {
        ProxyPlayerStatusBody s = record.playerStatus;
        CheckPlayerStatus(s, m_nEncoderId);
        // News the player sent before it took the last seek tells of a place
        // left behind (or an end that playing on from the seek undid): it
        // would move the owner's time and thumb back, or end its preview.
        if (s.nSeek != m_nSeek.load()) {
            if (s.nStatus == PROXY_PLAYER_PICTURE_SAVED)
                TakeSavedPicture(s.szPicturePath);
            break;
        }
        ProxyScreenShotNotice notice = {};
        notice.nJobRow = GetJobRow();
        notice.nEncoderId = m_nEncoderId;
        notice.nStatus = s.nStatus;
        notice.dPosition = s.dPosition;
        lstrcpynW(notice.szPicturePath, s.szPicturePath, MAX_PATH);
        // At the end the player holds its last picture as a pause does (a
        // capture, a seek and the pause toggle still work): the owner sees
        // that state when it handles the notice.
        if (notice.nStatus == PROXY_PLAYER_ENDED) {
            int playing = PROXY_STATE_PLAYING;
            m_nState.compare_exchange_strong(playing, PROXY_STATE_PLAY_PAUSED);
        }
        HWND owner = FwHwndOf(m_pOwner);
        if (owner != NULL)
            OwnMessages::Send(owner, WM_PLAYER_STATUS, &notice, reinterpret_cast<WPARAM>(&notice), 0);
        if (notice.nStatus == PROXY_PLAYER_PICTURE_SAVED)
            TakeSavedPicture(notice.szPicturePath);
        break;
    }

    default: break;
    }
}
