// The owner-drawn menu: records, loading, images, menu keys, measuring and
// drawing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <io.h>
#include <string>

#include "widgets/BCMenu.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/Host.h"

namespace {

// Expected colours go through the Canvas's own conversion before they are compared with Pixel;
// black and white are also written directly as 0 and 0xFFFFFF.
DWORD Px(COLORREF c)
{
    return Canvas::ToPixel(c);
}
DWORD Sys(int index)
{
    return Px(GetSysColor(index));
}

// Restores the process-wide look after a test chose another one.
struct LookScope {
    // The members save the look when the object is made, so a LookScope must exist before ThemedXP
    // is called.
    int shellType = BCMenu::g_shellType;
    int classic = BCMenu::s_classicTheme;
    // Runs as well when a failed ASSERT leaves the test early, so later tests still find the look
    // they expect.
    ~LookScope()
    {
        BCMenu::g_shellType = shellType;
        BCMenu::s_classicTheme = classic;
    }
    // Saves nothing itself. Type 7 without the classic theme gives draw mode 1, which the
    // measuring test checks.
    static void ThemedXP()
    {
        BCMenu::g_shellType = 7;
        BCMenu::s_classicTheme = 0;
    }
};

// Measures in the menu font or in the font a screen DC starts with, because the two looks measure
// differently.
int TextWidth(const CString& text, bool menuFont)
{
    HDC dc = GetDC(nullptr);
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    if (menuFont) {
        NONCLIENTMETRICSW m = {};
        // Stops before the last member, which Windows versions before Vista do not know; this
        // shorter size is accepted by later versions too.
        m.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0);
        font = CreateFontIndirectW(&m.lfMenuFont);
        old = SelectObject(dc, font);
    }
    SIZE s = {};
    GetTextExtentPoint32W(dc, text, text.GetLength(), &s);
    if (font) {
        // A font must not be deleted while it is selected, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
    return s.cx;
}

BCMenu* SubOf(CMenu& menu, int position)
{
    // Looks only in the permanent map, so a handle without an object of its own gives null and not
    // a temporary wrapper.
    CMenu* sub = CMenu::FromHandlePermanent(GetSubMenu(menu.m_hMenu, position));
    return (sub && sub->IsKindOf(RUNTIME_CLASS(BCMenu))) ? static_cast<BCMenu*>(sub) : nullptr;
}

bool OwnerDrawn(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    // The position is passed with TRUE, because separators and popups have no command id to ask
    // by.
    return GetMenuItemInfoW(menu, position, TRUE, &info) && (info.fType & MFT_OWNERDRAW);
}

void DrawRecord(BCMenu& menu, const BCMenuData* data, Canvas& c, UINT state, HMENU owner = nullptr, UINT id = 0)
{
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_MENU;
    dis.itemID = id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    // For menus Windows passes the menu handle in the window field, hence the cast.
    dis.hwndItem = reinterpret_cast<HWND>(owner);
    dis.hDC = c.dc();
    // The item fills the canvas, so the pixel coordinates in the tests are also item coordinates.
    dis.rcItem = RECT{0, 0, c.width(), c.height()};
    dis.itemData = reinterpret_cast<ULONG_PTR>(data);
    menu.DrawItem(&dis);
}

}  // namespace

