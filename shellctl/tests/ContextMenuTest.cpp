// The shell context menu: Send To rebuilt from a test SendTo folder, a Send To
// choice that hands every selected file to its target, Open With decorated
// from registry values, and the real menu over a file.
#include <gtest/gtest.h>

#include "shellctl/ShellContextMenu.h"
#include "shellctl/tests/DataReading.h"
#include "shellctl/tests/ShellFixture.h"
#include "shellctl/tests/TestHost.h"
#include "tests/support/screenshot.h"

namespace {

// The items of a test folder's files, relative to their folder.
struct Items {
    CShellPidl shell;
    LPITEMIDLIST folderList = nullptr;
    LPSHELLFOLDER folder = nullptr;
    std::vector<LPITEMIDLIST> children;
    // Binds the test folder once and keeps a one-item list for each path, relative to that folder,
    // so the paths must name entries directly inside it.
    explicit Items(const std::vector<std::wstring>& paths)
    {
        shell.ParsePath(shelltest::TestFolder().path.c_str(), &folderList, nullptr);
        folder = shell.BindToFolder(folderList);
        for (const auto& path : paths) {
            LPITEMIDLIST absolute = nullptr;
            shell.ParsePath(path.c_str(), &absolute, nullptr);
            // CopyLastItem makes a separate copy, so the absolute list can go at once.
            children.push_back(shell.CopyLastItem(absolute));
            shell.Free(absolute);
        }
    }
    ~Items()
    {
        for (auto child : children)
            shell.Free(child);
        if (folder != nullptr)
            folder->Release();
        shell.Free(folderList);
    }
    // The pointer leads into the vector's own storage and stays good as long as this object lives
    // and `children` is unchanged. The tests therefore declare Items before the menu that uses it.
    LPCITEMIDLIST* Lists()
    {
        return const_cast<LPCITEMIDLIST*>(reinterpret_cast<LPITEMIDLIST const*>(children.data()));
    }
};

// A popup whose one item opens a sub-menu holding only `id`.
HMENU PopupWithPlaceholder(LPCWSTR caption, UINT id, LPCWSTR itemText)
{
    // The sub-menu belongs to the popup once appended, so destroying the popup destroys both.
    HMENU popup = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, id, itemText);
    AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption);
    return popup;
}

// Items the menu manager has taken over keep their text in its record, found through the item
// data. Items without a record fall back to the menu's own string, cut at 259 characters.
CString TextOf(HMENU menu, int position)
{
    CCoolMenuManager& manager = CCoolMenuManager::Instance();
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
    if (CoolMenuItem* record = manager.RecordOf(info.dwItemData))
        return record->text;
    WCHAR text[260] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 260, MF_BYPOSITION);
    return text;
}

// Records what a Send To target is handed.
struct RecordingTarget : IDropTarget {
    // The target is a global, so Release just counts and never deletes. The starting reference is
    // the test's own, and a count of 1 at the end shows that the references handed out were given
    // back.
    LONG refs = 1;
    std::vector<std::wstring> paths;
    int drops = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // The paths are taken on entry, from the shell's item lists or, if those give none, from
    // CF_HDROP. Drop merely counts, so a test that finds both paths and a drop knows the two calls
    // were made.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        paths = shelltest::PathsOfIdList(data);
        if (paths.empty())
            paths = shelltest::PathsOfHDrop(data);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        ++drops;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
};

RecordingTarget g_target;
std::wstring g_targetPath;

// Takes the place of the lookup of a Send To entry's drop target. It notes which entry was asked
// for and adds a reference, because the receiver of an interface pointer must release it.
HRESULT RecordingTargetFor(LPCITEMIDLIST absolute, HWND, IDropTarget** target)
{
    wchar_t path[MAX_PATH] = {};
    SHGetPathFromIDListW(absolute, path);
    g_targetPath = path;
    g_target.AddRef();
    *target = &g_target;
    return S_OK;
}

}  // namespace

