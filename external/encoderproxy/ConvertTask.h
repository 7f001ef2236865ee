// ConvertTask: one PROXY_CMD_CONVERT, run on its own thread.
//
// Decodes each input, trims, crops, scales and pads it to the output frame,
// sets the frame rate, draws subtitles and the overlay picture, resamples the
// chosen audio track, and encodes and muxes into the profile's format. Several
// inputs are combined into one output (reply 12 after each); a split length
// cuts the output into files of that many seconds.
//
// Replies: 10 while it runs (and on each pause toggle), 12 per combined part,
// 14 with the reason of a failure, then one 11 (done or stopped) or 13 (failed).
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "external/encoderproxy/ConvertJob.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/OutputSegment.h"
#include "external/encoderproxy/PixelShape.h"

class ReplyChannel;

class ConvertTask {
public:
    ConvertTask(ReplyChannel* replies, const ProxyConvertBody& body);
    ~ConvertTask();

    // The thread body: runs the task and sends its replies.
    void Run();

    // From the window thread.
    void RequestStop();
    // A stop whose output is not finished but removed: nobody will read it.
    void Cancel();
    void TogglePause();
    bool Finished() const { return m_finished != 0; }
    // The final reply (complete or failed) is on its way: the program may send
    // the next task before this task's thread has quite ended.
    bool Replied() const { return m_replied != 0; }

private:
    struct Part;
    struct Queued {
        FramePtr frame;
        bool video;
        double seconds;  // on the output's time line
    };
    // Filtered frames of one stream waiting to be written in time order with
    // the other's. It is full at a bound of frames and of bytes: its stream's
    // filters are then not asked for more (padding is made as it is written).
    struct FrameQueue {
        std::deque<Queued> frames;
        size_t bytes = 0;
        void Push(Queued&& item);
        Queued Pop();
        void Recount();  // after frames were cut or dropped in place
        bool Full() const;
    };

    bool Prepare(std::string* reason);
    bool ChooseEncoders(std::string* reason);
    bool ChooseAudio(const AVCodecParameters* source, std::string* reason);
    // An original-size frame of a source of non-square pixels: its shape, not bars.
    void KeepSourceShape(const MediaInput& source, double frameAspect);
    // The picture and sound streams a source's part takes (-1: none), and
    // the streams whose length it lasts, as a list.
    void PickStreams(size_t index, int* video, int* audio);
    std::vector<int> PartStreams(size_t index);
    bool RunPart(size_t index, std::string* reason);
    // The reading has come to a stretch of the source (files copied one
    // after the other) whose streams another decoder must read: the old
    // decoders give out what they hold through `feed`, new ones take over.
    template <class Feed>
    bool FollowStretch(Part& part, Feed& feed, std::string* reason);
    bool BuildVideoGraph(Part& part, const AVFrame* first, std::string* reason);
    bool BuildAudioGraph(Part& part, const AVFrame* first, std::string* reason);
    // A decoded picture the video graph was not built for: the graph is
    // ended and a new one made for it.
    bool FollowPictureChange(Part& part, const AVFrame* frame, std::string* reason);
    bool PullFrames(Part& part, bool video, std::string* reason);
    // A source cut short (a download that did not finish) ends the part where
    // its last decoded frame ends, not at its stated length: false, with the
    // reason, when nothing of it could be decoded.
    bool EndPartEarly(Part& part, double stated, int readError, std::string* reason);
    // Keeps of a filtered frame (its time stamp on the output's time line)
    // only what lies before the part's early end; false when nothing is left.
    bool KeepBeforeEnd(const Part& part, AVFrame* frame, bool video) const;
    // The decoded sound as the graph takes it: `frame` itself, or a copy in
    // *fed converted to the graph's rate and sample format and mixed by its
    // own layout into the output's channels.
    bool ConformSound(Part& part, AVFrame* frame, AVFrame** fed, std::string* reason);
    // Hands a conformed sound frame to the filters, past the overlap of
    // pieces joined one after the other (SoundJoin), and the silence a long
    // gap before it is owed; null: the sound held back at the part's end.
    // False, with the reason, when the filters refuse it.
    bool FeedSound(Part& part, const AVFrame* frame, std::string* reason);
    // Keeps the shape of the sound last decoded, and logs where it changes.
    bool NoteSoundShape(Part& part, const AVFrame* frame, std::string* reason);
    // Hands the queued frames to the writer in time order; a stream waits
    // for the other unless `all`, its queue is full, or the other's filters
    // gave their last frame of `part`.
    bool EmitQueued(const Part& part, bool all, std::string* reason);
    // After the sources ended: what the filters still hold, and the padding
    // they make, written as it comes (a stop is taken meanwhile).
    // Whether the part's sound is silence made for a source without sound:
    // it ends with the part's pictures (FillPartEnd tops it up to them).
    bool MadeUpSound(const Part& part) const;
    bool DrainPart(Part& part, std::string* reason);
    // Where the part's sound ends before its picture, silence up to the
    // picture's end; where another part follows and its picture ends first,
    // its last picture held up to the sound's end: the next part's sound and
    // picture then start together. The ends are those converted, never a
    // length read before (a header or a reading may say more or less).
    bool FillPartEnd(Part& part, std::string* reason);
    bool Emit(Queued& item, std::string* reason);
    // The writer: the encoders and the muxer run on a thread of their own, so
    // that encoding one frame overlaps reading, decoding and filtering the
    // next (without a thread, frames are written on the task's own). It takes
    // the frames in the order EmitQueued chose.
    void StartWriter();
    bool HandOff(Queued& item, std::string* reason);  // waits while the writer is full (WriterTakes)
    bool WaitWriter(std::string* reason);             // until every frame handed off is written
    void EndWriter();                                 // drops what is still queued after a failure
    static DWORD WINAPI WriterEntry(void* self);
    // A source's reading at length ends at a stop (MediaInput::StopWhen),
    // and tells the progress meanwhile.
    static int StopAsked(void* self);
    void WriterLoop();
    bool OpenSegment(std::string* reason);
    // False once a stop is asked for; waits while paused; else tells the
    // progress (at its interval). Asked in every loop that may work long.
    bool CheckControls();
    void ReportProgress(bool force);

