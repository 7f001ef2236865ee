// CString, CStringA and FormatWideV: the Windows printf rule, the limits of
// formatting, and the edges of slicing, searching and buffers.
#include "framework/coll.h"
#include "framework/str.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// FormatWideV takes a va_list, so this variadic front lets the tests pass plain arguments. The
// result is the number of characters stored.
int FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = FormatWideV(buffer, capacity, format, args);
    va_end(args);
    return n;
}

// Runs one row of the printf table through both CString::Format and FormatWideV.
template <class... Args>
void ExpectFormat(const wchar_t* expected, const wchar_t* format, Args... args)
{
    // Names the failing row in the output; the format is converted because test messages are
    // narrow text.
    SCOPED_TRACE(testing::Message() << "format " << CStringA(format));
    CString viaCString;
    viaCString.Format(format, args...);
    EXPECT_STREQ(expected, viaCString);
    EXPECT_EQ(static_cast<int>(wcslen(expected)), viaCString.GetLength());

    // Expected texts must stay below 256 characters, or this half of the check would cut them off.
    wchar_t buffer[256];
    const int n = FormatWide(buffer, 256, format, args...);
    EXPECT_STREQ(expected, buffer);
    EXPECT_EQ(static_cast<int>(wcslen(expected)), n);
}

// The parameter is a plain function pointer, so only lambdas without captures fit. Exceptions
// arrive as pointers, and whoever catches one must call Delete on it.
void ExpectInvalidArg(void (*action)())
{
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        e->Delete();
    }
}

}  // namespace

TEST(PrintfRule, WindowsConversionsThroughCStringAndFormatWideV)
{
    // In a wide format %s and %c take wide text and %S and %C narrow text; the prefixes h and l
    // fix the width whatever the case of the letter.
    ExpectFormat(L"abc", L"%s", L"abc");
    ExpectFormat(L"abc", L"%S", "abc");
    ExpectFormat(L"abc", L"%hs", "abc");
    ExpectFormat(L"abc", L"%ls", L"abc");
    ExpectFormat(L"\u00e9", L"%c", L'\u00e9');
    ExpectFormat(L"x", L"%C", 'x');
    // 2 to the power 40 doesn't fit in 32 bits, so a conversion that read only half of the
    // argument would show here.
    ExpectFormat(L"1099511627776", L"%I64d", 1LL << 40);
    ExpectFormat(L"-1", L"%I64d", -1LL);
    ExpectFormat(L"-5", L"%ld", -5L);
    ExpectFormat(L"42", L"%d", 42);
    ExpectFormat(L"0a", L"%02x", 10);
    ExpectFormat(L"0A", L"%02X", 10);
    ExpectFormat(L"00ABCDEF", L"%08X", 0x00ABCDEF);
    ExpectFormat(L"1.500000", L"%f", 1.5);
    ExpectFormat(L"%", L"%%");
    ExpectFormat(L"[  ab]", L"[%4s]", L"ab");
    // Several arguments of different sizes in a row show that each conversion takes exactly its
    // own.
    ExpectFormat(L"a=1 b=xyz c=2", L"a=%d b=%s c=%u", 1, L"xyz", 2u);
}

TEST(PrintfRule, DecimalPointIgnoresTheUserLocale)
{
    ExpectFormat(L"3.14", L"%2.2f", 3.14159);
    const LCID before = GetThreadLocale();
    // German writes a decimal comma, so 3,14 would appear if the thread's locale were used. It is
    // put back afterwards because later tests run on the same thread.
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT)));
    ExpectFormat(L"3.14", L"%2.2f", 3.14159);
    SetThreadLocale(before);
}

TEST(PrintfRule, LongDecimalsShowTheRuntimesDigits)
{
    // Wine's msvcrt prints the exact binary value. Pinned so that a change of
    // C runtime shows up here rather than in a grid cell.
    ExpectFormat(L"0.10000000000000000555", L"%.20f", 0.1);
}

