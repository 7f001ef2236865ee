// Time lines of files written here byte by byte or packet by packet. Files
// of real size whose packets carry no stamps of their own (PCM in WAV and
// AIFF, MP3 frames): the demuxer counts their time from where it was placed,
// so a tail read after a byte seek starts its count at zero; their time line
// must hold what the header states exactly, or what the frames add up to
// where it only guesses. And a movie's index, read in the order of its times
// as the demuxer hands its packets out, not of its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "external/encoderproxy/PictureRate.h"
#include "external/encoderproxy/SourceTimeline.h"
#include "external/encoderproxy/tests/TimelineRead.h"

namespace {

void Put(std::vector<uint8_t>* out, uint64_t value, int bytes, bool big)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(uint8_t(value >> (8 * (big ? bytes - 1 - i : i))));
}

void Write(const std::string& path, const std::vector<uint8_t>& head, int64_t zeros,
           const std::vector<uint8_t>& body = std::vector<uint8_t>())
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    const std::vector<char> block(1 << 20, 0);
    for (int64_t left = zeros; left > 0; left -= int64_t(block.size()))
        out.write(block.data(), std::streamsize(std::min<int64_t>(left, int64_t(block.size()))));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

// Silent PCM: `seconds` of it at `rate`, `channels`, `bits` a sample.
void WriteWav(const std::string& path, double seconds, int rate, int channels, int bits)
{
    const int block = channels * bits / 8;
    const uint64_t data = uint64_t(seconds * rate) * block;
    std::vector<uint8_t> head;
    for (char c : std::string("RIFF"))
        head.push_back(uint8_t(c));
    Put(&head, 36 + data, 4, false);
    for (char c : std::string("WAVEfmt "))
        head.push_back(uint8_t(c));
    Put(&head, 16, 4, false);
    Put(&head, 1, 2, false);
    Put(&head, channels, 2, false);
    Put(&head, rate, 4, false);
    Put(&head, uint64_t(rate) * block, 4, false);
    Put(&head, block, 2, false);
    Put(&head, bits, 2, false);
    for (char c : std::string("data"))
        head.push_back(uint8_t(c));
    Put(&head, data, 4, false);
    Write(path, head, int64_t(data));
}

void WriteAiff(const std::string& path, double seconds)
{
    const uint64_t frames = uint64_t(seconds * 44100), data = frames * 4;
    std::vector<uint8_t> head;
    for (char c : std::string("FORM"))
        head.push_back(uint8_t(c));
    Put(&head, 4 + 26 + 16 + data, 4, true);
    for (char c : std::string("AIFFCOMM"))
        head.push_back(uint8_t(c));
    Put(&head, 18, 4, true);
    Put(&head, 2, 2, true);
    Put(&head, frames, 4, true);
    Put(&head, 16, 2, true);
    // 44,100 as an 80-bit extended number.
    Put(&head, 0x400E, 2, true);
    Put(&head, uint64_t(0xAC44) << 48, 8, true);
    for (char c : std::string("SSND"))
        head.push_back(uint8_t(c));
    Put(&head, 8 + data, 4, true);
    Put(&head, 0, 8, true);
    Write(path, head, int64_t(data));
}

