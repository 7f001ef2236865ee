#include "external/encoderproxy/SourceReader.h"

#include "external/encoderproxy/AviRepairs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace {

std::atomic<int64_t> g_bytesRead(0);

const int kRangeBuffer = 64 * 1024;
// Top-level boxes of an MP4 looked at: a fragment a box pair, a few hours of
// fragments of two seconds.
const int kMostBoxes = 100000;
// Top-level boxes of an MP4 looked at to tell a fragmented one.
const int kBoxesLooked = 64;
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

bool IsMp4(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

bool IsTs(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "mpegts") == 0;
}

// The header of the top-level box at `at` of a file of `size` bytes: its
// length and type; false where no whole box header lies there.
bool BoxAt(AVIOContext* pb, int64_t at, int64_t size, uint64_t* length, uint32_t* type)
{
    if (at + 8 > size || avio_seek(pb, at, SEEK_SET) < 0)
        return false;
    *length = avio_rb32(pb);
    *type = avio_rl32(pb);
    if (*length == 1)
        *length = avio_rb64(pb);
    else if (*length == 0)
        *length = uint64_t(size - at);
    return *length >= 8 && !pb->eof_reached;
}

// An MP4 copied after another: a file-type box after the first one's media
// or movie box, or a second movie box after media (its movie box may come
// after its media, as a recorder writes it last).
std::vector<int64_t> Mp4Stretches(AVIOContext* pb, int64_t size)
{
    std::vector<int64_t> starts;
    bool media = false, movie = false;
    int64_t at = 0;
    uint64_t length = 0;
    uint32_t type = 0;
    for (int n = 0; n < kMostBoxes && BoxAt(pb, at, size, &length, &type); ++n) {
        if (type == MKTAG('m', 'd', 'a', 't') || type == MKTAG('m', 'o', 'o', 'f')) {
            media = true;
        } else if ((type == MKTAG('f', 't', 'y', 'p') && (media || movie)) ||
                   (type == MKTAG('m', 'o', 'o', 'v') && movie && media)) {
            starts.push_back(at);
            media = false;
            movie = type == MKTAG('m', 'o', 'o', 'v');
        } else if (type == MKTAG('m', 'o', 'o', 'v')) {
            movie = true;
        }
        at += int64_t(length);
    }
    return starts;
}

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

std::vector<int64_t> TsStretches(AVIOContext* pb, int64_t size)
{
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

int ReadRange(void* opaque, uint8_t* buf, int size);
int64_t SeekRange(void* opaque, int64_t offset, int whence);

bool PictureOrSound(const AVStream* st)
{
    const AVMediaType type = st->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
           type == AVMEDIA_TYPE_AUDIO;
}

}  // namespace

struct PatchedFile::Range {
    AVIOContext* inner = nullptr;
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
    if (avio_tell(r->inner) != at && avio_seek(r->inner, at, SEEK_SET) < 0)
        return AVERROR(EIO);
    const int n = avio_read(r->inner, buf, int(std::min<int64_t>(size, left)));
    if (n <= 0)
        return n == 0 ? AVERROR_EOF : n;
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
        av_freep(&m_pb->buffer);
        avio_context_free(&m_pb);
    }
    if (m_range) {
        CountRead(m_range->inner);
        avio_closep(&m_range->inner);
    }
    m_range.reset();
}

void CountRead(const AVIOContext* pb)
{
    if (pb)
        g_bytesRead += pb->bytes_read;
}

int64_t BytesRead()
{
    return g_bytesRead.load();
}

int OpenDemuxer(AVFormatContext** ctx, const std::string& path, PatchedFile* file,
                const std::vector<BytePatch>& patches, int64_t start, int64_t end, const AVInputFormat* format,
                const AVDictionary* options, bool* opened, const AVIOInterruptCB* interrupt)
{
    AVDictionary* copy = nullptr;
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
    ret = avformat_find_stream_info(*ctx, nullptr);
    if (ret < 0) {
        avformat_close_input(ctx);
        if (file)
            file->Close();
    }
    return ret;
}

