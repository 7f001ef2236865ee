#include "external/encoderproxy/ConvertTask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "external/encoderproxy/ConvertTaskPart.h"
#include "external/encoderproxy/PictureColour.h"
#include "external/encoderproxy/PictureRate.h"
#include "external/encoderproxy/ReplyChannel.h"
#include "external/encoderproxy/SoundRepairs.h"
#include "external/encoderproxy/SourceEnd.h"
#include "external/encoderproxy/Text.h"
#include "external/encoderproxy/WriterRoom.h"

namespace {

const DWORD kProgressIntervalMs = 500;
// The frame queue keeps the two streams in time order (a split falls between
// them cleanly); a stream that lags this far is written anyway.
const size_t kQueueLimit = 256;
// The same in bytes, so that large pictures keep memory small as well.
const size_t kQueueBytes = size_t(96) << 20;

// Holds a critical section for a scope (left on every way out).
class Held {
public:
    explicit Held(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(section); }
    ~Held() { LeaveCriticalSection(m_section); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    CRITICAL_SECTION* m_section;
};
// Damaged frames one after the other before a stream is taken as undecodable.
const int kDamagedFramesInARow = 100;
// Content past a source's listed length by more than this is told in the log.
const double kMoreThanListedSeconds = 0.5;

// What a decoder says of a damaged packet or frame: most say invalid data,
// some a code of their own (AC-3's frame sync error, its header's). A
// decoder that cannot go on says it frame after frame, which the count of
// damage in a row ends; running out of memory is never damage.
bool IsDamage(int ret)
{
    return ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF && ret != AVERROR(ENOMEM) && ret != AVERROR_EXIT;
}
// FAT32's largest file, rounded down to whole 2,048-byte packs.
const int64_t kSplitVobBytes = 4294965248LL;

// What a frame's pictures or sound take in memory.
size_t FrameBytes(const AVFrame* frame)
{
    size_t bytes = 0;
    for (const AVBufferRef* buf : frame->buf)
        bytes += buf ? buf->size : 0;
    for (int i = 0; i < frame->nb_extended_buf; ++i)
        bytes += frame->extended_buf[i]->size;
    return bytes;
}

// A length as a clock shows it, to the second: "1:10:00", "6:24".
std::string Clock(double seconds)
{
    const int64_t whole = std::llround(std::max(0.0, std::min(seconds, 1e9)));
    const int64_t hours = whole / 3600, minutes = whole / 60 % 60;
    return hours > 0 ? FormatUtf8("%d:%02d:%02d", int(hours), int(minutes), int(whole % 60))
                     : FormatUtf8("%d:%02d", int(minutes), int(whole % 60));
}

// Says in the log how the source is read when the task begins: through mends
// of its bytes, and what its frames showed of its length where that is not
// what its header states.
void LogLength(ReplyChannel* replies, MediaInput& input, const std::string& name)
{
    if (input.MendedPlaces() > 0)
        replies->Log("%s is read with its bytes mended at %d %s", name.c_str(), int(input.MendedPlaces()),
                     input.MendedPlaces() == 1 ? "place" : "places");
    const SourceTimeline& tl = input.Timeline();
    if (tl.stopped)
        replies->Log("%s: its reading was stopped before its end", name.c_str());
    // A sound file whose samples run on past its header's end is read
    // through a mended header, whose length is no news: the header's own is.
    const SoundPastHeader past = input.SoundPast();
    if (!past.patches.empty())
        replies->Log("%s holds %s of samples, though its header says %s: they are read to the file's end", name.c_str(),
                     Clock(past.heldSeconds).c_str(), Clock(past.statedSeconds).c_str());
    if (!tl.Measured())
        return;
    const double length = input.LengthSeconds();
    if (!tl.steps.empty())
        replies->Log("%s: its clock jumps %d %s inside the file; it is read as one time line of %.2f s", name.c_str(),
                     int(tl.steps.size()), tl.steps.size() == 1 ? "time" : "times", length);
    else if (tl.stated <= 0)
        replies->Log("%s states no length; its frames reach %.2f s", name.c_str(), length);
    else if (!tl.statedIsGuess && length < tl.stated - 0.5)
        replies->Log("%s ends at %s, though its header says %s: what it holds is converted", name.c_str(),
                     Clock(length).c_str(), Clock(tl.stated).c_str());
    else if (std::fabs(length - tl.stated) > 0.5)
        replies->Log("%s %s %.2f s, but its frames reach %.2f s", name.c_str(),
                     tl.statedIsGuess ? "is estimated at" : "states", tl.stated, length);
    if (tl.damaged > 0)
        replies->Log("%s: the time stamps of %d packets are damaged; each follows the one before it", name.c_str(),
                     tl.damaged);
}

}  // namespace

void ConvertTask::FrameQueue::Push(Queued&& item)
{
    bytes += FrameBytes(item.frame.Get());
    frames.push_back(std::move(item));
}

ConvertTask::Queued ConvertTask::FrameQueue::Pop()
{
    Queued item = std::move(frames.front());
    frames.pop_front();
    const size_t size = FrameBytes(item.frame.Get());
    bytes = bytes > size ? bytes - size : 0;
    return item;
}

void ConvertTask::FrameQueue::Recount()
{
    bytes = 0;
    for (const Queued& item : frames)
        bytes += FrameBytes(item.frame.Get());
}

bool ConvertTask::FrameQueue::Full() const
{
    return frames.size() > kQueueLimit || bytes > kQueueBytes;
}

const AVCodec* FindEncoder(const char* candidates, std::string* tried)
{
    std::string list(candidates);
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!name.empty()) {
            if (!tried->empty())
                *tried += ", ";
            *tried += name;
            if (const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str()))
                return codec;
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return nullptr;
}

ConvertTask::ConvertTask(ReplyChannel* replies, const ProxyConvertBody& body)
    : m_replies(replies), m_body(new ProxyConvertBody(body))
{
    m_control = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Tests count the progress told against the work done: set, progress is
    // told at every that many asks instead of at an interval of time.
    m_progressEveryAsks = unsigned(EnvironmentNumber("MOVALTO_PROGRESS_EVERY_ASKS", 0));
    InitializeCriticalSection(&m_writerLock);
    InitializeConditionVariable(&m_writerWake);
    InitializeConditionVariable(&m_writerDone);
}

ConvertTask::~ConvertTask()
{
    EndWriter();
    DeleteCriticalSection(&m_writerLock);
    CloseHandle(m_control);
}

void ConvertTask::RequestStop()
{
    InterlockedExchange(&m_stop, 1);
    SetEvent(m_control);
}

void ConvertTask::Cancel()
{
    InterlockedExchange(&m_cancel, 1);
    RequestStop();
}

