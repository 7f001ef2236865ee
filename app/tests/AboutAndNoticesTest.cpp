// The about box and the unsupported-file, decoder and media-runtime notices:
// their texts, their addresses from link.ini, and how each one ends; the
// refused files of an adding in the unsupported-file notice, their paths
// shortened to fit the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/AppStartup.h"
#include "app/DecoderNotices.h"
#include "app/VelmAbout.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "core/LanguageFile.h"
#include "tests/support/support.h"
#include "widgets/HyperLink.h"
#include "widgets/WidgetHooks.h"

using apptest::ItemText;
using apptest::ModalDriver;

namespace {

// FromHandlePermanent finds a control object already attached to the window and creates none, so
// an address comes back just when the dialog has bound its own CHyperLink to that id. Otherwise
// the marker text makes the caller's comparison fail.
std::wstring LinkAddress(HWND dialog, int id)
{
    auto* link = dynamic_cast<CHyperLink*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, id)));
    return link != nullptr ? std::wstring(link->GetURL()) : L"<no link>";
}

int LinkUnderline(HWND dialog, int id)
{
    auto* link = dynamic_cast<CHyperLink*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, id)));
    // -2 stands for a control without a link object, so that it cannot pass for the 1 the callers
    // expect.
    return link != nullptr ? link->GetUnderline() : -2;
}

// Cuts a caption after 255 characters, since the buffer also holds the terminating null.
std::wstring Title(HWND window)
{
    wchar_t text[256] = L"";
    ::GetWindowTextW(window, text, 256);
    return text;
}

