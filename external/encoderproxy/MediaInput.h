// MediaInput: one opened media file with its streams, for the probe, the
// conversion, the still grab and the player. The file is opened once
// (SourceFile): the key of its kept time line, the walk of its container and
// its mends, its demuxers and its stretches all read through that opening.
// All of them read it the one way:
// by its time line (SourceTimeline), found once per file and kept beside it
// for the next process that opens it, and packet by packet through its clock
// (SourceClock), so that the length listed, the conversion, the still and the
// player agree.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <memory>
#include <string>
#include <vector>

#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/Text.h"
#include "external/encoderproxy/SourceTimeline.h"
#include "external/encoderproxy/TimelineCache.h"

// The decoder FFmpeg has for a codec; none for a codec named in the list
// MOVALTO_NO_DECODERS ("av1,hevc"), which stands in for a build without them.
const AVCodec* FindDecoder(AVCodecID id);

// The owner of one FFmpeg object: it frees the object once, is moved but never
// copied, and starts empty when the allocation it is given failed (callers test
// it and name what could not be made).
template <class T, void (*Free)(T**)>
class AvOwner {
public:
    AvOwner() = default;
    explicit AvOwner(T* object) : m_object(object) {}
    ~AvOwner() { Reset(); }
    AvOwner(AvOwner&& other) noexcept : m_object(other.Release()) {}
    AvOwner& operator=(AvOwner&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    AvOwner(const AvOwner&) = delete;
    AvOwner& operator=(const AvOwner&) = delete;

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T* Release()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    void Reset(T* object = nullptr)
    {
        if (m_object)
            Free(&m_object);
        m_object = object;
    }

private:
    T* m_object = nullptr;
};

using PacketPtr = AvOwner<AVPacket, av_packet_free>;
using FramePtr = AvOwner<AVFrame, av_frame_free>;
using CodecContextPtr = AvOwner<AVCodecContext, avcodec_free_context>;
using FilterGraphPtr = AvOwner<AVFilterGraph, avfilter_graph_free>;

class MediaInput {
public:
    MediaInput() = default;
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Opens the file (an FFmpeg path) alone, to look at its bytes before its
    // streams are read; false where it cannot be opened. Open goes on with
    // this opening.
    bool OpenFile(const std::string& path);
    SourceFile& File() { return m_source; }
    // Opens the file (an FFmpeg path; opened already by OpenFile, or now)
    // and reads its stream information. A stream whose frames begin too late
    // for the first look (a broadcast's sound that starts seconds after its
    // picture) is looked for further.
    bool Open(const std::string& path, std::string* error);
    // Asked while the file is read at length (its time line, the longer look
    // for late streams): once it answers non-zero, that reading ends and
    // what it found is not kept (a task stopped). Set before Open.
    void StopWhen(int (*stopped)(void*), void* opaque) { m_interrupt = AVIOInterruptCB{stopped, opaque}; }

    // Lets the time line of a transport or program stream be read on this
    // opening's own context, which then goes back to the file's start (the
    // probe's: it reads no packet before the length and one frame after it):
    // no second opening learns the streams again. Set before Open. The
    // reading may open the file again in place of its context: take
    // Context() after the time line.
    void ReadTimelineHere() { m_timelineHere = true; }

    AVFormatContext* Context() const { return m_ctx; }
    // The main video stream (attached cover pictures do not count), or -1.
    int VideoStream() const { return m_video; }
    // Audio streams in file order (their stream indexes).
    int AudioStreamCount() const;
    int AudioStreamAt(int n) const;
    // The stream FFmpeg would pick as the default audio, or -1.
    int DefaultAudioStream() const { return m_defaultAudio; }
    // The audio stream with that id (the stream index the probe reports), or
    // the default audio stream for -1. -1 when there is no such stream.
    int AudioStreamById(int id) const;

