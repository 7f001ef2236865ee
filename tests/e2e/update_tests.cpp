// The daily update check of the real program against a loopback HTTP server
// that the test runs: the notice in the taskbar notifier when the served
// version is newer, silence otherwise, the check's date saved, and no second
// check on the same day.
// Winsock's header must come before windows.h.
#include "tests/support/loopback_http.h"

#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <time.h>

using namespace e2e;

namespace {

const char kUpdatePath[] = "/configure/movalto_configure.ini";

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Notice(const std::wstring& version)
{
    return L"Version " + version +
           L" is now available.\nThe update is free for you.\nDownload it from the official site now?";
}

// The program's notifier: its topmost popup, whose window text is the notice.
HWND FindNotifier(DWORD pid)
{
    for (HWND window : TopLevelWindows(pid)) {
        if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 && WindowText(window).rfind(L"Version ", 0) == 0)
            return window;
    }
    return nullptr;
}

class UpdateCheck : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override
    {
        ProgramTest::TearDown();
        server.Stop();
        if (refusing != INVALID_SOCKET)
            closesocket(refusing);
    }

    // A base address where a port is bound but nothing listens: the
    // connection is refused, as by a server that is down.
    std::wstring DownBase()
    {
        refusing = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int length = sizeof(address);
        getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
        return L"http://127.0.0.1:" + std::to_wstring(ntohs(address.sin_port)) + L"/configure/";
    }

    testsupport::LoopbackHttpServer server;
    SOCKET refusing = INVALID_SOCKET;
};

TEST_F(UpdateCheck, NoticeOnlyForANewerVersionAndOneCheckADay)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* own;     // link.ini's Version
        const char* served;     // the file on the server; NULL: none there
        bool down;              // no server at all
        const wchar_t* notice;  // the version the notice names, or NULL
    } cases[] = {
        {L"newer", L"4.1.5", "[UpdateInfo]\r\nVersion=4.1.6\r\n", false, L"4.1.6"},
        {L"shorter", L"4.1.9.9", "; the update server's file\r\n[UpdateInfo]\r\nVersion=4.2\r\nNotes=x\r\n", false,
         L"4.2"},
        {L"equal", L"4.1.6", "[UpdateInfo]\r\nVersion=4.1.6\r\n", false, nullptr},
        {L"beta", L"4.1.5", "[UpdateInfo]\r\nVersion=4.1.6 beta\r\n", false, nullptr},
        {L"five", L"4.1.5", "[UpdateInfo]\r\nVersion=4.1.6.0.1\r\n", false, nullptr},
        {L"empty", L"4.1.5", "[UpdateInfo]\r\nVersion=\r\n", false, nullptr},
        {L"missing", L"4.1.5", nullptr, false, nullptr},
        {L"down", L"4.1.5", nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        ASSERT_NO_FATAL_FAILURE(PrepareProgram((std::wstring(L"update_") + c.name).c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Version", c.own, (folder + L"link.ini").c_str()));
        if (c.served != nullptr)
            server.Serve(kUpdatePath, c.served);
        else
            server.Forget(kUpdatePath);
        const std::wstring base = c.down ? DownBase() : server.Url(L"/configure/");
        ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", base.c_str()));
        const size_t requestsBefore = server.Requests().size();
        const __int64 before = _time64(nullptr);

        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        if (c.notice != nullptr) {
            HWND notifier = WaitWindow([&] { return FindNotifier(app.Id()); }, kStartLimitMs);
            ASSERT_NE(nullptr, notifier) << ProgramState();
            EXPECT_EQ(Notice(c.notice), WindowText(notifier));
        }
        // The end of the program does not wait for a check under way: the
        // check has asked, and saved what it was given, before the close.
        if (!c.down) {
            EXPECT_TRUE(WaitFor([&] { return server.Requests().size() > requestsBefore; }, kStartLimitMs));
        }
        if (c.served != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(folder + L"configure.ini") == c.served; }, kStartLimitMs));
        }
        ASSERT_NO_FATAL_FAILURE(CloseProgram());
        const __int64 after = _time64(nullptr);

        const std::vector<std::string> requests = server.Requests();
        EXPECT_EQ(c.down ? requestsBefore : requestsBefore + 1, requests.size());
        if (requests.size() > requestsBefore) {
            EXPECT_EQ(kUpdatePath, requests.back());
        }
        if (c.served != nullptr)
            EXPECT_EQ(c.served, ReadFileBytes(folder + L"configure.ini"));
        else
            EXPECT_FALSE(FileExists(folder + L"configure.ini"));
        // Shown only when newer (the main window logs each notice it shows).
        EXPECT_EQ(c.notice != nullptr, LogText().find("[Update] Version ") != std::string::npos);
        const __int64 checked = _wtoi64(SettingsValue(L"General Setting", L"Auto Update Last Check Date").c_str());
        EXPECT_GE(checked, before);
        EXPECT_LE(checked, after);

        // Started again on the same day: no request at all.
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_NO_FATAL_FAILURE(CloseProgram());
        EXPECT_EQ(requests.size(), server.Requests().size());
        if (refusing != INVALID_SOCKET) {
            closesocket(refusing);
            refusing = INVALID_SOCKET;
        }
    }
}

