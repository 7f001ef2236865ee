// Every window of the real program walked in English and then in Deutsch: a
// text that reads the same in both is one the language file does not reach,
// and a label wider than its control is cut off on the screen. Names (files,
// profiles, languages, addresses), numbers and the few texts the program keeps
// in English on purpose are left aside.
// Winsock's header must come before windows.h.
#include "tests/support/loopback_http.h"

#include "tests/e2e/ProgramFixture.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const UINT kShowLoading = WM_USER + 0x66;
const UINT kCloseLoading = WM_USER + 0x67;
const int kSettingsButton = 1043, kEditButton = 1005, kBurnButton = 1122, kConsoleButton = 1120;
const int kPicker = 1250, kCategories = 1259, kProfiles = 1260, kLanguages = 1208;
const int kEditorTabs = 1236, kEditorCancel = 1075, kEditorPanel = 1247;
const int kWatermarkEnable = 1245, kAddText = 1236;
// The categories of the profile popup, 22 pixels each: the recent profiles,
// the console's and then the DVD's.
const int kDvdCategoryRow = 2, kCategoryItemHeight = 22;
const char kUpdatePath[] = "/configure/movalto_configure.ini";
const int kLoadingText = 1058;
const int kBurnRefresh = 1136, kBurnDiscLine = 1501;
const int kPlay = 1044, kStop = 1045, kTrackbar = 1047, kSnapshot = 1050, kCrashText = 1248;

// "window/control[/entry]" -> the text shown there.
using Texts = std::map<std::string, std::wstring>;

// What one walk saw: the texts, and the labels that do not fit their control.
struct Walked {
    Texts texts;
    Texts values;  // numbers and names shown beside the texts: the chosen entries of the lists
    std::vector<std::string> misfits;
    std::vector<std::string> offCentre;  // windows not centred on their owner (or the screen)
};

// The window's distance, in pixels, from the centre of its owner, or of the
// work area when it has none. A window more than 2 pixels off had its place
// left to chance. A window centred on an owner near the screen's edge is kept
// inside the work area, as centring does, so that is where it is looked for.
POINT OffCentre(HWND window)
{
    RECT self{}, around{};
    GetWindowRect(window, &self);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner != nullptr)
        GetWindowRect(owner, &around);
    else
        around = work;
    const int width = self.right - self.left, height = self.bottom - self.top;
    const int left =
        std::max<int>(work.left, std::min<int>((around.left + around.right - width) / 2, work.right - width));
    const int top =
        std::max<int>(work.top, std::min<int>((around.top + around.bottom - height) / 2, work.bottom - height));
    return POINT{self.left - left, self.top - top};
}

// A dialog is placed before it shows: where it is first seen is where it
// opened, so it is looked at once.
void CheckCentred(HWND window, const std::string& name, std::vector<std::string>& offCentre)
{
    const POINT off = OffCentre(window);
    if (std::abs(off.x) > 2 || std::abs(off.y) > 2)
        offCentre.push_back(name + " is " + std::to_string(off.x) + "," + std::to_string(off.y) +
                            " off the centre of " +
                            (GetWindow(window, GW_OWNER) != nullptr ? "its owner" : "the screen"));
}

// The title and the texts of the window's visible controls: labels, buttons,
// every entry of a list (when `lists`) and every button's tooltip. Edit
// fields hold paths and times, which are no texts of the program.
void AddWindowTexts(DWORD pid, HWND window, const std::string& name, Texts& texts, bool lists = true)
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
            const int count = lists ? static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0)) : 0;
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

// A control that shows its own text, and the room it leaves the text: a
// check box or radio button draws its box before the text, a group box its
// frame around it, a push button its edges. Zero: no text of its own (an
// owner-drawn button without a title is a picture).
struct Room {
    int width = 0;
    int height = 0;
    UINT format = 0;  // DrawText's wrapping and prefix flags for the control
};

