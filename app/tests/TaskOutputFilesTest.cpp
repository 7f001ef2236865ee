// What the program makes of the files an encoder tells it it made for a task:
// which count as the task's, when a finished task counts as completed, and
// which files a task that ended short leaves behind. The news may come from
// anyone: files that were there when the task was handed out, names outside
// the output's row and files put under a task file's name later are never
// the task's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/SourceInfo.h"
#include "app/TaskOutputFiles.h"
#include "app/tests/AppTestSupport.h"
#include "core/EncoderProxyNotices.h"
#include "core/tests/LogCapture.h"

namespace {

class TaskOutputFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"movalto_task_files_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        item.strOutputFile = (folder + L"clip.mp4").c_str();
        HandOut();
    }
    void TearDown() override
    {
        for (const std::wstring& name : FilesIn(folder))
            DeleteFileW((folder + name).c_str());
        RemoveDirectoryW(folder.c_str());
    }

    // The task goes out now, writing clip.mp4.
    void HandOut() { BeginTaskOutputFiles(item, LookAtHandOut((folder + L"clip.mp4").c_str())); }

    static std::vector<std::wstring> FilesIn(const std::wstring& folder)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }

    static void Write(const std::wstring& path, size_t bytes)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::string data(bytes, 'x');
        DWORD written = 0;
        WriteFile(file, data.data(), static_cast<DWORD>(bytes), &written, nullptr);
        CloseHandle(file);
    }
    static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static long long Size(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return -1;
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    TaskFileNews Tell(int state, const std::wstring& path, int piece = 0, long long bytes = 0)
    {
        ProxyOutputFileNotice notice = {};
        notice.nState = state;
        notice.nPiece = piece;
        notice.nBytes = bytes;
        lstrcpynW(notice.szFile, path.c_str(), MAX_PATH);
        CString why;
        return NoteTaskOutputFile(item, notice, &why);
    }

    // The encoder makes a file and tells of it, writes `bytes` into it and,
    // when `whole`, says so.
    void Made(const wchar_t* name, int piece, size_t bytes, bool whole)
    {
        Write(folder + name, 0);
        ASSERT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + name, piece), TaskFileNews::Noted);
        Write(folder + name, bytes);
        if (whole) {
            ASSERT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + name, piece, static_cast<long long>(bytes)),
                      TaskFileNews::Noted);
        }
    }

    // The bytes of a clip the encoder's tests made; empty when there is none.
    static std::string ReadClip(const wchar_t* name)
    {
        const std::wstring clip = apptest::EncoderClipFolder() + name;
        HANDLE from = CreateFileW(clip.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (from == INVALID_HANDLE_VALUE)
            return std::string();
        std::string bytes(static_cast<size_t>(GetFileSize(from, nullptr)), '\0');
        DWORD done = 0;
        ReadFile(from, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(from);
        return bytes;
    }

    // The encoder makes a file, writes the first `keep` of `bytes` into it
    // (all of them by default) and says it is written whole.
    void MadeOf(const std::wstring& name, int piece, const std::string& bytes, size_t keep = std::string::npos)
    {
        ASSERT_FALSE(bytes.empty()) << "no clip";
        Write(folder + name, 0);
        ASSERT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + name, piece), TaskFileNews::Noted);
        HANDLE to = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(to, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        WriteFile(to, bytes.data(), static_cast<DWORD>(std::min(keep, bytes.size())), &done, nullptr);
        CloseHandle(to);
        ASSERT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + name, piece, Size(folder + name)), TaskFileNews::Noted);
    }

    // Where a program stream's last pack before `share` of it starts.
    static size_t LastPackBefore(const std::string& bytes, double share)
    {
        const char pack[] = {0, 0, 1, static_cast<char>(0xBA)};
        size_t cut = 0;
        for (size_t at = 0; at + 4 <= bytes.size() * share; ++at)
            if (std::equal(pack, pack + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                cut = at;
        return cut;
    }

    // The encoder tests' 4-second MPEG-2 program stream as a task's source.
    static TaskSource ProgramStreamSource()
    {
        TaskSource source;
        source.strPath = (apptest::EncoderClipFolder() + L"mpeg2.mpg").c_str();
        return source;
    }

    static TaskReadings Listed(double seconds)
    {
        TaskReadings readings;
        readings.listedSeconds = seconds;
        return readings;
    }

    // The same with a whole 4-second MP4.
    void MadeWhole(const wchar_t* name, int piece) { MadeOf(name, piece, ReadClip(L"h264_aac.mp4")); }

    static void Append(const std::wstring& path, size_t bytes)
    {
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::string data(bytes, 'x');
        DWORD written = 0;
        WriteFile(file, data.data(), static_cast<DWORD>(bytes), &written, nullptr);
        CloseHandle(file);
    }

    std::wstring folder;
    struCSourceInfo item;
};

}  // namespace

