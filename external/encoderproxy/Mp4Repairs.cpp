#include "external/encoderproxy/Mp4Repairs.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/Mp4Fragments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <set>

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

std::vector<uint8_t> Be(uint64_t value, int bytes)
{
    std::vector<uint8_t> out(static_cast<size_t>(bytes));
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[size_t(i)] = uint8_t(value & 0xff);
    return out;
}

// A run of frames that each take the fragment header's size: how many its
// count says (written at `countAt`), and that size.
struct DefaultRun {
    int64_t countAt = -1;
    uint32_t count = 0, size = 0;
};

// Takes a track fragment box read by ReadTrackFragmentBox. A run that
// counts more frames than its box lists is mended to the count it lists:
// the demuxer makes room for every frame counted before it reads one (a
// damaged count took gigabytes), then reads the boxes after it as frames.
// Runs of frames of the header's size are added to `runs`.
void TakeTrackFragment(const TrackFragmentBox& t, const std::map<uint32_t, uint32_t>& defaults,
                       std::map<uint32_t, std::vector<Fragment>>* tracks, std::vector<BytePatch>* patches,
                       std::vector<DefaultRun>* runs)
{
    if (!t.whole)
        return;
    Fragment f;
    auto it = defaults.find(t.track);
    const uint32_t defaultLength = t.hasDuration ? t.duration : it != defaults.end() ? it->second : 0;
    const uint32_t defaultSize = t.hasSize ? t.size : 0;
    std::vector<std::pair<int64_t, uint32_t>> own;
    bool allOwn = true;
    for (const TrackFragmentBox::Run& r : t.runs) {
        if (!r.fieldsFit)
            return;
        uint32_t count = r.count;
        if (r.each > 0 && r.held < int64_t(count)) {
            count = uint32_t(r.held);
            patches->push_back({r.at + 4, Be(count, 4)});
        }
        if (!(r.flags & kRunSize))
            runs->push_back(DefaultRun{r.at + 4, count, defaultSize});
        if (count > 1000000)
            return;
        f.count += count;
        for (uint32_t i = 0; i < count; ++i)
            own.push_back({r.DurationAt(i), r.Duration(i, 0)});
        allOwn = allOwn && (r.flags & kRunDuration);
    }
    if (!t.hasHeader || f.count == 0 || !t.hasStart)
        return;
    f.start = t.start;
    f.startAt = t.startAt;
    f.startBytes = t.startBytes;
    for (auto& frame : own) {
        if (frame.first < 0)
            frame.second = defaultLength;
        f.length += frame.second;
    }
    if (!allOwn) {
        f.defaultAt = t.hasDuration ? t.durationAt : -1;
        f.defaultLength = defaultLength;
    }
    for (const auto& frame : own)
        if (frame.first >= 0)
            f.lengths.push_back(frame);
    (*tracks)[t.track].push_back(f);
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
        // The first and the last fragment have one neighbour: a start that
        // breaks with it, where the two fragments beyond agree with each
        // other, is damaged (a first fragment of sound stamped hours on left
        // its frames after the rest). Not where it leaves a gap of a few
        // fragments on the far side: a fragment between may be unreadable.
        const bool first = k == 0, last = k + 1 == frags.size() && k >= 2;
        if ((first || last) && frags.size() >= 3 && f.startAt >= 0) {
            const Fragment& near = frags[first ? 1 : k - 1];
            const Fragment& beyond = frags[first ? 2 : k - 2];
            const bool agree =
                first ? near.start + near.length == beyond.start : beyond.start + beyond.length == near.start;
            const int64_t due = first ? near.start - f.length : near.start + near.length;
            const int64_t gap = first ? due - f.start : f.start - due;
            const int64_t few = 4 * std::max({f.length, near.length, beyond.length});
            if (agree && gap != 0 && (gap < 0 || gap > few) && due >= 0 &&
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

// A sample table of a movie box whose entry count says more than its box
// holds is mended to what it holds: the demuxer refuses a count past what it
// can make room for, and with it the whole movie (a fragmented file's second
// part went unread for one damaged byte of an empty table), and reads the
// boxes after a smaller one as entries. A table's entries have one size each
// kind; a frame-size table with one size for every frame lists none.
void MendTableCounts(const uint8_t* p, int64_t from, int64_t to, int64_t at, std::vector<BytePatch>* patches)
{
    for (int64_t o = from; o + 8 <= to;) {
        const uint32_t l = Be32(p + o);
        const uint32_t t = MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]);
        if (l < 8 || o + int64_t(l) > to)
            break;
        int64_t entry = 0, countAt = o + 12;
        if (t == MKTAG('s', 't', 't', 's') || t == MKTAG('c', 't', 't', 's') || t == MKTAG('c', 'o', '6', '4'))
            entry = 8;
        else if (t == MKTAG('s', 't', 's', 'c'))
            entry = 12;
        else if (t == MKTAG('s', 't', 'c', 'o') || t == MKTAG('s', 't', 's', 's'))
            entry = 4;
        else if (t == MKTAG('s', 't', 's', 'z') && l >= 20 && Be32(p + o + 12) == 0) {
            entry = 4;
            countAt = o + 16;  // after the one size
        }
        if (entry > 0 && countAt + 4 <= o + int64_t(l)) {
            const int64_t held = (o + int64_t(l) - countAt - 4) / entry;
            if (int64_t(Be32(p + countAt)) > held)
                patches->push_back({at + countAt, Be(uint64_t(held), 4)});
        } else if (t == MKTAG('t', 'r', 'a', 'k') || t == MKTAG('m', 'd', 'i', 'a') || t == MKTAG('m', 'i', 'n', 'f') ||
                   t == MKTAG('s', 't', 'b', 'l')) {
            MendTableCounts(p, o + 8, o + int64_t(l), at, patches);
        }
        o += l;
    }
}

// A child box of `type` in a box body (`p` from `from` to `to`): its
// start, or -1.
int64_t ChildAt(const uint8_t* p, int64_t from, int64_t to, uint32_t type)
{
    for (int64_t o = from; o + 8 <= to;) {
        const uint32_t l = Be32(p + o);
        if (l < 8 || o + int64_t(l) > to)
            return -1;
        if (MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]) == type)
            return o;
        o += l;
    }
    return -1;
}

