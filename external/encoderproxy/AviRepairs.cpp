#include "external/encoderproxy/AviRepairs.h"

#include "external/encoderproxy/Bytes.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/macros.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

// The header list is read whole up to this size; a real one is a few KiB.
const int64_t kMostHeaderBytes = int64_t(1) << 20;
// Chunks looked at for it at the file's start, and indexes read at most.
const int kMostChunks = 64;
const size_t kMostIndexes = 4096;
// A standard index is read whole up to this size (a RIFF of 1 GiB lists
// some hundred thousand frames).
const int64_t kMostIndexBytes = int64_t(16) << 20;
// A frame lasts between these (microseconds) where the main header is sound.
const uint32_t kShortestFrameUs = 1000;
const uint32_t kLongestFrameUs = 10 * 1000 * 1000;
// A picture rate this far from the main header's is damage.
const double kRateFactor = 4.0;
// Index types of OpenDML: a list of indexes, or of chunks.
const uint8_t kIndexOfIndexes = 0;
const uint8_t kIndexOfChunks = 1;

class AviReader {
public:
    AviReader(AVIOContext* pb, int64_t fileBytes, std::vector<BytePatch>* patches)
        : m_pb(pb), m_fileBytes(fileBytes), m_patches(patches)
    {}

    // The header list: the main header, each stream's header and indexes.
    void ReadHeaders(int64_t at, uint32_t bytes)
    {
        std::vector<uint8_t> list(bytes);
        if (!ReadBytesAt(m_pb, at, list.data(), int(bytes)))
            return;
        uint32_t frameUs = 0;
        bool mended = false;
        for (uint32_t o = 4; o + 8 <= bytes;) {
            const uint32_t size = Le32(&list[o + 4]);
            if (size > bytes - o - 8)
                break;
            const uint8_t* body = &list[o + 8];
            if (std::memcmp(&list[o], "avih", 4) == 0 && size >= 4) {
                frameUs = Le32(body);
            } else if (std::memcmp(&list[o], "LIST", 4) == 0 && size >= 4 && std::memcmp(body, "strl", 4) == 0) {
                ReadStream(body, size, at + o + 8, frameUs, &mended);
            }
            o += 8 + size + (size & 1);
        }
    }

    // A standard index (an "ix" chunk's body, or an inline one). Each is
    // read once, and all of them together no more than the file holds: a
    // damaged super index may list one index thousands of times.
    void ReadChunkIndex(int64_t at, int64_t bytes)
    {
        if (bytes < 24 || bytes > kMostIndexBytes || ++m_indexes > kMostIndexes || !m_indexesRead.insert(at).second ||
            bytes > m_fileBytes - m_indexBytes)
            return;
        m_indexBytes += bytes;
        std::vector<uint8_t> index(static_cast<size_t>(bytes));
        if (!ReadBytesAt(m_pb, at, index.data(), int(bytes)))
            return;
        const uint8_t* p = index.data();
        if (p[0] != 2 || p[2] != 0 || p[3] != kIndexOfChunks)
            return;
        const uint32_t count = std::min<uint32_t>(Le32(p + 4), uint32_t((bytes - 24) / 8));
        const int64_t base = int64_t(Le64(p + 12) & (uint64_t(INT64_MAX) >> 1));
        const auto sizeOf = [p](uint32_t n) { return int64_t(Le32(p + 24 + 8 * size_t(n) + 4) & 0x7fffffff); };
        int64_t usual = -1;  // found when first needed
        for (uint32_t n = 0; n < count; ++n) {
            const uint8_t* entry = p + 24 + 8 * size_t(n);
            const uint32_t size = Le32(entry + 4);
            const int64_t chunk = base + int64_t(Le32(entry)) - 8;
            if (chunk < 0 || chunk + 8 + sizeOf(n) <= m_fileBytes)
                continue;
            // Past the file's end: the chunk's own header says how long it
            // is; where no chunk of the stream lies at its place to say it
            // (the place is damaged too), it is as long as the index's chunks
            // usually are.
            uint8_t header[8];
            int64_t own = -1;
            if (chunk + 8 <= m_fileBytes && ReadBytesAt(m_pb, chunk, header, 8) && header[0] == p[8] &&
                header[1] == p[9])
                own = Le32(header + 4);
            // The entry's top bit is its frame's key flag: a size cannot fill it.
            if (own < 0 || own > 0x7fffffff || chunk + 8 + own > m_fileBytes) {
                if (usual < 0)
                    usual = UsualSize(count, sizeOf);
                own = usual;
            }
            if (own > 0)
                m_patches->push_back({at + 24 + 8 * int64_t(n) + 4, LeBytes((size & 0x80000000u) | uint32_t(own))});
        }
    }

