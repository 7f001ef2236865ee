#include "external/encoderproxy/Mp4Repairs.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/Mp4Fragments.h"
#include "external/encoderproxy/Mp4Walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace {

std::vector<uint8_t> Be(uint64_t value, int bytes)
{
    std::vector<uint8_t> out(static_cast<size_t>(bytes));
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[size_t(i)] = uint8_t(value & 0xff);
    return out;
}

// A sample table of a movie box whose entry count says more than its box
// holds is mended to what it holds: the demuxer refuses a count past what it
// can make room for, and with it the whole movie (a fragmented file's second
// part went unread for one damaged byte of an empty table), and reads the
// boxes after a smaller one as entries. A table's entries have one size each
// kind; a frame-size table with one size for every frame lists none.
void MendTableCounts(const uint8_t* p, int64_t from, int64_t to, int64_t at, std::vector<BytePatch>* patches)
{
    EachChildBox(p, from, to, [&](const Mp4Box& box) {
        const int64_t o = box.at, l = int64_t(box.length);
        const uint32_t t = box.type;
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
        if (entry > 0 && countAt + 4 <= o + l) {
            const int64_t held = (o + l - countAt - 4) / entry;
            if (int64_t(Be32(p + countAt)) > held)
                patches->push_back({at + countAt, Be(uint64_t(held), 4)});
        } else if (t == MKTAG('t', 'r', 'a', 'k') || t == MKTAG('m', 'd', 'i', 'a') || t == MKTAG('m', 'i', 'n', 'f') ||
                   t == MKTAG('s', 't', 'b', 'l')) {
            MendTableCounts(p, o + 8, o + l, at, patches);
        }
        return true;
    });
}

// What the movie box of a fragmented MP4 says of its tracks.
struct Movie {
    struct Track {
        uint32_t id = 0;
        int64_t idAt = -1;         // in the file
        int64_t timescaleAt = -1;  // the media header's, in the file
        uint32_t timescale = 0;
        uint32_t soundRate = 0;  // a sound track's sample rate (its first sample description); 0: none
    };
    std::vector<Track> tracks;
    std::vector<std::pair<int64_t, uint32_t>> extends;  // each trex: where its track id is, and the id
    std::vector<std::pair<int64_t, int64_t>> unnamed;  // a box of a trex's size and another name: where, and its offset
    std::map<uint32_t, uint32_t> defaults;             // each trex's frame length
    std::vector<uint8_t> bytes;                        // the box, for the unnamed trex
};

// A track box's id, its media's time scale and a sound's sample rate.
Movie::Track ReadTrack(const uint8_t* p, int64_t from, int64_t to, int64_t at, std::vector<BytePatch>* patches)
{
    Movie::Track t;
    int64_t tkhd = ChildOfType(p, from, to, MKTAG('t', 'k', 'h', 'd'));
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
    const int64_t mdia = ChildOfType(p, from, to, MKTAG('m', 'd', 'i', 'a'));
    if (mdia < 0)
        return t;
    const int64_t mdiaEnd = mdia + int64_t(Be32(p + mdia));
    const int64_t mdhd = ChildOfType(p, mdia + 8, mdiaEnd, MKTAG('m', 'd', 'h', 'd'));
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
    const int64_t hdlr = ChildOfType(p, mdia + 8, mdiaEnd, MKTAG('h', 'd', 'l', 'r'));
    const uint32_t kind =
        hdlr < 0 || Be32(p + hdlr) < 20 ? 0 : MKTAG(p[hdlr + 16], p[hdlr + 17], p[hdlr + 18], p[hdlr + 19]);
    if (kind != MKTAG('s', 'o', 'u', 'n'))
        return t;
    int64_t stbl = ChildOfType(p, mdia + 8, mdiaEnd, MKTAG('m', 'i', 'n', 'f'));
    stbl = stbl < 0 ? -1 : ChildOfType(p, stbl + 8, stbl + int64_t(Be32(p + stbl)), MKTAG('s', 't', 'b', 'l'));
    const int64_t box =
        stbl < 0 ? -1 : ChildOfType(p, stbl + 8, stbl + int64_t(Be32(p + stbl)), MKTAG('s', 't', 's', 'd'));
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
    EachChildBox(p, 8, length, [&](const Mp4Box& box) {
        const int64_t o = box.at;
        const uint32_t l = uint32_t(box.length), t = box.type;
        if (t == MKTAG('t', 'r', 'a', 'k')) {
            const Movie::Track track = ReadTrack(p, o + 8, o + int64_t(l), at, patches);
            if (track.idAt >= 0)
                movie.tracks.push_back(track);
            MendTableCounts(p, o + 8, o + int64_t(l), at, patches);
        } else if (t == MKTAG('m', 'v', 'e', 'x')) {
            // Walked by hand: a trex's length is judged before the walk
            // trusts it.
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
                if (extend && el >= 32) {
                    movie.extends.push_back({at + e + 12, Be32(p + e + 12)});
                    movie.defaults[Be32(p + e + 12)] = Be32(p + e + 20);
                }
                e += el;
            }
        }
        return true;
    });
    return movie;
}

