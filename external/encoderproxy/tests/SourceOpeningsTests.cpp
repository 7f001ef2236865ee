// How often a source is opened and its container walked: when it is added
// (the probe) and when a task starts on it, with the time line the probe kept
// and without one. Each reader of its bytes (the key of its kept time line,
// the walk of its boxes or chunks, the mends, the demuxers, the stretches)
// reads through the one opening, and a fragmented MP4's fragments are read
// once and kept for every judgement and for the listing of their frames.
// Counted by the code under test: a second opening or walk added later shows
// here. And what that one walk finds where a byte of it is damaged.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/MediaProbe.h"
#include "external/encoderproxy/Mp4Fragments.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceFile.h"
#include "external/encoderproxy/Text.h"

namespace {

std::wstring Env(const wchar_t* name)
{
    wchar_t value[2048];
    const DWORD n = GetEnvironmentVariableW(name, value, 2048);
    return n > 0 && n < 2048 ? std::wstring(value) : std::wstring();
}

std::string Narrow(const std::wstring& wide)
{
    std::string out;
    for (wchar_t c : wide)
        out += char(c);
    return out;
}

// The encoder's test clips, as Windows paths.
std::wstring Clip(const std::wstring& name)
{
    std::wstring path = L"Z:";
    for (wchar_t c : Env(L"ENCODER_TEST_CLIPS"))
        path += c == L'/' ? L'\\' : c;
    return path + L"\\" + name;
}

std::wstring Here(const std::wstring& name)
{
    WCHAR here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    return std::wstring(here) + L"\\source_openings_test\\" + name;
}

std::vector<uint8_t> Bytes(const std::wstring& path)
{
    std::ifstream in(Narrow(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A clip copied twice into one file: two stretches, as a recorder's files
// joined byte after byte.
std::wstring Twice(const std::wstring& clip, const std::wstring& name)
{
    std::vector<uint8_t> bytes = Bytes(Clip(clip));
    const size_t one = bytes.size();
    bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(one));
    std::ofstream(Narrow(Here(name)), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Here(name);
}

// The track fragment boxes of a fragmented MP4: its fragments' children.
int64_t TrackFragments(const std::vector<uint8_t>& file)
{
    int64_t n = 0;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t length = Be32(&file[at]);
        if (length < 8 || at + length > file.size())
            break;
        if (std::memcmp(&file[at + 4], "moof", 4) == 0)
            for (size_t o = at + 8; o + 8 <= at + length && Be32(&file[o]) >= 8; o += Be32(&file[o]))
                n += std::memcmp(&file[o + 4], "traf", 4) == 0 ? 1 : 0;
        at += length;
    }
    return n;
}

struct Counts {
    int64_t files, walks, demuxers, fragments;
};

struct Expected {
    int64_t files, walks, demuxers;
};

Counts Now()
{
    return Counts{SourceOpenings(), SourceWalks(), OpeningsMade(), TrackFragmentsRead()};
}

Counts Since(const Counts& before)
{
    const Counts now = Now();
    return Counts{now.files - before.files, now.walks - before.walks, now.demuxers - before.demuxers,
                  now.fragments - before.fragments};
}

// The counts as one line, so that a row's differences show together.
template <class C>
std::string Text(const C& c)
{
    return "file opened " + std::to_string(c.files) + ", container walked " + std::to_string(c.walks) +
           ", streams learnt by " + std::to_string(c.demuxers);
}

int NeverStopped(void*)
{
    return 0;
}

// What a task does with its source before its first frame: opens it (its
// time line kept by the probe, or read now), logs and adds up its length
// (and a sound file's samples past its header's end), and reads its first
// packet.
Counts StartTask(const std::wstring& path)
{
    const Counts before = Now();
    MediaInput input;
    input.StopWhen(&NeverStopped, nullptr);
    std::string why;
    EXPECT_TRUE(input.Open(FfmpegPath(path.c_str()), &why)) << why;
    EXPECT_TRUE(input.Timeline().Measured());
    EXPECT_GT(input.LengthSeconds(), 0.0);
    input.SoundPast();
    PacketPtr packet(av_packet_alloc());
    EXPECT_EQ(0, input.ReadPacket(packet.Get()));
    return Since(before);
}

class SourceOpenings : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(Here(L"").c_str(), nullptr);
        m_cache = Here(L"kept");
        CreateDirectoryW(m_cache.c_str(), nullptr);
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", nullptr);
        SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", nullptr);
    }
    // The kept time lines: none yet, as for a file added the first time.
    void KeepIn(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\*.txt").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(find, &found));
            FindClose(find);
        }
        SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", folder.c_str());
    }
    std::wstring m_cache;
};

