// The cool controls: flat scroll-bar thumb arithmetic, tooltip texts shared
// by a combo's parts, the combo keeping its close-up to itself, and the cool
// look over the toolkit's own edit and font combo.
#include "oxctl/edit/OXCoolButton.h"
#include "oxctl/edit/OXEdit.h"
#include "oxctl/edit/OXFontComboBox.h"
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
        {100, 0, 99, 10, 0, TRUE, 0, 10},    {100, 0, 99, 10, 90, TRUE, 90, 10},
        {100, 0, 999, 10, 500, TRUE, 46, 8},  // at least 8 pixels
        {100, 0, 9, 10, 0, FALSE, 0, 0},      // the page shows everything
        {100, 0, 99, 0, 0, FALSE, 0, 0},      // no page
        {7, 0, 99, 10, 0, FALSE, 0, 0},       // a track of 7 or less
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
    ASSERT_NE(nullptr, combo.GetEditPart().GetSafeHwnd());  // the edit child became a cool part
    EXPECT_EQ(&combo, combo.GetEditPart().GetComboBox());

    EXPECT_TRUE(combo.SetTooltipText(L"Writer"));
    CString text;
    EXPECT_TRUE(combo.GetTooltipText(text));
    EXPECT_STREQ(L"Writer", text);
    EXPECT_TRUE(combo.GetEditPart().GetTooltipText(text));
    EXPECT_STREQ(L"Writer", text);
    EXPECT_TRUE(combo.SetTooltipText(L"Writer"));  // the same text keeps the tool
    EXPECT_TRUE(combo.SetTooltipText(L""));        // an empty one removes it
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

// The caption editor's two instances over the toolkit's own controls: the
// edit is made by the framework, the font combo is a template control taken
// over afterwards. Each keeps its base's behaviour and gains the cool tool.
TEST(OXCoolCtrl, InstancesOverTheToolkitsEditAndFontCombo)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\CoolInstances");
    oxtest::TestHost host;
    ASSERT_TRUE(host.Open(300, 220));

    COXCoolCtrl<COXEdit> edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &host, 960));
    EXPECT_TRUE(edit.IsInitialized());  // the edit's own set-up ran as well as the cool one
    ASSERT_TRUE(edit.SetMask(L"<#>"));
    edit.SetWindowText(L"abc");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(L"<abc>", text);
    edit.ChangeTextColor(RGB(200, 0, 0), TRUE);
    EXPECT_EQ(RGB(200, 0, 0), edit.GetTextColor());
    EXPECT_TRUE(edit.SetTooltipText(L"Preview"));
    EXPECT_TRUE(edit.GetTooltipText(text));
    EXPECT_STREQ(L"Preview", text);

    const HWND raw = ::CreateWindowExW(
        0, L"ComboBox", nullptr,
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, 10, 50, 250,
        200, host.m_hWnd, reinterpret_cast<HMENU>(961), nullptr, nullptr);
    ASSERT_NE(nullptr, raw);
    COXCoolCtrl<COXFontComboBox> fonts;
    fonts.SetMRUPersistent(TRUE);
    ASSERT_TRUE(fonts.SubclassWindow(raw));
    const int tahoma = fonts.FindStringExact(-1, L"Tahoma");
    ASSERT_GE(tahoma, 0);  // filled at the takeover, before the list first shows
    EXPECT_TRUE(fonts.SetTooltipText(L"Font"));
    EXPECT_TRUE(fonts.GetTooltipText(text));
    EXPECT_STREQ(L"Font", text);

    fonts.ShowDropDown(TRUE);
    EXPECT_TRUE(oxtest::PumpFw([&] { return fonts.IsListBoxSubclassed(); }));
    fonts.SetCurSel(tahoma);
    fonts.ShowDropDown(FALSE);
    host.SendMessage(WM_COMMAND, MAKEWPARAM(961, CBN_CLOSEUP), reinterpret_cast<LPARAM>(raw));
    host.SendMessage(WM_COMMAND, MAKEWPARAM(961, CBN_SELCHANGE), reinterpret_cast<LPARAM>(raw));
    EXPECT_EQ(1, host.CommandCount(961, CBN_SELCHANGE));
    CString first;
    fonts.GetLBText(0, first);
    EXPECT_STREQ(L"Tahoma", first);  // the used font heads the list
    LOGFONTW face{};
    ::lstrcpynW(face.lfFaceName, L"Tahoma", LF_FACESIZE);
    EXPECT_EQ(0, fonts.SelectFontByFace(&face));
    CFont* font = fonts.GetSelectedFont();
    ASSERT_NE(nullptr, font);
    LOGFONTW chosen{};
    font->GetLogFont(&chosen);
    EXPECT_STREQ(L"Tahoma", chosen.lfFaceName);
}

}  // namespace
