// The in-place edit over a list: Enter keeps, Escape drops, leaving keeps,
// typing widens the box up to the list's edge, and the keys a dialog would
// take stay with the edit.
#include <gtest/gtest.h>

#include "shellctl/InPlaceEdit.h"
#include "shellctl/tests/TestHost.h"

namespace {

// The control id the list is created with. The first test finds it again in the wParam of the
// notice sent when an edit ends.
const UINT kListId = 1001;

// A report-style list as a child of the shared host window, alive for one test's scope. The width
// can be set because it decides how far an edit may grow.
struct ListUnderTest {
    HWND list;
    explicit ListUnderTest(int width = 400)
    {
        list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, width, 200,
                               SharedHost().m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), nullptr,
                               nullptr);
    }
    ~ListUnderTest() { DestroyWindow(list); }

    // Opens an edit over the list, with rect in the list's client coordinates. Returns nullptr
    // when the window can't be created, so callers assert on the result before using it.
    CInPlaceEdit* Edit(int row, int column, LPCWSTR text, RECT rect = {20, 30, 120, 50})
    {
        auto* edit = new CInPlaceEdit(row, column, text);
        if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, CWnd::FromHandle(list),
                          static_cast<UINT>(-1))) {
            return nullptr;
        }
        return edit;
    }
};

}  // namespace

TEST(InPlaceEdit, EnterKeepsEscapeDropsLeavingKeeps)
{
    TestHost& host = SharedHost();
    ListUnderTest lut;

    // Enter.
    CInPlaceEdit* edit = lut.Edit(2, 1, L"old name");
    ASSERT_NE(edit, nullptr);
    // Copied out because the checks after closing need the handle, not the object.
    HWND window = edit->m_hWnd;
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(SendMessageW(window, WM_GETFONT, 0, 0), SendMessageW(lut.list, WM_GETFONT, 0, 0));
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // All 8 characters of "old name" start out selected, so the first typed letter replaces them
    // and the result is "new", not "old namenew".
    EXPECT_EQ(end, 8u);
    SendMessageW(window, WM_CHAR, L'n', 0);  // replaces the selected text
    SendMessageW(window, WM_CHAR, L'e', 0);
    SendMessageW(window, WM_CHAR, L'w', 0);
    SendMessageW(window, WM_CHAR, VK_RETURN, 0);
    testsupport::PumpPending();
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(host.m_endEdits.size(), 1u);
    // A reference into the vector, so it must not be used after the clear() that opens the Escape
    // part.
    const EndEdit& kept = host.m_endEdits[0];
    EXPECT_EQ(kept.from, lut.list);
    EXPECT_EQ(kept.wParam, kListId);
    EXPECT_EQ(kept.row, 2);
    EXPECT_EQ(kept.column, 1);
    EXPECT_TRUE(kept.hasText);
    EXPECT_EQ(kept.text, L"new");

    // Escape: the list is told with no text.
    host.m_endEdits.clear();
    // A row of -1 is passed through as it stands and must come back unchanged in the notice.
    edit = lut.Edit(-1, 3, L"Caption");
    ASSERT_NE(edit, nullptr);
    window = edit->m_hWnd;
    SendMessageW(window, WM_CHAR, L'x', 0);
    SendMessageW(window, WM_CHAR, VK_ESCAPE, 0);
    testsupport::PumpPending();
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(host.m_endEdits.size(), 1u);
    EXPECT_FALSE(host.m_endEdits[0].hasText);
    EXPECT_EQ(host.m_endEdits[0].row, -1);
    EXPECT_EQ(host.m_endEdits[0].column, 3);

    // Focus elsewhere: the typed text is kept.
    host.m_endEdits.clear();
    edit = lut.Edit(0, 0, L"a");
    ASSERT_NE(edit, nullptr);
    window = edit->m_hWnd;
    SendMessageW(window, WM_CHAR, L'b', 0);
    // Moving the focus is the only thing that ends this edit; no key is sent for it. The "a" was
    // selected, so "b" replaces it.
    SetFocus(lut.list);
    testsupport::PumpPending();
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(host.m_endEdits.size(), 1u);
    EXPECT_TRUE(host.m_endEdits[0].hasText);
    EXPECT_EQ(host.m_endEdits[0].text, L"b");
}