int ConvertTask::StopAsked(void* self)
{
    ConvertTask* task = static_cast<ConvertTask*>(self);
    if (task->m_stop)
        return 1;
    // Asked between the packets of a reading at length (a time line read
    // before the first frame): the program hears the task is at work.
    task->ReportProgress(false);
    return 0;
}

void ConvertTask::TogglePause()
{
    InterlockedIncrement(&m_pauseToggles);
    SetEvent(m_control);
}

bool ConvertTask::CheckControls()
{
    for (;;) {
        if (m_stop)
            return false;
        LONG toggles = m_pauseToggles;
        bool paused = (m_seenToggles & 1) != 0;
        if (toggles != m_seenToggles) {
            m_seenToggles = toggles;
            bool nowPaused = (toggles & 1) != 0;
            // Every toggle is answered, so the program's state follows each press.
            double fraction = m_totalSeconds > 0 ? m_doneSeconds / m_totalSeconds : 0;
            m_replies->Progress(m_partIndex, nowPaused ? PROXY_STATE_PAUSED : PROXY_STATE_CONVERTING,
                                m_seeking ? PROXY_SUBSTATE_SEEKING : PROXY_SUBSTATE_CONVERTING, fraction,
                                int(m_frames));
            m_lastReport = GetTickCount();
            paused = nowPaused;
        }
        if (!paused) {
            // Every loop that works for long asks: the task tells its
            // progress all along (a silence of minutes filled for a long
            // gap, a picture held for the sound), never falling silent.
            ReportProgress(false);
            return true;
        }
        WaitForSingleObject(m_control, 250);
    }
}

void ConvertTask::ReportProgress(bool force)
{
    DWORD now = GetTickCount();
    if (!force) {
        const bool due =
            m_progressEveryAsks > 0 ? ++m_asks % m_progressEveryAsks == 0 : now - m_lastReport >= kProgressIntervalMs;
        if (!due)
            return;
    }
    m_lastReport = now;
    double fraction = m_totalSeconds > 0 ? m_doneSeconds / m_totalSeconds : 0;
    m_replies->Progress(m_partIndex, PROXY_STATE_CONVERTING,
                        m_seeking ? PROXY_SUBSTATE_SEEKING : PROXY_SUBSTATE_CONVERTING, fraction, int(m_frames));
}

bool ConvertTask::Prepare(std::string* reason)
{
    if (!ReadConvertJob(*m_body, &m_job, reason))
        return false;
    for (size_t i = 0; i < m_job.inputs.size(); ++i) {
        std::unique_ptr<MediaInput> input(new MediaInput());
        // A source whose time line is not kept is read before the first
        // frame: a stop answered only then could wait minutes.
        input->StopWhen(&ConvertTask::StopAsked, this);
        std::string why;
        if (!input->Open(m_job.inputs[i], &why)) {
            *reason = Reason(kReasonSourceSays, {m_job.inputNames[i], why});
            return false;
        }
        LogLength(m_replies, *input, m_job.inputNames[i]);
        m_inputs.push_back(std::move(input));
    }
    if (m_job.overlayFile[0] && m_job.video) {
        // The overlay holds exactly one BGRA picture of the output size; anything
        // else would shear or overrun, so it fails the task instead.
        HANDLE file = CreateFileW(m_job.overlayFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            *reason = Reason(kReasonOverlayNotOpened, {WideToUtf8(m_job.overlayFile)});
            return false;
        }
        LARGE_INTEGER size;
        int64_t expected = int64_t(m_job.outWidth) * m_job.outHeight * 4;
        bool ok = GetFileSizeEx(file, &size) && size.QuadPart == expected;
        if (ok) {
            m_overlay.resize(size_t(expected));
            DWORD read = 0;
            ok = ReadFile(file, m_overlay.data(), DWORD(expected), &read, nullptr) && read == expected;
        } else {
            *reason = Reason(kReasonOverlaySize, {WideToUtf8(m_job.overlayFile), std::to_string(size.QuadPart),
                                                  std::to_string(m_job.outWidth), std::to_string(m_job.outHeight)});
        }
        CloseHandle(file);
        if (!ok) {
            if (reason->empty())
                *reason = Reason(kReasonOverlayNotRead, {WideToUtf8(m_job.overlayFile)});
            return false;
        }
    }
    if (!ChooseEncoders(reason))
        return false;
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        double length = m_inputs[i]->LengthSeconds(PartStreams(i));
        if (i == 0 && m_job.trim)
            length = (length > 0 ? std::min(m_job.end, length) : m_job.end) - m_job.start;
        m_totalSeconds += std::max(0.0, length);
    }
    m_partIndex = m_inputs.size() > 1 ? 0 : PROXY_PART_WHOLE_TASK;
    return true;
}

