// A conversion run of the real program: two clips, two tasks at once, the
// grid's percentages rising, the completion message, and outputs that a
// media reader accepts (read by ffprobe afterwards, see
// check_convert_outputs.py); AV1 sources listed and converted; recordings
// joined with their clock jumping, completed at what they hold; recordings
// saved in fragments, converted at their own pace; and a run stopped midway.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace e2e;

namespace {

class ConvertRun : public ProgramTest {
protected:
    // Files named in `existing` are made in the output folder first, as a
    // user's earlier results would be.
    void StartProgram(const wchar_t* name, const std::vector<std::wstring>& existing = {})
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name, L"MultiTask=2\r\n"));
        for (const std::wstring& file : existing)
            ASSERT_TRUE(WriteTextFile(output + file, L"an earlier result", false));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        DropAndWait({ClipsFolder() + L"run_a.mp4", ClipsFolder() + L"run_b.avi"});
    }

    // The text of the box that ends the run, empty when the run stopped
    // progressing before it came; the box is answered with OK.
    std::wstring AnswerRunEnd(const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = nullptr;
        WaitForRun([&] {
            if (whileWaiting)
                whileWaiting();
            return (box = FindMessageBox(app.Id())) != nullptr;
        });
        if (box == nullptr)
            return L"";
        SaveScreenshot(main, ShotFolder() + L"convert_run_end.png");
        return AnswerBox(box, IDOK);
    }
};

}  // namespace

TEST_F(ConvertRun, TwoTasksRunAtOnceAndEndWithPlayableOutputs)
{
    // An earlier result of the same name is neither overwritten nor reused.
    StartProgram(L"convert_run", {L"run_a.mp4"});
    EXPECT_EQ(CellText(main, 3, 0), L"run_a (2).mp4");
    const double sourceSeconds[2] = {300.0, 240.0};
    PostCommand(main, 1031);

    // Every distinct percentage each row shows while the run goes on.
    std::map<int, std::vector<int>> seen;
    bool bothAtOnce = false;
    bool shot = false;
    auto watch = [&] {
        int running = 0;
        for (int row = 0; row < 2; ++row) {
            int percent = PercentOf(main, row);
            std::vector<int>& values = seen[row];
            if (percent > 0 && percent < 100 && (values.empty() || values.back() != percent))
                values.push_back(percent);
            if (StatusOf(main, row).find(L"Converting") != std::wstring::npos)
                ++running;
        }
        bothAtOnce = bothAtOnce || running == 2;
        if (running == 2 && !shot)
            shot = SaveScreenshot(main, ShotFolder() + L"convert_run_progress.png");
    };
    std::wstring text = AnswerRunEnd(watch);
    EndFolderWindows(app.Id());
    ASSERT_EQ(text, L"Mission accomplished!");

    EXPECT_TRUE(bothAtOnce) << "the two tasks never converted at the same time";
    int rises = 0;
    for (auto& entry : seen)
        for (size_t i = 1; i < entry.second.size(); ++i)
            rises += entry.second[i] > entry.second[i - 1] ? 1 : 0;
    EXPECT_GE(rises, 2) << "the grid's percentages did not rise while converting";

    std::wstring list;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ExpectStatus(row, L"Completed");
        std::wstring path = output + CellText(main, 3, row);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << "no output file";
        EXPECT_GT(data.nFileSizeLow + data.nFileSizeHigh, 0u);
        list += path + L"|" + std::to_wstring(sourceSeconds[row]) + L"\n";
    }
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt", list, false));
    WIN32_FILE_ATTRIBUTE_DATA earlier = {};
    EXPECT_TRUE(GetFileAttributesExW((output + L"run_a.mp4").c_str(), GetFileExInfoStandard, &earlier));
    EXPECT_EQ(earlier.nFileSizeLow, 17u) << "the earlier result was overwritten";

    // The controls are given back and the program closes normally.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    CloseProgram();
}

