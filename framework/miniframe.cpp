// Mini frames: small tool-window frames, and the floating frame of docked bars.
#include "framework/bars.h"

// ---------------------------------------------------------------------------
// CMiniFrameWnd

IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniFrameWnd, CFrameWnd)
    ON_WM_NCHITTEST()
    ON_WM_NCACTIVATE()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_FLOATSTATUS, &CMiniFrameWnd::OnFloatStatus)
END_MESSAGE_MAP()

BOOL CMiniFrameWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                             CWnd* parent, UINT id)
{
    // A null name keeps the title set earlier.
    if (windowName != nullptr)
        m_strTitle = windowName;
    // A popup's id would be its menu: it has none.
    (void)id;
    return CWnd::CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, FwHwndOf(parent), nullptr);
}

BOOL CMiniFrameWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Like an MDI child's default class, but with the button face colour as background.
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // The MFS_* bits share the window style's low word with nothing the
    // system reads for a popup; they become a sizing border here.
    if ((cs.style & (MFS_THICKFRAME | MFS_4THICKFRAME)) != 0)
        cs.style |= WS_THICKFRAME;
    // Every mini frame gets a caption and the tool window style, whatever the caller asked for;
    // the latter gives the small caption and keeps it off the taskbar.
    cs.style |= WS_CAPTION;
    cs.dwExStyle |= WS_EX_TOOLWINDOW;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return CWnd::PreCreateWindow(cs);
}

// Lets the system decide first and then renames some of its answers, which changes what a press on
// the border does: move the frame, or size it along one axis.
LRESULT CMiniFrameWnd::OnNcHitTest(CPoint point)
{
    const LRESULT hit = Default();
    const DWORD style = GetStyle();
    if ((style & MFS_MOVEFRAME) != 0) {
        // The whole frame moves it: its borders are caption too.
        if ((hit >= HTLEFT && hit <= HTBOTTOMRIGHT) || hit == HTBORDER) {
            CRect window;
            GetWindowRect(&window);
            if (window.PtInRect(point))
                return HTCAPTION;
        }
        return hit;
    }
    if ((style & MFS_4THICKFRAME) != 0) {
        // Four sides, no corners.
        switch (hit) {
        // A corner would size both ways at once, so it counts as the side it touches and changes
        // just the width.
        case HTTOPLEFT: return HTLEFT;
        case HTBOTTOMLEFT: return HTLEFT;
        case HTTOPRIGHT: return HTRIGHT;
        case HTBOTTOMRIGHT: return HTRIGHT;
        default: break;
        }
    }
    return hit;
}

BOOL CMiniFrameWnd::OnNcActivate(BOOL active)
{
    // A synchronised caption follows its owner, not its own activation.
    if ((GetStyle() & MFS_SYNCACTIVE) != 0)
        active = m_bActive || active;
    // If the owner is active and this frame loses activation, m_bActive is TRUE and active FALSE,
    // so the caption is still drawn active.
    return static_cast<BOOL>(DefWindowProc(WM_NCACTIVATE, active, 0));
}

LRESULT CMiniFrameWnd::OnFloatStatus(WPARAM wParam, LPARAM)
{
    // Records the state the owner reports. A message with neither flag returns 0 and changes
    // nothing.
    if ((wParam & FS_ACTIVATE) != 0)
        m_bActive = TRUE;
    else if ((wParam & FS_DEACTIVATE) != 0)
        m_bActive = FALSE;
    else
        return 0;
    // Redraws the caption at once through the default procedure. A frame that is itself the active
    // window stays lit even when told to deactivate.
    if ((GetStyle() & MFS_SYNCACTIVE) != 0)
        DefWindowProc(WM_NCACTIVATE, m_bActive || ::GetActiveWindow() == m_hWnd, 0);
    return 1;
}

