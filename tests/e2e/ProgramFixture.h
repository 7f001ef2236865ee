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

} // namespace e2e