Room TextRoom(HWND control, const RECT& client)
{
    Room room;
    const std::wstring kind = ClassName(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (_wcsicmp(kind.c_str(), L"Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            return room;
        if ((style & SS_ENDELLIPSIS) != 0 || (style & SS_PATHELLIPSIS) != 0)
            return room;  // shortens itself on purpose
        room.width = width;
        room.height = height;
        room.format = (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
        if ((style & SS_NOPREFIX) != 0)
            room.format |= DT_NOPREFIX;
        return room;
    }
    if (_wcsicmp(kind.c_str(), L"Button") != 0 || (style & (BS_BITMAP | BS_ICON)) != 0)
        return room;
    const bool multiline = (style & BS_MULTILINE) != 0;
    const int box = GetSystemMetrics(SM_CXMENUCHECK) + 4;
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_OWNERDRAW:  // the program's picture buttons write their title in the middle
        room.width = width - 6;
        room.height = height - 4;
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        room.width = width - box;
        room.height = height;
        break;
    case BS_GROUPBOX:
        room.width = width - 16;
        room.height = height;
        room.format = DT_SINGLELINE;
        return room;
    default: return room;
    }
    room.format = multiline ? DT_WORDBREAK : DT_SINGLELINE;
    return room;
}

// The dialogs' own font: every template names an 8-point shell face.
HFONT DialogFont()
{
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2");
}

// A label of at most three words on one line of its own.
bool IsShortLabel(const std::wstring& text)
{
    if (text.find(L'\n') != std::wstring::npos)
        return false;
    return std::count(text.begin(), text.end(), L' ') <= 2;
}

// A combo box shows its chosen entry in its field, beside the arrow button,
// with no sign when it is cut (its list is at least as wide as the box). Each
// entry, as any may be chosen, is measured against the field.
void CheckComboEntries(HDC dc, HWND combo, const std::string& where, std::vector<std::string>& misfits)
{
    RECT client{};
    GetClientRect(combo, &client);
    const int field = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL) - 6;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const std::wstring entry = ComboEntry(combo, i);
        RECT need = {0, 0, 0, 0};
        DrawTextW(dc, entry.c_str(), static_cast<int>(entry.size()), &need, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        if (need.right > field)
            misfits.push_back(where + " entry \"" + Narrow(entry) + "\" needs " + std::to_string(need.right) +
                              " of the field's " + std::to_string(field));
    }
}

// Each visible text control of the window (and of the pages it holds) whose
// text, in the dialog's font, is wider or taller than the room the control
// leaves it; and each two such controls (or fields) that overlap. A font
// handle of the other process means nothing here, so a control that draws in
// a font of its own is measured in none and left out.
void CheckFits(HWND window, const std::string& name, std::vector<std::string>& misfits)
{
    const HFONT dialogFontOf = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HFONT font = DialogFont();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<std::pair<HWND, RECT>> placed;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::string where = name + "/" + std::to_string(GetDlgCtrlID(child));
        if (ClassName(child) == L"#32770") {
            CheckFits(child, where, misfits);
            continue;
        }
        RECT client{};
        GetClientRect(child, &client);
        const Room room = TextRoom(child, client);
        const std::wstring text = WindowText(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        const bool group = ClassName(child) == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX;
        const bool field = ClassName(child) == L"Edit" || ClassName(child) == L"ComboBox";
        if (!group && (field || (room.width > 0 && !text.empty()))) {
            RECT onScreen{};
            GetWindowRect(child, &onScreen);
            placed.push_back({child, onScreen});
        }
        const bool ownFont = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)) != dialogFontOf;
        if (ClassName(child) == L"ComboBox" && !ownFont) {
            CheckComboEntries(dc, child, where, misfits);
            continue;
        }
        if (room.width == 0 || text.empty() || ownFont)
            continue;
        RECT need = {0, 0, room.width, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, room.format | DT_CALCRECT | DT_EXPANDTABS);
        if (need.right > room.width || need.bottom > room.height) {
            misfits.push_back(where + " \"" + Narrow(text) + "\" needs " + std::to_string(need.right) + "x" +
                              std::to_string(need.bottom) + " of " + std::to_string(room.width) + "x" +
                              std::to_string(room.height));
        } else if (IsShortLabel(text) && (room.format & DT_WORDBREAK) != 0) {
            // A label of a few words is read at a glance: broken over two
            // lines it reads as two labels.
            RECT line = {0, 0, 0, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line,
                      (room.format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_CALCRECT);
            if (line.right > room.width)
                misfits.push_back(where + " \"" + Narrow(text) + "\" wraps: it needs " + std::to_string(line.right) +
                                  " of " + std::to_string(room.width) + " on one line");
        }
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j) {
            RECT both{};
            if (IntersectRect(&both, &placed[i].second, &placed[j].second))
                misfits.push_back(name + "/" + std::to_string(GetDlgCtrlID(placed[i].first)) + " overlaps " +
                                  std::to_string(GetDlgCtrlID(placed[j].first)));
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
}

// The values of a section of a language file.
std::vector<std::wstring> SectionValues(const std::wstring& file, const wchar_t* section)
{
    std::vector<wchar_t> entries(32768, L'\0');
    GetPrivateProfileSectionW(section, entries.data(), static_cast<DWORD>(entries.size()), file.c_str());
    std::vector<std::wstring> values;
    for (const wchar_t* entry = entries.data(); *entry != L'\0'; entry += wcslen(entry) + 1) {
        const wchar_t* equals = wcschr(entry, L'=');
        if (equals != nullptr)
            values.emplace_back(equals + 1);
    }
    return values;
}

// Owner-drawn texts of the program that another process cannot read: each
// text the language gives them is measured in the face they draw it in
// against the room they leave it.
// The profile popup's categories: Arial of 11 pixels, after the icon (26) and
// before the arrow (18).
void CheckCategoryNames(HWND categories, const std::vector<std::wstring>& names, const std::string& where,
                        std::vector<std::string>& misfits)
{
    RECT client{};
    GetClientRect(categories, &client);
    const float room = static_cast<float>(client.right - client.left - 26 - 18);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
    {
        Gdiplus::FontFamily family(L"Arial");
        Gdiplus::Font font(&family, 11.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        HDC screen = GetDC(nullptr);
        {
            Gdiplus::Graphics graphics(screen);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            Gdiplus::StringFormat format;
            format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
            for (const std::wstring& name : names) {
                Gdiplus::RectF bound;
                graphics.MeasureString(name.c_str(), static_cast<int>(name.size()), &font,
                                       Gdiplus::RectF(0, 0, 1000, 22), &format, &bound);
                if (bound.Width > room)
                    misfits.push_back(where + " \"" + Narrow(name) + "\" needs " + std::to_string(bound.Width) +
                                      " of " + std::to_string(room));
            }
        }
        ReleaseDC(nullptr, screen);
    }
    Gdiplus::GdiplusShutdown(token);
}

// The editor's tabs: the dialog's face (at least the regular one, which the
// tabs fall back to), between margins of 6 pixels on each of the three tabs.
void CheckTabNames(HWND tabs, const std::vector<std::wstring>& names, const std::string& where,
                   std::vector<std::string>& misfits);

bool HasLetters(const std::wstring& text)
{
    for (wchar_t ch : text) {
        if (std::iswalpha(ch))
            return true;
    }
    return false;
}

// The first number of the text written with a point between its whole part
// and its fraction ("29.97", "0.43%", the seconds of "00:00:02.000"), or an
// empty text. A version ("4.1.6") has points of its own.
std::wstring PointedNumber(const std::wstring& text)
{
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != L'.' || !std::iswdigit(text[i - 1]) || !std::iswdigit(text[i + 1]))
            continue;
        size_t from = i, to = i + 1;
        while (from > 0 && std::iswdigit(text[from - 1]))
            --from;
        while (to < text.size() && std::iswdigit(text[to]))
            ++to;
        const bool version = (from > 0 && text[from - 1] == L'.') ||
                             (to + 1 < text.size() && text[to] == L'.' && std::iswdigit(text[to + 1]));
        if (!version)
            return text.substr(from, to - from);
    }
    return std::wstring();
}

