#include "external/encoderproxy/DecodedEnd.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>

#include "external/encoderproxy/TailTimeline.h"
#include "external/encoderproxy/TimelineReading.h"

namespace timeline {

namespace {

// The last seconds decoded: more than the longest packet (Musepack's of 64
// frames last 1.7 s at 44.1 kHz).
const int64_t kDecodedUs = 5 * int64_t(AV_TIME_BASE);
// Packets' lengths this close to what they decode to are believed: a
// decoder's delay and an MP3's or AAC's padding stay within it.
const int64_t kBelievedUs = AV_TIME_BASE / 10;
// Packets read at most: thousands of seconds of the shortest frames.
const int kMostPackets = 20000;

struct DecoderOwner {
    AVCodecContext* dec = nullptr;
    ~DecoderOwner() { avcodec_free_context(&dec); }
};

struct FrameOwner {
    AVFrame* frame = av_frame_alloc();
    ~FrameOwner() { av_frame_free(&frame); }
};

// Where the frames the decoder has ready end (microseconds): a frame without
// a stamp follows the one before it, and the first from where the decoding
// began (a decoder that takes a packet in parts stamps only its first part).
void TakeFrames(AVCodecContext* dec, AVFrame* frame, AVRational timeBase, int64_t* end)
{
    while (avcodec_receive_frame(dec, frame) >= 0) {
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : dec->sample_rate;
        if (rate > 0) {
            const int64_t at = frame->pts != AV_NOPTS_VALUE ? ToUs(frame->pts, timeBase) : *end;
            if (at != AV_NOPTS_VALUE)
                *end = at + av_rescale(frame->nb_samples, AV_TIME_BASE, rate);
        }
        av_frame_unref(frame);
    }
}

}  // namespace

void MendDecodedEnd(AVFormatContext* ctx, SourceTimeline* tl)
{
    const int stream = SoleSound(ctx);
    if (stream < 0 || !tl->Measured() || !tl->steps.empty() || !tl->stretches.empty())
        return;
    AVStream* st = ctx->streams[stream];
    if (av_get_exact_bits_per_sample(st->codecpar->codec_id) > 0)
        return;
    SourceTimeline::Stream* measured = nullptr;
    for (SourceTimeline::Stream& s : tl->streams)
        if (s.index == stream && s.end != AV_NOPTS_VALUE)
            measured = &s;
    const AVCodec* codec = measured ? avcodec_find_decoder(st->codecpar->codec_id) : nullptr;
    DecoderOwner decoder;
    decoder.dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVCodecContext* dec = decoder.dec;
    if (!dec || avcodec_parameters_to_context(dec, st->codecpar) < 0) {
        return;
    }
    dec->pkt_timebase = st->time_base;
    if (avcodec_open2(dec, codec, nullptr) < 0) {
        return;
    }
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t target = std::max(start, av_rescale_q(measured->end - kDecodedUs, AV_TIME_BASE_Q, st->time_base));
    if (avformat_seek_file(ctx, stream, INT64_MIN, target, target, 0) < 0) {
        return;
    }
    // Both ends are read from the same packets, stamped alike however the
    // seek placed them: their difference is the packets' lengths' error.
    int64_t packetsEnd = AV_NOPTS_VALUE, decodedEnd = AV_NOPTS_VALUE;
    Packet packet;
    FrameOwner owner;
    AVPacket* pkt = packet.Get();
    if (!pkt || !owner.frame)
        return;
    for (int n = 0; n < kMostPackets && !Stopped(ctx) && av_read_frame(ctx, pkt) >= 0; ++n) {
        if (pkt->stream_index == stream) {
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (ts != AV_NOPTS_VALUE && decodedEnd == AV_NOPTS_VALUE)
                decodedEnd = ToUs(ts, st->time_base);
            if (ts != AV_NOPTS_VALUE)
                packetsEnd = std::max(packetsEnd == AV_NOPTS_VALUE ? INT64_MIN : packetsEnd,
                                      ToUs(ts + std::max<int64_t>(pkt->duration, 0), st->time_base));
            // A packet the decoder refuses is skipped, as in the conversion.
            avcodec_send_packet(dec, pkt);
            TakeFrames(dec, owner.frame, st->time_base, &decodedEnd);
        }
        av_packet_unref(pkt);
    }
    if (Stopped(ctx))
        return;
    avcodec_send_packet(dec, nullptr);
    TakeFrames(dec, owner.frame, st->time_base, &decodedEnd);
    if (packetsEnd == AV_NOPTS_VALUE || decodedEnd == AV_NOPTS_VALUE)
        return;
    const int64_t error = decodedEnd - packetsEnd;
    if (std::llabs(error) > kBelievedUs)
        measured->end += error;
}

}  // namespace timeline
