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

class ReplyChannel;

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

    // Who is told of each file the segment creates, writes whole or removes
    // (reply 17); `piece` 0 for the task's output itself, above 0 for a piece
    // that continues it. Set before Open.
    void SetNews(ReplyChannel* replies, int piece);

    // Opens the encoders, creates the output and writes its header. The file
    // is created only where nothing is: when `windowsPath` is taken, the next
    // free name of its row is created instead (FileName() tells which). With
    // splitBytes > 0 the file is written through Win32, then "<name>.part1"
    // and "<name>.part2" once each piece holds splitBytes; such a name is
    // free only with both pieces' names free too.
    bool Open(const EncoderSetup& setup, const WCHAR* windowsPath, int64_t splitBytes, std::string* error);
    // The name the output was created under.
    const WCHAR* FileName() const { return m_windowsPath; }

    // Frames with time stamps in 1/frame rate (video) and 1/sample rate (audio),
    // counted from the segment's start.
    bool WriteVideo(AVFrame* frame, std::string* error);
    bool WriteAudio(AVFrame* frame, std::string* error);
    // Flushes the encoders, writes the trailer and closes the files. `whole`
    // false: the task was stopped short, and its files are closed properly
    // but not reported written whole; the program judges them.
    bool Finish(std::string* error, bool whole = true);
    // Closes without a trailer and deletes every file the segment created.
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
    bool SendAudio(AVFrame* frame, std::string* error);
    bool Flush(AVCodecContext* enc, AVStream* st, std::string* error);
    // Why writing the file failed (`ret` from FFmpeg).
    std::string WriteFailure(int ret) const;
    void Close();
    friend struct SplitWriter;
    // Creates `path`, or the first free name of its row, where nothing is.
    HANDLE CreateOutputFile(const WCHAR* path, bool withPieces, std::string* error);
    // A file the segment made, and what it holds once written whole.
    struct MadeFile {
        std::wstring path;
        int64_t bytes = 0;
    };
    void Made(const std::wstring& path);
    void Tell(int state, size_t index);  // reply 17 of m_files[index]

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
    // Sound for an encoder of fixed frames, short of a whole one: a part of a
    // combined output ends where its sound does, and the next part's sound
    // goes on from there, so only the file's last frame may be short.
    FramePtr m_carry;
    int m_carried = 0;
    std::vector<MadeFile> m_files;  // in the order they were made
    ReplyChannel* m_news = nullptr;
    int m_piece = 0;
};
