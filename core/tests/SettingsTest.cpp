// The settings store: defaults, a round trip through Settings.ini, hostile
// files, and link.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "core/tests/LogCapture.h"
#include "core/tests/ProfileFixtures.h"
#include "core/tests/TestFiles.h"
#include "tests/support/msgbox.h"

using namespace coretest;

namespace {

// What the globals held when the first settings test began, before any test
// rebuilt the settings: the values static initialisation left.
struct StartValues {
    // Stays true once the first SetUp has copied the globals. Later tests skip the copy, because
    // by then the settings have been rebuilt and the globals no longer show what static
    // initialisation left.
    bool taken = false;
    std::wstring overlayText;
    float zoomX = 0;
    float zoomY = 0;
    std::wstring splitText0;
    std::wstring aspectText1;
};
StartValues g_startValues;

// Each test runs in a temporary folder that stands in for the program folder. SetUp fills it with
// profiles and a link.ini and then rebuilds the global settings. A test usually writes
// Settings.ini, calls LoadAppSettings and checks g_AppSettings, g_ProfileManager and the log.
// These are globals, so a test that loads twice must call Reset in between.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This has to come before the Reset at the end of SetUp: building AppSettings sets the
        // overlay globals again and would hide a value lost at program start.
        if (!g_startValues.taken) {
            g_startValues.taken = true;
            g_startValues.overlayText = (LPCWSTR)g_strDefaultOverlayText;
            g_startValues.zoomX = g_fZoomX;
            g_startValues.zoomY = g_fZoomY;
            g_startValues.splitText0 = (LPCWSTR)g_strSplitOptionTexts[0];
            g_startValues.aspectText1 = (LPCWSTR)g_strVideoAspectTexts[1];
        }
        // Must precede Reset, because the AppSettings constructor already works in the program
        // folder: it empties the temp folder there.
        SetExeFolderOverride(m_folder.Path().c_str());
        // A small profile set: ids 0, 1 (category C1) and 300 (C3).
        MakeFolder(m_folder + L"profile");
        // The position in this list is the category's number and the value is its first id. C1
        // starts at 0 and C3 at 300, so a profile numbered 0 in C3 gets id 300 + 0 = 300.
        WriteAnsi(m_folder + L"profile\\ProfileConfig.xml", CategoryXml({0, 0, 0, 300, 400, 500, 600, 700, 800, 900,
                                                                         1000, 1100, 1200, 1300, 1400, 1500, 1600, 0}));
        MakeFolder(m_folder + L"profile\\p");
        WriteAnsi(m_folder + L"profile\\p\\a.xml", ProfileXml(0, L"C1", L"zero"));
        WriteAnsi(m_folder + L"profile\\p\\b.xml", ProfileXml(1, L"C1", L"one"));
        WriteAnsi(m_folder + L"profile\\p\\c.xml", ProfileXml(0, L"C3", L"audio"));
        // Without this file LoadAppSettings shows a message box, which fails a test that did not
        // expect one.
        WriteAnsi(m_folder + L"link.ini", L"[Link]\r\nTitle=Movalto Test\r\nVersion=1.0.1\r\n");
        Reset();
    }
    void TearDown() override
    {
        // The rebuild comes while the override still holds, so the constructor empties the test's
        // temp folder. In the other order it would work on the temp folder of the real program
        // folder.
        Reset();
        SetExeFolderOverride(nullptr);
    }
    // The state of a fresh start of the program.
    static void Reset()
    {
        // Destroying and rebuilding in place keeps the address, so a reference to g_AppSettings
        // taken before a Reset still reads the new object. The object must be alive again
        // afterwards, since it is also destroyed at program exit.
        g_AppSettings.~AppSettings();
        new (&g_AppSettings) AppSettings();
        // The profiles and the language file name live outside AppSettings, so rebuilding that
        // object does not clear them.
        g_ProfileManager.RemoveAll();
        wcscpy(g_szLanguageFile, L"English.ini");
    }
    std::wstring SettingsPath() const { return m_folder + L"Settings.ini"; }

    // Declared first and so destroyed last: the folder is still there while the log capture and
    // the message box answers are taken down.
    TempFolder m_folder;
    testsupport::MessageBoxAnswers m_boxes;  // a box no test expects fails the test
    LogCapture m_log;
};

