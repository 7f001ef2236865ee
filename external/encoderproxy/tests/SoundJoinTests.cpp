// Pieces joined one after the other: the overlap of their time stamps (one's
// encoder padding, the next one's lead-in) is laid over the sound before.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

#include "external/encoderproxy/SoundJoin.h"

namespace {

const int kRate = 1000;  // one sample a millisecond, one tick of the time base a sample
const AVRational kTimeBase = {1, kRate};

struct Piece {
    int start, samples;
    float value;
};

// The sound that comes out of a SoundJoin fed the pieces (each in frames of
// at most 20 samples, so that an overlap spans frames), laid out by its time
// stamps from sample 0; samples where nothing lies are -1 and samples where
// two frames lie are -2.
std::vector<float> Join(const std::vector<Piece>& pieces, AVSampleFormat format, int* laidOver,
                        int (*wobble)(int frame) = nullptr)
{
    SoundJoin join(kTimeBase, kRate, 0.02, 0.1);
    std::vector<AVFrame*> out;
    int frames = 0;
    for (const Piece& piece : pieces) {
        for (int at = 0; at < piece.samples; at += 20, ++frames) {
            AVFrame* frame = av_frame_alloc();
            frame->format = format;
            frame->sample_rate = kRate;
            frame->nb_samples = std::min(20, piece.samples - at);
            frame->pts = piece.start + at + (wobble ? wobble(frames) : 0);
            av_channel_layout_default(&frame->ch_layout, 2);
            EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frame->nb_samples; ++i) {
                    if (format == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(frame->extended_data[c])[i] = piece.value;
                    else
                        reinterpret_cast<int16_t*>(frame->extended_data[0])[i * 2 + c] = int16_t(piece.value * 32767);
                }
            EXPECT_EQ(0, join.Add(frame, &out));
            av_frame_free(&frame);
        }
    }
    join.Flush(&out);
    *laidOver = int(join.LaidOver());
    std::vector<float> laid;
    for (AVFrame* frame : out) {
        for (int i = 0; i < frame->nb_samples; ++i) {
            const size_t at = size_t(frame->pts + i);
            if (laid.size() <= at)
                laid.resize(at + 1, -1.0f);
            float value = format == AV_SAMPLE_FMT_FLTP
                              ? reinterpret_cast<float*>(frame->extended_data[1])[i]
                              : reinterpret_cast<int16_t*>(frame->extended_data[0])[i * 2 + 1] / 32767.0f;
            laid[at] = laid[at] == -1.0f ? value : -2.0f;
        }
        av_frame_free(&frame);
    }
    return laid;
}

TEST(SoundJoin, AnOverlapAtAJoinIsLaidOverTheSoundBeforeAndNothingIsLost)
{
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        int length, laidOver;
        // Samples and the value each must hold.
        std::vector<std::pair<int, float>> values;
    } cases[] = {
        // The second piece's first 30 samples lie over the first's last 30:
        // both are there, added, and the rest follows on the time stamps.
        {"30 ms overlap",
         {{0, 500, 0.25f}, {470, 500, 0.5f}},
         970,
         30,
         {{0, .25f}, {469, .25f}, {470, .75f}, {499, .75f}, {500, .5f}, {969, .5f}}},
        {"two joins",
         {{0, 300, 0.25f}, {260, 300, 0.5f}, {530, 300, 0.125f}},
         830,
         70,
         {{259, .25f}, {260, .75f}, {299, .75f}, {300, .5f}, {529, .5f}, {530, .625f}, {559, .625f}, {560, .125f}}},
        // Within the slack the sound rides it out: it follows on.
        {"10 ms overlap", {{0, 500, 0.25f}, {490, 500, 0.5f}}, 1000, 0, {{499, .25f}, {500, .5f}, {999, .5f}}},
        // A gap is the filters' to fill; too large an overlap theirs to drop.
        {"gap", {{0, 500, 0.25f}, {600, 200, 0.5f}}, 800, 0, {{499, .25f}, {550, -1.0f}, {600, .5f}}},
        {"200 ms overlap", {{0, 500, 0.25f}, {300, 400, 0.5f}}, 700, 0, {{299, .25f}, {300, -2.0f}}},
    };
    for (AVSampleFormat format : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (format == AV_SAMPLE_FMT_S16 ? ", packed 16-bit" : ", float"));
            int laidOver = -1;
            const std::vector<float> laid = Join(k.pieces, format, &laidOver);
            EXPECT_EQ(k.length, int(laid.size()));
            EXPECT_EQ(k.laidOver, laidOver);
            for (const auto& v : k.values) {
                ASSERT_LT(size_t(v.first), laid.size());
                EXPECT_NEAR(v.second, laid[size_t(v.first)], 1e-3) << "sample " << v.first;
            }
        }
    }
}

