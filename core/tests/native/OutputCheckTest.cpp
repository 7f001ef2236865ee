// The output checker on files the host ffmpeg writes now, one of each
// container the output profiles can write: each whole file passes with its
// length; the same file cut anywhere fails; a header that lies about the
// length is caught by the length comparison.
#include "core/OutputCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class MemoryBytes : public OutputBytes {
public:
    explicit MemoryBytes(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    uint64_t Size() const override { return m_data.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        if (offset >= m_data.size())
            return 0;
        count = std::min<size_t>(count, m_data.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, m_data.data() + offset, count);
        return count;
    }

private:
    std::vector<uint8_t> m_data;
};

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

    // The container's clip, made by ffmpeg.
    static std::vector<uint8_t> Make(const Container& c)
    {
        const std::string path = s_folder + "/" + c.file;
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i "
            "sine=frequency=440:sample_rate=48000:duration=3 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact "
            "-shortest " +
            std::string(c.options) + " '" + path + "' 2>&1";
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
             const size_t at = Find(d, "strh", 4);
             ASSERT_NE(at, std::string::npos);
             uint8_t* length = &d[at + 8 + 32];
             const uint32_t halved = (length[0] | length[1] << 8 | length[2] << 16) / 2;
             length[0] = static_cast<uint8_t>(halved);
             length[1] = static_cast<uint8_t>(halved >> 8);
             length[2] = static_cast<uint8_t>(halved >> 16);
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
        EXPECT_NEAR(result.seconds, kSeconds / 2, 0.3) << result.why;
        EXPECT_FALSE(Passes(result));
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

}  // namespace
