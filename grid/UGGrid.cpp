// CUGGrid: creation, focus, mouse, keyboard, help and tooltips.
#include "grid/UGGrid.h"

#include <cstdlib>

#include "grid/UGCtrl.h"
#include "grid/UGToolTip.h"

namespace {

// The tip state of the cell area.
UGTipState g_tips;

// n to the power p by repeated squaring; a negative power gives the
// reciprocal.
long double Power(long double n, int p)
{
    // Walks the bits of the exponent from the lowest: for 3 to the 5th, bit 1 gives 3, the next
    // bit is 0, and bit 4 multiplies by 81 to make 243. A power of 0 gives 1.
    bool negative = p < 0;
    // Widened before the sign change, since the lowest int has no positive counterpart in int.
    unsigned e = negative ? (unsigned)(-(long long)p) : (unsigned)p;
    long double result = 1.0L;
    while (e) {
        if (e & 1)
            result *= n;
        n *= n;
        e >>= 1;
    }
    return negative ? 1.0L / result : result;
}

}  // namespace

BEGIN_MESSAGE_MAP(CUGGrid, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEACTIVATE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_MESSAGE(WM_HELPHITTEST, &CUGGrid::OnHelpHitTest)
    ON_MESSAGE(WM_HELP, &CUGGrid::OnHelp)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CUGGrid::OnToolTipText)
END_MESSAGE_MAP()

CUGGrid::CUGGrid() {}

CUGGrid::~CUGGrid()
{
    delete m_bitmap;
    m_drawHint.ClearAll();
}

BOOL CUGGrid::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Painting the cells then leaves out the area of child windows such as an open in-place
    // editor.
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

int CUGGrid::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Read once at creation, so m_sheet must be set before the window is made for this to take
    // effect.
    if (m_sheet && m_sheet->m_toolTipsEnabled)
        EnableToolTips(TRUE);
    return 0;
}

LRESULT CUGGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_THEMECHANGED) {
        CUGThemeHelper::Reset();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CScrollBar* CUGGrid::GetScrollBarCtrl(int bar) const
{
    if (!m_ctrl)
        return nullptr;
    if (bar == SB_HORZ)
        return m_ctrl->m_hScroll;
    return m_ctrl->m_vScroll;
}

CUGCellType* CUGGrid::TypeAt(int col, long row) const
{
    // m_ctrl is not checked here; the handlers that lead here have tested it.
    return m_ctrl->GetCellTypeOf(col, row);
}

// --- focus, cursor, dialog keys ---------------------------------------------

void CUGGrid::OnSetFocus(CWnd* oldWnd)
{
    m_hasFocus = 1;
    m_cellTypeCapture = 0;
    m_keyRepeatCount = 0;
    CWnd::OnSetFocus(oldWnd);
    if (!m_ctrl || !m_sheet)
        return;
    m_ctrl->OnSetFocus(UG_SECTION_GRID);
    CUGGridInfo* s = m_sheet;
    if (s->m_currentRow < 0)
        return;
    RECT rect;
    if (s->m_wholeRowSelection) {
        m_drawHint.AddRange(0, s->m_currentRow, s->m_numberCols - 1, s->m_currentRow);
        m_ctrl->GetRangeRect(0, s->m_currentRow, s->m_numberCols - 1, s->m_currentRow, &rect);
    } else {
        m_drawHint.AddCellRange(s->m_currentCol, s->m_currentRow);
        m_ctrl->GetRangeRect(s->m_currentCol, s->m_currentRow, s->m_currentCol, s->m_currentRow, &rect);
    }
    PaintRect(&rect);
}

void CUGGrid::OnKillFocus(CWnd* newWnd)
{
    m_hasFocus = 0;
    CWnd::OnKillFocus(newWnd);
    if (!m_ctrl || !m_sheet)
        return;
    m_ctrl->OnKillFocusTo(UG_SECTION_GRID, newWnd);
    HintCurrentCell();
    Moved();
}

UINT CUGGrid::OnGetDlgCode()
{
    CWnd* focus = CWnd::GetFocus();
    if (focus && IsChild(focus))
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    return CWnd::OnGetDlgCode() | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

BOOL CUGGrid::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    (void)wnd;
    (void)hitTest;
    (void)message;
    if (m_sheet && m_sheet->m_arrowCursor)
        SetCursor(m_sheet->m_arrowCursor);
    // TRUE ends the cursor handling, so the window class cursor does not replace this one.
    return TRUE;
}

int CUGGrid::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message)
{
    // The base answer is dropped: a click activates the window and is still delivered as a mouse
    // message.
    CWnd::OnMouseActivate(desktop, hitTest, message);
    return MA_ACTIVATE;
}

