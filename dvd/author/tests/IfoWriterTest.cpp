// The IFO writers on models built in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"
#include "dvd/author/VmgWriter.h"
#include "dvd/author/CellMarker.h"
#include "dvd/author/VobScanner.h"

using namespace author;

TEST(IfoWriter, TimeMapUnitKeepsAMapWithin2040Entries)
{
    struct Case {
        int64_t ticks;
        int rate;
        int unit, entries;
    } const cases[] = {
        {9000000, 90090, 1, 99},           // 100 s at 29.97 fps
        {90000LL * 10800, 90000, 6, 1800}, // 3 hours at 25 fps
        {90000LL * 2040, 90000, 1, 2040},
        {90000LL * 2041, 90000, 2, 1020},
        {0, 90000, 1, 0},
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
            v.nSector = 10u * i;
            v.nLastSector = v.nSector + 9;
            v.nStart = 45000LL * i;
            v.nEnd = v.nStart + 45000;
            v.bHasVideo = true;
            vob.vobus.push_back(v);
        }
        auto chain = std::make_unique<AuthorChain>();
        auto source = std::make_unique<AuthorSource>();
        source->cells = {AuthorCell{0, 90000, 1, 0, 0, 0}, AuthorCell{90000, 180000, 1, 0, 0, 0},
                         AuthorCell{180000, -89999, 1, 0, 0, 0}};
        source->pVob = &vob;
        chain->sources.push_back(std::move(source));
        chain->postCommands.push_back(AuthorCommand{0x30, 0x03, 0, 0, 0, 2, 0, 0});
        titles.chains.push_back(std::move(chain));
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
    const size_t size = WriteChain(t.ctx, buf, 0, t.titles, 0, false);
    ASSERT_EQ(size, buf.size());
    const uint8_t* g = buf.data();
    EXPECT_EQ(g[2], 3);
    EXPECT_EQ(g[3], 3);
    EXPECT_EQ(Get32(g + 4), BuildTimeCode(9 * 45000, 90000));
    EXPECT_EQ(g[0x0C], 0x80);
    EXPECT_EQ(Get32(g + 0xA4), 0x00108080u);  // unset colours are black
    EXPECT_EQ(Get16(g + 0xE4), 0xECu);
    EXPECT_EQ(Get16(g + 0xEC), 0u);
    EXPECT_EQ(Get16(g + 0xEE), 1u);
    EXPECT_EQ(Get16(g + 0xF2), 15u);
    const uint8_t post[8] = {0x30, 0x03, 0, 0, 0, 2, 0, 0};
    EXPECT_EQ(std::memcmp(g + 0xF4, post, 8), 0);

    const size_t map = Get16(g + 0xE6), playback = Get16(g + 0xE8), position = Get16(g + 0xEA);
    EXPECT_EQ(map, 0xFCu);
    EXPECT_EQ(g[map], 1);
    EXPECT_EQ(g[map + 1], 2);
    EXPECT_EQ(g[map + 2], 3);
    EXPECT_EQ(playback, map + 4);  // the program map is padded to an even length
    EXPECT_EQ(position, playback + 3 * 24);
    const uint8_t categories[3] = {0x02, 0x08, 0x08};
    const uint32_t firsts[3] = {0, 20, 40}, lasts[3] = {10, 30, 80}, ends[3] = {19, 39, 89};
    for (int c = 0; c < 3; ++c) {
        const uint8_t* e = g + playback + 24 * c;
        EXPECT_EQ(e[0], categories[c]) << c;
        EXPECT_EQ(Get32(e + 8), firsts[c]) << c;
        EXPECT_EQ(Get32(e + 16), lasts[c]) << c;
        EXPECT_EQ(Get32(e + 20), ends[c]) << c;
        EXPECT_EQ(Get16(g + position + 4 * c), 1u);
        EXPECT_EQ(g[position + 4 * c + 3], c + 1);
    }
    EXPECT_EQ(Get32(g + playback + 2 * 24 + 4), BuildTimeCode(5 * 45000, 90000));
}

