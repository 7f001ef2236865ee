// Another program on the desktop sends the main window encoder replies of its
// own making: the program believes only the encoder's own window, so news of
// files it did not make costs the user nothing when the task ends short.
#include "tests/e2e/RunFixture.h"

#include <memory>

#include "external/wire/ProxyCommand.h"

using namespace e2e;
using namespace e2e::run;

// The stranger claims a file beside the output for the running task, as the
// encoder tells of a piece it began; the task is stopped, and its unfinished
// files are deleted: the claimed file stays.
TEST_F(Run, AFileAnotherProgramClaimsForTheTaskOutlivesItsStop)
{
    StartProgram(L"foreign_claim", L"MultiTask=1\r\n", {kLongA});
    const std::wstring claimed = output + L"keep_me.mp4";
    HANDLE file = CreateFileW(claimed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "mine", 4, &written, nullptr);
    CloseHandle(file);

    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
        << "the task never converted: " << Narrow(StatusOf(main, 0));
    // The stranger does not know the encoder's id: it tries them all.
    std::unique_ptr<ProxyCommand> claim(new ProxyCommand());
    claim->nEventType = PROXY_REPLY_OUTPUT_FILE;
    claim->outputFile.nState = PROXY_OUTPUT_CREATED;
    claim->outputFile.nPiece = 1;
    lstrcpynW(claim->outputFile.szFile, claimed.c_str(), PROXY_PATH_CHARS);
    COPYDATASTRUCT data = {0, sizeof(ProxyCommand), claim.get()};
    for (int id = 0; id < 64; ++id) {
        claim->nEncoderId = id;
        DWORD_PTR result = 0;
        SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &result);
    }

    Click(main, 1169);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission Stopped");
    ExpectStatus(0, L"Stopped");
    EXPECT_FALSE(FileExists(OutputOf(0))) << "the stopped task's own output stayed";
    EXPECT_TRUE(FileExists(claimed)) << "a file another program named was deleted with the task's";
    // The claim reached the running task's encoder and was turned away there.
    EXPECT_NE(LogText().find("Ignored a reply for encoder proxy id:"), std::string::npos);
    CloseProgram();
}
