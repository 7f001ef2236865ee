// The dock test program for the window tests: a skinned application whose
// main window is a docking MDI frame with the test menu, fresh for each test,
// with helpers to add bars and dockable children and to post the mouse input
// a drag loop reads.
#pragma once

#include "oxctl/dock/OXDragDockContext.h"
#include "oxctl/dock/OXFrameWndDock.h"
#include "oxctl/dock/OXSizeDockBar.h"
#include "oxctl/dock/OXSizeMiniDockFrame.h"
#include "oxctl/skin/OXSkin.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>

#include <ostream>

// Rectangles and sizes print as their numbers in failures.
inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
inline void PrintTo(const CSize& s, std::ostream* os)
{
    *os << s.cx << "x" << s.cy;
}

namespace docktest {

const UINT kMenuId = 300;

// The test program's bar: its one child window (a tree, an edit, a list)
// fills its client area whatever size the bar takes.
class ContentBar : public COXSizeControlBar {
public:
    explicit ContentBar(int options) : COXSizeControlBar(options) {}

    void OnBarResized(int /*cx*/, int /*cy*/, BOOL /*floating*/, int /*flags*/) override { FitContent(); }

    void FitContent()
    {
        CWnd* content = GetSafeHwnd() ? GetWindow(GW_CHILD) : nullptr;
        if (content == nullptr)
            return;
        CRect client;
        GetClientRect(client);
        content->SetWindowPos(nullptr, client.left, client.top, client.Width(), client.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

class DockProgramFixture : public ::testing::Test {
protected:
    virtual COXSkinnedApp* MakeApp() { return new COXSkinnedApp; }
    virtual COXMDIFrameWndSizeDock* MakeFrame() { return new COXMDIFrameWndSizeDock; }

    void SetUp() override
    {
        m_previous = CWinApp::FwSetApp(nullptr);
        m_app = MakeApp();
        CWinApp::FwSetApp(m_app);
        m_frame = MakeFrame();
        ASSERT_TRUE(m_frame->Create(nullptr, L"Dock test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                    CRect(20, 20, 920, 720), nullptr, MAKEINTRESOURCEW(kMenuId)));
        m_app->m_pMainWnd = m_frame;
        m_frame->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->ShowWindow(SW_SHOW);
        m_frame->UpdateWindow();
    }

    void TearDown() override
    {
        if (m_frame && m_frame->GetSafeHwnd())
            m_frame->DestroyWindow();  // deletes itself and its registered bars
        testsupport::PumpPending();
        EXPECT_EQ(0, COXSizeControlBar::GetRegisteredCount()) << "every registered bar goes with its frame";
        m_app->m_pMainWnd = nullptr;
        delete m_app;
        CWinApp::FwSetApp(m_previous);
    }

    // A sizeable bar of `options` holding a control of `className` that
    // follows the bar's size, docked in a row of its own.
    COXSizeControlBar* AddBar(LPCWSTR title, UINT id, LPCWSTR className, DWORD options = BarOptAutoCleanup,
                              UINT dockId = AFX_IDW_DOCKBAR_TOP, COXSizeControlBar* bar = nullptr)
    {
        if (bar == nullptr)
            bar = new ContentBar(options | BarOptAutoCleanup);
        if (!bar->CreateBar(m_frame, title, id, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 200, 120))) {
            delete bar;
            return nullptr;
        }
        CRect client;
        bar->GetClientRect(client);
        ::CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.Width(), client.Height(), bar->m_hWnd,
                          nullptr, nullptr, nullptr);
        bar->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->DockControlBar(bar, dockId);
        m_frame->RecalcLayout();
        return bar;
    }

    // `bar` (a new sizeable bar when null) made 150 by 120 and dropped just
    // right of `neighbour`, into its row of `dock`; null when it cannot be made.
    COXSizeControlBar* DockRightOf(COXSizeControlBar* neighbour, COXSizeDockBar* dock, LPCWSTR title, UINT id,
                                   COXSizeControlBar* bar = nullptr)
    {
        if (bar == nullptr)
            bar = new COXSizeControlBar(BarOptAutoCleanup);
        if (!bar->CreateBar(m_frame, title, id, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 150, 120))) {
            delete bar;
            return nullptr;
        }
        bar->EnableDocking(CBRS_ALIGN_ANY);
        CRect last;
        neighbour->GetWindowRect(last);
        CRect drop(last.right + 20, last.top + 5, last.right + 170, last.top + 125);
        m_frame->DockControlBar(bar, dock, &drop);
        return bar;
    }

    COXSizeDockBar* DockBar(UINT id) { return DYNAMIC_DOWNCAST(COXSizeDockBar, m_frame->GetControlBar(id)); }

    // A visible dockable child of `type` showing a view of `viewClass` on the
    // document.
    template <typename Child = COXMDIChildWndSizeDock>
    Child* AddChild(CDocument* doc, CRuntimeClass* viewClass, DWORD extraStyle = 0)
    {
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = doc;
        auto* child = new Child;
        if (!child->Create(nullptr, doc ? static_cast<LPCWSTR>(doc->GetTitle()) : L"Child",
                           WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | extraStyle,
                           CFrameWnd::rectDefault, m_frame, &context))
            return nullptr;
        child->InitialUpdateFrame(doc, TRUE);
        return child;
    }

    static CRect RectIn(CWnd* wnd, CWnd* in)
    {
        CRect r;
        wnd->GetWindowRect(r);
        in->ScreenToClient(r);
        return r;
    }

    // Posts a mouse message to `wnd` at a screen point (the drag loops read
    // client coordinates of the message's window).
    static void PostMouse(CWnd* wnd, UINT message, CPoint screen, WPARAM keys)
    {
        CPoint p = screen;
        wnd->ScreenToClient(&p);
        wnd->PostMessage(message, keys, MAKELPARAM(p.x, p.y));
    }
    static void PostMove(CWnd* wnd, CPoint screen, WPARAM keys = MK_LBUTTON)
    {
        PostMouse(wnd, WM_MOUSEMOVE, screen, keys);
    }
    static void PostUp(CWnd* wnd, CPoint screen) { PostMouse(wnd, WM_LBUTTONUP, screen, 0); }

    CWinApp* m_previous = nullptr;
    COXSkinnedApp* m_app = nullptr;
    COXMDIFrameWndSizeDock* m_frame = nullptr;
};

}  // namespace docktest
