/*
 * Implements a dockable, sizeable control bar: its window messages, its self-drawn non-client
 * strip with gripper and buttons, and the mouse drag that floats or docks it. WindowProc is the
 * hub: it sends mouse, paint, size and command messages to the handlers, which leave drawing to
 * the skin and placement to the dock bar, its tab control and the frame. The caption lies outside
 * the client area, yet the whole window of a docked bar is hit-tested as client, so caption
 * presses reach the ordinary mouse handlers. Bars share one counted mouse hook and a registry of
 * those to be deleted with their frame. A press goes through down, move and up, and the pressed
 * button, the armed flag and the active flag carry its state between them.
 */
#include "oxctl/dock/OXSizeCtrlBar.h"

#include "oxctl/dock/OXDragDockContext.h"
#include "oxctl/dock/OXFrameWndDock.h"
#include "oxctl/dock/OXSizeDockBar.h"
#include "oxctl/dock/OXSizeMiniDockFrame.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(COXSizeControlBar, CControlBar)

namespace {

// Bars entered for clean-up with their top-level frame, UI thread only.
std::vector<COXSizeControlBar*>* g_registry = nullptr;

// One mouse hook for all bars, counted so that the last bar to go removes
// it, not the first.
HHOOK g_mouseHook = nullptr;
int g_mouseHookUsers = 0;
// The window that got the last mouse move seen by the hook, which may be no bar at all. WM_DESTROY
// clears it when that window is the bar being destroyed, so no stale handle is looked up later.
HWND g_lastUnderMouse = nullptr;

// Looks in the permanent handle map, so no temporary wrapper is made for foreign windows; a window
// that is not a sizeable bar gives null.
COXSizeControlBar* SizeBarOf(HWND wnd)
{
    return wnd ? DYNAMIC_DOWNCAST(COXSizeControlBar, CWnd::FromHandlePermanent(wnd)) : nullptr;
}

// A bar gets no mouse move once the pointer has left it, so its buttons would keep their hover
// look. The hook sees moves for the whole thread and redraws the bar that was left as soon as
// another window gets one.
LRESULT CALLBACK BarMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE)) {
        const MOUSEHOOKSTRUCT* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        if (g_lastUnderMouse != info->hwnd) {
            if (COXSizeControlBar* bar = SizeBarOf(g_lastUnderMouse))
                bar->RedrawButtons();
        }
        g_lastUnderMouse = info->hwnd;
    }
    return ::CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

// Call once for each bar window and pair it with UnhookMouse; m_bHooked in the bar keeps the pair
// matched. The hook covers just the calling thread, so the bars must be created on the UI thread.
void HookMouse()
{
    if (g_mouseHookUsers++ == 0)
        g_mouseHook = ::SetWindowsHookExW(WH_MOUSE, BarMouseHook, nullptr, ::GetCurrentThreadId());
}

void UnhookMouse()
{
    // The order of the tests matters: the count is lowered only while above zero, and the hook
    // goes when it reaches zero. With two bars, the first call takes 2 to 1 and leaves the hook in
    // place, the second takes 1 to 0 and removes it.
    if (g_mouseHookUsers > 0 && --g_mouseHookUsers == 0 && g_mouseHook) {
        ::UnhookWindowsHookEx(g_mouseHook);
        g_mouseHook = nullptr;
        g_lastUnderMouse = nullptr;
    }
}

CString LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

}  // namespace

// Asks by message, so the main window needs no particular class. Without a main window, or before
// it has a handle, the answer is FALSE and the bars leave dragging to the default handling.
BOOL OXQueryOwnDrag()
{
    CWnd* main = FwGetMainWnd();
    return main && main->GetSafeHwnd() && main->SendMessage(WM_SIZEDOCK_QUERYOWNDRAG) != 0;
}

COXSizeControlBar::COXSizeControlBar(DWORD options)
{
    m_dwOptions = options;
    // A bar with this option must be allocated with new, because DestroyFrameBars deletes it. The
    // registry itself is made for the first such bar.
    if (options & BarOptAutoCleanup) {
        if (g_registry == nullptr)
            g_registry = new std::vector<COXSizeControlBar*>;
        g_registry->push_back(this);
    }
}

