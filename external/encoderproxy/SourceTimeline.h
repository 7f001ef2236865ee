// A source's time line: where each of its picture and sound streams starts
// and ends on the one clock its streams share (SourceClock), the jumps of
// that clock, and places to seek to across them. A header's length is a
// claim: a download cut off, a header written wrong or not at all, and
// recordings joined one after the other say more, less or nothing. What a
// source lasts is what its frames reach as read, jumps taken out.
//
// It is found once per file, at a bounded cost, by reading only what cannot
// be trusted otherwise (How):
// - a file of stretches read apart (SourceReader) is read by each stretch's
//   index where each is a plain MP4 (at any size), else whole, packet by
//   packet, up to a size; beyond it, fragmented MP4s by each one's fragment
//   headers, and a transport stream by samples of its clock (below), placed
//   in the stretches by the file's bytes;
// - a plain MP4 or QuickTime file, whose index lists every frame, is read by
//   its index, without reading its frames (ReadsByIndex);
// - a file with nothing else to trust: a transport or program stream (whose
//   clock may jump), a file whose length is only guessed from its bit rate,
//   one that states none, and a fragmented MP4 (whose index grows as it is
//   read), is read whole, packet by packet, up to a size; beyond it, a
//   fragmented MP4 by the frames its fragment headers list (Mp4Fragments),
//   one whose clock may jump by samples of its clock, where a break between
//   two is narrowed down and read whole, and the others by their tail;
// - any other file keeps the length its header states, checked against its
//   tail where its packets carry stamps of their own; where the demuxer
//   counts their time (PCM, MP3), an exact length stated (a data size, a
//   frame count) is theirs while their bytes hold it, and where they fall
//   short (a download cut off) they last as far as their bytes reach. One
//   whose tail no seek reaches (an FLV without an index) is read whole up
//   to the size.
// A file of sound alone then ends where its last seconds decode to, where
// its packets' lengths say otherwise by more than a tenth of a second
// (DecodedEnd.h); a length stated in units of sound longer than that is taken
// as a guess.
// A tail is its last frames: read from a byte seek to its last few MiB (but
// an AVI's, whose byte seek loses its streams' counts), or from a seek by
// time to shortly before the stated end where that length is only a guess
// (first) or the bytes found no frame.
// The probe lists this length, and the conversion, the still and the player
// read the file by the same clock (MediaInput).
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/SourceReader.h"

struct SourceTimeline {
    // How the file was read for it.
    enum class How { None, Whole, Index, Tail, Samples };
    struct Stream {
        int index;
        int64_t first;  // microseconds on the one clock; AV_NOPTS_VALUE: no frame found
        int64_t end;
    };
    // A place to seek to by byte: a picture stream's key packet, its time on
    // the one clock and the shift in force there.
    struct Point {
        int64_t pos;
        int64_t us;
        int64_t shift;
    };

    How how = How::None;
    double stated = 0;                  // the header's length from its origin; 0: none
    bool statedIsGuess = false;         // told from the bit rate or the time stamps, not stated
    int64_t originUs = AV_NOPTS_VALUE;  // the earliest frame on the one clock
    std::vector<Stream> streams;
    std::vector<SourceClock::Step> steps;
    std::vector<Point> points;       // kept only where the clock jumps or the file has stretches
    std::vector<int64_t> stretches;  // where stretches after the first begin (SourceReader)
    std::vector<BytePatch> patches;  // mends of damaged fragment headers (FindRepairs)
    int damaged = 0;                 // packets whose stamps were damage
    bool estimated = false;          // ends across jumps told from samples, not frames
    int64_t fileBytes = -1;          // the file's size when it was read
    bool stopped = false;            // the reading was stopped before its end: nothing measured, not to be kept

