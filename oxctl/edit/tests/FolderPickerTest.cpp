// The folder picker with its own shell tree and history combo, on a test
// folder made for the run; the history combo and the tree's filters.
#include "oxctl/edit/OXEditResource.h"
#include "oxctl/edit/OXFolderPickerDlg.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using oxtest::TestHost;

// A folder tree for one test, removed afterwards.
class TestFolder {
public:
    // CreateDirectoryW makes only the last part of a path, so a parent has to come before its
    // children. Results are not checked here; a folder that could not be made shows up later as a
    // failed expectation.
    TestFolder()
    {
        // The process id keeps test programs running at the same time apart. Within one process
        // the name repeats, so one TestFolder must be gone before the next is made.
        m_root.Format(L"C:\\oxedit_picker_%lu", ::GetCurrentProcessId());
        ::CreateDirectoryW(m_root, nullptr);
        ::CreateDirectoryW(m_root + L"\\Alpha", nullptr);
        ::CreateDirectoryW(m_root + L"\\Beta", nullptr);
        ::CreateDirectoryW(m_root + L"\\Beta\\Inner", nullptr);
        // The file is opened without sharing, so the handle has to be closed before anything else
        // can open or delete it.
        const HANDLE file = ::CreateFileW(m_root + L"\\notes.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
    }
    // RemoveDirectoryW takes empty folders only, hence the file first and then the innermost
    // folder outwards. A test that adds entries of its own must remove them before this runs, or
    // their parents stay on the disk.
    ~TestFolder()
    {
        ::DeleteFileW(m_root + L"\\notes.txt");
        ::RemoveDirectoryW(m_root + L"\\Beta\\Inner");
        ::RemoveDirectoryW(m_root + L"\\Beta");
        ::RemoveDirectoryW(m_root + L"\\Alpha");
        ::RemoveDirectoryW(m_root);
    }
    const CString& Root() const { return m_root; }

private:
    CString m_root;
};

// Reads only direct children already in the tree, in display order. A branch that has not been
// filled yet gives an empty vector, so expand it first.
std::vector<CString> ChildTexts(CTreeCtrl& tree, HTREEITEM item)
{
    std::vector<CString> texts;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        texts.push_back(tree.GetItemText(child));
    return texts;
}

// Returns the first direct child whose text matches, ignoring case, or null when there is none.
HTREEITEM ChildNamed(CTreeCtrl& tree, HTREEITEM item, const wchar_t* name)
{
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        if (tree.GetItemText(child).CompareNoCase(name) == 0)
            return child;
    return nullptr;
}

TEST(OXFolderPicker, TreeExpandsTheFolderAndOkReturnsTheSelection)
{
    TestFolder folder;
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\Picker");
    COXFolderPickerDlg picker(folder.Root(), L"", TRUE, TRUE, TRUE, FALSE, L"", TRUE, nullptr, IDS_OX_PICKERFOLDER);

    // These outlive the dialog: the driver's callback fills them while the windows exist, and they
    // are checked once DoModal has returned.
    CString initialSelection;
    CString comboAfterSelect;
    std::vector<CString> children;
    // The driver has to exist before DoModal, which runs its own message loop and does not return
    // until the dialog ends.
    oxtest::DialogDriver driver([&](HWND dialog) {
        // FromHandlePermanent gives null for a window without a C++ object of its own, and
        // dynamic_cast passes that null on, so one check covers a missing control, an unattached
        // one and one of another class.
        auto* tree = dynamic_cast<COXShellFolderTree*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, IDC_OXFP_TREE)));
        if (tree == nullptr)
            return false;
        const HTREEITEM selected = tree->GetSelectedItem();
        initialSelection = tree->GetItemPath(selected);
        tree->Expand(selected, TVE_EXPAND);
        children = ChildTexts(*tree, selected);
        // If Beta is missing the selection stays on the root, and the comparisons with the Beta
        // path after the dialog fail.
        if (const HTREEITEM beta = ChildNamed(*tree, selected, L"Beta"))
            tree->SelectItem(beta);
        // Read before OK is pressed, so this shows that selecting in the tree updates the combo at
        // once.
        wchar_t text[MAX_PATH] = L"";
        ::GetDlgItemTextW(dialog, IDC_OXFP_HISTORY, text, MAX_PATH);
        comboAfterSelect = text;
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        // The command was posted, not sent, so this callback finishes before the dialog begins to
        // close.
        return true;
    });
    ASSERT_EQ(IDOK, picker.DoModal());
    ASSERT_TRUE(driver.Done());

    EXPECT_EQ(0, initialSelection.CompareNoCase(folder.Root()));
    // Folders only, in shell order; the file is not listed.
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ(0, children[0].CompareNoCase(L"Alpha"));
    EXPECT_EQ(0, children[1].CompareNoCase(L"Beta"));
    const CString beta = folder.Root() + L"\\Beta";
    EXPECT_EQ(0, comboAfterSelect.CompareNoCase(beta));
    EXPECT_EQ(0, picker.GetSelectedFolder().CompareNoCase(beta));
    EXPECT_EQ(0, picker.GetTitle().Compare(L"Picker Folder"));

    // The history combo kept the chosen folder, newest first.
    CString history;
    COXHistoryCombo::ReadHistoryValue(HKEY_CURRENT_USER, app.App().m_pszRegistryKey, app.App().m_pszProfileName,
                                      L"Current Folder", history);
    // The value may hold further entries after the newest, so only its beginning is compared.
    EXPECT_EQ(0, history.Left(beta.GetLength()).CompareNoCase(beta)) << static_cast<LPCWSTR>(history);
}

