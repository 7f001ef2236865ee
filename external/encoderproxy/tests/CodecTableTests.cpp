// The profile texts the encoder understands: the table rows name muxers and
// encoders that exist, and the value texts read as a profile author means them.
// Built twice: against Debian's FFmpeg (native tree) and against the encoder
// process's own static FFmpeg (mingw tree), whose configure line must keep up
// with the table and the filter graph.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "external/encoderproxy/CodecTable.h"
#include "external/encoderproxy/ProfileValues.h"

namespace {

// Looks up the names that each container row carries in the FFmpeg this binary is linked with.
// Expectations rather than assertions let the loop go on, so one run lists every bad row by its
// texts.
TEST(CodecTable, EveryContainerRowNamesAMuxerOfThisFfmpeg)
{
    size_t count = 0;
    const ContainerFormat* rows = ContainerRows(&count);
    for (size_t i = 0; i < count; ++i) {
        // With no file name or MIME type to guess from, only the muxer's short name can match, so
        // a misspelt name gives null instead of a near guess.
        EXPECT_TRUE(av_guess_format(rows[i].muxer, nullptr, nullptr) != nullptr) << rows[i].texts;
        // Checked for every row, so a row whose PCM encoder name is empty or unknown fails here
        // even if its format seldom carries PCM.
        EXPECT_TRUE(avcodec_find_encoder_by_name(rows[i].pcmEncoder) != nullptr) << rows[i].texts;
    }
}

TEST(CodecTable, EveryCodecRowIsServedExceptTheOnesThisFfmpegLacks)
{
    // No FFmpeg has an encoder for WMV3 or VC-1, and Debian's has none for
    // AMR; a task asking for them fails with a log line instead.
    std::set<std::string> lacking = {"wmv3,vc1"};
#ifndef _WIN32
    // These entries are compared with a row's whole encoder list, not with single names in it.
    // Changing such a row's text, even its order, ends the exemption. The Windows build exempts
    // neither AMR encoder and so requires both.
    lacking.insert({"libopencore_amrnb", "libvo_amrwbenc"});
#endif
    size_t count = 0;
    const CodecFormat* rows = CodecRows(&count);
    for (size_t i = 0; i < count; ++i) {
        std::string encoders = rows[i].encoders;
        // An empty list means that there is nothing to encode, as for "None", and "pcm" is not an
        // encoder's name: the PCM encoders are named by the container rows and checked in the test
        // above.
        if (encoders.empty() || encoders == "pcm" || lacking.count(encoders))
            continue;
        // Only the first name of a comma-separated list has to exist. With a single name find
        // gives npos, and substr then returns the whole text.
        std::string first = encoders.substr(0, encoders.find(','));
        EXPECT_TRUE(avcodec_find_encoder_by_name(first.c_str()) != nullptr) << rows[i].texts;
    }
}

TEST(CodecTable, EveryFilterTheEncoderNamesIsInThisFfmpeg)
{
    // The filter graph names its filters in the sources; one missing from the
    // library would fail every task that needs it, at run time.
    std::string folder = ENCODER_SOURCE_DIR;
#ifdef _WIN32
    // Under Wine the drive Z: stands for the Unix root, so a build path such as /src becomes
    // Z:/src, which a Windows program can open.
    if (!folder.empty() && folder[0] == '/')
        folder = "Z:" + folder;
#endif
    // Finds a filter only where its name is a literal directly after the bracket: Append("scale"
    // yields scale, while a name held in a variable goes unnoticed.
    const std::regex named(R"re((?:Append|Create|avfilter_get_by_name)\("([a-z0-9_]+)")re");
    std::set<std::string> filters;
    // A source file that begins to name filters has to be added here, or its filters go unchecked.
    for (const char* file : {"ConvertTask.cpp", "ConvertTaskPicture.cpp", "ConvertTaskSound.cpp", "StillGrabber.cpp",
                             "Player.cpp", "MediaProbe.cpp"}) {
        std::ifstream in(folder + "/" + file);
        ASSERT_TRUE(in.good()) << folder << "/" << file;
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        // The iterator points into both source and named, so both must be variables that outlive
        // the loop, not temporaries.
        for (std::sregex_iterator m(source.begin(), source.end(), named), end; m != end; ++m)
            filters.insert((*m)[1]);
    }
    // Without this guard a pattern that no longer matches would leave the set empty, and the loop
    // below would pass having checked nothing.
    EXPECT_TRUE(filters.count("scale") && filters.count("subtitles")) << "the sources were not read";
    for (const std::string& name : filters)
        EXPECT_TRUE(avfilter_get_by_name(name.c_str()) != nullptr) << name;
}

TEST(CodecTable, TextsMatchWithoutRegardToCaseAndPunctuation)
{
    // An empty encoder text and nullptr differ: "" for video finds a row that encodes nothing,
    // while "Cinepak" finds no row. The plus sign counts, since "H.263+" must not fall together
    // with "H.263".
    const struct {
        MediaKind kind;
        const char* text;
        const char* encoders;  // nullptr: not in the table
    } cases[] = {
        {MediaKind::Video, "H.264", "libx264"},
        {MediaKind::Video, "h264", "libx264"},
        {MediaKind::Video, "AVC", "libx264"},
        {MediaKind::Video, "MPEG-4", "mpeg4"},
        {MediaKind::Video, "xvid", "mpeg4"},
        {MediaKind::Video, "H.263", "h263"},
        {MediaKind::Video, "H.263+", "h263p"},
        {MediaKind::Video, "WMV2", "wmv2"},
        {MediaKind::Video, "mpeg-2", "mpeg2video"},
        {MediaKind::Video, "FLV1", "flv"},
        {MediaKind::Video, "", ""},
        {MediaKind::Video, "Cinepak", nullptr},
        {MediaKind::Audio, "AC-3", "ac3"},
        {MediaKind::Audio, "aac", "aac"},
        {MediaKind::Audio, "MP3", "libmp3lame"},
        {MediaKind::Audio, "WMA", "wmav2"},
        {MediaKind::Audio, "None", ""},
        {MediaKind::Audio, "H.264", nullptr},
    };
    for (const auto& k : cases) {
        const CodecFormat* row = FindCodec(k.kind, k.text);
        // Handled first because building a std::string from nullptr is undefined.
        if (!k.encoders) {
            EXPECT_EQ(nullptr, row) << k.text;
            continue;
        }
        ASSERT_NE(nullptr, row) << k.text;
        EXPECT_EQ(std::string(k.encoders), row->encoders) << k.text;
    }
    EXPECT_EQ(std::string("dvd"), FindContainer("DVD")->muxer);
    EXPECT_EQ(std::string("dvd"), FindContainer("vob")->muxer);
    EXPECT_EQ(std::string("asf"), FindContainer("wmv")->muxer);
    EXPECT_TRUE(FindContainer("mp3")->audioOnly);
    EXPECT_EQ(nullptr, FindContainer("Betamax"));
}

TEST(ProfileValues, BitratesReadAsTheProfileMeansThem)
{
    // A bare number is scaled by its size: "768" means kilobits and gives 768000, while "128000"
    // is already in bits. Units are powers of 1000, so "2147483.647k" lands exactly on the largest
    // 32-bit value. Zero stands for both no value and a refused one.
    const struct {
        const char* text;
        int64_t bits;
    } cases[] = {
        {"768", 768000},
        {"768k", 768000},
        {"768 kbps", 768000},
        {"1.5M", 1500000},
        {"128000", 128000},
        {"64 Kbps", 64000},
        {"", 0},
        {"Auto", 0},
        {"-5", 0},
        {"12 furlongs", 0},
        // Out of range: refused before any conversion could overflow.
        {"2147483647", 2147483647},
        {"2147483.647k", 2147483647},
        {"2147483648", 0},
        {"1e30", 0},
        {"1e13m", 0},
        {"12345678901234567890123456", 0},
        {"1e300k", 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.bits, ParseBitrate(k.text)) << k.text;
}

TEST(ProfileValues, FrameRatesBecomeExactFractions)
{
    // The terms are compared as they stand, not as a ratio: "12.5" must give 12500/1000,
    // unreduced. Each term must fit an int, so 3000000000/1000000000 is refused although it equals
    // 3.
    const struct {
        const char* text;
        bool fixed;
        int num, den;
    } cases[] = {
        {"25", true, 25, 1},
        {"29.97", true, 30000, 1001},
        {"23.976", true, 24000, 1001},
        {"30000/1001", true, 30000, 1001},
        {"12.5", true, 12500, 1000},
        {"Original", false, 0, 0},
        {"", false, 0, 0},
        {"0", false, 0, 0},
        {"1000", false, 0, 0},
        {"2147483647/2147483647", true, 2147483647, 2147483647},
        {"3000000000/1000000000", false, 0, 0},
        {"25/3000000000", false, 0, 0},
        {"1e30/1e30", false, 0, 0},
        {"0.0001", false, 0, 0},
    };
    for (const auto& k : cases) {
        int num = 0, den = 0;
        EXPECT_EQ(k.fixed, ParseFrameRate(k.text, &num, &den)) << k.text;
        if (k.fixed) {
            EXPECT_EQ(k.num, num) << k.text;
            EXPECT_EQ(k.den, den) << k.text;
        }
    }
}

TEST(ProfileValues, AudioSizeAndCropTexts)
{
    EXPECT_EQ(44100, ParseSampleRate("44100"));
    EXPECT_EQ(44100, ParseSampleRate("44.1 kHz"));
    // Without a unit, a small number is taken as kilohertz: 22.05 becomes 22050.
    EXPECT_EQ(22050, ParseSampleRate("22.05"));
    EXPECT_EQ(0, ParseSampleRate("Original"));
    EXPECT_EQ(1, ParseChannels("Mono"));
    EXPECT_EQ(2, ParseChannels("stereo"));
    EXPECT_EQ(6, ParseChannels("5.1"));
    EXPECT_EQ(0, ParseChannels("Original"));
    int w = 0, h = 0, x = 0, y = 0;
    EXPECT_TRUE(ParseSize("720x480", &w, &h));
    EXPECT_EQ(720, w);
    EXPECT_EQ(480, h);
    EXPECT_FALSE(ParseSize("Original", &w, &h));
    EXPECT_FALSE(ParseSize("0x480", &w, &h));
    EXPECT_FALSE(ParseSize("720x480x2", &w, &h));
    EXPECT_TRUE(ParseCrop("640:360:8:60", &w, &h, &x, &y));
    EXPECT_EQ(8, x);
    EXPECT_EQ(60, y);
    EXPECT_FALSE(ParseCrop("640:360:-8:60", &w, &h, &x, &y));
    EXPECT_FALSE(ParseCrop("640:360", &w, &h, &x, &y));
    EXPECT_DOUBLE_EQ(16.0 / 9.0, ParseAspect("16:9"));
    EXPECT_EQ(0.0, ParseAspect("Keep original aspect rate"));
    uint8_t r, g, b;
    // An assertion, as the three colours hold nothing until the parse succeeds. The third pair of
    // digits, ff, is blue.
    ASSERT_TRUE(ParseSubtitleColor("0000ff00", &r, &g, &b));
    EXPECT_EQ(0, r);
    EXPECT_EQ(255, b);
    EXPECT_FALSE(ParseSubtitleColor("zz", &r, &g, &b));
}

TEST(ProfileValues, NumbersPastTheirRangeAreRefused)
{
    for (const char* text : {"1e30", "1e30k", "384001", "-44100", "1e300k"})
        EXPECT_EQ(0, ParseSampleRate(text)) << text;
    // 4294967298 is 2 to the 32nd plus 2: narrowed to 32 bits before the range check, it would
    // pass as stereo.
    for (const char* text : {"1e30", "9", "4294967298", "-2"})
        EXPECT_EQ(0, ParseChannels(text)) << text;
    int w = 0, h = 0, x = 0, y = 0;
    for (const char* text : {"4294967297x480", "720x4294967297", "99999999999999999999x480", "16385x480"})
        EXPECT_FALSE(ParseSize(text, &w, &h)) << text;
    // Here 4294967296 would wrap to 0, a valid offset, so the range has to be checked before
    // narrowing.
    for (const char* text : {"4294967297:360:0:0", "640:360:4294967296:0", "640:360:0:99999999999999999999"})
        EXPECT_FALSE(ParseCrop(text, &w, &h, &x, &y)) << text;
}

}  // namespace
