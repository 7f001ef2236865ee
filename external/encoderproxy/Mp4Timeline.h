// An MP4 read by what it lists instead of by its frames: a plain one by the
// index its demuxer read on opening, a fragmented one by its fragments'
// headers, and a file of MP4s copied one after the other by each one's. Apart
// from the other readers because only an MP4 lists every frame with its time
// and place: a file of any size costs its headers, not its frames.
// Portable: FFmpeg only, no Win32.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "external/encoderproxy/Mp4Walk.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/SourceTimeline.h"

namespace timeline {

// A packet an MP4's index lists: where it lies, its stream and stamps.
struct IndexEntry {
    int64_t pos;
    int stream;
    int64_t dts, pts, duration;
    int flags;
    int64_t us;  // dts on a common clock
};

// An MP4's index lists every frame with its time and place: the packets it
// lists, as the demuxer would hand them out, in the order of their times: a
// file that holds all its pictures before all its sound is no clock that
// jumps. `fileBytes`: what the file holds (-1 unknown).
std::vector<IndexEntry> IndexEntries(const AVFormatContext* ctx, int64_t fileBytes);

// A fragmented MP4's frames, from its fragments' headers as the walk of its
// boxes kept them (ListFragmentFrames) between bytes `start` and `end` of the
// file, and before its first fragment
// from its movie box as the demuxer indexed them, as IndexEntries gives a
// plain one's: on the streams of `ctx`, opened on those bytes (a track is
// the stream of its id), their places from `start`, in the order they are
// read. Empty where the headers cannot be read.
std::vector<IndexEntry> FragmentEntries(const Mp4Walk& walk, const AVFormatContext* ctx, int64_t start, int64_t end);

// A plain MP4 by its index (IndexEntries).
void ReadIndex(AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl);

// A fragmented MP4 larger than is read whole: by its fragments' headers.
bool ReadFragments(const Mp4Walk& walk, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl);

// A stretch's frames as listed (IndexEntries, FragmentEntries): `stretch`
// opened on bytes `start` to `end` of the file, their places from `start`.
using ListedEntries =
    std::function<std::vector<IndexEntry>(const AVFormatContext* stretch, int64_t start, int64_t end)>;

// A file of MP4s copied one after the other: the frames each stretch lists
// (`listed`: a plain MP4's index, or a fragmented one's fragment headers),
// read as the reader hands its packets out (stretch after stretch, as the
// main streams, at the file's byte positions), so that a file of any size
// costs its headers, not its frames. `reader`: started on `ctx` with the
// stretches (its stretches are opened, not read: it reads from their start
// after). False where a stretch cannot be opened or lists no frame (a plain
// MP4's index that grows as it is read): it is then read otherwise.
bool ReadStretchIndexes(SourceReader& reader, AVFormatContext* ctx, int64_t fileBytes, const ListedEntries& listed,
                        SourceTimeline* tl);

}  // namespace timeline
