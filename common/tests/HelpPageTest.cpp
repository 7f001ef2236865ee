// The help pages read as text: the blocks a page gives, character references,
// markup that breaks off, the contents file, and the shipped pages themselves.
#include "common/HelpPage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// ASCII as it is, the quotation marks of the program's words as '"', anything else '?'.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : c == L'\x201C' || c == L'\x201D' ? '"' : '?';
    return out;
}

// A block's text with its runs shown: "[text -> page]" for a link, "{text}" for
// the program's words (their quotation marks inside the braces).
std::string Marked(const HelpBlock& block)
{
    std::vector<std::pair<size_t, std::string>> marks;  // at, text; ends before starts at one place
    for (const HelpRun& run : block.runs) {
        const bool link = run.kind == HelpRun::kLink;
        marks.push_back({run.start + run.length, link ? " -> " + Narrow(run.target) + "]" : "}"});
        marks.push_back({run.start, link ? "[" : "{"});
    }
    std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string out = Narrow(block.text);
    for (const auto& mark : marks)
        out.insert(mark.first, mark.second);
    return out;
}

// One line per block: "h1 Title", "p Text", "*2 Item" (a list item and its depth).
std::string Describe(const HelpPage& page)
{
    std::string out;
    for (const HelpBlock& block : page.blocks) {
        if (block.kind == HelpBlock::kHeading)
            out += "h" + std::to_string(block.level) + " ";
        else if (block.kind == HelpBlock::kBullet)
            out += "*" + std::to_string(block.level) + " ";
        else
            out += "p ";
        out += Narrow(block.text) + "\n";
    }
    return out;
}

TEST(HelpPage, ReadsHeadingsParagraphsListsAndRows)
{
    const HelpPage page = ReadHelpPage(
        L"<!DOCTYPE HTML><html><head><title> The \n title </title>"
        L"<style>h1 { color: red }</style><script>if (a < b) alert('x');</script></head>"
        L"<body><!-- a note <p>not shown</p> -->\n<H1>First   heading</H1>\n"
        L"<p>One <a href=\"x.htm\">link</a>\n and <span class='ui'>more</span>.<p>Second paragraph"
        L"<ul><li>item one<li>item two<ul><li>inner</li></ul></li></ul>"
        L"<h2>Table</h2><table><tr><th>Part</th><th>Does</th></tr>"
        L"<tr><td>List</td><td>Files <img src=\"a.png\" alt=\"pic\"></td></tr>"
        L"<tr><td>Stop when done.</td><td>Stops.</td></tr><tr><td><span class=ui>Output:</span></td><td>Where</td></tr>"
        L"</table>"
        L"<p>a<br>b</p><p>  </p><h3></h3>tail text</body></html>");
    EXPECT_EQ(Narrow(page.title), "The title");
    EXPECT_EQ(Describe(page),
              "h1 First heading\n"
              "p One link and \"more\".\n"
              "p Second paragraph\n"
              "*1 item one\n"
              "*1 item two\n"
              "*2 inner\n"
              "h2 Table\n"
              "p Part: Does\n"
              "*1 List: Files\n"
              "*1 Stop when done. Stops.\n"
              "*1 \"Output:\" Where\n"
              "p a\n"
              "p b\n"
              "p tail text\n");
    EXPECT_EQ(page.fault, HelpPage::kWhole);
}

// Links to pages of the help folder and the program's own words are marked
// runs of the text; the words are set apart by quotation marks, so that a
// message that ends with a full stop does not run into the sentence after it.
TEST(HelpPage, MarksLinksAndTheProgramsWords)
{
    const struct {
        const wchar_t* html;
        const char* marked;  // one line per block
    } cases[] = {
        {L"<p>When <span class=\"ui\">Shut down when done.</span> is set, see <a href=\"settings.htm\">settings</a>.",
         "When {\"Shut down when done.\"} is set, see [settings -> settings.htm].\n"},
        // Blanks at a run's edges stay outside it; a fragment is no part of the page.
        {L"<p>Next:<a href='dvd.htm#burn'> DVD output </a>end", "Next: [DVD output -> dvd.htm] end\n"},
        // Nested: a link around the words takes their marks in, and the other way round.
        {L"<p><a href=\"a.htm\"><span class=\"x ui\">Start</span> now</a> or <span class=ui>the <a "
         L"href=b.htm>B</a> box</span>",
         "[{\"Start\"} now -> a.htm] or {\"the [B -> b.htm] box\"}\n"},
        // No run: another class, an empty span, a link out of the folder or within the page.
        {L"<p><span class=\"note\">plain</span> <span class=\"ui\"> </span><a href=\"http://x.example/a.htm\">web</a> "
         L"<a href=\"#top\">top</a> <a href=\"../x.htm\">up</a> <a>none</a>",
         "plain web top up none\n"},
        // A run that goes on past its block's end goes on in the next one; a
        // row's cells keep their runs.
        {L"<ul><li><a href=\"a.htm\">one<li>two</a></ul><table><tr><td><span class=\"ui\">Add</span><td>adds "
         L"<a href=\"c.htm\">files</a></table>",
         "[one -> a.htm]\n[two -> a.htm]\n{\"Add\"}: adds [files -> c.htm]\n"},
    };
    for (const auto& c : cases) {
        const HelpPage page = ReadHelpPage(c.html);
        std::string marked;
        for (const HelpBlock& block : page.blocks)
            marked += Marked(block) + "\n";
        EXPECT_EQ(marked, c.marked) << Narrow(c.html);
    }
}

