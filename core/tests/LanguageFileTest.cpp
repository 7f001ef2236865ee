// Language-file lookups: line breaks, fallbacks, switching files.
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

class LanguageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolder(m_folder + L"language");
        SetExeFolderOverride(m_folder.Path().c_str());
        wcscpy(g_szLanguageFile, L"Test.ini");
    }
    void TearDown() override
    {
        SetExeFolderOverride(nullptr);
        wcscpy(g_szLanguageFile, L"English.ini");
    }
    void WriteLanguage(const wchar_t* name, const std::wstring& text, bool utf16 = false)
    {
        const std::wstring path = m_folder + L"language\\" + name;
        if (utf16)
            WriteUtf16(path, text);
        else
            WriteAnsi(path, text);
    }

    TempFolder m_folder;
};

TEST_F(LanguageFile, StringTableTurnsEachBackslashNIntoALineFeed)
{
    WriteLanguage(L"Test.ini",
                  L"[StringTable]\r\n"
                  L"4010=Line one\\nLine two\r\n"
                  L"4011=a\\nb\\nc\\nd\r\n"
                  L"4012=ends with a break\\n\r\n"
                  L"4013=no break\r\n"
                  L"[Other]\r\n"
                  L"4010=Line one\\nLine two\r\n"
                  L"Caption=keep\\nit\r\n");
    struct Case {
        int id;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {4010, L"Line one\nLine two"},
        {4011, L"a\nb\nc\nd"},
        {4012, L"ends with a break\n"},
        {4013, L"no break"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, GetLanguageString(c.id, L"default")) << c.id;
    // The other two lookups return the value as read.
    EXPECT_STREQ(L"Line one\\nLine two", GetLanguageSectionString(L"Other", 4010, L"x"));
    EXPECT_STREQ(L"keep\\nit", GetLanguageValue(L"Other", L"Caption", L"x"));
    // A missing key falls back to the default, which gets the same line breaks.
    EXPECT_STREQ(L"first\nsecond", GetLanguageString(9999, L"first\\nsecond"));
}

TEST_F(LanguageFile, MissingFileSectionOrKeyGivesTheCallersText)
{
    EXPECT_STREQ(L"Could not find file", GetLanguageString(5008, L"Could not find file"));
    WriteLanguage(L"Test.ini", L"[MainDialog]\r\n7036=Bereit\r\n7037=\r\n");
    EXPECT_STREQ(L"Bereit", GetLanguageSectionString(L"MainDialog", 7036, L"Ready"));
    EXPECT_STREQ(L"Stopped", GetLanguageSectionString(L"MainDialog", 7038, L"Stopped"));
    EXPECT_STREQ(L"Ready", GetLanguageSectionString(L"Movie Editor", 7036, L"Ready"));
    EXPECT_STREQ(L"Movie Editor", GetLanguageValue(L"Movie Editor", L"Caption", L"Movie Editor"));
    // A key that is present but empty is an empty text, not the default.
    EXPECT_STREQ(L"", GetLanguageSectionString(L"MainDialog", 7037, L"Completed"));
}

TEST_F(LanguageFile, ReadsUtf16FilesAndFollowsTheCurrentFileName)
{
    WriteLanguage(L"Test.ini", L"[StringTable]\r\n4000=OK\r\n");
    WriteLanguage(L"deutsch.ini", L"[StringTable]\r\n4000=Gut \u00fcbernommen\r\n", true);
    EXPECT_STREQ(L"OK", GetLanguageString(4000, L"x"));
    wcscpy(g_szLanguageFile, L"deutsch.ini");
    EXPECT_STREQ(L"Gut \u00fcbernommen", GetLanguageString(4000, L"x"));
}

TEST_F(LanguageFile, Utf8FilesWithOrWithoutTheirMarkReadLikeUtf16Ones)
{
    const std::wstring text =
        L"[StringTable]\r\n4000=Fichier cr\u00e9\u00e9\\nT\u00e2che \u5b8c\u4e86\r\n"
        L"[MainDialog]\r\nCaption = \"  Entr\u00e9e  \"\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    const Case cases[] = {
        {"UTF-8", Narrow(text)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Narrow(text)},
        {"UTF-16", utf16},
    };
    for (const Case& c : cases) {
        WriteBytes(m_folder + L"language\\Test.ini", c.bytes);
        EXPECT_STREQ(L"Fichier cr\u00e9\u00e9\nT\u00e2che \u5b8c\u4e86", GetLanguageString(4000, L"x")) << c.name;
        EXPECT_STREQ(L"  Entr\u00e9e  ", GetLanguageValue(L"MainDialog", L"caption", L"x")) << c.name;
    }
}

TEST_F(LanguageFile, AReadScopeAnswersFromOneReadAndTheNextReadsAgain)
{
    WriteLanguage(L"Test.ini", L"[StringTable]\r\n4000=One\r\n4001=Two\r\n");
    WriteLanguage(L"deutsch.ini", L"[StringTable]\r\n4000=Eins\r\n");
    {
        IniReadScope scope;
        EXPECT_STREQ(L"One", GetLanguageString(4000, L"x"));
        WriteLanguage(L"Test.ini", L"[StringTable]\r\n4000=Changed\r\n");
        EXPECT_STREQ(L"Two", GetLanguageString(4001, L"x"));
        {
            IniReadScope inner;
            EXPECT_STREQ(L"One", GetLanguageString(4000, L"x"));
        }
        EXPECT_STREQ(L"One", GetLanguageString(4000, L"x"));
        // Another file is read at its own first question.
        wcscpy(g_szLanguageFile, L"deutsch.ini");
        EXPECT_STREQ(L"Eins", GetLanguageString(4000, L"x"));
        wcscpy(g_szLanguageFile, L"Test.ini");
    }
    EXPECT_STREQ(L"Changed", GetLanguageString(4000, L"x"));
    EXPECT_STREQ(L"x", GetLanguageString(4001, L"x"));
}

TEST_F(LanguageFile, ValuesAreCutAt511Characters)
{
    const std::wstring longValue(700, L'v');
    WriteLanguage(L"Test.ini", L"[StringTable]\r\n4000=" + longValue + L"\r\n");
    EXPECT_EQ(511, GetLanguageString(4000, L"x").GetLength());
    EXPECT_EQ(511, GetLanguageValue(L"StringTable", L"4000", L"x").GetLength());
    EXPECT_EQ(511, GetLanguageString(4001, CString(std::wstring(600, L'd').c_str())).GetLength());
}

}  // namespace
