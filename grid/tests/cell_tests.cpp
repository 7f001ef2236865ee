// CUGCell: property flags, copy and merge, number and text formats.
#include <gtest/gtest.h>

#include <cstring>

#include "grid/UGCell.h"

namespace {

// A locale with '.' and ',' the other way round, so tests do not depend on
// the prefix's user locale.
UGNumberLocale GermanStyle()
{
    UGNumberLocale loc = {};
    wcscpy(loc.decimal, L",");
    wcscpy(loc.thousand, L".");
    wcscpy(loc.currency, L"\u20ac");
    loc.leadingZero = 1;
    loc.negativeOrder = 1;
    return loc;
}

UGNumberLocale EnglishStyle()
{
    UGNumberLocale loc = {};
    wcscpy(loc.decimal, L".");
    wcscpy(loc.thousand, L",");
    wcscpy(loc.currency, L"$");
    loc.leadingZero = 1;
    loc.negativeOrder = 1;
    return loc;
}

// The number locale is shared by all cells, so the destructor passes null even when a test returns
// early. Without it, one test's separators would carry over into the next.
class LocaleScope {
public:
    explicit LocaleScope(const UGNumberLocale& loc) { CUGCell::SetNumberLocale(&loc); }
    ~LocaleScope() { CUGCell::SetNumberLocale(nullptr); }
};

// Null is spelled out because a CString made from it would be empty, and a cell without text could
// then pass for one with empty text.
CString Text(CUGCell& cell)
{
    LPCWSTR t = cell.GetText();
    return t ? CString(t) : CString(L"<null>");
}

}  // namespace

TEST(UGCell, FreshCellCarriesOnlyTheDefaults)
{
    CUGCell cell;
    EXPECT_EQ(UGCP_DEFAULTS, cell.GetPropertyFlags());
    EXPECT_EQ(UG_DATA_TEXT, cell.GetDataType());
    EXPECT_EQ(UG_ALIGN_LEFT, cell.GetAlignment());
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), cell.GetTextColor());
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), cell.GetBackColor());
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), cell.GetHighlightTextColor());
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), cell.GetHighlightBackColor());
    EXPECT_EQ(0, cell.GetCellType());
    EXPECT_EQ(0, cell.GetCellTypeOptions());
    EXPECT_EQ(0, cell.GetBorder());
    EXPECT_EQ(nullptr, cell.GetText());
    EXPECT_EQ(nullptr, cell.GetLabelText());
    EXPECT_FALSE(cell.IsPropertySet(UGCP_TEXT));
    // Every bit of the default word answers as set.
    for (DWORD bit = 1; bit; bit <<= 1) {
        // The loop ends by itself: shifting the top bit out of the 32-bit word leaves 0.
        if (UGCP_DEFAULTS & bit) {
            EXPECT_TRUE(cell.IsPropertySet(bit)) << std::hex << bit;
        }
    }
    // Both outputs start with a recognisable value, so the test notices if a getter that answers 1
    // writes to them anyway, even an empty string or a 0.
    CString label(L"untouched");
    EXPECT_EQ(1, cell.GetLabelTextTo(&label));
    EXPECT_EQ(CString(L"untouched"), label);
    int origin = 7;
    EXPECT_EQ(1, cell.GetJoinInfo(&origin, nullptr, nullptr));
    EXPECT_EQ(7, origin);
}

TEST(UGCell, SettersSetTheirBitAndGettersFallBackWithout)
{
    CUGCell cell;
    // Clears the default bits as well, so the flag word compared further down can hold nothing but
    // the bits the setters added.
    cell.SetPropertyFlags(0);
    EXPECT_EQ(0, cell.GetAlignment());
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), cell.GetBackColor());
    cell.SetBackColor(RGB(1, 2, 3));
    cell.SetReadOnly(42);
    cell.SetCellType(5);
    cell.SetCellTypeOptions(0x1800);
    cell.SetLabelText(nullptr);
    EXPECT_EQ(UGCP_BACKCOLOR | UGCP_READONLY | UGCP_CELLTYPE | UGCP_CELLTYPEOPTIONS | UGCP_LABEL,
              cell.GetPropertyFlags());
    EXPECT_EQ(RGB(1, 2, 3), cell.GetBackColor());
    EXPECT_EQ(1, cell.GetReadOnly());  // any non-zero is stored as 1
    EXPECT_EQ(5, cell.GetCellType());
    EXPECT_EQ(0x1800, cell.GetCellTypeOptions());
    EXPECT_STREQ(L"", cell.GetLabelText());  // null stores an empty label
}

