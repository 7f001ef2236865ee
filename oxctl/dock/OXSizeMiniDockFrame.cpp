/*
 * Runs a floating frame around its docked bar: WindowProc receives the messages and hands the
 * longer cases to the On...Frame methods. The frame starts undecided, because its bar is docked
 * only after creation; InitFrameMode settles the mode and border styles once, at the first press
 * or mouse activation. Caption presses then start either a drag of the bar's own or the
 * framework's, and a close may delete, re-dock or hide what the frame holds. All frames share one
 * thread mouse hook, which resets a hot close button when the mouse moves to another window.
 */
#include "oxctl/dock/OXSizeMiniDockFrame.h"

#include "oxctl/dock/OXFrameWndDock.h"
#include "oxctl/dock/OXSizeCtrlBar.h"
#include "oxctl/toolbar/OXCoolToolBar.h"

IMPLEMENT_DYNCREATE(COXSizableMiniDockFrameWnd, CMiniDockFrameWnd)

namespace {

// One mouse hook for all floating frames, counted like the bars' one.
HHOOK g_frameHook = nullptr;
// Counts the frames whose m_bHooked is set; the first one installs the hook and the last one
// removes it.
int g_frameHookUsers = 0;
// The window that got the last mouse move, whatever its kind; the hook checks that it is one of
// these frames before drawing.
HWND g_frameUnderMouse = nullptr;

// Compares the window of each mouse move with the previous one, since a frame gets no message of
// its own when the mouse goes straight to another window. The message is passed on in every case,
// so other hooks still see it.
LRESULT CALLBACK FrameMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE)) {
        const MOUSEHOOKSTRUCT* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        if (g_frameUnderMouse && g_frameUnderMouse != info->hwnd) {
            // A hot close button goes back to normal once the mouse leaves.
            if (auto* frame =
                    DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, CWnd::FromHandlePermanent(g_frameUnderMouse)))
                frame->GetSkin()->DrawCloseButton(frame);
        }
        g_frameUnderMouse = info->hwnd;
    }
    return ::CallNextHookEx(g_frameHook, code, wParam, lParam);
}

COXSizeViewBar* ViewBarOf(CControlBar* bar)
{
    return bar ? DYNAMIC_DOWNCAST(COXSizeViewBar, bar) : nullptr;
}

}  // namespace

COXSizableMiniDockFrameWnd::~COXSizableMiniDockFrameWnd()
{
    delete m_pOwnSkin;
}

// Gives the frame a sizing border at creation. This is provisional: InitFrameMode may later add
// MFS_4THICKFRAME or swap WS_THICKFRAME for MFS_MOVEFRAME, once the bar is known.
BOOL COXSizableMiniDockFrameWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style &= ~(MFS_4THICKFRAME | MFS_MOVEFRAME);
    cs.style |= WS_THICKFRAME | MFS_THICKFRAME;
    return CMiniDockFrameWnd::PreCreateWindow(cs);
}

COXMiniFrameSkin* COXSizableMiniDockFrameWnd::GetSkin()
{
    return OXGetMiniFrameSkin(m_pOwnSkin);
}

CControlBar* COXSizableMiniDockFrameWnd::GetFrameBar() const
{
    // Entry 0 of a dock bar's array is a row end, so the first bar sits at index 1 and an array of
    // one entry holds no bar.
    if (m_wndDockBar.m_arrBars.GetSize() <= 1)
        return nullptr;
    return m_wndDockBar.GetDockedControlBar(1);
}