void CUGGrid::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (m_ctrl)
        m_ctrl->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)(bar ? bar->GetSafeHwnd() : nullptr));
}

void CUGGrid::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (m_ctrl)
        m_ctrl->SendMessage(WM_VSCROLL, MAKEWPARAM(code, pos), (LPARAM)(bar ? bar->GetSafeHwnd() : nullptr));
}

// --- mouse -----------------------------------------------------------------

int CUGGrid::ClickCell(UGClick kind, int updn, CPoint point, int* col, long* row)
{
    // Shared by presses, releases and double clicks; updn is 1 for a press and 0 otherwise. The
    // cell type sees the click first, then the control hears of it with the type's result. A click
    // outside the cells skips the type, yet the control is still told, with -1 for both column and
    // row.
    int c = -1;
    long r = -1;
    RECT rect = {0, 0, 0, 0};
    int processed = 0;
    // When the first click of a double click moved its cell (an application
    // may scroll in its click notice), the second is taken to that cell's
    // new place, so it acts on the cell the user aimed at. Only that click's
    // own move counts, and only once: a scroll between the two clicks moves
    // nothing.
    if (kind == UGClick::Double && m_firstClickMoved) {
        point.Offset(m_firstClickShift);
        m_firstClickMoved = false;
    }
    if (m_ctrl->HitTestCellRect(point.x, point.y, &c, &r, &rect) == UG_SUCCESS) {
        if (kind == UGClick::Left && updn == 1) {
            m_pressCol = c;
            m_pressRow = r;
            m_pressCellRect = rect;
        }
        // The press acts on the cell under the pointer and leaves the rows
        // where they are, even for a half-shown row: were it scrolled into
        // view, the next click at the same place would land on its neighbour.
        if (updn == 1)
            m_ctrl->SetCurrentCellInPlace(c, r);
        CUGCellType* type = TypeAt(c, r);
        if (kind == UGClick::Left)
            processed = type->OnLClicked(c, r, updn, &rect, &point);
        else if (kind == UGClick::Right)
            processed = type->OnRClicked(c, r, updn, &rect, &point);
        else
            processed = type->OnDClicked(c, r, &rect, &point);
        // From here to the release OnMouseMove sends moves to the current cell's type, wherever
        // the pointer is.
        if (processed && kind == UGClick::Left && updn == 1)
            m_cellTypeCapture = 1;
    } else {
        c = -1;
        r = -1;
    }
    if (kind == UGClick::Left)
        m_ctrl->OnCellLClicked(c, r, updn, &rect, &point, processed);
    else if (kind == UGClick::Right)
        m_ctrl->OnCellRClicked(c, r, updn, &rect, &point, processed);
    else
        m_ctrl->OnCellDClicked(c, r, &rect, &point, processed);
    if (col)
        *col = c;
    if (row)
        *row = r;
    return processed;
}

