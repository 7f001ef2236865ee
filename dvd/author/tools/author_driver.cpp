// Authors a DVD-Video folder from a list of program streams, the way the DVD
// flow drives the engine: one title per stream, chapters every N seconds,
// each title jumping to the next and the last one ending playback. For tests
// and benchmarks only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvd/author/AplAuthor.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: author_driver -o FOLDER [-c CHAPTER_SECONDS] [-s] [-p PART_SECTORS] [-v]\n"
                 "                     [-T] STREAM[@SECONDS] ...\n"
                 "  -o  folder that receives VIDEO_TS and AUDIO_TS\n"
                 "  -c  chapter interval in seconds (default 300; 0 = one chapter)\n"
                 "  -s  read STREAM.part1 and STREAM.part2 after each stream\n"
                 "  -p  VOB part size in sectors (default 524272)\n"
                 "  -v  print the engine's notes\n"
                 "  -T  start a new title set with the streams that follow\n"
                 "  @SECONDS  the stream's duration, which places the chapters\n");
}

// main registers this with a null context, which is why the first parameter has no name and is not
// read. Notes of level 2 and up get the "warning: " prefix, lower ones are printed bare.
void PrintNote(void*, int nLevel, const char* pszText)
{
    std::fprintf(stderr, "%s%s\n", nLevel >= 2 ? "warning: " : "", pszText);
}

// One stream on the command line; seconds stays 0 when the argument carries no @SECONDS.
struct Title {
    std::string file;
    int seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    const char* folder = nullptr;
    int chapters = 300;
    bool split = false;
    bool verbose = false;
    // 0 means that -p was not given: SetVobPartLimit is then not called at all.
    unsigned long partSectors = 0;
    // Starts with one empty set, so that back() is valid from the first argument on.
    std::vector<std::vector<Title>> sets(1);
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option with a value matches only when another argument follows; a final "-o" falls
        // through to the unknown-option branch and ends with the usage text.
        if (!std::strcmp(a, "-o") && i + 1 < argc) {
            folder = argv[++i];
        } else if (!std::strcmp(a, "-c") && i + 1 < argc) {
            chapters = std::atoi(argv[++i]);
        } else if (!std::strcmp(a, "-p") && i + 1 < argc) {
            partSectors = std::strtoul(argv[++i], nullptr, 10);
        } else if (!std::strcmp(a, "-s")) {
            split = true;
        } else if (!std::strcmp(a, "-v")) {
            verbose = true;
        } else if (!std::strcmp(a, "-T")) {
            // Two -T in a row open just one new set, and a leading -T opens none.
            if (!sets.back().empty())
                sets.emplace_back();
        } else if (a[0] == '-' && a[1]) {
            Usage();
            return 2;
        } else {
            std::string s = a;
            int seconds = 0;
            size_t at = s.rfind('@');
            if (at != std::string::npos) {
                seconds = std::atoi(s.c_str() + at + 1);
                s.resize(at);
            }
            sets.back().push_back(Title{s, seconds});
        }
    }
    // Testing the first set is enough, since -T opens no second set while the first is empty.
    if (!folder || sets.front().empty()) {
        Usage();
        return 2;
    }

    AplAuthor author;
    if (author.SetOutputFolder(folder) != 0) {
        std::fprintf(stderr, "author_driver: output folder name too long\n");
        return 2;
    }
    for (const auto& set : sets) {
        author.NewTitleSet();
        for (size_t k = 0; k < set.size(); ++k) {
            // Jump targets count from 1 within the set: of three streams the first passes 2, the
            // second 3, and the last passes command 3 with target 0.
            const bool last = k + 1 == set.size();
            author.AddVob(set[k].file.c_str(), chapters, set[k].seconds, last ? 3 : 0,
                          last ? 0 : static_cast<int>(k + 2));
        }
        author.FinishTitleSet();
    }
    author.SetSplit(split ? 1 : 0);
    if (partSectors)
        author.SetVobPartLimit(static_cast<uint32_t>(partSectors));
    if (verbose)
        author.SetMessageSink(PrintNote, nullptr);
    // Exit codes: 0 for success, 1 when the engine reports an error, 2 for a bad command line or
    // folder name.
    AuthorResult result = author.Run();
    if (!result.Ok()) {
        std::fprintf(stderr, "author_driver: %s\n", result.strText.c_str());
        return 1;
    }
    return 0;
}
