// Starts one encoder process per clip, as the program's pool does, sends each
// a convert command, and waits until every task has ended.
//   encoder_bench_driver THREADS SOURCE OUTPUT [SOURCE OUTPUT ...]   (Windows paths)
// The settings match the ffmpeg command in run.sh. Exit code 0 when every task
// completed.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "external/encoderproxy/tests/ProxyHarness.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4 || (argc - 2) % 2) {
        std::fprintf(stderr, "usage: encoder_bench_driver THREADS SOURCE OUTPUT [SOURCE OUTPUT ...]\n");
        return 2;
    }
    int threads = _wtoi(argv[1]);
    std::vector<std::unique_ptr<ProxyHarness>> proxies;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::unique_ptr<ProxyHarness> proxy(new ProxyHarness());
        std::string why;
        if (!proxy->Start(int(proxies.size()), &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        proxies.push_back(std::move(proxy));
    }
    for (size_t n = 0; n < proxies.size(); ++n) {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_CONVERT;
        ProxyConvertBody& b = cmd->convert;
        SetAnsi(b.szSourceFiles[0], argv[2 + 2 * n]);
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
        if (!proxies[n]->Send(*cmd)) {
            std::fprintf(stderr, "encoder %d took no command\n", int(n));
            return 1;
        }
    }
    int failed = 0;
    for (size_t n = 0; n < proxies.size(); ++n) {
        ProxyCommand end = {};
        ProxyHarness::Wait w = proxies[n]->WaitFor([](const ProxyCommand& r) {
            return r.nEventType == PROXY_REPLY_COMPLETE || r.nEventType == PROXY_REPLY_EXCEPTION;
        }, 30 * 60 * 1000, &end);
        if (w != ProxyHarness::Wait::Got || end.nEventType != PROXY_REPLY_COMPLETE) {
            std::fprintf(stderr, "task %d failed: %s\n", int(n), proxies[n]->LogText().c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
