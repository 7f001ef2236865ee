#include "external/encoderproxy/MediaInput.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/display.h>
}

#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/PixelShape.h"
#include "external/encoderproxy/SoundRepairs.h"
#include "external/encoderproxy/Text.h"
#include "external/encoderproxy/TimelineCache.h"

namespace {

// Lets a context's reading answer the caller's stop while it lives, as the
// time line's own opening does.
class StopsWhileReading {
public:
    StopsWhileReading(AVFormatContext* ctx, const AVIOInterruptCB& stop) : m_ctx(ctx), m_was(ctx->interrupt_callback)
    {
        ctx->interrupt_callback = stop;
    }
    ~StopsWhileReading() { m_ctx->interrupt_callback = m_was; }
    StopsWhileReading(const StopsWhileReading&) = delete;
    StopsWhileReading& operator=(const StopsWhileReading&) = delete;

private:
    AVFormatContext* m_ctx;
    AVIOInterruptCB m_was;
};

// The clockwise turn the stream's display matrix asks for, to the nearest
// quarter; 0 without a matrix.
int RotationOf(const AVStream* st)
{
    const uint8_t* matrix = nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 100)
    const AVPacketSideData* side = av_packet_side_data_get(st->codecpar->coded_side_data,
                                                           st->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    if (side && side->size >= 9 * sizeof(int32_t))
        matrix = side->data;
#else
    size_t size = 0;
    matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (size < 9 * sizeof(int32_t))
        matrix = nullptr;
#endif
    if (!matrix)
        return 0;
    // FFmpeg gives the turn counter-clockwise.
    double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees))
        return 0;
    int quarter = int(std::lround(degrees / 90.0)) % 4;
    return (quarter < 0 ? quarter + 4 : quarter) * 90;
}

// Files of packets up to this size are read whole for their time line; tests
// make it small to reach the ways larger files are read.
int64_t WholeScanBytes()
{
    return EnvironmentNumber("MOVALTO_SOURCE_SCAN_BYTES", int64_t(64) << 20);
}

// The longer look for streams whose frames begin late: far enough for a
// broadcast's second sound track, bounded for one that never comes.
const char kDeepDuration[] = "60000000";
const char kDeepBytes[] = "268435456";

// A picture or sound stream whose shape the first look did not learn.
bool Unlearned(const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_id == AV_CODEC_ID_NONE || !IsPictureOrSound(st))
        return false;
    if (IsPictureStream(st))
        return par->width <= 0 || par->height <= 0;
    return par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0;
}

int CountUnlearned(const AVFormatContext* ctx)
{
    int n = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        n += Unlearned(ctx->streams[i]) ? 1 : 0;
    return n;
}

// Closes a demuxer, then the view of the file it read (its reading is
// counted by the file's one opening).
void CloseContext(AVFormatContext** ctx, PatchedFile* view)
{
    avformat_close_input(ctx);
    if (view)
        view->Close();
}

}  // namespace

const AVCodec* FindDecoder(AVCodecID id)
{
    char names[256];
    const DWORD length = GetEnvironmentVariableA("MOVALTO_NO_DECODERS", names, sizeof names);
    if (length > 0 && length < sizeof names) {
        const std::string list = "," + std::string(names) + ",";
        if (list.find("," + std::string(avcodec_get_name(id)) + ",") != std::string::npos)
            return nullptr;
    }
    return avcodec_find_decoder(id);
}

MediaInput::~MediaInput()
{
    m_clock.reset();
    m_reader.Start(nullptr, nullptr, {}, 0);
    if (m_ctx)
        CloseContext(&m_ctx, m_view.get());
    m_source.Close();
}

bool MediaInput::OpenContext(AVFormatContext** ctx, PatchedFile* view, bool deep, std::string* error, bool stoppable)
{
    AVDictionary* options = nullptr;
    if (deep) {
        av_dict_set(&options, "analyzeduration", kDeepDuration, 0);
        av_dict_set(&options, "probesize", kDeepBytes, 0);
    }
    bool opened = false;
    const int ret = OpenDemuxer(ctx, m_source, view, m_layout.patches, 0, -1, nullptr, options, &opened,
                                stoppable && m_interrupt.callback ? &m_interrupt : nullptr);
    av_dict_free(&options);
    if (ret < 0) {
        *error = Reason(opened ? kReasonCannotReadStreams : kReasonCannotOpen, {AvError(ret)});
        *ctx = nullptr;
        return false;
    }
    return true;
}

bool MediaInput::OpenFile(const std::string& path)
{
    return m_source.Open(path) >= 0;
}