TEST(IfoWriter, TitleSetIfoPointsAtEachTableOnItsSector)
{
    OneTitle t;
    SettleSetAttributes(t.ctx, *t.titles.pVobs);
    const std::vector<uint8_t> ifo = BuildTitleSetIfo(t.ctx, t.titles);
    ASSERT_EQ(ifo.size() % 2048, 0u);
    const uint32_t sectors = static_cast<uint32_t>(ifo.size() / 2048);
    const uint8_t* h = ifo.data();
    EXPECT_EQ(std::memcmp(h, "DVDVIDEO-VTS", 12), 0);
    EXPECT_EQ(Get32(h + 0x1C), sectors - 1);
    EXPECT_EQ(Get32(h + 0x0C), 2 * sectors + 90 - 1);
    EXPECT_EQ(Get32(h + 0xC4), sectors);
    EXPECT_EQ(Get32(h + 0xC8), 1u);
    EXPECT_EQ(Get32(h + 0x80), 0x7FFu);
    EXPECT_EQ(h[0x21], 0x11);

    const uint8_t* ptt = h + 2048;
    EXPECT_EQ(Get16(ptt), 1u);
    EXPECT_EQ(Get32(ptt + 4), 12u + 3 * 4 - 1);
    EXPECT_EQ(ptt[12 + 3 + 4 * 2], 3);  // chapter 3 starts program 3

    const uint8_t* cadt = h + 2048 * Get32(h + 0xE0);
    EXPECT_EQ(Get16(cadt), 1u);  // one VOB id
    EXPECT_EQ(Get32(cadt + 4), 8u + 3 * 12 - 1);
    EXPECT_EQ(Get32(cadt + 8 + 2 * 12 + 4), 40u);
    EXPECT_EQ(Get32(cadt + 8 + 2 * 12 + 8), 89u);

    const uint8_t* admap = h + 2048 * Get32(h + 0xE4);
    EXPECT_EQ(Get32(admap), 4u * 9 + 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Get32(admap + 4 + 4 * i), 10u * i);

    const uint8_t* tmap = h + 2048 * Get32(h + 0xD4);
    EXPECT_EQ(Get16(tmap), 1u);
    const uint8_t* m = tmap + Get32(tmap + 8);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(Get16(m + 2), 4u);  // 4.5 s: entries for 1 to 4 s
    // Entry 2 is the VOBU playing one frame before 2 s, the last of cell 1.
    EXPECT_EQ(Get32(m + 4 + 4), 0x80000000u | 30u);
    EXPECT_EQ(Get32(m + 4 + 8), 50u);

    EXPECT_EQ(Get16(h + 0x200), 0x5300u);
    EXPECT_TRUE(Get32(h + 0xCC) < Get32(h + 0xD4) && Get32(h + 0xD4) < Get32(h + 0xE0) &&
                Get32(h + 0xE0) < Get32(h + 0xE4));
}

TEST(IfoWriter, VideoManagerPlaysTitleOneAndListsEveryTitle)
{
    TitleSetSummary a, b;
    a.chapters = {2, 1, 4};
    a.nSectors = 100;
    a.attributes[0x100] = 0x53;
    b.chapters = {5};
    b.nSectors = 40;
    const std::vector<uint8_t> ifo = BuildVmgIfo({a, b});
    const uint8_t* h = ifo.data();
    const uint32_t f = static_cast<uint32_t>(ifo.size() / 2048);
    EXPECT_EQ(std::memcmp(h, "DVDVIDEO-VMG", 12), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 0x40)), "Velm DVD Author");
    EXPECT_EQ(Get32(h + 0x0C), 2 * f - 1);
    EXPECT_EQ(Get32(h + 0x1C), f - 1);
    EXPECT_EQ(Get16(h + 0x3E), 2u);
    EXPECT_EQ(Get32(h + 0x80), 0x4FBu);
    EXPECT_EQ(Get32(h + 0x84), 0x400u);
    const uint8_t jumpTitle1[8] = {0x30, 0x02, 0, 0, 0, 0x01, 0, 0};
    EXPECT_EQ(std::memcmp(h + 0x4F4, jumpTitle1, 8), 0);
    EXPECT_EQ(Get16(h + 0x4EC), 1u);
    EXPECT_EQ(Get32(h + 0x404), 0xC0u);

    const uint8_t* tt = h + 2048 * Get32(h + 0xC4);
    ASSERT_EQ(Get16(tt), 4u);
    EXPECT_EQ(Get32(tt + 4), 8u + 4 * 12 - 1);
    const int chapters[4] = {2, 1, 4, 5}, sets[4] = {1, 1, 1, 2}, numbers[4] = {1, 2, 3, 1};
    const uint32_t starts[4] = {2 * f, 2 * f, 2 * f, 2 * f + 100};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* e = tt + 8 + 12 * i;
        EXPECT_EQ(e[0], 0x3C);
        EXPECT_EQ(e[1], 1);
        EXPECT_EQ(Get16(e + 2), static_cast<uint32_t>(chapters[i]));
        EXPECT_EQ(e[6], sets[i]);
        EXPECT_EQ(e[7], numbers[i]);
        EXPECT_EQ(Get32(e + 8), starts[i]);
    }

    const uint8_t* atrt = h + 2048 * Get32(h + 0xD0);
    EXPECT_EQ(Get16(atrt), 2u);
    EXPECT_EQ(Get32(atrt + 4), 780u * 2 + 7);
    EXPECT_EQ(Get32(atrt + 8), 16u);
    EXPECT_EQ(Get32(atrt + 12), 16u + 776);
    EXPECT_EQ(Get32(atrt + 16), 0x307u);
    EXPECT_EQ(atrt[16 + 8 + 0x100], 0x53);
}

