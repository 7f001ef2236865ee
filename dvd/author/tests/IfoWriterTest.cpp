// The IFO writers on models built in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dvd/author/DvdLayout.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"
#include "dvd/author/VmgWriter.h"
#include "dvd/author/CellMarker.h"
#include "dvd/author/VobScanner.h"

using namespace author;

// Checks the bytes the IFO writers produce, without any media. Each title set test builds a model
// of VOBUs, cells and a chain by hand, lets MarkCells assign the VOBUs to cells and count programs
// and chapters, then reads the written tables back through LoadRecord. Title set IFOs also need
// SettleSetAttributes before BuildTitleSetIfo. The VOBUs have a regular size and length, so every
// expected sector, end byte and time can be worked out by hand. The video manager is built from
// plain title set summaries instead.
TEST(IfoWriter, TimeMapUnitKeepsAMapWithin2040Entries)
{
    // The unit is the smallest whole number of seconds that keeps the map within 2040 entries, and
    // a partial last unit gets no entry. Three hours need 10800 / 2040 = 5.3, so 6 seconds and
    // 1800 entries; 2041 seconds need 2 and give 1020. 9000000 ticks at 90090 are 99.9 seconds,
    // hence 99 entries.
    struct Case {
        int64_t ticks;
        int rate;
        int unit, entries;
    } const cases[] = {
        {9000000, 90090, 1, 99},            // 100 s at 29.97 fps
        {90000LL * 10800, 90000, 6, 1800},  // 3 hours at 25 fps
        {90000LL * 2040, 90000, 1, 2040},  {90000LL * 2041, 90000, 2, 1020}, {0, 90000, 1, 0},
    };
    for (const Case& c : cases) {
        const TimeMapShape s = TimeMapShapeFor(c.ticks, c.rate);
        EXPECT_EQ(s.nUnit, c.unit) << c.ticks;
        EXPECT_EQ(s.nEntries, c.entries) << c.ticks;
    }
}

namespace {

// One title of 9 VOBUs (half a second, 10 sectors each) with chapters every
// second, marked as the engine marks them.
struct OneTitle {
    AuthorContext ctx;
    AuthorChainList titles;

    OneTitle()
    {
        AuthorVobSet& set = *titles.pVobs;
        set.frameRate.nValue = 3;
        set.tvSystem.nValue = kPal;
        set.audio.resize(1);
        set.audio[0].format.nValue = kAudioAc3;
        set.audio[0].nStream = 1;
        set.vobs.push_back(std::make_unique<AuthorVob>());
        AuthorVob& vob = *set.vobs.back();
        vob.nVobId = 1;
        for (int i = 0; i < 9; ++i) {
            AuthorVobu v;
            // Sectors and ticks run on without gaps: VOBU 4 covers sectors 40 to 49 and starts at
            // 180000 ticks, two seconds in.
            v.nSector = 10u * i;
            v.nLastSector = v.nSector + 9;
            v.nStart = 45000LL * i;
            v.nEnd = v.nStart + 45000;
            v.bHasVideo = true;
            vob.vobus.push_back(v);
        }
        auto chain = std::make_unique<AuthorChain>();
        auto source = std::make_unique<AuthorSource>();
        // The first two cells take two VOBUs each. The third has a negative end, which stands for
        // the end of the title, so it takes the remaining five, VOBUs 4 to 8.
        source->cells = {AuthorCell{0, 90000, 1, 0, 0, 0}, AuthorCell{90000, 180000, 1, 0, 0, 0},
                         AuthorCell{180000, -89999, 1, 0, 0, 0}};
        // A plain pointer to a VOB that the set owns. The VOB lives behind a unique_ptr, so it
        // stays in place even if the vector of VOBs grows.
        source->pVob = &vob;
        chain->sources.push_back(std::move(source));
        chain->postCommands.push_back(AuthorCommand{0x30, 0x03, 0, 0, 0, 2, 0, 0});
        titles.chains.push_back(std::move(chain));
        // Has to come last: it works from the VOBUs, cells and chain put together above and fills
        // in the counts the writers rely on.
        MarkCells(ctx, titles);
    }
};

}  // namespace