TEST_F(Settings, StaticInitialisationLeavesEveryGlobalSet)
{
    // The settings object is built during static initialisation and sets the
    // overlay globals; none of them may be lost to a later constructor.
    ASSERT_TRUE(g_startValues.taken);
    // Compares the copies and not the globals, which SetUp has just set anew by rebuilding the
    // settings.
    EXPECT_EQ(L"Double", g_startValues.overlayText);
    EXPECT_FLOAT_EQ(1.0f, g_startValues.zoomX);
    EXPECT_FLOAT_EQ(1.0f, g_startValues.zoomY);
    EXPECT_EQ(L"Infinite", g_startValues.splitText0);
    EXPECT_EQ(L"Zoom To Full Screen", g_startValues.aspectText1);
}

TEST_F(Settings, AMissingFileLeavesTheDefaults)
{
    // No Settings.ini has been written at this point, so the values below come from the
    // constructor, link.ini and the profile set.
    LoadAppSettings();
    const AppSettings& s = g_AppSettings;
    EXPECT_STREQ(L"C:\\Movalto\\", s.szOutputFolder);
    EXPECT_STREQ(L"C:\\Movalto\\DVD", s.szDVDFolder);  // rebuilt, without the constructor's backslash
    EXPECT_STREQ(L"Movalto Test", s.szTitle);
    EXPECT_STREQ(L"Movalto", s.szBurnLabel);
    EXPECT_STREQ(L"Velm Inc.", s.szID3Author);
    EXPECT_STREQ(L"Pop", s.szID3Genre);
    // The index and the text must name the same genre: 13 is Pop in the ID3v1 list.
    EXPECT_EQ(13, s.nID3GenreIndex);
    EXPECT_EQ(1, s.bDisableScreenSaver);
    EXPECT_EQ(1, s.bUpdateDue);
    EXPECT_EQ(-1, s.nBurnSpeed);
    // One task and one thread per processor, inside the offered ranges.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const int processors = static_cast<int>(system.dwNumberOfProcessors);
    // The offered ranges are 1 to 20 tasks and 1 to 8 threads. A machine with 16 processors
    // therefore gets 16 tasks but only 8 threads.
    EXPECT_EQ(std::min(std::max(processors, AppSettings::kMinTasks), AppSettings::kMaxTasks), s.nMultiTask);
    EXPECT_EQ(std::min(std::max(processors, AppSettings::kMinThreads), AppSettings::kMaxThreads), s.nMultiThread);
    EXPECT_STREQ(L"English.ini", g_szLanguageFile);
    EXPECT_EQ(0, g_ProfileManager.GetCurrentProfileId());
    EXPECT_EQ(3, g_ProfileManager.GetProfileCount());
    // -1 marks an empty slot of the recent list.
    EXPECT_EQ(-1, g_ProfileManager.GetRecentId(0));
    EXPECT_EQ(0u, m_boxes.Count());
    EXPECT_STREQ(L"Double", g_strDefaultOverlayText);
    EXPECT_FLOAT_EQ(1.0f, g_fZoomX);
    // Find gives -1 when the text is absent, so this accepts any folder in front of the log's
    // relative path.
    EXPECT_NE(-1, g_AppSettings.strLogFile.Find(L"Log\\VelmLog.txt"));
    EXPECT_STREQ((m_folder.Path() + L"temp\\").c_str(), g_AppSettings.strTempFolder);
}

