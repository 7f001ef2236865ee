// Navigation packs built from VOBU tables made in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dvd/author/DvdLayout.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/NavPackWriter.h"

using namespace author;

namespace {

// A VOB of VOBUs of 10 sectors and half a second each, all with video,
// cut into cells of the given sizes.
std::unique_ptr<AuthorVob> MakeVob(const std::vector<int>& cellSizes)
{
    // VOBU n covers sectors 10n to 10n + 9 and starts at tick 45000n, so expected values follow
    // from the index alone. Sizes {3, 1, 3} put VOBUs 0-2, 3 and 4-6 into cells 1, 2 and 3.
    auto vob = std::make_unique<AuthorVob>();
    vob->nVobId = 1;
    int cell = 0;
    for (int size : cellSizes) {
        ++cell;
        const int first = static_cast<int>(vob->vobus.size());
        for (int i = 0; i < size; ++i) {
            AuthorVobu v;
            const int n = static_cast<int>(vob->vobus.size());
            v.nSector = static_cast<uint32_t>(10 * n);
            v.nLastSector = v.nSector + 9;
            v.nStart = 45000LL * n;
            v.nEnd = v.nStart + 45000;
            v.bHasVideo = true;
            // The VOB number is in the high byte and the cell number in the low one: 258 is cell 2
            // of VOB 1.
            v.nVobCellId = 256 + cell;
            v.nCellFirstVobu = first;
            v.nCellLastVobu = first + size - 1;
            vob->vobus.push_back(v);
        }
        vob->cellVobus.emplace_back(first, first + size - 1);
    }
    vob->nCells = cell;
    return vob;
}

// Looks up search entries by step. Forward entries lie in the reverse order of kSearchSteps and
// backward entries in the same order, so its first step is at forward[18] and backward[0].
struct Pack {
    NavPack nav;
    uint32_t Forward(int step) const { return nav.search.forward[18 - Index(step)].Get(); }
    uint32_t Backward(int step) const { return nav.search.backward[Index(step)].Get(); }
    static int Index(int step)
    {
        for (int i = 0; i < 19; ++i)
            if (kSearchSteps[i] == step)
                return i;
        // Ask only for steps listed in kSearchSteps: -1 would index outside both tables.
        return -1;
    }
};

// The index is made anew on each call, so a test may change the VOB between two packs. vobu counts
// from 0 over the whole VOB, not within its cell.
Pack Build(AuthorVobSet& set, const AuthorVob& vob, size_t vobu)
{
    AuthorContext ctx;
    NavIndex index(vob);
    Pack p;
    BuildNavPack(ctx, set, vob, index, vobu, p.nav);
    return p;
}

}  // namespace

// VOBU 3 is all of cell 2. VOBUs 2 and 4 exist but belong to other cells, and a search must not
// leave its cell. The two video entries mark a missing target with bit 31 set as well.
TEST(NavPack, VobuAloneInItsCellPointsNowhere)
{
    AuthorVobSet set;
    auto vob = MakeVob({3, 1, 3});
    const Pack p = Build(set, *vob, 3);
    for (int step : kSearchSteps) {
        EXPECT_EQ(p.Forward(step), 0x3FFFFFFFu) << step;
        EXPECT_EQ(p.Backward(step), 0x3FFFFFFFu) << step;
    }
    EXPECT_EQ(p.nav.search.nNext.Get(), 0x3FFFFFFFu);
    EXPECT_EQ(p.nav.search.nPrevious.Get(), 0x3FFFFFFFu);
    EXPECT_EQ(p.nav.search.nNextVideo.Get(), 0xBFFFFFFFu);
    EXPECT_EQ(p.nav.search.nPreviousVideo.Get(), 0xBFFFFFFFu);
    EXPECT_EQ(p.nav.dsi.nCell, 2);
}

// One step is half a second, here one VOBU, so step n lies 10n sectors away, stored as a positive
// distance in both directions. Bit 31 says that the target has video. Bit 30 is expected from step
// 20 on, since the table has no steps 16 to 19.
TEST(NavPack, SearchStepsPointAtTheLastVobuByTheirTime)
{
    AuthorVobSet set;
    auto vob = MakeVob({600});
    const Pack p = Build(set, *vob, 100);
    const uint32_t video = 0x80000000u, skipped = 0x40000000u;
    for (int step = 1; step <= 15; ++step) {
        EXPECT_EQ(p.Forward(step), video | (10u * step)) << step;
        EXPECT_EQ(p.Backward(step), video | (10u * step)) << step;
    }
    // The long steps jump over VOBUs with video.
    EXPECT_EQ(p.Forward(20), video | skipped | 200u);
    // VOBU 340 is still inside the cell, as is VOBU 40 for 60 steps back; 120 steps back would be
    // VOBU -20.
    EXPECT_EQ(p.Forward(240), video | skipped | 2400u);
    EXPECT_EQ(p.Backward(60), video | skipped | 600u);
    EXPECT_EQ(p.Backward(120), 0x3FFFFFFFu);  // before the cell
    EXPECT_EQ(p.nav.search.nNext.Get(), video | 10u);
    EXPECT_EQ(p.nav.search.nPrevious.Get(), video | 10u);
    EXPECT_EQ(p.nav.search.nNextVideo.Get(), video | 10u);
    EXPECT_EQ(p.nav.search.nPreviousVideo.Get(), video | 10u);

    // Near the end of the cell the far steps fall off it; its last VOBU has no next.
    const Pack nearEnd = Build(set, *vob, 590);
    // 590 + 9 is VOBU 599, the last one; one step more would be 600.
    EXPECT_EQ(nearEnd.Forward(9), video | 90u);
    EXPECT_EQ(nearEnd.Forward(10), 0x3FFFFFFFu);
    const Pack last = Build(set, *vob, 599);
    EXPECT_EQ(last.Forward(1), 0x3FFFFFFFu);
    EXPECT_EQ(last.nav.search.nNext.Get(), 0x3FFFFFFFu);
    EXPECT_EQ(last.nav.search.nNextVideo.Get(), 0xBFFFFFFFu);
}

