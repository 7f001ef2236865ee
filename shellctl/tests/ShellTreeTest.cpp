/*
 * Runs the shell tree controls on real folders made on disk and compares the items of the tree
 * with what the disk holds. The trees are children of one shared host window, which also receives
 * their selection messages, so a test that hooks the host must unhook it. WatchOnly replaces the
 * static list of watched roots and has to be in place before a tree is created, since creation
 * already starts watchers. What the watchers find reaches the tree through its message queue, so a
 * test must pump messages before it looks. CountingTree wraps the folders it hands out to measure
 * the work of a refresh.
 */
#include "shellctl/IEShellTreeCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "TestHost.h"
#include "shellctl/tests/FolderWrapper.h"
#include "shellctl/tests/HeldWatcher.h"
#include "shellctl/tests/ShellFixture.h"

namespace {

// Lists direct children only, in the order shown. A level that has not been read yet gives an
// empty vector, just like a folder without subfolders.
std::vector<std::wstring> ChildTexts(CTreeCtrl& tree, HTREEITEM item)
{
    std::vector<std::wstring> texts;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        texts.emplace_back(static_cast<const wchar_t*>(tree.GetItemText(child)));
    return texts;
}

HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM item, const wchar_t* name)
{
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        if (tree.GetItemText(child) == name)
            return child;
    return nullptr;
}

bool HasChild(CTreeCtrl& tree, HTREEITEM item, const wchar_t* name)
{
    return FindChild(tree, item, name) != nullptr;
}

// A folder tree whose folders count how often they are asked to order two
// of their items, and list their items as the real folder does or reversed.
class CountingTree : public CIEFolderTreeCtrl {
public:
    // The wrappers hold a pointer to this counter, so the tree must outlive the folders it hands
    // out.
    std::atomic<int> compares{0};
    bool reverseListing = false;

    LPSHELLFOLDER GetItemFolder(HTREEITEM item) override
    {
        LPSHELLFOLDER real = CIEFolderTreeCtrl::GetItemFolder(item);
        shelltest::FolderWrapper::Options options;
        options.compares = &compares;
        options.reverseListing = reverseListing;
        auto* wrapper = new shelltest::FolderWrapper(real, options);
        // The reference from the base class is given up here, so the wrapper has to hold one of
        // its own. The wrapper's first reference goes to the caller, as the real folder's would.
        real->Release();
        return wrapper;
    }
};

// The watchers look at the test's folder only, not at the machine's drives.
struct WatchOnly {
    explicit WatchOnly(const std::wstring& root)
    {
        saved = CIEShellTreeCtrl::s_watchedRoots;
        // The root is captured by value, because the function is called long after the
        // constructor's argument may be gone.
        CIEShellTreeCtrl::s_watchedRoots = [root] { return std::vector<CString>{CString(root.c_str())}; };
    }
    // The tests declare this object before the tree, so the tree is gone by the time the old roots
    // come back.
    ~WatchOnly() { CIEShellTreeCtrl::s_watchedRoots = saved; }
    std::function<std::vector<CString>()> saved;
};

}  // namespace