// What the movie box of a fragmented MP4 says of its tracks.
struct Movie {
    struct Track {
        uint32_t id = 0;
        int64_t idAt = -1;         // in the file
        int64_t timescaleAt = -1;  // the media header's, in the file
        uint32_t timescale = 0;
        uint32_t soundRate = 0;  // a sound track's sample rate (its first sample description); 0: none
        bool picture = false;
        int64_t listed = 0;  // what the frames the movie box lists last, in the time scale
    };
    std::vector<Track> tracks;
    std::vector<std::pair<int64_t, uint32_t>> extends;  // each trex: where its track id is, and the id
    std::vector<std::pair<int64_t, int64_t>> unnamed;  // a box of a trex's size and another name: where, and its offset
    std::map<uint32_t, uint32_t> defaults;             // each trex's frame length
    std::vector<uint8_t> bytes;                        // the box, for the unnamed trex
    double stated = 0;                                 // the movie's length in seconds (mvhd, else mehd); 0: none given
};

// What the frames a time-to-frame table (stts) lists last, in ticks; 0
// where the table does not fit its box.
int64_t ListedTicks(const uint8_t* p, int64_t stts)
{
    const int64_t end = stts + int64_t(Be32(p + stts));
    if (stts + 16 > end)
        return 0;
    const uint32_t entries = Be32(p + stts + 12);
    if (int64_t(entries) * 8 > end - stts - 16)
        return 0;
    // Damaged counts may add up past what 64 bits hold: such a table tells nothing.
    const uint64_t kMost = uint64_t(1) << 62;
    uint64_t ticks = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        ticks += std::min(kMost, uint64_t(Be32(p + stts + 16 + 8 * i)) * Be32(p + stts + 20 + 8 * i));
        if (ticks >= kMost)
            return 0;
    }
    return int64_t(ticks);
}

