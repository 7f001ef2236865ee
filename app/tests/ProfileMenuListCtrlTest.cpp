// The profile popup's list: item heights, hover selection after 50 ms, clicks,
// arrow keys, pixel scrolling and the forwarded focus loss.
#include <gtest/gtest.h>

#include "app/ProfileMenuListCtrl.h"
#include "app/tests/AppTestSupport.h"
#include "tests/support/support.h"

using apptest::RecordingHost;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

const UINT kListId = 1259;

// The list with the pointer where the test puts it.
class TestList : public CProfileMenuListCtrl {
public:
    POINT cursor{-10000, -10000};

protected:
    BOOL QueryCursorPos(POINT* point) const override
    {
        *point = cursor;
        return TRUE;
    }
};

class ProfileMenuList : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.reset(new RecordingHost({WM_PROFILE_MENU_CLICK, WM_PROFILE_CHANGED, WM_KILLFOCUS}, 40, 40, 360, 240));
        ASSERT_NE(nullptr, m_host->GetSafeHwnd());
        ASSERT_TRUE(m_list.Create(m_host.get(), CRect(0, 0, 330, 180), kListId, WS_CHILD | WS_VISIBLE | WS_VSCROLL));
    }
    void TearDown() override
    {
        m_list.DestroyWindow();
        m_host.reset();
    }

    void AddCategories(int count)
    {
        for (int i = 0; i < count; ++i) {
            CString title;
            title.Format(L"Category %d", i);
            m_list.InsertItem(title, L"", static_cast<UINT>(i), CProfileMenuListCtrl::STYLE_CATEGORY, 0);
        }
        Paint();
    }

    // Items know where they are once painted.
    void Paint()
    {
        m_list.Invalidate(FALSE);
        m_list.UpdateWindow();
    }

    CPoint CentreOf(int index) const
    {
        const RECT rect = m_list.GetItemRect(index);
        return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    void MoveOver(int index)
    {
        const CPoint point = CentreOf(index);
        m_list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    }

    void RestPointerOn(int index)
    {
        CPoint point = CentreOf(index);
        m_list.ClientToScreen(&point);
        m_list.cursor = point;
    }

    std::unique_ptr<RecordingHost> m_host;
    TestList m_list;
};

TEST_F(ProfileMenuList, ItemHeightsFollowStyleAndText)
{
    const int category = m_list.InsertItem(L"DVD", L"", 2, CProfileMenuListCtrl::STYLE_CATEGORY, 0);
    const int shortText = m_list.InsertItem(L"A", L"One line.", 0, CProfileMenuListCtrl::STYLE_PROFILE, 0);
    // A few lines at both widths used here, well inside the 200-pixel layout
    // box, so that a narrower list has to measure it taller.
    CString longText;
    for (int i = 0; i < 4; ++i)
        longText += L"Many words wrap over several lines. ";
    const int longer = m_list.InsertItem(L"B", longText, 0, CProfileMenuListCtrl::STYLE_PROFILE, 0);
    const int fixed = m_list.InsertItem(L"C", longText, 0, CProfileMenuListCtrl::STYLE_PROFILE, 30);
    // Far more text than the box holds is measured only as far as the box.
    CString hugeText;
    for (int i = 0; i < 40; ++i)
        hugeText += longText;
    const int huge = m_list.InsertItem(L"D", hugeText, 0, CProfileMenuListCtrl::STYLE_PROFILE, 0);

    EXPECT_EQ(22, m_list.GetItem(category)->nHeight);
    EXPECT_EQ(48, m_list.GetItem(shortText)->nHeight);
    EXPECT_GT(m_list.GetItem(longer)->nHeight, 48);
    EXPECT_EQ(30, m_list.GetItem(fixed)->nHeight);
    EXPECT_TRUE(m_list.GetItem(fixed)->bFixedHeight);
    EXPECT_GT(m_list.GetItem(huge)->nHeight, m_list.GetItem(longer)->nHeight);
    EXPECT_LE(m_list.GetItem(huge)->nHeight, 200 + 22);
    EXPECT_EQ(22 + 48 + m_list.GetItem(longer)->nHeight + 30 + m_list.GetItem(huge)->nHeight, m_list.GetTotalHeight());

    // A narrower list wraps the same text onto more lines; given heights stay.
    const int before = m_list.GetItem(longer)->nHeight;
    m_list.SetWindowPos(nullptr, 0, 0, 200, 180, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_GT(m_list.GetItem(longer)->nHeight, before);
    EXPECT_LT(m_list.GetItem(longer)->nHeight, 200 + 22);
    EXPECT_EQ(30, m_list.GetItem(fixed)->nHeight);
    EXPECT_EQ(5, m_list.GetItemCount());
    EXPECT_EQ(22 + 48 + m_list.GetItem(longer)->nHeight + 30 + m_list.GetItem(huge)->nHeight, m_list.GetTotalHeight());
}

TEST_F(ProfileMenuList, RestingOnAnItemSelectsOnlyTheOneUnderThePointer)
{
    AddCategories(6);
    // A quick pass over items 1 and 2; the pointer ends on item 3.
    RestPointerOn(3);
    MoveOver(1);
    MoveOver(2);
    MoveOver(3);
    ASSERT_TRUE(PumpUntil([&] { return m_host->Count(WM_PROFILE_MENU_CLICK) > 0; }, 3000));
    PumpFor(150);
    const auto clicks = m_host->Received(WM_PROFILE_MENU_CLICK);
    ASSERT_EQ(1u, clicks.size());
    EXPECT_EQ(kListId, clicks[0].wParam);
    EXPECT_EQ(3, clicks[0].lParam);
    EXPECT_EQ(3, m_list.GetSelectedItem());
    EXPECT_EQ(0u, m_host->Count(WM_PROFILE_CHANGED));

    // Resting on the selected item starts nothing.
    MoveOver(3);
    PumpFor(150);
    EXPECT_EQ(1u, m_host->Count(WM_PROFILE_MENU_CLICK));

    // A pointer that left the item before the timer fired selects nothing.
    m_list.cursor = CPoint(-10000, -10000);
    MoveOver(4);
    PumpFor(150);
    EXPECT_EQ(1u, m_host->Count(WM_PROFILE_MENU_CLICK));
    EXPECT_EQ(3, m_list.GetSelectedItem());
}

TEST_F(ProfileMenuList, ClickSelectsAndReportsBothMessages)
{
    AddCategories(4);
    const CPoint point = CentreOf(2);
    m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    ASSERT_EQ(1u, m_host->Count(WM_PROFILE_MENU_CLICK));
    ASSERT_EQ(1u, m_host->Count(WM_PROFILE_CHANGED));
    EXPECT_EQ(2, m_host->Received(WM_PROFILE_CHANGED)[0].lParam);
    EXPECT_EQ(kListId, m_host->Received(WM_PROFILE_CHANGED)[0].wParam);
    EXPECT_EQ(2, m_list.GetSelectedItem());

    // Below the last item: nothing selected, nothing sent.
    m_host->Clear();
    const RECT last = m_list.GetItemRect(3);
    m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, last.bottom + 5));
    EXPECT_EQ(-1, m_list.GetSelectedItem());
    EXPECT_EQ(0u, m_host->Count(WM_PROFILE_MENU_CLICK));
    EXPECT_EQ(0u, m_host->Count(WM_PROFILE_CHANGED));
}

