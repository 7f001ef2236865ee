// Conversion runs of the real program driven as a user drives them: Pause
// holds the tasks and a second Pause resumes them, Stop ends a paused run;
// Stop leaves no unfinished output under its name, and a stopped DVD run
// leaves none of its files; an output folder the program cannot write in is
// refused at Start; an encoder process that dies fails only its own item;
// the close box during a run is refused and the run goes on; a run that ends
// while the workstation is locked shows nothing; an output folder that goes
// mid-run completes nothing; a split task that ends short keeps only whole
// pieces; a source cut while its task converts it fails its item, not passed
// off as complete, and so does a source replaced or removed before its turn;
// a run with failed items says so first, with each item's reason; an output
// folder written with "/" or relative is the same folder. The outputs are
// read by ffprobe afterwards (check_convert_outputs.py).
#include "tests/e2e/RunFixture.h"

#include <wtsapi32.h>

using namespace e2e;
using namespace e2e::run;

TEST_F(Run, PauseHoldsTheTasksAndASecondPauseResumesThemToTheEnd)
{
    StartProgram(L"run_pause", kSlowTasks + std::wstring(L"MultiTask=2\r\n"), {kBusyA, kBusyB});
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && IsConverting(main, 1); }))
        << "the two tasks never converted at once: " << Narrow(StatusOf(main, 0)) << " / " << Narrow(StatusOf(main, 1));

    // Pause and STOP are hidden buttons of the main window: their clicks are
    // sent to them.
    Click(main, 1168);
    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Paused" && StatusOf(main, 1) == L"Paused"; }))
        << "not paused: " << Narrow(StatusOf(main, 0)) << " / " << Narrow(StatusOf(main, 1));
    SaveScreenshot(main, ShotFolder() + L"run_paused.png");
    // Held: over several refreshes of the list nothing moves, nothing ends
    // and the encoders write nothing more.
    const int held[2] = {PercentOf(main, 0), PercentOf(main, 1)};
    const long long written[2] = {FileSize(OutputOf(0)), FileSize(OutputOf(1))};
    bool moved = false;
    WaitFor(
        [&] {
            for (int row = 0; row < 2; ++row)
                moved = moved || PercentOf(main, row) != held[row] || StatusOf(main, row) != L"Paused";
            return moved || FindMessageBox(app.Id()) != nullptr;
        },
        5000, 200);
    ASSERT_FALSE(moved) << "a paused task went on: " << Narrow(StatusOf(main, 0)) << " " << PercentOf(main, 0) << "% / "
                        << Narrow(StatusOf(main, 1)) << " " << PercentOf(main, 1) << "%";
    EXPECT_EQ(FileSize(OutputOf(0)), written[0]) << "the first output grew while paused";
    EXPECT_EQ(FileSize(OutputOf(1)), written[1]) << "the second output grew while paused";
    EXPECT_EQ(FindMessageBox(app.Id()), nullptr) << "the run ended while paused";

    Click(main, 1168);
    ASSERT_TRUE(WaitForRun([&] {
        return (IsConverting(main, 0) && PercentOf(main, 0) > held[0]) ||
               (IsConverting(main, 1) && PercentOf(main, 1) > held[1]) || FindMessageBox(app.Id()) != nullptr;
    })) << "the tasks did not resume";
    std::wstring text = AnswerEndOfRun();
    EndFolderWindows(app.Id());
    ASSERT_EQ(text, L"Mission accomplished!");
    for (int row = 0; row < 2; ++row)
        ExpectCompleted(row);
    CloseProgram();
}

TEST_F(Run, StopWhilePausedEndsTheRunAsStopped)
{
    StartProgram(L"run_pause_stop", kSlowTasks + std::wstring(L"MultiTask=1\r\n"), {kBusyA});
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0); })) << "the task never converted";
    Click(main, 1168);
    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Paused"; }))
        << "not paused: " << Narrow(StatusOf(main, 0));
    // Start acts as Stop during a run, also on a paused task.
    Click(main, 1031);
    std::wstring text = AnswerEndOfRun(30000);
    EXPECT_EQ(text, L"Mission Stopped");
    ExpectStatus(0, L"Stopped");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001))) << "the controls were not given back";
    CloseProgram();
}

