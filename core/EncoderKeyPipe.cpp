/*
 * Writes one key record to a named pipe from a background thread, after checking which process
 * connected. Create makes the pipe and the stop event, Serve fills the record and starts the
 * thread, and Stop signals that thread and waits for it. Owner and thread meet in one
 * reference-counted State: its plain fields are set before the thread starts, and the atomic
 * outcome carries the result back. Each new Serve needs a fresh Create, because the thread closes
 * the pipe when it ends and the stop event stays set.
 */
#include "core/EncoderKeyPipe.h"

#include <process.h>

#include <atomic>
#include <cstring>

#include "core/Log.h"
#include "external/wire/ProxyChannelKey.h"

#include <bcrypt.h>

namespace {

EncoderKeyPipe::CreatedHook g_createdHook = nullptr;

// A stopped serving thread ends at once; this bounds the owner's wait anyway.
const DWORD kStopWaitMs = 5000;

}  // namespace

struct EncoderKeyPipe::State {
    FwHandle pipe;
    FwHandle stop;   // set by the owner: serving ends
    FwHandle child;  // the started process, watched for its end
    DWORD childId = 0;
    ProxyChannelKeyRecord record = {};
    DWORD limitMs = 0;
    DWORD begin = 0;
    int encoderId = 0;
    std::atomic<int> outcome{PENDING};

    // How one overlapped call on the pipe ended.
    enum Wait { DONE, STOPPED_WAIT, CHILD_GONE, TIMED_OUT_WAIT };
    struct Result {
        Wait wait;
        bool ok;
        DWORD bytes;
        DWORD error;
    };

    // Waits for the call that returned `started` (with its error) to end,
    // for the stop, the child's end or the limit. A call that did not end is
    // cancelled, and its cancellation awaited, before its buffer goes.
    Result Await(OVERLAPPED& overlapped, BOOL started)
    {
        Result result = {DONE, false, 0, 0};
        // A call that failed outright, or one that found a client already connected, queued
        // nothing: there is nothing to wait for or cancel, and the caller judges the error.
        if (!started && GetLastError() != ERROR_IO_PENDING) {
            result.error = GetLastError();
            return result;
        }
        // When several are signalled the lowest index wins, so a finished call counts even if the
        // child has ended or a stop was asked for.
        HANDLE waits[3] = {overlapped.hEvent, stop.Get(), child.Get()};
        // One limit spans the connect, the write and the final read. Unsigned subtraction survives
        // the tick count's wrap: begin 0xFFFFFF00 and now 0x100 give 512 ms spent, so a limit of
        // 5000 leaves 4488.
        const DWORD spent = GetTickCount() - begin;
        const DWORD left = spent < limitMs ? limitMs - spent : 0;
        const DWORD woke = started ? WAIT_OBJECT_0 : WaitForMultipleObjects(3, waits, FALSE, left);
        if (woke != WAIT_OBJECT_0) {
            CancelIo(pipe.Get());
            result.wait = woke == WAIT_OBJECT_0 + 1   ? STOPPED_WAIT
                          : woke == WAIT_OBJECT_0 + 2 ? CHILD_GONE
                                                      : TIMED_OUT_WAIT;
        }
        result.ok = GetOverlappedResult(pipe.Get(), &overlapped, &result.bytes, woke != WAIT_OBJECT_0) != FALSE;
        result.error = result.ok ? 0 : GetLastError();
        return result;
    }

    Outcome Serve()
    {
        FwHandle event(CreateEventW(NULL, TRUE, FALSE, NULL));
        if (!event) {
            Log(1, L"Encoder proxy id:%d: its channel key cannot be served (error %lu)\n", encoderId, GetLastError());
            return FAILED;
        }
        OVERLAPPED overlapped = {};
        overlapped.hEvent = event.Get();

        // A client may have connected before this call: that is a connection too.
        Result connect = Await(overlapped, ConnectNamedPipe(pipe.Get(), &overlapped));
        if (connect.wait == DONE && !connect.ok && connect.error == ERROR_PIPE_CONNECTED)
            connect.ok = true;
        if (connect.wait == STOPPED_WAIT)
            return STOPPED;
        if (connect.wait == CHILD_GONE) {
            Log(1, L"Encoder proxy id:%d ended before it asked for its channel key\n", encoderId);
            return CHILD_ENDED;
        }
        if (connect.wait == TIMED_OUT_WAIT) {
            Log(1, L"Encoder proxy id:%d did not ask for its channel key within %lu ms\n", encoderId, limitMs);
            return TIMED_OUT;
        }
        if (!connect.ok) {
            Log(1, L"Encoder proxy id:%d: the pipe of its channel key failed (error %lu)\n", encoderId, connect.error);
            return FAILED;
        }

        ULONG client = 0;
        // The id still names the child here even if it has ended: State's open handle keeps
        // Windows from reusing it.
        if (!GetNamedPipeClientProcessId(pipe.Get(), &client) || client != childId) {
            Log(1,
                L"Encoder proxy id:%d: process %lu, not the encoder process %lu, asked for its channel key; it was "
                L"given none, and the pipe is closed\n",
                encoderId, client, childId);
            DisconnectNamedPipe(pipe.Get());
            return STRANGER;
        }

        ResetEvent(event.Get());
        const Result write = Await(overlapped, WriteFile(pipe.Get(), &record, sizeof record, NULL, &overlapped));
        if (write.wait == STOPPED_WAIT)
            return STOPPED;
        // A short write counts as a failure, and so does running out of time here: TIMED_OUT is
        // kept for a client that never connected.
        if (write.wait != DONE || !write.ok || write.bytes != sizeof record) {
            Log(1, L"Encoder proxy id:%d: its channel key could not be written (error %lu)\n", encoderId, write.error);
            return write.wait == CHILD_GONE ? CHILD_ENDED : FAILED;
        }

        // The pipe stays open until the process has read the key and closed
        // its end (the read then fails), or the limit passes.
        ResetEvent(event.Get());
        char unused = 0;
        // The result is ignored: the key is already written, so a stop, the child's end or the
        // limit still counts as SERVED.
        Await(overlapped, ReadFile(pipe.Get(), &unused, 1, NULL, &overlapped));
        return SERVED;
    }
};

