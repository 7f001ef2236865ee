// The help of the current language: the language file names its compiled file
// and the folder of its pages; a name that leads outside the program folder,
// or none, gives the English help.
#include "common/HelpTopic.h"

#include "core/LanguageFile.h"
#include "core/Utility.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Each case rewrites the same file and calls GetHelpFiles again, so a name remembered from the
// case before would fail the next one.
TEST(HelpFiles, TheLanguageFileNamesItsHelpWithinTheProgramFolder)
{
    // A program folder of this test's own, with one language file.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two runs apart. The closing backslash belongs to the name, since later
    // paths are appended to it directly.
    const std::wstring folder = std::wstring(temp) + L"help_files_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"language").c_str(), nullptr));
    SetExeFolderOverride(folder.c_str());
    wchar_t kept[512];
    // The file name is a global, so it is kept here and put back at the end for the tests that
    // follow.
    lstrcpynW(kept, g_szLanguageFile, 512);
    lstrcpynW(g_szLanguageFile, L"Test.ini", 512);
    const std::wstring ini = folder + L"language\\Test.ini";

    const struct {
        const wchar_t* lines;  // of section [Help Window]
        const wchar_t* file;
        const wchar_t* pages;
    } cases[] = {
        {L"", L"help.chm", L"help\\"},
        {L"File=help_de.chm\r\nPages=help\\de\\\r\n", L"help_de.chm", L"help\\de\\"},
        {L"File=hilfe.chm\r\nPages=help\\de\r\n", L"hilfe.chm", L"help\\de\\"},
        {L"File=..\\help.chm\r\nPages=help\\de\\\r\n", L"help.chm", L"help\\"},
        {L"File=help_de.chm\r\nPages=C:\\Windows\\\r\n", L"help.chm", L"help\\"},
        {L"File=help_de.chm\r\nPages=\\\\server\\share\\\r\n", L"help.chm", L"help\\"},
        {L"File=sub\\help.chm\r\n", L"help.chm", L"help\\"},
        {L"File=help_de.chm\r\nPages=help\\..\\..\\\r\n", L"help.chm", L"help\\"},
    };
    for (const auto& c : cases) {
        const std::wstring text = std::wstring(L"[Help Window]\r\n") + c.lines;
        // CREATE_ALWAYS empties the file, so a short case keeps no tail of a longer one.
        HANDLE file = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // Stored as the bytes FF FE, the mark of UTF-16 text.
        const wchar_t mark = 0xFEFF;
        WriteFile(file, &mark, sizeof(mark), &written, nullptr);
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        // The file was opened without sharing, so it must be closed before GetHelpFiles can read
        // it.
        CloseHandle(file);
        const HelpFiles help = GetHelpFiles();
        EXPECT_STREQ(static_cast<const wchar_t*>(help.file), c.file) << "case " << (&c - cases);
        EXPECT_STREQ(static_cast<const wchar_t*>(help.pages), c.pages) << "case " << (&c - cases);
    }

    lstrcpynW(g_szLanguageFile, kept, 512);
    SetExeFolderOverride(nullptr);
    // RemoveDirectoryW takes only empty folders, hence the order from the inside out.
    DeleteFileW(ini.c_str());
    RemoveDirectoryW((folder + L"language").c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
