// What the main window takes from outside its own code: the requests of its
// controls come only from them (any program can send or post the same
// numbers), a run's rows, tracks and folder stay as they were at its Start,
// a part of a combined task is completed only by the task's end, an item a
// run leaves out is no part of a combined one, a click on a disabled button
// does nothing, and a start whose key pipe another program took says so.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/MovaltoDlg.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "app/tests/TestItems.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/EncoderKeyPipe.h"
#include "core/EncoderProxyNotices.h"
#include "core/LanguageFile.h"
#include "core/OwnMessages.h"
#include "core/tests/LogCapture.h"
#include "resources/resource.h"
#include "tests/support/pump.h"
#include "widgets/WidgetHooks.h"

namespace {

// Another program that connects to the next key pipe an encoder opens,
// before the encoder does: the handle it holds, or INVALID_HANDLE_VALUE.
HANDLE g_stranger = INVALID_HANDLE_VALUE;

void LetAStrangerTakeTheNextKeyPipe()
{
    g_stranger = INVALID_HANDLE_VALUE;
    EncoderKeyPipe::SetCreatedHook([](const wchar_t* pipe) {
        if (g_stranger == INVALID_HANDLE_VALUE)
            g_stranger = CreateFileW(pipe, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    });
}

class MainDialogRequests : public apptest::MainDialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_main_requests"));
        OpenDialog();
    }

    void TearDown() override
    {
        EncoderKeyPipe::SetCreatedHook(nullptr);
        EncoderProxyPool::SetProgramFolder(nullptr);
        MainDialogFixture::TearDown();
        g_AppSettings.bConverting = false;
        g_AppSettings.bCombine = 0;
    }

    void Notify(int row, int part, int state)
    {
        ProxyProgressNotice notice = {};
        notice.nRow = row;
        notice.nPartIndex = part;
        notice.nEncoderId = 42;  // no such client: a replacement starts nothing
        notice.nState = state;
        OwnMessages::Send(window, WM_ENCODER_PROGRESS, &notice, reinterpret_cast<WPARAM>(&notice), 0);
    }

    std::wstring Status(int row) { return static_cast<const wchar_t*>(dialog->GetItem(row)->strStatus); }
};

std::vector<std::wstring> g_opened;
HINSTANCE RecordOpen(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(file != nullptr ? file : L"");
    return reinterpret_cast<HINSTANCE>(33);
}

}  // namespace

// The numbers of a tick, a track, a chosen folder and a click on the update
// notice, sent or posted by anyone but the control that makes them, change
// nothing; the control's own are taken, a track the item lacks never.
TEST_F(MainDialogRequests, RequestsComeOnlyFromTheWindowsOwnControls)
{
    dialog->AppendItem(apptest::MakeItem(L"one.mkv", true, 10, 2));
    SetDlgItemTextW(window, 1028, L"C:\\out\\");
    OwnMessages::SendRequest(window, WM_OUTPUT_FOLDER_CHANGED, 0, 0);
    ASSERT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"C:\\out\\");
    WidgetShellCalls calls{};
    calls.shellExecute = &RecordOpen;
    const WidgetShellCalls previous = WidgetSetShellCalls(calls);
    g_opened.clear();

    SetDlgItemTextW(window, 1028, L"D:\\elsewhere\\");
    for (bool posted : {false, true}) {
        SCOPED_TRACE(posted ? "posted" : "sent");
        auto forge = [&](UINT message, WPARAM wParam, LPARAM lParam) {
            if (posted)
                PostMessageW(window, message, wParam, lParam);
            else
                SendMessageW(window, message, wParam, lParam);
        };
        forge(WM_ROW_CHECKED, 0, 0);
        forge(WM_SELECT_AUDIO, 0, 0);
        forge(WM_SELECT_AUDIO, 0, 0x7FFF0010);
        forge(WM_OUTPUT_FOLDER_CHANGED, 0, 0);
        forge(WM_NOTIFIER_CLICK, 0, 0);
        testsupport::PumpPending();
        EXPECT_EQ(dialog->GetItem(0)->bChecked, 1);
        EXPECT_EQ(dialog->GetItem(0)->nSelectedStream, 1);
        EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"C:\\out\\");
        EXPECT_EQ(g_opened.size(), 0u);
    }

    // The controls' own requests.
    OwnMessages::SendRequest(window, WM_SELECT_AUDIO, 0, 0x7FFF0010);
    OwnMessages::SendRequest(window, WM_SELECT_AUDIO, 0, 2);
    EXPECT_EQ(dialog->GetItem(0)->nSelectedStream, 1) << "a track the item lacks was taken";
    OwnMessages::SendRequest(window, WM_SELECT_AUDIO, 0, 0);
    EXPECT_EQ(dialog->GetItem(0)->nSelectedStream, 0);
    OwnMessages::SendRequest(window, WM_ROW_CHECKED, 0, 0);
    EXPECT_EQ(dialog->GetItem(0)->bChecked, 0);
    OwnMessages::SendRequest(window, WM_OUTPUT_FOLDER_CHANGED, 0, 0);
    EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"D:\\elsewhere\\");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog->GetItem(0)->strOutputFile)).rfind(L"D:\\elsewhere\\", 0),
              0u);
    OwnMessages::SendRequest(window, WM_NOTIFIER_CLICK, 0, 0);
    EXPECT_EQ(g_opened.size(), 1u);
    WidgetSetShellCalls(previous);
}

