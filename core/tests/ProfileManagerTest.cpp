// The profile manager on generated profile folders.
#include <gtest/gtest.h>

#include <vector>

#include "core/AVOutputProfileManager.h"
#include "core/tests/LogCapture.h"
#include "core/tests/ProfileFixtures.h"
#include "core/tests/TestFiles.h"
#include "tests/support/msgbox.h"

using namespace coretest;

namespace {

// Categories C0..C17 (C0 the recent list, C17 every profile) with starts of
// 100 per category, so profile ids read "category, position".
std::vector<int> Starts(int count = 18)
{
    // The default of 18 is the number of categories the manager asks for; a smaller count builds
    // an incomplete file on purpose. C3 starts at 300, so its profile at position 1 gets the id
    // 301.
    std::vector<int> starts;
    for (int i = 0; i < count; ++i)
        starts.push_back(i * 100);
    return starts;
}

// GoogleTest builds a new fixture for each test, so folder, manager and recent list start fresh. A
// test first writes its files with Categories and Profile and then calls Load, because the manager
// sees nothing of them before that.
class ProfileFolders : public ::testing::Test {
protected:
    // Categories writes straight into this folder without creating it, so it has to exist before
    // the test body runs.
    void SetUp() override { MakeFolder(m_folder + L"profile"); }
    void Categories(const std::wstring& text) { WriteAnsi(m_folder + L"profile\\ProfileConfig.xml", text); }
    void Profile(const wchar_t* subfolder, const wchar_t* file, const std::wstring& text)
    {
        // Tests put several files into one subfolder, so this call is often made for a folder that
        // already exists.
        MakeFolder(m_folder + L"profile\\" + subfolder);
        WriteAnsi(m_folder + L"profile\\" + subfolder + L"\\" + file, text);
    }
    // The manager gets the parent folder and looks for the profile folder below it by itself.
    void Load() { m_manager.LoadProfiles(m_folder.Path().c_str()); }
    std::vector<int> Ids() const
    {
        // After loading, list_index holds the full id with the category start added, and the order
        // is that of the manager's sorted list.
        std::vector<int> ids;
        for (int i = 0; i < m_manager.GetProfileCount(); ++i)
            ids.push_back(m_manager.GetProfileAt(i)->list_index);
        return ids;
    }
    std::vector<std::wstring> Names(int shownIndex) const
    {
        // The index counts shown categories only, so it differs from the category id as soon as a
        // category without profiles is left out.
        AVOutputProfileArray list;
        m_manager.GetCategoryProfiles(shownIndex, &list);
        std::vector<std::wstring> names;
        // The recent list can hold a null entry for an id that no profile has, so each pointer is
        // checked before its name is read.
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            names.push_back(list[i] != nullptr ? std::wstring(list[i]->desc_s) : L"(none)");
        return names;
    }

