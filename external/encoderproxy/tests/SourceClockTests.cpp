// The one clock of a source's packets: jumps that every stream shares are
// taken out, a gap in one stream stays a gap, and a stamp that leaps away and
// back is damage; and the time line that keeps what was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/SourceTimeline.h"

namespace {

const int64_t kSecond = AV_TIME_BASE;

// A context with a picture stream (0) and a sound stream (1), both on a
// microsecond clock.
class TwoStreams {
public:
    TwoStreams() : m_ctx(avformat_alloc_context())
    {
        for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
            AVStream* st = avformat_new_stream(m_ctx, nullptr);
            st->codecpar->codec_type = type;
            st->time_base = AV_TIME_BASE_Q;
        }
    }
    ~TwoStreams() { avformat_free_context(m_ctx); }
    const AVFormatContext* Get() const { return m_ctx; }

private:
    AVFormatContext* m_ctx;
};

// One packet as a file holds it: its stream, its stamp on the file's clock
// (AV_NOPTS_VALUE: none), its length, and the content time it really holds.
struct Written {
    int stream;
    int64_t stamp;
    int64_t duration;
    int64_t content;
    int64_t lead = 0;  // how much later it is shown than decoded (reordered pictures)
};

// Pictures every 40 ms and sound every 32 ms over `seconds` of content from
// 10 s, in time order; `stamp` gives each packet's stamp from its stream and
// content time, or AV_NOPTS_VALUE to leave the packet out (a pause).
std::vector<Written> Recording(double seconds, const std::function<int64_t(int, int64_t)>& stamp)
{
    std::vector<Written> packets;
    int64_t video = 0, audio = 0;
    const int64_t length = int64_t(seconds * kSecond);
    while (video < length || audio < length) {
        const bool isVideo = video <= audio;
        int64_t& content = isVideo ? video : audio;
        const int64_t step = isVideo ? 40000 : 32000;
        const int stream = isVideo ? 0 : 1;
        const int64_t s = stamp(stream, content);
        if (s != AV_NOPTS_VALUE)
            packets.push_back(Written{stream, s, step, content});
        content += step;
    }
    return packets;
}

struct Judged {
    std::vector<int64_t> stamps;  // as they came out, AV_NOPTS_VALUE: cleared as damage
    std::vector<int64_t> shown;   // their shown stamps
    int jumps = 0, damaged = 0;
    int64_t end = 0;  // the latest end of any stream, from the first stamp
};

Judged Judge(const std::vector<Written>& packets)
{
    TwoStreams streams;
    SourceClock clock(streams.Get());
    Judged judged;
    AVPacket* pkt = av_packet_alloc();
    int64_t pos = 0;
    auto drain = [&] {
        while (clock.Pop(pkt)) {
            judged.stamps.push_back(pkt->dts);
            judged.shown.push_back(pkt->pts);
            av_packet_unref(pkt);
        }
    };
    for (const Written& w : packets) {
        pkt->stream_index = w.stream;
        pkt->pts = pkt->dts = w.stamp;
        if (w.stamp != AV_NOPTS_VALUE)
            pkt->pts += w.lead;
        pkt->duration = w.duration;
        pkt->pos = pos += 1000;
        EXPECT_EQ(0, clock.Push(pkt));
        drain();
    }
    clock.End();
    drain();
    av_packet_free(&pkt);
    judged.jumps = clock.Jumps();
    judged.damaged = clock.Damaged();
    int64_t first = INT64_MAX, end = 0;
    for (int stream : {0, 1})
        if (const SourceClock::Span* span = clock.SpanOf(stream)) {
            first = std::min(first, span->first);
            end = std::max(end, span->end);
        }
    judged.end = end - first;
    return judged;
}

