// CUGCtrl: cell access (raw, layered, stored), geometry of cells in the cell
// area, joins, repainting of cells and the selection operations.
#include "grid/UGCtrl.h"

CUGDataSource* CUGCtrl::DataSourceOf(int col) const
{
    const CUGGridInfo* s = m_sheet;
    // Heading columns (negative numbers) and columns past the last one have no entry in m_cols, so
    // the range check comes first and they fall through to the sheet's source.
    if (col >= 0 && col < s->m_numberCols && s->m_cols[(size_t)col].dataSource)
        return s->m_cols[(size_t)col].dataSource;
    return s->m_dataSource;
}

int CUGCtrl::TranslateCol(int col) const
{
    const CUGGridInfo* s = m_sheet;
    // Anything outside the data columns passes unchanged, so side heading column -1 is still -1
    // when it reaches the data source.
    if (col >= 0 && col < s->m_numberCols)
        return s->m_cols[(size_t)col].translation;
    return col;
}

// Reads only what the data source holds: no column defaults, no OnCellFetched, no format hook and
// no style cell. That makes the result fit to be changed and stored again, where a cell from
// GetCell would carry the layered properties into the store.
int CUGCtrl::GetCellRaw(int col, long row, CUGCell* cell)
{
    if (!cell || col >= m_sheet->m_numberCols)
        return UG_ERROR;
    // The caller may reuse one cell for many reads. Dropping the saved copy and clearing the flags
    // keeps the previous cell's state from being taken for this one's.
    cell->DeleteSavedCopy();
    cell->SetPropertyFlags(0);
    return DataSourceOf(col)->GetCell(TranslateCol(col), row, cell);
}

// Builds the cell as it is displayed, in layers: column or heading default first, then the stored
// cell, then OnCellFetched, the format hook and the style cell. The order matters, since each step
// works on what the earlier ones left in the cell.
int CUGCtrl::GetCell(int col, long row, CUGCell* cell)
{
    if (!cell)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    cell->SetPropertyFlags(0);
    if (col >= 0 && row >= 0 && col < s->m_numberCols) {
        cell->CopyPropertiesFrom(s->m_cols[(size_t)col].defaultCell);
    } else {
        cell->CopyPropertiesFrom(s->m_hdgDefaultCell);
        // Heading rows count downwards from -1, so with two top heading rows, row -2 is the
        // outermost. This test precedes the column test, so a cell that is outermost in both
        // directions gets the top style.
        if (row == -s->m_numberTopHdgRows)
            cell->SetXPStyle(UG_XP_TOPCORNER);
        else if (col == -s->m_numberSideHdgCols)
            cell->SetXPStyle(UG_XP_SIDECORNER);
    }
    // A row past the end still succeeds, but with the defaults alone: the data source is not asked
    // and OnCellFetched is not called.
    if (row >= s->m_numberRows)
        return UG_SUCCESS;
    const int dataCol = TranslateCol(col);
    DataSourceOf(col)->GetCell(dataCol, row, cell);
    OnCellFetched(dataCol, row, cell);
    if (CUGCellFormat* hook = cell->GetFormatHook())
        hook->ApplyDisplayFormat(cell);
    if (CUGCell* style = cell->GetStyleCell())
        style->MergePropertiesInto(cell);
    return UG_SUCCESS;
}

// Accepts headings as well as data cells: with one side heading column and ten columns, col may
// run from -1 to 9. It does not repaint, so callers follow up with RedrawCell or a similar call.
int CUGCtrl::SetCell(int col, long row, CUGCell* cell)
{
    const CUGGridInfo* s = m_sheet;
    if (!cell || col < -s->m_numberSideHdgCols || col >= s->m_numberCols || row < -(long)s->m_numberTopHdgRows ||
        row >= s->m_numberRows)
        return UG_ERROR;
    // Called before the store with the same cell object, so an override can still change what gets
    // written.
    OnCellStoring(col, row, cell);
    DataSourceOf(col)->SetCell(TranslateCol(col), row, cell);
    return UG_SUCCESS;
}