// The chosen entry of each visible list of the window: values, not texts.
void AddChosenEntries(HWND window, const std::string& name, Texts& values)
{
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || _wcsicmp(ClassName(child).c_str(), L"ComboBox") != 0)
            continue;
        const int chosen = static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0));
        if (chosen >= 0)
            values[name + "/" + std::to_string(GetDlgCtrlID(child)) + "/chosen"] = ComboEntry(child, chosen);
    }
}

void CheckTabNames(HWND tabs, const std::vector<std::wstring>& names, const std::string& where,
                   std::vector<std::string>& misfits)
{
    RECT client{};
    GetClientRect(tabs, &client);
    const int room = (client.right - client.left) / 3 - 2 * 6;
    HFONT font = DialogFont();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::wstring& name : names) {
        RECT need = {0, 0, 0, 0};
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &need, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        if (need.right > room)
            misfits.push_back(where + " \"" + Narrow(name) + "\" needs " + std::to_string(need.right) + " of " +
                              std::to_string(room));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
}

// The texts the loading boxes showed, in the order they came, as the
// program logs them (a box is often gone before anyone can read it).
std::vector<std::wstring> LoadingTexts(const std::string& log)
{
    const std::string mark = "Loading box: ";
    std::vector<std::wstring> texts;
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        const size_t end = log.find_first_of("\r\n", from);
        std::wstring text;
        for (char c : log.substr(from, end == std::string::npos ? std::string::npos : end - from))
            text += static_cast<wchar_t>(static_cast<unsigned char>(c));
        texts.push_back(text);
    }
    return texts;
}

int TrackPos(HWND main)
{
    return static_cast<int>(SendMessageW(GetDlgItem(main, kTrackbar), TBM_GETPOS, 0, 0));
}

// The visible dialog of the process that is not among `before`; the loading
// box, which comes and goes while writers or files are listed, is none. A box
// closing while it is looked at has lost its text but is hidden first: the
// window must still be shown after its text was looked for.
HWND NewDialog(DWORD pid, const std::vector<HWND>& before)
{
    for (HWND h : TopLevelWindows(pid))
        if (ClassName(h) == L"#32770" && GetDlgItem(h, kLoadingText) == nullptr && IsWindowVisible(h) &&
            std::find(before.begin(), before.end(), h) == before.end())
            return h;
    return nullptr;
}

