// The downmix every encoder gets: the standard coefficients, scaled so that
// the loudest output channel never passes the loudest input channel.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <vector>

#include "external/encoderproxy/Downmix.h"

namespace {

const int kRate = 48000;
const int kSamples = 1024;

// Mixes one frame whose channels hold the given constant values into `to`
// with a resampler set by SetDownmix; the output channels' values, or empty
// on any failure.
std::vector<float> Mix(const char* from, const char* to, const std::vector<float>& values)
{
    std::vector<float> result;
    SwrContext* mixer = swr_alloc();
    AVFrame* in = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    if (mixer && in && out && av_channel_layout_from_string(&in->ch_layout, from) >= 0 &&
        av_channel_layout_from_string(&out->ch_layout, to) >= 0 &&
        in->ch_layout.nb_channels == static_cast<int>(values.size())) {
        in->format = out->format = AV_SAMPLE_FMT_FLTP;
        in->sample_rate = out->sample_rate = kRate;
        in->nb_samples = kSamples;
        if (av_frame_get_buffer(in, 0) >= 0 && SetDownmix(mixer) >= 0 && swr_config_frame(mixer, out, in) >= 0 &&
            swr_init(mixer) >= 0) {
            for (size_t c = 0; c < values.size(); ++c)
                for (int i = 0; i < kSamples; ++i)
                    reinterpret_cast<float*>(in->extended_data[c])[i] = values[c];
            if (swr_convert_frame(mixer, out, in) >= 0 && out->nb_samples > 0) {
                // A sample from the middle of the frame.
                for (int c = 0; c < out->ch_layout.nb_channels; ++c)
                    result.push_back(reinterpret_cast<const float*>(out->extended_data[c])[out->nb_samples / 2]);
            }
        }
    }
    av_frame_free(&in);
    av_frame_free(&out);
    swr_free(&mixer);
    return result;
}

TEST(Downmix, SurroundIsMixedWithTheStandardCoefficientsScaledBelowFullScale)
{
    const double norm51 = 1 + 2 * M_SQRT1_2;  // front, centre and one surround into each side
    const double norm71 = 1 + 3 * M_SQRT1_2;  // and a back one
    const struct {
        const char* name;
        const char *from, *to;
        std::vector<float> values;
        std::vector<double> expected;
    } cases[] = {
        // The same sound in every channel comes out at that level, never above full scale.
        {"5.1 all full scale", "5.1", "stereo", {1, 1, 1, 1, 1, 1}, {1, 1}},
        {"5.1(side) all at half", "5.1(side)", "stereo", {.5f, .5f, .5f, .5f, .5f, .5f}, {.5, .5}},
        {"7.1 all full scale", "7.1", "stereo", {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1}},
        // Each channel keeps its weight within the mix.
        {"5.1 centre alone", "5.1", "stereo", {0, 0, 1, 0, 0, 0}, {M_SQRT1_2 / norm51, M_SQRT1_2 / norm51}},
        {"5.1 front left alone", "5.1", "stereo", {1, 0, 0, 0, 0, 0}, {1 / norm51, 0}},
        {"5.1 LFE alone", "5.1", "stereo", {0, 0, 0, 1, 0, 0}, {0, 0}},
        {"7.1 back right alone", "7.1", "stereo", {0, 0, 0, 0, 0, 1, 0, 0}, {0, M_SQRT1_2 / norm71}},
        {"5.1 to mono", "5.1", "mono", {1, 1, 1, 1, 1, 1}, {1}},
        {"stereo to mono", "stereo", "mono", {1, 1}, {1}},
        // Fewer channels are spread as they are.
        {"mono to stereo", "mono", "stereo", {1}, {M_SQRT1_2, M_SQRT1_2}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<float> got = Mix(k.from, k.to, k.values);
        ASSERT_EQ(got.size(), k.expected.size());
        for (size_t c = 0; c < got.size(); ++c)
            EXPECT_NEAR(got[c], k.expected[c], 1e-4) << "channel " << c;
    }
}

}  // namespace
