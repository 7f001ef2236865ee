#include "dvd/author/VmgWriter.h"

#include <cstring>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"

namespace author {

namespace {

constexpr int kMaxTitleSets = 99;
// JumpTT 1: the disc starts with title 1.
const uint8_t kPlayTitle1[8] = {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    AuthorFile file;
    std::string error;
    if (!file.Open(path, AuthorFile::kRead, &error))
        Fail("cannot open %s: %s", path.c_str(), error.c_str());
    const int64_t size = AuthorFileSize(path);
    if (size < 0 || size > (64 << 20))
        Fail("%s is not a title-set IFO file", path.c_str());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), bytes.size(), &error) != size)
        Fail("Error reading %s: %s", path.c_str(), error.empty() ? "short read" : error.c_str());
    return bytes;
}

}  // namespace

TitleSetSummary ScanTitleSetIfo(const std::string& path)
{
    const std::vector<uint8_t> ifo = ReadWholeFile(path);
    if (ifo.size() < 2 * kSectorSize || std::memcmp(ifo.data(), "DVDVIDEO-VTS", 12) != 0)
        Fail("%s is not a title-set IFO file", path.c_str());
    TitleSetSummary s;
    s.bMenus = Get32(ifo.data() + 0xC0) != 0;
    s.nSectors = Get32(ifo.data() + 0x0C) + 1;
    std::memcpy(s.category.data(), ifo.data() + 0x22, 4);
    std::memcpy(s.attributes.data(), ifo.data() + 0x100, 768);

    const size_t at = static_cast<size_t>(Get32(ifo.data() + 0xC8)) * kSectorSize;
    if (at == 0 || at + 8 > ifo.size())
        Fail("%s has no part-of-title table", path.c_str());
    const uint8_t* t = ifo.data() + at;
    const size_t titles = Get16(t);
    const size_t end = static_cast<size_t>(Get32(t + 4)) + 1;
    if (titles == 0 || at + end > ifo.size() || 8 + 4 * titles > end)
        Fail("%s has a damaged part-of-title table", path.c_str());
    size_t start = 8 + 4 * titles;
    for (size_t k = 0; k < titles; ++k) {
        const size_t next = k + 1 < titles ? Get32(t + 8 + 4 * (k + 1)) : end;
        if (next < start || next > end)
            Fail("%s has a damaged part-of-title table", path.c_str());
        s.chapters.push_back(static_cast<int>((next - start) / 4));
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

    std::vector<uint8_t> srpt(8 + 12 * titles, 0);
    Put16(srpt.data(), static_cast<uint32_t>(titles));
    Put32(srpt.data() + 4, static_cast<uint32_t>(srpt.size() - 1));
    std::vector<uint8_t> atrt(8 + 4 * n + 776 * n, 0);
    Put16(atrt.data(), static_cast<uint32_t>(n));
    Put32(atrt.data() + 4, static_cast<uint32_t>(atrt.size() - 1));

    const uint32_t srptSectors = static_cast<uint32_t>(SectorsFor(srpt.size()));
    const uint32_t atrtSector = 1 + srptSectors;
    const uint32_t ifoSectors = atrtSector + static_cast<uint32_t>(SectorsFor(atrt.size()));

    uint32_t start = 2 * ifoSectors;
    size_t entry = 0;
    for (size_t k = 0; k < n; ++k) {
        const TitleSetSummary& s = sets[k];
        for (size_t t = 0; t < s.chapters.size(); ++t, ++entry) {
            uint8_t* e = srpt.data() + 8 + 12 * entry;
            e[0] = 0x3C;
            e[1] = 1;
            Put16(e + 2, static_cast<uint32_t>(s.chapters[t]));
            e[6] = static_cast<uint8_t>(k + 1);
            e[7] = static_cast<uint8_t>(t + 1);
            Put32(e + 8, start);
        }
        start += s.nSectors;
        Put32(atrt.data() + 8 + 4 * k, static_cast<uint32_t>(4 * n + 8 + 776 * k));
        uint8_t* r = atrt.data() + 4 * n + 8 + 776 * k;
        Put32(r, 0x307);
        std::memcpy(r + 4, s.category.data(), 4);
        std::memcpy(r + 8, s.attributes.data(), 768);
    }
    srpt.resize(srptSectors * kSectorSize, 0);
    atrt.resize(SectorsFor(atrt.size()) * kSectorSize, 0);

    std::vector<uint8_t> ifo(kSectorSize, 0);
    uint8_t* h = ifo.data();
    std::memcpy(h, "DVDVIDEO-VMG", 12);
    Put32(h + 0x0C, 2 * ifoSectors - 1);
    Put32(h + 0x1C, ifoSectors - 1);
    h[0x21] = 0x11;
    Put16(h + 0x26, 1);
    Put16(h + 0x28, 1);
    h[0x2A] = 1;
    Put16(h + 0x3E, static_cast<uint32_t>(n));
    std::memcpy(h + 0x40, kProviderId, std::strlen(kProviderId));
    const int commands = 1;
    Put32(h + 0x80, 0x4F3 + 8 * commands);
    Put32(h + 0x84, 0x400);
    Put32(h + 0xC4, 1);
    Put32(h + 0xD0, atrtSector);
    // First-play chain: no programs, no cells, one pre-command.
    uint8_t* fp = h + 0x400;
    Put32(fp + 4, BuildTimeCode(0, 90090));
    Put16(fp + 0xE4, 0xEC);
    Put16(fp + 0xEC, commands);
    Put16(fp + 0xF2, 7 + 8 * commands);
    std::memcpy(fp + 0xF4, kPlayTitle1, 8);

    ifo.insert(ifo.end(), srpt.begin(), srpt.end());
    ifo.insert(ifo.end(), atrt.begin(), atrt.end());
    return ifo;
}

void CreateVideoManager(AuthorContext& ctx, const std::string& videoTsFolder, int nTitleSets)
{
    std::vector<TitleSetSummary> sets;
    for (int k = 1; k <= nTitleSets; ++k) {
        if (static_cast<int>(sets.size()) >= kMaxTitleSets)
            Fail("Too many title sets (%d); a DVD holds at most %d", nTitleSets, kMaxTitleSets);
        sets.push_back(ScanTitleSetIfo(AuthorJoinPath(videoTsFolder, Format("VTS_%02d_0.IFO", k))));
    }
    if (sets.empty())
        Fail("No .IFO files to process");
    const std::vector<uint8_t> ifo = BuildVmgIfo(sets);
    WriteWholeFile(ctx, AuthorJoinPath(videoTsFolder, "VIDEO_TS.IFO"), ifo);
    WriteWholeFile(ctx, AuthorJoinPath(videoTsFolder, "VIDEO_TS.BUP"), ifo);
    ctx.Progress(2, 100);
}

}  // namespace author
