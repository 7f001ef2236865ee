// Takes the help's pictures from the real program, once in each language the
// help is written in: the main window with files listed, the profile list,
// the general settings, the movie editor's three pages, a run under way and
// the box that ends one, the PSP File Manager and the settings of the DVD
// profile. Each picture is written as <name>.png with <name>.txt beside it:
// the texts it shows, a line each ("kind<TAB>text"), for the help's word
// check. Run by the build (resources/take_help_pictures.sh), not by ctest:
//   MOVALTO_HELP_PICTURES  the folder that gets a subfolder of pictures per language
//   MOVALTO_HELP_CLIPS     the folder of the clips make_help_clips.py made
//   MOVALTO_DIST_DIR, MOVALTO_SOURCE  the program folder, and the checkout whose data it takes
#include "tests/e2e/ProgramFixture.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace e2e;

namespace {

// Main window.
const int kDeleteFile = 1002, kEditMovie = 1005, kStart = 1031, kAudioTrack = 1033, kConsoleFiles = 1120,
          kGeneralSettings = 1121, kPicker = 1250;
// The profile popup: its categories (22 pixels a row: the recent profiles,
// the PSP's, the DVD's, ...) and the profiles of the category in view.
const int kCategories = 1259, kProfiles = 1260, kCategoryRow = 22, kPspRow = 1, kDvdRow = 2;
// The general settings (their Max tasks list), the output settings (their
// groups and the writers' list) and the PSP File Manager (its file lists).
const int kMaxTasks = 1040, kOutputGroup = 1140, kBurningGroup = 1141, kWriters = 1019, kComputerFiles = 1114;
// The movie editor and its pages.
const int kEditorSlider = 1089, kEditorTime = 1164, kMarkIn = 1162, kMarkOut = 1163, kEditorTabs = 1236,
          kEditorOk = 1086, kEditorCancel = 1075, kEditorPlay = 1161;
const int kTrimEnable = 1244, kTrimStart = 1092, kCropEnable = 1243, kCropReset = 1183, kCropTopIn = 1185,
          kCropBottomIn = 1186, kCropLeftIn = 1188, kCropRightIn = 1191, kWatermarkEnable = 1245, kAddText = 1236;
// Controls that show names of this machine and its files, not words of the
// program: the file's audio tracks (with the encoder's words for them), the
// languages, the writer and the disc's size, the PSP's folder.
const int kNameControls[] = {kAudioTrack, 1208, kWriters, 1133, 1119};
// A loaded machine can hold the program's thread for seconds.
const DWORD kStepLimitMs = 60000;
// The folder the pictures show as the output folder: the program's own default.
const wchar_t kTidyOutput[] = L"C:\\Movalto";
// The PSP's video folder on the console drive.
const wchar_t kPspVideos[] = L"E:\\VIDEO";

std::wstring PathFromEnvironment(const char* name)
{
    const char* value = getenv(name);
    std::wstring path = WinePath(value != nullptr ? value : "");
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path;
}

// A file or a folder.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The texts one picture shows, in the order they were read.
class ShownTexts {
public:
    void Add(const wchar_t* kind, const std::wstring& text)
    {
        // One line each: a line break of a label is kept as \n, a tab as a blank.
        std::wstring flat;
        for (wchar_t c : text) {
            if (c == L'\r')
                continue;
            if (c == L'\n')
                flat += L"\\n";
            else
                flat += c == L'\t' ? L' ' : c;
        }
        if (!flat.empty())
            m_lines.emplace_back(kind, flat);
    }

