// The names the encoder is handed for sources whose own names leave the ANSI
// code page: each way (short name, hard link, copy) names the same bytes, is
// ANSI-safe, is made once per source, and the links and copies go away; so
// does a name for a path too long for the encoder's path fields.
#include "core/EncoderPathAliases.h"

#include <gtest/gtest.h>

#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

const wchar_t* const kForeignNames[] = {
    L"\u65e5\u672c\u8a9e\u306e\u52d5\u753b.mp4",                     // Japanese
    L"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440.avi",  // Cyrillic
    L"party \U0001F389 clip.mkv",                                    // an emoji (a surrogate pair)
};

// With UTF-8 as the ANSI code page every name is safe and no alias is made.
#define SKIP_WHEN_EVERY_NAME_IS_SAFE() \
    if (GetACP() == CP_UTF8)           \
    GTEST_SKIP() << "the ANSI code page is UTF-8"

class EncoderPathAliasesTest : public ::testing::Test {
protected:
    std::wstring MakeSource(const wchar_t* name, const std::string& bytes)
    {
        const std::wstring path = sources + name;
        WriteBytes(path, bytes);
        return path;
    }
    TempFolder sources;
    TempFolder temp;
};

TEST(EncoderPathAliasesSafety, OnlyNamesThatSurviveTheCodePageAreSafe)
{
    SKIP_WHEN_EVERY_NAME_IS_SAFE();
    EXPECT_TRUE(IsAnsiSafePath(L"C:\\videos\\holiday 2024.mp4"));
    EXPECT_TRUE(IsAnsiSafePath(L""));
    for (const wchar_t* name : kForeignNames)
        EXPECT_FALSE(IsAnsiSafePath(CString(L"C:\\videos\\") + name)) << Narrow(name);
}

TEST_F(EncoderPathAliasesTest, AnAnsiSafePathIsHandedOverAsItIs)
{
    const std::wstring path = MakeSource(L"plain.mp4", "data");
    EncoderPathAliases aliases(temp.Path().c_str());
    EXPECT_STREQ(path.c_str(), aliases.PathForEncoder(path.c_str()));
    EXPECT_TRUE(aliases.MadeFiles().empty());
}

// Every way, alone and all together: the name is ANSI-safe, opens the same
// bytes, is given again for the same source, and what was made in the temp
// folder is gone after RemoveAll while the source stays.
TEST_F(EncoderPathAliasesTest, EachWayNamesTheSameFileAndLeavesNothingBehind)
{
    SKIP_WHEN_EVERY_NAME_IS_SAFE();
    const unsigned ways[] = {EncoderPathAliases::kAllWays, EncoderPathAliases::kHardLink, EncoderPathAliases::kCopy};
    for (unsigned way : ways) {
        EncoderPathAliases aliases(temp.Path().c_str(), way);
        int n = 0;
        for (const wchar_t* name : kForeignNames) {
            SCOPED_TRACE(Narrow(name) + " way " + std::to_string(way));
            const std::string bytes = "source " + std::to_string(way) + "." + std::to_string(++n);
            const std::wstring source = MakeSource(name, bytes);
            CString error;
            const CString given = aliases.PathForEncoder(source.c_str(), &error);
            ASSERT_FALSE(given.IsEmpty()) << Narrow(static_cast<const wchar_t*>(error));
            EXPECT_TRUE(IsAnsiSafePath(given)) << Narrow(static_cast<const wchar_t*>(given));
            EXPECT_EQ(bytes, ReadBytes(static_cast<const wchar_t*>(given)));
            EXPECT_STREQ(given, aliases.PathForEncoder(source.c_str()));
            if (way != EncoderPathAliases::kAllWays) {
                EXPECT_EQ(0, given.Find(temp.Path().c_str())) << Narrow(static_cast<const wchar_t*>(given));
            }
        }
        if (way != EncoderPathAliases::kAllWays) {
            EXPECT_EQ(3u, aliases.MadeFiles().size());
        }
        const std::vector<CString> made = aliases.MadeFiles();
        aliases.RemoveAll();
        for (const CString& file : made)
            EXPECT_FALSE(FileExists(static_cast<const wchar_t*>(file))) << Narrow(static_cast<const wchar_t*>(file));
        for (const wchar_t* name : kForeignNames)
            EXPECT_TRUE(FileExists(sources + name));
    }
}