bool TopMost(HWND window)
{
    return (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

class Notices : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so this member is constructed before the
    // test's body and destroyed after it.
    apptest::ShippedDataFolder m_data;
};

TEST_F(Notices, AboutBoxShowsTheVersionAndBothLinks)
{
    CVelmAbout about;
    std::wstring shot;
    // The script works on the open dialog and must end it itself, here with the click on OK, whose
    // id Run then returns.
    ModalDriver driver(about, [&](CDialog& d) {
        const HWND w = d.GetSafeHwnd();
        EXPECT_EQ(L"Movalto", Title(w));
        EXPECT_EQ(L"Version 1.0.1", ItemText(w, CVelmAbout::IDC_VERSION));
        EXPECT_EQ(L"Home page", ItemText(w, CVelmAbout::IDC_HOMEPAGE));
        EXPECT_EQ(L"Technical support", ItemText(w, CVelmAbout::IDC_SUPPORT));
        EXPECT_EQ(L"OK", ItemText(w, IDOK));
        EXPECT_EQ(L"https://www.velm.example/movalto/", LinkAddress(w, CVelmAbout::IDC_HOMEPAGE));
        EXPECT_EQ(L"mailto:support@velm.example", LinkAddress(w, CVelmAbout::IDC_SUPPORT));
        EXPECT_EQ(1, LinkUnderline(w, CVelmAbout::IDC_HOMEPAGE));
        EXPECT_EQ(1, LinkUnderline(w, CVelmAbout::IDC_SUPPORT));
        testsupport::PumpPending();
        d.UpdateWindow();
        shot = testsupport::SaveWindowPng(w, L"about_box");
        apptest::ClickButton(w, IDOK);
    });
    EXPECT_EQ(IDOK, driver.Run());
    // The expectations sit inside the script, so without this check a script that was not called
    // would go unnoticed.
    EXPECT_TRUE(driver.ScriptRan());
    EXPECT_FALSE(shot.empty());
}

TEST_F(Notices, EachNoticeShowsItsTextsAndEndsByItsButtonOrCloseBox)
{
    const CString file = L"C:\\Clips\\broken.mp4";
    struct Case {
        const char* name;
        // A factory rather than a dialog, because each case is opened twice and needs a new object
        // each time. The lambdas hold `file` by reference; it is declared before the table and so
        // outlives it.
        std::function<CDialog*()> make;
        int confirmId;
        std::vector<std::pair<int, std::wstring>> texts;
        // Empty where the notice has no link to check; the script then skips the address and
        // underline checks.
        std::wstring address;
    };
    const std::vector<Case> cases = {
        {"unsupported",
         [&] { return new CDisplayUnsupportInfo(file); },
         IDOK,
         {{CDisplayUnsupportInfo::IDC_LABEL, L"This file is not supported:"},
          {CDisplayUnsupportInfo::IDC_FILE, L"C:\\Clips\\broken.mp4"},
          {IDOK, L"OK"}},
         L""},
        {"decoder",
         [&] { return new CDownloadDecoderDlg(file); },
         CDownloadNoticeDlg::IDC_CONFIRM,
         {{CDownloadDecoderDlg::IDC_NO_DECODER, L"No decoder can read this file:"},
          {CDownloadDecoderDlg::IDC_FILE, L"C:\\Clips\\broken.mp4"},
          {CDownloadDecoderDlg::IDC_SOLVE, L"To solve this problem, please download Kodarix"},
          {CDownloadDecoderDlg::IDC_INSTALL, L"Then install it. "},
          {CDownloadNoticeDlg::IDC_CONFIRM, L"OK"}},
         L"https://www.velm.example/movalto/decoder/"},
        {"media runtime",
         [&] { return new CDownloadWMFSDKDlg(); },
         CDownloadNoticeDlg::IDC_CONFIRM,
         {},
         L"https://www.velm.example/movalto/wmfsdk/"},
    };
    for (const Case& c : cases) {
        // The same notice is ended once by its button, expecting IDOK, and once by its close box,
        // expecting IDCANCEL.
        for (bool closeBox : {false, true}) {
            std::unique_ptr<CDialog> dialog(c.make());
            ModalDriver driver(*dialog, [&](CDialog& d) {
                const HWND w = d.GetSafeHwnd();
                EXPECT_EQ(L"Information", Title(w)) << c.name;
                EXPECT_TRUE(TopMost(w)) << c.name;
                for (const auto& text : c.texts)
                    EXPECT_EQ(text.second, ItemText(w, text.first)) << c.name << " control " << text.first;
                if (!c.address.empty()) {
                    EXPECT_EQ(c.address, LinkAddress(w, CDownloadNoticeDlg::IDC_LINK)) << c.name;
                    EXPECT_EQ(1, LinkUnderline(w, CDownloadNoticeDlg::IDC_LINK)) << c.name;
                }
                if (closeBox)
                    d.PostMessage(WM_CLOSE);
                else
                    apptest::ClickButton(w, c.confirmId);
            });
            EXPECT_EQ(closeBox ? IDCANCEL : IDOK, driver.Run()) << c.name << (closeBox ? " close box" : " button");
            EXPECT_TRUE(driver.ScriptRan()) << c.name;
        }
    }
}

TEST(RefusedPaths, ALongPathKeepsItsDriveItsNameAndTheFoldersNextToThemThatFit)
{
    // One character, one unit of width.
    const auto length = [](const CString& text) { return text.GetLength(); };
    // `most` is the allowed width, here in characters. The second path has 51 and its shortened
    // form exactly 42. The network path comes to 27 of 30, and even its shortest dropped folder,
    // "one\" with 4, would make 31. The last two results fill their 24 and 20 exactly.
    const struct {
        const wchar_t* path;
        int most;
        const wchar_t* shown;
    } cases[] = {
        {L"C:\\Clips\\clip.mp4", 40, L"C:\\Clips\\clip.mp4"},
        {L"C:\\first\\folders\\middle\\parts\\last\\folders\\name.mp4", 42,
         L"C:\\first\\folders\\...\\last\\folders\\name.mp4"},
        {L"\\\\server\\share\\one\\two\\three\\name.mp4", 30, L"\\\\server\\share\\...\\name.mp4"},
        // A name too long alone keeps its start and its extension.
        {L"C:\\Clips\\a_very_long_file_name_of_a_recording.mp4", 24, L"C:\\...\\a_very_...ing.mp4"},
        {L"a_very_long_file_name_of_a_recording.mp4", 20, L"a_very_l...rding.mp4"},
    };
    // Both sides become std::wstring so that the characters are compared, not the pointers.
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.shown), std::wstring(ShortenPathMiddle(c.path, c.most, length))) << c.most;
}

