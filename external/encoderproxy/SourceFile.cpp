#include "external/encoderproxy/SourceFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<int64_t> g_bytesRead(0);
std::atomic<int64_t> g_openings(0);
std::atomic<int64_t> g_walks(0);

}  // namespace

int SourceFile::Open(const std::string& path)
{
    Close();
    m_path = path;
    ++g_openings;
    // Direct: each read takes what it asks for. A demuxer's view of the file
    // (PatchedFile) keeps a block of its own, and a walk of its boxes reads a
    // small block at each header (ReadAt) and seeks on, where a read ahead
    // would take 32 KiB at each (a fragmented recording of 150 MB has 1,200
    // boxes).
    return avio_open(&m_pb, path.c_str(), AVIO_FLAG_READ | AVIO_FLAG_DIRECT);
}

void SourceFile::Close()
{
    if (m_pb) {
        CountRead(m_pb);
        avio_closep(&m_pb);
    }
    m_blockAt = -1;
    m_blockBytes = 0;
}

int64_t SourceFile::Bytes() const
{
    return m_pb ? avio_size(m_pb) : -1;
}

int SourceFile::ReadAt(int64_t at, uint8_t* to, int count)
{
    if (!m_pb || at < 0)
        return AVERROR(EINVAL);
    if (count <= 0)
        return 0;
    if (m_blockAt >= 0 && at >= m_blockAt && at + count <= m_blockAt + m_blockBytes) {
        std::memcpy(to, m_block + (at - m_blockAt), size_t(count));
        return count;
    }
    if (avio_tell(m_pb) != at) {
        const int64_t placed = avio_seek(m_pb, at, SEEK_SET);
        if (placed < 0)
            return int(placed);
    }
    if (count >= kBlock)
        return avio_read(m_pb, to, count);
    const int got = avio_read(m_pb, m_block, kBlock);
    m_blockAt = got > 0 ? at : -1;
    m_blockBytes = std::max(got, 0);
    if (got <= 0)
        return got;
    const int taken = std::min(got, count);
    std::memcpy(to, m_block, size_t(taken));
    return taken;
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

int64_t SourceOpenings()
{
    return g_openings.load();
}

void CountWalk()
{
    ++g_walks;
}

int64_t SourceWalks()
{
    return g_walks.load();
}
