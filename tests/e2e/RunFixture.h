// The fixture of the conversion-run tests: a private program folder with its
// own Settings.ini, the program started and clips dropped on it, the grid's
// status cells, the general settings dialog, and the list of outputs that
// check_convert_outputs.py reads with ffprobe after the run.
#pragma once
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace e2e {
namespace run {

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

inline std::wstring ClipsFolder()
{
    std::wstring folder = WinePath(E2E_CLIPS_DIR);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The status cell: "<percent>|<status>".
inline int PercentOf(HWND main, int row) { return _wtoi(CellText(main, 4, row).c_str()); }

inline std::wstring StatusOf(HWND main, int row)
{
    std::wstring cell = CellText(main, 4, row);
    size_t bar = cell.find(L'|');
    return bar == std::wstring::npos ? cell : cell.substr(bar + 1);
}

inline bool IsConverting(HWND main, int row) { return StatusOf(main, row).find(L"Converting") != std::wstring::npos; }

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
            // The last row can come before the adding has ended: Start waits for that end itself.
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

} // namespace run
} // namespace e2e
