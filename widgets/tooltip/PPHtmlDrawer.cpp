// The drawer's vocabulary: tags, entities, colour names, lengths, the style
// sheet, the style stack and fonts.
#include "widgets/tooltip/PPHtmlDrawer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cwchar>
#include <cwctype>

namespace {

// Names are written in lower case because the lookups lower the text they are given before
// searching. Two names may share a colour, as aqua and cyan do.
struct NamedColor {
    const wchar_t* name;
    COLORREF color;
};

// The colour keywords of the web's colour table, written with "gray" (only
// "lightgrey" keeps the other spelling).
const NamedColor kNamedColors[] = {
    {L"aqua", RGB(0x00, 0xFF, 0xFF)},
    {L"black", RGB(0x00, 0x00, 0x00)},
    {L"blue", RGB(0x00, 0x00, 0xFF)},
    {L"brown", RGB(0xA5, 0x2A, 0x2A)},
    {L"cyan", RGB(0x00, 0xFF, 0xFF)},
    {L"gold", RGB(0xFF, 0xD7, 0x00)},
    {L"gray", RGB(0x80, 0x80, 0x80)},
    {L"green", RGB(0x00, 0x80, 0x00)},
    {L"magenta", RGB(0xFF, 0x00, 0xFF)},
    {L"maroon", RGB(0x80, 0x00, 0x00)},
    {L"navy", RGB(0x00, 0x00, 0x80)},
    {L"olive", RGB(0x80, 0x80, 0x00)},
    {L"orange", RGB(0xFF, 0xA5, 0x00)},
    {L"pink", RGB(0xFF, 0xC0, 0xCB)},
    {L"purple", RGB(0x80, 0x00, 0x80)},
    {L"red", RGB(0xFF, 0x00, 0x00)},
    {L"silver", RGB(0xC0, 0xC0, 0xC0)},
    {L"snow", RGB(0xFF, 0xFA, 0xFA)},
    {L"violet", RGB(0xEE, 0x82, 0xEE)},
    {L"white", RGB(0xFF, 0xFF, 0xFF)},
    {L"yellow", RGB(0xFF, 0xFF, 0x00)},
    {L"aliceblue", RGB(0xF0, 0xF8, 0xFF)},
    {L"antiquewhite", RGB(0xFA, 0xEB, 0xD7)},
    {L"aquamarine", RGB(0x7F, 0xFF, 0xD4)},
    {L"azure", RGB(0xF0, 0xFF, 0xFF)},
    {L"beige", RGB(0xF5, 0xF5, 0xDC)},
    {L"bisque", RGB(0xFF, 0xE4, 0xC4)},
    {L"blanchedalmond", RGB(0xFF, 0xEB, 0xCD)},
    {L"blueviolet", RGB(0x8A, 0x2B, 0xE2)},
    {L"burlywood", RGB(0xDE, 0xB8, 0x87)},
    {L"cadetblue", RGB(0x5F, 0x9E, 0xA0)},
    {L"chartreuse", RGB(0x7F, 0xFF, 0x00)},
    {L"chocolate", RGB(0xD2, 0x69, 0x1E)},
    {L"coral", RGB(0xFF, 0x7F, 0x50)},
    {L"cornflowerblue", RGB(0x64, 0x95, 0xED)},
    {L"cornsilk", RGB(0xFF, 0xF8, 0xDC)},
    {L"crimson", RGB(0xDC, 0x14, 0x3C)},
    {L"darkblue", RGB(0x00, 0x00, 0x8B)},
    {L"darkcyan", RGB(0x00, 0x8B, 0x8B)},
    {L"darkgoldenrod", RGB(0xB8, 0x86, 0x0B)},
    {L"darkgray", RGB(0xA9, 0xA9, 0xA9)},
    {L"darkgreen", RGB(0x00, 0x64, 0x00)},
    {L"darkkhaki", RGB(0xBD, 0xB7, 0x6B)},
    {L"darkmagenta", RGB(0x8B, 0x00, 0x8B)},
    {L"darkolivegreen", RGB(0x55, 0x6B, 0x2F)},
    {L"darkorange", RGB(0xFF, 0x8C, 0x00)},
    {L"darkorchid", RGB(0x99, 0x32, 0xCC)},
    {L"darkred", RGB(0x8B, 0x00, 0x00)},
    {L"darksalmon", RGB(0xE9, 0x96, 0x7A)},
    {L"darkseagreen", RGB(0x8F, 0xBC, 0x8F)},
    {L"darkslateblue", RGB(0x48, 0x3D, 0x8B)},
    {L"darkslategray", RGB(0x2F, 0x4F, 0x4F)},
    {L"darkturquoise", RGB(0x00, 0xCE, 0xD1)},
    {L"darkviolet", RGB(0x94, 0x00, 0xD3)},
    {L"deeppink", RGB(0xFF, 0x14, 0x93)},
    {L"deepskyblue", RGB(0x00, 0xBF, 0xFF)},
    {L"dimgray", RGB(0x69, 0x69, 0x69)},
    {L"dodgerblue", RGB(0x1E, 0x90, 0xFF)},
    {L"firebrick", RGB(0xB2, 0x22, 0x22)},
    {L"floralwhite", RGB(0xFF, 0xFA, 0xF0)},
    {L"forestgreen", RGB(0x22, 0x8B, 0x22)},
    {L"fuchsia", RGB(0xFF, 0x00, 0xFF)},
    {L"gainsboro", RGB(0xDC, 0xDC, 0xDC)},
    {L"ghostwhite", RGB(0xF8, 0xF8, 0xFF)},
    {L"goldenrod", RGB(0xDA, 0xA5, 0x20)},
    {L"greenyellow", RGB(0xAD, 0xFF, 0x2F)},
    {L"honeydew", RGB(0xF0, 0xFF, 0xF0)},
    {L"hotpink", RGB(0xFF, 0x69, 0xB4)},
    {L"indianred", RGB(0xCD, 0x5C, 0x5C)},
    {L"indigo", RGB(0x4B, 0x00, 0x82)},
    {L"ivory", RGB(0xFF, 0xFF, 0xF0)},
    {L"khaki", RGB(0xF0, 0xE6, 0x8C)},
    {L"lavender", RGB(0xE6, 0xE6, 0xFA)},
    {L"lavenderblush", RGB(0xFF, 0xF0, 0xF5)},
    {L"lawngreen", RGB(0x7C, 0xFC, 0x00)},
    {L"lemonchiffon", RGB(0xFF, 0xFA, 0xCD)},
    {L"lightblue", RGB(0xAD, 0xD8, 0xE6)},
    {L"lightcoral", RGB(0xF0, 0x80, 0x80)},
    {L"lightcyan", RGB(0xE0, 0xFF, 0xFF)},
    {L"lightgoldenrodyellow", RGB(0xFA, 0xFA, 0xD2)},
    {L"lightgreen", RGB(0x90, 0xEE, 0x90)},
    {L"lightgrey", RGB(0xD3, 0xD3, 0xD3)},
    {L"lightpink", RGB(0xFF, 0xB6, 0xC1)},
    {L"lightsalmon", RGB(0xFF, 0xA0, 0x7A)},
    {L"lightseagreen", RGB(0x20, 0xB2, 0xAA)},
    {L"lightskyblue", RGB(0x87, 0xCE, 0xFA)},
    {L"lightslategray", RGB(0x77, 0x88, 0x99)},
    {L"lightsteelblue", RGB(0xB0, 0xC4, 0xDE)},
    {L"lightyellow", RGB(0xFF, 0xFF, 0xE0)},
    {L"lime", RGB(0x00, 0xFF, 0x00)},
    {L"limegreen", RGB(0x32, 0xCD, 0x32)},
    {L"linen", RGB(0xFA, 0xF0, 0xE6)},
    {L"mediumaquamarine", RGB(0x66, 0xCD, 0xAA)},
    {L"mediumblue", RGB(0x00, 0x00, 0xCD)},
    {L"mediumorchid", RGB(0xBA, 0x55, 0xD3)},
    {L"mediumpurple", RGB(0x93, 0x70, 0xDB)},
    {L"mediumseagreen", RGB(0x3C, 0xB3, 0x71)},
    {L"mediumslateblue", RGB(0x7B, 0x68, 0xEE)},
    {L"mediumspringgreen", RGB(0x00, 0xFA, 0x9A)},
    {L"mediumturquoise", RGB(0x48, 0xD1, 0xCC)},
    {L"mediumvioletred", RGB(0xC7, 0x15, 0x85)},
    {L"midnightblue", RGB(0x19, 0x19, 0x70)},
    {L"mintcream", RGB(0xF5, 0xFF, 0xFA)},
    {L"mistyrose", RGB(0xFF, 0xE4, 0xE1)},
    {L"moccasin", RGB(0xFF, 0xE4, 0xB5)},
    {L"navajowhite", RGB(0xFF, 0xDE, 0xAD)},
    {L"oldlace", RGB(0xFD, 0xF5, 0xE6)},
    {L"olivedrab", RGB(0x6B, 0x8E, 0x23)},
    {L"orangered", RGB(0xFF, 0x45, 0x00)},
    {L"orchid", RGB(0xDA, 0x70, 0xD6)},
    {L"palegoldenrod", RGB(0xEE, 0xE8, 0xAA)},
    {L"palegreen", RGB(0x98, 0xFB, 0x98)},
    {L"paleturquoise", RGB(0xAF, 0xEE, 0xEE)},
    {L"palevioletred", RGB(0xDB, 0x70, 0x93)},
    {L"papayawhip", RGB(0xFF, 0xEF, 0xD5)},
    {L"peachpuff", RGB(0xFF, 0xDA, 0xB9)},
    {L"peru", RGB(0xCD, 0x85, 0x3F)},
    {L"plum", RGB(0xDD, 0xA0, 0xDD)},
    {L"powderblue", RGB(0xB0, 0xE0, 0xE6)},
    {L"rosybrown", RGB(0xBC, 0x8F, 0x8F)},
    {L"royalblue", RGB(0x41, 0x69, 0xE1)},
    {L"saddlebrown", RGB(0x8B, 0x45, 0x13)},
    {L"salmon", RGB(0xFA, 0x80, 0x72)},
    {L"sandybrown", RGB(0xF4, 0xA4, 0x60)},
    {L"seagreen", RGB(0x2E, 0x8B, 0x57)},
    {L"seashell", RGB(0xFF, 0xF5, 0xEE)},
    {L"sienna", RGB(0xA0, 0x52, 0x2D)},
    {L"skyblue", RGB(0x87, 0xCE, 0xEB)},
    {L"slateblue", RGB(0x6A, 0x5A, 0xCD)},
    {L"slategray", RGB(0x70, 0x80, 0x90)},
    {L"springgreen", RGB(0x00, 0xFF, 0x7F)},
    {L"steelblue", RGB(0x46, 0x82, 0xB4)},
    {L"tan", RGB(0xD2, 0xB4, 0x8C)},
    {L"teal", RGB(0x00, 0x80, 0x80)},
    {L"thistle", RGB(0xD8, 0xBF, 0xD8)},
    {L"tomato", RGB(0xFF, 0x63, 0x47)},
    {L"turquoise", RGB(0x40, 0xE0, 0xD0)},
    {L"wheat", RGB(0xF5, 0xDE, 0xB3)},
    {L"whitesmoke", RGB(0xF5, 0xF5, 0xF5)},
    {L"yellowgreen", RGB(0x9A, 0xCD, 0x32)},
};

// Pairs a name with the index handed to GetSysColor. The constructor loads these rows after the
// plain names into the same map, so a name present in both tables would end up with the system
// colour.
struct SystemColorName {
    const wchar_t* name;
    int index;
};

// Names of the system colours, read when the drawer is made.
const SystemColorName kSystemColors[] = {
    {L"activeborder", COLOR_ACTIVEBORDER},
    {L"activecaption", COLOR_ACTIVECAPTION},
    {L"appworkspace", COLOR_APPWORKSPACE},
    {L"background", COLOR_BACKGROUND},
    {L"buttonface", COLOR_BTNFACE},
    {L"buttonhighlight", COLOR_BTNHIGHLIGHT},
    {L"buttonshadow", COLOR_BTNSHADOW},
    {L"buttontext", COLOR_BTNTEXT},
    {L"captiontext", COLOR_CAPTIONTEXT},
    {L"graytext", COLOR_GRAYTEXT},
    {L"highlight", COLOR_HIGHLIGHT},
    {L"highlighttext", COLOR_HIGHLIGHTTEXT},
    {L"inactiveborder", COLOR_INACTIVEBORDER},
    {L"scrollbar", COLOR_SCROLLBAR},
    {L"inactivecaption", COLOR_INACTIVECAPTION},
    {L"inactivecaptiontext", COLOR_INACTIVECAPTIONTEXT},
    {L"infobackground", COLOR_INFOBK},
    {L"infotext", COLOR_INFOTEXT},
    {L"menu", COLOR_MENU},
    {L"menutext", COLOR_MENUTEXT},
    {L"windowframe", COLOR_WINDOWFRAME},
    {L"threeddarkshadow", COLOR_3DDKSHADOW},
    {L"threedface", COLOR_3DFACE},
    {L"threedhighlight", COLOR_3DHIGHLIGHT},
    {L"threedlightshadow", COLOR_3DLIGHT},
    {L"threedshadow", COLOR_3DSHADOW},
    {L"window", COLOR_WINDOW},
    {L"windowtext", COLOR_WINDOWTEXT},
};

// LoadDefaultStyleSheet joins these rules and passes them through the same parser as a caller's
// sheet. Percentages, as in h6 or sub, are taken of the font size in force when the rule is
// applied, so these rules depend on the surrounding text.
const wchar_t* const kDefaultStyleSheet[] = {
    L"body {font-size: 10pt; color:black; font-family:Verdana}",
    L"p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
    L"h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}",
    L"h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
    L"h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}",
    L"h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
    L"h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
    L"h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}",
    L"pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}",
    L"code {color:#990000; font-family:Arial}",
    L"a:hover {text-decoration:underline; color:blue}",
    L"sub {font-size:65%; vertical-align:bottom}",
    L"sup {font-size:65%; vertical-align:top}",
    L"big {font-size:125%}",
    L"small {font-size:75%}",
    L".cpp-comment {color:green; font-style:italic}",
};

// Scanners skip forward to such a character, which passes over blanks, semicolons, quotes and
// braces between words. The dot is included so that a class selector such as ".cpp-comment" keeps
// its first character.
bool IsWordStart(wchar_t c)
{
    return std::iswalnum(c) || c == L'.';
}

// Lengths are computed in long long and narrowed here, so a huge number in the markup ends at the
// int limit instead of wrapping.
int Saturate(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// An unsigned number whose base follows its prefix (0x hexadecimal, a leading
// 0 octal, else decimal), saturated to the int range.
int ReadNumberAnyBase(const wchar_t* text)
{
    // Base 0 lets wcstoull choose the base: "0x10" gives 16, "010" gives 8 and "10" gives 10. Text
    // without digits gives 0, and an overflow returns the largest value, which the next line cuts
    // to INT_MAX.
    wchar_t* end = nullptr;
    const unsigned long long v = std::wcstoull(text, &end, 0);
    return v > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

// Reads decimal digits up to the first other character, so "12pt" gives 12 and a text that starts
// with no digit gives 0. Unlike ReadNumberAnyBase, a leading zero has no special meaning: "010px"
// is 10 pixels.
int ReadLeadingDigits(const wchar_t* text)
{
    long long v = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        v = v * 10 + (*text - L'0');
        // Testing after each digit keeps v within the int range before the next multiplication, so
        // the long long itself cannot overflow however long the digit string is.
        if (v > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(v);
}

// Returns -1 for a character that is no hexadecimal digit, which lets ParseColorValue reject the
// whole colour.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CPPHtmlDrawer::CPPHtmlDrawer()
{
    // The third argument is the style name that PushOrPopStyle compares. Tags that share one close
    // each other: "i" and "em" both use "italic", so </em> can end a style opened by <i>.
    AddTag(L"b", TAG_BOLD, L"bold");
    AddTag(L"indent", TAG_INDENT, L"indent");
    AddTag(L"i", TAG_ITALIC, L"italic");
    AddTag(L"em", TAG_ITALIC, L"italic");
    AddTag(L"u", TAG_UNDERLINE, L"underline");
    AddTag(L"s", TAG_STRIKEOUT, L"strikeout");
    AddTag(L"strike", TAG_STRIKEOUT, L"strikeout");
    AddTag(L"font", TAG_FONT, L"font");
    AddTag(L"hr", TAG_HR, L"");
    AddTag(L"br", TAG_BR, L"");
    AddTag(L"t", TAG_TAB, L"");
    AddTag(L"left", TAG_LEFT, L"left");
    AddTag(L"center", TAG_CENTER, L"center");
    AddTag(L"right", TAG_RIGHT, L"right");
    AddTag(L"justify", TAG_JUSTIFY, L"justify");
    AddTag(L"baseline", TAG_BASELINE, L"baseline");
    AddTag(L"top", TAG_TOP, L"top");
    AddTag(L"vcenter", TAG_VCENTER, L"vcenter");
    AddTag(L"middle", TAG_VCENTER, L"vcenter");
    AddTag(L"bottom", TAG_BOTTOM, L"bottom");
    AddTag(L"bmp", TAG_BMP, L"");
    AddTag(L"icon", TAG_ICON, L"");
    AddTag(L"ilst", TAG_ILST, L"");
    AddTag(L"string", TAG_STRING, L"");
    // These tags use their own name as style name, so an h1 is closed by /h1 and not by another
    // heading.
    for (const wchar_t* name :
         {L"body", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"code", L"pre", L"big", L"small", L"sub", L"sup"})
        AddTag(name, TAG_STYLE, name);
    AddTag(L"span", TAG_SPAN, L"span");
    AddTag(L"a", TAG_LINK, L"link");

    // Keys contain the ampersand and the semicolon because ReplaceEntities does a plain text
    // replacement.
    AddEntity(L"&amp;", L"&");
    AddEntity(L"&bull;", L"\x2022");
    AddEntity(L"&copy;", L"\x00A9");
    AddEntity(L"&euro;", L"\x20AC");
    AddEntity(L"&gt;", L">");
    AddEntity(L"&iquest;", L"\x00BF");
    // The sign is doubled because the result is still markup: NextToken reads "<<" as one literal
    // "<". With a single one, the text after it would be taken for a tag.
    AddEntity(L"&lt;", L"<<");
    AddEntity(L"&nbsp;", L" ");
    AddEntity(L"&para;", L"\x00B6");
    AddEntity(L"&pound;", L"\x00A3");
    AddEntity(L"&quot;", L"\"");
    AddEntity(L"&reg;", L"\x00AE");
    AddEntity(L"&trade;", L"\x2122");

    for (const NamedColor& c : kNamedColors)
        AddColorName(c.name, c.color);
    for (const SystemColorName& c : kSystemColors)
        AddColorName(c.name, GetSysColor(c.index));

    LoadHandCursor();
    // Only the text of the rules is stored here. Colours and lengths in it are worked out when a
    // rule is applied, so this does not depend on m_disabledColor, which is set on the next line.
    LoadDefaultStyleSheet();
    // ParseColor and LookupColorName return this colour while m_enabled is off.
    m_disabledColor = GetSysColor(COLOR_BTNSHADOW);
}

CPPHtmlDrawer::~CPPHtmlDrawer()
{
    if (m_scratchDC) {
        // The font the scratch DC came with is put back first, so that m_font is no longer
        // selected there when it is deleted below. GDI does not delete a font that is still
        // selected into a DC.
        if (m_scratchOldFont)
            SelectObject(m_scratchDC, m_scratchOldFont);
        DeleteDC(m_scratchDC);
    }
    if (m_font)
        DeleteObject(m_font);
    if (m_handCursor)
        DestroyCursor(m_handCursor);
    SetImageList(nullptr);
    SetResourceModule(nullptr);
}

// Adding a name that is already there replaces its id and its style name.
void CPPHtmlDrawer::AddTag(LPCWSTR name, int id, LPCWSTR styleName)
{
    m_tags[name] = TagInfo{id, styleName};
}

// The replacement is inserted before the text is split into tags, so a "<" in it counts as markup
// unless it is doubled.
void CPPHtmlDrawer::AddEntity(LPCWSTR entity, LPCWSTR replacement)
{
    m_entities[entity] = replacement;
}

// The name is stored as given while both lookups lower their key, so a colour has to be registered
// in lower case to be found.
void CPPHtmlDrawer::AddColorName(LPCWSTR name, COLORREF color)
{
    m_colors[name] = color;
}

// ---------------------------------------------------------------------------
// Markup

CString CPPHtmlDrawer::ReplaceEntities(const CString& text) const
{
    CString out = text;
    // In the order of the entity text, so "&amp;" goes first: an escaped
    // ampersand followed by "lt;" ends up as a literal "<".
    for (const auto& entry : m_entities)
        out.Replace(entry.first, entry.second);
    // Carriage returns go first, so a CR LF pair leaves one line feed and yields one <br>.
    out.Remove(L'\r');
    // With m_newlineTags set, line feeds and tabs become ordinary tags that NextToken will report.
    // Otherwise they are removed with no space in their place, so "a", line feed, "b" becomes
    // "ab".
    if (m_newlineTags) {
        out.Replace(L"\n", L"<br>");
        out.Replace(L"\t", L"<t>");
    } else {
        out.Remove(L'\n');
        out.Remove(L'\t');
    }
    return out;
}

// Moves pos past the next piece of markup, giving the text before a tag in run and the inside of
// the tag, without brackets, in tag. For "a<b>c" the first call gives "a" and "b" with pos 4, the
// second "c" and an empty tag with pos 5. Callers start at 0 and repeat while pos is below the
// length.
void CPPHtmlDrawer::NextToken(const CString& text, int& pos, CString& run, CString& tag)
{
    run.Empty();
    tag.Empty();
    const wchar_t* s = text;
    const int n = text.GetLength();
    // A "<" with no ">" after it: remembered while one text is read from its
    // start, so a text full of unclosed tags is read in one sweep.
    if (pos == 0 || m_noCloseText != s || m_noCloseLength != n) {
        // Address and length identify the text being read. A start at 0 resets the memory as well,
        // because a new text of the same length can lie at the same address.
        m_noCloseText = s;
        m_noCloseLength = n;
        // INT_MAX means that no unclosed "<" is known yet, so the search for ">" below is tried
        // for each "<" found.
        m_noCloseFrom = INT_MAX;
    }
    // m_work adds up the effort spent: one for each call, plus the characters passed over below.
    ++m_work;
    while (pos < n) {
        const wchar_t* lt = std::wmemchr(s + pos, L'<', static_cast<size_t>(n - pos));
        const int at = lt ? static_cast<int>(lt - s) : n;
        m_work += at - pos;
        run += CString(s + pos, at - pos);
        if (!lt) {
            pos = n;
            return;
        }
        // A doubled "<", or one that is the last character, is literal text. The call returns with
        // an empty tag although text may remain: "a<<b" arrives as "a<" and then "b", so an empty
        // tag does not mean the end.
        if (at == n - 1 || s[at + 1] == L'<') {
            run += L'<';
            // For a "<" in last place at + 2 would lie one past the end, hence the limit.
            pos = std::min(at + 2, n);
            return;
        }
        // If one "<" has no ">" after it, no later "<" has one either, so the search is skipped
        // from that position on. Without this, each unclosed "<" would scan the whole rest of the
        // text again.
        const wchar_t* gt =
            at < m_noCloseFrom ? std::wmemchr(s + at + 1, L'>', static_cast<size_t>(n - at - 1)) : nullptr;
        if (!gt) {
            // No closing ">": the "<" is dropped and the rest read as text.
            m_noCloseFrom = std::min(m_noCloseFrom, at);
            // The loop goes on adding to the same run, so "a<b" without a closing bracket comes
            // back as the single run "ab".
            pos = at + 1;
            continue;
        }
        const int close = static_cast<int>(gt - s);
        m_work += close - at;
        tag = CString(s + at + 1, close - at - 1);
        pos = close + 1;
        return;
    }
}

// The name ends at the first blank or "=", and the "=" stays at the front of the attributes, where
// BareValue looks for it. "font color=red" splits into "font" and "color=red", and "indent=4" into
// "indent" and "=4".
void CPPHtmlDrawer::SplitTagName(const CString& tagText, CString& name, CString& attributes)
{
    const wchar_t* s = tagText;
    const int n = tagText.GetLength();
    int cut = 0;
    while (cut < n && s[cut] != L' ' && s[cut] != L'=')
        ++cut;
    name = CString(s, cut);
    int start = cut;
    while (start < n && s[start] == L' ')
        ++start;
    attributes = CString(s + start, n - start);
}

// Besides returning the id, this stores the style name in m_style.name, which PushOrPopStyle then
// saves or compares. It therefore has to run first for each tag, opening or closing.
int CPPHtmlDrawer::LookupTag(const CString& name, BOOL& closing, CString& styleName)
{
    closing = name.GetLength() > 0 && name[0] == L'/';
    const CString key = closing ? name.Mid(1) : name;
    const auto found = m_tags.find(key);
    if (found == m_tags.end()) {
        styleName.Empty();
        // An unknown tag clears the name, so the name of the previous tag cannot be matched by
        // mistake.
        m_style.name.Empty();
        return TAG_NONE;
    }
    styleName = found->second.styleName;
    m_style.name = styleName;
    return found->second.id;
}

// Calls visit for the pairs in the order they are written. A repeated attribute is reported each
// time, and one without a value comes with an empty text.
void CPPHtmlDrawer::ForEachAttribute(const CString& attributes,
                                     const std::function<void(const CString&, const CString&)>& visit)
{
    int pos = 0;
    CString name, value;
    while (NextAttribute(attributes, pos, name, value))
        visit(name, value);
}

// Reads one name and its optional value from pos on, and returns FALSE when no further word is
// found. For src="a b" border the calls give src with "a b", then border with an empty value, then
// FALSE.
BOOL CPPHtmlDrawer::NextAttribute(const CString& attributes, int& pos, CString& name, CString& value)
{
    const wchar_t* s = attributes;
    const int n = attributes.GetLength();
    name.Empty();
    value.Empty();
    while (pos < n && !IsWordStart(s[pos]))
        ++pos;
    if (pos >= n)
        return FALSE;
    const int start = pos;
    // The first character is a letter, digit or dot, so the name takes at least one character and
    // each successful call moves pos forward.
    while (pos < n && s[pos] != L' ' && s[pos] != L'=')
        ++pos;
    name = CString(s + start, pos - start);
    while (pos < n && s[pos] == L' ')
        ++pos;
    // An attribute without "=" is complete here, and pos already stands at the next word for the
    // following call.
    if (pos >= n || s[pos] != L'=')
        return TRUE;
    while (pos < n && (s[pos] == L' ' || s[pos] == L'='))
        ++pos;
    // Either kind of quote opens a value that may contain blanks and the other kind. If the
    // closing quote is missing, the value runs to the end of the text.
    if (pos < n && (s[pos] == L'"' || s[pos] == L'\'')) {
        const wchar_t quote = s[pos++];
        const int from = pos;
        while (pos < n && s[pos] != quote)
            ++pos;
        value = CString(s + from, pos - from);
        if (pos < n)
            ++pos;
        return TRUE;
    }
    const int from = pos;
    while (pos < n && s[pos] != L' ')
        ++pos;
    value = CString(s + from, pos - from);
    return TRUE;
}

// Gives the value written directly after the tag name: SplitTagName leaves "=4" for a tag such as
// "t=4", and this returns "4". Attributes that do not start with "=" give an empty text.
CString CPPHtmlDrawer::BareValue(const CString& attributes)
{
    if (attributes.GetLength() == 0 || attributes[0] != L'=')
        return CString();
    CString value = attributes.Mid(1);
    value.Trim();
    return value;
}

// An opening tag saves the current style, so it must be called after LookupTag and before the tag
// changes m_style. A closing tag restores the saved style when the names agree, and the result
// tells whether a style was saved or restored.
BOOL CPPHtmlDrawer::PushOrPopStyle(BOOL closing)
{
    if (!closing) {
        m_styleStack.push_back(m_style);
        return TRUE;
    }
    BOOL restored = FALSE;
    // Only the top of the stack is compared. In "<b><i>x</b>" the top is "italic", so </b> changes
    // nothing and returns FALSE, and a following </i> still finds its match.
    if (!m_styleStack.empty() && m_styleStack.back().name == m_style.name) {
        m_style = m_styleStack.back();
        m_styleStack.pop_back();
        restored = TRUE;
    }
    // The restored copy carries the name of the tag just closed, so the name is cleared whether or
    // not there was a match.
    m_style.name.Empty();
    return restored;
}

// ---------------------------------------------------------------------------
// Style sheet

void CPPHtmlDrawer::LoadDefaultStyleSheet()
{
    CString sheet;
    for (const wchar_t* rule : kDefaultStyleSheet) {
        sheet += rule;
        sheet += L"\r\n";
    }
    // The text is not null, so SetStyleSheet parses it and does not come back here.
    SetStyleSheet(sheet);
}

// Replaces all rules. Null brings back the default sheet, while an empty text leaves no rules at
// all.
void CPPHtmlDrawer::SetStyleSheet(LPCWSTR text)
{
    m_styleRules.clear();
    if (!text) {
        LoadDefaultStyleSheet();
        return;
    }
    m_styleSheetText = text;
    const wchar_t* s = m_styleSheetText;
    const int n = m_styleSheetText.GetLength();
    int pos = 0;
    while (pos < n) {
        while (pos < n && !IsWordStart(s[pos]))
            ++pos;
        if (pos >= n)
            break;
        const int start = pos;
        // The selector is the first word before the brace, so "a:hover" keeps its colon. Further
        // words up to the "{" are skipped.
        while (pos < n && s[pos] != L' ' && s[pos] != L'{')
            ++pos;
        const CString selector(s + start, pos - start);
        // A rule without its "{" or "}" ends the parsing, and the rules read before it stay in
        // force.
        const wchar_t* open = std::wmemchr(s + pos, L'{', static_cast<size_t>(n - pos));
        if (!open)
            break;
        const int bodyStart = static_cast<int>(open - s) + 1;
        const wchar_t* close = std::wmemchr(s + bodyStart, L'}', static_cast<size_t>(n - bodyStart));
        if (!close)
            break;
        const int bodyEnd = static_cast<int>(close - s);
        const CString body(s + bodyStart, bodyEnd - bodyStart);
        // A rule with an empty body is not stored, so it does not displace an earlier rule for the
        // same selector.
        if (!selector.IsEmpty() && !body.IsEmpty())
            SetStyleRule(selector, body);
        pos = bodyEnd + 1;
    }
}

// There is one text per selector, and a later rule replaces the earlier one as a whole without
// merging declarations. The declarations are kept as written and are parsed by ApplyStyleRule.
void CPPHtmlDrawer::SetStyleRule(LPCWSTR selector, LPCWSTR declarations)
{
    CString key(selector);
    key.MakeLower();
    m_styleRules[key] = declarations;
}

// An unknown name gives an empty text, which ParseDeclarations treats as nothing to do.
CString CPPHtmlDrawer::GetStyleRule(LPCWSTR name) const
{
    CString key(name);
    key.MakeLower();
    const auto found = m_styleRules.find(key);
    return found == m_styleRules.end() ? CString() : found->second;
}

// The rule is parsed again at each use, so percentages refer to the style passed in and colours
// follow the present state of m_enabled.
void CPPHtmlDrawer::ApplyStyleRule(LPCWSTR name, HtmlStyle& style)
{
    ParseDeclarations(GetStyleRule(name), style);
}

// Reads "property: value" pairs and changes the matching fields of style, leaving the others as
// they were. Unknown properties are ignored, and a later declaration overrides an earlier one.
void CPPHtmlDrawer::ParseDeclarations(LPCWSTR text, HtmlStyle& style)
{
    // The whole text is lowered because property names and keywords are compared with lower-case
    // words. Font names are lowered too, which does no harm as GDI ignores their case.
    CString lowered(text);
    lowered.MakeLower();
    const wchar_t* s = lowered;
    const int n = lowered.GetLength();
    int pos = 0;
    while (pos < n) {
        while (pos < n && !IsWordStart(s[pos]))
            ++pos;
        if (pos >= n)
            break;
        const int start = pos;
        while (pos < n && s[pos] != L' ' && s[pos] != L':')
            ++pos;
        const CString property(s + start, pos - start);
        CString value;
        while (pos < n && s[pos] == L' ')
            ++pos;
        // Without a colon the value stays empty and the property is still handled below: a font
        // size then keeps its value, while an alignment takes the first word of its list.
        if (pos < n && s[pos] == L':') {
            ++pos;
            while (pos < n && s[pos] == L' ')
                ++pos;
            if (pos < n && s[pos] == L'"') {
                const int from = ++pos;
                while (pos < n && s[pos] != L'"')
                    ++pos;
                value = CString(s + from, pos - from);
                if (pos < n)
                    ++pos;
            } else {
                const int from = pos;
                // An unquoted value runs to the semicolon, so it may contain blanks, as a font
                // name or a list of decorations does.
                while (pos < n && s[pos] != L';')
                    ++pos;
                value = CString(s + from, pos - from);
            }
        }

        if (property == L"font-size") {
            // The present size is the base for percentages: "125%" turns 16 into 20 and -12 into
            // -15. The limit works in both directions because a negative height is valid for a GDI
            // font.
            style.fontSize = std::clamp(ParseLength(value, style.fontSize, TRUE), -kMaxFontSize, kMaxFontSize);
        } else if (property == L"font-family") {
            if (!value.IsEmpty())
                style.fontFace = value;
        } else if (property == L"font-style") {
            style.italic = ParseFontStyle(value, style.italic);
        } else if (property == L"font-weight") {
            style.fontWeight = ParseFontWeight(value, style.fontWeight);
        } else if (property == L"text-align") {
            style.hAlign = ParseTextAlign(value, style.hAlign);
        } else if (property == L"text-transform") {
            style.textTransform = ParseTextTransform(value, style.textTransform);
        } else if (property == L"color") {
            style.textColor = ParseColor(value, style.textColor);
        } else if (property == L"background-color") {
            // A disabled drawer takes the transparent branch whatever colour is named, so no text
            // background is filled. bkColor keeps its former value in that case.
            if (value.IsEmpty() || value == L"transparent" || !m_enabled) {
                style.bkMode = TRANSPARENT;
            } else {
                style.bkMode = OPAQUE;
                style.bkColor = ParseColor(value, style.bkColor);
            }
        } else if (property == L"text-decoration") {
            ParseTextDecoration(value, style);
        } else if (property == L"vertical-align") {
            style.vAlign = ParseVerticalAlign(value, style.vAlign);
        } else if (property == L"border-color") {
            // One declaration sets both edge colours, and a value that cannot be read gives both
            // the present light colour.
            style.borderLightColor = style.borderDarkColor = ParseColor(value, style.borderLightColor);
        } else if (property == L"border-width" || property == L"size") {
            SetBorderWidth(style, ParseBorderWidth(value, style.borderWidth));
        } else if (property == L"border-style") {
            SetBorderStyle(style, ParseBorderStyle(value, style.borderStyle));
        } else if (property == L"margin") {
            // A percentage is taken of the present margin, not of the available width. Limiting
            // the result from below keeps negative margins out of the layout.
            style.cssMargin = std::clamp(ParseLength(value, style.cssMargin, FALSE), 0, kMaxExtent);
        } else if (property == L"padding") {
            style.cssPadding = std::clamp(ParseLength(value, style.cssPadding, FALSE), 0, kMaxExtent);
        }
    }
}

// Together with SetBorderStyle this keeps a rule: a style other than 0 has a width of at least 1.
// Going to width 0 forgets the style, so a dashed border set to 0 and then to 2 comes back solid.
void CPPHtmlDrawer::SetBorderWidth(HtmlStyle& style, int width)
{
    // No width is no border; a width makes a border that had no style solid.
    style.borderWidth = std::clamp(width, 0, kMaxBorder);
    if (style.borderWidth == 0)
        style.borderStyle = 0;
    else if (style.borderStyle == 0)
        style.borderStyle = 1;
}

// Setting style 0 leaves the width alone, so "border-width:3; border-style:none" keeps 3 but has
// no style. "border-style:dashed" on a style without a border gives a dashed border one pixel
// wide.
void CPPHtmlDrawer::SetBorderStyle(HtmlStyle& style, int borderStyle)
{
    // A style without a width gets one pixel.
    style.borderStyle = borderStyle;
    if (style.borderStyle != 0 && style.borderWidth == 0)
        style.borderWidth = 1;
}

// Starts from a fresh HtmlStyle and takes the font of the system's status bars. If the system call
// fails, the values of HtmlStyle stand.
void CPPHtmlDrawer::SetDefaultStyle(HtmlStyle& style) const
{
    style = HtmlStyle();
    // The structure as it was before the padded border width was added: the
    // system accepts both sizes.
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        const LOGFONTW& font = metrics.lfStatusFont;
        style.fontSize = font.lfHeight;
        style.fontWeight = font.lfWeight;
        style.italic = font.lfItalic ? 1 : 0;
        style.underline = font.lfUnderline ? 1 : 0;
        style.strikeout = font.lfStrikeOut ? 1 : 0;
        style.fontFace = font.lfFaceName;
        // The size moves one unit away from zero, so this font grows whichever sign the height
        // has: -12 becomes -13 and 12 becomes 13.
        if (style.fontFace == L"Segoe UI")
            style.fontSize += style.fontSize < 0 ? -1 : 1;
    }
}

// ---------------------------------------------------------------------------
// Values

COLORREF CPPHtmlDrawer::ParseColor(const CString& value, COLORREF defaultColor) const
{
    // When disabled, a non-empty value gives the disabled colour without being parsed, even if it
    // is no colour. An empty value still gives the default. ParseColorValue is the form that
    // ignores m_enabled.
    if (!m_enabled && !value.IsEmpty())
        return m_disabledColor;
    return ParseColorValue(value, defaultColor);
}

COLORREF CPPHtmlDrawer::ParseColorValue(const CString& value, COLORREF defaultColor) const
{
    const int n = value.GetLength();
    if (n == 0)
        return defaultColor;
    const wchar_t* s = value;
    if (s[0] == L'#') {
        // Exactly six digits are accepted, so the short form "#fff" gives the default colour.
        if (n != 7)
            return defaultColor;
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            const int hi = HexDigit(s[1 + 2 * i]), lo = HexDigit(s[2 + 2 * i]);
            if (hi < 0 || lo < 0)
                return defaultColor;
            // Each pair of digits makes one channel: "#ff9900" gives 255, 153 and 0, which RGB
            // packs into 0x000099FF.
            channel[i] = hi * 16 + lo;
        }
        return RGB(channel[0], channel[1], channel[2]);
    }
    // A plain number is taken as a COLORREF, with red in the low byte, so 0x0000FF is red whereas
    // "#0000FF" is blue. The mask drops the top byte, which is no part of the colour.
    if (s[0] >= L'0' && s[0] <= L'9') {
        wchar_t* end = nullptr;
        return static_cast<COLORREF>(std::wcstoull(s, &end, 0)) & 0x00FFFFFF;
    }
    CString key = value;
    key.MakeLower();
    const auto found = m_colors.find(key);
    return found == m_colors.end() ? defaultColor : found->second;
}

// Knows names only, not "#" or numeric forms. When disabled it gives the disabled colour even for
// an empty name, where ParseColor would return the default.
COLORREF CPPHtmlDrawer::LookupColorName(const CString& name, COLORREF defaultColor) const
{
    if (!m_enabled)
        return m_disabledColor;
    CString key = name;
    key.MakeLower();
    const auto found = m_colors.find(key);
    return found == m_colors.end() ? defaultColor : found->second;
}

// Converts a length to pixels, with an empty text giving the default. Percentages are tried first,
// then two-letter units, and what is left is read as a plain number. The units must be in lower
// case.
int CPPHtmlDrawer::ParseLength(const CString& value, int defaultValue, BOOL fontSize)
{
    int n = value.GetLength();
    if (n == 0)
        return defaultValue;
    const wchar_t* s = value;
    if (s[n - 1] == L'%') {
        // The percentage applies to the default value, for which callers pass the present setting.
        // MulDiv rounds to the nearest whole number, so 65% of 13, which is 8.45, gives 8.
        const int percent = static_cast<int>(std::clamp(std::wcstol(s, nullptr, 10), -100000L, 100000L));
        return MulDiv(defaultValue, percent, 100);
    }
    BOOL negative = FALSE;
    if (s[0] == L'+' || s[0] == L'-') {
        negative = s[0] == L'-';
        ++s;
        --n;
    }
    const long long number = ReadLeadingDigits(s);
    if (n >= 2) {
        const CString unit(s + n - 2, 2);
        if (unit == L"px")
            return Saturate(number);
        if (unit == L"ex")
            return Saturate(number * TextSize(L"x", 1).cy);
        // Uses the metrics read last, so "em" refers to the font selected by the latest ApplyFont
        // or SelectFirstFont.
        if (unit == L"em")
            return Saturate(number * m_textMetric.tmHeight);
        // The number times the pixels per inch, divided below by the units in an inch: 2.54 cm,
        // 25.4 mm, 72 points or 6 picas. At 96 pixels per inch "10pt" is 960 / 72, cut to 13.
        const long long t = number * GetDeviceCaps(WorkDC(), LOGPIXELSY);
        if (unit == L"in")
            return Saturate(t);
        if (unit == L"cm")
            return Saturate(static_cast<long long>(t / 2.54));
        if (unit == L"mm")
            return Saturate(static_cast<long long>(t / 25.4));
        if (unit == L"pt")
            return Saturate(t / 72);
        if (unit == L"pc")
            return Saturate(t / 6);
    }
    const int plain = ReadNumberAnyBase(s);
    // A bare 1 to 7 as a font size means a step of the HTML size scale, so "3" gives 12 while "13"
    // stays 13. For other lengths fontSize is FALSE and the number stands as it is.
    if (fontSize && plain >= 1 && plain <= 7) {
        static const int kSizes[7] = {8, 10, 12, 14, 18, 24, 36};
        return kSizes[plain - 1];
    }
    return negative ? -plain : plain;
}

namespace {

// The order of rows matters to KeywordValue: the first row is also the answer for an empty text.
// Words are compared as written, so the text has to be in lower case.
struct Keyword {
    const wchar_t* word;
    int value;
};

// The value of a listed word; an empty text is the first word, an unlisted
// one the default.
template <size_t N>
int KeywordValue(const CString& text, int defaultValue, const Keyword (&words)[N])
{
    if (text.IsEmpty())
        return words[0].value;
    for (const Keyword& k : words)
        if (text == k.word)
            return k.value;
    return defaultValue;
}

}  // namespace

// Oblique shares the value of italic because the style holds a mere on/off flag for slanted text.
int CPPHtmlDrawer::ParseFontStyle(const CString& value, int defaultValue)
{
    static const Keyword words[] = {{L"normal", 0}, {L"italic", 1}, {L"oblique", 1}};
    return KeywordValue(value, defaultValue, words);
}

// The second parameter is ignored, since a text outside the list is read as a number: "600" gives
// 600 and "5000" is limited to 1000. "bolder" and "lighter" are fixed weights and do not depend on
// the surrounding text.
int CPPHtmlDrawer::ParseFontWeight(const CString& value, int)
{
    static const Keyword words[] = {{L"normal", 400}, {L"bold", 700}, {L"bolder", 900}, {L"lighter", 100}};
    // -1 cannot be mistaken for a listed weight, so it marks a text that still has to be read as a
    // number.
    const int notListed = -1;
    const int weight = KeywordValue(value, notListed, words);
    // Any other text is a number; one that is none weighs 0.
    return weight != notListed ? weight : std::clamp(static_cast<int>(std::wcstol(value, nullptr, 10)), 0, 1000);
}

int CPPHtmlDrawer::ParseTextAlign(const CString& value, int defaultValue)
{
    static const Keyword words[] = {{L"left", 0}, {L"center", 1}, {L"right", 2}};
    return KeywordValue(value, defaultValue, words);
}

// The codes are 0 top, 1 middle, 2 bottom and 3 baseline. Baseline stands first so that an empty
// value selects it.
int CPPHtmlDrawer::ParseVerticalAlign(const CString& value, int defaultValue)
{
    static const Keyword words[] = {{L"baseline", 3}, {L"middle", 1}, {L"vcenter", 1}, {L"top", 0}, {L"bottom", 2}};
    return KeywordValue(value, defaultValue, words);
}

int CPPHtmlDrawer::ParseTextTransform(const CString& value, int defaultValue)
{
    static const Keyword words[] = {{L"none", 0}, {L"uppercase", 1}, {L"lowercase", 2}, {L"capitalize", 3}};
    return KeywordValue(value, defaultValue, words);
}

// The values are those of CPPDrawManager::LineStyle, where 2 is PEN_DASH, 3 is PEN_DOT and 6 is
// PEN_DOUBLE, so the two lists have to change together.
int CPPHtmlDrawer::ParseBorderStyle(const CString& value, int defaultValue)
{
    static const Keyword words[] = {{L"none", 0}, {L"solid", 1}, {L"dotted", 3}, {L"dashed", 2}, {L"double", 6}};
    return KeywordValue(value, defaultValue, words);
}

// "thin" and "thick" scale the present width: 4 becomes 3 or 5. Because of rounding a width of 1
// stays 1 for both, and 0 stays 0, which SetBorderWidth takes as no border.
int CPPHtmlDrawer::ParseBorderWidth(const CString& value, int defaultValue)
{
    if (value == L"thin")
        return MulDiv(defaultValue, 75, 100);
    if (value == L"thick")
        return MulDiv(defaultValue, 125, 100);
    if (value.IsEmpty() || value == L"medium")
        return defaultValue;
    return ParseLength(value, defaultValue, FALSE);
}

// Takes several words separated by blanks or commas and adds them to the flags already set:
// "underline line-through" turns on both. Clearing needs "none", which an empty value stands for.
void CPPHtmlDrawer::ParseTextDecoration(const CString& value, HtmlStyle& style)
{
    const CString text = value.IsEmpty() ? CString(L"none") : value;
    const wchar_t* s = text;
    const int n = text.GetLength();
    int pos = 0;
    while (pos < n) {
        while (pos < n && (s[pos] == L' ' || s[pos] == L','))
            ++pos;
        const int start = pos;
        while (pos < n && s[pos] != L' ' && s[pos] != L',')
            ++pos;
        // Separators at the end of the text leave an empty word here, which matches nothing, and
        // the loop ends.
        const CString word(s + start, pos - start);
        if (word == L"none")
            style.underline = style.strikeout = style.overline = 0;
        else if (word == L"underline")
            style.underline = 1;
        else if (word == L"line-through")
            style.strikeout = 1;
        else if (word == L"overline")
            style.overline = 1;
    }
}

// Reads one-letter switches. In "b-iu" the b turns bold on, the minus turns i off, and u is on
// again because a sign holds for one letter only.
void CPPHtmlDrawer::ParseFontFlags(const CString& value, HtmlStyle& style)
{
    int on = 1;
    for (int i = 0; i < value.GetLength(); ++i) {
        switch (value[i]) {
        case L'-': on = 0; continue;
        case L'+': on = 1; continue;
        case L'b': style.fontWeight = on ? 700 : 400; break;
        case L'i': style.italic = on; break;
        case L'u': style.underline = on; break;
        case L's': style.strikeout = on; break;
        case L'o': style.overline = on; break;
        // An unknown character skips the reset below, so a sign before it still applies to the
        // next known letter.
        default: continue;
        }
        on = 1;
    }
}

// ---------------------------------------------------------------------------
// Fonts

HDC CPPHtmlDrawer::WorkDC()
{
    // While a pass has set m_hdc, measuring uses that DC. Outside a pass a memory DC is made on
    // first use and kept until the destructor, so lengths and fonts can be worked out without a
    // target.
    if (m_hdc)
        return m_hdc;
    if (!m_scratchDC)
        m_scratchDC = CreateCompatibleDC(nullptr);
    return m_scratchDC;
}

SIZE CPPHtmlDrawer::TextSize(const wchar_t* text, int length)
{
    SIZE size = {0, 0};
    ++m_work;
    // An empty text has no width but still gets the height of the current font, so an empty line
    // does not collapse. This relies on m_textMetric being up to date.
    if (length > 0)
        GetTextExtentPoint32W(WorkDC(), text, length, &size);
    else
        size.cy = m_textMetric.tmHeight;
    return size;
}

namespace {

// The caller owns the returned font, which is NULL on failure. Overline has no field in LOGFONT
// and so is not part of the font.
HFONT CreateStyleFont(const HtmlStyle& style, BYTE charSet)
{
    LOGFONTW font = {};
    // The sign is passed on to GDI: a positive height is that of the character cell, a negative
    // one that of the characters without internal leading.
    font.lfHeight = style.fontSize;
    font.lfWeight = std::clamp(style.fontWeight, 0, 1000);
    font.lfItalic = style.italic ? TRUE : FALSE;
    font.lfUnderline = style.underline ? TRUE : FALSE;
    font.lfStrikeOut = style.strikeout ? TRUE : FALSE;
    font.lfCharSet = charSet;
    // The face name field has a fixed size, and _TRUNCATE cuts a longer name instead of treating
    // it as an error.
    wcsncpy_s(font.lfFaceName, style.fontFace, _TRUNCATE);
    return CreateFontIndirectW(&font);
}

}  // namespace

// Keeps a copy that replaces the font of the style from the next ApplyFont or SelectFirstFont on.
// Null switches it off. Text and background colours still come from m_style.
void CPPHtmlDrawer::SetOverrideFont(const LOGFONTW* font)
{
    m_useOverrideFont = font ? 1 : 0;
    m_overrideFont = font ? *font : LOGFONTW{};
}

// Brings the working DC into line with m_style and has to run after a change to its font or
// colours. If no font can be made, the one selected before stays in use and m_font is left alone.
void CPPHtmlDrawer::ApplyFont()
{
    const HDC dc = WorkDC();
    HFONT font = m_useOverrideFont ? CreateFontIndirectW(&m_overrideFont) : CreateStyleFont(m_style, ANSI_CHARSET);
    if (font) {
        const HGDIOBJ previous = SelectObject(dc, font);
        // Only the first font taken out of the scratch DC is its original one. Later calls get
        // back a font of this drawer, which must not be stored here.
        if (dc == m_scratchDC && !m_scratchOldFont)
            m_scratchOldFont = previous;
        // The new font is selected before the old one is deleted, since a font still selected in
        // the DC could not be freed.
        if (m_font)
            DeleteObject(m_font);
        m_font = font;
    }
    // Read again after each font change, because "em" lengths and the height of empty text depend
    // on it.
    GetTextMetricsW(dc, &m_textMetric);
    SetBkMode(dc, m_style.bkMode);
    SetTextColor(dc, m_style.textColor);
    SetBkColor(dc, m_style.bkColor);
}

// Begins a pass on m_hdc, which must be set already, and keeps the former font, mode and colours
// for RestorePassDC. The two calls belong together: a second start without a restore would
// overwrite the saved state.
void CPPHtmlDrawer::SelectFirstFont()
{
    HFONT font = m_useOverrideFont ? CreateFontIndirectW(&m_overrideFont) : CreateStyleFont(m_style, DEFAULT_CHARSET);
    // If the font cannot be made, the stock GUI font is selected so that the pass can go on.
    // m_font is then null, so the stock font is not taken for one the drawer has to delete.
    m_oldFont = SelectObject(m_hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    if (m_font)
        DeleteObject(m_font);
    m_font = font;
    m_oldBkMode = SetBkMode(m_hdc, m_style.bkMode);
    m_oldTextColor = SetTextColor(m_hdc, m_style.textColor);
    m_oldBkColor = SetBkColor(m_hdc, m_style.bkColor);
    GetTextMetricsW(m_hdc, &m_textMetric);
}

// Ends what SelectFirstFont began and needs the same m_hdc to be still set. The former font goes
// back in before m_font is deleted, so the font is free by then.
void CPPHtmlDrawer::RestorePassDC()
{
    SetBkMode(m_hdc, m_oldBkMode);
    SetBkColor(m_hdc, m_oldBkColor);
    SetTextColor(m_hdc, m_oldTextColor);
    if (m_oldFont)
        SelectObject(m_hdc, m_oldFont);
    m_oldFont = nullptr;
    // Tags left open at the end of the text leave entries on the stack, and clearing it keeps them
    // from being matched by closing tags in the next pass.
    m_styleStack.clear();
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
}
