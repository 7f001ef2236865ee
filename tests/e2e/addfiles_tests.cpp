// Adding files to the real program: dropped and opened clips are probed by the
// encoder process and listed with their information; a file that is no video
// is reported and not listed; the settings are written back on close.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

using namespace e2e;

namespace {

std::vector<std::wstring> Inputs(HWND main)
{
    std::vector<std::wstring> names;
    for (int row = 0; row < RowCount(main); ++row)
        names.push_back(CellText(main, 1, row));
    return names;
}

class AddFiles : public ProgramTest {};

}  // namespace

TEST_F(AddFiles, DroppedAndOpenedClipsAreListedWithTheirInformation)
{
    StartProgram(L"addfiles_list");
    const std::wstring clips = ClipsFolder();
    EXPECT_EQ(RowCount(main), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, 1000))) << "the grid shows while the list is empty";
    SaveScreenshot(main, ShotFolder() + L"addfiles_empty_list.png");

    // A second drop while the first is still being probed is added too.
    DropFiles(main, {clips + L"clip_one.mp4", clips + L"clip_two.avi"});
    DropFiles(main, {clips + L"clip_three.mpg"});
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 3; }, kAddLimitMs)) << RowCount(main) << " rows";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, 1000)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, 1167)));

    struct Expected {
        const wchar_t* input;
        const wchar_t* information;
    };
    const Expected expected[] = {
        {L"clip_one.mp4", L"Total: 00:00:02; Not Trimmed; Size:320x240; Output File:"},
        {L"clip_two.avi", L"Total: 00:00:03; Not Trimmed; Size:352x288; Output File:"},
        {L"clip_three.mpg", L"Total: 00:00:04; Not Trimmed; Size:320x240; Output File:"},
    };
    std::wstring ext;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(CellText(main, 0, row), L"1");
        EXPECT_EQ(CellText(main, 1, row), expected[row].input);
        EXPECT_EQ(CellText(main, 2, row).rfind(expected[row].information, 0), 0u) << CellText(main, 2, row);
        std::wstring out = CellText(main, 3, row);
        std::wstring base = expected[row].input;
        base = base.substr(0, base.rfind(L'.'));
        EXPECT_EQ(out.rfind(base + L".", 0), 0u) << out;
        ext = out.substr(out.rfind(L'.'));
        EXPECT_EQ(CellText(main, 4, row), L"0|Ready");
    }

    // The open dialog adds one more; its output name is kept apart from the first.
    PostCommand(main, 1001);
    HWND open = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (open = FindDialogWith(app.Id(), main, 0x47C)) != nullptr; }, kStartLimitMs))
        << "no open dialog";
    SetDlgItemTextW(open, 0x47C, (clips + L"clip_one.mp4").c_str());
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 4; }, kAddLimitMs)) << RowCount(main) << " rows";
    EXPECT_EQ(CellText(main, 1, 3), L"clip_one.mp4");
    EXPECT_EQ(CellText(main, 3, 3), L"clip_one (2)" + ext);

    // Not a video: the notice, and no row.
    DropFiles(main, {clips + L"notes.mp4"});
    HWND notice = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (notice = FindDialogWith(app.Id(), main, 1123)) != nullptr; }, kAddLimitMs))
        << "no notice for a file that is no video";
    wchar_t shown[MAX_PATH] = {};
    GetDlgItemTextW(notice, 1123, shown, MAX_PATH);
    EXPECT_NE(std::wstring(shown).find(L"notes.mp4"), std::wstring::npos) << shown;
    SaveScreenshot(notice, ShotFolder() + L"addfiles_notice.png");
    PostMessageW(notice, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(notice) && IsWindowEnabled(main); }, kStartLimitMs));
    EXPECT_EQ(RowCount(main), 4);

    // Up, Down and Del act on the row the user clicked; the ends stay put.
    typedef std::vector<std::wstring> Names;
    ClickRow(main, 1);
    SendCommand(main, 1003);
    EXPECT_EQ(Inputs(main), (Names{L"clip_two.avi", L"clip_one.mp4", L"clip_three.mpg", L"clip_one.mp4"}));
    EXPECT_EQ(CellText(main, 3, 0).rfind(L"clip_two.", 0), 0u) << "the row shows another item's output";
    ClickRow(main, 0);
    SendCommand(main, 1003);
    ClickRow(main, 3);
    SendCommand(main, 1004);
    EXPECT_EQ(Inputs(main), (Names{L"clip_two.avi", L"clip_one.mp4", L"clip_three.mpg", L"clip_one.mp4"}));
    ClickRow(main, 2);
    SendCommand(main, 1002);
    EXPECT_EQ(Inputs(main), (Names{L"clip_two.avi", L"clip_one.mp4", L"clip_one.mp4"}));
    EXPECT_EQ(CellText(main, 3, 2), L"clip_one (2)" + ext);

    SaveScreenshot(main, ShotFolder() + L"addfiles_main_window.png");

    DWORD code = 1234;
    CloseProgram(&code);
    EXPECT_EQ(code, 0u);
    // The settings were written back, with the output folder the test gave.
    EXPECT_EQ(SettingsValue(L"General Setting", L"Output Folder"), output);

    // The log process received the program's lines and wrote them down.
    const std::string log = LogText();
    EXPECT_NE(log.find("clip_two.avi Successful"), std::string::npos) << "log: " << log.substr(0, 2000);
    EXPECT_NE(log.find("notes.mp4 Failed"), std::string::npos);
}

namespace {

// The decoder add-on counts as installed while its registry value names an
// existing file.
void SetAddOnInstalled(bool installed, const std::wstring& file)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path");
    if (!installed)
        return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"path", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                   static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

}  // namespace

