// Child frames and their bars: the layout protocol (bars take their room,
// hidden bars none, the pane gets the rest; a query moves nothing), the
// status bar's panes, the toolbar's own non-client area and its saved
// state, and Default() called by a helper from inside a non-client paint.
#include "framework/tests/wnd_probe.h"
#include "framework/tests/wnd_resource.h"

namespace {

// Rows drawn by the list itself: text on the window colour, the selected
// row highlighted.
class OwnerDrawnList : public CListCtrl {
public:
    int rowsDrawn = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++rowsDrawn;
        CDC* dc = CDC::FromHandle(dis->hDC);
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        dc->FillSolidRect(&dis->rcItem, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const int columns = GetHeaderCtrl()->GetItemCount();
        for (int column = 0; column < columns; ++column) {
            CRect cell;
            GetSubItemRect(static_cast<int>(dis->itemID), column, LVIR_LABEL, &cell);
            cell.DeflateRect(4, 0);
            const CString text = GetItemText(static_cast<int>(dis->itemID), column);
            dc->DrawText(text, &cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }
};

// Records its owner-drawn panes and paints them.
class PaneBar : public CStatusBar {
public:
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn.push_back(dis->itemID);
        ::FillRect(dis->hDC, &dis->rcItem, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }
};

// A frame held as a member: a toolbar, a status bar with three panes, a tab
// control as its pane, and an owner-drawn report list in the tab's area.
class TestFrame : public CFrameWnd {
public:
    CToolBar toolBar;
    PaneBar statusBar;
    CTabCtrl tabs;
    OwnerDrawnList list;
    bool withStatusBar = true;

    void PostNcDestroy() override {}

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        if (!toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS,
                              CRect(4, 2, 4, 2)) ||
            !toolBar.LoadToolBar(IDR_TOOLBAR))
            return -1;
        toolBar.SetOwner(this);
        if (withStatusBar) {
            const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
            if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 3))
                return -1;
        }
        if (!tabs.Create(WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST))
            return -1;
        tabs.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
        tabs.InsertItem(0, L"Files");
        tabs.InsertItem(1, L"Streams");
        tabs.InsertItem(2, L"Details");
        if (!list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, CRect(0, 0, 0, 0), this,
                         400))
            return -1;
        list.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 150);
        list.InsertColumn(1, L"Length", LVCFMT_LEFT, 80);
        list.InsertColumn(2, L"Size", LVCFMT_LEFT, 80);
        const wchar_t* rows[][3] = {{L"holiday.mp4", L"0:03:12", L"41 MB"},
                                    {L"concert.mkv", L"1:12:40", L"1.2 GB"},
                                    {L"interview.avi", L"0:25:03", L"230 MB"}};
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, rows[i][0]);
            list.SetItemText(i, 1, rows[i][1]);
            list.SetItemText(i, 2, rows[i][2]);
        }
        list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        return 0;
    }
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        CFrameWnd::OnSize(type, cx, cy);  // the bars and the pane first
        if (tabs.m_hWnd == nullptr || list.m_hWnd == nullptr)
            return;
        CRect area;
        tabs.GetWindowRect(&area);
        ScreenToClient(&area);
        tabs.AdjustRect(FALSE, &area);
        list.SetWindowPos(&CWnd::wndTop, area.left, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CRect ChildRect(CWnd& parent, CWnd& child)
{
    CRect rect;
    child.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wndtest::CreateTopLevel(host, L"child frame", 520, 360)); }
    void TearDown() override { host.DestroyWindow(); }
    CWnd host;
};

