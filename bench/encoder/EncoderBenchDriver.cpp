// Starts one encoder process per clip through the program's own pool
// (EncoderProxyPool::StartEncoderProxies, as a conversion run does), sends
// each a convert command, and waits until every task has ended.
//   encoder_bench_driver [--original WIDTHxHEIGHT] THREADS SOURCE OUTPUT [SOURCE OUTPUT ...]   (Windows paths)
//   encoder_bench_driver --hold
// --hold keeps a hidden window until its input ends: Wine's desktop process
// then stays up between the runs, as it does beside the program's window.
// The settings match the ffmpeg command in run.sh; with --original, the one in
// original.sh: the MP4 H.264 profile's defaults at its "Original" size, as the
// program sends them for a source of that size (picture and frame at the
// source's own size, its frame rate kept, 1,000 kbit/s, AAC 128 kbit/s 44.1 kHz
// stereo). Exit code 0 when every task
// completed. Prints "figure first_progress SECONDS": from the start of the
// pool to the first progress reply (what starting the processes costs), and
// "figure convert SECONDS": from the start of the pool to the end of the last
// task (what a conversion run costs the program, without this driver's own
// start under Wine), and "figure cpu_before SECONDS": the CPU time that start
// took (bench/pair's cpu_run leaves it out).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/EncoderProxyPool.h"
#include "core/Log.h"

namespace {

double Now()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// A hidden window owning the pool, as the main window does: replies go to
// the pool, the notices are kept.
class BenchOwner : public CWnd {
public:
    BenchOwner()
    {
        CreateEx(0, AfxRegisterWndClass(0), L"encoder bench owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr,
                 nullptr);
    }
    ~BenchOwner() override { DestroyWindow(); }

