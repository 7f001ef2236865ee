// CWnd wrappers over the window calls: family, geometry, state, painting,
// text, input, messages, scrolling and menus.
#include "framework/wnd.h"

#include "framework/ctrl.h"
#include "framework/monitor.h"

// ---------------------------------------------------------------------------
// CWnd: family

CWnd* CWnd::GetParent() const
{
    // For a popup Win32 GetParent answers with the owner, so walks built on this method can cross
    // from a dialog to the window that owns it.
    return m_hWnd != nullptr ? FromHandle(::GetParent(m_hWnd)) : nullptr;
}

// Win32 leaves WS_CHILD and WS_POPUP as they were. A caller that turns a top-level window into a
// child changes the style too, since the walks below decide by WS_CHILD.
CWnd* CWnd::SetParent(CWnd* newParent)
{
    return m_hWnd != nullptr ? FromHandle(::SetParent(m_hWnd, FwHwndOf(newParent))) : nullptr;
}

CWnd* CWnd::GetOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    // An owner set through SetOwner wins; without one the parent answers.
    return m_hWndOwner != nullptr ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* owner)
{
    // Only the handle is noted here. The system's own owner link stays as it was, so ParentOrOwner
    // and CenterWindow do not see this value.
    m_hWndOwner = FwHwndOf(owner);
}

namespace {
// A child's parent, a top-level window's owner.
HWND ParentOrOwner(HWND hWnd)
{
    // The style decides because Win32 GetParent gives null for a top-level window without
    // WS_POPUP, even when it has an owner.
    if ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) != 0)
        return ::GetParent(hWnd);
    return ::GetWindow(hWnd, GW_OWNER);
}
}  // namespace

// Climbs from the child through parents and owners alike, so a dialog owned by a frame counts as
// the frame's descendant. A window is not its own descendant: the first step is taken before the
// first comparison.
BOOL AfxIsDescendant(HWND parent, HWND child)
{
    if (parent == nullptr || child == nullptr)
        return FALSE;
    // Bounded: a broken chain of owners must not hang the caller.
    for (int depth = 0; depth < 1024; ++depth) {
        child = ParentOrOwner(child);
        if (child == nullptr)
            return FALSE;
        if (child == parent)
            return TRUE;
    }
    return FALSE;
}

// Climbs to the first window without WS_CHILD, then answers with that window's owner, or the
// window itself if it has none. For a button in a dialog owned by a frame the result is the frame;
// if the dialog has no owner, it is the dialog.
CWnd* CWnd::GetParentOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = m_hWnd;
    while ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) != 0) {
        const HWND parent = ::GetParent(hWnd);
        if (parent == nullptr)
            break;
        hWnd = parent;
    }
    return FromHandle(ParentOrOwner(hWnd) != nullptr ? ParentOrOwner(hWnd) : hWnd);
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND hWnd = m_hWnd;
    // Follows parents and owners until neither is left, so the result can lie several owners above
    // the window's own root.
    for (HWND next; (next = ParentOrOwner(hWnd)) != nullptr;)
        hWnd = next;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetTopLevelOwner() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    // GA_ROOT follows parents only, so the owner links are walked separately afterwards.
    HWND hWnd = ::GetAncestor(m_hWnd, GA_ROOT);
    if (hWnd == nullptr)
        hWnd = m_hWnd;
    for (HWND next; (next = ::GetWindow(hWnd, GW_OWNER)) != nullptr;)
        hWnd = next;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetParentFrame() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    // The search starts one step up, so a frame asking for its parent frame does not get itself.
    // GetTopLevelFrame relies on this to make progress.
    for (CWnd* wnd = GetParent(); wnd != nullptr; wnd = wnd->GetParent())
        if (wnd->IsFrameWnd())
            return wnd;
    return nullptr;
}

void CWnd::ActivateTopParent()
{
    CWnd* top = GetTopLevelParent();
    if (top == nullptr)
        return;
    const HWND foreground = ::GetForegroundWindow();
    // When the foreground window is the top parent or something it owns, such as an open dialog,
    // activation stays there. With no foreground window the descendant test is false and the top
    // parent is brought forward.
    if (foreground == top->m_hWnd || AfxIsDescendant(top->m_hWnd, foreground))
        return;
    top->SetForegroundWindow();
}

