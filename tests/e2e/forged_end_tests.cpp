// Another program of the user takes an encoder's channel key, as any program
// of the same user can: it reads the encoder process's memory. With the key it
// pauses the running task in the program's name, and tells the program, in
// the encoder's name, that the cut output was written whole and the task
// finished. Another program of the user is the user, not a threat: the
// program reads the output itself only to find a file that is not whole. A
// file whose container was never closed is no output: the row is not
// "Completed", the run is not "accomplished", and the file keeps no name of
// the output. A whole file as long as the task says it read is the output,
// however much longer the program reads the source: the two readings
// disagree, the log says so, and the file is kept.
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

// The cut file "written whole", and the task "finished", in the encoder's
// name with its key, for every task id; the end claims the task read
// `readSeconds` of its source (0: it says nothing of it).
void ForgeWrittenAndEnd(HWND program, HWND encoder, uint64_t key, const std::wstring& output, long long bytes,
                        double readSeconds = 0)
{
    std::unique_ptr<ProxyCommand> written = Record(PROXY_REPLY_OUTPUT_FILE);
    written->outputFile.nState = PROXY_OUTPUT_WRITTEN;
    written->outputFile.nPiece = 0;
    written->outputFile.nBytes = bytes;
    lstrcpynW(written->outputFile.szFile, output.c_str(), PROXY_PATH_CHARS);
    std::unique_ptr<ProxyCommand> end = Record(PROXY_REPLY_COMPLETE);
    end->complete.dReadSeconds = readSeconds;
    for (ProxyCommand* record : {written.get(), end.get()}) {
        for (int id = 0; id < 64; ++id) {
            record->nEncoderId = id;
            SendRecord(program, encoder, *record, key);
        }
    }
}

// The time stamp of a PES header at `p` (MPEG-1 or MPEG-2 syntax) in 90 kHz
// ticks; -1 when it has none or `n` bytes do not hold it.
int64_t PesTime(const uint8_t* p, size_t n)
{
    size_t i = 6;
    if (n < i + 3)
        return -1;
    if ((p[i] & 0xC0) == 0x80) {
        if ((p[i + 1] & 0x80) == 0)
            return -1;
        i += 3;
    } else {
        for (int stuffing = 0; i < n && p[i] == 0xFF && stuffing < 16; ++stuffing)
            ++i;
        if (i + 2 <= n && (p[i] & 0xC0) == 0x40)
            i += 2;  // buffer size
        if (i >= n || (p[i] & 0xE0) != 0x20)
            return -1;
    }
    if (i + 5 > n)
        return -1;
    return (static_cast<int64_t>(p[i] >> 1 & 7) << 30) | (static_cast<int64_t>(p[i + 1]) << 22) |
           (static_cast<int64_t>(p[i + 2] >> 1) << 15) | (static_cast<int64_t>(p[i + 3]) << 7) | (p[i + 4] >> 1);
}

// The latest video time stamp among `bytes`; -1 when there is none.
int64_t LatestVideoTime(const std::vector<uint8_t>& bytes)
{
    int64_t latest = -1;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xE0)
            latest = std::max(latest, PesTime(&bytes[i], bytes.size() - i));
    }
    return latest;
}

// How far into its pictures a program stream being written has got, in
// seconds from its first picture: its first and last stretch read as the
// writer leaves them. -1 before both hold a time stamp.
double WrittenSeconds(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    auto read = [file](long long at, size_t count) {
        std::vector<uint8_t> bytes(count);
        LARGE_INTEGER where;
        where.QuadPart = at;
        DWORD got = 0;
        if (!SetFilePointerEx(file, where, nullptr, FILE_BEGIN) ||
            !ReadFile(file, bytes.data(), static_cast<DWORD>(count), &got, nullptr))
            got = 0;
        bytes.resize(got);
        return bytes;
    };
    const size_t kStretch = 256 * 1024;
    const std::vector<uint8_t> head = read(0, kStretch);
    const long long tailAt = std::max(0LL, static_cast<long long>(size.QuadPart) - static_cast<long long>(kStretch));
    const std::vector<uint8_t> tail = read(tailAt, kStretch);
    CloseHandle(file);
    int64_t first = -1;
    for (size_t i = 0; i + 4 <= head.size() && first < 0; ++i) {
        if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xE0)
            first = PesTime(&head[i], head.size() - i);
    }
    const int64_t last = LatestVideoTime(tail);
    return first >= 0 && last >= first ? (last - first) / 90000.0 : -1;
}

