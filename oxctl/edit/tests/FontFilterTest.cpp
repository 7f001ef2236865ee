// The font list's filter without a window: symbol faces, sample heights,
// sorting and the merge of faces with equal names.
#include "oxctl/edit/OXFontComboBox.h"

#include <gtest/gtest.h>

namespace {

// The default height 16 and width 7 differ from the 20 and 0 the list is expected to hold later,
// so a font stored unchanged would fail the test. A name longer than 31 characters is cut to fit
// lfFaceName with its terminator.
LOGFONTW Face(const wchar_t* name, BYTE charset = ANSI_CHARSET, LONG height = 16)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = 7;
    font.lfCharSet = charset;
    ::lstrcpynW(font.lfFaceName, name, LF_FACESIZE);
    return font;
}

TEST(OXFontFilter, SymbolFacesByCharsetOrName)
{
    struct Case {
        const wchar_t* name;
        BYTE charset;
        BOOL symbol;
    };
    // Only "Whatever" carries SYMBOL_CHARSET; every other row is ANSI, so there the name alone
    // decides the answer.
    const Case cases[] = {
        {L"Arial", ANSI_CHARSET, FALSE},         {L"Whatever", SYMBOL_CHARSET, TRUE},
        {L"Wingbats Pro", ANSI_CHARSET, TRUE},   {L"zapf dingbats", ANSI_CHARSET, TRUE},  // case does not matter
        {L"Braille Six", ANSI_CHARSET, TRUE},    {L"Math Extras", ANSI_CHARSET, TRUE},
        {L"MathExtras", ANSI_CHARSET, FALSE},                                            // " EXTRAS" needs the blank
        {L"Line Draw Mono", ANSI_CHARSET, TRUE}, {L"Linear Mono", ANSI_CHARSET, FALSE},  // LINE without DRAW
        {L"Drawing Pad", ANSI_CHARSET, FALSE},   {L"OpenSymbol", ANSI_CHARSET, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.symbol, COXFontListBox::IsSymbolFont(Face(c.name, c.charset))) << static_cast<const void*>(c.name);
}

TEST(OXFontFilter, EnumeratedFontsAreSortedAndMerged)
{
    COXFontListBox list;
    // Six faces go in unsorted, with two pairs that differ only in case, so four must remain: 6 -
    // 2 = 4.
    list.AddEnumeratedFont(Face(L"Verdana"), TRUETYPE_FONTTYPE);
    list.AddEnumeratedFont(Face(L"courier"), RASTER_FONTTYPE);
    list.AddEnumeratedFont(Face(L"Courier"), TRUETYPE_FONTTYPE);  // the TrueType one wins
    list.AddEnumeratedFont(Face(L"Arial"), TRUETYPE_FONTTYPE);
    list.AddEnumeratedFont(Face(L"ARIAL"), DEVICE_FONTTYPE);  // the earlier one stays
    list.AddEnumeratedFont(Face(L"Dingbats"), TRUETYPE_FONTTYPE);
    list.SortAndMergeFonts();

    // An assert rather than an expect, because the loop below indexes four entries.
    ASSERT_EQ(4, list.GetFontCount());
    const wchar_t* names[] = {L"Arial", L"Courier", L"Dingbats", L"Verdana"};
    for (int i = 0; i < 4; ++i) {
        const OXLBFONTINFO& info = list.GetFontInfo(i);
        // This comparison is case-sensitive, so it also shows which spelling survived the merge:
        // "Courier" over "courier", "Arial" over "ARIAL".
        EXPECT_STREQ(names[i], info.lf.lfFaceName);
        EXPECT_EQ(20, info.lf.lfHeight) << "sample height";
        EXPECT_EQ(0, info.lf.lfWidth);
    }
    EXPECT_EQ(static_cast<DWORD>(TRUETYPE_FONTTYPE), list.GetFontInfo(0).dwType);
    EXPECT_EQ(static_cast<DWORD>(TRUETYPE_FONTTYPE), list.GetFontInfo(1).dwType);
    // Dingbats was added with the ANSI charset, so its symbol flag can only come from the name.
    EXPECT_TRUE(list.GetFontInfo(2).bSymbol);
    EXPECT_FALSE(list.GetFontInfo(3).bSymbol);
}

// A filter keeps only the faces it accepts.
class TrueTypeOnly : public COXFontListBox {
public:
    // Tests for equality, not for a bit: a type with further flags beside TRUETYPE_FONTTYPE is
    // refused.
    BOOL FilterFont(const OXLBFONTINFO& info) override { return info.dwType == TRUETYPE_FONTTYPE; }
};

TEST(OXFontFilter, FilterFontDecidesWhatIsKept)
{
    TrueTypeOnly list;
    list.AddEnumeratedFont(Face(L"System"), RASTER_FONTTYPE);
    list.AddEnumeratedFont(Face(L"Tahoma"), TRUETYPE_FONTTYPE);
    list.SortAndMergeFonts();
    // System is a raster font and is dropped, which leaves Tahoma at index 0.
    ASSERT_EQ(1, list.GetFontCount());
    EXPECT_STREQ(L"Tahoma", list.GetFontInfo(0).lf.lfFaceName);
    // Nothing here sets the limit, so 6 is the list's default.
    EXPECT_EQ(6, list.GetMaxMRU());
}

}  // namespace
