// Starts a program and times it to its first shown main window, then closes it.
//   startup_bench_driver [--since UNIX_SECONDS] CLASS [CHILD_ID] -- COMMAND_LINE
// CLASS is the main window's class; CHILD_ID (optional) a control the main
// window holds, so that another window of that class does not count. Without
// --since the clock starts just before the process is created; with it, at
// that Unix time (the shell's, taken before a cold Wine started this driver).
// Prints "figure start SECONDS" for bench/pair.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The shown main window of the process, or NULL. The class is matched by the
// system in one request: a search that asked about every top-level window
// each millisecond kept the Wine server busy, which a program that makes many
// windows (and so many requests of its own) paid for more than one that makes
// a few.
HWND FindMain(DWORD process, const wchar_t* cls, int child)
{
    for (HWND hwnd = FindWindowExW(NULL, NULL, cls, NULL); hwnd != NULL; hwnd = FindWindowExW(NULL, hwnd, cls, NULL)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid != process || !IsWindowVisible(hwnd))
            continue;
        if (child != 0 && GetDlgItem(hwnd, child) == NULL)
            continue;
        return hwnd;
    }
    return NULL;
}

double UnixNow()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return (double(t.QuadPart) - 116444736000000000.0) / 1e7;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int i = 1;
    double since = 0;
    if (i + 1 < argc && lstrcmpW(argv[i], L"--since") == 0) {
        since = _wtof(argv[i + 1]);
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: startup_bench_driver [--since UNIX_SECONDS] CLASS [CHILD_ID] -- COMMAND_LINE\n");
        return 2;
    }
    const wchar_t* cls = argv[i++];
    int child = 0;
    if (i < argc && lstrcmpW(argv[i], L"--") != 0)
        child = _wtoi(argv[i++]);
    if (i >= argc || lstrcmpW(argv[i], L"--") != 0) {
        std::fprintf(stderr, "startup_bench_driver: -- COMMAND_LINE missing\n");
        return 2;
    }
    std::wstring line;
    for (++i; i < argc; ++i) {
        if (!line.empty())
            line += L' ';
        line += L'"';
        line += argv[i];
        line += L'"';
    }
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(0);

    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "startup_bench_driver: cannot start the program, error %lu\n", GetLastError());
        return 1;
    }
    HWND found = NULL;
    const DWORD limit = GetTickCount();
    for (;;) {
        found = FindMain(pi.dwProcessId, cls, child);
        if (found != NULL)
            break;
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0 || GetTickCount() - limit > 60000) {
            std::fprintf(stderr, "startup_bench_driver: no main window\n");
            TerminateProcess(pi.hProcess, 1);
            return 1;
        }
    }
    QueryPerformanceCounter(&t1);
    const double seconds = since > 0 ? UnixNow() - since : double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
    std::printf("figure start %.4f\n", seconds);
    std::fflush(stdout);

    // Closed as a user would; a program that does not end is ended.
    bool ended = false;
    for (int n = 0; n < 15 && !ended; ++n) {
        PostMessageW(found, WM_CLOSE, 0, 0);
        ended = WaitForSingleObject(pi.hProcess, 2000) == WAIT_OBJECT_0;
    }
    if (!ended) {
        std::fprintf(stderr, "startup_bench_driver: the program did not end; ended it\n");
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
