// The main window's answers during a conversion run.
//   runstall_driver PROGRAM_FOLDER FILES_FOLDER N
//       starts the program of the folder (its Settings.ini names the output
//       folder and the task count), drops the first N files of the folder
//       (f0000.mp4, f0001.mp4, ...) on its main window, presses Start and,
//       until the box that ends the run comes, asks the main window every
//       100 ms whether it answers (WM_NULL sent from this process, waited
//       for as long as it takes). Then answers the box and closes the program.
// Prints "figure longest_stall SECONDS" (the longest wait for one answer),
// "figure stalls_over_half_second COUNT", "figure run SECONDS" and, for the
// longest stall, where in the run it came. The program's log window, which
// waits for nothing, is asked alike: its figures ("log_window_...") are what
// the loaded machine and Wine's server alone cost an answer.
// With RUNSTALL_TRACE=1 in the environment, the main window's thread is
// stopped for a moment every 100 ms of a wait over half a second and its
// stack is printed ("trace" lines: module and offset), to find what it waits on.
#include <windows.h>

#include <dbghelp.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchFiles.h"
#include "core/StackWalkStart.h"
#include "tests/e2e/E2eDriver.h"

namespace {

const int kStartButton = 1031;
const DWORD kSampleMs = 100;

// Asks the window every kSampleMs until told to end; keeps the longest wait
// for an answer and when it began.
struct Sampler {
    HWND window = NULL;
    double runStart = 0;
    std::atomic<bool> done{false};
    std::atomic<double> pendingSince{0};  // when the unanswered message was sent; 0: none
    double longest = 0, longestAt = 0;
    int overHalf = 0, samples = 0, unanswered = 0;

    static DWORD WINAPI Thread(void* self)
    {
        static_cast<Sampler*>(self)->Run();
        return 0;
    }

    void Run()
    {
        while (!done.load()) {
            const double sent = BenchNow();
            pendingSince.store(sent);
            DWORD_PTR result = 0;
            // No SMTO_ABORTIFHUNG: a window that has not looked at its queue
            // for a while is exactly what is measured.
            if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &result))
                ++unanswered;
            const double took = BenchNow() - sent;
            pendingSince.store(0);
            ++samples;
            if (took > 0.5)
                ++overHalf;
            if (took > longest) {
                longest = took;
                longestAt = sent - runStart;
            }
            const double next = sent + kSampleMs / 1000.0;
            const double now = BenchNow();
            if (next > now)
                Sleep(static_cast<DWORD>((next - now) * 1000));
        }
    }
};

// Stops the window's thread for a moment and walks its stack while a wait
// for its answer lasts over half a second.
struct StallTracer {
    Sampler* sampler = nullptr;
    HANDLE process = NULL, thread = NULL;
    std::atomic<bool> done{false};
    std::map<std::string, int> innermost;  // the first frame of the program's own modules, per sample
    int traces = 0;

    static DWORD WINAPI Thread(void* self)
    {
        static_cast<StallTracer*>(self)->Run();
        return 0;
    }

    std::string Frame(DWORD64 address)
    {
        IMAGEHLP_MODULEW64 module = {};
        module.SizeOfStruct = sizeof(module);
        char text[512];
        if (SymGetModuleInfoW64(process, address, &module)) {
            char name[64];
            WideCharToMultiByte(CP_UTF8, 0, module.ModuleName, -1, name, sizeof(name), nullptr, nullptr);
            std::snprintf(text, sizeof(text), "%s+0x%llx", name,
                          static_cast<unsigned long long>(address - module.BaseOfImage));
        } else {
            std::snprintf(text, sizeof(text), "?0x%llx", static_cast<unsigned long long>(address));
        }
        return text;
    }

    void Trace(double stallStart)
    {
        if (SuspendThread(thread) == static_cast<DWORD>(-1))
            return;
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_FULL;
        std::string line;
        std::string own;
        if (GetThreadContext(thread, &context)) {
            STACKFRAME64 frame = StackWalkStart(context);
            for (int depth = 0; depth < 40; ++depth) {
                if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, &context, nullptr,
                                 SymFunctionTableAccess64, SymGetModuleBase64, nullptr) ||
                    frame.AddrPC.Offset == 0)
                    break;
                const std::string f = Frame(frame.AddrPC.Offset);
                line += " " + f;
                if (own.empty() &&
                    (_strnicmp(f.c_str(), "movalto+", 8) == 0 || _strnicmp(f.c_str(), "foxsdku32w+", 11) == 0 ||
                     _strnicmp(f.c_str(), "skinmagic+", 10) == 0))
                    own = f;
            }
        }
        ResumeThread(thread);
        ++traces;
        ++innermost[own.empty() ? std::string("(none)") : own];
        std::printf("trace %.1f +%.2f:%s\n", stallStart - sampler->runStart, BenchNow() - stallStart, line.c_str());
    }

    void Run()
    {
        double lastTraced = 0;
        while (!done.load()) {
            Sleep(50);
            const double since = sampler->pendingSince.load();
            const double now = BenchNow();
            if (since != 0 && now - since > 0.5 && now - lastTraced >= 0.1) {
                SymRefreshModuleList(process);
                Trace(since);
                lastTraced = BenchNow();
            }
        }
    }
};

