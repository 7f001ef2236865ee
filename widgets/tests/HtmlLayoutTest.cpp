// The HTML drawer's two passes on memory DCs with the pinned font: lines,
// wrapping, justification, breaks, tabs, rules, and tables. Positions of
// text are read from link areas (every drawn piece of a link leaves one);
// pixels are checked only where the drawer computes them.
#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <ostream>
#include <string>
#include <vector>

#include "widgets/tests/Canvas.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/HtmlProbe.h"

namespace {

// Pixels read back as 0xRRGGBB, the reverse byte order of a COLORREF, so a COLORREF has to go
// through Canvas::ToPixel before it is compared with one.
const DWORD kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Splits at single spaces: "a b" gives "a" and "b", two spaces in a row give an empty word between
// them, and one space at the very end adds nothing.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L' ', start);
        if (end == std::wstring::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// A piece of a run as a greedy wrap places it: its line, left edge and width.
struct WrappedPiece {
    // Lines count from 0; left and width are in pixels.
    int line, left, width;
};

bool operator==(const WrappedPiece& a, const WrappedPiece& b)
{
    return a.line == b.line && a.left == b.left && a.width == b.width;
}

// Lets a failed comparison print readable pieces. It stands in the namespace of WrappedPiece
// because googletest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const WrappedPiece& p)
{
    return out << "{line " << p.line << ", left " << p.left << ", width " << p.width << "}";
}

// Works on a copy, so the caller's text stays whole. A string of nothing but white space comes
// back empty, which the test before back() allows for.
std::wstring TrimSpaceRight(std::wstring s)
{
    while (!s.empty() && std::iswspace(s.back()))
        s.pop_back();
    return s;
}

// The wrap of consecutive runs at `width` pixels by the rules, from the pinned
// font's widths: a run that does not fit is cut after the last break
// character whose text before it fits (trailing white space dropped, leading
// white space of the rest too), else on an empty line after the longest
// prefix that fits (one character at least), else it moves to the next
// line. Answers the drawn pieces (the last of a line without its trailing
// white space) and each line's measured width.
std::vector<WrappedPiece> ModelWrap(const std::vector<std::wstring>& runs, int width, const PinnedFont& font,
                                    std::vector<int>& lineWidths)
{
    // The text is kept because the last piece of a line is measured again without its trailing
    // white space, and which piece is last is known only once all runs are placed.
    struct Placed {
        int line, left, width;
        std::wstring text;
    };
    std::vector<Placed> placed;
    lineWidths.clear();
    // Both live across the runs: x is the pen position on the current line, so a run starts where
    // the one before it ended.
    int x = 0, line = 0;
    for (std::wstring run : runs) {
        // A pass takes one piece off the run or, if nothing can be taken on a line that already
        // holds something, only ends that line. An empty run places nothing.
        while (!run.empty()) {
            std::wstring piece;
            // The swap empties the run, so the line stays open for the next one. Trailing white
            // space still counts in this piece's width.
            if (font.Width(run) <= width - x) {
                piece.swap(run);
            } else {
                int fits = -1;
                // Only the text before the break character has to fit. A space is trimmed later,
                // but a mark stays: with room for just "a", the run "a-b" gives "a-", which
                // reaches past the width.
                for (size_t i = 0; i < run.size(); ++i) {
                    if (!std::wcschr(L" -.,!:;)}]?", run[i]))
                        continue;
                    if (font.Width(run.substr(0, i)) > width - x)
                        break;
                    fits = static_cast<int>(i);
                }
                // fits is 0 when only a break character at the very start is usable: " words"
                // without enough room gives an empty piece, and "words" goes to the next line
                // without its space.
                if (fits >= 0) {
                    piece = TrimSpaceRight(run.substr(0, fits + 1));
                    // If nothing but white space was left over, the run is now empty and no new
                    // line starts: "word " with room for "word" alone ends this way.
                    run.erase(0, fits + 1);
                    while (!run.empty() && std::iswspace(run[0]))
                        run.erase(0, 1);
                } else if (x == 0) {
                    // One character is taken even if it is wider than the line; otherwise the run
                    // would not shrink and the loop would not end. At width 1 the run of 300
                    // letters makes 300 lines.
                    size_t take = 1;
                    while (take < run.size() && font.Width(run.substr(0, take + 1)) <= width)
                        ++take;
                    piece = run.substr(0, take);
                    run.erase(0, take);
                }
            }
            // The piece is still empty if the line is occupied and offers no break. The run then
            // moves on whole, and the next pass finds x at 0.
            const int pieceWidth = piece.empty() ? 0 : font.Width(piece);
            if (pieceWidth != 0)
                placed.push_back({line, x, pieceWidth, piece});
            x += pieceWidth;
            // Text left over means that this line is full. Its recorded width is the pen position,
            // which includes trailing white space that the drawn piece leaves out.
            if (!run.empty()) {
                // The width can be 0: at width 1 "The quick" gives "T", "h", "e" and then an empty
                // line where the space was dropped.
                lineWidths.push_back(x);
                ++line;
                x = 0;
            }
        }
    }
    if (x != 0)
        lineWidths.push_back(x);
    std::vector<WrappedPiece> pieces;
    for (size_t i = 0; i < placed.size(); ++i) {
        // The end of a run does not tell the end of a line, since the next run may have joined it;
        // the line number of the following piece does.
        const bool lastOfLine = i + 1 == placed.size() || placed[i + 1].line != placed[i].line;
        const int drawn = lastOfLine ? font.Width(TrimSpaceRight(placed[i].text)) : placed[i].width;
        pieces.push_back({placed[i].line, placed[i].left, drawn});
    }
    return pieces;
}

}  // namespace

// Without SetMaxWidth nothing limits the line, so a single link area has to cover the whole text.
TEST(HtmlLayout, WithoutAWrappingWidthALongTextStaysOnOneLine)
{
    HtmlProbe drawer;
    Canvas canvas(600, 40);
    const std::wstring text = L"A text much longer than any tooltip would ever want to be on one line";
    const SIZE size = Lay(drawer, canvas, L"<a msg=t>" + text + L"</a>");
    ASSERT_EQ(drawer.Links().size(), 1u);
    PinnedFont font;
    // The measured size is one pixel more than the text in both directions, hence the + 1 in the
    // size checks of the later tests.
    EXPECT_EQ(size.cx, font.Width(text) + 1);
    EXPECT_EQ(size.cy, font.Metrics().tmHeight + 1);
}

// Compares the drawer with a plain word wrap. That is enough because this text has single spaces
// and no other break characters.
TEST(HtmlLayout, WrapsAfterTheLastBreakThatFits)
{
    HtmlProbe drawer;
    drawer.SetMaxWidth(212);
    Canvas canvas(300, 300);
    const std::wstring text =
        L"The quick brown fox jumps over the lazy dog while the cat watches from the warm "
        L"windowsill and nothing else happens in the quiet house today at all";
    const SIZE size = Lay(drawer, canvas, L"<a msg=t>" + text + L"</a>");

    // The lines a greedy wrap at 212 pixels makes of the words.
    PinnedFont font;
    std::vector<std::wstring> lines;
    std::wstring line;
    for (const std::wstring& word : Words(text)) {
        const std::wstring longer = line.empty() ? word : line + L" " + word;
        if (!line.empty() && font.Width(longer) > 212) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // The loop stores a line only when the next word overflows it, so the last one is still open
    // here.
    lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);

    const auto& links = drawer.Links();
    // Each line leaves one area; equal counts also keep links[i] below within bounds.
    ASSERT_EQ(links.size(), lines.size());
    const int height = font.Metrics().tmHeight;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(links[i].rect.left, 0) << i;
        EXPECT_EQ(links[i].rect.right - links[i].rect.left, font.Width(lines[i])) << lines[i];
        EXPECT_LE(links[i].rect.right, 212) << lines[i];
        EXPECT_EQ(links[i].rect.top, static_cast<int>(i) * height) << i;
        EXPECT_EQ(links[i].id, 0) << "the pieces of one link share its number";
    }
    EXPECT_LE(size.cx, 213);
    EXPECT_EQ(size.cy, static_cast<int>(lines.size()) * height + 1);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(drawer.Lines()[i].notLast, 1);
}

