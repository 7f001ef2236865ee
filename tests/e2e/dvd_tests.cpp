// DVD runs of the real program: two clips converted with the DVD profile,
// authored into a VIDEO_TS folder and burned by the image recorder; the start
// checks of the writer, the disc and the DVD folder refusing with their
// messages; a close during the start's prompts refused as during a run; a run
// whose item failed and whose burn was cancelled. The DVD
// folders and images are read by lsdvd afterwards (check_dvd_outputs.py).
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace e2e;

namespace {

const DWORD kBoxLimitMs = 60000;
const int kStart = 1031;
// The output settings button, and the DVD folder of its dialog.
const int kOutputSettings = 1043, kDvdFolderEdit = 1126;
const int kProgressCancel = 1064;

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DvdRun : public ProgramTest {
protected:
    // A program folder with the DVD profile, "Burn To DVD" and the target
    // disc set in its settings, and the image recorder's disc described.
    void StartProgram(const wchar_t* name, int discType, const std::string& recorder)
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name,
                                               L"MultiTask=2\r\nProfiles Index=10\r\nBurn To DVD=1\r\n"
                                               L"DVD Disc Type=" +
                                                   std::to_wstring(discType) + L"\r\n"));
        dvd = output + L"DVD\\";
        ASSERT_NO_FATAL_FAILURE(Recorder(recorder));
        LaunchProgram();
    }

    // The recorder reads its settings at every call: a new disc for the next Start.
    void Recorder(const std::string& lines)
    {
        std::wstring text = L"[Recorder]\r\n" + std::wstring(lines.begin(), lines.end());
        ASSERT_TRUE(WriteTextFile(folder + L"ImageRecorder.ini", text, false));
    }

    // A DVD file of an earlier run, in the DVD folder.
    void MakeOldDvdFile()
    {
        CreateDirectoryW(dvd.c_str(), nullptr);
        CreateDirectoryW((dvd + L"VIDEO_TS").c_str(), nullptr);
        ASSERT_TRUE(WriteTextFile(dvd + L"VIDEO_TS\\VTS_03_2.VOB", L"old", false));
    }

    // A run's end: the DVD folder is made, the image only when `burned`, the
    // controls are given back; the folder and the image are listed for lsdvd
    // to read afterwards, with the lengths of their titles.
    void ExpectDvdMade(const std::wstring& seconds, bool burned)
    {
        const std::wstring image = folder + L"burn\\disc.iso";
        EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VIDEO_TS.IFO"));
        if (burned) {
            EXPECT_TRUE(Exists(image)) << "no image";
        } else {
            EXPECT_FALSE(Exists(image)) << "a cancelled burn left an image";
        }
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
        const std::wstring list = L"folder|" + dvd + L"|" + seconds + L"\n" +
                                  (burned ? L"image|" + image + L"|" + seconds : L"noimage|" + image + L"|") + L"\n";
        EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt", list, false));
    }

    // A message box of the program: a dialog with the box's text control and
    // none of the progress window's buttons.
    HWND FindBox()
    {
        for (HWND h : TopLevelWindows(app.Id()))
            if (h != main && ClassName(h) == L"#32770" && GetDlgItem(h, 0xFFFF) != nullptr &&
                GetDlgItem(h, kProgressCancel) == nullptr && !MessageBoxText(h).empty())
                return h;
        return nullptr;
    }

    // The program's progress window with the title, or NULL.
    HWND FindProgress(const std::wstring& title)
    {
        for (HWND h : TopLevelWindows(app.Id()))
            if (GetDlgItem(h, kProgressCancel) != nullptr && WindowText(h) == title)
                return h;
        return nullptr;
    }

    // The text of the box that ends the run, empty when the run stopped
    // progressing before it came; the box is answered with OK.
    std::wstring AnswerRunEnd(const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = nullptr;
        WaitForRun([&] {
            if (whileWaiting)
                whileWaiting();
            return (box = FindBox()) != nullptr;
        });
        return box != nullptr ? AnswerBox(box, IDOK) : L"";
    }

    // The text of the next box within the limit (empty when none came); the
    // box is answered with `button`.
    std::wstring Answer(int button, DWORD limitMs = kBoxLimitMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = WaitWindow([&] { return FindBox(); }, limitMs, whileWaiting);
        return box != nullptr ? AnswerBox(box, button) : L"";
    }

    // A refused Start leaves the list as it was and the controls usable.
    void ExpectNoRun(int rows)
    {
        EXPECT_EQ(Answer(IDOK, 1500), L"") << "a further message";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(StatusOf(main, row), L"Ready") << row;
    }

    std::wstring dvd;
};

}  // namespace