// A long task stopped midway: the encoder closes its output properly, and a
// file of a few minutes would pass for the whole conversion. It is removed;
// the item finished before the stop keeps its output.
TEST_F(Run, StopLeavesNoUnfinishedOutputUnderItsName)
{
    ASSERT_NO_FATAL_FAILURE(StopWhileTheSecondTaskConverts(L"run_stop_output", L""));
    EXPECT_FALSE(FileExists(OutputOf(1))) << "the stopped task's output stayed under its name";
    ExpectCompleted(0);
    CloseProgram();
}

// A DVD run stopped while its second item converts: nothing converted for
// the DVD stays in the output folder, finished or not, and no DVD is made.
TEST_F(Run, AStoppedDvdRunLeavesNothingItConvertedForTheDvd)
{
    ASSERT_NO_FATAL_FAILURE(StopWhileTheSecondTaskConverts(L"run_stop_dvd", L"Profiles Index=10\r\n"));
    std::wstring left;
    for (const std::wstring& name : FilesIn(output))
        left += L" " + name;
    EXPECT_TRUE(left.empty()) << "left in the output folder:" << Narrow(left);
    EXPECT_TRUE(FilesIn(output + L"DVD\\VIDEO_TS\\").empty()) << "a DVD was made";
    CloseProgram();
}

// A folder Start would create and find but cannot write in: refused, saying
// so, before any encoder runs, instead of every item failing on its own.
TEST_F(Run, AnOutputFolderTheProgramCannotWriteInIsRefusedAtStart)
{
    const std::wstring unwritable = WinePath(E2E_UNWRITABLE_DIR) + L"\\";
    HANDLE probe = CreateFileW((unwritable + L"probe.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << Narrow(unwritable) << " was not made unwritable";

    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"run_unwritable"));
    ASSERT_TRUE(WriteTextFile(
        folder + L"Settings.ini",
        L"[General Setting]\r\nOutput Folder=" + unwritable + L"\r\n[Output Setting]\r\nMultiTask=1\r\n", true));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    sources = {kShortA};
    DropAndWait({ClipsFolder() + kShortA.name});
    Click(main, 1031);
    HWND box = WaitMessageBox(app.Id(), 30000);
    ASSERT_NE(box, nullptr) << "Start was not refused; " << ProgramState();
    EXPECT_EQ(MessageBoxText(box), unwritable + L" cannot be written to!");
    // The process that probed the file is ended as the adding ends; Start
    // starts none.
    size_t encoders = 0;
    EXPECT_TRUE(WaitFor([&] { return (encoders = RunningChildren(app.Id(), L"EncoderProxy.exe")) == 0; }, 10000))
        << encoders << " encoder processes run";
    ASSERT_TRUE(CloseBox(box, IDOK));
    ExpectStatus(0, L"Ready");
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
    ASSERT_TRUE(WaitForRun([&] { return IsWindowEnabled(add) != FALSE || FindMessageBox(app.Id()) != nullptr; }))
        << "the run did not end";
    // The message and the folder come before the controls are given back.
    HWND box = FindMessageBox(app.Id());
    EXPECT_EQ(box, nullptr) << "a message was shown: " << Narrow(box != nullptr ? MessageBoxText(box) : L"");
    EXPECT_TRUE(ChildProcesses(app.Id(), L"explorer.exe").empty()) << "the output folder was opened";
    ExpectCompleted(0);
    PostMessageW(main, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    CloseProgram();
}

TEST_F(Run, AnEncoderThatDiesFailsItsOwnItemAndTheOthersFinish)
{
    StartProgram(L"run_kill", kSlowTasks + std::wstring(L"MultiTask=2\r\n"), {kBusyA, kBusyB, kShortA});
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] {
        return IsConverting(main, 0) && IsConverting(main, 1) && PercentOf(main, 0) > 0 && PercentOf(main, 1) > 0;
    })) << "the two tasks never converted at once";
    // Only the encoders this program started are looked at, by process id.
    std::vector<DWORD> encoders;
    for (DWORD pid : ChildProcesses(app.Id(), L"EncoderProxy.exe"))
        if (IsProcessRunning(pid))
            encoders.push_back(pid);
    ASSERT_EQ(encoders.size(), 2u) << "encoder processes of the program";
    ASSERT_LT(PercentOf(main, 0), 90);
    ASSERT_LT(PercentOf(main, 1), 90);
    ASSERT_TRUE(EndProcessById(encoders[0]));

    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Failed" || StatusOf(main, 1) == L"Failed"; }))
        << "no item failed: " << Narrow(StatusOf(main, 0)) << " / " << Narrow(StatusOf(main, 1));
    const int failedRow = StatusOf(main, 0) == L"Failed" ? 0 : 1;

    std::wstring text = AnswerEndOfRun();
    EndFolderWindows(app.Id());
    // The failure comes first, with its reason; nothing is "accomplished".
    EXPECT_EQ(text.rfind(L"1 of 3 items failed:\n", 0), 0u) << "the message hides the failure: " << Narrow(text);
    EXPECT_NE(text.find(L": the encoder process ended during the task"), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(text.find(L"Mission accomplished!"), std::wstring::npos) << Narrow(text);
    for (int row = 0; row < 3; ++row) {
        if (row == failedRow) {
            ExpectStatus(row, L"Failed");
            // The killed encoder closed nothing: what it wrote is not a file.
            EXPECT_FALSE(FileExists(OutputOf(row))) << "the killed task's output stayed under its name";
        } else {
            ExpectCompleted(row);
        }
    }
    CloseProgram();
}

