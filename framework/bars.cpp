/*
 * Lays out, paints and routes messages for bars attached to a frame window, and wraps the Windows
 * toolbar control as one such bar. A bar registers with its frame when its window is created and
 * unregisters when the window is destroyed. When the frame lays itself out, each visible aligned
 * bar cuts its strip from a shared free rectangle. Idle passes apply a pending show or hide first,
 * then refresh the buttons through command handlers. Commands and notifications try the sending
 * child, then the bar's own handlers, then its owner. Toolbar buttons are handled with their
 * enabled bit inverted, so reads and writes must go through the same accessors.
 */
#include "framework/bars.h"

#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
END_MESSAGE_MAP()

CControlBar::~CControlBar()
{
    // The window ends while this is still a bar, so its own WM_DESTROY runs.
    if (m_hWnd != nullptr)
        DestroyWindow();
    // Does nothing if OnDestroy already ran, since both pointers are then null; it matters for a
    // bar that has a dock site but no window.
    FwLeaveDockSite();
    delete m_pDockContext;
    m_pDockContext = nullptr;
}

// Detaches the bar from its dock bar and then from its frame. Each pointer is tested and cleared,
// so OnDestroy and the destructor may both call this.
void CControlBar::FwLeaveDockSite()
{
    // The member is cleared before the dock bar is told, so code reached from RemoveControlBar
    // already sees this bar as undocked.
    if (m_pDockBar != nullptr) {
        CDockBar* dockBar = m_pDockBar;
        m_pDockBar = nullptr;
        if (::IsWindow(dockBar->m_hWnd) || dockBar->FindBar(this) >= 0)
            dockBar->RemoveControlBar(this);
    }
    if (m_pDockSite != nullptr) {
        // No side keeps a place for a bar that is gone.
        if (m_hWnd != nullptr)
            for (POSITION pos = m_pDockSite->m_listControlBars.GetHeadPosition(); pos != nullptr;) {
                // GetNext moves pos on before the entry is used. Only dock bars are asked to drop
                // a place holder, and the bar skips itself.
                auto* bar = static_cast<CControlBar*>(m_pDockSite->m_listControlBars.GetNext(pos));
                if (bar != this && bar->IsDockBar())
                    static_cast<CDockBar*>(bar)->RemovePlaceHolder(this);
            }
        m_pDockSite->RemoveControlBar(this);
        m_pDockSite = nullptr;
    }
}

// Lets the control create itself first; its -1 is passed on, which makes window creation fail, and
// the bar is then not registered with a frame.
int CControlBar::OnCreate(LPCREATESTRUCTW)
{
    if (Default() == -1)
        return -1;
    // The bar belongs to its parent frame unless it was given a dock site.
    if (m_pDockSite == nullptr)
        m_pDockSite = dynamic_cast<CFrameWnd*>(GetParentFrame());
    // Without a frame above it the bar still works, but it is on no frame's list.
    if (m_pDockSite != nullptr)
        m_pDockSite->AddControlBar(this);
    return 0;
}

// Leaves the dock before the default handling, while m_hWnd is still set: FwLeaveDockSite clears
// place holders only for a bar that has a handle.
void CControlBar::OnDestroy()
{
    FwLeaveDockSite();
    Default();
}

// The dock bar decides when there is one; the bar's own CBRS_FLOATING bit counts only without one.
BOOL CControlBar::IsFloating() const
{
    if (m_pDockBar != nullptr)
        return m_pDockBar->m_bFloating;
    return (m_dwStyle & CBRS_FLOATING) != 0;
}

// Keeps only the alignment and multi-float bits of the request. The drag context is made once, on
// the first nonzero style, and a later call with 0 leaves it in place; the destructor deletes it.
void CControlBar::EnableDocking(DWORD dockStyle)
{
    m_dwDockStyle = dockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    if (m_pDockContext == nullptr && dockStyle != 0)
        m_pDockContext = new CDockContext(this);
    // Commands keep reaching the frame after the bar moves into a dock bar.
    if (m_hWnd != nullptr && GetOwner() == GetParent())
        SetOwner(GetParent());
}

// Records a wish that FwApplyDelayedShow carries out later, and only if it differs from the
// present state. On a visible bar, DelayShow(FALSE) sets delayHide; a DelayShow(TRUE) before the
// next idle pass clears it and sets nothing, so the bar never flickers.
void CControlBar::DelayShow(BOOL show)
{
    m_nStateFlags &= ~(delayHide | delayShow);
    const BOOL visible = (GetStyle() & WS_VISIBLE) != 0;
    if (show && !visible)
        m_nStateFlags |= delayShow;
    else if (!show && visible)
        m_nStateFlags |= delayHide;
}

