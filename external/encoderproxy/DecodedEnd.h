// Where a file of sound alone ends as its sound decodes. A packet's length is
// the demuxer's word for it, and some cannot give it: a packet of many frames
// whose last holds fewer (Musepack's, timed a whole packet each), or one that
// carries no length at all (WMA Pro and WMA Lossless in ASF, timed only where
// each begins). The listing and a trim go by what the sound decodes to.
// Internal to the readers of a time line (SourceTimeline).
// Portable: FFmpeg only, no Win32.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "external/encoderproxy/SourceTimeline.h"

namespace timeline {

// Reads the last seconds of the one sound stream of a file of sound alone
// (`ctx`, read through, its time line `tl` measured) and decodes them. Where
// what they decode to ends more than a tenth of a second away from where
// their packets' lengths end, the stream's end moves by that much. Sound of
// samples of one size (PCM), whose packets' lengths are exact, is left be.
void MendDecodedEnd(AVFormatContext* ctx, SourceTimeline* tl);

}  // namespace timeline
