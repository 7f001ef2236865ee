// The encoder pool with real EncoderProxy.exe processes from the program
// folder: start and hello, probes, a convert command with its progress and
// end, stop and the pause toggle, a process killed or hung mid-task, records
// that must not be read, and the setup error when the program is missing.
#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/EncoderProxyPool.h"
#include "core/tests/EncoderProxyFixtures.h"
#include "core/tests/GuardedHeap.h"
#include "core/tests/LogCapture.h"
#include "core/tests/TestFiles.h"
#include "tests/support/support.h"

using namespace coretest;
using testsupport::PumpUntil;

namespace {

// Bounds of the waits of these tests (they end as soon as the condition
// holds): a reply that comes at once, a replacement start, and a whole task
// (a 4 s clip converted, a stop that ends a task, every probe of one thread).
const DWORD kNoticeMs = 20000;
const DWORD kStartMs = 20000;
const DWORD kTaskMs = 30000;

// The client's own limits, short enough that a process that fails a test
// costs seconds, long enough for a loaded machine.
EncoderProxyLimits TestLimits()
{
    EncoderProxyLimits limits;
    limits.initMs = 20000;
    limits.probeMs = 15000;
    limits.grabMs = 15000;
    limits.captureMs = 10000;
    limits.stopMs = 15000;
    return limits;
}

class RealPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring exe = EncoderDistFolder() + L"EncoderProxy.exe";
        ASSERT_TRUE(FileExists(exe)) << Narrow(exe) << " is missing: build the mingw tree (scripts/build)";
        ASSERT_TRUE(FileExists(EncoderClip(L"long.mp4"))) << "the test clips are missing";
        EncoderProxyPool::SetProgramFolder(EncoderDistFolder().c_str());
        EncoderProxyClient::SetLimits(TestLimits());
        lstrcpynW(savedOutput, g_AppSettings.szOutputFolder, MAX_PATH);
        lstrcpynW(g_AppSettings.szOutputFolder, out.Path().c_str(), MAX_PATH);
        pool.reset(new EncoderProxyPool(&owner));
        owner.pool = pool.get();
    }

    void TearDown() override
    {
        owner.pool = nullptr;
        pool.reset();
        EncoderProxyPool::SetProgramFolder(nullptr);
        EncoderProxyClient::SetLimits(EncoderProxyLimits());
        lstrcpynW(g_AppSettings.szOutputFolder, savedOutput, MAX_PATH);
    }

    // Hands a convert task to an idle client, as the conversion run does.
    EncoderProxyClient* StartTask(int row, const wchar_t* clip, const std::wstring& output, int width, int height)
    {
        EncoderProxyClient* client = nullptr;
        EXPECT_TRUE(pool->GetIdleProxy(&client));
        if (client == nullptr)
            return nullptr;
        FillConvertCommand(client->GetRecord(), EncoderClip(clip), output, width, height);
        EXPECT_TRUE(pool->HandOutTask(client, row));
        return client;
    }

    // A task long enough to be caught running; returns its encoder id once
    // its first progress has arrived.
    int StartLongTask(int row)
    {
        EncoderProxyClient* client =
            StartTask(row, L"long.mp4", out + (L"long" + std::to_wstring(row) + L".mp4"), 1280, 720);
        if (client == nullptr)
            return -1;
        const int id = client->GetEncoderId();
        if (!PumpUntil([&] { return owner.HasProgress(id, PROXY_STATE_CONVERTING); }, kNoticeMs)) {
            ADD_FAILURE() << "no progress from encoder " << id;
            return -1;
        }
        return id;
    }

    // The states of the notices of one encoder from the mark on, after a
    // moment for late ones to arrive.
    std::vector<int> StatesSince(int encoderId, size_t mark)
    {
        testsupport::PumpFor(1000);
        std::vector<int> states;
        for (size_t i = mark; i < owner.progress.size(); ++i) {
            if (owner.progress[i].nEncoderId == encoderId)
                states.push_back(owner.progress[i].nState);
        }
        return states;
    }

    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (int id = 0; id < 64; ++id) {
            if (pool->FindClient(id) != nullptr)
                ids.push_back(id);
        }
        return ids;
    }

    ProxyOwnerWnd owner;
    TempFolder out;
    std::unique_ptr<EncoderProxyPool> pool;
    wchar_t savedOutput[MAX_PATH] = {};
};

TEST_F(RealPool, StartsGreetsProbesAndConvertsWithProgressThenDone)
{
    ASSERT_TRUE(pool->StartEncoderProxies(3));
    ASSERT_EQ(3, pool->GetCount());
    EXPECT_EQ(std::vector<int>({0, 1, 2}), Ids());
    for (int id : {0, 1, 2}) {
        EncoderProxyClient* client = pool->FindClient(id);
        ASSERT_NE(nullptr, client);
        EXPECT_EQ(PROXY_STATE_IDLE, client->GetState());
        EXPECT_FALSE(client->HasProcessEnded());
        DWORD windowProcess = 0;
        GetWindowThreadProcessId(client->GetProxyWindow(), &windowProcess);
        EXPECT_EQ(client->GetProcessId(), windowProcess);
        wchar_t title[64] = {};
        GetWindowTextW(client->GetProxyWindow(), title, 64);
        EXPECT_STREQ(L"VelmEncoderProxy", title);
    }

    // The first client probes; the answer carries what ffprobe said.
    ClipFacts facts;
    ASSERT_TRUE(ReadClipFacts("h264_aac.mp4", &facts));
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    ASSERT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    EXPECT_EQ(1, info->bSupported);
    EXPECT_NEAR(facts.duration, info->dDuration, 0.01);
    EXPECT_EQ(facts.width, info->nWidth);
    EXPECT_EQ(facts.height, info->nHeight);
    EXPECT_NEAR(facts.fps, info->fFrameRate, 0.01);
    EXPECT_EQ(1, info->nAudioStreams);
    EXPECT_EQ(facts.videoCodec, std::string(info->szVideoCodec));
    EXPECT_EQ(facts.audioCodec, std::string(info->szAudioCodec));
    EXPECT_EQ(EncoderClip(L"h264_aac.mp4"), std::wstring(info->detail.szPath));
    EXPECT_EQ(int(std::lround(facts.duration * 1000)), info->detail.nDurationMs);
    EXPECT_EQ(PROXY_STATE_BUSY, pool->FindClient(0)->GetState());
    // The answer is the caller's own: the client's next probe leaves it alone.
    std::unique_ptr<ProxyMediaInfoBody> next(new ProxyMediaInfoBody());
    ASSERT_TRUE(pool->ProbeMediaFile(EncoderClip(L"videoonly.avi").c_str(), L"", next.get()));
    EXPECT_EQ(EncoderClip(L"videoonly.avi"), std::wstring(next->detail.szPath));
    EXPECT_EQ(EncoderClip(L"h264_aac.mp4"), std::wstring(info->detail.szPath));
    EXPECT_EQ(1, info->nAudioStreams);

    // A client that has probed is never handed a task, nor is one taken.
    EncoderProxyClient* idle = nullptr;
    ASSERT_TRUE(pool->GetIdleProxy(&idle));
    EXPECT_EQ(1, idle->GetEncoderId());
    EncoderProxyClient* other = nullptr;
    ASSERT_TRUE(pool->GetIdleProxy(&other));
    EXPECT_EQ(2, other->GetEncoderId());
    EXPECT_FALSE(pool->GetIdleProxy(nullptr));
    // Handed no convert command, a taken client stays idle and is given back.
    EXPECT_FALSE(pool->HandOutTask(other, 7));
    EXPECT_EQ(PROXY_STATE_IDLE, other->GetState());
    pool->GiveBack(idle);

    const std::wstring output = out + L"converted.mp4";
    EncoderProxyClient* client = StartTask(5, L"h264_aac.mp4", output, 320, 240);
    ASSERT_NE(nullptr, client);
    ASSERT_EQ(1, client->GetEncoderId());
    EXPECT_TRUE(pool->AnyProxyConverting());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(1, PROXY_STATE_FINISHED); }, kTaskMs));

    const std::vector<ProxyProgressNotice> notices = owner.ProgressOf(1);
    ASSERT_GE(notices.size(), 2u);
    float last = 0;
    for (size_t i = 0; i + 1 < notices.size(); ++i) {
        EXPECT_EQ(5, notices[i].nRow);
        EXPECT_EQ(0, notices[i].nPartIndex);
        EXPECT_EQ(PROXY_STATE_CONVERTING, notices[i].nState);
        EXPECT_GE(notices[i].fPercent, last);
        last = notices[i].fPercent;
    }
    EXPECT_NEAR(100.0f, last, 0.01f);
    EXPECT_EQ(5, notices.back().nRow);
    EXPECT_EQ(PROXY_STATE_FINISHED, notices.back().nState);
    EXPECT_TRUE(FileExists(output));

    // The finished task cost its process; the pool is topped up to three.
    ASSERT_TRUE(PumpUntil([&] { return !pool->IsStartingProxy(); }, kStartMs));
    EXPECT_EQ(3, pool->GetCount());
    EXPECT_EQ(std::vector<int>({0, 2, 3}), Ids());
    EXPECT_EQ(PROXY_STATE_IDLE, pool->FindClient(3)->GetState());
    EXPECT_FALSE(pool->AnyProxyConverting());
}