TEST(HtmlLayout, AWordWiderThanTheLineIsSplitAtCharacters)
{
    HtmlProbe drawer;
    drawer.SetMaxWidth(60);
    Canvas canvas(200, 200);
    const std::wstring word = L"Supercalifragilisticexpialidocious";
    Lay(drawer, canvas, L"<a msg=w>" + word + L"</a>");
    PinnedFont font;
    size_t used = 0;
    for (const HtmlLinkArea& link : drawer.Links()) {
        // The longest prefix of what is left that fits, at least one character.
        size_t take = 1;
        // The bound matters: substr stops at the end of the word, so without it the width would
        // stop growing and the loop would not end once the rest fits.
        while (used + take < word.size() && font.Width(word.substr(used, take + 1)) <= 60)
            ++take;
        EXPECT_EQ(link.rect.right - link.rect.left, font.Width(word.substr(used, take)));
        used += take;
    }
    EXPECT_EQ(used, word.size());
    EXPECT_GE(drawer.Links().size(), 3u);
}

// Lays out each case with the drawer and with ModelWrap and compares the pieces, the line widths
// and the height. Each run is a link of its own, so its pieces can be read from the link areas.
TEST(HtmlLayout, RunsBreakAsTheGreedyRulesSayAtEveryWidth)
{
    PinnedFont font;
    const std::wstring quick = L"The quick brown fox jumps over the lazy dog";
    const std::wstring marks = L"a-b-c-d-e.f,g!h:i;j)k}l]m?n a-b-c-d-e.f,g!h:i;j)k}l]m?n";
    const std::wstring solid(300, L'x');
    // The two widths around "The quick" test the limit: at exactly that width the space behind
    // "quick" is a usable break and the first line is "The quick"; one pixel less leaves only the
    // break after "The".
    const struct {
        std::vector<std::wstring> runs;
        int width;
    } cases[] = {
        {{quick}, 60},
        {{quick}, 212},
        {{quick}, font.Width(L"The quick")},  // the text before a space fits exactly
        {{quick}, font.Width(L"The quick") - 1},
        {{quick}, 1},
        {{marks}, 40},
        {{marks}, 7},
        {{solid}, 212},
        {{solid}, 1},
        {{L"Supercalifragilisticexpialidocious"}, 60},
        // A run that starts on a line holding something already.
        {{L"lead", L"  spaced    out   words  here and   there"}, 50},
        {{L"tiny", L"Averyveryverylongwordthatcannotfit"}, 80},
        {{L"tiny", L"Averyveryverylongwordthatcannotfit, then-more words"}, 90},
        {{L"  leading spaces and trailing ones  ", L"next"}, 30},
        {{L"ab", L"cd", L"ef", L"gh"}, font.Width(L"abcd")},
    };
    for (const auto& c : cases) {
        std::wstring text, name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            text += L"<a msg=r" + std::to_wstring(i) + L">" + c.runs[i] + L"</a>";
            // Cut at 40 characters so that the run of 300 letters does not flood a failure
            // message.
            name += L"[" + c.runs[i].substr(0, 40) + L"]";
        }
        name += L" at " + std::to_wstring(c.width);
        HtmlProbe drawer;
        drawer.SetMaxWidth(c.width);
        Canvas canvas(300, 300);
        const SIZE size = Lay(drawer, canvas, text, c.width);

        std::vector<int> lineWidths;
        const std::vector<WrappedPiece> expected = ModelWrap(c.runs, c.width, font, lineWidths);
        const int height = font.Metrics().tmHeight;
        std::vector<WrappedPiece> drawn;
        // The lines are all one text height tall, so an area's top divided by that height is its
        // line number.
        for (const HtmlLinkArea& link : drawer.Links())
            drawn.push_back({link.rect.top / height, link.rect.left, link.rect.right - link.rect.left});
        EXPECT_EQ(drawn, expected) << name;
        // The drawer may hold more records than the model has lines; with fewer, the loop below
        // would read past the end.
        ASSERT_GE(drawer.Lines().size(), lineWidths.size()) << name;
        for (size_t i = 0; i < lineWidths.size(); ++i)
            EXPECT_EQ(drawer.Lines()[i].width, lineWidths[i]) << name << " line " << i;
        // Lines of width 0 count in the height as well, since the model records them.
        EXPECT_EQ(size.cy, static_cast<int>(lineWidths.size()) * height + 1) << name;
    }
}