TEST_F(Settings, EveryKeySurvivesASaveAndALoad)
{
    AppSettings& s = g_AppSettings;
    // Loading first starts from a complete state, profiles included. The values set next differ
    // from the known defaults, such as genre index 8 against 13 or screen saver flag 0 against 1,
    // so a key that is not saved shows up as its default.
    LoadAppSettings();
    s.bShutdownComputer = 1;
    // The accents and Japanese characters do not fit together in one ANSI code page, so they
    // survive only if the file is written and read as Unicode.
    wcscpy(s.szOutputFolder, L"D:\\V\u00eddeo \u65e5\u672c\\");
    s.bPreviewQualityInfo = 0;
    s.bDisableScreenSaver = 0;
    s.tLastUpdateCheck = _time64(nullptr);
    // Only the settings field is set here. That the manager reports 300 after the reload shows
    // that the load hands the id on to it.
    s.nProfileIndex = 300;
    s.bCombine = 1;
    s.bBurnToDVD = 1;
    wcscpy(s.szBurnLabel, L"Holiday \u00c4rger");
    s.nSplitOption = 3;
    s.nVideoAspect = 1;
    s.bDeinterlace = 1;
    s.nMultiTask = 7;
    s.nMultiThread = 5;
    wcscpy(s.szID3Author, L"Author \u00df");
    wcscpy(s.szID3Album, L"Album");
    wcscpy(s.szID3Genre, L"Jazz");
    s.nID3GenreIndex = 8;
    wcscpy(s.szID3Year, L"1999");
    // The semicolon and the second equals sign belong to the value. A reader that cut at either
    // would return a shorter comment.
    wcscpy(s.szID3Comment, L"A comment; with = signs");
    wcscpy(s.szID3Track, L"12");
    // Gaps and ids without a loaded profile, such as 57 and 9, are mixed in on purpose: the slots
    // must come back unchanged and in place, neither closed up nor filtered.
    const int recent[] = {300, 1, 0, -1, 57, -1, -1, 2, -1, 9};
    for (int slot = 0; slot < 10; ++slot)
        g_ProfileManager.SetRecentId(slot, recent[slot]);
    wcscpy(g_szLanguageFile, L"deutsch.ini");
    SaveAppSettings();

    const std::string bytes = ReadBytes(SettingsPath());
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16. The size check above must stop the
    // test first, or a missing file would be indexed past its end.
    EXPECT_EQ('\xFF', bytes[0]);
    EXPECT_EQ('\xFE', bytes[1]);

    // Clears the values in memory, so what is checked next can only have come from the file. The
    // reference s stays valid across it.
    Reset();
    LoadAppSettings();
    EXPECT_EQ(1, s.bShutdownComputer);
    EXPECT_STREQ(L"D:\\V\u00eddeo \u65e5\u672c\\", s.szOutputFolder);
    // The test never sets the DVD folder; the load derives it from the output folder.
    EXPECT_STREQ(L"D:\\V\u00eddeo \u65e5\u672c\\DVD", s.szDVDFolder);
    EXPECT_EQ(0, s.bPreviewQualityInfo);
    EXPECT_EQ(0, s.bDisableScreenSaver);
    EXPECT_EQ(0, s.bUpdateDue);  // checked today
    EXPECT_EQ(300, s.nProfileIndex);
    EXPECT_EQ(300, g_ProfileManager.GetCurrentProfileId());
    EXPECT_EQ(1, s.bCombine);
    EXPECT_EQ(1, s.bBurnToDVD);
    EXPECT_STREQ(L"Holiday \u00c4rger", s.szBurnLabel);
    EXPECT_EQ(3, s.nSplitOption);
    EXPECT_EQ(1, s.nVideoAspect);
    EXPECT_EQ(1, s.bDeinterlace);
    EXPECT_EQ(7, s.nMultiTask);
    EXPECT_EQ(5, s.nMultiThread);
    EXPECT_STREQ(L"Author \u00df", s.szID3Author);
    EXPECT_STREQ(L"Album", s.szID3Album);
    EXPECT_STREQ(L"Jazz", s.szID3Genre);
    EXPECT_EQ(8, s.nID3GenreIndex);
    EXPECT_STREQ(L"1999", s.szID3Year);
    EXPECT_STREQ(L"A comment; with = signs", s.szID3Comment);
    EXPECT_STREQ(L"12", s.szID3Track);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(recent[slot], g_ProfileManager.GetRecentId(slot)) << slot;
    EXPECT_STREQ(L"deutsch.ini", g_szLanguageFile);
    // Saving and reloading valid values must not log an entry of level 1. The dump shows the
    // entries if it does.
    EXPECT_EQ(0, m_log.CountLevel(1)) << m_log.Dump();
}

