// ConvertTask's picture set-up: the frame's shape and the picture filters.
#include "external/encoderproxy/ConvertTaskPart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "external/encoderproxy/FontName.h"
#include "external/encoderproxy/PictureColour.h"
#include "external/encoderproxy/PictureFit.h"
#include "external/encoderproxy/ReplyChannel.h"

namespace {

int EvenDown(int v)
{
    return v < 2 ? 2 : v & ~1;
}

// The overlay filter's blending in the encoder's pixel format.
const char* OverlayFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return "yuv420";
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: return "yuv422";
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P: return "yuv444";
    default: return "auto";
    }
}

// The pixel shape a frame shows in: its stream's, else its own.
AVRational FrameSampleAspect(const AVStream* st, const AVFrame* frame)
{
    return ShownSampleAspect(st->sample_aspect_ratio, frame->sample_aspect_ratio.num > 0
                                                          ? frame->sample_aspect_ratio
                                                          : st->codecpar->sample_aspect_ratio);
}

}  // namespace

void ConvertTask::KeepSourceShape(const MediaInput& source, double frameAspect)
{
    EncoderSetup& s = m_setup;
    SourceFrameQuery q;
    q.frameWidth = m_job.outWidth;
    q.frameHeight = m_job.outHeight;
    q.pictureWidth = m_job.picWidth;
    q.pictureHeight = m_job.picHeight;
    q.keepShape = frameAspect <= 0 && !m_job.crop;
    source.ShownShape(source.VideoStream(), &q.sourceWidth, &q.sourceHeight, &q.sourceSar);
    q.carries = CarriesSampleAspect(s.videoCodec->name, q.sourceWidth, q.sourceHeight, q.sourceSar);
    m_sourceFrame = KeepSourceFrame(q);
    if (!m_sourceFrame.kept)
        return;
    s.width = EvenUp(m_sourceFrame.width);
    s.height = EvenUp(m_sourceFrame.height);
    s.sampleAspect = m_sourceFrame.sampleAspect;
    // The picture fills the frame, which has its shape.
    m_job.picWidth = s.width;
    m_job.picHeight = s.height;
    if (q.carries)
        m_replies->Log("%s keeps its pixels of shape %d:%d in its %dx%d frame", m_job.inputNames[0].c_str(),
                       q.sourceSar.num, q.sourceSar.den, s.width, s.height);
    else
        m_replies->Log("%s: the format names no pixel shape, so its %d:%d pixels become square at %dx%d",
                       m_job.inputNames[0].c_str(), q.sourceSar.num, q.sourceSar.den, s.width, s.height);
}

