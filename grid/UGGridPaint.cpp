// CUGGrid: painting. Only the cells the redraw hints name are drawn; a move
// of the view scrolls the pixels on screen and paints what came into view.
#include "grid/UGGrid.h"

#include "grid/UGCtrl.h"

// With whole-row selection the row alone decides what is hinted, so a current column of -1 does
// not matter; otherwise both indexes must be valid.
void CUGGrid::HintCurrentCell()
{
    CUGGridInfo* s = m_sheet;
    if (!s || s->m_currentRow < 0)
        return;
    if (s->m_wholeRowSelection)
        m_drawHint.AddRange(0, s->m_currentRow, s->m_numberCols, s->m_currentRow);
    else if (s->m_currentCol >= 0)
        m_drawHint.AddCellRange(s->m_currentCol, s->m_currentRow);
}

void CUGGrid::OnPaint()
{
    RECT update = {0, 0, 0, 0};
    // Read before the validation below, which empties the update region.
    const BOOL pending = GetUpdateRect(&update, FALSE);
    // Validated in every case: a window left invalid is sent WM_PAINT again
    // and again while painting is off.
    ValidateRect(nullptr);
    if (!pending || !m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    // A window above that does not clip its children (the main dialog) paints
    // over ours (a cell's note, an edit) without them being told to paint
    // again: they are, wherever the cells are painted.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The child's screen rectangle is mapped to client coordinates, the ones `update` uses, so
        // that only children touching the repainted area are invalidated.
        RECT area = {0, 0, 0, 0};
        RECT both = {0, 0, 0, 0};
        ::GetWindowRect(child, &area);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
        if (::IsWindowVisible(child) && ::IntersectRect(&both, &area, &update))
            ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    CUGGridInfo* s = m_sheet;
    int startCol = 0, endCol = s->m_numberCols;
    long startRow = 0, endRow = s->m_numberRows;
    m_ctrl->HitTestCell(update.left, update.top, &startCol, &startRow);
    m_ctrl->HitTestCell(update.right, update.bottom, &endCol, &endRow);
    CUGCell end;
    // An update that ends inside a joined block is widened by the block's offsets. If it ends in
    // column 3 on a cell with a column offset of 2, endCol becomes 5. The index tests come first
    // because the ends may equal the column and row counts, where there is no cell to read.
    if (endCol < s->m_numberCols && endRow < s->m_numberRows &&
        m_ctrl->GetCellRaw(endCol, endRow, &end) == UG_SUCCESS && end.IsPropertySet(UGCP_JOIN)) {
        int isOrigin = 0, colOffset = 0;
        long rowOffset = 0;
        end.GetJoinInfo(&isOrigin, &colOffset, &rowOffset);
        if (colOffset > 0)
            endCol += colOffset;
        if (rowOffset > 0)
            endRow += rowOffset;
    }
    m_drawHint.AddRange(startCol, startRow, endCol, endRow);
    // The focus frame is repainted whatever the update rectangle was.
    if (s->m_currentRow < startRow || s->m_currentRow > endRow || s->m_currentCol < startCol ||
        s->m_currentCol > endCol)
        HintCurrentCell();
    // A client DC is not clipped to the update rectangle, so the current cell and joined blocks
    // hinted outside it are painted too.
    CClientDC dc(this);
    CDC memDC;
    DrawCells(&dc, OpenMemoryDC(&dc, &memDC));
}

// Null means "draw straight to the window", also when the memory DC cannot be created. The bitmap
// stays selected in the caller's `memDC`, and GDI lets a bitmap be in only one DC at a time, so a
// pass must share this DC and not open a second one.
CDC* CUGGrid::OpenMemoryDC(CDC* windowDC, CDC* memDC)
{
    if (m_doubleBufferMode != 1 || !m_bitmap || !memDC->CreateCompatibleDC(windowDC))
        return nullptr;
    memDC->SelectObject(m_bitmap);
    return memDC;
}

// Works outside WM_PAINT and leaves the update region as it is; a paint already pending still
// comes.
void CUGGrid::PaintRect(const RECT* rect)
{
    (void)rect;  // the hints name what is painted
    if (!GetSafeHwnd() || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    CClientDC dc(this);
    CDC memDC;
    DrawCells(&dc, OpenMemoryDC(&dc, &memDC));
}

// Walks the visible rows and columns, draws the hinted cells, fills the area beyond the last
// column and row, copies the bitmap if there is one and puts the focus frame on top. The walk
// covers unhinted cells too, because it also finds the focus rectangle and sets m_rightCol and
// m_bottomRow, which Moved() needs for its next scroll.
void CUGGrid::DrawCells(CDC* windowDC, CDC* memDC)
{
    CUGGridInfo* s = m_sheet;
    CUGCtrl* ctrl = m_ctrl;
    if (!s || !ctrl || !windowDC)
        return;
    CRect client;
    GetClientRect(&client);

    // The memory DC of the pass (made by the caller when double buffering)
    // is the drawing target.
    CDC* dc = memDC ? memDC : windowDC;
    if (memDC && m_bitmapStale) {
        // A new bitmap holds nothing yet: it gets the whole picture once.
        m_drawHint.AddRange(0, 0, s->m_numberCols, s->m_numberRows);
        // This pass completes the picture; MakeBitmap() sets the flag again for each new bitmap.
        // The copy at the end takes the whole bitmap, so an unpainted part would show.
        m_bitmapStale = false;
    }
    CFont* oldWindowFont = nullptr;
    CFont* oldMemFont = nullptr;
    if (s->m_defaultFont) {
        oldWindowFont = windowDC->SelectObject(s->m_defaultFont);
        if (memDC)
            oldMemFont = memDC->SelectObject(s->m_defaultFont);
    }
    ctrl->OnBeforePaint(windowDC, memDC, UG_SECTION_GRID);

    // Both start one past the last index, meaning that everything fits, and are lowered when a
    // column or row crosses the edge. With 10 rows of 20 in a client height of 150, row 7 ends at
    // 160 and m_bottomRow is 7; with a height of 300 it stays 10 and the strip from 200 down is
    // filled.
    s->m_rightCol = s->m_numberCols;
    s->m_bottomRow = s->m_numberRows;
    RECT focus = {-1, -1, -1, -1};
    bool focusMet = false;
    long y = 0;
    long rightStart = -1;
    long drawnRight = 0;
    CUGCell cell;
    // Locked rows first, then the rows from the top row on; the same for
    // columns. The walk stops at the window's edges.
    for (long r = 0; r < s->m_numberRows;) {
        // Jumps from the locked band to the scrolled part: with 2 locked rows and top row 10 the
        // walk goes 0, 1, 10, 11. Without locked rows it jumps at once from row 0.
        if (r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        // The jump may land past the last row, and the loop condition is not tested again before
        // the row is used.
        if (r >= s->m_numberRows)
            break;
        const int h = ctrl->GetRowHeight(r);
        // A row of height 0 draws nothing but still reaches the last-row check below.
        if (h > 0) {
            long x = 0;
            bool allFit = true;
            for (int c = 0; c < s->m_numberCols;) {
                if (c == s->m_numLockCols && s->m_leftCol > c)
                    c = s->m_leftCol;
                if (c >= s->m_numberCols)
                    break;
                const int w = ctrl->GetColWidth(c);
                if (w == 0) {
                    c++;
                    continue;
                }
                RECT rect = {(LONG)x, (LONG)y, (LONG)(x + w), (LONG)(y + h)};
                // With whole-row selection every cell of the current row counts as current. The
                // focus rectangle then ends up as that of the last cell walked and is stretched to
                // the row after the loop.
                const bool isCurrent = r == s->m_currentRow && (c == s->m_currentCol || s->m_wholeRowSelection);
                bool draw = m_drawHint.IsInRanges(c, r) != 0;
                int col = c;
                long row = r;
                if (draw) {
                    ctrl->GetCell(c, r, &cell);
                    if (s->m_joinsEnabled && cell.IsPropertySet(UGCP_JOIN)) {
                        // A joined block is painted once, whole, from its origin.
                        ctrl->GetJoinStart(&col, &row, &cell);
                        // Listing the origin makes the block's other cells skip drawing in this
                        // pass. `col` and `row` now name the origin, while `c` and `r` go on
                        // walking cell by cell.
                        if (m_drawHint.IsCellListed(col, row)) {
                            draw = false;
                        } else {
                            m_drawHint.ListCell(col, row);
                            int jc = col;
                            long jr = row;
                            ctrl->GetCellRect(&jc, &jr, &rect);
                        }
                    }
                }
                if (draw) {
                    // The saved state keeps fonts, pens and colours that a cell type selects from
                    // reaching the next cell.
                    const int saved = dc->SaveDC();
                    CUGCellType* type =
                        ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
                    if (isCurrent) {
                        type->OnDraw(dc, &rect, col, row, &cell, 0, 1);
                    } else {
                        int block = 0;
                        // The block number is passed plus one, because 0 stands for a cell that is
                        // not selected: block 0 arrives as 1.
                        if (s->m_multiSelect->IsSelected(col, row, &block))
                            type->OnDraw(dc, &rect, col, row, &cell, block + 1, 0);
                        else
                            type->OnDraw(dc, &rect, col, row, &cell, 0, 0);
                    }
                    // Separators of the locked bands.
                    if (s->m_numLockCols > 0 || s->m_numLockRows > 0) {
                        // Each separator is drawn from both sides, since a pass may paint only one
                        // of them. If the last locked column ends at x = 150, its right - 1 and
                        // the next column's left - 1 are both 149, the same pixel line. LineTo
                        // leaves out its end point, hence the + 1.
                        dc->SelectStockObject(BLACK_PEN);
                        if (s->m_numLockCols > 0 && c == s->m_leftCol && c >= s->m_numLockCols) {
                            dc->MoveTo(rect.left - 1, rect.top);
                            dc->LineTo(rect.left - 1, rect.bottom + 1);
                        }
                        if (s->m_numLockCols > 0 && c == s->m_numLockCols - 1) {
                            dc->MoveTo(rect.right - 1, rect.top);
                            dc->LineTo(rect.right - 1, rect.bottom + 1);
                        }
                        if (s->m_numLockRows > 0 && r == s->m_topRow && r >= s->m_numLockRows) {
                            dc->MoveTo(rect.left, rect.top - 1);
                            dc->LineTo(rect.right + 1, rect.top - 1);
                        }
                        if (s->m_numLockRows > 0 && r == s->m_numLockRows - 1) {
                            dc->MoveTo(rect.left, rect.bottom - 1);
                            dc->LineTo(rect.right + 1, rect.bottom - 1);
                        }
                    }
                    dc->RestoreDC(saved);
                }
                if (isCurrent) {
                    // A cell that was not drawn still has its own small rectangle here; the frame
                    // needs that of the whole joined block. A drawn cell already has it.
                    if (s->m_joinsEnabled && !draw) {
                        int jc = c;
                        long jr = r;
                        ctrl->GetCellRect(&jc, &jr, &rect);
                    }
                    focus = rect;
                    focusMet = true;
                }
                x += w;
                drawnRight = x;
                // The column that crosses the edge is recorded as m_rightCol although it is only
                // partly shown. One that ends exactly on the edge does not stop the walk.
                if (x > client.right) {
                    s->m_rightCol = c;
                    allFit = false;
                    break;
                }
                c++;
            }
            // Set only when columns end short of the right edge; it stays -1 when there is nothing
            // to fill.
            if (allFit && x < client.right)
                rightStart = x;
            y += h;
            if (y > client.bottom) {
                s->m_bottomRow = r;
                break;
            }
        }
        // The last row: the data source may supply more.
        if (r >= s->m_numberRows - 1) {
            const long count = s->m_numberRows;
            long target = r + 1;
            ctrl->ClampTargetRow(&target);
            if (s->m_numberRows > count) {
                m_drawHint.AddRange(0, r + 1, s->m_numberCols, r + 1);
                s->m_bottomRow = s->m_numberRows;
            }
        }
        r++;
    }
    // Cleared only now, because the list of joined origins must last for the whole walk.
    m_drawHint.ClearAll();

    // The strips are filled before the copy, so with double buffering they are part of the bitmap.
    const bool emptyBelow = y < client.bottom && s->m_bottomRow == s->m_numberRows;
    if (rightStart >= 0 || emptyBelow) {
        const COLORREF back = ctrl->OnGetSectionBackColor(UG_SECTION_GRID);
        if (rightStart >= 0)
            dc->FillSolidRect(CRect((int)rightStart, 0, client.right, client.bottom), back);
        if (emptyBelow)
            dc->FillSolidRect(CRect(0, (int)y, client.right, client.bottom), back);
    }
    if (memDC) {
        if (oldMemFont)
            memDC->SelectObject(oldMemFont);
        windowDC->BitBlt(0, 0, s->m_gridWidth, s->m_gridHeight, memDC, 0, 0, SRCCOPY);
    }

    // The frame goes to the window after the copy and never into the bitmap. The off-screen
    // picture therefore stays free of it, and the next copy wipes the old frame.
    if (focusMet && (m_hasFocus || ctrl->m_findDialogRunning) && !ctrl->m_editInProgress) {
        if (s->m_wholeRowSelection) {
            focus.left = 0;
            // When the columns end inside the window, the frame ends with them: three columns of
            // 75 in a client width of 400 give a right edge of 225.
            if (drawnRight < client.right)
                focus.right = drawnRight;
            else if (s->m_fullWidthRowFocus)
                focus.right = client.right;
            else {
                long sum = 0;
                for (int c = s->m_leftCol; c < s->m_numberCols; c++)
                    sum += ctrl->GetColWidth(c);
                focus.right = sum;
            }
        }
        ctrl->OnDrawFocusRect(windowDC, &focus);
    }
    if (oldWindowFont)
        windowDC->SelectObject(oldWindowFont);
}

// Nothing is erased here whatever the answer; TRUE tells Windows that the background is done,
// FALSE leaves it marked for erasing.
BOOL CUGGrid::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    // Every pixel is painted by the cells and the section colour.
    return CUGThemeHelper::IsThemeAvailable() ? TRUE : FALSE;
}

// --- moves and redraws ---------------------------------------------------------

bool CUGGrid::IsPartlyCovered() const
{
    // Any visible sibling above this window in the Z order that overlaps it counts as cover.
    CRect self;
    GetWindowRect(&self);
    for (HWND w = ::GetWindow(m_hWnd, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV)) {
        if (!::IsWindowVisible(w))
            continue;
        CRect other, overlap;
        ::GetWindowRect(w, &other);
        if (overlap.IntersectRect(&self, &other))
            return true;
    }
    // Overlap counts only when it is less than the whole grid, since the active window is often
    // the one that contains it. For a grid spanning x 100 to 500, an active window from 0 to 800
    // does not count, but a dialog from 300 to 600 does. The same test on the desktop finds a grid
    // that is partly off it.
    auto partly = [&](HWND w) {
        CRect other, overlap;
        ::GetWindowRect(w, &other);
        return overlap.IntersectRect(&self, &other) && overlap != self;
    };
    HWND active = ::GetActiveWindow();
    if (active && active != m_hWnd && ::IsWindowVisible(active) && partly(active))
        return true;
    return partly(::GetDesktopWindow());
}

// Compares the present left column and top row with the previous ones, and relies on m_rightCol
// and m_bottomRow still describing the picture last painted. Pixels are moved only when nothing is
// waiting to be painted and nothing covers the window; the other cases go through OnPaint().
void CUGGrid::Moved()
{
    CUGGridInfo* s = m_sheet;
    if (!GetSafeHwnd() || !s || !m_ctrl)
        return;
    if (!s->m_paintingEnabled) {
        m_drawHint.ClearAll();
        return;
    }
    // Pixels waiting for a repaint must not be scrolled. Hints gathered so far stay in m_drawHint
    // and are drawn by the OnPaint() that this call triggers.
    if (GetUpdateRect(nullptr, FALSE)) {
        UpdateWindow();
        return;
    }
    if (m_ctrl->m_findDialogRunning || s->m_vScrollHintEnabled || s->m_hScrollHintEnabled || IsPartlyCovered()) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
        return;
    }

    // How far the view moved, summed only up to one client size: a longer
    // move repaints everything anyway.
    CRect client;
    GetClientRect(&client);
    // Positive when the view moves right. From left column 2 to 4 with columns of 75, dx is 150.
    // In a client width of 300 a longer move stops summing at 375, which is enough to exceed the
    // limit tested below.
    long dx = 0;
    if (s->m_leftCol != s->m_previousLeftCol && s->m_previousLeftCol >= 0) {
        const int from = s->m_leftCol > s->m_previousLeftCol ? s->m_previousLeftCol : s->m_leftCol;
        const int to = s->m_leftCol > s->m_previousLeftCol ? s->m_leftCol : s->m_previousLeftCol;
        for (int c = from; c < to && dx <= client.right; c++)
            dx += m_ctrl->GetColWidth(c);
        if (s->m_leftCol < s->m_previousLeftCol)
            dx = -dx;
    }
    // Wider than the column distance because a sheet can have very many rows: 200,000,000 rows of
    // 20 make 4,000,000,000, more than a 32-bit long holds.
    long long dy = 0;
    if (s->m_topRow != s->m_previousTopRow && s->m_previousTopRow >= 0) {
        dy = m_ctrl->SumRowHeights(s->m_previousTopRow < s->m_topRow ? s->m_previousTopRow : s->m_topRow,
                                   s->m_previousTopRow < s->m_topRow ? s->m_topRow : s->m_previousTopRow);
        if (s->m_topRow < s->m_previousTopRow)
            dy = -dy;
    }
    // With no earlier view, or after a move longer than the client area, no old pixel can be
    // reused: everything is hinted and the zeroed distances skip the scroll.
    if (s->m_previousLeftCol < 0 || s->m_previousTopRow < 0 || dx > client.right || -dx > client.right ||
        dy > client.bottom || -dy > client.bottom) {
        m_drawHint.AddRange(0, 0, s->m_numberCols, s->m_numberRows);
        dx = 0;
        dy = 0;
    }

    // One window DC, and with double buffering one memory DC, serve the
    // scroll and the painting that follows.
    CClientDC windowDC(this);
    CDC memory;
    CDC* memDC = OpenMemoryDC(&windowDC, &memory);
    if (dx != 0 || dy != 0) {
        // A move along one axis leaves the locked band of that axis out of the scrolled area, so
        // it stays in place.
        CRect scroll = client;
        if (dy != 0 && dx == 0)
            scroll.top = s->m_lockRowsHeight;
        else if (dx != 0 && dy == 0)
            scroll.left = s->m_lockColsWidth;
        // With double buffering the off-screen picture is the one shown, so
        // its pixels are the ones moved.
        CDC* target = memDC ? memDC : &windowDC;
        // The picture moves against the view, hence the negated distances. No update region is
        // requested; the hints below name the uncovered strips.
        target->ScrollDC(-(int)dx, -(int)dy, &scroll, &scroll, nullptr, nullptr);
        // Starts at the old m_rightCol because that column may have been cut off. With columns of
        // 75 in a width of 400, column 5 spans 375 to 450; after a scroll by 75 only its first 25
        // pixels are there, so it is painted again with those after it.
        if (dx > 0)
            m_drawHint.AddRange(s->m_rightCol, 0, s->m_numberCols, s->m_numberRows);
        else if (dx < 0)
            m_drawHint.AddRange(0, 0, s->m_previousLeftCol, s->m_numberRows);
        if (dy > 0)
            m_drawHint.AddRange(0, s->m_bottomRow, s->m_numberCols, s->m_numberRows);
        else if (dy < 0)
            m_drawHint.AddRange(0, 0, s->m_numberCols, s->m_previousTopRow);
        // A diagonal move shifts the locked bands too: they are painted again.
        if (dx != 0 && dy != 0) {
            if (s->m_numLockRows > 0)
                m_drawHint.AddRange(0, 0, s->m_numberCols, s->m_numLockRows - 1);
            if (s->m_numLockCols > 0)
                m_drawHint.AddRange(0, 0, s->m_numLockCols - 1, s->m_numberRows);
        }
    }

    // The previous cell is painted again to lose its highlight and frame, the current one to gain
    // them.
    if (s->m_wholeRowSelection) {
        if (s->m_previousRow >= 0)
            m_drawHint.AddRange(0, s->m_previousRow, s->m_numberCols, s->m_previousRow);
        if (s->m_currentRow >= 0)
            m_drawHint.AddRange(0, s->m_currentRow, s->m_numberCols, s->m_currentRow);
    } else {
        if (s->m_previousCol >= 0 && s->m_previousRow >= 0)
            m_drawHint.AddCellRange(s->m_previousCol, s->m_previousRow);
        if (s->m_currentCol >= 0 && s->m_currentRow >= 0)
            m_drawHint.AddCellRange(s->m_currentCol, s->m_currentRow);
    }
    DrawCells(&windowDC, memDC);
}

// Like the other hinting calls below, this goes through Moved(), so a view change not yet painted
// is handled in the same pass. While painting is off the hint is dropped; without a window it
// waits for a later pass.
void CUGGrid::RedrawCell(int col, long row)
{
    m_drawHint.AddCellRange(col, row);
    Moved();
}

void CUGGrid::RedrawRow(long row)
{
    if (m_sheet)
        m_drawHint.AddRange(0, row, m_sheet->m_numberCols - 1, row);
    Moved();
}

void CUGGrid::RedrawCol(int col)
{
    if (m_sheet)
        m_drawHint.AddRange(col, 0, col, m_sheet->m_numberRows - 1);
    Moved();
}

void CUGGrid::RedrawRange(int startCol, long startRow, int endCol, long endRow)
{
    m_drawHint.AddRange(startCol, startRow, endCol, endRow);
    Moved();
}

void CUGGrid::Redraw()
{
    if (!GetSafeHwnd())
        return;
    // The whole client area goes through OnPaint(), which turns it into hints, before this call
    // returns.
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
}

// --- double buffering ------------------------------------------------------------

int CUGGrid::SetDoubleBufferMode(int mode)
{
    delete m_bitmap;
    m_bitmap = nullptr;
    m_doubleBufferMode = mode;
    if (mode != 1)
        return UG_SUCCESS;
    MakeBitmap();
    // Without a window the missing bitmap is no failure: the mode stays 1 and OnSize() makes the
    // bitmap later.
    if (!m_bitmap && GetSafeHwnd()) {
        m_doubleBufferMode = 0;
        return UG_ERROR;
    }
    return UG_SUCCESS;
}

void CUGGrid::MakeBitmap()
{
    delete m_bitmap;
    m_bitmap = nullptr;
    // Set before anything can fail, so whichever bitmap comes next is painted in full. Until there
    // is one, OpenMemoryDC() gives null and cells are drawn directly.
    m_bitmapStale = true;
    if (!GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CBitmap* bitmap = new CBitmap;
    // Made from the window DC, since a fresh memory DC would give a monochrome bitmap. An empty
    // client area still gets 1 by 1.
    if (!bitmap->CreateCompatibleBitmap(&dc, client.Width() > 0 ? client.Width() : 1,
                                        client.Height() > 0 ? client.Height() : 1)) {
        delete bitmap;
        return;
    }
    // Selected once, so the bitmap takes the window DC's format.
    CDC memDC;
    if (memDC.CreateCompatibleDC(&dc)) {
        CBitmap* old = memDC.SelectObject(bitmap);
        memDC.SelectObject(old);
    }
    m_bitmap = bitmap;
}

void CUGGrid::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The bitmap must match the client size; the new one is stale, so the next pass with it draws
    // every visible cell.
    if (m_doubleBufferMode == 1)
        MakeBitmap();
}
