// Another program sends and posts the main window the requests that its own
// controls make (a row ticked, a folder chosen, an audio track picked, the
// media information asked for, the update notice clicked) while a run
// converts two items one after the other. None is the program's own: the run
// converts both items as they were at Start, ends "Mission accomplished!",
// and leaves the two outputs it named, no box of its own opens and no page.
#include "tests/e2e/RunFixture.h"

#include <string>
#include <vector>

using namespace e2e;
using namespace e2e::run;

namespace {

// The main window's requests, as any program reads them off it.
const UINT kSelectAudio = WM_APP + 0x8A;
const UINT kShowMediaInfo = WM_APP + 0x8C;
const UINT kOutputFolderChanged = WM_APP + 0x90;
const UINT kRowChecked = WM_APP + 0x9C;
const UINT kNotifierClick = 0x0C4B;

void SendAndPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result);
    PostMessageW(window, message, wParam, lParam);
}

// The program's visible dialogs and boxes besides the main window.
std::vector<std::wstring> OtherWindows(DWORD pid, HWND main)
{
    std::vector<std::wstring> others;
    for (HWND h : TopLevelWindows(pid))
        if (h != main && ClassName(h) == L"#32770")
            others.push_back(ClassName(h) + L" \"" + WindowText(h) + L"\"");
    return others;
}

}  // namespace

TEST_F(Run, TheMainWindowsRequestsFromAnotherProgramChangeNothingOfARun)
{
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(L"foreign_requests", std::wstring(kSlowTasks) + L"MultiTask=1\r\n", {kBusyA, kBusyB}));
    const std::wstring first = OutputOf(0);
    const std::wstring second = OutputOf(1);
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
        << "the first task never converted: " << Narrow(StatusOf(main, 0));

    // Both rows unticked, the second one's track out of its range and then
    // its first, the folder "chosen" again (the running row's output is
    // there now), a box for each row and eight clicks on the notice.
    for (int row = 0; row < 2; ++row)
        SendAndPost(main, kRowChecked, row, 0);
    SendAndPost(main, kSelectAudio, 1, 0x7FFF0010);
    SendAndPost(main, kSelectAudio, 1, 0);
    SendAndPost(main, kOutputFolderChanged, 0, 0);
    for (int row = 0; row < 4; ++row)
        PostMessageW(main, kShowMediaInfo, row, 0);
    for (int click = 0; click < 8; ++click)
        PostMessageW(main, kNotifierClick, 0, 0);

    // The list is refreshed after the posts were handled: none of them took.
    const int before = PercentOf(main, 0);
    ASSERT_TRUE(WaitForRun([&] { return PercentOf(main, 0) != before || !IsConverting(main, 0); }));
    EXPECT_EQ(OtherWindows(app.Id(), main), std::vector<std::wstring>()) << "a box opened during the run";
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(CellText(main, 0, row), L"1") << "row " << row << " was unticked during the run";
    EXPECT_EQ(OutputOf(0), first);
    EXPECT_EQ(OutputOf(1), second);

    const std::wstring text = AnswerEndOfRun();
    EndFolderWindows(app.Id());
    EXPECT_EQ(text, L"Mission accomplished!");
    ExpectCompleted(0);
    ExpectCompleted(1);
    EXPECT_EQ(OutputOf(0), first);
    EXPECT_EQ(OutputOf(1), second);
    const std::vector<std::wstring> files = FilesIn(output);
    EXPECT_EQ(files.size(), 2u) << "the output folder holds other files than the two outputs";
    const std::string log = LogText();
    EXPECT_EQ(log.find("download page"), std::string::npos) << "a page was opened";
    EXPECT_EQ(log.find("Set auduo stream"), std::string::npos) << "a track was set during the run";
    CloseProgram();
}
