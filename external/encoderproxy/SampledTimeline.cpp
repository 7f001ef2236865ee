#include "external/encoderproxy/SampledTimeline.h"

#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/TimelineReading.h"

#include <algorithm>
#include <vector>

namespace timeline {

namespace {

// Samples of a large file's clock: one per this many bytes, within bounds.
const int64_t kBytesPerSample = int64_t(8) << 20;
const int kFewestSamples = 48;
const int kMostSamples = 512;
// Packets read at a sample before it is given up, and the stamps that make it.
const int kPacketsPerSample = 400;
const int kStampsPerSample = 5;
// A stretch between two samples that holds a break is narrowed down to this
// size, then read whole.
const int64_t kNarrowBytes = int64_t(2) << 20;

// The clock at a byte position: the median of the first stamps read there,
// and where they were.
struct Sample {
    int64_t pos = -1;
    int64_t us = 0;
    int64_t earliest = 0;  // the earliest shown stamp read there
};

bool SampleAt(SourceReader& reader, int64_t pos, Sample* sample)
{
    AVFormatContext* ctx = reader.Main();
    if (reader.SeekPlace(pos, 0) < 0)
        return false;
    Packet packet;
    AVPacket* pkt = packet.Get();
    std::vector<int64_t> stamps;
    int64_t place = -1, earliest = INT64_MAX;
    for (int n = 0; pkt && n < kPacketsPerSample && int(stamps.size()) < kStampsPerSample; ++n) {
        if (Stopped(ctx) || reader.Read(pkt) < 0)
            break;
        const AVStream* st = ctx->streams[pkt->stream_index];
        const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (IsPictureOrSound(st) && ts != AV_NOPTS_VALUE) {
            stamps.push_back(ToUs(ts, st->time_base));
            const int64_t shown = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : ts;
            earliest = std::min(earliest, ToUs(shown, st->time_base));
            if (place < 0 && pkt->pos >= 0)
                place = pkt->pos;
        }
        av_packet_unref(pkt);
    }
    if (stamps.empty())
        return false;
    std::sort(stamps.begin(), stamps.end());
    sample->pos = place >= 0 ? place : pos;
    sample->us = stamps[stamps.size() / 2];
    sample->earliest = earliest;
    return true;
}

double Rate(const Sample& a, const Sample& b)
{
    const int64_t bytes = b.pos - a.pos;
    return bytes > 0 ? double(b.us - a.us) / double(bytes) : 0;
}

// Whether the clock between two samples breaks rather than runs: it goes
// back, or it runs far faster or slower than the file does around it.
bool Breaks(const Sample& a, const Sample& b, double slowest, double fastest)
{
    const int64_t elapsed = b.us - a.us;
    if (elapsed < -AV_TIME_BASE / 2)
        return true;
    const double rate = Rate(a, b);
    return (elapsed > SourceClock::kJumpUs && fastest > 0 && rate > 2 * fastest) || (slowest > 0 && rate < slowest / 2);
}

class SampleReader {
public:
    explicit SampleReader(SourceReader& reader) : m_reader(reader) {}

    // Narrows a break between two samples down, then reads that stretch
    // whole to find the jumps in it (relative shifts, in order).
    void Narrow(const Sample& a, const Sample& b, double slowest, double fastest, std::vector<SourceClock::Step>* found,
                int depth = 0)
    {
        if (b.pos - a.pos > kNarrowBytes && depth < 40) {
            Sample middle;
            if (SampleAt(m_reader, a.pos + (b.pos - a.pos) / 2, &middle) && middle.pos > a.pos && middle.pos < b.pos) {
                if (Breaks(a, middle, slowest, fastest))
                    Narrow(a, middle, slowest, fastest, found, depth + 1);
                if (Breaks(middle, b, slowest, fastest))
                    Narrow(middle, b, slowest, fastest, found, depth + 1);
                return;
            }
        }
        if (m_reader.SeekPlace(a.pos, 0) < 0)
            return;
        SourceClock clock(m_reader.Main());
        ReadOn(m_reader.Main(), clock, nullptr, b.pos, &m_reader);
        for (const SourceClock::Step& step : clock.Steps())
            found->push_back(step);
    }

private:
    SourceReader& m_reader;
};

}  // namespace

void ReadSamples(SourceFile& file, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    SourceReader source;
    source.Start(&file, ctx, tl->stretches, fileBytes, tl->patches);
    const int count =
        int(std::min<int64_t>(kMostSamples, std::max<int64_t>(kFewestSamples, fileBytes / kBytesPerSample)));
    const int64_t tailFrom = std::max<int64_t>(0, fileBytes - kTailBytes);
    std::vector<Sample> samples;
    for (int k = 0; k < count && !Stopped(ctx); ++k) {
        Sample sample;
        if (SampleAt(source, tailFrom / count * k, &sample) && (samples.empty() || sample.pos > samples.back().pos))
            samples.push_back(sample);
    }
    if (samples.empty() || source.SeekPlace(tailFrom, 0) < 0)
        return;
    SourceClock tail(ctx);
    ReadOn(ctx, tail, nullptr, -1, &source);
    Sample last;
    if (!SampleAt(source, tailFrom, &last) || last.pos <= samples.back().pos)
        last = samples.back();
    else
        samples.push_back(last);
    // The file's usual pace, and the breaks against the pace around them.
    std::vector<double> rates;
    for (size_t i = 0; i + 1 < samples.size(); ++i)
        rates.push_back(Rate(samples[i], samples[i + 1]));
    SampleReader reader(source);
    std::vector<SourceClock::Step> relative;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const double before = i > 0 ? rates[i - 1] : (i + 1 < rates.size() ? rates[i + 1] : 0);
        const double after = i + 1 < rates.size() ? rates[i + 1] : before;
        const double slowest = std::min(before, after), fastest = std::max(before, after);
        if (Breaks(samples[i], samples[i + 1], slowest > 0 ? slowest : 0, fastest > 0 ? fastest : 0))
            reader.Narrow(samples[i], samples[i + 1], slowest, fastest, &relative);
    }
    // The shifts found in stretches read apart add up; the tail's own come last.
    int64_t shift = 0;
    for (const SourceClock::Step& step : relative) {
        shift += step.shiftUs;
        tl->steps.push_back(SourceClock::Step{step.pos, step.rawUs, shift});
    }
    const int64_t beforeTail = shift;
    for (const SourceClock::Step& step : tail.Steps())
        tl->steps.push_back(SourceClock::Step{step.pos, step.rawUs, beforeTail + step.shiftUs});
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!IsPictureOrSound(st))
            continue;
        const SourceClock::Span* span = tail.SpanOf(int(i));
        tl->streams.push_back(SourceTimeline::Stream{int(i), span ? samples.front().earliest : AV_NOPTS_VALUE,
                                                     span ? span->end + beforeTail : AV_NOPTS_VALUE});
    }
    for (const Sample& s : samples)
        tl->points.push_back(SourceTimeline::Point{s.pos, s.us + tl->ShiftAt(s.pos), tl->ShiftAt(s.pos)});
    tl->originUs = samples.front().earliest;
    tl->damaged = tail.Damaged();
    tl->estimated = !tl->steps.empty();
    tl->how = SourceTimeline::How::Samples;
}

}  // namespace timeline
