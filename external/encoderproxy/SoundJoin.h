// Where pieces encoded one by one are joined in one file (a download's
// segments, an advert spliced in, camera clips), each piece's sound starts
// with its encoder's lead-in and ends with its padding, so that its time
// stamps overlap the piece before by some tens of milliseconds. Played one
// after the other, every join would put the sound further behind its
// pictures. Both lead-in and padding are silence: the overlap is laid over
// the end of the sound before, which keeps each piece in its place and loses
// nothing of either.
//
// Stamps also wobble where the sound is whole: a file that tells its sound's
// time from its bytes (VBR MP3 in AVI), a muxer's rounding, a phone's clock.
// Such stamps drift off the sound's own line and back a little at a time, or
// stray for a frame; a join steps at once and stays stepped. So the sound
// follows on sample after sample (the stamps ridden out) until its stamps
// step at once by more than the slack and the next frame keeps the step, or
// they drift further than the sound may stray from the pictures: only then is
// an overlap laid over, or a gap left to the filters to fill. No Win32, so
// the native tree tests it directly.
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
    SoundJoin(AVRational timeBase, int sampleRate, double slackSeconds, double holdSeconds, double driftSeconds = 0.1);
    ~SoundJoin();
    SoundJoin(const SoundJoin&) = delete;
    SoundJoin& operator=(const SoundJoin&) = delete;

    // Takes a frame (a reference to its samples, or a copy of those past an
    // overlap); the frames that no later overlap can reach are appended to
    // *ready, in order, each one the caller's to free. A negative FFmpeg
    // error when out of memory.
    int Add(const AVFrame* frame, std::vector<AVFrame*>* ready);
    // Appends the frames still held. Silence still owed (Silence) comes
    // first: drain it before.
    void Flush(std::vector<AVFrame*>* ready);

    // The sound's place starts at `pts` (the part's start): a first frame
    // far later leaves a gap from there.
    void StartAt(int64_t pts);
    // A gap of more than a second (one stream silent for a while, or a sound
    // that starts late) is not left to the filters, which would make it one
    // frame of its whole length: it is owed as silence, given out by Silence
    // a piece at a time, and the frames after it are held until it is all
    // out. Whether silence is owed, and the next piece of it (at most
    // `samples` long), appended to *ready; a negative FFmpeg error when out
    // of memory.
    bool OwesSilence() const { return m_silence > 0; }
    int Silence(int samples, std::vector<AVFrame*>* ready);

    // Samples laid over so far.
    int64_t LaidOver() const { return m_laidOver; }

private:
    // A frame whose stamp lies at `start` (in samples): ridden out on the
    // sound's own line, or taken at its stamp when it `steps`.
    int Place(const AVFrame* frame, int64_t start, bool steps, std::vector<AVFrame*>* ready);
    // Adds the first `count` samples of `from` to the held sound from `back`
    // samples before its end; false for a sample format it cannot add, or
    // when out of memory.
    bool LayOver(const AVFrame* from, int count, int64_t back);

    AVRational m_timeBase;
    int m_rate;
    int64_t m_slack, m_hold, m_drift;
    std::deque<AVFrame*> m_held;
    int64_t m_heldSamples = 0;
    int64_t m_end = 0;  // in samples: where the sound taken so far ends
    bool m_started = false;
    bool m_laying = false;  // an overlap is being laid over
    int64_t m_laidOver = 0;
    // How far the stamps lay off the sound's own line at the last frame (in
    // samples), and a frame whose stamp stepped away, held until the next one
    // tells whether the step holds.
    int64_t m_deviation = 0;
    AVFrame* m_waiting = nullptr;
    int64_t m_waitingStart = 0;
    bool m_hasStart = false;
    int64_t m_startAt = 0;       // in samples
    int64_t m_silence = 0;       // samples of silence owed
    int64_t m_silenceAt = 0;     // where they start, in samples
    AVFrame* m_shape = nullptr;  // the rate, format and channels of the sound
};
