// CUGCtrl: the current cell, moves and scrolling, and the announcement of
// what changed (UpdateAfterMove).
#include "grid/UGCtrl.h"

namespace {

// A move from `drag` to `*target` along one axis does not stop inside the
// joined block [start, end] the target is in: moving forward it stops at the
// block's start when coming from before it, else just past its end; moving
// back from inside or past it, just before its start.
template <class T>
void StepOverJoin(T drag, T start, T end, T count, T* target)
{
    // With ten rows, a block 3 to 5 and a target of 4, a drag at 2 lands on 3, while a drag
    // already at 3 lands on 6. If the block reaches the last index there is nothing past it, and
    // the target is left as it was.
    if (*target > drag) {
        if (drag < start)
            *target = start;
        else if (end + 1 < count)
            *target = end + 1;
    } else if (drag <= end && start - 1 >= 0) {
        *target = start - 1;
    }
}

}  // namespace

bool CUGCtrl::IsShiftDown() const
{
    // GetKeyState sets the high bit of its short result while the key is down, so a negative value
    // means pressed; the low toggle bit has no effect on this test.
    return GetKeyState(VK_SHIFT) < 0;
}

bool CUGCtrl::IsCtrlDown() const
{
    return GetKeyState(VK_CONTROL) < 0;
}

// Before a plain keyboard step the current cell is set back to the origin the selection reports.
// The drag cell, from which the steps are counted, is not touched here.
void CUGCtrl::MoveFromOrigin()
{
    CUGGridInfo* s = m_sheet;
    if (s->m_moveKind == UG_MOVE_KEYBOARD && !IsShiftDown() && !IsCtrlDown()) {
        int c;
        long r;
        // GetOrigin fills locals, so the current cell keeps its old value unless the call reports
        // success.
        if (s->m_multiSelect->GetOrigin(&c, &r) == UG_SUCCESS) {
            s->m_currentCol = c;
            s->m_currentRow = r;
        }
    }
}

// Moves the drag row; the current row follows later in UpdateAfterMove. Returns UG_ERROR when
// there is no row to go to and 2 when a notification refuses. The refusals come before the drag
// row is written, so a refused move leaves the drag cell where it was.
int CUGCtrl::SetCurrentRow(long row)
{
    CUGGridInfo* s = m_sheet;
    MoveFromOrigin();
    if (row == s->m_dragRow)
        return UG_SUCCESS;
    if (ClampTargetRow(&row) != UG_SUCCESS)
        return UG_ERROR;
    // Clamping can bring the target back to where the drag row already is: from row 0, a target of
    // -1 becomes 0. That counts as success and announces nothing.
    if (row == s->m_dragRow)
        return UG_SUCCESS;
    if (!OnCanMoveCell(s->m_dragCol, s->m_dragRow, s->m_dragCol, row))
        return 2;
    // m_bottomRow is exclusive here. The row passed on is the target itself, not the top row that
    // KeepDragRowVisible works out later.
    if (row < s->m_topRow || row >= s->m_bottomRow) {
        if (!OnCanViewMove(s->m_leftCol, s->m_topRow, s->m_leftCol, row))
            return 2;
    }
    // The order matters: KeepDragRowVisible reads m_dragRow, and UpdateAfterMove compares the
    // resulting top row with the previous one to announce both changes together.
    s->m_dragRow = row;
    KeepDragRowVisible();
    UpdateAfterMove();
    return UG_SUCCESS;
}

int CUGCtrl::SetCurrentCol(int col)
{
    CUGGridInfo* s = m_sheet;
    MoveFromOrigin();
    if (col == s->m_dragCol)
        return UG_SUCCESS;
    if (ClampTargetCol(&col) != UG_SUCCESS)
        return UG_ERROR;
    if (col == s->m_dragCol)
        return UG_SUCCESS;
    // The data source is asked first and has to answer exactly 1; the control's own OnCanMoveCell
    // only has to answer something other than zero.
    if (s->m_dataSource->OnCanMove(s->m_dragCol, s->m_dragRow, col, s->m_dragRow) != 1)
        return 2;
    if (!OnCanMoveCell(s->m_dragCol, s->m_dragRow, col, s->m_dragRow))
        return 2;
    if (col < s->m_leftCol || col >= s->m_rightCol) {
        if (!OnCanViewMove(s->m_leftCol, s->m_topRow, col, s->m_topRow))
            return 2;
    }
    s->m_dragCol = col;
    KeepDragColVisible();
    UpdateAfterMove();
    return UG_SUCCESS;
}

