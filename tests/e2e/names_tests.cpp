// Files named outside the system's code page (Japanese, Cyrillic, an emoji, one
// in a Cyrillic folder) and one whose path is longer than MAX_PATH (in deep
// folders), converted by the real program and its encoder process
// with an MP4 profile and with the DVD profile; and a DVD run that holds a
// sound-only item among good ones, made without it and naming it at its end. Output names that clash: two sources whose names
// differ only in case, names taken by files before Start and during the run,
// and an output folder kept without its last backslash. The outputs are read
// by ffprobe and lsdvd afterwards (check_convert_outputs.py, check_dvd_outputs.py).
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

const int kStart = 1031;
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

// The text of a small file, empty when it cannot be read.
std::string FileText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char text[256] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    return std::string(text, read);
}

// The 1080p H.264 profile with one thread a task: a small clip takes some
// seconds, long enough to act while it converts.
const wchar_t kSlowTask[] = L"Profiles Index=33\r\nMultiThread=1\r\nMultiTask=1\r\n";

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

    // Two sources whose names differ only in case: A\Clip.mp4 of 2 s and B\clip.mp4 of 3 s.
    std::vector<std::wstring> MakeCaseCopies()
    {
        const std::wstring names = folder + L"names\\";
        std::vector<std::wstring> paths;
        const struct {
            const wchar_t *sub, *name, *clip;
        } copies[] = {{L"A", L"Clip.mp4", L"clip_one.mp4"}, {L"B", L"clip.mp4", L"short_a.mp4"}};
        CreateDirectoryW(names.c_str(), nullptr);
        for (const auto& copy : copies) {
            CreateDirectoryW((names + copy.sub).c_str(), nullptr);
            const std::wstring path = names + copy.sub + L"\\" + copy.name;
            EXPECT_TRUE(CopyFileW((ClipsFolder() + copy.clip).c_str(), path.c_str(), FALSE)) << Narrow(path);
            paths.push_back(path);
        }
        return paths;
    }

    // Starts the run and answers the box that ends it.
    // Starts a run and answers the box at its end: its text. With `shot`,
    // the box is saved first under that name in the screenshot folder.
    std::wstring RunToEnd(const wchar_t* shot = nullptr)
    {
        PostCommand(main, kStart);
        HWND box = nullptr;
        WaitForRun([&] { return (box = FindMessageBox(app.Id())) != nullptr; });
        if (box != nullptr && shot != nullptr)
            SaveScreenshot(box, ShotFolder() + shot);
        const std::wstring text = box != nullptr ? AnswerBox(box, IDOK) : L"";
        EndFolderWindows(app.Id(), 3000);
        return text;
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

// A sound-only item cannot be a DVD title: the run leaves it out, as every
// video profile does, makes the DVD of the others and names it in the box
// at its end, in the program's language; its row keeps saying why.
TEST_F(Names, ADvdRunLeavesASoundOnlyItemOutAndItsEndNamesIt)
{
    StartProgram(L"names_sound", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kDvdProfile) + L"\r\n");
    ASSERT_NO_FATAL_FAILURE(
        DropAndWait({ClipsFolder() + L"clip_one.mp4", ClipsFolder() + L"sound.mp3", ClipsFolder() + L"clip_two.avi"}));
    EXPECT_EQ(RunToEnd(L"dvd_left_out_english.png"),
              L"Mission accomplished!\nThese items have no picture and were left out of the DVD:\nsound.mp3")
        << ProgramState();
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Sound profiles only");
    ExpectStatus(2, L"Completed");
    const std::wstring dvd = output + L"DVD\\";
    EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt", L"folder|" + dvd + L"|2,3\n", false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());

    StartProgram(L"names_sound_deutsch", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kDvdProfile) +
                                             L"\r\n[MultiLanguage]\r\nMultiLanguage=Deutsch.ini\r\n");
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"sound.mp3", ClipsFolder() + L"clip_one.mp4"}));
    EXPECT_EQ(RunToEnd(L"dvd_left_out_deutsch.png"),
              L"Auftrag erledigt!\nDiese Eintr\u00e4ge haben kein Bild und wurden nicht auf die DVD "
              L"\u00fcbernommen:\nsound.mp3")
        << ProgramState();
    ExpectStatus(0, L"Nur mit Audioprofil");
    ExpectStatus(1, L"Fertig");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The file system takes Clip.mp4 and clip.mp4 for one name: the second