// A track box's id, its media's time scale and a sound's sample rate.
Movie::Track ReadTrack(const uint8_t* p, int64_t from, int64_t to, int64_t at, std::vector<BytePatch>* patches)
{
    Movie::Track t;
    int64_t tkhd = ChildAt(p, from, to, MKTAG('t', 'k', 'h', 'd'));
    // A track's first box, of a track header's size (version 0's or 1's)
    // and another name: its header, the name damaged (the demuxer reads the
    // track with no id, and its fragments as no track's).
    if (tkhd < 0 && from + 8 <= to && p[from + 8] <= 1 && Be32(p + from) == (p[from + 8] == 1 ? 104u : 92u) &&
        from + int64_t(Be32(p + from)) <= to) {
        tkhd = from;
        patches->push_back({at + from + 4, {'t', 'k', 'h', 'd'}});
    }
    if (tkhd >= 0) {
        // Its version byte lies first in its body; a 1 writes its times in 64 bits.
        const int64_t idAt = tkhd + 8 + (p[tkhd + 8] == 1 ? 20 : 12);
        if (idAt + 4 <= tkhd + int64_t(Be32(p + tkhd))) {
            t.id = Be32(p + idAt);
            t.idAt = at + idAt;
        }
    }
    const int64_t mdia = ChildAt(p, from, to, MKTAG('m', 'd', 'i', 'a'));
    if (mdia < 0)
        return t;
    const int64_t mdiaEnd = mdia + int64_t(Be32(p + mdia));
    const int64_t mdhd = ChildAt(p, mdia + 8, mdiaEnd, MKTAG('m', 'd', 'h', 'd'));
    if (mdhd >= 0) {
        // A version no header is written in, where the box is of version
        // 0's size: the demuxer refuses the whole movie for it.
        if (p[mdhd + 8] > 1 && Be32(p + mdhd) == 32)
            patches->push_back({at + mdhd + 8, {0}});
        const int64_t scaleAt = mdhd + 8 + (p[mdhd + 8] == 1 ? 20 : 12);
        if (scaleAt + 4 <= mdhd + int64_t(Be32(p + mdhd))) {
            t.timescale = Be32(p + scaleAt);
            t.timescaleAt = at + scaleAt;
        }
    }
    const int64_t hdlr = ChildAt(p, mdia + 8, mdiaEnd, MKTAG('h', 'd', 'l', 'r'));
    const uint32_t kind =
        hdlr < 0 || Be32(p + hdlr) < 20 ? 0 : MKTAG(p[hdlr + 16], p[hdlr + 17], p[hdlr + 18], p[hdlr + 19]);
    t.picture = kind == MKTAG('v', 'i', 'd', 'e');
    int64_t stbl = ChildAt(p, mdia + 8, mdiaEnd, MKTAG('m', 'i', 'n', 'f'));
    stbl = stbl < 0 ? -1 : ChildAt(p, stbl + 8, stbl + int64_t(Be32(p + stbl)), MKTAG('s', 't', 'b', 'l'));
    const int64_t stts =
        stbl < 0 ? -1 : ChildAt(p, stbl + 8, stbl + int64_t(Be32(p + stbl)), MKTAG('s', 't', 't', 's'));
    if (stts >= 0)
        t.listed = ListedTicks(p, stts);
    if (kind != MKTAG('s', 'o', 'u', 'n'))
        return t;
    const int64_t box = stbl < 0 ? -1 : ChildAt(p, stbl + 8, stbl + int64_t(Be32(p + stbl)), MKTAG('s', 't', 's', 'd'));
    // The first sample description, after the table's version, flags and
    // count: its rate lies in the upper half of a 16.16 number, 24 bytes
    // into its body.
    if (box >= 0 && Be32(p + box) >= 16 + 36 && Be32(p + box + 16) >= 36)
        t.soundRate = Be16(p + box + 16 + 32);
    return t;
}

// The movie box of a fragmented MP4: its tracks, their fragments' defaults
// (trex), and the mends of a damaged trex's size, which is always 32.
Movie ReadMovie(const uint8_t* p, int64_t length, int64_t at, std::vector<BytePatch>* patches)
{
    Movie movie;
    movie.bytes.assign(p, p + length);
    uint32_t movieScale = 0;  // the mvhd's, for the mehd's length
    for (int64_t o = 8; o + 8 <= length;) {
        const uint32_t l = Be32(p + o);
        const uint32_t t = MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]);
        if (l < 8 || o + int64_t(l) > length)
            break;
        if (t == MKTAG('m', 'v', 'h', 'd') && l >= 8 + 32) {
            // Its version byte first; a 1 writes its times in 64 bits.
            const bool wide = p[o + 8] == 1;
            movieScale = Be32(p + o + 8 + (wide ? 20 : 12));
            const uint64_t lasts = wide ? Be64(p + o + 8 + 24) : Be32(p + o + 8 + 16);
            if (movieScale > 0 && lasts > 0 && lasts != (wide ? UINT64_MAX : UINT32_MAX))
                movie.stated = double(lasts) / movieScale;
        } else if (t == MKTAG('t', 'r', 'a', 'k')) {
            const Movie::Track track = ReadTrack(p, o + 8, o + int64_t(l), at, patches);
            if (track.idAt >= 0)
                movie.tracks.push_back(track);
            MendTableCounts(p, o + 8, o + int64_t(l), at, patches);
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
                if (!extend && el == 32 && MKTAG(p[e + 4], p[e + 5], p[e + 6], p[e + 7]) != MKTAG('m', 'e', 'h', 'd'))
                    movie.unnamed.push_back({at + e + 4, e});
                if (MKTAG(p[e + 4], p[e + 5], p[e + 6], p[e + 7]) == MKTAG('m', 'e', 'h', 'd') && el >= 16 &&
                    movie.stated == 0 && movieScale > 0) {
                    const uint64_t lasts = p[e + 8] == 1 && el >= 20 ? Be64(p + e + 12) : Be32(p + e + 12);
                    movie.stated = double(lasts) / movieScale;
                }
                if (extend && el >= 32) {
                    movie.extends.push_back({at + e + 12, Be32(p + e + 12)});
                    movie.defaults[Be32(p + e + 12)] = Be32(p + e + 20);
                }
                e += el;
            }
        }
        o += l;
    }
    return movie;
}

// A movie fragment box read whole, kept until its stretch's tracks are
// known, and the media box after it.
struct StoredFragment {
    int64_t at = 0;
    std::vector<uint8_t> bytes;
    int64_t header = 8;
    uint64_t mediaLength = 0;  // 0: no media box follows
};