// What the probe of an output names the codec of each profile text.
const char* ProbedCodecName(const std::wstring& profileText, const std::wstring& format)
{
    static const struct {
        const wchar_t* text;
        const char* codec;
    } names[] = {
        {L"H.264", "h264"},        {L"MPEG-4", "mpeg4"},      {L"DivX", "mpeg4"},  {L"XviD", "mpeg4"},
        {L"MPEG-2", "mpeg2video"}, {L"MPEG-1", "mpeg1video"}, {L"MJPEG", "mjpeg"}, {L"WMV1", "wmv1"},
        {L"WMV2", "wmv2"},         {L"FLV1", "flv1"},         {L"H.263", "h263"},  {L"AAC", "aac"},
        {L"AC3", "ac3"},           {L"MP2", "mp2"},           {L"MP3", "mp3"},     {L"WMA", "wmav2"},
        {L"Vorbis", "vorbis"},
    };
    if (profileText == L"PCM")
        return format == L"avi" || format == L"wav" ? "pcm_s16le" : nullptr;
    for (const auto& n : names) {
        if (profileText == n.text)
            return n.codec;
    }
    return nullptr;
}

// Every shipped profile converts a clip: its current choices go to a process
// of the pool as a convert command, a few tasks at a time as in a run, and
// each file made is probed back by the encoder process.
TEST_F(RealPool, EveryShippedProfileConvertsAClip)
{
    AVOutputProfileManager profiles;
    profiles.LoadProfiles((SourceFolder() + L"data\\").c_str());
    const int count = profiles.GetProfileCount();
    ASSERT_GT(count, 0);
    const double seconds = 1.0;  // of the 4 s clip

    struct Job {
        const AVOutputProfile* profile;
        std::wstring output;
        int width, height;
        bool video;
        double rate;  // 0: the clip's own
    };
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i) {
        const AVOutputProfile* p = profiles.GetProfileAt(i);
        Job job = {p,
                   out + (std::to_wstring(p->list_index) + L"." + static_cast<LPCWSTR>(p->ext)),
                   320,
                   240,
                   p->list_index < 300,
                   0.0};
        const std::wstring size = static_cast<LPCWSTR>(p->video_size.current.value);
        int w = 0, h = 0;
        if (job.video && size != L"Original") {
            ASSERT_EQ(2, swscanf(size.c_str(), L"%dx%d", &w, &h)) << p->list_index << " size " << Narrow(size);
            job.width = w;
            job.height = h;
        }
        const std::wstring rate = static_cast<LPCWSTR>(p->framerate.current.value);
        if (job.video && rate != L"Original")
            job.rate = _wtof(rate.c_str());
        jobs.push_back(job);
    }

    auto fill = [&](ProxyCommand& record, const Job& job) {
        const AVOutputProfile& p = *job.profile;
        FillConvertCommand(record, EncoderClip(L"h264_aac.mp4"), job.output, job.width, job.height);
        ProxyConvertBody& b = record.convert;
        const std::wstring size = std::to_wstring(job.width) + L"x" + std::to_wstring(job.height);
        lstrcpynW(b.szFormat, p.format, 30);
        lstrcpynW(b.szVideoCodec, p.video_codec.current.value, 30);
        lstrcpynW(b.szVideoBitrate, p.video_bitrate.current.value, 30);
        lstrcpynW(b.szAspect, p.aspectrate.current.value, 30);
        lstrcpynW(b.szPictureSize, size.c_str(), 30);
        lstrcpynW(b.szFrameSize, job.video ? size.c_str() : L"Original", 30);
        lstrcpynW(b.szFrameRate, p.framerate.current.value, 30);
        lstrcpynW(b.szAudioCodec, p.audio_codec.current.value, 30);
        lstrcpynW(b.szAudioBitrate, p.audio_bitrate.current.value, 30);
        lstrcpynW(b.szSampleRate, p.samplerate.current.value, 30);
        lstrcpynW(b.szChannels, p.channel.current.value, 30);
        b.nTvMode = p.tvmode.current.list_index;
        b.nProfileId = p.list_index;
        b.dLength = seconds;
        b.dEnd = seconds;
    };

    LogCapture log;
    const int kProcesses = 4;
    ASSERT_TRUE(pool->StartEncoderProxies(kProcesses)) << log.Dump();
    auto ended = [&](size_t row, int* state) {
        for (const ProxyProgressNotice& n : owner.progress) {
            if (n.nRow == static_cast<int>(row) &&
                (n.nState == PROXY_STATE_FINISHED || n.nState == PROXY_STATE_FAILED)) {
                *state = n.nState;
                return true;
            }
        }
        return false;
    };
    auto allEnded = [&] {
        int state = 0;
        for (size_t row = 0; row < jobs.size(); ++row) {
            if (!ended(row, &state))
                return false;
        }
        return true;
    };
    // The owner replaces each process whose task ended, so idle ones come back.
    size_t next = 0;
    const DWORD start = GetTickCount();
    const DWORD limit = static_cast<DWORD>(jobs.size()) * 10000;
    while (!allEnded() && GetTickCount() - start < limit) {
        EncoderProxyClient* client = nullptr;
        if (next < jobs.size() && pool->GetIdleProxy(&client)) {
            fill(client->GetRecord(), jobs[next]);
            ASSERT_TRUE(pool->HandOutTask(client, static_cast<int>(next)));
            ++next;
            continue;
        }
        testsupport::PumpFor(50);
    }
    ASSERT_TRUE(allEnded()) << next << " of " << jobs.size() << " tasks handed out within " << limit << " ms";

    for (size_t row = 0; row < jobs.size(); ++row) {
        const Job& job = jobs[row];
        const AVOutputProfile& p = *job.profile;
        SCOPED_TRACE("profile " + std::to_string(p.list_index) + " " + Narrow(static_cast<LPCWSTR>(p.desc_s)));
        int state = 0;
        ended(row, &state);
        if (state != PROXY_STATE_FINISHED) {
            ADD_FAILURE() << "the task failed:\n" << log.Dump();
            continue;
        }
        WIN32_FILE_ATTRIBUTE_DATA attributes = {};
        ASSERT_TRUE(GetFileAttributesExW(job.output.c_str(), GetFileExInfoStandard, &attributes));
        EXPECT_GT(attributes.nFileSizeLow, 1000u);
        if (!job.video)
            continue;  // the probe takes only files with pictures
        std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
        ASSERT_TRUE(pool->ProbeMediaFile(job.output.c_str(), L"", info.get()));
        ASSERT_EQ(1, info->bSupported);
        EXPECT_EQ(job.width, info->nWidth);
        EXPECT_EQ(job.height, info->nHeight);
        const double rate = job.rate > 0 ? job.rate : 25.0;
        EXPECT_NEAR(rate, info->fFrameRate, 0.02);
        EXPECT_NEAR(seconds, info->dDuration, 1.5 / rate + 0.1);
        const char* video =
            ProbedCodecName(static_cast<LPCWSTR>(p.video_codec.current.value), static_cast<LPCWSTR>(p.format));
        const char* audio =
            ProbedCodecName(static_cast<LPCWSTR>(p.audio_codec.current.value), static_cast<LPCWSTR>(p.format));
        ASSERT_TRUE(video != nullptr && audio != nullptr) << "add the profile's codec texts to ProbedCodecName";
        EXPECT_STREQ(video, info->szVideoCodec);
        EXPECT_STREQ(audio, info->szAudioCodec);
    }
}

