// ConvertTask's sound set-up: the sound encoder's settings, the sound filters
// and the conversion of sound whose shape changes midway.
#include "external/encoderproxy/ConvertTaskPart.h"

#include <cstdlib>
#include <vector>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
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

// How far the sound may stray from its time stamps before it is put back:
// beyond a muxer's rounding of them, within what a viewer notices.
const double kSoundSlackSeconds = 0.02;
// How much sound is held back to lay the next piece's overlap over: more than
// an encoder's lead-in and padding together.
const double kSoundHoldSeconds = 0.1;
// The pieces silence owed for a long gap is given in (samples).
const int kSilencePiece = 8192;

// A frame's channel layout; one of no named order is the default layout of
// its channel count (stereo for two channels).
int ReadLayout(const AVFrame* frame, AVChannelLayout* layout)
{
    if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
        return av_channel_layout_copy(layout, &frame->ch_layout);
    av_channel_layout_default(layout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 2);
    return 0;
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
        *reason = Reason(kReasonNoAudioEncoder, {m_job.audioText, tried});
        return false;
    }
    if (avformat_query_codec(s.format, s.audioCodec->id, FF_COMPLIANCE_NORMAL) == 0) {
        *reason = Reason(kReasonFormatCannotHoldAudio, {m_job.formatText, s.audioCodec->name});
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
            *reason = Reason(kReasonCannotTakeLayout, {LayoutText(*pick), s.audioCodec->name, AvError(ret)});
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
        *reason = Reason(kReasonOutOfMemory);
        return false;
    }
    // No sound filter works in slices: threads of its own would only wait.
    part.audioGraph->nb_threads = 1;
    FilterChain chain(part.audioGraph.Get(), reason);
    std::string target = LayoutText(s.channelLayout);
    if (first) {
        AVStream* st = part.input->Context()->streams[part.audioStream];
        AVChannelLayout layout = {};
        int ret = ReadLayout(first, &layout);
        if (ret < 0) {
            *reason = Reason(kReasonCannotReadLayout, {part.name, AvError(ret)});
            return false;
        }
        // The filters take the output's channels: ConformSound mixes every
        // frame by its own layout, which a broadcast changes between
        // programmes (stereo, then a 5.1 film). A source of the output's
        // layout keeps its samples, a mixed one is mixed in floating point.
        const bool remix = av_channel_layout_compare(&layout, &s.channelLayout) != 0;
        av_channel_layout_uninit(&layout);
        part.audioShape.Reset(av_frame_alloc());
        if (!part.audioShape || (ret = av_channel_layout_copy(&part.audioShape->ch_layout, &s.channelLayout)) < 0) {
            *reason = Reason(kReasonOutOfMemory);
            return false;
        }
        part.audioShape->sample_rate = first->sample_rate;
        part.audioShape->format = remix ? AV_SAMPLE_FMT_FLTP : first->format;
        part.soundJoin.reset(new SoundJoin(st->time_base, first->sample_rate, kSoundSlackSeconds, kSoundHoldSeconds));
        // Sound that starts long after the part does is owed silence from
        // there; a short way the filters fill.
        part.soundJoin->StartAt(av_rescale_q(int64_t((part.edits && part.end > 0 ? part.start : 0) * AV_TIME_BASE),
                                             AV_TIME_BASE_Q, st->time_base));
        part.audioSource = chain.Create(
            "abuffer", FormatUtf8("time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", st->time_base.num,
                                  st->time_base.den, first->sample_rate,
                                  av_get_sample_fmt_name(AVSampleFormat(part.audioShape->format)), target.c_str()));
        if (!chain.Link(part.audioSource))
            return false;
        if (part.edits && part.end > 0) {
            if (!chain.Append("atrim", FormatUtf8("start=%.6f:end=%.6f", part.start, part.end)) ||
                !chain.Append("asetpts", FormatUtf8("PTS-%.6f/TB", part.start)))
                return false;
        }
        // The sound goes where its time stamps put it: silence fills a late
        // start or a gap, and sound whose time stamps overlap what came
        // before (a piece joined after another, which starts with its own
        // encoder's lead-in) loses the overlap, so that each piece keeps its
        // place beside its pictures. Smaller differences are a muxer's
        // rounding, which the sound rides out.
        if (!chain.Append("aresample", FormatUtf8("async=1:min_hard_comp=%.3f:first_pts=0", kSoundSlackSeconds)))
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
    // Silence made for a part without sound lasts its length. A source's
    // sound goes on as far as it does: where its picture is converted, the
    // silence after it reaches the picture's end as decoded (FillPartEnd), not a
    // length read before. A video's sound alone lasts as long as the
    // video's frames were read to reach.
    if (part.length > 0) {
        if (!first && !chain.Append("atrim", FormatUtf8("end=%.6f", part.length)))
            return false;
        if (first && !s.videoCodec && part.input->VideoStream() >= 0 &&
            !chain.Append("apad", FormatUtf8("whole_dur=%.6f", part.length)))
            return false;
    }
    part.audioSink = chain.Create("abuffersink", "");
    if (!chain.Link(part.audioSink))
        return false;
    int ret = avfilter_graph_config(part.audioGraph.Get(), nullptr);
    if (ret < 0) {
        *reason = Reason(kReasonCannotSetUpSoundFilters, {AvError(ret)});
        return false;
    }
    if (m_audioFrameSize > 0)
        av_buffersink_set_frame_size(part.audioSink, unsigned(m_audioFrameSize));
    part.audioEnded = false;
    return true;
}