EncoderKeyPipe::EncoderKeyPipe(int encoderId) : m_nEncoderId(encoderId) {}

EncoderKeyPipe::~EncoderKeyPipe()
{
    Stop();
}

void EncoderKeyPipe::SetCreatedHook(CreatedHook hook)
{
    g_createdHook = hook;
}

bool EncoderKeyPipe::Create()
{
    Stop();
    // Dropped first, so that a Create that fails leaves no state and Serve refuses to run.
    m_state.reset();
    // 16 random bytes in the name: nobody can make the pipe first, or find
    // it, without reading our processes' command lines.
    unsigned char random[16] = {};
    // BCryptGenRandom returns a status and does not report through GetLastError, so an error is
    // set for the caller.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        SetLastError(ERROR_INTERNAL_ERROR);
        return false;
    }
    CString name;
    name.Format(L"%s%08lx-", PROXY_KEY_PIPE_PREFIX, GetCurrentProcessId());
    for (unsigned char byte : random) {
        CString pair;
        pair.Format(L"%02x", byte);
        name += pair;
    }
    std::shared_ptr<State> state(new State());
    state->encoderId = m_nEncoderId;
    state->pipe.Reset(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                       sizeof(ProxyChannelKeyRecord), sizeof(ProxyChannelKeyRecord), 0, NULL));
    if (!state->pipe)
        return false;
    state->stop.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    if (!state->stop)
        return false;
    // Name and state are stored only once both handles exist; the hook then sees a pipe that a
    // client can already open.
    m_strName = name;
    m_state = state;
    if (g_createdHook != nullptr)
        g_createdHook(m_strName);
    return true;
}

CString EncoderKeyPipe::CommandLineSwitch() const
{
    return CString(PROXY_KEY_PIPE_SWITCH) + m_strName;
}

bool EncoderKeyPipe::Serve(HANDLE child, DWORD childId, uint64_t key, DWORD limitMs)
{
    if (!m_state || m_hThread) {
        SetLastError(ERROR_INVALID_STATE);
        return false;
    }
    State& state = *m_state;
    // State gets its own handle, so the caller may close its one while the thread still waits;
    // SYNCHRONIZE is all a wait needs.
    if (!DuplicateHandle(GetCurrentProcess(), child, GetCurrentProcess(), state.child.Receive(), SYNCHRONIZE, FALSE, 0))
        return false;
    state.childId = childId;
    memcpy(state.record.szMagic, PROXY_CHANNEL_KEY_MAGIC, sizeof state.record.szMagic);
    state.record.nKey = key;
    state.limitMs = limitMs;
    state.begin = GetTickCount();
    // The thread gets its own reference on the heap. If it cannot start, this pointer frees the
    // reference; once it runs, ServeThread does.
    std::unique_ptr<std::shared_ptr<State>> held(new std::shared_ptr<State>(m_state));
    m_hThread.Reset(
        reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &EncoderKeyPipe::ServeThread, held.get(), 0, NULL)));
    if (!m_hThread)
        return false;
    held.release();
    return true;
}

unsigned __stdcall EncoderKeyPipe::ServeThread(void* held)
{
    std::unique_ptr<std::shared_ptr<State>> state(static_cast<std::shared_ptr<State>*>(held));
    State& served = **state;
    const Outcome outcome = served.Serve();
    // Closed before the outcome is published: whoever reads something other than PENDING knows the
    // pipe is gone.
    served.pipe.Reset();
    served.outcome.store(outcome);
    return 0;
}

void EncoderKeyPipe::Stop()
{
    // Does nothing without a thread, so Create and the destructor can call it at any time. After a
    // timed-out wait the thread keeps State alive through its own reference.
    if (m_hThread) {
        SetEvent(m_state->stop.Get());
        if (WaitForSingleObject(m_hThread.Get(), kStopWaitMs) != WAIT_OBJECT_0)
            Log(1, L"Encoder proxy id:%d: serving its channel key did not stop within %lu ms\n", m_nEncoderId,
                kStopWaitMs);
        m_hThread.Reset();
    }
}

// PENDING also covers the time after the key is written, until the process closes its end or the
// limit passes.
EncoderKeyPipe::Outcome EncoderKeyPipe::GetOutcome() const
{
    return m_state ? static_cast<Outcome>(m_state->outcome.load()) : PENDING;
}
