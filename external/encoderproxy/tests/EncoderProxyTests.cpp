// The encoder process, driven as the program drives it. Converted files are
// listed in expected-outputs.txt for check_outputs.py, which reads them with
// ffprobe after this program has run (a Windows program cannot start it).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "external/encoderproxy/tests/EncoderTests.h"
#include "external/encoderproxy/tests/ProxyHarness.h"

using namespace encodertest;

namespace {

// What ffprobe said of a clip when it was made.
struct ClipFacts {
    std::map<std::string, std::string> values;
    std::string Get(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    double Number(const std::string& key) const { return std::atof(Get(key).c_str()); }
    std::vector<int> Ints(const std::string& key) const
    {
        std::vector<int> out;
        std::istringstream in(Get(key));
        int v;
        while (in >> v)
            out.push_back(v);
        return out;
    }
};

std::map<std::string, ClipFacts> ReadClipFacts()
{
    std::map<std::string, ClipFacts> clips;
    std::ifstream in(Narrow(ClipFolder() + L"probe-expected.txt"));
    std::string line, current;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "clip")
            current = value;
        else if (key != "end" && !current.empty())
            clips[current].values[key] = value;
    }
    return clips;
}

// ---------------------------------------------------------------- probe

TEST_F(EncoderProxyTest, ProbeFieldsMatchWhatFfprobeReports)
{
    std::map<std::string, ClipFacts> clips = ReadClipFacts();
    ASSERT_FALSE(clips.empty()) << "probe-expected.txt is missing";
    for (const auto& entry : clips) {
        SCOPED_TRACE(entry.first);
        const ClipFacts& facts = entry.second;
        std::wstring path = ClipFolder() + std::wstring(entry.first.begin(), entry.first.end());
        ProxyCommand reply = Probe(path);
        const ProxyMediaInfoBody& info = reply.mediaInfo;
        EXPECT_EQ(kEncoderId, reply.nEncoderId);
        ASSERT_EQ(1, info.bSupported) << proxy.LogText();
        EXPECT_NEAR(facts.Number("duration"), info.dDuration, 0.001);
        EXPECT_NEAR(facts.Number("start"), info.fStartTime, 0.001);
        EXPECT_NEAR(facts.Number("bitrate"), info.nBitRate, 1.0);
        EXPECT_NEAR(facts.Number("size"), info.fFileSize, 1.0);
        EXPECT_EQ(int(facts.Number("width")), info.nWidth);
        EXPECT_EQ(int(facts.Number("height")), info.nHeight);
        EXPECT_NEAR(facts.Number("fps"), info.fFrameRate, 0.001);
        EXPECT_NEAR(facts.Number("aspect"), info.fAspect, 0.001);
        EXPECT_EQ(facts.Get("video_codec"), std::string(info.szVideoCodec));
        EXPECT_EQ(int(facts.Number("audio_count")), info.nAudioStreams);
        std::vector<int> ids = facts.Ints("audio_ids");
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], info.nAudioStreamIds[i]);
        EXPECT_EQ(facts.Get("audio_codec") == "-" ? std::string() : facts.Get("audio_codec"),
                  std::string(info.szAudioCodec));
        EXPECT_EQ(1, info.nPreviewFlag);
        // The detail block: the same facts as texts, the counts within the block.
        const ProxyMediaDetail& d = info.detail;
        EXPECT_EQ(path, std::wstring(d.szPath));
        EXPECT_EQ(int(std::lround(facts.Number("duration") * 1000)), d.nDurationMs);
        EXPECT_EQ(1, d.nVideoEntries);
        EXPECT_EQ(int(ids.size()), d.nAudioEntries);
        EXPECT_EQ(std::to_wstring(int(facts.Number("width"))) + L" pixels", std::wstring(d.video[0].szWidth));
        std::vector<int> rates = facts.Ints("audio_rates");
        for (size_t i = 0; i < rates.size(); ++i)
            EXPECT_EQ(std::to_wstring(rates[i]) + L" Hz", std::wstring(d.audio[i].szSampleRate));
    }
}

TEST_F(EncoderProxyTest, ASoundFileIsProbedWithoutAPicture)
{
    ProxyCommand reply = Probe(Clip(L"tone.wav"));
    const ProxyMediaInfoBody& info = reply.mediaInfo;
    ASSERT_EQ(1, info.bSupported) << proxy.LogText();
    EXPECT_NEAR(3.0, info.dDuration, 0.05);
    EXPECT_EQ(0, info.nWidth);
    EXPECT_EQ(0, info.nHeight);
    EXPECT_EQ(0.0f, info.fAspect);
    EXPECT_EQ(0.0f, info.fFrameRate);
    EXPECT_STREQ("", info.szVideoCodec);
    EXPECT_EQ(1, info.nAudioStreams);
    EXPECT_STREQ("pcm_s16le", info.szAudioCodec);
    EXPECT_EQ(0, info.detail.nVideoEntries);
    EXPECT_EQ(1, info.detail.nAudioEntries);
}

TEST_F(EncoderProxyTest, ClipsAreProbedInTheSizeAndShapeTheyAreShownIn)
{
    const struct {
        const wchar_t* clip;
        int width, height;
        double aspect;
        const wchar_t* aspectText;
    } cases[] = {
        // Stored 640x360, shown turned a quarter.
        {L"portrait.mp4", 360, 640, 0.5625, L"9:16"},
        // Its 3GP file says 1:1; its stream's 12:11 is how a phone shows it.
        {L"phone_h263.3gp", 176, 144, 4.0 / 3.0, L"4:3"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.clip));
        ProxyCommand reply = Probe(Clip(k.clip));
        const ProxyMediaInfoBody& info = reply.mediaInfo;
        ASSERT_EQ(1, info.bSupported) << proxy.LogText();
        EXPECT_EQ(k.width, info.nWidth);
        EXPECT_EQ(k.height, info.nHeight);
        EXPECT_NEAR(k.aspect, info.fAspect, 0.001);
        EXPECT_EQ(std::to_wstring(k.width) + L" pixels", std::wstring(info.detail.video[0].szWidth));
        EXPECT_EQ(std::to_wstring(k.height) + L" pixels", std::wstring(info.detail.video[0].szHeight));
        EXPECT_EQ(k.aspectText, std::wstring(info.detail.video[0].szAspect));
    }
}

// A file that cannot be added is told as what it is, in words its user can
// act on, whatever FFmpeg said: its own words, which say where its reading
// stopped ("Invalid data found when processing input" for a text file and a
// MIDI file alike, "Invalid argument" for an MP3 that is only a tag), go to
// the log. A still picture is no video, whatever its name. Media that only
// lacks a decoder is told apart for the add-on; a picture never is.
TEST_F(EncoderProxyTest, ProbeSaysWhatAnUnreadableFileIs)
{
    const char* tracker =
        "it is a tracker module: it holds notes and instrument samples for a player to mix, not recorded sound";
    const struct {
        const wchar_t* name;
        const char* reason;
        int needsDecoder;
        const char* logged;  // FFmpeg's words in the log, if any
    } cases[] = {
        {L"empty.mp4", "it is empty", 0, nullptr},
        {L"notvideo.avi", "it is a text file, not a video or sound file", 0,
         "Invalid data found when processing input"},
        {L"song.mid", "it is a MIDI file: it holds notes for an instrument to play, not recorded sound", 0, nullptr},
        {L"tune.mod", tracker, 0, nullptr},
        {L"tune.xm", tracker, 0, nullptr},
        {L"tune.s3m", tracker, 0, nullptr},
        {L"noise.bin", "it is no video or sound file", 0, nullptr},
        {L"truncated.mp4", "it is a damaged or incomplete QuickTime / MOV file", 0, "cannot "},
        {L"no-such-file.mp4", "the file cannot be opened", 0, nullptr},
        {L"nodecoder.avi", "its picture is of a kind that no decoder here knows", 1, "no decoder for none (tag QZQZ)"},
        {L"still.png", "it is a picture (PNG), not a video", 0, nullptr},
        {L"still.jpg", "it is a picture (JPEG), not a video", 0, nullptr},
        {L"still_jpeg.mp4", "it is a picture (JPEG), not a video", 0, nullptr},
        {L"still.webp", "it is a picture (WebP), not a video", 0, nullptr},
        {L"still.avif", "it is a picture (AVIF), not a video", 0, nullptr},
        {L"photo.heic", "it is a picture (HEIF), not a video", 0, nullptr},
        {L"photo.cr3", "it is a picture (CR3), not a video", 0, nullptr},
        {L"tag_only.mp3", "it holds only a tag, no sound", 0, "cannot open: Invalid argument"},
        {L"tag.id3", "it holds only a tag, no sound", 0, "Invalid argument"},
        {L"damaged.wav", "it is a damaged or incomplete WAV / WAVE (Waveform Audio) file", 0, nullptr},
        {L"damaged.ape", "it is a damaged or incomplete Monkey's Audio file", 0,
         "cannot open: Not yet implemented in FFmpeg, patches welcome"},
        {L"damaged.mpc", "it is a damaged or incomplete Musepack SV8 file", 0,
         "cannot open the mpc8 decoder: Invalid argument"},
        {L"sound.aac", "its sound is AAC stored as ADIF, which nothing here reads", 0, nullptr},
        {L"chip.vgm", "it is chip music (VGM): it holds commands for a sound chip to play, not recorded sound", 0,
         nullptr},
        {L"six.ogg", "it holds only 6 bytes, too few for any video or sound", 0, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.name));
        ProxyCommand reply = Probe(Clip(k.name));
        EXPECT_EQ(0, reply.mediaInfo.bSupported);
        EXPECT_EQ(k.needsDecoder, reply.mediaInfo.bNeedsDecoder);
        EXPECT_EQ(k.reason, std::string(reply.mediaInfo.szReason,
                                        strnlen(reply.mediaInfo.szReason, sizeof reply.mediaInfo.szReason)));
        if (k.logged) {
            const std::string line = std::string(k.reason) + "; FFmpeg: ";
            // The log line goes out before the reply.
            const std::string log = proxy.LogText();
            const size_t at = log.find(Narrow(k.name) + ": not supported, " + line);
            ASSERT_NE(std::string::npos, at) << log;
            EXPECT_NE(std::string::npos, log.find(k.logged, at)) << log;
        }
    }
    // Media of a kind that no decoder reads keeps its streams' information.
    EXPECT_EQ(1, Probe(Clip(L"nodecoder.avi")).mediaInfo.detail.nVideoEntries);
    // The process is still there and answers.
    EXPECT_EQ(1, Probe(Clip(L"h264_aac.mp4")).mediaInfo.bSupported);
}

