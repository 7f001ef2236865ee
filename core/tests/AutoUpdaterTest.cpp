// The update check: version comparison, and the check itself against a
// loopback HTTP server that the test runs.
// Winsock's header must come before windows.h.
#include "tests/support/loopback_http.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/AutoUpdater.h"
#include "core/Utility.h"
#include "core/tests/TestFiles.h"

namespace {

using coretest::FileExists;
using coretest::ReadBytes;
using coretest::TempFolder;
using coretest::WriteAnsi;
using coretest::WriteBytes;

TEST(AutoUpdater, ComparesVersionsOfUpToFourNumbers)
{
    const std::wstring longVersion = std::wstring(300, L'9') + L".1";
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {L"4.1.6", L"4.1.5", 1},
        {L"4.1.5", L"4.1.6", -1},
        {L"4.1.5", L"4.1.5", 0},
        {L"4.2", L"4.1.9.9", 1},  // missing parts count as 0
        {L"4.1", L"4.1.0.0", 0},
        {L"10.0", L"9.9.9.9", 1},  // numbers, not texts
        {L"4.1.6 beta", L"4.1.5", -21},
        {L"4.1.5", L"4.1.6 beta", -22},
        {L"1.2.3.4.5", L"1.2.3.4", -21},  // a fifth part
        {L"1.2.3.4", L"1.2.3.4.5", -22},
        {L"", L"4.1.5", -21},  // no part at all
        {L"4.1.5", L"", -22},
        {L"...", L"1", -21},
        {L"v4", L"4", -21},
        {L"-1", L"0", -21},
        {L"2147483647.1", L"2147483646.9", 1},  // the largest part an int holds
        {L"99999999999.1", L"4.1.5", -21},      // a part past it is malformed, not newer
        {L"4.1.5", L"2147483648", -22},
        {longVersion.c_str(), L"4.1.5", -21},
        {L"0000000000004.1", L"4", 1},  // leading zeros are no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CAutoUpdater::CompareVersions(c.a, c.b))
            << coretest::Narrow(c.a) << " against " << coretest::Narrow(c.b);
    EXPECT_TRUE(CAutoUpdater::IsNumber(L""));
    EXPECT_TRUE(CAutoUpdater::IsNumber(L"0123"));
    EXPECT_FALSE(CAutoUpdater::IsNumber(L"1 "));
    EXPECT_FALSE(CAutoUpdater::IsNumber(L"+1"));
}

bool NoConnection()
{
    return false;
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetExeFolderOverride(m_folder.Path().c_str());
        ASSERT_TRUE(m_server.Start());
        g_strUpdateMessage.Empty();
    }
    void TearDown() override
    {
        SetConnectedStateQuery(nullptr);
        SetExeFolderOverride(nullptr);
        m_server.Stop();
    }
    void UseOwnVersion(const wchar_t* version)
    {
        WriteAnsi(m_folder + L"link.ini", std::wstring(L"[Link]\r\nTitle=Movalto\r\nVersion=") + version + L"\r\n");
    }
    CString Base() const { return m_server.Url(L"/configure/").c_str(); }

    TempFolder m_folder;
    testsupport::LoopbackHttpServer m_server;
};

