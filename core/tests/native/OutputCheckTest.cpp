// The output checker on files the host ffmpeg writes now, one of each
// container the output profiles can write: each whole file passes with its
// length; the same file cut anywhere fails; a header that lies about the
// length is caught by the length comparison.
#include "core/OutputCheck.h"
#include "core/OutputStreams.h"
#include "core/SourceReading.h"
#include "core/tests/native/MemoryBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const double kSeconds = 3.0;

struct Container {
    const char* file;
    const char* options;  // ffmpeg's output options
    const char* format;   // as the checker names it
};

// A 3-second clip with sound (or sound alone) in each container.
const Container kContainers[] = {
    {"a.mp4", "-c:v libx264 -preset ultrafast -c:a aac", "MP4"},
    {"a.mov", "-c:v mpeg4 -c:a aac", "MP4"},
    {"a.3gp", "-c:v mpeg4 -s 176x144 -c:a aac -ar 16000 -ac 1", "MP4"},
    {"a.m4a", "-vn -c:a aac -f ipod", "MP4"},
    {"a.avi", "-c:v mpeg4 -c:a libmp3lame", "AVI"},
    {"a.mkv", "-c:v libx264 -preset ultrafast -c:a aac", "Matroska"},
    {"a.wmv", "-c:v wmv2 -c:a wmav2", "ASF"},
    {"a.wma", "-vn -c:a wmav2", "ASF"},
    {"a.flv", "-c:v flv -c:a libmp3lame -ar 44100", "FLV"},
    {"a.mpg", "-c:v mpeg2video -c:a mp2 -f mpeg", "MPEG-PS"},
    {"a.vob", "-c:v mpeg2video -c:a ac3 -f dvd -muxrate 10080000 -packetsize 2048", "MPEG-PS"},
    {"v.mpg", "-c:v mpeg1video -s 352x288 -c:a mp2 -ar 44100 -f vcd -muxrate 1411200 -packetsize 2324", "MPEG-PS"},
    // Larger than the blocks read at each end.
    {"big.vob",
     "-c:v mpeg2video -b:v 8M -minrate 8M -maxrate 8M -bufsize 1835k -c:a ac3 -f dvd -muxrate 10080000 "
     "-packetsize 2048",
     "MPEG-PS"},
    {"big.ts", "-c:v mpeg2video -b:v 8M -minrate 8M -maxrate 8M -bufsize 1835k -c:a mp2 -f mpegts", "MPEG-TS"},
    {"a.ts", "-c:v mpeg2video -c:a mp2 -f mpegts", "MPEG-TS"},
    {"a.mp3", "-vn -c:a libmp3lame", "MP3"},
    {"a.wav", "-vn -c:a pcm_s16le", "WAV"},
    {"a.aac", "-vn -c:a aac -f adts", "AAC"},
    {"a.ac3", "-vn -c:a ac3", "AC-3"},
    {"a.ogg", "-vn -c:a libvorbis", "Ogg"},
};

class OutputCheckFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/output_check_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        s_folder = made;
    }
    static void TearDownTestSuite()
    {
        if (!s_folder.empty())
            std::system(("rm -rf '" + s_folder + "'").c_str());
    }

    // The container's clip, made by ffmpeg; `soundSeconds`: a sound track
    // of that length beside the 3 s of pictures (none: as long as they are).
    static std::vector<uint8_t> Make(const Container& c, double soundSeconds = 0)
    {
        const std::string path = s_folder + "/" + c.file;
        const std::string sound = soundSeconds > 0 ? std::to_string(soundSeconds) : "3";
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i "
            "sine=frequency=440:sample_rate=48000:duration=" +
            sound + " -fflags +bitexact -flags:v +bitexact -flags:a +bitexact " +
            std::string(soundSeconds > 0 ? "" : "-shortest ") + std::string(c.options) + " '" + path + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string said;
        char line[512];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
            said += line;
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        EXPECT_EQ(status, 0) << command << "\n" << said;
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string s_folder;
};

std::string OutputCheckFiles::s_folder;

OutputCheckResult Check(std::vector<uint8_t> data)
{
    MemoryBytes bytes(std::move(data));
    return CheckOutputFile(bytes);
}

