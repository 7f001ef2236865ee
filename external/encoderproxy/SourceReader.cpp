/*
 * Works out what kind of file a source is and where its parts lie, then hands out its packets as
 * one run even where several recordings lie end to end. LookAtSource judges the container from the
 * first bytes and gathers its mends; MendsFit and FindStretches hold that layout against the
 * context a demuxer gave. SourceReader needs Start before it reads or seeks, and opens each
 * stretch on demand through the one shared SourceFile. Read and SeekPlace share the current
 * stretch, so a seek decides where the next packet comes from.
 */
#include "external/encoderproxy/SourceReader.h"

#include "external/encoderproxy/AviRepairs.h"
#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/SoundRepairs.h"
#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/TsTables.h"

#include <map>

namespace {

// The first bytes of a file looked at to tell its container.
const int kHeadBytes = 1024;

}  // namespace

SourceLayout LookAtSource(SourceFile& file, const AVIOInterruptCB* interrupt)
{
    SourceLayout layout;
    layout.file = &file;
    uint8_t head[kHeadBytes];
    const int got = file.ReadAt(0, head, kHeadBytes);
    // An empty or unreadable file keeps the layout's starting values, with only the file set.
    if (got <= 0)
        return layout;
    if (IsAviHead(head, got)) {
        layout.container = SourceLayout::Container::Avi;
        layout.patches = FindAviRepairs(file);
    } else if (IsWaveOrAiffHead(head, got)) {
        layout.container = SourceLayout::Container::Sound;
        layout.sound = FindSoundRepairs(file);
        layout.patches = layout.sound.patches;
    } else if (!IsTsHead(head, got)) {
        // Whatever is none of the other kinds is walked as an MP4, even on a wrong guess: MendsFit
        // later holds the guess against the demuxer.
        layout.container = SourceLayout::Container::Mp4;
        layout.walk = WalkMp4(file, interrupt);
        layout.patches = layout.walk.patches;
    }
    return layout;
}

// Mends were chosen by the head's bytes, but the demuxer makes its own choice of format. Where the
// two disagree, the patches would change bytes that mean something else to it. Without patches any
// format fits.
bool MendsFit(const SourceLayout& layout, const AVFormatContext* ctx)
{
    switch (layout.container) {
    case SourceLayout::Container::Avi: return layout.patches.empty() || IsAvi(ctx);
    case SourceLayout::Container::Sound:
        // A sound file's header is mended for any reader but an MP4's.
        return layout.patches.empty() || !IsMp4(ctx);
    default: return layout.patches.empty() || IsMp4(ctx);
    }
}

// Clears the earlier result first, so it can be called again on the same layout. A file that is
// neither MP4 nor a transport stream ends with no stretches and is read whole.
void FindStretches(SourceLayout* layout, const AVFormatContext* ctx)
{
    layout->stretches.clear();
    layout->mp4 = Mp4Kind::None;
    SourceFile& file = *layout->file;
    if (IsMp4(ctx)) {
        layout->mp4 = layout->walk.kind == Mp4Kind::Fragmented ? Mp4Kind::Fragmented : Mp4Kind::Plain;
        WalkPlainMp4(file, &layout->walk);
        layout->stretches = layout->walk.stretches;
    } else if (IsTs(ctx) && file.Bytes() > 0) {
        layout->stretches = TsStretches(file.Io(), file.Bytes());
    }
}

// One range of the file's bytes, from start up to but not including end, with the demuxer opened
// on it.
struct SourceReader::Stretch {
    int64_t start = 0, end = 0;
    AVFormatContext* ctx = nullptr;  // opened when first read
    PatchedFile view;                // its bytes, through the source's one opening
    std::map<int, int> toMain;       // its stream -> the main one
    std::map<int, int> fromMain;     // the main stream -> its own
    bool failed = false;

    ~Stretch() { Close(); }
    void Close()
    {
        // The demuxer reads through the view, so it is closed before it.
        if (ctx)
            avformat_close_input(&ctx);
        view.Close();
    }
};

