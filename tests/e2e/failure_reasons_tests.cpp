// Runs of the real program that fail, or were refused, for a reason the
// program knows, and what it says: an output disk that fills up during a
// conversion, a disc image that fills its disk during a burn. And paths it
// used to refuse though they work: an output folder close to the longest
// path, a source path past MAX_PATH written with a doubled separator.
// The small disk is a tmpfs that full_disk.sh mounts around these tests;
// where none can be mounted, the tests that need it skip.
#include "tests/e2e/RunFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;
using namespace e2e::run;

namespace {

class FailureReasons : public Run {
protected:
    // The small disk's folder (with a backslash), emptied; empty when there is
    // no small disk here.
    std::wstring SmallDisk()
    {
        const std::wstring disk = WinePath(E2E_FULL_DISK_DIR) + L"\\";
        if (GetFileAttributesW((disk + L"NO_SMALL_DISK").c_str()) != INVALID_FILE_ATTRIBUTES)
            return std::wstring();
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((disk + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((disk + found.cFileName).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        return disk;
    }
};

// A path as the file functions take it past MAX_PATH.
std::wstring LongForm(const std::wstring& path)
{
    return path.size() < MAX_PATH ? path : L"\\\\?\\" + path;
}

}  // namespace

// The output disk fills up midway: the item fails, and the log and the end of
// the run say the disk is full rather than what the C runtime made of it
// ("Invalid argument").
TEST_F(FailureReasons, AConversionOntoAFullDiskSaysTheDiskIsFull)
{
    const std::wstring disk = SmallDisk();
    if (disk.empty())
        GTEST_SKIP() << "no small disk could be mounted here (full_disk.sh)";
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"reasons_full_disk"));
    ASSERT_TRUE(WriteTextFile(
        folder + L"Settings.ini",
        L"[General Setting]\r\nOutput Folder=" + disk + L"\r\n[Output Setting]\r\nMultiTask=1\r\n", true));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    sources = {kBusyA};
    DropAndWait({ClipsFolder() + kBusyA.name});
    Click(main, 1031);
    const std::wstring end = AnswerEndOfRun(kRunLimitMs);
    EXPECT_NE(end, L"") << "the run did not end; " << ProgramState();
    EXPECT_EQ(end.rfind(L"1 of 1 items failed:\nbusy_a.mp4: ", 0), 0u) << Narrow(end);
    EXPECT_NE(end.find(L"the disk is full"), std::wstring::npos) << Narrow(end);
    ExpectStatus(0, L"Failed");
    CloseProgram();
    const std::string log = LogText();
    EXPECT_NE(log.find("the disk is full"), std::string::npos) << "the log does not say why: " << ProgramState();
    EXPECT_EQ(log.find("Invalid argument"), std::string::npos);
}

// The burner's disc image fills its disk: the end of the run says why the
// burn failed, not only that it did.
TEST_F(FailureReasons, ABurnOntoAFullDiskSaysWhyItFailed)
{
    const std::wstring disk = SmallDisk();
    if (disk.empty())
        GTEST_SKIP() << "no small disk could be mounted here (full_disk.sh)";
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"reasons_full_image",
                                           L"MultiTask=1\r\nProfiles Index=10\r\nBurn To DVD=1\r\n"
                                           L"DVD Disc Type=0\r\n"));
    ASSERT_TRUE(
        WriteTextFile(folder + L"ImageRecorder.ini", L"[Recorder]\r\nImagePath=" + disk + L"disc.iso\r\n", false));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    DropAndWait({ClipsFolder() + kShortB.name});
    Click(main, 1031);
    const std::wstring end = AnswerEndOfRun(kRunLimitMs);
    EndFolderWindows(app.Id());
    EXPECT_EQ(end.rfind(L"Burn failed: ", 0), 0u) << Narrow(end);
    EXPECT_NE(end.find(L"disc.iso"), std::wstring::npos) << Narrow(end);
    CloseProgram();
}

// An output folder a few characters short of the longest path holds a short
// output name; a source past MAX_PATH typed with a doubled separator is the
// same file as its tidy path. Both convert.
TEST_F(FailureReasons, AnOutputFolderNearTheLongestPathAndAnUntidyLongSourceConvert)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"reasons_long_paths"));
    std::wstring longOutput = output + L"o";
    longOutput += std::wstring(240 - longOutput.size() - 1, L'o') + L"\\";
    ASSERT_EQ(longOutput.size(), 240u);
    ASSERT_TRUE(CreateDirectoryW(longOutput.c_str(), nullptr)) << Narrow(longOutput);
    ASSERT_TRUE(WriteTextFile(
        folder + L"Settings.ini",
        L"[General Setting]\r\nOutput Folder=" + longOutput + L"\r\n[Output Setting]\r\nMultiTask=1\r\n", true));

    std::wstring deep = folder + L"deep\\";
    CreateDirectoryW(deep.c_str(), nullptr);
    for (wchar_t letter : {L'a', L'b', L'c', L'd'}) {
        deep += std::wstring(60, letter) + L"\\";
        CreateDirectoryW(LongForm(deep).c_str(), nullptr);
    }
    ASSERT_TRUE(CopyFileW((ClipsFolder() + kShortB.name).c_str(), LongForm(deep + L"s.mp4").c_str(), FALSE));
    const std::wstring untidy = deep + L"\\s.mp4";
    ASSERT_GT(untidy.size(), static_cast<size_t>(MAX_PATH));

    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    DropAndWait({untidy});
    const std::wstring converted = longOutput + CellText(main, 3, 0);
    ASSERT_LT(converted.size(), static_cast<size_t>(MAX_PATH)) << Narrow(converted);
    Click(main, 1031);
    EXPECT_EQ(AnswerEndOfRun(kRunLimitMs), L"Mission accomplished!") << ProgramState();
    EndFolderWindows(app.Id());
    ExpectStatus(0, L"Completed");
    EXPECT_GT(FileSize(converted), 0) << Narrow(converted);
    CloseProgram();
}