class ForgedEnd : public Run {
protected:
    // Starts a run of `clip` and pauses its task in the program's name with
    // the key taken from the encoder's memory: the encoder holds the task
    // and its file stops growing.
    void StartAndPauseWithStolenKey(const wchar_t* name, const wchar_t* settings, const Clip& clip)
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram(name, settings, {clip}));
        Click(main, 1031);
        ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0) && PercentOf(main, 0) > 0; }))
            << "the task never converted: " << Narrow(StatusOf(main, 0));
        taskOutput = OutputOf(0);
        ASSERT_TRUE(FileExists(taskOutput));
        encoder = PauseWithStolenKey(main, &key);
        ASSERT_NE(nullptr, encoder) << "no word of the encoder's memory was its key";
        ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Paused"; }))
            << "the forged pause did not hold the task: " << Narrow(StatusOf(main, 0));
    }

    // The program read the output itself: the run is not accomplished, the
    // row failed, and the cut file keeps no name of the output.
    void ExpectTheCutOutputFailedAndGone()
    {
        const std::wstring result = AnswerEndOfRun();
        EXPECT_EQ(result.find(L"Mission accomplished"), std::wstring::npos) << Narrow(result);
        EXPECT_NE(result.find(L"the output was cut short or damaged"), std::wstring::npos) << Narrow(result);
        ExpectStatus(0, L"Failed");
        EXPECT_FALSE(FileExists(taskOutput)) << "the cut output keeps its name";
        CloseProgram();
    }

    std::wstring taskOutput;
    HWND encoder = nullptr;
    uint64_t key = 0;
};

}  // namespace

TEST_F(ForgedEnd, AForgedEndOfAPausedTaskIsNotCompletedAndItsCutFileGoes)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPauseWithStolenKey(L"forged_end", L"MultiTask=1\r\n", kLongA));
    const long long cut = FileSize(taskOutput);
    ASSERT_GT(cut, 0);

    ForgeWrittenAndEnd(main, encoder, key, taskOutput, cut);

    ExpectTheCutOutputFailedAndGone();
    const std::string log = LogText();
    EXPECT_NE(log.find("is not whole"), std::string::npos) << "the program did not read the output";
}

// The same forgery on an MPEG-1 program stream, which ends on a pack
// wherever the writing stopped: whole for its container at every pack. The
// task of a five-minute source is paused near its end, 97 % of it written,
// and the forged end says the task read no more than that. The program reads
// 300 s of the source itself: its reading and the task's disagree, which
// tells that one of them misread, not that the file was cut. The output is
// kept, as long as the task's reading, and the log says the readings
// disagree.
TEST_F(ForgedEnd, AnEndSayingLessWasReadThanTheProgramReadsKeepsItsOutputAndLogsTheDisagreement)
{
    const double kSourceSeconds = kLongSmall.seconds;
    const double kPauseAt = 291;
    // The key is taken early; the task goes on, and is paused again once
    // its file holds the pictures up to the cut.
    ASSERT_NO_FATAL_FAILURE(StartAndPauseWithStolenKey(
        L"forged_mpeg1_end", L"MultiTask=1\r\nMultiThread=1\r\nProfiles Index=100\r\n", kLongSmall));
    std::unique_ptr<ProxyCommand> pause = Record(PROXY_CMD_PAUSE);
    ASSERT_NE(0u, SendRecord(encoder, main, *pause, key)) << "the task did not go on";
    ASSERT_TRUE(WaitForRun([&] { return IsConverting(main, 0); }))
        << "the task did not go on: " << Narrow(StatusOf(main, 0));
    RunProgress progress = Progress();
    ASSERT_TRUE(WaitWhileRunProgresses(
        progress, [&] { return WrittenSeconds(taskOutput) >= kPauseAt || !IsConverting(main, 0); }, kRunStallMs, 1));
    ASSERT_TRUE(IsConverting(main, 0)) << "the task ended before it was cut: " << Narrow(StatusOf(main, 0));
    ASSERT_NE(0u, SendRecord(encoder, main, *pause, key)) << "the second pause was not taken";
    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0) == L"Paused"; }))
        << "the second pause did not hold the task: " << Narrow(StatusOf(main, 0));
    const long long cut = FileSize(taskOutput);
    const double cutSeconds = WrittenSeconds(taskOutput);
    SCOPED_TRACE("cut at " + std::to_string(cutSeconds) + " s");
    // Short of the source by more than a picture and a sound frame.
    ASSERT_LT(cutSeconds, kSourceSeconds - 1);

    ForgeWrittenAndEnd(main, encoder, key, taskOutput, cut, cutSeconds);

    const std::wstring result = AnswerEndOfRun();
    EXPECT_NE(result.find(L"Mission accomplished"), std::wstring::npos) << Narrow(result);
    ExpectStatus(0, L"Completed");
    EXPECT_TRUE(FileExists(taskOutput)) << "the output went on a disagreement of readings";
    const std::string log = LogText();
    EXPECT_NE(log.find("the readings disagree"), std::string::npos) << ProgramState();
    EXPECT_NE(log.find("as long as the task's reading: it is kept"), std::string::npos) << ProgramState();
    CloseProgram();
}