// A split task stopped in its third piece: the two pieces written whole stay,
// the cut one goes, and a file the encoder never named is not touched.
TEST_F(TaskOutputFiles, ATaskEndedShortKeepsItsWholePiecesAndRemovesTheCutOne)
{
    MadeWhole(L"clip.mp4", 0);
    MadeWhole(L"clip_part2.mp4", 1);
    Made(L"clip_part3.mp4", 2, 20, false);
    Write(folder + L"clip_part4.mp4", 10);
    CString why;
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    EXPECT_NE(std::wstring(why).find(L"clip_part3.mp4 was not written whole"), std::wstring::npos) << std::wstring(why);

    DeleteUnfinishedTaskFiles(item);
    EXPECT_TRUE(Exists(folder + L"clip.mp4"));
    EXPECT_TRUE(Exists(folder + L"clip_part2.mp4"));
    EXPECT_FALSE(Exists(folder + L"clip_part3.mp4"));
    EXPECT_TRUE(Exists(folder + L"clip_part4.mp4")) << "a file the task did not make was deleted";
    // A second end (a stop, then the process's end) deletes nothing more.
    Write(folder + L"clip_part3.mp4", 5);
    DeleteUnfinishedTaskFiles(item);
    EXPECT_TRUE(Exists(folder + L"clip_part3.mp4")) << "a file put there after the task ended was deleted";
}

TEST_F(TaskOutputFiles, AFinishedTaskCountsOnlyWithEveryFileThereAsWritten)
{
    CString why;
    // No news at all (an encoder that does not tell): the output must be there.
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    Write(folder + L"clip.mp4", 10);
    EXPECT_TRUE(TaskOutputIsWhole(item, &why));
    DeleteFileW((folder + L"clip.mp4").c_str());

    Made(L"clip.mp4", 0, 100, true);
    Made(L"clip_part2.mp4", 1, 50, true);
    EXPECT_TRUE(TaskOutputIsWhole(item, &why)) << std::wstring(why);
    // A piece that went with its folder, or holds other than what was written.
    Write(folder + L"clip_part2.mp4", 49);
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    EXPECT_NE(std::wstring(why).find(L"holds 49 bytes, the encoder wrote 50"), std::wstring::npos) << std::wstring(why);
    DeleteFileW((folder + L"clip_part2.mp4").c_str());
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    EXPECT_NE(std::wstring(why).find(L"clip_part2.mp4 is missing"), std::wstring::npos) << std::wstring(why);
}

// The encoder found the output's name taken when it began: the item's output
// is the name it wrote, so that the row and the DVD name the file that is there.
TEST_F(TaskOutputFiles, TheOutputTakesTheNameTheEncoderWrote)
{
    Write(folder + L"clip (2).mp4", 0);
    Write(folder + L"clip (2)_part2.mp4", 0);
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"clip (2).mp4", 0), TaskFileNews::Renamed);
    EXPECT_EQ(std::wstring(item.strOutputFile), folder + L"clip (2).mp4");
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"clip (2)_part2.mp4", 1), TaskFileNews::Noted);
    EXPECT_EQ(std::wstring(item.strOutputFile), folder + L"clip (2).mp4");
    // The same name in other letters is the same file.
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"CLIP (2).MP4", 0), TaskFileNews::Noted);
    EXPECT_EQ(item.arrTaskFiles.size(), 2u);
}