// A page of a great many comments and scripts (a damaged or generated one)
// is read through, not run into the stack's end or read again for each.
TEST(HelpPage, APageOfManyCommentsAndScriptsIsReadThrough)
{
    std::wstring markup = L"<h1>Start</h1>";
    for (int i = 0; i < 200000; ++i)
        markup += L"<!---->";
    for (int i = 0; i < 20000; ++i)
        markup += L"<SCRIPT>x</Script>";
    markup += L"<p>end</p>";
    const HelpPage page = ReadHelpPage(markup);
    EXPECT_EQ(Describe(page), "h1 Start\np end\n");
    EXPECT_EQ(page.fault, HelpPage::kWhole);
}

TEST(HelpPage, TheFirstHeadingStandsInForAMissingTitle)
{
    EXPECT_EQ(Narrow(ReadHelpPage(L"<p>intro</p><h2>Second</h2><h1>First</h1>").title), "Second");
    EXPECT_EQ(ReadHelpPage(L"<p>no heading</p>").title, L"");
}

TEST(HelpPage, ResolvesCharacterReferences)
{
    const struct {
        const wchar_t* html;
        std::wstring text;
    } cases[] = {
        {L"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", L"a & b <c> \"d\" 'e'"},
        {L"&#228;&#xE4;&#Xe4;&auml;&szlig;", L"\xE4\xE4\xE4\xE4\xDF"},
        {L"&#x1F600;", L"\xD83D\xDE00"},                                     // past the 16-bit range: a surrogate pair
        {L"&#0;&#xD800;&#x110000;", L"\xFFFD\xFFFD\xFFFD"},                  // no characters
        {L"AT&T &bogus; &#12a; & ; &amp", L"AT&T &bogus; &#12a; & ; &amp"},  // kept as written
        {L"&#99999999999;", L"&#99999999999;"},
        {L"x&nbsp;y", L"x\xA0y"},
    };
    for (const auto& c : cases) {
        const HelpPage page = ReadHelpPage(std::wstring(L"<p>") + c.html);
        ASSERT_EQ(page.blocks.size(), 1u) << Narrow(c.html);
        EXPECT_EQ(page.blocks[0].text, c.text) << Narrow(c.html);
    }
    // In attribute values too (the contents file's names).
    const auto entries = ReadHelpContents(
        L"<object type=\"text/sitemap\"><param name=\"Name\" value=\"Tom &amp; Jerry\">"
        L"<param name=\"Local\" value=\"t.htm\"></object>");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"Tom & Jerry");
}

