// A long file whose clock may jump (a transport stream's recordings joined,
// a tuner's clock reset), read by samples of its clock across its bytes
// instead of whole. Apart from the other readers because it places its
// readings by byte, not by time, and reads whole only the stretches where the
// samples show a break.
// Portable: FFmpeg only, no Win32.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

#include "external/encoderproxy/SourceTimeline.h"

namespace timeline {

// A large file whose clock may jump: samples of its clock over the file; a
// stretch between two that breaks is narrowed down and read whole; the tail
// is read for the end. A file of stretches is sampled through them, each
// stretch's clock placed by the file's bytes: where one starts its clock
// again, the samples break there.
void ReadSamples(SourceFile& file, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl);

}  // namespace timeline