// Carries out the wish left by DelayShow and returns TRUE only if there was one. Without a window
// the flags stay set, so the wish waits until a window exists.
BOOL CControlBar::FwApplyDelayedShow()
{
    const UINT flags = m_nStateFlags & (delayHide | delayShow);
    if (flags == 0 || m_hWnd == nullptr)
        return FALSE;
    // Cleared before SetWindowPos, so that IsVisible, if asked during the messages it sends, reads
    // the window's real style and not the old wish.
    m_nStateFlags &= ~(delayHide | delayShow);
    const BOOL show = (flags & delayShow) != 0;
    SetWindowPos(nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // A floating frame shows as long as one of its bars does.
    if (m_pDockBar != nullptr && m_pDockBar->m_bFloating) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pDockBar->GetParent()))
            frame->RecalcLayout();
    }
    // The bar now takes or frees room, so its frame has to lay out again.
    if (CFrameWnd* site = GetDockingFrame())
        site->DelayRecalcLayout();
    return TRUE;
}

// Prefers the registered dock site and falls back to the nearest parent frame; the result is null
// when there is neither.
CFrameWnd* CControlBar::GetDockingFrame() const
{
    if (m_pDockSite != nullptr)
        return m_pDockSite;
    return dynamic_cast<CFrameWnd*>(GetParentFrame());
}

// A press that hits no tool (-1) begins a drag, if docking was enabled; a press on a button goes
// on to the normal handling. The drag is given screen coordinates, which don't depend on where the
// bar's window stands.
void CControlBar::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_pDockContext != nullptr && OnToolHitTest(point, nullptr) == -1) {
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDockContext->StartDrag(screen);
        return;
    }
    CWnd::OnLButtonDown(flags, point);
}

// Uses the same test as OnLButtonDown, so a double click on a button doesn't dock or float the
// bar.
void CControlBar::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (m_pDockContext != nullptr && OnToolHitTest(point, nullptr) == -1) {
        m_pDockContext->ToggleDocking();
        return;
    }
    CWnd::OnLButtonDblClk(flags, point);
}

// Stores the new style before calling the hook, so an override that reads m_dwStyle sees the new
// value. An unchanged style doesn't reach the hook.
void CControlBar::SetBarStyle(DWORD style)
{
    if (m_dwStyle == style)
        return;
    const DWORD old = m_dwStyle;
    m_dwStyle = style;
    OnBarStyleChange(old, style);
}

// Empty hook for derived bars; CToolBar overrides it to switch its tooltips.
void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

void CControlBar::SetBorders(int left, int top, int right, int bottom)
{
    m_cxLeftBorder = left;
    m_cyTopBorder = top;
    m_cxRightBorder = right;
    m_cyBottomBorder = bottom;
}

void CControlBar::SetBorders(LPCRECT borders)
{
    SetBorders(borders->left, borders->top, borders->right, borders->bottom);
}

// The result holds four border widths, not a position; it can be handed back to SetBorders
// unchanged.
CRect CControlBar::GetBorders() const
{
    return CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder);
}

// Moves each edge of rect inward by the gripper, the border line and the border width. Callers
// also pass a zero rectangle to get the bare insets: with a gripper, no lines, and left and right
// borders of 2, left becomes 9 and right -2, so the width reads -11. CalcFixedLayout and
// OnNcCalcSize depend on these signs.
void CControlBar::CalcInsideRect(CRect& rect, BOOL horizontal) const
{
    // A docked bar's gripper stands before its first item.
    if ((m_dwStyle & CBRS_GRIPPER) != 0 && !IsFloating()) {
        if (horizontal)
            rect.left += 7;
        else
            rect.top += 7;
    }
    // A 3D border takes two pixels instead of one, but only on the sides whose own border bit is
    // set.
    const int line = (m_dwStyle & CBRS_BORDER_3D) != 0 ? 2 : 1;
    if ((m_dwStyle & CBRS_BORDER_LEFT) != 0)
        rect.left += line;
    if ((m_dwStyle & CBRS_BORDER_TOP) != 0)
        rect.top += line;
    if ((m_dwStyle & CBRS_BORDER_RIGHT) != 0)
        rect.right -= line;
    if ((m_dwStyle & CBRS_BORDER_BOTTOM) != 0)
        rect.bottom -= line;
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
}

// Gives the smallest size that holds the bar's borders, with 32767 along the bar when it should
// stretch. That number stands for "all there is": OnSizeParent cuts it down to the free room.
CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    CSize size(stretch && horizontal ? 32767 : 0, stretch && !horizontal ? 32767 : 0);
    CRect inside;
    CalcInsideRect(inside, horizontal);
    // The insets come out as a negative width and height, so negating them gives the room the
    // borders need.
    if (-inside.Width() > size.cx)
        size.cx = -inside.Width();
    if (-inside.Height() > size.cy)
        size.cy = -inside.Height();
    return size;
}

// Ignores the length and turns the mode bits into the two flags of CalcFixedLayout. Without
// LM_HORZ the bar counts as vertical.
CSize CControlBar::CalcDynamicLayout(int, DWORD mode)
{
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

// Draws one-pixel lines, light at left and top and dark at right and bottom, on the sides that ask
// for them. On return rect has been changed, so a caller that still needs the outer rectangle must
// pass a copy.
void CControlBar::DrawBorders(CDC* dc, CRect& rect)
{
    if (dc == nullptr)
        return;
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if ((m_dwStyle & CBRS_BORDER_LEFT) != 0)
        dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), light);
    if ((m_dwStyle & CBRS_BORDER_TOP) != 0)
        dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, light);
    if ((m_dwStyle & CBRS_BORDER_RIGHT) != 0)
        dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
    if ((m_dwStyle & CBRS_BORDER_BOTTOM) != 0)
        dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, shadow);
    CRect inside = rect;
    // CalcInsideRect also takes off the border widths, so they are added back here. With a 3D left
    // line, no gripper and a left border of 6, left moves by 2 + 6 - 6 = 2.
    const int left = m_cxLeftBorder, top = m_cyTopBorder, right = m_cxRightBorder, bottom = m_cyBottomBorder;
    CalcInsideRect(inside, TRUE);
    inside.InflateRect(left, top, right, bottom);
    rect = inside;
}

