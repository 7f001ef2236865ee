// The program starts, shows its main window, ends cleanly, and keeps a single instance.
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// The main window is a dialog, so it is looked for by the system's dialog class, #32770, among the
// windows of this process. Callers check the result for null before they use it.
HWND WaitMainWindow(Process& app)
{
    return WaitTopLevel(app.Id(), L"#32770", kStartLimitMs);
}

}  // namespace

TEST(Startup, MainWindowAppearsAndClosingEndsWithZero)
{
    std::wstring folder = MakeProgramFolder(L"startup_close");
    ASSERT_FALSE(folder.empty());
    Process app;
    ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
    HWND main = WaitMainWindow(app);
    ASSERT_NE(main, nullptr) << "no main window";
    // The title only has to contain the name, so further text around it does not fail the test.
    EXPECT_NE(WindowText(main).find(L"Movalto"), std::wstring::npos);
    // Every control of the main dialog is there.
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1028, 1029, 1031, 1033, 1039, 1043, 1044, 1045, 1047,
                   1048, 1050, 1096, 1097, 1120, 1121, 1122, 1125, 1127, 1128, 1167, 1168, 1169, 1208, 1235, 1250})
        EXPECT_NE(GetDlgItem(main, id), nullptr) << "control " << id;
    SaveScreenshot(main, ShotFolder() + L"startup_main_window.png");

    PostMessageW(main, WM_CLOSE, 0, 0);
    // A start value other than the expected 0, so the check below passes only if WaitExit has
    // stored the real exit code.
    DWORD code = 1234;
    ASSERT_TRUE(app.WaitExit(kStartLimitMs, &code)) << "the program did not end; " << ProgramState(app.Id(), folder);
    EXPECT_EQ(code, 0u);
}

TEST(Startup, EnterAndEscapeLeaveTheMainWindowOpen)
{
    std::wstring folder = MakeProgramFolder(L"startup_keys");
    Process app;
    ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
    HWND main = WaitMainWindow(app);
    ASSERT_NE(main, nullptr);
    // IDOK and IDCANCEL are the commands a dialog gets for Enter and Escape. Posting them directly
    // needs no keyboard focus.
    PostMessageW(main, WM_COMMAND, IDOK, 0);
    PostMessageW(main, WM_COMMAND, IDCANCEL, 0);
    // The dialog keeps answering and stays up.
    DWORD_PTR r = 0;
    // WM_NULL does nothing in the window, so a reply within 5 seconds shows just that its thread
    // still handles messages. A hung window or a timeout gives 0 and stops the test.
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r));
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(app.IsRunning());
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.WaitExit(kStartLimitMs)) << "the program did not end; " << ProgramState(app.Id(), folder);
}

TEST(Startup, SecondStartBringsTheFirstToTheFrontAndEnds)
{
    std::wstring folder = MakeProgramFolder(L"startup_single");
    Process first;
    ASSERT_TRUE(first.Start(folder + L"Movalto.exe"));
    HWND main = WaitMainWindow(first);
    ASSERT_NE(main, nullptr);
    // The window must be minimised before the second start. Otherwise the last check, that it is
    // not minimised, would hold without any restore.
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main) != FALSE; }, 5000));

    Process second;
    ASSERT_TRUE(second.Start(folder + L"Movalto.exe"));
    DWORD code = 1234;
    ASSERT_TRUE(second.WaitExit(kStartLimitMs, &code)) << "the second copy kept running";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(TopLevelWindows(second.Id()).empty());
    // Polled, because the first process may restore its window only after the second has ended.
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(main); }, 5000)) << "the first window was not restored";

    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.WaitExit(kStartLimitMs));
}

TEST(Startup, TheSavedProfileShowsInThePickerWithItsQualities)
{
    std::wstring folder = MakeProgramFolder(L"startup_profile");
    ASSERT_FALSE(folder.empty());
    // 40 is the id of the first AVI profile.
    ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini", L"[Output Setting]\r\nProfiles Index=40\r\n", true));
    Process app;
    ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
    HWND main = WaitMainWindow(app);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(main, 1250)), L"AVI XviD Video (*.avi)");
    HWND quality = GetDlgItem(main, 1039);
    // Stops here on another count, since the entry at index 1, the middle of three, is read below.
    ASSERT_EQ(SendMessageW(quality, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), 1);
    // CB_GETLBTEXT takes no buffer size, so the array must be large enough: the expected text
    // needs 14 characters and the ending null.
    wchar_t text[64] = {};
    SendMessageW(quality, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"Normal Quality");
    EXPECT_TRUE(IsWindowEnabled(quality));

    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.WaitExit(kStartLimitMs)) << "the program did not end; " << ProgramState(app.Id(), folder);
}