TEST(UGCell, EmptyTextClearsTheValueButKeepsTheDataType)
{
    CUGCell cell;
    cell.SetText(L"abc");
    EXPECT_TRUE(cell.IsPropertySet(UGCP_TEXT));
    EXPECT_EQ(3, cell.GetTextLength());
    cell.SetText(L"");
    EXPECT_FALSE(cell.IsPropertySet(UGCP_TEXT));
    EXPECT_TRUE(cell.IsPropertySet(UGCP_DATATYPE));
    EXPECT_EQ(UG_DATA_TEXT, cell.GetDataType());
    // Cleared text reads as null, not as an empty string. Labels differ: a null label is stored
    // and read back as empty.
    EXPECT_EQ(nullptr, cell.GetText());
    EXPECT_EQ(0, cell.GetTextLength());
}

TEST(UGCell, CopyReplacesTheFlagWordMergeOnlyAdds)
{
    CUGCell source;
    // Leaves the source with the back colour as its only property. The merge should then change
    // just that one, while the copy should also switch off the target's text and alignment.
    source.SetPropertyFlags(0);
    source.SetBackColor(RGB(10, 20, 30));

    CUGCell merged;
    merged.SetText(L"keep");
    merged.SetAlignment(UG_ALIGN_RIGHT);
    merged.MergePropertiesFrom(&source);
    EXPECT_EQ(RGB(10, 20, 30), merged.GetBackColor());
    EXPECT_STREQ(L"keep", merged.GetText());
    EXPECT_EQ(UG_ALIGN_RIGHT, merged.GetAlignment());

    CUGCell copied;
    copied.SetText(L"gone");
    copied.SetAlignment(UG_ALIGN_RIGHT);
    copied.CopyPropertiesFrom(&source);
    EXPECT_EQ(UGCP_BACKCOLOR, copied.GetPropertyFlags());
    EXPECT_EQ(nullptr, copied.GetText());
    EXPECT_EQ(0, copied.GetAlignment());
    // The old values stay in the fields and return with their bit.
    copied.SetPropertyFlags(UGCP_ALIGNMENT);
    EXPECT_EQ(UG_ALIGN_RIGHT, copied.GetAlignment());
}

TEST(UGCell, CopiesOwnTheirExtraMemoryAndSavedCopy)
{
    // Freeing one record's block or saved copy must never leave another
    // record pointing at freed memory.
    CUGCell* a = new CUGCell;
    BYTE* block = static_cast<BYTE*>(a->AllocExtraMemory(16));
    ASSERT_NE(nullptr, block);
    memset(block, 0x5A, 16);
    a->SetText(L"x");
    // Saved after the text is set, so the saved copy holds "x" for the last check to find.
    a->SaveCopy();

    CUGCell b;
    b.CopyPropertiesFrom(a);
    long size = 0;
    BYTE* copyBlock = static_cast<BYTE*>(b.GetExtraMemory(&size));
    ASSERT_NE(nullptr, copyBlock);
    // Equal contents alone would not show a deep copy; the addresses of the block and of the saved
    // copy must differ as well.
    EXPECT_NE(block, copyBlock);
    EXPECT_EQ(16, size);
    ASSERT_NE(nullptr, b.GetSavedCopy());
    EXPECT_NE(a->GetSavedCopy(), b.GetSavedCopy());

    // The source gives up its block and is then deleted, so both reads below depend on memory that
    // `b` owns. Byte 15 is the last of the 16, which shows that the block was copied to its end.
    a->FreeExtraMemory();
    delete a;
    EXPECT_EQ(0x5A, copyBlock[15]);
    EXPECT_STREQ(L"x", b.GetSavedCopy()->GetText());
}

TEST(UGCell, NumberText)
{
    LocaleScope scope(EnglishStyle());
    struct Case {
        double number;
        int decimals;  // -1: none
        bool noLocale;
        const wchar_t* text;
    };
    // One third expects fifteen digits, about what a double holds reliably. With seventeen, 0.1
    // would read .10000000000000001, the noise that its own row rules out.
    const Case cases[] = {
        {5.0, -1, false, L"5"},
        {0.0, -1, false, L"0"},
        {0.5, -1, true, L".5"},    // leading zero trimmed, no locale to restore it
        {0.5, -1, false, L"0.5"},  // the locale's leading zero
        {3.0, 2, true, L"3.00"},
        {0.1, -1, true, L".1"},     // no binary noise
        {100.0, -1, true, L"100"},  // zeros of the integer part stay
        {1234567.25, -1, false, L"1,234,567.25"},
        {-2.5, -1, true, L"-2.5"},
        {1.0 / 3.0, -1, true, L".333333333333333"},
    };
    for (const Case& c : cases) {
        CUGCell cell;
        cell.SetNumber(c.number);
        if (c.decimals >= 0)
            cell.SetNumberDecimals(c.decimals);
        if (c.noLocale)
            cell.SetPropertyFlags(cell.GetPropertyFlags() | UGCP_NOLOCALEFORMAT);
        // Has to come before Text(cell), because reading the text is what formats it.
        EXPECT_EQ(0, cell.GetTextLength()) << "formatted only when read";
        EXPECT_EQ(CString(c.text), Text(cell)) << c.number;
    }
}

