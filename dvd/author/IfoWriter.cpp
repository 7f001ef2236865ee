/*
 * Builds the information file of a title set in memory and writes it twice, as IFO and as BUP.
 * BuildTitleSetIfo has one builder make each table, lays the tables out sector by sector and
 * records their start sectors in the leading VtsiMat. Most builders reserve a header and slots,
 * append records while storing their offsets, and fill in the header last, when the size is known.
 * WriteChain writes one program chain and relies on ChainCells, which flattens the sources of a
 * chain into single cells. The VOBs must already have their cells, times and sector numbers, since
 * these are only read here.
 */
#include "dvd/author/IfoWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/DvdLayout.h"
#include "dvd/author/DvdTables.h"

namespace author {

namespace {

// Cells are numbered from 1 while cellVobus is indexed from 0. Nothing is checked, so the cell
// must exist and have a VOBU.
const AuthorVobu& FirstVobu(const ChainCell& c)
{
    return c.pVob->vobus[static_cast<size_t>(c.pVob->cellVobus[static_cast<size_t>(c.nCell - 1)].first)];
}

// The second index of the pair is inclusive: it is the last VOBU of the cell and not the one after
// it.
const AuthorVobu& LastVobu(const ChainCell& c)
{
    return c.pVob->vobus[static_cast<size_t>(c.pVob->cellVobus[static_cast<size_t>(c.nCell - 1)].second)];
}

// Pads a table to whole sectors.
void PadToSector(std::vector<uint8_t>& t)
{
    // The minimum of 1 gives even an empty table room, so a padded table never has size 0.
    // BuildTitleSetIfo depends on this, as it takes an empty vector to mean that the table is
    // absent.
    t.resize(SectorsFor(std::max<size_t>(t.size(), 1)) * kSectorSize, 0);
}

// Writes the header of a table that starts with one (count and end byte
// address) and pads the table to whole sectors.
void FinishTable(std::vector<uint8_t>& t, size_t nCount)
{
    // The end byte is taken before padding and therefore marks the last byte of real content,
    // counted from the start of the table. Records appended after this call would lie outside it.
    // The caller must have reserved the header bytes at the front.
    TableHeader header{};
    header.nCount.Set(static_cast<uint32_t>(nCount));
    header.nEndByte.Set(static_cast<uint32_t>(t.size() - 1));
    StoreRecord(t, 0, header);
    PadToSector(t);
}

// Entry i of the offsets (or sectors) that follow a table's header.
void StoreOffset(std::vector<uint8_t>& t, size_t i, size_t nValue)
{
    // The slot must already have been reserved when the table was created; i counts from 0.
    StoreRecord(t, sizeof(TableHeader) + sizeof(Be32) * i, MakeBe32(static_cast<uint32_t>(nValue)));
}

bool AudioGap(AuthorContext& ctx, const AuthorVobSet& set, const ChainCell& p, const ChainCell& q)
{
    // Neighbouring cells of one VOB play on without a join, so there is nothing to compare.
    if (p.pVob == q.pVob && q.nCell == p.nCell + 1)
        return false;
    for (const AuthorAudioTrack& track : set.audio) {
        if (!track.nStream)
            continue;
        const int index = AudioStreamIndex(track.format.nValue, track.nStream);
        // The audio can be compared only where the end of one VOB meets the start of another, or
        // of the same one when it repeats.
        if (q.nCell == 1 && p.nCell == p.pVob->nCells) {
            const std::vector<AuthorPacket>& qs = q.pVob->streams[static_cast<size_t>(index)].packets;
            // A track that is silent in the following VOB cannot break there, but one that begins
            // only in that VOB counts as a gap.
            if (qs.empty())
                continue;
            const std::vector<AuthorPacket>& ps = p.pVob->streams[static_cast<size_t>(index)].packets;
            if (ps.empty())
                return true;
            // Audio fits when it stops as far before the end of the picture as the next audio
            // starts before its own picture. If the first VOB ends at 900000 with audio to 899000,
            // and the next starts at 5000 with audio from 4000, both differences are 1000 and the
            // sound joins exactly. Any other difference is a gap.
            const int64_t tail = p.pVob->vobus.back().nEnd - ps.back().nEnd;
            const int64_t head = q.pVob->vobus.front().nStart - qs.front().nStart;
            if (tail != head)
                return true;
            continue;
        }
        // Reached when the join lies inside a VOB. The first track with a stream settles the
        // answer, so there is one warning per join, and none when no track has a stream.
        ctx.Warn("cell %d of %s follows cell %d of %s out of order; assuming an audio gap", q.nCell,
                 q.pVob->strFile.c_str(), p.nCell, p.pVob->strFile.c_str());
        return true;
    }
    return false;
}

std::vector<uint8_t> BuildPartOfTitleTable(const AuthorChainList& titles)
{
    const size_t count = titles.chains.size();
    std::vector<uint8_t> t(sizeof(TableHeader) + sizeof(Be32) * count, 0);
    for (size_t i = 0; i < count; ++i) {
        // The offset is stored before any part is appended, so it points at the first part of this
        // title.
        StoreOffset(t, i, t.size());
        int program = 1;
        for (const auto& source : titles.chains[i]->sources) {
            for (const AuthorCell& cell : source->cells) {
                // The range excludes nLastCell, so an equal or lower end covers no cells and
                // starts no program. WriteChain skips such ranges as well, and the two must keep
                // counting programs alike.
                if (cell.nLastCell <= cell.nFirstCell)
                    continue;
                // Kind 1 starts both a chapter and a program, kind 2 only a program. Cells of
                // kinds 1, 2, 1 make programs 1 to 3 but only two parts, which point at programs 1
                // and 3.
                if (cell.nKind == 1) {
                    PartOfTitle part{};
                    part.nChain.Set(static_cast<uint32_t>(i + 1));
                    part.nProgram.Set(static_cast<uint32_t>(program));
                    AppendRecord(t, part);
                }
                if (cell.nKind == 1 || cell.nKind == 2)
                    ++program;
            }
        }
    }
    FinishTable(t, count);
    return t;
}

// The lowest menu entry a chain serves, or 0.
int LowestEntry(const AuthorChain& chain)
{
    for (int entry = kMenuTitle; entry <= kMenuChapter; ++entry) {
        if (chain.nEntries & EntryBit(entry))
            return entry;
    }
    return 0;
}

// A chain table (PGCIT): the search pointers, then the chains. Title chains
// are entered by their number, menu chains by the menu they serve.
std::vector<uint8_t> BuildChainTable(AuthorContext& ctx, const AuthorChainList& list, bool bMenu)
{
    const size_t count = list.chains.size();
    std::vector<uint8_t> t(sizeof(TableHeader) + sizeof(ChainSearchPointer) * count, 0);
    for (size_t i = 0; i < count; ++i) {
        ChainSearchPointer pointer{};
        if (!bMenu)
            pointer.nCategory = static_cast<uint8_t>(kEntryChain + i + 1);
        else if (const int entry = LowestEntry(*list.chains[i]))
            pointer.nCategory = static_cast<uint8_t>(kEntryChain + entry);
        // Offsets count from the start of this table, so BuildMenuChainTable can copy the finished
        // table elsewhere without changing them. The offset is taken before WriteChain makes the
        // buffer grow.
        pointer.nOffset.Set(static_cast<uint32_t>(t.size()));
        StoreRecord(t, sizeof(TableHeader) + sizeof(ChainSearchPointer) * i, pointer);
        WriteChain(ctx, t, t.size(), list, i, bMenu);
    }
    // The table is left unpadded, because menu tables are packed one behind the other. The caller
    // pads where whole sectors are needed.
    TableHeader header{};
    header.nCount.Set(static_cast<uint32_t>(count));
    header.nEndByte.Set(static_cast<uint32_t>(t.size() - 1));
    StoreRecord(t, 0, header);
    return t;
}

// VTSM_PGCI_UT: one unit per menu language, each pointing at the language's
// chain table; the tables follow the units.
std::vector<uint8_t> BuildMenuChainTable(AuthorContext& ctx, const AuthorMenuSet& menus)
{
    const size_t count = menus.languages.size();
    std::vector<uint8_t> t(sizeof(TableHeader) + sizeof(MenuLanguageUnit) * count, 0);
    for (size_t i = 0; i < count; ++i) {
        const AuthorMenuLanguage& language = menus.languages[i];
        MenuLanguageUnit unit{};
        unit.language[0] = static_cast<uint8_t>(language.szCode[0]);
        unit.language[1] = static_cast<uint8_t>(language.szCode[1]);
        unit.nMenus = kMenuUnitHasMenus;
        // The language's table is appended right after this, so the current size is its offset.
        unit.nOffset.Set(static_cast<uint32_t>(t.size()));
        StoreRecord(t, sizeof(TableHeader) + sizeof(MenuLanguageUnit) * i, unit);
        const std::vector<uint8_t> table = BuildChainTable(ctx, *language.pChains, true);
        t.insert(t.end(), table.begin(), table.end());
    }
    FinishTable(t, count);
    return t;
}

// The VOBU a chain plays at chain time t.
struct ChainClock {
    // Both vectors run in parallel, and the start times never decrease, which the binary search in
    // VobuAt needs.
    std::vector<ChainCell> cells;
    std::vector<int64_t> cellStart;  // chain time at which each cell starts
};

const AuthorVobu* VobuAt(const ChainClock& clock, int64_t t)
{
    if (clock.cells.empty())
        return nullptr;
    // The search finds the first cell that starts after t, and the step back gives the cell
    // playing at t. With starts 0 and 900000, t = 1000000 gives 2 and then cell index 1. A time
    // before the first start stays in cell 0.
    size_t c = static_cast<size_t>(std::upper_bound(clock.cellStart.begin(), clock.cellStart.end(), t) -
                                   clock.cellStart.begin());
    c = c == 0 ? 0 : c - 1;
    const ChainCell& cell = clock.cells[c];
    const auto& range = cell.pVob->cellVobus[static_cast<size_t>(cell.nCell - 1)];
    const std::vector<AuthorVobu>& vobus = cell.pVob->vobus;
    const int64_t origin = vobus[static_cast<size_t>(range.first)].nStart;
    // Chain time starts at 0, whereas VOBUs carry the times of their own VOB, so the offset into
    // the cell is added to the start of its first VOBU.
    const int64_t local = origin + (t - clock.cellStart[c]);
    auto begin = vobus.begin() + range.first;
    auto end = vobus.begin() + range.second + 1;
    // Starting the search at the second VOBU keeps the step back inside the cell. Times past the
    // end of the cell give its last VOBU.
    auto it =
        std::upper_bound(begin + 1, end, local, [](int64_t time, const AuthorVobu& v) { return time < v.nStart; });
    return &*(it - 1);
}

std::vector<uint8_t> BuildTimeMapTable(const AuthorChainList& titles)
{
    const AuthorVobSet& set = *titles.pVobs;
    const int rate = RateDenominator(set.frameRate.nValue);
    const int frame = FrameDuration(set.frameRate.nValue);
    const size_t count = titles.chains.size();
    std::vector<uint8_t> t(sizeof(TableHeader) + sizeof(Be32) * count, 0);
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
        StoreOffset(t, i, t.size());
        TimeMap map{};
        map.nUnit = static_cast<uint8_t>(shape.nUnit);
        map.nEntries.Set(static_cast<uint32_t>(shape.nEntries));
        AppendRecord(t, map);
        std::vector<const AuthorVobu*> entries;
        // Entry j stands for j whole units, less one frame. With unit 1, rate 90000 and frame
        // 3600, the first entry looks up tick 86400. A title shorter than one second gets a header
        // without entries.
        for (int j = 1; j <= shape.nEntries; ++j)
            entries.push_back(VobuAt(clock, static_cast<int64_t>(j) * shape.nUnit * rate - frame));
        for (size_t j = 0; j < entries.size(); ++j) {
            uint32_t v = entries[j] ? entries[j]->nSector : 0;
            // The flag goes on the entry before a change of cell, so the last entry, which has no
            // successor, never carries it.
            if (j + 1 < entries.size() && entries[j] && entries[j + 1] &&
                entries[j + 1]->nVobCellId != entries[j]->nVobCellId)
                v |= kTimeMapDiscontinuity;
            AppendRecord(t, MakeBe32(v));
        }
    }
    FinishTable(t, count);
    return t;
}

std::vector<uint8_t> BuildCellAddressTable(const AuthorVobSet& set)
{
    std::vector<uint8_t> t(sizeof(TableHeader), 0);
    for (const auto& vob : set.vobs) {
        for (size_t c = 0; c < vob->cellVobus.size(); ++c) {
            CellAddress entry{};
            entry.nVobId.Set(static_cast<uint32_t>(vob->nVobId));
            entry.nCell = static_cast<uint8_t>(c + 1);
            entry.nFirstSector.Set(vob->vobus[static_cast<size_t>(vob->cellVobus[c].first)].nSector);
            // The cell ends with the last sector of its last VOBU, not with that VOBU's first
            // sector.
            entry.nLastSector.Set(vob->vobus[static_cast<size_t>(vob->cellVobus[c].second)].nLastSector);
            AppendRecord(t, entry);
        }
    }
    // The count is the number of VOB ids, which readers check every entry against.
    FinishTable(t, set.vobs.size());
    return t;
}

std::vector<uint8_t> BuildVobuAddressMap(const AuthorVobSet& set)
{
    std::vector<uint8_t> t(sizeof(VobuAddressMapHeader), 0);
    for (const auto& vob : set.vobs) {
        for (const AuthorVobu& v : vob->vobus)
            AppendRecord(t, MakeBe32(v.nSector));
    }
    // This header holds no count, only the end byte, so FinishTable cannot be used. As before, the
    // end byte is taken ahead of the padding.
    VobuAddressMapHeader header{};
    header.nEndByte.Set(static_cast<uint32_t>(t.size() - 1));
    StoreRecord(t, 0, header);
    PadToSector(t);
    return t;
}

}  // namespace

