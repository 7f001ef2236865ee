// Dock bars and the dock context: rows of docked bars, and the drag, resize
// and toggle of a bar between its dock bars and floating frames.
#include "framework/bars.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------------------
// Loop helpers

int FwGetLoopMessage(MSG& msg, DWORD idleLimit)
{
    // Returns 1 with a message in msg, 0 when WM_QUIT arrived, and -1 when idleLimit milliseconds
    // passed without a message.
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The program's loop must still see it.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return 0;
            }
            return 1;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. Each wait below lasts at most 250 ms before the time is checked again.
        const DWORD waited = ::GetTickCount() - start;
        if (waited >= idleLimit)
            return -1;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, std::min<DWORD>(idleLimit - waited, 250), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    }
}

BOOL FwPumpPaintMessages()
{
    MSG msg;
    // Bounded: a window that keeps invalidating itself cannot hold us here.
    for (int i = 0; i < 1000; ++i) {
        // Quit is looked for before each paint and posted again for the outer loop. FALSE tells
        // StartDrag and StartResize not to begin.
        if (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return FALSE;
        }
        // Taking WM_PAINT from the queue does not validate the window; only dispatching it to a
        // handler that paints does, so the same message returns until then.
        if (!::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            break;
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// CDockBar

IMPLEMENT_DYNCREATE(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, &CDockBar::OnSizeParent)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL floating) : m_bFloating(floating)
{
    // m_arrBars holds the rows as one flat list in which null ends a row. Entry 0 is a null that
    // stays, so loops over bars start at 1. With two rows the list reads: null, A, B, null, C,
    // null. A small integer in place of a pointer is the control id of a bar that left its place.
    m_arrBars.Add(nullptr);
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

CDockBar::~CDockBar()
{
    // Bars still docked here forget this dock bar.
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = GetDockedControlBar(static_cast<int>(i)))
            if (bar->m_pDockBar == this)
                bar->m_pDockBar = nullptr;
    m_arrBars.RemoveAll();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The CBRS bits are kept in m_dwStyle and the rest goes to the window. The window starts with
    // no size; layout gives it one.
    m_dwStyle = (style & CBRS_ALL) | (m_bFloating ? CBRS_FLOATING : 0);
    const LPCWSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return CWnd::Create(cls, nullptr, (style & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, 0), parent, id);
}

// Returns null for a row end, a placeholder or an index out of range, so callers can walk the raw
// entries and skip whatever is not a bar.
CControlBar* CDockBar::GetDockedControlBar(int i) const
{
    if (i < 0 || i >= m_arrBars.GetSize())
        return nullptr;
    void* entry = m_arrBars[i];
    // A placeholder is an id and not an address, so it must be ruled out before the cast.
    if (entry == nullptr || IsPlaceHolder(entry))
        return nullptr;
    return static_cast<CControlBar*>(entry);
}

int CDockBar::GetDockedCount() const
{
    int count = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (GetDockedControlBar(static_cast<int>(i)) != nullptr)
            ++count;
    return count;
}

int CDockBar::GetDockedVisibleCount() const
{
    int count = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = GetDockedControlBar(static_cast<int>(i)))
            if (bar->IsVisible())
                ++count;
    return count;
}

int CDockBar::FindBar(CControlBar* bar, int excludePos) const
{
    if (bar == nullptr)
        return -1;
    // While DockControlBar moves a bar within this dock bar, the bar is listed twice; excludePos
    // hides the new entry so that the old one is found. -1 excludes nothing.
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (i != excludePos && m_arrBars[i] == bar)
            return static_cast<int>(i);
    return -1;
}

namespace {
// The placeholder a bar leaves: its control id.
void* PlaceHolderOf(CControlBar* bar)
{
    const UINT id = bar->m_hWnd != nullptr ? static_cast<UINT>(bar->GetDlgCtrlID()) : 0;
    // Only ids from 1 to 0xFFFF qualify. Zero would read as a row end, and Windows places no
    // object at addresses below 64K, so an id cannot be mistaken for a bar pointer. Null means the
    // bar can leave no placeholder.
    return id != 0 && id < 0x10000 ? reinterpret_cast<void*>(static_cast<UINT_PTR>(id)) : nullptr;
}
}  // namespace

void CDockBar::RemovePlaceHolder(CControlBar* bar)
{
    void* holder = PlaceHolderOf(bar);
    if (holder == nullptr)
        return;
    // Walks backwards so that removals do not shift entries still to be visited, and stops above 0
    // to keep the leading null. For a row holding only the placeholder, null, id, null first
    // becomes null, null and then a single null.
    for (INT_PTR i = m_arrBars.GetSize() - 1; i > 0; --i)
        if (m_arrBars[i] == holder) {
            m_arrBars.RemoveAt(i);
            // Two row ends in a row: the row is gone.
            if (m_arrBars[i - 1] == nullptr && i < m_arrBars.GetSize() && m_arrBars[i] == nullptr)
                m_arrBars.RemoveAt(i);
        }
}

BOOL CDockBar::RemoveControlBar(CControlBar* bar, int excludePos, int addPlaceHolder)
{
    const int pos = FindBar(bar, excludePos);
    // -1 means not found, and entry 0 is the leading row end, so neither can be removed.
    if (pos <= 0)
        return FALSE;
    // Without a usable id there is no placeholder, and the entry is removed even if one was asked
    // for.
    void* holder = addPlaceHolder != 0 ? PlaceHolderOf(bar) : nullptr;
    if (holder != nullptr) {
        m_arrBars[pos] = holder;
    } else {
        m_arrBars.RemoveAt(pos);
        // A row left empty goes with its end.
        if (m_arrBars[pos - 1] == nullptr && pos < m_arrBars.GetSize() && m_arrBars[pos] == nullptr)
            m_arrBars.RemoveAt(pos);
    }
    // With excludePos given, the bar has another entry in this dock bar and still belongs here.
    if (bar->m_pDockBar == this && excludePos < 0)
        bar->m_pDockBar = nullptr;
    if (m_bFloating)
        FwCheckEmptyFloating();
    else if (CFrameWnd* site = m_pDockSite != nullptr ? m_pDockSite : GetDockingFrame())
        site->DelayRecalcLayout();
    return TRUE;
}

void CDockBar::FwCheckEmptyFloating()
{
    // Placeholders do not count as docked, so a frame left with nothing but placeholders is empty
    // too.
    if (m_hWnd == nullptr || GetDockedCount() != 0)
        return;
    // Not at once: the frame may be running the handler that got here.
    CWnd* frame = GetParent();
    if (frame != nullptr) {
        frame->ShowWindow(SW_HIDE);
        frame->PostMessage(WM_FW_FLOATEMPTY);
    }
}

// Puts the bar into the list at a screen point and returns its index, which DockControlBar later
// passes as excludePos. It changes only the list; the caller moves the window.
int CDockBar::Insert(CControlBar* bar, CRect, CPoint point)
{
    const BOOL horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CPoint client = point;
    ScreenToClient(&client);
    // "Across" runs over the rows and "along" runs inside a row, so one walk serves horizontal and
    // vertical dock bars.
    const int across = horizontal ? client.y : client.x;
    const int along = horizontal ? client.x : client.y;
    // Walk the rows; each row's span across comes from its visible bars.
    INT_PTR rowStart = 1;
    for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i) {
        if (m_arrBars[i] != nullptr)
            continue;
        // The row [rowStart, i).
        int low = INT_MAX, high = INT_MIN;
        for (INT_PTR j = rowStart; j < i; ++j) {
            CControlBar* other = GetDockedControlBar(static_cast<int>(j));
            // The bar being moved is left out, so its old position does not decide which row it
            // falls into. A row with no other visible bar keeps low at INT_MAX and is passed over.
            if (other == nullptr || other == bar || !other->IsVisible())
                continue;
            CRect r;
            other->GetWindowRect(&r);
            ScreenToClient(&r);
            low = std::min<int>(low, horizontal ? r.top : r.left);
            high = std::max<int>(high, horizontal ? r.bottom : r.right);
        }
        if (low != INT_MAX) {
            if (across < low) {
                // Before this row: a new row.
                m_arrBars.InsertAt(rowStart, nullptr);
                // Both inserts use the same index, so the bar lands in front of its own row end:
                // null, A, null becomes null, null, A, null and then null, bar, null, A, null.
                m_arrBars.InsertAt(rowStart, bar);
                return static_cast<int>(rowStart);
            }
            // The lower edge belongs to the row and the upper one does not: for a row from 0 to
            // 26, a point at 26 goes on to the next row.
            if (across < high) {
                // In this row, before the first bar that starts after the point.
                INT_PTR at = i;
                // If no bar starts after the point, the position stays at the row's end and the
                // bar becomes the last in the row.
                for (INT_PTR j = rowStart; j < i; ++j) {
                    CControlBar* other = GetDockedControlBar(static_cast<int>(j));
                    if (other == nullptr || other == bar || !other->IsVisible())
                        continue;
                    CRect r;
                    other->GetWindowRect(&r);
                    ScreenToClient(&r);
                    if ((horizontal ? r.left : r.top) > along) {
                        at = j;
                        break;
                    }
                }
                m_arrBars.InsertAt(at, bar);
                return static_cast<int>(at);
            }
        }
        rowStart = i + 1;
    }
    // After every row: a new last row.
    m_arrBars.Add(bar);
    m_arrBars.Add(nullptr);
    // The bar sits just before the row end added last: with 5 entries in the list, its index is 3.
    return static_cast<int>(m_arrBars.GetSize() - 2);
}

