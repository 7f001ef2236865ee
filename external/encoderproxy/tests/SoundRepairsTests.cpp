// A WAV or AIFF whose header says its samples end before the file does: where
// its data chunk is the last and whole sample frames run on with no chunk
// there, it is read, listed and timed to the file's end; headers that hold,
// files cut short and compressed sound are left be.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SoundRepairs.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/SourceTimeline.h"
#include "external/wire/SoundDataRule.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes* out, uint64_t value, int bytes, bool big)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(uint8_t(value >> (8 * (big ? bytes - 1 - i : i))));
}

void Text(Bytes* out, const char* text)
{
    out->insert(out->end(), text, text + std::char_traits<char>::length(text));
}

// A sound file: its header, then `sampleBytes` of samples (a quiet ramp, no
// silence), then `after`; or, with `sparse`, a file that long whose samples
// are holes (silence), made at once at any size.
struct Sound {
    Bytes head;
    uint64_t sampleBytes = 0;
    Bytes after;
    bool sparse = false;
};

Sound Samples(Bytes head, uint64_t sampleBytes, Bytes after = Bytes(), bool sparse = false)
{
    Sound s;
    s.head = std::move(head);
    s.sampleBytes = sampleBytes;
    s.after = std::move(after);
    s.sparse = sparse;
    return s;
}

void WriteSound(const std::string& path, const Sound& s)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(s.head.data()), std::streamsize(s.head.size()));
        if (!s.sparse) {
            std::vector<char> block(1 << 16);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = char(i % 7 + 1);
            for (uint64_t left = s.sampleBytes; left > 0;) {
                const uint64_t n = std::min<uint64_t>(left, block.size());
                out.write(block.data(), std::streamsize(n));
                left -= n;
            }
            out.write(reinterpret_cast<const char*>(s.after.data()), std::streamsize(s.after.size()));
        }
    }
    if (s.sparse)
        std::filesystem::resize_file(path, s.head.size() + s.sampleBytes);
}

// A WAV's header: format `tag` (0xFFFE: extensible, of sub-format `subTag`),
// its data chunk stating `stated` bytes.
Bytes WaveHead(uint16_t tag, int rate, int channels, int bits, uint64_t stated, uint16_t subTag = 1)
{
    const int block = channels * ((bits + 7) / 8);
    Bytes fmt;
    Put(&fmt, tag, 2, false);
    Put(&fmt, uint64_t(channels), 2, false);
    Put(&fmt, uint64_t(rate), 4, false);
    Put(&fmt, uint64_t(rate) * uint64_t(block), 4, false);
    Put(&fmt, uint64_t(block), 2, false);
    Put(&fmt, uint64_t(bits), 2, false);
    if (tag == 0xFFFE) {
        Put(&fmt, 22, 2, false);
        Put(&fmt, uint64_t(bits), 2, false);
        Put(&fmt, 3, 4, false);
        Put(&fmt, subTag, 2, false);
        const uint8_t guid[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid, guid + sizeof guid);
    }
    Bytes head;
    Text(&head, "RIFF");
    Put(&head, (4 + 8 + fmt.size() + 8 + stated) & 0xFFFFFFFFu, 4, false);
    Text(&head, "WAVEfmt ");
    Put(&head, fmt.size(), 4, false);
    head.insert(head.end(), fmt.begin(), fmt.end());
    Text(&head, "data");
    Put(&head, stated & 0xFFFFFFFFu, 4, false);
    return head;
}

// An AIFF's (or, with `compression`, an AIFF-C's) header of 16-bit stereo at
// 44.1 kHz, its sound chunk stating `stated` bytes of samples.
Bytes AiffHead(uint64_t stated, const char* compression = nullptr)
{
    Bytes comm;
    Put(&comm, 2, 2, true);
    Put(&comm, stated / 4, 4, true);
    Put(&comm, 16, 2, true);
    Put(&comm, 0x400E, 2, true);  // 44,100 as an 80-bit extended number
    Put(&comm, uint64_t(0xAC44) << 48, 8, true);
    if (compression) {
        Text(&comm, compression);
        Put(&comm, 0, 2, true);  // an empty name, padded
    }
    Bytes head;
    Text(&head, "FORM");
    Put(&head, 4 + 8 + comm.size() + 16 + stated, 4, true);
    Text(&head, compression ? "AIFC" : "AIFF");
    Text(&head, "COMM");
    Put(&head, comm.size(), 4, true);
    head.insert(head.end(), comm.begin(), comm.end());
    Text(&head, "SSND");
    Put(&head, 8 + stated, 4, true);
    Put(&head, 0, 8, true);
    return head;
}

Bytes ListChunk()
{
    Bytes list;
    Text(&list, "LIST");
    Put(&list, 16, 4, false);
    Text(&list, "INFOISFT");
    Put(&list, 4, 4, false);
    Text(&list, "tool");
    return list;
}

// What the encoder lists: the file opened through its mends, as MediaInput
// opens it, and its time line's length.
double ListedSeconds(const std::string& path, const std::vector<BytePatch>& patches)
{
    AVFormatContext* ctx = nullptr;
    PatchedFile file;
    if (OpenDemuxer(&ctx, path, patches.empty() ? nullptr : &file, patches, 0, -1, nullptr, nullptr) < 0)
        return -1;
    const int64_t bytes = avio_size(ctx->pb);
    const SourceTimeline tl = ReadTimeline(path, ctx, Mp4Kind::None, bytes, int64_t(64) << 20, {}, patches);
    avformat_close_input(&ctx);
    return tl.Length(std::vector<int>{0});
}

