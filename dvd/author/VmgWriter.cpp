/*
 * Builds the disc's video manager from finished title sets. ScanTitleSetIfo reads each title set's
 * information file back and keeps a summary: its size, attributes and chapter counts. BuildVmgIfo
 * lays those out as a header, a title search table and an attribute table, computing where each
 * title set starts from the sizes of those before it. CreateVideoManager drives both and writes
 * the same bytes twice, so the title-set files must exist before it is called.
 */
#include "dvd/author/VmgWriter.h"

#include <cstddef>
#include <cstring>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/DvdLayout.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"

namespace author {

namespace {

constexpr int kMaxTitleSets = 99;
// The disc starts with title 1 (JumpTT 1), or with the root menu of the first
// title set when it has menus (JumpSS to that menu, title 1).
const uint8_t kPlayTitle1[8] = {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
const uint8_t kShowRootMenu1[8] = {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00};

// Reads a file in one go and fails rather than returning part of it.
std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    AuthorFile file;
    std::string error;
    if (!file.Open(path, AuthorFile::kRead, &error))
        Fail("cannot open %s: %s", path.c_str(), error.c_str());
    const int64_t size = AuthorFileSize(path);
    // A negative size means it could not be determined; the upper limit of 64 MiB keeps a wrong
    // file from causing a huge allocation.
    if (size < 0 || size > (64 << 20))
        Fail("%s is not a title-set IFO file", path.c_str());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), bytes.size(), &error) != size)
        Fail("Error reading %s: %s", path.c_str(), error.empty() ? "short read" : error.c_str());
    return bytes;
}

}  // namespace

// Checks size, identifier and table bounds before using them, since offsets taken from the file
// are followed as they stand.
TitleSetSummary ScanTitleSetIfo(const std::string& path)
{
    const std::vector<uint8_t> ifo = ReadWholeFile(path);
    if (ifo.size() < 2 * kSectorSize)
        Fail("%s is not a title-set IFO file", path.c_str());
    const VtsiMat mat = LoadRecord<VtsiMat>(ifo.data());
    if (std::memcmp(mat.head.id, "DVDVIDEO-VTS", sizeof mat.head.id) != 0)
        Fail("%s is not a title-set IFO file", path.c_str());
    TitleSetSummary s;
    s.bMenus = mat.nMenuVobSector.Get() != 0;
    // The header stores the number of the last sector, counted from 0, so the size is one more.
    s.nSectors = mat.head.nLastSector.Get() + 1;
    std::memcpy(s.category, mat.head.category, sizeof s.category);
    s.menuAttributes = mat.menuAttributes;
    s.titleAttributes = mat.titleAttributes;

    const size_t at = static_cast<size_t>(mat.nPttSrptSector.Get()) * kSectorSize;
    if (at == 0 || at + sizeof(TableHeader) > ifo.size())
        Fail("%s has no part-of-title table", path.c_str());
    const uint8_t* t = ifo.data() + at;
    const TableHeader header = LoadRecord<TableHeader>(t);
    const size_t titles = header.nCount.Get();
    // The end byte is inclusive as well, hence the extra 1.
    const size_t end = static_cast<size_t>(header.nEndByte.Get()) + 1;
    const size_t lists = sizeof(TableHeader) + sizeof(Be32) * titles;
    if (titles == 0 || at + end > ifo.size() || lists > end)
        Fail("%s has a damaged part-of-title table", path.c_str());
    // Chapter counts are not stored; they follow from the distance between neighbouring lists. The
    // first list is taken to begin right after the offsets. With an 8-byte header, two 4-byte
    // offsets and 4-byte records, it starts at 16; a second list at 28 gives the first title 12 /
    // 4 = 3 chapters.
    size_t start = lists;
    for (size_t k = 0; k < titles; ++k) {
        // The last title has no following offset, so its list runs to the end of the table.
        const size_t next =
            k + 1 < titles ? LoadRecord<Be32>(t + sizeof(TableHeader) + sizeof(Be32) * (k + 1)).Get() : end;
        // Offsets that run backwards would make the unsigned subtraction below wrap to an enormous
        // count.
        if (next < start || next > end)
            Fail("%s has a damaged part-of-title table", path.c_str());
        s.chapters.push_back(static_cast<int>((next - start) / sizeof(PartOfTitle)));
        start = next;
    }
    return s;
}