// MPEG-1 layer III at 44.1 kHz, stereo: silent frames (all-zero side
// information) of the given bit rates, each 1152 samples long.
const int kKbits[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

std::vector<uint8_t> Mp3Frame(int rateIndex, bool padded = false)
{
    std::vector<uint8_t> frame(size_t(144 * kKbits[rateIndex] * 1000 / 44100) + (padded ? 1 : 0), 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = uint8_t(rateIndex << 4 | (padded ? 2 : 0));
    return frame;
}

// Whether frame `n` of a stream at `kbits` carries the padding byte that
// keeps the stream at its rate, as encoders set it.
bool Padded(int n, int kbits)
{
    const int64_t per = int64_t(144) * kbits * 1000;
    return (int64_t(n) + 1) * per / 44100 - int64_t(n) * per / 44100 > per / 44100;
}

enum class Tag { None, Info, Xing };

// `frames` frames, the first half at 128 kbit/s and the rest at `laterIndex`'s
// rate; with a tag frame before them that counts them (and for Xing, a table
// of where each hundredth of their time begins).
void WriteMp3(const std::string& path, int frames, int laterIndex, Tag tag, bool padded = false)
{
    std::vector<uint8_t> audio;
    std::vector<size_t> starts;
    for (int n = 0; n < frames; ++n) {
        starts.push_back(audio.size());
        const int index = n < frames / 2 ? 9 : laterIndex;
        const std::vector<uint8_t> frame = Mp3Frame(index, padded && Padded(n, kKbits[index]));
        audio.insert(audio.end(), frame.begin(), frame.end());
    }
    std::vector<uint8_t> head;
    if (tag != Tag::None) {
        head = Mp3Frame(9);
        std::vector<uint8_t> info;
        for (char c : std::string(tag == Tag::Info ? "Info" : "Xing"))
            info.push_back(uint8_t(c));
        const uint64_t total = head.size() + audio.size();
        Put(&info, tag == Tag::Xing ? 7 : 3, 4, true);
        Put(&info, uint64_t(frames), 4, true);
        Put(&info, total, 4, true);
        if (tag == Tag::Xing)
            for (int i = 0; i < 100; ++i)
                info.push_back(uint8_t((head.size() + starts[size_t(frames) * i / 100]) * 256 / total));
        std::copy(info.begin(), info.end(), head.begin() + 36);
    }
    Write(path, head, 0, audio);
}

double Mp3Seconds(int frames)
{
    return frames * 1152 / 44100.0;
}

// The time line of a file as the encoder reads it, stretches and all
// (ReadSourceTimeline).
SourceTimeline Read(const std::string& path, int64_t scanBytes, int64_t* read = nullptr)
{
    return ReadSourceTimeline(path, scanBytes, read);
}

TEST(SourceTimeline, FilesOfUnstampedPacketsLastAsTheirHeaderStatesOrTheirFramesAddUp)
{
    const std::string folder = testing::TempDir();
    const int64_t whole = int64_t(64) << 20, inPart = int64_t(1) << 20;
    const int mp3Frames = 11484;  // 300 s
    const struct {
        const char* name;
        std::string file;
        std::function<void(const std::string&)> make;
        int64_t scanBytes;
        double seconds;
    } cases[] = {
        {"60 s of CD-quality WAV, 10 MB", "cd.wav", [](const std::string& p) { WriteWav(p, 60, 44100, 2, 16); }, whole,
         60.0},
        {"8 s of 24-bit 96 kHz WAV, 4.6 MB", "hires.wav", [](const std::string& p) { WriteWav(p, 8, 96000, 2, 24); },
         whole, 8.0},
        {"60 s of CD-quality AIFF, 10 MB", "cd.aiff", [](const std::string& p) { WriteAiff(p, 60); }, whole, 60.0},
        {"300 s of 128 kbit/s MP3 with an Info frame, 4.8 MB", "cbr_info.mp3",
         [&](const std::string& p) { WriteMp3(p, mp3Frames, 9, Tag::Info); }, whole, Mp3Seconds(mp3Frames)},
        {"300 s of MP3 at 128 then 320 kbit/s with a Xing frame, 8.4 MB", "vbr_xing.mp3",
         [&](const std::string& p) { WriteMp3(p, mp3Frames, 14, Tag::Xing); }, whole, Mp3Seconds(mp3Frames)},
        {"the same without a Xing frame, read whole", "vbr.mp3",
         [&](const std::string& p) { WriteMp3(p, mp3Frames, 14, Tag::None); }, whole, Mp3Seconds(mp3Frames)},
        {"the same without a Xing frame, larger than is read whole", "vbr.mp3", nullptr, inPart, Mp3Seconds(mp3Frames)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = folder + k.file;
        if (k.make)
            k.make(path);
        const SourceTimeline tl = Read(path, k.scanBytes);
        EXPECT_NEAR(k.seconds, tl.Length(std::vector<int>{0}), 0.05);
        EXPECT_NEAR(k.seconds, tl.ExactLength(std::vector<int>{0}), 0.05);
    }
    for (const char* name : {"cd.wav", "hires.wav", "cd.aiff", "cbr_info.mp3", "vbr_xing.mp3", "vbr.mp3"})
        std::remove((folder + name).c_str());
}

TEST(SourceTimeline, ADownloadOfSoundThatStoppedLastsWhatItHoldsAtAnySize)
{
    // Cut off as downloads stop, larger than is read whole: their headers
    // state the whole, their bytes hold a part, and the part is listed and
    // converted. Whole files of the same size keep what they state.
    const std::string folder = testing::TempDir();
    const int mp3Frames = 229688;  // 100 min
    const double mp3Whole = Mp3Seconds(mp3Frames);
    const struct {
        const char* name;
        std::string file;
        std::function<void(const std::string&)> make;
        double share;    // of its bytes kept
        double seconds;  // what it holds
        double within;
    } cases[] = {
        {"100 min of 128 kbit/s MP3 with an Info frame, cut at 70 %", "long.mp3",
         [&](const std::string& p) { WriteMp3(p, mp3Frames, 9, Tag::Info, true); }, 0.7, mp3Whole * 0.7, 0.1},
        {"the same, whole", "long.mp3", [&](const std::string& p) { WriteMp3(p, mp3Frames, 9, Tag::Info, true); }, 1.0,
         mp3Whole, 0.05},
        {"8 min of CD-quality AIFF, cut at 80 %", "cd.aiff", [](const std::string& p) { WriteAiff(p, 480); }, 0.8,
         384.0, 0.01},
        {"the same, whole", "cd.aiff", [](const std::string& p) { WriteAiff(p, 480); }, 1.0, 480.0, 0.01},
        {"8 min of CD-quality WAV, cut at 80 %", "cd.wav", [](const std::string& p) { WriteWav(p, 480, 44100, 2, 16); },
         0.8, 384.0, 0.01},
        {"100 min of MP3 at 128 then 320 kbit/s with a Xing frame, whole", "vbr.mp3",
         [&](const std::string& p) { WriteMp3(p, mp3Frames, 14, Tag::Xing, true); }, 1.0, mp3Whole, 0.05},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = folder + k.file;
        k.make(path);
        if (k.share < 1) {
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            const int64_t bytes = int64_t(in.tellg());
            in.close();
            std::filesystem::resize_file(path, uintmax_t(bytes * k.share));
        }
        const SourceTimeline tl = Read(path, int64_t(64) << 20);
        EXPECT_NEAR(k.seconds, tl.Length(std::vector<int>{0}), k.within);
        EXPECT_NEAR(k.seconds, tl.ExactLength(std::vector<int>{0}), k.within);
        std::remove(path.c_str());
    }
}

// Sound whose last packet lasts less than its length says, or nothing: a
// Musepack file's of 64 frames (1.7 s), and WMA Lossless and WMA Pro in ASF
// (written by crafted_sound.py), whose packets of 1.4 s are timed only where
// they begin. Each lasts what it decodes to. Made by the host's tools, which a
// Windows program cannot start: the native tree runs it, and the encoder's
// case table reads the same files in the Windows one.
#ifndef _WIN32
TEST(SourceTimeline, SoundWhoseLastPacketsLengthMisleadsLastsWhatItDecodesTo)
{
    const std::string folder = testing::TempDir();
    const std::string crafted = std::string("python3 '") + ENCODER_SOURCE_DIR + "/tests/crafted_sound.py' ";
    const struct {
        const char* file;
        std::string make;
        double seconds;  // its header's, or its packets' where it states none finer
        double decoded;  // what FFmpeg's decoder makes of it
    } cases[] = {
        {"decoded.mpc",
         "ffmpeg -v error -y -f lavfi -i sine=r=44100:d=3.4 -ac 2 '" + folder +
             "decoded.wav' && mpcenc --silent "
             "--overwrite '" +
             folder + "decoded.wav' '" + folder + "decoded.mpc' && rm '" + folder + "decoded.wav'",
         3.422, 3.422},
        {"decoded_lossless.wma", crafted + "wmalossless '" + folder + "decoded_lossless.wma' 3.56 0.5 2", 3.56, 3.56},
        {"decoded_pro.wma", crafted + "wmapro '" + folder + "decoded_pro.wma' 3.74", 3.74, 3.694},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(0, std::system(c.make.c_str())) << c.make;
        const std::string path = folder + c.file;
        const SourceTimeline tl = Read(path, int64_t(64) << 20);
        EXPECT_NEAR(c.decoded, tl.Reach(std::vector<int>{0}), 0.05);
        EXPECT_NEAR(c.seconds, tl.Length(std::vector<int>{0}), 0.06);
        EXPECT_NEAR(c.seconds, tl.ExactLength(std::vector<int>{0}), 0.06);
        std::remove(path.c_str());
    }
}
#endif

// A QuickTime movie of raw frames, 16x16 at 25 fps for `pictureSeconds`,
// and 8 kHz PCM for `soundSeconds`, the packets written in the order given:
// interleaved by time, or all pictures first and then all sound. With
// `laterBy`, what lies past the first 4 s is stamped that many seconds later.
// `format`, `side`: the container, and the pictures' width and height;
// `fragmentSeconds`: written in fragments of that length.
bool WriteMovie(const std::string& path, double pictureSeconds, double soundSeconds, bool flat, int laterBy = 0,
                const char* format = "mov", int side = 16, int fragmentSeconds = 0)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, nullptr, format, path.c_str()) < 0)
        return false;
    AVStream* video = avformat_new_stream(ctx, nullptr);
    AVStream* audio = avformat_new_stream(ctx, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    // Matroska keeps raw pictures of a named layout only.
    const bool rgb = std::string(format) == "mov";
    video->codecpar->format = rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
    video->codecpar->codec_tag = rgb ? 0 : MKTAG('I', '4', '2', '0');
    video->codecpar->width = video->codecpar->height = side;
    video->time_base = AVRational{1, 25};
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    // PCM's times are its samples counted: a later part needs packets of
    // their own times.
    audio->codecpar->codec_id = laterBy ? AV_CODEC_ID_MP3 : AV_CODEC_ID_PCM_S16LE;
    audio->codecpar->sample_rate = 8000;
    av_channel_layout_default(&audio->codecpar->ch_layout, 1);
    audio->time_base = AVRational{1, 8000};
    AVDictionary* options = nullptr;
    if (fragmentSeconds)
        av_dict_set_int(&options, "frag_duration", int64_t(fragmentSeconds) * AV_TIME_BASE, 0);
    bool ok = avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(ctx, &options) >= 0;
    av_dict_free(&options);
    struct Unit {
        int stream;
        int64_t at;  // in its time base
        int samples;
    };
    std::vector<Unit> units;
    for (int n = 0; n < int(pictureSeconds * 25); ++n)
        units.push_back({0, n + (n >= 100 ? laterBy * 25 : 0), 1});
    for (int n = 0; n < int(soundSeconds * 10); ++n)
        units.push_back({1, (n + (n >= 40 ? laterBy * 10 : 0)) * 800, 800});
    if (!flat)
        std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
            return a.at * (a.stream == 0 ? 320 : 1) < b.at * (b.stream == 0 ? 320 : 1);
        });
    AVPacket* pkt = av_packet_alloc();
    for (const Unit& u : units) {
        if (!ok || av_new_packet(pkt, u.stream == 0 ? side * side * (rgb ? 6 : 3) / 2 : u.samples * 2) < 0) {
            ok = false;
            break;
        }
        std::fill(pkt->data, pkt->data + pkt->size, uint8_t(0));
        pkt->stream_index = u.stream;
        pkt->pts = pkt->dts = u.at;
        pkt->duration = u.samples;
        pkt->flags = AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(pkt, u.stream == 0 ? AVRational{1, 25} : AVRational{1, 8000},
                             ctx->streams[u.stream]->time_base);
        ok = av_write_frame(ctx, pkt) >= 0;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(ctx) >= 0;
    avio_closep(&ctx->pb);
    avformat_free_context(ctx);
    return ok;
}

