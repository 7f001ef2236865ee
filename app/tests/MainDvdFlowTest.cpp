// The main dialog's DVD members on a real main dialog: an authoring that fails
// says so, keeps the converted files and burns nothing; a run with nothing
// converted authors nothing (neither is reported as a success); the probe
// walk for DVD files left in the folder; the authoring progress display.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainDvdFlow.h"
#include "app/MovaltoDlg.h"
#include "common/ProgressDlg.h"
#include "app/TaskOutputFiles.h"
#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "core/EncoderProxyNotices.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "core/tests/LogCapture.h"
#include "dvd/burn/FoxBurner.h"
#include "dvd/flow/DvdFlow.h"
#include "resources/resource.h"
#include "tests/support/folders.h"
#include "tests/support/pump.h"
#include "widgets/WidgetHooks.h"

namespace {

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int g_shutdowns = 0;
bool CountShutdown(UINT)
{
    ++g_shutdowns;
    return true;
}

std::vector<std::wstring> g_opened;
HINSTANCE RecordOpen(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(file != nullptr ? file : L"");
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The program speaks the language of `file` while one lives, and English again
// after, however the test goes on.
struct InLanguage {
    explicit InLanguage(const wchar_t* file) { lstrcpynW(g_szLanguageFile, file, 512); }
    ~InLanguage() { lstrcpynW(g_szLanguageFile, L"English.ini", 512); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

struct InDeutsch : InLanguage {
    InDeutsch() : InLanguage(L"Deutsch.ini") {}
};

// The one message a refused start shows, as it reads in one language.
struct Refusal {
    const wchar_t* language;
    std::wstring message;
};

class DvdCompletion : public apptest::MainDialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_dvd_completion"));
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        boxes.shown.clear();

        output = folder + L"\\out\\";
        CreateDirectoryW(output.c_str(), nullptr);
        lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
        lstrcpynW(g_AppSettings.szDVDFolder, (output + L"DVD\\").c_str(), MAX_PATH);
        g_AppSettings.bBurnToDVD = 1;
        g_AppSettings.bCombine = 0;
    }

    void TearDown() override
    {
        MainDialogFixture::TearDown();
        g_AppSettings.bBurnToDVD = 0;
    }

    // An item the run reports with `status`, whose output holds `content`
    // (nothing is written when it is null).
    void AddItem(const wchar_t* name, const wchar_t* status, const char* content)
    {
        std::wstring path = output + name;
        struCSourceInfo* item = new struCSourceInfo();
        // Its task was handed out before the file was written.
        BeginTaskOutputFiles(*item, LookAtHandOut(path.c_str()));
        if (content != nullptr) {
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            for (int i = 0; i < 64; ++i)
                WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
            CloseHandle(file);
        }
        item->strSourceFile = path.c_str();
        item->strOutputFile = path.c_str();
        item->dDuration = item->dDecodeLength = 10.0;
        item->bChecked = 1;
        // A video item unless a test takes its picture away.
        item->nWidth = 720;
        item->nHeight = 576;
        strcpy(item->szVideoCodec, "mpeg2video");
        // A file the item's task wrote, as its encoder told it.
        if (content != nullptr) {
            for (int state : {PROXY_OUTPUT_CREATED, PROXY_OUTPUT_WRITTEN}) {
                ProxyOutputFileNotice notice = {};
                notice.nState = state;
                notice.nBytes = state == PROXY_OUTPUT_WRITTEN ? 64 * static_cast<long long>(strlen(content)) : 0;
                lstrcpynW(notice.szFile, path.c_str(), MAX_PATH);
                CString why;
                EXPECT_NE(NoteTaskOutputFile(*item, notice, &why), TaskFileNews::Ignored) << std::wstring(why);
            }
        }
        dialog->AppendItem(item);
        item->strStatus = status;
    }

    // A converted file made by ffmpeg, copied into the output folder as `name`.
    void AddConverted(const wchar_t* made, const wchar_t* name, double seconds)
    {
        // The build folder as Wine shows it: Z: is the Linux root.
        std::wstring media = L"Z:";
        for (const char* c = DVDFLOW_MEDIA_DIR; *c; ++c)
            media += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
        media += L"\\";
        ASSERT_TRUE(CopyFileW((media + made).c_str(), (output + name).c_str(), FALSE)) << made;
        AddItem(name, L"Completed", nullptr);
        struCSourceInfo* item = dialog->GetItem(dialog->GetItemCount() - 1);
        item->dDuration = item->dDecodeLength = seconds;
    }

    // Start is refused in each language of `refusals`, with its one message.
    void ExpectStartRefused(const std::vector<Refusal>& refusals)
    {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(refusal.language)));
            boxes.shown.clear();
            {
                InLanguage language(refusal.language);
                EXPECT_FALSE(dialog->CheckDvdStart());
            }
            ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
            EXPECT_EQ(boxes.shown[0], refusal.message);
        }
    }

    std::wstring output;
};

}  // namespace