// The fragments of one track of a fragmented MP4, as their headers time them.
struct Fragment {
    int64_t start = 0;       // the fragment's decode time (tfdt)
    int64_t startAt = -1;    // where that time is written; -1: none
    int startBytes = 0;      // 4 or 8
    int64_t count = 0;       // frames
    int64_t length = 0;      // the frames' lengths added
    int64_t defaultAt = -1;  // where the header's default frame length is written (used by every frame); -1: none
    std::vector<std::pair<int64_t, uint32_t>> lengths;  // each frame's own length and where it is written
    int64_t Frame() const { return std::max<int64_t>(1, length / std::max<int64_t>(1, count)); }
};

// A run of frames that each take the fragment header's size: how many its
// count says (written at `countAt`), and that size.
struct DefaultRun {
    int64_t countAt = -1;
    uint32_t count = 0, size = 0;
};

// Takes a track fragment as read. A run that counts more frames than its
// box lists is mended to the count it lists: the demuxer makes room for
// every frame counted before it reads one (a damaged count took gigabytes),
// then reads the boxes after it as frames. Runs of frames of the header's
// size are added to `runs`.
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
    bool allOwn = true, noneOwn = true;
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
        noneOwn = noneOwn && !(r.flags & kRunDuration);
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
    if (noneOwn && t.hasDuration)
        f.defaultAt = t.durationAt;
    if (allOwn)
        for (const auto& frame : own)
            f.lengths.push_back(frame);
    (*tracks)[t.track].push_back(f);
}

// The mends of one track's timing. A track's decode times only grow: where
// its fragments run back into each other by more than a frame, the file
// contradicts itself, and the fragments beside the break say which number
// is damaged. A fragment that starts later than the one before it ends is a
// pause, and a frame that lasts long a held one: neither is judged.
void RepairTrack(std::vector<Fragment>& frags, std::vector<BytePatch>* patches)
{
    const size_t n = frags.size();
    // Frames of alike lengths (within four times): the fragments' lengths
    // are not what is damaged.
    const auto alike = [](const Fragment& a, const Fragment& b) {
        return a.Frame() <= 4 * b.Frame() && b.Frame() <= 4 * a.Frame();
    };
    const auto restart = [&](Fragment& f, int64_t due) {
        if (f.startAt < 0 || due < 0 || (f.startBytes != 8 && due > int64_t(UINT32_MAX)))
            return;
        patches->push_back({f.startAt, Be(uint64_t(due), f.startBytes)});
        f.start = due;
    };
    for (size_t k = 0; k < n; ++k) {
        Fragment& f = frags[k];
        if (k > 0 && k + 1 < n) {
            // The fragments before and after it leave it exactly its own
            // length between them, and it starts elsewhere, running back
            // into one of them: its start is damaged.
            const Fragment& a = frags[k - 1];
            const Fragment& b = frags[k + 1];
            const int64_t due = a.start + a.length;
            if (b.start == due + f.length && std::abs(f.start - due) > f.Frame())
                restart(f, due);
        } else if (n >= 3 && k == 0) {
            // The first runs into the second, where the second and third follow on.
            const Fragment& near = frags[1];
            const Fragment& beyond = frags[2];
            const int64_t due = near.start - f.length;
            if (near.start + near.length == beyond.start && f.start - due > f.Frame() && alike(f, near))
                restart(f, due);
        } else if (n >= 3 && k + 1 == n) {
            // The last starts back inside the one before, where the two before it follow on.
            const Fragment& near = frags[k - 1];
            const Fragment& beyond = frags[k - 2];
            const int64_t due = near.start + near.length;
            if (beyond.start + beyond.length == near.start && due - f.start > f.Frame() && alike(near, beyond))
                restart(f, due);
        }
    }
    // A fragment that follows on from the one before it and whose frames
    // run past the start of the next by more than a frame, where the next
    // is where the one after it says: its frames' lengths are damaged. The
    // header's default length, where every frame takes it, is what the next
    // start leaves each; a frame's own, the longest, takes the excess back.
    for (size_t k = 0; k + 1 < n; ++k) {
        Fragment& f = frags[k];
        const Fragment& next = frags[k + 1];
        const int64_t between = next.start - f.start, over = f.start + f.length - next.start;
        if (between <= 0 || over <= 0 || (k > 0 && frags[k - 1].start + frags[k - 1].length != f.start) ||
            (k + 2 < n && next.start + next.length != frags[k + 2].start))
            continue;
        if (f.defaultAt >= 0 && f.lengths.empty()) {
            if (between % f.count == 0 && over >= between / f.count) {
                patches->push_back({f.defaultAt, Be(uint64_t(between / f.count), 4)});
                f.length = between;
            }
        } else if (!f.lengths.empty()) {
            std::vector<int64_t> own;
            for (const auto& frame : f.lengths)
                own.push_back(frame.second);
            const auto longest = std::max_element(f.lengths.begin(), f.lengths.end(),
                                                  [](const auto& a, const auto& b) { return a.second < b.second; });
            if (over > Median(own) && int64_t(longest->second) > over) {
                patches->push_back({longest->first, Be(uint64_t(longest->second - over), 4)});
                f.length -= over;
            }
        }
    }
}

