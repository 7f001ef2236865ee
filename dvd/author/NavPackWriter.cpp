/*
 * Walks a VOB set in order, builds one NavIndex per VOB, fills one pack per VOBU and overwrites
 * the pack at that VOBU's place in the part file. The pack is computed purely from the scanned
 * model, so sectors, times, cell numbers and packet lists have to be final before FixNavPacks
 * runs. BuildNavPack gets its search offsets from SearchTargets and its stream offsets from
 * AudioSync and SubpictureSync. Binary searches throughout rely on VOBUs and packets being sorted
 * by start time and sector.
 */
#include "dvd/author/NavPackWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/VobScanner.h"

namespace author {

const int kSearchSteps[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};

namespace {

// Answers search questions for one VOBU c of a VOB. Forward and Backward turn a time step into a
// VOBU index, which may lie just outside the cell; Relative and Skipping turn an index into the
// stored offset and map such an outside index to the caller's "none" value. It keeps references,
// so the VOB and the index must outlive it.
class SearchTargets {
public:
    SearchTargets(const AuthorVob& vob, const NavIndex& index, size_t c)
        : m_vobus(vob.vobus), m_index(index), m_c(static_cast<int>(c))
    {}

    // Offset to VOBU j seen from c: the sector distance with bit 31 for a
    // VOBU with video; X when j is outside the VOB or in another cell.
    uint32_t Relative(int j, uint32_t x) const
    {
        // The range test has to come first: callers pass -1 from NavIndex and c - 1 or c + 1 at
        // the ends of the VOB.
        if (j < 0 || j >= static_cast<int>(m_vobus.size()) ||
            m_vobus[static_cast<size_t>(j)].nVobCellId != Current().nVobCellId)
            return x;
        const uint32_t a = m_vobus[static_cast<size_t>(j)].nSector;
        const uint32_t b = Current().nSector;
        uint32_t v = a > b ? a - b : b - a;
        if (m_vobus[static_cast<size_t>(j)].bHasVideo)
            v |= kSearchHasVideo;
        return v;
    }

    // As Relative, plus bit 30 when a VOBU strictly between c and j has video.
    uint32_t Skipping(int j, uint32_t x) const
    {
        uint32_t v = Relative(j, x);
        // A target that is out of reach must keep the plain "none" value, without the extra bit.
        if (v == x)
            return v;
        // The difference of two running counts gives the VOBUs with video in lo..hi-1, both ends
        // left out. For c = 3 and j = 7, lo is 4 and hi is 7, so VOBUs 4, 5 and 6 are counted.
        const int lo = std::min(j, m_c) + 1;
        const int hi = std::max(j, m_c);  // exclusive
        if (hi > lo && m_index.videoBefore[static_cast<size_t>(hi)] - m_index.videoBefore[static_cast<size_t>(lo)] > 0)
            v |= kSearchSkipsVideo;
        return v;
    }

    // Index of the VOBU playing nHalfSeconds after the start of c, or one past the cell's last
    // VOBU when the cell ends before that. Times are in 90 kHz ticks, so a half second is 45000.
    int Forward(int nHalfSeconds) const
    {
        const AuthorVobu& v = Current();
        const int last = v.nCellLastVobu;
        // Without this exit a short step that still falls inside the last VOBU would yield c
        // itself, an offset to nowhere.
        if (m_c == last)
            return m_c + 1;
        const int64_t t = v.nStart + static_cast<int64_t>(nHalfSeconds) * 45000;
        if (t >= m_vobus[static_cast<size_t>(last)].nEnd)
            return last + 1;
        return LastStartingBy(m_c, last, t);
    }

    // Mirror of Forward: the VOBU playing nHalfSeconds before the start of c, or the index before
    // the cell's first VOBU when the cell starts later than that.
    int Backward(int nHalfSeconds) const
    {
        const AuthorVobu& v = Current();
        const int first = v.nCellFirstVobu;
        const int64_t t = v.nStart - static_cast<int64_t>(nHalfSeconds) * 45000;
        if (t < m_vobus[static_cast<size_t>(first)].nStart)
            return first - 1;
        return LastStartingBy(first, m_c, t);
    }

private:
    const AuthorVobu& Current() const { return m_vobus[static_cast<size_t>(m_c)]; }

