// CUGCtrl: numbers of columns and rows, sizes, heading sizes, locked areas.
#include "grid/UGCtrl.h"

// Keeps the counts, sizes and locked areas of the sheet at m_sheet consistent with each other. The
// setters store a value in the sheet and then rebuild what derives from it: the total size of the
// locked area and the largest left column or top row, to which the scroll position is clamped.
// Column data sits in m_cols, one entry per column. Row heights sit in m_rowHeights, or in the
// single default height once m_uniformRowHeight is set. Negative columns and rows stand for
// headings, with -1 as the first.
int CUGCtrl::GetColCount() const
{
    return m_sheet->m_numberCols;
}

long CUGCtrl::GetRowCount() const
{
    return m_sheet->m_numberRows;
}

// Columns below the new count keep their data. An added one gets the default width, the sheet's
// data source, its own default cell and a translation equal to its own index. A count outside 0 to
// UG_MAX_COLS is refused before anything changes.
int CUGCtrl::SetColCount(int count, BOOL redraw)
{
    if (count > UG_MAX_COLS || count < 0)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    const BOOL redrawWas = m_redrawEnabled;
    // At least one column must stay unlocked: with 3 locked and a new count of 3, the lock drops
    // to 2. This runs before m_cols shrinks, because LockColumns walks the columns up to the old
    // m_numberCols.
    if (s->m_numLockCols >= count && count > 0)
        LockColumns(count - 1);

    const int old = (int)s->m_cols.size();
    // The entries hold their default cells by raw pointer, so the cells must be deleted before
    // resize drops the pointers. Going from 5 columns to 3 deletes cells 3 and 4; when growing,
    // the loop does not run.
    for (int c = count; c < old; c++)
        delete s->m_cols[(size_t)c].defaultCell;
    s->m_cols.resize((size_t)count);
    for (int c = old; c < count; c++) {
        UGColumnInfo& info = s->m_cols[(size_t)c];
        info.width = s->m_defaultColWidth;
        info.dataSource = s->m_dataSource;
        info.defaultCell = new CUGCell;
        info.defaultCell->CopyPropertiesFrom(s->m_colDefaultCell);
        info.translation = c;
    }
    // Set once m_cols has its new size, since CalcMaxLeftCol indexes m_cols from m_numberCols - 1
    // downwards.
    s->m_numberCols = count;

    CalcMaxLeftCol();
    // A current column past the end moves to the last one. With a count of 0 that gives -1,
    // meaning no current column, which the later test turns into column 0 when columns exist
    // again.
    if (s->m_currentCol >= count) {
        s->m_currentCol = count - 1;
        s->m_dragCol = s->m_currentCol;
    }
    RecalcLockedColsWidth();
    if (s->m_currentCol < 0 && count > 0)
        SetCurrentCol(0);
    if (redrawWas && redraw && m_redrawEnabled)
        RefreshChildren();
    return UG_SUCCESS;
}

int CUGCtrl::SetRowCount(long count, BOOL redraw)
{
    if (count < 0)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    const BOOL redrawWas = m_redrawEnabled;
    // Keeps at least one row unlocked, as SetColCount does for columns, and runs while the old
    // rows are still in place.
    if (s->m_numLockRows >= count && count > 0)
        LockRows(count - 1);
    // Past 64000 rows every row has the default height, for good.
    if (count > UG_UNIFORM_ROW_LIMIT && !s->m_uniformRowHeight) {
        s->m_rowHeights.Clear();
        s->m_uniformRowHeight = 1;
    }
    s->m_numberRows = count;
    // The heights grow geometrically: appending a row costs amortised
    // logarithmic time, not a copy of every height.
    if (!s->m_uniformRowHeight)
        s->m_rowHeights.Resize(count, s->m_defaultRowHeight);

    // CalcMaxTopRow reads the row heights, so they are resized before this point. It may pull
    // m_topRow back when rows vanish, and the view is updated just when that happened.
    const long oldTop = s->m_topRow;
    CalcMaxTopRow();
    if (s->m_topRow != oldTop)
        UpdateAfterMove();
    if (s->m_currentRow >= count) {
        s->m_currentRow = count - 1;
        s->m_previousRow = s->m_currentRow;
        s->m_dragRow = s->m_currentRow;
    }
    // The drag row can lie beyond the new end while the current row is still inside it, so it is
    // clamped separately.
    if (s->m_dragRow >= count)
        s->m_dragRow = count - 1;
    RecalcLockedRowsHeight();
    if (s->m_currentRow < 0 && count > 0)
        SetCurrentRow(0);
    if (redrawWas && redraw)
        RedrawAll();
    return UG_SUCCESS;
}