TEST(BCMenuLook, ColoursAndVersions)
{
    // Each channel moves towards 255 by the given share and is cut to an integer: 0 becomes 127.5
    // and so 127, 100 becomes 100 + 77.5 and so 177, and 255 stays.
    EXPECT_EQ(BCMenu::LightenColor(RGB(0, 100, 255), 0.5), RGB(127, 177, 255));
    EXPECT_EQ(BCMenu::LightenColor(RGB(10, 20, 30), 0.0), RGB(10, 20, 30));
    EXPECT_EQ(BCMenu::LightenColor(RGB(10, 20, 30), 1.0), RGB(255, 255, 255));
    // A share above 1 is out of range and leaves the colour as it was.
    EXPECT_EQ(BCMenu::LightenColor(RGB(10, 20, 30), 1.5), RGB(10, 20, 30));

    auto info = [](DWORD major, DWORD minor) {
        OSVERSIONINFOW v = {};
        v.dwOSVersionInfoSize = sizeof(v);
        v.dwMajorVersion = major;
        v.dwMinorVersion = minor;
        return v;
    };
    struct Case {
        // Laid out like the result of GetVersion: the lowest byte is the major version, the next
        // the minor, and the top bit marks the Windows 95 family. So 0x80005A04 is 4.90 of that
        // family, 0x5A being 90.
        DWORD version;
        DWORD major, minor;
        bool haveInfo;
        // An NT version without an entry of its own gives 1, as does NT with no version details;
        // the other family without details gives 2.
        int type;
    } cases[] = {
        {0x00000004, 4, 0, true, 5},  {0x00000005, 5, 0, true, 6},  {0x00000105, 5, 1, true, 7},
        {0x00000006, 6, 0, true, 1},  {0x00000206, 6, 2, true, 1},  {0x0000000A, 10, 0, true, 1},
        {0x00000205, 5, 2, true, 1},  {0x00000003, 3, 51, true, 1}, {0x00000004, 4, 0, false, 1},
        {0x80000003, 3, 10, true, 0}, {0x80000A04, 4, 10, true, 3}, {0x80005A04, 4, 90, true, 4},
        {0x80000004, 4, 0, true, 2},  {0x80000004, 4, 0, false, 2},
    };
    for (const Case& k : cases) {
        const OSVERSIONINFOW v = info(k.major, k.minor);
        // A null pointer stands for a system that could not give its version details.
        EXPECT_EQ(BCMenu::ShellTypeOf(k.version, k.haveInfo ? &v : nullptr), k.type)
            << std::hex << k.version << " " << k.major << "." << k.minor;
    }
    EXPECT_STREQ(BCMenu::ShellTypeName(1), "WinNT3");
    EXPECT_STREQ(BCMenu::ShellTypeName(7), "WinXP");
    // Holds only while the tests that switch the look restore it, since this variable belongs to
    // the whole process.
    EXPECT_EQ(BCMenu::g_shellType, 1) << "Wine reports a version after XP: the classic look";

    // The file name decides, in any letter case and any folder. It has to be the full "Windows
    // Classic.theme", so the shorter "Classic.theme" below does not match.
    EXPECT_TRUE(BCMenu::IsClassicThemeName(L"C:\\WINDOWS\\Resources\\Themes\\Windows Classic.theme"));
    EXPECT_TRUE(BCMenu::IsClassicThemeName(L"c:\\x\\WINDOWS CLASSIC.THEME"));
    EXPECT_FALSE(BCMenu::IsClassicThemeName(L"C:\\x\\Luna.theme"));
    EXPECT_FALSE(BCMenu::IsClassicThemeName(L"Classic.theme"));
    EXPECT_FALSE(BCMenu::IsClassicThemeName(nullptr));
}

TEST(BCMenuItems, LoadRebuildsNestedPopupsOwnerDrawn)
{
    BCMenu menu;
    // Asserted and not just expected, as the rest of the test dereferences the popups loaded here.
    ASSERT_TRUE(menu.LoadMenu(IDM_NESTED));
    EXPECT_TRUE(menu.m_loadedFromResource);
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    EXPECT_EQ(menu.GetItemCount(), 2);
    BCMenu* file = SubOf(menu, 0);
    BCMenu* help = SubOf(menu, 1);
    ASSERT_TRUE(file && help);
    ASSERT_EQ(file->GetMenuItemCount(), 4);
    // Position 3, because the separator at position 2 counts as an item.
    BCMenu* recent = SubOf(*file, 3);
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->GetMenuItemCount(), 2);
    BCMenu* deeper = SubOf(*recent, 1);
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->GetMenuItemCount(), 1);
    EXPECT_EQ(help->GetMenuItemCount(), 1) << "three levels ended together, then Help followed";
    EXPECT_EQ(help->GetMenuItemID(0), static_cast<UINT>(ID_CMD_ABOUT));

    for (BCMenu* m : {static_cast<BCMenu*>(&menu), file, help, recent, deeper})
        for (int i = 0; i < m->GetMenuItemCount(); ++i)
            EXPECT_TRUE(OwnerDrawn(m->m_hMenu, i)) << i;
    EXPECT_TRUE(file->m_checkImagesShared);
    EXPECT_TRUE(BCMenu::IsOwnMenu(file->m_hMenu));
    EXPECT_TRUE(BCMenu::IsOwnMenu(deeper->m_hMenu));
    EXPECT_FALSE(BCMenu::IsOwnMenu(menu.m_hMenu)) << "only popups are recorded";
    // The separator keeps a record too, so record indexes and menu positions stay the same.
    EXPECT_TRUE(file->GetItemData(2)->m_flags & MF_SEPARATOR);

    CString text;
    EXPECT_TRUE(menu.GetItemText(ID_CMD_TWO, text, MF_BYCOMMAND));
    EXPECT_STREQ(text, L"Two");
    int pos = -1;
    // The search starts at the top menu and goes down through the popups; pos is the position
    // inside the popup found, and -1 when there is none.
    EXPECT_EQ(menu.FindMenuOwner(ID_CMD_TWO, pos), deeper);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(menu.FindMenuOwner(0x7FFF, pos), nullptr);
    EXPECT_EQ(pos, -1);

    // Accelerators line up: every part before a tab is padded with blanks to
    // the widest such part (measured with one blank more), and no wider.
    CString open = file->GetItemData(0)->GetText(), save = file->GetItemData(1)->GetText();
    const CString openLeft = open.Left(open.Find(L'\t')), saveLeft = save.Left(save.Find(L'\t'));
    // The ampersands stay in the measured text, so they add to the width on both sides of the
    // comparison.
    const int widest = std::max(TextWidth(L"&Open ", true), TextWidth(L"Save &As... ", true));
    for (const CString& left : {openLeft, saveLeft}) {
        EXPECT_GE(TextWidth(left, true), widest) << (LPCWSTR)left;
        // A part that ends in a blank must become too narrow without that blank, which shows that
        // no more blanks were added than needed.
        if (left.Right(1) == L" ") {
            EXPECT_LT(TextWidth(left.Left(left.GetLength() - 1), true), widest) << (LPCWSTR)left;
        }
    }
    EXPECT_EQ(open.Mid(open.Find(L'\t')), CString(L"\tCtrl+O"));

    // The handles are copied first, because DestroyMenu deletes the objects that file and deeper
    // point to.
    const HMENU fileHandle = file->m_hMenu, deeperHandle = deeper->m_hMenu;
    menu.DestroyMenu();
    EXPECT_FALSE(BCMenu::IsOwnMenu(fileHandle));
    EXPECT_FALSE(BCMenu::IsOwnMenu(deeperHandle));
    EXPECT_EQ(CMenu::FromHandlePermanent(fileHandle), nullptr) << "sub-menu objects are deleted";
    EXPECT_FALSE(IsMenu(fileHandle));
    EXPECT_EQ(menu.GetItemCount(), 0);
}

