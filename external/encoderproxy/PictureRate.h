// The rate a source's pictures keep, for an output that keeps the source's.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// A picture stream's rate: the demuxer's average, unless the stream's index
// lists every frame and the frames' own spacing says otherwise. An MP4's
// demuxer shares its track's whole length out over its frames, a jump of
// the clock with them: two recordings of 4 s at 25 a second, the second
// stamped 600 s later, average a third of a picture a second. The spacing
// leaves out any step far longer than the usual one (a jump, a pause). 0/1
// where neither is known.
AVRational PictureRate(AVStream* st);
