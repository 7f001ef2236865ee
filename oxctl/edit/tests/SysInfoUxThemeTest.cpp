// System information and the visual-style wrapper.
#include <windows.h>

#include <vsstyle.h>

#include <gtest/gtest.h>

#include "oxctl/edit/OXSysInfo.h"
#include "oxctl/edit/OXUxTheme.h"

namespace {

TEST(OXSysInfo, CountsTheProcessors)
{
    COXSysInfo info;
    int count = 0;
    EXPECT_TRUE(info.CountProcessors(&count));
    // The expected count comes straight from the system, so the test holds on any machine.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    EXPECT_EQ(static_cast<int>(system.dwNumberOfProcessors), count);
    EXPECT_GE(count, 1);
    // A null output pointer must be refused with FALSE instead of being written through.
    EXPECT_FALSE(info.CountProcessors(nullptr));
    EXPECT_TRUE(info.IsKindOf(RUNTIME_CLASS(COXSysInfo)));
    EXPECT_TRUE(info.IsKindOf(RUNTIME_CLASS(CObject)));
}

TEST(OXUxTheme, WithoutTheLibraryEveryCallHasItsResult)
{
    // A library name that cannot be loaded forces the fallback path: handles come back null,
    // drawing returns FALSE and the system colour is 0.
    COXUxTheme theme(L"no-such-theme-library.dll");
    EXPECT_FALSE(theme.IsLibraryLoaded());
    EXPECT_EQ(nullptr, theme.OpenThemeData(NULL, L"button"));
    EXPECT_EQ(nullptr, theme.GetWindowTheme(NULL));
    RECT rect = {0, 0, 10, 10};
    EXPECT_FALSE(theme.DrawThemeBackground(NULL, NULL, 1, 1, &rect, nullptr));
    EXPECT_FALSE(theme.DrawThemeText(NULL, NULL, 1, 1, L"x", 1, 0, 0, &rect));
    EXPECT_EQ(0u, theme.GetThemeSysColor(NULL, COLOR_WINDOW));
}

TEST(OXUxTheme, DrawsThroughTheLibraryWhenAThemeIsActive)
{
    COXUxTheme theme;
    ASSERT_TRUE(theme.IsLibraryLoaded());
    // The window is never shown; it only gives OpenThemeData a window to work with.
    HWND button = CreateWindowExW(0, L"BUTTON", L"b", WS_OVERLAPPED, 0, 0, 80, 24, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, button);
    HTHEME data = theme.OpenThemeData(button, L"BUTTON");
    // A null handle means that visual styles are off, which is a property of the machine and no
    // failure. GTEST_SKIP leaves the test at once, so the window is destroyed before it.
    if (data == NULL) {
        DestroyWindow(button);
        GTEST_SKIP() << "no visual style is active";
    }
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one made from it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 80, 24);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rect = {0, 0, 80, 24};
    EXPECT_TRUE(theme.DrawThemeBackground(data, dc, BP_PUSHBUTTON, PBS_NORMAL, &rect, nullptr));
    // A length of -1 means that the text ends at its terminating null.
    EXPECT_TRUE(theme.DrawThemeText(data, dc, BP_PUSHBUTTON, PBS_NORMAL, L"Text", -1, DT_CENTER, 0, &rect));
    theme.DrawThemeText(data, dc, BP_PUSHBUTTON, PBS_NORMAL, L"", 0, DT_CENTER, 0,
                        &rect);                   // an empty text is passed on too
    theme.GetThemeSysColor(data, COLOR_BTNTEXT);  // whatever the library answers; it must not fail to call
    // A bitmap cannot be deleted while it is selected into a DC, so the old one is put back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    DestroyWindow(button);
}

}  // namespace