// The news comes from another process: a file it names elsewhere, news of a
// file never made, or a state it does not know change nothing, and nothing
// named that way is ever deleted.
TEST_F(TaskOutputFiles, NewsThatIsNotTheTasksIsIgnored)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring elsewhere = std::wstring(windows) + L"\\win.ini";
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, elsewhere), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"sub\\clip.mp4"), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L".."), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip.mp4", 0, 10), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(7, folder + L"clip.mp4"), TaskFileNews::Ignored);
    EXPECT_TRUE(item.arrTaskFiles.empty());
    EXPECT_EQ(std::wstring(item.strOutputFile), folder + L"clip.mp4");
    Made(L"clip.mp4", 0, 10, false);
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip.mp4", 0, -1), TaskFileNews::Ignored);
    DeleteUnfinishedTaskFiles(item);
    EXPECT_TRUE(Exists(elsewhere));
    EXPECT_FALSE(Exists(folder + L"clip.mp4"));
}

// A name that only looks as if it lay beside the output: a separator, stream,
// drive, wildcard, quote or control character in the file's name, a device,
// a folder that leaves by `..`, a device path or no root at all. None is the
// task's, and a file it reaches outside the folder is never deleted.
TEST_F(TaskOutputFiles, HostileNamesNeverBecomeTheTasksFiles)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring decoyName = L"movalto_decoy_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const std::wstring decoy = std::wstring(temp) + decoyName;
    Write(decoy, 7);
    const std::wstring hostile[] = {
        folder + L"x/../../" + decoyName,
        folder + L"x/..\\..\\" + decoyName,
        folder + L"sub\\..\\..\\" + decoyName,
        folder + L"clip.mp4:hidden",
        folder + L"C:" + decoyName,
        folder + L"*.mp4",
        folder + L"clip?.mp4",
        folder + L"\"clip\".mp4",
        folder + L"<clip>.mp4",
        folder + L"clip|more.mp4",
        folder + L"clip\x01.mp4",
        folder + L"clip\t.mp4",
        folder + L"NUL",
        folder + L"con.mp4",
        folder + L"COM1.mp4",
        folder + L"...",
        folder + L" ",
        L"\\\\?\\" + folder + L"clip.mp4",
        L"\\\\.\\" + folder + L"clip.mp4",
        folder.substr(2) + L"clip.mp4",
        L"clip.mp4",
    };
    for (const std::wstring& name : hostile) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, name), TaskFileNews::Ignored);
    }
    EXPECT_TRUE(item.arrTaskFiles.empty());
    EXPECT_EQ(std::wstring(item.strOutputFile), folder + L"clip.mp4");
    DeleteUnfinishedTaskFiles(item);
    EXPECT_TRUE(Exists(decoy)) << "a file outside the output's folder was deleted";
    DeleteFileW(decoy.c_str());

    // A roundabout way to a file that is beside the output is that file, kept
    // by its plain name.
    item.arrTaskFiles.clear();
    Write(folder + L"clip_part2.mp4", 0);
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"sub\\..\\clip_part2.mp4", 1), TaskFileNews::Noted);
    ASSERT_EQ(item.arrTaskFiles.size(), 1u);
    EXPECT_EQ(std::wstring(item.arrTaskFiles[0].strPath), folder + L"clip_part2.mp4");
}

// The files beside the output when the task went out are the user's, even
// under names of the output's row: news that names them as the task's is not
// believed, and none of them is deleted or passed off as the output.
TEST_F(TaskOutputFiles, AFileThatWasThereAtTheHandOutIsNeverTheTasks)
{
    for (const wchar_t* name : {L"clip (2).mp4", L"clip_part2.mp4", L"clip.mp4.part1"})
        Write(folder + name, 7);
    HandOut();
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"clip (2).mp4", 0), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"clip_part2.mp4", 1), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_CREATED, folder + L"clip.mp4.part1", 1), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip (2).mp4", 0, 7), TaskFileNews::Ignored);
    EXPECT_TRUE(item.arrTaskFiles.empty());
    EXPECT_EQ(std::wstring(item.strOutputFile), folder + L"clip.mp4");
    CString why;
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    DeleteUnfinishedTaskFiles(item);
    DeleteTaskFiles(item);
    for (const wchar_t* name : {L"clip (2).mp4", L"clip_part2.mp4", L"clip.mp4.part1"})
        EXPECT_EQ(Size(folder + name), 7) << "the user's " << std::string(name, name + wcslen(name));

    // An encoder that tells nothing: a file under the output's own name that
    // was there at the hand-out is not what it wrote.
    Write(folder + L"clip.mp4", 7);
    HandOut();
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    EXPECT_NE(std::wstring(why).find(L"was there before the task was handed out"), std::wstring::npos)
        << std::wstring(why);
}