// The window has to end here and not in the base destructor: while this destructor runs, messages
// still reach this class's WindowProc, whose WM_DESTROY case gives back the mouse hook. Leaving
// the registry first is harmless for a bar that was never in it, as the erased range is then
// empty.
COXSizeControlBar::~COXSizeControlBar()
{
    if (g_registry) {
        g_registry->erase(std::remove(g_registry->begin(), g_registry->end(), this), g_registry->end());
        if (g_registry->empty()) {
            delete g_registry;
            g_registry = nullptr;
        }
    }
    // The base destructor leaves the frame's list and the dock bar; the
    // context has one owner, this bar, and the base must not delete it again.
    DestroyWindow();
    delete m_pDockContext;
    m_pDockContext = nullptr;
    delete m_pOwnSkin;
}

BOOL COXSizeControlBar::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                               UINT id, CCreateContext* context)
{
    // Style and sizes are set before the window exists, because creation already sends messages
    // whose handlers read them.
    m_dwStyle = style & CBRS_ALL;
    CRect r(rect);
    // The default rectangle is a marker, not a size. With a parent, a real one is worked out from
    // the parent's client area.
    if (CRect(rect) == CFrameWnd::rectDefault && parent) {
        CRect client;
        parent->GetClientRect(client);
        const oxdock::Rect d = oxdock::DefaultBarRect(client.Width(), client.Height());
        r.SetRect(d.left, d.top, d.right, d.bottom);
    }
    m_FloatSize = m_HorzDockSize = CSize(r.Width(), r.Height());
    // Width and height change places for a column: a bar created 200 by 100 floats and docks in a
    // row at 200 by 100, and docks in a column at 100 by 200.
    m_VertDockSize = CSize(r.Height(), r.Width());
    // The window style keeps only what a window understands.
    const DWORD windowStyle = (style & ~CBRS_ALL) | WS_CLIPCHILDREN;
    return CControlBar::Create(className, windowName, windowStyle, r, parent, id, context);
}

BOOL COXSizeControlBar::CreateBar(CWnd* parent, LPCWSTR title, UINT id, DWORD style, const RECT& rect)
{
    return Create(nullptr, title, style, rect, parent, id, nullptr);
}

// The context is made once and kept, even when the alignment is 0. OnAllowDocking relies on this
// to switch docking off and on again.
void COXSizeControlBar::EnableDocking(DWORD alignment)
{
    m_dwDockStyle = alignment;
    if (m_pDockContext == nullptr)
        m_pDockContext = new COXDragDockContext(this);
    if (GetOwner() == nullptr)
        SetOwner(GetParent());
}

CSize COXSizeControlBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    // The base is called for its side effects; its result is dropped in favour of the stored
    // sizes.
    CControlBar::CalcFixedLayout(stretch, horizontal);
    if (IsFloating()) {
        // The floating size counts the bar's borders on top of the frame's
        // client area (the floating frames set it so); the frame's layout
        // gets the client area back, or each resize would grow the frame
        // by the borders.
        const oxdock::Size borders = oxdock::AdjustForBorders({0, 0}, m_dwStyle, ::GetSystemMetrics(SM_CXBORDER),
                                                              ::GetSystemMetrics(SM_CYBORDER));
        // If the borders come to 2 by 2, a floating size of 202 by 102 yields 200 by 100. The
        // lower bound of 0 keeps a size smaller than its borders from turning negative.
        return CSize(std::max<int>(0, m_FloatSize.cx - borders.cx), std::max<int>(0, m_FloatSize.cy - borders.cy));
    }
    return horizontal ? m_HorzDockSize : m_VertDockSize;
}

// Follows the focus by polling: the bar is active while it or one of its descendants has the
// focus. Each bar corrects its own flag here, so the others need not be deactivated.
void COXSizeControlBar::OnUpdateCmdUI(CWnd* /*target*/, BOOL /*disableIfNoHandler*/)
{
    const HWND focus = ::GetFocus();
    const BOOL active = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
    if (active != m_bActive)
        SetActive(active, FALSE);
}

COXSizeDockBar* COXSizeControlBar::GetSizeDockBar() const
{
    return m_pDockBar ? DYNAMIC_DOWNCAST(COXSizeDockBar, m_pDockBar) : nullptr;
}

