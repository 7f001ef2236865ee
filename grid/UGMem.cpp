#include "grid/UGMem.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <iterator>

#include "grid/UGCtrl.h"

CUGMem::CUGMem() {}

CUGMem::~CUGMem()
{
    RemoveAll();
}

void CUGMem::Clear(Slot& slot)
{
    if (!slot.present)
        return;
    slot.cell.FreeExtraMemory();
    slot.cell.ResetAll();
    slot.present = false;
}

CUGCell* CUGMem::Find(int col, long row)
{
    if (!HasRow(row))
        return nullptr;
    Row& r = RowAt(row);
    if (!r.Has(col))
        return nullptr;
    Slot& slot = r.At(col);
    return slot.present ? &slot.cell : nullptr;
}

// Makes the row (and every row between it and the existing ones) exist. The
// first row ever made is row 0, so a store always reaches from its lowest
// heading row, or 0, to its highest stored row.
CUGMem::Row& CUGMem::MakeRow(long row)
{
    if (m_rows.empty()) {
        m_firstRow = 0;
        m_rows.emplace_back();
    }
    if (row < m_firstRow) {
        std::vector<Row> before((size_t)(m_firstRow - row));
        m_rows.insert(m_rows.begin(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
        m_firstRow = row;
    }
    const long last = m_firstRow + (long)m_rows.size() - 1;
    if (row > last)
        m_rows.resize(m_rows.size() + (size_t)(row - last));
    return RowAt(row);
}

void CUGMem::Reach(Row& r, int low, int high)
{
    if (r.count > 0) {
        low = std::min(low, r.firstCol);
        high = std::max(high, r.LastCol());
    }
    const int need = high - low + 1;
    if (r.count > 0 && low == r.firstCol && need <= r.capacity) {
        r.count = need;
        return;
    }
    // A new array: room for the sheet's columns at once (a row is filled
    // cell by cell), or twice what the row had.
    int capacity = std::max(need, 2 * r.capacity);
    const int columns = m_ctrl ? m_ctrl->GetColCount() - low : 0;
    if (columns > capacity && columns <= 64)
        capacity = columns;
    std::unique_ptr<Slot[]> slots(new Slot[(size_t)capacity]);
    for (int i = 0; i < r.count; i++) {
        Slot& from = r.slots[(size_t)i];
        if (from.present) {
            Slot& to = slots[(size_t)(r.firstCol + i - low)];
            to.cell = from.cell;
            to.present = true;
        }
    }
    r.slots = std::move(slots);
    r.firstCol = low;
    r.count = need;
    r.capacity = capacity;
}

long CUGMem::GetLastRowIndex()
{
    if (m_rows.empty())
        return -1;
    return m_firstRow + (long)m_rows.size() - 1;
}

int CUGMem::AppendRow()
{
    // Rows come into being when a cell is stored in them.
    return UG_SUCCESS;
}

int CUGMem::AppendCol()
{
    return UG_SUCCESS;
}

int CUGMem::InsertRow(long row)
{
    if (!HasRow(row))
        return UG_ERROR;
    // The rows from this one on move down by one; the rows before it stay.
    m_rows.insert(m_rows.begin() + (row - m_firstRow), Row());
    return UG_SUCCESS;
}

int CUGMem::DeleteRow(long row)
{
    // Nothing stored there: nothing to free, and the control may still drop
    // the row.
    if (!HasRow(row))
        return UG_SUCCESS;
    m_rows.erase(m_rows.begin() + (row - m_firstRow));
    if (m_rows.empty())
        m_firstRow = 0;
    return UG_SUCCESS;
}

int CUGMem::InsertCol(int col)
{
    if (m_rows.empty())
        return UG_ERROR;
    int pos = col;
    CUGGridInfo* sheet = m_ctrl ? m_ctrl->m_sheet : nullptr;
    if (sheet) {
        for (size_t i = 0; i < sheet->m_cols.size(); i++) {
            if (sheet->m_cols[i].translation == col) {
                pos = (int)i;
                break;
            }
        }
    }
    for (Row& r : m_rows) {
        if (!r.Has(pos))
            continue;
        // One more cell at the end; every cell from the position on moves
        // one to the right and an empty one takes the position.
        Reach(r, r.firstCol, r.LastCol() + 1);
        for (int c = r.LastCol(); c > pos; c--) {
            Slot& to = r.At(c);
            Slot& from = r.At(c - 1);
            Clear(to);
            if (from.present) {
                to.cell = from.cell;
                to.present = true;
            }
        }
        Clear(r.At(pos));
    }
    if (sheet) {
        for (UGColumnInfo& info : sheet->m_cols) {
            if (info.translation >= pos)
                info.translation++;
        }
    }
    return UG_SUCCESS;
}

int CUGMem::DeleteCol(int col)
{
    if (m_rows.empty())
        return UG_ERROR;
    for (Row& r : m_rows) {
        if (!r.Has(col))
            continue;
        Clear(r.At(col));
        // The last cell of a row stays as an empty placeholder.
        if (col == r.LastCol())
            continue;
        for (int c = col; c < r.LastCol(); c++) {
            Slot& to = r.At(c);
            const Slot& from = r.At(c + 1);
            Clear(to);
            if (from.present) {
                to.cell = from.cell;
                to.present = true;
            }
        }
        Clear(r.At(r.LastCol()));
        r.count--;
    }
    CUGGridInfo* sheet = m_ctrl ? m_ctrl->m_sheet : nullptr;
    if (sheet) {
        for (UGColumnInfo& info : sheet->m_cols) {
            if (info.translation >= col)
                info.translation--;
        }
    }
    return UG_SUCCESS;
}

int CUGMem::DeleteCell(int col, long row)
{
    if (!HasRow(row))
        return UG_ERROR;
    Row& r = RowAt(row);
    if (!r.Has(col))
        return UG_ERROR;
    Clear(r.At(col));
    return UG_SUCCESS;
}

int CUGMem::RemoveAll()
{
    m_rows.clear();
    m_firstRow = 0;
    return UG_SUCCESS;
}

int CUGMem::GetCell(int col, long row, CUGCell* cell)
{
    CUGCell* stored = Find(col, row);
    if (!stored || !cell)
        return UG_ERROR;
    cell->MergePropertiesFrom(stored);
    return UG_SUCCESS;
}

int CUGMem::SetCell(int col, long row, CUGCell* cell)
{
    if (!cell)
        return UG_ERROR;
    Row& r = MakeRow(row);
    // A row's cells always reach from column 0 (or the lowest heading
    // column) to the highest column stored.
    if (!r.Has(col))
        Reach(r, std::min(col, 0), col);
    Slot& slot = r.At(col);
    slot.present = true;
    cell->CopyPropertiesTo(&slot.cell);
    return UG_SUCCESS;
}

int CUGMem::GetPrevNonBlankCol(int* col, long row)
{
    if (!col || !HasRow(row))
        return UG_ERROR;
    Row& r = RowAt(row);
    if (r.count == 0 || *col < r.firstCol)
        return UG_ERROR;
    int start = *col;
    if (start > r.LastCol()) {
        start = r.LastCol();
        if (!r.At(start).present)
            return UG_ERROR;
    }
    for (int c = start; c >= 0 && c >= r.firstCol; c--) {
        if (c == *col)
            continue;
        const Slot& slot = r.At(c);
        if (slot.present && slot.cell.GetTextLength() > 0) {
            *col = c;
            return UG_SUCCESS;
        }
    }
    return UG_ERROR;
}

// --- search ----------------------------------------------------------------

int CUGMem::FindFirst(CString* text, int* col, long* row, int flags)
{
    if (!col || !row)
        return UG_ERROR;
    if (flags & UG_FIND_ALLCOLUMNS) {
        *col = -1;
        *row = 0;
    } else {
        *row = -1;
    }
    return FindNext(text, col, row, flags);
}

namespace {

bool ContainsText(const CString& hay, const CString& needle)
{
    return hay.Find(needle) >= 0;
}

}  // namespace

int CUGMem::FindNext(CString* text, int* col, long* row, int flags)
{
    if (!text || !col || !row)
        return UG_ERROR;
    const bool partial = (flags & UG_FIND_PARTIAL) != 0;
    const bool noCase = (flags & UG_FIND_NOCASE) != 0;
    const bool up = (flags & UG_FIND_UP) != 0;
    const bool allCols = (flags & UG_FIND_ALLCOLUMNS) != 0;

    CString search = *text;
    if (noCase)
        search.MakeLower();

    long numRows;
    int numCols;
    if (m_ctrl) {
        numRows = m_ctrl->GetRowCount();
        numCols = m_ctrl->GetColCount();
    } else {
        numRows = GetLastRowIndex() + 1;
        numCols = 0;
        for (const Row& r : m_rows)
            if (r.count > 0 && r.LastCol() + 1 > numCols)
                numCols = r.LastCol() + 1;
    }
    if (numRows < 0)
        numRows = 0;

    int c = *col;
    long r = *row;
    long rowSteps = 0;
    auto rowStep = [&]() {
        rowSteps++;
        if (!up) {
            if (++r > numRows - 1)
                r = 0;
        } else {
            if (--r < 0)
                r = numRows - 1;
        }
    };
    // One step away from the start cell; a column wrap also counts as a row
    // step, so every walk ends after row count + 1 row steps.
    auto step = [&]() {
        if (allCols) {
            if (!up) {
                if (++c > numCols - 1) {
                    c = 0;
                    rowStep();
                }
            } else {
                if (--c < 0) {
                    c = numCols - 1;
                    rowStep();
                }
            }
        } else {
            rowStep();
        }
    };

    step();
    rowSteps = 0;
    while (rowSteps <= numRows) {
        if (!HasRow(r) || RowAt(r).count == 0) {
            // Nothing stored in this row: on to the next row.
            if (allCols)
                c = up ? numCols - 1 : 0;
            rowStep();
            continue;
        }
        CUGCell* cell = Find(c, r);
        if (cell) {
            LPCWSTR t = cell->GetText();
            CString cellText = t ? t : L"";
            bool match;
            if (partial && noCase) {
                CString lowered = cellText;
                lowered.MakeLower();
                match = ContainsText(lowered, search);
            } else if (noCase) {
                match = !cellText.IsEmpty() && _wcsicmp(cellText, search) == 0;
            } else if (partial) {
                match = ContainsText(cellText, search);
            } else {
                match = !cellText.IsEmpty() && cellText == search;
            }
            if (match) {
                *col = c;
                *row = r;
                m_findCol = c;
                m_findRow = r;
                return UG_SUCCESS;
            }
        }
        step();
    }
    return UG_ERROR;
}

// --- sort ------------------------------------------------------------------

int CUGMem::SortByCol(int col, int flags)
{
    return SortBy(&col, 1, flags);
}

int CUGMem::SortBy(int* cols, int count, int flags)
{
    return SortRange(0, LONG_MAX, cols, count, flags);
}

// A stable merge sort of the rows start..end by their key cells. Rows with
// equal keys keep their order; rows before the start (the heading rows) and
// after the end stay where they are. Every index it touches is checked, so an
// application comparison that is not a consistent order cannot make it read
// out of bounds.
int CUGMem::SortRange(long startRow, long endRow, int* cols, int count, int flags)
{
    if (!HasRow(startRow) || startRow >= endRow || !cols || count <= 0)
        return UG_ERROR;
    const long last = GetLastRowIndex();
    if (endRow > last)
        endRow = last;
    const size_t first = (size_t)(startRow - m_firstRow);
    const size_t n = (size_t)(endRow - startRow + 1);

    CUGCell missing;  // stands in for every key cell that is not stored
    missing.ResetAll();
    missing.FreeExtraMemory();

    // One flat array of key cells, count per row.
    const size_t k = (size_t)count;
    std::vector<CUGCell*> keys(n * k);
    for (size_t i = 0; i < n; i++) {
        for (size_t c = 0; c < k; c++) {
            CUGCell* cell = Find(cols[c], startRow + (long)i);
            keys[i * k + c] = cell ? cell : &missing;
        }
    }

    auto compare = [&](size_t a, size_t b) -> int {
        for (size_t c = 0; c < k; c++) {
            CUGCell* x = keys[a * k + c];
            CUGCell* y = keys[b * k + c];
            const int result =
                m_ctrl ? m_ctrl->OnCompareForSort(x, y, flags) : CUGCtrl::CompareCellsForSort(x, y, flags);
            if (result != 0)
                return result;
        }
        return 0;
    };

    std::vector<size_t> order(n), buffer(n);
    for (size_t i = 0; i < n; i++)
        order[i] = i;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = lo + width < n ? lo + width : n;
            const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, o = lo;
            while (i < mid && j < hi) {
                // A later row goes first only when it sorts strictly before.
                if (compare(order[j], order[i]) < 0)
                    buffer[o++] = order[j++];
                else
                    buffer[o++] = order[i++];
            }
            while (i < mid)
                buffer[o++] = order[i++];
            while (j < hi)
                buffer[o++] = order[j++];
        }
        order.swap(buffer);
    }
    // Rows move, their cells stay where they are: the key pointers hold.
    std::vector<Row> sorted(n);
    for (size_t i = 0; i < n; i++)
        sorted[i] = std::move(m_rows[first + order[i]]);
    for (size_t i = 0; i < n; i++)
        m_rows[first + i] = std::move(sorted[i]);
    if (m_ctrl)
        m_ctrl->MoveRowHeightsWithRows(this, startRow, order);
    return UG_SUCCESS;
}