// Moves a bar here from wherever it is. rect is in screen coordinates and picks the row and place;
// null adds a new last row. The new entry is made before the old one is removed, so a move inside
// the same dock bar briefly has two.
void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect)
{
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    CDockBar* old = bar->m_pDockBar;
    CRect barRect;
    bar->GetWindowRect(&barRect);
    // The bar is already here and would not move, so the list is left alone.
    if (old == this && (rect == nullptr || CRect(*rect) == barRect))
        return;

    // The bar takes this dock bar's side and floating state.
    DWORD style = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY);
    if (m_bFloating) {
        style |= CBRS_FLOATING;
        // The floating dock bar takes its sizing behaviour from the bar, and from the bar's
        // docking style whether several bars may share the frame.
        m_dwStyle = (m_dwStyle & ~(CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC | CBRS_FLOAT_MULTI)) |
                    (bar->m_dwStyle & (CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC)) | (bar->m_dwDockStyle & CBRS_FLOAT_MULTI);
        if ((m_dwStyle & CBRS_FLOAT_MULTI) == 0) {
            CString title;
            bar->GetWindowText(title);
            SetWindowText(title);
        }
    }

    int pos;
    // Reads the bar's own visible bit, which stays set even when a parent is hidden, so the bar is
    // shown again afterwards exactly when it was meant to be visible.
    const bool wasVisible = (bar->GetStyle() & WS_VISIBLE) != 0;
    if (old != this && wasVisible)
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (rect != nullptr) {
        CRect target(*rect);
        // Insert expects a screen point, so the rectangle is converted to client coordinates only
        // after this call.
        pos = Insert(bar, target, target.TopLeft());
        ScreenToClient(&target);
        bar->SetParent(this);
        bar->SetWindowPos(nullptr, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        m_arrBars.Add(bar);
        m_arrBars.Add(nullptr);
        pos = static_cast<int>(m_arrBars.GetSize() - 2);
        bar->SetParent(this);
        bar->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Out of the old place: here, excluding the new entry; elsewhere, with a
    // placeholder when the bar leaves a fixed side for a floating frame.
    if (old == this)
        RemoveControlBar(bar, pos, 0);
    else if (old != nullptr)
        old->RemoveControlBar(bar, -1, m_bFloating && !old->m_bFloating);
    // Replaces the null that the old dock bar's RemoveControlBar left here.
    bar->m_pDockBar = this;
    // The bar has a real entry again, so a placeholder kept from an earlier stay in this dock bar
    // would only hold an unused place.
    if (old != this)
        RemovePlaceHolder(bar);
    bar->SetBarStyle(style);

    if (old != this && wasVisible)
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (CFrameWnd* site = bar->GetDockingFrame())
        site->DelayRecalcLayout();
}

// Returns a floating bar to the place it left. RemoveControlBar stored the bar's id there; if no
// such entry exists, this is an ordinary DockControlBar.
void CDockBar::ReDockControlBar(CControlBar* bar, LPCRECT rect)
{
    void* holder = PlaceHolderOf(bar);
    INT_PTR at = -1;
    for (INT_PTR i = 1; holder != nullptr && i < m_arrBars.GetSize(); ++i)
        if (m_arrBars[i] == holder) {
            at = i;
            break;
        }
    if (at < 0) {
        DockControlBar(bar, rect);
        return;
    }
    // Back at its placeholder, in the same row and place.
    CDockBar* old = bar->m_pDockBar;
    const bool wasVisible = (bar->GetStyle() & WS_VISIBLE) != 0;
    if (wasVisible)
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // Overwriting the placeholder keeps the row and the order of its neighbours; no row end has to
    // be added.
    m_arrBars[at] = bar;
    bar->SetParent(this);
    if (rect != nullptr) {
        CRect target(*rect);
        ScreenToClient(&target);
        bar->SetWindowPos(nullptr, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (old != nullptr && old != this)
        old->RemoveControlBar(bar);
    bar->m_pDockBar = this;
    bar->SetBarStyle((bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY));
    if (wasVisible)
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (CFrameWnd* site = bar->GetDockingFrame())
        site->DelayRecalcLayout();
}

void CDockBar::ShowAll(BOOL show)
{
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = GetDockedControlBar(static_cast<int>(i)))
            if (CFrameWnd* site = bar->GetDockingFrame())
                site->ShowControlBar(bar, show, FALSE);
}

// Lays out the rows and returns the size they need. Bars are moved on the way unless
// m_bLayoutQuery is set, in which case only the size is worked out.
CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    // A floating dock bar lays its rows out horizontally or vertically by
    // its own side; a docked one by the frame's question.
    const BOOL horz = m_bFloating ? (m_dwStyle & CBRS_ORIENT_HORZ) != 0 : horizontal;
    // m_rectLayout is the rectangle that OnSizeParent last received. A room of 0 switches off the
    // clamping below.
    const int room = horz ? m_rectLayout.Width() : m_rectLayout.Height();
    int rowTop = 0;   // across the rows
    int longest = 0;  // along the rows
    INT_PTR rowStart = 1;
    for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i) {
        if (m_arrBars[i] != nullptr)
            continue;
        int along = 0, breadth = 0;
        for (INT_PTR j = rowStart; j < i; ++j) {
            CControlBar* bar = GetDockedControlBar(static_cast<int>(j));
            if (bar == nullptr || !bar->IsVisible())
                continue;
            CSize size;
            if ((bar->m_dwStyle & CBRS_SIZE_DYNAMIC) != 0)
                size = bar->CalcDynamicLayout(-1, m_bFloating ? (horz ? LM_HORZ | LM_MRUWIDTH : LM_MRUWIDTH)
                                                              : (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK));
            else
                size = bar->CalcFixedLayout(FALSE, horz);
            // A negative size from a bar would pull the following bars and rows back over it.
            size.cx = std::max<int>(size.cx, 0);
            size.cy = std::max<int>(size.cy, 0);
            const int length = horz ? size.cx : size.cy;
            // A bar keeps its place along the row unless an earlier one
            // pushes it, and stays inside the room while it can.
            CRect r;
            bar->GetWindowRect(&r);
            ScreenToClient(&r);
            int start = horz ? r.left : r.top;
            // With room 300 and a bar of length 100 at 250, the start becomes 200. If an earlier
            // bar ends at 220, the next line moves it on to 220: not overlapping takes precedence
            // over staying inside the room.
            if (!m_bFloating && room > 0 && start + length > room)
                start = room - length;
            start = std::max<int>(start, along);
            // Floating bars are packed without gaps, whatever their present position.
            if (m_bFloating)
                start = along;
            const CRect place = horz ? CRect(start, rowTop, start + size.cx, rowTop + size.cy)
                                     : CRect(rowTop, start, rowTop + size.cx, start + size.cy);
            // A bar already in place is not moved, which spares needless window messages and
            // repainting.
            if (!m_bLayoutQuery && place != r)
                bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
            along = start + length;
            breadth = std::max<int>(breadth, horz ? size.cy : size.cx);
        }
        longest = std::max(longest, along);
        // A row whose bars are all hidden has breadth 0 and takes no space, but its entries stay
        // in the list.
        rowTop += breadth;
        rowStart = i + 1;
    }
    // Two rows 26 and 30 high, the longer one 200 wide, in a room of 640: stretched this gives 640
    // by 56, otherwise 200 by 56.
    if (horz)
        return CSize(stretch && !m_bFloating ? std::max(room, longest) : longest, rowTop);
    return CSize(rowTop, stretch && !m_bFloating ? std::max(room, longest) : longest);
}

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam)
{
    auto* layout = reinterpret_cast<FwSizeParentParams*>(lParam);
    if (layout == nullptr)
        return 0;
    // Stored before the base handler runs, because CalcFixedLayout takes its room from it.
    m_rectLayout = layout->rect;
    // A query computes the room without moving a bar.
    const BOOL query = m_bLayoutQuery;
    // A null hDWP marks a request that only measures.
    if (layout->hDWP == nullptr)
        m_bLayoutQuery = TRUE;
    const LRESULT result = CControlBar::OnSizeParent(wParam, lParam);
    // The former value is restored, not FALSE, so a call nested inside a query leaves the outer
    // one a query.
    m_bLayoutQuery = query;
    return result;
}