TEST(NavPack, AudioSyncPointsAtThePacketPlayingAtTheVobuStart)
{
    AuthorVobSet set;
    set.audio.resize(2);
    set.audio[0].format.nValue = kAudioAc3;
    set.audio[0].nStream = 1;
    set.audio[1].format.nValue = kAudioMpeg;
    set.audio[1].nStream = 1;
    auto vob = MakeVob({20});
    auto& packets = vob->streams[0].packets;
    // Tick 450000 falls between the two packets, and the expected entry names the earlier: 100 -
    // 97 = 3, with bit 15 set because it lies before the VOBU. Distances forward leave that bit
    // clear.
    packets.push_back(AuthorPacket{440000, 446000, 97});
    packets.push_back(AuthorPacket{452000, 458000, 103});
    // VOBU 10 starts at 450000 in sector 100: the packet playing then lies 3 sectors before.
    EXPECT_EQ(Build(set, *vob, 10).nav.sync.audio[0].Get(), 0x8003u);
    // VOBU 9 (405000-450000, sector 90) starts before all packets: the first one, 7 sectors on.
    EXPECT_EQ(Build(set, *vob, 9).nav.sync.audio[0].Get(), 7u);
    // VOBU 8 ends before the first packet.
    EXPECT_EQ(Build(set, *vob, 8).nav.sync.audio[0].Get(), 0x3FFFu);
    EXPECT_EQ(Build(set, *vob, 10).nav.sync.audio[1].Get(), 0x3FFFu);  // no packets of the track
}

// Runs for rate codes 3 and 4, 25 and 29.97 frames a second, because the time code keeps the rate
// in the top two bits of its last byte.
TEST(NavPack, PackCarriesAddressesTimesAndCellElapsedTime)
{
    for (int rate : {3, 4}) {
        AuthorVobSet set;
        set.frameRate.nValue = rate;
        auto vob = MakeVob({4, 4});
        vob->nVobId = 2;
        // VOBU 6 starts at sector 60, two VOBUs after the start of cell 2. Its reference sectors
        // 62 and 65 count from the VOB start, while the pack stores them relative to sector 60, as
        // 2 and 5.
        AuthorVobu& v = vob->vobus[6];
        v.nRefCount = 2;
        v.aRefSectors[0] = 62;
        v.aRefSectors[1] = 65;
        v.header[0] = 0xAB;
        v.header[4] = 0x44;  // SCR 0 with markers
        v.header[6] = 0x04;
        v.header[8] = 0x04;
        const uint8_t flags = rate == 3 ? 0x40 : 0xC0;

        // VOBU 4 opens cell 2, so no time has elapsed and just the rate bits remain.
        const Pack first = Build(set, *vob, 4);
        EXPECT_EQ(first.nav.pci.nCellElapsed.Get(), static_cast<uint32_t>(flags)) << "rate " << rate;
        const Pack p = Build(set, *vob, 6);
        const NavPack& n = p.nav;
        EXPECT_EQ(n.packHeader[0], 0xAB);
        EXPECT_EQ(std::memcmp(n.pciHeader, kPciPacketHeader, 7), 0);
        EXPECT_EQ(std::memcmp(n.dsiHeader, kDsiPacketHeader, 7), 0);
        EXPECT_EQ(n.pci.nLbn.Get(), 60u);
        EXPECT_EQ(n.dsi.nLbn.Get(), 60u);
        EXPECT_EQ(n.pci.nStart.Get(), 6u * 45000);
        EXPECT_EQ(n.pci.nEnd.Get(), 7u * 45000);
        EXPECT_EQ(n.dsi.nEndAddress.Get(), 9u);
        EXPECT_EQ(n.dsi.referenceEnd[0].Get(), 2u);
        EXPECT_EQ(n.dsi.referenceEnd[1].Get(), 5u);
        EXPECT_EQ(n.dsi.referenceEnd[2].Get(), 0u);
        EXPECT_EQ(n.dsi.nVobId.Get(), 2u);
        EXPECT_EQ(n.dsi.nCell, 2);
        // One second into the cell.
        EXPECT_EQ(n.pci.nCellElapsed.Get(), BuildTimeCode(90000, RateDenominator(rate)));
        // The mask drops the byte with frames and rate bits, so one expected value serves both
        // rates.
        EXPECT_EQ(n.pci.nCellElapsed.Get() & 0xFFFF00u, 0x000100u);
        EXPECT_EQ(n.dsi.nCellElapsed.Get(), n.pci.nCellElapsed.Get());
        EXPECT_EQ(n.seamless.nVobStart.Get(), 0u);
        // These times span the whole VOB of eight VOBUs, not the cell.
        EXPECT_EQ(n.seamless.nVobEnd.Get(), 8u * 45000);
    }
}
