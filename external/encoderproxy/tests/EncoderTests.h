// What the encoder's test programs share: a started encoder, the convert
// command as the program builds it, and a task run to its end with its output
// listed for check_outputs.py.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "external/encoderproxy/tests/ProxyHarness.h"

namespace encodertest {

const DWORD kProbeLimitMs = 60000;
const DWORD kConvertLimitMs = 180000;
// A stop ends a task within this, whatever it was doing.
const DWORD kStopBoundMs = 3000;
const int kEncoderId = 7;

inline std::wstring Clip(const wchar_t* name)
{
    return ClipFolder() + name;
}
inline std::wstring Output(const std::wstring& name)
{
    return OutputFolder() + name;
}

inline bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's length, -1 when it is not there.
inline long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What the replies 17 from `first` on said of one file.
struct FileNews {
    std::wstring path;
    int piece = -1;
    bool written = false, removed = false;
    long long bytes = 0;
};
inline std::vector<FileNews> OutputFileNews(const ProxyHarness& proxy, size_t first = 0)
{
    std::vector<FileNews> files;
    for (size_t i = first; i < proxy.Replies().size(); ++i) {
        const ProxyCommand& r = *proxy.Replies()[i];
        if (r.nEventType != PROXY_REPLY_OUTPUT_FILE)
            continue;
        const std::wstring path = r.outputFile.szFile;
        if (r.outputFile.nState == PROXY_OUTPUT_CREATED) {
            files.push_back(FileNews());
            files.back().path = path;
            files.back().piece = r.outputFile.nPiece;
            continue;
        }
        for (FileNews& f : files)
            if (f.path == path) {
                f.written = f.written || r.outputFile.nState == PROXY_OUTPUT_WRITTEN;
                f.removed = f.removed || r.outputFile.nState == PROXY_OUTPUT_REMOVED;
                f.bytes = r.outputFile.nBytes;
            }
    }
    return files;
}

class EncoderProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(proxy.Start(kEncoderId, &why)) << why;
    }

    ProxyCommand Probe(const std::wstring& path)
    {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
        SetText(cmd->checkMedia.szMediaFile, path);
        SetText(cmd->checkMedia.szOutputFolder, OutputFolder());
        EXPECT_TRUE(proxy.Send(*cmd));
        ProxyCommand reply = {};
        EXPECT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_MEDIA_INFO, kProbeLimitMs, &reply))
            << Narrow(path) << proxy.LogText();
        return reply;
    }

    // Grabs the picture at `position` of `media` into `picture`: the reply's
    // code (done or failed).
    int Grab(const std::wstring& media, double position, const std::wstring& picture)
    {
        DeleteFileW(picture.c_str());
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_GRAB_IMAGE;
        SetText(cmd->grab.szMediaFile, media);
        SetText(cmd->grab.szPictureFile, picture);
        SetText(cmd->grab.szTempFolder, OutputFolder());
        cmd->grab.dPosition = position;
        EXPECT_TRUE(proxy.Send(*cmd));
        ProxyCommand reply = {};
        EXPECT_EQ(ProxyHarness::Wait::Got, proxy.WaitFor(
                                               [](const ProxyCommand& r) {
                                                   return r.nEventType == PROXY_REPLY_GRAB_DONE ||
                                                          r.nEventType == PROXY_REPLY_EXCEPTION;
                                               },
                                               kProbeLimitMs, &reply))
            << Narrow(media);
        return reply.nEventType;
    }

    ProxyHarness proxy;
};

struct Convert {
    std::vector<std::wstring> sources;
    std::wstring output;
    std::wstring format, videoCodec, audioCodec;
    int width = 320, height = 240;
    std::wstring pictureSize, crop, frameRate = L"25", videoBitrate = L"768k", audioBitrate = L"128k";
    std::wstring sampleRate = L"44100", channels = L"2", aspect = L"Keep original aspect rate";
    double start = 0, end = 0;
    int audioStreamId = -1;
    float volume = 100.0f;  // percent
    std::wstring overlayFile, subtitleFile, subtitleFont;
    int splitSeconds = 0, splitVob = 0;