void CDockBar::OnPaint()
{
    // The empty paint validates the window; without it WM_PAINT would keep coming. The visible
    // background is drawn by OnEraseBkgnd.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

BOOL CDockBar::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

// ---------------------------------------------------------------------------
// CDockContext

DWORD CDockContext::s_dwIdleLimit = 120000;

namespace {
// The window rectangle of a floating frame around a client rectangle.
CRect FloatingWindowRect(const CRect& client)
{
    // StartDrag uses this only when the dock site could make no floating frame to measure.
    CRect rect = client;
    ::AdjustWindowRectEx(&rect, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, FALSE, WS_EX_TOOLWINDOW);
    return rect;
}

// Moves the rectangle along x so that it holds x.
void CoverX(CRect& rect, int x)
{
    // A rectangle from 100 to 200 with x at 350 moves by 150 and then spans 250 to 350. Its width
    // does not change.
    if (x < rect.left)
        rect.OffsetRect(x - rect.left, 0);
    else if (x > rect.right)
        rect.OffsetRect(x - rect.right, 0);
}

CSize BarSize(CControlBar* bar, DWORD mode, BOOL horizontal)
{
    // mode matters only to bars of dynamic size and horizontal only to the others, so callers must
    // pass both in agreement.
    if ((bar->m_dwStyle & CBRS_SIZE_DYNAMIC) != 0)
        return bar->CalcDynamicLayout(0, mode);
    return bar->CalcFixedLayout(FALSE, horizontal);
}
}  // namespace

CDockContext::CDockContext(CControlBar* bar) : m_pBar(bar), m_pDockSite(bar != nullptr ? bar->m_pDockSite : nullptr) {}

CDockContext::~CDockContext()
{
    // A device context still held means a drag was cut off. Ending it here keeps the desktop from
    // staying locked after this object is gone.
    if (m_pDC != nullptr)
        CancelLoop();
}

// Prepares the preview; CancelLoop undoes it. The members that describe the drag, such as the
// outlines and m_nHitTest, are set by the callers beforehand.
void CDockContext::InitLoop()
{
    // An empty last rectangle tells DrawFocusRect that there is no earlier outline to take away.
    m_rectLast.SetRectEmpty();
    m_sizeLast = CSize(0, 0);
    m_bDitherLast = FALSE;
    m_bFlip = FALSE;
    m_bForceFrame = FALSE;
    m_bDragging = TRUE;
    // The preview draws over every window: lock the desktop's updates.
    CWnd* desktop = CWnd::GetDesktopWindow();
    const HWND desktopWnd = FwHwndOf(desktop);
    m_bLocked = ::LockWindowUpdate(desktopWnd);
    // While updates are locked, drawing appears only through a context obtained with
    // DCX_LOCKWINDOWUPDATE. The lock can fail, since Windows allows one locked window at a time;
    // the flag is then left out.
    const HDC dc = ::GetDCEx(desktopWnd, nullptr, DCX_WINDOW | DCX_CACHE | (m_bLocked ? DCX_LOCKWINDOWUPDATE : 0));
    // Without a device context the drag still works, only without an outline, because
    // DrawFocusRect returns at once when m_pDC is null.
    if (dc != nullptr) {
        m_pDC = new CDC;
        m_pDC->Attach(dc);
    }
}

// Ends the preview for a drop as well as for a cancel, and may be called again without effect. The
// outline rectangles are kept, because EndDrag and EndResize use them afterwards.
void CDockContext::CancelLoop()
{
    // The outline must be taken away while its device context and the lock still exist.
    if (m_pDC != nullptr)
        DrawFocusRect(TRUE);
    // Capture held by another window is not this loop's to release.
    if (m_pBar != nullptr && ::GetCapture() == m_pBar->m_hWnd)
        ::ReleaseCapture();
    if (m_bLocked) {
        ::LockWindowUpdate(nullptr);
        m_bLocked = FALSE;
    }
    if (m_pDC != nullptr) {
        // Detached first, so that deleting the CDC leaves the handle alone: a context from GetDCEx
        // has to go back through ReleaseDC.
        const HDC dc = m_pDC->Detach();
        ::ReleaseDC(FwHwndOf(CWnd::GetDesktopWindow()), dc);
        delete m_pDC;
        m_pDC = nullptr;
    }
    m_bDragging = FALSE;
}

// Measures the bar in its docked and floating shapes, starts the preview and stays in Track until
// the drag is over. The bar itself does not move before EndDrag.
void CDockContext::StartDrag(CPoint point)
{
    if (m_pBar == nullptr || m_pBar->m_hWnd == nullptr)
        return;
    m_pDockSite = m_pBar->GetDockingFrame();
    if (m_pDockSite == nullptr)
        return;
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    m_dwStyle = m_pBar->m_dwStyle & CBRS_ALIGN_ANY;
    // Pending paints are handled now, because windows cannot repaint on screen while the desktop
    // is locked.
    if (!FwPumpPaintMessages())
        return;
    // Zero means a move; a border code means a resize. Track and DrawFocusRect choose by it.
    m_nHitTest = 0;
    m_ptLast = point;

    CRect rect;
    m_pBar->GetWindowRect(&rect);
    const CSize horz = BarSize(m_pBar, LM_HORZ | LM_HORZDOCK, TRUE);
    const CSize vert = BarSize(m_pBar, LM_VERTDOCK, FALSE);
    // Four outlines are kept, docked and floating in both directions. Move shifts them together,
    // so the preview can change shape at any point without measuring again.
    m_rectDragHorz = CRect(rect.TopLeft(), horz);
    m_rectDragVert = CRect(rect.TopLeft(), vert);
    const CSize floatHorz = BarSize(m_pBar, LM_HORZ | LM_MRUWIDTH, TRUE);
    const CSize floatVert = BarSize(m_pBar, LM_MRUWIDTH, FALSE);
    m_rectFrameDragHorz = CRect(rect.TopLeft(), floatHorz);
    m_rectFrameDragVert = CRect(rect.TopLeft(), floatVert);
    // The floating frame's own borders, from a frame of the class the dock
    // site makes; without one, a plain tool window's.
    CMiniDockFrameWnd* probe = nullptr;
    FwCallGuarded([&] { probe = m_pDockSite->CreateFloatingFrame(CBRS_ALIGN_TOP); }, m_pBar->m_hWnd, 0);
    if (probe != nullptr) {
        // Grows each outline from the bar's size to that of the whole frame, caption and borders
        // included.
        probe->CalcWindowRect(&m_rectFrameDragHorz);
        probe->CalcWindowRect(&m_rectFrameDragVert);
        probe->DestroyWindow();
    } else {
        m_rectFrameDragHorz = FloatingWindowRect(m_rectFrameDragHorz);
        m_rectFrameDragVert = FloatingWindowRect(m_rectFrameDragVert);
    }
    // A floating bar's frame is where it is now.
    if (m_pBar->IsFloating()) {
        if (CWnd* frame = m_pBar->m_pDockBar != nullptr ? m_pBar->m_pDockBar->GetParent() : nullptr) {
            CRect frameRect;
            frame->GetWindowRect(&frameRect);
            m_rectFrameDragHorz.OffsetRect(frameRect.TopLeft() - m_rectFrameDragHorz.TopLeft());
            m_rectFrameDragVert.OffsetRect(frameRect.TopLeft() - m_rectFrameDragVert.TopLeft());
        }
    }
    // A bar changing shape may become too short to lie under the mouse. Docked from 0 to 600 and
    // grabbed at 500, with a floating width of 200, its outline is moved to 300 to 500.
    for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        CoverX(*r, point.x);

    InitLoop();
    m_dwOverDockStyle = CanDock();
    // The point has not changed, so this moves nothing; it draws the first outline.
    Move(point);
    Track();
}

// Returns the side the outline would dock on, or 0 to float. Horizontal sides are tried first, so
// they win where both fit, and only sides the bar allows are asked about.
DWORD CDockContext::CanDock()
{
    if (m_bForceFrame || m_pDockSite == nullptr)
        return 0;
    DWORD side = 0;
    if ((m_dwDockStyle & CBRS_ORIENT_HORZ) != 0)
        side = m_pDockSite->CanDock(m_rectDragHorz, m_dwDockStyle & CBRS_ORIENT_HORZ);
    if (side == 0 && (m_dwDockStyle & CBRS_ORIENT_VERT) != 0)
        side = m_pDockSite->CanDock(m_rectDragVert, m_dwDockStyle & CBRS_ORIENT_VERT);
    return side;
}

CDockBar* CDockContext::GetDockBar(DWORD overDockStyle)
{
    if (m_pDockSite == nullptr || overDockStyle == 0)
        return nullptr;
    CDockBar* dockBar = nullptr;
    const bool horz = (overDockStyle & CBRS_ORIENT_HORZ) != 0;
    // Asks the frame again with the same outline and side, this time to learn which dock bar it
    // means.
    m_pDockSite->CanDock(horz ? m_rectDragHorz : m_rectDragVert,
                         overDockStyle & (horz ? CBRS_ORIENT_HORZ : CBRS_ORIENT_VERT), &dockBar);
    return dockBar;
}

void CDockContext::Move(CPoint point)
{
    const CSize delta = point - m_ptLast;
    // Moves by the step since the last point: from (100, 100) to (110, 95) each outline shifts by
    // 10 and -5, which keeps the grab position.
    for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        r->OffsetRect(delta);
    m_ptLast = point;
    m_dwOverDockStyle = CanDock();
    DrawFocusRect(FALSE);
}

void CDockContext::UpdateState(BOOL* flag, BOOL newValue)
{
    // A held key repeats WM_KEYDOWN; without this check each repeat would redraw the outline.
    if (*flag == newValue)
        return;
    *flag = newValue;
    m_dwOverDockStyle = CanDock();
    DrawFocusRect(FALSE);
}

void CDockContext::OnKey(int key, BOOL down)
{
    // Ctrl floats the bar wherever it is dropped.
    if (key == VK_CONTROL)
        UpdateState(&m_bForceFrame, down);
}

void CDockContext::DrawFocusRect(BOOL removeRect)
{
    if (m_pDC == nullptr)
        return;
    CRect rect;
    CSize size;
    BOOL dither;
    // A thin white outline announces docking; a thick dithered one stands for a floating frame or
    // a resize.
    if (m_nHitTest != 0) {
        rect = m_rectActualFrameSize;
        size = CSize(3, 3);
        dither = TRUE;
    } else if (m_dwOverDockStyle != 0) {
        rect = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) != 0 ? m_rectDragHorz : m_rectDragVert;
        size = CSize(1, 1);
        dither = FALSE;
    } else {
        // The tall outline is used only if the bar's style has vertical bits and no horizontal
        // ones; anything else floats wide.
        rect = (m_dwStyle & CBRS_ORIENT_VERT) != 0 && (m_dwStyle & CBRS_ORIENT_HORZ) == 0 ? m_rectFrameDragVert
                                                                                          : m_rectFrameDragHorz;
        size = CSize(3, 3);
        dither = TRUE;
    }
    // A width of zero draws no new outline, so only the old one is removed.
    if (removeRect)
        size = CSize(0, 0);
    CBrush* white = CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    m_pDC->DrawDragRect(&rect, size, m_rectLast.IsRectNull() ? nullptr : &m_rectLast, m_sizeLast,
                        dither ? nullptr : white, m_bDitherLast ? nullptr : white);
    // The next call hands these back as the outline to remove, so they must match what was just
    // drawn.
    m_rectLast = rect;
    m_sizeLast = size;
    m_bDitherLast = dither;
}