TEST(FindSoundRepairs, SamplesRunningOnPastTheStatedEndAreReadToTheFilesEnd)
{
    const std::string folder = testing::TempDir();
    const uint64_t cd = 44100 * 4, small = 8000;  // a second's bytes
    const uint64_t over4GiB = (uint64_t(1) << 32) + 20 * small;
    const struct {
        const char* name;
        const char* file;
        Sound sound;
        double stated, held;  // 0 held: no mend
    } cases[] = {
        {"CD WAV of 40 s saying 20 s", "half.wav", Samples(WaveHead(1, 44100, 2, 16, 20 * cd), 40 * cd), 20, 40},
        {"the same with 3 bytes more: whole frames alone", "half_odd.wav",
         Samples(WaveHead(1, 44100, 2, 16, 20 * cd), 40 * cd + 3), 20, 40},
        {"float WAV in an extensible format", "float.wav",
         Samples(WaveHead(0xFFFE, 8000, 1, 32, 5 * 4 * small, 3), 10 * 4 * small), 5, 10},
        {"AIFF of 40 s saying 20 s", "half.aiff", Samples(AiffHead(20 * cd), 40 * cd), 20, 40},
        {"AIFF-C of little-endian samples", "half_sowt.aifc", Samples(AiffHead(20 * cd, "sowt"), 40 * cd), 20, 40},
        {"WAV of 8-bit samples past 4 GiB, its size wrapped", "wrapped.wav",
         Samples(WaveHead(1, 8000, 1, 8, over4GiB), over4GiB, {}, true), 20, over4GiB / double(small)},
        {"a whole WAV", "whole.wav", Samples(WaveHead(1, 44100, 2, 16, 20 * cd), 20 * cd), 20, 0},
        {"a whole WAV with a tag list after its samples", "tagged.wav",
         Samples(WaveHead(1, 44100, 2, 16, 20 * cd), 20 * cd, ListChunk()), 20, 0},
        {"a WAV cut short", "cut.wav", Samples(WaveHead(1, 44100, 2, 16, 20 * cd), 10 * cd), 10, 0},
        {"less than a frame after the stated end", "pad.wav", Samples(WaveHead(1, 44100, 2, 16, 20 * cd), 20 * cd + 3),
         20, 0},
        {"compressed sound (ADPCM) in a WAV", "adpcm.wav", Samples(WaveHead(2, 44100, 2, 4, 20 * cd), 40 * cd), 0, 0},
        {"A-law in an AIFF-C, whose sizes it does not tell", "alaw.aifc", Samples(AiffHead(20 * cd, "alaw"), 40 * cd),
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "understated_" + c.file;
        WriteSound(path, c.sound);
        const int64_t bytes = int64_t(std::filesystem::file_size(path));
        const SoundPastHeader found = FindSoundRepairs(path, bytes);
        EXPECT_TRUE(IsWaveOrAiffFile(path));
        EXPECT_EQ(FindRepairs(path, bytes, Mp4Kind::None).size(), found.patches.size());
        if (c.held > 0) {
            EXPECT_FALSE(found.patches.empty());
            EXPECT_NEAR(c.stated, found.statedSeconds, 0.01);
            EXPECT_NEAR(c.held, found.heldSeconds, 0.01);
            EXPECT_NEAR(c.held, ListedSeconds(path, found.patches), 0.05);
            // The demuxer walks silence after the stated end as chunks, eight bytes at a time.
            if (!c.sound.sparse) {
                EXPECT_NEAR(c.stated, ListedSeconds(path, {}), 0.05) << "the demuxer read past the stated end itself";
            }
        } else {
            EXPECT_TRUE(found.patches.empty());
            if (c.stated > 0) {
                EXPECT_NEAR(c.stated, ListedSeconds(path, {}), 0.05);
            }
        }
        std::remove(path.c_str());
    }
}

TEST(SoundDataRule, AChunkAtTheStatedEndEndsTheSamplesThere)
{
    const uint8_t list[8] = {'L', 'I', 'S', 'T', 16, 0, 0, 0}, big[8] = {'I', 'D', '3', ' ', 0, 0, 0, 16};
    const uint8_t samples[8] = {0x12, 0xF0, 0x7F, 0x80, 0, 0, 0, 0}, oversized[8] = {'L', 'I', 'S', 'T', 0, 1, 0, 0};
    const struct {
        const char* name;
        const uint8_t* next;
        size_t nextBytes;
        bool big;
        uint64_t fileBytes;
        uint64_t held;
    } cases[] = {
        {"a tag list", list, 8, false, 1000 + 24, 900},
        {"an ID3 chunk of an AIFF", big, 8, true, 1000 + 24, 900},
        {"samples", samples, 8, false, 1000 + 24, 924},
        {"a chunk's name whose size runs past the file", oversized, 8, false, 1000 + 24, 924},
        {"four bytes, a frame, where no chunk fits", samples, 4, false, 100 + 904, 904},
        {"the file ending at the stated end", nullptr, 0, false, 100 + 900, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.held, SampleBytesHeld(100, 900, c.fileBytes, 4, c.next, c.nextBytes, c.big));
    }
}

}  // namespace