// A file that is no media at all gets the unsupported-file notice: no decoder
// would help. Only media whose picture no decoder reads is offered the decoder,
// unless the add-on is there already. A file that is not there gets the
// notice saying it was not found. A good clip whose path is too long for the
// encoder, on a volume where no shorter name of it can be made, gets the
// notice saying so and what to do about it.
TEST_F(AddFiles, EachFileThatCannotBeAddedGetsTheNoticeThatFitsIt)
{
    // Neither short names nor links: the volume the long path lies on.
    struct NoShorterNames {
        NoShorterNames() { SetEnvironmentVariableW(L"MOVALTO_PATH_ALIAS_WAYS", L"0"); }
        ~NoShorterNames() { SetEnvironmentVariableW(L"MOVALTO_PATH_ALIAS_WAYS", nullptr); }
    } noShorterNames;
    StartProgram(L"addfiles_notices");
    std::wstring deep = folder + L"deep\\";
    CreateDirectoryW(deep.c_str(), nullptr);
    for (wchar_t letter : {L'a', L'b', L'c', L'd', L'e'}) {
        deep += std::wstring(60, letter) + L"\\";
        CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr);
    }
    const std::wstring longPath = deep + L"clip_one.mp4";
    ASSERT_GT(longPath.size(), 300u);
    ASSERT_TRUE(CopyFileW((ClipsFolder() + L"clip_one.mp4").c_str(), (L"\\\\?\\" + longPath).c_str(), FALSE));

    const int kUnsupported = 1231;
    const int kDecoderOffer = 1232;
    const int kAdvice = 1239;
    const wchar_t* kCannotSupport = L"This file is not supported:";
    struct Case {
        std::wstring path;
        bool addOnInstalled;
        int notice;
        const wchar_t* label;   // of the unsupported-file notice
        const wchar_t* advice;  // under the file, when the notice has one
    };
    const std::wstring clips = ClipsFolder();
    const Case cases[] = {
        {clips + L"notes.mp4", false, kUnsupported, kCannotSupport, nullptr},
        {clips + L"empty.mp4", false, kUnsupported, kCannotSupport, nullptr},
        {clips + L"truncated.mp4", false, kUnsupported, kCannotSupport, nullptr},
        {clips + L"nodecoder.avi", false, kDecoderOffer, nullptr, nullptr},
        {clips + L"nodecoder.avi", true, kUnsupported, kCannotSupport, nullptr},
        {clips + L"notes.mp4", true, kUnsupported, kCannotSupport, nullptr},
        {clips + L"no such clip.mp4", false, kUnsupported, L"Cannot find file:", nullptr},
        {longPath, false, kUnsupported, L"The file's path is too long to be opened here:",
         L"Move the file to a folder with a shorter path, or give it a shorter name, and add it again."},
    };
    for (const Case& c : cases) {
        const std::wstring file = c.path.substr(c.path.rfind(L'\\') + 1);
        SCOPED_TRACE(Narrow(file) + (c.addOnInstalled ? " with the add-on" : "") +
                     (c.path.size() > MAX_PATH ? " by a long path" : ""));
        ASSERT_NO_FATAL_FAILURE(SetAddOnInstalled(c.addOnInstalled, folder + L"link.ini"));
        HWND notice = DropAndWaitForDialogWith(c.path, 1123);
        ASSERT_NE(notice, nullptr) << "no notice";
        EXPECT_NE(GetDlgItem(notice, c.notice), nullptr)
            << "the " << (c.notice == kUnsupported ? "unsupported-file notice" : "decoder offer") << " did not come";
        wchar_t shownFile[1024] = {};
        GetDlgItemTextW(notice, 1123, shownFile, 1024);
        EXPECT_EQ(c.path, shownFile);
        if (c.label != nullptr) {
            wchar_t label[MAX_PATH] = {};
            GetDlgItemTextW(notice, 1231, label, MAX_PATH);
            EXPECT_EQ(std::wstring(c.label), label);
            HWND advice = GetDlgItem(notice, kAdvice);
            wchar_t adviceText[MAX_PATH] = {};
            GetDlgItemTextW(notice, kAdvice, adviceText, MAX_PATH);
            EXPECT_EQ(c.advice != nullptr, advice != nullptr && IsWindowVisible(advice));
            if (c.advice != nullptr) {
                EXPECT_EQ(std::wstring(c.advice), adviceText);
                SaveScreenshot(notice, ShotFolder() + L"addfiles_long_path_notice.png");
            }
        }
        PostMessageW(notice, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(notice) && IsWindowEnabled(main); }, kStartLimitMs));
    }
    SetAddOnInstalled(false, L"");
    EXPECT_EQ(RowCount(main), 0);
    CloseProgram();
    const std::string log = LogText();
    EXPECT_NE(log.find("no such clip.mp4 Failed the file was not found"), std::string::npos);
    // The reason the encoder was not given the file, and that it was not read.
    EXPECT_NE(log.find("clip_one.mp4 Failed the path is too long for the encoder"), std::string::npos);
    EXPECT_NE(log.find("too long for the encoder, and no other name"), std::string::npos);
}

TEST_F(AddFiles, ASoundFileIsListedForTheSoundProfiles)
{
    StartProgram(L"addfiles_sound");
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"sound.mp3"}));
    EXPECT_EQ(CellText(main, 1, 0), L"sound.mp3");
    EXPECT_EQ(CellText(main, 2, 0).rfind(L"Total: 00:00:03;", 0), 0u) << CellText(main, 2, 0);
    EXPECT_EQ(CellText(main, 4, 0), L"0|Ready");
    CloseProgram();
}