// Goes to an absolute cell. Unlike the row and column setters it does not clamp: a target outside
// the grid is refused with 2, and no further rows are requested from the data source.
int CUGCtrl::SetCurrentCell(int col, long row)
{
    CUGGridInfo* s = m_sheet;
    if (col == s->m_dragCol && row == s->m_dragRow) {
        // The drag cell does not change, so UpdateAfterMove is not run; a shift click on it still
        // has to reach the selection, and the grid is redrawn directly.
        if (IsShiftDown() && (s->m_multiSelectMode & (UG_MULTISEL_CELLS | UG_MULTISEL_ROWS))) {
            s->m_multiSelect->OnLClick(col, row, s->m_moveKeyFlags);
            RedrawAll();
        }
        return UG_SUCCESS;
    }
    // A cell outside the grid cannot become current.
    if (col < 0 || col >= s->m_numberCols || row < 0 || row >= s->m_numberRows)
        return 2;
    // Joined cells are entered through their start cell, so the questions below and the stored
    // drag cell use the adjusted position. The range check has to come first, while col and row
    // are still the caller's values.
    if (s->m_joinsEnabled)
        GetJoinStart(&col, &row);
    // Permission is asked for a move from the current cell, not from the drag cell as in
    // SetCurrentRow and SetCurrentCol. The two can differ while a selection is being extended.
    if (s->m_dataSource->OnCanMove(s->m_currentCol, s->m_currentRow, col, row) != 1 ||
        !OnCanMoveCell(s->m_currentCol, s->m_currentRow, col, row))
        return 2;
    if (!m_viewStays && (col < s->m_leftCol || col >= s->m_rightCol || row < s->m_topRow || row >= s->m_bottomRow)) {
        if (!OnCanViewMove(s->m_leftCol, s->m_topRow, col, row))
            return 2;
    }
    s->m_dragCol = col;
    s->m_dragRow = row;
    // With m_viewStays set, the cell may end up outside the visible part; OnCanViewMove was not
    // asked either, since the top row and left column stay put.
    if (!m_viewStays) {
        KeepDragColVisible();
        KeepDragRowVisible();
    }
    UpdateAfterMove();
    return UG_SUCCESS;
}

int CUGCtrl::SetCurrentCellInPlace(int col, long row)
{
    // The earlier flag is saved instead of being reset to false, so a nested call made from a
    // notification does not end the outer call's hold on the view.
    const bool was = m_viewStays;
    m_viewStays = true;
    const int result = SetCurrentCell(col, row);
    m_viewStays = was;
    return result;
}