TEST(BCMenuItems, BadTemplatesAreRefused)
{
    BCMenu menu;
    // Two header words, then a popup "A" whose only entry has flags 0 and id 1 but no text, and no
    // entry marked MF_END.
    const WORD truncated[] = {0, 0, MF_POPUP, L'A', 0, 0, 1};  // the popup never ends
    EXPECT_FALSE(menu.LoadMenuTemplate(truncated, sizeof(truncated)));
    // Version 1 with offset 4 is the header of an extended menu template, a format this loader
    // refuses.
    const WORD extended[] = {1, 4, 0, 0, 0, 0};
    EXPECT_FALSE(menu.LoadMenuTemplate(extended, sizeof(extended)));
    // The text runs up to the end of the data, so the reader has to stop at the given size and not
    // search on for a zero.
    const WORD noTerminator[] = {0, 0, MF_END, 5, L'A', L'B'};
    EXPECT_FALSE(menu.LoadMenuTemplate(noTerminator, sizeof(noTerminator)));
    // A refused template leaves no menu handle behind, so the same object can load the good one
    // next.
    EXPECT_EQ(menu.m_hMenu, nullptr);
    // The smallest accepted menu here: one last entry with id 5 and the text "A".
    const WORD good[] = {0, 0, MF_END, 5, L'A', 0};
    EXPECT_TRUE(menu.LoadMenuTemplate(good, sizeof(good)));
    EXPECT_EQ(menu.GetMenuItemCount(), 1);
    EXPECT_FALSE(menu.LoadMenu(0x7777));
}

