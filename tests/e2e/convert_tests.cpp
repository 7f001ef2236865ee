// A conversion run of the real program: two clips, two tasks at once, the
// grid's percentages rising, the completion message, and outputs that a
// media reader accepts (read by ffprobe afterwards, see
// check_convert_outputs.py); and a run stopped midway.
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <functional>
#include <map>

using namespace e2e;

namespace {

const DWORD kStartLimitMs = 30000;
const DWORD kAddLimitMs = 90000;
const DWORD kRunLimitMs = 240000;

std::wstring ClipsFolder()
{
    std::wstring folder = WinePath(E2E_CLIPS_DIR);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// The status cell: "<percent>|<status>".
int PercentOf(HWND main, int row)
{
    return _wtoi(CellText(main, 4, row).c_str());
}

std::wstring StatusOf(HWND main, int row)
{
    std::wstring cell = CellText(main, 4, row);
    size_t bar = cell.find(L'|');
    return bar == std::wstring::npos ? cell : cell.substr(bar + 1);
}

void PostClick(HWND main, int id)
{
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, id)));
}

// A finished run opens the output folder: the folder window's process is the
// program's child and is ended here so that no window outlives the test.
void EndFolderWindows(DWORD parent)
{
    WaitFor([] { return false; }, 3000, 100);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent || _wcsicmp(entry.szExeFile, L"explorer.exe") != 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (process != nullptr) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
}

class ConvertRun : public ::testing::Test {
protected:
    // Files named in `existing` are made in the output folder first, as a
    // user's earlier results would be.
    void StartProgram(const wchar_t* name, const std::vector<std::wstring>& existing = {})
    {
        folder = MakeProgramFolder(name);
        ASSERT_FALSE(folder.empty());
        output = folder + L"out\\";
        CreateDirectoryW(output.c_str(), nullptr);
        for (const std::wstring& file : existing)
            ASSERT_TRUE(WriteTextFile(output + file, L"an earlier result", false));
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + output +
                                      L"\r\n[Output Setting]\r\nMultiTask=2\r\n",
                                  true));
        ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
        main = WaitTopLevel(app.Id(), L"#32770", kStartLimitMs);
        ASSERT_NE(main, nullptr) << "no main window";
        DropFiles(main, {ClipsFolder() + L"run_a.mp4", ClipsFolder() + L"run_b.avi"});
        ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 2; }, kAddLimitMs)) << RowCount(main) << " rows";
    }

    // The text of the first message box the program shows within the limit;
    // the box is answered with OK.
    std::wstring AnswerMessageBox(DWORD limitMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = nullptr;
        WaitFor(
            [&] {
                if (whileWaiting)
                    whileWaiting();
                return (box = FindMessageBox(app.Id())) != nullptr;
            },
            limitMs, 100);
        if (box == nullptr)
            return L"";
        std::wstring text = MessageBoxText(box);
        SaveScreenshot(main, ShotFolder() + L"convert_run_end.png");
        PressButton(box, IDOK);
        return text;
    }

    void TearDown() override
    {
        if (app.IsRunning())
            app.Kill();
    }

    std::wstring folder;
    std::wstring output;
    Process app;
    HWND main = nullptr;
};

} // namespace

TEST_F(ConvertRun, TwoTasksRunAtOnceAndEndWithPlayableOutputs)
{
    // An earlier result of the same name is neither overwritten nor reused.
    StartProgram(L"convert_run", {L"run_a.mp4"});
    EXPECT_EQ(CellText(main, 3, 0), L"run_a_0.mp4");
    const double sourceSeconds[2] = {300.0, 240.0};
    PostClick(main, 1031);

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
    std::wstring text = AnswerMessageBox(kRunLimitMs, watch);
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
        EXPECT_EQ(StatusOf(main, row), L"Completed");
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
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.WaitExit(kStartLimitMs));
}

TEST_F(ConvertRun, StopMidRunEndsWithMissionStopped)
{
    StartProgram(L"convert_stop");
    PostClick(main, 1031);
    ASSERT_TRUE(WaitFor([&] { return PercentOf(main, 0) > 0 || PercentOf(main, 1) > 0; }, kRunLimitMs, 100))
        << "the run never made progress";
    // Start acts as Stop during a run.
    PostClick(main, 1031);
    std::wstring text = AnswerMessageBox(kRunLimitMs);
    EndFolderWindows(app.Id());
    EXPECT_EQ(text, L"Mission Stopped");
    for (int row = 0; row < 2; ++row) {
        std::wstring status = StatusOf(main, row);
        EXPECT_TRUE(status == L"Stopped" || status == L"Completed") << row << ": " << std::string(status.begin(), status.end());
    }
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.WaitExit(kStartLimitMs));
}