// Runs the mouse loop and returns TRUE only when the button was released and the drop or resize
// carried out. Esc, the right button, lost capture, WM_QUIT or a long silence cancel it.
BOOL CDockContext::Track()
{
    if (m_pBar == nullptr || m_pBar->m_hWnd == nullptr || ::GetCapture() != nullptr) {
        CancelLoop();
        return FALSE;
    }
    ::SetCapture(m_pBar->m_hWnd);
    while (::GetCapture() == m_pBar->m_hWnd) {
        MSG msg;
        // Gives up on WM_QUIT, or after s_dwIdleLimit, 120000 ms or two minutes, without a
        // message.
        if (FwGetLoopMessage(msg, s_dwIdleLimit) <= 0)
            break;
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            // The coordinates are signed: left of the bar the low word may be 0xFFF6, which must
            // become -10 and not 65526.
            POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
            ::ClientToScreen(msg.hwnd, &pt);
            if (m_nHitTest != 0)
                Stretch(pt);
            else
                Move(pt);
            break;
        }
        case WM_LBUTTONUP:
            if (m_nHitTest != 0)
                EndResize();
            else
                EndDrag();
            return TRUE;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                CancelLoop();
                return FALSE;
            }
            if (m_nHitTest == 0)
                OnKey(static_cast<int>(msg.wParam), TRUE);
            break;
        case WM_KEYUP:
            if (m_nHitTest == 0)
                OnKey(static_cast<int>(msg.wParam), FALSE);
            break;
        case WM_RBUTTONDOWN: CancelLoop(); return FALSE;
        // Everything else is dispatched as usual, so timers and other windows keep working during
        // the drag.
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            break;
        }
    }
    CancelLoop();
    return FALSE;
}