TEST_F(DvdCompletion, AFailedAuthoringKeepsTheConvertedFilesAndBurnsNothing)
{
    // Converted files that are no DVD program streams: the engine refuses them.
    AddItem(L"a.mpg", L"Completed", "this is not an MPEG program stream\n");
    AddItem(L"b.mpg", L"Completed", "nor is this one\n");
    DvdRunOutcome outcome = dialog->FinishDvdRun();

    EXPECT_FALSE(outcome.bSucceeded);
    EXPECT_EQ(std::wstring(outcome.strText), L"DVD authoring failed.");
    ASSERT_EQ(boxes.shown.size(), 1u) << "one message, and no burn afterwards";
    EXPECT_EQ(boxes.shown[0].rfind(L"DVD authoring failed: ", 0), 0u);
    EXPECT_NE(boxes.shown[0].find(L"The converted files are kept in " + output), std::wstring::npos);
    EXPECT_TRUE(Exists(output + L"a.mpg"));
    EXPECT_TRUE(Exists(output + L"b.mpg"));
    EXPECT_EQ(g_pProgressDlg, nullptr);
    EXPECT_FALSE(IsDvdWorkRunning());
    EXPECT_TRUE(IsWindowEnabled(dialog->GetSafeHwnd()));

    // In the program's language, like every other message.
    boxes.shown.clear();
    {
        InDeutsch deutsch;
        for (int row : {0, 1})
            dialog->GetItem(row)->strStatus = GetLanguageSectionString(L"MainDialog", kMainCompleted, L"Completed");
        outcome = dialog->FinishDvdRun();
    }
    EXPECT_EQ(std::wstring(outcome.strText), L"DVD-Erstellung fehlgeschlagen.");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind(L"DVD-Erstellung fehlgeschlagen: ", 0), 0u) << testing::PrintToString(boxes.shown);
    EXPECT_NE(boxes.shown[0].find(L"Die konvertierten Dateien bleiben erhalten in " + output), std::wstring::npos)
        << testing::PrintToString(boxes.shown);
}

TEST_F(DvdCompletion, NothingConvertedMeansNoDvdAndNoAuthoring)
{
    AddItem(L"a.mpg", L"Failed", nullptr);
    AddItem(L"b.mpg", L"Completed", nullptr);  // reported done, but its file is gone
    DvdRunOutcome outcome = dialog->FinishDvdRun();

    EXPECT_FALSE(outcome.bSucceeded);
    EXPECT_EQ(std::wstring(outcome.strText), L"No item was converted: no DVD was made.");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(Exists(output + L"DVD\\VIDEO_TS"));

    {
        InDeutsch deutsch;
        outcome = dialog->FinishDvdRun();
    }
    EXPECT_EQ(std::wstring(outcome.strText), L"Kein Eintrag wurde konvertiert: Es wurde keine DVD erstellt.");
}