TEST(HelpPage, APageOfLengthIsReadAndShownInBoundedPieces)
{
    // A paragraph of 200,000 "&" with no reference among them reads as itself.
    const std::wstring amps(200000, L'&');
    const HelpPage many = ReadHelpPage(L"<p>" + amps + L"</p>");
    ASSERT_EQ(1u, many.blocks.size());
    EXPECT_EQ(amps, many.blocks[0].text);

    // A long paragraph goes to the view in pieces that end at spaces, and a
    // word longer than a line in pieces of its own.
    std::wstring words;
    while (words.size() < 30000)
        words += L"ordinary words ";
    const struct {
        const char* name;
        std::wstring text;
    } cases[] = {
        {"words", words},
        {"a long word among words", L"a " + std::wstring(20000, L'x') + L" b c " + words.substr(0, 1000)},
        {"one word", amps},
        {"words of a piece's length", std::wstring(600, L'y') + L" " + std::wstring(601, L'z')},
        {"short", L"short words"},
    };
    for (const auto& c : cases) {
        const std::vector<size_t> starts = HelpParagraphBreaks(c.text, 600, 64);
        std::vector<size_t> ends = starts;
        ends.push_back(c.text.size());
        size_t from = 0;
        for (size_t end : ends) {
            ASSERT_GT(end, from) << c.name;
            // A piece that ends at a space ends in its place.
            const size_t length = end - from - (end < c.text.size() && c.text[end - 1] == L' ' ? 1 : 0);
            EXPECT_LE(length, 600u) << c.name;
            size_t word = 0;
            for (size_t i = from; i < from + length; ++i) {
                word = c.text[i] == L' ' ? 0 : word + 1;
                ASSERT_LE(word, 64u) << c.name << " at " << i;
            }
            // A piece ends within a word only where the word is too long for one.
            if (end < c.text.size() && c.text[end - 1] != L' ') {
                EXPECT_EQ(64u, word) << c.name << " at " << end;
            }
            from = end;
        }
    }
    EXPECT_TRUE(HelpParagraphBreaks(L"short words", 600, 64).empty());

    // A page past its bound keeps its first blocks, the one the bound falls in
    // cut at a space, and no run past the cut.
    std::vector<HelpBlock> blocks;
    for (int n = 0; n < 3; ++n) {
        HelpBlock block{HelpBlock::kParagraph, 0, std::wstring(L"seven ") + std::wstring(94, L'w'), {}};
        block.runs.push_back(HelpRun{HelpRun::kLink, 0, 5, L"a.htm"});
        block.runs.push_back(HelpRun{HelpRun::kLink, 6, 94, L"b.htm"});
        blocks.push_back(block);
    }
    std::vector<HelpBlock> whole = blocks;
    EXPECT_FALSE(BoundHelpBlocks(&whole, 300, 3));
    EXPECT_EQ(3u, whole.size());
    // A page of more blocks than it may show keeps the first ones whole.
    std::vector<HelpBlock> first = blocks;
    EXPECT_TRUE(BoundHelpBlocks(&first, 300, 2));
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(blocks[1].text, first[1].text);
    EXPECT_TRUE(BoundHelpBlocks(&blocks, 250, 3));
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ(L"seven", blocks[2].text);
    ASSERT_EQ(1u, blocks[2].runs.size());
    EXPECT_EQ(L"a.htm", blocks[2].runs[0].target);
}

// NUL is no character of a page: wherever it stands (in text, a tag's name,
// an attribute's value, alone between blocks) the page reads as without it,
// and the runs after it keep their places in the text.
TEST(HelpPage, NulCharactersAreReadAsThoughTheyWereNotThere)
{
    const std::wstring nul(1, L'\0');
    const HelpPage page = ReadHelpPage(L"<h1>T" + nul + L"itle</h1><p>one" + nul + L"two</p><p" + nul + L">three</p>" +
                                       nul + nul + L"<p>four <span class=\"ui" + nul + L"\">Start</span> " + nul +
                                       L"<a href=\"a" + nul + L".htm\">five</a></p>");
    EXPECT_EQ(Describe(page), "h1 Title\np onetwo\np three\np four \"Start\" five\n");
    ASSERT_EQ(4u, page.blocks.size());
    EXPECT_EQ(Marked(page.blocks[3]), "four {\"Start\"} [five -> a.htm]");
    EXPECT_EQ(page.title, L"Title");

    const std::vector<HelpContentsEntry> entries =
        ReadHelpContents(L"<object type=\"text/sitemap\"><param name=\"Name\" value=\"Page" + nul +
                         L"\"><param name=\"Local\" value=\"p" + nul + L".htm\"></object>");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(entries[0].name, L"Page");
    EXPECT_EQ(entries[0].page, L"p.htm");
}

TEST(HelpPage, MarkupThatBreaksOffKeepsWhatCameBeforeAndSaysWhere)
{
    const struct {
        const wchar_t* html;
        HelpPage::Fault fault;
        size_t at;
        const char* blocks;
    } cases[] = {
        {L"<p>kept<p>lost <b", HelpPage::kTagBreaksOff, 15, "p kept\np lost\n"},
        {L"<p>kept<a href=\"x.htm>lost</a><p>lost", HelpPage::kTagBreaksOff, 7, "p kept\n"},
        {L"<p>kept<!-- never closed <p>lost", HelpPage::kCommentBreaksOff, 7, "p kept\n"},
        {L"<h1>kept</h1><script>lost", HelpPage::kScriptBreaksOff, 21, "h1 kept\n"},
        {L"<p>kept<!DOCTYPE", HelpPage::kTagBreaksOff, 7, "p kept\n"},
        // Not broken: a '<' that starts no tag, stray or unknown tags, nothing at all.
        {L"<p>a < b, c <3 d <", HelpPage::kWhole, 0, "p a < b, c <3 d <\n"},
        {L"</p></li></ul></h1><blink>odd</blink><p/>", HelpPage::kWhole, 0, "p odd\n"},
        {L"", HelpPage::kWhole, 0, ""},
        {L"\xFFFD\xFFFD", HelpPage::kWhole, 0, "p ??\n"},
    };
    for (const auto& c : cases) {
        const HelpPage page = ReadHelpPage(c.html);
        EXPECT_EQ(page.fault, c.fault) << Narrow(c.html);
        if (c.fault != HelpPage::kWhole) {
            EXPECT_EQ(page.faultAt, c.at) << Narrow(c.html);
        }
        EXPECT_EQ(Describe(page), c.blocks) << Narrow(c.html);
    }
}