// The top row follows the drag row: up to it when it is above the view, or
// down so that it is the last fully visible row. The walk only covers the
// rows between the top row and the drag row, never more than one view.
void CUGCtrl::KeepDragRowVisible()
{
    CUGGridInfo* s = m_sheet;
    const long drag = s->m_dragRow;
    if (drag < 0 || drag >= s->m_numberRows)
        return;
    // Locked rows are not part of the scrolled area, so a drag row among them leaves the top row
    // alone. Any other row above the view becomes the top row itself.
    if (drag < s->m_topRow) {
        if (drag >= s->m_numLockRows)
            s->m_topRow = drag;
        return;
    }
    if (s->m_topRow == drag)
        return;
    // Only the height below the locked rows counts as the view, since those rows take their space
    // at the top whatever the top row is.
    const long long avail = (long long)s->m_gridHeight - s->m_lockRowsHeight;
    long top = s->m_topRow;
    if (s->m_uniformRowHeight) {
        if (s->m_defaultRowHeight > 0) {
            // With 100 pixels available and rows of 20, five rows fit; for drag row 12 the lowest
            // usable top row is 12 - 5 + 1 = 8. A top row of 3 moves to 8, while a top row of 10
            // already shows the drag row and stays.
            const long lowest = drag - (long)(avail / s->m_defaultRowHeight) + 1;
            if (top < lowest)
                top = lowest;
        }
    } else {
        // Heights are taken off from the drag row upwards. With 100 pixels, rows of 30, drag row 9
        // and top row 2, rows 9, 8 and 7 leave 10, row 6 no longer fits, and the top row becomes
        // 7. If the walk reaches the old top row without running out, nothing scrolls.
        long long remaining = avail;
        for (long r = drag; r >= s->m_topRow; r--) {
            remaining -= GetRowHeight(r);
            if (remaining < 0) {
                if (top < r + 1)
                    top = r + 1;
                break;
            }
        }
    }
    // A drag row taller than the view gives drag + 1 in both branches above; the cap shows that
    // row from its top instead of scrolling past it.
    if (top > drag)
        top = drag;
    s->m_topRow = top;
}

void CUGCtrl::KeepDragColVisible()
{
    CUGGridInfo* s = m_sheet;
    const int drag = s->m_dragCol;
    if (drag < 0 || drag >= s->m_numberCols)
        return;
    if (drag < s->m_leftCol) {
        if (drag >= s->m_numLockCols)
            s->m_leftCol = drag;
        return;
    }
    if (s->m_leftCol == drag)
        return;
    // The same upward walk as for rows, but with the stored width of each column. With 200 pixels,
    // columns of 80 and drag column 6, columns 6 and 5 fit and column 4 does not, so 5 is wanted;
    // an m_maxLeftCol of 4 would hold it at 4.
    long long remaining = (long long)s->m_gridWidth - s->m_lockColsWidth;
    int left = s->m_leftCol;
    for (int c = drag; c >= s->m_leftCol; c--) {
        remaining -= s->m_cols[(size_t)c].width;
        if (remaining < 0) {
            // Never further than the column at which the last column fits.
            int wanted = c + 1;
            if (wanted > s->m_maxLeftCol)
                wanted = s->m_maxLeftCol;
            if (left < wanted)
                left = wanted;
            break;
        }
    }
    if (left > drag)
        left = drag;
    s->m_leftCol = left;
}

int CUGCtrl::SetTopRow(long row)
{
    CUGGridInfo* s = m_sheet;
    if (row == s->m_topRow)
        return UG_SUCCESS;
    // The upper limit is applied before the locked rows, so the locked rows win when the two
    // conflict: a largest top row of 1 with two locked rows gives 2.
    if (row > s->m_maxTopRow)
        row = s->m_maxTopRow;
    if (row < s->m_numLockRows)
        row = s->m_numLockRows;
    // Asked after the clamping, so the notification sees the row that will really become the top
    // row.
    if (!OnCanViewMove(s->m_leftCol, s->m_topRow, s->m_leftCol, row))
        return 2;
    s->m_topRow = row;
    UpdateAfterMove();
    return UG_SUCCESS;
}

int CUGCtrl::SetLeftCol(int col)
{
    CUGGridInfo* s = m_sheet;
    if (col == s->m_leftCol)
        return UG_SUCCESS;
    if (col > s->m_maxLeftCol)
        col = s->m_maxLeftCol;
    if (col < s->m_numLockCols)
        col = s->m_numLockCols;
    if (!OnCanViewMove(s->m_leftCol, s->m_topRow, col, s->m_topRow))
        return 2;
    // Scrolling on at the right end is clamped back to the present column; the check avoids a full
    // UpdateAfterMove when nothing has moved.
    if (col != s->m_leftCol) {
        s->m_leftCol = col;
        UpdateAfterMove();
    }
    return UG_SUCCESS;
}