TEST_F(DvdCompletion, ADvdThatWasNotMadeNeverShutsTheComputerDownAndSaysWhy)
{
    ShutdownFn previousShutdown = CMovaltoDlg::SetShutdownFunction(&CountShutdown);
    WidgetShellCalls shell = {};
    shell.shellExecute = &RecordOpen;
    WidgetShellCalls previousShell = WidgetSetShellCalls(shell);
    g_ProfileManager.SelectByListIndex(10);
    g_AppSettings.bShutdownComputer = 1;
    g_shutdowns = 0;

    // Authoring fails: the converted files are no DVD program streams.
    AddItem(L"a.mpg", L"Completed", "this is not an MPEG program stream\n");
    ASSERT_TRUE(EndRun());
    EXPECT_EQ(g_shutdowns, 0);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].rfind(L"DVD authoring failed: ", 0), 0u);
    // The row is on no disc: it does not read "Completed".
    EXPECT_EQ(boxes.shown[1],
              L"1 of 1 items failed:\na.mpg: it was converted, but is on no DVD\n\n"
              L"DVD authoring failed.\nThe computer was not shut down.");

    // Nothing converted: no DVD, and no shutdown either.
    boxes.shown.clear();
    dialog->GetItem(0)->strStatus = L"Failed";
    dialog->GetItem(0)->strFailReason = L"the disk is full";
    ASSERT_TRUE(EndRun());
    EXPECT_EQ(g_shutdowns, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              L"1 of 1 items failed:\na.mpg: the disk is full\n\n"
              L"No item was converted: no DVD was made.\nThe computer was not shut down.");

    // A run the user stopped never reaches the DVD step and is told as before;
    // what it converted for the DVD goes, finished or not. A file under the
    // name of an item no task wrote (the user saved it there meanwhile) stays.
    const std::wstring converted = output + L"a.mpg";
    ASSERT_NE(GetFileAttributesW(converted.c_str()), INVALID_FILE_ATTRIBUTES);
    AddItem(L"b.mpg", L"Ready", "the user's\n");
    dialog->GetItem(1)->arrTaskFiles.clear();
    boxes.shown.clear();
    g_AppSettings.bStopRequested = 1;
    ASSERT_TRUE(EndRun());
    EXPECT_EQ(g_shutdowns, 0);
    EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"Mission Stopped"});
    EXPECT_EQ(GetFileAttributesW(converted.c_str()), INVALID_FILE_ATTRIBUTES) << "the converted file stayed";
    EXPECT_NE(GetFileAttributesW((output + L"b.mpg").c_str()), INVALID_FILE_ATTRIBUTES) << "the user's file went";

    g_AppSettings.bShutdownComputer = 0;
    WidgetSetShellCalls(previousShell);
    CMovaltoDlg::SetShutdownFunction(previousShutdown);
}

TEST_F(DvdCompletion, StartRefusesMoreTitlesOrMegabytesThanADvdHolds)
{
    g_ProfileManager.SelectByListIndex(10);
    g_AppSettings.bBurnToDVD = 0;
    for (int i = 0; i < 100; ++i)
        AddItem((L"clip" + std::to_wstring(i) + L".mpg").c_str(), L"Ready", nullptr);
    // The refusal speaks the language of the program, like every other one.
    ASSERT_NO_FATAL_FAILURE(ExpectStartRefused({
        {L"English.ini",
         L"A DVD holds at most 99 titles. Checked items: 100.\n"
         L"Please remove some files and try again."},
        {L"Deutsch.ini",
         L"Eine DVD fasst h\u00f6chstens 99 Titel. Ausgew\u00e4hlte Eintr\u00e4ge: 100.\n"
         L"Bitte entfernen Sie einige Dateien und versuchen Sie es erneut."},
    }));

    // Combined, they are one title.
    boxes.shown.clear();
    g_AppSettings.bCombine = 1;
    EXPECT_TRUE(dialog->CheckDvdStart());
    EXPECT_TRUE(boxes.shown.empty());
    g_AppSettings.bCombine = 0;

    // Two ten-hour items: far more than a dual-layer disc holds.
    for (int i = dialog->GetItemCount() - 1; i >= 2; --i)
        dialog->GetItem(i)->bChecked = 0;
    dialog->GetItem(0)->dDecodeLength = dialog->GetItem(1)->dDecodeLength = 36000.0;
    dialog->GetItem(0)->bChecked = dialog->GetItem(1)->bChecked = 1;
    ASSERT_GT(dialog->EstimateTotalOutputSize(), kDvd9LimitMB);
    ASSERT_NO_FATAL_FAILURE(ExpectStartRefused(
        {{L"English.ini", L"The selected DVD files are larger than a DVD-9 holds, so they cannot be burned."}}));
}

