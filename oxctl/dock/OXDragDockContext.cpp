/*
 * Carries a control bar from the start of a mouse drag to its drop. StartDrag works out a set of
 * screen rectangles and enters Track, a message loop of its own that runs while the bar holds the
 * capture. Each mouse move shifts the rectangles, lets CanDock look for a docking side and redraws
 * the preview; EndDrag then docks or floats the bar. The steps share m_dwOverDockStyle, where 0
 * means the bar would float, and m_rectDock, which is both the docking preview and the drop
 * rectangle.
 */
#include "oxctl/dock/OXDragDockContext.h"

#include "oxctl/dock/OXDockLayout.h"
#include "oxctl/dock/OXFrameWndDock.h"
#include "oxctl/dock/OXSizeCtrlBar.h"
#include "oxctl/dock/OXSizeDockBar.h"

namespace {

CRect ToCRect(const oxdock::Rect& r)
{
    return CRect(r.left, r.top, r.right, r.bottom);
}

oxdock::Rect ToRect(const CRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Sent rather than posted, so the text has changed before the caller goes on. Without a main
// window the prompt is dropped.
void SendPrompt(WPARAM id)
{
    if (CWnd* main = FwGetMainWnd())
        if (main->GetSafeHwnd())
            main->SendMessage(WM_SETMESSAGESTRING, id);
}

}  // namespace

BOOL COXDragDockContext::IsInMdiFloat() const
{
    if (m_pBar == nullptr || !m_pBar->IsFloating())
        return FALSE;
    CWnd* frame = m_pBar->GetParentFrame();
    return frame && frame->IsKindOf(RUNTIME_CLASS(COXMDIFloatWnd));
}

void COXDragDockContext::ToggleDocking()
{
    if (IsInMdiFloat())
        return;
    CDockContext::ToggleDocking();
}

// Expects the cursor in screen coordinates, since the point is compared with window rectangles.
// Once Track is entered, this call returns only after the drag has ended.
void COXDragDockContext::StartDrag(CPoint point)
{
    if (m_pBar == nullptr || !m_pBar->GetSafeHwnd() || IsInMdiFloat())
        return;
    m_pDockSite = m_pBar->GetDockingFrame();
    if (m_pDockSite == nullptr)
        return;
    COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, m_pBar);
    m_dwDockStyle = m_pBar->m_dwDockStyle;
    m_dwStyle = m_pBar->m_dwStyle & CBRS_ALIGN_ANY;
    if (m_dwDockStyle == CBRS_ALIGN_ANY)
        SendPrompt(IDS_OX_DRAGDOCK_PROMPT);
    // From here every way out that does not reach the loop puts the idle
    // prompt back: the Ctrl prompt speaks of a drag that is not happening.
    if (!FwPumpPaintMessages()) {
        SendPrompt(AFX_IDS_IDLEMESSAGE);
        return;  // a quit came (posted again): no drag
    }
    // An empty last rectangle tells DrawFocusRect that nothing is on the screen yet, so the first
    // frame erases nothing.
    m_rectLast.SetRectEmpty();
    m_sizeLast = CSize(0, 0);
    m_bDitherLast = FALSE;
    m_bFlip = FALSE;
    m_bForceFrame = FALSE;
    m_nHitTest = 0;
    m_ptLast = m_ptStart = point;
    CRect b;
    m_pBar->GetWindowRect(b);

