// The fixture of the conversion-run tests: a private program folder with its
// own Settings.ini, the program started and clips dropped on it, the grid's
// status cells, the general settings dialog, and the list of outputs that
// check_convert_outputs.py reads with ffprobe after the run.
#pragma once
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace e2e {
namespace run {

// How long a run may show no progress (ProgramTest::WaitForRun): its waits
// have no fixed length.
const DWORD kRunLimitMs = kRunStallMs;

// Clips of make_e2e_clips.py and their lengths in seconds.
struct Clip {
    const wchar_t* name;
    double seconds;
};
const Clip kBusyA = {L"busy_a.mp4", 6.0};
const Clip kBusyB = {L"busy_b.mp4", 6.0};
const Clip kShortA = {L"short_a.mp4", 3.0};
const Clip kShortB = {L"clip_one.mp4", 2.0};
// Five minutes: a conversion long enough to be stopped at a few percent.
const Clip kLongA = {L"run_a.mp4", 300.0};
// As long, 160x120.
const Clip kLongSmall = {L"run_small.mp4", 300.0};

// The 1080p H.264 profile with one thread a task: the small clips take some
// seconds each, long enough to act on a task midway, on a shared machine too.
const wchar_t kSlowTasks[] = L"Profiles Index=33\r\nMultiThread=1\r\n";

inline bool IsConverting(HWND main, int row)
{
    return StatusOf(main, row).find(L"Converting") != std::wstring::npos;
}

// A click on a button of a window of the program, handled by the button as
// the mouse's would be.
inline void Click(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    PostMessageW(button, BM_CLICK, 0, 0);
}

inline bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file's size in bytes, -1 when it cannot be read.
inline long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class Run : public ProgramTest {
protected:
    // A private program folder whose Settings.ini names its output folder and
    // holds the lines of [Output Setting]; the program is started and the
    // clips are dropped on it.
    void StartProgram(const wchar_t* name, const std::wstring& outputSettings, const std::vector<Clip>& clips)
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(name, outputSettings));
        sources = clips;
        std::vector<std::wstring> paths;
        for (const Clip& clip : clips)
            paths.push_back(ClipsFolder() + clip.name);
        // The last row can come before the adding has ended: Start waits for that end itself.
        if (!paths.empty())
            DropAndWait(paths);
    }

    // Converts kShortB and then kLongA, one task at a time, and stops the run
    // while the second converts, when both outputs are there: the first item
    // ends completed, the second stopped.
    void StopWhileTheSecondTaskConverts(const wchar_t* name, const std::wstring& outputSettings)
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram(name, L"MultiTask=1\r\n" + outputSettings, {kShortB, kLongA}));
        Click(main, 1031);
        ASSERT_TRUE(WaitForRun([&] {
            return StatusOf(main, 0) == L"Completed" && IsConverting(main, 1) && PercentOf(main, 1) > 0;
        })) << "the second task never converted after the first: "
            << Narrow(StatusOf(main, 0)) << " / " << Narrow(StatusOf(main, 1));
        ASSERT_TRUE(FileExists(OutputOf(0))) << "the first item's output is missing";
        ASSERT_TRUE(FileExists(OutputOf(1))) << "the running task writes no output";
        ASSERT_LT(PercentOf(main, 1), 50);
        Click(main, 1169);
        EXPECT_EQ(AnswerEndOfRun(), L"Mission Stopped");
        ExpectStatus(1, L"Stopped");
    }

    // Opens the general settings dialog with its button on the main window.
    // The last row can come before the adding of files has ended, and until
    // then the main window takes no click: a click handled at once did not
    // open the dialog and is given again; one still being handled after a
    // while runs the dialog.
    HWND OpenGeneralSettings()
    {
        HWND button = GetDlgItem(main, 1121);
        const DWORD start = GetTickCount();
        DWORD_PTR result = 0;
        while (SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result) &&
               FindDialogTitled(app.Id(), L"General Setting") == nullptr && GetTickCount() - start < kAddLimitMs)
            Sleep(200);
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

    // A row the run completed: its output is there, and listed for ffprobe
    // with the length of its source.
    void ExpectCompleted(int row)
    {
        ExpectStatus(row, L"Completed");
        EXPECT_TRUE(FileExists(OutputOf(row))) << "no output of row " << row;
        AddOutput(OutputOf(row), sources[row].seconds);
    }

    // Lines "<output path>|<expected seconds>" for ffprobe.
    void AddOutput(const std::wstring& path, double seconds)
    {
        outputs += path + L"|" + std::to_wstring(seconds) + L"\n";
    }

    void TearDown() override
    {
        if (!folder.empty())
            WriteTextFile(folder + L"outputs.txt", outputs, false);
        ProgramTest::TearDown();
    }

    std::wstring outputs;
    std::vector<Clip> sources;
};

}  // namespace run
}  // namespace e2e