bool ConvertTask::BuildVideoGraph(Part& part, const AVFrame* first, std::string* reason)
{
    const EncoderSetup& s = m_setup;
    part.videoGraph.Reset(avfilter_graph_alloc());
    if (!part.videoGraph) {
        *reason = Reason(kReasonOutOfMemory);
        return false;
    }
    // The scaler and the other sliced filters run on as many threads as the
    // encoder, as with ffmpeg's own "-threads": the graph's default, a thread
    // per processor, cost more in split work and wake-ups than it saved.
    if (s.threads > 0)
        part.videoGraph->nb_threads = s.threads;
    FilterChain chain(part.videoGraph.Get(), reason);
    const int ow = s.width, oh = s.height;
    AVRational frameSar = s.sampleAspect;
    double seconds = part.length;

    if (first) {
        AVStream* st = part.input->Context()->streams[part.videoStream];
        AVRational sar = FrameSampleAspect(st, first);
        part.videoWidth = first->width;
        part.videoHeight = first->height;
        part.videoFormat = first->format;
        part.videoSar = sar;
        part.videoSource = chain.Create(
            "buffer", FormatUtf8("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", first->width,
                                 first->height, first->format, st->time_base.num, st->time_base.den, sar.num, sar.den));
        if (!chain.Link(part.videoSource))
            return false;
        if (part.edits && part.end > 0) {
            if (!chain.Append("trim", FormatUtf8("start=%.6f:end=%.6f", part.start, part.end)) ||
                !chain.Append("setpts", FormatUtf8("PTS-%.6f/TB", part.start)))
                return false;
        }
        // Interlaced pictures (a broadcast's, a camcorder's) hold two fields
        // taken at two moments; scaled as they are, both would show at once,
        // as a double image. Pictures marked interlaced are made whole first,
        // whether or not the profile asks for it; the profile's choice makes
        // every picture whole.
        const AVFieldOrder order = st->codecpar->field_order;
        const bool interlaced = first->interlaced_frame || (order != AV_FIELD_PROGRESSIVE && order != AV_FIELD_UNKNOWN);
        part.videoDeinterlaces = m_job.deinterlace || interlaced;
        if (part.videoDeinterlaces && !chain.Append("yadif", m_job.deinterlace ? "" : "deint=interlaced"))
            return false;
        // Turned as players show it, before the crop (whose corner the program
        // took from the turned picture), the scale and the pad.
        int sw = first->width, sh = first->height;
        const int rotation = part.input->VideoRotation();
        if (rotation == 90 || rotation == 270) {
            if (!chain.Append("transpose", rotation == 90 ? "dir=clock" : "dir=cclock"))
                return false;
            std::swap(sw, sh);
            std::swap(sar.num, sar.den);
        } else if (rotation == 180) {
            if (!chain.Append("hflip", "") || !chain.Append("vflip", ""))
                return false;
        }
        if (part.edits && m_job.crop) {
            int cw = std::min(m_job.cropWidth, sw), ch = std::min(m_job.cropHeight, sh);
            int cx = std::min(m_job.cropLeft, sw - cw), cy = std::min(m_job.cropTop, sh - ch);
            if (cw > 0 && ch > 0 && (cw != sw || ch != sh)) {
                if (!chain.Append("crop", FormatUtf8("w=%d:h=%d:x=%d:y=%d:exact=1", cw, ch, cx, cy)))
                    return false;
                sw = cw;
                sh = ch;
            }
        }
        const double pictureAspect = double(sw) * sar.num / (double(sh) * sar.den);
        PictureSize asked;
        if (part.edits) {
            asked.width = m_job.picWidth;
            asked.height = m_job.picHeight;
        }
        if (part.firstPictureAspect <= 0)
            part.firstPictureAspect = pictureAspect;
        else if (std::fabs(pictureAspect / part.firstPictureAspect - 1.0) > 0.005)
            asked = AskedForLaterShape(asked, part.firstPictureAspect, ow, oh, av_q2d(frameSar));
        PictureSize picture = ChoosePictureSize(asked, m_job.frameAspect <= 0, pictureAspect, ow, oh, av_q2d(frameSar));
        int pw = EvenDown(picture.width), ph = EvenDown(picture.height);
        const PictureColours colours = SourceColours(TaggedColours(first, st->codecpar), first->width, first->height,
                                                     AVPixelFormat(first->format));
        for (const ColourFilter& scaler :
             ScalerFilters(colours, AVPixelFormat(first->format), sw, sh, s.colours, pw, ph))
            if (!chain.Append(scaler.name, scaler.args))
                return false;
        if (pw > ow || ph > oh) {
            pw = std::min(pw, ow);
            ph = std::min(ph, oh);
            if (!chain.Append("crop", FormatUtf8("w=%d:h=%d", pw, ph)))
                return false;
        }
        for (const ColourFilter& filter : ColourFilters(colours, s.colours, s.pixelFormat))
            if (!chain.Append(filter.name, filter.args))
                return false;
        if ((pw != ow || ph != oh) && !chain.Append("pad", FormatUtf8("w=%d:h=%d:x=%d:y=%d:color=black", ow, oh,
                                                                      (ow - pw) / 2 & ~1, (oh - ph) / 2 & ~1)))
            return false;
        if (!chain.Append("setsar", FormatUtf8("sar=%d/%d", frameSar.num, frameSar.den)))
            return false;
        if (part.edits && m_job.subtitles) {
            // Subtitle times count on the source's time line.
            double shift = part.end > 0 ? part.start : 0;
            if (shift > 0 && !chain.Append("setpts", FormatUtf8("PTS+%.6f/TB", shift)))
                return false;
            const AVFilter* subtitles = avfilter_get_by_name("subtitles");
            AVFilterContext* subs =
                subtitles ? avfilter_graph_alloc_filter(part.videoGraph.Get(), subtitles, "subtitles") : nullptr;
            if (!subs) {
                *reason = subtitles ? Reason(kReasonOutOfMemory) : Reason(kReasonNoFilter, {"subtitles"});
                return false;
            }
            std::string family = m_job.fontFile[0] ? FontFamilyName(m_job.fontFile) : std::string();
            // Text subtitles are laid out for a 288-line script; sizes are asked
            // for in output pixels.
            int assSize = std::max(1, int(m_job.subSize * 288.0 / oh + 0.5));
            int alpha = m_job.subTransparency * 255 / 180;
            std::string style = FormatUtf8("FontSize=%d,PrimaryColour=&H%02X%02X%02X%02X", assSize, alpha,
                                           m_job.subBlue, m_job.subGreen, m_job.subRed);
            if (!family.empty())
                style = "FontName=" + family + "," + style;
            const std::pair<const char*, std::string> options[] = {
                {"filename", m_job.subtitlePath}, {"fontsdir", m_job.fontFolder}, {"force_style", style}};
            for (const auto& option : options) {
                if (option.second.empty())
                    continue;
                int ret = av_opt_set(subs, option.first, option.second.c_str(), AV_OPT_SEARCH_CHILDREN);
                if (ret < 0) {
                    *reason = Reason(kReasonCannotSetSubtitles, {option.first, option.second, AvError(ret)});
                    return false;
                }
            }
            int ret = avfilter_init_str(subs, nullptr);
            if (ret < 0) {
                *reason = Reason(kReasonCannotReadSubtitles, {m_job.subtitlePath, AvError(ret)});
                return false;
            }
            if (!chain.Link(subs))
                return false;
            if (shift > 0 && !chain.Append("setpts", FormatUtf8("PTS-%.6f/TB", shift)))
                return false;
        }
        // A graph made for a change of picture goes on where the one before ended.
        if (!chain.Append("fps", FormatUtf8("fps=%d/%d:start_time=%.9f", s.frameRate.num, s.frameRate.den,
                                            double(part.videoRestart) * s.frameRate.den / s.frameRate.num)))
            return false;
        // The frame-rate filter rounds its last picture's time; the range
        // asked for holds it to its length. A source's own length, read
        // before, cuts nothing: what it holds is converted.
        if (part.edits && part.end > 0 && !chain.Append("trim", FormatUtf8("end=%.6f", part.end - part.start)))
            return false;
    } else {
        // A part without pictures in an output with video: black for its length.
        if (!chain.Append("color", FormatUtf8("c=black:s=%dx%d:r=%d/%d:d=%.6f", ow, oh, s.frameRate.num,
                                              s.frameRate.den, seconds)) ||
            !chain.Append("setsar", FormatUtf8("sar=%d/%d", frameSar.num, frameSar.den)))
            return false;
    }
    if (!m_overlay.empty()) {
        // Blended in the output's own YUV: blended in RGB, the picture would
        // go there and back through converters that take BT.601 for every size.
        AVFilterContext* overlay =
            chain.Create("overlay", std::string("x=0:y=0:eof_action=repeat:format=") + OverlayFormat(s.pixelFormat));
        part.overlaySource = chain.Create(
            "buffer", FormatUtf8("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=1/1", m_job.outWidth,
                                 m_job.outHeight, AV_PIX_FMT_BGRA, s.frameRate.den, s.frameRate.num));
        if (!overlay || !part.overlaySource || !chain.Link(overlay, 0))
            return false;
        // The program drew the overlay over the picture where it placed it;
        // a picture that fills a frame of the source's shape takes it along.
        AVFilterContext* drawn = part.overlaySource;
        const SourceFrame& f = m_sourceFrame;
        std::string size = "w=iw:h=ih";
        int ret = 0;
        if (f.kept && (f.placedX || f.placedY || f.placedWidth != ow || f.placedHeight != oh)) {
            AVFilterContext* cut = chain.Create(
                "crop", FormatUtf8("w=%d:h=%d:x=%d:y=%d", f.placedWidth, f.placedHeight, f.placedX, f.placedY));
            if (!cut)
                return false;
            if ((ret = avfilter_link(drawn, 0, cut, 0)) >= 0)
                drawn = cut;
            size = FormatUtf8("w=%d:h=%d:flags=bicubic", ow, oh);
        }
        // Its RGB is made YUV with the output's matrix and range, as the picture was.
        const PictureColours drawnColours = SourceColours(PictureColours(), ow, oh, AV_PIX_FMT_BGRA);
        AVFilterContext* made = chain.Create("scale", size + ScalerColourArgs(drawnColours, s.colours));
        if (!made)
            return false;
        if (ret >= 0 && (ret = avfilter_link(drawn, 0, made, 0)) >= 0)
            drawn = made;
        if (ret >= 0)
            ret = avfilter_link(drawn, 0, overlay, 1);
        if (ret < 0) {
            *reason = Reason(kReasonCannotLinkOverlay, {AvError(ret)});
            return false;
        }
    }
    if (!chain.Append("format", FormatUtf8("pix_fmts=%s", av_get_pix_fmt_name(s.pixelFormat))))
        return false;
    part.videoSink = chain.Create("buffersink", "");
    if (!chain.Link(part.videoSink))
        return false;
    int ret = avfilter_graph_config(part.videoGraph.Get(), nullptr);
    if (ret < 0) {
        *reason = Reason(kReasonCannotSetUpPictureFilters, {AvError(ret)});
        return false;
    }
    if (part.overlaySource) {
        FramePtr picture(av_frame_alloc());
        if (!picture) {
            *reason = Reason(kReasonOutOfMemory);
            return false;
        }
        picture->format = AV_PIX_FMT_BGRA;
        picture->width = m_job.outWidth;
        picture->height = m_job.outHeight;
        picture->pts = 0;
        ret = av_frame_get_buffer(picture.Get(), 0);
        if (ret >= 0) {
            for (int y = 0; y < picture->height; ++y)
                std::memcpy(picture->data[0] + size_t(y) * picture->linesize[0],
                            m_overlay.data() + size_t(y) * picture->width * 4, size_t(picture->width) * 4);
            ret = av_buffersrc_add_frame(part.overlaySource, picture.Get());
        }
        if (ret >= 0)
            ret = av_buffersrc_add_frame(part.overlaySource, nullptr);
        if (ret < 0) {
            *reason = Reason(kReasonCannotLoadOverlay, {AvError(ret)});
            return false;
        }
    }
    part.videoEnded = false;
    return true;
}

