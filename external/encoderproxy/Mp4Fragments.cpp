#include "external/encoderproxy/Mp4Fragments.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Boxes.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

// A movie or fragment box larger than this is no header of a recording.
const uint64_t kMostHeaderBytes = uint64_t(4) << 20;
// Frames listed at most: hours of pictures and sound, with room to spare.
const size_t kMostFrames = 5000000;
// A track fragment header's flags, and a run's.
const uint32_t kBaseOffset = 0x01, kDefaultDuration = 0x08, kDefaultSize = 0x10, kDefaultFlags = 0x20,
               kBaseIsMoof = 0x20000;
const uint32_t kRunDataOffset = 0x01, kRunFirstFlags = 0x04, kRunDuration = 0x100, kRunSize = 0x200, kRunFlags = 0x400,
               kRunTimeOffset = 0x800;
// A frame's flags: not a key frame.
const uint32_t kNotSync = 0x10000;

struct Defaults {
    uint32_t duration = 0, size = 0, flags = 0;
};

// Hands each child box of a box body (`p`, `size` bytes) to `take` (its type,
// body and body's length); false where a child overruns the body.
template <typename Take>
bool Children(const uint8_t* p, int64_t size, Take take)
{
    for (int64_t o = 0; o + 8 <= size;) {
        const uint32_t length = Be32(p + o);
        const uint32_t type = MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]);
        if (length < 8 || o + int64_t(length) > size)
            return false;
        if (!take(type, p + o + 8, int64_t(length) - 8, o + 8))
            return false;
        o += length;
    }
    return true;
}

// Each track's frame defaults from the movie box (mvex/trex).
bool ReadMovieDefaults(const uint8_t* body, int64_t size, std::map<uint32_t, Defaults>* defaults)
{
    return Children(body, size, [&](uint32_t type, const uint8_t* b, int64_t bytes, int64_t) {
        if (type != MKTAG('m', 'v', 'e', 'x'))
            return true;
        return Children(b, bytes, [&](uint32_t t, const uint8_t* e, int64_t n, int64_t) {
            if (t == MKTAG('t', 'r', 'e', 'x') && n >= 24)
                (*defaults)[Be32(e + 4)] = Defaults{Be32(e + 12), Be32(e + 16), Be32(e + 20)};
            return true;
        });
    });
}

class FragmentReader {
public:
    FragmentReader(int64_t start, std::vector<FragmentFrame>* frames) : m_start(start), m_frames(frames) {}
    std::map<uint32_t, Defaults> defaults;

    // A movie fragment box's body at file offset `moof` (the box's start).
    bool ReadFragment(const uint8_t* body, int64_t size, int64_t moof)
    {
        m_moof = moof;
        m_dataEnd = -1;
        m_low = INT64_MAX;
        m_high = -1;
        return Children(body, size, [&](uint32_t type, const uint8_t* b, int64_t bytes, int64_t) {
            return type != MKTAG('t', 'r', 'a', 'f') || ReadTrackFragment(b, bytes);
        });
    }

    // Whether the frames of the fragment read last fill the media box at
    // `at` of `length` bytes, as each writer lays them: where a header is
    // damaged, its frames are not where it says, and the demuxer reads them
    // otherwise.
    bool DataFills(int64_t at, int64_t length) const
    {
        return m_high < 0 || ((m_low == at + 8 || m_low == at + 16) && m_high == at + length);
    }

private:
    bool ReadTrackFragment(const uint8_t* body, int64_t size)
    {
        uint32_t track = 0, tfhdFlags = 0;
        bool haveTrack = false, haveStart = false;
        Defaults d;
        int64_t base = 0, start = 0;
        m_runEnd = -1;
        // The header and the start come before the runs they govern.
        bool ok = Children(body, size, [&](uint32_t type, const uint8_t* b, int64_t bytes, int64_t) {
            if (type == MKTAG('t', 'f', 'h', 'd')) {
                if (bytes < 8)
                    return false;
                tfhdFlags = Be32(b) & 0xffffff;
                track = Be32(b + 4);
                haveTrack = true;
                auto it = defaults.find(track);
                d = it != defaults.end() ? it->second : Defaults();
                int64_t field = 8;
                const auto take = [&](uint32_t flag, int width, auto apply) {
                    if (!(tfhdFlags & flag))
                        return true;
                    if (field + width > bytes)
                        return false;
                    apply(b + field);
                    field += width;
                    return true;
                };
                // A base given is the MP4's own offset; by default the data
                // of a fragment's first track follows from the fragment box,
                // a later track's from the data before it.
                base = m_dataEnd >= 0 && !(tfhdFlags & kBaseIsMoof) ? m_dataEnd : m_moof;
                // (An offset past any file is damage.)
                bool placed = true;
                return take(kBaseOffset, 8,
                            [&](const uint8_t* v) {
                                placed = Be64(v) < (uint64_t(1) << 56);
                                base = placed ? m_start + int64_t(Be64(v)) : 0;
                            }) &&
                       placed && take(0x02, 4, [](const uint8_t*) {}) &&
                       take(kDefaultDuration, 4, [&](const uint8_t* v) { d.duration = Be32(v); }) &&
                       take(kDefaultSize, 4, [&](const uint8_t* v) { d.size = Be32(v); }) &&
                       take(kDefaultFlags, 4, [&](const uint8_t* v) { d.flags = Be32(v); });
            }
            if (type == MKTAG('t', 'f', 'd', 't')) {
                // Any version but 0 writes the time in 64 bits.
                if (!haveTrack || bytes < 8 || (b[0] != 0 && bytes < 12))
                    return false;
                start = b[0] != 0 ? int64_t(Be64(b + 4)) : int64_t(Be32(b + 4));
                haveStart = true;
                // A track's fragments follow on, each from where the one
                // before ended: one that does not is damaged, or its clock
                // jumps, and the demuxer's reading of it is the one to trust.
                const auto before = m_ends.find(track);
                return before == m_ends.end() || before->second == start;
            }
            if (type == MKTAG('t', 'r', 'u', 'n')) {
                if (!haveTrack || bytes < 8)
                    return false;
                if (!haveStart) {
                    // No start of its own: it follows on from the track's last.
                    start = m_ends[track];
                    haveStart = true;
                }
                return ReadRun(b, bytes, track, d, base, &start);
            }
            return true;
        });
        if (ok && haveTrack)
            m_ends[track] = start;
        return ok;
    }

