// Conversion runs of the real program driven as a user drives them: Pause
// holds the tasks and a second Pause resumes them; an encoder process that
// dies fails only its own item; the close box during a run is refused; the
// general settings dialog sets the combined output and the number of tasks;
// a combined run of more than 50 items is refused. The outputs are read by
// ffprobe afterwards (check_convert_outputs.py).
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>
#include <wtsapi32.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const DWORD kStartLimitMs = 30000;
const DWORD kAddLimitMs = 90000;
const DWORD kRunLimitMs = 120000;

// Clips of make_e2e_clips.py and their lengths in seconds.
struct Clip {
    const wchar_t* name;
    double seconds;
};
const Clip kBusyA = {L"busy_a.mp4", 6.0};
const Clip kBusyB = {L"busy_b.mp4", 6.0};
const Clip kShortA = {L"short_a.mp4", 3.0};
const Clip kShortB = {L"clip_one.mp4", 2.0};

// The 1080p H.264 profile with one thread a task: the small clips take some
// seconds each, long enough to act on a task midway, on a shared machine too.
const wchar_t kSlowTasks[] = L"Profiles Index=33\r\nMultiThread=1\r\n";

std::wstring ClipsFolder()
{
    std::wstring folder = WinePath(E2E_CLIPS_DIR);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The status cell: "<percent>|<status>".
int PercentOf(HWND main, int row) { return _wtoi(CellText(main, 4, row).c_str()); }

std::wstring StatusOf(HWND main, int row)
{
    std::wstring cell = CellText(main, 4, row);
    size_t bar = cell.find(L'|');
    return bar == std::wstring::npos ? cell : cell.substr(bar + 1);
}

bool IsConverting(HWND main, int row) { return StatusOf(main, row).find(L"Converting") != std::wstring::npos; }

// A click on a button of a window of the program, handled by the button as
// the mouse's would be.
void Click(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    PostMessageW(button, BM_CLICK, 0, 0);
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class Run : public ::testing::Test {
protected:
    // A private program folder whose Settings.ini names its output folder and
    // holds the extra lines of [Output Setting]; the program is started and
    // the clips are dropped on it.
    void StartProgram(const wchar_t* name, const std::wstring& outputSettings, const std::vector<Clip>& clips)
    {
        folder = MakeProgramFolder(name);
        ASSERT_FALSE(folder.empty());
        output = folder + L"out\\";
        CreateDirectoryW(output.c_str(), nullptr);
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + output + L"\r\n[Output Setting]\r\n" +
                                      outputSettings,
                                  true));
        ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
        main = WaitTopLevel(app.Id(), L"#32770", kStartLimitMs);
        ASSERT_NE(main, nullptr) << "no main window";
        sources = clips;
        std::vector<std::wstring> paths;
        for (const Clip& clip : clips)
            paths.push_back(ClipsFolder() + clip.name);
        if (!paths.empty()) {
            DropFiles(main, paths);
            ASSERT_TRUE(WaitFor([&] { return RowCount(main) == static_cast<int>(paths.size()); }, kAddLimitMs))
                << RowCount(main) << " rows";
            // The rows are there before the adding ends; Start waits for it anyway.
            WaitFor([&] { return IsWindowEnabled(GetDlgItem(main, 1001)) != FALSE; }, kAddLimitMs);
        }
    }

    // The first message box the program shows within the limit (left open),
    // calling whileWaiting on every poll.
    HWND WaitMessageBox(DWORD limitMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = nullptr;
        WaitFor(
            [&] {
                if (whileWaiting)
                    whileWaiting();
                return (box = FindMessageBox(app.Id())) != nullptr;
            },
            limitMs, 100);
        return box;
    }

    // Answers the box that ends the run with OK and returns its text.
    std::wstring AnswerEndOfRun(DWORD limitMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = WaitMessageBox(limitMs, whileWaiting);
        if (box == nullptr)
            return L"";
        std::wstring text = MessageBoxText(box);
        PressButton(box, IDOK);
        WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000);
        return text;
    }

    // A finished run opens the output folder: that window's process is the
    // program's child and is ended so that nothing outlives the test.
    void EndFolderWindow()
    {
        std::vector<DWORD> shells;
        WaitFor([&] { return !(shells = ChildProcesses(app.Id(), L"explorer.exe")).empty(); }, 10000, 100);
        for (DWORD pid : shells)
            EndProcessById(pid);
    }

    // Opens the general settings dialog with its button on the main window.
    HWND OpenGeneralSettings()
    {
        Click(main, 1121);
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindDialogTitled(app.Id(), L"General Setting")) != nullptr; }, 10000);
        return dialog;
    }

    void SaveGeneralSettings(HWND dialog)
    {
        Click(dialog, IDOK);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 10000)) << "the dialog did not close";
    }

    // Checks "Combine output to one file" in the general settings and saves.
    // (The program clears the stored choice whenever it lists a profile's
    // quick settings, at start-up too, so the dialog is the user's way.)
    void SetCombine()
    {
        HWND dialog = OpenGeneralSettings();
        ASSERT_NE(dialog, nullptr) << "the general settings did not open";
        Click(dialog, 1014);
        ASSERT_TRUE(
            WaitFor([&] { return SendMessageW(GetDlgItem(dialog, 1014), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000))
            << "the combine box was not checked";
        SaveGeneralSettings(dialog);
    }

    // The output of a row, as the grid names it.
    std::wstring OutputOf(int row) { return output + CellText(main, 3, row); }

    // Lines "<output path>|<expected seconds>" for ffprobe.
    void AddOutput(const std::wstring& path, double seconds)
    {
        outputs += path + L"|" + std::to_wstring(seconds) + L"\n";
    }

    void CloseProgram()
    {
        PostMessageW(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(app.WaitExit(kStartLimitMs)) << "the program did not end";
    }

    std::wstring SettingsValue(const wchar_t* section, const wchar_t* key)
    {
        wchar_t value[512] = L"";
        GetPrivateProfileStringW(section, key, L"", value, 512, (folder + L"Settings.ini").c_str());
        return value;
    }

    void TearDown() override
    {
        if (!folder.empty())
            WriteTextFile(folder + L"outputs.txt", outputs, false);
        if (app.IsRunning()) {
            for (DWORD pid : ChildProcesses(app.Id(), L"explorer.exe"))
                EndProcessById(pid);
            app.Kill();
        }
    }

    std::wstring folder;
    std::wstring output;
    std::wstring outputs;
    std::vector<Clip> sources;
    Process app;
    HWND main = nullptr;
};

} // namespace

TEST_F(Run, PauseHoldsTheTasksAndASecondPauseResumesThemToTheEnd)
{
    StartProgram(L"run_pause", kSlowTasks + std::wstring(L"MultiTask=2\r\n"), {kBusyA, kBusyB});
    Click(main, 1031);
    ASSERT_TRUE(WaitFor([&] { return IsConverting(main, 0) && IsConverting(main, 1); }, kRunLimitMs, 100))
        << "the two tasks never converted at once: " << Narrow(StatusOf(main, 0)) << " / "
        << Narrow(StatusOf(main, 1));

    // Pause and STOP are hidden buttons of the main window: their clicks are
    // sent to them.
    Click(main, 1168);
    ASSERT_TRUE(WaitFor([&] { return StatusOf(main, 0) == L"Paused" && StatusOf(main, 1) == L"Paused"; }, 15000, 100))
        << "not paused: " << Narrow(StatusOf(main, 0)) << " / " << Narrow(StatusOf(main, 1));
    SaveScreenshot(main, ShotFolder() + L"run_paused.png");
    // Held: over several refreshes of the list nothing moves and nothing ends.
    const int held[2] = {PercentOf(main, 0), PercentOf(main, 1)};
    bool moved = false;
    WaitFor(
        [&] {
            for (int row = 0; row < 2; ++row)
                moved = moved || PercentOf(main, row) != held[row] || StatusOf(main, row) != L"Paused";
            return moved || FindMessageBox(app.Id()) != nullptr;
        },
        5000, 200);
    ASSERT_FALSE(moved) << "a paused task went on: " << Narrow(StatusOf(main, 0)) << " " << PercentOf(main, 0)
                        << "% / " << Narrow(StatusOf(main, 1)) << " " << PercentOf(main, 1) << "%";
    EXPECT_EQ(FindMessageBox(app.Id()), nullptr) << "the run ended while paused";

    Click(main, 1168);
    ASSERT_TRUE(WaitFor(
        [&] {
            return (IsConverting(main, 0) && PercentOf(main, 0) > held[0]) ||
                   (IsConverting(main, 1) && PercentOf(main, 1) > held[1]) || FindMessageBox(app.Id()) != nullptr;
        },
        kRunLimitMs, 100))
        << "the tasks did not resume";
    std::wstring text = AnswerEndOfRun(kRunLimitMs);
    EndFolderWindow();
    ASSERT_EQ(text, L"Mission accomplished!");
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(StatusOf(main, row), L"Completed");
        EXPECT_TRUE(FileExists(OutputOf(row)));
        AddOutput(OutputOf(row), sources[row].seconds);
    }
    CloseProgram();
}