TEST(OXFolderPicker, CancelAddsNothingToTheHistory)
{
    TestFolder folder;
    // The name differs from the one in the test above, which stores a value under the same
    // "Current Folder" name.
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\PickerCancel");
    COXFolderPickerDlg picker(folder.Root());
    oxtest::DialogDriver driver([&](HWND dialog) {
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_EQ(IDCANCEL, picker.DoModal());
    // After a cancel the getter still gives the starting folder, so a caller has to look at
    // DoModal's result to know whether anything was chosen.
    EXPECT_EQ(0, picker.GetSelectedFolder().CompareNoCase(folder.Root()));
    CString history;
    COXHistoryCombo::ReadHistoryValue(HKEY_CURRENT_USER, app.App().m_pszRegistryKey, app.App().m_pszProfileName,
                                      L"Current Folder", history);
    EXPECT_TRUE(history.IsEmpty()) << static_cast<LPCWSTR>(history);
}

TEST(OXShellFolderTree, FileTypeFilter)
{
    // The filter is a list of types separated by "|"; the empty pieces at its end let nothing
    // extra through. IsFileShown needs no window.
    COXShellFolderTree tree(TRUE, TRUE, TRUE, TRUE, TRUE, L"txt|log||");
    EXPECT_TRUE(tree.IsFileShown(L"a.TXT"));
    EXPECT_TRUE(tree.IsFileShown(L"b.log"));
    // The type starts after the first dot, not the last, so a listed "gz" would not match this
    // name either.
    EXPECT_FALSE(tree.IsFileShown(L"x.tar.gz"));  // "tar.gz" against the list
    EXPECT_FALSE(tree.IsFileShown(L".bashrc"));
    EXPECT_FALSE(tree.IsFileShown(L"README"));
    EXPECT_TRUE(tree.IsFileShown(L"txt"));  // no dot: the whole name
    COXShellFolderTree all;
    EXPECT_TRUE(all.IsFileShown(L"anything.bin"));
}

TEST(OXShellFolderTree, CommandsAreKnownByVerb)
{
    // Case does not matter. Of the verbs tried here only rename has an action of its own; the
    // others, the empty verb included, are simply invoked.
    EXPECT_EQ(COXShellFolderTree::MenuRename, COXShellFolderTree::ActionOfVerb(L"rename"));
    EXPECT_EQ(COXShellFolderTree::MenuRename, COXShellFolderTree::ActionOfVerb(L"Rename"));
    EXPECT_EQ(COXShellFolderTree::MenuInvoke, COXShellFolderTree::ActionOfVerb(L"delete"));
    EXPECT_EQ(COXShellFolderTree::MenuInvoke, COXShellFolderTree::ActionOfVerb(L""));
}

TEST(OXShellFolderTree, ShowsFilesAndRefreshesACollapsedBranch)
{
    // Destruction runs in reverse order: the tree and its parent window go before the folder is
    // deleted from the disk.
    TestFolder folder;
    TestHost host;
    ASSERT_TRUE(host.Open(300, 220));
    COXShellFolderTree tree(FALSE, TRUE, FALSE, FALSE, TRUE, L"txt");
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES, CRect(5, 5, 400, 300),
                            &host, 700));
    ASSERT_TRUE(tree.InitTree(folder.Root()));
    std::vector<CString> top = ChildTexts(tree, TVI_ROOT);
    // InitTree puts the folder's contents at the top level, not the folder itself: Alpha, Beta,
    // then notes.txt, which passes the "txt" filter. Stopping here on a wrong count protects the
    // access to top[2].
    ASSERT_EQ(3u, top.size());
    EXPECT_EQ(0, top[2].CompareNoCase(L"notes.txt"));

    const HTREEITEM beta = ChildNamed(tree, TVI_ROOT, L"Beta");
    ASSERT_NE(nullptr, beta);
    tree.Expand(beta, TVE_EXPAND);
    EXPECT_EQ(1u, ChildTexts(tree, beta).size());
    tree.Expand(beta, TVE_COLLAPSE);
    // A refresh of a collapsed branch fills it anew on the next expansion,
    // without doubling the children.
    ::CreateDirectoryW(folder.Root() + L"\\Beta\\Later", nullptr);
    EXPECT_TRUE(tree.Refresh(beta));
    tree.Expand(beta, TVE_EXPAND);
    // Inner and Later. One child would mean the branch was not read again, three that the old
    // Inner stayed beside the new one.
    EXPECT_EQ(2u, ChildTexts(tree, beta).size());
    ::RemoveDirectoryW(folder.Root() + L"\\Beta\\Later");

    EXPECT_TRUE(tree.SelectPath(L"", FALSE));
    EXPECT_FALSE(tree.SelectPath(L"Q:\\no\\such\\place", FALSE));
}