struct ProbeResult {
    bool ok = false;
    int supported = -1;
    int streams = 0;
    std::vector<int> ids;
};

struct ProbeJob {
    EncoderProxyPool* pool;
    std::vector<std::wstring> paths;
    std::vector<ProbeResult> results;
    volatile LONG cancel = 0;
};

unsigned __stdcall ProbeThread(void* argument)
{
    ProbeJob* job = static_cast<ProbeJob*>(argument);
    for (const std::wstring& path : job->paths) {
        if (job->cancel != 0)
            break;
        ProbeResult result;
        std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
        result.ok = job->pool->ProbeMediaFile(path.c_str(), L"", info.get());
        if (result.ok) {
            result.supported = info->bSupported;
            result.streams = info->nAudioStreams;
            for (int i = 0; i < info->nAudioStreams; ++i)
                result.ids.push_back(info->nAudioStreamIds[i]);
        }
        job->results.push_back(result);
    }
    return 0;
}

TEST_F(RealPool, FilesAreProbedFromAnotherThreadAsFilesAreAdded)
{
    ClipFacts twotone;
    ASSERT_TRUE(ReadClipFacts("twotone.mp4", &twotone));
    ASSERT_EQ(2u, twotone.audioIds.size());
    ASSERT_TRUE(pool->RestartEncoderProxy());
    ProbeJob job{pool.get(),
                 {EncoderClip(L"twotone.mp4"), EncoderClip(L"notvideo.avi"), EncoderClip(L"no-such-file.mp4"),
                  EncoderClip(L"videoonly.avi")},
                 {}};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ProbeThread, &job, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    // This thread owns the window that receives the replies: it pumps. Given
    // up, the thread is let finish its probe (bounded by the client's limits)
    // before the job and the pool go.
    const bool done = testsupport::WaitPumping(thread, kTaskMs);
    if (!done) {
        InterlockedExchange(&job.cancel, 1);
        const EncoderProxyLimits& limits = EncoderProxyClient::GetLimits();
        testsupport::WaitPumping(thread, limits.probeMs + limits.initMs + 2 * limits.sendMs);
    }
    CloseHandle(thread);
    ASSERT_TRUE(done) << "the probes took longer than " << kTaskMs << " ms";
    ASSERT_EQ(4u, job.results.size());
    EXPECT_TRUE(job.results[0].ok);
    EXPECT_EQ(1, job.results[0].supported);
    EXPECT_EQ(twotone.audioIds, job.results[0].ids);
    for (int i : {1, 2}) {
        EXPECT_TRUE(job.results[i].ok);
        EXPECT_EQ(0, job.results[i].supported);
    }
    EXPECT_EQ(1, job.results[3].supported);
    EXPECT_EQ(0, job.results[3].streams);
    // Every probe ran on the one process.
    EXPECT_EQ(std::vector<int>({0}), Ids());
}

TEST_F(RealPool, AnExceptionDuringAProbeFailsItAndANewProcessTakesOver)
{
    ASSERT_TRUE(pool->RestartEncoderProxy());
    owner.rewriteReply = [](ProxyCommand& reply) {
        if (reply.nEventType == PROXY_REPLY_MEDIA_INFO)
            reply.nEventType = PROXY_REPLY_EXCEPTION;
    };
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    EXPECT_FALSE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    EXPECT_EQ(std::vector<int>({1}), Ids());
    owner.rewriteReply = nullptr;
    ASSERT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    EXPECT_EQ(1, info->bSupported);
}

TEST_F(RealPool, ProbeNumbersNoFileCanHaveAreReadAsNoValueOrAsTheirLimit)
{
    ASSERT_TRUE(pool->RestartEncoderProxy());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const float infF = std::numeric_limits<float>::infinity();
    // Every number of the answer gets the value of the row, through the real
    // process and its WM_COPYDATA reply. Not a number and infinities are no
    // value; the rest is held within what a media file can be.
    const struct {
        const char* name;
        double real;
        float realF;
        int32_t integer;
        double duration;
        float start, rate, aspect, size;
        int side, bitRate;
    } rows[] = {
        {"not a number", nan, nanF, INT32_MIN, 0, 0, 0, 0, 0, 0, 0},
        {"infinity", inf, infF, INT32_MAX, 0, 0, 0, 0, 0, 16384, 1000000000},
        {"minus infinity", -inf, -infF, INT32_MIN, 0, 0, 0, 0, 0, 0, 0},
        // A container may start a little before 0.
        {"negative", -5.0, -5.0f, -5, 0, -5.0f, 0, 0, 0, 0, 0},
        {"huge", 1e300, 1e30f, 2000000000, 1e6, 1e6f, 1000.0f, 100.0f, 1e15f, 16384, 1000000000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        owner.rewriteReply = [&row](ProxyCommand& reply) {
            if (reply.nEventType != PROXY_REPLY_MEDIA_INFO)
                return;
            ProxyMediaInfoBody& m = reply.mediaInfo;
            m.dDuration = row.real;
            m.fStartTime = m.fFrameRate = m.fAspect = m.fFileSize = m.fProbeExtra = row.realF;
            m.nWidth = m.nHeight = m.nBitRate = row.integer;
        };
        LogCapture log;
        std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
        ASSERT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
        EXPECT_EQ(row.duration, info->dDuration);
        EXPECT_EQ(row.start, info->fStartTime);
        EXPECT_EQ(row.start, info->fProbeExtra);
        EXPECT_EQ(row.rate, info->fFrameRate);
        EXPECT_EQ(row.aspect, info->fAspect);
        EXPECT_EQ(row.size, info->fFileSize);
        EXPECT_EQ(row.side, info->nWidth);
        EXPECT_EQ(row.side, info->nHeight);
        EXPECT_EQ(row.bitRate, info->nBitRate);
        // The rest of the answer is read as it came.
        EXPECT_EQ(1, info->bSupported);
        EXPECT_EQ(1, info->nAudioStreams);
        EXPECT_TRUE(log.Contains(L"reported duration "));
    }
    owner.rewriteReply = nullptr;
}

TEST_F(RealPool, StopAndThePauseToggleActOnRunningTasks)
{
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    const int a = StartLongTask(0);
    const int b = StartLongTask(1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);

    size_t mark = owner.progress.size();
    EXPECT_EQ(PROXY_STATE_PAUSED, pool->PauseConversions());
    EXPECT_EQ(PROXY_STATE_PAUSED, pool->FindClient(a)->GetState());
    EXPECT_TRUE(pool->AnyProxyConverting());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return owner.HasProgress(a, PROXY_STATE_PAUSED, mark) && owner.HasProgress(b, PROXY_STATE_PAUSED, mark);
        },
        kNoticeMs));

    // The second press resumes.
    mark = owner.progress.size();
    EXPECT_EQ(PROXY_STATE_CONVERTING, pool->PauseConversions());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return owner.HasProgress(a, PROXY_STATE_CONVERTING, mark) &&
                   owner.HasProgress(b, PROXY_STATE_CONVERTING, mark);
        },
        kNoticeMs));
    EXPECT_EQ(PROXY_STATE_CONVERTING, pool->FindClient(b)->GetState());

    // Paused once more, Stop still ends both; a stopped task keeps its process.
    EXPECT_EQ(PROXY_STATE_PAUSED, pool->PauseConversions());
    mark = owner.progress.size();
    pool->StopAllConversions();
    EXPECT_EQ(PROXY_STATE_STOPPING, pool->FindClient(a)->GetState());
    EXPECT_FALSE(pool->AnyProxyConverting());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return owner.HasProgress(a, PROXY_STATE_STOPPING, mark) && owner.HasProgress(b, PROXY_STATE_STOPPING, mark);
        },
        kTaskMs));
    for (const ProxyProgressNotice& n : owner.progress) {
        EXPECT_NE(PROXY_STATE_FINISHED, n.nState);
        EXPECT_NE(PROXY_STATE_FAILED, n.nState);
    }
    EXPECT_EQ(std::vector<int>({a, b}), Ids());
    EXPECT_EQ(0, pool->PauseConversions());
    EXPECT_FALSE(pool->HasIdleProxy());
}