// Without a decoder for a codec FFmpeg knows, the probe names the codec.
// MOVALTO_NO_DECODERS takes the encoder's AV1 decoder away.
class ProbeWithoutAv1 : public EncoderProxyTest {
protected:
    void SetUp() override
    {
        SetEnvironmentVariableW(L"MOVALTO_NO_DECODERS", L"av1");
        EncoderProxyTest::SetUp();
        SetEnvironmentVariableW(L"MOVALTO_NO_DECODERS", nullptr);
    }
};

TEST_F(ProbeWithoutAv1, AStreamWithoutItsDecoderIsToldByItsCodecsName)
{
    ProxyCommand reply = Probe(Clip(L"av1.mkv"));
    EXPECT_EQ(0, reply.mediaInfo.bSupported);
    EXPECT_EQ(1, reply.mediaInfo.bNeedsDecoder);
    EXPECT_STREQ("its picture is AV1, which no decoder here reads", reply.mediaInfo.szReason);
    EXPECT_EQ(1, Probe(Clip(L"h264_aac.mp4")).mediaInfo.bSupported);
}

TEST_F(EncoderProxyTest, RecordsShorterThanProxyCommandAreRefused)
{
    std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
    cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
    SetText(cmd->checkMedia.szMediaFile, Clip(L"h264_aac.mp4"));
    EXPECT_EQ(0, proxy.SendBytes(cmd.get(), 600));
    EXPECT_EQ(0, proxy.SendBytes(cmd.get(), sizeof(ProxyCommand) - 1));
    EXPECT_EQ(1, Probe(Clip(L"h264_aac.mp4")).mediaInfo.bSupported);
    // Only the whole record was answered.
    int answers = 0;
    for (const auto& r : proxy.Replies())
        answers += r->nEventType == PROXY_REPLY_MEDIA_INFO;
    EXPECT_EQ(1, answers);
}

// The client must be a window of the process that started the encoder: a
// hello naming a window of any other process, even the first one, does not
// make it the client, and the starter's own hello still does.
TEST(EncoderProxyClientRule, OnlyAWindowOfTheStartingProcessBecomesTheClient)
{
    std::string why;
    ProxyHarness other;  // its encoder's window stands for another program's
    ASSERT_TRUE(other.Start(kEncoderId + 2, &why)) << why;
    ProxyHarness fresh;
    ASSERT_TRUE(fresh.Start(kEncoderId + 3, &why, 0, false)) << why;
    EXPECT_EQ(0, fresh.SayHello(kEncoderId + 3, 0, other.ProxyWindow())) << "a foreign window became the client";
    EXPECT_EQ(1, fresh.SayHello(kEncoderId + 3)) << "the starter's hello was refused";

    std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
    cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
    SetText(cmd->checkMedia.szMediaFile, Clip(L"h264_aac.mp4"));
    EXPECT_EQ(0, fresh.SendFrom(other.ProxyWindow(), *cmd));
    EXPECT_EQ(1, fresh.Send(*cmd));
    ProxyCommand reply = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, fresh.WaitForCode(PROXY_REPLY_MEDIA_INFO, kProbeLimitMs, &reply))
        << fresh.LogText();
    EXPECT_EQ(kEncoderId + 3, reply.nEncoderId);
    EXPECT_EQ(1, reply.mediaInfo.bSupported);
}

// ---------------------------------------------------------------- convert

TEST_F(Outputs, ProfilesGiveTheAskedSizeRateCodecsAndLength)
{
    const ConvertCase cases[] = {
        {L"mp4_h264_aac.mp4", L"h264_aac.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 1.0, 3.0,
         "vcodec=h264 acodec=aac width=320 height=240 rate=25 duration=2.0 arate=44100 channels=2"},
        {L"avi_mpeg4.avi", L"mpeg2.mpg", L"AVI", L"MPEG-4", L"MP3", 320, 240, L"25", L"44100", L"2", 0, 0,
         "vcodec=mpeg4 acodec=mp3 width=320 height=240 rate=25 duration=4.0"},
        {L"xvid.avi", L"h264_aac.mp4", L"AVI", L"XviD", L"MP3", 320, 240, L"25", L"44100", L"2", 0, 2.0,
         "vcodec=mpeg4 tag=XVID acodec=mp3 width=320 height=240 rate=25 duration=2.0"},
        {L"dvd_mpeg2.vob", L"h264_aac.mp4", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2", 0.5, 3.5,
         "vcodec=mpeg2video acodec=ac3 width=720 height=480 rate=30000/1001 duration=3.0 nav=1 arate=48000 dar=4:3"},
        {L"wmv.wmv", L"h264_aac.mp4", L"WMV", L"WMV2", L"WMA", 320, 240, L"25", L"44100", L"2", 0, 0,
         "vcodec=wmv2 acodec=wmav2 width=320 height=240 rate=25 duration=4.0"},
        {L"flv.flv", L"h264_aac.mp4", L"FLV", L"FLV1", L"MP3", 320, 240, L"25", L"22050", L"1", 0, 2.0,
         "vcodec=flv1 acodec=mp3 width=320 height=240 rate=25 duration=2.0 arate=22050 channels=1"},
        {L"mobile.3gp", L"h264_aac.mp4", L"3GP", L"H.263", L"AAC", 176, 144, L"15", L"22050", L"1", 1.0, 3.0,
         "vcodec=h263 acodec=aac width=176 height=144 rate=15 duration=2.0 arate=22050 channels=1"},
        {L"mobile_amr.3gp", L"h264_aac.mp4", L"3GP", L"H.263", L"AMR-NB", 176, 144, L"15", L"8000", L"1", 1.0, 3.0,
         "vcodec=h263 acodec=amr_nb duration=2.0 arate=8000 channels=1"},
        {L"mobile_amrwb.3gp", L"h264_aac.mp4", L"3GP", L"H.263", L"AMR-WB", 176, 144, L"15", L"16000", L"1", 1.0, 3.0,
         "vcodec=h263 acodec=amr_wb duration=2.0 arate=16000 channels=1"},
        {L"music.mp3", L"twotone.mp4", L"MP3", L"None", L"MP3", 320, 240, L"25", L"44100", L"2", 1.0, 3.0,
         "vcodec=- acodec=mp3 duration=2.0 tone=440 arate=44100 channels=2 artist=MovaltoTests"},
        // A sound file has no picture: a sound profile, and a video profile, take its sound alone.
        {L"from_sound.mp3", L"tone.wav", L"MP3", L"None", L"MP3", 0, 0, L"25", L"44100", L"2", 0, 0,
         "vcodec=- acodec=mp3 duration=3.0 tone=880 channels=2"},
        {L"sound_in.mp4", L"tone.wav", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0,
         "vcodec=- acodec=aac duration=3.0 tone=880"},
    };
    for (const ConvertCase& k : cases)
        RunCase(k);
}

TEST_F(Outputs, TheChosenAudioStreamIdGivesItsTone)
{
    ProxyCommand info = Probe(Clip(L"twotone.mp4"));
    ASSERT_EQ(2, info.mediaInfo.nAudioStreams);
    const struct {
        const wchar_t* output;
        int id;
        const char* tone;
    } cases[] = {
        {L"track_default.mp4", -1, "440"},
        {L"track_second.mp4", info.mediaInfo.nAudioStreamIds[1], "1000"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        Convert c = H264Mp4(Clip(L"twotone.mp4"), Output(k.output));
        c.audioStreamId = k.id;
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(k.output) + " vcodec=h264 acodec=aac duration=4.0 tone=" + k.tone);
    }
}

TEST_F(Outputs, TheVolumeScalesTheSound)
{
    const struct {
        const wchar_t* output;
        float volume;
        const char* expect;
    } cases[] = {
        {L"volume_full.mp4", 100.0f, ""},
        {L"volume_half.mp4", 50.0f, " level=0.5 of=volume_full.mp4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        Convert c = H264Mp4(Clip(L"h264_aac.mp4"), Output(k.output));
        c.end = 2.0;
        c.volume = k.volume;
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(k.output) + " acodec=aac duration=2.0 tone=440" + k.expect);
    }
}

// An overlay file as the program renders one: a BGRA picture of the frame's
// size (straight alpha), here one opaque colour over one rectangle, clear elsewhere.
std::wstring WriteOverlay(const wchar_t* name, int width, int height, RECT area, COLORREF colour)
{
    std::vector<unsigned char> pixels(size_t(width) * height * 4, 0);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
            p[3] = 255;
        }
    std::wstring overlay = Output(name);
    std::ofstream out(Narrow(overlay), std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    return overlay;
}

TEST_F(Outputs, TheOverlayPictureIsBlendedOverEveryFrameInItsColour)
{
    // One colour over the top-left quarter. An HD output holds BT.709: the
    // overlay is made YUV with that matrix, as the picture is, and decodes
    // back to its own colour.
    const struct {
        const wchar_t *output, *overlay;
        int width, height;
        double end;
        COLORREF colour;
        const char* expect;
    } cases[] = {
        {L"overlay.mp4", L"Temp_image_0.Data", 320, 240, 0, RGB(0, 255, 0),
         "width=320 height=240 overlay=green-over-red"},
        {L"overlay_hd.mp4", L"Temp_image_2.Data", 1280, 720, 1.0, RGB(200, 60, 40),
         "width=1280 height=720 overlay=200,60,40-over-red"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        Convert c = H264Mp4(Clip(L"mpeg2.mpg"), Output(k.output));  // red for its first two seconds
        c.width = k.width;
        c.height = k.height;
        c.end = k.end;
        c.overlayFile = WriteOverlay(k.overlay, k.width, k.height, RECT{0, 0, k.width / 2, k.height / 2}, k.colour);
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(k.output) + " vcodec=h264 " + k.expect);
    }
}

TEST_F(Outputs, ThePictureSizeIsPaddedToTheFrame)
{
    Convert c;
    c.sources = {Clip(L"mpeg2.mpg")};
    c.output = Output(L"letterbox.mp4");
    c.format = L"MP4";
    c.videoCodec = L"MPEG-4";
    c.audioCodec = L"AAC";
    c.pictureSize = L"320x180";
    RunToCompletion(c);
    ExpectOutput("file=letterbox.mp4 vcodec=mpeg4 width=320 height=240 letterbox=30");
}