TEST(SourceTimeline, AMovieIsReadByItsIndexInTheOrderOfItsTimes)
{
    const std::string path = testing::TempDir() + "movie.mov";
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "all pictures first, then all sound" : "interleaved");
        ASSERT_TRUE(WriteMovie(path, 10, 14, flat));
        const SourceTimeline tl = Read(path, int64_t(64) << 20);
        EXPECT_EQ(SourceTimeline::How::Index, tl.how);
        EXPECT_TRUE(tl.steps.empty());
        EXPECT_NEAR(14.0, tl.Length(std::vector<int>{0, 1}), 0.05);
        EXPECT_NEAR(10.0, tl.Length(std::vector<int>{0}), 0.05);
    }
    std::remove(path.c_str());
}

TEST(SourceTimeline, AMoviesLastFramesLastAsItsFramesDoNotAsItsGapsSpreadOut)
{
    // The index gives no length for a stream's last frame: a part stamped a
    // minute after the first must not stretch it by the gap shared out.
    const std::string path = testing::TempDir() + "later.mov";
    ASSERT_TRUE(WriteMovie(path, 8, 8, false, 60));
    const SourceTimeline tl = Read(path, int64_t(64) << 20);
    EXPECT_EQ(SourceTimeline::How::Index, tl.how);
    EXPECT_EQ(1u, tl.steps.size());
    EXPECT_NEAR(8.0, tl.Length(std::vector<int>{0}), 0.05);
    EXPECT_NEAR(8.0, tl.Length(std::vector<int>{0, 1}), 0.05);
    std::remove(path.c_str());
}