TEST_F(Run, StopWhilePausedEndsTheRunAsStopped)
{
    StartProgram(L"run_pause_stop", kSlowTasks + std::wstring(L"MultiTask=1\r\n"), {kBusyA});
    Click(main, 1031);
    ASSERT_TRUE(WaitFor([&] { return IsConverting(main, 0); }, kRunLimitMs, 100)) << "the task never converted";
    Click(main, 1168);
    ASSERT_TRUE(WaitFor([&] { return StatusOf(main, 0) == L"Paused"; }, 15000, 100))
        << "not paused: " << Narrow(StatusOf(main, 0));
    // Start acts as Stop during a run, also on a paused task.
    Click(main, 1031);
    std::wstring text = AnswerEndOfRun(30000);
    EXPECT_EQ(text, L"Mission Stopped");
    EXPECT_EQ(StatusOf(main, 0), L"Stopped");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001))) << "the controls were not given back";
    CloseProgram();
}

TEST_F(Run, ARunThatEndsWhileTheWorkstationIsLockedShowsNothing)
{
    StartProgram(L"run_locked", L"MultiTask=1\r\n", {kShortA});
    PostMessageW(main, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    Click(main, 1031);
    HWND add = GetDlgItem(main, 1001);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowEnabled(add); }, 10000)) << "the run did not start";
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(add) != FALSE || FindMessageBox(app.Id()) != nullptr; },
                        kRunLimitMs, 100))
        << "the run did not end";
    // The message and the folder come before the controls are given back.
    HWND box = FindMessageBox(app.Id());
    EXPECT_EQ(box, nullptr) << "a message was shown: " << Narrow(box != nullptr ? MessageBoxText(box) : L"");
    EXPECT_TRUE(ChildProcesses(app.Id(), L"explorer.exe").empty()) << "the output folder was opened";
    EXPECT_EQ(StatusOf(main, 0), L"Completed");
    AddOutput(OutputOf(0), sources[0].seconds);
    PostMessageW(main, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    CloseProgram();
}