void CUGGrid::OnLButtonDown(UINT flags, CPoint point)
{
    // A new first click: what an earlier one moved is of no more use.
    m_firstClickMoved = false;
    // Taking the focus ends an open edit, since the editor hands over its text when it loses the
    // focus. If the text is refused the edit is still on, and the test below drops this press.
    if (CWnd::GetFocus() != this)
        SetFocus();
    if (!m_ctrl || !m_sheet || m_ctrl->IsEditing())
        return;
    // With the capture, moves and the release arrive even when the pointer is outside the window;
    // DragSelect also stops when the capture is lost.
    SetCapture();
    m_pressPoint = point;
    m_dragStarted = false;
    m_pressRow = -1;
    m_sheet->m_moveKind = UG_MOVE_LCLICK;
    m_sheet->m_moveKeyFlags = flags;
    ClickCell(UGClick::Left, 1, point);
    m_sheet->m_moveKind = UG_MOVE_KEYBOARD;
    m_buttonDown = 1;
}

void CUGGrid::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    // A release whose press was dropped, for instance during an edit, is ignored. So is the one
    // after a double click, as OnLButtonDblClk does not set m_buttonDown.
    if (!m_buttonDown || !m_ctrl || !m_sheet)
        return;
    ClickCell(UGClick::Left, 0, point);
    // How far the click moved its cell, for a double click that follows (a
    // drag is no first click).
    RECT pressedNow;
    // The row is checked again because the click notice may have removed rows; m_pressRow is -1 if
    // the press hit no cell.
    if (!m_dragStarted && m_pressRow >= 0 && m_pressRow < m_sheet->m_numberRows &&
        m_ctrl->GetCellRect(m_pressCol, m_pressRow, &pressedNow) == UG_SUCCESS) {
        // A cell pressed with its top at 100 and now at 80 gives a shift of (0, -20); ClickCell
        // adds it to the point of the double click.
        m_firstClickShift = CSize(pressedNow.left - m_pressCellRect.left, pressedNow.top - m_pressCellRect.top);
        m_firstClickMoved = m_firstClickShift != CSize(0, 0);
    }
    m_pressRow = -1;
    ReleaseCapture();
    // The drag cell returns to the current cell, so the next key moves, which count from the drag
    // cell, start there.
    m_sheet->m_dragCol = m_sheet->m_currentCol;
    m_sheet->m_dragRow = m_sheet->m_currentRow;
    m_cellTypeCapture = 0;
    m_buttonDown = 0;
    m_dragStarted = false;
}

void CUGGrid::OnLButtonDblClk(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl)
        return;
    ClickCell(UGClick::Double, 0, point);
}

void CUGGrid::OnRButtonDown(UINT flags, CPoint point)
{
    if (!m_ctrl || !m_sheet || m_ctrl->IsEditing())
        return;
    m_sheet->m_moveKind = UG_MOVE_RCLICK;
    m_sheet->m_moveKeyFlags = flags;
    int col = -1;
    long row = -1;
    // Column and row come back as -1 when no cell was hit, and the menu is still offered with
    // those.
    ClickCell(UGClick::Right, 1, point, &col, &row);
    m_sheet->m_moveKind = UG_MOVE_KEYBOARD;
    if (m_sheet->m_popupMenuEnabled) {
        POINT screen = point;
        ClientToScreen(&screen);
        m_ctrl->ShowPopupMenu(col, row, screen, UG_SECTION_GRID);
    }
    m_buttonDown = 1;
}

void CUGGrid::OnRButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_buttonDown || !m_ctrl || !m_sheet)
        return;
    ClickCell(UGClick::Right, 0, point);
    m_sheet->m_dragCol = m_sheet->m_currentCol;
    m_sheet->m_dragRow = m_sheet->m_currentRow;
    m_buttonDown = 0;
}

void CUGGrid::OnRButtonDblClk(UINT flags, CPoint point)
{
    CWnd::OnRButtonDblClk(flags, point);
}