// One MP4 of a file (a stretch): its movie box and fragments, mended once
// all are read, since the fragments tell which of the movie's numbers is
// damaged and the movie which of a fragment's.
class StretchMender {
public:
    explicit StretchMender(std::vector<BytePatch>* patches) : m_patches(patches) {}

    // A movie box and a fragment box, read whole and kept by the walk: a
    // fragment's track fragments are read here, once.
    void TakeMovie(const KeptBox& box)
    {
        m_movie = ReadMovie(box.bytes.data(), int64_t(box.bytes.size()), box.at, m_patches);
    }
    void TakeFragment(KeptBox* box)
    {
        box->Read();
        m_fragments.push_back(*box);
    }

    void Mend()
    {
        MendTrackIds();
        MendRunFlags();
        std::map<uint32_t, std::vector<Fragment>> tracks;
        for (const KeptBox& f : m_fragments) {
            std::vector<DefaultRun> runs;
            for (const TrackFragmentBox& t : f.trafs)
                TakeTrackFragment(t, m_movie.defaults, &tracks, m_patches, &runs);
            // A fragment's one run of frames of its header's size fills the
            // media box after it: a count that says more than that box holds
            // is mended to what it holds.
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
        m_fragments.clear();
        m_movie = Movie();
    }

private:
    // A mend, laid over the bytes kept too, so that what is judged after it
    // reads it mended: a fragment it falls in is read again.
    void Patch(int64_t pos, const std::vector<uint8_t>& bytes)
    {
        m_patches->push_back({pos, bytes});
        for (KeptBox& f : m_fragments)
            if (f.Lay(m_patches->back()))
                f.Read();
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
        for (const KeptBox& f : m_fragments)
            for (const TrackFragmentBox& t : f.trafs)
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
        for (const KeptBox& f : m_fragments)
            for (const TrackFragmentBox& t : f.trafs)
                if (t.hasHeader && known.count(t.track))
                    ++carried[t.track];
        for (KeptBox& f : m_fragments) {
            std::set<uint32_t> here;
            std::vector<size_t> lost;
            for (size_t i = 0; i < f.trafs.size(); ++i) {
                const TrackFragmentBox& t = f.trafs[i];
                if (t.hasHeader && known.count(t.track))
                    here.insert(t.track);
                else if (t.whole && (t.hasHeader || t.unnamedHeaderAt >= 0))
                    lost.push_back(i);
            }
            // The tracks every other fragment carries that this one lacks.
            std::vector<uint32_t> missing;
            for (const auto& c : carried)
                if (c.second + 1 >= m_fragments.size() && !here.count(c.first))
                    missing.push_back(c.first);
            if (lost.size() != 1 || missing.size() != 1)
                continue;
            // A header named again is read again (Patch), with its id.
            if (!f.trafs[lost[0]].hasHeader)
                Patch(f.trafs[lost[0]].unnamedHeaderAt, {'t', 'f', 'h', 'd'});
            const TrackFragmentBox& named = f.trafs[lost[0]];
            if (named.hasHeader && named.track != missing[0])
                Patch(named.trackAt, Be(missing[0], 4));
        }
    }

    // A run whose flags name fields that do not fill its box exactly, or
    // flags no run carries, contradicts its box: where the track's other
    // runs agree on flags that fill it exactly, it carries theirs (the
    // demuxer would read its table as other fields, or none). A run whose
    // flags lay its box out is never judged by the others.
    void MendRunFlags()
    {
        const auto laidOut = [](const TrackFragmentBox::Run& r, uint32_t flags) {
            const int64_t field = 8 + ((flags & kRunDataOffset) ? 4 : 0) + ((flags & kRunFirstFlags) ? 4 : 0);
            const int64_t each = ((flags & kRunDuration) ? 4 : 0) + ((flags & kRunSize) ? 4 : 0) +
                                 ((flags & kRunFlags) ? 4 : 0) + ((flags & kRunTimeOffset) ? 4 : 0);
            return !(flags & ~kRunKnownFlags) && field + int64_t(r.count) * each == r.bytes;
        };
        std::map<uint32_t, std::map<uint32_t, size_t>> usual;  // each track's runs' flags, and how many carry them
        for (const KeptBox& f : m_fragments)
            for (const TrackFragmentBox& t : f.trafs)
                for (const TrackFragmentBox::Run& r : t.runs)
                    if (t.hasHeader && laidOut(r, r.flags))
                        ++usual[t.track][r.flags];
        std::vector<BytePatch> found;  // laid on once the runs are all judged: a mend reads its fragment again
        for (const KeptBox& f : m_fragments) {
            for (const TrackFragmentBox& t : f.trafs) {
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
                        found.push_back({r.at + 1, Be(fitting[0], 3)});
                }
            }
        }
        for (const BytePatch& p : found)
            Patch(p.pos, p.bytes);
    }