TEST(IfoWriter, ChainMapsChapterCellsToProgramsAndPlaysThemSeamlessly)
{
    OneTitle t;
    const AuthorChain& chain = *t.titles.chains[0];
    EXPECT_EQ(chain.nCells, 3);
    EXPECT_EQ(chain.nPrograms, 3);
    EXPECT_EQ(chain.nChapters, 3);

    std::vector<uint8_t> buf;
    // The chain is written at offset 0 of an empty buffer, so the returned size equals the buffer
    // size and the offsets in the record can be used as indexes into the buffer.
    const size_t size = WriteChain(t.ctx, buf, 0, t.titles, 0, false);
    ASSERT_EQ(size, buf.size());
    const ProgramChain pgc = LoadRecord<ProgramChain>(buf.data());
    EXPECT_EQ(pgc.nPrograms, 3);
    EXPECT_EQ(pgc.nCells, 3);
    EXPECT_EQ(pgc.nPlaybackTime.Get(), BuildTimeCode(9 * 45000, 90000));
    // The top bit marks the track as present. The stream number below it is 0, although the model
    // counts this stream as 1.
    EXPECT_EQ(pgc.audioControl[0].Get(), 0x8000u);
    EXPECT_EQ(pgc.palette[0].Get(), 0x00108080u);  // unset colours are black
    EXPECT_EQ(pgc.nCommandTableOffset.Get(), sizeof(ProgramChain));
    const CommandTable commands = LoadRecord<CommandTable>(buf.data() + pgc.nCommandTableOffset.Get());
    EXPECT_EQ(commands.nPre.Get(), 0u);
    EXPECT_EQ(commands.nPost.Get(), 1u);
    // End bytes are the position of the last byte, not a size: 8 bytes of header and one 8-byte
    // command end at 15.
    EXPECT_EQ(commands.nEndByte.Get(), 15u);
    const uint8_t post[8] = {0x30, 0x03, 0, 0, 0, 2, 0, 0};
    EXPECT_EQ(std::memcmp(buf.data() + pgc.nCommandTableOffset.Get() + sizeof(CommandTable), post, 8), 0);

    const size_t map = pgc.nProgramMapOffset.Get(), playback = pgc.nCellPlaybackOffset.Get(),
                 position = pgc.nCellPositionOffset.Get();
    // The program map follows the command table directly: 0xEC bytes of chain header plus 16 bytes
    // of commands make 0xFC.
    EXPECT_EQ(map, 0xFCu);
    EXPECT_EQ(buf[map], 1);
    EXPECT_EQ(buf[map + 1], 2);
    EXPECT_EQ(buf[map + 2], 3);
    EXPECT_EQ(playback, map + 4);  // the program map is padded to an even length
    EXPECT_EQ(position, playback + 3 * sizeof(CellPlayback));
    // Nothing plays before the first cell, so its clock starts anew; the later cells continue from
    // the one before.
    const uint8_t categories[3] = {kCellStcDiscontinuity, kCellSeamless, kCellSeamless};
    // The last VOBU sector is where the final VOBU of the cell begins, the last sector is where it
    // ends. Cell 3 holds VOBUs 4 to 8, so it starts at 40, its last VOBU starts at 80 and it ends
    // at 89.
    const uint32_t firsts[3] = {0, 20, 40}, lasts[3] = {10, 30, 80}, ends[3] = {19, 39, 89};
    for (size_t c = 0; c < 3; ++c) {
        const CellPlayback e = LoadRecord<CellPlayback>(buf.data() + playback + sizeof(CellPlayback) * c);
        EXPECT_EQ(e.nCategory, categories[c]) << c;
        EXPECT_EQ(e.nFirstSector.Get(), firsts[c]) << c;
        EXPECT_EQ(e.nLastVobuSector.Get(), lasts[c]) << c;
        EXPECT_EQ(e.nLastSector.Get(), ends[c]) << c;
        const CellPosition p = LoadRecord<CellPosition>(buf.data() + position + sizeof(CellPosition) * c);
        EXPECT_EQ(p.nVobId.Get(), 1u);
        EXPECT_EQ(p.nCell, c + 1);
    }
    EXPECT_EQ(LoadRecord<CellPlayback>(buf.data() + playback + 2 * sizeof(CellPlayback)).nPlaybackTime.Get(),
              BuildTimeCode(5 * 45000, 90000));
}

