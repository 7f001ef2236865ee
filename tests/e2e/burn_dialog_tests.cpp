// The burn dialog and the drive information dialog of the real program,
// opened with the main window's Burn DVD command, burning folders our
// authoring engine made at test time onto the image recorder's discs: the
// burned images (read by lsdvd afterwards), every refusal with its one
// message, erasing, no writer, cancelling, the drive information and a close
// asked for as the dialog opens, and the help card over Browse.
#include "tests/e2e/RunFixture.h"

#include <string>

using namespace e2e;
using e2e::run::Click;

namespace {

const int kBurnDvdCommand = 1122;
const int kProgressCancel = 1064;
const DWORD kBoxLimitMs = 60000;
const DWORD kBurnLimitMs = 300000;
const wchar_t kEraseQuestion[] =
    L"The disc in the drive is rewritable, but it is not blank.\n"
    L"Erasing the disc deletes all data on it. Do you want to erase it now?";

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The DVD folder the engine authored for the burner's tests (two titles).
std::wstring EngineDvd()
{
    const char* folder = getenv("E2E_ENGINE_DVD");
    return folder != nullptr ? WinePath(folder) + L"\\" : L"";
}

// A folder whose only file has the size, sparse where the file system allows.
bool MakeSizedFolder(const std::wstring& folder, long long bytes)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = CreateFileW((folder + L"VTS_01_1.VOB").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    size.QuadPart = bytes;
    bool ok = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

class BurnDialog : public ProgramTest {
protected:
    void StartWith(const wchar_t* name, const std::string& recorder)
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name, L"Burn Label String=FIRST LABEL\r\n"));
        ASSERT_NO_FATAL_FAILURE(Recorder(recorder));
        LaunchProgram();
        ASSERT_FALSE(EngineDvd().empty()) << "E2E_ENGINE_DVD is not set";
    }

    // The recorder reads its settings at every call: a new disc for the next step.
    void Recorder(const std::string& lines)
    {
        std::wstring text = L"[Recorder]\r\n" + std::wstring(lines.begin(), lines.end());
        ASSERT_TRUE(WriteTextFile(folder + L"ImageRecorder.ini", text, false));
    }

    std::string CallLog()
    {
        std::string log;
        HANDLE file = CreateFileW((folder + L"ImageRecorder.log").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return log;
        char buffer[65536];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            log.append(buffer, read);
        CloseHandle(file);
        return log;
    }

    // A message box of the program: its text control and none of the progress window's buttons.
    HWND FindBox()
    {
        for (HWND h : TopLevelWindows(app.Id()))
            if (ClassName(h) == L"#32770" && GetDlgItem(h, 0xFFFF) != nullptr &&
                GetDlgItem(h, kProgressCancel) == nullptr && !MessageBoxText(h).empty())
                return h;
        return nullptr;
    }

    std::wstring Answer(int button, DWORD limitMs = kBoxLimitMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = WaitWindow([&] { return FindBox(); }, limitMs, whileWaiting);
        return box != nullptr ? AnswerBox(box, button) : L"";
    }

    // Opens the burn dialog and waits until its writers were listed (or refused).
    HWND OpenBurnDialog(bool expectWriter = true)
    {
        PostCommand(main, kBurnDvdCommand);
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, 1134)) != nullptr; }, 30000);
        if (dialog != nullptr && expectWriter)
            WaitFor([&] { return SendDlgItemMessageW(dialog, 1019, CB_GETCOUNT, 0, 0) > 0; }, 30000);
        return dialog;
    }

    HWND OpenDriveInfo(HWND burn)
    {
        PostMessageW(burn, WM_COMMAND, MAKEWPARAM(1159, BN_CLICKED), 0);
        HWND info = nullptr;
        WaitFor([&] { return (info = FindDialogWith(app.Id(), main, 1158)) != nullptr; }, 30000);
        return info;
    }

    // Burns the folder and answers the boxes with `answers` in turn; the text of the last box.
    std::wstring Burn(HWND dialog, const std::wstring& source)
    {
        SetDlgItemTextW(dialog, 1133, source.c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1132, BN_CLICKED), 0);
        return Answer(IDOK, kBurnLimitMs);
    }

    // Burns the engine's DVD folder and waits for its progress window and for
    // the recorder's log to hold `event`; the progress window, or null.
    HWND StartBurnUntil(HWND dialog, const char* event, DWORD limitMs)
    {
        SetDlgItemTextW(dialog, 1133, EngineDvd().c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1132, BN_CLICKED), 0);
        HWND progress = nullptr;
        const bool seen = WaitFor(
            [&] {
                for (HWND h : TopLevelWindows(app.Id()))
                    if (GetDlgItem(h, kProgressCancel) != nullptr && WindowText(h) == L"Burning the disc...")
                        progress = h;
                return progress != nullptr && CallLog().find(event) != std::string::npos;
            },
            limitMs);
        return seen ? progress : nullptr;
    }

    // No further box comes within a moment: a refusal shows one message.
    void ExpectNoFurtherBox() { EXPECT_EQ(Answer(IDOK, 1500), L"") << "a second message"; }

    // The modal dialogs hold the main window: they are closed before the program.
    void EndProgram()
    {
        for (int round = 0; round < 3; ++round)
            for (int control : {1158, 1134}) {
                HWND dialog = FindDialogWith(app.Id(), main, control);
                if (dialog != nullptr) {
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control == 1158 ? IDOK : IDCANCEL, BN_CLICKED), 0);
                    WaitFor([&] { return !IsWindow(dialog); }, 10000);
                }
            }
        CloseProgram();
    }

    void AddImage(const std::wstring& image, const std::wstring& source, const std::wstring& label)
    {
        images += image + L"|" + source + L"|" + label + L"\n";
        EXPECT_TRUE(WriteTextFile(folder + L"burned_images.txt", images, false));
    }

    std::wstring images;
};

}  // namespace