    // Every visible control of the window whose place meets `shown` (screen
    // coordinates), and of the pages it holds: labels and buttons, the entry
    // a list shows, the text of a field, the headings and first column of a
    // list view. Owner-drawn controls of the program paint what no other
    // process can read; their titles are taken as they are.
    void AddControls(HWND window, const RECT& shown)
    {
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT place{}, both{};
            GetWindowRect(child, &place);
            if (!IsWindowVisible(child) || !IntersectRect(&both, &place, &shown))
                continue;
            const std::wstring kind = ClassName(child);
            const LONG style = GetWindowLongW(child, GWL_STYLE);
            const bool name = std::find(std::begin(kNameControls), std::end(kNameControls), GetDlgCtrlID(child)) !=
                              std::end(kNameControls);
            if (kind == L"#32770") {
                AddControls(child, shown);
            } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
                const LONG type = style & SS_TYPEMASK;
                if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                    type == SS_LEFTNOWORDWRAP)
                    Add(name ? L"name" : L"label", WindowText(child));
            } else if (_wcsicmp(kind.c_str(), L"Button") == 0) {
                Add(name ? L"name" : L"label", WindowText(child));
            } else if (_wcsicmp(kind.c_str(), L"ComboBox") == 0) {
                const int chosen = static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0));
                if (chosen >= 0)
                    Add(name ? L"name" : L"entry", ComboEntry(child, chosen));
            } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
                Add(L"field", WindowText(child));
            } else if (kind == L"SysListView32") {
                for (const std::wstring& heading : ListViewHeadings(child))
                    Add(L"heading", heading);
                for (const std::wstring& item : ListTexts(child))
                    Add(L"item", item);
            }
        }
    }

    // The texts' file, in UTF-8: the language file first.
    bool Write(const std::wstring& path, const std::wstring& languageFile) const
    {
        std::wstring text = L"language\t" + languageFile + L"\n";
        for (const auto& line : m_lines)
            text += line.first + L"\t" + line.second + L"\n";
        return WriteTextFile(path, text, false);
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_lines;
};

class HelpPictures : public ProgramTest {
protected:
    // Takes the pictures of the language into <MOVALTO_HELP_PICTURES>\<language>\.
    void Walk(const wchar_t* languageFile, const wchar_t* language)
    {
        m_languageFile = languageFile;
        m_started = GetTickCount();
        m_pictures = PathFromEnvironment("MOVALTO_HELP_PICTURES");
        const std::wstring clips = PathFromEnvironment("MOVALTO_HELP_CLIPS");
        const std::wstring source = PathFromEnvironment("MOVALTO_SOURCE");
        ASSERT_FALSE(m_pictures.empty() || clips.empty() || source.empty())
            << "MOVALTO_HELP_PICTURES, MOVALTO_HELP_CLIPS and MOVALTO_SOURCE name the folders";
        m_pictures += std::wstring(language) + L"\\";
        ASSERT_TRUE(DeleteFolder(m_pictures.substr(0, m_pictures.size() - 1)));
        ASSERT_TRUE(CreateDirectoryW(m_pictures.c_str(), nullptr)) << Narrow(m_pictures);

        // The program folder with the checkout's language files and profiles:
        // the build lays them into the program folder only after the help.
        folder = MakeProgramFolder(std::wstring(L"help_") + language);
        ASSERT_FALSE(folder.empty());
        std::wstring failed;
        ASSERT_TRUE(CopyFolder(source + L"data", folder.substr(0, folder.size() - 1), &failed)) << Narrow(failed);
        ASSERT_NO_FATAL_FAILURE(TakeOutputFolder());
        // Four tasks of four threads, as on a machine of four cores, whatever
        // this one has: the pictures are the same on every machine, and the
        // run's shows three files at once.
        ASSERT_TRUE(WriteTextFile(
            folder + L"Settings.ini",
            L"[General Setting]\r\nOutput Folder=" + output +
                L"\r\n[Output Setting]\r\nMultiTask=4\r\nMultiThread=4\r\n[MultiLanguage]\r\nMultiLanguage=" +
                languageFile + L"\r\n",
            true));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_NO_FATAL_FAILURE(DropAndWait({clips + L"Holiday.mp4", clips + L"Concert.avi", clips + L"Garden.mpg"}));
        ClickRow(main, 0);
        ASSERT_TRUE(
            WaitFor([&] { return SendDlgItemMessageW(main, kAudioTrack, CB_GETCOUNT, 0, 0) > 0; }, kStepLimitMs))
            << "the audio list stayed empty";
        ASSERT_NO_FATAL_FAILURE(MainPicture(L"main_window"));

        ASSERT_NO_FATAL_FAILURE(ProfilePicker());
        ASSERT_NO_FATAL_FAILURE(DialogPicture(kGeneralSettings, kMaxTasks, L"general_settings", IDCANCEL));
        ASSERT_NO_FATAL_FAILURE(EditorPictures());
        ASSERT_NO_FATAL_FAILURE(RunPictures());
        ASSERT_NO_FATAL_FAILURE(FillPsp());
        ASSERT_NO_FATAL_FAILURE(DialogPicture(kConsoleFiles, kComputerFiles, L"console", 0));
        ASSERT_NO_FATAL_FAILURE(DvdSettings());
        ASSERT_NO_FATAL_FAILURE(CloseProgram());
    }

