/*
 * Lets the view of an MDI child live in a dockable bar, and lets a bar float as an MDI child.
 * Docking moves the view from its child into a COXSizeViewBar, inside a COXSizeBarWrapper unless
 * the bar floats, and hides the child; undocking takes the same way back. The child's m_bDocked
 * decides how most handlers behave, and the docking code switches it for a moment where a call
 * must take the other branch. The frame remembers an active docked child itself, because the MDI
 * client does not treat a hidden child as active, and SyncActiveChild brings captions, active view
 * and title in line.
 */
#include "oxctl/dock/OXFrameWndDock.h"

#include "oxctl/dock/OXSizeDockBar.h"
#include "oxctl/dock/OXSizeMiniDockFrame.h"
#include "framework/viewframe.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(COXSizeViewBar, COXSizeControlBar)
IMPLEMENT_DYNCREATE(COXMDIChildWndSizeDock, CMDIChildWnd)
IMPLEMENT_DYNCREATE(COXMDIFloatWnd, COXMDIChildWndSizeDock)
IMPLEMENT_DYNCREATE(COXMDIFrameWndSizeDock, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(COXMDIFrameWndSizeDock, CMDIFrameWnd)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &COXMDIFrameWndSizeDock::OnBarCheckDock)
    ON_COMMAND(ID_WINDOW_NEW, &COXMDIFrameWndSizeDock::OnWindowNewDock)
    ON_MESSAGE(WM_COMMANDHELP, &COXMDIFrameWndSizeDock::OnCommandHelp)
END_MESSAGE_MAP()