TEST_F(BurnDialog, AFolderAndItsParentAreBurnedAsTheirVideoTs)
{
    StartWith(L"burn_dialog", "Medium=DVD+R\r\nImagePath=burn\\first.iso\r\n");
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    EXPECT_EQ(WindowText(dialog), L"Burn DVD Disc");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 1135)), L"FIRST LABEL");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1132)));

    EXPECT_EQ(Burn(dialog, EngineDvd() + L"VIDEO_TS\\"), L"Burn successful") << ProgramState();
    ExpectNoFurtherBox();
    EXPECT_TRUE(Exists(folder + L"burn\\first.iso"));
    AddImage(folder + L"burn\\first.iso", EngineDvd(), L"FIRST LABEL");

    // Another blank disc; the parent folder, and a label typed in the dialog.
    ASSERT_NO_FATAL_FAILURE(Recorder("Medium=DVD+R\r\nCapacityBytes=4700000000\r\nImagePath=burn\\second.iso\r\n"));
    SetDlgItemTextW(dialog, 1135, L"SECOND LABEL");
    EXPECT_EQ(Burn(dialog, EngineDvd()), L"Burn successful") << ProgramState();
    EXPECT_TRUE(Exists(folder + L"burn\\second.iso"));
    AddImage(folder + L"burn\\second.iso", EngineDvd(), L"SECOND LABEL");
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
    Click(dialog, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 10000));
    EndProgram();
}

