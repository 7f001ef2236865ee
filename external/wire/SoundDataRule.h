// Where a sound file's samples end when its header says they end sooner, for
// the program and the encoder process alike: the encoder reads such a file to
// its end, and the program's own reading of a WAV (a source it judges an
// output by, or an output) counts what the encoder reads.
//
// A recorder stopped before it wrote its sizes, or a writer whose 32-bit data
// size wrapped past 4 GiB, leaves a data chunk whose stated end falls inside
// its samples. Where no chunk starts at that end and at least one whole sample
// frame follows, the chunk is the file's last, and every whole sample frame
// from its start to the file's end is its own. A chunk there (a tag list, a
// marker chunk) starts with an ID of four printable characters and a size that
// fits in the file: samples seldom look like one, and silence never does.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the 8 bytes at `head` begin a chunk that fits in the `left` bytes
// from there on.
inline bool BeginsChunk(const uint8_t* head, uint64_t left, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        if (head[i] < 0x20 || head[i] > 0x7E)
            return false;
    const uint8_t* s = head + 4;
    const uint32_t size =
        bigEndian ? (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3]
                  : uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 24);
    return left >= 8 && size <= left - 8;
}

// The bytes of a data chunk's samples as read: `start` is where they begin,
// `stated` what the header gives them, `frameBytes` one sample frame (all
// channels), `next` the bytes at the stated end (after its pad byte), of which
// `nextBytes` were there (8, or fewer where the file ends first). `stated`
// where the header holds: the file ends at or before the stated end, or a
// chunk follows, or less than a whole frame does.
inline uint64_t SampleBytesHeld(uint64_t start, uint64_t stated, uint64_t fileBytes, uint32_t frameBytes,
                                const uint8_t* next, size_t nextBytes, bool bigEndian)
{
    const uint64_t end = start + stated + (stated & 1);
    if (frameBytes == 0 || start > fileBytes || end >= fileBytes || fileBytes - end < frameBytes)
        return stated;
    if (nextBytes >= 8 && BeginsChunk(next, fileBytes - end, bigEndian))
        return stated;
    const uint64_t held = (fileBytes - start) / frameBytes * frameBytes;
    return held > stated ? held : stated;
}

// The bytes one sample frame of a WAV takes, read from the first `fmtBytes`
// (16 or more) of its format chunk at `fmt`, where its format stores every
// sample in the same bytes (integer or float PCM, A-law, mu-law, and those in
// an extensible format, told by the first two bytes of its sub-format). 0 for
// any other: a compressed format's frames are not sample frames.
inline uint32_t WaveSampleFrameBytes(const uint8_t* fmt, uint64_t fmtBytes)
{
    const auto le16 = [fmt](int at) { return uint16_t(fmt[at] | fmt[at + 1] << 8); };
    const uint16_t tag = le16(0);
    const uint16_t kind = tag == 0xFFFE ? (fmtBytes >= 26 ? le16(24) : 0) : tag;
    const bool fixed = kind == 1 || kind == 3 || kind == 6 || kind == 7;
    return fixed ? le16(12) : 0;
}
