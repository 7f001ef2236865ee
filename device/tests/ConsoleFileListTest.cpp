// The console dialog's file lists name the shell's columns in the program's
// language, with the shipped language files.
#include "device/ConsoleFileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "device/FileBrowserDlg.h"
#include "tests/support/folders.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

namespace {

// The program's language files from the source tree's data folder.
class ShippedLanguage : public ::testing::Test {
protected:
    // Points the program at the data folder named by the environment, so the tests read the real
    // language files and not copies.
    void SetUp() override
    {
        const char* source = std::getenv("MOVALTO_SOURCE");
        ASSERT_NE(source, nullptr) << "MOVALTO_SOURCE names the source tree";
        // Widens the path byte by byte, which gives the right text for ASCII paths.
        std::wstring folder(source, source + std::strlen(source));
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
        // A leading separator means a Unix path, which Wine reaches through drive Z:. For example
        // /src/app becomes Z:\src\app.
        if (!folder.empty() && folder[0] == L'\\')
            folder = L"Z:" + folder;
        SetExeFolderOverride((folder + L"\\data\\").c_str());
    }
    // The language name and the folder override are global to the process, so both are reset for
    // the tests that follow.
    void TearDown() override
    {
        ::lstrcpynW(g_szLanguageFile, L"English.ini", 512);
        SetExeFolderOverride(nullptr);
    }
    static void Use(const wchar_t* file) { ::lstrcpynW(g_szLanguageFile, file, 512); }
};

// Converts in two steps, first asking for the byte count and then filling the string. The length
// is passed explicitly, so no terminating NUL is counted, and an empty text gives an empty string.
// The results are byte strings, so the checks can print them.
std::string Utf8(const CString& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &bytes[0], n, nullptr, nullptr);
    return bytes;
}

TEST_F(ShippedLanguage, TheShellsEnglishCaptionsAreShownInTheLanguageAndOthersAsTheShellGaveThem)
{
    // Each row is a heading line with captions parted by bars. A caption is replaced only when the
    // whole of it matches, case and spaces included: file, SIZE, Sizes and File with a trailing
    // blank stay as they are. Owner has no translation and passes through between two that do, and
    // the empty caption in Size||Type keeps its place so later columns do not shift.
    const struct {
        const wchar_t* shell;
        const wchar_t* deutsch;
    } cases[] = {
        {L"File|Size|Type|Modified|Attributes", L"Datei|Größe|Typ|Geändert|Attribute"},
        {L"Name|Size|Type|Modified", L"Name|Größe|Typ|Geändert"},
        {L"Datei|Größe|Typ", L"Datei|Größe|Typ"},  // a shell in the system's own language
        {L"File|Owner|Size", L"Datei|Owner|Größe"},
        {L"file|SIZE|Sizes|File ", L"file|SIZE|Sizes|File "},
        {L"Size||Type", L"Größe||Typ"},
        {L"Size", L"Größe"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        Use(L"English.ini");
        // In English the line must come back unchanged, even when the shell's captions are German.
        EXPECT_EQ(Utf8(ShownHeadings(c.shell)), Utf8(c.shell));
        Use(L"Deutsch.ini");
        EXPECT_EQ(Utf8(ShownHeadings(c.shell)), Utf8(c.deutsch));
    }
}

// C: stands in for the console: reported removable and labelled CONSOLE.
class CAsConsole : public DriveProbe {
public:
    UINT DriveType(const wchar_t* root) override
    {
        // All other roots report no drive, so the machine's real removable drives cannot change
        // the result.
        return wcscmp(root, L"C:\\") == 0 ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
    }
    bool VolumeName(const wchar_t*, CString& name) override
    {
        name = L"CONSOLE";
        return true;
    }
};

// Opens the protected lists to the test. Control id 1113 is the console side, and any other id
// gives the computer side.
class OpenDialog : public CFileBrowserDlg {
public:
    using CFileBrowserDlg::CFileBrowserDlg;
    CIEShellListCtrl& List(int id) { return id == 1113 ? m_consoleList : m_computerList; }
};

std::wstring Captions(HWND list)
{
    std::wstring captions;
    wchar_t text[260];
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 260;
    // The message returns zero for an index past the last column, which ends the loop. A list
    // without columns yields an empty string, and the test below waits on that.
    for (int i = 0; ::SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)); ++i)
        captions += (i > 0 ? L"|" : L"") + std::wstring(text);
    return captions;
}

// Runs the whole dialog once per language, because the headings are set while its lists are being
// filled.
TEST_F(ShippedLanguage, BothFileListsOfTheConsoleDialogNameTheirColumnsInTheLanguage)
{
    // Works on the real C:\VIDEO and deletes it with its contents both before and after the test.
    testsupport::DeleteTree(L"C:\\VIDEO");
    ASSERT_TRUE(::CreateDirectoryW(L"C:\\VIDEO", nullptr));
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring computer = std::wstring(temp) + L"movalto_console_language";
    testsupport::DeleteTree(computer);
    ::CreateDirectoryW(computer.c_str(), nullptr);
    CAsConsole probe;
    // Must be set before Create, which scans the drives, and probe must outlive the dialogs that
    // use it.
    CFileBrowserDlg::s_probe = &probe;
    auto savedRoots = CIEShellTreeCtrl::s_watchedRoots;
    // The function is static and shared by the tree controls, so the old one is saved here and put
    // back at the end. This one returns no roots.
    CIEShellTreeCtrl::s_watchedRoots = [] { return std::vector<CString>(); };
    for (const wchar_t* language : {L"English.ini", L"Deutsch.ini"}) {
        Use(language);
        OpenDialog dialog(computer.c_str(), nullptr);
        ASSERT_TRUE(dialog.Create(IDD_FILE_BROWSER, nullptr));
        dialog.ShowWindow(SW_SHOW);
        for (int id : {1113, 1114}) {
            HWND list = dialog.List(id).m_hWnd;
            // The columns appear only while messages are being handled, so reading them right
            // after Create could find none.
            EXPECT_TRUE(testsupport::PumpUntil([&] { return !Captions(list).empty(); })) << id;
            CString shell;
            // The qualified name calls the base class version, which gives the shell's own
            // headings. The expected text is built from those, so the test does not depend on the
            // system's language.
            dialog.List(id).CIEShellListCtrl::GetDetailHeadings(shell);
            EXPECT_EQ(Utf8(Captions(list).c_str()), Utf8(ShownHeadings(shell))) << id;
            // The comparison above would also pass if nothing were translated at all, so this
            // makes sure that no English caption is left.
            if (wcscmp(language, L"Deutsch.ini") == 0) {
                for (const wchar_t* english : {L"File", L"Size", L"Type"})
                    EXPECT_EQ(Captions(list).find(english), std::wstring::npos) << Utf8(Captions(list).c_str());
            }
        }
        ::RedrawWindow(dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpFor(300);
        // Cuts the four characters of .ini, so Deutsch.ini is saved under a name ending in
        // Deutsch.
        testsupport::SaveWindowPng(dialog.m_hWnd, std::wstring(L"console_file_dialog_") +
                                                      std::wstring(language).substr(0, wcslen(language) - 4));
        dialog.DestroyWindow();
    }
    CIEShellTreeCtrl::s_watchedRoots = savedRoots;
    CFileBrowserDlg::s_probe = nullptr;
    testsupport::DeleteTree(L"C:\\VIDEO");
    testsupport::DeleteTree(computer);
}

}  // namespace
