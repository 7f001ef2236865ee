// A Matroska file's end read on its own. Placed by a byte, the demuxer goes
// back to where it last read and reads on from there, most of the file; laid
// over the file, one void element from the first cluster to one of the last
// makes the demuxer step from the head straight to the end.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceFile.h"

bool IsMatroska(const AVFormatContext* ctx);

// The mend that skips a Matroska file's clusters between its first and the
// last that begins at least a MiB before its end, read from its head (up to
// `headBytes`, for attachments) and back from its end, through the source's
// one opening; false when the file is small or no such clusters are found.
bool MatroskaTailSkip(SourceFile& file, int64_t fileBytes, int64_t headBytes, BytePatch* skip);