// The data source goes first and the grid's count follows only on success, so a refused append
// leaves the grid unchanged. The source's result is handed back as it is.
int CUGCtrl::AppendRow()
{
    const int result = m_sheet->m_dataSource->AppendRow();
    if (result == UG_SUCCESS)
        SetRowCount(m_sheet->m_numberRows + 1, TRUE);
    return result;
}

int CUGCtrl::DeleteRow(long row)
{
    CUGGridInfo* s = m_sheet;
    if (row < 0 || row >= s->m_numberRows)
        return UG_ERROR;
    const int result = s->m_dataSource->DeleteRow(row);
    // The height is erased before SetRowCount runs. Otherwise its Resize would cut the last row's
    // height off the end, and the rows after the deleted one would each show their predecessor's
    // height.
    if (result == UG_SUCCESS) {
        // The deleted row's height goes with it, so the rows after it keep
        // theirs.
        if (!s->m_uniformRowHeight)
            s->m_rowHeights.Erase(row);
        SetRowCount(s->m_numberRows - 1, TRUE);
    }
    return result;
}

// Columns out of range, heading columns included, have width 0 here.
int CUGCtrl::GetColWidth(int col) const
{
    const CUGGridInfo* s = m_sheet;
    if (col < 0 || col >= s->m_numberCols)
        return 0;
    return s->m_cols[(size_t)col].width;
}

int CUGCtrl::GetRowHeight(long row) const
{
    const CUGGridInfo* s = m_sheet;
    if (row < 0 || row >= s->m_numberRows)
        return 0;
    // While heights are uniform m_rowHeights is empty, so it must not be asked.
    if (s->m_uniformRowHeight)
        return s->m_defaultRowHeight;
    return s->m_rowHeights.Get(row);
}

// Reorders row heights after the source has reordered its rows, in each sheet that shows that
// source with individual heights. order[i] is the old offset of the row now at first + i: with
// first 10 and order 2, 0, 1, row 10 takes the height of old row 12, row 11 that of row 10 and row
// 12 that of row 11.
void CUGCtrl::MoveRowHeightsWithRows(const CUGDataSource* source, long first, const std::vector<size_t>& order)
{
    for (CUGGridInfo* s : m_sheets) {
        if (!s || s->m_dataSource != source || s->m_uniformRowHeight)
            continue;
        const long n = (long)order.size();
        // A sheet with fewer heights than the block needs is left as it is.
        if (first < 0 || s->m_rowHeights.GetSize() < first + n)
            continue;
        // The heights are gathered first, because writing in place would overwrite some that are
        // still to be read.
        std::vector<int> heights((size_t)n);
        for (long i = 0; i < n; i++)
            heights[(size_t)i] = s->m_rowHeights.Get(first + (long)order[(size_t)i]);
        for (long i = 0; i < n; i++)
            s->m_rowHeights.Set(first + i, heights[(size_t)i]);
    }
}

// Adds the heights from first up to but not including end, after clamping both to the sheet. With
// a uniform height of 20 and at least 5 rows, the range -3 to 5 becomes 0 to 5 and gives 100. An
// empty or reversed range gives 0.
long long CUGCtrl::SumRowHeights(long first, long end) const
{
    const CUGGridInfo* s = m_sheet;
    if (first < 0)
        first = 0;
    if (end > s->m_numberRows)
        end = s->m_numberRows;
    if (end <= first)
        return 0;
    // The cast widens the row count before the multiplication, so the product cannot overflow an
    // int.
    if (s->m_uniformRowHeight)
        return (long long)(end - first) * s->m_defaultRowHeight;
    return s->m_rowHeights.Sum(first, end);
}

