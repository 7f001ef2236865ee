// Mends of an AVI's headers and indexes where a number in them says what the
// frames cannot fill: the demuxer times a sound's frames by the sizes its
// index lists, and a stream by the rate its header states, so one damaged
// byte there lists a file of seconds as one of hours or days.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/PatchedFile.h"

// Whether a demuxer opened the file as an AVI.
bool IsAvi(const AVFormatContext* ctx);

// The mends of an AVI of `fileBytes` bytes:
// - an index entry (an OpenDML standard index's, or the old index's) whose
//   size runs past the file's end takes the size of the chunk it points to,
//   which that chunk's own header states, or, where no chunk of its stream
//   lies there (its place is damaged too), the usual size of its index's
//   chunks of that stream: the demuxer stamps the frames after it by it;
// - a super index that lists a standard index again is read as listing each
//   once, in the order it first lists them: the demuxer adds an index's
//   frames once for each entry that lists it; an entry that lists an index
//   of indexes (the super index itself) is dropped: the demuxer reads it as
//   the stream's again, in a loop that adds its frames hundreds of times;
// - the first picture stream's rate, where it makes a frame last more than
//   four times as long, or a quarter as long, as the file's main header says
//   a frame lasts, takes the main header's.
// None for a file that is no AVI (a RIFF file of the AVI form), where the
// numbers agree, or where there is nothing sound to mend by. The file is
// opened once.
std::vector<BytePatch> FindAviRepairs(const std::string& path, int64_t fileBytes);