TEST(HtmlLayout, JustifiedLinesStretchToTheAreaExceptTheLastAndThoseEndedByABreak)
{
    HtmlProbe drawer;
    drawer.SetMaxWidth(120);
    Canvas canvas(300, 200);
    const std::wstring text = L"one two three four five six seven eight nine ten eleven";
    const SIZE size = Lay(drawer, canvas, L"<justify><a msg=j>" + text + L"</a></justify>");
    const auto& links = drawer.Links();
    ASSERT_EQ(links.size(), 3u) << "the text was chosen to wrap into three lines";
    EXPECT_EQ(links[0].rect.right, size.cx);
    EXPECT_EQ(links[1].rect.right, size.cx);
    // The margin of 10 pixels tells a line that keeps its width from one that was stretched almost
    // to the edge.
    EXPECT_LT(links[2].rect.right, size.cx - 10) << "the last line keeps its natural width";

    HtmlProbe broken;
    broken.SetMaxWidth(150);
    Canvas other(300, 200);
    Lay(broken, other, L"<justify><a msg=j>one two</a><br><a msg=k>three</a></justify>", 151);
    PinnedFont font;
    ASSERT_EQ(broken.Links().size(), 2u);
    EXPECT_EQ(broken.Links()[0].rect.right, font.Width(L"one two")) << "a line ended by a break is not stretched";
}

