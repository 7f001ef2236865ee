// The table from the profiles' texts to FFmpeg's muxers and encoders.
//
// A profile names its container with the `format` text and its codecs with the
// current values of the video and audio `codec` lists. Texts are matched without
// regard to case, spaces and punctuation ("H.264", "h264" and "H 264" are one
// text; '+' counts, so "H.263+" differs from "H.263"). The table itself is in
// CodecTable.cpp, one row per container or codec, written to be read by a
// profile author.
#pragma once

#include <cstddef>
#include <string>

enum class MediaKind { Video, Audio };

struct ContainerFormat {
    const char* texts;       // profile texts, separated by '|'
    const char* muxer;       // FFmpeg muxer
    const char* options;     // muxer options, "key=value:key=value"
    bool audioOnly;          // no video stream even when the profile names a codec
    bool dvdVideo;           // DVD-Video rules for MPEG-2 (GOP, VBV, rates)
    bool aviTags;            // the codec's AVI four-character code is written
    const char* pcmEncoder;  // the encoder a "PCM" profile text means here
    bool pictureAndSound;    // its players take a picture with a sound track, never one alone
    bool tvShape;            // frames are shown at a TV's shape (4:3, or the 16:9 a profile
                             // states), whatever their pixel count
};

struct CodecFormat {
    const char* texts;  // profile texts, separated by '|'
    MediaKind kind;
    const char* encoders;   // FFmpeg encoders, first available wins; "" = no stream
    const char* aviFourcc;  // four-character code in AVI, or nullptr for FFmpeg's own
    const char* options;    // encoder options, "key=value:key=value"
};

// Lower-case letters, digits and '+' of a text: the form texts are compared in.
std::string NormalizeName(const std::string& text);

// The row for a profile text, or nullptr when the table has none.
const ContainerFormat* FindContainer(const std::string& text);
const CodecFormat* FindCodec(MediaKind kind, const std::string& text);

// A codec row that means "no stream of this kind".
bool IsNoStream(const CodecFormat& codec);
// "PCM" rows take the container's PCM encoder.
bool IsContainerPcm(const CodecFormat& codec);

// Every row, for the table's own checks.
const ContainerFormat* ContainerRows(size_t* count);
const CodecFormat* CodecRows(size_t* count);