    // A run of frames; `*at`: the decode time of its first, moved past its last.
    bool ReadRun(const uint8_t* b, int64_t bytes, uint32_t track, const Defaults& d, int64_t base, int64_t* at)
    {
        const uint32_t flags = Be32(b) & 0xffffff;
        const uint32_t count = Be32(b + 4);
        int64_t field = 8;
        // A run without an offset follows the run before it in the track
        // fragment; the first begins at the base.
        int64_t pos = m_runEnd >= 0 ? m_runEnd : base;
        if (flags & kRunDataOffset) {
            if (field + 4 > bytes)
                return false;
            pos = base + int32_t(Be32(b + field));
            field += 4;
        }
        uint32_t firstFlags = d.flags;
        if (flags & kRunFirstFlags) {
            if (field + 4 > bytes)
                return false;
            firstFlags = Be32(b + field);
            field += 4;
        }
        const int each = ((flags & kRunDuration) ? 4 : 0) + ((flags & kRunSize) ? 4 : 0) +
                         ((flags & kRunFlags) ? 4 : 0) + ((flags & kRunTimeOffset) ? 4 : 0);
        if (count > kMostFrames || field + int64_t(count) * each > bytes || m_frames->size() + count > kMostFrames)
            return false;
        const int64_t first = pos;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* v = b + field + int64_t(i) * each;
            const uint32_t duration = (flags & kRunDuration) ? Be32(v) : d.duration;
            v += (flags & kRunDuration) ? 4 : 0;
            const uint32_t size = (flags & kRunSize) ? Be32(v) : d.size;
            v += (flags & kRunSize) ? 4 : 0;
            const uint32_t frameFlags = (flags & kRunFlags) ? Be32(v) : i == 0 ? firstFlags : d.flags;
            m_frames->push_back(FragmentFrame{track, *at, duration, pos, size, !(frameFlags & kNotSync)});
            *at += duration;
            pos += size;
        }
        if (count > 0) {
            m_low = std::min(m_low, first);
            m_high = std::max(m_high, pos);
        }
        m_runEnd = m_dataEnd = pos;
        return true;
    }

    int64_t m_start;
    std::vector<FragmentFrame>* m_frames;
    std::map<uint32_t, int64_t> m_ends;  // each track's decode time after its last frame so far
    int64_t m_moof = 0;
    int64_t m_dataEnd = -1;          // after the data of the fragment's last run so far
    int64_t m_runEnd = -1;           // after the data of the track fragment's last run so far
    int64_t m_low = 0, m_high = -1;  // the span of the fragment's frames
};

}  // namespace

bool ListFragmentFrames(const std::string& path, int64_t start, int64_t end, const std::vector<BytePatch>& patches,
                        std::vector<FragmentFrame>* frames, int64_t* firstFragment, const AVIOInterruptCB* interrupt)
{
    frames->clear();
    *firstFragment = -1;
    AVIOContext* pb = nullptr;
    if (start < 0 || end <= start || OpenForWalk(&pb, path) < 0)
        return false;
    FragmentReader reader(start, frames);
    std::vector<uint8_t> box;
    bool ok = true, held = false;
    WalkBoxes(
        pb, end, kMostBoxes,
        [&](int64_t at, uint64_t length, uint32_t type) {
            if (interrupt && interrupt->callback && interrupt->callback(interrupt->opaque)) {
                ok = false;
                return false;
            }
            // A fragment's frames lie in the media box that follows it.
            if (held) {
                held = false;
                if (type != MKTAG('m', 'd', 'a', 't') || !reader.DataFills(at, int64_t(length))) {
                    ok = false;
                    return false;
                }
            }
            const bool movie = type == MKTAG('m', 'o', 'o', 'v'), fragment = type == MKTAG('m', 'o', 'o', 'f');
            if (!movie && !fragment)
                return true;
            // A download cut off inside its last fragment's header: the
            // fragments before it are what there is.
            if (int64_t(length) > end - at)
                return false;
            if (length > kMostHeaderBytes) {
                ok = false;
                return false;
            }
            box.resize(size_t(length));
            if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, box.data(), int(length)) != int(length)) {
                ok = false;
                return false;
            }
            // The header as the demuxer reads it: through the mends.
            for (const BytePatch& patch : patches)
                for (size_t i = 0; i < patch.bytes.size(); ++i)
                    if (patch.pos + int64_t(i) >= at && patch.pos + int64_t(i) < at + int64_t(length))
                        box[size_t(patch.pos + int64_t(i) - at)] = patch.bytes[i];
            const int64_t header = length > 0xffffffffu || Be32(box.data()) == 1 ? 16 : 8;
            ok = movie ? ReadMovieDefaults(box.data() + header, int64_t(length) - header, &reader.defaults)
                       : reader.ReadFragment(box.data() + header, int64_t(length) - header, at);
            held = fragment;
            if (fragment && *firstFragment < 0)
                *firstFragment = at;
            return ok;
        },
        start);
    CountRead(pb);
    avio_closep(&pb);
    return ok && !frames->empty();
}