bool ConvertTask::ChooseEncoders(std::string* reason)
{
    EncoderSetup& s = m_setup;
    s.format = av_guess_format(m_job.container->muxer, nullptr, nullptr);
    if (!s.format) {
        *reason = Reason(kReasonNoMuxer, {m_job.container->muxer, m_job.formatText});
        return false;
    }
    s.muxerOptions = m_job.container->options;
    s.metadata = m_job.metadata;
    s.threads = m_job.threads;
    s.dvdVideo = m_job.container->dvdVideo;

    const MediaInput* videoSource = nullptr;
    const MediaInput* audioSource = nullptr;
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        if (!videoSource && m_inputs[i]->VideoStream() >= 0)
            videoSource = m_inputs[i].get();
        int audio = i == 0 ? m_inputs[i]->AudioStreamById(m_job.audioStreamId) : m_inputs[i]->DefaultAudioStream();
        if (i == 0 && audio < 0)
            audio = m_inputs[i]->DefaultAudioStream();
        if (!audioSource && audio >= 0)
            audioSource = m_inputs[i].get();
    }

    if (m_job.video && videoSource) {
        std::string tried;
        s.videoCodec = FindEncoder(m_job.video->encoders, &tried);
        if (!s.videoCodec) {
            *reason = Reason(kReasonNoVideoEncoder, {m_job.videoText, tried});
            return false;
        }
        if (avformat_query_codec(s.format, s.videoCodec->id, FF_COMPLIANCE_NORMAL) == 0) {
            *reason = Reason(kReasonFormatCannotHoldVideo, {m_job.formatText, s.videoCodec->name});
            return false;
        }
        s.videoOptions = m_job.video->options ? m_job.video->options : "";
        if (m_job.container->aviTags && m_job.video->aviFourcc) {
            const char* t = m_job.video->aviFourcc;
            s.videoTag = MKTAG(t[0], t[1], t[2], t[3]);
        }
        s.pixelFormat = AV_PIX_FMT_NONE;
        if (const AVPixelFormat* formats = s.videoCodec->pix_fmts) {
            // 4:2:0 in whichever range the encoder lists first: the JPEG
            // encoder takes limited-range 4:2:0 only when told to be lax.
            for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
                if (*f == AV_PIX_FMT_YUV420P || *f == AV_PIX_FMT_YUVJ420P) {
                    s.pixelFormat = *f;
                    break;
                }
            if (s.pixelFormat == AV_PIX_FMT_NONE)
                s.pixelFormat = formats[0];
        } else {
            s.pixelFormat = AV_PIX_FMT_YUV420P;
        }
        // 4:2:0 pictures need even sides; an odd size grows by one.
        s.width = EvenUp(m_job.outWidth);
        s.height = EvenUp(m_job.outHeight);
        if (m_job.fixedRate) {
            s.frameRate = AVRational{m_job.rateNum, m_job.rateDen};
        } else {
            AVStream* st = videoSource->Context()->streams[videoSource->VideoStream()];
            AVRational rate = PictureRate(st);
            if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
                rate = m_job.sourceFps > 0 ? av_d2q(m_job.sourceFps, 100000) : AVRational{25, 1};
            s.frameRate = rate;
        }
        if (const AVRational* rates = s.videoCodec->supported_framerates)
            s.frameRate = rates[av_find_nearest_q_idx(s.frameRate, rates)];
        // A disc's stream always names its display shape (4:3 unless the
        // profile asks for another): square pixels are no TV shape, and a DVD's
        // tables would say 4:3 while the stream says otherwise. A DVD's titles
        // share one shape, so "keep" cannot choose it per item.
        const double frameAspect = m_job.frameAspect > 0      ? m_job.frameAspect
                                   : m_job.container->tvShape ? 4.0 / 3.0
                                                              : 0.0;
        if (frameAspect > 0) {
            AVRational sar = av_d2q(frameAspect * s.height / s.width, 255);
            s.sampleAspect = sar.num > 0 ? sar : AVRational{1, 1};
        }
        s.videoBitrate = m_job.videoBitrate;
        KeepSourceShape(*videoSource, frameAspect);
        const AVCodecParameters* par = videoSource->Context()->streams[videoSource->VideoStream()]->codecpar;
        s.colours = OutputColours(
            SourceColours(TaggedColours(nullptr, par), par->width, par->height, AVPixelFormat(par->format)), s.width,
            s.height, s.pixelFormat);
    }

    // The format as people call it: the first of its table texts ("DVD" for "dvd").
    const char* texts = m_job.container->texts;
    const std::string formatName(texts, std::strcspn(texts, "|"));
    // Disc and console players take pictures with sound: a silent video gets
    // silence of the profile's sound settings, a sound without pictures has
    // nothing such a player could show.
    const bool bothNeeded = m_job.container->pictureAndSound && m_job.video && m_job.audio;
    if (bothNeeded && !videoSource) {
        *reason = Reason(kReasonNoPictureForFormat, {m_job.inputNames[0], formatName});
        return false;
    }
    if (m_job.audio && (audioSource || bothNeeded)) {
        const AVCodecParameters* par = nullptr;
        if (audioSource) {
            int audioStream = audioSource == m_inputs[0].get() ? audioSource->AudioStreamById(m_job.audioStreamId) : -1;
            if (audioStream < 0)
                audioStream = audioSource->DefaultAudioStream();
            par = audioSource->Context()->streams[audioStream]->codecpar;
        } else {
            m_replies->Log("%s has no sound; the %s format takes silence in its place", m_job.inputNames[0].c_str(),
                           formatName.c_str());
        }
        if (!ChooseAudio(par, reason))
            return false;
    }

    if (!s.videoCodec && !s.audioCodec) {
        if (!m_job.video && m_job.audio)
            *reason = Reason(kReasonNoSoundForProfile, {m_job.inputNames[0], formatName});
        else
            *reason = Reason(kReasonNoWantedStream);
        return false;
    }
    return true;
}

bool ConvertTask::OpenSegment(std::string* reason)
{
    WCHAR path[MAX_PATH + 16];
    lstrcpynW(path, m_job.outputFile, MAX_PATH);
    if (m_segmentIndex > 0) {
        // Later pieces of a split output: "<name>_part2.<ext>", "<name>_part3.<ext>", ...
        int dot = -1;
        for (int i = 0; path[i]; ++i) {
            if (path[i] == '.')
                dot = i;
            else if (path[i] == '\\' || path[i] == '/')
                dot = -1;
        }
        WCHAR ext[MAX_PATH] = {0};
        if (dot >= 0) {
            lstrcpynW(ext, path + dot, MAX_PATH);
            path[dot] = 0;
        }
        WCHAR tail[64];
        wsprintfW(tail, L"_part%d", m_segmentIndex + 1);
        if (lstrlenW(path) + lstrlenW(tail) + lstrlenW(ext) >= MAX_PATH) {
            *reason = Reason(kReasonSplitNameTooLong);
            return false;
        }
        lstrcatW(path, tail);
        lstrcatW(path, ext);
    }
    int64_t splitBytes = 0;
    if (m_job.splitVob) {
        splitBytes = kSplitVobBytes;
        // Tests make small pieces; real ones are as large as FAT32 allows.
        WCHAR value[32];
        if (GetEnvironmentVariableW(L"MOVALTO_SPLIT_VOB_BYTES", value, 32) > 0) {
            int64_t v = std::strtoll(WideToUtf8(value).c_str(), nullptr, 10);
            if (v >= 2048)
                splitBytes = v / 2048 * 2048;
        }
    }
    m_segment.reset(new OutputSegment());
    m_segment->SetNews(m_replies, m_segmentIndex);
    if (!m_segment->Open(m_setup, path, splitBytes, reason)) {
        m_segment->Abandon();
        return false;
    }
    // The pieces that follow are named after the name the output took.
    if (m_segmentIndex == 0)
        lstrcpynW(m_job.outputFile, m_segment->FileName(), MAX_PATH);
    // Later pieces have the same encoders; they are opened by the writer
    // while the filters, which read this, run on the task's thread.
    if (m_segmentIndex == 0)
        m_audioFrameSize = m_segment->AudioFrameSize();
    return true;
}