    // The old index (idx1): its entries' places count from the movi list's
    // form, or from the file's start.
    void ReadOldIndex(int64_t at, int64_t bytes, int64_t movi)
    {
        if (bytes < 16 || bytes > kMostIndexBytes)
            return;
        std::vector<uint8_t> index(static_cast<size_t>(bytes));
        if (!ReadBytesAt(m_pb, at, index.data(), int(bytes)))
            return;
        const uint32_t count = uint32_t(bytes / 16);
        std::map<uint32_t, int64_t> usual;  // of each stream's chunks, found when first needed
        for (uint32_t n = 0; n < count; ++n) {
            const uint8_t* entry = &index[16 * size_t(n)];
            const uint32_t size = Le32(entry + 12);
            const int64_t place = Le32(entry + 8);
            if (std::min(place, movi + place) + 8 + int64_t(size) <= m_fileBytes)
                continue;
            // The chunk's own header says how long it is; where no chunk of
            // its stream lies at either place to say it, it is as long as
            // that stream's chunks usually are.
            int64_t own = -1;
            for (const int64_t chunk : {movi + place, place}) {
                uint8_t header[8];
                if (chunk + 8 > m_fileBytes || !ReadBytesAt(m_pb, chunk, header, 8) ||
                    std::memcmp(header, entry, 4) != 0)
                    continue;
                own = Le32(header + 4);
                if (chunk + 8 + own > m_fileBytes)
                    own = -1;
                break;
            }
            const uint32_t id = Le32(entry);
            if (own < 0 && usual.find(id) == usual.end())
                usual[id] = UsualSize(count, [&index, id](uint32_t k) {
                    const uint8_t* other = &index[16 * size_t(k)];
                    return Le32(other) == id ? int64_t(Le32(other + 12)) : -1;
                });
            if (own < 0)
                own = usual[id];
            if (own > 0)
                m_patches->push_back({at + 16 * int64_t(n) + 12, LeBytes(uint32_t(own))});
        }
    }

private:
    // The middle size of the `count` entries `sizeOf` gives (below 0: not
    // the stream's) that fit in the file; 0 for none.
    template <class SizeOf>
    int64_t UsualSize(uint32_t count, const SizeOf& sizeOf) const
    {
        std::vector<int64_t> sizes;
        for (uint32_t n = 0; n < count; ++n) {
            const int64_t size = sizeOf(n);
            if (size > 0 && size < m_fileBytes)
                sizes.push_back(size);
        }
        return Median(sizes);
    }

    void ReadStream(const uint8_t* list, uint32_t bytes, int64_t at, uint32_t frameUs, bool* mended)
    {
        for (uint32_t o = 4; o + 8 <= bytes;) {
            const uint32_t size = Le32(list + o + 4);
            if (size > bytes - o - 8)
                break;
            const uint8_t* body = list + o + 8;
            const int64_t bodyAt = at + o + 8;
            if (std::memcmp(list + o, "strh", 4) == 0 && size >= 28 && std::memcmp(body, "vids", 4) == 0 && !*mended) {
                *mended = true;
                MendRate(Le32(body + 20), Le32(body + 24), bodyAt + 20, frameUs);
            } else if (std::memcmp(list + o, "indx", 4) == 0 && size >= 24) {
                if (body[3] == kIndexOfChunks) {
                    ReadChunkIndex(bodyAt, size);
                } else if (body[0] == 4 && body[2] == 0 && body[3] == kIndexOfIndexes) {
                    ReadSuperIndex(body, size, bodyAt);
                }
            }
            o += 8 + size + (size & 1);
        }
    }

