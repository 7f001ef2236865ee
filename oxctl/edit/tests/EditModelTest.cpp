// The extended edit's text model, without a window: masks and fixed texts,
// insert positions, insert and overwrite, deletion with CR/LF pairs.
#include "oxctl/edit/OXEdit.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const wchar_t* mask;
    BOOL accepted;
    const wchar_t* before;
    const wchar_t* after;
};

TEST(OXEditModel, MasksSplitIntoFixedTexts)
{
    const MaskCase cases[] = {
        {L"#", TRUE, L"", L""},          {L"Name: # kg", TRUE, L"Name: ", L" kg"},
        {L"a##b#c", TRUE, L"a#b", L"c"}, {L"x#y#z", TRUE, L"x", L"yz"},  // a second single "#" adds nothing
        {L"a###", TRUE, L"a#", L""},                                     // "##" then the input at the end
        {L"##", FALSE, L"", L""},                                        // only pairs: refused, the old mask "#" back
        {L"####", FALSE, L"", L""},
    };
    for (const MaskCase& c : cases) {
        COXEdit edit;
        edit.SetInputText(L"old", 0);
        EXPECT_EQ(c.accepted, edit.SetMask(c.mask)) << c.mask;
        EXPECT_STREQ(c.before, edit.GetLeftLiterals()) << c.mask;
        EXPECT_STREQ(c.after, edit.GetRightLiterals()) << c.mask;
        EXPECT_TRUE(edit.GetInputText().IsEmpty()) << c.mask;
        EXPECT_STREQ(c.accepted ? c.mask : L"#", edit.GetMask()) << c.mask;
    }
}

TEST(OXEditModel, MaskWithoutHashChangesNothing)
{
    COXEdit edit;
    ASSERT_TRUE(edit.SetMask(L"<#>"));
    edit.SetInputText(L"kept", 0);
    EXPECT_FALSE(edit.SetMask(L"plain"));
    EXPECT_FALSE(edit.SetMask(L""));
    EXPECT_FALSE(edit.SetMask(nullptr));
    EXPECT_STREQ(L"<", edit.GetLeftLiterals());
    EXPECT_STREQ(L"kept", edit.GetInputText());
}

TEST(OXEditModel, InsertPositionsStayInsideTheInput)
{
    COXEdit edit;
    ASSERT_TRUE(edit.SetMask(L"Word # word"));  // B = 5
    edit.SetInputText(L"abc", 0);               // input at 5..8
    EXPECT_FALSE(edit.IsInsertPosition(4));
    EXPECT_TRUE(edit.IsInsertPosition(5));
    EXPECT_TRUE(edit.IsInsertPosition(8));
    EXPECT_FALSE(edit.IsInputPosition(8));
    EXPECT_EQ(5, edit.NextInsertPosition(0));  // Home lands after "Word "
    EXPECT_EQ(8, edit.NextInsertPosition(12));
    EXPECT_EQ(8, edit.PrevInsertPosition(13));  // End lands before " word"
    EXPECT_EQ(5, edit.PrevInsertPosition(2));
}

TEST(OXEditModel, InsertAndOverwriteModes)
{
    COXEdit edit;
    ASSERT_TRUE(edit.SetMask(L"[#]"));
    EXPECT_TRUE(edit.SetInputText(L"ac", 0));
    EXPECT_EQ(2, edit.InsertChar(2, L'b'));  // before "c"
    EXPECT_STREQ(L"abc", edit.GetInputText());
    // On the fixed "[": the character goes to the first insert position.
    EXPECT_EQ(1, edit.InsertChar(0, L'd'));
    EXPECT_STREQ(L"dabc", edit.GetInputText());

    COXEdit over;
    ASSERT_TRUE(over.SetMask(L"#"));
    over.SetInsertMode(FALSE);
    over.SetInputText(L"xyz", 0);
    EXPECT_EQ(1, over.ReplaceChar(1, L'Q'));
    EXPECT_STREQ(L"xQz", over.GetInputText());
    // Overwrite mode never adds at the end of the input.
    EXPECT_EQ(-1, over.ReplaceChar(3, L'!'));
    EXPECT_STREQ(L"xQz", over.GetInputText());
    // SetInputText overwrites in place and grows past the end.
    EXPECT_TRUE(over.SetInputText(L"1234", 1));
    EXPECT_STREQ(L"x1234", over.GetInputText());
}

TEST(OXEditModel, SetInputTextRefusesIndexesOutsideTheInput)
{
    COXEdit edit;
    edit.SetInputText(L"ab", 0);
    EXPECT_FALSE(edit.SetInputText(L"x", -1));
    EXPECT_FALSE(edit.SetInputText(L"x", 3));
    EXPECT_TRUE(edit.SetInputText(L"x", 2));
    EXPECT_STREQ(L"abx", edit.GetInputText());
}

TEST(OXEditModel, DeletingHalfOfALineBreakDeletesBoth)
{
    COXEdit edit;
    edit.SetInputText(L"a\r\nb", 0);
    int start = 1;
    int end = 2;  // the carriage return alone
    EXPECT_EQ(2, edit.DeleteRange(start, end));
    EXPECT_STREQ(L"ab", edit.GetInputText());

    edit.EmptyData(TRUE);
    edit.SetInputText(L"a\r\nb", 0);
    start = 2;
    end = 3;  // the line feed alone
    EXPECT_EQ(2, edit.DeleteRange(start, end));
    EXPECT_EQ(1, start);  // the range start moves back over the carriage return
    EXPECT_STREQ(L"ab", edit.GetInputText());
}

TEST(OXEditModel, DeleteRangeSkipsTheFixedTexts)
{
    COXEdit edit;
    ASSERT_TRUE(edit.SetMask(L"<<#>>"));
    edit.SetInputText(L"xyz", 0);
    int start = 0;
    int end = 8;
    EXPECT_EQ(3, edit.DeleteRange(start, end));
    EXPECT_TRUE(edit.GetInputText().IsEmpty());
    EXPECT_STREQ(L"<<", edit.GetLeftLiterals());
    start = 5;
    end = 4;
    EXPECT_EQ(0, edit.DeleteRange(start, end));
}

TEST(OXEditModel, EmptyAllEmptiesTheFixedTextsToo)
{
    COXEdit edit;
    ASSERT_TRUE(edit.SetMask(L"a#b"));
    edit.SetInputText(L"in", 0);
    edit.EmptyData(TRUE);
    EXPECT_STREQ(L"a", edit.GetLeftLiterals());
    EXPECT_TRUE(edit.GetInputText().IsEmpty());
    edit.EmptyData(FALSE);
    EXPECT_TRUE(edit.GetLeftLiterals().IsEmpty());
    EXPECT_TRUE(edit.GetRightLiterals().IsEmpty());
}

}  // namespace
