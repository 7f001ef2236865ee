// Menus: the permanent menu map, owner-drawn items routed to their CMenu or,
// for a menu without an object, to the window; temporary wrappers, and
// popup tracking.
#include "framework/tests/wnd_probe.h"

namespace {

class OwnerMenu : public CMenu {
    DECLARE_DYNCREATE(OwnerMenu)
public:
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        measured.push_back(mis->itemID);
        mis->itemWidth = 80;
        mis->itemHeight = 20;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

IMPLEMENT_DYNCREATE(OwnerMenu, CMenu)

TEST(MenuTest, AttachedMenuIsFoundAgainFromItsHandleWithItsClass)
{
    OwnerMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_EQ(&menu, CMenu::FromHandle(menu.m_hMenu));
    EXPECT_EQ(&menu, CMenu::FromHandlePermanent(menu.m_hMenu));
    EXPECT_TRUE(CMenu::FromHandle(menu.m_hMenu)->IsKindOf(RUNTIME_CLASS(OwnerMenu)));

    // A sub-menu attached to its own object is found through its parent.
    OwnerMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 701, L"deep");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.m_hMenu), L"more");
    EXPECT_EQ(&sub, menu.GetSubMenu(0));
    EXPECT_TRUE(menu.GetSubMenu(0)->IsKindOf(RUNTIME_CLASS(OwnerMenu)));
    sub.Detach();  // the parent menu owns it now
}

TEST(MenuTest, OwnerDrawnItemsReachTheirMenuFromAWindowWithoutHandlers)
{
    CWnd wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"menu owner"));
    OwnerMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_OWNERDRAW, 702, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(7)));

    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemID = 702;
    wnd.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ((std::vector<UINT>{702}), menu.measured);
    EXPECT_EQ(20u, mis.itemHeight);

    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = 702;
    dis.hwndItem = reinterpret_cast<HWND>(menu.m_hMenu);
    wnd.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ((std::vector<UINT>{702}), menu.drawn);
    wnd.DestroyWindow();
}

TEST(MenuTest, TemporaryWrapperLeavesTheMenuAliveAndGoesAtIdle)
{
    const HMENU raw = ::CreatePopupMenu();
    const LONG before = FwLiveTemporaries();
    CMenu* temp = CMenu::FromHandle(raw);
    ASSERT_NE(nullptr, temp);
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(raw));
    EXPECT_EQ(temp, CMenu::FromHandle(raw));
    EXPECT_EQ(before + 1, FwLiveTemporaries());
    FwIdle(nullptr, FALSE);
    EXPECT_LE(FwLiveTemporaries(), before);  // this thread's wrappers are gone
    EXPECT_TRUE(::IsMenu(raw));
    ::DestroyMenu(raw);

    // An attached menu goes with its object; a detached one stays.
    HMENU destroyed = nullptr, kept = nullptr;
    {
        CMenu owned, detached;
        owned.CreatePopupMenu();
        detached.CreatePopupMenu();
        destroyed = owned.m_hMenu;
        kept = detached.Detach();
    }
    EXPECT_FALSE(::IsMenu(destroyed));
    EXPECT_TRUE(::IsMenu(kept));
    ::DestroyMenu(kept);
}

// Tracking: the thread's tracking menu is known while the popup is up, the
// owner-drawn item is measured through the menu map, and a timer ends it.
class MenuHost : public CWnd {
public:
    HMENU trackingSeen = nullptr;

protected:
    afx_msg void OnTimer(UINT_PTR)
    {
        KillTimer(1);
        trackingSeen = CMenu::FwGetTrackingMenu();
        ::EndMenu();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuHost, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MenuTest, TrackPopupMenuRoutesMeasuringAndReturnsWhenEnded)
{
    MenuHost host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"tracking"));
    testsupport::ActivateForTest(host.m_hWnd);
    OwnerMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 703, L"plain");
    menu.AppendMenu(MF_OWNERDRAW, 704, nullptr);
    host.SetTimer(1, 200);
    CRect rect;
    host.GetWindowRect(&rect);
    const BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, rect.left + 20, rect.top + 40, &host);
    EXPECT_EQ(0, chosen);  // ended without a choice
    EXPECT_EQ(menu.m_hMenu, host.trackingSeen);
    EXPECT_EQ(nullptr, CMenu::FwGetTrackingMenu());
    EXPECT_EQ((std::vector<UINT>{704}), menu.measured);
    host.DestroyWindow();
}

// Draws the owner-drawn items of menus that have no object of their own,
// and ends the tracking once they were drawn. Like the windows that draw
// some menus themselves, it also hands every item to the base handler,
// which finds the menus that have objects.
class OwnerDrawHost : public CWnd {
public:
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
    int ticks = 0;

protected:
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis)
    {
        if (mis->CtlType != ODT_MENU) {
            CWnd::OnMeasureItem(id, mis);
            return;
        }
        CWnd::OnMeasureItem(id, mis);
        measured.push_back(mis->itemID);
        mis->itemWidth = 120;
        mis->itemHeight = 22;
    }
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
    {
        if (dis->CtlType != ODT_MENU) {
            CWnd::OnDrawItem(id, dis);
            return;
        }
        drawn.push_back(dis->itemID);
        ::FillRect(dis->hDC, &dis->rcItem, ::GetSysColorBrush(COLOR_MENU));
    }
    afx_msg void OnTimer(UINT_PTR)
    {
        // Bounded: the menu ends after its items were drawn, or after 5 s.
        if (drawn.size() >= 2 || ++ticks > 100) {
            KillTimer(2);
            ::EndMenu();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerDrawHost, CWnd)
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MenuTest, OwnerDrawnItemsOfAMenuWithoutAnObjectReachTheWindowInARealTrack)
{
    OwnerDrawHost host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"owner-drawn popup"));
    testsupport::ActivateForTest(host.m_hWnd);
    const HMENU raw = ::CreatePopupMenu();
    ::AppendMenuW(raw, MF_OWNERDRAW, 801, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(1)));
    ::AppendMenuW(raw, MF_OWNERDRAW, 802, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(2)));
    CMenu* menu = CMenu::FromHandle(raw);
    ASSERT_EQ(nullptr, CMenu::FromHandlePermanent(raw));
    // Another menu with an object uses the same id: it must not be asked.
    OwnerMenu other;
    ASSERT_TRUE(other.CreatePopupMenu());
    other.AppendMenu(MF_OWNERDRAW, 801, nullptr);
    host.SetTimer(2, 50);
    CRect rect;
    host.GetWindowRect(&rect);
    EXPECT_EQ(0, menu->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, rect.left + 30, rect.top + 50, &host));
    EXPECT_EQ((std::vector<UINT>{801, 802}), host.measured);
    ASSERT_GE(host.drawn.size(), 2u);
    EXPECT_EQ(801u, host.drawn[0]);
    EXPECT_EQ(802u, host.drawn[1]);
    EXPECT_TRUE(other.measured.empty());
    ::DestroyMenu(raw);
    host.DestroyWindow();
}

}  // namespace