// The track fragments of a movie fragment, read from its bytes as they stand.
std::vector<TrackFragmentBox> ReadTrackFragments(const StoredFragment& f)
{
    std::vector<TrackFragmentBox> out;
    const uint8_t* p = f.bytes.data();
    const int64_t length = int64_t(f.bytes.size());
    for (int64_t o = f.header; o + 8 <= length;) {
        const uint32_t l = Be32(p + o);
        if (l < 8 || o + int64_t(l) > length)
            break;
        if (MKTAG(p[o + 4], p[o + 5], p[o + 6], p[o + 7]) == MKTAG('t', 'r', 'a', 'f'))
            out.push_back(ReadTrackFragmentBox(p + o + 8, int64_t(l) - 8, f.at + o + 8));
        o += l;
    }
    return out;
}

// One MP4 of a file (a stretch): its movie box and fragments, mended once
// all are read, since the fragments tell which of the movie's numbers is
// damaged and the movie which of a fragment's.
class StretchMender {
public:
    explicit StretchMender(std::vector<BytePatch>* patches) : m_patches(patches) {}

    void TakeMovie(const uint8_t* p, int64_t length, int64_t at) { m_movie = ReadMovie(p, length, at, m_patches); }
    StoredFragment* TakeFragment(int64_t at, const uint8_t* p, int64_t length)
    {
        m_fragments.push_back(StoredFragment{at, std::vector<uint8_t>(p, p + length), Be32(p) == 1 ? 16 : 8, 0});
        return &m_fragments.back();
    }

    void Mend()
    {
        MendTrackIds();
        MendRunFlags();
        std::map<uint32_t, std::vector<Fragment>> tracks;
        for (const StoredFragment& f : m_fragments) {
            std::vector<DefaultRun> runs;
            for (const TrackFragmentBox& t : ReadTrackFragments(f))
                TakeTrackFragment(t, m_movie.defaults, &tracks, m_patches, &runs);
            // A fragment's one run of frames of its header's size fills the
            // media box after it: a count that says more is mended to what
            // that box holds.
            const uint64_t length = f.mediaLength;
            if (runs.size() == 1 && runs[0].size > 0 && length > 8 && length <= (uint64_t(1) << 32)) {
                const uint64_t held = (length - 8) / runs[0].size;
                if (runs[0].count > held && (length - 8) % runs[0].size == 0)
                    m_patches->push_back({runs[0].countAt, Be(held, 4)});
            }
        }
        for (auto& track : tracks)
            RepairTrack(track.second, m_patches);
        MendSoundTimescales(tracks);
        MendPictureTimescales(tracks);
        m_fragments.clear();
        m_movie = Movie();
    }

private:
    // A mend, laid over the bytes kept too, so that what is read after it
    // reads it mended.
    void Patch(int64_t pos, const std::vector<uint8_t>& bytes)
    {
        m_patches->push_back({pos, bytes});
        for (StoredFragment& f : m_fragments)
            for (size_t i = 0; i < bytes.size(); ++i)
                if (pos + int64_t(i) >= f.at && pos + int64_t(i) < f.at + int64_t(f.bytes.size()))
                    f.bytes[size_t(pos + int64_t(i) - f.at)] = bytes[i];
    }

    // The ids that tie a track (tkhd), its fragments' defaults (trex) and
    // its fragments (tfhd) together, where one of them is damaged. The
    // fragments are many and agree with each other: they say which id the
    // track carries, not the other way round.
    void MendTrackIds()
    {
        Movie& m = m_movie;
        // How many fragments carry each track id.
        std::map<uint32_t, size_t> carried;
        for (const StoredFragment& f : m_fragments)
            for (const TrackFragmentBox& t : ReadTrackFragments(f))
                if (t.hasHeader)
                    ++carried[t.track];
        const auto hasExtend = [&](uint32_t id) {
            for (const auto& x : m.extends)
                if (x.second == id)
                    return true;
            return false;
        };
        std::vector<uint32_t> bare;  // tracks of no trex
        for (const Movie::Track& t : m.tracks)
            if (!hasExtend(t.id))
                bare.push_back(t.id);
        // A box of a trex's size and another name, of a track of no trex:
        // that track's trex, its name damaged (the demuxer drops the
        // track's fragment headers without it).
        for (const auto& u : m.unnamed) {
            const uint32_t id = Be32(m.bytes.data() + u.second + 12);
            const auto it = std::find(bare.begin(), bare.end(), id);
            if (it == bare.end())
                continue;
            Patch(u.first, {'t', 'r', 'e', 'x'});
            m.defaults[id] = Be32(m.bytes.data() + u.second + 20);
            m.extends.push_back({u.first + 8, id});
            bare.erase(it);
        }
        std::vector<std::pair<int64_t, uint32_t>> stray;  // trexes of no track
        for (const auto& x : m.extends) {
            bool found = false;
            for (const Movie::Track& t : m.tracks)
                found = found || t.id == x.second;
            if (!found)
                stray.push_back(x);
        }
        // One track of no trex beside one trex of no track: one of the two
        // ids is damaged. Where the fragments carry the trex's and not the
        // track's, the track's is; else the trex's.
        if (bare.size() == 1 && stray.size() == 1) {
            const uint32_t id = bare[0], other = stray[0].second;
            if (carried.count(other) && !carried.count(id)) {
                for (Movie::Track& t : m.tracks)
                    if (t.id == id) {
                        Patch(t.idAt, Be(other, 4));
                        t.id = other;
                    }
            } else {
                Patch(stray[0].first, Be(id, 4));
                m.defaults[id] = m.defaults[other];
                m.defaults.erase(other);
            }
        }
        MendFragmentHeaders();
    }

