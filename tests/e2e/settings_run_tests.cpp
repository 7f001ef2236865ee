// Conversion runs set up in the general settings dialog as a user sets them:
// the combined output of two items, the refusal of a combined run of more
// than 50 items, and the number of parallel tasks. The outputs are read by
// ffprobe afterwards (check_convert_outputs.py).
#include "tests/e2e/RunFixture.h"

using namespace e2e;
using namespace e2e::run;

TEST_F(Run, CombineSetInTheGeneralSettingsMakesOneFileOfBothItems)
{
    StartProgram(L"run_combine", L"MultiTask=2\r\n", {kShortA, kShortB});
    SetCombine();

    const std::wstring first = OutputOf(0), second = OutputOf(1);
    Click(main, 1031);
    std::wstring text = AnswerEndOfRun();
    EndFolderWindows(app.Id());
    ASSERT_EQ(text, L"Mission accomplished!");
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Completed");
    ASSERT_TRUE(FileExists(first)) << "no combined output";
    EXPECT_FALSE(FileExists(second)) << "the second item was converted on its own";
    AddOutput(first, kShortA.seconds + kShortB.seconds);
    CloseProgram();
    EXPECT_EQ(SettingsValue(L"Output Setting", L"Combine Setting"), L"1");
}

TEST_F(Run, ACombinedRunOfMoreThanFiftyItemsIsRefused)
{
    StartProgram(L"run_fifty", L"MultiTask=1\r\n", std::vector<Clip>(51, kShortB));
    SetCombine();
    Click(main, 1031);
    HWND box = WaitMessageBox(app.Id(), 30000);
    ASSERT_NE(box, nullptr) << "Start was not refused";
    SaveScreenshot(box, ShotFolder() + L"run_fifty_refused.png");
    EXPECT_EQ(MessageBoxText(box),
              L"More than 50 files cannot be combined into one.\nPlease remove some files and try again.");
    ASSERT_TRUE(CloseBox(box, IDOK));
    // Nothing was started: the items wait, the controls are the user's.
    EXPECT_EQ(StatusOf(main, 0), L"Ready");
    EXPECT_EQ(StatusOf(main, 50), L"Ready");
    EXPECT_TRUE(ChildProcesses(app.Id(), L"EncoderProxy.exe").empty()) << "an encoder process was started";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    CloseProgram();
}

TEST_F(Run, TheTaskCountOfTheGeneralSettingsIsTheRunsParallelTasks)
{
    StartProgram(L"run_tasks", kSlowTasks + std::wstring(L"MultiTask=1\r\n"), {kBusyA, kBusyB, kShortA});
    HWND dialog = OpenGeneralSettings();
    ASSERT_NE(dialog, nullptr) << "the general settings did not open";
    HWND tasks = GetDlgItem(dialog, 1040);
    ASSERT_EQ(SendMessageW(tasks, CB_GETCURSEL, 0, 0), 0);
    // The list is dropped by a click and its item "3" chosen with the keys.
    ASSERT_TRUE(BringToFront(dialog));
    MouseClickAt(CentreOf(tasks));
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(tasks, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 5000))
        << "the task list did not drop";
    KeyPress(VK_DOWN);
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(tasks, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 5000));
    ASSERT_EQ(SendMessageW(tasks, CB_GETCURSEL, 0, 0), 2) << "item 3 was not chosen";
    ASSERT_TRUE(IsWindow(dialog)) << "Enter closed the dialog";
    SaveGeneralSettings(dialog);

    Click(main, 1031);
    // The running encoders are counted until the first task ends: from then
    // on each finished one is replaced, and an ending process may still run
    // for a moment beside its successor.
    size_t most = 0;
    int mostConverting = 0;
    bool taskEnded = false;
    std::wstring text = AnswerEndOfRun(kRunStallMs, [&] {
        int converting = 0;
        for (int row = 0; row < 3; ++row) {
            converting += IsConverting(main, row) ? 1 : 0;
            taskEnded = taskEnded || StatusOf(main, row) == L"Completed" || StatusOf(main, row) == L"Failed";
        }
        if (!taskEnded) {
            std::vector<DWORD> encoders = ChildProcesses(app.Id(), L"EncoderProxy.exe");
            most =
                std::max(most, static_cast<size_t>(std::count_if(encoders.begin(), encoders.end(), IsProcessRunning)));
        }
        mostConverting = std::max(mostConverting, converting);
    });
    EndFolderWindows(app.Id());
    ASSERT_EQ(text, L"Mission accomplished!");
    EXPECT_EQ(most, 3u) << "encoder processes during the run";
    EXPECT_GE(mostConverting, 2) << "the tasks never ran side by side";
    for (int row = 0; row < 3; ++row)
        ExpectCompleted(row);
    CloseProgram();
    EXPECT_EQ(SettingsValue(L"Output Setting", L"MultiTask"), L"3");
}
