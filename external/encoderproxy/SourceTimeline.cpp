#include "external/encoderproxy/SourceTimeline.h"

#include "external/encoderproxy/AviRepairs.h"
#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/MatroskaTail.h"
#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/Mp4Fragments.h"
#include "external/encoderproxy/SourceReader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

namespace {

// Frames and time stamps rarely meet a stated length exactly.
const double kBackedMargin = 0.5;
// The share of a stated length that the bytes of frames of varying size may
// fall short of it by and still back it.
const double kCountedShare = 0.02;
// How far past the known end and the frames before it a frame may lie and
// still be content: more than a leap of the clock, which the clock takes out.
const double kBeyondReachSeconds = 30.0;
// Seek points: one a second is plenty for a still or a trim.
const int64_t kPointEveryUs = AV_TIME_BASE;
// The end of a file that is read for its last frames, by time (a seek to a
// key picture this long before the stated end) or by bytes.
const double kTailSeconds = 3.0;
const int64_t kTailBytes = int64_t(4) << 20;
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

int64_t ToUs(int64_t ts, AVRational tb)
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
bool Stopped(const AVFormatContext* ctx)
{
    const AVIOInterruptCB& cb = ctx->interrupt_callback;
    return cb.callback && cb.callback(cb.opaque) != 0;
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

void Drain(SourceClock& clock, AVPacket* pkt, PointNotes* notes)
{
    int64_t shift = 0;
    while (clock.Pop(pkt, &shift)) {
        if (notes)
            notes->Note(pkt, shift);
        av_packet_unref(pkt);
    }
}

// Reads from where the context (or the reader) stands to the end, through
// `clock`.
void ReadOn(AVFormatContext* ctx, SourceClock& clock, PointNotes* notes, int64_t untilPos = -1,
            SourceReader* reader = nullptr)
{
    Packet packet;
    AVPacket* pkt = packet.Get();
    if (!pkt)
        return;
    while (!Stopped(ctx) && (reader ? reader->Read(pkt) : av_read_frame(ctx, pkt)) >= 0) {
        const bool past = untilPos >= 0 && pkt->pos > untilPos;
        if (clock.Push(pkt) < 0)
            break;
        Drain(clock, pkt, notes);
        if (past)
            break;
    }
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

// What a clock that read the file from its start found: each stream's span,
// the jumps, the damage, and the origin, the earliest frame.
void TakeClock(const AVFormatContext* ctx, const SourceClock& clock, SourceTimeline::How how, SourceTimeline* tl)
{
    TakeSpans(ctx, clock, tl);
    tl->steps = clock.Steps();
    tl->damaged = clock.Damaged();
    for (const SourceTimeline::Stream& s : tl->streams)
        if (s.first != AV_NOPTS_VALUE && (tl->originUs == AV_NOPTS_VALUE || s.first < tl->originUs))
            tl->originUs = s.first;
    tl->how = how;
}

void ReadWhole(const std::string& path, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    SourceReader reader;
    reader.Start(path, ctx, tl->stretches, fileBytes, tl->patches);
    SourceClock clock(ctx);
    PointNotes notes(ctx, &tl->points);
    ReadOn(ctx, clock, &notes, -1, &reader);
    TakeClock(ctx, clock, SourceTimeline::How::Whole, tl);
}

// A packet an MP4's index lists: where it lies, its stream and stamps.
struct IndexEntry {
    int64_t pos;
    int stream;
    int64_t dts, pts, duration;
    int flags;
    int64_t us;  // dts on a common clock
};

// An MP4's index lists every frame with its time and place: the packets it
// lists, as the demuxer would hand them out, in the order of their times: a
// file that holds all its pictures before all its sound is no clock that
// jumps. `fileBytes`: what the file holds (-1 unknown).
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

void ReadIndex(AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    ReadListed(ctx, IndexEntries(ctx, fileBytes), tl);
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

// A fragmented MP4's frames, from its fragments' headers (ListFragmentFrames)
// between bytes `start` and `end` of the file, and before its first fragment
// from its movie box as the demuxer indexed them, as IndexEntries gives a
// plain one's: on the streams of `ctx`, opened on those bytes (a track is
// the stream of its id), their places from `start`, in the order they are
// read. Empty where the headers cannot be read.
std::vector<IndexEntry> FragmentEntries(const std::string& path, const AVFormatContext* ctx, int64_t start, int64_t end,
                                        const std::vector<BytePatch>& patches)
{
    std::vector<IndexEntry> entries;
    std::vector<FragmentFrame> listed;
    int64_t firstFragment = -1;
    if (!ListFragmentFrames(path, start, end, patches, &listed, &firstFragment, &ctx->interrupt_callback))
        return entries;
    // Each stream's frames: the movie box's, then the fragments'.
    std::map<int, std::vector<FragmentFrame>> frames;
    std::map<uint32_t, int> streamOf;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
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
        bool known = false;
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            known = known || uint32_t(ctx->streams[i]->id) == f.track;
        if (!known)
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

// A fragmented MP4 larger than is read whole: by its fragments' headers.
bool ReadFragments(const std::string& path, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    const std::vector<IndexEntry> entries = FragmentEntries(path, ctx, 0, fileBytes, tl->patches);
    if (entries.empty())
        return false;
    ReadListed(ctx, entries, tl);
    return true;
}

// A stretch's frames as listed (IndexEntries, FragmentEntries): `stretch`
// opened on bytes `start` to `end` of the file, their places from `start`.
using ListedEntries =
    std::function<std::vector<IndexEntry>(const AVFormatContext* stretch, int64_t start, int64_t end)>;

// A file of MP4s copied one after the other: the frames each stretch lists
// (`listed`: a plain MP4's index, or a fragmented one's fragment headers),
// read as the reader hands its packets out (stretch after stretch, as the
// main streams, at the file's byte positions), so that a file of any size
// costs its headers, not its frames. False where a stretch cannot be opened
// or lists no frame (a plain MP4's index that grows as it is read): it is
// then read otherwise.
bool ReadStretchIndexes(const std::string& path, AVFormatContext* ctx, int64_t fileBytes, const ListedEntries& listed,
                        SourceTimeline* tl)
{
    SourceReader reader;
    reader.Start(path, ctx, tl->stretches, fileBytes, tl->patches);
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

enum class TailRead { Found, NoFrame, Unstamped };

// Reads a file's last packets, from where a seek placed it, each stream
// judged on its own: after a seek the streams stand where the index put each,
// which may lie far apart on the clock (a picture whose frames last hours
// beside a sound of seconds). `byBytes`: placed by a seek to a byte past the
// start. Unstamped: the packets there carry no stamps of their own: a
// demuxer that times PCM or MP3 frames by counting them from where it stands
// counts from the start again after a byte seek, so that the first of them,
// far into the file, is stamped where the file starts; that count tells
// nothing of where the file ends.
TailRead ReadLastPackets(AVFormatContext* ctx, int64_t origin, SourceTimeline* tl, bool byBytes = false)
{
    std::map<int, std::unique_ptr<SourceClock>> clocks;
    int damaged = 0;
    bool counted = byBytes;
    std::map<int, bool> firstSeen;
    {
        Packet packet;
        AVPacket* pkt = packet.Get();
        while (pkt && !Stopped(ctx) && av_read_frame(ctx, pkt) >= 0) {
            const AVStream* st = ctx->streams[pkt->stream_index];
            const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            if (byBytes && ts != AV_NOPTS_VALUE && IsPictureOrSound(st) && !firstSeen[pkt->stream_index]) {
                firstSeen[pkt->stream_index] = true;
                const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
                if (ts > start)
                    counted = false;
            }
            std::unique_ptr<SourceClock>& clock = clocks[pkt->stream_index];
            if (!clock)
                clock.reset(new SourceClock(ctx));
            if (clock->Push(pkt) < 0)
                break;
            Drain(*clock, pkt, nullptr);
        }
        for (auto& clock : clocks) {
            clock.second->End();
            if (pkt)
                Drain(*clock.second, pkt, nullptr);
            damaged += clock.second->Damaged();
        }
    }
    std::vector<SourceTimeline::Stream> streams;
    bool any = false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!IsPictureOrSound(st))
            continue;
        auto clock = clocks.find(int(i));
        const SourceClock::Span* span = clock != clocks.end() ? clock->second->SpanOf(int(i)) : nullptr;
        const int64_t first = st->start_time != AV_NOPTS_VALUE ? ToUs(st->start_time, st->time_base) : origin;
        streams.push_back(
            SourceTimeline::Stream{int(i), span ? first : AV_NOPTS_VALUE, span ? span->end : AV_NOPTS_VALUE});
        any = any || span;
    }
    if (!any)
        return TailRead::NoFrame;
    if (counted)
        return TailRead::Unstamped;
    tl->streams = streams;
    tl->damaged = damaged;
    tl->originUs = origin;
    tl->how = SourceTimeline::How::Tail;
    return TailRead::Found;
}

// A Matroska file's last clusters, read as the file's own (MatroskaTail).
// Their times are the file's: a cluster states its own.
bool ReadMatroskaTail(const std::string& path, const AVFormatContext* ctx, int64_t fileBytes, int64_t origin,
                      SourceTimeline* tl)
{
    BytePatch skip;
    if (!MatroskaTailSkip(path, fileBytes, kTailBytes, &skip))
        return false;
    std::vector<BytePatch> patches = tl->patches;
    patches.push_back(skip);
    PatchedFile file;
    AVIOContext* pb = file.Open(path, 0, -1, patches);
    AVFormatContext* tail = pb ? avformat_alloc_context() : nullptr;
    if (!tail)
        return false;
    tail->pb = pb;
    tail->flags |= AVFMT_FLAG_CUSTOM_IO;
    tail->interrupt_callback = ctx->interrupt_callback;
    bool found = false;
    if (avformat_open_input(&tail, "", ctx->iformat, nullptr) >= 0) {
        if (tail->nb_streams == ctx->nb_streams) {
            for (unsigned i = 0; i < ctx->nb_streams; ++i) {
                tail->streams[i]->discard = ctx->streams[i]->discard;
                tail->streams[i]->start_time = ctx->streams[i]->start_time;
            }
            found = ReadLastPackets(tail, origin, tl) == TailRead::Found;
        }
        avformat_close_input(&tail);
    }
    file.Close();
    return found;
}

// A file that states its length: its last frames, read from a seek to
// shortly before the stated end, tell whether its frames reach it.
void ReadTail(const std::string& path, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    const bool seekable = ctx->pb && (ctx->pb->seekable & AVIO_SEEKABLE_NORMAL);
    if (!seekable)
        return;
    const int64_t origin = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    const bool byBytes = !(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK) && !IsAvi(ctx);
    // By time, to a key picture before the stated end: the demuxer places
    // it by its own means, counting the frames up to it where it has no
    // other. Bytes cost no search of the file, but a demuxer that counts
    // its frames' time counts from the start again after a byte seek (and
    // its index learns those times): they come first only where the length
    // is stated (an AVI's byte seek loses its streams' counts).
    const auto byTime = [&] {
        if (tl->stated <= 0)
            return false;
        // A file stated shorter than the tail is read from its start: a seek
        // before it finds no picture, and the reading would end unmeasured.
        const int64_t target = origin + std::max<int64_t>(0, int64_t((tl->stated - kTailSeconds) * AV_TIME_BASE));
        return avformat_seek_file(ctx, -1, INT64_MIN, target, target, 0) >= 0 &&
               ReadLastPackets(ctx, origin, tl) == TailRead::Found;
    };
    // A Matroska demuxer placed by a byte goes back to where it last read
    // and reads on from there, most of the file: its last clusters are read
    // on their own instead (a small file, or one whose clusters are not
    // found, as before).
    if (IsMatroska(ctx) && ReadMatroskaTail(path, ctx, fileBytes, origin, tl))
        return;
    if (tl->statedIsGuess) {
        if (byTime())
            return;
    }
    const int64_t tailFrom = std::max<int64_t>(0, fileBytes - kTailBytes);
    if (byBytes && av_seek_frame(ctx, -1, tailFrom, AVSEEK_FLAG_BYTE) >= 0) {
        const TailRead read = ReadLastPackets(ctx, origin, tl, tailFrom > 0);
        // Packets timed by their count alone: the length the header states
        // (a WAV's or AIFF's data size, an MP3's frame count) is theirs, and
        // a conversion that finds fewer learns it at their end.
        if (read != TailRead::NoFrame)
            return;
    }
    if (!tl->statedIsGuess)
        byTime();
}

// The one sound stream of a file of sound alone, -1 for any other: the
// files whose packets a demuxer may time by counting them (PCM, MP3).
int SoleSound(const AVFormatContext* ctx)
{
    int sound = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!IsPictureOrSound(st))
            continue;
        if (IsPictureStream(st) || sound >= 0)
            return -1;
        sound = int(i);
    }
    return sound;
}

// Where the first packet of `stream` lies, read from where a context just
// opened stands; -1 where none is found.
int64_t FirstPlace(AVFormatContext* ctx, int stream)
{
    Packet packet;
    AVPacket* pkt = packet.Get();
    for (int n = 0; pkt && n < 64 && !Stopped(ctx) && av_read_frame(ctx, pkt) >= 0; ++n) {
        const bool found = pkt->stream_index == stream && pkt->pos >= 0;
        const int64_t pos = pkt->pos;
        av_packet_unref(pkt);
        if (found)
            return pos;
    }
    return -1;
}

// A file of sound whose packets are timed by their count and that is too
// large to count whole: its stamps after a byte seek tell nothing, but its
// bytes do, at the rate its header states from its first packet (`first`)
// on. Where they fall short of the stated length, the file was cut (a
// download that stopped): its end is where its bytes run out, not where its
// header says. PCM's bytes tell that end exactly; other frames vary in size
// (an MP3's), and so their end is told within their sizes' spread: a
// conversion that finds them ending earlier ends there (it pads no sound
// and no picture past them), and such bytes back a length within a share of
// it (tags the header's count of bytes holds). False where the bytes back
// the stated length.
bool ReadCountedEnd(const AVFormatContext* ctx, int stream, int64_t first, int64_t fileBytes, SourceTimeline* tl)
{
    if (stream < 0 || first < 0 || fileBytes <= first || tl->stated <= 0 || tl->statedIsGuess)
        return false;
    const AVCodecParameters* par = ctx->streams[stream]->codecpar;
    const int bits = av_get_bits_per_sample(par->codec_id);
    const bool pcm = par->codec_id >= AV_CODEC_ID_PCM_S16LE && par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT && bits > 0 &&
                     par->sample_rate > 0 && par->ch_layout.nb_channels > 0;
    const double bytesPerSecond = pcm                 ? double(bits) / 8 * par->ch_layout.nb_channels * par->sample_rate
                                  : par->bit_rate > 0 ? par->bit_rate / 8.0
                                                      : ctx->bit_rate / 8.0;
    if (!(bytesPerSecond > 0))
        return false;
    const double held = (fileBytes - first) / bytesPerSecond;
    if (held >= tl->stated - std::max(kBackedMargin, pcm ? 0.0 : tl->stated * kCountedShare))
        return false;
    const int64_t origin = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    tl->streams.clear();
    tl->streams.push_back(SourceTimeline::Stream{stream, origin, origin + int64_t(held * AV_TIME_BASE)});
    tl->originUs = origin;
    tl->how = SourceTimeline::How::Tail;
    return true;
}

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

// A large file whose clock may jump: samples of its clock over the file; a
// stretch between two that breaks is narrowed down and read whole; the tail
// is read for the end. A file of stretches is sampled through them, each
// stretch's clock placed by the file's bytes: where one starts its clock
// again, the samples break there.
void ReadSamples(const std::string& path, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    SourceReader source;
    source.Start(path, ctx, tl->stretches, fileBytes, tl->patches);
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

}  // namespace

bool ReadsByIndex(const AVFormatContext* ctx, Mp4Kind mp4, const std::vector<int64_t>& stretches)
{
    const bool seekable = ctx->pb && (ctx->pb->seekable & AVIO_SEEKABLE_NORMAL);
    return mp4 == Mp4Kind::Plain && stretches.empty() && seekable;
}

double StatedSeconds(const AVFormatContext* ctx)
{
    if (ctx->duration <= 0)
        return 0.0;
    int64_t length = ctx->duration;
    const int64_t origin = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    // A length the container states (QuickTime, Matroska) runs from the
    // container's zero, also when its first frame comes later; a length
    // measured from the time stamps runs from there already, and so does
    // one whose streams end after it.
    if (origin > 0 && ctx->duration > origin && ctx->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
        bool statedIsEnd = true;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream* st = ctx->streams[i];
            const AVMediaType type = st->codecpar->codec_type;
            if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || st->start_time == AV_NOPTS_VALUE ||
                st->duration == AV_NOPTS_VALUE || st->duration <= 0)
                continue;
            const int64_t end = av_rescale_q(st->start_time + st->duration, st->time_base, AV_TIME_BASE_Q);
            if (end > ctx->duration + AV_TIME_BASE / 20)
                statedIsEnd = false;
        }
        if (statedIsEnd)
            length = ctx->duration - origin;
    }
    return length / double(AV_TIME_BASE);
}

