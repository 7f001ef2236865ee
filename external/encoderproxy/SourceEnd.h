// Where the output of a source ends when the source stops short of its stated
// length: a file cut off by a download that did not finish still states the
// whole length in its header. Portable: no Win32 and no FFmpeg, so the native
// tree tests it directly.
#pragma once

#include <vector>

struct SourceEnd {
    // The source's pictures and sound ran out before the part's end.
    bool early = false;
    // Seconds on the part's output time line where the output ends: the end
    // of the stream that lasted longest. Valid when `early`.
    double cut = 0;
    // Where the source ran out, seconds from its origin. Valid when `early`.
    double sourceEnd = 0;
};

// `decodedEnds`: for each stream read from the source, where its last decoded
// frame ends, in seconds from the source's origin (an empty list: nothing was
// decoded). `stated`: the source's length from its origin, 0 when unknown.
// `trimStart`, `trimEnd`: the part's trim on the source's time line (trimEnd 0:
// none). The source is whole when its longest stream ends within half a
// second of the part's end: frames and time stamps rarely meet the stated
// length exactly.
SourceEnd FindSourceEnd(const std::vector<double>& decodedEnds, double stated, double trimStart, double trimEnd);
