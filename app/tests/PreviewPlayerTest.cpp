// The main window's preview player without an encoder process: what Play does
// when there is nothing to play or the pool is busy, how position and end
// news move the trackbar and the time field, and the snapshot and failure
// boxes. Playing for real is the end-to-end tests' part.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MovaltoDlg.h"
#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/EncoderProxyNotices.h"
#include "core/LanguageFile.h"
#include "core/OwnMessages.h"
#include "core/Utility.h"
#include "tests/support/pump.h"

namespace {

const int kPlay = 1044;
const int kTrackbar = 1047;
const int kSnapshot = 1050;
const int kTime = 1125;

class PreviewPlayer : public apptest::MainDialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_preview_player"));
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        boxes.shown.clear();
    }

    void TearDown() override
    {
        g_AppSettings.bConverting = false;
        g_bFollowPlayerPosition = 1;
        MainDialogFixture::TearDown();
    }

    struCSourceInfo* AddItem(int durationMs)
    {
        auto* item = new struCSourceInfo();
        item->strSourceFile = L"C:\\clips\\clip.mp4";
        item->strOutputFile = L"C:\\out\\clip.avi";
        item->dDuration = durationMs / 1000.0;
        item->dDecodeLength = item->dDuration;
        item->mediaInfo.nDurationMs = durationMs;
        item->strStatus = L"Ready";
        dialog->AppendItem(item);
        return item;
    }

    void Position(double seconds, int status = 0)
    {
        ProxyScreenShotNotice notice = {};
        notice.nStatus = status;
        notice.dPosition = seconds;
        OwnMessages::Send(window, WM_PLAYER_STATUS, &notice, reinterpret_cast<WPARAM>(&notice), 0);
    }

    int TrackPos() { return static_cast<int>(SendDlgItemMessageW(window, kTrackbar, TBM_GETPOS, 0, 0)); }
    std::wstring TimeText() { return apptest::ItemText(window, kTime); }
};

}  // namespace

TEST_F(PreviewPlayer, PlayStartsNothingWithoutASelectedRowOrWhileThePoolIsBusy)
{
    EXPECT_EQ(TimeText(), L"00:00:00//00:00:00");
    // An empty list has no row to play.
    apptest::ClickButton(window, kPlay);
    EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0);
    AddItem(95550);

    // Selected, but a run holds the pool: Play must not restart it.
    dialog->GetGrid().SetCurrentCell(1, 0);
    g_AppSettings.bConverting = true;
    apptest::ClickButton(window, kPlay);
    EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PreviewPlayer, AnEncoderThatCannotStartIsToldOnceByPlayAndByAdding)
{
    // No encoder program in this folder: the process cannot be made.
    AddItem(95550);
    dialog->GetGrid().SetCurrentCell(1, 0);
    apptest::ClickButton(window, kPlay);
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(boxes.shown[0].rfind(L"The encoder process could not be started.\n", 0), 0u);

    // Adding files restarts the pool as well.
    boxes.shown.clear();
    apptest::DropFile(dialog->GetSafeHwnd(), L"C:\\clips\\more.avi");
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(boxes.shown[0].rfind(L"The encoder process could not be started.\n", 0), 0u);
    EXPECT_FALSE(dialog->IsAddingFiles());
}

TEST_F(PreviewPlayer, PositionNewsMoveTheTrackbarUnlessTheThumbIsHeld)
{
    SendDlgItemMessageW(window, kTrackbar, TBM_SETRANGEMAX, FALSE, 955);
    Position(12.97);
    EXPECT_EQ(TrackPos(), 120);
    EXPECT_EQ(TimeText().substr(0, 10), L"00:00:12//");
    Position(3725.5);
    EXPECT_EQ(TrackPos(), 955) << "beyond the range the trackbar stops at its end";
    EXPECT_EQ(TimeText().substr(0, 8), L"01:02:05");

    g_bFollowPlayerPosition = 0;
    SendDlgItemMessageW(window, kTrackbar, TBM_SETPOS, TRUE, 40);
    Position(50.0);
    EXPECT_EQ(TrackPos(), 40);
    EXPECT_EQ(TimeText().substr(0, 8), L"01:02:05");
    g_bFollowPlayerPosition = 1;

    // Other statuses, a missing notice and one the encoder client did not
    // send (any program can send the message) change nothing.
    Position(7.0, 1);
    dialog->SendMessage(WM_PLAYER_STATUS, 0, 0);
    EXPECT_EQ(TrackPos(), 40);
    g_bFollowPlayerPosition = 1;
    ProxyScreenShotNotice stranger = {};
    stranger.dPosition = 2.0;
    dialog->SendMessage(WM_PLAYER_STATUS, reinterpret_cast<WPARAM>(&stranger), 0);
    EXPECT_EQ(TrackPos(), 40);
    dialog->SendMessage(WM_PLAYER_STATUS, 0x10, 0);
    EXPECT_EQ(TrackPos(), 40);
}

