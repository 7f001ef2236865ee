/*
 * Encodes pictures and sound and muxes them through FFmpeg into one output: a single file that
 * FFmpeg writes itself, or up to three pieces fed through a write callback. Open sets up muxer and
 * encoders before it creates the file, so an encoder's refusal leaves nothing on disk. WriteVideo
 * and WriteAudio then send frames, and Drain passes the finished packets on to the muxer. Finish
 * flushes the encoders, writes the trailer and reports the files as written; Abandon closes and
 * deletes them instead. Both work from m_files, the list of files created so far, which the piece
 * writer also fills.
 */
#include "external/encoderproxy/OutputSegment.h"

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
}

#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/ReplyChannel.h"
#include "external/encoderproxy/Text.h"
#include "external/wire/OutputNameRule.h"

namespace {

// Below this much room a failed write is taken for a full disk.
const ULONGLONG kFullDiskBytes = 1 << 20;

// Whether the disk that holds `file` has (next to) no room left.
bool DiskIsFull(const WCHAR* file)
{
    // The path is cut just after its last separator, as the system asks for a folder:
    // "D:\out\a.mpg" becomes "D:\out\".
    WCHAR folder[MAX_PATH];
    lstrcpynW(folder, file, MAX_PATH);
    WCHAR* slash = nullptr;
    for (WCHAR* c = folder; *c; ++c)
        if (*c == L'\\' || *c == L'/')
            slash = c;
    // A bare name has no folder to ask about: it counts as not full, and the caller reports the
    // error it had.
    if (!slash)
        return false;
    slash[1] = 0;
    ULARGE_INTEGER available = {};
    // The first figure is the room this user may fill, which a quota can make smaller than the
    // disk's. A query that fails counts as not full.
    return GetDiskFreeSpaceExW(folder, &available, nullptr, nullptr) && available.QuadPart < kFullDiskBytes;
}

}  // namespace

// Writes a byte stream through Win32 into at most three files of a fixed size
// each: "<out>", "<out>.part1", "<out>.part2", read back by DVD authoring as one
// stream. The pieces end on 2,048-byte pack boundaries.
struct SplitWriter {
    OutputSegment* segment = nullptr;
    // The first piece's path as it was really taken; the later pieces' names are built from it.
    WCHAR base[MAX_PATH];
    HANDLE file = INVALID_HANDLE_VALUE;  // the current piece; the first one is the output's own file
    int piece = 0;
    int64_t written = 0;  // in the current piece
    // Bytes per piece. Write turns to the next piece at exactly this count, so the pack boundaries
    // hold if the caller gives a multiple of 2,048.
    int64_t limit = 0;
    // Stays set once set: Write takes no more data, and Drain and Finish report `error` instead of
    // the bare EIO that FFmpeg hands back.
    bool failed = false;
    std::string error;

    // A later piece: its name was free when the output's was taken, and it is
    // created only where nothing is, so that a file put there meanwhile stays.
    bool OpenPiece()
    {
        // Eight more than the base needs: ".part1" adds six characters to at most 259, and the
        // terminator follows.
        WCHAR name[MAX_PATH + 8];
        wsprintfW(name, L"%s.part%d", base, piece);
        file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        written = 0;
        if (file == INVALID_HANDLE_VALUE) {
            failed = true;
            error = Reason(GetLastError() == ERROR_FILE_EXISTS ? kReasonPieceNameTaken : kReasonCannotCreatePiece,
                           {WideToUtf8(name)});
            return false;
        }
        // Listed only once it was created, so that Abandon cannot delete a file that somebody else
        // put there.
        segment->Made(name);
        return true;
    }

