#include "external/encoderproxy/StillGrabber.h"

#include "external/encoderproxy/BmpWriter.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/SourceTimeline.h"
#include "external/encoderproxy/Text.h"

bool DecodePictureAt(MediaInput& input, double seconds, AVFrame* out, std::string* error)
{
    int stream = input.VideoStream();
    if (stream < 0) {
        *error = "the file has no video";
        return false;
    }
    CodecContextPtr dec = input.OpenDecoder(stream, 0, error);
    if (!dec)
        return false;
    if (seconds < 0)
        seconds = 0;
    double duration = input.LengthSeconds();
    if (duration > 0 && seconds > duration)
        seconds = duration;
    int64_t target = input.SecondsToStream(stream, seconds);
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) {
        *error = "out of memory for decoding a picture";
        return false;
    }
    // A clock that jumps (recordings joined, a tuner's clock reset) holds
    // some times twice or skips an hour, so a seek by time would land in the
    // wrong recording: such a file is placed by its time line, as the
    // conversion reads it, and the pictures far before the place are not
    // decoded. The picture is the one at the time the list and the editor
    // show.
    const bool jumps = input.ClockJumps();
    bool have = false, readAny = false;
    // A seek near the end may land past the last picture, and a file without
    // an index may not seek at all; then the file is read from its start and
    // the last picture before the position is taken.
    for (int attempt = seconds > 0 ? 0 : 1; attempt < 2 && !have; ++attempt) {
        if (attempt == 0 && !input.SeekTo(seconds, jumps ? -1 : stream))
            continue;
        if (attempt == 1 && readAny && !input.Rewind()) {
            *error = "cannot seek to the start of the file";
            return false;
        }
        avcodec_flush_buffers(dec.Get());
        DecodeFromKeyBefore fromKey(target, input.Context()->streams[stream]->time_base);
        bool eof = false;
        while (!eof) {
            int ret = input.ReadPacket(pkt.Get());
            eof = ret < 0;
            readAny = true;
            if (!eof && pkt->stream_index != stream) {
                av_packet_unref(pkt.Get());
                continue;
            }
            if (!eof && jumps && !fromKey.Take(pkt.Get())) {
                av_packet_unref(pkt.Get());
                continue;
            }
            // A packet the decoder refuses is skipped, as players do.
            avcodec_send_packet(dec.Get(), eof ? nullptr : pkt.Get());
            av_packet_unref(pkt.Get());
            while (avcodec_receive_frame(dec.Get(), frame.Get()) >= 0) {
                int64_t ts = frame->best_effort_timestamp;
                // Keep the latest picture that starts at or before the target; the
                // first picture after it ends the search.
                if (have && ts != AV_NOPTS_VALUE && ts > target)
                    return true;
                av_frame_unref(out);
                av_frame_move_ref(out, frame.Get());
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
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        *error = "out of memory for a picture";
        return false;
    }
    if (!DecodePictureAt(input, seconds, frame.Get(), error))
        return false;
    return WriteFrameAsBmp(frame.Get(), input.Context()->streams[input.VideoStream()]->codecpar, input.VideoRotation(),
                           pictureFile, error);
}
