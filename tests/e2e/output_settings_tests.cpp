// The output settings dialog of the real program, opened with the main
// window's Settings button: its layout for each kind of profile read back from
// the window, the couplings of its combos, Default and Cancel, and OK reaching
// the converted files (read by ffprobe afterwards, check_settings_outputs.py)
// and the DVD burn (the image recorder's image and call log).
#include "tests/e2e/RunFixture.h"

#include <commctrl.h>

#include <set>
#include <string>

using namespace e2e;
using namespace e2e::run;

namespace {

const int kSettingsButton = 1043;
const DWORD kBoxLimitMs = 60000;

// Profile ids of the shipped profiles.
const int kMp4Profile = 30;
const int kPspTvProfile = 6;
const int kDvdProfile = 10;
const int kMp3Profile = 302;
const int kM4aProfile = 300;

class Settings : public Run {
protected:
    // Opens the dialog with the main window's button; NULL when none came.
    HWND OpenSettings()
    {
        PostCommand(main, kSettingsButton);
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, 1083)) != nullptr; }, 30000);
        return dialog;
    }

    // Ends the dialog with the button and waits until it has gone.
    void EndDialog(HWND dialog, int button)
    {
        Click(dialog, button);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 30000)) << "the dialog stayed open";
    }

    static int Sel(HWND dialog, int id)
    {
        return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
    }

    // The meter's label shows the text within a limit.
    static bool MeterReads(HWND dialog, const std::wstring& text)
    {
        bool shown = WaitFor([&] { return Text(dialog, 1166) == text; }, 10000);
        EXPECT_TRUE(shown) << Narrow(Text(dialog, 1166)) << " instead of " << Narrow(text);
        return shown;
    }

    // Chooses the combo's item as a user would: selection, then its notice.
    static void Choose(HWND dialog, int id, int index)
    {
        HWND combo = GetDlgItem(dialog, id);
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }

    static void Type(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }

    static std::wstring Text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

    // The control's top in the dialog's client pixels.
    static int Top(HWND dialog, int id)
    {
        RECT rc = {};
        GetWindowRect(GetDlgItem(dialog, id), &rc);
        POINT p = {rc.left, rc.top};
        ScreenToClient(dialog, &p);
        return p.y;
    }

    static int Height(HWND window)
    {
        RECT rc = {};
        GetWindowRect(window, &rc);
        return rc.bottom - rc.top;
    }

    // A line for check_settings_outputs.py: the file and what ffprobe must read in it.
    void AddChecked(const std::wstring& path, const std::wstring& expectations)
    {
        checked += path + L"|" + expectations + L"\n";
        EXPECT_TRUE(WriteTextFile(folder + L"settings_outputs.txt", checked, false));
    }

    std::wstring checked;
};

}  // namespace

