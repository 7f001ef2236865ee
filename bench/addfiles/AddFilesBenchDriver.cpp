// Adding files: the program against the encoder process's own probe.
//   addfiles_bench_driver add PROGRAM_FOLDER FILES_FOLDER N|all
//       starts the program of the folder, drops the first N files of the
//       folder (f0000.mp4, f0001.mp4, ...), or with "all" every file of the
//       folder in the order of their names, on its main window and times the
//       drop to the last row of the list, then closes the program
//   addfiles_bench_driver probe PROGRAM_FOLDER FILES_FOLDER N|all
//       starts EncoderProxy.exe of the folder as the program does (hello
//       included) and has it probe the same files one after another, as the
//       program's add-files thread does
// Both print "figure add SECONDS" and "figure per_file SECONDS"; "add" also
// prints the time of the first and of the last 10 % of the rows
// ("first_tenth", "last_tenth"): flat adding gives them alike.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "external/encoderproxy/tests/ProxyHarness.h"
#include "bench/BenchClock.h"
#include "bench/BenchFiles.h"
#include "tests/e2e/E2eDriver.h"

namespace {

// Every file of the folder (no subfolders), in the order of their names.
std::vector<std::wstring> AllFiles(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> paths;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return paths;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(folder + found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(paths.begin(), paths.end());
    return paths;
}

int Add(std::wstring folder, const std::vector<std::wstring>& files)
{
    if (folder.back() != L'\\')
        folder += L'\\';
    e2e::Process app;
    if (!app.Start(folder + L"Movalto.exe")) {
        std::fprintf(stderr, "addfiles: cannot start the program\n");
        return 1;
    }
    HWND main = e2e::WaitTopLevel(app.Id(), L"#32770", e2e::kStartLimitMs);
    if (main == NULL) {
        std::fprintf(stderr, "addfiles: no main window\n");
        return 1;
    }
    // What starts with the window (the log process, its handshake) is
    // left to settle: the drop is timed on its own.
    e2e::WaitFor([] { return false; }, 1000);
    const int n = static_cast<int>(files.size());
    const int tenth = n / 10 > 0 ? n / 10 : 1;
    const double start = BenchNow();
    e2e::DropFiles(main, files);
    double firstTenth = 0, lastTenthStart = 0, end = 0;
    const double limit = start + 600;
    for (;;) {
        const int rows = e2e::RowCount(main);
        const double t = BenchNow();
        if (firstTenth == 0 && rows >= tenth)
            firstTenth = t;
        if (lastTenthStart == 0 && rows >= n - tenth)
            lastTenthStart = t;
        if (rows >= n) {
            end = t;
            break;
        }
        if (t > limit || !app.IsRunning()) {
            std::fprintf(stderr, "addfiles: %d of %d rows\n", rows, n);
            app.Kill();
            return 1;
        }
        Sleep(5);
    }
    std::printf("figure add %.4f\nfigure per_file %.6f\nfigure first_tenth %.4f\nfigure last_tenth %.4f\n", end - start,
                (end - start) / n, firstTenth - start, end - lastTenthStart);
    std::fflush(stdout);
    // The window ignores a close while the adding thread still ends.
    bool ended = false;
    for (int i = 0; i < 30 && !ended; ++i) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        ended = app.WaitExit(2000);
    }
    if (!ended) {
        std::fprintf(stderr, "addfiles: the program did not end; ended it\n");
        app.Kill();
    }
    return 0;
}

int Probe(const std::wstring& folder, const std::vector<std::wstring>& files)
{
    // The harness starts EncoderProxy.exe of MOVALTO_DIST_DIR (run.sh sets
    // it to the program folder).
    const double start = BenchNow();
    ProxyHarness proxy;
    std::string why;
    if (!proxy.Start(0, &why)) {
        std::fprintf(stderr, "addfiles: %s\n", why.c_str());
        return 1;
    }
    std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
    for (const std::wstring& file : files) {
        memset(cmd.get(), 0, sizeof(ProxyCommand));
        cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
        SetText(cmd->checkMedia.szMediaFile, file);
        SetText(cmd->checkMedia.szOutputFolder, folder + L"out\\");
        proxy.Send(*cmd);
        ProxyCommand reply = {};
        ProxyHarness::Wait w = proxy.WaitFor(
            [](const ProxyCommand& r) {
                return r.nEventType == PROXY_REPLY_MEDIA_INFO || r.nEventType == PROXY_REPLY_EXCEPTION;
            },
            120000, &reply);
        if (w != ProxyHarness::Wait::Got || reply.nEventType != PROXY_REPLY_MEDIA_INFO) {
            std::fprintf(stderr, "addfiles: no media information for %s\n", Narrow(file).c_str());
            return 1;
        }
        // What each file is listed as, for a reading of the figures.
        if (GetEnvironmentVariableW(L"ADDFILES_SHOW_LENGTHS", nullptr, 0) != 0)
            std::fprintf(stderr, "listed %s: %.3f s\n", Narrow(file).c_str(), reply.mediaInfo.dDuration);
    }
    const double end = BenchNow();
    const int n = static_cast<int>(files.size());
    std::printf("figure add %.4f\nfigure per_file %.6f\n", end - start, (end - start) / n);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool all = argc == 5 && lstrcmpW(argv[4], L"all") == 0;
    if (argc != 5 || (!all && _wtoi(argv[4]) <= 0)) {
        std::fprintf(stderr, "usage: addfiles_bench_driver add|probe PROGRAM_FOLDER FILES_FOLDER N|all\n");
        return 2;
    }
    const std::vector<std::wstring> files = all ? AllFiles(argv[3]) : BenchNumberedFiles(argv[3], _wtoi(argv[4]));
    if (files.empty()) {
        std::fprintf(stderr, "addfiles_bench_driver: no files in the folder\n");
        return 2;
    }
    std::wstring folder = argv[2];
    if (folder.back() != L'\\')
        folder += L'\\';
    if (lstrcmpW(argv[1], L"add") == 0)
        return Add(folder, files);
    if (lstrcmpW(argv[1], L"probe") == 0)
        return Probe(folder, files);
    std::fprintf(stderr, "addfiles_bench_driver: add or probe\n");
    return 2;
}