TEST_F(RealPool, AProcessKilledMidTaskFailsThatTaskOnlyAndIsReplaced)
{
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    const int killed = StartLongTask(0);
    const int survivor = StartLongTask(1);
    ASSERT_GE(killed, 0);
    ASSERT_GE(survivor, 0);
    LogCapture log;
    ASSERT_TRUE(TerminateProcess(pool->FindClient(killed)->GetProcessHandle(), 9));

    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(killed, PROXY_STATE_FAILED); }, kNoticeMs));
    const ProxyProgressNotice failure = owner.ProgressOf(killed).back();
    EXPECT_EQ(0, failure.nRow);
    EXPECT_EQ(PROXY_STATE_FAILED, failure.nState);
    EXPECT_TRUE(log.Contains(L"ended by itself, exit code:9, encoderstate:1"));
    // Replaced: the pool is back to two, with a new idle process.
    ASSERT_TRUE(PumpUntil([&] { return !pool->IsStartingProxy(); }, kStartMs));
    EXPECT_EQ(2, pool->GetCount());
    EXPECT_EQ(nullptr, pool->FindClient(killed));
    EncoderProxyClient* fresh = nullptr;
    ASSERT_TRUE(pool->GetIdleProxy(&fresh));
    EXPECT_GT(fresh->GetEncoderId(), survivor);
    pool->GiveBack(fresh);

    // The other task goes on.
    const size_t mark = owner.progress.size();
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(survivor, PROXY_STATE_CONVERTING, mark); }, kNoticeMs));
    EXPECT_EQ(PROXY_STATE_CONVERTING, pool->FindClient(survivor)->GetState());
    EXPECT_FALSE(owner.HasProgress(survivor, PROXY_STATE_FAILED));
    pool->StopAllConversions();
    EXPECT_TRUE(PumpUntil([&] { return owner.HasProgress(survivor, PROXY_STATE_STOPPING, mark); }, kTaskMs));
}

TEST_F(RealPool, AHungOrDeadEncoderNeverStallsItsCaller)
{
    EncoderProxyLimits limits = TestLimits();
    limits.sendMs = 1500;
    limits.probeMs = 5000;
    limits.stopMs = 3000;
    EncoderProxyClient::SetLimits(limits);
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    LogCapture log;

    // A process whose window thread stands still takes no command: the
    // probe gives it up, and a new process takes over and checks the file.
    EncoderProxyClient* hung = pool->FindClient(0);
    ASSERT_NE(DWORD(-1), SuspendThread(hung->GetThreadHandle()));
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    EXPECT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    EXPECT_EQ(1, info->bSupported);
    EXPECT_TRUE(log.Contains(L"did not take command 1 within 1500 ms"));
    EXPECT_EQ(std::vector<int>({2}), Ids());

    // A task whose process hangs: Stop comes back, the process is ended and
    // its end completes the stop, even though its worker still sent progress
    // while the stop command waited.
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    const int id = StartLongTask(0);
    ASSERT_GE(id, 0);
    ASSERT_NE(DWORD(-1), SuspendThread(pool->FindClient(id)->GetThreadHandle()));
    size_t mark = owner.progress.size();
    pool->StopAllConversions();
    EXPECT_EQ(PROXY_STATE_STOPPING, pool->FindClient(id)->GetState());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(id, PROXY_STATE_STOPPING, mark); }, kNoticeMs));
    EXPECT_TRUE(pool->FindClient(id)->HasProcessEnded());
    // Told once, as stopped: never as failed.
    EXPECT_EQ(std::vector<int>({PROXY_STATE_STOPPING}), StatesSince(id, mark));

    // A task that takes the stop but never reports its end (here its last
    // reply is lost): after the stop's limit its process is ended, which
    // completes the stop.
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    const int mute = StartLongTask(0);
    ASSERT_GE(mute, 0);
    owner.rewriteReply = [](ProxyCommand& reply) {
        if (reply.nEventType == PROXY_REPLY_COMPLETE)
            reply.nEventType = 77;
    };
    mark = owner.progress.size();
    pool->StopAllConversions();
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(mute, PROXY_STATE_STOPPING, mark); }, kNoticeMs));
    owner.rewriteReply = nullptr;
    EXPECT_TRUE(log.Contains(L"Encoder proxy id:" + std::to_wstring(mute) +
                             L" did not end its stopped task within 3000 ms; ended"));
    EXPECT_TRUE(pool->FindClient(mute)->HasProcessEnded());
    EXPECT_EQ(std::vector<int>({PROXY_STATE_STOPPING}), StatesSince(mute, mark));

    // A probing process that died between two files: the next file is
    // checked by a new process, not reported as unreadable.
    ASSERT_TRUE(pool->RestartEncoderProxy());
    ASSERT_TRUE(pool->ProbeMediaFile(EncoderClip(L"videoonly.avi").c_str(), L"", info.get()));
    EncoderProxyClient* dead = pool->FindClient(mute + 1);
    ASSERT_NE(nullptr, dead);
    ASSERT_TRUE(TerminateProcess(dead->GetProcessHandle(), 5));
    WaitForSingleObject(dead->GetProcessHandle(), 10000);
    EXPECT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    EXPECT_EQ(1, info->bSupported);
    EXPECT_EQ(std::vector<int>({mute + 2}), Ids());
}

TEST_F(RealPool, AnIdleProcessThatEndsIsReplaced)
{
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    ASSERT_TRUE(TerminateProcess(pool->FindClient(1)->GetProcessHandle(), 4));
    ASSERT_TRUE(PumpUntil([&] { return pool->FindClient(1) == nullptr && pool->GetCount() == 2; }, kStartMs));
    EXPECT_EQ(std::vector<int>({0, 2}), Ids());
    EXPECT_TRUE(owner.progress.empty());
    EXPECT_TRUE(pool->HasIdleProxy());

    // The one process that probes added files is replaced by one, whatever
    // the last run's count (or with no run yet), and the next file is checked.
    for (bool afterRun : {true, false}) {
        SCOPED_TRACE(afterRun ? "after a run" : "before any run");
        if (!afterRun) {
            owner.pool = nullptr;
            pool.reset(new EncoderProxyPool(&owner));
            owner.pool = pool.get();
        }
        ASSERT_TRUE(pool->RestartEncoderProxy());
        EXPECT_EQ(1, pool->GetWantedCount());
        const int id = Ids().front();
        ASSERT_TRUE(TerminateProcess(pool->FindClient(id)->GetProcessHandle(), 4));
        ASSERT_TRUE(PumpUntil([&] { return pool->FindClient(id) == nullptr && pool->GetCount() == 1; }, kStartMs))
            << pool->GetCount() << " processes";
        std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
        EXPECT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    }
}