namespace {

// A three-hour title of half-second VOBUs (21,600 of them, 4 sectors each)
// with a chapter every nChapterSeconds, marked as the engine marks them.
void MarkLongTitle(AuthorContext& ctx, AuthorChainList& titles, int nChapterSeconds)
{
    AuthorVobSet& set = *titles.pVobs;
    set.frameRate.nValue = 3;
    set.tvSystem.nValue = kPal;
    set.vobs.push_back(std::make_unique<AuthorVob>());
    AuthorVob& vob = *set.vobs.back();
    vob.nVobId = 1;
    for (int i = 0; i < 21600; ++i) {
        AuthorVobu v;
        v.nSector = 4u * static_cast<uint32_t>(i);
        v.nLastSector = v.nSector + 3;
        v.nStart = 45000LL * i;
        v.nEnd = v.nStart + 45000;
        v.bHasVideo = true;
        vob.vobus.push_back(v);
    }
    auto chain = std::make_unique<AuthorChain>();
    auto source = std::make_unique<AuthorSource>();
    const int32_t every = 90000 * nChapterSeconds;
    for (int32_t at = 0; at < 10800 * 90000; at += every)
        source->cells.push_back(AuthorCell{at, at + every < 10800 * 90000 ? at + every : -1, 1, 0, 0, 0});
    source->pVob = &vob;
    chain->sources.push_back(std::move(source));
    chain->postCommands.push_back(AuthorCommand{});
    titles.chains.push_back(std::move(chain));
    MarkCells(ctx, titles);
}

}  // namespace

TEST(IfoWriter, TablesOfALongTitleGrowAsNeededAndChaptersStopAt99)
{
    AuthorContext ctx;
    AuthorChainList titles;
    MarkLongTitle(ctx, titles, 120);
    SettleSetAttributes(ctx, *titles.pVobs);
    const std::vector<uint8_t> ifo = BuildTitleSetIfo(ctx, titles);
    const uint8_t* h = ifo.data();
    // The address map alone is 86 KB, far past one fixed table buffer.
    const uint8_t* admap = h + 2048 * Get32(h + 0xE4);
    ASSERT_EQ(ifo.size(), 2048 * (Get32(h + 0x1C) + 1));
    EXPECT_EQ(Get32(admap), 4u * 21600 + 3);
    EXPECT_EQ(Get32(admap + 4 * 21600), 4u * 21599);
    EXPECT_EQ(ifo.size() - 2048 * Get32(h + 0xE4), 2048 * SectorsFor(4 + 4 * 21600));
    const uint8_t* cadt = h + 2048 * Get32(h + 0xE0);
    EXPECT_EQ(Get32(cadt + 4), 8u + 90 * 12 - 1);  // 90 chapter cells
    EXPECT_EQ(Get32(cadt + 8 + 89 * 12 + 8), 4u * 21600 - 1);
    const uint8_t* tmap = h + 2048 * Get32(h + 0xD4);
    const uint8_t* m = tmap + Get32(tmap + 8);
    EXPECT_EQ(m[0], 6);              // 10,800 s in at most 2,040 entries
    EXPECT_EQ(Get16(m + 2), 1800u);

    // One chapter every 100 seconds would make 108.
    AuthorContext ctx2;
    AuthorChainList tooMany;
    try {
        MarkLongTitle(ctx2, tooMany, 100);
        ADD_FAILURE() << "108 chapters were accepted";
    } catch (const AuthorError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 99"), std::string::npos) << e.what();
    }
}
