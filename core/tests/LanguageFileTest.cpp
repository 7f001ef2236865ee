// Language-file lookups: line breaks, fallbacks, switching files.
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

// Runs the language lookups against real files in a temporary folder. SetUp makes the language
// folder, points the program's own folder at its parent through SetExeFolderOverride and names
// Test.ini as the current file; each test then writes its files and asks. The override and
// g_szLanguageFile are shared by the whole program, so TearDown puts both back for the tests that
// follow. A file written between two lookups is seen by the second one, unless an IniReadScope
// holds the earlier read.
class LanguageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before WriteLanguage puts a file in it.
        MakeFolder(m_folder + L"language");
        SetExeFolderOverride(m_folder.Path().c_str());
        wcscpy(g_szLanguageFile, L"Test.ini");
    }
    void TearDown() override
    {
        // m_folder lives until the fixture is destroyed, after this call, so the override never
        // outlasts the folder it points to.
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
    // The doubled backslash puts a backslash and an n into the file, while \r\n are its real line
    // ends. Key 4010 stands in both sections with the same text, so the lookups can be compared on
    // equal input.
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
    // 4011 shows that every break in a value is turned, not just the first, and 4012 that a break
    // at the very end is kept.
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
    // Asked before a file is written, so here the whole file is missing.
    EXPECT_STREQ(L"This file cannot be found:", GetLanguageString(5008, L"This file cannot be found:"));
    WriteLanguage(L"Test.ini", L"[MainDialog]\r\n7036=Bereit\r\n7037=\r\n");
    EXPECT_STREQ(L"Bereit", GetLanguageSectionString(L"MainDialog", 7036, L"Ready"));
    // Key 7038 is missing from a section that exists; the next line asks for a key that exists,
    // but under a section that does not.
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
    // Changing the global name is all it takes: no reload is called, so a lookup has to go by the
    // name as it stands at that moment.
    wcscpy(g_szLanguageFile, L"deutsch.ini");
    EXPECT_STREQ(L"Gut \u00fcbernommen", GetLanguageString(4000, L"x"));
}

TEST_F(LanguageFile, Utf8FilesWithOrWithoutTheirMarkReadLikeUtf16Ones)
{
    // The Caption line has blanks around its equals sign, which are dropped, and quotes, which go
    // too but protect the blanks inside them. It is asked for as "caption", so key names match
    // without regard to case.
    const std::wstring text =
        L"[StringTable]\r\n4000=Fichier cr\u00e9\u00e9\\nT\u00e2che \u5b8c\u4e86\r\n"
        L"[MainDialog]\r\nCaption = \"  Entr\u00e9e  \"\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The bytes FF FE mark little-endian UTF-16. wchar_t has two bytes on Windows, so the string's
    // memory can follow as it is.
    std::string utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    const Case cases[] = {
        {"UTF-8", Narrow(text)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Narrow(text)},
        {"UTF-16", utf16},
    };
    for (const Case& c : cases) {
        // Each round overwrites the same file, so an answer kept from the round before would hide
        // a failure.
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
        // 4001 was not asked for before the file was rewritten, yet its old value comes back: the
        // first question took in the whole file, not one key.
        EXPECT_STREQ(L"Two", GetLanguageString(4001, L"x"));
        {
            // An inner scope shares the read of the outer one, and its end does not drop that
            // read; otherwise this lookup or the one after the block would give "Changed".
            IniReadScope inner;
            EXPECT_STREQ(L"One", GetLanguageString(4000, L"x"));
        }
        EXPECT_STREQ(L"One", GetLanguageString(4000, L"x"));
        // Another file is read at its own first question.
        wcscpy(g_szLanguageFile, L"deutsch.ini");
        EXPECT_STREQ(L"Eins", GetLanguageString(4000, L"x"));
        // Names the rewritten file again for the lookups that follow the scope.
        wcscpy(g_szLanguageFile, L"Test.ini");
    }
    EXPECT_STREQ(L"Changed", GetLanguageString(4000, L"x"));
    // The new text has no 4001, so the default shows that nothing of the old read is left.
    EXPECT_STREQ(L"x", GetLanguageString(4001, L"x"));
}