TEST_F(DvdRun, TwoClipsAreAuthoredAndBurnedAfterTheOldDiscAndFilesAreCleared)
{
    // A rewritable disc with data, and DVD files of an earlier run.
    StartProgram(L"dvd_burn", 0, "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=104857600\r\nPaceKBPerSec=1000\r\n");
    MakeOldDvdFile();
    DropAndWait({ClipsFolder() + L"clip_one.mp4", ClipsFolder() + L"clip_two.avi"});
    std::wstring outputs[2] = {output + CellText(main, 3, 0), output + CellText(main, 3, 1)};
    PostCommand(main, kStart);

    EXPECT_EQ(Answer(IDYES),
              L"The disc in the drive is rewritable, but it is not blank.\n"
              L"The disc will be erased first, and all data on it will be lost. Do you want to continue?");
    EXPECT_EQ(Answer(IDOK), L"This folder holds VOB or IFO files: " + dvd + L"VIDEO_TS\\\nThey will all be deleted.");
    // A picture of the burning window when the poll catches it; whether each
    // window was shown is read from the program's log, which no poll can miss.
    bool shot = false;
    auto watch = [&] {
        HWND burning = shot ? nullptr : FindProgress(L"Burning the disc...");
        if (burning != nullptr)
            shot = SaveScreenshot(burning, ShotFolder() + L"dvd_burn_progress.png") || true;
    };
    std::wstring result = AnswerRunEnd(watch);
    EndFolderWindows(app.Id());
    EXPECT_EQ(result, L"Mission accomplished!\nBurn successful");
    const std::string log = ProgramLog(folder);
    const size_t authoring = log.find("[progress] DVD authoring");
    const size_t burning = log.find("[progress] Burning the disc...");
    EXPECT_NE(authoring, std::string::npos) << "no authoring window";
    EXPECT_NE(burning, std::string::npos) << "no burning window";
    EXPECT_LT(authoring, burning);

    for (int row = 0; row < 2; ++row) {
        ExpectStatus(row, L"Completed");
        EXPECT_FALSE(Exists(outputs[row])) << "converted file left: " << Narrow(outputs[row]);
    }
    EXPECT_FALSE(Exists(dvd + L"VIDEO_TS\\VTS_03_2.VOB")) << "the old file was not deleted";
    // The clips last 2 and 3 seconds.
    ExpectDvdMade(L"2,3", true);
    CloseProgram();
}