int CUGCtrl::SetColWidth(int col, int width)
{
    CUGGridInfo* s = m_sheet;
    if (col < 0 && -col <= s->m_numberSideHdgCols)
        return SetSideHdgColWidth(col, width);
    if (col < 0 || col >= s->m_numberCols)
        return UG_ERROR;
    // With a visible window and painting on, the cell types of the visible rows and then
    // OnColSized receive the width by pointer and may change it, each seeing what the one before
    // left. The clamp to 0 therefore comes after them.
    if (GetSafeHwnd() && IsWindowVisible() && s->m_paintingEnabled) {
        for (long r = s->m_topRow; r < s->m_bottomRow && r < s->m_numberRows; r++)
            GetCellTypeOf(col, r)->OnColSized(col, r, &width);
        OnColSized(col, &width);
    }
    if (width < 0)
        width = 0;
    s->m_cols[(size_t)col].width = width;
    if (col < s->m_numLockCols)
        RecalcLockedColsWidth();
    // Likewise the largest left column depends on the widths.
    const int oldLeft = s->m_leftCol;
    CalcMaxLeftCol();
    if (s->m_leftCol != oldLeft)
        UpdateAfterMove();
    return UG_SUCCESS;
}

int CUGCtrl::SetRowHeight(long row, int height)
{
    CUGGridInfo* s = m_sheet;
    if (row < 0 && -row <= s->m_numberTopHdgRows)
        return SetTopHdgRowHeight(row, height);
    if (row < 0 || row >= s->m_numberRows)
        return UG_ERROR;
    if (GetSafeHwnd() && IsWindowVisible() && s->m_paintingEnabled) {
        for (int c = s->m_leftCol; c < s->m_rightCol && c < s->m_numberCols; c++)
            GetCellTypeOf(c, row)->OnRowSized(c, row, &height);
        OnRowSized(row, &height);
    }
    if (height < 0)
        height = 0;
    // Uniform heights have no storage per row, so the new height becomes that of all rows.
    if (s->m_uniformRowHeight)
        s->m_defaultRowHeight = height;
    else
        s->m_rowHeights.Set(row, height);
    if (row < s->m_numLockRows)
        RecalcLockedRowsHeight();
    // The largest top row depends on the heights of the last rows: without
    // this, rows sized after they were added could not be scrolled to.
    const long oldTop = s->m_topRow;
    CalcMaxTopRow();
    if (s->m_topRow != oldTop)
        UpdateAfterMove();
    return UG_SUCCESS;
}

int CUGCtrl::SetTopHdgRowHeight(long row, int height)
{
    CUGGridInfo* s = m_sheet;
    // Heading rows count down from -1 while the array counts up from 0: row -1 is index 0 and row
    // -2 is index 1.
    const long index = -row - 1;
    if (row >= 0 || index >= s->m_numberTopHdgRows)
        return UG_ERROR;
    if (height > UG_MAX_HDG_SIZE || height < 0)
        return 2;
    s->m_topHdgHeights[(size_t)index] = height;
    // A single heading row is the whole heading, so the total follows it.
    if (s->m_numberTopHdgRows == 1)
        s->m_topHdgHeight = height;
    return UG_SUCCESS;
}

int CUGCtrl::SetSideHdgColWidth(int col, int width)
{
    CUGGridInfo* s = m_sheet;
    const int index = -col - 1;
    if (col >= 0 || index >= s->m_numberSideHdgCols)
        return UG_ERROR;
    if (width > UG_MAX_HDG_SIZE || width < 0)
        return 2;
    s->m_sideHdgWidths[(size_t)index] = width;
    if (s->m_numberSideHdgCols == 1)
        s->m_sideHdgWidth = width;
    return UG_SUCCESS;
}

