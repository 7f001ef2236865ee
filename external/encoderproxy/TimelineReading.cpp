/*
 * Feeds packets through a SourceClock and moves what it found into a SourceTimeline. ReadOn pushes
 * each packet and drains those already judged; TakeClock then copies out the spans, steps and
 * damage.
 */
#include "external/encoderproxy/TimelineReading.h"

namespace timeline {

void Drain(SourceClock& clock, AVPacket* pkt, PointNotes* notes)
{
    int64_t shift = 0;
    while (clock.Pop(pkt, &shift)) {
        if (notes)
            notes->Note(pkt, shift);
        av_packet_unref(pkt);
    }
}

void ReadOn(AVFormatContext* ctx, SourceClock& clock, PointNotes* notes, int64_t untilPos, SourceReader* reader)
{
    Packet packet;
    AVPacket* pkt = packet.Get();
    if (!pkt)
        return;
    while (!Stopped(ctx) && (reader ? reader->Read(pkt) : av_read_frame(ctx, pkt)) >= 0) {
        // Worked out before Drain reuses pkt. The first packet past untilPos is still judged, and
        // an unknown place (-1) does not end the reading.
        const bool past = untilPos >= 0 && pkt->pos > untilPos;
        if (clock.Push(pkt) < 0)
            break;
        Drain(clock, pkt, notes);
        if (past)
            break;
    }
    // A stop, a failed read and the place reached all end here, so packets the clock still holds
    // are drained too.
    clock.End();
    Drain(clock, pkt, notes);
}

void TakeSpans(const AVFormatContext* ctx, const SourceClock& clock, SourceTimeline* tl)
{
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (!IsPictureOrSound(ctx->streams[i]))
            continue;
        const SourceClock::Span* span = clock.SpanOf(int(i));
        tl->streams.push_back(
            SourceTimeline::Stream{int(i), span ? span->first : AV_NOPTS_VALUE, span ? span->end : AV_NOPTS_VALUE});
    }
}

void TakeClock(const AVFormatContext* ctx, const SourceClock& clock, SourceTimeline::How how, SourceTimeline* tl)
{
    TakeSpans(ctx, clock, tl);
    tl->steps = clock.Steps();
    tl->damaged = clock.Damaged();
    // Streams without a span are skipped, or their missing time would become the origin.
    for (const SourceTimeline::Stream& s : tl->streams)
        if (s.first != AV_NOPTS_VALUE && (tl->originUs == AV_NOPTS_VALUE || s.first < tl->originUs))
            tl->originUs = s.first;
    tl->how = how;
}

}  // namespace timeline
