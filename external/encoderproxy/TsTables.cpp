#include "external/encoderproxy/TsTables.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// A transport stream's tables of streams are looked for in windows over the
// file (and one at its end), one per so many bytes within bounds, at least
// this far apart, each read until a table is found or this much is read. A
// window costs the time between two tables (at 15 Mbit/s and tables every
// 0.1 s, 200 KB): one every few bytes would read a file twice.
const int64_t kTableStep = int64_t(16) << 10;
const int64_t kBytesPerWindow = int64_t(2) << 20;
const int kFewestWindows = 16;
const int kTableWindows = 256;
const int kWindowBytes = 1 << 20;
const int kTsPacket = 188;

// A transport stream's table of streams: each stream's type by its packet id.
using StreamTypes = std::map<int, int>;

class TableFinder {
public:
    // Takes one 188-byte packet; true once a whole table of streams was read.
    bool Take(const uint8_t* p)
    {
        if (p[0] != 0x47)
            return false;
        const int pid = ((p[1] & 0x1f) << 8) | p[2];
        const bool start = (p[1] & 0x40) != 0;
        const int adaptation = (p[3] >> 4) & 3;
        int at = 4;
        if (adaptation == 2 || adaptation == 0)
            return false;
        if (adaptation == 3)
            at += 1 + p[4];
        if (at >= kTsPacket)
            return false;
        if (pid == 0 && start) {
            const int pointer = p[at];
            const uint8_t* s = p + at + 1 + pointer;
            if (s + 12 > p + kTsPacket || s[0] != 0x00)
                return false;
            const int length = ((s[1] & 0x0f) << 8) | s[2];
            // The first program's table (program 0 names the network's).
            for (int i = 8; i + 4 <= 3 + length - 4 && s + i + 4 <= p + kTsPacket; i += 4) {
                const int program = (s[i] << 8) | s[i + 1];
                if (program != 0) {
                    m_pmt = ((s[i + 2] & 0x1f) << 8) | s[i + 3];
                    break;
                }
            }
            return false;
        }
        if (pid != m_pmt || m_pmt < 0)
            return false;
        if (start) {
            const int pointer = p[at];
            m_section.assign(p + std::min(kTsPacket, at + 1 + pointer), p + kTsPacket);
        } else if (!m_section.empty()) {
            m_section.insert(m_section.end(), p + at, p + kTsPacket);
        }
        if (m_section.size() < 3)
            return false;
        const size_t length = size_t(((m_section[1] & 0x0f) << 8) | m_section[2]) + 3;
        if (m_section[0] != 0x02 || length < 16 || length > 1024) {
            m_section.clear();
            return false;
        }
        if (m_section.size() < length)
            return false;
        const uint8_t* s = m_section.data();
        m_types.clear();
        size_t i = 12 + (((s[10] & 0x0f) << 8) | s[11]);
        while (i + 5 <= length - 4) {
            const int type = s[i];
            const int stream = ((s[i + 1] & 0x1f) << 8) | s[i + 2];
            m_types[stream] = type;
            i += 5 + (((s[i + 3] & 0x0f) << 8) | s[i + 4]);
        }
        m_section.clear();
        return true;
    }
    const StreamTypes& Types() const { return m_types; }

private:
    int m_pmt = -1;
    std::vector<uint8_t> m_section;
    StreamTypes m_types;
};

// A transport stream's packets are 188 bytes, or 192 in an M2TS (an arrival
// stamp of 4 bytes before each), or 204 (16 bytes of error correction after
// each). The packets are taken as in step where this many in a row begin
// with the sync byte at one of these strides.
const int kStrides[] = {kTsPacket, 192, 204};
const int kMostStride = 204;
const int kSyncRun = 4;

// Where the sync byte of each packet lies within it.
int SyncOffset(int stride)
{
    return stride == 192 ? 4 : 0;
}

// The first place from `from` on where packets of one of the strides begin
// in `data` (`have` bytes), their stride in *stride; where none is found,
// the first place a later read could still show to begin them, *stride 0.
int FindSync(const uint8_t* data, int from, int have, int* stride)
{
    *stride = 0;
    int at = from;
    for (; at + (kSyncRun - 1) * kMostStride < have; ++at) {
        if (data[at] != 0x47)
            continue;
        for (int s : kStrides) {
            int k = 1;
            while (k < kSyncRun && data[at + k * s] == 0x47)
                ++k;
            if (k == kSyncRun) {
                *stride = s;
                return at;
            }
        }
    }
    return at;
}

