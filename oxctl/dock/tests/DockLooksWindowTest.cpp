// The test MDI program in each of the three looks, for review: bars docked
// on three sides, one floating, a tab group and a docked view, written to
// PNG files.
#include "oxctl/dock/OXFrameWndDock.h"
#include "oxctl/dock/OXSizeDockBar.h"
#include "oxctl/skin/OXSkin.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

namespace {

class LooksView : public CView {
    DECLARE_DYNCREATE(LooksView)
};
IMPLEMENT_DYNCREATE(LooksView, CView)

COXSizeControlBar* MakeBar(CFrameWnd* frame, LPCWSTR title, UINT id, LPCWSTR className, UINT dockId)
{
    auto* bar = new COXSizeControlBar(BarOptAutoCleanup | BarOptContextMenu);
    if (!bar->CreateBar(frame, title, id, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 220, 140))) {
        delete bar;
        return nullptr;
    }
    CRect client;
    bar->GetClientRect(client);
    HWND content = ::CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, client.Width(),
                                     client.Height(), bar->m_hWnd, nullptr, nullptr, nullptr);
    if (lstrcmpW(className, WC_TREEVIEWW) == 0) {
        TVINSERTSTRUCTW item = {};
        item.hInsertAfter = TVI_LAST;
        item.item.mask = TVIF_TEXT;
        for (LPCWSTR text : {L"Clips", L"Profiles", L"Output"}) {
            item.item.pszText = const_cast<LPWSTR>(text);
            ::SendMessageW(content, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    } else {
        ::SetWindowTextW(content, L"Dock me");
    }
    bar->EnableDocking(CBRS_ALIGN_ANY);
    if (dockId != 0)
        frame->DockControlBar(bar, dockId);
    return bar;
}

TEST(DockLooks, TheTestProgramInEachLook)
{
    CWinApp* previous = CWinApp::FwSetApp(nullptr);
    auto* app = new COXSkinnedApp;
    CWinApp::FwSetApp(app);
    auto* frame = new COXMDIFrameWndSizeDock;
    ASSERT_TRUE(frame->Create(nullptr, L"Dock looks", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CRect(0, 0, 900, 640),
                              nullptr, MAKEINTRESOURCEW(300)));
    app->m_pMainWnd = frame;
    frame->EnableDocking(CBRS_ALIGN_ANY);

    COXCoolToolBar toolbar;
    ASSERT_TRUE(toolbar.Create(frame));
    const UINT buttons[] = {0xE100, 0xE101, 0, 0xE103};
    toolbar.SetButtons(buttons, 4);
    toolbar.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);

    COXSizeControlBar* tree = MakeBar(frame, L"Tree", 0xE901, WC_TREEVIEWW, AFX_IDW_DOCKBAR_LEFT);
    COXSizeControlBar* list = MakeBar(frame, L"List", 0xE902, WC_LISTVIEWW, AFX_IDW_DOCKBAR_RIGHT);
    COXSizeControlBar* edit = MakeBar(frame, L"Edit", 0xE903, L"EDIT", AFX_IDW_DOCKBAR_BOTTOM);
    COXSizeControlBar* floating = MakeBar(frame, L"Floating", 0xE904, L"EDIT", 0);
    COXSizeControlBar* tabbed = MakeBar(frame, L"Tabbed", 0xE905, L"EDIT", 0);
    ASSERT_TRUE(tree && list && edit && floating && tabbed);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->FloatControlBar(floating, CPoint(380, 260), CBRS_ALIGN_TOP);
    floating->SendMessage(WM_SIZEBAR_UPDATEFRAME);

    // A tab group in the left dock bar.
    COXSizeDockBar* left = DYNAMIC_DOWNCAST(COXSizeDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT));
    CRect dock, treeRect;
    left->GetWindowRect(dock);
    tree->GetWindowRect(treeRect);
    CRect drop(treeRect.left, dock.bottom - 30, treeRect.left + 200, dock.bottom + 100);
    left->DockControlBar(tabbed, drop);

    // A docked view.
    auto* doc = new CDocument;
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
        frame->RecalcLayout();
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (CWnd* mini = floating->GetParentFrame())
            mini->RedrawWindow(nullptr, nullptr,
                               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpPending();
        CString name = L"dock_looks_";
        name += look;
        name.Replace(L' ', L'_');
        EXPECT_FALSE(testsupport::SaveWindowPng(frame->m_hWnd, static_cast<LPCWSTR>(name)).empty());
        if (CWnd* mini = floating->GetParentFrame()) {
            EXPECT_FALSE(testsupport::SaveWindowPng(mini->m_hWnd, static_cast<LPCWSTR>(name + L"_floating")).empty());
        }
    }

    child->SetDocked(FALSE, CBRS_ALIGN_TOP, FALSE);
    child->DestroyWindow();
    delete doc;
    toolbar.DestroyWindow();
    frame->DestroyWindow();
    testsupport::PumpPending();
    EXPECT_EQ(0, COXSizeControlBar::GetRegisteredCount());
    app->m_pMainWnd = nullptr;
    delete app;
    CWinApp::FwSetApp(previous);
}

}  // namespace