namespace {

HANDLE g_startGate = NULL;
std::atomic<DWORD> g_startThread{0};

// Holds a start until the test lets it go, and tells which thread made it.
void HeldStart(EncoderProxyPool*)
{
    g_startThread = GetCurrentThreadId();
    WaitForSingleObject(g_startGate, 60000);
}

}  // namespace

// The owner's thread asks for a replacement and goes on: the start is made
// on another thread, and the pool counts as starting meanwhile, so a run
// waits for it. A start asked for before every client was removed (the run
// ended meanwhile) adds nothing to the pool emptied since, and its process is
// ended; one asked for afterwards joins.
TEST_F(RealPool, AReplacementStartsOffTheOwnersThreadAndJoinsNoPoolEmptiedSince)
{
    owner.replaceFinishedTasks = false;
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    g_startGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_startGate, nullptr);
    g_startThread = 0;
    EncoderProxyPool::SetStartHook(&HeldStart);
    LogCapture log;

    pool->ReplaceEncoderProxyAsync(1);
    EXPECT_TRUE(pool->IsStartingProxy()) << "the call waited for the start";
    EXPECT_TRUE(pool->HasOrIsStartingProxy());
    EXPECT_EQ(std::vector<int>({0}), Ids());
    // The run ends while the start is under way.
    ASSERT_TRUE(PumpUntil([] { return g_startThread != 0; }, kStartMs)) << "the start never began";
    pool->StopAllEncoderProxies();
    EXPECT_TRUE(pool->HasOrIsStartingProxy()) << "an emptied pool with a start under way looks as if none comes";
    SetEvent(g_startGate);
    ASSERT_TRUE(PumpUntil([&] { return !pool->IsStartingProxy(); }, kStartMs));
    EncoderProxyPool::SetStartHook(nullptr);
    CloseHandle(g_startGate);
    g_startGate = NULL;
    EXPECT_NE(g_startThread.load(), 0u);
    EXPECT_NE(g_startThread.load(), GetCurrentThreadId());
    EXPECT_EQ(0, pool->GetCount());
    EXPECT_TRUE(log.Contains(L"Encoder proxy id:2 was started for clients removed since; ended")) << log.Dump();

    // Two at once: one round brings the pool back to the wanted count.
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    const std::vector<int> before = Ids();
    ASSERT_EQ(2u, before.size());
    pool->ReplaceEncoderProxyAsync(before[0]);
    pool->ReplaceEncoderProxyAsync(before[1]);
    ASSERT_TRUE(PumpUntil([&] { return !pool->IsStartingProxy(); }, kStartMs));
    EXPECT_EQ(2, pool->GetCount());
    EXPECT_EQ(nullptr, pool->FindClient(before[0]));
    EXPECT_EQ(nullptr, pool->FindClient(before[1]));
    EXPECT_TRUE(pool->HasIdleProxy());
}

TEST_F(RealPool, ATakenClientIsLeftToItsTakerEvenWhenItsProcessEnds)
{
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    EncoderProxyClient* client = nullptr;
    ASSERT_TRUE(pool->GetIdleProxy(&client));
    const int id = client->GetEncoderId();
    ASSERT_TRUE(TerminateProcess(client->GetProcessHandle(), 3));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(client->GetProcessHandle(), 10000));
    // The process watch runs meanwhile and leaves the client where it is.
    testsupport::PumpFor(4 * EncoderProxyClient::GetLimits().watchMs);
    EXPECT_EQ(client, pool->FindClient(id));
    EXPECT_EQ(std::vector<int>({id}), Ids());

    // The task cannot go out: the client is failed and the taker replaces it.
    FillConvertCommand(client->GetRecord(), EncoderClip(L"h264_aac.mp4"), out + L"never.mp4", 320, 240);
    EXPECT_FALSE(pool->HandOutTask(client, 4));
    EXPECT_EQ(PROXY_STATE_FAILED, client->GetState());
    EXPECT_TRUE(pool->ReplaceEncoderProxy(id));
    EXPECT_EQ(std::vector<int>({id + 1}), Ids());
}

namespace {

// A press of Pause or Stop on the window's thread at the moment a task is
// being sent, after the client became converting.
enum class Press { kPause, kStop };
Press g_press = Press::kPause;
int g_pressResult = -1;

void PressAtHandOut(EncoderProxyPool* pool, EncoderProxyClient*)
{
    if (g_press == Press::kPause)
        g_pressResult = pool->PauseConversions();
    else
        pool->StopAllConversions();
}

}  // namespace

TEST_F(RealPool, APauseOrStopPressedAsATaskIsSentReachesThatTaskAfterIt)
{
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    LogCapture log;
    EncoderProxyPool::SetHandOutHook(&PressAtHandOut);

    // The task goes out whole and is then paused: the process answers the
    // pause of a task it runs, and a second press resumes it.
    g_press = Press::kPause;
    EncoderProxyClient* paused = StartTask(0, L"long.mp4", out + L"paused.mp4", 1280, 720);
    ASSERT_NE(nullptr, paused);
    const int pausedId = paused->GetEncoderId();
    EXPECT_EQ(PROXY_STATE_PAUSED, g_pressResult);
    EXPECT_EQ(PROXY_STATE_PAUSED, paused->GetState());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(pausedId, PROXY_STATE_PAUSED); }, kNoticeMs))
        << "the process had no task to pause";
    size_t mark = owner.progress.size();
    EXPECT_EQ(PROXY_STATE_CONVERTING, pool->PauseConversions());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(pausedId, PROXY_STATE_CONVERTING, mark); }, kNoticeMs));

    // The task goes out whole and is then stopped: the process ends it
    // itself, before the stop's limit, and its output was begun.
    g_press = Press::kStop;
    const std::wstring output = out + L"stopped.mp4";
    EncoderProxyClient* stopped = StartTask(1, L"long.mp4", output, 1280, 720);
    EncoderProxyPool::SetHandOutHook(nullptr);
    ASSERT_NE(nullptr, stopped);
    const int stoppedId = stopped->GetEncoderId();
    EXPECT_EQ(PROXY_STATE_STOPPING, stopped->GetState());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(stoppedId, PROXY_STATE_STOPPING); }, kTaskMs));
    EXPECT_FALSE(log.Contains(L"did not end its stopped task")) << log.Dump();
    EXPECT_TRUE(FileExists(output)) << "the stopped task never ran";
    pool->StopAllConversions();
}

TEST_F(RealPool, ARunningTaskWhoseProcessFallsSilentFailsButAPausedOneWaits)
{
    EncoderProxyLimits limits = TestLimits();
    limits.silentMs = 3000;
    EncoderProxyClient::SetLimits(limits);
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    const int id = StartLongTask(0);
    ASSERT_GE(id, 0);
    LogCapture log;

    // Paused, the process says nothing, as it should: the task is held.
    size_t mark = owner.progress.size();
    ASSERT_EQ(PROXY_STATE_PAUSED, pool->PauseConversions());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(id, PROXY_STATE_PAUSED, mark); }, kNoticeMs));
    testsupport::PumpFor(limits.silentMs + 4 * limits.watchMs);
    EXPECT_EQ(PROXY_STATE_PAUSED, pool->FindClient(id)->GetState());
    EXPECT_FALSE(owner.HasProgress(id, PROXY_STATE_FAILED));

    // Resumed, its news no longer arrive: after the limit its process is
    // ended and the task fails.
    mark = owner.progress.size();
    ASSERT_EQ(PROXY_STATE_CONVERTING, pool->PauseConversions());
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(id, PROXY_STATE_CONVERTING, mark); }, kNoticeMs));
    owner.rewriteReply = [](ProxyCommand& reply) { reply.nEncoderId += 1000; };
    ASSERT_TRUE(PumpUntil([&] { return owner.HasProgress(id, PROXY_STATE_FAILED, mark); }, kNoticeMs));
    owner.rewriteReply = nullptr;
    EXPECT_TRUE(log.Contains(L"Encoder proxy id:" + std::to_wstring(id) + L" sent nothing for 3000 ms")) << log.Dump();
}