    // The pictures show the program's default output folder, C:\Movalto\,
    // emptied first: the Wine prefix is the pictures' own.
    void TakeOutputFolder()
    {
        ASSERT_TRUE(DeleteFolder(kTidyOutput));
        ASSERT_TRUE(CreateDirectoryW(kTidyOutput, nullptr)) << GetLastError();
        output = std::wstring(kTidyOutput) + L"\\";
    }

    // The PSP on the console drive E: (the pictures' own) holds the video
    // the run made, as after a copy to it.
    void FillPsp()
    {
        ASSERT_TRUE(DeleteFolder(kPspVideos));
        ASSERT_TRUE(CreateDirectoryW(kPspVideos, nullptr)) << GetLastError();
        const std::vector<std::wstring> made = FilesIn(output);
        ASSERT_FALSE(made.empty()) << "the run made no video";
        ASSERT_TRUE(CopyFileW((output + made.front()).c_str(),
                              (std::wstring(kPspVideos) + L"\\" + made.front()).c_str(), FALSE))
            << GetLastError();
    }

    // The picture of the window, or of the part of it (window coordinates),
    // with the texts it shows.
    void Picture(HWND window, const wchar_t* name, ShownTexts texts, const RECT* part = nullptr)
    {
        ASSERT_TRUE(BringToFront(window)) << Narrow(name) << " cannot be brought to the front";
        // No pointer rests on a button: its hover look is no part of the window.
        MouseMoveTo(POINT{0, 0});
        Keep(window, name, texts, part);
    }