TEST(IfoWriter, TitleSetIfoPointsAtEachTableOnItsSector)
{
    OneTitle t;
    // Fills in what the model leaves open, such as MPEG-2 and 4:3; the video attributes checked at
    // the end depend on it.
    SettleSetAttributes(t.ctx, *t.titles.pVobs);
    const std::vector<uint8_t> ifo = BuildTitleSetIfo(t.ctx, t.titles);
    ASSERT_EQ(ifo.size() % 2048, 0u);
    const uint32_t sectors = static_cast<uint32_t>(ifo.size() / 2048);
    const VtsiMat mat = LoadRecord<VtsiMat>(ifo.data());
    EXPECT_EQ(std::memcmp(mat.head.id, "DVDVIDEO-VTS", 12), 0);
    EXPECT_EQ(mat.head.nIfoLastSector.Get(), sectors - 1);
    // The title set counts its IFO, the 90 sectors of title VOBs and a backup as long as the IFO.
    EXPECT_EQ(mat.head.nLastSector.Get(), 2 * sectors + 90 - 1);
    EXPECT_EQ(mat.nTitleVobSector.Get(), sectors);
    EXPECT_EQ(mat.nPttSrptSector.Get(), 1u);
    EXPECT_EQ(mat.nMatEndByte.Get(), 0x7FFu);
    EXPECT_EQ(mat.head.nVersion, 0x11);
    EXPECT_EQ(mat.nMenuVobSector.Get(), 0u);  // no menus
    // Table positions are sectors counted from the start of the IFO. The returned pointer leads
    // into the ifo buffer, which must stay unchanged while it is in use.
    auto table = [&](const Be32& sector) { return ifo.data() + 2048 * sector.Get(); };

    const uint8_t* ptt = table(mat.nPttSrptSector);
    EXPECT_EQ(LoadRecord<TableHeader>(ptt).nCount.Get(), 1u);
    // The first 12 bytes are the 8-byte header and one 4-byte offset for the single title; the
    // three chapters follow with 4 bytes each.
    EXPECT_EQ(LoadRecord<TableHeader>(ptt).nEndByte.Get(), 12u + 3 * 4 - 1);
    EXPECT_EQ(LoadRecord<PartOfTitle>(ptt + 12 + 4 * 2).nProgram.Get(), 3u);  // chapter 3 starts program 3

    const uint8_t* cadt = table(mat.nCadtSector);
    EXPECT_EQ(LoadRecord<TableHeader>(cadt).nCount.Get(), 1u);  // one VOB id
    EXPECT_EQ(LoadRecord<TableHeader>(cadt).nEndByte.Get(), 8u + 3 * 12 - 1);
    const CellAddress third = LoadRecord<CellAddress>(cadt + 8 + 2 * 12);
    EXPECT_EQ(third.nFirstSector.Get(), 40u);
    EXPECT_EQ(third.nLastSector.Get(), 89u);

    const uint8_t* admap = table(mat.nVobuAdmapSector);
    EXPECT_EQ(LoadRecord<VobuAddressMapHeader>(admap).nEndByte.Get(), 4u * 9 + 3);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(LoadRecord<Be32>(admap + 4 + 4 * i).Get(), 10u * i);

    const uint8_t* tmap = table(mat.nTmaptSector);
    EXPECT_EQ(LoadRecord<TableHeader>(tmap).nCount.Get(), 1u);
    // The offset of the first map is stored right after the 8-byte header and counts from the
    // start of the time map table.
    const uint8_t* m = tmap + LoadRecord<Be32>(tmap + 8).Get();
    EXPECT_EQ(LoadRecord<TimeMap>(m).nUnit, 1);
    EXPECT_EQ(LoadRecord<TimeMap>(m).nEntries.Get(), 4u);  // 4.5 s: entries for 1 to 4 s
    // Entry 2 is the VOBU playing one frame before 2 s, the last of cell 1.
    EXPECT_EQ(LoadRecord<Be32>(m + 4 + 4).Get(), kTimeMapDiscontinuity | 30u);
    // Entry 3 stands for 3 s. One frame earlier falls into VOBU 5, at sector 50, and as this is
    // inside cell 3 no discontinuity is flagged.
    EXPECT_EQ(LoadRecord<Be32>(m + 4 + 8).Get(), 50u);

    EXPECT_EQ(mat.titleAttributes.nVideo.Get(), 0x5300u);
    EXPECT_TRUE(mat.nPgcitSector.Get() < mat.nTmaptSector.Get() && mat.nTmaptSector.Get() < mat.nCadtSector.Get() &&
                mat.nCadtSector.Get() < mat.nVobuAdmapSector.Get());
}

