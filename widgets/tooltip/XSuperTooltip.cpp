/*
 * Turns a record of texts, colours and resource ids into tooltip markup and registers it for one
 * control through the base class. AddTool works on a copy of the record and takes one of two
 * paths: a plain tip from the header alone, or a card joined from header, body and footer.
 * BuildCardBody lays out the body lines and EscapeText guards plain text, while HexColor supplies
 * the colours for font and rule tags. Margins, border, shadow and wrapping width belong to the
 * shared tooltip object, so AddTool starts from SetDefaults before it adjusts them.
 */
#include "widgets/tooltip/XSuperTooltip.h"

#include <cwctype>

namespace {

// "#RRGGBB" of a colour, each channel scaled by 195 / 255 when asked.
CString HexColor(COLORREF color, bool scaled)
{
    int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    if (scaled) {
        // MulDiv rounds to the nearest integer. The default end colour 0xE0D4D4 holds blue in its
        // high byte, so red and green 212 become 162, blue 224 becomes 171, and the result is
        // "#A2A2AB".
        r = MulDiv(r, 195, 255);
        g = MulDiv(g, 195, 255);
        b = MulDiv(b, 195, 255);
    }
    CString text;
    text.Format(L"#%02X%02X%02X", r, g, b);
    return text;
}

}  // namespace

BOOL CXSuperTooltip::Create(CWnd* parent, BOOL balloon)
{
    if (!CPPToolTip::Create(parent, balloon))
        return FALSE;
    SetDefaults();
    return TRUE;
}

void CXSuperTooltip::SetDefaults()
{
    SetSize(SIZE_MARGIN_CX, 6);
    SetSize(SIZE_MARGIN_CY, 4);
    SetSize(SIZE_ROUNDED_CX, 2);
    SetSize(SIZE_ROUNDED_CY, 2);
    SetSize(SIZE_ANCHOR_WIDTH, 0);
    SetSize(SIZE_ANCHOR_HEIGHT, 0);
    SetBorder(RGB(0x76, 0x76, 0x76), 1, 1);
    SetTooltipShadow(5, 5, 20, TRUE, 3, 3);
    SetNotify(TRUE);
    SetBackgroundColor(0x0000FF);
    m_drawer.SetMaxWidth(212);
    SetDelayTime(TTDT_AUTOPOP, 60000);
    BOOL fades = FALSE;
    // The value is 80 only if the query succeeds and reports fading on; a failed query counts as
    // no fading.
    SetDelayTime(5, SystemParametersInfoW(SPI_GETTOOLTIPFADE, 0, &fades, 0) && fades ? 80 : 0);
}

CString CXSuperTooltip::EscapeText(const CString& text)
{
    // Escape a text once only: "a<b" becomes "a<<b", and a second pass would double both signs
    // again.
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c == L'<')
            out += L"<<";  // the markup's own literal "<"
        else if (c == L'&')
            out += L"&<>";  // an empty tag: no entity can start here
        else
            out += c;
    }
    return out;
}

CString CXSuperTooltip::BuildCardBody(const SuperTooltipInfo& info)
{
    const CString& body = info.m_body;
    const int n = body.GetLength();
    const bool indented = !info.m_header.IsEmpty() && info.m_bodyImage == 0;
    CString out;
    int pos = 0;
    while (pos < n) {
        // The next line, without its line feed and the white space around it.
        int end = body.Find(L'\n', pos);
        // Counts the line feed too, so the next search starts after it; a line feed at the very
        // end adds no extra line.
        const int used = (end < 0 ? n : end + 1) - pos;
        if (used == 0)
            break;
        CString line = body.Mid(pos, (end < 0 ? n : end) - pos);
        line.Trim();
        // A later line gets one break here and a second one below if it has text. Without a
        // header, "a\n\nb" gives "a", three breaks, then "b".
        if (pos > 0)
            out += L"\r\n";
        if (!line.IsEmpty()) {
            if (indented) {
                if (pos > 0 || !info.m_headerRule)
                    out += L"<indent>";
                out += L"\r\n";
            } else if (pos > 0) {
                out += L"\r\n";
            }
            out += EscapeText(line);
            // This condition must match the one that opened the tag, or the indent tags no longer
            // pair up. Under a header rule the first line stays unindented.
            if (indented && (pos > 0 || !info.m_headerRule))
                out += L"</indent>";
        }
        pos += used;
    }
    return out;
}

