// The program's help: the Help button and F1 open the help on the program
// folder's help.chm at its overview page, with no prompt on the way; closing
// the viewer leaves the program running, and it opens again. The test prefix
// has no HTML engine, so the viewer is the program's own window, which shows
// the text of the pages copied beside the program. (The burn dialog's help
// link: burn_dialog_tests.cpp.)
#include "tests/e2e/ProgramFixture.h"

#include <algorithm>
#include <cstdlib>

using namespace e2e;

namespace {

const int kHelpButton = 1007;

HWND ChildOfClass(HWND parent, const std::wstring& prefix)
{
    struct Search {
        std::wstring prefix;
        HWND found;
    } search{prefix, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            Search* s = reinterpret_cast<Search*>(param);
            if (ClassName(child).compare(0, s->prefix.size(), s->prefix) == 0)
                s->found = child;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The whole text of another process's control (WindowText stops at 1,024 characters).
std::wstring LongText(HWND control)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return L"";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    text.resize(copied);
    return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& start)
{
    return text.compare(0, start.size(), start) == 0;
}

class Help : public ProgramTest {
protected:
    // The page view of the program's help window (a rich edit control, or a
    // plain one where that is missing).
    HWND PageView(HWND viewer)
    {
        HWND view = ChildOfClass(viewer, L"RichEdit");
        return view != nullptr ? view : ChildOfClass(viewer, L"Edit");
    }

    // The character position in the view of `at`, an offset into its text as
    // WM_GETTEXT gives it (where a paragraph may end in two characters, not one).
    static LONG Position(const std::wstring& text, size_t at)
    {
        LONG position = static_cast<LONG>(at);
        for (size_t i = text.find(L"\r\n"); i != std::wstring::npos && i < at; i = text.find(L"\r\n", i + 2))
            --position;
        return position;
    }

    // Scrolls the view until the character at text offset `at` is in view.
    bool Scroll(HWND view, size_t at)
    {
        if (at == std::wstring::npos)
            return false;
        const LONG position = Position(LongText(view), at);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(view, EM_SETSEL, position, position, SMTO_ABORTIFHUNG, 2000, &ignored);
        SendMessageTimeoutW(view, EM_SCROLLCARET, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        return true;
    }

    // Clicks the middle of `words` where they follow `before` in the view's text.
    bool ClickText(HWND view, const std::wstring& before, const std::wstring& words)
    {
        const std::wstring text = LongText(view);
        const size_t found = text.find(before + words);
        if (found == std::wstring::npos) {
            ADD_FAILURE() << "no \"" << Narrow(before + words) << "\" in " << Narrow(text);
            return false;
        }
        const size_t at = found + before.size() + words.size() / 2;
        Scroll(view, at);
        DWORD_PTR packed = 0;
        if (!SendMessageTimeoutW(view, EM_POSFROMCHAR, Position(text, at), 0, SMTO_ABORTIFHUNG, 2000, &packed))
            return false;
        // The character's top left corner: a little below it lies the character itself.
        POINT point = {static_cast<short>(LOWORD(packed)) + 2, static_cast<short>(HIWORD(packed)) + 5};
        ClientToScreen(view, &point);
        if (!BringToFront(GetAncestor(view, GA_ROOT)))
            return false;
        MouseClickAt(point);
        return true;
    }

    // The place of the contents entry selected (-1: none).
    int SelectedTopic(HWND viewer)
    {
        HWND tree = ChildOfClass(viewer, L"SysTreeView32");
        const LPARAM selected = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
        LPARAM item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        for (int index = 0; item != 0; ++index, item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, item))
            if (item == selected)
                return index;
        return -1;
    }

    // Selects the contents entry `index` as a click would and waits for its page.
    bool ShowTopic(HWND viewer, int index, const std::wstring& heading, DWORD limitMs = 10000)
    {
        HWND tree = ChildOfClass(viewer, L"SysTreeView32");
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        for (int i = 0; i < index && item != nullptr; ++i)
            item = reinterpret_cast<HTREEITEM>(
                SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
        if (item == nullptr)
            return false;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG, limitMs,
                            &ignored);
        return WaitFor([&] { return StartsWith(LongText(PageView(viewer)), heading); }, limitMs);
    }
};

TEST_F(Help, TheHelpButtonAndF1OpenTheOverviewOfTheProgramsHelpFile)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"help"));
    ASSERT_EQ(FindHelpViewer(), nullptr);

    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    // The overview as text: its heading first, its list items as bullets, no markup.
    const std::wstring page = LongText(PageView(viewer));
    EXPECT_TRUE(StartsWith(page, L"Movalto overview")) << Narrow(page.substr(0, 200));
    EXPECT_NE(page.find(L"\x2022  play a file in the preview"), std::wstring::npos);
    EXPECT_NE(page.find(L"The main window"), std::wstring::npos);
    EXPECT_NE(page.find(L"\x2022  File list: The files to convert"), std::wstring::npos);
    EXPECT_EQ(page.find(L'<'), std::wstring::npos) << "markup shown";
    EXPECT_NE(LogText().find("Help: no HTML engine"), std::string::npos) << ProgramState();
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer.png");
    // The other topics, from the contents at the left.
    EXPECT_TRUE(ShowTopic(viewer, 1, L"Adding files"));
    EXPECT_TRUE(ShowTopic(viewer, 7, L"General settings"));
    CloseHelpViewer(viewer);

    // A real key press, to whichever of the main window's controls has the focus.
    ASSERT_TRUE(BringToFront(main));
    KeyPress(VK_F1);
    viewer = ExpectHelpViewer(2, {main});
    ASSERT_NE(viewer, nullptr);
    CloseHelpViewer(viewer);

    // The button once more, as a click gives it, after the viewer was closed.
    ASSERT_TRUE(BringToFront(main));
    MouseClickAt(CentreOf(GetDlgItem(main, kHelpButton)));
    viewer = ExpectHelpViewer(3, {main});
    ASSERT_NE(viewer, nullptr);
    CloseHelpViewer(viewer);
    CloseProgram();
}