CWnd* CWnd::GetTopLevelFrame() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    // A frame starts from itself, any other window from its nearest frame. The loop then moves
    // outward until no further frame is found; the result is null if there was none to start with.
    CWnd* frame = IsFrameWnd() ? const_cast<CWnd*>(this) : GetParentFrame();
    while (frame != nullptr) {
        CWnd* next = frame->GetParentFrame();
        if (next == nullptr)
            break;
        frame = next;
    }
    return frame;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return m_hWnd != nullptr ? FromHandle(::GetDlgItem(m_hWnd, id)) : nullptr;
}

void CWnd::GetDlgItem(int id, HWND* hWnd) const
{
    *hWnd = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return m_hWnd != nullptr ? ::GetDlgCtrlID(m_hWnd) : 0;
}

int CWnd::SetDlgCtrlID(int id)
{
    return m_hWnd != nullptr ? static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)) : 0;
}

CWnd* CWnd::GetWindow(UINT command) const
{
    return m_hWnd != nullptr ? FromHandle(::GetWindow(m_hWnd, command)) : nullptr;
}

CWnd* CWnd::GetTopWindow() const
{
    return m_hWnd != nullptr ? FromHandle(::GetTopWindow(m_hWnd)) : nullptr;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return m_hWnd != nullptr ? FromHandle(::GetNextDlgTabItem(m_hWnd, FwHwndOf(control), previous)) : nullptr;
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const
{
    return m_hWnd != nullptr ? FromHandle(::GetNextDlgGroupItem(m_hWnd, FwHwndOf(control), previous)) : nullptr;
}

// Unlike AfxIsDescendant this follows parent links only, so an owned popup is not a child.
BOOL CWnd::IsChild(const CWnd* wnd) const
{
    return m_hWnd != nullptr && FwHwndOf(wnd) != nullptr && ::IsChild(m_hWnd, FwHwndOf(wnd));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point, UINT flags) const
{
    return m_hWnd != nullptr ? FromHandle(::ChildWindowFromPointEx(m_hWnd, point, flags)) : nullptr;
}

namespace {
// Checks all direct children before going deeper, so a direct child wins over a grandchild with
// the same id. After that each child's whole subtree is searched in Z order, and the first match
// ends the search.
HWND FindDescendant(HWND parent, int id, BOOL onlyPermanent)
{
    for (HWND child = ::GetTopWindow(parent); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // onlyPermanent limits which windows may match, not where the search goes: the second loop
        // also descends into children without a permanent object.
        if (::GetDlgCtrlID(child) == id && (!onlyPermanent || CWnd::FromHandlePermanent(child) != nullptr))
            return child;
    }
    for (HWND child = ::GetTopWindow(parent); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (const HWND found = FindDescendant(child, id, onlyPermanent))
            return found;
    }
    return nullptr;
}
}  // namespace

CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const
{
    // The handle check matters because GetTopWindow with a null handle would start among the
    // top-level windows of the desktop.
    return m_hWnd != nullptr ? FromHandle(FindDescendant(m_hWnd, id, onlyPermanent)) : nullptr;
}

CWnd* PASCAL CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}
CWnd* PASCAL CWnd::GetDesktopWindow()
{
    return FromHandle(::GetDesktopWindow());
}
// The active window, the focus and the capture belong to the calling thread's input queue. A
// window of another application is not reported by these, while GetForegroundWindow does see it.
CWnd* PASCAL CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}
CWnd* PASCAL CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}
CWnd* PASCAL CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}
CWnd* PASCAL CWnd::GetForegroundWindow()
{
    return FromHandle(::GetForegroundWindow());
}
CWnd* PASCAL CWnd::FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    return FromHandle(::FindWindowW(className, windowName));
}

CWnd* CWnd::SetActiveWindow()
{
    return m_hWnd != nullptr ? FromHandle(::SetActiveWindow(m_hWnd)) : nullptr;
}