TEST_F(ConvertRun, Av1SourcesAreListedReadyAndConverted)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"convert_av1", L"MultiTask=2\r\n"));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    // 8-bit in MP4 as a phone writes it, 10-bit in WebM as a video site serves it.
    DropAndWait({ClipsFolder() + L"av1_phone.mp4", ClipsFolder() + L"av1_site.webm"});
    ASSERT_EQ(RowCount(main), 2) << "an AV1 source was refused";
    for (int row = 0; row < 2; ++row)
        ExpectStatus(row, L"Ready");
    PostCommand(main, 1031);
    std::wstring text = AnswerRunEnd();
    EndFolderWindows(app.Id());
    ASSERT_EQ(text, L"Mission accomplished!");
    std::wstring list;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ExpectStatus(row, L"Completed");
        list += output + CellText(main, 3, row) + L"|6\n";
    }
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt", list, false));
    CloseProgram();
}

// Two 120 s recordings joined, the second's clock 11.4 s past the first's
// end (a jump the task takes out, shorter than 5 % of the length), as a
// transport stream and copied into an MP4: each converts to the 240 s they
// hold, and the program, reading the source itself by the same rule, finds
// the output as long as it. Both are completed and kept.
TEST_F(ConvertRun, RecordingsJoinedWithTheirClockJumpingAreCompletedAtWhatTheyHold)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"convert_joined", L"MultiTask=2\r\nProfiles Index=30\r\n"));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    DropAndWait({ClipsFolder() + L"jumped_joined.ts", ClipsFolder() + L"jumped_joined.mp4"});
    ASSERT_EQ(RowCount(main), 2) << "a joined recording was refused";
    PostCommand(main, 1031);
    const std::wstring text = AnswerRunEnd();
    EndFolderWindows(app.Id());
    EXPECT_EQ(text, L"Mission accomplished!") << ProgramState();
    std::wstring list;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ExpectStatus(row, L"Completed");
        const std::wstring path = output + CellText(main, 3, row);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << "the output is gone";
        list += path + L"|240\n";
    }
    EXPECT_EQ(LogText().find("the readings disagree"), std::string::npos) << ProgramState();
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt", list, false));
    CloseProgram();
}

// Undamaged recordings saved in fragments with no stated length: a live save
// of one fragment whose sound stops at 4 s of its 10 s of picture, and a
// screen recording at 1,000 ticks that holds a frame 2 s. Neither is read
// through mended bytes, and each converts at its own pace: the whole picture,
// its white flashes where they were (checked by check_convert_outputs.py).
TEST_F(ConvertRun, RecordingsSavedInFragmentsConvertAtTheirOwnPace)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"convert_fragments", L"MultiTask=2\r\nProfiles Index=30\r\n"));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    DropAndWait({ClipsFolder() + L"live_one_fragment.mp4", ClipsFolder() + L"screen_hold_1000.mp4"});
    ASSERT_EQ(RowCount(main), 2) << "a recording saved in fragments was refused";
    PostCommand(main, 1031);
    const std::wstring text = AnswerRunEnd();
    EndFolderWindows(app.Id());
    EXPECT_EQ(text, L"Mission accomplished!") << ProgramState();
    const wchar_t* const flashes[2] = {L"|10|1,3,5,7,9\n", L"|10|1,6,8\n"};
    std::wstring list;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ExpectStatus(row, L"Completed");
        list += output + CellText(main, 3, row) + flashes[row];
    }
    EXPECT_EQ(LogText().find("mended"), std::string::npos) << ProgramState();
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt", list, false));
    CloseProgram();
}

TEST_F(ConvertRun, StopMidRunEndsWithMissionStopped)
{
    StartProgram(L"convert_stop");
    PostCommand(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return PercentOf(main, 0) > 0 || PercentOf(main, 1) > 0; }))
        << "the run never made progress";
    // Start acts as Stop during a run.
    PostCommand(main, 1031);
    std::wstring text = AnswerRunEnd();
    // A stopped run opens no folder; one that came is ended all the same.
    EndFolderWindows(app.Id(), 3000);
    EXPECT_EQ(text, L"Mission Stopped");
    for (int row = 0; row < 2; ++row) {
        std::wstring status = StatusOf(main, row);
        EXPECT_TRUE(status == L"Stopped" || status == L"Completed")
            << row << ": " << std::string(status.begin(), status.end());
    }
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    CloseProgram();
}