void CMiniFrameWnd::OnSysCommand(UINT id, LPARAM lParam)
{
    // The system uses the low four bits of a system command for itself, so they are masked off:
    // 0xF063 becomes 0xF060, which is SC_CLOSE. Sending WM_CLOSE directly leads to a derived
    // frame's OnClose.
    if ((id & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE);
        return;
    }
    CWnd::OnSysCommand(id, lParam);
}

// ---------------------------------------------------------------------------
// CMiniDockFrameWnd

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
    ON_WM_CLOSE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_MOUSEACTIVATE()
    ON_WM_WINDOWPOSCHANGED()
    ON_MESSAGE(WM_FW_FLOATEMPTY, &CMiniDockFrameWnd::OnCheckEmpty)
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE)
{
    // The dock bar is a member: it must not delete itself.
    m_wndDockBar.m_bAutoDelete = FALSE;
}

CMiniDockFrameWnd::~CMiniDockFrameWnd()
{
    // Done here while the member is still whole; its own destructor runs after this body.
    if (m_wndDockBar.m_hWnd != nullptr)
        m_wndDockBar.DestroyWindow();
}

// Makes the frame with no size, then the dock bar inside it. The size comes from RecalcLayout once
// there are bars to measure.
BOOL CMiniDockFrameWnd::Create(CWnd* parent, DWORD barStyle)
{
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_SYNCACTIVE | MFS_4THICKFRAME;
    if (!CMiniFrameWnd::CreateEx(0, nullptr, L"", style, CRect(0, 0, 0, 0), parent, 0))
        return FALSE;
    // A horizontal bar, or one with no side given, floats in a row. CBRS_ALIGN_BOTTOM therefore
    // gives TOP, and CBRS_ALIGN_LEFT gives LEFT.
    const DWORD side =
        (barStyle & CBRS_ORIENT_HORZ) != 0 || (barStyle & CBRS_ALIGN_ANY) == 0 ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | side | (barStyle & CBRS_FLOAT_MULTI),
                             AFX_IDW_DOCKBAR_FLOAT)) {
        // A frame without its dock bar is of no use, so it does not stay behind.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

CControlBar* CMiniDockFrameWnd::FwGetFirstBar() const
{
    // Starts at index 1 and passes over entries that have no bar. Null when the frame is empty.
    for (INT_PTR i = 1; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(static_cast<int>(i)))
            return bar;
    return nullptr;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    // Sizing and showing windows below can lead back here; the flag stops that inner call.
    if (m_bInRecalcLayout || m_hWnd == nullptr || m_wndDockBar.m_hWnd == nullptr)
        return;
    m_bInRecalcLayout = TRUE;
    m_nIdleFlags &= ~(FwIdleLayout | FwIdleNotify);
    // The frame takes the size of its bars.
    m_wndDockBar.m_rectLayout.SetRectEmpty();
    // Works from the inside out: the bars give the client size, the dock bar fills it and the
    // frame is sized around it.
    const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, (m_wndDockBar.m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    CRect client(0, 0, size.cx, size.cy);
    m_wndDockBar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The MFS_* bits are masked out so that the border and caption are worked out from true window
    // styles. The position stays as it is.
    CRect window = client;
    ::AdjustWindowRectEx(
        &window, GetStyle() & ~(MFS_SYNCACTIVE | MFS_MOVEFRAME | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_BLOCKSYSMENU),
        FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The caption shows the bar's title.
    if ((m_wndDockBar.m_dwStyle & CBRS_FLOAT_MULTI) == 0) {
        // A frame that can hold several bars has no single bar to be named after, so its title is
        // left alone.
        if (CControlBar* bar = FwGetFirstBar()) {
            CString title;
            bar->GetWindowText(title);
            CString current;
            GetWindowText(current);
            if (current != title)
                SetWindowText(title);
        }
    }
    // Shown as long as one of its bars shows.
    const BOOL anyVisible = m_wndDockBar.GetDockedVisibleCount() > 0;
    // SW_SHOWNA shows the frame without activating it, so a bar that reappears does not take the
    // activation from the main window.
    if (!anyVisible && IsWindowVisible())
        ShowWindow(SW_HIDE);
    else if (anyVisible && !IsWindowVisible() && m_wndDockBar.GetDockedCount() > 0)
        ShowWindow(SW_SHOWNA);
    // There is no early return after the flag is set, so it is always cleared here. A return added
    // above would block later layouts.
    m_bInRecalcLayout = FALSE;
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing a floating frame hides its bars; they stay where they are.
    m_wndDockBar.ShowAll(FALSE);
}

// Hands the press to the first bar's dock context: on the caption it starts a drag, on a border a
// resize if the bar can change shape. Anything else gets the normal handling.
void CMiniDockFrameWnd::OnNcLButtonDown(UINT hitTest, CPoint point)
{
    CControlBar* bar = FwGetFirstBar();
    if (bar != nullptr && bar->m_pDockContext != nullptr) {
        if (hitTest == HTCAPTION) {
            // Needed because OnMouseActivate refuses activation for presses outside the client
            // area.
            ActivateTopParent();
            bar->m_pDockContext->StartDrag(point);
            return;
        }
        if (hitTest >= HTLEFT && hitTest <= HTBOTTOMRIGHT && (GetStyle() & MFS_4THICKFRAME) != 0 &&
            (bar->m_dwStyle & CBRS_SIZE_DYNAMIC) != 0) {
            ActivateTopParent();
            bar->m_pDockContext->StartResize(static_cast<int>(hitTest), point);
            return;
        }
    }
    CMiniFrameWnd::OnNcLButtonDown(hitTest, point);
}

void CMiniDockFrameWnd::OnNcLButtonDblClk(UINT hitTest, CPoint point)
{
    CControlBar* bar = FwGetFirstBar();
    if (hitTest == HTCAPTION && bar != nullptr && bar->m_pDockContext != nullptr) {
        // A double click on the caption switches the bar between floating and docked.
        bar->m_pDockContext->ToggleDocking();
        return;
    }
    CMiniFrameWnd::OnNcLButtonDblClk(hitTest, point);
}

int CMiniDockFrameWnd::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message)
{
    // A click on the frame's non-client parts does not take the focus from
    // the main window.
    if (hitTest != HTCLIENT)
        return MA_NOACTIVATE;
    return CMiniFrameWnd::OnMouseActivate(desktop, hitTest, message);
}

void CMiniDockFrameWnd::OnWindowPosChanged(WINDOWPOS* pos)
{
    Default();
    // RecalcLayout sizes the frame with SWP_NOMOVE, so a mere change of size does not touch the
    // remembered place.
    if ((pos->flags & SWP_NOMOVE) != 0)
        return;
    // Each bar floats back here next time.
    CRect window;
    GetWindowRect(&window);
    for (INT_PTR i = 1; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(static_cast<int>(i)))
            if (bar->m_pDockContext != nullptr)
                bar->m_pDockContext->m_ptMRUFloatPos = window.TopLeft();
}

LRESULT CMiniDockFrameWnd::OnCheckEmpty(WPARAM, LPARAM)
{
    // Counts when the message arrives, so a frame that has been given a bar again by then stays.
    if (m_wndDockBar.GetDockedCount() == 0)
        DestroyWindow();
    return 0;
}

// Ends a drag or an open menu in this thread by sending WM_CANCELMODE to the window concerned. A
// window passed as `except` is spared in both steps.
void AfxCancelModes(HWND except)
{
    // GetCapture reports just a window of the calling thread; for a capture held elsewhere it
    // gives null.
    const HWND capture = ::GetCapture();
    if (capture != nullptr && capture != except)
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
    // An open menu of this thread ends as well.
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in first.
    info.cbSize = sizeof(info);
    if (::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0 &&
        info.hwndMenuOwner != nullptr && info.hwndMenuOwner != except)
        ::SendMessageW(info.hwndMenuOwner, WM_CANCELMODE, 0, 0);
}
