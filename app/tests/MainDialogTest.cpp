// The main dialog's life in a program folder of its own: the settings load and
// are written back, closing is refused during a run, a cancel request stops
// the run once, and the workstation's lock state is followed.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/MovaltoDlg.h"
#include "common/ProgressDlg.h"
#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "app/tests/TestItems.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/InstanceChecker.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/OwnMessages.h"
#include "core/Utility.h"
#include "core/tests/LogCapture.h"
#include "tests/support/folders.h"
#include "tests/support/pump.h"

// The program defines its guard with the application object, which tests do not link.
CInstanceChecker g_instanceChecker;

namespace {

class MainDialog : public apptest::MainDialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_main_dialog"));
        OpenDialog();
    }

    void TearDown() override
    {
        MainDialogFixture::TearDown();
        g_AppSettings.bConverting = false;
        g_AppSettings.bStopRequested = 0;
    }
};

}  // namespace

TEST_F(MainDialog, ClosingIsRefusedDuringARunAndTheSettingsAreWrittenBack)
{
    HWND window = dialog->GetSafeHwnd();
    ASSERT_TRUE(IsWindowVisible(window));
    boxes.shown.clear();
    g_AppSettings.bConverting = true;
    dialog->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], L"Please stop the conversion first.");
    EXPECT_TRUE(IsWindowVisible(window));

    g_AppSettings.bConverting = false;
    dialog->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(window)) << "the dialog did not end";

    lstrcpynW(g_AppSettings.szOutputFolder, L"C:\\Chosen\\", MAX_PATH);
    dialog->DestroyWindow();
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(L"General Setting", L"Output Folder", L"", value, MAX_PATH,
                             (folder + L"\\Settings.ini").c_str());
    EXPECT_EQ(std::wstring(value), L"C:\\Chosen\\");
}

TEST_F(MainDialog, ACancelRequestStopsTheRunOnceAndOnlyFromTheProgressWindow)
{
    g_AppSettings.bStopRequested = 0;
    // Without the progress window's record: anyone could send it.
    int stranger = 0;
    dialog->SendMessage(WM_CANCEL_CONVERT, 0, 0);
    dialog->SendMessage(WM_CANCEL_CONVERT, 0, reinterpret_cast<LPARAM>(&stranger));
    EXPECT_EQ(g_AppSettings.bStopRequested, 0);
    int request = 0;
    OwnMessages::Send(window, WM_CANCEL_CONVERT, &request, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(g_AppSettings.bStopRequested, 1);
    OwnMessages::Send(window, WM_CANCEL_CONVERT, &request, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(g_AppSettings.bStopRequested, 1);
}

TEST_F(MainDialog, FollowsTheWorkstationLockAndIgnoresOtherSessionNews)
{
    EXPECT_EQ(dialog->m_nSessionState, 8);
    struct Step {
        WPARAM code;
        int state;
    };
    const Step steps[] = {{WTS_SESSION_LOCK, 7},
                          {WTS_SESSION_LOGON, 7},
                          {WTS_REMOTE_CONNECT, 7},
                          {WTS_SESSION_UNLOCK, 8},
                          {WTS_SESSION_LOGOFF, 8}};
    for (const Step& step : steps) {
        dialog->SendMessage(WM_WTSSESSION_CHANGE, step.code, 0);
        EXPECT_EQ(dialog->m_nSessionState, step.state) << "code " << step.code;
    }
}

TEST_F(MainDialog, AnEmptyListShowsThePictureAndAnswersNoAudio)
{
    EXPECT_FALSE(IsWindowVisible(dialog->GetGrid().GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog->GetSafeHwnd(), 1167)));
    EXPECT_EQ(dialog->SendMessage(WM_GET_AUDIO_COUNT, 0, 0), 0);
    EXPECT_EQ(dialog->SendMessage(WM_GET_AUDIO_COUNT, static_cast<WPARAM>(-1), 0), 0);
    // Delete, Up and Down without rows do nothing.
    for (int id : {1002, 1003, 1004})
        apptest::ClickButton(dialog->GetSafeHwnd(), id);
    EXPECT_EQ(dialog->GetItemCount(), 0);
    // Without any item the estimate is nothing.
    EXPECT_DOUBLE_EQ(dialog->EstimateTotalOutputSize(), 0.0);
}

TEST_F(MainDialog, DamagedProfilesEndTheProgramAfterOneMessageAndKeepTheSettingsFile)
{
    dialog->DestroyWindow();
    FwGetApp()->m_pMainWnd = nullptr;
    DeleteFileW((folder + L"\\Settings.ini").c_str());
    ASSERT_TRUE(DeleteFileW((folder + L"\\profile\\ProfileConfig.xml").c_str()));
    boxes.shown.clear();
    g_ProfileManager.RemoveAll();
    // As the program runs it: modally, and it must end by itself.
    dialog.reset(new CMovaltoDlg());
    apptest::ModalDriver driver(
        *dialog, [](CDialog&) {}, 10000);
    INT_PTR result = driver.Run();
    EXPECT_FALSE(driver.TimedOut()) << "the dialog went on without profiles";
    EXPECT_EQ(result, IDABORT);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(L"ProfileConfig.xml"), std::wstring::npos) << boxes.shown[0];
    EXPECT_EQ(GetFileAttributesW((folder + L"\\Settings.ini").c_str()), INVALID_FILE_ATTRIBUTES)
        << "settings that were never loaded were written back";
}

TEST_F(MainDialog, NoFilesAreAddedDuringARun)
{
    // Adding would restart the encoder pool under the running tasks.
    g_AppSettings.bConverting = true;
    apptest::DropFile(dialog->GetSafeHwnd(), L"C:\\clips\\late.avi");
    EXPECT_FALSE(dialog->IsAddingFiles());
    apptest::ClickButton(dialog->GetSafeHwnd(), 1001);
    EXPECT_FALSE(dialog->IsAddingFiles());
    EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0);
    g_AppSettings.bConverting = false;
}

namespace {
BOOL ChooseVideos(HWND, LPCWSTR, wchar_t* folder)
{
    lstrcpynW(folder, L"D:\\Videos", MAX_PATH);
    return TRUE;
}
}  // namespace

TEST_F(MainDialog, ANewOutputFolderMovesTheDvdFolderWithIt)
{
    auto previous = COXBrowseDirEditVelm::SetFolderChooser(ChooseVideos);
    dialog->GetOutputFolderEdit().OnDropButton();
    COXBrowseDirEditVelm::SetFolderChooser(previous);
    testsupport::PumpUntil([] { return wcscmp(g_AppSettings.szOutputFolder, L"D:\\Videos\\") == 0; });
    EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"D:\\Videos\\");
    EXPECT_EQ(std::wstring(g_AppSettings.szDVDFolder), L"D:\\Videos\\DVD");
    EXPECT_EQ(apptest::ItemText(dialog->GetSafeHwnd(), 1028), L"D:\\Videos\\");
}

TEST_F(MainDialog, TheLanguageListOffersEveryFileAndAChoiceSwitchesTheTexts)
{
    HWND window = dialog->GetSafeHwnd();
    HWND combo = GetDlgItem(window, 1208);
    std::vector<std::wstring> entries;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    ASSERT_EQ(entries.size(), 2u);
    int english = entries[0] == L"English" ? 0 : 1;
    EXPECT_EQ(entries[1 - english], L"Deutsch");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), english);
    EXPECT_EQ(apptest::ItemText(window, 1235), L"Output Settings");
    // A listed item's status (a fixed text) follows the language too.
    auto* item = new struCSourceInfo();
    item->strSourceFile = L"C:\\clips\\one.avi";
    item->strOutputFile = L"C:\\out\\one.mp4";
    item->strStatus = L"Ready";
    item->nWidth = 320;
    item->nHeight = 240;
    dialog->AppendItem(item);

    apptest::SelectComboItem(window, 1208, 1 - english);
    EXPECT_EQ(std::wstring(g_szLanguageFile), L"deutsch.ini");
    EXPECT_EQ(apptest::ItemText(window, 1235), L"Ausgabeeinstellungen");
    EXPECT_EQ(apptest::ItemText(window, 1128), L"Ausgabeordner:");
    CString heading;
    dialog->GetGrid().CopyTextAt(0, -1, &heading);
    EXPECT_EQ(std::wstring(heading), L"Nr.");
    CUGCell status;
    dialog->GetGrid().GetCellRaw(4, 0, &status);
    EXPECT_EQ(std::wstring(status.GetLabelText()), L"Bereit");
}

TEST_F(MainDialog, AnEmptyLanguageFolderListsEnglishAlone)
{
    dialog->DestroyWindow();
    testsupport::DeleteTree(folder + L"\\language");
    OpenDialog();
    HWND combo = GetDlgItem(dialog->GetSafeHwnd(), 1208);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"English");
}

// -- the conversion run ---------------------------------------------------------

#include "core/EncoderProxyNotices.h"

using apptest::MakeItem;