bool MediaInput::Open(const std::string& path, std::string* error)
{
    if (!m_source.IsOpen() || m_source.Path() != path) {
        const int ret = m_source.Open(path);
        if (ret < 0) {
            *error = Reason(kReasonCannotOpen, {AvError(ret)});
            return false;
        }
    }
    m_cache = std::make_unique<TimelineCache>(m_source, WholeScanBytes());
    bool deep = false;
    m_haveTimeline = m_cache->Load(&m_timeline, &deep);
    m_walked = !m_haveTimeline;
    m_layout.file = &m_source;
    if (m_haveTimeline) {
        // What its container's walk found is kept with it.
        m_layout.patches = m_timeline.patches;
        m_layout.stretches = m_timeline.stretches;
    } else {
        // Its container is walked before any demuxer reads it, so that it is
        // read through its mends from its first opening on: a fragmented
        // MP4's first fragments, where one damaged count of a run's frames
        // makes the demuxer take gigabytes at once, an AVI's indexes, where
        // one damaged entry of a super index makes it read them hundreds of
        // times over, and a WAV's or AIFF's chunks, where the demuxer would
        // read on through the samples as chunks, eight bytes at a time where
        // they are silent. The mends' scans past damaged boxes end at a Stop.
        m_layout = LookAtSource(m_source, m_interrupt.callback ? &m_interrupt : nullptr);
    }
    m_view = std::make_unique<PatchedFile>();
    if (!OpenContext(&m_ctx, m_view.get(), deep, error))
        return false;
    // Mends of another container than the demuxer found: it is read as it is.
    if (!m_haveTimeline && !MendsFit(m_layout, m_ctx)) {
        m_layout.patches.clear();
        CloseContext(&m_ctx, m_view.get());
        if (!OpenContext(&m_ctx, m_view.get(), deep, error))
            return false;
    }
    // Streams whose frames begin after the first look (a sound track that
    // starts seconds after the picture) have no shape yet: a longer look
    // finds them; the time line kept beside the file says whether it did.
    if (!deep && !m_haveTimeline && CountUnlearned(m_ctx) > 0) {
        AVFormatContext* longer = nullptr;
        std::unique_ptr<PatchedFile> longerView = std::make_unique<PatchedFile>();
        std::string why;
        if (m_layout.patches.empty() && OpenContext(&longer, longerView.get(), true, &why, true)) {
            if (CountUnlearned(longer) < CountUnlearned(m_ctx)) {
                CloseContext(&m_ctx, m_view.get());
                m_ctx = longer;
                m_view = std::move(longerView);
                deep = true;
            } else {
                CloseContext(&longer, longerView.get());
            }
        }
    }
    m_deep = deep;
    // Picture and sound streams are read whether they are decoded or not:
    // the clock is judged on all of them (a pause in the sound is a gap only
    // beside the picture that goes on). Others are not read.
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        m_ctx->streams[i]->discard = IsPictureOrSound(m_ctx->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    int video = av_find_best_stream(m_ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && IsPictureStream(m_ctx->streams[video]) && m_ctx->streams[video]->codecpar->width > 0 &&
        m_ctx->streams[video]->codecpar->height > 0)
        m_video = video;
    int audio = av_find_best_stream(m_ctx, AVMEDIA_TYPE_AUDIO, -1, m_video, nullptr, 0);
    m_defaultAudio = audio >= 0 ? audio : -1;
    m_rotation = m_video >= 0 ? RotationOf(m_ctx->streams[m_video]) : 0;
    m_clock.reset(new SourceClock(m_ctx));
    const int64_t bytes = m_ctx->pb ? avio_size(m_ctx->pb) : -1;
    if (!m_haveTimeline) {
        FindStretches(&m_layout, m_ctx);
        // Its fragments' headers are kept only where its frames may be
        // listed from them.
        if (m_layout.mp4 != Mp4Kind::Fragmented || (bytes >= 0 && bytes <= WholeScanBytes()))
            m_layout.walk.kept.clear();
    }
    m_reader.Start(&m_source, m_ctx, m_layout.stretches, bytes, m_layout.patches);
    return true;
}

void MediaInput::ShownShape(int stream, int* width, int* height, AVRational* sar) const
{
    const AVStream* st = m_ctx->streams[stream];
    *width = st->codecpar->width;
    *height = st->codecpar->height;
    *sar = ShownSampleAspect(st->sample_aspect_ratio, st->codecpar->sample_aspect_ratio);
    if (stream == m_video && m_rotation % 180) {
        std::swap(*width, *height);
        std::swap(sar->num, sar->den);
    }
}

int MediaInput::AudioStreamCount() const
{
    int n = 0;
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        if (m_ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++n;
    return n;
}

int MediaInput::AudioStreamAt(int n) const
{
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        if (m_ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && n-- == 0)
            return int(i);
    return -1;
}

int MediaInput::AudioStreamById(int id) const
{
    if (id < 0)
        return m_defaultAudio;
    if (id < int(m_ctx->nb_streams) && m_ctx->streams[id]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        return id;
    return -1;
}

const SourceTimeline& MediaInput::Timeline()
{
    if (!m_haveTimeline) {
        m_haveTimeline = true;
        ReadTimelineOnce();
        // The fragments' headers its walk kept were kept for this alone.
        m_layout.walk.kept.clear();
    }
    return m_timeline;
}

void MediaInput::ReadTimelineOnce()
{
    if (!m_cache)
        m_cache = std::make_unique<TimelineCache>(m_source, WholeScanBytes());
    const TimelineCache& cache = *m_cache;
    m_timeline = SourceTimeline();
    m_timeline.stated = StatedSeconds(m_ctx);
    // A plain MP4 is read by the index this context has already read, a
    // larger fragmented one by its fragments' headers as its walk kept them,
    // MP4s copied one after the other by each one's (their stretches opened
    // for their reading), a Matroska file by its last clusters on a context
    // of their own: nothing this one reads moves, and no second opening
    // learns its streams again.
    const int64_t size = m_ctx->pb ? avio_size(m_ctx->pb) : cache.Bytes();
    {
        const StopsWhileReading stoppable(m_ctx, m_interrupt);
        m_timeline = ReadTimelineInPlace(m_layout, m_ctx, size, WholeScanBytes(), &m_reader);
    }
    if (m_timeline.stopped)
        return;
    if (m_timeline.how != SourceTimeline::How::None) {
        cache.Save(m_timeline, m_deep);
        return;
    }
    if (m_timelineHere && m_layout.stretches.empty() && m_layout.patches.empty() && ClockMayJump(m_ctx) &&
        !(m_ctx->iformat->flags & AVFMT_NO_BYTE_SEEK)) {
        m_timeline = ReadHere(size);
        if (!m_timeline.stopped)
            cache.Save(m_timeline, m_deep);
        return;
    }
    m_timeline = SourceTimeline();
    m_timeline.stated = StatedSeconds(m_ctx);
    AVFormatContext* ctx = nullptr;
    PatchedFile view;
    std::string why;
    // Read on a context of its own, opened as this one was, so that its
    // streams are numbered alike and what this one reads is not moved.
    if (OpenContext(&ctx, &view, m_deep, &why, true)) {
        if (ctx->nb_streams == m_ctx->nb_streams) {
            const int64_t bytes = ctx->pb ? avio_size(ctx->pb) : cache.Bytes();
            m_timeline = ReadTimeline(m_layout, ctx, bytes, WholeScanBytes());
            if (!m_timeline.stopped)
                cache.Save(m_timeline, m_deep);
        }
        CloseContext(&ctx, &view);
    } else if (m_interrupt.callback && m_interrupt.callback(m_interrupt.opaque)) {
        m_timeline.stopped = true;  // stopped while its context opened
    }
}

namespace {

// What a stream was opened as: a reading that finds it otherwise (a
// recording's later programme) changed what its opening learnt.
std::vector<int> Shapes(const AVFormatContext* ctx)
{
    std::vector<int> shapes;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* par = ctx->streams[i]->codecpar;
        shapes.insert(shapes.end(), {int(par->codec_type), int(par->codec_id), par->width, par->height,
                                     par->sample_rate, par->ch_layout.nb_channels});
    }
    return shapes;
}

}  // namespace

SourceTimeline MediaInput::ReadHere(int64_t size)
{
    const std::vector<int> opened = Shapes(m_ctx);
    std::vector<AVDiscard> discards;
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        discards.push_back(m_ctx->streams[i]->discard);
    SourceTimeline timeline;
    {
        const StopsWhileReading stoppable(m_ctx, m_interrupt);
        timeline = ReadTimeline(m_layout, m_ctx, size, WholeScanBytes());
    }
    for (unsigned i = 0; i < m_ctx->nb_streams && i < discards.size(); ++i)
        m_ctx->streams[i]->discard = discards[i];
    // Back to the start, where the streams read as they were opened; a
    // reading that found them otherwise leaves a context of another shape,
    // and the file is opened again.
    if (Shapes(m_ctx) == opened && Rewind())
        return timeline;
    AVFormatContext* ctx = nullptr;
    std::unique_ptr<PatchedFile> view = std::make_unique<PatchedFile>();
    std::string why;
    if (OpenContext(&ctx, view.get(), m_deep, &why) && Shapes(ctx) == opened) {
        CloseContext(&m_ctx, m_view.get());
        m_ctx = ctx;
        m_view = std::move(view);
        for (unsigned i = 0; i < m_ctx->nb_streams && i < discards.size(); ++i)
            m_ctx->streams[i]->discard = discards[i];
        m_clock.reset(new SourceClock(m_ctx));
        m_reader.Start(&m_source, m_ctx, m_layout.stretches, size, m_layout.patches);
    } else {
        if (ctx)
            CloseContext(&ctx, view.get());
        Rewind();
    }
    return timeline;
}

std::vector<int> MediaInput::DefaultStreams() const
{
    std::vector<int> streams;
    if (m_video >= 0)
        streams.push_back(m_video);
    if (m_defaultAudio >= 0)
        streams.push_back(m_defaultAudio);
    return streams;
}

int64_t MediaInput::OriginUs()
{
    const SourceTimeline& tl = Timeline();
    if (tl.Measured())
        return tl.originUs;
    return m_ctx->start_time != AV_NOPTS_VALUE ? m_ctx->start_time : 0;
}

double MediaInput::DurationSeconds() const
{
    return StatedSeconds(m_ctx);
}

double MediaInput::LengthSeconds(const std::vector<int>& streams)
{
    return Timeline().Length(streams.empty() ? DefaultStreams() : streams);
}

double MediaInput::ExactLengthSeconds(const std::vector<int>& streams)
{
    return Timeline().ExactLength(streams.empty() ? DefaultStreams() : streams);
}

int64_t MediaInput::SecondsToStream(int stream, double seconds)
{
    int64_t us = OriginUs() + int64_t(seconds * AV_TIME_BASE);
    return av_rescale_q(us, AV_TIME_BASE_Q, m_ctx->streams[stream]->time_base);
}

double MediaInput::StreamToSeconds(int stream, int64_t ts)
{
    if (ts == AV_NOPTS_VALUE)
        return 0;
    int64_t us = av_rescale_q(ts, m_ctx->streams[stream]->time_base, AV_TIME_BASE_Q);
    return (us - OriginUs()) / double(AV_TIME_BASE);
}

CodecContextPtr MediaInput::OpenDecoder(int stream, int threads, std::string* error, const AVCodecParameters* par) const
{
    AVStream* st = m_ctx->streams[stream];
    if (!par)
        par = st->codecpar;
    const AVCodec* codec = FindDecoder(par->codec_id);
    if (!codec) {
        *error = Reason(kReasonNoDecoder, {avcodec_get_name(par->codec_id)});
        return CodecContextPtr();
    }
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c) {
        *error = Reason(kReasonOutOfMemory);
        return c;
    }
    int ret = avcodec_parameters_to_context(c.Get(), par);
    if (ret >= 0) {
        c->pkt_timebase = st->time_base;
        c->thread_count = threads;
        ret = avcodec_open2(c.Get(), codec, nullptr);
    }
    if (ret < 0) {
        *error = Reason(kReasonCannotOpenDecoder, {codec->name, AvError(ret)});
        c.Reset();
        return c;
    }
    st->discard = AVDISCARD_DEFAULT;
    return c;
}

SoundPastHeader MediaInput::SoundPast()
{
    // Where its time line was kept, its container was not walked.
    return m_walked ? m_layout.sound : FindSoundRepairs(m_source);
}

int64_t MediaInput::CurrentBytes() const
{
    return m_source.Bytes();
}

int MediaInput::ReadPacket(AVPacket* pkt)
{
    for (;;) {
        if (m_clock->Pop(pkt))
            return 0;
        if (m_readEnded)
            return m_readError;
        const int ret = m_reader.Read(pkt);
        if (ret < 0) {
            m_readEnded = true;
            m_readError = ret;
            m_clock->End();
            continue;
        }
        const int pushed = m_clock->Push(pkt);
        if (pushed < 0) {
            av_packet_unref(pkt);
            return pushed;
        }
    }
}

bool MediaInput::Rewind()
{
    m_readEnded = false;
    m_readError = 0;
    m_clock->Restart(0);
    if (m_reader.SeekPlace(0, m_ctx->start_time != AV_NOPTS_VALUE ? m_ctx->start_time : 0) >= 0)
        return true;
    const int stream = m_video >= 0 ? m_video : m_defaultAudio;
    return stream >= 0 && m_reader.SeekTime(stream, m_ctx->start_time != AV_NOPTS_VALUE ? m_ctx->start_time : 0) >= 0;
}

bool MediaInput::SeekTo(double seconds, int stream)
{
    const SourceTimeline& tl = Timeline();
    const int64_t target = OriginUs() + int64_t(seconds * AV_TIME_BASE);
    m_readEnded = false;
    m_readError = 0;
    if (tl.SeeksByPoints()) {
        // A time may stand twice in a file whose clock jumps, and a file of
        // stretches has no one clock to seek by: the place is found on the
        // time line, by byte, with the shift in force there.
        const SourceTimeline::Point* point = tl.PointBefore(target - AV_TIME_BASE);
        if (!point)
            return Rewind();
        m_clock->Restart(point->shift);
        return m_reader.SeekPlace(point->pos, point->us - point->shift) >= 0;
    }
    m_clock->Restart(0);
    return m_reader.SeekTime(stream, target) >= 0;
}
