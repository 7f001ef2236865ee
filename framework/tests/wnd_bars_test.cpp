// Control bars: toolbar resources, the private button access, layout, bar
// style, and the history-combo arrangement (a combo that answers IsFrameWnd
// owns a toolbar and receives its updates, commands and tooltip requests).
#include "framework/tests/wnd_probe.h"
#include "framework/tests/wnd_resource.h"

namespace {

// Counts the three messages a cool toolbar keeps books on: the framework's
// own rebuilding must never send them through the window's procedure.
class CountingBar : public CToolBar {
public:
    int insertsA = 0, deletes = 0, moves = 0;
    std::vector<std::pair<DWORD, DWORD>> styleChanges;
    void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override
    {
        styleChanges.emplace_back(oldStyle, newStyle);
        CToolBar::OnBarStyleChange(oldStyle, newStyle);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        insertsA += message == TB_INSERTBUTTONA;
        deletes += message == TB_DELETEBUTTON;
        moves += message == TB_MOVEBUTTON;
        return CToolBar::WindowProc(message, wParam, lParam);
    }
};

class BarTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wndtest::CreateTopLevel(host, L"bar host", 400, 200)); }
    void TearDown() override { host.DestroyWindow(); }
    CWnd host;
};

TEST_F(BarTest, LoadToolBarReadsTheLayoutAndTheBitmap)
{
    CountingBar bar;
    ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, CRect(3, 4, 5, 6)));
    ASSERT_TRUE(bar.LoadToolBar(IDR_TOOLBAR));
    ASSERT_EQ(4, bar.GetCount());
    const UINT expected[] = {ID_TB_ADD, ID_TB_DELETE, ID_SEPARATOR, ID_TB_BROWSE};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], bar.GetItemID(i)) << "button " << i;
    EXPECT_EQ(CSize(16, 15), bar.m_sizeImage);
    EXPECT_EQ(CSize(23, 22), bar.m_sizeButton);
    EXPECT_EQ(3, bar.CommandToIndex(ID_TB_BROWSE));
    EXPECT_EQ(0u, bar.GetButtonStyle(0));  // a plain, enabled button
    UINT id = 0, style = 0;
    int image = -1;
    bar.GetButtonInfo(3, id, style, image);
    EXPECT_EQ(static_cast<UINT>(ID_TB_BROWSE), id);
    EXPECT_EQ(2, image);  // images count buttons, not separators

    // Changes through the framework's own access.
    bar.SetButtonStyle(0, TBBS_DISABLED);
    EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonEnabled(ID_TB_ADD));
    EXPECT_EQ(static_cast<UINT>(TBBS_DISABLED), bar.GetButtonStyle(0));
    bar.SetButtonInfo(1, 310, TBBS_CHECKBOX | TBBS_CHECKED, 1);
    EXPECT_EQ(310u, bar.GetItemID(1));
    EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonChecked(310));
    bar.SetButtonInfo(2, ID_SEPARATOR, TBBS_SEPARATOR, 20);
    bar.GetButtonInfo(2, id, style, image);
    EXPECT_EQ(20, image);
    const UINT fewer[] = {ID_TB_BROWSE, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetButtons(fewer, 2));
    EXPECT_EQ(2, bar.GetCount());
    EXPECT_EQ(0, bar.insertsA);
    EXPECT_EQ(0, bar.deletes);
    EXPECT_EQ(0, bar.moves);

    // The fixed layout holds at least the borders and the border lines.
    const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_GE(size.cx, 3 + 5);
    EXPECT_GE(size.cy, 4 + 6 + 1);
    EXPECT_GE(size.cy, bar.m_sizeButton.cy);
    EXPECT_EQ(32767, bar.CalcFixedLayout(TRUE, TRUE).cx);
}

TEST_F(BarTest, MalformedToolbarResourcesAreRefusedWithALogLine)
{
    testsupport::LogCapture logs;
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&host));
    EXPECT_FALSE(bar.LoadToolBar(IDR_BAD_TOOLBAR));
    EXPECT_FALSE(bar.LoadToolBar(IDR_SHORT_TOOLBAR));
    EXPECT_FALSE(bar.LoadToolBar(999));
    EXPECT_EQ(2u, logs.Count(L"malformed"));
    EXPECT_EQ(1u, logs.Count(L"no toolbar resource 999"));
    EXPECT_EQ(0, bar.GetCount());
}

TEST_F(BarTest, BarStyleChangeIsReportedOnlyWhenTheStyleChanges)
{
    CountingBar bar;
    ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP));
    EXPECT_FALSE(bar.IsToolTipsEnabled());
    bar.SetBarStyle(CBRS_ALIGN_TOP);
    EXPECT_TRUE(bar.styleChanges.empty());
    bar.SetBarStyle(CBRS_ALIGN_TOP | CBRS_TOOLTIPS);
    ASSERT_EQ(1u, bar.styleChanges.size());
    EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_TOP), bar.styleChanges[0].first);
    EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_TOP | CBRS_TOOLTIPS), bar.styleChanges[0].second);
    EXPECT_TRUE(bar.IsToolTipsEnabled());
}

