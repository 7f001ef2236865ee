// The log client, alone and with the real log process.
#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Utility.h"
#include "core/tests/LogCapture.h"
#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

// Every wait of these tests on a thread of ours.
const DWORD kBoundMs = 60000;

TEST(LogLines, AreFormattedTheWindowsWayCutAndSeenByTheHook)
{
    // The capture has to be in place before the first Log call; it sees the lines although this
    // test starts no log process.
    LogCapture log;
    Log(0, L"Add File:%s Successful %d%%\n", L"C:\\a b.mp4", 42);
    // The text is an argument, not the format, so its own percent signs are not read a second
    // time.
    Log(3, L"%s", L"100% done, %d %s stays");
    const std::wstring longText(6000, L'x');
    Log(1, L"%s", longText.c_str());
    const std::vector<LoggedLine> lines = log.Lines();
    // The checks below index three lines, so a missing one has to stop the test here.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0, lines[0].level);
    EXPECT_EQ(L"Add File:C:\\a b.mp4 Successful 42%\n", lines[0].text);
    EXPECT_EQ(3, lines[1].level);
    EXPECT_EQ(L"100% done, %d %s stays", lines[1].text);
    // 6000 characters are cut to one less than LOG_TEXT_CHARS, which leaves room for the ending
    // null.
    EXPECT_EQ(std::wstring(LOG_TEXT_CHARS - 1, L'x'), lines[2].text);
}

TEST(LogLines, WithoutALogProcessNothingIsSentAndNothingWaits)
{
    CLogProcess& client = GetLogProcess();
    // The quotes keep a blank in the temporary path from splitting the command.
    const std::wstring missing = L"\"" + TempFolder().Path() + L"NoSuchLog.exe\"";
    EXPECT_FALSE(client.StartLogProcess(NULL, missing.c_str()));
    // The caller's box tells the system's reason, for there is no log to hold it.
    const DWORD error = GetLastError();
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), error);
    const CString reason = SystemErrorText(error);
    // "error 2" is the form used when the system has no text for a code, so it must not appear
    // here; nor may a line break, which would spoil a message built around the reason.
    EXPECT_TRUE(!reason.IsEmpty() && reason != L"error 2" && reason.Find(L'\n') < 0)
        << coretest::Narrow(static_cast<const wchar_t*>(reason));
    // 0xDEADBEEF is 3735928559 as an unsigned number. It has no system text, and a signed format
    // would have shown a negative value.
    EXPECT_EQ(CString(L"error 3735928559"), SystemErrorText(0xDEADBEEF));
    EXPECT_FALSE(client.IsConnected());
    for (int i = 0; i < 100; ++i)
        Log(0, L"dropped line %d\n", i);
    client.EndLogProcess(L"Abort Normal");  // nothing started: nothing to end
    EXPECT_FALSE(client.IsConnected());
}

// Runs on a thread of its own, so that a start that never returns fails the test by a bounded wait
// instead of hanging it.
unsigned __stdcall StartSilentLogProcess(void* result)
{
    // Notepad runs on but never makes a "VelmLogAPP" window nor signals.
    *static_cast<BOOL*>(result) = GetLogProcess().StartLogProcess(NULL, L"notepad.exe");
    return 0;
}

TEST(LogLines, ALogProcessThatNeverAnswersCostsOnlyTheStartLimit)
{
    BOOL started = FALSE;
    HANDLE starter = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StartSilentLogProcess, &started, 0, nullptr));
    ASSERT_NE(nullptr, starter);
    // Six times the start limit leaves room for a slow machine and still ends.
    const DWORD waited = WaitForSingleObject(starter, CLogProcess::kInitWaitMs * 6);
    CloseHandle(starter);
    // Comes before started is read, since only a finished thread is sure to have written it.
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the start waited past its limit";
    EXPECT_TRUE(started);
    EXPECT_FALSE(GetLogProcess().IsConnected());
    HANDLE process = GetLogProcess().GetProcessHandle();
    ASSERT_NE(nullptr, process);
    // A timeout of zero just asks for the state: the process still runs, so the start did not
    // return because it had ended.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process, 0)) << "the wait ended by the limit";

    Log(0, L"dropped\n");
    // Ends Notepad here, for the client has no window to close it through.
    TerminateProcess(process, 5);
    GetLogProcess().EndLogProcess(L"Abort Normal");  // nothing connected: no wait for the end event
    // The ending gives up the process handle even though no connection was ever made.
    EXPECT_EQ(nullptr, GetLogProcess().GetProcessHandle());
}