    bool Measured() const { return how != How::None && originUs != AV_NOPTS_VALUE; }
    // The end of the latest of `streams`' frames from the origin (any
    // stream's where none of them was found); the stated length when nothing
    // was measured; 0 unknown.
    double Reach(const std::vector<int>& streams) const;
    // Where a stream's frames end, in seconds from the origin; 0 unknown.
    double EndOf(int stream) const;
    // The length of what `streams` hold (the output's streams), as listed:
    // their reach, or the stated length where the frames reach it within a
    // frame's padding; 0 unknown.
    double Length(const std::vector<int>& streams) const;
    // The same, to cut or pad a conversion at: 0 when only an estimate. A
    // stated length the frames run past within the margin is where the
    // header says their padding ends; one they fall short of is no end of
    // theirs, and nothing is padded to it.
    double ExactLength(const std::vector<int>& streams) const
    {
        return estimated ? 0 : std::min(Length(streams), Reach(streams));
    }
    // Whether a frame at `seconds` from the origin belongs to no part of the
    // source: it lies further past both where the source was known to end
    // (`knownEnd`; 0 unknown: no frame is) and the latest frame taken before
    // it (`latest`; below 0: none yet) than a stamp moves without a jump of
    // the clock. Frames that follow on from those before them are content,
    // however far past the known end they run, and so is the first: an end
    // read wrong never cuts them.
    static bool BeyondReach(double seconds, double knownEnd, double latest);
    // Whether the frames reached the stated length when this was read: a
    // source that ends early later was cut meanwhile.
    bool Backed(const std::vector<int>& streams) const;
    // The shift of the one clock in force at a byte position.
    int64_t ShiftAt(int64_t pos) const;
    // Whether a time is no place in the file: its clock jumps, or it is
    // made of stretches read apart. Seeks then go by the points.
    bool SeeksByPoints() const { return !steps.empty() || !stretches.empty(); }
    // The last seek point at or before `us` on the one clock; null: none.
    const Point* PointBefore(int64_t us) const;

    // A text of it to keep beside the file's name (one line a fact), and
    // back; Parse checks every field and refuses what it cannot read.
    std::string Write() const;
    bool Parse(const std::string& text);
};

// Reads `ctx`, opened for this alone (it is left read through), to find the
// time line of `path`. `mp4`: which MP4 it is (KindOfMp4, found once per
// opening). `fileBytes`: its size. `scanBytes`: files of packets up to this
// size are read whole, larger ones by samples or by their tail.
// `stretches`: where its later stretches begin (FindStretches); such a file
// is read by each stretch's index where each is a plain MP4, else whole.
// `patches`: the mends `ctx` was opened with (FindRepairs). The reading asks
// `ctx`'s interrupt callback between packets: once it answers, the reading
// ends, measuring nothing (`stopped`).
SourceTimeline ReadTimeline(const std::string& path, AVFormatContext* ctx, Mp4Kind mp4, int64_t fileBytes,
                            int64_t scanBytes, const std::vector<int64_t>& stretches,
                            const std::vector<BytePatch>& patches = std::vector<BytePatch>());

// The same where it can be read without moving `ctx` (which the caller goes
// on reading from where it stands): a plain MP4 by its index, a Matroska
// file that states its length by its last clusters, read on a context of
// their own. How::None where the file needs a context of its own
// (ReadTimeline, on another opening); `stopped` where the reading was.
SourceTimeline ReadTimelineInPlace(const std::string& path, AVFormatContext* ctx, Mp4Kind mp4, int64_t fileBytes,
                                   const std::vector<int64_t>& stretches, const std::vector<BytePatch>& patches);

// Whether the demuxer's clock may jump (a transport or program stream:
// recordings joined, a tuner's clock reset).
bool ClockMayJump(const AVFormatContext* ctx);

// Whether a file's time line is read by the index its demuxer read when it
// opened it, without reading a packet: a plain MP4 (`mp4`: KindOfMp4's) of
// one stretch, in a file that seeks.
bool ReadsByIndex(const AVFormatContext* ctx, Mp4Kind mp4, const std::vector<int64_t>& stretches);

// The length a header states, from the file's first frame: a QuickTime or
// Matroska length runs from the container's zero, also when the first frame
// comes later (an edit list that starts the tracks late). 0: none.
double StatedSeconds(const AVFormatContext* ctx);

// Which packets of a picture stream to decode when a file is read toward a
// place (`target`, on the stream's clock) from a place well before it: none
// lying more than ten seconds before it (the longest usual group of
// pictures), then every one from the first key picture on, or from the place
// itself in a stream that marks no key pictures.
class DecodeFromKeyBefore {
public:
    DecodeFromKeyBefore(int64_t target, AVRational timeBase);
    bool Take(const AVPacket* packet);

private:
    int64_t m_target;
    int64_t m_from;
    bool m_started = false;
};