// A hand-out into a folder of many files keeps only those that bear a name
// of the output's row: the news of any other name is refused by its name, so
// a copy of the whole listing for each item would be kept for nothing.
TEST_F(TaskOutputFiles, TheHandOutKeepsOnlyTheFilesOfTheOutputsRow)
{
    for (int i = 0; i < 300; ++i)
        Write(folder + L"other" + std::to_wstring(i) + L".mp4", 0);
    const wchar_t* const row[] = {L"clip.mp4", L"CLIP (2).mp4", L"clip_part2.mp4", L"clip.mp4.part1"};
    for (const wchar_t* name : row)
        Write(folder + name, 1);
    for (const wchar_t* name : {L"clipper.mp4", L"clip.mp3", L"clip (2) (3).mp4"})
        Write(folder + name, 1);
    const TaskHandOut handOut = LookAtHandOut((folder + L"clip.mp4").c_str());
    std::vector<std::wstring> kept;
    for (const FileBeforeTask& before : handOut.arrFilesBefore)
        kept.push_back(static_cast<const wchar_t*>(before.strName));
    std::sort(kept.begin(), kept.end());
    std::vector<std::wstring> expected(std::begin(row), std::end(row));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

// The task's files are the names the encoder gives them after the output it
// was handed: the output, the next free name of its row, the pieces of a
// split task, and the files a DVD stream is cut into. Any other file beside
// the output is not the task's, whatever the news says.
TEST_F(TaskOutputFiles, OnlyNamesOfTheHandedOutOutputsRowAreTheTasks)
{
    struct Case {
        const wchar_t* name;
        int piece;
        bool taken;
    };
    const Case cases[] = {
        {L"clip.mp4", 0, true},          {L"clip (2).mp4", 0, true},       {L"CLIP (12).MP4", 0, true},
        {L"clip_part2.mp4", 1, true},    {L"clip_part3 (2).mp4", 2, true}, {L"clip (2)_part2.mp4", 1, true},
        {L"clip.mp4.part1", 1, true},    {L"clip (3).mp4.part2", 2, true}, {L"keep_me.mp4", 1, false},
        {L"keep_me.mp4", 0, false},      {L"clip.mp3", 0, false},          {L"clip.mp4.txt", 1, false},
        {L"clipper.mp4", 1, false},      {L"clip (0).mp4", 0, false},      {L"clip ().mp4", 0, false},
        {L"clip (2) (3).mp4", 0, false}, {L"clip_part2.mp4", 0, false},    {L"clip.mp4.part1", 0, false},
        {L"clip.mp4.part3", 1, false},   {L"clip_part.mp4", 1, false},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder + c.name;
        SCOPED_TRACE(std::string(path.begin(), path.end()) + " piece " + std::to_string(c.piece));
        Write(path, 3);
        const TaskFileNews news = Tell(PROXY_OUTPUT_CREATED, path, c.piece);
        EXPECT_EQ(news != TaskFileNews::Ignored, c.taken);
        DeleteUnfinishedTaskFiles(item);
        EXPECT_EQ(Exists(path), !c.taken) << (c.taken ? "the task's cut file stayed" : "a stranger's file went");
        DeleteFileW(path.c_str());
        item.arrTaskFiles.clear();
        item.strOutputFile = (folder + L"clip.mp4").c_str();
    }
}

// A file put under a task file's name after the encoder made it (saved over
// it, moved onto it) is another file: it is neither deleted with the task's
// cut files nor passed off as the output the encoder wrote.
TEST_F(TaskOutputFiles, AFilePutUnderATaskFilesNameIsNeitherDeletedNorPassedOff)
{
    Made(L"clip.mp4", 0, 100, false);
    Made(L"clip_part2.mp4", 1, 50, false);
    // Made beside and moved on: it is a new file while the old one still is.
    for (const wchar_t* name : {L"clip.mp4", L"clip_part2.mp4"}) {
        const std::wstring other = folder + L"other_" + name;
        Write(other, 9);
        ASSERT_TRUE(MoveFileExW(other.c_str(), (folder + name).c_str(), MOVEFILE_REPLACE_EXISTING));
    }
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip_part2.mp4", 1, 9), TaskFileNews::Ignored);
    CString why;
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
    DeleteUnfinishedTaskFiles(item);
    EXPECT_EQ(Size(folder + L"clip.mp4"), 9) << "a file put under the cut output's name was deleted";
    EXPECT_EQ(Size(folder + L"clip_part2.mp4"), 9) << "a file put under a cut piece's name was deleted";
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip.mp4", 0, 9), TaskFileNews::Ignored);
    EXPECT_FALSE(TaskOutputIsWhole(item, &why));
}

// The news that a file was removed, or written whole, decides whether it is
// deleted when the task ends short: it counts only where the disk shows it.
// A file said removed that is there, a piece said written whole that holds
// other than it said or plays nothing, or was written on since, goes.
TEST_F(TaskOutputFiles, WhatTheNewsSaysOfAFileCountsOnlyWhereTheDiskShowsIt)
{
    Made(L"clip.mp4", 0, 100, false);
    EXPECT_EQ(Tell(PROXY_OUTPUT_REMOVED, folder + L"clip.mp4"), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip.mp4", 0, 99), TaskFileNews::Ignored);
    EXPECT_EQ(Tell(PROXY_OUTPUT_WRITTEN, folder + L"clip.mp4", 0, 100), TaskFileNews::Noted);
    MadeWhole(L"clip_part2.mp4", 1);
    Append(folder + L"clip_part2.mp4", 10);
    MadeWhole(L"clip_part3.mp4", 2);
    Made(L"clip_part4.mp4", 3, 20, false);
    EXPECT_EQ(Tell(PROXY_OUTPUT_REMOVED, folder + L"clip_part4.mp4", 3), TaskFileNews::Ignored);

    DeleteUnfinishedTaskFiles(item);
    EXPECT_FALSE(Exists(folder + L"clip.mp4")) << "a cut output said written whole stayed";
    EXPECT_FALSE(Exists(folder + L"clip_part2.mp4")) << "a piece written on since stayed";
    EXPECT_TRUE(Exists(folder + L"clip_part3.mp4")) << "a whole piece was deleted";
    EXPECT_FALSE(Exists(folder + L"clip_part4.mp4")) << "a cut piece said removed stayed";
}

// The news of a whole file and an end can be forged: the finished task counts
// only when the program, reading the files itself, finds them whole and as
// long as the task. A 4-second clip written "whole" and then cut does not.
TEST_F(TaskOutputFiles, AFinishedTaskCountsOnlyWhenItsFilesPlayWholeAndAsLongAsTheTask)
{
    const std::string bytes = ReadClip(L"h264_aac.mp4");
    const std::wstring output = folder + L"clip.mp4";
    ASSERT_NO_FATAL_FAILURE(MadeOf(L"clip.mp4", 0, bytes));

    CString why;
    ASSERT_TRUE(TaskOutputIsWhole(item, &why)) << std::wstring(why);
    EXPECT_TRUE(TaskOutputPlaysWhole(item, Listed(4.0), &why)) << std::wstring(why);
    EXPECT_TRUE(TaskOutputPlaysWhole(item, Listed(-1), &why)) << std::wstring(why);
    EXPECT_FALSE(TaskOutputPlaysWhole(item, Listed(10.0), &why));
    EXPECT_NE(std::wstring(why).find(L"plays 4."), std::wstring::npos) << std::wstring(why);

    // Cut to half, and told "written whole" at that size.
    HANDLE to = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER half = {};
    half.QuadPart = static_cast<LONGLONG>(bytes.size() / 2);
    SetFilePointerEx(to, half, nullptr, FILE_BEGIN);
    SetEndOfFile(to);
    CloseHandle(to);
    ASSERT_EQ(Tell(PROXY_OUTPUT_WRITTEN, output, 0, Size(output)), TaskFileNews::Noted);
    ASSERT_TRUE(TaskOutputIsWhole(item, &why)) << std::wstring(why);
    EXPECT_FALSE(TaskOutputPlaysWhole(item, Listed(4.0), &why));
    EXPECT_NE(std::wstring(why).find(L"clip.mp4 is not whole"), std::wstring::npos) << std::wstring(why);
}

// An output that lost a stream its source listed is no conversion of it,
// however whole it is and long it plays: the finished task fails, naming the
// stream lost, and its files are removed. What the task was not to make (a
// sound profile's picture) is not missed.
TEST_F(TaskOutputFiles, AFinishedTaskWhoseOutputLostAStreamOfItsSourceFails)
{
    const struct {
        const wchar_t* clip;
        bool picture, sound;  // what the task was to make
        const wchar_t* lost;  // the words of the reason; none: it counts
    } cases[] = {
        {L"h264_aac.mp4", true, true, nullptr},
        {L"videoonly.avi", true, true, L"holds no sound, though its source has one"},
        {L"videoonly.avi", true, false, nullptr},
        {L"tone.wav", true, true, L"holds no picture, though its source has one"},
        {L"tone.wav", false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(apptest::Utf8(c.clip) + (c.picture ? " picture" : "") + (c.sound ? " sound" : ""));
        item.arrTaskFiles.clear();
        DeleteFileW((folder + L"clip.mp4").c_str());
        HandOut();
        ASSERT_NO_FATAL_FAILURE(MadeOf(L"clip.mp4", 0, ReadClip(c.clip)));
        TaskEnd end;
        end.kind = TaskEnd::Finished;
        CopyTaskFiles(item, &end.task);
        end.picture = c.picture;
        end.sound = c.sound;
        DoTaskEnd(end);
        EXPECT_TRUE(end.there) << std::wstring(end.why);
        EXPECT_EQ(end.proven, c.lost == nullptr) << std::wstring(end.why);
        EXPECT_EQ(end.lostStream, c.lost != nullptr);
        if (c.lost != nullptr) {
            EXPECT_EQ(std::wstring(end.why), folder + L"clip.mp4 " + c.lost);
            EXPECT_FALSE(Exists(folder + L"clip.mp4")) << "the output that lost a stream stayed";
        }
    }
}

// A program stream ends on a pack wherever its writing stopped: an output cut
// on one is whole for its container, and only its length tells it. It is
// judged against what the source holds, which the program reads itself; the
// listing's estimate, short by a second or 5 %, would let it pass.
TEST_F(TaskOutputFiles, AnOutputCutOnAPackFallsShortOfWhatItsSourceHolds)
{
    const std::string bytes = ReadClip(L"mpeg2.mpg");
    ASSERT_FALSE(bytes.empty()) << "no clip";
    const TaskSource source = ProgramStreamSource();
    const double read = ReadTaskSources({source}, 4.0);
    EXPECT_NEAR(read, 4.0, 0.1);
    // Not read so: a trimmed source, or one that reads longer than the
    // listing allows (the two readings disagree).
    TaskSource trimmed = source;
    trimmed.bTrimmed = true;
    EXPECT_LT(ReadTaskSources({trimmed}, 4.0), 0);
    EXPECT_LT(ReadTaskSources({source}, 2.0), 0);
    EXPECT_NEAR(ReadTaskSources({source, source}, 8.0), 8.0, 0.2) << "the sources of a combined task add up";

    // The whole clip as the task's output, then cut at the last pack start
    // before three quarters of it, each told "written whole".
    TaskReadings readings = Listed(4.0);
    readings.programSeconds = read;
    readings.pictureSeconds = 0.04;
    for (size_t keep : {bytes.size(), LastPackBefore(bytes, 0.75)}) {
        SCOPED_TRACE(keep);
        ASSERT_NO_FATAL_FAILURE(MadeOf(L"clip.mp4", 0, bytes, keep));
        CString why;
        ASSERT_TRUE(TaskOutputIsWhole(item, &why)) << std::wstring(why);
        EXPECT_EQ(TaskOutputPlaysWhole(item, readings, &why), keep == bytes.size()) << std::wstring(why);
        if (keep != bytes.size()) {
            EXPECT_NE(std::wstring(why).find(L"s, its source holds 4."), std::wstring::npos) << std::wstring(why);
        }
    }
}

// A finished task's output is held to what the task read of its source and
// to what the program reads of it: two readings of one file by one rule. An
// output short of both was cut, and goes; one that plays what either of them
// read is kept, and where the two disagree the log says so.
TEST_F(TaskOutputFiles, AFinishedTasksOutputGoesOnlyWhenItFallsShortOfBothReadings)
{
    const std::string bytes = ReadClip(L"mpeg2.mpg");
    ASSERT_FALSE(bytes.empty()) << "no clip";
    const TaskSource source = ProgramStreamSource();
    const std::wstring output = folder + L"clip.mp4";
    // The program reads 4 s of the source; the output cut on a pack at three
    // quarters of it plays about 3 s.
    const struct {
        const char* name;
        bool cut;
        double taskRead;  // below 0: the task said nothing of it
        bool kept, disagree;
    } cases[] = {
        {"the whole output, the readings alike", false, 4.0, true, false},
        {"a cut output, the readings alike", true, 4.0, false, false},
        {"a cut output, the task said nothing", true, -1, false, false},
        {"a cut output as long as the task read, the program reads more", true, 2.5, true, true},
        {"the whole output, the task read less", false, 2.5, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(output.c_str());
        HandOut();
        ASSERT_NO_FATAL_FAILURE(MadeOf(L"clip.mp4", 0, bytes, c.cut ? LastPackBefore(bytes, 0.75) : bytes.size()));
        TaskEnd end;
        end.kind = TaskEnd::Finished;
        CopyTaskFiles(item, &end.task);
        end.listedSeconds = 4.0;
        end.readSeconds = c.taskRead;
        end.sources = {source};
        end.pictureSeconds = 0.04;
        coretest::LogCapture log;
        DoTaskEnd(end);
        EXPECT_TRUE(end.there) << std::wstring(end.why);
        EXPECT_EQ(c.kept, end.proven) << std::wstring(end.why);
        EXPECT_EQ(c.kept, Exists(output));
        EXPECT_EQ(c.disagree, log.Contains(L"the readings disagree")) << log.Dump();
        if (c.kept && c.cut) {
            EXPECT_TRUE(log.Contains(L"as long as the task's reading: it is kept")) << log.Dump();
        }
    }
}

// A frame stream's source is read whole to count its frames: a later task end
// takes that reading while the source is the same file, as long and as last
// written, and reads it again once it is not.
TEST_F(TaskOutputFiles, ASourceIsReadAgainOnlyOnceItChanged)
{
    // 100 ADTS frames of 400 bytes at 48 kHz: 2.13 s.
    const size_t kFrame = 400;
    std::string frames;
    for (int n = 0; n < 100; ++n) {
        const char header[7] = {
            '\xFF', '\xF1', '\x4C', '\x80', static_cast<char>(kFrame >> 3), static_cast<char>((kFrame & 7) << 5 | 0x1F),
            '\xFC'};
        frames.append(header, sizeof header);
        frames.append(kFrame - sizeof header, '\0');
    }
    const double seconds = 100 * 1024 / 48000.0;
    const std::wstring path = folder + L"source.aac";
    // Writes the frames over the file, its last-written time then `written`
    // where given.
    auto writeSource = [&](const FILETIME* written) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        WriteFile(file, frames.data(), static_cast<DWORD>(frames.size()), &done, nullptr);
        if (written != nullptr)
            SetFileTime(file, nullptr, nullptr, written);
        CloseHandle(file);
    };
    auto writtenAt = [&]() {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    };
    ASSERT_NO_FATAL_FAILURE(writeSource(nullptr));
    TaskSource source;
    source.strPath = path.c_str();
    EXPECT_NEAR(ReadTaskSources({source}, 2.2), seconds, 0.01);

    // A frame's sync damaged, as long and last written as before: the
    // reading taken before stands, the source is not read again.
    const FILETIME first = writtenAt();
    frames[50 * kFrame] = 0;
    ASSERT_NO_FATAL_FAILURE(writeSource(&first));
    EXPECT_NEAR(ReadTaskSources({source}, 2.2), seconds, 0.01) << "an unchanged source was read again";

    // Written since: read again, and found damaged.
    ULARGE_INTEGER later = {};
    later.LowPart = first.dwLowDateTime;
    later.HighPart = first.dwHighDateTime;
    later.QuadPart += 10 * 1000 * 1000;
    const FILETIME laterTime = {later.LowPart, later.HighPart};
    ASSERT_NO_FATAL_FAILURE(writeSource(&laterTime));
    EXPECT_LT(ReadTaskSources({source}, 2.2), 0) << "a changed source was not read again";
}
