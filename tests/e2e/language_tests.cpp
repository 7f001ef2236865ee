// Every window of the real program walked in English and then in Deutsch: a
// text that reads the same in both is one the language file does not reach.
// Names (files, profiles, languages, addresses), numbers and the few texts
// the program keeps in English on purpose are left aside.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <map>
#include <set>
#include <string>

using namespace e2e;

namespace {

const UINT kShowLoading = WM_USER + 0x66;
const UINT kCloseLoading = WM_USER + 0x67;

// "window/control[/entry]" -> the text shown there.
using Texts = std::map<std::string, std::wstring>;

// The title and the texts of the window's visible controls: labels, buttons,
// every entry of a list and every button's tooltip. Edit fields hold paths
// and times, which are no texts of the program.
void AddWindowTexts(DWORD pid, HWND window, const std::string& name, Texts& texts)
{
    texts[name + "/title"] = WindowText(window);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::string id = name + "/" + std::to_string(GetDlgCtrlID(child));
        const std::wstring kind = ClassName(child);
        if (_wcsicmp(kind.c_str(), L"Edit") == 0)
            continue;
        if (_wcsicmp(kind.c_str(), L"ComboBox") == 0) {
            const int count = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                texts[id + "/" + std::to_string(i)] = ComboEntry(child, i);
            continue;
        }
        const std::wstring text = WindowText(child);
        if (!text.empty())
            texts[id] = text;
        if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            const std::wstring tip = TooltipText(pid, child);
            if (tip != L"(no tooltip)")
                texts[id + "/tooltip"] = tip;
        }
    }
}

bool HasLetters(const std::wstring& text)
{
    for (wchar_t ch : text) {
        if (std::iswalpha(ch))
            return true;
    }
    return false;
}