// The window opens centred on the window that asked. A click on a link of a
// page opens the page it names (the tree follows); the program's own words
// stand in quotation marks, apart from the sentence around them.
TEST_F(Help, LinksOpenTheirPagesAndTheProgramsWordsStandApart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"help_links"));
    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    RECT asked = {}, opened = {};
    GetWindowRect(main, &asked);
    GetWindowRect(viewer, &opened);
    EXPECT_LE(std::abs((asked.left + asked.right) - (opened.left + opened.right)), 2);
    EXPECT_LE(std::abs((asked.top + asked.bottom) - (opened.top + opened.bottom)), 2);
    // Each page comes in a view of its own.
    auto view = [&] { return PageView(viewer); };
    ASSERT_TRUE(WaitFor([&] { return StartsWith(LongText(view()), L"Movalto overview"); }, 10000));
    ASSERT_TRUE(ClickText(view(), L"Next: ", L"Adding files"));
    EXPECT_TRUE(WaitFor([&] { return StartsWith(LongText(view()), L"Adding files"); }, 10000))
        << Narrow(LongText(view()).substr(0, 200));
    EXPECT_EQ(SelectedTopic(viewer), 1);
    // A link within a sentence.
    ASSERT_TRUE(ClickText(view(), L"Edit Movie\x201D opens the ", L"movie editor"));
    EXPECT_TRUE(WaitFor([&] { return StartsWith(LongText(view()), L"The movie editor"); }, 10000))
        << Narrow(LongText(view()).substr(0, 200));

    ASSERT_TRUE(ShowTopic(viewer, 3, L"Converting"));
    const std::wstring page = LongText(view());
    EXPECT_NE(page.find(L"When \x201CShut down the computer when converting is complete.\x201D is set"),
              std::wstring::npos)
        << Narrow(page);
    EXPECT_NE(page.find(L"\x201C"
                        L"clip.mp4\x201D"
                        L" becomes \x201C"
                        L"clip (2).mp4\x201D"),
              std::wstring::npos)
        << Narrow(page);
    ASSERT_TRUE(Scroll(view(), page.find(L"When the run ends")));
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer_converting.png");
    CloseHelpViewer(viewer);
    CloseProgram();
}

// A program folder whose name the ANSI code page cannot spell still gets its help.
TEST_F(Help, TheHelpOpensFromAFolderNamedOutsideTheCodePage)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"help_\u0416\u4e2d"));
    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    CloseHelpViewer(viewer);
    CloseProgram();
}