TEST_F(Outputs, AnOriginalSizeFrameOfWidePixelsShowsTheirShapeWithoutBars)
{
    // The program's command for an "Original" profile that keeps the aspect:
    // the source's own 720x480 frame, and its 16:9 picture fitted into it as
    // if its pixels were square (720x408, 36 rows down). The overlay was drawn
    // over that picture's top-left quarter.
    const struct {
        const wchar_t *output, *format, *video;
        bool overlay;
        const char* expect;
    } cases[] = {
        {L"wide.mp4", L"MP4", L"H.264", false, "vcodec=h264 width=720 height=480 sar=32:27 dar=16:9 fills=1"},
        {L"wide.wmv", L"WMV", L"WMV2", false, "vcodec=wmv2 width=720 height=480 sar=32:27 fills=1"},
        // Sorenson's stream and FLV name no pixel shape: square pixels at the shown size.
        {L"wide.flv", L"FLV", L"FLV1", false, "vcodec=flv1 width=854 height=480 fills=1"},
        {L"wide_overlay.mp4", L"MP4", L"H.264", true, "width=720 height=480 fills=1 overlay=green-over-red"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        Convert c;
        c.sources = {Clip(L"wide_pixels.mp4")};  // red, 720x480 of 32:27 pixels
        c.output = Output(k.output);
        c.format = k.format;
        c.videoCodec = k.video;
        c.audioCodec = L"None";
        c.width = 720;
        c.height = 480;
        c.pictureSize = L"720x408";
        if (k.overlay)
            c.overlayFile = WriteOverlay(L"Temp_image_1.Data", 720, 480, RECT{0, 36, 360, 240}, RGB(0, 255, 0));
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(k.output) + " " + k.expect);
    }
}

TEST_F(Outputs, HdrBecomesSdrTaggedWithWhatItHolds)
{
    // PQ and HLG are tone mapped into BT.709 (check_outputs.py compares the
    // picture with ffmpeg's own conversion); every output names its colours:
    // an SD frame takes the SD matrix.
    const struct {
        const wchar_t *output, *clip;
        int width, height;
        const char* expect;
    } cases[] = {
        {L"hdr_pq_sdr.mp4", L"hdr_pq.mp4", 640, 360, "colours=bt709/bt709/smpte170m/tv tonemap=hdr_pq.mp4"},
        {L"hdr_hlg_sdr.mp4", L"hdr_hlg.mp4", 640, 360, "colours=bt709/bt709/smpte170m/tv tonemap=hdr_hlg.mp4"},
        {L"hdr_pq_hd.mp4", L"hdr_pq.mp4", 1280, 720, "colours=bt709/bt709/bt709/tv"},
        {L"sdr_tags.mp4", L"h264_aac.mp4", 320, 240, "colours=smpte170m/smpte170m/smpte170m/tv"},
        // The matrix changed after the scaling: the colour stays what it was.
        {L"hd_made_sd.mp4", L"hd_bt709.mp4", 640, 360, "colours=bt709/bt709/smpte170m/tv colour=200,60,40"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        Convert c = H264Mp4(Clip(k.clip), Output(k.output));
        c.width = k.width;
        c.height = k.height;
        c.end = 1.0;
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(k.output) + " vcodec=h264 " + k.expect);
    }
}

TEST_F(Outputs, TheCropRectangleIsCutBeforeScaling)
{
    Convert c = H264Mp4(Clip(L"halves.mp4"), Output(L"cropped.mp4"));  // red left half, blue right half
    c.crop = L"160:240:0:0";
    RunToCompletion(c);
    ExpectOutput("file=cropped.mp4 vcodec=h264 acodec=- width=320 height=240 duration=2.0 crop=red");
}

TEST_F(Outputs, SubtitlesFromTheNamedFileAreDrawn)
{
    Convert c = H264Mp4(Clip(L"mpeg2.mpg"), Output(L"subtitles.mp4"));
    c.subtitleFile = Clip(L"subs.srt");
    wchar_t fonts[MAX_PATH];
    GetWindowsDirectoryW(fonts, MAX_PATH);
    c.subtitleFont = std::wstring(fonts) + L"\\Fonts\\LiberationSans-Bold.ttf";
    ASSERT_TRUE(FileExists(c.subtitleFont)) << Narrow(c.subtitleFont);
    RunToCompletion(c);
    ExpectOutput("file=subtitles.mp4 vcodec=h264 width=320 height=240 subtitles=white");
}

TEST_F(Outputs, CombinedSourcesMakeOneOutputOfTheSummedLength)
{
    Convert c = H264Mp4(Clip(L"h264_aac.mp4"), Output(L"combined.mp4"));
    c.sources.push_back(Clip(L"videoonly.avi"));
    RunToCompletion(c);
    std::vector<int> parts;
    for (const auto& r : proxy.Replies())
        if (r->nEventType == PROXY_REPLY_PART_COMPLETE)
            parts.push_back(r->partComplete.nPartIndex);
    EXPECT_EQ((std::vector<int>{0, 1}), parts);
    // Progress names the part being converted.
    bool sawSecondPart = false;
    for (const auto& r : proxy.Replies())
        if (r->nEventType == PROXY_REPLY_PROGRESS && r->progress.nPartIndex == 1)
            sawSecondPart = true;
    EXPECT_TRUE(sawSecondPart);
    // A part reported complete is never reported converting again.
    std::vector<int> done;
    for (const auto& r : proxy.Replies()) {
        if (r->nEventType == PROXY_REPLY_PART_COMPLETE)
            done.push_back(r->partComplete.nPartIndex);
        else if (r->nEventType == PROXY_REPLY_PROGRESS) {
            EXPECT_EQ(std::count(done.begin(), done.end(), r->progress.nPartIndex), 0)
                << "progress of part " << r->progress.nPartIndex << " after its completion";
        }
    }
    ExpectOutput("file=combined.mp4 vcodec=h264 acodec=aac width=320 height=240 rate=25 duration=7.0");
    // The end tells what the task read of both sources, for the program to
    // hold the output to.
    double read = -1;
    for (const auto& r : proxy.Replies())
        if (r->nEventType == PROXY_REPLY_COMPLETE)
            read = r->complete.dReadSeconds;
    EXPECT_NEAR(read, 7.0, 0.1);
}

TEST_F(Outputs, EachCombinedPartIsWholeAndTheNextStartsInStep)
{
    // The first part's header says 0.4 s less than it holds, or its sound and
    // picture end apart; the second is red at 880 Hz. check_outputs.py finds
    // the red and the higher tone where the first part's content ends, and
    // the picture unbroken up to there.
    const ConvertCase cases[] = {
        {L"joined_understated.mp4", L"understated.avi", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0,
         ""},
        {L"joined_understated.vob", L"understated.avi", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2",
         0, 0, ""},
        {L"joined_sound_outlasts.mp4", L"sound_outlasts_short.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100",
         L"2", 0, 0, ""},
        {L"joined_picture_outlasts.mp4", L"picture_outlasts.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100",
         L"2", 0, 0, ""},
    };
    for (const ConvertCase& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        Convert c = k.Command();
        c.sources.push_back(Clip(L"red_880.mp4"));
        RunToCompletion(c);
        ExpectOutput("file=" + Narrow(k.output) + " joined=" + Narrow(k.clip) + "+red_880.mp4");
    }
}

TEST_F(Outputs, SoundIsPaddedToThePicturesConvertedEndNotToTheListedOne)
{
    // The index lists 2 s of pictures, of which 1.2 s decode; the sound lasts 1 s.
    const ConvertCase cases[] = {
        {L"damaged_tail.mp4", L"damaged_tail.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0,
         "ends=damaged_tail.mp4"},
        {L"damaged_tail.vob", L"damaged_tail.mp4", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2", 0, 0,
         "ends=damaged_tail.mp4"},
        // No sound: the silence made in its place ends with the pictures.
        {L"damaged_tail_silent.mp4", L"damaged_tail_silent.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100",
         L"2", 0, 0, "ends=damaged_tail_silent.mp4"},
        {L"damaged_tail_silent.vob", L"damaged_tail_silent.mp4", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97",
         L"48000", L"2", 0, 0, "ends=damaged_tail_silent.mp4"},
    };
    for (const ConvertCase& k : cases)
        RunCase(k);
}

TEST_F(Outputs, SplitOutputsAreCutIntoPieces)
{
    Convert c = H264Mp4(Clip(L"h264_aac.mp4"), Output(L"split.mp4"));
    c.splitSeconds = 2;
    DeleteFileW(Output(L"split_part2.mp4").c_str());
    RunToCompletion(c);
    EXPECT_TRUE(FileExists(Output(L"split_part2.mp4")));
    ExpectOutput("file=split.mp4 vcodec=h264 acodec=aac rate=25 duration=2.0");
    ExpectOutput("file=split_part2.mp4 vcodec=h264 acodec=aac rate=25 duration=2.0");

    // DVD output on a drive without large files continues in ".part1" and ".part2".
    for (const wchar_t* name : {L"splitvob.vob", L"splitvob.vob.part1", L"splitvob.vob.part2"})
        DeleteFileW(Output(name).c_str());
    SetEnvironmentVariableW(L"MOVALTO_SPLIT_VOB_BYTES", L"1048576");
    ProxyHarness small;
    std::string why;
    ASSERT_TRUE(small.Start(kEncoderId + 1, &why)) << why;
    SetEnvironmentVariableW(L"MOVALTO_SPLIT_VOB_BYTES", nullptr);
    Convert d;
    d.sources = {Clip(L"h264_aac.mp4")};
    d.output = Output(L"splitvob.vob");
    d.format = L"DVD";
    d.videoCodec = L"MPEG-2";
    d.audioCodec = L"AC-3";
    d.width = 720;
    d.height = 480;
    d.frameRate = L"29.97";
    d.sampleRate = L"48000";
    d.videoBitrate = L"3000k";
    d.splitVob = 1;
    std::unique_ptr<ProxyCommand> cmd = d.Build();
    ASSERT_TRUE(small.Send(*cmd));
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, small.WaitForEnd(kConvertLimitMs, &end));
    ASSERT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << small.LogText();
    EXPECT_TRUE(FileExists(Output(L"splitvob.vob.part1")));
    ExpectOutput("file=splitvob.vob pieces=2 vcodec=mpeg2video acodec=ac3 duration=4.0 nav=1");
    const std::vector<FileNews> pieces = OutputFileNews(small);
    ASSERT_EQ(pieces.size(), 2u);
    for (const FileNews& f : pieces) {
        EXPECT_TRUE(f.written) << Narrow(f.path);
        EXPECT_EQ(FileSize(f.path), f.bytes) << Narrow(f.path);
    }
}

