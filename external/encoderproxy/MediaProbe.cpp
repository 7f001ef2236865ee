#include "external/encoderproxy/MediaProbe.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include "external/encoderproxy/FileKind.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/PictureRate.h"
#include "external/encoderproxy/Text.h"

namespace {

template <int N>
void Put(WireChar (&field)[N], const std::string& text)
{
    Utf8ToWide(text.c_str(), field, N);
}

template <int N>
void PutAnsi(char (&field)[N], const char* text)
{
    lstrcpynA(field, text ? text : "", N);
}

std::string Clock(double seconds)
{
    if (seconds < 0)
        seconds = 0;
    long long ms = (long long)(seconds * 1000 + 0.5);
    return FormatUtf8("%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string KbPerSecond(int64_t bits)
{
    return bits > 0 ? FormatUtf8("%lld kb/s", (long long)((bits + 500) / 1000)) : std::string("Unknown");
}

// Decodes one frame of the stream (the picture, or the sound of a file
// without one): a file that cannot be decoded is not supported, whatever its
// header says.
bool DecodesAFrame(MediaInput& input, int stream, std::string* reason)
{
    CodecContextPtr dec = input.OpenDecoder(stream, 1, reason);
    if (!dec)
        return false;
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) {
        *reason = Reason(kReasonOutOfMemory);
        return false;
    }
    // A bounded read: a few hundred packets reach the first picture of any sane file.
    for (int packets = 0; packets < 2000;) {
        int ret = av_read_frame(input.Context(), pkt.Get());
        bool eof = ret < 0;
        if (!eof && pkt->stream_index != stream) {
            av_packet_unref(pkt.Get());
            continue;
        }
        ++packets;
        // A packet the decoder refuses is skipped, as in the conversion.
        avcodec_send_packet(dec.Get(), eof ? nullptr : pkt.Get());
        av_packet_unref(pkt.Get());
        while (avcodec_receive_frame(dec.Get(), frame.Get()) >= 0)
            return true;
        if (eof)
            break;
    }
    *reason = Reason(input.VideoStream() >= 0 ? kReasonNoPictureDecoded : kReasonNoSoundDecoded);
    return false;
}

void FillVideoDetail(const MediaInput& input, int stream, ProxyVideoDetail* d, int number)
{
    AVStream* st = input.Context()->streams[stream];
    AVCodecParameters* par = st->codecpar;
    Put(d->szIndex, FormatUtf8("%d", number));
    Put(d->szId, FormatUtf8("%d", stream));
    Put(d->szFormat, avcodec_get_name(par->codec_id));
    const char* profile = avcodec_profile_name(par->codec_id, par->profile);
    Put(d->szProfile, profile ? profile : "");
    Put(d->szBitRate, KbPerSecond(par->bit_rate));
    int width = 0, height = 0;
    AVRational sar;
    input.ShownShape(stream, &width, &height, &sar);
    Put(d->szWidth, FormatUtf8("%d pixels", width));
    Put(d->szHeight, FormatUtf8("%d pixels", height));
    AVRational dar;
    av_reduce(&dar.num, &dar.den, (int64_t)width * sar.num, (int64_t)height * sar.den, 1024 * 1024);
    Put(d->szAspect, FormatUtf8("%d:%d", dar.num, dar.den));
    const AVRational rate = PictureRate(st);
    Put(d->szFrameRate, rate.num > 0 && rate.den > 0 ? FormatUtf8("%.3f fps", av_q2d(rate)) : std::string("Unknown"));
    bool interlaced = par->field_order != AV_FIELD_PROGRESSIVE && par->field_order != AV_FIELD_UNKNOWN;
    Put(d->szScanType, par->field_order == AV_FIELD_UNKNOWN ? "Unknown" : interlaced ? "Interlaced" : "Progressive");
    const char* order = "";
    if (par->field_order == AV_FIELD_TT || par->field_order == AV_FIELD_TB)
        order = "Top field first";
    else if (par->field_order == AV_FIELD_BB || par->field_order == AV_FIELD_BT)
        order = "Bottom field first";
    Put(d->szScanOrder, order);
}

void FillAudioDetail(MediaInput& input, int stream, ProxyAudioDetail* d, int number)
{
    AVStream* st = input.Context()->streams[stream];
    AVCodecParameters* par = st->codecpar;
    Put(d->szIndex, FormatUtf8("%d", number));
    Put(d->szId, FormatUtf8("%d", stream));
    Put(d->szFormat, avcodec_get_name(par->codec_id));
    const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
    Put(d->szFormatInfo, desc && desc->long_name ? desc->long_name : "");
    Put(d->szBitRate, KbPerSecond(par->bit_rate));
    int channels = par->ch_layout.nb_channels;
    Put(d->szChannels, FormatUtf8(channels == 1 ? "%d channel" : "%d channels", channels));
    char layout[128] = {0};
    if (av_channel_layout_describe(&par->ch_layout, layout, sizeof layout) < 0)
        layout[0] = 0;
    Put(d->szChannelPositions, layout);
    Put(d->szSampleRate, FormatUtf8("%d Hz", par->sample_rate));
    double delay = st->start_time != AV_NOPTS_VALUE ? input.StreamToSeconds(stream, st->start_time) : 0.0;
    Put(d->szDelay, FormatUtf8("%d ms", int(std::lround(delay * 1000))));
    AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0);
    Put(d->szLanguage, lang ? lang->value : "");
}

}  // namespace