TEST(SourceClock, JumpsEveryStreamSharesAreTakenOutAndOneStreamsGapsStay)
{
    const int64_t start = 10 * kSecond;
    const struct {
        const char* name;
        double seconds;                              // of content
        std::function<int64_t(int, int64_t)> stamp;  // from stream and content time
        int jumps;
        double length;  // as read: the end of the latest stream, from the first stamp
    } cases[] = {
        {"a plain recording", 6, [&](int, int64_t t) { return start + t; }, 0, 6},
        {"two recordings joined: the clock starts again", 8,
         [&](int, int64_t t) { return start + (t < 4 * kSecond ? t : t - 4 * kSecond); }, 1, 8},
        {"a second part stamped an hour later", 8,
         [&](int, int64_t t) { return start + t + (t < 4 * kSecond ? 0 : 3600 * kSecond); }, 1, 8},
        {"a tuner's clock reset far back", 6,
         [&](int, int64_t t) { return start + t + (t < 3 * kSecond ? 50000 * kSecond : 0); }, 1, 6},
        {"a lost signal: five seconds without frames of any stream", 8,
         [&](int, int64_t t) { return start + t + (t < 4 * kSecond ? 0 : 5 * kSecond); }, 0, 13},
        {"the sound alone absent from 10 s to 25 s", 30,
         [&](int s, int64_t t) { return s == 1 && t >= 10 * kSecond && t < 25 * kSecond ? AV_NOPTS_VALUE : start + t; },
         0, 30},
        {"the picture alone absent from 10 s to 25 s", 30,
         [&](int s, int64_t t) { return s == 0 && t >= 10 * kSecond && t < 25 * kSecond ? AV_NOPTS_VALUE : start + t; },
         0, 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<Written> packets = Recording(k.seconds, k.stamp);
        const Judged judged = Judge(packets);
        EXPECT_EQ(k.jumps, judged.jumps);
        EXPECT_EQ(0, judged.damaged);
        EXPECT_NEAR(k.length, judged.end / double(kSecond), 0.05);
        // Every packet keeps its place beside the others: its content time,
        // from the first, where no jump or gap of all streams moves it.
        ASSERT_EQ(packets.size(), judged.stamps.size());
        if (k.jumps > 0 || k.length == k.seconds) {
            for (size_t i = 0; i < packets.size(); ++i)
                ASSERT_NEAR(double(packets[i].content), double(judged.stamps[i] - judged.stamps[0]), 1000.0)
                    << "packet " << i << " of stream " << packets[i].stream;
        }
    }
}

TEST(SourceClock, AStampThatLeapsAwayAndBackIsDamage)
{
    const int64_t start = 10 * kSecond;
    const struct {
        const char* name;
        std::vector<int> damaged;  // packet numbers
        int64_t by;                // how far their stamps leap
    } cases[] = {
        {"a picture's stamp five hours ahead", {40}, 5 * 3600 * kSecond},
        {"a sound's stamp a day back", {41}, -24 * 3600 * kSecond},
        {"two stamps in a row thirty seconds ahead", {60, 61}, 30 * kSecond},
        {"a stamp one second back", {80}, -kSecond},
        {"a picture's stamp five seconds ahead", {40}, 5 * kSecond},
        {"a sound's stamp two seconds ahead", {41}, 2 * kSecond},
        {"a picture's stamp nine seconds ahead", {70}, 9 * kSecond},
        {"the first packet's stamp an hour ahead", {0}, 3600 * kSecond},
        {"the last packet's stamp an hour ahead", {-1}, 3600 * kSecond},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Written> packets = Recording(4, [&](int, int64_t t) { return start + t; });
        for (int n : k.damaged)
            packets[n < 0 ? packets.size() - 1 : size_t(n)].stamp += k.by;
        const Judged judged = Judge(packets);
        ASSERT_EQ(packets.size(), judged.stamps.size());
        // The first packet starts the clock: a leap there is taken as a jump
        // after one frame, which keeps every later packet in its place.
        if (k.damaged.front() == 0) {
            EXPECT_LE(judged.jumps, 1);
            EXPECT_NEAR(4.0, judged.end / double(kSecond), 0.1);
            continue;
        }
        EXPECT_EQ(0, judged.jumps);
        EXPECT_EQ(int(k.damaged.size()), judged.damaged);
        EXPECT_NEAR(4.0, judged.end / double(kSecond), 0.05);
        for (int n : k.damaged)
            EXPECT_EQ(AV_NOPTS_VALUE, judged.stamps[n < 0 ? packets.size() - 1 : size_t(n)]);
    }
}

TEST(SourceClock, SoundStampsThatLeapFrameByFrameAreDamageAndTheSoundFollowsOn)
{
    // A fragment header's frame length written wrong: each sound packet's
    // stamp lies 1,000 s past the one before, while the picture runs on.
    const int64_t start = 10 * kSecond;
    std::vector<Written> packets = Recording(4, [&](int s, int64_t t) {
        return s == 1 && t >= 2 * kSecond ? start + 2 * kSecond + (t - 2 * kSecond) / 32000 * 1000 * kSecond
                                          : start + t;
    });
    const Judged judged = Judge(packets);
    EXPECT_EQ(0, judged.jumps);
    EXPECT_GT(judged.damaged, 50);
    EXPECT_NEAR(4.0, judged.end / double(kSecond), 0.1);
}

// Sound frames each stamped well past the end of the one before: a count of
// time gone wrong (a damaged frame length that the stamps after it add up),
// whose frames follow one another; and real gaps, after which the frames
// follow on again, which stay.
TEST(SourceClock, SoundWhoseEveryFrameLeapsFollowsOnAndItsGapsStay)
{
    const int64_t start = 10 * kSecond;
    const struct {
        const char* name;
        int64_t apart;    // from 1 s of content on, each sound frame's stamp this far after the one before
        int64_t gapFrom;  // or: the sound alone absent from here, for `gap`
        int64_t gap;
        double length;
        bool damaged;
    } cases[] = {
        {"every frame a second after the one before", kSecond, 0, 0, 4, true},
        {"every frame 0.6 s after the one before", 600000, 0, 0, 4, true},
        {"every frame three seconds after the one before", 3 * kSecond, 0, 0, 4, true},
        {"the sound absent for two seconds", 0, kSecond, 2 * kSecond, 4, false},
        {"the sound absent twice for 0.6 s", 0, kSecond, 600000, 4, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<Written> packets = Recording(4, [&](int s, int64_t t) {
            if (s != 1)
                return start + t;
            if (k.apart > 0)
                return t < kSecond ? start + t : start + kSecond + (t - kSecond) / 32000 * k.apart;
            const bool absent = (t >= k.gapFrom && t < k.gapFrom + k.gap) ||
                                (k.gap < kSecond && t >= 2 * k.gapFrom && t < 2 * k.gapFrom + k.gap);
            return absent ? AV_NOPTS_VALUE : start + t;
        });
        const Judged judged = Judge(packets);
        EXPECT_EQ(0, judged.jumps);
        EXPECT_NEAR(k.length, judged.end / double(kSecond), 0.1);
        if (k.damaged)
            EXPECT_GT(judged.damaged, 80);
        else
            EXPECT_EQ(0, judged.damaged);
    }
}

// Stamps that tell no time: a shown stamp hours from its decoding one (a
// damaged PES header), and a raw picture stream with none at all, which
// lasts as its frames add up.
TEST(SourceClock, StampsThatTellNoTimeLeaveTheLengthToTheFrames)
{
    TwoStreams streams;
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "a raw picture stream" : "a shown stamp three hours off");
        SourceClock clock(streams.Get());
        AVPacket* pkt = av_packet_alloc();
        int damagedShown = 0;
        for (int n = 0; n < 100; ++n) {
            pkt->stream_index = 0;
            pkt->dts = raw ? AV_NOPTS_VALUE : 10 * kSecond + n * 40000;
            pkt->pts = raw ? AV_NOPTS_VALUE : pkt->dts + (n == 50 ? 3 * 3600 * kSecond : 80000);
            pkt->duration = 40000;
            pkt->pos = n * 1000;
            ASSERT_EQ(0, clock.Push(pkt));
            while (clock.Pop(pkt)) {
                damagedShown += !raw && pkt->pts == AV_NOPTS_VALUE ? 1 : 0;
                av_packet_unref(pkt);
            }
        }
        clock.End();
        while (clock.Pop(pkt))
            av_packet_unref(pkt);
        av_packet_free(&pkt);
        const SourceClock::Span* span = clock.SpanOf(0);
        ASSERT_NE(nullptr, span);
        EXPECT_NEAR(4.0, (span->end - span->first) / double(kSecond), 0.1);
        EXPECT_EQ(raw ? 0 : 1, clock.Damaged());
        EXPECT_EQ(raw ? 0 : 1, damagedShown);
        EXPECT_EQ(0, clock.Jumps());
    }
}