TEST_F(BurnDialog, EachRefusalShowsItsOneMessage)
{
    StartWith(L"burn_refusals", "Medium=DVD+R\r\n");
    const std::wstring work = folder + L"sources\\";
    CreateDirectoryW(work.c_str(), nullptr);
    CreateDirectoryW((work + L"plain").c_str(), nullptr);
    CreateDirectoryW((work + L"small").c_str(), nullptr);
    ASSERT_TRUE(MakeSizedFolder(work + L"small\\VIDEO_TS\\", 512 * 1024));
    CreateDirectoryW((work + L"huge").c_str(), nullptr);
    ASSERT_TRUE(MakeSizedFolder(work + L"huge\\VIDEO_TS\\", 8101LL * 1048576));
    CreateDirectoryW((work + L"dual").c_str(), nullptr);
    ASSERT_TRUE(MakeSizedFolder(work + L"dual\\VIDEO_TS\\", 5000LL * 1048576));

    struct Case {
        const char* what;
        std::wstring source;
        std::string recorder;
        std::wstring message;  // a prefix of the box's text
    } cases[] = {
        {"no folder", L"", "Medium=DVD+R\r\n", L"The folder is empty. Please select a valid folder."},
        {"not a DVD folder", work + L"plain\\", "Medium=DVD+R\r\n",
         work + L"plain\\ is not a valid folder. Please select another one."},
        {"under 1 MB", work + L"small\\", "Medium=DVD+R\r\n",
         L"The selected DVD folder is too small. Please check it and try again."},
        {"over 8,100 MB", work + L"huge\\", "Medium=DVD+R\r\n",
         L"The selected DVD files are larger than a DVD-9 holds, so they cannot be burned."},
        {"a write-once disc with data", EngineDvd(), "Medium=DVD+R\r\nStatus=2\r\nUsedBytes=1000000000\r\n",
         L"The disc in the drive is writable, but it is neither blank nor erasable."},
        {"DVD-9 needed on DVD-5", work + L"dual\\", "Medium=DVD+R\r\n",
         L"A writable dual-layer DVD (DVD-9) is needed, and the disc in the drive is not one."},
        {"a disc too small", EngineDvd(), "Medium=DVD+R\r\nCapacityBytes=1048576\r\n",
         L"The disc in the drive holds 1 MB, less than the DVD files need:"},
        {"no disc", EngineDvd(), "Medium=none\r\n", L"There is no disc in the drive. Please insert a writable DVD."},
    };
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Recorder(c.recorder));
        const std::wstring text = Burn(dialog, c.source);
        EXPECT_EQ(text.substr(0, c.message.size()), c.message) << Narrow(text);
        ExpectNoFurtherBox();
    }
    EXPECT_FALSE(Exists(folder + L"burn\\disc.iso")) << "a refused burn made an image";
    EXPECT_EQ(Count(CallLog(), "call Burn("), 0);
    EndProgram();
}

TEST_F(BurnDialog, ARewritableDiscWithDataIsErasedOnYesAndLeftOnNo)
{
    StartWith(L"burn_rewritable", "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=104857600\r\n");
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    SetDlgItemTextW(dialog, 1133, EngineDvd().c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1132, BN_CLICKED), 0);
    EXPECT_EQ(Answer(IDNO), L"The disc in the drive is rewritable, but it is not blank.");
    ExpectNoFurtherBox();
    EXPECT_FALSE(Exists(folder + L"burn\\disc.iso"));

    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1132, BN_CLICKED), 0);
    EXPECT_EQ(Answer(IDYES), L"The disc in the drive is rewritable, but it is not blank.");
    EXPECT_EQ(Answer(IDOK, kBurnLimitMs), L"Burn successful") << ProgramState();
    EXPECT_TRUE(Exists(folder + L"burn\\disc.iso"));
    EndProgram();
}

TEST_F(BurnDialog, NoWriterDisablesBurnWithOneMessage)
{
    StartWith(L"burn_nowriter", "Present=0\r\n");
    HWND dialog = OpenBurnDialog(false);
    ASSERT_NE(dialog, nullptr) << ProgramState();
    EXPECT_EQ(Answer(IDOK), L"No DVD writer was found, so no DVD can be burned.");
    ExpectNoFurtherBox();
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1019, CB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1132)));
    EndProgram();
}

TEST_F(BurnDialog, ACancelledBurnAbortsOnceAndBurnMeanwhileDoesNothing)
{
    StartWith(L"burn_cancel", "Medium=DVD+R\r\nHoldAtPercent=30\r\n");
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    HWND progress = StartBurnUntil(dialog, "Burn()", kBoxLimitMs);
    ASSERT_NE(progress, nullptr) << ProgramState();
    // Burn again while the burn waits: nothing new starts.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1132, BN_CLICKED), 0);
    PostMessageW(progress, WM_COMMAND, MAKEWPARAM(kProgressCancel, BN_CLICKED), 0);
    EXPECT_EQ(Answer(IDYES), L"Do you really want to cancel burning?");
    EXPECT_EQ(Answer(IDOK, kBurnLimitMs), L"Burn cancelled") << ProgramState();
    ExpectNoFurtherBox();
    const std::string log = CallLog();
    EXPECT_EQ(Count(log, "call Abort("), 1) << log;
    EXPECT_EQ(Count(log, "call Burn("), 1) << log;
    EndProgram();
}

