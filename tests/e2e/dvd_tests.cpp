// DVD runs of the real program: two clips converted with the DVD profile,
// authored into a VIDEO_TS folder and burned by the image recorder; the start
// checks of the writer, the disc and the DVD folder refusing with their
// messages; a run whose item failed and whose burn was cancelled. The DVD
// folders and images are read by lsdvd afterwards (check_dvd_outputs.py).
#include "tests/e2e/E2eDriver.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <functional>
#include <string>

using namespace e2e;

namespace {

const DWORD kStartLimitMs = 30000;
const DWORD kAddLimitMs = 90000;
const DWORD kRunLimitMs = 300000;
const DWORD kBoxLimitMs = 60000;
const int kStart = 1031;
const int kProgressCancel = 1064;

std::wstring ClipsFolder()
{
    std::wstring folder = WinePath(E2E_CLIPS_DIR);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFile(const std::wstring& path, const char* content)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
    CloseHandle(h);
}

std::wstring StatusOf(HWND main, int row)
{
    std::wstring cell = CellText(main, 4, row);
    size_t bar = cell.find(L'|');
    return bar == std::wstring::npos ? cell : cell.substr(bar + 1);
}

// A finished run opens the DVD folder: that window's process is ended here.
void EndFolderWindows(DWORD parent)
{
    WaitFor([] { return false; }, 3000, 100);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent || _wcsicmp(entry.szExeFile, L"explorer.exe") != 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (process != nullptr) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
}

class DvdRun : public ::testing::Test {
protected:
    // A program folder with the DVD profile, "Burn To DVD" and the target
    // disc set in its settings, and the image recorder's disc described.
    void StartProgram(const wchar_t* name, int discType, const std::string& recorder)
    {
        folder = MakeProgramFolder(name);
        ASSERT_FALSE(folder.empty());
        output = folder + L"out\\";
        dvd = output + L"DVD\\";
        CreateDirectoryW(output.c_str(), nullptr);
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + output +
                                      L"\r\n[Output Setting]\r\nMultiTask=2\r\nProfiles Index=10\r\nBurn To DVD=1\r\n"
                                      L"DVD Disc Type=" + std::to_wstring(discType) + L"\r\n",
                                  true));
        Recorder(recorder);
        ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
        main = WaitTopLevel(app.Id(), L"#32770", kStartLimitMs);
        ASSERT_NE(main, nullptr) << "no main window";
    }

    // The recorder reads its settings at every call: a new disc for the next Start.
    void Recorder(const std::string& lines)
    {
        std::wstring text = L"[Recorder]\r\n" + std::wstring(lines.begin(), lines.end());
        ASSERT_TRUE(WriteTextFile(folder + L"ImageRecorder.ini", text, false));
    }

    void Drop(const std::vector<std::wstring>& files)
    {
        DropFiles(main, files);
        ASSERT_TRUE(WaitFor([&] { return RowCount(main) == static_cast<int>(files.size()); }, kAddLimitMs))
            << RowCount(main) << " rows";
    }

    void PressStart()
    {
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(kStart, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(main, kStart)));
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

    // The text of the next box within the limit (empty when none came); the
    // box is answered with `button`.
    std::wstring Answer(int button, DWORD limitMs = kBoxLimitMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = nullptr;
        WaitFor(
            [&] {
                if (whileWaiting)
                    whileWaiting();
                return (box = FindBox()) != nullptr;
            },
            limitMs, 100);
        if (box == nullptr)
            return L"";
        std::wstring text = MessageBoxText(box);
        PressButton(box, button);
        WaitFor([&] { return !IsWindow(box); }, 5000);
        return text;
    }

    // A refused Start leaves the list as it was and the controls usable.
    void ExpectNoRun(int rows)
    {
        EXPECT_EQ(Answer(IDOK, 1500), L"") << "a further message";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(StatusOf(main, row), L"Ready") << row;
    }

    void Close()
    {
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(app.WaitExit(kStartLimitMs));
    }

    void TearDown() override
    {
        if (app.IsRunning())
            app.Kill();
    }

    std::wstring folder;
    std::wstring output;
    std::wstring dvd;
    Process app;
    HWND main = nullptr;
};

} // namespace