void CUGGrid::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_ctrl || !m_sheet || m_ctrl->IsEditing())
        return;
    CUGGridInfo* s = m_sheet;
    if (m_cellTypeCapture) {
        // After a press the type handled, its cell gets every move.
        const int col = s->m_currentCol;
        const long row = s->m_currentRow;
        const int processed = TypeAt(col, row)->OnMouseMove(col, row, &point, flags);
        m_ctrl->OnMouseMoveCell(col, row, &point, flags, processed);
        return;
    }
    s->m_moveKind = UG_MOVE_DRAG;
    s->m_moveKeyFlags = flags;
    int col = -1;
    long row = -1;
    if (m_ctrl->HitTestCell(point.x, point.y, &col, &row) == UG_SUCCESS) {
        const int processed = TypeAt(col, row)->OnMouseMove(col, row, &point, flags);
        m_ctrl->OnMouseMoveCell(col, row, &point, flags, processed);
    }
    // Until DragBegun agrees, a move leaves the selection alone, though the type and the control
    // have already been told of it.
    if (!(flags & MK_LBUTTON) || !DragBegun(point)) {
        s->m_moveKind = UG_MOVE_KEYBOARD;
        return;
    }
    DragSelect(flags, point);
}

bool CUGGrid::DragBegun(CPoint point)
{
    // A hand never holds the mouse quite still during a click. Taken for a
    // drag, that wobble over the half-shown last row (where a press has just
    // scrolled the content up under the pointer) makes the drag loop scroll
    // on to the end of the list. So, as with the system's own drag detection,
    // a drag starts only once the pointer leaves the drag rectangle around
    // the press.
    if (!m_buttonDown || m_dragStarted)
        return true;
    // With a drag size of 4, a press at x = 100 is still a click from 96 to 104 and a drag from
    // 105, or earlier if y leaves its range.
    if (std::abs(point.x - m_pressPoint.x) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(point.y - m_pressPoint.y) <= GetSystemMetrics(SM_CYDRAG))
        return false;
    // Stays set until the release, so coming back near the press point goes on selecting.
    m_dragStarted = true;
    return true;
}