    // The time line: kept beside the file by an earlier process that read
    // it, else read now (once). See SourceTimeline.h.
    const SourceTimeline& Timeline();
    // The file's first frame on its one clock: trim times and positions
    // count from here.
    int64_t OriginUs();
    // Length in seconds from the origin as the header states it, 0 when unknown.
    double DurationSeconds() const;
    // The length of what `streams` hold, from the time line (the main video
    // and the default audio when none are named); 0 when unknown.
    double LengthSeconds(const std::vector<int>& streams = std::vector<int>());
    // The same, to cut or pad a conversion at: 0 when only an estimate is known.
    double ExactLengthSeconds(const std::vector<int>& streams = std::vector<int>());
    // The file's size when its time line was read, and now.
    int64_t MeasuredBytes() { return Timeline().fileBytes; }
    int64_t CurrentBytes() const;
    // Whether its clock jumps (recordings joined, a tuner's clock reset) or
    // it is made of stretches: then a time may stand in it twice, and seeks
    // go by the time line.
    bool ClockJumps() { return Timeline().SeeksByPoints(); }
    // The places of the file's bytes read mended (LookAtSource): 0 for a file
    // read as it is.
    size_t MendedPlaces() const { return m_layout.patches.size(); }
    // A WAV's or AIFF's samples past the end its header states, read through
    // the one opening (found by its walk, or walked now where its time line
    // was kept).
    SoundPastHeader SoundPast();

    // The next packet on the file's one clock (see SourceClock): 0, or
    // FFmpeg's error at the end (AVERROR_EOF) or where the file cannot be
    // read on. Packets whose stamps were damage come without stamps.
    int ReadPacket(AVPacket* pkt);
    // Places the reading shortly before `seconds` from the origin (at a key
    // picture of `stream`, or at any stream's when -1); false when the file
    // cannot be placed there (it is then read from where it stood).
    bool SeekTo(double seconds, int stream);
    // Places the reading at the file's start.
    bool Rewind();
    const SourceClock& Clock() const { return *m_clock; }
    // The stretch (SourceReader) the last packet came from, and a stream's
    // shape there: a later stretch may hold another codec or size.
    size_t Stretch() const { return m_reader.Current(); }
    const AVCodecParameters* CurrentParameters(int stream) const { return m_reader.Parameters(stream); }

    // A time in seconds from the origin, in a stream's time base.
    int64_t SecondsToStream(int stream, double seconds);
    // A stream time stamp as seconds from the origin.
    double StreamToSeconds(int stream, int64_t ts);

    // Opens a decoder for a stream (of the shape `par`, or the stream's own);
    // threads 0 lets FFmpeg choose. Empty, with the reason, when it cannot.
    CodecContextPtr OpenDecoder(int stream, int threads, std::string* error,
                                const AVCodecParameters* par = nullptr) const;

    // How a player turns the video stream to show it: 0, 90, 180 or 270
    // degrees clockwise, from the stream's display matrix (phones store
    // portrait video as landscape pictures with a turn to apply).
    int VideoRotation() const { return m_rotation; }

    // A video stream's size and pixel shape as a player shows it: turned
    // (a portrait clip's sides and pixel shape swapped), its pixel shape as
    // ShownSampleAspect chooses it.
    void ShownShape(int stream, int* width, int* height, AVRational* sar) const;

private:
    bool OpenContext(AVFormatContext** ctx, PatchedFile* view, bool deep, std::string* error, bool stoppable = false);
    std::vector<int> DefaultStreams() const;
    void ReadTimelineOnce();
    // The time line read on m_ctx itself (ReadTimelineHere), m_ctx then put
    // back at the file's start as it was opened.
    SourceTimeline ReadHere(int64_t size);

    // The one opening of the file: first to be made and last to close.
    SourceFile m_source;
    AVFormatContext* m_ctx = nullptr;
    std::unique_ptr<PatchedFile> m_view;  // m_ctx's bytes, through m_source, with the mends
    bool m_deep = false;                  // opened with the longer look for late streams
    AVIOInterruptCB m_interrupt = {nullptr, nullptr};
    SourceTimeline m_timeline;
    bool m_haveTimeline = false;
    bool m_walked = false;  // Open walked its container: no time line was kept
    bool m_timelineHere = false;
    // Keyed once at Open: its key reads the file's first and last blocks.
    std::unique_ptr<TimelineCache> m_cache;
    std::unique_ptr<SourceClock> m_clock;
    SourceReader m_reader;
    // Its container as walked at the opening where no time line was kept
    // (which MP4, its boxes, its stretches, its mends); the kept time line's
    // stretches and mends where one was.
    SourceLayout m_layout;
    bool m_readEnded = false;
    int m_readError = 0;
    int m_video = -1;
    int m_defaultAudio = -1;
    int m_rotation = 0;
};
