// The icon status bar's pane painter, the module version and the start-up
// objects of the shell controls.
#include <gtest/gtest.h>

#include "shellctl/ShellPidl.h"
#include "shellctl/UIStatusBar.h"

#include "framework/file.h"

#include <cstring>

namespace {

// Returns an icon of the small system size, which the caller must destroy.
HICON SolidIcon(COLORREF colour)
{
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    HDC screen = GetDC(nullptr);
    HBITMAP image = CreateCompatibleBitmap(screen, cx, cy);
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, image);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {0, 0, cx, cy};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, mask);
    PatBlt(dc, 0, 0, cx, cy, BLACKNESS);  // every pixel opaque
    // Both bitmaps must be out of the device context before an icon can be made from them.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ICONINFO info = {TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so these two are still ours to delete.
    DeleteObject(image);
    DeleteObject(mask);
    return icon;
}

}  // namespace

TEST(StatusBar, PaneIconsThenText)
{
    CUIStatusBar bar;
    EXPECT_EQ(bar.m_nMinHeight, GetSystemMetrics(SM_CYSMICON) + 4);
    const COLORREF colours[] = {RGB(220, 0, 0), RGB(0, 200, 0), RGB(0, 0, 230)};
    for (COLORREF c : colours) {
        HICON icon = SolidIcon(c);
        bar.AddIcon(icon);
        // The bar must have its own copy by now, as the icon is gone well before DrawItem paints
        // it.
        DestroyIcon(icon);
    }
    CStatusBarPane* first = bar.AddPane(7);
    bar.AddPane(9);
    EXPECT_EQ(bar.FindPane(0), first) << "id 0 stands for the first pane's id";
    EXPECT_EQ(bar.FindPane(9)->m_id, 9u);
    EXPECT_EQ(bar.FindPane(5), nullptr);
    // The pane lists indexes into the icons added to the bar, in the order to paint them.
    for (int i = 0; i < 3; ++i)
        first->m_images.AddTail(i);

    const int width = 200, height = 20;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Filled in by hand as Windows would for an owner-drawn pane: itemID selects the pane by its
    // id, itemData carries the text.
    DRAWITEMSTRUCT dis = {};
    dis.itemID = 7;
    dis.hDC = dc;
    dis.rcItem = all;
    dis.itemData = reinterpret_cast<ULONG_PTR>(L"Ready");
    bar.DrawItem(&dis);

    // Each icon takes its width and a gap of 5. With 16-pixel icons they start at 0, 21 and 42,
    // the text area at 63, and the samples fall on x = 8 and x = 18 of each step.
    const int cx = GetSystemMetrics(SM_CXSMICON), step = cx + 5;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetPixel(dc, i * step + cx / 2, 4), colours[i]) << "icon " << i;
        EXPECT_EQ(GetPixel(dc, i * step + cx + 2, 4), RGB(255, 255, 255)) << "the gap after icon " << i;
    }
    int ink = 0;
    for (int x = 3 * step; x < width; ++x)
        for (int y = 0; y < height; ++y)
            ink += GetPixel(dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_GT(ink, 10) << "the text follows the icons";
    int before = 0;
    // Looks at a whole column in the gap after the last icon, x = 60 for 16-pixel icons.
    for (int y = 0; y < height; ++y)
        before += GetPixel(dc, 3 * step - 3, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_EQ(before, 0) << "nothing between the last icon and the text";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The pane list is stored with each pane's id and values.
    first->m_value1 = 11;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        bar.Serialize(ar);
        // Closing writes the archive's buffer out to the file, which must happen before the file
        // is rewound and read.
        ar.Close();
    }
    file.SeekToBegin();
    CUIStatusBar loaded;
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    ASSERT_NE(loaded.FindPane(7), nullptr);
    EXPECT_EQ(loaded.FindPane(7)->m_value1, 11);
    EXPECT_NE(loaded.FindPane(9), nullptr);
}

TEST(StatusBar, ModuleVersions)
{
    DLLVERSIONINFO info = {};
    ASSERT_TRUE(CModuleVersion::DllGetVersion(L"comctl32.dll", &info));
    // Five fields of 4 bytes. `info` was all zeros, so the function fills in the size itself.
    EXPECT_EQ(info.cbSize, 20u);
    // Windows answers 6.x under the manifest; Wine's one common-controls
    // library answers 5.81 for both of its faces.
    EXPECT_GE(info.dwMajorVersion, 5u);
    // Major times 100 plus minor, so 5.81 becomes 581.
    EXPECT_EQ(GetComCtlVersion(), static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion));

    DLLVERSIONINFO untouched;
    // A pattern in every byte lets the comparison below show that a failed call writes nothing at
    // all.
    std::memset(&untouched, 0xAB, sizeof untouched);
    DLLVERSIONINFO copy = untouched;
    EXPECT_FALSE(CModuleVersion::DllGetVersion(L"kernel32.dll", &untouched)) << "no such export";
    EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
    EXPECT_FALSE(CModuleVersion::DllGetVersion(L"no_such_library_here.dll", &untouched));

    const ShellControlsGlobals& globals = ShellControlsStartup();
    // Repeated calls give the same object; the start-up work is not done anew.
    EXPECT_EQ(&globals, &ShellControlsStartup());
    // The start-up also makes the process's item-ID tools, over its objects.
    CShellPidl& pidl = ShellControlsPidl();
    EXPECT_EQ(&pidl, &ShellControlsPidl());
    EXPECT_EQ(pidl.GetDesktopFolder(), globals.desktop);
    EXPECT_NE(globals.desktop, nullptr);
    EXPECT_NE(globals.malloc, nullptr);
    EXPECT_EQ(globals.idListFormat, RegisterClipboardFormatW(L"Shell IDList Array"));
    EXPECT_EQ(globals.comCtlVersion, GetComCtlVersion());
    // A class is found by name only once it is registered, and an archive needs that to create
    // objects while loading.
    for (const char* name : {"CUIObjList", "CUIODListCtrl", "CUIStatusBar", "CStatusBarPane"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
}