    // The last VOBU of lo..hi whose start is not after t (lo's start is not).
    int LastStartingBy(int lo, int hi, int64_t t) const
    {
        // The search starts at lo + 1, so the result is never below lo. With starts 0, 45000 and
        // 90000 and t = 50000, upper_bound stops at the third VOBU and the second is returned.
        auto begin = m_vobus.begin() + lo;
        auto end = m_vobus.begin() + hi + 1;
        auto it =
            std::upper_bound(begin + 1, end, t, [](int64_t time, const AuthorVobu& u) { return time < u.nStart; });
        return static_cast<int>(it - m_vobus.begin()) - 1;
    }

    const std::vector<AuthorVobu>& m_vobus;
    const NavIndex& m_index;
    int m_c;
};

// Signed sector distance from the VOBU to the audio packet that is current at its start. An empty
// stream, or one whose chosen packet starts after the VOBU ends, gives kAudioSyncNone.
uint32_t AudioSync(AuthorContext& ctx, const AuthorVob& vob, const AuthorVobu& v, int nStream)
{
    const std::vector<AuthorPacket>& packets = vob.streams[static_cast<size_t>(nStream)].packets;
    if (packets.empty())
        return kAudioSyncNone;
    auto it = std::upper_bound(packets.begin(), packets.end(), v.nStart,
                               [](int64_t t, const AuthorPacket& p) { return t < p.nStart; });
    // Takes the last packet starting at or before the VOBU, or the first packet when the audio
    // begins later.
    const AuthorPacket& p = it == packets.begin() ? packets.front() : *(it - 1);
    if (p.nStart > v.nEnd)
        return kAudioSyncNone;
    const int64_t diff = static_cast<int64_t>(p.nSector) - static_cast<int64_t>(v.nSector);
    // The magnitude may be at most 8191 in either direction, so that it stays clear of the
    // direction flag. A packet at sector 1000 for a VOBU at 1010 gives -10, stored as 10 with the
    // backwards flag.
    if (diff >= 8192 || diff < -8191) {
        ctx.Warn("audio packet %lld sectors from its VOBU at sector %u; sync offset left 0",
                 static_cast<long long>(diff), v.nSector);
        return 0;
    }
    return diff < 0 ? (kAudioSyncBackwards | static_cast<uint32_t>(-diff)) : static_cast<uint32_t>(diff);
}

// Distance between this VOBU and the one holding the subpicture packet in force, counted from VOBU
// start to VOBU start rather than to the packet itself.
uint32_t SubpictureSync(const AuthorVob& vob, const AuthorVobu& v, size_t c, int nStream)
{
    const std::vector<AuthorPacket>& packets = vob.streams[static_cast<size_t>(nStream)].packets;
    if (packets.empty())
        return 0;
    auto it = std::upper_bound(packets.begin(), packets.end(), v.nStart,
                               [](int64_t t, const AuthorPacket& p) { return t < p.nStart; });
    const AuthorPacket* pInForce = nullptr;
    // A packet that started earlier and still lasts into the VOBU wins over one that starts during
    // it.
    if (it != packets.begin() && (it - 1)->nEnd >= v.nStart)
        pInForce = &*(it - 1);
    else if (it != packets.end() && it->nStart < v.nEnd)
        pInForce = &*it;
    if (!pInForce)
        return kSubpictureSyncNone;
    // The VOBU that holds the packet.
    auto holder = std::upper_bound(vob.vobus.begin(), vob.vobus.end(), pInForce->nSector,
                                   [](uint32_t s, const AuthorVobu& u) { return s < u.nSector; });
    if (holder == vob.vobus.begin())
        return kSubpictureSyncNone;
    // The holder is the last VOBU starting at or before the packet's sector; upper_bound points
    // one past it.
    const size_t k = static_cast<size_t>(holder - vob.vobus.begin()) - 1;
    const uint32_t a = vob.vobus[k].nSector;
    uint32_t value = (a > v.nSector ? a - v.nSector : v.nSector - a) & ~kSubpictureSyncBackwards;
    // A distance of zero means the packet lies in this very VOBU, which is stored with the same
    // value as no packet in force.
    if (value == 0)
        return kSubpictureSyncNone;
    if (k < c)
        value |= kSubpictureSyncBackwards;
    return value;
}

}  // namespace

// Two sweeps note the last video VOBU seen before updating it, so a VOBU never counts as its own
// neighbour. For video, none, video the results are prevVideo -1, 0, 0, nextVideo 2, 2, -1 and
// videoBefore 0, 1, 1, 2.
NavIndex::NavIndex(const AuthorVob& vob)
{
    const int n = static_cast<int>(vob.vobus.size());
    nextVideo.assign(static_cast<size_t>(n), -1);
    prevVideo.assign(static_cast<size_t>(n), -1);
    videoBefore.assign(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        videoBefore[static_cast<size_t>(i) + 1] =
            videoBefore[static_cast<size_t>(i)] + (vob.vobus[static_cast<size_t>(i)].bHasVideo ? 1 : 0);
    int last = -1;
    for (int i = 0; i < n; ++i) {
        prevVideo[static_cast<size_t>(i)] = last;
        if (vob.vobus[static_cast<size_t>(i)].bHasVideo)
            last = i;
    }
    last = -1;
    for (int i = n - 1; i >= 0; --i) {
        nextVideo[static_cast<size_t>(i)] = last;
        if (vob.vobus[static_cast<size_t>(i)].bHasVideo)
            last = i;
    }
}

void BuildNavPack(AuthorContext& ctx, const AuthorVobSet& set, const AuthorVob& vob, const NavIndex& index,
                  size_t nVobu, NavPack& pack)
{
    const AuthorVobu& v = vob.vobus[nVobu];
    const int rate = RateDenominator(set.frameRate.nValue);
    // The caller reuses one pack for the whole set, so anything this VOBU does not fill in, such
    // as missing reference frames or unused streams, must not keep values from the last one.
    pack = NavPack{};
    // The scanned header bytes hold the pack header directly followed by the system header; both
    // are carried over unchanged.
    std::memcpy(pack.packHeader, v.header, sizeof pack.packHeader);
    std::memcpy(pack.systemHeader, v.header + sizeof pack.packHeader, sizeof pack.systemHeader);

    std::memcpy(pack.pciHeader, kPciPacketHeader, sizeof pack.pciHeader);
    PciGeneral& pci = pack.pci;
    pci.nLbn.Set(v.nSector);
    pci.nStart.Set(static_cast<uint32_t>(v.nStart));
    pci.nEnd.Set(static_cast<uint32_t>(v.nEnd));
    pci.nSequenceEnd.Set(v.bHasSeqEnd ? static_cast<uint32_t>(v.nVideoEnd) : 0);
    // Elapsed time counts from the first VOBU of the cell, not of the VOB.
    const int64_t cellStart = vob.vobus[static_cast<size_t>(v.nCellFirstVobu)].nStart;
    pci.nCellElapsed.Set(BuildTimeCode(v.nStart - cellStart, rate));

    std::memcpy(pack.dsiHeader, kDsiPacketHeader, sizeof pack.dsiHeader);
    DsiGeneral& dsi = pack.dsi;
    dsi.nScr.Set(PackScr(v.header));
    dsi.nLbn.Set(v.nSector);
    dsi.nEndAddress.Set(v.nLastSector - v.nSector);
    // Reference ends are stored relative to the VOBU's own sector, and at most three fit.
    for (int r = 0; r < v.nRefCount && r < 3; ++r)
        dsi.referenceEnd[r].Set(v.aRefSectors[r] - v.nSector);
    dsi.nVobId.Set(static_cast<uint32_t>(vob.nVobId));
    dsi.nCell = static_cast<uint8_t>(v.nVobCellId & 255);
    dsi.nCellElapsed = pci.nCellElapsed;
    pack.seamless.nVobStart.Set(static_cast<uint32_t>(vob.vobus.front().nStart));
    pack.seamless.nVobEnd.Set(static_cast<uint32_t>(vob.vobus.back().nEnd));

    const SearchTargets search(vob, index, nVobu);
    SearchInfo& sri = pack.search;
    const int c = static_cast<int>(nVobu);
    sri.nNextVideo.Set(search.Relative(index.nextVideo[nVobu], kSearchNoVideo));
    int previous = c;
    for (int i = 0; i < 19; ++i) {
        const int step = kSearchSteps[i];
        const int target = search.Forward(step);
        // The skip bit is considered only from step 20 (10 seconds) upwards, and only when this
        // target lies more than one VOBU beyond the previous step's target.
        const bool skip = step >= 20 && target - previous > 1;
        // The forward table runs from the farthest step to the nearest: step 240 goes to slot 0
        // and step 1 to slot 18. The backward table below runs the other way round.
        sri.forward[18 - i].Set(skip ? search.Skipping(target, kSearchNone) : search.Relative(target, kSearchNone));
        previous = target;
    }
    sri.nNext.Set(search.Relative(c + 1, kSearchNone));
    sri.nPrevious.Set(search.Relative(c - 1, kSearchNone));
    previous = c;
    for (int i = 0; i < 19; ++i) {
        const int step = kSearchSteps[i];
        const int target = search.Backward(step);
        const bool skip = step >= 20 && previous - target > 1;
        sri.backward[i].Set(skip ? search.Skipping(target, kSearchNone) : search.Relative(target, kSearchNone));
        previous = target;
    }
    sri.nPreviousVideo.Set(search.Relative(index.prevVideo[nVobu], kSearchNoVideo));

    for (size_t i = 0; i < set.audio.size() && i < std::size(pack.sync.audio); ++i) {
        const AuthorAudioTrack& t = set.audio[i];
        const uint32_t sync = t.nStream && t.format.nValue
                                  ? AudioSync(ctx, vob, v, AudioStreamIndex(t.format.nValue, t.nStream))
                                  : kAudioSyncNone;
        pack.sync.audio[i].Set(sync);
    }
    for (size_t i = 0; i < set.subp.size() && i < std::size(pack.sync.subpictures); ++i) {
        const int s = set.subp[i].nStream;
        // Streams are numbered from 1 here; a track outside 1..32 leaves its entry as cleared
        // above.
        if (s >= 1 && s <= 32)
            pack.sync.subpictures[i].Set(SubpictureSync(vob, v, nVobu, kFirstSubpStream + s - 1));
    }
}

void FixNavPacks(AuthorContext& ctx, const std::string& base, const AuthorVobSet& set, int nKind)
{
    size_t total = 0;
    for (const auto& vob : set.vobs)
        total += vob->vobus.size();
    size_t done = 0;
    AuthorFile file;
    std::string name;
    int openPart = -2;
    NavPack pack;
    std::string error;
    for (const auto& vob : set.vobs) {
        const NavIndex index(*vob);
        for (size_t i = 0; i < vob->vobus.size(); ++i) {
            const AuthorVobu& v = vob->vobus[i];
            // VOBUs of one part follow each other, so the file is reopened only when the part
            // number changes.
            if (v.nFileNumber != openPart) {
                if (file.IsOpen() && !file.Close(&error))
                    Fail("Error writing %s: %s", name.c_str(), error.c_str());
                name = VobPartName(base, nKind, v.nFileNumber);
                if (!file.Open(name, AuthorFile::kUpdate, &error))
                    Fail("Error opening %s: %s", name.c_str(), error.c_str());
                openPart = v.nFileNumber;
            }
            BuildNavPack(ctx, set, *vob, index, i, pack);
            // nFileSector counts within the part file, unlike nSector, and is widened before the
            // multiplication so that the byte offset is computed in 64 bits.
            if (!file.WriteAt(&pack, sizeof pack, static_cast<uint64_t>(v.nFileSector) * kSectorSize, &error))
                Fail("Error writing %s: %s", name.c_str(), error.c_str());
            ++done;
            // The total cannot be zero here, since this line is reached only for an existing VOBU.
            ctx.Progress(1, static_cast<int>(done * 100 / total));
        }
    }
    // The loop closes a part only when the next one begins, so the last is closed here; a set
    // without VOBUs never opened one.
    if (file.IsOpen() && !file.Close(&error))
        Fail("Error writing %s: %s", name.c_str(), error.c_str());
}

}  // namespace author
