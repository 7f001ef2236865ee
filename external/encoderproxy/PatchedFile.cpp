#include "external/encoderproxy/PatchedFile.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int64_t> g_openings(0);

const int kRangeBuffer = 64 * 1024;

int ReadRange(void* opaque, uint8_t* buf, int size);
int64_t SeekRange(void* opaque, int64_t offset, int whence);

}  // namespace

struct PatchedFile::Range {
    AVIOContext* file = nullptr;  // the source's one opening
    int64_t start = 0, end = -1, pos = 0;
    // The size of a range to the file's end, as last asked of the file: a
    // demuxer asks it at each box it reads (a fragment a frame is thousands),
    // and the file is asked again only once the reading reaches it (a
    // recording that grows).
    int64_t known = -1;
    std::vector<BytePatch> patches;

    int64_t Size()
    {
        if (end >= 0)
            return end - start;
        if (known < 0 || pos >= known) {
            const int64_t bytes = avio_size(file);
            known = bytes >= 0 ? std::max<int64_t>(0, bytes - start) : known;
        }
        return known;
    }
};

void LayPatches(const std::vector<BytePatch>& patches, int64_t at, uint8_t* bytes, int64_t count)
{
    for (const BytePatch& p : patches) {
        const int64_t from = std::max(at, p.pos), to = std::min(at + count, p.pos + int64_t(p.bytes.size()));
        for (int64_t i = from; i < to; ++i)
            bytes[i - at] = p.bytes[size_t(i - p.pos)];
    }
}

namespace {

int ReadRange(void* opaque, uint8_t* buf, int size)
{
    PatchedFile::Range* r = static_cast<PatchedFile::Range*>(opaque);
    const int64_t left = r->end >= 0 ? r->end - r->start - r->pos : int64_t(size);
    if (left <= 0)
        return AVERROR_EOF;
    const int64_t at = r->start + r->pos;
    // Others read the one opening too: the reading is placed here first.
    if (avio_tell(r->file) != at && avio_seek(r->file, at, SEEK_SET) < 0)
        return AVERROR(EIO);
    const int n = avio_read(r->file, buf, int(std::min<int64_t>(size, left)));
    if (n <= 0)
        return n == 0 ? AVERROR_EOF : n;
    LayPatches(r->patches, at, buf, n);
    r->pos += n;
    return n;
}

int64_t SeekRange(void* opaque, int64_t offset, int whence)
{
    PatchedFile::Range* r = static_cast<PatchedFile::Range*>(opaque);
    const int64_t size = r->Size();
    if (whence & AVSEEK_SIZE)
        return size;
    whence &= ~AVSEEK_FORCE;
    int64_t to = -1;
    if (whence == SEEK_SET)
        to = offset;
    else if (whence == SEEK_CUR)
        to = r->pos + offset;
    else if (whence == SEEK_END)
        to = size + offset;
    if (to < 0)
        return AVERROR(EINVAL);
    r->pos = to;
    return to;
}

}  // namespace

PatchedFile::PatchedFile() = default;

PatchedFile::~PatchedFile()
{
    Close();
}

AVIOContext* PatchedFile::Open(SourceFile& file, int64_t start, int64_t end, const std::vector<BytePatch>& patches)
{
    Close();
    if (!file.IsOpen())
        return nullptr;
    m_range.reset(new Range());
    m_range->file = file.Io();
    m_range->start = start;
    m_range->end = end;
    m_range->patches = patches;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kRangeBuffer));
    m_pb = buffer ? avio_alloc_context(buffer, kRangeBuffer, 0, m_range.get(), ReadRange, nullptr, SeekRange) : nullptr;
    if (!m_pb) {
        av_free(buffer);
        Close();
        return nullptr;
    }
    return m_pb;
}

void PatchedFile::Close()
{
    if (m_pb) {
        av_freep(&m_pb->buffer);
        avio_context_free(&m_pb);
    }
    m_range.reset();
}

bool ReadBytesAt(AVIOContext* pb, int64_t at, uint8_t* to, int bytes)
{
    return at >= 0 && avio_seek(pb, at, SEEK_SET) == at && avio_read(pb, to, bytes) == bytes;
}

int64_t OpeningsMade()
{
    return g_openings.load();
}

int OpenDemuxer(AVFormatContext** ctx, SourceFile& file, PatchedFile* view, const std::vector<BytePatch>& patches,
                int64_t start, int64_t end, const AVInputFormat* format, const AVDictionary* options, bool* opened,
                const AVIOInterruptCB* interrupt)
{
    if (opened)
        *opened = false;
    AVIOContext* pb = view->Open(file, start, end, patches);
    *ctx = pb ? avformat_alloc_context() : nullptr;
    if (!*ctx) {
        view->Close();
        return pb ? AVERROR(ENOMEM) : AVERROR(EIO);
    }
    (*ctx)->pb = pb;
    (*ctx)->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (interrupt)
        (*ctx)->interrupt_callback = *interrupt;
    AVDictionary* copy = nullptr;
    av_dict_copy(&copy, options, 0);
    // The file's name goes with its bytes: its extension helps tell formats
    // whose bytes alone say little (raw streams).
    int ret = avformat_open_input(ctx, file.Path().c_str(), format, &copy);
    av_dict_free(&copy);
    if (ret < 0) {
        *ctx = nullptr;
        view->Close();
        return ret;
    }
    if (opened)
        *opened = true;
    ++g_openings;
    ret = avformat_find_stream_info(*ctx, nullptr);
    if (ret < 0) {
        avformat_close_input(ctx);
        view->Close();
    }
    return ret;
}
