/*
 * Keeps a selection as a list of rectangles and answers whether a cell, column or row lies in it.
 * Clicks, key moves and drags funnel into BeginBlock, which appends a block, or ExtendBlock, which
 * reshapes the current one; both then notify the control. Queries scan the list afresh, so there
 * is no per-cell state to keep in step. Cell enumeration keeps its position in the object, so
 * GetFirstSelected must run before GetNextSelected, and clearing the blocks ends it.
 */
#include "grid/UGMultiSelect.h"

#include "grid/UGCtrl.h"

CUGMultiSelect::CUGMultiSelect() {}

CUGMultiSelect::~CUGMultiSelect()
{
    ClearBlocks();
}

int CUGMultiSelect::ColumnCount() const
{
    return m_ctrl ? m_ctrl->GetColCount() : 0;
}

void CUGMultiSelect::AddCellAreaHint(int left, long top, int right, long bottom)
{
    if (m_ctrl && m_ctrl->m_grid)
        m_ctrl->m_grid->m_drawHint.AddRange(left, top, right, bottom);
}

void CUGMultiSelect::NotifyChanged(const Block& b)
{
    if (m_ctrl)
        m_ctrl->OnSelectionChanged(b.left, b.top, b.right, b.bottom, (int)m_blocks.size());
}

// Also drops the current block, the cell enumeration and the last click. The mode survives, and so
// does the origin, but GetOrigin refuses to report it while there is no current block.
int CUGMultiSelect::ClearBlocks()
{
    m_blocks.clear();
    m_current = -1;
    m_active = 0;
    m_enumerating = 0;
    m_lastClickCol = -1;
    m_lastClickRow = -1;
    return UG_SUCCESS;
}

void CUGMultiSelect::ClearWithHint()
{
    int left, right;
    long top, bottom;
    // The range has to be read while the blocks still exist. One rectangle around all of them is
    // repainted, gaps included.
    if (GetBoundingRange(&left, &top, &right, &bottom) == UG_SUCCESS)
        AddCellAreaHint(left, top, right, bottom);
    ClearBlocks();
}

int CUGMultiSelect::BeginBlock(int col, long row)
{
    m_originCol = m_startCol = col;
    m_originRow = m_startRow = row;
    m_active = 1;
    // A new block is a single selected cell: start, end and all four edges coincide.
    Block b = {col, col, row, row, col, col, row, row, 1};
    if (m_mode & UG_MULTISEL_ROWS) {
        // A whole-row block spans every column (its right edge is one past
        // the last column).
        b.left = 0;
        b.right = ColumnCount();
    }
    m_blocks.push_back(b);
    m_current = (int)m_blocks.size() - 1;
    m_newBlock = 1;
    NotifyChanged(b);
    return UG_SUCCESS;
}

int CUGMultiSelect::ExtendBlock(int col, long row)
{
    if (m_current < 0)
        return UG_ERROR;
    Block& b = m_blocks[(size_t)m_current];
    // A copy, because b refers to the stored block and is overwritten below; the repaint compares
    // the two.
    const Block old = b;
    // The start corner stays put and only the end moves, so the edges are sorted again on each
    // call. A block begun at column 5 has edges 2 and 5 when extended to column 2, and 5 and 8
    // when then extended to column 8.
    b.endCol = col;
    b.endRow = row;
    b.left = b.startCol < b.endCol ? b.startCol : b.endCol;
    b.right = b.startCol < b.endCol ? b.endCol : b.startCol;
    b.top = b.startRow < b.endRow ? b.startRow : b.endRow;
    b.bottom = b.startRow < b.endRow ? b.endRow : b.startRow;
    if (m_mode & UG_MULTISEL_ROWS) {
        b.left = 0;
        b.right = ColumnCount();
    }
    b.selected = 1;
    m_newBlock = 0;
    NotifyChanged(b);

    // Repaint only the strips that changed.
    const int spanLeft = old.left < b.left ? old.left : b.left;
    const int spanRight = old.right > b.right ? old.right : b.right;
    const long spanTop = old.top < b.top ? old.top : b.top;
    const long spanBottom = old.bottom > b.bottom ? old.bottom : b.bottom;
    // Only rows between the old and the new end row can change state. Moving the end from row 6 to
    // row 9 repaints rows 6 to 9, across the wider of the old and new column spans. If the end
    // crosses the start row, the strip still covers both sides.
    if (old.endRow != b.endRow) {
        const long r1 = old.endRow < b.endRow ? old.endRow : b.endRow;
        const long r2 = old.endRow < b.endRow ? b.endRow : old.endRow;
        AddCellAreaHint(spanLeft, r1, spanRight, r2);
    }
    if (old.endCol != b.endCol) {
        const int c1 = old.endCol < b.endCol ? old.endCol : b.endCol;
        const int c2 = old.endCol < b.endCol ? b.endCol : old.endCol;
        AddCellAreaHint(c1, spanTop, c2, spanBottom);
    }
    return UG_SUCCESS;
}