namespace {

// The status cell of a row as the grid shows it: caption and percentage.
std::wstring StatusOf(CMovaltoDlg& dialog, long row)
{
    CUGCell cell;
    dialog.GetGrid().GetCellRaw(4, row, &cell);
    return std::wstring(cell.GetLabelText());
}

int PercentOf(CMovaltoDlg& dialog, long row)
{
    CString text;
    dialog.GetGrid().CopyTextAt(4, row, &text);
    return _wtoi(text);
}

bool g_shutdownCalled = false;
UINT g_shutdownFlags = 0;
bool RecordShutdown(UINT flags)
{
    g_shutdownCalled = true;
    g_shutdownFlags = flags;
    return true;
}

// Answers the general settings dialog that the main window opens: the folder
// of ChooseVideos through the edit's folder dialog, then Save or Cancel. A
// dialog that does not show within the limit is given up.
struct GeneralSettingsAnswer {
    int button = IDOK;
    bool answered = false;
    DWORD since = 0;
    UINT_PTR timer = 0;
};
GeneralSettingsAnswer g_generalAnswer;

void CALLBACK AnswerGeneralSettings(HWND, UINT, UINT_PTR, DWORD)
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            if (!IsWindowVisible(h))
                return TRUE;
            wchar_t title[64] = L"";
            GetWindowTextW(h, title, 64);
            if (wcscmp(title, L"General Setting") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(out) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found == nullptr && GetTickCount() - g_generalAnswer.since < 15000)
        return;
    KillTimer(nullptr, g_generalAnswer.timer);
    if (found == nullptr)
        return;
    auto* edit = static_cast<COXBrowseDirEditVelm*>(CWnd::FromHandlePermanent(GetDlgItem(found, 902)));
    if (edit != nullptr) {
        auto previous = COXBrowseDirEditVelm::SetFolderChooser(ChooseVideos);
        edit->OnDropButton();
        COXBrowseDirEditVelm::SetFolderChooser(previous);
    }
    g_generalAnswer.answered = true;
    apptest::ClickButton(found, g_generalAnswer.button);
}

void RunGeneralSettings(HWND main, int button)
{
    g_generalAnswer = GeneralSettingsAnswer();
    g_generalAnswer.button = button;
    g_generalAnswer.since = GetTickCount();
    g_generalAnswer.timer = SetTimer(nullptr, 0, 30, &AnswerGeneralSettings);
    apptest::ClickButton(main, 1121);
    KillTimer(nullptr, g_generalAnswer.timer);
}

}  // namespace

TEST_F(MainDialog, AFolderSavedInTheGeneralSettingsIsTheFolderOfTheItemsTheBoxAndTheDvd)
{
    SetDlgItemTextW(window, 1028, L"C:\\out\\");
    OwnMessages::SendRequest(window, WM_OUTPUT_FOLDER_CHANGED, 0, 0);
    dialog->AppendItem(MakeItem(L"one.avi", true));
    dialog->AppendItem(MakeItem(L"two.avi", true));
    const std::wstring before = static_cast<LPCWSTR>(dialog->GetItem(0)->strOutputFile);

    // Cancel changes nothing.
    RunGeneralSettings(window, IDCANCEL);
    ASSERT_TRUE(g_generalAnswer.answered) << "the general settings did not open";
    EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"C:\\out\\");
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(dialog->GetItem(0)->strOutputFile)), before);

    RunGeneralSettings(window, IDOK);
    ASSERT_TRUE(g_generalAnswer.answered) << "the general settings did not open";
    EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"D:\\Videos\\");
    EXPECT_EQ(std::wstring(g_AppSettings.szDVDFolder), L"D:\\Videos\\DVD");
    EXPECT_EQ(apptest::ItemText(window, 1028), L"D:\\Videos\\");
    for (int row = 0; row < 2; ++row) {
        std::wstring output = static_cast<LPCWSTR>(dialog->GetItem(row)->strOutputFile);
        EXPECT_EQ(output.rfind(L"D:\\Videos\\", 0), 0u) << std::string(output.begin(), output.end());
    }
}

TEST_F(MainDialog, StartRefusesRunsThatCannotGoWellAndStartsNoEncoder)
{
    std::wstring output = folder + L"\\out\\";
    struct Case {
        const char* name;
        int items;  // in the list; the first two are checked
        bool anyChecked;
        bool combine;
        const wchar_t* outputFolder;
        double seconds;
        const wchar_t* box;  // the start of the message, or empty for none
    };
    const Case cases[] = {
        {"nothing checked", 2, false, false, output.c_str(), 10, L""},
        {"no output folder", 2, true, false, L"", 10, L"Please select an output folder."},
        {"combine over 50", 51, true, true, output.c_str(), 10,
         L"More than 50 files cannot be combined into one.\nPlease remove some files and try again."},
        {"no free space", 2, true, false, output.c_str(), 1e12, L"Free space needed:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->DestroyWindow();
        OpenDialog();
        for (int i = 0; i < c.items; ++i) {
            CString name;
            name.Format(L"clip%d.avi", i);
            dialog->AppendItem(MakeItem(name, c.anyChecked && i < 2, c.seconds));
        }
        g_AppSettings.bCombine = c.combine ? 1 : 0;
        lstrcpynW(g_AppSettings.szOutputFolder, c.outputFolder, MAX_PATH);
        boxes.shown.clear();
        apptest::ClickButton(dialog->GetSafeHwnd(), 1031);
        testsupport::PumpPending();
        if (c.box[0] == 0) {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].rfind(c.box, 0), 0u) << boxes.shown[0];
        }
        EXPECT_FALSE(g_AppSettings.bConverting);
        EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog->GetSafeHwnd(), 1001))) << "controls left disabled";
        EXPECT_EQ(StatusOf(*dialog, 0), L"Ready");
    }
    g_AppSettings.bCombine = 0;
}

TEST_F(MainDialog, ProgressNoticesBecomeTheRowsStatuses)
{
    for (int i = 0; i < 3; ++i) {
        CString name;
        name.Format(L"clip%d.avi", i);
        // The middle item is not checked: part 1 of a combined task is row 2.
        dialog->AppendItem(MakeItem(name, i != 1, i == 2 ? 4 : 10));
    }
    dialog->GetItem(0)->nStartClock = static_cast<int>(clock()) - 60000;
    // A finished task counts only with its output there, whole and as long
    // as the item: row 2's is.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring written = std::wstring(temp) + L"movalto_finished_clip2.mp4";
    ASSERT_TRUE(CopyFileW((apptest::EncoderClipFolder() + L"h264_aac.mp4").c_str(), written.c_str(), FALSE));
    dialog->GetItem(2)->strOutputFile = written.c_str();
    struct Case {
        int row, part, state, subState;
        float percent;
        int frames;
        long shownRow;
        const wchar_t* status;  // the start of the status text
        int shownPercent;
    };
    const Case cases[] = {
        {0, 0, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_SEEKING, 45.9f, 0, 0, L"Seeking 45%", 45},
        {0, 0, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 50.0f, 120, 0,
         L"Frames: 120, Converting 50% remaining: ", 50},
        // A converting notice without any progress changes nothing.
        {0, 0, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 0.0f, 0, 0, L"Frames: 120, Converting 50%", 50},
        // A tiny fraction after a minute: the estimate is huge, and shown as the longest the field holds.
        {0, 0, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 1e-30f, 121, 0,
         L"Frames: 121, Converting 0% remaining: 99:59:59", 0},
        {0, 0, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_REMUXING, 99.5f, 130, 0, L"Remuxing 99%", 99},
        {0, 0, PROXY_STATE_PAUSED, 0, 0, 0, 0, L"Paused", 99},
        {0, 0, PROXY_STATE_STOPPING, 0, 0, 0, 0, L"Stopped", 0},
        // A task of one item has no parts.
        {PROXY_ROW_BY_PART, 1, PROXY_STATE_PART_COMPLETE, 0, 0, 0, 2, L"Ready", 0},
        {1, 0, PROXY_STATE_FAILED, 0, 0, 0, 1, L"Failed", 0},
        {2, 0, PROXY_STATE_FINISHED, 0, 0, 0, 2, L"Completed", 0},
        // Finished, but its output is not there (its folder went meanwhile).
        {0, 0, PROXY_STATE_FINISHED, 0, 0, 0, 0, L"Failed", 0},
        // Rows and parts outside the list are ignored.
        {7, 0, PROXY_STATE_FAILED, 0, 0, 0, 0, L"Failed", 0},
        {PROXY_ROW_BY_PART, 5, PROXY_STATE_FAILED, 0, 0, 0, 0, L"Failed", 0},
    };
    for (const Case& c : cases) {
        ProxyProgressNotice notice = {};
        notice.nRow = c.row;
        notice.nPartIndex = c.part;
        notice.nEncoderId = 42;  // no such client: a replacement starts nothing
        notice.nState = c.state;
        notice.nSubState = c.subState;
        notice.fPercent = c.percent;
        notice.nFrames = c.frames;
        OwnMessages::Send(window, WM_ENCODER_PROGRESS, &notice, reinterpret_cast<WPARAM>(&notice), 0);
        // A finished task's files are read off the window's thread: its row
        // changes when they have been.
        if (c.state == PROXY_STATE_FINISHED)
            testsupport::PumpUntil([&] { return dialog->GetItem(c.shownRow)->strStatus.Find(c.status) == 0; });
        dialog->SendMessage(WM_REFRESH_LIST, 0, 0);
        std::wstring status = StatusOf(*dialog, c.shownRow);
        EXPECT_EQ(status.rfind(c.status, 0), 0u)
            << "state " << c.state << " shows " << std::string(status.begin(), status.end());
        EXPECT_EQ(PercentOf(*dialog, c.shownRow), c.shownPercent) << "state " << c.state;
    }
    EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0);
    DeleteFileW(written.c_str());
}