    // A track fragment whose header's name or track id is damaged, in a
    // fragment that lacks one of the tracks every other fragment carries:
    // it is that track's (the demuxer would drop its frames, or read them
    // as another track's).
    void MendFragmentHeaders()
    {
        std::set<uint32_t> known;
        for (const Movie::Track& t : m_movie.tracks)
            known.insert(t.id);
        if (known.empty() || m_fragments.size() < 3)
            return;
        std::map<uint32_t, size_t> carried;
        for (const StoredFragment& f : m_fragments)
            for (const TrackFragmentBox& t : ReadTrackFragments(f))
                if (t.hasHeader && known.count(t.track))
                    ++carried[t.track];
        for (StoredFragment& f : m_fragments) {
            std::vector<TrackFragmentBox> trafs = ReadTrackFragments(f);
            std::set<uint32_t> here;
            std::vector<const TrackFragmentBox*> lost;
            for (const TrackFragmentBox& t : trafs) {
                if (t.hasHeader && known.count(t.track))
                    here.insert(t.track);
                else if (t.whole && (t.hasHeader || t.unnamedHeaderAt >= 0))
                    lost.push_back(&t);
            }
            // The tracks every other fragment carries that this one lacks.
            std::vector<uint32_t> missing;
            for (const auto& c : carried)
                if (c.second + 1 >= m_fragments.size() && !here.count(c.first))
                    missing.push_back(c.first);
            if (lost.size() != 1 || missing.size() != 1)
                continue;
            const TrackFragmentBox& t = *lost[0];
            if (!t.hasHeader)
                Patch(t.unnamedHeaderAt, {'t', 'f', 'h', 'd'});
            const TrackFragmentBox named = t.hasHeader ? t : ReadTrackFragments(f)[size_t(lost[0] - trafs.data())];
            if (named.hasHeader && named.track != missing[0])
                Patch(named.trackAt, Be(missing[0], 4));
        }
    }

    // A run whose flags name fields that do not fill its box exactly, or
    // flags no run carries, is damaged: where the track's other runs agree
    // on flags that fill it exactly, it carries theirs (the demuxer would
    // read its table as other fields, or none).
    void MendRunFlags()
    {
        const auto laidOut = [](const TrackFragmentBox::Run& r, uint32_t flags) {
            const int64_t field = 8 + ((flags & kRunDataOffset) ? 4 : 0) + ((flags & kRunFirstFlags) ? 4 : 0);
            const int64_t each = ((flags & kRunDuration) ? 4 : 0) + ((flags & kRunSize) ? 4 : 0) +
                                 ((flags & kRunFlags) ? 4 : 0) + ((flags & kRunTimeOffset) ? 4 : 0);
            return !(flags & ~kRunKnownFlags) && field + int64_t(r.count) * each == r.bytes;
        };
        std::map<uint32_t, std::map<uint32_t, size_t>> usual;  // each track's runs' flags, and how many carry them
        for (const StoredFragment& f : m_fragments)
            for (const TrackFragmentBox& t : ReadTrackFragments(f))
                for (const TrackFragmentBox::Run& r : t.runs)
                    if (t.hasHeader && laidOut(r, r.flags))
                        ++usual[t.track][r.flags];
        for (const StoredFragment& f : m_fragments) {
            for (const TrackFragmentBox& t : ReadTrackFragments(f)) {
                if (!t.hasHeader)
                    continue;
                for (const TrackFragmentBox::Run& r : t.runs) {
                    if (laidOut(r, r.flags))
                        continue;
                    // Flags of the track's other runs: one set that fits it, of two runs or more.
                    size_t others = 0;
                    std::vector<uint32_t> fitting;
                    for (const auto& u : usual[t.track]) {
                        others += u.second;
                        if (laidOut(r, u.first))
                            fitting.push_back(u.first);
                    }
                    if (others >= 2 && fitting.size() == 1)
                        Patch(r.at + 1, Be(fitting[0], 3));
                }
            }
        }
    }