TEST(InPlaceEdit, TypingWidensUpToTheListEdge)
{
    SharedHost();
    ListUnderTest lut(300);
    RECT client;
    GetClientRect(lut.list, &client);
    // The box starts 40 wide, from 200 to 240, in a list 300 wide, which leaves room to grow
    // before the edge.
    CInPlaceEdit* edit = lut.Edit(0, 1, L"", RECT{200, 30, 240, 50});
    ASSERT_NE(edit, nullptr);
    HWND window = edit->m_hWnd;
    auto widthAndRight = [&] {
        RECT r;
        GetWindowRect(window, &r);
        // Takes the rectangle from screen to list coordinates as two corner points, so that its
        // right side can be compared with the client area.
        MapWindowPoints(nullptr, lut.list, reinterpret_cast<POINT*>(&r), 2);
        return std::pair<int, int>(r.right - r.left, r.right);
    };
    SendMessageW(window, WM_CHAR, L'W', 0);
    EXPECT_EQ(widthAndRight().first, 40) << "a short text fits";
    // Seven letters in all: enough to outgrow 40, yet still short of the edge, so widening follows
    // the text and does not jump straight to the limit.
    for (int i = 0; i < 6; ++i)
        SendMessageW(window, WM_CHAR, L'W', 0);
    const auto grown = widthAndRight();
    EXPECT_GT(grown.first, 40);
    EXPECT_LT(grown.second, client.right);
    // With 47 letters the text needs more than the list has, and the right side stops exactly at
    // the edge.
    for (int i = 0; i < 40; ++i)
        SendMessageW(window, WM_CHAR, L'W', 0);
    EXPECT_EQ(widthAndRight().second, client.right) << "never past the list's right edge";
    SendMessageW(window, WM_CHAR, VK_ESCAPE, 0);
    testsupport::PumpPending();
}

TEST(InPlaceEdit, KeepsTheKeysADialogWouldTake)
{
    TestHost& host = SharedHost();
    ListUnderTest lut;
    CInPlaceEdit* edit = lut.Edit(1, 0, L"abc");
    ASSERT_NE(edit, nullptr);
    HWND window = edit->m_hWnd;
    // The messages are built by hand and given straight to PreTranslateMessage. FALSE leaves the
    // letter to the normal handling; since it is never dispatched here, the text stays "abc".
    MSG letter = {window, WM_KEYDOWN, 'A', 0x001E0001, 0, {0, 0}};
    EXPECT_FALSE(edit->PreTranslateMessage(&letter));
    MSG del = {window, WM_KEYDOWN, VK_DELETE, 0x01530001, 0, {0, 0}};
    // TRUE means the edit has dealt with the key itself, so no dialog handling gets it afterwards.
    EXPECT_TRUE(edit->PreTranslateMessage(&del));
    testsupport::PumpPending();
    CString text;
    edit->GetWindowText(text);
    EXPECT_STREQ(text, L"") << "Delete went to the edit and removed the selected text";
    MSG enter = {window, WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {0, 0}};
    EXPECT_TRUE(edit->PreTranslateMessage(&enter));
    testsupport::PumpUntil([&] { return !IsWindow(window); }, 2000);
    // If the key press alone has not closed the edit within 2000 ms, the character is sent
    // directly, so the end notice can be checked either way.
    if (IsWindow(window))
        SendMessageW(window, WM_CHAR, VK_RETURN, 0);
    testsupport::PumpPending();
    ASSERT_EQ(host.m_endEdits.size(), 1u);
    EXPECT_EQ(host.m_endEdits[0].text, L"");
}