TEST(HelpContents, ListsTheTopicsInOrderAndLeavesOutIncompleteEntries)
{
    const auto entries = ReadHelpContents(
        L"<object type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></object>"
        L"<ul><li><OBJECT TYPE=\"text/sitemap\"><param name=\"Name\" value=\"One\">"
        L"<param name=\"Local\" value=\"one.htm\"></object>"
        L"<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"No page\"></object>"
        L"<li><object type='text/sitemap'><param name='Local' value='two.htm'><param name=Name value=Two></object>"
        L"<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Cut\"><param name=\"Local\" value=\"c");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, L"One");
    EXPECT_EQ(entries[0].page, L"one.htm");
    EXPECT_EQ(entries[1].name, L"Two");
    EXPECT_EQ(entries[1].page, L"two.htm");
}

// The pages as shipped: each topic of the contents reads whole and starts
// with its heading; the overview has its lists.
std::wstring ReadSourceFile(const std::wstring& name)
{
    const char* source = std::getenv("MOVALTO_SOURCE");
    if (source == nullptr)
        return L"";
    std::wstring path(source, source + std::strlen(source));
    path = L"Z:" + path + L"/resources/help/" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"";
    std::string utf8(1 << 20, '\0');
    DWORD read = 0;
    ReadFile(file, &utf8[0], static_cast<DWORD>(utf8.size()), &read, nullptr);
    CloseHandle(file);
    utf8.resize(read);
    std::wstring text(utf8.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                        &text[0], static_cast<int>(text.size()))));
    return text;
}

// Both languages' help: the English pages and the German ones in de/, each
// topic of their contents with the same pages.
TEST(HelpPage, EveryShippedTopicReadsWholeUnderItsHeading)
{
    for (const std::wstring folder : {L"", L"de/"}) {
        const auto topics = ReadHelpContents(ReadSourceFile(folder + L"toc.hhc"));
        ASSERT_EQ(topics.size(), 8u) << "MOVALTO_SOURCE: " << (std::getenv("MOVALTO_SOURCE") ? "set" : "unset")
                                     << ", folder " << Narrow(folder);
        for (const HelpContentsEntry& topic : topics) {
            const HelpPage page = ReadHelpPage(ReadSourceFile(folder + topic.page));
            EXPECT_EQ(page.fault, HelpPage::kWhole) << Narrow(folder + topic.page);
            ASSERT_FALSE(page.blocks.empty()) << Narrow(folder + topic.page);
            EXPECT_EQ(page.blocks[0].kind, HelpBlock::kHeading) << Narrow(folder + topic.page);
            EXPECT_EQ(page.blocks[0].level, 1) << Narrow(folder + topic.page);
            EXPECT_EQ(page.title, page.blocks[0].text) << Narrow(folder + topic.page);
            // Every link opens a topic of the contents: none does nothing.
            for (const HelpBlock& block : page.blocks) {
                for (const HelpRun& run : block.runs) {
                    if (run.kind != HelpRun::kLink)
                        continue;
                    EXPECT_TRUE(std::any_of(topics.begin(), topics.end(),
                                            [&](const HelpContentsEntry& t) { return t.page == run.target; }))
                        << Narrow(folder + topic.page) << ": " << Marked(block);
                }
            }
        }
        const HelpPage overview = ReadHelpPage(ReadSourceFile(folder + L"overview.htm"));
        const std::wstring title = folder.empty() ? L"Movalto overview"
                                                  : L"Movalto im \xDC"
                                                    L"berblick";
        EXPECT_EQ(overview.title, title);
        int bullets = 0;
        for (const HelpBlock& block : overview.blocks)
            bullets += block.kind == HelpBlock::kBullet;
        EXPECT_GE(bullets, 4 + 6 + 7);  // what it does, the window's rows, the topics
    }
}

}  // namespace