TEST(SourceClock, AClockThatStepsBackALittleAtAJoinIsAJump)
{
    // Two program streams copied one after the other, the second's clock
    // starting a little before the first's ends: the second part follows on,
    // it is not laid over the first's end.
    const int64_t start = 10 * kSecond;
    for (int64_t back : {200000, 500000}) {
        SCOPED_TRACE("a step back of " + std::to_string(back) + " us");
        const std::vector<Written> packets =
            Recording(8, [&](int, int64_t t) { return start + (t < 4 * kSecond ? t : t - back); });
        const Judged judged = Judge(packets);
        EXPECT_EQ(1, judged.jumps);
        EXPECT_EQ(0, judged.damaged);
        EXPECT_NEAR(8.0, judged.end / double(kSecond), 0.05);
    }
}

TEST(SourceClock, APacketOfTheOldRecordingAfterTheJumpKeepsItsRecordingsPlace)
{
    // At a reset of a broadcast's clock, the last sound packet of the old
    // recording can come after the first pictures of the new one: right
    // behind the first (the packets that decide the jump), or further on
    // (sparse sound: a mono track of a low rate fills its packets slowly).
    // It is neither a second jump nor damage.
    const int64_t start = 10 * kSecond;
    for (size_t behind : {1, 6, 12}) {
        SCOPED_TRACE("behind " + std::to_string(behind) + " packets of the new recording");
        std::vector<Written> packets =
            Recording(8, [&](int, int64_t t) { return start + (t < 4 * kSecond ? t : t - 4 * kSecond); });
        size_t firstNew = 0;
        while (packets[firstNew].content < 4 * kSecond)
            ++firstNew;
        size_t lastSound = firstNew - 1;
        while (packets[lastSound].stream != 1)
            --lastSound;
        const Written late = packets[lastSound];
        packets.erase(packets.begin() + lastSound);
        packets.insert(packets.begin() + (firstNew - 1 + behind), late);
        const Judged judged = Judge(packets);
        EXPECT_EQ(1, judged.jumps);
        EXPECT_EQ(0, judged.damaged);
        EXPECT_EQ(late.stamp, judged.stamps[firstNew - 1 + behind]);
        EXPECT_NEAR(8.0, judged.end / double(kSecond), 0.05);
    }
}

