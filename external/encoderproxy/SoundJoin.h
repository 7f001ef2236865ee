// Where pieces encoded one by one are joined in one file (a download's
// segments, an advert spliced in, camera clips), each piece's sound starts
// with its encoder's lead-in and ends with its padding, so that its time
// stamps overlap the piece before by some tens of milliseconds. Played one
// after the other, every join would put the sound further behind its
// pictures. Both lead-in and padding are silence: the overlap is laid over
// the end of the sound before, which keeps each piece in its place and loses
// nothing of either. No Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <deque>
#include <vector>

class SoundJoin {
public:
    // Frames of one rate and sample format come in `timeBase`; an overlap of
    // more than `slackSeconds` is laid over what is held back, which is the
    // last `holdSeconds` of sound. A difference within the slack (a muxer's
    // rounding) is ridden out, as a gap or an overlap too large to hold is
    // left to the sound filters, which fill or drop it.
    SoundJoin(AVRational timeBase, int sampleRate, double slackSeconds, double holdSeconds);
    ~SoundJoin();
    SoundJoin(const SoundJoin&) = delete;
    SoundJoin& operator=(const SoundJoin&) = delete;

    // Takes a frame (a reference to its samples, or a copy of those past an
    // overlap); the frames that no later overlap can reach are appended to
    // *ready, in order, each one the caller's to free. A negative FFmpeg
    // error when out of memory.
    int Add(const AVFrame* frame, std::vector<AVFrame*>* ready);
    // Appends the frames still held.
    void Flush(std::vector<AVFrame*>* ready);

    // Samples laid over so far.
    int64_t LaidOver() const { return m_laidOver; }

private:
    // Adds the first `count` samples of `from` to the held sound from `back`
    // samples before its end; false for a sample format it cannot add, or
    // when out of memory.
    bool LayOver(const AVFrame* from, int count, int64_t back);

    AVRational m_timeBase;
    int m_rate;
    int64_t m_slack, m_hold;
    std::deque<AVFrame*> m_held;
    int64_t m_heldSamples = 0;
    int64_t m_end = 0;  // in samples: where the sound taken so far ends
    bool m_started = false;
    bool m_laying = false;  // an overlap is being laid over
    int64_t m_laidOver = 0;
};