TEST(HtmlLayout, AlignmentBreaksTabsAndIndents)
{
    PinnedFont font;
    const int height = font.Metrics().tmHeight;
    // Centred text starts at (200 - hi) / 2, rounded down, and right-aligned text at 200 - hi.
    const int hi = font.Width(L"Hi");
    struct Case {
        const wchar_t* text;
        int width;
        // A top of -1 is not checked; in the tab case only the left edge matters.
        int secondLeft, secondTop;  // where the link numbered 1 lies
    } cases[] = {
        {L"<a msg=a>x</a><br><center><a msg=c>Hi</a></center>", 200, (200 - hi) / 2, height},
        {L"<a msg=a>x</a><br><right><a msg=c>Hi</a></right>", 200, 200 - hi, height},
        // Three line heights down.
        {L"<a msg=a>A</a><br=3><a msg=b>B</a>", 0, 0, 3 * height},
        // Ten pixels of picture, then two tab stops: 32, then 64.
        {L"<a msg=a><bmp idres=0x6501></a><t=2><a msg=b>B</a>", 0, 64, -1},
        // An indent of size 3 (12 pixels) starts with the next line.
        {L"<indent size=3><a msg=a>A</a><br><a msg=b>B</a></indent>", 0, 12, height},
    };
    for (const Case& c : cases) {
        HtmlProbe drawer;
        Canvas canvas(240, 120);
        Lay(drawer, canvas, c.text, c.width);
        ASSERT_EQ(drawer.Links().size(), 2u) << c.text;
        const RECT& second = drawer.Links()[1].rect;
        EXPECT_EQ(second.left, c.secondLeft) << c.text;
        if (c.secondTop >= 0) {
            EXPECT_EQ(second.top, c.secondTop) << c.text;
        }
    }
    // The tab stops come from the area's left edge.
    HtmlProbe drawer;
    // The tab case above rests on this size: from 10 the next stop is 32 and the one after it 2 *
    // 32 = 64.
    EXPECT_EQ(drawer.GetTabSize(), 32);
}

TEST(HtmlLayout, RulesTakeTheirShareOfTheAreaAndAWhiteLineBelow)
{
    HtmlProbe drawer;
    Canvas canvas(200, 40);
    SIZE size = {0, 0};
    drawer.MeasureHtml(canvas.dc(), L"<hr width=50% size=1 color=#FF0000>", size);
    EXPECT_EQ(drawer.Lines()[0].ascent, 1 + 8) << "a rule's line is its thickness plus 8 high";
    // Filled between the two passes, so that a pixel the drawing leaves alone reads 0.
    canvas.Fill(RGB(0, 0, 0));
    // Half of this 200 pixel rectangle is 100: columns 0 to 99 are red, and column 101 still shows
    // the fill.
    drawer.DrawMeasuredHtml(canvas.dc(), RECT{0, 0, 200, size.cy});
    // Integer division: 2 + 9 / 2 is 6, with 9 being the ascent checked above. The white line is
    // then row 7.
    const int y = 2 + 9 / 2;
    EXPECT_EQ(canvas.Pixel(0, y), kRed);
    EXPECT_EQ(canvas.Pixel(99, y), kRed);
    EXPECT_EQ(canvas.Pixel(101, y), 0u) << "50 % of the area";
    EXPECT_EQ(canvas.Pixel(50, y + 1), kWhite);

    // A rule of 100 % on its own line counts one pixel more than the widest line.
    HtmlProbe wide;
    PinnedFont font;
    wide.MeasureHtml(canvas.dc(), L"some text<br><hr>", size);
    EXPECT_EQ(size.cx, font.Width(L"some text") + 1 + 1);
}