CFrameWnd* COXSizeControlBar::GetOwningFrame() const
{
    CWnd* frame = IsFloatingStyle() ? GetTopLevelFrame() : GetParentFrame();
    return frame ? DYNAMIC_DOWNCAST(CFrameWnd, frame) : nullptr;
}

// A bar without a dock bar counts as floating too, for instance before it is first docked.
BOOL COXSizeControlBar::IsFloatingStyle() const
{
    return m_pDockBar == nullptr || (m_dwStyle & CBRS_FLOATING) != 0;
}

// Expanding takes room from neighbours, so it needs another bar in the same row. A tabbed dock bar
// refuses, as does a floating bar.
BOOL COXSizeControlBar::CanExpand()
{
    COXSizeDockBar* dock = GetSizeDockBar();
    if (dock == nullptr || IsFloating() || dock->m_wndTab.GetItemCount() > 0)
        return FALSE;
    CRect r;
    GetWindowRect(r);
    return dock->CountOtherBarsInRow(this, r) > 0;
}

COXDockbarSkin* COXSizeControlBar::GetSkin()
{
    return OXGetDockbarSkin(m_pOwnSkin);
}

void COXSizeControlBar::LayoutCaption()
{
    GetSkin()->LayoutCaption(this);
}

void COXSizeControlBar::DrawGripper(CDC* dc)
{
    GetSkin()->DrawGripper(dc, this);
}

void COXSizeControlBar::DrawCloseButton(CDC* dc)
{
    GetSkin()->DrawCloseButton(dc, this);
}

void COXSizeControlBar::DrawExpandButton(CDC* dc)
{
    GetSkin()->DrawExpandButton(dc, this);
}

void COXSizeControlBar::DrawNonClient()
{
    // The window DC has its origin at the window's top left corner, so both rectangles are moved
    // into that system. With the window at (100, 100) and the client origin at (104, 120) on
    // screen, the client rectangle starts at (4, 20).
    COXDockbarSkin* skin = GetSkin();
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(window);
    CPoint origin(0, 0);
    ClientToScreen(&origin);
    CRect client;
    GetClientRect(client);
    client.OffsetRect(origin.x - window.left, origin.y - window.top);
    window.OffsetRect(-window.left, -window.top);
    // Cuts the client area out of the clip region, so the background drawn next cannot cover child
    // windows.
    dc.ExcludeClipRect(client);
    dc.IntersectClipRect(window);
    skin->DrawNonClientBackground(&dc, window, this);
    // Must come before the drawing below, which uses the gripper and button rectangles it sets.
    LayoutCaption();
    if (!(m_dwOptions & BarOptNoGripper))
        DrawGripper(&dc);
    if (!(m_dwOptions & BarOptNoCloseButton))
        DrawCloseButton(&dc);
    if (!(m_dwOptions & BarOptNoExpandButton))
        DrawExpandButton(&dc);
    if (m_bClientFrame) {
        // One pixel larger on each side, the frame falls just outside the excluded client area and
        // so stays visible.
        CRect frame = client;
        frame.InflateRect(1, 1);
        CBrush brush(skin->GetClientFrameColor());
        dc.FrameRect(frame, &brush);
    }
}

// Paints straight to the window without invalidating it, so the mouse handlers and the hook can
// call it on each move without a full repaint.
void COXSizeControlBar::RedrawButtons()
{
    if (!GetSafeHwnd())
        return;
    CWindowDC dc(this);
    DrawCloseButton(&dc);
    DrawExpandButton(&dc);
}