// A DVD run leaves out the checked items without a picture, as every video
// profile does: Start takes them, they are no titles (nor counted among the
// titles the DVD holds), and the run's end names them, in the program's
// language; their rows keep saying why.
TEST_F(DvdCompletion, ItemsWithoutAPictureAreLeftOutAndTheRunsEndNamesThem)
{
    WidgetShellCalls shell = {};
    shell.shellExecute = &RecordOpen;
    WidgetShellCalls previousShell = WidgetSetShellCalls(shell);
    g_ProfileManager.SelectByListIndex(10);
    g_AppSettings.bBurnToDVD = 0;
    AddItem(L"song.mp3", L"Ready", nullptr);
    AddConverted(L"title.mpg", L"film.mpg", 2.0);
    AddItem(L"talk.wav", L"Ready", nullptr);
    for (int row : {0, 2}) {
        struCSourceInfo* item = dialog->GetItem(row);
        item->nWidth = item->nHeight = 0;
        item->szVideoCodec[0] = 0;
        item->strStatus = L"Sound profiles only";
        item->nStatusKey = kMainSoundProfilesOnly;
    }
    for (int combine : {0, 1}) {
        g_AppSettings.bCombine = combine;
        EXPECT_TRUE(dialog->CheckDvdStart()) << combine;
        EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
    }
    g_AppSettings.bCombine = 0;

    ASSERT_TRUE(EndRun());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              L"Mission accomplished!\nThese items have no picture and were left out of the DVD:\nsong.mp3\ntalk.wav");
    EXPECT_TRUE(Exists(output + L"DVD\\VIDEO_TS\\VTS_01_0.IFO"));
    EXPECT_EQ(std::wstring(dialog->GetItem(0)->strStatus), L"Sound profiles only");
    EXPECT_EQ(std::wstring(dialog->GetItem(1)->strStatus), L"Completed");

    // A run that made no DVD names them too, after why, in German.
    ASSERT_NE(DeleteDirectroy((output + L"DVD").c_str()), 0);
    boxes.shown.clear();
    {
        InDeutsch deutsch;
        dialog->GetItem(1)->strStatus = L"Failed";
        dialog->GetItem(1)->strFailReason = L"the disk is full";
        ASSERT_TRUE(EndRun());
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].substr(boxes.shown[0].find(L"\n\n") + 2),
              L"Kein Eintrag wurde konvertiert: Es wurde keine DVD erstellt.\n"
              L"Diese Eintr\u00e4ge haben kein Bild und wurden nicht auf die DVD \u00fcbernommen:\nsong.mp3\ntalk.wav")
        << testing::PrintToString(boxes.shown);
    WidgetSetShellCalls(previousShell);
}

