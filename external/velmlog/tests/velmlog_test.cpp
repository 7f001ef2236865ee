// The log process as the program meets it: handshake, records, closing line.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "external/wire/LogRecord.h"

namespace {

// "/a/b" as Wine sees it.
std::wstring WinePath(const char* unixPath)
{
    // For example, "/a/b" becomes "Z:\a\b". Bytes are widened one at a time, so the path is
    // expected to be plain ASCII.
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += (*p == '/') ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

// The process id and tick count in the name keep runs apart. The result ends in a backslash, so
// callers append a file name directly.
std::wstring MakeTempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    wchar_t name[64];
    wsprintfW(name, L"velmlog_test_%lu_%lu", GetCurrentProcessId(), GetTickCount());
    std::wstring folder = std::wstring(base) + name;
    CreateDirectoryW(folder.c_str(), NULL);
    return folder + L"\\";
}

struct EnumState {
    DWORD processId;
    HWND found;
};

// EnumThreadWindows callback: lParam carries the EnumState, and returning FALSE stops the walk at
// the first match, leaving its handle in found.
BOOL CALLBACK FindTitled(HWND hwnd, LPARAM lParam)
{
    EnumState* state = reinterpret_cast<EnumState*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (processId == state->processId && wcscmp(title, LOG_WINDOW_TITLE) == 0) {
        state->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The log window of one process on its first thread, looked for until it is
// there, the process ends or the limit passes: the init event's name is
// shared by every log process, so its signal may be another's.
HWND WaitForOwnWindow(const PROCESS_INFORMATION& process, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        EnumState state = {process.dwProcessId, NULL};
        // The walk covers the windows of the process's first thread, so a log window made on
        // another thread would count as missing.
        EnumThreadWindows(process.dwThreadId, FindTitled, reinterpret_cast<LPARAM>(&state));
        if (state.found != NULL)
            return state.found;
        // The 50 ms wait is also the pause between looks, and it returns at once if the process
        // ends. The unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to
        // 0x10 gives 32 ms.
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0 || GetTickCount() - start >= limitMs)
            return NULL;
    }
}

// The log window of the process started from exe (a copy of our own), among
// every window on the desktop.
struct ExeWindow {
    std::wstring exe;
    HWND found;
};

// EnumWindows callback: the title is checked first, so processes are opened just for windows that
// carry the log title. One that cannot be opened is passed over and the walk goes on.
BOOL CALLBACK FindWindowOfExe(HWND hwnd, LPARAM lParam)
{
    ExeWindow* search = reinterpret_cast<ExeWindow*>(lParam);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (wcscmp(title, LOG_WINDOW_TITLE) != 0)
        return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == NULL)
        return TRUE;
    wchar_t path[MAX_PATH] = {};
    // Holds the buffer size going in and the length of the path coming out.
    DWORD length = MAX_PATH;
    const BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
    CloseHandle(process);
    if (named && lstrcmpiW(path, search->exe.c_str()) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Returns the log process's answer, or -1 when the message fails or gets no answer in 10 seconds,
// so that a refusal (FALSE) stays distinct from a failure.
LRESULT Send(HWND target, HWND owner, const void* data, DWORD size)
{
    COPYDATASTRUCT copy = {};
    copy.cbData = size;
    copy.lpData = const_cast<void*>(data);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(owner), reinterpret_cast<LPARAM>(&copy),
                             SMTO_BLOCK, 10000, &result))
        return -1;
    return static_cast<LRESULT>(result);
}

// TRUE means the record was accepted, not that its line is in the file: the log process replies
// before it writes. Tests wait for its end before they read the file.
LRESULT SendLine(HWND target, HWND owner, int level, const wchar_t* text)
{
    static LogRecord record;
    memset(&record, 0, sizeof record);
    record.level = level;
    // Copies at most 5,119 characters, so the last element keeps the zero from memset as
    // terminator.
    wcsncpy(reinterpret_cast<wchar_t*>(record.text), text, LOG_TEXT_CHARS - 1);
    return Send(target, owner, &record, sizeof record);
}