    // A super index (an "indx" chunk's body of `bytes`, at `at`) and the
    // standard indexes it lists. The demuxer reads an index once for each
    // entry that lists it, adding its frames again after the ones before:
    // an index listed twice doubles the stream. An entry that lists an index
    // of indexes (this one itself) is read as one of the stream's own, and
    // its entries again, in a loop of hundreds. Its entries are read as
    // listing each standard index once, in the order they first list them.
    void ReadSuperIndex(const uint8_t* body, uint32_t bytes, int64_t at)
    {
        const uint32_t count = std::min<uint32_t>(Le32(body + 4), (bytes - 24) / 16);
        std::set<uint64_t> listed;
        std::vector<uint8_t> kept;
        uint32_t firstDropped = count;
        for (uint32_t n = 0; n < count; ++n) {
            const uint8_t* entry = body + 24 + 16 * size_t(n);
            const bool again = !listed.insert(Le64(entry)).second;
            // The demuxer reads a standard index after the 8 bytes each
            // entry points at, as long as its own count says, whatever the
            // chunk's name and size: so are they mended.
            const int64_t index = int64_t(Le64(entry) & (uint64_t(INT64_MAX) >> 1));
            uint8_t header[24];
            const bool read = !again && index + 8 + 24 <= m_fileBytes && ReadBytesAt(m_pb, index + 8, header, 24);
            if (again || (read && header[0] == 4 && header[3] == kIndexOfIndexes)) {
                firstDropped = std::min(firstDropped, n);
                continue;
            }
            if (firstDropped < count)
                kept.insert(kept.end(), entry, entry + 16);
            if (read)
                ReadChunkIndex(index + 8,
                               std::min<int64_t>(24 + 8 * int64_t(Le32(header + 4)), m_fileBytes - index - 8));
        }
        if (firstDropped == count)
            return;
        m_patches->push_back({at + 4, LeBytes(uint32_t(firstDropped + kept.size() / 16))});
        if (!kept.empty())
            m_patches->push_back({at + 24 + 16 * int64_t(firstDropped), kept});
    }

    // A picture rate that breaks with the main header's frame length: the
    // main header's, where it is one a picture can have.
    void MendRate(uint32_t scale, uint32_t rate, int64_t at, uint32_t frameUs)
    {
        if (frameUs < kShortestFrameUs || frameUs > kLongestFrameUs)
            return;
        const double stated = rate > 0 && scale > 0 ? double(scale) * 1e6 / rate : 0;
        if (stated > 0 && stated <= kRateFactor * frameUs && stated * kRateFactor >= frameUs)
            return;
        std::vector<uint8_t> bytes = LeBytes(frameUs);
        const std::vector<uint8_t> second = LeBytes(1000 * 1000);
        bytes.insert(bytes.end(), second.begin(), second.end());
        m_patches->push_back({at, bytes});
    }

    AVIOContext* m_pb;
    int64_t m_fileBytes;
    std::vector<BytePatch>* m_patches;
    size_t m_indexes = 0;
    std::set<int64_t> m_indexesRead;
    int64_t m_indexBytes = 0;
};

}  // namespace

bool IsAvi(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "avi") == 0;
}

std::vector<BytePatch> FindAviRepairs(const std::string& path, int64_t fileBytes)
{
    std::vector<BytePatch> patches;
    AVIOContext* pb = nullptr;
    if (fileBytes <= 12 || avio_open(&pb, path.c_str(), AVIO_FLAG_READ) < 0)
        return patches;
    // Another file is told from the bytes the walk reads first.
    uint8_t riff[12];
    const bool avi =
        avio_read(pb, riff, 12) == 12 && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "AVI ", 4) == 0;
    AviReader reader(pb, fileBytes, &patches);
    // The first RIFF's chunks: its header list, its frames, its old index.
    int64_t at = 12, movi = -1;
    for (int n = 0; avi && n < kMostChunks && at + 8 <= fileBytes; ++n) {
        uint8_t head[12] = {};
        if (!ReadBytesAt(pb, at, head, at + 12 <= fileBytes ? 12 : 8))
            break;
        const uint32_t size = Le32(head + 4);
        const bool whole = at + 8 + int64_t(size) <= fileBytes;
        if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "hdrl", 4) == 0) {
            if (size >= 4 && size <= kMostHeaderBytes && whole)
                reader.ReadHeaders(at + 8, size);
        } else if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "movi", 4) == 0) {
            movi = at + 8;
        } else if (std::memcmp(head, "idx1", 4) == 0) {
            if (movi >= 0 && whole)
                reader.ReadOldIndex(at + 8, size, movi);
            break;
        }
        at += 8 + int64_t(size) + (size & 1);
    }
    CountRead(pb);
    avio_closep(&pb);
    std::sort(patches.begin(), patches.end(), [](const BytePatch& a, const BytePatch& b) { return a.pos < b.pos; });
    return patches;
}