bool ClockMayJump(const AVFormatContext* ctx)
{
    return (ctx->iformat->flags & AVFMT_TS_DISCONT) != 0;
}

namespace {

// How a file is read for its time line (see SourceTimeline.h).
enum class Route { Stretches, Index, Packets, Tail };

SourceTimeline Begun(const AVFormatContext* ctx, int64_t fileBytes, const std::vector<int64_t>& stretches,
                     const std::vector<BytePatch>& patches)
{
    SourceTimeline tl;
    tl.fileBytes = fileBytes;
    tl.stretches = stretches;
    tl.patches = patches;
    tl.stated = StatedSeconds(ctx);
    // A length from the bit rate is a guess; one from a transport stream's
    // first and last stamps does not see its jumps.
    tl.statedIsGuess = ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || ClockMayJump(ctx);
    return tl;
}

Route RouteOf(Mp4Kind mp4, const std::vector<int64_t>& stretches, const AVFormatContext* ctx, const SourceTimeline& tl)
{
    if (!stretches.empty())
        return Route::Stretches;
    if (ReadsByIndex(ctx, mp4, stretches))
        return Route::Index;
    // Nothing else to trust: the packets themselves.
    if (ClockMayJump(ctx) || tl.statedIsGuess || tl.stated <= 0 || mp4 == Mp4Kind::Fragmented)
        return Route::Packets;
    return Route::Tail;
}

// A reading stopped midway measured nothing: what it found so far would be
// taken for the file's end. Points matter only to seek across jumps and
// stretches; elsewhere a time is a place.
SourceTimeline Ended(const AVFormatContext* ctx, SourceTimeline tl)
{
    if (Stopped(ctx)) {
        SourceTimeline stopped;
        stopped.fileBytes = tl.fileBytes;
        stopped.stretches = tl.stretches;
        stopped.patches = tl.patches;
        stopped.stated = tl.stated;
        stopped.statedIsGuess = tl.statedIsGuess;
        stopped.stopped = true;
        return stopped;
    }
    if (!tl.SeeksByPoints())
        tl.points.clear();
    return tl;
}

}  // namespace