// Gives the window's rectangle in the client coordinates of `parent`. The null source window
// stands for the screen, and the RECT is converted as two points, its top left and bottom right
// corners.
RECT RectIn(HWND window, HWND parent)
{
    RECT r = {};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The refused files of an adding are told in the unsupported-file notice: a
// top-most "Information" dialog whose label says how many and whose read-only
// edit holds each file with its reason, a line each, the long path shortened.
// The notice grows to its lines, inside the work area, its button below them.
TEST_F(Notices, TheRefusedFilesAreToldInTheUnsupportedFileNoticeEachLineWhole)
{
    // Folders enough that the path is shortened to half the work area.
    std::wstring path = L"C:\\Users\\someone\\Videos";
    // The start has 23 characters and the twelve folders add 254 (ten of 21, two of 22), so the
    // path is 277 long before the file name.
    for (int i = 0; i < 12; ++i)
        path += L"\\holiday_recordings_" + std::to_wstring(i);
    const std::vector<RefusedFile> refused = {
        {CString((path + L"\\first clip of the summer.mp4").c_str()), L"the file is not there"},
        {L"C:\\Clips\\short.mp4", L"the file is not there"}};
    std::vector<std::wstring> lines;
    std::vector<int> lineWidths;
    int textWidth = 0;
    int textHeight = 0;
    int lineHeight = 0;
    bool topMost = false;
    std::wstring title;
    RECT box = {}, work = {}, edit = {}, ok = {}, inside = {};
    apptest::MessageBoxRecorder boxes;
    // Records message boxes during the call, so that one shown in place of the notice is noticed
    // below. The earlier hook is kept to be put back.
    FwMessageBoxHook* previous = FwSetMessageBoxHook(&boxes);
    {
        // The script copies what it measures into the variables outside, so that the checks can
        // run after the notice has been answered and the hook put back.
        apptest::UnsupportNoticeAnswerer answerer([&](HWND window) {
            const HWND shown = ::GetDlgItem(window, CDisplayUnsupportInfo::IDC_FILE);
            // A failed ASSERT leaves just this lambda, not the test; `lines` then stays empty and
            // the check on its size stops the test later.
            ASSERT_NE(shown, nullptr);
            title = Title(window);
            topMost = TopMost(window);
            const std::wstring all = apptest::UnsupportNoticeText(window);
            HDC dc = ::GetDC(shown);
            // A fresh device context carries the system font, so the edit's own font is selected
            // before measuring; otherwise the widths and line height would belong to another font.
            // The former object goes back in before the release.
            HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(shown, WM_GETFONT, 0, 0)));
            TEXTMETRICW metrics = {};
            ::GetTextMetricsW(dc, &metrics);
            lineHeight = metrics.tmHeight;
            // Skips the label's line, then cuts the rest at each newline. For "A\nB\nC" (size 5)
            // `from` starts at 2 and takes B, moves to 4 and takes C up to the end, then becomes 6
            // and ends the loop. A newline at the very end would add an empty line, which the
            // count of two below would catch.
            for (size_t from = all.find(L'\n') + 1; from <= all.size();) {
                size_t end = all.find(L'\n', from);
                if (end == std::wstring::npos)
                    end = all.size();
                const std::wstring line = all.substr(from, end - from);
                SIZE extent = {};
                ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
                lines.push_back(line);
                lineWidths.push_back(extent.cx);
                from = end + 1;
            }
            ::SelectObject(dc, before);
            ::ReleaseDC(shown, dc);
            RECT client = {};
            ::GetClientRect(shown, &client);
            // A client rectangle starts at 0,0, so its right and bottom are the width and height.
            textWidth = client.right;
            textHeight = client.bottom;
            ::GetWindowRect(window, &box);
            MONITORINFO monitor = {};
            // GetMonitorInfoW needs the size filled in beforehand and fails without it.
            monitor.cbSize = sizeof(monitor);
            ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
            work = monitor.rcWork;
            edit = RectIn(shown, window);
            ok = RectIn(::GetDlgItem(window, IDOK), window);
            ::GetClientRect(window, &inside);
            ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            testsupport::SaveWindowPng(window, L"refused_files_notice");
        });
        // 3 is the number of files tried and `refused` holds two, hence the "2 of 3" expected in
        // the label.
        ShowRefusedFiles(refused, 3);
        // Put back before the checks, because a failed ASSERT leaves the test early and the hook
        // points to the local `boxes`.
        FwSetMessageBoxHook(previous);
        EXPECT_TRUE(boxes.shown.empty()) << "a message box instead of the notice";
        ASSERT_EQ(1u, answerer.shown.size());
        EXPECT_EQ(answerer.shown[0].substr(0, answerer.shown[0].find(L'\n')), L"2 of 3 files could not be added:");
    }
    EXPECT_EQ(L"Information", title);
    EXPECT_TRUE(topMost);
    // An ASSERT, since the lines are indexed below and a missing one must stop the test.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(lines[1], L"C:\\Clips\\short.mp4: the file is not there");
    // The folder part must not survive in full, and the next check wants the dots standing as a
    // folder of their own between backslashes.
    EXPECT_EQ(lines[0].find(path), std::wstring::npos) << "the long path is shown whole";
    EXPECT_NE(lines[0].find(L"\\...\\"), std::wstring::npos);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_LE(lineWidths[i], textWidth) << "cut: " << static_cast<const char*>(CStringA(lines[i].c_str()));
    // Both lines must fit in the height without scrolling.
    EXPECT_GE(textHeight, 2 * lineHeight);
    EXPECT_GE(box.left, work.left);
    EXPECT_LE(box.right, work.right);
    // The button stays below the edit, in the middle of the notice.
    EXPECT_GE(ok.top, edit.bottom);
    // The button's rectangle is in client coordinates, so it is compared with the client area and
    // not with the outer window box.
    EXPECT_LE(ok.bottom, inside.bottom);
    // The sum of the button's edges is twice its centre, and the client width is twice the
    // notice's centre, so 8 allows the centres to lie 4 pixels apart. A button from 160 to 240 in
    // a width of 400 gives 0.
    EXPECT_LE(std::abs((ok.left + ok.right) - inside.right), 8)
        << ok.left << ".." << ok.right << " of " << inside.right;
}

