// OutputCheck: whether a converted file is whole for its format, and how long
// it plays, as the program finds it itself.
//
// The encoder's news of a finished task comes from another process, which may
// have ended before it closed its file, or stopped writing it short. So before
// a task counts, its output is opened and read here: the format's closing
// structures (the MP4 movie box, the AVI index, the Matroska segment size and
// cues, the ASF file size, the FLV last tag and size, the program stream end
// code, the MP3 frame count...) are what a muxer writes last, and a cut file
// lacks them or has them not matching its bytes.
//
// Pure C++ over a byte reader, so the native tree tests it on files the host
// ffmpeg writes. It reads headers and a few blocks near the start and the
// end; only the formats with no index (ADTS, AC-3, MP3) are walked frame by
// frame: an output at any size (past kOutputWalkBudget bytes, frames all of
// one size are counted from their size instead), a source only up to it.
//
// Some containers end on a pack or a frame wherever the writing stopped (the
// program and transport streams, ADTS, AC-3, an MP3 without a frame count):
// only their length can tell a missing end, so it is measured from their
// content (time stamps, frames counted), never from a header's claim, and
// judged against what was read of its source (OutputCoversReading): by the
// task, and by the program itself (SourceReading).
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
    // A program or transport stream's first and last time stamps on its
    // clock, in seconds (below 0 when none was found): the pieces of a
    // stream cut by bytes play from the first piece's first to the last's.
    double firstTime = -1;
    double lastTime = -1;
    // Whether `seconds` was counted from the content (frames, time stamps,
    // data bytes) rather than taken from a header the muxer wrote.
    bool counted = false;
    std::string why;  // when not whole: what was found, in the log's words
};

// Frame-by-frame outputs past this many bytes are measured without a walk
// where their frames are all of one size; a source past it is checked at its
// start and end only, and its length is not known.
const uint64_t kOutputWalkBudget = 1ull << 30;

// `bytePiece`: the file is a byte range of a longer stream (a DVD stream cut
// into ".part1", ".part2" files): its structure is checked, not its ends.
OutputCheckResult CheckOutputFile(OutputBytes& bytes, bool bytePiece = false);

// Whether a length found covers the length listed for the task, short of it
// by max(1 s, 5 %) at most. Longer is whole: a source can hold more than
// its listing read, and the encoder converts all of it. The listing is an
// estimate: this is the judgement only where nothing read the source.
bool OutputLengthCovers(double found, double listed);

// The longest sound frame an output profile writes (WMA at 22.05 kHz: 2048
// samples; AAC at 22.05 kHz: 1024; AC-3 at 32 kHz: 1536).
const double kSoundFrameSeconds = 0.1;

// Whether a length found covers what the task read of its source to the
// source's end, short of it by a picture and a sound frame at most (a
// length measured from time stamps misses the last frame's own length).
bool OutputCoversReading(double found, double read, double pictureSeconds);

// The length a stream cut by bytes into pieces plays: from the first time
// stamp found in any piece to the last; below 0 when none had any.
double PiecesSeconds(const OutputCheckResult* pieces, size_t count);
