// Hostile markup: thousands of mutated texts (cut tags, huge and negative
// sizes and spans, unbalanced and deeply nested tables, entities cut at the
// end), each ending at a guard page, are measured, drawn, hovered and
// clicked. Nothing may crash, read past the text or a record, or work more
// than a fixed multiple of the text's length in a pass.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/guarded.h"
#include "widgets/WidgetHooks.h"
#include "widgets/tests/Canvas.h"
#include "widgets/tests/HtmlProbe.h"

namespace {

// Starting points for Mutator::Text, which picks one with Below(4); a seed added here is not used
// until that number is raised. The resource ids stand as plain numbers inside the strings and must
// agree with Fixtures.h, such as 0x6503 for IDB_STRIP4.
const wchar_t* const kSeeds[] = {
    L"<font color=#4C4C4C><b>Header</b><br><hr color=#C3C3C3>\r\n<indent>\r\nBody line one</indent>\r\n<indent>"
    L"\r\nand two</indent></font><br><hr color=#9AA7B7>\r\n<table>\r\n<tr>\r\n<td width=20><ilst idres=0x6506 "
    L"mask cx=16 cy=16 width=100% height=100%></td><br>\r\n<td><b><font color=#4C4C4C><a msg='F1'>More "
    L"help</a></b></td></font></tr></table>",
    L"<table border=1 cellpadding=2 cellspacing=1 bgcolor=#FFEEDD bgeffect=hshade><tr><td colspan=2 width=40>a"
    L"<b>b</b></td><td rowspan=2><bmp idres=0x6501 style=s></td></tr><tr><td>x</td><td><table><tr><td>in</td>"
    L"</tr></table></td></tr></table>after",
    L"<h1>Title</h1><font face=Tahoma size=3 color=red style=+bu-i>styled</font><br=2><t=2>tab<hr width=50%>"
    L"<indent size=3>indented<br>lines</indent><justify>justified words that go on and on and on</justify>"
    L"<center><a href=\"http://example.com/\">link</a></center><ilst idres=0x6503 cx=16 speed=2>"
    L"<string idres=0x6510><span class=cpp-comment>comment</span><sub>sub</sub><sup>sup</sup>",
    L"&lt;b&gt; &amp;lt; &copy; &nbsp; &bull;&euro;&pound;&quot;&reg;&trade;&para;&iquest;&gt;",
};

// Inserted at random places, also inside another tag. The list mixes whole tags with extreme
// values, lone opening and closing tags, and bare beginnings such as "<td" that lack their end.
// Its length is computed where it is used, so entries can be added freely.
const wchar_t* const kFragments[] = {
    L"<table>",
    L"</table>",
    L"<tr>",
    L"</tr>",
    L"<td>",
    L"</td>",
    L"<td colspan=99999999>",
    L"<td rowspan=-7>",
    L"<td colspan=0 rowspan=0>",
    L"<td width=-5 height=999999999>",
    L"<td colspan=1000 rowspan=1000 bgeffect=noise bgcolor=red>",
    L"<font size=99999999px>",
    L"<font size=-3>",
    L"<br=99999>",
    L"<t=-9>",
    L"<hr width=99999% size=-9>",
    L"<hr size=999>",
    L"<indent size=99999>",
    L"<bmp idres=0x6501 width=99999% height=-50%>",
    L"<ilst idres=0x6503 cx=-16 index=99999 speed=-1>",
    L"<ilst idres=0x6503 cx=1 cy=1 speed=1 index=1023>",
    L"<bmp handle=0>",
    L"<bmp handle=4294967295>",
    L"<icon idres=0x6120 width=400%>",
    L"<a href=>",
    L"<a msg>",
    L"</a>",
    L"<b>",
    L"</b>",
    L"<i>",
    L"&",
    L"&am",
    L"&lt",
    L"&lt;",
    L"&amp;lt;",
    L"<",
    L"<<",
    L">",
    L"<span class=>",
    L"<string idres=-1>",
    L"\n",
    L"\t",
    L"<table cellpadding=-99 cellspacing=99999 border=99999 borderstyle=double>",
    L"<table background=idres:0x6504>",
    L"<table background=file:>",
    L"<justify>",
    L"<center>",
    L"<right>",
    L"<bmp srcdll=nowhere.dll iddll=1>",
    L"<font face=\"",
    L"<td",
    L"<table",
    L"</table",
    L"=\"'",
};

// Values around the limits of integer parsing: 2147483647 is the largest 32-bit int, 4294967296 is
// 2^32 and becomes 0 when cut to 32 bits, and the twenty nines do not fit 64 bits either.
const wchar_t* const kNumbers[] = {L"0",          L"-1",          L"-99999",
                                   L"2147483647", L"4294967296",  L"99999999999999999999",
                                   L"0x7FFFFFFF", L"-2147483648", L"1e9"};

// Makes a repeatable series of damaged texts from one seed. The test draws its pointer positions
// from the same generator, so one more or one less call to Below changes the texts that follow.
class Mutator {
public:
    explicit Mutator(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, and 0 when n is zero or negative, which keeps the remainder from dividing
    // by zero. It avoids the standard distributions, whose results may differ between libraries
    // for the same seed.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    // Applies one to six changes in a row, each to the result of the one before, so a repeated
    // slice can itself be repeated and texts grow far beyond their seed.
    std::wstring Text()
    {
        std::wstring text = kSeeds[Below(4)];
        const int steps = 1 + Below(6);
        for (int i = 0; i < steps; ++i)
            Mutate(text);
        return text;
    }

private:
    void Mutate(std::wstring& text)
    {
        // The + 1 makes the end of the text a possible position. Insert, erase and substr accept a
        // position equal to the size but throw for one beyond it.
        const int at = Below(static_cast<int>(text.size()) + 1);
        // Insertion has two of the eight numbers and so comes up twice as often as each other
        // change; 7 falls to the default.
        switch (Below(8)) {
        case 0:  // cut, often in the middle of a tag
            text.resize(at);
            break;
        case 1:
        case 2: text.insert(at, kFragments[Below(sizeof(kFragments) / sizeof(kFragments[0]))]); break;
        case 3: {  // a number becomes a hostile one
            // The search starts at the chosen position, so it can begin inside a number: with
            // "width=20" and the position on the 0, "-1" gives "width=2-1". In "0x6506" the first
            // run of digits is just the leading 0.
            size_t digit = text.find_first_of(L"0123456789", at);
            if (digit == std::wstring::npos)
                break;
            size_t end = text.find_first_not_of(L"0123456789", digit);
            text.replace(digit, (end == std::wstring::npos ? text.size() : end) - digit,
                         kNumbers[Below(sizeof(kNumbers) / sizeof(kNumbers[0]))]);
            break;
        }
        case 4: {  // a slice repeated
            const int length = Below(200);
            // Copied before the loop, since the insertions shift the text it came from. At most 19
            // copies of 199 characters are added in one step.
            const std::wstring slice = text.substr(at, length);
            for (int i = Below(20); i > 0; --i)
                text.insert(at, slice);
            break;
        }
        case 5:  // a slice removed
            text.erase(at, Below(60));
            break;
        case 6: {  // deep tables, closed or not
            const int depth = 1 + Below(40);
            std::wstring open, close;
            for (int i = 0; i < depth; ++i)
                open += L"<table border=1><tr><td>";
            // Closes between none and all of the opened tables, so nesting of up to 40 levels can
            // be left open at the end of the text.
            for (int i = Below(depth + 1); i > 0; --i)
                close += L"</td></tr></table>";
            text = open + text + close;
            break;
        }
        default: {  // deep styles
            std::wstring open;
            for (int i = Below(300); i > 0; --i)
                open += L"<b>";
            // The lone ampersand puts the start of an entity at the very end, where looking ahead
            // for its name would run into the guard page, unless a later change moves it.
            text = open + text + L"&";
            break;
        }
        }
    }

    std::mt19937 m_random;
};

// Checks that a cell's span stays within the table's records: with three columns, a cell at column
// 1 may have a colspan of 2 but not 3. Cells whose colspan is not positive are passed over. A
// failed ASSERT leaves this function but not the calling test.
void CheckTables(const CPPHtmlDrawer& drawer, const std::wstring& text)
{
    for (const HtmlTableInfo& t : drawer.Tables()) {
        ASSERT_LE(t.Columns(), CPPHtmlDrawer::kMaxColumns) << text;
        ASSERT_LE(t.Rows(), CPPHtmlDrawer::kMaxRows) << text;
        for (int r = 0; r < t.Rows(); ++r)
            for (int c = 0; c < t.Columns(); ++c) {
                const HtmlTableCell& cell = t.rows[r][c];
                if (cell.colspan > 0) {
                    ASSERT_LE(c + cell.colspan, t.Columns()) << text;
                    ASSERT_LE(r + cell.rowspan, t.Rows()) << text;
                }
            }
    }
}

}  // namespace

TEST(HtmlHostileMarkup, MutatedTextsAreMeasuredAndDrawnSafely)
{
    // Links that open addresses go nowhere.
    WidgetShellCalls calls = {};
    calls.shellExecute = [](HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) -> HINSTANCE {
        // ShellExecute reports success with a value above 32, so 42 lets the caller believe the
        // address was opened.
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    };
    const WidgetShellCalls previous = WidgetSetShellCalls(calls);

    Mutator mutator(20240611);
    Canvas canvas(320, 240);
    HtmlProbe drawer;
    const int widths[] = {0, 212, 60, 1};
    size_t longest = 0;
    for (int i = 0; i < 2500; ++i) {
        const std::wstring text = mutator.Text();
        longest = std::max(longest, text.size());
        // Lives until the end of the round, past the draws and clicks that no longer take the text
        // as an argument.
        const testsupport::GuardedText guarded(text);
        // Work of a pass: a fixed multiple of the text's length.
        const long long bound = 400LL * (static_cast<long long>(text.size()) + 64);

        drawer.SetMaxWidth(widths[i % 4]);
        // Starts negative, so a MeasureHtml that left the size unset would fail the checks below.
        SIZE size = {-1, -1};
        drawer.MeasureHtml(canvas.dc(), guarded.c_str(), size);
        ASSERT_GE(size.cx, 0) << text;
        ASSERT_GE(size.cy, 0) << text;
        ASSERT_LE(size.cx, CPPHtmlDrawer::kMaxLayout + 1) << text;
        ASSERT_LE(size.cy, CPPHtmlDrawer::kMaxLayout + 1) << text;
        // The 64 added to the length gives short texts some room: an empty one may cost 400 * 64 =
        // 25600 steps, one of 1000 characters 425600.
        ASSERT_LE(drawer.WorkOfLastPass(), bound) << text;
        CheckTables(drawer, text);

        drawer.DrawMeasuredHtml(canvas.dc(), RECT{0, 0, size.cx, size.cy});
        ASSERT_LE(drawer.WorkOfLastPass(), bound) << text;
        // A narrower rectangle than was measured, as a resized tip would give.
        drawer.StepAnimations();
        drawer.DrawMeasuredHtml(canvas.dc(), RECT{5, 5, 5 + size.cx / 3, 5 + size.cy});
        ASSERT_LE(drawer.WorkOfLastPass(), bound) << text;

        const POINT p = {mutator.Below(320), mutator.Below(240)};
        drawer.UpdateHotLink(p);
        drawer.ClickAt(p, 1);
        // A random point seldom meets a link, so each area of the last pass is also clicked at its
        // top left corner, which belongs to the rectangle.
        for (const HtmlLinkArea& link : drawer.Links())
            drawer.ClickAt(POINT{link.rect.left, link.rect.top}, 2);
    }
    WidgetSetShellCalls(previous);
    EXPECT_GT(longest, 2000u) << "the run reaches long texts too";
}