// From Start to the run's end its rows are the ones ticked at Start, with the
// tracks and the output names they had: the worker, the tasks' ends and the
// summary count them.
TEST_F(MainDialogRequests, ARunsTicksTracksAndOutputNamesStayUntilItsEnd)
{
    dialog->AppendItem(apptest::MakeItem(L"one.mkv", true, 10, 2));
    dialog->AppendItem(apptest::MakeItem(L"two.mkv", true, 10, 2));
    SetDlgItemTextW(window, 1028, L"C:\\out\\");
    OwnMessages::SendRequest(window, WM_OUTPUT_FOLDER_CHANGED, 0, 0);
    const std::wstring output = static_cast<const wchar_t*>(dialog->GetItem(1)->strOutputFile);

    g_AppSettings.bConverting = true;
    SetDlgItemTextW(window, 1028, L"D:\\elsewhere\\");
    for (int row = 0; row < 2; ++row)
        OwnMessages::SendRequest(window, WM_ROW_CHECKED, row, 0);
    OwnMessages::SendRequest(window, WM_SELECT_AUDIO, 1, 0);
    OwnMessages::SendRequest(window, WM_OUTPUT_FOLDER_CHANGED, 0, 0);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(dialog->GetItem(row)->bChecked, 1) << row;
    EXPECT_EQ(dialog->GetItem(1)->nSelectedStream, 1);
    EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"C:\\out\\");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog->GetItem(1)->strOutputFile)), output);
    wchar_t shown[MAX_PATH] = {};
    GetDlgItemTextW(window, 1028, shown, MAX_PATH);
    EXPECT_EQ(std::wstring(shown), L"C:\\out\\") << "the folder box names a folder the run does not write to";

    g_AppSettings.bConverting = false;
    OwnMessages::SendRequest(window, WM_ROW_CHECKED, 0, 0);
    EXPECT_EQ(dialog->GetItem(0)->bChecked, 0);
}

// A combined task writes one file: a part the encoder says is done is not yet
// "Completed", and outside combine mode there are no parts. The task's end,
// once its file is read, is every row's: all completed with a file that
// plays as long as the items, all failed without one.
TEST_F(MainDialogRequests, ACombinedTasksRowsAreCompletedByItsFileNotByTheEncodersWord)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring written = std::wstring(temp) + L"movalto_combined_parts.mp4";
    ASSERT_TRUE(CopyFileW((apptest::EncoderClipFolder() + L"h264_aac.mp4").c_str(), written.c_str(), FALSE));
    // The clip plays 4 s: the two items together.
    dialog->AppendItem(apptest::MakeItem(L"one.avi", true, 2, 2));
    dialog->AppendItem(apptest::MakeItem(L"two.avi", true, 2, 2));

    Notify(PROXY_ROW_BY_PART, 1, PROXY_STATE_PART_COMPLETE);
    EXPECT_EQ(Status(1), L"Ready") << "a part of a task without parts";

    g_AppSettings.bCombine = 1;
    struct Case {
        const char* name;
        std::wstring output;
        const wchar_t* end;
    };
    const Case cases[] = {{"proven", written, L"Completed"}, {"no file", written + L".missing", L"Failed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int row = 0; row < 2; ++row)
            dialog->GetItem(row)->strStatus = L"Ready";
        dialog->GetItem(0)->strOutputFile = c.output.c_str();
        for (int part = 0; part < 2; ++part) {
            Notify(PROXY_ROW_BY_PART, part, PROXY_STATE_PART_COMPLETE);
            EXPECT_NE(Status(part), L"Completed") << "part " << part << " before the task's end";
        }
        Notify(0, 0, PROXY_STATE_FINISHED);
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return Status(0) != L"Ready" && Status(0).find(L"100%") == std::wstring::npos; }));
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(Status(row), c.end) << "row " << row;
    }
    DeleteFileW(written.c_str());
}