    std::unique_ptr<ProxyCommand> Build() const
    {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_CONVERT;
        ProxyConvertBody& b = cmd->convert;
        for (size_t i = 0; i < sources.size(); ++i)
            SetAnsi(b.szSourceFiles[i], sources[i]);
        SetText(b.szOutputFile, output);
        SetText(b.szFormat, format);
        SetText(b.szVideoCodec, videoCodec);
        SetText(b.szVideoBitrate, videoBitrate);
        SetText(b.szAspect, aspect);
        std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
        SetText(b.szPictureSize, pictureSize.empty() ? size : pictureSize);
        SetText(b.szFrameSize, size);
        SetText(b.szCrop, crop);
        SetText(b.szFrameRate, frameRate);
        SetText(b.szAudioCodec, audioCodec);
        SetText(b.szAudioBitrate, audioBitrate);
        SetText(b.szSampleRate, sampleRate);
        SetText(b.szChannels, channels);
        SetText(b.szMaker, L"Velm");
        SetText(b.szId3Author, L"MovaltoTests");
        b.fVolume = volume;
        b.nOutputWidth = width;
        b.nOutputHeight = height;
        SetText(b.szOutputFolder, OutputFolder());
        b.nConstantOne = 1;
        b.bSplitVob = splitVob;
        b.bSplit = splitSeconds > 0;
        b.nSplitSeconds = splitSeconds;
        b.dLength = end - start;
        b.dStart = start;
        b.dEnd = end;
        SetText(b.szOverlayFile, overlayFile);
        b.nOverlayHeight = overlayFile.empty() ? 0 : height;
        b.nThreads = 2;
        if (!subtitleFile.empty()) {
            SetText(b.szSubtitleFile, subtitleFile);
            SetText(b.szSubtitleFont, subtitleFont);
            SetText(b.szSubTransparency, L"0");
            SetText(b.szSubSize, L"40");
            SetText(b.szSubColor, L"ffffff00");
        }
        b.nAudioStreamId = audioStreamId;
        b.fFps = 25.0f;
        return cmd;
    }
};

// One row of a table of conversions: a clip to one profile, and what
// check_outputs.py verifies of the output. A DVD row takes the 4:3 aspect.
struct ConvertCase {
    const wchar_t* output;
    const wchar_t* clip;
    const wchar_t *format, *videoCodec, *audioCodec;
    int width, height;
    const wchar_t *frameRate, *sampleRate, *channels;
    double start, end;
    const char* expect;  // what check_outputs.py verifies

    Convert Command() const
    {
        Convert c;
        c.sources = {Clip(clip)};
        c.output = Output(this->output);
        c.format = format;
        c.videoCodec = videoCodec;
        c.audioCodec = audioCodec;
        c.width = width;
        c.height = height;
        c.frameRate = frameRate;
        c.sampleRate = sampleRate;
        c.channels = channels;
        c.start = start;
        c.end = end;
        if (std::wstring(format) == L"DVD")
            c.aspect = L"4:3";
        return c;
    }
};

// Appends one line for check_outputs.py; the file starts afresh in each run.
inline void ExpectOutput(const std::string& line)
{
    static bool started = false;
    std::ofstream out(Narrow(OutputFolder() + L"expected-outputs.txt"), started ? std::ios::app : std::ios::trunc);
    out << line << "\n";
    started = true;
}

