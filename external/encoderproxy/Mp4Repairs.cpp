#include "external/encoderproxy/Mp4Repairs.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Boxes.h"

#include <algorithm>
#include <map>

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

// Reads a track fragment box (`p`, `size` bytes at file offset `at`). A run
// that counts more frames than its box lists is mended to the count it
// lists: the demuxer makes room for every frame counted before it reads one
// (a damaged count took gigabytes), then reads the boxes after it as frames.
// Runs of frames of the header's size are added to `runs`.
void ReadTrackFragment(const uint8_t* p, int64_t size, int64_t at, const std::map<uint32_t, uint32_t>& defaults,
                       std::map<uint32_t, std::vector<Fragment>>* tracks, std::vector<BytePatch>* patches,
                       std::vector<DefaultRun>* runs)
{
    uint32_t defaultSize = 0;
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
            if ((flags & 0x10) && field + ((flags & 0x08) ? 8 : 4) <= bytes)
                defaultSize = Be32(b + field + ((flags & 0x08) ? 4 : 0));
        } else if (type == MKTAG('t', 'f', 'd', 't') && bytes >= 8) {
            const int version = b[0];
            // Any version but 0 writes the time in 64 bits, as the demuxer reads it.
            if (version != 0 && bytes >= 12) {
                f.start = (int64_t(Be32(b + 4)) << 32) | Be32(b + 8);
                f.startBytes = 8;
            } else {
                f.start = Be32(b + 4);
                f.startBytes = 4;
            }
            f.startAt = bAt + 4;
        } else if (type == MKTAG('t', 'r', 'u', 'n') && bytes >= 8) {
            const uint32_t flags = Be32(b) & 0xffffff;
            uint32_t count = Be32(b + 4);
            int64_t field = 8;
            if (flags & 0x01)
                field += 4;
            if (flags & 0x04)
                field += 4;
            const int each = ((flags & 0x100) ? 4 : 0) + ((flags & 0x200) ? 4 : 0) + ((flags & 0x400) ? 4 : 0) +
                             ((flags & 0x800) ? 4 : 0);
            if (field > bytes)
                return;
            if (each > 0 && field + int64_t(count) * each > bytes) {
                count = uint32_t((bytes - field) / each);
                patches->push_back({bAt + 4, Be(count, 4)});
            }
            if (!(flags & 0x200))
                runs->push_back(DefaultRun{bAt + 4, count, defaultSize});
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

// The movie box of a fragmented MP4: each track's frame length for its
// fragments (trex), and the mends of a damaged trex: its size, which is
// always 32, and its track, which must be one of the movie's tracks.
void ReadMovie(const uint8_t* p, int64_t length, int64_t at, std::map<uint32_t, uint32_t>* defaults,
               std::vector<BytePatch>* patches)
{
    std::vector<uint32_t> tracks;                       // each trak's id (tkhd)
    std::vector<std::pair<int64_t, uint32_t>> extends;  // each trex: where its track id is, and the id
    std::vector<std::pair<int64_t, int64_t>> unnamed;  // a box of a trex's size and another name: where, and its offset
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
                    unnamed.push_back({at + e + 4, e});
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
    // A box of a trex's size and another name, of a track of no trex: that
    // track's trex, its name damaged (the demuxer drops the track's
    // fragment headers without it).
    for (const auto& u : unnamed) {
        const uint32_t id = Be32(p + u.second + 12);
        const auto it = std::find(bare.begin(), bare.end(), id);
        if (it == bare.end())
            continue;
        patches->push_back({u.first, {'t', 'r', 'e', 'x'}});
        (*defaults)[id] = Be32(p + u.second + 20);
        bare.erase(it);
    }
    if (bare.size() == 1 && stray.size() == 1) {
        patches->push_back({stray[0].first, Be(bare[0], 4)});
        (*defaults)[bare[0]] = (*defaults)[stray[0].second];
        defaults->erase(stray[0].second);
    }
}

}  // namespace

std::vector<BytePatch> FindMp4Repairs(const std::string& path, int64_t fileBytes)
{
    std::vector<BytePatch> patches;
    AVIOContext* pb = nullptr;
    if (fileBytes <= 0 || OpenForWalk(&pb, path) < 0)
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
    // A fragment's one run of frames of its header's size fills the media
    // box after it: a count that says more is mended to what that box holds.
    std::vector<DefaultRun> runs;
    WalkBoxes(pb, fileBytes, kMostBoxes, [&](int64_t at, uint64_t length, uint32_t type) {
        if (runs.size() == 1 && runs[0].size > 0 && type == MKTAG('m', 'd', 'a', 't') && length > 8 &&
            length <= (uint64_t(1) << 32)) {
            const uint64_t held = (length - 8) / runs[0].size;
            if (runs[0].count > held && (length - 8) % runs[0].size == 0)
                patches.push_back({runs[0].countAt, Be(held, 4)});
        }
        runs.clear();
        if (int64_t(length) > fileBytes - at)
            return false;
        if (type == MKTAG('f', 't', 'y', 'p') && at > 0)
            repair();
        const bool movie = type == MKTAG('m', 'o', 'o', 'v'), fragment = type == MKTAG('m', 'o', 'o', 'f');
        if ((movie || fragment) && length <= (uint64_t(4) << 20)) {
            box.resize(size_t(length));
            if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, box.data(), int(length)) != int(length))
                return false;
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
                    ReadTrackFragment(p + o, l, at + o, defaults, &tracks, &patches, &runs);
                o += l;
            }
        }
        return true;
    });
    CountRead(pb);
    avio_closep(&pb);
    repair();
    std::sort(patches.begin(), patches.end(), [](const BytePatch& a, const BytePatch& b) { return a.pos < b.pos; });
    return patches;
}
