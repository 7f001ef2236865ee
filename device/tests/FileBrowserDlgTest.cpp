/*
 * Drives the real console dialog from start to finish with drive C: posing as the console. The
 * test lays out files on both sides, opens the dialog, checks what it lists, then uploads the same
 * two files twice. The lists catch up only while messages are pumped, so each stage waits for a
 * row count before it looks at the files.
 */
#include "device/FileBrowserDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/folders.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

namespace {

// C: stands in for the console: reported removable and labelled CONSOLE.
class CAsConsole : public DriveProbe {
public:
    UINT DriveType(const wchar_t* root) override
    {
        // Only C: is reported as present, so the dialog has exactly one console to choose.
        return wcscmp(root, L"C:\\") == 0 ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
    }
    bool VolumeName(const wchar_t*, CString& name) override
    {
        name = L"CONSOLE";
        return true;
    }
};

// Replaces a file of the same name. A short write counts as failure, so the test cannot go on with
// a truncated file.
bool Write(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return written == bytes.size();
}

// Opens the protected controls so the test can read rows, select files and see the combo's text.
class OpenDialog : public CFileBrowserDlg {
public:
    using CFileBrowserDlg::CFileBrowserDlg;
    CIEShellListCtrl& ConsoleList() { return m_consoleList; }
    CIEShellListCtrl& ComputerList() { return m_computerList; }
    CComboBox& Combo() { return m_combo; }
};

}  // namespace

TEST(FileBrowserDlg, ShowsBothSidesAndUploadsKeepingCollidingFiles)
{
    // The real C:\VIDEO belongs to this test: it is deleted with its contents at the start and at
    // the end.
    testsupport::DeleteTree(L"C:\\VIDEO");
    ASSERT_TRUE(::CreateDirectoryW(L"C:\\VIDEO", nullptr));
    ASSERT_TRUE(Write(L"C:\\VIDEO\\a.mp4", "console a"));
    ASSERT_TRUE(Write(L"C:\\VIDEO\\b.thm", "thumb"));
    // The console list should hold two rows from these three files, since .avi is filtered out
    // while .mp4 and .thm are shown.
    ASSERT_TRUE(Write(L"C:\\VIDEO\\c.avi", "not listed"));
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring computer = std::wstring(temp) + L"movalto_console_out";
    testsupport::DeleteTree(computer);
    ::CreateDirectoryW(computer.c_str(), nullptr);
    // The two files differ in size and content, so a mix-up of names during the copy would be
    // noticed.
    ASSERT_TRUE(Write(computer + L"\\x.mp4", std::string(5000, 'x')));
    ASSERT_TRUE(Write(computer + L"\\y.mp4", std::string(7000, 'y')));

    CAsConsole probe;
    // Has to be in place before Create, because the console folder is expected as soon as Create
    // returns.
    CFileBrowserDlg::s_probe = &probe;
    auto savedRoots = CIEShellTreeCtrl::s_watchedRoots;
    CIEShellTreeCtrl::s_watchedRoots = [] { return std::vector<CString>(); };
    {
        OpenDialog dialog(computer.c_str(), nullptr);
        ASSERT_TRUE(dialog.Create(IDD_FILE_BROWSER, nullptr));
        dialog.ShowWindow(SW_SHOW);
        EXPECT_STREQ(dialog.GetConsoleFolder(), L"C:\\VIDEO");
        wchar_t comboText[64] = {};
        ::GetWindowTextW(dialog.Combo().m_hWnd, comboText, 64);
        EXPECT_STREQ(comboText, L"C:\\VIDEO");
        // Both lists are filled after Create returns, so the counts are awaited and not read at
        // once.
        EXPECT_TRUE(testsupport::PumpUntil(
            [&] { return dialog.ConsoleList().GetItemCount() == 2 && dialog.ComputerList().GetItemCount() == 2; }));
        EXPECT_EQ(dialog.ConsoleList().GetItemPath(0), CString(L"C:\\VIDEO\\a.mp4")) << "sorted by name";
        ::RedrawWindow(dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpFor(300);
        testsupport::SaveWindowPng(dialog.m_hWnd, L"console_file_dialog");

        // Enter and Escape leave the dialog open.
        dialog.SendMessage(WM_COMMAND, IDOK);
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd));

        // Upload works on the selected rows of the computer list, so both files are marked before
        // the command is sent.
        for (int row = 0; row < 2; ++row)
            dialog.ComputerList().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // Sends the upload button's command id straight to the dialog, as a click would.
        dialog.SendMessage(WM_COMMAND, 1109);
        // Two rows were there and two files arrive, so four are expected. The longer limit leaves
        // time for the shell to copy and for the list to notice.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return dialog.ConsoleList().GetItemCount() == 4; }, 10000));
        EXPECT_EQ(testsupport::ReadFileBytes(L"C:\\VIDEO\\x.mp4"), std::string(5000, 'x'));
        EXPECT_EQ(testsupport::ReadFileBytes(L"C:\\VIDEO\\y.mp4"), std::string(7000, 'y'));

        // Again onto the same names: both copies are kept.
        for (int row = 0; row < 2; ++row)
            dialog.ComputerList().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        dialog.SendMessage(WM_COMMAND, 1109);
        // Had the second upload overwritten the files, the count would have stayed at four. Six
        // rows mean that the shell renamed the new copies, x.mp4 becoming x (2).mp4.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return dialog.ConsoleList().GetItemCount() == 6; }, 10000));
        EXPECT_EQ(testsupport::ReadFileBytes(L"C:\\VIDEO\\x (2).mp4"), std::string(5000, 'x'));
        dialog.DestroyWindow();
    }
    // Restored only after the block has ended, so the dialog is gone before the probe and the
    // roots function change under it.
    CIEShellTreeCtrl::s_watchedRoots = savedRoots;
    CFileBrowserDlg::s_probe = nullptr;
    testsupport::DeleteTree(L"C:\\VIDEO");
    testsupport::DeleteTree(computer);
}