namespace {

// The fragments of one track of a fragmented MP4, as their headers tell them.
struct Fragment {
    int64_t start = 0;       // the fragment's decode time (tfdt)
    int64_t startAt = -1;    // where that time is written; -1: none
    int startBytes = 0;      // 4 or 8
    int64_t count = 0;       // frames
    int64_t length = 0;      // the frames' lengths added
    int64_t defaultAt = -1;  // where the header's default frame length is written (used by the frames)
    int64_t defaultLength = 0;
    std::vector<std::pair<int64_t, uint32_t>> lengths;  // each frame's own length and where it is written
};

uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::vector<uint8_t> Be(uint64_t value, int bytes)
{
    std::vector<uint8_t> out(static_cast<size_t>(bytes));
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[size_t(i)] = uint8_t(value & 0xff);
    return out;
}

// Reads a track fragment box (`p`, `size` bytes at file offset `at`).
void ReadTrackFragment(const uint8_t* p, int64_t size, int64_t at, const std::map<uint32_t, uint32_t>& defaults,
                       std::map<uint32_t, std::vector<Fragment>>* tracks)
{
    Fragment f;
    uint32_t track = 0;
    bool haveTrack = false;
    uint32_t defaultLength = 0;
    int64_t defaultAt = -1;
    std::vector<std::pair<int64_t, uint32_t>> own;
    bool allOwn = true;
    for (int64_t o = 8; o + 8 <= size;) {
        const uint32_t length = Be32(p + o);
        const uint32_t type = MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]);
        if (length < 8 || o + length > size)
            return;
        const uint8_t* b = p + o + 8;
        const int64_t bAt = at + o + 8;
        const int64_t bytes = length - 8;
        if (type == MKTAG('t', 'f', 'h', 'd') && bytes >= 8) {
            const uint32_t flags = Be32(b) & 0xffffff;
            track = Be32(b + 4);
            haveTrack = true;
            int64_t field = 8;
            if (flags & 0x01)
                field += 8;
            if (flags & 0x02)
                field += 4;
            auto it = defaults.find(track);
            defaultLength = it != defaults.end() ? it->second : 0;
            if ((flags & 0x08) && field + 4 <= bytes) {
                defaultLength = Be32(b + field);
                defaultAt = bAt + field;
            }
        } else if (type == MKTAG('t', 'f', 'd', 't') && bytes >= 8) {
            const int version = b[0];
            if (version == 1 && bytes >= 12) {
                f.start = (int64_t(Be32(b + 4)) << 32) | Be32(b + 8);
                f.startBytes = 8;
            } else {
                f.start = Be32(b + 4);
                f.startBytes = 4;
            }
            f.startAt = bAt + 4;
        } else if (type == MKTAG('t', 'r', 'u', 'n') && bytes >= 8) {
            const uint32_t flags = Be32(b) & 0xffffff;
            const uint32_t count = Be32(b + 4);
            int64_t field = 8;
            if (flags & 0x01)
                field += 4;
            if (flags & 0x04)
                field += 4;
            const int each = ((flags & 0x100) ? 4 : 0) + ((flags & 0x200) ? 4 : 0) + ((flags & 0x400) ? 4 : 0) +
                             ((flags & 0x800) ? 4 : 0);
            if (count > 1000000 || field + int64_t(count) * each > bytes)
                return;
            f.count += count;
            if (flags & 0x100) {
                for (uint32_t i = 0; i < count; ++i)
                    own.push_back({bAt + field + int64_t(i) * each, Be32(b + field + int64_t(i) * each)});
            } else {
                allOwn = false;
                for (uint32_t i = 0; i < count; ++i)
                    own.push_back({-1, 0});
            }
        }
        o += length;
    }
    if (!haveTrack || f.count == 0 || f.startAt < 0)
        return;
    for (auto& frame : own) {
        if (frame.first < 0)
            frame.second = defaultLength;
        f.length += frame.second;
    }
    if (!allOwn) {
        f.defaultAt = defaultAt;
        f.defaultLength = defaultLength;
    }
    for (const auto& frame : own)
        if (frame.first >= 0)
            f.lengths.push_back(frame);
    (*tracks)[track].push_back(f);
}

