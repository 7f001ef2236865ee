/*
 * Serves a byte range of a file to FFmpeg as if it were a whole file, with replacement bytes laid
 * over what is read, and opens demuxers on that or directly on a path. Two IO contexts are
 * stacked: the demuxer reads the outer one, whose callbacks translate range offsets into file
 * offsets and fetch from the inner one. The range state must outlive the outer context, and the
 * demuxer has to be closed before either. Process-wide atomic totals collect bytes read and
 * demuxers opened.
 */
#include "external/encoderproxy/PatchedFile.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int64_t> g_bytesRead(0);
std::atomic<int64_t> g_openings(0);

const int kRangeBuffer = 64 * 1024;

int ReadRange(void* opaque, uint8_t* buf, int size);
int64_t SeekRange(void* opaque, int64_t offset, int whence);

}  // namespace

struct PatchedFile::Range {
    AVIOContext* inner = nullptr;
    // start and end are file offsets, while pos counts from start; patch positions are file
    // offsets too.
    int64_t start = 0, end = 0, pos = 0;
    std::vector<BytePatch> patches;
};

namespace {

int ReadRange(void* opaque, uint8_t* buf, int size)
{
    PatchedFile::Range* r = static_cast<PatchedFile::Range*>(opaque);
    const int64_t left = r->end - r->start - r->pos;
    if (left <= 0)
        return AVERROR_EOF;
    const int64_t at = r->start + r->pos;
    // Sequential reads find the inner context already in place, so only a jump costs a seek.
    if (avio_tell(r->inner) != at && avio_seek(r->inner, at, SEEK_SET) < 0)
        return AVERROR(EIO);
    const int n = avio_read(r->inner, buf, int(std::min<int64_t>(size, left)));
    if (n <= 0)
        return n == 0 ? AVERROR_EOF : n;
    // Only the overlap of patch and block is replaced, so a patch may straddle reads. With 50
    // bytes read at 100 and a 20-byte patch at 140, buf[40] to buf[49] take its first ten bytes;
    // the read at 150 takes the rest.
    for (const BytePatch& p : r->patches) {
        const int64_t from = std::max(at, p.pos), to = std::min(at + n, p.pos + int64_t(p.bytes.size()));
        for (int64_t i = from; i < to; ++i)
            buf[i - at] = p.bytes[size_t(i - p.pos)];
    }
    r->pos += n;
    return n;
}

int64_t SeekRange(void* opaque, int64_t offset, int whence)
{
    PatchedFile::Range* r = static_cast<PatchedFile::Range*>(opaque);
    const int64_t size = r->end - r->start;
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
    // Catches an unknown whence as well, since to starts at -1.
    if (to < 0)
        return AVERROR(EINVAL);
    // Only the position moves; the inner seek waits for the next read, which reports end of file
    // if this lies past the range.
    r->pos = to;
    return to;
}

}  // namespace

PatchedFile::PatchedFile() = default;

PatchedFile::~PatchedFile()
{
    Close();
}

AVIOContext* PatchedFile::Open(const std::string& path, int64_t start, int64_t end,
                               const std::vector<BytePatch>& patches)
{
    Close();
    m_range.reset(new Range());
    if (avio_open(&m_range->inner, path.c_str(), AVIO_FLAG_READ) < 0) {
        m_range.reset();
        return nullptr;
    }
    m_range->start = start;
    m_range->end = end >= 0 ? end : avio_size(m_range->inner);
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
        // The buffer is freed through the context because FFmpeg may have replaced the one
        // allocated in Open, and avio_context_free leaves it alone.
        av_freep(&m_pb->buffer);
        avio_context_free(&m_pb);
    }
    if (m_range) {
        // Counted before closing, which frees the context holding the figure.
        CountRead(m_range->inner);
        avio_closep(&m_range->inner);
    }
    m_range.reset();
}

bool ReadBytesAt(AVIOContext* pb, int64_t at, uint8_t* to, int bytes)
{
    return at >= 0 && avio_seek(pb, at, SEEK_SET) == at && avio_read(pb, to, bytes) == bytes;
}

void CountRead(const AVIOContext* pb)
{
    if (pb)
        g_bytesRead += pb->bytes_read;
}

void CountRead(int64_t bytes)
{
    if (bytes > 0)
        g_bytesRead += bytes;
}

int64_t BytesRead()
{
    return g_bytesRead.load();
}

int64_t OpeningsMade()
{
    return g_openings.load();
}

int OpenDemuxer(AVFormatContext** ctx, const std::string& path, PatchedFile* file,
                const std::vector<BytePatch>& patches, int64_t start, int64_t end, const AVInputFormat* format,
                const AVDictionary* options, bool* opened, const AVIOInterruptCB* interrupt)
{
    AVDictionary* copy = nullptr;
    // avformat_open_input consumes the entries it recognises, so the caller's dictionary is
    // copied.
    av_dict_copy(&copy, options, 0);
    if (opened)
        *opened = false;
    int ret = 0;
    if (file) {
        AVIOContext* pb = file->Open(path, start, end, patches);
        *ctx = pb ? avformat_alloc_context() : nullptr;
        if (!*ctx) {
            av_dict_free(&copy);
            file->Close();
            return AVERROR(ENOMEM);
        }
        (*ctx)->pb = pb;
        (*ctx)->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (interrupt)
            (*ctx)->interrupt_callback = *interrupt;
        ret = avformat_open_input(ctx, "", format, &copy);
    } else {
        *ctx = interrupt ? avformat_alloc_context() : nullptr;
        if (interrupt && !*ctx) {
            av_dict_free(&copy);
            return AVERROR(ENOMEM);
        }
        if (*ctx)
            (*ctx)->interrupt_callback = *interrupt;
        ret = avformat_open_input(ctx, path.c_str(), format, &copy);
    }
    av_dict_free(&copy);
    if (ret < 0) {
        *ctx = nullptr;
        if (file)
            file->Close();
        return ret;
    }
    if (opened)
        *opened = true;
    // Counted once the demuxer has accepted the file, even if reading its streams then fails.
    ++g_openings;
    ret = avformat_find_stream_info(*ctx, nullptr);
    if (ret < 0) {
        avformat_close_input(ctx);
        if (file)
            file->Close();
    }
    return ret;
}