// A file saved under the output's name after the program looked is kept: the
// encoder creates its output only where nothing is, under the next free name
// of the row, and says which. A split DVD output also leaves a piece's name alone.
TEST_F(Outputs, AFileUnderTheOutputsNameIsKeptAndTheNextFreeNameWritten)
{
    struct Case {
        const wchar_t* output;
        std::vector<const wchar_t*> existing;  // the user's
        const wchar_t* written;
        int splitVob;
    };
    const Case cases[] = {
        {L"taken.mp4", {L"taken.mp4"}, L"taken (2).mp4", 0},
        {L"taken.mp4", {L"TAKEN.mp4", L"taken (2).mp4"}, L"taken (3).mp4", 0},
        {L"taken.vob", {L"taken.vob.part2"}, L"taken (2).vob", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Narrow(k.output));
        for (const wchar_t* name : {L"taken.mp4", L"taken (2).mp4", L"taken (3).mp4", L"taken.vob", L"taken (2).vob",
                                    L"taken.vob.part2", L"taken (2).vob.part1"})
            DeleteFileW(Output(name).c_str());
        for (const wchar_t* name : k.existing) {
            HANDLE file = CreateFileW(Output(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(file, "mine", 4, &written, nullptr);
            CloseHandle(file);
        }
        Convert c = H264Mp4(Clip(L"h264_aac.mp4"), Output(k.output));
        if (k.splitVob) {
            c.format = L"DVD";
            c.videoCodec = L"MPEG-2";
            c.audioCodec = L"AC-3";
            c.width = 720;
            c.height = 480;
            c.frameRate = L"29.97";
            c.sampleRate = L"48000";
            c.splitVob = 1;
        }
        const size_t first = proxy.Replies().size();
        std::unique_ptr<ProxyCommand> cmd = c.Build();
        ASSERT_TRUE(proxy.Send(*cmd));
        ProxyCommand end = {};
        ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end));
        ASSERT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << proxy.LogText();
        for (const wchar_t* name : k.existing)
            EXPECT_EQ(FileSize(Output(name)), 4) << "the user's " << Narrow(name) << " was overwritten";
        const std::vector<FileNews> files = OutputFileNews(proxy, first);
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(Narrow(files[0].path), Narrow(Output(k.written)));
        EXPECT_TRUE(files[0].written);
        EXPECT_GT(FileSize(Output(k.written)), 4);
        EXPECT_EQ(FileSize(Output(k.written)), files[0].bytes);
    }
}

// A shipped profile's current values, as make_clips.py read them.
struct ShippedProfile {
    std::wstring file, format, ext, videoCodec, size, frameRate, aspect, audioCodec, audioBitrate, sampleRate, channels;
};

std::vector<ShippedProfile> ReadShippedProfiles()
{
    std::vector<ShippedProfile> profiles;
    std::ifstream in(Narrow(ClipFolder() + L"profiles.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::wstring> f;
        size_t at = 0;
        for (;;) {
            size_t bar = line.find('|', at);
            std::string field = line.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
            f.push_back(std::wstring(field.begin(), field.end()));
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
        if (f.size() == 11)
            profiles.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
    }
    return profiles;
}

TEST_F(Outputs, ASilentVideoConvertsWithEveryShippedVideoProfile)
{
    // Disc and console formats get silence of the profile's sound; the
    // others take the picture alone.
    const std::vector<std::wstring> needSound = {L"psp", L"dvd", L"vob", L"vcd", L"svcd"};
    std::vector<ShippedProfile> profiles = ReadShippedProfiles();
    ASSERT_GT(profiles.size(), 40u) << "profiles.txt is missing";
    int converted = 0;
    for (const ShippedProfile& p : profiles) {
        if (p.videoCodec.empty())
            continue;  // a sound profile
        SCOPED_TRACE(Narrow(p.file));
        Convert c;
        c.sources = {Clip(L"videoonly.avi")};
        std::wstring name = L"silent_" + p.file.substr(0, p.file.size() - 4) + L"." + p.ext;
        c.output = Output(name);
        c.format = p.format;
        c.videoCodec = p.videoCodec;
        c.audioCodec = p.audioCodec;
        c.audioBitrate = p.audioBitrate;
        c.sampleRate = p.sampleRate;
        c.channels = p.channels;
        c.aspect = p.aspect;
        c.frameRate = p.frameRate;
        if (p.size != L"Original") {
            ASSERT_EQ(2, swscanf(p.size.c_str(), L"%dx%d", &c.width, &c.height)) << Narrow(p.size);
        }
        c.end = 1.0;
        RunToCompletion(c);
        bool sound = std::find(needSound.begin(), needSound.end(), p.format) != needSound.end();
        ExpectOutput("file=" + Narrow(name) + (sound ? " kinds=video,audio silent=1" : " kinds=video") +
                     " duration=1.0");
        ++converted;
    }
    EXPECT_GT(converted, 40);
}

TEST_F(Outputs, EverySoundEncoderMixesSurroundDownAlikeAndBelowFullScale)
{
    // check_outputs.py compares each tone of the left channel with ffmpeg's
    // own downmix of the clip, and looks for clipped samples.
    MixThroughEverySoundEncoder({{L"surround51.mkv", L"mix51_"}, {L"loud71.mkv", L"mix71_"}}, "downmix");
}

TEST_F(Outputs, ASourceEndsWhereItsPicturesAndSoundEndInEveryKindOfOutput)
{
    // A download cut off halfway states 6 s in its header and holds half;
    // a QuickTime movie whose tracks start 1.5 s in states its length from
    // the movie's zero. Neither may gain silence (or fail) for the length
    // it states; check_outputs.py compares the ends with the clip's frames.
    const struct {
        ConvertCase convert;
        bool early;  // logged as ending early
    } cases[] = {
        {{L"cut_mp4.mp4", L"cut_download.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0,
          "ends=cut_download.mp4"},
         true},
        {{L"cut_dvd.vob", L"cut_download.mp4", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2", 0, 0,
          "ends=cut_download.mp4"},
         true},
        {{L"cut_mp3.mp3", L"cut_download.mp4", L"MP3", L"None", L"MP3", 0, 0, L"25", L"44100", L"2", 0, 0,
          "ends=cut_download.mp4"},
         true},
        {{L"late_mp4.mp4", L"late_start.mov", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0, 0,
          "ends=late_start.mov"},
         false},
        {{L"late_mp3.mp3", L"late_start.mov", L"MP3", L"None", L"MP3", 0, 0, L"25", L"44100", L"2", 0, 0,
          "ends=late_start.mov"},
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.convert.output));
        const size_t logged = proxy.LogText().size();
        RunToCompletion(k.convert.Command());
        const bool saidEarly =
            proxy.LogText().find(Narrow(k.convert.clip) + " ends early", logged) != std::string::npos;
        EXPECT_EQ(k.early, saidEarly) << proxy.LogText().substr(logged);
        ExpectOutput("file=" + Narrow(k.convert.output) + " " + k.convert.expect);
    }
}

// Files whose streams change or jump midway; check_outputs.py reads each
// output as stream_changes.py says.
TEST_F(Outputs, EverySoundEncoderMixesEachLayoutOfAChangingTrackByItsOwn)
{
    MixThroughEverySoundEncoder({{L"sound_stereo_to_51.ts", L"to51_"}, {L"sound_51_to_stereo.ts", L"from51_"}},
                                "changes");
}

TEST_F(Outputs, SoundKeepsItsPlaceAcrossJoinsAndInAFragmentedMp4)
{
    const ConvertCase cases[] = {
        {L"joined_mp4.mp4", L"joined_pieces.ts", L"MP4", L"H.264", L"AAC", 320, 240, L"29.97", L"44100", L"2", 0, 0,
         "changes=joined_pieces.ts"},
        {L"joined_dvd.vob", L"joined_pieces.ts", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2", 0, 0,
         "changes=joined_pieces.ts"},
        {L"joined_mp3.mp3", L"joined_pieces.ts", L"MP3", L"None", L"MP3", 0, 0, L"25", L"44100", L"2", 0, 0,
         "changes=joined_pieces.ts"},
        {L"recording_mp4.mp4", L"screen_recording.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"29.97", L"44100", L"2", 0,
         0, "changes=screen_recording.mp4"},
        {L"recording_dvd.vob", L"screen_recording.mp4", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2",
         0, 0, "changes=screen_recording.mp4"},
        {L"recording_cut_mp4.mp4", L"screen_recording_cut.mp4", L"MP4", L"H.264", L"AAC", 320, 240, L"29.97", L"44100",
         L"2", 0, 0, "changes=screen_recording_cut.mp4"},
    };
    for (const ConvertCase& k : cases)
        RunCase(k);
}

TEST_F(Outputs, APictureThatChangesMidwayShowsEachPartInItsShapeAndWhole)
{
    const ConvertCase cases[] = {
        {L"reshaped_mp4.mp4", L"picture_4x3_to_16x9.ts", L"MP4", L"H.264", L"AAC", 320, 240, L"25", L"44100", L"2", 0,
         0, "changes=picture_4x3_to_16x9.ts"},
        {L"reshaped_dvd.vob", L"picture_4x3_to_16x9.ts", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97", L"48000", L"2",
         0, 0, "changes=picture_4x3_to_16x9.ts"},
        {L"interlaced_mp4.mp4", L"picture_progressive_to_interlaced.ts", L"MP4", L"H.264", L"AAC", 320, 240, L"25",
         L"44100", L"2", 0, 0, "changes=picture_progressive_to_interlaced.ts"},
        {L"interlaced_dvd.vob", L"picture_progressive_to_interlaced.ts", L"DVD", L"MPEG-2", L"AC-3", 720, 480, L"29.97",
         L"48000", L"2", 0, 0, "changes=picture_progressive_to_interlaced.ts"},
    };
    for (const ConvertCase& k : cases)
        RunCase(k);
}

// ---------------------------------------------------------------- failures

TEST_F(EncoderProxyTest, ATaskThatCannotBeServedFailsWithALogLine)
{
    // Values the table cannot serve, and files without the stream the profile
    // lives on (a sound profile's sound, a disc's or console's picture).
    const struct {
        const wchar_t *clip, *format, *video, *audio;
        const char* logged;
    } cases[] = {
        {L"h264_aac.mp4", L"Betamax", L"H.264", L"AAC", "Betamax"},
        {L"h264_aac.mp4", L"MP4", L"Cinepak", L"AAC", "Cinepak"},
        {L"h264_aac.mp4", L"WMV", L"WMV9", L"WMA", "WMV9"},
        {L"h264_aac.mp4", L"MP4", L"WMV2", L"AAC", "wmv2"},
        {L"videoonly.avi", L"MP3", L"None", L"MP3", "videoonly.avi has no sound track"},
        {L"tone.wav", L"PSP", L"MPEG-4", L"AAC", "tone.wav has no picture, and the PSP format needs one"},
        {L"tone.wav", L"DVD", L"MPEG-2", L"AC3", "tone.wav has no picture, and the DVD format needs one"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.clip) + " " + Narrow(k.format) + " " + Narrow(k.video) + " " + Narrow(k.audio));
        Convert c;
        c.sources = {Clip(k.clip)};
        c.output = Output(L"refused.out");
        DeleteFileW(c.output.c_str());
        c.format = k.format;
        c.videoCodec = k.video;
        c.audioCodec = k.audio;
        std::unique_ptr<ProxyCommand> cmd = c.Build();
        ASSERT_TRUE(proxy.Send(*cmd));
        ProxyCommand log = {};
        ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_LOG, kProbeLimitMs, &log));
        EXPECT_NE(std::string::npos, Narrow(log.log.szText).find(k.logged)) << Narrow(log.log.szText);
        ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_EXCEPTION, kProbeLimitMs));
        EXPECT_FALSE(FileExists(c.output));
    }
    EXPECT_EQ(1, Probe(Clip(L"h264_aac.mp4")).mediaInfo.bSupported);
}

