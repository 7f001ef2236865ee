// How long a source really is, and the clock it runs on. A header's length is
// a claim: a download cut off, a header written wrong or not at all (a live
// recording) says more, less or nothing, and recordings joined one after the
// other, or a tuner whose clock restarts, jump inside the file. What a source
// is taken to last is what its frames reach as read, jumps bridged.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Makes one continuous clock of a stream whose time stamps jump (a transport
// or program stream). A packet that lands more than kJumpUs before or after
// where its stream's last packet ended, or a little before a packet already
// read, is a jump: that packet, and every packet after it in any stream,
// moves by one shift so that it follows on. Shorter gaps forward are real
// gaps (a lost signal) and stay.
class ClockBridge {
public:
    static const int64_t kJumpUs = 10 * int64_t(AV_TIME_BASE);

    // Takes a packet of `stream` decoded at `dtsUs` (the file's clock, in
    // microseconds) and lasting `durationUs` (0 when unknown); returns the
    // shift, in microseconds, to add to its time stamps.
    int64_t Take(int stream, int64_t dtsUs, int64_t durationUs);
    // Takes a packet read from `ctx` and moves its time stamps by the shift;
    // returns the shift. A packet without time stamps is left as it is.
    int64_t Bridge(const AVFormatContext* ctx, AVPacket* pkt);
    int Jumps() const { return m_jumps; }

private:
    struct Due {
        int64_t next;    // where the stream's next packet is due, shifted
        int64_t latest;  // the latest shifted time stamp read
    };
    std::map<int, Due> m_streams;
    int64_t m_shift = 0;
    int m_jumps = 0;
};

// Which packets of a picture stream to decode when a file is read from its
// start toward a place (`target`, on the stream's clock), as a file whose
// clock jumps is read for a still or a seek: none lying more than ten
// seconds before it (the longest usual group of pictures), then every one
// from the first key picture on, or from the place itself in a stream that
// marks no key pictures.
class DecodeFromKeyBefore {
public:
    DecodeFromKeyBefore(int64_t target, AVRational timeBase);
    bool Take(const AVPacket* packet);

private:
    int64_t m_target;
    int64_t m_from;
    bool m_started = false;
};

// A time stamp read at a byte position of the file.
struct ClockSample {
    int64_t pos;
    double seconds;  // on the file's clock
};

// The length of a file of which only samples were read, in byte order: where
// two samples' clocks agree with their byte distance (at the file's typical
// byte rate, within a factor of two), the clock's distance counts; where they
// do not, the clock jumped in between and the byte distance, at that rate,
// counts instead. 0 without two samples that agree.
double LengthFromSamples(const std::vector<ClockSample>& samples);

struct SourceLength {
    double stated = 0;        // the header's length from the origin; 0 unknown
    double read = 0;          // how far the frames reach from the origin, jumps bridged
    bool measured = false;    // `read` was found (false: it could not be told quickly)
    bool everyFrame = false;  // `read` comes from every packet (else from samples, the tail or the index)
    int jumps = 0;            // clock jumps bridged
    bool estimated = false;   // `read` is told from samples across a jump, not from frames

    // The length to list: the stated one while the frames back it, else as
    // far as they reach; 0 when unknown.
    double Length() const;
    // The length a conversion may cut or pad to: Length() unless that is an
    // estimate; 0 when unknown.
    double ExactLength() const { return estimated ? 0 : Length(); }
    // Whether the frames reached the stated length when this was measured:
    // a source that ends early later was cut meanwhile.
    bool Backed() const;
};

// Reads `ctx` (opened for this alone: it is left read through) to find how
// far its frames reach. `streams`: the video and audio streams that count.
// `originUs`: the file's first time stamp. `stated`: the header's length from
// there (0 unknown). `fileBytes`: the file's size. `scanBytes`: files up to
// this size are read whole; of larger ones only samples, the tail or the
// index are read.
SourceLength MeasureSourceLength(AVFormatContext* ctx, const std::vector<int>& streams, int64_t originUs, double stated,
                                 int64_t fileBytes, int64_t scanBytes);
