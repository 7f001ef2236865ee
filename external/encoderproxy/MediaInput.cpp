#include "external/encoderproxy/MediaInput.h"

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
    if (video >= 0 && !(m_ctx->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)
        && m_ctx->streams[video]->codecpar->width > 0 && m_ctx->streams[video]->codecpar->height > 0)
        m_video = video;
    int audio = av_find_best_stream(m_ctx, AVMEDIA_TYPE_AUDIO, -1, m_video, nullptr, 0);
    m_defaultAudio = audio >= 0 ? audio : -1;
    return true;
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
    return m_ctx->duration > 0 ? m_ctx->duration / double(AV_TIME_BASE) : 0.0;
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

AVCodecContext* MediaInput::OpenDecoder(int stream, int threads, std::string* error) const
{
    AVStream* st = m_ctx->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        *error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
        return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) {
        *error = "out of memory";
        return nullptr;
    }
    int ret = avcodec_parameters_to_context(c, st->codecpar);
    if (ret >= 0) {
        c->pkt_timebase = st->time_base;
        c->thread_count = threads;
        ret = avcodec_open2(c, codec, nullptr);
    }
    if (ret < 0) {
        *error = std::string("cannot open the ") + codec->name + " decoder: " + AvError(ret);
        avcodec_free_context(&c);
        return nullptr;
    }
    st->discard = AVDISCARD_DEFAULT;
    return c;
}
