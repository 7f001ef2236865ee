// ConvertTask's sound set-up: the sound encoder's settings, the sound filters
// and the conversion of sound whose shape changes midway.
#include "external/encoderproxy/ConvertTaskPart.h"

#include <cstdlib>

extern "C" {
#include <libavfilter/buffersink.h>
}

#include "external/encoderproxy/Downmix.h"
#include "external/encoderproxy/ReplyChannel.h"

namespace {

std::string LayoutText(const AVChannelLayout& layout)
{
    char text[128] = {0};
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

// Whether two frames hold sound of one rate, sample format and channel layout.
bool SameSound(const AVFrame* a, const AVFrame* b)
{
    return a && b && a->sample_rate == b->sample_rate && a->format == b->format &&
           av_channel_layout_compare(&a->ch_layout, &b->ch_layout) == 0;
}

}  // namespace

// The sound encoder and its settings: the profile's, else the source's
// (`source` is null when silence is written).
bool ConvertTask::ChooseAudio(const AVCodecParameters* source, std::string* reason)
{
    EncoderSetup& s = m_setup;
    std::string tried;
    const char* encoders = IsContainerPcm(*m_job.audio) ? m_job.container->pcmEncoder : m_job.audio->encoders;
    s.audioCodec = FindEncoder(encoders, &tried);
    if (!s.audioCodec) {
        *reason = "no encoder for the audio codec \"" + m_job.audioText + "\" in this FFmpeg (wanted " + tried + ")";
        return false;
    }
    if (avformat_query_codec(s.format, s.audioCodec->id, FF_COMPLIANCE_NORMAL) == 0) {
        *reason = "the format \"" + m_job.formatText + "\" cannot hold " + s.audioCodec->name + " audio";
        return false;
    }
    s.audioOptions = m_job.audio->options ? m_job.audio->options : "";
    int rate = m_job.sampleRate > 0 ? m_job.sampleRate : source ? source->sample_rate : 0;
    if (rate <= 0)
        rate = s.dvdVideo ? 48000 : 44100;
    if (const int* rates = s.audioCodec->supported_samplerates) {
        int best = rates[0];
        for (const int* r = rates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate))
                best = *r;
        if (best != rate)
            m_replies->Log("%s takes no %d Hz; %d Hz instead", s.audioCodec->name, rate, best);
        rate = best;
    }
    s.sampleRate = rate;

    int channels = m_job.channels > 0 ? m_job.channels : source ? source->ch_layout.nb_channels : 0;
    if (channels <= 0)
        channels = 2;
    av_channel_layout_uninit(&s.channelLayout);
    av_channel_layout_default(&s.channelLayout, channels);
    if (const AVChannelLayout* layouts = s.audioCodec->ch_layouts) {
        // The encoder's layout with the wanted count, else its largest below it.
        const AVChannelLayout* pick = nullptr;
        for (const AVChannelLayout* l = layouts; l->nb_channels; ++l)
            if (l->nb_channels == channels) {
                pick = l;
                break;
            }
        for (const AVChannelLayout* l = layouts; !pick && l->nb_channels; ++l)
            if (l->nb_channels < channels && (!pick || l->nb_channels > pick->nb_channels))
                pick = l;
        if (!pick)
            pick = layouts;
        int ret = av_channel_layout_copy(&s.channelLayout, pick);
        if (ret < 0) {
            *reason = "cannot take the " + LayoutText(*pick) + " layout of the " + s.audioCodec->name +
                      " encoder: " + AvError(ret);
            return false;
        }
    }
    s.sampleFormat = s.audioCodec->sample_fmts ? s.audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    s.audioBitrate = m_job.audioBitrate > 0 ? m_job.audioBitrate : (s.dvdVideo ? 448000 : 128000);
    return true;
}

