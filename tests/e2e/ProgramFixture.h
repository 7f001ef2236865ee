// The fixture of the tests that start the program: a private copy of the
// program folder with an output folder and a Settings.ini that names it, the
// program started, files dropped on it, and the program ended.
#pragma once
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

class ProgramTest : public ::testing::Test {
protected:
    // The program folder `name` with an empty folder "out" as its output
    // folder; `outputSettings` are lines of [Output Setting].
    void PrepareProgram(const wchar_t* name, const std::wstring& outputSettings = L"")
    {
        folder = MakeProgramFolder(name);
        ASSERT_FALSE(folder.empty());
        output = folder + L"out\\";
        CreateDirectoryW(output.c_str(), nullptr);
        std::wstring settings = L"[General Setting]\r\nOutput Folder=" + output + L"\r\n";
        if (!outputSettings.empty())
            settings += L"[Output Setting]\r\n" + outputSettings;
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini", settings, true));
    }

    void LaunchProgram()
    {
        ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
        main = WaitTopLevel(app.Id(), L"#32770", kStartLimitMs);
        ASSERT_NE(main, nullptr) << "no main window";
    }

    void StartProgram(const wchar_t* name, const std::wstring& outputSettings = L"")
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name, outputSettings));
        LaunchProgram();
    }

    // Drops the files on the main window and waits until the list holds them.
    void DropAndWait(const std::vector<std::wstring>& paths)
    {
        DropFiles(main, paths);
        ASSERT_TRUE(WaitFor([&] { return RowCount(main) == static_cast<int>(paths.size()); }, kAddLimitMs))
            << RowCount(main) << " rows";
    }

    // Drops the file and waits for the dialog holding the control that the
    // program answers with; NULL when none came. A drop while files are
    // still being added joins that work, so one drop is enough.
    HWND DropAndWaitForDialogWith(const std::wstring& path, int controlId)
    {
        DropFiles(main, {path});
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, controlId)) != nullptr; }, kAddLimitMs);
        return dialog;
    }

    // The main window ignores a close while files are still being added (the
    // last row can come before the adding has ended): the close is given
    // again, as a user would, until the program ends.
    void CloseProgram(DWORD* exitCode = nullptr)
    {
        const DWORD start = GetTickCount();
        bool ended = false;
        while (!ended && GetTickCount() - start < kAddLimitMs) {
            PostMessageW(main, WM_CLOSE, 0, 0);
            ended = app.WaitExit(2000, exitCode);
        }
        ASSERT_TRUE(ended) << "the program did not end; " << ProgramState();
    }

    // The row's status, within a limit: the notice that sets it can be
    // handled after the box that ends the run was answered.
    void ExpectStatus(int row, const std::wstring& status)
    {
        EXPECT_TRUE(WaitFor([&] { return StatusOf(main, row) == status; }, 10000))
            << "row " << row << ": " << Narrow(StatusOf(main, row)) << " instead of " << Narrow(status);
    }

    // What the program shows and the end of its log, for a failure message.
    std::string ProgramState()
    {
        std::string state = "its windows:";
        for (HWND window : TopLevelWindows(app.Id()))
            state += " \"" + Narrow(WindowText(window)) + "\"";
        const std::string log = ProgramLog(folder);
        return state + "; the end of its log:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }

    std::wstring SettingsValue(const wchar_t* section, const wchar_t* key)
    {
        wchar_t value[512] = L"";
        GetPrivateProfileStringW(section, key, L"", value, 512, (folder + L"Settings.ini").c_str());
        return value;
    }

    // The program's log file, its ASCII letters (it is UTF-16 or UTF-8).
    std::string LogText()
    {
        std::string log;
        for (char c : ProgramLog(folder))
            if (c != 0)
                log += c;
        return log;
    }

    void TearDown() override
    {
        if (app.IsRunning()) {
            for (DWORD pid : ChildProcesses(app.Id(), L"explorer.exe"))
                EndProcessById(pid);
            app.Kill();
        }
    }

    std::wstring folder;
    std::wstring output;
    Process app;
    HWND main = nullptr;
};

}  // namespace e2e
