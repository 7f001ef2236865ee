/*
 * Checks how removable drives are scanned, how one is chosen as the console, and how its folder is
 * made. The choice tests run against an in-memory drive table: a scan turns the table into a list
 * of drives, and a chooser turns that list into combo entries, a selection and a folder. The last
 * test leaves the table aside and makes real folders under the temp directory.
 */
#include "device/ConsoleDrives.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/folders.h"

namespace {

struct FakeDrive {
    UINT type;
    // False plays a drive whose volume cannot be read, such as a card reader without a card.
    bool readable;
    std::wstring volume;
};

// A drive table in place of the machine's drives; folders "exist" when listed.
class TableProbe : public DriveProbe {
public:
    std::map<std::wstring, FakeDrive> drives;
    std::set<std::wstring> folders;
    // Paths in the order they were asked for, including attempts that then fail.
    std::vector<std::wstring> created;
    bool creationFails = false;

    UINT DriveType(const wchar_t* root) override
    {
        auto it = drives.find(root);
        // A root missing from the table reports no drive, so a scan sees just what the test
        // listed, whatever the machine has.
        return it == drives.end() ? DRIVE_NO_ROOT_DIR : it->second.type;
    }
    bool VolumeName(const wchar_t* root, CString& name) override
    {
        auto it = drives.find(root);
        if (it == drives.end() || !it->second.readable)
            return false;
        name = it->second.volume.c_str();
        return true;
    }
    // Compares the exact text, unlike a real file system: case and backslashes must match the path
    // the scan builds.
    bool Exists(const wchar_t* path) override { return folders.count(path) != 0; }
    int CreateFolder(const wchar_t* path) override
    {
        created.push_back(path);
        if (creationFails)
            return -1;
        // From now on Exists finds the folder, as it would after a real creation.
        folders.insert(path);
        return 0;
    }
};

// Turns the entries into standard strings so that whole lists can be compared with one check.
std::vector<std::wstring> Texts(const std::vector<CString>& entries)
{
    std::vector<std::wstring> texts;
    for (const auto& entry : entries)
        texts.emplace_back(static_cast<const wchar_t*>(entry));
    return texts;
}

// Of these four drives a scan should keep two: C: is fixed and D: cannot be read. E: has a volume
// name and G: has an empty one, which covers both label forms. The kept drives therefore have
// index 0 for E: and 1 for G:.
TableProbe TwoConsoles()
{
    TableProbe probe;
    probe.drives[L"C:\\"] = {DRIVE_FIXED, true, L"SYSTEM"};
    probe.drives[L"D:\\"] = {DRIVE_REMOVABLE, false, L""};  // no medium
    probe.drives[L"E:\\"] = {DRIVE_REMOVABLE, true, L"CONSOLE"};
    probe.drives[L"G:\\"] = {DRIVE_REMOVABLE, true, L""};
    return probe;
}

}  // namespace

TEST(ConsoleDrives, ScanKeepsReadableRemovableDrivesWithLabelsAndFolders)
{
    TableProbe probe = TwoConsoles();
    probe.folders.insert(L"G:\\VIDEO");
    // The flag picks the folder looked for on each drive: VIDEO when true, MP_ROOT\100MNV01 when
    // false.
    auto drives = ScanConsoleDrives(probe, true);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_STREQ(drives[0].label, L"E:\\ (CONSOLE)");
    EXPECT_STREQ(drives[0].folder, L"E:\\VIDEO");
    EXPECT_FALSE(drives[0].exists);
    EXPECT_STREQ(drives[1].label, L"G:\\");
    EXPECT_TRUE(drives[1].exists);

    drives = ScanConsoleDrives(probe, false);
    EXPECT_STREQ(drives[0].folder, L"E:\\MP_ROOT\\100MNV01");
    // G: still holds VIDEO, but that does not count when the other folder is asked for.
    EXPECT_FALSE(drives[1].exists);
}

