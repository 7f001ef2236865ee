// One clock for the packets of a source, as the file's streams share it: the
// packets FFmpeg reads, judged by the rule the program reads a source by too
// (StampClock, which says how), their stamps moved where a jump is taken out
// and cleared where they are damage.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <deque>
#include <vector>

#include "external/wire/StampClock.h"

// A picture stream: video that plays, not a cover picture attached to the
// file (one still, on no clock).
bool IsPictureStream(const AVStream* st);
// The streams a source's clock is judged on and its length told by: its
// pictures and sounds.
bool IsPictureOrSound(const AVStream* st);

class SourceClock {
public:
    using Step = StampClock::Step;
    using Span = StampClock::Span;

    // Forward: beyond this past every stream's clock a stamp is not a gap.
    static const int64_t kJumpUs = StampClock::kJumpUs;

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
    bool Holding() const { return m_rule.Holding(); }

    int64_t Shift() const { return m_rule.Shift(); }
    int Jumps() const { return m_rule.Jumps(); }
    int Damaged() const { return m_rule.Damaged(); }
    const std::vector<Step>& Steps() const { return m_rule.Steps(); }
    // A picture or sound stream's packets as judged so far; null if none came.
    const Span* SpanOf(int stream) const { return m_rule.SpanOf(stream); }

private:
    const AVFormatContext* m_ctx;
    StampClock m_rule;
    std::deque<AVPacket*> m_held;  // pushed, in order, until the rule has judged them
};
