#include "external/encoderproxy/Mp4Fragments.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Boxes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>

namespace {

std::atomic<int64_t> g_trackFragmentsRead(0);

}  // namespace

int64_t TrackFragmentsRead()
{
    return g_trackFragmentsRead.load();
}

uint32_t TrackFragmentBox::Run::Duration(uint32_t i, uint32_t byDefault) const
{
    return (flags & kRunDuration) ? Be32(table + int64_t(i) * each) : byDefault;
}

uint32_t TrackFragmentBox::Run::Size(uint32_t i, uint32_t byDefault) const
{
    return (flags & kRunSize) ? Be32(table + int64_t(i) * each + ((flags & kRunDuration) ? 4 : 0)) : byDefault;
}

int64_t TrackFragmentBox::Run::DurationAt(uint32_t i) const
{
    return (flags & kRunDuration) ? tableAt + int64_t(i) * each : -1;
}

TrackFragmentBox ReadTrackFragmentBox(const uint8_t* body, int64_t size, int64_t bodyAt)
{
    ++g_trackFragmentsRead;
    TrackFragmentBox t;
    t.whole = t.inOrder = t.fits = true;
    bool first = true;
    for (int64_t o = 0; o + 8 <= size;) {
        const uint32_t length = Be32(body + o);
        const uint32_t type = MKTAG(body[o + 4], body[o + 5], body[o + 6], body[o + 7]);
        if (length < 8 || o + int64_t(length) > size) {
            t.whole = false;
            break;
        }
        const uint8_t* b = body + o + 8;
        const int64_t at = bodyAt + o + 8;
        const int64_t bytes = int64_t(length) - 8;
        if (type == MKTAG('t', 'f', 'h', 'd')) {
            t.inOrder = t.inOrder && first;
            if (bytes >= 8) {
                t.hasHeader = true;
                t.headerAt = at - 8;
                t.flags = Be32(b) & 0xffffff;
                t.track = Be32(b + 4);
                t.trackAt = at + 4;
                int64_t field = 8;
                bool fits = true;
                const auto take = [&](uint32_t flag, int width, bool* has, auto apply) {
                    if (!(t.flags & flag) || !fits)
                        return;
                    if (field + width > bytes) {
                        fits = t.fits = false;
                        return;
                    }
                    *has = true;
                    apply(b + field, at + field);
                    field += width;
                };
                bool description = false;
                take(kTfBaseOffset, 8, &t.hasBase, [&](const uint8_t* v, int64_t) { t.base = Be64(v); });
                take(kTfDescription, 4, &description, [](const uint8_t*, int64_t) {});
                take(kTfDefaultDuration, 4, &t.hasDuration, [&](const uint8_t* v, int64_t where) {
                    t.duration = Be32(v);
                    t.durationAt = where;
                });
                take(kTfDefaultSize, 4, &t.hasSize, [&](const uint8_t* v, int64_t) { t.size = Be32(v); });
                take(kTfDefaultFlags, 4, &t.hasFrameFlags, [&](const uint8_t* v, int64_t) { t.frameFlags = Be32(v); });
            } else {
                t.fits = false;
            }
        } else if (type == MKTAG('t', 'f', 'd', 't')) {
            t.inOrder = t.inOrder && t.hasHeader && !t.hasStart && t.runs.empty();
            // Any version but 0 writes the time in 64 bits, as the demuxer reads it.
            const int width = bytes >= 4 && b[0] != 0 ? 8 : 4;
            if (bytes >= 4 + width && !t.hasStart) {
                t.hasStart = true;
                t.start = width == 8 ? int64_t(Be64(b + 4)) : int64_t(Be32(b + 4));
                t.startAt = at + 4;
                t.startBytes = width;
            } else {
                t.fits = false;
            }
        } else if (type == MKTAG('t', 'r', 'u', 'n')) {
            t.inOrder = t.inOrder && t.hasHeader;
            if (bytes >= 8) {
                TrackFragmentBox::Run r;
                r.at = at;
                r.bytes = bytes;
                r.flags = Be32(b) & 0xffffff;
                r.count = Be32(b + 4);
                int64_t field = 8;
                r.fieldsFit = true;
                if (r.flags & kRunDataOffset) {
                    r.hasOffset = field + 4 <= bytes;
                    r.offset = r.hasOffset ? int32_t(Be32(b + field)) : 0;
                    field += 4;
                }
                if (r.flags & kRunFirstFlags) {
                    r.hasFirstFlags = field + 4 <= bytes;
                    r.firstFlags = r.hasFirstFlags ? Be32(b + field) : 0;
                    field += 4;
                }
                r.fieldsFit = field <= bytes;
                t.fits = t.fits && r.fieldsFit;
                r.each = ((r.flags & kRunDuration) ? 4 : 0) + ((r.flags & kRunSize) ? 4 : 0) +
                         ((r.flags & kRunFlags) ? 4 : 0) + ((r.flags & kRunTimeOffset) ? 4 : 0);
                r.tableAt = at + field;
                r.table = b + std::min(field, bytes);
                if (r.fieldsFit && r.each > 0)
                    r.held = (bytes - field) / r.each;
                t.runs.push_back(r);
            } else {
                t.fits = false;
            }
        } else if (first && !t.hasHeader && length >= 16) {
            t.unnamedHeaderAt = at - 4;
        }
        first = false;
        o += length;
    }
    return t;
}