// The probe at Add, a task's start with the time line it kept, and one
// without (kept lines turned off): the file opened once each time, its
// container walked once where it is read (never where its kept time line
// holds what the walk finds, but for a sound file's chunks, whose header's
// length the task logs), and its streams learnt by as few demuxers as its
// reading needs: the file's own, one more where the time line is read on a
// context of its own (a whole fragmented MP4, an AVI's tail, a sound file's
// packets, a TS read by a task), and one for each stretch read.
TEST_F(SourceOpenings, ASourceIsOpenedOnceAndWalkedOnceWhereverItIsRead)
{
    const struct {
        const wchar_t* name;
        std::wstring path;
        int64_t scanBytes;  // 0: the usual size read whole
        Expected probe, kept, unkept;
    } cases[] = {
        {L"plain MP4", Clip(L"h264_aac.mp4"), 0, {1, 1, 1}, {1, 0, 1}, {1, 1, 1}},
        {L"fragmented MP4, read whole", Clip(L"screen_recording.mp4"), 0, {1, 1, 2}, {1, 0, 1}, {1, 1, 2}},
        {L"fragmented MP4, read by its headers", Clip(L"screen_recording.mp4"), 4096, {1, 1, 1}, {1, 0, 1}, {1, 1, 1}},
        {L"AVI", Clip(L"videoonly.avi"), 0, {1, 1, 2}, {1, 0, 1}, {1, 1, 2}},
        {L"TS", Clip(L"large.ts"), 0, {1, 1, 1}, {1, 0, 1}, {1, 1, 2}},
        {L"WAV", Clip(L"tone.wav"), 0, {1, 1, 2}, {1, 1, 1}, {1, 1, 2}},
        {L"two plain MP4s", Twice(L"h264_aac.mp4", L"two_plain.mp4"), 0, {1, 1, 3}, {1, 0, 2}, {1, 1, 3}},
        {L"two fragmented MP4s, read by their headers",
         Twice(L"screen_recording.mp4", L"two_fragmented.mp4"),
         4096,
         {1, 1, 3},
         {1, 0, 2},
         {1, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        if (c.scanBytes > 0)
            SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", std::to_wstring(c.scanBytes).c_str());
        else
            SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", nullptr);
        KeepIn(m_cache);
        Counts before = Now();
        ProxyMediaInfoBody info;
        std::string reason, said;
        ASSERT_TRUE(ProbeMedia(c.path.c_str(), &info, &reason, &said)) << reason << " " << said;
        const Counts probe = Since(before);
        const Counts kept = StartTask(c.path);
        SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", L"none");
        const Counts unkept = StartTask(c.path);
        EXPECT_EQ(Text(c.probe), Text(probe)) << "probe";
        EXPECT_EQ(Text(c.kept), Text(kept)) << "task, time line kept";
        EXPECT_EQ(Text(c.unkept), Text(unkept)) << "task, nothing kept";
        // A fragmented MP4's track fragments are each read once, by the mends,
        // whether its frames are then read or listed from its headers.
        const std::vector<uint8_t> bytes = Bytes(c.path);
        if (TrackFragments(bytes) > 0) {
            EXPECT_EQ(TrackFragments(bytes), probe.fragments);
            EXPECT_EQ(TrackFragments(bytes), unkept.fragments);
        }
        EXPECT_EQ(0, kept.fragments);
    }
}

// Two fragmented recordings copied one after the other, the first one's
// first media box's length damaged: its walk, through the mend of that
// length, finds the second recording where the undamaged file has it, and
// the file is read as that one is.
TEST_F(SourceOpenings, AStretchAfterADamagedLengthIsFoundThroughItsMend)
{
    std::vector<uint8_t> bytes = Bytes(Clip(L"screen_recording.mp4"));
    const size_t one = bytes.size();
    bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(one));
    const auto write = [](const std::wstring& name, const std::vector<uint8_t>& data) {
        std::ofstream(Narrow(Here(name)), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return Here(name);
    };
    const std::wstring whole = write(L"two_whole.mp4", bytes);
    size_t media = 0;
    while (media + 8 <= one && std::memcmp(&bytes[media + 4], "mdat", 4) != 0)
        media += Be32(&bytes[media]);
    ASSERT_LT(media + 8, one);
    bytes[media + 1] = uint8_t(bytes[media + 1] + 0x11);
    const std::wstring damaged = write(L"two_damaged.mp4", bytes);
    SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", L"none");
    MediaInput asMade, asDamaged;
    std::string why;
    ASSERT_TRUE(asMade.Open(FfmpegPath(whole.c_str()), &why)) << why;
    ASSERT_TRUE(asDamaged.Open(FfmpegPath(damaged.c_str()), &why)) << why;
    ASSERT_EQ(std::vector<int64_t>{int64_t(one)}, asMade.Timeline().stretches);
    EXPECT_EQ(asMade.Timeline().stretches, asDamaged.Timeline().stretches);
    EXPECT_EQ(1u, asDamaged.MendedPlaces());
    EXPECT_EQ(0, asDamaged.Timeline().damaged);
    EXPECT_NEAR(asMade.LengthSeconds(), asDamaged.LengthSeconds(), 0.05);
}

}  // namespace