CWnd* CWnd::GetLastActivePopup() const
{
    return m_hWnd != nullptr ? FromHandle(::GetLastActivePopup(m_hWnd)) : nullptr;
}

// ---------------------------------------------------------------------------
// CWnd: geometry and state

void CWnd::GetClientRect(LPRECT rect) const
{
    // With no window, or when the call fails, the caller gets an empty rectangle and not stale
    // contents.
    if (m_hWnd == nullptr || !::GetClientRect(m_hWnd, rect))
        ::SetRectEmpty(rect);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (m_hWnd == nullptr || !::GetWindowRect(m_hWnd, rect))
        ::SetRectEmpty(rect);
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    // Without a window the conversions leave the caller's coordinates as they are.
    if (m_hWnd != nullptr)
        ::ScreenToClient(m_hWnd, point);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    // The rectangle goes over as two points in one call. With a count of exactly 2 Windows treats
    // them as a rectangle and keeps left and right in order for mirrored windows, which two
    // separate point conversions would not do.
    if (m_hWnd != nullptr)
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    if (m_hWnd != nullptr)
        ::ClientToScreen(m_hWnd, point);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(m_hWnd, FwHwndOf(to), points, count);
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const
{
    if (m_hWnd != nullptr)
        ::MapWindowPoints(m_hWnd, FwHwndOf(to), reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (m_hWnd != nullptr)
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    // A RECT holds edges, the call wants a size: {10, 20, 110, 70} becomes position 10, 20 with
    // width 100 and height 50.
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return m_hWnd != nullptr && ::SetWindowPos(m_hWnd, FwHwndOf(insertAfter), x, y, cx, cy, flags);
}

namespace {
// WorkAreaOf calls through this pointer without a check. It starts at the system function, and
// FwSetMonitorInfoFunction never stores null in it.
FwMonitorInfoFn g_monitorInfo = &::GetMonitorInfoW;

// The work area of the monitor of `window`. When the lookup fails, or gives
// an empty area, the desktop window's rectangle stands in: clamping into an
// empty area would put the window at the screen's corner.
RECT WorkAreaOf(HWND window)
{
    MONITORINFO info{};
    // The system rejects the structure unless its size is filled in first.
    info.cbSize = sizeof(info);
    const HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor != nullptr && g_monitorInfo(monitor, &info) && !::IsRectEmpty(&info.rcWork))
        return info.rcWork;
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    return desktop;
}
}  // namespace

// Replaces the monitor lookup used by CenterWindow and returns the former one, so a caller can put
// it back. Null restores the system function. The setting is shared by the whole process.
FwMonitorInfoFn FwSetMonitorInfoFunction(FwMonitorInfoFn lookup)
{
    const FwMonitorInfoFn previous = g_monitorInfo;
    g_monitorInfo = lookup != nullptr ? lookup : &::GetMonitorInfoW;
    return previous;
}

// Works with two rectangles: `centre` is what the window is centred on, `area` is what it must
// stay inside. For a child both are the parent's client area, in the parent's coordinates as
// SetWindowPos expects. For a top-level window `area` is a monitor's work area in screen
// coordinates.
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (m_hWnd == nullptr)
        return;
    RECT area{};
    HWND over = FwHwndOf(alternateOwner);
    if (over == nullptr)
        over = (GetStyle() & WS_CHILD) != 0 ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if ((GetStyle() & WS_CHILD) != 0)
        ::GetClientRect(::GetParent(m_hWnd), &area);
    else
        area = WorkAreaOf(over != nullptr ? over : m_hWnd);
    RECT centre = area;
    // A hidden or minimised owner has no useful place on the screen, so the window is then centred
    // in the work area.
    if (over != nullptr && (GetStyle() & WS_CHILD) == 0 && ::IsWindowVisible(over) && !::IsIconic(over))
        ::GetWindowRect(over, &centre);
    // Only the size is taken from this rectangle, so screen coordinates do for a child too.
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // With a centre from 100 to 500 and a width of 200, x is (100 + 500 - 200) / 2 = 200, which
    // leaves 100 on either side.
    int x = (centre.left + centre.right - width) / 2;
    int y = (centre.top + centre.bottom - height) / 2;
    // The right and bottom edges are fitted first, the left and top last, so a window too large
    // for the area keeps its top left corner in view. In an area from 0 to 800 a width of 1000
    // gives x = -100, then -200, and finally 0.
    if (x + width > area.right)
        x = area.right - width;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (m_hWnd == nullptr)
        return FALSE;
    // The system checks this length, so it is set here and callers need not fill it in.
    placement->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (m_hWnd == nullptr)
        return FALSE;
    // The caller's structure is const, so the length is set in a copy.
    WINDOWPLACEMENT copy = *placement;
    copy.length = sizeof(WINDOWPLACEMENT);
    return ::SetWindowPlacement(m_hWnd, &copy);
}