// A page missing from the program folder is told in the window, the other
// topics still open, and the program goes on.
TEST_F(Help, AMissingPageIsToldInTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"help_missing"));
    ASSERT_TRUE(DeleteFileW((folder + L"help\\overview.htm").c_str()));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    PostCommand(main, kHelpButton);
    HWND viewer = WaitWindow([&] { return FindHelpViewer(); }, kStartLimitMs);
    ASSERT_NE(viewer, nullptr) << ProgramState();
    std::wstring page;
    EXPECT_TRUE(WaitFor(
        [&] { return StartsWith(page = LongText(PageView(viewer)), L"This help page cannot be read:"); }, 10000))
        << Narrow(page);
    EXPECT_NE(page.find(L"help\\overview.htm"), std::wstring::npos) << Narrow(page);
    EXPECT_TRUE(ShowTopic(viewer, 2, L"Profiles and output settings"));
    CloseHelpViewer(viewer);
    CloseProgram();
}

// A paragraph too long for the text control in one piece reads as one: its
// lines follow each other at one pitch, with no gap where a piece ends, and a
// list item's lines after its first all start under its text.
TEST_F(Help, ALongParagraphShowsAsOne)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"help_long"));
    // Words that name their place: a paragraph of three pieces, an item of two.
    auto words = [](const wchar_t* stem, size_t length) {
        std::wstring text;
        for (int i = 0; text.size() < length; ++i)
            text += stem + std::to_wstring(i) + L" ";
        text.pop_back();
        return text;
    };
    const std::wstring paragraph = words(L"part", 1500);
    const std::wstring item = words(L"item", 900);
    ASSERT_TRUE(WriteTextFile(folder + L"help\\overview.htm",
                              L"<html><head><meta charset=\"utf-8\"><title>Movalto overview</title></head><body>"
                              L"<h1>Movalto overview</h1><p>" +
                                  paragraph + L"</p><ul><li>" + item +
                                  L"</li><li>short</li></ul><p>After.</p>"
                                  L"</body></html>",
                              false));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    HWND view = PageView(viewer);
    ASSERT_TRUE(WaitFor([&] { return StartsWith(LongText(view), L"Movalto overview"); }, 10000));
    const std::wstring text = LongText(view);
    // The top left corners of the view's lines from the one holding `first`
    // to the one holding `last`.
    auto ask = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(view, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &answer);
        return static_cast<LONG>(answer);
    };
    auto lines = [&](const std::wstring& first, const std::wstring& last) {
        std::vector<POINT> corners;
        const size_t from = text.find(first);
        const size_t to = text.find(last);
        if (from == std::wstring::npos || to == std::wstring::npos)
            return corners;
        const LONG firstLine = ask(EM_LINEFROMCHAR, Position(text, from), 0);
        const LONG lastLine = ask(EM_LINEFROMCHAR, Position(text, to), 0);
        for (LONG line = firstLine; line <= lastLine; ++line) {
            const LONG packed = ask(EM_POSFROMCHAR, ask(EM_LINEINDEX, line, 0), 0);
            corners.push_back(POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))});
        }
        return corners;
    };
    const std::vector<POINT> paragraphLines = lines(L"part0 ", paragraph.substr(paragraph.rfind(L' ') + 1));
    const std::vector<POINT> itemLines = lines(L"item0 ", item.substr(item.rfind(L' ') + 1));
    // Each piece takes more than one line of the window.
    ASSERT_GT(paragraphLines.size(), 6u) << Narrow(text.substr(0, 200));
    ASSERT_GT(itemLines.size(), 4u);
    for (const std::vector<POINT>* block : {&paragraphLines, &itemLines}) {
        const std::vector<POINT>& at = *block;
        for (size_t i = 2; i < at.size(); ++i)
            EXPECT_EQ(at[i].y - at[i - 1].y, at[1].y - at[0].y) << "line " << i << " of " << at.size();
    }
    for (size_t i = 0; i < paragraphLines.size(); ++i)
        EXPECT_EQ(paragraphLines[i].x, paragraphLines[0].x) << "paragraph line " << i;
    for (size_t i = 2; i < itemLines.size(); ++i)
        EXPECT_EQ(itemLines[i].x, itemLines[1].x) << "item line " << i;
    ASSERT_TRUE(Scroll(view, text.find(L"item0 ")));
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer_long_paragraph.png");
    CloseHelpViewer(viewer);
    CloseProgram();
}

