/*
 * Turns decoded frames into tightly packed RGB rows by running them through an FFmpeg filter graph
 * of a buffer source, a scaler, any colour filters and a sink. Convert is the way in: it works out
 * the frame's colours, has Build make a graph when the kept one does not match, pushes one frame,
 * pulls one and copies its rows out. The graph and the values it was built for stay in the object
 * between calls without a lock, so calls on one object must not overlap.
 */
#include "external/encoderproxy/RgbPicture.h"

#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

namespace {

void FreeInOut(AVFilterInOut** io)
{
    avfilter_inout_free(io);
}
using InOutPtr = AvOwner<AVFilterInOut, FreeInOut>;

bool SameColours(const PictureColours& a, const PictureColours& b)
{
    return a.primaries == b.primaries && a.transfer == b.transfer && a.matrix == b.matrix && a.range == b.range;
}

}  // namespace

bool RgbPicture::Build(const AVFrame* frame, const PictureColours& source, int width, int height, std::string* error)
{
    // The graph owns both filter contexts, so their pointers go with it. The format of -1 matches
    // no decoded frame: if a step below fails and returns with a graph still set, the next Convert
    // builds again.
    m_graph.Reset(avfilter_graph_alloc());
    m_source = m_sink = nullptr;
    m_inFormat = -1;
    if (!m_graph) {
        *error = "out of memory for the picture filters";
        return false;
    }
    // The graph keeps FFmpeg's count of threads: tone mapping a full HD
    // picture on one thread takes longer than a frame lasts.
    const std::string in = "video_size=" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
                           ":pix_fmt=" + std::to_string(frame->format) + ":time_base=1/1:pixel_aspect=1/1";
    // The source is fixed to this frame's size and format, which is why a change in either needs a
    // new graph.
    int ret = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", in.c_str(), nullptr,
                                           m_graph.Get());
    if (ret >= 0)
        ret = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                           m_graph.Get());
    if (ret < 0) {
        *error = "cannot set up the picture filters: " + AvError(ret);
        return false;
    }
    // The conversion's own path: the scaler reads the source's matrix and
    // range, and the colour filters tone map HDR.
    const PictureColours shown = OutputColours(source, width, height, m_format);
    // For 1280x720 and bilinear this begins "scale=w=1280:h=720:flags=bilinear"; the colour
    // filters follow in the order given, separated by commas.
    std::string chain = "scale=w=" + std::to_string(width) + ":h=" + std::to_string(height) + ":flags=" + m_scaling +
                        ScalerColourArgs(source, shown);
    for (const ColourFilter& filter : ColourFilters(source, shown, m_format))
        chain += std::string(",") + filter.name + "=" + filter.args;
    InOutPtr outputs(avfilter_inout_alloc()), inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) {
        *error = "out of memory for the picture filters";
        return false;
    }
    // The names are seen from outside the chain: the source's open output feeds the chain's start,
    // and the sink's open input takes its end. They are av_strdup copies because
    // avfilter_inout_free frees them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    // The parser takes the lists by address and may change them, so ownership leaves the smart
    // pointers here and whatever remains is freed by hand, on failure too.
    AVFilterInOut* open = outputs.Release();
    AVFilterInOut* close = inputs.Release();
    ret = avfilter_graph_parse_ptr(m_graph.Get(), chain.c_str(), &close, &open, nullptr);
    avfilter_inout_free(&open);
    avfilter_inout_free(&close);
    if (ret >= 0)
        ret = avfilter_graph_config(m_graph.Get(), nullptr);
    if (ret < 0) {
        *error = "cannot set up the picture filters (" + chain + "): " + AvError(ret);
        m_graph.Reset();
        return false;
    }
    // Recorded only once the graph is configured, so these values never describe a failed build.
    m_inWidth = frame->width;
    m_inHeight = frame->height;
    m_inFormat = frame->format;
    m_width = width;
    m_height = height;
    m_colours = source;
    return true;
}

bool RgbPicture::Convert(const AVFrame* frame, const AVCodecParameters* stream, int width, int height,
                         std::vector<uint8_t>* pixels, std::string* error)
{
    // Worked out for each frame, since the tags can change within a stream while size and format
    // stay the same.
    const PictureColours source =
        SourceColours(TaggedColours(frame, stream), frame->width, frame->height, AVPixelFormat(frame->format));
    if (!m_graph || frame->width != m_inWidth || frame->height != m_inHeight || frame->format != m_inFormat ||
        width != m_width || height != m_height || !SameColours(source, m_colours)) {
        if (!Build(frame, source, width, height, error))
            return false;
    }
    // The buffer source takes over the reference it is given, so it gets a clone; the caller's
    // frame stays usable, and the pixels are shared rather than copied.
    FramePtr in(av_frame_clone(frame)), out(av_frame_alloc());
    if (!in || !out) {
        *error = "out of memory for a picture";
        return false;
    }
    int ret = av_buffersrc_add_frame(m_source, in.Get());
    if (ret >= 0)
        ret = av_buffersink_get_frame(m_sink, out.Get());
    // The copy below relies on exactly this size and format.
    if (ret >= 0 && (out->width != width || out->height != height || out->format != m_format))
        ret = AVERROR_BUG;
    if (ret < 0) {
        *error = "cannot convert the picture: " + AvError(ret);
        // Built afresh for the next picture.
        m_graph.Reset();
        return false;
    }
    // A row of 101 pixels takes 404 bytes in BGRA and 303 in BGR24, with no padding.
    const int rowBytes = width * av_get_bits_per_pixel(av_pix_fmt_desc_get(m_format)) / 8;
    pixels->resize(size_t(rowBytes) * height);
    // Copied row by row because linesize may include alignment padding that the packed rows leave
    // out.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels->data() + size_t(y) * rowBytes, out->data[0] + size_t(y) * out->linesize[0],
                    size_t(rowBytes));
    return true;
}