TEST(HtmlLayout, ResourceStringsAreMeasuredAndDrawn)
{
    HtmlProbe drawer;
    Canvas canvas(300, 40);
    // The missing string stands outside the link, so any room it took would show in the size and
    // not in the link area.
    const SIZE size = Lay(drawer, canvas, L"<a msg=s><string idres=0x6510></a><string idres=999>");
    PinnedFont font;
    ASSERT_EQ(drawer.Links().size(), 1u);
    EXPECT_EQ(size.cx, font.Width(L"From the string table") + 1) << "a missing string takes no room";

    // One line of a string: lines end at line feeds and count from 0.
    const struct {
        UINT id;
        int line;
        const wchar_t* text;
    } lines[] = {{ID_CMD_OPEN, 0, L"Opens a file"},
                 {ID_CMD_OPEN, 1, L"Open"},
                 {ID_CMD_OPEN, 2, L""},
                 {ID_CMD_OPEN, -1, L""},
                 {0x6510, 0, L"From the string table"},
                 {999, 0, L""},
                 {0, 0, L""}};
    for (const auto& k : lines)
        EXPECT_EQ(CPPHtmlDrawer::LoadResourceStringLine(k.id, k.line), k.text) << k.id << " line " << k.line;
}

TEST(HtmlLayout, ADrawingPassNeverReadsLinesThatWereNotMeasured)
{
    // Measured wide, drawn into a narrow rectangle: the wrap makes more lines
    // than were measured; they are laid out without records.
    HtmlProbe drawer;
    drawer.SetMaxWidth(400);
    Canvas canvas(120, 200);
    SIZE size = {0, 0};
    drawer.MeasureHtml(canvas.dc(), L"<a msg=x>alpha beta gamma delta epsilon zeta</a><br>tail", size);
    // Taken before the drawing pass, which must leave the number of records as it is.
    const size_t measured = drawer.Lines().size();
    drawer.DrawMeasuredHtml(canvas.dc(), RECT{0, 0, 40, size.cy});
    // Several areas for the one link show that the narrow rectangle really made extra lines.
    EXPECT_GT(drawer.Links().size(), 1u);
    EXPECT_EQ(drawer.Lines().size(), measured) << "drawing adds no records";
}

// ---------------------------------------------------------------------------
// Tables

TEST(HtmlTable, GeometryFromSpacingAndWidths)
{
    HtmlProbe drawer;
    Canvas canvas(200, 40);
    const SIZE size = Lay(drawer, canvas,
                          L"<table cellspacing=2 cellpadding=0><tr><td width=40 height=10 bgcolor=red></td>"
                          L"<td width=60 height=10 bgcolor=blue></td></tr></table>");
    ASSERT_EQ(drawer.Tables().size(), 1u);
    EXPECT_EQ(drawer.Tables()[0].colWidths, (std::vector<int>{40, 60}));
    // Three spacings of 2, the one pixel between the two cells and the extra pixel of a measured
    // size: 108 in all.
    EXPECT_EQ(size.cx, 40 + 60 + 3 * 2 + 1 + 1);
    EXPECT_EQ(size.cy, 2 + 10 + 2 + 1);
    // Row 6 crosses both cells. The first covers columns 2 to 41, then come 2 + 1 pixels of gap,
    // and the second covers 45 to 104.
    const int y = 6;
    EXPECT_EQ(canvas.Pixel(1, y), kWhite);
    EXPECT_EQ(canvas.Pixel(2, y), kRed);
    EXPECT_EQ(canvas.Pixel(41, y), kRed);
    EXPECT_EQ(canvas.Pixel(44, y), kWhite);
    EXPECT_EQ(canvas.Pixel(45, y), kBlue) << "the second cell starts 2 + 40 + 2 + 1 pixels in";
    EXPECT_EQ(canvas.Pixel(104, y), kBlue);
    EXPECT_EQ(canvas.Pixel(105, y), kWhite);
    // Down column 50, inside the second cell: below two rows of spacing the 10 blue rows run from
    // 2 to 11.
    EXPECT_EQ(canvas.Pixel(50, 1), kWhite);
    EXPECT_EQ(canvas.Pixel(50, 2), kBlue);
    EXPECT_EQ(canvas.Pixel(50, 11), kBlue);
    EXPECT_EQ(canvas.Pixel(50, 12), kWhite);
}