TEST(OXShellNamespaceNavigator, ItemIdListArithmetic)
{
    COXShellNamespaceNavigator navigator;
    ASSERT_TRUE(navigator.IsValid());
    // Two lists of 20 and 30 bytes, terminators included.
    BYTE first[20] = {};
    // An item begins with a 16-bit size that counts itself, low byte first, so setting one byte is
    // enough. The item takes 18 bytes, and the zeros in the last two are the terminator.
    first[0] = 18;
    BYTE second[30] = {};
    second[0] = 28;
    const LPCITEMIDLIST a = reinterpret_cast<LPCITEMIDLIST>(first);
    const LPCITEMIDLIST b = reinterpret_cast<LPCITEMIDLIST>(second);
    EXPECT_EQ(20u, COXShellNamespaceNavigator::GetIDListSize(a));
    const USHORT terminator = 0;
    // An empty list is still a terminator of 2 bytes; a null pointer has no size at all.
    EXPECT_EQ(2u, COXShellNamespaceNavigator::GetIDListSize(reinterpret_cast<LPCITEMIDLIST>(&terminator)));
    EXPECT_EQ(0u, COXShellNamespaceNavigator::GetIDListSize(nullptr));
    LPITEMIDLIST joined = navigator.ConcatenatePIDLs(a, b);
    // 18 + 28 + 2: the first list loses its terminator and the second one's ends the result. The
    // joined list is a new allocation that the caller frees; a and b stay on the stack.
    EXPECT_EQ(48u, COXShellNamespaceNavigator::GetIDListSize(joined));
    EXPECT_EQ(reinterpret_cast<BYTE*>(joined) + 18,
              reinterpret_cast<BYTE*>(COXShellNamespaceNavigator::GetNextItemID(joined)));
    // After the only item comes the terminator, which is reported as null and not as a pointer to
    // an empty item.
    EXPECT_EQ(nullptr, COXShellNamespaceNavigator::GetNextItemID(a));
    navigator.FreePIDL(joined);
    EXPECT_EQ(nullptr, navigator.ConcatenatePIDLs(nullptr, nullptr));

    // A non-null start value, never dereferenced, proves that the call itself writes the null. An
    // empty path thus succeeds without a list.
    LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_TRUE(navigator.GetPIDLFromPath(L"", &pidl));
    EXPECT_EQ(nullptr, pidl);
    IShellFolder* desktop = navigator.GetShellFolderFromPath(L"");
    ASSERT_NE(nullptr, desktop);
    desktop->Release();
}