TEST_F(DvdRun, ClosingWhileTheStartAsksIsRefusedAndTheRunGoesOn)
{
    StartProgram(L"dvd_close", 0, "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=104857600\r\n");
    MakeOldDvdFile();
    DropAndWait({ClipsFolder() + L"clip_one.mp4"});
    PostCommand(main, kStart);
    EXPECT_NE(Answer(IDYES), L"");
    // The old disc files are deleted once this box is answered: the close
    // comes while it is up, and the box's own loop hands it to the window.
    HWND deleteBox = WaitWindow([&] { return FindBox(); }, kBoxLimitMs);
    ASSERT_NE(deleteBox, nullptr) << ProgramState();
    ASSERT_NE(MessageBoxText(deleteBox).find(L"This folder holds VOB or IFO files:"), std::wstring::npos);
    // Start shows it is under way while it asks: the controls are disabled,
    // and Start itself, in the run's Stop look.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, 1001)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, kStart)));
    EXPECT_EQ(TooltipText(app.Id(), GetDlgItem(main, kStart)), L"Stop");
    SaveScreenshot(main, ShotFolder() + L"dvd_start_under_way.png");
    PostMessageW(main, WM_CLOSE, 0, 0);
    HWND refusal = WaitWindow(
        [&] {
            for (HWND h : TopLevelWindows(app.Id()))
                if (h != deleteBox && MessageBoxText(h) == L"Please stop the conversion first.")
                    return h;
            return static_cast<HWND>(nullptr);
        },
        kBoxLimitMs);
    ASSERT_NE(refusal, nullptr) << "the close was not refused; " << ProgramState();
    AnswerBox(refusal, IDOK);
    AnswerBox(deleteBox, IDOK);

    std::wstring result = AnswerRunEnd();
    EndFolderWindows(app.Id());
    EXPECT_EQ(result, L"Mission accomplished!\nBurn successful");
    ExpectStatus(0, L"Completed");
    ExpectDvdMade(L"2", true);
    CloseProgram();
}

TEST_F(DvdRun, StartChecksRefuseWithTheirMessages)
{
    // The target is a DVD-9 disc.
    StartProgram(L"dvd_checks", 1, "Present=0\r\n");
    DropAndWait({ClipsFolder() + L"clip_one.mp4", ClipsFolder() + L"clip_two.avi"});

    struct Case {
        const char* name;
        const char* recorder;
        int button;
        const wchar_t* text;
    } cases[] = {
        {"no writer", "Present=0\r\n", IDOK, L"No DVD writer was found, so no DVD can be burned."},
        {"no disc", "Medium=none\r\n", IDOK, L"There is no disc in the drive. Please insert a writable DVD."},
        {"write-once disc with data", "Medium=DVD+R\r\nStatus=2\r\nUsedBytes=1000000000\r\n", IDOK,
         L"The disc in the drive is writable, but it is neither blank nor erasable.\n"
         L"Please insert a blank writable DVD."},
        {"rewritable disc with data, not erased", "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\n", IDNO,
         L"The disc in the drive is rewritable, but it is not blank.\n"
         L"The disc will be erased first, and all data on it will be lost. Do you want to continue?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder(c.recorder);
        PostCommand(main, kStart);
        EXPECT_EQ(Answer(c.button), c.text);
        ExpectNoRun(2);
    }

    // Erasing is agreed to, but a DVD-9 target needs a dual-layer disc.
    Recorder("Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\n");
    PostCommand(main, kStart);
    EXPECT_NE(Answer(IDYES), L"");
    EXPECT_EQ(Answer(IDOK), L"A writable dual-layer DVD (DVD-9) is needed, and the disc in the drive is not one.");
    ExpectNoRun(2);

    // The converted titles would not fit on the disc.
    Recorder("Medium=DVD+R DL\r\nCapacityBytes=1048576\r\n");
    PostCommand(main, kStart);
    std::wstring text = Answer(IDOK);
    EXPECT_EQ(text.rfind(L"The disc in the drive holds 1 MB, less than the DVD files need: ", 0), 0u) << Narrow(text);
    EXPECT_NE(text.find(L" MB.\nSo the DVD cannot be burned. Please remove some files from the DVD."),
              std::wstring::npos)
        << Narrow(text);
    ExpectNoRun(2);

    // DVD files in the folder, kept when the user cancels.
    Recorder("Medium=DVD+R DL\r\n");
    MakeOldDvdFile();
    PostCommand(main, kStart);
    EXPECT_EQ(Answer(IDCANCEL),
              L"This folder holds VOB or IFO files: " + dvd + L"VIDEO_TS\\\nThey will all be deleted.");
    ExpectNoRun(2);
    EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VTS_03_2.VOB"));
    CloseProgram();
}

// A DVD folder chosen in the output settings that the program cannot write
// in: Start refuses it before any encoder runs, rather than authoring into it
// after the conversion.
TEST_F(DvdRun, ADvdFolderTheProgramCannotWriteInIsRefusedAtStart)
{
    const std::wstring unwritable = WinePath(E2E_UNWRITABLE_DIR) + L"\\";
    HANDLE probe = CreateFileW((unwritable + L"probe.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << Narrow(unwritable) << " was not made unwritable";

    StartProgram(L"dvd_unwritable", 0, "Medium=DVD+R\r\n");
    DropAndWait({ClipsFolder() + L"clip_one.mp4"});
    PostCommand(main, kOutputSettings);
    HWND dialog = WaitWindow([&] { return FindDialogWith(app.Id(), main, kDvdFolderEdit); }, kBoxLimitMs);
    ASSERT_NE(dialog, nullptr) << "no output settings; " << ProgramState();
    // The dialog reads the disc as it opens: its speeds are listed once it has.
    ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessageW(dialog, 1020, CB_GETCOUNT, 0, 0) > 0; }, kBoxLimitMs));
    SetDlgItemTextW(dialog, kDvdFolderEdit, unwritable.c_str());
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kBoxLimitMs)) << "the settings stayed open";

    PostCommand(main, kStart);
    EXPECT_EQ(Answer(IDOK), unwritable + L" cannot be written to!");
    ExpectNoRun(1);
    size_t encoders = 0;
    EXPECT_TRUE(WaitFor([&] { return (encoders = RunningChildren(app.Id(), L"EncoderProxy.exe")) == 0; }, 10000))
        << encoders << " encoder processes run";
    CloseProgram();
}