TEST_F(RealPool, AnExceptionReportedWithNoTaskCostsTheProcess)
{
    // No owner code acts on it: the failure has no row to mark.
    owner.replaceFinishedTasks = false;
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_EXCEPTION;
    reply->nEncoderId = 1;
    EncoderProxyClient* client = pool->FindClient(1);
    EXPECT_EQ(TRUE, SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand), client->GetProxyWindow(),
                                 client->GetChannelKey()));
    ASSERT_TRUE(PumpUntil([&] { return !pool->IsStartingProxy(); }, kStartMs));
    EXPECT_EQ(std::vector<int>({0, 2}), Ids());
    EXPECT_EQ(PROXY_STATE_IDLE, pool->FindClient(2)->GetState());
    EXPECT_TRUE(pool->HasIdleProxy());
}

// Any program of the desktop can send the owner WM_COPYDATA, naming any
// window as its sender, and a reply may name files the program deletes
// later: only the encoder's own window with its own channel key is believed,
// not another encoder's window or key, not a window of the owner's process,
// not the desktop's, not none, and not the encoder's window without the key.
TEST_F(RealPool, AReplyCountsOnlyFromItsOwnEncodersWindowWithItsKey)
{
    owner.replaceFinishedTasks = false;
    ASSERT_TRUE(pool->StartEncoderProxies(2));
    LogCapture log;
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_EXCEPTION;
    reply->nEncoderId = 1;
    const EncoderProxyClient* own = pool->FindClient(1);
    const EncoderProxyClient* other = pool->FindClient(0);
    ASSERT_NE(own->GetChannelKey(), 0u);
    ASSERT_NE(own->GetChannelKey(), other->GetChannelKey());
    struct Stranger {
        HWND sender;
        ULONG_PTR key;
    };
    const Stranger strangers[] = {
        {NULL, own->GetChannelKey()},
        {owner.m_hWnd, own->GetChannelKey()},
        {GetDesktopWindow(), own->GetChannelKey()},
        {other->GetProxyWindow(), own->GetChannelKey()},
        {own->GetProxyWindow(), 0},
        {own->GetProxyWindow(), other->GetChannelKey()},
        {own->GetProxyWindow(), own->GetChannelKey() ^ 1},
    };
    for (const Stranger& stranger : strangers) {
        SCOPED_TRACE(HandleToUlong(stranger.sender));
        SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand), stranger.sender, stranger.key);
        EXPECT_EQ(std::vector<int>({0, 1}), Ids()) << "a reply from a stranger was believed";
    }
    EXPECT_EQ(sizeof strangers / sizeof strangers[0], [&] {
        size_t n = 0;
        for (const LoggedLine& line : log.Lines())
            n += line.text.find(L"Ignored a reply for encoder proxy id:1, event type:13, from window") !=
                 std::wstring::npos;
        return n;
    }()) << log.Dump();
    SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand), own->GetProxyWindow(), own->GetChannelKey());
    ASSERT_TRUE(PumpUntil([&] { return !pool->IsStartingProxy(); }, kStartMs));
    EXPECT_EQ(std::vector<int>({0, 2}), Ids());
}

TEST_F(RealPool, ShortOrMalformedRecordsAreNeverRead)
{
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    EncoderProxyClient* client = pool->FindClient(0);
    ASSERT_NE(nullptr, client);
    LogCapture log;
    // A failure for client 0, cut short: nothing of it may count.
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_PROGRESS;
    reply->nEncoderId = 0;
    reply->progress.nPartIndex = -1;
    reply->progress.nState = PROXY_STATE_FAILED;
    for (DWORD size : {DWORD(0), DWORD(8), DWORD(28), DWORD(sizeof(ProxyCommand) - 1)}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(FALSE, SendCopyData(owner.m_hWnd, reply.get(), size));
    }
    EXPECT_EQ(FALSE, SendCopyData(owner.m_hWnd, nullptr, sizeof(ProxyCommand)));
    EXPECT_EQ(PROXY_STATE_IDLE, client->GetState());
    // Whole records that mean nothing: an unknown code, a state no reply carries.
    reply->nEventType = 77;
    EXPECT_EQ(TRUE, SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand), client->GetProxyWindow(),
                                 client->GetChannelKey()));
    reply->nEventType = PROXY_REPLY_PROGRESS;
    reply->progress.nState = PROXY_STATE_IDLE + 40;
    EXPECT_EQ(TRUE, SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand), client->GetProxyWindow(),
                                 client->GetChannelKey()));
    EXPECT_EQ(PROXY_STATE_IDLE, client->GetState());
    EXPECT_TRUE(owner.progress.empty());
    EXPECT_EQ(5u, [&] {
        size_t n = 0;
        for (const LoggedLine& line : log.Lines())
            n += line.text.find(L"Ignored a WM_COPYDATA record") != std::wstring::npos;
        return n;
    }());
    // The client still works.
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    ASSERT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));
    EXPECT_EQ(1, info->bSupported);
}

// Another program sets, all the while, an event under each name a client's
// error event once had: a request fails only on its own process's word.
TEST_F(RealPool, AnErrorEventSetByAnotherProgramFailsNoRequest)
{
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    struct Forger {
        std::atomic<bool> stop{false};
        static unsigned __stdcall Run(void* self)
        {
            Forger* forger = static_cast<Forger*>(self);
            std::vector<HANDLE> events;
            for (int id = 0; id < 8; ++id)
                events.push_back(
                    CreateEventW(NULL, FALSE, FALSE, (L"EncoderProxyError" + std::to_wstring(id)).c_str()));
            for (int round = 0; round < 20000 && !forger->stop.load(); ++round) {
                for (HANDLE event : events)
                    SetEvent(event);
                Sleep(1);
            }
            for (HANDLE event : events)
                CloseHandle(event);
            return 0;
        }
    } forger;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &Forger::Run, &forger, 0, NULL));
    ASSERT_NE(thread, nullptr);
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    for (const wchar_t* clip : {L"h264_aac.mp4", L"mpeg2.mpg"}) {
        SCOPED_TRACE(Narrow(clip));
        EXPECT_TRUE(pool->ProbeMediaFile(EncoderClip(clip).c_str(), L"", info.get()));
        EXPECT_EQ(1, info->bSupported);
    }
    forger.stop.store(true);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
}

TEST_F(RealPool, RemovingByPositionOrIdTakesOnlyThatProcess)
{
    ASSERT_TRUE(pool->StartEncoderProxies(3));
    EncoderProxyClient* second = pool->FindClient(1);
    ASSERT_NE(nullptr, second);
    HANDLE process = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), second->GetProcessHandle(), GetCurrentProcess(), &process,
                                SYNCHRONIZE, FALSE, 0));
    pool->RemoveEncoderProxyById(1);
    EXPECT_EQ(std::vector<int>({0, 2}), Ids());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000)) << "the removed process still runs";
    CloseHandle(process);
    // Ids and positions that name no client change nothing.
    pool->RemoveEncoderProxyById(1);
    pool->RemoveEncoderProxyById(-1);
    pool->RemoveEncoderProxy(2);
    pool->RemoveEncoderProxy(-1);
    EXPECT_EQ(std::vector<int>({0, 2}), Ids());
    pool->RemoveEncoderProxy(0);
    EXPECT_EQ(std::vector<int>({2}), Ids());
}