TEST_F(Notices, TheDecoderNoticeTakesItsTextsFromTheLanguageFile)
{
    ::lstrcpynW(g_szLanguageFile, L"Deutsch.ini", 512);
    const std::wstring expected = static_cast<LPCWSTR>(GetLanguageString(5001, L"No decoder can read this file:"));
    // Makes sure that the German file supplied a text of its own. If the lookup fell back to the
    // English default, the final comparison would prove nothing about the language file.
    ASSERT_NE(L"No decoder can read this file:", expected);
    CDownloadDecoderDlg dialog(L"clip.avi");
    std::wstring shown;
    ModalDriver driver(dialog, [&](CDialog& d) {
        shown = ItemText(d.GetSafeHwnd(), CDownloadDecoderDlg::IDC_NO_DECODER);
        apptest::ClickButton(d.GetSafeHwnd(), CDownloadNoticeDlg::IDC_CONFIRM);
    });
    EXPECT_EQ(IDOK, driver.Run());
    EXPECT_EQ(expected, shown);
}

// The application's start-up puts the skin's bracket around a widget's box:
// the hyperlink's failure box shows unskinned, and the dialog skin is set
// again after it, as around the program's own boxes.
TEST(StartUp, BracketsTheHyperlinksFailureBoxWithTheSkinCalls)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    // The process id and tick count keep the log's name apart from those of other runs; the delete
    // below clears a leftover of the same name.
    wsprintfW(name, L"startup_skin_%lu_%lu.log", GetCurrentProcessId(), GetTickCount());
    const std::wstring skinLog = std::wstring(temp) + name;
    DeleteFileW(skinLog.c_str());
    // Returns up to 4096 bytes of the log, or an empty text when it cannot be opened. Sharing for
    // writing lets the file be opened even while a writer still holds it.
    auto readLog = [&] {
        std::string text;
        HANDLE file = CreateFileW(skinLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD got = 0;
            ReadFile(file, buffer, sizeof(buffer), &got, nullptr);
            CloseHandle(file);
            text.assign(buffer, got);
        }
        return text;
    };
    // Clears the bracket and keeps the former one, so that the skin calls around the box can come
    // just from what StartSkin installs.
    const WidgetMessageBoxBracket before = WidgetSetMessageBoxBracket(WidgetMessageBoxBracket{nullptr, nullptr});
    // Set before StartSkin, because the log is expected to hold the start-up's "init" call too.
    SetEnvironmentVariableW(L"MOVALTO_SKINLOG", skinLog.c_str());
    StartSkin(GetModuleHandleW(nullptr));

    std::string whileShown;
    {
        testsupport::MessageBoxAnswers boxes;
        boxes.Expect(L"Unable to open hyperlink", IDOK);
        // The log is read while the box is open, to show the state of the skin at that moment;
        // `after` is read once the box has closed.
        boxes.OnShow([&](const testsupport::ShownBox&) { whileShown = readLog(); });
        ReportOpenError(SE_ERR_NOASSOC);
        EXPECT_TRUE(boxes.Unmet().empty());
    }
    // A null value removes the variable from the process, so that later tests do not inherit it.
    SetEnvironmentVariableW(L"MOVALTO_SKINLOG", nullptr);
    const std::string after = readLog();
    WidgetSetMessageBoxBracket(before);
    DeleteFileW(skinLog.c_str());

    // The skin library's log: one call a line ("removeskin" carries no text).
    auto lastCall = [](std::string text) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        return text.substr(text.rfind('\n') + 1);  // the whole text when it is one line
    };
    EXPECT_NE(std::string::npos, whileShown.find("init Movalto")) << whileShown;
    EXPECT_EQ("removeskin", lastCall(whileShown)) << "the skin was still on: " << whileShown;
    // The earlier log must be the beginning of the later one: calls were added and none rewritten,
    // so a different last call was made after the first reading.
    EXPECT_EQ(0u, after.find(whileShown));
    EXPECT_EQ("dialogskin GenDialog", lastCall(after)) << "the skin was not set again: " << after;
}

}  // namespace