// The shell's own menu for a file: each command names its verb, which is how
// the tree tells rename, delete and refresh apart whatever ids a shell uses.
TEST(OXShellNamespaceNavigator, ContextMenuCommandsNameTheirVerbs)
{
    TestFolder folder;
    COXShellNamespaceNavigator navigator;
    // The caller owns this reference and releases it at the end of the test.
    IShellFolder* parent = navigator.GetShellFolderFromPath(folder.Root());
    ASSERT_NE(nullptr, parent);
    LPITEMIDLIST file = nullptr;
    // ParseDisplayName takes a non-const string, so the name sits in a writable array. It is
    // relative to the parent, and so is the resulting list, which is why the two are passed on
    // together.
    wchar_t name[] = L"notes.txt";
    ASSERT_TRUE(SUCCEEDED(parent->ParseDisplayName(nullptr, nullptr, name, nullptr, &file, nullptr)));

    // Without CMF_CANRENAME the shell may leave rename out. GetCommandVerb receives no menu
    // handle, so it must get the flags the menu was built with for the ids to mean the same
    // commands.
    const UINT flags = CMF_EXPLORE | CMF_CANRENAME;
    const HMENU menu = navigator.GetContextMenu(parent, file, flags);
    ASSERT_NE(nullptr, menu);
    int commands = 0;
    std::vector<CString> verbs;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        // A separator has id 0 and an item that opens a submenu has -1; submenus are not searched.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;  // separators and submenus
        ++commands;
        const CString verb = navigator.GetCommandVerb(parent, file, id, flags);
        EXPECT_FALSE(verb.IsEmpty()) << id;
        verbs.push_back(verb);
        EXPECT_EQ(verb.CompareNoCase(L"rename") == 0 ? COXShellFolderTree::MenuRename : COXShellFolderTree::MenuInvoke,
                  COXShellFolderTree::ActionOfVerb(verb))
            << static_cast<LPCWSTR>(verb);
    }
    // The default command of a file is opening it: ids and verbs line up.
    const UINT defaultId = ::GetMenuDefaultItem(menu, FALSE, 0);
    ::DestroyMenu(menu);
    // The id was read before the menu was destroyed and is now just a number, so it can still be
    // looked up.
    EXPECT_STREQ(L"open", navigator.GetCommandVerb(parent, file, defaultId, flags));
    // Guards against a menu without commands, for which the loop would have checked nothing.
    EXPECT_GT(commands, 0);
    EXPECT_NE(verbs.end(), std::find_if(verbs.begin(), verbs.end(),
                                        [](const CString& v) { return v.CompareNoCase(L"delete") == 0; }));
    EXPECT_TRUE(navigator.GetCommandVerb(parent, file, 0, flags).IsEmpty());

    navigator.FreePIDL(file);
    parent->Release();
}

// ---------------------------------------------------------------------------
// History combo

TEST(OXHistoryCombo, KeepsTheNewestTextsFirst)
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    COXHistoryCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, CRect(10, 10, 210, 200), &host, 710));
    for (int i = 1; i <= 7; ++i) {
        CString text;
        text.Format(L"entry %d", i);
        EXPECT_TRUE(combo.AddToHistory(text));
    }
    // Seven texts were added and six are kept: "entry 1", the oldest, has dropped out.
    EXPECT_EQ(6, combo.GetCount());
    EXPECT_STREQ(L"entry 7|entry 6|entry 5|entry 4|entry 3|entry 2", combo.GetHistoryText());
    EXPECT_FALSE(combo.AddToHistory(L"entry 4"));  // moved up, not new
    EXPECT_STREQ(L"entry 4|entry 7|entry 6|entry 5|entry 3|entry 2", combo.GetHistoryText());

    // Deleting an earlier entry selects its successor and tells the parent;
    // deleting the last one selects the one before it silently.
    host.Clear();
    EXPECT_TRUE(combo.DeleteHistoryItem(1));
    // "entry 7" was at index 1; "entry 6" moves into its place and is selected.
    EXPECT_EQ(1, combo.GetCurSel());
    EXPECT_EQ(1, host.CommandCount(710, CBN_SELCHANGE));
    host.Clear();
    EXPECT_TRUE(combo.DeleteHistoryItem(combo.GetCount() - 1));
    // Five entries were left, so index 4, "entry 2", is deleted and index 3, "entry 3", becomes
    // the selection.
    EXPECT_EQ(combo.GetCount() - 1, combo.GetCurSel());
    EXPECT_EQ(0, host.CommandCount(710, CBN_SELCHANGE));

    combo.SetHistoryText(L"a||b|");
    // The new text replaces the four remaining entries, and its empty pieces are dropped.
    EXPECT_EQ(2, combo.GetCount());
    EXPECT_STREQ(L"a|b", combo.GetHistoryText());

    // Its toolbar stands to the right, centred on the combo.
    CMFCToolBar* bar = combo.GetToolbar();
    ASSERT_NE(nullptr, bar->GetSafeHwnd());
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_EQ(3, bar->GetCount());
    CRect comboRect;
    combo.GetWindowRect(&comboRect);
    CRect barRect;
    bar->GetWindowRect(&barRect);
    // The bar overlaps the combo by its own right border, as placements 11 and 13 do in the table
    // test below.
    EXPECT_EQ(comboRect.right - bar->m_cxRightBorder, barRect.left);
    // Placement 1 hides it.
    combo.PositionToolbar(COXHistoryCombo::TBPNone, FALSE);
    EXPECT_FALSE(bar->IsWindowVisible());

    // The notice is filled in by hand and sent straight to the combo, so no tooltip has to appear
    // on the screen.
    NMTTDISPINFOW tip{};
    tip.hdr.idFrom = 26391;
    tip.hdr.code = TTN_NEEDTEXTW;
    combo.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(L"Add", tip.lpszText);
}

