// What a file the encoder cannot take is, in the words of EncoderReasons.h
// that a user reads when it is refused: told from the file's own bytes where
// they say it, never in FFmpeg's words, which only say where its reading
// stopped (they go to the log).
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

// Enough of a file's start for the marks below and for FFmpeg's probes.
const unsigned kFileHeadBytes = 16384;

// A file's first bytes (at most kFileHeadBytes) and its whole size.
struct FileHead {
    std::string bytes;
    int64_t size = 0;
};

// The reason for a kind that the file's own marks tell whatever FFmpeg makes
// of it: notes (MIDI, a tracker module, chip music), a tag with no sound
// after it, a still picture, sound stored in a way nothing here reads. Empty
// for a file of none of them.
std::string MarkedKind(const FileHead& head);

// The kind of a still picture in a container of the MP4 family (HEIF, AVIF,
// a camera's CR3), which FFmpeg would open as a video of one frame or of a
// kind no decoder knows; empty for any other file.
std::string PictureInBoxes(const std::string& head);

// The reason for a file FFmpeg opened with a reader of single pictures (a
// PNG, a JPEG, a WebP, whatever its name says): it is a picture, not a
// video. Empty for a file opened as anything else.
std::string OpenedAsPicture(const AVFormatContext* ctx, int videoStream, const std::string& head);

// What a file that FFmpeg cannot read is: a marked kind, a damaged file of
// the format `opened` (the reader that took it) or that its bytes show, too
// short for any media, text, or no media at all.
std::string WhatTheFileIs(const FileHead& head, const AVInputFormat* opened = nullptr);

// The reason for a file that FFmpeg could not open or whose streams it could
// not read, `said` being the words of that failure (MediaInput::Open's):
// what the file is, but where the failure was not the file's (memory, the
// file's access).
std::string OpeningRefusal(const std::string& said, const FileHead& head);

// The reason for a file whose main stream (its picture, or the sound of a
// file without one) gave no frame, `said` being the words of that failure:
// no decoder for its codec, a decoder that would not open or decoded
// nothing. `needsDecoder` tells whether another decoder could read it.
std::string DecodingRefusal(const std::string& said, const AVCodecParameters* stream, bool picture,
                            const FileHead& head, const AVInputFormat* opened, bool* needsDecoder);

// A codec's name as people write it: FFmpeg's short name in capitals ("AV1",
// "VP9"), but for the few written otherwise ("H.264", "Vorbis").
std::string CodecShownName(AVCodecID id);
