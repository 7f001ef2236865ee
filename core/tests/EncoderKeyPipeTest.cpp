// The channel key of an encoder process: served on a pipe to the process that
// was started and to nobody else, never left in its standard input for
// another program to read; a stranger who asks first gets nothing, and the
// start then fails with its reason, within its limit.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/EncoderKeyPipe.h"
#include "core/EncoderProxyClient.h"
#include "core/EncoderProxyPool.h"
#include "core/tests/EncoderProxyFixtures.h"
#include "core/tests/LogCapture.h"
#include "core/tests/TestFiles.h"
#include "external/wire/ProxyChannelKey.h"
#include "tests/support/helper.h"

using namespace coretest;

namespace {

// A started process's view of its start: how many bytes wait in its standard
// input, and what its key pipe gives it. Arguments: the report file and the
// id of the process that serves the key.
int KeyReader(const std::vector<std::wstring>& args)
{
    if (args.size() < 2)
        return 2;
    DWORD waiting = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input != NULL && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_PIPE)
        PeekNamedPipe(input, NULL, 0, NULL, &waiting, NULL);
    uint64_t key = 0;
    const ProxyKeyResult result = ReadProxyChannelKey(wcstoul(args[1].c_str(), nullptr, 10), &key);
    char text[96];
    snprintf(text, sizeof text, "%lu %d %llx", waiting, static_cast<int>(result), static_cast<unsigned long long>(key));
    WriteBytes(args[0], text);
    return 0;
}
testsupport::HelperRegistration keyReader("encoder-key-reader", &KeyReader);

std::wstring KeyReaderLine(const std::wstring& report, DWORD server)
{
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    return std::wstring(L"\"") + self + L"\" --movalto-helper=encoder-key-reader \"" + report + L"\" " +
           std::to_wstring(server);
}

struct Report {
    unsigned long waiting = 99;
    int result = -1;
    unsigned long long key = 0;
};

Report ReadReport(const std::wstring& path)
{
    Report report;
    EXPECT_EQ(3, sscanf(ReadBytes(path).c_str(), "%lu %d %llx", &report.waiting, &report.result, &report.key))
        << ReadBytes(path);
    return report;
}

TEST(ChannelKey, TheStartedProcessGetsItsKeyFromItsPipeAndNothingWaitsInItsStandardInput)
{
    TempFolder folder;
    ProxyOwnerWnd owner;
    // Served by us: the key comes. Served as by another process: the process
    // takes nothing from it.
    const struct {
        DWORD server;
        ProxyKeyResult result;
    } cases[] = {
        {GetCurrentProcessId(), ProxyKeyResult::TAKEN},
        {GetCurrentProcessId() + 4, ProxyKeyResult::REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const std::wstring report = folder + L"key.txt";
        DeleteFileW(report.c_str());
        EncoderProxyClient client(&owner, 31);
        ASSERT_TRUE(client.CreateProxyProcess(KeyReaderLine(report, c.server).c_str()));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(client.GetProcessHandle(), 20000));
        const Report got = ReadReport(report);
        EXPECT_EQ(0u, got.waiting) << "bytes wait in the process's standard input";
        EXPECT_EQ(static_cast<int>(c.result), got.result);
        if (c.result == ProxyKeyResult::TAKEN) {
            EXPECT_NE(0u, got.key);
            EXPECT_EQ(client.GetChannelKey(), got.key);
        } else {
            EXPECT_EQ(0u, got.key);
        }
    }
}

