// The file-tree helpers and text conversion the settings rely on.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "core/AppSettings.h"
#include "core/TimeFormat.h"
#include "core/Utility.h"
#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

TEST(Utility, ExeFolderEndsWithABackslashAndCanBeOverridden)
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    const std::wstring real = folder;
    // Stops the test here when the folder is empty, since back() needs at least one character.
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(L'\\', real.back());
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(NULL, module, MAX_PATH);
    // Position 0 means the folder is a prefix of the running program's full path.
    EXPECT_EQ(0, std::wstring(module).find(real));

    // Given without a trailing backslash, to show that GetExeFolder adds it.
    SetExeFolderOverride(L"C:\\somewhere");
    GetExeFolder(folder);
    EXPECT_STREQ(L"C:\\somewhere\\", folder);
    // The override outlasts the call that set it, so it is cleared here; the log folder test below
    // reads the same exe folder.
    SetExeFolderOverride(nullptr);
    GetExeFolder(folder);
    EXPECT_EQ(real, folder);
}

TEST(Utility, CreateDirectoryTreeMakesMissingParentsAndKeepsTheCurrentFolder)
{
    TempFolder root;
    // The current folder belongs to the whole process, so it is compared before and after in case
    // the helper moves through the tree to make it.
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    EXPECT_NE(0, CreateDirectoryTree((root + L"a\\b\\c\\").c_str()));
    EXPECT_TRUE(FileExists(root + L"a\\b\\c"));
    EXPECT_NE(0, CreateDirectoryTree((root + L"a\\b").c_str()));  // exists already
    wchar_t after[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_STREQ(before, after);
    // A file in the way, or nothing at all to make, fails.
    WriteAnsi(root + L"file", L"x");
    EXPECT_EQ(0, CreateDirectoryTree((root + L"file\\sub").c_str()));
    EXPECT_EQ(0, CreateDirectoryTree(L""));
}

TEST(Utility, DeleteDirectroyEmptiesTheTreeButKeepsItsFolders)
{
    TempFolder root;
    MakeFolder(root + L"t");
    MakeFolder(root + L"t\\sub");
    MakeFolder(root + L"t\\sub\\deeper");
    WriteAnsi(root + L"t\\one.txt", L"1");
    WriteAnsi(root + L"t\\sub\\two.txt", L"2");
    WriteAnsi(root + L"t\\sub\\deeper\\three.txt", L"3");
    // The result is 1 here and also for the missing folder below, so it does not tell whether
    // anything was deleted.
    EXPECT_EQ(1, DeleteDirectroy((root + L"t\\").c_str()));  // a trailing backslash is tolerated
    EXPECT_FALSE(FileExists(root + L"t\\one.txt"));
    EXPECT_FALSE(FileExists(root + L"t\\sub\\two.txt"));
    EXPECT_FALSE(FileExists(root + L"t\\sub\\deeper\\three.txt"));
    EXPECT_TRUE(FileExists(root + L"t\\sub\\deeper"));
    EXPECT_EQ(1, DeleteDirectroy((root + L"missing").c_str()));
}

TEST(Utility, DeleteDirectroyDoesNotFollowLinksOutOfTheTree)
{
    TempFolder root;
    MakeFolder(root + L"t");
    MakeFolder(root + L"outside");
    WriteAnsi(root + L"outside\\keep.txt", L"k");
    // Making a link can need a privilege or a file system that supports it, so a refusal skips the
    // test instead of failing it.
    if (!CreateSymbolicLinkW((root + L"t\\link").c_str(), (root + L"outside").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "this system makes no directory links";
    // GetFileAttributesW describes the link itself and not its target, which is how the reparse
    // flag can be seen.
    const DWORD attributes = GetFileAttributesW((root + L"t\\link").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the link is not seen as a reparse point here";
    DeleteDirectroy((root + L"t").c_str());
    EXPECT_TRUE(FileExists(root + L"outside\\keep.txt"));
    // Removes the link and leaves its target alone, before the destructor of `root` deletes the
    // tree.
    RemoveDirectoryW((root + L"t\\link").c_str());
}

TEST(Utility, WideTextBecomesAnsiText)
{
    EXPECT_STREQ("", VelmWideCharToMultiByte(L""));
    EXPECT_STREQ("C:\\Movies\\clip 1.avi", VelmWideCharToMultiByte(L"C:\\Movies\\clip 1.avi"));
    // A character the code page lacks becomes its default character.
    const CStringA converted = VelmWideCharToMultiByte(L"a\u4e2db");
    EXPECT_EQ('a', converted[0]);
    EXPECT_EQ('b', converted[converted.GetLength() - 1]);
    // One UTF-16 unit between the two letters may turn into one or two bytes, so the whole is at
    // most four.
    EXPECT_LE(converted.GetLength(), 4);
}

TEST(Utility, TheFontsFolderIsFound)
{
    const CString fonts = GetSpecialFolderText(L"Fonts", CSIDL_FONTS);
    ASSERT_FALSE(fonts.IsEmpty());
    EXPECT_TRUE(FileExists((LPCWSTR)fonts));
}

TEST(Utility, TimeCodesAndFileNames)
{
    struct {
        int seconds;
        const wchar_t* code;
    } const codes[] = {{0, L"000000"}, {3725, L"010205"}, {359999, L"995959"}, {360000, L"1000000"}};
    for (const auto& c : codes)
        EXPECT_STREQ(c.code, FormatTimeCode(c.seconds)) << c.seconds;
    EXPECT_STREQ(L"000105//010000", FormatTimeRange(65, 3600));

    EXPECT_STREQ(L"b.mp4", GetFileNameFromPath(L"C:\\a\\b.mp4"));
    EXPECT_STREQ(L"b.mp4", GetFileNameFromPath(L"b.mp4"));
    // A path that ends in a backslash has no file name, and the result is empty text, not the last
    // folder.
    EXPECT_STREQ(L"", GetFileNameFromPath(L"C:\\a\\"));

    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    EXPECT_EQ(std::wstring(folder) + L"log\\", std::wstring(GetExeLogFolder()));
}

TEST(Utility, UniqueTempImageNameTakesTheFirstFreeNumberAndFixesTheFolder)
{
    TempFolder root;
    std::wstring folder = root + L"out";
    MakeFolder(folder);
    // The output folder is a global setting that the call under test changes in place, so a copy
    // is kept and put back at the end. The checks in between are EXPECTs, which let a failing test
    // still reach that line.
    const std::wstring saved = g_AppSettings.szOutputFolder;
    wcscpy(g_AppSettings.szOutputFolder, folder.c_str());
    EXPECT_EQ(folder + L"\\Temp_image_0.Data", std::wstring(GetUniqueTempImageName()));
    EXPECT_EQ(folder + L"\\", std::wstring(g_AppSettings.szOutputFolder));
    // Takes number 0, so the next call has to move on to 1.
    WriteAnsi(folder + L"\\Temp_image_0.Data", L"x");
    EXPECT_EQ(folder + L"\\Temp_image_1.Data", std::wstring(GetUniqueTempImageName()));
    wcscpy(g_AppSettings.szOutputFolder, saved.c_str());
}

// Folders up to the longest that a path holds are written in, though the
// check's own file name takes the path past MAX_PATH.
TEST(Utility, TheWriteCheckTakesFoldersUpToTheLongestPath)
{
    TempFolder root;
    // Keeps the subtraction below from wrapping: with a root under 200 characters, even length 226
    // leaves at least 26 for the folder's name.
    ASSERT_LT(root.Path().size(), 200u);
    for (size_t length : {root.Path().size() + 10, size_t(226), size_t(227), size_t(240), size_t(259)}) {
        SCOPED_TRACE(length);
        // A folder of exactly `length` characters with its backslash.
        const std::wstring folder = root.Path() + std::wstring(length - root.Path().size() - 1, L'f') + L"\\";
        ASSERT_EQ(length, folder.size());
        // The prefix lifts the length limit of CreateDirectoryW, which without it refuses folders
        // well short of 259 characters.
        MakeFolder(L"\\\\?\\" + folder);
        EXPECT_TRUE(CanWriteInFolder(folder.c_str()));
        // The same folder without its backslash must give the same answer.
        EXPECT_TRUE(CanWriteInFolder(folder.substr(0, folder.size() - 1).c_str()));
        // Removed by its prefixed path at the end of each round, so no long folder is left for the
        // destructor of `root`.
        RemoveDirectoryW((L"\\\\?\\" + folder.substr(0, folder.size() - 1)).c_str());
    }
    EXPECT_FALSE(CanWriteInFolder((root + L"missing\\").c_str()));
}

}  // namespace