// What the program makes of a file: whole, and as long as listed.
bool Passes(const OutputCheckResult& result)
{
    return result.whole && result.seconds >= 0 && OutputLengthCovers(result.seconds, kSeconds);
}

TEST_F(OutputCheckFiles, EachContainerWholePassesAndCutFails)
{
    for (const Container& c : kContainers) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = Make(c);
        ASSERT_GT(data.size(), 1000u);
        const OutputCheckResult whole = Check(data);
        EXPECT_TRUE(whole.whole) << whole.why;
        EXPECT_EQ(whole.format, c.format);
        EXPECT_NEAR(whole.seconds, kSeconds, 0.25);
        // Cut at its start, midway, near and at its end. (A cut that falls
        // on a packet of a transport stream leaves whole packets: its length
        // tells it, which a cut near the end does not change enough.)
        for (size_t keep :
             {data.size() / 10, data.size() / 2, data.size() * 9 / 10 + 7, data.size() - 100, data.size() - 1}) {
            const std::vector<uint8_t> cut(data.begin(), data.begin() + keep);
            const OutputCheckResult result = Check(cut);
            EXPECT_FALSE(Passes(result)) << "cut to " << keep << " of " << data.size() << " bytes passed as "
                                         << result.format << " of " << result.seconds << " s";
        }
    }
}

// The byte offset of `text` in `data`, or npos.
size_t Find(const std::vector<uint8_t>& data, const void* text, size_t length, size_t from = 0)
{
    for (size_t i = from; i + length <= data.size(); ++i)
        if (std::memcmp(&data[i], text, length) == 0)
            return i;
    return std::string::npos;
}

void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t Be32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

void PutBeDouble(uint8_t* p, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutBe32(p, static_cast<uint32_t>(bits >> 32));
    PutBe32(p + 4, static_cast<uint32_t>(bits));
}

// A whole file whose header says it plays half as long: the length found
// is the header's, and it falls short of the listed one.
TEST_F(OutputCheckFiles, AHeaderThatStatesHalfTheLengthFails)
{
    struct Patch {
        const char* file;
        void (*apply)(std::vector<uint8_t>&);
    };
    const Patch patches[] = {
        {"a.mp4",
         [](std::vector<uint8_t>& d) {
             const size_t at = Find(d, "mvhd", 4);
             ASSERT_NE(at, std::string::npos);
             uint8_t* duration = &d[at + 4 + 16];  // version 0
             PutBe32(duration, Be32At(duration) / 2);
             // The tracks say the same, as a muxer that made it would.
             for (size_t m = Find(d, "mdhd", 4); m != std::string::npos; m = Find(d, "mdhd", 4, m + 4))
                 PutBe32(&d[m + 4 + 16], Be32At(&d[m + 4 + 16]) / 2);
         }},
        {"a.mkv",
         [](std::vector<uint8_t>& d) {
             const uint8_t tag[] = {0x44, 0x89, 0x88};
             const size_t at = Find(d, tag, 3);
             ASSERT_NE(at, std::string::npos);
             PutBeDouble(&d[at + 3], 3000.0 / 2);
         }},
        {"a.flv",
         [](std::vector<uint8_t>& d) {
             const size_t at = Find(d, "duration", 8);
             ASSERT_NE(at, std::string::npos);
             PutBeDouble(&d[at + 9], 1.5);
         }},
        {"a.avi",
         [](std::vector<uint8_t>& d) {
             // Every stream's, as a muxer that made it would.
             ASSERT_NE(Find(d, "strh", 4), std::string::npos);
             for (size_t at = Find(d, "strh", 4); at != std::string::npos; at = Find(d, "strh", 4, at + 4)) {
                 uint8_t* length = &d[at + 8 + 32];
                 const uint32_t halved = (length[0] | length[1] << 8 | length[2] << 16) / 2;
                 length[0] = static_cast<uint8_t>(halved);
                 length[1] = static_cast<uint8_t>(halved >> 8);
                 length[2] = static_cast<uint8_t>(halved >> 16);
             }
         }},
        {"a.mp3",
         [](std::vector<uint8_t>& d) {
             size_t at = Find(d, "Info", 4);
             if (at == std::string::npos)
                 at = Find(d, "Xing", 4);
             ASSERT_NE(at, std::string::npos);
             PutBe32(&d[at + 8], Be32At(&d[at + 8]) / 2);
         }},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.file);
        const Container* c = nullptr;
        for (const Container& each : kContainers)
            if (std::strcmp(each.file, patch.file) == 0)
                c = &each;
        ASSERT_NE(c, nullptr);
        std::vector<uint8_t> data = Make(*c);
        ASSERT_NO_FATAL_FAILURE(patch.apply(data));
        const OutputCheckResult result = Check(data);
        // Where the frames are counted, the header is found at odds with them.
        if (result.whole) {
            EXPECT_NEAR(result.seconds, kSeconds / 2, 0.3) << result.why;
        }
        EXPECT_FALSE(Passes(result));
    }
}

