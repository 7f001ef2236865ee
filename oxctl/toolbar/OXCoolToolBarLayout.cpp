// COXCoolToolBar's layout (its sizes, wrapping and the framework's layout
// questions) and the bar's own drag into and out of dock bars.
#include "oxctl/toolbar/OXCoolToolBar.h"

#include <algorithm>

namespace {
// Both pointers stay null until OXSetCoolToolBarDocking is called, so each use tests them first.
// Without g_dockInto a drag can only float the bar, while a cancelled drag falls back on the
// frame's DockControlBar.
OXFindDockBarFn g_findDockBar = nullptr;
OXDockIntoFn g_dockInto = nullptr;
}  // namespace

void OXSetCoolToolBarDocking(OXFindDockBarFn find, OXDockIntoFn dock)
{
    g_findDockBar = find;
    g_dockInto = dock;
}

// ---- layout ----

OXToolBarMetrics COXCoolToolBar::GetMetrics() const
{
    OXToolBarMetrics m;
    m.button = m_sizeButton;
    // A bar without a window has no style to ask for, so it counts as not flat.
    m.flat = GetSafeHwnd() && (GetStyle() & TBSTYLE_FLAT) != 0;
    m.comCtlVersion = m_dwComCtlVersion;
    m.arrowWidth = m_nArrowWidth;
    m.dropDownArrows = IsDropDownArrows();
    m.indent = m_nIndent;
    HWND hwnd = GetSafeHwnd();
    // The callback asks the control for the item's real width and falls back on the standard
    // button width when there is no window or the message fails. It holds this, so the metrics
    // must not outlive the bar.
    m.autosizeWidth = [hwnd, this](int index) {
        RECT r = {};
        if (hwnd && ::SendMessageW(hwnd, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
            return static_cast<int>(r.right - r.left);
        return static_cast<int>(m_sizeButton.cx);
    };
    return m;
}

CSize COXCoolToolBar::CalcSize(TBBUTTON* buttons, int count)
{
    return OXToolBarCalcSize(GetMetrics(), buttons, count);
}

int COXCoolToolBar::WrapToolBar(TBBUTTON* buttons, int count, int width)
{
    return OXToolBarWrap(GetMetrics(), buttons, count, width);
}

void COXCoolToolBar::SizeToolBar(TBBUTTON* buttons, int count, int length, BOOL vertical)
{
    OXToolBarSize(GetMetrics(), buttons, count, length, vertical);
}

void COXCoolToolBar::CalcInsideRectEx(CRect& rect, BOOL horizontal)
{
    CalcInsideRect(rect, horizontal);
    TrimIconAndExtraBorders(rect, horizontal);
}

// Takes the icon's space off the leading edge, left for a horizontal bar and top for a vertical
// one, and then the extra borders off all four sides. CalcLayout measures with it, so the room for
// the icon is part of every size it returns.
void COXCoolToolBar::TrimIconAndExtraBorders(CRect& rect, BOOL horizontal)
{
    if (m_hIcon) {
        if (horizontal)
            rect.left += ::GetSystemMetrics(SM_CXSMICON) + 2;
        else
            rect.top += ::GetSystemMetrics(SM_CYSMICON) + 2;
    }
    CRect extra(0, 0, 0, 0);
    GetExtraBorders(&extra, horizontal ? 2 : 0);
    rect.left += extra.left;
    rect.top += extra.top;
    rect.right -= extra.right;
    rect.bottom -= extra.bottom;
}

// A length of -1 tells CalcLayout that no length was asked for.
CSize COXCoolToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    DWORD mode = stretch ? LM_STRETCH : 0;
    if (horizontal)
        mode |= LM_HORZ;
    return CalcLayout(mode, -1);
}

CSize COXCoolToolBar::CalcDynamicLayout(int length, DWORD mode)
{
    // A plain question about a docked bar is answered as a fixed layout, which keeps only the
    // stretch and direction bits: LM_STRETCH | LM_HORZDOCK goes on as LM_STRETCH | LM_HORZ.
    // Questions with LM_MRUWIDTH, LM_COMMIT or a real length keep their whole mode.
    if (length == -1 && !(mode & (LM_MRUWIDTH | LM_COMMIT)) && (mode & (LM_HORZDOCK | LM_VERTDOCK)))
        return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZDOCK) != 0);
    return CalcLayout(mode, length);
}