void CDockContext::EndDrag()
{
    // The lock and capture go first, so the windows changed below can paint. The outlines still
    // hold the position of the last mouse move.
    CancelLoop();
    if (m_pDockSite == nullptr || m_pBar == nullptr || m_pBar->m_hWnd == nullptr)
        return;
    m_dwOverDockStyle = CanDock();
    if (m_dwOverDockStyle != 0) {
        CDockBar* dockBar = GetDockBar(m_dwOverDockStyle);
        if (dockBar == nullptr)
            return;
        const CRect rect = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) != 0 ? m_rectDragHorz : m_rectDragVert;
        m_pDockSite->DockControlBar(m_pBar, dockBar, &rect);
        m_pDockSite->RecalcLayout();
        // Recorded after the layout, so that ToggleDocking can later return the bar to the place
        // it finally got.
        m_uMRUDockID = static_cast<UINT>(dockBar->GetDlgCtrlID());
        m_pBar->GetWindowRect(&m_rectMRUDockPos);
    } else {
        // Same test as in DrawFocusRect, so the bar floats in the shape the preview showed.
        const bool vertical = (m_dwStyle & CBRS_ORIENT_VERT) != 0 && (m_dwStyle & CBRS_ORIENT_HORZ) == 0;
        const CRect frame = vertical ? m_rectFrameDragVert : m_rectFrameDragHorz;
        // A docked bar leaves its place for a later toggle back.
        if (m_pBar->m_pDockBar != nullptr && !m_pBar->m_pDockBar->m_bFloating) {
            m_uMRUDockID = static_cast<UINT>(m_pBar->m_pDockBar->GetDlgCtrlID());
            m_pBar->GetWindowRect(&m_rectMRUDockPos);
        }
        m_ptMRUFloatPos = frame.TopLeft();
        m_pDockSite->FloatControlBar(
            m_pBar, m_ptMRUFloatPos,
            (vertical ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP) | (m_dwDockStyle & CBRS_FLOAT_MULTI));
    }
}

