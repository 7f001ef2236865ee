// Another program of the user races the program for an encoder's channel
// key, as a tester's program did: it watches for the encoder process to
// appear and peeks the key record in its standard input before the encoder
// has read it. With the key it pauses the running task in the program's name,
// and tells the program, in the encoder's name, that the cut output was
// written whole and the task finished. The program reads the output itself:
// the row is not "Completed", the run is not "accomplished", and the cut file
// keeps no name of the output.
#include "tests/e2e/RunFixture.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "external/wire/ProxyChannelKey.h"
#include "external/wire/ProxyCommand.h"
#include "tests/e2e/ForgedRecords.h"

using namespace e2e;
using namespace e2e::run;

namespace {

using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

// The key record still waiting in the standard input of process `id`; 0
// when it cannot be seen (yet, or any more).
uint64_t PeekKey(DWORD id, bool* gone)
{
    *gone = false;
    QueryProcess query = nullptr;
    const FARPROC proc = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess");
    memcpy(&query, &proc, sizeof query);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, id);
    if (process == nullptr || query == nullptr) {
        *gone = process == nullptr;
        return 0;
    }
    uint64_t key = 0;
    PROCESS_BASIC_INFORMATION basic = {};
    void* parameters = nullptr;
    HANDLE input = nullptr;
    SIZE_T read = 0;
    // The process parameters' standard input follows the console handle and
    // its flags (two pointers after 16 bytes of lengths and flags).
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 && basic.PebBaseAddress &&
        ReadProcessMemory(process, &basic.PebBaseAddress->ProcessParameters, &parameters, sizeof parameters, &read) &&
        parameters != nullptr &&
        ReadProcessMemory(process, static_cast<char*>(parameters) + 16 + 2 * sizeof(void*), &input, sizeof input,
                          &read) &&
        input != nullptr) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(process, input, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            ProxyChannelKeyRecord record = {};
            DWORD peeked = 0, available = 0;
            if (PeekNamedPipe(copy, &record, sizeof record, &peeked, &available, nullptr)) {
                if (peeked == sizeof record &&
                    memcmp(record.szMagic, PROXY_CHANNEL_KEY_MAGIC, sizeof record.szMagic) == 0)
                    key = record.nKey;
                else if (available == 0)
                    *gone = true;  // read by the encoder already: the race is lost
            }
            CloseHandle(copy);
        }
    }
    CloseHandle(process);
    return key;
}

// The second program: from its start to its end it watches for encoder
// processes of the program and takes each one's key while it can.
class KeyThief {
public:
    explicit KeyThief(DWORD program) : m_program(program), m_thread([this] { Watch(); }) {}
    ~KeyThief()
    {
        m_stop = true;
        m_thread.join();
    }

    // The key of process `id`, 0 when the race for it was lost.
    uint64_t KeyOf(DWORD id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_keys.find(id);
        return found != m_keys.end() ? found->second : 0;
    }

private:
    void Watch()
    {
        std::map<DWORD, bool> settled;
        while (!m_stop) {
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            PROCESSENTRY32W entry = {};
            entry.dwSize = sizeof entry;
            for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
                if (entry.th32ParentProcessID != m_program || lstrcmpiW(entry.szExeFile, L"EncoderProxy.exe") != 0 ||
                    settled[entry.th32ProcessID])
                    continue;
                bool gone = false;
                const uint64_t key = PeekKey(entry.th32ProcessID, &gone);
                if (key != 0) {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_keys[entry.th32ProcessID] = key;
                }
                settled[entry.th32ProcessID] = key != 0 || gone;
            }
            CloseHandle(snapshot);
            // A racer gives way only long enough not to starve the machine.
            Sleep(1);
        }
    }

    const DWORD m_program;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::map<DWORD, uint64_t> m_keys;
    std::thread m_thread;
};

class ForgedEnd : public Run {
protected:
    // The encoder window of the running task whose key was won, with it; NULL
    // when every race was lost.
    HWND TaskEncoder(KeyThief& thief, uint64_t* key)
    {
        for (HWND window : EncoderWindows()) {
            DWORD id = 0;
            GetWindowThreadProcessId(window, &id);
            *key = thief.KeyOf(id);
            if (*key != 0)
                return window;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(ForgedEnd, AForgedEndOfAPausedTaskIsNotCompletedAndItsCutFileGoes)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"forged_end", L"MultiTask=1\r\n", {kLongA}));
    std::unique_ptr<KeyThief> thief(new KeyThief(app.Id()));
    HWND encoder = nullptr;
    uint64_t key = 0;
    std::wstring taskOutput;
    // The race is the stranger's to win: a start whose key it missed is
    // stopped and started again, a few times.
    for (int attempt = 0; attempt < 4 && encoder == nullptr; ++attempt) {
        Click(main, 1031);
        ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
            << "the task never converted: " << Narrow(StatusOf(main, 0));
        encoder = TaskEncoder(*thief, &key);
        if (encoder != nullptr)
            break;
        Click(main, 1169);
        ASSERT_EQ(AnswerEndOfRun(), L"Mission Stopped");
    }
    thief.reset();
    if (encoder == nullptr) {
        CloseProgram();
        GTEST_SKIP() << "the second program lost every race for the encoder's key";
    }
    taskOutput = OutputOf(0);
    ASSERT_TRUE(FileExists(taskOutput));

    // Paused in the program's name: the encoder holds the task and its file
    // stops growing, cut.
    SendRecord(encoder, main, *Record(PROXY_CMD_PAUSE), key);
    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Paused"; }))
        << "the forged pause did not hold the task: " << Narrow(StatusOf(main, 0));
    const long long cut = FileSize(taskOutput);
    ASSERT_GT(cut, 0);

    // The cut file "written whole", and the task "finished", in the
    // encoder's name with its key, for every task id.
    std::unique_ptr<ProxyCommand> written = Record(PROXY_REPLY_OUTPUT_FILE);
    written->outputFile.nState = PROXY_OUTPUT_WRITTEN;
    written->outputFile.nPiece = 0;
    written->outputFile.nBytes = cut;
    lstrcpynW(written->outputFile.szFile, taskOutput.c_str(), PROXY_PATH_CHARS);
    std::unique_ptr<ProxyCommand> end = Record(PROXY_REPLY_COMPLETE);
    for (ProxyCommand* record : {written.get(), end.get()}) {
        for (int id = 0; id < 64; ++id) {
            record->nEncoderId = id;
            SendRecord(main, encoder, *record, key);
        }
    }

    const std::wstring result = AnswerEndOfRun();
    EXPECT_EQ(result.find(L"Mission accomplished"), std::wstring::npos) << Narrow(result);
    EXPECT_NE(result.find(L"the output was cut short or damaged"), std::wstring::npos) << Narrow(result);
    ExpectStatus(0, L"Failed");
    EXPECT_FALSE(FileExists(taskOutput)) << "the cut output keeps its name";
    CloseProgram();
    const std::string log = LogText();
    EXPECT_NE(log.find("is not whole"), std::string::npos) << "the program did not read the output";
}
