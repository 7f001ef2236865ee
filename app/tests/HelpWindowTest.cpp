// The program's own help window as the page view draws a page: each part of
// the page in its look (the end-to-end help tests cannot read a look across
// processes).
#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>

#include <string>

#include "app/tests/AppTestSupport.h"
#include "common/HelpWindow.h"
#include "tests/support/folders.h"
#include "tests/support/pump.h"

namespace {

bool WriteUtf8(const std::wstring& path, const std::wstring& text)
{
    return apptest::WriteBytes(path, apptest::Utf8(text));
}

HWND RichEditOf(HWND window)
{
    HWND found = nullptr;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (wcsncmp(name, L"RichEdit", 8) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// The body's text is plain Tahoma of 10 points; a heading larger, bold and
// blue; the program's words bold and brown; a link underlined and blue; a
// list item's text as the body's.
TEST(HelpWindowLook, EachPartOfAPageHasItsLook)
{
    apptest::ShippedDataFolder data;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"movalto_help_look\\";
    testsupport::DeleteTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteUtf8(folder + L"toc.hhc",
                          L"<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Page\">"
                          L"<param name=\"Local\" value=\"page.htm\"></object></ul>"));
    ASSERT_TRUE(WriteUtf8(folder + L"page.htm",
                          L"<html><body><h1>Title</h1><p>Body <span class=\"ui\">Start</span> and "
                          L"<a href=\"page.htm\">link</a>.</p><ul><li>item</li></ul><p>After</p></body></html>"));
    ASSERT_TRUE(CHelpWindow::Show(folder.c_str(), L"page.htm"));
    // This thread's window: another program's help window may be open beside it.
    HWND window = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM result) -> BOOL {
            if (RichEditOf(candidate) == nullptr)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = candidate;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&window));
    ASSERT_NE(window, nullptr);
    HWND view = RichEditOf(window);
    ASSERT_NE(view, nullptr) << "no rich edit control";

    const int length = GetWindowTextLengthW(view);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(view, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    // The view counts a paragraph's end as one character, the text as two.
    auto place = [&](const std::wstring& word) {
        const size_t at = text.find(word);
        LONG position = static_cast<LONG>(at);
        for (size_t i = text.find(L"\r\n"); i != std::wstring::npos && i < at; i = text.find(L"\r\n", i + 2))
            --position;
        return at == std::wstring::npos ? -1 : position;
    };
    const struct {
        const wchar_t* word;
        LONG size;  // twips
        DWORD effects;
        COLORREF colour;
    } parts[] = {
        {L"Title", 320, CFE_BOLD, RGB(31, 60, 120)},
        {L"Body", 200, 0, 0},
        {L"Start", 200, CFE_BOLD, RGB(122, 48, 0)},
        {L"link", 200, CFE_UNDERLINE, RGB(0, 76, 176)},
        {L"item", 200, 0, 0},
        {L"After", 200, 0, 0},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(part.word)));
        const LONG at = place(part.word);
        ASSERT_GE(at, 0) << testing::PrintToString(text);
        SendMessageW(view, EM_SETSEL, at, at + 1);
        CHARFORMAT2W format = {};
        format.cbSize = sizeof(format);
        SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_STREQ(format.szFaceName, L"Tahoma");
        EXPECT_EQ(format.yHeight, part.size);
        EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), part.effects);
        if (part.colour != 0) {
            EXPECT_EQ(format.crTextColor, part.colour);
        }
    }
    DestroyWindow(window);
    testsupport::PumpPending();
    testsupport::DeleteTree(folder);
}