// Reads the transport stream's packets from `pos` on, for at most about
// `bytes`, handing each whole table of streams to `take` with the place of
// the packet that began it (the table's list of programs before it, where
// there is one); stops when `take` says so. The packets' stride is found from
// the bytes, and found again where the sync is lost (a changed byte, a part
// of a packet where two files were cut and joined). False when no packet
// could be read.
template <class Take>
bool ReadTables(AVIOContext* pb, int64_t pos, int64_t bytes, Take take)
{
    pos = std::max<int64_t>(0, pos - pos % kTsPacket);
    if (avio_seek(pb, pos, SEEK_SET) < 0)
        return false;
    // Whatever is carried over from one read to the next is less than a
    // sync search's run of packets, so each read has a chunk of room.
    const int chunk = kTsPacket * 348;  // about 64 KB
    std::vector<uint8_t> buffer(size_t(chunk) + size_t(kSyncRun * kMostStride));
    TableFinder finder;
    int64_t patAt = -1;
    int64_t base = pos;  // the file's place of buffer[0]
    int kept = 0;        // bytes carried over from the read before
    int taken = 0;       // of them, the packet already taken (in step: the one before `at`)
    int stride = 0;      // 0: not in step
    bool any = false;
    for (int64_t total = 0; total < bytes;) {
        const int room = int(buffer.size()) - kept;
        const int read = room > 0 ? avio_read(pb, buffer.data() + kept, std::min(room, chunk)) : -1;
        if (read <= 0)
            return any;
        total += read;
        const int have = kept + read;
        int at = taken;  // where the packet being looked at begins
        for (;;) {
            if (stride == 0) {
                const int sync = FindSync(buffer.data(), at, have, &stride);
                if (stride == 0) {
                    at = sync;
                    break;
                }
                any = true;
                at = sync - SyncOffset(stride);
                if (at < 0)
                    at += stride;  // its stamp lay before this read: the next packet
            }
            if (at + stride > have)
                break;
            const uint8_t* p = buffer.data() + at + SyncOffset(stride);
            if (p[0] != 0x47) {
                // The packet before may have been a part of one (files cut
                // and joined): the sync is looked for again from within it.
                at = std::max(0, at - stride) + SyncOffset(stride) + 1;
                stride = 0;
                continue;
            }
            if ((((p[1] & 0x1f) << 8) | p[2]) == 0 && (p[1] & 0x40))
                patAt = base + at;
            if (finder.Take(p) && !take(finder.Types(), patAt >= 0 ? patAt : base + at))
                return true;
            at += stride;
        }
        // In step, the packet taken last is carried over too.
        const int from = stride != 0 && at >= stride ? at - stride : std::min(at, have);
        taken = at - from;
        kept = have - from;
        if (kept > 0)
            std::memmove(buffer.data(), buffer.data() + from, size_t(kept));
        base += from;
    }
    return any;
}

// The table of streams first read from `pos` on within `bytes`, and the
// place of the packet that began it (-1: none found). Read a little at a
// time: a broadcast repeats its tables every few hundred milliseconds.
int64_t TableAt(AVIOContext* pb, int64_t pos, int bytes, StreamTypes* types)
{
    int64_t found = -1;
    ReadTables(pb, pos, bytes, [&](const StreamTypes& t, int64_t at) {
        *types = t;
        found = at;
        return false;
    });
    return found;
}

// Whether two tables name a stream by one id with another type: a new
// recording whose demuxer would keep the old type.
bool TypeChanged(const StreamTypes& a, const StreamTypes& b)
{
    for (const auto& s : b) {
        auto it = a.find(s.first);
        if (it != a.end() && it->second != s.second)
            return true;
    }
    return false;
}

}  // namespace

bool IsTs(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "mpegts") == 0;
}

bool IsTsHead(const uint8_t* head, int bytes)
{
    int stride = 0;
    const int at = FindSync(head, 0, bytes, &stride);
    return stride != 0 && at == SyncOffset(stride);
}

std::vector<int64_t> TsStretches(AVIOContext* pb, int64_t size)
{
    CountWalk();
    std::vector<int64_t> starts;
    const int64_t count = std::min<int64_t>(kTableWindows, std::max<int64_t>(kFewestWindows, size / kBytesPerWindow));
    const int64_t step = std::max<int64_t>(kTableStep, size / count);
    std::vector<int64_t> windows;
    for (int64_t pos = 0; pos < size; pos += step)
        windows.push_back(pos);
    if (size > step)
        windows.push_back(size - step);
    StreamTypes last;
    int64_t lastAt = -1;
    for (int64_t pos : windows) {
        StreamTypes types;
        const int64_t at = TableAt(pb, pos, kWindowBytes, &types);
        if (at < 0)
            continue;
        if (lastAt >= 0 && TypeChanged(last, types)) {
            // Narrowed down between the two tables, then found table by table.
            int64_t low = lastAt, high = at;
            while (high - low > kWindowBytes) {
                StreamTypes middle;
                const int64_t mid = TableAt(pb, low + (high - low) / 2, kWindowBytes, &middle);
                if (mid < 0 || mid >= high)
                    break;
                if (TypeChanged(last, middle))
                    high = mid;
                else
                    low = mid + kTsPacket;
            }
            int64_t found = high;
            ReadTables(pb, low, high - low + kMostStride, [&](const StreamTypes& seen, int64_t place) {
                if (!TypeChanged(last, seen))
                    return true;
                found = std::min(found, place);
                return false;
            });
            if (starts.empty() || found > starts.back())
                starts.push_back(found);
        }
        last = types;
        lastAt = at;
    }
    return starts;
}