uint32_t VobSetSectors(const AuthorVobSet& set)
{
    uint32_t sectors = 0;
    for (const auto& vob : set.vobs) {
        // Sector numbers run on through the whole set, so the last VOB that has VOBUs decides the
        // total. Adding 1 turns a last sector number into a count.
        if (!vob->vobus.empty())
            sectors = vob->vobus.back().nLastSector + 1;
    }
    return sectors;
}

std::vector<ChainCell> ChainCells(const AuthorChain& chain)
{
    std::vector<ChainCell> cells;
    for (const auto& source : chain.sources) {
        // A source without a VOB adds no cells.
        if (!source->pVob)
            continue;
        for (const AuthorCell& cell : source->cells) {
            // The pause belongs to the end of the range, so only its last cell carries it: a range
            // from 2 up to 5 with pause 10 gives cells 2, 3 and 4 with pauses 0, 0 and 10.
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
    // Only whole seconds count; the remainder is dropped.
    const int64_t seconds = nTicks > 0 ? nTicks / nRateDenominator : 0;
    // Rounding up picks the smallest unit that keeps the map within 2040 entries. A title of 7200
    // seconds gives 9239 / 2040 = 4 and so 1800 entries. Under one second the unit is 1, which
    // avoids a division by zero and gives no entries.
    const int64_t unit = seconds ? (seconds + 2039) / 2040 : 1;
    return TimeMapShape{static_cast<int>(unit), static_cast<int>(seconds / unit)};
}

size_t WriteChain(AuthorContext& ctx, std::vector<uint8_t>& buf, size_t pos, const AuthorChainList& list, size_t nIndex,
                  bool bMenu)
{
    const AuthorChain& chain = *list.chains[nIndex];
    const AuthorVobSet& set = *list.pVobs;
    const std::vector<ChainCell> cells = ChainCells(chain);
    const bool hasSources = !chain.sources.empty();
    const size_t commands = chain.preCommands.size() + chain.postCommands.size();
    const size_t commandTable = sizeof(CommandTable) + sizeof(DvdCommand) * commands;
    const size_t programMap = sizeof(ProgramChain) + commandTable;
    // Rounds the program map up to an even size, so 3 programs take 4 bytes. The spare byte stays
    // zero from the memset below. These offsets all count from the start of the chain, and pos is
    // added when writing.
    const size_t programMapSize = (static_cast<size_t>(chain.nPrograms) + 1) & ~static_cast<size_t>(1);
    const size_t cellPlayback = programMap + programMapSize;
    const size_t cellPosition = cellPlayback + sizeof(CellPlayback) * cells.size();
    // A chain without sources ends after its commands, and its map and cell offsets stay 0.
    const size_t size = hasSources ? cellPosition + sizeof(CellPosition) * cells.size() : programMap;

    // The buffer only grows. Growth may move its storage, so the data pointer is taken afterwards.
    if (buf.size() < pos + size)
        buf.resize(pos + size, 0);
    std::memset(buf.data() + pos, 0, size);
    ProgramChain pgc{};
    pgc.nPrograms = static_cast<uint8_t>(chain.nPrograms);
    pgc.nCells = static_cast<uint8_t>(cells.size());
    const int rate = RateDenominator(set.frameRate.nValue);
    int64_t total = 0;
    for (const ChainCell& c : cells)
        total += ChainCellTicks(c);
    pgc.nPlaybackTime.Set(BuildTimeCode(total, rate));
    // Control i belongs to track i and names the stream that feeds it, counted from 0. A track
    // without a stream leaves its control at 0, which means unavailable.
    for (size_t i = 0; i < set.audio.size() && i < std::size(pgc.audioControl); ++i) {
        if (set.audio[i].nStream)
            pgc.audioControl[i].Set(static_cast<uint32_t>(kStreamAvailable + set.audio[i].nStream - 1) << 8);
    }
    for (size_t i = 0; i < set.subp.size() && i < std::size(pgc.subpictureControl); ++i) {
        const int s = set.subp[i].nStream - 1;
        if (s < 0)
            continue;
        const uint32_t stream = static_cast<uint32_t>(s);
        // The same stream goes into all four bytes, one for each display mode, with the
        // availability flag in the top byte only. Stream 3 of the track list is written as 2.
        pgc.subpictureControl[i].Set(((kStreamAvailable + stream) << 24) | (stream << 16) | (stream << 8) | stream);
    }
    // A menu may hold its picture at its end before its post-commands run; a
    // title holds a still on its last cell instead.
    if (bMenu)
        pgc.nStillTime = static_cast<uint8_t>(chain.nStillTime);
    pgc.nPlaybackMode = static_cast<uint8_t>(chain.nPlaybackMode);
    for (size_t i = 0; i < std::size(pgc.palette); ++i) {
        const uint32_t colour = chain.pColours ? (*chain.pColours)[i] : kUnsetColour;
        // Any colour at or above kUnsetColour counts as unset and turns black, and so does the
        // whole palette when the chain has none.
        pgc.palette[i].Set(colour >= kUnsetColour ? kBlackEntry : colour);
    }
    pgc.nCommandTableOffset.Set(sizeof(ProgramChain));
    CommandTable table{};
    table.nPre.Set(static_cast<uint32_t>(chain.preCommands.size()));
    table.nPost.Set(static_cast<uint32_t>(chain.postCommands.size()));
    // The end byte counts from the start of the command table, not of the chain.
    table.nEndByte.Set(static_cast<uint32_t>(commandTable - 1));
    size_t at = pos + sizeof(ProgramChain);
    StoreRecord(buf, at, table);
    at += sizeof(CommandTable);
    // Pre-commands have to come first, since only the two counts in the header tell the lists
    // apart.
    for (const std::vector<AuthorCommand>* pList : {&chain.preCommands, &chain.postCommands}) {
        for (const AuthorCommand& c : *pList) {
            DvdCommand command;
            std::memcpy(command.bytes, c.data(), sizeof command.bytes);
            StoreRecord(buf, at, command);
            at += sizeof(DvdCommand);
        }
    }
    if (!hasSources) {
        StoreRecord(buf, pos, pgc);
        return size;
    }

    pgc.nProgramMapOffset.Set(static_cast<uint32_t>(programMap));
    pgc.nCellPlaybackOffset.Set(static_cast<uint32_t>(cellPlayback));
    pgc.nCellPositionOffset.Set(static_cast<uint32_t>(cellPosition));
    StoreRecord(buf, pos, pgc);

    int chainCell = 1;
    size_t program = 0;
    for (const auto& source : chain.sources) {
        for (const AuthorCell& cell : source->cells) {
            const int covered = cell.nLastCell - cell.nFirstCell;
            // The map holds the chain cell at which each program starts, counted from 1. Ranges of
            // 2, 3 and 1 cells that all start programs give 1, 3 and 6; if the middle one has kind
            // 0, the map is 1 and 6. The check against nPrograms keeps the writes within the
            // reserved map.
            if (covered > 0 && cell.nKind != 0 && program < static_cast<size_t>(chain.nPrograms))
                buf[pos + programMap + program++] = static_cast<uint8_t>(chainCell);
            if (covered > 0)
                chainCell += covered;
        }
    }

    for (size_t i = 0; i < cells.size(); ++i) {
        const ChainCell& c = cells[i];
        CellPlayback e{};
        if (i == 0) {
            // Nothing precedes the first cell, so its clock always starts afresh and it is never
            // marked seamless.
            e.nCategory = kCellStcDiscontinuity;
        } else {
            const ChainCell& p = cells[i - 1];
            // The clock runs on only into the next cell of the same VOB. A cell can carry both
            // flags, when a new VOB follows and its audio fits exactly.
            if (!(p.pVob == c.pVob && c.nCell == p.nCell + 1))
                e.nCategory |= kCellStcDiscontinuity;
            // After a pause the join cannot be seamless, and testing that first also spares the
            // warning AudioGap might give.
            if (p.nPause == 0 && !AudioGap(ctx, set, p, c))
                e.nCategory |= kCellSeamless;
        }
        if (c.nPause > 0)
            e.nStillTime = static_cast<uint8_t>(c.nPause);
        const AuthorVobu& u = FirstVobu(c);
        const AuthorVobu& v = LastVobu(c);
        // The time covers this cell alone, from its first VOBU's start to its last one's end.
        e.nPlaybackTime.Set(BuildTimeCode(v.nEnd - u.nStart, rate));
        e.nFirstSector.Set(u.nSector);
        e.nLastVobuSector.Set(v.nSector);
        e.nLastSector.Set(v.nLastSector);
        StoreRecord(buf, pos + cellPlayback + sizeof(CellPlayback) * i, e);
        CellPosition position{};
        position.nVobId.Set(static_cast<uint32_t>(c.pVob->nVobId));
        position.nCell = static_cast<uint8_t>(c.nCell);
        StoreRecord(buf, pos + cellPosition + sizeof(CellPosition) * i, position);
    }
    return size;
}

std::vector<uint8_t> BuildTitleSetIfo(AuthorContext& ctx, const AuthorChainList& titles, const AuthorMenuSet* pMenus)
{
    const AuthorVobSet& set = *titles.pVobs;
    std::vector<uint8_t> pgcit = BuildChainTable(ctx, titles, false);
    // BuildChainTable leaves its result unpadded, while the sector arithmetic below needs each
    // table to fill whole sectors.
    PadToSector(pgcit);
    // The tables in the order they lie in the file; the menu tables only with menus.
    const std::vector<uint8_t> ptt = BuildPartOfTitleTable(titles);
    const std::vector<uint8_t> menuPgciUt = pMenus ? BuildMenuChainTable(ctx, *pMenus) : std::vector<uint8_t>();
    const std::vector<uint8_t> tmap = BuildTimeMapTable(titles);
    const std::vector<uint8_t> menuCadt = pMenus ? BuildCellAddressTable(*pMenus->pVobs) : std::vector<uint8_t>();
    const std::vector<uint8_t> menuAdmap = pMenus ? BuildVobuAddressMap(*pMenus->pVobs) : std::vector<uint8_t>();
    const std::vector<uint8_t> cadt = BuildCellAddressTable(set);
    const std::vector<uint8_t> admap = BuildVobuAddressMap(set);
    // The order of this list fixes both the layout in the file and the meaning of sectors[0] to
    // sectors[7] below, so a change here must be repeated there.
    const std::vector<uint8_t>* const tables[] = {&ptt,      &pgcit,     &menuPgciUt, &tmap,
                                                  &menuCadt, &menuAdmap, &cadt,       &admap};
    uint32_t sectors[std::size(tables)];
    // Sector 0 belongs to the VtsiMat, which is appended without padding and so has to fill
    // exactly one sector.
    uint32_t ifoSectors = 1;
    for (size_t i = 0; i < std::size(tables); ++i) {
        // An absent table gets 0 and takes no space. If the first two tables take 1 and 2 sectors
        // and the menu table is absent, the starts are 1, 2 and 0, and the time map follows at 4.
        sectors[i] = tables[i]->empty() ? 0 : ifoSectors;
        ifoSectors += static_cast<uint32_t>(tables[i]->size() / kSectorSize);
    }
    const uint32_t menuVobSectors = pMenus ? VobSetSectors(*pMenus->pVobs) : 0;

    VtsiMat mat{};
    std::memcpy(mat.head.id, "DVDVIDEO-VTS", sizeof mat.head.id);
    // The set consists of the IFO, the menu VOBs, the title VOBs and the BUP, which is as long as
    // the IFO. With 6, 100 and 1000 sectors the last one is 2 * 6 + 1100 - 1 = 1111, the menu VOBs
    // start at 6 and the title VOBs at 106.
    mat.head.nLastSector.Set(2 * ifoSectors + menuVobSectors + VobSetSectors(set) - 1);
    mat.head.nIfoLastSector.Set(ifoSectors - 1);
    mat.head.nVersion = kVersion11;
    mat.nMatEndByte.Set(kVtsiMatEndByte);
    mat.nMenuVobSector.Set(pMenus ? ifoSectors : 0);
    mat.nTitleVobSector.Set(ifoSectors + menuVobSectors);
    mat.nPttSrptSector.Set(sectors[0]);
    mat.nPgcitSector.Set(sectors[1]);
    mat.nMenuPgciUtSector.Set(sectors[2]);
    mat.nTmaptSector.Set(sectors[3]);
    mat.nMenuCadtSector.Set(sectors[4]);
    mat.nMenuVobuAdmapSector.Set(sectors[5]);
    mat.nCadtSector.Set(sectors[6]);
    mat.nVobuAdmapSector.Set(sectors[7]);
    if (pMenus)
        mat.menuAttributes = BuildMenuAttributes(*pMenus->pVobs);
    mat.titleAttributes = BuildTitleAttributes(set);

    std::vector<uint8_t> ifo;
    AppendRecord(ifo, mat);
    // The tables must be appended in the order used for the sector numbers; empty ones add
    // nothing.
    for (const std::vector<uint8_t>* t : tables)
        ifo.insert(ifo.end(), t->begin(), t->end());
    return ifo;
}

void WriteWholeFile(AuthorContext& ctx, const std::string& path, const std::vector<uint8_t>& bytes)
{
    AuthorFile file;
    std::string error;
    if (!file.Open(path, AuthorFile::kCreate, &error))
        Fail("Error opening %s: %s", path.c_str(), error.c_str());
    // The file is noted as soon as it exists, before the first write, so it is already on record
    // if writing fails.
    ctx.NoteCreatedFile(path);
    // Closing is checked as well, because a write error may show up only then.
    if (!file.WriteAll(bytes.data(), bytes.size(), &error) || !file.Close(&error))
        Fail("Error writing %s: %s", path.c_str(), error.c_str());
}

void WriteTitleSetIfo(AuthorContext& ctx, const std::string& base, const AuthorChainList& titles,
                      const AuthorMenuSet* pMenus)
{
    // The bytes are built once, so both files are identical and any warnings appear only once.
    const std::vector<uint8_t> ifo = BuildTitleSetIfo(ctx, titles, pMenus);
    WriteWholeFile(ctx, base + "_0.IFO", ifo);
    WriteWholeFile(ctx, base + "_0.BUP", ifo);
}

}  // namespace author