TEST_F(Settings, TheLayoutFollowsTheKindOfProfile)
{
    struct Case {
        int profile;
        int height;
        std::set<int> shown;
        std::set<int> hidden;
        int buttonsTop;
        int volumeTop;
    };
    const std::set<int> allDvd = {1141, 1130, 1109, 1018, 1110, 1019, 1132, 1129, 1113, 1020,
                                  1111, 1125, 1112, 1126, 1131, 1133, 1166, 1142, 1251};
    const std::set<int> metadata = {1171, 1172, 1173, 1174, 1175, 1176, 1177, 1178, 1179, 1180, 1181, 1182};
    const std::set<int> video = {1098, 1015, 1102, 1033, 1099, 1034, 1103, 1017};
    const std::set<int> audio = {1100, 1022, 1104, 1035, 1101, 1016, 1106, 1027};
    auto join = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {kMp4Profile, 320, join(join(video, audio), {1105, 1041, 1083}),
         join(join(allDvd, metadata), {1108, 1037, 1107, 1030}), 261, 215},
        {kPspTvProfile, 320, join(join(video, audio), {1108, 1037, 1105, 1041, 1083}),
         join(join(allDvd, metadata), {1107, 1030}), 261, 215},
        {kDvdProfile, 600, join(join(join(video, audio), allDvd), {1108, 1037, 1107, 1030, 1105, 1041, 1083}), metadata,
         537, 251},
        {kMp3Profile, 380, join(join(audio, metadata), {1105, 1041, 1083}), join(join(video, allDvd), {1108, 1037}),
         312, 251},
        {kM4aProfile, 259, join(audio, {1105, 1041, 1083}), join(join(video, allDvd), metadata), 199, 143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        StartProgram(L"settings_layout", L"Profiles Index=" + std::to_wstring(c.profile) + L"\r\n", {});
        HWND dialog = OpenSettings();
        ASSERT_NE(dialog, nullptr) << "the settings did not open; " << ProgramState();
        EXPECT_EQ(Height(dialog), c.height);
        for (int id : c.shown)
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, id))) << id << " hidden";
        for (int id : c.hidden)
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, id))) << id << " shown";
        for (int id : {1096, 1032})
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, id))) << id << " shown";
        for (int id : {1, 2, 3})
            EXPECT_EQ(Top(dialog, id), c.buttonsTop) << "button " << id;
        EXPECT_EQ(Top(dialog, 1105), c.volumeTop);
        EXPECT_EQ(Top(dialog, 1039), 36);
        if (c.profile == kPspTvProfile) {
            // The volume sits beside the aspect row.
            EXPECT_EQ(Top(dialog, 1108), 215);
            RECT label = {}, aspect = {};
            GetWindowRect(GetDlgItem(dialog, 1105), &label);
            GetWindowRect(GetDlgItem(dialog, 1037), &aspect);
            EXPECT_GT(label.left, aspect.right) << "the volume is not beside the aspect";
        }
        if (c.profile == kMp3Profile)
            SaveScreenshot(dialog, ShotFolder() + L"settings_profile_302.png");
        if (c.profile == kDvdProfile) {
            EXPECT_EQ(Top(dialog, 1133), 324);
            EXPECT_EQ(Top(dialog, 1126), 494);
        }
        EndDialog(dialog, IDCANCEL);
        CloseProgram();
    }
}

TEST_F(Settings, CombosMoveTogetherAndDefaultAndCancelRestore)
{
    StartProgram(L"settings_combos", L"Profiles Index=10\r\nBurn To DVD=0\r\n", {});
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    const int opened[] = {Sel(dialog, 1033), Sel(dialog, 1035), Sel(dialog, 1034), Sel(dialog, 1017),
                          Sel(dialog, 1030)};

    // NTSC and PAL move frame rate and size together.
    Choose(dialog, 1030, 1);
    EXPECT_EQ(Text(dialog, 1030), L"PAL");
    EXPECT_EQ(Sel(dialog, 1017), 0);
    EXPECT_EQ(Sel(dialog, 1034), 1);
    Choose(dialog, 1030, 0);
    EXPECT_EQ(Sel(dialog, 1017), 1);
    EXPECT_EQ(Sel(dialog, 1034), 0);

    // A quick setting moves both qualities and puts the volume back to 100%.
    SendDlgItemMessageW(dialog, 1083, TBM_SETPOS, TRUE, 150);
    Choose(dialog, 1039, 2);
    EXPECT_EQ(Sel(dialog, 1033), 3);
    EXPECT_EQ(Sel(dialog, 1035), 3);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1083, TBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(Text(dialog, 1041), L"100%");

    // Default shows the profile's defaults again.
    Choose(dialog, 1030, 1);
    Click(dialog, 3);
    EXPECT_TRUE(WaitFor([&] { return Sel(dialog, 1033) == opened[0]; }, 10000));
    EXPECT_EQ(Sel(dialog, 1035), opened[1]);
    EXPECT_EQ(Sel(dialog, 1034), opened[2]);
    EXPECT_EQ(Sel(dialog, 1017), opened[3]);
    EXPECT_EQ(Sel(dialog, 1030), opened[4]);

    // Cancel after changes leaves the profile and the settings as they were.
    Choose(dialog, 1030, 1);
    Choose(dialog, 1039, 0);
    Type(dialog, 1125, L"NOT KEPT");
    SendDlgItemMessageW(dialog, 1130, BM_SETCHECK, BST_CHECKED, 0);
    EndDialog(dialog, IDCANCEL);
    dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Sel(dialog, 1033), opened[0]);
    EXPECT_EQ(Sel(dialog, 1030), opened[4]);
    EXPECT_NE(Text(dialog, 1125), L"NOT KEPT");
    EndDialog(dialog, IDCANCEL);
    CloseProgram();
    EXPECT_EQ(SettingsValue(L"Output Setting", L"Burn To DVD"), L"0");
    EXPECT_NE(SettingsValue(L"Output Setting", L"Burn Label"), L"NOT KEPT");
}