void CUGGrid::DragSelect(UINT flags, CPoint point)
{
    (void)flags;
    // Moves the drag cell to the cell under a fixed pointer position, then keeps scrolling as long
    // as that point calls for it and no new mouse message comes in. A full turn selects, scrolls,
    // serves waiting messages and then checks that the button is still held.
    CUGGridInfo* s = m_sheet;
    CUGCtrl* ctrl = m_ctrl;
    bool bottomEdge = false, rightEdge = false;
    for (;;) {
        const int dragColWas = s->m_dragCol, leftWas = s->m_leftCol;
        const long dragRowWas = s->m_dragRow, topWas = s->m_topRow;
        int col = -1;
        long row = -1;
        if (ctrl->HitTestCell(point.x, point.y, &col, &row) == UG_SUCCESS) {
            // Once set, these flags last for the rest of the call, so scrolling can go on even
            // though the point is over a cell.
            if (row == s->m_bottomRow)
                bottomEdge = true;
            if (col == s->m_rightCol)
                rightEdge = true;
            if ((!s->m_dragScrollAtEdge && (bottomEdge || rightEdge)) || !m_buttonDown)
                return;
            if (s->m_numLockCols == 0 && s->m_numLockRows == 0) {
                ctrl->SetCurrentCell(col, row);
            } else {
                // Dragged from the scrolled columns onto locked ones, the drag cell goes back a
                // step per turn instead of jumping, so the columns between are passed on the way.
                // With 2 locked columns, drag column 10 and the pointer on column 1, it steps back
                // from 10. Rows work the same way below.
                if (s->m_dragCol >= s->m_numLockCols && col < s->m_numLockCols)
                    ctrl->StepCurrentCol(UG_STEP_BACK);
                else
                    ctrl->SetCurrentCol(col);
                if (s->m_dragRow >= s->m_numLockRows && row < s->m_numLockRows)
                    ctrl->StepCurrentRow(UG_STEP_BACK);
                else
                    ctrl->SetCurrentRow(row);
            }
        } else if (!m_buttonDown) {
            return;
        }

        // Scrolling while the pointer is beyond an edge.
        const int p = s->m_dragScrollAccel;
        // At least 1, as the speeds below divide by these.
        const int colWidth = s->m_defaultColWidth > 0 ? s->m_defaultColWidth : 1;
        const int rowHeight = s->m_defaultRowHeight > 0 ? s->m_defaultRowHeight : 1;
        if (point.x < 0) {
            if (p != 0) {
                // The further out, the faster: 120 pixels left of the grid with columns of 50
                // gives 1 + 2 = 3, and a power of 2 makes that 9 columns per turn. Just past the
                // edge the step is 1, and the delay slows it.
                const long step = (long)Power((long double)(1 - point.x / colWidth), p);
                ctrl->SetCurrentCol((int)(s->m_dragCol - step));
                if (step == 1)
                    Sleep((DWORD)s->m_dragScrollDelay);
            } else {
                ctrl->StepCurrentCol(UG_STEP_BACK);
            }
        } else if (point.x > s->m_gridWidth || rightEdge) {
            if (p != 0) {
                // Here the fraction counts: 120 pixels beyond the edge with columns of 50 gives
                // 3.4, squared 11.56, cut to 11 columns.
                const long step = (long)Power((long double)((double)(point.x - s->m_gridWidth) / colWidth + 1.0), p);
                ctrl->SetCurrentCol((int)(s->m_dragCol + step));
                if (step == 1)
                    Sleep((DWORD)s->m_dragScrollDelay);
            } else {
                ctrl->StepCurrentCol(UG_STEP_FORWARD);
            }
        }
        if (point.y < 0) {
            if (p != 0) {
                const long step = (long)Power((long double)(1 - point.y / rowHeight), p);
                ctrl->SetCurrentRow(s->m_dragRow - step);
                if (step == 1)
                    Sleep((DWORD)s->m_dragScrollDelay);
            } else {
                ctrl->StepCurrentRow(UG_STEP_BACK);
            }
        } else if (point.y > s->m_gridHeight || bottomEdge) {
            if (p != 0) {
                // A point 10 pixels inside the bottom edge, with bottomEdge set and rows of 20,
                // divides to 0 and steps by 1 at any power.
                const long step = (long)Power((long double)((point.y - s->m_gridHeight) / rowHeight + 1), p);
                ctrl->SetCurrentRow(s->m_dragRow + step);
                if (step == 1)
                    Sleep((DWORD)s->m_dragScrollDelay);
            } else {
                ctrl->StepCurrentRow(UG_STEP_FORWARD);
            }
        }

        // The loop ends with the next mouse move or release in the queue, or
        // when the button is no longer down or the capture went elsewhere.
        MSG msg;
        // PM_NOREMOVE leaves the mouse message in the queue, so the normal loop delivers it after
        // this returns and OnMouseMove can start a new round from the new point.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
                s->m_moveKind = UG_MOVE_KEYBOARD;
                return;
            }
            if (!GetMessageW(&msg, nullptr, 0, 0)) {
                // A nested loop must not swallow the request to quit.
                PostQuitMessage((int)msg.wParam);
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Tested after the dispatch, because a message handled above can close the window, take
        // the capture or end the press.
        if (!GetSafeHwnd() || ::GetCapture() != m_hWnd || GetKeyState(VK_LBUTTON) >= 0) {
            s->m_moveKind = UG_MOVE_KEYBOARD;
            return;
        }
        // Nothing moved: wait for input instead of spinning.
        if (s->m_dragCol == dragColWas && s->m_dragRow == dragRowWas && s->m_leftCol == leftWas &&
            s->m_topRow == topWas)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

BOOL CUGGrid::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    (void)flags;
    (void)point;
    if (m_ctrl && m_sheet && !m_ctrl->IsEditing()) {
        m_sheet->m_moveKind = UG_MOVE_SCROLL;
        // One notch of 120 moves three rows: from top row 10, a delta of 120 goes to 7 and -240 to
        // 16.
        m_ctrl->SetTopRow(m_sheet->m_topRow - (delta / 120) * 3);
        if (m_ctrl->m_sideHdg->GetSafeHwnd())
            m_ctrl->m_sideHdg->InvalidateRect(nullptr, TRUE);
    }
    return (BOOL)Default();
}

// --- keyboard ----------------------------------------------------------------

void CUGGrid::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    (void)repeat;
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    CUGGridInfo* s = m_sheet;
    s->m_moveKind = UG_MOVE_KEYBOARD;
    int step = 1;
    // A held key speeds up by the cube of the level. With m_keyAccel at 10, repeats 1 to 9 step by
    // 1, 10 to 19 by 2, 20 to 29 by 9 and 30 to 39 by 28. A setting of 0 keeps the step at 1.
    if (s->m_keyAccel >= 1) {
        m_keyRepeatCount++;
        const int level = m_keyRepeatCount / s->m_keyAccel;
        step = level * level * level + 1;
        // The pause applies to the slow first level and from the second repeat on, so a single
        // press is not held up.
        if (s->m_keyDelay > 0 && level == 0 && m_keyRepeatCount > 1)
            Sleep((DWORD)s->m_keyDelay);
    }
    // The cell type and then the control may change the key, and Navigate acts on what is left.
    UINT k = key;
    const int processed = TypeAt(s->m_currentCol, s->m_currentRow)->OnKeyDown(s->m_currentCol, s->m_currentRow, &k);
    m_ctrl->OnGridKeyDown(&k, processed);
    Navigate(k, step);
}

