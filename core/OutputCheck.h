// OutputCheck: whether a converted file is whole for its format, and how long
// it plays, as the program finds it itself.
//
// The encoder's news of a finished task comes from another process, and a
// record in its name can be made by any program that learned its channel key:
// a task paused midway would then show "Completed" with a cut file. So before
// a task counts, its output is opened and read here: the format's closing
// structures (the MP4 movie box, the AVI index, the Matroska segment size and
// cues, the ASF file size, the FLV last tag and size, the program stream end
// code, the MP3 frame count...) are what a muxer writes last, and a cut file
// lacks them or has them not matching its bytes.
//
// Pure C++ over a byte reader, so the native tree tests it on files the host
// ffmpeg writes. It reads headers and a few blocks near the start and the
// end; only the formats with no index (ADTS, AC-3) are walked frame by frame,
// and those only up to kWalkBudget bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class OutputBytes {
public:
    virtual ~OutputBytes() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to `count` bytes at `offset`; returns how many were read
    // (fewer only at the end of the file or when reading fails).
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

struct OutputCheckResult {
    bool whole = false;
    std::string format;   // "MP4", "AVI", ... empty when not known
    double seconds = -1;  // the length it plays; below 0 when the format does not tell it
    std::string why;      // when not whole: what was found, in the log's words
};

// Frame-by-frame formats past this many bytes are checked at their start and
// end only, and their length is not known.
const uint64_t kOutputWalkBudget = 32ull << 20;

// `bytePiece`: the file is a byte range of a longer stream (a DVD stream cut
// into ".part1", ".part2" files): its structure is checked, not its ends.
OutputCheckResult CheckOutputFile(OutputBytes& bytes, bool bytePiece = false);

// Whether a length found covers the length listed for the task, short of it
// by max(1 s, 5 %) at most. Longer is whole: a source can hold more than
// its listing read, and the encoder converts all of it.
bool OutputLengthCovers(double found, double listed);
