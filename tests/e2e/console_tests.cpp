// The console file dialog of the real program, opened with the main window's
// console button, on drive E: of the test prefix (a folder of the build,
// removable and labelled CONSOLE): both sides listed, uploads and a download
// (their copies compared with cmp on the host afterwards), the older
// consoles' folder, and a console whose video folder was taken away.
#include "tests/e2e/ProgramFixture.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const int kConsoleCommand = 1120;
const int kUpload = 1109;
const int kDetect = 1110;
const int kDownload = 1118;
const int kNewer = 1121;
const int kOlder = 1122;
const int kCombo = 1119;
const int kConsoleList = 1113;
const int kComputerList = 1114;
const DWORD kListLimitMs = 30000;
const wchar_t kVideo[] = L"E:\\VIDEO\\";
const wchar_t kOlderFolder[] = L"E:\\MP_ROOT\\100MNV01\\";
const wchar_t kNoConsole[] = L"Please make sure that the PSP is connected.";

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return written == bytes.size();
}

// Bytes that differ from position to position, so that a copy cut short or
// shifted does not compare equal.
std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::wstring>& names)
{
    std::string text;
    for (const auto& name : names)
        text += " \"" + Narrow(name) + "\"";
    return text.empty() ? " (none)" : text;
}

std::wstring ComboSelection(HWND combo)
{
    const int selection = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    return selection < 0 ? L"" : ComboEntry(combo, selection);
}

int RowOf(HWND list, const std::wstring& name)
{
    const auto texts = ListTexts(list);
    const auto at = std::find(texts.begin(), texts.end(), name);
    return at == texts.end() ? -1 : static_cast<int>(at - texts.begin());
}

class ConsoleFiles : public ProgramTest {
protected:
    HWND OpenConsoleDialog()
    {
        PostCommand(main, kConsoleCommand);
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, kConsoleList)) != nullptr; }, 30000);
        return dialog;
    }

    // A button's command, handled within a limit: a copy that hung or asked
    // something would fail here instead of holding the test.
    static bool Command(HWND dialog, int id)
    {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)), SMTO_ABORTIFHUNG, 60000,
                                   &result) != 0;
    }

    // A radio button clicked: it checks itself, then tells the dialog.
    static void ClickRadio(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

    static bool ListShows(HWND list, const std::vector<std::wstring>& names)
    {
        return WaitFor([&] { return ListTexts(list) == names; }, kListLimitMs);
    }

    static bool ListHolds(HWND list, const std::vector<std::wstring>& names)
    {
        return WaitFor([&] { return Sorted(ListTexts(list)) == Sorted(names); }, kListLimitMs);
    }

    // A copy to compare with its source on the host after the run.
    void ExpectSameBytes(const std::wstring& source, const std::wstring& copy)
    {
        copies += Narrow(source) + "|" + Narrow(copy) + "\r\n";
    }

    std::string copies;
};

}  // namespace