namespace {

// View bars take ids from this range, one each, so that the frame's bar
// list can tell them apart.
const UINT kFirstViewBarId = 0xE880;
// The range includes both ends: 0xE880 to 0xE8FF gives 128 ids.
const UINT kLastViewBarId = 0xE8FF;

// Null stands for no child, a child without an MDI frame, or a frame of another class. Callers
// take it to mean that docking is not available.
COXMDIFrameWndSizeDock* DockingFrameOf(const CMDIChildWnd* child)
{
    CMDIFrameWnd* frame = child ? child->GetMDIFrame() : nullptr;
    return frame ? DYNAMIC_DOWNCAST(COXMDIFrameWndSizeDock, frame) : nullptr;
}

// Makes the MDI client rebuild its window menu after the set of children or their visibility
// changed.
void RefreshMdiMenu(CMDIFrameWnd* frame)
{
    if (frame && frame->m_hWndMDIClient)
        ::SendMessageW(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

// The position is relative to the view's parent, so the view must already be a child of the host
// when this is called.
void FillClient(CWnd* view, CWnd* host)
{
    if (view == nullptr || !view->GetSafeHwnd() || host == nullptr || !host->GetSafeHwnd())
        return;
    CRect client;
    host->GetClientRect(client);
    view->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ---------------------------------------------------------------------------
// COXSizeBarWrapper

BOOL COXSizeBarWrapper::Create(COXSizeViewBar* bar)
{
    // Set before the window exists, because WindowProc looks at it for messages that arrive during
    // creation.
    m_pBar = bar;
    // The initializer of the static runs once per process, so the window class is registered on
    // the first call and later wrappers reuse its name.
    static const LPCWSTR cls = [] {
        WNDCLASSW wc = {};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"MDIChildWndDockWrapper";
        ::RegisterClassW(&wc);
        return L"MDIChildWndDockWrapper";
    }();
    CString title;
    bar->GetWindowText(title);
    CRect client;
    bar->GetClientRect(client);
    if (!CWnd::CreateEx(0, cls, title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, bar, 0))
        return FALSE;
    SendMessage(WM_NCACTIVATE, TRUE);
    return TRUE;
}

// Creates the wrapper on first use and reuses it afterwards, since ReturnView only hides it. The
// view becomes a child of the wrapper but is not resized here; OnBarResized does that next.
BOOL COXSizeBarWrapper::AttachView(COXSizeViewBar* bar, CWnd* view)
{
    if (!GetSafeHwnd() && !Create(bar))
        return FALSE;
    m_pView = view;
    if (view && view->GetSafeHwnd())
        view->SetParent(this);
    CRect client;
    bar->GetClientRect(client);
    SetWindowPos(nullptr, client.left, client.top, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

// Puts the view back into the bar, not into its MDI child; UndockView does the second step. The
// wrapper's window is kept for the next AttachView.
void COXSizeBarWrapper::ReturnView()
{
    if (m_pView && m_pView->GetSafeHwnd() && m_pBar)
        m_pView->SetParent(m_pBar);
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

// The wrapper covers the bar, so it passes hit tests, clicks and activation on to it. Its closing
// and destruction are tied to those of the bar, with the m_bDestroying flags of both keeping one
// from starting the other twice.
LRESULT COXSizeBarWrapper::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // Hits on the client area or caption are answered by the bar, as if the wrapper were not
        // there. The position is in screen coordinates here and needs no mapping, unlike that of
        // the button messages below.
        if ((r == HTCLIENT || r == HTCAPTION) && m_pBar && m_pBar->GetSafeHwnd())
            return m_pBar->SendMessage(WM_NCHITTEST, wParam, lParam);
        return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (m_pBar && m_pBar->GetSafeHwnd()) {
            CPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // Button positions are relative to the window that receives them, so the point is
            // moved from the wrapper's client area to the bar's.
            MapWindowPoints(m_pBar, &p, 1);
            return m_pBar->SendMessage(message, wParam, MAKELPARAM(p.x, p.y));
        }
        break;
    case WM_MOUSEACTIVATE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // The 2 leads to the branch of the bar's handler that makes the child active and gives its
        // view the focus.
        if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT && m_pBar && m_pBar->GetSafeHwnd())
            m_pBar->SendMessage(WM_SIZEBAR_ACTIVATE, 1, 2);
        return r;
    }
    case WM_NCACTIVATE:
        if (m_pBar && m_pBar->m_pChildWnd && m_pBar->m_pChildWnd->GetSafeHwnd() &&
            m_pBar->m_pChildWnd->GetActiveChild() != m_pBar->m_pChildWnd)
            return 0;
        break;
    case WM_CLOSE:
        m_bDestroying = TRUE;
        // The document may refuse, for instance when the user cancels saving. The flag is then
        // taken back so that a later close works again. A bar that is already going is not asked.
        if (m_pBar && m_pBar->GetSafeHwnd() && !m_pBar->m_bDestroying && !m_pBar->CanClose()) {
            m_bDestroying = FALSE;
            return 0;
        }
        break;
    case WM_DESTROY:
        m_bDestroying = TRUE;
        // A window gets WM_DESTROY before its children are destroyed, so this is the last moment
        // to move the view out; otherwise it would go with the wrapper.
        if (m_pBar && m_pBar->GetSafeHwnd() && !m_pBar->m_bDestroying && !m_pBar->IsFloating())
            ReturnView();
        break;
    case WM_NCDESTROY: {
        m_bDestroying = TRUE;
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // The wrapper is a member of the bar and can be created again, so the flag is reset. The
        // bar follows its wrapper unless the bar's own destruction started this.
        m_bDestroying = FALSE;
        if (m_pBar && m_pBar->GetSafeHwnd() && !m_pBar->m_bDestroying)
            m_pBar->DestroyWindow();
        return r;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXSizeViewBar

COXSizeViewBar::~COXSizeViewBar() = default;

// Answers TRUE when there is nobody to ask: no bar window, view, child or document. Otherwise the
// document decides, and it is asked about the MDI child, not the bar.
BOOL COXSizeViewBar::CanClose()
{
    if (!GetSafeHwnd() || m_pView == nullptr || !m_pView->GetSafeHwnd() || m_pChildWnd == nullptr ||
        !m_pChildWnd->GetSafeHwnd())
        return TRUE;
    CView* view = DYNAMIC_DOWNCAST(CView, m_pView);
    CDocument* doc = view ? view->GetDocument() : nullptr;
    return doc == nullptr || doc->CanCloseFrame(m_pChildWnd);
}

// Called through SetDocked while the child's m_bDocked is still FALSE; SetDocked raises it after
// success. The failure returns all come before the view is moved, so a failed docking leaves the
// view in its child.
BOOL COXSizeViewBar::DockView(COXMDIChildWndSizeDock* child, DWORD alignment, BOOL nearLastBar)
{
    m_pChildWnd = child;
    m_pView = child->GetActiveView();
    if (m_pView == nullptr)
        return FALSE;
    COXMDIFrameWndSizeDock* frame = DockingFrameOf(child);
    if (frame == nullptr)
        return FALSE;
    BOOL isNew = FALSE;
    // The bar is created on the first docking only. Later ones find it hidden with its old place
    // and just show it again, so the alignment then has no effect.
    if (!GetSafeHwnd()) {
        if (!CreateBar(frame, L"", frame->AllocateViewBarId(),
                       WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP))
            return FALSE;
        EnableDocking(child->m_dwAllowedAlignment);
        ShowWindow(SW_HIDE);
        isNew = TRUE;
    }
    CString title;
    child->GetWindowText(title);
    SetWindowText(title);
    // Changing the parent must come before the child is hidden, or the view would disappear with
    // it.
    m_pView->SetParent(this);
    // The counterpart is FwReturnView in UndockView; the two calls must stay paired.
    FwLendView(DYNAMIC_DOWNCAST(CView, m_pView), child);

    BOOL maximized = FALSE;
    if (child->GetActiveChild(&maximized) == child) {
        m_bChildMaximized = maximized;
        if (maximized) {
            ::SendMessageW(frame->m_hWndMDIClient, WM_MDINEXT, 0, 0);
            child->ShowWindow(SW_HIDE);
            // Works only because m_bDocked is still FALSE, as MDIRestore is ignored for a docked
            // child. Restoring can show the window, which is why it is hidden again afterwards.
            child->MDIRestore();
            child->ShowWindow(SW_HIDE);
        }
        // With the flag raised, ActivateChild records the child as the frame's active docked child
        // instead of asking the MDI client to activate a window that is being hidden.
        const BOOL was = child->m_bDocked;
        child->m_bDocked = TRUE;
        frame->ActivateChild(child);
        child->m_bDocked = was;
    }
    child->ShowWindow(SW_HIDE);

    if (isNew) {
        ShowWindow(SW_SHOWNA);
        static const struct {
            DWORD side;
            UINT id;
        } sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                     {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                     {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                     {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
        UINT dockId = 0;
        // The first side in table order that is both requested and allowed wins. If there is none,
        // the next loop takes the first allowed side: a request for the left with only top and
        // bottom allowed ends at the top.
        for (const auto& s : sides)
            if ((alignment & s.side) && (child->m_dwAllowedAlignment & s.side)) {
                dockId = s.id;
                break;
            }
        if (dockId == 0)
            for (const auto& s : sides)
                if (child->m_dwAllowedAlignment & s.side) {
                    dockId = s.id;
                    break;
                }
        CRect nearRect;
        LPCRECT at = nullptr;
        if (nearLastBar && !frame->m_listControlBars.IsEmpty()) {
            CControlBar* last = static_cast<CControlBar*>(frame->m_listControlBars.GetTail());
            if (last && last != this && last->GetSafeHwnd()) {
                last->GetWindowRect(nearRect);
                nearRect.OffsetRect(1, 1);
                at = &nearRect;
            }
        }
        frame->DockControlBar(this, dockId, at);
        frame->RecalcLayout();
    } else {
        frame->ShowControlBar(this, !IsWindowVisible(), TRUE);
        frame->RecalcLayout();
    }
    // The view moves into its wrapper (or fills the floating bar) now: the
    // bar's own resize notices came while the child did not count as docked.
    const BOOL was = child->m_bDocked;
    child->m_bDocked = TRUE;
    CRect r;
    GetWindowRect(r);
    OnBarResized(r.Width(), r.Height(), IsFloatingStyle(), 2);
    child->m_bDocked = was;
    RefreshMdiMenu(frame);
    return TRUE;
}

// Needs m_bDocked to be TRUE and leaves it so; SetDocked and CloseChild clear it once this has
// succeeded. With show FALSE, the bar is not toggled and the closing SW_SHOW is skipped, as suits
// a bar or child that is being destroyed.
BOOL COXSizeViewBar::UndockView(BOOL show)
{
    COXMDIChildWndSizeDock* child = m_pChildWnd;
    if (child == nullptr || !child->GetSafeHwnd() || !child->m_bDocked)
        return FALSE;
    COXMDIFrameWndSizeDock* frame = DockingFrameOf(child);
    if (frame == nullptr)
        return FALSE;
    // The view leaves in two steps, from the wrapper to the bar and from there to the child. A
    // wrapper in destruction has already handed it back in its WM_DESTROY.
    if (!IsFloating() && m_wndWrapper.GetSafeHwnd() && !m_wndWrapper.m_bDestroying)
        m_wndWrapper.ReturnView();
    if (m_pView && m_pView->GetSafeHwnd()) {
        m_pView->SetParent(child);
        FwReturnView(DYNAMIC_DOWNCAST(CView, m_pView));
    }
    // The frame lets go of its active view first, then the child takes the view as its own, so
    // that commands are routed through the child again.
    frame->SetActiveView(nullptr, FALSE);
    if (CView* view = DYNAMIC_DOWNCAST(CView, m_pView))
        child->SetActiveView(view, TRUE);
    if (show && GetSafeHwnd()) {
        frame->ShowControlBar(this, !IsWindowVisible(), FALSE);
        frame->RecalcLayout();
    }
    if (frame->GetActiveChild() == child) {
        // Lowered so that ActivateChild goes to the MDI client and forgets the docked child, and
        // so that MDIMaximize is not ignored. It is raised again below because the caller expects
        // it unchanged.
        child->m_bDocked = FALSE;
        frame->ActivateChild(child);
        BOOL maximized = FALSE;
        frame->MDIGetActive(&maximized);
        if (m_bChildMaximized || maximized)
            child->MDIMaximize();
        child->m_bDocked = TRUE;
        // A change of parent does not resize a window, so the view still has the size it had in
        // the bar.
        FillClient(m_pView, child);
    }
    if (show)
        child->ShowWindow(SW_SHOW);
    RefreshMdiMenu(frame);
    return TRUE;
}

// Chooses the view's parent by the bar's state: the bar itself while it floats, the wrapper while
// it is docked. Notices that come while the child does not count as docked are ignored, which is
// why DockView raises the flag and calls this itself at its end.
void COXSizeViewBar::OnBarResized(int /*cx*/, int /*cy*/, BOOL floating, int /*flags*/)
{
    if (m_pChildWnd == nullptr || !m_pChildWnd->GetSafeHwnd() || !m_pChildWnd->m_bDocked)
        return;
    if (floating) {
        // Must come before FillClient, which places the view in the coordinates of the bar.
        m_wndWrapper.ReturnView();
        if (CFrameWnd* frame = GetDockingFrame())
            frame->RecalcLayout();
        FillClient(m_pView, this);
    } else {
        if (!m_wndWrapper.AttachView(this, m_pView))
            return;
        FillClient(m_pView, &m_wndWrapper);
    }
    BOOL maximized = FALSE;
    if (m_pChildWnd->GetActiveChild(&maximized) == m_pChildWnd) {
        m_bChildMaximized = maximized;
        if (m_pView && m_pView->GetSafeHwnd())
            m_pView->SetFocus();
    }
}

void COXSizeViewBar::OnUpdateCmdUI(CWnd* /*target*/, BOOL /*disableIfNoHandler*/)
{
    // A view bar's activation follows its child, not the keyboard focus.
}

LRESULT COXSizeViewBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before the base class handles the message, so WM_DESTROY below acts on the state the
    // child had when the message arrived.
    const BOOL docked = m_pChildWnd && m_pChildWnd->GetSafeHwnd() && m_pChildWnd->m_bDocked;
    switch (message) {
    case WM_SIZEBAR_ACTIVATE:
        // lParam separates two requests: 1 changes the look of the window that shows the caption,
        // 2 or 3 make the child active and focus its view. Both end in SetActive.
        if (lParam == 1 && docked) {
            if (IsFloating()) {
                if (CWnd* mini = DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, GetParentFrame())) {
                    mini->SendMessage(WM_NCACTIVATE, FALSE);
                    mini->SendMessage(WM_FLOATSTATUS, wParam ? 4 : 8);
                }
            } else if (m_wndWrapper.GetSafeHwnd()) {
                m_wndWrapper.SendMessage(WM_NCACTIVATE, wParam);
            }
        } else if ((lParam == 2 || lParam == 3) && docked && wParam && m_pView && m_pView->GetSafeHwnd()) {
            // A click into the docked view makes its child the active one.
            COXMDIFrameWndSizeDock* frame = DockingFrameOf(m_pChildWnd);
            if (frame && frame->GetActiveChild() != m_pChildWnd)
                frame->ActivateChild(m_pChildWnd);
            m_pView->SetFocus();
        }
        SetActive(static_cast<BOOL>(wParam), FALSE);
        return 1;
    case WM_SIZEBAR_FILLMENU:
        if (m_pChildWnd)
            m_pChildWnd->AppendDockCommand(CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
        return 1;
    case WM_SETTEXT: {
        // The title belongs on the window around the view: the floating frame, or the wrapper
        // while docked. Before the wrapper exists only the bar itself takes the text.
        CWnd* target = IsFloating() ? GetParentFrame() : (m_wndWrapper.GetSafeHwnd() ? &m_wndWrapper : nullptr);
        if (target && target->GetSafeHwnd())
            ::SetWindowTextW(target->m_hWnd, reinterpret_cast<LPCWSTR>(lParam));
        break;
    }
    case WM_DESTROY: {
        m_bDestroying = TRUE;
        const LRESULT r = COXSizeControlBar::WindowProc(message, wParam, lParam);
        // The view goes back into its child now, because Windows destroys the bar's remaining
        // child windows after this message.
        if (docked)
            UndockView(FALSE);
        return r;
    }
    case WM_NCDESTROY: {
        m_bDestroying = TRUE;
        COXMDIChildWndSizeDock* child = m_pChildWnd;
        const LRESULT r = COXSizeControlBar::WindowProc(message, wParam, lParam);
        if (m_wndWrapper.GetSafeHwnd() && !m_wndWrapper.m_bDestroying)
            m_wndWrapper.DestroyWindow();
        if (child && child->GetSafeHwnd()) {
            // A child that is closing or no longer docked needs only the frame's view pointer
            // cleared. A docked child that is not closing has lost its bar and is closed as well,
            // by a posted message so that this destruction finishes first.
            if (child->m_bClosing || !child->m_bDocked) {
                if (COXMDIFrameWndSizeDock* frame = DockingFrameOf(child))
                    frame->SetActiveView(nullptr, FALSE);
            } else {
                child->PostMessage(WM_CLOSE);
            }
        }
        m_bDestroying = FALSE;
        return r;
    }
    default: break;
    }
    return COXSizeControlBar::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXMDIChildWndSizeDock

COXMDIChildWndSizeDock::COXMDIChildWndSizeDock()
{
    m_strMenuText.LoadString(IDS_OX_DOCK_WINDOW);
}

COXMDIChildWndSizeDock::~COXMDIChildWndSizeDock() = default;

BOOL COXMDIChildWndSizeDock::IsInDockingFrame() const
{
    return DockingFrameOf(this) != nullptr;
}

// A docking frame is asked itself, since the active child may be a docked one that the MDI client
// does not report. A child without a window counts as none.
CMDIChildWnd* COXMDIChildWndSizeDock::GetActiveChild(BOOL* maximized) const
{
    if (COXMDIFrameWndSizeDock* frame = DockingFrameOf(this))
        return frame->GetActiveChild(maximized);
    CMDIFrameWnd* frame = GetMDIFrame();
    CMDIChildWnd* child = frame ? frame->MDIGetActive(maximized) : nullptr;
    return child && child->GetSafeHwnd() ? child : nullptr;
}

// Success also covers a child that is already in the wanted state. m_bDocked changes only after
// the view has moved, because DockView and UndockView rely on the old value while they work.
BOOL COXMDIChildWndSizeDock::SetDocked(BOOL dock, DWORD alignment, BOOL nearLastBar)
{
    if (!IsInDockingFrame())
        return FALSE;
    // Both values are compared as plain truth values, so a caller may pass any nonzero number for
    // TRUE.
    if ((dock != FALSE) == (m_bDocked != FALSE))
        return TRUE;
    const BOOL result = dock ? m_wndViewBar.DockView(this, alignment, nearLastBar) : m_wndViewBar.UndockView(TRUE);
    if (result)
        m_bDocked = dock;
    RecalcLayout();
    return result;
}

void COXMDIChildWndSizeDock::ToggleDocking()
{
    // The top is only a preference: DockView turns to another side when the child does not allow
    // it, and a bar that already exists returns to its old place.
    SetDocked(!m_bDocked, CBRS_ALIGN_TOP, FALSE);
}

void COXMDIChildWndSizeDock::AppendDockCommand(CMenu* menu)
{
    if (menu)
        menu->AppendMenu(MF_STRING | (m_bDocked ? MF_CHECKED : 0), oxdock::kDockMdiChildCommand, m_strMenuText);
}

void COXMDIChildWndSizeDock::AppendDockCommandToSystemMenu(CMenu* menu)
{
    if (menu == nullptr)
        return;
    menu->AppendMenu(MF_SEPARATOR);
    AppendDockCommand(menu);
}

BOOL COXMDIChildWndSizeDock::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                                    CMDIFrameWnd* parent, CCreateContext* context)
{
    if (!CMDIChildWnd::Create(className, windowName, style, rect, parent, context))
        return FALSE;
    // A child created hidden, such as the window COXMDIFloatWnd makes, is not activated here.
    if (COXMDIFrameWndSizeDock* frame = DockingFrameOf(this))
        if (style & WS_VISIBLE)
            frame->ActivateChild(this);
    // With FALSE the call gives the window's own copy of the system menu, so the entries appear on
    // this child alone. The result is null for a window without a system menu.
    if (CMenu* menu = GetSystemMenu(FALSE))
        AppendDockCommandToSystemMenu(menu);
    return TRUE;
}

BOOL COXMDIChildWndSizeDock::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    // Raised before the bar is destroyed: the bar's WM_NCDESTROY would otherwise post WM_CLOSE to
    // this child.
    m_bClosing = TRUE;
    // While it goes, the bar returns the view to this child, so the view is then destroyed
    // together with the child.
    if (m_wndViewBar.GetSafeHwnd() && !m_wndViewBar.m_bDestroying)
        m_wndViewBar.DestroyWindow();
    // The frame's title waits until the next child is active, and the frame
    // lets go of a view that goes with this child.
    CMDIFrameWnd* frame = GetMDIFrame();
    const HWND frameWnd = frame ? frame->m_hWnd : nullptr;
    const BOOL addsTitle = frame && (frame->GetStyle() & FWS_ADDTOTITLE);
    if (addsTitle)
        frame->ModifyStyle(FWS_ADDTOTITLE, 0);
    if (frame)
        frame->SetActiveView(nullptr, FALSE);
    // This can delete the object, as frame windows do when their window is gone. The lines below
    // therefore use local variables only, and the saved handle shows whether the frame is still
    // there.
    MDIDestroy();
    if (frame && ::IsWindow(frameWnd)) {
        if (addsTitle)
            frame->ModifyStyle(0, FWS_ADDTOTITLE);
        frame->m_nIdleFlags |= FwIdleTitle | FwIdleMenu;
        frame->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

void COXMDIChildWndSizeDock::OnUpdateFrameTitle(BOOL addToTitle)
{
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    CDocument* doc = GetActiveDocument();
    if (!(GetStyle() & FWS_ADDTOTITLE) || !addToTitle || doc == nullptr)
        return;
    CString title = doc->GetTitle();
    if (m_nWindow > 0) {
        // Further windows of one document are told apart by number: the title Report with window 2
        // becomes Report:2. The result holds at most 515 characters, so for :12 the title itself
        // is cut to 512.
        CString number;
        number.Format(L":%d", m_nWindow);
        // The title keeps room for its window number.
        title = title.Left(515 - number.GetLength()) + number;
    }
    CString current;
    GetWindowText(current);
    // Setting equal text would only repaint the caption.
    if (current != title)
        SetWindowText(title);
    if (m_bDocked && m_wndViewBar.GetSafeHwnd())
        m_wndViewBar.SetWindowText(title);
}

// For a docked child the hidden MDI window stays hidden; its bar is shown instead and the child is
// made active through the frame. Otherwise this is the usual activation, with the frame told as
// well.
void COXMDIChildWndSizeDock::ActivateFrame(int cmdShow)
{
    COXMDIFrameWndSizeDock* frame = DockingFrameOf(this);
    if (m_bDocked && frame) {
        if (m_wndViewBar.GetSafeHwnd() && !m_wndViewBar.IsWindowVisible())
            frame->ShowControlBar(&m_wndViewBar, TRUE, FALSE);
        frame->ActivateChild(this);
        return;
    }
    BOOL maximized = FALSE;
    CMDIChildWnd* active = GetActiveChild(&maximized);
    // -1 leaves the choice to this method. A hidden child opens maximized when another active
    // child is maximized, otherwise in normal size; a visible one is left as it is.
    if (cmdShow == -1 && !IsWindowVisible())
        cmdShow = active && active != this && maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    if (cmdShow != -1)
        ShowWindow(cmdShow);
    if (frame)
        frame->ActivateChild(this);
    else
        CMDIChildWnd::MDIActivate();
    BringWindowToTop();
}

// Ignored while docked, since maximizing would bring the hidden, empty child window onto the
// screen. UndockView lowers the flag first for this reason.
void COXMDIChildWndSizeDock::MDIMaximize()
{
    if (!m_bDocked)
        CMDIChildWnd::MDIMaximize();
}

void COXMDIChildWndSizeDock::MDIRestore()
{
    if (!m_bDocked)
        CMDIChildWnd::MDIRestore();
}

BOOL COXMDIChildWndSizeDock::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The popup menu of ShowDockMenu delivers the command here, while the system menu delivers the
    // same id as WM_SYSCOMMAND. An lParam of 0 rules out notifications from controls.
    if (LOWORD(wParam) == oxdock::kDockMdiChildCommand && lParam == 0) {
        ToggleDocking();
        return TRUE;
    }
    return CMDIChildWnd::OnCommand(wParam, lParam);
}

// Views without a window are passed over, so a document with no live view also gives TRUE. One
// view in another frame is enough for FALSE.
BOOL COXMDIChildWndSizeDock::IsLastFrameOf(CDocument* doc) const
{
    for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
        CView* view = doc->GetNextView(pos);
        if (view == nullptr || !view->GetSafeHwnd())
            continue;
        if (FwFrameOfView(view) != this)
            return FALSE;
    }
    return TRUE;
}

// The close procedure, the m_bClosing guard and the document are passed in this order before
// anything is destroyed. A refusal by the document lowers the guard again so that the child can be
// closed later.
void COXMDIChildWndSizeDock::CloseChild()
{
    if (m_lpfnCloseProc != nullptr && !m_lpfnCloseProc(this))
        return;
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    CDocument* doc = GetActiveDocument();
    // While docked, the view is held by the bar, so the document is reached through the bar's view
    // when the child itself reports none.
    if (doc == nullptr)
        if (CView* view = DYNAMIC_DOWNCAST(CView, m_wndViewBar.m_pView))
            doc = view->GetDocument();
    if (doc && !doc->CanCloseFrame(this)) {
        m_bClosing = FALSE;
        return;
    }
    // Closing the last frame of such a document closes the document, which takes the frame with
    // it. In other cases the document is just notified and this child alone is destroyed.
    if (doc && doc->m_bAutoDelete && IsLastFrameOf(doc)) {
        // The document closes the frames its views lie in: the view goes
        // back into this child first, or the docking frame would be taken
        // for the view's frame.
        if (m_bDocked && m_wndViewBar.UndockView(FALSE))
            m_bDocked = FALSE;
        doc->OnCloseDocument();
        return;
    }
    if (doc)
        doc->PreCloseFrame(this);
    DestroyWindow();
}

void COXMDIChildWndSizeDock::ShowDockMenu(CPoint point)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    AppendDockCommand(&menu);
    // This child owns the menu, so the chosen command arrives in its own OnCommand.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

LRESULT COXMDIChildWndSizeDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONTEXTMENU:
        m_bMenuShown = TRUE;
        ShowDockMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_NCRBUTTONDOWN: {
        // Some systems' default handling already asks for the context menu;
        // it shows once.
        m_bMenuShown = FALSE;
        const LRESULT r = CMDIChildWnd::WindowProc(message, wParam, lParam);
        // With WS_SYSMENU the command is already in the system menu, so this popup serves captions
        // without one. The handle is tested because the default handling may have destroyed the
        // window.
        if (wParam == HTCAPTION && !m_bMenuShown && GetSafeHwnd() && !(GetStyle() & WS_SYSMENU))
            ShowDockMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return r;
    }
    case WM_CLOSE: CloseChild(); return 0;
    case WM_DESTROY:
        // The frame must not keep a child that is going as its active one.
        if (COXMDIFrameWndSizeDock* frame = DockingFrameOf(this))
            if (frame->m_pActiveDockedChild == this) {
                frame->SetActiveDockedChild(nullptr);
                frame->SetActiveView(nullptr, FALSE);
            }
        break;
    case WM_MDIACTIVATE:
    case WM_MOUSEACTIVATE: {
        const LRESULT r = CMDIChildWnd::WindowProc(message, wParam, lParam);
        // A plain child the user turns to takes over from a docked one.
        const BOOL turnedTo = message == WM_MOUSEACTIVATE ? (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT)
                                                          : reinterpret_cast<HWND>(lParam) == m_hWnd;
        COXMDIFrameWndSizeDock* frame = turnedTo && !m_bDocked && GetSafeHwnd() ? DockingFrameOf(this) : nullptr;
        if (frame && frame->m_pActiveDockedChild && frame->m_pActiveDockedChild != this) {
            // Once the docked child is forgotten, GetActiveChild answers with the MDI client's
            // active child, and SyncActiveChild then shows that one as active.
            frame->SetActiveDockedChild(nullptr);
            frame->SyncActiveChild();
        }
        return r;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off:
        // 0xEFD2 still matches 0xEFD0.
        if ((wParam & 0xFFF0) == oxdock::kDockMdiChildCommand) {
            ToggleDocking();
            return 0;
        }
        // A docked child is hidden: it is neither maximized nor restored.
        if (m_bDocked && ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE))
            return 0;
        break;
    case WM_STYLECHANGING:
        // A style change must not make the hidden child visible again while its view is in the
        // bar.
        if (m_bDocked && wParam == static_cast<WPARAM>(GWL_STYLE))
            reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew &= ~WS_VISIBLE;
        break;
    case WM_SETTEXT:
        // The title travels on from here: the bar's own WM_SETTEXT passes it to the wrapper or to
        // the floating frame.
        if (m_bDocked && m_wndViewBar.GetSafeHwnd())
            ::SetWindowTextW(m_wndViewBar.m_hWnd, reinterpret_cast<LPCWSTR>(lParam));
        break;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_DESTROY) {
            // The permanent lookup finds only windows that already have an object and creates no
            // temporary one. Clearing the pointers here keeps the child and the frame from using a
            // view whose window is going.
            CWnd* gone = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam));
            if (gone && gone->IsKindOf(RUNTIME_CLASS(CView)) && !gone->IsKindOf(RUNTIME_CLASS(CPreviewView))) {
                if (GetActiveView() == gone)
                    SetActiveView(nullptr, FALSE);
                if (CMDIFrameWnd* frame = GetMDIFrame())
                    if (frame->GetActiveView() == gone)
                        frame->SetActiveView(nullptr, FALSE);
            }
        }
        break;
    default: break;
    }
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXMDIFloatWnd

COXMDIFloatWnd::COXMDIFloatWnd() : m_wndDockBar(TRUE)
{
    // The dock bar is a member of this window, so it must not delete itself when its window is
    // destroyed.
    m_wndDockBar.m_bAutoDelete = FALSE;
}

COXMDIFloatWnd::~COXMDIFloatWnd()
{
    // Done here while the member is still whole, since its window may outlive the one of this
    // object.
    if (m_wndDockBar.GetSafeHwnd())
        m_wndDockBar.DestroyWindow();
}

BOOL COXMDIFloatWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!COXMDIChildWndSizeDock::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

// Makes a hidden MDI child with a floating dock bar inside; the caller docks a bar into it and
// then shows it. m_bCreating keeps RecalcLayout idle meanwhile, because size messages arrive
// before the dock bar is ready. A result of FALSE can leave a window behind, which the caller must
// remove.
BOOL COXMDIFloatWnd::Create(CWnd* parentFrame, DWORD barStyle)
{
    m_bCreating = TRUE;
    static const CString cls = AfxRegisterWndClass(CS_DBLCLKS);
    CMDIFrameWnd* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, parentFrame);
    BOOL ok = COXMDIChildWndSizeDock::Create(cls, L"", WS_CHILD | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, rectDefault,
                                             mdi, nullptr);
    if (ok) {
        const DWORD side = (barStyle & CBRS_ORIENT_VERT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
        ok = m_wndDockBar.Create(parentFrame, WS_CHILD | WS_VISIBLE | side | (barStyle & CBRS_FLOAT_MULTI),
                                 AFX_IDW_DOCKBAR_FLOAT);
        if (ok) {
            m_wndDockBar.SetParent(this);
            // The dock bar serves this window, not the frame's layout.
            if (CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, parentFrame))
                frame->RemoveControlBar(&m_wndDockBar);
        }
    }
    m_bCreating = FALSE;
    return ok;
}

// Takes the first real bar after entry 0. Null means that nothing is docked here, and the callers
// test for it.
CControlBar* COXMDIFloatWnd::GetFloatingBar() const
{
    for (INT_PTR i = 1; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(static_cast<int>(i)))
            return bar;
    return nullptr;
}

void COXMDIFloatWnd::RecalcLayout(BOOL /*notify*/)
{
    if (m_bCreating || !GetSafeHwnd() || !m_wndDockBar.GetSafeHwnd())
        return;
    // The one bar fills the window.
    CRect client;
    GetClientRect(client);
    m_wndDockBar.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (CControlBar* bar = GetFloatingBar())
        bar->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // The window carries the bar's title, or an empty one without a bar. The comparison below
    // avoids setting the same text at each layout.
    CString title;
    if (CControlBar* bar = GetFloatingBar())
        bar->GetWindowText(title);
    CString current;
    GetWindowText(current);
    if (current != title)
        SetWindowText(title);
}

LRESULT COXMDIFloatWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        const int cx = LOWORD(lParam), cy = HIWORD(lParam);
        COXSizeControlBar* bar = DYNAMIC_DOWNCAST(COXSizeControlBar, GetFloatingBar());
        // A minimized window reports a zero size. It is skipped so that the bar keeps its last
        // useful floating size. The stored size is the client area grown by the bar's borders.
        if (cx != 0 && cy != 0 && bar && bar->IsVisible()) {
            CRect r(0, 0, cx, cy);
            COXSizableMiniDockFrameWnd::AdjustForBorders(r, bar->m_dwStyle);
            bar->m_FloatSize = r.Size();
        }
        const LRESULT result = COXMDIChildWndSizeDock::WindowProc(message, wParam, lParam);
        RecalcLayout();
        return result;
    }
    case WM_WINDOWPOSCHANGED: {
        const LRESULT result = COXMDIChildWndSizeDock::WindowProc(message, wParam, lParam);
        CControlBar* bar = GetFloatingBar();
        if (bar && bar->m_pDockContext) {
            CRect r;
            GetWindowRect(r);
            // Keeps the last floating position in screen coordinates up to date while the window
            // is moved.
            bar->m_pDockContext->m_ptMRUFloatPos = r.TopLeft();
        }
        return result;
    }
    case WM_SHOWWINDOW:
        // An lParam of 0 means that ShowWindow was called, not that a parent changed state. The
        // window then comes to the top without being activated.
        if (wParam && lParam == 0)
            SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    case WM_CLOSE: {
        CControlBar* bar = GetFloatingBar();
        COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar);
        // Such a bar is destroyed and its object deleted here, so neither pointer may be used
        // afterwards. Other bars are only told to hide, and the close ends there.
        if (sizeBar && (sizeBar->m_dwOptions & BarOptDeleteOnClose)) {
            sizeBar->DestroyWindow();
            delete sizeBar;
            break;  // closes as an MDI child
        }
        if (bar && bar->GetSafeHwnd())
            bar->SendMessage(WM_COMMAND, ID_OX_SIZEBAR_HIDE);
        return 0;
    }
    default: break;
    }
    return COXMDIChildWndSizeDock::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXMDIFrameWndSizeDock

COXMDIFrameWndSizeDock::COXMDIFrameWndSizeDock()
{
    // The framework creates dock bars and floating frames from these classes, so they must be set
    // before docking is enabled.
    m_pDockBarClass = RUNTIME_CLASS(COXSizeDockBar);
    m_pFloatingFrameClass = RUNTIME_CLASS(COXSizableMiniDockFrameWnd);
}

COXMDIFrameWndSizeDock::~COXMDIFrameWndSizeDock() = default;

// A recorded docked child takes precedence over the MDI client's answer. It counts as not
// maximized, because its own window is hidden.
CMDIChildWnd* COXMDIFrameWndSizeDock::GetActiveChild(BOOL* maximized) const
{
    if (m_pActiveDockedChild) {
        if (maximized)
            *maximized = FALSE;
        return m_pActiveDockedChild->GetSafeHwnd() ? m_pActiveDockedChild : nullptr;
    }
    CMDIChildWnd* child = MDIGetActive(maximized);
    return child && child->GetSafeHwnd() ? child : nullptr;
}

void COXMDIFrameWndSizeDock::SetActiveDockedChild(CMDIChildWnd* child)
{
    m_pActiveDockedChild = child && child->GetSafeHwnd() ? child : nullptr;
}

// A docked child is only recorded, as its hidden window cannot become the MDI client's active one.
// Any other child is activated through the client. Null clears the record, and the display is
// brought in line in each case.
void COXMDIFrameWndSizeDock::ActivateChild(CMDIChildWnd* child)
{
    COXMDIChildWndSizeDock* dockable = child ? DYNAMIC_DOWNCAST(COXMDIChildWndSizeDock, child) : nullptr;
    if (dockable && dockable->m_bDocked) {
        SetActiveDockedChild(child);
    } else {
        // Cleared before the message is sent: the child's WM_MDIACTIVATE handler would otherwise
        // find a docked child still active and synchronize a second time.
        m_pActiveDockedChild = nullptr;
        if (child && child->GetSafeHwnd())
            ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
    }
    SyncActiveChild();
}