uint32_t Le32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// How many of the `count` bytes asked for from `offset` on a source of `size`
// bytes holds.
size_t BytesHeld(uint64_t size, uint64_t offset, size_t count)
{
    return offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size - offset));
}

// A WAV of `size` bytes: the head given, then silence, read as it is asked
// for, so that one past 4 GiB costs no memory.
class SilentWaveBytes : public OutputBytes {
public:
    SilentWaveBytes(std::vector<uint8_t> head, uint64_t size) : m_head(std::move(head)), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        count = BytesHeld(m_size, offset, count);
        uint8_t* to = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < count; ++i)
            to[i] = offset + i < m_head.size() ? m_head[static_cast<size_t>(offset + i)] : 0;
        return count;
    }

private:
    std::vector<uint8_t> m_head;
    uint64_t m_size;
};

// A WAV whose sizes fall short of its samples, its data chunk the last: the
// encoder reads the samples to the file's end, and so does the check, of an
// output and of a source alike. Samples past a data chunk that a chunk follows
// are no such file.
TEST_F(OutputCheckFiles, AWaveWhoseSizesFallShortOfItsSamplesIsReadToItsEnd)
{
    const Container* wav = nullptr;
    for (const Container& each : kContainers)
        if (std::strcmp(each.file, "a.wav") == 0)
            wav = &each;
    ASSERT_NE(wav, nullptr);
    const std::vector<uint8_t> whole = Make(*wav);
    const size_t data = Find(whole, "data", 4);
    ASSERT_NE(data, std::string::npos);
    const uint32_t byteRate = Le32At(&whole[Find(whole, "fmt ", 4) + 16]);

    // Its RIFF and data sizes say half, as a recorder that stopped leaves them.
    std::vector<uint8_t> halved = whole;
    PutLe32(&halved[data + 4], Le32At(&halved[data + 4]) / 2);
    PutLe32(&halved[4], static_cast<uint32_t>(data + Le32At(&halved[data + 4])));
    // Over 4 GiB as the muxer leaves one: both sizes at their largest.
    std::vector<uint8_t> head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(data + 8));
    PutLe32(&head[4], 0xFFFFFFFFu);
    PutLe32(&head[data + 4], 0xFFFFFFFFu);
    const uint64_t past4GiB = (uint64_t(1) << 32) + 96000 * 60;
    // A tag list where the halved data ends: the samples after it are no part of the data.
    std::vector<uint8_t> listed = halved;
    const size_t statedEnd = data + 8 + Le32At(&halved[data + 4]);
    const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    std::copy(list, list + sizeof list, listed.begin() + static_cast<std::ptrdiff_t>(statedEnd));

    MemoryBytes halvedBytes(halved), listedBytes(listed);
    SilentWaveBytes bigBytes(head, past4GiB);
    const struct {
        const char* name;
        OutputBytes* bytes;
        bool whole;
        double seconds;
    } cases[] = {
        {"sizes halved", &halvedBytes, true, kSeconds},
        {"past 4 GiB, sizes at their largest", &bigBytes, true, double((past4GiB - data - 8) / 2 * 2) / byteRate},
        {"sizes halved, a chunk at their end", &listedBytes, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OutputCheckResult result = CheckOutputFile(*c.bytes);
        EXPECT_EQ(c.whole, result.whole) << result.why;
        if (c.whole) {
            EXPECT_NEAR(c.seconds, result.seconds, 0.001);
            EXPECT_NEAR(c.seconds, SourceContentSeconds(*c.bytes), 0.001);
        } else {
            EXPECT_LT(SourceContentSeconds(*c.bytes), 0);
        }
    }
}

