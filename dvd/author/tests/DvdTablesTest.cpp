// Time codes, frame rates, the attribute store and the attribute block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvd/author/DvdTables.h"

using namespace author;

// Pins down the value tables and attribute rules that the IFO writers build on. Tick counts and
// frame rate codes go straight through pure conversion functions, while the attribute tests build
// an AuthorVobSet by hand. In those, streams get a packet first, SettleSetAttributes then turns
// them into tracks and fills in defaults, and BuildTitleAttributes encodes the settled set. That
// order matters, because the encoder reads the tracks and values that settling leaves behind.
TEST(DvdTables, TimeCodesRoundToTheNearestFrameAndCarryTheRateFlags)
{
    struct Case {
        int64_t ticks;
        int rate;
        uint32_t code;
    } const cases[] = {
        {0, 90090, 0x000000C0},
        {0, 90000, 0x00000040},
        {90090LL * 61 + 3003 * 5, 90090, 0x000101C5},
        {90000LL * 3600, 90000, 0x01000040},
        {90000LL * 59 + 3600 * 24 + 1700, 90000, 0x00005924 + 0x40},  // 24.47 frames rounds down
        {90000LL * 59 + 3600 * 24 + 1900, 90000, 0x00010040},         // 24.53 frames rounds up
        {90090LL * 12 + 3003 * 29 + 1600, 90090, 0x000013C0},         // 29.53 frames carry a second
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildTimeCode(c.ticks, c.rate), c.code) << c.ticks << " at " << c.rate;
}

TEST(DvdTables, FrameRateCodesGiveTheirClockAndFrameDuration)
{
    // The index is the frame rate code, and code 0 gives the same figures as code 4. Durations are
    // whole ticks rounded down: code 1 is 90090 / 24 = 3753.75, so 3753, and code 7 is 90090 / 60
    // = 1501.5, so 1501.
    const int denominators[9] = {90090, 90090, 90000, 90000, 90090, 90000, 90000, 90090, 90000};
    const int frames[9] = {3003, 3753, 3750, 3600, 3003, 3000, 1800, 1501, 1500};
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(RateDenominator(code), denominators[code]) << code;
        EXPECT_EQ(FrameDuration(code), frames[code]) << code;
    }
}

TEST(DvdTables, FirstValueWinsAndEachNewConflictWarnsOnce)
{
    std::vector<std::string> warnings;
    AuthorContext ctx;
    // The lambda captures nothing and reaches the vector through the user pointer, so pMessageUser
    // must be set before the first update that can warn.
    ctx.pfnMessage = [](void* p, int, const char* t) { static_cast<std::vector<std::string>*>(p)->push_back(t); };
    ctx.pMessageUser = &warnings;
    AuthorAttr aspect;
    UpdateAttribute(ctx, aspect, kVocAspect, kAspect169);
    // This is the one update that warns. The next repeats the same refused value and the last
    // agrees with the stored 16:9, so both stay silent.
    UpdateAttribute(ctx, aspect, kVocAspect, kAspect43);
    UpdateAttribute(ctx, aspect, kVocAspect, kAspect43);
    UpdateAttribute(ctx, aspect, kVocAspect, kAspect169);
    EXPECT_EQ(aspect.nValue, kAspect169);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "attempt to update aspect ratio from 16:9 to 4:3; skipping");

    UpdateAttributeText(ctx, aspect, kVocAspect, "16:9");
    EXPECT_EQ(warnings.size(), 1u);
    try {
        // An unknown text throws instead of warning, unlike a known value that conflicts.
        UpdateAttributeText(ctx, aspect, kVocAspect, "21:9");
        ADD_FAILURE() << "accepted a text outside the vocabulary";
    } catch (const AuthorError& e) {
        EXPECT_STREQ(e.what(), "Cannot parse video option '21:9'");
    }
}

namespace {

// Gives the new VOB one packet in the chosen stream, which is what makes settling see the stream
// as present. The set owns the VOB through a unique_ptr, so the returned reference survives later
// additions to the vector.
AuthorVob& AddVobWithStream(AuthorVobSet& set, int stream, AuthorAttr channels = {}, AuthorAttr quant = {})
{
    set.vobs.push_back(std::make_unique<AuthorVob>());
    AuthorVob& vob = *set.vobs.back();
    vob.streams[static_cast<size_t>(stream)].packets.push_back(AuthorPacket{0, 2880, 1});
    vob.streams[static_cast<size_t>(stream)].channels = channels;
    vob.streams[static_cast<size_t>(stream)].quant = quant;
    return vob;
}

}  // namespace