int CUGMultiSelect::OnLClick(int col, long row, UINT keyFlags)
{
    // Ctrl adds a block and keeps the others, Shift reshapes the current one, and a plain click
    // replaces the whole selection. Ctrl wins when both keys are down.
    if (keyFlags & MK_CONTROL) {
        BeginBlock(col, row);
    } else if (keyFlags & MK_SHIFT) {
        ExtendBlock(col, row);
    } else {
        ClearWithHint();
        BeginBlock(col, row);
    }
    // Recorded last: clearing the blocks forgets the previous click.
    m_lastClickCol = col;
    m_lastClickRow = row;
    return UG_SUCCESS;
}

int CUGMultiSelect::OnRClick(int col, long row, UINT keyFlags)
{
    (void)keyFlags;
    // A right click inside the selection leaves it as it is and returns the cell's state;
    // elsewhere it selects just that cell.
    const int state = IsSelected(col, row, nullptr);
    if (state)
        return state;
    ClearWithHint();
    BeginBlock(col, row);
    return UG_SUCCESS;
}

int CUGMultiSelect::OnKeyMove(int col, long row)
{
    if (col == m_lastClickCol && row == m_lastClickRow)
        return UG_SUCCESS;
    // GetKeyState sets the high bit while a key is down, which makes the result negative. So Shift
    // extends, Ctrl keeps the existing blocks, and a plain move clears them first.
    if (GetKeyState(VK_SHIFT) < 0) {
        ExtendBlock(col, row);
        return UG_SUCCESS;
    }
    if (GetKeyState(VK_CONTROL) >= 0)
        ClearWithHint();
    BeginBlock(col, row);
    return UG_SUCCESS;
}

int CUGMultiSelect::OnDragMove(int col, long row, UINT keyFlags)
{
    (void)keyFlags;
    if (col != m_lastClickCol || row != m_lastClickRow)
        ExtendBlock(col, row);
    return UG_SUCCESS;
}

int CUGMultiSelect::ToggleCell(int col, long row)
{
    // A block that is exactly this cell is flipped in place, so repeated toggling does not pile up
    // blocks. The search runs from the newest block back.
    for (size_t i = m_blocks.size(); i-- > 0;) {
        Block& b = m_blocks[i];
        if (b.left == col && b.right == col && b.top == row && b.bottom == row) {
            b.selected = !b.selected;
            return UG_SUCCESS;
        }
    }
    // Read the state before BeginBlock, since the new block covers the cell and starts out
    // selected. When later blocks win, toggling a cell inside a selected 3 by 3 block lays a
    // deselected one-cell block over it, leaving a hole.
    const int state = IsSelected(col, row, nullptr);
    BeginBlock(col, row);
    m_blocks.back().selected = state ? 0 : 1;
    return UG_SUCCESS;
}

// Reports the cell passed to the last BeginBlock, not a corner of the block: in whole-row mode the
// block's left edge is 0, but the origin keeps the column given.
int CUGMultiSelect::GetOrigin(int* col, long* row)
{
    if (m_current < 0)
        return UG_ERROR;
    if (col)
        *col = m_originCol;
    if (row)
        *row = m_originRow;
    return UG_SUCCESS;
}

int CUGMultiSelect::GetCurrentBlock(int* left, long* top, int* right, long* bottom)
{
    if (m_current < 0)
        return UG_ERROR;
    const Block& b = m_blocks[(size_t)m_current];
    if (left)
        *left = b.left;
    if (top)
        *top = b.top;
    if (right)
        *right = b.right;
    if (bottom)
        *bottom = b.bottom;
    return UG_SUCCESS;
}

// Deselected blocks count too, so the range can be larger than the cells that are actually
// selected.
int CUGMultiSelect::GetBoundingRange(int* left, long* top, int* right, long* bottom)
{
    if (m_blocks.empty())
        return UG_ERROR;
    int l = m_blocks[0].left, r = m_blocks[0].right;
    long t = m_blocks[0].top, b = m_blocks[0].bottom;
    for (const Block& k : m_blocks) {
        if (k.left < l)
            l = k.left;
        if (k.right > r)
            r = k.right;
        if (k.top < t)
            t = k.top;
        if (k.bottom > b)
            b = k.bottom;
    }
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (right)
        *right = r;
    if (bottom)
        *bottom = b;
    return UG_SUCCESS;
}

int CUGMultiSelect::GetBlockCount()
{
    return (int)m_blocks.size();
}