namespace {

// Scales the parts to a new total, each taken to the nearest pixel with
// halves going up. When the parts add up to nothing, the last one takes all.
void ScaleParts(std::vector<int>& parts, int total)
{
    long long sum = 0;
    for (int p : parts)
        sum += p;
    if (parts.empty())
        return;
    // Also keeps the division below from dividing by zero.
    if (sum <= 0) {
        for (int& p : parts)
            p = 0;
        parts.back() = total;
        return;
    }
    // Adding sum before dividing by twice the sum adds one half to the quotient. Parts 1 and 3
    // scaled to 10 would be 2.5 and 7.5, and become 24 / 8 = 3 and 64 / 8 = 8.
    for (int& p : parts)
        p = (int)((2LL * total * p + sum) / (2 * sum));
}

}  // namespace

// Sets the heading's total height and shares it among the heading rows in their present
// proportions, then lays the windows out again.
int CUGCtrl::SetTopHdgHeight(int height)
{
    if (height > UG_MAX_HDG_SIZE || height < 0)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    s->m_topHdgHeight = height;
    ScaleParts(s->m_topHdgHeights, height);
    LayoutComponents();
    return UG_SUCCESS;
}

int CUGCtrl::SetSideHdgWidth(int width)
{
    if (width > UG_MAX_HDG_SIZE || width < 0)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    s->m_sideHdgWidth = width;
    ScaleParts(s->m_sideHdgWidths, width);
    LayoutComponents();
    return UG_SUCCESS;
}

void CUGCtrl::RecalcLockedColsWidth()
{
    CUGGridInfo* s = m_sheet;
    int width = 0;
    // The second test keeps the index inside m_cols when more columns are locked than exist, as
    // can be the case after SetColCount(0).
    for (int c = 0; c < s->m_numLockCols && c < s->m_numberCols; c++)
        width += s->m_cols[(size_t)c].width;
    s->m_lockColsWidth = width;
}

void CUGCtrl::RecalcLockedRowsHeight()
{
    m_sheet->m_lockRowsHeight = (int)SumRowHeights(0, m_sheet->m_numLockRows);
}

// Locks the first count columns and scrolls back so that the view starts right after them. Locking
// the same number again returns early and so keeps the scroll position.
int CUGCtrl::LockColumns(int count)
{
    CUGGridInfo* s = m_sheet;
    if (count < 0 || count > s->m_numberCols)
        return UG_ERROR;
    if (count == s->m_numLockCols)
        return UG_SUCCESS;
    s->m_numLockCols = count;
    // Must come before CalcMaxLeftCol, which subtracts the locked width from the grid width.
    RecalcLockedColsWidth();
    s->m_leftCol = count;
    s->m_previousLeftCol = count;
    CalcMaxLeftCol();
    return UG_SUCCESS;
}

int CUGCtrl::LockRows(long count)
{
    CUGGridInfo* s = m_sheet;
    if (count < 0 || count > s->m_numberRows)
        return UG_ERROR;
    if (count == s->m_numLockRows)
        return UG_SUCCESS;
    s->m_numLockRows = count;
    RecalcLockedRowsHeight();
    s->m_topRow = count;
    s->m_previousTopRow = count;
    CalcMaxTopRow();
    return UG_SUCCESS;
}

// Finds the topmost row from which the rest of the sheet still fits under the locked rows, then
// clamps m_topRow between the lock count and that row. If everything fits, the result is the lock
// count itself, so there is nothing to scroll.
void CUGCtrl::CalcMaxTopRow()
{
    CUGGridInfo* s = m_sheet;
    const long old = s->m_maxTopRow;
    long maxTop = s->m_numLockRows;
    const long last = s->m_numberRows - 1;
    long long avail = (long long)s->m_gridHeight - s->m_lockRowsHeight;
    // Walk up from the last row only until the view is full.
    if (s->m_uniformRowHeight && s->m_defaultRowHeight > 0) {
        const long rowsBelowLock = s->m_numberRows - s->m_numLockRows;
        // Equal heights allow a division instead of a walk. With 100 rows of 20, no lock and 210
        // pixels, fit is 10 and the largest top row is 99 - 10 + 1 = 90. A default height of 0
        // takes the other branch, as it cannot be divided by.
        const long fit = avail < 0 ? 0 : (long)(avail / s->m_defaultRowHeight);
        if (rowsBelowLock > fit) {
            maxTop = last - fit + 1;
            // When not even one row fits, the sum gives last + 1; the last row must still be
            // reachable.
            if (maxTop > last)
                maxTop = last;
        }
    } else {
        for (long r = last; r >= s->m_numLockRows; r--) {
            avail -= GetRowHeight(r);
            // Row r is the first that no longer fits whole, so the view can start at the one after
            // it.
            if (avail < 0) {
                maxTop = r + 1;
                if (maxTop > last)
                    maxTop = last;
                break;
            }
        }
    }
    if (maxTop < s->m_numLockRows)
        maxTop = s->m_numLockRows;
    s->m_maxTopRow = maxTop;
    if (s->m_topRow < s->m_numLockRows)
        s->m_topRow = s->m_numLockRows;
    if (s->m_topRow > maxTop)
        s->m_topRow = maxTop;
    // The vertical bar comes or goes.
    if ((old == 0 && maxTop > 0) || (old > 0 && maxTop == 0))
        LayoutComponents();
}

