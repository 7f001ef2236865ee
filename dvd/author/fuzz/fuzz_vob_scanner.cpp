// Fuzzes the authoring engine from the stream up. The input is a program
// stream (whole sectors) after one control byte that says how it becomes a
// DVD: one or two titles, in one or two title sets, chapters every 1 to 8
// seconds, a source continued in a ".part1" file, small VOB parts. It is
// written to a scratch folder and authored through the facade, as the program
// does. An error result is a fine answer to bad input; a run that reports
// success must leave a folder that the libdvdread checker accepts, else the
// run stops as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dvd/author/AplAuthor.h"
#include "dvd/author/tests/DvdFolderCheck.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSector = 2048;

// A folder of our own for the runs' files: the one the run script made and
// removes (libFuzzer ends without the exit handlers), else one made here, in
// memory when the system has a tmpfs, so a long run does not wear a disk.
const fs::path& ScratchRoot()
{
    static const fs::path root = [] {
        if (const char* given = std::getenv("DVDAUTHOR_FUZZ_SCRATCH"))
            return fs::path(given);
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "dvdauthor-fuzz-XXXXXX").string();
        if (!mkdtemp(&pattern[0])) {
            std::perror("fuzz: cannot make a scratch folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(ScratchRoot(), ignored);
        });
        return fs::path(pattern);
    }();
    return root;
}

void Write(const fs::path& path, const uint8_t* p, size_t n)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.string().c_str());
        std::abort();
    }
}

void RunOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t control = data[0];
    ++data;
    --size;
    const size_t sectors = size / kSector;
    if (sectors == 0 || sectors > 4096)
        return;
    const bool twoTitles = (control & 1) && sectors > 1;
    const int chapterSeconds = 1 + ((control >> 1) & 7);
    const bool twoSets = control & 0x10;
    const bool split = control & 0x20;
    const bool smallParts = control & 0x40;

    const fs::path run = ScratchRoot() / "run";
    std::error_code ec;
    fs::remove_all(run, ec);
    fs::create_directories(run);
    const size_t cut = twoTitles ? sectors / 2 : sectors;
    std::vector<std::string> sources;
    for (size_t t = 0; t < (twoTitles ? 2u : 1u); ++t) {
        const fs::path file = run / (t ? "second.mpg" : "first.mpg");
        const uint8_t* begin = data + (t ? cut : 0) * kSector;
        const size_t count = t ? sectors - cut : cut;
        if (split && t == 0 && count > 1) {
            const size_t head = count / 3 + 1;
            Write(file, begin, head * kSector);
            Write(file.string() + ".part1", begin + head * kSector, (count - head) * kSector);
        } else {
            Write(file, begin, count * kSector);
        }
        sources.push_back(file.string());
    }

    const fs::path out = run / "out";
    AplAuthor author;
    author.SetOutputFolder(out.string().c_str());
    author.NewTitleSet();
    for (size_t t = 0; t < sources.size(); ++t) {
        if (t && twoSets)
            author.NewTitleSet();
        const bool last = t + 1 == sources.size() || twoSets;
        author.AddVob(sources[t].c_str(), chapterSeconds, 12, last ? 3 : 0, last ? 0 : static_cast<int>(t + 2));
    }
    author.FinishTitleSet();
    author.SetSplit(split ? 1 : 0);
    if (smallParts)
        author.SetVobPartLimit(static_cast<uint32_t>(sectors / 4 + 1));
    const AuthorResult result = author.Run();
    if (result.Ok()) {
        const DvdCheckReport report = CheckDvdFolder(out.string());
        if (!report.Ok()) {
            std::fprintf(stderr, "fuzz: authoring reported success, but the folder is broken:\n%s",
                         report.Text().c_str());
            std::abort();
        }
    }
    fs::remove_all(run, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunOne(data, size);
    return 0;
}

#ifndef MOVALTO_LIBFUZZER
// Without libFuzzer: mutate the seed files at random for a number of runs
// (-runs=N), for a number of seconds (-max_total_time=S), or until the first
// of the two is reached when both are given.
#include <chrono>
#include <iterator>
#include <random>

int main(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    long runs = -1;  // not given
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "-runs=", 6)) {
            runs = std::atol(argv[i] + 6);
            continue;
        }
        if (!std::strncmp(argv[i], "-max_total_time=", 16)) {
            seconds = std::atol(argv[i] + 16);
            continue;
        }
        if (argv[i][0] == '-')
            continue;
        std::ifstream in(argv[i], std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "usage: fuzz_vob_scanner [-runs=N] [-max_total_time=S] SEED...\n");
        return 2;
    }
    if (runs < 0 && seconds == 0)
        runs = 1000;
    std::mt19937 rng(12345);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long done = 0;
    for (; (runs < 0 || done < runs) && (seconds == 0 || std::chrono::steady_clock::now() < end); ++done) {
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
    std::printf("%ld runs done\n", done);
    return 0;
}
#endif
