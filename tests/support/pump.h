// Bounded message pumping for tests: never a blind sleep, always a limit.
#pragma once

#include <windows.h>

#include <functional>

namespace testsupport {

// Dispatches this thread's messages until `done` holds or `timeoutMs` has
// passed. Returns whether it held. The predicate is checked before the first
// wait and after every message.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Dispatches what is queued now (and what that produces) until the queue is
// empty, at most `limit` messages. Returns the number dispatched.
int PumpPending(int limit = 10000);

// Dispatches messages for `ms` milliseconds: for tests whose condition is
// that something does NOT happen within a spell of quiet.
void PumpFor(DWORD ms);

// Waits for a handle (a thread, an event) while dispatching this thread's
// messages, so that cross-thread sends to our windows are served. Returns
// whether it was signalled within the limit.
bool WaitPumping(HANDLE handle, DWORD timeoutMs = 5000);

}  // namespace testsupport
