/*
 * Checks how CSplitPath cuts a path into drive, folder, name and extension, and what it holds for
 * empty, overlong and null paths.
 */
#include "shellctl/SplitPath.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplitPath, PartsOfTypicalAndOddPaths)
{
    // Separators stay with their part: the colon with the drive, the backslashes with the folder,
    // the dot with the extension. Only the last dot counts, so clip.part.thm splits into clip.part
    // and .thm.
    const struct {
        const wchar_t* path;
        const wchar_t* drive;
        const wchar_t* dir;
        const wchar_t* name;
        const wchar_t* ext;
    } cases[] = {
        {L"E:\\VIDEO\\a.mp4", L"E:", L"\\VIDEO\\", L"a", L".mp4"},
        {L"E:\\VIDEO\\clip.part.thm", L"E:", L"\\VIDEO\\", L"clip.part", L".thm"},
        {L"C:\\no extension", L"C:", L"\\", L"no extension", L""},
        {L"relative\\b.avi", L"", L"relative\\", L"b", L".avi"},
        {L"E:\\VIDEO\\", L"E:", L"\\VIDEO\\", L"", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        CSplitPath split(c.path);
        EXPECT_STREQ(split.GetPath(), c.path);
        EXPECT_STREQ(split.GetDrive(), c.drive) << c.path;
        EXPECT_STREQ(split.GetDir(), c.dir) << c.path;
        EXPECT_STREQ(split.GetFileName(), c.name) << c.path;
        EXPECT_STREQ(split.GetExtension(), c.ext) << c.path;
    }
}

TEST(SplitPath, OverlongPathsAndNullAreHeldSafely)
{
    const std::wstring longPath = L"C:\\" + std::wstring(400, L'x') + L".mp4";
    CSplitPath split(longPath.c_str());
    // The path has 3 + 400 + 4 = 407 characters and is cut to MAX_PATH less its terminator.
    EXPECT_EQ(split.GetPath().GetLength(), 259);
    CSplitPath none(nullptr);
    EXPECT_TRUE(none.GetPath().IsEmpty());
    EXPECT_TRUE(none.GetFileName().IsEmpty());
}