    // FFmpeg's write callback: takes the whole block or fails, cutting it where a piece fills up.
    // With a limit of 1,024,000 and 1,000,000 bytes written, a block of 65,536 puts 24,000 into
    // this piece and 41,536 into the next.
    static int Write(void* opaque, uint8_t* data, int size)
    {
        SplitWriter* w = static_cast<SplitWriter*>(opaque);
        int left = size;
        while (left > 0 && !w->failed) {
            // Asked before writing, not after: a stream that ends exactly at the limit then leaves
            // no empty piece behind it.
            if (w->written == w->limit) {
                if (w->piece == 2) {
                    w->failed = true;
                    w->error = Reason(kReasonMoreThanThreePieces);
                    break;
                }
                // Close comes first: it stores `written` with the last file listed, and OpenPiece
                // sets the count to zero and lists a new one.
                w->Close();
                ++w->piece;
                if (!w->OpenPiece())
                    break;
            }
            int64_t room = w->limit - w->written;
            DWORD chunk = DWORD(room < left ? room : left);
            DWORD done = 0;
            // A write that took fewer bytes than given counts as failed too.
            if (!WriteFile(w->file, data, chunk, &done, nullptr) || done != chunk) {
                // Taken at once, before the calls below can change the thread's last error.
                const DWORD code = GetLastError();
                w->failed = true;
                w->error = Reason(kReasonCannotWrite,
                                  {WideToUtf8(w->base),
                                   code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || DiskIsFull(w->base)
                                       ? Reason(kReasonDiskFull)
                                       : Reason(kReasonSystemError, {std::to_string(code)})});
                break;
            }
            w->written += chunk;
            data += chunk;
            left -= chunk;
        }
        return w->failed ? AVERROR(EIO) : size;
    }

    // Closes the current piece; what it holds is kept with it.
    void Close()
    {
        // Nothing open, as after an OpenPiece that failed: the sizes already stored stay as they
        // are.
        if (file == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (!segment->m_files.empty())
            segment->m_files.back().bytes = written;
    }
};

// Releases everything but deletes no file: a segment neither finished nor abandoned leaves its
// files on disk.
OutputSegment::~OutputSegment()
{
    Close();
}

// May be called again, since each pointer is cleared once freed: Finish, Abandon and the
// destructor all come through here.
void OutputSegment::Close()
{
    m_video.Reset();
    m_audio.Reset();
    m_carry.Reset();
    m_packet.Reset();
    if (m_oc) {
        if (m_split) {
            av_freep(&m_oc->pb->buffer);
            avio_context_free(&m_oc->pb);
        } else if (m_oc->pb) {
            // Writes out what is still buffered and closes the file; freeing the format context
            // alone would do neither.
            avio_closep(&m_oc->pb);
        }
        avformat_free_context(m_oc);
        m_oc = nullptr;
    }
    // Deleted after the I/O context, which holds it as its opaque pointer. Its Close stores the
    // last piece's size in m_files, where Finish reads it.
    if (m_split) {
        m_split->Close();
        delete m_split;
        m_split = nullptr;
    }
}

// `piece` is the number of this segment's first file. To be called before Open, which already
// tells of the file it creates.
void OutputSegment::SetNews(ReplyChannel* replies, int piece)
{
    m_news = replies;
    m_piece = piece;
}

// The order of these calls numbers the files: with m_piece at 3, the second file made is told as
// 4.
void OutputSegment::Made(const std::wstring& path)
{
    MadeFile file;
    file.path = path;
    m_files.push_back(file);
    Tell(PROXY_OUTPUT_CREATED, m_files.size() - 1);
}

// A size goes out only with the written state; for a file created or removed it is 0.
void OutputSegment::Tell(int state, size_t index)
{
    const MadeFile& file = m_files[index];
    // The first file of the task's first segment is the output itself.
    if (m_news)
        m_news->OutputFile(state, m_piece + int(index), state == PROXY_OUTPUT_WRITTEN ? file.bytes : 0,
                           file.path.c_str());
}

// Creates the file within the name check itself, so that no other program can take the name
// between check and creation. The caller owns the handle returned.
HANDLE OutputSegment::CreateOutputFile(const WCHAR* path, bool withPieces, std::string* error)
{
    HANDLE made = INVALID_HANDLE_VALUE;
    DWORD failure = 0;
    const std::wstring name = FirstFreeOutputName(path, [&](const std::wstring& candidate) {
        // A name of 259 characters still fits with its terminator; a longer one would be cut short
        // by the MAX_PATH buffers it is copied to.
        if (candidate.size() >= MAX_PATH) {
            failure = ERROR_FILENAME_EXCED_RANGE;
            return OutputNameCheck::Stop;
        }
        // Looked at before the output is created: where "film.mpg.part1" exists, "film.mpg" counts
        // as taken although it is free itself.
        if (withPieces)
            for (const wchar_t* tail : {L".part1", L".part2"})
                if (GetFileAttributesW((candidate + tail).c_str()) != INVALID_FILE_ATTRIBUTES)
                    return OutputNameCheck::Taken;
        made = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made != INVALID_HANDLE_VALUE)
            return OutputNameCheck::Free;
        failure = GetLastError();
        // A folder of that name refuses the creation as a denied access.
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS ||
            GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
            return OutputNameCheck::Taken;
        // Any other failure, such as a missing folder, is not put down to the name, so no further
        // one is tried.
        return OutputNameCheck::Stop;
    });
    if (name.empty()) {
        const std::string why = failure == ERROR_FILENAME_EXCED_RANGE ? Reason(kReasonNoFreeName)
                                : failure == ERROR_PATH_NOT_FOUND     ? Reason(kReasonFolderNotThere)
                                : failure == ERROR_ACCESS_DENIED
                                    ? Reason(kReasonAccessDenied)
                                    : Reason(kReasonSystemError, {std::to_string(failure)});
        *error = Reason(kReasonCannotCreateOutput, {m_name, why});
        return INVALID_HANDLE_VALUE;
    }
    // Replaces the path asked for by the one taken: the piece names, avio_open and the later
    // messages all go by it.
    lstrcpynW(m_windowsPath, name.c_str(), MAX_PATH);
    m_name = WideToUtf8(m_windowsPath);
    Made(name);
    return made;
}