TEST_F(MainDialog, ARefreshOfAllRowsReadsTheLanguageFileOnceAndTheRunsTickNotAtAll)
{
    // A run refreshes the list every tick; reading the language file for
    // every label of every row kept the window from answering for seconds.
    for (int i = 0; i < 40; ++i) {
        CString name;
        name.Format(L"clip%02d.avi", i);
        dialog->AppendItem(MakeItem(name, true));
    }
    dialog->GetItem(7)->strStatus = L"Frames: 12, Converting 40%";
    dialog->GetItem(7)->nPercent = 40;
    LONG before = IniFileReadCount();
    dialog->SendMessage(WM_REFRESH_LIST, 0, 0);
    EXPECT_EQ(IniFileReadCount() - before, 0);
    EXPECT_EQ(StatusOf(*dialog, 7), L"Frames: 12, Converting 40%");
    EXPECT_EQ(PercentOf(*dialog, 7), 40);

    before = IniFileReadCount();
    dialog->RefreshAllRows();
    EXPECT_LE(IniFileReadCount() - before, 1);
    before = IniFileReadCount();
    dialog->MakeRowRecord(*dialog->GetItem(3));
    EXPECT_LE(IniFileReadCount() - before, 1);
}

TEST_F(MainDialog, TheRunsEndIsToldOrShutsDownAndGivesTheControlsBack)
{
    ShutdownFn previous = CMovaltoDlg::SetShutdownFunction(&RecordShutdown);
    struct Case {
        const char* name;
        int stopped, shutdown, session;
        const wchar_t* box;
        bool shutsDown;
    };
    // A finished run that is told opens the output folder too: it is left to
    // the end-to-end run, which looks at the real screen.
    const Case cases[] = {
        {"stopped", 1, 0, 8, L"Mission Stopped", false},
        {"stopped with shutdown set", 1, 1, 8, L"Mission Stopped", false},
        {"finished with shutdown set", 0, 1, 8, L"", true},
        {"stopped while locked", 1, 0, 7, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_shutdownCalled = false;
        dialog->EnableControls(false);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog->GetSafeHwnd(), 1001)));
        g_AppSettings.bStopRequested = c.stopped;
        g_AppSettings.bShutdownComputer = c.shutdown;
        dialog->m_nSessionState = c.session;
        boxes.shown.clear();
        ASSERT_TRUE(EndRun());
        if (c.box[0] == 0) {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0], c.box);
        }
        EXPECT_EQ(g_shutdownCalled, c.shutsDown);
        if (c.shutsDown) {
            EXPECT_EQ(g_shutdownFlags, static_cast<UINT>(EWX_SHUTDOWN));
        }
        EXPECT_EQ(g_AppSettings.bStopRequested, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog->GetSafeHwnd(), 1001)));
    }
    g_AppSettings.bShutdownComputer = 0;
    dialog->m_nSessionState = 8;
    CMovaltoDlg::SetShutdownFunction(previous);
}

TEST_F(MainDialog, StopAndPauseDoNothingWithoutARun)
{
    dialog->AppendItem(MakeItem(L"clip.avi", true));
    apptest::ClickButton(dialog->GetSafeHwnd(), 1169);
    apptest::ClickButton(dialog->GetSafeHwnd(), 1168);
    EXPECT_EQ(g_AppSettings.bStopRequested, 0);
    // During a run Start stops it, once.
    g_AppSettings.bConverting = true;
    apptest::ClickButton(dialog->GetSafeHwnd(), 1031);
    EXPECT_EQ(g_AppSettings.bStopRequested, 1);
    EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0) << "Start during a run started encoders";
    g_AppSettings.bConverting = false;
    g_AppSettings.bStopRequested = 0;
}

TEST_F(MainDialog, WithNoEncoderAtAllTheItemsFailAtOnceAndTheResultSaysSo)
{
    // No encoder program in this folder: every start fails, so no item can be
    // handed out. The run ends at once, with the items failed, not "Ready",
    // and not after a wait for each item.
    ConversionTiming saved = CMovaltoDlg::RunTiming();
    CMovaltoDlg::RunTiming() = ConversionTiming{10, 20, 100, 10, 600000};
    for (const wchar_t* name : {L"one.avi", L"two.avi", L"three.avi"})
        dialog->AppendItem(MakeItem(name, true));
    std::wstring output = folder + L"\\out\\";
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    g_AppSettings.nMultiTask = 2;
    boxes.shown.clear();
    coretest::LogCapture log;
    apptest::ClickButton(dialog->GetSafeHwnd(), 1031);
    // The failed start's box, then the result's.
    bool ended = testsupport::PumpUntil([&] { return boxes.shown.size() >= 2 && !g_AppSettings.bConverting; }, 60000);
    CMovaltoDlg::RunTiming() = saved;
    ASSERT_TRUE(ended) << "the run did not end";
    // The failed start is told once, and so is the result.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].rfind(L"The encoder process could not be started.", 0), 0u);
    // A run where every item failed is no success: it says so, and why.
    const std::wstring why = L": no encoder process runs: EncoderProxy.exe could not be started";
    EXPECT_EQ(boxes.shown[1], L"3 of 3 items failed:\none.avi" + why + L"\ntwo.avi" + why + L"\nthree.avi" + why);
    for (long row = 0; row < 3; ++row)
        EXPECT_EQ(StatusOf(*dialog, row), L"Failed") << row;
    int told = 0;
    for (const coretest::LoggedLine& line : log.Lines())
        told += line.text.find(L"Get valid encoder task error!") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog->GetSafeHwnd(), 1001)));
}

TEST_F(MainDialog, InDeutschTheResultCountsInTheLanguageAndGivesEachReasonInIt)
{
    // The reason is the program's own, kept in the log's English: the box
    // says it in German, and its verb agrees with the count.
    ConversionTiming saved = CMovaltoDlg::RunTiming();
    CMovaltoDlg::RunTiming() = ConversionTiming{10, 20, 100, 10, 600000};
    lstrcpynW(g_szLanguageFile, L"Deutsch.ini", 512);
    const std::wstring why = L": kein Encoder-Prozess läuft: EncoderProxy.exe konnte nicht gestartet werden";
    const struct {
        std::vector<const wchar_t*> names;
        std::wstring result;
    } cases[] = {
        {{L"one.avi"}, L"1 von 1 Einträgen ist fehlgeschlagen:\none.avi" + why},
        {{L"one.avi", L"two.avi"}, L"2 von 2 Einträgen sind fehlgeschlagen:\none.avi" + why + L"\ntwo.avi" + why},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.size());
        dialog->DestroyWindow();
        OpenDialog();
        for (const wchar_t* name : c.names)
            dialog->AppendItem(MakeItem(name, true));
        std::wstring output = folder + L"\\out\\";
        lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
        boxes.shown.clear();
        apptest::ClickButton(dialog->GetSafeHwnd(), 1031);
        bool ended =
            testsupport::PumpUntil([&] { return boxes.shown.size() >= 2 && !g_AppSettings.bConverting; }, 60000);
        ASSERT_TRUE(ended) << "the run did not end";
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(apptest::Utf8(boxes.shown[1]), apptest::Utf8(c.result));
    }
    CMovaltoDlg::RunTiming() = saved;
}

TEST_F(MainDialog, AStartBeforeTheRunsCompletionIsHandledStartsNothing)
{
    // The run ends at once (no encoder in this folder); its completion is
    // held in the queue while Start is clicked.
    dialog->AppendItem(MakeItem(L"one.avi", true));
    std::wstring output = folder + L"\\out\\";
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    g_AppSettings.nMultiTask = 1;
    boxes.shown.clear();
    apptest::ClickButton(window, 1031);
    MSG pending = {};
    const DWORD since = GetTickCount();
    // Sent messages (the worker's) are handled by the peek; posted ones wait.
    while (!PeekMessageW(&pending, window, WM_CONVERT_COMPLETE, WM_CONVERT_COMPLETE, PM_NOREMOVE) &&
           GetTickCount() - since < 30000)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE | QS_POSTMESSAGE);
    ASSERT_EQ(pending.message, WM_CONVERT_COMPLETE) << "the run did not end";
    EXPECT_TRUE(g_AppSettings.bConverting) << "the run was over before its completion";
    apptest::ClickButton(window, 1031);
    apptest::ClickButton(window, 1169);

    ASSERT_TRUE(testsupport::PumpUntil([] { return !g_AppSettings.bConverting; }, 30000));
    testsupport::PumpPending();
    // One run: one failed start, one result, and the item stays as it ended.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].rfind(L"The encoder process could not be started.", 0), 0u);
    EXPECT_EQ(boxes.shown[1],
              L"1 of 1 items failed:\none.avi: no encoder process runs: EncoderProxy.exe could not be started");
    EXPECT_EQ(StatusOf(*dialog, 0), L"Failed");
    EXPECT_EQ(g_AppSettings.bStopRequested, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, 1001)));
}