TEST_F(Settings, OkReachesTheConvertedVideo)
{
    StartProgram(L"settings_mp4", L"Profiles Index=30\r\n", {Clip{L"noise.mp4", 8.0}});
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    Choose(dialog, 1034, 1);  // 320x240
    Choose(dialog, 1017, 2);  // 25
    Choose(dialog, 1033, 1);  // 768 kbit/s
    Choose(dialog, 1035, 1);  // 96 kbit/s
    Choose(dialog, 1016, 1);  // 48000 Hz
    Choose(dialog, 1027, 1);  // mono
    EndDialog(dialog, IDOK);

    const std::wstring out = OutputOf(0);
    Click(main, 1031);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!");
    EndFolderWindows(app.Id());
    ASSERT_TRUE(FileExists(out)) << ProgramState();
    AddChecked(out, L"width=320;height=240;fps=25;vbitrate=768000;abitrate=96000;rate=48000;channels=1");
    CloseProgram();
}

TEST_F(Settings, TheAudioTagsOfTheDialogAreTheMp3Tags)
{
    // A stored genre outside the list opens on "Pop".
    StartProgram(L"settings_mp3", L"Profiles Index=302\r\n", {kShortA});
    CloseProgram();
    ASSERT_TRUE(WritePrivateProfileStringW(L"ID3", L"GenreIndex", L"148", (folder + L"Settings.ini").c_str()));
    LaunchProgram();
    DropAndWait({ClipsFolder() + kShortA.name});
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr) << ProgramState();
    EXPECT_EQ(Sel(dialog, 1175), 13);
    EXPECT_EQ(Text(dialog, 1175), L"Pop");
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1175, CB_GETCOUNT, 0, 0), 148);

    Type(dialog, 1178, L"Ada Author");
    Type(dialog, 1179, L"Best Album");
    Choose(dialog, 1175, 147);
    Type(dialog, 1180, L"1999");
    Type(dialog, 1181, L"a comment");
    Type(dialog, 1182, L"7");
    EndDialog(dialog, IDOK);

    const std::wstring out = OutputOf(0);
    Click(main, 1031);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!");
    EndFolderWindows(app.Id());
    ASSERT_TRUE(FileExists(out)) << ProgramState();
    AddChecked(out, L"artist=Ada Author;album=Best Album;genre=Synthpop;date=1999;comment=a comment;track=7");
    CloseProgram();
    EXPECT_EQ(SettingsValue(L"ID3", L"GenreIndex"), L"147");
    EXPECT_EQ(SettingsValue(L"ID3", L"Genre"), L"Synthpop");
}