// Switches the bar between its last docked and its last floating place, without a drag.
void CDockContext::ToggleDocking()
{
    if (m_pBar == nullptr || m_pBar->m_hWnd == nullptr)
        return;
    m_pDockSite = m_pBar->GetDockingFrame();
    if (m_pDockSite == nullptr)
        return;
    if (m_pBar->IsFloating()) {
        // With no remembered id, or one that does not belong to a dock bar, the frame chooses the
        // place itself.
        auto* dockBar = dynamic_cast<CDockBar*>(m_uMRUDockID != 0 ? m_pDockSite->GetControlBar(m_uMRUDockID) : nullptr);
        if (dockBar == nullptr) {
            m_pDockSite->DockControlBar(m_pBar);
        } else {
            m_pBar->m_pDockSite = m_pDockSite;
            dockBar->ReDockControlBar(m_pBar, m_rectMRUDockPos.IsRectEmpty() ? nullptr : &m_rectMRUDockPos);
        }
        m_pDockSite->RecalcLayout();
        return;
    }
    if (m_pBar->m_pDockBar != nullptr) {
        m_uMRUDockID = static_cast<UINT>(m_pBar->m_pDockBar->GetDlgCtrlID());
        m_pBar->GetWindowRect(&m_rectMRUDockPos);
    }
    // (-1, -1) stands for no floating place yet; the bar then floats at the corner where it was
    // docked, recorded just above.
    CPoint point = m_ptMRUFloatPos;
    if (point == CPoint(-1, -1))
        point = m_rectMRUDockPos.TopLeft();
    const DWORD style =
        m_dwMRUFloatStyle != 0 ? m_dwMRUFloatStyle : CBRS_ALIGN_TOP | (m_pBar->m_dwDockStyle & CBRS_FLOAT_MULTI);
    m_pDockSite->FloatControlBar(m_pBar, point, style);
    m_pDockSite->RecalcLayout();
}