// Binary mode keeps CR LF and the UTF-8 bytes as written. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs a fresh copy of the log process for each test. It writes its log beside its own executable,
// so a copy in a new folder starts with an empty log.
class VelmLogProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder();
        m_exe = m_folder + L"VelmLog.exe";
        ASSERT_TRUE(CopyFileW(WinePath(VELMLOG_EXE).c_str(), m_exe.c_str(), FALSE));
        // Both events must exist before the process starts, because it opens them by name and does
        // not create them. They reset themselves once a wait has taken the signal.
        m_initEvent = CreateEventW(NULL, FALSE, FALSE, LOG_INIT_EVENT_NAME);
        m_endEvent = CreateEventW(NULL, FALSE, FALSE, LOG_END_EVENT_NAME);
        // If the name already exists, CreateEventW hands back that event in its present state, so
        // an earlier signal is cleared here.
        ResetEvent(m_initEvent);
        ResetEvent(m_endEvent);
        m_owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);

        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        // CreateProcessW needs a writable command line, and the quotes keep a folder with spaces
        // in one piece.
        std::wstring commandLine = L"\"" + m_exe + L"\"";
        ASSERT_TRUE(
            CreateProcessW(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, m_folder.c_str(), &startup, &m_process));
        // The test programs that use the log events hold one lock, so the
        // signal is this log process's; its window is still looked for by
        // itself.
        HANDLE waits[2] = {m_initEvent, m_process.hProcess};
        // Waiting on the process too makes an early exit fail at once, with WAIT_OBJECT_0 + 1,
        // instead of after 20 seconds.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 20000)) << "no init event";
        m_window = WaitForOwnWindow(m_process, 20000);
        ASSERT_NE(nullptr, m_window) << "window \"VelmLogAPP\" not on the first thread";
    }

    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the process may never have
        // started and its handle is still NULL.
        if (m_process.hProcess != NULL) {
            if (WaitForSingleObject(m_process.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(m_process.hProcess, 1);
            // TerminateProcess returns before the process is gone, so its end is awaited here.
            WaitForSingleObject(m_process.hProcess, 10000);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
        if (m_owner != NULL)
            DestroyWindow(m_owner);
        CloseHandle(m_initEvent);
        CloseHandle(m_endEvent);
    }

    std::wstring m_folder;
    std::wstring m_exe;
    HANDLE m_initEvent = NULL;
    HANDLE m_endEvent = NULL;
    HWND m_owner = NULL;
    HWND m_window = NULL;
    PROCESS_INFORMATION m_process = {};
};

TEST_F(VelmLogProcess, WritesEveryLineInOrderThenSignalsTheEndAndQuits)
{
    // The percent sign shows that the text is not taken as a format string.
    EXPECT_EQ(TRUE, SendLine(m_window, m_owner, LOG_LEVEL_INFO, L"first line 100% done\n"));
    EXPECT_EQ(TRUE, SendLine(m_window, m_owner, LOG_LEVEL_ERROR, L"second line\n"));
    EXPECT_EQ(TRUE, SendLine(m_window, m_owner, LOG_LEVEL_ENCODER, L"encoder says \u00e9t\u00e9"));
    EXPECT_EQ(TRUE, SendLine(m_window, m_owner, LOG_LEVEL_END, L"Abort Normal"));

    HANDLE waits[1] = {m_endEvent};
    // The log process flushes its file, signals this event and then closes its window, so the
    // event is awaited before the exit.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(1, waits, FALSE, 10000)) << "no end event";
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process.hProcess, 10000)) << "did not quit after the end";

    const std::string file = ReadFile(m_folder + L"Log\\VelmLog.txt");
    const size_t first = file.find("first line 100% done");
    const size_t second = file.find("second line");
    const size_t third = file.find("encoder says \xC3\xA9t\xC3\xA9");
    const size_t last = file.find("Abort Normal");
    ASSERT_NE(std::string::npos, first) << file;
    ASSERT_NE(std::string::npos, second);
    ASSERT_NE(std::string::npos, third);
    ASSERT_NE(std::string::npos, last);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, last);
    EXPECT_NE(std::string::npos, file.find("[ERROR] second line"));
}