void COXSizableMiniDockFrameWnd::AdjustForBorders(CRect& rect, DWORD barStyle)
{
    const oxdock::Size grown = oxdock::AdjustForBorders(
        {rect.Width(), rect.Height()}, barStyle, ::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
    rect.right = rect.left + grown.cx;
    rect.bottom = rect.top + grown.cy;
}

BOOL COXSizableMiniDockFrameWnd::HoldsViewBar() const
{
    return ViewBarOf(GetFrameBar()) != nullptr;
}

BOOL COXSizableMiniDockFrameWnd::HoldsInactiveViewBar() const
{
    // A bar without a live child window counts as not inactive, so the answer is TRUE only when
    // another window is the active child.
    COXSizeViewBar* bar = ViewBarOf(GetFrameBar());
    if (bar == nullptr || bar->m_pChildWnd == nullptr || !bar->m_pChildWnd->GetSafeHwnd())
        return FALSE;
    return bar->m_pChildWnd->GetActiveChild() != bar->m_pChildWnd;
}

int COXSizableMiniDockFrameWnd::InitFrameMode()
{
    // The decision is made once and kept, so it must not be asked for before the bar is docked: an
    // empty frame would stay ModeOrdinary.
    if (m_nFrameMode != ModeUndecided)
        return m_nFrameMode;
    m_nFrameMode = ModeOrdinary;
    CControlBar* bar = GetFrameBar();
    if (!IsMultiFrame() && bar && bar->IsKindOf(RUNTIME_CLASS(COXSizeControlBar))) {
        m_nFrameMode = ModeSizeable;
        // TRUE throws away the changed copy of the system menu, so the trimming below starts from
        // the default one.
        GetSystemMenu(TRUE);
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            for (UINT id : {SC_MAXIMIZE, SC_MINIMIZE, SC_RESTORE, SC_TASKLIST})
                menu->DeleteMenu(id, MF_BYCOMMAND);
            // Separators carry command 0; bounded by the item count.
            for (int guard = menu->GetMenuItemCount(); guard > 0 && menu->DeleteMenu(0, MF_BYCOMMAND); --guard) {}
            // Without BarOptDeleteOnClose a close does not delete the bar, so the entry gets other
            // text. Its command stays SC_CLOSE and takes the same path.
            if (!(static_cast<COXSizeControlBar*>(bar)->m_dwOptions & BarOptDeleteOnClose)) {
                CString hide;
                hide.LoadString(IDS_OX_HIDE);
                menu->ModifyMenu(SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, hide);
            }
        }
    } else if (!IsMultiFrame() && bar && (bar->m_dwStyle & CBRS_SIZE_DYNAMIC)) {
        ModifyStyle(0, MFS_4THICKFRAME);
    } else {
        ModifyStyle(WS_THICKFRAME, MFS_MOVEFRAME);
    }
    return m_nFrameMode;
}

void COXSizableMiniDockFrameWnd::OnSizeFrame(int cx, int cy)
{
    // An empty size must not overwrite the bar's floating size.
    if (cx == 0 && cy == 0)
        return;
    COXSizeControlBar* bar = DYNAMIC_DOWNCAST(COXSizeControlBar, GetFrameBar());
    // Only a single, visible sizeable bar takes its floating size from the frame; a hidden one
    // keeps the size it had.
    if (!IsMultiFrame() && bar && bar->IsVisible()) {
        CRect r(0, 0, cx, cy);
        AdjustForBorders(r, bar->m_dwStyle);
        bar->m_FloatSize = r.Size();
    }
    RecalcLayout();
}

void COXSizableMiniDockFrameWnd::OnCloseFrame()
{
    // Destroying or hiding bars can bring another close to this frame while the first is running;
    // the flag turns it away.
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    CControlBar* bar = GetFrameBar();
    if (!IsMultiFrame() && bar) {
        COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar);
        if (sizeBar && (sizeBar->m_dwOptions & BarOptDeleteOnClose) && !ViewBarOf(bar)) {
            // The frame goes and takes the bar object with it, once.
            sizeBar->DestroyWindow();
            delete sizeBar;
            DestroyWindow();
            return;
        }
        if (COXSizeViewBar* view = ViewBarOf(bar)) {
            if (view->GetSafeHwnd() && !view->m_bDestroying) {
                // A view may refuse to close. The flag is cleared so that a later attempt gets
                // through.
                if (!view->CanClose()) {
                    m_bClosing = FALSE;
                    return;
                }
                if (CFrameWnd* main = view->GetDockingFrame())
                    main->ShowControlBar(view, FALSE, FALSE);
                if (view->m_pDockContext)
                    view->m_pDockContext->ToggleDocking();
                if (view->m_wndWrapper.GetSafeHwnd())
                    view->m_wndWrapper.SendMessage(WM_CLOSE);
                m_bClosing = FALSE;
                return;
            }
        }
    }
    // Reached by frames with several bars and by bars that are merely hidden: nothing is destroyed
    // here.
    m_wndDockBar.ShowAll(FALSE);
    m_bClosing = FALSE;
}

void COXSizableMiniDockFrameWnd::TrackSystemMenu(CPoint at, LPCRECT exclude)
{
    CMenu* menu = GetSystemMenu(FALSE);
    if (menu == nullptr)
        return;
    TPMPARAMS params = {};
    params.cbSize = sizeof(params);
    if (exclude)
        params.rcExclude = *exclude;
    // TPM_RETURNCMD gives back the chosen command, 0 when the menu is dismissed. It is sent on as
    // WM_SYSCOMMAND, so it passes through OnSysCommandFrame like any other.
    const UINT id = ::TrackPopupMenuEx(menu->m_hMenu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, m_hWnd,
                                       exclude ? &params : nullptr);
    if (id != 0)
        SendMessage(WM_SYSCOMMAND, id);
}

