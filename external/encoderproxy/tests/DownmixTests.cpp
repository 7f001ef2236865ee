// The downmix every encoder gets: the standard coefficients, scaled so that
// the loudest output channel never passes the loudest input channel.
#include <gtest/gtest.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <string>
#include <vector>

#include "external/encoderproxy/Downmix.h"

namespace {

const int kRate = 48000;
const int kSamples = 1024;

// Runs one frame whose channels hold the given constant values through the
// downmix into `to`; the output channels' values, or empty on any failure.
std::vector<float> Mix(const char* from, const char* to, const std::vector<float>& values)
{
    AVChannelLayout in = {}, out = {};
    if (av_channel_layout_from_string(&in, from) < 0 || av_channel_layout_from_string(&out, to) < 0 ||
        in.nb_channels != static_cast<int>(values.size()))
        return {};
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext *source = nullptr, *mix = nullptr, *sink = nullptr;
    const std::string sourceArgs = "time_base=1/" + std::to_string(kRate) + ":sample_rate=" + std::to_string(kRate) +
                                   ":sample_fmt=fltp:channel_layout=" + from;
    std::vector<float> result;
    AVFrame* frame = av_frame_alloc();
    if (graph && frame &&
        avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(), nullptr,
                                     graph) >= 0 &&
        avfilter_graph_create_filter(&mix, avfilter_get_by_name("aresample"), "mix", DownmixOptions(out).c_str(),
                                     nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) >= 0 &&
        avfilter_link(source, 0, mix, 0) >= 0 && avfilter_link(mix, 0, sink, 0) >= 0 &&
        avfilter_graph_config(graph, nullptr) >= 0) {
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = kRate;
        frame->nb_samples = kSamples;
        frame->pts = 0;
        if (av_channel_layout_copy(&frame->ch_layout, &in) >= 0 && av_frame_get_buffer(frame, 0) >= 0) {
            for (size_t c = 0; c < values.size(); ++c)
                for (int i = 0; i < kSamples; ++i)
                    reinterpret_cast<float*>(frame->extended_data[c])[i] = values[c];
            if (av_buffersrc_add_frame(source, frame) >= 0 && av_buffersrc_add_frame(source, nullptr) >= 0 &&
                av_buffersink_get_frame(sink, frame) >= 0 && frame->format == AV_SAMPLE_FMT_FLTP &&
                frame->ch_layout.nb_channels == out.nb_channels && frame->nb_samples > 0) {
                // A sample from the middle of the frame.
                for (int c = 0; c < out.nb_channels; ++c)
                    result.push_back(reinterpret_cast<const float*>(frame->extended_data[c])[frame->nb_samples / 2]);
            }
        }
    }
    av_frame_free(&frame);
    avfilter_graph_free(&graph);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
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