TEST(SourceClock, AfterAJoinTheNewRecordingsFirstShownPictureFollowsTheLastOne)
{
    // Reordered pictures are decoded 80 ms before they are shown, and each
    // recording's sound starts with its first decoded picture: the join
    // lays the new recording's pictures right after the old one's.
    const int64_t start = 10 * kSecond, lead = 80000;
    std::vector<Written> packets = Recording(8, [&](int s, int64_t t) {
        const int64_t own = t < 4 * kSecond ? t : t - 4 * kSecond;
        return start + own - (s == 0 ? lead : 0);
    });
    for (Written& w : packets)
        if (w.stream == 0)
            w.lead = lead;
    const Judged judged = Judge(packets);
    EXPECT_EQ(1, judged.jumps);
    ASSERT_EQ(packets.size(), judged.shown.size());
    int64_t lastOld = AV_NOPTS_VALUE, firstNew = AV_NOPTS_VALUE;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].stream != 0)
            continue;
        if (packets[i].content < 4 * kSecond)
            lastOld = judged.shown[i];
        else if (firstNew == AV_NOPTS_VALUE)
            firstNew = judged.shown[i];
    }
    EXPECT_NEAR(40000.0, double(firstNew - lastOld), 1000.0);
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

SourceTimeline Timeline(double stated, bool guess, double video, double audio, int jumps = 0, bool measured = true)
{
    SourceTimeline tl;
    tl.stated = stated;
    tl.statedIsGuess = guess;
    if (measured) {
        tl.how = SourceTimeline::How::Whole;
        tl.originUs = 2 * kSecond;
        tl.streams.push_back({0, tl.originUs, video > 0 ? tl.originUs + int64_t(video * kSecond) : AV_NOPTS_VALUE});
        tl.streams.push_back({1, tl.originUs, audio > 0 ? tl.originUs + int64_t(audio * kSecond) : AV_NOPTS_VALUE});
    }
    for (int n = 0; n < jumps; ++n)
        tl.steps.push_back({1000 * (n + 1), 0, -4 * kSecond});
    return tl;
}