// Answers for the state the bar is about to have: a pending hide or show outranks the window's
// style. Layout done before the idle pass therefore already gives or denies the bar its room.
BOOL CControlBar::IsVisible() const
{
    if ((m_nStateFlags & delayHide) != 0)
        return FALSE;
    return (m_nStateFlags & delayShow) != 0 || (GetStyle() & WS_VISIBLE) != 0;
}

// Returns null when the bar is its own owner; sending the message on would then come straight back
// to WindowProc without end.
HWND CControlBar::FwForwardTarget() const
{
    CWnd* owner = GetOwner();
    const HWND target = FwHwndOf(owner);
    return target != m_hWnd ? target : nullptr;
}

// Offers WM_COMMAND and WM_NOTIFY to the sending child, then to the bar's handlers, then to the
// owner, stopping at the first that takes it. Other messages go the usual way through CWnd.
LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The bar's own entries first, then its owner. Never the control's
    // default procedure: a toolbar notifies itself, and would relay back.
    if (message == WM_COMMAND) {
        // A control placed on the bar gets its own notifications back first.
        const HWND control = reinterpret_cast<HWND>(lParam);
        // The bar's own handle is left out because a toolbar sends its button clicks to itself,
        // with its own handle in lParam.
        if (control != nullptr && control != m_hWnd) {
            CWnd* child = FromHandlePermanent(control);
            LRESULT result = 0;
            if (child != nullptr && child->OnChildNotify(message, wParam, lParam, &result))
                return result;
        }
        // With no control in lParam the command comes from a menu or an accelerator. The high word
        // is then 0 or 1 and not a notification code, so CN_COMMAND is used for both.
        const int code = lParam != 0 ? HIWORD(wParam) : CN_COMMAND;
        if (OnCmdMsg(LOWORD(wParam), code, nullptr, nullptr))
            return 0;
        const HWND target = FwForwardTarget();
        return target != nullptr ? ::SendMessageW(target, message, wParam, lParam) : 0;
    }
    if (message == WM_NOTIFY && lParam != 0) {
        NMHDR* nmhdr = reinterpret_cast<NMHDR*>(lParam);
        // The id is read from the sending window where there is one; idFrom serves only for a
        // notification without a window.
        const UINT id = nmhdr->hwndFrom != nullptr ? static_cast<UINT>(::GetDlgCtrlID(nmhdr->hwndFrom))
                                                   : static_cast<UINT>(nmhdr->idFrom);
        LRESULT result = 0;
        if (nmhdr->hwndFrom != nullptr && nmhdr->hwndFrom != m_hWnd) {
            CWnd* child = FromHandlePermanent(nmhdr->hwndFrom);
            if (child != nullptr && child->OnChildNotify(message, wParam, lParam, &result))
                return result;
        }
        // Carries the header together with the address of result, so what a handler writes there
        // becomes the message's reply.
        FwNotify notify{nmhdr, &result};
        if (OnCmdMsg(id, FW_CN_NOTIFY, &notify, nullptr))
            return result;
        const HWND target = FwForwardTarget();
        return target != nullptr ? ::SendMessageW(target, message, wParam, lParam) : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// With m_bAutoDelete set the object is gone after this call, so nothing may touch its members
// afterwards.
void CControlBar::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

// Takes this bar's strip from layout->rect and leaves the rest for the next bar, so the order in
// which bars are asked decides who sits outermost. With 800 by 600 free, a top bar 30 high gets
// rows 0 to 30, rect.top becomes 30 and sizeTotal.cy grows by 30.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<FwSizeParentParams*>(lParam);
    const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    // A hidden or unaligned bar takes no room.
    if (layout == nullptr || !IsVisible() || align == 0)
        return 0;
    CRect free(layout->rect);
    const BOOL horizontal = (align & CBRS_ORIENT_HORZ) != 0;
    CSize size;
    // Only dynamic bars are told how much length is free along their docking side; fixed ones just
    // learn whether to stretch.
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) != 0) {
        const DWORD mode = (horizontal ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK) | (layout->bStretch ? LM_STRETCH : 0);
        size = CalcDynamicLayout(horizontal ? free.Width() : free.Height(), mode);
    } else {
        size = CalcFixedLayout(layout->bStretch, horizontal);
    }
    // Cuts a stretched 32767 down to the real room and keeps the free rectangle from turning
    // inside out when bars need more than there is.
    if (size.cx > free.Width())
        size.cx = free.Width();
    if (size.cy > free.Height())
        size.cy = free.Height();
    CRect bar = free;
    // Only one edge is moved, so the window spans the whole free rectangle along its side even
    // when size is shorter. A style with several alignment bits matches no case and takes no room.
    switch (align & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_TOP:
        bar.bottom = bar.top + size.cy;
        layout->rect.top += size.cy;
        break;
    case CBRS_ALIGN_BOTTOM:
        bar.top = bar.bottom - size.cy;
        layout->rect.bottom -= size.cy;
        break;
    case CBRS_ALIGN_LEFT:
        bar.right = bar.left + size.cx;
        layout->rect.left += size.cx;
        break;
    case CBRS_ALIGN_RIGHT:
        bar.left = bar.right - size.cx;
        layout->rect.right -= size.cx;
        break;
    default: return 0;
    }
    // Bars stack across their side, so that measure is summed; along the side the longest bar
    // counts.
    if (horizontal) {
        layout->sizeTotal.cy += size.cy;
        if (size.cx > layout->sizeTotal.cx)
            layout->sizeTotal.cx = size.cx;
    } else {
        layout->sizeTotal.cx += size.cx;
        if (size.cy > layout->sizeTotal.cy)
            layout->sizeTotal.cy = size.cy;
    }
    // A null hDWP means the caller only measures, and no window moves. DeferWindowPos may return
    // another handle, and null on failure, so the result must replace the old one before the next
    // bar uses it.
    if (layout->hDWP != nullptr)
        layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, bar.left, bar.top, bar.Width(), bar.Height(),
                                        SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// The pending show or hide comes first, so a bar that just became visible has its buttons updated
