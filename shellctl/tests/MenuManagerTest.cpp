// The window hook chain and the menu manager: accelerator texts, mnemonic
// matching, converting and restoring items, and items the shell draws.
#include <gtest/gtest.h>

#include "shellctl/CoolMenuManager.h"
#include "shellctl/tests/TestHost.h"

namespace {

// Logs its tag for one private message and passes everything on, so the log shows the order in
// which the hooks run. The vector belongs to the test and must outlive the hook.
struct Hook : CSubclassWnd {
    std::vector<UINT>* log;
    UINT tag;
    Hook(std::vector<UINT>* l, UINT t) : log(l), tag(t) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP + 77)
            log->push_back(tag);
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
};

// The answer 42 shows that a message got through the hooks to the window's own procedure.
LRESULT CALLBACK Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 77)
        return 42;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND PlainWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Plain;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ShellctlHookTest";
    // Later calls fail because the class is already registered. The result is not looked at, and
    // the window is then created from the first registration.
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"ShellctlHookTest", L"", WS_CHILD, 0, 0, 10, 10, SharedHost().m_hWnd, nullptr, nullptr,
                           nullptr);
}

}  // namespace

TEST(MenuManager, TwoHooksRemovedInEitherOrder)
{
    // Removing the older hook first is the harder order, since the newer one sits on top of it and
    // must still reach the window.
    for (bool firstGoesFirst : {true, false}) {
        HWND hwnd = PlainWindow();
        // Read before the first hook is added, as the value to compare with once both are gone.
        const LONG_PTR original = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
        std::vector<UINT> log;
        Hook first(&log, 1), second(&log, 2);
        first.HookWindow(hwnd);
        second.HookWindow(hwnd);
        EXPECT_EQ(SendMessageW(hwnd, WM_APP + 77, 0, 0), 42);
        EXPECT_EQ(log, (std::vector<UINT>{2, 1})) << "the hook added last runs first";
        CSubclassWndMap& map = CSubclassWndMap::GetHookMap();
        EXPECT_EQ(map.Lookup(hwnd), &second) << "the map leads to the newest hook";
        log.clear();
        (firstGoesFirst ? first : second).HookWindow(nullptr);
        EXPECT_EQ(SendMessageW(hwnd, WM_APP + 77, 0, 0), 42);
        EXPECT_EQ(log, std::vector<UINT>{firstGoesFirst ? 2u : 1u}) << "the other hook keeps working";
        EXPECT_EQ(map.Lookup(hwnd), firstGoesFirst ? &second : &first);
        // The window's procedure stays replaced as long as one hook is left.
        EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
        (firstGoesFirst ? second : first).HookWindow(nullptr);
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original) << "the window's own procedure is back";
        EXPECT_EQ(map.Lookup(hwnd), nullptr);
        DestroyWindow(hwnd);
    }
    // A window that goes takes its hooks off.
    HWND hwnd = PlainWindow();
    std::vector<UINT> log;
    Hook hook(&log, 3);
    hook.HookWindow(hwnd);
    // The window goes while the hook is still on it, so the hook has to come off during
    // destruction.
    DestroyWindow(hwnd);
    EXPECT_FALSE(hook.IsHooked());
}