struct ThreadJob {
    int thread;
    int lines;
};

// The argument points into the caller's array, which has to live until this thread has ended.
// Thread 2 writes "T2 L0007 100% done with ..." as its eighth line, and the reader takes both
// numbers from that text.
unsigned __stdcall WriteLines(void* argument)
{
    const ThreadJob* job = static_cast<const ThreadJob*>(argument);
    for (int n = 0; n < job->lines; ++n)
        Log(0, L"T%d L%04d 100%% done with %s\n", job->thread, n, L"a payload that must arrive whole");
    return 0;
}

// Starts the real log process for each test and ends it afterwards, by force if it does not quit.
// The tests read the log file after waiting for the process to end, when nothing is written to it
// any more.
class LogProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_exe = m_folder + L"VelmLog.exe";
        // A private copy of the program gives each test its own Log folder beside it, so the text
        // found there comes from this test alone.
        ASSERT_TRUE(CopyFileW(VelmLogExe().c_str(), m_exe.c_str(), FALSE));
        // Created without WS_VISIBLE: it serves only as the owner window and never appears.
        m_owner = CreateWindowExW(0, L"STATIC", L"log owner", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
        CLogProcess& client = GetLogProcess();
        ASSERT_TRUE(client.CreateEvents());
        const std::wstring command = L"\"" + m_exe + L"\"";
        ASSERT_TRUE(client.StartLogProcess(m_owner, command.c_str()));
        ASSERT_TRUE(client.IsConnected()) << "the log window was not found";
        // Our own handle, so that a log process left running is ended here.
        DuplicateHandle(GetCurrentProcess(), client.GetProcessHandle(), GetCurrentProcess(), &m_process, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    void TearDown() override
    {
        // The orderly ending comes first. Tests that have already ended the log process get here
        // as well, and a second ending sends nothing.
        GetLogProcess().EndLogProcess(L"Abort Normal");
        // Still null when SetUp stopped at an early assertion.
        if (m_process != NULL) {
            if (WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0)
                TerminateProcess(m_process, 1);
            // TerminateProcess returns before the process is gone, and Windows does not delete a
            // running program's file, so this waits before m_folder is cleaned up.
            WaitForSingleObject(m_process, 10000);
            CloseHandle(m_process);
        }
        if (m_owner != NULL)
            DestroyWindow(m_owner);
    }
    std::wstring LogFileText() const
    {
        const std::string bytes = ReadBytes(m_folder + L"Log\\VelmLog.txt");
        // The first call only measures. An empty file gives zero, and with it an empty text.
        const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), NULL, 0);
        std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
        if (n > 0)
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
        return text;
    }

    TempFolder m_folder;
    std::wstring m_exe;
    HWND m_owner = NULL;
    HANDLE m_process = NULL;
};

