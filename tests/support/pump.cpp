/*
 * Runs the calling thread's message loop for a limited time while a test waits for a condition, a
 * handle or a delay. PumpFor is built on PumpUntil, and WaitPumping on PumpPending. A WM_QUIT
 * taken from the queue is posted again and ends that round of pumping.
 */
#include "tests/support/pump.h"

namespace testsupport {

namespace {
void DispatchOne(MSG& msg)
{
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}
}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        MSG msg;
        bool any = false;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (msg.message == WM_QUIT) {
                // Keep the quit for whoever owns the outer loop.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                // The next peek would take the reposted quit out again, so the loop has to end
                // here.
                return done();
            }
            DispatchOne(msg);
            if (done())
                return true;
            // Checked after each message, so a queue that keeps refilling cannot outlast the
            // timeout.
            if (::GetTickCount64() >= deadline)
                return false;
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return done();
        if (!any) {
            // Waits are capped so that a condition that changes without a message is noticed: 120
            // ms left are waited as 50, 50 and 20.
            const DWORD wait = static_cast<DWORD>(deadline - now < 50 ? deadline - now : 50);
            ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }
}

int PumpPending(int limit)
{
    int count = 0;
    MSG msg;
    while (count < limit && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchOne(msg);
        ++count;
    }
    return count;
}

void PumpFor(DWORD ms)
{
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    // The condition ends the wait; the extra second keeps the timeout from coming first.
    PumpUntil([&] { return ::GetTickCount64() >= deadline; }, ms + 1000);
}

bool WaitPumping(HANDLE handle, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        // The times are unsigned, so past the deadline the difference would wrap to a huge value.
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD r = ::MsgWaitForMultipleObjectsEx(1, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0)
            return true;
        // With one handle, WAIT_OBJECT_0 + 1 reports waiting messages; a timeout or a failed wait
        // ends here.
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        PumpPending();
    }
}

}  // namespace testsupport