TEST_F(Run, TheCloseBoxDuringARunAsksToStopFirstAndTheRunGoesOn)
{
    StartProgram(L"run_close", kSlowTasks + std::wstring(L"MultiTask=1\r\n"), {kBusyA});
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0); })) << "the task never converted";

    // The close box of the caption, clicked with the mouse.
    POINT closeBox = {};
    ASSERT_TRUE(FindCloseBox(main, &closeBox)) << "the main window has no close box";
    ASSERT_TRUE(BringToFront(main));
    MouseClickAt(closeBox);
    HWND box = WaitMessageBox(app.Id(), 10000);
    ASSERT_NE(box, nullptr) << "no message on closing";
    EXPECT_EQ(MessageBoxText(box), L"Please stop the conversion first.");
    SaveScreenshot(box, ShotFolder() + L"run_close_refused.png");
    const int before = PercentOf(main, 0);
    ASSERT_TRUE(CloseBox(box, IDOK));

    EXPECT_TRUE(IsWindowVisible(main)) << "the main window went away";
    EXPECT_TRUE(app.IsRunning());
    bool rose = false;
    std::wstring text = AnswerEndOfRun(kRunStallMs, [&] { rose = rose || PercentOf(main, 0) > before; });
    EndFolderWindows(app.Id());
    EXPECT_EQ(text, L"Mission accomplished!");
    EXPECT_TRUE(rose || before == 0) << "the task did not go on after the refusal";
    ExpectCompleted(0);
    CloseProgram();
}

