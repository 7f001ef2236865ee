// The crash reporter in a program of its own (CrashProbe.exe) with the real
// log process: a fault on a worker thread is reported in the log, the dialog
// offers the mail, and the process ends after it. check_crash_report.py reads
// the logs afterwards against the probe's section table and symbols.
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

const wchar_t kDialogTitle[] = L"Unexpected error";
const wchar_t kDialogText[] =
    L"An unexpected error has just occurred. Please report it by email: this helps us mend it.\nAnything you can "
    L"tell about what you were doing when it occurred helps greatly.";

std::wstring Wide(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

std::wstring ItemText(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

// The value of "key=" in the recording MAPI's file; "(missing)" when absent.
std::string RecordValue(const std::string& record, const std::string& key)
{
    const std::string head = key + "=";
    size_t at = record.compare(0, head.size(), head) == 0 ? 0 : record.find("\n" + head);
    if (at == std::string::npos)
        return "(missing)";
    if (at != 0)
        ++at;
    const size_t start = at + head.size();
    return record.substr(start, record.find('\n', start) - start);
}

std::string ReadFileText(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

class CrashReport : public ::testing::Test {
protected:
    // A copy of the program folder with the probe in it; `mapi` says whether
    // the recording MAPI32.DLL lies beside it ("recording") or not ("none").
    void StartProbe(const wchar_t* name, const wchar_t* fault, const char* mapi)
    {
        folder = MakeProgramFolder(name);
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(CopyFileW(Wide(CRASH_PROBE_EXE).c_str(), (folder + L"CrashProbe.exe").c_str(), FALSE));
        // The test runs with mapi32 chosen native only: the probe gets our
        // recording library when it lies beside it, and no MAPI otherwise.
        if (strcmp(mapi, "recording") == 0) {
            ASSERT_TRUE(CopyFileW(Wide(RECORDING_MAPI_DLL).c_str(), (folder + L"MAPI32.DLL").c_str(), FALSE));
        }
        const bool started = probe.Start(folder + L"CrashProbe.exe", fault);
        ASSERT_TRUE(started);
        dialog = WaitWindow([&] { return FindDialogTitled(probe.Id(), kDialogTitle); }, kStartLimitMs);
        ASSERT_NE(dialog, nullptr) << "no crash dialog; the log:\n" << ProgramLog(folder);
        logProcesses = ChildProcesses(probe.Id(), L"VelmLog.exe");
    }

    // Presses the button and waits for the process to end; its exit code.
    DWORD AnswerAndWaitExit(int button)
    {
        EXPECT_TRUE(PressButton(dialog, button));
        DWORD code = 0;
        EXPECT_TRUE(probe.WaitExit(kStartLimitMs, &code)) << "the probe did not end";
        return code;
    }

    // The log's last line ends the log, and the log process has ended.
    void ExpectLogClosed()
    {
        std::string log = ProgramLog(folder);
        while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
            log.pop_back();
        const std::string last = log.substr(log.find_last_of('\n') + 1);
        EXPECT_NE(last.find("Abort By Unknow Error"), std::string::npos) << "last line: " << last;
        EXPECT_FALSE(logProcesses.empty()) << "no log process was started";
        for (DWORD pid : logProcesses)
            EXPECT_TRUE(WaitFor([&] { return !IsProcessRunning(pid); }, 20000)) << "the log process runs on";
    }

    void TearDown() override
    {
        if (probe.IsRunning())
            probe.Kill();
        for (DWORD pid : logProcesses)
            EndProcessById(pid);
    }

    std::wstring folder;
    Process probe;
    HWND dialog = nullptr;
    std::vector<DWORD> logProcesses;
};

TEST_F(CrashReport, DivisionByZeroOnAWorkerIsReportedAndCancelEndsTheProcess)
{
    ASSERT_NO_FATAL_FAILURE(StartProbe(L"crash_divide", L"divide", "none"));
    EXPECT_EQ(ItemText(dialog, 1248), kDialogText);
    EXPECT_EQ(ItemText(dialog, IDOK), L"Send Email");
    EXPECT_EQ(ItemText(dialog, IDCANCEL), L"Cancel");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr) << "the dialog has an owner";
    SaveScreenshot(dialog, ShotFolder() + L"crash_exception_dialog.png");

    // The report is in the log before the dialog shows.
    const std::string log = ProgramLog(folder);
    for (const char* line : {"Current Version: Movalto", "Exception code: C0000094 INT_DIVIDE_BY_ZERO",
                             "Fault address:  ", "CrashProbe.exe",
                             "RAX:", "RDI:", "R8:", "R15:", "CS:RIP:", "SS:RSP:", "Flags:", "Call stack:"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " is missing from:\n" << log;

    EXPECT_EQ(AnswerAndWaitExit(IDCANCEL), 0xC0000094u);
    ExpectLogClosed();
}

TEST_F(CrashReport, StackOverflowOnAWorkerIsReported)
{
    ASSERT_NO_FATAL_FAILURE(StartProbe(L"crash_overflow", L"overflow", "none"));
    const std::string log = ProgramLog(folder);
    EXPECT_NE(log.find("Exception code: C00000FD STACK_OVERFLOW"), std::string::npos) << log;
    EXPECT_NE(log.find("Call stack:"), std::string::npos) << log;
    EXPECT_EQ(AnswerAndWaitExit(IDCANCEL), 0xC00000FDu);
    ExpectLogClosed();
}

// Run by crash_unwind_tests, where Wine is told not to load IMAGEHLP.DLL.
TEST_F(CrashReport, WithoutImageHelpTheCallStackComesFromTheUnwindData)
{
    if (HMODULE imageHelp = LoadLibraryW(L"IMAGEHLP.DLL")) {
        FreeLibrary(imageHelp);
        GTEST_SKIP() << "IMAGEHLP.DLL is there; crash_unwind_tests runs this without it";
    }
    ASSERT_NO_FATAL_FAILURE(StartProbe(L"crash_unwind", L"divide", "none"));
    const std::string log = ProgramLog(folder);
    for (const char* line : {"Exception code: C0000094 INT_DIVIDE_BY_ZERO",
                             "R15:", "Address           Frame             Logical addr  Module"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " is missing from:\n" << log;
    EXPECT_EQ(AnswerAndWaitExit(IDCANCEL), 0xC0000094u);
    ExpectLogClosed();
}

TEST_F(CrashReport, SendEmailHandsTheLogFileAndSubjectToMapi)
{
    ASSERT_NO_FATAL_FAILURE(StartProbe(L"crash_mail", L"divide", "recording"));
    AnswerAndWaitExit(IDOK);
    const std::string record = ReadFileText(folder + L"mapi_record.txt");
    ASSERT_FALSE(record.empty()) << "MAPISendMail was not called";
    EXPECT_EQ(RecordValue(record, "subject"), "Movalto catch unknown exception auto email");
    EXPECT_EQ(RecordValue(record, "note"), "(null)");
    EXPECT_EQ(RecordValue(record, "flags"), "9");  // MAPI_LOGON_UI | MAPI_DIALOG
    EXPECT_EQ(RecordValue(record, "session"), "0");
    EXPECT_EQ(RecordValue(record, "recipients"), "1");
    // MAPI_TO, the name and the address of link.ini's support mailbox.
    EXPECT_EQ(RecordValue(record, "recipient"), "1 support@velm.example SMTP:support@velm.example");
    EXPECT_EQ(RecordValue(record, "files"), "1");
    std::string expectedPath;
    for (wchar_t c : folder + L"Log\\VelmLog.txt")
        expectedPath += static_cast<char>(c);
    EXPECT_EQ(RecordValue(record, "path"), expectedPath);
    EXPECT_EQ(RecordValue(record, "name"), "VelmLog.txt");
    EXPECT_EQ(RecordValue(record, "position"), "-1");
    EXPECT_EQ(RecordValue(record, "type"), "none");
    EXPECT_EQ(RecordValue(record, "exists"), "1");
    ExpectLogClosed();
}

TEST_F(CrashReport, SendEmailWithoutMapiClosesQuietly)
{
    ASSERT_NO_FATAL_FAILURE(StartProbe(L"crash_nomail", L"divide", "none"));
    EXPECT_TRUE(PressButton(dialog, IDOK));
    // Nothing else is shown on the way out: no box, no mail window.
    DWORD code = 0;
    bool ended = false;
    bool otherWindow = false;
    WaitFor(
        [&] {
            for (HWND window : TopLevelWindows(probe.Id()))
                if (window != dialog && IsWindowVisible(window))
                    otherWindow = true;
            ended = probe.WaitExit(0, &code);
            return ended;
        },
        kStartLimitMs);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(otherWindow);
    EXPECT_EQ(code, 0xC0000094u);
    EXPECT_EQ(ReadFileText(folder + L"mapi_record.txt"), "");
    ExpectLogClosed();
}

}  // namespace
