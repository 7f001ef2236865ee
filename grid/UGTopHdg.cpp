/*
 * Paints the column headings and turns mouse input over them into clicks, column or row sizing,
 * and column moves. Hovering lets FindEdge arm an edge; a press then starts sizing on it, or else
 * reports a click and may mark a column to move. Further moves go to DragEdge or MoveColumnTo, and
 * the release to EndDrag or FinishColumnMove. Sizes and scroll position live in the shared
 * m_sheet. Painting, hit testing and the edge search walk the columns by the same rule, so a
 * change to one walk must be made in the others.
 */
#include "grid/UGTopHdg.h"

#include "grid/UGCtrl.h"

namespace {
const int kEdgeReach = 3;  // an edge is hit closer than this on either side
}  // namespace

BEGIN_MESSAGE_MAP(CUGTopHdg, CUGHdgWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CUGTopHdg::CUGTopHdg()
    : CUGHdgWnd(UG_SECTION_TOPHDG, {&CUGCtrl::OnTopHdgLClicked, &CUGCtrl::OnTopHdgRClicked, &CUGCtrl::OnTopHdgDClicked})
{}

CUGTopHdg::~CUGTopHdg() {}

BOOL CUGTopHdg::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

void CUGTopHdg::Update()
{
    if (!m_ctrl || !m_sheet)
        return;
    const int n = m_sheet->m_numberTopHdgRows;
    if (n >= 1)
        m_ctrl->SetTopHdgRowHeight(-n, FarthestSize(m_sheet->m_topHdgHeights, n, m_sheet->m_topHdgHeight));
    Repaint();
}

void CUGTopHdg::Moved()
{
    if (!GetSafeHwnd() || !m_sheet)
        return;
    if (m_sheet->m_leftCol != m_sheet->m_previousLeftCol) {
        // UpdateWindow paints at once instead of waiting for the message queue to run empty, so
        // the headings keep up with the scrolled cells.
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
}

// Works in the heading's client coordinates and covers the whole join when the cell belongs to
// one. Parts that are out of view or out of range keep their starting value, so the rectangle can
// come out empty although the call answers UG_SUCCESS.
int CUGTopHdg::GetCellRect(int col, long row, RECT* rect)
{
    if (!rect || !m_ctrl || !m_sheet)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    int endCol = col;
    long endRow = row;
    JoinRange(&col, &row, &endCol, &endRow);
    *rect = RECT{0, 0, 0, 0};
    // x: as in the cell area; a column scrolled out to the left starts at the
    // locked width.
    if (col >= s->m_numLockCols)
        rect->left = rect->right = s->m_lockColsWidth;
    long x;
    if (m_ctrl->GetColOffset(col, &x))
        rect->left = x;
    if (m_ctrl->GetColOffset(endCol, &x))
        rect->right = x + m_ctrl->GetColWidth(endCol);
    // y: row -n at the top down to row -1 next to the cells.
    const int n = s->m_numberTopHdgRows;
    // Adds up the rows above `hr`; index i holds the height of row -(i + 1). With n = 3 and
    // heights {20, 18, 16}, row -1 starts at 16 + 18 = 34 and row -3 at 0.
    auto rowTop = [&](long hr) {
        long top = 0;
        for (int i = n - 1; i > -hr - 1; i--)
            top += s->m_topHdgHeights[(size_t)i];
        return top;
    };
    if (-row - 1 < n && row < 0)
        rect->top = rowTop(row);
    // The range test also guards the index: a row outside -n..-1 would read past the heights.
    if (-endRow - 1 < n && endRow < 0)
        rect->bottom = rowTop(endRow) + s->m_topHdgHeights[(size_t)(-endRow - 1)];
    return UG_SUCCESS;
}

int CUGTopHdg::GetCellFromPoint(POINT point, int* col, long* row, RECT* rect)
{
    if (!m_ctrl || !m_sheet)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    int hitCol = -1;
    long hitRow = 0;
    RECT r = {0, 0, 0, 0};
    long sum = 0;
    for (int c = 0; c < s->m_numberCols;) {
        // After the locked columns the view goes on at m_leftCol. With 2 locked columns and
        // m_leftCol 5 the walk is 0, 1, 5, 6. The jump can land past the last column, hence the
        // second range test.
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        const int w = m_ctrl->GetColWidth(c);
        // The right end is excluded, so a point on a border belongs to the next column only, and a
        // column of width 0 is never hit.
        if (point.x >= sum && point.x < sum + w) {
            hitCol = c;
            r.left = sum;
            r.right = sum + w;
            break;
        }
        sum += w;
        c++;
    }
    bool rowFound = false;
    long top = 0;
    for (int i = s->m_numberTopHdgRows - 1; i >= 0; i--) {
        const int h = s->m_topHdgHeights[(size_t)i];
        if (point.y >= top && point.y < top + h) {
            hitRow = -(i + 1);
            r.top = top;
            r.bottom = top + h;
            rowFound = true;
            break;
        }
        top += h;
    }
    // On a miss `rect` is left as it was. Since -1 is also a real heading row, callers must go by
    // the return value and not by *row.
    if (hitCol < 0 || !rowFound) {
        if (col)
            *col = -1;
        if (row)
            *row = -1;
        return UG_ERROR;
    }
    int endCol;
    long endRow;
    // Inside a join the answer is the join's first cell and the rectangle of the whole join, not
    // the single cell under the pointer.
    if (JoinRange(&hitCol, &hitRow, &endCol, &endRow))
        GetCellRect(hitCol, hitRow, &r);
    if (col)
        *col = hitCol;
    if (row)
        *row = hitRow;
    if (rect)
        *rect = r;
    return UG_SUCCESS;
}

// --- painting ------------------------------------------------------------------

void CUGTopHdg::OnPaint()
{
    // Made before the early return on purpose: its constructor validates the update region, and
    // without that Windows would send WM_PAINT again and again.
    CPaintDC dc(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    // DrawHeadings skips cells outside the hints, so a full paint first has to put all the
    // headings in.
    m_drawHint.AddRange(0, -m_sheet->m_numberTopHdgRows, m_sheet->m_numberCols, 0);
    DrawHeadings(&dc);
    m_drawHint.ClearAll();
}

void CUGTopHdg::DrawHeadings(CDC* dc)
{
    CUGGridInfo* s = m_sheet;
    if (!m_ctrl || !s || !dc)
        return;
    CRect client;
    GetClientRect(&client);
    m_ctrl->OnBeforePaint(dc, nullptr, UG_SECTION_TOPHDG);
    CFont* oldFont = s->m_defaultFont ? dc->SelectObject(s->m_defaultFont) : nullptr;
    CUGCell cell;
    long right = 0;
    for (long row = -s->m_numberTopHdgRows; row <= -1; row++) {
        long edge = 0;
        for (int c = 0; c < s->m_numberCols;) {
            if (c == s->m_numLockCols && s->m_leftCol > c)
                c = s->m_leftCol;
            if (c >= s->m_numberCols)
                break;
            edge += m_ctrl->GetColWidth(c);
            if (m_drawHint.IsInRanges(c, row)) {
                RECT rect;
                GetCellRect(c, row, &rect);
                m_ctrl->GetCell(c, row, &cell);
                int col = c;
                long r = row;
                bool draw = true;
                // A join is drawn once, with its full rectangle. The first of its cells to be met
                // lists the join's start, and the others find it listed and draw nothing.
                if (s->m_joinsEnabled && cell.IsPropertySet(UGCP_JOIN)) {
                    m_ctrl->GetJoinStart(&col, &r, &cell);
                    if (m_drawHint.IsCellListed(col, r))
                        draw = false;
                    else
                        m_drawHint.ListCell(col, r);
                }
                if (draw && rect.right > rect.left && rect.bottom > rect.top) {
                    CUGCellType* type =
                        m_ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
                    // The dragged column looks selected only once there is a drop place, so a
                    // plain click on a heading does not change its look.
                    const int selected = (m_moveTarget >= 0 && col == m_moveSource) ? 1 : 0;
                    // Saving and restoring around each cell keeps fonts, colours and clipping set
                    // by one cell type from leaking into the next cell.
                    const int saved = dc->SaveDC();
                    type->OnDraw(dc, &rect, col, r, &cell, selected, 0);
                    dc->RestoreDC(saved);
                }
            }
            if (edge > right)
                right = edge;
            // Tested after drawing, so the column that straddles the right border is still
            // painted.
            if (edge > client.right)
                break;
            c++;
        }
    }
    // Clears what lies right of the last column. Without columns or heading rows `right` is still
    // 0 and the whole window is filled.
    if (right < client.right) {
        const RECT area = {right, 0, client.right, client.bottom};
        dc->FillSolidRect(&area, m_ctrl->OnGetSectionBackColor(UG_SECTION_TOPHDG));
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

// --- sizing edges ------------------------------------------------------------

void CUGTopHdg::FindEdge(CPoint point)
{
    CUGGridInfo* s = m_sheet;
    CRect client;
    GetClientRect(&client);
    long sum = 0;
    for (int c = 0; c < s->m_numberCols;) {
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        sum += m_ctrl->GetColWidth(c);
        // With a reach of 3, an edge at 100 is hit from 98 to 102. Columns are tried from the
        // left, so where edges lie close together the leftmost one in reach wins.
        if (point.x > sum - kEdgeReach && point.x < sum + kEdgeReach) {
            int col = c;
            // A hidden column after the edge is the one sized, so it can be
            // dragged open.
            if (col + 1 < s->m_numberCols && m_ctrl->GetColWidth(col + 1) == 0)
                col++;
            if (!m_ctrl->OnCanSizeCol(col))
                return;
            m_edgeArmed = 1;
            m_edgeKind = 0;
            m_edgeIndex = col;
            // The start size and position are taken while hovering and renewed on each move over
            // the edge, so the drag that follows begins without a jump.
            m_startSize = m_ctrl->GetColWidth(col);
            m_startPos = point.x;
            SetCursor(s->m_colSizeCursor);
            return;
        }
        if (sum > client.right)
            break;
        c++;
    }
    // The heading rows' bottom edges, from the heading's bottom upward.
    long edge = s->m_topHdgHeight;
    // Row -1 ends at the heading's bottom, and each step up takes off that row's height. With
    // heights {20, 18} and a heading of 38, the edges tried are 38 and 18.
    for (int i = 0; i < s->m_numberTopHdgRows; i++) {
        if (point.y > edge - kEdgeReach && point.y < edge + kEdgeReach) {
            if (!m_ctrl->OnCanSizeTopHdg())
                return;
            m_edgeArmed = 1;
            m_edgeKind = 1;
            m_edgeIndex = i;
            m_startSize = s->m_topHdgHeights[(size_t)i];
            m_startPos = point.y;
            m_startHdgHeight = s->m_topHdgHeight;
            SetCursor(s->m_rowSizeCursor);
            return;
        }
        edge -= s->m_topHdgHeights[(size_t)i];
    }
    if (m_edgeArmed) {
        m_edgeArmed = 0;
        SetCursor(s->m_arrowCursor);
    }
}

void CUGTopHdg::InvertOutline()
{
    // A negative left means that no outline is shown. Since drawing twice erases, callers must
    // call this with the old rectangle before they change m_outline; otherwise the old outline
    // stays on the cells.
    if (m_outline.left < 0 || !m_ctrl->m_grid->GetSafeHwnd())
        return;
    CClientDC dc(m_ctrl->m_grid);
    dc.DrawFocusRect(&m_outline);
}

void CUGTopHdg::DragEdge(CPoint point)
{
    CUGGridInfo* s = m_sheet;
    if (m_edgeKind == 0) {
        const int col = m_edgeIndex;
        int x = point.x;
        // Keeps the width from going below 0. For a column of 80 grabbed at 200, x stops at 120
        // and gives 0, while a pointer at 230 gives 110.
        if (x < m_startPos - m_startSize)
            x = m_startPos - m_startSize;
        int width = m_startSize + x - m_startPos;
        // The cell types in the visible rows may adjust the width first; the control's own hook
        // comes last and so has the final word.
        for (long r = s->m_topRow; r < s->m_bottomRow && r < s->m_numberRows; r++)
            m_ctrl->GetCellTypeOf(col, r)->OnColSizing(col, r, &width);
        m_ctrl->OnColSizing(col, &width);
        // Mode 1 avoids redrawing the cells on every move: only the headings follow, and an
        // outline marks the edge in the cell area. EndDrag repaints the cells.
        if (s->m_userSizingMode == 1) {
            m_ctrl->SetColWidth(col, width);
            Update();
            InvertOutline();
            m_outline = RECT{x - 1, 0, x + 1, s->m_gridHeight};
            InvertOutline();
        } else {
            m_ctrl->SetColWidth(col, width);
            m_ctrl->RedrawAll();
        }
        return;
    }
    int height = m_startSize + point.y - m_startPos;
    m_ctrl->SetTopHdgRowHeight(-(m_edgeIndex + 1), height > 0 ? height : 0);
    // The total is measured from the height at the start of the drag, not from the last move. A
    // heading of 40 dragged down by 5 becomes 45 however many moves that took.
    int total = m_startHdgHeight + point.y - m_startPos;
    if (total < 0)
        total = 0;
    if (m_ctrl->OnTopHdgSizing(&total) == 1) {
        s->m_topHdgHeight = total;
        m_ctrl->LayoutComponents();
    }
}

void CUGTopHdg::ReportColSized(int col)
{
    CUGGridInfo* s = m_sheet;
    const int was = m_ctrl->GetColWidth(col);
    int width = was;
    for (long r = s->m_topRow; r < s->m_bottomRow && r < s->m_numberRows; r++)
        m_ctrl->GetCellTypeOf(col, r)->OnColSized(col, r, &width);
    m_ctrl->OnColSized(col, &width);
    // The hooks receive the width by pointer; it is set again only when one of them changed it.
    if (width != was)
        m_ctrl->SetColWidth(col, width);
}

void CUGTopHdg::EndDrag()
{
    ReleaseCapture();
    // Erased before the rectangle is reset, because the erasing draw needs the old position.
    InvertOutline();
    m_outline = RECT{-1, 0, -1, 0};
    m_sizing = 0;
    if (m_edgeKind == 0)
        ReportColSized(m_edgeIndex);
    else
        m_ctrl->OnTopHdgSized(&m_sheet->m_topHdgHeight);
    if (m_ctrl->m_grid->GetSafeHwnd())
        m_ctrl->m_grid->InvalidateRect(nullptr, TRUE);
    m_ctrl->LayoutComponents();
}

// --- column moving -----------------------------------------------------------

void CUGTopHdg::MoveColumnTo(CPoint point)
{
    CUGGridInfo* s = m_sheet;
    CRect client;
    GetClientRect(&client);
    // A pointer resting outside the window sends no mouse moves, so the scrolling is driven from
    // here, one step per pass, with waiting messages handled in between.
    while (point.x < 0 || point.x > client.right) {
        // The outline goes before the scroll, since its position no longer fits the columns
        // afterwards.
        InvertOutline();
        m_outline = RECT{-1, 0, -1, 0};
        const int leftWas = s->m_leftCol;
        m_ctrl->ScrollLeftCol(point.x < 0 ? UG_STEP_BACK : UG_STEP_FORWARD);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // PM_NOREMOVE leaves the message in the queue, so returning here lets the normal
            // handler act on it with the new pointer position.
            if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)
                return;
            if (!GetMessageW(&msg, nullptr, 0, 0)) {
                // GetMessageW has taken WM_QUIT out of the queue; it is posted again so that the
                // outer message loop ends too.
                PostQuitMessage((int)msg.wParam);
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Without the button or the capture the move is over; at the end of
        // the columns there is nothing more to scroll, so wait for input.
        if (!GetSafeHwnd() || ::GetCapture() != m_hWnd || GetKeyState(VK_LBUTTON) >= 0)
            return;
        if (s->m_leftCol == leftWas)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    int col = -1;
    long row = -1;
    RECT rect;
    if (GetCellFromPoint(point, &col, &row, &rect) != UG_SUCCESS)
        return;
    // Until a drop place exists, movement within the source column counts as part of a click and
    // starts no move.
    if (col == m_moveSource && m_moveTarget < 0)
        return;
    int target = col;
    int x = rect.left;
    // The right half of a heading means a drop after it. For a heading from 100 to 180, a pointer
    // at 150 is past 140, so the target is col + 1 and the outline stands at 180.
    if (point.x > rect.left + (rect.right - rect.left) / 2) {
        target = col + 1;
        x = rect.right;
    }
    if (target > s->m_numberCols)
        target = s->m_numberCols;
    const bool first = m_moveTarget < 0;
    m_moveTarget = target;
    if (first)
        Update();
    InvertOutline();
    m_outline = RECT{x, 0, x + 2, s->m_gridHeight};
    InvertOutline();
}

void CUGTopHdg::FinishColumnMove()
{
    const int source = m_moveSource;
    const int target = m_moveTarget;
    InvertOutline();
    // `target` counts places with the source still in its old position; `t` is the column's index
    // after the move. Source 2 with target 5 gives 4, and source 5 with target 2 stays 2. The
    // hooks get `t`, MoveColumn gets `target`.
    int t = target;
    if (source < t)
        t--;
    if (m_ctrl->OnCanMoveCol(source, t)) {
        // Reported only when the column did move: a drop with no place
        // (target -1) is refused by MoveColumn.
        if (m_ctrl->MoveColumn(source, target, TRUE) == UG_SUCCESS && target >= 0)
            m_ctrl->OnColMoved(source, t);
        if (target < 0) {
            Invalidate();
        } else {
            // Cleared before the redraw, because DrawHeadings would otherwise still show the
            // source column as selected.
            m_moveTarget = -1;
            m_ctrl->RedrawAll();
        }
    } else {
        m_moveTarget = -1;
        m_ctrl->RedrawAll();
    }
    m_moveSource = -1;
    m_moveTarget = -1;
    m_outline = RECT{-1, 0, -1, 0};
}

// --- mouse -------------------------------------------------------------------

void CUGTopHdg::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_ctrl || !m_sheet)
        return;
    if (m_sizing) {
        DragEdge(point);
        return;
    }
    if (m_moveSource >= 0 && (flags & MK_LBUTTON)) {
        MoveColumnTo(point);
        return;
    }
    if (!(flags & (MK_LBUTTON | MK_RBUTTON)) && m_sheet->m_userSizingMode > 0)
        FindEdge(point);
}

void CUGTopHdg::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    FocusCellArea();
    if (!m_ctrl || !m_sheet)
        return;
    // With the capture held, moves and the release reach this window even when the pointer leaves
    // it; sizing and column moving both depend on that.
    SetCapture();
    if (m_edgeArmed) {
        m_sizing = 1;
        return;
    }
    int col = -1;
    if (ReportClick(UGClick::Left, 1, point, &col) != UG_SUCCESS)
        return;
    if (m_sheet->m_colMovingEnabled && m_ctrl->OnCanStartColDrag(col))
        m_moveSource = col;
}

void CUGTopHdg::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    if (m_sizing) {
        EndDrag();
        return;
    }
    ReleaseCapture();
    // With column moving on, a plain click can come through here too, with the target still -1,
    // and then moves nothing.
    if (m_moveSource >= 0)
        FinishColumnMove();
    ReportClick(UGClick::Left, 0, point);
}

void CUGTopHdg::OnLButtonDblClk(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    if (m_edgeArmed) {
        if (m_edgeKind == 0 && m_sheet->m_bestFitOnDblClick) {
            m_ctrl->AutoSizeColumns(m_edgeIndex, m_edgeIndex, 20, 1);
            // The fitted edge may no longer lie under the pointer, so the arming is worked out
            // afresh.
            FindEdge(point);
            ReportColSized(m_edgeIndex);
            m_sizing = 0;
        }
        return;
    }
    ReportClick(UGClick::Double, 0, point);
}

BOOL CUGTopHdg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    (void)wnd;
    (void)hitTest;
    (void)message;
    if (!m_sheet)
        return FALSE;
    if (m_edgeArmed)
        SetCursor(m_edgeKind == 1 ? m_sheet->m_rowSizeCursor : m_sheet->m_colSizeCursor);
    else
        SetCursor(m_sheet->m_arrowCursor);
    // TRUE ends the message here, so default handling does not replace the cursor just set.
    return TRUE;
}

int CUGTopHdg::HitCell(POINT point, int* col, long* row, RECT* rect)
{
    return GetCellFromPoint(point, col, row, rect);
}