TEST_F(EncoderProxyTest, APieceThatCannotBeOpenedMidRunFailsTheTask)
{
    // The second piece of a split output is opened while frames are being
    // written; its name ("<name>_part2.mp4") is too long where the first
    // one's is not. The task must end failed with the reason, not complete.
    Convert c;
    c.sources = {Clip(L"h264_aac.mp4")};
    const std::wstring folder = OutputFolder();
    const size_t length = 256;  // the first name fits in MAX_PATH, the second does not
    ASSERT_LT(folder.size() + 4, length);
    c.output = folder + std::wstring(length - folder.size() - 4, L'n') + L".mp4";
    c.format = L"MP4";
    c.videoCodec = L"H.264";
    c.audioCodec = L"AAC";
    c.splitSeconds = 1;
    std::unique_ptr<ProxyCommand> cmd = c.Build();
    ASSERT_TRUE(proxy.Send(*cmd));
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end));
    EXPECT_EQ(PROXY_REPLY_EXCEPTION, end.nEventType);
    EXPECT_NE(std::string::npos, proxy.LogText().find("the name of a split piece is too long")) << proxy.LogText();
    DeleteFileW(c.output.c_str());
}

// ---------------------------------------------------------------- stop, pause, kill

class RunningTask : public EncoderProxyTest {
protected:
    // Starts a task long enough to be caught running and waits for its first progress.
    void StartLongTask(const wchar_t* output) { StartLongTaskOn(proxy, output); }
    void StartLongTaskOn(ProxyHarness& on, const wchar_t* output, int splitSeconds = 0)
    {
        // An earlier run's output would make this one take the next name.
        DeleteFileW(Output(output).c_str());
        Convert c = H264Mp4(Clip(L"long.mp4"), Output(output));
        c.width = 1280;
        c.height = 720;
        c.splitSeconds = splitSeconds;
        outputPath = c.output;
        std::unique_ptr<ProxyCommand> cmd = c.Build();
        ASSERT_TRUE(on.Send(*cmd));
        ASSERT_EQ(ProxyHarness::Wait::Got, on.WaitForCode(PROXY_REPLY_PROGRESS, kProbeLimitMs)) << on.LogText();
    }

    void SendCode(int code)
    {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = code;
        ASSERT_TRUE(proxy.Send(*cmd));
    }

    bool IsState(const ProxyCommand& r, int state) const
    {
        return r.nEventType == PROXY_REPLY_PROGRESS && r.progress.nState == state;
    }

    std::wstring outputPath;
};

TEST_F(RunningTask, StopEndsTheTaskWithCompleteAndAReadableFile)
{
    StartLongTask(L"stopped.mp4");
    SendCode(PROXY_CMD_STOP);
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end));
    EXPECT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << proxy.LogText();
    // Stopped early: the last progress is short of the whole.
    float last = 0;
    for (const auto& r : proxy.Replies())
        if (r->nEventType == PROXY_REPLY_PROGRESS)
            last = r->progress.fFraction;
    EXPECT_LT(last, 0.9f);
    EXPECT_TRUE(FileExists(outputPath));
}

// Starts an encoder that keeps no time line: each source it is given is
// read as at a first Add.
bool StartKeepingNoTimeline(ProxyHarness& proxy, int id, std::string* why)
{
    SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", L"none");
    const bool started = proxy.Start(id, why);
    SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", nullptr);
    return started;
}

// A source whose time line is not kept is read before its first frame
// converts: a Stop meanwhile ends that reading, and the task, within the
// bound the program gives a stop.
TEST_F(EncoderProxyTest, AStopWhileTheTimeLineIsReadEndsTheTask)
{
    ProxyHarness fresh;
    std::string why;
    ASSERT_TRUE(StartKeepingNoTimeline(fresh, kEncoderId + 1, &why)) << why;
    DeleteFileW(Output(L"stopped_reading.mp4").c_str());
    const Convert c = H264Mp4(Clip(L"large.ts"), Output(L"stopped_reading.mp4"));
    std::unique_ptr<ProxyCommand> cmd = c.Build();
    ASSERT_TRUE(fresh.Send(*cmd));
    std::unique_ptr<ProxyCommand> stop(new ProxyCommand());
    stop->nEventType = PROXY_CMD_STOP;
    ASSERT_TRUE(fresh.Send(*stop));
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, fresh.WaitForEnd(kStopBoundMs, &end)) << fresh.LogText();
    EXPECT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << fresh.LogText();
    EXPECT_NE(std::string::npos, fresh.LogText().find("its reading was stopped")) << fresh.LogText();
    DeleteFileW(c.output.c_str());
}

// Starts an encoder that keeps no time line and tells a task's progress at
// every 20 of its asks for a stop instead of at an interval of time: the
// replies it sends then count the work it does, whatever the machine's pace.
bool StartCountingAsks(ProxyHarness& proxy, int id, std::string* why)
{
    SetEnvironmentVariableW(L"MOVALTO_PROGRESS_EVERY_ASKS", L"20");
    const bool started = StartKeepingNoTimeline(proxy, id, why);
    SetEnvironmentVariableW(L"MOVALTO_PROGRESS_EVERY_ASKS", nullptr);
    return started;
}

// A task tells its progress all along, from every loop that answers Stop:
// while it writes half an hour of silence after its last picture, while it
// holds its last picture for minutes of sound, and while it reads a source
// at length before its first frame. Each of these is work of thousands of
// asks; one that told nothing would send one reply at most (its end's).
TEST(TaskProgress, IsToldAllAlongFromEveryLoopThatAnswersStop)
{
    const int kAllAlong = 10;
    ProxyHarness proxy;
    std::string why;
    ASSERT_TRUE(StartCountingAsks(proxy, kEncoderId + 2, &why)) << why;
    // The replies while a fill runs are those that count more pictures than
    // its part's source holds.
    const struct {
        std::vector<const wchar_t*> clips;
        const wchar_t* rate;
        bool (*filling)(const ProxyProgressBody&);
        const char* fill;
    } fills[] = {
        {{L"short_sound.mp4"},
         L"1",
         [](const ProxyProgressBody& p) { return p.nFrames >= 1790; },
         "half an hour of silence after the last picture"},
        // Its last picture is held to its sound's end, where the next part starts.
        {{L"held_picture.mp4", L"h264_aac.mp4"},
         L"25",
         [](const ProxyProgressBody& p) { return p.nPartIndex == 0 && p.nFrames > 26; },
         "the last picture held for five minutes"},
    };
    for (const auto& f : fills) {
        SCOPED_TRACE(f.fill);
        const size_t first = proxy.Replies().size();
        Convert c = H264Mp4(Clip(f.clips[0]), Output(L"told_all_along.mp4"));
        for (size_t i = 1; i < f.clips.size(); ++i)
            c.sources.push_back(Clip(f.clips[i]));
        c.width = 64;
        c.height = 48;
        c.frameRate = f.rate;
        ASSERT_NO_FATAL_FAILURE(ConvertToTheEnd(proxy, c));
        int whileFilling = 0;
        for (size_t i = first; i < proxy.Replies().size(); ++i) {
            const ProxyCommand& r = *proxy.Replies()[i];
            whileFilling += r.nEventType == PROXY_REPLY_PROGRESS && f.filling(r.progress);
        }
        EXPECT_GE(whileFilling, kAllAlong);
        DeleteFileW(c.output.c_str());
    }

    // Before its first frame the task reads the whole recording (its output
    // is opened after): the replies meanwhile come before the output's news.
    SCOPED_TRACE("a recording read at length before its first frame");
    const size_t first = proxy.Replies().size();
    const Convert c = H264Mp4(Clip(L"large.ts"), Output(L"told_while_reading.mp4"));
    DeleteFileW(c.output.c_str());
    std::unique_ptr<ProxyCommand> cmd = c.Build();
    ASSERT_TRUE(proxy.Send(*cmd));
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_OUTPUT_FILE, kConvertLimitMs)) << proxy.LogText();
    int whileReading = 0;
    for (size_t i = first; i < proxy.Replies().size(); ++i) {
        const int type = proxy.Replies()[i]->nEventType;
        if (type == PROXY_REPLY_OUTPUT_FILE)
            break;
        whileReading += type == PROXY_REPLY_PROGRESS;
    }
    EXPECT_GE(whileReading, kAllAlong);
    std::unique_ptr<ProxyCommand> stop(new ProxyCommand());
    stop->nEventType = PROXY_CMD_STOP;
    ASSERT_TRUE(proxy.Send(*stop));
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end)) << proxy.LogText();
    DeleteFileW(c.output.c_str());
}

// Probes a clip and reads from the probe's log how many times it was opened
// to learn its streams.
int ProbeOpenings(ProxyHarness& proxy, const wchar_t* name, ProxyCommand* reply)
{
    const size_t logged = proxy.LogText().size();
    std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
    cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
    SetText(cmd->checkMedia.szMediaFile, Clip(name));
    SetText(cmd->checkMedia.szOutputFolder, OutputFolder());
    EXPECT_TRUE(proxy.Send(*cmd));
    EXPECT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_MEDIA_INFO, kProbeLimitMs, reply));
    EXPECT_EQ(1, reply->mediaInfo.bSupported) << proxy.LogText();
    const std::string log = proxy.LogText().substr(logged);
    double read = 0, size = 0;
    int openings = 0;
    const size_t at = log.find(": read ");
    EXPECT_NE(std::string::npos, at) << log;
    EXPECT_EQ(3, std::sscanf(log.c_str() + (at == std::string::npos ? 0 : at),
                             ": read %lf MiB of its %lf MiB, opened %d", &read, &size, &openings))
        << log;
    return openings;
}