TEST_F(Settings, AHostileFileLoadsSoundValuesAndLogsWhatWasReplaced)
{
    // These defaults depend on the processor count, so they are taken from the fresh object before
    // the load and not written as constants.
    const int tasks = g_AppSettings.nMultiTask;
    const int threads = g_AppSettings.nMultiThread;
    // Each entry breaks a different rule, apart from the valid recent slot 01. The folder has 400
    // characters against a limit of 259, and the last MultiThread value does not fit an int. One
    // bad entry must not stop the reading of those after it.
    WriteUtf16(SettingsPath(),
               L"[General Setting]\r\n"
               L"Shutdown Computer=2\r\n"
               L"Output Folder=" +
                   std::wstring(400, L'o') +
                   L"\r\n"
                   L"Auto Update Last Check Date=99999999999999999\r\n"
                   L"[Output Setting]\r\n"
                   L"Profiles Index=abc\r\n"
                   L"Combine Setting=2\r\n"
                   L"Burn Label String=\r\n"
                   L"Split Option=4\r\n"
                   L"Video Aspect=-1\r\n"
                   L"MultiTask=0\r\n"
                   L"MultiThread=99999999999\r\n"
                   L"[ID3]\r\n"
                   L"GenreIndex=12x\r\n"
                   L"[RecentProfile]\r\n"
                   L"00=-7\r\n"
                   L"01=1\r\n"
                   L"[MultiLanguage]\r\n"
                   L"MultiLanguage=..\\..\\evil.ini\r\n");
    LoadAppSettings();
    const AppSettings& s = g_AppSettings;
    EXPECT_EQ(0, s.bShutdownComputer);  // only 0 and 1 are read
    EXPECT_STREQ(L"C:\\Movalto\\", s.szOutputFolder);
    EXPECT_EQ(1, s.bUpdateDue);
    EXPECT_EQ(0, s.nProfileIndex);
    EXPECT_EQ(0, s.bCombine);
    EXPECT_STREQ(L"Movalto", s.szBurnLabel);  // an empty value keeps the default
    EXPECT_EQ(0, s.nSplitOption);
    EXPECT_EQ(0, s.nVideoAspect);
    EXPECT_EQ(tasks, s.nMultiTask);
    // This value is refused in two steps, hence its two log lines: 99999999999 is first cut to
    // 2147483647, the largest int, and that then falls outside 1..8.
    EXPECT_EQ(threads, s.nMultiThread);
    // Leading digits count: "12x" is read as 12, which lies inside the genre list and so replaces
    // the default 13. "abc" has no digits to keep.
    EXPECT_EQ(12, s.nID3GenreIndex);
    EXPECT_EQ(-1, g_ProfileManager.GetRecentId(0));
    // The valid slot is kept although the one before it was refused.
    EXPECT_EQ(1, g_ProfileManager.GetRecentId(1));
    // Only a bare file name is accepted. A value with folders in it would let the settings file
    // point outside the language folder.
    EXPECT_STREQ(L"English.ini", g_szLanguageFile);

    // Each replaced value must leave a line naming the key and the text found. The empty burn
    // label has no line in this list.
    const wchar_t* replaced[] = {
        L"Shutdown Computer \"2\" is not 0 or 1; kept 0",
        L"Combine Setting \"2\" is not 0 or 1; kept 0",
        L"Output Folder is longer than 259",
        L"Auto Update Last Check Date 99999999999999999 is not a date",
        L"Profiles Index \"abc\" is not a number",
        L"Split Option 4 is outside 0..3",
        L"Video Aspect -1 is outside 0..1",
        L"MultiTask 0 is outside 1..20",
        L"MultiThread \"99999999999\" is out of range",
        L"MultiThread 2147483647 is outside 1..8",
        L"GenreIndex \"12x\" is not a number; read as 12",
        L"RecentProfile/00 -7 is no profile id",
        L"MultiLanguage \"..\\..\\evil.ini\" is not a file name",
    };
    for (const wchar_t* line : replaced)
        EXPECT_TRUE(m_log.Contains(line)) << Narrow(line) << "\n" << m_log.Dump();
}