void CUGGrid::Navigate(UINT key, int step)
{
    CUGGridInfo* s = m_sheet;
    CUGCtrl* ctrl = m_ctrl;
    const int c = s->m_currentCol;
    const long r = s->m_currentRow;
    const bool ctrlDown = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_PRIOR: ctrl->StepCurrentRow(UG_STEP_PAGEBACK); break;
    case VK_NEXT: ctrl->StepCurrentRow(UG_STEP_PAGEFORWARD); break;
    case VK_HOME:
        if (ctrlDown)
            ctrl->StepCurrentRow(UG_STEP_FIRST);
        else
            ctrl->StepCurrentCol(UG_STEP_FIRST);
        break;
    case VK_END:
        if (ctrlDown)
            ctrl->StepCurrentRow(UG_STEP_LAST);
        else
            ctrl->StepCurrentCol(UG_STEP_LAST);
        break;
    case VK_LEFT:
    case VK_UP: {
        const bool horizontal = key == VK_LEFT;
        int tc = horizontal ? c - step : c;
        long tr = horizontal ? r : r - step;
        // A target before column or row 0 is not looked up as a join and takes the plain move.
        // From column 5, a target of 4 in a block that starts at 2 moves the drag cell by -3.
        if ((horizontal ? tc : tr) >= 0 && ctrl->GetJoinStart(&tc, &tr) == UG_SUCCESS) {
            // Into a joined block: the drag cell goes to its origin.
            ctrl->SetCurrentCell(s->m_dragCol + tc - c, s->m_dragRow + tr - r);
        } else if (horizontal) {
            ctrl->SetCurrentCol(s->m_dragCol - step);
        } else {
            ctrl->SetCurrentRow(s->m_dragRow - step);
        }
        break;
    }
    case VK_RIGHT:
    case VK_DOWN: {
        const bool horizontal = key == VK_RIGHT;
        int oc = c, ec = c;
        long orow = r, er = r;
        // Within a joined block the step is lengthened so that it leaves the block: in columns 2
        // to 4, from current column 2, a step of 1 becomes 3 and lands on 5.
        if (ctrl->GetJoinRange(&oc, &orow, &ec, &er) == UG_SUCCESS)
            step += horizontal ? ec - oc : (int)(er - orow);
        int tc = horizontal ? c + step : c;
        long tr = horizontal ? r : r + step;
        if (ctrl->GetJoinStart(&tc, &tr) == UG_SUCCESS) {
            ctrl->SetCurrentCell(s->m_dragCol + tc - c, s->m_dragRow + tr - r);
        } else if (horizontal) {
            ctrl->SetCurrentCol(s->m_dragCol + step);
        } else {
            ctrl->SetCurrentRow(s->m_dragRow + step);
        }
        break;
    }
    default: break;
    }
}