int64_t Median(std::vector<int64_t> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The mends of one track's fragments.
void RepairTrack(std::vector<Fragment>& frags, std::vector<BytePatch>* patches)
{
    // A fragment that lists each frame's length: one far off the others of
    // its own fragment is damaged (a sound's frames all last alike, a
    // picture's nearly).
    for (Fragment& f : frags) {
        if (f.lengths.size() < 5 || f.defaultAt >= 0)
            continue;
        std::vector<int64_t> own;
        for (const auto& frame : f.lengths)
            own.push_back(frame.second);
        const int64_t median = Median(own);
        if (median <= 0)
            continue;
        for (const auto& frame : f.lengths) {
            if (int64_t(frame.second) > 4 * median || int64_t(frame.second) * 4 < median) {
                patches->push_back({frame.first, Be(uint64_t(median), 4)});
                f.length += median - int64_t(frame.second);
            }
        }
    }
    // A track's usual frame length needs a majority of fragments to tell it.
    if (frags.size() < 3)
        return;
    // The track's usual frame length: what most frames last.
    std::vector<int64_t> perFrame;
    for (const Fragment& f : frags)
        if (f.count > 0)
            perFrame.push_back(f.length / f.count);
    const int64_t usual = Median(perFrame);
    if (usual <= 0)
        return;
    auto odd = [usual](int64_t frameLength) { return frameLength > 4 * usual || frameLength * 4 < usual; };
    for (size_t k = 0; k < frags.size(); ++k) {
        Fragment& f = frags[k];
        // A start that breaks with both neighbours, which agree with each
        // other: the start is damaged.
        if (k > 0 && k + 1 < frags.size()) {
            const Fragment& a = frags[k - 1];
            const Fragment& b = frags[k + 1];
            const int64_t due = a.start + a.length;
            if (f.start != due && b.start == due + f.length && f.startAt >= 0 &&
                (f.startBytes == 8 || due <= int64_t(UINT32_MAX))) {
                patches->push_back({f.startAt, Be(uint64_t(due), f.startBytes)});
                f.start = due;
            }
        }
        // Frames whose lengths break with the track's: what the fragments
        // around them say the fragment lasts, else the usual length.
        if (!odd(f.count > 0 ? f.length / f.count : usual))
            continue;
        int64_t lasts = f.count * usual;
        if (k + 1 < frags.size()) {
            // Where the next fragment starts says how long this one lasts;
            // one that says otherwise than the usual length leaves it be.
            const int64_t between = frags[k + 1].start - f.start;
            if (between <= 0 || odd(between / f.count))
                continue;
            lasts = between;
        }
        if (f.defaultAt >= 0 && f.lengths.empty() && lasts % f.count == 0) {
            patches->push_back({f.defaultAt, Be(uint64_t(lasts / f.count), 4)});
            f.length = lasts;
        }
    }
}

}  // namespace

bool IsFragmentedMp4(const std::string& path)
{
    AVIOContext* pb = nullptr;
    if (avio_open(&pb, path.c_str(), AVIO_FLAG_READ) < 0)
        return false;
    bool fragmented = false;
    int64_t at = 0;
    const int64_t size = avio_size(pb);
    uint64_t length = 0;
    uint32_t type = 0;
    for (int n = 0; n < kBoxesLooked && !fragmented && BoxAt(pb, at, size, &length, &type); ++n) {
        fragmented = type == MKTAG('m', 'o', 'o', 'f') || type == MKTAG('m', 'f', 'r', 'a');
        at += int64_t(length);
    }
    CountRead(pb);
    avio_closep(&pb);
    return fragmented;
}