// Reads through the shared scratch cell m_cell, which the quick setters and the join lookups reset
// as well. Use CopyTextAt when the text has to outlive another call on the control.
LPCWSTR CUGCtrl::GetTextAt(int col, long row)
{
    m_cell.ResetAll();
    GetCell(col, row, &m_cell);
    return m_cell.GetText();
}

int CUGCtrl::CopyTextAt(int col, long row, CString* text)
{
    if (!text)
        return UG_ERROR;
    LPCWSTR t = GetTextAt(col, row);
    *text = t ? t : L"";
    return UG_SUCCESS;
}

// The quick setters read raw and change one property: column defaults are
// never copied into the store, so a later change of them still shows.
int CUGCtrl::SetTextAt(int col, long row, LPCWSTR text)
{
    m_cell.ResetAll();
    // The result needs no check here: a column that GetCellRaw refuses is also refused by SetCell,
    // whose error is returned.
    GetCellRaw(col, row, &m_cell);
    m_cell.SetText(text);
    return SetCell(col, row, &m_cell);
}

int CUGCtrl::SetAlignmentAt(int col, long row, short align)
{
    m_cell.ResetAll();
    GetCellRaw(col, row, &m_cell);
    m_cell.SetAlignment(align);
    return SetCell(col, row, &m_cell);
}

int CUGCtrl::SetCellTypeAt(int col, long row, int type)
{
    m_cell.ResetAll();
    GetCellRaw(col, row, &m_cell);
    m_cell.SetCellType(type);
    return SetCell(col, row, &m_cell);
}

int CUGCtrl::SetCellTypeOptionsAt(int col, long row, long options)
{
    m_cell.ResetAll();
    GetCellRaw(col, row, &m_cell);
    m_cell.SetCellTypeOptions(options);
    return SetCell(col, row, &m_cell);
}

// Affects the current sheet only. A null cell is ignored and still reported as success.
int CUGCtrl::SetHeadingDefault(CUGCell* cell)
{
    if (cell)
        m_sheet->m_hdgDefaultCell->CopyPropertiesFrom(cell);
    return UG_SUCCESS;
}

int CUGCtrl::GetHeadingDefault(CUGCell* cell)
{
    if (cell)
        cell->CopyPropertiesFrom(m_sheet->m_hdgDefaultCell);
    return UG_SUCCESS;
}

int CUGCtrl::GetCurrentCol() const
{
    return m_sheet->m_currentCol;
}
long CUGCtrl::GetCurrentRow() const
{
    return m_sheet->m_currentRow;
}
int CUGCtrl::GetLeftCol() const
{
    return m_sheet->m_leftCol;
}
int CUGCtrl::GetRightCol() const
{
    return m_sheet->m_rightCol;
}
long CUGCtrl::GetTopRow() const
{
    return m_sheet->m_topRow;
}
long CUGCtrl::GetBottomRow() const
{
    return m_sheet->m_bottomRow;
}

// --- geometry --------------------------------------------------------------