// The output folder goes while a task writes into it (a removed stick, a
// dropped share): no item is "Completed" without its file. The task that was
// running fails, and so does the one that comes after it; what was written
// stays where the folder went.
TEST_F(Run, AnOutputFolderThatGoesMidRunLeavesNoItemCompletedWithoutItsFile)
{
    StartProgram(L"run_folder_gone", kSlowTasks + std::wstring(L"MultiTask=1\r\n"), {kBusyA, kShortA});
    Click(main, 1031);
    ASSERT_TRUE(WaitFor([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }, kRunLimitMs, 50))
        << "the task never converted";
    ASSERT_LT(PercentOf(main, 0), 90);
    const std::wstring gone = folder + L"gone";
    ASSERT_TRUE(MoveFileW(output.substr(0, output.size() - 1).c_str(), gone.c_str())) << GetLastError();

    std::wstring text = AnswerEndOfRun(kRunLimitMs);
    // Every item failed: the end says so, and why for each.
    EXPECT_EQ(text.rfind(L"2 of 2 items failed:\n", 0), 0u) << Narrow(text);
    const size_t first = text.find(L"\n" + std::wstring(kBusyA.name) + L": ");
    EXPECT_NE(first, std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L" is missing", first), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"\n" + std::wstring(kShortA.name) + L": cannot create the output file"), std::wstring::npos)
        << Narrow(text);
    EXPECT_EQ(text.find(L"Mission accomplished!"), std::wstring::npos) << Narrow(text);
    ExpectStatus(0, L"Failed");
    ExpectStatus(1, L"Failed");
    EXPECT_FALSE(FileExists(OutputOf(0)));
    EXPECT_TRUE(FileExists(gone + L"\\" + CellText(main, 3, 0))) << "the file written went missing";
    CloseProgram();
}

namespace {

// Time-split pieces of two seconds, for the encoders this test starts.
struct ShortSplitPieces {
    ShortSplitPieces() { SetEnvironmentVariableW(L"MOVALTO_SPLIT_SECONDS", L"2"); }
    ~ShortSplitPieces() { SetEnvironmentVariableW(L"MOVALTO_SPLIT_SECONDS", nullptr); }
};

}  // namespace

// A time-split task that ends short, stopped or failed: the pieces finished
// before stay, each whole (ffprobe reads two seconds of each afterwards), from
// the first, "run_a.mp4", on; the piece it was writing, cut however whole it
// looks, is removed.
class SplitRun : public Run {
protected:
    // Starts the five-minute clip in two-second pieces and calls `end` once
    // the third piece is being written: the encoder writes into a piece only
    // after the program has been told of it.
    void RunUntilThirdPiece(const wchar_t* name, const std::function<void()>& end)
    {
        ShortSplitPieces pieces;
        ASSERT_NO_FATAL_FAILURE(StartProgram(name, L"MultiTask=1\r\nSplit Option=1\r\n", {kLongA}));
        Click(main, 1031);
        ASSERT_TRUE(WaitFor([&] { return FileSize(output + L"run_a_part3.mp4") > 0; }, kRunLimitMs, 20))
            << "no third piece: " << Narrow(StatusOf(main, 0));
        end();
    }

    void ExpectWholePiecesOnly()
    {
        int kept = 0;
        while (FileExists(Piece(kept + 1)))
            ++kept;
        EXPECT_GE(kept, 2) << "the finished pieces went";
        const std::string deleted = "Delete output File:" + Narrow(Piece(kept + 1)) + " of an unfinished task";
        EXPECT_TRUE(WaitFor([&] { return LogText().find(deleted) != std::string::npos; }, 10000))
            << "no cut piece removed after piece " << kept << "; " << ProgramState();
        EXPECT_EQ(Count(LogText(), "Delete output File:"), 1);
        for (int k = 1; k <= kept; ++k)
            AddOutput(Piece(k), 2.0);
    }

    // Piece 1 is the output itself, then "run_a_part<k>.mp4".
    std::wstring Piece(int k)
    {
        return output + (k == 1 ? L"run_a.mp4" : L"run_a_part" + std::to_wstring(k) + L".mp4");
    }
};

TEST_F(SplitRun, AStoppedSplitTaskKeepsItsWholePiecesAndRemovesTheCutOne)
{
    ASSERT_NO_FATAL_FAILURE(RunUntilThirdPiece(L"run_split_stop", [&] { Click(main, 1169); }));
    EXPECT_EQ(AnswerEndOfRun(kRunLimitMs), L"Mission Stopped");
    ExpectStatus(0, L"Stopped");
    ExpectWholePiecesOnly();
    CloseProgram();
}