    // A sound track whose frames last as many ticks as its codec's frames
    // hold samples (1024 for AAC), whose time scale is not its sample rate:
    // the frames' times contradict the sound they hold (one byte of the
    // scale stretched 4 s of sound over minutes), and they are read at the
    // sample rate. HE-AAC is written with its sample description at its core
    // rate, half its time scale (or the other way round): a frame of 2048
    // ticks at 48000 holds 1024 samples at 24000, and both agree.
    void MendSoundTimescales(const std::map<uint32_t, std::vector<Fragment>>& tracks)
    {
        for (Movie::Track& t : m_movie.tracks) {
            const auto it = tracks.find(t.id);
            if (t.soundRate == 0 || t.timescale == t.soundRate || t.timescaleAt < 0 || it == tracks.end() ||
                uint64_t(t.timescale) == 2 * uint64_t(t.soundRate) || 2 * uint64_t(t.timescale) == t.soundRate)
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

    std::vector<BytePatch>* m_patches;
    Movie m_movie;
    std::vector<std::reference_wrapper<KeptBox>> m_fragments;  // this stretch's, kept by the walk
};

// Whether a top-level box header lies at `at` (or the file ends there).
bool PlausibleBox(SourceFile& file, int64_t at, int64_t fileBytes)
{
    static const uint32_t kTopLevel[] = {
        MKTAG('m', 'o', 'o', 'f'), MKTAG('m', 'd', 'a', 't'), MKTAG('m', 'f', 'r', 'a'), MKTAG('f', 'r', 'e', 'e'),
        MKTAG('s', 'k', 'i', 'p'), MKTAG('s', 'i', 'd', 'x'), MKTAG('s', 't', 'y', 'p'), MKTAG('e', 'm', 's', 'g'),
        MKTAG('p', 'r', 'f', 't'), MKTAG('m', 'o', 'o', 'v'), MKTAG('f', 't', 'y', 'p'), MKTAG('u', 'u', 'i', 'd'),
        MKTAG('m', 'e', 't', 'a'), MKTAG('w', 'i', 'd', 'e'), MKTAG('p', 'd', 'i', 'n'), MKTAG('s', 's', 'i', 'x')};
    if (at == fileBytes)
        return true;
    uint8_t header[8];
    if (at < 0 || at + 8 > fileBytes || !file.ReadExactly(at, header, 8))
        return false;
    const uint32_t length = Be32(header);
    const uint32_t type = MKTAG(header[4], header[5], header[6], header[7]);
    if (length < 8 && length != 1 && length != 0)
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

// How far a resync looks past a damaged box for where it ends: a few
// fragments of a recording at a high rate.
const int64_t kResyncBytes = int64_t(8) << 20;
const int kScanBlock = 64 * 1024;
// What the mends read of a file at most, as a multiple of its size (and a
// little more for a small file): the walk reads each box header and each
// fragment box once, and a resync each byte at most once more.
const int64_t kMostReadsOfSize = 4;
const int64_t kMostReadsBeyond = int64_t(1) << 20;

// Where fragment boxes (a 'moof' whose first child is its 'mfhd') begin
// past damaged boxes: one scan forward through the file, however many
// boxes are damaged, each block read once and what it holds kept for the
// resyncs after (a scan from each damaged box read the same megabytes
// again, for hundreds of boxes).
class FragmentScan {
public:
    // `mostRead`: the bound of the file's reading (its bytes read in all).
    FragmentScan(SourceFile& file, int64_t fileBytes, int64_t mostRead, const AVIOInterruptCB* interrupt)
        : m_file(file), m_fileBytes(fileBytes), m_mostRead(mostRead), m_interrupt(interrupt)
    {}

    // The first fragment box past `from` (which only grows from call to
    // call), within about kResyncBytes of it; -1: none, or the reading's
    // bound reached, or Stop asked (the damaged box then ends the walk, as
    // it ends the demuxer's).
    int64_t Next(int64_t from)
    {
        while (!m_found.empty() && m_found.front() <= from)
            m_found.pop_front();
        std::vector<uint8_t> block(size_t(kScanBlock) + 16);
        const int64_t limit = std::min(m_fileBytes, from + kResyncBytes);
        for (int64_t at = std::max(from, m_scanned); m_found.empty() && at < limit; at = m_scanned) {
            if (StopAsked(m_interrupt) || m_file.Io()->bytes_read > m_mostRead)
                return -1;
            const int got = m_file.ReadAt(at, block.data(), int(block.size()));
            for (int i = 4; i + 12 <= got && i < kScanBlock + 4; ++i)
                if (std::memcmp(&block[size_t(i)], "moof", 4) == 0 &&
                    std::memcmp(&block[size_t(i) + 8], "mfhd", 4) == 0 && Be32(&block[size_t(i) - 4]) >= 24 &&
                    at + i - 4 > from)
                    m_found.push_back(at + i - 4);
            // Every box start below this has been looked at.
            m_scanned = got < int(block.size()) ? m_fileBytes : at + kScanBlock;
        }
        return m_found.empty() ? -1 : m_found.front();
    }

private:
    SourceFile& m_file;
    int64_t m_fileBytes, m_mostRead;
    const AVIOInterruptCB* m_interrupt;
    int64_t m_scanned = 0;
    std::deque<int64_t> m_found;  // fragment boxes found past the last `from`, below m_scanned
};

// Where a fragment box at `at` truly ends, from its children (a header,
// track fragments and the like, each within the bytes read): -1 where they
// do not lead to another box.
int64_t FragmentEnd(SourceFile& file, int64_t at, int64_t fileBytes)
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
            if (!file.ReadExactly(at + read, bytes.data() + read, int(want - read)))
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
    return o > 8 && PlausibleBox(file, at + o, fileBytes) ? at + o : -1;
}

// Where the frames a fragment lists end in the file (its runs' data as
// each writer places it); -1: none placed.
int64_t FragmentDataEnd(const KeptBox& f, int64_t stretchStart)
{
    int64_t end = -1, before = -1;
    for (const TrackFragmentBox& t : f.trafs) {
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

void FindMp4Repairs(SourceFile& file, Mp4Walk* walk, const AVIOInterruptCB* interrupt)
{
    // The walk is made again from the file's start, with the headers the
    // look read (raw, as this walk reads them) taken as read.
    const std::vector<Mp4Box> looked = std::move(walk->boxes);
    size_t next = 0;
    walk->boxes.clear();
    walk->kept.clear();
    walk->patches.clear();
    walk->done = true;
    walk->cut = false;
    walk->end = 0;
    const int64_t fileBytes = file.Bytes();
    if (fileBytes <= 0 || !file.IsOpen())
        return;
    std::vector<BytePatch>& patches = walk->patches;
    const int64_t mostRead = file.Io()->bytes_read + kMostReadsOfSize * fileBytes + kMostReadsBeyond;
    FragmentScan scan(file, fileBytes, mostRead, interrupt);
    // Each file copied after another (a stretch) has its own tracks.
    StretchMender stretch(&patches);
    KeptBox* last = nullptr;  // the fragment just read, whose media box may follow
    int64_t dataEnd = -1;     // where the frames it lists end
    int64_t stretchStart = 0;
    int64_t at = 0;
    int n = 0;
    bool bounded = false;
    for (; n < kMostBoxes; ++n) {
        // The reading's bound ends the walk with the mends found so far, and
        // the rest is read as it is.
        if (file.Io()->bytes_read > mostRead) {
            bounded = true;
            break;
        }
        while (next < looked.size() && looked[next].at < at)
            ++next;
        Mp4Box header;
        if (next < looked.size() && looked[next].at == at)
            header = looked[next];
        else if (!TopBoxAt(file, at, fileBytes, nullptr, &header))
            break;
        uint64_t length = header.length;
        const uint32_t type = header.type;
        KeptBox* before = last;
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
        if ((fragment || media) && shortLength && !PlausibleBox(file, at + int64_t(length), fileBytes)) {
            int64_t end = fragment ? FragmentEnd(file, at, fileBytes) : -1;
            if (media && before && dataEnd > at + 8 && PlausibleBox(file, dataEnd, fileBytes))
                end = dataEnd;
            // Frames that run on past the file's end: a download cut off,
            // its media box's length as it was meant.
            const bool cutOff = media && before && dataEnd >= fileBytes;
            if (media && end < 0 && !cutOff)
                end = scan.Next(at + 8);
            if (end > at + 8 && end - at < int64_t(0xffffffffu) && end != at + int64_t(length)) {
                patches.push_back({at, Be(uint64_t(end - at), 4)});
                length = uint64_t(end - at);
            } else if (fragment && int64_t(length) > fileBytes - at) {
                // A download cut off inside its last fragment's header: the
                // demuxer refuses the whole file for it, so the header is
                // read as space left free, and the fragments before it are
                // what there is.
                patches.push_back({at + 4, {'f', 'r', 'e', 'e'}});
                walk->boxes.push_back({at, length, MKTAG('f', 'r', 'e', 'e')});
                break;
            }
        }
        walk->boxes.push_back({at, length, type});
        if (media && before)
            before->mediaLength = length;
        if (int64_t(length) > fileBytes - at)
            break;
        if ((movie || fragment) && length <= (uint64_t(4) << 20)) {
            walk->kept.emplace_back();
            KeptBox& box = walk->kept.back();
            box.at = at;
            box.type = type;
            box.bytes.resize(size_t(length));
            if (!file.ReadExactly(at, box.bytes.data(), int(length))) {
                walk->kept.pop_back();
                break;
            }
            // Its length as mended.
            if (!patches.empty() && patches.back().pos == at)
                std::copy(patches.back().bytes.begin(), patches.back().bytes.end(), box.bytes.begin());
            box.header = Be32(box.bytes.data()) == 1 ? 16 : 8;
            if (movie) {
                stretch.TakeMovie(box);
            } else {
                stretch.TakeFragment(&box);
                last = &box;
                dataEnd = FragmentDataEnd(box, stretchStart);
            }
        }
        // A box that reaches the file's end is its last.
        if (length >= uint64_t(fileBytes - at))
            break;
        at += int64_t(length);
    }
    walk->cut = bounded || n >= kMostBoxes;
    walk->end = walk->boxes.empty() ? 0 : walk->boxes.back().at + int64_t(walk->boxes.back().length);
    stretch.Mend();
    std::sort(patches.begin(), patches.end(), [](const BytePatch& a, const BytePatch& b) { return a.pos < b.pos; });
    // The kept boxes as the demuxer reads them: through every mend, each
    // fragment a mend changed read again.
    int64_t longest = 0;
    for (const BytePatch& patch : patches)
        longest = std::max(longest, int64_t(patch.bytes.size()));
    for (KeptBox& box : walk->kept) {
        const int64_t boxEnd = box.at + int64_t(box.bytes.size());
        bool changed = false;
        auto p = std::lower_bound(patches.begin(), patches.end(), box.at - longest,
                                  [](const BytePatch& patch, int64_t pos) { return patch.pos < pos; });
        for (; p != patches.end() && p->pos < boxEnd; ++p)
            changed = box.Lay(*p) || changed;
        if (changed)
            box.Read();
    }
    walk->stretches = Mp4Stretches(walk->boxes);
}