// in this same pass. wParam says whether commands without a handler are disabled.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    FwApplyDelayedShow();
    // A hidden bar does no update work.
    if (!IsVisible())
        return 0;
    // Commands are updated against the owner if it is a frame, otherwise against the parent frame.
    CWnd* target = GetOwner();
    if (target == nullptr || !target->IsFrameWnd())
        target = GetParentFrame();
    if (target != nullptr)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

// ---------------------------------------------------------------------------
// CToolBarCtrl

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, style, rect, parent, id))
        return FALSE;
    // The control needs the size of TBBUTTON before buttons are added, because it tells from that
    // size which layout the caller uses.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

// Finds only a tooltip that has a permanent CToolTipCtrl object; one that the control made for
// itself without such an object gives null.
CToolTipCtrl* CToolBarCtrl::GetToolTips() const
{
    const HWND tips = reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS));
    if (tips == nullptr)
        return nullptr;
    return dynamic_cast<CToolTipCtrl*>(CWnd::FromHandlePermanent(tips));
}

void CToolBarCtrl::SaveState(HKEY root, LPCWSTR subKey, LPCWSTR valueName)
{
    SaveRestore(TRUE, root, subKey, valueName);
}

void CToolBarCtrl::RestoreState(HKEY root, LPCWSTR subKey, LPCWSTR valueName)
{
    SaveRestore(FALSE, root, subKey, valueName);
}

// Shared by SaveState and RestoreState: the flag goes out as wParam, where TRUE writes the
// toolbar's state to the registry and FALSE reads it back.
void CToolBarCtrl::SaveRestore(BOOL save, HKEY root, LPCWSTR subKey, LPCWSTR valueName)
{
    TBSAVEPARAMSW params{root, subKey, valueName};
    SendMessage(TB_SAVERESTOREW, save, reinterpret_cast<LPARAM>(&params));
}

// ---------------------------------------------------------------------------
// CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_NCCREATE()
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

namespace {

// Command UI of one toolbar button; it changes the button through the bar's
// style accessors, so the inverted enabled bit stays consistent.
class CToolCmdUI : public CCmdUI {
public:
    explicit CToolCmdUI(CToolBar* bar) : m_bar(bar) {}

    // Notes that a handler has set the state, then changes only the disabled bit. Disabling also
    // clears the pressed bit, so a button that is held down doesn't stay down when its command
    // goes away.
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!on)
            style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
        m_bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }

    // 1 checks, 2 sets the indeterminate look, and other values clear both. The checkbox style is
    // added in each case, so a button becomes a check button on its first update.
    void SetCheck(int check) override
    {
        UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (check == 1)
            style |= TBBS_CHECKED;
        else if (check == 2)
            style |= TBBS_INDETERMINATE;
        m_bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
    }

    // Command updates leave button text alone; SetButtonText changes it.
    void SetText(LPCWSTR) override {}

private:
    CToolBar* m_bar;
};

// Two buttons compare equal when all but their reserved bytes agree.
bool SameButton(TBBUTTON a, TBBUTTON b)
{
    // Both parameters are copies, so clearing the reserved bytes doesn't touch the caller's
    // buttons.
    std::memset(a.bReserved, 0, sizeof(a.bReserved));
    std::memset(b.bReserved, 0, sizeof(b.bReserved));
    return std::memcmp(&a, &b, sizeof(TBBUTTON)) == 0;
}

}  // namespace

