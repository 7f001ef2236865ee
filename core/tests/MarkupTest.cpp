// The XML reader: navigation, attributes, entities and malformed documents.
#include <gtest/gtest.h>

#include <string>

#include "core/Markup.h"

namespace {

// Puts CMarkup through the steps its callers take: SetDocument parses the whole text, FindElement
// moves to the next element on the current level, EnterElement and LeaveElement change the level,
// and the getters read the current element. A find has to come before the first enter, since
// nothing is current after parsing. A failed parse leaves nothing to find and a reason in
// GetError, which the next good parse clears. The last tests use huge, deeply nested and random
// input, where coming back with a result is the point.
TEST(Markup, EmptyOrTaglessTextIsNoDocument)
{
    for (const wchar_t* text : {static_cast<const wchar_t*>(nullptr), L"", L"just text", L"   \r\n"}) {
        CMarkup xml;
        EXPECT_FALSE(xml.SetDocument(text));
        EXPECT_FALSE(xml.FindElement(nullptr));
        EXPECT_FALSE(xml.FindElement(L"a"));
        EXPECT_FALSE(xml.EnterElement());
        EXPECT_STREQ(L"", xml.GetElementName());
    }
}

TEST(Markup, SkipsDeclarationsCommentsAndDocumentTypes)
{
    CMarkup xml;
    // The entity value holds a ">" in quotes and the document type has an inner bracket part, so
    // stopping at the first ">" would end it too early. The <fake/> inside the CDATA section is
    // text, which leaves profile_item as the only child to find.
    ASSERT_TRUE(
        xml.SetDocument(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!-- note -->"
                        L"<!DOCTYPE profile_config [ <!ENTITY e \"a>b\"> <!ELEMENT x ANY> ]>"
                        L"<profile_config><![CDATA[ <fake/> ]]><profile_item id='7'/></profile_config>"))
        << (LPCWSTR)xml.GetError();
    ASSERT_TRUE(xml.FindElement(L"profile_config"));
    ASSERT_TRUE(xml.EnterElement());
    ASSERT_TRUE(xml.FindElement(nullptr));
    EXPECT_STREQ(L"profile_item", xml.GetElementName());
    EXPECT_STREQ(L"7", xml.GetAttribute(L"id"));
    EXPECT_FALSE(xml.FindElement(nullptr));
}

TEST(Markup, NavigatesSiblingsChildrenAndBack)
{
    CMarkup xml;
    ASSERT_TRUE(xml.SetDocument(L"<r>text<a><x/><y/></a><b k=\"v\"/><c x='1'/></r><second/>"));
    EXPECT_FALSE(xml.LeaveElement());  // already at the top
    ASSERT_TRUE(xml.FindElement(L"r"));
    EXPECT_FALSE(xml.FindElement(L"second"));  // only the first top element counts
    ASSERT_TRUE(xml.EnterElement());
    ASSERT_TRUE(xml.FindElement(nullptr));
    EXPECT_STREQ(L"a", xml.GetElementName());
    ASSERT_TRUE(xml.EnterElement());
    ASSERT_TRUE(xml.FindElement(L"y"));  // skips x
    ASSERT_TRUE(xml.LeaveElement());
    EXPECT_STREQ(L"a", xml.GetElementName());
    // The search goes on after the element that was left.
    ASSERT_TRUE(xml.FindElement(L""));
    // An empty name matches any element, just as a null one does.
    EXPECT_STREQ(L"b", xml.GetElementName());
    EXPECT_STREQ(L"v", xml.GetAttribute(L"k"));
    ASSERT_TRUE(xml.FindElement(nullptr));
    EXPECT_STREQ(L"c", xml.GetElementName());
    EXPECT_STREQ(L"1", xml.GetAttribute(L"x"));
    // k belongs to b, the element before; attributes are read from the current element alone.
    EXPECT_STREQ(L"", xml.GetAttribute(L"k"));
    EXPECT_FALSE(xml.FindElement(nullptr));
    EXPECT_STREQ(L"c", xml.GetElementName());  // a failed find changes nothing
    // Entering an element without children leaves nothing current.
    ASSERT_TRUE(xml.EnterElement());
    EXPECT_FALSE(xml.FindElement(nullptr));
    EXPECT_FALSE(xml.EnterElement());
}

TEST(Markup, NamesMatchWholeAndWithCase)
{
    CMarkup xml;
    // <sizes/> stands in front, so a comparison by the first letters would stop there instead of
    // at <size n='1'/>.
    ASSERT_TRUE(xml.SetDocument(L"<v><sizes/><video/><size n='1'/><size n='2'/></v>"));
    ASSERT_TRUE(xml.FindElement(L"v"));
    ASSERT_TRUE(xml.EnterElement());
    EXPECT_FALSE(xml.FindElement(L"Video"));
    // The failed search for "Video" did not use up the children: this one still starts at the
    // first of them.
    ASSERT_TRUE(xml.FindElement(L"size"));
    EXPECT_STREQ(L"1", xml.GetAttribute(L"n"));
    ASSERT_TRUE(xml.FindElement(L"size"));
    EXPECT_STREQ(L"2", xml.GetAttribute(L"n"));
    // The search only goes forward and does not wrap round to the first match.
    EXPECT_FALSE(xml.FindElement(L"size"));
}

TEST(Markup, AttributesMustBeQuotedAndDecodeFiveEntities)
{
    CMarkup xml;
    // The unquoted x=1 does not make the document fail; the attribute merely reads as empty.
    ASSERT_TRUE(xml.SetDocument(L"<a x=1 y=\"2\" t='6&gt;7 &amp; &bogus; &lt' q=\"&quot;&apos;\" e=''></a>"));
    ASSERT_TRUE(xml.FindElement(L"a"));
    EXPECT_STREQ(L"", xml.GetAttribute(L"x"));
    EXPECT_STREQ(L"2", xml.GetAttribute(L"y"));
    // &gt; and &amp; are decoded, while an unknown name and an entity without its semicolon stay
    // as written.
    EXPECT_STREQ(L"6>7 & &bogus; &lt", xml.GetAttribute(L"t"));
    EXPECT_STREQ(L"\"'", xml.GetAttribute(L"q"));
    EXPECT_STREQ(L"", xml.GetAttribute(L"e"));
    EXPECT_STREQ(L"", xml.GetAttribute(L"missing"));
    EXPECT_STREQ(L"", xml.GetAttribute(nullptr));
}

TEST(Markup, MalformedDocumentsFailWithAReason)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* error;
    };
    // The reason names the element that is open at that point: in <a><b></a> the end tag meets b,
    // so b is named and not a.
    const Case cases[] = {
        {L"<a></b>", L"End tag does not correspond to a"},
        {L"<a>", L"End tag of a element not found"},
        {L"<a><b></a>", L"End tag does not correspond to b"},
        {L"<profile_config><profile_item id='1'", L"End of tag not found"},
        {L"<a><", L"Abrupt end within tag"},
        {L"<\"a\"/>", L"Tag starts with quote"},
        {L"<!-- never closed <a/>", L"Invalid node"},
        {L"<?xml version='1.0' <a/>", L"Invalid node"},
        {L"<a></a", L"End tag not completed for element a"},
        {L"<a>text</>", L"End tag does not correspond to a"},
        {L"<a><b/>x", L"End tag of a element not found"},
        {L"</a></b>", L"End tag a without a start tag"},
        {L"<?xml version='1.0'?></a>", L"End tag a without a start tag"},
        {L"<a x='1>", L"End of tag not found"},
    };
    for (const Case& c : cases) {
        // A new reader for each text, so no reason can be left over from the case before.
        CMarkup xml;
        EXPECT_FALSE(xml.SetDocument(c.text)) << c.text;
        EXPECT_STREQ(c.error, xml.GetError()) << c.text;
        EXPECT_FALSE(xml.FindElement(nullptr)) << c.text;
    }
    // A good document after a bad one parses, and the reason is gone.
    CMarkup xml;
    EXPECT_FALSE(xml.SetDocument(L"<a>"));
    EXPECT_TRUE(xml.SetDocument(L"<a/>"));
    EXPECT_STREQ(L"", xml.GetError());
}