TEST(ConsoleDrives, DetectionPicksTheLastDriveHoldingTheFolderAndListsLabelsOtherwise)
{
    TableProbe probe = TwoConsoles();
    // With the folder on both drives the later one wins, so index 1 is selected and not 0.
    probe.folders = {L"E:\\VIDEO", L"G:\\VIDEO"};
    ConsoleChoice choice = ChooseDetectedConsole(ScanConsoleDrives(probe, true));
    EXPECT_EQ(Texts(choice.entries), (std::vector<std::wstring>{L"E:\\VIDEO", L"G:\\VIDEO"}));
    EXPECT_EQ(choice.selection, 1);
    EXPECT_STREQ(choice.folder, L"G:\\VIDEO");

    probe.folders = {L"E:\\VIDEO"};
    choice = ChooseDetectedConsole(ScanConsoleDrives(probe, true));
    // Entries are mixed here: E: shows its folder path because it holds the folder, while G: falls
    // back to its label, which is the bare root as it has no volume name.
    EXPECT_EQ(Texts(choice.entries), (std::vector<std::wstring>{L"E:\\VIDEO", L"G:\\"}));
    EXPECT_EQ(choice.selection, 0);
    EXPECT_STREQ(choice.folder, L"E:\\VIDEO");

    probe.folders.clear();
    choice = ChooseDetectedConsole(ScanConsoleDrives(probe, true));
    EXPECT_EQ(Texts(choice.entries), (std::vector<std::wstring>{L"E:\\ (CONSOLE)", L"G:\\"}));
    // No drive qualifies, so there is no selection and no folder, yet the labels are still listed
    // for the user to see.
    EXPECT_EQ(choice.selection, -1);
    EXPECT_TRUE(choice.folder.IsEmpty());
    EXPECT_TRUE(probe.created.empty()) << "detection never makes folders";
}

TEST(ConsoleDrives, StartUpMakesOnlyTheSelectedDrivesFolder)
{
    TableProbe probe = TwoConsoles();
    // Unlike detection, start-up settles on the first drive when none holds the folder. Both
    // entries show folder paths, but only the one for E: is created.
    ConsoleChoice choice = ChooseStartUpConsole(ScanConsoleDrives(probe, false), probe);
    EXPECT_EQ(Texts(choice.entries), (std::vector<std::wstring>{L"E:\\MP_ROOT\\100MNV01", L"G:\\MP_ROOT\\100MNV01"}));
    EXPECT_EQ(choice.selection, 0);
    EXPECT_STREQ(choice.folder, L"E:\\MP_ROOT\\100MNV01");
    EXPECT_EQ(probe.created, (std::vector<std::wstring>{L"E:\\MP_ROOT\\100MNV01"}));

    // A drive already holding the folder is chosen and nothing is made.
    TableProbe holding = TwoConsoles();
    holding.folders.insert(L"G:\\VIDEO");
    choice = ChooseStartUpConsole(ScanConsoleDrives(holding, true), holding);
    EXPECT_EQ(choice.selection, 1);
    EXPECT_STREQ(choice.folder, L"G:\\VIDEO");
    EXPECT_TRUE(holding.created.empty());

    // A folder that cannot be made leaves no console folder to copy into.
    TableProbe failing = TwoConsoles();
    // The scan finds both drives as usual; only the creation step returns -1, and the choice must
    // then carry an empty folder.
    failing.creationFails = true;
    choice = ChooseStartUpConsole(ScanConsoleDrives(failing, true), failing);
    EXPECT_TRUE(choice.folder.IsEmpty());

    // An empty table stands for a machine with no removable drive at all.
    TableProbe none;
    choice = ChooseStartUpConsole(ScanConsoleDrives(none, true), none);
    EXPECT_TRUE(choice.entries.empty());
    EXPECT_TRUE(choice.folder.IsEmpty());
}

TEST(ConsoleDrives, CreateFolderWithParentMakesOneMissingLevelAboveIt)
{
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps test runs at the same time apart, and the delete that follows clears
    // what an earlier run with the same id may have left.
    const std::wstring base = std::wstring(temp) + L"movalto_mkfolder_" + std::to_wstring(::GetCurrentProcessId());
    testsupport::DeleteTree(base);
    ASSERT_TRUE(::CreateDirectoryW(base.c_str(), nullptr));

    const std::wstring nested = base + L"\\MP_ROOT\\100MNV01";
    // Only base exists at this point, so this one call has to make MP_ROOT and then 100MNV01
    // inside it.
    EXPECT_EQ(CreateFolderWithParent(nested.c_str()), 0);
    EXPECT_NE(::GetFileAttributesW((base + L"\\MP_ROOT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(nested.c_str()), INVALID_FILE_ATTRIBUTES);

    // The parent exists: only the last level is made. An existing folder is
    // not "created".
    const std::wstring sibling = base + L"\\MP_ROOT\\101MNV01";
    EXPECT_EQ(CreateFolderWithParent(sibling.c_str()), 0);
    EXPECT_EQ(CreateFolderWithParent(sibling.c_str()), -1);
    // Two missing levels above it are more than it makes.
    EXPECT_EQ(CreateFolderWithParent((base + L"\\a\\b\\c").c_str()), -1);
    // Empty and null paths are refused with the same -1 as a failed creation.
    EXPECT_EQ(CreateFolderWithParent(L""), -1);
    EXPECT_EQ(CreateFolderWithParent(nullptr), -1);
    testsupport::DeleteTree(base);
}
