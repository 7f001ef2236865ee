// The pieces the readings of a file share: the output check (OutputCheck,
// whether a file is whole and how long it plays), what a converted file
// holds (OutputStreams) and the program's reading of a source
// (SourceReading). Numbers as the containers write them, a reader that never
// passes the file's end, the walks of nested boxes, RIFF chunks and EBML
// elements, a PES header's stamps, sound frame headers, and the check of a
// file. Internal to core/; portable C++.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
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

inline bool Tag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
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

// The box types the readings look for, and the handlers of picture and
// sound tracks.
const uint32_t kMoov = 0x6d6f6f76, kMvhd = 0x6d766864, kTrak = 0x7472616b, kMdia = 0x6d646961, kMdhd = 0x6d646864,
               kMinf = 0x6d696e66, kStbl = 0x7374626c, kStco = 0x7374636f, kCo64 = 0x636f3634, kMdat = 0x6d646174,
               kHdlr = 0x68646c72, kVide = 0x76696465, kSoun = 0x736f756e;

// An MP4's movie box, read whole (up to 64 MiB), and the size of its own
// header: false where the top-level boxes cannot be walked to it.
inline bool ReadMovieBox(Reader& r, std::vector<uint8_t>* box, size_t* header)
{
    uint64_t at = 0;
    for (int boxes = 0; at < r.Size(); ++boxes) {
        uint8_t h[16];
        if (boxes > 100000 || !r.Read(at, h, 8))
            return false;
        uint64_t size = Be32(h), own = 8;
        if (size == 1) {
            if (!r.Read(at, h, 16))
                return false;
            size = Be64(h + 8);
            own = 16;
        } else if (size == 0) {
            size = r.Size() - at;
        }
        if (size < own || size > r.Size() - at)
            return false;
        if (Be32(h + 4) == kMoov) {
            if (size > (64u << 20))
                return false;
            *box = r.Block(at, size);
            *header = static_cast<size_t>(own);
            return box->size() == size;
        }
        at += size;
    }
    return false;
}

// The chunks of a RIFF list held in memory (an AVI's header list), and of
// the lists in it, each handed to `visit(chunk, size)` with `chunk` at its
// four-letter id and its body 8 bytes on; false where a chunk runs past the
// list that holds it.
template <typename Visit>
bool ForEachRiffChunk(const std::vector<uint8_t>& list, Visit visit)
{
    std::vector<std::pair<size_t, size_t>> lists(1, {0, list.size()});
    while (!lists.empty()) {
        size_t b = lists.back().first;
        const size_t e = lists.back().second;
        lists.pop_back();
        while (b + 8 <= e) {
            const uint8_t* c = &list[b];
            const size_t n = Le32(c + 4);
            if (n > e - b - 8)
                return false;
            if (Tag(c, "LIST") && n >= 4)
                lists.push_back({b + 12, b + 8 + n});
            else
                visit(c, n);
            b += 8 + n + (n & 1);
        }
    }
    return true;
}

// An EBML number at `p` (at most `room` bytes): the ID keeps its length bits,
// a size loses them. Length 0 when it is not one.
inline int EbmlNumber(const uint8_t* p, size_t room, bool id, uint64_t* value, bool* unknown)
{
    if (room == 0 || p[0] == 0)
        return 0;
    int length = 1;
    while (!(p[0] & (0x80 >> (length - 1))))
        ++length;
    if (length > (id ? 4 : 8) || static_cast<size_t>(length) > room)
        return 0;
    uint64_t v = id ? p[0] : (p[0] & (0xFF >> length));
    bool ones = v == static_cast<uint64_t>(0xFF >> length);
    for (int i = 1; i < length; ++i) {
        v = v << 8 | p[i];
        ones = ones && p[i] == 0xFF;
    }
    *value = v;
    if (unknown != nullptr)
        *unknown = !id && ones;
    return length;
}

// The blocks read at each end of a long stream.
const uint64_t kEdgeBytes = 256 * 1024;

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