TEST_F(Settings, FlagsAreOnlyZeroOrOneAndTheGenreIndexStaysInItsList)
{
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* text;
        // A pointer to member lets one table cover different fields; the loop reads it with the .*
        // operator.
        int AppSettings::*field;
        int expected;
    };
    // Flags are matched as text, not as numbers, so "01" and "0x1" are refused like "yes" and the
    // default stays: 0 for Deinterlace, 1 for the screen saver. The genre index may be 0 to 147;
    // 148 and -1 fall just outside and leave 13.
    const Case cases[] = {
        {L"Output Setting", L"Deinterlace", L"1e99", &AppSettings::bDeinterlace, 0},
        {L"Output Setting", L"Deinterlace", L"1", &AppSettings::bDeinterlace, 1},
        {L"Output Setting", L"Deinterlace", L"0x1", &AppSettings::bDeinterlace, 0},
        {L"Output Setting", L"Burn To DVD", L"01", &AppSettings::bBurnToDVD, 0},
        {L"General Setting", L"Shutdown Computer", L"1", &AppSettings::bShutdownComputer, 1},
        {L"General Setting", L"Preview quality info", L"0", &AppSettings::bPreviewQualityInfo, 0},
        {L"General Setting", L"Disable screen saver", L"yes", &AppSettings::bDisableScreenSaver, 1},
        {L"ID3", L"GenreIndex", L"148", &AppSettings::nID3GenreIndex, 13},
        {L"ID3", L"GenreIndex", L"-1", &AppSettings::nID3GenreIndex, 13},
        {L"ID3", L"GenreIndex", L"147", &AppSettings::nID3GenreIndex, 147},
        {L"ID3", L"GenreIndex", L"0", &AppSettings::nID3GenreIndex, 0},
    };
    for (const Case& c : cases) {
        // Without this a refused value would keep what the previous case loaded and not the
        // default that the table expects.
        Reset();
        WriteUtf16(SettingsPath(), std::wstring(L"[") + c.section + L"]\r\n" + c.key + L"=" + c.text + L"\r\n");
        LoadAppSettings();
        EXPECT_EQ(c.expected, g_AppSettings.*c.field) << Narrow(c.key) << "=" << Narrow(c.text);
    }
}

TEST_F(Settings, Utf8AndUtf16FilesReadAlikeAndAreSavedAsUtf16)
{
    // The emoji lies outside the basic plane: a surrogate pair in UTF-16, four bytes in UTF-8. The
    // section Mine is unknown to the program and is there to see whether a save keeps it.
    const std::wstring text =
        L"[General Setting]\r\n"
        L"Output Folder=D:\\V\u00eddeo \u65e5\u672c\\\r\n"
        L"[Output Setting]\r\n"
        L"Burn Label String=\u00c9t\u00e9 \U0001F600\r\n"
        L"[Mine]\r\n"
        L"Note=\u00e7a reste\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string utf16 = [&] {
        std::string b = "\xFF\xFE";
        // Copies the raw memory of the wide string behind the mark. This gives UTF-16 in
        // little-endian order because wchar_t has two bytes on Windows.
        b.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        return b;
    }();
    const Case cases[] = {
        {"UTF-8", Narrow(text)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Narrow(text)},
        {"UTF-16", utf16},
    };
    for (const Case& c : cases) {
        Reset();
        WriteBytes(SettingsPath(), c.bytes);
        LoadAppSettings();
        EXPECT_STREQ(L"D:\\V\u00eddeo \u65e5\u672c\\", g_AppSettings.szOutputFolder) << c.name;
        EXPECT_STREQ(L"\u00c9t\u00e9 \U0001F600", g_AppSettings.szBurnLabel) << c.name;

        // Saves over the file just read, so the checks below cover the change of encoding for each
        // of the three forms.
        SaveAppSettings();
        const std::string saved = ReadBytes(SettingsPath());
        ASSERT_GE(saved.size(), 2u) << c.name;
        EXPECT_EQ("\xFF\xFE", saved.substr(0, 2)) << c.name;
        const std::wstring back = ReadText(SettingsPath());
        EXPECT_NE(std::wstring::npos, back.find(L"Note=\u00e7a reste")) << c.name << ": a key of the user's is lost";
        // The second load reads the file the program saved, not the bytes the case supplied.
        Reset();
        LoadAppSettings();
        EXPECT_STREQ(L"\u00c9t\u00e9 \U0001F600", g_AppSettings.szBurnLabel) << c.name;
    }
}

