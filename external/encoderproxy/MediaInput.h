// MediaInput: one opened media file with its streams, for the probe, the
// conversion, the still grab and the player.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <string>

#include "external/encoderproxy/SourceLength.h"

// FFmpeg's text for an error code.
std::string AvError(int code);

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

    // Opens the file (an FFmpeg path) and reads its stream information.
    bool Open(const std::string& path, std::string* error);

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

    // The file's first time stamp: trim times and positions count from here.
    int64_t OriginUs() const;
    // Length in seconds from the origin as the header states it, 0 when unknown.
    double DurationSeconds() const;

    // Reads the file once more, on a context of its own (what this one reads
    // is not moved), to find how far its frames reach: see SourceLength.h.
    // The streams that count are the main video and every audio stream.
    void MeasureLength();
    const SourceLength& Measured() const { return m_length; }
    // The length to list and convert: the measured one once measured, else
    // the stated one; 0 when unknown.
    double LengthSeconds() const { return m_measured ? m_length.Length() : DurationSeconds(); }
    // The same, to cut or pad a conversion at: 0 when only an estimate is known.
    double ExactLengthSeconds() const { return m_measured ? m_length.ExactLength() : DurationSeconds(); }
    // The file's size when it was measured, and now.
    int64_t MeasuredBytes() const { return m_measuredBytes; }
    int64_t CurrentBytes() const;
    // Whether the format's clock may jump inside a file (transport and
    // program streams): its packets then go through a ClockBridge.
    bool ClockMayJump() const;
    // Whether the clock does jump: a file whose clock may is measured first
    // (once), so that its jumps are known.
    bool ClockJumps();
    // A time in seconds from the origin, in a stream's time base.
    int64_t SecondsToStream(int stream, double seconds) const;
    // A stream time stamp as seconds from the origin.
    double StreamToSeconds(int stream, int64_t ts) const;

    // Opens a decoder for a stream; threads 0 lets FFmpeg choose. Empty, with
    // the reason, when it cannot.
    CodecContextPtr OpenDecoder(int stream, int threads, std::string* error) const;

    // How a player turns the video stream to show it: 0, 90, 180 or 270
    // degrees clockwise, from the stream's display matrix (phones store
    // portrait video as landscape pictures with a turn to apply).
    int VideoRotation() const { return m_rotation; }

    // A video stream's size and pixel shape as a player shows it: turned
    // (a portrait clip's sides and pixel shape swapped), its pixel shape as
    // ShownSampleAspect chooses it.
    void ShownShape(int stream, int* width, int* height, AVRational* sar) const;

private:
    AVFormatContext* m_ctx = nullptr;
    std::string m_path;
    SourceLength m_length;
    bool m_measured = false;
    int64_t m_measuredBytes = -1;
    int m_video = -1;
    int m_defaultAudio = -1;
    int m_rotation = 0;
};