// The codes and the notice for the versions the server and link.ini hold.
TEST_F(UpdateCheck, NoticeOnlyForANewerWellFormedVersion)
{
    struct Case {
        const char* remote;  // the served file
        const wchar_t* own;
        int code;
        const wchar_t* shown;  // the version in the notice, or NULL
    } cases[] = {
        {"[UpdateInfo]\r\nVersion=4.1.6\r\n", L"4.1.5", CAutoUpdater::kNewerVersion, L"4.1.6"},
        {"[UpdateInfo]\r\nVersion=4.2\r\n", L"4.1.9.9", CAutoUpdater::kNewerVersion, L"4.2"},
        {"[UpdateInfo]\r\nVersion=4.1.5\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
        {"[UpdateInfo]\r\nVersion=4.1.4\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
        {"[UpdateInfo]\r\nVersion=4.1.6 beta\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
        {"[UpdateInfo]\r\nVersion=4.1.6.0.1\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
        {"[UpdateInfo]\r\nVersion=\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
        {"[Other]\r\nVersion=9\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
        {"[UpdateInfo]\r\nVersion=5\r\n", L"1.0 beta", CAutoUpdater::kNotNewer, nullptr},  // own version malformed
        {"[UpdateInfo]\r\nVersion=99999999999.1\r\n", L"4.1.5", CAutoUpdater::kNotNewer, nullptr},
    };
    for (const Case& c : cases) {
        UseOwnVersion(c.own);
        m_server.Serve("/configure/movalto_configure.ini", c.remote);
        g_strUpdateMessage.Empty();
        CAutoUpdater updater;
        EXPECT_EQ(c.code, updater.CheckForUpdate(Base())) << c.remote;
        // The file is saved beside the program as it came.
        EXPECT_EQ(c.remote, ReadBytes(m_folder + L"configure.ini")) << c.remote;
        if (c.shown != nullptr) {
            CString expected;
            expected.Format(
                L"Version %s is now available.\nThe update is free for you.\nDownload it from the official "
                L"site now?",
                c.shown);
            EXPECT_EQ(expected, g_strUpdateMessage) << c.remote;
        } else {
            EXPECT_TRUE(g_strUpdateMessage.IsEmpty()) << c.remote;
        }
    }
    EXPECT_EQ(10u, m_server.Requests().size());
    for (const std::string& path : m_server.Requests())
        EXPECT_EQ("/configure/movalto_configure.ini", path);
}

TEST_F(UpdateCheck, EndsQuietlyWhenNothingCanBeFetched)
{
    UseOwnVersion(L"4.1.5");
    // A missing file: the server's error page is not taken for the file, and
    // an earlier copy stays as it was.
    WriteBytes(m_folder + L"configure.ini", "[UpdateInfo]\r\nVersion=4.1.5\r\n");
    {
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kOpenFailed, updater.CheckForUpdate(Base()));
    }
    EXPECT_EQ("[UpdateInfo]\r\nVersion=4.1.5\r\n", ReadBytes(m_folder + L"configure.ini"));
    EXPECT_EQ(1u, m_server.Requests().size());

    // No connection: nothing is asked of the server.
    m_server.Serve("/configure/movalto_configure.ini", "[UpdateInfo]\r\nVersion=9\r\n");
    SetConnectedStateQuery(&NoConnection);
    {
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kNoConnection, updater.CheckForUpdate(Base()));
    }
    SetConnectedStateQuery(nullptr);
    EXPECT_EQ(1u, m_server.Requests().size());

    // A server that is down: a port bound but not listening refuses at once.
    SOCKET bound = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(INVALID_SOCKET, bound);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    int length = sizeof(address);
    getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length);
    CString downBase;
    downBase.Format(L"http://127.0.0.1:%d/configure/", static_cast<int>(ntohs(address.sin_port)));
    {
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kOpenFailed, updater.CheckForUpdate(downBase));
    }
    closesocket(bound);
    EXPECT_TRUE(g_strUpdateMessage.IsEmpty());
    EXPECT_EQ("[UpdateInfo]\r\nVersion=4.1.5\r\n", ReadBytes(m_folder + L"configure.ini"));
}

// A check on a thread of its own, which the test waits for: the code it
// returned, or -1 when it has not ended within `bound` ms. Such a check is
// cancelled; one that does not end even then is left to the process's end,
// with the state it shares, so that the test fails instead of hanging.
int CheckOnThread(const CString& base, DWORD bound, const std::function<void()>& whileRunning = nullptr)
{
    struct Check {
        CString base;
        std::atomic<int> code{-1};
        static DWORD WINAPI Run(void* context)
        {
            std::unique_ptr<std::shared_ptr<Check>> check(static_cast<std::shared_ptr<Check>*>(context));
            CAutoUpdater updater;
            (*check)->code = updater.CheckForUpdate((*check)->base);
            return 0;
        }
    };
    auto check = std::make_shared<Check>();
    check->base = base;
    auto* context = new std::shared_ptr<Check>(check);
    HANDLE thread = CreateThread(nullptr, 0, &Check::Run, context, 0, nullptr);
    if (thread == nullptr) {
        delete context;
        return -1;
    }
    if (whileRunning)
        whileRunning();
    const bool ended = WaitForSingleObject(thread, bound) == WAIT_OBJECT_0;
    if (!ended) {
        CancelUpdateCheck();
        WaitForSingleObject(thread, 10000);
        AllowUpdateCheck();
    }
    CloseHandle(thread);
    return ended ? check->code.load() : -1;
}

// A server that takes the connection and then says nothing: the check gives
// up by itself (the test's own limit is far above the check's).
TEST_F(UpdateCheck, ASilentServerDoesNotHoldTheCheck)
{
    UseOwnVersion(L"4.1.5");
    SOCKET silent = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(INVALID_SOCKET, silent);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(silent, 4));  // connections complete; nothing is ever read or sent
    int length = sizeof(address);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    CString base;
    base.Format(L"http://127.0.0.1:%d/configure/", static_cast<int>(ntohs(address.sin_port)));

    const int code = CheckOnThread(base, 6 * CAutoUpdater::kHttpTimeoutMs);
    EXPECT_NE(-1, code) << "the check is still waiting";
    EXPECT_NE(CAutoUpdater::kNewerVersion, code);
    EXPECT_TRUE(g_strUpdateMessage.IsEmpty());
    closesocket(silent);
}

using Server = testsupport::LoopbackHttpServer;

// A whole answer of 200 OK.
std::string Answer(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends a byte at a time, one every 300 ms.
void Drip(SOCKET client, const std::string& data, const std::atomic<bool>& stopping)
{
    for (char byte : data)
        if (!Server::SendAll(client, std::string(1, byte), stopping) || !Server::Linger(client, 300, stopping))
            return;
}

void Endless(SOCKET client, const std::string& head, const std::atomic<bool>& stopping)
{
    if (!Server::SendAll(client, head, stopping))
        return;
    std::string more;
    for (int i = 0; i < 512; ++i)
        more += "; more\r\n";
    while (Server::SendAll(client, more, stopping)) {}
}

const char kNewerFile[] = "[UpdateInfo]\r\nVersion=9.9\r\n";

// Servers that stall, loop, never end or send what is no update file: every
// check ends by its deadline without a notice, and the saved copy stays as it
// was, byte for byte.
TEST_F(UpdateCheck, AHostileServerNeitherHoldsTheCheckNorReplacesTheSavedFile)
{
    typedef testsupport::LoopbackHttpServer::Responder Responder;
    std::string noise;
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>(random());
    const std::string garbage = Answer(noise);
    struct Case {
        const char* name;
        Responder respond;
    } cases[] = {
        {"drip",
         [](SOCKET c, const std::atomic<bool>& stop) {
             Server::SendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n", stop);
             Drip(c, std::string(kNewerFile) + std::string(60 - strlen(kNewerFile) - 2, ';') + "\r\n", stop);
         }},
        {"drip of the headers", [](SOCKET c, const std::atomic<bool>& stop) { Drip(c, Answer(kNewerFile), stop); }},
        {"redirect loop",
         [](SOCKET c, const std::atomic<bool>& stop) {
             Server::SendAll(c,
                             "HTTP/1.1 302 Found\r\nLocation: /configure/movalto_configure.ini\r\nContent-Length: "
                             "0\r\nConnection: close\r\n\r\n",
                             stop);
         }},
        {"endless",
         [](SOCKET c, const std::atomic<bool>& stop) {
             Endless(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(kNewerFile), stop);
         }},
        {"huge length",
         [](SOCKET c, const std::atomic<bool>& stop) {
             Endless(c, "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n" + std::string(kNewerFile), stop);
         }},
        {"short body",
         [](SOCKET c, const std::atomic<bool>& stop) {
             Server::SendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(kNewerFile), stop);
         }},
        {"garbage", [garbage](SOCKET c, const std::atomic<bool>& stop) { Server::SendAll(c, garbage, stop); }},
        {"a page, not an ini",
         [](SOCKET c, const std::atomic<bool>& stop) {
             Server::SendAll(c, Answer("<html><body>Version 9.9</body></html>\r\n"), stop);
         }},
    };
    const std::string saved = "; the copy of the last check\r\n[UpdateInfo]\r\nVersion=4.1.5\r\n";
    UseOwnVersion(L"4.1.5");
    SetUpdateCheckDeadline(2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LoopbackHttpServer server;
        ASSERT_TRUE(server.Start());
        server.ServeWith("/configure/movalto_configure.ini", c.respond);
        WriteBytes(m_folder + L"configure.ini", saved);
        g_strUpdateMessage.Empty();

        // Generous: the deadline is 2 s; without one these run for minutes.
        const int code = CheckOnThread(server.Url(L"/configure/").c_str(), 60000);
        EXPECT_TRUE(code == CAutoUpdater::kOpenFailed || code == CAutoUpdater::kDownloadFailed) << code;
        EXPECT_TRUE(g_strUpdateMessage.IsEmpty());
        EXPECT_EQ(saved, ReadBytes(m_folder + L"configure.ini"));
        EXPECT_FALSE(FileExists(m_folder + L"configure.ini.download"));
        EXPECT_LE(server.Requests().size(), 1u + CAutoUpdater::kMaxRedirects);
        server.Stop();
    }
    SetUpdateCheckDeadline(0);
}

// A moved file is still found: redirects are followed, absolute or relative,
// up to the limit.
TEST_F(UpdateCheck, FollowsTheServersRedirects)
{
    UseOwnVersion(L"4.1.5");
    auto redirect = [](const std::string& to) {
        return [to](SOCKET c, const std::atomic<bool>& stop) {
            Server::SendAll(c, "HTTP/1.1 301 Moved\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n", stop);
        };
    };
    m_server.ServeWith("/configure/movalto_configure.ini",
                       redirect(coretest::Narrow(m_server.Url(L"/moved/once.ini"))));
    m_server.ServeWith("/moved/once.ini", redirect("/moved/twice.ini"));
    m_server.Serve("/moved/twice.ini", kNewerFile);
    CAutoUpdater updater;
    EXPECT_EQ(CAutoUpdater::kNewerVersion, updater.CheckForUpdate(Base()));
    EXPECT_EQ(kNewerFile, ReadBytes(m_folder + L"configure.ini"));
    EXPECT_EQ(3u, m_server.Requests().size());
}

// A redirect may lead only to another web address: one to a local file or
// to an FTP site is not followed, and the saved copy stays.
TEST_F(UpdateCheck, RedirectsLeadToWebAddressesOnly)
{
    UseOwnVersion(L"4.1.5");
    WriteBytes(m_folder + L"newer.ini", kNewerFile);
    std::string localFile = "file:///" + coretest::Narrow(m_folder + L"newer.ini");
    std::replace(localFile.begin(), localFile.end(), '\\', '/');
    // Where an FTP client would connect first: nothing may.
    SOCKET ftp = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(INVALID_SOCKET, ftp);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(ftp, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(ftp, 4));
    int length = sizeof(address);
    getsockname(ftp, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string ftpSite = "ftp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/newer.ini";

    const std::string saved = "[UpdateInfo]\r\nVersion=4.1.5\r\n";
    SetUpdateCheckDeadline(5000);
    for (const std::string& to : {localFile, ftpSite}) {
        SCOPED_TRACE(to);
        m_server.ServeWith("/configure/movalto_configure.ini", [to](SOCKET c, const std::atomic<bool>& stop) {
            Server::SendAll(c, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n", stop);
        });
        WriteBytes(m_folder + L"configure.ini", saved);
        g_strUpdateMessage.Empty();
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kOpenFailed, updater.CheckForUpdate(Base()));
        EXPECT_TRUE(g_strUpdateMessage.IsEmpty());
        EXPECT_EQ(saved, ReadBytes(m_folder + L"configure.ini"));
    }
    SetUpdateCheckDeadline(0);
    fd_set pending;
    FD_ZERO(&pending);
    FD_SET(ftp, &pending);
    timeval now = {0, 0};
    EXPECT_EQ(0, select(0, &pending, nullptr, nullptr, &now)) << "the FTP site was asked";
    closesocket(ftp);
}

// An update file that starts with a UTF-8 mark is read like any other; it
// is kept as UTF-16 with its mark, which the profile functions read on every
// system. One marked UTF-8 that is not is refused.
TEST_F(UpdateCheck, AnUpdateFileMarkedUtf8IsRead)
{
    UseOwnVersion(L"4.1.5");
    const std::string marked = "\xEF\xBB\xBF; r\xC3\xA9sum\xC3\xA9\r\n[UpdateInfo]\r\nVersion=4.1.6\r\n";
    m_server.Serve("/configure/movalto_configure.ini", marked);
    {
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kNewerVersion, updater.CheckForUpdate(Base()));
    }
    EXPECT_NE(-1, g_strUpdateMessage.Find(L"4.1.6"));
    const std::wstring text = L"; r\u00E9sum\u00E9\r\n[UpdateInfo]\r\nVersion=4.1.6\r\n";
    EXPECT_EQ(std::string("\xFF\xFE", 2) +
                  std::string(reinterpret_cast<const char*>(text.c_str()), text.size() * sizeof(wchar_t)),
              ReadBytes(m_folder + L"configure.ini"));

    const std::string saved = "[UpdateInfo]\r\nVersion=4.1.5\r\n";
    WriteBytes(m_folder + L"configure.ini", saved);
    m_server.Serve("/configure/movalto_configure.ini", "\xEF\xBB\xBF[UpdateInfo]\r\nVersion=4.1.6\xFF\r\n");
    g_strUpdateMessage.Empty();
    {
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kDownloadFailed, updater.CheckForUpdate(Base()));
    }
    EXPECT_TRUE(g_strUpdateMessage.IsEmpty());
    EXPECT_EQ(saved, ReadBytes(m_folder + L"configure.ini"));
}

