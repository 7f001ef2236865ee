// Another program on the desktop sends records of its own making while a
// task converts, as a tester's program did: it finds the encoder's window by
// its class, names it as the sender of "encoder replies" to the main window,
// names the main window as the sender of commands to the encoder, and tries
// every small task id. Nothing it sends counts: no file of the user's is
// deleted or passed off as an output, the task is neither stopped nor ended
// by it, and when the user stops the task its cut output is removed.
#include "tests/e2e/RunFixture.h"

#include <memory>

#include "external/wire/ProxyCommand.h"
#include "tests/e2e/ForgedRecords.h"

using namespace e2e;
using namespace e2e::run;

namespace {

// The record sent to the main window as a reply of every encoder window, in
// every task id the stranger guesses.
void ForgeReply(HWND main, ProxyCommand& record)
{
    const std::vector<HWND> encoders = EncoderWindows();
    ASSERT_FALSE(encoders.empty()) << "no encoder window to pass for";
    for (HWND encoder : encoders) {
        for (int id = 0; id < 64; ++id) {
            record.nEncoderId = id;
            SendRecord(main, encoder, record);
        }
    }
}

std::unique_ptr<ProxyCommand> FileNews(int state, int piece, long long bytes, const std::wstring& path)
{
    std::unique_ptr<ProxyCommand> record = Record(PROXY_REPLY_OUTPUT_FILE);
    record->outputFile.nState = state;
    record->outputFile.nPiece = piece;
    record->outputFile.nBytes = bytes;
    lstrcpynW(record->outputFile.szFile, path.c_str(), PROXY_PATH_CHARS);
    return record;
}

class ForeignRecords : public Run {
protected:
    // The program converting the five-minute clip, a few percent in, with
    // files of the user's beside its output.
    void StartLongTask(const wchar_t* name)
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram(name, L"MultiTask=1\r\n", {kLongA}));
        for (const wchar_t* file : {L"keep_me.mp4", L"notes.txt", L"holiday.mp4"})
            ASSERT_NO_FATAL_FAILURE(WriteUserFile(output + file));
        Click(main, 1031);
        ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
            << "the task never converted: " << Narrow(StatusOf(main, 0));
        taskOutput = OutputOf(0);
        ASSERT_TRUE(FileExists(taskOutput));
    }

    void WriteUserFile(const std::wstring& path)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
        DWORD written = 0;
        WriteFile(file, "the user's own", 14, &written, nullptr);
        CloseHandle(file);
    }

    // The task goes on converting past where it was: whatever was forged,
    // the rows have been refreshed since, and none of it took.
    void ExpectTheTaskGoesOn(const char* after)
    {
        const int before = PercentOf(main, 0);
        ASSERT_TRUE(WaitForRun([&] {
            return (IsConverting(main, 0) && PercentOf(main, 0) > before) || !IsConverting(main, 0) ||
                   FindMessageBox(app.Id()) != nullptr;
        }));
        EXPECT_TRUE(IsConverting(main, 0)) << "after " << after << " the row reads " << Narrow(StatusOf(main, 0));
        EXPECT_EQ(OutputOf(0), taskOutput) << "after " << after;
        // The run is on: no end of it was told, and its controls stay off.
        EXPECT_EQ(FindMessageBox(app.Id()), nullptr) << "after " << after << " a box came";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 1001))) << "after " << after << " the run ended";
    }

    // The user stops the task: it ends stopped, its cut output is gone and
    // every file of the user's is there as it was.
    void StopAndExpectNothingLost()
    {
        Click(main, 1169);
        EXPECT_EQ(AnswerEndOfRun(), L"Mission Stopped");
        ExpectStatus(0, L"Stopped");
        EXPECT_FALSE(FileExists(taskOutput)) << "the stopped task's cut output stayed under its name";
        for (const wchar_t* file : {L"keep_me.mp4", L"notes.txt", L"holiday.mp4"})
            EXPECT_EQ(FileSize(output + file), 14) << Narrow(file) << " was deleted or changed";
        CloseProgram();
    }

    std::wstring taskOutput;
};

}  // namespace

// News of the user's files as the task's, a failure and an end, each sent as
// the encoder's window: none is believed.
TEST_F(ForeignRecords, RepliesForgedInTheEncodersNameChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartLongTask(L"foreign_replies"));

    // Claimed as pieces of the task and then failed: the task's end would
    // delete the files it made.
    ForgeReply(main, *FileNews(PROXY_OUTPUT_CREATED, 1, 0, output + L"keep_me.mp4"));
    ForgeReply(main, *FileNews(PROXY_OUTPUT_CREATED, 2, 0, output + L"notes.txt"));
    ForgeReply(main, *Record(PROXY_REPLY_EXCEPTION));
    ASSERT_NO_FATAL_FAILURE(ExpectTheTaskGoesOn("a forged failure"));

    // Claimed as the output itself, written whole, and the task ended: the
    // row would read Completed with the user's file as its output.
    const std::wstring holiday = output + L"holiday.mp4";
    ForgeReply(main, *FileNews(PROXY_OUTPUT_CREATED, 0, 0, holiday));
    ForgeReply(main, *FileNews(PROXY_OUTPUT_WRITTEN, 0, FileSize(holiday), holiday));
    ForgeReply(main, *Record(PROXY_REPLY_COMPLETE));
    ASSERT_NO_FATAL_FAILURE(ExpectTheTaskGoesOn("a forged end"));

    StopAndExpectNothingLost();
    // They reached the task's encoder and were turned away there.
    EXPECT_NE(LogText().find("it lacks that encoder's channel key"), std::string::npos)
        << "the forged replies did not reach the task's encoder";
}