// Pages with words longer than a line show whole and at once, and the
// program answers while they do: a word of 20,000 letters and one of 200,000
// "&" (each laid out character by character by the text control if it were
// given whole), then a page of 250,000 characters of words.
TEST_F(Help, PagesOfLongWordsAndOfLengthShowAndTheProgramAnswers)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"help_words"));
    std::wstring words;
    for (int i = 0; words.size() < 250000; ++i)
        words += L"word" + std::to_wstring(i) + L" ";
    words.pop_back();
    const struct {
        const wchar_t* page;
        std::wstring text;
    } pages[] = {
        {L"adding_files.htm", L"a " + std::wstring(20000, L'x') + L" b"},
        {L"profiles.htm", std::wstring(200000, L'&')},
        {L"converting.htm", words},
    };
    const wchar_t* const headings[] = {L"Adding files", L"Profiles and output settings", L"Converting"};
    for (size_t n = 0; n < 3; ++n) {
        std::wstring markup;
        for (wchar_t c : pages[n].text)
            markup += c == L'&' ? std::wstring(L"&amp;") : std::wstring(1, c);
        ASSERT_TRUE(WriteTextFile(folder + L"help\\" + pages[n].page,
                                  L"<html><head><meta charset=\"utf-8\"><title>t</title></head><body><h1>" +
                                      std::wstring(headings[n]) + L"</h1><p>" + markup + L"</p></body></html>",
                                  false));
    }
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    for (size_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(ShowTopic(viewer, static_cast<int>(n) + 1, headings[n], 30000)) << Narrow(pages[n].page);
        // The whole text after the heading: the words' pieces each on a line
        // of their own, the page of words broken at its spaces.
        std::wstring shown = LongText(PageView(viewer));
        shown.erase(std::remove(shown.begin(), shown.end(), L'\r'), shown.end());
        shown.erase(0, shown.find(L'\n') + 1);
        std::wstring text = pages[n].text;
        if (n < 2) {
            EXPECT_GT(std::count(shown.begin(), shown.end(), L'\n'), 50) << Narrow(pages[n].page);
            for (std::wstring* s : {&shown, &text})
                s->erase(std::remove_if(s->begin(), s->end(), [](wchar_t c) { return c == L'\n' || c == L' '; }),
                         s->end());
        } else {
            std::replace(shown.begin(), shown.end(), L'\n', L' ');
        }
        EXPECT_TRUE(shown == text) << Narrow(pages[n].page) << ": " << shown.size() << " characters shown of "
                                   << text.size();
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
            << "the main window does not answer";
    }
    CloseHelpViewer(viewer);
    CloseProgram();
}