TEST(BCMenuItems, MenuKeysAndSynchronising)
{
    BCMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_NESTED));
    BCMenu* file = SubOf(menu, 0);
    ASSERT_NE(file, nullptr);
    // The answer has the form WM_MENUCHAR expects: the item's position in the low word and the
    // action in the high word.
    EXPECT_EQ(BCMenu::MatchMenuChar(L'a', MF_POPUP, file), MAKELRESULT(1, MNC_EXECUTE));
    EXPECT_EQ(BCMenu::MatchMenuChar(L'A', MF_POPUP, file), MAKELRESULT(1, MNC_EXECUTE));
    EXPECT_EQ(BCMenu::MatchMenuChar(L'o', MF_POPUP, file), MAKELRESULT(0, MNC_EXECUTE));
    // Position 3, since the separator before it is counted.
    EXPECT_EQ(BCMenu::MatchMenuChar(L'r', MF_POPUP, file), MAKELRESULT(3, MNC_EXECUTE));
    // 0 leaves the key to the default handling.
    EXPECT_EQ(BCMenu::MatchMenuChar(L'x', MF_POPUP, file), 0);
    EXPECT_EQ(BCMenu::MatchMenuChar(L'a', 0, file), 0) << "only for popups";
    CMenu plain;
    plain.CreatePopupMenu();
    plain.AppendMenu(MF_STRING, 1, L"&All");
    EXPECT_EQ(BCMenu::MatchMenuChar(L'a', MF_POPUP, &plain), 0) << "not an owner-drawn menu";

    // An item added behind the menu's back is taken in, owner-drawn.
    ::AppendMenuW(file->m_hMenu, MF_STRING, 0x6250, L"&Zoom");
    // This call does the synchronising, so it has to come before the checks of the records below.
    EXPECT_EQ(BCMenu::MatchMenuChar(L'z', MF_POPUP, file), MAKELRESULT(4, MNC_EXECUTE));
    EXPECT_EQ(file->GetItemCount(), 5);
    EXPECT_TRUE(OwnerDrawn(file->m_hMenu, 4));
    EXPECT_EQ(file->GetItemData(4)->m_id, 0x6250u);
    EXPECT_EQ(file->GetItemData(0)->m_id, static_cast<UINT_PTR>(ID_CMD_OPEN)) << "the others keep their records";
}

TEST(BCMenuItems, ToolbarImagesAreSharedPerCommand)
{
    BCMenu menu;
    int image = 0;
    EXPECT_TRUE(menu.GetToolbarImageIndex(IDB_TOOLBAR, ID_CMD_SAVEAS, &image));
    EXPECT_EQ(image, 1) << "the separator takes no image";
    EXPECT_TRUE(menu.GetToolbarImageIndex(IDB_TOOLBAR, ID_CMD_ABOUT, &image));
    EXPECT_EQ(image, 2);
    // A value that no image has shows whether the call writes to it. For the first image it
    // returns TRUE and writes nothing, so a caller must start with 0.
    image = 7;
    EXPECT_TRUE(menu.GetToolbarImageIndex(IDB_TOOLBAR, ID_CMD_OPEN, &image));
    EXPECT_EQ(image, 7) << "index 0 is not stored";
    // A command that is not on the toolbar is reported by the result.
    EXPECT_FALSE(menu.GetToolbarImageIndex(IDB_TOOLBAR, ID_CMD_TWO, &image));

    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendItem(L"Save &As", MF_STRING, ID_CMD_SAVEAS, IDB_TOOLBAR));
    const int shared = menu.GetItemData(0)->m_sharedIndex;
    ASSERT_GE(shared, 0);
    // Taken after the first item, so an unchanged count later means that the second item added no
    // picture.
    const int count = BCMenu::s_sharedImages.GetImageCount();
    ASSERT_TRUE(menu.AppendItem(L"Save &As again", MF_STRING, ID_CMD_SAVEAS, IDB_TOOLBAR));
    EXPECT_EQ(menu.GetItemData(1)->m_sharedIndex, shared) << "one entry per command";
    EXPECT_EQ(BCMenu::s_sharedImages.GetImageCount(), count);
    int entries = 0;
    for (INT_PTR i = 0; i < BCMenu::s_sharedImageIds.GetSize(); ++i)
        entries += BCMenu::s_sharedImageIds[i] == static_cast<UINT_PTR>(ID_CMD_SAVEAS);
    // One entry is right for the classic look only; the XP look stores three under the same id.
    EXPECT_EQ(entries, 1);
    // An item without an image of its own finds its command's shared one.
    ASSERT_TRUE(menu.AppendItem(L"Same command", MF_STRING, ID_CMD_SAVEAS));
    EXPECT_EQ(menu.GetItemData(2)->m_sharedIndex, shared);

    // The entry is the toolbar's second picture: green on a transparent frame.
    Canvas c(20, 20, RGB(1, 2, 3));
    // Drawn at the origin, so (8, 7) is the middle of the 16 x 15 picture and (0, 0) lies on its
    // frame, where the ground must show through.
    ImageList_Draw(BCMenu::s_sharedImages.GetSafeHandle(), shared, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.Pixel(8, 7), Px(RGB(0, 255, 0)));
    EXPECT_EQ(c.Pixel(0, 0), Px(RGB(1, 2, 3)));
}

