#include "external/encoderproxy/SourceTimeline.h"

#include "external/encoderproxy/DecodedEnd.h"
#include "external/encoderproxy/MatroskaTail.h"
#include "external/encoderproxy/Mp4Timeline.h"
#include "external/encoderproxy/SampledTimeline.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/TailTimeline.h"
#include "external/encoderproxy/TimelineReading.h"

#include <algorithm>
#include <cmath>

// The readers of each kind of file, and the pieces they share.
using namespace timeline;

namespace {

// How far past the known end and the frames before it a frame may lie and
// still be content: more than a leap of the clock, which the clock takes out.
const double kBeyondReachSeconds = 30.0;

void ReadWhole(const std::string& path, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
{
    SourceReader reader;
    reader.Start(path, ctx, tl->stretches, fileBytes, tl->patches);
    SourceClock clock(ctx);
    PointNotes notes(ctx, &tl->points);
    ReadOn(ctx, clock, &notes, -1, &reader);
    TakeClock(ctx, clock, SourceTimeline::How::Whole, tl);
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

// Whether a sound stream is timed in units longer than a tenth of a second.
bool CoarseSound(const AVFormatContext* ctx)
{
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (IsPictureOrSound(st) && !IsPictureStream(st) && st->time_base.den > 0 &&
            av_cmp_q(st->time_base, AVRational{1, 10}) > 0)
            return true;
    }
    return false;
}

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
    // first and last stamps does not see its jumps; one counted in units of
    // sound longer than a tenth of a second (Musepack's packets of 1.7 s) is
    // rounded to them.
    tl.statedIsGuess =
        ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || ClockMayJump(ctx) || CoarseSound(ctx);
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
    if (!Stopped(ctx))
        MendDecodedEnd(ctx, &tl);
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
