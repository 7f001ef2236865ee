// OutputSegment: the encoders and the muxer of one output file. A task writes
// one segment, or several when the output is split by time.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/PictureColour.h"

// What every segment of a task is encoded with; decided once per task.
struct EncoderSetup {
    const AVOutputFormat* format = nullptr;
    std::string muxerOptions;
    std::vector<std::pair<std::string, std::string>> metadata;

    const AVCodec* videoCodec = nullptr;  // nullptr: no video stream
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    int width = 0, height = 0;
    AVRational frameRate = {25, 1};
    AVRational sampleAspect = {1, 1};
    PictureColours colours;    // what the pictures hold, and the stream says
    int64_t videoBitrate = 0;  // 0: quality-based where the encoder has it
    bool dvdVideo = false;
    std::string videoOptions;
    uint32_t videoTag = 0;  // AVI four-character code, 0 for FFmpeg's

    const AVCodec* audioCodec = nullptr;  // nullptr: no audio stream
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_FLTP;
    int sampleRate = 44100;
    AVChannelLayout channelLayout = AV_CHANNEL_LAYOUT_STEREO;
    int64_t audioBitrate = 0;
    std::string audioOptions;

    int threads = 0;
};

class OutputSegment {
public:
    OutputSegment() = default;
    ~OutputSegment();
    OutputSegment(const OutputSegment&) = delete;
    OutputSegment& operator=(const OutputSegment&) = delete;

    // Opens the encoders and writes the header to `path` (an FFmpeg path). With
    // splitBytes > 0 the file is written through Win32 into `windowsPath`, then
    // "<path>.part1" and "<path>.part2" once each piece holds splitBytes.
    bool Open(const EncoderSetup& setup, const std::string& path, const WCHAR* windowsPath, int64_t splitBytes,
              std::string* error);

    // Frames with time stamps in 1/frame rate (video) and 1/sample rate (audio),
    // counted from the segment's start.
    bool WriteVideo(AVFrame* frame, std::string* error);
    bool WriteAudio(AVFrame* frame, std::string* error);
    // Flushes the encoders and writes the trailer.
    bool Finish(std::string* error);
    // Closes without a trailer and deletes what was written.
    void Abandon();

    // Samples per audio frame the encoder takes (0: any).
    int AudioFrameSize() const;
    int64_t VideoFramesWritten() const { return m_videoFrames; }

private:
    bool OpenVideo(const EncoderSetup& setup, std::string* error);
    bool OpenAudio(const EncoderSetup& setup, std::string* error);
    // The stream an opened encoder writes to.
    AVStream* AddStream(const AVCodecContext* enc, std::string* error);
    bool Drain(AVCodecContext* enc, AVStream* st, std::string* error);
    bool Flush(AVCodecContext* enc, AVStream* st, std::string* error);
    // Why writing the file failed (`ret` from FFmpeg).
    std::string WriteFailure(int ret) const;
    void Close();

    AVFormatContext* m_oc = nullptr;
    CodecContextPtr m_video, m_audio;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    PacketPtr m_packet;
    std::string m_name;  // the output file, for messages
    struct SplitWriter* m_split = nullptr;
    WCHAR m_windowsPath[MAX_PATH] = {0};
    bool m_headerWritten = false;
    int64_t m_videoFrames = 0;
};