void CDockContext::StartResize(int hitTest, CPoint point)
{
    // The border and corner codes from HTLEFT to HTBOTTOMRIGHT are consecutive, so a range check
    // covers all eight.
    if (m_pBar == nullptr || m_pBar->m_hWnd == nullptr || hitTest < HTLEFT || hitTest > HTBOTTOMRIGHT)
        return;
    CWnd* frame = m_pBar->m_pDockBar != nullptr ? m_pBar->m_pDockBar->GetParent() : nullptr;
    if (frame == nullptr || !m_pBar->IsFloating())
        return;
    if (!FwPumpPaintMessages())
        return;
    m_pDockSite = m_pBar->GetDockingFrame();
    m_dwStyle = m_pBar->m_dwStyle & CBRS_ALIGN_ANY;
    m_nHitTest = hitTest;
    m_ptLast = point;
    m_pBar->GetWindowRect(&m_rectActualSize);
    // The requested rectangle follows the mouse exactly, while the actual one takes the sizes the
    // bar accepts. They start out equal.
    m_rectRequestedSize = m_rectActualSize;
    frame->GetWindowRect(&m_rectActualFrameSize);
    // The frame's non-client parts around the bar.
    m_rectFrameBorders = CRect(
        m_rectActualSize.left - m_rectActualFrameSize.left, m_rectActualSize.top - m_rectActualFrameSize.top,
        m_rectActualFrameSize.right - m_rectActualSize.right, m_rectActualFrameSize.bottom - m_rectActualSize.bottom);
    InitLoop();
    DrawFocusRect(FALSE);
    Track();
    // Reset only after Track, because EndResize still needs it; left set, the next loop would be
    // taken for a resize.
    m_nHitTest = 0;
}