// The byte offsets where a container's own units start (boxes, chunks,
// clusters, packets, tags, packs, pages, frames, sample blocks): a cut at one
// leaves every unit before it whole.
std::vector<size_t> Boundaries(const std::vector<uint8_t>& d, const std::string& format)
{
    std::vector<size_t> at;
    auto each = [&](const void* marker, size_t length) {
        for (size_t i = Find(d, marker, length); i != std::string::npos; i = Find(d, marker, length, i + 1))
            at.push_back(i);
    };
    if (format == "MP4") {
        for (size_t i = 0; i + 8 <= d.size() && Be32At(&d[i]) >= 8; i += Be32At(&d[i]))
            at.push_back(i);
    } else if (format == "AVI") {
        const size_t movi = Find(d, "movi", 4);
        for (size_t i = movi + 4; movi != std::string::npos && i + 8 <= d.size() && std::memcmp(&d[i], "idx1", 4);
             i += 8 + ((Le32At(&d[i + 4]) + 1) & ~1u))
            at.push_back(i);
    } else if (format == "Matroska") {
        const uint8_t cluster[] = {0x1F, 0x43, 0xB6, 0x75}, cues[] = {0x1C, 0x53, 0xBB, 0x6B};
        each(cluster, 4);
        each(cues, 4);
    } else if (format == "ASF") {
        const uint8_t data[] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
        const size_t object = Find(d, data, 8, 16);
        const uint64_t bytes = Le32At(&d[object + 16]), packets = Le32At(&d[object + 40]);
        for (size_t i = 0; i < packets; ++i)
            at.push_back(object + 50 + i * ((bytes - 50) / packets));
    } else if (format == "FLV") {
        for (size_t i = Be32At(&d[5]) + 4; i + 11 <= d.size(); i += 11 + (Be32At(&d[i]) & 0xFFFFFF) + 4)
            at.push_back(i);
    } else if (format == "MPEG-PS") {
        const uint8_t pack[] = {0, 0, 1, 0xBA};
        each(pack, 4);
    } else if (format == "MPEG-TS") {
        for (size_t i = 0; i < d.size(); i += 188)
            at.push_back(i);
    } else if (format == "Ogg") {
        each("OggS", 4);
    } else if (format == "WAV") {
        const size_t data = Find(d, "data", 4);
        for (size_t i = data + 8; i < d.size(); i += 2)  // 16-bit mono
            at.push_back(i);
    } else if (format == "AAC") {
        for (size_t i = 0; i + 7 <= d.size(); i += (d[i + 3] & 3) << 11 | d[i + 4] << 3 | d[i + 5] >> 5)
            at.push_back(i);
    } else if (format == "AC-3") {
        const uint8_t sync[] = {0x0B, 0x77};
        const size_t frame = Find(d, sync, 2, 1);  // 48 kHz: every frame is as long
        for (size_t i = 0; i + 2 <= d.size() && d[i] == 0x0B && d[i + 1] == 0x77; i += frame)
            at.push_back(i);
    } else if (format == "MP3") {
        // MPEG-1 layer III at 48 kHz: no padding, every frame of its rate's length.
        static const int kRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
        size_t i = 10 + (d[6] << 21 | d[7] << 14 | d[8] << 7 | d[9]);
        for (; i + 4 <= d.size() && d[i] == 0xFF; i += 144 * kRates[d[i + 2] >> 4] * 1000 / 48000)
            at.push_back(i);
    }
    return at;
}