TEST(BCMenuMeasure, ItemSizesInBothLooks)
{
    LookScope scope;
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItem(L"Convert files", MF_STRING, 0x6301);
    // No text and id 0 make a separator.
    menu.AppendItem(nullptr, MF_STRING, 0);
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_MENU;
    mis.itemData = reinterpret_cast<ULONG_PTR>(menu.GetItemData(0));
    menu.MeasureItem(&mis);
    // Classic, shell type 1: measured without selecting the menu font.
    EXPECT_EQ(mis.itemWidth, static_cast<UINT>(TextWidth(L"Convert files", false) + 33));
    // The height is the larger of the system's menu height and the picture height 15 plus 4: with
    // a system height of 18 the item is 19 high, with 20 it is 20.
    EXPECT_EQ(mis.itemHeight, static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), 15 + 4)));
    MEASUREITEMSTRUCT sep = {};
    sep.CtlType = ODT_MENU;
    sep.itemData = reinterpret_cast<ULONG_PTR>(menu.GetItemData(1));
    menu.MeasureItem(&sep);
    EXPECT_EQ(sep.itemWidth, 0u);
    // A separator takes half of each before the larger is chosen: with a system height of 18 both
    // halves are 9.
    EXPECT_EQ(sep.itemHeight, static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU) >> 1, (15 + 4) / 2)));

    // The same records are measured again after the switch, so the sizes must come from the look
    // in force at the call and not from the time the items were added.
    LookScope::ThemedXP();
    ASSERT_EQ(BCMenu::EffectiveDrawMode(), 1);
    menu.MeasureItem(&mis);
    // This look measures with the menu font selected, and its fixed extra width differs from the
    // classic one.
    EXPECT_EQ(mis.itemWidth, static_cast<UINT>(TextWidth(L"Convert files", true) + 31));
    // The margin grows from 4 to 7, so an item is at least 22 high and a separator at least 11.
    EXPECT_EQ(mis.itemHeight, static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), 15 + 7)));
    menu.MeasureItem(&sep);
    EXPECT_EQ(sep.itemHeight, static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU) >> 1, (15 + 7) / 2)));
}

