// A run whose task writes a whole output that lost a stream its item listed:
// the real encoder converts a source that has no picture for an item listed
// with one (as a source whose every picture a conversion drops), in a profile
// that makes video. The row fails, the end of the run names the stream lost,
// and the output keeps no name of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/MovaltoDlg.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "app/tests/TestItems.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/EncoderProxyPool.h"
#include "core/LanguageIds.h"
#include "tests/support/pump.h"

namespace {

class LostStreamRun : public apptest::MainDialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_lost_stream"));
        OpenDialog();
        clips = apptest::EncoderClipFolder();
        if (!apptest::UseProgramFoldersEncoders())
            GTEST_SKIP() << "no EncoderProxy.exe in the program folder";
        ASSERT_FALSE(clips.empty());
    }

    void TearDown() override
    {
        EncoderProxyPool::SetProgramFolder(nullptr);
        MainDialogFixture::TearDown();
        g_AppSettings.bConverting = false;
    }

    std::wstring clips;
};

}  // namespace

TEST_F(LostStreamRun, AnOutputWithoutThePictureItsItemListedFailsTheRowNamingIt)
{
    const std::wstring output = folder + L"\\out\\";
    const std::wstring converted = output + L"tone.mp4";
    // 3 s of sound, listed with a 320x240 picture.
    struCSourceInfo* item = apptest::MakeItem(L"tone.mp4", true, 3);
    item->strSourceFile = (clips + L"tone.wav").c_str();
    item->strOutputFile = converted.c_str();
    dialog->AppendItem(item);
    lstrcpynW(g_AppSettings.szOutputFolder, output.c_str(), MAX_PATH);
    g_AppSettings.nMultiTask = 1;
    // MP4 of H.264 and AAC, which holds sound alone as well.
    const int mp4 = apptest::FindProfile(L"MP4 H.264/AVC Video (*.mp4)");
    ASSERT_GE(mp4, 0);
    g_ProfileManager.SelectByListIndex(g_ProfileManager.GetProfileAt(mp4)->list_index);
    ASSERT_EQ(std::wstring(g_ProfileManager.GetCurrentProfile()->format), L"mp4");
    boxes.shown.clear();
    apptest::ClickButton(window, 1031);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !g_AppSettings.bConverting && !boxes.shown.empty(); }, 300000))
        << "the run did not end";
    const std::wstring lost = converted + L" holds no picture, though its source has one";
    EXPECT_EQ(dialog->GetItem(0)->nStatusKey, kMainFailed);
    EXPECT_EQ(std::wstring(dialog->GetItem(0)->strFailReason), lost);
    EXPECT_EQ(boxes.shown.back(), L"1 of 1 items failed:\ntone.wav: " + lost) << apptest::Utf8(boxes.shown.back());
    EXPECT_EQ(GetFileAttributesW(converted.c_str()), INVALID_FILE_ATTRIBUTES) << "the output stayed";
}
