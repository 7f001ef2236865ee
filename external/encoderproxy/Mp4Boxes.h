// The boxes of an MP4, and the reading of their headers: a box's length and
// type at the top of the file (a 64-bit length, or none for a box that runs
// to the end) and in a box's body held in memory. Every reader of an MP4's
// boxes reads their headers here, and walks the top-level boxes by one walk
// (Mp4Walk).
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <vector>

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceFile.h"

// Top-level boxes of an MP4 looked at: a fragment a box pair, a few hours of
// fragments of two seconds.
const int kMostBoxes = 100000;

// Whether a demuxer opened the file as QuickTime or MP4.
bool IsMp4(const AVFormatContext* ctx);

// Which MP4 a file is: a plain one's index, read when it was opened, lists
// every frame; a fragmented one's grows as it is read.
enum class Mp4Kind { None, Plain, Fragmented };

// A box: where it begins, its length (its header's too) and its type.
struct Mp4Box {
    int64_t at = 0;
    uint64_t length = 0;
    uint32_t type = 0;
};

// The header of the top-level box at `at` of a file of `size` bytes, read
// through `patches` (as the demuxer reads it, a damaged length mended);
// false where no whole box header lies there.
bool TopBoxAt(SourceFile& file, int64_t at, int64_t size, const std::vector<BytePatch>* patches, Mp4Box* box);

// The header of a child box at `at` of a body held in memory (`p`, whose
// body ends at `to`): false where no box lies whole there.
inline bool ChildBoxAt(const uint8_t* p, int64_t at, int64_t to, Mp4Box* box)
{
    if (at + 8 > to)
        return false;
    box->at = at;
    box->length = Be32(p + at);
    box->type = MKTAG(p[at + 4], p[at + 5], p[at + 6], p[at + 7]);
    return box->length >= 8 && at + int64_t(box->length) <= to;
}

// Hands each child box of a body (`p` from `from` to `to`) to `take`, in
// order, until `take` returns false. False where a child does not lie
// whole within the body (the children before it are handed on).
template <class Take>
bool EachChildBox(const uint8_t* p, int64_t from, int64_t to, Take take)
{
    Mp4Box box;
    for (int64_t at = from; at + 8 <= to; at += int64_t(box.length)) {
        if (!ChildBoxAt(p, at, to, &box))
            return false;
        if (!take(box))
            return true;
    }
    return true;
}

// The first child box of `type` in a body: its start, or -1.
int64_t ChildOfType(const uint8_t* p, int64_t from, int64_t to, uint32_t type);

// Where MP4s copied after the first begin, from its top-level boxes: a
// file-type box after the first one's media or movie box, or a second movie
// box after media (its movie box may come after its media, as a recorder
// writes it last).
std::vector<int64_t> Mp4Stretches(const std::vector<Mp4Box>& boxes);