// The column counterpart of CalcMaxTopRow. With 5 columns of 100, no lock and 250 pixels, the
// space left runs 150, 50, -50 at column 2, so the largest left column is 3.
void CUGCtrl::CalcMaxLeftCol()
{
    CUGGridInfo* s = m_sheet;
    int maxLeft = s->m_numLockCols;
    const int last = s->m_numberCols - 1;
    long long avail = (long long)s->m_gridWidth - s->m_lockColsWidth;
    for (int c = last; c >= s->m_numLockCols; c--) {
        avail -= s->m_cols[(size_t)c].width;
        if (avail < 0) {
            maxLeft = c + 1;
            if (maxLeft > last)
                maxLeft = last;
            break;
        }
    }
    if (maxLeft < s->m_numLockCols)
        maxLeft = s->m_numLockCols;
    s->m_maxLeftCol = maxLeft;
    if (s->m_leftCol < s->m_numLockCols)
        s->m_leftCol = s->m_numLockCols;
    if (s->m_leftCol > maxLeft)
        s->m_leftCol = maxLeft;
}

int CUGCtrl::FitColumnsToWidth(int firstCol, int lastCol)
{
    CUGGridInfo* s = m_sheet;
    const BOOL paintingWas = s->m_paintingEnabled;
    if (!paintingWas) {
        s->m_paintingEnabled = 1;
        LayoutComponents();
    }
    if (firstCol < 0 || lastCol < firstCol || lastCol >= s->m_numberCols)
        return UG_ERROR;
    // Summed before any width changes, since the shares below are proportions of the old total.
    long long sum = 0;
    for (int c = firstCol; c <= lastCol; c++)
        sum += s->m_cols[(size_t)c].width;
    const int client = s->m_gridWidth;
    int given = 0;
    for (int c = firstCol; c < lastCol; c++) {
        // Columns that add up to nothing stay empty; the last takes the rest.
        const int width = sum > 0 ? (int)((double)s->m_cols[(size_t)c].width * client / (double)sum) : 0;
        SetColWidth(c, width);
        // Reads the stored width back, because the hooks in SetColWidth may have changed the one
        // asked for.
        given += s->m_cols[(size_t)c].width;
    }
    // The last column takes what rounding down left over. Widths 50, 100 and 150 fitted to 200
    // become 33, 66 and 101.
    SetColWidth(lastCol, client - given);
    s->m_paintingEnabled = paintingWas;
    if (m_redrawEnabled)
        RefreshChildren();
    return UG_SUCCESS;
}

