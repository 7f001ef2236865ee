/*
 * Pumps the calling thread's messages until a condition holds or the time runs out, and runs a
 * function on a second thread while the caller keeps pumping. The worker reads a structure on the
 * caller's stack, so the caller may not return before the worker has ended.
 */
#include "framework/tests/wnd_probe.h"

#include <process.h>

#include <cstdlib>

namespace wndtest {

namespace {
struct ThreadCall {
    void (*body)(void*);
    void* context;
};

unsigned __stdcall ThreadMain(void* raw)
{
    ThreadCall* call = static_cast<ThreadCall*>(raw);
    call->body(call->context);
    return 0;
}
}  // namespace

bool PumpFramework(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (!done()) {
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessageW has already removed the WM_QUIT, so it is posted again; otherwise an
            // outer loop on this thread would never see it.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            FwProcessMessage(msg);
            continue;
        }
        // The wait is cut into slices of at most 50 ms, so a condition that changes without a
        // message is still noticed; with 20 ms left it waits 20.
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return done();
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now < 50 ? deadline - now : 50),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

bool RunOnThread(void (*body)(void*), void* context, DWORD timeoutMs)
{
    ThreadCall call{body, context};
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadMain, &call, 0, nullptr));
    if (thread == nullptr)
        return false;
    const bool done = testsupport::WaitPumping(thread, timeoutMs);
    if (!done)
        ADD_FAILURE() << "worker thread did not finish within " << timeoutMs << " ms";
    // The thread uses `call` until it ends: never leave it running. A worker
    // stuck for another minute ends the program rather than the run.
    if (!done && !testsupport::WaitPumping(thread, 60000))
        std::abort();
    ::CloseHandle(thread);
    return done;
}

}  // namespace wndtest
