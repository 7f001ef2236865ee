// The main window's language and look in the real program: choosing another
// language in the language list switches the control texts, the list's
// headings and the buttons' tooltips at once, and the choice outlives the
// program; during a run Start shows Stop. Screenshots in both languages, with
// files listed, are left for review.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

std::wstring IniText(const std::wstring& file, const wchar_t* section, const wchar_t* key)
{
    wchar_t text[512] = {};
    GetPrivateProfileStringW(section, key, L"", text, 512, file.c_str());
    return text;
}

struct Expected {
    int id;  // control, or -1..-5 for grid heading column 0..4
    const wchar_t* section;
    const wchar_t* key;
};

// The texts that follow the language: the five control texts and the headings.
const Expected kTexts[] = {
    {1235, L"PROFILE CUSTOM", L"10500"}, {1096, L"PROFILE CUSTOM", L"10525"}, {1127, L"PROFILE CUSTOM", L"10502"},
    {1043, L"MainDialog", L"7053"},      {1128, L"MainDialog", L"7059"},      {-1, L"MainDialog", L"7026"},
    {-2, L"MainDialog", L"7027"},        {-3, L"MainDialog", L"7028"},        {-4, L"MainDialog", L"7029"},
    {-5, L"MainDialog", L"7030"},
};

std::wstring Shown(HWND main, int id)
{
    return id >= 0 ? WindowText(GetDlgItem(main, id)) : CellText(main, -id - 1, -1);
}

class Look : public ProgramTest {};

}  // namespace

TEST_F(Look, ChoosingDeutschSwitchesTextsHeadingsAndTooltipsAndIsKept)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"look_language"));
    const std::wstring english = folder + L"language\\English.ini";
    const std::wstring deutsch = folder + L"language\\Deutsch.ini";

    for (const Expected& text : kTexts)
        EXPECT_EQ(Shown(main, text.id), IniText(english, text.section, text.key)) << "control " << text.id;
    EXPECT_EQ(TooltipText(app.Id(), GetDlgItem(main, 1001)), L"Add Video File(s)");
    EXPECT_EQ(TooltipText(app.Id(), GetDlgItem(main, 1031)), L"Start now");

    // Files in the list, so that the screenshots show rows too.
    const std::wstring clips = ClipsFolder();
    DropAndWait({clips + L"clip_one.mp4", clips + L"clip_two.avi", clips + L"clip_three.mpg"});
    SaveScreenshot(main, ShotFolder() + L"look_main_english.png");

    // The user opens the list and picks Deutsch: the selection, then the
    // combo's notice to its parent.
    HWND combo = GetDlgItem(main, 1208);
    int pick = -1;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        if (ComboEntry(combo, i) == L"Deutsch")
            pick = i;
    }
    ASSERT_GE(pick, 0) << "Deutsch is not offered";
    SendMessageW(combo, CB_SETCURSEL, pick, 0);
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(1208, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));

    for (const Expected& text : kTexts) {
        const std::wstring german = IniText(deutsch, text.section, text.key);
        ASSERT_FALSE(german.empty());
        // ("Status" is German too.)
        if (text.id >= 0) {
            EXPECT_NE(german, IniText(english, text.section, text.key)) << "the same in both languages: " << text.id;
        }
        EXPECT_EQ(Shown(main, text.id), german) << "control " << text.id;
    }
    EXPECT_EQ(TooltipText(app.Id(), GetDlgItem(main, 1001)), IniText(deutsch, L"MainDialog", L"7011"));
    EXPECT_EQ(TooltipText(app.Id(), GetDlgItem(main, 1050)),
              IniText(deutsch, L"MainDialog", L"7018") + L"\n" + IniText(deutsch, L"MainDialog", L"7019"));
    SaveScreenshot(main, ShotFolder() + L"look_main_deutsch.png");

    // A run: Start turns into Stop, which stops it, and turns back.
    const std::wstring stopTip = IniText(deutsch, L"Movie Editor", L"10006");
    const std::wstring startTip = IniText(deutsch, L"MainDialog", L"7017");
    HWND start = GetDlgItem(main, 1031);
    PostCommand(main, 1031);
    EXPECT_TRUE(WaitFor([&] { return TooltipText(app.Id(), start) == stopTip; }, kStartLimitMs, 100))
        << "Start did not turn into Stop";
    SaveScreenshot(main, ShotFolder() + L"look_run_deutsch.png");
    PostCommand(main, 1031);
    HWND box = WaitMessageBox(app.Id(), kAddLimitMs);
    ASSERT_NE(box, nullptr) << "the run did not end";
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitFor([&] { return TooltipText(app.Id(), start) == startTip; }, kStartLimitMs, 100))
        << "Stop did not turn back into Start";
    // A stopped run opens no folder; one that came is ended all the same.
    EndFolderWindows(app.Id(), 2000);

    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    EXPECT_EQ(IniText(folder + L"Settings.ini", L"MultiLanguage", L"MultiLanguage"), L"deutsch.ini");

    // The next start comes up in German.
    Process again;
    ASSERT_TRUE(again.Start(folder + L"Movalto.exe"));
    main = WaitTopLevel(again.Id(), L"#32770", kStartLimitMs);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(main, 1235)), IniText(deutsch, L"PROFILE CUSTOM", L"10500"));
    combo = GetDlgItem(main, 1208);
    EXPECT_EQ(ComboEntry(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0))), L"Deutsch");
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(again.WaitExit(kStartLimitMs));
}

