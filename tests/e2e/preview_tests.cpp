// The main window's preview player in the real program: a dropped clip plays
// in the preview window through the encoder process, the trackbar follows,
// Pause holds and resumes, a drag seeks, a snapshot is saved into the output
// folder (a failed one is told as such), Stop and the end of the clip give the
// idle look back.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const DWORD kPlayLimitMs = 30000;

const int kPlay = 1044;
const int kStop = 1045;
const int kTrackbar = 1047;
const int kPreview = 1048;
const int kSnapshot = 1050;
const int kTime = 1125;

// The clip: 16 s of a moving test picture.
const int kClipTenths = 160;

int TrackPos(HWND main)
{
    return static_cast<int>(SendMessageW(GetDlgItem(main, kTrackbar), TBM_GETPOS, 0, 0));
}

// What the screen shows of a control, as 32-bit pixels.
std::vector<DWORD> Pixels(HWND main, int id)
{
    RECT rc;
    GetWindowRect(GetDlgItem(main, id), &rc);
    std::vector<DWORD> pixels = CaptureScreenPixels(rc);
    // The screen's fourth byte is not a colour and varies between reads.
    for (DWORD& p : pixels)
        p &= 0x00FFFFFF;
    return pixels;
}

// The share of pixels with a strong colour: the test picture has many, the
// dark fill and a grey background none.
double ColourfulShare(const std::vector<DWORD>& pixels)
{
    if (pixels.empty())
        return 0;
    size_t colourful = 0;
    for (DWORD p : pixels) {
        int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
        if (hi - lo > 80)
            ++colourful;
    }
    return double(colourful) / double(pixels.size());
}

// What a control shows once `samples` looks 100 ms apart have found it
// unchanged (or at the limit): the program repaints after the news that
// changed it.
std::vector<DWORD> SettledPixels(HWND main, int id, int samples = 5, DWORD limitMs = 3000)
{
    std::vector<DWORD> last = Pixels(main, id);
    int same = 0;
    WaitFor(
        [&] {
            std::vector<DWORD> now = Pixels(main, id);
            same = now == last ? same + 1 : 0;
            last.swap(now);
            return same >= samples;
        },
        limitMs, 100);
    return last;
}

class Preview : public ProgramTest {
protected:
    void StartProgram(const wchar_t* name)
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(name));
        ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"preview_clip.mp4"}));
        ClickRow(main, 0);
    }

    bool IsIdle() { return TrackPos(main) == 0 && WindowText(GetDlgItem(main, kTime)) == L"00:00:00//00:00:00"; }
};

}  // namespace

TEST_F(Preview, PlaysPausesSeeksSnapsAndStopsAtTheEnd)
{
    StartProgram(L"preview_play");
    ASSERT_TRUE(IsIdle()) << "the player does not start idle";
    SaveScreenshot(main, ShotFolder() + L"preview_idle.png");
    const std::vector<DWORD> playLook = SettledPixels(main, kPlay);
    const std::vector<DWORD> background = SettledPixels(main, kPreview);

    SendCommand(main, kPlay);
    const int range = static_cast<int>(SendMessageW(GetDlgItem(main, kTrackbar), TBM_GETRANGEMAX, 0, 0));
    EXPECT_NEAR(range, kClipTenths, 2) << "the trackbar's range is the clip's length in tenths";
    ASSERT_TRUE(WaitFor([&] { return TrackPos(main) >= 20; }, kPlayLimitMs, 100)) << "the position never rose";
    const std::vector<DWORD> pauseLook = SettledPixels(main, kPlay);
    EXPECT_NE(pauseLook, playLook) << "the button did not take the Pause look";

    // The video is drawn into the preview window: colourful, and moving.
    std::vector<DWORD> frame1 = Pixels(main, kPreview);
    std::vector<DWORD> frame2;
    EXPECT_TRUE(WaitFor([&] { return (frame2 = Pixels(main, kPreview)) != frame1; }, 30000, 100))
        << "the preview does not move";
    EXPECT_GT(ColourfulShare(frame2), 0.2) << "no video in the preview window";
    EXPECT_NE(frame2, background);
    SaveScreenshot(main, ShotFolder() + L"preview_playing.png");

    // Pause holds the position and the picture; the second click resumes.
    SendCommand(main, kPlay);
    // Paused once the picture holds still for three seconds: on a loaded
    // machine the pause takes a while to reach the player, whose frames may
    // also stall for a moment before it, and a frame already on its way may
    // still be drawn after one still second.
    const std::vector<DWORD> still = SettledPixels(main, kPreview, 30, 30000);
    const int held = TrackPos(main);
    WaitFor([] { return false; }, 1500, 50);
    EXPECT_EQ(TrackPos(main), held) << "the position moved while paused";
    EXPECT_EQ(Pixels(main, kPreview), still) << "the picture moved while paused";
    EXPECT_EQ(SettledPixels(main, kPlay), playLook) << "paused, the button shows the Play look";
    SendCommand(main, kPlay);
    EXPECT_TRUE(WaitFor([&] { return TrackPos(main) > held; }, kPlayLimitMs, 100)) << "resume did not play on";
    EXPECT_EQ(SettledPixels(main, kPlay), pauseLook);

    // A drag: while the thumb is held the position notices leave it alone;
    // the release seeks there.
    HWND trackbar = GetDlgItem(main, kTrackbar);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 20);
    SendMessageW(main, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 20), reinterpret_cast<LPARAM>(trackbar));
    EXPECT_EQ(WindowText(GetDlgItem(main, kTime)), L"00:00:02//00:00:16");
    WaitFor([] { return false; }, 1200, 50);
    EXPECT_EQ(TrackPos(main), 20) << "a position notice moved the held thumb";
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 100);
    SendMessageW(main, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 100), reinterpret_cast<LPARAM>(trackbar));
    SendMessageW(main, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar));
    EXPECT_TRUE(WaitFor([&] { return TrackPos(main) >= 110; }, kPlayLimitMs, 100))
        << "the seek did not move the playback: " << TrackPos(main);

    // A snapshot lands in the output folder, and the box names it.
    PostCommand(main, kSnapshot);
    std::wstring text = AnswerMessageBox(app.Id(), kPlayLimitMs);
    const std::wstring prefix = L"Capture complete, saved as ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << std::string(text.begin(), text.end());
    std::wstring picture = text.substr(prefix.size());
    EXPECT_EQ(_wcsnicmp(picture.c_str(), output.c_str(), output.size()), 0)
        << std::string(picture.begin(), picture.end());
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(picture.c_str(), GetFileExInfoStandard, &data)) << "no picture file";
    EXPECT_GT(data.nFileSizeLow, 1000u);

    // Played to its end, the preview stops by itself.
    EXPECT_TRUE(WaitFor([&] { return IsIdle(); }, kPlayLimitMs, 100)) << "the end did not stop the preview";
    EXPECT_EQ(SettledPixels(main, kPlay), playLook);
    EXPECT_EQ(Pixels(main, kPreview), background) << "the preview window did not show its picture again";

    CloseProgram();
}

