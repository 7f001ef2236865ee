#include "external/encoderproxy/Mp4Timeline.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Fragments.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/TimelineReading.h"

#include <algorithm>
#include <map>
#include <set>

namespace timeline {

namespace {

// Hands listed packets to the clock as if they were read (`ctx`: the main
// context, whose streams and time bases they carry), and takes what it found.
// Nothing is taken where a stop ends it.
void ReadListed(AVFormatContext* ctx, const std::vector<IndexEntry>& entries, SourceTimeline* tl)
{
    SourceClock clock(ctx);
    std::vector<SourceTimeline::Point> points;
    PointNotes notes(ctx, &points);
    Packet packet;
    AVPacket* pkt = packet.Get();
    if (!pkt)
        return;
    for (size_t n = 0; n < entries.size(); ++n) {
        if (n % 4096 == 0 && Stopped(ctx))
            return;
        const IndexEntry& e = entries[n];
        pkt->stream_index = e.stream;
        pkt->dts = e.dts;
        pkt->pts = e.pts;
        pkt->duration = e.duration;
        pkt->pos = e.pos;
        pkt->flags = e.flags;
        if (clock.Push(pkt) < 0)
            return;
        Drain(clock, pkt, &notes);
    }
    clock.End();
    Drain(clock, pkt, &notes);
    tl->points = std::move(points);
    TakeClock(ctx, clock, SourceTimeline::How::Index, tl);
}

// Listed frames in the order a demuxer of fragments hands them out: of each
// stream's next, the one that lies first in the file, unless another's time
// comes more than a second before it. A stamp that leaps away from the frames
// around it is then judged as damage, as it is when the frames are read, and
// a stream written in fragments of its own after the other's is read beside
// it.
std::vector<IndexEntry> InReadingOrder(const std::vector<IndexEntry>& listed)
{
    std::map<int, std::vector<IndexEntry>> byStream;
    for (const IndexEntry& e : listed)
        byStream[e.stream].push_back(e);
    std::vector<std::pair<const std::vector<IndexEntry>*, size_t>> heads;
    for (auto& stream : byStream) {
        std::stable_sort(stream.second.begin(), stream.second.end(),
                         [](const IndexEntry& a, const IndexEntry& b) { return a.pos < b.pos; });
        heads.push_back({&stream.second, 0});
    }
    std::vector<IndexEntry> ordered;
    ordered.reserve(listed.size());
    while (ordered.size() < listed.size()) {
        const IndexEntry* best = nullptr;
        size_t* bestAt = nullptr;
        for (auto& head : heads) {
            if (head.second >= head.first->size())
                continue;
            const IndexEntry& e = (*head.first)[head.second];
            // (Apart by their magnitude: a damaged stamp may lie anywhere.)
            const uint64_t apart = !best              ? 0
                                   : e.us >= best->us ? uint64_t(e.us) - uint64_t(best->us)
                                                      : uint64_t(best->us) - uint64_t(e.us);
            const bool near = best && apart <= uint64_t(AV_TIME_BASE);
            if (!best || (near && e.pos < best->pos) || (!near && e.us < best->us)) {
                best = &e;
                bestAt = &head.second;
            }
        }
        if (!best)
            break;
        ordered.push_back(*best);
        ++*bestAt;
    }
    return ordered;
}

}  // namespace

std::vector<IndexEntry> IndexEntries(const AVFormatContext* ctx, int64_t fileBytes)
{
    std::vector<IndexEntry> entries;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        if (!IsPictureOrSound(st) || st->discard == AVDISCARD_ALL)
            continue;
        const int count = avformat_index_get_entries_count(st);
        std::vector<const AVIndexEntry*> kept;
        for (int n = 0; n < count; ++n) {
            const AVIndexEntry* e = avformat_index_get_entry(st, n);
            if (!e || (e->flags & AVINDEX_DISCARD_FRAME))
                continue;
            // A download cut off: its index still lists what is not there.
            if (fileBytes >= 0 && e->pos + e->size > fileBytes)
                break;
            kept.push_back(e);
        }
        if (kept.empty())
            continue;
        // Indexes hold decoding times, which run ahead of the shown ones by
        // the reordering delay: shown from the first frame's shown time.
        const int64_t delay = st->start_time != AV_NOPTS_VALUE ? st->start_time - kept.front()->timestamp : 0;
        // The last frame lasts as the frames usually do: an average would
        // share out any gap between parts over every frame.
        std::vector<int64_t> deltas;
        for (size_t n = 1; n < kept.size(); ++n)
            deltas.push_back(kept[n]->timestamp - kept[n - 1]->timestamp);
        const int64_t usual = Median(deltas);
        for (size_t n = 0; n < kept.size(); ++n) {
            const AVIndexEntry* e = kept[n];
            const int64_t duration = n + 1 < kept.size() ? kept[n + 1]->timestamp - e->timestamp : usual;
            entries.push_back(
                IndexEntry{e->pos, int(i), e->timestamp, e->timestamp + delay, std::max<int64_t>(duration, 0),
                           (e->flags & AVINDEX_KEYFRAME) ? AV_PKT_FLAG_KEY : 0, ToUs(e->timestamp, st->time_base)});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.us < b.us || (a.us == b.us && a.pos < b.pos);
    });
    return entries;
}

void ReadIndex(AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    ReadListed(ctx, IndexEntries(ctx, fileBytes), tl);
}