TEST(IfoWriter, VideoManagerPlaysTitleOneAndListsEveryTitle)
{
    TitleSetSummary a, b;
    a.chapters = {2, 1, 4};
    a.nSectors = 100;
    a.titleAttributes.nVideo.Set(0x5300);
    b.chapters = {5};
    b.nSectors = 40;
    const std::vector<uint8_t> ifo = BuildVmgIfo({a, b});
    const VmgiMat mat = LoadRecord<VmgiMat>(ifo.data());
    const uint32_t f = static_cast<uint32_t>(ifo.size() / 2048);
    EXPECT_EQ(std::memcmp(mat.head.id, "DVDVIDEO-VMG", 12), 0);
    EXPECT_EQ(std::string(mat.provider, strnlen(mat.provider, sizeof mat.provider)), "Velm DVD Author");
    // The video manager has no menu VOBs here, so it consists of the IFO and an equally long
    // backup.
    EXPECT_EQ(mat.head.nLastSector.Get(), 2 * f - 1);
    EXPECT_EQ(mat.head.nIfoLastSector.Get(), f - 1);
    EXPECT_EQ(mat.nTitleSets.Get(), 2u);
    // The first-play chain starts at 0x400 and takes 0xFC bytes with its command table and single
    // command, so the last byte is 0x4FB.
    EXPECT_EQ(mat.nMatEndByte.Get(), 0x4FBu);
    EXPECT_EQ(mat.nFirstPlayOffset.Get(), 0x400u);
    const uint8_t jumpTitle1[8] = {0x30, 0x02, 0, 0, 0, 0x01, 0, 0};
    EXPECT_EQ(std::memcmp(mat.firstPlayCommandBytes, jumpTitle1, 8), 0);
    EXPECT_EQ(mat.firstPlayCommands.nPre.Get(), 1u);
    // A playback time of zero still carries the frame rate flag in its top two bits, as
    // BuildTimeCode gives for 0 ticks at 90090.
    EXPECT_EQ(mat.firstPlay.nPlaybackTime.Get(), 0xC0u);

    const uint8_t* tt = ifo.data() + 2048 * mat.nTtSrptSector.Get();
    ASSERT_EQ(LoadRecord<TableHeader>(tt).nCount.Get(), 4u);
    EXPECT_EQ(LoadRecord<TableHeader>(tt).nEndByte.Get(), 8u + 4 * 12 - 1);
    // Titles are numbered through the whole disc by their position in the table, while the number
    // within the title set starts again at 1 for the fourth title.
    const uint32_t chapters[4] = {2, 1, 4, 5}, sets[4] = {1, 1, 1, 2}, numbers[4] = {1, 2, 3, 1};
    // Title sets follow the 2f sectors of the video manager. Titles of one set share its start,
    // and the second set begins 100 sectors later, after the first.
    const uint32_t starts[4] = {2 * f, 2 * f, 2 * f, 2 * f + 100};
    for (size_t i = 0; i < 4; ++i) {
        const TitleSearchPointer e = LoadRecord<TitleSearchPointer>(tt + 8 + sizeof(TitleSearchPointer) * i);
        EXPECT_EQ(e.nType, 0x3C);
        EXPECT_EQ(e.nAngles, 1);
        EXPECT_EQ(e.nChapters.Get(), chapters[i]);
        EXPECT_EQ(e.nTitleSet, sets[i]);
        EXPECT_EQ(e.nVtsTitle, numbers[i]);
        EXPECT_EQ(e.nTitleSetSector.Get(), starts[i]);
    }

    const uint8_t* atrt = ifo.data() + 2048 * mat.nVtsAtrtSector.Get();
    EXPECT_EQ(LoadRecord<TableHeader>(atrt).nCount.Get(), 2u);
    // Each title set takes a 4-byte offset and a 776-byte record, 780 in total. With the 8-byte
    // header less one for the last byte, this gives 780 * 2 + 7.
    EXPECT_EQ(LoadRecord<TableHeader>(atrt).nEndByte.Get(), 780u * 2 + 7);
    // Records begin after the header and both offsets, 8 + 2 * 4 = 16, and the second lies 776
    // bytes further on.
    EXPECT_EQ(LoadRecord<Be32>(atrt + 8).Get(), 16u);
    EXPECT_EQ(LoadRecord<Be32>(atrt + 12).Get(), 16u + 776);
    const TitleSetAttributes first = LoadRecord<TitleSetAttributes>(atrt + 16);
    EXPECT_EQ(first.nEndByte.Get(), 0x307u);
    EXPECT_EQ(first.titleAttributes.nVideo.Get(), 0x5300u);
}