// What the process takes as its pipe's name: only a name of the form the
// program makes, so a forged command line cannot make it open another file.
TEST(ChannelKey, OnlyAPipeNameOfTheProgramsFormIsTakenFromTheCommandLine)
{
    const std::wstring name = std::wstring(PROXY_KEY_PIPE_PREFIX) + L"0000002a-0123456789abcdefABCDEF";
    const std::wstring exe = L"\"C:\\Movalto\\EncoderProxy.exe\"";
    const struct {
        std::wstring line;
        ProxyKeyResult result;
    } cases[] = {
        {exe, ProxyKeyResult::NONE},
        {exe + L" /KeyPipe", ProxyKeyResult::NONE},
        {exe + PROXY_KEY_PIPE_SWITCH + name, ProxyKeyResult::TAKEN},
        {exe + PROXY_KEY_PIPE_SWITCH + name + L"  ", ProxyKeyResult::TAKEN},
        {exe + PROXY_KEY_PIPE_SWITCH, ProxyKeyResult::REFUSED},
        {exe + PROXY_KEY_PIPE_SWITCH + PROXY_KEY_PIPE_PREFIX, ProxyKeyResult::REFUSED},
        {exe + PROXY_KEY_PIPE_SWITCH + L"C:\\Movalto\\Settings.ini", ProxyKeyResult::REFUSED},
        {exe + PROXY_KEY_PIPE_SWITCH + L"\\\\.\\pipe\\Other-00ff", ProxyKeyResult::REFUSED},
        {exe + PROXY_KEY_PIPE_SWITCH + name + L"\\..\\x", ProxyKeyResult::REFUSED},
        {exe + PROXY_KEY_PIPE_SWITCH + name + L" more", ProxyKeyResult::REFUSED},
        {exe + PROXY_KEY_PIPE_SWITCH + name + std::wstring(PROXY_KEY_PIPE_MAX_CHARS, L'0'), ProxyKeyResult::REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        wchar_t found[PROXY_KEY_PIPE_MAX_CHARS + 1] = L"?";
        EXPECT_EQ(static_cast<int>(c.result), static_cast<int>(FindProxyKeyPipe(c.line.c_str(), found)));
        EXPECT_EQ(c.result == ProxyKeyResult::TAKEN ? name : std::wstring(), std::wstring(found));
    }
}

// Connects to the key pipe as soon as it exists, before the encoder process
// is even started: the stranger who comes first.
HANDLE g_stranger = INVALID_HANDLE_VALUE;
void ConnectFirst(const wchar_t* pipeName)
{
    g_stranger = CreateFileW(pipeName, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, NULL);
}

TEST(ChannelKey, AStrangerWhoAsksFirstGetsNothingAndTheStartFailsWithItsReason)
{
    const std::wstring exe = EncoderDistFolder() + L"EncoderProxy.exe";
    ASSERT_TRUE(FileExists(exe)) << Narrow(exe) << " is missing: build the mingw tree (scripts/build)";
    EncoderProxyPool::SetProgramFolder(EncoderDistFolder().c_str());
    EncoderProxyLimits limits;
    limits.initMs = 20000;
    EncoderProxyClient::SetLimits(limits);
    ProxyOwnerWnd owner;
    std::unique_ptr<EncoderProxyPool> pool(new EncoderProxyPool(&owner));
    pool->SetOwnerReportsSetupError(true);
    owner.pool = pool.get();
    LogCapture log;

    EncoderKeyPipe::SetCreatedHook(&ConnectFirst);
    const bool started = pool->StartEncoderProxies(1);
    EncoderKeyPipe::SetCreatedHook(nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, g_stranger) << "the stranger could not connect: error " << GetLastError();
    EXPECT_FALSE(started);
    EXPECT_EQ(0, pool->GetCount());

    // The stranger's read ends, with the pipe closed and not a byte.
    char got[sizeof(ProxyChannelKeyRecord)] = {};
    DWORD bytes = 0;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    BOOL read = ReadFile(g_stranger, got, sizeof got, &bytes, &overlapped);
    if (!read && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(overlapped.hEvent, 20000) != WAIT_OBJECT_0) {
            CancelIo(g_stranger);
            ADD_FAILURE() << "the pipe stayed open to the stranger";
        }
        read = GetOverlappedResult(g_stranger, &overlapped, &bytes, TRUE);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(0u, bytes);
    CloseHandle(overlapped.hEvent);
    CloseHandle(g_stranger);
    g_stranger = INVALID_HANDLE_VALUE;

    EXPECT_TRUE(log.Contains(L"not the encoder process")) << log.Dump();
    EXPECT_TRUE(log.Contains(L"another program took its channel")) << log.Dump();
    EXPECT_TRUE(pool->WasChannelTaken());

    // Without the stranger the next start is served, and the process works.
    ASSERT_TRUE(pool->StartEncoderProxies(1)) << log.Dump();
    EXPECT_FALSE(pool->WasChannelTaken());
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    EXPECT_TRUE(pool->ProbeMediaFile(EncoderClip(L"h264_aac.mp4").c_str(), L"", info.get()));

    owner.pool = nullptr;
    pool.reset();
    EncoderProxyPool::SetProgramFolder(nullptr);
    EncoderProxyClient::SetLimits(EncoderProxyLimits());
}

}  // namespace
