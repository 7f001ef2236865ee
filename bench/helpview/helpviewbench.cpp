// Times the program's own help window on one page of a given length:
//   helpviewbench LENGTH [words|word|amps|paragraphs|nul] [LIMIT]
//   words      - paragraphs of ordinary words, some of them the program's
//                words or links, as the help pages are (the default)
//   word       - one word of LENGTH letters
//   amps       - one word of LENGTH "&", each written as a character reference
//   paragraphs - LENGTH paragraphs of one letter each
//   nul        - LENGTH paragraphs of words with a NUL character in each
// The page is written to a folder of its own under the temporary folder; the
// figure "layout" is the time from the window's opening on it to the end of
// its first paint, the best of three openings. A page not shown within LIMIT
// seconds (default 600) ends the driver with the figure "layout_limit LIMIT"
// and exit code 3.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "bench/BenchClock.h"
#include "common/HelpWindow.h"

namespace {

bool WriteUtf8(const std::wstring& path, const std::wstring& text)
{
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::wstring Page(size_t length, const std::wstring& kind)
{
    std::wstring body;
    if (kind == L"word") {
        body = L"<p>" + std::wstring(length, L'x') + L"</p>";
    } else if (kind == L"amps") {
        body = L"<p>";
        for (size_t i = 0; i < length; ++i)
            body += L"&amp;";
        body += L"</p>";
    } else if (kind == L"paragraphs") {
        for (size_t i = 0; i < length; ++i)
            body += L"<p>" + std::wstring(1, static_cast<wchar_t>(L'a' + i % 26)) + L"</p>\n";
    } else if (kind == L"nul") {
        for (size_t i = 0; i < length; ++i)
            body += L"<p>word" + std::to_wstring(i) + std::wstring(1, L'\0') + L" next</p>\n";
    } else {
        size_t shown = 0;
        for (int n = 0; shown < length; ++n) {
            std::wstring paragraph = L"<p>";
            for (int w = 0; w < 60 && shown < length; ++w) {
                const std::wstring word = L"word" + std::to_wstring(n * 60 + w);
                if (w % 12 == 5)
                    paragraph += L"<span class=\"ui\">" + word + L"</span> ";
                else if (w % 20 == 9)
                    paragraph += L"<a href=\"page.htm\">" + word + L"</a> ";
                else
                    paragraph += word + L" ";
                shown += word.size() + 1;
            }
            body += paragraph + L"</p>\n";
        }
    }
    return L"<html><head><meta charset=\"utf-8\"><title>Bench</title></head><body><h1>Bench</h1>" + body +
           L"</body></html>";
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const long length = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 0;
    const std::wstring kind = argc > 2 ? argv[2] : L"words";
    static long limit = argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 600;
    if (length < 1 || limit < 1 ||
        (kind != L"words" && kind != L"word" && kind != L"amps" && kind != L"paragraphs" && kind != L"nul")) {
        fwprintf(stderr, L"helpviewbench: LENGTH [words|word|amps|paragraphs|nul] [LIMIT]\n");
        return 2;
    }
    // A layout that takes longer than the limit is a figure too, not a wait without end.
    CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            Sleep(static_cast<DWORD>(limit) * 1000);
            printf("figure layout_limit %ld\n", limit);
            fflush(stdout);
            ExitProcess(3);
        },
        nullptr, 0, nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"helpviewbench" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring contents =
        L"<html><body><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Page\">"
        L"<param name=\"Local\" value=\"page.htm\"></object></ul></body></html>";
    if (!WriteUtf8(folder + L"toc.hhc", contents) ||
        !WriteUtf8(folder + L"page.htm", Page(static_cast<size_t>(length), kind))) {
        fwprintf(stderr, L"helpviewbench: cannot write the page to %ls\n", folder.c_str());
        return 1;
    }
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const double start = BenchNow();
        if (!CHelpWindow::Show(folder.c_str(), L"page.htm")) {
            fwprintf(stderr, L"helpviewbench: no help window\n");
            return 1;
        }
        HWND window = FindWindowW(nullptr, L"Movalto Help");
        if (window != nullptr)
            UpdateWindow(window);
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        best = std::min(best, BenchNow() - start);
        if (window != nullptr)
            DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DeleteFileW((folder + L"toc.hhc").c_str());
    DeleteFileW((folder + L"page.htm").c_str());
    RemoveDirectoryW(folder.c_str());
    printf("figure layout %.6f\n", best);
    return 0;
}