TEST_F(FrameTest, BarsTakeTheirRoomAndThePaneGetsTheRest)
{
    TestFrame frame;
    CRect hostClient;
    host.GetClientRect(&hostClient);
    hostClient.DeflateRect(8, 8);
    ASSERT_TRUE(frame.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, hostClient, &host));
    EXPECT_NE(0u, frame.GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(frame.IsFrameWnd());
    EXPECT_EQ(&frame, frame.toolBar.GetParentFrame());
    frame.UpdateWindow();

    CRect client;
    frame.GetClientRect(&client);
    const CRect bar = ChildRect(frame, frame.toolBar), status = ChildRect(frame, frame.statusBar),
                pane = ChildRect(frame, frame.tabs);
    // Toolbar on top, status bar at the bottom, both full width; the pane
    // takes exactly what is left.
    EXPECT_EQ(CRect(0, 0, client.right, frame.toolBar.CalcFixedLayout(TRUE, TRUE).cy), bar);
    EXPECT_EQ(client.bottom, status.bottom);
    EXPECT_EQ(frame.statusBar.CalcFixedLayout(TRUE, TRUE).cy, status.Height());
    EXPECT_EQ(client.right, status.Width());
    EXPECT_EQ(CRect(0, bar.bottom, client.right, status.top), pane);
    EXPECT_EQ(client.Height(), bar.Height() + pane.Height() + status.Height());

    // The toolbar's borders lie outside its control's client area.
    CRect barClient;
    frame.toolBar.GetClientRect(&barClient);
    EXPECT_EQ(bar.Width() - 4 - 4, barClient.Width());
    EXPECT_EQ(bar.Height() - 2 - 2 - 1, barClient.Height());  // and CBRS_TOP's line below

    // Three panes: the message pane stretches, the indicators fit their text.
    ASSERT_EQ(3, frame.statusBar.GetCount());
    EXPECT_EQ(static_cast<UINT>(ID_INDICATOR_NUM), frame.statusBar.GetItemID(2));
    EXPECT_STREQ(L"CAP", frame.statusBar.GetPaneText(1));
    EXPECT_EQ(static_cast<UINT>(SBPS_NOBORDERS | SBPS_STRETCH), frame.statusBar.GetPaneStyle(0));
    CRect first, second, third;
    frame.statusBar.GetItemRect(0, &first);
    frame.statusBar.GetItemRect(1, &second);
    frame.statusBar.GetItemRect(2, &third);
    EXPECT_GT(first.Width(), second.Width() * 3);
    EXPECT_GE(second.Width(), frame.statusBar.GetPanePtr(1)->cxText);
    EXPECT_LE(third.right, status.Width());
    EXPECT_EQ(nullptr, frame.statusBar.GetPanePtr(3));

    // The frame's prompt goes to the message pane.
    frame.SendMessage(WM_SETMESSAGESTRING, ID_TB_ADD);
    EXPECT_STREQ(L"Add a new item", frame.statusBar.GetPaneText(0));
    frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(L"Ready"));
    EXPECT_STREQ(L"Ready", frame.statusBar.GetPaneText(0));

    // The list shows in the tab's area, drawn by itself.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return frame.list.rowsDrawn >= 3; }, 3000));
    testsupport::PumpPending();
    const std::wstring shot = testsupport::SaveWindowPng(host.m_hWnd, L"framework_child_frame");
    EXPECT_FALSE(shot.empty());

    // An owner-drawn pane comes back to the bar, with its index.
    frame.statusBar.SetPaneStyle(2, SBPS_OWNERDRAW);
    frame.statusBar.RedrawWindow();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame.statusBar.drawn.empty(); }, 3000));
    EXPECT_EQ(2u, frame.statusBar.drawn.front());

    // A query computes the rest without moving anything.
    CRect rest;
    const CRect smaller(0, 0, client.right, client.bottom - 40);
    frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rest, &smaller);
    EXPECT_EQ(CRect(0, bar.bottom, client.right, smaller.bottom - status.Height()), rest);
    EXPECT_EQ(bar, ChildRect(frame, frame.toolBar));
    EXPECT_EQ(status, ChildRect(frame, frame.statusBar));
    EXPECT_EQ(pane, ChildRect(frame, frame.tabs));

    // A hidden toolbar gives its room back.
    frame.toolBar.ShowWindow(SW_HIDE);
    frame.RecalcLayout();
    EXPECT_EQ(CRect(0, 0, client.right, status.top), ChildRect(frame, frame.tabs));
    frame.toolBar.ShowWindow(SW_SHOW);
    frame.RecalcLayout();
    EXPECT_EQ(pane, ChildRect(frame, frame.tabs));
    frame.DestroyWindow();
}