class Languages : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override
    {
        ProgramTest::TearDown();
        server.Stop();
    }

    // The walk of each language, made once for all the tests that read it.
    const Walked& WalkOf(const wchar_t* languageFile)
    {
        static std::map<std::wstring, Walked> walks;
        auto done = walks.find(languageFile);
        if (done != walks.end())
            return done->second;
        Walked walked;
        Walk(languageFile, walked);
        if (HasFatalFailure())
            return walks[L""];  // an unfinished walk is walked again by the next test
        return walks[languageFile] = walked;
    }

    // Reads the window's texts, checks that they fit, and keeps a picture of it.
    void Read(HWND window, const std::string& name, Walked& walked, bool lists = true)
    {
        AddWindowTexts(app.Id(), window, name, walked.texts, lists);
        CheckFits(window, name, walked.misfits);
        CheckCentred(window, name, walked.offCentre);
        std::wstring file = shots;
        for (char c : name)
            file += c == '/' ? L'_' : static_cast<wchar_t>(c);
        SaveScreenshot(window, file + L".png");
    }

    // Gives the command and waits for the dialog it opens. The command comes
    // without its button, so that a button greyed for a moment (while the
    // writers are listed again) does not drop it.
    HWND Open(HWND owner, int command, const char* name)
    {
        const std::vector<HWND> before = TopLevelWindows(app.Id());
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
        HWND dialog = WaitWindow([&] { return NewDialog(app.Id(), before); }, kStartLimitMs);
        EXPECT_NE(dialog, nullptr) << "no " << name << "; " << ProgramState();
        return dialog;
    }

    // Closes the dialog with the button, or with its close box (0).
    void Close(HWND dialog, int button, HWND under)
    {
        if (button != 0)
            PressButton(dialog, button);
        else
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) && IsWindowEnabled(under); }, kStartLimitMs))
            << Narrow(WindowText(dialog)) << " stayed open";
    }

    // Opens every window the program has in the language and reads its texts.
    void Walk(const wchar_t* languageFile, Walked& walked)
    {
        Texts& texts = walked.texts;
        std::wstring name = L"language_";
        name += languageFile;
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name.c_str()));
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + output +
                                      L"\r\n[MultiLanguage]\r\nMultiLanguage=" + languageFile + L"\r\n",
                                  true));
        // A newer version on the update server: the notice shows at the start.
        ASSERT_TRUE(WritePrivateProfileStringW(L"Link", L"Version", L"4.1.5", (folder + L"link.ini").c_str()));
        server.Serve(kUpdatePath, "[UpdateInfo]\r\nVersion=4.1.6\r\n");
        ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", server.Url(L"/configure/").c_str()));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        SetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", nullptr);
        const DWORD pid = app.Id();
        const std::wstring clips = ClipsFolder();
        shots = ShotFolder() + L"language_" + std::wstring(languageFile).substr(0, 7) + L"_";

        HWND notifier = WaitWindow(
            [&]() -> HWND {
                for (HWND window : TopLevelWindows(pid))
                    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 && !WindowText(window).empty())
                        return window;
                return nullptr;
            },
            kStartLimitMs);
        ASSERT_NE(notifier, nullptr) << "no update notice; " << ProgramState();
        texts["update/notice"] = WindowText(notifier);
        SaveScreenshot(GetDesktopWindow(), shots + L"update_notice.png");

        // The main window with files listed and the first one chosen, so that
        // the list, the media information and the audio list show texts. The
        // second clip is long, so that the run below is still going when it is
        // stopped.
        ASSERT_NO_FATAL_FAILURE(DropAndWait({clips + L"clip_one.mp4", clips + L"run_a.mp4"}));
        ClickRow(main, 0);
        EXPECT_TRUE(WaitFor([&] { return SendDlgItemMessageW(main, 1033, CB_GETCOUNT, 0, 0) > 0; }, kStartLimitMs))
            << "the audio list stayed empty";
        Read(main, "main", walked);
        // The audio line's track, after its label: the encoder's words in it.
        {
            const std::wstring line = ComboEntry(GetDlgItem(main, 1033), 0);
            texts["main/1033/track"] = line.substr(line.find(L':') + 1);
        }
        for (int col = 0; col < 5; ++col)
            texts["main/list/heading" + std::to_string(col)] = CellText(main, col, -1);
        texts["main/list/information"] = CellText(main, 2, 0);
        texts["main/list/status"] = CellText(main, 4, 0);

        // The row's menu, for the eye: its entries are menu objects of the
        // program, which another process cannot read.
        RightClickRow(main, 0);
        HWND menu = WaitWindow([&] { return FindTopLevel(pid, L"#32768"); }, 10000);
        EXPECT_NE(menu, nullptr) << "no menu on the row";
        if (menu != nullptr) {
            SaveScreenshot(menu, shots + L"row_menu.png");
            PostMessageW(GetDlgItem(main, 1000), WM_CANCELMODE, 0, 0);
            EXPECT_TRUE(WaitFor([&] { return FindTopLevel(pid, L"#32768") == nullptr; }, 10000))
                << "the row's menu stayed open";
        }

        // The tooltips of the picture buttons whose texts were once misspelt,
        // for the eye: each as it shows while the mouse rests on its button
        // (the DVD burning button's is read above; the button stays hidden).
        for (int id : {kConsoleButton, kSnapshot}) {
            auto shownTip = [&]() -> HWND {
                for (HWND window : TopLevelWindows(pid))
                    if (ClassName(window).find(L"tooltips_class32") != std::wstring::npos)
                        return window;
                return nullptr;
            };
            MouseMoveTo(ScreenPoint(main, 10, 10));
            EXPECT_TRUE(WaitFor([&] { return shownTip() == nullptr; }, 10000)) << "a tooltip stayed";
            ASSERT_TRUE(BringToFront(main));
            MouseMoveTo(CentreOf(GetDlgItem(main, id)));
            HWND tip = WaitWindow(shownTip, 10000);
            EXPECT_NE(tip, nullptr) << "no tooltip over button " << id;
            if (tip != nullptr)
                SaveScreenshot(tip, shots + L"tooltip_" + std::to_wstring(id) + L".png");
        }
        MouseMoveTo(ScreenPoint(main, 10, 10));

        struct Dialog {
            const char* name;
            int command;  // opens it
            int close;    // the button that closes it
            bool lists;   // its lists hold texts of the program
        };
        const Dialog dialogs[] = {{"general", 1121, IDCANCEL, true},
                                  {"about", 1006, IDOK, true},
                                  {"settings", kSettingsButton, IDCANCEL, false},
                                  {"console", kConsoleButton, 0, false}};
        for (const Dialog& d : dialogs) {
            HWND dialog = Open(main, d.command, d.name);
            ASSERT_NE(dialog, nullptr);
            if (d.command == kConsoleButton) {
                // The file lists' column captions, once the computer's folder is listed.
                EXPECT_TRUE(WaitFor([&] { return !ListViewHeadings(GetDlgItem(dialog, 1114)).empty(); }, kStartLimitMs))
                    << "the computer's files got no columns";
                for (int list : {1113, 1114}) {
                    const std::vector<std::wstring> captions = ListViewHeadings(GetDlgItem(dialog, list));
                    for (size_t i = 0; i < captions.size(); ++i)
                        texts["console/" + std::to_string(list) + "/heading" + std::to_string(i)] = captions[i];
                }
            }
            Read(dialog, d.name, walked, d.lists);
            if (!d.lists)
                AddChosenEntries(dialog, d.name, walked.values);
            Close(dialog, d.close, main);
        }

        // The media information, opened by a double click on the row.
        {
            const std::vector<HWND> before = TopLevelWindows(pid);
            DoubleClickRow(main, 0);
            HWND info = WaitWindow([&] { return NewDialog(pid, before); }, kStartLimitMs);
            ASSERT_NE(info, nullptr) << "no media information";
            Read(info, "mediainfo", walked);
            HWND list = FindDescendant(info, L"SysListView32");
            if (list != nullptr) {
                // The values that are the encoder's words, by category (general,
                // the video, the sound) and property number: the size, the
                // length, the picture's width, height and scan type, the
                // channels. The others are names and numbers of the file.
                const std::set<std::pair<int, int>> worded = {{0, 3}, {0, 4}, {1, 6}, {1, 7}, {1, 10}, {2, 5}};
                int n = 0, category = -1;
                for (const auto& row : ListViewRows(list, 2)) {
                    // Categories and property names.
                    std::wstring label = row[0];
                    const size_t first = label.find_first_not_of(L' ');
                    const int number =
                        first != std::wstring::npos && std::iswdigit(label[first]) ? std::stoi(label.substr(first)) : 0;
                    category += number == 0 ? 1 : 0;
                    while (!label.empty() && (label[0] == L' ' || std::iswdigit(label[0]) || label[0] == L'.'))
                        label.erase(0, 1);
                    while (!label.empty() && (std::iswdigit(label.back()) || label.back() == L'#'))
                        label.pop_back();
                    texts["mediainfo/list/" + std::to_string(n++)] = label;
                    if (worded.count({category, number}) != 0)
                        texts["mediainfo/value/" + std::to_string(category) + "/" + std::to_string(number)] = row[1];
                }
            }
            Close(info, IDOK, main);
        }

        // The editor and each of its pages.
        {
            HWND editor = Open(main, kEditButton, "editor");
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(editor, 1086)) != FALSE; }, kAddLimitMs))
                << "the editor's still did not come";
            HWND tabs = GetDlgItem(editor, kEditorTabs);
            for (int tab = 0; tab < 3; ++tab) {
                RECT rc{};
                GetClientRect(tabs, &rc);
                ASSERT_TRUE(BringToFront(editor));
                MouseClickAt(ScreenPoint(tabs, rc.right * (2 * tab + 1) / 6, rc.bottom / 2));
                EXPECT_TRUE(WaitFor(
                    [&] {
                        int shown = 0;
                        for (HWND c = GetWindow(editor, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                            shown += ClassName(c) == L"#32770" && IsWindowVisible(c);
                        return shown == 1;
                    },
                    10000));
                const std::string page = "editor" + std::to_string(tab);
                Read(editor, page, walked);
                for (HWND c = GetWindow(editor, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                    if (ClassName(c) == L"#32770" && IsWindowVisible(c))
                        AddWindowTexts(pid, c, page + "/page", texts);
            }
            // The tabs' names, drawn by the tab strip itself.
            std::vector<std::wstring> tabNames;
            for (const wchar_t* key : {L"7250", L"7251", L"7252"}) {
                wchar_t name[256] = {};
                GetPrivateProfileStringW(L"Movie Editor", key, L"", name, 256, LanguageIni(languageFile).c_str());
                tabNames.emplace_back(name);
            }
            CheckTabNames(tabs, tabNames, "editor/tabs", walked.misfits);
            // The caption editor: a caption added on the watermark page comes
            // in the middle of the picture, and a double click there opens it.
            // The clip is shown in its shape, in the middle of the panel.
            HWND watermark = nullptr;
            for (HWND c = GetWindow(editor, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                if (GetDlgItem(c, kWatermarkEnable) != nullptr)
                    watermark = c;
            ASSERT_NE(watermark, nullptr);
            SendMessageW(GetDlgItem(watermark, kWatermarkEnable), BM_CLICK, 0, 0);
            SendCommand(watermark, kAddText);
            const std::vector<HWND> before = TopLevelWindows(pid);
            HWND panel = GetDlgItem(editor, kEditorPanel);
            RECT panelRect{};
            GetClientRect(panel, &panelRect);
            for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
                PostMessageW(panel, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                             MAKELPARAM(panelRect.right / 2, panelRect.bottom / 2));
            HWND caption = WaitWindow([&] { return NewDialog(pid, before); }, kStartLimitMs);
            ASSERT_NE(caption, nullptr) << "no caption editor";
            Read(caption, "caption", walked, false);
            Close(caption, IDCANCEL, editor);
            Close(editor, kEditorCancel, main);
        }

        // The burn dialog (its drive information is the settings' one, below).
        // It lists the writers twice as it opens, each time under a loading
        // box: it is read and closed once both lists are in.
        {
            const char listed[] = "Burn DVD Movie Dialog Detected dvd writer";
            const int before = Count(LogText(), listed);
            const size_t logFrom = LogText().size();
            HWND burn = Open(main, kBurnButton, "burn");
            ASSERT_NE(burn, nullptr);
            EXPECT_TRUE(WaitFor([&] { return Count(LogText(), listed) >= before + 2; }, kStartLimitMs, 100))
                << "the writers were not listed twice";
            // Refresh fills the disc line, with a disc and without one (the
            // recorder reads its settings file at every call).
            HWND disc = GetDlgItem(burn, kBurnDiscLine);
            PostCommand(burn, kBurnRefresh);
            EXPECT_TRUE(WaitFor([&] { return !WindowText(disc).empty(); }, kStartLimitMs)) << "no disc line";
            Read(burn, "burn", walked, false);
            // The loading boxes of the opening (the writers) and of Refresh (the disc).
            std::vector<std::wstring> boxes;
            EXPECT_TRUE(WaitFor(
                [&] {
                    boxes = LoadingTexts(LogText().substr(logFrom));
                    return boxes.size() >= 3;
                },
                kStartLimitMs, 100))
                << boxes.size() << " loading boxes logged";
            if (boxes.size() >= 3) {
                texts["burn/loading-writers"] = boxes.front();
                texts["burn/loading-disc"] = boxes.back();
            }
            const std::wstring recorder = folder + L"ImageRecorder.ini";
            ASSERT_TRUE(WriteTextFile(recorder, L"Medium=none\r\n", false));
            const std::wstring withDisc = WindowText(disc);
            PostCommand(burn, kBurnRefresh);
            EXPECT_TRUE(WaitFor([&] { return WindowText(disc) != withDisc; }, kStartLimitMs)) << "the disc stayed";
            texts["burn/no-disc"] = WindowText(disc);
            SaveScreenshot(burn, shots + L"burn_no_disc.png");
            DeleteFileW(recorder.c_str());
            Close(burn, IDCANCEL, main);
        }

        PostMessageW(main, kShowLoading, 0, 0);
        HWND loading = WaitWindow([&] { return FindDialogWith(pid, main, kLoadingText); }, kStartLimitMs);
        ASSERT_NE(loading, nullptr) << "no loading box";
        AddWindowTexts(pid, loading, "loading", texts);
        CheckFits(loading, "loading", walked.misfits);
        SaveScreenshot(loading, shots + L"loading.png");
        PostMessageW(main, kCloseLoading, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(loading) && IsWindowEnabled(main); }, kStartLimitMs));

        // The box that ends a drop with refused files, and the offer for the
        // one that no decoder reads.
        {
            DropFiles(main, {clips + L"notes.mp4", clips + L"nodecoder.avi"});
            HWND box = WaitUnsupportNotice(pid, main, kAddLimitMs);
            ASSERT_NE(box, nullptr) << "no notice for the refused files";
            AddWindowTexts(pid, box, "refused", texts);
            // The files' lines, each with its reason: the edit is no path alone.
            texts["refused/box"] = UnsupportNoticeText(box);
            CheckFits(box, "refused", walked.misfits);
            SaveScreenshot(box, shots + L"refused.png");
            PressButton(box, IDOK);
            HWND offer = WaitWindow([&] { return FindDialogWith(pid, main, 1232); }, kAddLimitMs);
            ASSERT_NE(offer, nullptr) << "no decoder offer";
            Read(offer, "decoder", walked);
            PostMessageW(offer, WM_CLOSE, 0, 0);
            ASSERT_TRUE(WaitFor([&] { return !IsWindow(offer) && IsWindowEnabled(main); }, kStartLimitMs));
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
        SaveScreenshot(box, shots + L"stopped.png");
        PressButton(box, IDOK);
        EndFolderWindows(pid, 2000);
        texts["main/list/status-stopped"] = CellText(main, 4, 0);

        // A failed play: a listed file that is gone when Play is pressed. Its
        // long name shows how the list shortens a name.
        {
            const std::wstring gone = folder + L"a_clip_whose_name_is_longer_than_its_column_in_the_list.mp4";
            ASSERT_TRUE(CopyFileW((clips + L"clip_one.mp4").c_str(), gone.c_str(), FALSE));
            const int rows = RowCount(main);
            DropFiles(main, {gone});
            ASSERT_TRUE(WaitFor([&] { return RowCount(main) == rows + 1; }, kAddLimitMs)) << RowCount(main) << " rows";
            SaveScreenshot(main, shots + L"main_long_name.png");
            ASSERT_TRUE(DeleteFileW(gone.c_str()));
            ClickRow(main, rows);
            PostCommand(main, kPlay);
            HWND failed = WaitMessageBox(pid, kStartLimitMs);
            ASSERT_NE(failed, nullptr) << "the play did not fail";
            texts["playfailed/box"] = MessageBoxText(failed);
            SaveScreenshot(failed, shots + L"play_failed.png");
            PressButton(failed, IDOK);
            EXPECT_TRUE(WaitFor([&] { return FindMessageBox(pid) == nullptr; }, kStartLimitMs));
        }

        // A capture while a clip plays: saved, and then failed, with the
        // output folder moved away for a moment.
        {
            ClickRow(main, 0);
            PostCommand(main, kPlay);
            ASSERT_TRUE(WaitFor([&] { return TrackPos(main) >= 10; }, kAddLimitMs, 100)) << "the clip did not play";
            PostCommand(main, kSnapshot);
            HWND saved = WaitMessageBox(pid, kAddLimitMs);
            ASSERT_NE(saved, nullptr) << "no box for the capture";
            const std::wstring savedText = MessageBoxText(saved);
            // The picture's path that ends the text is a name.
            const size_t drive = savedText.find(L":\\");
            texts["capture/saved"] = savedText.substr(0, drive == std::wstring::npos ? drive : drive - 1);
            SaveScreenshot(saved, shots + L"capture_saved.png");
            PressButton(saved, IDOK);
            ASSERT_TRUE(WaitFor([&] { return FindMessageBox(pid) == nullptr; }, kStartLimitMs));
            const std::wstring folderOut = output.substr(0, output.size() - 1), away = folderOut + L"_away";
            ASSERT_TRUE(MoveFileW(folderOut.c_str(), away.c_str())) << GetLastError();
            PostCommand(main, kSnapshot);
            HWND failed = WaitMessageBox(pid, kAddLimitMs);
            EXPECT_TRUE(MoveFileW(away.c_str(), folderOut.c_str())) << GetLastError();
            ASSERT_NE(failed, nullptr) << "no box for the failed capture";
            texts["capture/failed"] = MessageBoxText(failed);
            SaveScreenshot(failed, shots + L"capture_failed.png");
            PressButton(failed, IDOK);
            ASSERT_TRUE(WaitFor([&] { return FindMessageBox(pid) == nullptr; }, kStartLimitMs));
            PostCommand(main, kStop);
            EXPECT_TRUE(WaitFor([&] { return TrackPos(main) == 0; }, kStartLimitMs, 100)) << "the play did not stop";
        }

        // The profile popup on the DVD profiles; choosing the DVD-Video one
        // opens the settings with their DVD group, and its drive information.
        ASSERT_TRUE(BringToFront(main));
        MouseClickAt(CentreOf(GetDlgItem(main, kPicker)));
        HWND popup = WaitWindow(
            [&]() -> HWND {
                for (HWND h : TopLevelWindows(pid))
                    if (GetDlgItem(h, kCategories) != nullptr)
                        return h;
                return nullptr;
            },
            10000);
        ASSERT_NE(popup, nullptr) << "the profile popup did not open";
        CheckCategoryNames(GetDlgItem(popup, kCategories),
                           SectionValues(LanguageIni(languageFile), L"Profile Categories"), "profiles/categories",
                           walked.misfits);
        MouseClickAt(ScreenPoint(GetDlgItem(popup, kCategories), 60, kDvdCategoryRow * kCategoryItemHeight + 11));
        MouseMoveTo(ScreenPoint(main, 10, 10));
        SaveScreenshot(popup, shots + L"profiles.png");
        const std::vector<HWND> before = TopLevelWindows(pid);
        MouseClickAt(ScreenPoint(GetDlgItem(popup, kProfiles), 120, 20));
        HWND settings = WaitWindow([&] { return NewDialog(pid, before); }, kStartLimitMs);
        ASSERT_NE(settings, nullptr) << "the DVD profile did not open the settings";
        EXPECT_TRUE(WaitFor([&] { return SendDlgItemMessageW(settings, 1019, CB_GETCOUNT, 0, 0) > 0; }, 30000))
            << "no writer was listed in " << Narrow(WindowText(settings));
        Read(settings, "settings-dvd", walked, false);
        AddChosenEntries(settings, "settings-dvd", walked.values);
        HWND info = Open(settings, 1132, "drive information");
        ASSERT_NE(info, nullptr);
        // The writer's facts come a moment after the window.
        EXPECT_TRUE(WaitFor([&] { return !WindowText(GetDlgItem(info, 1143)).empty(); }, 30000))
            << "the drive information stayed empty";
        Read(info, "driveinfo", walked);
        Close(info, IDOK, settings);
        Close(settings, IDCANCEL, main);

        // The other language chosen in the running program: the popup, made
        // above, names its categories in it, for the eye.
        {
            HWND languages = GetDlgItem(main, kLanguages);
            const std::wstring now = std::wstring(languageFile).substr(0, std::wstring(languageFile).size() - 4);
            int other = -1;
            for (int i = 0; i < SendMessageW(languages, CB_GETCOUNT, 0, 0); ++i) {
                const std::wstring entry = ComboEntry(languages, i);
                if ((entry == L"English" || entry == L"Deutsch") && entry != now)
                    other = i;
            }
            ASSERT_GE(other, 0) << "no other language offered";
            SendMessageW(languages, CB_SETCURSEL, other, 0);
            SendMessageW(main, WM_COMMAND, MAKEWPARAM(kLanguages, CBN_SELCHANGE), reinterpret_cast<LPARAM>(languages));
            ASSERT_TRUE(BringToFront(main));
            MouseClickAt(CentreOf(GetDlgItem(main, kPicker)));
            EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 10000))
                << "the popup did not open again";
            MouseMoveTo(ScreenPoint(main, 10, 10));
            SaveScreenshot(popup, shots + L"profiles_after_switch.png");
            MouseClickAt(CentreOf(GetDlgItem(main, kPicker)));
            EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, 10000)) << "the popup stayed open";
            // The main window, its list and its audio line in the other language.
            SaveScreenshot(main, shots + L"main_after_switch.png");
        }

        ASSERT_NO_FATAL_FAILURE(CloseProgram());
        ASSERT_NO_FATAL_FAILURE(WalkBrokenStarts(languageFile, walked));
    }

    // The language file of the walk's program folder.
    std::wstring LanguageIni(const wchar_t* languageFile) const { return folder + L"language\\" + languageFile; }

    // A copy of the program folder that starts in the language.
    std::wstring FolderIn(const std::wstring& name, const wchar_t* languageFile)
    {
        const std::wstring copy = MakeProgramFolder(name + L"_" + std::wstring(languageFile).substr(0, 7));
        EXPECT_FALSE(copy.empty());
        EXPECT_TRUE(WriteTextFile(copy + L"Settings.ini",
                                  L"[General Setting]\r\nOutput Folder=" + copy +
                                      L"\r\n[MultiLanguage]\r\nMultiLanguage=" + languageFile + L"\r\n",
                                  true));
        return copy;
    }

    // Starts the program of the folder with one environment variable set for
    // it alone.
    static bool StartWith(Process& program, const std::wstring& copy, const wchar_t* variable, const wchar_t* value)
    {
        SetEnvironmentVariableW(variable, value);
        const bool started = program.Start(copy + L"Movalto.exe");
        SetEnvironmentVariableW(variable, nullptr);
        return started;
    }

    // The boxes of starts that go wrong: a damaged profile folder ends the
    // start, a burner that does not start is said, and a crash shows its
    // dialog.
    void WalkBrokenStarts(const wchar_t* languageFile, Walked& walked)
    {
        {
            // A category file that is no XML.
            Process program;
            const std::wstring copy = FolderIn(L"language_profiles", languageFile);
            ASSERT_TRUE(WriteTextFile(copy + L"profile\\ProfileConfig.xml", L"\x01 not a category file", false));
            ASSERT_TRUE(program.Start(copy + L"Movalto.exe"));
            HWND box = WaitMessageBox(program.Id(), kStartLimitMs);
            ASSERT_NE(box, nullptr) << "no box for the damaged profiles";
            walked.texts["start/profiles/box"] = MessageBoxText(box);
            SaveScreenshot(box, shots + L"start_profiles.png");
            PressButton(box, IDOK);
            EXPECT_TRUE(program.WaitExit(kStartLimitMs)) << "the program went on without its profiles";
        }
        {
            Process program;
            ASSERT_TRUE(
                StartWith(program, FolderIn(L"language_burner", languageFile), L"FOXIMG_FAILCALL", L"Initialize"));
            HWND box = WaitMessageBox(program.Id(), kStartLimitMs);
            ASSERT_NE(box, nullptr) << "no box for the burner";
            walked.texts["start/burner/box"] = MessageBoxText(box);
            SaveScreenshot(box, shots + L"start_burner.png");
            PressButton(box, IDOK);
            HWND window = WaitWindow([&] { return FindDialogWith(program.Id(), nullptr, kPicker); }, kStartLimitMs);
            ASSERT_NE(window, nullptr);
            PostMessageW(window, WM_CLOSE, 0, 0);
            EXPECT_TRUE(program.WaitExit(kStartLimitMs));
        }
        {
            Process program;
            ASSERT_TRUE(
                StartWith(program, FolderIn(L"language_crash", languageFile), L"MOVALTO_TEST_CRASH", L"divide"));
            HWND dialog = WaitWindow([&] { return FindDialogWith(program.Id(), nullptr, kCrashText); }, kStartLimitMs);
            ASSERT_NE(dialog, nullptr) << "no crash dialog";
            AddWindowTexts(program.Id(), dialog, "crash", walked.texts);
            CheckFits(dialog, "crash", walked.misfits);
            CheckCentred(dialog, "crash", walked.offCentre);
            SaveScreenshot(dialog, shots + L"crash.png");
            PressButton(dialog, IDCANCEL);
            EXPECT_TRUE(program.WaitExit(kStartLimitMs));
        }
    }

    testsupport::LoopbackHttpServer server;
    std::wstring shots;
};

}  // namespace