namespace {

// The main dialog whose encoder pool starts the program folder's real
// encoder; a test program built without one skips these tests. Whatever a
// test set up of the pool and the run's timing is undone before the dialog
// closes.
class MainDialogWithEncoder : public MainDialog {
protected:
    void SetUp() override
    {
        MainDialog::SetUp();
        if (HasFatalFailure())
            return;
        clips = apptest::EncoderClipFolder();
        if (!apptest::UseProgramFoldersEncoders())
            GTEST_SKIP() << "no EncoderProxy.exe in the program folder";
        ASSERT_FALSE(clips.empty());
    }

    void TearDown() override
    {
        EncoderProxyPool::SetHandOutHook(nullptr);
        EncoderProxyPool::SetStartHook(nullptr);
        EncoderProxyPool::SetProgramFolder(nullptr);
        CMovaltoDlg::RunTiming() = savedTiming;
        MainDialog::TearDown();
    }

    // Clicks Start and waits for the run to be over and its result told, for
    // as long as its items' statuses move: whether it was, before they stood
    // still for `quietMs`. A loaded machine converts slowly, a stuck run not
    // at all.
    bool RunToItsEnd(DWORD quietMs)
    {
        boxes.shown.clear();
        apptest::ClickButton(window, 1031);
        std::wstring seen;
        DWORD movedAt = GetTickCount();
        bool ended = false;
        testsupport::PumpUntil(
            [&] {
                ended = !g_AppSettings.bConverting && !boxes.shown.empty();
                std::wstring now;
                for (int i = 0; i < dialog->GetItemCount(); ++i) {
                    now += static_cast<const wchar_t*>(dialog->GetItem(i)->strStatus);
                    now += L"|" + std::to_wstring(dialog->GetItem(i)->nPercent) + L"\n";
                }
                if (now != seen) {
                    seen = now;
                    movedAt = GetTickCount();
                }
                return ended || GetTickCount() - movedAt >= quietMs;
            },
            kRunCeilingMs);
        return ended;
    }

    // However it moves, no run of these tests is waited for longer.
    static const DWORD kRunCeilingMs = 1800000;

    // Two real clips to convert one after the other on one encoder.
    void AddTwoRealItems()
    {
        const std::wstring output = folder + L"\\out\\";
        for (const wchar_t* name : {L"first.mp4", L"second.mp4"}) {
            struCSourceInfo* item = MakeItem(name, true, 4);
            item->strSourceFile = (clips + L"h264_aac.mp4").c_str();
            item->strOutputFile = (output + name).c_str();
            dialog->AppendItem(item);
        }
        lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
        g_AppSettings.nMultiTask = 1;
    }

    std::wstring clips;  // the encoder's test clips
    const ConversionTiming savedTiming = CMovaltoDlg::RunTiming();
    coretest::LogCapture log;  // told with a failure
};

HWND g_pausingWindow = NULL;
LONG g_pausingHandOuts = 0;
LONG g_stoppingHandOuts = 0;

}  // namespace

// Stop pressed just as the worker takes an encoder for an item: the pool had
// no task of it to stop yet (the hook stands for a Stop whose command went
// out a moment before). The task that goes out is stopped too: the run ends
// with it stopped and its output gone, not with its encoder ended mid-task
// by the run's end, the row left converting and a cut file under its name.
TEST_F(MainDialogWithEncoder, AStopPressedAsATaskIsHandedOutStopsThatTaskToo)
{
    // Pauses after the hand-out longer than the whole task: a worker that
    // looked at the stop only after them would let the task end "Completed".
    ConversionTiming slow;
    slow.handOutPauseMs = 6000;
    slow.pollMs = 6000;
    CMovaltoDlg::RunTiming() = slow;
    EncoderProxyPool::SetHandOutHook([](EncoderProxyPool*, EncoderProxyClient*) { g_AppSettings.bStopRequested = 1; });
    const std::wstring output = folder + L"\\out\\";
    for (const wchar_t* name : {L"long.mp4", L"h264_aac.mp4"}) {
        struCSourceInfo* item = MakeItem(name, true, 30);
        item->strSourceFile = (clips + name).c_str();
        item->strOutputFile = (output + name).c_str();
        dialog->AppendItem(item);
    }
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    g_AppSettings.nMultiTask = 2;
    ASSERT_TRUE(RunToItsEnd(60000)) << "the run did not end";
    EXPECT_EQ(boxes.shown.back(), L"Mission Stopped");
    EXPECT_EQ(StatusOf(*dialog, 0), L"Stopped") << log.Dump();
    const std::wstring first(dialog->GetItem(0)->strOutputFile);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(GetFileAttributesW(first.c_str()), INVALID_FILE_ATTRIBUTES) << "left: " << first;
}