int CUGCtrl::AutoSizeColumns(int firstCol, int lastCol, int rowsToScan, int flags)
{
    CUGGridInfo* s = m_sheet;
    if (firstCol < -s->m_numberSideHdgCols)
        return UG_ERROR;
    if (lastCol >= s->m_numberCols)
        return 2;
    if (lastCol < firstCol)
        return 3;

    std::vector<int> widths((size_t)(lastCol - firstCol + 1), 3);
    // Without a window the null argument gives a device context for the screen, so text can still
    // be measured.
    CClientDC dc(GetSafeHwnd() ? this : nullptr);
    // Bit 1 of flags starts the scan at the outermost heading row instead of row 0.
    long r = (flags & 1) ? -(long)s->m_numberTopHdgRows : 0;
    CUGCell cell;
    for (int scanned = 0; scanned < rowsToScan && r < s->m_numberRows; scanned++, r++) {
        // Rows scrolled out of view are skipped.
        if (r >= 0 && r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        if (r >= s->m_numberRows)
            break;
        for (int c = firstCol; c <= lastCol; c++) {
            GetCell(c, r, &cell);
            // Joined cells do not influence the width of a column.
            if (cell.IsPropertySet(UGCP_JOIN))
                continue;
            SIZE size;
            // The size goes in as the cell's present size and comes back as the best one.
            size.cx = c < 0 ? s->m_sideHdgWidths[(size_t)(-c - 1)] : GetColWidth(c);
            size.cy = r < 0 ? s->m_topHdgHeights[(size_t)(-r - 1)] : GetRowHeight(r);
            GetCellTypeByIndex(cell.GetCellType())->GetBestSize(&dc, &size, &cell);
            int& best = widths[(size_t)(c - firstCol)];
            if (size.cx > best)
                best = size.cx;
        }
    }

    const int limit = s->m_gridWidth > 0 ? s->m_gridWidth - s->m_vScrollWidth : 300;
    int sideSum = 0;
    for (int c = firstCol; c <= lastCol; c++) {
        int width = widths[(size_t)(c - firstCol)];
        // Two spare pixels are added up to the limit: with a limit of 400 a best width of 120
        // becomes 122, while 450 is cut to 400.
        width = width <= limit ? width + 2 : limit;
        for (long row = s->m_topRow; row < s->m_bottomRow && row < s->m_numberRows; row++)
            GetCellTypeOf(c, row)->OnColSized(c, row, &width);
        OnColSized(c, &width);
        SetColWidth(c, width);
        if (c < 0)
            sideSum += width;
    }
    if (sideSum > 0)
        SetSideHdgWidth(sideSum);
    LayoutComponents();
    return UG_SUCCESS;
}

// Moves a column before or after another. insertAt is a position in the array as it stands before
// the removal. In A B C D, moving column 0 after column 2 gives insertAt 3; once A is out the
// target is 2 and the order is B C A D.
int CUGCtrl::MoveColumn(int fromCol, int toCol, BOOL before)
{
    CUGGridInfo* s = m_sheet;
    if (fromCol < 0 || fromCol >= s->m_numberCols)
        return UG_ERROR;
    const int insertAt = before ? toCol : toCol + 1;
    if (insertAt < 0 || insertAt > s->m_numberCols)
        return UG_ERROR;
    // Both positions next to the column itself mean that it stays where it is.
    if (insertAt == fromCol || insertAt == fromCol + 1)
        return UG_SUCCESS;
    // The entry is copied before erase destroys it. Its default cell pointer and translation
    // travel with it, so the column still shows the same data column.
    const UGColumnInfo info = s->m_cols[(size_t)fromCol];
    s->m_cols.erase(s->m_cols.begin() + fromCol);
    const int target = insertAt > fromCol ? insertAt - 1 : insertAt;
    s->m_cols.insert(s->m_cols.begin() + target, info);
    // A move across the lock boundary changes which columns are locked.
    RecalcLockedColsWidth();
    return UG_SUCCESS;
}

void CUGCtrl::SaveInitialSizes()
{
    CUGGridInfo* previous = m_sheet;
    for (CUGGridInfo* sheet : m_sheets) {
        // GetRowHeight reads m_sheet, so each sheet is made the current one while its sizes are
        // saved.
        m_sheet = sheet;
        sheet->m_savedColWidths.clear();
        for (const UGColumnInfo& info : sheet->m_cols)
            sheet->m_savedColWidths.push_back(info.width);
        sheet->m_savedRowHeights.clear();
        for (long r = 0; r < sheet->m_numberRows; r++)
            sheet->m_savedRowHeights.push_back(GetRowHeight(r));
    }
    (void)previous;
    // The first sheet is the current one afterwards, whichever was before, so at least one sheet
    // must exist.
    m_currentSheet = 0;
    m_sheet = m_sheets[0];
    PointChildrenAt(m_sheet);
}
