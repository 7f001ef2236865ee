// The time a click on Start takes to put a run under way.
//   dvdstart_driver PROGRAM_FOLDER FILE
//       starts the program of the folder (its Settings.ini names the output
//       folder and the profile), drops FILE on its main window and waits
//       until it is listed and added, clicks Start and waits until the log
//       says "Start Convert Process" (the checks of Start are done and the
//       run begins). Then stops the run, answers the box that ends it and
//       closes the program.
// Prints "figure start SECONDS": from the click to that line in the log file.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/BenchClock.h"
#include "tests/e2e/E2eDriver.h"

namespace {

const int kStartButton = 1031;
const DWORD kLimitMs = 600000;

// The log file's text, its ASCII letters (it is UTF-16 or UTF-8).
std::string LogText(const std::wstring& folder)
{
    std::string text;
    for (char c : e2e::ProgramLog(folder))
        if (c != 0)
            text += c;
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "dvdstart_driver PROGRAM_FOLDER FILE\n");
        return 2;
    }
    std::wstring folder = argv[1];
    if (folder.back() != L'\\')
        folder += L'\\';
    e2e::Process app;
    if (!app.Start(folder + L"Movalto.exe")) {
        std::fprintf(stderr, "dvdstart: cannot start the program\n");
        return 1;
    }
    HWND main = e2e::WaitTopLevel(app.Id(), L"#32770", e2e::kStartLimitMs);
    if (main == NULL) {
        std::fprintf(stderr, "dvdstart: no main window\n");
        app.Kill();
        return 1;
    }
    e2e::DropFiles(main, {argv[2]});
    // Listed, and the adding over: the loading box gone (it holds the main
    // window disabled) and a moment for the adding's thread to end. Start
    // would wait for it, within the figure.
    if (!e2e::WaitFor(
            [&] {
                return e2e::RowCount(main) >= 1 && IsWindowEnabled(main) &&
                       LogText(folder).find("Add File:") != std::string::npos;
            },
            kLimitMs, 20)) {
        std::fprintf(stderr, "dvdstart: the file was not added\n");
        app.Kill();
        return 1;
    }
    Sleep(1000);
    const double clicked = BenchNow();
    PostMessageW(GetDlgItem(main, kStartButton), BM_CLICK, 0, 0);
    double started = 0;
    if (!e2e::WaitFor(
            [&] {
                if (LogText(folder).find("Start Convert Process") == std::string::npos)
                    return false;
                started = BenchNow();
                return true;
            },
            kLimitMs, 5)) {
        std::fprintf(stderr, "dvdstart: no run began within %lu s\n", kLimitMs / 1000);
        app.Kill();
        return 1;
    }
    std::printf("figure start %.3f\n", started - clicked);
    std::fflush(stdout);

    // The run is on once Start is the Stop button again; a run that ends by
    // itself first ends with its box all the same.
    e2e::WaitFor(
        [&] {
            return LogText(folder).find("Current Version:") != std::string::npos &&
                   IsWindowEnabled(GetDlgItem(main, kStartButton));
        },
        kLimitMs, 20);
    e2e::PostCommand(main, kStartButton);
    const std::wstring box = e2e::AnswerMessageBox(app.Id(), kLimitMs);
    e2e::EndFolderWindows(app.Id());
    std::printf("dvdstart: the run ended with \"%s\"\n", e2e::Narrow(box).c_str());
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        closed = app.WaitExit(2000);
    }
    if (!closed) {
        std::fprintf(stderr, "dvdstart: the program did not end; ended it\n");
        app.Kill();
        return 1;
    }
    return 0;
}
