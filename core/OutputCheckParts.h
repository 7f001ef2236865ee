// The pieces of the output check that the program's reading of a source
// (SourceReading) reads with: numbers as the containers write them, a reader
// that never passes the file's end, an MP4's boxes, a PES header's stamps,
// sound frame headers, and the check of a file. Internal to core/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/OutputCheck.h"

namespace outputcheck {

inline uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t Be24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}
inline uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | Be24(p + 1);
}
inline uint64_t Be64(const uint8_t* p)
{
    return static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4);
}
inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[0];
}
inline uint64_t Le64(const uint8_t* p)
{
    return static_cast<uint64_t>(Le32(p + 4)) << 32 | Le32(p);
}

// Reads through the caller's reader, never past the file's end.
class Reader {
public:
    explicit Reader(OutputBytes& bytes) : m_bytes(bytes), m_size(bytes.Size()) {}
    uint64_t Size() const { return m_size; }
    bool Read(uint64_t offset, void* buffer, size_t count)
    {
        return offset <= m_size && count <= m_size - offset && m_bytes.ReadAt(offset, buffer, count) == count;
    }
    // Up to `count` bytes at `offset` (fewer at the end of the file).
    std::vector<uint8_t> Block(uint64_t offset, uint64_t count)
    {
        std::vector<uint8_t> block;
        if (offset >= m_size)
            return block;
        count = std::min(count, m_size - offset);
        block.resize(static_cast<size_t>(count));
        if (!Read(offset, block.data(), block.size()))
            block.clear();
        return block;
    }

private:
    OutputBytes& m_bytes;
    uint64_t m_size;
};

// The children of a box held in memory: [begin, end) of `data`.
template <typename Visit>
bool ForEachBox(const std::vector<uint8_t>& data, size_t begin, size_t end, Visit visit)
{
    size_t at = begin;
    while (at + 8 <= end) {
        uint64_t size = Be32(&data[at]);
        const uint32_t type = Be32(&data[at + 4]);
        size_t header = 8;
        if (size == 1) {
            if (at + 16 > end)
                return false;
            size = Be64(&data[at + 8]);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || size > end - at)
            return false;
        if (!visit(type, at + header, at + static_cast<size_t>(size)))
            return false;
        at += static_cast<size_t>(size);
    }
    return at == end;
}

const uint32_t kMoov = 0x6d6f6f76, kMvhd = 0x6d766864, kTrak = 0x7472616b, kMdia = 0x6d646961, kMdhd = 0x6d646864,
               kMinf = 0x6d696e66, kStbl = 0x7374626c, kStco = 0x7374636f, kCo64 = 0x636f3634, kMdat = 0x6d646174;

// The stamps of a PES header at `p` (00 00 01 id, MPEG-1 or MPEG-2 syntax)
// of `length` bytes, in 90 kHz ticks (-1: none), and where its payload
// starts. False when it is no PES header of a stream with stamps.
bool PesStamps(const uint8_t* p, size_t length, int64_t* pts, int64_t* dts, size_t* payload);

// Walks program stream packs through `block` from `at` (a video CD's 20
// zeros after an audio pack allowed), handing each PES packet whole to
// `visit` (its bytes and their count); true when the walk reaches the
// block's end exactly, or an end code, which then ends it. With `openEnd`
// the block is a stretch of a longer file: a unit that runs past its end
// ends the walk well, and `*stop` says where that unit starts (the block's
// end where none did).
bool WalkPacks(const std::vector<uint8_t>& block, size_t at, bool openEnd, bool* endCode, size_t* stop,
               const std::function<void(const uint8_t*, size_t)>& visit);

struct FrameInfo {
    size_t bytes = 0;
    int samples = 0;
    int rate = 0;
};
// A sound frame's header at `p` (8 bytes): false when it is none.
using FrameParser = bool (*)(const uint8_t*, FrameInfo*);
bool Mp3Frame(const uint8_t* p, FrameInfo* frame);
bool AdtsFrame(const uint8_t* p, FrameInfo* frame);
bool Ac3Frame(const uint8_t* p, FrameInfo* frame);

// The check of a file; `measureAll`: a frame stream's length is measured
// at any size (an output), not only within the walk's budget (a source).
OutputCheckResult CheckFile(OutputBytes& bytes, bool bytePiece, bool measureAll);

}  // namespace outputcheck