// A converted file without pictures would fail the whole disc: it is left
// out, the others are authored, and its row does not read "Completed".
TEST_F(DvdCompletion, AFileWithoutPicturesIsLeftOutAndTheOthersMakeTheDvd)
{
    g_AppSettings.bBurnToDVD = 0;
    AddConverted(L"title.mpg", L"one.mpg", 2.0);
    AddConverted(L"sound.mpg", L"song.mpg", 2.0);
    AddConverted(L"title.mpg", L"two.mpg", 2.0);
    DvdRunOutcome outcome = dialog->FinishDvdRun();

    EXPECT_TRUE(outcome.bSucceeded) << testing::PrintToString(std::wstring(outcome.strText));
    EXPECT_EQ(std::wstring(outcome.strText), L"The DVD holds 2 of 3 items.");
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
    EXPECT_TRUE(Exists(output + L"DVD\\VIDEO_TS\\VTS_01_0.IFO"));
    EXPECT_EQ(std::wstring(dialog->GetItem(0)->strStatus), L"Completed");
    EXPECT_EQ(std::wstring(dialog->GetItem(1)->strStatus), L"Failed");
    EXPECT_EQ(std::wstring(dialog->GetItem(2)->strStatus), L"Completed");
    EXPECT_FALSE(Exists(output + L"one.mpg")) << "a title's file goes once on the disc";
    EXPECT_TRUE(Exists(output + L"song.mpg")) << "the file left out is kept";

    // The same disc made again, in the program's language.
    ASSERT_NE(DeleteDirectroy((output + L"DVD").c_str()), 0);
    AddConverted(L"title.mpg", L"one.mpg", 2.0);
    AddConverted(L"title.mpg", L"two.mpg", 2.0);
    dialog->GetItem(0)->bChecked = dialog->GetItem(2)->bChecked = 0;
    {
        InDeutsch deutsch;
        for (int row : {3, 4})
            dialog->GetItem(row)->strStatus = GetLanguageSectionString(L"MainDialog", kMainCompleted, L"Completed");
        outcome = dialog->FinishDvdRun();
    }
    EXPECT_TRUE(outcome.bSucceeded) << testing::PrintToString(std::wstring(outcome.strText));
    EXPECT_EQ(std::wstring(outcome.strText), L"Die DVD enth\u00e4lt 2 von 3 Eintr\u00e4gen.");
    for (int row : {3, 4})
        dialog->GetItem(row)->bChecked = 0;

    // When authoring fails, no row is on a disc.
    for (int row = 0; row < 3; ++row)
        dialog->GetItem(row)->strStatus = L"Completed";
    AddItem(L"bad.mpg", L"Completed", "this is not an MPEG program stream\n");
    dialog->GetItem(0)->bChecked = dialog->GetItem(2)->bChecked = 0;
    boxes.shown.clear();
    outcome = dialog->FinishDvdRun();
    EXPECT_FALSE(outcome.bSucceeded);
    EXPECT_EQ(std::wstring(dialog->GetItem(1)->strStatus), L"Failed");
    EXPECT_EQ(std::wstring(dialog->GetItem(dialog->GetItemCount() - 1)->strStatus), L"Failed");
}

class BurnerLifetime : public apptest::MainDialogFixture {
protected:
    void TearDown() override
    {
        MainDialogFixture::TearDown();
        SetEnvironmentVariableW(L"FOXIMG_CALLLOG", nullptr);
    }
};

TEST_F(BurnerLifetime, TheLibraryIsShutDownOnceWhenTheMainWindowEndsAfterItsStartUp)
{
    ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_burner_lifetime"));
    // The image recorder writes every call it takes to this log.
    const std::wstring calls = folder + L"\\calls.log";
    SetEnvironmentVariableW(L"FOXIMG_CALLLOG", calls.c_str());
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // Closed at once, while the start-up thread may still be using the library.
    dialog->DestroyWindow();

    EXPECT_FALSE(g_FoxBurner.m_eventBurnProcess.IsValid());
    EXPECT_FALSE(g_FoxBurner.m_eventEraseProcess.IsValid());
    const std::string log = testsupport::ReadFileBytes(calls);
    ASSERT_NE(log.find("call Initialize("), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "call DeInitialize("), 1u) << log;
    // Last of all: after the start-up's device scan and after the callbacks
    // were unregistered.
    const size_t last = log.rfind("call ");
    EXPECT_EQ(log.compare(last, 18, "call DeInitialize("), 0) << log;
    EXPECT_LT(log.rfind("call GetDevices("), last) << log;
    EXPECT_NE(log.find("call SetEraseDoneEventCallback(fn=null"), std::string::npos) << log;

    // The dialog's destructor finds nothing left to shut down.
    dialog.reset();
    EXPECT_EQ(CountOf(testsupport::ReadFileBytes(calls), "call DeInitialize("), 1u);
}

