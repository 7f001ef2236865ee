// The masked edit's element model, without a window: masks with separators
// (injected, as another locale would give them), literals and escapes,
// typing, deleting, pouring text in, and refused characters.
#include "oxctl/edit/OXMaskedEdit.h"

#include <gtest/gtest.h>

namespace {

// A masked edit whose locale separators are chosen by the test.
class LocaleEdit : public COXMaskedEdit {
public:
    LocaleEdit(LPCWSTR mask, WCHAR time = L':', WCHAR date = L'/', WCHAR decimal = L'.', WCHAR thousands = L',')
        : COXMaskedEdit(L"")
    {
        m_chIntlTime = time;
        m_chIntlDate = date;
        m_chIntlDecimal = decimal;
        m_chIntlThousands = thousands;
        BuildMaskElements(mask);
    }
};

// The application's time field: mask, then the prompt digit zero.
void TimeField(LocaleEdit& edit)
{
    edit.ChangePromptChar(L'0');
}

TEST(OXMaskedEditModel, TimeFieldsShowZerosWithTheLocaleSeparators)
{
    LocaleEdit colon(L"##:##:##");
    TimeField(colon);
    EXPECT_STREQ(L"00:00:00", colon.GetDisplayText());
    EXPECT_TRUE(colon.IsInputEmpty());

    LocaleEdit dot(L"##:##:##", L'.');
    TimeField(dot);
    EXPECT_STREQ(L"00.00.00", dot.GetDisplayText());

    // The range field's middle "//" are date separators.
    LocaleEdit range(L"##:##:##//##:##:##", L'.', L'-');
    TimeField(range);
    EXPECT_STREQ(L"00.00.00--00.00.00", range.GetDisplayText());
    EXPECT_EQ(12, range.GetInputData().GetLength());
}

TEST(OXMaskedEditModel, ElementTypesAndEscapes)
{
    LocaleEdit edit(L"\\#A-?>&<.,", L':', L'/', L'\'', L' ');
    ASSERT_EQ(9, edit.GetElementCount());
    const int types[] = {10, 5, 11, 6, 7, 9, 8, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(types[i], edit.GetElement(i)->m_eType) << i;
    EXPECT_STREQ(L"# -    ' ", edit.GetDisplayText());
    // Case conversion and classes.
    EXPECT_TRUE(edit.FillInputPositions(L"9qq#Y", 0, FALSE));
    EXPECT_STREQ(L"#9-qQ#y' ", edit.GetDisplayText());
    // "a" in a mask is a literal; a trailing backslash shows itself.
    LocaleEdit tail(L"a#\\");
    EXPECT_EQ(3, tail.GetElementCount());
    EXPECT_EQ(CMaskData::MaskDataTypeLITERAL, tail.GetElement(0)->m_eType);
    EXPECT_STREQ(L"a \\", tail.GetDisplayText());
}

TEST(OXMaskedEditModel, TypingFillsTheDigitsAndSkipsSeparators)
{
    LocaleEdit edit(L"##:##:##");
    TimeField(edit);
    int caret = 0;
    for (wchar_t ch : {L'1', L'2', L'3', L'4', L'5', L'6'}) {
        const int taken = edit.InsertInputChar(caret, ch);
        ASSERT_GE(taken, 0) << static_cast<char>(ch);
        caret = edit.NextInputPosition(taken + 1);
    }
    EXPECT_STREQ(L"12:34:56", edit.GetDisplayText());
    EXPECT_EQ(8, caret);
    // Insert mode pushes the last digit out of a full field.
    EXPECT_EQ(0, edit.InsertInputChar(0, L'9'));
    EXPECT_STREQ(L"91:23:45", edit.GetDisplayText());
}

TEST(OXMaskedEditModel, RefusedCharactersLeaveTheContent)
{
    LocaleEdit edit(L"##:##");
    TimeField(edit);
    edit.FillInputPositions(L"1234", 0, TRUE);
    EXPECT_EQ(-1, edit.InsertInputChar(1, L'x'));
    EXPECT_STREQ(L"12:34", edit.GetDisplayText());
    EXPECT_EQ(-1, edit.SetInputChar(3, L'x'));
    EXPECT_EQ(3, edit.SetInputChar(3, L'7'));
    EXPECT_STREQ(L"12:74", edit.GetDisplayText());
    // On a fixed element overwrite changes nothing.
    EXPECT_EQ(2, edit.SetInputChar(2, L'5'));
    EXPECT_STREQ(L"12:74", edit.GetDisplayText());
    EXPECT_FALSE(edit.IsInputElement(2));
    EXPECT_FALSE(edit.IsInputElement(5));
}

TEST(OXMaskedEditModel, DeletingMovesTheLaterDigitsLeftAcrossSeparators)
{
    LocaleEdit edit(L"##:##:##");
    TimeField(edit);
    edit.FillInputPositions(L"123456", 0, TRUE);
    EXPECT_EQ(1, edit.DeleteRange(1, 2));
    EXPECT_STREQ(L"13:45:60", edit.GetDisplayText());
    EXPECT_EQ(0, edit.DeleteRange(2, 3));  // a separator holds no input
    EXPECT_EQ(4, edit.DeleteRange(0, 5));
    EXPECT_STREQ(L"60:00:00", edit.GetDisplayText());
}

TEST(OXMaskedEditModel, PositionsAroundFixedElements)
{
    LocaleEdit edit(L"##:##");
    EXPECT_EQ(0, edit.NextInputPosition(-3));
    EXPECT_EQ(3, edit.NextInputPosition(2));
    EXPECT_EQ(5, edit.NextInputPosition(5));
    EXPECT_EQ(2, edit.PrevInputPosition(2));  // just after the input before the separator
    EXPECT_EQ(4, edit.PrevInputPosition(4));
    EXPECT_EQ(7, edit.PrevInputPosition(7));
    LocaleEdit lead(L"::#");
    EXPECT_EQ(2, lead.PrevInputPosition(0));  // none before: the next one
}

TEST(OXMaskedEditModel, StripLiteralsCutsOnlyRunsWhereTheMaskHasThem)
{
    LocaleEdit edit(L"##:##:##");
    EXPECT_STREQ(L"123456", edit.StripLiterals(L"12:34:56"));
    EXPECT_STREQ(L"1234", edit.StripLiterals(L"12:34"));
    EXPECT_STREQ(L"12.34.56", edit.StripLiterals(L"12.34.56"));
    LocaleEdit dot(L"##:##:##", L'.');
    EXPECT_STREQ(L"123456", dot.StripLiterals(L"12.34.56"));
    // A run at the very end of the mask is never cut.
    LocaleEdit unit(L"##s");
    EXPECT_STREQ(L"12s", unit.StripLiterals(L"12s"));
}

TEST(OXMaskedEditModel, PouringPositionallyKeepsPromptDigits)
{
    LocaleEdit edit(L"##:##:##");
    TimeField(edit);
    // Positional (what the application and WM_SETTEXT use): zeros stay.
    EXPECT_TRUE(edit.FillInputPositions(L"102030", 0, TRUE));
    EXPECT_STREQ(L"10:20:30", edit.GetDisplayText());
    // Keeping the first inputs and pouring the rest after them.
    EXPECT_TRUE(edit.FillInputPositions(L"45", 2, TRUE));
    EXPECT_STREQ(L"10:45:00", edit.GetDisplayText());
    // Not positional: prompts are dropped and refused characters skipped.
    EXPECT_FALSE(edit.FillInputPositions(L"10:20:30", 0, FALSE));
    EXPECT_STREQ(L"12:30:00", edit.GetDisplayText());
}

TEST(OXMaskedEditModel, PromptChangesSkipControlCharacters)
{
    LocaleEdit edit(L"##");
    edit.FillInputPositions(L"1", 0, TRUE);
    edit.ChangePromptChar(L'\n');
    EXPECT_EQ(L' ', edit.GetPromptChar());
    EXPECT_STREQ(L"1 ", edit.GetDisplayText());
    edit.ChangePromptChar(L'_');
    EXPECT_STREQ(L"1_", edit.GetDisplayText());
    EXPECT_TRUE(edit.FillInputPositions(L"", 0, TRUE));
    EXPECT_TRUE(edit.IsInputEmpty());
    EXPECT_EQ(0, edit.FirstEmptyPosition(0));
}

}  // namespace
