// Another program of the user takes an encoder's channel key, as any program
// of the same user can: it reads the encoder process's memory. With the key it
// pauses the running task in the program's name, and tells the program, in
// the encoder's name, that the cut output was written whole and the task
// finished. The program reads the output itself: the row is not "Completed",
// the run is not "accomplished", and the cut file keeps no name of the output.
#include "tests/e2e/RunFixture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "external/wire/ProxyCommand.h"
#include "tests/e2e/ForgedRecords.h"

using namespace e2e;
using namespace e2e::run;

namespace {

// The words near each copy of the two window handles in the writable memory
// of process `id`: an encoder keeps its key beside the windows it talks
// between. A few hundred candidates, most of them pointers.
std::vector<uint64_t> KeyCandidates(DWORD id, HWND encoder, HWND program)
{
    const uint64_t windows[2] = {reinterpret_cast<uintptr_t>(encoder), reinterpret_cast<uintptr_t>(program)};
    std::set<uint64_t> found;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (process == nullptr)
        return {};
    const size_t kChunk = 1 << 22;
    const size_t kNear = 4;  // words either side
    std::vector<uint64_t> words(kChunk / 8);
    MEMORY_BASIC_INFORMATION region = {};
    for (char* at = nullptr; VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
         at = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE || (region.Protect & PAGE_READWRITE) == 0 ||
            (region.Protect & PAGE_GUARD) != 0)
            continue;
        // Chunks overlap by the neighbourhood, so no copy loses its neighbours.
        for (size_t offset = 0; offset < region.RegionSize; offset += kChunk - 2 * kNear * 8) {
            const size_t bytes = std::min(kChunk, region.RegionSize - offset);
            SIZE_T read = 0;
            if (!ReadProcessMemory(process, static_cast<char*>(region.BaseAddress) + offset, words.data(), bytes,
                                   &read))
                continue;
            const size_t count = read / 8;
            for (size_t i = 0; i < count; ++i) {
                if (words[i] != windows[0] && words[i] != windows[1])
                    continue;
                for (size_t j = i > kNear ? i - kNear : 0; j < std::min(count, i + kNear + 1); ++j) {
                    if (words[j] != 0 && words[j] != windows[0] && words[j] != windows[1])
                        found.insert(words[j]);
                }
            }
            if (bytes < kChunk)
                break;
        }
    }
    CloseHandle(process);
    // Words that look like no pointer or small number first: a key is random.
    std::vector<uint64_t> candidates(found.begin(), found.end());
    std::stable_partition(candidates.begin(), candidates.end(), [](uint64_t word) { return (word >> 48) != 0; });
    return candidates;
}

// Pauses the running task of an encoder in the program's name with the key
// taken from the encoder's memory: each candidate is tried as the key of the
// pause, which the encoder takes only with its key. The encoder window whose
// pause was taken, with its key; NULL when none was.
HWND PauseWithStolenKey(HWND program, uint64_t* key)
{
    std::unique_ptr<ProxyCommand> pause = Record(PROXY_CMD_PAUSE);
    for (HWND encoder : EncoderWindows()) {
        DWORD id = 0;
        GetWindowThreadProcessId(encoder, &id);
        for (uint64_t candidate : KeyCandidates(id, encoder, program)) {
            if (SendRecord(encoder, program, *pause, candidate) != 0) {
                *key = candidate;
                return encoder;
            }
        }
    }
    return nullptr;
}

class ForgedEnd : public Run {};

}  // namespace

TEST_F(ForgedEnd, AForgedEndOfAPausedTaskIsNotCompletedAndItsCutFileGoes)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"forged_end", L"MultiTask=1\r\n", {kLongA}));
    Click(main, 1031);
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
        << "the task never converted: " << Narrow(StatusOf(main, 0));
    const std::wstring taskOutput = OutputOf(0);
    ASSERT_TRUE(FileExists(taskOutput));

    // Paused in the program's name: the encoder holds the task and its file
    // stops growing, cut.
    uint64_t key = 0;
    HWND encoder = PauseWithStolenKey(main, &key);
    ASSERT_NE(nullptr, encoder) << "no word of the encoder's memory was its key";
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