TEST_F(SplitRun, AFailedSplitTaskKeepsItsWholePiecesAndRemovesTheCutOne)
{
    ASSERT_NO_FATAL_FAILURE(RunUntilThirdPiece(L"run_split_kill", [&] {
        for (DWORD pid : ChildProcesses(app.Id(), L"EncoderProxy.exe"))
            if (IsProcessRunning(pid))
                EndProcessById(pid);
    }));
    ExpectStatus(0, L"Failed");
    std::wstring text = AnswerEndOfRun(kRunLimitMs);
    EndFolderWindows(app.Id());
    EXPECT_EQ(text.rfind(L"1 of 1 items failed:\n", 0), 0u) << Narrow(text);
    ExpectWholePiecesOnly();
    CloseProgram();
}

TEST_F(Run, ASourceCutWhileItConvertsFailsItsItem)
{
    // A whole copy of a clip, cut to a third while its task is paused: the
    // probe and the task read it whole, so the early end is the cut.
    ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(L"run_cut", kSlowTasks + std::wstring(L"MultiTask=1\r\n")));
    const std::wstring source = folder + L"shrinking.mp4";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + kBusyA.name).c_str(), source.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({source}));
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
        << "the task never converted: " << Narrow(StatusOf(main, 0));
    ASSERT_LT(PercentOf(main, 0), 50);
    Click(main, 1168);
    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Paused"; }))
        << "not paused: " << Narrow(StatusOf(main, 0));
    const long long size = FileSize(source);
    ASSERT_GT(size, 0);
    HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER third = {};
    third.QuadPart = size / 3;
    const bool cut = SetFilePointerEx(file, third, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(cut);
    Click(main, 1168);

    std::wstring text = AnswerEndOfRun(kRunLimitMs);
    EndFolderWindows(app.Id());
    EXPECT_EQ(text.rfind(L"1 of 1 items failed:\n", 0), 0u) << "the message hides the failure: " << Narrow(text);
    EXPECT_NE(text.find(L"while it was converted"), std::wstring::npos)
        << "the message gives no reason: " << Narrow(text);
    ExpectStatus(0, L"Failed");
    EXPECT_FALSE(FileExists(OutputOf(0))) << "the cut item's output stayed under its name";
    CloseProgram();
    EXPECT_NE(LogText().find("while it was converted"), std::string::npos) << "the log does not give the reason";
}

// Sources replaced or removed between Add and their turn would be converted
// as whatever is there, taken for the file that was probed: each fails with
// what changed. The end of the run says so first, naming every failed item
// with its reason; the item that is still what was added converts.
TEST_F(Run, SourcesChangedSinceTheyWereAddedFailWithTheirReasons)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(L"run_changed_sources", L"MultiTask=1\r\n"));
    const std::wstring replaced = folder + L"replaced.mp4";
    const std::wstring removed = folder + L"removed.mp4";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + kBusyA.name).c_str(), replaced.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((ClipsFolder() + kShortA.name).c_str(), removed.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + kShortB.name, replaced, removed}));
    sources = {kShortB, kBusyA, kShortA};
    ASSERT_EQ(CellText(main, 1, 1), L"replaced.mp4");
    // The six-second clip becomes a three-second one; the other goes.
    ASSERT_TRUE(CopyFileW((ClipsFolder() + kShortA.name).c_str(), replaced.c_str(), FALSE));
    ASSERT_TRUE(DeleteFileW(removed.c_str()));

    Click(main, 1031);
    HWND box = nullptr;
    ASSERT_TRUE(WaitForRun([&] { return (box = FindMessageBox(app.Id())) != nullptr; }));
    SaveScreenshot(box, ShotFolder() + L"run_changed_sources_end.png");
    const std::wstring text = AnswerBox(box, IDOK);
    EndFolderWindows(app.Id());
    EXPECT_EQ(text.rfind(L"2 of 3 items failed:\n", 0), 0u) << Narrow(text);
    EXPECT_NE(text.find(L"\nreplaced.mp4: the source changed after it was added"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"\nremoved.mp4: the source is no longer there"), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(text.find(L"Mission accomplished!"), std::wstring::npos) << Narrow(text);
    ExpectCompleted(0);
    ExpectStatus(1, L"Failed");
    ExpectStatus(2, L"Failed");
    EXPECT_FALSE(FileExists(OutputOf(1))) << "the replaced source was converted";
    CloseProgram();
    EXPECT_NE(LogText().find(Narrow(replaced) + " changed after it was added"), std::string::npos)
        << "the log does not give the reason";
}

