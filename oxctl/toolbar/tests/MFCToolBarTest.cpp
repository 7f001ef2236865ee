// The toolbar base: top alignment on creation and its own bar style rule.
#include "oxctl/toolbar/base/MFCToolBar.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

// Creates toolbars under a temporary top-level window and checks two rules: whatever alignment is
// asked for, the bar ends up at the top, and the style hook runs for a changed bar style but not
// for the same one. The probe toolbar counts hook calls and keeps the last pair of styles, then
// passes them to the base so its own handling still runs.
class CountingToolBar : public CMFCToolBar {
public:
    int changes = 0;
    DWORD lastOld = 0;
    DWORD lastNew = 0;
    void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override
    {
        ++changes;
        lastOld = oldStyle;
        lastNew = newStyle;
        CMFCToolBar::OnBarStyleChange(oldStyle, newStyle);
    }
};

struct BarHost {
    CWnd top;
    bool Make()
    {
        return top.CreateEx(0, nullptr, L"Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                            nullptr) != FALSE;
    }
    // The tests declare the host before the bar, so the bar is destroyed first and its parent
    // window is still there.
    ~BarHost() { top.DestroyWindow(); }
};

TEST(CMFCToolBar, CreateExAlwaysAlignsAtTheTop)
{
    const DWORD requests[] = {CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_ANY, 0};
    for (DWORD align : requests) {
        BarHost host;
        ASSERT_TRUE(host.Make());
        CMFCToolBar bar;
        ASSERT_TRUE(bar.CreateEx(&host.top, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS | align));
        EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_TOP), bar.GetBarStyle() & CBRS_ALIGN_ANY) << align;
        EXPECT_NE(0u, bar.GetBarStyle() & CBRS_TOOLTIPS);
        EXPECT_TRUE(bar.IsKindOf(RUNTIME_CLASS(CToolBar)));
    }
}

TEST(CMFCToolBar, SetBarStyleCallsTheHookOnlyOnAChange)
{
    BarHost host;
    ASSERT_TRUE(host.Make());
    CountingToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&host.top, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS));
    const DWORD style = bar.GetBarStyle();
    // Creation may already have gone through the hook, so the count restarts here and covers only
    // the SetBarStyle calls below.
    bar.changes = 0;
    bar.SetBarStyle(style);
    EXPECT_EQ(0, bar.changes);
    EXPECT_TRUE(bar.IsToolTipsEnabled());
    bar.SetBarStyle(style & ~static_cast<DWORD>(CBRS_TOOLTIPS));
    EXPECT_EQ(1, bar.changes);
    EXPECT_EQ(style, bar.lastOld);
    EXPECT_EQ(style & ~static_cast<DWORD>(CBRS_TOOLTIPS), bar.lastNew);
    EXPECT_FALSE(bar.IsToolTipsEnabled());
    // The same style again switches the tooltips again, no hook.
    bar.SetBarStyle(style & ~static_cast<DWORD>(CBRS_TOOLTIPS));
    EXPECT_EQ(1, bar.changes);
}

}  // namespace