TEST(MenuManager, AcceleratorTexts)
{
    const ACCEL table[] = {
        {FVIRTKEY | FALT, 'S', 100},
        {FVIRTKEY | FCONTROL, 'S', 100},
        {FVIRTKEY | FCONTROL | FSHIFT, 'N', 101},
        {0, 'q', 102},
    };
    // The old text after the tab is dropped and both keys of command 100 are listed, Ctrl+S first
    // although Alt+S comes first in the table.
    EXPECT_STREQ(CCoolMenuManager::AcceleratorText(L"Save\tOld", table, 4, 100), L"Save\tCtrl+S, Alt+S");
    EXPECT_STREQ(CCoolMenuManager::AcceleratorText(L"New", table, 4, 101), L"New\tCtrl+Shift+N");
    // An entry without FVIRTKEY holds a character, not a key code, so the lower case letter is
    // kept.
    EXPECT_STREQ(CCoolMenuManager::AcceleratorText(L"Quit", table, 4, 102), L"Quit\tq");
    // Command 103 has no entry, so the outdated key text goes and the tab with it.
    EXPECT_STREQ(CCoolMenuManager::AcceleratorText(L"Open\tCtrl+O", table, 4, 103), L"Open");
    const ACCEL home = {FVIRTKEY, VK_HOME, 1};
    const CString homeText = CCoolMenuManager::KeyText(home);
    // Home shares its scan code with the 7 on the number pad and is told apart by the extended key
    // flag. The proper name depends on the keyboard layout, so the test only rules out the wrong
    // one and an empty one.
    EXPECT_STRNE(homeText, L"Num 7");
    EXPECT_FALSE(homeText.IsEmpty());
}

TEST(MenuManager, MnemonicMatching)
{
    // Only the letter after the ampersand counts. For "o" these are positions 0 and 3, while "Open
    // &with" answers to "w".
    const std::vector<CString> texts = {L"&Open", L"&Close", L"Open &with", L"Pr&operties", L"&Save"};
    // The low word of the result is the item's position and the high word is the action. The
    // second argument is the highlighted position, or -1 for none.
    EXPECT_EQ(CCoolMenuManager::MatchMnemonic(texts, -1, L'c'), MAKELRESULT(1, MNC_EXECUTE)) << "one match executes";
    EXPECT_EQ(CCoolMenuManager::MatchMnemonic(texts, -1, L'O'), MAKELRESULT(0, MNC_SELECT));
    EXPECT_EQ(CCoolMenuManager::MatchMnemonic(texts, 0, L'o'), MAKELRESULT(3, MNC_SELECT))
        << "the next after the highlight";
    EXPECT_EQ(CCoolMenuManager::MatchMnemonic(texts, 3, L'o'), MAKELRESULT(0, MNC_SELECT)) << "wraps to the first";
    EXPECT_EQ(CCoolMenuManager::MatchMnemonic(texts, -1, L'z'), 0);
}

TEST(MenuManager, ConvertRestoreAndPlainShellItems)
{
    CCoolMenuManager manager;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 10, L"&First");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 11, L"&Second");
    MENUITEMINFOW data = {};
    data.cbSize = sizeof data;
    data.fMask = MIIM_DATA;
    // The item's own data from before the conversion. GetItemData must still report it, and
    // RestoreMenu must put it back.
    data.dwItemData = 0x1234;
    SetMenuItemInfoW(menu, 10, FALSE, &data);

    manager.AddConvertedMenu(menu);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    GetMenuItemInfoW(menu, 0, TRUE, &info);
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    // The converted item's data now leads to the manager's record, which RecordOf looks up.
    CoolMenuItem* record = manager.RecordOf(info.dwItemData);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->text, L"&First");
    EXPECT_EQ(manager.GetItemData(menu, 10, FALSE), 0x1234u);
    EXPECT_EQ(manager.RecordOf(0x1234), nullptr) << "foreign data is never read as a record";

    // Measuring and drawing a converted item.
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_MENU;
    mis.itemData = info.dwItemData;
    EXPECT_TRUE(manager.OnMeasureItem(&mis));
    EXPECT_GE(mis.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENU)));
    EXPECT_GT(mis.itemWidth, 0u);

    // An item of a menu object without IContextMenu2 is drawn as text.
    struct NoMenu2 : IContextMenu {
        // The object lives on the stack, so the count starts at 1 for the test itself and Release
        // only counts down.
        LONG refs = 1;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
        {
            // IContextMenu2 is refused here, which forces the manager to draw the item without the
            // shell object's help.
            if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IContextMenu)) {
                *out = this;
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }
    } shellMenu;
    manager.AttachContextMenu(menu, &shellMenu, 2);
    // One reference is the test's and the other is held by the manager.
    EXPECT_EQ(shellMenu.refs, 2);
    GetMenuItemInfoW(menu, 2, TRUE, &info);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 200, 20};
    // A new bitmap has undefined content, so it is painted white first and the pixels counted
    // below can come only from the drawing.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_MENU;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hDC = dc;
    dis.rcItem = all;
    dis.itemData = info.dwItemData;
    EXPECT_TRUE(manager.OnDrawItem(&dis));
    int ink = 0;
    // Only pixels in the exact menu text colour count. Smoothed edges of the letters have other
    // colours, so the limit is set low.
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            ink += GetPixel(dc, x, y) == GetSysColor(COLOR_MENUTEXT) ? 1 : 0;
    EXPECT_GT(ink, 10) << "the item's text was drawn";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // Typing a mnemonic picks among the converted items.
    EXPECT_EQ(manager.OnMenuChar(L's', MF_POPUP, menu), MAKELRESULT(2, MNC_EXECUTE));

    manager.RestoreMenu(menu);
    // The mask still asks for type and data, so one call shows both the item's old type and its
    // old data.
    GetMenuItemInfoW(menu, 0, TRUE, &info);
    EXPECT_FALSE(info.fType & MFT_OWNERDRAW);
    EXPECT_EQ(info.dwItemData, 0x1234u);
    WCHAR text[32] = {};
    GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&First");
    EXPECT_EQ(shellMenu.refs, 1) << "the shell's object is let go with its record";
    DestroyMenu(menu);
}