TEST(HtmlTable, SpanExcessIsSharedAndTheRemainderPlaced)
{
    // The excess is shared evenly, but columns and rows place the remainder differently. A span of
    // 61 over 10 + 20 leaves 31: 15 each and the odd pixel to the last column, so 25 and 36. A
    // span of 41 over rows of 10 and 20 leaves 11: 5 each and the odd pixel to the first row, so
    // 16 and 25.
    const struct {
        const wchar_t* text;
        std::vector<int> colWidths, rowHeights;
    } cases[] = {
        {L"<tr><td width=10></td><td width=20></td></tr><tr><td colspan=2 width=60></td></tr>", {25, 35}, {0, 0}},
        {L"<tr><td width=10></td><td width=20></td></tr><tr><td colspan=2 width=61></td></tr>", {25, 36}, {0, 0}},
        {L"<tr><td height=10></td><td rowspan=2 height=41></td></tr><tr><td height=20></td></tr>", {0, 0}, {16, 25}},
    };
    for (const auto& c : cases) {
        HtmlProbe drawer;
        Canvas canvas(100, 100);
        SIZE size;
        drawer.MeasureHtml(canvas.dc(),
                           (std::wstring(L"<table cellpadding=0 cellspacing=0>") + c.text + L"</table>").c_str(), size);
        ASSERT_EQ(drawer.Tables().size(), 1u) << c.text;
        EXPECT_EQ(drawer.Tables()[0].colWidths, c.colWidths) << c.text;
        EXPECT_EQ(drawer.Tables()[0].rowHeights, c.rowHeights) << c.text;
    }
}

TEST(HtmlTable, SpansCoverSlotsAndStayInsideTheGrid)
{
    const struct {
        const wchar_t* rows;
        // m_rows is the row count expected of the grid.
        int columns, m_rows;
        // One number for each slot of the grid: the span for a slot where a cell starts, -1 for a
        // slot covered by another cell. In the last case "D" finds no free slot and has no number.
        std::vector<int> colspans;  // row by row
    } cases[] = {
        // A 2 x 2 block keeps the next row's cell out of both its columns.
        {L"<tr><td colspan=2 rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr>", 3, 2, {2, -1, 1, -1, -1, 1}},
        // Spans of 0, below 0 and past the grid.
        {L"<tr><td colspan=0>A</td><td colspan=-5>B</td></tr><tr><td rowspan=99>C</td><td>D</td></tr>",
         2,
         2,
         {1, 1, 1, 1}},
        {L"<tr><td colspan=1000000>A</td></tr><tr><td>B</td><td>C</td></tr>", CPPHtmlDrawer::kMaxColumns, 2, {}},
        // More cells in a row than the grid has room for after a row span.
        {L"<tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr>", 2, 2, {1, 1, -1, 1}},
    };
    for (const auto& c : cases) {
        HtmlProbe drawer;
        Canvas canvas(100, 100);
        const std::wstring text = std::wstring(L"<table>") + c.rows + L"</table>";
        Lay(drawer, canvas, text);
        ASSERT_EQ(drawer.Tables().size(), 1u) << c.rows;
        const HtmlTableInfo& t = drawer.Tables()[0];
        EXPECT_EQ(t.Columns(), c.columns) << c.rows;
        EXPECT_EQ(t.Rows(), c.m_rows) << c.rows;
        std::vector<int> spans;
        for (const auto& row : t.rows)
            for (const auto& cell : row)
                spans.push_back(cell.colspan);
        // The list is left empty for the kMaxColumns case, where it would be too long to write
        // out.
        if (!c.colspans.empty()) {
            EXPECT_EQ(spans, c.colspans) << c.rows;
        }
        for (int r = 0; r < t.Rows(); ++r)
            for (int col = 0; col < t.Columns(); ++col) {
                const HtmlTableCell& cell = t.rows[r][col];
                // Covered slots hold -1 and have no extent of their own; a cell that starts here
                // must end inside the grid in both directions.
                if (cell.colspan > 0) {
                    EXPECT_LE(col + cell.colspan, t.Columns()) << c.rows;
                    EXPECT_LE(r + cell.rowspan, t.Rows()) << c.rows;
                }
            }
    }
}