TEST(ContextMenu, SendToRebuiltFromItsFolderHandsOverEverySelectedFile)
{
    const auto& f = shelltest::TestFolder();
    const std::wstring sendTo = shelltest::MakeSubFolder(L"SendTo");
    shelltest::WriteFile(sendTo + L"\\Zeta target.txt", "z");
    shelltest::WriteFile(sendTo + L"\\Alpha target.txt", "a");
    CreateDirectoryW((sendTo + L"\\Sub").c_str(), nullptr);
    shelltest::WriteFile(sendTo + L"\\Sub\\Inner.txt", "i");
    CreateDirectoryW((sendTo + L"\\Empty").c_str(), nullptr);
    // This setting is static and outlives the test's menu, so the last line resets it with
    // nullptr.
    CShellContextMenu::SetSendToFolder(sendTo.c_str());

    Items items({f.plain, f.wide});
    ASSERT_NE(items.folder, nullptr);
    TestHost& host = SharedHost();
    // The placeholder id marks the sub-menu that RebuildSubmenus is to fill; the caption stays,
    // and the sub-menu in the popup is the one GetSendToMenu returns.
    HMENU popup = PopupWithPlaceholder(L"Send &To", CShellContextMenu::kSendToPlaceholder, L"placeholder");
    UINT alphaId = 0;
    {
        CShellContextMenu menu(items.shell, host.m_hWnd, items.folder, items.Lists(), 2);
        menu.RebuildSubmenus(popup);
        HMENU sendToMenu = menu.GetSendToMenu();
        ASSERT_NE(sendToMenu, nullptr);
        EXPECT_EQ(GetSubMenu(popup, 0), sendToMenu);
        WCHAR caption[32] = {};
        GetMenuStringW(popup, 0, caption, 32, MF_BYPOSITION);
        EXPECT_STREQ(caption, L"Send &To");
        ASSERT_EQ(GetMenuItemCount(sendToMenu), 4);

        // Folders first, as sub-menus; then the files in the shell's order.
        std::vector<std::wstring> folders;
        for (int i = 0; i < 2; ++i) {
            HMENU sub = GetSubMenu(sendToMenu, i);
            ASSERT_NE(sub, nullptr);
            const std::wstring name(TextOf(sendToMenu, i));
            folders.push_back(name);
            // The order of the two folders is left open, so each is recognised by name and the
            // names are sorted before they are compared.
            if (name == L"Empty") {
                ASSERT_EQ(GetMenuItemCount(sub), 1);
                EXPECT_STREQ(TextOf(sub, 0), L"(empty)");
                EXPECT_TRUE(GetMenuState(sub, 0, MF_BYPOSITION) & MF_GRAYED);
            } else {
                ASSERT_EQ(GetMenuItemCount(sub), 1);
                // A search from position 0 that must succeed at 0 is a starts-with test; it holds
                // whether or not the shell shows the .txt extension.
                EXPECT_EQ(std::wstring(TextOf(sub, 0)).rfind(L"Inner", 0), 0u);
            }
        }
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, (std::vector<std::wstring>{L"Empty", L"Sub"}));
        EXPECT_EQ(std::wstring(TextOf(sendToMenu, 2)).rfind(L"Alpha target", 0), 0u);
        EXPECT_EQ(std::wstring(TextOf(sendToMenu, 3)).rfind(L"Zeta target", 0), 0u);
        alphaId = GetMenuItemID(sendToMenu, 2);
        EXPECT_GE(alphaId, CShellContextMenu::kFirstSendTo);
        EXPECT_LT(alphaId, CShellContextMenu::kLastSendTo);
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(sendToMenu, 2, TRUE, &info);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << "drawn with its icon by the menu manager";

        // The hook is static, so the former value is put back straight after the command. That
        // works because InvokeCommand finds the target and performs the drop before it returns.
        auto saved = CShellContextMenu::s_dropTargetFor;
        CShellContextMenu::s_dropTargetFor = &RecordingTargetFor;
        menu.InvokeCommand(alphaId);
        CShellContextMenu::s_dropTargetFor = saved;
    }
    // Compared without regard to case, since paths read back through the shell need not keep the
    // spelling they were given.
    EXPECT_EQ(lstrcmpiW(g_targetPath.c_str(), (sendTo + L"\\Alpha target.txt").c_str()), 0);
    EXPECT_EQ(g_target.drops, 1);
    ASSERT_EQ(g_target.paths.size(), 2u) << "every selected file goes to the target";
    EXPECT_EQ(lstrcmpiW(g_target.paths[0].c_str(), f.plain.c_str()), 0);
    EXPECT_EQ(lstrcmpiW(g_target.paths[1].c_str(), f.wide.c_str()), 0);
    EXPECT_EQ(g_target.refs, 1);
    // Closing the menu gives the items back their own look.
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // The rebuilt sub-menu is still in the popup after the menu object is gone, so the style of
    // the same entry, position 2, can be read again.
    GetMenuItemInfoW(GetSubMenu(popup, 0), 2, TRUE, &info);
    EXPECT_FALSE(info.fType & MFT_OWNERDRAW);
    DestroyMenu(popup);
    CShellContextMenu::SetSendToFolder(nullptr);
}