// Sizes and wraps a copy of the buttons and adds the borders to the result. Only LM_COMMIT writes
// the copy back to the control and updates m_nMRUWidth, so a call without it can measure any mode
// and leave the buttons alone.
CSize COXCoolToolBar::CalcLayout(DWORD mode, int length)
{
    CSize size(0, 0);
    const int count = GetSafeHwnd() ? GetCount() : 0;
    if (count > 0) {
        std::vector<TBBUTTON> buttons(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            GetButton(i, &buttons[static_cast<size_t>(i)]);
        TBBUTTON* data = buttons.data();
        // A hosted window not shown in this orientation is laid out as the
        // image button that stands in for it.
        const int orientation = (mode & LM_HORZDOCK) ? 2 : ((mode & LM_VERTDOCK) ? 1 : 4);
        std::map<int, TBBUTTON> aside;
        for (const auto& entry : m_customButtons) {
            const int i = entry.first;
            // A value of 7 has all three orientation bits and is shown everywhere. With flags 2
            // and LM_VERTDOCK, 2 & 1 is 0, so the entry goes on to be laid out as an image button.
            // The test against count keeps an index past the last button out of the vector.
            if (i >= count || entry.second.m_nFlags == 7 || (entry.second.m_nFlags & orientation))
                continue;
            // The real entry is kept because the two changes below overwrite its separator style
            // and its iBitmap, which for a separator is the width in pixels.
            aside[i] = buttons[static_cast<size_t>(i)];
            buttons[static_cast<size_t>(i)].fsStyle &= static_cast<BYTE>(~TBSTYLE_SEP);
            buttons[static_cast<size_t>(i)].iBitmap = entry.second.m_nImageIndex;
        }
        // A bar of fixed size skips this whole step and is measured with the wraps its buttons
        // already have.
        if (!(m_dwStyle & CBRS_SIZE_FIXED)) {
            if (!(m_dwStyle & CBRS_SIZE_DYNAMIC)) {
                // A width of 32767 leaves room for a single row, and 0 leaves no width, which is
                // what a vertical bar asks for.
                SizeToolBar(data, count, (mode & LM_HORZ) ? 32767 : 0);
            } else if (mode & LM_MRUWIDTH) {
                SizeToolBar(data, count, m_nMRUWidth);
            } else if (mode & LM_HORZDOCK) {
                SizeToolBar(data, count, 32767);
            } else if (mode & LM_VERTDOCK) {
                SizeToolBar(data, count, 0);
            } else if (length != -1) {
                // Trimming an empty rectangle gives a negative extent equal to the borders. With
                // 10 pixels of borders the width is -10 and the margin 10, so a length of 200
                // leaves 190 for the buttons.
                CRect inside(0, 0, 0, 0);
                CalcInsideRectEx(inside, (mode & LM_HORZ) != 0);
                const BOOL vertical = (mode & LM_LENGTHY) != 0;
                const int margin = vertical ? -inside.Height() : -inside.Width();
                SizeToolBar(data, count, length - margin, vertical);
            } else if (m_dwStyle & CBRS_FLOATING) {
                SizeToolBar(data, count, m_nMRUWidth);
            } else {
                SizeToolBar(data, count, (mode & LM_HORZ) ? 32767 : 0);
            }
        }
        size = CalcSize(data, count);
        if (mode & LM_COMMIT) {
            // The width is remembered only for a floating dynamic bar, so docking does not
            // overwrite the width that LM_MRUWIDTH brings back.
            if ((m_dwStyle & CBRS_FLOATING) && (m_dwStyle & CBRS_SIZE_DYNAMIC))
                m_nMRUWidth = size.cx;
            for (auto& entry : aside) {
                TBBUTTON& laid = buttons[static_cast<size_t>(entry.first)];
                entry.second.fsState =
                    static_cast<BYTE>((entry.second.fsState & ~TBSTATE_WRAP) | (laid.fsState & TBSTATE_WRAP));
                laid = entry.second;
            }
            for (int i = 0; i < count; ++i)
                SetButton(i, &buttons[static_cast<size_t>(i)]);
            // The windows are placed after the buttons are set, as new wraps move the places they
            // belong to.
            PlaceCustomButtons();
        }
    } else {
        // An empty bar still gets a size to be seen and grabbed by: a whole button when floating,
        // half a one along its length when not. For a 24 by 22 button that is 12 by 22
        // horizontally and 24 by 11 vertically.
        const DWORD packed = GetSafeHwnd() ? static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE)) : 0;
        const int cx = LOWORD(packed);
        const int cy = HIWORD(packed);
        const bool floating = IsFloating();
        if (floating)
            size = CSize(cx, cy);
        else if (mode & LM_HORZ)
            size = CSize(cx / 2, cy);
        else
            size = CSize(cx, cy / 2);
    }
    // The same negative extents as above turn the buttons' size into the window's size.
    CRect inside(0, 0, 0, 0);
    CalcInsideRectEx(inside, (mode & LM_HORZ) != 0);
    size.cx += -inside.Width();
    size.cy += -inside.Height();
    // The base class answers with a very large extent in the stretched direction, so taking the
    // larger value makes a stretched bar fill its row.
    const CSize least = CControlBar::CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
    size.cx = std::max(size.cx, least.cx);
    size.cy = std::max(size.cy, least.cy);
    return size;
}