// In Deutsch the end of the run says the count and the reason in German, its
// number written the German way: no English reason in a German box.
TEST_F(Run, InDeutschARemovedSourceFailsWithItsReasonInDeutsch)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(
        L"run_removed_deutsch", L"MultiTask=1\r\n[MultiLanguage]\r\nMultiLanguage=Deutsch.ini\r\n"));
    const std::wstring removed = folder + L"entfernt.mp4";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + kShortA.name).c_str(), removed.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({removed}));
    sources = {kShortA};
    ASSERT_TRUE(DeleteFileW(removed.c_str()));

    Click(main, 1031);
    HWND box = nullptr;
    ASSERT_TRUE(WaitForRun([&] { return (box = FindMessageBox(app.Id())) != nullptr; }));
    SaveScreenshot(box, ShotFolder() + L"run_removed_deutsch_end.png");
    const std::wstring text = AnswerBox(box, IDOK);
    EndFolderWindows(app.Id());
    const std::wstring start =
        L"1 von 1 Einträgen ist fehlgeschlagen:\nentfernt.mp4: die Quelle ist nicht mehr vorhanden (sie war beim "
        L"Hinzufügen ";
    EXPECT_EQ(text.rfind(start, 0), 0u) << Narrow(text);
    // The clip's length, "3,00" give or take the probe's rounding.
    EXPECT_EQ(text.size() > start.size() + 2 ? text.substr(start.size() + 1, 1) : L"", L",") << Narrow(text);
    EXPECT_EQ(text.substr(text.size() - 8), L" s lang)") << Narrow(text);
    ExpectStatus(0, L"Fehlgeschlagen");
    CloseProgram();
}

// An output folder that an older or hand-edited settings file holds with "/",
// relative to the program's folder or in the device namespace ("\\?\C:\...",
// "\\.\C:\...") is the same folder, kept full and tidy: the encoder's news of
// the task's files is taken, so a stopped task's cut output goes from under
// its name, and the folder is saved tidy.
TEST_F(Run, AnOutputFolderWrittenOtherwiseKeepsTheTasksFilesInHand)
{
    struct Spelling {
        const wchar_t* program;
        std::function<std::wstring(const std::wstring& tidy)> spell;
    };
    const Spelling spellings[] = {
        {L"run_folder_slashes",
         [](const std::wstring& tidy) {
             std::wstring slashes = tidy.substr(0, tidy.size() - 1);
             std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
             return slashes;
         }},
        {L"run_folder_relative", [](const std::wstring&) { return std::wstring(L"out/"); }},
        {L"run_folder_device", [](const std::wstring& tidy) { return L"\\\\?\\" + tidy; }},
        {L"run_folder_dot_device", [](const std::wstring& tidy) { return L"\\\\.\\" + tidy; }},
    };
    for (const Spelling& spelling : spellings) {
        SCOPED_TRACE(Narrow(spelling.program));
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(spelling.program));
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + spelling.spell(output) +
                                      L"\r\n[Output Setting]\r\nMultiTask=1\r\n",
                                  true));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + kLongA.name}));
        Click(main, 1031);
        ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
            << "the task never converted: " << Narrow(StatusOf(main, 0));
        const std::wstring cut = OutputOf(0);
        ASSERT_TRUE(FileExists(cut)) << Narrow(cut) << " is not being written";
        Click(main, 1169);
        EXPECT_EQ(AnswerEndOfRun(), L"Mission Stopped");
        ExpectStatus(0, L"Stopped");
        EXPECT_FALSE(FileExists(cut)) << "the stopped task's cut output stayed under its name";
        CloseProgram();
        EXPECT_EQ(SettingsValue(L"General Setting", L"Output Folder"), output);
    }
}