TEST(OXHistoryCombo, PlacementTable)
{
    const CRect combo(100, 50, 200, 70);  // 100 x 20
    const CSize bar(40, 30);
    const CRect borders(6, 2, 5, 3);  // left, top, right, bottom
    struct Case {
        int position;
        BOOL flush;
        CPoint expected;
    };
    // Placements 2 to 4 lie above the combo, 5 and 6 below, 8 to 10 to the left and 11 to 13 to
    // the right. Without flush the bar overlaps the combo by a border: placement 2 has y = 50 - 30
    // + 2 = 22, with flush 20. Flush drops only the shift towards the combo, so x stays 100 - 6 =
    // 94. Centring gives x = 100 + (100 - 40) / 2 = 130 and y = 50 + (20 - 30) / 2 = 45.
    const Case cases[] = {
        {2, FALSE, CPoint(94, 22)},   {3, FALSE, CPoint(130, 22)}, {4, FALSE, CPoint(165, 22)},
        {2, TRUE, CPoint(94, 20)},    {5, FALSE, CPoint(94, 67)},  {6, TRUE, CPoint(130, 70)},
        {8, FALSE, CPoint(66, 48)},   {9, TRUE, CPoint(60, 45)},   {10, FALSE, CPoint(66, 43)},
        {11, FALSE, CPoint(195, 48)}, {12, TRUE, CPoint(200, 45)}, {13, FALSE, CPoint(195, 43)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, COXHistoryCombo::CalcToolbarPosition(c.position, combo, bar, borders, c.flush))
            << c.position << (c.flush ? " flush" : "");
}

TEST(OXHistoryCombo, SavingAnEmptyHistoryDeletesTheValue)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\History");
    TestHost host;
    ASSERT_TRUE(host.Open());
    COXHistoryCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, CRect(10, 10, 210, 200), &host, 711));
    combo.AddToHistory(L"one");
    combo.AddToHistory(L"two");
    // With null for the two middle arguments the value lands under the application's own registry
    // key and profile names, where the read below finds it.
    ASSERT_TRUE(combo.SaveHistory(L"Test", nullptr, nullptr, HKEY_CURRENT_USER, FALSE));
    CString stored;
    COXHistoryCombo::ReadHistoryValue(HKEY_CURRENT_USER, app.App().m_pszRegistryKey, app.App().m_pszProfileName,
                                      L"Test", stored);
    EXPECT_STREQ(L"two|one", stored);

    // The list and the edit field are both emptied, so the combo holds no text at all when it is
    // saved.
    combo.ResetContent();
    combo.SetWindowText(L"");
    ASSERT_TRUE(combo.SaveHistory(L"Test", nullptr, nullptr, HKEY_CURRENT_USER, TRUE));
    CString path;
    path.Format(L"Software\\%s\\%s\\HistoryCombo", app.App().m_pszRegistryKey, app.App().m_pszProfileName);
    HKEY key = nullptr;
    // The key itself outlives the deleted value. The test stops if it cannot be opened, as the
    // query needs the handle.
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key));
    // This error means that the value is gone; one stored as an empty string would give
    // ERROR_SUCCESS.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::RegQueryValueExW(key, L"Test", nullptr, nullptr, nullptr, nullptr));
    ::RegCloseKey(key);

    EXPECT_FALSE(combo.SaveHistory(L""));  // no value name
    // A value that does not exist is no failure: loading succeeds and leaves the list empty.
    EXPECT_TRUE(combo.LoadHistory(L"Missing"));
    EXPECT_EQ(0, combo.GetCount());
}

}  // namespace