    TempFolder m_folder;
    AVOutputProfileManager m_manager;
    LogCapture m_log;
};

// The files are written out of order, in two subfolders, beside two files that must not load. This
// way linking, sorting and filtering all show in the ids.
TEST_F(ProfileFolders, LinksSortsAndListsByCategory)
{
    Categories(CategoryXml(Starts()));
    Profile(L"b", L"x.xml", ProfileXml(1, L"C3", L"c3-1"));
    Profile(L"b", L"y.xml", ProfileXml(0, L"C3", L"c3-0"));
    Profile(L"a", L"z.xml", ProfileXml(2, L"C1", L"c1-2"));
    Profile(L"a", L"notes.txt", L"not a profile");
    WriteAnsi(m_folder + L"profile\\loose.xml", ProfileXml(0, L"C2", L"loose"));  // not in a subfolder
    Load();

    EXPECT_EQ(L"", std::wstring(m_manager.GetLoadProblem()));
    EXPECT_TRUE(m_manager.ReportLoadProblem());  // and no message box
    // Position 2 in C1 gives 100 + 2 = 102; positions 0 and 1 in C3 give 300 and 301. The text
    // file and the loose profile add nothing.
    EXPECT_EQ((std::vector<int>{102, 300, 301}), Ids());
    EXPECT_EQ(1, m_manager.GetProfileAt(0)->category_id);
    EXPECT_EQ(3, m_manager.GetProfileAt(2)->category_id);
    // Shown: C0 (recent, always), C1, C3; never C17.
    EXPECT_EQ((std::vector<std::wstring>{L"c1-2"}), Names(1));
    // C2 has no loaded profile and is not shown, so C3 moves up to shown index 2.
    EXPECT_EQ((std::vector<std::wstring>{L"c3-0", L"c3-1"}), Names(2));
    EXPECT_TRUE(Names(0).empty());
    EXPECT_TRUE(Names(9).empty());  // past the last shown: the (empty) recent list
    // The icon is looked up by category number, not by shown index: C5 holds no profile and still
    // gives its icon. A number past the last category gives 0.
    EXPECT_EQ(1, m_manager.GetCategoryIconIndex(5));
    EXPECT_EQ(0, m_manager.GetCategoryIconIndex(99));

    // The selection takes the full id, while GetCurrentIndex answers with the place in the sorted
    // list: 301 is the third of 102, 300, 301, so 2.
    m_manager.SelectByListIndex(301);
    EXPECT_EQ(2, m_manager.GetCurrentIndex());
    EXPECT_EQ(301, m_manager.GetCurrentProfileId());
    // This is the default preset named in the profile file; no preset was applied here.
    EXPECT_EQ(1, m_manager.GetCurrentQuickSettingId());
    // The start values are no valid answers, so the checks below prove that both outputs were
    // written.
    int shown = -5, position = -5;
    m_manager.LocateCurrentProfile(&shown, &position);
    EXPECT_EQ(2, shown);
    EXPECT_EQ(1, position);

    m_manager.SelectByListIndex(999);  // no such id: the lowest
    EXPECT_EQ(102, m_manager.GetCurrentProfileId());
    // The arguments are the shown category and the position within it, so (2, 0) is the first
    // profile of C3, id 300.
    m_manager.SelectProfile(2, 0);
    EXPECT_EQ(300, m_manager.GetCurrentProfileId());
    m_manager.SelectProfile(2, 5);  // outside: no change
    EXPECT_EQ(300, m_manager.GetCurrentProfileId());
}

TEST_F(ProfileFolders, RecentListKeepsTenMostRecentFirst)
{
    Categories(CategoryXml(Starts()));
    // C0 starts at 0, so the ids of these profiles equal the positions in their files.
    Profile(L"a", L"p12.xml", ProfileXml(12, L"C0", L"twelve"));
    Profile(L"a", L"p7.xml", ProfileXml(7, L"C0", L"seven"));
    Load();

    // SetRecentId writes one slot directly, without moving the others. Slot 1 stays unset and
    // gives no entry, while the unknown id 99 in slot 2 gives a null one, so two names come back.
    m_manager.SetRecentId(0, 12);
    m_manager.SetRecentId(2, 99);  // no profile has it
    EXPECT_EQ((std::vector<std::wstring>{L"twelve", L"(none)"}), Names(0));

    // Each new id goes to the front and pushes the others down. After ten of them, slot k holds 10
    // - k, and the earlier 12 and 99 have dropped out.
    for (int id = 1; id <= 10; ++id)
        m_manager.AddRecent(id);
    EXPECT_EQ(10, m_manager.GetRecentId(0));
    EXPECT_EQ(1, m_manager.GetRecentId(9));
    m_manager.AddRecent(5);  // already there: keeps its place
    EXPECT_EQ(10, m_manager.GetRecentId(0));
    // By the same count, id 5 was in slot 5 before it was added again, and it is still there.
    EXPECT_EQ(5, m_manager.GetRecentId(5));
    m_manager.AddRecent(12);  // new: first, the tenth drops out
    EXPECT_EQ(12, m_manager.GetRecentId(0));
    // Adding 12 moved every id down one slot: 2 went from slot 8 to slot 9, and 1 fell off the
    // end.
    EXPECT_EQ(2, m_manager.GetRecentId(9));
    EXPECT_EQ(L"twelve", Names(0)[0]);
    EXPECT_EQ(L"(none)", Names(0)[1]);  // id 10: no such profile
}

TEST_F(ProfileFolders, EqualIdsKeepTheirLoadOrderWhichFollowsNames)
{
    Categories(CategoryXml(Starts()));
    // Written in the reverse of name order: the load order is by name anyway.
    Profile(L"zz", L"b.xml", ProfileXml(4, L"C2", L"fourth"));
    // All four profiles get the id 200 + 4 = 204, so sorting by id cannot separate them and their
    // load order decides.
    Profile(L"zz", L"a.xml", ProfileXml(4, L"C2", L"third"));
    Profile(L"mm", L"only.xml", ProfileXml(4, L"C2", L"second"));
    Profile(L"AA", L"only.xml", ProfileXml(4, L"C2", L"first"));
    Load();
    // Folders come in name order first, then the files within each folder. The sort has to be
    // stable, or profiles with equal ids could change places.
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second", L"third", L"fourth"}), Names(1));
    m_manager.SelectByListIndex(204);
    // Selecting by id takes the first profile with that id, unlike the recent list below.
    EXPECT_STREQ(L"first", m_manager.GetCurrentProfile()->desc_s);
    m_manager.AddRecent(204);
    EXPECT_EQ(L"fourth", Names(0)[0]);  // the recent list shows the last of equal ids
}

TEST_F(ProfileFolders, ABadFileCostsOnlyItself)
{
    Categories(CategoryXml(Starts()));
    Profile(L"1", L"a.xml", ProfileXml(0, L"C1", L"one"));
    Profile(L"2", L"a.xml", ProfileXml(1, L"C1", L"two"));
    Profile(L"2", L"b.xml", L"<output_profile><broken>");
    Profile(L"2", L"c.xml", ProfileXml(2, L"C1", L"three"));
    // The entry matches by its name, but it cannot be read as a file, so it has to be skipped like
    // a damaged profile.
    MakeFolder(m_folder + L"profile\\2\\folder.xml");  // a folder named like a profile
    Profile(L"3", L"a.xml", ProfileXml(3, L"C1", L"four"));
    Load();
    // The profiles after the bad entries, both in the same subfolder and in the next one, must
    // still load.
    EXPECT_EQ((std::vector<int>{100, 101, 102, 103}), Ids());
    EXPECT_TRUE(m_log.Contains(L"Profile skipped: " + m_folder.Path() + L"profile\\2\\b.xml")) << m_log.Dump();
    EXPECT_TRUE(m_log.Contains(L"Profile skipped: " + m_folder.Path() + L"profile\\2\\folder.xml")) << m_log.Dump();
}

TEST_F(ProfileFolders, ChoicesOutsideTheListsAreIgnored)
{
    Categories(CategoryXml(Starts()));
    // Without a current profile nothing happens.
    m_manager.ApplyQuickSetting(0);
    // Load has not run yet, so there is no current profile; the setters must return quietly, and
    // the getters answer with -1 and 0.
    m_manager.SetVideoBitrateIndex(0);
    EXPECT_EQ(-1, m_manager.GetCurrentQuickSettingId());
    EXPECT_EQ(0, m_manager.GetCurrentProfileId());

    Profile(L"a", L"a.xml", ProfileXml(0, L"C1"));
    Load();
    // Loading alone makes a profile current, without a selection. The pointer refers to the
    // manager's own object, so later changes through the manager can be read through it.
    AVOutputProfile* p = m_manager.GetCurrentProfile();
    ASSERT_NE(nullptr, p);
    m_manager.ApplyQuickSetting(0);
    EXPECT_EQ(0, m_manager.GetCurrentQuickSettingId());
    // The values lie below the range, just past the end of the two-item lists, and far outside.
    for (int bad : {-1, 2, 1000}) {
        m_manager.ApplyQuickSetting(bad);
        m_manager.SetVideoBitrateIndex(bad);
        m_manager.SetAudioBitrateIndex(bad);
    }
    EXPECT_EQ(0, m_manager.GetCurrentQuickSettingId());
    EXPECT_STREQ(L"512", p->video_bitrate.current.value);
    // Preset 0 names audio bit rate 0, which is 96, yet the value is still the file's 128.
    // ApplyQuickSetting changes the current preset and leaves this choice alone.
    EXPECT_STREQ(L"128", p->audio_bitrate.current.value);
    m_manager.SetVideoBitrateIndex(1);
    m_manager.SetAudioBitrateIndex(0);
    EXPECT_STREQ(L"1000", p->video_bitrate.current.value);
    EXPECT_EQ(1, p->video_bitrate.current.list_index);
    EXPECT_STREQ(L"96", p->audio_bitrate.current.value);
}

TEST_F(ProfileFolders, CategoryFileProblemsGiveOneClearMessage)
{
    Profile(L"a", L"a.xml", ProfileXml(0, L"C1"));
    // A missing category file does not stop the load with an exception; it is reported as having
    // none of the categories.
    Load();  // no ProfileConfig.xml
    const CString missing = m_manager.GetLoadProblem();
    EXPECT_NE(-1, missing.Find(L"0 of the 18 categories")) << Narrow((LPCWSTR)missing);
    EXPECT_TRUE(m_log.Contains(L"Cannot open file:")) << m_log.Dump();

    struct Case {
        const char* what;
        std::wstring text;
        const wchar_t* problem;
    };
    std::wstring wrongIds = CategoryXml(Starts());
    // The quotes belong to the search string: without them it could also hit a longer id that
    // begins with 5.
    wrongIds = Replace(wrongIds, L"id=\"5\"", L"id=\"50\"");
    std::wstring nameless = CategoryXml(Starts());
    // Each pass removes one C, and the replacement cannot match again, so the loop ends. The
    // categories are then named 0 to 17, and the profile's type C1 fits none of them.
    while (nameless.find(L"name=\"C") != std::wstring::npos)
        nameless = Replace(nameless, L"name=\"C", L"name=\"");
    const Case cases[] = {
        {"17 categories", CategoryXml(Starts(17)), L"17 of the 18 categories"},
        {"not xml", L"\x01\x02 garbage", L"0 of the 18"},
        {"wrong root", L"<config><profile_item id='0'/></config>", L"0 of the 18"},
        {"id not its position", wrongIds, L"category 5 has the id 50"},
        {"every category empty", nameless, L"missing or damaged: none of its categories holds a profile"},
    };
    // Each case overwrites the category file and uses a new manager, so no problem text carries
    // over. The profile written at the top stays in place throughout.
    for (const Case& c : cases) {
        AVOutputProfileManager manager;
        Categories(c.text);
        manager.LoadProfiles(m_folder.Path().c_str());
        const CString problem = manager.GetLoadProblem();
        EXPECT_NE(-1, problem.Find(c.problem)) << c.what << ": " << Narrow((LPCWSTR)problem);
    }

    // The user is told once, and the caller learns that the program cannot go on.
    {
        AVOutputProfileManager manager;
        Categories(CategoryXml(Starts(12)));
        manager.LoadProfiles(m_folder.Path().c_str());
        testsupport::MessageBoxAnswers boxes;
        // The expected box and its answer must be set before the report, because ReportLoadProblem
        // shows the box during the call.
        boxes.Expect(L"12 of the 18 categories", IDOK);
        EXPECT_FALSE(manager.ReportLoadProblem());
        EXPECT_EQ(1u, boxes.Count());
        EXPECT_TRUE(boxes.Unmet().empty());
    }

    AVOutputProfileManager empty;
    // The category file is made complete again, so the only thing left to report is that there are
    // no profiles.
    Categories(CategoryXml(Starts()));
    DeleteTree(m_folder + L"profile\\a");
    empty.LoadProfiles(m_folder.Path().c_str());
    EXPECT_NE(-1, empty.GetLoadProblem().Find(L"No output profile")) << Narrow((LPCWSTR)empty.GetLoadProblem());
}

TEST_F(ProfileFolders, AProfileOfNoCategoryIsFoundOnlyThroughTheRecentList)
{
    Categories(CategoryXml(Starts()));
    Profile(L"a", L"a.xml", ProfileXml(7, L"C2", L"known"));
    Profile(L"a", L"b.xml", ProfileXml(3, L"Nowhere", L"stray"));
    Load();
    // The id stays 3 because its type matches no category. The other profile has 200 + 7 = 207, so
    // the stray one also sorts first.
    m_manager.SelectByListIndex(3);  // not offset: no category start was added
    ASSERT_STREQ(L"stray", m_manager.GetCurrentProfile()->desc_s);
    EXPECT_EQ(-1, m_manager.GetCurrentProfile()->category_id);
    EXPECT_EQ((std::vector<std::wstring>{L"known"}), Names(1));

    // Not in a shown category: the picker's position is left as it was.
    int shown = 4, position = 5;
    m_manager.LocateCurrentProfile(&shown, &position);
    EXPECT_EQ(4, shown);
    EXPECT_EQ(5, position);
    // The category id is -1 here, so the icon lookup must accept a negative number and answer 0.
    EXPECT_EQ(0, m_manager.GetCategoryIconIndex(m_manager.GetCurrentProfile()->category_id));

    // Recent entries are resolved by id alone, so a profile needs no category to appear there.
    m_manager.AddRecent(3);
    EXPECT_EQ((std::vector<std::wstring>{L"stray"}), Names(0));
}

TEST_F(ProfileFolders, CategoryValuesAreKeptInRange)
{
    // The first category has a negative id, a negative start and an icon one past the highest that
    // is kept; the second has icon 18, which is still in range.
    Categories(
        L"<profile_config><profile_item id='-3' name='N' profileIDStart='-10' profileIconIndex='19'/>"
        L"<profile_item id='1' name='M' profileIDStart='5' profileIconIndex='18'/></profile_config>");
    Load();
    // Both categories are kept although the file is short of the full 18. Out-of-range values are
    // set to 0 and do not remove the category.
    ASSERT_EQ(2, m_manager.GetCategoryCount());
    EXPECT_EQ(0, m_manager.GetCategoryAt(0)->id);
    EXPECT_EQ(0, m_manager.GetCategoryAt(0)->profileIDStart);
    EXPECT_EQ(0, m_manager.GetCategoryIconIndex(0));
    EXPECT_EQ(18, m_manager.GetCategoryIconIndex(1));
}

}  // namespace
