// The pieces every reader of a source's time line shares: a packet owned
// once, the stop asked between packets, the reading of packets through the
// one clock (SourceClock) with the seek points noted on the way, and what a
// clock that read the file found. Kept apart from the readers (by index, by
// samples, by the tail) so that each holds only its own way of reading and
// none copies these. Internal to those readers.
// Portable: FFmpeg only, no Win32.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <vector>

#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/SourceTimeline.h"

namespace timeline {

// Frames and time stamps rarely meet a stated length exactly.
const double kBackedMargin = 0.5;
// Seek points: one a second is plenty for a still or a trim.
const int64_t kPointEveryUs = AV_TIME_BASE;
// The end of a file that is read for its last frames by bytes.
const int64_t kTailBytes = int64_t(4) << 20;

inline int64_t ToUs(int64_t ts, AVRational tb)
{
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

class Packet {
public:
    Packet() : m_packet(av_packet_alloc()) {}
    ~Packet() { av_packet_free(&m_packet); }
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    AVPacket* Get() const { return m_packet; }
    explicit operator bool() const { return m_packet != nullptr; }

private:
    AVPacket* m_packet;
};

// Whether the reading is to end: the context's interrupt callback (a task
// stopped), asked between packets; FFmpeg's own reads of a file it opened ask
// it too, so that no one read holds a stop up.
inline bool Stopped(const AVFormatContext* ctx)
{
    return StopAsked(&ctx->interrupt_callback);
}

// Notes the judged packets: each stream's span comes from the clock; the
// points from the picture's key packets.
class PointNotes {
public:
    PointNotes(const AVFormatContext* ctx, std::vector<SourceTimeline::Point>* points) : m_ctx(ctx), m_points(points) {}
    void Note(const AVPacket* pkt, int64_t shift)
    {
        const AVStream* st = m_ctx->streams[pkt->stream_index];
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || !(pkt->flags & AV_PKT_FLAG_KEY) || pkt->pos < 0 ||
            ts == AV_NOPTS_VALUE)
            return;
        const int64_t us = ToUs(ts, st->time_base);
        if (!m_points->empty() && us < m_points->back().us + kPointEveryUs)
            return;
        m_points->push_back(SourceTimeline::Point{pkt->pos, us, shift});
    }

private:
    const AVFormatContext* m_ctx;
    std::vector<SourceTimeline::Point>* m_points;
};

// Frees what the clock has judged, noting its seek points where `notes` are
// kept.
void Drain(SourceClock& clock, AVPacket* pkt, PointNotes* notes);

// Reads from where the context (or the reader) stands to the end, through
// `clock`.
void ReadOn(AVFormatContext* ctx, SourceClock& clock, PointNotes* notes, int64_t untilPos = -1,
            SourceReader* reader = nullptr);

// Each picture and sound stream's span on the clock.
void TakeSpans(const AVFormatContext* ctx, const SourceClock& clock, SourceTimeline* tl);

// What a clock that read the file from its start found: each stream's span,
// the jumps, the damage, and the origin, the earliest frame.
void TakeClock(const AVFormatContext* ctx, const SourceClock& clock, SourceTimeline::How how, SourceTimeline* tl);

}  // namespace timeline