// ---- the bar's own drag ----

void COXCoolToolBar::CommitPlacedLayout(const WINDOWPOS* pos)
{
    // The dock bars and floating frames size a bar without asking it to
    // commit its rows, so a bar moved from a top to a side dock bar would
    // keep its buttons in one row: they are wrapped here for the place the
    // bar is in, whenever it is sized or its orientation changes.
    if (CControlBar::m_pDockBar == nullptr || m_bCommittingLayout || GetCount() == 0)
        return;
    DWORD mode;
    if (IsFloating())
        mode = LM_HORZ | LM_MRUWIDTH;
    else if (m_dwStyle & CBRS_ORIENT_HORZ)
        mode = LM_HORZ | LM_HORZDOCK;
    else
        mode = LM_VERTDOCK;
    // A move that neither sizes the bar nor changes its mode has nothing to wrap again. A null pos
    // skips this test and commits.
    if (pos && (pos->flags & SWP_NOSIZE) && mode == m_dwCommittedMode)
        return;
    // The mode is recorded and the flag raised before the buttons are written, so a call that
    // comes back here during CalcLayout returns at the top instead of recursing.
    m_dwCommittedMode = mode;
    m_bCommittingLayout = TRUE;
    CalcLayout(mode | LM_COMMIT, -1);
    m_bCommittingLayout = FALSE;
}

// Keeps the grab point relative to the window's corner, not the client area's. The window's left
// edge lies at or below 0 in client coordinates: with left at -5, an x of 20 becomes an offset of
// 25.
void COXCoolToolBar::SetDragOffset(int x, int y)
{
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    m_ptDragOffset = CPoint(x - window.left, y - window.top);
}

// Records where the bar is, how it is docked and its style, all before anything moves, as
// EndBarDrag needs them to undo the drag.
void COXCoolToolBar::BeginBarDrag(CPoint client)
{
    SetDragOffset(client.x, client.y);
    m_pDragStartDock = CControlBar::m_pDockBar;
    GetWindowRect(&m_rectDragStart);
    m_bDragStartFloating = IsFloating();
    m_dwDragStartStyle = GetBarStyle();
    m_ptDragStartFloat = m_rectDragStart.TopLeft();
    // For a floating bar the frame around it is what gets moved, so the frame's corner replaces
    // the bar's own.
    if (m_bDragStartFloating) {
        if (CWnd* frame = GetParentFrame()) {
            CRect r;
            frame->GetWindowRect(&r);
            m_ptDragStartFloat = r.TopLeft();
        }
    }
    m_bDraggingBar = TRUE;
    // Escape comes to the window with the keyboard.
    m_hwndFocusBeforeDrag = ::SetFocus(m_hWnd);
    SetCapture();
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
}

