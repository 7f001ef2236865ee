// Card markup, character for character, and the look every card gets. The
// control a card belongs to is a hidden window.
#include <gtest/gtest.h>

#include <string>

#include "widgets/tooltip/XSuperTooltip.h"

namespace {

// The using-declarations make inherited members public, so a test can call FindToolAt and read the
// shadow values that AddTool leaves behind.
class CardProbe : public CXSuperTooltip {
public:
    using CPPToolTip::FindToolAt;
    using CPPToolTip::m_shadowDarkness;
    using CPPToolTip::m_shadowDx;
    int DefaultBehaviourBits() const { return static_cast<int>(m_defaultBehaviour); }
};

// The record of the burn dialog's Browse card with the given changes.
SuperTooltipInfo Card(CWnd* window)
{
    // Rules, footer, images and width keep their defaults, so a case sets just what it is about.
    // The window may be null, which the rejection check below uses.
    SuperTooltipInfo info;
    info.m_window = window;
    info.m_id = 1134;
    info.m_header = L"H";
    info.m_body = L"B";
    info.m_beginColor = 0xFFFFFF;
    info.m_midColor = 0xFBF6F2;
    info.m_endColor = 0xEFDACA;
    info.m_textColor = 0x4C4C4C;
    return info;
}

}  // namespace

TEST(SuperTooltipCards, MarkupCharacterForCharacter)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"cards", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    const std::wstring font = L"<font color=#4C4C4C>";
    // `change` edits a fresh card and `markup` is the full text AddTool must return for it. The
    // lambdas capture nothing, which is what lets them convert to a plain function pointer.
    struct Case {
        const wchar_t* what;
        void (*change)(SuperTooltipInfo&);
        std::wstring markup;
    } cases[] = {
        {L"rules, footer and footer image",
         [](SuperTooltipInfo& i) {
             // Under a rule the first body line stands without an indent tag; with a header and no
             // rule it is wrapped in one.
             i.m_headerRule = i.m_footerRule = TRUE;
             i.m_footer = L"F";
             i.m_footerImage = 187;
         },
         font +
             L"<b>H</b><br><hr color=#C3C3C3>\r\nB</font><br><hr color=#9AA7B7>\r\n<table>\r\n<tr>\r\n"
             L"<td width=20><ilst idres=187 mask cx=16 cy=16 width=100% height=100%></td><br>\r\n<td><b>" +
             font + L"F</b></td></font></tr></table>"},
        {L"no rule, no footer", [](SuperTooltipInfo&) {}, font + L"<b>H</b>\r\n<indent>\r\nB</indent></font>"},
        {L"two lines, no header",
         [](SuperTooltipInfo& i) {
             // With no header there is neither a bold part nor an indent, and one line break in
             // the body becomes two in the markup.
             i.m_header.Empty();
             i.m_body = L"L1\nL2";
         },
         font + L"L1\r\n\r\nL2</font>"},
        {L"two lines under a header", [](SuperTooltipInfo& i) { i.m_body = L"L1\nL2"; },
         font + L"<b>H</b>\r\n<indent>\r\nL1</indent>\r\n<indent>\r\nL2</indent></font>"},
        {L"two lines under a header and a rule",
         [](SuperTooltipInfo& i) {
             // Blanks and tabs around each line and the \r are dropped. L1 follows the rule
             // directly and stays plain, while L2 is indented.
             i.m_body = L" L1 \r\n\tL2";
             i.m_headerRule = TRUE;
         },
         font + L"<b>H</b><br><hr color=#C3C3C3>\r\nL1\r\n<indent>\r\nL2</indent></font>"},
        {L"an empty line between two",
         [](SuperTooltipInfo& i) {
             // The empty line adds one more \r\n: three between L1 and L2, against two in the case
             // without it.
             i.m_header.Empty();
             i.m_body = L"L1\n\nL2";
         },
         font + L"L1\r\n\r\n\r\nL2</font>"},
        {L"a body of white space", [](SuperTooltipInfo& i) { i.m_body = L"  \t "; }, font + L"<b>H</b>\r\n</font>"},
        {L"a body image, no footer", [](SuperTooltipInfo& i) { i.m_bodyImage = 0x6505; },
         font + L"<b>H</b>\r\n<br><table><tr><td width=98><bmp idres=25861></td><td width=190>B</font>"
                L"</td></tr></table>\r\n"},
        {L"a footer without image", [](SuperTooltipInfo& i) { i.m_footer = L"<a msg='F1'>More</a>"; },
         font + L"<b>H</b>\r\n<indent>\r\nB</indent></font>\r\n\r\n<b><a msg='F1'>More</a></b>\r\n"},
        {L"texts with < and & show as themselves",
         [](SuperTooltipInfo& i) {
             // A "<" is doubled, "&" becomes "&<>" and the \r a blank, so "&lt;" turns into
             // "&<>lt;" and shows as typed instead of being decoded.
             i.m_header = L"a<b> & c\r";
             i.m_body = L"x &lt; y";
         },
         font + L"<b>a<<b> &<> c </b>\r\n<indent>\r\nx &<>lt; y</indent></font>"},
    };
    for (const Case& c : cases) {
        // A new tip for each case lets the count be checked as exactly 1.
        CardProbe tip;
        SuperTooltipInfo info = Card(&host);
        c.change(info);
        EXPECT_EQ(std::wstring(tip.AddTool(info)), c.markup) << c.what;
        EXPECT_EQ(tip.ToolCount(), 1) << c.what;
    }

    CardProbe tip;
    SuperTooltipInfo info = Card(&host);
    info.m_body.Empty();
    EXPECT_TRUE(tip.AddTool(info).IsEmpty()) << "an empty body adds no tool";
    info = Card(nullptr);
    EXPECT_TRUE(tip.AddTool(info).IsEmpty()) << "no window, no tool";
    EXPECT_EQ(tip.ToolCount(), 0);
    // AddTool sets the look even on the paths that refuse a card and return an empty string.
    EXPECT_EQ(tip.GetSize(CPPToolTip::SIZE_MARGIN_CX), 6) << "but the card look is applied";

    // Plain tips show the header alone.
    tip.m_mode = 1;
    // The body "B" and the font tag are absent from the result, but the header's "<" is still
    // doubled.
    info = Card(&host);
    info.m_header = L"Plain <tip>";
    EXPECT_EQ(std::wstring(tip.AddTool(info)), L"Plain <<tip>");
    host.DestroyWindow();
}