    // Writes the picture and its texts, and when it was taken.
    void Keep(HWND window, const wchar_t* name, ShownTexts texts, const RECT* part = nullptr)
    {
        RECT shown{};
        GetWindowRect(window, &shown);
        if (part != nullptr)
            shown = RECT{shown.left + part->left, shown.top + part->top, shown.left + part->right,
                         shown.top + part->bottom};
        if (part == nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
            texts.Add(L"title", WindowText(window));
        texts.AddControls(window, shown);
        const std::wstring file = m_pictures + name;
        ASSERT_TRUE(SaveScreenshot(window, file + L".png", part)) << Narrow(file);
        ASSERT_TRUE(texts.Write(file + L".txt", m_languageFile)) << Narrow(file);
        std::printf("%ls %ls: %.1f s\n", m_languageFile.c_str(), name, (GetTickCount() - m_started) / 1000.0);
        std::fflush(stdout);
    }

    void Picture(HWND window, const wchar_t* name) { Picture(window, name, ShownTexts()); }

    // The main window with the list's headings and cells, which the grid
    // paints itself: the files' names, their information and their status.
    void MainPicture(const wchar_t* name)
    {
        ShownTexts texts;
        for (int col = 0; col < 5; ++col)
            texts.Add(L"heading", CellText(main, col, -1));
        for (int row = 0; row < RowCount(main); ++row) {
            texts.Add(L"name", CellText(main, 1, row));
            texts.Add(L"cell", CellText(main, 2, row));
            texts.Add(L"name", CellText(main, 3, row));
            texts.Add(L"cell", StatusOf(main, row));
        }
        Picture(main, name, texts);
    }

    // Opens the dialog by the main window's command, waits until it holds
    // `control`, takes its picture and closes it with the button (0: its
    // close box).
    void DialogPicture(int command, int control, const wchar_t* name, int close)
    {
        PostCommand(main, command);
        HWND dialog = WaitWindow([&] { return FindDialogWith(app.Id(), main, control); }, kStepLimitMs);
        ASSERT_NE(dialog, nullptr) << "no dialog for " << Narrow(name) << "; " << ProgramState();
        if (control == kComputerFiles) {
            // The computer's side lists the output folder once it is read.
            ASSERT_TRUE(WaitFor([&] { return !ListViewHeadings(GetDlgItem(dialog, control)).empty(); }, kStepLimitMs))
                << "the computer's files got no columns";
        }
        // The focus on the dialog's default button, as after a Tab: a field
        // with the focus would show its caret in some pictures and not in others.
        if (GetDlgItem(dialog, IDOK) != nullptr)
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
        ASSERT_NO_FATAL_FAILURE(Picture(dialog, name));
        CloseDialog(dialog, close);
    }

    void CloseDialog(HWND dialog, int button)
    {
        if (button != 0)
            PressButton(dialog, button);
        else
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) && IsWindowEnabled(main); }, kStepLimitMs))
            << Narrow(WindowText(dialog)) << " stayed open";
    }

    // The profile popup opened by a click on Output Format, with the
    // category's row clicked; NULL when it did not open.
    HWND OpenPopupOn(int categoryRow)
    {
        if (!BringToFront(main))
            return nullptr;
        MouseClickAt(CentreOf(GetDlgItem(main, kPicker)));
        HWND popup = WaitWindow(
            [&]() -> HWND {
                for (HWND h : TopLevelWindows(app.Id()))
                    if (GetDlgItem(h, kCategories) != nullptr)
                        return h;
                return nullptr;
            },
            kStepLimitMs);
        if (popup != nullptr)
            MouseClickAt(
                ScreenPoint(GetDlgItem(popup, kCategories), 60, categoryRow * kCategoryRow + kCategoryRow / 2));
        return popup;
    }

    // The popup on the PSP profiles, the pointer on the first; closed again
    // by a second click on Output Format.
    void ProfilePicker()
    {
        HWND popup = OpenPopupOn(kPspRow);
        ASSERT_NE(popup, nullptr) << "the profile list did not open; " << ProgramState();
        MouseMoveTo(ScreenPoint(GetDlgItem(popup, kProfiles), 120, 20));
        // Its categories and profiles are painted by the program itself: no
        // text of it can be read from here.
        ASSERT_NO_FATAL_FAILURE(Keep(popup, L"profile_picker", ShownTexts()));
        MouseClickAt(CentreOf(GetDlgItem(main, kPicker)));
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, kStepLimitMs)) << "the profile list stayed open";
    }

    // Seeks the editor to the fraction of its clip by a drag of the slider's
    // thumb, and waits for the still of that place.
    void SeekEditor(HWND editor, double fraction)
    {
        HWND slider = GetDlgItem(editor, kEditorSlider);
        RECT rc{};
        GetClientRect(slider, &rc);
        // The track runs between 15 pixels from either end; the thumb is found where it is.
        const std::wstring before = WindowText(GetDlgItem(editor, kEditorTime));
        const int to = 15 + static_cast<int>((rc.right - 30) * fraction);
        const int from = 15 + static_cast<int>((rc.right - 30) * m_seekedTo);
        PostMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 6));
        PostMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 6));
        PostMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(to, 6));
        m_seekedTo = fraction;
        ASSERT_TRUE(WaitFor([&] { return WindowText(GetDlgItem(editor, kEditorTime)) != before; }, kStepLimitMs))
            << "the editor did not seek";
        ASSERT_TRUE(WaitFor([&] { return StillShown(editor); }, kStepLimitMs)) << "no still after the seek";
    }

    bool StillShown(HWND editor)
    {
        return Exists(folder + L"grabimage.bmp") && IsWindowEnabled(GetDlgItem(editor, kEditorOk)) &&
               IsWindowEnabled(GetDlgItem(editor, kEditorPlay));
    }

    // Shows the editor's page n, the one with the control.
    void ShowPage(HWND editor, int n, int control)
    {
        auto shown = [&] {
            HWND page = PageWith(editor, control);
            return page != nullptr && IsWindowVisible(page);
        };
        ASSERT_TRUE(ClickTabUntil(editor, GetDlgItem(editor, kEditorTabs), n, 3, shown, kStepLimitMs))
            << "tab " << n << " shows no page; " << ProgramState();
    }

    // Sets the check box as a click does, but leaves the focus where it is:
    // no focus frame around its text in the picture.
    static void SetCheck(HWND page, int box, bool checked)
    {
        HWND button = GetDlgItem(page, box);
        if ((SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked)
            return;
        SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(box, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }

    // The editor on the first file: a part of it trimmed, a crop frame set,
    // and a caption added; its changes are cancelled.
    void EditorPictures()
    {
        DeleteFileW((folder + L"grabimage.bmp").c_str());
        PostCommand(main, kEditMovie);
        HWND editor = WaitWindow([&] { return FindDialogWith(app.Id(), main, kEditorSlider); }, kStepLimitMs);
        ASSERT_NE(editor, nullptr) << "no editor; " << ProgramState();
        ASSERT_TRUE(WaitFor([&] { return StillShown(editor); }, kStepLimitMs)) << "the editor's still did not come";

        m_seekedTo = 0.0;
        HWND trim = PageWith(editor, kTrimEnable);
        ASSERT_NE(trim, nullptr);
        ASSERT_NO_FATAL_FAILURE(SeekEditor(editor, 0.2));
        const std::wstring start = WindowText(GetDlgItem(trim, kTrimStart));
        SendCommand(editor, kMarkIn);
        ASSERT_TRUE(WaitFor([&] { return WindowText(GetDlgItem(trim, kTrimStart)) != start; }, kStepLimitMs))
            << "Mark-in set no start";
        ASSERT_NO_FATAL_FAILURE(SeekEditor(editor, 0.7));
        SendCommand(editor, kMarkOut);
        SetCheck(trim, kTrimEnable, true);
        ASSERT_NO_FATAL_FAILURE(Picture(editor, L"editor_trim"));

        ASSERT_NO_FATAL_FAILURE(ShowPage(editor, 1, kCropEnable));
        HWND crop = PageWith(editor, kCropEnable);
        SetCheck(crop, kCropEnable, true);
        // A frame inside the picture on every side (4 pixels of the clip a step).
        for (int i = 0; i < 12; ++i)
            for (int arrow : {kCropTopIn, kCropBottomIn, kCropLeftIn, kCropRightIn})
                SendCommand(crop, arrow);
        ASSERT_NO_FATAL_FAILURE(Picture(editor, L"editor_crop"));
        // The watermark's picture shows the whole picture, uncropped.
        SendCommand(crop, kCropReset);
        SetCheck(crop, kCropEnable, false);

        ASSERT_NO_FATAL_FAILURE(ShowPage(editor, 2, kWatermarkEnable));
        HWND watermark = PageWith(editor, kWatermarkEnable);
        SetCheck(watermark, kWatermarkEnable, true);
        SendCommand(watermark, kAddText);
        ASSERT_NO_FATAL_FAILURE(Picture(editor, L"editor_watermark"));
        CloseDialog(editor, kEditorCancel);
    }

    std::wstring LanguageText(const wchar_t* section, const wchar_t* key)
    {
        wchar_t text[512] = {};
        GetPrivateProfileStringW(section, key, L"", text, 512, (folder + L"language\\" + m_languageFile).c_str());
        return text;
    }

    // A run of the three files, taken once the short one is done and the
    // long ones are under way, and stopped; then a run of the short one alone
    // to its end, whose box is taken.
    void RunPictures()
    {
        const std::wstring completed = LanguageText(L"MainDialog", L"7037");
        ASSERT_FALSE(completed.empty());
        PostCommand(main, kStart);
        ASSERT_TRUE(WaitForRun([&] {
            return StatusOf(main, 2) == completed && PercentOf(main, 0) > 0 && PercentOf(main, 1) > 0 &&
                   StatusOf(main, 0) != completed && StatusOf(main, 1) != completed;
        })) << "the run was not seen under way with its short file done";
        ASSERT_NO_FATAL_FAILURE(MainPicture(L"converting"));
        PostCommand(main, kStart);
        HWND stopped = WaitMessageBox(app.Id(), kStepLimitMs);
        ASSERT_NE(stopped, nullptr) << "the run did not stop; " << ProgramState();
        // A stopped run opens no folder.
        AnswerBox(stopped, IDOK);

        // The short file alone, converted again under its own name.
        for (int i = 0; i < 2; ++i) {
            ClickRow(main, 0);
            SendCommand(main, kDeleteFile);
        }
        ASSERT_EQ(RowCount(main), 1);
        for (const std::wstring& name : FilesIn(output))
            DeleteFileW((output + name).c_str());
        PostCommand(main, kStart);
        HWND box = nullptr;
        ASSERT_TRUE(WaitForRun([&] { return (box = FindMessageBox(app.Id())) != nullptr; })) << "the run did not end";
        ASSERT_NO_FATAL_FAILURE(Picture(box, L"mission_accomplished"));
        AnswerBox(box, IDOK);
        EndFolderWindows(app.Id());
    }

    // The DVD profile chosen in the popup opens the settings with their
    // burning group; taken whole, and its output settings alone.
    void DvdSettings()
    {
        HWND popup = OpenPopupOn(kDvdRow);
        ASSERT_NE(popup, nullptr) << "the profile list did not open; " << ProgramState();
        MouseClickAt(ScreenPoint(GetDlgItem(popup, kProfiles), 120, 20));
        HWND settings = WaitWindow([&] { return FindDialogWith(app.Id(), main, kBurningGroup); }, kStepLimitMs);
        ASSERT_NE(settings, nullptr) << "the DVD profile did not open its settings; " << ProgramState();
        ASSERT_TRUE(
            WaitFor([&] { return SendDlgItemMessageW(settings, kWriters, CB_GETCOUNT, 0, 0) > 0; }, kStepLimitMs))
            << "no writer listed";
        ASSERT_NO_FATAL_FAILURE(Picture(settings, L"dvd_settings"));
        // The output settings: the window down to below their group.
        RECT window{}, group{};
        GetWindowRect(settings, &window);
        GetWindowRect(GetDlgItem(settings, kOutputGroup), &group);
        const RECT part = {0, 0, window.right - window.left, group.bottom - window.top + 8};
        ASSERT_NO_FATAL_FAILURE(Picture(settings, L"output_settings", ShownTexts(), &part));
        CloseDialog(settings, IDCANCEL);
    }

    std::wstring m_languageFile, m_pictures;
    double m_seekedTo = 0.0;
    DWORD m_started = 0;
};

}  // namespace

TEST_F(HelpPictures, English)
{
    Walk(L"English.ini", L"English");
}

TEST_F(HelpPictures, Deutsch)
{
    Walk(L"Deutsch.ini", L"Deutsch");
}
