#include "external/encoderproxy/SourceLength.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frames and time stamps rarely meet a stated length exactly.
const double kBackedMargin = 0.5;
// Samples of a large file whose clock may jump.
const int kClockSamples = 48;
// Packets read at a sample before it is given up (a stretch without the
// stream's time stamps).
const int kPacketsPerSample = 400;
// The tail of a large file that is read for its last frames.
const int64_t kTailBytes = 4 << 20;
// A file that states no length is read whole up to this size to find one.
const int64_t kUnstatedScanBytes = int64_t(1) << 30;

class Packet {
public:
    Packet() : m_packet(av_packet_alloc()) {}
    ~Packet() { av_packet_free(&m_packet); }
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    AVPacket* Get() const { return m_packet; }

private:
    AVPacket* m_packet;
};

bool Counts(const std::vector<int>& streams, int stream)
{
    return std::find(streams.begin(), streams.end(), stream) != streams.end();
}

int64_t ToUs(int64_t ts, AVRational tb)
{
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

// What a read from where the context stands to the end (or a read error)
// found: where its first packet lay, and the latest end of a frame, jumps
// bridged when asked.
struct Span {
    ClockSample first = {-1, 0};
    int64_t end = AV_NOPTS_VALUE;
    int jumps = 0;
};

Span ReadToEnd(AVFormatContext* ctx, const std::vector<int>& streams, bool bridged)
{
    Span span;
    Packet packet;
    AVPacket* pkt = packet.Get();
    if (!pkt)
        return span;
    ClockBridge bridge;
    while (av_read_frame(ctx, pkt) >= 0) {
        const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (Counts(streams, pkt->stream_index) && dts != AV_NOPTS_VALUE) {
            const AVRational tb = ctx->streams[pkt->stream_index]->time_base;
            const int64_t duration = pkt->duration > 0 ? ToUs(pkt->duration, tb) : 0;
            const int64_t shift = bridged ? bridge.Take(pkt->stream_index, ToUs(dts, tb), duration) : 0;
            const int64_t end = ToUs(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : dts, tb) + shift + duration;
            span.end = span.end == AV_NOPTS_VALUE ? end : std::max(span.end, end);
            // Where the first stream's first packet lay, as SampleAt finds it.
            if (span.first.pos < 0 && pkt->pos >= 0 && pkt->stream_index == streams[0])
                span.first = {pkt->pos, ToUs(dts, tb) / double(AV_TIME_BASE)};
        }
        av_packet_unref(pkt);
    }
    span.jumps = bridge.Jumps();
    return span;
}

// The first time stamp of `stream` from a byte position on.
bool SampleAt(AVFormatContext* ctx, int stream, int64_t pos, ClockSample* sample)
{
    if (av_seek_frame(ctx, -1, pos, AVSEEK_FLAG_BYTE) < 0)
        return false;
    Packet packet;
    AVPacket* pkt = packet.Get();
    for (int n = 0; pkt && n < kPacketsPerSample && av_read_frame(ctx, pkt) >= 0; ++n) {
        const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (pkt->stream_index == stream && dts != AV_NOPTS_VALUE) {
            sample->pos = pkt->pos >= 0 ? pkt->pos : pos;
            sample->seconds = ToUs(dts, ctx->streams[stream]->time_base) / double(AV_TIME_BASE);
            av_packet_unref(pkt);
            return true;
        }
        av_packet_unref(pkt);
    }
    return false;
}

// Formats whose index lists every frame with its place in the file.
bool IndexListsEveryFrame(const AVFormatContext* ctx)
{
    const char* name = ctx->iformat->name;
    return std::strcmp(name, "avi") == 0 || std::strcmp(name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

// The end of the last indexed frame of `stream` that lies wholly inside the
// file.
int64_t IndexEnd(AVFormatContext* ctx, int stream, int64_t fileBytes)
{
    AVStream* st = ctx->streams[stream];
    const int count = avformat_index_get_entries_count(st);
    for (int i = count - 1; i >= 0; --i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (!e || e->pos + e->size > fileBytes)
            continue;
        // A frame lasts until the next one starts; the last one, as long as the average.
        int64_t length = 0;
        if (const AVIndexEntry* next = i + 1 < count ? avformat_index_get_entry(st, i + 1) : nullptr)
            length = next->timestamp - e->timestamp;
        else if (const AVIndexEntry* first = count > 1 ? avformat_index_get_entry(st, 0) : nullptr)
            length = (e->timestamp - first->timestamp) / (count - 1);
        int64_t end = e->timestamp + std::max<int64_t>(length, 0);
        // Indexes hold decoding times, which run ahead of the shown ones by
        // the reordering delay: counted from the first frame's shown time.
        const AVIndexEntry* first = avformat_index_get_entry(st, 0);
        if (first && st->start_time != AV_NOPTS_VALUE)
            end += st->start_time - first->timestamp;
        return ToUs(end, st->time_base);
    }
    return AV_NOPTS_VALUE;
}

}  // namespace

int64_t ClockBridge::Take(int stream, int64_t dtsUs, int64_t durationUs)
{
    int64_t t = dtsUs + m_shift;
    auto it = m_streams.find(stream);
    if (it != m_streams.end()) {
        const int64_t delta = t - it->second.next;
        if (delta > kJumpUs || delta < -kJumpUs || t + AV_TIME_BASE / 10 < it->second.latest) {
            m_shift -= delta;
            t -= delta;
            ++m_jumps;
        }
        it->second.latest = std::max(it->second.latest, t);
        it->second.next = t + std::max<int64_t>(durationUs, 0);
    } else {
        m_streams[stream] = Due{t + std::max<int64_t>(durationUs, 0), t};
    }
    return m_shift;
}

int64_t ClockBridge::Bridge(const AVFormatContext* ctx, AVPacket* pkt)
{
    const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (dts == AV_NOPTS_VALUE)
        return m_shift;
    const AVRational tb = ctx->streams[pkt->stream_index]->time_base;
    const int64_t duration = pkt->duration > 0 ? ToUs(pkt->duration, tb) : 0;
    const int64_t shift = Take(pkt->stream_index, ToUs(dts, tb), duration);
    const int64_t by = av_rescale_q(shift, AV_TIME_BASE_Q, tb);
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts += by;
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts += by;
    return shift;
}

DecodeFromKeyBefore::DecodeFromKeyBefore(int64_t target, AVRational timeBase)
    : m_target(target), m_from(target - av_rescale_q(10 * int64_t(AV_TIME_BASE), AV_TIME_BASE_Q, timeBase))
{}

bool DecodeFromKeyBefore::Take(const AVPacket* packet)
{
    if (m_started)
        return true;
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE || ts < m_from)
        return false;
    m_started = (packet->flags & AV_PKT_FLAG_KEY) || ts >= m_target;
    return m_started;
}

double LengthFromSamples(const std::vector<ClockSample>& samples)
{
    std::vector<double> rates;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const double bytes = double(samples[i + 1].pos - samples[i].pos);
        const double seconds = samples[i + 1].seconds - samples[i].seconds;
        if (bytes > 0 && seconds > 0)
            rates.push_back(bytes / seconds);
    }
    if (rates.empty())
        return 0;
    std::nth_element(rates.begin(), rates.begin() + rates.size() / 2, rates.end());
    const double rate = rates[rates.size() / 2];
    double length = 0;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const double byBytes = double(samples[i + 1].pos - samples[i].pos) / rate;
        const double byClock = samples[i + 1].seconds - samples[i].seconds;
        // A second of slack: samples close together meet a packet's worth apart.
        const bool agree = byClock >= 0 && byClock <= 2 * byBytes + 1 && byClock >= byBytes / 2 - 1;
        length += agree ? byClock : byBytes;
    }
    return length;
}

