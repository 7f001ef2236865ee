// Fuzzes the stream scanner and everything that reads its results: the
// input is a program stream (whole sectors), optionally split into two
// titles; every stage runs in memory and engine errors are expected results.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"
#include "dvd/author/DvdLayout.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"
#include "dvd/author/NavPackWriter.h"
#include "dvd/author/VmgWriter.h"
#include "dvd/author/CellMarker.h"
#include "dvd/author/VobScanner.h"

using namespace author;

namespace {

void RunOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    // First byte: how the stream is cut into titles and chapters.
    const uint8_t control = data[0];
    ++data;
    --size;
    const size_t sectors = size / kSectorSize;
    if (sectors == 0 || sectors > 4096)
        return;
    std::vector<uint8_t> stream(data, data + sectors * kSectorSize);

    AuthorContext ctx;
    AuthorChainList titles;
    AuthorVobSet& set = *titles.pVobs;
    const size_t cut = (control & 1) && sectors > 1 ? sectors / 2 : sectors;
    const int chapterTicks = 90000 * (1 + ((control >> 1) & 7));
    const size_t pieces = cut < sectors ? 2 : 1;
    for (size_t t = 0; t < pieces; ++t) {
        auto chain = std::make_unique<AuthorChain>();
        auto source = std::make_unique<AuthorSource>();
        source->strFile = t ? "second" : "first";
        for (int k = 0; k < 3; ++k)
            source->cells.push_back(AuthorCell{k * chapterTicks, k == 2 ? -1 : (k + 1) * chapterTicks, 1, 0, 0, 0});
        set.vobs.push_back(std::make_unique<AuthorVob>());
        set.vobs.back()->strFile = source->strFile;
        set.vobs.back()->pChain = chain.get();
        source->pVob = set.vobs.back().get();
        chain->sources.push_back(std::move(source));
        chain->postCommands.push_back(AuthorCommand{0x30, 0x03, 0, 0, 0, 1, 0, 0});
        titles.chains.push_back(std::move(chain));
    }
    try {
        VobScanner scanner(ctx, set);
        uint32_t kept = 0;
        for (size_t t = 0; t < pieces; ++t) {
            AuthorVob& vob = *set.vobs[t];
            vob.nVobId = static_cast<int>(t + 1);
            scanner.BeginSource(vob);
            const size_t from = t ? cut : 0, to = t || pieces == 1 ? sectors : cut;
            for (size_t i = from; i < to; ++i) {
                if (scanner.ProcessSector(stream.data() + i * kSectorSize, kept, kept % 64, 1 + kept / 64))
                    ++kept;
            }
            scanner.EndSource();
        }
        MarkCells(ctx, titles);
        SettleSetAttributes(ctx, set);
        std::vector<uint8_t> ifo = BuildTitleSetIfo(ctx, titles);
        NavPack pack;
        for (const auto& vob : set.vobs) {
            NavIndex index(*vob);
            for (size_t i = 0; i < vob->vobus.size(); ++i)
                BuildNavPack(ctx, set, *vob, index, i, pack);
        }
        TitleSetSummary summary;
        summary.chapters.assign(titles.chains.size(), 1);
        summary.nSectors = static_cast<uint32_t>(ifo.size() / kSectorSize) * 2 + kept;
        const VtsiMat mat = LoadRecord<VtsiMat>(ifo.data());
        summary.menuAttributes = mat.menuAttributes;
        summary.titleAttributes = mat.titleAttributes;
        BuildVmgIfo({summary});
    } catch (const AuthorError&) {
        // Bad input: the engine said so, which is all it must do.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunOne(data, size);
    return 0;
}

#ifndef MOVALTO_LIBFUZZER
// Without libFuzzer: mutate the seed files at random for a fixed number of runs.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    long runs = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "-runs=", 6)) {
            runs = std::atol(argv[i] + 6);
            continue;
        }
        if (argv[i][0] == '-')
            continue;
        std::ifstream in(argv[i], std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "usage: fuzz_vob_scanner [-runs=N] SEED...\n");
        return 2;
    }
    std::mt19937 rng(12345);
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> input = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 16);
        for (int e = 0; e < edits && !input.empty(); ++e) {
            size_t at = rng() % input.size();
            switch (rng() % 4) {
            case 0: input[at] = static_cast<uint8_t>(rng()); break;
            case 1: input[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 2: input.erase(input.begin() + static_cast<long>(at)); break;
            default: input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            }
        }
        RunOne(input.data(), input.size());
    }
    std::printf("%ld runs done\n", runs);
    return 0;
}
#endif