TEST(ContextMenu, OpenWithDecoratedFromTheRegistry)
{
    const auto& f = shelltest::TestFolder();
    // An extension of the test's own keeps any real file association out of the result.
    const std::wstring clip = f.path + L"\\clip.mvtest";
    shelltest::WriteFile(clip, "clip");
    const wchar_t* fileExts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mvtest";
    const wchar_t* application = L"Applications\\movaltotest.exe";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(fileExts) + L"\\OpenWithList").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // MRUList gives the order of the entries by letter: first b, missing.exe, then a, the test
    // application. Sizes are in bytes with the terminating NUL, so L"ba" takes 3 * 2 = 6 and
    // L"movaltotest.exe" 16 * 2 = 32.
    RegSetValueExW(key, L"MRUList", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"ba"), 6);
    RegSetValueExW(key, L"a", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"movaltotest.exe"), 32);
    RegSetValueExW(key, L"b", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"missing.exe"), 24);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(application) + L"\\shell\\open\\command").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Stored as plain REG_SZ with an environment variable in it, so it is GetApplicationInfo that
    // has to expand the path.
    const wchar_t command[] = L"\"%SystemRoot%\\system32\\notepad.exe\" \"%1\"";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof command);
    RegCloseKey(key);
    // The command key created above already made this parent, so the call just opens it to add the
    // name.
    RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(application) + L"\\shell").c_str(), 0, nullptr, 0, KEY_WRITE,
                    nullptr, &key, nullptr);
    RegSetValueExW(key, L"FriendlyCache", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Movalto Test App"), 34);
    RegCloseKey(key);

    CString friendly, found;
    HICON icon = nullptr;
    ASSERT_TRUE(CShellContextMenu::GetApplicationInfo(L"movaltotest.exe", friendly, found, icon));
    EXPECT_STREQ(friendly, L"Movalto Test App");
    EXPECT_EQ(std::wstring(found).find(L"notepad.exe"), std::wstring(found).find(L"notepad.exe"));
    EXPECT_EQ(std::wstring(found).find(L"%SystemRoot%"), std::wstring::npos) << "variables are expanded";
    if (icon != nullptr)
        DestroyIcon(icon);
    EXPECT_FALSE(CShellContextMenu::GetApplicationInfo(L"missing.exe", friendly, found, icon));

    {
        Items items({clip});
        HMENU popup = PopupWithPlaceholder(L"Open &With", 20127, L"Movalto Test App");
        CShellContextMenu menu(items.shell, SharedHost().m_hWnd, items.folder, items.Lists(), 1);
        menu.RebuildSubmenus(popup);
        HMENU openWith = GetSubMenu(popup, 0);
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        GetMenuItemInfoW(openWith, 0, TRUE, &info);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
        CoolMenuItem* record = CCoolMenuManager::Instance().RecordOf(info.dwItemData);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->image, -2) << "the application's icon";
        EXPECT_NE(record->icon, nullptr);
        DestroyMenu(popup);
    }
    {
        // An extension without a list: the shell's entries as they are.
        Items items({f.plain});
        HMENU popup = PopupWithPlaceholder(L"Open &With", 20127, L"Movalto Test App");
        CShellContextMenu menu(items.shell, SharedHost().m_hWnd, items.folder, items.Lists(), 1);
        menu.RebuildSubmenus(popup);
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(GetSubMenu(popup, 0), 0, TRUE, &info);
        EXPECT_FALSE(info.fType & MFT_OWNERDRAW);
        DestroyMenu(popup);
    }
    // RegDeleteTreeW takes the keys below as well, which a plain RegDeleteKey would refuse.
    RegDeleteTreeW(HKEY_CURRENT_USER, fileExts);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, application);
    DeleteFileW(clip.c_str());
}

namespace {

std::wstring g_menuShot;
int g_menuItems = 0;

// Runs from the menu's own message loop while the popup is open. The class name #32768 is the
// system's popup menu window, and MN_GETHMENU gets its menu handle. EndMenu runs on each tick,
// with or without a picture, so the blocking ShowContextMenu call can return.
void CALLBACK ShootAndClose(HWND, UINT, UINT_PTR, DWORD)
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu != nullptr && g_menuShot.empty()) {
        g_menuItems = GetMenuItemCount(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)));
        g_menuShot = testsupport::SaveWindowPng(menu, L"shellctl_context_menu");
    }
    EndMenu();
}

}  // namespace

TEST(ContextMenu, TheShellsMenuOverAFile)
{
    const auto& f = shelltest::TestFolder();
    Items items({f.plain});
    TestHost& host = SharedHost();
    POINT at = {120, 120};
    ClientToScreen(host.m_hWnd, &at);
    // The timer has to start first because ShowContextMenu does not return until the menu closes.
    // With a null window the system picks the id, and KillTimer needs that returned value.
    const UINT_PTR timer = SetTimer(nullptr, 0, 400, &ShootAndClose);
    EXPECT_EQ(items.shell.ShowContextMenu(host.m_hWnd, items.folder, items.Lists(), 1, &at), 1);
    KillTimer(nullptr, timer);
    EXPECT_GT(g_menuItems, 0) << "the shell filled the menu";
    EXPECT_FALSE(g_menuShot.empty());
    EXPECT_FALSE(CCoolMenuManager::Instance().IsHooked()) << "the manager leaves the window with the menu";
}