namespace {

// The movie box of a fragmented MP4: each track's frame length for its
// fragments (trex), and the mends of a damaged trex: its size, which is
// always 32, and its track, which must be one of the movie's tracks.
void ReadMovie(const uint8_t* p, int64_t length, int64_t at, std::map<uint32_t, uint32_t>* defaults,
               std::vector<BytePatch>* patches)
{
    std::vector<uint32_t> tracks;                       // each trak's id (tkhd)
    std::vector<std::pair<int64_t, uint32_t>> extends;  // each trex: where its track id is, and the id
    for (int64_t o = 8; o + 8 <= length;) {
        const uint32_t l = Be32(p + o);
        const uint32_t t = MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]);
        if (l < 8 || o + int64_t(l) > length)
            break;
        if (t == MKTAG('t', 'r', 'a', 'k') && l >= 17 &&
            MKTAG(p[o + 12], p[o + 13], p[o + 14], p[o + 15]) == MKTAG('t', 'k', 'h', 'd')) {
            const uint8_t* h = p + o + 16;  // the track header's body (its version byte lies within)
            const int64_t idAt = h[0] == 1 ? 20 : 12;
            if (o + 16 + idAt + 4 <= length)
                tracks.push_back(Be32(h + idAt));
        } else if (t == MKTAG('m', 'v', 'e', 'x')) {
            for (int64_t e = o + 8; e + 8 <= o + int64_t(l);) {
                uint32_t el = Be32(p + e);
                const bool extend = MKTAG(p[e + 4], p[e + 5], p[e + 6], p[e + 7]) == MKTAG('t', 'r', 'e', 'x');
                if (extend && el != 32 && e + 32 <= o + int64_t(l)) {
                    patches->push_back({at + e, Be(32, 4)});
                    el = 32;
                }
                if (el < 8 || e + int64_t(el) > o + int64_t(l))
                    break;
                if (extend && el >= 32)
                    extends.push_back({at + e + 12, Be32(p + e + 12)});
                if (extend && el >= 32)
                    (*defaults)[Be32(p + e + 12)] = Be32(p + e + 20);
                e += el;
            }
        }
        o += l;
    }
    // One trex of no track beside one track of no trex: the trex is that
    // track's, its id damaged.
    std::vector<uint32_t> bare;
    for (uint32_t id : tracks) {
        bool found = false;
        for (const auto& x : extends)
            found = found || x.second == id;
        if (!found)
            bare.push_back(id);
    }
    std::vector<std::pair<int64_t, uint32_t>> stray;
    for (const auto& x : extends)
        if (std::find(tracks.begin(), tracks.end(), x.second) == tracks.end())
            stray.push_back(x);
    if (bare.size() == 1 && stray.size() == 1) {
        patches->push_back({stray[0].first, Be(bare[0], 4)});
        (*defaults)[bare[0]] = (*defaults)[stray[0].second];
        defaults->erase(stray[0].second);
    }
}

}  // namespace

std::vector<BytePatch> FindRepairs(const std::string& path, int64_t fileBytes)
{
    if (IsAviFile(path))
        return FindAviRepairs(path, fileBytes);
    std::vector<BytePatch> patches;
    AVIOContext* pb = nullptr;
    // Only fragments are mended: a plain MP4's movie box is not read again.
    if (fileBytes <= 0 || !IsFragmentedMp4(path) || avio_open(&pb, path.c_str(), AVIO_FLAG_READ) < 0)
        return patches;
    // Each file copied after another (a stretch) has its own tracks.
    std::map<uint32_t, uint32_t> defaults;  // a track's frame length from its movie box
    std::map<uint32_t, std::vector<Fragment>> tracks;
    auto repair = [&]() {
        for (auto& track : tracks)
            RepairTrack(track.second, &patches);
        tracks.clear();
        defaults.clear();
    };
    std::vector<uint8_t> box;
    int64_t at = 0;
    uint64_t length = 0;
    uint32_t type = 0;
    for (int n = 0; n < kMostBoxes && BoxAt(pb, at, fileBytes, &length, &type); ++n) {
        if (int64_t(length) > fileBytes - at)
            break;
        if (type == MKTAG('f', 't', 'y', 'p') && at > 0)
            repair();
        const bool movie = type == MKTAG('m', 'o', 'o', 'v'), fragment = type == MKTAG('m', 'o', 'o', 'f');
        if ((movie || fragment) && length <= (uint64_t(4) << 20)) {
            box.resize(size_t(length));
            if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, box.data(), int(length)) != int(length))
                break;
            const uint8_t* p = box.data();
            if (movie)
                ReadMovie(p, int64_t(length), at, &defaults, &patches);
            // The track fragments of a movie fragment.
            for (int64_t o = 8; fragment && o + 8 <= int64_t(length);) {
                const uint32_t l = Be32(p + o);
                const uint32_t t = MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]);
                if (l < 8 || uint64_t(o + l) > length)
                    break;
                if (t == MKTAG('t', 'r', 'a', 'f'))
                    ReadTrackFragment(p + o, l, at + o, defaults, &tracks);
                o += l;
            }
        }
        at += int64_t(length);
    }
    CountRead(pb);
    avio_closep(&pb);
    repair();
    std::sort(patches.begin(), patches.end(), [](const BytePatch& a, const BytePatch& b) { return a.pos < b.pos; });
    return patches;
}