// The data is on the disc once verifying starts: a cancel then is too late,
// and the dialog reports the finished burn, not a cancel.
TEST_F(BurnDialog, ACancelWhileVerifyingKeepsTheWrittenDisc)
{
    StartWith(L"burn_verify_cancel", "Medium=DVD+R\r\nImagePath=burn\\verified.iso\r\nHoldInVerify=1\r\n");
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    HWND progress = StartBurnUntil(dialog, "HoldVerify()", kBurnLimitMs);
    ASSERT_NE(progress, nullptr) << ProgramState();
    PostMessageW(progress, WM_COMMAND, MAKEWPARAM(kProgressCancel, BN_CLICKED), 0);
    EXPECT_EQ(Answer(IDYES), L"Do you really want to cancel burning?");
    // The dialog has taken the cancel before verifying goes on.
    EXPECT_TRUE(WaitFor([&] { return LogText().find("User stop burn!") != std::string::npos; }, kBoxLimitMs))
        << ProgramState();
    ASSERT_TRUE(WriteTextFile(folder + L"burn\\verified.iso.release", L"", false));
    EXPECT_EQ(Answer(IDOK, kBurnLimitMs), L"Burn successful") << ProgramState();
    ExpectNoFurtherBox();
    const std::string log = CallLog();
    EXPECT_EQ(Count(log, "call Abort("), 0) << log;
    EXPECT_EQ(Count(log, "VerifyDone(errors=0)"), 1) << log;
    EXPECT_TRUE(Exists(folder + L"burn\\verified.iso"));
    EndProgram();
}

TEST_F(BurnDialog, DriveInformationAndErasing)
{
    StartWith(L"burn_info", "Medium=none\r\n");
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();

    struct Case {
        const char* what;
        std::string recorder;
        bool eraseEnabled;
    } cases[] = {
        {"no medium", "Medium=none\r\n", false},
        {"a blank rewritable disc", "Medium=DVD+RW\r\n", false},
        {"a rewritable disc with data", "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=104857600\r\n", true},
    };
    // What a blank disc offers: an erased one offers it again.
    std::wstring blankFree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Recorder(c.recorder));
        HWND info = OpenDriveInfo(dialog);
        ASSERT_NE(info, nullptr) << ProgramState();
        EXPECT_TRUE(WaitFor([&] { return !WindowText(GetDlgItem(info, 1143)).empty(); }, 30000));
        EXPECT_EQ(WindowText(GetDlgItem(info, 1143)).substr(0, 1), L"I");
        EXPECT_EQ(SendDlgItemMessageW(info, 1153, BM_GETCHECK, 0, 0), BST_CHECKED) << "the drive writes DVD+RW";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(info, 1153)));
        if (std::string(c.what) == "no medium") {
            const std::wstring type = WindowText(GetDlgItem(info, 1155));
            EXPECT_TRUE(type == L"No Medium " || type == L"No Disk") << Narrow(type);
        }
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(info, 1158)) != FALSE, c.eraseEnabled);
        if (std::string(c.what) == "a blank rewritable disc")
            blankFree = WindowText(GetDlgItem(info, 1156));
        if (c.eraseEnabled) {
            ASSERT_FALSE(blankFree.empty());
            EXPECT_NE(WindowText(GetDlgItem(info, 1156)), blankFree) << "the disc's data take no room";
            BringToFront(info);
            RedrawWindow(info, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            SaveScreenshot(info, ShotFolder() + L"drive_info.png");
            // The disc's data go only once the user agrees: No leaves them.
            for (int answer : {IDNO, IDYES}) {
                PostMessageW(info, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
                EXPECT_EQ(Answer(answer), kEraseQuestion);
                if (answer == IDNO) {
                    ExpectNoFurtherBox();
                    EXPECT_EQ(Count(CallLog(), "call Erase("), 0) << "erased after No";
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(info, 1158)));
                }
            }
            EXPECT_EQ(Answer(IDOK, kBurnLimitMs), L"The disc was erased.");
            EXPECT_TRUE(WaitFor([&] { return WindowText(GetDlgItem(info, 1157)) == L"0"; }, 30000));
            EXPECT_TRUE(WaitFor([&] { return WindowText(GetDlgItem(info, 1156)) == blankFree; }, 30000))
                << "available after the erase: " << Narrow(WindowText(GetDlgItem(info, 1156))) << ", blank "
                << Narrow(blankFree);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(info, 1158)));
            wchar_t used[64] = L"";
            GetPrivateProfileStringW(L"Medium", L"Used", L"", used, 64, (folder + L"ImageRecorder.state").c_str());
            EXPECT_EQ(std::wstring(used), L"0") << "the disc was not blanked";
        }
        Click(info, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(info); }, 10000));
    }

    // An erase that fails says so.
    ASSERT_NO_FATAL_FAILURE(
        Recorder("Medium=DVD-RW\r\nStatus=1\r\nUsedBytes=104857600\r\nFailAtPercent=40\r\nEraseMs=2000\r\n"));
    HWND info = OpenDriveInfo(dialog);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(info, 1158)) != FALSE; }, 30000));
    PostMessageW(info, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
    EXPECT_EQ(Answer(IDYES), kEraseQuestion);
    EXPECT_EQ(Answer(IDOK, kBurnLimitMs), L"The disc could not be erased.");
    EXPECT_NE(WindowText(GetDlgItem(info, 1157)), L"0");
    Click(info, IDOK);
    EndProgram();
}