void COXSizableMiniDockFrameWnd::OnNcLButtonDownFrame(UINT hitTest, CPoint point)
{
    InitFrameMode();
    if (m_nFrameMode == ModeSizeable) {
        // The hit codes from HTLEFT to HTBOTTOMRIGHT are consecutive and cover the four edges and
        // four corners. A sizeable frame leaves the sizing to Windows; other frames use the dock
        // context's StartResize below.
        if (hitTest >= HTLEFT && hitTest <= HTBOTTOMRIGHT) {
            ActivateTopParent();
            Default();
            return;
        }
        if (hitTest == HTSYSMENU) {
            CRect window, client;
            GetWindowRect(window);
            GetClientRect(client);
            ClientToScreen(client);
            // Keeps the menu off a strip 12 pixels wide at the left of the caption, from the
            // window's top to the client's top.
            const CRect exclude(window.left, window.top, window.left + 12, client.top);
            TrackSystemMenu(client.TopLeft(), exclude);
            return;
        }
    }
    CMenu* sysMenu = GetSystemMenu(FALSE);
    const BOOL menuHasItems = sysMenu && sysMenu->GetMenuItemCount() > 0;
    if (hitTest == HTCLOSE) {
        // When the skin reports the button as hit, the press does nothing yet: WM_NCLBUTTONUP
        // sends the close. With an empty system menu there is nothing to close by, and the press
        // counts as one on the caption.
        if (GetSkin()->DrawCloseButton(this)) {
            if (menuHasItems)
                return;
            hitTest = HTCAPTION;
        } else {
            Default();
            return;
        }
    }
    if (hitTest >= HTLEFT && hitTest <= HTBOTTOMRIGHT) {
        ActivateTopParent();
        if (CControlBar* bar = GetFrameBar())
            if (bar->m_pDockContext)
                bar->m_pDockContext->StartResize(static_cast<int>(hitTest), point);
        return;
    }
    if (hitTest != HTCAPTION) {
        Default();
        return;
    }
    ActivateTopParent();
    CControlBar* bar = GetFrameBar();
    if (IsMultiFrame() || bar == nullptr) {
        Default();
        return;
    }
    // When the own drag is not asked for, the framework's drag context takes over.
    if (!OXQueryOwnDrag()) {
        if (bar->m_pDockContext) {
            bar->m_pDockContext->StartDrag(point);
            return;
        }
        Default();
        return;
    }
    CRect frameRect, barRect;
    GetWindowRect(frameRect);
    bar->GetWindowRect(barRect);
    CPoint p = point;
    bar->ScreenToClient(&p);
    // The press point relative to the frame's corner, reached through the bar's client
    // coordinates. With the frame at (100, 100), a borderless bar at (104, 120) and a press at
    // (150, 110), p is (46, -10) and the offset (50, 10).
    const int dx = barRect.left + p.x - frameRect.left, dy = barRect.top + p.y - frameRect.top;
    if (COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, bar)) {
        sizeBar->BeginOwnDrag(dx, dy);
        sizeBar->m_ptDragOffset = CPoint(dx, dy);
        // From here the mouse messages go to the bar, not to this frame, so the bar carries the
        // drag on.
        sizeBar->SetCapture();
        sizeBar->m_bOwnDragActive = TRUE;
    } else if (COXCoolToolBar* cool = DYNAMIC_DOWNCAST(COXCoolToolBar, bar)) {
        cool->BeginBarDrag(CPoint(dx, dy));
    } else {
        Default();
        return;
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
}

void COXSizableMiniDockFrameWnd::OnInitMenuPopupFrame(HMENU menu, BOOL systemMenu)
{
    // Modes of other windows (an open drop-down, an in-place edit) end here.
    if (HWND capture = ::GetCapture(); capture && capture != m_hWnd)
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
    if (!systemMenu)
        return;
    COXSizeViewBar* bar = ViewBarOf(GetFrameBar());
    if (bar == nullptr || bar->m_pChildWnd == nullptr || !bar->m_pChildWnd->GetSafeHwnd())
        return;
    // GetMenuState gives -1 for a command that is not in the menu. The menu lives on between
    // openings, so without this test each opening would add the entry again.
    if (::GetMenuState(menu, oxdock::kDockMdiChildCommand, MF_BYCOMMAND) != static_cast<UINT>(-1))
        return;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING | (bar->m_pChildWnd->m_bDocked ? MF_CHECKED : 0), oxdock::kDockMdiChildCommand,
                  bar->m_pChildWnd->m_strMenuText);
}