TEST_F(PreviewPlayer, TheEndOfPlaybackStopsThroughThePostedStopCommand)
{
    SendDlgItemMessageW(window, kTrackbar, TBM_SETRANGEMAX, FALSE, 100);
    Position(9.0);
    ASSERT_EQ(TrackPos(), 90);
    Position(10.0, 2);
    // The stop runs after the notice, from the posted command.
    EXPECT_EQ(TrackPos(), 90);
    testsupport::PumpPending();
    EXPECT_EQ(TrackPos(), 0);
    EXPECT_EQ(TimeText(), L"00:00:00//00:00:00");
}

TEST_F(PreviewPlayer, SnapshotAndFailureBoxes)
{
    // No preview: the snapshot does nothing.
    apptest::ClickButton(window, kSnapshot);
    testsupport::PumpPending();
    EXPECT_TRUE(boxes.shown.empty());

    dialog->SendMessage(WM_SNAPSHOT_SAVED, 0, 0);
    EXPECT_TRUE(boxes.shown.empty());
    wchar_t* path = new wchar_t[260]();
    lstrcpyW(path, L"C:\\out\\Capture_0001.bmp");
    // A path the snapshot did not post is neither shown nor freed.
    dialog->SendMessage(WM_SNAPSHOT_SAVED, reinterpret_cast<WPARAM>(path), 0);
    dialog->SendMessage(WM_SNAPSHOT_SAVED, 0x10, 0);
    EXPECT_TRUE(boxes.shown.empty());
    OwnMessages::Send(window, WM_SNAPSHOT_SAVED, path, reinterpret_cast<WPARAM>(path), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], L"Capture complete, saved as C:\\out\\Capture_0001.bmp");

    SendDlgItemMessageW(window, kTrackbar, TBM_SETRANGEMAX, FALSE, 100);
    Position(4.0);
    // Anyone's failure news is not the pool's.
    dialog->SendMessage(WM_PLAY_FAILED, 0, 0);
    dialog->SendMessage(WM_PLAY_FAILED, 0, 0x10);
    ASSERT_EQ(boxes.shown.size(), 1u);
    SendPlayFailed(window);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1], L"This file cannot be played.");
    EXPECT_EQ(TrackPos(), 0);
    EXPECT_EQ(TimeText(), L"00:00:00//00:00:00");
}

TEST_F(PreviewPlayer, AnAudioListWithoutSelectionKeepsTheItemsStream)
{
    struCSourceInfo* item = AddItem(10000);
    item->nAudioStreams = 2;
    item->nSelectedStream = 1;
    dialog->GetGrid().SetCurrentCell(1, 0);
    HWND audio = GetDlgItem(window, 1033);
    SendMessageW(audio, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1033, CBN_SELCHANGE), reinterpret_cast<LPARAM>(audio));
    EXPECT_EQ(item->nSelectedStream, 1);
}

TEST_F(PreviewPlayer, AFailedPreviewDuringARunEndsOnlyThePreviewsProcess)
{
    if (!apptest::UseProgramFoldersEncoders())
        GTEST_SKIP() << "no EncoderProxy.exe in the program folder";
    EncoderProxyPool& pool = dialog->GetEncoderPool();
    ASSERT_TRUE(pool.StartEncoderProxies(3));
    g_AppSettings.bConverting = true;
    // One process previews a file that does not exist; its failure stops the
    // preview, which must leave the other two (the run's) alone.
    ASSERT_TRUE(pool.PlayPreview(0, L"C:\\no such folder\\clip.mp4", GetDlgItem(window, 1048), L"", 1, 0, "", -1));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !boxes.shown.empty(); }, 30000));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], L"This file cannot be played.");
    EXPECT_EQ(pool.GetCount(), 2);
    EXPECT_EQ(pool.GetPreviewState(), PROXY_STATE_NONE);
    // Stop, Play and a snapshot during the run leave them alone too.
    apptest::ClickButton(window, 1045);
    apptest::ClickButton(window, kPlay);
    apptest::ClickButton(window, kSnapshot);
    EXPECT_EQ(pool.GetCount(), 2);
    g_AppSettings.bConverting = false;
    pool.StopAllEncoderProxies();
    EncoderProxyPool::SetProgramFolder(nullptr);
}