TEST_F(LanguageFile, NumbersAreWrittenWithTheDecimalSeparatorOfTheLanguage)
{
    struct Case {
        const char* what;
        const wchar_t* file;  // the language file's text; null: no file
        wchar_t separator;
    };
    const Case cases[] = {
        {"no file", nullptr, L'.'},
        {"no [Language] section", L"[StringTable]\r\n4000=OK\r\n", L'.'},
        {"a comma", L"[Language]\r\nDecimalSeparator=,\r\n", L','},
        {"a point", L"[Language]\r\nDecimalSeparator=.\r\n", L'.'},
        {"a longer value: its first character", L"[Language]\r\nDecimalSeparator=\u066b x\r\n", L'\u066b'},
        // A separator that would make a number read as another one is not taken.
        {"a digit", L"[Language]\r\nDecimalSeparator=5\r\n", L'.'},
        {"a minus", L"[Language]\r\nDecimalSeparator=-\r\n", L'.'},
        {"a blank", L"[Language]\r\nDecimalSeparator=\" \"\r\n", L'.'},
        {"empty", L"[Language]\r\nDecimalSeparator=\r\n", L'.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the round before wrote. For the "no file" case this is what matters; a
        // failure because there is no file yet does no harm.
        DeleteFileW((m_folder + L"language\\Test.ini").c_str());
        if (c.file != nullptr)
            WriteLanguage(L"Test.ini", c.file, true);
        EXPECT_EQ(c.separator, GetDecimalSeparator());
        const std::wstring s(1, c.separator);
        EXPECT_EQ(L"0" + s + L"43", std::wstring(FormatDecimal(0.4321, 2)));
        // 4482.625 would be a tie between .62 and .63; the small extra amount makes rounding up
        // the one right result.
        EXPECT_EQ(L"4482" + s + L"63", std::wstring(FormatDecimal(4482.625001, 2)));
        EXPECT_EQ(L"-1" + s + L"5", std::wstring(FormatDecimal(-1.5, 1)));
        // With no decimals the separator goes as well, and a negative count is treated as zero.
        EXPECT_EQ(L"7", std::wstring(FormatDecimal(7.2, 0)));
        EXPECT_EQ(L"7", std::wstring(FormatDecimal(7.2, -3)));
        // Nine decimals are asked for and six come back: the count is capped there.
        EXPECT_EQ(L"1" + s + L"000000", std::wstring(FormatDecimal(1, 9)));
        // A number as the encoder or the log writes it; anything else stays.
        EXPECT_EQ(L"20" + s + L"00", std::wstring(ShownDecimal(L"20.00")));
        EXPECT_EQ(L"-0" + s + L"5", std::wstring(ShownDecimal(L"-0.5")));
        for (const wchar_t* other : {L"1290240", L"4.1.6", L"00:00:20.000", L".5", L"5.", L"-", L"", L"1.5 s", L"a.b",
                                     L"clip.2", L"--1.5", L"1..5"}) {
            EXPECT_EQ(std::wstring(other), std::wstring(ShownDecimal(other))) << Narrow(other);
        }
    }
}

TEST_F(LanguageFile, ValuesAreCutAt511Characters)
{
    const std::wstring longValue(700, L'v');
    WriteLanguage(L"Test.ini", L"[StringTable]\r\n4000=" + longValue + L"\r\n");
    EXPECT_EQ(511, GetLanguageString(4000, L"x").GetLength());
    EXPECT_EQ(511, GetLanguageValue(L"StringTable", L"4000", L"x").GetLength());
    // Key 4001 is not in the file, so the 600 characters are the caller's default, which is cut to
    // the same length as a value that was read.
    EXPECT_EQ(511, GetLanguageString(4001, CString(std::wstring(600, L'd').c_str())).GetLength());
}

}  // namespace