namespace {

// A fresh folder for the probe walk, removed with everything in it.
struct ProbeFolder {
    ProbeFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"dvdflow_probe\\";
        testsupport::DeleteTree(path);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~ProbeFolder() { testsupport::DeleteTree(path); }
    void File(const std::wstring& name, DWORD bytes) const
    {
        HANDLE file = CreateFileW((path + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::string content(bytes, 'x');
        DWORD written = 0;
        WriteFile(file, content.data(), bytes, &written, nullptr);
        CloseHandle(file);
    }
    bool Has(const std::wstring& name) const { return Exists(path + name); }

    std::wstring path;
};

}  // namespace

TEST(DvdFilesInFolder, TheWalkFindsAFileBehindMissingTitleSetsAndDeletesOnlyDvdFiles)
{
    apptest::ShippedDataFolder data;
    CMovaltoDlg dialog;
    ProbeFolder folder;
    CString path = folder.path.c_str();
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 1), 0);

    folder.File(L"VTS_03_2.VOB", 10);
    folder.File(L"notes.txt", 10);
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 1), 1);
    EXPECT_TRUE(folder.Has(L"VTS_03_2.VOB")) << "test mode deletes nothing";

    folder.File(L"VIDEO_TS.IFO", 10);
    folder.File(L"VTS_99_100.VOB", 10);
    folder.File(L"VTS_01_0.BUP", 10);
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 0), 0);
    EXPECT_FALSE(folder.Has(L"VTS_03_2.VOB"));
    EXPECT_FALSE(folder.Has(L"VIDEO_TS.IFO"));
    EXPECT_FALSE(folder.Has(L"VTS_99_100.VOB"));
    EXPECT_FALSE(folder.Has(L"VTS_01_0.BUP"));
    EXPECT_TRUE(folder.Has(L"notes.txt"));
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 1), 0);
}

// The walk deletes what it finds in its own order, whatever the case of the
// names on the disk, and logs each file by the name it looked for; the
// managers' data file, looked for after each title set's, goes once.
TEST(DvdFilesInFolder, FilesGoInTheWalksOrderWhateverTheCaseOfTheirNames)
{
    apptest::ShippedDataFolder data;
    CMovaltoDlg dialog;
    ProbeFolder folder;
    for (const wchar_t* name : {L"VTS_02_1.VOB", L"notes.txt", L"VIDEO_TS.DAT", L"Vts_01_0.Bup", L"video_ts.vob",
                                L"VTS_100_0.IFO", L"vts_01_2.DAT", L"VTS_01_100.VOB", L"VTS_01_1.VOB.bak"})
        ASSERT_NO_FATAL_FAILURE(folder.File(name, 10));
    coretest::LogCapture log;
    const CString path = folder.path.c_str();
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 1), 1);
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 0), 0);
    std::vector<std::wstring> deleted;
    for (const coretest::LoggedLine& line : log.Lines())
        if (line.text.rfind(L"Delete DVD Folder File system:", 0) == 0)
            deleted.push_back(line.text);
    std::vector<std::wstring> expected;
    for (const wchar_t* name : {L"video_ts.vob", L"vts_01_100.vob", L"vts_01_2.dat", L"video_ts.dat", L"vts_01_0.bup",
                                L"vts_02_1.vob", L"vts_100_0.ifo"})
        expected.push_back(L"Delete DVD Folder File system:" + folder.path + name + L";\n");
    EXPECT_EQ(deleted, expected);
    EXPECT_TRUE(folder.Has(L"notes.txt"));
    EXPECT_TRUE(folder.Has(L"VTS_01_1.VOB.bak"));
    EXPECT_FALSE(folder.Has(L"VIDEO_TS.DAT"));
    EXPECT_EQ(dialog.DeleteDvdFiles(path, 1), 0);
    // A folder that is not there holds nothing.
    EXPECT_EQ(dialog.DeleteDvdFiles(path + L"missing\\", 1), 0);
}