bool ConvertTask::FeedSound(Part& part, const AVFrame* frame, std::string* reason)
{
    if (!part.soundJoin)
        return true;
    std::vector<AVFrame*> ready;
    int ret = 0;
    auto give = [&]() {
        for (AVFrame* out : ready) {
            if (ret >= 0)
                ret = av_buffersrc_add_frame(part.audioSource, out);
            av_frame_free(&out);
        }
        ready.clear();
    };
    if (frame) {
        ret = part.soundJoin->Add(frame, &ready);
        give();
    }
    // Silence owed for a long gap: a piece at a time, each taken through the
    // filters and written before the next is made, so that a sound silent
    // for an hour costs no more memory than one of a second.
    while (ret >= 0 && part.soundJoin->OwesSilence()) {
        if (!CheckControls())
            return true;  // the stop ends the task with what was written
        ret = part.soundJoin->Silence(kSilencePiece, &ready);
        give();
        if (ret >= 0 && (!PullFrames(part, false, reason) || !EmitQueued(part, false, reason)))
            return false;
    }
    if (!frame && ret >= 0) {
        part.soundJoin->Flush(&ready);
        give();
        if (part.soundJoin->LaidOver() > 0)
            m_replies->Log("%s holds pieces whose sound overlaps at the joins by %.3f s in all: it is laid over",
                           part.name.c_str(), double(part.soundJoin->LaidOver()) / part.audioShape->sample_rate);
    }
    if (ret < 0 && ret != AVERROR_EOF) {
        *reason = Reason(kReasonCannotFilter, {part.name, AvError(ret)});
        return false;
    }
    return true;
}

bool ConvertTask::NoteSoundShape(Part& part, const AVFrame* frame, std::string* reason)
{
    AVFrame* last = part.audioLast.Get();
    if (last && SameSound(frame, last))
        return true;
    if (last) {
        m_replies->Log("the sound of %s changes to %s at %d Hz at %.2f s", part.name.c_str(),
                       LayoutText(frame->ch_layout).c_str(), frame->sample_rate,
                       frame->pts * av_q2d(part.input->Context()->streams[part.audioStream]->time_base));
        av_channel_layout_uninit(&last->ch_layout);
    } else {
        part.audioLast.Reset(av_frame_alloc());
        last = part.audioLast.Get();
    }
    if (!last || av_channel_layout_copy(&last->ch_layout, &frame->ch_layout) < 0) {
        *reason = Reason(kReasonOutOfMemory);
        return false;
    }
    last->sample_rate = frame->sample_rate;
    last->format = frame->format;
    return true;
}

bool ConvertTask::ConformSound(Part& part, AVFrame* frame, AVFrame** fed, std::string* reason)
{
    const AVFrame* shape = part.audioShape.Get();
    if (!shape)
        return true;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        AVChannelLayout layout = {};
        ReadLayout(frame, &layout);
        av_channel_layout_uninit(&frame->ch_layout);
        frame->ch_layout = layout;
    }
    if (!NoteSoundShape(part, frame, reason))
        return false;
    if (SameSound(frame, shape))
        return true;
    AVFrame* out = part.audioConformed.Get();
    int ret = 0;
    if (!part.audioConverter || !SameSound(frame, part.audioConvertedFrom.Get())) {
        // A new shape of sound: the converter is set up for it, and mixes
        // its layout by the one rule.
        part.audioConformed.Reset(av_frame_alloc());
        part.audioConvertedFrom.Reset(av_frame_alloc());
        part.audioConverter.Reset(swr_alloc());
        out = part.audioConformed.Get();
        AVFrame* from = part.audioConvertedFrom.Get();
        if (!out || !from || !part.audioConverter) {
            *reason = Reason(kReasonOutOfMemory);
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
            ret = SetDownmix(part.audioConverter.Get());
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
        *reason = Reason(kReasonCannotConvertSound,
                         {part.name, std::to_string(frame->sample_rate), LayoutText(frame->ch_layout),
                          std::to_string(shape->sample_rate), LayoutText(shape->ch_layout), AvError(ret)});
        return false;
    }
    out->pts = frame->pts;
    *fed = out;
    return true;
}