TEST(UGCell, NumberTextFollowsTheLocaleSeparators)
{
    LocaleScope scope(GermanStyle());
    CUGCell cell;
    cell.SetNumber(1234.5);
    EXPECT_EQ(CString(L"1.234,5"), Text(cell));
    double back = 0;
    // The dot must be skipped as a thousands separator and the comma taken as the decimal sign;
    // read the English way, the text would start as 1.234.
    CUGCell::StringToNumber(L"1.234,5", &back);
    EXPECT_DOUBLE_EQ(1234.5, back);
    CUGCell::StringToNumber(L"12\u20ac", &back);
    EXPECT_DOUBLE_EQ(12.0, back);
    // `back` still holds 12 from the call before, so the 0 shows that text without a number is
    // written as zero and does not leave the output alone.
    CUGCell::StringToNumber(L"abc", &back);
    EXPECT_DOUBLE_EQ(0.0, back);
}

TEST(UGCell, DataTypeConversions)
{
    LocaleScope scope(EnglishStyle());
    CUGCell number;
    number.SetNumber(12.5);
    number.SetDataType(UG_DATA_CURRENCY);
    // Currency shows two decimals although none were set, and the number underneath stays 12.5.
    EXPECT_STREQ(L"12.50", number.GetText());
    EXPECT_DOUBLE_EQ(12.5, number.GetNumber());

    CUGCell text;
    text.SetText(L"12.34");
    text.SetDataType(UG_DATA_CURRENCY);
    EXPECT_STREQ(L"12.34", text.GetText());
    EXPECT_DOUBLE_EQ(12.34, text.GetNumber());

    CUGCell toNumber;
    toNumber.SetText(L"1,000.25");
    toNumber.SetDataType(UG_DATA_NUMBER);
    EXPECT_DOUBLE_EQ(1000.25, toNumber.GetNumber());
    // The conversion drops the old text "1,000.25"; the length stays 0 because new text is
    // formatted only when read.
    EXPECT_EQ(0, toNumber.GetTextLength());

    CUGCell notADate;
    notADate.SetText(L"no date");
    notADate.SetDataType(UG_DATA_DATETIME);
    // A failed conversion gives the number 0 but keeps the text, so what was typed is not lost.
    EXPECT_DOUBLE_EQ(0.0, notADate.GetNumber());
    EXPECT_STREQ(L"no date", notADate.GetText());

    // Text that is a number reads as one.
    CUGCell plain;
    plain.SetText(L"7.25");
    EXPECT_DOUBLE_EQ(7.25, plain.GetNumber());
}

TEST(UGCell, ResetAllForgetsTypeAndJoin)
{
    CUGCell cell;
    cell.SetCellType(3);
    cell.SetJoinInfo(TRUE, 2, 3);
    cell.SetBorder(UG_BDR_RAISED);
    cell.SetText(L"t");
    cell.ResetAll();
    EXPECT_EQ(UGCP_DEFAULTS, cell.GetPropertyFlags());
    // Switches the bits on without setting values, so the getters answer from the stored fields.
    // With the bits off they could fall back to defaults and hide a type or join that ResetAll had
    // left behind.
    cell.SetPropertyFlags(UGCP_CELLTYPE | UGCP_JOIN | UGCP_BORDERSTYLE);
    EXPECT_EQ(-1, cell.GetCellType());
    // Starting at 9, a value none of the checks expects, shows that GetJoinInfo really wrote all
    // three outputs.
    int origin = 9, colOffset = 9;
    long rowOffset = 9;
    cell.GetJoinInfo(&origin, &colOffset, &rowOffset);
    EXPECT_EQ(0, origin);
    EXPECT_EQ(-1, colOffset);
    EXPECT_EQ(-1, rowOffset);
    EXPECT_EQ(0, cell.GetBorder());
}