TEST_F(VelmLogProcess, IgnoresRecordsOfAnyOtherSize)
{
    LogRecord record = {};
    record.level = LOG_LEVEL_INFO;
    wcscpy(reinterpret_cast<wchar_t*>(record.text), L"short record");
    // 10,242 bytes, two short of a whole record; the next call sends just the level field.
    EXPECT_EQ(FALSE, Send(m_window, m_owner, &record, sizeof record - 2));
    EXPECT_EQ(FALSE, Send(m_window, m_owner, &record, 4));
    EXPECT_EQ(FALSE, Send(m_window, m_owner, nullptr, 0));

    // A record without a terminator is cut, not read past its end.
    for (int i = 0; i < LOG_TEXT_CHARS; ++i)
        record.text[i] = L'x';
    EXPECT_EQ(TRUE, Send(m_window, m_owner, &record, sizeof record));
    EXPECT_EQ(TRUE, SendLine(m_window, m_owner, LOG_LEVEL_END, L"Abort Normal"));
    // The end of the process, not the end event (whose name every log process
    // shares), says the file is complete.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process.hProcess, 10000));

    const std::string file = ReadFile(m_folder + L"Log\\VelmLog.txt");
    EXPECT_EQ(std::string::npos, file.find("short record"));
    // The log process overwrites the last of the 5,120 characters with the terminator, so exactly
    // 5,119 remain, followed directly by the line end.
    EXPECT_NE(std::string::npos, file.find(std::string(LOG_TEXT_CHARS - 1, 'x') + "\r\n"));
    EXPECT_EQ(std::string::npos, file.find(std::string(LOG_TEXT_CHARS, 'x')));
}

// A program killed before its first line leaves no log process behind: the
// log process watches the process that started it (here a command shell,
// ended as soon as the log window is up).
TEST(VelmLogOrphan, EndsWhenTheProcessThatStartedItIsGone)
{
    const std::wstring folder = MakeTempFolder();
    const std::wstring exe = folder + L"VelmLog.exe";
    ASSERT_TRUE(CopyFileW(WinePath(VELMLOG_EXE).c_str(), exe.c_str(), FALSE));
    HANDLE initEvent = CreateEventW(NULL, FALSE, FALSE, LOG_INIT_EVENT_NAME);
    ResetEvent(initEvent);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION shell = {};
    // The shell, not this test, becomes the parent of the log process, so it can be ended while
    // the test goes on.
    std::wstring commandLine = L"cmd.exe /c \"" + exe + L"\"";
    ASSERT_TRUE(CreateProcessW(NULL, &commandLine[0], NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, folder.c_str(),
                               &startup, &shell));
    // The log process opens its parent before it signals, so from here on the end of the shell is
    // noticed.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(initEvent, 20000)) << "no init event";
    // Our copy's window, not another program's log window.
    ExeWindow search = {exe, NULL};
    const DWORD start = GetTickCount();
    // EnumWindows returns FALSE once the callback has stopped it, which ends the loop; TRUE means
    // no match yet.
    while (EnumWindows(FindWindowOfExe, reinterpret_cast<LPARAM>(&search)) && GetTickCount() - start < 20000)
        Sleep(50);
    HWND window = search.found;
    ASSERT_NE(nullptr, window);
    DWORD logId = 0;
    GetWindowThreadProcessId(window, &logId);
    // Opened while the process is known to run: the handle stays valid after its exit, for the
    // wait and for the cleanup.
    HANDLE log = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, logId);
    ASSERT_NE(nullptr, log);
    TerminateProcess(shell.hProcess, 1);
    WaitForSingleObject(shell.hProcess, 10000);
    // The parent is polled every 1,000 ms, so 15 seconds leaves ample room.
    const DWORD ended = WaitForSingleObject(log, 15000);
    if (ended != WAIT_OBJECT_0)
        TerminateProcess(log, 1);
    EXPECT_EQ(WAIT_OBJECT_0, ended) << "the log process outlived the process that started it";
    EXPECT_NE(std::string::npos,
              ReadFile(folder + L"Log\\VelmLog.txt").find("The program ended without closing the log."));
    CloseHandle(log);
    CloseHandle(shell.hProcess);
    CloseHandle(shell.hThread);
    CloseHandle(initEvent);
}

}  // namespace