std::vector<IndexEntry> FragmentEntries(const Mp4Walk& walk, const AVFormatContext* ctx, int64_t start, int64_t end)
{
    std::vector<IndexEntry> entries;
    std::vector<FragmentFrame> listed;
    int64_t firstFragment = -1;
    if (!ListFragmentFrames(walk, start, end, &listed, &firstFragment, &ctx->interrupt_callback))
        return entries;
    // Each stream's frames: the movie box's, then the fragments'.
    std::map<int, std::vector<FragmentFrame>> frames;
    std::map<uint32_t, int> streamOf;
    std::set<uint32_t> tracks;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        tracks.insert(uint32_t(st->id));
        if (!IsPictureOrSound(st) || st->discard == AVDISCARD_ALL)
            continue;
        streamOf[uint32_t(st->id)] = int(i);
        std::vector<FragmentFrame>& own = frames[int(i)];
        const int count = avformat_index_get_entries_count(st);
        for (int n = 0; n < count; ++n) {
            const AVIndexEntry* e = avformat_index_get_entry(st, n);
            if (e && !(e->flags & AVINDEX_DISCARD_FRAME) && start + e->pos < firstFragment)
                own.push_back(FragmentFrame{uint32_t(st->id), e->timestamp, -1, start + e->pos, e->size,
                                            (e->flags & AVINDEX_KEYFRAME) != 0});
        }
    }
    // A fragment of a track the movie box has not, or one that does not
    // follow on from the movie box's frames, is damaged: the demuxer's
    // reading of it is the one to trust.
    std::map<int, size_t> inMovie;
    for (const auto& stream : frames)
        inMovie[stream.first] = stream.second.size();
    for (const FragmentFrame& f : listed) {
        const auto stream = streamOf.find(f.track);
        if (stream != streamOf.end()) {
            frames[stream->second].push_back(f);
            continue;
        }
        if (!tracks.count(f.track))
            return entries;
    }
    for (const auto& stream : frames) {
        const size_t movie = inMovie[stream.first];
        if (movie < 2 || movie >= stream.second.size())
            continue;
        std::vector<int64_t> deltas;
        for (size_t n = 1; n < movie; ++n)
            deltas.push_back(stream.second[n].dts - stream.second[n - 1].dts);
        const int64_t after = stream.second[movie].dts - stream.second[movie - 1].dts;
        if (after <= 0 || after > 2 * Median(deltas))
            return entries;
    }
    for (auto& stream : frames) {
        const AVStream* st = ctx->streams[stream.first];
        const AVCodecParameters* par = st->codecpar;
        std::vector<FragmentFrame>& own = stream.second;
        // Shown from the first frame's shown time, as an index is.
        const int64_t delay = own.empty() || st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time - own.front().dts;
        for (size_t n = 0; n < own.size(); ++n) {
            const FragmentFrame& f = own[n];
            // A download cut off: its last fragment lists what is not there
            // (a frame cut short is read, as far as it goes).
            if (f.pos >= end)
                continue;
            // A sound frame lasts its samples, as its parser tells the
            // demuxer, whatever its header says; the movie box's frames last
            // until the next.
            int64_t duration = f.duration;
            if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->frame_size > 0 && par->sample_rate > 0)
                duration = av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, st->time_base);
            else if (duration < 0)
                duration = n + 1 < own.size() ? own[n + 1].dts - f.dts : 0;
            entries.push_back(IndexEntry{f.pos - start, stream.first, f.dts, f.dts + delay,
                                         std::max<int64_t>(duration, 0), f.key ? AV_PKT_FLAG_KEY : 0,
                                         ToUs(f.dts, st->time_base)});
        }
    }
    return InReadingOrder(entries);
}

bool ReadFragments(const Mp4Walk& walk, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    const std::vector<IndexEntry> entries = FragmentEntries(walk, ctx, 0, fileBytes);
    if (entries.empty())
        return false;
    ReadListed(ctx, entries, tl);
    return true;
}

bool ReadStretchIndexes(SourceReader& reader, AVFormatContext* ctx, int64_t fileBytes, const ListedEntries& listed,
                        SourceTimeline* tl)
{
    std::vector<IndexEntry> all;
    for (size_t n = 0; n < reader.Stretches(); ++n) {
        AVFormatContext* stretch = nullptr;
        int64_t start = 0;
        const std::map<int, int>* toMain = nullptr;
        if (Stopped(ctx))
            return true;
        if (!reader.OpenedStretch(n, &stretch, &start, &toMain))
            return false;
        const int64_t end = n + 1 < reader.Stretches() ? tl->stretches[n] : fileBytes;
        const std::vector<IndexEntry> own = listed(stretch, start, end);
        if (own.empty())
            return false;
        for (IndexEntry e : own) {
            const auto main = toMain->find(e.stream);
            if (main == toMain->end())
                continue;
            const AVRational from = stretch->streams[e.stream]->time_base;
            const AVRational to = ctx->streams[main->second]->time_base;
            e.stream = main->second;
            e.dts = av_rescale_q(e.dts, from, to);
            e.pts = av_rescale_q(e.pts, from, to);
            e.duration = av_rescale_q(e.duration, from, to);
            e.pos += start;
            all.push_back(e);
        }
    }
    ReadListed(ctx, all, tl);
    return true;
}

}  // namespace timeline