TEST(DvdTables, AttributeBlockEncodesTheSettledVideoAndAudio)
{
    struct Case {
        int mpeg, tv, resolution, aspect;
        int stream;  // audio stream index, -1 none
        int channels;
        // Comparing rows shows the bits: PAL adds 0x1000, MPEG-2 adds 0x4000, 16:9 gives 0x0C00
        // where 4:3 gives 0x0300, and the 352 wide sizes set the low byte.
        uint32_t video;
        // The low bits of the second byte hold the channel count less one, so 6 channels give 0xC5
        // and 2 give 0xC1. A count of 0 means unset and settles to 2 for MPEG and PCM.
        uint8_t audio0, audio1;
    } const cases[] = {
        {kMpeg2, kNtsc, kRes720Full, kAspect169, 8, 0, 0x4C00, 0x40, 0x41},
        {kMpeg2, kNtsc, kRes720Full, kAspect43, 0, 6, 0x4300, 0x00, 0xC5},
        {kMpeg2, kPal, kRes720Full, kAspect43, 0, 2, 0x5300, 0x00, 0xC1},
        {kMpeg2, kPal, kRes352Full, kAspect43, 16, 0, 0x5308, 0x80, 0x01},
        {kMpeg1, kPal, kRes352Half, kAspect43, 8, 0, 0x130C, 0x40, 0x41},
    };
    for (const Case& c : cases) {
        AuthorContext ctx;
        AuthorVobSet set;
        set.mpeg.nValue = c.mpeg;
        set.tvSystem.nValue = c.tv;
        set.resolution.nValue = c.resolution;
        set.aspect.nValue = c.aspect;
        AuthorAttr channels;
        channels.nValue = c.channels;
        AddVobWithStream(set, c.stream, channels);
        SettleSetAttributes(ctx, set);
        const TitleAttributeArea area = BuildTitleAttributes(set);
        EXPECT_EQ(area.nVideo.Get(), c.video) << std::hex << c.video;
        EXPECT_EQ(area.nAudio, 1);
        EXPECT_EQ(area.audio[0].nCoding, c.audio0) << std::hex << c.video;
        EXPECT_EQ(area.audio[0].nQuantRateChannels, c.audio1) << std::hex << c.video;
        EXPECT_EQ(area.nSubpictures, 0);
    }
}

TEST(DvdTables, StreamsBecomeTracksByNumberThenFormatWithTheirDefaults)
{
    AuthorContext ctx;
    AuthorVobSet set;
    // The streams are added out of order on purpose: the result must be MPEG 1, PCM 1, AC-3 2,
    // which is neither the order of insertion nor a sort by format first.
    AddVobWithStream(set, AudioStreamIndex(kAudioAc3, 2));
    AddVobWithStream(set, AudioStreamIndex(kAudioPcm, 1));
    AddVobWithStream(set, AudioStreamIndex(kAudioMpeg, 1));
    set.vobs.back()->streams[kFirstSubpStream + 3].packets.push_back(AuthorPacket{0, 0, 2});
    SettleSetAttributes(ctx, set);

    ASSERT_EQ(set.audio.size(), 3u);
    EXPECT_EQ(set.audio[0].format.nValue, kAudioMpeg);
    EXPECT_EQ(set.audio[0].nStream, 1);
    EXPECT_EQ(set.audio[0].quant.nValue, kQuant20);
    EXPECT_EQ(set.audio[0].channels.nValue, 2);
    EXPECT_EQ(set.audio[1].format.nValue, kAudioPcm);
    EXPECT_EQ(set.audio[1].quant.nValue, kQuant16);
    EXPECT_EQ(set.audio[2].format.nValue, kAudioAc3);
    EXPECT_EQ(set.audio[2].nStream, 2);
    EXPECT_EQ(set.audio[2].quant.nValue, kQuantDrc);
    EXPECT_EQ(set.audio[2].channels.nValue, 6);
    for (const AuthorAudioTrack& t : set.audio)
        EXPECT_EQ(t.sampleRate.nValue, kRate48);
    ASSERT_EQ(set.subp.size(), 1u);
    // Stream numbers count from 1, so the slot at offset 3 becomes number 4.
    EXPECT_EQ(set.subp[0].nStream, 4);
    // Nothing was learned of the video: the defaults apply.
    EXPECT_EQ(set.mpeg.nValue, kMpeg2);
    EXPECT_EQ(set.tvSystem.nValue, kNtsc);
    EXPECT_EQ(set.aspect.nValue, kAspect43);
    EXPECT_EQ(set.permitted.nValue, 3);
}

TEST(DvdTables, MoreThanEightAudioStreamsAreRefused)
{
    AuthorContext ctx;
    AuthorVobSet set;
    // Three stream numbers in each of three formats make nine streams, one over the limit.
    for (int number = 1; number <= 3; ++number)
        for (int format = kAudioAc3; format <= kAudioPcm; ++format)
            AddVobWithStream(set, AudioStreamIndex(format, number));
    EXPECT_THROW(SettleSetAttributes(ctx, set), AuthorError);
}
