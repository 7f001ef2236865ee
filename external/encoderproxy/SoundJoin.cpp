#include "external/encoderproxy/SoundJoin.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Adds `count` values of `from` to `to`; integers saturate.
template <class T, class Wide>
void AddValues(uint8_t* to, const uint8_t* from, int count)
{
    T* out = reinterpret_cast<T*>(to);
    const T* in = reinterpret_cast<const T*>(from);
    for (int i = 0; i < count; ++i) {
        const Wide sum = Wide(out[i]) + Wide(in[i]);
        out[i] =
            T(std::min<Wide>(std::max<Wide>(sum, std::numeric_limits<T>::lowest()), std::numeric_limits<T>::max()));
    }
}

void AddUnsigned8(uint8_t* to, const uint8_t* from, int count)
{
    for (int i = 0; i < count; ++i)
        to[i] = uint8_t(std::min(std::max(int(to[i]) + int(from[i]) - 128, 0), 255));
}

}  // namespace

SoundJoin::SoundJoin(AVRational timeBase, int sampleRate, double slackSeconds, double holdSeconds, double driftSeconds)
    : m_timeBase(timeBase), m_rate(sampleRate), m_slack(std::llround(slackSeconds * sampleRate)),
      m_hold(std::llround(holdSeconds * sampleRate)), m_drift(std::llround(driftSeconds * sampleRate))
{}

SoundJoin::~SoundJoin()
{
    for (AVFrame* frame : m_held)
        av_frame_free(&frame);
    av_frame_free(&m_waiting);
    av_frame_free(&m_shape);
}

void SoundJoin::StartAt(int64_t pts)
{
    m_hasStart = true;
    m_startAt = av_rescale_q(pts, m_timeBase, AVRational{1, m_rate});
}

int SoundJoin::Add(const AVFrame* frame, std::vector<AVFrame*>* ready)
{
    const AVRational samples = {1, m_rate};
    const int64_t start = frame->pts == AV_NOPTS_VALUE ? m_end : av_rescale_q(frame->pts, m_timeBase, samples);
    if (!m_shape && !(m_shape = av_frame_alloc()))
        return AVERROR(ENOMEM);
    if (m_shape->format != frame->format || m_shape->sample_rate != frame->sample_rate ||
        av_channel_layout_compare(&m_shape->ch_layout, &frame->ch_layout) != 0) {
        av_channel_layout_uninit(&m_shape->ch_layout);
        m_shape->format = frame->format;
        m_shape->sample_rate = frame->sample_rate;
        if (av_channel_layout_copy(&m_shape->ch_layout, &frame->ch_layout) < 0)
            return AVERROR(ENOMEM);
    }
    if (!m_started) {
        m_started = true;
        // The first frame is taken at its stamp: a short way after the start
        // the filters fill, a long one is owed as silence.
        m_end = start;
        if (m_hasStart && start - m_startAt > m_rate) {
            m_end = m_startAt;
            return Place(frame, start, true, ready);
        }
    }
    if (m_waiting) {
        // The step holds when this frame follows the one that stepped.
        AVFrame* waited = m_waiting;
        m_waiting = nullptr;
        const int64_t follows = m_waitingStart + waited->nb_samples;
        const bool holds = start - follows <= m_slack && follows - start <= m_slack;
        // A stamp that strayed for one frame is ridden out and forgotten.
        const int64_t deviation = m_deviation;
        const int ret = Place(waited, m_waitingStart, holds, ready);
        if (!holds)
            m_deviation = deviation;
        av_frame_free(&waited);
        if (ret < 0)
            return ret;
    }
    const int64_t deviation = start - m_end;
    // An overlap being laid over goes on to its end, over as many frames as
    // it spans.
    if (m_laying && deviation < 0)
        return Place(frame, start, true, ready);
    if (deviation - m_deviation > m_slack || m_deviation - deviation > m_slack) {
        m_waiting = av_frame_clone(frame);
        m_waitingStart = start;
        return m_waiting ? 0 : AVERROR(ENOMEM);
    }
    return Place(frame, start, deviation > m_drift || -deviation > m_drift, ready);
}

