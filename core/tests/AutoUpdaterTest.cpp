// The update check: version comparison, and the check itself against a
// loopback HTTP server that the test runs.
// Winsock's header must come before windows.h.
#include "tests/support/loopback_http.h"

#include <gtest/gtest.h>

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
                L"The latest copy version %s is now available.\nThe update is free for you.\nDownload "
                L"from official hosting now?",
                c.shown);
            EXPECT_EQ(expected, g_strUpdateMessage) << c.remote;
        } else {
            EXPECT_TRUE(g_strUpdateMessage.IsEmpty()) << c.remote;
        }
    }
    EXPECT_EQ(9u, m_server.Requests().size());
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

    struct Check {
        CString base;
        int code = -1;
        static DWORD WINAPI Run(void* context)
        {
            Check* check = static_cast<Check*>(context);
            CAutoUpdater updater;
            check->code = updater.CheckForUpdate(check->base);
            return 0;
        }
    } check;
    check.base = base;
    HANDLE thread = CreateThread(nullptr, 0, &Check::Run, &check, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    const DWORD waited = WaitForSingleObject(thread, 6 * CAutoUpdater::kHttpTimeoutMs);
    EXPECT_EQ(WAIT_OBJECT_0, waited) << "the check is still waiting";
    if (waited == WAIT_OBJECT_0) {
        EXPECT_NE(CAutoUpdater::kNewerVersion, check.code);
        EXPECT_TRUE(g_strUpdateMessage.IsEmpty());
    } else {
        // The thread cannot be left with the stack it points into.
        closesocket(silent);
        WaitForSingleObject(thread, INFINITE);
    }
    CloseHandle(thread);
    closesocket(silent);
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