void CUGGrid::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    (void)repeat;
    (void)flags;
    // Releasing a key ends the speed-up; the next press starts counting again.
    m_keyRepeatCount = 0;
    if (!m_ctrl || !m_sheet)
        return;
    UINT k = key;
    const int col = m_sheet->m_currentCol;
    const long row = m_sheet->m_currentRow;
    const int processed = TypeAt(col, row)->OnKeyUp(col, row, &k);
    m_ctrl->OnGridKeyUp(&k, processed);
}

void CUGGrid::OnChar(UINT ch, UINT repeat, UINT flags)
{
    (void)repeat;
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    UINT c = ch;
    const int col = m_sheet->m_currentCol;
    const long row = m_sheet->m_currentRow;
    const int processed = TypeAt(col, row)->OnChar(col, row, &c);
    m_ctrl->OnGridChar(&c, processed);
}

// --- help and tooltips ------------------------------------------------------------

LRESULT CUGGrid::OnHelpHitTest(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (!m_ctrl)
        return 0;
    int col = -1;
    long row = -1;
    RECT rect;
    // The casts keep coordinates left of or above the client area negative.
    m_ctrl->HitTestCellRect((short)LOWORD(lParam), (short)HIWORD(lParam), &col, &row, &rect);
    return m_ctrl->OnGetHelpId(col, row, UG_SECTION_GRID);
}

LRESULT CUGGrid::OnHelp(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW || !m_ctrl || !m_sheet)
        return 0;
    int col = m_sheet->m_currentCol;
    long row = m_sheet->m_currentRow;
    // With F1 down the question is about the current cell; otherwise it is about the cell under
    // the pointer.
    if (GetKeyState(VK_F1) >= 0) {
        POINT pt = info->MousePos;
        ScreenToClient(&pt);
        col = -1;
        row = -1;
        m_ctrl->HitTestCell(pt.x, pt.y, &col, &row);
    }
    const int id = m_ctrl->OnGetHelpId(col, row, UG_SECTION_GRID);
    // An id of 0 means no help for the cell, and the message is reported as not handled.
    if (id == 0)
        return 0;
    if (CWinApp* app = FwGetApp())
        app->WinHelp((DWORD_PTR)id, HELP_CONTEXT);
    return 1;
}

INT_PTR CUGGrid::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    if (!m_ctrl)
        return -1;
    int col = -1;
    long row = -1;
    if (m_ctrl->HitTestCell(point.x, point.y, &col, &row) != UG_SUCCESS)
        return -1;
    // g_tips is shared by every CUGGrid, as it belongs to this source file and not to the object.
    return UGToolHitTest(g_tips, m_hWnd, col, row, info);
}

BOOL CUGGrid::OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result)
{
    (void)id;
    if (result)
        *result = 0;
    if (!m_ctrl || !nmhdr)
        return FALSE;
    POINT pt;
    // The pointer is read afresh for the request; it may have left the cells by now, and then no
    // text is given.
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    int col = -1;
    long row = -1;
    if (m_ctrl->HitTestCell(pt.x, pt.y, &col, &row) != UG_SUCCESS)
        return FALSE;
    return UGFillToolTip(g_tips, m_ctrl, nmhdr, col, row, UG_SECTION_GRID, true);
}
