// The main dialog on a program folder of its own, for the tests that open the
// real window: a copy of the shipped data folder (without settings) under the
// temporary folder stands in for the program folder, an application object
// is made when the test program has none, and message boxes are recorded and
// answered with OK instead of waiting for a click.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MovaltoDlg.h"
#include "framework/framework.h"

namespace apptest {

// Records the text of every message box, and the thread that showed it, and
// answers it with OK, or with what `answer` says when a test sets it (it runs
// as the box would show, on the box's thread).
struct MessageBoxRecorder : FwMessageBoxHook {
    int Show(HWND, LPCWSTR text, LPCWSTR, UINT) override;
    std::vector<std::wstring> shown;
    std::vector<DWORD> threads;
    std::function<int(const std::wstring& text)> answer;
};

class MainDialogFixture : public ::testing::Test {
protected:
    // Makes a fresh copy of the data folder, `<temp>\<folderName>`, the
    // program folder with English texts, and starts recording the boxes. Call
    // it under ASSERT_NO_FATAL_FAILURE: a failed copy ends the set-up.
    void UseProgramFolder(const wchar_t* folderName, const wchar_t* appName = L"app_tests");

    // Opens the main dialog as a program start does: the profiles are loaded
    // anew and it becomes the application's main window.
    void OpenDialog();

    // Closes the dialog, restores the hook, the program folder and the
    // language, and removes the folder.
    void TearDown() override;

    // Ends a run as its worker does (the run is taken to be on) and waits,
    // with a limit, until its completion has been handled. False when it was not.
    bool EndRun();

    MessageBoxRecorder boxes;
    std::wstring folder;
    std::unique_ptr<CWinApp> ownApp;
    std::unique_ptr<CMovaltoDlg> dialog;
    HWND window = nullptr;

private:
    FwMessageBoxHook* previousHook = nullptr;
    bool hooked = false;
};

}  // namespace apptest