TEST(ShellTree, FillsFromAPathSortedAndTellsTheLinkedWindowOfTheRoot)
{
    const std::wstring base = shelltest::MakeSubFolder(L"tree_fill");
    ::CreateDirectoryW((base + L"\\beta").c_str(), nullptr);
    ::CreateDirectoryW((base + L"\\alpha").c_str(), nullptr);
    ::CreateDirectoryW((base + L"\\alpha\\inner").c_str(), nullptr);
    // A file beside the two folders, there to be left out of the tree.
    shelltest::WriteFile(base + L"\\file.mp4", "x");
    WatchOnly watch(base);

    TestHost& host = SharedHost();
    std::vector<std::wstring> shown;
    // The handler writes to `shown` by reference while the host is shared with other tests, so it
    // is removed again at the end.
    host.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_UI_LIST_NOTIFY && wParam == kTreeSelection) {
            auto* refresh = reinterpret_cast<CRefreshShellFolder*>(lParam);
            wchar_t path[MAX_PATH] = {};
            ::SHGetPathFromIDListW(refresh->GetData()->absolute, path);
            shown.emplace_back(path);
        }
        return 0;
    };
    {
        CIEShellTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &host, 2201));
        // Set before the fill, because filling selects the root and that selection is what the
        // linked window must hear of.
        tree.SetLinkedList(host.m_hWnd);
        ASSERT_TRUE(tree.FillFromPath(base.c_str()));
        HTREEITEM root = tree.GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::wstring>{L"alpha", L"beta"})) << "folders only, sorted";
        // The message may still be waiting in the queue when FillFromPath returns.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !shown.empty(); }));
        EXPECT_EQ(shown.back(), base);
        EXPECT_EQ(tree.GetItemPath(root), CString(base.c_str()));

        // A level is read when it is first expanded.
        HTREEITEM alpha = tree.GetChildItem(root);
        // `inner` is already on disk, so an empty level here shows that it has not been read, not
        // that there is nothing to read.
        EXPECT_TRUE(ChildTexts(tree, alpha).empty());
        tree.Expand(alpha, TVE_EXPAND);
        EXPECT_EQ(ChildTexts(tree, alpha), (std::vector<std::wstring>{L"inner"}));

        EXPECT_FALSE(tree.FillFromPath((base + L"\\missing").c_str()));
        // A failed fill also empties the tree, so `root` and `alpha` must not be used after it.
        EXPECT_EQ(tree.GetRootItem(), nullptr);
        tree.DestroyWindow();
    }
    host.m_onMessage = nullptr;
}

// Hidden folders are listed when the shell shows all objects and does not
// show system files; with either setting otherwise they are left out.
TEST(ShellTree, HiddenFoldersShowWithAllObjectsShownAndSystemFilesNot)
{
    const std::wstring base = shelltest::MakeSubFolder(L"tree_hidden");
    ::CreateDirectoryW((base + L"\\plain").c_str(), nullptr);
    ::CreateDirectoryW((base + L"\\secret").c_str(), nullptr);
    ASSERT_TRUE(::SetFileAttributesW((base + L"\\secret").c_str(), FILE_ATTRIBUTE_HIDDEN));
    WatchOnly watch(base);
    const std::vector<std::wstring> plain = {L"plain"}, both = {L"plain", L"secret"};
    const struct {
        DWORD flags;  // bit 0 show all objects, bit 3 show system files
        // With 0x09 both bits are set and showing system files wins, so "secret" is left out; 0x01
        // alone lists it.
        std::vector<std::wstring> folders;
    } cases[] = {{0x00, plain}, {0x01, both}, {0x09, plain}, {0x08, plain}};
    for (const auto& c : cases) {
        CIEShellTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &SharedHost(), 2202));
        // The flags are applied while a level is read, so they have to be set before the fill.
        tree.Settings().SetFlags(c.flags);
        ASSERT_TRUE(tree.FillFromPath(base.c_str()));
        EXPECT_EQ(ChildTexts(tree, tree.GetRootItem()), c.folders) << "flags " << c.flags;
        tree.DestroyWindow();
    }
}