// m_ctrl merely borrows the window handle, so it is cleared first to keep its own destructor off
// the window. The image bitmap goes last, once the control that draws with it is gone.
CToolBar::~CToolBar()
{
    m_ctrl.m_hWnd = nullptr;
    if (m_hWnd != nullptr)
        DestroyWindow();
    if (m_hbmImageWell != nullptr)
        ::DeleteObject(m_hbmImageWell);
}

// Passes the present borders on, because CreateEx overwrites them with its argument.
BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder), id);
}

// Splits style in two: the CBRS bits stay in m_dwStyle and are kept out of the window's style.
// Borders and m_dwStyle are set before the window is made, since the messages sent during
// creation, such as WM_NCCALCSIZE, already use them.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, CRect borders, UINT id)
{
    SetBorders(borders);
    m_dwStyle = style & CBRS_ALL;
    // The control always makes its tooltip; CBRS_TOOLTIPS decides whether
    // it is active. It positions nothing itself: layout is the bar's.
    const DWORD windowStyle = (style & ~CBRS_ALL) | controlStyle | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN | CCS_NOMOVEY |
                              CCS_NODIVIDER | CCS_NORESIZE;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEW, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    // Clicks and notifications come to the bar, which hands them to its owner.
    SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(m_hWnd));
    // Sizes set before the window existed were only stored, so they are sent to the control now.
    // This has to come before any bitmap is added.
    SetSizes(m_sizeButton, m_sizeImage);
    EnableToolTips((m_dwStyle & CBRS_TOOLTIPS) != 0);
    return TRUE;
}

// The exclusive or leaves the tooltip bit set only if it changed, so other style changes don't
// touch the tooltips.
void CToolBar::OnBarStyleChange(DWORD oldStyle, DWORD newStyle)
{
    if (((oldStyle ^ newStyle) & CBRS_TOOLTIPS) != 0)
        EnableToolTips((newStyle & CBRS_TOOLTIPS) != 0);
}

// Switches both the window's tooltip setting and the control's own tooltip window, so the two
// agree. Returns the former setting.
BOOL CToolBar::EnableToolTips(BOOL enable)
{
    const BOOL old = CWnd::EnableToolTips(enable);
    const HWND tips = reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS));
    if (tips != nullptr)
        ::SendMessageW(tips, TTM_ACTIVATE, enable, 0);
    return old;
}

BOOL CToolBar::LoadToolBar(UINT id)
{
    return LoadToolBar(MAKEINTRESOURCEW(id));
}

// Reads a row of words: version, image width, image height, count, then the ids. The sizes must be
// set first, because SetBitmap divides by the image width, and the buttons come last. A malformed
// resource changes nothing, but if the bitmap fails the new sizes remain.
BOOL CToolBar::LoadToolBar(LPCWSTR name)
{
    const HINSTANCE module = FwGetResourceHandle();
    const HRSRC resource = ::FindResourceW(module, name, RT_TOOLBAR);
    if (resource == nullptr) {
        FwLog(L"LoadToolBar: no toolbar resource %u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
        return FALSE;
    }
    // Three ids need (4 + 3) * 2 = 14 bytes. The pointer from LockResource needs no release; it
    // stays valid while the module is loaded.
    const DWORD size = ::SizeofResource(module, resource);
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const WORD* data = loaded != nullptr ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    // Check every length before reading: version 1, sizes, and as many ids
    // as the count says.
    if (data == nullptr || size < 4 * sizeof(WORD) || data[0] != 1 || data[1] == 0 || data[2] == 0 ||
        size < (4u + data[3]) * sizeof(WORD)) {
        FwLog(L"LoadToolBar: toolbar resource %u is malformed",
              static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
        return FALSE;
    }
    const int width = data[1];
    const int height = data[2];
    const int count = data[3];
    std::vector<UINT> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ids[static_cast<size_t>(i)] = data[4 + i];
    // Buttons are 7 pixels larger than their image each way, for the edge around it: a 16 by 15
    // image gives a 23 by 22 button.
    SetSizes(CSize(width + 7, height + 7), CSize(width, height));
    if (!LoadBitmap(name))
        return FALSE;
    return SetButtons(ids.data(), count);
}

BOOL CToolBar::LoadBitmap(UINT id)
{
    return LoadBitmap(MAKEINTRESOURCEW(id));
}

BOOL CToolBar::LoadBitmap(LPCWSTR name)
{
    // With no colour map given, the standard button greys in the bitmap are replaced by the user's
    // system colours.
    const HBITMAP bitmap = ::CreateMappedBitmap(FwGetResourceHandle(), reinterpret_cast<INT_PTR>(name), 0, nullptr, 0);
    if (bitmap == nullptr) {
        FwLog(L"LoadToolBar: no bitmap %u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
        return FALSE;
    }
    return SetBitmap(bitmap);
}

// Adds the first bitmap or swaps a later one for the old. Past the opening check the bar owns the
// bitmap: it is kept in m_hbmImageWell, or deleted if the control refuses it, so the caller must
// not use it after a failure.
BOOL CToolBar::SetBitmap(HBITMAP bitmap)
{
    if (m_hWnd == nullptr || bitmap == nullptr)
        return FALSE;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof(info), &info);
    // A strip 48 wide with 16-pixel images holds 3. A zero image width gives 0 instead of a
    // division by zero.
    const int images = m_sizeImage.cx > 0 ? info.bmWidth / m_sizeImage.cx : 0;
    BOOL ok;
    if (m_hbmImageWell != nullptr) {
        TBREPLACEBITMAP replace{};
        replace.hInstOld = nullptr;
        replace.nIDOld = reinterpret_cast<UINT_PTR>(m_hbmImageWell);
        replace.hInstNew = nullptr;
        replace.nIDNew = reinterpret_cast<UINT_PTR>(bitmap);
        replace.nButtons = images;
        ok = static_cast<BOOL>(SendMessage(TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&replace)));
        // The old bitmap is deleted only after the control has let go of it; if the swap fails it
        // stays in use.
        if (ok)
            ::DeleteObject(m_hbmImageWell);
    } else {
        TBADDBITMAP add{};
        add.hInst = nullptr;
        add.nID = reinterpret_cast<UINT_PTR>(bitmap);
        ok = SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&add)) != -1;
    }
    if (!ok) {
        ::DeleteObject(bitmap);
        return FALSE;
    }
    m_hbmImageWell = bitmap;
    return TRUE;
}

