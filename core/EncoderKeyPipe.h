// EncoderKeyPipe: hands one encoder process the key of its channel with the
// program (external/wire/ProxyChannelKey.h) on a named pipe that is served
// to that process only.
//
// The pipe is made before the process starts, under a new unguessable name,
// with one instance and refusing a name that exists already, so nobody can
// serve the process in our place. The key is written only after the client
// that connected is known to be the started process; anyone else who comes
// first gets nothing and the pipe is closed, which leaves the process without
// its key: it ends, and its start fails as any other does. Serving runs on a
// thread of its own, so processes started together each get theirs while the
// pool waits for their windows, and every wait of it is bounded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "framework/framework.h"

class EncoderKeyPipe {
public:
    enum Outcome {
        PENDING,      // not served yet
        SERVED,       // the key was written to the started process
        STRANGER,     // another process connected first: it got nothing
        CHILD_ENDED,  // the process ended before it connected
        TIMED_OUT,    // the process did not connect within the limit
        STOPPED,      // the owner stopped serving first
        FAILED,       // a pipe call failed
    };

    explicit EncoderKeyPipe(int encoderId);
    // Stops serving (within a bound) and closes the pipe.
    ~EncoderKeyPipe();
    EncoderKeyPipe(const EncoderKeyPipe&) = delete;
    EncoderKeyPipe& operator=(const EncoderKeyPipe&) = delete;

    // Makes the pipe under a new name; false, with the error set, when it
    // cannot be made.
    bool Create();
    // What goes at the end of the process's command line.
    CString CommandLineSwitch() const;
    const CString& GetName() const { return m_strName; }
    // Serves `key` to the process `childId` only (`child`: its handle, which
    // is watched for its end), for at most limitMs from now.
    bool Serve(HANDLE child, DWORD childId, uint64_t key, DWORD limitMs);
    // Ends the serving; waits, within a bound, until it has ended.
    void Stop();
    Outcome GetOutcome() const;

    // Test seam: called with the pipe's name as soon as the pipe exists,
    // before any process is started for it.
    typedef void (*CreatedHook)(const wchar_t* pipeName);
    static void SetCreatedHook(CreatedHook hook);

private:
    struct State;
    static unsigned __stdcall ServeThread(void* state);

    int m_nEncoderId;
    CString m_strName;
    // Shared with the serving thread, which may outlive a bounded stop.
    std::shared_ptr<State> m_state;
    FwHandle m_hThread;
};