namespace {
// The layout mode a resize from this border asks for.
DWORD ResizeMode(int hitTest)
{
    // From the top or bottom border the bar is given a height and works out its width. From a side
    // or a corner it is given a width, so a corner's vertical movement does not affect the size.
    const bool byHeight = hitTest == HTTOP || hitTest == HTBOTTOM;
    return LM_HORZ | (byHeight ? LM_LENGTHY : 0);
}
}  // namespace

void CDockContext::Stretch(CPoint point)
{
    const CSize delta = point - m_ptLast;
    m_ptLast = point;
    // A corner appears in both switches and so changes a side and the top or bottom; a plain
    // border matches one of them.
    switch (m_nHitTest) {
    case HTLEFT:
    case HTTOPLEFT:
    case HTBOTTOMLEFT: m_rectRequestedSize.left += delta.cx; break;
    case HTRIGHT:
    case HTTOPRIGHT:
    case HTBOTTOMRIGHT: m_rectRequestedSize.right += delta.cx; break;
    default: break;
    }
    switch (m_nHitTest) {
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT: m_rectRequestedSize.top += delta.cy; break;
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: m_rectRequestedSize.bottom += delta.cy; break;
    default: break;
    }
    const DWORD mode = ResizeMode(m_nHitTest);
    const int length = (mode & LM_LENGTHY) != 0 ? m_rectRequestedSize.Height() : m_rectRequestedSize.Width();
    // The bar answers with a size it can really take: asked for 250 it may give 230. Dragging a
    // border past the opposite one would make the length negative, hence the limit at 0.
    const CSize size = m_pBar->CalcDynamicLayout(std::max(length, 0), mode);
    // The border that moves follows the request; the other one stays.
    CRect actual = m_rectRequestedSize;
    // Dragging the left border keeps the right edge fixed: with right at 500 and an accepted width
    // of 230, left becomes 270.
    if (m_nHitTest == HTLEFT || m_nHitTest == HTTOPLEFT || m_nHitTest == HTBOTTOMLEFT)
        actual.left = actual.right - size.cx;
    else
        actual.right = actual.left + size.cx;
    if (m_nHitTest == HTTOP || m_nHitTest == HTTOPLEFT || m_nHitTest == HTTOPRIGHT)
        actual.top = actual.bottom - size.cy;
    else
        actual.bottom = actual.top + size.cy;
    m_rectActualSize = actual;
    // Puts the borders measured in StartResize around the bar again. With 4 on either side, a bar
    // from 104 to 334 gives a frame from 100 to 338.
    m_rectActualFrameSize = CRect(actual.left - m_rectFrameBorders.left, actual.top - m_rectFrameBorders.top,
                                  actual.right + m_rectFrameBorders.right, actual.bottom + m_rectFrameBorders.bottom);
    DrawFocusRect(FALSE);
}

void CDockContext::EndResize()
{
    CancelLoop();
    if (m_pBar == nullptr || m_pBar->m_hWnd == nullptr)
        return;
    const DWORD mode = ResizeMode(m_nHitTest);
    const int length = (mode & LM_LENGTHY) != 0 ? m_rectRequestedSize.Height() : m_rectRequestedSize.Width();
    // Repeats the last request of Stretch, now with LM_COMMIT; during the drag the sizes were only
    // asked for.
    m_pBar->CalcDynamicLayout(std::max(length, 0), mode | LM_COMMIT);
    CWnd* frame = m_pBar->m_pDockBar != nullptr ? m_pBar->m_pDockBar->GetParent() : nullptr;
    if (auto* miniFrame = dynamic_cast<CFrameWnd*>(frame)) {
        // Only the position is set here, since a resize from the left or top moves the corner; the
        // size is left to RecalcLayout.
        miniFrame->SetWindowPos(nullptr, m_rectActualFrameSize.left, m_rectActualFrameSize.top, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        miniFrame->RecalcLayout();
    }
}