TEST(PrintfRule, FormatWideVCutsAtCapacityAndTerminates)
{
    const std::wstring longText(6000, L'x');
    // Filled with '#' so that the terminator found at the end must have been written by the call.
    std::vector<wchar_t> buffer(5120, L'#');
    // 5120 places hold 5119 characters and the terminator. The result is the count stored, not the
    // 6000 the full text would need, so it can't be used to size a larger buffer.
    EXPECT_EQ(5119, FormatWide(buffer.data(), buffer.size(), L"%s", longText.c_str()));
    EXPECT_EQ(L'\0', buffer[5119]);
    EXPECT_EQ(5119u, wcslen(buffer.data()));

    // Exactly full, one over, and tiny capacities.
    wchar_t small[6];
    // Five characters and the terminator fill six places. The next call has one character too many
    // and gives the same text and the same count, so the result alone doesn't reveal a cut.
    EXPECT_EQ(5, FormatWide(small, 6, L"%s", L"abcde"));
    EXPECT_STREQ(L"abcde", small);
    EXPECT_EQ(5, FormatWide(small, 6, L"%s", L"abcdef"));
    EXPECT_STREQ(L"abcde", small);
    // One place holds only the terminator; with a capacity of 0 there is no room even for that,
    // and both return 0.
    EXPECT_EQ(0, FormatWide(small, 1, L"%d", 12345));
    EXPECT_STREQ(L"", small);
    EXPECT_EQ(0, FormatWide(small, 0, L"%d", 12345));
}