bool ConvertTask::PullFrames(Part& part, bool video, std::string* reason)
{
    AVFilterContext* sink = video ? part.videoSink : part.audioSink;
    bool& ended = video ? part.videoEnded : part.audioEnded;
    if (!sink || ended)
        return true;
    FrameQueue& queue = video ? m_videoQueue : m_audioQueue;
    // Silence made for a source without sound goes no further than its
    // pictures so far: a length read before may overstate them.
    const int64_t perSecond = int64_t(m_setup.frameRate.den) * m_setup.sampleRate;
    while (!queue.Full() &&
           (video || !MadeUpSound(part) ||
            m_partAudioEnd < av_rescale(m_partVideoEnd, perSecond, std::max(m_setup.frameRate.num, 1)))) {
        FramePtr owned(av_frame_alloc());
        if (!owned) {
            *reason = Reason(kReasonOutOfMemory);
            return false;
        }
        AVFrame* frame = owned.Get();
        int ret = av_buffersink_get_frame(sink, frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            if (ret == AVERROR_EOF)
                ended = true;
            return true;
        }
        if (ret < 0) {
            *reason = Reason(video ? kReasonPictureFiltersFailed : kReasonSoundFiltersFailed, {AvError(ret)});
            return false;
        }
        AVRational tb = av_buffersink_get_time_base(sink);
        Queued item;
        item.frame = std::move(owned);
        item.video = video;
        if (video) {
            AVRational out = {m_setup.frameRate.den, m_setup.frameRate.num};
            int64_t pts = frame->pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(frame->pts, tb, out);
            frame->pts = m_partVideoOffset + pts;
            // Frames come in time order: after one past the source's end, all are.
            if (!KeepBeforeEnd(part, frame, true)) {
                ended = true;
                return true;
            }
            m_partVideoEnd = std::max(m_partVideoEnd, frame->pts + 1);
            item.seconds = frame->pts * av_q2d(out);
            if (part.index + 1 < m_inputs.size()) {
                part.lastPicture.Reset(av_frame_clone(frame));
                if (!part.lastPicture) {
                    *reason = Reason(kReasonOutOfMemory);
                    return false;
                }
            }
            m_videoQueue.Push(std::move(item));
        } else {
            AVRational out = {1, m_setup.sampleRate};
            int64_t pts = frame->pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(frame->pts, tb, out);
            frame->pts = m_partAudioOffset + pts;
            if (!KeepBeforeEnd(part, frame, false)) {
                ended = true;
                return true;
            }
            m_partAudioEnd = std::max(m_partAudioEnd, frame->pts + frame->nb_samples);
            item.seconds = frame->pts / double(m_setup.sampleRate);
            m_audioQueue.Push(std::move(item));
        }
        ++m_pulled;
    }
    return true;
}

bool ConvertTask::EndPartEarly(Part& part, double stated, int readError, std::string* reason)
{
    if (part.damagedFrames > 0)
        m_replies->Log("%d damaged frames of %s were skipped", part.damagedFrames, part.name.c_str());
    if (part.framesPastEnd > 0)
        m_replies->Log("%d frames of %s stamped far past its end were left out", part.framesPastEnd, part.name.c_str());
    std::vector<double> ends;
    if (part.videoDecoder && part.fedVideo >= 0)
        ends.push_back(part.videoEndPts * av_q2d(part.input->Context()->streams[part.videoStream]->time_base));
    if (part.audioDecoder && part.fedAudio >= 0)
        ends.push_back(part.audioEndPts * av_q2d(part.input->Context()->streams[part.audioStream]->time_base));
    const bool trimmed = part.edits && part.end > 0;
    const SourceEnd end = FindSourceEnd(ends, stated, trimmed ? part.start : 0, trimmed ? part.end : 0);
    if (!end.early)
        return true;
    const std::string why = readError ? " (" + AvError(readError) + ")" : std::string();
    if (end.cut <= 0) {
        *reason = readError ? Reason(kReasonNothingDecodedBecause, {part.name, AvError(readError)})
                            : Reason(kReasonNothingDecoded, {part.name});
        return false;
    }
    // Its frames reached its length when the task began. If the file is now
    // shorter, or cannot be read on, what was written is not the whole and
    // is not passed off as it; otherwise the file is whole, and the streams
    // decoded (a video's sound alone) simply end before the others do.
    if (part.input->Timeline().Backed(PartStreams(part.index))) {
        const int64_t was = part.input->MeasuredBytes(), now = part.input->CurrentBytes();
        const bool shrank = now >= 0 && now < was;
        if (!shrank && !readError)
            return true;
        const std::string at = FormatUtf8("%.2f", end.sourceEnd), of = FormatUtf8("%.2f", stated);
        if (shrank)
            *reason =
                Reason(kReasonSourceCutWhileConverted, {part.name, at, of, std::to_string(was), std::to_string(now)});
        else if (readError)
            *reason = Reason(kReasonSourceUnreadableToEndBecause, {part.name, at, of, AvError(readError)});
        else
            *reason = Reason(kReasonSourceUnreadableToEnd, {part.name, at, of});
        return false;
    }
    m_replies->Log("%s ends early, at %.2f s of its stated %.2f s%s: it is converted up to there", part.name.c_str(),
                   end.sourceEnd, stated, why.c_str());
    part.earlyEnd = end.cut;
    // What the filters gave out already past the end: padding for a length
    // that is not there.
    for (FrameQueue* frameQueue : {&m_videoQueue, &m_audioQueue}) {
        const bool video = frameQueue == &m_videoQueue;
        std::deque<Queued>* queue = &frameQueue->frames;
        int64_t& partEnd = video ? m_partVideoEnd : m_partAudioEnd;
        bool changed = false;
        for (auto it = queue->begin(); it != queue->end();) {
            AVFrame* frame = it->frame.Get();
            const int samples = frame->nb_samples;
            if (KeepBeforeEnd(part, frame, video)) {
                changed = changed || frame->nb_samples != samples;
                ++it;
                continue;
            }
            // The first frame dropped starts where what is kept, or was
            // written already, ends.
            if (!changed)
                partEnd = frame->pts;
            changed = true;
            it = queue->erase(it);
        }
        if (changed && !queue->empty())
            partEnd = queue->back().frame->pts + (video ? 1 : queue->back().frame->nb_samples);
        frameQueue->Recount();
    }
    return true;
}

bool ConvertTask::KeepBeforeEnd(const Part& part, AVFrame* frame, bool video) const
{
    if (part.earlyEnd < 0)
        return true;
    if (video) {
        const int64_t end = m_partVideoOffset + int64_t(std::ceil(part.earlyEnd * av_q2d(m_setup.frameRate) - 1e-6));
        return frame->pts < end;
    }
    const int64_t end = m_partAudioOffset + std::llround(part.earlyEnd * m_setup.sampleRate);
    if (frame->pts >= end)
        return false;
    if (frame->pts + frame->nb_samples > end)
        frame->nb_samples = int(end - frame->pts);
    return true;
}

bool ConvertTask::EmitQueued(const Part& part, bool all, std::string* reason)
{
    for (;;) {
        bool haveVideo = !m_videoQueue.frames.empty(), haveAudio = !m_audioQueue.frames.empty();
        if (!haveVideo && !haveAudio)
            return true;
        bool takeVideo;
        if (haveVideo && haveAudio)
            takeVideo = m_videoQueue.frames.front().seconds <= m_audioQueue.frames.front().seconds;
        else if (all || (haveVideo ? m_videoQueue : m_audioQueue).Full() ||
                 (haveVideo ? !m_setup.audioCodec || part.audioEnded : !m_setup.videoCodec || part.videoEnded))
            takeVideo = haveVideo;
        else
            return true;  // wait for the other stream to catch up
        Queued item = (takeVideo ? m_videoQueue : m_audioQueue).Pop();
        ++m_written;
        m_seeking = false;
        m_doneSeconds = std::max(m_doneSeconds, item.seconds);
        if (item.video)
            ++m_frames;
        if (!HandOff(item, reason))
            return false;
    }
}

