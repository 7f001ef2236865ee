#include "external/encoderproxy/TailTimeline.h"

#include "external/encoderproxy/AviRepairs.h"
#include "external/encoderproxy/MatroskaTail.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/TimelineReading.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace timeline {

namespace {

// The share of a stated length that the bytes of frames of varying size may
// fall short of it by and still back it.
const double kCountedShare = 0.02;
// A file read for its last frames by time: a seek to a key picture this
// long before the stated end.
const double kTailSeconds = 3.0;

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

}  // namespace

bool ReadMatroskaTail(SourceFile& file, const AVFormatContext* ctx, int64_t fileBytes, int64_t origin,
                      SourceTimeline* tl)
{
    BytePatch skip;
    if (!MatroskaTailSkip(file, fileBytes, kTailBytes, &skip))
        return false;
    std::vector<BytePatch> patches = tl->patches;
    patches.push_back(skip);
    PatchedFile view;
    AVIOContext* pb = view.Open(file, 0, -1, patches);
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
    view.Close();
    return found;
}

void ReadTail(SourceFile& file, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl)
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
    if (IsMatroska(ctx) && ReadMatroskaTail(file, ctx, fileBytes, origin, tl))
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

}  // namespace timeline
