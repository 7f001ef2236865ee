#include "external/encoderproxy/MediaInput.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/display.h>
}

#include "external/encoderproxy/PixelShape.h"

namespace {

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

// Files up to this size are read whole to measure them; tests make it small
// to reach the ways larger files are measured.
int64_t WholeScanBytes()
{
    int64_t bytes = int64_t(64) << 20;
    char value[32];
    if (GetEnvironmentVariableA("MOVALTO_SOURCE_SCAN_BYTES", value, sizeof value) > 0) {
        const long long v = std::strtoll(value, nullptr, 10);
        if (v > 0)
            bytes = v;
    }
    return bytes;
}

}  // namespace

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaInput::~MediaInput()
{
    if (m_ctx)
        avformat_close_input(&m_ctx);
}

bool MediaInput::Open(const std::string& path, std::string* error)
{
    m_path = path;
    int ret = avformat_open_input(&m_ctx, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        *error = "cannot open: " + AvError(ret);
        m_ctx = nullptr;
        return false;
    }
    ret = avformat_find_stream_info(m_ctx, nullptr);
    if (ret < 0) {
        *error = "cannot read the stream information: " + AvError(ret);
        return false;
    }
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
        AVStream* st = m_ctx->streams[i];
        st->discard = AVDISCARD_ALL;  // streams are switched on as they are used
    }
    int video = av_find_best_stream(m_ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && !(m_ctx->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        m_ctx->streams[video]->codecpar->width > 0 && m_ctx->streams[video]->codecpar->height > 0)
        m_video = video;
    int audio = av_find_best_stream(m_ctx, AVMEDIA_TYPE_AUDIO, -1, m_video, nullptr, 0);
    m_defaultAudio = audio >= 0 ? audio : -1;
    m_rotation = m_video >= 0 ? RotationOf(m_ctx->streams[m_video]) : 0;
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

int64_t MediaInput::OriginUs() const
{
    return m_ctx->start_time != AV_NOPTS_VALUE ? m_ctx->start_time : 0;
}

double MediaInput::DurationSeconds() const
{
    if (m_ctx->duration <= 0)
        return 0.0;
    int64_t length = m_ctx->duration;
    const int64_t origin = OriginUs();
    // A length the container states (QuickTime, Matroska) runs from the
    // container's zero, also when its first frame comes later (an edit list
    // that starts the tracks late); what is converted starts at the first
    // frame. A length measured from the time stamps runs from there already,
    // and so does one whose streams end after it.
    if (origin > 0 && m_ctx->duration > origin && m_ctx->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
        bool statedIsEnd = true;
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
            const AVStream* st = m_ctx->streams[i];
            const AVMediaType type = st->codecpar->codec_type;
            if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || st->start_time == AV_NOPTS_VALUE ||
                st->duration == AV_NOPTS_VALUE || st->duration <= 0)
                continue;
            const int64_t end = av_rescale_q(st->start_time + st->duration, st->time_base, AV_TIME_BASE_Q);
            if (end > m_ctx->duration + AV_TIME_BASE / 20)
                statedIsEnd = false;
        }
        if (statedIsEnd)
            length = m_ctx->duration - origin;
    }
    return length / double(AV_TIME_BASE);
}

int64_t MediaInput::SecondsToStream(int stream, double seconds) const
{
    int64_t us = OriginUs() + int64_t(seconds * AV_TIME_BASE);
    return av_rescale_q(us, AV_TIME_BASE_Q, m_ctx->streams[stream]->time_base);
}

double MediaInput::StreamToSeconds(int stream, int64_t ts) const
{
    if (ts == AV_NOPTS_VALUE)
        return 0;
    int64_t us = av_rescale_q(ts, m_ctx->streams[stream]->time_base, AV_TIME_BASE_Q);
    return (us - OriginUs()) / double(AV_TIME_BASE);
}

CodecContextPtr MediaInput::OpenDecoder(int stream, int threads, std::string* error) const
{
    AVStream* st = m_ctx->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        *error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
        return CodecContextPtr();
    }
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c) {
        *error = std::string("out of memory for the ") + codec->name + " decoder";
        return c;
    }
    int ret = avcodec_parameters_to_context(c.Get(), st->codecpar);
    if (ret >= 0) {
        c->pkt_timebase = st->time_base;
        c->thread_count = threads;
        ret = avcodec_open2(c.Get(), codec, nullptr);
    }
    if (ret < 0) {
        *error = std::string("cannot open the ") + codec->name + " decoder: " + AvError(ret);
        c.Reset();
        return c;
    }
    st->discard = AVDISCARD_DEFAULT;
    return c;
}

void MediaInput::MeasureLength()
{
    m_measured = true;
    m_length = SourceLength();
    m_length.stated = DurationSeconds();
    std::vector<int> streams;
    if (m_video >= 0)
        streams.push_back(m_video);
    for (int n = 0, count = AudioStreamCount(); n < count; ++n)
        streams.push_back(AudioStreamAt(n));
    AVFormatContext* ctx = nullptr;
    // Opened as this one was, so that its streams are numbered alike.
    if (avformat_open_input(&ctx, m_path.c_str(), nullptr, nullptr) < 0)
        return;
    if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->nb_streams == m_ctx->nb_streams) {
        m_measuredBytes = ctx->pb ? avio_size(ctx->pb) : -1;
        m_length = MeasureSourceLength(ctx, streams, OriginUs(), m_length.stated, m_measuredBytes, WholeScanBytes());
    }
    avformat_close_input(&ctx);
}

int64_t MediaInput::CurrentBytes() const
{
    return m_ctx && m_ctx->pb ? avio_size(m_ctx->pb) : -1;
}

bool MediaInput::ClockMayJump() const
{
    return (m_ctx->iformat->flags & AVFMT_TS_DISCONT) != 0;
}

bool MediaInput::ClockJumps()
{
    if (!ClockMayJump())
        return false;
    if (!m_measured)
        MeasureLength();
    return m_length.jumps > 0;
}