// Turns a requested row into one the drag cell can take, growing the grid first if the data source
// can supply rows. UG_ERROR means the drag row is already the last one and nothing lies beyond it.
int CUGCtrl::ClampTargetRow(long* target)
{
    CUGGridInfo* s = m_sheet;
    if (*target >= s->m_numberRows) {
        const long count = s->m_numberRows;
        // The number of rows needed for the target to exist: with 100 rows and a target of 104,
        // five are missing, rows 100 to 104.
        const long missing = *target - count + 1;
        int added = 0;
        const int result = s->m_dataSource->RequestMoreRows(count, missing, &added);
        // Called whatever the source answered, and before the grid grows, so an application can
        // add the rows itself here; the unchanged row count tested next tells whether it did.
        OnRowsPastEnd(count, missing, added);
        // A source that supplied rows grows the grid (unless the application
        // already did).
        if (result == UG_SUCCESS && added > 0 && s->m_numberRows == count)
            SetRowCount(count + added, FALSE);
        // Checked against the count as it is now. If the source added only three rows to 100, a
        // target of 104 becomes 102, the new last row.
        if (*target >= s->m_numberRows) {
            if (s->m_dragRow == s->m_numberRows - 1)
                return UG_ERROR;
            *target = s->m_numberRows - 1;
        }
    }
    if (*target < 0)
        *target = 0;
    // The join is looked up in the drag column, because a vertical step stays in it. GetJoinRange
    // receives the target through startRow and gives the block's first row back in the same
    // variable.
    if (s->m_joinsEnabled && s->m_dragCol >= 0) {
        int c = s->m_dragCol;
        long startRow = *target;
        int endCol;
        long endRow;
        if (GetJoinRange(&c, &startRow, &endCol, &endRow) == UG_SUCCESS)
            StepOverJoin(s->m_dragRow, startRow, endRow, s->m_numberRows, target);
    }
    return UG_SUCCESS;
}

int CUGCtrl::ClampTargetCol(int* target)
{
    CUGGridInfo* s = m_sheet;
    if (*target >= s->m_numberCols) {
        if (s->m_dragCol == s->m_numberCols - 1)
            return UG_ERROR;
        *target = s->m_numberCols - 1;
    }
    if (*target == s->m_dragCol)
        return UG_SUCCESS;
    if (*target < 0)
        *target = 0;
    if (s->m_joinsEnabled && s->m_dragRow >= 0) {
        int startCol = *target;
        long r = s->m_dragRow;
        int endCol;
        long endRow;
        if (GetJoinRange(&startCol, &r, &endCol, &endRow) == UG_SUCCESS)
            StepOverJoin(s->m_dragCol, startCol, endCol, s->m_numberCols, target);
    }
    return UG_SUCCESS;
}

// --- scrolling and stepping ------------------------------------------------

// The row just before the rows that fill one page up to and including `from`.
int CUGCtrl::RowPageBack(long from) const
{
    // With a page of 100 and rows of 30, going back from row 10 uses up rows 10, 9 and 8 and
    // returns 7. The result is -1 when the rows run out first; the setters raise that to a valid
    // row.
    const long long page = (long long)m_sheet->m_gridHeight - m_sheet->m_lockRowsHeight;
    long long remaining = page;
    long r = from;
    while (r >= 0) {
        const int h = GetRowHeight(r);
        if (remaining < h)
            break;
        remaining -= h;
        r--;
    }
    return (int)r;
}

// The row just after the rows that fill one page from `from` on; rows at or
// past the largest top row count with the default height, so the walk ends.
int CUGCtrl::RowPageForward(long from) const
{
    const CUGGridInfo* s = m_sheet;
    const long long page = (long long)s->m_gridHeight - s->m_lockRowsHeight;
    // At least one pixel, because a height of zero past the end would never use up the page.
    const int fallback = s->m_defaultRowHeight > 0 ? s->m_defaultRowHeight : 1;
    long long remaining = page;
    long r = from;
    for (;;) {
        // GetRowHeight is not asked about rows that do not exist. The result may therefore lie
        // past the last row: SetTopRow cuts it back, while SetCurrentRow lets ClampTargetRow
        // request more rows for it.
        const int h = (r >= s->m_maxTopRow || r >= s->m_numberRows) ? fallback : GetRowHeight(r);
        if (remaining < h)
            break;
        remaining -= h;
        r++;
    }
    return (int)r;
}