// A transport stream is read whole for its length at a first Add: once, on
// the probe's own opening, which then goes back to its start for the first
// picture; a second opening would learn its streams again from megabytes.
TEST(ProbeReading, ARecordingReadWholeIsReadOnceByItsProbe)
{
    ProxyHarness fresh;
    std::string why;
    ASSERT_TRUE(StartKeepingNoTimeline(fresh, kEncoderId + 2, &why)) << why;
    // A recording whose programme changes is opened again after its
    // reading, and reported as its opening learnt it (the first programme).
    const struct {
        const wchar_t* name;
        double seconds;
        int width, openings;
    } cases[] = {{L"large.ts", 8.0, 320, 1}, {L"joined_long.ts", 30.0, 320, 1}, {L"programme_change.ts", 4.0, 720, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        ProxyCommand reply = {};
        EXPECT_EQ(c.openings, ProbeOpenings(fresh, c.name, &reply));
        EXPECT_NEAR(c.seconds, reply.mediaInfo.dDuration, 0.5);
        EXPECT_EQ(c.width, reply.mediaInfo.nWidth);
    }
}

// An AVI whose numbers its frames cannot fill is opened through its mends
// from its first opening on, as often as an undamaged one: once for its
// streams, once for the frames at its end. Opened as it is first, its
// demuxer would read the damage it is mended of (a super index read
// hundreds of times over), and it would be opened again.
TEST(ProbeReading, AMendedAviIsOpenedAsOftenAsAnUndamagedOne)
{
    ProxyHarness fresh;
    std::string why;
    ASSERT_TRUE(StartKeepingNoTimeline(fresh, kEncoderId + 4, &why)) << why;
    for (const wchar_t* name : {L"videoonly.avi", L"slow_rate.avi"}) {
        SCOPED_TRACE(Narrow(name));
        ProxyCommand reply = {};
        EXPECT_EQ(2, ProbeOpenings(fresh, name, &reply));
    }
}

// A split task stopped midway: the pieces it finished are reported written
// whole, each as long as it is; the piece it was writing is closed but not
// reported whole, so that the program removes it.
TEST_F(RunningTask, AStoppedSplitTaskReportsOnlyItsFinishedPiecesWhole)
{
    for (int k = 2; k < 40; ++k)
        DeleteFileW(Output(L"split_stop_part" + std::to_wstring(k) + L".mp4").c_str());
    StartLongTaskOn(proxy, L"split_stop.mp4", 1);
    auto wholePieces = [this] {
        int whole = 0;
        for (const FileNews& f : OutputFileNews(proxy))
            whole += f.written ? 1 : 0;
        return whole;
    };
    ASSERT_TRUE(proxy.PumpUntil([&] { return wholePieces() >= 2; }, kConvertLimitMs)) << proxy.LogText();
    SendCode(PROXY_CMD_STOP);
    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitForEnd(kConvertLimitMs, &end));
    EXPECT_EQ(PROXY_REPLY_COMPLETE, end.nEventType) << proxy.LogText();

    const std::vector<FileNews> files = OutputFileNews(proxy);
    ASSERT_GE(files.size(), 3u);
    EXPECT_EQ(Narrow(files[0].path), Narrow(outputPath));
    EXPECT_EQ(Narrow(files[1].path), Narrow(Output(L"split_stop_part2.mp4")));
    for (size_t i = 0; i + 1 < files.size(); ++i) {
        EXPECT_TRUE(files[i].written) << Narrow(files[i].path);
        EXPECT_EQ(FileSize(files[i].path), files[i].bytes) << Narrow(files[i].path);
    }
    EXPECT_FALSE(files.back().written) << "the piece cut by the stop was reported whole";
    EXPECT_FALSE(files.back().removed);
    for (const FileNews& f : files)
        DeleteFileW(f.path.c_str());
}

TEST_F(RunningTask, PauseTogglesBetweenPausedAndRunning)
{
    StartLongTask(L"paused.mp4");
    SendCode(PROXY_CMD_PAUSE);
    ProxyCommand paused = {};
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([this](const ProxyCommand& r) { return IsState(r, PROXY_STATE_PAUSED); }, kProbeLimitMs,
                            &paused));
    // While paused, a probe is still answered and the task makes no progress.
    EXPECT_EQ(1, Probe(Clip(L"h264_aac.mp4")).mediaInfo.bSupported);
    SendCode(PROXY_CMD_PAUSE);
    ProxyCommand resumed = {};
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([this](const ProxyCommand& r) { return IsState(r, PROXY_STATE_CONVERTING); }, kProbeLimitMs,
                            &resumed));
    EXPECT_EQ(paused.progress.nFrames, resumed.progress.nFrames);
    EXPECT_FLOAT_EQ(paused.progress.fFraction, resumed.progress.fFraction);
    // Paused again, a stop still ends it.
    SendCode(PROXY_CMD_PAUSE);
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([this](const ProxyCommand& r) { return IsState(r, PROXY_STATE_PAUSED); }, kProbeLimitMs));
    SendCode(PROXY_CMD_STOP);
    EXPECT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_COMPLETE, kConvertLimitMs)) << proxy.LogText();
}

TEST_F(RunningTask, AProcessKilledMidTaskIsSeenGone)
{
    StartLongTask(L"killed.mp4");
    ASSERT_TRUE(TerminateProcess(proxy.Process(), 9));
    // The wait for the task's end watches the process: it reports the process
    // gone rather than running into its limit.
    EXPECT_EQ(ProxyHarness::Wait::ProcessGone, proxy.WaitForCode(PROXY_REPLY_COMPLETE, kConvertLimitMs));
}

// The program that said hello ends mid-task (killed, it cleans nothing up):
// the encoder takes that as a stop, and since nobody is left to tell a cut
// file from a whole one, it removes the output and ends.
TEST_F(RunningTask, AnOwnerThatEndsMidTaskCancelsItAndLeavesNoOutput)
{
    // The owner: a process of this program, held suspended, ended below by its handle.
    wchar_t self[MAX_PATH] = {0};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION owner = {};
    ASSERT_TRUE(CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &si, &owner));
    ProxyHarness owned;
    std::string why;
    const bool started = owned.Start(kEncoderId + 1, &why, owner.dwProcessId);
    if (started)
        StartLongTaskOn(owned, L"owner_gone.mp4");
    TerminateProcess(owner.hProcess, 9);
    WaitForSingleObject(owner.hProcess, 10000);
    CloseHandle(owner.hThread);
    CloseHandle(owner.hProcess);
    ASSERT_TRUE(started) << why;
    ASSERT_FALSE(HasFatalFailure());

    // Replies are taken meanwhile: a worker blocked on one would not see the stop.
    ASSERT_TRUE(
        owned.PumpUntil([&] { return WaitForSingleObject(owned.Process(), 0) == WAIT_OBJECT_0; }, kConvertLimitMs))
        << "the encoder went on without its program";
    EXPECT_FALSE(FileExists(outputPath)) << "a cut output stayed under its name";
    EXPECT_EQ(ProxyHarness::Wait::ProcessGone, owned.WaitForCode(PROXY_REPLY_COMPLETE, 0))
        << "a cancelled task was reported complete";
}

// Only the window of the hello is the encoder's client: a whole record from
// any other window, whatever its code, is refused and changes nothing, so no
// other program can stop a task or take its replies.
TEST_F(RunningTask, RecordsFromAWindowOtherThanTheClientsAreIgnored)
{
    StartLongTask(L"stray.mp4");
    ProxyHarness stray;  // stands for a window of another program
    for (int code : {PROXY_CMD_HELLO, PROXY_CMD_PAUSE, PROXY_CMD_STOP}) {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = code;
        EXPECT_EQ(0, proxy.SendFrom(stray.ReplyWindow(), *cmd)) << "code " << code;
    }
    // The task goes on converting and reports to its client.
    const size_t before = proxy.Replies().size();
    auto converting = [&] {
        int seen = 0;
        for (size_t i = before; i < proxy.Replies().size(); ++i)
            seen += IsState(*proxy.Replies()[i], PROXY_STATE_CONVERTING) ? 1 : 0;
        return seen >= 2;
    };
    EXPECT_TRUE(proxy.PumpUntil(converting, kProbeLimitMs)) << "the task's replies no longer reach its client";
    EXPECT_TRUE(stray.Replies().empty()) << stray.Replies().size() << " replies went to the other window";
    SendCode(PROXY_CMD_STOP);
    EXPECT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_COMPLETE, kConvertLimitMs)) << proxy.LogText();
    DeleteFileW(outputPath.c_str());
}

// ---------------------------------------------------------------- still grab

struct Bmp {
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
    // Blue, green, red of a pixel, rows counted from the top.
    void Pixel(int x, int y, int* r, int* g, int* b) const
    {
        int stride = (width * 3 + 3) & ~3;
        size_t offset = *reinterpret_cast<const uint32_t*>(&bytes[10]);
        const unsigned char* p = &bytes[offset + size_t(height - 1 - y) * stride + size_t(x) * 3];
        *b = p[0];
        *g = p[1];
        *r = p[2];
    }
};

bool ReadBmp(const std::wstring& path, Bmp* bmp)
{
    std::ifstream in(Narrow(path), std::ios::binary);
    bmp->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bmp->bytes.size() < 54 || bmp->bytes[0] != 'B' || bmp->bytes[1] != 'M')
        return false;
    bmp->width = *reinterpret_cast<const int32_t*>(&bmp->bytes[18]);
    bmp->height = *reinterpret_cast<const int32_t*>(&bmp->bytes[22]);
    int bits = *reinterpret_cast<const uint16_t*>(&bmp->bytes[28]);
    int stride = (bmp->width * 3 + 3) & ~3;
    return bits == 24 && bmp->bytes.size() >= 54 + size_t(stride) * bmp->height;
}

// Whether a pixel is near one of the test pictures' colours.
bool IsColour(char colour, int r, int g, int b)
{
    switch (colour) {
    case 'R': return r > 200 && g < 60 && b < 60;
    case 'B': return r < 60 && g < 60 && b > 200;
    case 'Y': return r > 200 && g > 200 && b < 60;
    case 'C': return r < 60 && g > 200 && b > 200;
    default: return false;
    }
}