TEST_F(BurnDialog, TheCardOverBrowseLeadsToTheHelp)
{
    StartWith(L"burn_card", "Medium=DVD+R\r\n");
    HWND dialog = OpenBurnDialog();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    ASSERT_TRUE(BringToFront(dialog));
    SaveScreenshot(dialog, ShotFolder() + L"burn_dialog_plain.png");
    HWND browse = GetDlgItem(dialog, 1134);
    POINT centre = CentreOf(browse);
    MouseMoveTo(POINT{centre.x - 3, centre.y - 3});
    MouseMoveTo(centre);
    // The card is the program's visible top-level window that is neither the dialog nor the main window.
    HWND card = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (HWND h : TopLevelWindows(app.Id()))
                if (h != dialog && h != main && ClassName(h) != L"#32770" && ClassName(h) != L"tooltips_class32" &&
                    IsWindowVisible(h))
                    card = h;
            return card != nullptr;
        },
        15000))
        << "no card over Browse";
    Sleep(600);  // the card fades in
    SaveScreenshot(dialog, ShotFolder() + L"burn_dialog.png");
    RECT rc = {};
    GetWindowRect(card, &rc);
    EXPECT_GT(rc.bottom - rc.top, 40) << "a card of header, body and footer";
    SaveScreenshot(card, ShotFolder() + L"burn_dialog_card.png");

    // The footer's link is the card's last line, right of its image: it opens
    // the help viewer on the overview, over the dialog, which stays.
    MouseClickAt(POINT{rc.left + 100, rc.bottom - 18});
    HWND viewer = ExpectHelpViewer(1, {dialog, main});
    ASSERT_NE(viewer, nullptr);
    SaveScreenshot(viewer, ShotFolder() + L"burn_dialog_help.png");
    CloseHelpViewer(viewer);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EndProgram();
}

// The dialog lists its writers twice as it opens. The drive information asked
// for at once reads the drive and its disc, and the dialog closed at once
// (by its Cancel or its close box) gives the main window back.
TEST_F(BurnDialog, TheDriveInformationAndAClosePressedAsTheDialogOpensWork)
{
    StartWith(L"burn_at_once", "Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=104857600\r\n");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        PostCommand(main, kBurnDvdCommand);
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, 1134)) != nullptr; }, 30000, 1))
            << ProgramState();
        if (round < 2) {
            HWND info = OpenDriveInfo(dialog);
            ASSERT_NE(info, nullptr) << ProgramState();
            EXPECT_TRUE(WaitFor([&] { return !WindowText(GetDlgItem(info, 1143)).empty(); }, 30000)) << "no drive read";
            EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(info, 1158)) != FALSE; }, 10000))
                << "the disc with data was not read";
            Click(info, IDOK);
            EXPECT_TRUE(WaitFor([&] { return !IsWindow(info); }, 10000));
            Click(dialog, IDCANCEL);
        } else if (round % 2 == 0) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        }
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stayed open";
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, 10000)) << "the main window stays disabled";
        EXPECT_EQ(Answer(IDOK, 300), L"") << "a message";
    }
    EndProgram();
}