// A Stop and a Pause sent to the encoder as the main window's: the encoder
// takes neither, and the task goes on to the user's own Stop.
TEST_F(ForeignRecords, CommandsForgedInTheProgramsNameChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartLongTask(L"foreign_commands"));
    const std::vector<HWND> encoders = EncoderWindows();
    ASSERT_FALSE(encoders.empty());
    for (int code : {PROXY_CMD_STOP, PROXY_CMD_PAUSE}) {
        for (HWND encoder : encoders)
            SendRecord(encoder, main, *Record(code));
        ASSERT_NO_FATAL_FAILURE(ExpectTheTaskGoesOn(code == PROXY_CMD_STOP ? "a forged Stop" : "a forged Pause"));
    }
    StopAndExpectNothingLost();
}

namespace {

// The main window's private messages, as any program reads them off it.
const UINT kConvertComplete = WM_USER + 0x6A;
const UINT kTaskNotStarted = WM_APP + 0x9A;
const UINT kCheckOutputName = WM_APP + 0x9D;
// Messages whose numbers the program reads as the address of a record of its
// own: encoder progress, file news, player news, a saved snapshot, an update
// notice, a writer list, a look at a task's folder, a task's end; and the
// progress window's cancels.
const UINT kRecordMessages[] = {WM_APP + 0x76, WM_APP + 0x9E, WM_APP + 0x8E,  WM_APP + 0x8F, WM_APP + 0xA0,
                                WM_APP + 0xA6, WM_APP + 0xA7, WM_USER + 0x6E, WM_APP + 0x94, WM_USER + 0x71};

void SendAndPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result);
    PostMessageW(window, message, wParam, lParam);
}

// Sets, until stopped, the events that every encoder id's error event was
// once named after.
class ErrorEventForger {
public:
    ErrorEventForger()
    {
        for (int id = 0; id < 64; ++id)
            m_events.push_back(
                CreateEventW(nullptr, FALSE, FALSE, (L"EncoderProxyError" + std::to_wstring(id)).c_str()));
        m_thread = CreateThread(nullptr, 0, &ErrorEventForger::Run, this, 0, nullptr);
    }
    ~ErrorEventForger()
    {
        InterlockedExchange(&m_stop, 1);
        if (m_thread) {
            WaitForSingleObject(m_thread, 10000);
            CloseHandle(m_thread);
        }
        for (HANDLE event : m_events)
            if (event)
                CloseHandle(event);
    }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        ErrorEventForger* forger = static_cast<ErrorEventForger*>(self);
        // Bounded: a few minutes at most, whatever becomes of the test.
        for (int round = 0; round < 100000 && !forger->m_stop; ++round) {
            for (HANDLE event : forger->m_events)
                if (event)
                    SetEvent(event);
            Sleep(2);
        }
        return 0;
    }

    std::vector<HANDLE> m_events;
    HANDLE m_thread = nullptr;
    volatile LONG m_stop = 0;
};

}  // namespace

// The main window's own messages sent and posted by another program: the
// run's end, a task "not started" for every small encoder id, an output name
// check for each row, and numbers where the program reads a record's address.
// The run goes on; none of it is read, and the program does not crash.
TEST_F(ForeignRecords, TheMainWindowsOwnMessagesFromAnotherProgramChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartLongTask(L"foreign_messages"));
    SendAndPost(main, kConvertComplete, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectTheTaskGoesOn("a forged end of the run"));
    for (int row = 0; row < 4; ++row) {
        for (int id = 0; id < 64; ++id)
            SendAndPost(main, kTaskNotStarted, row, id);
        SendAndPost(main, kCheckOutputName, row, 0);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTheTaskGoesOn("forged word of the run's worker"));
    for (UINT message : kRecordMessages) {
        for (LPARAM number : {LPARAM(1), LPARAM(0x10), LPARAM(0x10000), LPARAM(0x7FFF0010)})
            SendAndPost(main, message, static_cast<WPARAM>(number), number);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTheTaskGoesOn("forged records"));
    StopAndExpectNothingLost();
}

// Another program sets every encoder id's once-named error event all the
// while files are added: each is probed and added as if it were not there.
TEST_F(ForeignRecords, ErrorEventsSetByAnotherProgramFailNoAddedFile)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(L"foreign_error_events"));
    {
        ErrorEventForger forger;
        ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + kShortA.name, ClipsFolder() + kShortB.name}));
    }
    EXPECT_EQ(FindMessageBox(app.Id()), nullptr) << "a file was refused";
    EXPECT_EQ(LogText().find("encoder proxy crashed"), std::string::npos);
    CloseProgram();
}
