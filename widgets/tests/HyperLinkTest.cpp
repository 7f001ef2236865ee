// The hyperlink: opening an address (and its safe browser fallback), error
// texts, and the control: address from its text, fitting, underline, colours
// before and after a visit, clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/msgbox.h"
#include "widgets/HyperLink.h"
#include "widgets/tests/Host.h"
#include "widgets/tests/ShellFake.h"

namespace {

// The tests name colours as COLORREFs, with red in the low byte, but captured pixels have it in
// the high one. Compared directly, red and blue would change places.
DWORD Px(COLORREF c)
{
    return Canvas::ToPixel(c);
}

// The using-declarations lift inherited members into the public part, so the tests read the
// control's own state and not a copy of it.
class LinkProbe : public CHyperLink {
public:
    using CHyperLink::m_overControl;
    using CHyperLink::m_plainFont;
    using CHyperLink::m_tooltip;
    using CHyperLink::m_underlineFont;
    using CHyperLink::m_visited;
    // Asks the window which font it has now. The answer can be compared with the handles of the
    // plain and the underlined font.
    HFONT CurrentFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
};

// A font that draws text in exactly its colour (no smoothing), so that the
// link's colours can be counted in pixels.
HFONT SharpFont()
{
    // Made on the first call and kept for the whole run, because a static control stores only the
    // handle it gets from WM_SETFONT and the font must outlive it.
    static HFONT font = [] {
        LOGFONTW lf = {};
        lf.lfHeight = -16;
        lf.lfWeight = FW_BOLD;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        wcscpy_s(lf.lfFaceName, L"Tahoma");
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// A static control on the test host, as a dialog template would make it.
HWND MakeStatic(LPCWSTR text, DWORD style, const RECT& r, UINT id)
{
    // The rectangle holds edges but the call wants a size: 10 to 290 becomes a width of 280. For a
    // child window the menu argument carries the control's id.
    HWND h = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, TestHost().m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                             nullptr, nullptr);
    // Set before the test attaches its link, because the link fits itself to the text in the font
    // it finds on the window.
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(SharpFont()), FALSE);
    return h;
}

int CountColour(HWND window, COLORREF colour)
{
    // A client rectangle starts at (0, 0), so its right and bottom serve as the canvas's width and
    // height.
    RECT r;
    GetClientRect(window, &r);
    Canvas c(r.right, r.bottom);
    Host::Capture(window, c);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            n += c.Pixel(x, y) == Px(colour);
    return n;
}

// The expected width, measured by GDI itself on a screen device context, independently of the
// control.
int TextWidth(LPCWSTR text, HFONT font)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s = {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return s.cx;
}

RECT RectInParent(HWND h)
{
    // GetWindowRect answers in screen coordinates. Mapping from a null window converts them to the
    // parent's client area, and the 2 is there because a RECT counts as two points.
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

TEST(OpenUrl, BrowserCommandKeepsTheAddressOneArgument)
{
    // The command is cut at its first placeholder, and a space and the quoted address are added.
    // So "-new" and a second %1 disappear, and two spaces stand where the placeholder had one
    // before it. Without a placeholder the address just goes at the end, after one space. A quote
    // inside the address becomes %22.
    struct Case {
        const wchar_t* command;
        const wchar_t* url;
        const wchar_t* expected;
    } cases[] = {
        {L"\"C:\\web.exe\" \"%1\"", L"http://a.example/", L"\"C:\\web.exe\"  \"http://a.example/\""},
        {L"C:\\web.exe %1 -new", L"http://a.example/", L"C:\\web.exe  \"http://a.example/\""},
        {L"C:\\web.exe -url \"%1\" -x %1", L"u", L"C:\\web.exe -url  \"u\""},
        {L"C:\\web.exe", L"http://a.example/", L"C:\\web.exe \"http://a.example/\""},
        // A link text can never break out of its argument, nor reach a shell.
        {L"C:\\web.exe \"%1\"", L"x\" & calc & \"", L"C:\\web.exe  \"x%22 & calc & %22\""},
    };
    for (const Case& k : cases)
        EXPECT_STREQ(BuildBrowserCommand(k.command, k.url), k.expected) << k.command;

    // As the started program splits its command line: the address is exactly
    // one last argument, also when it ends in backslashes (which would
    // otherwise escape the closing quote).
    const struct {
        const wchar_t* url;
        const wchar_t* argument;
    } split[] = {
        {L"C:\\docs\\", L"C:\\docs\\"},
        {L"C:\\docs\\\\", L"C:\\docs\\\\"},
        {L"a\\\" -evil \\", L"a\\%22 -evil \\"},
        {L"x\" & calc & \"", L"x%22 & calc & %22"},
    };
    for (const auto& k : split) {
        const CString line = BuildBrowserCommand(L"C:\\web.exe -url \"%1\" -x", k.url);
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(line, &argc);
        ASSERT_NE(argv, nullptr);
        // The three are the program, -url and the address. The -x behind the placeholder was cut
        // off.
        ASSERT_EQ(argc, 3) << static_cast<LPCWSTR>(line);
        EXPECT_STREQ(argv[2], k.argument) << static_cast<LPCWSTR>(line);
        // The array and its strings are one block from CommandLineToArgvW, which the caller
        // releases with LocalFree.
        LocalFree(argv);
    }
}

TEST(OpenUrl, ShellFirstThenTheRegisteredBrowser)
{
    ShellFake shell;
    // ShellExecute's convention holds throughout: results above 32 are successes, such as 42 here
    // and 33 below, and the rest are error codes, such as SE_ERR_NOASSOC.
    ShellFake::executeResult() = 42;
    EXPECT_EQ(OpenUrl(L"http://a.example/", SW_SHOW), 42);
    ASSERT_EQ(ShellFake::opened().size(), 1u);
    EXPECT_EQ(ShellFake::opened()[0], L"http://a.example/");
    EXPECT_EQ(ShellFake::verbs()[0], L"open");
    // After a success the browser must not be started as well, or the address would open twice.
    EXPECT_TRUE(ShellFake::commands().empty());

    // The shell fails: the ".htm" open command runs with the address.
    ShellFake::executeResult() = SE_ERR_NOASSOC;
    ShellFake::htmCommand() = L"\"C:\\web.exe\" \"%1\"";
    ShellFake::runResult() = 33;
    EXPECT_EQ(OpenUrl(L"http://a.example/", SW_SHOW), 33);
    ASSERT_EQ(ShellFake::commands().size(), 1u);
    EXPECT_EQ(ShellFake::commands()[0], L"\"C:\\web.exe\"  \"http://a.example/\"");

    // Nothing registered either: the shell's failure is the answer.
    ShellFake::htmCommand().clear();
    EXPECT_EQ(OpenUrl(L"http://a.example/", SW_SHOW), SE_ERR_NOASSOC);
    // Still the one command of the step before: with an empty registration nothing more was run.
    EXPECT_EQ(ShellFake::commands().size(), 1u);
}

TEST(OpenUrl, SystemRunnerReportsAMissingBrowser)
{
    // The system's runner (no fake installed): a browser that is not there is
    // a failure of the ShellExecute kind, so the click reports it.
    EXPECT_EQ(WidgetShell().runCommand(L"C:\\no\\such\\web.exe \"http://a.example/\"", SW_HIDE),
              static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    // An empty command line has to fail too, but which error code it gives is left open.
    EXPECT_LE(WidgetShell().runCommand(L"", SW_HIDE), 32u);
    // The extra 40 characters leave room for the file name that is appended to the longest
    // directory the call may return.
    wchar_t program[MAX_PATH + 40] = {};
    ASSERT_GT(GetSystemDirectoryW(program, MAX_PATH), 0u);
    wcscat_s(program, L"\\hostname.exe");
    CString line;
    line.Format(L"\"%s\" \"x & whoami\"", program);
    // The success case uses a program that comes with Windows, so that it doesn't depend on an
    // installed browser.
    EXPECT_GT(WidgetShell().runCommand(line, SW_HIDE), 32u);
}

TEST(OpenUrl, ReadRegistryDefault)
{
    // A key under the current user can be written without administrator rights. The last line of
    // the test removes it again.
    const wchar_t* key = L"Software\\MovaltoWidgetsTest";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    const wchar_t value[] = L"htmlfile";
    // A null name means the key's default value. The size is in bytes and includes the terminator:
    // 9 characters, 18 bytes.
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
    RegCloseKey(k);
    // Filled beforehand, so that a call which reports success but writes nothing fails the
    // comparison.
    wchar_t out[520] = L"junk";
    EXPECT_EQ(ReadRegistryDefault(HKEY_CURRENT_USER, key, out, 520), ERROR_SUCCESS);
    EXPECT_STREQ(out, L"htmlfile");
    // The size is passed in characters: four hold "htm" and the terminator.
    wchar_t small[4];
    EXPECT_EQ(ReadRegistryDefault(HKEY_CURRENT_USER, key, small, 4), ERROR_SUCCESS);
    EXPECT_STREQ(small, L"htm") << "cut to the buffer, terminated";
    EXPECT_NE(ReadRegistryDefault(HKEY_CURRENT_USER, L"Software\\MovaltoWidgetsTest\\Missing", out, 520),
              ERROR_SUCCESS);
    RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

TEST(OpenUrl, ErrorTexts)
{
    EXPECT_STREQ(OpenErrorText(0), L"The operating system is out\nof memory or resources.");
    EXPECT_STREQ(OpenErrorText(2), L"The specified file was not found.");
    // The space at the end belongs to the text, and the comparison is exact.
    EXPECT_STREQ(OpenErrorText(26), L"A sharing violation occurred. ");
    EXPECT_STREQ(OpenErrorText(31), L"There is no application associated\nwith the given filename extension.");
    EXPECT_STREQ(OpenErrorText(32), L"The specified dynamic-link library was not found.");
    // A code without a text of its own is shown by its number, whether it lies among the error
    // codes, as 4 does, or is negative.
    EXPECT_STREQ(OpenErrorText(4), L"Unknown Error (4) occurred.");
    EXPECT_STREQ(OpenErrorText(-7), L"Unknown Error (-7) occurred.");
}

TEST(HyperLinkControl, TemplateTextBecomesTheAddress)
{
    Host& host = TestHost();
    LinkProbe link;
    link.SetUnderline(1);  // before subclassing: undone by it
    // Attaching does the set-up that the next checks look at: the window text becomes the address,
    // SS_NOTIFY is added and the window is fitted. The static is made without SS_NOTIFY, and
    // Windows would then pass the mouse through to the parent.
    ASSERT_TRUE(link.SubclassWindow(MakeStatic(L"http://www.example.com/", 0, RECT{10, 10, 290, 40}, 301)));
    EXPECT_STREQ(link.GetURL(), L"http://www.example.com/");
    // The default mode, in which the underline comes and goes with the pointer, as the hover test
    // sees.
    EXPECT_EQ(link.GetUnderline(), -1);
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    CString tip;
    // The control's tooltip is registered for its own window under tool id 1.
    link.m_tooltip.GetText(tip, &link, 1);
    EXPECT_STREQ(tip, L"http://www.example.com/");
    // Fitted to its text as the underlined font measures it; left kept.
    const RECT r = RectInParent(link.m_hWnd);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, TextWidth(L"http://www.example.com/", link.m_underlineFont));

    link.SetUnderline(1);
    EXPECT_EQ(link.GetUnderline(), 1);
    // Mode 1 puts the underlined font on at once, without the pointer over the link.
    EXPECT_EQ(link.CurrentFont(), static_cast<HFONT>(link.m_underlineFont.m_hObject));

    // A new address: the tooltip follows, the window text stays.
    link.SetURL(L"http://other.example/");
    link.m_tooltip.GetText(tip, &link, 1);
    EXPECT_STREQ(tip, L"http://other.example/");
    CString text;
    link.GetWindowText(text);
    EXPECT_STREQ(text, L"http://www.example.com/");
    (void)host;
}

TEST(HyperLinkControl, EmptyTextShowsTheAddress)
{
    LinkProbe link;
    // The address may be set before there is a window. Attaching then writes it into the control,
    // because the text there is empty.
    link.SetURL(L"http://set.example/");
    ASSERT_TRUE(link.SubclassWindow(MakeStatic(L"", 0, RECT{10, 10, 290, 40}, 302)));
    CString text;
    link.GetWindowText(text);
    EXPECT_STREQ(text, L"http://set.example/");
}

TEST(HyperLinkControl, FittingKeepsTheAlignedEdge)
{
    const wchar_t* text = L"Home page";
    const int width = TextWidth(text, SharpFont());
    LinkProbe right, centred;
    ASSERT_TRUE(right.SubclassWindow(MakeStatic(text, SS_RIGHT, RECT{100, 10, 300, 40}, 303)));
    ASSERT_TRUE(centred.SubclassWindow(MakeStatic(text, SS_CENTER | SS_CENTERIMAGE, RECT{100, 50, 300, 90}, 304)));
    const RECT r = RectInParent(right.m_hWnd);
    // The static spans 100 to 300. Right aligned text keeps its right edge at 300, so only the
    // left edge moves.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.right - r.left, width);
    const RECT c = RectInParent(centred.m_hWnd);
    // Left plus right is twice the centre, here 100 + 300. An odd remainder can't be shared
    // evenly: a width of 61 leaves 139, which gives 169 to 230 and a sum of 399, hence the
    // tolerance of 1.
    EXPECT_LE(std::abs((c.left + c.right) - 400), 1) << "the centre stays";
    EXPECT_LE(std::abs((c.top + c.bottom) - 140), 1);
    EXPECT_EQ(c.right - c.left, width);
}

TEST(HyperLinkControl, HoverUnderlinesAndColoursThenLeaves)
{
    Host& host = TestHost(RGB(255, 255, 255));
    // The link has to find the real pointer outside itself when its timer fires, so the pointer is
    // moved out of the way first.
    ParkCursor();
    LinkProbe link;
    ASSERT_TRUE(link.SubclassWindow(MakeStatic(L"Visit us", 0, RECT{10, 10, 290, 40}, 305)));
    const COLORREF linkColour = RGB(0, 0, 0xEE), hover = RGB(0xFF, 0, 0);
    EXPECT_GT(CountColour(link.m_hWnd, linkColour), 20);
    EXPECT_EQ(CountColour(link.m_hWnd, hover), 0);

    // The message is sent by hand and the real pointer stays where it is. The link therefore
    // starts hovering, and the tick awaited below finds the pointer gone.
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(link.m_overControl);
    EXPECT_EQ(link.CurrentFont(), static_cast<HFONT>(link.m_underlineFont.m_hObject));
    EXPECT_GT(CountColour(link.m_hWnd, hover), 20);
    EXPECT_EQ(CountColour(link.m_hWnd, linkColour), 0);

    // The pointer is elsewhere: a timer tick ends the hover.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !link.m_overControl; }, 2000));
    EXPECT_EQ(link.CurrentFont(), static_cast<HFONT>(link.m_plainFont.m_hObject));
    EXPECT_GT(CountColour(link.m_hWnd, linkColour), 20);
    EXPECT_EQ(CountColour(link.m_hWnd, hover), 0) << "no trace of the hover colour (nor of its underline)";
    (void)host;
}

// The dialogs' face at their size, unsmoothed so that the link's ink is its
// colour alone.
HFONT DialogSizedFont()
{
    static HFONT font = [] {
        LOGFONTW lf = {};
        lf.lfHeight = -11;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        wcscpy_s(lf.lfFaceName, L"Tahoma");
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

TEST(HyperLinkControl, TheUnderlineIsAsWideAsTheTextDrawn)
{
    Host& host = TestHost(RGB(255, 255, 255));
    ParkCursor();
    const DWORD ink = Px(RGB(0, 0, 0xEE));
    // Short and long texts, because an error in the width of each letter adds up and shows most in
    // the longest.
    for (const wchar_t* text : {L"Home page", L"Technical support", L"https://www.velm.example/movalto/decoder/"}) {
        HWND h = MakeStatic(text, 0, RECT{10, 10, 310, 40}, 307);
        // Replaces the font that MakeStatic has set. This has to come before attaching, which
        // measures with the window's font.
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(DialogSizedFont()), FALSE);
        LinkProbe link;
        ASSERT_TRUE(link.SubclassWindow(h));
        // Keeps the underline on without hovering, so that one capture shows it together with the
        // letters in the same colour.
        link.SetUnderline(1);
        RECT r;
        GetClientRect(h, &r);
        Canvas c(r.right, r.bottom);
        Host::Capture(h, c);
        // The underline is the row with the longest run of the link's colour;
        // the letters are what lies above it.
        int lineRow = -1, lineLeft = 0, lineRight = -1;
        // The starting values describe a run of length 0, so the first pixel of ink already beats
        // them. Only a longer run replaces the best one, so of several equal rows the topmost
        // stays. A run of 5 that ends at x = 12 starts at 12 - 5 + 1 = 8.
        for (int y = 0; y < r.bottom; ++y) {
            for (int x = 0, run = 0; x < r.right; ++x) {
                run = c.Pixel(x, y) == ink ? run + 1 : 0;
                if (run > lineRight - lineLeft + 1) {
                    lineRow = y;
                    lineLeft = x - run + 1;
                    lineRight = x;
                }
            }
        }
        // The limits start inside out, so the first pixel of ink sets both. If there is none,
        // textRight stays -1 and the assertion below stops the test.
        int textLeft = r.right, textRight = -1;
        for (int y = 0; y < lineRow; ++y) {
            for (int x = 0; x < r.right; ++x) {
                if (c.Pixel(x, y) == ink) {
                    textLeft = std::min(textLeft, x);
                    textRight = std::max(textRight, x);
                }
            }
        }
        // Adds the measured spans to the message of a failure further down in this round.
        SCOPED_TRACE(testing::Message() << static_cast<const char*>(CStringA(text)) << ": letters " << textLeft << ".."
                                        << textRight << ", underline " << lineLeft << ".." << lineRight << " in row "
                                        << lineRow);
        ASSERT_GT(textRight, textLeft);
        // Makes sure that the row found is an underline and not a bar within a letter: letters
        // that span 50 pixels need a line that spans more than 45.
        EXPECT_GT(lineRight - lineLeft, (textRight - textLeft) * 9 / 10) << "no underline";
        // One pixel of play, since a letter's ink need not begin exactly where its cell does.
        EXPECT_LE(std::abs(lineLeft - textLeft), 1);
        EXPECT_LE(std::abs(lineRight - textRight), 1);
        // The next round creates its window in the same place with the same id, so this one has to
        // go first.
        link.DestroyWindow();
    }
    (void)host;
}

TEST(HyperLinkControl, ClickOpensAndTurnsVisited)
{
    ShellFake shell;
    TestHost(RGB(255, 255, 255));
    LinkProbe link;
    ASSERT_TRUE(link.SubclassWindow(MakeStatic(L"http://www.example.com/", 0, RECT{10, 10, 290, 40}, 306)));
    const COLORREF visited = RGB(0x55, 0x1A, 0x8B);
    // None of this colour before the click, so what is counted afterwards comes from the visit.
    EXPECT_EQ(CountColour(link.m_hWnd, visited), 0);

    ShellFake::executeResult() = 42;
    // A click takes both messages. The queue is then emptied before the results are read, in case
    // part of the work was posted.
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    testsupport::PumpPending();
    ASSERT_EQ(ShellFake::opened().size(), 1u);
    EXPECT_EQ(ShellFake::opened()[0], L"http://www.example.com/");
    EXPECT_TRUE(link.m_visited);
    EXPECT_GT(CountColour(link.m_hWnd, visited), 20);

    // A failing click reports the error (inside the skin's bracket) and
    // clears the visited state.
    testsupport::MessageBoxAnswers boxes;
    // The answer has to be registered before the click, as a message box is modal and would
    // otherwise hold the test up. SE_ERR_FNF is 2, whose text OpenErrorText gives.
    boxes.Expect(L"Unable to open hyperlink:\n\nThe specified file was not found.", IDOK);
    ShellFake::executeResult() = SE_ERR_FNF;
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    testsupport::PumpPending();
    EXPECT_EQ(boxes.Count(), 1u);
    // One box was shown and no expectation is left over, so that box was the expected one.
    EXPECT_TRUE(boxes.Unmet().empty());
    // The mask drops the bits for the buttons and leaves the icon.
    EXPECT_EQ(boxes.Shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    // The fake has been recording since the first click, so a single pair also shows that the
    // successful click opened no bracket.
    EXPECT_EQ(ShellFake::bracket(), (std::vector<std::wstring>{L"before", L"after"}));
    // The first click had set this to true, so the failure really took it back.
    EXPECT_FALSE(link.m_visited);
}