// Stop pressed as the worker hands out an item in the middle of the list,
// one encoder converting the items in turn: the item before it keeps its
// finished output, the one handed out is stopped and leaves nothing, and the
// one after it is never started.
TEST_F(MainDialogWithEncoder, AStopPressedAsAMiddleItemIsHandedOutStopsThereAndKeepsWhatWasDone)
{
    ConversionTiming slow;
    slow.handOutPauseMs = 6000;
    slow.pollMs = 6000;
    CMovaltoDlg::RunTiming() = slow;
    g_stoppingHandOuts = 0;
    EncoderProxyPool::SetHandOutHook([](EncoderProxyPool*, EncoderProxyClient*) {
        if (InterlockedIncrement(&g_stoppingHandOuts) == 2)
            g_AppSettings.bStopRequested = 1;
    });
    const std::wstring output = folder + L"\\out\\";
    const wchar_t* const names[] = {L"h264_aac.mp4", L"long.mp4", L"third.mp4"};
    for (const wchar_t* name : names) {
        // As long as the clips: a finished output must play as long as its item.
        struCSourceInfo* item = MakeItem(name, true, name == names[1] ? 30 : 4);
        item->strSourceFile = (clips + (name == names[2] ? names[0] : name)).c_str();
        item->strOutputFile = (output + name).c_str();
        dialog->AppendItem(item);
    }
    const std::wstring third = StatusOf(*dialog, 2);
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    g_AppSettings.nMultiTask = 1;
    ASSERT_TRUE(RunToItsEnd(120000)) << "the run did not end";
    EXPECT_EQ(boxes.shown.back(), L"Mission Stopped");
    EXPECT_EQ(g_stoppingHandOuts, 2) << "the item after the stop was handed out";
    EXPECT_EQ(StatusOf(*dialog, 0), L"Completed") << log.Dump();
    EXPECT_EQ(StatusOf(*dialog, 1), L"Stopped") << log.Dump();
    EXPECT_EQ(StatusOf(*dialog, 2), third);
    EXPECT_NE(GetFileAttributesW((output + names[0]).c_str()), INVALID_FILE_ATTRIBUTES);
    for (const wchar_t* name : {names[1], names[2]})
        EXPECT_EQ(GetFileAttributesW((output + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
}

// The replacement of a finished task's encoder can take a while to start: the
// next item waits for it however short the run's grace is set, rather than
// being failed while its encoder is still starting.
TEST_F(MainDialogWithEncoder, TheNextItemWaitsForAReplacementEncoderThatIsStillStarting)
{
    // A grace far shorter than any start of a process.
    CMovaltoDlg::RunTiming() = ConversionTiming{10, 20, 100, 10, 1};
    AddTwoRealItems();
    ASSERT_TRUE(RunToItsEnd(120000)) << "the run did not end";
    EXPECT_EQ(boxes.shown.back(), L"Mission accomplished!") << log.Dump();
    EXPECT_EQ(StatusOf(*dialog, 0), L"Completed");
    EXPECT_EQ(StatusOf(*dialog, 1), L"Completed");
}

DWORD g_windowThread = 0;
LONG g_startsOnWindowThread = 0;
LONG g_startsElsewhere = 0;

// The run's encoders, the first ones and the one that replaces a finished
// task's, are started off the window's thread: the window goes on answering
// however long a loaded machine takes to start a process. The second item of
// a one-encoder run is converted by the replacement.
TEST_F(MainDialogWithEncoder, TheRunsEncodersStartOffTheWindowsThread)
{
    g_windowThread = GetWindowThreadProcessId(window, nullptr);
    g_startsOnWindowThread = 0;
    g_startsElsewhere = 0;
    EncoderProxyPool::SetStartHook([](EncoderProxyPool*) {
        InterlockedIncrement(GetCurrentThreadId() == g_windowThread ? &g_startsOnWindowThread : &g_startsElsewhere);
    });
    AddTwoRealItems();
    ASSERT_TRUE(RunToItsEnd(120000)) << "the run did not end";
    EXPECT_EQ(boxes.shown.back(), L"Mission accomplished!") << log.Dump();
    EXPECT_EQ(StatusOf(*dialog, 0), L"Completed");
    EXPECT_EQ(StatusOf(*dialog, 1), L"Completed");
    EXPECT_EQ(g_startsOnWindowThread, 0) << "the window's thread started encoders";
    EXPECT_GE(g_startsElsewhere, 2) << "the first encoder and its replacement";
}

namespace {

LONG g_fileWorkOnWindowThread[4] = {};
LONG g_fileWorkElsewhere[4] = {};

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write " << testing::PrintToString(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

// The waits of a run on its files and processes are never the window's: the
// look at the output folder before each hand-out (a folder of thousands of
// files), the check of a finished task's output, the end of a failed task's
// process and the deletes of what it left. A run in a folder of other files
// with one item that fails and one that completes.
TEST_F(MainDialogWithEncoder, TheWindowsThreadNeitherListsNorChecksNorWaitsForAnEndNorDeletes)
{
    g_windowThread = GetWindowThreadProcessId(window, nullptr);
    for (int i = 0; i < 4; ++i)
        g_fileWorkOnWindowThread[i] = g_fileWorkElsewhere[i] = 0;
    SetTaskFileWorkHook([](TaskFileWork work) {
        const int kind = static_cast<int>(work);
        InterlockedIncrement(GetCurrentThreadId() == g_windowThread ? &g_fileWorkOnWindowThread[kind]
                                                                    : &g_fileWorkElsewhere[kind]);
    });
    struct Unhook {
        ~Unhook() { SetTaskFileWorkHook(nullptr); }
    } unhook;
    AddTwoRealItems();
    const std::wstring output = folder + L"\\out\\";
    CreateDirectoryW(output.c_str(), nullptr);
    for (int i = 0; i < 20; ++i)
        WriteBytes(output + L"other" + std::to_wstring(i) + L".mp4", "x");
    // The first item's source is no media: its encoder fails the task.
    const std::wstring broken = folder + L"\\broken.mp4";
    WriteBytes(broken, std::string(4096, 'x'));
    dialog->GetItem(0)->strSourceFile = broken.c_str();
    ASSERT_TRUE(RunToItsEnd(120000)) << "the run did not end";
    EXPECT_EQ(StatusOf(*dialog, 0), L"Failed") << log.Dump();
    EXPECT_EQ(StatusOf(*dialog, 1), L"Completed") << log.Dump();
    const char* const names[] = {"listing", "check", "delete", "process end"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_fileWorkOnWindowThread[i], 0) << names[i] << " on the window's thread";
    EXPECT_GE(g_fileWorkElsewhere[0], 2) << "each hand-out looks at the folder";
    EXPECT_GE(g_fileWorkElsewhere[1], 1) << "the finished task's files are checked";
    EXPECT_GE(g_fileWorkElsewhere[2], 1) << "the failed task's files are deleted";
    EXPECT_GE(g_fileWorkElsewhere[3], 1) << "the failed task's process is waited for";
}

// Pause pressed while the worker hands out a task that the encoder then
// never takes (its process has ended): the pause held only that task, so it
// holds nothing now and the run goes on with the next item instead of
// waiting for Pause to be pressed again.
TEST_F(MainDialogWithEncoder, APauseWhoseHandOutIsRefusedDoesNotHoldTheRun)
{
    g_pausingWindow = window;
    g_pausingHandOuts = 0;
    EncoderProxyPool::SetHandOutHook([](EncoderProxyPool*, EncoderProxyClient* client) {
        if (InterlockedIncrement(&g_pausingHandOuts) != 1)
            return;
        // Pause as the button gives it, then the encoder is gone.
        SendMessageW(g_pausingWindow, WM_COMMAND, MAKEWPARAM(1168, BN_CLICKED), 0);
        TerminateProcess(client->GetProcessHandle(), 7);
        WaitForSingleObject(client->GetProcessHandle(), 10000);
    });
    AddTwoRealItems();
    ASSERT_TRUE(RunToItsEnd(120000)) << "the run is still held: " << log.Dump();
    EXPECT_EQ(StatusOf(*dialog, 0), L"Failed");
    EXPECT_EQ(StatusOf(*dialog, 1), L"Completed");
}

// A drop of which some files are refused ends with one box that names each
// refused file with its reason (the encoder's words for what a file it cannot
// read is), in the language of the moment: at most ten, and how many more. The
// file that could be added is listed. The box is the unsupported-file notice,
// the UI thread's: the adding thread owns no modal loop.
TEST_F(MainDialogWithEncoder, ADropWithRefusedFilesEndsWithOneBoxThatGivesEachReason)
{
    const std::wstring notes = folder + L"\\notes.mp4";
    {
        HANDLE file = CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const char text[] = "These are notes, not a video.";
        DWORD written = 0;
        WriteFile(file, text, sizeof text - 1, &written, nullptr);
        CloseHandle(file);
    }
    std::vector<std::wstring> dropped = {notes, clips + L"h264_aac.mp4"};
    for (int i = 1; i <= 11; ++i)
        dropped.push_back(folder + L"\\gone " + std::to_wstring(i) + L".mp4");
    auto listed = [&](const wchar_t* notesReason, const wchar_t* goneReason) {
        std::wstring lines = L"\n" + notes + L": " + notesReason;
        for (int i = 1; i <= 9; ++i)
            lines += L"\n" + folder + L"\\gone " + std::to_wstring(i) + L".mp4: " + goneReason;
        return lines;
    };
    const struct {
        const wchar_t* language;
        std::wstring box;
    } cases[] = {
        {L"English.ini", L"12 of 13 files could not be added:" +
                             listed(L"the encoder cannot read it: it is a text file, not a video or sound file",
                                    L"the file is not there") +
                             L"\n... and 2 more; the log holds each reason."},
        {L"Deutsch.ini",
         L"12 von 13 Dateien konnten nicht hinzugefügt werden:" +
             listed(L"der Encoder kann die Datei nicht lesen: sie ist eine Textdatei, keine Video- oder Audiodatei",
                    L"die Datei ist nicht vorhanden") +
             L"\n... und 2 weitere; das Protokoll nennt jeden Grund."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(apptest::Utf8(c.language));
        lstrcpynW(g_szLanguageFile, c.language, 512);
        const int rows = dialog->GetItemCount();
        boxes.shown.clear();
        apptest::UnsupportNoticeAnswerer notices;
        apptest::DropFiles(window, dropped);
        // The notice is asked for before the adding ends.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !dialog->IsAddingFiles(); }, 120000)) << log.Dump();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !notices.shown.empty(); }, 10000)) << "no notice";
        testsupport::PumpPending();
        EXPECT_TRUE(boxes.shown.empty()) << "a message box besides the notice";
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(apptest::Utf8(notices.shown[0]), apptest::Utf8(c.box));
        EXPECT_EQ(notices.threads[0], GetCurrentThreadId());
        EXPECT_EQ(dialog->GetItemCount(), rows + 1);
    }
}

// -- the profile panel ------------------------------------------------------------

namespace {

std::wstring ComboText(HWND combo, int index)
{
    wchar_t text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// Chooses a profile the way the picker's popup does: it stands on the
// profile's category and position, then tells the picker.
void ChooseProfile(CMovaltoDlg& dialog, const wchar_t* name)
{
    const int position = apptest::FindProfile(name);
    ASSERT_GE(position, 0) << name;
    const int wanted = g_ProfileManager.GetProfileAt(position)->list_index;
    const int before = g_ProfileManager.GetCurrentProfileId();
    g_ProfileManager.SelectByListIndex(wanted);
    int shown = 0;
    int inCategory = 0;
    g_ProfileManager.LocateCurrentProfile(&shown, &inCategory);
    g_ProfileManager.SelectByListIndex(before);

    COXComboBoxVelm& picker = dialog.GetProfilePicker();
    picker.OnDropDown();
    picker.GetMenu().m_nCategoryIndex = shown;
    picker.GetMenu().m_nProfileIndex = inCategory;
    picker.SendMessage(WM_PROFILE_CHANGED, 0, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return g_AppSettings.nProfileIndex == wanted; })) << name;
    testsupport::PumpPending();
}

std::wstring OutputCell(CMovaltoDlg& dialog, long row)
{
    CString text;
    dialog.GetGrid().CopyTextAt(3, row, &text);
    return std::wstring(text);
}

}  // namespace

TEST_F(MainDialog, AtStartThePickerAndTheQualityListShowTheCurrentProfile)
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    HWND window = dialog->GetSafeHwnd();
    EXPECT_EQ(apptest::ItemText(window, 1250), std::wstring(profile->desc_s));
    EXPECT_EQ(dialog->GetProfilePicker().GetIconIndex(), g_ProfileManager.GetCategoryIconIndex(profile->category_id));

    HWND quality = GetDlgItem(window, 1039);
    ASSERT_EQ(SendMessageW(quality, CB_GETCOUNT, 0, 0), profile->quicksettings.GetCount());
    for (int i = 0; i < profile->quicksettings.GetCount(); ++i)
        EXPECT_EQ(ComboText(quality, i), std::wstring(profile->quicksettings.GetItem(i)->name));
    EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), profile->quicksettings.current.id);
}

// A click elsewhere on the main window activates it, and the dialog gives the
// focus back to its last focus, the picker: the popup closes all the same,
// the picker no longer shows itself open, and nothing is chosen. The picker
// opens it again with one click and closes it with the next.
TEST_F(MainDialog, TheProfilePopupClosesWhenTheMainWindowTakesTheActivationBack)
{
    COXComboBoxVelm& picker = dialog->GetProfilePicker();
    CDialogProfileMenu& popup = picker.GetMenu();
    const int before = g_ProfileManager.GetCurrentProfileId();
    auto click = [&] {
        picker.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 12));
        picker.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 12));
        testsupport::PumpPending();
    };
    auto shown = [&] { return popup.GetSafeHwnd() != nullptr && popup.IsWindowVisible(); };
    click();
    ASSERT_TRUE(shown());
    ASSERT_EQ(::GetActiveWindow(), popup.GetSafeHwnd());
    dialog->SetActiveWindow();
    ASSERT_EQ(::GetFocus(), picker.GetSafeHwnd());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !shown(); })) << "the popup stayed open";
    EXPECT_FALSE(picker.IsMenuShown());
    EXPECT_EQ(g_ProfileManager.GetCurrentProfileId(), before);

    click();
    EXPECT_TRUE(shown());
    click();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(picker.IsMenuShown());
}

