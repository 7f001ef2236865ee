// One clock for the packets of a source, as the file's streams share it.
//
// A file's time stamps are claims, and three things break them: recordings
// joined one after the other (or a tuner's clock reset) make the clock of
// every stream jump at once; a weak signal or an advert without the second
// sound track leaves one stream silent for a while (a gap in that stream, not
// in the clock); and a damaged byte leaps one stamp away, the next one back,
// or, in a frame length that the stamps after it add up, spreads a sound's
// frames apart (each leaps past the end of the one before: no gap, damage).
// Each packet of a picture or sound stream is judged against the clock that
// all streams share, not its stream's alone, and a packet that breaks with it
// is held until the packets after it tell a jump (they follow it) from damage
// (they go on with the clock as it was). A jump is taken out by one shift for
// every stream, so that the part after it follows on; a damaged packet loses
// its stamps, so that the decoder places it after the one before.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// A picture stream: video that plays, not a cover picture attached to the
// file (one still, on no clock).
bool IsPictureStream(const AVStream* st);
// The streams a source's clock is judged on and its length told by: its
// pictures and sounds.
bool IsPictureOrSound(const AVStream* st);

class SourceClock {
public:
    // A jump taken out: from the packet at byte `pos` (at `rawUs` on the
    // file's own clock) on, every stamp moves by `shiftUs` in all. A packet
    // of no known place (some of a transport stream's) is placed at the last
    // place read before it.
    struct Step {
        int64_t pos;
        int64_t rawUs;
        int64_t shiftUs;
    };
    // Where a stream's packets lie on the one clock, in microseconds.
    struct Span {
        int64_t first = AV_NOPTS_VALUE;  // the earliest stamp
        int64_t end = AV_NOPTS_VALUE;    // where the latest frame ends
        int64_t packets = 0;
    };

    // Forward: beyond this past every stream's clock a stamp is not a gap.
    static const int64_t kJumpUs = 10 * int64_t(AV_TIME_BASE);

    explicit SourceClock(const AVFormatContext* ctx);
    ~SourceClock();
    SourceClock(const SourceClock&) = delete;
    SourceClock& operator=(const SourceClock&) = delete;

    // Starts afresh, as after a seek, with the shift in force at the place
    // sought (0 where no jump lies before it). Packets held are dropped.
    void Restart(int64_t shiftUs);
    // Takes a read packet: its reference moves in and `pkt` is left blank.
    // Negative: FFmpeg's error when out of memory.
    int Push(AVPacket* pkt);
    // No more packets come: the ones held are judged with what there is.
    void End();
    // Moves the next judged packet into `pkt` (blank on entry): its stamps on
    // the one clock, or none when they were damage. False when none is ready.
    // `shiftUs`, if given, gets the shift the packet was moved by.
    bool Pop(AVPacket* pkt, int64_t* shiftUs = nullptr);
    // Whether packets are held (judged once more come, or at the end).
    bool Holding() const { return !m_pending.empty(); }

    int64_t Shift() const { return m_shift; }
    int Jumps() const { return int(m_steps.size()); }
    int Damaged() const { return m_damaged; }
    const std::vector<Step>& Steps() const { return m_steps; }
    // A picture or sound stream's packets as judged so far; null if none came.
    const Span* SpanOf(int stream) const;

private:
    struct Held {
        AVPacket* packet;
        int stream;
        int64_t rawUs;        // on the file's clock; AV_NOPTS_VALUE: unstamped
        int64_t durationUs;   // as far as it can be believed
        bool judged;          // a picture or sound stream's stamped packet
        bool unstamped;       // a picture or sound stream's packet without stamps
        int64_t placeAt;      // its byte position, or the last one read before it
        bool before;          // read after a jump, but of the recording before it:
        int64_t beforeShift;  // the shift it keeps
        bool spread;          // a sound frame that leaps again in a stream whose every frame leaps
    };
    struct Stream {
        bool seen = false;
        bool ptsOnly = false;             // its packets name no decoding time (reordered stamps)
        int64_t last = 0;                 // the latest stamp taken, shifted
        int64_t end = 0;                  // where its latest frame ends, shifted
        int64_t typical = 0;              // its frames' usual length
        bool spread = false;              // sound whose every frame leaps ahead: its stamps are damage
        bool lengthless = false;          // its latest frame came with no length (it may last to the next)
        int64_t rawEnd = AV_NOPTS_VALUE;  // where its latest frame read ends on the file's clock
        Span span;
    };

    Held Describe(AVPacket* pkt);
    // Whether a packet goes on with the clock at `shift`; `loose`: with the
    // slack a stream's stamps may wobble back by.
    bool Fits(const Held& held, int64_t shift, bool loose = false) const;
    void Take(Held& held, int64_t shift);
    void TakeDamaged(Held& held);
    void TakeUnstamped(Held& held);
    // Where the part after a jump of `stream` starts on the one clock;
    // *byPicture: it is where the picture before it ended.
    int64_t FollowOn(int stream, bool* byPicture) const;
    bool IsPicture(int stream) const;
    // A packet read after a jump that carries on its stream where it stood
    // before the jump, on the clock before it: the recording before's, late.
    bool OfTheRecordingBefore(const Held& held) const;
    // A packet that fits the clock but leaps ahead of its own stream's
    // frames: told by the packets of its stream after it.
    // Spread: a sound frame whose frames after it each leap ahead again, as
    // no sound is laid out: a damaged count of time, not gaps.
    enum class Leap { None, Damage, Spread, Undecided };
    Leap JudgeLeap(const Held& front, bool final) const;
    // Judges what is held from the front; at the end (or a full window) a
    // break undecided is decided by what was seen.
    void Judge(bool final);

    const AVFormatContext* m_ctx;
    std::deque<Held> m_pending;  // read, not yet judged: a break and the packets after it
    struct Ready {
        AVPacket* packet;
        int64_t shift;
    };
    std::deque<Ready> m_ready;
    std::map<int, Stream> m_streams;
    int64_t m_clock = 0;  // the latest stamp of any stream, shifted
    bool m_any = false;
    int64_t m_shift = 0;
    bool m_jumped = false;      // a jump was taken since the start
    int64_t m_shiftBefore = 0;  // the shift in force before the latest one
    int64_t m_lastPos = -1;     // the latest packet's byte position read
    int m_damaged = 0;
    std::vector<Step> m_steps;
};