TEST(PictureRate, AMoviesRateIsItsFramesSpacingNeverAnAverageAcrossAJump)
{
    // Two parts of 4 s at 25 pictures a second, the second stamped some
    // minutes later: the demuxer's average spans the gap.
    const std::string path = testing::TempDir() + "rate.mov";
    for (int laterBy : {0, 300, 600}) {
        SCOPED_TRACE(laterBy);
        ASSERT_TRUE(WriteMovie(path, 8, 8, false, laterBy));
        AVFormatContext* ctx = nullptr;
        ASSERT_GE(avformat_open_input(&ctx, path.c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
        const AVRational rate = PictureRate(ctx->streams[0]);
        EXPECT_EQ(0, av_cmp_q(AVRational{25, 1}, rate)) << rate.num << "/" << rate.den;
        avformat_close_input(&ctx);
    }
    std::remove(path.c_str());
}

TEST(SourceTimeline, MoviesCopiedOneAfterTheOtherAreReadByTheirIndexesAtAnySize)
{
    // Two recordings of 6 s and 4 s, 12 MB copied into one file: each
    // stretch's clock starts again, and neither's frames are read, at any
    // size.
    const std::string first = testing::TempDir() + "part1.mov", second = testing::TempDir() + "part2.mov",
                      joined = testing::TempDir() + "joined.mov";
    ASSERT_TRUE(WriteMovie(first, 6, 6, false, 0, "mov", 128));
    ASSERT_TRUE(WriteMovie(second, 4, 4, false, 0, "mov", 128));
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<char> a = bytesOf(first), b = bytesOf(second);
    {
        std::ofstream out(joined, std::ios::binary | std::ios::trunc);
        out.write(a.data(), std::streamsize(a.size()));
        out.write(b.data(), std::streamsize(b.size()));
    }
    int64_t read = -1;
    for (int64_t scanBytes : {int64_t(64) << 20, int64_t(1) << 20}) {
        SCOPED_TRACE(scanBytes);
        const SourceTimeline tl = Read(joined, scanBytes, &read);
        ASSERT_EQ(1u, tl.stretches.size());
        EXPECT_EQ(int64_t(a.size()), tl.stretches[0]);
        EXPECT_EQ(SourceTimeline::How::Index, tl.how);
        EXPECT_EQ(1u, tl.steps.size());
        EXPECT_NEAR(10.0, tl.Length(std::vector<int>{0, 1}), 0.1);
        EXPECT_NEAR(10.0, tl.Length(std::vector<int>{0}), 0.1);
        EXPECT_LE(read, int64_t(a.size() + b.size()) / 4) << "the frames were read";
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
    std::remove(joined.c_str());
}

// A transport stream recording of `seconds` of noise pictures (which no
// encoder makes small: megabytes a second), 25 fps, in `codec`.
bool WriteTsRecording(const std::string& path, AVCodecID codec, int seconds, int side)
{
    const AVCodec* encoder = avcodec_find_encoder(codec);
    AVCodecContext* enc = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVFormatContext* ctx = nullptr;
    if (!enc || avformat_alloc_output_context2(&ctx, nullptr, "mpegts", path.c_str()) < 0) {
        avcodec_free_context(&enc);
        return false;
    }
    enc->width = enc->height = side;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 25};
    enc->framerate = AVRational{25, 1};
    enc->gop_size = 12;
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 2;
    AVStream* st = avformat_new_stream(ctx, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = st && frame && pkt && avcodec_open2(enc, encoder, nullptr) >= 0 &&
              avcodec_parameters_from_context(st->codecpar, enc) >= 0 &&
              avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(ctx, nullptr) >= 0;
    if (ok) {
        frame->width = frame->height = side;
        frame->format = AV_PIX_FMT_YUV420P;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    uint32_t noise = 12345;
    const auto drain = [&] {
        while (ok && avcodec_receive_packet(enc, pkt) >= 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = 0;
            ok = av_interleaved_write_frame(ctx, pkt) >= 0;
        }
    };
    for (int n = 0; ok && n <= seconds * 25; ++n) {
        const bool last = n == seconds * 25;
        if (!last) {
            ok = av_frame_make_writable(frame) >= 0;
            for (int plane = 0; ok && plane < 3; ++plane)
                for (int y = 0; y < (plane ? side / 2 : side); ++y)
                    for (int x = 0; x < (plane ? side / 2 : side); ++x) {
                        noise = noise * 1664525u + 1013904223u;
                        frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(noise >> 24);
                    }
            frame->pts = n;
            frame->quality = enc->global_quality;
        }
        ok = ok && avcodec_send_frame(enc, last ? nullptr : frame) >= 0;
        drain();
    }
    ok = ok && av_write_trailer(ctx) >= 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avio_closep(&ctx->pb);
    avformat_free_context(ctx);
    return ok;
}

TEST(SourceTimeline, RecordingsCopiedIntoOneTransportStreamAreReadInPartBeyondTheSizeReadWhole)
{
    // An MPEG-2 recording of 30 s and an MPEG-4 one of 30 s, 40-odd MB
    // copied into one file: each one's clock starts again. Read whole up to
    // the size, beyond it by samples through both stretches.
    const std::string first = testing::TempDir() + "part1.ts", second = testing::TempDir() + "part2.ts",
                      joined = testing::TempDir() + "joined.ts";
    ASSERT_TRUE(WriteTsRecording(first, AV_CODEC_ID_MPEG2VIDEO, 30, 128));
    ASSERT_TRUE(WriteTsRecording(second, AV_CODEC_ID_MPEG4, 30, 128));
    {
        std::ofstream out(joined, std::ios::binary | std::ios::trunc);
        for (const std::string& part : {first, second}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    const struct {
        const char* name;
        int64_t scanBytes;
        SourceTimeline::How how;
    } cases[] = {{"read whole", int64_t(64) << 20, SourceTimeline::How::Whole},
                 {"larger than is read whole", int64_t(1) << 20, SourceTimeline::How::Samples}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t read = -1;
        const SourceTimeline tl = Read(joined, c.scanBytes, &read);
        ASSERT_EQ(1u, tl.stretches.size());
        EXPECT_EQ(c.how, tl.how);
        EXPECT_EQ(1u, tl.steps.size());
        EXPECT_NEAR(60.0, tl.Length(std::vector<int>{0}), 0.1);
        ASSERT_GT(tl.fileBytes, int64_t(32) << 20) << "too small a file to show what is read";
        if (c.how == SourceTimeline::How::Samples) {
            EXPECT_LE(read, tl.fileBytes / 2) << "the file was read whole";
        }
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
    std::remove(joined.c_str());
}

// The text of a time line but for how it was read.
std::string TextBesidesHow(const SourceTimeline& tl)
{
    std::string text = tl.Write();
    const size_t at = text.find("how ");
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

TEST(SourceTimeline, AFragmentedRecordingLargerThanIsReadWholeIsReadByItsFragmentHeaders)
{
    // Recordings in fragments of a second, 30 s of 128x128 pictures, 37 MB:
    // one, two copied one after the other, one whose second part is stamped
    // a minute later, and one cut off at 60 % as a download is. Their
    // fragments' headers list every frame: read by them alone, each gives
    // the time line a reading of every packet gives.
    const std::string folder = testing::TempDir();
    const std::string one = folder + "frag.mov", other = folder + "frag2.mov", joined = folder + "frag_joined.mov",
                      later = folder + "frag_later.mov", cut = folder + "frag_cut.mov";
    ASSERT_TRUE(WriteMovie(one, 30, 30, false, 0, "mov", 128, 1));
    ASSERT_TRUE(WriteMovie(other, 20, 20, false, 0, "mov", 128, 1));
    ASSERT_TRUE(WriteMovie(later, 30, 30, false, 60, "mov", 128, 1));
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<char> a = bytesOf(one), b = bytesOf(other);
    std::ofstream(joined, std::ios::binary | std::ios::trunc)
        .write(a.data(), std::streamsize(a.size()))
        .write(b.data(), std::streamsize(b.size()));
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(a.data(), std::streamsize(a.size() * 3 / 5));
    // (The later part's sound is MP3 frames of nothing, which no parser
    // takes: its pictures alone are compared.)
    const struct {
        const char* name;
        std::string path;
        size_t stretches, steps;
        double seconds;
        bool sound;
    } cases[] = {{"one recording", one, 0, 0, 30.0, true},
                 {"two copied one after the other", joined, 1, 1, 50.0, true},
                 {"its second part stamped a minute later", later, 0, 1, 30.0, false},
                 {"cut off", cut, 0, 0, 18.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t read = -1;
        const SourceTimeline whole = Read(c.path, int64_t(64) << 20);
        const SourceTimeline headers = Read(c.path, int64_t(1) << 20, &read);
        EXPECT_EQ(SourceTimeline::How::Whole, whole.how);
        EXPECT_EQ(SourceTimeline::How::Index, headers.how);
        EXPECT_EQ(c.stretches, headers.stretches.size());
        EXPECT_EQ(c.steps, headers.steps.size());
        EXPECT_NEAR(c.seconds, headers.Length(std::vector<int>{0}), 0.5);
        if (c.sound) {
            EXPECT_EQ(TextBesidesHow(whole), TextBesidesHow(headers));
        } else {
            EXPECT_EQ(whole.EndOf(0), headers.EndOf(0));
            EXPECT_EQ(whole.steps.size(), headers.steps.size());
        }
        EXPECT_LE(read, headers.fileBytes / 8) << "the frames were read";
    }
    for (const std::string& path : {one, other, joined, later, cut})
        std::remove(path.c_str());
}

TEST(SourceTimeline, AFragmentedRecordingsBoxesAreWalkedByTheirHeadersAlone)
{
    // 60 fragments of 300 KB: each look at the boxes (fragmented or not,
    // stretches, mends) reads a small block at each header, not a read ahead.
    const std::string path = testing::TempDir() + "fragments.mov";
    ASSERT_TRUE(WriteMovie(path, 60, 60, false, 0, "mov", 64, 1));
    SourceFile file;
    ASSERT_EQ(0, file.Open(path));
    const SourceLayout layout = LookAtSource(file);
    EXPECT_EQ(Mp4Kind::Fragmented, layout.walk.kind);
    EXPECT_TRUE(layout.walk.stretches.empty());
    EXPECT_TRUE(layout.patches.empty());
    EXPECT_LE(file.Io()->bytes_read, file.Bytes() / 8) << "of " << file.Bytes();
    file.Close();
    std::remove(path.c_str());
}

TEST(WalkMp4, ABoxThatReachesTheFilesEndIsItsLastWhateverItsLengthSays)
{
    // A movie's boxes, then one whose 64-bit length runs to the file's end,
    // past it, or so far that the walk would wrap back to the file's start
    // (where the file-type box after media would start a stretch each time).
    const uint64_t wraps = ~uint64_t(0) - 32 + 1;  // from byte 32, back to 0
    for (const uint64_t length : {uint64_t(16), uint64_t(1) << 40, wraps}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes;
        const auto box = [&](const char* type, uint32_t size) {
            Put(&bytes, size, 4, true);
            bytes.insert(bytes.end(), type, type + 4);
            bytes.resize(bytes.size() + size - 8, 0);
        };
        box("ftyp", 16);
        box("moov", 8);
        box("mdat", 8);
        Put(&bytes, 1, 4, true);
        bytes.insert(bytes.end(), {'f', 'r', 'e', 'e'});
        Put(&bytes, length, 8, true);
        const std::string path = testing::TempDir() + "wraps.mp4";
        Write(path, bytes, 0);
        SourceFile file;
        ASSERT_EQ(0, file.Open(path));
        Mp4Walk walk = WalkMp4(file);
        WalkPlainMp4(file, &walk);
        EXPECT_EQ(4u, walk.boxes.size());
        EXPECT_TRUE(walk.stretches.empty());
        file.Close();
        std::remove(path.c_str());
    }
}

TEST(FindMp4Repairs, ARunCountingMoreFramesThanItListsOrItsMediaBoxHoldsTakesWhatTheyHold)
{
    // One fragment of three frames of 100 bytes, whose run lists each
    // frame's size or leaves it to the fragment header; its count as
    // written, or damaged to 67 million.
    for (const bool listed : {true, false}) {
        for (const uint32_t count : {3u, 0x04000003u}) {
            SCOPED_TRACE(std::string(listed ? "sizes listed, " : "sizes by the header, ") + std::to_string(count));
            std::vector<uint8_t> trun, tfhd, tfdt, traf, moof, bytes;
            const auto box = [](std::vector<uint8_t>* to, const char* type, const std::vector<uint8_t>& body) {
                Put(to, 8 + body.size(), 4, true);
                to->insert(to->end(), type, type + 4);
                to->insert(to->end(), body.begin(), body.end());
            };
            Put(&trun, listed ? 0x201 : 0x001, 4, true);  // a data offset, and each frame's size
            Put(&trun, count, 4, true);
            Put(&trun, 0, 4, true);
            for (int n = 0; listed && n < 3; ++n)
                Put(&trun, 100, 4, true);
            Put(&tfhd, 0x020010, 4, true);  // the data from the fragment box, a size for every frame
            Put(&tfhd, 1, 4, true);
            Put(&tfhd, 100, 4, true);
            Put(&tfdt, 0, 8, true);
            std::vector<uint8_t> trafBody;
            box(&trafBody, "tfhd", tfhd);
            box(&trafBody, "tfdt", tfdt);
            box(&trafBody, "trun", trun);
            box(&moof, "traf", trafBody);
            box(&bytes, "ftyp", std::vector<uint8_t>(8, 0));
            box(&bytes, "moof", moof);
            const int64_t countAt = int64_t(bytes.size()) - int64_t(trun.size()) + 4;
            box(&bytes, "mdat", std::vector<uint8_t>(300, 0));
            const std::string path = testing::TempDir() + "run.mp4";
            Write(path, bytes, 0);
            const std::vector<BytePatch> patches = FragmentMendsOf(path);
            if (count == 3) {
                EXPECT_TRUE(patches.empty());
            } else {
                ASSERT_EQ(1u, patches.size());
                EXPECT_EQ(countAt, patches[0].pos);
                EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 3}), patches[0].bytes);
            }
            std::remove(path.c_str());
        }
    }
}

TEST(FindMp4Repairs, AFirstOrLastFragmentsStartThatRunsBackIntoTheFragmentsBesideItIsMended)
{
    // Fragments of one track of three frames of 1024 each, which follow on;
    // one start damaged, and each start written in 64 bits (version 1, or
    // another version the demuxer reads the same). A start later than the
    // fragment before ends is a pause, whatever its length.
    const uint64_t far = uint64_t(1) << 40;
    const struct {
        const char* name;
        std::vector<uint64_t> starts;
        int version;
        int mended;  // the fragment whose start is mended to follow on; -1: none
    } cases[] = {
        {"whole", {0, 3072, 6144, 9216}, 1, -1},
        {"the first stamped far on", {far, 3072, 6144, 9216}, 1, 0},
        {"the first stamped far on, version 2", {far, 3072, 6144, 9216}, 2, 0},
        {"the last starting inside the one before", {0, 3072, 6144, 7000}, 1, 3},
        {"the last after a long pause", {0, 3072, 6144, far}, 1, -1},
        {"the first before a pause", {0, 30720, 33792, 36864}, 1, -1},
        {"the second unreadable, the first as written", {0, 6144, 9216}, 1, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto box = [](std::vector<uint8_t>* to, const char* type, const std::vector<uint8_t>& body) {
            Put(to, 8 + body.size(), 4, true);
            to->insert(to->end(), type, type + 4);
            to->insert(to->end(), body.begin(), body.end());
        };
        std::vector<uint8_t> bytes;
        box(&bytes, "ftyp", std::vector<uint8_t>(8, 0));
        std::vector<int64_t> startAt;
        for (const uint64_t start : k.starts) {
            std::vector<uint8_t> tfhd, tfdt, trun, traf, moof;
            Put(&tfhd, 0x020018, 4, true);  // each frame's length and size from here
            Put(&tfhd, 1, 4, true);
            Put(&tfhd, 1024, 4, true);
            Put(&tfhd, 100, 4, true);
            Put(&tfdt, uint64_t(k.version) << 24, 4, true);
            Put(&tfdt, start, 8, true);
            Put(&trun, 0x001, 4, true);
            Put(&trun, 3, 4, true);
            Put(&trun, 0, 4, true);
            box(&traf, "tfhd", tfhd);
            box(&traf, "tfdt", tfdt);
            box(&traf, "trun", trun);
            box(&moof, "traf", traf);
            // The start lies in the track fragment's second box, after its version and flags.
            startAt.push_back(int64_t(bytes.size()) + 8 + 8 + 8 + int64_t(tfhd.size()) + 8 + 4);
            box(&bytes, "moof", moof);
            box(&bytes, "mdat", std::vector<uint8_t>(300, 0));
        }
        const std::string path = testing::TempDir() + "starts.mp4";
        Write(path, bytes, 0);
        const std::vector<BytePatch> patches = FragmentMendsOf(path);
        std::remove(path.c_str());
        if (k.mended < 0) {
            EXPECT_TRUE(patches.empty());
            continue;
        }
        ASSERT_EQ(1u, patches.size());
        EXPECT_EQ(startAt[size_t(k.mended)], patches[0].pos);
        std::vector<uint8_t> due;
        Put(&due, uint64_t(3072) * k.mended, 8, true);
        EXPECT_EQ(due, patches[0].bytes);
    }
}

TEST(FindMp4Repairs, ATrackExtensionWhoseNameIsDamagedIsNamedAgain)
{
    // A movie of tracks 1 and 2, each with its fragments' defaults in a
    // trex; track 2's named otherwise.
    for (const char* name : {"trex", "trez"}) {
        SCOPED_TRACE(name);
        const auto box = [](std::vector<uint8_t>* to, const char* type, const std::vector<uint8_t>& body) {
            Put(to, 8 + body.size(), 4, true);
            to->insert(to->end(), type, type + 4);
            to->insert(to->end(), body.begin(), body.end());
        };
        std::vector<uint8_t> moov, mvex, bytes;
        for (uint32_t id : {1u, 2u}) {
            std::vector<uint8_t> tkhd(84, 0), trak;
            tkhd[15] = uint8_t(id);  // after version, flags and two times
            box(&trak, "tkhd", tkhd);
            box(&moov, "trak", trak);
            std::vector<uint8_t> trex;
            Put(&trex, 0, 4, true);
            Put(&trex, id, 4, true);
            Put(&trex, 1, 4, true);
            Put(&trex, 1024, 4, true);
            Put(&trex, 0, 8, true);
            box(&mvex, id == 2 ? name : "trex", trex);
        }
        box(&moov, "mvex", mvex);
        box(&bytes, "ftyp", std::vector<uint8_t>(8, 0));
        box(&bytes, "moov", moov);
        const std::string path = testing::TempDir() + "extends.mp4";
        Write(path, bytes, 0);
        const std::vector<BytePatch> patches = FragmentMendsOf(path);
        std::remove(path.c_str());
        if (std::string(name) == "trex") {
            EXPECT_TRUE(patches.empty());
            continue;
        }
        ASSERT_EQ(1u, patches.size());
        EXPECT_EQ(int64_t(bytes.size()) - 32 + 4, patches[0].pos);
        EXPECT_EQ(std::vector<uint8_t>({'t', 'r', 'e', 'x'}), patches[0].bytes);
    }
}

TEST(FindMp4Repairs, ASampleTableCountingMoreEntriesThanItsBoxHoldsTakesWhatItHolds)
{
    // The movie box of a fragmented file, whose tables are empty or list a
    // few entries; one table's count as written or damaged.
    const struct {
        const char* table;
        std::vector<uint32_t> head;  // after version and flags: the count (or a size, then the count)
        int entries;                 // entries the box holds
        int entryBytes;
        uint32_t damaged;  // the count written; 0: as it should be
    } cases[] = {
        {"stts", {0}, 0, 8, 0},                    // empty, as a fragmented file's are
        {"stts", {0x7c000000}, 0, 8, 0x7c000000},  // empty, its count damaged
        {"stsc", {5}, 2, 12, 5},                   // two entries, counted five
        {"stco", {2}, 2, 4, 0},                    // two entries, counted right
        {"stsz", {0, 9}, 3, 4, 9},                 // three sizes, counted nine
        {"stsz", {100, 9}, 0, 4, 0},               // one size for every frame: no list to hold
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.table) + " " + std::to_string(k.damaged));
        const auto box = [](std::vector<uint8_t>* to, const char* type, const std::vector<uint8_t>& body) {
            Put(to, 8 + body.size(), 4, true);
            to->insert(to->end(), type, type + 4);
            to->insert(to->end(), body.begin(), body.end());
        };
        std::vector<uint8_t> table(4, 0), stbl, minf, mdia, trak, moov, mvex, trex, bytes;
        for (uint32_t v : k.head)
            Put(&table, v, 4, true);
        table.resize(table.size() + size_t(k.entries * k.entryBytes), 1);
        box(&stbl, k.table, table);
        box(&minf, "stbl", stbl);
        box(&mdia, "minf", minf);
        std::vector<uint8_t> tkhd(84, 0);
        tkhd[15] = 1;
        box(&trak, "tkhd", tkhd);
        box(&trak, "mdia", mdia);
        box(&moov, "trak", trak);
        Put(&trex, 0, 4, true);
        Put(&trex, 1, 4, true);
        Put(&trex, 1, 4, true);
        Put(&trex, 1024, 4, true);
        Put(&trex, 0, 8, true);
        box(&mvex, "trex", trex);
        box(&moov, "mvex", mvex);
        box(&bytes, "ftyp", std::vector<uint8_t>(8, 0));
        const int64_t countAt = int64_t(bytes.size()) + 8 + 8 + 8 + int64_t(tkhd.size()) + 8 + 8 + 8 + 8 + 4 +
                                4 * int64_t(k.head.size() - 1);
        box(&bytes, "moov", moov);
        const std::string path = testing::TempDir() + "tables.mp4";
        Write(path, bytes, 0);
        const std::vector<BytePatch> patches = FragmentMendsOf(path);
        std::remove(path.c_str());
        if (k.damaged == 0) {
            EXPECT_TRUE(patches.empty());
            continue;
        }
        ASSERT_EQ(1u, patches.size());
        EXPECT_EQ(countAt, patches[0].pos);
        std::vector<uint8_t> held;
        Put(&held, uint64_t(k.entries), 4, true);
        EXPECT_EQ(held, patches[0].bytes);
    }
}

// A stop asked through the context's interrupt callback ends the reading
// within a packet: nothing is measured, and the time line says it stopped
// (so that it is not kept). Unasked, the same reading runs to its end.
struct StopAfter {
    int from;  // the ask of the reading from which on it answers "stop"; -1: never
    int asked = 0;
    bool reading = false;  // the opening's own asks are not counted
    static int Ask(void* self)
    {
        StopAfter* s = static_cast<StopAfter*>(self);
        if (!s->reading)
            return 0;
        ++s->asked;
        return s->from >= 0 && s->asked >= s->from;
    }
};

SourceTimeline ReadStopping(const std::string& path, int64_t scanBytes, StopAfter* stop)
{
    const AVIOInterruptCB interrupt = {&StopAfter::Ask, stop};
    OpenedSource source(path, &interrupt);
    SourceTimeline tl;
    if (!source.ctx)
        return tl;
    stop->reading = true;
    tl = ReadTimeline(source.layout, source.ctx, source.Bytes(), scanBytes);
    return tl;
}

TEST(SourceTimeline, AStopEndsTheReadingWithinAPacketAndMeasuresNothing)
{
    const std::string mp3 = testing::TempDir() + "stopped.mp3", movie = testing::TempDir() + "stopped.mov";
    const int frames = 11484;  // 300 s, read packet by packet (no frame count stated)
    WriteMp3(mp3, frames, 9, Tag::None);
    ASSERT_TRUE(WriteMovie(movie, 10, 14, false));
    const int64_t whole = int64_t(64) << 20;
    {
        StopAfter never{-1};
        const SourceTimeline tl = ReadStopping(mp3, whole, &never);
        EXPECT_FALSE(tl.stopped);
        EXPECT_NEAR(Mp3Seconds(frames), tl.Length(std::vector<int>{0}), 0.1);
        EXPECT_GE(never.asked, frames) << "not asked at every packet";
    }
    const struct {
        const char* name;
        std::string path;
        int from;
    } cases[] = {
        {"read whole, stopped midway", mp3, 50},
        {"read whole, stopped before it", mp3, 1},
        {"read by its index, stopped before it", movie, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StopAfter stop{c.from};
        const SourceTimeline tl = ReadStopping(c.path, whole, &stop);
        EXPECT_TRUE(tl.stopped);
        EXPECT_FALSE(tl.Measured());
        EXPECT_LE(stop.asked, c.from + 5) << "the reading went on after the stop";
    }
    std::remove(mp3.c_str());
    std::remove(movie.c_str());
}

TEST(SourceTimeline, AMatroskaFilesEndIsReadFromItsLastClustersAlone)
{
    // 30 s of 37 MB; and cut off at 60 %, as a download is.
    const std::string whole = testing::TempDir() + "long.mkv", cut = testing::TempDir() + "cut.mkv";
    ASSERT_TRUE(WriteMovie(whole, 30, 30, false, 0, "matroska", 128));
    {
        std::ifstream in(whole, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size() * 3 / 5));
    }
    const struct {
        const char* name;
        std::string path;
        double seconds;
    } cases[] = {{"whole", whole, 30.0}, {"cut off", cut, 18.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t read = -1;
        const SourceTimeline tl = Read(c.path, int64_t(64) << 20, &read);
        EXPECT_EQ(SourceTimeline::How::Tail, tl.how);
        EXPECT_NEAR(c.seconds, tl.Length(std::vector<int>{0, 1}), 0.5);
        EXPECT_LE(read, int64_t(12) << 20) << "a tail read most of the file";
    }
    std::remove(whole.c_str());
    std::remove(cut.c_str());
}

// A plain MP4's index and a Matroska file's last clusters are read without
// moving the context the caller reads on, and give what a reading on an
// opening of its own gives; a file that must be read by its packets is left
// to that opening.
TEST(SourceTimeline, WhatIsReadInPlaceLeavesTheContextWhereItStood)
{
    const std::string folder = testing::TempDir();
    const struct {
        const char* name;
        std::string path;
        const char* format;
        int fragmentSeconds;
        SourceTimeline::How how;
    } cases[] = {
        {"Matroska", folder + "inplace.mkv", "matroska", 0, SourceTimeline::How::Tail},
        {"plain MP4", folder + "inplace.mov", "mov", 0, SourceTimeline::How::Index},
        {"fragmented MP4", folder + "inplace-fragments.mov", "mov", 1, SourceTimeline::How::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteMovie(c.path, 30, 30, false, 0, c.format, 128, c.fragmentSeconds));
        const auto firstPacket = [](AVFormatContext* ctx) {
            AVPacket* pkt = av_packet_alloc();
            EXPECT_GE(av_read_frame(ctx, pkt), 0);
            const auto seen = std::make_tuple(pkt->stream_index, pkt->pts, pkt->pos);
            av_packet_free(&pkt);
            return seen;
        };
        OpenedSource source(c.path);
        AVFormatContext* ctx = source.ctx;
        ASSERT_TRUE(ctx != nullptr);
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard = i == 0 ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const int64_t before = source.Read();
        SourceReader reader;
        reader.Start(&source.file, ctx, source.layout.stretches, source.Bytes(), source.layout.patches);
        const SourceTimeline tl = ReadTimelineInPlace(source.layout, ctx, source.Bytes(), int64_t(64) << 20, &reader);
        EXPECT_EQ(c.how, tl.how);
        if (tl.how != SourceTimeline::How::None) {
            EXPECT_EQ(Read(c.path, int64_t(64) << 20).Write(), tl.Write());
            EXPECT_NEAR(30.0, tl.Length(std::vector<int>{0, 1}), 0.5) << "every stream is measured";
            EXPECT_LE(source.Read() - before, int64_t(8) << 20);
        }
        EXPECT_EQ(AVDISCARD_ALL, ctx->streams[1]->discard) << "the caller's choice of streams stands";
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard = AVDISCARD_DEFAULT;
        AVFormatContext* fresh = nullptr;
        ASSERT_GE(avformat_open_input(&fresh, c.path.c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(fresh, nullptr), 0);
        EXPECT_EQ(firstPacket(fresh), firstPacket(ctx)) << "the context was moved";
        avformat_close_input(&fresh);
        std::remove(c.path.c_str());
    }
}

}  // namespace
