// The frames a fragmented MP4 lists in its fragments' headers: each track
// fragment's decode time and its runs of frames, with their lengths, sizes
// and whether each is a key frame. A fragmented recording lists its frames
// nowhere else, and its demuxer learns them only by reading through the file;
// the headers alone are a small read at each fragment (WalkBoxes).
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/PatchedFile.h"

struct FragmentFrame {
    uint32_t track;    // the track's id (its stream's id as the demuxer opened it)
    int64_t dts;       // in the track's time scale
    int64_t duration;  // the same
    int64_t pos;       // where its bytes lie in the file
    int64_t size;
    bool key;
};

// The frames listed by the fragments between bytes `start` and `end` of a
// file (one MP4 of a file of several copied one after the other, or the
// whole), as read through `patches`, in the order of the fragments;
// `*firstFragment`: where the first fragment begins (frames before it are
// listed in the movie box, as a plain MP4's are). False
// where a fragment's header cannot be read as one, a fragment's frames do
// not fill the media box after it, a track's fragment does not follow on
// from its fragment before (its header is damaged), or none lists a
// frame: its frames are then to be read. `interrupt` (if given) is asked at
// each box: once it answers, the listing ends, false.
bool ListFragmentFrames(const std::string& path, int64_t start, int64_t end, const std::vector<BytePatch>& patches,
                        std::vector<FragmentFrame>* frames, int64_t* firstFragment,
                        const AVIOInterruptCB* interrupt = nullptr);
