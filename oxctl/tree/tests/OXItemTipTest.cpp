// Item tips on a report list view: a tip over a cut-off cell only, laid
// over it and wide enough for the whole text; a parent can refuse it.
#include "oxctl/tree/OXItemTip.h"
#include "oxctl/tree/OXTreeCtrl.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

// What should happen (a tip showing, or hiding once the mouse leaves) gets a
// long limit on a loaded machine (the hover timer and the mouse's way through
// the X server); a tip that should not show costs its whole wait.
constexpr int kTipMs = 10000;
constexpr int kNoTipMs = 1500;

// The list's parent: may refuse every tip through the notification.
class TipHost : public CWnd {
public:
    bool refuse = false;
    int asked = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_ITEMTIP_GETINFO) {
            ++asked;
            if (refuse)
                reinterpret_cast<NMITEMTIP*>(lParam)->info.result = ITEMTIP_NOTHINGTOSHOW;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct ItemTipFixture : ::testing::Test {
    TipHost host;
    CListCtrl list;
    COXItemTip tip;
    const wchar_t* longText = L"a long text that the narrow column cuts off";

    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"Item tip host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200,
                                  nullptr, nullptr));
        testsupport::ActivateForTest(host.m_hWnd);
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 280, 160), &host, 7));
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, L"Value", LVCFMT_LEFT, 80);
        list.InsertItem(0, L"short");
        list.SetItemText(0, 1, longText);
        ASSERT_TRUE(tip.Attach(&list));
        testsupport::PumpPending();
    }
    void TearDown() override
    {
        tip.Detach();
        list.DestroyWindow();
        host.DestroyWindow();
    }
    CRect CellOnScreen(int column)
    {
        CRect cell;
        list.GetSubItemRect(0, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, cell);
        list.ClientToScreen(&cell);
        return cell;
    }
    // Rests the mouse in the cell and lets the tip decide.
    bool TipShownOver(int column, int limitMs)
    {
        const CRect cell = CellOnScreen(column);
        testsupport::SendMouseMoveInput(cell.left + 12, cell.CenterPoint().y);
        return testsupport::PumpUntil([&] { return tip.GetTipWindow().IsWindowVisible() != FALSE; }, limitMs);
    }
};

TEST_F(ItemTipFixture, OnlyACutOffCellGetsATipLaidOverIt)
{
    EXPECT_FALSE(TipShownOver(0, kNoTipMs)) << "a fitting text got a tip";
    ASSERT_TRUE(TipShownOver(1, kTipMs)) << "the cut-off text got no tip";
    CRect shown;
    tip.GetTipWindow().GetWindowRect(&shown);
    const CRect cell = CellOnScreen(1);
    CClientDC dc(&list);
    CFont* old = dc.SelectObject(list.GetFont());
    const CSize text = dc.GetTextExtent(longText);
    dc.SelectObject(old);
    EXPECT_EQ(shown.left, cell.left);
    EXPECT_EQ(shown.top, cell.top);
    EXPECT_GE(shown.Width(), text.cx) << "narrower than the whole text";
    EXPECT_GT(shown.Width(), cell.Width());
    EXPECT_GT(host.asked, 0);

    // Leaving the tip hides it.
    testsupport::SendMouseMoveInput(cell.left + 12, cell.bottom + 40);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !tip.GetTipWindow().IsWindowVisible(); }, kTipMs));
}

TEST_F(ItemTipFixture, AParentThatRefusesKeepsTheTipHidden)
{
    host.refuse = true;
    EXPECT_FALSE(TipShownOver(1, kNoTipMs));
    EXPECT_GT(host.asked, 0);
}

// The tree control's own tip, asked of the tree: the cut-off value gets it,
// the fitting label does not.
TEST(TreeItemTip, OnlyACutOffCellOfTheTreeGetsATip)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Tree tip host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200, nullptr,
                              nullptr));
    testsupport::ActivateForTest(host.m_hWnd);
    COXTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 280, 160), &host, 9,
                            TVOXS_COLUMNHDR | TVOXS_ITEMTIPS));
    tree.SetColumnWidth(0, 120);
    tree.InsertColumn(1, L"Value", LVCFMT_LEFT, 70);
    const wchar_t* longText = L"a value far wider than its column";
    HTREEITEM item = tree.InsertItem(L"name");
    tree.SetSubItem(item, 1, COXTreeItem::SUB_TEXT, longText);
    testsupport::PumpPending();
    ASSERT_TRUE(tree.GetItemTip().IsHooked());

    auto shownOver = [&](int column, int limitMs) {
        CRect cell;
        tree.GetSubItemRect(0, column, LVIR_BOUNDS, cell);
        if (column == 0)
            cell.right = cell.left + tree.GetColumnWidth(0);
        tree.ClientToScreen(&cell);
        testsupport::SendMouseMoveInput(column == 0 ? cell.left + 40 : cell.left + 12, cell.CenterPoint().y);
        return testsupport::PumpUntil([&] { return tree.GetItemTip().GetTipWindow().IsWindowVisible() != FALSE; },
                                      limitMs);
    };
    EXPECT_FALSE(shownOver(0, kNoTipMs)) << "the fitting label got a tip";
    ASSERT_TRUE(shownOver(1, kTipMs)) << "the cut-off value got no tip";
    CRect shown;
    tree.GetItemTip().GetTipWindow().GetWindowRect(&shown);
    CRect cell;
    tree.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    tree.ClientToScreen(&cell);
    EXPECT_EQ(shown.left, cell.left);
    EXPECT_GT(shown.Width(), cell.Width());
    tree.DestroyWindow();
    host.DestroyWindow();
}

TEST(ItemTipPlacement, ShiftedBackIntoTheScreenArea)
{
    const CRect area(0, 0, 800, 600);
    CRect right(760, 10, 860, 30);
    COXItemTipWnd::ShiftIntoArea(right, area);
    EXPECT_EQ(right, CRect(700, 10, 800, 30));
    CRect left(-30, 10, 70, 30);
    COXItemTipWnd::ShiftIntoArea(left, area);
    EXPECT_EQ(left, CRect(0, 10, 100, 30));
    CRect wide(-10, 0, 900, 20);
    COXItemTipWnd::ShiftIntoArea(wide, area);
    EXPECT_EQ(wide.left, 0);
}

}  // namespace