    CRect inner;
    // reposQuery only computes the area the bars leave free and moves no window. The answer is in
    // client coordinates, hence the conversion below.
    m_pDockSite->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &inner);
    m_pDockSite->ClientToScreen(inner);
    // The visible side dock bars are added back, so that horizontal strips run above and below
    // them too: an inner area from 100 to 700 beside a left dock bar 80 wide becomes 20 to 700.
    for (UINT id : {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
        CControlBar* dock = m_pDockSite->GetControlBar(id);
        if (dock && dock->GetSafeHwnd() && dock->IsWindowVisible()) {
            CRect r;
            dock->GetWindowRect(r);
            if (id == AFX_IDW_DOCKBAR_LEFT)
                inner.left -= r.Width();
            else
                inner.right += r.Width();
        }
    }
    const CSize horz = sizeBar ? sizeBar->m_HorzDockSize : m_pBar->CalcFixedLayout(FALSE, TRUE);
    const CSize vert = sizeBar ? sizeBar->m_VertDockSize : m_pBar->CalcFixedLayout(FALSE, FALSE);
    const oxdock::DragRects rects =
        oxdock::ComputeDragRects(ToRect(b), {horz.cx, horz.cy}, {vert.cx, vert.cy}, ToRect(inner));
    m_rectDragHorzStrip = ToCRect(rects.horzStrip);
    m_rectDragVertStrip = ToCRect(rects.vertStrip);
    m_rectDragHorz = ToCRect(rects.dragHorz);
    m_rectDragVert = ToCRect(rects.dragVert);

    const CSize floating = sizeBar ? sizeBar->m_FloatSize : m_pBar->CalcFixedLayout(FALSE, TRUE);
    m_rectFrameDragHorz = m_rectFrameDragVert = CRect(b.TopLeft(), floating);
    // The floating frame's borders around the bar, from a frame made for the
    // measurement. A frame that cannot be made abandons the drag.
    CMiniDockFrameWnd* probe = nullptr;
    try {
        probe = m_pDockSite->CreateFloatingFrame((m_dwStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    } catch (CException* e) {
        e->Delete();
    }
    if (probe == nullptr) {
        SendPrompt(AFX_IDS_IDLEMESSAGE);
        return;
    }
    // The styles are all that AdjustWindowRectEx needs, so the probe can go at once; they must be
    // read before its window is destroyed.
    const DWORD style = probe->GetStyle(), exStyle = probe->GetExStyle();
    probe->DestroyWindow();
    for (CRect* r : {&m_rectFrameDragHorz, &m_rectFrameDragVert})
        ::AdjustWindowRectEx(r, style, FALSE, exStyle);

    // The sizes here may be narrower than the distance from the bar's left edge to the cursor.
    // Shifting them sideways keeps the cursor inside the rectangle being dragged.
    for (CRect* r : {&m_rectDragHorzStrip, &m_rectDragVertStrip, &m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz,
                     &m_rectFrameDragVert})
        *r = ToCRect(oxdock::ClampToX(ToRect(*r), point.x));

    CWnd* desktop = CWnd::GetDesktopWindow();
    const HWND desktopWnd = desktop ? desktop->m_hWnd : ::GetDesktopWindow();
    // The lock keeps other windows from painting over the drag frame. Windows grants it to one
    // window at a time, so it may fail; the DC is asked for lock access only when it was obtained.
    m_bLocked = ::LockWindowUpdate(desktopWnd);
    const HDC dc = ::GetDCEx(desktopWnd, nullptr, DCX_WINDOW | DCX_CACHE | (m_bLocked ? DCX_LOCKWINDOWUPDATE : 0));
    // Without a DC the drag still works, just without a preview: DrawFocusRect returns at once
    // while m_pDC is null.
    if (dc) {
        m_pDC = new CDC;
        m_pDC->Attach(dc);
    }
    m_bDragging = TRUE;
    m_dwOverDockStyle = CanDock();
    Move(point);
    Track();
}

// Finds a side in two steps: the long strip picks an orientation, then the bar-sized rectangle
// must be accepted there as well. The horizontal strip is tried first and wins when both would
// match. Answers 0 for floating and leaves m_pTargetDockBar and m_rectDock set for the caller.
DWORD COXDragDockContext::CanDock()
{
    m_pTargetDockBar = nullptr;
    if (m_pDockSite == nullptr)
        return 0;
    CDockBar* found = nullptr;
    DWORD side = 0;
    if (m_dwDockStyle & CBRS_ORIENT_HORZ)
        side = m_pDockSite->CanDock(m_rectDragHorzStrip, m_dwDockStyle & ~CBRS_ORIENT_VERT, &found);
    if (side == 0 && (m_dwDockStyle & CBRS_ORIENT_VERT))
        side = m_pDockSite->CanDock(m_rectDragVertStrip, m_dwDockStyle & ~CBRS_ORIENT_HORZ, &found);
    if (side == 0 || found == nullptr)
        return 0;
    const BOOL horz = (side & CBRS_ORIENT_HORZ) != 0;
    const CRect& strip = horz ? m_rectDragHorzStrip : m_rectDragVertStrip;
    const CRect& drag = horz ? m_rectDragHorz : m_rectDragVert;
    const DWORD alignment = horz ? (m_dwDockStyle & ~CBRS_ORIENT_VERT) : (m_dwDockStyle & ~CBRS_ORIENT_HORZ);
    m_rectDock = strip;
    const DWORD result = m_pDockSite->CanDock(drag, alignment, &m_pTargetDockBar);
    if (result != 0) {
        if (COXSizeDockBar* target = DYNAMIC_DOWNCAST(COXSizeDockBar, m_pTargetDockBar)) {
            // Only a COXSizeDockBar can count the bars of a row. With no other bar there, or over
            // another kind of dock bar, the preview stays the full strip.
            const int others = target->CountOtherBarsInRow(m_pBar, strip);
            if (others != 0) {
                m_rectDock = drag;
                if (horz)
                    m_rectDock.right = m_rectDock.left + oxdock::PreviewLength(strip.Width(), others);
                else
                    m_rectDock.bottom = m_rectDock.top + oxdock::PreviewLength(strip.Height(), others);
            }
        }
    }
    return result;
}

// Asks the frame again with the final drop rectangle, limited to the orientation found, so the
// answer may be null although CanDock found a side.
CDockBar* COXDragDockContext::GetDockBar()
{
    const DWORD style = (m_dwOverDockStyle & CBRS_ORIENT_HORZ) ? (m_dwOverDockStyle & CBRS_ORIENT_HORZ)
                                                               : (m_dwOverDockStyle & CBRS_ORIENT_VERT);
    CDockBar* dock = nullptr;
    if (m_pDockSite)
        m_pDockSite->CanDock(m_rectDock, style ? style : m_dwDockStyle, &dock);
    return dock;
}

void COXDragDockContext::DrawFocusRect(BOOL removeRect)
{
    if (m_pDC == nullptr)
        return;
    CRect rect;
    CSize size;
    BOOL dither;
    if (m_dwOverDockStyle != 0) {
        rect = m_rectDock;
        rect.DeflateRect(1, 1);
        size = CSize(1, 1);
        dither = FALSE;
    } else {
        rect = m_rectFrameDragHorz;
        size = CSize(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1);
        dither = TRUE;
    }
    if (removeRect)
        size = CSize(0, 0);
    CBrush* white = CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Drawing passes the previous rectangle, border and brush so that the old frame is erased. The
    // three values stored below must therefore match what was drawn, or traces stay on the screen.
    m_pDC->DrawDragRect(&rect, size, m_rectLast.IsRectNull() ? nullptr : &m_rectLast, m_sizeLast,
                        dither ? nullptr : white, m_bDitherLast ? nullptr : white);
    m_rectLast = rect;
    m_sizeLast = size;
    m_bDitherLast = dither;
}

void COXDragDockContext::Move(CPoint point)
{
    const CSize d = point - m_ptLast;
    for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        r->OffsetRect(d);
    // Each strip follows the cursor on one axis. A move from (100,100) to (110,130) lowers the
    // horizontal strip by 30 and shifts the vertical one right by 10.
    m_rectDragHorzStrip.OffsetRect(0, d.cy);
    m_rectDragVertStrip.OffsetRect(d.cx, 0);
    m_ptLast = point;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect(FALSE);
}

void COXDragDockContext::OnKey(int key, BOOL down)
{
    // A held Ctrl key repeats its key-down message; an unchanged state is ignored so the preview
    // is not computed again.
    if (key != VK_CONTROL || m_bForceFrame == down)
        return;
    m_bForceFrame = down;
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    DrawFocusRect(FALSE);
}

void COXDragDockContext::CancelLoop()
{
    CDockContext::CancelLoop();
    SendPrompt(AFX_IDS_IDLEMESSAGE);
}

// Answers TRUE only when the left button was released, which runs EndDrag. The other ways out call
// CancelLoop and leave the bar where it is.
BOOL COXDragDockContext::Track()
{
    if (m_pBar == nullptr || !m_pBar->GetSafeHwnd() ||
        (::GetCapture() != nullptr && ::GetCapture() != m_pBar->m_hWnd)) {
        CancelLoop();
        return FALSE;
    }
    ::SetCapture(m_pBar->m_hWnd);
    // The drag lasts as long as the user holds it, without a time limit. The
    // capture is looked at again before every wait: the peek runs the
    // messages other threads send, and one of them may take the capture with
    // no input behind it.
    while (m_pBar->GetSafeHwnd() && ::GetCapture() == m_pBar->m_hWnd) {
        MSG msg;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // MWMO_INPUTAVAILABLE makes the wait return for input that is already queued but was
            // seen by an earlier peek; without it the loop could sleep on a waiting message.
            if (::GetCapture() == m_pBar->m_hWnd)
                ::MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The program's loop must still see it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
            OnKey(static_cast<int>(msg.wParam), TRUE);
            if (msg.wParam == VK_ESCAPE) {
                CancelLoop();
                return FALSE;
            }
            break;
        case WM_KEYUP: OnKey(static_cast<int>(msg.wParam), FALSE); break;
        case WM_MOUSEMOVE: {
            // The coordinates are relative to the window the message was sent to and may be
            // negative, so they are read as signed values and converted to the screen.
            POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(msg.hwnd, &pt);
            Move(pt);
            break;
        }
        case WM_LBUTTONUP: EndDrag(); return TRUE;
        case WM_RBUTTONDOWN: CancelLoop(); return FALSE;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            break;
        }
    }
    CancelLoop();
    return FALSE;
}

void COXDragDockContext::EndDrag()
{
    // The loop ends before any window is moved. The rectangles keep their last position and are
    // still used below.
    CancelLoop();
    if (m_ptLast == m_ptStart || m_pDockSite == nullptr || m_pBar == nullptr || !m_pBar->GetSafeHwnd())
        return;  // a click, or nothing left to move
    m_dwOverDockStyle = m_bForceFrame ? 0 : CanDock();
    if (m_dwOverDockStyle == 0) {
        // The docked place is noted before the bar leaves it. A bar that was already floating
        // keeps the place noted earlier.
        if (m_pBar->m_pDockBar && !m_pBar->m_pDockBar->m_bFloating) {
            m_uMRUDockID = static_cast<UINT>(m_pBar->m_pDockBar->GetDlgCtrlID());
            m_pBar->GetWindowRect(&m_rectMRUDockPos);
        }
        m_ptMRUFloatPos = m_rectFrameDragHorz.TopLeft();
        if (!m_pDockSite->FloatControlBar(m_pBar, m_ptMRUFloatPos, (m_dwDockStyle & CBRS_FLOAT_MULTI) | CBRS_ALIGN_TOP))
            return;
        m_pBar->SendMessage(WM_SIZEBAR_UPDATEFRAME);
        if (CWnd* frame = m_pBar->GetParentFrame())
            ::SetWindowLongPtrW(frame->m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(frame->m_hWnd, GWL_STYLE) | 0x1);
        return;
    }
    CDockBar* target = GetDockBar();
    if (target == nullptr)
        return;
    CDockBar* old = m_pBar->m_pDockBar;
    COXSizeDockBar* oldSize = old ? DYNAMIC_DOWNCAST(COXSizeDockBar, old) : nullptr;
    // Taken before docking, because DockControlBar changes the bar array. The 0 is never compared:
    // the test below needs the target to be the old dock bar, which then is a COXSizeDockBar.
    const unsigned signature = oldSize ? oldSize->GetLayoutSignature() : 0;
    COXSizeControlBar* sizeBar = DYNAMIC_DOWNCAST(COXSizeControlBar, m_pBar);
    if (sizeBar) {
        if (m_dwOverDockStyle & CBRS_ORIENT_HORZ)
            sizeBar->m_HorzDockSize = m_rectDock.Size();
        else
            sizeBar->m_VertDockSize = m_rectDock.Size();
    }
    m_pDockSite->DockControlBar(m_pBar, target, &m_rectDock);
    if (COXSizeDockBar* sizeTarget = DYNAMIC_DOWNCAST(COXSizeDockBar, target)) {
        // Dropping a bar back where it was leaves the signature unchanged, and the row keeps the
        // sizes it had.
        if (sizeBar && !(target == old && sizeTarget->GetLayoutSignature() == signature))
            sizeTarget->AdjustRowSizes(sizeBar);
        sizeTarget->m_bDropped = FALSE;
    }
    m_uMRUDockID = static_cast<UINT>(target->GetDlgCtrlID());
    m_pDockSite->RecalcLayout();
    // Read after RecalcLayout, when the bar has its final place.
    m_pBar->GetWindowRect(&m_rectMRUDockPos);
}
