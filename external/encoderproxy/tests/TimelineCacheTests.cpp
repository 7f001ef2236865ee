// The time lines kept from one process to the next: keyed on the source's
// content, never written longer than is read back, refused where they hold
// what the file cannot, and pruned to the newest.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "external/encoderproxy/TimelineCache.h"

namespace {

// One second in the microsecond units that AV_TIME_BASE stands for, so 4 * kSecond is 4,000,000.
const int64_t kSecond = AV_TIME_BASE;

std::wstring Folder()
{
    WCHAR here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    return std::wstring(here) + L"\\timeline_cache_test";
}

// Gives the matching names sorted, because FindFirstFileW promises no order and the tests compare
// whole lists. A folder with no match, or none at all, gives an empty list.
std::vector<std::wstring> Listed(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

void Empty(const std::wstring& folder)
{
    // The names are gathered before the first deletion, so the search isn't running while the
    // folder changes. "*.*" also yields "." and "..", on which DeleteFileW merely fails.
    for (const std::wstring& name : Listed(folder, L"*.*"))
        DeleteFileW((folder + L"\\" + name).c_str());
}

// Replaces any file already at `path`. A `time` of 0 leaves the time of writing; another value is
// a FILETIME count of 100 ns steps, set as the last write time.
void Write(const std::wstring& path, const std::string& bytes, uint64_t time = 0)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    // Set after the bytes are written, since writing would move the time on again.
    if (time) {
        FILETIME t = {DWORD(time), DWORD(time >> 32)};
        SetFileTime(file, nullptr, nullptr, &t);
    }
    CloseHandle(file);
}

std::string Narrow(const std::wstring& wide)
{
    return std::string(wide.begin(), wide.end());
}

// The kept time lines of the source at `path`, keyed through an opening of
// its own.
TimelineCache Cache(const std::string& path)
{
    SourceFile file;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, so it only compiles in a
    // function returning void.
    EXPECT_EQ(0, file.Open(path));
    return TimelineCache(file, 1000);
}

// Keeps the time lines in a folder of the test's own, emptied.
class TimelineCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(m_folder.c_str(), nullptr);
        // Emptied before the test as well as after it, so texts left by a run that was cut short
        // aren't counted.
        Empty(m_folder);
        // Has to be set before a test saves: the tests look in m_folder for what Save() wrote.
        SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", m_folder.c_str());
        CreateDirectoryW(m_sources.c_str(), nullptr);
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", nullptr);
        Empty(m_folder);
        Empty(m_sources);
    }

    // A source of `bytes` bytes, each from `seed`, written at a fixed time.
    std::string Source(const wchar_t* name, size_t bytes, char seed)
    {
        std::string data(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i)
            data[i] = char(seed + i * 7);
        const std::wstring path = m_sources + L"\\" + name;
        Write(path, data, 132000000000000000ULL);
        return Narrow(path);
    }

    // A time line that FitsFile() accepts when `bytes` is the file's size: two streams from 0 to 4
    // s, agreeing with the stated 4.0 s. Tests spoil one value of it at a time; `end` moves only
    // the first stream's end.
    static SourceTimeline Timeline(int64_t bytes, int64_t end = 4 * kSecond)
    {
        SourceTimeline tl;
        tl.how = SourceTimeline::How::Whole;
        tl.stated = 4.0;
        tl.originUs = 0;
        tl.fileBytes = bytes;
        tl.streams = {{0, 0, end}, {1, 0, 4 * kSecond}};
        return tl;
    }

    const std::wstring m_folder = Folder();
    // Kept apart from m_folder so that the sources don't show up among the listed cache files.
    const std::wstring m_sources = Folder() + L"_sources";
};