    // A sound track whose frames last as many ticks as its codec's frames
    // hold samples (1024 for AAC), whose time scale is not its sample rate:
    // its time scale is damaged (one byte of it stretched 4 s of sound over
    // minutes), and its frames are read at the sample rate.
    void MendSoundTimescales(const std::map<uint32_t, std::vector<Fragment>>& tracks)
    {
        for (Movie::Track& t : m_movie.tracks) {
            const auto it = tracks.find(t.id);
            if (t.soundRate == 0 || t.timescale == t.soundRate || t.timescaleAt < 0 || it == tracks.end())
                continue;
            std::vector<int64_t> perFrame;
            for (const Fragment& f : it->second)
                if (f.count > 0 && f.length % f.count == 0)
                    perFrame.push_back(f.length / f.count);
            const int64_t each = Median(perFrame);
            if (perFrame.size() >= 2 && (each == 1024 || each == 960 || each == 1152 || each == 2048)) {
                Patch(t.timescaleAt, Be(t.soundRate, 4));
                t.timescale = t.soundRate;
            }
        }
    }

    // A picture track's time scale, one byte of it damaged (a 4 s recording
    // listed over minutes). Plainly damaged where its frames last more than
    // twice or less than half what the sound (its scale checked above) or
    // the movie's stated length say. The mend differs from it in one byte,
    // puts the picture within a few per cent of the sound (else of the
    // stated length), and among those gives the frames a standard rate, or
    // the nearest; where none fits the file is read as it is.
    void MendPictureTimescales(const std::map<uint32_t, std::vector<Fragment>>& tracks)
    {
        const auto ticks = [&](const Movie::Track& t) {
            int64_t sum = t.listed;
            const auto it = tracks.find(t.id);
            if (it != tracks.end())
                for (const Fragment& f : it->second)
                    sum += f.length;
            return sum;
        };
        // Whether a track's fragments follow each other with no gap: one
        // that went unread (its header damaged) leaves its track short of
        // the others for reasons no time scale explains.
        const auto unbroken = [&](uint32_t id) {
            const auto it = tracks.find(id);
            if (it == tracks.end())
                return true;
            for (size_t k = 1; k < it->second.size(); ++k)
                if (it->second[k].start != it->second[k - 1].start + it->second[k - 1].length)
                    return false;
            return true;
        };
        const auto fragments = [&](uint32_t id) {
            const auto it = tracks.find(id);
            return it == tracks.end() ? size_t(0) : it->second.size();
        };
        double sound = 0;  // the longest sound track's length, in seconds
        size_t soundFragments = 0;
        bool soundWhole = true;
        for (const Movie::Track& t : m_movie.tracks)
            if (t.soundRate > 0 && t.timescale == t.soundRate && double(ticks(t)) / t.timescale > sound) {
                sound = double(ticks(t)) / t.timescale;
                soundFragments = fragments(t.id);
                soundWhole = unbroken(t.id);
            }
        const double reference = sound > 0 ? sound : m_movie.stated;
        if (reference <= 0)
            return;
        // Off by more than twice from a length given (0: none).
        const auto far = [](double a, double b) { return b <= 0 || a > 2 * b || 2 * a < b; };
        static const double kRates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 48, 50, 60000.0 / 1001, 60};
        for (Movie::Track& t : m_movie.tracks) {
            const auto it = tracks.find(t.id);
            if (!t.picture || t.timescaleAt < 0 || it == tracks.end())
                continue;
            const int64_t lasts = ticks(t);
            if (lasts <= 0 || !unbroken(t.id) || (sound > 0 && (!soundWhole || soundFragments != it->second.size())))
                continue;
            // A zero scale lasts forever.
            const double seconds = t.timescale > 0 ? double(lasts) / t.timescale : 1e300;
            // A length it agrees with, of either, leaves it be.
            if (!far(seconds, sound) || !far(seconds, m_movie.stated))
                continue;
            std::vector<int64_t> perFrame;
            for (const Fragment& f : it->second)
                if (f.count > 0)
                    perFrame.push_back(f.length / f.count);
            const int64_t usual = Median(perFrame);
            uint32_t best = 0;
            double bestOff = 0;
            for (int byte = 0; byte < 4; ++byte) {
                for (uint32_t v = 0; v < 256; ++v) {
                    const int shift = 8 * (3 - byte);
                    const uint32_t scale = (t.timescale & ~(uint32_t(0xff) << shift)) | (v << shift);
                    if (scale == 0 || scale == t.timescale)
                        continue;
                    if (std::abs(double(lasts) / scale - reference) > 0.05 * reference)
                        continue;
                    // How far the usual frame's rate is from the nearest standard one.
                    double off = 1;
                    if (usual > 0)
                        for (double rate : kRates)
                            off = std::min(off, std::abs(double(scale) / double(usual) - rate) / rate);
                    if (best == 0 || off < bestOff) {
                        best = scale;
                        bestOff = off;
                    }
                }
            }
            if (best != 0) {
                Patch(t.timescaleAt, Be(best, 4));
                t.timescale = best;
            }
        }
    }

    std::vector<BytePatch>* m_patches;
    Movie m_movie;
    std::deque<StoredFragment> m_fragments;
};