// Replaces the whole row of buttons. Separators use up no image, so ids of 10, separator, 11 get
// images 0 and 1. A null ids makes count separators, to be filled in later through SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    if (m_hWnd == nullptr || count < 0)
        return FALSE;
    // Deletions through the control's own procedure: a subclass that keeps
    // books on TB_DELETEBUTTON must not see the framework's own rebuild.
    for (int n = static_cast<int>(DefWindowProc(TB_BUTTONCOUNT, 0, 0)); n > 0; --n)
        DefWindowProc(TB_DELETEBUTTON, 0, 0);
    // Zero buttons counts as success: the bar has just been emptied.
    if (count == 0)
        return TRUE;
    std::vector<TBBUTTON> buttons(static_cast<size_t>(count));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON& b = buttons[static_cast<size_t>(i)];
        b = TBBUTTON{};
        b.fsState = TBSTATE_ENABLED;
        if (ids != nullptr && ids[i] != ID_SEPARATOR) {
            b.idCommand = static_cast<int>(ids[i]);
            b.iBitmap = image++;
            b.fsStyle = TBSTYLE_BUTTON;
        } else {
            b.idCommand = 0;
            b.iBitmap = 8;  // separator width
            b.fsStyle = TBSTYLE_SEP;
        }
        // -1 means the button has no text.
        b.iString = -1;
    }
    return static_cast<BOOL>(
        SendMessage(TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons.data())));
}

// Can be called before the window exists; the sizes are then only kept, and CreateEx sends them.
void CToolBar::SetSizes(SIZE button, SIZE image)
{
    m_sizeButton = button;
    m_sizeImage = image;
    if (m_hWnd == nullptr)
        return;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(button.cx, button.cy));
    Invalidate();
}

int CToolBar::GetCount() const
{
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT));
}

// A bad index and a separator give the same answer, ID_SEPARATOR.
UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)))
        return ID_SEPARATOR;
    return (b.fsStyle & TBSTYLE_SEP) != 0 ? ID_SEPARATOR : static_cast<UINT>(b.idCommand);
}

int CToolBar::CommandToIndex(UINT id) const
{
    return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, id));
}

// An index the control doesn't know gives an empty rectangle instead of leaving the caller's as it
// was.
void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
        ::SetRectEmpty(rect);
}

// Returns the button with its enabled bit turned over, so a set bit means disabled: a state of
// enabled and checked, 0x05, reads as 0x01. SetButton turns it back, so a button read here must
// not be sent to the control directly.
void CToolBar::GetButton(int index, TBBUTTON* button) const
{
    *button = TBBUTTON{};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button));
    button->fsState ^= TBSTATE_ENABLED;
}

// Takes a button in the inverted form of GetButton and writes it by deleting and inserting at the
// same index. An unchanged button returns at once, which keeps the repeated idle updates from
// repainting the bar.
void CToolBar::SetButton(int index, TBBUTTON* button)
{
    TBBUTTON current;
    GetButton(index, &current);
    if (SameButton(current, *button))
        return;
    TBBUTTON stored = *button;
    stored.fsState ^= TBSTATE_ENABLED;
    // Invisible while it is rebuilt, so nothing paints half a change.
    const bool visible = (GetStyle() & WS_VISIBLE) != 0;
    // The style bit is changed directly and not through ShowWindow, so the window isn't really
    // hidden and what lies behind it doesn't repaint.
    if (visible)
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetStyle() & ~WS_VISIBLE));
    DefWindowProc(TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
    DefWindowProc(TB_INSERTBUTTONW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&stored));
    if (visible)
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetStyle() | WS_VISIBLE));
    const bool wasSeparator = (current.fsStyle & TBSTYLE_SEP) != 0;
    const bool isSeparator = (button->fsStyle & TBSTYLE_SEP) != 0;
    // A button that becomes a separator or the reverse, or a separator of new width, shifts those
    // after it, so the whole bar is repainted. Otherwise only the button's own rectangle is.
    if (wasSeparator != isSeparator || (isSeparator && current.iBitmap != button->iBitmap)) {
        InvalidateRect(nullptr, FALSE);
    } else {
        RECT rect;
        if (DefWindowProc(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)))
            InvalidateRect(&rect, FALSE);
    }
}