TEST_F(DvdRun, TwoClipsAreAuthoredAndBurnedAfterTheOldDiscAndFilesAreCleared)
{
    // A rewritable disc with data, and DVD files of an earlier run.
    StartProgram(L"dvd_burn", 0, "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=104857600\r\nPaceKBPerSec=1000\r\n");
    CreateDirectoryW(dvd.c_str(), nullptr);
    CreateDirectoryW((dvd + L"VIDEO_TS").c_str(), nullptr);
    MakeFile(dvd + L"VIDEO_TS\\VTS_03_2.VOB", "stale");
    Drop({ClipsFolder() + L"clip_one.mp4", ClipsFolder() + L"clip_two.avi"});
    std::wstring outputs[2] = {output + CellText(main, 3, 0), output + CellText(main, 3, 1)};
    PressStart();

    EXPECT_EQ(Answer(IDYES), L"The inserted media is rewritable disk, and is not blank!\n"
                             L"The disk would be erased first, and all data will lost. Do you want to Continue?");
    EXPECT_EQ(Answer(IDOK), L"Found vob or ifo files in folder " + dvd + L"VIDEO_TS\\, delete all of them!");
    bool sawAuthoring = false, sawBurning = false;
    auto watch = [&] {
        for (HWND h : TopLevelWindows(app.Id())) {
            if (GetDlgItem(h, kProgressCancel) == nullptr)
                continue;
            std::wstring title = WindowText(h);
            sawAuthoring = sawAuthoring || title == L"DVD authoring";
            if (!sawBurning && title == L"Burning Disc...")
                sawBurning = SaveScreenshot(h, ShotFolder() + L"dvd_burn_progress.png") || true;
        }
    };
    std::wstring result = Answer(IDOK, kRunLimitMs, watch);
    EndFolderWindows(app.Id());
    EXPECT_EQ(result, L"Mission accomplished!\nBurn successful");
    EXPECT_TRUE(sawAuthoring);
    EXPECT_TRUE(sawBurning);

    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(StatusOf(main, row), L"Completed") << row;
        EXPECT_FALSE(Exists(outputs[row])) << "converted file left: " << Narrow(outputs[row]);
    }
    EXPECT_FALSE(Exists(dvd + L"VIDEO_TS\\VTS_03_2.VOB")) << "the old file was not deleted";
    EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VIDEO_TS.IFO"));
    EXPECT_TRUE(Exists(folder + L"burn\\disc.iso"));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    // Read by lsdvd afterwards: the clips last 2 and 3 seconds.
    EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt",
                              L"folder|" + dvd + L"|2,3\nimage|" + folder + L"burn\\disc.iso|2,3\n", false));
    Close();
}

