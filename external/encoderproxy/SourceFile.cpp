#include "external/encoderproxy/SourceFile.h"

#include <atomic>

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
    // Direct: each read takes what it asks for. A walk reads a box header
    // and seeks on, where a read ahead would take a block at each (a
    // fragmented recording of 150 MB has 1,200 boxes), and a demuxer's view
    // (PatchedFile) keeps a block of its own.
    return avio_open(&m_pb, path.c_str(), AVIO_FLAG_READ | AVIO_FLAG_DIRECT);
}

void SourceFile::Close()
{
    if (m_pb) {
        CountRead(m_pb);
        avio_closep(&m_pb);
    }
}

int64_t SourceFile::Bytes() const
{
    return m_pb ? avio_size(m_pb) : -1;
}

int SourceFile::ReadAt(int64_t at, uint8_t* to, int count)
{
    if (!m_pb || at < 0)
        return AVERROR(EINVAL);
    if (avio_tell(m_pb) != at) {
        const int64_t placed = avio_seek(m_pb, at, SEEK_SET);
        if (placed < 0)
            return int(placed);
    }
    return count > 0 ? avio_read(m_pb, to, count) : 0;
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
