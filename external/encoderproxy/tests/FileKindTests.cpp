// A refused file is told as what it is, in words of the reason table that the
// program shows in the user's language: whatever FFmpeg said when it stopped
// (its words go to the log), and by the file's own marks where they say more
// than FFmpeg's readers can.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "external/encoderproxy/FileKind.h"
#include "external/encoderproxy/Text.h"
#include "external/encoderproxy/tests/FfmpegErrors.h"

namespace {

FileHead Head(const std::string& bytes, int64_t size = -1)
{
    FileHead head;
    head.bytes = bytes.substr(0, kFileHeadBytes);
    head.size = size >= 0 ? size : int64_t(bytes.size());
    return head;
}

std::string Le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string Be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An ID3v2.3 tag of `size` bytes in all: a title, then padding.
std::string Id3Tag(uint32_t size)
{
    const std::string frame = std::string("TIT2") + Be32(8) + std::string(2, '\0') + std::string("\0Silence", 8);
    const uint32_t body = size - 10;
    std::string tag = std::string("ID3\x03\0\0", 6) + char((body >> 21) & 0x7F) + char((body >> 14) & 0x7F) +
                      char((body >> 7) & 0x7F) + char(body & 0x7F) + frame;
    tag.resize(size, '\0');
    return tag;
}

// A WAV whose header says 0 channels: FFmpeg opens it, and its decoder will
// not open.
std::string DamagedWav()
{
    const std::string fmt = std::string("fmt ") + Le32(16) + std::string("\x01\0\0\0", 4) + Le32(44100) + Le32(176400) +
                            std::string("\x04\0\x10\0", 4);
    const std::string data = std::string("data") + Le32(400) + std::string(400, '\0');
    return std::string("RIFF") + Le32(uint32_t(4 + fmt.size() + data.size())) + "WAVE" + fmt + data;
}

// A file-type box of the MP4 family with these brands, and a box after it.
std::string Boxes(const std::string& major, const std::string& compatible, const std::string& after = "")
{
    return Be32(uint32_t(16 + compatible.size())) + "ftyp" + major + Be32(0) + compatible + Be32(8 + 64) + "meta" +
           after + std::string(64 - after.size(), '\0');
}

std::string Text(size_t lines)
{
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "A line of a letter, not a video.\r\n";
    return text;
}

std::string Noise()
{
    std::string bytes;
    uint32_t x = 7;
    for (int i = 0; i < 8192; ++i) {
        x = x * 1103515245 + 12345;
        bytes += char((x >> 16) % 255);
    }
    return bytes;
}

// The reason for a failure that is not the file's doing (memory, a stop,
// the file's access), or "" for one that is.
std::string NotTheFiles(int code)
{
    if (code == AVERROR(ENOMEM))
        return Reason(kReasonOutOfMemory);
    if (code == AVERROR_EXIT)
        return Reason(kReasonCancelled);
    for (int e : {EACCES, ENOENT, EBUSY, EMFILE, ENFILE, EIO, ENXIO, ENODEV, EISDIR, ENOTDIR, ENAMETOOLONG})
        if (code == AVERROR(e))
            return Reason(kReasonCannotBeOpened);
    return std::string();
}

TEST(FileKind, FilesAreToldByTheirOwnMarks)
{
    const std::string s3m = std::string("tune").append(40, '\0') + "SCRM" + std::string(200, '\0');
    const struct {
        const char* what;
        FileHead head;
        std::string reason;
    } cases[] = {
        {"MIDI", Head(std::string("MThd") + Be32(6) + std::string(6, '\0') + "MTrk"), Reason(kReasonMidiFile)},
        {"S3M module", Head(s3m), Reason(kReasonTrackerModule)},
        {"VGM chip music", Head(std::string("Vgm ") + std::string(252, '\0')), Reason(kReasonChipMusic, {"VGM"})},
        {"NSF chip music", Head(std::string("NESM\x1A\x01", 6) + std::string(122, '\0')),
         Reason(kReasonChipMusic, {"NSF"})},
        {"an MP3 of 512 bytes that holds only its ID3 tag", Head(Id3Tag(512)), Reason(kReasonTagOnly)},
        {"an ID3v2 tag cut short", Head(Id3Tag(512).substr(0, 100)), Reason(kReasonTagOnly)},
        {"ID3v2 and ID3v1 tags", Head(Id3Tag(300) + "TAG" + std::string(125, ' ')), Reason(kReasonTagOnly)},
        {"an ID3v1 tag", Head("TAG" + std::string(125, 'x')), Reason(kReasonTagOnly)},
        {"an APE tag", Head(std::string("APETAGEX") + Le32(2000) + Le32(64) + std::string(80, '\0')),
         Reason(kReasonTagOnly)},
        {"PNG", Head(std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + std::string(100, '\0')),
         Reason(kReasonStillPicture, {"PNG"})},
        {"JPEG", Head(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + std::string(100, '\0')),
         Reason(kReasonStillPicture, {"JPEG"})},
        {"WebP", Head(std::string("RIFF") + Le32(100) + "WEBPVP8 " + std::string(92, '\0')),
         Reason(kReasonStillPicture, {"WebP"})},
        {"BMP", Head(std::string("BM") + Le32(120) + Le32(0) + Le32(54) + std::string(106, '\0')),
         Reason(kReasonStillPicture, {"BMP"})},
        {"Canon CR2", Head(std::string("II*\0\x10\0\0\0CR\x02\0", 12) + std::string(100, '\0')),
         Reason(kReasonStillPicture, {"CR2"})},
        {"HEIC", Head(Boxes("heic", "mif1heicMiHEmiaf")), Reason(kReasonStillPicture, {"HEIF"})},
        {"AVIF", Head(Boxes("avif", "avifmif1miafMA1A")), Reason(kReasonStillPicture, {"AVIF"})},
        {"Canon CR3", Head(Boxes("crx ", "crx isom", "CanonCR3_001/00.10.00/00.00.00")),
         Reason(kReasonStillPicture, {"CR3"})},
        {"ADIF AAC", Head(std::string("ADIF\0", 5) + std::string(200, '\x55')),
         Reason(kReasonSoundStoredUnread, {"AAC", "ADIF"})},
        {"a damaged WAV", Head(DamagedWav()), Reason(kReasonDamaged, {"WAV / WAVE (Waveform Audio)"})},
        {"a damaged Monkey's Audio file", Head(std::string("MAC \x01\0", 6) + std::string(200, '\0')),
         Reason(kReasonDamaged, {"Monkey's Audio"})},
        {"6 letters", Head("abcdef"), Reason(kReasonTooShort, {"6"})},
        {"6 bytes", Head(std::string("\x01\x02\x03\0\0\x7F", 6)), Reason(kReasonTooShort, {"6"})},
        {"a sentence", Head("These are notes, not a video."), Reason(kReasonTextFile)},
        {"text", Head(Text(20)), Reason(kReasonTextFile)},
        {"bytes of no kind", Head(Noise()), Reason(kReasonNoMedia)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reason, WhatTheFileIs(c.head)) << c.what;
}

// Files of those kinds as their writers make them are not taken for one:
// sound after a tag, a video in the MP4 family, a sequence of pictures, a
// camera's raw movie.
TEST(FileKind, GoodFilesAreNoMarkedKind)
{
    const std::string frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x11');
    const struct {
        const char* what;
        FileHead head;
    } cases[] = {
        {"an MP3 with a tag", Head(Id3Tag(512) + frame + frame)},
        {"an MP3 with a tag, longer than its head", Head(Id3Tag(512) + frame, 5000000)},
        {"an MP3 whose tag is longer than the head", Head(Id3Tag(20000) + frame, 20000 + 417)},
        {"an MP3 with tags at both ends", Head(Id3Tag(512) + frame + "TAG" + std::string(125, ' '))},
        {"an MP4", Head(Boxes("isom", "isomiso2avc1mp41"))},
        {"an iPhone movie", Head(Boxes("qt  ", "qt  "))},
        {"a HEIF sequence", Head(Boxes("msf1", "msf1iso8hevc"))},
        {"an animated AVIF", Head(Boxes("avis", "avifavismsf1iso8mif1miafMA1B"))},
        {"a Canon raw movie", Head(Boxes("crx ", "crx isom", "CanonCRM0001/02.09.00/00.00.00"))},
        {"a WAV", Head(std::string("RIFF") + Le32(1000) + "WAVEfmt ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ("", MarkedKind(c.head)) << c.what;
        EXPECT_EQ("", PictureInBoxes(c.head.bytes)) << c.what;
    }
}

// Whatever FFmpeg says when it cannot open a file or read its streams, the
// refusal says what the file is, as it does for FFmpeg's "invalid data": only
// a want of memory and a file that cannot be read now are not the file's.
TEST(FileKind, EveryFailureOfOpeningIsToldInPlainWords)
{
    const std::string s3m = std::string("tune").append(40, '\0') + "SCRM" + std::string(200, '\0');
    const struct {
        const char* what;
        FileHead head;
        std::string reason;
    } files[] = {
        {"an MP3 of only its tag", Head(Id3Tag(512)), Reason(kReasonTagOnly)},
        {"a damaged WAV", Head(DamagedWav()), Reason(kReasonDamaged, {"WAV / WAVE (Waveform Audio)"})},
        {"an S3M module", Head(s3m), Reason(kReasonTrackerModule)},
        {"a damaged Monkey's Audio file", Head(std::string("MAC \x01\0", 6) + std::string(200, '\0')),
         Reason(kReasonDamaged, {"Monkey's Audio"})},
        {"text", Head(Text(20)), Reason(kReasonTextFile)},
        {"bytes of no kind", Head(Noise()), Reason(kReasonNoMedia)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        std::string wrong;
        for (int code : EveryFfmpegError()) {
            const std::string expected = NotTheFiles(code).empty() ? file.reason : NotTheFiles(code);
            for (EncoderReason step : {kReasonCannotOpen, kReasonCannotReadStreams}) {
                const std::string said = Reason(step, {AvError(code)});
                const std::string told = OpeningRefusal(said, file.head);
                if (told != expected)
                    wrong += "\n" + said + " -> " + told;
            }
        }
        EXPECT_EQ("", wrong) << "expected: " << file.reason;
    }
}

// A stream whose decoder will not open is told as a damaged file of its
// format, or, where the decoder lacks a part of its codec, by its codec's
// name, which another decoder may read; a missing decoder is named as
// before, and the file's own marks still come first.
TEST(FileKind, EveryFailureOfDecodingIsToldInPlainWords)
{
    AVCodecParameters* sound = avcodec_parameters_alloc();
    ASSERT_NE(nullptr, sound);
    sound->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codec_id = AV_CODEC_ID_MUSEPACK8;
    const AVInputFormat* mpc8 = av_find_input_format("mpc8");
    ASSERT_NE(nullptr, mpc8);
    const FileHead head = Head(std::string("MPCKSH\x0B", 7) + std::string(100, '\0'));
    const std::string damaged = Reason(kReasonDamaged, {"Musepack SV8"});
    const std::string lacking = Reason(kReasonSoundFormUnread, {"Musepack SV8"});
    std::string wrong;
    for (int code : EveryFfmpegError()) {
        // A decoder that lacks a part of its codec is told by the codec's
        // name, and another decoder is offered.
        const bool offered = code == AVERROR_PATCHWELCOME || code == AVERROR(ENOSYS) || code == AVERROR_EXPERIMENTAL;
        const std::string expected = offered ? lacking : !NotTheFiles(code).empty() ? NotTheFiles(code) : damaged;
        const std::string said = Reason(kReasonCannotOpenDecoder, {"mpc8", AvError(code)});
        bool needsDecoder = !offered;
        const std::string told = DecodingRefusal(said, sound, false, head, mpc8, &needsDecoder);
        if (told != expected || needsDecoder != offered)
            wrong += "\n" + said + " -> " + told + (needsDecoder ? " (decoder offered)" : "");
    }
    EXPECT_EQ("", wrong);

    bool needsDecoder = false;
    EXPECT_EQ(Reason(kReasonSoundUndecodable, {"Musepack SV8"}),
              DecodingRefusal(Reason(kReasonNoDecoder, {"mpc8"}), sound, false, head, mpc8, &needsDecoder));
    EXPECT_TRUE(needsDecoder);
    sound->codec_id = AV_CODEC_ID_NONE;
    EXPECT_EQ(Reason(kReasonPictureOfUnknownKind),
              DecodingRefusal(Reason(kReasonNoDecoder, {"none"}), sound, true, head, mpc8, &needsDecoder));
    EXPECT_TRUE(needsDecoder);
    // A decoder that opened and decoded nothing: said as it is.
    EXPECT_EQ(Reason(kReasonNoSoundDecoded),
              DecodingRefusal(Reason(kReasonNoSoundDecoded), sound, false, head, mpc8, &needsDecoder));
    EXPECT_FALSE(needsDecoder);
    // An MP3 of only a tag that a reader took: its marks say what it is.
    EXPECT_EQ(Reason(kReasonTagOnly), DecodingRefusal(Reason(kReasonNoSoundDecoded), sound, false, Head(Id3Tag(512)),
                                                      av_find_input_format("mp3"), &needsDecoder));
    EXPECT_FALSE(needsDecoder);
    avcodec_parameters_free(&sound);
}

}  // namespace