namespace {

void RedrawClientRect(CWnd* bar, const CRect& clientRect)
{
    // The buttons lie in the non-client strip, at negative client
    // coordinates: RDW_FRAME lets the rectangle reach them.
    if (bar->GetSafeHwnd() && !clientRect.IsRectEmpty())
        bar->RedrawWindow(clientRect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

}  // namespace

void COXSizeControlBar::RedrawCloseButton()
{
    RedrawClientRect(this, m_rectCloseButton);
}

void COXSizeControlBar::RedrawExpandButton()
{
    RedrawClientRect(this, m_rectExpandButton);
}

// Sets the flag, moves the focus into the bar if it is not there yet, and with deactivateOthers
// clears the other active bars of the same frame. View bars are left as they are.
void COXSizeControlBar::SetActive(BOOL active, BOOL deactivateOthers)
{
    m_bActive = active;
    CFrameWnd* frame = GetOwningFrame();
    if (active) {
        HWND focus = ::GetFocus();
        if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) {
            SetFocus();
            HWND child = m_hWnd;
            // If the bar itself did not keep the focus, goes down the chain of first children
            // until one takes it. The focus is read again on each round, since a window may refuse
            // it or pass it on; the walk ends at a window without children.
            while ((focus = ::GetFocus()) != m_hWnd && !::IsChild(m_hWnd, focus)) {
                child = ::GetWindow(child, GW_CHILD);
                if (child == nullptr)
                    break;
                ::SetFocus(child);
            }
        }
    }
    if (active && deactivateOthers && frame) {
        POSITION pos = frame->m_listControlBars.GetHeadPosition();
        while (pos) {
            CControlBar* other = static_cast<CControlBar*>(frame->m_listControlBars.GetNext(pos));
            COXSizeControlBar* bar = DYNAMIC_DOWNCAST(COXSizeControlBar, other);
            // The call passes FALSE for the others, so it does not go round the list again.
            if (bar && bar != this && bar->m_bActive && !bar->IsKindOf(RUNTIME_CLASS(COXSizeViewBar)))
                bar->SetActive(FALSE, FALSE);
        }
    }
    if (COXMDIFrameWndSizeDock* mdi = frame ? DYNAMIC_DOWNCAST(COXMDIFrameWndSizeDock, frame) : nullptr) {
        if (active)
            mdi->m_pActiveBar = this;
    }
    if (GetSafeHwnd() && !m_rectGripper.IsRectEmpty())
        RedrawWindow(m_rectGripper, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}

COXSizeDockTabCtrl* COXSizeControlBar::GetTabGroup()
{
    COXSizeDockBar* dock = GetSizeDockBar();
    if (dock && dock->m_wndTab.GetSafeHwnd() && dock->m_wndTab.FindBar(this) != -1)
        return &dock->m_wndTab;
    return nullptr;
}

BOOL COXSizeControlBar::BeginOwnDrag(int x, int y)
{
    CRect r;
    GetWindowRect(r);
    // In client coordinates the left and top edges are zero or negative, because the caption strip
    // lies outside the client area. This matches the press point, which is in client coordinates
    // as well.
    ScreenToClient(r);
    const BOOL floating = IsFloating();
    const BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    const oxdock::Point off =
        oxdock::OwnDragOffset(x, y, {r.left, r.top, r.right, r.bottom}, m_FloatSize.cx, !floating, horz);
    m_ptDragOffset = CPoint(off.x, off.y);
    return floating;
}

// Hides or shows the bar and keeps its place among the tabs. If FindBar gives 2 when the bar is
// hidden, 2 is stored, and showing it inserts it at 2 again, provided at least two bars share the
// position. A stored -1 means it was in no group.
void COXSizeControlBar::ShowInGroup(BOOL show)
{
    // Both sides are reduced to true or false first, as any nonzero BOOL means TRUE. A call that
    // changes nothing would otherwise overwrite the stored tab position.
    if (!GetSafeHwnd() || (IsVisible() != FALSE) == (show != FALSE))
        return;
    CFrameWnd* frame = GetDockingFrame();
    COXSizeDockBar* dock = IsFloating() ? nullptr : GetSizeDockBar();
    if (!show) {
        if (frame)
            frame->ShowControlBar(this, FALSE, TRUE);
        if (dock && dock->m_wndTab.GetSafeHwnd() && dock->m_wndTab.GetItemCount() > 0) {
            // The position has to be read before the bar leaves the tabs; afterwards FindBar would
            // give -1.
            m_nTabPosition = dock->m_wndTab.FindBar(this);
            dock->m_wndTab.RemoveBar(this);
        }
        return;
    }
    // A bar still in its group needs no showing by the frame: selecting its tab brings it forward.
    if (COXSizeDockTabCtrl* tabs = GetTabGroup()) {
        tabs->SetCurSel(tabs->FindBar(this));
        tabs->ShowSelected();
        return;
    }
    if (frame)
        frame->ShowControlBar(this, TRUE, TRUE);
    if (dock && m_nTabPosition != -1 && dock->CountBarsAtPosition(this) >= 2) {
        if (dock->m_wndTab.FindBar(this) == -1) {
            dock->m_wndTab.InsertBar(this, m_nTabPosition, TRUE);
        } else {
            dock->m_wndTab.SetCurSel(dock->m_wndTab.FindBar(this));
            dock->m_wndTab.ShowSelected();
        }
    }
}

void COXSizeControlBar::FillContextMenu(CMenu* menu)
{
    CFrameWnd* parentFrame = DYNAMIC_DOWNCAST(CFrameWnd, GetParentFrame());
    const BOOL mdiFloating = IsFloating() && parentFrame && parentFrame->IsKindOf(RUNTIME_CLASS(COXMDIFloatWnd));
    if ((m_dwOptions & BarOptMdiFloating) && m_pDockContext)
        menu->AppendMenu(MF_STRING | (mdiFloating ? MF_CHECKED : 0), ID_OX_SIZEBAR_MDIFLOAT,
                         LoadText(ID_OX_SIZEBAR_MDIFLOAT));
    // The docking item is offered if docking is on or was switched off by the menu; a bar that
    // never allowed docking has both values at 0 and gets no item.
    if (!mdiFloating && (m_dwDockStyle != 0 || m_dwAllowDockingState != 0))
        menu->AppendMenu(MF_STRING | (m_dwDockStyle != 0 ? MF_CHECKED : 0), ID_OX_SIZEBAR_ALLOWDOCKING,
                         LoadText(ID_OX_SIZEBAR_ALLOWDOCKING));
    menu->AppendMenu(MF_STRING, ID_OX_SIZEBAR_HIDE, LoadText(ID_OX_SIZEBAR_HIDE));
}

void COXSizeControlBar::OnContextMenuBar(CPoint point)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    FillContextMenu(&menu);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

// Toggles docking. The current alignment is stored before it is cleared, so that the next call can
// restore it, and a docked bar is taken out of its dock bar while its dock style is still set.
void COXSizeControlBar::OnAllowDocking()
{
    if (m_dwDockStyle != 0) {
        m_dwAllowDockingState = m_dwDockStyle;
        if (!IsFloating() && m_pDockContext)
            m_pDockContext->ToggleDocking();
        EnableDocking(0);
    } else {
        EnableDocking(m_dwAllowDockingState);
    }
}

void COXSizeControlBar::OnHide()
{
    CFrameWnd* parentFrame = DYNAMIC_DOWNCAST(CFrameWnd, GetParentFrame());
    // Inside an MDI child the bar is hidden by that child frame, and the MDI client is then told
    // to activate the next child.
    if (IsFloating() && parentFrame && parentFrame->IsKindOf(RUNTIME_CLASS(COXMDIFloatWnd))) {
        parentFrame->ShowControlBar(this, FALSE, FALSE);
        if (CMDIFrameWnd* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, GetTopLevelFrame()))
            ::SendMessageW(mdi->m_hWndMDIClient, WM_MDINEXT, 0, 0);
        return;
    }
    if (CFrameWnd* frame = GetDockingFrame())
        frame->ShowControlBar(this, FALSE, FALSE);
}

// Switches between the two ways of floating, an MDI child or a mini frame, at the last floating
// position in both cases. It needs an MDI main frame with docking support and a dock context.
void COXSizeControlBar::OnFloatAsMdi()
{
    COXMDIFrameWndSizeDock* main = DYNAMIC_DOWNCAST(COXMDIFrameWndSizeDock, FwGetMainWnd());
    if (main == nullptr || m_pDockContext == nullptr)
        return;
    CFrameWnd* parentFrame = DYNAMIC_DOWNCAST(CFrameWnd, GetParentFrame());
    const BOOL mdiFloating = IsFloating() && parentFrame && parentFrame->IsKindOf(RUNTIME_CLASS(COXMDIFloatWnd));
    const CPoint at = m_pDockContext->m_ptMRUFloatPos;
    if (mdiFloating)
        main->FloatBarInMiniFrame(this, at, CBRS_ALIGN_TOP);
    else
        main->FloatBarAsMdiChild(this, at, CBRS_ALIGN_TOP, TRUE);
}

// Gives the same codes that m_nPressedButton holds: -3 for close, -2 for expand, -1 for neither.
int COXSizeControlBar::ButtonAt(CPoint client)
{
    if (m_rectCloseButton.PtInRect(client))
        return -3;
    if (m_rectExpandButton.PtInRect(client) && CanExpand())
        return -2;
    return -1;
}

void COXSizeControlBar::OnLButtonDownBar(UINT flags, CPoint point)
{
    if (IsFloating()) {
        Default();
        return;
    }
    m_nPressedButton = -1;
    if (m_rectCloseButton.PtInRect(point)) {
        // The capture brings the release here even if the pointer has left the bar by then.
        SetCapture();
        m_nPressedButton = -3;
        RedrawCloseButton();
        return;
    }
    if (m_rectExpandButton.PtInRect(point)) {
        if (!CanExpand())
            return;
        SetCapture();
        m_nPressedButton = -2;
        RedrawExpandButton();
        return;
    }
    if (OXQueryOwnDrag()) {
        // Only arms the drag. Capture and cursor wait until the pointer has moved far enough, so a
        // plain click does not float the bar.
        m_ptButtonDown = point;
        m_bOwnDragArmed = TRUE;
        return;
    }
    (void)flags;
    Default();
}

void COXSizeControlBar::OnMouseMoveBar(UINT flags, CPoint point)
{
    // While a button is held, the pressed code follows the pointer: sliding off the close button
    // turns -3 into -1, and sliding back turns it into -3 again.
    if (::GetCapture() == m_hWnd && !m_bOwnDragActive)
        m_nPressedButton = ButtonAt(point);
    RedrawButtons();
    if (!m_bOwnDragActive) {
        if (m_bOwnDragArmed && (flags & MK_LBUTTON) &&
            oxdock::OwnDragMoved({m_ptButtonDown.x, m_ptButtonDown.y}, {point.x, point.y})) {
            m_bOwnDragArmed = FALSE;
            BeginOwnDrag(point.x, point.y);
            m_bOwnDragActive = TRUE;
            SetCapture();
            ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
            return;
        }
        Default();
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    OwnDragMove(flags, screen);
}

// Handles one step of the drag: the bar docks at once when a dock bar is under the pointer and
// Ctrl is up, and floats with the pointer otherwise. The real bar moves, so pending paint messages
// are pumped first to keep the screen current.
void COXSizeControlBar::OwnDragMove(UINT flags, CPoint screen)
{
    CFrameWnd* main = DYNAMIC_DOWNCAST(CFrameWnd, FwGetMainWnd());
    if (main == nullptr || !FwPumpPaintMessages()) {
        // No frame to dock in, or a quit arrived (posted again): the drag ends.
        m_bOwnDragActive = FALSE;
        ::ReleaseCapture();
        return;
    }
    if (m_pDockContext == nullptr) {
        main->FloatControlBar(this, screen, CBRS_ALIGN_TOP);
        return;
    }
    COXSizeDockBar* target = FindDockBarAtPoint(screen.x, screen.y, this);
    if (target && !(flags & MK_CONTROL)) {
        CRect r;
        GetWindowRect(r);
        // Moves the bar's rectangle so that its top left corner is at the pointer: a 150 by 80 bar
        // at (300, 200) with the pointer at (500, 400) asks to dock at (500, 400) to (650, 480).
        r.OffsetRect(screen.x - r.left, screen.y - r.top);
        target->DockControlBar(this, r);
    } else {
        // The bar must leave its tab group before it floats, or the group would go on listing it.
        if (COXSizeDockBar* dock = GetSizeDockBar())
            dock->m_wndTab.RemoveBar(this);
        // Subtracting the drag offset keeps the grabbed spot under the pointer: pointer (500, 400)
        // and offset (30, 10) put the bar at (470, 390).
        main->FloatControlBar(this, CPoint(screen.x - m_ptDragOffset.x, screen.y - m_ptDragOffset.y), CBRS_ALIGN_TOP);
    }
    // Floating re-parents the bar: take the capture back for the next move.
    if (GetSafeHwnd() && ::GetCapture() != m_hWnd)
        SetCapture();
}

void COXSizeControlBar::OnLButtonUpBar(UINT /*flags*/, CPoint point)
{
    if (m_bOwnDragActive) {
        // Cleared before the release, since releasing the capture sends WM_CAPTURECHANGED at once.
        m_bOwnDragActive = FALSE;
        ::ReleaseCapture();
        return;
    }
    m_bOwnDragArmed = FALSE;
    // The code is copied and the member reset first, so that the redraw shows the button up and
    // the capture change below cannot lose which button was pressed.
    const int pressed = m_nPressedButton;
    m_nPressedButton = -1;
    if (pressed == -3)
        RedrawCloseButton();
    else if (pressed == -2)
        RedrawExpandButton();
    if (::GetCapture() != m_hWnd) {
        Default();
        return;
    }
    ::ReleaseCapture();
    // The action comes last, as it may hide or resize the bar. It needs the release to be over the
    // same button.
    if (pressed == -3 && m_rectCloseButton.PtInRect(point)) {
        ShowInGroup(FALSE);
    } else if (pressed == -2 && m_rectExpandButton.PtInRect(point) && !IsFloating()) {
        if (COXSizeDockBar* dock = GetSizeDockBar())
            dock->ToggleExpandInRow(this, !m_bExpanded);
    }
}

// A double click on a spot with no tool toggles between docked and floating. A bar that drags
// itself leaves its tab group first; floating bars get the default handling.
void COXSizeControlBar::OnLButtonDblClkBar(UINT /*flags*/, CPoint point)
{
    if (!IsFloating() && OnToolHitTest(point, nullptr) == -1) {
        COXSizeDockBar* dock = GetSizeDockBar();
        if (dock && OXQueryOwnDrag() && dock->m_wndTab.FindBar(this) != -1)
            dock->m_wndTab.RemoveBar(this);
        if (m_pDockContext)
            m_pDockContext->ToggleDocking();
        return;
    }
    Default();
}

void COXSizeControlBar::OnWindowPosChangedBar()
{
    CRect r;
    GetWindowRect(r);
    const int cx = r.Width(), cy = r.Height();
    const int floating = IsFloatingStyle() ? 1 : 0;
    // Bit 1 reports a new size, bit 2 a change between docked and floating. The first call reports
    // 3, because the starting values 0xFFFF and 3 match no real state.
    int flags = 0;
    if (cx != m_nLastWidth || cy != m_nLastHeight)
        flags |= 1;
    if (floating != m_nLastFloating)
        flags |= 2;
    if (flags) {
        m_nLastWidth = cx;
        m_nLastHeight = cy;
        m_nLastFloating = floating;
        OnBarResized(cx, cy, floating, flags);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    LayoutCaption();
    if (m_bExpanded) {
        // Any later move or resize ends the expanded state.
        m_bExpanded = FALSE;
        RedrawExpandButton();
    }
}

LRESULT COXSizeControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        // Hooks only after the base has accepted the window; -1 means creation failed.
        if (r != -1 && !m_bHooked) {
            HookMouse();
            m_bHooked = TRUE;
        }
        return r;
    }
    case WM_DESTROY: {
        // The frames are read before the base handles the message, while the bar still has its
        // parent. DestroyFrameBars later uses the stored frame to recognise bars whose window is
        // already gone.
        m_pLastFrame = GetDockingFrame();
        if (m_bHooked) {
            UnhookMouse();
            m_bHooked = FALSE;
        }
        if (COXMDIFrameWndSizeDock* mdi = DYNAMIC_DOWNCAST(COXMDIFrameWndSizeDock, GetOwningFrame()))
            if (mdi->m_pActiveBar == this)
                mdi->m_pActiveBar = nullptr;
        if (g_lastUnderMouse == m_hWnd)
            g_lastUnderMouse = nullptr;
        break;
    }
    case WM_COMMAND:
        // Message handlers get the command first; the bar's own menu commands are acted on only if
        // none took it.
        if (CWnd::OnCommand(wParam, lParam))
            return 1;
        switch (LOWORD(wParam)) {
        case ID_OX_SIZEBAR_ALLOWDOCKING: OnAllowDocking(); return 1;
        case ID_OX_SIZEBAR_HIDE: OnHide(); return 1;
        case ID_OX_SIZEBAR_MDIFLOAT: OnFloatAsMdi(); return 1;
        default: break;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        OnWindowPosChangedBar();
        return r;
    }
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CRect clip;
        dc->GetClipBox(clip);
        dc->FillSolidRect(clip, ::GetSysColor(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_CONTEXTMENU:
        if (m_dwOptions & BarOptContextMenu) {
            OnContextMenuBar(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return 0;
        }
        break;
    case WM_SETCURSOR:
        // For a child window the answer is FALSE, which lets the child set its own cursor.
        if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    case WM_NCCALCSIZE: {
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        // The message has two forms: with wParam set, the proposed window rectangle is the first
        // entry of the parameter block, otherwise lParam points to it directly. The skin then
        // takes its strip off what the base left.
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        CRect c(*rect);
        GetSkin()->CalcClientRect(static_cast<BOOL>(wParam), c, this);
        *rect = c;
        return r;
    }
    case WM_NCPAINT: DrawNonClient(); return 0;
    case WM_PAINT: {
        // Constructing the paint DC validates the update region; without it WM_PAINT would keep
        // coming.
        CPaintDC dc(this);
        return 0;
    }
    case WM_NCHITTEST:
        // Reporting the whole docked window as client sends presses on the caption strip to the
        // ordinary mouse messages, where the button rectangles are tested.
        if (!(m_dwStyle & CBRS_FLOATING)) {
            CRect r;
            GetWindowRect(r);
            if (r.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))))
                return HTCLIENT;
        }
        break;
    case WM_LBUTTONDOWN:
        // Points in the strip are negative, so the signed macros are needed: a y of -12 travels as
        // 0xFFF4, which LOWORD would read as 65524.
        OnLButtonDownBar(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUpBar(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMoveBar(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClkBar(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_CAPTURECHANGED:
        // A lost capture ends an own drag and a button press.
        if (reinterpret_cast<HWND>(lParam) != m_hWnd) {
            m_bOwnDragActive = FALSE;
            if (m_nPressedButton != -1) {
                m_nPressedButton = -1;
                RedrawButtons();
            }
        }
        break;
    case WM_SIZEBAR_FILLMENU: FillContextMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(lParam))); return 1;
    case WM_SIZEBAR_UPDATEFRAME:
        if (COXSizableMiniDockFrameWnd* mini = DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, GetParentFrame()))
            mini->InitFrameMode();
        return 1;
    default: break;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}

// Gathers the frame's bars first and acts on the copy, because each deleted bar removes itself
// from the registry and the last one frees it. The newest bars go first, and all windows end
// before any object is deleted. The handle is tested again before each destroy, since ending one
// window may have ended another.
void COXSizeControlBar::DestroyFrameBars(CFrameWnd* frame)
{
    if (g_registry == nullptr || frame == nullptr)
        return;
    // Only this frame's bars: others belong to frames that still hold them.
    std::vector<COXSizeControlBar*> ours;
    for (auto it = g_registry->rbegin(); it != g_registry->rend(); ++it) {
        COXSizeControlBar* bar = *it;
        // A floating bar's top-level window is its mini frame, which may be
        // gone already with its owner: the dock site names the frame.
        const BOOL alive = bar->GetSafeHwnd() != nullptr;
        if ((alive && (bar->GetTopLevelFrame() == frame || bar->GetDockingFrame() == frame)) ||
            (!alive && bar->m_pLastFrame == frame))
            ours.push_back(bar);
    }
    for (COXSizeControlBar* bar : ours)
        if (bar->GetSafeHwnd())
            bar->DestroyWindow();
    for (COXSizeControlBar* bar : ours)
        delete bar;  // leaves the registry, which goes with its last entry
}

int COXSizeControlBar::GetRegisteredCount()
{
    return g_registry ? static_cast<int>(g_registry->size()) : 0;
}

BOOL COXSizeControlBar::IsMouseHookInstalled()
{
    return g_mouseHook != nullptr;
}
