// The main dialog's buttons and language list in a program folder of its own:
// tooltips come from the language file with the English text where a key is
// missing, the language list shows every file of the language folder, and the
// Start button keeps its Stop tooltip through a language change during a run.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/MovaltoDlg.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "core/AVOutputProfileManager.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "tests/support/pump.h"

namespace {

void WriteUtf16(const std::wstring& path, const std::wstring& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const wchar_t bom = 0xFEFF;
    DWORD written = 0;
    WriteFile(file, &bom, sizeof(bom), &written, nullptr);
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

struct TooltipSearch {
    HWND button;
    HWND found;
};

// The tooltip window that holds a tool for the button (tooltips are popups:
// their owner is the dialog, not the button).
BOOL CALLBACK FindTooltip(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<TooltipSearch*>(lParam);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0)
        return TRUE;
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = search->button;
    info.uId = 1;
    if (SendMessageW(window, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The tooltip text of a control; "(none)" when the control has no tooltip.
// The mouse comes over the control first, as a user's would.
std::wstring TooltipOf(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (CWnd* control = CWnd::FromHandlePermanent(button)) {
        MSG move = {button, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1), 0, {0, 0}};
        control->PreTranslateMessage(&move);
    }
    TooltipSearch search = {button, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        return L"(none)";
    wchar_t text[1024] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = button;
    info.uId = 1;
    info.lpszText = text;
    SendMessageW(search.found, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
    return text;
}

std::vector<std::wstring> ComboEntries(HWND combo)
{
    std::vector<std::wstring> entries;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[128] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

class MainDialogLook : public apptest::MainDialogFixture {
protected:
    void SetUp() override { UseProgramFolder(L"movalto_main_look"); }

    // Opens the dialog with the language file `language` chosen in the settings.
    void OpenDialog(const wchar_t* language)
    {
        std::wstring settings = L"[MultiLanguage]\r\nMultiLanguage=";
        settings += language;
        settings += L"\r\n";
        WriteUtf16(folder + L"\\Settings.ini", settings);
        MainDialogFixture::OpenDialog();
    }
};

}  // namespace

TEST_F(MainDialogLook, TooltipsComeFromTheLanguageFileAndAMissingKeyKeepsTheEnglishText)
{
    // A language that translates only some of the buttons.
    WriteUtf16(folder + L"\\language\\Partial.ini",
               L"[MainDialog]\r\n7012=Weg damit\r\n7018=Foto\r\n7019=Beim Abspielen\r\n"
               L"[Movie Editor]\r\n10004=Abspielen\r\n");
    // The skin library writes down every window it is given.
    const std::wstring skinLog = folder + L"\\skin.log";
    SetEnvironmentVariableW(L"MOVALTO_SKINLOG", skinLog.c_str());
    OpenDialog(L"Partial.ini");
    SetEnvironmentVariableW(L"MOVALTO_SKINLOG", nullptr);
    std::string skinned;
    {
        HANDLE file = CreateFileW(skinLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char buffer[65536];
        DWORD got = 0;
        ReadFile(file, buffer, sizeof(buffer), &got, nullptr);
        CloseHandle(file);
        skinned.assign(buffer, got);
    }
    // The six icon buttons are skinned one by one; the picture buttons are not.
    for (int id : {1001, 1002, 1003, 1004, 1005, 1029, 1006, 1031}) {
        char line[32];
        snprintf(line, sizeof(line), "window %08lx", static_cast<unsigned long>(HandleToULong(GetDlgItem(window, id))));
        EXPECT_EQ(skinned.find(line) != std::string::npos, id < 1006 || id == 1029) << "button " << id;
    }
    struct Case {
        int id;
        const wchar_t* tooltip;
    };
    const Case cases[] = {
        {1001, L"Add Video File(s)"},  // key missing: the English text
        {1002, L"Weg damit"},
        {1029, L"Select output folder"},
        {1006, L"About"},
        {1120, L"PSP Movie Manager"},
        {1031, L"Start now"},
        {1044, L"Abspielen"},
        {1045, L"Stop"},
        {1050, L"Foto\nBeim Abspielen"},  // two texts, one per line
        {1043, L"Customize the profile: video size, video codec and more."},
        {1122, L"Burn Existing DVD Files"},
        {1121, L"(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TooltipOf(window, c.id), c.tooltip) << "button " << c.id;
    // The picker shows the current profile once the buttons are set up.
    CString shown;
    dialog->GetProfilePicker().GetWindowText(shown);
    ASSERT_NE(g_ProfileManager.GetCurrentProfile(), nullptr);
    EXPECT_EQ(std::wstring(shown), std::wstring(g_ProfileManager.GetCurrentProfile()->desc_s));
    // Nothing in the program sends the row check message; it is answered all the same.
    EXPECT_EQ(SendMessageW(window, WM_CHECK_ROW, 0, 0), 0);
}

TEST_F(MainDialogLook, TheLanguageListNamesEveryFileAndSelectsTheCurrentLanguage)
{
    WriteUtf16(folder + L"\\language\\readme.txt", L"Language files go here.\r\n");
    CreateDirectoryW((folder + L"\\language\\old").c_str(), nullptr);
    OpenDialog(L"English.ini");
    HWND combo = GetDlgItem(window, 1208);
    std::vector<std::wstring> entries = ComboEntries(combo);
    std::vector<std::wstring> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    // Folders are left out; a file of another kind is listed without its last four characters.
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"Deutsch", L"English", L"readme"}));
    int current = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    ASSERT_GE(current, 0);
    EXPECT_EQ(entries[current], L"English");
}

TEST_F(MainDialogLook, TheStopLookKeepsItsTooltipThroughALanguageChange)
{
    OpenDialog(L"English.ini");
    dialog->SetStartButtonLook(true);
    EXPECT_EQ(TooltipOf(window, 1031), L"Stop");
    std::vector<std::wstring> entries = ComboEntries(GetDlgItem(window, 1208));
    auto deutsch = std::find(entries.begin(), entries.end(), L"Deutsch");
    ASSERT_NE(deutsch, entries.end());
    apptest::SelectComboItem(window, 1208, static_cast<int>(deutsch - entries.begin()));
    EXPECT_EQ(TooltipOf(window, 1031), std::wstring(GetLanguageSectionString(L"Movie Editor", 10006, L"?")));
    EXPECT_EQ(TooltipOf(window, 1001), std::wstring(GetLanguageSectionString(L"MainDialog", 7011, L"?")));
    dialog->SetStartButtonLook(false);
    EXPECT_EQ(TooltipOf(window, 1031), std::wstring(GetLanguageSectionString(L"MainDialog", 7017, L"?")));
    EXPECT_NE(TooltipOf(window, 1031), L"Start now");
}