int FileFormatCode(const char* name)
{
    static const struct {
        const char* demuxer;
        int code;
    } codes[] = {
        {"avi", 1}, {"mpeg", 2},          {"mpegts", 3},     {"mov,mp4,m4a,3gp,3g2,mj2", 4},
        {"flv", 5}, {"matroska,webm", 6}, {"ogg", 7},        {"rm", 8},
        {"mp3", 9}, {"wav", 10},          {"mpegvideo", 11}, {"h264", 12},
        {"dv", 13}, {"nsv", 14},          {"asf", 29},
    };
    for (const auto& c : codes)
        if (std::strcmp(name, c.demuxer) == 0)
            return c.code;
    return 0;
}

bool ProbeMedia(const WCHAR* path, ProxyMediaInfoBody* info, std::string* reason, std::string* ffmpegSaid)
{
    std::memset(info, 0, sizeof *info);
    ffmpegSaid->clear();
    ProxyMediaDetail& detail = info->detail;
    lstrcpynW(detail.szPath, path, PROXY_PATH_CHARS);

    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = Reason(kReasonCannotBeOpened);
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        size.QuadPart = 0;
    FileHead head;
    head.bytes.assign(kFileHeadBytes, '\0');
    head.size = size.QuadPart;
    DWORD headBytes = 0;
    if (!ReadFile(file, &head.bytes[0], kFileHeadBytes, &headBytes, nullptr))
        headBytes = 0;
    head.bytes.resize(headBytes);
    CloseHandle(file);
    if (size.QuadPart == 0) {
        *reason = Reason(kReasonFileEmpty);
        return false;
    }
    // A photo in boxes of the MP4 family, which FFmpeg would take for a
    // video of one frame, or of a kind no decoder knows.
    const std::string boxedPicture = PictureInBoxes(head.bytes);
    if (!boxedPicture.empty()) {
        *reason = Reason(kReasonStillPicture, {boxedPicture});
        return false;
    }

    MediaInput input;
    // Nothing reads its packets before its length is found.
    input.ReadTimelineHere();
    if (!input.Open(FfmpegPath(path), ffmpegSaid)) {
        // FFmpeg's words say only where its reading stopped: what the file
        // is says more.
        *reason = OpeningRefusal(*ffmpegSaid, head);
        return false;
    }
    // A picture is no video of no length, whatever its name says.
    *reason = OpenedAsPicture(input.Context(), input.VideoStream(), head.bytes);
    if (!reason->empty())
        return false;
    // A sound file converts to the sound profiles; it has no picture size,
    // rate or codec.
    const bool hasVideo = input.VideoStream() >= 0;
    if (!hasVideo && input.DefaultAudioStream() < 0) {
        // A picture or sound stream FFmpeg cannot take as one (a sound of no
        // channels) is damage of the file's format.
        bool streams = false;
        for (unsigned i = 0; i < input.Context()->nb_streams; ++i)
            streams = streams || IsPictureOrSound(input.Context()->streams[i]);
        *reason = streams ? WhatTheFileIs(head, input.Context()->iformat) : MarkedKind(head);
        if (reason->empty())
            *reason = Reason(kReasonNeitherVideoNorSound);
        return false;
    }
    // The length its frames reach, not only what its header claims: a cut
    // download, a header written wrong or not at all, joined recordings.
    // Found before the context is taken: its reading may open the file again.
    info->dDuration = input.LengthSeconds();
    info->fStartTime = float(input.OriginUs() / double(AV_TIME_BASE));
    AVFormatContext* ctx = input.Context();
    AVStream* video = hasVideo ? ctx->streams[input.VideoStream()] : nullptr;

    info->fFileSize = float(size.QuadPart);
    info->nBitRate = int(ctx->bit_rate > INT32_MAX ? INT32_MAX : ctx->bit_rate);
    if (video) {
        const AVRational rate = PictureRate(video);
        info->fFrameRate = rate.num > 0 && rate.den > 0 ? float(av_q2d(rate)) : 0.0f;
    }
    // The player seeks with the demuxer's index; files without one still play.
    info->nPreviewFlag = (ctx->pb && (ctx->pb->seekable & AVIO_SEEKABLE_NORMAL) && input.DurationSeconds() > 0) ? 1 : 0;
    if (video) {
        AVRational sar;
        input.ShownShape(input.VideoStream(), &info->nWidth, &info->nHeight, &sar);
        if (info->nWidth > 0 && info->nHeight > 0)
            info->fAspect = float(double(info->nWidth) * sar.num / (double(info->nHeight) * sar.den));
        PutAnsi(info->szVideoCodec, avcodec_get_name(video->codecpar->codec_id));
    }
    info->nFileFormat = FileFormatCode(ctx->iformat->name);
    info->fProbeExtra = info->fStartTime;

    int audioCount = input.AudioStreamCount();
    info->nAudioStreams = audioCount > PROXY_MAX_AUDIO_IDS ? PROXY_MAX_AUDIO_IDS : audioCount;
    for (int n = 0; n < info->nAudioStreams; ++n) {
        int stream = input.AudioStreamAt(n);
        info->nAudioStreamIds[n] = stream;
        if (stream == input.DefaultAudioStream())
            info->nDefaultAudioStream = n;
    }
    if (input.DefaultAudioStream() >= 0)
        PutAnsi(info->szAudioCodec, avcodec_get_name(ctx->streams[input.DefaultAudioStream()]->codecpar->codec_id));

    Put(detail.szType, ctx->iformat->long_name ? ctx->iformat->long_name : ctx->iformat->name);
    Put(detail.szSize, FormatUtf8("%.2f MiB (%lld bytes)", size.QuadPart / 1048576.0, (long long)size.QuadPart));
    Put(detail.szLength, Clock(info->dDuration));
    detail.nDurationMs = int(std::lround(info->dDuration * 1000));
    Put(detail.szBitRate, KbPerSecond(ctx->bit_rate));
    int videoEntries = 0;
    for (unsigned i = 0; i < ctx->nb_streams && videoEntries < PROXY_DETAIL_VIDEO_ENTRIES; ++i) {
        AVStream* st = ctx->streams[i];
        if (IsPictureStream(st)) {
            FillVideoDetail(input, int(i), &detail.video[videoEntries], videoEntries);
            ++videoEntries;
        }
    }
    detail.nVideoEntries = videoEntries;
    int audioEntries = audioCount < PROXY_DETAIL_AUDIO_ENTRIES ? audioCount : PROXY_DETAIL_AUDIO_ENTRIES;
    for (int n = 0; n < audioEntries; ++n)
        FillAudioDetail(input, input.AudioStreamAt(n), &detail.audio[n], n);
    detail.nAudioEntries = audioEntries;

    const int stream = hasVideo ? input.VideoStream() : input.DefaultAudioStream();
    if (!DecodesAFrame(input, stream, reason)) {
        const AVCodecParameters* par = ctx->streams[stream]->codecpar;
        const std::string said = *reason;
        bool needsDecoder = false;
        *reason = DecodingRefusal(said, par, hasVideo, head, ctx->iformat, &needsDecoder);
        info->bNeedsDecoder = needsDecoder ? 1 : 0;
        // What stopped the decoding, and the stream's tag, for the log.
        if (*reason != said) {
            char tag[AV_FOURCC_MAX_STRING_SIZE] = {0};
            *ffmpegSaid = said + " (tag " + av_fourcc_make_string(tag, par->codec_tag) + ")";
        }
        return false;
    }
    info->bSupported = 1;
    return true;
}
