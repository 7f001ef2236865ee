#include "external/encoderproxy/CodecTable.h"

namespace {

// Containers. DVD and VOB both use FFmpeg's "dvd" muxer: with 2,048-byte packs
// and the DVD mux rate it starts every VOBU with a navigation pack (PCI and DSI),
// which DVD authoring needs. "both": the handheld console's muxer refuses a file
// without sound, and disc players expect pictures with sound; a silent video gets
// silence, a sound without pictures is refused. "TV": disc formats are shown at a
// TV's shape, so their pixels are not square.
const ContainerFormat kContainers[] = {
    // texts                                   muxer       muxer options                          audio  dvd    avi    PCM encoder   both   TV
    {"MP4|MPEG-4|M4V", "mp4", "", false, false, false, "pcm_s16le", false, false},
    {"PSP", "psp", "", false, false, false, "pcm_s16le", true, false},
    {"iPod", "ipod", "", false, false, false, "pcm_s16le", false, false},
    {"M4A", "ipod", "", true, false, false, "pcm_s16le", false, false},
    {"AVI|DivX|XviD", "avi", "", false, false, true, "pcm_s16le", false, false},
    {"WMV|ASF|Windows Media", "asf", "", false, false, false, "pcm_s16le", false, false},
    {"WMA", "asf", "", true, false, false, "pcm_s16le", false, false},
    {"MOV|QuickTime|QT", "mov", "", false, false, false, "pcm_s16le", false, false},
    {"MKV|Matroska", "matroska", "", false, false, false, "pcm_s16le", false, false},
    {"FLV|Flash|Flash Video", "flv", "", false, false, false, "pcm_s16le", false, false},
    {"3GP|3GPP", "3gp", "", false, false, false, "pcm_s16le", false, false},
    {"3G2|3GPP2", "3g2", "", false, false, false, "pcm_s16le", false, false},
    {"MPEG|MPG|MPEG-PS|PS|MPEG-1|MPEG-2", "mpeg", "", false, false, false, "pcm_dvd", false, false},
    {"VCD", "vcd", "muxrate=1411200:packetsize=2324", false, false, false, "pcm_dvd", true, true},
    {"SVCD", "svcd", "packetsize=2324", false, false, false, "pcm_dvd", true, true},
    {"DVD|DVD-Video", "dvd", "muxrate=10080000:packetsize=2048", false, true, false, "pcm_dvd", true, true},
    {"VOB", "dvd", "muxrate=10080000:packetsize=2048", false, true, false, "pcm_dvd", true, true},
    {"TS|MPEG-TS|M2T", "mpegts", "", false, false, false, "pcm_bluray", false, false},
    {"M2TS|MTS|AVCHD", "mpegts", "mpegts_m2ts_mode=1", false, false, false, "pcm_bluray", false, false},
    {"MP3", "mp3", "", true, false, false, "pcm_s16le", false, false},
    {"AAC|ADTS", "adts", "", true, false, false, "pcm_s16le", false, false},
    {"AC3|AC-3", "ac3", "", true, false, false, "pcm_s16le", false, false},
    {"WAV|WAVE", "wav", "", true, false, false, "pcm_s16le", false, false},
    {"OGG|OGV", "ogg", "", false, false, false, "pcm_s16le", false, false},
    {"OGA", "ogg", "", true, false, false, "pcm_s16le", false, false},
};

// Codecs. A row whose encoders this FFmpeg lacks (none has one for WMV3 and
// VC-1; Debian's has none for AMR) is known but cannot be served: a task asking for it fails with a
// log line that names the missing encoder.
const CodecFormat kCodecs[] = {
    // texts                                              kind               encoders                 AVI code  encoder options
    {"H.264|H264|AVC|AVC1|x264|MPEG-4 AVC|MPEG-4 Part 10", MediaKind::Video, "libx264", nullptr, "preset=veryfast"},
    {"MPEG-4|MPEG4|MP4V|FMP4|MPEG-4 Part 2|MPEG-4 Visual", MediaKind::Video, "mpeg4", nullptr, ""},
    {"DivX|DIVX|DX50", MediaKind::Video, "mpeg4", "DX50", ""},
    {"XviD|XVID", MediaKind::Video, "mpeg4", "XVID", ""},
    {"MPEG-1|MPEG1|MPEG-1 Video|MPEG1VIDEO", MediaKind::Video, "mpeg1video", nullptr, ""},
    {"MPEG-2|MPEG2|MPEG-2 Video|MPEG2VIDEO", MediaKind::Video, "mpeg2video", nullptr, ""},
    {"WMV1|WMV7|Windows Media Video 7", MediaKind::Video, "wmv1", nullptr, ""},
    {"WMV2|WMV8|WMV|Windows Media Video 8", MediaKind::Video, "wmv2", nullptr, ""},
    {"WMV3|WMV9|Windows Media Video 9|VC-1|VC1", MediaKind::Video, "wmv3,vc1", nullptr, ""},
    {"FLV1|FLV|Sorenson|Sorenson Spark|Sorenson H.263", MediaKind::Video, "flv", nullptr, ""},
    {"H.263|H263|S263", MediaKind::Video, "h263", nullptr, ""},
    {"H.263+|H263+|H263P|H.263P", MediaKind::Video, "h263p", nullptr, ""},
    {"MJPEG|MJPG|Motion JPEG|M-JPEG", MediaKind::Video, "mjpeg", nullptr, ""},
    {"Theora", MediaKind::Video, "libtheora", nullptr, ""},
    {"None|No Video|Disable|Disabled", MediaKind::Video, "", nullptr, ""},

    {"AAC|AAC-LC|MPEG-4 AAC|MP4A", MediaKind::Audio, "aac", nullptr, ""},
    {"MP3|MPEG Audio Layer 3|MPEG-1 Layer 3|LAME", MediaKind::Audio, "libmp3lame", nullptr, ""},
    {"AC3|AC-3|A52|Dolby Digital", MediaKind::Audio, "ac3", nullptr, ""},
    {"MP2|MPEG Audio Layer 2|MPEG-1 Layer 2|MPA", MediaKind::Audio, "mp2", nullptr, ""},
    {"PCM|LPCM|PCM S16LE|PCM16|WAV", MediaKind::Audio, "pcm", nullptr, ""},
    {"WMA|WMA2|WMAv2|Windows Media Audio|Windows Media Audio 2", MediaKind::Audio, "wmav2", nullptr, ""},
    {"WMA1|WMAv1|Windows Media Audio 1", MediaKind::Audio, "wmav1", nullptr, ""},
    {"Vorbis|OGG Vorbis", MediaKind::Audio, "libvorbis,vorbis", nullptr, ""},
    {"AMR|AMR-NB|AMRNB|SAMR", MediaKind::Audio, "libopencore_amrnb", nullptr, ""},
    {"AMR-WB|AMRWB|SAWB", MediaKind::Audio, "libvo_amrwbenc", nullptr, ""},
    {"FLAC", MediaKind::Audio, "flac", nullptr, ""},
    {"None|No Audio|Disable|Disabled|Mute", MediaKind::Audio, "", nullptr, ""},
};

bool TextsContain(const char* texts, const std::string& wanted)
{
    std::string one;
    for (const char* p = texts;; ++p) {
        if (*p == '|' || *p == 0) {
            if (NormalizeName(one) == wanted)
                return true;
            one.clear();
            if (*p == 0)
                return false;
        } else {
            one += *p;
        }
    }
}

}  // namespace

std::string NormalizeName(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+')
            out += c;
    }
    return out;
}

const ContainerFormat* FindContainer(const std::string& text)
{
    std::string wanted = NormalizeName(text);
    if (wanted.empty())
        return nullptr;
    for (const ContainerFormat& row : kContainers)
        if (TextsContain(row.texts, wanted))
            return &row;
    return nullptr;
}

const CodecFormat* FindCodec(MediaKind kind, const std::string& text)
{
    std::string wanted = NormalizeName(text);
    if (wanted.empty())
        wanted = "none";  // an empty codec text asks for no stream
    for (const CodecFormat& row : kCodecs)
        if (row.kind == kind && TextsContain(row.texts, wanted))
            return &row;
    return nullptr;
}

bool IsNoStream(const CodecFormat& codec)
{
    return codec.encoders[0] == 0;
}
bool IsContainerPcm(const CodecFormat& codec)
{
    return std::string(codec.encoders) == "pcm";
}

const ContainerFormat* ContainerRows(size_t* count)
{
    *count = sizeof kContainers / sizeof kContainers[0];
    return kContainers;
}

const CodecFormat* CodecRows(size_t* count)
{
    *count = sizeof kCodecs / sizeof kCodecs[0];
    return kCodecs;
}