CString CXSuperTooltip::AddTool(const SuperTooltipInfo& info)
{
    SetDefaults();
    const int width = info.m_width != 0 ? info.m_width : 212;
    m_drawer.SetMaxWidth(width);
    HWND window = FwHwndOf(info.m_window);
    if (!window || !::IsWindow(window))
        return CString();

    SuperTooltipInfo card = info;
    // A "\r\n" pair becomes a space and a line feed; in the body, Trim then drops that space.
    card.m_header.Replace(L'\r', L' ');
    card.m_body.Replace(L'\r', L' ');
    card.m_footer.Replace(L'\r', L' ');

    ToolTipInfo tool;
    if (m_mode == 1) {
        // A plain tip: the header alone.
        if (card.m_header.IsEmpty())
            return CString();
        SetBackgroundColor(GetSysColor(COLOR_INFOBK));
        m_childWindowMode = TRUE;
        SetSize(SIZE_MARGIN_CX, 4);
        SetSize(SIZE_MARGIN_CY, 2);
        SetSize(SIZE_ROUNDED_CX, 0);
        SetSize(SIZE_ROUNDED_CY, 0);
        SetSize(SIZE_ANCHOR_MARGIN, 40);
        SetSize(SIZE_ANCHOR_HEIGHT, 8);
        SetTooltipShadow(0, 0, 50, TRUE, 7, 7);
        SetBorder(RGB(0, 0, 0), 1, 1);
        tool.m_underControl = FALSE;
        tool.m_direction = 33;
        // Fixed for plain tips; the record's own m_behaviour is read only for cards.
        tool.m_behaviour = TIP_SHOW_AGAIN | TIP_STAY_IN_TOOL | TIP_STAY_OVER_TIP | TIP_NO_AUTO_HIDE;
        tool.m_mask = TIP_MASK_DIRECTION | TIP_MASK_BEHAVIOUR;
        tool.m_id = card.m_id;
        tool.m_maxWidth = width;
        tool.m_text = EscapeText(card.m_header);
        CPPToolTip::AddTool(info.m_window, tool);
        return tool.m_text;
    }
    // Tested before any trimming, so a body of spaces alone still registers a card.
    if (card.m_body.IsEmpty())
        return CString();

    tool.m_underControl = TRUE;
    tool.m_beginColor = card.m_beginColor;
    tool.m_midColor = card.m_midColor;
    tool.m_endColor = card.m_endColor;
    tool.m_helpKey = card.m_helpKey;
    tool.m_helpValue = card.m_helpValue;
    tool.m_behaviour = card.m_behaviour;
    tool.m_id = card.m_id;
    tool.m_direction = 32;
    tool.m_effect = CPPDrawManager::EFFECT_HSHADE;
    tool.m_mask = TIP_MASK_EFFECT | TIP_MASK_COLORS | TIP_MASK_DIRECTION | TIP_MASK_BEHAVIOUR;
    tool.m_maxWidth = width;

    const CString font = L"<font color=" + HexColor(card.m_textColor, false) + L">";
    CString html = font;
    if (!card.m_header.IsEmpty()) {
        html += L"<b>" + EscapeText(card.m_header) + L"</b>";
        // The rule is a darker tone of the shade's first colour: default white, 255 per channel,
        // gives "#C3C3C3".
        html += card.m_headerRule ? L"<br><hr color=" + HexColor(card.m_beginColor, true) + L">" : CString(L"\r\n");
    }
    if (card.m_bodyImage != 0) {
        // The default 212 grows to 312, which holds the fixed cells of 98 and 190. Those cells do
        // not follow m_width, and the drawer needs the same new limit as the tool.
        tool.m_maxWidth = width + 100;
        m_drawer.SetMaxWidth(tool.m_maxWidth);
        CString image;
        image.Format(L"<bmp idres=%u>", card.m_bodyImage);
        html += L"<br><table><tr><td width=98>" + image + L"</td><td width=190>";
    }
    html += BuildCardBody(card) + L"</font>";
    if (card.m_bodyImage != 0)
        html += L"</td></tr></table>";
    if (!card.m_footer.IsEmpty()) {
        html += card.m_footerRule ? L"<br><hr color=" + HexColor(card.m_endColor, true) + L">" : CString(L"\r\n");
        if (card.m_footerImage != 0) {
            CString cell;
            // Format turns each "%%" into a single percent sign, so the tag reads "width=100%".
            cell.Format(L"<td width=20><ilst idres=%u mask cx=16 cy=16 width=100%% height=100%%></td><br>\r\n",
                        card.m_footerImage);
            html += L"\r\n<table>\r\n<tr>\r\n" + cell + L"<td><b>" + font + card.m_footer + L"</b></td></font>" +
                    L"</tr></table>";
        } else {
            html += L"\r\n<b>" + card.m_footer + L"</b>\r\n";
        }
    } else if (card.m_bodyImage != 0) {
        html += L"\r\n";
    }
    tool.m_text = html;
    CPPToolTip::AddTool(info.m_window, tool);
    return html;
}