// Whether a top-level box header lies at `at` (or the file ends there).
bool PlausibleBox(AVIOContext* pb, int64_t at, int64_t fileBytes)
{
    static const uint32_t kTopLevel[] = {
        MKTAG('m', 'o', 'o', 'f'), MKTAG('m', 'd', 'a', 't'), MKTAG('m', 'f', 'r', 'a'), MKTAG('f', 'r', 'e', 'e'),
        MKTAG('s', 'k', 'i', 'p'), MKTAG('s', 'i', 'd', 'x'), MKTAG('s', 't', 'y', 'p'), MKTAG('e', 'm', 's', 'g'),
        MKTAG('p', 'r', 'f', 't'), MKTAG('m', 'o', 'o', 'v'), MKTAG('f', 't', 'y', 'p'), MKTAG('u', 'u', 'i', 'd'),
        MKTAG('m', 'e', 't', 'a'), MKTAG('w', 'i', 'd', 'e'), MKTAG('p', 'd', 'i', 'n'), MKTAG('s', 's', 'i', 'x')};
    if (at == fileBytes)
        return true;
    if (at < 0 || at + 8 > fileBytes || avio_seek(pb, at, SEEK_SET) < 0)
        return false;
    const uint32_t length = avio_rb32(pb);
    const uint32_t type = avio_rl32(pb);
    if (pb->eof_reached || (length < 8 && length != 1 && length != 0))
        return false;
    if (std::find(std::begin(kTopLevel), std::end(kTopLevel), type) != std::end(kTopLevel))
        return true;
    // A box of a kind not listed here: a name of letters and digits, and a
    // length within the file.
    for (int i = 0; i < 4; ++i) {
        const int c = (type >> (8 * i)) & 0xff;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return length >= 8 && int64_t(length) <= fileBytes - at;
}

// How far a resync reads to find where a damaged box ends: a few fragments
// of a recording at a high rate.
const int64_t kResyncBytes = int64_t(8) << 20;
const int kScanBlock = 64 * 1024;

// The next fragment box (a 'moof' whose first child is its 'mfhd') from
// `from`, within kResyncBytes; -1: none.
int64_t ScanForFragment(AVIOContext* pb, int64_t from, int64_t fileBytes)
{
    std::vector<uint8_t> block(size_t(kScanBlock) + 16);
    for (int64_t at = from; at < std::min(fileBytes, from + kResyncBytes); at += kScanBlock) {
        if (avio_seek(pb, at, SEEK_SET) < 0)
            return -1;
        const int got = avio_read(pb, block.data(), int(block.size()));
        for (int i = 4; i + 12 <= got && i < kScanBlock + 4; ++i)
            if (std::memcmp(&block[size_t(i)], "moof", 4) == 0 && std::memcmp(&block[size_t(i) + 8], "mfhd", 4) == 0 &&
                Be32(&block[size_t(i) - 4]) >= 24 && at + i - 4 > from)
                return at + i - 4;
        if (got < int(block.size()))
            return -1;
    }
    return -1;
}

// Where a fragment box at `at` truly ends, from its children (a header,
// track fragments and the like, each within the bytes read): -1 where they
// do not lead to another box.
int64_t FragmentEnd(AVIOContext* pb, int64_t at, int64_t fileBytes)
{
    static const uint32_t kChildren[] = {
        MKTAG('m', 'f', 'h', 'd'), MKTAG('t', 'r', 'a', 'f'), MKTAG('p', 's', 's', 'h'), MKTAG('m', 'e', 't', 'a'),
        MKTAG('f', 'r', 'e', 'e'), MKTAG('s', 'k', 'i', 'p'), MKTAG('u', 'u', 'i', 'd')};
    // A fragment box is small: read a block, and more only where its
    // children run on past it.
    const int64_t most = std::min<int64_t>(fileBytes - at, int64_t(4) << 20);
    std::vector<uint8_t> bytes;
    int64_t o = 8, read = 0;
    while (true) {
        if (o + 8 > read) {
            if (read >= most)
                break;
            const int64_t want = std::min<int64_t>(most, std::max<int64_t>(2 * read, kScanBlock));
            bytes.resize(size_t(want));
            if (avio_seek(pb, at + read, SEEK_SET) < 0 ||
                avio_read(pb, bytes.data() + read, int(want - read)) != int(want - read))
                return -1;
            read = want;
            continue;
        }
        const uint32_t l = Be32(&bytes[size_t(o)]);
        const uint32_t t =
            MKTAG(bytes[size_t(o) + 4], bytes[size_t(o) + 5], bytes[size_t(o) + 6], bytes[size_t(o) + 7]);
        if (std::find(std::begin(kChildren), std::end(kChildren), t) == std::end(kChildren))
            break;
        if (l < 8 || o + int64_t(l) > most)
            return -1;
        o += l;
    }
    return o > 8 && PlausibleBox(pb, at + o, fileBytes) ? at + o : -1;
}

// Where the frames a fragment lists end in the file (its runs' data as
// each writer places it); -1: none placed.
int64_t FragmentDataEnd(const StoredFragment& f, int64_t stretchStart)
{
    int64_t end = -1, before = -1;
    for (const TrackFragmentBox& t : ReadTrackFragments(f)) {
        if (!t.hasHeader || (t.hasBase && t.base >= (uint64_t(1) << 56)))
            return -1;
        const int64_t base = t.hasBase                                   ? stretchStart + int64_t(t.base)
                             : before >= 0 && !(t.flags & kTfBaseIsMoof) ? before
                                                                         : f.at;
        int64_t pos = base;
        for (const TrackFragmentBox::Run& r : t.runs) {
            if (!r.fieldsFit || (r.each > 0 && r.held < int64_t(r.count)) || r.count > 1000000)
                return -1;
            if (r.hasOffset)
                pos = base + r.offset;
            for (uint32_t i = 0; i < r.count; ++i)
                pos += r.Size(i, t.size);
            end = std::max(end, pos);
            before = pos;
        }
    }
    return end;
}

}  // namespace

