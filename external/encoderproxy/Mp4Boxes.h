// The top-level boxes of an MP4, read for what its demuxer does not tell:
// whether it is written in fragments (its index grows as it is read, so it
// cannot stand for the frames), and where an MP4 copied after another begins
// (the demuxer skips a second header). Every reader of them, the fragment
// mends too, walks them by one walk (WalkBoxes).
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "external/encoderproxy/PatchedFile.h"

// Top-level boxes of an MP4 looked at: a fragment a box pair, a few hours of
// fragments of two seconds.
const int kMostBoxes = 100000;

// Whether a demuxer opened the file as QuickTime or MP4.
bool IsMp4(const AVFormatContext* ctx);

// Whether an MP4 is written in fragments (its index grows as it is read),
// from its first top-level boxes.
bool IsFragmentedMp4(const std::string& path);

// Which MP4 a file opened as `ctx` is: a plain one's index, read when it was
// opened, lists every frame; a fragmented one's grows as it is read.
enum class Mp4Kind { None, Plain, Fragmented };
Mp4Kind KindOfMp4(const std::string& path, const AVFormatContext* ctx);

// Opens a file to walk its boxes (avio_open's like): each read takes a
// block of a few KiB, not the 32 KiB a read ahead would, since a walk reads a
// header and seeks on (a fragmented recording of 150 MB has 1,200 boxes).
int OpenForWalk(AVIOContext** pb, const std::string& path);

// Walks the top-level boxes of a file of `size` bytes from its start (or
// `from`, a stretch's first box), handing each whole box header (its place,
// length and type) to `take` until `take` returns false, no whole header
// lies on, or `most` boxes were walked. `take` may read `pb` elsewhere: each
// header is sought afresh. With `patches`, each header is read through
// them, as the demuxer reads it (a damaged length mended).
void WalkBoxes(AVIOContext* pb, int64_t size, int most,
               const std::function<bool(int64_t at, uint64_t length, uint32_t type)>& take, int64_t from = 0,
               const std::vector<BytePatch>* patches = nullptr);

// An MP4 copied after another: a file-type box after the first one's media
// or movie box, or a second movie box after media (its movie box may come
// after its media, as a recorder writes it last).
std::vector<int64_t> Mp4Stretches(AVIOContext* pb, int64_t size);