TEST_F(LogProcess, LinesFromManyThreadsArriveWholeAndInEachThreadsOrder)
{
    const int kThreads = 4;
    const int kLines = 200;
    // The threads get pointers into this array, so it stays in place until all of them have been
    // waited for.
    ThreadJob jobs[kThreads];
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        jobs[t] = {t, kLines};
        threads[t] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriteLines, &jobs[t], 0, nullptr));
        ASSERT_NE(nullptr, threads[t]);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kThreads, threads, TRUE, kBoundMs));
    for (HANDLE thread : threads)
        CloseHandle(thread);

    // Set up after the writers have ended, so it counts only what the two endings log.
    LogCapture log;
    GetLogProcess().EndLogProcess(L"Abort Normal");
    GetLogProcess().EndLogProcess(L"Abort Normal");  // a second ending sends nothing
    EXPECT_EQ(1, log.CountLevel(2));
    // The log process quits once the closing line is written.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process, kBoundMs));

    const std::wstring file = LogFileText();
    // The line number expected next from each thread; a thread not seen yet starts at 0.
    std::map<int, int> next;
    int whole = 0;
    size_t at = 0;
    while ((at = file.find(L" T", at)) != std::wstring::npos) {
        int thread = -1, line = -1;
        // " T" may also turn up elsewhere in the file, so a hit counts only if both numbers can be
        // read behind it.
        if (swscanf(file.c_str() + at, L" T%d L%d", &thread, &line) == 2) {
            EXPECT_EQ(next[thread], line) << "thread " << thread << " out of order";
            // Goes on from the number found, so one gap is reported once and not again for every
            // later line.
            next[thread] = line + 1;
            const size_t end = file.find(L"\r\n", at);
            // The search includes the blank in front; adding 1 starts the payload at "100%".
            const size_t payload = file.find(L" 100%", at) + 1;
            ASSERT_LT(payload, end);
            EXPECT_EQ(L"100% done with a payload that must arrive whole", file.substr(payload, end - payload));
            ++whole;
        }
        ++at;
    }
    // 4 threads with 200 lines each give 800; a lost or broken line makes the count smaller.
    EXPECT_EQ(kThreads * kLines, whole);
    const size_t closing = file.rfind(L"Abort Normal");
    ASSERT_NE(std::wstring::npos, closing);
    EXPECT_EQ(file.size(), file.find(L"\r\n", closing) + 2) << "the closing line comes last";
}

TEST_F(LogProcess, AKilledLogProcessIsDroppedWithoutWaiting)
{
    Log(0, L"before the end\n");
    TerminateProcess(m_process, 3);
    // The process has to be really gone first, or some of the lines below could still reach it.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process, kBoundMs));
    for (int i = 0; i < 50; ++i)
        Log(0, L"into the void %d\n", i);
    // Lines are queued and sent apart from Log, so the queue has to be worked off before the
    // connection state tells anything.
    EXPECT_TRUE(GetLogProcess().Flush()) << "the sends stalled on a dead log process";
    EXPECT_FALSE(GetLogProcess().IsConnected());
    GetLogProcess().EndLogProcess(L"Abort Normal");  // returns: the process is gone
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// EnumWindows goes on while this returns TRUE; FALSE stops it at the first match. The process and
// the title both have to agree, since a process can own several top-level windows.
BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM lParam)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (processId == search->processId && wcscmp(title, LOG_WINDOW_TITLE) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The log window of one process, never another program's.
HWND FindWindowOfProcess(DWORD processId)
{
    WindowSearch search = {processId, NULL};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Logs from a second thread, so that a Log call that blocks is caught by the wait on that thread.
unsigned __stdcall WriteThreeLines(void*)
{
    for (int i = 0; i < 3; ++i)
        Log(0, L"while the log process hangs %d\n", i);
    return 0;
}

TEST_F(LogProcess, AHungLogProcessLosesOnlyTheLinesItCouldNotTake)
{
    // The counter is not reset for each test, so only its growth counts.
    const LONG droppedBefore = GetLogProcess().GetDroppedLines();
    HANDLE logThread = GetLogProcess().GetThreadHandle();
    // With its thread suspended the log process is alive but takes no messages, which is what a
    // hang looks like from outside. SuspendThread returns -1 on failure.
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(logThread));
    HANDLE writer = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriteThreeLines, nullptr, 0, nullptr));
    ASSERT_NE(nullptr, writer);
    const DWORD finished = WaitForSingleObject(writer, kBoundMs);
    CloseHandle(writer);
    // The lines wait in the queue; their bounded sends give them up.
    const BOOL flushed = GetLogProcess().Flush();
    ResumeThread(logThread);
    // Checked only after the log thread runs again, so that a failure does not leave TearDown with
    // a hung process.
    ASSERT_EQ(WAIT_OBJECT_0, finished) << "logging stalled on a hung log process";
    ASSERT_TRUE(flushed) << "the sends stalled on a hung log process";
    EXPECT_GE(GetLogProcess().GetDroppedLines() - droppedBefore, 1);
    EXPECT_TRUE(GetLogProcess().IsConnected()) << "one late line cut the log off";

    // Once the log process answers again (its own answer, not a time), the
    // next line arrives, with word of what was lost.
    HWND window = FindWindowOfProcess(GetProcessId(m_process));
    ASSERT_NE(nullptr, window);
    DWORD_PTR answer = 0;
    // WM_NULL does nothing but is answered only once the window's thread handles messages again,
    // so its return shows that the hang is over.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, kBoundMs, &answer));
    Log(0, L"after the hang\n");
    GetLogProcess().EndLogProcess(L"Abort Normal");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process, kBoundMs));
    const std::wstring file = LogFileText();
    EXPECT_NE(std::wstring::npos, file.find(L"after the hang")) << Narrow(file);
    EXPECT_NE(std::wstring::npos, file.find(L"line(s) lost: the log process did not take them in time"));
}