SourceTimeline ReadTimeline(const std::string& path, AVFormatContext* ctx, Mp4Kind mp4, int64_t fileBytes,
                            int64_t scanBytes, const std::vector<int64_t>& stretches,
                            const std::vector<BytePatch>& patches)
{
    SourceTimeline tl = Begun(ctx, fileBytes, stretches, patches);
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard = IsPictureOrSound(ctx->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const bool seekable = ctx->pb && (ctx->pb->seekable & AVIO_SEEKABLE_NORMAL);
    const bool byteSeeks = seekable && !(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK);
    const ListedEntries byIndex = [](const AVFormatContext* stretch, int64_t start, int64_t end) {
        return IndexEntries(stretch, end >= 0 ? end - start : -1);
    };
    const ListedEntries byHeaders = [&](const AVFormatContext* stretch, int64_t start, int64_t end) {
        return FragmentEntries(path, stretch, start, end, patches);
    };
    switch (RouteOf(mp4, stretches, ctx, tl)) {
    case Route::Stretches:
        // Stretches read apart: plain MP4s by their indexes; others whole up
        // to the size, beyond it by samples where the clock may jump (a
        // transport stream's recordings copied one after the other).
        if (mp4 == Mp4Kind::Plain && seekable && ReadStretchIndexes(path, ctx, fileBytes, byIndex, &tl))
            break;
        if (mp4 == Mp4Kind::Fragmented && fileBytes > scanBytes && seekable &&
            ReadStretchIndexes(path, ctx, fileBytes, byHeaders, &tl))
            break;
        if (fileBytes > scanBytes && byteSeeks && ClockMayJump(ctx))
            ReadSamples(path, ctx, fileBytes, &tl);
        else
            ReadWhole(path, ctx, fileBytes, &tl);
        break;
    case Route::Index: ReadIndex(ctx, fileBytes, &tl); break;
    case Route::Packets:
        if (fileBytes >= 0 && fileBytes <= scanBytes)
            ReadWhole(path, ctx, fileBytes, &tl);
        else if (mp4 == Mp4Kind::Fragmented && seekable && ReadFragments(path, ctx, fileBytes, &tl))
            break;
        else if (byteSeeks && ClockMayJump(ctx))
            ReadSamples(path, ctx, fileBytes, &tl);
        else
            ReadTail(path, ctx, fileBytes, &tl);
        break;
    case Route::Tail: {
        const int sound = fileBytes > scanBytes ? SoleSound(ctx) : -1;
        const int64_t first = sound >= 0 ? FirstPlace(ctx, sound) : -1;
        ReadTail(path, ctx, fileBytes, &tl);
        // A file whose end cannot be reached by a seek (an FLV without an
        // index) is read whole while that costs little; a larger one of
        // counted sound is judged by its bytes.
        if (tl.how == SourceTimeline::How::None && fileBytes >= 0 && fileBytes <= scanBytes &&
            av_seek_frame(ctx, -1, 0, AVSEEK_FLAG_BYTE) >= 0)
            ReadWhole(path, ctx, fileBytes, &tl);
        else if (tl.how == SourceTimeline::How::None)
            ReadCountedEnd(ctx, sound, first, fileBytes, &tl);
        break;
    }
    }
    return Ended(ctx, tl);
}

SourceTimeline ReadTimelineInPlace(const std::string& path, AVFormatContext* ctx, Mp4Kind mp4, int64_t fileBytes,
                                   const std::vector<int64_t>& stretches, const std::vector<BytePatch>& patches)
{
    SourceTimeline tl = Begun(ctx, fileBytes, stretches, patches);
    const Route route = RouteOf(mp4, stretches, ctx, tl);
    const bool seekable = ctx->pb && (ctx->pb->seekable & AVIO_SEEKABLE_NORMAL);
    const bool matroskaTail = route == Route::Tail && seekable && IsMatroska(ctx);
    if (route != Route::Index && !matroskaTail)
        return tl;
    // Every picture and sound stream is measured, whichever the caller reads.
    std::vector<AVDiscard> discards;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        discards.push_back(ctx->streams[i]->discard);
        ctx->streams[i]->discard = IsPictureOrSound(ctx->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    if (route == Route::Index)
        ReadIndex(ctx, fileBytes, &tl);
    else
        // Its last clusters are read on a context of their own, which takes
        // only the streams' numbering, choice and starts from this one.
        ReadMatroskaTail(path, ctx, fileBytes, ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0, &tl);
    for (unsigned i = 0; i < ctx->nb_streams && i < discards.size(); ++i)
        ctx->streams[i]->discard = discards[i];
    return Ended(ctx, tl);
}

double SourceTimeline::EndOf(int stream) const
{
    for (const Stream& s : streams)
        if (s.index == stream && s.end != AV_NOPTS_VALUE && originUs != AV_NOPTS_VALUE)
            return std::max(0.0, (s.end - originUs) / double(AV_TIME_BASE));
    return 0;
}

double SourceTimeline::Reach(const std::vector<int>& wanted) const
{
    if (!Measured())
        return stated;
    double length = 0;
    for (int stream : wanted)
        if (stream >= 0)
            length = std::max(length, EndOf(stream));
    // None of the streams asked for was found: as far as any reaches.
    if (length <= 0)
        for (const Stream& s : streams)
            length = std::max(length, EndOf(s.index));
    return length > 0 ? length : stated;
}

double SourceTimeline::Length(const std::vector<int>& wanted) const
{
    const double length = Reach(wanted);
    // A length the header states holds while the frames back it: they reach
    // it within a frame's padding, and the header tells where the padding
    // ends. Where they fall short or run on, they are the truth.
    if (Measured() && !statedIsGuess && stated > 0 && steps.empty() && std::fabs(length - stated) < kBackedMargin)
        return stated;
    return length;
}

bool SourceTimeline::BeyondReach(double seconds, double knownEnd, double latest)
{
    // The first frame taken is where the source starts, however far past a
    // known end that was wrong: judged alone, it and every frame after it
    // would be dropped.
    return knownEnd > 0 && latest >= 0 && seconds > std::max(knownEnd, latest) + kBeyondReachSeconds;
}

bool SourceTimeline::Backed(const std::vector<int>& wanted) const
{
    const double length = Length(wanted);
    return Measured() && length > 0 &&
           (stated <= 0 || statedIsGuess || !steps.empty() || length >= stated - kBackedMargin);
}

int64_t SourceTimeline::ShiftAt(int64_t pos) const
{
    int64_t shift = 0;
    for (const SourceClock::Step& step : steps)
        if (step.pos <= pos)
            shift = step.shiftUs;
    return shift;
}

const SourceTimeline::Point* SourceTimeline::PointBefore(int64_t us) const
{
    const Point* best = nullptr;
    for (const Point& p : points)
        if (p.us <= us && (!best || p.us >= best->us))
            best = &p;
    return best;
}

std::string SourceTimeline::Write() const
{
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line,
                  "timeline 1\nhow %d\nstated %.6f %d\norigin %" PRId64 "\nbytes %" PRId64
                  "\ndamaged %d\nestimated %d\n",
                  int(how), stated, statedIsGuess ? 1 : 0, originUs, fileBytes, damaged, estimated ? 1 : 0);
    text += line;
    for (const Stream& s : streams) {
        std::snprintf(line, sizeof line, "stream %d %" PRId64 " %" PRId64 "\n", s.index, s.first, s.end);
        text += line;
    }
    for (const SourceClock::Step& s : steps) {
        std::snprintf(line, sizeof line, "step %" PRId64 " %" PRId64 " %" PRId64 "\n", s.pos, s.rawUs, s.shiftUs);
        text += line;
    }
    for (const Point& p : points) {
        std::snprintf(line, sizeof line, "point %" PRId64 " %" PRId64 " %" PRId64 "\n", p.pos, p.us, p.shift);
        text += line;
    }
    for (int64_t start : stretches) {
        std::snprintf(line, sizeof line, "stretch %" PRId64 "\n", start);
        text += line;
    }
    for (const BytePatch& p : patches) {
        std::snprintf(line, sizeof line, "patch %" PRId64 " ", p.pos);
        text += line;
        for (uint8_t b : p.bytes) {
            std::snprintf(line, sizeof line, "%02x", b);
            text += line;
        }
        text += "\n";
    }
    text += "end\n";
    return text;
}

bool SourceTimeline::Parse(const std::string& text)
{
    SourceTimeline tl;
    std::istringstream in(text);
    std::string word;
    int version = 0;
    if (!(in >> word >> version) || word != "timeline" || version != 1)
        return false;
    const int64_t none = AV_NOPTS_VALUE;
    bool ended = false;
    while (!ended && in >> word) {
        if (word == "how") {
            int how = -1;
            if (!(in >> how) || how < int(How::None) || how > int(How::Samples))
                return false;
            tl.how = How(how);
        } else if (word == "stated") {
            int guess = 0;
            if (!(in >> tl.stated >> guess) || !(tl.stated >= 0 && tl.stated < 1e9))
                return false;
            tl.statedIsGuess = guess != 0;
        } else if (word == "origin") {
            if (!(in >> tl.originUs))
                return false;
        } else if (word == "bytes") {
            if (!(in >> tl.fileBytes))
                return false;
        } else if (word == "damaged") {
            if (!(in >> tl.damaged) || tl.damaged < 0)
                return false;
        } else if (word == "estimated") {
            int estimated = 0;
            if (!(in >> estimated))
                return false;
            tl.estimated = estimated != 0;
        } else if (word == "stream") {
            Stream s = {0, none, none};
            if (!(in >> s.index >> s.first >> s.end) || s.index < 0 || s.index > 4096)
                return false;
            tl.streams.push_back(s);
        } else if (word == "step") {
            SourceClock::Step s = {0, 0, 0};
            if (!(in >> s.pos >> s.rawUs >> s.shiftUs))
                return false;
            tl.steps.push_back(s);
        } else if (word == "point") {
            Point p = {0, 0, 0};
            if (!(in >> p.pos >> p.us >> p.shift) || p.pos < 0)
                return false;
            tl.points.push_back(p);
        } else if (word == "stretch") {
            int64_t start = 0;
            if (!(in >> start) || start <= 0 || (!tl.stretches.empty() && start <= tl.stretches.back()))
                return false;
            tl.stretches.push_back(start);
        } else if (word == "patch") {
            BytePatch p = {0, {}};
            std::string hex;
            if (!(in >> p.pos >> hex) || p.pos < 0 || hex.empty() || hex.size() % 2 || hex.size() > 64)
                return false;
            for (size_t i = 0; i < hex.size(); i += 2) {
                const std::string pair = hex.substr(i, 2);
                if (pair.find_first_not_of("0123456789abcdef") != std::string::npos)
                    return false;
                p.bytes.push_back(uint8_t(std::stoi(pair, nullptr, 16)));
            }
            tl.patches.push_back(p);
        } else if (word == "end") {
            ended = true;
        } else {
            return false;
        }
    }
    if (!ended || tl.streams.size() > 4096 || tl.patches.size() > 100000)
        return false;
    *this = tl;
    return true;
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
