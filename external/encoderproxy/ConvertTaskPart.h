// What the files of ConvertTask share: a part (one input on its way through
// the decoders and filters) and the helpers of its sound and picture set-up.
#pragma once

#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libswresample/swresample.h>
}

#include "external/encoderproxy/ConvertTask.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/Text.h"

// Builds one filter chain, each filter fed by the one before.
class FilterChain {
public:
    FilterChain(AVFilterGraph* graph, std::string* error) : m_graph(graph), m_error(error) {}

    AVFilterContext* Create(const char* name, const std::string& args)
    {
        const AVFilter* filter = avfilter_get_by_name(name);
        if (!filter) {
            *m_error = std::string("FFmpeg has no ") + name + " filter";
            return nullptr;
        }
        AVFilterContext* ctx = nullptr;
        int ret = avfilter_graph_create_filter(&ctx, filter, nullptr, args.c_str(), nullptr, m_graph);
        if (ret < 0) {
            *m_error = std::string("cannot set up the ") + name + " filter (" + args + "): " + AvError(ret);
            return nullptr;
        }
        return ctx;
    }

    bool Append(const char* name, const std::string& args) { return Link(Create(name, args)); }

    bool Link(AVFilterContext* ctx, unsigned pad = 0)
    {
        if (!ctx)
            return false;
        if (m_last) {
            int ret = avfilter_link(m_last, 0, ctx, pad);
            if (ret < 0) {
                *m_error = std::string("cannot link the ") + ctx->filter->name + " filter: " + AvError(ret);
                return false;
            }
        }
        m_last = ctx;
        return true;
    }

    AVFilterContext* Last() const { return m_last; }
    AVFilterGraph* Graph() const { return m_graph; }

private:
    AVFilterGraph* m_graph;
    std::string* m_error;
    AVFilterContext* m_last = nullptr;
};

// The first of a comma-separated list of encoders that this FFmpeg has; *tried
// collects the names asked for.
const AVCodec* FindEncoder(const char* candidates, std::string* tried);

inline int EvenUp(int v)
{
    return (v + 1) & ~1;
}

inline void FreeResampler(SwrContext** c)
{
    swr_free(c);
}
using SwrPtr = AvOwner<SwrContext, FreeResampler>;

struct ConvertTask::Part {
    MediaInput* input = nullptr;
    std::string name;           // the source, for messages
    bool edits = false;         // the command's trim, crop and subtitles apply
    double start = 0, end = 0;  // trim, seconds from the origin; end 0: none
    double length = 0;          // seconds this part lasts on the output; 0: unknown
    int videoStream = -1, audioStream = -1;
    CodecContextPtr videoDecoder, audioDecoder;
    FilterGraphPtr videoGraph, audioGraph;
    AVFilterContext* videoSource = nullptr;
    AVFilterContext* overlaySource = nullptr;
    AVFilterContext* videoSink = nullptr;
    AVFilterContext* audioSource = nullptr;
    AVFilterContext* audioSink = nullptr;
    bool videoEnded = true, audioEnded = true;  // false while a graph may give frames
    int64_t nextVideoTs = AV_NOPTS_VALUE, nextAudioTs = AV_NOPTS_VALUE;
    double fedVideo = -1, fedAudio = -1;
    int64_t videoEndPts = 0, audioEndPts = 0;  // where the last frame fed ends
    double earlyEnd = -1;                      // seconds on the output's time line; -1: none
    int damagedFrames = 0;
    // The sound's rate, sample format and channels the graph was built for. A
    // broadcast's sound changes them between programmes (stereo, then 5.1),
    // which the filters cannot take, so later frames are converted to them.
    FramePtr audioShape, audioConformed, audioConvertedFrom;
    SwrPtr audioConverter;
};