TEST_F(ConsoleFiles, CopiesBothWaysAndFindsTheConsoleFolderAsAPersonUsesIt)
{
    DeleteFolder(L"E:\\VIDEO");
    DeleteFolder(L"E:\\MP_ROOT");
    ASSERT_TRUE(CreateDirectoryW(kVideo, nullptr)) << "no drive E: (scripts/wineenv maps it)";
    ASSERT_TRUE(WriteBytes(std::wstring(kVideo) + L"a.mp4", Pattern(70000, 1)));
    ASSERT_TRUE(WriteBytes(std::wstring(kVideo) + L"b.thm", Pattern(3000, 2)));
    ASSERT_TRUE(WriteBytes(std::wstring(kVideo) + L"c.avi", Pattern(5000, 3)));
    ASSERT_TRUE(CreateDirectoryW(L"E:\\MP_ROOT", nullptr));
    ASSERT_TRUE(CreateDirectoryW(kOlderFolder, nullptr));
    ASSERT_TRUE(WriteBytes(std::wstring(kOlderFolder) + L"d.mp4", Pattern(4000, 4)));

    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"console_files"));
    for (const wchar_t* clip : {L"clip_one.mp4", L"short_a.mp4"})
        ASSERT_TRUE(CopyFileW((ClipsFolder() + clip).c_str(), (output + clip).c_str(), FALSE));
    // Where the console's video folder goes when it is taken away: the copies
    // on it are compared there.
    const std::wstring removed = folder + L"removed_video\\";
    LaunchProgram();

    HWND dialog = OpenConsoleDialog();
    ASSERT_NE(dialog, nullptr) << "the console button opened no dialog; " << ProgramState();
    HWND combo = GetDlgItem(dialog, kCombo);
    HWND consoleList = GetDlgItem(dialog, kConsoleList);
    HWND computerList = GetDlgItem(dialog, kComputerList);
    EXPECT_EQ(ComboSelection(combo), L"E:\\VIDEO");
    ASSERT_TRUE(ListShows(consoleList, {L"a.mp4", L"b.thm"})) << Joined(ListTexts(consoleList));
    ASSERT_TRUE(ListShows(computerList, {L"clip_one.mp4", L"short_a.mp4"})) << Joined(ListTexts(computerList));
    SaveScreenshot(dialog, ShotFolder() + L"console_file_dialog.png");

    // Enter and Escape on the dialog leave it open.
    ASSERT_TRUE(BringToFront(dialog));
    KeyPress(VK_RETURN);
    KeyPress(VK_ESCAPE);
    DWORD_PTR answered = 0;
    ASSERT_TRUE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answered));
    ASSERT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "a key closed the dialog";

    // Two clips selected and uploaded: the console list shows them through its watcher.
    ASSERT_TRUE(ClickListRow(computerList, 0));
    KeyPressWith(VK_SHIFT, VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(computerList, LVM_GETSELECTEDCOUNT, 0, 0) == 2; }, 5000))
        << "the two clips were not selected";
    ASSERT_TRUE(Command(dialog, kUpload));
    EXPECT_TRUE(ListHolds(consoleList, {L"a.mp4", L"b.thm", L"clip_one.mp4", L"short_a.mp4"}))
        << Joined(ListTexts(consoleList));
    ExpectSameBytes(output + L"clip_one.mp4", removed + L"clip_one.mp4");
    ExpectSameBytes(output + L"short_a.mp4", removed + L"short_a.mp4");

    // Uploaded again onto its own name: both files are kept. The click ends
    // the two-row selection before the upload is asked for.
    // A click on a row of a selection may be taken for the start of a drag
    // on a busy machine; a person clicks again.
    bool single = false;
    for (int attempt = 0; attempt < 3 && !single; ++attempt) {
        ASSERT_TRUE(ClickListRow(computerList, 0));
        single = WaitFor([&] { return SendMessageW(computerList, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }, 3000);
    }
    ASSERT_TRUE(single) << SendMessageW(computerList, LVM_GETSELECTEDCOUNT, 0, 0) << " rows selected";
    ASSERT_TRUE(Command(dialog, kUpload));
    EXPECT_TRUE(ListHolds(consoleList, {L"a.mp4", L"b.thm", L"clip_one.mp4", L"clip_one (2).mp4", L"short_a.mp4"}))
        << Joined(ListTexts(consoleList));
    ExpectSameBytes(output + L"clip_one.mp4", removed + L"clip_one (2).mp4");

    // A console file downloaded shows in the computer list.
    const int row = RowOf(consoleList, L"a.mp4");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(ClickListRow(consoleList, row));
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(consoleList, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }, 5000));
    ASSERT_TRUE(Command(dialog, kDownload));
    EXPECT_TRUE(ListHolds(computerList, {L"a.mp4", L"clip_one.mp4", L"short_a.mp4"}))
        << Joined(ListTexts(computerList));
    ExpectSameBytes(removed + L"a.mp4", output + L"a.mp4");

    // "Pre 3.0" looks for the older consoles' folder, "3.0 or later" back for VIDEO.
    ClickRadio(dialog, kOlder);
    EXPECT_TRUE(WaitFor([&] { return ComboSelection(combo) == L"E:\\MP_ROOT\\100MNV01"; }, kListLimitMs))
        << Narrow(ComboSelection(combo));
    EXPECT_TRUE(ListShows(consoleList, {L"d.mp4"})) << Joined(ListTexts(consoleList));
    ClickRadio(dialog, kNewer);
    EXPECT_TRUE(WaitFor([&] { return ComboSelection(combo) == L"E:\\VIDEO"; }, kListLimitMs));
    EXPECT_TRUE(ListHolds(consoleList, {L"a.mp4", L"b.thm", L"clip_one.mp4", L"clip_one (2).mp4", L"short_a.mp4"}))
        << Joined(ListTexts(consoleList));

    // The video folder taken away: Detect lists the drive by its label and
    // says the console is not connected.
    ASSERT_TRUE(MoveFileExW(L"E:\\VIDEO", removed.substr(0, removed.size() - 1).c_str(), MOVEFILE_COPY_ALLOWED))
        << GetLastError();
    PostCommand(dialog, kDetect);
    EXPECT_EQ(AnswerMessageBox(app.Id(), 30000), kNoConsole);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(ComboEntry(combo, 0), L"E:\\ (CONSOLE)");
    EXPECT_TRUE(ListShows(consoleList, {})) << Joined(ListTexts(consoleList));

    // Neither copy does anything now.
    const auto before = FilesIn(output);
    ASSERT_TRUE(ClickListRow(computerList, 0));
    ASSERT_TRUE(Command(dialog, kUpload));
    ASSERT_TRUE(Command(dialog, kDownload));
    EXPECT_EQ(FilesIn(L"E:\\"), std::vector<std::wstring>{L".windows-label"});
    EXPECT_EQ(GetFileAttributesW(L"E:\\VIDEO"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FilesIn(output), before);
    EXPECT_EQ(FindMessageBox(app.Id()), nullptr) << "a copy without a console asked something";

    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 30000)) << "the dialog did not close";
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    ASSERT_TRUE(WriteTextFile(folder + L"console_copies.txt", std::wstring(copies.begin(), copies.end()), false));
    DeleteFolder(L"E:\\MP_ROOT");
}