// Another program connects to a new encoder's key pipe before the encoder
// does: a drop says that it took the encoder's channel, the log names each
// file dropped, and the next drop, with nobody in the way, adds them.
TEST_F(MainDialogRequests, AnotherProgramOnTheKeyPipeIsToldAndTheNextDropAddsTheFiles)
{
    if (!apptest::UseProgramFoldersEncoders())
        GTEST_SKIP() << "no EncoderProxy.exe in the program folder";
    LetAStrangerTakeTheNextKeyPipe();
    const std::vector<std::wstring> clips = {apptest::EncoderClipFolder() + L"h264_aac.mp4",
                                             apptest::EncoderClipFolder() + L"mpeg2.mpg"};
    coretest::LogCapture log;
    boxes.shown.clear();
    apptest::DropFiles(window, clips);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !dialog->IsAddingFiles() && !boxes.shown.empty(); }, 120000));
    EncoderKeyPipe::SetCreatedHook(nullptr);
    ASSERT_NE(g_stranger, INVALID_HANDLE_VALUE) << "the stranger could not connect";
    CloseHandle(g_stranger);
    g_stranger = INVALID_HANDLE_VALUE;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              L"Another program took the channel of the encoder process, so the encoder could not be "
              L"started.\nPlease try again.");
    EXPECT_EQ(dialog->GetItemCount(), 0);
    for (const std::wstring& clip : clips)
        EXPECT_TRUE(log.Contains(L"Add File:" + clip + L" not added")) << log.Dump();

    boxes.shown.clear();
    apptest::DropFiles(window, clips);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dialog->GetItemCount() == 2 && !dialog->IsAddingFiles(); }, 120000))
        << log.Dump();
    EXPECT_EQ(boxes.shown.size(), 0u);
}

// Another program connects to the key pipe of the encoder a run starts: the
// items fail saying that, in the language of the moment, not that no encoder
// process runs (nothing is wrong with the install).
TEST_F(MainDialogRequests, AnotherProgramOnTheKeyPipeAtAStartIsWhyTheItemsFail)
{
    if (!apptest::UseProgramFoldersEncoders())
        GTEST_SKIP() << "no EncoderProxy.exe in the program folder";
    LetAStrangerTakeTheNextKeyPipe();
    const struct {
        const wchar_t* language;
        std::wstring result;
    } cases[] = {
        {L"English.ini",
         L"1 of 1 items failed:\none.mkv: Another program took the channel of the encoder process, so "
         L"the encoder could not be started. Please try again."},
        {L"Deutsch.ini",
         L"1 von 1 Einträgen ist fehlgeschlagen:\none.mkv: Ein anderes Programm hat den Kanal des "
         L"Encoder-Prozesses belegt, daher konnte der Encoder nicht gestartet werden. Bitte versuchen "
         L"Sie es erneut."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(apptest::Utf8(c.language));
        lstrcpynW(g_szLanguageFile, c.language, 512);
        dialog->DestroyWindow();
        OpenDialog();
        dialog->AppendItem(apptest::MakeItem(L"one.mkv", true, 10, 2));
        const std::wstring output = folder + L"\\out\\";
        lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
        g_AppSettings.nMultiTask = 1;
        boxes.shown.clear();
        g_stranger = INVALID_HANDLE_VALUE;
        apptest::ClickButton(window, IDC_START);
        const bool ended =
            testsupport::PumpUntil([&] { return !g_AppSettings.bConverting && !boxes.shown.empty(); }, 120000);
        if (g_stranger != INVALID_HANDLE_VALUE)
            CloseHandle(g_stranger);
        ASSERT_TRUE(ended) << "the run did not end";
        ASSERT_NE(g_stranger, INVALID_HANDLE_VALUE) << "the stranger could not connect";
        EXPECT_EQ(apptest::Utf8(boxes.shown.back()), apptest::Utf8(c.result));
    }
}

// A click sent or posted by another program, with the button's handle or as
// a menu's (none), on a button the window has disabled does nothing: during
// a run Delete and the moves are off while the run reads the list.
TEST_F(MainDialogRequests, AClickOfADisabledButtonDoesNothing)
{
    for (const wchar_t* name : {L"one.mkv", L"two.mkv", L"three.mkv"})
        dialog->AppendItem(apptest::MakeItem(name));
    auto names = [&] {
        std::wstring all;
        for (int row = 0; row < dialog->GetItemCount(); ++row)
            all += std::wstring(static_cast<const wchar_t*>(dialog->GetItem(row)->strSourceFile)).substr(9) + L" ";
        return all;
    };
    const std::wstring before = names();
    const int buttons[] = {IDC_DELETE_FILE, IDC_MOVE_UP, IDC_MOVE_DOWN};
    for (int id : buttons)
        EnableWindow(GetDlgItem(window, id), FALSE);
    for (bool posted : {false, true}) {
        for (int id : buttons) {
            for (LPARAM from : {reinterpret_cast<LPARAM>(GetDlgItem(window, id)), LPARAM(0)}) {
                dialog->GetGrid().SetCurrentRow(1);
                if (posted)
                    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), from);
                else
                    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), from);
                testsupport::PumpPending();
                EXPECT_EQ(names(), before) << "button " << id << (posted ? " posted" : " sent") << " from " << from;
            }
        }
    }
    // Enabled, the same click acts.
    EnableWindow(GetDlgItem(window, IDC_DELETE_FILE), TRUE);
    dialog->GetGrid().SetCurrentRow(1);
    apptest::ClickButton(window, IDC_DELETE_FILE);
    EXPECT_EQ(names(), L"one.mkv three.mkv ");
}