std::vector<uint8_t> BuildVmgIfo(const std::vector<TitleSetSummary>& sets)
{
    size_t titles = 0;
    for (const TitleSetSummary& s : sets)
        titles += s.chapters.size();
    const size_t n = sets.size();

    std::vector<uint8_t> srpt(sizeof(TableHeader) + sizeof(TitleSearchPointer) * titles, 0);
    // The attribute table holds one offset per title set, then the records themselves; this is
    // where the records begin.
    const size_t records = sizeof(TableHeader) + sizeof(Be32) * n;
    std::vector<uint8_t> atrt(records + sizeof(TitleSetAttributes) * n, 0);

    const uint32_t srptSectors = static_cast<uint32_t>(SectorsFor(srpt.size()));
    // Sector 0 belongs to the header, so the search table starts at sector 1 and the attributes
    // follow it.
    const uint32_t atrtSector = 1 + srptSectors;
    const uint32_t ifoSectors = atrtSector + static_cast<uint32_t>(SectorsFor(atrt.size()));

    // Title sets come after both the IFO and its equally large backup. If each table fits in one
    // sector, the IFO takes 3 sectors and the first title set starts at sector 6.
    uint32_t start = 2 * ifoSectors;
    size_t entry = 0;
    for (size_t k = 0; k < n; ++k) {
        const TitleSetSummary& s = sets[k];
        // entry runs on across title sets while t restarts in each. With two titles in the first
        // set, the first title of the second set is entry 2 but title 1 of set 2.
        for (size_t t = 0; t < s.chapters.size(); ++t, ++entry) {
            TitleSearchPointer e{};
            e.nType = kTitleTypeCommandsEverywhere;
            e.nAngles = 1;
            e.nChapters.Set(static_cast<uint32_t>(s.chapters[t]));
            e.nTitleSet = static_cast<uint8_t>(k + 1);
            e.nVtsTitle = static_cast<uint8_t>(t + 1);
            e.nTitleSetSector.Set(start);
            StoreRecord(srpt, sizeof(TableHeader) + sizeof(TitleSearchPointer) * entry, e);
        }
        // Advanced only after the titles are stored, since all titles of a set share its start
        // sector.
        start += s.nSectors;
        const size_t record = records + sizeof(TitleSetAttributes) * k;
        StoreRecord(atrt, sizeof(TableHeader) + sizeof(Be32) * k, MakeBe32(static_cast<uint32_t>(record)));
        TitleSetAttributes r{};
        r.nEndByte.Set(kTitleSetAttributesEndByte);
        std::memcpy(r.category, s.category, sizeof r.category);
        r.menuAttributes = s.menuAttributes;
        r.titleAttributes = s.titleAttributes;
        StoreRecord(atrt, record, r);
    }
    // The end byte is taken from the size before padding, so the header must be filled in before
    // the table grows to whole sectors.
    for (auto* pTable : {&srpt, &atrt}) {
        TableHeader header{};
        header.nCount.Set(static_cast<uint32_t>(pTable == &srpt ? titles : n));
        header.nEndByte.Set(static_cast<uint32_t>(pTable->size() - 1));
        StoreRecord(*pTable, 0, header);
        pTable->resize(SectorsFor(pTable->size()) * kSectorSize, 0);
    }

    VmgiMat mat{};
    std::memcpy(mat.head.id, "DVDVIDEO-VMG", sizeof mat.head.id);
    mat.head.nLastSector.Set(2 * ifoSectors - 1);
    mat.head.nIfoLastSector.Set(ifoSectors - 1);
    mat.head.nVersion = kVersion11;
    mat.nVolumes.Set(1);
    mat.nVolume.Set(1);
    mat.nSide = 1;
    mat.nTitleSets.Set(static_cast<uint32_t>(n));
    // Copied without its terminator; the rest of the field stays zero from the initialisation.
    std::memcpy(mat.provider, kProviderId, std::strlen(kProviderId));
    // First-play chain: no programs, no cells, one pre-command.
    const uint32_t commands = 1;
    // Each command takes 8 bytes and the end byte is inclusive, hence the 1 subtracted here and in
    // the command table below.
    mat.nMatEndByte.Set(static_cast<uint32_t>(offsetof(VmgiMat, firstPlayCommandBytes)) + 8 * commands - 1);
    mat.nFirstPlayOffset.Set(offsetof(VmgiMat, firstPlay));
    mat.nTtSrptSector.Set(1);
    mat.nVtsAtrtSector.Set(atrtSector);
    mat.firstPlay.nPlaybackTime.Set(BuildTimeCode(0, 90090));
    mat.firstPlay.nCommandTableOffset.Set(sizeof(ProgramChain));
    mat.firstPlayCommands.nPre.Set(commands);
    mat.firstPlayCommands.nEndByte.Set(sizeof(CommandTable) + 8 * commands - 1);
    // Only the first title set decides how the disc starts; menus in later sets have no effect.
    const bool menus = !sets.empty() && sets.front().bMenus;
    std::memcpy(mat.firstPlayCommandBytes, menus ? kShowRootMenu1 : kPlayTitle1, sizeof kPlayTitle1);

    std::vector<uint8_t> ifo;
    AppendRecord(ifo, mat);
    // This order must match the sector numbers put in the header above.
    ifo.insert(ifo.end(), srpt.begin(), srpt.end());
    ifo.insert(ifo.end(), atrt.begin(), atrt.end());
    return ifo;
}

void CreateVideoManager(AuthorContext& ctx, const std::string& videoTsFolder, int nTitleSets)
{
    std::vector<TitleSetSummary> sets;
    for (int k = 1; k <= nTitleSets; ++k) {
        // Tested before each scan, so 99 title sets pass and the hundredth fails before its file
        // is read.
        if (static_cast<int>(sets.size()) >= kMaxTitleSets)
            Fail("Too many title sets (%d); a DVD holds at most %d", nTitleSets, kMaxTitleSets);
        sets.push_back(ScanTitleSetIfo(AuthorJoinPath(videoTsFolder, Format("VTS_%02d_0.IFO", k))));
    }
    // Reached with an empty list only when nTitleSets is zero or less; a missing file has already
    // failed in the scan.
    if (sets.empty())
        Fail("No .IFO files to process");
    const std::vector<uint8_t> ifo = BuildVmgIfo(sets);
    WriteWholeFile(ctx, AuthorJoinPath(videoTsFolder, "VIDEO_TS.IFO"), ifo);
    WriteWholeFile(ctx, AuthorJoinPath(videoTsFolder, "VIDEO_TS.BUP"), ifo);
    ctx.Progress(2, 100);
}

}  // namespace author