// Gives the unclamped target of a step; keeping it within the grid is left to SetTopRow and
// SetCurrentRow. On false, *row has not been set and must not be used.
bool CUGCtrl::RowAfterStep(long from, int how, long* row) const
{
    switch (how) {
    case UG_STEP_BACK: *row = from - 1; break;
    case UG_STEP_FORWARD: *row = from + 1; break;
    case UG_STEP_PAGEBACK: {
        // The row itself may be taller than a page: then one row back.
        long back = RowPageBack(from);
        *row = back == from ? from - 1 : back;
        break;
    }
    case UG_STEP_PAGEFORWARD: {
        long forward = RowPageForward(from);
        *row = forward == from ? from + 1 : forward;
        break;
    }
    case UG_STEP_FIRST: *row = 0; break;
    case UG_STEP_LAST: *row = m_sheet->m_numberRows - 1; break;
    default: return false;
    }
    return true;
}

int CUGCtrl::ScrollTopRow(int how)
{
    const CUGGridInfo* s = m_sheet;
    if (s->m_numberRows == 0)
        return UG_ERROR;
    long row;
    // A step by one passes over hidden rows.
    if (how == UG_STEP_BACK) {
        // With the top row at 8 and rows 6 and 7 of height zero, the step goes to row 5. If only
        // hidden rows lie above, the view stays where it is.
        row = s->m_topRow - 1;
        while (row >= 0 && GetRowHeight(row) == 0)
            row--;
        if (row < 0)
            return UG_SUCCESS;
    } else if (how == UG_STEP_FORWARD) {
        if (s->m_topRow >= s->m_numberRows - 1)
            return UG_SUCCESS;
        row = s->m_topRow + 1;
        while (row < s->m_numberRows && GetRowHeight(row) == 0)
            row++;
        if (row >= s->m_numberRows)
            return UG_SUCCESS;
    } else if (!RowAfterStep(s->m_topRow, how, &row)) {
        return UG_SUCCESS;
    }
    return SetTopRow(row);
}

// Steps are counted from the drag row, not the current row, so repeated steps that extend a
// selection carry on from its moving end.
int CUGCtrl::StepCurrentRow(int how)
{
    long row;
    if (!RowAfterStep(m_sheet->m_dragRow, how, &row))
        return UG_SUCCESS;
    return SetCurrentRow(row);
}

namespace {

// Walks from `from` by column widths (the default width for columns left of
// 0) until a page is used up; the column reached.
int PageCol(const CUGGridInfo* s, int from, bool back)
{
    const int fallback = s->m_defaultColWidth > 0 ? s->m_defaultColWidth : 1;
    long long remaining = (long long)s->m_gridWidth - s->m_lockColsWidth;
    int c = from;
    // With a page of 300 and columns of 100, going forward from column 2 ends at 5. Going back may
    // give a negative column, which the setters raise; the default width left of 0 makes that walk
    // end.
    while (remaining >= 0 && c < s->m_numberCols) {
        remaining -= c < 0 ? fallback : s->m_cols[(size_t)c].width;
        if (remaining < 0)
            break;
        c += back ? -1 : 1;
    }
    return c;
}

}  // namespace

bool CUGCtrl::ColAfterStep(int from, int how, int* col) const
{
    switch (how) {
    case UG_STEP_BACK: *col = from - 1; break;
    case UG_STEP_FORWARD: *col = from + 1; break;
    case UG_STEP_PAGEBACK: *col = PageCol(m_sheet, from, true); break;
    case UG_STEP_PAGEFORWARD: *col = PageCol(m_sheet, from, false); break;
    case UG_STEP_FIRST: *col = 0; break;
    // Asks for the last column itself; when scrolling, SetLeftCol cuts this down to m_maxLeftCol
    // so that the view stays filled.
    case UG_STEP_LAST: *col = m_sheet->m_numberCols - 1; break;
    default: return false;
    }
    return true;
}