// A combined run of a video profile leaves out a checked item that has no
// picture, as a run of single tasks does: its row keeps saying so, the
// task's parts are the other items, and its one file is held to their
// length alone.
TEST_F(MainDialogRequests, ACombinedRunLeavesOutAnItemWithoutAPicture)
{
    ASSERT_NE(g_ProfileManager.GetCurrentProfile(), nullptr);
    ASSERT_LT(g_ProfileManager.GetCurrentProfile()->list_index, 300) << "the profile makes no video";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring written = std::wstring(temp) + L"movalto_combined_without_sound_item.mp4";
    // The clip plays 4 s: the two items with a picture together.
    ASSERT_TRUE(CopyFileW((apptest::EncoderClipFolder() + L"h264_aac.mp4").c_str(), written.c_str(), FALSE));
    g_AppSettings.bCombine = 1;
    dialog->AppendItem(apptest::MakeItem(L"one.avi", true, 2, 2));
    struCSourceInfo* sound = apptest::MakeItem(L"sound.mp3", true, 30, 1);
    sound->nWidth = 0;
    sound->nHeight = 0;
    dialog->AppendItem(sound);
    dialog->AppendItem(apptest::MakeItem(L"two.avi", true, 2, 2));
    dialog->GetItem(0)->strOutputFile = written.c_str();
    ASSERT_EQ(Status(1), L"Sound profiles only");

    Notify(PROXY_ROW_BY_PART, 1, PROXY_STATE_PART_COMPLETE);
    EXPECT_EQ(Status(1), L"Sound profiles only");
    EXPECT_NE(Status(2), L"Ready") << "the second part is not the third row";
    Notify(0, 0, PROXY_STATE_FINISHED);
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return Status(0) != L"Ready" && Status(0).find(L"100%") == std::wstring::npos; }));
    EXPECT_EQ(Status(0), L"Completed");
    EXPECT_EQ(Status(1), L"Sound profiles only");
    EXPECT_EQ(Status(2), L"Completed");
    DeleteFileW(written.c_str());
}

// A run where no checked item has a picture, in a video profile (the DVD's
// too), is refused with one box, combined or not: it would convert nothing
// and call that done.
TEST_F(MainDialogRequests, ARunOfOnlyItemsWithoutAPictureIsRefusedCombinedOrNot)
{
    struCSourceInfo* sound = apptest::MakeItem(L"sound.mp3", true, 30, 1);
    sound->nWidth = 0;
    sound->nHeight = 0;
    dialog->AppendItem(sound);
    const std::wstring output = folder + L"\\out\\";
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    lstrcpynW(g_AppSettings.szDVDFolder, (output + L"DVD\\").c_str(), MAX_PATH);
    const int first = g_ProfileManager.GetCurrentProfile()->list_index;
    const struct {
        int profile, combine;
    } runs[] = {{first, 0}, {first, 1}, {10, 0}, {10, 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << "profile " << run.profile << ", combined " << run.combine);
        g_ProfileManager.SelectByListIndex(run.profile);
        g_AppSettings.bCombine = run.combine;
        boxes.shown.clear();
        apptest::ClickButton(window, IDC_START);
        testsupport::PumpPending();
        EXPECT_FALSE(g_AppSettings.bConverting);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0],
                  L"None of the checked items can be converted in this profile: they have no picture. "
                  L"Choose a sound profile for them.");
        EXPECT_EQ(Status(0), L"Sound profiles only");
    }
}