// Packs the style into the low word and the inverted state into the high word, the form that the
// TBBS flags and SetButtonInfo use.
void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    TBBUTTON b;
    GetButton(index, &b);
    id = static_cast<UINT>(b.idCommand);
    style = MAKELONG(b.fsStyle, b.fsState);
    image = b.iBitmap;
}

// Starts from the present button, so the fields not passed in, such as its text index and data,
// survive the rewrite.
void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    TBBUTTON b;
    GetButton(index, &b);
    b.idCommand = static_cast<int>(id);
    b.iBitmap = image;
    b.fsStyle = static_cast<BYTE>(LOWORD(style));
    b.fsState = static_cast<BYTE>(HIWORD(style));
    SetButton(index, &b);
}

UINT CToolBar::GetButtonStyle(int index) const
{
    TBBUTTON b;
    GetButton(index, &b);
    return MAKELONG(b.fsStyle, b.fsState);
}

// Changes style and state only; command and image stay. Expects the inverted form that
// GetButtonStyle returns.
void CToolBar::SetButtonStyle(int index, UINT style)
{
    TBBUTTON b;
    GetButton(index, &b);
    b.fsStyle = static_cast<BYTE>(LOWORD(style));
    b.fsState = static_cast<BYTE>(HIWORD(style));
    SetButton(index, &b);
}

CString CToolBar::GetButtonText(int index) const
{
    CString text;
    if (m_hWnd == nullptr)
        return text;
    const int capacity = 512;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = text.GetBuffer(capacity);
    // Ended before the call, so a button the control can't find gives an empty string and not
    // leftover buffer contents.
    info.pszText[0] = L'\0';
    info.cchText = capacity;
    SendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    text.ReleaseBuffer();
    return text;
}

// Null is taken as empty text.
BOOL CToolBar::SetButtonText(int index, LPCWSTR text)
{
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = const_cast<LPWSTR>(text != nullptr ? text : L"");
    return static_cast<BOOL>(
        SendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)));
}

// The handle is renewed at each call, and callers share the one m_ctrl. The reference is of use
// only as long as the bar's window exists.
CToolBarCtrl& CToolBar::GetToolBarCtrl() const
{
    // A second view of the same window: never in the permanent map, so it
    // neither dispatches nor destroys.
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

// Adds up the visible items along the bar and allows one button's size across it, on top of the
// border insets. Three buttons of 23 and a separator of 8 make 77; with insets of 11 the bar is 88
// long.
CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    // Called without stretch so that it returns the insets alone; stretching is handled at the
    // end.
    CSize size = CControlBar::CalcFixedLayout(FALSE, horizontal);
    int along = 0;
    int across = 0;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
        if ((b.fsState & TBSTATE_HIDDEN) != 0)
            continue;
        RECT rect{};
        int length;
        // A separator keeps its width in iBitmap, as SetButtons stores it; 8 stands in when none
        // is set.
        if ((b.fsStyle & TBSTYLE_SEP) != 0)
            length = b.iBitmap > 0 ? b.iBitmap : 8;
        else if (SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect)))
            length = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
        else
            length = horizontal ? m_sizeButton.cx : m_sizeButton.cy;
        along += length;
    }
    across = horizontal ? m_sizeButton.cy : m_sizeButton.cx;
    if (horizontal) {
        // Stretching makes the total exactly 32767, insets included, rather than adding to it.
        size.cx += stretch ? 32767 - size.cx : along;
        size.cy += across;
    } else {
        size.cx += across;
        size.cy += stretch ? 32767 - size.cy : along;
    }
    return size;
}

// Unlike the base class, also counts as horizontal under LM_HORZDOCK or when the bar's own style
// is horizontal. The length is ignored.
CSize CToolBar::CalcDynamicLayout(int, DWORD mode)
{
    const BOOL horizontal = (mode & LM_HORZ) != 0 || (mode & LM_HORZDOCK) != 0 || (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    return CalcFixedLayout((mode & LM_STRETCH) != 0, horizontal);
}

// Runs one command state object over the buttons, skipping separators. m_nIndex must be set before
// DoUpdate, because Enable and SetCheck use it to find their button.
void CToolBar::OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler)
{
    CToolCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (UINT index = 0; index < state.m_nIndexMax; ++index) {
        TBBUTTON b;
        GetButton(static_cast<int>(index), &b);
        if ((b.fsStyle & TBSTYLE_SEP) != 0)
            continue;
        state.m_nIndex = index;
        state.m_nID = static_cast<UINT>(b.idCommand);
        state.DoUpdate(target, disableIfNoHandler);
    }
}