// A server that takes the request and never answers: closing the window
// cancels the check instead of waiting for it, and the saved copy stays.
TEST_F(UpdateCheck, ClosingDoesNotWaitForAStalledServer)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"update_stalled"));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Version", L"4.1.5", (folder + L"link.ini").c_str()));
    const std::string saved = "[UpdateInfo]\r\nVersion=4.1.5\r\n";
    HANDLE copy =
        CreateFileW((folder + L"configure.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, copy);
    DWORD written = 0;
    WriteFile(copy, saved.data(), static_cast<DWORD>(saved.size()), &written, nullptr);
    CloseHandle(copy);
    // A header that grows by a byte a second, for as long as the client
    // listens: no time limit of a single read ever runs out.
    server.ServeWith(kUpdatePath, [](SOCKET client, const std::atomic<bool>& stopping) {
        typedef testsupport::LoopbackHttpServer Server;
        if (!Server::SendAll(client, "HTTP/1.1 200 OK\r\nX-Wait: ", stopping))
            return;
        while (Server::Linger(client, 1000, stopping) && Server::SendAll(client, "a", stopping)) {}
    });
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", server.Url(L"/configure/").c_str()));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    ASSERT_TRUE(WaitFor([&] { return !server.Requests().empty(); }, kStartLimitMs)) << ProgramState();
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    // The main window logs a check it gave up waiting for.
    EXPECT_EQ(std::string::npos, LogText().find("The update check has not ended")) << LogText();
    EXPECT_EQ(std::string::npos, LogText().find("[Update] Version "));
    EXPECT_EQ(saved, ReadFileBytes(folder + L"configure.ini"));
}

// The notice asks whether to download the new version and looks like a link:
// a click on it opens the download page that link.ini names. The page is a
// folder here, which the shell opens in a window of its own: no browser starts.
TEST_F(UpdateCheck, AClickOnTheNoticeOpensTheDownloadPageOfTheLinkFile)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"update_click"));
    const std::wstring link = folder + L"link.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Version", L"4.1.5", link.c_str()));
    const std::wstring page = folder + L"download page\\";
    ASSERT_TRUE(CreateDirectoryW(page.c_str(), nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Download page", page.c_str(), link.c_str()));
    server.Serve(kUpdatePath, "[UpdateInfo]\r\nVersion=4.1.6\r\n");
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", server.Url(L"/configure/").c_str()));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    HWND notifier = WaitWindow([&] { return FindNotifier(app.Id()); }, kStartLimitMs);
    ASSERT_NE(nullptr, notifier) << ProgramState();
    EXPECT_TRUE(ChildProcesses(app.Id(), L"explorer.exe").empty()) << "a page opened before the click";

    // The click as the popup takes it, whether it is sliding or staying.
    PostMessageW(notifier, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
    EXPECT_TRUE(WaitFor(
        [&] { return LogText().find("[Update] opening the download page " + Narrow(page)) != std::string::npos; },
        kStartLimitMs))
        << ProgramState();
    EXPECT_TRUE(WaitFor([&] { return !ChildProcesses(app.Id(), L"explorer.exe").empty(); }, kStartLimitMs))
        << "the page was not opened";
    EndFolderWindows(app.Id());
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The link file of an install made before it named a download page: a click
// on the notice opens its home page, with no message about the file.
TEST_F(UpdateCheck, AClickOnTheNoticeOfAnOlderInstallOpensTheHomePage)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"update_click_home"));
    const std::wstring link = folder + L"link.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Version", L"4.1.5", link.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Download page", nullptr, link.c_str()));
    const std::wstring page = folder + L"home page\\";
    ASSERT_TRUE(CreateDirectoryW(page.c_str(), nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Home page", page.c_str(), link.c_str()));
    server.Serve(kUpdatePath, "[UpdateInfo]\r\nVersion=4.1.6\r\n");
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", server.Url(L"/configure/").c_str()));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    HWND notifier = WaitWindow([&] { return FindNotifier(app.Id()); }, kStartLimitMs);
    ASSERT_NE(nullptr, notifier) << ProgramState();

    PostMessageW(notifier, WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
    EXPECT_TRUE(WaitFor([&] { return LogText().find("opening the home page " + Narrow(page)) != std::string::npos; },
                        kStartLimitMs))
        << ProgramState();
    EXPECT_TRUE(WaitFor([&] { return !ChildProcesses(app.Id(), L"explorer.exe").empty(); }, kStartLimitMs))
        << "the home page was not opened";
    HWND box = FindMessageBox(app.Id());
    EXPECT_EQ(nullptr, box) << Narrow(MessageBoxText(box));
    if (box != nullptr)
        PressButton(box, IDOK);
    EndFolderWindows(app.Id());
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The notice over the main window, for review: the window is moved so that
// the popup's cut-out corners lie over it.
TEST_F(UpdateCheck, ScreenshotOfTheNoticeOverTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"update_shot"));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Version", L"4.1.5", (folder + L"link.ini").c_str()));
    server.Serve(kUpdatePath, "[UpdateInfo]\r\nVersion=4.1.6\r\n");
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", server.Url(L"/configure/").c_str()));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT mainRect{};
    GetWindowRect(main, &mainRect);
    SetWindowPos(main, nullptr, work.right - 40 - (mainRect.right - mainRect.left),
                 work.bottom - 30 - (mainRect.bottom - mainRect.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND notifier = WaitWindow([&] { return FindNotifier(app.Id()); }, kStartLimitMs);
    ASSERT_NE(nullptr, notifier) << ProgramState();
    // In its place: the whole popup inside the work area.
    ASSERT_TRUE(WaitFor(
        [&] {
            RECT rect{};
            GetWindowRect(notifier, &rect);
            return rect.bottom == work.bottom && rect.top == work.bottom - 100;
        },
        10000));
    SaveScreenshot(GetDesktopWindow(), ShotFolder() + L"update_notice_over_main.png");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

}  // namespace