class Languages : public ProgramTest {
protected:
    // Opens every window the program has in the language and reads its texts.
    void Walk(const wchar_t* languageFile, Texts& texts)
    {
        std::wstring name = L"language_";
        name += languageFile;
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name.c_str()));
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + output +
                                      L"\r\n[MultiLanguage]\r\nMultiLanguage=" + languageFile + L"\r\n",
                                  true));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        const DWORD pid = app.Id();
        const std::wstring clips = ClipsFolder();
        const std::wstring shots = ShotFolder() + L"language_" + std::wstring(languageFile).substr(0, 7) + L"_";

        // The main window with files listed and the first one chosen, so that
        // the list, the media information and the audio list show texts. The
        // second clip is long, so that the run below is still going when it is
        // stopped.
        ASSERT_NO_FATAL_FAILURE(DropAndWait({clips + L"clip_one.mp4", clips + L"run_a.mp4"}));
        ClickRow(main, 0);
        EXPECT_TRUE(WaitFor([&] { return SendDlgItemMessageW(main, 1033, CB_GETCOUNT, 0, 0) > 0; }, kStartLimitMs))
            << "the audio list stayed empty";
        AddWindowTexts(pid, main, "main", texts);
        for (int col = 0; col < 5; ++col)
            texts["main/list/heading" + std::to_string(col)] = CellText(main, col, -1);
        texts["main/list/information"] = CellText(main, 2, 0);
        texts["main/list/status"] = CellText(main, 4, 0);
        SaveScreenshot(main, shots + L"main.png");

        struct Dialog {
            const char* name;
            int command;  // opens it
            int control;  // that it holds
            int close;    // the button that closes it
        };
        const Dialog dialogs[] = {{"general", 1121, 1040, IDCANCEL}, {"about", 1006, 1076, IDOK}};
        for (const Dialog& d : dialogs) {
            PostCommand(main, d.command);
            HWND dialog = WaitWindow([&] { return FindDialogWith(pid, main, d.control); }, kStartLimitMs);
            ASSERT_NE(dialog, nullptr) << d.name;
            AddWindowTexts(pid, dialog, d.name, texts);
            SaveScreenshot(dialog, shots + std::wstring(d.name, d.name + strlen(d.name)) + L".png");
            PressButton(dialog, d.close);
            ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) && IsWindowEnabled(main); }, kStartLimitMs)) << d.name;
        }

        PostMessageW(main, kShowLoading, 0, 0);
        HWND loading = WaitWindow([&] { return FindDialogWith(pid, main, 1058); }, kStartLimitMs);
        ASSERT_NE(loading, nullptr) << "no loading box";
        AddWindowTexts(pid, loading, "loading", texts);
        PostMessageW(main, kCloseLoading, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(loading) && IsWindowEnabled(main); }, kStartLimitMs));

        // The notices for a file that is no video and for one that no decoder reads.
        const struct {
            const char* name;
            const wchar_t* file;
            int control;
        } notices[] = {{"unsupported", L"notes.mp4", 1231}, {"decoder", L"nodecoder.avi", 1232}};
        for (const auto& n : notices) {
            HWND notice = DropAndWaitForDialogWith(clips + n.file, n.control);
            ASSERT_NE(notice, nullptr) << n.name;
            AddWindowTexts(pid, notice, n.name, texts);
            SaveScreenshot(notice, shots + std::wstring(n.name, n.name + strlen(n.name)) + L".png");
            PostMessageW(notice, WM_CLOSE, 0, 0);
            ASSERT_TRUE(WaitFor([&] { return !IsWindow(notice) && IsWindowEnabled(main); }, kStartLimitMs));
        }

        // A run that is stopped: Start turns into Stop, and the end is told.
        HWND start = GetDlgItem(main, 1031);
        const std::wstring startTip = TooltipText(pid, start);
        PostCommand(main, 1031);
        EXPECT_TRUE(WaitFor([&] { return TooltipText(pid, start) != startTip; }, kStartLimitMs, 100))
            << "Start did not turn into Stop";
        texts["main/1031/tooltip-running"] = TooltipText(pid, start);
        PostCommand(main, 1031);
        HWND box = WaitMessageBox(pid, kAddLimitMs);
        ASSERT_NE(box, nullptr) << "the run did not end";
        texts["stopped/box"] = MessageBoxText(box);
        PressButton(box, IDOK);
        EndFolderWindows(pid, 2000);
        texts["main/list/status-stopped"] = CellText(main, 4, 0);

        ASSERT_NO_FATAL_FAILURE(CloseProgram());
    }
};

}  // namespace

TEST_F(Languages, InDeutschNoWindowShowsAnEnglishText)
{
    Texts english;
    ASSERT_NO_FATAL_FAILURE(Walk(L"English.ini", english));
    Texts deutsch;
    ASSERT_NO_FATAL_FAILURE(Walk(L"Deutsch.ini", deutsch));

    // Names, and texts that read the same in both languages.
    const std::set<std::wstring> sameInBoth = {L"OK", L"Status", L"Information", L"Version 1.0.1"};
    const std::set<std::string> names = {
        "main/title",    // the program's name and version (link.ini)
        "about/title",   // the program's name
        "main/1250",     // the chosen profile
        "decoder/1061",  // the download address
    };
    // Lists of names: the languages, and the audio streams in the program's
    // fixed form with the codec, channel and language the probe names.
    const std::set<std::string> nameLists = {"main/1208/", "main/1033/"};

    ASSERT_GT(english.size(), 30u) << "too few texts read: is the walk broken?";
    for (const auto& shown : english) {
        const std::string& where = shown.first;
        auto other = deutsch.find(where);
        if (other == deutsch.end()) {
            ADD_FAILURE() << where << " shows in English only: " << Narrow(shown.second);
            continue;
        }
        const std::wstring& text = other->second;
        bool isName = names.count(where) != 0;
        for (const std::string& list : nameLists)
            isName = isName || where.compare(0, list.size(), list) == 0;
        if (isName || !HasLetters(text) || sameInBoth.count(text) != 0)
            continue;
        EXPECT_TRUE(text != shown.second) << where << " is English in Deutsch: " << Narrow(text);
    }
}
