/*
 * Checks a tree control as its callers see it, using a subclass that notes each value given to
 * FreeItemData instead of freeing it. The first test follows values through insert, get, set and
 * delete and compares what the messages return with the records behind the items. The second
 * listens through the shared host's m_onMessage for selection notices, then feeds the tree a
 * Delete key.
 */
#include "shellctl/UITreeCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestHost.h"

namespace {

// Records the values handed to FreeItemData and what Delete asked for.
class RecordingTree : public CUITreeCtrl {
public:
    std::vector<DWORD_PTR> freed;
    void FreeItemData(DWORD_PTR data) override { freed.push_back(data); }
};

struct Selection {
    WPARAM code;
    DWORD_PTR data;
    HTREEITEM item;
};

}  // namespace

TEST(UITreeCtrl, CallersSeeTheirValuesWhileTheControlHoldsRecords)
{
    TestHost& host = SharedHost();
    RecordingTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &host, 2101));
    HTREEITEM root = tree.InsertItem(TVI_ROOT, L"Root", 0x1111);
    HTREEITEM child = tree.InsertItem(root, L"Child", 0x2222);
    ASSERT_NE(child, nullptr);

    // A plain TVM_GETITEMW gives the value; the record sits in the control.
    TVITEMW item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = child;
    ASSERT_TRUE(tree.GetItem(&item));
    EXPECT_EQ(item.lParam, 0x2222);
    CUIListCtrlData* record = tree.GetItemRecord(child);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_userData, 0x2222u);
    EXPECT_TRUE(record->IsKindOf(RUNTIME_CLASS(CUIListCtrlData)));

    // TVM_SETITEMW and a foreign TVM_INSERTITEMW go through the records too.
    item.lParam = 0x3333;
    ASSERT_TRUE(tree.SetItem(&item));
    // The item must keep the same record across SetItem, with just its m_userData replaced.
    EXPECT_EQ(tree.GetItemRecord(child), record);
    EXPECT_EQ(record->m_userData, 0x3333u);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = root;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(L"Other");
    insert.item.lParam = 0x4444;
    // Called through CTreeCtrl, so the insert reaches the control without the tree's own
    // InsertItem overloads.
    HTREEITEM other = tree.CTreeCtrl::InsertItem(&insert);
    EXPECT_EQ(insert.item.lParam, 0x4444) << "the caller's structure is left as it was";
    EXPECT_EQ(tree.GetItemValue(other), 0x4444u);

    // Deleting frees every value but those a record owns.
    tree.GetItemRecord(other)->m_ownsUserData = 1;
    tree.DeleteAllItems();
    std::vector<DWORD_PTR> freed = tree.freed;
    std::sort(freed.begin(), freed.end());
    // Sorted first, so the order of deletion does not matter. 0x2222 is absent because SetItem
    // replaced it with 0x3333, and 0x4444 because its record owns it.
    EXPECT_EQ(freed, (std::vector<DWORD_PTR>{0x1111, 0x3333}));
    tree.DestroyWindow();
}

TEST(UITreeCtrl, SelectionReachesTheParentWithTheItemsValueAndDeleteKeyRemovesTheItem)
{
    TestHost& host = SharedHost();
    std::vector<Selection> seen;
    // While this is set, the host answers messages from WM_APP up with its result and does not
    // pass them on to CWnd.
    host.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_UI_LIST_NOTIFY) {
            auto* refresh = reinterpret_cast<CRefresh*>(lParam);
            seen.push_back({wParam, refresh->m_data, refresh->m_item});
        }
        return 0;
    };
    RecordingTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 210), &host, 2102));
    HTREEITEM root = tree.InsertItem(TVI_ROOT, L"Root", 1);
    HTREEITEM a = tree.InsertItem(root, L"A", 2);
    HTREEITEM b = tree.InsertItem(root, L"B", 3);
    tree.Expand(root, TVE_EXPAND);
    tree.SelectItem(a);
    tree.SelectItem(b);
    // One notice for each SelectItem: inserting and expanding must not add any.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].code, kTreeSelection);
    EXPECT_EQ(seen[1].data, 3u);
    EXPECT_EQ(seen[1].item, b);

    // Delete on the selected item goes through the virtual and, in the base,
    // takes only that item out of the tree.
    tree.SetFocus();
    MSG msg = {tree.m_hWnd, WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
    EXPECT_TRUE(tree.PreTranslateMessage(&msg));
    testsupport::PumpPending();
    EXPECT_EQ(tree.GetChildItem(root), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), nullptr);
    EXPECT_EQ(tree.freed, (std::vector<DWORD_PTR>{3}));
    // The handler holds seen by reference and the host outlives this test, so it is cleared before
    // the tree is destroyed and seen goes out of scope.
    host.m_onMessage = nullptr;
    tree.DestroyWindow();
}