// Defined here because the vector's unique_ptr needs the whole of Stretch, which the header only
// declares.
SourceReader::SourceReader() = default;

SourceReader::~SourceReader()
{
    m_stretches.clear();
}

// Cuts the file into ranges without opening any. Starts of 100 and 250 in a file of 400 bytes give
// 0-100, 100-250 and 250-400. Without starts no Stretch is made, and the other methods go straight
// to the whole context. The file and the context are kept as pointers and must outlive the
// reading.
void SourceReader::Start(SourceFile* file, AVFormatContext* whole, const std::vector<int64_t>& starts,
                         int64_t fileBytes, const std::vector<BytePatch>& patches)
{
    m_file = file;
    m_whole = whole;
    m_patches = patches;
    m_stretches.clear();
    m_current = 0;
    if (starts.empty())
        return;
    int64_t begin = 0;
    for (size_t i = 0; i <= starts.size(); ++i) {
        std::unique_ptr<Stretch> s(new Stretch());
        s->start = begin;
        s->end = i < starts.size() ? starts[i] : fileBytes;
        begin = s->end;
        m_stretches.push_back(std::move(s));
    }
}

AVFormatContext* SourceReader::Main() const
{
    return m_whole;
}

bool SourceReader::OpenStretch(size_t n)
{
    Stretch& s = *m_stretches[n];
    if (s.ctx)
        return true;
    if (s.failed)
        return false;
    // Set ahead of the work, so that an early return leaves the stretch marked and it is not tried
    // again; cleared once the streams are mapped.
    s.failed = true;
    if (OpenDemuxer(&s.ctx, *m_file, &s.view, m_patches, s.start, s.end, m_whole->iformat, nullptr) < 0)
        return false;
    // The n-th picture or sound stream of the stretch is the main's n-th.
    for (bool picture : {true, false}) {
        const auto ofKind = [picture](const AVStream* st) {
            return IsPictureOrSound(st) && IsPictureStream(st) == picture;
        };
        std::vector<int> mains, owns;
        for (unsigned i = 0; i < m_whole->nb_streams; ++i)
            if (ofKind(m_whole->streams[i]))
                mains.push_back(int(i));
        for (unsigned i = 0; i < s.ctx->nb_streams; ++i)
            if (ofKind(s.ctx->streams[i]))
                owns.push_back(int(i));
        // With sound as stream 0 and picture as stream 1 here, but the other way round in the main
        // file, toMain becomes 0 to 1 and 1 to 0. Streams beyond the shorter list get no partner
        // and are discarded below.
        for (size_t k = 0; k < mains.size() && k < owns.size(); ++k) {
            s.toMain[owns[k]] = mains[k];
            s.fromMain[mains[k]] = owns[k];
        }
    }
    for (unsigned i = 0; i < s.ctx->nb_streams; ++i)
        s.ctx->streams[i]->discard = s.toMain.count(int(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    s.failed = false;
    return true;
}

// What is handed out still belongs to the stretch, and Read uses the same context: reading or
// seeking in it moves the place Read goes on from.
bool SourceReader::OpenedStretch(size_t n, AVFormatContext** ctx, int64_t* start, const std::map<int, int>** toMain)
{
    if (n >= m_stretches.size() || !OpenStretch(n))
        return false;
    const Stretch& s = *m_stretches[n];
    *ctx = s.ctx;
    *start = s.start;
    *toMain = &s.toMain;
    return true;
}

const AVCodecParameters* SourceReader::Parameters(int stream) const
{
    if (stream < 0 || unsigned(stream) >= m_whole->nb_streams)
        return nullptr;
    if (m_stretches.empty())
        return m_whole->streams[stream]->codecpar;
    const Stretch& s = *m_stretches[m_current];
    // Stretches are opened when first needed, so there is nothing to tell before that.
    if (!s.ctx)
        return nullptr;
    auto it = s.fromMain.find(stream);
    return it != s.fromMain.end() ? s.ctx->streams[it->second]->codecpar : nullptr;
}

int SourceReader::Read(AVPacket* pkt)
{
    if (m_stretches.empty())
        return av_read_frame(m_whole, pkt);
    for (;;) {
        if (m_current >= m_stretches.size())
            return AVERROR_EOF;
        Stretch& s = *m_stretches[m_current];
        if (!OpenStretch(m_current)) {
            // A stretch that cannot be read is passed over.
            ++m_current;
            continue;
        }
        const int ret = av_read_frame(s.ctx, pkt);
        if (ret == AVERROR_EOF) {
            if (m_current + 1 >= m_stretches.size())
                return ret;
            ++m_current;
            // The next stretch may have been read before, ahead of a seek back, so it is placed at
            // its first byte where its format takes byte seeks.
            if (OpenStretch(m_current))
                av_seek_frame(m_stretches[m_current]->ctx, -1, 0, AVSEEK_FLAG_BYTE);
            continue;
        }
        if (ret < 0)
            return ret;
        auto it = s.toMain.find(pkt->stream_index);
        // A demuxer can find further streams after its opening, and these have no entry in the
        // map.
        if (it == s.toMain.end()) {
            av_packet_unref(pkt);
            continue;
        }
        // Only the unit changes: 48000 at 1/48000 becomes 90000 at 1/90000. The stretch's clock is
        // not joined to the one before it here.
        const AVRational from = s.ctx->streams[pkt->stream_index]->time_base;
        const AVRational to = m_whole->streams[it->second]->time_base;
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts = av_rescale_q(pkt->pts, from, to);
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts = av_rescale_q(pkt->dts, from, to);
        if (pkt->duration > 0)
            pkt->duration = av_rescale_q(pkt->duration, from, to);
        // The demuxer counts from the stretch's start: 80 in a stretch that begins at 100 is byte
        // 180 of the file.
        if (pkt->pos >= 0)
            pkt->pos += s.start;
        pkt->stream_index = it->second;
        return 0;
    }
}

int SourceReader::SeekPlace(int64_t pos, int64_t rawUs)
{
    if (m_stretches.empty()) {
        if (!(m_whole->iformat->flags & AVFMT_NO_BYTE_SEEK))
            return av_seek_frame(m_whole, -1, pos, AVSEEK_FLAG_BYTE);
        return avformat_seek_file(m_whole, -1, INT64_MIN, rawUs, rawUs, 0);
    }
    // Finds the last stretch beginning at or before pos. With starts 0, 100 and 250, 180 falls in
    // the second and is sought at 80 within it, while 250 itself belongs to the third.
    size_t n = 0;
    while (n + 1 < m_stretches.size() && m_stretches[n + 1]->start <= pos)
        ++n;
    if (!OpenStretch(n))
        return AVERROR(EIO);
    // Changed only once the stretch is open, so a failed opening leaves the reading where it was.
    m_current = n;
    AVFormatContext* ctx = m_stretches[n]->ctx;
    if (!(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK))
        return av_seek_frame(ctx, -1, pos - m_stretches[n]->start, AVSEEK_FLAG_BYTE);
    // The wanted time is also the upper limit, so the seek lands at or before it.
    return avformat_seek_file(ctx, -1, INT64_MIN, rawUs, rawUs, 0);
}

int SourceReader::SeekTime(int stream, int64_t us)
{
    if (!m_stretches.empty()) {
        // Time in a file of stretches is the time line's: placed by bytes.
        return SeekPlace(0, 0);
    }
    // A seek in a named stream takes that stream's time base; with -1 it takes microseconds.
    if (stream >= 0)
        return av_seek_frame(m_whole, stream, av_rescale_q(us, AV_TIME_BASE_Q, m_whole->streams[stream]->time_base),
                             AVSEEK_FLAG_BACKWARD);
    return avformat_seek_file(m_whole, -1, INT64_MIN, us, us, 0);
}
