// The test MDI program in each of the three looks, for review: bars docked
// on three sides, one floating, a tab group and a docked view, written to
// PNG files.
#include "oxctl/dock/tests/DockProgramFixture.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

namespace {

// The docked view shows what it is.
class LooksView : public CView {
    // The child frame creates its view from the runtime class in a CCreateContext, so the view
    // must support dynamic creation.
    DECLARE_DYNCREATE(LooksView)
public:
    void OnDraw(CDC* dc) override
    {
        CRect client;
        GetClientRect(client);
        dc->FillSolidRect(client, ::GetSysColor(COLOR_WINDOW));
        dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        dc->SetBkMode(TRANSPARENT);
        client.DeflateRect(6, 4);
        dc->DrawText(L"Report view: a docked MDI child", client, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
};
IMPLEMENT_DYNCREATE(LooksView, CView)

// A bar whose one control (a tree, an edit or a list with a few rows)
// follows the bar's size.
COXSizeControlBar* MakeBar(CFrameWnd* frame, LPCWSTR title, UINT id, LPCWSTR className, UINT dockId)
{
    // The bar is on the heap. Once its window exists, the frame deletes it on destruction because
    // of BarOptAutoCleanup; if CreateBar fails, it has to be deleted here.
    auto* bar = new docktest::ContentBar(BarOptAutoCleanup | BarOptContextMenu);
    if (!bar->CreateBar(frame, title, id, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 220, 140))) {
        delete bar;
        return nullptr;
    }
    // Only the tree and list classes are recognised. Any other class name gets the edit styles and
    // the two lines of text.
    const bool tree = lstrcmpW(className, WC_TREEVIEWW) == 0;
    const bool list = lstrcmpW(className, WC_LISTVIEWW) == 0;
    // The low style bits mean something different to each control class, so exactly one of the
    // three sets is applied.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER |
                        (tree   ? TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT
                         : list ? LVS_LIST
                                : ES_MULTILINE | ES_AUTOVSCROLL);
    // The 10 by 10 size is only a start, since FitContent stretches the control later. It must be
    // a direct child of the bar, because FitContent looks for it with GW_CHILD.
    HWND content = ::CreateWindowExW(0, className, L"", style, 0, 0, 10, 10, bar->m_hWnd, nullptr, nullptr, nullptr);
    if (tree) {
        TVINSERTSTRUCTW item = {};
        item.hInsertAfter = TVI_LAST;
        item.item.mask = TVIF_TEXT;
        for (LPCWSTR text : {L"Clips", L"Profiles", L"Output"}) {
            // The same structure is used for both levels, so the parent goes back to the root for
            // each new top item; the previous round left it at that round's item.
            item.hParent = TVI_ROOT;
            item.item.pszText = const_cast<LPWSTR>(text);
            const auto parent = reinterpret_cast<HTREEITEM>(
                ::SendMessageW(content, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            // The child goes in before TVM_EXPAND is sent, because an item without children has
            // nothing to expand.
            item.hParent = parent;
            item.item.pszText = const_cast<LPWSTR>(L"Item");
            ::SendMessageW(content, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            ::SendMessageW(content, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        }
    } else if (list) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        for (LPCWSTR text : {L"holiday.avi", L"concert.mp4", L"interview.mov", L"trailer.mkv"}) {
            item.pszText = const_cast<LPWSTR>(text);
            ::SendMessageW(content, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            // A rising index, 0 to 3, keeps the rows in the order of the array.
            ++item.iItem;
        }
    } else {
        ::SetWindowTextW(content, L"Dock me: drag the caption to a side,\r\nor double-click it to float.");
    }
    // The control was created after CreateBar, so a resize during creation found no child to fit.
    // This call gives it its first real size.
    bar->FitContent();
    bar->EnableDocking(CBRS_ALIGN_ANY);
    // With a dockId of 0 the bar is left undocked, and the caller floats it or drops it into a tab
    // group.
    if (dockId != 0)
        frame->DockControlBar(bar, dockId);
    return bar;
}

CPoint MiniCentre(CWnd* mini)
{
    CRect r;
    mini->GetWindowRect(r);
    return r.CenterPoint();
}

TEST(DockLooks, TheTestProgramInEachLook)
{
    // The application in force is kept so that the last line can restore it for the tests that
    // follow.
    CWinApp* previous = CWinApp::FwSetApp(nullptr);
    auto* app = new COXSkinnedApp;
    CWinApp::FwSetApp(app);
    auto* frame = new COXMDIFrameWndSizeDock;
    ASSERT_TRUE(frame->Create(nullptr, L"Dock looks", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CRect(0, 0, 900, 640),
                              nullptr, MAKEINTRESOURCEW(300)));
    app->m_pMainWnd = frame;
    frame->EnableDocking(CBRS_ALIGN_ANY);

    // The tool bar is a local object, unlike the other bars, so its window is destroyed by hand
    // before the frame's.
    COXCoolToolBar toolbar;
    ASSERT_TRUE(toolbar.Create(frame));
    ASSERT_TRUE(toolbar.LoadToolBar(400));
    EXPECT_EQ(5, toolbar.GetToolBarCtrl().GetButtonCount());
    toolbar.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);

    COXSizeControlBar* tree = MakeBar(frame, L"Tree", 0xE901, WC_TREEVIEWW, AFX_IDW_DOCKBAR_LEFT);
    COXSizeControlBar* list = MakeBar(frame, L"List", 0xE902, WC_LISTVIEWW, AFX_IDW_DOCKBAR_RIGHT);
    COXSizeControlBar* edit = MakeBar(frame, L"Edit", 0xE903, L"EDIT", AFX_IDW_DOCKBAR_BOTTOM);
    COXSizeControlBar* floating = MakeBar(frame, L"Floating", 0xE904, L"EDIT", 0);
    COXSizeControlBar* tabbed = MakeBar(frame, L"Tabbed", 0xE905, L"EDIT", 0);
    ASSERT_TRUE(tree && list && edit && floating && tabbed);
    frame->ShowWindow(SW_SHOW);
    // The layout has to be settled here, because the floating point and the drop rectangle below
    // are taken from window positions.
    frame->RecalcLayout();
    // Floating over the middle of the MDI client.
    CRect mdi;
    ::GetWindowRect(frame->m_hWndMDIClient, mdi);
    ASSERT_TRUE(frame->FloatControlBar(floating, CPoint(mdi.CenterPoint().x - 60, mdi.top + 20), CBRS_ALIGN_TOP));
    floating->SendMessage(WM_SIZEBAR_UPDATEFRAME);

    // A tab group in the left dock bar.
    COXSizeDockBar* left = DYNAMIC_DOWNCAST(COXSizeDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT));
    CRect dock, treeRect;
    left->GetWindowRect(dock);
    tree->GetWindowRect(treeRect);
    // The drop starts at the tree's left edge and 30 pixels above the bottom of the dock bar,
    // which puts the bar into a tab group with the tree instead of a place in the row.
    CRect drop(treeRect.left, dock.bottom - 30, treeRect.left + 200, dock.bottom + 100);
    left->DockControlBar(tabbed, drop);

    // A docked view.
    auto* doc = new CDocument;
    // The document must outlive its view, so it does not delete itself when the last view closes.
    // It is deleted at the end, after the child.
    doc->m_bAutoDelete = FALSE;
    doc->SetTitle(L"Report");
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(LooksView);
    context.m_pCurrentDoc = doc;
    auto* child = new COXMDIChildWndSizeDock;
    ASSERT_TRUE(child->Create(nullptr, L"Report", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                              frame, &context));
    child->InitialUpdateFrame(doc, TRUE);
    child->m_dwAllowedAlignment = CBRS_ALIGN_BOTTOM;
    ASSERT_TRUE(child->SetDocked(TRUE, CBRS_ALIGN_BOTTOM, FALSE));

    for (LPCWSTR look : {L"Classic", L"Office XP", L"Office 2003"}) {
        ASSERT_TRUE(app->SetCurrentSkin(look));
        frame->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        frame->RecalcLayout();
        // No idle loop runs in the test, so the idle update is sent by hand to let the frame and
        // its bars catch up before painting.
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        // RDW_FRAME includes the non-client parts, and RDW_UPDATENOW makes the painting happen
        // before the call returns, so the picture shows the new look.
        frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // The floating frame stands above the main window, as it does for a
        // user.
        testsupport::PumpPending();
        CWnd* mini = floating->GetParentFrame();
        ASSERT_NE(nullptr, mini);
        // If the parent frame were the main window, the bar would be docked and there would be no
        // floating frame to picture.
        ASSERT_NE(frame, mini);
        CRect over, mdiNow;
        mini->GetWindowRect(over);
        ::GetWindowRect(frame->m_hWndMDIClient, mdiNow);
        // Half the frame's size is taken from the centre of the MDI client: with a centre of (450,
        // 300) and a frame of 200 by 120, the corner goes to (350, 240).
        mini->SetWindowPos(&CWnd::wndTop, mdiNow.CenterPoint().x - over.Width() / 2,
                           mdiNow.CenterPoint().y - over.Height() / 2, 0, 0,
                           SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        mini->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpPending();
        EXPECT_TRUE(mini->IsWindowVisible()) << look;
        // WindowFromPoint may return the control inside the bar, so GA_ROOT climbs to the
        // top-level window. A different handle means that something covers the floating frame.
        EXPECT_EQ(mini->m_hWnd, ::GetAncestor(::WindowFromPoint(MiniCentre(mini)), GA_ROOT)) << look;
        CString name = L"dock_looks_";
        name += look;
        // "Office XP" gives dock_looks_Office_XP, and the floating frame's picture adds _floating
        // to that.
        name.Replace(L' ', L'_');
        EXPECT_FALSE(testsupport::SaveWindowPng(frame->m_hWnd, static_cast<LPCWSTR>(name)).empty());
        EXPECT_FALSE(testsupport::SaveWindowPng(mini->m_hWnd, static_cast<LPCWSTR>(name + L"_floating")).empty());
    }

    // Undocking comes first so that the view is back in its child when the child is destroyed; the
    // document goes only after both.
    child->SetDocked(FALSE, CBRS_ALIGN_TOP, FALSE);
    child->DestroyWindow();
    delete doc;
    toolbar.DestroyWindow();
    frame->DestroyWindow();
    testsupport::PumpPending();
    // The count must return to zero, or a registered bar has outlived the frame.
    EXPECT_EQ(0, COXSizeControlBar::GetRegisteredCount());
    app->m_pMainWnd = nullptr;
    delete app;
    CWinApp::FwSetApp(previous);
}

}  // namespace