TEST_F(Run, AnEncoderThatDiesFailsItsOwnItemAndTheOthersFinish)
{
    StartProgram(L"run_kill", kSlowTasks + std::wstring(L"MultiTask=2\r\n"), {kBusyA, kBusyB, kShortA});
    Click(main, 1031);
    ASSERT_TRUE(WaitFor(
        [&] {
            return IsConverting(main, 0) && IsConverting(main, 1) && PercentOf(main, 0) > 0 && PercentOf(main, 1) > 0;
        },
        kRunLimitMs, 100))
        << "the two tasks never converted at once";
    // Only the encoders this program started are looked at, by process id.
    std::vector<DWORD> encoders;
    for (DWORD pid : ChildProcesses(app.Id(), L"EncoderProxy.exe"))
        if (IsProcessRunning(pid))
            encoders.push_back(pid);
    ASSERT_EQ(encoders.size(), 2u) << "encoder processes of the program";
    ASSERT_LT(PercentOf(main, 0), 90);
    ASSERT_LT(PercentOf(main, 1), 90);
    ASSERT_TRUE(EndProcessById(encoders[0]));

    ASSERT_TRUE(WaitFor([&] { return StatusOf(main, 0) == L"Failed" || StatusOf(main, 1) == L"Failed"; }, 20000, 100))
        << "no item failed: " << Narrow(StatusOf(main, 0)) << " / " << Narrow(StatusOf(main, 1));
    const int failedRow = StatusOf(main, 0) == L"Failed" ? 0 : 1;

    std::wstring text = AnswerEndOfRun(kRunLimitMs);
    EndFolderWindow();
    EXPECT_EQ(text.rfind(L"Mission accomplished!", 0), 0u) << Narrow(text);
    EXPECT_NE(text.find(L"Failed: 1"), std::wstring::npos) << "the message hides the failure: " << Narrow(text);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        if (row == failedRow) {
            EXPECT_EQ(StatusOf(main, row), L"Failed");
            continue;
        }
        EXPECT_EQ(StatusOf(main, row), L"Completed");
        EXPECT_TRUE(FileExists(OutputOf(row)));
        AddOutput(OutputOf(row), sources[row].seconds);
    }
    CloseProgram();
}

