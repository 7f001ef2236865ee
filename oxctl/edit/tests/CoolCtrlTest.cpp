// The cool controls: flat scroll-bar thumb arithmetic, tooltip texts shared
// by a combo's parts, and the combo keeping its close-up to itself.
#include "oxctl/edit/OXCoolButton.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(OXCoolCtrl, FlatThumbArithmetic)
{
    struct Case {
        int track;
        int min, max, page, pos;
        BOOL thumb;
        int offset, length;
    };
    const Case cases[] = {
        {100, 0, 99, 10, 0, TRUE, 0, 10},
        {100, 0, 99, 10, 90, TRUE, 90, 10},
        {100, 0, 999, 10, 500, TRUE, 46, 8},     // at least 8 pixels
        {100, 0, 9, 10, 0, FALSE, 0, 0},         // the page shows everything
        {100, 0, 99, 0, 0, FALSE, 0, 0},         // no page
        {7, 0, 99, 10, 0, FALSE, 0, 0},          // a track of 7 or less
        {100, 0, 19, 10, 10, TRUE, 50, 50},
    };
    for (const Case& c : cases) {
        SCROLLINFO info{};
        info.nMin = c.min;
        info.nMax = c.max;
        info.nPage = static_cast<UINT>(c.page);
        info.nPos = c.pos;
        int offset = -1;
        int length = -1;
        EXPECT_EQ(c.thumb, OXCoolCalcThumb(c.track, info, offset, length)) << c.max << "/" << c.pos;
        if (c.thumb) {
            EXPECT_EQ(c.offset, offset) << c.max << "/" << c.pos;
            EXPECT_EQ(c.length, length) << c.max << "/" << c.pos;
            EXPECT_LE(offset + length, c.track);
        }
    }
}

TEST(OXCoolComboBox, TooltipReachesThePartsAndCloseUpStaysInside)
{
    oxtest::TestHost host;
    ASSERT_TRUE(host.Open());
    COXCoolComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, CRect(10, 10, 200, 150), &host, 950));
    ASSERT_NE(nullptr, combo.GetEditPart().GetSafeHwnd());    // the edit child became a cool part
    EXPECT_EQ(&combo, combo.GetEditPart().GetComboBox());

    EXPECT_TRUE(combo.SetTooltipText(L"Writer"));
    CString text;
    EXPECT_TRUE(combo.GetTooltipText(text));
    EXPECT_STREQ(L"Writer", text);
    EXPECT_TRUE(combo.GetEditPart().GetTooltipText(text));
    EXPECT_STREQ(L"Writer", text);
    EXPECT_TRUE(combo.SetTooltipText(L"Writer"));    // the same text keeps the tool
    EXPECT_TRUE(combo.SetTooltipText(L""));          // an empty one removes it
    EXPECT_TRUE(combo.GetTooltipText(text));
    EXPECT_TRUE(text.IsEmpty());

    host.SendMessage(WM_COMMAND, MAKEWPARAM(950, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo.m_hWnd));
    EXPECT_EQ(0, host.CommandCount(950, CBN_CLOSEUP));
    host.SendMessage(WM_COMMAND, MAKEWPARAM(950, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
    EXPECT_EQ(1, host.CommandCount(950, CBN_SELCHANGE));

    const CRect button = combo.GetDropButtonRect();
    CRect client;
    combo.GetClientRect(&client);
    EXPECT_EQ(client.right - 2, button.right);
    EXPECT_EQ(::GetSystemMetrics(SM_CXVSCROLL), button.Width());
}

}  // namespace