bool ConvertTask::Emit(Queued& item, std::string* reason)
{
    if (m_job.splitSeconds > 0) {
        double boundary = double(m_segmentIndex + 1) * m_job.splitSeconds;
        if (item.seconds >= boundary) {
            if (!m_segment->Finish(reason))
                return false;
            ++m_segmentIndex;
            m_segmentVideoOrigin = int64_t(std::floor(boundary * av_q2d(m_setup.frameRate)));
            m_segmentAudioOrigin = int64_t(std::floor(boundary * m_setup.sampleRate));
            if (!OpenSegment(reason))
                return false;
        }
    }
    AVFrame* frame = item.frame.Get();
    if (item.video) {
        frame->pts -= m_segmentVideoOrigin;
        return m_segment->WriteVideo(frame, reason);
    }
    frame->pts -= m_segmentAudioOrigin;
    return m_segment->WriteAudio(frame, reason);
}

void ConvertTask::StartWriter()
{
    m_writer = CreateThread(nullptr, 0, &ConvertTask::WriterEntry, this, 0, nullptr);
}

DWORD WINAPI ConvertTask::WriterEntry(void* self)
{
    static_cast<ConvertTask*>(self)->WriterLoop();
    return 0;
}

void ConvertTask::WriterLoop()
{
    EnterCriticalSection(&m_writerLock);
    for (;;) {
        // The task's thread always ends the writer (EndWriter), also after a
        // failure, so this wait ends with it.
        while (m_writerQueue.frames.empty() && !m_writerEnd)
            SleepConditionVariableCS(&m_writerWake, &m_writerLock, INFINITE);
        if (m_writerQueue.frames.empty())
            break;
        Queued item = m_writerQueue.Pop();
        m_writerBusy = true;
        LeaveCriticalSection(&m_writerLock);
        std::string reason;
        bool ok = false;
        try {
            ok = Emit(item, &reason);
        } catch (const std::bad_alloc&) {
            reason = Reason(kReasonOutOfMemory);
        } catch (const std::exception& e) {
            reason = Reason(kReasonUnexpected, {e.what()});
        }
        item.frame.Reset();
        EnterCriticalSection(&m_writerLock);
        m_writerBusy = false;
        if (!ok && !m_writerFailed) {
            m_writerFailed = true;
            m_writerReason = reason;
            m_writerQueue = FrameQueue();
        }
        WakeAllConditionVariable(&m_writerDone);
    }
    LeaveCriticalSection(&m_writerLock);
}

bool ConvertTask::HandOff(Queued& item, std::string* reason)
{
    if (!m_writer)
        return Emit(item, reason);
    Held held(&m_writerLock);
    // The writer frees a place with every frame it writes, however long
    // the encoder takes for one: a direct call would have waited as long.
    const size_t bytes = FrameBytes(item.frame.Get());
    while (!m_writerFailed && !WriterTakes(m_writerQueue.frames.size(), m_writerQueue.bytes, bytes))
        SleepConditionVariableCS(&m_writerDone, &m_writerLock, INFINITE);
    if (m_writerFailed) {
        *reason = m_writerReason;
        return false;
    }
    m_writerQueue.Push(std::move(item));
    WakeConditionVariable(&m_writerWake);
    return true;
}

bool ConvertTask::WaitWriter(std::string* reason)
{
    if (!m_writer)
        return true;
    Held held(&m_writerLock);
    while (!m_writerFailed && (m_writerBusy || !m_writerQueue.frames.empty()))
        SleepConditionVariableCS(&m_writerDone, &m_writerLock, INFINITE);
    if (m_writerFailed)
        *reason = m_writerReason;
    return !m_writerFailed;
}

void ConvertTask::EndWriter()
{
    if (!m_writer)
        return;
    {
        Held held(&m_writerLock);
        m_writerEnd = true;
        // Frames still queued here belong to an output that failed.
        m_writerQueue = FrameQueue();
        WakeAllConditionVariable(&m_writerWake);
    }
    // Ends after the frame it writes, if any.
    WaitForSingleObject(m_writer, INFINITE);
    CloseHandle(m_writer);
    m_writer = nullptr;
}

template <class Feed>
bool ConvertTask::FollowStretch(Part& part, Feed& feed, std::string* reason)
{
    MediaInput& input = *part.input;
    part.stretch = input.Stretch();
    for (bool video : {true, false}) {
        CodecContextPtr& dec = video ? part.videoDecoder : part.audioDecoder;
        const int stream = video ? part.videoStream : part.audioStream;
        const AVCodecParameters* par = dec ? input.CurrentParameters(stream) : nullptr;
        if (!par || (par->codec_id == dec->codec_id && par->extradata_size == dec->extradata_size &&
                     (par->extradata_size == 0 ||
                      std::memcmp(par->extradata, dec->extradata, size_t(par->extradata_size)) == 0)))
            continue;
        // Files copied one after the other may hold another codec, or the
        // same one set up otherwise: what the old decoder holds comes out
        // first, then a decoder for the new stretch takes over.
        int ret = avcodec_send_packet(dec.Get(), nullptr);
        if ((ret < 0 && ret != AVERROR_EOF && !IsDamage(ret)) || !feed(video)) {
            if (reason->empty())
                *reason = Reason(kReasonCannotFinishFirstStretch, {part.name});
            return false;
        }
        const std::string was = avcodec_get_name(dec->codec_id);
        CodecContextPtr next = input.OpenDecoder(stream, video ? m_job.threads : 0, reason, par);
        if (!next)
            return false;
        m_replies->Log("the %s of %s changes from %s to %s at %.2f s", video ? "picture" : "sound", part.name.c_str(),
                       was.c_str(), avcodec_get_name(par->codec_id), video ? part.fedVideo : part.fedAudio);
        dec = std::move(next);
    }
    return true;
}

void ConvertTask::PickStreams(size_t index, int* video, int* audio)
{
    MediaInput& input = *m_inputs[index];
    const bool edits = index == 0;
    *video = m_setup.videoCodec ? input.VideoStream() : -1;
    *audio = -1;
    if (m_setup.audioCodec) {
        *audio = edits ? input.AudioStreamById(m_job.audioStreamId) : input.DefaultAudioStream();
        if (edits && m_job.audioStreamId >= 0 && *audio < 0) {
            if (!m_toldMissingAudio)
                m_replies->Log("%s has no audio stream with id %d; the default stream is used",
                               m_job.inputNames[index].c_str(), m_job.audioStreamId);
            m_toldMissingAudio = true;
            *audio = input.DefaultAudioStream();
        }
    }
}

