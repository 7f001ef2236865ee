// Title sets with menus: the menu VOBs, the menu tables of the title-set IFO
// and the first-play command, read back through libdvdread. The program's
// own road makes no menus; the engine builds them from its model.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dvd/author/TitleSetAuthor.h"
#include "dvd/author/VmgWriter.h"
#include "dvd/author/tests/DvdFolderCheck.h"
#include "dvd/author/tests/TestSupport.h"

using namespace author;

namespace {

const AuthorCommand kPlayTitle1 = {0x30, 0x03, 0, 0, 0, 1, 0, 0};  // JumpVTS_TT 1

std::unique_ptr<AuthorChain> Chain(const std::string& file, int nEntries, int nChapterTicks,
                                   std::vector<AuthorCommand> post)
{
    auto chain = std::make_unique<AuthorChain>();
    chain->nEntries = nEntries;
    chain->postCommands = std::move(post);
    auto source = std::make_unique<AuthorSource>();
    source->strFile = file;
    if (nChapterTicks > 0)
        source->cells.push_back(AuthorCell{0, nChapterTicks, 1, 0, 0, 0});
    source->cells.push_back(AuthorCell{nChapterTicks > 0 ? nChapterTicks : 0, -1, 1, 0, 0, 0});
    chain->sources.push_back(std::move(source));
    return chain;
}

// Authors one title set and the video manager into folder/VIDEO_TS.
std::string AuthorWithMenus(const std::string& folder, AuthorTitleSet& ts)
{
    std::filesystem::create_directories(folder + "/VIDEO_TS");
    AuthorContext ctx;
    try {
        AuthorTitleSetFiles(ctx, folder + "/VIDEO_TS/VTS_01", ts);
        CreateVideoManager(ctx, folder + "/VIDEO_TS", 1);
    } catch (const AuthorError& e) {
        return e.what();
    }
    return std::string();
}

}  // namespace

TEST(Menus, TitleSetWithMenusInTwoLanguagesIsReadByLibdvdread)
{
    ScratchDir dir;
    CopyFile(MediaPath("pal43_ac3.mpg"), dir / "root.mpg");
    CopyFile(MediaPath("pal43_ac3.mpg"), dir / "chapters.mpg");
    AuthorTitleSet ts;
    ts.pMenus = std::make_unique<AuthorMenuSet>();
    for (const char* code : {"EN", "fr"}) {
        // A root menu that plays title 1 when it ends, and a menu for audio
        // and chapters that holds its last picture.
        auto menus = std::make_unique<AuthorChainList>();
        menus->chains.push_back(Chain(dir / "root.mpg", EntryBit(kMenuRoot), 2 * 90000, {kPlayTitle1}));
        menus->chains.push_back(Chain(dir / "chapters.mpg", EntryBit(kMenuChapter) | EntryBit(kMenuAudio), 0, {}));
        RegisterMenuLanguage(*ts.pMenus, code, std::move(menus));
    }
    ts.pTitles = std::make_unique<AuthorChainList>();
    ts.pTitles->chains.push_back(Chain(MediaPath("pal43_ac3.mpg"), 0, 3 * 90000, {AuthorCommand{}}));
    const std::string error = AuthorWithMenus(dir / "out", ts);
    ASSERT_TRUE(error.empty()) << error;

    const DvdCheckReport report = CheckDvdFolder(dir / "out");
    EXPECT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.titleSets.size(), 1u);
    const DvdTitleSetCheck& set = report.titleSets[0];
    EXPECT_GT(set.nMenuVobus, 0);
    EXPECT_EQ(set.nMenuVideoAttributes, 0x5300u);
    EXPECT_EQ(set.menuLanguages, (std::vector<std::string>{"en", "fr"}));
    // Each chain is entered by the lowest menu it serves: root 3, audio 5.
    EXPECT_EQ(set.menuEntries, (std::vector<unsigned char>{0x83, 0x85, 0x83, 0x85}));
    ASSERT_EQ(report.titles.size(), 1u);
    EXPECT_EQ(report.titles[0].nChapters, 2);
    // The disc opens on the root menu of title set 1.
    EXPECT_EQ(report.firstPlay, (std::vector<unsigned char>{0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00}));

    std::string out;
    EXPECT_EQ(RunCommand("lsdvd -Ox " + Quote(dir / "out") + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out.find("CHECK_"), std::string::npos) << out;
}

TEST(Menus, MenuDeclarationsTheFormatCannotHoldAreRefused)
{
    struct Case {
        const char* name;
        const char* language;
        int entries[2];  // of two menu chains
        const char* error;
    } const cases[] = {
        {"three-letter language", "eng", {EntryBit(kMenuRoot), 0}, "Menu language 'eng' is not two letters"},
        {"digit in the language", "e1", {EntryBit(kMenuRoot), 0}, "Menu language 'e1' is not two letters"},
        {"title menu in a title set", "en", {EntryBit(kMenuTitle), 0}, "Entry title is not allowed for menu type VTSM"},
        {"two root menus",
         "en",
         {EntryBit(kMenuRoot), EntryBit(kMenuRoot)},
         "Multiple definitions for entry root, 2nd occurrence in PGC #2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        AuthorTitleSet ts;
        ts.pMenus = std::make_unique<AuthorMenuSet>();
        auto menus = std::make_unique<AuthorChainList>();
        for (int entries : c.entries)
            menus->chains.push_back(Chain(MediaPath("pal43_ac3.mpg"), entries, 0, {kPlayTitle1}));
        ts.pTitles = std::make_unique<AuthorChainList>();
        ts.pTitles->chains.push_back(Chain(MediaPath("pal43_ac3.mpg"), 0, 0, {AuthorCommand{}}));
        std::string error;
        try {
            RegisterMenuLanguage(*ts.pMenus, c.language, std::move(menus));
            error = AuthorWithMenus(dir / "out", ts);
        } catch (const AuthorError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}
