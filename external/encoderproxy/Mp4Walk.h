// The one walk of an MP4's top-level boxes that its reading makes. Its first
// boxes tell whether it is written in fragments; a fragmented one is walked
// on at once, before any demuxer reads it, by its mends (FindMp4Repairs),
// which read each movie and fragment box once and keep it with its track
// fragments read; a plain one is walked on once a demuxer has taken it as an
// MP4, for where an MP4 copied after it begins. What the walk found is kept
// for the time line: the boxes as the demuxer reads them (through the
// mends), and a fragmented one's movie and fragment boxes, from which its
// frames are listed (ListFragmentFrames) without reading the file again.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <deque>
#include <vector>

#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/Mp4Fragments.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceFile.h"

// A movie or fragment box read whole, through the mends, and a fragment's
// track fragments read from it (their tables point into `bytes`): read once,
// and again only where a mend changes its bytes.
struct KeptBox {
    int64_t at = 0;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    int64_t header = 8;
    bool whole = true;                    // its children lie whole within it
    uint64_t mediaLength = 0;             // a fragment's media box after it; 0: none follows
    std::vector<TrackFragmentBox> trafs;  // a fragment's

    // Reads its track fragments (a fragment's) from its bytes.
    void Read();
    // Lays a mend over its bytes; true where it changed them (read them again).
    bool Lay(const BytePatch& patch);
};

struct Mp4Walk {
    // Fragmented where a fragment box lies among its first boxes; None
    // before it was walked (or where no box begins the file).
    Mp4Kind kind = Mp4Kind::None;
    // The top-level boxes walked, as the demuxer reads them (their lengths
    // mended), in the file's order.
    std::vector<Mp4Box> boxes;
    // Where the walk ended, and whether a bound (of boxes, of the mends'
    // reading, a Stop) ended it before the file's boxes did.
    int64_t end = 0;
    bool cut = false;
    bool done = false;               // walked to its end (a plain one is walked on later)
    std::vector<int64_t> stretches;  // where MP4s copied after the first begin
    std::vector<BytePatch> patches;  // a fragmented one's mends
    std::deque<KeptBox> kept;        // a fragmented one's movie and fragment boxes, in the file's order

    // The kept box at `at`; null: none kept there.
    const KeptBox* Kept(int64_t at) const;
    // Whether the walk went past every box between `start` and `end`.
    bool Covers(int64_t start, int64_t end) const;
};

// Looks at a file's first top-level boxes as an MP4's (LookAtSource asks it
// of any file its first bytes do not tell as another's) and, where they show
// fragments, walks it on to its end with its mends (FindMp4Repairs);
// `interrupt` (if given) ends their scans past damaged boxes. Counted as one
// walk (SourceWalks), however it goes on.
Mp4Walk WalkMp4(SourceFile& file, const AVIOInterruptCB* interrupt = nullptr);

// Walks a plain MP4 on from where its look ended, to find its stretches:
// once a demuxer took it as an MP4.
void WalkPlainMp4(SourceFile& file, Mp4Walk* walk);
