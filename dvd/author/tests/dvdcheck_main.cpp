// Checks an authored DVD-Video folder and prints what it found.
#include <cstdio>

#include "dvd/author/tests/DvdFolderCheck.h"

int main(int argc, char** argv)
{
    // Status 2 keeps a wrong call apart from a folder that fails the check, which gives 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvdcheck FOLDER\n");
        return 2;
    }
    DvdCheckReport r = CheckDvdFolder(argv[1]);
    std::printf("provider \"%s\", %zu title sets, %zu titles\n", r.provider.c_str(), r.titleSets.size(),
                r.titles.size());
    for (const DvdTitleCheck& t : r.titles)
        std::printf("  title set %d title %d: %d chapters, %d cells, %.2f s\n", t.nTitleSet, t.nVtsTitle, t.nChapters,
                    t.nCells, t.dSeconds);
    // The findings are printed whatever the verdict, which comes last and agrees with the exit
    // status.
    std::fputs(r.Text().c_str(), stdout);
    std::printf("%s\n", r.Ok() ? "OK" : "FAILED");
    return r.Ok() ? 0 : 1;
}