// A folder kept without its last backslash, with "/", relative (an older or
// hand-edited file) or in the device namespace is read full and tidy, as the program writes it: names
// made from it go into the folder, and the encoder's news of a task's files,
// judged beside the tidy folder, is not refused. A relative folder is the
// program folder's, where the settings file is.
TEST_F(Settings, TheOutputFolderIsReadFullAndTidyAndTheDvdFolderFollowsIt)
{
    const std::wstring program = m_folder.Path();  // the program folder, with its backslash
    const std::wstring parent = program.substr(0, program.find_last_of(L'\\', program.size() - 2) + 1);
    struct Case {
        std::wstring stored;
        std::wstring output;
    };
    // Relative names start from the program folder, while a name with a leading backslash takes
    // only its drive. C:Videos is read from the root of C:, not from that drive's current folder.
    // Doubled separators and "." vanish, ".." climbs one level, and a bare drive or share still
    // ends in a backslash.
    const Case cases[] = {
        {L"C:\\out", L"C:\\out\\"},
        {L"C:\\out\\", L"C:\\out\\"},
        {L"D:\\", L"D:\\"},
        {L"C:/Videos", L"C:\\Videos\\"},
        {L"C:\\Videos/", L"C:\\Videos\\"},
        {L"C:\\Videos\\\\clips\\.\\", L"C:\\Videos\\clips\\"},
        {L"C:Videos", L"C:\\Videos\\"},
        {L"Videos\\", program + L"Videos\\"},
        {L"Videos/Clips", program + L"Videos\\Clips\\"},
        {L"..\\Videos", parent + L"Videos\\"},
        {L"\\Videos", program.substr(0, 2) + L"\\Videos\\"},
        {L"\\\\server\\share/Videos", L"\\\\server\\share\\Videos\\"},
        // The device namespace's names of a drive's or a share's folder.
        {L"\\\\?\\C:\\Videos", L"C:\\Videos\\"},
        {L"\\\\.\\C:\\Videos\\", L"C:\\Videos\\"},
        {L"\\\\?\\C:\\Videos\\..\\Clips", L"C:\\Clips\\"},
        {L"//?/C:/Videos", L"C:\\Videos\\"},
        {L"\\\\?\\C:", L"C:\\"},
        {L"\\\\?\\UNC\\server\\share\\Videos", L"\\\\server\\share\\Videos\\"},
        {L"\\\\.\\unc\\server\\share", L"\\\\server\\share\\"},
    };
    for (const Case& c : cases) {
        Reset();
        WriteUtf16(SettingsPath(), L"[General Setting]\r\nOutput Folder=" + c.stored + L"\r\n");
        LoadAppSettings();
        EXPECT_EQ(c.output, g_AppSettings.szOutputFolder) << Narrow(c.stored);
        EXPECT_EQ(c.output + L"DVD", g_AppSettings.szDVDFolder) << Narrow(c.stored);
    }
}

TEST_F(Settings, UpdateCheckIsDueUnlessItRanToday)
{
    const __int64 now = _time64(nullptr);
    struct Case {
        __int64 lastCheck;
        int due;
    };
    // Times are in seconds and a day has 86400. Two days ago is due, and so is a date three days
    // ahead, as after a clock was set back; otherwise no check would run until that day came. The
    // negative time is due as well.
    const Case cases[] = {{now, 0}, {now - 2 * 86400, 1}, {now + 3 * 86400, 1}, {-5, 1}};
    for (const Case& c : cases) {
        Reset();
        WriteUtf16(SettingsPath(),
                   L"[General Setting]\r\nAuto Update Last Check Date=" + std::to_wstring(c.lastCheck) + L"\r\n");
        LoadAppSettings();
        EXPECT_EQ(c.due, g_AppSettings.bUpdateDue) << c.lastCheck;
    }
}