    ReplyChannel* m_replies;
    std::unique_ptr<ProxyConvertBody> m_body;
    ConvertJob m_job;
    EncoderSetup m_setup;
    std::vector<std::unique_ptr<MediaInput>> m_inputs;
    std::vector<uint8_t> m_overlay;  // BGRA, the output size
    SourceFrame m_sourceFrame;       // a frame of the source's own pixel shape, when kept

    std::unique_ptr<OutputSegment> m_segment;
    int m_segmentIndex = 0;
    int64_t m_segmentVideoOrigin = 0;  // in 1/frame rate
    int64_t m_segmentAudioOrigin = 0;  // in 1/sample rate
    int m_audioFrameSize = 0;

    // The output time line: where the current part starts.
    int64_t m_partVideoOffset = 0;
    int64_t m_partAudioOffset = 0;
    int64_t m_partVideoEnd = 0;  // one past the last video frame of this part
    int64_t m_partAudioEnd = 0;
    FrameQueue m_videoQueue, m_audioQueue;
    int64_t m_pulled = 0, m_written = 0;  // frames taken from the filters and handed to the writer

    double m_readSeconds = 0;  // of the parts done: what each read of its source
    double m_totalSeconds = 0;
    double m_doneSeconds = 0;
    int m_partIndex = -1;  // reported part (-1 for a single input)
    bool m_toldMissingAudio = false;
    bool m_seeking = false;
    DWORD m_lastReport = 0;
    unsigned m_progressEveryAsks = 0;  // 0: progress at its interval of time
    unsigned m_asks = 0;
    int64_t m_frames = 0;

    HANDLE m_writer = nullptr;
    CRITICAL_SECTION m_writerLock;
    CONDITION_VARIABLE m_writerWake;  // a frame handed off, or the end
    CONDITION_VARIABLE m_writerDone;  // a frame written, or a failure
    FrameQueue m_writerQueue;         // by bytes too (WriterTakes)
    bool m_writerBusy = false;
    bool m_writerEnd = false;
    bool m_writerFailed = false;
    std::string m_writerReason;

    HANDLE m_control;  // wakes a paused task
    volatile LONG m_stop = 0;
    volatile LONG m_cancel = 0;
    volatile LONG m_pauseToggles = 0;
    LONG m_seenToggles = 0;
    volatile LONG m_finished = 0;
    volatile LONG m_replied = 0;
};
