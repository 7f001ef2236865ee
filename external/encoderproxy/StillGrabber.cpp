#include "external/encoderproxy/StillGrabber.h"

#include "external/encoderproxy/BmpWriter.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/Text.h"

bool DecodePictureAt(MediaInput& input, double seconds, AVFrame* out, std::string* error)
{
    int stream = input.VideoStream();
    if (stream < 0) {
        *error = "the file has no video";
        return false;
    }
    CodecContextPtr dec;
    dec.c = input.OpenDecoder(stream, 0, error);
    if (!dec.c)
        return false;
    if (seconds < 0)
        seconds = 0;
    double duration = input.DurationSeconds();
    if (duration > 0 && seconds > duration)
        seconds = duration;
    int64_t target = input.SecondsToStream(stream, seconds);
    PacketPtr pkt;
    FramePtr frame;
    bool have = false;
    // A seek near the end may land past the last picture; then the file is
    // read from its start and the last picture is taken.
    for (int attempt = seconds > 0 ? 0 : 1; attempt < 2 && !have; ++attempt) {
        if (attempt == 0)
            av_seek_frame(input.Context(), stream, target, AVSEEK_FLAG_BACKWARD);
        else if (seconds > 0)
            av_seek_frame(input.Context(), stream, input.SecondsToStream(stream, 0), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(dec.c);
        bool eof = false;
        while (!eof) {
            int ret = av_read_frame(input.Context(), pkt.p);
            eof = ret < 0;
            if (!eof && pkt.p->stream_index != stream) {
                av_packet_unref(pkt.p);
                continue;
            }
            avcodec_send_packet(dec.c, eof ? nullptr : pkt.p);
            av_packet_unref(pkt.p);
            while (avcodec_receive_frame(dec.c, frame.f) >= 0) {
                int64_t ts = frame.f->best_effort_timestamp;
                // Keep the latest picture that starts at or before the target; the
                // first picture after it ends the search.
                if (have && ts != AV_NOPTS_VALUE && ts > target)
                    return true;
                av_frame_unref(out);
                av_frame_move_ref(out, frame.f);
                have = true;
                if (ts != AV_NOPTS_VALUE && ts >= target)
                    return true;
            }
        }
    }
    if (!have)
        *error = "no picture could be decoded";
    return have;
}

bool GrabStill(const WCHAR* mediaFile, const WCHAR* pictureFile, double seconds, std::string* error)
{
    MediaInput input;
    if (!input.Open(FfmpegPath(mediaFile), error))
        return false;
    FramePtr frame;
    if (!DecodePictureAt(input, seconds, frame.f, error))
        return false;
    return WriteFrameAsBmp(frame.f, 0, 0, pictureFile, error);
}
