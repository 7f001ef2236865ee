// A file that states its length, checked against its end: its last packets
// read after a seek (a Matroska file's last clusters on a context of their
// own), or, for sound timed by counting its frames and too large to count,
// the bytes it holds. Apart from the other readers because it trusts the
// header and reads only enough of the file's end to back it or not.
// Portable: FFmpeg only, no Win32.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

#include "external/encoderproxy/SourceTimeline.h"

namespace timeline {

// A Matroska file's last clusters, read as the file's own (MatroskaTail).
// Their times are the file's: a cluster states its own.
bool ReadMatroskaTail(SourceFile& file, const AVFormatContext* ctx, int64_t fileBytes, int64_t origin,
                      SourceTimeline* tl);

// A file that states its length: its last frames, read from a seek to
// shortly before the stated end, tell whether its frames reach it.
void ReadTail(SourceFile& file, AVFormatContext* ctx, int64_t fileBytes, SourceTimeline* tl);

// The one sound stream of a file of sound alone, -1 for any other: the
// files whose packets a demuxer may time by counting them (PCM, MP3).
int SoleSound(const AVFormatContext* ctx);

// Where the first packet of `stream` lies, read from where a context just
// opened stands; -1 where none is found.
int64_t FirstPlace(AVFormatContext* ctx, int stream);

// A file of sound whose packets are timed by their count and that is too
// large to count whole: its stamps after a byte seek tell nothing, but its
// bytes do, at the rate its header states from its first packet (`first`)
// on. Where they fall short of the stated length, the file was cut (a
// download that stopped): its end is where its bytes run out, not where its
// header says. PCM's bytes tell that end exactly; other frames vary in size
// (an MP3's), and so their end is told within their sizes' spread: a
// conversion that finds them ending earlier ends there (it pads no sound
// and no picture past them), and such bytes back a length within a share of
// it (tags the header's count of bytes holds). False where the bytes back
// the stated length.
bool ReadCountedEnd(const AVFormatContext* ctx, int stream, int64_t first, int64_t fileBytes, SourceTimeline* tl);

}  // namespace timeline