namespace {

// A title of nVobus VOBUs of nVobuTicks each (4 sectors each) with the
// given chapter cells, marked as the engine marks them.
AuthorVob& MarkTitle(AuthorContext& ctx, AuthorChainList& titles, int nVobus, int64_t nVobuTicks,
                     std::vector<AuthorCell> cells)
{
    AuthorVobSet& set = *titles.pVobs;
    set.frameRate.nValue = 3;
    set.tvSystem.nValue = kPal;
    set.vobs.push_back(std::make_unique<AuthorVob>());
    AuthorVob& vob = *set.vobs.back();
    vob.nVobId = 1;
    for (int i = 0; i < nVobus; ++i) {
        AuthorVobu v;
        v.nSector = 4u * static_cast<uint32_t>(i);
        v.nLastSector = v.nSector + 3;
        v.nStart = nVobuTicks * i;
        v.nEnd = v.nStart + nVobuTicks;
        v.bHasVideo = true;
        vob.vobus.push_back(v);
    }
    auto chain = std::make_unique<AuthorChain>();
    auto source = std::make_unique<AuthorSource>();
    source->cells = std::move(cells);
    source->pVob = &vob;
    chain->sources.push_back(std::move(source));
    chain->postCommands.push_back(AuthorCommand{});
    titles.chains.push_back(std::move(chain));
    // Runs once the VOB, the cells and the chain are all linked, since it assigns the VOBUs to the
    // cells by their times.
    MarkCells(ctx, titles);
    // The VOB still belongs to titles, so the reference is good just as long as that list lives.
    return vob;
}

// A three-hour title of half-second VOBUs (21,600 of them) with a chapter
// every nChapterSeconds.
void MarkLongTitle(AuthorContext& ctx, AuthorChainList& titles, int nChapterSeconds)
{
    const int64_t every = 90000LL * nChapterSeconds, end = 10800LL * 90000;
    std::vector<AuthorCell> cells;
    // A cell that would reach the end of the title gets -1 instead of a time, which lets it run to
    // the last VOBU. At 120 seconds per chapter this makes 90 cells.
    for (int64_t at = 0; at < end; at += every)
        cells.push_back(AuthorCell{at, at + every < end ? at + every : -1, 1, 0, 0, 0});
    // The 21600 VOBUs of 45000 ticks must add up to the same three hours as the end used above.
    MarkTitle(ctx, titles, 21600, 45000, std::move(cells));
}

}  // namespace

