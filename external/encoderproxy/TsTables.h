// A transport stream's tables of streams, read from its bytes: a file that
// holds recordings copied one after the other (MPEG-2, then H.264) changes
// the type of a stream in its table, which its demuxer does not notice while
// the table keeps its version.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <vector>

#include "external/encoderproxy/SourceFile.h"

// Whether a demuxer opened the file as a transport stream.
bool IsTs(const AVFormatContext* ctx);
// Whether a file's first bytes (`bytes` of them, a KiB will do) are a
// transport stream's packets, in step from the first.
bool IsTsHead(const uint8_t* head, int bytes);

// Where recordings after the first begin in a transport stream of `size`
// bytes: the packet that begins a table naming a stream by an id the table
// before it gave another type. `pb` is read from wherever it stands.
std::vector<int64_t> TsStretches(AVIOContext* pb, int64_t size);