int CUGCtrl::ScrollLeftCol(int how)
{
    if (m_sheet->m_numberCols == 0)
        return UG_ERROR;
    int col;
    if (!ColAfterStep(m_sheet->m_leftCol, how, &col))
        return UG_SUCCESS;
    return SetLeftCol(col);
}

int CUGCtrl::StepCurrentCol(int how)
{
    int col;
    if (!ColAfterStep(m_sheet->m_dragCol, how, &col))
        return UG_SUCCESS;
    return SetCurrentCol(col);
}

// --- announcing a move -------------------------------------------------------

int CUGCtrl::UpdateAfterMove()
{
    // Each setter ends here after storing its drag cell or view position. The current cell is
    // worked out first, then differences from the m_previous fields are announced, the windows are
    // updated, and only then are those fields brought up to date.
    CUGGridInfo* s = m_sheet;
    CUGMultiSelect* sel = s->m_multiSelect;

    // Without cell or row selection, or during an edit, the current cell simply follows the drag
    // cell. Otherwise the selection handles the move and its origin becomes the current cell,
    // which may stay behind while the drag cell moves on.
    if (!(s->m_multiSelectMode & (UG_MULTISEL_CELLS | UG_MULTISEL_ROWS)) || m_editInProgress) {
        s->m_currentCol = s->m_dragCol;
        s->m_currentRow = s->m_dragRow;
    } else {
        switch (s->m_moveKind) {
        case UG_MOVE_KEYBOARD: sel->OnKeyMove(s->m_dragCol, s->m_dragRow); break;
        case UG_MOVE_LCLICK: sel->OnLClick(s->m_dragCol, s->m_dragRow, s->m_moveKeyFlags); break;
        case UG_MOVE_RCLICK: sel->OnRClick(s->m_dragCol, s->m_dragRow, s->m_moveKeyFlags); break;
        case UG_MOVE_DRAG: sel->OnDragMove(s->m_dragCol, s->m_dragRow, s->m_moveKeyFlags); break;
        default: break;
        }
        int c;
        long r;
        if (sel->GetOrigin(&c, &r) == UG_SUCCESS) {
            s->m_currentCol = c;
            s->m_currentRow = r;
        }
    }

    // Copies are taken because a notification below may itself move the cell and change these
    // fields; the rest of this announcement then still speaks of one consistent move.
    const int prevCol = s->m_previousCol, curCol = s->m_currentCol;
    const long prevRow = s->m_previousRow, curRow = s->m_currentRow;
    const bool colChanged = prevCol != curCol;
    const bool rowChanged = prevRow != curRow;
    if (colChanged) {
        s->m_dataSource->OnColChange(prevCol, curCol);
        OnColChange(prevCol, curCol);
    }
    if (rowChanged) {
        s->m_dataSource->OnRowChange(prevRow, curRow);
        OnRowChange(prevRow, curRow);
    }
    if (colChanged || rowChanged)
        OnCellChange(prevCol, curCol, prevRow, curRow);
    if (s->m_leftCol != s->m_previousLeftCol)
        OnLeftColChange(s->m_previousLeftCol, s->m_leftCol);
    if (s->m_topRow != s->m_previousTopRow)
        OnTopRowChange(s->m_previousTopRow, s->m_topRow);

    MoveTrackingWindow();

    if (colChanged || rowChanged) {
        CUGCell cell;
        // A negative previous column or row means there was no cell before, so no cell type has
        // focus to lose. Where there was one, it is told before the new cell's type gains focus.
        if (prevCol >= 0 && prevRow >= 0) {
            GetCell(prevCol, prevRow, &cell);
            GetCellTypeByIndex(cell.GetCellType())->OnKillFocus(prevCol, prevRow, &cell);
        }
        if (curCol >= 0 && curRow >= 0) {
            GetCell(curCol, curRow, &cell);
            GetCellTypeByIndex(cell.GetCellType())->OnSetFocus(curCol, curRow, &cell);
        }
    }

    if (s->m_paintingEnabled) {
        m_grid->Moved();
        m_sideHdg->Moved();
        m_topHdg->Moved();
        m_vScroll->Update();
        m_hScroll->Update();
    }

    // Stored last, so that notifications and windows called above can still read the old position.
    // Storing them earlier would also hide the scroll changes compared above.
    s->m_previousTopRow = s->m_topRow;
    s->m_previousRow = s->m_currentRow;
    s->m_previousLeftCol = s->m_leftCol;
    s->m_previousCol = s->m_currentCol;

    // The view-change notice goes to the current cell's type (the cell types
    // only use it to close their popups).
    if (s->m_currentCol >= 0 && s->m_currentRow >= 0) {
        CUGCell cell;
        GetCell(s->m_currentCol, s->m_currentRow, &cell);
        return GetCellTypeByIndex(cell.GetCellType())->OnViewChange(s->m_currentCol, s->m_currentRow, &cell);
    }
    return 0;
}

