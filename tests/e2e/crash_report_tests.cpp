// The real program's crash path: made to fault on a worker thread by the
// test-only variable MOVALTO_TEST_CRASH=divide (read by StartTestCrashIfAsked
// once the log process is connected), it writes its report, shows the crash
// dialog, and after Cancel closes the log and ends.
#include "tests/e2e/ProgramFixture.h"

using namespace e2e;

namespace {

class CrashReportRun : public ProgramTest {};

TEST_F(CrashReportRun, AFaultOnAWorkerIsReportedAndCancelEndsWithTheClosingLine)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"crash_run"));
    SetEnvironmentVariableW(L"MOVALTO_TEST_CRASH", L"divide");
    const bool started = app.Start(folder + L"Movalto.exe");
    SetEnvironmentVariableW(L"MOVALTO_TEST_CRASH", nullptr);
    ASSERT_TRUE(started);

    HWND dialog = WaitWindow([&] { return FindDialogTitled(app.Id(), L"Unexpected error"); }, kStartLimitMs);
    ASSERT_NE(dialog, nullptr) << "no crash dialog; " << ProgramState();
    const std::vector<DWORD> logProcesses = ChildProcesses(app.Id(), L"VelmLog.exe");
    ASSERT_EQ(logProcesses.size(), 1u);
    SaveScreenshot(dialog, ShotFolder() + L"crash_program_dialog.png");

    const std::string report = LogText();
    for (const char* line : {"Current Version: Movalto", "Exception code: C0000094 INT_DIVIDE_BY_ZERO", "Movalto.exe",
                             "RAX:", "R15:", "CS:RIP:", "Call stack:"})
        EXPECT_NE(report.find(line), std::string::npos) << line << " is missing; " << ProgramState();

    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    DWORD code = 0;
    ASSERT_TRUE(app.WaitExit(kStartLimitMs, &code)) << "the program did not end; " << ProgramState();
    EXPECT_EQ(code, 0xC0000094u);

    std::string log = LogText();
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
        log.pop_back();
    const std::string last = log.substr(log.find_last_of('\n') + 1);
    EXPECT_NE(last.find("Abort By Unknow Error"), std::string::npos) << "the last line: " << last;
    EXPECT_TRUE(WaitFor([&] { return !IsProcessRunning(logProcesses[0]); }, 20000)) << "the log process runs on";
}

}  // namespace