TEST_F(MainDialog, ChoosingAProfileRenamesTheOutputsAndRefillsTheQualityList)
{
    HWND window = dialog->GetSafeHwnd();
    HWND quality = GetDlgItem(window, 1039);
    // Two items whose names differ only by the suffix that kept them apart.
    struCSourceInfo* first = MakeItem(L"clip.mp4", true);
    struCSourceInfo* second = MakeItem(L"clip.mp4", true);
    second->strSourceFile = L"C:\\other\\clip.mp4";
    second->strOutputFile = L"C:\\out\\clip (2).mp4";
    dialog->AppendItem(first);
    dialog->AppendItem(second);
    g_AppSettings.bCombine = 1;

    // A profile whose single quality cannot be changed.
    ChooseProfile(*dialog, L"WAV Audio (*.wav)");
    EXPECT_EQ(std::wstring(g_ProfileManager.GetCurrentProfile()->desc_s), L"WAV Audio (*.wav)");
    EXPECT_EQ(apptest::ItemText(window, 1250), L"WAV Audio (*.wav)");
    EXPECT_EQ(std::wstring(dialog->GetItem(0)->strOutputFile), L"C:\\out\\clip.wav");
    EXPECT_EQ(std::wstring(dialog->GetItem(1)->strOutputFile), L"C:\\out\\clip (2).wav");
    EXPECT_EQ(OutputCell(*dialog, 0), L"clip.wav");
    EXPECT_EQ(OutputCell(*dialog, 1), L"clip (2).wav");
    EXPECT_EQ(SendMessageW(quality, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(ComboText(quality, 0), L"Normal Quality");
    EXPECT_FALSE(IsWindowEnabled(quality));
    EXPECT_EQ(g_AppSettings.bCombine, 0);

    // A profile with three qualities, the middle one chosen.
    ChooseProfile(*dialog, L"AVI XviD Video (*.avi)");
    EXPECT_EQ(std::wstring(dialog->GetItem(0)->strOutputFile), L"C:\\out\\clip.avi");
    EXPECT_EQ(std::wstring(dialog->GetItem(1)->strOutputFile), L"C:\\out\\clip (2).avi");
    EXPECT_EQ(OutputCell(*dialog, 1), L"clip (2).avi");
    ASSERT_EQ(SendMessageW(quality, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ComboText(quality, 2), L"High Quality (larger file)");
    EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(IsWindowEnabled(quality));
    dialog->UpdateWindow();
    EXPECT_FALSE(apptest::SaveScreenAreaPng({window}, L"main_window_profile_panel").empty());

    // The choice is what the next start opens with.
    const int chosen = g_ProfileManager.GetCurrentProfileId();
    dialog->DestroyWindow();
    dialog.reset();
    OpenDialog();
    EXPECT_EQ(g_ProfileManager.GetCurrentProfileId(), chosen);
    EXPECT_EQ(apptest::ItemText(dialog->GetSafeHwnd(), 1250), L"AVI XviD Video (*.avi)");
}

// A row tells what is on disk. A converted row that the user unticked keeps
// "Completed" and the name of the file it wrote through a change of format or
// folder; a row still to convert takes the new name and, nothing being written
// under it yet, is Ready. Ticked again, the kept row takes the name the
// current format gives, past the files already there.
TEST_F(MainDialog, AConvertedRowLeftUntickedKeepsItsFileThroughChangesOfFormatAndFolder)
{
    const std::wstring out = folder + L"\\out\\";
    const std::wstring other = folder + L"\\other\\";
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    // What this run and earlier ones wrote.
    for (const wchar_t* name : {L"IMG_4711.mp4", L"IMG_4711.avi", L"IMG_4711 (2).avi", L"clip.mp4", L"clip.avi"}) {
        HANDLE file = CreateFileW((out + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    dialog->ApplyOutputFolder(out.c_str());
    auto converted = [&](const wchar_t* name, bool checked) {
        struCSourceInfo* item = MakeItem(name, checked);
        item->strOutputFile = (out + name).c_str();
        item->strStatus = L"Completed";
        item->nStatusKey = kMainCompleted;
        return item;
    };
    dialog->AppendItem(converted(L"IMG_4711.mp4", false));
    dialog->AppendItem(converted(L"clip.mp4", true));
    auto expectRow = [&](int row, const std::wstring& path, const wchar_t* status) {
        EXPECT_EQ(std::wstring(dialog->GetItem(row)->strOutputFile), path) << "row " << row;
        EXPECT_EQ(OutputCell(*dialog, row), path.substr(path.rfind(L'\\') + 1)) << "row " << row;
        EXPECT_EQ(StatusOf(*dialog, row), status) << "row " << row;
    };

    ChooseProfile(*dialog, L"AVI XviD Video (*.avi)");
    expectRow(0, out + L"IMG_4711.mp4", L"Completed");
    expectRow(1, out + L"clip (2).avi", L"Ready");
    // For review, in both languages.
    HWND window = dialog->GetSafeHwnd();
    HWND languages = GetDlgItem(window, 1208);
    const int english = ComboText(languages, 0) == L"English" ? 0 : 1;
    dialog->UpdateWindow();
    EXPECT_FALSE(apptest::SaveScreenAreaPng({window}, L"main_window_kept_row_English").empty());
    apptest::SelectComboItem(window, 1208, 1 - english);
    EXPECT_EQ(StatusOf(*dialog, 0), std::wstring(GetLanguageSectionString(L"MainDialog", kMainCompleted, L"")));
    EXPECT_NE(StatusOf(*dialog, 0), L"Completed");
    dialog->UpdateWindow();
    EXPECT_FALSE(apptest::SaveScreenAreaPng({window}, L"main_window_kept_row_Deutsch").empty());
    apptest::SelectComboItem(window, 1208, english);

    dialog->ApplyOutputFolder(other.c_str());
    expectRow(0, out + L"IMG_4711.mp4", L"Completed");
    expectRow(1, other + L"clip.avi", L"Ready");

    // Ticked again, as a click on its check box does it.
    dialog->ApplyOutputFolder(out.c_str());
    CWnd* cells = dialog->GetGrid().m_grid;
    ASSERT_NE(cells, nullptr);
    cells->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(17, 15));
    cells->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(17, 15));
    ASSERT_TRUE(dialog->GetItem(0)->bChecked);
    expectRow(0, out + L"IMG_4711 (3).avi", L"Ready");

    // A converted row of the current format and folder, unticked and ticked
    // again, keeps its name and state: Start gives it a free name.
    dialog->GetItem(0)->strOutputFile = (out + L"IMG_4711.avi").c_str();
    dialog->GetItem(0)->strStatus = L"Completed";
    dialog->GetItem(0)->nStatusKey = kMainCompleted;
    for (int i = 0; i < 2; ++i) {
        cells->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(17, 15));
        cells->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(17, 15));
    }
    ASSERT_TRUE(dialog->GetItem(0)->bChecked);
    dialog->RefreshAllRows();
    expectRow(0, out + L"IMG_4711.avi", L"Completed");
}

namespace {

void SetWire(WireChar* target, size_t capacity, const wchar_t* text)
{
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < capacity; ++i)
        target[i] = static_cast<WireChar>(text[i]);
    target[i] = 0;
}

// An item whose probe found two audio streams.
struCSourceInfo* MakeTwoStreamItem(const wchar_t* name)
{
    struCSourceInfo* item = MakeItem(name, true);
    item->nAudioStreams = 2;
    item->mediaInfo.nAudioEntries = 2;
    const wchar_t* formats[2] = {L"AAC", L"AC-3"};
    const wchar_t* channels[2] = {L"2 channels", L"6 channels"};
    const wchar_t* languages[2] = {L"English", L"German"};
    for (int i = 0; i < 2; ++i) {
        ProxyAudioDetail& audio = item->mediaInfo.audio[i];
        SetWire(audio.szFormat, sizeof(audio.szFormat) / sizeof(WireChar), formats[i]);
        SetWire(audio.szChannels, sizeof(audio.szChannels) / sizeof(WireChar), channels[i]);
        SetWire(audio.szLanguage, sizeof(audio.szLanguage) / sizeof(WireChar), languages[i]);
    }
    item->nSelectedStream = 1;
    return item;
}

}  // namespace

TEST_F(MainDialog, TheAudioListShowsTheItemsStreamsAndAChoiceIsStoredOnlyForAValidRow)
{
    HWND window = dialog->GetSafeHwnd();
    HWND audio = GetDlgItem(window, 1033);
    dialog->AppendItem(MakeTwoStreamItem(L"one.mkv"));
    dialog->AppendItem(MakeTwoStreamItem(L"two.mkv"));

    dialog->SendMessage(WM_FILL_AUDIO_COMBO, 1, 0);
    ASSERT_EQ(SendMessageW(audio, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboText(audio, 0), L"Audio Stream #0: AAC, 2 channels, English");
    EXPECT_EQ(ComboText(audio, 1), L"Audio Stream #1: AC-3, 6 channels, German");
    EXPECT_EQ(SendMessageW(audio, CB_GETCURSEL, 0, 0), 1);
    // A row that names no item empties the list.
    for (WPARAM row : {static_cast<WPARAM>(-1), static_cast<WPARAM>(2)}) {
        dialog->SendMessage(WM_FILL_AUDIO_COMBO, row, 0);
        EXPECT_EQ(SendMessageW(audio, CB_GETCOUNT, 0, 0), 0);
    }

    // The grid's menu chooses a stream: stored, and the list shows it.
    OwnMessages::SendRequest(window, WM_SELECT_AUDIO, 0, 0);
    EXPECT_EQ(dialog->GetItem(0)->nSelectedStream, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return SendMessageW(audio, CB_GETCOUNT, 0, 0) == 2; }));
    EXPECT_EQ(SendMessageW(audio, CB_GETCURSEL, 0, 0), 0);
    OwnMessages::SendRequest(window, WM_SELECT_AUDIO, 7, 0);
    EXPECT_EQ(dialog->GetItem(1)->nSelectedStream, 1);

    // A choice in the list goes to the grid's current row.
    dialog->GetGrid().SetCurrentCell(1, 1);
    dialog->SendMessage(WM_FILL_AUDIO_COMBO, 1, 0);
    SendMessageW(audio, CB_SETCURSEL, 0, 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1033, CBN_SELCHANGE), reinterpret_cast<LPARAM>(audio));
    EXPECT_EQ(dialog->GetItem(1)->nSelectedStream, 0);
    EXPECT_EQ(dialog->GetItem(0)->nSelectedStream, 0);
    // A list without a selection changes no item.
    dialog->GetItem(1)->nSelectedStream = 1;
    SendMessageW(audio, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1033, CBN_SELCHANGE), reinterpret_cast<LPARAM>(audio));
    EXPECT_EQ(dialog->GetItem(1)->nSelectedStream, 1);
}