TEST(HtmlTable, MissingEndTagsEndTheTableAndTextOutsideCellsIsNotDrawn)
{
    HtmlProbe drawer;
    Canvas canvas(200, 100);
    Lay(drawer, canvas, L"<table><tr><a msg=x>between</a><td><a msg=y>in</a>");
    ASSERT_EQ(drawer.Tables().size(), 1u);
    EXPECT_EQ(drawer.Tables()[0].Rows(), 1);
    // The link between the row tag and the cell leaves no area, so the one found must be "y".
    ASSERT_EQ(drawer.Links().size(), 1u);
    EXPECT_EQ(drawer.Links()[0].target, L"y");

    // After a closed table the flow goes on below it; a cell written over two
    // source lines holds two lines.
    HtmlProbe after;
    PinnedFont font;
    Lay(after, canvas, L"<table cellpadding=0 cellspacing=0><tr><td>A\nB</td></tr></table><a msg=t>tail</a>");
    ASSERT_EQ(after.Tables().size(), 1u);
    // The line feed in the source acts as a break, so the cell is two text lines high; with no
    // padding or spacing the text after the table starts right there.
    EXPECT_EQ(after.Tables()[0].rowHeights[0], 2 * font.Metrics().tmHeight);
    ASSERT_EQ(after.Links().size(), 1u);
    EXPECT_EQ(after.Links()[0].rect.top, 2 * font.Metrics().tmHeight);

    // A tag a cell leaves open ends with the cell.
    HtmlProbe unbalanced;
    Lay(unbalanced, canvas, L"<table><tr><td><b><i>bold</td><td><a msg=p>plain</a></td></tr></table>");
    ASSERT_EQ(unbalanced.Links().size(), 1u);
    // Bold or italic carried over from the first cell could change this width; the depth of 0
    // shows that the open tags were also taken off the stack.
    EXPECT_EQ(unbalanced.Links()[0].rect.right - unbalanced.Links()[0].rect.left, font.Width(L"plain"));
    EXPECT_EQ(unbalanced.StyleDepth(), 0);
}

TEST(HtmlTable, BordersFrameTheTableRaisedAndTheCellsSunken)
{
    // Shared by all cases, which only put a different opening of the table tag in front. Red marks
    // light edges and blue dark ones.
    const wchar_t* cells =
        L"cellpadding=0 cellspacing=2 bordercolorlight=#FF0000 bordercolordark=#0000FF>"
        L"<tr><td width=20 height=10></td></tr></table>";
    const struct {
        const wchar_t* border;
        // The frame counts on both sides: a border of 3 adds 6, and "double" is 3 wide as well.
        int extra;     // width the frame adds to the table
        int cellLeft;  // the cell's left edge
    } cases[] = {
        {L"<table border=1 ", 2, 1 + 2},
        {L"<table border=3 ", 6, 3 + 2},
        {L"<table borderstyle=double ", 6, 3 + 2},
    };
    for (const auto& c : cases) {
        HtmlProbe drawer;
        Canvas canvas(100, 60);
        const SIZE size = Lay(drawer, canvas, std::wstring(c.border) + cells);
        // The cell: 20 wide plus its own one-pixel border on each side.
        EXPECT_EQ(size.cx, 2 + (20 + 2) + 2 + c.extra + 1) << c.border;
        EXPECT_EQ(canvas.Pixel(0, 8), kRed) << c.border << ": the table's left edge is light";
        EXPECT_EQ(canvas.Pixel(c.cellLeft, 8), kBlue) << c.border << ": the cell's left edge is dark";
        // The second pixel is no longer dark, even where the table's own border is 3 wide.
        EXPECT_NE(canvas.Pixel(c.cellLeft + 1, 8), kBlue) << c.border << ": cells have one-pixel frames";
    }
}

TEST(HtmlTable, ANarrowTableStretchesItsFreeColumnsOrFollowsItsAlignment)
{
    HtmlProbe drawer;
    Canvas canvas(200, 40);
    Lay(drawer, canvas,
        L"<table cellpadding=0 cellspacing=0><tr><td height=5 bgcolor=red></td>"
        L"<td width=20 height=5 bgcolor=blue></td></tr></table>",
        200);
    // The second column keeps its 20 pixels at 180 to 199 and column 179 is the gap, so the column
    // without a width grows to 179 pixels.
    EXPECT_EQ(canvas.Pixel(178, 2), kRed);
    EXPECT_EQ(canvas.Pixel(179, 2), kWhite) << "the one pixel between cells";
    EXPECT_EQ(canvas.Pixel(180, 2), kBlue);
    EXPECT_EQ(canvas.Pixel(199, 2), kBlue);

    HtmlProbe fixed;
    Canvas right(100, 40);
    Lay(fixed, right,
        L"<table align=right cellpadding=0 cellspacing=0><tr><td width=20 height=5 bgcolor=red></td></tr></table>",
        100);
    // Its only column has a fixed width, so the table does not stretch but moves to the right
    // edge: 100 - 20 = 80.
    EXPECT_EQ(right.Pixel(79, 2), kWhite);
    EXPECT_EQ(right.Pixel(80, 2), kRed);
    EXPECT_EQ(right.Pixel(99, 2), kRed);
}