TEST(SourceTimeline, ALengthIsWhereTheFramesOfTheOutputsStreamsEnd)
{
    // listed: what the list shows; cut: what a conversion cuts or pads at.
    const struct {
        const char* name;
        SourceTimeline tl;
        std::vector<int> streams;
        double listed;
        double cut;
        bool backed;
    } cases[] = {
        {"whole", Timeline(6.0, false, 5.98, 6.0), {0, 1}, 6.0, 6.0, true},
        {"frames padded a little past the stated length", Timeline(6.0, false, 6.3, 6.2), {0, 1}, 6.0, 6.0, true},
        {"frames a little short of it", Timeline(6.0, false, 5.7, 5.6), {0, 1}, 6.0, 5.7, true},
        {"a download cut halfway", Timeline(6.0, false, 3.08, 3.0), {0, 1}, 3.08, 3.08, false},
        {"a header of 2^31 frames holding 1 s", Timeline(85899345.92, false, 1.0, 0), {0}, 1.0, 1.0, false},
        {"a live recording stating nothing", Timeline(0, false, 6.02, 6.0), {0, 1}, 6.02, 6.02, true},
        {"joined recordings", Timeline(4.01, true, 8.02, 8.0, 1), {0, 1}, 8.02, 8.02, true},
        {"sound outlasting the picture", Timeline(30.0, false, 30.0, 40.0), {0, 1}, 40.0, 40.0, true},
        {"the picture alone of it", Timeline(30.0, false, 30.0, 40.0), {0}, 30.0, 30.0, true},
        {"the sound alone of it", Timeline(30.0, false, 30.0, 40.0), {1}, 40.0, 40.0, true},
        {"frames beyond a length guessed from the bit rate", Timeline(39.5, true, 0, 60.0), {1}, 60.0, 60.0, true},
        {"nothing measured: the stated length", Timeline(6.0, false, 0, 0, 0, false), {0, 1}, 6.0, 6.0, false},
        {"nothing known", Timeline(0, false, 0, 0, 0, false), {0, 1}, 0, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(k.listed, k.tl.Length(k.streams), 1e-6);
        EXPECT_NEAR(k.cut, k.tl.ExactLength(k.streams), 1e-6);
        EXPECT_EQ(k.backed, k.tl.Backed(k.streams));
    }
    // Across jumps told from samples the end is an estimate: nothing is cut
    // or padded at it.
    SourceTimeline sampled = Timeline(4.01, true, 8.02, 8.0, 1);
    sampled.estimated = true;
    EXPECT_NEAR(8.02, sampled.Length({0, 1}), 1e-6);
    EXPECT_EQ(0, sampled.ExactLength({0, 1}));
}

TEST(SourceTimeline, FramesThatFollowOnPastAnEndReadWrongAreContentAndALoneLeapIsNot)
{
    const struct {
        const char* name;
        double seconds, knownEnd, latest;
        bool beyond;
    } cases[] = {
        {"within the known end", 19.9, 20, 19.86, false},
        {"just past it", 21, 20, 20.96, false},
        {"frames running on far past an end read short", 600, 20, 599.96, false},
        {"a leap past the end and the frames before it", 60, 20, 19.96, true},
        {"a leap from frames far past the end", 700, 20, 600, true},
        {"a leap where the end is unknown", 3600, 0, 10, false},
        {"the first frame, far past an end read short: where the source starts", 120, 20, -1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.beyond, SourceTimeline::BeyondReach(k.seconds, k.knownEnd, k.latest));
    }
}

TEST(SourceTimeline, ItsTextReadsBackAndDamagedTextIsRefused)
{
    SourceTimeline tl = Timeline(6.5, true, 8.0, 7.9, 2);
    tl.points.push_back({188 * 40, 3 * kSecond, 0});
    tl.points.push_back({188 * 4000, 7 * kSecond, -4 * kSecond});
    tl.damaged = 3;
    tl.fileBytes = 123456789;
    SourceTimeline back;
    ASSERT_TRUE(back.Parse(tl.Write()));
    EXPECT_EQ(tl.Write(), back.Write());
    EXPECT_EQ(-4 * kSecond, back.ShiftAt(188 * 4000));
    EXPECT_EQ(0, back.ShiftAt(500));
    ASSERT_NE(nullptr, back.PointBefore(8 * kSecond));
    EXPECT_EQ(188 * 4000, back.PointBefore(8 * kSecond)->pos);
    EXPECT_EQ(nullptr, back.PointBefore(kSecond));

    const std::string whole = tl.Write();
    for (const std::string& bad :
         {std::string(), std::string("timeline 2\nend\n"), whole.substr(0, whole.size() / 2),
          whole.substr(0, whole.size() - 4) + "what\n", std::string("timeline 1\nhow 9\nend\n"),
          std::string("timeline 1\nstream -3 0 0\nend\n"), std::string("timeline 1\nstated nan 0\nend\n")}) {
        SourceTimeline refused = tl;
        EXPECT_FALSE(refused.Parse(bad)) << bad;
        EXPECT_EQ(whole, refused.Write()) << "a refused text leaves the time line as it was";
    }
}

}  // namespace