TEST_F(DvdRun, AFailedItemIsLeftOutAndACancelledBurnIsNeverASuccess)
{
    // The burn waits at 20 % until it is cancelled.
    StartProgram(L"dvd_cancel", 0, "Medium=DVD+RW\r\nHoldAtPercent=20\r\nHoldMaxMs=120000\r\n");
    std::wstring gone = folder + L"gone.avi";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + L"clip_two.avi").c_str(), gone.c_str(), FALSE));
    DropAndWait({ClipsFolder() + L"clip_one.mp4", gone});
    // The second item's source disappears before its conversion.
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    PostCommand(main, kStart);

    HWND progress = nullptr;
    WaitForRun([&] {
        HWND h = FindProgress(L"Burning the disc...");
        progress = h != nullptr && IsWindowEnabled(GetDlgItem(h, kProgressCancel)) ? h : nullptr;
        return progress != nullptr;
    });
    ASSERT_NE(progress, nullptr) << "no burn progress window";
    PressButton(progress, kProgressCancel);
    EXPECT_EQ(Answer(IDYES), L"Do you really want to cancel burning?");

    std::wstring result = AnswerRunEnd();
    EndFolderWindows(app.Id());
    // The failed item comes first, with its reason; then what became of the DVD.
    EXPECT_EQ(result.rfind(L"1 of 2 items failed:\ngone.avi: the source is no longer there", 0), 0u) << Narrow(result);
    const std::wstring end = L"\n\nBurn cancelled\nThe DVD holds 1 of 2 items.";
    EXPECT_EQ(result.size() > end.size() ? result.substr(result.size() - end.size()) : result, end) << Narrow(result);
    ExpectStatus(0, L"Completed");
    ExpectStatus(1, L"Failed");
    ExpectDvdMade(L"2", false);
    CloseProgram();
}

TEST_F(DvdRun, ABurnerThatCannotStartLeavesNoWriter)
{
    StartProgram(L"dvd_noburner", 0, "FailCall=Initialize\r\n");
    // Told once, from the burner's start-up thread.
    EXPECT_EQ(Answer(IDOK), L"The burning library could not be started.");
    DropAndWait({ClipsFolder() + L"clip_one.mp4"});
    // A later disc makes no difference: the library never started.
    Recorder("Medium=DVD+RW\r\n");
    PostCommand(main, kStart);
    EXPECT_EQ(Answer(IDOK), L"No DVD writer was found, so no DVD can be burned.");
    ExpectNoRun(1);
    CloseProgram();
}