std::vector<int> ConvertTask::PartStreams(size_t index)
{
    int video = -1, audio = -1;
    PickStreams(index, &video, &audio);
    std::vector<int> streams;
    if (video >= 0)
        streams.push_back(video);
    if (audio >= 0)
        streams.push_back(audio);
    // A video's sound alone lasts as long as the video does, as the list
    // shows it: sound that ends before its picture is followed by silence.
    const int picture = m_inputs[index]->VideoStream();
    if (video < 0 && audio >= 0 && picture >= 0)
        streams.push_back(picture);
    return streams;
}

bool ConvertTask::RunPart(size_t index, std::string* reason)
{
    Part part;
    part.input = m_inputs[index].get();
    part.name = m_job.inputNames[index];
    part.edits = index == 0;
    MediaInput& input = *part.input;
    part.index = index;
    PickStreams(index, &part.videoStream, &part.audioStream);
    // As far as its frames reached when the task began (an estimate across
    // clock jumps of a large file counts as unknown: nothing is cut at it).
    double duration = input.ExactLengthSeconds(PartStreams(index));
    if (part.edits && m_job.trim) {
        part.start = m_job.start;
        part.end = m_job.end;
        part.length = (duration > 0 ? std::min(part.end, duration) : part.end) - part.start;
        if (part.length <= 0) {
            *reason = Reason(kReasonTrimOutside, {FormatUtf8("%.3f", part.start), FormatUtf8("%.3f", part.end),
                                                  FormatUtf8("%.3f", duration), m_job.inputNames[index]});
            return false;
        }
    } else {
        part.length = duration;
    }
    if (part.videoStream >= 0) {
        // The task's thread count (the user's threads per conversion; none
        // named: one per processor) decodes too. Frames on more threads than
        // the encoder keeps up with only cost their hand-offs, once per task.
        part.videoDecoder = input.OpenDecoder(part.videoStream, m_job.threads, reason);
        if (!part.videoDecoder)
            return false;
        part.videoEnded = false;
    } else if (m_setup.videoCodec && part.length > 0 && !BuildVideoGraph(part, nullptr, reason)) {
        return false;
    }
    if (part.audioStream >= 0) {
        part.audioDecoder = input.OpenDecoder(part.audioStream, 0, reason);
        if (!part.audioDecoder)
            return false;
        part.audioEnded = false;
    } else if (m_setup.audioCodec && part.length > 0 && !BuildAudioGraph(part, nullptr, reason)) {
        return false;
    }

    // Where the part was known to end: the trim's end, or where the file was
    // last seen to end. A frame that leaps far past it and past every frame
    // before it is no content (SourceTimeline::BeyondReach).
    {
        const double listed = input.LengthSeconds(PartStreams(index));
        part.knownEnd = part.length > 0 ? (part.edits && part.end > 0 ? part.start : 0) + part.length : listed;
    }
    if (part.start > 0) {
        m_seeking = true;
        // The trim filters cut at the start all the same: reading from the
        // beginning costs time, not the result. A file whose clock jumps is
        // placed by its time line, where a time may stand twice.
        if (!input.SeekTo(part.start, -1)) {
            m_replies->Log("cannot seek in %s to %.3f s; it is read from its start", part.name.c_str(), part.start);
            input.Rewind();
        }
    }
    ReportProgress(true);

    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    if (!packet || !decoded) {
        *reason = Reason(kReasonOutOfMemory);
        return false;
    }
    auto feed = [&](bool video) -> bool {
        AVCodecContext* dec = video ? part.videoDecoder.Get() : part.audioDecoder.Get();
        int stream = video ? part.videoStream : part.audioStream;
        for (int damagedInARow = 0;;) {
            int ret = avcodec_receive_frame(dec, decoded.Get());
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return true;
            // A frame whose data is damaged (the last one of a file cut off
            // mid-frame) is skipped as players do; the decoder goes on.
            if (IsDamage(ret) && ++damagedInARow < kDamagedFramesInARow) {
                ++part.damagedFrames;
                continue;
            }
            if (ret < 0) {
                *reason = Reason(kReasonCannotDecode, {part.name, AvError(ret)});
                return false;
            }
            damagedInARow = 0;
            AVFrame* f = decoded.Get();
            int64_t& next = video ? part.nextVideoTs : part.nextAudioTs;
            int64_t ts = f->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE)
                ts = next != AV_NOPTS_VALUE ? next : 0;
            int64_t duration = video ? f->pkt_duration
                                     : av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate},
                                                    input.Context()->streams[stream]->time_base);
            next = ts + (duration > 0 ? duration : 1);
            AVRational tb = input.Context()->streams[stream]->time_base;
            f->pts = ts - av_rescale_q(input.OriginUs(), AV_TIME_BASE_Q, tb);
            // A frame far past where the source ends belongs to no part of it
            // (a stamp the clock could not tell from content): fed, the
            // filters would fill the way to it with copies and silence.
            if (SourceTimeline::BeyondReach(f->pts * av_q2d(tb), part.knownEnd,
                                            std::max(part.fedVideo, part.fedAudio))) {
                ++part.framesPastEnd;
                av_frame_unref(f);
                continue;
            }
            (video ? part.videoEndPts : part.audioEndPts) = f->pts + (duration > 0 ? duration : 1);
            (video ? part.fedVideo : part.fedAudio) = f->pts * av_q2d(tb);
            if (video && !part.videoGraph && !BuildVideoGraph(part, f, reason))
                return false;
            if (video && !FollowPictureChange(part, f, reason))
                return false;
            if (!video && !part.audioGraph && !BuildAudioGraph(part, f, reason))
                return false;
            AVFrame* fed = f;
            if (!video && !ConformSound(part, f, &fed, reason))
                return false;
            bool fedWell = true;
            if (video)
                ret = av_buffersrc_add_frame_flags(part.videoSource, fed, AV_BUFFERSRC_FLAG_KEEP_REF);
            else
                fedWell = FeedSound(part, fed, reason);
            av_frame_unref(f);
            if (fed != f)
                av_frame_unref(fed);
            if (!fedWell)
                return false;
            if (video && ret < 0 && ret != AVERROR_EOF) {
                *reason = Reason(kReasonCannotFilter, {part.name, AvError(ret)});
                return false;
            }
            // Written as they come: a decoder's drain gives out every
            // picture it holds at once, and pulled without being written
            // they would wait here, all of them, beside those the encoder holds.
            if (!PullFrames(part, video, reason) || !EmitQueued(part, false, reason))
                return false;
        }
    };

    // Jumps of the clock are taken out as the packets come (MediaInput), one
    // shift for every stream, so that the recordings follow on and stay in
    // step; each is told once.
    size_t jumpsTold = input.Clock().Steps().size();
    auto tellJumps = [&]() {
        const std::vector<SourceClock::Step>& steps = input.Clock().Steps();
        for (; jumpsTold < steps.size(); ++jumpsTold) {
            const SourceClock::Step& step = steps[jumpsTold];
            const int64_t before = jumpsTold > 0 ? steps[jumpsTold - 1].shiftUs : 0;
            m_replies->Log("%s: its clock jumps by %.2f s at %.2f s; the part after it follows on", part.name.c_str(),
                           (before - step.shiftUs) / double(AV_TIME_BASE),
                           (step.rawUs + step.shiftUs - input.OriginUs()) / double(AV_TIME_BASE));
        }
    };
    bool stopped = false;
    int readError = 0;
    int sentDamagedInARow = 0;
    for (;;) {
        if (!CheckControls()) {
            stopped = true;
            break;
        }
        int ret = input.ReadPacket(packet.Get());
        if (ret < 0) {
            // The end, or a damaged tail: what was read is kept.
            readError = ret == AVERROR_EOF ? 0 : ret;
            break;
        }
        tellJumps();
        bool video = packet->stream_index == part.videoStream;
        bool audio = packet->stream_index == part.audioStream;
        if ((video || audio) && input.Stretch() != part.stretch && !FollowStretch(part, feed, reason))
            return false;
        if (video || audio) {
            AVCodecContext* dec = video ? part.videoDecoder.Get() : part.audioDecoder.Get();
            ret = avcodec_send_packet(dec, packet.Get());
            av_packet_unref(packet.Get());
            // A damaged packet is skipped as players do; the decoder goes on.
            const bool damaged = IsDamage(ret);
            sentDamagedInARow = damaged ? sentDamagedInARow + 1 : 0;
            if (damaged)
                ++part.damagedFrames;
            if (ret < 0 && ret != AVERROR(EAGAIN) && (!damaged || sentDamagedInARow >= kDamagedFramesInARow)) {
                *reason = Reason(kReasonCannotDecode, {part.name, AvError(ret)});
                return false;
            }
            if (!feed(video))
                return false;
        } else {
            av_packet_unref(packet.Get());
        }
        if (!PullFrames(part, true, reason) || !PullFrames(part, false, reason) || !EmitQueued(part, false, reason))
            return false;
        if (part.videoEnded && MadeUpSound(part))
            part.audioEnded = true;
        ReportProgress(false);
        // Past the trim end on every stream: the rest of the file is not needed.
        if (part.end > 0) {
            const double margin = 1.0;
            bool videoDone = part.videoStream < 0 || part.fedVideo > part.end + margin;
            bool audioDone = part.audioStream < 0 || part.fedAudio > part.end + margin;
            if (videoDone && audioDone)
                break;
        }
    }

    if (stopped && m_cancel) {
        *reason = Reason(kReasonCancelled);
        return false;
    }
    if (!stopped) {
        // The decoders give out the pictures and sound they hold.
        for (bool video : {true, false}) {
            AVCodecContext* dec = video ? part.videoDecoder.Get() : part.audioDecoder.Get();
            if (!dec)
                continue;
            // The drain can report the damage of the last packets (a cut
            // download's), which a decoder on few threads has yet to decode:
            // skipped as above, and the drain goes on.
            int ret = avcodec_send_packet(dec, nullptr);
            if (ret < 0 && ret != AVERROR_EOF && !IsDamage(ret)) {
                *reason =
                    Reason(video ? kReasonCannotFinishPicture : kReasonCannotFinishSound, {part.name, AvError(ret)});
                return false;
            }
            if (!feed(video))
                return false;
        }
        // An early end is told against what the header claims (a cut
        // download ends early), unless it claims nothing, only guesses, or
        // its clock jumps: then against what its frames reached.
        const SourceTimeline& tl = input.Timeline();
        const double claimed = tl.statedIsGuess || tl.stated <= 0 || !tl.steps.empty()
                                   ? input.LengthSeconds(PartStreams(index))
                                   : tl.stated;
        if (!EndPartEarly(part, claimed, readError, reason))
            return false;
        // The picture decoder gave out its last picture: its threads' frames
        // and pictures are let go now, not after the filters and the encoder
        // took the rest, where a 4K part's memory peaks.
        part.videoDecoder.Reset();
        // Ending the inputs lets the filters give out what they hold. The end is
        // where the last frame ends, so the frame-rate filter keeps that frame.
        // Not pushed through: a pushed end runs the graph until it is done,
        // and the frame-rate filter would make every copy of a picture that
        // lasts hours at once; asked for by DrainPart, they come one by one.
        // A DVD's title lasts as long as its pictures (its cells are made of
        // them): where the sound runs on, the last picture stays until the
        // sound ends (never past where the part was known to end), or the
        // rest of the sound would lie outside the title.
        int64_t videoEnd = part.videoEndPts;
        if (m_setup.dvdVideo && part.fedVideo >= 0 && part.fedAudio >= 0 && part.knownEnd > 0) {
            const AVStream* const* streams = input.Context()->streams;
            const AVRational tb = streams[part.videoStream]->time_base;
            const int64_t soundEnd = std::min(av_rescale_q(part.audioEndPts, streams[part.audioStream]->time_base, tb),
                                              av_rescale_q(int64_t(part.knownEnd * AV_TIME_BASE), AV_TIME_BASE_Q, tb));
            videoEnd = std::max(videoEnd, soundEnd);
        }
        if (part.videoSource && av_buffersrc_close(part.videoSource, videoEnd, 0) < 0)
            part.videoEnded = true;
        if (part.audioSource) {
            if (!FeedSound(part, nullptr, reason))
                return false;
            if (av_buffersrc_close(part.audioSource, part.audioEndPts, 0) < 0)
                part.audioEnded = true;
        }
        if (!DrainPart(part, reason) || !FillPartEnd(part, reason))
            return false;
    }
    part.lastPicture.Reset();
    if (!EmitQueued(part, true, reason) || !WaitWriter(reason))
        return false;
    // What this part read of its source, as its longer stream converted it:
    // the program holds the output to it.
    double held = 0;
    if (m_setup.videoCodec && m_partVideoEnd > m_partVideoOffset)
        held = (m_partVideoEnd - m_partVideoOffset) * av_q2d(av_inv_q(m_setup.frameRate));
    if (m_setup.audioCodec && m_partAudioEnd > m_partAudioOffset)
        held = std::max(held, (m_partAudioEnd - m_partAudioOffset) / double(m_setup.sampleRate));
    m_readSeconds += held;
    if (!(part.edits && part.end > 0) && part.length > 0) {
        if (held > part.length + kMoreThanListedSeconds)
            m_replies->Log("%s holds %.2f s, more than the %.2f s its reading listed: all of it is converted",
                           part.name.c_str(), held, part.length);
    }

    // The next part starts where the longer stream of this one ended.
    if (m_setup.videoCodec && m_setup.audioCodec) {
        AVRational rate = m_setup.frameRate;
        int64_t videoFromAudio =
            av_rescale_rnd(m_partAudioEnd, rate.num, int64_t(rate.den) * m_setup.sampleRate, AV_ROUND_UP);
        m_partVideoOffset = std::max(m_partVideoEnd, videoFromAudio);
        m_partAudioOffset =
            std::max(m_partAudioEnd, av_rescale(m_partVideoOffset, int64_t(rate.den) * m_setup.sampleRate, rate.num));
    } else {
        m_partVideoOffset = m_partVideoEnd;
        m_partAudioOffset = m_partAudioEnd;
    }
    m_partVideoEnd = m_partVideoOffset;
    m_partAudioEnd = m_partAudioOffset;
    return true;
}