// The history combo: IsFrameWnd, so the toolbar it owns routes through it.
class HistoryCombo : public CComboBox {
public:
    CToolBar bar;
    bool canDelete = false;
    int added = 0;
    int tipRequests = 0;
    UINT_PTR tipId = 0;
    BOOL IsFrameWnd() const override { return TRUE; }

protected:
    afx_msg void OnAdd() { ++added; }
    afx_msg void OnUpdateAdd(CCmdUI* ui) { ui->Enable(TRUE); }
    afx_msg void OnUpdateDelete(CCmdUI* ui) { ui->Enable(canDelete); }
    afx_msg void OnNeedText(NMHDR* nmhdr, LRESULT*)
    {
        ++tipRequests;
        tipId = nmhdr->idFrom;
        if (nmhdr->idFrom == ID_TB_DELETE)
            lstrcpynW(reinterpret_cast<NMTTDISPINFOW*>(nmhdr)->szText, L"from the combo", 80);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HistoryCombo, CComboBox)
    ON_COMMAND(ID_TB_ADD, &HistoryCombo::OnAdd)
    ON_UPDATE_COMMAND_UI(ID_TB_ADD, &HistoryCombo::OnUpdateAdd)
    ON_UPDATE_COMMAND_UI(ID_TB_DELETE, &HistoryCombo::OnUpdateDelete)
    ON_NOTIFY(TTN_NEEDTEXTW, 0, &HistoryCombo::OnNeedText)
END_MESSAGE_MAP()

TEST(HistoryComboBarTest, ToolbarOwnedByAFrameLikeComboFollowsItsHandlers)
{
    CDialog dlg(IDD_PROBE);
    ASSERT_TRUE(dlg.Create(IDD_PROBE));
    HistoryCombo combo;
    ASSERT_TRUE(combo.SubclassDlgItem(IDC_DROPDOWN, &dlg));
    ASSERT_TRUE(
        combo.bar.CreateEx(&dlg, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, CRect(0, 0, 0, 0), 0xE800));
    combo.bar.SetOwner(&combo);
    ASSERT_TRUE(combo.bar.LoadToolBar(IDR_TOOLBAR));
    CToolBarCtrl& buttons = combo.bar.GetToolBarCtrl();

    // One idle pass of the dialog's loop.
    FwIdle(dlg.m_hWnd, TRUE);
    EXPECT_TRUE(buttons.IsButtonEnabled(ID_TB_ADD));
    EXPECT_FALSE(buttons.IsButtonEnabled(ID_TB_DELETE));
    EXPECT_FALSE(buttons.IsButtonEnabled(ID_TB_BROWSE));  // nobody handles it
    combo.canDelete = true;
    FwIdle(dlg.m_hWnd, TRUE);
    EXPECT_TRUE(buttons.IsButtonEnabled(ID_TB_DELETE));

    // A click: the button's command goes to the bar, which hands it on.
    buttons.PressButton(ID_TB_ADD);
    combo.bar.PostMessage(WM_COMMAND, MAKEWPARAM(ID_TB_ADD, BN_CLICKED), reinterpret_cast<LPARAM>(combo.bar.m_hWnd));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return combo.added == 1; }, 3000));

    // Tooltip requests from the bar's own tooltip reach the combo with the
    // command id; text the combo leaves empty comes from the string table.
    const HWND tips = reinterpret_cast<HWND>(combo.bar.SendMessage(TB_GETTOOLTIPS));
    ASSERT_NE(nullptr, tips);
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tips;
    info.hdr.idFrom = ID_TB_DELETE;
    info.hdr.code = TTN_NEEDTEXTW;
    info.lpszText = info.szText;
    combo.bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(1, combo.tipRequests);
    EXPECT_EQ(static_cast<UINT_PTR>(ID_TB_DELETE), combo.tipId);
    EXPECT_STREQ(L"from the combo", info.lpszText);
    NMTTDISPINFOW other{};
    other.hdr.hwndFrom = tips;
    other.hdr.idFrom = ID_TB_ADD;
    other.hdr.code = TTN_NEEDTEXTW;
    other.lpszText = other.szText;
    combo.bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(2, combo.tipRequests);
    EXPECT_STREQ(L"Add", other.lpszText);

    // A hidden bar does no update work.
    combo.bar.ShowWindow(SW_HIDE);
    combo.canDelete = false;
    FwIdle(dlg.m_hWnd, TRUE);
    EXPECT_TRUE(buttons.IsButtonEnabled(ID_TB_DELETE));
    dlg.DestroyWindow();
}

}  // namespace