std::vector<BytePatch> FindMp4Repairs(const std::string& path, int64_t fileBytes)
{
    std::vector<BytePatch> patches;
    AVIOContext* pb = nullptr;
    if (fileBytes <= 0 || OpenForWalk(&pb, path) < 0)
        return patches;
    // Each file copied after another (a stretch) has its own tracks.
    StretchMender stretch(&patches);
    std::vector<uint8_t> box;
    StoredFragment* last = nullptr;  // the fragment just read, whose media box may follow
    int64_t dataEnd = -1;            // where the frames it lists end
    int64_t stretchStart = 0;
    int64_t at = 0;
    for (int n = 0; n < kMostBoxes; ++n) {
        uint64_t length = 0;
        uint32_t type = 0;
        bool found = false;
        WalkBoxes(
            pb, fileBytes, 1,
            [&](int64_t, uint64_t l, uint32_t t) {
                length = l;
                type = t;
                found = true;
                return true;
            },
            at);
        if (!found)
            break;
        StoredFragment* before = last;
        last = nullptr;
        if (type == MKTAG('f', 't', 'y', 'p') && at > 0) {
            stretch.Mend();
            before = nullptr;
            stretchStart = at;
        }
        const bool movie = type == MKTAG('m', 'o', 'o', 'v'), fragment = type == MKTAG('m', 'o', 'o', 'f'),
                   media = type == MKTAG('m', 'd', 'a', 't');
        // A length that leads nowhere hides every fragment after it: its
        // true end, from the box's own contents or the next fragment, is
        // mended in, so that the demuxer walks on. (A length of 0 or in 64
        // bits is not one byte's damage.)
        const bool shortLength = length < 0xffffffffu && int64_t(length) != fileBytes - at;
        if ((fragment || media) && shortLength && !PlausibleBox(pb, at + int64_t(length), fileBytes)) {
            int64_t end = fragment ? FragmentEnd(pb, at, fileBytes) : -1;
            if (media && before && dataEnd > at + 8 && PlausibleBox(pb, dataEnd, fileBytes))
                end = dataEnd;
            // Frames that run on past the file's end: a download cut off,
            // its media box's length as it was meant.
            const bool cutOff = media && before && dataEnd >= fileBytes;
            if (media && end < 0 && !cutOff)
                end = ScanForFragment(pb, at + 8, fileBytes);
            if (end > at + 8 && end - at < int64_t(0xffffffffu) && end != at + int64_t(length)) {
                patches.push_back({at, Be(uint64_t(end - at), 4)});
                length = uint64_t(end - at);
            } else if (fragment && int64_t(length) > fileBytes - at) {
                // A download cut off inside its last fragment's header: the
                // demuxer refuses the whole file for it, so the header is
                // read as space left free, and the fragments before it are
                // what there is.
                patches.push_back({at + 4, {'f', 'r', 'e', 'e'}});
                break;
            }
        }
        if (media && before)
            before->mediaLength = length;
        if (int64_t(length) > fileBytes - at)
            break;
        if ((movie || fragment) && length <= (uint64_t(4) << 20)) {
            box.resize(size_t(length));
            if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, box.data(), int(length)) != int(length))
                break;
            // Its length as mended.
            if (!patches.empty() && patches.back().pos == at)
                std::copy(patches.back().bytes.begin(), patches.back().bytes.end(), box.begin());
            if (movie) {
                stretch.TakeMovie(box.data(), int64_t(length), at);
            } else {
                last = stretch.TakeFragment(at, box.data(), int64_t(length));
                dataEnd = FragmentDataEnd(*last, stretchStart);
            }
        }
        // A box that reaches the file's end is its last.
        if (length >= uint64_t(fileBytes - at))
            break;
        at += int64_t(length);
    }
    CountRead(pb);
    avio_closep(&pb);
    stretch.Mend();
    std::sort(patches.begin(), patches.end(), [](const BytePatch& a, const BytePatch& b) { return a.pos < b.pos; });
    return patches;
}
