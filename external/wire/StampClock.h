// The one clock of a source's packets, judged from their stamps alone: the
// rule by which both the encoder (reading packets through FFmpeg) and the
// program (reading a transport or program stream's PES headers, an MP4's
// sample tables) take a source's clock jumps out, so that what a task reads
// of a source and what the program reads of it are one length.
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
//
// Times are microseconds. Portable C++ without Win32 or FFmpeg: the program
// links it as the encoder does.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class StampClock {
public:
    // No stamp.
    static const int64_t kNone = INT64_MIN;
    // Forward: beyond this past every stream's clock a stamp is not a gap.
    static const int64_t kJumpUs = 10 * int64_t(1000000);

    enum class Kind {
        Unknown,  // a stream the file does not declare: its packets are passed on as they are
        Other,    // subtitles, data: moved with the clock, not judged
        Picture,
        Sound,
    };
    // A packet as read: its stamps on the file's clock (decoding, shown),
    // its length (0 unknown) and its byte position (-1 unknown).
    struct Packet {
        int stream = -1;
        Kind kind = Kind::Unknown;
        int64_t dts = kNone;
        int64_t pts = kNone;
        int64_t duration = 0;
        int64_t pos = -1;
    };
    // What became of a packet, in the order they were pushed.
    struct Verdict {
        int64_t shift = 0;       // the shift it was judged by
        bool moved = false;      // its stamps are moved by `shift`
        bool damaged = false;    // its stamps were damage: it has none now
        bool shownLost = false;  // its shown stamp alone was damage: it has none now
        int64_t duration = -1;   // its length was damage: this is it now (-1: as it was)
    };
    // A jump taken out: from the packet at byte `pos` (at `rawUs` on the
    // file's own clock) on, every stamp moves by `shiftUs` in all. A packet
    // of no known place (some of a transport stream's) is placed at the last
    // place read before it.
    struct Step {
        int64_t pos;
        int64_t rawUs;
        int64_t shiftUs;
    };
    // Where a stream's packets lie on the one clock.
    struct Span {
        int64_t first = kNone;  // the earliest stamp
        int64_t end = kNone;    // where the latest frame ends
        int64_t packets = 0;
    };

    StampClock() = default;

    // Starts afresh, as after a seek, with the shift in force at the place
    // sought (0 where no jump lies before it). Packets held are dropped.
    void Restart(int64_t shiftUs);
    void Push(const Packet& packet);
    // No more packets come: the ones held are judged with what there is.
    void End();
    // The verdict on the next packet judged; false when none is ready.
    bool Pop(Verdict* verdict);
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
        Packet packet;        // its stamps as described: damage cleared
        int64_t rawUs;        // on the file's clock; kNone: unstamped
        int64_t durationUs;   // as far as it can be believed
        bool judged;          // a picture or sound stream's stamped packet
        bool unstamped;       // a picture or sound stream's packet without stamps
        int64_t placeAt;      // its byte position, or the last one read before it
        bool before;          // read after a jump, but of the recording before it:
        int64_t beforeShift;  // the shift it keeps
        bool spread;          // a sound frame that leaps again in a stream whose every frame leaps
        Verdict verdict;
    };
    struct Stream {
        Kind kind = Kind::Unknown;
        bool seen = false;
        bool ptsOnly = false;     // its packets name no decoding time (reordered stamps)
        int64_t last = 0;         // the latest stamp taken, shifted
        int64_t end = 0;          // where its latest frame ends, shifted
        int64_t typical = 0;      // its frames' usual length
        bool spread = false;      // sound whose every frame leaps ahead: its stamps are damage
        bool lengthless = false;  // its latest frame came with no length (it may last to the next)
        int64_t rawEnd = kNone;   // where its latest frame read ends on the file's clock
        Span span;
    };

    Held Describe(const Packet& packet);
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
    bool IsSound(int stream) const;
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
    void Ready(Held& held, int64_t shift);

    std::deque<Held> m_pending;  // read, not yet judged: a break and the packets after it
    std::deque<Verdict> m_ready;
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
