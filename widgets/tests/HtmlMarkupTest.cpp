// The HTML drawer's vocabulary, without windows: tokens, tags, entities,
// colours, lengths, keywords, the style sheet and the style stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/tests/HtmlProbe.h"

namespace {

// Every token of a text as "run|tag;".
std::wstring Tokens(CPPHtmlDrawer& drawer, const CString& text)
{
    // Each token is the text up to a tag together with that tag; a token without a tag ends in
    // "|;". An empty text gives an empty string.
    std::wstring out;
    int pos = 0;
    // NextToken moves pos forward itself, and the loop ends only because each call consumes
    // something.
    while (pos < text.GetLength()) {
        CString run, tag;
        drawer.NextToken(text, pos, run, tag);
        out += static_cast<const wchar_t*>(run);
        out += L'|';
        out += static_cast<const wchar_t*>(tag);
        out += L';';
    }
    return out;
}

// Reads the vertical resolution of the screen, which turns points into pixels. A DC from GetDC has
// to be given back with ReleaseDC.
int ScreenDpi()
{
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

}  // namespace

TEST(HtmlMarkup, TokensSplitRunsFromTagsAndKeepLiteralLessThanSigns)
{
    HtmlProbe drawer;
    // For "<<b>" the doubled sign becomes a token of its own, so the "b>" behind it has no opening
    // sign left and is plain text.
    const struct {
        const wchar_t* text;
        const wchar_t* tokens;
    } cases[] = {
        {L"ab<b>cd</b>", L"ab|b;cd|/b;"},
        {L"<<b>", L"<|;b>|;"},  // a doubled "<" is one literal "<"
        {L"x<", L"x<|;"},       // so is a "<" at the very end
        {L"a<b c", L"ab c|;"},  // without ">" the "<" is dropped
        {L"a<b<c", L"abc|;"},
        {L"<>z", L"|;z|;"},  // an empty tag is no tag
        {L"<font color=red>A", L"|font color=red;A|;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(drawer, c.text), c.tokens) << c.text;
}

TEST(HtmlMarkup, TagNamesAttributesAndBareValues)
{
    CString name, attributes;
    // The name ends at the first space; the rest is handed to NextAttribute, which drops either
    // kind of quote and keeps the space inside "Courier New".
    CPPHtmlDrawer::SplitTagName(L"font color=red size='3' face=\"Courier New\"", name, attributes);
    EXPECT_EQ(name, L"font");
    std::wstring seen;
    int pos = 0;
    CString attr, value;
    // pos carries the place between calls, and the loop runs until no attribute is left.
    while (CPPHtmlDrawer::NextAttribute(attributes, pos, attr, value))
        seen += std::wstring(attr) + L"=" + std::wstring(value) + L";";
    EXPECT_EQ(seen, L"color=red;size=3;face=Courier New;");

    // Mixes a bare value, a name without a value, and spaces around the equals sign before a
    // quoted value.
    CPPHtmlDrawer::SplitTagName(L"ilst idres=187 mask cx=16 msg = 'F1'", name, attributes);
    seen.clear();
    // Has to go back to 0, or the second text would be read from where the first one ended.
    pos = 0;
    while (CPPHtmlDrawer::NextAttribute(attributes, pos, attr, value))
        seen += std::wstring(attr) + L"=" + std::wstring(value) + L";";
    EXPECT_EQ(seen, L"idres=187;mask=;cx=16;msg=F1;") << "a name without a value is still an attribute";

    // The name also ends at an equals sign, and what follows is a value without an attribute name.
    // A plain "br" has none, which gives an empty string.
    CPPHtmlDrawer::SplitTagName(L"br=3", name, attributes);
    EXPECT_EQ(name, L"br");
    EXPECT_EQ(CPPHtmlDrawer::BareValue(attributes), L"3");
    CPPHtmlDrawer::SplitTagName(L"br", name, attributes);
    EXPECT_TRUE(CPPHtmlDrawer::BareValue(attributes).IsEmpty());
}

TEST(HtmlMarkup, TagsAreCaseSensitiveAndShareStyleClasses)
{
    HtmlProbe drawer;
    // "em" shares the class "italic" with "i", and "middle" becomes "vcenter", so either name can
    // close the other. The slash is not part of the looked-up name; it only sets closing.
    const struct {
        const wchar_t* name;
        int id;
        const wchar_t* style;
        BOOL closing;
    } cases[] = {
        {L"b", CPPHtmlDrawer::TAG_BOLD, L"bold", FALSE},
        {L"B", CPPHtmlDrawer::TAG_NONE, L"", FALSE},
        {L"/i", CPPHtmlDrawer::TAG_ITALIC, L"italic", TRUE},
        {L"em", CPPHtmlDrawer::TAG_ITALIC, L"italic", FALSE},
        {L"middle", CPPHtmlDrawer::TAG_VCENTER, L"vcenter", FALSE},
        {L"hr", CPPHtmlDrawer::TAG_HR, L"", FALSE},
        {L"h3", CPPHtmlDrawer::TAG_STYLE, L"h3", FALSE},
        {L"a", CPPHtmlDrawer::TAG_LINK, L"link", FALSE},
        {L"p", CPPHtmlDrawer::TAG_NONE, L"", FALSE},
        {L"table", CPPHtmlDrawer::TAG_NONE, L"", FALSE},
    };
    for (const auto& c : cases) {
        BOOL closing = FALSE;
        CString style;
        // The lookup also writes closing, the style and the current style's name, so it has to run
        // before the three checks below.
        EXPECT_EQ(drawer.LookupTag(c.name, closing, style), c.id) << c.name;
        EXPECT_EQ(style, c.style) << c.name;
        EXPECT_EQ(closing, c.closing) << c.name;
        // This holds for unknown tags too: they leave an empty name behind, even though the same
        // drawer had a class from an earlier case.
        EXPECT_EQ(drawer.CurrentStyle().name, c.style) << "the class becomes the current style's name";
    }
}

TEST(HtmlMarkup, TheStyleStackRestoresOnlyTheMatchingClass)
{
    HtmlProbe drawer;
    std::vector<int> weights = {drawer.CurrentStyle().fontWeight};
    // The weight goes from 400 to 800, then 1600 is cut to 900; each closing tag brings back the
    // weight saved by its opening tag.
    for (const wchar_t* tag : {L"b", L"b", L"/b", L"/b"}) {
        drawer.Tag(tag);
        weights.push_back(drawer.CurrentStyle().fontWeight);
    }
    EXPECT_EQ(weights, (std::vector<int>{400, 800, 900, 800, 400})) << "doubled, at most 900";
    EXPECT_EQ(drawer.StyleDepth(), 0);

    drawer.Tag(L"b");
    // The top of the stack is of class "bold", so a closing tag of class "italic" takes nothing
    // off.
    drawer.Tag(L"/i");
    EXPECT_EQ(drawer.CurrentStyle().fontWeight, 800) << "a bold run closed by the italic closing tag stays bold";
    // Empties the stack again, since the italic steps and the last depth check start from nothing.
    drawer.Tag(L"/b");

    // Each tag flips the flag: on with "i", off with "em". Both are of the same class, so the two
    // closing tags may come in either order.
    drawer.Tag(L"i");
    drawer.Tag(L"em");
    EXPECT_EQ(drawer.CurrentStyle().italic, 0) << "italic inside italic is upright";
    drawer.Tag(L"/i");
    EXPECT_EQ(drawer.CurrentStyle().italic, 1) << "the closing tag of i also closes em";
    drawer.Tag(L"/em");
    EXPECT_EQ(drawer.CurrentStyle().italic, 0);
    drawer.Tag(L"/u");
    EXPECT_EQ(drawer.StyleDepth(), 0) << "an unmatched closing tag changes nothing";
}

TEST(HtmlMarkup, EntitiesAreReplacedInTheirOrderSoAnEscapedAmpersandDecodesTwice)
{
    HtmlProbe drawer;
    // prepared is the text after the entities are replaced, tokens is what NextToken then makes of
    // it. "&lt;" turns into a doubled sign, which is read as a literal and cannot open a tag.
    const struct {
        const wchar_t* source;
        const wchar_t* prepared;
        const wchar_t* tokens;
    } cases[] = {
        {L"&lt;b&gt;", L"<<b>", L"<|;b>|;"},  // the characters of a tag, as text
        {L"&amp;lt;", L"<<", L"<|;"},         // double decoding
        {L"&amp;amp;", L"&amp;", L"&amp;|;"},
        {L"a&nbsp;b&copy;&euro;&trade;", L"a b\x00A9\x20AC\x2122", L"a b\x00A9\x20AC\x2122|;"},
        {L"x\r\ny\tz", L"x<br>y<t>z", L"x|br;y|t;z|;"},
        {L"cut &am", L"cut &am", L"cut &am|;"},  // an entity cut at the end stays text
        {L"&bull", L"&bull", L"&bull|;"},
    };
    for (const auto& c : cases) {
        // Replacing "&amp;" comes before "&lt;": "&amp;lt;" first becomes "&lt;" and then "<<".
        // "&amp;amp;" stops at "&amp;", since each entity has a single pass.
        const CString prepared = drawer.ReplaceEntities(c.source);
        EXPECT_EQ(prepared, c.prepared) << c.source;
        EXPECT_EQ(Tokens(drawer, prepared), c.tokens) << c.source;
    }
}

TEST(HtmlMarkup, ColoursFromHexNumbersAndNames)
{
    HtmlProbe drawer;
    // An unlikely colour, so that a value that is refused can be told from one that was parsed.
    const COLORREF def = RGB(1, 2, 3);
    // Hex notation needs exactly six digits behind the "#". Plain numbers are COLORREFs with red
    // in the low byte, so 0xFF0000 is blue there while #FF0000 would be red. Names ignore case, as
    // "Red" shows, and only some spellings of grey exist.
    const struct {
        const wchar_t* value;
        COLORREF color;
    } cases[] = {
        {L"", def},
        {L"#FF8000", RGB(255, 128, 0)},
        {L"#ff8000", RGB(255, 128, 0)},
        {L"#abc", def},  // three digits keep the previous colour
        {L"#GG0000", def},
        {L"#FF80001", def},
        {L"255", RGB(255, 0, 0)},  // a number is a COLORREF: 255 is red
        {L"0xFF0000", RGB(0, 0, 255)},
        {L"Red", RGB(255, 0, 0)},
        {L"lightgrey", RGB(211, 211, 211)},
        {L"lightgray", def},
        {L"grey", def},
        {L"darkslategrey", def},
        {L"rebeccapurple", def},
        {L"cornflowerblue", RGB(100, 149, 237)},
        {L"lightgoldenrodyellow", RGB(250, 250, 210)},
        {L"mediumspringgreen", RGB(0, 250, 154)},
        {L"yellowgreen", RGB(154, 205, 50)},
        {L"infobackground", GetSysColor(COLOR_INFOBK)},
        {L"threeddarkshadow", GetSysColor(COLOR_3DDKSHADOW)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawer.ParseColor(c.value, def), c.color) << c.value;

    // 140 colour keywords and 28 system colours, and nothing else.
    static const wchar_t* const kKeywords[] = {L"aqua",
                                               L"black",
                                               L"blue",
                                               L"brown",
                                               L"cyan",
                                               L"gold",
                                               L"gray",
                                               L"green",
                                               L"magenta",
                                               L"maroon",
                                               L"navy",
                                               L"olive",
                                               L"orange",
                                               L"pink",
                                               L"purple",
                                               L"red",
                                               L"silver",
                                               L"snow",
                                               L"violet",
                                               L"white",
                                               L"yellow",
                                               L"aliceblue",
                                               L"antiquewhite",
                                               L"aquamarine",
                                               L"azure",
                                               L"beige",
                                               L"bisque",
                                               L"blanchedalmond",
                                               L"blueviolet",
                                               L"burlywood",
                                               L"cadetblue",
                                               L"chartreuse",
                                               L"chocolate",
                                               L"coral",
                                               L"cornflowerblue",
                                               L"cornsilk",
                                               L"crimson",
                                               L"darkblue",
                                               L"darkcyan",
                                               L"darkgoldenrod",
                                               L"darkgray",
                                               L"darkgreen",
                                               L"darkkhaki",
                                               L"darkmagenta",
                                               L"darkolivegreen",
                                               L"darkorange",
                                               L"darkorchid",
                                               L"darkred",
                                               L"darksalmon",
                                               L"darkseagreen",
                                               L"darkslateblue",
                                               L"darkslategray",
                                               L"darkturquoise",
                                               L"darkviolet",
                                               L"deeppink",
                                               L"deepskyblue",
                                               L"dimgray",
                                               L"dodgerblue",
                                               L"firebrick",
                                               L"floralwhite",
                                               L"forestgreen",
                                               L"fuchsia",
                                               L"gainsboro",
                                               L"ghostwhite",
                                               L"goldenrod",
                                               L"greenyellow",
                                               L"honeydew",
                                               L"hotpink",
                                               L"indianred",
                                               L"indigo",
                                               L"ivory",
                                               L"khaki",
                                               L"lavender",
                                               L"lavenderblush",
                                               L"lawngreen",
                                               L"lemonchiffon",
                                               L"lightblue",
                                               L"lightcoral",
                                               L"lightcyan",
                                               L"lightgoldenrodyellow",
                                               L"lightgreen",
                                               L"lightgrey",
                                               L"lightpink",
                                               L"lightsalmon",
                                               L"lightseagreen",
                                               L"lightskyblue",
                                               L"lightslategray",
                                               L"lightsteelblue",
                                               L"lightyellow",
                                               L"lime",
                                               L"limegreen",
                                               L"linen",
                                               L"mediumaquamarine",
                                               L"mediumblue",
                                               L"mediumorchid",
                                               L"mediumpurple",
                                               L"mediumseagreen",
                                               L"mediumslateblue",
                                               L"mediumspringgreen",
                                               L"mediumturquoise",
                                               L"mediumvioletred",
                                               L"midnightblue",
                                               L"mintcream",
                                               L"mistyrose",
                                               L"moccasin",
                                               L"navajowhite",
                                               L"oldlace",
                                               L"olivedrab",
                                               L"orangered",
                                               L"orchid",
                                               L"palegoldenrod",
                                               L"palegreen",
                                               L"paleturquoise",
                                               L"palevioletred",
                                               L"papayawhip",
                                               L"peachpuff",
                                               L"peru",
                                               L"plum",
                                               L"powderblue",
                                               L"rosybrown",
                                               L"royalblue",
                                               L"saddlebrown",
                                               L"salmon",
                                               L"sandybrown",
                                               L"seagreen",
                                               L"seashell",
                                               L"sienna",
                                               L"skyblue",
                                               L"slateblue",
                                               L"slategray",
                                               L"springgreen",
                                               L"steelblue",
                                               L"tan",
                                               L"teal",
                                               L"thistle",
                                               L"tomato",
                                               L"turquoise",
                                               L"wheat",
                                               L"whitesmoke",
                                               L"yellowgreen"};
    // The index is the one GetSysColor takes. Several names share an index, such as "buttonface"
    // and "threedface" with 15, but each counts as a name of its own.
    static const struct {
        const wchar_t* name;
        int index;
    } kSystem[] = {{L"activeborder", 10},
                   {L"activecaption", 2},
                   {L"appworkspace", 12},
                   {L"background", 1},
                   {L"buttonface", 15},
                   {L"buttonhighlight", 20},
                   {L"buttonshadow", 16},
                   {L"buttontext", 18},
                   {L"captiontext", 9},
                   {L"graytext", 17},
                   {L"highlight", 13},
                   {L"highlighttext", 14},
                   {L"inactiveborder", 11},
                   {L"scrollbar", 0},
                   {L"inactivecaption", 3},
                   {L"inactivecaptiontext", 19},
                   {L"infobackground", 24},
                   {L"infotext", 23},
                   {L"menu", 4},
                   {L"menutext", 7},
                   {L"windowframe", 6},
                   {L"threeddarkshadow", 21},
                   {L"threedface", 15},
                   {L"threedhighlight", 20},
                   {L"threedlightshadow", 22},
                   {L"threedshadow", 16},
                   {L"window", 5},
                   {L"windowtext", 8}};
    // Checks that the lists themselves are complete, since the total at the end is compared with
    // 140 + 28.
    ASSERT_EQ(sizeof(kKeywords) / sizeof(kKeywords[0]), 140u);
    ASSERT_EQ(sizeof(kSystem) / sizeof(kSystem[0]), 28u);
    const COLORREF missing = 0x01000000;  // no COLORREF of the table has a top byte
    // For these names only their presence is checked, not their value.
    for (const wchar_t* name : kKeywords)
        EXPECT_NE(drawer.LookupColorName(name, missing), missing) << name;
    // The user's settings decide these colours, so they are compared with the live value and not
    // with fixed numbers.
    for (const auto& s : kSystem)
        EXPECT_EQ(drawer.LookupColorName(s.name, missing), GetSysColor(s.index)) << s.name;
    // The lookups above find missing names; the count finds extra ones.
    EXPECT_EQ(drawer.ColorNameCount(), 168);
}

TEST(HtmlMarkup, LengthsInUnitsPercentagesAndTheFontSizeTable)
{
    // The expected pixels hold only at this resolution: 10pt is 10 * 96 / 72 = 13.3, cut to 13,
    // and 2cm is 75.6, cut to 75.
    ASSERT_EQ(ScreenDpi(), 96) << "the test prefix runs at 96 dots per inch";
    HtmlProbe drawer;
    const struct {
        const wchar_t* value;
        // The result for an empty value and the base of percentages: 50% of 16 is 8, 125% is 20.
        int def;
        // Decides how a plain number is read: as a font size "3" is looked up in the table and
        // gives 12, otherwise it is 3 pixels. A number past the table, such as 8, is taken as
        // pixels either way. Numbers may also be hex or octal, and one that is too large stops at
        // the highest int.
        BOOL fontSize;
        int pixels;
    } cases[] = {
        {L"", 7, FALSE, 7},
        {L"10pt", 16, TRUE, 13},
        {L"3", 16, TRUE, 12},  // the 1..7 table
        {L"+2", 16, TRUE, 10},
        {L"-2", 16, TRUE, 10},  // the table ignores the sign
        {L"8", 16, TRUE, 8},
        {L"3", 16, FALSE, 3},
        {L"-5", 0, FALSE, -5},
        {L"50%", 16, FALSE, 8},
        {L"125%", 16, TRUE, 20},
        {L"12px", 0, FALSE, 12},
        {L"-12px", 0, FALSE, 12},  // signs are ignored with units
        {L"1in", 0, FALSE, 96},
        {L"2cm", 0, FALSE, 75},
        {L"10mm", 0, FALSE, 37},
        {L"2pc", 0, FALSE, 32},
        {L"0x10", 0, FALSE, 16},
        {L"010", 0, FALSE, 8},
        {L"99999999999", 0, FALSE, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawer.ParseLength(c.value, c.def, c.fontSize), c.pixels) << c.value;

    // Font-relative units follow the current font.
    drawer.Tag(L"font face=Tahoma size=20px");
    PinnedFont twelve;
    // Zeroed first, so the fields not set here ask for GDI's defaults.
    LOGFONTW lf = {};
    lf.lfHeight = 20;
    wcscpy_s(lf.lfFaceName, L"Tahoma");
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SIZE x;
    // The height GDI reports for a string is that of the font's cell, not of the letter, so "ex"
    // is as tall here as the whole font.
    GetTextExtentPoint32W(dc, L"x", 1, &x);
    // The font has to leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_EQ(drawer.ParseLength(L"2em", 0, FALSE), 2 * tm.tmHeight);
    EXPECT_EQ(drawer.ParseLength(L"3ex", 0, FALSE), 3 * x.cy);
}

TEST(HtmlMarkup, KeywordParsers)
{
    HtmlProbe drawer;
    using D = CPPHtmlDrawer;
    // The second argument is the value kept for an unknown word. An empty string does not keep it
    // here but gives the normal style, 0.
    EXPECT_EQ(D::ParseFontStyle(L"", 5), 0);
    EXPECT_EQ(D::ParseFontStyle(L"oblique", 0), 1);
    EXPECT_EQ(D::ParseFontStyle(L"slanted", 5), 5);
    // Empty means 400, whatever was passed in. Words that are not keywords are read as a number.
    EXPECT_EQ(D::ParseFontWeight(L"", 0), 400);
    EXPECT_EQ(D::ParseFontWeight(L"bolder", 0), 900);
    EXPECT_EQ(D::ParseFontWeight(L"lighter", 0), 100);
    EXPECT_EQ(D::ParseFontWeight(L"600", 0), 600);
    EXPECT_EQ(D::ParseFontWeight(L"heavy", 700), 0) << "a word that is not a number weighs 0";
    EXPECT_EQ(D::ParseTextAlign(L"", 2), 0);
    EXPECT_EQ(D::ParseTextAlign(L"right", 0), 2);
    // "justify" is not among the keywords of this parser, so the value passed in stays.
    EXPECT_EQ(D::ParseTextAlign(L"justify", 1), 1);
    // Empty gives 3, not the 0 passed in; SetDefaultStyle sets the same value.
    EXPECT_EQ(D::ParseVerticalAlign(L"", 0), 3);
    EXPECT_EQ(D::ParseVerticalAlign(L"vcenter", 0), 1);
    EXPECT_EQ(D::ParseVerticalAlign(L"bottom", 0), 2);
    EXPECT_EQ(D::ParseTextTransform(L"capitalize", 0), 3);
    // An unknown word again keeps the value passed in, as "groove" does below.
    EXPECT_EQ(D::ParseTextTransform(L"small-caps", 2), 2);
    EXPECT_EQ(D::ParseBorderStyle(L"double", 0), 6);
    EXPECT_EQ(D::ParseBorderStyle(L"dotted", 0), 3);
    EXPECT_EQ(D::ParseBorderStyle(L"groove", 1), 1);
    // "thin" and "thick" are relative to the width passed in: 8 - 2 and 8 + 2. Anything else is
    // read as a length.
    EXPECT_EQ(drawer.ParseBorderWidth(L"thin", 8), 6);
    EXPECT_EQ(drawer.ParseBorderWidth(L"thick", 8), 10);
    EXPECT_EQ(drawer.ParseBorderWidth(L"medium", 8), 8);
    EXPECT_EQ(drawer.ParseBorderWidth(L"3px", 8), 3);
    EXPECT_EQ(drawer.ParseFillEffect(L"hshade", -1), 9);
    // -1 stands for no fill effect. A number is taken as it is, and unlike in most parsers above
    // an empty string keeps the value passed in.
    EXPECT_EQ(drawer.ParseFillEffect(L"transparent", 3), -1);
    EXPECT_EQ(drawer.ParseFillEffect(L"12", -1), 12);
    EXPECT_EQ(drawer.ParseFillEffect(L"", 4), 4);

    HtmlStyle style;
    // A sign is not needed to switch a flag on; a minus counts for one letter only.
    D::ParseFontFlags(L"+b-i", style);
    EXPECT_EQ(style.fontWeight, 700);
    EXPECT_EQ(style.italic, 0) << "a minus switches the next flag off";
    // Works on the style left by the call before, so "b" goes from 700 back to 400 while "u" and
    // "s" are switched on.
    D::ParseFontFlags(L"-bus", style);
    EXPECT_EQ(style.fontWeight, 400);
    EXPECT_EQ(style.underline, 1) << "only the letter right after the minus is switched off";
    EXPECT_EQ(style.strikeout, 1);
}

TEST(HtmlMarkup, DeclarationsLowerCaseTheirTextAndFollowTheirRules)
{
    HtmlProbe drawer;
    // One style runs through the whole test: each block of declarations changes only what it
    // names, and the later checks build on what the earlier ones left.
    HtmlStyle style;
    drawer.ParseDeclarations(
        L"Font-Weight: Bold; COLOR: #00FF00; font-family: \"Courier New\"; "
        L"text-decoration: underline overline; margin: 5px; padding:3",
        style);
    EXPECT_EQ(style.fontWeight, 700);
    EXPECT_EQ(style.textColor, RGB(0, 255, 0));
    // Lower case reaches quoted values too, so the face name loses its capitals.
    EXPECT_EQ(style.fontFace, L"courier new");
    EXPECT_EQ(style.underline, 1);
    // text-decoration takes several words at once, and each sets its own flag.
    EXPECT_EQ(style.overline, 1);
    EXPECT_EQ(style.cssMargin, 5);
    EXPECT_EQ(style.cssPadding, 3);

    // Naming a colour also makes the background opaque; "transparent" below only switches the mode
    // back.
    drawer.ParseDeclarations(L"background-color: red", style);
    EXPECT_EQ(style.bkMode, OPAQUE);
    EXPECT_EQ(style.bkColor, RGB(255, 0, 0));
    drawer.ParseDeclarations(L"background-color: transparent; text-decoration: none", style);
    EXPECT_EQ(style.bkMode, TRANSPARENT);
    // The sum is 0 only if "none" cleared all three flags, two of which were set above.
    EXPECT_EQ(style.underline + style.overline + style.strikeout, 0);

    drawer.ParseDeclarations(L"border-style: dashed", style);
    EXPECT_EQ(style.borderStyle, 2);
    EXPECT_EQ(style.borderWidth, 1) << "a style without a width gets one pixel";
    // Style and width are kept in step: a width of 0 also takes away the dashed style set just
    // before.
    drawer.ParseDeclarations(L"border-width: 0", style);
    EXPECT_EQ(style.borderStyle, 0);
    // The other direction: "size" sets a width of 4, and because there is no style left, it
    // becomes 1.
    drawer.ParseDeclarations(L"size: 4", style);
    EXPECT_EQ(style.borderStyle, 1);
    EXPECT_EQ(style.borderWidth, 4);
}

TEST(HtmlMarkup, TheStyleSheetKeepsWellFormedRulesUnderLowerCaseSelectors)
{
    HtmlProbe drawer;
    // Four rules: a selector in capitals, a class without a space before its brace, an empty body,
    // and one that is not closed. An empty body and a broken rule both look like a missing rule to
    // GetStyleRule.
    drawer.SetStyleSheet(L"H1 {color: red}\r\n.Note{font-weight:bold}\r\nempty {}\r\nbroken {no close");
    EXPECT_EQ(drawer.GetStyleRule(L"h1"), L"color: red");
    // The lookup lowers the case of its argument as well, so both spellings find the rule.
    EXPECT_EQ(drawer.GetStyleRule(L"H1"), L"color: red");
    EXPECT_EQ(drawer.GetStyleRule(L".note"), L"font-weight:bold");
    EXPECT_TRUE(drawer.GetStyleRule(L"empty").IsEmpty());
    EXPECT_TRUE(drawer.GetStyleRule(L"broken").IsEmpty());
    EXPECT_TRUE(drawer.GetStyleRule(L"body").IsEmpty()) << "a new sheet replaces the old one";

    // The default sheet: a class in capitals finds its lower-case rule, and
    // the "p" rule exists but "p" is no tag.
    drawer.SetStyleSheet(nullptr);
    EXPECT_FALSE(drawer.GetStyleRule(L"p").IsEmpty());
    drawer.Tag(L"span class=CPP-COMMENT");
    EXPECT_EQ(drawer.CurrentStyle().textColor, RGB(0, 128, 0));
    EXPECT_EQ(drawer.CurrentStyle().italic, 1);
    // Takes the comment style off again, so that the checks of "p" and "h2" start from the default
    // weight.
    drawer.Tag(L"/span");
    // Had the "p" rule been applied, it could show here; an unknown tag leaves the weight at 400.
    drawer.Tag(L"p");
    EXPECT_EQ(drawer.CurrentStyle().fontWeight, 400);
    drawer.Tag(L"h2");
    EXPECT_EQ(drawer.CurrentStyle().fontWeight, 700);
    EXPECT_EQ(drawer.CurrentStyle().textColor, RGB(0xFF, 0x99, 0x00));
    // 13 * 96 / 72 is 17.3, cut to 17.
    EXPECT_EQ(drawer.CurrentStyle().fontSize, 17) << "13pt at 96 dots per inch";
}

TEST(HtmlMarkup, FontTagAttributes)
{
    HtmlProbe drawer;
    // The size goes through the table of font sizes, where 3 is 12 pixels, and the style letters
    // are read like those of ParseFontFlags. A background colour also switches the mode to opaque.
    drawer.Tag(L"font face=Tahoma size=3 color=navy style=+ui weight=600 bkgnd=yellow");
    // The checks through this reference come before the next tag, which changes the current style.
    const HtmlStyle& s = drawer.CurrentStyle();
    EXPECT_EQ(s.fontFace, L"Tahoma");
    EXPECT_EQ(s.fontSize, 12);
    EXPECT_EQ(s.textColor, RGB(0, 0, 0x80));
    EXPECT_EQ(s.underline, 1);
    EXPECT_EQ(s.italic, 1);
    EXPECT_EQ(s.fontWeight, 600);
    EXPECT_EQ(s.bkMode, OPAQUE);
    EXPECT_EQ(s.bkColor, RGB(255, 255, 0));
    // Only the background and the size are given; 99999px is far above the limit and is cut to
    // kMaxFontSize.
    drawer.Tag(L"font bkgnd=transparent size=99999px");
    EXPECT_EQ(drawer.CurrentStyle().bkMode, TRANSPARENT);
    EXPECT_EQ(drawer.CurrentStyle().fontSize, CPPHtmlDrawer::kMaxFontSize) << "font sizes are clamped";
}

TEST(HtmlMarkup, TheDefaultStyleTakesTheStatusFont)
{
    HtmlProbe drawer;
    NONCLIENTMETRICSW metrics = {};
    // The size without the structure's last member, the form that Windows versions before Vista
    // expect.
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    // Fatal on failure, because the metrics are the expected values below.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
    HtmlStyle style;
    // A colour that is not the default, so that black afterwards proves that the whole style was
    // written anew and not just its font.
    style.textColor = RGB(9, 9, 9);
    drawer.SetDefaultStyle(style);
    EXPECT_EQ(style.fontFace, metrics.lfStatusFont.lfFaceName);
    EXPECT_EQ(style.fontWeight, metrics.lfStatusFont.lfWeight);
    EXPECT_EQ(style.textColor, RGB(0, 0, 0));
    EXPECT_EQ(style.vAlign, 3);
    EXPECT_EQ(style.cssMargin, 2);
    // The same -1 that ParseFillEffect gives for "transparent".
    EXPECT_EQ(style.fillEffect, -1);
}