TEST(BCMenuDraw, Glyphs)
{
    Canvas c(20, 20);
    BCMenu::DrawCheckMark(CDC::FromHandle(c.dc()), 3, 4, RGB(0, 0, 0));
    // The first inked row of each of the seven columns, counted from the top of the mark. Each
    // column is three pixels high, so the mark goes down to the third column and up again to the
    // last.
    const int starts[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // For the mark at (3, 4), column 5 has start 4 and is inked in rows 8 to 10, while
            // column 9 has start 0 and is inked in rows 4 to 6.
            const bool ink = x >= 3 && x < 10 && y >= 4 + starts[x - 3] && y < 4 + starts[x - 3] + 3;
            // Asserted, so a wrong shape stops at its first pixel and does not report up to 400 of
            // them.
            ASSERT_EQ(c.Pixel(x, y), ink ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    Canvas r(20, 20);
    BCMenu::DrawRadioDot(CDC::FromHandle(r.dc()), 5, 5, RGB(200, 0, 0));
    EXPECT_EQ(r.Pixel(7, 7), Px(RGB(200, 0, 0)));
    EXPECT_EQ(r.Pixel(8, 8), Px(RGB(200, 0, 0)));
    // The pixels just outside two opposite corners must keep the white ground.
    EXPECT_EQ(r.Pixel(4, 4), 0xFFFFFFu);
    EXPECT_EQ(r.Pixel(11, 11), 0xFFFFFFu);
}

TEST(BCMenuDraw, ClassicItems)
{
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItem(L"Save", MF_STRING, ID_CMD_SAVEAS, IDB_TOOLBAR);
    menu.AppendItem(L"Plain", MF_STRING, 0x6302);
    const DWORD menuColour = Sys(COLOR_MENU), highlight = Sys(COLOR_HIGHLIGHT);

    // Selected with an image: the highlight starts after the image box.
    Canvas sel(150, 20);
    DrawRecord(menu, menu.GetItemData(0), sel, ODS_SELECTED);
    // Columns 20 and 21 are the two sides of the edge: the gap after the image box keeps the menu
    // colour, and the highlight begins one pixel further on.
    EXPECT_EQ(sel.Pixel(21, 1), highlight);
    EXPECT_EQ(sel.Pixel(145, 18), highlight);
    EXPECT_EQ(sel.Pixel(20, 10), menuColour);
    // Its image at (left + 2, top + e + 2), e = max(0, (20 - 15 - 4) / 2) = 0.
    EXPECT_EQ(sel.Pixel(2 + 8, 2 + 7), Px(RGB(0, 255, 0)));

    // Selected without an image: the highlight covers the whole item.
    Canvas whole(150, 20);
    DrawRecord(menu, menu.GetItemData(1), whole, ODS_SELECTED);
    EXPECT_EQ(whole.Pixel(1, 1), highlight);

    // Not selected: the menu colour; a disabled, selected item writes its
    // text in the menu colour on the highlight.
    Canvas normal(150, 20);
    DrawRecord(menu, menu.GetItemData(1), normal, 0);
    EXPECT_EQ(normal.Pixel(1, 1), menuColour);
    EXPECT_EQ(normal.Pixel(145, 18), menuColour);
    Canvas grey(150, 20);
    DrawRecord(menu, menu.GetItemData(1), grey, ODS_SELECTED | ODS_GRAYED);
    // Counts colours rather than testing fixed pixels, because the shape of the letters depends on
    // the installed font.
    int other = 0, inMenuColour = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 150; ++x) {
            const DWORD p = grey.Pixel(x, y);
            other += p != highlight && p != menuColour;
            inMenuColour += p == menuColour;
        }
    // Only the two colours may occur, so the disabled text has neither an embossed edge nor
    // blended pixels.
    EXPECT_EQ(other, 0);
    EXPECT_GT(inMenuColour, 10) << "the text";

    // Checked without an image: a check mark in a lightened sunken box.
    Canvas checked(150, 20);
    DrawRecord(menu, menu.GetItemData(1), checked, ODS_CHECKED, menu.m_hMenu, 0x6302);
    const DWORD text = Sys(COLOR_MENUTEXT);
    // Box (1, 2, 17, 17); the mark at (left + 4, top + 4) = (5, 6).
    EXPECT_EQ(checked.Pixel(5, 8), text);
    EXPECT_EQ(checked.Pixel(11, 6), text);
    // Above the ink, since the mark's fourth column starts at 6 + 3 = 9; here the lightened ground
    // of the box shows.
    EXPECT_EQ(checked.Pixel(8, 6), Px(BCMenu::LightenColor(GetSysColor(COLOR_MENU), 0.6)));

    // A separator: an etched line across the middle.
    menu.AppendItem(nullptr, MF_STRING, 0);
    Canvas sep(150, 10);
    DrawRecord(menu, menu.GetItemData(2), sep, 0);
    // The shadow is in the middle row of the 10, the highlight directly below it, and together
    // they look engraved.
    EXPECT_EQ(sep.Pixel(50, 5), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(sep.Pixel(50, 6), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(sep.Pixel(50, 2), menuColour);
}

TEST(BCMenuDraw, XPItems)
{
    LookScope scope;
    LookScope::ThemedXP();
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItem(L"Save", MF_STRING, ID_CMD_SAVEAS, IDB_TOOLBAR);
    const DWORD strip = Px(GetSysColor(COLOR_BTNFACE));  // themed XP: not lightened
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // The strip is the picture width plus 7, so it covers columns 0 to 22 and the window colour
    // starts at 23.
    const int w = 16 + 7;

    // 22 is the least item height in this look, 15 + 7.
    Canvas normal(150, 22);
    DrawRecord(menu, menu.GetItemData(0), normal, 0);
    EXPECT_EQ(normal.Pixel(0, 0), strip);
    EXPECT_EQ(normal.Pixel(w - 1, 21), strip);
    EXPECT_EQ(normal.Pixel(w, 0), Sys(COLOR_WINDOW));
    // The image centred in the strip: dx = (23 - 16 + 1) / 2 = 4, dy = (22 - 15 + 1) / 2 = 4.
    EXPECT_EQ(normal.Pixel(4 + 8, 4 + 7), Px(RGB(0, 255, 0)));

    Canvas sel(150, 22);
    DrawRecord(menu, menu.GetItemData(0), sel, ODS_SELECTED);
    EXPECT_EQ(sel.Pixel(0, 0), Px(highlight)) << "framed in the highlight";
    // Right of the strip and inside the frame, where the highlight is lightened by 0.7.
    EXPECT_EQ(sel.Pixel(100, 10), Px(BCMenu::LightenColor(highlight, 0.7)));
}

TEST(BCMenuDraw, XPImageEffects)
{
    LookScope scope;
    LookScope::ThemedXP();
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // In the XP look a command's shared image comes with a faded and a
    // shadow copy, all three under its id.
    ASSERT_TRUE(menu.AppendItem(L"Effects", MF_STRING, ID_CMD_XP, IDB_TOOLBAR));
    // No other test here uses ID_CMD_XP. The shared list lives as long as the process, so a
    // command already added in the classic look might come without the two extra copies.
    const int first = menu.GetItemData(0)->m_sharedIndex;
    ASSERT_GE(first, 0);
    EXPECT_TRUE(BCMenu::HasSharedTriple(first));
    const COLORREF yellow = RGB(255, 255, 0);
    const int w = 16 + 7;
    // Not selected: the faded copy in the strip.
    Canvas normal(150, 22);
    DrawRecord(menu, menu.GetItemData(0), normal, 0);
    // The middle of the picture at (4, 4). Fading raises only the blue channel of yellow, from 0
    // to 76.
    EXPECT_EQ(normal.Pixel(4 + 8, 4 + 7), Px(BCMenu::LightenColor(yellow, 0.3)));
    // Selected: the shadow one pixel down and right, the image one up and left.
    Canvas sel(150, 22);
    DrawRecord(menu, menu.GetItemData(0), sel, ODS_SELECTED);
    EXPECT_EQ(sel.Pixel(4 + 8 - 1, 4 + 7 - 1), Px(yellow));
    // The coloured inside ends at column 14 and row 13 of a picture. The selected image is drawn
    // from (3, 3) and so ends at (17, 16); at (18, 17) only the shadow is left.
    EXPECT_EQ(sel.Pixel(4 + 14, 4 + 13), Sys(COLOR_BTNSHADOW)) << "the shadow's last row and column";
    // Makes sure that the pixel tested still lies in the strip.
    EXPECT_LT(4 + 14, w);
}

TEST(BCMenuDraw, XPDisabledItemsAreDrawnOffScreenInPlace)
{
    LookScope scope;
    LookScope::ThemedXP();
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItem(L"Disabled", MF_STRING, 0x6303);
    // The item lies away from the DC's origin: the off-screen copy must land
    // back exactly on it.
    Canvas c(200, 60, RGB(1, 2, 3));
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_MENU;
    dis.itemID = 0x6303;
    // Selected as well as grayed, to show that being disabled outweighs the selection.
    dis.itemState = ODS_GRAYED | ODS_SELECTED;
    dis.hwndItem = reinterpret_cast<HWND>(menu.m_hMenu);
    dis.hDC = c.dc();
    // 160 x 22, with the right and bottom edges exclusive, so row 52 is the first one below the
    // item.
    dis.rcItem = RECT{20, 30, 180, 52};
    dis.itemData = reinterpret_cast<ULONG_PTR>(menu.GetItemData(0));
    menu.DrawItem(&dis);
    const int w = 16 + 7;
    // Left, above and below the item the canvas's own colour must remain; an off-screen copy put
    // back at the wrong offset would overwrite it.
    EXPECT_EQ(c.Pixel(19, 40), Px(RGB(1, 2, 3))) << "nothing outside the item";
    EXPECT_EQ(c.Pixel(100, 29), Px(RGB(1, 2, 3)));
    EXPECT_EQ(c.Pixel(100, 52), Px(RGB(1, 2, 3)));
    EXPECT_EQ(c.Pixel(20, 30), Px(GetSysColor(COLOR_BTNFACE))) << "the strip: not selected when disabled";
    // Column 43 is the first one right of the strip.
    EXPECT_EQ(c.Pixel(20 + w, 31), Sys(COLOR_WINDOW));
    int grey = 0;
    // The strip is left out, so only pixels in the text part are counted.
    for (int y = 30; y < 52; ++y)
        for (int x = 20 + w; x < 180; ++x)
            grey += c.Pixel(x, y) == Sys(COLOR_GRAYTEXT);
    EXPECT_GT(grey, 5) << "the text in the gray-text colour";
}

TEST(BCMenuDraw, EmbossedDisabledImages)
{
    // A source on the button face with a 2 x 2 dark square at (4, 4).
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HDC screen = GetDC(nullptr);
    // Made to match the screen, because a bitmap made to match a fresh memory DC would be
    // monochrome.
    HBITMAP source = CreateCompatibleBitmap(screen, 16, 15);
    ReleaseDC(nullptr, screen);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, source);
        // The button face colour counts as transparent when embossing, which is why the ground
        // shows at (11, 11) later.
        HBRUSH brush = CreateSolidBrush(face);
        RECT all = {0, 0, 16, 15};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        RECT square = {4, 4, 6, 6};
        FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The bitmap has to leave this DC, because it can be selected into only one DC at a time
        // and the drawing code needs it next.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    const COLORREF ground = RGB(222, 222, 222);
    Canvas c(40, 40);
    BCMenu::DrawEmbossed(c.dc(), 10, 10, 16, 15, source, 0, 0, ground);
    // Drawn at (10, 10), the dark square covers 14 to 15 in both directions in the shadow colour.
    // The highlight copy lies one pixel further, on 15 to 16, and beneath the shadow, so (15, 15)
    // is shadow and (16, 16) is highlight.
    EXPECT_EQ(c.Pixel(14, 14), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(c.Pixel(15, 15), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(c.Pixel(16, 16), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.Pixel(16, 15), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.Pixel(11, 11), Px(ground));

    Canvas m(40, 40);
    CBitmap wrapped;
    // From here on the CBitmap owns the source, so the test does not delete it itself.
    wrapped.Attach(source);
    // The masked way of drawing has to give the same pixels as the one above.
    BCMenu::DrawEmbossedMasked(CDC::FromHandle(m.dc()), 10, 10, 16, 15, &wrapped, 0, 0, ground);
    EXPECT_EQ(m.Pixel(14, 14), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(m.Pixel(15, 15), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(m.Pixel(16, 16), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(m.Pixel(11, 11), Px(ground));
}

TEST(BCMenuDraw, RealPopupShowsItemsWithTheirImages)
{
    Host& host = TestHost();
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItem(L"&Open", MF_STRING, ID_CMD_OPEN, IDB_TOOLBAR);
    menu.AppendItem(L"Save &As", MF_STRING, ID_CMD_SAVEAS, IDB_TOOLBAR);
    int red = 0, green = 0;
    RECT item = {};
    // TrackPopupMenu does not return while the menu is open, so the popup is examined from a timer
    // that runs inside the menu's own message loop.
    host.m_onTimer = [&] {
        // Stopped first, so the work is done once.
        host.KillTimer(1);
        // This is the system's window class for popup menus.
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup) {
            RECT r;
            GetClientRect(popup, &r);
            Canvas c(r.right, r.bottom);
            HDC dc = GetDC(popup);
            // Copied off the screen window in one go, so the counting loop reads the Canvas and
            // not the live menu.
            BitBlt(c.dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
            ReleaseDC(popup, dc);
            for (int y = 0; y < r.bottom; ++y)
                for (int x = 0; x < r.right; ++x) {
                    red += c.Pixel(x, y) == Px(RGB(255, 0, 0));
                    green += c.Pixel(x, y) == Px(RGB(0, 255, 0));
                }
            // Asked while the menu is still showing, since the rectangle exists only as long as
            // the popup does.
            GetMenuItemRect(nullptr, menu.m_hMenu, 0, &item);
        }
        // Outside the if, so the menu is closed and the test ends even when no popup was found;
        // the counts then fail.
        EndMenu();
    };
    // Has to be started before the call that blocks.
    host.SetTimer(1, 100);
    RECT window;
    host.GetWindowRect(&window);
    const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, window.left + 20, window.top + 20, &host);
    // With TPM_RETURNCMD the result is the chosen command, and 0 here because the menu was closed
    // without a choice.
    EXPECT_EQ(chosen, 0u);
    // Each 16 x 15 picture has a 14 x 13 coloured inside.
    EXPECT_EQ(red, 14 * 13);
    EXPECT_EQ(green, 14 * 13);
    EXPECT_EQ(item.bottom - item.top, std::max(GetSystemMetrics(SM_CYMENU), 19));
}

// Finding the Windows family is no news for the user: every program that
// shows a menu does it at its start, and a terminal would show each line.
TEST(BCMenuLook, FindingTheWindowsFamilyWritesNothingToStandardError)
{
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    // With 0 as the number Windows picks a free name and creates the file, which the test deletes
    // at the end.
    ASSERT_NE(0u, ::GetTempFileNameW(folder, L"err", 0, path));
    // Empties the buffer, so that earlier output does not end up in the file.
    std::fflush(stderr);
    // Keeps a second descriptor for the real standard error, from which it is restored below.
    const int saved = _dup(2);
    FILE* file = _wfopen(path, L"w");
    ASSERT_NE(nullptr, file);
    // Redirects the descriptor and not just the stream, so output written straight to descriptor 2
    // is caught too.
    ASSERT_EQ(0, _dup2(_fileno(file), 2));
    const int type = BCMenu::GetShellType();
    // Must come before the restoring, or buffered text would go to the real standard error and the
    // test would miss it.
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::fclose(file);
    std::string text;
    // Opened only after the writer is closed, so everything written is in the file.
    if (FILE* written = _wfopen(path, L"rb")) {
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, written)) > 0;)
            text.append(buffer, n);
        std::fclose(written);
    }
    ::DeleteFileW(path);
    // Asking again has to give the stored type, which holds only if earlier tests put the look
    // back.
    EXPECT_EQ(BCMenu::g_shellType, type);
    EXPECT_EQ("", text);
}
