// Holds the first folder watcher that a change wakes until the test lets it
// go, so that stopping it runs out of time, and tells when it has ended.
// Meanwhile stops are given a short limit.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "shellctl/WatcherThreads.h"
#include "tests/support/pump.h"

namespace shelltest {

class HeldWatcher {
public:
    HeldWatcher() : m_savedLimit(g_watcherStopLimit.load())
    {
        State& state = Shared();
        state.taken = false;
        ::ResetEvent(state.held);
        ::ResetEvent(state.release);
        g_watcherStopLimit = 300;
        g_watcherWoken = &Woken;
    }
    ~HeldWatcher()
    {
        Release();
        g_watcherWoken = nullptr;
        g_watcherStopLimit = m_savedLimit;
        State& state = Shared();
        if (state.thread != nullptr) {
            ::WaitForSingleObject(state.thread, 10000);
            ::CloseHandle(state.thread);
            state.thread = nullptr;
        }
    }
    HeldWatcher(const HeldWatcher&) = delete;
    HeldWatcher& operator=(const HeldWatcher&) = delete;

    // Pumps this thread's messages (a list's watcher asks its list for the
    // folder) until a watcher is held; `poke` runs every 200 ms meanwhile to
    // make a change.
    template <class Poke>
    bool WaitHeld(Poke poke, DWORD limit = 10000)
    {
        ULONGLONG next = 0;
        return testsupport::PumpUntil(
            [&] {
                if (::WaitForSingleObject(Shared().held, 0) == WAIT_OBJECT_0)
                    return true;
                if (::GetTickCount64() >= next) {
                    poke();
                    next = ::GetTickCount64() + 200;
                }
                return false;
            },
            limit);
    }
    void Release() { ::SetEvent(Shared().release); }
    bool WaitEnded(DWORD limit = 10000)
    {
        return Shared().thread != nullptr && testsupport::WaitPumping(Shared().thread, limit);
    }

private:
    struct State {
        HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = nullptr;
        std::atomic<bool> taken{false};
    };
    // Outlives every test: a watcher may still be inside Woken at the end of one.
    static State& Shared()
    {
        static State* state = new State;
        return *state;
    }
    static void Woken()
    {
        State& state = Shared();
        if (state.taken.exchange(true))
            return;
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &state.thread,
                          SYNCHRONIZE, FALSE, 0);
        ::SetEvent(state.held);
        ::WaitForSingleObject(state.release, 30000);
    }

    DWORD m_savedLimit;
};

// Memory for a control that a test frees while its watcher may still run,
// to see afterwards whether anything wrote into it.
template <class Control>
class FreedStorage {
public:
    FreedStorage() : m_bytes(new unsigned char[sizeof(Control)]) {}
    ~FreedStorage() { delete[] m_bytes; }
    FreedStorage(const FreedStorage&) = delete;
    FreedStorage& operator=(const FreedStorage&) = delete;

    Control* Make() { return new (m_bytes) Control; }
    // Destroys the control and clears its memory.
    void Free(Control* control)
    {
        control->~Control();
        std::memset(m_bytes, 0, sizeof(Control));
    }
    bool StillClear() const
    {
        for (size_t i = 0; i < sizeof(Control); ++i)
            if (m_bytes[i] != 0)
                return false;
        return true;
    }

private:
    unsigned char* m_bytes;
};

// Closes and frees a control while its watcher is held, so that the stop
// runs out of time; then lets the watcher go on and checks that it ends
// without writing into the freed control.
template <class Control>
void ExpectHeldWatcherLeavesFreedControlAlone(HeldWatcher& held, FreedStorage<Control>& storage, Control* control)
{
    control->DestroyWindow();
    storage.Free(control);
    held.Release();
    EXPECT_TRUE(held.WaitEnded()) << "the watcher ends once it goes on";
    EXPECT_TRUE(storage.StillClear()) << "the watcher wrote into the control after it was freed";
    testsupport::PumpPending();
}

}  // namespace shelltest