TEST(IfoWriter, TablesOfALongTitleGrowAsNeededAndChaptersStopAt99)
{
    AuthorContext ctx;
    AuthorChainList titles;
    MarkLongTitle(ctx, titles, 120);
    SettleSetAttributes(ctx, *titles.pVobs);
    const std::vector<uint8_t> ifo = BuildTitleSetIfo(ctx, titles);
    const VtsiMat mat = LoadRecord<VtsiMat>(ifo.data());
    // The address map alone is 86 KB, far past one fixed table buffer.
    const uint8_t* admap = ifo.data() + 2048 * mat.nVobuAdmapSector.Get();
    ASSERT_EQ(ifo.size(), 2048 * (mat.head.nIfoLastSector.Get() + 1));
    EXPECT_EQ(LoadRecord<VobuAddressMapHeader>(admap).nEndByte.Get(), 4u * 21600 + 3);
    // Entry i lies at 4 + 4 * i, so the last one, number 21599, is found at 4 * 21600.
    EXPECT_EQ(LoadRecord<Be32>(admap + 4 * 21600).Get(), 4u * 21599);
    // The address map is the last table and fills the rest of the IFO: 86404 bytes rounded up to
    // 43 whole sectors.
    EXPECT_EQ(ifo.size() - 2048 * mat.nVobuAdmapSector.Get(), 2048 * SectorsFor(4 + 4 * 21600));
    const uint8_t* cadt = ifo.data() + 2048 * mat.nCadtSector.Get();
    EXPECT_EQ(LoadRecord<TableHeader>(cadt).nEndByte.Get(), 8u + 90 * 12 - 1);  // 90 chapter cells
    EXPECT_EQ(LoadRecord<CellAddress>(cadt + 8 + 89 * 12).nLastSector.Get(), 4u * 21600 - 1);
    const uint8_t* tmap = ifo.data() + 2048 * mat.nTmaptSector.Get();
    const uint8_t* m = tmap + LoadRecord<Be32>(tmap + 8).Get();
    EXPECT_EQ(LoadRecord<TimeMap>(m).nUnit, 6);  // 10,800 s in at most 2,040 entries
    EXPECT_EQ(LoadRecord<TimeMap>(m).nEntries.Get(), 1800u);

    // One chapter every 100 seconds would make 108.
    AuthorContext ctx2;
    AuthorChainList tooMany;
    try {
        // The exception must come out of marking the cells, before any IFO is built.
        MarkLongTitle(ctx2, tooMany, 100);
        ADD_FAILURE() << "108 chapters were accepted";
    } catch (const AuthorError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 99"), std::string::npos) << e.what();
    }
}

TEST(IfoWriter, ChaptersOfATitleLongerThanSevenHoursStartAtTheirOwnTimes)
{
    // Eight hours and a minute of one-second VOBUs, a chapter every hour:
    // past 6.6 hours the ticks no longer fit 32 bits.
    AuthorContext ctx;
    AuthorChainList titles;
    std::vector<AuthorCell> cells;
    std::string error;
    // Declares the cells the way a real title gets them. A ninth chapter at 8 hours would have
    // just one minute left, less than an interval, so the eighth runs on to the end.
    ASSERT_TRUE(DeclareChapterCells(3600, 8 * 3600 + 60, 256, &cells, &error)) << error;
    AuthorVob& vob = MarkTitle(ctx, titles, 8 * 3600 + 60, 90000, std::move(cells));
    ASSERT_EQ(titles.chains[0]->nChapters, 8);
    ASSERT_EQ(vob.cellVobus.size(), 8u);
    // Wrapped tick counts would send late chapters to the wrong VOBU. Chapter 8 starts at 25200 s,
    // or 2268000000 ticks, which is past the signed 32-bit limit, and must still map to VOBU
    // 25200.
    for (size_t i = 0; i < vob.cellVobus.size(); ++i)
        EXPECT_EQ(vob.cellVobus[i].first, static_cast<int>(3600 * i)) << "chapter " << i + 1;
    // The second member is the last VOBU of the cell, inclusive: 28860 VOBUs end at index 28859.
    EXPECT_EQ(vob.cellVobus.back().second, 8 * 3600 + 59);
}