// Ends the drag where the bar is, or with cancel puts it back as BeginBarDrag found it. A second
// call does nothing.
void COXCoolToolBar::EndBarDrag(BOOL cancel)
{
    if (!m_bDraggingBar)
        return;
    // Cleared before the capture goes, because ReleaseCapture notifies the window at once and a
    // nested call must find the drag already over.
    m_bDraggingBar = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (cancel) {
        CFrameWnd* site = GetDockingFrame();
        // A bar that began afloat is floated again only if it was docked or changed its dock bar
        // meanwhile. Otherwise moving its frame back is enough.
        if (m_bDragStartFloating) {
            if (site && (!IsFloating() || CControlBar::m_pDockBar != m_pDragStartDock))
                site->FloatControlBar(this, m_ptDragStartFloat, CBRS_ALIGN_TOP);
            else if (CWnd* frame = GetParentFrame())
                frame->SetWindowPos(nullptr, m_ptDragStartFloat.x, m_ptDragStartFloat.y, 0, 0,
                                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (m_pDragStartDock && ::IsWindow(m_pDragStartDock->m_hWnd)) {
            CRect now;
            GetWindowRect(&now);
            // A bar that is still in its first dock bar at the same rectangle is not docked again.
            if (CControlBar::m_pDockBar != m_pDragStartDock || now != m_rectDragStart) {
                if (g_dockInto)
                    g_dockInto(m_pDragStartDock, this, &m_rectDragStart);
                else if (site)
                    site->DockControlBar(this, m_pDragStartDock, &m_rectDragStart);
            }
            // Docking may have added borders; the bar is as it was.
            if (CControlBar::m_pDockBar == m_pDragStartDock && GetBarStyle() != m_dwDragStartStyle)
                SetBarStyle(m_dwDragStartStyle);
        }
        if (site)
            site->RecalcLayout();
    }
    // Focus goes back only if this bar still holds it, so a window that took it during the drag
    // keeps it.
    if (m_hwndFocusBeforeDrag && ::IsWindow(m_hwndFocusBeforeDrag) && ::GetFocus() == m_hWnd)
        ::SetFocus(m_hwndFocusBeforeDrag);
    m_hwndFocusBeforeDrag = nullptr;
}

void COXCoolToolBar::BarDragMove(UINT flags, CPoint screen)
{
    // A move without the left button means the release was not seen, so the drag ends here as a
    // drop.
    if (!(flags & MK_LBUTTON)) {
        EndBarDrag(FALSE);
        return;
    }
    CRect moved;
    GetWindowRect(&moved);
    // The window's new corner is the pointer less the grab offset: a pointer at (300, 200) with an
    // offset of (25, 8) gives (275, 192).
    const CPoint at = screen - m_ptDragOffset;
    moved.OffsetRect(at - moved.TopLeft());
    // Pending paints are let through before each step. Code run by them can end the drag or
    // destroy the window, so both are tested again before the bar is moved.
    CFrameWnd* main = DYNAMIC_DOWNCAST(CFrameWnd, FwGetMainWnd());
    // The paint pump is bounded; a quit arriving in it is posted again.
    if (main == nullptr || !FwPumpPaintMessages() || !m_bDraggingBar || !GetSafeHwnd()) {
        EndBarDrag(FALSE);
        return;
    }
    m_bMovingBar = TRUE;
    CDockBar* target = nullptr;
    if (m_pDockContext && g_findDockBar)
        target = g_findDockBar(screen.x, screen.y, this);
    // Holding Ctrl keeps the bar afloat even over a dock bar.
    if (m_pDockContext == nullptr)
        main->FloatControlBar(this, screen, CBRS_ALIGN_TOP);
    else if (target && !(flags & MK_CONTROL) && g_dockInto)
        g_dockInto(target, this, &moved);
    else
        main->FloatControlBar(this, at, CBRS_ALIGN_TOP);
    m_bMovingBar = FALSE;
    // Floating and docking re-parent the bar: keep the mouse.
    if (m_bDraggingBar && GetSafeHwnd() && ::GetCapture() != m_hWnd)
        SetCapture();
}