TEST(ShellTree, ARefreshMatchesALevelInAboutNLogNOrderingsAndKeepsItsItems)
{
    const int count = 300;
    const std::wstring base = shelltest::MakeSubFolder(L"tree_refresh");
    TestHost& host = SharedHost();
    // A folder may list its items in the shell's order or in any other (as
    // they were made, on some file systems).
    for (const bool reversed : {false, true}) {
        std::vector<std::wstring> names;
        for (int i = 0; i < count; ++i) {
            wchar_t name[16];
            // Three digits with leading zeros make the order of creation, the order of the strings
            // and the shell's order the same: d000 to d299.
            wsprintfW(name, L"d%03d", i);
            ::CreateDirectoryW((base + L"\\" + name).c_str(), nullptr);
            names.emplace_back(name);
        }
        CountingTree tree;
        tree.reverseListing = reversed;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &host, 2204));
        ASSERT_TRUE(tree.FillTree(base.c_str(), 0));
        HTREEITEM root = tree.GetRootItem();
        ASSERT_EQ(ChildTexts(tree, root), names);
        // The handle is remembered, not the text, since an item that was removed and added again
        // would show the same text under a new handle.
        HTREEITEM kept = FindChild(tree, root, L"d010");

        // Removes from within the level; the folders made next fall one in the middle, as d150x
        // sorts between d150 and d151, and one at the very end. The count is 300 again afterwards.
        for (const wchar_t* gone : {L"d005", L"d100"}) {
            ASSERT_TRUE(::RemoveDirectoryW((base + L"\\" + gone).c_str()));
            names.erase(std::find(names.begin(), names.end(), gone));
        }
        for (const wchar_t* made : {L"d150x", L"e000"}) {
            ASSERT_TRUE(::CreateDirectoryW((base + L"\\" + made).c_str(), nullptr));
            names.emplace_back(made);
        }
        std::sort(names.begin(), names.end());
        // Leaves out the orderings spent on filling the tree, so only those of the refresh are
        // counted.
        tree.compares = 0;
        tree.Refresh();
        EXPECT_EQ(ChildTexts(tree, root), names) << "reversed " << reversed;
        EXPECT_EQ(FindChild(tree, root, L"d010"), kept) << "an item still on disk is not made again";
        // Matched one by one against the items not yet seen, a reversed
        // listing takes about n * n orderings.
        const double n = static_cast<double>(names.size());
        // For 300 names the limit is 4 * 300 * 8.23, about 9870 orderings, against some 90000 for
        // n * n.
        EXPECT_LE(tree.compares.load(), static_cast<int>(4 * n * std::log2(n))) << "reversed " << reversed;
        tree.DestroyWindow();
        // `names` matches the disk at this point, so the second round starts with an empty folder
        // again.
        for (const auto& name : names)
            ::RemoveDirectoryW((base + L"\\" + name).c_str());
    }
}

TEST(ShellTree, WatchersBringFoldersMadeAndRemovedOnDiskIntoTheTree)
{
    const std::wstring base = shelltest::MakeSubFolder(L"tree_watch");
    ::CreateDirectoryW((base + L"\\first").c_str(), nullptr);
    WatchOnly watch(base);
    TestHost& host = SharedHost();
    CIEShellTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &host, 2202));
    tree.EnableWatchers(TRUE);
    // One watcher, as WatchOnly names one root.
    EXPECT_EQ(tree.GetWatcherCount(), 1);
    ASSERT_TRUE(tree.FillFromPath(base.c_str()));
    HTREEITEM root = tree.GetRootItem();
    // Works off what the fill and the start of the watcher have queued, before the disk changes.
    testsupport::PumpPending();

    ASSERT_TRUE(::CreateDirectoryW((base + L"\\second").c_str(), nullptr));
    // The change is noticed in the background, so the test keeps pumping until the item appears or
    // the time is up.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return HasChild(tree, root, L"second"); }, 10000));
    ASSERT_TRUE(::RemoveDirectoryW((base + L"\\first").c_str()));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !HasChild(tree, root, L"first"); }, 10000));
    EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::wstring>{L"second"}));

    // A folder made before a watch began is brought in once it watches.
    tree.StopWatchers();
    ASSERT_TRUE(::CreateDirectoryW((base + L"\\third").c_str(), nullptr));
    tree.StartWatcher(base.c_str());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return HasChild(tree, root, L"third"); }, 10000));

    // Watchers that start together (one a drive) ask for one refresh, not
    // one each: while one is on its way the others add nothing.
    tree.StopWatchers();
    testsupport::PumpPending();  // the refreshes asked for so far are done
    // Six watchers on one root play the part of several drives.
    for (int i = 0; i < 6; ++i)
        tree.StartWatcher(base.c_str());
    // The refresh requests waiting in the queue, left there.
    const auto queued = [&] {
        // Messages are collected first and posted back only after the loop; posted back inside it,
        // each would be found again and the loop would not end.
        std::vector<MSG> taken;
        MSG message;
        while (::PeekMessageW(&message, tree.m_hWnd, WM_UI_TREE_CHANGED, WM_UI_TREE_CHANGED, PM_REMOVE))
            taken.push_back(message);
        for (const MSG& m : taken)
            ::PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
        return static_cast<int>(taken.size());
    };
    const DWORD start = ::GetTickCount();
    // Sleeps without pumping, since a request that was dispatched would be gone from the queue and
    // a second one could then rightly follow. The unsigned difference of ticks stays correct when
    // the counter wraps.
    while (queued() == 0 && ::GetTickCount() - start < 10000)
        ::Sleep(10);
    ::Sleep(300);  // the other watchers arm meanwhile; none may add a second
    EXPECT_EQ(queued(), 1);
    testsupport::PumpPending();

    tree.DestroyWindow();
    EXPECT_EQ(tree.GetWatcherCount(), 0) << "closing the tree stops its watchers";
}