TEST_F(DvdRun, StartChecksRefuseWithTheirMessages)
{
    // The target is a DVD-9 disc.
    StartProgram(L"dvd_checks", 1, "Present=0\r\n");
    Drop({ClipsFolder() + L"clip_one.mp4", ClipsFolder() + L"clip_two.avi"});

    struct Case {
        const char* name;
        const char* recorder;
        int button;
        const wchar_t* text;
    } cases[] = {
        {"no writer", "Present=0\r\n", IDOK, L"No DVD Writer detected! Cannot burn DVD Disk!"},
        {"no disc", "Medium=none\r\n", IDOK, L"No inserted disk! Please insert writable DVD!"},
        {"write-once disc with data", "Medium=DVD+R\r\nStatus=2\r\nUsedBytes=1000000000\r\n", IDOK,
         L"The inserted media is writable disk, but it is not blank, and is not erasable!\n"
         L"Please Inserted blank writable DVD Disk!"},
        {"rewritable disc with data, not erased", "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\n", IDNO,
         L"The inserted media is rewritable disk, and is not blank!\n"
         L"The disk would be erased first, and all data will lost. Do you want to Continue?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder(c.recorder);
        PressStart();
        EXPECT_EQ(Answer(c.button), c.text);
        ExpectNoRun(2);
    }

    // Erasing is agreed to, but a DVD-9 target needs a dual-layer disc.
    Recorder("Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\n");
    PressStart();
    EXPECT_NE(Answer(IDYES), L"");
    EXPECT_EQ(Answer(IDOK), L"Need a DVD9 type writable DVD Disk. The inserted disk is not DVD9 type!");
    ExpectNoRun(2);

    // The converted titles would not fit on the disc.
    Recorder("Medium=DVD+R DL\r\nCapacityBytes=1048576\r\n");
    PressStart();
    std::wstring text = Answer(IDOK);
    EXPECT_EQ(text.rfind(L"Inserted dvd disk volume: 1M is lower then video dvd file volume: ", 0), 0u)
        << Narrow(text);
    EXPECT_NE(text.find(L"M.\nSo cannot burn. Please remove some file in dvd."), std::wstring::npos) << Narrow(text);
    ExpectNoRun(2);

    // DVD files in the folder, kept when the user cancels.
    Recorder("Medium=DVD+R DL\r\n");
    CreateDirectoryW(dvd.c_str(), nullptr);
    CreateDirectoryW((dvd + L"VIDEO_TS").c_str(), nullptr);
    MakeFile(dvd + L"VIDEO_TS\\VTS_03_2.VOB", "old");
    PressStart();
    EXPECT_EQ(Answer(IDCANCEL), L"Found vob or ifo files in folder " + dvd + L"VIDEO_TS\\, delete all of them!");
    ExpectNoRun(2);
    EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VTS_03_2.VOB"));
    Close();
}

TEST_F(DvdRun, AFailedItemIsLeftOutAndACancelledBurnIsNeverASuccess)
{
    // The burn waits at 20 % until it is cancelled.
    StartProgram(L"dvd_cancel", 0, "Medium=DVD+RW\r\nHoldAtPercent=20\r\nHoldMaxMs=120000\r\n");
    std::wstring gone = folder + L"gone.avi";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + L"clip_two.avi").c_str(), gone.c_str(), FALSE));
    Drop({ClipsFolder() + L"clip_one.mp4", gone});
    // The second item's source disappears before its conversion.
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    PressStart();

    HWND progress = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (HWND h : TopLevelWindows(app.Id()))
                if (GetDlgItem(h, kProgressCancel) != nullptr && WindowText(h) == L"Burning Disc..." &&
                    IsWindowEnabled(GetDlgItem(h, kProgressCancel)))
                    progress = h;
            return progress != nullptr;
        },
        kRunLimitMs, 100))
        << "no burn progress window";
    PressButton(progress, kProgressCancel);
    EXPECT_EQ(Answer(IDYES), L"Are you sure to cancel burning?");

    std::wstring result = Answer(IDOK, kRunLimitMs);
    EndFolderWindows(app.Id());
    EXPECT_EQ(result, L"Burn cancelled\nThe DVD holds 1 of 2 items.\nFailed: 1");
    EXPECT_EQ(StatusOf(main, 0), L"Completed");
    EXPECT_EQ(StatusOf(main, 1), L"Failed");
    EXPECT_TRUE(Exists(dvd + L"VIDEO_TS\\VIDEO_TS.IFO"));
    EXPECT_FALSE(Exists(folder + L"burn\\disc.iso")) << "a cancelled burn left an image";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, 1001)));
    EXPECT_TRUE(WriteTextFile(folder + L"dvd_outputs.txt",
                              L"folder|" + dvd + L"|2\nnoimage|" + folder + L"burn\\disc.iso|\n", false));
    Close();
}

TEST_F(DvdRun, ABurnerThatCannotStartLeavesNoWriter)
{
    StartProgram(L"dvd_noburner", 0, "FailCall=Initialize\r\n");
    // Told once, from the burner's start-up thread.
    EXPECT_EQ(Answer(IDOK), L"Fox burner init Error!");
    Drop({ClipsFolder() + L"clip_one.mp4"});
    // A later disc makes no difference: the library never started.
    Recorder("Medium=DVD+RW\r\n");
    PressStart();
    EXPECT_EQ(Answer(IDOK), L"No DVD Writer detected! Cannot burn DVD Disk!");
    ExpectNoRun(1);
    Close();
}
