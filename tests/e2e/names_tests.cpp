// Files named outside the system's code page (Japanese, Cyrillic, an emoji, one
// in a Cyrillic folder) and one whose path is longer than MAX_PATH (in deep
// folders), converted by the real program and its encoder process
// with an MP4 profile and with the DVD profile; and a DVD run that holds a
// sound-only item among good ones, refused at Start with one message naming
// it, then made without it. The outputs are read by ffprobe and lsdvd
// afterwards (check_convert_outputs.py, check_dvd_outputs.py).
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

const DWORD kBoxLimitMs = 60000;
const int kStart = 1031;
const int kDeleteItem = 1002;
const int kSquareMp4Profile = 32;
const int kDvdProfile = 10;

struct NamedClip {
    std::wstring name;    // relative to the names folder, in folders of its own
    const wchar_t* clip;  // the test clip it is a copy of
    const wchar_t* seconds;
};

const NamedClip kNamed[] = {
    {L"\u65e5\u672c\u8a9e\u306e\u52d5\u753b.mp4", L"clip_one.mp4", L"2"},
    {L"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440.avi", L"clip_two.avi", L"3"},
    {L"party \U0001F389 clip.mp4", L"clip_one.mp4", L"2"},
    {L"\u0412\u0438\u0434\u0435\u043e\\\u043a\u043b\u0438\u043f.mp4", L"clip_one.mp4", L"2"},
    {L"deep\\" + std::wstring(60, L'a') + L"\\" + std::wstring(60, L'b') + L"\\" + std::wstring(60, L'c') + L"\\" +
         std::wstring(60, L'd') + L"\\holiday clip.mp4",
     L"clip_two.avi", L"3"},
};

// A path as the file functions take it past MAX_PATH.
std::wstring LongForm(const std::wstring& path)
{
    return path.size() < MAX_PATH ? path : L"\\\\?\\" + path;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(LongForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Names : public ProgramTest {
protected:
    // The clips under their foreign names and in their folders, in a folder
    // of the program's.
    std::vector<std::wstring> MakeNamedCopies()
    {
        const std::wstring names = folder + L"names\\";
        CreateDirectoryW(names.c_str(), nullptr);
        std::vector<std::wstring> paths;
        for (const NamedClip& named : kNamed) {
            for (size_t slash = named.name.find(L'\\'); slash != std::wstring::npos;
                 slash = named.name.find(L'\\', slash + 1))
                CreateDirectoryW(LongForm(names + named.name.substr(0, slash)).c_str(), nullptr);
            const std::wstring path = names + named.name;
            EXPECT_TRUE(CopyFileW((ClipsFolder() + named.clip).c_str(), LongForm(path).c_str(), FALSE)) << Narrow(path);
            paths.push_back(path);
        }
        return paths;
    }

    // Starts the run and answers the box that ends it.
    std::wstring RunToEnd()
    {
        PostCommand(main, kStart);
        std::wstring box = AnswerEndOfRun();
        EndFolderWindows(app.Id(), 3000);
        return box;
    }

    // No alias of a source is left in the program's temp folder.
    void ExpectTempFolderClear()
    {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"temp\\encoder_input_*").c_str(), &found);
        EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "left in the temp folder: " << Narrow(found.cFileName);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
    }
};

}  // namespace

TEST_F(Names, FilesNamedOutsideTheCodePageConvertWithAnMp4ProfileUnderTheirOwnNames)
{
    StartProgram(L"names_mp4", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kSquareMp4Profile) + L"\r\n");
    const std::vector<std::wstring> paths = MakeNamedCopies();
    ASSERT_NO_FATAL_FAILURE(DropAndWait(paths));
    std::vector<std::wstring> outputs;
    for (size_t row = 0; row < paths.size(); ++row)
        outputs.push_back(output + CellText(main, 3, static_cast<int>(row)));

    EXPECT_EQ(RunToEnd(), L"Mission accomplished!") << ProgramState();
    std::wstring list;
    for (size_t row = 0; row < paths.size(); ++row) {
        ExpectStatus(static_cast<int>(row), L"Completed");
        // The output is named after the source, whole.
        const size_t slash = kNamed[row].name.rfind(L'\\');
        const std::wstring stem = kNamed[row].name.substr(slash == std::wstring::npos ? 0 : slash + 1);
        EXPECT_EQ(outputs[row].find(stem.substr(0, stem.rfind(L'.'))), output.size()) << Narrow(outputs[row]);
        EXPECT_TRUE(Exists(outputs[row])) << Narrow(outputs[row]);
        EXPECT_TRUE(Exists(paths[row])) << "the source is kept: " << Narrow(paths[row]);
        list += outputs[row] + L"|" + kNamed[row].seconds + L"\n";
    }
    ExpectTempFolderClear();
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt", list, false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(Names, FilesNamedOutsideTheCodePageBecomeTheTitlesOfADvd)
{
    StartProgram(L"names_dvd", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kDvdProfile) + L"\r\n");
    const std::vector<std::wstring> paths = MakeNamedCopies();
    ASSERT_NO_FATAL_FAILURE(DropAndWait(paths));

    EXPECT_EQ(RunToEnd(), L"Mission accomplished!") << ProgramState();
    std::wstring seconds;
    for (size_t row = 0; row < paths.size(); ++row) {
        ExpectStatus(static_cast<int>(row), L"Completed");
        seconds += (row > 0 ? L"," : L"") + std::wstring(kNamed[row].seconds);
    }
    ExpectTempFolderClear();
    const std::wstring dvd = output + L"DVD\\";
    EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VIDEO_TS.IFO"));
    EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt", L"folder|" + dvd + L"|" + seconds + L"\n", false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// A sound-only item cannot be a DVD title: Start is refused, as for the
// other things a DVD cannot hold, with one message naming it, and nothing
// is converted; without it the others make the DVD.
TEST_F(Names, ADvdRunWithASoundOnlyItemIsRefusedNamingItAndTheOthersMakeTheDvdWithoutIt)
{
    StartProgram(L"names_sound", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kDvdProfile) + L"\r\n");
    ASSERT_NO_FATAL_FAILURE(
        DropAndWait({ClipsFolder() + L"clip_one.mp4", ClipsFolder() + L"sound.mp3", ClipsFolder() + L"clip_two.avi"}));

    PostCommand(main, kStart);
    EXPECT_EQ(AnswerMessageBox(app.Id(), kBoxLimitMs),
              L"These items have no picture and cannot go onto a DVD:\nsound.mp3\n"
              L"Please remove some files and try again.");
    EXPECT_EQ(AnswerMessageBox(app.Id(), 1500), L"") << "a further message";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(StatusOf(main, row), L"Ready") << row;
    EXPECT_FALSE(Exists(output + L"DVD\\VIDEO_TS\\VIDEO_TS.IFO"));

    ClickRow(main, 1);
    SendCommand(main, kDeleteItem);
    ASSERT_EQ(RowCount(main), 2);
    EXPECT_EQ(RunToEnd(), L"Mission accomplished!") << ProgramState();
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Completed");
    const std::wstring dvd = output + L"DVD\\";
    EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt", L"folder|" + dvd + L"|2,3\n", false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}