TEST_F(Settings, AMissingLinkIniOrKeyIsToldOnceAndLeavesTheTitleEmpty)
{
    DeleteFileW((m_folder + L"link.ini").c_str());
    // The expected box must be announced before the call that shows it.
    m_boxes.Expect(L"This file cannot be found:", IDOK);
    LoadAppSettings();
    EXPECT_STREQ(L"", g_AppSettings.szTitle);
    ASSERT_EQ(1u, m_boxes.Count());
    EXPECT_EQ(L"This file cannot be found: " + m_folder.Path() + L"link.ini", m_boxes.Shown()[0].text);

    // A key that is present but has no value counts as missing, just like an absent one.
    WriteAnsi(m_folder + L"link.ini", L"[Link]\r\nVersion=1.0.1\r\nTitle=\r\n");
    wchar_t value[256] = L"untouched";
    m_boxes.Expect(L"This file lacks a needed entry:", IDOK);
    // ReadLinkIni returns 1 on failure and leaves the caller's buffer alone, so a caller can fill
    // in a fallback beforehand. On success it returns 0.
    EXPECT_EQ(1, ReadLinkIni(L"Title", value));
    EXPECT_STREQ(L"untouched", value);
    ASSERT_EQ(2u, m_boxes.Count());
    EXPECT_EQ(L"This file lacks a needed entry: " + m_folder.Path() + L"link.ini", m_boxes.Shown()[1].text);
    EXPECT_EQ(0, ReadLinkIni(L"Version", value));
    EXPECT_STREQ(L"1.0.1", value);
}

TEST_F(Settings, TheShippedLinkIniHasEveryKey)
{
    // FALSE allows the copy to overwrite the link.ini that SetUp wrote.
    CopyFileW((SourceFolder() + L"data\\link.ini").c_str(), (m_folder + L"link.ini").c_str(), FALSE);
    for (const wchar_t* key : {L"Title", L"Version", L"Home page", L"Support", L"Download decoder", L"wmfsdk"}) {
        wchar_t value[256] = {};
        EXPECT_EQ(0, ReadLinkIni(key, value)) << Narrow(key);
        EXPECT_NE(L'\0', value[0]) << Narrow(key);
    }
    wchar_t version[256] = {};
    ReadLinkIni(L"Version", version);
    // One to four groups of digits, as the update check compares them.
    int groups = 1;
    // The count starts at 1 and each dot adds a group, so 1.0.1 has three.
    for (const wchar_t* p = version; *p; ++p) {
        if (*p == L'.')
            ++groups;
        else
            EXPECT_TRUE(*p >= L'0' && *p <= L'9') << Narrow(version);
    }
    EXPECT_LE(groups, 4);
    EXPECT_EQ(0u, m_boxes.Count());
}

TEST_F(Settings, BuildingTheSettingsEmptiesTheTempFolderAndKeepsItsFolders)
{
    MakeFolder(m_folder + L"temp");
    MakeFolder(m_folder + L"temp\\sub");
    WriteAnsi(m_folder + L"temp\\a.bmp", L"x");
    WriteAnsi(m_folder + L"temp\\sub\\b.bmp", L"y");
    // Building the object does the emptying; no load is needed.
    Reset();
    EXPECT_FALSE(FileExists(m_folder + L"temp\\a.bmp"));
    EXPECT_FALSE(FileExists(m_folder + L"temp\\sub\\b.bmp"));
    // FileExists is also true for a folder. The files inside sub are gone, but sub itself stays.
    EXPECT_TRUE(FileExists(m_folder + L"temp\\sub"));
    // The spelling must match the text the program logs, letter for letter.
    EXPECT_TRUE(m_log.Contains(L"[DeleteDirectroy] Delete File:")) << m_log.Dump();
}

}  // namespace