TEST_F(Run, TheCloseBoxDuringARunAsksToStopFirstAndTheRunGoesOn)
{
    StartProgram(L"run_close", kSlowTasks + std::wstring(L"MultiTask=1\r\n"), {kBusyA});
    Click(main, 1031);
    ASSERT_TRUE(WaitFor([&] { return IsConverting(main, 0); }, kRunLimitMs, 100)) << "the task never converted";

    // The close box of the caption, clicked with the mouse.
    POINT closeBox = {};
    ASSERT_TRUE(FindCloseBox(main, &closeBox)) << "the main window has no close box";
    ASSERT_TRUE(BringToFront(main));
    MouseClickAt(closeBox);
    HWND box = WaitMessageBox(10000);
    ASSERT_NE(box, nullptr) << "no message on closing";
    EXPECT_EQ(MessageBoxText(box), L"Please stop convert process first.");
    SaveScreenshot(box, ShotFolder() + L"run_close_refused.png");
    const int before = PercentOf(main, 0);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000));

    EXPECT_TRUE(IsWindowVisible(main)) << "the main window went away";
    EXPECT_TRUE(app.IsRunning());
    bool rose = false;
    std::wstring text = AnswerEndOfRun(kRunLimitMs, [&] { rose = rose || PercentOf(main, 0) > before; });
    EndFolderWindow();
    EXPECT_EQ(text, L"Mission accomplished!");
    EXPECT_TRUE(rose || before == 0) << "the task did not go on after the refusal";
    EXPECT_EQ(StatusOf(main, 0), L"Completed");
    AddOutput(OutputOf(0), sources[0].seconds);
    CloseProgram();
}

TEST_F(Run, CombineSetInTheGeneralSettingsMakesOneFileOfBothItems)
{
    StartProgram(L"run_combine", L"MultiTask=2\r\n", {kShortA, kShortB});
    SetCombine();

    const std::wstring first = OutputOf(0), second = OutputOf(1);
    Click(main, 1031);
    std::wstring text = AnswerEndOfRun(kRunLimitMs);
    EndFolderWindow();
    ASSERT_EQ(text, L"Mission accomplished!");
    EXPECT_EQ(StatusOf(main, 0), L"Completed");
    EXPECT_EQ(StatusOf(main, 1), L"Completed");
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
    HWND box = WaitMessageBox(30000);
    ASSERT_NE(box, nullptr) << "Start was not refused";
    EXPECT_EQ(MessageBoxText(box),
              L"Input file number is more then Max Combine file number 50!\nPlease remove some files and try again.");
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000));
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
    std::wstring text = AnswerEndOfRun(kRunLimitMs, [&] {
        int converting = 0;
        for (int row = 0; row < 3; ++row) {
            converting += IsConverting(main, row) ? 1 : 0;
            taskEnded = taskEnded || StatusOf(main, row) == L"Completed" || StatusOf(main, row) == L"Failed";
        }
        if (!taskEnded) {
            std::vector<DWORD> encoders = ChildProcesses(app.Id(), L"EncoderProxy.exe");
            most = std::max(most, static_cast<size_t>(std::count_if(encoders.begin(), encoders.end(),
                                                                    IsProcessRunning)));
        }
        mostConverting = std::max(mostConverting, converting);
    });
    EndFolderWindow();
    ASSERT_EQ(text, L"Mission accomplished!");
    EXPECT_EQ(most, 3u) << "encoder processes during the run";
    EXPECT_GE(mostConverting, 2) << "the tasks never ran side by side";
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(StatusOf(main, row), L"Completed");
        AddOutput(OutputOf(row), sources[row].seconds);
    }
    CloseProgram();
    EXPECT_EQ(SettingsValue(L"Output Setting", L"MultiTask"), L"3");
}