void CUGCtrl::MoveTrackingWindow()
{
    CUGGridInfo* s = m_sheet;
    if (!m_trackingWnd || !m_trackingWnd->GetSafeHwnd() || !m_grid->GetSafeHwnd())
        return;
    RECT cell;
    // The cell rectangle starts in the grid's client coordinates and is converted to screen
    // coordinates, because GetWindowRect returns those and the two are compared below.
    GetCellRect(s->m_dragCol, s->m_dragRow, &cell);
    m_grid->ClientToScreen(&cell);
    CRect wnd;
    m_trackingWnd->GetWindowRect(&wnd);
    const int w = wnd.Width(), h = wnd.Height();
    bool moved = false;
    // In mode 1 the window follows the cell, 30 pixels to its right. In other modes it keeps its
    // place unless it covers the cell.
    if (s->m_trackingWndMode == 1) {
        wnd = CRect(cell.right + 30, cell.top, cell.right + 30 + w, cell.top + h);
        moved = true;
    }
    CRect overlap;
    if (overlap.IntersectRect(&wnd, &cell)) {
        // The sides are tried in the order right, below, left, above, with a gap of 5. On a screen
        // 1920 wide, a cell ending at 1900 and a window of 100 would need 2005, so below is tried
        // next. If no side fits, a window not yet placed by mode 1 stays where it is.
        const int screenW = GetSystemMetrics(SM_CXSCREEN);
        const int screenH = GetSystemMetrics(SM_CYSCREEN);
        if (cell.right + 5 + w <= screenW)
            wnd = CRect(cell.right + 5, wnd.top, cell.right + 5 + w, wnd.top + h);
        else if (cell.bottom + 5 + h <= screenH)
            wnd = CRect(wnd.left, cell.bottom + 5, wnd.left + w, cell.bottom + 5 + h);
        else if (cell.left - 5 - w >= 0)
            wnd = CRect(cell.left - 5 - w, wnd.top, cell.left - 5, wnd.top + h);
        else if (cell.top - 5 - h >= 0)
            wnd = CRect(wnd.left, cell.top - 5 - h, wnd.left + w, cell.top - 5);
        else if (!moved)
            return;
    }
    // Both rectangles are passed by pointer in screen coordinates, so a handler can still change
    // the window's place before it is applied.
    OnTrackingWindowMove(&cell, &wnd);
    CWnd* parent = m_trackingWnd->GetParent();
    // MoveWindow expects parent client coordinates for a child window but screen coordinates for a
    // top-level one.
    if (parent && (m_trackingWnd->GetStyle() & WS_CHILD))
        parent->ScreenToClient(&wnd);
    m_trackingWnd->MoveWindow(&wnd, TRUE);
    m_trackingWnd->UpdateWindow();
    RedrawAll();
}