// Two recordings joined in one file, the second stamped an hour later: the
// preview plays on across the jump to the listed end (it used to stop at the
// join, waiting for the hour between the clocks).
TEST_F(Preview, AFileWhoseClockJumpsPlaysThroughToItsListedEnd)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(L"preview_joined"));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"preview_joined.ts"}));
    ClickRow(main, 0);
    SendCommand(main, kPlay);
    const int range = static_cast<int>(SendMessageW(GetDlgItem(main, kTrackbar), TBM_GETRANGEMAX, 0, 0));
    EXPECT_NEAR(range, 80, 2) << "the trackbar's range is the listed length in tenths";
    int furthest = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            furthest = std::max(furthest, TrackPos(main));
            return TrackPos(main) >= 60;
        },
        kPlayLimitMs, 50))
        << "the play stopped at " << furthest;
    EXPECT_TRUE(WaitFor([&] { return IsIdle(); }, kPlayLimitMs, 100)) << "the end did not stop the preview";
    CloseProgram();
}

TEST_F(Preview, StopEndsPlaybackAndAFreshPlayStartsOver)
{
    StartProgram(L"preview_stop");
    const std::vector<DWORD> playLook = SettledPixels(main, kPlay);
    // Without a picture in view a snapshot does nothing.
    SendCommand(main, kSnapshot);
    EXPECT_EQ(FindMessageBox(app.Id()), nullptr);

    SendCommand(main, kPlay);
    ASSERT_TRUE(WaitFor([&] { return TrackPos(main) >= 20; }, kPlayLimitMs, 100));
    SendCommand(main, kStop);
    EXPECT_TRUE(IsIdle());
    EXPECT_EQ(SettledPixels(main, kPlay), playLook);
    // Stopped: no more position news move the trackbar.
    WaitFor([] { return false; }, 1000, 50);
    EXPECT_EQ(TrackPos(main), 0);

    SendCommand(main, kPlay);
    ASSERT_TRUE(WaitFor([&] { return TrackPos(main) >= 10; }, kPlayLimitMs, 100)) << "a second play did not start";
    // A snapshot that cannot be written says so, rather than naming a picture.
    ASSERT_TRUE(RemoveDirectoryW(output.c_str()));
    PostCommand(main, kSnapshot);
    EXPECT_EQ(AnswerMessageBox(app.Id(), kPlayLimitMs), L"Capture failed, no picture was saved.");
    const int after = TrackPos(main);
    EXPECT_TRUE(WaitFor([&] { return TrackPos(main) > after; }, kPlayLimitMs, 100)) << "the failure stopped the play";
    // Adding files stops the preview first (they share the encoder pool).
    DropFiles(main, {ClipsFolder() + L"clip_one.mp4"});
    EXPECT_TRUE(WaitFor([&] { return RowCount(main) == 2; }, kAddLimitMs));
    EXPECT_TRUE(IsIdle());
    EXPECT_EQ(SettledPixels(main, kPlay), playLook);

    CloseProgram();
}