TEST_F(EncoderProxyTest, GrabWritesTheFrameAtThePositionAsShown)
{
    // mpeg2.mpg is red for two seconds, then blue; portrait.mp4 is stored on
    // its side and shown upright, yellow above cyan.
    const struct {
        const wchar_t* clip;
        double position;
        int width, height;
        struct {
            int x, y;
            char colour;
        } points[2];
    } cases[] = {
        {L"mpeg2.mpg", 0.5, 352, 288, {{176, 144, 'R'}, {10, 10, 'R'}}},
        {L"mpeg2.mpg", 3.0, 352, 288, {{176, 144, 'B'}, {10, 10, 'B'}}},
        {L"mpeg2.mpg", 60.0, 352, 288, {{176, 144, 'B'}, {10, 10, 'B'}}},
        {L"portrait.mp4", 1.0, 360, 640, {{180, 100, 'Y'}, {180, 540, 'C'}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.clip) + " at " + std::to_string(k.position));
        std::wstring picture = Output(L"grab.bmp");
        ASSERT_EQ(PROXY_REPLY_GRAB_DONE, Grab(Clip(k.clip), k.position, picture)) << proxy.LogText();
        Bmp bmp;
        ASSERT_TRUE(ReadBmp(picture, &bmp));
        EXPECT_EQ(k.width, bmp.width);
        EXPECT_EQ(k.height, bmp.height);
        for (const auto& point : k.points) {
            int r, g, b;
            bmp.Pixel(point.x, point.y, &r, &g, &b);
            EXPECT_TRUE(IsColour(point.colour, r, g, b))
                << point.x << "," << point.y << ": " << r << "," << g << "," << b << " is not " << point.colour;
        }
    }
    // A file that cannot be read fails the grab.
    EXPECT_EQ(PROXY_REPLY_EXCEPTION, Grab(Clip(L"notvideo.avi"), 0, Output(L"grab-bad.bmp")));
}

// A BT.709 HD clip of one colour (make_clips.py), and how far a pixel is from it.
const int kHdColour[3] = {200, 60, 40};
// Its levels come back within this; BT.601's matrix shows them more than 10 off.
const int kHdColourSlack = 5;

int FarFromHdColour(int r, int g, int b)
{
    return std::max({std::abs(r - kHdColour[0]), std::abs(g - kHdColour[1]), std::abs(b - kHdColour[2])});
}

// How far a picture of an HDR clip is from ffmpeg's tone mapping of it, as
// tone_mapping.py measures a converted file: the mean difference of the R, G
// and B levels, the pictures averaged over blocks of 8x8 pixels of the
// reference (of as many pixels as make the same block at the picture's own
// size). `pixel` reads the picture's pixel at x, y.
const double kToneMappingBound = 4.0;  // tone_mapping.BOUND

double ToneMappingDistance(const Bmp& reference, int width, int height,
                           const std::function<void(int, int, int*, int*, int*)>& pixel)
{
    const int columns = reference.width / 8, rows = reference.height / 8;
    double total = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            double sums[2][3] = {};
            for (int side = 0; side < 2; ++side) {
                const int w = side ? width : reference.width, h = side ? height : reference.height;
                const int x0 = column * w / columns, x1 = (column + 1) * w / columns;
                const int y0 = row * h / rows, y1 = (row + 1) * h / rows;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        int rgb[3];
                        if (side)
                            pixel(x, y, &rgb[0], &rgb[1], &rgb[2]);
                        else
                            reference.Pixel(x, y, &rgb[0], &rgb[1], &rgb[2]);
                        for (int c = 0; c < 3; ++c)
                            sums[side][c] += rgb[c];
                    }
                const int count = std::max(1, (x1 - x0) * (y1 - y0));
                for (int c = 0; c < 3; ++c)
                    sums[side][c] /= count;
            }
            for (int c = 0; c < 3; ++c)
                total += std::fabs(sums[0][c] - sums[1][c]);
        }
    }
    return total / (double(columns) * rows * 3);
}

TEST_F(EncoderProxyTest, AStillShowsHdrToneMappedAndHdInItsOwnMatrix)
{
    // HDR: the still looks like the converted file, within the bound the
    // conversion is held to.
    for (const wchar_t* clip : {L"hdr_pq", L"hdr_hlg"}) {
        SCOPED_TRACE(Narrow(clip));
        std::wstring picture = Output(std::wstring(clip) + L"_still.bmp");
        ASSERT_EQ(PROXY_REPLY_GRAB_DONE, Grab(ClipFolder() + clip + L".mp4", 0.5, picture)) << proxy.LogText();
        Bmp still, reference;
        ASSERT_TRUE(ReadBmp(picture, &still));
        ASSERT_TRUE(ReadBmp(ClipFolder() + clip + L"_tonemapped.bmp", &reference));
        ASSERT_EQ(reference.width, still.width);
        ASSERT_EQ(reference.height, still.height);
        const double distance =
            ToneMappingDistance(reference, still.width, still.height,
                                [&](int x, int y, int* r, int* g, int* b) { still.Pixel(x, y, r, g, b); });
        EXPECT_LE(distance, kToneMappingBound) << "from ffmpeg's tone mapping";
    }
    // BT.709 read as BT.709.
    std::wstring picture = Output(L"hd_bt709_still.bmp");
    ASSERT_EQ(PROXY_REPLY_GRAB_DONE, Grab(Clip(L"hd_bt709.mp4"), 0.5, picture)) << proxy.LogText();
    Bmp still;
    ASSERT_TRUE(ReadBmp(picture, &still));
    int r, g, b;
    still.Pixel(640, 360, &r, &g, &b);
    EXPECT_LE(FarFromHdColour(r, g, b), kHdColourSlack) << r << "," << g << "," << b;
}

// Two recordings joined in one file whose clock starts again, or jumps an
// hour: a still at a time in the second recording is its picture there, not
// the first recording's nor the file's last.
TEST_F(EncoderProxyTest, AStillOfAFileWhoseClockJumpsIsThePictureAtTheTimeListed)
{
    // The parts differ by 165 (make_clips.py's pictures measured so), one
    // part's pictures 2 s apart by 22, 0.1 s apart by 2.
    const double kSamePicture = 8.0;
    // joined_long.ts's first 17 s lie far before 27 s: only its key pictures
    // are decoded on the way.
    const struct {
        const wchar_t* clip;
        double at;
        const wchar_t* reference;
    } cases[] = {
        {L"joined_restart.ts", 2.0, L"testsrc2_2s"},  {L"joined_restart.ts", 6.0, L"testsrc_2s"},
        {L"joined_hour.ts", 2.0, L"testsrc2_2s"},     {L"joined_hour.ts", 6.0, L"testsrc_2s"},
        {L"joined_restart.mpg", 2.0, L"testsrc2_2s"}, {L"joined_restart.mpg", 6.0, L"testsrc_2s"},
        {L"joined_long.ts", 27.0, L"testsrc_12s"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Narrow(k.clip) + " at " + std::to_string(k.at));
        const std::wstring picture = Output(L"joined_still.bmp");
        ASSERT_EQ(PROXY_REPLY_GRAB_DONE, Grab(Clip(k.clip), k.at, picture)) << proxy.LogText();
        Bmp still, reference;
        ASSERT_TRUE(ReadBmp(picture, &still));
        ASSERT_TRUE(ReadBmp(Clip((std::wstring(L"joined_part_") + k.reference + L".bmp").c_str()), &reference));
        ASSERT_EQ(reference.width, still.width);
        ASSERT_EQ(reference.height, still.height);
        const double distance =
            ToneMappingDistance(reference, still.width, still.height,
                                [&](int x, int y, int* r, int* g, int* b) { still.Pixel(x, y, r, g, b); });
        EXPECT_LE(distance, kSamePicture) << "not the picture of " << Narrow(k.reference);
    }
}

// ---------------------------------------------------------------- player

const COLORREF kMagenta = RGB(255, 0, 255);

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class PlayerTest : public EncoderProxyTest {
protected:
    void SetUp() override
    {
        EncoderProxyTest::SetUp();
        WNDCLASSW cls = {};
        cls.lpfnWndProc = &PlainProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hbrBackground = CreateSolidBrush(kMagenta);
        cls.lpszClassName = L"EncoderProxyTestScreen";
        RegisterClassW(&cls);
        screen = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"preview", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240,
                                 nullptr, nullptr, cls.hInstance, nullptr);
        ASSERT_TRUE(screen != nullptr);
        UpdateWindow(screen);
        proxy.PumpUntil([] { return false; }, 200);
    }

    void TearDown() override { DestroyWindow(screen); }

    // Pixels of the window as the screen shows them.
    int CountMagenta()
    {
        HDC dc = GetDC(nullptr);
        int count = 0;
        POINT origin = {0, 0};
        ClientToScreen(screen, &origin);
        for (int y = 20; y < 240; y += 40)
            for (int x = 20; x < 320; x += 40)
                count += GetPixel(dc, origin.x + x, origin.y + y) == kMagenta;
        ReleaseDC(nullptr, dc);
        return count;
    }

    void Play(const wchar_t* clip = L"h264_aac.mp4")
    {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_PLAY;
        SetText(cmd->play.szMediaFile, Clip(clip));
        cmd->play.nWindow = int32_t(HandleToLong(screen));
        SetText(cmd->play.szScreenshotFolder, OutputFolder());
        cmd->play.nAudioStreamId = -1;
        ASSERT_TRUE(proxy.Send(*cmd));
    }

    // Seeks as the seek numbered `seek`, and waits for the first position at
    // or past the place: whether one came.
    bool SeekTo(float seconds, ProxyCommand* after, int seek = 1)
    {
        Control(PLAY_SEEK, seconds, seek);
        const double from = seconds - 0.01;
        return proxy.WaitFor(
                   [from](const ProxyCommand& r) {
                       return IsStatus(r, PROXY_PLAYER_POSITION) && r.playerStatus.dPosition >= from;
                   },
                   kProbeLimitMs, after) == ProxyHarness::Wait::Got;
    }

    void Control(int type, float value, int seek = 0)
    {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_PLAY_CONTROL;
        cmd->playControl.nControlType = type;
        cmd->playControl.fValue = value;
        cmd->playControl.nSeek = seek;
        ASSERT_TRUE(proxy.Send(*cmd));
    }

    static bool IsStatus(const ProxyCommand& r, int status)
    {
        return r.nEventType == PROXY_REPLY_PLAYER_STATUS && r.playerStatus.nStatus == status;
    }

    // A pixel of the window as the screen shows it.
    COLORREF At(int x, int y)
    {
        HDC dc = GetDC(nullptr);
        POINT p = {x, y};
        ClientToScreen(screen, &p);
        COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(nullptr, dc);
        return c;
    }

    // A rectangle of the window as the screen shows it: 32-bit BGRX rows, top down.
    std::vector<unsigned char> Shown(const RECT& area)
    {
        const int w = area.right - area.left, h = area.bottom - area.top;
        POINT origin = {area.left, area.top};
        ClientToScreen(screen, &origin);
        std::vector<unsigned char> pixels(size_t(w) * h * 4);
        HDC dc = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(dc);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib) {
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, w, h, dc, origin.x, origin.y, SRCCOPY);
            GdiFlush();
            std::memcpy(pixels.data(), bits, pixels.size());
            SelectObject(memory, old);
            DeleteObject(dib);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, dc);
        return pixels;
    }

    HWND screen = nullptr;
};

