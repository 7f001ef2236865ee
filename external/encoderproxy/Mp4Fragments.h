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

// A track fragment box (traf) as its writer laid it out: its header's track
// and defaults, its start, and each run of frames, with where each field
// lies in the file, so that a reader of the frames and a mender of the
// header read the same box by the same rules. Read, not judged: a field
// that does not fit its box is marked, and the caller says what that means.
struct TrackFragmentBox {
    struct Run {
        int64_t at = 0;      // the run box's body in the file (its version byte)
        int64_t bytes = 0;   // its body's length
        uint32_t flags = 0;  // which fields it writes (kRun...)
        uint32_t count = 0;  // the frames it counts
        bool hasOffset = false;
        int32_t offset = 0;  // its data from the base
        bool hasFirstFlags = false;
        uint32_t firstFlags = 0;
        bool fieldsFit = false;          // its count and the fields before the table lie within it
        int each = 0;                    // the bytes of one frame's entry
        int64_t tableAt = 0;             // where the first entry lies in the file
        const uint8_t* table = nullptr;  // the entries, in the box read (valid while it is)
        // The entries its body holds after the fields; -1: entries take no bytes.
        int64_t held = -1;
        // What entry `i` says (the defaults where the run leaves a field out).
        uint32_t Duration(uint32_t i, uint32_t byDefault) const;
        uint32_t Size(uint32_t i, uint32_t byDefault) const;
        // Where entry `i`'s length is written; -1: not in this run.
        int64_t DurationAt(uint32_t i) const;
    };
    bool whole = false;      // every child box lies within the box
    bool fits = false;       // every field its boxes' flags name lies within them
    bool inOrder = false;    // one header first, at most one start, before any run
    bool hasHeader = false;  // a header (tfhd) whose track id fits
    int64_t headerAt = -1;   // the header box's start in the file
    uint32_t track = 0;
    int64_t trackAt = -1;
    uint32_t flags = 0;  // the header's (kTf...)
    bool hasBase = false;
    uint64_t base = 0;
    bool hasDuration = false, hasSize = false, hasFrameFlags = false;
    uint32_t duration = 0, size = 0, frameFlags = 0;
    int64_t durationAt = -1;
    bool hasStart = false;  // a start (tfdt) whose time fits
    int64_t start = 0;
    int64_t startAt = -1;
    int startBytes = 0;  // 4 or 8
    std::vector<Run> runs;
    // The box's first child where it is not a header but of a header's
    // size, with room for a track id: where its name lies (a damaged name); -1: none.
    int64_t unnamedHeaderAt = -1;
};

// A track fragment header's flags, and a run's.
const uint32_t kTfBaseOffset = 0x01, kTfDescription = 0x02, kTfDefaultDuration = 0x08, kTfDefaultSize = 0x10,
               kTfDefaultFlags = 0x20, kTfBaseIsMoof = 0x20000;
const uint32_t kRunDataOffset = 0x01, kRunFirstFlags = 0x04, kRunDuration = 0x100, kRunSize = 0x200, kRunFlags = 0x400,
               kRunTimeOffset = 0x800;
// Every flag a run may carry: one beyond them is damage.
const uint32_t kRunKnownFlags = kRunDataOffset | kRunFirstFlags | kRunDuration | kRunSize | kRunFlags | kRunTimeOffset;

// Reads the body of a track fragment box (`body`, `size` bytes, lying at
// `bodyAt` in the file).
TrackFragmentBox ReadTrackFragmentBox(const uint8_t* body, int64_t size, int64_t bodyAt);
// The track fragment boxes this process has read (ReadTrackFragmentBox):
// what reading a fragmented file's headers cost, a count a fragment.
int64_t TrackFragmentsRead();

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
