// What the files of ConvertTask share: a part (one input on its way through
// the decoders and filters) and the helpers of its sound and picture set-up.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libswresample/swresample.h>
}

#include "external/encoderproxy/ConvertTask.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/SoundJoin.h"
#include "external/encoderproxy/Text.h"

// Builds one filter chain, each filter fed by the one before.
class FilterChain {
public:
    FilterChain(AVFilterGraph* graph, std::string* error) : m_graph(graph), m_error(error) {}

    AVFilterContext* Create(const char* name, const std::string& args)
    {
        const AVFilter* filter = avfilter_get_by_name(name);
        if (!filter) {
            *m_error = Reason(kReasonNoFilter, {name});
            return nullptr;
        }
        AVFilterContext* ctx = nullptr;
        int ret = avfilter_graph_create_filter(&ctx, filter, nullptr, args.c_str(), nullptr, m_graph);
        if (ret < 0) {
            *m_error = Reason(kReasonCannotSetUpFilter, {name, args, AvError(ret)});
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
                *m_error = Reason(kReasonCannotLinkFilter, {ctx->filter->name, AvError(ret)});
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
    size_t index = 0;           // of the task's sources
    size_t stretch = 0;         // of the source's stretches, being read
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
    // The picture the video graph was built for. A frame of another size,
    // pixel format or pixel shape, or an interlaced one where the graph makes
    // no picture whole, gets a graph of its own, whose frames start at
    // videoRestart (in 1/frame rate of the output, from the part's start).
    int videoWidth = 0, videoHeight = 0, videoFormat = -1;
    AVRational videoSar = {0, 1};
    bool videoDeinterlaces = false;
    int64_t videoRestart = 0;
    double firstPictureAspect = 0;  // shown width over height of the part's first picture
    FramePtr lastPicture;           // the last filtered, where another part follows: held while the sound goes on
    bool videoEnded = true, audioEnded = true;  // false while a graph may give frames
    int64_t nextVideoTs = AV_NOPTS_VALUE, nextAudioTs = AV_NOPTS_VALUE;
    double fedVideo = -1, fedAudio = -1;
    int64_t videoEndPts = 0, audioEndPts = 0;  // where the last frame fed ends
    double earlyEnd = -1;                      // seconds on the output's time line; -1: none
    double knownEnd = 0;                       // seconds from the origin where it was known to end; 0: unknown
    int damagedFrames = 0;
    int framesPastEnd = 0;
    // The sound's rate, sample format and channels the graph was built for:
    // the output's channels. A broadcast's sound changes its rate and layout
    // between programmes (stereo, then 5.1), which the filters cannot take,
    // so every frame of another shape is converted, and mixed by its own
    // layout. audioLast: the shape of the frame decoded last.
    FramePtr audioShape, audioConformed, audioConvertedFrom, audioLast;
    SwrPtr audioConverter;
    std::unique_ptr<SoundJoin> soundJoin;  // between the conversion and the filters
};