TEST_F(Languages, InDeutschNoWindowShowsAnEnglishText)
{
    const Texts& english = WalkOf(L"English.ini").texts;
    ASSERT_FALSE(HasFatalFailure());
    const Texts& deutsch = WalkOf(L"Deutsch.ini").texts;
    ASSERT_FALSE(HasFatalFailure());

    // Names, and texts that read the same in both languages.
    const std::set<std::wstring> sameInBoth = {L"OK", L"Status", L"Information", L"Version 4.1.5", L"Index",
                                               L"ID", L"Format", L"Bitrate",     L"Details"};
    const std::set<std::string> names = {
        "main/title",    // the program's name and version (link.ini)
        "about/title",   // the program's name
        "main/1250",     // the chosen profile
        "decoder/1061",  // the download address
        // The writer's name and speeds, the disc types and the disc's type and sizes.
        "driveinfo/1143",
        "driveinfo/1147",
        "driveinfo/1148",
        "driveinfo/1149",
        "driveinfo/1150",
        "driveinfo/1151",
        "driveinfo/1152",
        "driveinfo/1153",
        "driveinfo/1154",
        "driveinfo/1155",
        "driveinfo/1156",
        "driveinfo/1157",
    };
    // Lists of names: the languages.
    const std::set<std::string> nameLists = {"main/1208/"};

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

TEST_F(Languages, EveryLabelFitsItsControlInEnglishAndInDeutsch)
{
    for (const wchar_t* language : {L"English.ini", L"Deutsch.ini"}) {
        const Walked& walked = WalkOf(language);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(walked.texts.size(), 30u) << "too few texts read: is the walk broken?";
        for (const std::string& misfit : walked.misfits)
            ADD_FAILURE() << Narrow(language) << ": " << misfit;
    }
}

TEST_F(Languages, EveryDialogOpensCentredOnItsOwnerOrTheScreen)
{
    const Walked& walked = WalkOf(L"English.ini");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(walked.texts.size(), 30u) << "too few texts read: is the walk broken?";
    for (const std::string& place : walked.offCentre)
        ADD_FAILURE() << place;
}

TEST_F(Languages, InDeutschEveryNumberHasADecimalComma)
{
    const Walked& walked = WalkOf(L"Deutsch.ini");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(walked.values.size(), 5u) << "too few lists read: is the walk broken?";
    // Names: the writer's (with its firmware), the console's firmware versions.
    const std::set<std::string> names = {"driveinfo/1143", "console/1121", "console/1122"};
    for (const Texts* shown : {&walked.texts, &walked.values}) {
        for (const auto& text : *shown) {
            const std::wstring number = PointedNumber(text.second);
            if (names.count(text.first) == 0) {
                EXPECT_TRUE(number.empty())
                    << text.first << " writes " << Narrow(number) << ": " << Narrow(text.second);
            }
        }
    }
}

TEST_F(Languages, NoTextHasABlankBeforeItsPunctuation)
{
    for (const wchar_t* language : {L"English.ini", L"Deutsch.ini"}) {
        const Walked& walked = WalkOf(language);
        ASSERT_FALSE(HasFatalFailure());
        for (const auto& text : walked.texts) {
            for (const wchar_t* blanked : {L" ;", L" ,", L" :"}) {
                EXPECT_EQ(text.second.find(blanked), std::wstring::npos)
                    << Narrow(language) << " " << text.first << ": " << Narrow(text.second);
            }
        }
    }
}