class Outputs : public EncoderProxyTest {
protected:
    // Runs a task to its end and returns the replies it produced.
    void RunToCompletion(const Convert& c)
    {
        for (const std::wstring& source : c.sources)
            ASSERT_TRUE(FileExists(source)) << Narrow(source);
        DeleteFileW(c.output.c_str());
        size_t first = proxy.Replies().size();
        std::unique_ptr<ProxyCommand> cmd = c.Build();
        ASSERT_TRUE(proxy.Send(*cmd));
        ProxyCommand end = {};
        ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end));
        ASSERT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << proxy.LogText();
        EXPECT_EQ(kEncoderId, end.nEncoderId);
        bool sawProgress = false;
        float lastFraction = 0;
        for (size_t i = first; i < proxy.Replies().size(); ++i) {
            const ProxyCommand* r = proxy.Replies()[i].get();
            if (r->nEventType != PROXY_REPLY_PROGRESS)
                continue;
            sawProgress = true;
            EXPECT_EQ(PROXY_STATE_CONVERTING, r->progress.nState);
            EXPECT_GE(r->progress.fFraction, lastFraction - 0.001f);
            lastFraction = r->progress.fFraction;
        }
        EXPECT_TRUE(sawProgress);
        EXPECT_NEAR(1.0f, lastFraction, 0.001f);
        EXPECT_TRUE(FileExists(c.output));
        // The program is told the output's name and every file's length once it is written whole.
        const std::vector<FileNews> files = OutputFileNews(proxy, first);
        ASSERT_FALSE(files.empty()) << "no news of the output";
        EXPECT_EQ(Narrow(files[0].path), Narrow(c.output));
        EXPECT_EQ(files[0].piece, 0);
        for (const FileNews& f : files) {
            EXPECT_TRUE(f.written) << Narrow(f.path);
            EXPECT_EQ(FileSize(f.path), f.bytes) << Narrow(f.path);
        }
    }

    // Runs a row's conversion to its end and lists its output for check_outputs.py.
    void RunCase(const ConvertCase& k)
    {
        SCOPED_TRACE(Narrow(k.output));
        RunToCompletion(k.Command());
        ExpectOutput("file=" + Narrow(k.output) + " " + k.expect);
    }

    // The clip's sound alone converted to stereo by one sound encoder, and
    // listed for check_outputs.py with `check` for the clip.
    void SoundToStereo(const wchar_t* clip, const std::wstring& output, const wchar_t* format, const wchar_t* audio,
                       const wchar_t* rate, const std::string& check)
    {
        SCOPED_TRACE(Narrow(output));
        Convert c;
        c.sources = {Clip(clip)};
        c.output = Output(output);
        c.format = format;
        c.videoCodec = L"None";
        c.audioCodec = audio;
        c.sampleRate = rate;
        c.audioBitrate = L"192k";
        c.channels = L"2";
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(output) + " channels=2 " + check + "=" + Narrow(clip));
    }

    // Each clip made stereo by every sound encoder, the output named by the
    // clip's prefix and the encoder; check_outputs.py reads it by `check`.
    void MixThroughEverySoundEncoder(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> clips,
                                     const std::string& check)
    {
        const struct {
            const wchar_t *output, *format, *audio, *rate;
        } encoders[] = {
            {L"aac.mp4", L"MP4", L"AAC", L"48000"},       {L"mp3.mp3", L"MP3", L"MP3", L"44100"},
            {L"ac3.ac3", L"AC3", L"AC3", L"48000"},       {L"mp2.mpg", L"MPEG", L"MP2", L"48000"},
            {L"pcm.wav", L"WAV", L"PCM", L"44100"},       {L"wma.wma", L"WMA", L"WMA", L"44100"},
            {L"vorbis.ogg", L"OGA", L"Vorbis", L"44100"}, {L"flac.mkv", L"MKV", L"FLAC", L"48000"},
        };
        for (const auto& clip : clips) {
            for (const auto& k : encoders)
                SoundToStereo(clip.first, std::wstring(clip.second) + k.output, k.format, k.audio, k.rate, check);
        }
    }
};

// The common conversion: one source to an MP4 of H.264 and AAC.
// Converts with `c` to the task's end, an earlier output of its name removed
// first; the task is to complete.
inline void ConvertToTheEnd(ProxyHarness& proxy, const Convert& c)
{
    DeleteFileW(c.output.c_str());
    std::unique_ptr<ProxyCommand> cmd = c.Build();
    ASSERT_TRUE(proxy.Send(*cmd));
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end)) << proxy.LogText();
    EXPECT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << proxy.LogText();
}

inline Convert H264Mp4(const std::wstring& source, const std::wstring& output)
{
    Convert c;
    c.sources = {source};
    c.output = output;
    c.format = L"MP4";
    c.videoCodec = L"H.264";
    c.audioCodec = L"AAC";
    return c;
}

}  // namespace encodertest