// The table's "key=value:key=value" options of an encoder or a muxer.
static bool ParseOptions(const std::string& text, const char* whose, AVDictionary** dict, std::string* error)
{
    *dict = nullptr;
    // "a=1:b=2" gives two entries, and a key given twice keeps its last value. A failed parse may
    // leave entries behind, hence the free below; otherwise the caller frees them.
    int ret = text.empty() ? 0 : av_dict_parse_string(dict, text.c_str(), "=", ":", 0);
    if (ret < 0) {
        av_dict_free(dict);
        *error = Reason(kReasonCannotReadOptions, {whose, text, AvError(ret)});
        return false;
    }
    return true;
}

// Needs an opened encoder, as opening fills in parameters that the stream copies. The stream
// belongs to m_oc and is freed with it.
AVStream* OutputSegment::AddStream(const AVCodecContext* enc, std::string* error)
{
    AVStream* st = avformat_new_stream(m_oc, nullptr);
    if (!st) {
        *error = Reason(kReasonCannotAddStream, {enc->codec->name, m_name, Reason(kReasonOutOfMemory)});
        return nullptr;
    }
    int ret = avcodec_parameters_from_context(st->codecpar, enc);
    if (ret < 0) {
        *error = Reason(kReasonCannotDescribeStream, {enc->codec->name, m_name, AvError(ret)});
        return nullptr;
    }
    // A wish only: the muxer may choose another time base when the header is written, so Drain
    // converts every packet.
    st->time_base = enc->time_base;
    return st;
}