TEST_F(FrameTest, PromptsWithoutAStatusBarAreHarmless)
{
    TestFrame frame;
    frame.withStatusBar = false;
    ASSERT_TRUE(frame.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host));
    EXPECT_EQ(0, frame.SendMessage(WM_SETMESSAGESTRING, ID_TB_ADD));
    EXPECT_EQ(0, frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(L"Ready")));
    CRect client;
    frame.GetClientRect(&client);
    EXPECT_EQ(client.bottom, ChildRect(frame, frame.tabs).bottom);  // nothing at the bottom
    frame.DestroyWindow();
}

// The owner of the toolbar answers its restore notifications with images.
class RestoringOwner : public CWnd {
public:
    int restores = 0;

protected:
    afx_msg void OnRestore(NMHDR* nmhdr, LRESULT* result)
    {
        auto* restore = reinterpret_cast<NMTBRESTORE*>(nmhdr);
        ++restores;
        // A button's image, a separator's width: what the control does not keep.
        if (restore->iItem >= 0)
            restore->tbButton.iBitmap =
                restore->tbButton.idCommand != 0 ? static_cast<int>(restore->tbButton.idCommand - ID_TB_ADD) : 8;
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RestoringOwner, CWnd)
    ON_NOTIFY(TBN_RESTORE, AFX_IDW_TOOLBAR, &RestoringOwner::OnRestore)
END_MESSAGE_MAP()

TEST(ToolBarStateTest, SavedButtonsComeBackThroughTheOwner)
{
    RestoringOwner owner;
    ASSERT_TRUE(wndtest::CreateTopLevel(owner, L"toolbar state"));
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&owner));
    ASSERT_TRUE(bar.LoadToolBar(IDR_TOOLBAR));
    CString key;
    key.Format(L"Software\\MovaltoFrameworkTest%lu", ::GetCurrentProcessId());
    bar.GetToolBarCtrl().SaveState(HKEY_CURRENT_USER, key, L"Bar");
    DWORD type = 0;
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, key, L"Bar", RRF_RT_ANY, &type, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);

    const UINT fewer[] = {ID_TB_BROWSE};
    ASSERT_TRUE(bar.SetButtons(fewer, 1));
    bar.GetToolBarCtrl().RestoreState(HKEY_CURRENT_USER, key, L"Bar");
    EXPECT_GT(owner.restores, 0);
    ASSERT_EQ(4, bar.GetCount());
    const UINT expected[] = {ID_TB_ADD, ID_TB_DELETE, ID_SEPARATOR, ID_TB_BROWSE};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], bar.GetItemID(i)) << "button " << i;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key);
    owner.DestroyWindow();
}

// A skin in the style of the ones that paint frames: it hands the window's
// non-client painting back to the window's default procedure.
class FrameSkin {
public:
    int paints = 0;
    void PaintNonClient(CWnd* wnd)
    {
        ++paints;
        wnd->Default();
    }
};

class SkinnedWindow : public CWnd {
public:
    FrameSkin* skin = nullptr;

protected:
    afx_msg void OnNcPaint() { skin->PaintNonClient(this); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SkinnedWindow, CWnd)
    ON_WM_NCPAINT()
END_MESSAGE_MAP()

TEST(SkinTest, DefaultCalledByAHelperInsideNonClientPaintPaintsTheFrame)
{
    CWnd host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"skinned", 300, 200));
    FrameSkin skin;
    SkinnedWindow wnd;
    wnd.skin = &skin;
    ASSERT_TRUE(
        wnd.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 120, 80, host.m_hWnd, nullptr));
    host.UpdateWindow();
    // Paint over the whole window, border included, then let the frame be
    // painted again.
    const COLORREF magenta = RGB(255, 0, 255);
    {
        CWindowDC dc(&wnd);
        dc.FillSolidRect(0, 0, 120, 80, magenta);
        ASSERT_EQ(magenta, dc.GetPixel(0, 0));
    }
    skin.paints = 0;
    wnd.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GE(skin.paints, 1);
    CWindowDC dc(&wnd);
    EXPECT_NE(magenta, dc.GetPixel(0, 0));  // the border, drawn by the default procedure
    EXPECT_NE(magenta, dc.GetPixel(119, 79));
    host.DestroyWindow();
}

}  // namespace