TEST_F(ProfileMenuList, ArrowKeysMoveTheSelection)
{
    AddCategories(5);
    struct Step {
        int selectedBefore;
        UINT key;
        int selectedAfter;
        bool reported;
    };
    const Step steps[] = {
        {-1, VK_DOWN, 4, true},  // nothing selected: Down takes the last
        {-1, VK_UP, 0, false},   // nothing selected: Up takes the first, silently
        {2, VK_UP, 1, true},    {2, VK_DOWN, 3, true}, {0, VK_UP, 0, false},  // at the ends nothing moves
        {4, VK_DOWN, 4, false},
    };
    for (const Step& step : steps) {
        m_list.SetSelectedItem(step.selectedBefore);
        m_host->Clear();
        m_list.SendMessage(WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(step.selectedAfter, m_list.GetSelectedItem()) << step.selectedBefore << " key " << step.key;
        EXPECT_EQ(step.reported ? 1u : 0u, m_host->Count(WM_PROFILE_MENU_CLICK))
            << step.selectedBefore << " key " << step.key;
        if (step.reported) {
            EXPECT_EQ(step.selectedAfter, m_host->Received(WM_PROFILE_MENU_CLICK)[0].lParam);
        }
        EXPECT_EQ(0u, m_host->Count(WM_PROFILE_CHANGED));
    }
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS, m_list.SendMessage(WM_GETDLGCODE));
}

TEST_F(ProfileMenuList, ScrollsByPixelsWithinItsLimit)
{
    for (int i = 0; i < 20; ++i)
        m_list.InsertItem(L"Profile", L"Short.", 0, CProfileMenuListCtrl::STYLE_PROFILE, 0);
    Paint();
    const int limit = m_list.GetScrollLimit(SB_VERT);
    ASSERT_GT(limit, 100);

    m_list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(50, m_list.GetScrollPos(SB_VERT));
    m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(90, m_list.GetScrollPos(SB_VERT));
    m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(50, m_list.GetScrollPos(SB_VERT));

    // Near the end a line moves only to the limit, and at it nothing moves.
    m_list.SetScrollPos(SB_VERT, limit - 20);
    m_list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(limit, m_list.GetScrollPos(SB_VERT));
    m_list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(limit, m_list.GetScrollPos(SB_VERT));
    m_list.SetScrollPos(SB_VERT, 10);
    m_list.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(0, m_list.GetScrollPos(SB_VERT));

    // EnsureVisible brings the item's bottom to the list's bottom, or its
    // top to the list's top.
    m_list.EnsureVisible(10);
    CRect client;
    m_list.GetClientRect(&client);
    EXPECT_EQ(11 * 48 - client.Height(), m_list.GetScrollPos(SB_VERT));
    m_list.EnsureVisible(2);
    EXPECT_EQ(2 * 48, m_list.GetScrollPos(SB_VERT));
    Paint();
    EXPECT_EQ(0, m_list.GetItemRect(2).top);

    // Emptied, the list has nothing left to scroll.
    m_list.DeleteAllItems();
    EXPECT_EQ(0, m_list.GetScrollPos(SB_VERT));
    EXPECT_EQ(0, m_list.GetTotalHeight());
    EXPECT_EQ(-1, m_list.GetSelectedItem());
}

TEST_F(ProfileMenuList, FocusLossIsForwardedWithTheGainingWindow)
{
    m_host->Clear();
    m_list.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_host->GetSafeHwnd()), 0);
    m_list.SendMessage(WM_KILLFOCUS, 0, 0);
    const auto losses = m_host->Received(WM_KILLFOCUS);
    ASSERT_EQ(2u, losses.size());
    EXPECT_EQ(reinterpret_cast<WPARAM>(m_host->GetSafeHwnd()), losses[0].wParam);
    EXPECT_EQ(reinterpret_cast<WPARAM>(::GetDesktopWindow()), losses[1].wParam);
}

}  // namespace