TEST_F(TimelineCacheTest, AFileReplacedByAnotherOfTheSameSizeAndTimeIsReadAgain)
{
    const size_t bytes = 300000;
    const std::string path = Source(L"a.ts", bytes, 1);
    // Each Cache(path) opens the source afresh and so works out its key again, as a later process
    // would.
    Cache(path).Save(Timeline(bytes), false);
    SourceTimeline back;
    // Starts as the opposite of what was saved, so the check below shows that Load() really sets
    // it.
    bool deep = true;
    ASSERT_TRUE(Cache(path).Load(&back, &deep));
    EXPECT_FALSE(deep);
    EXPECT_EQ(Timeline(bytes).Write(), back.Write());
    // The same name, size and time; other bytes at its end, then at its start.
    for (char seed : {char(2), char(3)}) {
        std::string data(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i)
            data[i] = char((seed == 2 && i < bytes / 2 ? 1 : seed) + i * 7);
        // With seed 2 the first half still matches the original and only the second half differs;
        // with seed 3 the bytes differ from the first one on. A key that looked at one end only
        // would miss one of the two.
        Write(m_sources + L"\\a.ts", data, 132000000000000000ULL);
        EXPECT_FALSE(Cache(path).Load(&back, &deep)) << int(seed);
    }
}

TEST_F(TimelineCacheTest, ATextLongerThanIsReadBackIsNotWritten)
{
    const size_t bytes = 4000000;
    const std::string path = Source(L"long.ts", bytes, 5);
    SourceTimeline tl = Timeline(bytes);
    // Mends of a damaged file, one a few bytes: more than a megabyte of text.
    for (int64_t pos = 0; pos < 3000000; pos += 100)
        tl.patches.push_back({pos, std::vector<uint8_t>(24, 0xab)});
    // Makes sure the text really is over the limit; otherwise the empty listings below would prove
    // nothing about length.
    ASSERT_GT(tl.Write().size(), TimelineCache::kMostText);
    Cache(path).Save(tl, false);
    EXPECT_TRUE(Listed(m_folder, L"*.txt").empty());
    EXPECT_TRUE(Listed(m_folder, L"*.part").empty());
    // The same time line with 100 mends is written, so it was the length that held the first one
    // back.
    tl.patches.resize(100);
    Cache(path).Save(tl, false);
    EXPECT_EQ(1u, Listed(m_folder, L"*.txt").size());
}

TEST_F(TimelineCacheTest, ValuesTheFileCannotHoldAreRefused)
{
    const int64_t bytes = 4000000;
    EXPECT_TRUE(TimelineCache::FitsFile(Timeline(bytes), bytes));
    struct Case {
        const char* what;
        SourceTimeline tl;
    };
    std::vector<Case> cases;
    cases.push_back({"a stream of 99,999,999,999 us", Timeline(bytes, 99999999999LL)});
    cases.push_back({"another size", Timeline(bytes + 1)});
    cases.push_back({"negative bytes", Timeline(-5)});
    cases.push_back({"an end before its first", Timeline(bytes, -kSecond)});
    SourceTimeline tl = Timeline(bytes);
    tl.stretches = {bytes + 188};
    cases.push_back({"a stretch past the end", tl});
    tl = Timeline(bytes);
    // Only 100 bytes apart, while a transport stream packet takes 188.
    tl.stretches = {1000, 1100};
    cases.push_back({"stretches closer than a packet", tl});
    tl = Timeline(bytes);
    // The last stretch lies at 1025 * 2000 = 2,050,000, inside the 4,000,000 bytes and well
    // spaced, so only their number can be the reason for refusal.
    for (int n = 1; n <= 1025; ++n)
        tl.stretches.push_back(n * 2000);
    cases.push_back({"a demuxer's worth of stretches past the bound", tl});
    tl = Timeline(bytes);
    tl.stated = 999999999;
    cases.push_back({"a stated length of 277,777 h", tl});
    // Carries on from the case before: the overlong stated length stays and must be refused even
    // with no streams to compare it with.
    tl.how = SourceTimeline::How::None;
    tl.originUs = AV_NOPTS_VALUE;
    tl.streams.clear();
    cases.push_back({"the same, unmeasured", tl});
    tl = Timeline(bytes);
    tl.originUs = 1000000 * kSecond;
    for (SourceTimeline::Stream& s : tl.streams)
        s.first = s.end = AV_NOPTS_VALUE;
    cases.push_back({"an origin without a frame", tl});
    // Also builds on the case before, keeping its origin of 1,000,000 s.
    tl.how = SourceTimeline::How::None;
    cases.push_back({"an origin of nothing measured", tl});
    tl = Timeline(bytes);
    tl.originUs = -1000000 * kSecond;
    cases.push_back({"an origin far before every frame", tl});
    tl = Timeline(bytes);
    // Offsets run from 0 to bytes - 1, so a point at `bytes` is the first one outside the file.
    tl.points = {{bytes, kSecond, 0}};
    cases.push_back({"a seek point past the end", tl});
    tl = Timeline(bytes);
    // Starts inside the file, but its four bytes run two past the end.
    tl.patches = {{bytes - 2, {1, 2, 3, 4}}};
    cases.push_back({"a mend past the end", tl});
    tl = Timeline(bytes);
    tl.damaged = int(bytes + 1);
    cases.push_back({"more damaged packets than bytes", tl});
    tl = Timeline(bytes);
    tl.streams[1].first = -kSecond;
    cases.push_back({"a stream before the origin", tl});
    for (const Case& c : cases)
        EXPECT_FALSE(TimelineCache::FitsFile(c.tl, bytes)) << c.what;

    // Long streams that a large file or its header can hold.
    EXPECT_TRUE(TimelineCache::FitsFile(Timeline(int64_t(8) << 30, 3600 * kSecond), int64_t(8) << 30));
    // An hour in 4,000,000 bytes passes here with a stated length of 3600 s to match.
    tl = Timeline(bytes, 3600 * kSecond);
    tl.stated = 3600;
    EXPECT_TRUE(TimelineCache::FitsFile(tl, bytes));

    // Through the loader: such a time line kept is not taken.
    const std::string path = Source(L"far.ts", size_t(bytes), 9);
    Cache(path).Save(Timeline(bytes, 99999999999LL), false);
    // Save() does write this time line, so the refusal below comes from Load().
    ASSERT_EQ(1u, Listed(m_folder, L"*.txt").size());
    SourceTimeline back;
    bool deep = false;
    EXPECT_FALSE(Cache(path).Load(&back, &deep));
}