double SourceLength::Length() const
{
    if (!measured)
        return stated;
    if (stated <= 0 || jumps > 0 || read < stated - kBackedMargin)
        return read;
    return stated;
}

bool SourceLength::Backed() const
{
    return measured && read > 0 && (stated <= 0 || jumps > 0 || read >= stated - kBackedMargin);
}

SourceLength MeasureSourceLength(AVFormatContext* ctx, const std::vector<int>& streams, int64_t originUs, double stated,
                                 int64_t fileBytes, int64_t scanBytes)
{
    SourceLength length;
    length.stated = stated;
    if (streams.empty())
        return length;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard = Counts(streams, int(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const bool jumps = (ctx->iformat->flags & AVFMT_TS_DISCONT) != 0;
    const bool seekable = ctx->pb && (ctx->pb->seekable & AVIO_SEEKABLE_NORMAL);
    const bool byteSeeks = seekable && !(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK);
    const int64_t wholeLimit = stated > 0 ? scanBytes : std::max(scanBytes, kUnstatedScanBytes);
    const int64_t tailFrom = std::max<int64_t>(0, fileBytes - kTailBytes);
    int64_t end = AV_NOPTS_VALUE;
    if (fileBytes >= 0 && fileBytes <= wholeLimit) {
        const Span span = ReadToEnd(ctx, streams, jumps);
        end = span.end;
        length.everyFrame = true;
        length.jumps = span.jumps;
    } else if (jumps && byteSeeks) {
        // Samples of the clock over the file, and its tail read whole.
        std::vector<ClockSample> samples;
        ClockSample sample;
        for (int k = 0; k < kClockSamples; ++k)
            if (SampleAt(ctx, streams[0], fileBytes / kClockSamples * k, &sample) &&
                (samples.empty() || sample.pos > samples.back().pos))
                samples.push_back(sample);
        const Span tail =
            av_seek_frame(ctx, -1, tailFrom, AVSEEK_FLAG_BYTE) >= 0 ? ReadToEnd(ctx, streams, true) : Span();
        if (tail.end != AV_NOPTS_VALUE && tail.first.pos >= 0) {
            while (!samples.empty() && samples.back().pos >= tail.first.pos)
                samples.pop_back();
            samples.push_back(tail.first);
            samples.push_back({fileBytes, tail.first.seconds +
                                              (tail.end - tail.first.seconds * AV_TIME_BASE) / double(AV_TIME_BASE)});
            const double seconds = LengthFromSamples(samples);
            // The first sample lies at the file's start, at its origin.
            if (seconds > 0)
                end = originUs + int64_t(seconds * AV_TIME_BASE);
            if (tail.jumps > 0 || std::abs(seconds - (samples.back().seconds - samples.front().seconds)) > 1) {
                length.jumps = std::max(tail.jumps, 1);
                length.estimated = samples.size() > 2;
            }
        }
    } else if (seekable && IndexListsEveryFrame(ctx)) {
        // The first stream's: an AVI's sound is indexed in bytes, not in its time base.
        end = IndexEnd(ctx, streams[0], fileBytes);
    } else if (byteSeeks && av_seek_frame(ctx, -1, tailFrom, AVSEEK_FLAG_BYTE) >= 0) {
        end = ReadToEnd(ctx, streams, false).end;
    }
    if (end != AV_NOPTS_VALUE && end > originUs) {
        length.measured = true;
        length.read = (end - originUs) / double(AV_TIME_BASE);
    }
    return length;
}