// Without the first-wins bit the scan runs to the end, so the last block containing the cell
// decides. With block 0 selecting rows 1 to 5 and block 1 deselecting row 3, a cell of row 3 in
// both gives state 0 and index 1; with the bit set, state 1 and index 0. Index 0 is also reported
// when no block contains the cell.
int CUGMultiSelect::IsSelected(int col, long row, int* block)
{
    int state = 0, index = 0;
    for (size_t i = 0; i < m_blocks.size(); i++) {
        const Block& b = m_blocks[i];
        if (col >= b.left && col <= b.right && row >= b.top && row <= b.bottom) {
            state = b.selected;
            index = (int)i;
            if (m_mode & UG_MULTISEL_FIRSTWINS)
                break;
        }
    }
    if (block)
        *block = index;
    return state;
}

int CUGMultiSelect::IsColSelected(int col)
{
    if (m_mode & UG_MULTISEL_ROWS)
        col = 1;
    int state = 0;
    for (const Block& b : m_blocks) {
        if (col >= b.left && col <= b.right) {
            state = b.selected;
            if (m_mode & UG_MULTISEL_FIRSTWINS)
                break;
        }
    }
    return state;
}

// Columns are ignored, so a block holding a single cell of the row is enough to decide the row's
// state.
int CUGMultiSelect::IsRowSelected(long row)
{
    int state = 0;
    for (const Block& b : m_blocks) {
        if (row >= b.top && row <= b.bottom) {
            state = b.selected;
            if (m_mode & UG_MULTISEL_FIRSTWINS)
                break;
        }
    }
    return state;
}

int CUGMultiSelect::SetSelectMode(int mode)
{
    // Existing blocks go first because their edges were computed under the old mode.
    ClearBlocks();
    m_mode = mode;
    return UG_SUCCESS;
}

int CUGMultiSelect::GetSelectMode()
{
    return m_mode;
}

int CUGMultiSelect::GetFirstSelected(int* col, long* row)
{
    int curCol = -1;
    long curRow = -1;
    if (m_ctrl) {
        curCol = m_ctrl->GetCurrentCol();
        curRow = m_ctrl->GetCurrentRow();
    }
    // Without blocks the current cell stands in for the selection, or -1, -1 when there is no
    // control. No enumeration starts, so a following GetNextSelected fails.
    if (m_blocks.empty()) {
        if (col)
            *col = curCol;
        if (row)
            *row = curRow;
        return UG_SUCCESS;
    }
    GetBoundingRange(&m_enumLeft, &m_enumTop, &m_enumRight, &m_enumBottom);
    // The scanned area is stretched to take in the current cell, but GetNextSelected still tests
    // each cell, so the current cell is reported only if a block selects it.
    if (curCol < m_enumLeft)
        m_enumLeft = curCol;
    if (curCol > m_enumRight)
        m_enumRight = curCol;
    if (curRow < m_enumTop)
        m_enumTop = curRow;
    if (curRow > m_enumBottom)
        m_enumBottom = curRow;
    m_enumCol = m_enumLeft;
    m_enumRow = m_enumTop;
    m_enumerating = 1;
    return GetNextSelected(col, row);
}

int CUGMultiSelect::GetNextSelected(int* col, long* row)
{
    if (!m_enumerating)
        return UG_ERROR;
    // The members hold the next cell to test, so each call resumes where the last one stopped.
    // Columns 2 to 3 of rows 1 to 2 come out row by row: columns 2 and 3 of row 1, then of row 2.
    for (; m_enumRow <= m_enumBottom; m_enumRow++) {
        if (m_mode == UG_MULTISEL_ROWS) {
            if (IsSelected(m_enumLeft, m_enumRow, nullptr)) {
                if (col)
                    *col = m_enumLeft;
                if (row)
                    *row = m_enumRow;
                m_enumRow++;
                return UG_SUCCESS;
            }
            continue;
        }
        for (; m_enumCol <= m_enumRight; m_enumCol++) {
            if (IsSelected(m_enumCol, m_enumRow, nullptr)) {
                if (col)
                    *col = m_enumCol;
                if (row)
                    *row = m_enumRow;
                // Step past the hit before returning, or the next call would report the same cell
                // again.
                m_enumCol++;
                return UG_SUCCESS;
            }
        }
        m_enumCol = m_enumLeft;
    }
    m_enumerating = 0;
    return UG_ERROR;
}

int CUGMultiSelect::GetFirstBlock(int* left, long* top, int* right, long* bottom)
{
    m_blockEnum = 0;
    return GetNextBlock(left, top, right, bottom);
}

int CUGMultiSelect::GetNextBlock(int* left, long* top, int* right, long* bottom)
{
    // Blocks come in creation order, deselected ones included.
    if (m_blockEnum >= m_blocks.size())
        return UG_ERROR;
    const Block& b = m_blocks[m_blockEnum++];
    if (left)
        *left = b.left;
    if (top)
        *top = b.top;
    if (right)
        *right = b.right;
    if (bottom)
        *bottom = b.bottom;
    return UG_SUCCESS;
}