namespace {

// Written by StatusOwner, which as a plain window procedure has no other way to hand results to
// the test.
std::wstring g_status;
int g_statusCount = 0;

LRESULT CALLBACK StatusOwner(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETMESSAGESTRING) {
        // The text is copied while the message is being handled, because the sender's buffer need
        // not last longer. The count separates an empty text from no message at all.
        g_status = reinterpret_cast<LPCWSTR>(lParam);
        ++g_statusCount;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Offers help text for one item only and, like the menu object above, counts references without
// deleting itself.
struct HelpMenu : IContextMenu {
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        *out = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IContextMenu) ? this : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR offset, UINT type, UINT*, LPSTR name, UINT chars) override
    {
        // The offset is counted from the first id of the shell's range, so it is not the command
        // id itself.
        if (type != GCS_HELPTEXTW || offset != 3)
            return E_FAIL;
        // For the wide help text the buffer is typed as narrow but holds wide characters, and its
        // size is given in characters.
        lstrcpynW(reinterpret_cast<LPWSTR>(name), L"Opens the item", static_cast<int>(chars));
        return S_OK;
    }
};

}  // namespace

TEST(MenuManager, MenuHelpGoesToTheOwner)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StatusOwner;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ShellctlStatusOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, L"ShellctlStatusOwner", L"", WS_CHILD, 0, 0, 10, 10, SharedHost().m_hWnd, nullptr,
                                 nullptr, nullptr);
    CCoolMenuManager manager;
    // The manager has to be installed on the owner first, because it learns of the highlighted
    // item from the WM_MENUSELECT sent there.
    manager.Install(CWnd::FromHandle(owner));
    HelpMenu help;
    manager.SetHelpSource(&help, 20000, 29999);
    HMENU menu = CreatePopupMenu();
    // The low word is the command and the high word the flags. 20003 lies in the range and becomes
    // offset 20003 - 20000 = 3.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(20003, MF_STRING), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(g_status, L"Opens the item");
    // Offset 4 has no help, and the owner then gets an empty text, which replaces the one from the
    // item before.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(20004, MF_STRING), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(g_status, L"") << "no help for this command";
    const int before = g_statusCount;
    // Command 100 lies below 20000. The count is compared because the text is already empty and
    // would look the same.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(100, MF_STRING), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(g_statusCount, before) << "outside the shell's range nothing is said";
    // Flags of 0xFFFF with a null menu are how Windows reports that the menu has closed.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(help.refs, 1) << "the help source is let go when the menu closes";
    // The manager lets go of the owner while its window still exists.
    manager.Uninstall();
    DestroyMenu(menu);
    DestroyWindow(owner);
}
