/*
 * Checks how ShellFileOperation fills in an SHFILEOPSTRUCTW, without touching a real file.
 * SetRunner replaces the shell call with Record, which copies what it is given into the global
 * g_seen, or with Refuse, which answers with an error code. The tests then compare g_seen and the
 * outputs of Go with the expected values. Because g_seen is shared, each test resets it before it
 * starts.
 */
#include "device/ShellFileOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    int calls = 0;
    UINT func = 0;
    FILEOP_FLAGS flags = 0;
    std::wstring from;  // the packed buffers, NULs included
    std::wstring to;
    bool toNull = false;
} g_seen;

// Copies a double-NUL-terminated list together with its terminators, so that the tests can compare
// the exact buffer. The strings "a" and "b" come back as a, NUL, b, NUL, NUL: five characters. A
// null pointer gives an empty string, while an empty list gives a single NUL.
std::wstring Packed(const wchar_t* text)
{
    std::wstring packed;
    if (text == nullptr)
        return packed;
    while (*text != L'\0') {
        const std::wstring one(text);
        packed += one;
        packed += L'\0';
        text += one.size() + 1;
    }
    packed += L'\0';
    return packed;
}

int Record(SHFILEOPSTRUCTW* operation)
{
    ++g_seen.calls;
    g_seen.func = operation->wFunc;
    g_seen.flags = operation->fFlags;
    // The text is copied during the call, so the tests don't depend on the buffers outliving Go.
    g_seen.from = Packed(operation->pFrom);
    g_seen.to = Packed(operation->pTo);
    g_seen.toNull = operation->pTo == nullptr;
    return 0;
}

int Refuse(SHFILEOPSTRUCTW*)
{
    return 0x75;
}

}  // namespace

TEST(ShellFileOperation, OneCallCarriesEverySourceDoubleTerminated)
{
    g_seen = {};
    ShellFileOperation op;
    op.SetRunner(Record);
    op.SetOperation(FO_COPY, nullptr, 0x298);
    op.AddSource(L"C:\\out\\a.mp4");
    op.AddSource(L"C:\\out\\b.thm");
    op.AddDestination(L"E:\\VIDEO");
    int started = -1, result = -1, aborted = -1;
    EXPECT_TRUE(op.Go(&started, &result, &aborted));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(g_seen.calls, 1);
    // The explicit length keeps the embedded NULs: 12 + 1 for each of the two paths, plus the
    // closing NUL, makes 27.
    EXPECT_EQ(g_seen.from, std::wstring(L"C:\\out\\a.mp4\0C:\\out\\b.thm\0\0", 27));
    EXPECT_EQ(g_seen.to, std::wstring(L"E:\\VIDEO\0\0", 10));
    EXPECT_EQ(g_seen.flags, 0x298) << "one destination: no FOF_MULTIDESTFILES";
}

TEST(ShellFileOperation, SeveralDestinationsAreMarkedAndDeleteHasNone)
{
    g_seen = {};
    ShellFileOperation copy;
    copy.SetRunner(Record);
    copy.SetOperation(FO_COPY, nullptr, FOF_NOCONFIRMATION);
    copy.AddSource(L"a");
    copy.AddSource(L"b");
    copy.AddDestination(L"x\\a");
    copy.AddDestination(L"x\\b (2)");
    EXPECT_TRUE(copy.Go(nullptr, nullptr, nullptr));
    EXPECT_EQ(g_seen.flags, FOF_NOCONFIRMATION | FOF_MULTIDESTFILES);

    ShellFileOperation del;
    del.SetRunner(Record);
    del.SetOperation(FO_DELETE, nullptr, FOF_ALLOWUNDO);
    del.AddSource(L"a");
    EXPECT_TRUE(del.Go(nullptr, nullptr, nullptr));
    EXPECT_TRUE(g_seen.toNull);
    EXPECT_EQ(g_seen.func, static_cast<UINT>(FO_DELETE));
}

TEST(ShellFileOperation, RefusalsNeverReachTheShell)
{
    g_seen = {};
    // Starting from -1 shows that Go itself writes 0 when it refuses. Record is installed so that
    // a call slipping through would raise g_seen.calls.
    const auto refused = [](ShellFileOperation& op) {
        int started = -1;
        op.SetRunner(Record);
        const BOOL ran = op.Go(&started, nullptr, nullptr);
        return !ran && started == 0;
    };
    ShellFileOperation notReady;
    notReady.AddSource(L"a");
    notReady.AddDestination(L"b");
    EXPECT_TRUE(refused(notReady));

    ShellFileOperation noSource;
    noSource.SetOperation(FO_COPY, nullptr, 0);
    noSource.AddDestination(L"b");
    EXPECT_TRUE(refused(noSource));

    ShellFileOperation noDestination;
    noDestination.SetOperation(FO_MOVE, nullptr, 0);
    noDestination.AddSource(L"a");
    EXPECT_TRUE(refused(noDestination));

    // Three sources fit neither one shared destination nor one destination per source, so two
    // destinations are refused.
    ShellFileOperation mismatched;
    mismatched.SetOperation(FO_COPY, nullptr, 0);
    mismatched.AddSource(L"a");
    mismatched.AddSource(L"b");
    mismatched.AddSource(L"c");
    mismatched.AddDestination(L"x");
    mismatched.AddDestination(L"y");
    EXPECT_TRUE(refused(mismatched));

    ShellFileOperation badFunction;
    badFunction.SetOperation(7, nullptr, 0);
    badFunction.AddSource(L"a");
    badFunction.AddDestination(L"b");
    EXPECT_TRUE(refused(badFunction));
    EXPECT_EQ(g_seen.calls, 0);

    // The shell's own failure is reported, with the operation started.
    ShellFileOperation failing;
    failing.SetRunner(Refuse);
    failing.SetOperation(FO_COPY, nullptr, 0);
    failing.AddSource(L"a");
    failing.AddDestination(L"b");
    int started = 0, result = 0;
    EXPECT_FALSE(failing.Go(&started, &result, nullptr));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(result, 0x75);
}