// The last boundary at or before `share` of the file; the last one short of
// its end when none of the first half is (an MP4's movie box follows all of
// its media data).
size_t BoundaryBefore(const std::vector<uint8_t>& d, const std::string& format, double share)
{
    size_t cut = 0, last = 0;
    for (size_t at : Boundaries(d, format)) {
        if (at <= d.size() * share)
            cut = std::max(cut, at);
        if (at < d.size())
            last = std::max(last, at);
    }
    return cut >= d.size() * share / 2 ? cut : last;
}

// What the program makes of a file against what its task read of the
// source (all of the clip): whole, and within a picture and a sound frame.
bool CoversReading(const OutputCheckResult& result)
{
    return result.whole && OutputCoversReading(result.seconds, kSeconds, 1 / 25.0);
}

// Every container the program writes, cut at one of its own units short of
// its end: the cut leaves whole units (a program stream's packs, a transport
// stream's packets, a sound stream's frames), so only the length the content
// plays can tell it, judged against what the task read.
TEST_F(OutputCheckFiles, EachContainerCutOnItsOwnBoundaryShortOfItsEndIsCaught)
{
    for (const Container& c : kContainers) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = Make(c);
        const OutputCheckResult whole = Check(data);
        EXPECT_TRUE(CoversReading(whole)) << whole.why << " " << whole.seconds << " s";
        const size_t keep = BoundaryBefore(data, c.format, 0.8);
        ASSERT_GT(keep, data.size() / 2) << "no boundary found";
        const OutputCheckResult cut = Check(std::vector<uint8_t>(data.begin(), data.begin() + keep));
        EXPECT_FALSE(CoversReading(cut)) << "cut to " << keep << " of " << data.size() << " bytes passed as "
                                         << cut.format << " of " << cut.seconds << " s";
    }
}

// A DVD stream cut by bytes into pieces: their length runs from the first
// piece's first time stamp to the last piece's last, so a last piece that
// stops short of the stream's end is caught.
TEST_F(OutputCheckFiles, PiecesOfAStreamCutByBytesPlayTheirWholeLength)
{
    const Container* big = nullptr;
    for (const Container& each : kContainers)
        if (std::strcmp(each.file, "big.vob") == 0)
            big = &each;
    const std::vector<uint8_t> data = Make(*big);
    const size_t split = BoundaryBefore(data, "MPEG-PS", 0.5);
    const size_t end = BoundaryBefore(data, "MPEG-PS", 0.9);
    for (size_t last : {data.size(), end}) {
        SCOPED_TRACE(last);
        OutputCheckResult pieces[2];
        MemoryBytes first(std::vector<uint8_t>(data.begin(), data.begin() + split));
        MemoryBytes second(std::vector<uint8_t>(data.begin() + split, data.begin() + last));
        pieces[0] = CheckOutputFile(first, true);
        pieces[1] = CheckOutputFile(second, true);
        ASSERT_TRUE(pieces[0].whole && pieces[1].whole) << pieces[0].why << pieces[1].why;
        EXPECT_LT(pieces[0].seconds, 0) << "a piece's own span is no length";
        EXPECT_EQ(OutputCoversReading(PiecesSeconds(pieces, 2), kSeconds, 1 / 25.0), last == data.size());
    }
}

// The program's own reading of a source counts its content: a sound stream
// cut short reads as what it holds, a stream of packs by its time stamps, an
// MP4 by its sample tables; a container whose length only its header states
// is not read so.
TEST_F(OutputCheckFiles, ASourceIsReadForWhatItHolds)
{
    struct Case {
        const char* file;
        double share;    // of the file kept, at a boundary
        double seconds;  // what it holds; below 0: not read
    };
    const Case cases[] = {{"a.aac", 1.0, kSeconds}, {"a.aac", 0.5, kSeconds / 2}, {"a.ac3", 0.5, kSeconds / 2},
                          {"v.mpg", 1.0, kSeconds}, {"a.ts", 1.0, kSeconds},      {"a.mp4", 1.0, kSeconds},
                          {"a.mov", 1.0, kSeconds}, {"a.m4a", 1.0, kSeconds},     {"a.mkv", 1.0, -1}};
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.file) + " " + std::to_string(each.share));
        const Container* c = nullptr;
        for (const Container& container : kContainers)
            if (std::strcmp(container.file, each.file) == 0)
                c = &container;
        std::vector<uint8_t> data = Make(*c);
        if (each.share < 1)
            data.resize(BoundaryBefore(data, c->format, each.share));
        MemoryBytes bytes(data);
        const double seconds = SourceContentSeconds(bytes);
        if (each.seconds < 0)
            EXPECT_LT(seconds, 0);
        else
            EXPECT_NEAR(seconds, each.seconds, 0.15);
    }
}