// Walks the MDI client's child windows, where hidden docked children are found too, and sends each
// dockable one its caption state. The active child's view then becomes the frame's active view, so
// that commands and the title follow it.
void COXMDIFrameWndSizeDock::SyncActiveChild()
{
    CMDIChildWnd* active = GetActiveChild();
    for (HWND w = ::GetWindow(m_hWndMDIClient, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (auto* child = DYNAMIC_DOWNCAST(COXMDIChildWndSizeDock, CWnd::FromHandlePermanent(w)))
            child->SendMessage(WM_NCACTIVATE, child == active);
    if (active)
        if (CView* view = active->GetActiveView())
            SetActiveView(view, TRUE);
    OnUpdateFrameTitle(TRUE);
}

// Asks the MDI client alone, so the answer concerns its active child even while a docked child is
// the frame's active one.
BOOL COXMDIFrameWndSizeDock::IsActiveChildMaximized() const
{
    BOOL maximized = FALSE;
    return MDIGetActive(&maximized) ? maximized : FALSE;
}

CFrameWnd* COXMDIFrameWndSizeDock::GetActiveFrame()
{
    CMDIChildWnd* child = GetActiveChild();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

void COXMDIFrameWndSizeDock::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = GetActiveChild(&maximized);
    CDocument* doc = nullptr;
    // A maximized child is left out because Windows itself adds that child's title to the frame's
    // caption; the document name would otherwise appear twice.
    if (addToTitle && child && !maximized) {
        doc = GetActiveDocument();
        if (doc == nullptr)
            doc = child->GetActiveDocument();
    }
    UpdateFrameTitleForDocument(doc ? static_cast<LPCWSTR>(doc->GetTitle()) : nullptr);
}

BOOL COXMDIFrameWndSizeDock::DestroyWindow()
{
    SetActiveView(nullptr, FALSE);
    return CMDIFrameWnd::DestroyWindow();
}

// Takes the lowest id of the range that no control bar of this frame uses, so the id of a
// destroyed bar can be given out again.
UINT COXMDIFrameWndSizeDock::AllocateViewBarId()
{
    for (UINT id = kFirstViewBarId; id <= kLastViewBarId; ++id)
        if (GetControlBar(id) == nullptr)
            return id;
    return kLastViewBarId;
}

// Expects a screen position and moves it into the MDI client's coordinates. The bar is docked into
// the new window only after that window is complete, so a failure leaves the bar where it was.
BOOL COXMDIFrameWndSizeDock::FloatBarAsMdiChild(CControlBar* bar, CPoint point, DWORD style, BOOL show)
{
    if (bar == nullptr || !bar->GetSafeHwnd())
        return FALSE;
    CRect client;
    ::GetClientRect(m_hWndMDIClient, client);
    ::ScreenToClient(m_hWndMDIClient, &point);
    COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar);
    const CSize size = sizeBar ? sizeBar->m_FloatSize : bar->CalcFixedLayout(FALSE, TRUE);
    // The outer max makes the left and top edges win when the bar is larger than the client area.
    // With a client width of 300, a bar 500 wide and x at 50, min gives -200 and max gives 0.
    point.x = std::max<int>(client.left, std::min<int>(point.x, client.right - size.cx));
    point.y = std::max<int>(client.top, std::min<int>(point.y, client.bottom - size.cy));
    COXMDIFloatWnd* window = new COXMDIFloatWnd;
    // A frame window deletes its object when its window is destroyed, so the failure path uses
    // delete only when no window was made.
    if (!window->Create(this, style)) {
        // The bar stays where it was; the half-made window goes.
        if (window->GetSafeHwnd())
            window->DestroyWindow();
        else
            delete window;
        return FALSE;
    }
    window->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (window->GetOwner() == nullptr)
        window->SetOwner(bar);
    window->m_wndDockBar.DockControlBar(bar);
    // The first layout that can place the bar, now that creation is over and the bar is docked.
    window->RecalcLayout();
    if (show) {
        window->ShowWindow(SW_SHOWNA);
        window->UpdateWindow();
    }
    RefreshMdiMenu(this);
    return TRUE;
}

// The position argument is not used: the mini frame opens at the top-left corner of the window the
// bar floats in now. As above, the bar moves only once the new frame exists.
BOOL COXMDIFrameWndSizeDock::FloatBarInMiniFrame(CControlBar* bar, CPoint /*point*/, DWORD style)
{
    if (bar == nullptr || !bar->GetSafeHwnd())
        return FALSE;
    CRect at;
    if (CWnd* old = bar->GetParentFrame())
        old->GetWindowRect(at);
    CMiniDockFrameWnd* frame = nullptr;
    // Creating the frame can throw. The exception is deleted here and reported to the caller as
    // FALSE.
    try {
        frame = CreateFloatingFrame(style);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    if (frame == nullptr)
        return FALSE;
    frame->SetWindowPos(nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (frame->GetOwner() == nullptr)
        frame->SetOwner(bar);
    frame->m_wndDockBar.DockControlBar(bar);
    frame->RecalcLayout();
    frame->ShowWindow(SW_SHOWNA);
    frame->UpdateWindow();
    RefreshMdiMenu(this);
    return TRUE;
}

// Docked children stay child windows of the MDI client although they are hidden, so this walk
// reaches them. Their m_bDocked flags are left as they are.
void COXMDIFrameWndSizeDock::UndockAllChildren()
{
    for (HWND w = ::GetWindow(m_hWndMDIClient, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (auto* child = DYNAMIC_DOWNCAST(COXMDIChildWndSizeDock, CWnd::FromHandlePermanent(w)))
            if (child->m_bDocked && child->m_wndViewBar.GetSafeHwnd())
                child->m_wndViewBar.UndockView(FALSE);
}

LRESULT COXMDIFrameWndSizeDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZEDOCK_QUERYOWNDRAG: return m_bOwnDrag;
    case WM_DESTROY: {
        CWnd* top = GetTopLevelFrame();
        // Done before the base class handles the message, while the frame's window and its bars
        // still exist.
        if (top == nullptr || top == this)
            COXSizeControlBar::DestroyFrameBars(this);
        break;
    }
    case WM_ACTIVATE:
        // The active bar loses its active look with the frame and gets it back when the frame
        // returns by other means than a click. After a click nothing is done here, since the click
        // goes on to the window it hit.
        if (m_pActiveBar && m_pActiveBar->GetSafeHwnd()) {
            if (LOWORD(wParam) == WA_INACTIVE)
                m_pActiveBar->SetActive(FALSE, FALSE);
            else if (LOWORD(wParam) != WA_CLICKACTIVE)
                m_pActiveBar->SetActive(TRUE, TRUE);
        }
        break;
    case WM_CLOSE: CloseFrame(); return 0;
    case WM_MENUSELECT:
        // 0xFFFF with a null menu is how Windows reports that a menu was closed. Otherwise the id
        // of the highlighted command is kept for OnCommandHelp; popups and separators leave it
        // unchanged.
        if (HIWORD(wParam) == 0xFFFF && lParam == 0)
            m_nIDTracking = 0;
        else if (!(HIWORD(wParam) & (MF_POPUP | MF_SEPARATOR)))
            m_nIDTracking = LOWORD(wParam);
        break;
    case WM_EXITMENULOOP: m_nIDTracking = 0; break;
    default: break;
    }
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

void COXMDIFrameWndSizeDock::CloseFrame()
{
    if (m_lpfnCloseProc != nullptr && !m_lpfnCloseProc(this))
        return;
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    CWinApp* app = FwGetApp();
    // Only the application's main window saves and closes the documents. Any other frame of this
    // class goes straight to DestroyWindow.
    if (app && app->m_pMainWnd == this) {
        if (!AfxSaveAllModified()) {
            m_bClosing = FALSE;
            return;
        }
        // Saved or declined: no document asks again while the frames go.
        for (int i = 0; CDocTemplate* docTemplate = FwGetDocTemplate(i); ++i)
            for (POSITION pos = docTemplate->GetFirstDocPosition(); pos != nullptr;)
                if (CDocument* doc = docTemplate->GetNextDoc(pos))
                    doc->SetModifiedFlag(FALSE);
        AfxHideApplication();
        // Docked views go back to their children, whose documents then
        // close them with the children.
        UndockAllChildren();
        AfxCloseAllDocuments(FALSE);
        // Closing the documents can already have ended the main window, and with it possibly this
        // object. In that case the loop is told to quit and nothing of the object is touched any
        // more.
        if (app->m_pMainWnd == nullptr) {
            ::PostQuitMessage(0);
            return;
        }
    }
    DestroyWindow();
}

LRESULT COXMDIFrameWndSizeDock::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && m_hWnd) {
        // A docked child is no maximized MDI child: the title takes no
        // child's name.
        auto* docked = DYNAMIC_DOWNCAST(COXMDIChildWndSizeDock, GetActiveChild());
        // The plain default procedure sets the text exactly as given, while the MDI one would add
        // the title of a maximized child.
        if (docked && docked->m_bDocked)
            return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    }
    return CMDIFrameWnd::DefWindowProc(message, wParam, lParam);
}

// Offers the command to the active child, then to that child's view, and to the frame last. This
// reaches a docked view too, although it lies outside its child.
BOOL COXMDIFrameWndSizeDock::OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo)
{
    CMDIChildWnd* child = GetActiveChild();
    // The qualified call tries only the child's own handlers and skips its frame routing; its view
    // gets its turn in the next step.
    if (child && child->CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (child) {
        CView* view = child->GetActiveView();
        if (view && view->GetSafeHwnd() && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_lpfnCloseProc != nullptr)
        return FALSE;
    // Nobody took the command: the frame's own notion of the active view
    // was stale (the view left for another child).
    if (nCode == CN_COMMAND && pHandlerInfo == nullptr)
        SetActiveView(nullptr, FALSE);
    return FALSE;
}

// Menu and accelerator commands, with lParam 0, go to the active child first, which is how its
// docking command is reached. Control notifications start at the frame.
BOOL COXMDIFrameWndSizeDock::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CMDIChildWnd* child = GetActiveChild();
    if (child && lParam == 0 && child->OnCommand(wParam, lParam))
        return TRUE;
    if (CFrameWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Ids from 0xF000 that nobody handled go to the default MDI frame procedure, which carries out
    // system commands for the maximized child and picks windows from the window menu.
    if (LOWORD(wParam) >= 0xF000 && lParam == 0) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL COXMDIFrameWndSizeDock::PreTranslateMessage(MSG* msg)
{
    if (CWnd::PreTranslateMessage(msg))
        return TRUE;
    // A docked child's view lies outside the child: the child sees its
    // messages here.
    CMDIChildWnd* child = GetActiveChild();
    if (child && child->PreTranslateMessage(msg))
        return TRUE;
    if (CFrameWnd::PreTranslateMessage(msg))
        return TRUE;
    // MDI keys such as Ctrl+F4 come last and are translated only while the frame has no active
    // view.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && m_hWndMDIClient &&
        GetActiveView() == nullptr && ::TranslateMDISysAccel(m_hWndMDIClient, msg))
        return TRUE;
    return FALSE;
}

void COXMDIFrameWndSizeDock::OnUpdateFrameMenu(HMENU alternative)
{
    // The active child chooses the menu, even when it is docked. Without a child the given
    // alternative is used, then the default menu.
    if (CMDIChildWnd* child = GetActiveChild()) {
        child->OnUpdateFrameMenu(TRUE, child, alternative);
        return;
    }
    HMENU menu = alternative ? alternative : m_hMenuDefault;
    if (menu && m_hWndMDIClient) {
        ::SendMessageW(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu), 0);
        ::DrawMenuBar(m_hWnd);
    }
}

BOOL COXMDIFrameWndSizeDock::OnBarCheckDock(UINT id)
{
    // Looked up before the toggle, then examined after it: a window that is invisible at that
    // point has just been hidden.
    CControlBar* bar = GetControlBar(id);
    if (!CFrameWnd::OnBarCheck(id))
        return FALSE;
    // A bar floating as the active MDI window that hides hands the
    // activation on.
    auto* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar);
    if (sizeBar && sizeBar->GetSafeHwnd() && !sizeBar->IsWindowVisible()) {
        CMDIChildWnd* active = GetActiveChild();
        if (active && sizeBar->GetParentFrame() == active)
            ::SendMessageW(m_hWndMDIClient, WM_MDINEXT, 0, 0);
    }
    RefreshMdiMenu(this);
    return TRUE;
}

void COXMDIFrameWndSizeDock::OnWindowNewDock()
{
    CMDIChildWnd* child = GetActiveChild();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    // As in CloseChild, the document of a docked child is found through the view held by its bar.
    if (doc == nullptr && child)
        if (auto* dockable = DYNAMIC_DOWNCAST(COXMDIChildWndSizeDock, child))
            if (CView* view = DYNAMIC_DOWNCAST(CView, dockable->m_wndViewBar.m_pView))
                doc = view->GetDocument();
    CDocTemplate* docTemplate = doc ? doc->GetDocTemplate() : nullptr;
    CFrameWnd* frame = docTemplate ? docTemplate->CreateNewFrame(doc, child) : nullptr;
    // Reached with null when any link is missing: no active child, no document, no template, or a
    // frame that could not be made. The user then gets one common message.
    if (frame == nullptr) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    docTemplate->InitialUpdateFrame(frame, doc);
    SyncActiveChild();
}

LRESULT COXMDIFrameWndSizeDock::OnCommandHelp(WPARAM wParam, LPARAM lParam)
{
    // A request without a context that comes while a menu command is highlighted becomes help on
    // that command, its id added to HID_BASE_COMMAND. The child is asked before the frame, and
    // with no context left the frame answers FALSE.
    if (lParam == 0 && m_nIDTracking != 0)
        lParam = static_cast<LPARAM>(HID_BASE_COMMAND + m_nIDTracking);
    CMDIChildWnd* child = GetActiveChild();
    if (child && child->SendMessage(WM_COMMANDHELP, wParam, lParam) != 0)
        return TRUE;
    if (lParam != 0) {
        if (CWinApp* app = FwGetApp()) {
            app->WinHelp(static_cast<DWORD_PTR>(lParam));
            return TRUE;
        }
    }
    return FALSE;
}