namespace {

// A movie or fragment box larger than this is no header of a recording.
const uint64_t kMostHeaderBytes = uint64_t(4) << 20;
// Frames listed at most: hours of pictures and sound, with room to spare.
const size_t kMostFrames = 5000000;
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
    bool ReadFragment(const uint8_t* body, int64_t size, int64_t moof, int64_t bodyAt)
    {
        m_moof = moof;
        m_dataEnd = -1;
        m_low = INT64_MAX;
        m_high = -1;
        return Children(body, size, [&](uint32_t type, const uint8_t* b, int64_t bytes, int64_t o) {
            return type != MKTAG('t', 'r', 'a', 'f') || ReadTrackFragment(b, bytes, bodyAt + o);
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
    bool ReadTrackFragment(const uint8_t* body, int64_t size, int64_t bodyAt)
    {
        const TrackFragmentBox t = ReadTrackFragmentBox(body, size, bodyAt);
        // A base past any file is damage.
        if (!t.whole || !t.fits || !t.inOrder || !t.hasHeader || (t.hasBase && t.base >= (uint64_t(1) << 56)))
            return false;
        auto it = defaults.find(t.track);
        Defaults d = it != defaults.end() ? it->second : Defaults();
        if (t.hasDuration)
            d.duration = t.duration;
        if (t.hasSize)
            d.size = t.size;
        if (t.hasFrameFlags)
            d.flags = t.frameFlags;
        // A base given is the MP4's own offset; by default the data of a
        // fragment's first track follows from the fragment box, a later
        // track's from the data before it.
        const int64_t base = t.hasBase                                      ? m_start + int64_t(t.base)
                             : m_dataEnd >= 0 && !(t.flags & kTfBaseIsMoof) ? m_dataEnd
                                                                            : m_moof;
        // A track's fragments follow on, each from where the one before
        // ended: one that does not is damaged, or its clock jumps, and the
        // demuxer's reading of it is the one to trust. One without a start
        // of its own follows on from the track's last.
        const auto before = m_ends.find(t.track);
        if (t.hasStart && before != m_ends.end() && before->second != t.start)
            return false;
        int64_t start = t.hasStart ? t.start : before != m_ends.end() ? before->second : 0;
        m_runEnd = -1;
        for (const TrackFragmentBox::Run& r : t.runs)
            if (!ReadRun(r, t.track, d, base, &start))
                return false;
        m_ends[t.track] = start;
        return true;
    }

    // A run of frames; `*at`: the decode time of its first, moved past its last.
    bool ReadRun(const TrackFragmentBox::Run& r, uint32_t track, const Defaults& d, int64_t base, int64_t* at)
    {
        // A run without an offset follows the run before it in the track
        // fragment; the first begins at the base.
        int64_t pos = r.hasOffset ? base + r.offset : m_runEnd >= 0 ? m_runEnd : base;
        const uint32_t firstFlags = r.hasFirstFlags ? r.firstFlags : d.flags;
        if (r.count > kMostFrames || (r.each > 0 && r.held < int64_t(r.count)) ||
            m_frames->size() + r.count > kMostFrames)
            return false;
        const int64_t first = pos;
        const int flagsAt = ((r.flags & kRunDuration) ? 4 : 0) + ((r.flags & kRunSize) ? 4 : 0);
        for (uint32_t i = 0; i < r.count; ++i) {
            const uint32_t duration = r.Duration(i, d.duration);
            const uint32_t size = r.Size(i, d.size);
            const uint32_t frameFlags = (r.flags & kRunFlags) ? Be32(r.table + int64_t(i) * r.each + flagsAt)
                                        : i == 0              ? firstFlags
                                                              : d.flags;
            m_frames->push_back(FragmentFrame{track, *at, duration, pos, size, !(frameFlags & kNotSync)});
            *at += duration;
            pos += size;
        }
        if (r.count > 0) {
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
            if (StopAsked(interrupt)) {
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
                       : reader.ReadFragment(box.data() + header, int64_t(length) - header, at, at + header);
            held = fragment;
            if (fragment && *firstFragment < 0)
                *firstFragment = at;
            return ok;
        },
        start, &patches);
    CountRead(pb);
    avio_closep(&pb);
    return ok && !frames->empty();
}