BOOL COXSizableMiniDockFrameWnd::OnSysCommandFrame(UINT id)
{
    GetSkin()->DrawCaption(this);
    COXSizeViewBar* bar = ViewBarOf(GetFrameBar());
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    if (bar && bar->m_pChildWnd && bar->m_pChildWnd->GetSafeHwnd() && (id & 0xFFF0) == oxdock::kDockMdiChildCommand) {
        bar->m_pChildWnd->ToggleDocking();
        return TRUE;
    }
    return FALSE;
}

LRESULT COXSizableMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
        m_bClosing = FALSE;
        m_nFrameMode = ModeUndecided;
        // A frame whose creation failed takes no share in the hook, and m_bHooked keeps the count
        // paired with WM_DESTROY.
        if (r != -1 && !m_bHooked) {
            if (g_frameHookUsers++ == 0)
                g_frameHook = ::SetWindowsHookExW(WH_MOUSE, FrameMouseHook, nullptr, ::GetCurrentThreadId());
            m_bHooked = TRUE;
        }
        return r;
    }
    case WM_DESTROY:
        if (m_bHooked) {
            m_bHooked = FALSE;
            if (--g_frameHookUsers == 0 && g_frameHook) {
                ::UnhookWindowsHookEx(g_frameHook);
                g_frameHook = nullptr;
            }
        }
        // The hook must not look up the handle of a destroyed window.
        if (g_frameUnderMouse == m_hWnd)
            g_frameUnderMouse = nullptr;
        break;
    case WM_SIZE:
        // The base class handles the new size first; only then is it stored in the bar and the
        // layout redone.
        CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
        OnSizeFrame(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE: OnCloseFrame(); return 0;
    case WM_NCLBUTTONDOWN:
        OnNcLButtonDownFrame(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_NCLBUTTONUP:
        if (wParam == HTCLOSE) {
            CMenu* menu = GetSystemMenu(FALSE);
            if (menu && menu->GetMenuItemCount() > 0) {
                // SC_CLOSE comes back through WindowProc and ends as WM_CLOSE in OnCloseFrame.
                SendMessage(WM_SYSCOMMAND, SC_CLOSE);
                return 0;
            }
        }
        break;
    case WM_NCRBUTTONDOWN: TrackSystemMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nullptr); return 0;
    case WM_NCMOUSEMOVE: GetSkin()->DrawCloseButton(this); break;
    case WM_NCACTIVATE: return GetSkin()->OnNcActivate(static_cast<BOOL>(wParam), this);
    case WM_NCPAINT: GetSkin()->OnNcPaint(this); return 0;
    case WM_SETCURSOR: {
        CFrameWnd* top = DYNAMIC_DOWNCAST(CFrameWnd, GetTopLevelFrame());
        // In help mode the base class chooses the cursor.
        if (top && top->m_bHelpMode)
            break;
        LPCWSTR cursor = IDC_ARROW;
        switch (LOWORD(lParam)) {
        case HTLEFT:
        case HTRIGHT: cursor = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: cursor = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
        default: break;
        }
        ::SetCursor(::LoadCursorW(nullptr, cursor));
        return TRUE;
    }
    case WM_ACTIVATE: {
        const LRESULT r = CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
        if (COXSizeViewBar* bar = ViewBarOf(GetFrameBar()))
            bar->SendMessage(WM_SIZEBAR_ACTIVATE, LOWORD(wParam) != WA_INACTIVE, 3);
        return r;
    }
    case WM_MOUSEACTIVATE: {
        if (COXSizeViewBar* bar = ViewBarOf(GetFrameBar()))
            bar->SendMessage(WM_SIZEBAR_ACTIVATE, 1, 3);
        const UINT hit = LOWORD(lParam);
        // This message precedes the button press, so the mode may be settled here. Borders of a
        // sizeable frame go straight to the default handling, past the base class.
        if (InitFrameMode() == ModeSizeable && hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            return Default();
        break;
    }
    // Presses inside child windows do not reach the frame as mouse messages; this notice lets it
    // activate the bar all the same.
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_LBUTTONDOWN || LOWORD(wParam) == WM_RBUTTONDOWN || LOWORD(wParam) == WM_MBUTTONDOWN)
            if (CControlBar* bar = GetFrameBar())
                bar->SendMessage(WM_SIZEBAR_ACTIVATE, 1, 3);
        break;
    case WM_INITMENUPOPUP: OnInitMenuPopupFrame(reinterpret_cast<HMENU>(wParam), HIWORD(lParam)); return 0;
    case WM_SYSCOMMAND:
        if (OnSysCommandFrame(static_cast<UINT>(wParam)))
            return 0;
        break;
    default: break;
    }
    return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
}