// The program's end does not wait for a slow server: cancelling ends a
// check under way at once, with a deadline far away.
TEST_F(UpdateCheck, CancellingEndsACheckUnderWay)
{
    UseOwnVersion(L"4.1.5");
    const std::string saved = "[UpdateInfo]\r\nVersion=4.1.5\r\n";
    WriteBytes(m_folder + L"configure.ini", saved);
    m_server.ServeWith("/configure/movalto_configure.ini",
                       [](SOCKET c, const std::atomic<bool>& stop) { Drip(c, Answer(kNewerFile), stop); });
    SetUpdateCheckDeadline(600000);
    const int code = CheckOnThread(Base(), 60000, [&] {
        // Once the server has the request, the check is waiting on it.
        for (int i = 0; i < 600 && m_server.Requests().empty(); ++i)
            Sleep(50);
        CancelUpdateCheck();
    });
    EXPECT_TRUE(code == CAutoUpdater::kOpenFailed || code == CAutoUpdater::kDownloadFailed) << code;
    EXPECT_EQ(saved, ReadBytes(m_folder + L"configure.ini"));
    // A cancelled program asks nothing more.
    {
        CAutoUpdater updater;
        EXPECT_EQ(CAutoUpdater::kNoConnection, updater.CheckForUpdate(Base()));
    }
    EXPECT_EQ(1u, m_server.Requests().size());
    AllowUpdateCheck();
    SetUpdateCheckDeadline(0);
}

TEST(AutoUpdater, BaseAddressIsTheServersUnlessTheEnvironmentOrASeamNamesAnother)
{
    // The test environment names a loopback address; it is put back at the end.
    wchar_t saved[1024] = L"";
    const DWORD had = GetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", saved, 1024);
    SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", nullptr);
    EXPECT_EQ(CString(kUpdateServerBase), GetUpdateServerBase());
    SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", L"http://127.0.0.1:2/configure/");
    EXPECT_EQ(CString(L"http://127.0.0.1:2/configure/"), GetUpdateServerBase());
    SetUpdateServerBase(L"http://127.0.0.1:1/configure/");
    EXPECT_EQ(CString(L"http://127.0.0.1:1/configure/"), GetUpdateServerBase());
    SetUpdateServerBase(nullptr);
    EXPECT_EQ(CString(L"http://127.0.0.1:2/configure/"), GetUpdateServerBase());
    SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", had > 0 ? saved : nullptr);
}

}  // namespace