int CUGCtrl::GetRangeRect(int startCol, long startRow, int endCol, long endRow, RECT* rect)
{
    if (!rect)
        return UG_ERROR;
    // The rectangle starts 10 pixels beyond the cell area on each side, and an edge is pulled in
    // only when the walk meets its row or column. A range running out of view therefore keeps that
    // edge outside the visible area.
    const CUGGridInfo* s = m_sheet;
    *rect = RECT{-10, -10, s->m_gridWidth + 10, s->m_gridHeight + 10};
    // A scrolling column can't show over the locked ones, so when the start column is scrolled out
    // of view the range begins where the locked columns end.
    if (s->m_numLockCols > 0 && startCol >= s->m_numLockCols)
        rect->left = s->m_lockColsWidth;
    if (s->m_numLockRows > 0 && startRow >= s->m_numLockRows)
        rect->top = s->m_lockRowsHeight;

    // Locked columns first, then from the left column, stopping at the
    // cell area's edge.
    long long sum = 0;
    for (int c = 0; c < s->m_numberCols;) {
        // After the last locked column the walk jumps to the left column. With 2 locked columns
        // and left column 5 it visits 0, 1, 5, 6 and so on.
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        if (c == startCol)
            rect->left = (LONG)sum;
        sum += s->m_cols[(size_t)c].width;
        if (c == endCol) {
            rect->right = (LONG)sum;
            break;
        }
        if (sum > s->m_gridWidth)
            break;
        c++;
    }
    sum = 0;
    for (long r = 0; r < s->m_numberRows;) {
        if (r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        if (r >= s->m_numberRows)
            break;
        if (r == startRow)
            rect->top = (LONG)sum;
        sum += GetRowHeight(r);
        if (r == endRow) {
            rect->bottom = (LONG)sum;
            break;
        }
        if (sum > s->m_gridHeight)
            break;
        r++;
    }
    return UG_SUCCESS;
}

// Passes its own copies, so the caller's col and row stay as they are even when the cell belongs
// to a join and the rectangle covers the whole join.
int CUGCtrl::GetCellRect(int col, long row, RECT* rect)
{
    return GetCellRect(&col, &row, rect);
}

// For a joined cell, *col and *row are moved to the join's origin and the rectangle spans the
// join. The lookup resets m_cell, so don't keep anything there across this call.
int CUGCtrl::GetCellRect(int* col, long* row, RECT* rect)
{
    if (!col || !row || !rect)
        return UG_ERROR;
    // The column is tested first, so a cell with both numbers negative goes to the side heading.
    if (*col < 0)
        return m_sideHdg->GetCellRect(*col, *row, rect);
    if (*row < 0)
        return m_topHdg->GetCellRect(*col, *row, rect);
    const CUGGridInfo* s = m_sheet;
    *rect = RECT{0, 0, 0, 0};
    int endCol = *col;
    long endRow = *row;
    if (s->m_joinsEnabled) {
        int c = *col;
        long r = *row;
        int ec;
        long er;
        if (GetJoinRange(&c, &r, &ec, &er) == UG_SUCCESS) {
            *col = c;
            *row = r;
            endCol = ec;
            endRow = er;
        }
    }

    // Columns: walked (at most 32000 of them).
    if (*col >= s->m_numLockCols)
        rect->left = rect->right = s->m_lockColsWidth;
    // Unlike GetRangeRect, this walk doesn't stop at the edge of the view. A start column that is
    // scrolled out keeps the left edge set above: with one locked column 40 wide, left column 5, a
    // join over columns 3 to 6 and widths of 50, left stays 40 and right becomes 140.
    long long sum = 0;
    for (int c = 0; c < s->m_numberCols;) {
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        if (c == *col)
            rect->left = (LONG)sum;
        sum += s->m_cols[(size_t)c].width;
        if (c == endCol) {
            rect->right = (LONG)sum;
            break;
        }
        c++;
    }

    // Rows: the same walk, answered from running sums, so a row far below
    // the view costs no more than one on screen.
    if (*row >= s->m_numLockRows)
        rect->top = rect->bottom = s->m_lockRowsHeight;
    long long y;
    // When the row is scrolled out of view, top stays at the end of the locked rows, so a join
    // that starts above the view is cut off there.
    if (GetRowOffset(*row, &y))
        rect->top = (LONG)y;
    if (endRow >= *row && GetRowOffset(endRow, &y))
        rect->bottom = (LONG)(y + GetRowHeight(endRow));
    return UG_SUCCESS;
}

BOOL CUGCtrl::GetRowOffset(long row, long long* y) const
{
    const CUGGridInfo* s = m_sheet;
    if (row < 0 || row >= s->m_numberRows)
        return FALSE;
    const long L = s->m_numLockRows;
    // The scrolling part never starts inside the locked rows, even if the top row is lower than
    // their count. With 2 locked rows, top row 10 and all heights 20, row 12 lies at 40 + 40 = 80,
    // while rows 2 to 9 give FALSE and leave *y untouched.
    const long T = s->m_topRow > L ? s->m_topRow : L;
    if (row < L) {
        *y = SumRowHeights(0, row);
        return TRUE;
    }
    if (row >= T) {
        *y = SumRowHeights(0, L) + SumRowHeights(T, row);
        return TRUE;
    }
    return FALSE;
}

BOOL CUGCtrl::GetColOffset(int col, long* x) const
{
    const CUGGridInfo* s = m_sheet;
    long sum = 0;
    for (int c = 0; c < s->m_numberCols;) {
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        // Columns hidden between the locked ones and the left column are jumped over, so they
        // never match and the result is FALSE with *x untouched.
        if (c == col) {
            *x = sum;
            return TRUE;
        }
        sum += s->m_cols[(size_t)c].width;
        c++;
    }
    return FALSE;
}

int CUGCtrl::HitTestCellRect(int x, int y, int* col, long* row, RECT* rect)
{
    const CUGGridInfo* s = m_sheet;
    if (x < 0 || x > s->m_gridWidth || y < 0 || y > s->m_gridHeight)
        return UG_ERROR;
    RECT r = {0, 0, 0, 0};
    bool colFound = false, rowFound = false;
    int hitCol = -1;
    long hitRow = -1;
    long long sum = 0;
    for (int c = 0; c < s->m_numberCols;) {
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        const int w = s->m_cols[(size_t)c].width;
        sum += w;
        // A cell owns its left edge but not its right one. With widths 50 and 60, x = 50 and x =
        // 70 both hit column 1, spanning 50 to 110. A column of width 0 can't be hit, as it adds
        // nothing to the sum.
        if (sum > x) {
            hitCol = c;
            r.right = (LONG)sum;
            r.left = (LONG)(sum - w);
            colFound = true;
            break;
        }
        c++;
    }
    // Stored before the rows are searched, so a point below the last row returns UG_ERROR yet
    // still reports its column.
    if (colFound && col)
        *col = hitCol;
    sum = 0;
    for (long rr = 0; rr < s->m_numberRows;) {
        if (rr == s->m_numLockRows && s->m_topRow > rr)
            rr = s->m_topRow;
        if (rr >= s->m_numberRows)
            break;
        const int h = GetRowHeight(rr);
        sum += h;
        if (sum > y) {
            hitRow = rr;
            r.bottom = (LONG)sum;
            r.top = (LONG)(sum - h);
            rowFound = true;
            break;
        }
        rr++;
    }
    if (!colFound || !rowFound)
        return UG_ERROR;
    if (row)
        *row = hitRow;
    if (s->m_joinsEnabled) {
        int c = hitCol;
        long rr = hitRow;
        int ec;
        long er;
        if (GetJoinRange(&c, &rr, &ec, &er) == UG_SUCCESS) {
            // GetJoinRange has moved c and rr to the origin. They go back to the cell that was
            // hit, and GetCellRect finds the join again, returning both its origin and its full
            // rectangle.
            c = hitCol;
            rr = hitRow;
            GetCellRect(&c, &rr, &r);
            if (col)
                *col = c;
            if (row)
                *row = rr;
        }
    }
    if (rect)
        *rect = r;
    return UG_SUCCESS;
}

int CUGCtrl::HitTestCell(int x, int y, int* col, long* row)
{
    return HitTestCellRect(x, y, col, row, nullptr);
}

// --- joins -------------------------------------------------------------------

int CUGCtrl::GetJoinStart(int* col, long* row, CUGCell* cell)
{
    if (!m_sheet->m_joinsEnabled)
        return UG_ERROR;
    if (!col || !row || !cell)
        return UG_ERROR;
    GetCell(*col, *row, cell);
    // The value 2 means the cell was read but is not part of a join; *col and *row are unchanged.
    if (!cell->IsPropertySet(UGCP_JOIN))
        return 2;
    int isOrigin = 0, colOffset = 0;
    long rowOffset = 0;
    cell->GetJoinInfo(&isOrigin, &colOffset, &rowOffset);
    // In a cell that is not the origin, the offsets lead back to the origin. For a join from
    // column 2, row 5 to column 4, row 6, the last cell holds -2 and -1. The cell is then read
    // again, so the caller ends up with the origin's contents.
    if (!isOrigin) {
        *col += colOffset;
        *row += rowOffset;
        GetCell(*col, *row, cell);
    }
    return UG_SUCCESS;
}

int CUGCtrl::GetJoinStart(int* col, long* row)
{
    m_cell.ResetAll();
    return GetJoinStart(col, row, &m_cell);
}

int CUGCtrl::GetJoinRange(int* col, long* row, int* endCol, long* endRow)
{
    m_cell.ResetAll();
    const int result = GetJoinStart(col, row, &m_cell);
    if (result != UG_SUCCESS)
        return result;
    int isOrigin = 0, colOffset = 0;
    long rowOffset = 0;
    // GetJoinStart left the origin in m_cell, and the origin's offsets point to the far corner: 2
    // and 1 for a join from column 2, row 5 to column 4, row 6.
    m_cell.GetJoinInfo(&isOrigin, &colOffset, &rowOffset);
    if (endCol)
        *endCol = *col + colOffset;
    if (endRow)
        *endRow = *row + rowOffset;
    return UG_SUCCESS;
}

// --- repainting and selection ---------------------------------------------

int CUGCtrl::RedrawCell(int col, long row)
{
    // Headings are repainted as a whole window, at once through UpdateWindow; only the cell area
    // can redraw a single cell.
    if (col < 0) {
        m_sideHdg->Invalidate();
        m_sideHdg->UpdateWindow();
    } else if (row < 0) {
        m_topHdg->Invalidate();
        m_topHdg->UpdateWindow();
    } else {
        m_grid->RedrawCell(col, row);
    }
    return UG_SUCCESS;
}

int CUGCtrl::RedrawRow(long row)
{
    m_grid->RedrawRow(row);
    return UG_SUCCESS;
}

int CUGCtrl::RedrawCol(int col)
{
    m_grid->RedrawCol(col);
    return UG_SUCCESS;
}

int CUGCtrl::SelectRange(int startCol, long startRow, int endCol, long endRow)
{
    CUGGridInfo* s = m_sheet;
    // A block is recorded only if the sheet allows selecting cells or rows. The drag position
    // moves and the range is redrawn in either case.
    if (s->m_multiSelectMode & (UG_MULTISEL_CELLS | UG_MULTISEL_ROWS)) {
        s->m_multiSelect->BeginBlock(startCol, startRow);
        s->m_multiSelect->ExtendBlock(endCol, endRow);
    }
    s->m_dragCol = endCol;
    s->m_dragRow = endRow;
    m_grid->RedrawRange(startCol, startRow, endCol, endRow);
    return UG_SUCCESS;
}

int CUGCtrl::GetFirstSelected(int* col, long* row)
{
    return m_sheet->m_multiSelect->GetFirstSelected(col, row);
}

// Saves a copy inside each data cell of every sheet; heading cells are left out. There must be at
// least one sheet, and whichever was current before, sheet 0 is current afterwards.
int CUGCtrl::BackupAllCells()
{
    CUGCell cell;
    for (CUGGridInfo* sheet : m_sheets) {
        // GetCellRaw and SetCell work on m_sheet, so it is switched for each sheet. The child
        // windows are pointed at a sheet only after the loop.
        m_sheet = sheet;
        for (int c = 0; c < sheet->m_numberCols; c++) {
            for (long r = 0; r < sheet->m_numberRows; r++) {
                GetCellRaw(c, r, &cell);
                cell.SaveCopy();
                SetCell(c, r, &cell);
            }
        }
    }
    m_currentSheet = 0;
    m_sheet = m_sheets[0];
    PointChildrenAt(m_sheet);
    return UG_SUCCESS;
}
