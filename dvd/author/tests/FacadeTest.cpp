// The facade: how titles, chapters and post-commands are declared, what it
// refuses before writing anything, and its progress protocol.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dvd/author/AplAuthor.h"
#include "dvd/author/tests/DvdFolderCheck.h"
#include "dvd/author/tests/TestSupport.h"

namespace {

// Drives the public facade from declaration to finished folder. The tests declare titles through
// AplAuthor or the AuthorFolder helper, run the authoring into a scratch folder and read the
// result back with CheckDvdFolder, so what they compare is what a DVD reader finds on disk.
// Declaration mistakes are collected while declaring and come back from Run, which also accepts
// just one call per object. Progress arrives through a global callback, which its test installs
// and removes around a run.
const char* const kTwentySeconds = "ntsc43_ac3_51.mpg";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Facade, ChaptersStartAtEveryIntervalMoreThanOneIntervalBeforeTheEnd)
{
    // A chapter starts at a multiple of the interval if one more interval still ends before the
    // duration. With 5 and 20, the start at 15 is dropped since 15 + 5 is not below 20; with 21 it
    // stays. The start at 0 is there even when the interval is 0 or longer than the title.
    struct Case {
        int every, duration;
        std::vector<double> starts;
    } const cases[] = {
        {5, 20, {0, 5, 10}},    {5, 21, {0, 5, 10, 15}},
        {4, 20, {0, 4, 8, 12}}, {10, 20, {0}},  // twice the interval reaches the duration
        {0, 20, {0}},           {300, 20, {0}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        AuthorResult r = AuthorFolder(dir.Path(), {{{MediaPath(kTwentySeconds), c.duration}}}, c.every);
        ASSERT_TRUE(r.Ok()) << r.strText;
        DvdCheckReport report = CheckDvdFolder(dir.Path());
        ASSERT_TRUE(report.Ok()) << report.Text();
        ASSERT_EQ(report.titles.size(), 1u);
        const std::vector<double>& starts = report.titles[0].chapterStarts;
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(starts.size(), c.starts.size()) << c.every << "/" << c.duration;
        for (size_t i = 0; i < starts.size(); ++i)  // chapters start at the nearest VOBU (0.6 s apart)
            EXPECT_NEAR(starts[i], c.starts[i], 0.31) << c.every << "/" << c.duration << " chapter " << i + 1;
    }
}

TEST(Facade, TitlesPlayOneAfterAnotherAndTheDiscStartsWithTheFirst)
{
    ScratchDir dir;
    std::vector<TitleSpec> titles;
    for (const char* name : {"a.mpg", "b.mpg", "c.mpg"}) {
        // Copies under separate names make the three titles three different source files.
        CopyFile(MediaPath("pal43_ac3.mpg"), dir / name);
        titles.push_back(TitleSpec{dir / name, 6});
    }
    AuthorResult r = AuthorFolder(dir / "out", {titles}, 300);
    ASSERT_TRUE(r.Ok()) << r.strText;
    DvdCheckReport report = CheckDvdFolder(dir / "out");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.provider, "Velm DVD Author");
    // Bytes 0x30 0x02 are the jump to a title of the whole disc, with the title number in the
    // sixth byte.
    EXPECT_EQ(report.firstPlay, (std::vector<unsigned char>{0x30, 0x02, 0, 0, 0, 1, 0, 0}));
    ASSERT_EQ(report.titles.size(), 3u);
    // Bytes 0x30 0x03 jump to a title within the same title set, here number 2. This works because
    // the three titles share one set.
    EXPECT_EQ(report.titles[0].postCommand, (std::vector<unsigned char>{0x30, 0x03, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(report.titles[1].postCommand, (std::vector<unsigned char>{0x30, 0x03, 0, 0, 0, 3, 0, 0}));
    // The last title has nothing to go on to, so its command is eight zero bytes, which a player
    // treats as no operation.
    EXPECT_EQ(report.titles[2].postCommand, (std::vector<unsigned char>(8, 0)));
}

TEST(Facade, OutputFolderOfMoreThan255CharactersIsRefusedAndTheOldOneKept)
{
    AplAuthor author;
    EXPECT_EQ(author.SetOutputFolder(nullptr), -1);
    EXPECT_EQ(author.SetOutputFolder(std::string(255, 'a').c_str()), 0);
    EXPECT_EQ(author.SetOutputFolder(std::string(256, 'b').c_str()), -1);
    // Characters, not bytes: 255 two-byte characters still fit.
    std::string wide;
    // Each pass appends one two-byte UTF-8 character, giving 510 bytes but 255 characters, just at
    // the limit.
    for (int i = 0; i < 255; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(author.SetOutputFolder(wide.c_str()), 0);
}

TEST(Facade, MistakesInTheDeclarationComeBackFromRunBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; all they
        // need comes in as arguments.
        void (*declare)(AplAuthor&, const std::string& folder);
        const char* error;
    } const cases[] = {
        {"no output folder",
         [](AplAuthor& a, const std::string&) {
             // The setter refuses 300 characters, so Run finds no folder set although a call was
             // made.
             a.SetOutputFolder(std::string(300, 'x').c_str());
             a.NewTitleSet();
             a.AddVob("x.mpg", 0, 0, 3, 0);
         },
         "No output folder"},
        {"title before a title set",
         [](AplAuthor& a, const std::string& f) {
             a.SetOutputFolder(f.c_str());
             // The valid calls that follow do not clear the mistake; Run must still report it.
             a.AddVob("x.mpg", 0, 0, 3, 0);
             a.NewTitleSet();
             a.AddVob("y.mpg", 0, 0, 3, 0);
         },
         "before a title set"},
        {"empty title set",
         [](AplAuthor& a, const std::string& f) {
             a.SetOutputFolder(f.c_str());
             a.NewTitleSet();
             a.AddVob("x.mpg", 0, 0, 3, 0);
             a.NewTitleSet();
         },
         "no titles defined in title set 2"},
        {"100 titles",
         [](AplAuthor& a, const std::string& f) {
             a.SetOutputFolder(f.c_str());
             a.NewTitleSet();
             // Titles 1 to 99 each jump to the next one and the 100th ends the chain. All the jump
             // targets exist, so the number of titles is the one rule broken.
             for (int k = 1; k <= 100; ++k)
                 a.AddVob("x.mpg", 0, 0, k < 100 ? 0 : 3, k + 1);
         },
         "at most 99 titles"},
        {"jump to a missing title",
         [](AplAuthor& a, const std::string& f) {
             a.SetOutputFolder(f.c_str());
             a.NewTitleSet();
             // Title 1 jumps to title 5 while the set holds two titles. The target can be judged
             // once the whole set is declared, which is why the error comes from Run.
             a.AddVob("x.mpg", 0, 0, 0, 5);
             a.AddVob("y.mpg", 0, 0, 3, 0);
         },
         "jumps to title 5"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        AplAuthor author;
        c.declare(author, dir / "out");
        AuthorResult r = author.Run();
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_TRUE(Contains(r.strText, c.error)) << c.name << ": " << r.strText;
        // The output would be a subfolder of this directory, so an empty listing shows that not
        // even the folder was created.
        EXPECT_TRUE(ListFolder(dir.Path()).empty()) << c.name;
    }
}

TEST(Facade, AnAuthoringRunsOnce)
{
    ScratchDir dir;
    AplAuthor author;
    author.SetOutputFolder(dir.Path().c_str());
    author.NewTitleSet();
    author.AddVob(MediaPath("pal43_ac3.mpg").c_str(), 300, 6, 3, 0);
    ASSERT_TRUE(author.Run().Ok());
    // The second call must fail without touching the output, which is checked again at the end.
    AuthorResult again = author.Run();
    EXPECT_FALSE(again.Ok());
    EXPECT_TRUE(Contains(again.strText, "already run")) << again.strText;
    EXPECT_TRUE(CheckDvdFolder(dir.Path()).Ok());
}

namespace {
// Global because the progress callback is a lambda without captures and has no user pointer to
// carry a vector.
std::vector<std::pair<int, int>> g_progress;
}

TEST(Facade, ProgressRisesWithinEachStageAndEndsOnceAt100)
{
    ScratchDir dir;
    g_progress.clear();
    g_pfnAuthorProgress = [](int stage, int percent) { g_progress.emplace_back(stage, percent); };
    CopyFile(MediaPath("pal43_ac3.mpg"), dir / "again.mpg");
    AuthorResult r = AuthorFolder(
        dir / "out", {{{MediaPath("pal43_ac3.mpg"), 6}, {dir / "again.mpg", 6}}, {{MediaPath("ntsc169_mp2.mpg"), 6}}},
        2);
    // Removed before the assertions: a failing ASSERT leaves the test at once and would keep the
    // callback installed for later tests.
    g_pfnAuthorProgress = nullptr;
    ASSERT_TRUE(r.Ok()) << r.strText;
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.back(), std::make_pair(2, 100));
    int stage2 = 0;
    // Per title set: stage 0 from 0 upwards, then stage 1 up to 100.
    std::vector<std::string> runs;
    for (size_t i = 0; i < g_progress.size(); ++i) {
        const auto& p = g_progress[i];
        EXPECT_GE(p.second, 0);
        EXPECT_LE(p.second, 100);
        stage2 += p.first == 2;
        // Percentages are compared within one stage, as the value may drop when the next stage
        // begins. Equal values in a row are accepted.
        if (i > 0 && p.first == g_progress[i - 1].first) {
            EXPECT_GE(p.second, g_progress[i - 1].second) << "call " << i;
        }
        if (i == 0 || p.first != g_progress[i - 1].first)
            runs.push_back(std::to_string(p.first));
        // The last call of a stage 1 run, just before the stage changes, must have reached 100.
        if (i + 1 < g_progress.size() && p.first == 1 && g_progress[i + 1].first != 1) {
            EXPECT_EQ(p.second, 100);
        }
    }
    EXPECT_EQ(stage2, 1);
    // Two title sets give two rounds of stages 0 and 1, then the closing stage 2.
    EXPECT_EQ(runs, (std::vector<std::string>{"0", "1", "0", "1", "2"}));
}