// A crash can stop the thread that sends in the middle of a send (the fault
// is on that thread, or the process is being torn down): the crash report's
// flush must not wait for it for ever, and the lines after it must still
// arrive, in order.
TEST_F(LogProcess, AFlushTakesOverFromAStoppedSenderAndSendsTheRestInOrder)
{
    const LONG droppedBefore = GetLogProcess().GetDroppedLines();
    // The log process hangs, so the line below keeps its sender in the send.
    HANDLE logThread = GetLogProcess().GetThreadHandle();
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(logThread));
    Log(0, L"the line in flight\n");
    DWORD senderId = 0;
    // The unsigned difference stays right even if the tick count wraps to zero during the wait.
    const DWORD start = GetTickCount();
    // The id is 0 until a thread has taken the line for sending, so this waits for the send to
    // begin.
    while ((senderId = GetLogProcess().GetSenderThreadId()) == 0 && GetTickCount() - start < kBoundMs)
        Sleep(1);
    ASSERT_NE(0u, senderId) << "no thread took the line";
    // Suspending this very thread would stop the test for good.
    ASSERT_NE(GetCurrentThreadId(), senderId);
    HANDLE sender = OpenThread(THREAD_SUSPEND_RESUME, FALSE, senderId);
    ASSERT_NE(nullptr, sender);
    // The sender is stopped before the log thread runs again; the other way round, the send could
    // finish and there would be nothing to take over.
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(sender));
    ResumeThread(logThread);

    const int kLines = 20;
    for (int n = 0; n < kLines; ++n)
        Log(0, L"after the stop L%04d\n", n);
    // The sender is still suspended, so the 20 lines can get out only if the flush does the
    // sending itself.
    const BOOL flushed = GetLogProcess().Flush();
    ResumeThread(sender);
    CloseHandle(sender);
    // Checked after the sender runs again, so that a failure leaves no suspended thread behind.
    ASSERT_TRUE(flushed) << "the flush waited for the stopped sender";
    EXPECT_GE(GetLogProcess().GetDroppedLines() - droppedBefore, 1) << "the line in flight was not counted";

    GetLogProcess().EndLogProcess(L"Abort Normal");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process, kBoundMs));
    const std::wstring file = LogFileText();
    int next = 0;
    size_t at = 0;
    while ((at = file.find(L"after the stop L", at)) != std::wstring::npos) {
        // "after the stop L" has 16 characters, so the number starts there: "L0007" gives 7.
        EXPECT_EQ(next, _wtoi(file.c_str() + at + 16)) << "out of order";
        next = _wtoi(file.c_str() + at + 16) + 1;
        ++at;
    }
    // Ends at 20 only if the last line, number 19, arrived.
    EXPECT_EQ(kLines, next) << Narrow(file);
    const size_t closing = file.rfind(L"Abort Normal");
    ASSERT_NE(std::wstring::npos, closing);
    EXPECT_EQ(file.size(), file.find(L"\r\n", closing) + 2) << "the closing line comes last";
}

}  // namespace
