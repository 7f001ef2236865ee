#include "dvd/author/IfoWriter.h"

#include <algorithm>
#include <cstring>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/DvdTables.h"

namespace author {

namespace {

const AuthorVobu& FirstVobu(const ChainCell& c)
{
    return c.pVob->vobus[static_cast<size_t>(c.pVob->cellVobus[static_cast<size_t>(c.nCell - 1)].first)];
}

const AuthorVobu& LastVobu(const ChainCell& c)
{
    return c.pVob->vobus[static_cast<size_t>(c.pVob->cellVobus[static_cast<size_t>(c.nCell - 1)].second)];
}

// Pads a table to whole sectors.
void PadToSector(std::vector<uint8_t>& t)
{
    t.resize(SectorsFor(std::max<size_t>(t.size(), 1)) * kSectorSize, 0);
}

bool AudioGap(AuthorContext& ctx, const AuthorVobSet& set, const ChainCell& p, const ChainCell& q)
{
    if (p.pVob == q.pVob && q.nCell == p.nCell + 1)
        return false;
    for (const AuthorAudioTrack& track : set.audio) {
        if (!track.nStream)
            continue;
        const int index = AudioStreamIndex(track.format.nValue, track.nStream);
        if (q.nCell == 1 && p.nCell == p.pVob->nCells) {
            const std::vector<AuthorPacket>& qs = q.pVob->streams[static_cast<size_t>(index)].packets;
            if (qs.empty())
                continue;
            const std::vector<AuthorPacket>& ps = p.pVob->streams[static_cast<size_t>(index)].packets;
            if (ps.empty())
                return true;
            const int64_t tail = p.pVob->vobus.back().nEnd - ps.back().nEnd;
            const int64_t head = q.pVob->vobus.front().nStart - qs.front().nStart;
            if (tail != head)
                return true;
            continue;
        }
        ctx.Warn("cell %d of %s follows cell %d of %s out of order; assuming an audio gap", q.nCell,
                 q.pVob->strFile.c_str(), p.nCell, p.pVob->strFile.c_str());
        return true;
    }
    return false;
}

std::vector<uint8_t> BuildPartOfTitleTable(const AuthorChainList& titles)
{
    const size_t count = titles.chains.size();
    std::vector<uint8_t> t(8 + 4 * count, 0);
    Put16(t.data(), static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        Put32(t.data() + 8 + 4 * i, static_cast<uint32_t>(t.size()));
        int program = 1;
        for (const auto& source : titles.chains[i]->sources) {
            for (const AuthorCell& cell : source->cells) {
                if (cell.nLastCell <= cell.nFirstCell)
                    continue;
                if (cell.nKind == 1) {
                    const size_t at = t.size();
                    t.resize(at + 4, 0);
                    t[at + 1] = static_cast<uint8_t>(i + 1);
                    t[at + 3] = static_cast<uint8_t>(program);
                }
                if (cell.nKind == 1 || cell.nKind == 2)
                    ++program;
            }
        }
    }
    Put32(t.data() + 4, static_cast<uint32_t>(t.size() - 1));
    PadToSector(t);
    return t;
}

std::vector<uint8_t> BuildChainTable(AuthorContext& ctx, const AuthorChainList& titles)
{
    const size_t count = titles.chains.size();
    std::vector<uint8_t> t(8 + 8 * count, 0);
    Put16(t.data(), static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const size_t at = t.size();
        t[8 + 8 * i] = static_cast<uint8_t>(0x80 + i + 1);
        Put32(t.data() + 8 + 8 * i + 4, static_cast<uint32_t>(at));
        WriteChain(ctx, t, at, titles, i, false);
    }
    Put32(t.data() + 4, static_cast<uint32_t>(t.size() - 1));
    PadToSector(t);
    return t;
}

// The VOBU a chain plays at chain time t.
struct ChainClock {
    std::vector<ChainCell> cells;
    std::vector<int64_t> cellStart;  // chain time at which each cell starts
};

const AuthorVobu* VobuAt(const ChainClock& clock, int64_t t)
{
    if (clock.cells.empty())
        return nullptr;
    size_t c = static_cast<size_t>(
        std::upper_bound(clock.cellStart.begin(), clock.cellStart.end(), t) - clock.cellStart.begin());
    c = c == 0 ? 0 : c - 1;
    const ChainCell& cell = clock.cells[c];
    const auto& range = cell.pVob->cellVobus[static_cast<size_t>(cell.nCell - 1)];
    const std::vector<AuthorVobu>& vobus = cell.pVob->vobus;
    const int64_t origin = vobus[static_cast<size_t>(range.first)].nStart;
    const int64_t local = origin + (t - clock.cellStart[c]);
    auto begin = vobus.begin() + range.first;
    auto end = vobus.begin() + range.second + 1;
    auto it = std::upper_bound(begin + 1, end, local,
                               [](int64_t time, const AuthorVobu& v) { return time < v.nStart; });
    return &*(it - 1);
}

std::vector<uint8_t> BuildTimeMapTable(const AuthorChainList& titles)
{
    const AuthorVobSet& set = *titles.pVobs;
    const int rate = RateDenominator(set.frameRate.nValue);
    const int frame = FrameDuration(set.frameRate.nValue);
    const size_t count = titles.chains.size();
    std::vector<uint8_t> t(8 + 4 * count, 0);
    Put16(t.data(), static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const AuthorChain& chain = *titles.chains[i];
        ChainClock clock;
        clock.cells = ChainCells(chain);
        int64_t total = 0;
        for (const ChainCell& c : clock.cells) {
            clock.cellStart.push_back(total);
            total += ChainCellTicks(c);
        }
        const TimeMapShape shape = TimeMapShapeFor(total, rate);
        const size_t at = t.size();
        Put32(t.data() + 8 + 4 * i, static_cast<uint32_t>(at));
        t.resize(at + 4 + 4 * static_cast<size_t>(shape.nEntries), 0);
        t[at] = static_cast<uint8_t>(shape.nUnit);
        Put16(t.data() + at + 2, static_cast<uint32_t>(shape.nEntries));
        std::vector<const AuthorVobu*> entries;
        for (int j = 1; j <= shape.nEntries; ++j)
            entries.push_back(VobuAt(clock, static_cast<int64_t>(j) * shape.nUnit * rate - frame));
        for (size_t j = 0; j < entries.size(); ++j) {
            uint32_t v = entries[j] ? entries[j]->nSector : 0;
            if (j + 1 < entries.size() && entries[j] && entries[j + 1] &&
                entries[j + 1]->nVobCellId != entries[j]->nVobCellId)
                v |= 0x80000000u;
            Put32(t.data() + at + 4 + 4 * j, v);
        }
    }
    Put32(t.data() + 4, static_cast<uint32_t>(t.size() - 1));
    PadToSector(t);
    return t;
}

std::vector<uint8_t> BuildCellAddressTable(const AuthorVobSet& set)
{
    std::vector<uint8_t> t(8, 0);
    // The count field holds the number of VOB ids, which readers check every entry against.
    Put16(t.data(), static_cast<uint32_t>(set.vobs.size()));
    for (const auto& vob : set.vobs) {
        for (size_t c = 0; c < vob->cellVobus.size(); ++c) {
            const AuthorVobu& first = vob->vobus[static_cast<size_t>(vob->cellVobus[c].first)];
            const AuthorVobu& last = vob->vobus[static_cast<size_t>(vob->cellVobus[c].second)];
            const size_t at = t.size();
            t.resize(at + 12, 0);
            Put16(t.data() + at, static_cast<uint32_t>(vob->nVobId));
            t[at + 2] = static_cast<uint8_t>(c + 1);
            Put32(t.data() + at + 4, first.nSector);
            Put32(t.data() + at + 8, last.nLastSector);
        }
    }
    Put32(t.data() + 4, static_cast<uint32_t>(t.size() - 1));
    PadToSector(t);
    return t;
}

std::vector<uint8_t> BuildVobuAddressMap(const AuthorVobSet& set)
{
    std::vector<uint8_t> t(4, 0);
    for (const auto& vob : set.vobs) {
        for (const AuthorVobu& v : vob->vobus) {
            const size_t at = t.size();
            t.resize(at + 4);
            Put32(t.data() + at, v.nSector);
        }
    }
    Put32(t.data(), static_cast<uint32_t>(t.size() - 1));
    PadToSector(t);
    return t;
}

}  // namespace

std::vector<ChainCell> ChainCells(const AuthorChain& chain)
{
    std::vector<ChainCell> cells;
    for (const auto& source : chain.sources) {
        if (!source->pVob)
            continue;
        for (const AuthorCell& cell : source->cells) {
            for (int h = cell.nFirstCell; h < cell.nLastCell; ++h)
                cells.push_back(ChainCell{source->pVob, h, h == cell.nLastCell - 1 ? cell.nPause : 0});
        }
    }
    return cells;
}

int64_t ChainCellTicks(const ChainCell& cell)
{
    return LastVobu(cell).nEnd - FirstVobu(cell).nStart;
}

int64_t ChainTicks(const AuthorChain& chain)
{
    int64_t total = 0;
    for (const ChainCell& c : ChainCells(chain))
        total += ChainCellTicks(c);
    return total;
}

TimeMapShape TimeMapShapeFor(int64_t nTicks, int nRateDenominator)
{
    const int64_t seconds = nTicks > 0 ? nTicks / nRateDenominator : 0;
    const int64_t unit = seconds ? (seconds + 2039) / 2040 : 1;
    return TimeMapShape{static_cast<int>(unit), static_cast<int>(seconds / unit)};
}

size_t WriteChain(AuthorContext& ctx, std::vector<uint8_t>& buf, size_t pos, const AuthorChainList& list,
                  size_t nIndex, bool bMenu)
{
    (void)bMenu;  // menu chains differ only in their buttons, which this system never has
    const AuthorChain& chain = *list.chains[nIndex];
    const AuthorVobSet& set = *list.pVobs;
    const std::vector<ChainCell> cells = ChainCells(chain);
    const bool hasSources = !chain.sources.empty();
    const size_t commands = chain.preCommands.size() + chain.postCommands.size();
    const size_t commandTable = 8 + 8 * commands;
    const size_t programMap = 0xEC + commandTable;
    const size_t programMapSize = (static_cast<size_t>(chain.nPrograms) + 1) & ~static_cast<size_t>(1);
    const size_t cellPlayback = programMap + programMapSize;
    const size_t cellPosition = cellPlayback + 24 * cells.size();
    const size_t size = hasSources ? cellPosition + 4 * cells.size() : programMap;

    if (buf.size() < pos + size)
        buf.resize(pos + size, 0);
    uint8_t* g = buf.data() + pos;
    std::memset(g, 0, size);
    g[2] = static_cast<uint8_t>(chain.nPrograms);
    g[3] = static_cast<uint8_t>(cells.size());
    const int rate = RateDenominator(set.frameRate.nValue);
    int64_t total = 0;
    for (const ChainCell& c : cells)
        total += ChainCellTicks(c);
    Put32(g + 4, BuildTimeCode(total, rate));
    for (size_t i = 0; i < set.audio.size() && i < 8; ++i) {
        if (set.audio[i].nStream)
            g[0x0C + 2 * i] = static_cast<uint8_t>(0x80 + set.audio[i].nStream - 1);
    }
    for (size_t i = 0; i < set.subp.size() && i < 32; ++i) {
        const int s = set.subp[i].nStream - 1;
        if (s < 0)
            continue;
        g[0x1C + 4 * i] = static_cast<uint8_t>(0x80 + s);
        g[0x1D + 4 * i] = g[0x1E + 4 * i] = g[0x1F + 4 * i] = static_cast<uint8_t>(s);
    }
    g[0xA3] = static_cast<uint8_t>(chain.nPlaybackMode);
    for (int i = 0; i < 16; ++i) {
        uint32_t colour = chain.pColours ? (*chain.pColours)[static_cast<size_t>(i)] : 0x1000000u;
        Put32(g + 0xA4 + 4 * i, colour > 0xFFFFFF ? 0x00108080u : colour);
    }
    Put16(g + 0xE4, 0xEC);
    Put16(g + 0xEC, static_cast<uint32_t>(chain.preCommands.size()));
    Put16(g + 0xEE, static_cast<uint32_t>(chain.postCommands.size()));
    Put16(g + 0xF2, static_cast<uint32_t>(commandTable - 1));
    uint8_t* cmd = g + 0xF4;
    for (const AuthorCommand& c : chain.preCommands) {
        std::memcpy(cmd, c.data(), 8);
        cmd += 8;
    }
    for (const AuthorCommand& c : chain.postCommands) {
        std::memcpy(cmd, c.data(), 8);
        cmd += 8;
    }
    if (!hasSources)
        return size;

    Put16(g + 0xE6, static_cast<uint32_t>(programMap));
    Put16(g + 0xE8, static_cast<uint32_t>(cellPlayback));
    Put16(g + 0xEA, static_cast<uint32_t>(cellPosition));

    int chainCell = 1;
    size_t program = 0;
    for (const auto& source : chain.sources) {
        for (const AuthorCell& cell : source->cells) {
            const int covered = cell.nLastCell - cell.nFirstCell;
            if (covered > 0 && cell.nKind != 0 && program < static_cast<size_t>(chain.nPrograms))
                g[programMap + program++] = static_cast<uint8_t>(chainCell);
            if (covered > 0)
                chainCell += covered;
        }
    }

    for (size_t i = 0; i < cells.size(); ++i) {
        const ChainCell& c = cells[i];
        uint8_t* e = g + cellPlayback + 24 * i;
        uint8_t category = 0;
        if (i == 0) {
            category = 0x02;
        } else {
            const ChainCell& p = cells[i - 1];
            if (!(p.pVob == c.pVob && c.nCell == p.nCell + 1))
                category |= 0x02;
            if (p.nPause == 0 && !AudioGap(ctx, set, p, c))
                category |= 0x08;
        }
        e[0] = category;
        if (c.nPause > 0)
            e[2] = static_cast<uint8_t>(c.nPause);
        const AuthorVobu& u = FirstVobu(c);
        const AuthorVobu& v = LastVobu(c);
        Put32(e + 4, BuildTimeCode(v.nEnd - u.nStart, rate));
        Put32(e + 8, u.nSector);
        Put32(e + 16, v.nSector);
        Put32(e + 20, v.nLastSector);
        uint8_t* position = g + cellPosition + 4 * i;
        Put16(position, static_cast<uint32_t>(c.pVob->nVobId));
        position[3] = static_cast<uint8_t>(c.nCell);
    }
    return size;
}

std::vector<uint8_t> BuildTitleSetIfo(AuthorContext& ctx, const AuthorChainList& titles)
{
    const AuthorVobSet& set = *titles.pVobs;
    const std::vector<uint8_t> ptt = BuildPartOfTitleTable(titles);
    const std::vector<uint8_t> pgcit = BuildChainTable(ctx, titles);
    const std::vector<uint8_t> tmap = BuildTimeMapTable(titles);
    const std::vector<uint8_t> cadt = BuildCellAddressTable(set);
    const std::vector<uint8_t> admap = BuildVobuAddressMap(set);

    uint32_t vobSectors = 0;
    for (const auto& vob : set.vobs) {
        if (!vob->vobus.empty())
            vobSectors = vob->vobus.back().nLastSector + 1;
    }

    const uint32_t pttSector = 1;
    const uint32_t pgcitSector = pttSector + static_cast<uint32_t>(ptt.size() / kSectorSize);
    const uint32_t tmapSector = pgcitSector + static_cast<uint32_t>(pgcit.size() / kSectorSize);
    const uint32_t cadtSector = tmapSector + static_cast<uint32_t>(tmap.size() / kSectorSize);
    const uint32_t admapSector = cadtSector + static_cast<uint32_t>(cadt.size() / kSectorSize);
    const uint32_t ifoSectors = admapSector + static_cast<uint32_t>(admap.size() / kSectorSize);

    std::vector<uint8_t> ifo(kSectorSize, 0);
    uint8_t* h = ifo.data();
    std::memcpy(h, "DVDVIDEO-VTS", 12);
    Put32(h + 0x0C, 2 * ifoSectors + vobSectors - 1);
    Put32(h + 0x1C, ifoSectors - 1);
    h[0x21] = 0x11;
    Put32(h + 0x80, 0x7FF);
    Put32(h + 0xC4, ifoSectors);
    Put32(h + 0xC8, pttSector);
    Put32(h + 0xCC, pgcitSector);
    Put32(h + 0xD4, tmapSector);
    Put32(h + 0xE0, cadtSector);
    Put32(h + 0xE4, admapSector);
    BuildAttributeBlock(set, h + 0x200, kAttributeBlockSize);

    for (const std::vector<uint8_t>* t : {&ptt, &pgcit, &tmap, &cadt, &admap})
        ifo.insert(ifo.end(), t->begin(), t->end());
    return ifo;
}

void WriteWholeFile(AuthorContext& ctx, const std::string& path, const std::vector<uint8_t>& bytes)
{
    AuthorFile file;
    std::string error;
    if (!file.Open(path, AuthorFile::kCreate, &error))
        Fail("Error opening %s: %s", path.c_str(), error.c_str());
    ctx.NoteCreatedFile(path);
    if (!file.WriteAll(bytes.data(), bytes.size(), &error) || !file.Close(&error))
        Fail("Error writing %s: %s", path.c_str(), error.c_str());
}

void WriteTitleSetIfo(AuthorContext& ctx, const std::string& base, const AuthorChainList& titles)
{
    const std::vector<uint8_t> ifo = BuildTitleSetIfo(ctx, titles);
    WriteWholeFile(ctx, base + "_0.IFO", ifo);
    WriteWholeFile(ctx, base + "_0.BUP", ifo);
}

}  // namespace author
