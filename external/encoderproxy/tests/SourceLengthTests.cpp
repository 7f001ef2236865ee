// A source's clock made continuous across its jumps, and the length of a
// large file told from samples of its clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "external/encoderproxy/SourceLength.h"

namespace {

const int64_t kSecond = AV_TIME_BASE;

// Two streams of packets, the picture's every 40 ms and the sound's every
// 32 ms, over a file whose clock does what `clock` says at second `at`.
struct Joined {
    const char* name;
    double at;      // where, in seconds of content, the clock jumps
    double jump;    // by how many seconds (negative: back)
    double length;  // seconds of content
    bool bridged;   // the jump is taken out
};

TEST(ClockBridge, JumpsOfTheClockAreTakenOutAndGapsStay)
{
    const Joined cases[] = {
        {"two recordings joined: the clock starts again", 4.0, -4.0, 8.0, true},
        {"a second part stamped an hour later", 4.0, 3600.0, 8.0, true},
        {"a tuner's clock reset far back", 3.0, -50000.0, 6.0, true},
        {"a lost signal: five seconds without frames", 4.0, 5.0, 8.0, false},
        {"a plain recording", 0.0, 0.0, 6.0, false},
    };
    for (const Joined& k : cases) {
        SCOPED_TRACE(k.name);
        ClockBridge bridge;
        const int64_t start = 10 * kSecond;
        int64_t latestEnd = 0;
        // Both streams in time order, the picture first at equal times.
        int64_t video = 0, audio = 0;
        const int64_t videoStep = 40000, audioStep = 32000, length = int64_t(k.length * kSecond);
        while (video < length || audio < length) {
            const bool isVideo = video <= audio;
            int64_t& content = isVideo ? video : audio;
            const int64_t step = isVideo ? videoStep : audioStep;
            const int64_t jump = k.jump != 0 && content >= int64_t(k.at * kSecond) ? int64_t(k.jump * kSecond) : 0;
            const int64_t stamp = start + content + jump;
            const int64_t shift = bridge.Take(isVideo ? 0 : 1, stamp, step);
            latestEnd = std::max(latestEnd, stamp + shift + step);
            content += step;
        }
        const double seconds = double(latestEnd - start) / kSecond;
        if (k.bridged) {
            EXPECT_EQ(1, bridge.Jumps());
            EXPECT_NEAR(k.length, seconds, 0.05);
        } else {
            EXPECT_EQ(0, bridge.Jumps());
            EXPECT_NEAR(k.length + k.jump, seconds, 0.05);
        }
    }
}

// Pictures 0.5 s apart read toward 30 s (a millisecond clock): which are
// decoded.
TEST(DecodeFromKeyBefore, DecodesFromAKeyPictureShortlyBeforeThePlace)
{
    const struct {
        const char* name;
        int keyEvery;         // every n-th picture is a key picture; 0: none is marked
        double firstDecoded;  // seconds
    } cases[] = {
        {"a key picture every second: the first one within ten seconds", 2, 20.0},
        {"a key picture every 3.5 s: the first one within ten seconds", 7, 21.0},
        {"a key picture every 15 s: the first after the place", 30, 30.0},
        {"no key picture marked: from the place itself", 0, 30.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DecodeFromKeyBefore fromKey(30000, AVRational{1, 1000});
        double firstDecoded = -1;
        int decoded = 0;
        for (int n = 0; n < 80; ++n) {
            AVPacket packet = {};
            packet.pts = n % 10 == 3 ? AV_NOPTS_VALUE : 500 * n;  // some without a time stamp
            packet.dts = packet.pts;
            packet.flags = k.keyEvery && n % k.keyEvery == 0 ? AV_PKT_FLAG_KEY : 0;
            if (fromKey.Take(&packet)) {
                if (firstDecoded < 0)
                    firstDecoded = n * 0.5;
                ++decoded;
            }
        }
        EXPECT_DOUBLE_EQ(k.firstDecoded, firstDecoded);
        EXPECT_EQ(80 - int(firstDecoded * 2), decoded) << "every picture after the first is decoded";
    }
}

TEST(LengthFromSamples, JumpsBetweenSamplesCountByTheirBytes)
{
    // 1,000 bytes a second; 10 samples of 10,000 bytes each.
    auto samples = [](double jumpAt, double jump) {
        std::vector<ClockSample> list;
        for (int i = 0; i <= 10; ++i) {
            const double content = i * 10.0;
            list.push_back({int64_t(i) * 10000, 5.0 + content + (content > jumpAt ? jump : 0)});
        }
        return list;
    };
    EXPECT_NEAR(100.0, LengthFromSamples(samples(1000, 0)), 1e-6);
    EXPECT_NEAR(100.0, LengthFromSamples(samples(45, 3600)), 1e-6);
    EXPECT_NEAR(100.0, LengthFromSamples(samples(45, -40)), 1e-6);
    EXPECT_NEAR(100.0, LengthFromSamples(samples(45, -45)), 1e-6);
    EXPECT_EQ(0.0, LengthFromSamples({{0, 1.0}}));
    EXPECT_EQ(0.0, LengthFromSamples({}));
}

TEST(SourceLength, TheStatedLengthHoldsWhileTheFramesBackIt)
{
    const struct {
        const char* name;
        SourceLength length;
        double listed;
        bool backed;
    } cases[] = {
        {"whole", {6.0, 5.98, true, true, 0}, 6.0, true},
        {"a download cut halfway", {6.0, 3.08, true, true, 0}, 3.08, false},
        {"a header of 2^31 frames holding 1 s", {85899345.92, 1.0, true, true, 0}, 1.0, false},
        {"a live recording stating nothing", {0, 6.02, true, true, 0}, 6.02, true},
        {"joined recordings", {4.01, 8.02, true, true, 1}, 8.02, true},
        {"too large to read, its tail unreadable", {6.0, 0, false, false, 0}, 6.0, false},
        {"nothing known", {0, 0, false, false, 0}, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_DOUBLE_EQ(k.listed, k.length.Length());
        EXPECT_EQ(k.backed, k.length.Backed());
    }
}

}  // namespace