bool ConvertTask::MadeUpSound(const Part& part) const
{
    return part.audioStream < 0 && part.videoStream >= 0 && m_setup.videoCodec && m_setup.audioCodec;
}

bool ConvertTask::DrainPart(Part& part, std::string* reason)
{
    while (!part.videoEnded || !part.audioEnded) {
        if (!CheckControls())
            return true;  // the stop ends the task with what was written
        const int64_t pulled = m_pulled, written = m_written;
        if (!PullFrames(part, true, reason) || !PullFrames(part, false, reason) || !EmitQueued(part, false, reason))
            return false;
        if (part.videoEnded && MadeUpSound(part))
            part.audioEnded = true;
        ReportProgress(false);
        // Filters whose sources are closed always give a frame or their end;
        // one that gives neither would hold the task for ever.
        if (m_pulled == pulled && m_written == written && (!part.videoEnded || !part.audioEnded)) {
            m_replies->Log("the filters of %s gave no more frames and no end; the part ends here", part.name.c_str());
            break;
        }
    }
    return true;
}

bool ConvertTask::FillPartEnd(Part& part, std::string* reason)
{
    if (!m_setup.videoCodec || !m_setup.audioCodec || m_stop)
        return true;
    const AVRational rate = m_setup.frameRate;
    const int sampleRate = m_setup.sampleRate;
    const int64_t perSecond = int64_t(rate.den) * sampleRate;
    // The picture first: the silence after it then reaches its new end.
    if (part.lastPicture) {
        const int64_t soundEnd = av_rescale_rnd(m_partAudioEnd, rate.num, perSecond, AV_ROUND_UP);
        while (m_partVideoEnd < soundEnd) {
            if (!CheckControls())
                return true;  // the stop ends the task with what was written
            Queued item;
            item.frame.Reset(av_frame_clone(part.lastPicture.Get()));
            if (!item.frame) {
                *reason = Reason(kReasonOutOfMemory);
                return false;
            }
            item.video = true;
            item.frame->pts = m_partVideoEnd++;
            item.seconds = item.frame->pts * av_q2d(av_inv_q(rate));
            m_videoQueue.Push(std::move(item));
            ++m_pulled;
            if (!EmitQueued(part, false, reason))
                return false;
        }
    }
    const int64_t pictureEnd = av_rescale(m_partVideoEnd, perSecond, rate.num);
    const int piece = m_audioFrameSize > 0 ? m_audioFrameSize : 1024;
    const int channels = m_setup.channelLayout.nb_channels;
    while (m_partAudioEnd < pictureEnd) {
        if (!CheckControls())
            return true;
        Queued item;
        item.frame.Reset(av_frame_alloc());
        AVFrame* f = item.frame.Get();
        int ret = f ? av_channel_layout_copy(&f->ch_layout, &m_setup.channelLayout) : AVERROR(ENOMEM);
        if (ret >= 0) {
            f->format = m_setup.sampleFormat;
            f->sample_rate = sampleRate;
            f->nb_samples = int(std::min<int64_t>(piece, pictureEnd - m_partAudioEnd));
            ret = av_frame_get_buffer(f, 0);
        }
        if (ret < 0) {
            *reason = Reason(kReasonOutOfMemory);
            return false;
        }
        av_samples_set_silence(f->extended_data, 0, f->nb_samples, channels, m_setup.sampleFormat);
        f->pts = m_partAudioEnd;
        m_partAudioEnd += f->nb_samples;
        item.video = false;
        item.seconds = f->pts / double(sampleRate);
        m_audioQueue.Push(std::move(item));
        ++m_pulled;
        if (!EmitQueued(part, false, reason))
            return false;
    }
    return true;
}