TEST(ShellTree, AWatcherThatOutlivesItsStopNeverTouchesTheFreedTree)
{
    const std::wstring base = shelltest::MakeSubFolder(L"tree_held");
    WatchOnly watch(base);
    shelltest::HeldWatcher held;
    shelltest::FreedStorage<CIEShellTreeCtrl> storage;
    CIEShellTreeCtrl* tree = storage.Make();
    ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &SharedHost(), 2205));
    // Creating the tree was enough to start this watcher; EnableWatchers was not called.
    ASSERT_EQ(tree->GetWatcherCount(), 1);
    int made = 0;
    // The counter gives each call a new name, d0, d1 and so on, so every attempt is a real change
    // on disk for the watcher to report.
    ASSERT_TRUE(held.WaitHeld([&] { ::CreateDirectoryW((base + L"\\d" + std::to_wstring(made++)).c_str(), nullptr); }));

    shelltest::ExpectHeldWatcherLeavesFreedControlAlone(held, storage, tree);
}

TEST(ShellTree, RenameChangesOnlyTheLastComponentAndAThirtyThirdWatcherIsRefused)
{
    const std::wstring base = shelltest::MakeSubFolder(L"tree_same");
    ::CreateDirectoryW((base + L"\\same").c_str(), nullptr);
    WatchOnly watch(base);
    TestHost& host = SharedHost();
    CIEShellTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &host, 2203));
    ASSERT_TRUE(tree.FillFromPath(base.c_str()));
    HTREEITEM same = tree.GetChildItem(tree.GetRootItem());
    ASSERT_NE(same, nullptr);
    // Takes the new last component only, not a path. The two checks on disk show that the folder
    // itself was renamed, in the same parent.
    EXPECT_TRUE(tree.RenameItem(same, L"other"));
    EXPECT_NE(::GetFileAttributesW((base + L"\\other").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((base + L"\\same").c_str()), INVALID_FILE_ATTRIBUTES);

    // Asks for one more than the limit, on top of any watcher already running. The count then
    // stops at the limit, and requests beyond it are dropped.
    for (int i = 0; i < CIEShellTreeCtrl::kMaxWatchers + 1; ++i)
        tree.StartWatcher(base.c_str());
    EXPECT_EQ(tree.GetWatcherCount(), CIEShellTreeCtrl::kMaxWatchers);
    tree.StopWatchers();
    EXPECT_EQ(tree.GetWatcherCount(), 0);
    tree.DestroyWindow();
}

// The test prefix maps Z: to the host's root and E: to a removable folder:
// neither gets a subtree watcher, the fixed C: does.
TEST(ShellTree, WatchedDrivesAreTheFixedOnesLessTheHostRoot)
{
    // FixedDriveRoots is static and needs no window. The roots it returns end in a backslash,
    // which the comparisons rely on.
    std::vector<std::wstring> roots;
    for (const CString& root : CIEShellTreeCtrl::FixedDriveRoots())
        roots.emplace_back(static_cast<const wchar_t*>(root));
    EXPECT_NE(std::find(roots.begin(), roots.end(), L"C:\\"), roots.end());
    EXPECT_EQ(std::find(roots.begin(), roots.end(), L"Z:\\"), roots.end());
    EXPECT_EQ(std::find(roots.begin(), roots.end(), L"E:\\"), roots.end());
}
