// Framework tooltips: a window that enabled them shows the tip of the tool
// its OnToolHitTest names, with the text it gives through TTN_NEEDTEXTW, after
// the pointer rests on it; a click hides the tip.
#include "framework/tests/wnd_probe.h"

namespace {

class TipWindow : public CWnd {
public:
    CRect toolRect{10, 10, 110, 40};
    int requests = 0;
    UINT_PTR idFrom = 0;
    HWND hwndFrom = nullptr;

    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override
    {
        if (!toolRect.PtInRect(point))
            return -1;
        if (info != nullptr) {
            info->hwnd = m_hWnd;
            info->uId = 42;
            info->rect = toolRect;
            info->lpszText = LPSTR_TEXTCALLBACKW;
        }
        return 42;
    }

protected:
    afx_msg void OnNeedText(NMHDR* nmhdr, LRESULT* result)
    {
        ++requests;
        idFrom = nmhdr->idFrom;
        hwndFrom = nmhdr->hwndFrom;
        // What the windows do with the control that asks.
        ::SendMessageW(nmhdr->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 300);
        reinterpret_cast<NMTTDISPINFOW*>(nmhdr)->lpszText = const_cast<LPWSTR>(L"Tip of the tool");
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipWindow, CWnd)
    ON_NOTIFY(TTN_NEEDTEXTW, 0, &TipWindow::OnNeedText)
END_MESSAGE_MAP()

// Rests the pointer at a client point of `wnd`: the tooltip control reads
// the real cursor, the framework the posted move.
void RestPointer(CWnd& wnd, CPoint point)
{
    CPoint screen = point;
    wnd.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

bool TipShown()
{
    CToolTipCtrl* tip = CWnd::FwGetThreadToolTip();
    return tip != nullptr && tip->IsWindowVisible();
}

TEST(FrameworkToolTipTest, ToolTextShowsAfterARestAndHidesOnAClick)
{
    CWnd host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"tooltips", 320, 200));
    TipWindow child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 20, 20, 200, 100, host.m_hWnd,
                               reinterpret_cast<HMENU>(5)));
    testsupport::ActivateForTest(host.m_hWnd);

    child.EnableToolTips(TRUE);
    RestPointer(child, CPoint(31, 20));
    ASSERT_TRUE(wndtest::PumpFramework(&TipShown, 10000));
    CToolTipCtrl* tip = CWnd::FwGetThreadToolTip();
    EXPECT_GE(child.requests, 1);
    EXPECT_EQ(tip->m_hWnd, child.hwndFrom);
    EXPECT_EQ(0, ::GetDlgCtrlID(child.hwndFrom));  // the popup: control id 0
    EXPECT_EQ(42u, child.idFrom);
    EXPECT_EQ(300, tip->GetMaxTipWidth());
    wchar_t shown[64] = L"";
    TTTOOLINFOW current{};
    current.cbSize = sizeof(current);
    current.lpszText = shown;
    EXPECT_TRUE(tip->SendMessage(TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(42u, current.uId);
    EXPECT_EQ(child.m_hWnd, current.hwnd);

    child.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(31, 20));
    EXPECT_TRUE(wndtest::PumpFramework([] { return !TipShown(); }, 5000));

    // Away from the tool the tip stays hidden; back on it, it shows again.
    RestPointer(child, CPoint(150, 80));
    wndtest::PumpFramework([] { return false; }, 200);
    EXPECT_FALSE(TipShown());
    RestPointer(child, CPoint(40, 25));
    EXPECT_TRUE(wndtest::PumpFramework(&TipShown, 10000));
    host.DestroyWindow();
    EXPECT_EQ(nullptr, CWnd::FwGetThreadToolTip());  // it went with its owner
}

}  // namespace