TEST_F(Settings, TheDvdGroupMetersTheListAndItsChoicesReachTheBurn)
{
    StartProgram(L"settings_dvd", L"Profiles Index=10\r\nBurn To DVD=0\r\nDVD Disc Type=0\r\nMultiTask=1\r\n",
                 {Clip{L"long_dvd.mp4", 6581.0}});
    // The list is over a DVD-5 from the start: the warning may come as the dialog opens.
    PostCommand(main, kSettingsButton);
    HWND dialog = nullptr;
    std::wstring openingBox;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (HWND box = FindMessageBox(app.Id()))
                openingBox = AnswerBox(box, IDOK);
            return (dialog = FindDialogWith(app.Id(), main, 1083)) != nullptr && FindMessageBox(app.Id()) == nullptr;
        },
        60000))
        << ProgramState();
    // The bit rates the dialog shows recount the list: 6,000 + 224 kbit/s over 6,581 s.
    HWND quality = GetDlgItem(dialog, 1033);
    SendMessageW(quality, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageW(dialog, 1035, CB_SETCURSEL, 1, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1033, CBN_SELCHANGE), reinterpret_cast<LPARAM>(quality));
    EXPECT_EQ(AnswerMessageBox(app.Id(), kBoxLimitMs), L"The DVD movie is larger than a DVD-5 holds.");
    MeterReads(dialog, L"Used Space: 117.65%");
    // DVD-9 holds it: no warning.
    Click(dialog, 1133);
    MeterReads(dialog, L"Used Space: 61.73%");
    EXPECT_EQ(Text(dialog, 1133), L"DVD-D9/8.5G");
    EXPECT_EQ(FindMessageBox(app.Id()), nullptr);
    // Back to DVD-5 (the recorder's disc is single-layer): the warning again.
    Click(dialog, 1133);
    EXPECT_EQ(AnswerMessageBox(app.Id(), kBoxLimitMs), L"The DVD movie is larger than a DVD-5 holds.");
    MeterReads(dialog, L"Used Space: 117.65%");

    // The blank disc's speeds; a chosen speed stays chosen over a refresh.
    ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessageW(dialog, 1020, CB_GETCOUNT, 0, 0) == 4; }, 30000))
        << SendDlgItemMessageW(dialog, 1020, CB_GETCOUNT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1019, CB_GETCOUNT, 0, 0), 1) << "the image recorder";
    Choose(dialog, 1020, 2);
    SendCommand(dialog, 1129);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1020, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Sel(dialog, 1020), 2) << "the chosen speed was not kept";

    SendDlgItemMessageW(dialog, 1130, BM_SETCHECK, BST_CHECKED, 0);
    Type(dialog, 1125, L"MY DVD LABEL");
    BringToFront(dialog);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SaveScreenshot(dialog, ShotFolder() + L"settings_profile_10.png");
    EndDialog(dialog, IDOK);

    // A DVD run of another item burns with the label and the speed chosen.
    SendCommand(main, 1002);
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 0; }, 10000));
    DropAndWait({ClipsFolder() + kShortB.name});
    Click(main, 1031);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!\nBurn successful") << ProgramState();
    EndFolderWindows(app.Id());
    CloseProgram();
    EXPECT_EQ(SettingsValue(L"Output Setting", L"Burn To DVD"), L"1");
    EXPECT_EQ(SettingsValue(L"Output Setting", L"Burn Label String"), L"MY DVD LABEL");
    std::string log;
    {
        HANDLE file = CreateFileW((folder + L"ImageRecorder.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no call log";
        char buffer[65536];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            log.append(buffer, read);
        CloseHandle(file);
    }
    const size_t speed = log.rfind("call SetBurnSpeed(");
    ASSERT_NE(speed, std::string::npos) << log;
    EXPECT_NE(log.substr(speed, log.find('\n', speed) - speed).find("11080"), std::string::npos)
        << log.substr(speed, 80);
    std::wstring list = folder + L"burn\\disc.iso|" + output + L"DVD\\|MY DVD LABEL\n";
    EXPECT_TRUE(WriteTextFile(folder + L"burned_images.txt", list, false));
}