bool ConvertTask::BuildAudioGraph(Part& part, const AVFrame* first, std::string* reason)
{
    const EncoderSetup& s = m_setup;
    part.audioGraph.Reset(avfilter_graph_alloc());
    if (!part.audioGraph) {
        *reason = "out of memory for the sound filters";
        return false;
    }
    // No sound filter works in slices: threads of its own would only wait.
    part.audioGraph->nb_threads = 1;
    FilterChain chain(part.audioGraph.Get(), reason);
    std::string target = LayoutText(s.channelLayout);
    if (first) {
        AVStream* st = part.input->Context()->streams[part.audioStream];
        AVChannelLayout layout = {};
        int ret = 0;
        if (first->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || first->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&layout, first->ch_layout.nb_channels > 0 ? first->ch_layout.nb_channels : 2);
        else
            ret = av_channel_layout_copy(&layout, &first->ch_layout);
        if (ret < 0) {
            *reason = "cannot read the channel layout of " + part.name + ": " + AvError(ret);
            return false;
        }
        const bool remix = av_channel_layout_compare(&layout, &s.channelLayout) != 0;
        part.audioShape.Reset(av_frame_alloc());
        if (!part.audioShape || (ret = av_channel_layout_copy(&part.audioShape->ch_layout, &layout)) < 0) {
            *reason = "out of memory for the sound of " + part.name;
            return false;
        }
        part.audioShape->sample_rate = first->sample_rate;
        part.audioShape->format = first->format;
        part.audioSource = chain.Create(
            "abuffer", FormatUtf8("time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", st->time_base.num,
                                  st->time_base.den, first->sample_rate,
                                  av_get_sample_fmt_name(AVSampleFormat(first->format)), LayoutText(layout).c_str()));
        av_channel_layout_uninit(&layout);
        if (!chain.Link(part.audioSource))
            return false;
        if (part.edits && part.end > 0) {
            if (!chain.Append("atrim", FormatUtf8("start=%.6f:end=%.6f", part.start, part.end)) ||
                !chain.Append("asetpts", FormatUtf8("PTS-%.6f/TB", part.start)))
                return false;
        }
        // Silence fills a late start, so sound and pictures stay together.
        if (!chain.Append("aresample", "async=1:first_pts=0"))
            return false;
        if (remix && !chain.Append("aresample", DownmixOptions(s.channelLayout)))
            return false;
        if (m_job.volume != 1.0 && !chain.Append("volume", FormatUtf8("volume=%.4f", m_job.volume)))
            return false;
    } else {
        if (!chain.Append("anullsrc", FormatUtf8("r=%d:cl=%s", s.sampleRate, target.c_str())))
            return false;
    }
    if (!chain.Append("aformat", FormatUtf8("sample_fmts=%s:sample_rates=%d:channel_layouts=%s",
                                            av_get_sample_fmt_name(s.sampleFormat), s.sampleRate, target.c_str())))
        return false;
    if (part.length > 0) {
        if ((first && !chain.Append("apad", FormatUtf8("whole_dur=%.6f", part.length))) ||
            !chain.Append("atrim", FormatUtf8("end=%.6f", part.length)))
            return false;
    }
    part.audioSink = chain.Create("abuffersink", "");
    if (!chain.Link(part.audioSink))
        return false;
    int ret = avfilter_graph_config(part.audioGraph.Get(), nullptr);
    if (ret < 0) {
        *reason = "cannot set up the sound filters: " + AvError(ret);
        return false;
    }
    if (m_audioFrameSize > 0)
        av_buffersink_set_frame_size(part.audioSink, unsigned(m_audioFrameSize));
    part.audioEnded = false;
    return true;
}

bool ConvertTask::ConformSound(Part& part, AVFrame* frame, AVFrame** fed, std::string* reason)
{
    const AVFrame* shape = part.audioShape.Get();
    if (!shape)
        return true;
    // A layout of no named order with the shape's channel count is the one
    // the graph was built with (the default layout of that count).
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC &&
        frame->ch_layout.nb_channels == shape->ch_layout.nb_channels) {
        av_channel_layout_uninit(&frame->ch_layout);
        if (av_channel_layout_copy(&frame->ch_layout, &shape->ch_layout) < 0) {
            *reason = "out of memory for the sound of " + part.name;
            return false;
        }
    }
    if (SameSound(frame, shape))
        return true;
    AVFrame* out = part.audioConformed.Get();
    int ret = 0;
    if (!part.audioConverter || !SameSound(frame, part.audioConvertedFrom.Get())) {
        // A new shape of sound: the converter is set up for it.
        part.audioConformed.Reset(av_frame_alloc());
        part.audioConvertedFrom.Reset(av_frame_alloc());
        part.audioConverter.Reset(swr_alloc());
        out = part.audioConformed.Get();
        AVFrame* from = part.audioConvertedFrom.Get();
        if (!out || !from || !part.audioConverter) {
            *reason = "out of memory for the sound of " + part.name;
            return false;
        }
        out->sample_rate = shape->sample_rate;
        out->format = shape->format;
        from->sample_rate = frame->sample_rate;
        from->format = frame->format;
        ret = av_channel_layout_copy(&out->ch_layout, &shape->ch_layout);
        if (ret >= 0)
            ret = av_channel_layout_copy(&from->ch_layout, &frame->ch_layout);
        if (ret >= 0)
            ret = swr_config_frame(part.audioConverter.Get(), out, frame);
        if (ret >= 0)
            ret = swr_init(part.audioConverter.Get());
    }
    if (ret >= 0) {
        // The conformed frame keeps its shape; only its samples are new.
        av_frame_unref(out);
        out->sample_rate = shape->sample_rate;
        out->format = shape->format;
        ret = av_channel_layout_copy(&out->ch_layout, &shape->ch_layout);
    }
    if (ret >= 0)
        ret = swr_convert_frame(part.audioConverter.Get(), out, frame);
    if (ret < 0) {
        *reason = FormatUtf8("cannot convert the sound of %s from %d Hz, %d channels to %d Hz, %d channels: %s",
                             part.name.c_str(), frame->sample_rate, frame->ch_layout.nb_channels, shape->sample_rate,
                             shape->ch_layout.nb_channels, AvError(ret).c_str());
        return false;
    }
    out->pts = frame->pts;
    *fed = out;
    return true;
}