// Deep folders take the clip's path past the commands' path fields: the
// process is handed a shorter name of the same file.
TEST_F(RealPool, AClipWhosePathIsTooLongForTheCommandsIsProbedAndGrabbed)
{
    const std::wstring clip = MakeDeepPath(out.Path(), L"holiday clip.mp4");
    ASSERT_GT(clip.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(CopyFileW(EncoderClip(L"h264_aac.mp4").c_str(), ExtendedLengthPath(clip.c_str()), FALSE));

    ClipFacts facts;
    ASSERT_TRUE(ReadClipFacts("h264_aac.mp4", &facts));
    ASSERT_TRUE(pool->RestartEncoderProxy());
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    ASSERT_TRUE(pool->ProbeMediaFile(clip.c_str(), L"", info.get()));
    EXPECT_EQ(1, info->bSupported);
    EXPECT_NEAR(facts.duration, info->dDuration, 0.01);

    const std::wstring still = out + L"long_path_still.bmp";
    ASSERT_TRUE(pool->GrabMediaImage(clip.c_str(), still.c_str(), 0.5));
    EXPECT_TRUE(FileExists(still));
}

// A long path on a volume without short names is probed through a link in
// the temp folder; when the probing process had died before the file came,
// its successor reads the same link. Where no link can be made either, the
// file is not copied whole just to be probed, and the caller is told that its
// path was too long.
TEST_F(RealPool, ALongPathIsProbedThroughALinkAfterADeadProcessAndNeverThroughACopy)
{
    const std::wstring clip = MakeDeepPath(out.Path(), L"holiday clip.mp4");
    ASSERT_TRUE(CopyFileW(EncoderClip(L"h264_aac.mp4").c_str(), ExtendedLengthPath(clip.c_str()), FALSE));
    ClipFacts facts;
    ASSERT_TRUE(ReadClipFacts("h264_aac.mp4", &facts));
    TempFolder temp;
    // The temp folder and the ways are put back however the test ends.
    struct Restore {
        CString temp = g_AppSettings.strTempFolder;
        ~Restore()
        {
            EncoderProxyPool::SetPathAliasWays(0);
            g_AppSettings.strTempFolder = temp;
        }
    } restore;
    g_AppSettings.strTempFolder = temp.Path().c_str();
    auto filesInTemp = [&] {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((temp + L"*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    };
    const struct {
        const char* what;
        unsigned ways;
        bool probed;
    } rows[] = {
        {"no short names", EncoderPathAliases::kHardLink | EncoderPathAliases::kCopy, true},
        {"neither short names nor links", EncoderPathAliases::kCopy, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EncoderProxyPool::SetPathAliasWays(row.ways);
        owner.pool = nullptr;
        pool.reset(new EncoderProxyPool(&owner));
        owner.pool = pool.get();
        ASSERT_TRUE(pool->RestartEncoderProxy());
        EncoderProxyClient* dead = pool->FindClient(0);
        ASSERT_NE(nullptr, dead);
        ASSERT_TRUE(TerminateProcess(dead->GetProcessHandle(), 5));
        WaitForSingleObject(dead->GetProcessHandle(), 10000);

        LogCapture log;
        std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
        bool pathTooLong = !row.probed;
        EXPECT_EQ(row.probed, pool->ProbeMediaFile(clip.c_str(), L"", info.get(), &pathTooLong));
        EXPECT_EQ(!row.probed, pathTooLong) << "the reason the file was not probed";
        if (row.probed) {
            EXPECT_EQ(1, info->bSupported) << "the link went with the dead process";
            EXPECT_NEAR(facts.duration, info->dDuration, 0.01);
            EXPECT_EQ(1u, filesInTemp().size());
        } else {
            EXPECT_TRUE(filesInTemp().empty()) << "the file was copied to be probed";
            EXPECT_TRUE(log.Contains(L"not copied whole just to be read"));
        }
        pool->StopAllEncoderProxies();
        EXPECT_TRUE(filesInTemp().empty());
    }
}

TEST_F(RealPool, StillGrabPreviewPauseAndCapture)
{
    const std::wstring still = out + L"grabimage.bmp";
    ASSERT_TRUE(pool->GrabMediaImage(EncoderClip(L"mpeg2.mpg").c_str(), still.c_str(), 0.5));
    EXPECT_TRUE(FileExists(still));
    EXPECT_EQ(1, pool->GetCount());
    EXPECT_FALSE(pool->HasIdleProxy());

    // Shown off the screen and never active: the programs that hold the
    // desktop run beside this one.
    CWnd screen;
    ASSERT_TRUE(screen.CreateEx(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), L"preview",
                                WS_POPUP | WS_VISIBLE, -2000, -2000, 320, 240, nullptr, nullptr));
    ASSERT_TRUE(pool->RestartEncoderProxy());
    ASSERT_TRUE(pool->PlayPreview(2, EncoderClip(L"h264_aac.mp4").c_str(), screen.m_hWnd, out.Path().c_str(), 1, 0,
                                  "h264", -1));
    EXPECT_EQ(PROXY_STATE_PLAYING, pool->GetPreviewState());
    EXPECT_EQ(1, pool->GetPreviewContext());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !owner.player.empty() && owner.player.back().nStatus == PROXY_PLAYER_POSITION &&
                   owner.player.back().dPosition > 0.5;
        },
        kNoticeMs));
    EXPECT_EQ(2, owner.player.back().nJobRow);

    pool->SendPlaybackControl(PLAY_PAUSE_TOGGLE, 0.0f);
    EXPECT_EQ(PROXY_STATE_PLAY_PAUSED, pool->GetPreviewState());
    CString picture;
    ASSERT_TRUE(pool->CaptureScreenShot(picture));
    EXPECT_FALSE(picture.IsEmpty());
    EXPECT_TRUE(FileExists(static_cast<LPCWSTR>(picture)));
    EXPECT_EQ(PROXY_STATE_PLAYING, pool->GetPreviewState());

    ASSERT_TRUE(PumpUntil([&] { return !owner.player.empty() && owner.player.back().nStatus == PROXY_PLAYER_ENDED; },
                          kNoticeMs));
    // The end holds the last picture as a pause: a capture is still answered.
    EXPECT_EQ(PROXY_STATE_PLAY_PAUSED, pool->GetPreviewState());
    picture.Empty();
    EXPECT_TRUE(pool->CaptureScreenShot(picture)) << "no answer to a capture at the end";
    EXPECT_TRUE(FileExists(static_cast<LPCWSTR>(picture)));
    double last = 0;
    for (const ProxyScreenShotNotice& n : owner.player) {
        if (n.nStatus != PROXY_PLAYER_POSITION)
            continue;
        EXPECT_GE(n.dPosition, last - 0.001);
        last = n.dPosition;
    }
    EXPECT_EQ(0, owner.playFailed);
    screen.DestroyWindow();
}

// A probe from another thread while the conversion run holds a client for
// its task: the record being filled is the taker's alone, so the probe takes
// another client or none, and the task goes out as it was filled.
TEST_F(RealPool, AProbeNeverWritesTheRecordOfAClientTakenForATask)
{
    ASSERT_TRUE(pool->StartEncoderProxies(1));
    EncoderProxyClient* client = nullptr;
    ASSERT_TRUE(pool->GetIdleProxy(&client));
    FillConvertCommand(client->GetRecord(), EncoderClip(L"h264_aac.mp4"), out + L"taken.mp4", 320, 240);

    struct Probe {
        EncoderProxyPool* pool;
        std::wstring clip;
        std::atomic<bool> done{false};
        bool ok = false;
    } probe{pool.get(), EncoderClip(L"h264_aac.mp4")};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* arg) -> unsigned {
            Probe* p = static_cast<Probe*>(arg);
            std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
            p->ok = p->pool->ProbeMediaFile(p->clip.c_str(), L"", info.get());
            p->done = true;
            return 0;
        },
        &probe, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    const bool ended = PumpUntil([&] { return probe.done.load(); }, kTaskMs);
    WaitForSingleObject(thread, ended ? 10000 : 0);
    CloseHandle(thread);
    ASSERT_TRUE(ended) << "the probe never ended";
    EXPECT_FALSE(probe.ok) << "the probe ran on the client taken for the task";

    EXPECT_EQ(PROXY_CMD_CONVERT, client->GetRecord().nEventType);
    ASSERT_TRUE(pool->HandOutTask(client, 0));
    EXPECT_TRUE(PumpUntil([&] { return owner.HasProgress(0, PROXY_STATE_FINISHED); }, kTaskMs));
}

