// MediaInput: one opened media file with its streams, for the probe, the
// conversion, the still grab and the player.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <string>

// FFmpeg's text for an error code.
std::string AvError(int code);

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
    // Length in seconds, 0 when unknown.
    double DurationSeconds() const;
    // A time in seconds from the origin, in a stream's time base.
    int64_t SecondsToStream(int stream, double seconds) const;
    // A stream time stamp as seconds from the origin.
    double StreamToSeconds(int stream, int64_t ts) const;

    // Opens a decoder for a stream; threads 0 lets FFmpeg choose.
    AVCodecContext* OpenDecoder(int stream, int threads, std::string* error) const;

private:
    AVFormatContext* m_ctx = nullptr;
    int m_video = -1;
    int m_defaultAudio = -1;
};

// Small owners for FFmpeg objects.
struct PacketPtr {
    AVPacket* p = av_packet_alloc();
    ~PacketPtr() { av_packet_free(&p); }
};
struct FramePtr {
    AVFrame* f = av_frame_alloc();
    ~FramePtr() { av_frame_free(&f); }
};
struct CodecContextPtr {
    AVCodecContext* c = nullptr;
    ~CodecContextPtr() { avcodec_free_context(&c); }
};