// A path longer than the commands' path fields (here past MAX_PATH, as deep
// folders make it) is handed over as a name that fits, whatever the code page.
TEST_F(EncoderPathAliasesTest, APathTooLongForTheEncoderIsHandedOverAsAShorterNameOfTheSameFile)
{
    const std::wstring source = MakeDeepPath(sources.Path(), L"holiday clip.mp4");
    ASSERT_GT(source.size(), static_cast<size_t>(MAX_PATH));
    WriteBytes(static_cast<const wchar_t*>(ExtendedLengthPath(source.c_str())), "long");
    EXPECT_FALSE(IsEncoderSafePath(source.c_str()));

    const unsigned ways[] = {EncoderPathAliases::kAllWays, EncoderPathAliases::kHardLink, EncoderPathAliases::kCopy};
    for (unsigned way : ways) {
        SCOPED_TRACE("way " + std::to_string(way));
        EncoderPathAliases aliases(temp.Path().c_str(), way);
        CString error;
        const CString given = aliases.PathForEncoder(source.c_str(), &error);
        ASSERT_FALSE(given.IsEmpty()) << Narrow(static_cast<const wchar_t*>(error));
        EXPECT_TRUE(IsEncoderSafePath(given)) << Narrow(static_cast<const wchar_t*>(given));
        EXPECT_LE(given.GetLength(), kEncoderPathMax);
        EXPECT_EQ("long", ReadBytes(static_cast<const wchar_t*>(given)));
        const std::vector<CString> made = aliases.MadeFiles();
        aliases.RemoveAll();
        for (const CString& file : made)
            EXPECT_FALSE(FileExists(static_cast<const wchar_t*>(file)));
    }
    EXPECT_EQ("long", ReadBytes(static_cast<const wchar_t*>(ExtendedLengthPath(source.c_str()))));
}

// A path past MAX_PATH written less tidily than the system hands it out (a
// doubled separator, a "/", a "." folder) names the same file.
TEST_F(EncoderPathAliasesTest, ALongPathWrittenUntidilyNamesTheSameFile)
{
    const std::wstring source = MakeDeepPath(sources.Path(), L"holiday clip.mp4");
    WriteBytes(static_cast<const wchar_t*>(ExtendedLengthPath(source.c_str())), "long");
    const size_t last = source.rfind(L'\\');
    const std::wstring folder = source.substr(0, last), name = source.substr(last + 1);
    for (const std::wstring& untidy : {folder + L"\\\\" + name, folder + L"/" + name, folder + L"\\.\\" + name,
                                       folder + L"\\..\\" + folder.substr(folder.rfind(L'\\') + 1) + L"\\" + name}) {
        SCOPED_TRACE(Narrow(untidy));
        ASSERT_GT(untidy.size(), static_cast<size_t>(MAX_PATH));
        EXPECT_EQ("long", ReadBytes(static_cast<const wchar_t*>(ExtendedLengthPath(untidy.c_str()))));
        EncoderPathAliases aliases(temp.Path().c_str());
        CString error;
        const CString given = aliases.PathForEncoder(untidy.c_str(), &error);
        ASSERT_FALSE(given.IsEmpty()) << Narrow(static_cast<const wchar_t*>(error));
        EXPECT_EQ("long", ReadBytes(static_cast<const wchar_t*>(given)));
    }
}

TEST_F(EncoderPathAliasesTest, TheDestructorRemovesWhatARunLeft)
{
    SKIP_WHEN_EVERY_NAME_IS_SAFE();
    const std::wstring source = MakeSource(kForeignNames[0], "bytes");
    CString made;
    {
        EncoderPathAliases aliases(temp.Path().c_str(), EncoderPathAliases::kCopy);
        made = aliases.PathForEncoder(source.c_str());
        ASSERT_TRUE(FileExists(static_cast<const wchar_t*>(made)));
    }
    EXPECT_FALSE(FileExists(static_cast<const wchar_t*>(made)));
}

TEST_F(EncoderPathAliasesTest, NoNameIsGivenForAMissingFileOrIntoAForeignTempFolder)
{
    SKIP_WHEN_EVERY_NAME_IS_SAFE();
    EncoderPathAliases aliases(temp.Path().c_str());
    CString error;
    EXPECT_TRUE(aliases.PathForEncoder((sources + kForeignNames[0]).c_str(), &error).IsEmpty());
    EXPECT_NE(-1, error.Find(L"cannot be found"));

    // Links and copies only: a temp folder whose own name leaves the code
    // page cannot hold a name the encoder could open.
    const std::wstring foreignTemp = temp + kForeignNames[1] + L"\\";
    MakeFolder(foreignTemp);
    EncoderPathAliases inForeign(foreignTemp.c_str(), EncoderPathAliases::kHardLink | EncoderPathAliases::kCopy);
    const std::wstring source = MakeSource(kForeignNames[0], "bytes");
    error.Empty();
    EXPECT_TRUE(inForeign.PathForEncoder(source.c_str(), &error).IsEmpty());
    EXPECT_NE(-1, error.Find(L"temp folder")) << Narrow(static_cast<const wchar_t*>(error));
    EXPECT_TRUE(inForeign.MadeFiles().empty());
}

}  // namespace