// A four-item run paused, resumed and stopped hundreds of times while its
// worker hands out tasks from its own thread and processes are killed under
// it, every client and record checked by the guarded allocator (a use after
// delete faults). Each run must end: every task handed out ends with exactly
// one notice, no stop is left waiting, and the pool empties.
TEST_F(RealPool, ARunPausedResumedStoppedAndKilledUnderItStaysWhole)
{
    EncoderProxyLimits limits = TestLimits();
    limits.stopMs = 5000;
    EncoderProxyClient::SetLimits(limits);
    GuardedHeapScope guarded;

    // The conversion run's worker: hands each idle client the next row until
    // the run stops, as the main window's worker does.
    struct Worker {
        EncoderProxyPool* pool = nullptr;
        std::wstring shortClip, longClip, out;
        std::atomic<bool> quit{false}, stopped{true}, idle{true};
        std::mutex lock;
        std::vector<int> handedOut;  // rows whose task went out
        std::vector<int> refused;    // encoders that did not take their task
        int nextRow = 0;
    } worker;
    worker.pool = pool.get();
    worker.shortClip = EncoderClip(L"h264_aac.mp4");
    worker.longClip = EncoderClip(L"long.mp4");
    worker.out = out.Path();
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* arg) -> unsigned {
            Worker* w = static_cast<Worker*>(arg);
            while (!w->quit) {
                EncoderProxyClient* client = nullptr;
                // Busy from before it reads the stop until its hand-out is done.
                w->idle = false;
                if (w->stopped || !w->pool->GetIdleProxy(&client)) {
                    w->idle = true;
                    Sleep(5);
                    continue;
                }
                const int row = w->nextRow++;
                // Mostly long tasks, caught running; every third one ends by itself.
                FillConvertCommand(client->GetRecord(), row % 3 == 0 ? w->shortClip : w->longClip,
                                   w->out + L"row" + std::to_wstring(row) + L".mp4", 160, 120);
                const int id = client->GetEncoderId();
                const bool sent = w->pool->HandOutTask(client, row);
                std::lock_guard<std::mutex> hold(w->lock);
                (sent ? w->handedOut : w->refused).push_back(sent ? row : id);
            }
            return 0;
        },
        &worker, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    struct Join {
        Worker& w;
        HANDLE thread;
        ~Join()
        {
            w.quit = true;
            WaitForSingleObject(thread, 30000);
            CloseHandle(thread);
        }
    } join{worker, thread};

    const int kRuns = 6, kPresses = 50;
    unsigned seed = 12345;
    auto random = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    size_t noticesBefore = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(pool->StartEncoderProxies(4));
        worker.stopped = false;
        for (int press = 0; press < kPresses; ++press) {
            pool->PauseConversions();
            testsupport::PumpFor(random(40));
            if (random(16) == 0) {
                // A process ends under the run: found and ended on this
                // thread, which alone removes clients.
                EncoderProxyClient* victim = pool->FindClient(static_cast<int>(random(g_nNextEncoderId + 1)));
                if (victim != nullptr)
                    TerminateProcess(victim->GetProcessHandle(), 9);
            }
            std::vector<int> refused;
            {
                std::lock_guard<std::mutex> hold(worker.lock);
                refused.swap(worker.refused);
            }
            for (int id : refused)
                pool->ReplaceEncoderProxy(id);
        }
        // Stop, pressed again while it stops, with a pause among the presses.
        worker.stopped = true;
        pool->StopAllConversions();
        pool->PauseConversions();
        pool->StopAllConversions();
        // A task the worker handed out as Stop was pressed gets Stop again.
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (!worker.idle)
                    return false;
                if (pool->AnyProxyConverting())
                    pool->StopAllConversions();
                return !pool->AnyProxyStopping() && !pool->AnyProxyConverting();
            },
            3 * limits.stopMs))
            << "the run did not end after its stop";

        std::map<int, int> ends;
        for (size_t i = noticesBefore; i < owner.progress.size(); ++i) {
            const int state = owner.progress[i].nState;
            if (state == PROXY_STATE_FINISHED || state == PROXY_STATE_FAILED || state == PROXY_STATE_STOPPING)
                ++ends[owner.progress[i].nRow];
        }
        std::lock_guard<std::mutex> hold(worker.lock);
        for (int row : worker.handedOut)
            EXPECT_EQ(1, ends[row]) << "end notices of row " << row;
        EXPECT_EQ(worker.handedOut.size(), ends.size()) << "an end was told of a row never handed out";
        worker.handedOut.clear();
        worker.refused.clear();
        noticesBefore = owner.progress.size();
        pool->StopAllEncoderProxies();
        EXPECT_EQ(0, pool->GetCount());
    }
    // The clients of the runs were deleted under the guard.
    EXPECT_GT(GuardedHeapScope::Retired(), static_cast<size_t>(4 * kRuns));
}

TEST(MissingEncoderProxy, TheSetupErrorIsShownWithoutTheSkinBracketAndNothingStarts)
{
    TempFolder empty;
    EncoderProxyPool::SetProgramFolder(empty.Path().c_str());
    const std::wstring skinLog = empty + L"skin.log";
    SetEnvironmentVariableW(L"MOVALTO_SKINLOG", skinLog.c_str());
    {
        ProxyOwnerWnd owner;
        EncoderProxyPool pool(&owner);
        testsupport::MessageBoxAnswers boxes;
        boxes.Expect(L"The encoder process could not be started.\nPlease reinstall the software, or contact support.",
                     IDOK, true);
        EXPECT_FALSE(pool.StartEncoderProxies(3));
        EXPECT_EQ(0, pool.GetCount());
        EXPECT_EQ(3, pool.GetWantedCount());
        EXPECT_FALSE(pool.RestartEncoderProxy());
        EXPECT_FALSE(pool.ReplaceEncoderProxy(7));
        EXPECT_FALSE(pool.GrabMediaImage(L"C:\\clip.mp4", L"C:\\still.bmp", 1.0));
        const std::vector<testsupport::ShownBox> shown = boxes.Shown();
        ASSERT_EQ(4u, shown.size());
        for (const testsupport::ShownBox& box : shown)
            EXPECT_EQ(GetCurrentThreadId(), box.thread);
    }
    SetEnvironmentVariableW(L"MOVALTO_SKINLOG", nullptr);
    EncoderProxyPool::SetProgramFolder(nullptr);
    EXPECT_FALSE(FileExists(skinLog)) << "the box was bracketed for the skin";
}

TEST(MissingEncoderProxy, AnOwnerThatReportsFailedStartsGetsNoBoxFromThePool)
{
    TempFolder empty;
    EncoderProxyPool::SetProgramFolder(empty.Path().c_str());
    {
        ProxyOwnerWnd owner;
        EncoderProxyPool pool(&owner);
        pool.SetOwnerReportsSetupError(true);
        testsupport::MessageBoxAnswers boxes;
        EXPECT_FALSE(pool.RestartEncoderProxy());
        bool started = true;
        EXPECT_FALSE(pool.GrabMediaImage(L"C:\\clip.mp4", L"C:\\still.bmp", 1.0, &started));
        EXPECT_FALSE(started) << "the grab's caller cannot tell a failed start from a failed grab";
        EXPECT_EQ(0u, boxes.Count());
    }
    EncoderProxyPool::SetProgramFolder(nullptr);
}

}  // namespace