TEST(HtmlTable, ANestedTableLiesInItsCellsContentRectangle)
{
    HtmlProbe drawer;
    Canvas canvas(100, 60);
    SIZE size;
    drawer.MeasureHtml(canvas.dc(),
                       L"<table cellpadding=3 cellspacing=0><tr><td><table cellpadding=0 cellspacing=0>"
                       L"<tr><td width=10 height=10 bgcolor=red></td></tr></table></td></tr></table>",
                       size);
    ASSERT_EQ(drawer.Tables().size(), 2u);
    // The outer column holds the inner table's 10 pixels and a padding of 3 on each side. The red
    // block therefore covers 3 to 12 both ways.
    EXPECT_EQ(drawer.Tables()[0].colWidths[0], 10 + 2 * 3);
    drawer.DrawMeasuredHtml(canvas.dc(), RECT{0, 0, size.cx, size.cy});
    EXPECT_EQ(canvas.Pixel(2, 3), kWhite);
    EXPECT_EQ(canvas.Pixel(3, 3), kRed);
    EXPECT_EQ(canvas.Pixel(12, 12), kRed);
    EXPECT_EQ(canvas.Pixel(13, 13), kWhite);
}

TEST(HtmlTable, ABackgroundBitmapIsTiledOverTheWholeTable)
{
    HtmlProbe drawer;
    Canvas canvas(60, 60);
    Lay(drawer, canvas,
        L"<table background=idres:0x6504 cellpadding=0 cellspacing=0><tr><td width=20 height=12></td></tr></table>");
    // The tile colours are COLORREFs and need converting to the byte order of Pixel.
    const DWORD dark = Canvas::ToPixel(kTileDark), light = Canvas::ToPixel(kTileLight);
    EXPECT_EQ(canvas.Pixel(0, 0), dark);
    EXPECT_EQ(canvas.Pixel(4, 0), light);
    EXPECT_EQ(canvas.Pixel(8, 0), dark) << "the second tile";
    // The pattern repeats every 8 pixels across, so the third tile starts at 16 and is cut off by
    // the table's edge at 20.
    EXPECT_EQ(canvas.Pixel(16, 8), dark);
    EXPECT_EQ(canvas.Pixel(12, 11), light);
    EXPECT_EQ(canvas.Pixel(19, 11), dark);
    EXPECT_EQ(canvas.Pixel(20, 0), kWhite) << "nothing past the table";
}

TEST(HtmlTable, EmptyTablesMeasureNothingNegative)
{
    PinnedFont font;
    const int height = font.Metrics().tmHeight;
    std::wstring many;
    for (int i = 0; i < 200; ++i)
        many += L"<table></table>";
    // An empty table still counts one spacing and both sides of its border: 3 + 1 = 4, and 2 + 2 *
    // 1 + 1 = 5. Two rows without cells add one pixel of height. By default a cell adds two pixels
    // around its content on each side.
    const struct {
        std::wstring text;
        SIZE size;
    } cases[] = {
        {many, {1, 1}},
        {L"<table cellspacing=3></table>", {4, 4}},
        {L"<table cellspacing=2 border=1></table>", {5, 5}},
        {L"<table><tr></tr><tr></tr></table>", {1, 2}},
        {L"<table><tr><td><table></table><a msg=x>x</a></td></tr></table>",
         {font.Width(L"x") + 2 * 2 + 1, height + 2 * 2 + 1}},
    };
    for (const auto& c : cases) {
        HtmlProbe drawer;
        Canvas canvas(200, 100);
        const SIZE size = Lay(drawer, canvas, c.text);
        EXPECT_EQ(size.cx, c.size.cx) << c.text.substr(0, 80);
        EXPECT_EQ(size.cy, c.size.cy) << c.text.substr(0, 80);
        for (const HtmlTableInfo& t : drawer.Tables())
            for (const std::vector<HtmlTableCell>& row : t.rows)
                for (const HtmlTableCell& cell : row)
                    EXPECT_GE(cell.height, 0) << c.text.substr(0, 80);
    }

    // Text around empty tables keeps its lines apart.
    HtmlProbe drawer;
    Canvas canvas(200, 100);
    const SIZE size = Lay(drawer, canvas, L"<a msg=a>A</a><table></table><table></table><a msg=b>B</a>");
    // The two empty tables between the links add no height of their own; "B" simply starts the
    // second line.
    EXPECT_EQ(size.cy, 2 * height + 1);
    ASSERT_EQ(drawer.Links().size(), 2u);
    EXPECT_EQ(drawer.Links()[1].rect.top, height);
}
