// CrashProbe.exe: a small program with the crash reporter and the real log
// process, made to fault on a worker thread as its command line asks:
// "divide" divides by zero, "overflow" recurses until the stack is nearly
// gone and overflows there.
// The crash tests start it in a copy of the program folder and read the log.
#include <process.h>

#include <cstring>

#include "app/CrashReporter.h"
#include "core/Log.h"
#include "framework/framework.h"

// Named in C so that the tests find them in the symbol table as they stand.
extern "C" __attribute__((noinline)) int CrashProbeDivide(int value)
{
    volatile int zero = 0;
    return value / zero;
}

// Recurses until only `left` bytes of the thread's stack remain, then raises
// the stack overflow there. Wine (8.0) cannot dispatch a real overflow here:
// it raises it on the last guard page, where the exception's record with the
// processor's whole register state no longer fits, and ends the thread
// without calling any handler. So the probe stops short of the guard pages
// and raises the code itself, with the stack nearly used up.
extern "C" __attribute__((noinline)) size_t CrashProbeRecurse(size_t depth, ULONG_PTR low, size_t left)
{
    volatile char pad[1024];
    pad[depth % sizeof pad] = static_cast<char>(depth);
    if (reinterpret_cast<ULONG_PTR>(&pad[0]) - low < left) {
        RaiseException(EXCEPTION_STACK_OVERFLOW, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return 0;
    }
    const size_t below = CrashProbeRecurse(depth + 1, low, left);
    return below + static_cast<size_t>(pad[(depth + 1) % sizeof pad]);
}

namespace {

// What the recursion leaves of the stack: above Wine's guard pages (12 KB)
// with room for the exception's dispatch, far less than the report needs.
const size_t kOverflowLeft = 32 * 1024;

void __cdecl FaultThread(void* what)
{
    if (strcmp(static_cast<const char*>(what), "overflow") == 0) {
        // The stack's reservation starts at its lowest address.
        MEMORY_BASIC_INFORMATION stack = {};
        VirtualQuery(&stack, &stack, sizeof stack);
        const ULONG_PTR low = reinterpret_cast<ULONG_PTR>(stack.AllocationBase);
        Log(0, L"[probe] recursed to %Iu\n", CrashProbeRecurse(0, low, kOverflowLeft));
    } else
        Log(0, L"[probe] divided: %d\n", CrashProbeDivide(7));
}

class CCrashProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        HWND window =
            CreateWindowExW(0, L"STATIC", L"CrashProbe", WS_POPUP, 0, 0, 10, 10, NULL, NULL, m_hInstance, NULL);
        if (window == NULL || !m_window.Attach(window))
            return FALSE;
        m_pMainWnd = &m_window;
        GetLogProcess().CreateEvents();
        if (!GetLogProcess().StartLogProcess(window) || !GetLogProcess().IsConnected())
            return FALSE;

        static const char* kWhat[] = {"divide", "overflow"};
        const wchar_t* line = m_lpCmdLine != nullptr ? m_lpCmdLine : L"";
        const char* what = wcsstr(line, L"overflow") != nullptr ? kWhat[1] : kWhat[0];
        Log(0, L"[probe] started; the worker will %hs\n", what);
        _beginthread(FaultThread, 0, const_cast<char*>(what));
        return TRUE;
    }

private:
    CWnd m_window;
};

CCrashProbeApp theApp;
CCrashReporter g_crashReporter;

}  // namespace
