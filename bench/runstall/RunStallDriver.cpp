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
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchFiles.h"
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
            DWORD_PTR result = 0;
            // No SMTO_ABORTIFHUNG: a window that has not looked at its queue
            // for a while is exactly what is measured.
            if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &result))
                ++unanswered;
            const double took = BenchNow() - sent;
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
    // Start waits by itself for the adding of files to end.
    PostMessageW(GetDlgItem(main, kStartButton), BM_CLICK, 0, 0);
    e2e::RunProgress progress(main, {folder}, {folder + L"Log\\"});
    HWND box = NULL;
    const bool ended =
        e2e::WaitWhileRunProgresses(progress, [&] { return (box = e2e::FindMessageBox(app.Id())) != NULL; });
    const double runSeconds = BenchNow() - sampler.runStart;
    sampler.done.store(true);
    control.done.store(true);
    for (HANDLE h : {thread, controlThread}) {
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