// Stamps that wobble where the sound is whole (bytes taken for time, a
// clock's rounding, one frame stamped astray): the sound follows on, whole,
// with nothing laid over and no gap.
TEST(SoundJoin, StampsThatWobbleWhileTheSoundIsWholeAreRiddenOut)
{
    const struct {
        const char* name;
        int (*wobble)(int frame);  // milliseconds (samples) off the sound's own line
    } cases[] = {
        {"drifting 40 ms off and back", [](int f) { return int(std::lround(40 * std::sin(f * 0.07))); }},
        {"drifting 60 ms ahead and back", [](int f) { return int(std::lround(30 - 30 * std::cos(f * 0.05))); }},
        {"every fifth frame 35 ms astray", [](int f) { return f % 5 == 3 ? 35 : 0; }},
        {"rounded to 15 ms", [](int f) { return (f * 20 + 7) / 15 * 15 - f * 20; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        int laidOver = -1;
        const std::vector<float> laid = Join({{0, 6000, 0.25f}}, AV_SAMPLE_FMT_FLTP, &laidOver, k.wobble);
        EXPECT_EQ(0, laidOver);
        ASSERT_GE(laid.size(), 6000u);
        int whole = 0;
        for (float v : laid)
            whole += v == 0.25f ? 1 : 0;
        EXPECT_EQ(6000, whole) << "every sample once, none missing, none doubled";
        EXPECT_NEAR(6000.0, double(laid.size()), 60.0);
    }
}

// A long gap (one stream silent for a while, a sound that starts late) is
// given as silence a piece at a time, and nothing after it comes before it.
TEST(SoundJoin, ALongGapIsOwedAsSilenceAPieceAtATime)
{
    SoundJoin join(kTimeBase, kRate, 0.02, 0.1);
    join.StartAt(0);
    std::vector<AVFrame*> out;
    size_t largest = 0;
    auto add = [&](int start, int samples) {
        for (int at = 0; at < samples; at += 20) {
            AVFrame* frame = av_frame_alloc();
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = kRate;
            frame->nb_samples = 20;
            frame->pts = start + at;
            av_channel_layout_default(&frame->ch_layout, 2);
            EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 20; ++i)
                    reinterpret_cast<float*>(frame->extended_data[c])[i] = 0.5f;
            EXPECT_EQ(0, join.Add(frame, &out));
            av_frame_free(&frame);
            while (join.OwesSilence()) {
                const size_t before = out.size();
                EXPECT_EQ(0, join.Silence(250, &out));
                for (size_t i = before; i < out.size(); ++i)
                    largest = std::max(largest, size_t(out[i]->nb_samples));
            }
        }
    };
    add(5000, 1000);   // a sound that starts 5 s late
    add(66000, 1000);  // then a minute of nothing
    join.Flush(&out);
    int64_t next = 0, silent = 0, sound = 0;
    for (AVFrame* frame : out) {
        EXPECT_EQ(next, frame->pts) << "in order and whole";
        next = frame->pts + frame->nb_samples;
        const float v = reinterpret_cast<float*>(frame->extended_data[0])[0];
        (v == 0.0f ? silent : sound) += frame->nb_samples;
        av_frame_free(&frame);
    }
    EXPECT_EQ(67000, next);
    EXPECT_EQ(65000, silent);
    EXPECT_EQ(2000, sound);
    EXPECT_LE(largest, 250u);
}

}  // namespace