bool ConvertTask::FollowPictureChange(Part& part, const AVFrame* frame, std::string* reason)
{
    const AVStream* st = part.input->Context()->streams[part.videoStream];
    const AVRational sar = FrameSampleAspect(st, frame);
    const bool reshaped = frame->width != part.videoWidth || frame->height != part.videoHeight ||
                          frame->format != part.videoFormat || av_cmp_q(sar, part.videoSar) != 0;
    const bool interlaced = frame->interlaced_frame && !part.videoDeinterlaces;
    if (!reshaped && !interlaced)
        return true;
    // The filters are set up for one size, pixel shape and kind of picture
    // (a broadcast's 4:3 programme, then a 16:9 film; progressive, then
    // interlaced): they give out what they hold up to this frame, and a
    // graph made for it goes on from there.
    m_replies->Log("the picture of %s changes at %.2f s to %dx%d of %d:%d pixels%s", part.name.c_str(),
                   frame->pts * av_q2d(st->time_base), frame->width, frame->height, sar.num, sar.den,
                   frame->interlaced_frame ? ", interlaced" : "");
    // Not pushed through, and drained as it is written: the frame-rate
    // filter may make many copies of the last picture.
    if (av_buffersrc_close(part.videoSource, frame->pts, 0) < 0)
        part.videoEnded = true;
    while (!part.videoEnded) {
        const int64_t pulled = m_pulled, written = m_written;
        if (!PullFrames(part, true, reason) || !EmitQueued(part, false, reason))
            return false;
        if (m_pulled == pulled && m_written == written && !part.videoEnded) {
            m_replies->Log("the picture filters of %s gave no more frames and no end", part.name.c_str());
            break;
        }
    }
    part.videoRestart = m_partVideoEnd - m_partVideoOffset;
    return BuildVideoGraph(part, frame, reason);
}
