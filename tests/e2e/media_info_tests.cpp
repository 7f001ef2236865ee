// The media information dialog of the real program, opened from the file
// list: its categories and values against ffprobe's view of the same files
// (media_facts.txt, written by make_e2e_clips.py), the row it opens on when
// the double click lands on the half-shown last row, and its audio track
// choice, which the main window's audio list and the converted file follow
// (the output's tone is read afterwards, see check_media_info_outputs.py).
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const int kAudioCombo = 1033;
const int kStartButton = 1031;
// The main window's notice that refills its audio list from a row's item.
const UINT kFillAudioList = WM_APP + 0x8D;

// ffprobe's facts: "file:key" to value.
std::map<std::string, std::string> ReadFacts()
{
    std::map<std::string, std::string> facts;
    std::ifstream in(Narrow(ClipsFolder()) + "media_facts.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

// What the dialog's tree shows: the categories in their order and, for each,
// its rows' names and values.
struct Shown {
    std::vector<std::string> categories;
    std::map<std::string, std::map<std::string, std::string>> values;

    std::string Value(const std::string& category, const std::string& name) const
    {
        auto c = values.find(category);
        if (c == values.end())
            return "(no category)";
        auto v = c->second.find(name);
        return v == c->second.end() ? "(no row)" : v->second;
    }
};

// A number at the start of the text ("25.000 fps", "320 pixels"); NaN when none.
double Leading(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? std::nan("") : value;
}

// "HH:MM:SS.mmm" in seconds.
double ClockSeconds(const std::string& text)
{
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%lf", &h, &m, &s) != 3)
        return std::nan("");
    return h * 3600.0 + m * 60.0 + s;
}

class MediaInfo : public ProgramTest {
protected:
    void SetUp() override { facts = ReadFacts(); }

    std::string Fact(const std::string& file, const std::string& key)
    {
        auto f = facts.find(file + ":" + key);
        return f == facts.end() ? "" : f->second;
    }

    // Opens the dialog by a double click on the row; NULL when none came.
    HWND OpenDialog(int row)
    {
        DoubleClickRow(main, row);
        return WaitWindow([&] { return FindDialogTitled(app.Id(), L"Media Information"); }, 20000);
    }

    // Presses the dialog's button and waits until it is gone.
    void Close(HWND dialog, int button)
    {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stayed open";
    }

    static HWND DialogCombo(HWND dialog) { return FindDescendant(dialog, L"ComboBoxEx32"); }

    static Shown Read(HWND dialog)
    {
        Shown shown;
        HWND list = FindDescendant(dialog, L"SysListView32");
        EXPECT_NE(list, nullptr) << "no property list in the dialog";
        if (list == nullptr)
            return shown;
        std::string category;
        for (const auto& row : ListViewRows(list, 2)) {
            const std::string name = Narrow(row[0]);
            // Property names start with their number (" 1. Path", "10. Language").
            const bool property =
                !name.empty() && (name[0] == ' ' || std::isdigit(static_cast<unsigned char>(name[0])));
            if (!property) {
                category = name;
                shown.categories.push_back(name);
                continue;
            }
            shown.values[category][name] = Narrow(row[1]);
        }
        return shown;
    }

    // Every value the dialog shows for the file agrees with ffprobe's.
    void ExpectAgreesWithProbe(const Shown& shown, const std::string& file)
    {
        const int videos = std::stoi(Fact(file, "videos"));
        const int audios = std::stoi(Fact(file, "audios"));
        std::vector<std::string> expected = {"General"};
        for (int i = 0; i < videos; ++i)
            expected.push_back("Video Stream #" + std::to_string(i));
        for (int i = 0; i < audios; ++i)
            expected.push_back("Audio Stream #" + std::to_string(i));
        EXPECT_EQ(shown.categories, expected);

        const std::string general = "General";
        const std::string path = shown.Value(general, " 1. Path");
        EXPECT_EQ(path.substr(path.size() >= file.size() ? path.size() - file.size() : 0), file);
        EXPECT_NE(shown.Value(general, " 3. Size").find("(" + Fact(file, "size") + " bytes)"), std::string::npos)
            << shown.Value(general, " 3. Size");
        EXPECT_NEAR(ClockSeconds(shown.Value(general, " 4. Length")), std::stod(Fact(file, "duration")), 0.05)
            << shown.Value(general, " 4. Length");
        EXPECT_NEAR(Leading(shown.Value(general, " 5. Bitrate")), std::stod(Fact(file, "bit_rate")) / 1000, 2.0)
            << shown.Value(general, " 5. Bitrate");

        for (int i = 0; i < videos; ++i) {
            const std::string category = "Video Stream #" + std::to_string(i);
            const std::string key = "video" + std::to_string(i) + ":";
            SCOPED_TRACE(category);
            EXPECT_EQ(shown.Value(category, " 3. Format"), Fact(file, key + "codec"));
            EXPECT_EQ(shown.Value(category, " 6. Width"), Fact(file, key + "width") + " pixels");
            EXPECT_EQ(shown.Value(category, " 7. Height"), Fact(file, key + "height") + " pixels");
            EXPECT_EQ(shown.Value(category, " 9. Frame rate"), Fact(file, key + "frame_rate") + " fps");
        }
        for (int i = 0; i < audios; ++i) {
            const std::string category = "Audio Stream #" + std::to_string(i);
            const std::string key = "audio" + std::to_string(i) + ":";
            SCOPED_TRACE(category);
            EXPECT_EQ(shown.Value(category, " 3. Format"), Fact(file, key + "codec"));
            EXPECT_EQ(Leading(shown.Value(category, " 5. Channels")), std::stod(Fact(file, key + "channels")))
                << shown.Value(category, " 5. Channels");
            EXPECT_EQ(shown.Value(category, " 7. Sample Rate"), Fact(file, key + "sample_rate") + " Hz");
            EXPECT_NEAR(Leading(shown.Value(category, " 8. Bitrate")), std::stod(Fact(file, key + "bit_rate")) / 1000,
                        2.0)
                << shown.Value(category, " 8. Bitrate");
            // A track tagged with no language ("und" in MP4) has no language row.
            const std::string language = Fact(file, key + "language");
            EXPECT_EQ(shown.Value(category, "10. Language"),
                      language.empty() || language == "und" ? std::string("(no row)") : language);
        }
    }

    // Makes the row current and chooses the main window's audio entry. The
    // list is refilled by posted notices (the end of the adding posts one),
    // and one handled between the choice and its notice undoes the choice:
    // the list is refilled from the item at once to see what the item kept,
    // and the choice is given again until it holds.
    void ChooseMainAudio(int row, int entry)
    {
        ClickRow(main, row);
        HWND combo = GetDlgItem(main, kAudioCombo);
        ASSERT_TRUE(WaitFor([&] { return SendMessageW(combo, CB_GETCOUNT, 0, 0) == 2; }, 10000));
        ASSERT_TRUE(WaitFor(
            [&] {
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
                SendMessageW(main, WM_COMMAND, MAKEWPARAM(kAudioCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
                SendMessageW(main, kFillAudioList, static_cast<WPARAM>(row), 0);
                return MainAudio() == entry;
            },
            10000))
            << "the item kept entry " << MainAudio();
    }

    int MainAudio() { return static_cast<int>(SendMessageW(GetDlgItem(main, kAudioCombo), CB_GETCURSEL, 0, 0)); }

    std::map<std::string, std::string> facts;
};

}  // namespace

TEST_F(MediaInfo, TwoSoundTracksAreShownAndTheChosenOneIsConverted)
{
    ASSERT_FALSE(facts.empty()) << "no media_facts.txt beside the clips";
    StartProgram(L"media_info_tracks");
    DropAndWait({ClipsFolder() + L"two_tracks.mp4", ClipsFolder() + L"clip_three.mpg"});
    ASSERT_NO_FATAL_FAILURE(ChooseMainAudio(0, 1));

    // The item's track (1) is the dialog's choice; Cancel keeps it even when
    // another entry was chosen.
    HWND dialog = OpenDialog(0);
    ASSERT_NE(dialog, nullptr) << "no media information dialog; " << ProgramState();
    SaveScreenshot(dialog, ShotFolder() + L"media_info_two_tracks.png");
    ExpectAgreesWithProbe(Read(dialog), "two_tracks.mp4");
    HWND combo = DialogCombo(dialog);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    Close(dialog, IDCANCEL);
    EXPECT_EQ(MainAudio(), 1);

    dialog = OpenDialog(0);
    ASSERT_NE(dialog, nullptr);
    combo = DialogCombo(dialog);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "Cancel changed the item's track";

    // Entry 0 and OK: the main window's audio list follows.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    Close(dialog, IDOK);
    EXPECT_TRUE(WaitFor([&] { return MainAudio() == 0; }, 10000)) << "the audio list shows " << MainAudio();

    // An item without sound: no audio category, an empty choice; OK keeps it.
    dialog = OpenDialog(1);
    ASSERT_NE(dialog, nullptr);
    const Shown silent = Read(dialog);
    EXPECT_EQ(silent.categories, (std::vector<std::string>{"General", "Video Stream #0"}));
    EXPECT_EQ(SendMessageW(DialogCombo(dialog), CB_GETCOUNT, 0, 0), 0);
    Close(dialog, IDOK);

    // The converted first item carries the first track's tone (600 Hz), not
    // the second's (1,500 Hz).
    PostCommand(main, kStartButton);
    const std::wstring text = AnswerEndOfRun();
    EndFolderWindows(app.Id());
    ASSERT_EQ(text, L"Mission accomplished!");
    ExpectStatus(0, L"Completed");
    const std::wstring path = output + CellText(main, 3, 0);
    EXPECT_TRUE(WriteTextFile(folder + L"media_info_outputs.txt", path + L"|600|1500\n", false));
    CloseProgram();
}

TEST_F(MediaInfo, ThreePicturesAreNumberedFromZero)
{
    ASSERT_FALSE(facts.empty()) << "no media_facts.txt beside the clips";
    StartProgram(L"media_info_videos");
    DropAndWait({ClipsFolder() + L"three_videos.mp4"});
    HWND dialog = OpenDialog(0);
    ASSERT_NE(dialog, nullptr) << "no media information dialog; " << ProgramState();
    SaveScreenshot(dialog, ShotFolder() + L"media_info_three_videos.png");
    ExpectAgreesWithProbe(Read(dialog), "three_videos.mp4");
    EXPECT_EQ(SendMessageW(DialogCombo(dialog), CB_GETCOUNT, 0, 0), 0);
    Close(dialog, IDCANCEL);
    CloseProgram();
}

TEST_F(MediaInfo, ADoubleClickOnTheHalfShownLastRowActsOnThatRow)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"media_info_last_row"));
    // Copies under names of their own, so that each row says which it is.
    std::vector<std::wstring> paths;
    for (int i = 0; i < 14; ++i) {
        paths.push_back(folder + L"row_" + std::to_wstring(i) + L".mp4");
        ASSERT_TRUE(CopyFileW((ClipsFolder() + L"clip_one.mp4").c_str(), paths.back().c_str(), FALSE));
    }
    DropAndWait(paths);
    HWND cells = GridCells(main);
    ASSERT_NE(cells, nullptr);
    RECT client = {};
    GetClientRect(cells, &client);
    // The rows are 30 pixels high: the last row shown is cut off, and the
    // check box (rows 9 to 21 of its cell) shows in it.
    const int whole = client.bottom / 30;
    const int cut = client.bottom % 30;
    ASSERT_GT(cut, 10) << client.bottom << " pixels of rows";
    ASSERT_GT(RowCount(main), whole + 2);
    const int y = 30 * whole + std::min(cut - 1, 15);

    // The clicks act on the cut row and leave the list where it is: the
    // information is the row's, and a double click on its check box ticks it
    // twice and leaves its neighbour alone.
    const struct {
        int x;
        int row;
    } clicks[] = {{110, whole}, {17, whole}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.x);
        DoubleClickAt(cells, click.x, y);
        HWND dialog = WaitWindow([&] { return FindDialogTitled(app.Id(), L"Media Information"); }, 20000);
        ASSERT_NE(dialog, nullptr) << ProgramState();
        const std::string path = Read(dialog).Value("General", " 1. Path");
        const std::string expected = "row_" + std::to_string(click.row) + ".mp4";
        EXPECT_EQ(path.substr(path.size() >= expected.size() ? path.size() - expected.size() : 0), expected) << path;
        Close(dialog, IDCANCEL);
        for (int row = 0; row < RowCount(main); ++row)
            EXPECT_EQ(CellText(main, 0, row), L"1") << "row " << row;
    }
    CloseProgram();
}