int SoundJoin::Place(const AVFrame* frame, int64_t start, bool steps, std::vector<AVFrame*>* ready)
{
    const AVRational samples = {1, m_rate};
    const int64_t overlap = steps ? m_end - start : 0;
    int64_t laid = 0;
    m_laying = overlap > 0 && (m_laying || overlap > m_slack);
    if (m_laying && overlap <= m_heldSamples &&
        LayOver(frame, int(std::min<int64_t>(overlap, frame->nb_samples)), overlap))
        laid = std::min<int64_t>(overlap, frame->nb_samples);
    if (laid == 0 && (overlap > m_slack || overlap < -m_slack)) {
        // A gap, or an overlap it cannot lay over: the filters fill or drop
        // it, and the sound goes on from this frame's place. What is held
        // lies before that break, out of reach of any later overlap. A gap
        // of more than a second is owed as silence, a piece at a time (a
        // second gap while one is owed is left to the filters).
        if (m_silence == 0) {
            ready->insert(ready->end(), m_held.begin(), m_held.end());
            m_held.clear();
            m_heldSamples = 0;
        }
        if (-overlap > m_rate && m_silence == 0) {
            m_silence = -overlap;
            m_silenceAt = m_end;
        }
        m_end = start;
        m_laying = false;
    }
    m_laidOver += laid;
    // Where the next frame's stamp lies off the line, if it follows this one.
    m_deviation = start + frame->nb_samples - (m_end + frame->nb_samples - laid);
    if (laid >= frame->nb_samples)
        return 0;
    AVFrame* kept = av_frame_alloc();
    if (!kept)
        return AVERROR(ENOMEM);
    int ret = 0;
    if (laid == 0) {
        // Ridden out, or taken at its stamp: it follows on where the sound
        // stands.
        ret = av_frame_ref(kept, frame);
        kept->pts = av_rescale_q(m_end, samples, m_timeBase);
    } else {
        // The rest of the frame, from where the held sound ends.
        kept->format = frame->format;
        kept->sample_rate = frame->sample_rate;
        kept->nb_samples = frame->nb_samples - int(laid);
        ret = av_channel_layout_copy(&kept->ch_layout, &frame->ch_layout);
        if (ret >= 0)
            ret = av_frame_get_buffer(kept, 0);
        if (ret >= 0)
            ret = av_samples_copy(kept->extended_data, frame->extended_data, 0, int(laid), kept->nb_samples,
                                  frame->ch_layout.nb_channels, AVSampleFormat(frame->format));
        if (ret >= 0)
            ret = av_frame_copy_props(kept, frame);
        kept->pts = av_rescale_q(m_end, samples, m_timeBase);
    }
    if (ret < 0) {
        av_frame_free(&kept);
        return ret;
    }
    m_end += kept->nb_samples;
    m_held.push_back(kept);
    m_heldSamples += kept->nb_samples;
    // Frames wholly before the last `hold` samples are out of reach; none
    // go before the silence owed ahead of them.
    while (m_silence == 0 && !m_held.empty() && m_heldSamples - m_held.front()->nb_samples >= m_hold) {
        m_heldSamples -= m_held.front()->nb_samples;
        ready->push_back(m_held.front());
        m_held.pop_front();
    }
    return 0;
}

int SoundJoin::Silence(int samples, std::vector<AVFrame*>* ready)
{
    if (m_silence <= 0 || !m_shape)
        return 0;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return AVERROR(ENOMEM);
    frame->format = m_shape->format;
    frame->sample_rate = m_shape->sample_rate;
    frame->nb_samples = int(std::min<int64_t>(samples, m_silence));
    int ret = av_channel_layout_copy(&frame->ch_layout, &m_shape->ch_layout);
    if (ret >= 0)
        ret = av_frame_get_buffer(frame, 0);
    if (ret >= 0)
        ret = av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, frame->ch_layout.nb_channels,
                                     AVSampleFormat(frame->format));
    if (ret < 0) {
        av_frame_free(&frame);
        return ret;
    }
    frame->pts = av_rescale_q(m_silenceAt, AVRational{1, m_rate}, m_timeBase);
    m_silenceAt += frame->nb_samples;
    m_silence -= frame->nb_samples;
    ready->push_back(frame);
    return 0;
}

void SoundJoin::Flush(std::vector<AVFrame*>* ready)
{
    // A last frame whose stamp stepped has no frame after it to tell: it
    // follows on.
    if (m_waiting) {
        AVFrame* waited = m_waiting;
        m_waiting = nullptr;
        Place(waited, m_waitingStart, false, ready);
        av_frame_free(&waited);
    }
    ready->insert(ready->end(), m_held.begin(), m_held.end());
    m_held.clear();
    m_heldSamples = 0;
}

bool SoundJoin::LayOver(const AVFrame* from, int count, int64_t back)
{
    const AVSampleFormat format = AVSampleFormat(from->format);
    const int bytes = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = from->ch_layout.nb_channels;
    void (*add)(uint8_t*, const uint8_t*, int) = nullptr;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: add = AddUnsigned8; break;
    case AV_SAMPLE_FMT_S16: add = AddValues<int16_t, int32_t>; break;
    case AV_SAMPLE_FMT_S32: add = AddValues<int32_t, int64_t>; break;
    case AV_SAMPLE_FMT_FLT: add = AddValues<float, float>; break;
    case AV_SAMPLE_FMT_DBL: add = AddValues<double, double>; break;
    default: return false;
    }
    // The held frames that the overlap reaches, from the one it starts in.
    int fromAt = 0;
    int64_t skip = m_heldSamples - back;  // held samples before the overlap
    for (AVFrame* held : m_held) {
        if (count <= 0)
            break;
        if (skip >= held->nb_samples) {
            skip -= held->nb_samples;
            continue;
        }
        if (av_frame_make_writable(held) < 0)
            return false;
        const int n = int(std::min<int64_t>(count, held->nb_samples - skip));
        const int planes = planar ? channels : 1;
        const int values = planar ? n : n * channels;
        const int step = bytes * (planar ? 1 : channels);
        for (int p = 0; p < planes; ++p)
            add(held->extended_data[p] + skip * step, from->extended_data[p] + int64_t(fromAt) * step, values);
        fromAt += n;
        count -= n;
        skip = 0;
    }
    return true;
}