// Start shows it is under way from the click on: while its checks ask (here
// whether the old DVD files may go), the controls and Start itself are
// disabled and the window shows the wait cursor; a start that ends there
// gives them back.
TEST_F(DvdCompletion, StartIsUnderWayFromTheClickOn)
{
    g_ProfileManager.SelectByListIndex(10);
    g_AppSettings.bBurnToDVD = 0;
    AddItem(L"film.mpg", L"Ready", nullptr);
    const std::wstring old = output + L"DVD\\VIDEO_TS\\";
    ASSERT_NE(CreateDirectoryTree(old.c_str()), 0);
    HANDLE file = CreateFileW((old + L"VTS_01_1.VOB").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct Seen {
        BOOL addEnabled, startEnabled;
        HCURSOR cursor;
    };
    std::vector<Seen> seen;
    boxes.answer = [&](const std::wstring&) {
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        seen.push_back(Seen{IsWindowEnabled(GetDlgItem(window, IDC_ADD_FILES)),
                            IsWindowEnabled(GetDlgItem(window, IDC_START)), GetCursor()});
        return IDCANCEL;
    };
    apptest::ClickButton(window, IDC_START);
    testsupport::PumpPending();

    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(boxes.shown[0].rfind(L"This folder holds VOB or IFO files:", 0), 0u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].addEnabled);
    EXPECT_FALSE(seen[0].startEnabled);
    EXPECT_EQ(seen[0].cursor, LoadCursorW(NULL, IDC_WAIT));
    EXPECT_FALSE(g_AppSettings.bConverting);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_ADD_FILES)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_START)));
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursorW(NULL, IDC_WAIT));
    EXPECT_TRUE(Exists(old + L"VTS_01_1.VOB")) << "not to be deleted: the user said no";
}

TEST(DvdAuthorProgress, RepeatedValuesUpdateTheWindowOnceAndANewStageAgain)
{
    apptest::ShippedDataFolder data;
    apptest::RecordingHost owner{{}, 10, 10, 300, 200};
    g_pProgressDlg = new CProgressDlg();
    g_pProgressDlg->Show(L"DVD authoring", CProgressDlg::MODE_AUTHORING, &owner);
    ASSERT_TRUE(g_pProgressDlg->IsOpen());
    HWND window = g_pProgressDlg->GetSafeHwnd();
    auto status = [&] { return apptest::ItemText(window, CProgressDlg::IDC_STATUS); };
    auto position = [&] { return SendDlgItemMessageW(window, CProgressDlg::IDC_PROGRESS, PBM_GETPOS, 0, 0); };
    const wchar_t* marker = L"(not updated)";

    AuthorProgressCallback(0, 42);
    EXPECT_EQ(status(), L"Generating DVD movie...42%");
    EXPECT_EQ(position(), 42);

    struct Step {
        int stage, percent;
        const wchar_t* shown;  // nullptr: the window keeps its text
    } steps[] = {
        {0, 42, nullptr},
        {1, 42, nullptr},
        {1, 43, L"Fixing DVD movie...43%"},
        {1, 100, L"Fixing DVD movie...100%"},
        {2, 100, L"Fixing DVD movie...100%"},  // the last stage always shows
        {0, -7, L"Generating DVD movie...7%"},
    };
    for (const Step& s : steps) {
        g_pProgressDlg->SetProgress(1, marker);
        AuthorProgressCallback(s.stage, s.percent);
        EXPECT_EQ(status(), s.shown ? s.shown : marker) << s.stage << "/" << s.percent;
    }
    // Without a window the callback only counts.
    g_pProgressDlg->Close();
    delete g_pProgressDlg;
    g_pProgressDlg = nullptr;
    AuthorProgressCallback(0, 50);
}