TEST(SuperTooltipCards, EachCardWrapsAtItsOwnWidthAndGetsTheCardLook)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"cards", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // Each card gets its own child window, so the lookup at (1, 1) in a child matches that child's
    // card.
    CWnd* first =
        CWnd::FromHandle(CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 20, host, nullptr, nullptr, nullptr));
    CWnd* second =
        CWnd::FromHandle(CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 50, 0, 50, 20, host, nullptr, nullptr, nullptr));
    CardProbe tip;
    SuperTooltipInfo info = Card(first);
    info.m_bodyImage = 0x6505;
    tip.AddTool(info);
    EXPECT_EQ(tip.GetDrawer().GetMaxWidth(), 312) << "212 and the image's 100";
    info = Card(second);
    info.m_width = 150;
    tip.AddTool(info);
    EXPECT_EQ(tip.GetDrawer().GetMaxWidth(), 150);

    // The width belongs to each card, not to the last one added.
    ToolTipInfo tool;
    // The drawer now holds 150 from the second card, so 312 has to come from the value stored with
    // the first tool.
    ASSERT_TRUE(tip.FindToolAt(*first, POINT{1, 1}, tool));
    EXPECT_EQ(tool.m_maxWidth, 312);
    ASSERT_TRUE(tip.FindToolAt(*second, POINT{1, 1}, tool));
    EXPECT_EQ(tool.m_maxWidth, 150);
    EXPECT_TRUE(tool.m_underControl);
    EXPECT_EQ(tool.m_direction, 32u);
    EXPECT_EQ(tool.m_effect, static_cast<UINT>(CPPDrawManager::EFFECT_HSHADE));
    EXPECT_EQ(tool.m_mask, 0x1Eu);
    EXPECT_EQ(tool.m_behaviour, 13u);
    EXPECT_EQ(tool.m_id, 1134u);
    EXPECT_EQ(tool.m_beginColor, 0xFFFFFFu);

    // What AddTool applies first, whatever was set before.
    tip.SetSize(CPPToolTip::SIZE_ANCHOR_WIDTH, 20);
    // These values differ from the card look, so the next AddTool has to overwrite them: the
    // darkness goes from 50 to 20, the delay from 1 to 60000 ms.
    tip.SetTooltipShadow(6, 5, 50, TRUE, 7, 7);
    tip.SetDelayTime(TTDT_AUTOPOP, 1);
    tip.AddTool(Card(first));
    EXPECT_EQ(tip.GetSize(CPPToolTip::SIZE_ANCHOR_WIDTH), 0);
    EXPECT_EQ(tip.GetSize(CPPToolTip::SIZE_ROUNDED_CX), 2);
    EXPECT_EQ(tip.GetSize(CPPToolTip::SIZE_MARGIN_CY), 4);
    EXPECT_EQ(tip.m_shadowDx, 5);
    EXPECT_EQ(tip.m_shadowDarkness, 20);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 60000u);
    host.DestroyWindow();
}