// A stream of sound frames made as it is read, so that one past the walk's
// budget costs no memory: frames of the sizes `sizes` in turn, each a header
// (`header` with its size set) and silence.
class FrameStreamBytes : public OutputBytes {
public:
    using Header = std::vector<uint8_t> (*)(size_t bytes);
    FrameStreamBytes(Header header, std::vector<size_t> sizes, uint64_t frames)
        : m_header(header), m_sizes(std::move(sizes)), m_frames(frames)
    {
        for (size_t size : m_sizes)
            m_cycle += size;
        m_size = m_frames / m_sizes.size() * m_cycle;
        for (uint64_t n = 0; n < m_frames % m_sizes.size(); ++n)
            m_size += m_sizes[n];
    }
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        count = BytesHeld(m_size, offset, count);
        uint8_t* to = static_cast<uint8_t*>(buffer);
        std::memset(to, 0, count);
        // The frame that holds `offset`, then each one that starts in the range.
        uint64_t at = offset / m_cycle * m_cycle;
        size_t n = 0;
        while (at + m_sizes[n] <= offset) {
            at += m_sizes[n];
            n = (n + 1) % m_sizes.size();
        }
        for (; at < offset + count; at += m_sizes[n], n = (n + 1) % m_sizes.size()) {
            const std::vector<uint8_t> header = m_header(m_sizes[n]);
            for (size_t i = 0; i < header.size(); ++i)
                if (at + i >= offset && at + i < offset + count)
                    to[at + i - offset] = header[i];
        }
        return count;
    }

private:
    Header m_header;
    std::vector<size_t> m_sizes;
    uint64_t m_frames;
    uint64_t m_cycle = 0;
    uint64_t m_size = 0;
};

// AC-3 at 48 kHz, 640 kbit/s: 2,560 bytes a frame of 1,536 samples.
std::vector<uint8_t> Ac3Header(size_t)
{
    return {0x0B, 0x77, 0, 0, 36, 8 << 3, 0, 0};
}

// ADTS AAC at 48 kHz: 1,024 samples a frame of the size given.
std::vector<uint8_t> AdtsHeader(size_t bytes)
{
    return {0xFF,
            0xF1,
            0x4C,
            static_cast<uint8_t>(0x80 | (bytes >> 11)),
            static_cast<uint8_t>(bytes >> 3),
            static_cast<uint8_t>((bytes & 7) << 5 | 0x1F),
            0xFC,
            0};
}