int RunAndSample(std::wstring folder, const std::vector<std::wstring>& files)
{
    if (folder.back() != L'\\')
        folder += L'\\';
    e2e::Process app;
    if (!app.Start(folder + L"Movalto.exe")) {
        std::fprintf(stderr, "runstall: cannot start the program\n");
        return 1;
    }
    HWND main = e2e::WaitTopLevel(app.Id(), L"#32770", e2e::kStartLimitMs);
    if (main == NULL) {
        std::fprintf(stderr, "runstall: no main window\n");
        app.Kill();
        return 1;
    }
    const int n = static_cast<int>(files.size());
    e2e::DropFiles(main, files);
    if (!e2e::WaitFor([&] { return e2e::RowCount(main) >= n; }, 600000, 50)) {
        std::fprintf(stderr, "runstall: %d of %d rows\n", e2e::RowCount(main), n);
        app.Kill();
        return 1;
    }

    Sampler sampler, control;
    sampler.window = main;
    sampler.runStart = BenchNow();
    HANDLE thread = CreateThread(nullptr, 0, &Sampler::Thread, &sampler, 0, nullptr);
    control.window = FindWindowW(nullptr, L"VelmLogAPP");
    control.runStart = sampler.runStart;
    HANDLE controlThread =
        control.window != NULL ? CreateThread(nullptr, 0, &Sampler::Thread, &control, 0, nullptr) : NULL;
    StallTracer tracer;
    HANDLE tracerThread = NULL;
    if (GetEnvironmentVariableW(L"RUNSTALL_TRACE", nullptr, 0) > 0) {
        DWORD pid = 0;
        const DWORD tid = GetWindowThreadProcessId(main, &pid);
        tracer.sampler = &sampler;
        tracer.process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
        tracer.thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, tid);
        if (tracer.process && tracer.thread && SymInitializeW(tracer.process, nullptr, TRUE))
            tracerThread = CreateThread(nullptr, 0, &StallTracer::Thread, &tracer, 0, nullptr);
        else
            std::fprintf(stderr, "runstall: cannot trace the window's thread (%lu)\n", GetLastError());
    }
    // Start waits by itself for the adding of files to end.
    PostMessageW(GetDlgItem(main, kStartButton), BM_CLICK, 0, 0);
    e2e::RunProgress progress(main, {folder}, {folder + L"Log\\"});
    HWND box = NULL;
    const bool ended =
        e2e::WaitWhileRunProgresses(progress, [&] { return (box = e2e::FindMessageBox(app.Id())) != NULL; });
    const double runSeconds = BenchNow() - sampler.runStart;
    sampler.done.store(true);
    control.done.store(true);
    tracer.done.store(true);
    for (HANDLE h : {thread, controlThread, tracerThread}) {
        if (h != NULL) {
            WaitForSingleObject(h, 600000);
            CloseHandle(h);
        }
    }
    if (!ended) {
        std::fprintf(stderr, "runstall: the run made no progress for %lu ms; its rows:\n%s\n", progress.QuietMs(),
                     progress.Rows().c_str());
        app.Kill();
        return 1;
    }
    const std::wstring text = e2e::AnswerBox(box, IDOK);
    e2e::EndFolderWindows(app.Id());
    std::printf("runstall: %d items; the run ended with \"%s\"\n", n, e2e::Narrow(text).c_str());
    std::printf("runstall: %d samples, %d unanswered; the longest stall began %.1f s into the run\n", sampler.samples,
                sampler.unanswered, sampler.longestAt);
    std::printf("figure longest_stall %.3f\nfigure stalls_over_half_second %d\nfigure run %.1f\n", sampler.longest,
                sampler.overHalf, runSeconds);
    if (control.window != NULL)
        std::printf("figure log_window_longest_stall %.3f\nfigure log_window_stalls_over_half_second %d\n",
                    control.longest, control.overHalf);
    if (tracerThread != NULL) {
        std::printf("runstall: %d traces; the program's innermost frame in them:\n", tracer.traces);
        for (const auto& [frame, count] : tracer.innermost)
            std::printf("innermost %d %s\n", count, frame.c_str());
        SymCleanup(tracer.process);
    }
    for (HANDLE h : {tracer.process, tracer.thread})
        if (h != NULL)
            CloseHandle(h);
    std::fflush(stdout);

    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        closed = app.WaitExit(2000);
    }
    if (!closed) {
        std::fprintf(stderr, "runstall: the program did not end; ended it\n");
        app.Kill();
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4 || _wtoi(argv[3]) <= 0) {
        std::fprintf(stderr, "usage: runstall_driver PROGRAM_FOLDER FILES_FOLDER N\n");
        return 2;
    }
    return RunAndSample(argv[1], BenchNumberedFiles(argv[2], _wtoi(argv[3])));
}