// Read from the program file itself: its pictures come from several resource
// scripts, which the linker merges.
TEST_F(Look, EveryPictureTheMainWindowNamesIsInTheProgram)
{
    folder = MakeProgramFolder(L"look_pictures");
    ASSERT_FALSE(folder.empty());
    HMODULE module = LoadLibraryExW((folder + L"Movalto.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const UINT bitmaps[] = {130, 131, 132, 134, 135, 136, 143, 144, 145, 146, 147, 148, 167, 168, 169,
                            175, 176, 177, 178, 183, 184, 185, 214, 220, 221, 222, 897, 898, 899};
    for (UINT id : bitmaps) {
        HANDLE image = LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
        EXPECT_NE(image, nullptr) << "bitmap " << id;
        BITMAP info = {};
        if (image != nullptr && GetObjectW(image, sizeof(info), &info) != 0) {
            EXPECT_GE(info.bmWidth, 16) << "bitmap " << id;
        }
        if (image != nullptr)
            DeleteObject(image);
    }
    // The icons of the list buttons are 24 x 24 and none is another's picture.
    const UINT icons[] = {152, 153, 154, 155, 156, 158};
    std::vector<std::vector<BYTE>> seen;
    for (UINT id : icons) {
        HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
        ASSERT_NE(group, nullptr) << "icon " << id;
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr) << "icon " << id;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour = {};
        GetObjectW(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, 24) << "icon " << id;
        std::vector<BYTE> bits(static_cast<size_t>(colour.bmWidthBytes) * colour.bmHeight);
        GetBitmapBits(info.hbmColor, static_cast<LONG>(bits.size()), bits.data());
        for (const std::vector<BYTE>& other : seen)
            EXPECT_TRUE(bits != other) << "icon " << id << " repeats another icon";
        seen.push_back(bits);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    EXPECT_NE(LoadImageW(module, MAKEINTRESOURCEW(133), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR), nullptr);
    // The program's own icon is its own picture, not one of the list's.
    HICON program = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(128), IMAGE_ICON, 24, 24, LR_DEFAULTCOLOR));
    ASSERT_NE(program, nullptr) << "the program icon";
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(program, &info));
    BITMAP colour = {};
    GetObjectW(info.hbmColor, sizeof(colour), &colour);
    std::vector<BYTE> bits(static_cast<size_t>(colour.bmWidthBytes) * colour.bmHeight);
    GetBitmapBits(info.hbmColor, static_cast<LONG>(bits.size()), bits.data());
    for (const std::vector<BYTE>& other : seen)
        EXPECT_TRUE(bits != other) << "the program icon shows a list icon";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(program);
    FreeLibrary(module);
}
