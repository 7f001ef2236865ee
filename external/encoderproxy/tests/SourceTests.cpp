// Sources whose length or clock is not what their header says (joined
// recordings, a header that states too much or nothing, a picture whose rate
// is written wrong, sound that ends long before the picture): listed as long
// as their frames reach, converted whole, in bounded memory, and a source cut
// while it converts fails rather than passing for whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "external/encoderproxy/tests/EncoderTests.h"
#include "external/encoderproxy/tests/ProxyHarness.h"

using namespace encodertest;

namespace {

// What the encoder may take in memory whatever the source: a few hundred MB.
const SIZE_T kMemoryBound = SIZE_T(384) << 20;

// make_clips.py's odd sources and the seconds each holds.
std::map<std::string, double> OddSources()
{
    std::map<std::string, double> sources;
    std::ifstream in(Narrow(ClipFolder() + L"odd-sources.txt"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t bar = line.find('|');
        if (bar != std::string::npos)
            sources[line.substr(0, bar)] = std::atof(line.c_str() + bar + 1);
    }
    return sources;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class SourceLengths : public EncoderProxyTest {
protected:
    // The seconds each source is listed with: its frames' end, not its header's claim.
    void ExpectListedLengths()
    {
        std::map<std::string, double> sources = OddSources();
        ASSERT_EQ(10u, sources.size()) << "odd-sources.txt is missing or short";
        // Half of a 6 s download: where its frames end lies within a frame or so.
        sources["cut_download.mp4"] = 3.0;
        // A whole file keeps the length it states.
        sources["h264_aac.mp4"] = 4.0;
        for (const auto& source : sources) {
            SCOPED_TRACE(source.first);
            const ProxyCommand reply = Probe(Clip(Wide(source.first).c_str()));
            ASSERT_EQ(1, reply.mediaInfo.bSupported) << proxy.LogText();
            const double slack = source.first == "cut_download.mp4" ? 0.35 : source.second > 1000 ? 1.0 : 0.1;
            EXPECT_NEAR(source.second, reply.mediaInfo.dDuration, slack);
            EXPECT_NEAR(source.second * 1000, reply.mediaInfo.detail.nDurationMs, slack * 1000 + 1);
        }
    }
};

TEST_F(SourceLengths, ReadWhole)
{
    ExpectListedLengths();
}

// Files above the size that is read whole are measured from samples of their
// clock, their tail or their index; every source here is taken as one.
class LargeSourceLengths : public SourceLengths {
protected:
    void SetUp() override
    {
        SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", L"1");
        SourceLengths::SetUp();
    }
    void TearDown() override { SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", nullptr); }
};

TEST_F(LargeSourceLengths, ReadInPart)
{
    ExpectListedLengths();
}

TEST_F(Outputs, SourcesWhoseClockOrHeaderMisleadConvertWhole)
{
    const std::map<std::string, double> sources = OddSources();
    // Each output is checked for the length its clip holds, and for what its row expects besides.
    const ConvertCase cases[] = {
        {L"joined_restart.mp4", L"joined_restart.ts", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0,
         ""},
        {L"joined_hour.mp4", L"joined_hour.ts", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0, ""},
        {L"joined_hour.mp3", L"joined_hour.ts", L"MP3", L"None", L"MP3", 0, 0, L"25", L"44100", L"2", 0, 0, ""},
        {L"joined_restart_dvd.vob", L"joined_restart.mpg", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000",
         L"2", 0, 0, "nav=1"},
        {L"huge_header.mp4", L"huge_header.avi", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0, ""},
        {L"live.mp4", L"live.webm", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0, ""},
        {L"short_sound.mp4", L"short_sound.mp4", L"MP4", L"H.264", L"AAC", 64, 48, L"1", L"44100", L"2", 0, 0, ""},
        // Downloads that stopped, larger than is read whole: what they hold,
        // neither padded to nor failed for the length their headers state.
        {L"cut_long_mp3.mp3", L"cut_long.mp3", L"MP3", L"None", L"MP3", 0, 0, L"25", L"22050", L"1", 0, 0, ""},
        {L"cut_cd_aiff.mp3", L"cut_cd.aiff", L"MP3", L"None", L"MP3", 0, 0, L"25", L"22050", L"1", 0, 0, ""},
        {L"cut_cd_aiff.mp4", L"cut_cd.aiff", L"MP4", L"H.264", L"AAC", 64, 48, L"1", L"44100", L"2", 0, 0, ""},
        // A recording whose header says half of what it holds: all of it.
        {L"understated_wav.mp3", L"understated.wav", L"MP3", L"None", L"MP3", 0, 0, L"25", L"22050", L"1", 0, 0, ""},
    };
    for (const ConvertCase& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        const auto source = sources.find(Narrow(k.clip));
        ASSERT_NE(source, sources.end()) << "odd-sources.txt does not list it";
        const size_t logged = proxy.LogText().size();
        RunToCompletion(k.Command());
        const std::map<std::string, std::string> told = {
            {"cut_long.mp3", "cut_long.mp3 ends at 1:10:00, though its header says 1:40:00"},
            {"cut_cd.aiff", "cut_cd.aiff ends at 6:24, though its header says 8:00"},
            {"understated.wav",
             "understated.wav holds 6:40 of samples, though its header says 3:20: they are read to the file's end"}};
        const auto tell = told.find(Narrow(k.clip));
        if (tell != told.end()) {
            EXPECT_NE(std::string::npos, proxy.LogText().find(tell->second, logged)) << proxy.LogText().substr(logged);
        }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", source->second);
        ExpectOutput("file=" + Narrow(k.output) + " duration=" + seconds + (*k.expect ? " " : "") + k.expect);
    }
}

TEST_F(Outputs, AnOutputAtTheSourcesRateTakesItFromTheFramesSpacingNeverAcrossAJump)
{
    // Two recordings of 4 s at 25 pictures a second in one MP4, the second
    // stamped 600 s later: listed, and kept, at 25.
    const ProxyCommand reply = Probe(Clip(L"later_part.mp4"));
    ASSERT_EQ(1, reply.mediaInfo.bSupported) << proxy.LogText();
    EXPECT_NEAR(25.0, reply.mediaInfo.fFrameRate, 0.01);
    RunCase({L"later_part_original.mp4", L"later_part.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"Original", L"44100",
             L"2", 0, 0, "rate=25 duration=8.0"});
}

TEST_F(Outputs, ADvdTitleHoldsAllOfASoundThatOutlastsItsPicture)
{
    // 10 s of picture with 14 s of sound: the last picture stays for the rest.
    RunCase({L"sound_outlasts.vob", L"sound_outlasts.mp4", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000",
             L"2", 0, 0, "nav=1 duration=14.0"});
}

// ---------------------------------------------------------------- memory

// The encoder runs in a job that holds each of its processes to the bound,
// as Windows enforces it. Wine takes the limit but does not enforce it, so
// the process's peak working set, read while it lives, is held to the bound
// as well.
class BoundedEncoder {
public:
    bool Start(std::string* why)
    {
        if (!m_proxy.Start(kEncoderId, why))
            return false;
        m_job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit = {};
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limit.ProcessMemoryLimit = kMemoryBound;
        if (!m_job || !SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limit, sizeof limit) ||
            !AssignProcessToJobObject(m_job, m_proxy.Process())) {
            *why = "the encoder cannot be held to a memory limit";
            return false;
        }
        return true;
    }
    ~BoundedEncoder()
    {
        if (m_job)
            CloseHandle(m_job);
    }

    ProxyHarness& Proxy() { return m_proxy; }
    SIZE_T PeakBytes() const
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        return GetProcessMemoryInfo(m_proxy.Process(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
    }

private:
    ProxyHarness m_proxy;
    HANDLE m_job = nullptr;
};

TEST(SourceBounds, PaddingIsMadeAsItIsWrittenSoMemoryStaysBounded)
{
    // Half an hour of picture with 5 s of sound takes half an hour of
    // silence; headers that state days (a length, a picture rate written
    // 25/131073) make no padding for them.
    const ConvertCase cases[] = {
        {L"bounded.out", L"short_sound.mp4", L"MP4", L"H.264", L"AAC", 64, 48, L"1", L"44100", L"2", 0, 0, ""},
        {L"bounded.out", L"huge_header.avi", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0, ""},
        {L"bounded.out", L"slow_rate.avi", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0, ""},
    };
    for (const ConvertCase& k : cases) {
        SCOPED_TRACE(Narrow(k.clip) + " to " + Narrow(k.format));
        BoundedEncoder encoder;
        std::string why;
        ASSERT_TRUE(encoder.Start(&why)) << why;
        ProxyHarness& proxy = encoder.Proxy();
        const Convert c = k.Command();
        ASSERT_NO_FATAL_FAILURE(ConvertToTheEnd(proxy, c));
        const SIZE_T peak = encoder.PeakBytes();
        EXPECT_GT(peak, SIZE_T(0)) << "no peak working set could be read";
        EXPECT_LE(peak, kMemoryBound) << "peak working set " << (peak >> 20) << " MB";
        std::printf("%s to %s: peak working set %u MB\n", Narrow(k.clip).c_str(), Narrow(k.format).c_str(),
                    unsigned(peak >> 20));
        DeleteFileW(c.output.c_str());
    }
}

TEST(SourceBounds, AFragmentsDamagedCountOfFramesCostsWhatItsFramesDo)
{
    // One fragment of a fragmented MP4 of 4 s counts 67 million frames for
    // its one: listed at its frames' length within the bound.
    BoundedEncoder encoder;
    std::string why;
    ASSERT_TRUE(encoder.Start(&why)) << why;
    ProxyHarness& proxy = encoder.Proxy();
    std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
    cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
    SetText(cmd->checkMedia.szMediaFile, Clip(L"run_count.mp4"));
    SetText(cmd->checkMedia.szOutputFolder, OutputFolder());
    ASSERT_TRUE(proxy.Send(*cmd));
    ProxyCommand reply = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_MEDIA_INFO, kProbeLimitMs, &reply))
        << proxy.LogText();
    EXPECT_EQ(1, reply.mediaInfo.bSupported) << proxy.LogText();
    EXPECT_NEAR(4.0, reply.mediaInfo.dDuration, 0.15);
    const SIZE_T peak = encoder.PeakBytes();
    EXPECT_GT(peak, SIZE_T(0)) << "no peak working set could be read";
    EXPECT_LE(peak, kMemoryBound) << "peak working set " << (peak >> 20) << " MB";
}

// A source is read through mends of its bytes only where they contradict
// themselves, and its task's log says so (the case table holds undamaged files
// to no mend by this line).
TEST_F(Outputs, ASourceReadThroughMendsSaysSoInTheLog)
{
    const struct {
        const wchar_t* clip;
        bool mended;
    } sources[] = {{L"run_count.mp4", true}, {L"h264_aac.mp4", false}};
    for (const auto& source : sources) {
        SCOPED_TRACE(Narrow(source.clip));
        const Convert c = H264Mp4(Clip(source.clip), Output(L"mended.mp4"));
        const size_t logged = proxy.LogText().size();
        RunToCompletion(c);
        const std::string log = proxy.LogText().substr(logged);
        EXPECT_EQ(source.mended, log.find(" is read with its bytes mended at ") != std::string::npos) << log;
        DeleteFileW(c.output.c_str());
    }
}

// ---------------------------------------------------------------- cut meanwhile

TEST_F(EncoderProxyTest, ASourceCutWhileItConvertsFailsTheTaskWithTheReason)
{
    // A whole copy of the 30 s clip, cut to a third while its task is paused.
    const std::wstring source = Output(L"shrinking.mp4");
    ASSERT_TRUE(CopyFileW(Clip(L"long.mp4").c_str(), source.c_str(), FALSE));
    Convert c = H264Mp4(source, Output(L"shrinking_out.mp4"));
    c.width = 1280;  // slow enough to be caught before its end
    c.height = 720;
    std::unique_ptr<ProxyCommand> cmd = c.Build();
    ASSERT_TRUE(proxy.Send(*cmd));
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_PROGRESS, kProbeLimitMs)) << proxy.LogText();
    std::unique_ptr<ProxyCommand> pause(new ProxyCommand());
    pause->nEventType = PROXY_CMD_PAUSE;
    ASSERT_TRUE(proxy.Send(*pause));
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitFor(
                                           [](const ProxyCommand& r) {
                                               return r.nEventType == PROXY_REPLY_PROGRESS &&
                                                      r.progress.nState == PROXY_STATE_PAUSED;
                                           },
                                           kProbeLimitMs));
    HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size = {}, third = {};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    third.QuadPart = size.QuadPart / 3;
    const bool cut = SetFilePointerEx(file, third, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(proxy.Send(*pause));  // resumes

    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end));
    EXPECT_EQ(PROXY_REPLY_EXCEPTION, end.nEventType) << proxy.LogText();
    EXPECT_NE(std::string::npos, proxy.LogText().find("while it was converted")) << proxy.LogText();
    EXPECT_FALSE(FileExists(c.output)) << "the cut task's output stayed";
    DeleteFileW(source.c_str());
}

}  // namespace
