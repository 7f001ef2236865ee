// The owner-drawn list's rules that need no window: the compare table, the
// number and duration formats, column names, tool ids, the cut text and the
// header arrow.
#include <gtest/gtest.h>

#include "shellctl/LocaleInfo.h"
#include "shellctl/UIODListCtrl.h"

namespace {

// Sets the locale values for one test and puts the user's back.
class Separators {
public:
    // Saves the current values before setting its own. The instance is shared, so without the
    // restore later tests would run with these separators.
    Separators(LPCWSTR decimal, LPCWSTR thousands, LPCWSTR negative)
    {
        CLocaleInfo& info = CLocaleInfo::Instance();
        // The order of this list fixes the indexes the destructor uses: 0 decimal, 1 thousands, 2
        // negative sign. A value that is null is saved as an empty string.
        for (auto value : {CLocaleInfo::DecimalSeparator, CLocaleInfo::ThousandSeparator, CLocaleInfo::NegativeSign})
            m_saved.push_back(info.Get(value) ? info.Get(value) : L"");
        info.Set(CLocaleInfo::DecimalSeparator, decimal);
        info.Set(CLocaleInfo::ThousandSeparator, thousands);
        info.Set(CLocaleInfo::NegativeSign, negative);
    }
    ~Separators()
    {
        CLocaleInfo& info = CLocaleInfo::Instance();
        info.Set(CLocaleInfo::DecimalSeparator, m_saved[0].c_str());
        info.Set(CLocaleInfo::ThousandSeparator, m_saved[1].c_str());
        info.Set(CLocaleInfo::NegativeSign, m_saved[2].c_str());
    }

private:
    std::vector<std::wstring> m_saved;
};

// Sets the heading text directly, so column lookup can be tested without creating a window or
// inserting columns.
class ListProbe : public CUIODListCtrl {
public:
    void SetHeadings(LPCWSTR headings) { m_headings = headings; }
};

// Calls the compare function as a list sort would, with two rows and the sort settings passed as
// LPARAM pointers. All three are locals that outlive the call.
int Compare(int type, LPCWSTR a, LPCWSTR b, bool ascending = true)
{
    CUIStrListCtrlData first(1), second(1);
    first.SetText(0, a);
    second.SetText(0, b);
    CUIODListCtrlSortInfo sort(ascending, 0, type);
    return CompareItems(reinterpret_cast<LPARAM>(&first), reinterpret_cast<LPARAM>(&second),
                        reinterpret_cast<LPARAM>(&sort));
}

// Reduces a result to -1, 0 or 1, so the table depends on the order alone and not on the size of
// the difference.
int Sign(int v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

}  // namespace

TEST(ListLogic, CompareTable)
{
    // The same digits order differently by type: 9 comes before 10 as an integer, but "10" comes
    // before "9" as text. A text that is no date compares equal to a date, while an empty one
    // sorts before it.
    const struct {
        int type;
        LPCWSTR a, b;
        int ascending;  // the sign of the result
    } cases[] = {
        {UI_TYPE_INT, L"9", L"10", -1},
        {UI_TYPE_TEXT, L"10", L"9", -1},
        {UI_TYPE_TEXT, L"abc", L"ABC", 0},
        {UI_TYPE_TEXT, L"apple", L"Banana", -1},
        {UI_TYPE_INT_IN_TEXT, L"12 KB", L"9 KB", 1},
        {UI_TYPE_INT_IN_TEXT, L"-3 s", L"2 s", -1},
        {UI_TYPE_REAL, L"2.5", L"2.25", 1},
        {UI_TYPE_REAL, L"1.0", L"1", 0},
        {UI_TYPE_REAL_IN_TEXT, L"1.5 MB", L"1.25 MB", 1},
        {UI_TYPE_DATE, L"1/2/2024 10:00:00", L"1/2/2024 09:00:00", 1},
        {UI_TYPE_DATE, L"3/1/2023", L"3/1/2024", -1},
        {UI_TYPE_DATE, L"not a date", L"3/1/2024", 0},
        {UI_TYPE_DATE, L"", L"3/1/2024", -1},
        {UI_TYPE_NUMBER, L"1,234", L"999", -1},  // formatted numbers sort as text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        EXPECT_EQ(Sign(Compare(c.type, c.a, c.b)), c.ascending);
        // Equal pairs must stay 0 in both directions, which negating 0 also gives.
        EXPECT_EQ(Sign(Compare(c.type, c.a, c.b, false)), -c.ascending) << "descending negates";
    }
    // Signs are kept wherever they stand, not just in front. Without the decimal point, "-1.5"
    // closes up to "-15".
    EXPECT_STREQ(KeepNumberChars(L"-1.5 KB +2", FALSE), L"-15+2");
    EXPECT_STREQ(KeepNumberChars(L"-1.5 KB +2", TRUE), L"-1.5+2");
}

TEST(ListLogic, NumbersAndDurationsWithTheLocaleSeparators)
{
    ListProbe list;
    // FormatNumber changes its argument in place, so each call works on a fresh copy.
    auto number = [&](LPCWSTR in) {
        CString text = in;
        list.FormatNumber(text);
        return text;
    };
    auto duration = [&](LPCWSTR in) {
        CString text = in;
        list.FormatDuration(text);
        return text;
    };
    {
        // The inner scope puts the saved values back before the next block sets its own.
        Separators english(L".", L",", L"-");
        EXPECT_STREQ(number(L"1234567"), L"1,234,567");
        EXPECT_STREQ(number(L"123"), L"123");
        EXPECT_STREQ(number(L"1234"), L"1,234");
        // Only the whole part is grouped: 1234567 becomes 1,234,567, with the sign and ".25" left
        // as they were.
        EXPECT_STREQ(number(L"-1234567.25"), L"-1,234,567.25");
        // The sign doesn't count as a digit, so three digits get no separator after it.
        EXPECT_STREQ(number(L"-123"), L"-123");
        EXPECT_STREQ(number(L"123456.5"), L"123,456.5");
        // 125 seconds are 2 * 60 + 5, and the seconds are not padded to two digits.
        EXPECT_STREQ(duration(L"125"), L"2:5");
        EXPECT_STREQ(duration(L"65"), L"1:5");
        EXPECT_STREQ(duration(L"0"), L"0");
        // The fraction is cut, not rounded: 59.9 gives 59 seconds and not a full minute. Unlike a
        // plain "0", it is shown with its minutes.
        EXPECT_STREQ(duration(L"59.9"), L"0:59");
    }
    {
        Separators german(L",", L".", L"-");
        EXPECT_STREQ(number(L"1234567,5"), L"1.234.567,5");
        // The comma is the decimal sign here, so 61,7 is cut to 61 seconds, or 1:1.
        EXPECT_STREQ(duration(L"61,7"), L"1:1");
    }
}

TEST(ListLogic, ColumnNamesToolIdsAndCutTexts)
{
    ListProbe list;
    // Headings are separated by bars and a column is its position from 0. The lookup ignores case,
    // and an unknown name gives -1.
    list.SetHeadings(L"Name|Size");
    EXPECT_EQ(list.FindColumn(L"size"), 1);
    EXPECT_EQ(list.FindColumn(L"Name"), 0);
    EXPECT_EQ(list.FindColumn(L"Type"), -1);
    list.SetHeadings(L"Name|FileSize");
    EXPECT_EQ(list.FindColumn(L"size"), 1) << "a name matches inside a longer caption";

    EXPECT_STREQ(CUIODListCtrl::ReplaceColumnName(L"Name|Size|Type", L"Size", L"Bytes"), L"Name|Bytes|Type");
    EXPECT_STREQ(CUIODListCtrl::ReplaceColumnName(L"Name|Size", L"Date", L"When"), L"Name|Size");

    // Both values fit row * 1024 + column + 1: here 1024 + 2 + 1. The first cell thus gets 1,
    // never 0.
    EXPECT_EQ(CUIODListCtrl::CellToolId(1, 2), 1027);
    EXPECT_EQ(CUIODListCtrl::CellToolId(0, 0), 1);

    // A memory device context is enough to measure text, so no window is needed. The expected
    // widths are measured with the same font the cut uses.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    CDC* cdc = CDC::FromHandle(dc);
    SIZE ab = {}, dots = {}, a = {};
    GetTextExtentPoint32W(dc, L"ab", 2, &ab);
    GetTextExtentPoint32W(dc, L"...", 3, &dots);
    GetTextExtentPoint32W(dc, L"a", 1, &a);
    EXPECT_STREQ(CUIODListCtrl::EllipsizeText(cdc, L"abcdef", ab.cx + dots.cx, 0), L"ab...");
    // Even when not one character fits, the first is kept in front of the dots.
    EXPECT_STREQ(CUIODListCtrl::EllipsizeText(cdc, L"abcdef", a.cx / 2, 0), L"a...");
    EXPECT_STREQ(CUIODListCtrl::EllipsizeText(cdc, L"abcdef", 1000, 4), L"abcdef");
    EXPECT_STREQ(CUIODListCtrl::EllipsizeText(cdc, L"", 1, 4), L"");
    DeleteDC(dc);

    // The arrow points up for an ascending sort, down for a descending one.
    std::vector<POINT> light, dark;
    CODHeaderCtrl::ArrowLines(CRect(0, 0, 100, 20), 3, TRUE, light, dark);
    ASSERT_EQ(light.size(), 3u);
    EXPECT_EQ(light[0].x, 88);
    EXPECT_EQ(light[0].y, 5);
    EXPECT_LT(light[0].y, light[1].y) << "the tip is at the top";
    CODHeaderCtrl::ArrowLines(CRect(0, 0, 100, 20), 3, FALSE, light, dark);
    // The vectors are reused from the first call, so exactly three points means that none of the
    // earlier ones remain.
    ASSERT_EQ(dark.size(), 3u);
    EXPECT_GT(light[1].y, light[0].y) << "the tip is at the bottom";
}

TEST(ListLogic, RowsNeedColumns)
{
    // This list has neither a window nor columns, so each call must fail through its return value:
    // -1, FALSE or 0.
    CUIODListCtrl list;
    EXPECT_EQ(list.AddRow(7), -1) << "no columns: no row, and not row 0";
    EXPECT_FALSE(list.SetCellText(0, 0, L"x"));
    EXPECT_EQ(list.GetRowUserData(0), 0u);
    EXPECT_FALSE(list.SetRowUserData(-1, 1));
}