int CWnd::SetWindowRgn(HRGN region, BOOL redraw)
{
    // Once the call succeeds the system owns the region; the caller must not use or delete the
    // handle afterwards.
    return m_hWnd != nullptr ? ::SetWindowRgn(m_hWnd, region, redraw) : 0;
}

int CWnd::GetWindowRgn(HRGN region) const
{
    // The system copies the window's region into the one passed in, so the caller supplies an
    // existing region and keeps it.
    return m_hWnd != nullptr ? ::GetWindowRgn(m_hWnd, region) : ERROR;
}

void CWnd::BringWindowToTop()
{
    if (m_hWnd != nullptr)
        ::BringWindowToTop(m_hWnd);
}

// Lays out the child bars: each gets WM_SIZEPARENT with the same layout structure, and the
// rectangle left at the end goes to the idLeftOver window. With reposQuery that rectangle is only
// reported through rectParam; with reposExtra rectParam is input.
void CWnd::RepositionBars(UINT idFirst, UINT idLast, UINT idLeftOver, UINT flags, LPRECT rectParam, LPCRECT rectClient,
                          BOOL stretch)
{
    if (m_hWnd == nullptr)
        return;
    const bool query = (flags & reposQuery) != 0;
    FwSizeParentParams layout{};
    layout.bStretch = stretch;
    // A query opens no deferral, so the bars receive a null hDWP. The 8 is only a starting size;
    // the system enlarges the structure as needed.
    layout.hDWP = query ? nullptr : ::BeginDeferWindowPos(8);
    if (rectClient != nullptr)
        layout.rect = *rectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    // The bars are asked one after another in Z order and share `layout`, so changing the Z order
    // can change the arrangement.
    for (HWND child = ::GetTopWindow(m_hWnd); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        // The left-over window is passed over even when its id lies in the range, because it gets
        // its place only after the bars. Children without a permanent object are not asked.
        if (id >= idFirst && id <= idLast && id != idLeftOver && FromHandlePermanent(child) != nullptr)
            ::SendMessageW(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (query) {
        if (rectParam != nullptr)
            *rectParam = layout.rect;
        return;
    }
    // Here rectParam holds four margins, not a rectangle. A remaining area of {0, 0, 400, 300}
    // with margins {2, 2, 2, 2} becomes {2, 2, 398, 298}.
    if ((flags & reposExtra) != 0 && rectParam != nullptr) {
        layout.rect.left += rectParam->left;
        layout.rect.top += rectParam->top;
        layout.rect.right -= rectParam->right;
        layout.rect.bottom -= rectParam->bottom;
    }
    const HWND leftOver = idLeftOver != 0 ? ::GetDlgItem(m_hWnd, static_cast<int>(idLeftOver)) : nullptr;
    if (leftOver != nullptr && layout.hDWP != nullptr) {
        const RECT& r = layout.rect;
        // The handle may change with each deferred move, or become null on failure, so the result
        // replaces it. Sizes are held at 0 or more in case the bars and margins took up more than
        // there was.
        layout.hDWP =
            ::DeferWindowPos(layout.hDWP, leftOver, nullptr, r.left, r.top, r.right - r.left > 0 ? r.right - r.left : 0,
                             r.bottom - r.top > 0 ? r.bottom - r.top : 0, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A failed deferral already gave its moves up.
    if (layout.hDWP != nullptr)
        ::EndDeferWindowPos(layout.hDWP);
}

// The result tells whether the window was visible before, not whether the call worked.
BOOL CWnd::ShowWindow(int command)
{
    return m_hWnd != nullptr && ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const
{
    return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsWindowEnabled() const
{
    return m_hWnd != nullptr && ::IsWindowEnabled(m_hWnd);
}
// Returns nonzero if the window was disabled before the call, which is the reverse of its former
// enabled state.
BOOL CWnd::EnableWindow(BOOL enable)
{
    return m_hWnd != nullptr && ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsIconic() const
{
    return m_hWnd != nullptr && ::IsIconic(m_hWnd);
}
BOOL CWnd::IsZoomed() const
{
    return m_hWnd != nullptr && ::IsZoomed(m_hWnd);
}
BOOL CWnd::IsWindow() const
{
    return m_hWnd != nullptr && ::IsWindow(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return m_hWnd != nullptr ? static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)) : 0;
}

DWORD CWnd::GetExStyle() const
{
    return m_hWnd != nullptr ? static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)) : 0;
}

namespace {
// Bits are removed before others are added, so a bit named in both ends up set: style 5 with
// remove 1 and add 2 gives 6. FALSE means that nothing changed or that there is no window.
BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    if (hWnd == nullptr)
        return FALSE;
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, index));
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(hWnd, index, static_cast<LONG_PTR>(changed));
    // Windows caches frame data, so a change to borders or caption shows only after SetWindowPos
    // with SWP_FRAMECHANGED, which the caller passes in swpFlags. The fixed flags keep size,
    // place, Z order and activation.
    if (swpFlags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

// While redraw is off, changes are not drawn. After turning it on again the caller should
// invalidate the window so they appear.
void CWnd::SetRedraw(BOOL redraw)
{
    if (m_hWnd != nullptr)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, redraw, 0);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    if (m_hWnd == nullptr)
        return nullptr;
    // The reply is the icon used before. The window does not take ownership, so the new icon must
    // live as long as it is in use and the caller frees what it created.
    return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const
{
    if (m_hWnd == nullptr)
        return nullptr;
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}

BOOL CWnd::SetForegroundWindow()
{
    return m_hWnd != nullptr && ::SetForegroundWindow(m_hWnd);
}
BOOL CWnd::FlashWindow(BOOL invert)
{
    return m_hWnd != nullptr && ::FlashWindow(m_hWnd, invert);
}

// ---------------------------------------------------------------------------
// CWnd: painting and text

// With no window these do nothing: a NULL handle would mean the whole desktop.
void CWnd::Invalidate(BOOL erase)
{
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::InvalidateRgn(CRgn* region, BOOL erase)
{
    // A null region means the whole client area.
    if (m_hWnd != nullptr)
        ::InvalidateRgn(m_hWnd, region != nullptr ? static_cast<HRGN>(region->m_hObject) : nullptr, erase);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    if (m_hWnd != nullptr)
        ::ValidateRect(m_hWnd, rect);
}

void CWnd::UpdateWindow()
{
    // Sends WM_PAINT straight to the window procedure if an update region is pending, so painting
    // is over when this returns.
    if (m_hWnd != nullptr)
        ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* region, UINT flags)
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::RedrawWindow(m_hWnd, rect, region != nullptr ? static_cast<HRGN>(region->m_hObject) : nullptr, flags);
}

BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase)
{
    // Within WM_PAINT this has to come before BeginPaint, which empties the update region.
    return m_hWnd != nullptr && ::GetUpdateRect(m_hWnd, rect, erase);
}

// Each DC obtained here or from GetWindowDC is to be given back with ReleaseDC on the same window
// and from the same thread.
CDC* CWnd::GetDC()
{
    return m_hWnd != nullptr ? CDC::FromHandle(::GetDC(m_hWnd)) : nullptr;
}
CDC* CWnd::GetWindowDC()
{
    return m_hWnd != nullptr ? CDC::FromHandle(::GetWindowDC(m_hWnd)) : nullptr;
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (m_hWnd == nullptr || dc == nullptr)
        return 0;
    return ::ReleaseDC(m_hWnd, dc->m_hDC);
}

void CWnd::SetWindowText(LPCWSTR text)
{
    if (m_hWnd != nullptr)
        ::SetWindowTextW(m_hWnd, text);
}

int CWnd::GetWindowText(LPWSTR buffer, int capacity) const
{
    // The buffer is terminated even without a window, so callers can read it without checking the
    // result.
    if (m_hWnd == nullptr) {
        if (buffer != nullptr && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return ::GetWindowTextW(m_hWnd, buffer, capacity);
}

void CWnd::GetWindowText(CString& text) const
{
    text.Empty();
    if (m_hWnd == nullptr)
        return;
    // The capacity counts the terminator: a title of 5 characters asks for 6. The reported length
    // may exceed what is then copied, so ReleaseBuffer comes after the copy to settle the real
    // length.
    const int length = ::GetWindowTextLengthW(m_hWnd);
    ::GetWindowTextW(m_hWnd, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const
{
    return m_hWnd != nullptr ? ::GetWindowTextLengthW(m_hWnd) : 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // The window does not own the font. It must outlive its use there; a null font selects the
    // system font.
    if (m_hWnd != nullptr)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->m_hObject : nullptr),
                       redraw);
}

CFont* CWnd::GetFont() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    // A null reply means that the window uses the system font, so there is no object to return.
    return font != nullptr ? CFont::FromHandle(font) : nullptr;
}

void CWnd::SetDlgItemText(int id, LPCWSTR text)
{
    if (m_hWnd != nullptr)
        ::SetDlgItemTextW(m_hWnd, id, text);
}

int CWnd::GetDlgItemText(int id, LPWSTR buffer, int capacity) const
{
    if (m_hWnd == nullptr) {
        if (buffer != nullptr && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return static_cast<int>(::GetDlgItemTextW(m_hWnd, id, buffer, capacity));
}

// Returns the number of characters copied. 0 stands for a missing control as well as for an empty
// one.
int CWnd::GetDlgItemText(int id, CString& text) const
{
    text.Empty();
    const HWND item = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (item == nullptr)
        return 0;
    const int length = ::GetWindowTextLengthW(item);
    ::GetWindowTextW(item, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    if (m_hWnd != nullptr)
        ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    if (m_hWnd == nullptr) {
        // A result of 0 can be a real value, so callers who must tell it from a failure pass
        // `translated`.
        if (translated != nullptr)
            *translated = FALSE;
        return 0;
    }
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    if (m_hWnd != nullptr)
        ::CheckDlgButton(m_hWnd, id, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return m_hWnd != nullptr ? ::IsDlgButtonChecked(m_hWnd, id) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    if (m_hWnd != nullptr)
        ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr ? ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------
// CWnd: input, messages, scrolling, menus

CWnd* CWnd::SetFocus()
{
    return m_hWnd != nullptr ? FromHandle(::SetFocus(m_hWnd)) : nullptr;
}
CWnd* CWnd::SetCapture()
{
    return m_hWnd != nullptr ? FromHandle(::SetCapture(m_hWnd)) : nullptr;
}
BOOL PASCAL CWnd::ReleaseCapture()
{
    return ::ReleaseCapture();
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    // Using an id again on the same window replaces the running timer; it does not add a second
    // one.
    return m_hWnd != nullptr ? ::SetTimer(m_hWnd, id, elapse, proc) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return m_hWnd != nullptr && ::KillTimer(m_hWnd, id);
}

void CWnd::DragAcceptFiles(BOOL accept)
{
    if (m_hWnd != nullptr)
        ::DragAcceptFiles(m_hWnd, accept);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd != nullptr && ::PostMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Waits for the result when the window belongs to the calling thread, and returns at once when
    // it belongs to another.
    return m_hWnd != nullptr && ::SendNotifyMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPermanent)
{
    if (m_hWnd == nullptr)
        return;
    for (HWND child = ::GetTopWindow(m_hWnd); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = FromHandlePermanent(child);
        // onlyPermanent decides who gets the message, not how far the walk goes: with `deep` set,
        // children of a window that was passed over are still reached. A window gets the message
        // before its own descendants.
        if (wnd != nullptr || !onlyPermanent)
            ::SendMessageW(child, message, wParam, lParam);
        if (deep && ::GetTopWindow(child) != nullptr) {
            // The recursion is a member function and needs an object, also for a window that has
            // no permanent one.
            CWnd* holder = FromHandle(child);
            holder->SendMessageToDescendants(message, wParam, lParam, deep, onlyPermanent);
        }
    }
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    // A null caption becomes the application's name, or an empty string when there is no
    // application or name. A CWnd without a window can still show the box; its null handle is
    // passed on.
    if (caption == nullptr) {
        CWinApp* app = FwGetApp();
        caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"";
    }
    return FwMessageBox(m_hWnd, text, caption, type);
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    return m_hWnd != nullptr ? ::SetScrollPos(m_hWnd, bar, pos, redraw) : 0;
}

int CWnd::GetScrollPos(int bar) const
{
    return m_hWnd != nullptr ? ::GetScrollPos(m_hWnd, bar) : 0;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw)
{
    if (m_hWnd != nullptr)
        ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const
{
    *minPos = 0;
    *maxPos = 0;
    // Both values were set to 0 beforehand, so callers read a range of 0 to 0 when there is no
    // window.
    if (m_hWnd != nullptr)
        ::GetScrollRange(m_hWnd, bar, minPos, maxPos);
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw)
{
    if (m_hWnd == nullptr)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    // The system call returns the scroll position, which may well be 0, so it is not used as a
    // sign of success. TRUE here means only that there was a window.
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const
{
    if (m_hWnd == nullptr)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    // Only the fields named in the mask are filled in; the caller's other fields keep their
    // contents.
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

// The highest position the bar can reach is the maximum less page size minus one. Range 0 to 99
// with page 10 gives 99 - 9 = 90; with page 0 it is 99. If the page exceeds the range, as with 0
// to 5 and page 10, the sum gives -4 and the minimum 0 is returned.
int CWnd::GetScrollLimit(int bar)
{
    SCROLLINFO info{};
    if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE))
        return 0;
    const int limit = info.nMax - (info.nPage > 0 ? static_cast<int>(info.nPage) - 1 : 0);
    return limit > info.nMin ? limit : info.nMin;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show)
{
    if (m_hWnd != nullptr)
        ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show);
}

BOOL CWnd::EnableScrollBar(int bar, UINT arrows)
{
    return m_hWnd != nullptr && ::EnableScrollBar(m_hWnd, static_cast<UINT>(bar), arrows);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect)
{
    if (m_hWnd != nullptr)
        ::ScrollWindow(m_hWnd, dx, dy, scrollRect, clipRect);
}

CMenu* CWnd::GetMenu() const
{
    return m_hWnd != nullptr ? CMenu::FromHandle(::GetMenu(m_hWnd)) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    // A null menu takes the current one off the window. The former menu is not destroyed, so
    // whoever made it has to free it.
    return m_hWnd != nullptr && ::SetMenu(m_hWnd, menu != nullptr ? menu->m_hMenu : nullptr);
}

void CWnd::DrawMenuBar()
{
    // Needed after changing items of a menu bar already on display, since Windows does not redraw
    // it by itself.
    if (m_hWnd != nullptr)
        ::DrawMenuBar(m_hWnd);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    // With `revert` FALSE the caller gets the window's own copy of the system menu to modify. With
    // TRUE the system restores the default menu and gives back a null handle.
    return m_hWnd != nullptr ? CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)) : nullptr;
}

// Goes through the direct children in Z order and lets `target` update the state of each by its
// control id. Nested children are not visited.
void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (m_hWnd == nullptr || target == nullptr)
        return;
    CCmdUI state;
    for (HWND child = ::GetTopWindow(m_hWnd); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        // Children with these ids are left alone; 0 is also what GetDlgCtrlID returns on failure.
        if (id == 0 || id == 0xFFFF)
            continue;
        // One state object serves every child, so both the window and the id are set anew before
        // each DoUpdate.
        state.m_pOther = FromHandle(child);
        state.m_nID = id;
        state.DoUpdate(target, disableIfNoHandler);
    }
}
