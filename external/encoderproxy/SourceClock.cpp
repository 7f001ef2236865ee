/*
 * Queues read packets while StampClock judges their stamps in microseconds, then hands each back
 * with its verdict applied in its stream's own time base. Push adds one packet to m_held and one
 * description to the rule, and Pop takes one from each, so the two are matched by order alone and
 * must be filled, emptied and restarted together. End has to follow the last Push for the packets
 * still waiting to be judged.
 */
#include "external/encoderproxy/SourceClock.h"

static_assert(StampClock::kNone == AV_NOPTS_VALUE, "no stamp is FFmpeg's");

namespace {

// A stamp in microseconds; one beyond all range stays beyond it (the rule
// takes it for damage) rather than passing for none.
int64_t StampUs(int64_t ts, AVRational tb)
{
    if (ts == AV_NOPTS_VALUE)
        return StampClock::kNone;
    const int64_t us = av_rescale_q(ts, tb, AV_TIME_BASE_Q);
    return us == AV_NOPTS_VALUE ? INT64_MAX : us;
}

}  // namespace

bool IsPictureStream(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool IsPictureOrSound(const AVStream* st)
{
    return IsPictureStream(st) || st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

SourceClock::SourceClock(const AVFormatContext* ctx) : m_ctx(ctx) {}

SourceClock::~SourceClock()
{
    // Frees the packets still held; the shift no longer matters.
    Restart(0);
}

void SourceClock::Restart(int64_t shiftUs)
{
    for (AVPacket*& held : m_held)
        av_packet_free(&held);
    m_held.clear();
    m_rule.Restart(shiftUs);
}

int SourceClock::Push(AVPacket* pkt)
{
    AVPacket* kept = av_packet_alloc();
    if (!kept)
        return AVERROR(ENOMEM);
    av_packet_move_ref(kept, pkt);
    if (kept->pos < 0)
        kept->pos = -1;
    StampClock::Packet packet;
    packet.stream = kept->stream_index;
    packet.pos = kept->pos;
    // A packet of an undeclared stream has no time base to convert by, but is still pushed so that
    // the order of verdicts holds.
    if (kept->stream_index >= 0 && unsigned(kept->stream_index) < m_ctx->nb_streams) {
        const AVStream* st = m_ctx->streams[kept->stream_index];
        packet.kind = IsPictureStream(st)                              ? StampClock::Kind::Picture
                      : st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? StampClock::Kind::Sound
                                                                       : StampClock::Kind::Other;
        packet.dts = StampUs(kept->dts, st->time_base);
        packet.pts = StampUs(kept->pts, st->time_base);
        const int64_t duration = kept->duration > 0 ? StampUs(kept->duration, st->time_base) : 0;
        // A duration beyond all range is passed on as unknown, not as an endless packet.
        packet.duration = duration == INT64_MAX ? 0 : duration;
    }
    m_held.push_back(kept);
    m_rule.Push(packet);
    return 0;
}

void SourceClock::End()
{
    m_rule.End();
}

bool SourceClock::Pop(AVPacket* pkt, int64_t* shiftUs)
{
    StampClock::Verdict verdict;
    // The queue is tested first, so that no verdict is taken without a packet to put it on.
    if (m_held.empty() || !m_rule.Pop(&verdict))
        return false;
    AVPacket* front = m_held.front();
    m_held.pop_front();
    av_packet_move_ref(pkt, front);
    av_packet_free(&front);
    // Cleared before the shift is applied: the tests below then leave a missing stamp missing.
    if (verdict.damaged)
        pkt->pts = pkt->dts = AV_NOPTS_VALUE;
    if (verdict.shownLost)
        pkt->pts = AV_NOPTS_VALUE;
    // Only a packet of a stream the file declares is moved or mended.
    const auto timeBase = [&] { return m_ctx->streams[pkt->stream_index]->time_base; };
    // A shift of 2000000 microseconds adds 180000 to the stamps of a stream timed in 1/90000.
    if (verdict.moved) {
        const int64_t by = av_rescale_q(verdict.shift, AV_TIME_BASE_Q, timeBase());
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts += by;
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts += by;
    }
    // A negative duration in the verdict leaves the packet its own.
    if (verdict.duration >= 0)
        pkt->duration = av_rescale_q(verdict.duration, AV_TIME_BASE_Q, timeBase());
    if (shiftUs)
        *shiftUs = verdict.shift;
    return true;
}