// What the window keeps of earlier texts follows a change of language at once:
// the audio list of the current item and the rows' information.
TEST_F(MainDialog, ALanguageSwitchRewritesTheAudioListAndTheRowsInformation)
{
    HWND window = dialog->GetSafeHwnd();
    HWND audio = GetDlgItem(window, 1033);
    dialog->AppendItem(MakeTwoStreamItem(L"one.mkv"));
    dialog->GetGrid().SetCurrentCell(1, 0);
    dialog->SendMessage(WM_FILL_AUDIO_COMBO, 0, 0);
    ASSERT_EQ(ComboText(audio, 1), L"Audio Stream #1: AC-3, 6 channels, German");

    HWND languages = GetDlgItem(window, 1208);
    int deutsch = -1;
    for (int i = 0; i < SendMessageW(languages, CB_GETCOUNT, 0, 0); ++i) {
        if (ComboText(languages, i) == L"Deutsch")
            deutsch = i;
    }
    ASSERT_GE(deutsch, 0);
    apptest::SelectComboItem(window, 1208, deutsch);
    testsupport::PumpPending();
    ASSERT_EQ(SendMessageW(audio, CB_GETCOUNT, 0, 0), 2);
    // The encoder's "6 channels" in the language too.
    EXPECT_EQ(apptest::Utf8(ComboText(audio, 1)), apptest::Utf8(L"Audiospur #1: AC-3, 6 Kanäle, German"));
    EXPECT_EQ(SendMessageW(audio, CB_GETCURSEL, 0, 0), 1);
    // A track that names no language ends at its channels, with nothing
    // after them: "und" (undetermined) reads as a German word.
    ProxyAudioDetail& first = dialog->GetItem(0)->mediaInfo.audio[0];
    for (const wchar_t* none : {L"", L"und"}) {
        SetWire(first.szLanguage, sizeof(first.szLanguage) / sizeof(WireChar), none);
        dialog->SendMessage(WM_FILL_AUDIO_COMBO, 0, 0);
        EXPECT_EQ(apptest::Utf8(ComboText(audio, 0)), apptest::Utf8(L"Audiospur #0: AAC, 2 Kanäle"));
    }
    CString information;
    dialog->GetGrid().CopyTextAt(2, 0, &information);
    EXPECT_EQ(std::wstring(information).find(L"Gesamt:"), 0u) << apptest::Utf8(std::wstring(information));
}

// -- commands that reach outside the program -----------------------------------------

#include "widgets/WidgetHooks.h"

namespace {

struct ShellCall {
    std::wstring verb;
    std::wstring file;
    int show;
};
std::vector<ShellCall> g_shellCalls;

HINSTANCE RecordShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT show)
{
    g_shellCalls.push_back({verb != nullptr ? verb : L"", file != nullptr ? file : L"", show});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

}  // namespace

TEST_F(MainDialog, TheOutputFolderIsMadeBeforeItOpensAndTheHomePageComesFromTheLinkFile)
{
    WidgetShellCalls calls{};
    calls.shellExecute = &RecordShellExecute;
    WidgetShellCalls previous = WidgetSetShellCalls(calls);
    g_shellCalls.clear();

    std::wstring output = folder + L"\\made\\for\\output\\";
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    apptest::ClickButton(dialog->GetSafeHwnd(), 1029);
    DWORD attributes = GetFileAttributesW(output.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));

    apptest::ClickButton(dialog->GetSafeHwnd(), 1008);

    // Without link.ini the command ends after the one message saying so.
    DeleteFileW((folder + L"\\link.ini").c_str());
    size_t boxesBefore = boxes.shown.size();
    apptest::ClickButton(dialog->GetSafeHwnd(), 1008);
    WidgetSetShellCalls(previous);

    ASSERT_EQ(g_shellCalls.size(), 2u);
    EXPECT_EQ(g_shellCalls[0].verb, L"open");
    EXPECT_EQ(g_shellCalls[0].file, output);
    EXPECT_EQ(g_shellCalls[0].show, SW_SHOWNORMAL);
    EXPECT_EQ(g_shellCalls[1].file, L"https://www.velm.example/movalto/");
    EXPECT_EQ(g_shellCalls[1].show, SW_SHOW);
    EXPECT_EQ(boxes.shown.size(), boxesBefore + 1);
}