// An output of frames past the walk's budget is measured, not let pass with
// no length: frames of one size are counted from it, others walked whole.
// A source that large is not read (its length is left to the task's reading).
TEST(OutputCheck, AFrameStreamPastTheWalksBudgetIsMeasured)
{
    const uint64_t frames = kOutputWalkBudget / 2560 + 2000;
    struct Case {
        const char* name;
        FrameStreamBytes::Header header;
        std::vector<size_t> sizes;
        uint64_t frames;
        double seconds;
    };
    const Case cases[] = {
        {"AC-3 of one frame size", &Ac3Header, {2560}, frames, frames * 0.032},
        {"the same, cut on a frame 1,000 frames short", &Ac3Header, {2560}, frames - 1000, (frames - 1000) * 0.032},
        {"AAC of frames of two sizes", &AdtsHeader, {2559, 2561}, frames, frames * 1024 / 48000.0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        FrameStreamBytes bytes(each.header, each.sizes, each.frames);
        ASSERT_GT(bytes.Size(), kOutputWalkBudget);
        const OutputCheckResult check = CheckOutputFile(bytes);
        EXPECT_TRUE(check.whole) << check.why;
        EXPECT_NEAR(check.seconds, each.seconds, 0.001);
        EXPECT_LT(SourceContentSeconds(bytes), 0);
    }
}

// A task may read one track of an MP4 only (its sound, for a sound
// profile): the program's reading of it is its shortest track, never more
// than such a task reads.
TEST_F(OutputCheckFiles, AnMp4IsReadForItsShortestTrack)
{
    const struct {
        double sound, read;
    } cases[] = {{2.0, 2.0}, {4.0, kSeconds}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        MemoryBytes bytes(Make(kContainers[0], c.sound));
        EXPECT_NEAR(SourceContentSeconds(bytes), c.read, 0.15);
    }
}

const char* Presence(StreamPresence presence)
{
    return presence == StreamPresence::Holds ? "holds" : presence == StreamPresence::Lacks ? "lacks" : "unknown";
}

// What each container holds, as its own declarations and counts tell it:
// each clip with a picture and a sound, the same with its sound left out,
// and the sound alone.
TEST_F(OutputCheckFiles, EachContainerTellsThePictureAndTheSoundItHolds)
{
    std::vector<Container> containers(std::begin(kContainers), std::end(kContainers));
    containers.push_back({"a.ogv", "-c:v libtheora -c:a libvorbis", "Ogg"});
    std::vector<std::string> names, options;  // kept for the containers made of them
    names.reserve(containers.size());
    options.reserve(containers.size());
    for (size_t i = 0, n = containers.size(); i < n; ++i) {
        const Container& c = containers[i];
        if (std::strstr(c.options, "-vn") != nullptr || std::strncmp(c.file, "big.", 4) == 0)
            continue;
        names.push_back(std::string("silent_") + c.file);
        options.push_back(std::string(c.options) + " -an");
        containers.push_back({names.back().c_str(), options.back().c_str(), c.format});
    }
    for (const Container& c : containers) {
        SCOPED_TRACE(c.file);
        MemoryBytes bytes(Make(c));
        const bool picture = std::strstr(c.options, "-vn") == nullptr;
        const bool sound = std::strstr(c.options, "-an") == nullptr;
        const OutputStreams streams = ReadOutputStreams(bytes);
        EXPECT_STREQ(Presence(streams.picture), picture ? "holds" : "lacks");
        EXPECT_STREQ(Presence(streams.sound), sound ? "holds" : "lacks");
    }
}

TEST(OutputCheck, RefusesWhatNoProfileWrites)
{
    for (const char* text : {"", "hello, this is no video at all", "RIFF\x10\0\0\0WEBPVP8 "}) {
        const std::vector<uint8_t> data(text, text + std::strlen(text) + 40);
        EXPECT_FALSE(Check(data).whole) << text;
    }
}

TEST(OutputCheck, ALengthCoversTheListedOneShortOfItByASecondOrFivePercentAtMost)
{
    EXPECT_TRUE(OutputLengthCovers(2.1, 3.0));
    EXPECT_FALSE(OutputLengthCovers(1.9, 3.0));
    EXPECT_TRUE(OutputLengthCovers(1000 * 0.96, 1000));
    EXPECT_FALSE(OutputLengthCovers(1000 * 0.94, 1000));
    // More than was listed is all of it: the source held more.
    EXPECT_TRUE(OutputLengthCovers(4.1, 3.0));
    EXPECT_TRUE(OutputLengthCovers(2000, 1000));
    EXPECT_FALSE(OutputLengthCovers(-1, 0.5));
}

TEST(OutputCheck, ALengthCoversWhatWasReadShortOfItByAPictureAndASoundFrameAtMost)
{
    struct Case {
        double found, read, picture;
        bool covers;
    };
    const Case cases[] = {{3.0, 3.0, 0.04, true},   {2.9, 3.0, 0.04, true},   {2.85, 3.0, 0.04, false},
                          {291, 300, 0.04, false},  {299.9, 300, 0.04, true}, {7199, 7200, 0.04, false},
                          {300.5, 300, 0.04, true}, {-1, 0.05, 0.04, false},  {9.8, 10, 0.2, true}};
    for (const Case& c : cases)
        EXPECT_EQ(OutputCoversReading(c.found, c.read, c.picture), c.covers) << c.found << " of " << c.read;
}

}  // namespace