// Returns the command id under the point, or -1 for separators and empty room, which is what lets
// the mouse handlers of CControlBar start a drag there.
INT_PTR CToolBar::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    POINT pt = point;
    const int index = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
    if (index < 0 || index >= GetCount())
        return -1;
    const UINT id = GetItemID(index);
    if (id == ID_SEPARATOR)
        return -1;
    if (info != nullptr) {
        info->hwnd = m_hWnd;
        info->uId = id;
        GetItemRect(index, &info->rect);
        // The text is asked for only when the tip is shown, by the TTN_NEEDTEXTW that WindowProc
        // answers.
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return static_cast<INT_PTR>(id);
}

BOOL CToolBar::OnNcCreate(LPCREATESTRUCTW cs)
{
    // The frame places the bar: the control must not align itself to its
    // parent or size itself.
    const DWORD layoutStyles = CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NORESIZE;
    // The styles are added both to the window and to the creation data, so the control finds them
    // wherever it looks when the message is passed on.
    if ((GetStyle() & layoutStyles) != layoutStyles) {
        ModifyStyle(0, layoutStyles);
        cs->style |= layoutStyles;
    }
    return static_cast<BOOL>(DefWindowProc(WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs)));
}

// Starts from zeros to get bare insets, where right and bottom are negative, so adding them moves
// each edge inward.
void CToolBar::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params)
{
    // The borders, the border lines and the gripper, around the client area.
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    RECT& client = params->rgrc[0];
    client.left += inside.left;
    client.top += inside.top;
    client.right += inside.right;
    client.bottom += inside.bottom;
    // A window smaller than its borders gets an empty client area, not a negative one: 5 wide with
    // insets of 9 and 2 gives left 9 and right 3, and right is then set to 9.
    if (client.right < client.left)
        client.right = client.left;
    if (client.bottom < client.top)
        client.bottom = client.top;
    (void)calcValidRects;
}

void CToolBar::OnNcPaint()
{
    if (m_hWnd == nullptr)
        return;
    CWindowDC dc(this);
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // Turns both rectangles into window coordinates, which the window's device context uses. The
    // client has to be moved first, since the next line sets window's own corner to zero.
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
    // Only the frame around the client area: the control paints the rest.
    dc.ExcludeClipRect(&client);
    dc.FillSolidRect(&window, ::GetSysColor(COLOR_BTNFACE));
    // A copy, because DrawBorders shrinks the rectangle it gets and the gripper needs the full
    // one.
    CRect lines = window;
    DrawBorders(&dc, lines);
    DrawGripper(&dc, window);
}

// Draws a raised bar 3 pixels thick inside the 7 that CalcInsideRect keeps free, under the same
// condition, so the two must change together. With a left border of 6 it covers 2 to 5.
void CToolBar::DrawGripper(CDC* dc, const CRect& rect)
{
    if ((m_dwStyle & CBRS_GRIPPER) == 0 || IsFloating())
        return;
    const bool horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CRect grip = rect;
    if (horizontal) {
        grip.left += m_cxLeftBorder > 2 ? 2 : m_cxLeftBorder;
        grip.right = grip.left + 3;
        grip.DeflateRect(0, m_cyTopBorder + 1, 0, m_cyBottomBorder + 1);
    } else {
        grip.top += m_cyTopBorder > 2 ? 2 : m_cyTopBorder;
        grip.bottom = grip.top + 3;
        grip.DeflateRect(m_cxLeftBorder + 1, 0, m_cxRightBorder + 1, 0);
    }
    dc->Draw3dRect(&grip, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
}

// The control handles the message first, so the test sees the flags it leaves behind.
void CToolBar::OnWindowPosChanging(WINDOWPOS* pos)
{
    Default();
    // A new size moves the border lines: the frame is laid out and painted
    // again with the window.
    if ((pos->flags & SWP_NOSIZE) == 0)
        pos->flags |= SWP_FRAMECHANGED;
}

// Adds a fallback for tooltip text to the routing of CControlBar; every other message passes
// straight through.
LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NOTIFY || lParam == 0 || reinterpret_cast<NMHDR*>(lParam)->code != TTN_NEEDTEXTW)
        return CControlBar::WindowProc(message, wParam, lParam);
    // The owner answers first; when it leaves the text empty, the tip is the
    // part of the command's string after "\n".
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    const LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
    // Empty means no resource module and no usable text. The IS_INTRESOURCE test comes before the
    // read because such a value is a number, not a pointer.
    const bool empty = info->hinst == nullptr && (info->lpszText == nullptr || info->lpszText == LPSTR_TEXTCALLBACKW ||
                                                  (!IS_INTRESOURCE(info->lpszText) && info->lpszText[0] == L'\0'));
    // With TTF_IDISHWND set, idFrom is a window handle and not a command, so no string can be
    // looked up by it.
    if (empty && (info->uFlags & TTF_IDISHWND) == 0 && info->hdr.idFrom != 0) {
        CString text;
        if (text.LoadString(static_cast<UINT>(info->hdr.idFrom))) {
            const int newline = text.Find(L'\n');
            // "Open a file\nOpen" gives "Open"; a string without a newline is used whole. The text
            // is kept in a member because the tooltip reads the pointer after this function has
            // returned.
            m_tipText = newline >= 0 ? text.Mid(newline + 1) : text;
            info->lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_tipText));
        }
    }
    return result;
}