void ConvertTask::Run()
{
    std::string reason;
    bool ok = false;
    try {
        ok = Prepare(&reason) && OpenSegment(&reason);
        if (ok) {
            StartWriter();
            ReportProgress(true);
        }
        for (size_t i = 0; ok && i < m_inputs.size(); ++i) {
            if (m_inputs.size() > 1)
                m_partIndex = int(i);
            ok = RunPart(i, &reason);
            if (ok && m_stop)
                break;
            if (ok && m_inputs.size() > 1) {
                // The task's last progress goes before its last part is
                // reported complete: after it, it would show that part
                // converting again.
                if (i + 1 == m_inputs.size())
                    m_replies->Progress(m_partIndex, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 1.0,
                                        int(m_frames));
                m_replies->PartComplete(int(i));
            }
        }
        if (ok && m_cancel) {
            ok = false;
            reason = Reason(kReasonCancelled);
        }
        if (ok)
            ok = WaitWriter(&reason);
        EndWriter();
        if (ok)
            ok = m_segment->Finish(&reason, !m_stop);
    } catch (const std::bad_alloc&) {
        ok = false;
        reason = Reason(kReasonOutOfMemory);
    } catch (const std::exception& e) {
        ok = false;
        reason = Reason(kReasonUnexpected, {e.what()});
    }
    // The writer may not use the output past this point.
    EndWriter();
    if (ok) {
        if (!m_stop && m_inputs.size() == 1)
            m_replies->Progress(m_partIndex, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 1.0, int(m_frames));
        InterlockedExchange(&m_replied, 1);
        m_replies->Complete(m_readSeconds);
    } else {
        if (m_segment)
            m_segment->Abandon();
        std::string source = m_job.inputNames.empty() ? std::string("?") : m_job.inputNames[0];
        m_replies->Log("Convert %s failed: %s", source.c_str(), reason.c_str());
        InterlockedExchange(&m_replied, 1);
        m_replies->SendCode(PROXY_REPLY_EXCEPTION);
    }
    InterlockedExchange(&m_finished, 1);
}