// The update notice asks "Download ... now?": a click on it opens the
// download page of the shipped link.ini, through the shell's seam. The link
// file of an older install names no download page: its home page is opened,
// with no message; a file without either page is told once.
TEST_F(MainDialog, AClickOnTheUpdateNoticeOpensTheDownloadPageOrElseTheHomePageOfTheLinkFile)
{
    const std::wstring linkFile = folder + L"\\link.ini";
    const struct {
        const char* name;
        const wchar_t* link;    // nullptr: the shipped file
        const wchar_t* opened;  // nullptr: nothing
        size_t boxes;
    } cases[] = {
        {"shipped", nullptr, L"https://www.velm.example/movalto/download/", 0},
        {"older install",
         L"[Link]\r\nTitle=Movalto\r\nVersion=1.0.0\r\nHome page=https://www.velm.example/movalto/\r\n"
         L"Support=mailto:support@velm.example\r\n",
         L"https://www.velm.example/movalto/", 0},
        {"neither page", L"[Link]\r\nTitle=Movalto\r\n", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.link != nullptr) {
            const std::string bytes = apptest::Utf8(c.link);
            HANDLE file = CreateFileW(linkFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
            ASSERT_EQ(written, bytes.size());
        }
        WidgetShellCalls calls{};
        calls.shellExecute = &RecordShellExecute;
        WidgetShellCalls previous = WidgetSetShellCalls(calls);
        g_shellCalls.clear();
        const size_t boxesBefore = boxes.shown.size();
        OwnMessages::SendRequest(window, WM_NOTIFIER_CLICK, 0, 0);
        WidgetSetShellCalls(previous);
        EXPECT_EQ(boxes.shown.size(), boxesBefore + c.boxes);
        if (c.opened == nullptr) {
            EXPECT_TRUE(g_shellCalls.empty());
            continue;
        }
        ASSERT_EQ(g_shellCalls.size(), 1u);
        EXPECT_EQ(g_shellCalls[0].verb, L"open");
        EXPECT_EQ(g_shellCalls[0].file, c.opened);
        EXPECT_EQ(g_shellCalls[0].show, SW_SHOW);
    }
}

TEST_F(MainDialog, RestoringTheMainWindowBringsTheProgressWindowUpToo)
{
    ResetProgressShowState();
    g_pProgressDlg = new CProgressDlg();
    g_pProgressDlg->Show(L"Converting...", CProgressDlg::MODE_CONVERTING, dialog.get());
    HWND progress = g_pProgressDlg->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(progress));
    ShowWindow(progress, SW_HIDE);

    dialog->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsWindowVisible(progress));
    EXPECT_FALSE(IsIconic(progress));

    // Without a progress window the command is the dialog's own.
    g_pProgressDlg->Close();
    delete g_pProgressDlg;
    g_pProgressDlg = nullptr;
    dialog->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsWindow(dialog->GetSafeHwnd()));
}

namespace {

// Reads the main window's own message map, which the class keeps to itself.
struct MainWindowMap : CMovaltoDlg {
    static const FwMessageMap* Own() { return FwGetThisMessageMap(); }
};

}  // namespace

// The main window's messages come from many headers (the list, the encoders,
// the burner, the updater); two of them with one number would send one
// sender's news to the other's handler, and only the first would ever run.
TEST(MainWindowMessages, EachMessageHasItsOwnNumber)
{
    std::vector<UINT> seen;
    for (const FwMsgEntry* e = MainWindowMap::Own()->entries; e->kind != FwEntryEnd; ++e) {
        if (e->kind != FwEntryMessage || e->message < WM_APP)
            continue;
        for (UINT other : seen)
            EXPECT_NE(other, e->message) << "WM_APP + 0x" << std::hex << (e->message - WM_APP) << " is handled twice";
        seen.push_back(e->message);
    }
    EXPECT_GT(seen.size(), 10u);
}

// -- the run's end and the computer's shutdown ---------------------------------------

// With "shut down the computer when done" ticked, only a run whose every item
// completed shuts it down; a run with a failure says which and why, and that
// the computer stayed on because of them, even to a locked workstation.
TEST_F(MainDialog, ARunWithFailedItemsDoesNotShutTheComputerDownAndSaysWhy)
{
    ShutdownFn previous = CMovaltoDlg::SetShutdownFunction(&RecordShutdown);
    WidgetShellCalls calls{};
    calls.shellExecute = &RecordShellExecute;
    WidgetShellCalls previousShell = WidgetSetShellCalls(calls);
    dialog->AppendItem(MakeItem(L"one.avi", true));
    dialog->AppendItem(MakeItem(L"two.avi", true));
    const std::wstring kept = L"\nThe computer was not shut down, because items failed.";
    struct Case {
        const char* name;
        const wchar_t* status[2];
        int session;
        bool shutsDown;
        std::wstring box;
    };
    const Case cases[] = {
        {"every item failed",
         {L"Failed", L"Failed"},
         8,
         false,
         L"2 of 2 items failed:\none.avi: the disk is full\ntwo.avi: the disk is full" + kept},
        {"one item failed",
         {L"Completed", L"Failed"},
         8,
         false,
         L"1 of 2 items failed:\ntwo.avi: the disk is full" + kept},
        {"one item failed while locked",
         {L"Failed", L"Completed"},
         7,
         false,
         L"1 of 2 items failed:\none.avi: the disk is full" + kept},
        {"every item completed", {L"Completed", L"Completed"}, 8, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2; ++i) {
            dialog->GetItem(i)->strStatus = c.status[i];
            dialog->GetItem(i)->strFailReason = L"the disk is full";
        }
        g_shutdownCalled = false;
        g_AppSettings.bShutdownComputer = 1;
        dialog->m_nSessionState = c.session;
        boxes.shown.clear();
        ASSERT_TRUE(EndRun());
        EXPECT_EQ(g_shutdownCalled, c.shutsDown);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0], c.box);
        }
    }
    {
        struct InDeutsch {
            InDeutsch() { lstrcpynW(g_szLanguageFile, L"Deutsch.ini", 512); }
            ~InDeutsch() { lstrcpynW(g_szLanguageFile, L"English.ini", 512); }
        } deutsch;
        dialog->GetItem(0)->strStatus = L"Failed";
        boxes.shown.clear();
        ASSERT_TRUE(EndRun());
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::wstring text = boxes.shown[0];
        EXPECT_EQ(text.substr(text.rfind(L'\n') + 1),
                  L"Der Computer wurde nicht heruntergefahren, weil Eintr\u00e4ge fehlgeschlagen sind.");
    }
    g_AppSettings.bShutdownComputer = 0;
    dialog->m_nSessionState = 8;
    WidgetSetShellCalls(previousShell);
    CMovaltoDlg::SetShutdownFunction(previous);
}

// -- messages from other programs ----------------------------------------------------

#include "app/TaskOutputFiles.h"
#include "common/ProgressDlg.h"
#include "core/AutoUpdater.h"
#include "dvd/burn/FoxBurner.h"

// Any program of the desktop can send or post the main window its own
// messages, with numbers of its choosing. During a run none of them ends the
// run, stops it, fails a row or makes a task forget its files; and no number
// that would name a record (one of the program's shape, or none at all) is
// read or freed.
TEST_F(MainDialog, TheWindowsOwnMessagesFromAnotherProgramChangeNothing)
{
    dialog->AppendItem(MakeItem(L"one.avi", true));
    dialog->AppendItem(MakeItem(L"two.avi", true));
    struCSourceInfo* item = dialog->GetItem(0);
    item->handOut.strOutput = L"C:\\out\\one.avi";
    TaskOutputFile made;
    made.strPath = L"C:\\out\\one.avi";
    item->arrTaskFiles.push_back(made);
    dialog->EnableControls(false);
    g_AppSettings.bConverting = true;  // a run is on; its worker goes on
    boxes.shown.clear();

    ProxyProgressNotice failed = {};
    failed.nState = PROXY_STATE_FAILED;
    ProxyOutputFileNotice removed = {};
    removed.nState = PROXY_OUTPUT_REMOVED;
    lstrcpyW(removed.szFile, L"C:\\out\\one.avi");
    ProxyScreenShotNotice picture = {};
    picture.nStatus = PROXY_PLAYER_PICTURE_SAVED;
    CString notice(L"A new version");
    const LPARAM numbers[] = {0,
                              1,
                              0x10,
                              0x7FFF0010,
                              reinterpret_cast<LPARAM>(&failed),
                              reinterpret_cast<LPARAM>(&removed),
                              reinterpret_cast<LPARAM>(&picture),
                              reinterpret_cast<LPARAM>(&notice)};
    const UINT messages[] = {WM_CONVERT_COMPLETE,    WM_TASK_NOT_STARTED, WM_CHECK_OUTPUT_NAME, WM_ENCODER_PROGRESS,
                             WM_ENCODER_OUTPUT_FILE, WM_PLAYER_STATUS,    WM_SNAPSHOT_SAVED,    WM_SHOW_UPDATE_NOTICE,
                             WM_BURNER_DEVICE_LIST,  WM_CANCEL_CONVERT,   WM_BURNER_ABORT,      WM_BEGIN_TASK_FILES,
                             WM_TASK_END_DONE};
    for (UINT message : messages) {
        for (LPARAM number : numbers) {
            dialog->SendMessage(message, static_cast<WPARAM>(number), number);
            dialog->SendMessage(message, 0, number);
            dialog->PostMessage(message, static_cast<WPARAM>(number), number);
        }
        testsupport::PumpPending();
        SCOPED_TRACE(message);
        EXPECT_TRUE(g_AppSettings.bConverting) << "the run was ended";
        EXPECT_EQ(g_AppSettings.bStopRequested, 0) << "the run was stopped";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 1001))) << "the controls came back mid-run";
        EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(std::wstring(dialog->GetItem(i)->strStatus), L"Ready") << i;
        EXPECT_EQ(item->arrTaskFiles.size(), 1u) << "the task forgot its files";
        EXPECT_EQ(std::wstring(item->handOut.strOutput), L"C:\\out\\one.avi");
    }
    EXPECT_EQ(std::wstring(notice), L"A new version");
    g_AppSettings.bConverting = false;
    dialog->EnableControls(true);
}
