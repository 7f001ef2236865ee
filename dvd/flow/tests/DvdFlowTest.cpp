// The rules of the main window's DVD branch that need no window: folder sizes
// and the limits they are checked against, the write-speed choice, which
// items become titles. The dialog's own DVD members are tested with the main
// window (app/tests/MainDvdFlowTest.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/LanguageIds.h"
#include "dvd/flow/DvdFlow.h"
#include "tests/support/folders.h"

namespace {

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"dvdflow_" + name + L"\\";
        testsupport::DeleteTree(path);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~TempFolder() { testsupport::DeleteTree(path); }

    // A file of `bytes` whose content is never written (sparse where the disk allows).
    void File(const std::wstring& name, unsigned long long bytes) const
    {
        HANDLE file = CreateFileW((path + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = static_cast<LONGLONG>(bytes);
        ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
    }
    bool Has(const std::wstring& name) const
    {
        return GetFileAttributesW((path + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::wstring path;
};

const unsigned long long kMB = 1024ull * 1024ull;

}  // namespace

TEST(DvdFolderSize, AddsEveryFileInSixtyFourBitsAndRoundsUpToWholeMegabytes)
{
    struct Case {
        const wchar_t* name;
        std::vector<unsigned long long> files;
        double expectedMB;
    } cases[] = {
        {L"empty", {}, 0.0},
        {L"one_byte", {1}, 1.0},
        {L"exactly_one", {kMB}, 1.0},
        {L"one_and_a_byte", {kMB + 1}, 2.0},
        // Each file rounded down alone would add up to nothing.
        {L"three_tenths", {kMB * 9 / 10, kMB * 9 / 10, kMB * 9 / 10}, 3.0},
        // Past 4 GiB in total: a 32-bit sum would wrap.
        {L"past_4gib", {3072 * kMB, 3072 * kMB}, 6144.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        TempFolder folder(c.name);
        for (size_t i = 0; i < c.files.size(); ++i)
            folder.File(L"f" + std::to_wstring(i) + L".vob", c.files[i]);
        EXPECT_EQ(GetFolderSizeMB(folder.path.c_str()), c.expectedMB);
        // The pattern is the same with or without the closing backslash.
        std::wstring bare = folder.path.substr(0, folder.path.size() - 1);
        EXPECT_EQ(GetFolderSizeMB(bare.c_str()), c.expectedMB);
    }
}

TEST(DvdFolderSize, SubFoldersAreNotCounted)
{
    TempFolder folder(L"subfolder");
    folder.File(L"VIDEO_TS.IFO", 10 * kMB);
    CreateDirectoryW((folder.path + L"inner").c_str(), nullptr);
    folder.File(L"inner\\big.vob", 100 * kMB);
    EXPECT_EQ(GetFolderSizeMB(folder.path.c_str()), 10.0);
}

TEST(DvdFolderSize, LimitsOfTheTargetDisc)
{
    struct Case {
        double sizeMB;
        int discType;
        int refusal;
    } cases[] = {
        {0.0, 0, kStrDvdFolderTooSmall},
        {0.9, 1, kStrDvdFolderTooSmall},
        {1.0, 0, 0},
        {4250.0, 0, 0},
        {4250.4, 0, kStrDvdOverDvd5},
        {4250.4, 1, 0},
        {8100.0, 1, 0},
        {8100.5, 1, kStrDvdOverDvd9},
        {8100.5, 0, kStrDvdOverDvd5},
        {9000.0, 2, kStrDvdOverDvd9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DvdFolderSizeRefusal(c.sizeMB, c.discType), c.refusal) << c.sizeMB << " MB, disc " << c.discType;
}

TEST(DvdWriteSpeed, TheFastestIsTheLastOfTheListAndOtherIndexesMustExist)
{
    struct Case {
        int stored;
        int count;
        bool valid;
        int chosen;
    } cases[] = {
        {-1, 4, true, 3}, {0, 4, true, 0},    {3, 4, true, 3},    {4, 4, false, 4},
        {7, 4, false, 7}, {-1, 0, false, -1}, {-2, 4, false, -2},
    };
    for (const Case& c : cases) {
        int index = c.stored;
        EXPECT_EQ(PickWriteSpeedIndex(&index, c.count), c.valid) << c.stored << " of " << c.count;
        EXPECT_EQ(index, c.chosen) << c.stored << " of " << c.count;
    }
}

TEST(DvdVideoFolder, AVideoTsFolderIsKeptAndAParentBecomesItsVideoTs)
{
    TempFolder folder(L"videots");
    CString path = folder.path.c_str();
    EXPECT_FALSE(IsDvdVideoFolder(path));
    EXPECT_EQ(std::wstring(path), folder.path + L"VIDEO_TS\\");

    CreateDirectoryW((folder.path + L"VIDEO_TS").c_str(), nullptr);
    path = folder.path.c_str();
    EXPECT_TRUE(IsDvdVideoFolder(path));
    EXPECT_EQ(std::wstring(path), folder.path + L"VIDEO_TS\\");

    CString inside = (folder.path + L"video_ts\\").c_str();
    EXPECT_TRUE(IsDvdVideoFolder(inside));
    EXPECT_EQ(std::wstring(inside), folder.path + L"video_ts\\");
}

TEST(DvdFileSystem, NamesOnlyTheThreeKnownFileSystems)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    wchar_t fs[MAX_PATH] = {};
    std::wstring root = std::wstring(windows).substr(0, 3);
    ASSERT_TRUE(GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH));
    int expected = wcscmp(fs, L"NTFS") == 0 ? 3 : wcscmp(fs, L"FAT32") == 0 ? 2 : wcscmp(fs, L"FAT") == 0 ? 1 : 0;
    // A deep path finds its volume's root, as the drive alone does.
    EXPECT_EQ(GetDriveFileSystemType((std::wstring(windows) + L"\\system32\\").c_str()), expected);
    EXPECT_EQ(GetDriveFileSystemType(root.c_str()), expected);
    EXPECT_EQ(GetDriveFileSystemType(L""), 0);
    EXPECT_EQ(GetDriveFileSystemType(L"\\\\nohost\\noshare\\dvd\\"), 0);
}

TEST(DvdTitles, OnlyConvertedItemsWithTheirConvertedLengthBecomeTitles)
{
    TempFolder folder(L"titles");
    struct Item {
        const wchar_t* file;
        bool exists;
        const wchar_t* status;
        double duration;
        double decoded;
    } items[] = {
        {L"a.mpg", true, L"Completed", 599.9, 599.9}, {L"b.mpg", false, L"Failed", 120.0, 120.0},
        {L"c.mpg", true, L"Completed", 900.0, 601.0},  // trimmed in the editor
        {L"d.mpg", false, L"Completed", 30.0, 30.0},   // reported done, file gone
        {L"e.mpg", true, L"Completed", 45.5, 0.0},     // no decode length: the duration
    };
    std::vector<DvdTitleCandidate> checked;
    for (const Item& it : items) {
        if (it.exists)
            folder.File(it.file, 4096);
        DvdTitleCandidate candidate;
        candidate.strOutputFile = (folder.path + it.file).c_str();
        candidate.bCompleted = wcscmp(it.status, L"Completed") == 0;
        candidate.dDuration = it.duration;
        candidate.dDecodeLength = it.decoded;
        checked.push_back(candidate);
    }
    std::vector<DvdTitleSource> titles = CollectDvdTitles(checked, false);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(std::wstring(titles[0].strFile), folder.path + L"a.mpg");
    EXPECT_EQ(titles[0].nSeconds, 599);
    EXPECT_EQ(std::wstring(titles[1].strFile), folder.path + L"c.mpg");
    EXPECT_EQ(titles[1].nSeconds, 601);
    EXPECT_EQ(titles[2].nSeconds, 45);

    // Combine mode: the first item's file holds them all.
    titles = CollectDvdTitles(checked, true);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(std::wstring(titles[0].strFile), folder.path + L"a.mpg");
    EXPECT_EQ(titles[0].nSeconds, static_cast<int>(599.9 + 120.0 + 601.0 + 30.0 + 45.5));
    checked[0].bCompleted = false;
    EXPECT_TRUE(CollectDvdTitles(checked, true).empty());

    // Split output's continuation files go with their file.
    folder.File(L"a.mpg.part1", 10);
    folder.File(L"a.mpg.part2", 10);
    DeleteConvertedFile((folder.path + L"a.mpg").c_str());
    EXPECT_FALSE(folder.Has(L"a.mpg"));
    EXPECT_FALSE(folder.Has(L"a.mpg.part1"));
    EXPECT_FALSE(folder.Has(L"a.mpg.part2"));
    EXPECT_TRUE(folder.Has(L"c.mpg"));
}

// The walk names every file a DVD-Video folder may hold, as printf would
// write them from their patterns, in its order; it ends where asked.
TEST(DvdFileWalk, NamesEachFileOfTheFolderInItsOrder)
{
    std::vector<std::wstring> expected = {L"video_ts.ifo", L"video_ts.bup", L"video_ts.vob"};
    // The names are ASCII: printf's narrow form, widened.
    char name[32];
    auto add = [&](const char* pattern, int n, int m) {
        std::snprintf(name, sizeof name, pattern, n, m);
        expected.push_back(std::wstring(name, name + std::strlen(name)));
    };
    for (int n = 1; n <= 100; ++n) {
        add("vts_%02d_0.ifo", n, 0);
        add("vts_%02d_0.vob", n, 0);
        for (int m = 1; m <= 100; ++m)
            add("vts_%02d_%d.vob", n, m);
        add("vts_%02d_0.dat", n, 0);
        for (int m = 1; m <= 100; ++m)
            add("vts_%02d_%d.dat", n, m);
        expected.push_back(L"video_ts.dat");
        add("vts_%02d_0.bup", n, 0);
    }
    std::vector<std::wstring> walked;
    EXPECT_FALSE(WalkDvdFileNames([&](const std::wstring& name) {
        walked.push_back(name);
        return false;
    }));
    EXPECT_EQ(walked, expected);

    walked.clear();
    EXPECT_TRUE(WalkDvdFileNames([&](const std::wstring& name) {
        walked.push_back(name);
        return name == L"vts_02_1.vob";
    }));
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked.size(), 3u + 205u + 3u);
}