bool OutputSegment::OpenVideo(const EncoderSetup& s, std::string* error)
{
    m_video.Reset(avcodec_alloc_context3(s.videoCodec));
    if (!m_video) {
        *error = Reason(kReasonOutOfMemory);
        return false;
    }
    AVCodecContext* c = m_video.Get();
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = s.pixelFormat;
    // One tick a picture: at 30000/1001 pictures a second a tick is 1001/30000 s, and a frame's
    // pts is its number.
    c->time_base = AVRational{s.frameRate.den, s.frameRate.num};
    c->framerate = s.frameRate;
    c->sample_aspect_ratio = s.sampleAspect;
    c->thread_count = s.threads;
    if (s.videoBitrate > 0)
        c->bit_rate = s.videoBitrate;
    c->color_primaries = s.colours.primaries;
    c->color_trc = s.colours.transfer;
    c->colorspace = s.colours.matrix;
    c->color_range = s.colours.range;
    if (s.dvdVideo) {
        // DVD-Video limits: VBV buffer of 224 KiB, peak rate below the mux rate,
        // a GOP of at most 15 (25 Hz) or 18 (30 Hz) pictures.
        c->gop_size = av_q2d(s.frameRate) < 26 ? 15 : 18;
        if (c->bit_rate <= 0)
            c->bit_rate = 6000000;
        // Keeps the average within the peak rate set below: 12,000,000 asked for becomes
        // 9,000,000.
        if (c->bit_rate > 9000000)
            c->bit_rate = 9000000;
        c->rc_max_rate = 9000000;
        c->rc_min_rate = 0;
        // In bits: 224 × 1024 × 8.
        c->rc_buffer_size = 1835008;
    } else if (c->bit_rate <= 0 && std::string(s.videoCodec->name) != "libx264") {
        c->bit_rate = 1000000;
    }
    // Some containers, MP4 among them, keep the codec's headers in their own header instead of the
    // stream. The encoder must know this before it is opened.
    if (m_oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (!ParseOptions(s.videoOptions, s.videoCodec->name, &opts, error))
        return false;
    // Options the encoder does not know stay in `opts` and are freed with it, not reported.
    int ret = avcodec_open2(c, s.videoCodec, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        *error = Reason(kReasonVideoEncoderRefuses,
                        {s.videoCodec->name, std::to_string(s.width), std::to_string(s.height),
                         std::to_string(s.frameRate.num), std::to_string(s.frameRate.den), AvError(ret)});
        return false;
    }
    m_videoStream = AddStream(c, error);
    if (!m_videoStream)
        return false;
    m_videoStream->avg_frame_rate = s.frameRate;
    m_videoStream->sample_aspect_ratio = s.sampleAspect;
    // Takes the place of the tag the muxer would choose, so it has to be set before the header is
    // written; 0 leaves the choice to the muxer.
    if (s.videoTag)
        m_videoStream->codecpar->codec_tag = s.videoTag;
    return true;
}

bool OutputSegment::OpenAudio(const EncoderSetup& s, std::string* error)
{
    m_audio.Reset(avcodec_alloc_context3(s.audioCodec));
    if (!m_audio) {
        *error = Reason(kReasonOutOfMemory);
        return false;
    }
    AVCodecContext* c = m_audio.Get();
    c->sample_fmt = s.sampleFormat;
    c->sample_rate = s.sampleRate;
    // A copy of its own, as a layout may hold allocated memory that the codec context frees with
    // itself.
    int ret = av_channel_layout_copy(&c->ch_layout, &s.channelLayout);
    if (ret < 0) {
        *error = Reason(kReasonCannotGiveChannels, {s.audioCodec->name, AvError(ret)});
        return false;
    }
    // One tick a sample, which WriteAudio relies on when it adds a sample count to a pts.
    c->time_base = AVRational{1, s.sampleRate};
    c->thread_count = s.threads;
    if (s.audioBitrate > 0)
        c->bit_rate = s.audioBitrate;
    if (m_oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (!ParseOptions(s.audioOptions, s.audioCodec->name, &opts, error))
        return false;
    ret = avcodec_open2(c, s.audioCodec, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        *error = Reason(kReasonAudioEncoderRefuses, {s.audioCodec->name, std::to_string(s.sampleRate),
                                                     std::to_string(s.channelLayout.nb_channels), AvError(ret)});
        return false;
    }
    m_audioStream = AddStream(c, error);
    return m_audioStream != nullptr;
}

bool OutputSegment::Open(const EncoderSetup& s, const WCHAR* windowsPath, int64_t splitBytes, std::string* error)
{
    lstrcpynW(m_windowsPath, windowsPath, MAX_PATH);
    m_name = WideToUtf8(windowsPath);
    int ret = avformat_alloc_output_context2(&m_oc, s.format, nullptr, m_name.c_str());
    if (ret < 0 || !m_oc) {
        *error = Reason(kReasonCannotSetUpMuxer, {s.format->name, m_name, AvError(ret)});
        return false;
    }
    m_packet.Reset(av_packet_alloc());
    if (!m_packet) {
        *error = Reason(kReasonOutOfMemory);
        return false;
    }
    if (s.videoCodec && !OpenVideo(s, error))
        return false;
    if (s.audioCodec && !OpenAudio(s, error))
        return false;
    // Set before the header, since that is where a muxer may write them.
    for (const auto& tag : s.metadata) {
        ret = av_dict_set(&m_oc->metadata, tag.first.c_str(), tag.second.c_str(), 0);
        if (ret < 0) {
            *error = Reason(kReasonCannotTag, {m_name, tag.first, AvError(ret)});
            return false;
        }
    }

    // Whatever is under the output's name (a file the user saved there since
    // the program looked) is never overwritten.
    HANDLE file = CreateOutputFile(windowsPath, splitBytes > 0, error);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (splitBytes > 0) {
        m_split = new SplitWriter();
        m_split->segment = this;
        // From the name really taken, not `windowsPath`, so that the later pieces match the first.
        lstrcpynW(m_split->base, m_windowsPath, MAX_PATH);
        m_split->limit = splitBytes;
        m_split->file = file;
        const int bufferSize = 64 * 1024;
        // From av_malloc, as FFmpeg may free or replace the buffer. The context gets no seek
        // function, so the muxer must write front to back and cannot return to a closed piece.
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
        if (buffer)
            m_oc->pb = avio_alloc_context(buffer, bufferSize, 1, m_split, nullptr, &SplitWriter::Write, nullptr);
        if (!m_oc->pb) {
            av_free(buffer);
            *error = Reason(kReasonOutOfMemory);
            return false;
        }
    } else {
        // The file is ours and empty; FFmpeg writes it from here on.
        CloseHandle(file);
        // Possible only with our handle closed: it shared the file for reading alone, which would
        // refuse a second writer.
        ret = avio_open(&m_oc->pb, FfmpegPath(m_windowsPath).c_str(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            *error = Reason(kReasonCannotCreateOutput, {m_name, AvError(ret)});
            return false;
        }
    }
    AVDictionary* opts = nullptr;
    if (!ParseOptions(s.muxerOptions, s.format->name, &opts, error))
        return false;
    ret = avformat_write_header(m_oc, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        *error = Reason(kReasonCannotWriteHeader, {s.format->name, m_name, WriteFailure(ret)});
        return false;
    }
    // Finish writes a trailer only where this is set. If the header failed, the file is still in
    // m_files for Abandon to delete.
    m_headerWritten = true;
    return true;
}

// An EINVAL with 300 KiB left on the disk is told as a full disk; with gigabytes left it keeps
// FFmpeg's own text.
std::string OutputSegment::WriteFailure(int ret) const
{
    // The C runtime makes what it likes of the system's "disk full" (Wine's
    // gives EINVAL): the room left on the disk tells it apart.
    if (ret == AVERROR(ENOSPC) || DiskIsFull(m_windowsPath))
        return Reason(kReasonDiskFull);
    return AvError(ret);
}

// The samples the encoder wants in each frame, known once it is opened; 0 where there is no sound
// or a frame may have any length.
int OutputSegment::AudioFrameSize() const
{
    if (!m_audio || (m_audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        return 0;
    return m_audio->frame_size;
}

// Takes packets until the encoder wants more input (EAGAIN) or, once flushed, has no more (EOF);
// both are success.
bool OutputSegment::Drain(AVCodecContext* enc, AVStream* st, std::string* error)
{
    for (;;) {
        int ret = avcodec_receive_packet(enc, m_packet.Get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            *error = Reason(kReasonEncoderFailed, {enc->codec->name, AvError(ret)});
            return false;
        }
        // From the encoder's ticks to the muxer's: pts 3 at 1/25 becomes 10,800 at 1/90000.
        av_packet_rescale_ts(m_packet.Get(), enc->time_base, st->time_base);
        m_packet->stream_index = st->index;
        // Takes over the packet's data and leaves m_packet blank for the next round. Packets may
        // be held back to interleave the streams, so an error can concern an earlier one.
        ret = av_interleaved_write_frame(m_oc, m_packet.Get());
        if (ret < 0) {
            *error =
                m_split && m_split->failed ? m_split->error : Reason(kReasonCannotWrite, {m_name, WriteFailure(ret)});
            return false;
        }
    }
}

bool OutputSegment::WriteVideo(AVFrame* frame, std::string* error)
{
    // A decoded frame may still carry its source's picture type, which an encoder can take as an
    // order; cleared, the encoder chooses.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    int ret = avcodec_send_frame(m_video.Get(), frame);
    if (ret < 0) {
        *error = Reason(kReasonEncoderFailed, {m_video->codec->name, AvError(ret)});
        return false;
    }
    // Counts frames sent, not packets written: the encoder may hold some back until Flush.
    ++m_videoFrames;
    return Drain(m_video.Get(), m_videoStream, error);
}

bool OutputSegment::SendAudio(AVFrame* frame, std::string* error)
{
    int ret = avcodec_send_frame(m_audio.Get(), frame);
    if (ret < 0) {
        *error = Reason(kReasonEncoderFailed, {m_audio->codec->name, AvError(ret)});
        return false;
    }
    return Drain(m_audio.Get(), m_audioStream, error);
}

bool OutputSegment::WriteAudio(AVFrame* frame, std::string* error)
{
    const int size = AudioFrameSize();
    // Sent on without a copy where any length will do, or where the frame fits exactly and nothing
    // is carried before it.
    if (size <= 0 || (!m_carry && frame->nb_samples == size))
        return SendAudio(frame, error);
    // Whole frames made of what is carried and this frame's samples, one
    // after the other; the rest is carried on.
    for (int taken = 0; taken < frame->nb_samples;) {
        // With 1,024 wanted and frames of 1,500: the first sends 1,024 and carries 476; the second
        // adds 548 to send another, then carries 952.
        if (!m_carry) {
            m_carry.Reset(av_frame_alloc());
            int ret = m_carry ? av_channel_layout_copy(&m_carry->ch_layout, &frame->ch_layout) : AVERROR(ENOMEM);
            if (ret >= 0) {
                m_carry->format = frame->format;
                m_carry->sample_rate = frame->sample_rate;
                m_carry->nb_samples = size;
                // Allocates by the format, layout and sample count set above, so it has to follow
                // them.
                ret = av_frame_get_buffer(m_carry.Get(), 0);
            }
            if (ret < 0) {
                m_carry.Reset();
                *error = Reason(kReasonOutOfMemory);
                return false;
            }
            // The time of the carry's first sample: pts 3,000 with 548 taken gives 3,548. Samples
            // that join later do not change it.
            m_carry->pts = frame->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : frame->pts + taken;
            m_carried = 0;
        }
        const int count = std::min(size - m_carried, frame->nb_samples - taken);
        av_samples_copy(m_carry->extended_data, frame->extended_data, m_carried, taken, count,
                        frame->ch_layout.nb_channels, AVSampleFormat(frame->format));
        m_carried += count;
        taken += count;
        if (m_carried == size) {
            // The carry is dropped whether or not this succeeds, so that full samples are not sent
            // twice.
            const bool ok = SendAudio(m_carry.Get(), error);
            m_carry.Reset();
            if (!ok)
                return false;
        }
    }
    return true;
}

bool OutputSegment::Flush(AVCodecContext* enc, AVStream* st, std::string* error)
{
    // A null frame tells the encoder that no more will come, so it gives up what it held back. EOF
    // means it was told before, and draining is all that is left.
    int ret = avcodec_send_frame(enc, nullptr);
    if (ret < 0 && ret != AVERROR_EOF) {
        *error = Reason(kReasonCannotFinishStream, {enc->codec->name, m_name, AvError(ret)});
        return false;
    }
    return Drain(enc, st, error);
}

// On failure the files stay listed, for Abandon to delete. With `whole` false they are kept but
// not told as written.
bool OutputSegment::Finish(std::string* error, bool whole)
{
    if (!m_headerWritten) {
        *error = Reason(kReasonOutputNeverStarted);
        return false;
    }
    // Each step runs only while this holds, so the first error is the one reported and no trailer
    // follows a failed flush.
    bool ok = true;
    if (m_video)
        ok = Flush(m_video.Get(), m_videoStream, error);
    // Cut to the samples it really holds (476 of 1,024, say), and sent before the sound is
    // flushed, after which the encoder takes no frame.
    if (ok && m_carry) {
        // The file's last frame of sound, which may be short.
        m_carry->nb_samples = m_carried;
        ok = SendAudio(m_carry.Get(), error);
        m_carry.Reset();
    }
    if (ok && m_audio)
        ok = Flush(m_audio.Get(), m_audioStream, error);
    if (ok) {
        int ret = av_write_trailer(m_oc);
        if (ret < 0) {
            *error =
                m_split && m_split->failed ? m_split->error : Reason(kReasonCannotFinish, {m_name, WriteFailure(ret)});
            ok = false;
        }
    }
    if (ok && m_split) {
        // The trailer's last bytes may still be in the buffer: this sends them through Write, and
        // a failure there shows in `failed`.
        avio_flush(m_oc->pb);
        if (m_split->failed) {
            *error = m_split->error;
            ok = false;
        }
    } else if (ok && !m_files.empty()) {
        avio_flush(m_oc->pb);
        // Asked after the flush, which brings the count up to date, and before Close, which frees
        // the context.
        const int64_t size = avio_size(m_oc->pb);
        if (size < 0) {
            *error = Reason(kReasonCannotTellWritten, {m_name, AvError(int(size))});
            ok = false;
        }
        m_files.back().bytes = size;
    }
    // Cleared so that a second Finish is refused. Close runs after a failure too, and before any
    // news, so a file told as written is no longer open.
    m_headerWritten = false;
    Close();
    if (!ok)
        return false;
    // Closed properly: from here on the files are the task's result, whole
    // or, for a stopped task, for the program to judge.
    if (whole)
        for (size_t i = 0; i < m_files.size(); ++i)
            Tell(PROXY_OUTPUT_WRITTEN, i);
    // The files are no longer this segment's: an Abandon after this deletes nothing.
    m_files.clear();
    return true;
}

void OutputSegment::Abandon()
{
    // Closed first, as Windows would refuse to delete a file still open without delete sharing. A
    // file already gone is told as removed too.
    Close();
    // A file that could not be deleted is left for the program to remove.
    for (size_t i = 0; i < m_files.size(); ++i)
        if (DeleteFileW(m_files[i].path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
            Tell(PROXY_OUTPUT_REMOVED, i);
    m_files.clear();
}