TEST(PrintfRule, FormatHasNoLengthLimit)
{
    // Around the first attempt's buffer, and far beyond it.
    for (int length : {0, 1, 510, 511, 512, 513, 100000}) {
        SCOPED_TRACE(length);
        const std::wstring text(static_cast<size_t>(length), L'y');
        CString s;
        s.Format(L"<%s>%d", text.c_str(), 7);
        // The two brackets and the 7 add three characters, so a text of 510 gives 513.
        EXPECT_EQ(length + 3, s.GetLength());
        EXPECT_EQ(std::wstring(L"<") + text + L">7", std::wstring(s));
    }
    CString s(L"old");
    // A null format empties the string instead of leaving the old text.
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringEdges, SlicesClampAndNeverThrow)
{
    const CString s(L"abcdef");
    struct Row {
        CString got;
        const wchar_t* expected;
    } rows[] = {
        {s.Left(-1), L""},          {s.Left(0), L""},          {s.Left(3), L"abc"},       {s.Left(100), L"abcdef"},
        {s.Mid(-2), L"abcdef"},     {s.Mid(2), L"cdef"},       {s.Mid(6), L""},           {s.Mid(100), L""},
        {s.Mid(2, 2), L"cd"},       {s.Mid(2, 100), L"cdef"},  {s.Mid(2, -1), L""},       {s.Mid(-1, 2), L"ab"},
        {s.Right(-1), L""},         {s.Right(2), L"ef"},       {s.Right(100), L"abcdef"}, {CString().Left(1), L""},
        {CString().Mid(0, 5), L""}, {CString().Right(3), L""},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(row.expected, row.got);
}

TEST(CStringEdges, FindAndReverseFind)
{
    const CString s(L"abcabc");
    EXPECT_EQ(2, s.Find(L'c'));
    // The start index is part of the search and the result counts from the beginning of the
    // string: from 3 on, the next c is at 5.
    EXPECT_EQ(5, s.Find(L'c', 3));
    EXPECT_EQ(0, s.Find(L'a', -5));
    EXPECT_EQ(-1, s.Find(L'a', 6));
    EXPECT_EQ(-1, s.Find(L'a', 100));
    EXPECT_EQ(-1, s.Find(L'z'));
    EXPECT_EQ(1, s.Find(L"bc"));
    EXPECT_EQ(4, s.Find(L"bc", 2));
    // From 5 on only "c" is left, too short for a match; a start at or past the end likewise finds
    // nothing.
    EXPECT_EQ(-1, s.Find(L"bc", 5));
    EXPECT_EQ(-1, s.Find(L"bc", 100));
    EXPECT_EQ(-1, s.Find(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(5, s.ReverseFind(L'c'));
    EXPECT_EQ(-1, s.ReverseFind(L'z'));
    EXPECT_EQ(-1, CString().Find(L'a'));
    EXPECT_EQ(-1, CString().ReverseFind(L'a'));
}

TEST(CStringEdges, ReplaceRemoveInsert)
{
    CString s(L"aaaa");
    // An empty or null search text matches nothing, so the string stays as it is and the count is
    // 0.
    EXPECT_EQ(0, s.Replace(L"", L"x"));
    EXPECT_STREQ(L"aaaa", s);
    EXPECT_EQ(0, s.Replace(nullptr, L"x"));
    // The four letters hold two separate pairs, each replaced by one a. The result "aa" isn't
    // searched again, or it would shrink further.
    EXPECT_EQ(2, s.Replace(L"aa", L"a"));  // left to right, no overlaps
    EXPECT_STREQ(L"aa", s);
    // A null replacement deletes each match.
    EXPECT_EQ(2, s.Replace(L"a", nullptr));
    EXPECT_STREQ(L"", s);

    s = L"a.b.c";
    EXPECT_EQ(2, s.Replace(L'.', L'/'));
    EXPECT_STREQ(L"a/b/c", s);
    EXPECT_EQ(2, s.Replace(L"/", L"::"));
    EXPECT_STREQ(L"a::b::c", s);
    EXPECT_EQ(4, s.Remove(L':'));
    EXPECT_STREQ(L"abc", s);

    // Positions are clamped to the text and the new length is returned: "abc!" is 4, ">>abc!" is
    // 6, and a dash at index 3 makes ">>a-bc!" with 7.
    EXPECT_EQ(4, s.Insert(100, L'!'));
    EXPECT_EQ(6, s.Insert(-3, L">>"));
    EXPECT_EQ(7, s.Insert(3, L'-'));
    EXPECT_STREQ(L">>a-bc!", s);
    // The source lies in the buffer that has to grow from 7 to 14 characters, so the text must not
    // be lost when that buffer moves or shifts.
    s.Insert(0, static_cast<const wchar_t*>(s));  // text from the string itself
    EXPECT_STREQ(L">>a-bc!>>a-bc!", s);
}

TEST(CStringEdges, CaseAndComparison)
{
    EXPECT_EQ(0, CString(L"Movalto").CompareNoCase(L"MOVALTO"));
    // Letters beyond ASCII fold too, so É and é are equal.
    EXPECT_EQ(0, CString(L"\u00c9COLE").CompareNoCase(L"\u00e9cole"));
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
    EXPECT_GT(CString(L"abd").CompareNoCase(L"ABC"), 0);
    // When one text is the beginning of the other, the shorter sorts first.
    EXPECT_LT(CString(L"ab").CompareNoCase(L"ABC"), 0);
    EXPECT_NE(0, CString(L"abc").Compare(L"ABC"));
    // A null pointer compares like an empty string.
    EXPECT_EQ(0, CString().Compare(nullptr));
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    EXPECT_TRUE(CString(L"x") == L"x");
    EXPECT_TRUE(L"x" != CString(L"y"));

    CString s(L"\u00c4bc\u00d6");
    s.MakeLower();
    EXPECT_STREQ(L"\u00e4bc\u00f6", s);
    s.MakeUpper();
    EXPECT_STREQ(L"\u00c4BC\u00d6", s);
}

TEST(CStringEdges, Trimming)
{
    CString s(L" \t a b \r\n");
    EXPECT_STREQ(L"a b", s.Trim());
    s = L"xxaxx";
    EXPECT_STREQ(L"axx", s.TrimLeft(L'x'));
    EXPECT_STREQ(L"a", s.TrimRight(L'x'));
    s = L"-=a=-";
    // The argument is a set of characters, not a word, so their order doesn't matter.
    EXPECT_STREQ(L"a", s.Trim(L"=-"));
    s = L"  ";
    EXPECT_STREQ(L"", s.TrimRight());
    s = L"\u3000x";  // ideographic space counts as white space
    EXPECT_STREQ(L"x", s.TrimLeft());
}

TEST(CStringEdges, ConstructionAndJoining)
{
    EXPECT_TRUE(CString(static_cast<const wchar_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_STREQ(L"abc", CString("abc"));
    EXPECT_STREQ(L"xxx", CString(L'x', 3));
    EXPECT_STREQ(L"", CString(L'x', 0));
    // A count of zero or less gives an empty string.
    EXPECT_STREQ(L"", CString(L'x', -1));
    EXPECT_STREQ(L"ab", CString(L"abc", 2));

    CString s(L"a");
    s += L"b";
    s += L'c';
    s += CString(L"d");
    // Appending null changes nothing, whereas assigning null, further down, empties the string.
    s += static_cast<const wchar_t*>(nullptr);
    EXPECT_STREQ(L"abcd", s);
    EXPECT_STREQ(L"<abcd>", L'<' + s + L">");
    EXPECT_STREQ(L"abcd!", s + L'!');
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = L'z';
    EXPECT_STREQ(L"z", s);
}

TEST(CStringEdges, BadIndexThrowsInvalidArg)
{
    // Valid indexes run from 0 to length - 1. For "ab" index 2 is refused, even though C text
    // would have its terminator there.
    ExpectInvalidArg([] { CString(L"ab").GetAt(2); });
    ExpectInvalidArg([] { CString(L"ab").GetAt(-1); });
    ExpectInvalidArg([] { CString()[0]; });
    ExpectInvalidArg([] { CString(L"ab").SetAt(5, L'x'); });
    CString s(L"ab");
    s.SetAt(1, L'z');
    EXPECT_EQ(L'z', s[1]);
}

TEST(CStringEdges, BuffersFilledByWin32)
{
    CString dir;
    const UINT n = GetWindowsDirectoryW(dir.GetBuffer(MAX_PATH), MAX_PATH);
    // Win32 wrote behind the string's back, so its length is out of date until ReleaseBuffer looks
    // for the terminator. Without this call GetLength couldn't be relied on.
    dir.ReleaseBuffer();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(static_cast<int>(n), dir.GetLength());
    EXPECT_EQ(-1, dir.Find(L'\0'));

    // GetBuffer keeps the text; ReleaseBuffer(n) takes n, clamped to the buffer.
    CString s(L"hello");
    wchar_t* p = s.GetBuffer(20);
    EXPECT_STREQ(L"hello", p);
    p[1] = L'a';
    // The text is "hallo" by now, and only its first three characters are kept.
    s.ReleaseBuffer(3);
    EXPECT_STREQ(L"hal", s);
    // Asking for 0 doesn't shrink or clear the text, and the 1000 that follows can't stretch the
    // length beyond what is there.
    s.GetBuffer(0);
    s.ReleaseBuffer(1000);
    EXPECT_EQ(3, s.GetLength());

    CStringA a;
    strcpy(a.GetBuffer(10), "ansi");
    a.ReleaseBuffer();
    EXPECT_STREQ("ansi", a);
    EXPECT_EQ(4, a.GetLength());
}

TEST(CStringEdges, LoadStringOfAMissingId)
{
    CString s(L"stale");
    // A failed load empties the string, so old text can't be mistaken for the resource.
    EXPECT_FALSE(s.LoadString(61999));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringEdges, LoadStringReadsTheExecutablesTable)
{
    // 60001 is defined in base_resources.rc; it is longer than any fixed buffer.
    CString s;
    ASSERT_TRUE(s.LoadString(60001));
    EXPECT_EQ(300, s.GetLength());
    // The digits at both ends show that the text was read from its start to its last character.
    EXPECT_EQ(L'0', s[0]);
    EXPECT_EQ(L'9', s[299]);
}

TEST(CStringEdges, PointersThatAreNotText)
{
    // The text-callback marker is no text; a resource id means its string.
    EXPECT_TRUE(CString(LPSTR_TEXTCALLBACKW).IsEmpty());
    CString s(L"x");
    // The marker is the pointer value -1, which can't be read from, so it has to be recognised
    // before its length is taken.
    s += LPSTR_TEXTCALLBACKW;
    EXPECT_STREQ(L"x", s);
    // MAKEINTRESOURCEW stores an id where an address is expected, so this assignment loads string
    // 60001; an id without a string gives an empty one.
    s = MAKEINTRESOURCEW(60001);
    EXPECT_EQ(300, s.GetLength());
    EXPECT_TRUE(CString(MAKEINTRESOURCEW(61999)).IsEmpty());
}

TEST(CStringA, ConvertsThroughTheAnsiCodePage)
{
    const CStringA a(CString(L"C:\\Temp\\file.txt"));
    EXPECT_STREQ("C:\\Temp\\file.txt", a);
    // The text is plain ASCII, so it comes back unchanged whichever ANSI code page is set.
    EXPECT_STREQ(L"C:\\Temp\\file.txt", CString(static_cast<const char*>(a)));
    EXPECT_TRUE(CStringA(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CStringA(CString()).IsEmpty());
    CStringA b;
    b = CString(L"xyz");
    EXPECT_TRUE(b == "xyz");
}

TEST(CStringThreads, CopiesShareNothing)
{
    // Strings travel between threads in lists and records: a copy changed on
    // one thread must leave every other copy alone.
    const CString original(L"shared text that is long enough to live on the heap");
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counts need no lock.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&original, &good, t] {
            for (int i = 0; i < 2000; ++i) {
                // All eight threads copy from the same original at once, and then change only
                // their own copy.
                CString mine(original);
                mine += static_cast<wchar_t>(L'a' + t);
                mine.MakeUpper();
                // Thread 2 appends c and expects C after MakeUpper; another letter or length would
                // mean that a different thread's change had reached this copy.
                if (mine.GetLength() == original.GetLength() + 1 && mine.Right(1)[0] == L'A' + t)
                    ++good[t];
            }
        });
    // Joining comes before the counts are read, so every write to them is finished and visible
    // here.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(2000, good[t]);
    EXPECT_STREQ(L"shared text that is long enough to live on the heap", original);
}