TEST(Markup, HugeValuesAndDeepNestingAreHandled)
{
    // 1 << 20 is 1,048,576 characters in one attribute.
    const std::wstring value(1 << 20, L'v');
    CMarkup xml;
    ASSERT_TRUE(xml.SetDocument((L"<a big=\"" + value + L"\"><b/></a>").c_str()));
    ASSERT_TRUE(xml.FindElement(L"a"));
    EXPECT_EQ(static_cast<int>(value.size()), xml.GetAttribute(L"big").GetLength());

    // Nesting within the limit parses; far deeper nesting is refused, not a
    // stack overflow.
    std::wstring nested;
    for (int i = 0; i < 200; ++i)
        nested += L"<n>";
    for (int i = 0; i < 200; ++i)
        nested += L"</n>";
    EXPECT_TRUE(xml.SetDocument(nested.c_str()));
    std::wstring deep;
    for (int i = 0; i < 100000; ++i)
        deep += L"<n>";
    EXPECT_FALSE(xml.SetDocument(deep.c_str()));
    // None of these tags is closed, yet the reason is the depth and not a missing end tag: the
    // limit is checked on the way down.
    EXPECT_STREQ(L"Element nesting too deep", xml.GetError());
}

TEST(Markup, GarbageNeverCrashesOrHangs)
{
    // Deterministic pseudo-random text over the characters that matter most
    // to the scanner; every document must come back with a result.
    const wchar_t alphabet[] = L"<>/=\"'?!-[] \nabx&;\x00e9";
    // The array's size counts the ending null, which must not be drawn.
    const size_t letters = sizeof alphabet / sizeof alphabet[0] - 1;
    unsigned seed = 12345;
    int parsed = 0;
    for (int round = 0; round < 2000; ++round) {
        std::wstring text;
        // The lengths run from 1 to 200, so each occurs ten times in 2000 rounds.
        const int length = 1 + round % 200;
        for (int i = 0; i < length; ++i) {
            // Unsigned overflow wraps by definition, so the sequence is the same on each run. The
            // low bits of such a generator repeat in short cycles, so the letter is taken from the
            // upper ones.
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % letters];
        }
        CMarkup xml;
        if (xml.SetDocument(text.c_str()))
            ++parsed;
        // Walk whatever was found, with a bound in case navigation loops.
        for (int step = 0; step < 1000 && xml.FindElement(nullptr); ++step) {
            xml.GetAttribute(L"a");
            xml.GetAttribute(L"");
            xml.GetElementName();
            // Takes turns going down and up, so that both moves are tried from odd positions.
            if (step % 2 == 0)
                xml.EnterElement();
            else
                xml.LeaveElement();
        }
    }
    // The number is only reported; the test passes once every round has come back.
    SUCCEED() << parsed << " of 2000 random texts parsed";
}

}  // namespace