// A page costs what its length does, in paragraphs as in characters, and
// whatever it holds the program goes on and closes: a page of 29,999
// paragraphs of a letter each (and its heading: the most blocks a page
// shows) shows whole and the main window answers; one of 40,000 shows that
// many and says it is too long; a page with NUL characters in its text, its
// tags and alone between blocks shows its words; a file too big to be a
// page says it is too long.
TEST_F(Help, PagesOfManyParagraphsOrOfNulCharactersShowAndTheProgramCloses)
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(L"help_paragraphs"));
    auto letters = [](int count) {
        std::wstring paragraphs;
        for (int i = 0; i < count; ++i)
            paragraphs += L"<p>" + std::wstring(1, static_cast<wchar_t>(L'a' + i % 26)) + L"</p>\n";
        return paragraphs;
    };
    const std::wstring nul(1, L'\0');
    const std::wstring nuls = L"<p>one" + nul + L"two</p><p" + nul + L">three</p>\n" + nul +
                              L"\n<p>four <span class=\"ui" + nul + L"\">Start now</span> " + nul + nul +
                              L"<a href=\"overview.htm\">five</a></p>";
    const struct {
        const wchar_t* page;
        const wchar_t* heading;
        std::wstring body;
    } pages[] = {
        {L"adding_files.htm", L"Adding files", letters(29999)},
        {L"profiles.htm", L"Profiles and output settings", nuls},
        // Past the most a page may be (4 MB), in a comment.
        {L"converting.htm", L"Converting", L"<!--" + std::wstring(4200000, L'x') + L"-->"},
        {L"editor.htm", L"The movie editor", letters(40000)},
    };
    for (const auto& page : pages)
        ASSERT_TRUE(WriteTextFile(folder + L"help\\" + page.page,
                                  L"<html><head><meta charset=\"utf-8\"><title>t</title></head><body><h1>" +
                                      std::wstring(page.heading) + L"</h1>" + page.body + L"</body></html>",
                                  false));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    auto answers = [&] {
        DWORD_PTR answer = 0;
        return SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0;
    };

    ASSERT_TRUE(ShowTopic(viewer, 1, L"Adding files", 30000));
    std::wstring shown = LongText(PageView(viewer));
    shown.erase(std::remove(shown.begin(), shown.end(), L'\n'), shown.end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), L'\r'), 29999);
    // The last, the 29,999th: its letter is the 21st, 29,998 % 26 being 20.
    const std::wstring last = L"\rs\rt\ru";
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << Narrow(shown.substr(shown.size() - 20));
    EXPECT_TRUE(answers()) << "the main window does not answer";

    ASSERT_TRUE(ShowTopic(viewer, 2, L"Profiles and output settings", 30000));
    shown = LongText(PageView(viewer));
    shown.erase(std::remove(shown.begin(), shown.end(), L'\n'), shown.end());
    EXPECT_EQ(shown, L"Profiles and output settings\ronetwo\rthree\rfour \x201CStart now\x201D five");
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer_nul.png");
    ASSERT_TRUE(ClickText(PageView(viewer), L"\x201D ", L"five"));
    EXPECT_TRUE(WaitFor([&] { return StartsWith(LongText(PageView(viewer)), L"Movalto overview"); }, 10000))
        << "the link after the NUL characters";
    EXPECT_TRUE(answers()) << "the main window does not answer";

    ASSERT_TRUE(ShowTopic(viewer, 3, L"This help page is too long to be shown:", 30000));
    EXPECT_NE(LongText(PageView(viewer)).find(L"help\\converting.htm"), std::wstring::npos);

    ASSERT_TRUE(ShowTopic(viewer, 4, L"The movie editor", 30000));
    shown = LongText(PageView(viewer));
    shown.erase(std::remove(shown.begin(), shown.end(), L'\n'), shown.end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), L'\r'), 30000);
    const std::wstring bounded = last + L"\rThe rest of this page is not shown: the page is too long.";
    EXPECT_EQ(shown.substr(shown.size() - bounded.size()), bounded) << Narrow(shown.substr(shown.size() - 100));
    EXPECT_TRUE(answers()) << "the main window does not answer";
    CloseHelpViewer(viewer);
    CloseProgram();
}

// The window's own texts come from the language file, and its help is that
// language's: its pages name the buttons as the main window shows them.
TEST_F(Help, TheWindowAndItsPagesSpeakTheProgramsLanguage)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"help_deutsch", L"\r\n[MultiLanguage]\r\nMultiLanguage=Deutsch.ini\r\n"));
    PostCommand(main, kHelpButton);
    HWND viewer = WaitWindow(
        [&]() -> HWND {
            for (HWND h : TopLevelWindows(app.Id()))
                if (WindowText(h) == L"Movalto-Hilfe")
                    return h;
            return nullptr;
        },
        kStartLimitMs);
    ASSERT_NE(viewer, nullptr) << ProgramState();
    EXPECT_EQ(WindowText(ChildOfClass(viewer, L"Static")), L"Inhalt");
    const std::wstring overview =
        L"Movalto im \xDC"
        L"berblick";
    std::wstring page;
    EXPECT_TRUE(WaitFor([&] { return StartsWith(page = LongText(PageView(viewer)), overview); }, 10000))
        << Narrow(page.substr(0, 200));
    EXPECT_NE(LogText().find("help\\de\\overview.htm"), std::string::npos) << ProgramState();
    // The add and start buttons, as their tooltips name them.
    for (int button : {1001, 1031}) {
        const std::wstring name = TooltipText(app.Id(), GetDlgItem(main, button));
        EXPECT_NE(page.find(L"\x201C" + name + L"\x201D"), std::wstring::npos)
            << "button " << button << ": " << Narrow(name);
    }
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer_deutsch.png");
    // The other topics in German too.
    EXPECT_TRUE(ShowTopic(viewer, 3, L"Konvertieren"));
    EXPECT_NE(LongText(PageView(viewer)).find(L"\x201CJetzt starten\x201D"), std::wstring::npos);
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer_deutsch_converting.png");
    CloseHelpViewer(viewer);
    CloseProgram();
}

}  // namespace