std::vector<int64_t> FindStretches(const std::string& path, const AVFormatContext* ctx, int64_t fileBytes)
{
    const bool mp4 = IsMp4(ctx), ts = IsTs(ctx);
    if ((!mp4 && !ts) || fileBytes <= 0)
        return {};
    AVIOContext* pb = nullptr;
    if (avio_open(&pb, path.c_str(), AVIO_FLAG_READ) < 0)
        return {};
    std::vector<int64_t> starts = mp4 ? Mp4Stretches(pb, fileBytes) : TsStretches(pb, fileBytes);
    CountRead(pb);
    avio_closep(&pb);
    return starts;
}

struct SourceReader::Stretch {
    int64_t start = 0, end = 0;
    AVFormatContext* ctx = nullptr;  // opened when first read
    PatchedFile file;
    std::map<int, int> toMain;    // its stream -> the main one
    std::map<int, int> fromMain;  // the main stream -> its own
    bool failed = false;

    ~Stretch() { Close(); }
    void Close()
    {
        if (ctx)
            avformat_close_input(&ctx);
        file.Close();
    }
};

SourceReader::SourceReader() = default;

SourceReader::~SourceReader()
{
    m_stretches.clear();
}

void SourceReader::Start(const std::string& path, AVFormatContext* whole, const std::vector<int64_t>& starts,
                         int64_t fileBytes, const std::vector<BytePatch>& patches)
{
    m_path = path;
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
    s.failed = true;
    if (OpenDemuxer(&s.ctx, m_path, &s.file, m_patches, s.start, s.end, m_whole->iformat, nullptr) < 0)
        return false;
    // The n-th picture or sound stream of the stretch is the main's n-th.
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        std::vector<int> mains, owns;
        for (unsigned i = 0; i < m_whole->nb_streams; ++i)
            if (m_whole->streams[i]->codecpar->codec_type == type && PictureOrSound(m_whole->streams[i]))
                mains.push_back(int(i));
        for (unsigned i = 0; i < s.ctx->nb_streams; ++i)
            if (s.ctx->streams[i]->codecpar->codec_type == type && PictureOrSound(s.ctx->streams[i]))
                owns.push_back(int(i));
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

const AVCodecParameters* SourceReader::Parameters(int stream) const
{
    if (stream < 0 || unsigned(stream) >= m_whole->nb_streams)
        return nullptr;
    if (m_stretches.empty())
        return m_whole->streams[stream]->codecpar;
    const Stretch& s = *m_stretches[m_current];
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
            if (OpenStretch(m_current))
                av_seek_frame(m_stretches[m_current]->ctx, -1, 0, AVSEEK_FLAG_BYTE);
            continue;
        }
        if (ret < 0)
            return ret;
        auto it = s.toMain.find(pkt->stream_index);
        if (it == s.toMain.end()) {
            av_packet_unref(pkt);
            continue;
        }
        const AVRational from = s.ctx->streams[pkt->stream_index]->time_base;
        const AVRational to = m_whole->streams[it->second]->time_base;
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts = av_rescale_q(pkt->pts, from, to);
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts = av_rescale_q(pkt->dts, from, to);
        if (pkt->duration > 0)
            pkt->duration = av_rescale_q(pkt->duration, from, to);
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
    size_t n = 0;
    while (n + 1 < m_stretches.size() && m_stretches[n + 1]->start <= pos)
        ++n;
    if (!OpenStretch(n))
        return AVERROR(EIO);
    m_current = n;
    AVFormatContext* ctx = m_stretches[n]->ctx;
    if (!(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK))
        return av_seek_frame(ctx, -1, pos - m_stretches[n]->start, AVSEEK_FLAG_BYTE);
    return avformat_seek_file(ctx, -1, INT64_MIN, rawUs, rawUs, 0);
}

int SourceReader::SeekTime(int stream, int64_t us)
{
    if (!m_stretches.empty()) {
        // Time in a file of stretches is the time line's: placed by bytes.
        return SeekPlace(0, 0);
    }
    if (stream >= 0)
        return av_seek_frame(m_whole, stream, av_rescale_q(us, AV_TIME_BASE_Q, m_whole->streams[stream]->time_base),
                             AVSEEK_FLAG_BACKWARD);
    return avformat_seek_file(m_whole, -1, INT64_MIN, us, us, 0);
}