// source's output takes the next one, and both files are there, each of its
// own source's length.
TEST_F(Names, SourcesWhoseNamesDifferOnlyInCaseWriteAFileEach)
{
    StartProgram(L"names_case_mp4", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kSquareMp4Profile) + L"\r\n");
    ASSERT_NO_FATAL_FAILURE(DropAndWait(MakeCaseCopies()));
    EXPECT_EQ(CellText(main, 3, 0), L"Clip.mp4");
    EXPECT_EQ(CellText(main, 3, 1), L"clip (2).mp4");

    EXPECT_EQ(RunToEnd(), L"Mission accomplished!") << ProgramState();
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Completed");
    EXPECT_EQ(FilesIn(output).size(), 2u);
    EXPECT_TRUE(Exists(output + L"Clip.mp4"));
    EXPECT_TRUE(Exists(output + L"clip (2).mp4"));
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt", output + L"Clip.mp4|2\n" + output + L"clip (2).mp4|3\n", false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The same two on a DVD: two titles, one of each.
TEST_F(Names, SourcesWhoseNamesDifferOnlyInCaseAreTwoTitlesOfADvd)
{
    StartProgram(L"names_case_dvd", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kDvdProfile) + L"\r\n");
    ASSERT_NO_FATAL_FAILURE(DropAndWait(MakeCaseCopies()));
    EXPECT_EQ(RunToEnd(), L"Mission accomplished!") << ProgramState();
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Completed");
    const std::wstring dvd = output + L"DVD\\";
    EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VIDEO_TS.IFO"));
    EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt", L"folder|" + dvd + L"|2,3\n", false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// A taken name: an earlier result's is seen when the file is added, and a
// file the user saves under a coming item's name while the run goes on is
// seen when that item's task is handed out. Both are kept; the items write
// under the next free name, which keeps the whole base (busy_a (2).mp4, never
// a name with the base's own number counted on).
TEST_F(Names, AFileUnderAnOutputsNameIsKeptAndTheItemWritesTheNextFreeName)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"names_taken", kSlowTask));
    ASSERT_TRUE(WriteTextFile(output + L"busy_a.mp4", L"an earlier result", false));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"busy_a.mp4", ClipsFolder() + L"short_a.mp4"}));
    EXPECT_EQ(CellText(main, 3, 0), L"busy_a (2).mp4");
    EXPECT_EQ(CellText(main, 3, 1), L"short_a.mp4");

    PostCommand(main, kStart);
    ASSERT_TRUE(WaitForRun([&] { return StatusOf(main, 0).find(L"Converting") != std::wstring::npos; }))
        << Narrow(StatusOf(main, 0));
    ASSERT_EQ(StatusOf(main, 1), L"Ready") << "the second task began before the file was saved";
    ASSERT_TRUE(WriteTextFile(output + L"short_a.mp4", L"saved by the user meanwhile", false));
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!") << ProgramState();
    EndFolderWindows(app.Id(), 3000);
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Completed");
    EXPECT_EQ(CellText(main, 3, 1), L"short_a (2).mp4");
    EXPECT_EQ(FileText(output + L"busy_a.mp4"), "an earlier result");
    EXPECT_EQ(FileText(output + L"short_a.mp4"), "saved by the user meanwhile");

    // Converted again: each item goes on along its own row of names.
    PostCommand(main, kStart);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!") << ProgramState();
    EndFolderWindows(app.Id(), 3000);
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Completed");
    EXPECT_EQ(CellText(main, 3, 0), L"busy_a (3).mp4");
    EXPECT_EQ(CellText(main, 3, 1), L"short_a (3).mp4");
    EXPECT_EQ(FilesIn(output).size(), 6u);
    EXPECT_TRUE(WriteTextFile(folder + L"outputs.txt",
                              output + L"busy_a (2).mp4|6\n" + output + L"short_a (2).mp4|3\n" + output +
                                  L"busy_a (3).mp4|6\n" + output + L"short_a (3).mp4|3\n",
                              false));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// An output folder kept without its last backslash (an older or hand-edited
// settings file): the outputs go into the folder, not beside it.
TEST_F(Names, AnOutputFolderWithoutItsLastBackslashHoldsTheOutputs)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"names_folder"));
    const std::wstring bare = output.substr(0, output.size() - 1);
    ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                              L"[General Setting]\r\nOutput Folder=" + bare +
                                  L"\r\n[Output Setting]\r\nProfiles Index=" + std::to_wstring(kSquareMp4Profile) +
                                  L"\r\n",
                              true));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"clip_one.mp4"}));
    EXPECT_EQ(CellText(main, 3, 0), L"clip_one.mp4");
    EXPECT_EQ(RunToEnd(), L"Mission accomplished!") << ProgramState();
    ExpectStatus(0, L"Completed");
    EXPECT_TRUE(Exists(output + L"clip_one.mp4"));
    EXPECT_FALSE(Exists(bare + L"clip_one.mp4")) << "the output was written beside the folder";
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    EXPECT_EQ(SettingsValue(L"General Setting", L"Output Folder"), output);
}
