// Files of real size whose packets carry no stamps of their own (PCM in WAV
// and AIFF, MP3 frames): the demuxer counts their time from where it was
// placed, so a tail read after a byte seek starts its count at zero. Each is
// written here byte by byte, larger than the tail that is read, and its time
// line must hold what its header states exactly, or what its frames add up
// to where the header only guesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "external/encoderproxy/SourceTimeline.h"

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

std::vector<uint8_t> Mp3Frame(int rateIndex)
{
    std::vector<uint8_t> frame(size_t(144 * kKbits[rateIndex] * 1000 / 44100), 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = uint8_t(rateIndex << 4);
    return frame;
}

enum class Tag { None, Info, Xing };

// `frames` frames, the first half at 128 kbit/s and the rest at `laterIndex`'s
// rate; with a tag frame before them that counts them (and for Xing, a table
// of where each hundredth of their time begins).
void WriteMp3(const std::string& path, int frames, int laterIndex, Tag tag)
{
    std::vector<uint8_t> audio;
    std::vector<size_t> starts;
    for (int n = 0; n < frames; ++n) {
        starts.push_back(audio.size());
        const std::vector<uint8_t> frame = Mp3Frame(n < frames / 2 ? 9 : laterIndex);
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

// The time line of a file as the encoder reads it; `scanBytes`: the size up
// to which files of packets are read whole.
SourceTimeline Read(const std::string& path, int64_t scanBytes)
{
    AVFormatContext* ctx = nullptr;
    SourceTimeline tl;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return tl;
    if (avformat_find_stream_info(ctx, nullptr) >= 0)
        tl = ReadTimeline(path, ctx, avio_size(ctx->pb), scanBytes, std::vector<int64_t>());
    avformat_close_input(&ctx);
    return tl;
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

}  // namespace
