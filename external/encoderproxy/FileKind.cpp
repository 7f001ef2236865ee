#include "external/encoderproxy/FileKind.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Text.h"

namespace {

using namespace std::string_view_literals;

bool Holds(const std::string& head, size_t at, std::string_view bytes)
{
    return head.size() >= at + bytes.size() && std::string_view(head).substr(at, bytes.size()) == bytes;
}

// Whether `head` holds `mark` (its bytes, NULs among them) at `at`.
template <size_t N>
bool HasMark(const std::string& head, size_t at, const char (&mark)[N])
{
    return Holds(head, at, std::string_view(mark, N - 1));
}

const uint8_t* Bytes(const std::string& head, size_t at)
{
    return reinterpret_cast<const uint8_t*>(head.data()) + at;
}

// A name of FFmpeg's ("av1", "psd") as people write it.
std::string Capitals(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the failure told by `said` ends with FFmpeg's words for `code`.
bool SaysError(const std::string& said, int code)
{
    return EndsWith(said, ": " + AvError(code)) || said == AvError(code);
}

bool IsMidi(const std::string& head)
{
    return HasMark(head, 0, "MThd") || (HasMark(head, 0, "RIFF") && HasMark(head, 8, "RMID"));
}

// The tracker formats people still meet: XM, IT, S3M and the MOD family,
// whose mark (the channel count) follows its 31 instruments.
bool IsTrackerModule(const std::string& head)
{
    if (HasMark(head, 0, "Extended Module: ") || HasMark(head, 0, "IMPM") || HasMark(head, 44, "SCRM"))
        return true;
    if (head.size() < 1084)
        return false;
    const std::string mark = head.substr(1080, 4);
    for (const char* known : {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8", "CD81", "OKTA", "OCTA"})
        if (mark == known)
            return true;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return (digit(mark[0]) && mark.compare(1, 3, "CHN") == 0) ||
           (digit(mark[0]) && digit(mark[1]) && (mark.compare(2, 2, "CH") == 0 || mark.compare(2, 2, "CN") == 0));
}

// The bytes that mark a kind of file at `at`, with the mark of the container
// it is made in at the start (a WebP is a RIFF file), and the kind's name.
struct Mark {
    size_t at;
    std::string_view bytes;
    const char* kind;
    std::string_view container = {};
};

// The first of `marks` that `head` holds, or nullptr.
template <size_t N>
const char* Marked(const std::string& head, const Mark (&marks)[N])
{
    for (const Mark& mark : marks)
        if (Holds(head, mark.at, mark.bytes) && Holds(head, 0, mark.container))
            return mark.kind;
    return nullptr;
}

// Music for the sound chips of game consoles and home computers: the
// commands a player sends the chip, which nothing here plays.
const Mark kChipMusic[] = {
    {0, "Vgm "sv, "VGM"},    {0, "NESM\x1A"sv, "NSF"},
    {0, "NSFE"sv, "NSFe"},   {0, "SNES-SPC700 Sound File Data"sv, "SPC"},
    {0, "PSID"sv, "SID"},    {0, "RSID"sv, "SID"},
    {0, "GBS\x01"sv, "GBS"}, {0, "ZXAYEMUL"sv, "AY"},
    {0, "HESM"sv, "HES"},    {0, "KSCC"sv, "KSS"},
    {0, "KSSX"sv, "KSS"},    {0, "GYMX"sv, "GYM"},
};

// Whether nothing but tags is in the file: an ID3v2 tag (or several) at its
// start, then at most padding, an ID3v1 tag at its end or an APE tag. What
// lies past the head is unknown, so a file longer than its head holds more
// unless its first tag says it reaches the end.
bool IsTagOnly(const FileHead& file)
{
    const std::string& head = file.bytes;
    const int64_t size = file.size;
    int64_t at = 0;
    if (size == 128 && HasMark(head, 0, "TAG"))
        return true;
    if (HasMark(head, 0, "APETAGEX") && head.size() >= 32)
        return 32 + int64_t(Le32(Bytes(head, 12))) >= size;
    while (at + 10 <= int64_t(head.size()) && HasMark(head, size_t(at), "ID3")) {
        const uint8_t* p = Bytes(head, size_t(at));
        if (p[3] < 2 || p[3] > 4 || ((p[6] | p[7] | p[8] | p[9]) & 0x80))
            return false;
        const int64_t body = (int64_t(p[6]) << 21) | (p[7] << 14) | (p[8] << 7) | p[9];
        at += 10 + body + ((p[5] & 0x10) ? 10 : 0);
    }
    if (at == 0)
        return false;
    if (at >= size)
        return true;
    if (size > int64_t(head.size()))
        return false;
    int64_t end = size;
    if (end - at >= 128 && HasMark(head, size_t(end - 128), "TAG"))
        end -= 128;
    for (int64_t i = at; i < end; ++i)
        if (head[size_t(i)] != '\0')
            return false;
    return true;
}

// The brands of the MP4 family's file-type box: the major one, then the
// compatible ones.
std::vector<std::string> Brands(const std::string& head)
{
    std::vector<std::string> brands;
    if (!HasMark(head, 4, "ftyp") || head.size() < 12)
        return brands;
    const size_t box = Be32(Bytes(head, 0));
    if (box < 12 || box > head.size())
        return brands;
    brands.push_back(head.substr(8, 4));
    for (size_t at = 16; at + 4 <= box; at += 4)
        brands.push_back(head.substr(at, 4));
    return brands;
}

// Still pictures by their marks: the common kinds, cameras' raw photos
// (CR2 before the TIFF it is made as), and the newer kinds.
const Mark kPictures[] = {
    {0, "\x89PNG\r\n\x1A\n"sv, "PNG"},
    {0, "\xFF\xD8\xFF"sv, "JPEG"},
    {0, "GIF87a"sv, "GIF"},
    {0, "GIF89a"sv, "GIF"},
    {8, "WEBP"sv, "WebP", "RIFF"sv},
    {8, "CR\x02\0"sv, "CR2", "II*\0"sv},
    {0, "II*\0"sv, "TIFF"},
    {0, "MM\0*"sv, "TIFF"},
    {0, "IIRO"sv, "ORF"},
    {0, "IIRS"sv, "ORF"},
    {0, "MMOR"sv, "ORF"},
    {0, "IIU\0"sv, "RW2"},
    {0, "FUJIFILMCCD-RAW"sv, "RAF"},
    {0, "8BPS"sv, "PSD"},
    {0, "qoif"sv, "QOI"},
    {0, "\xFF\x0A"sv, "JPEG XL"},
    {0, "\0\0\0\x0CJXL \r\n\x87\n"sv, "JPEG XL"},
    {0, "\0\0\0\x0CjP  \r\n\x87\n"sv, "JPEG 2000"},
    {0, "\xFF\x4F\xFF\x51"sv, "JPEG 2000"},
};

// A still picture by its marks, or nullptr. Where a mark is also a video's
// (a raw Motion JPEG stream starts as a JPEG), this names only a file that
// FFmpeg could not read as a video.
const char* PictureByMarks(const FileHead& file)
{
    const std::string& head = file.bytes;
    if (const char* kind = Marked(head, kPictures))
        return kind;
    // Two letters are a weak mark: the size it states and its reserved zeros too.
    if (HasMark(head, 0, "BM") && head.size() >= 14 && Le32(Bytes(head, 2)) == file.size && Le32(Bytes(head, 6)) == 0)
        return "BMP";
    return nullptr;
}

// Text in UTF-8 (ASCII among it) or with a UTF-16 byte-order mark: no control
// character but the line and page breaks and the tab, and no byte outside a
// sequence of UTF-8. A sequence cut by the end of the head is taken as whole.
bool IsText(const std::string& head)
{
    if (HasMark(head, 0, "\xFF\xFE") || HasMark(head, 0, "\xFE\xFF"))
        return true;
    size_t i = HasMark(head, 0, "\xEF\xBB\xBF") ? 3 : 0;
    if (i >= head.size())
        return false;
    while (i < head.size()) {
        const unsigned char c = static_cast<unsigned char>(head[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        const size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (more == 0)
            return false;
        for (size_t k = 1; k <= more && i + k < head.size(); ++k)
            if ((static_cast<unsigned char>(head[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// Below this no file holds a frame of video or sound with the header around
// it.
const int64_t kLeastMediaBytes = 32;
// Any few bytes between space and tilde pass for text: a file is called text
// from a sentence's length on.
const int64_t kLeastTextBytes = 16;

const char* FormatName(const AVInputFormat* format)
{
    return format->long_name ? format->long_name : format->name;
}

// The format whose start FFmpeg's readers know in these bytes, or nullptr,
// with how sure they are of it. By its bytes alone: its name's extension
// proves nothing.
const AVInputFormat* FormatOfBytes(const std::string& head, int* score)
{
    std::vector<uint8_t> buffer(head.begin(), head.end());
    buffer.resize(head.size() + AVPROBE_PADDING_SIZE, 0);
    AVProbeData probe = {};
    probe.filename = "";
    probe.buf = buffer.data();
    probe.buf_size = int(head.size());
    *score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, score);
    return format && *score >= AVPROBE_SCORE_MAX / 4 ? format : nullptr;
}

// Failures that tell nothing of what the file holds: the machine's, or the
// file's access (it was read a moment before, so another program holds it).
bool NotTheFilesDoing(const std::string& said, std::string* reason)
{
    if (SaysError(said, AVERROR(ENOMEM))) {
        *reason = Reason(kReasonOutOfMemory);
        return true;
    }
    if (SaysError(said, AVERROR_EXIT)) {
        *reason = Reason(kReasonCancelled);
        return true;
    }
    for (int code : {EACCES, ENOENT, EBUSY, EMFILE, ENFILE, EIO, ENXIO, ENODEV, EISDIR, ENOTDIR, ENAMETOOLONG}) {
        if (SaysError(said, AVERROR(code))) {
            *reason = Reason(kReasonCannotBeOpened);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string MarkedKind(const FileHead& file)
{
    const std::string& head = file.bytes;
    if (IsMidi(head))
        return Reason(kReasonMidiFile);
    if (IsTrackerModule(head))
        return Reason(kReasonTrackerModule);
    if (const char* chip = Marked(head, kChipMusic))
        return Reason(kReasonChipMusic, {chip});
    if (IsTagOnly(file))
        return Reason(kReasonTagOnly);
    const std::string boxed = PictureInBoxes(head);
    if (!boxed.empty())
        return Reason(kReasonStillPicture, {boxed});
    if (const char* picture = PictureByMarks(file))
        return Reason(kReasonStillPicture, {picture});
    // AAC with one header for the whole file, not one per frame: FFmpeg's
    // reader of raw AAC finds no frame in it.
    if (HasMark(head, 0, "ADIF"))
        return Reason(kReasonSoundStoredUnread, {"AAC", "ADIF"});
    return std::string();
}

std::string PictureInBoxes(const std::string& head)
{
    const std::vector<std::string> brands = Brands(head);
    if (brands.empty())
        return std::string();
    // A camera's raw movie shares the CR3 brand; its header names it apart.
    if (brands[0] == "crx ")
        return head.find("CanonCR3") != std::string::npos ? "CR3" : std::string();
    bool still = false, avif = false;
    for (size_t i = 0; i < brands.size(); ++i) {
        const std::string& b = brands[i];
        // A sequence of pictures may be a video: left to FFmpeg.
        if (b == "msf1" || b == "hevc" || b == "hevx" || b == "avis")
            return std::string();
        if (b == "mif1" || b == "mif2" || b == "heic" || b == "heix" || b == "heim" || b == "heis" || b == "avif")
            still = true;
        avif = avif || b == "avif";
    }
    return still ? (avif ? "AVIF" : "HEIF") : std::string();
}

std::string OpenedAsPicture(const AVFormatContext* ctx, int videoStream, const std::string& head)
{
    // FFmpeg reads single pictures as a "sequence" of as many as the file
    // holds, which is one.
    const std::string reader = ctx->iformat->name;
    if (reader != "image2" && !EndsWith(reader, "_pipe"))
        return std::string();
    FileHead file;
    file.bytes = head;
    if (const char* kind = PictureByMarks(file))
        return Reason(kReasonStillPicture, {kind});
    // Else named by its codec, or by the reader's kind ("psd" of "psd_pipe").
    const AVCodecID codec = videoStream >= 0 ? ctx->streams[videoStream]->codecpar->codec_id : AV_CODEC_ID_NONE;
    if (codec != AV_CODEC_ID_NONE)
        return Reason(kReasonStillPicture, {CodecShownName(codec)});
    return Reason(kReasonStillPicture, {Capitals(reader.substr(0, reader.find('_')))});
}

std::string WhatTheFileIs(const FileHead& head, const AVInputFormat* opened)
{
    const std::string marked = MarkedKind(head);
    if (!marked.empty())
        return marked;
    int score = AVPROBE_SCORE_MAX;
    if (!opened)
        opened = FormatOfBytes(head.bytes, &score);
    // A reader sure of its format: that format, damaged. One that only
    // finds its start likely (a mark of a version it does not read) comes
    // after what the file plainly is.
    if (opened && score > AVPROBE_SCORE_MAX / 4)
        return Reason(kReasonDamaged, {FormatName(opened)});
    if (head.size >= kLeastTextBytes && IsText(head.bytes))
        return Reason(kReasonTextFile);
    if (head.size < kLeastMediaBytes)
        return Reason(kReasonTooShort, {FormatUtf8("%lld", (long long)head.size)});
    if (opened)
        return Reason(kReasonDamaged, {FormatName(opened)});
    return Reason(kReasonNoMedia);
}

std::string OpeningRefusal(const std::string& said, const FileHead& head)
{
    std::string reason;
    if (NotTheFilesDoing(said, &reason))
        return reason;
    return WhatTheFileIs(head);
}

std::string DecodingRefusal(const std::string& said, const AVCodecParameters* stream, bool picture,
                            const FileHead& head, const AVInputFormat* opened, bool* needsDecoder)
{
    *needsDecoder = false;
    std::string reason;
    if (NotTheFilesDoing(said, &reason))
        return reason;
    const std::string marked = MarkedKind(head);
    if (!marked.empty())
        return marked;
    const AVCodecID codec = stream->codec_id;
    if (said.rfind(Reason(kReasonNoDecoder, {""}), 0) == 0) {
        // Only a stream that no decoder here reads is worth a decoder add-on.
        *needsDecoder = true;
        if (codec == AV_CODEC_ID_NONE)
            return Reason(picture ? kReasonPictureOfUnknownKind : kReasonSoundOfUnknownKind);
        return Reason(picture ? kReasonPictureUndecodable : kReasonSoundUndecodable, {CodecShownName(codec)});
    }
    if (said == Reason(kReasonNoPictureDecoded) || said == Reason(kReasonNoSoundDecoded))
        return said;
    // The decoder would not open: a part of its codec it lacks, which
    // another decoder may have, or a header that is damaged.
    for (int code : {AVERROR_PATCHWELCOME, AVERROR(ENOSYS), AVERROR_EXPERIMENTAL}) {
        if (SaysError(said, code)) {
            *needsDecoder = true;
            return Reason(picture ? kReasonPictureFormUnread : kReasonSoundFormUnread, {CodecShownName(codec)});
        }
    }
    return WhatTheFileIs(head, opened);
}

std::string CodecShownName(AVCodecID id)
{
    static const struct {
        AVCodecID id;
        const char* name;
    } written[] = {
        {AV_CODEC_ID_H264, "H.264"},
        {AV_CODEC_ID_HEVC, "H.265 (HEVC)"},
        {AV_CODEC_ID_MPEG4, "MPEG-4"},
        {AV_CODEC_ID_MPEG2VIDEO, "MPEG-2"},
        {AV_CODEC_ID_MPEG1VIDEO, "MPEG-1"},
        {AV_CODEC_ID_AC3, "AC-3"},
        {AV_CODEC_ID_EAC3, "E-AC-3"},
        {AV_CODEC_ID_PRORES, "ProRes"},
        {AV_CODEC_ID_VORBIS, "Vorbis"},
        {AV_CODEC_ID_OPUS, "Opus"},
        {AV_CODEC_ID_THEORA, "Theora"},
        {AV_CODEC_ID_DNXHD, "DNxHD"},
        {AV_CODEC_ID_MUSEPACK7, "Musepack SV7"},
        {AV_CODEC_ID_MUSEPACK8, "Musepack SV8"},
    };
    for (const auto& w : written)
        if (w.id == id)
            return w.name;
    return Capitals(avcodec_get_name(id));
}