TEST_F(PlayerTest, PlaysIntoTheWindowReportingRisingPositionsThenTheEnd)
{
    int before = CountMagenta();
    ASSERT_GT(before, 30);
    // Taken before the play is asked for: a paced player cannot reach the end
    // of four seconds sooner than four seconds after this, however loaded the
    // machine, so the check below only fails for a player that does not pace.
    const DWORD asked = GetTickCount();
    Play();
    ProxyCommand position = {};
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_POSITION); }, kProbeLimitMs,
                            &position))
        << proxy.LogText();
    EXPECT_TRUE(proxy.PumpUntil([&] { return CountMagenta() < before / 4; }, 10000)) << "the picture was not drawn";

    ProxyCommand end = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitFor(
                                           [](const ProxyCommand& r) {
                                               return IsStatus(r, PROXY_PLAYER_ENDED) ||
                                                      r.nEventType == PROXY_REPLY_EXCEPTION;
                                           },
                                           kProbeLimitMs, &end));
    ASSERT_TRUE(IsStatus(end, PROXY_PLAYER_ENDED)) << proxy.LogText();
    // Played in real time, not as fast as it decodes.
    EXPECT_GE(GetTickCount() - asked, DWORD(3500));
    std::vector<double> positions;
    for (const auto& r : proxy.Replies())
        if (IsStatus(*r, PROXY_PLAYER_POSITION))
            positions.push_back(r->playerStatus.dPosition);
    ASSERT_GE(positions.size(), 4u);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_GT(positions[i], positions[i - 1]);
    EXPECT_NEAR(4.0, end.playerStatus.dPosition, 0.1);

    // The end holds the last picture: a capture still saves it, and Play
    // starts over from the beginning.
    Control(PLAY_CAPTURE, 0);
    ProxyCommand saved = {};
    ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitFor(
                                           [](const ProxyCommand& r) {
                                               return IsStatus(r, PROXY_PLAYER_PICTURE_SAVED) ||
                                                      r.nEventType == PROXY_REPLY_EXCEPTION;
                                           },
                                           kProbeLimitMs, &saved))
        << "no answer to a capture at the end";
    ASSERT_TRUE(IsStatus(saved, PROXY_PLAYER_PICTURE_SAVED)) << proxy.LogText();
    // Placed at the end, as the end was: not at the last frame's start.
    EXPECT_EQ(end.playerStatus.dPosition, saved.playerStatus.dPosition);
    Bmp last;
    EXPECT_TRUE(ReadBmp(saved.playerStatus.szPicturePath, &last)) << Narrow(saved.playerStatus.szPicturePath);
    Control(PLAY_PAUSE_TOGGLE, 0);
    ASSERT_EQ(
        ProxyHarness::Wait::Got,
        proxy.WaitFor(
            [](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_POSITION) && r.playerStatus.dPosition < 1.0; },
            kProbeLimitMs))
        << "Play at the end did not start over";
}

TEST_F(PlayerTest, CaptureSeekPauseAndStop)
{
    Play();
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_POSITION); }, kProbeLimitMs))
        << proxy.LogText();

    Control(PLAY_CAPTURE, 0);
    ProxyCommand saved = {};
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_PICTURE_SAVED); },
                            kProbeLimitMs, &saved));
    std::wstring picture = saved.playerStatus.szPicturePath;
    EXPECT_EQ(0, picture.compare(0, OutputFolder().size(), OutputFolder()));
    Bmp bmp;
    ASSERT_TRUE(ReadBmp(picture, &bmp)) << Narrow(picture);
    EXPECT_EQ(320, bmp.width);
    EXPECT_EQ(240, bmp.height);

    // Paused: the position stays; a seek resumes from the new place, and the
    // news after it carries the seek's number (before any, none).
    EXPECT_EQ(0, saved.playerStatus.nSeek);
    Control(PLAY_PAUSE_TOGGLE, 0);
    ProxyCommand after = {};
    ASSERT_TRUE(SeekTo(3.0f, &after, 7)) << proxy.LogText();
    EXPECT_LT(after.playerStatus.dPosition, 3.5);
    EXPECT_EQ(7, after.playerStatus.nSeek);

    // Stop: no reply, and the process goes on answering.
    Control(PLAY_STOP, 0);
    EXPECT_EQ(1, Probe(Clip(L"h264_aac.mp4")).mediaInfo.bSupported);
    for (const auto& r : proxy.Replies())
        EXPECT_FALSE(IsStatus(*r, PROXY_PLAYER_ENDED));
}

// Two recordings joined in one file whose clock starts again, or jumps an
// hour, play as one: the positions rise to the length the list shows (not
// back to the start, nor an hour's wait), and a seek to a time in the second
// recording plays on from there.
TEST_F(PlayerTest, AFileWhoseClockJumpsPlaysOnAcrossTheJumpToItsListedLength)
{
    for (const wchar_t* clip : {L"joined_restart.ts", L"joined_hour.ts"}) {
        SCOPED_TRACE(Narrow(clip));
        const size_t from = proxy.Replies().size();
        Play(clip);
        ProxyCommand end = {};
        ASSERT_EQ(ProxyHarness::Wait::Got, proxy.WaitFor(
                                               [](const ProxyCommand& r) {
                                                   return IsStatus(r, PROXY_PLAYER_ENDED) ||
                                                          r.nEventType == PROXY_REPLY_EXCEPTION;
                                               },
                                               30000, &end))
            << "the play did not end" << proxy.LogText();
        ASSERT_TRUE(IsStatus(end, PROXY_PLAYER_ENDED)) << proxy.LogText();
        EXPECT_NEAR(8.0, end.playerStatus.dPosition, 0.2);
        std::vector<double> positions;
        for (size_t i = from; i < proxy.Replies().size(); ++i)
            if (IsStatus(*proxy.Replies()[i], PROXY_PLAYER_POSITION))
                positions.push_back(proxy.Replies()[i]->playerStatus.dPosition);
        ASSERT_GE(positions.size(), 8u);
        for (size_t i = 1; i < positions.size(); ++i)
            EXPECT_GT(positions[i], positions[i - 1]);

        Control(PLAY_SEEK, 6.0f);
        ProxyCommand after = {};
        ASSERT_EQ(ProxyHarness::Wait::Got,
                  proxy.WaitFor([](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_POSITION); }, kProbeLimitMs,
                                &after))
            << proxy.LogText();
        EXPECT_GE(after.playerStatus.dPosition, 5.99);
        EXPECT_LT(after.playerStatus.dPosition, 6.5);
        Control(PLAY_STOP, 0);
    }
    // A seek late in a longer one passes over the pictures far before it.
    Play(L"joined_long.ts");
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_POSITION); }, kProbeLimitMs))
        << proxy.LogText();
    ProxyCommand after = {};
    ASSERT_TRUE(SeekTo(27.0f, &after)) << proxy.LogText();
    EXPECT_LT(after.playerStatus.dPosition, 27.5);
    Control(PLAY_STOP, 0);
}

TEST_F(PlayerTest, APortraitClipPlaysUprightBetweenBars)
{
    Play(L"portrait.mp4");
    // Shown upright in the 320x240 window: 135 pixels wide, yellow above
    // cyan, black bars at the sides.
    auto shown = [&] {
        COLORREF top = At(160, 40), bottom = At(160, 200), side = At(20, 120);
        return GetRValue(top) > 200 && GetGValue(top) > 200 && GetBValue(top) < 60 && GetRValue(bottom) < 60 &&
               GetGValue(bottom) > 200 && GetBValue(bottom) > 200 && side == RGB(0, 0, 0);
    };
    EXPECT_TRUE(proxy.PumpUntil(shown, 10000)) << "top " << std::hex << At(160, 40) << ", bottom " << At(160, 200)
                                               << ", side " << At(20, 120) << proxy.LogText();
}

TEST_F(PlayerTest, HdrIsToneMappedAndHdShownInItsOwnMatrix)
{
    // BT.709 read as BT.709: the one colour of the clip fills the window's middle.
    Play(L"hd_bt709.mp4");
    COLORREF middle = 0;
    EXPECT_TRUE(proxy.PumpUntil(
        [&] {
            middle = At(160, 120);
            return FarFromHdColour(GetRValue(middle), GetGValue(middle), GetBValue(middle)) <= kHdColourSlack;
        },
        10000))
        << "shown " << int(GetRValue(middle)) << "," << int(GetGValue(middle)) << "," << int(GetBValue(middle))
        << proxy.LogText();
    ASSERT_EQ(ProxyHarness::Wait::Got,
              proxy.WaitFor([](const ProxyCommand& r) { return IsStatus(r, PROXY_PLAYER_ENDED); }, kProbeLimitMs))
        << proxy.LogText();

    // PQ looks like its converted file: the 16:9 picture, 320x180 between
    // bars, within the conversion's bound of ffmpeg's tone mapping.
    Bmp reference;
    ASSERT_TRUE(ReadBmp(Clip(L"hdr_pq_tonemapped.bmp"), &reference));
    Play(L"hdr_pq.mp4");
    const RECT picture = {0, 30, 320, 210};
    double distance = -1;
    EXPECT_TRUE(proxy.PumpUntil(
        [&] {
            const std::vector<unsigned char> shown = Shown(picture);
            distance = ToneMappingDistance(reference, 320, 180, [&](int x, int y, int* r, int* g, int* b) {
                const unsigned char* p = &shown[(size_t(y) * 320 + x) * 4];
                *b = p[0];
                *g = p[1];
                *r = p[2];
            });
            return distance <= kToneMappingBound;
        },
        10000))
        << distance << " from ffmpeg's tone mapping" << proxy.LogText();
}

TEST_F(PlayerTest, AFileThatCannotPlayIsReportedAsAnException)
{
    std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
    cmd->nEventType = PROXY_CMD_PLAY;
    SetText(cmd->play.szMediaFile, Clip(L"notvideo.avi"));
    cmd->play.nWindow = int32_t(HandleToLong(screen));
    ASSERT_TRUE(proxy.Send(*cmd));
    EXPECT_EQ(ProxyHarness::Wait::Got, proxy.WaitForCode(PROXY_REPLY_EXCEPTION, kProbeLimitMs));
}

}  // namespace