TEST_F(TimelineCacheTest, PruneKeepsTheNewestAndRemovesPartsLeftOver)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t time = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const uint64_t minute = 600000000ULL;
    // Names in another order than their times: the newest five are 1000,
    // 1002, 1004, 1006 and 1008.
    for (int n = 0; n < 25; ++n) {
        // 13 and 25 share no factor, so each age from 0 to 24 comes up once. For example n = 2
        // gives 26 % 25 = 1, making 1002.txt the second newest.
        const uint64_t age = uint64_t((n * 13) % 25);
        Write(m_folder + L"\\" + std::to_wstring(1000 + n) + L".txt", "x", time - (age + 1) * minute);
    }
    Write(m_folder + L"\\old.txt", "x", time - 1000 * minute);
    Write(m_folder + L"\\left.txt.7.part", "x", time - 120 * minute);
    Write(m_folder + L"\\writing.txt.8.part", "x", time);
    // old.txt is far older than the five kept, yet stays because it is named as the last argument.
    // Of the parts, the one two hours old goes and the one just written stays.
    TimelineCache::Prune(m_folder, 5, 1 << 20, m_folder + L"\\old.txt");
    EXPECT_EQ((std::vector<std::wstring>{L"1000.txt", L"1002.txt", L"1004.txt", L"1006.txt", L"1008.txt", L"old.txt"}),
              Listed(m_folder, L"*.txt"));
    EXPECT_EQ(std::vector<std::wstring>{L"writing.txt.8.part"}, Listed(m_folder, L"*.part"));
    // Bounded by bytes too: the newest, up to the bytes.
    Write(m_folder + L"\\1000.txt", std::string(3000, 'x'), time);
    // 3000 + 1 + 1 bytes comes to exactly 3002, so three files stay although five are allowed.
    // With no file named to be spared, old.txt goes too.
    TimelineCache::Prune(m_folder, 5, 3002, L"");
    EXPECT_EQ((std::vector<std::wstring>{L"1000.txt", L"1002.txt", L"1004.txt"}), Listed(m_folder, L"*.txt"));
}

}  // namespace