    EncoderProxyPool* pool = nullptr;
    std::vector<int> ended;  // per task (its row): 0 running, 1 completed, 2 failed
    double firstProgress = 0;

protected:
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data)
    {
        // The encoders' log lines (why a task failed) reach no log process
        // here: they are printed.
        if (data != nullptr && data->cbData == sizeof(ProxyCommand)) {
            const ProxyCommand* record = static_cast<const ProxyCommand*>(data->lpData);
            if (record->nEventType == PROXY_REPLY_LOG) {
                char line[5000 * 3];
                const int n =
                    WideCharToMultiByte(CP_UTF8, 0, record->log.szText, -1, line, sizeof line, nullptr, nullptr);
                if (n > 0)
                    std::fputs(line, stderr);
            }
        }
        const HWND sender = from != nullptr ? from->GetSafeHwnd() : NULL;
        return pool != nullptr && pool->DispatchProxyReply(data, sender) ? TRUE : FALSE;
    }
    afx_msg LRESULT OnEncoderProgress(WPARAM wParam, LPARAM)
    {
        const ProxyProgressNotice& notice = *reinterpret_cast<const ProxyProgressNotice*>(wParam);
        if (firstProgress == 0)
            firstProgress = Now();
        const int row = notice.nRow;
        if (row >= 0 && row < static_cast<int>(ended.size()) && ended[row] == 0) {
            if (notice.nState == PROXY_STATE_FINISHED)
                ended[row] = 1;
            else if (notice.nState == PROXY_STATE_FAILED)
                ended[row] = 2;
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BenchOwner, CWnd)
    ON_WM_COPYDATA()
    ON_MESSAGE(WM_ENCODER_PROGRESS, &BenchOwner::OnEncoderProgress)
END_MESSAGE_MAP()

// The pool's own log lines (an encoder that ended, a command not taken) go to
// no log process here either.
void PrintLogLine(int, const wchar_t* text, void*)
{
    std::fprintf(stderr, "%ls", text);
}

template <int N>
void SetText(WireChar (&field)[N], const wchar_t* text)
{
    lstrcpynW(field, text, N);
}

// This process's CPU time so far: at the pool's start, what starting the
// driver under Wine cost, which a run of the program, already running, does
// not pay.
double ProcessCpuSeconds()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    auto seconds = [](const FILETIME& t) {
        return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

DWORD WINAPI QuitAtEndOfInput(void* thread)
{
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {}
    PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<uintptr_t>(thread)), WM_QUIT, 0, 0);
    return 0;
}

int Hold()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"encoder bench desktop", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == NULL)
        return 1;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue the reader posts to
    HANDLE reader = CreateThread(nullptr, 0, &QuitAtEndOfInput,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(GetCurrentThreadId())), 0, nullptr);
    if (reader == NULL)
        return 1;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    CloseHandle(reader);
    DestroyWindow(window);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && lstrcmpW(argv[1], L"--hold") == 0)
        return Hold();
    int originalWidth = 0, originalHeight = 0;
    if (argc > 2 && lstrcmpW(argv[1], L"--original") == 0) {
        if (swscanf(argv[2], L"%dx%d", &originalWidth, &originalHeight) != 2 || originalWidth <= 0 ||
            originalHeight <= 0) {
            std::fprintf(stderr, "encoder_bench_driver: --original needs the source's size, WIDTHxHEIGHT\n");
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 4 || (argc - 2) % 2) {
        std::fprintf(
            stderr,
            "usage: encoder_bench_driver [--original WIDTHxHEIGHT] THREADS SOURCE OUTPUT [SOURCE OUTPUT ...]\n");
        return 2;
    }
    const int threads = _wtoi(argv[1]);
    const int tasks = (argc - 2) / 2;
    // EncoderProxy.exe of the program folder (MOVALTO_DIST_DIR, a Linux path).
    wchar_t dist[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"MOVALTO_DIST_DIR", dist, MAX_PATH) > 0 && dist[0] == L'/') {
        std::wstring folder = std::wstring(L"Z:") + dist;
        for (wchar_t& c : folder)
            c = c == L'/' ? L'\\' : c;
        EncoderProxyPool::SetProgramFolder(folder.c_str());
    }
    SetLogHook(&PrintLogLine, nullptr);
    const double start = Now();
    const double startCpu = ProcessCpuSeconds();
    BenchOwner owner;
    EncoderProxyPool pool(&owner);
    owner.pool = &pool;
    owner.ended.assign(tasks, 0);
    if (!pool.StartEncoderProxies(tasks) || pool.GetCount() != tasks) {
        std::fprintf(stderr, "encoder_bench_driver: %d of %d encoder processes started\n", pool.GetCount(), tasks);
        return 1;
    }
    // Each task goes out as a conversion run hands it out: a client taken from
    // the pool, then handed the task for its row, which also starts the
    // pool's watch on the process's news.
    for (int n = 0; n < tasks; ++n) {
        EncoderProxyClient* client = nullptr;
        if (!pool.GetIdleProxy(&client)) {
            std::fprintf(stderr, "encoder_bench_driver: no idle encoder for task %d\n", n);
            return 1;
        }
        client->ClearRecord(PROXY_CMD_CONVERT);
        ProxyConvertBody& b = client->GetRecord().convert;
        WideCharToMultiByte(CP_ACP, 0, argv[2 + 2 * n], -1, b.szSourceFiles[0], PROXY_SOURCE_SLOT_BYTES - 2, nullptr,
                            nullptr);
        SetText(b.szOutputFile, argv[3 + 2 * n]);
        SetText(b.szFormat, L"MP4");
        SetText(b.szVideoCodec, L"H.264");
        SetText(b.szVideoBitrate, L"1500k");
        SetText(b.szAspect, L"Keep original aspect rate");
        SetText(b.szPictureSize, L"854x480");
        SetText(b.szFrameSize, L"854x480");
        SetText(b.szFrameRate, L"25");
        SetText(b.szAudioCodec, L"AAC");
        SetText(b.szAudioBitrate, L"128k");
        SetText(b.szSampleRate, L"44100");
        SetText(b.szChannels, L"2");
        b.fVolume = 100.0f;
        b.nOutputWidth = 854;
        b.nOutputHeight = 480;
        b.nConstantOne = 1;
        b.nThreads = threads;
        b.nAudioStreamId = -1;
        if (originalWidth > 0) {
            wchar_t size[32];
            swprintf(size, 32, L"%dx%d", originalWidth, originalHeight);
            SetText(b.szVideoBitrate, L"1000");
            SetText(b.szPictureSize, size);
            SetText(b.szFrameSize, size);
            SetText(b.szFrameRate, L"Original");
            SetText(b.szAudioBitrate, L"128");
            SetText(b.szChannels, L"Stereo");
            b.nOutputWidth = originalWidth;
            b.nOutputHeight = originalHeight;
        }
        if (!pool.HandOutTask(client, n)) {
            std::fprintf(stderr, "encoder_bench_driver: task %d was not taken\n", n);
            return 1;
        }
    }
    const DWORD limit = GetTickCount();
    for (;;) {
        int running = 0;
        for (int e : owner.ended)
            running += e == 0;
        if (running == 0)
            break;
        if (GetTickCount() - limit > 30 * 60 * 1000) {
            std::fprintf(stderr, "encoder_bench_driver: %d task(s) did not end\n", running);
            return 1;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    int failed = 0;
    for (int n = 0; n < tasks; ++n) {
        if (owner.ended[n] != 1) {
            std::fprintf(stderr, "task %d failed\n", n);
            ++failed;
        }
    }
    if (owner.firstProgress > 0)
        std::printf("figure first_progress %.4f\n", owner.firstProgress - start);
    std::printf("figure convert %.4f\n", Now() - start);
    std::printf("figure cpu_before %.4f\n", startCpu);
    return failed ? 1 : 0;
}
