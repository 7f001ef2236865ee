#include "grid/UGGrid.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGGrid, CWnd)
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
END_MESSAGE_MAP()

CUGGrid::CUGGrid() {}

CUGGrid::~CUGGrid()
{
    delete m_bitmap;
    m_drawHint.ClearAll();
}

BOOL CUGGrid::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

CScrollBar* CUGGrid::GetScrollBarCtrl(int bar) const
{
    if (!m_ctrl)
        return nullptr;
    if (bar == SB_HORZ)
        return m_ctrl->m_hScroll;
    return m_ctrl->m_vScroll;
}

// --- repainting -----------------------------------------------------------

void CUGGrid::Moved()
{
    if (!GetSafeHwnd())
        return;
    // Every cell is repainted; scrolling the pixels already on screen is a
    // refinement of the painting layer.
    if (m_sheet)
        m_drawHint.AddRange(0, 0, m_sheet->m_numberCols, m_sheet->m_numberRows);
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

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
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
}

int CUGGrid::SetDoubleBufferMode(int mode)
{
    delete m_bitmap;
    m_bitmap = nullptr;
    m_doubleBufferMode = mode;
    if (mode != 1)
        return UG_SUCCESS;
    MakeBitmap();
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
    if (!GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CBitmap* bitmap = new CBitmap;
    if (!bitmap->CreateCompatibleBitmap(&dc, client.Width() > 0 ? client.Width() : 1,
                                        client.Height() > 0 ? client.Height() : 1)) {
        delete bitmap;
        return;
    }
    m_bitmap = bitmap;
}

void CUGGrid::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (m_doubleBufferMode == 1)
        MakeBitmap();
}

void CUGGrid::OnPaint()
{
    CPaintDC paint(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    m_drawHint.AddRange(0, 0, m_sheet->m_numberCols, m_sheet->m_numberRows);
    DrawCells(&paint);
}

void CUGGrid::DrawCells(CDC* windowDC)
{
    CUGGridInfo* s = m_sheet;
    CUGCtrl* ctrl = m_ctrl;
    if (!s || !ctrl || !windowDC)
        return;
    CRect client;
    GetClientRect(&client);

    CDC memDC;
    CDC* dc = windowDC;
    CBitmap* oldBitmap = nullptr;
    if (m_doubleBufferMode == 1 && m_bitmap && memDC.CreateCompatibleDC(windowDC)) {
        oldBitmap = memDC.SelectObject(m_bitmap);
        dc = &memDC;
    }
    CFont* oldFont = nullptr;
    if (s->m_defaultFont)
        oldFont = dc->SelectObject(s->m_defaultFont);
    ctrl->OnBeforePaint(windowDC, dc == &memDC ? &memDC : nullptr, UG_SECTION_GRID);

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
        if (r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        if (r >= s->m_numberRows)
            break;
        const int h = ctrl->GetRowHeight(r);
        if (h == 0) {
            r++;
            continue;
        }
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
            const bool isCurrent = r == s->m_currentRow && (c == s->m_currentCol || s->m_wholeRowSelection);
            if (m_drawHint.IsInRanges(c, r)) {
                ctrl->GetCell(c, r, &cell);
                const int saved = dc->SaveDC();
                CUGCellType* type =
                    ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
                if (isCurrent) {
                    type->OnDraw(dc, &rect, c, r, &cell, 0, 1);
                } else {
                    int block = 0;
                    if (s->m_multiSelect->IsSelected(c, r, &block))
                        type->OnDraw(dc, &rect, c, r, &cell, block + 1, 0);
                    else
                        type->OnDraw(dc, &rect, c, r, &cell, 0, 0);
                }
                dc->RestoreDC(saved);
            }
            if (isCurrent) {
                focus = rect;
                focusMet = true;
            }
            x += w;
            drawnRight = x;
            if (x > client.right) {
                s->m_rightCol = c;
                allFit = false;
                break;
            }
            c++;
        }
        if (allFit && x < client.right)
            rightStart = x;
        y += h;
        if (y > client.bottom) {
            s->m_bottomRow = r;
            break;
        }
        r++;
    }
    m_drawHint.ClearAll();

    CBrush back(ctrl->OnGetSectionBackColor(UG_SECTION_GRID));
    if (rightStart >= 0) {
        const RECT area = {(LONG)rightStart, 0, client.right, client.bottom};
        dc->FillRect(&area, &back);
    }
    if (y < client.bottom && s->m_bottomRow == s->m_numberRows) {
        const RECT area = {0, (LONG)y, client.right, client.bottom};
        dc->FillRect(&area, &back);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
    if (dc == &memDC) {
        windowDC->BitBlt(0, 0, client.Width(), client.Height(), &memDC, 0, 0, SRCCOPY);
        memDC.SelectObject(oldBitmap);
    }

    if (focusMet && (m_hasFocus || ctrl->m_findDialogRunning) && !ctrl->m_editInProgress) {
        if (s->m_wholeRowSelection) {
            focus.left = 0;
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
}

BOOL CUGGrid::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return FALSE;
}

// --- focus, cursor, dialog keys ---------------------------------------------

void CUGGrid::OnSetFocus(CWnd* oldWnd)
{
    m_hasFocus = 1;
    m_cellTypeCapture = 0;
    m_keyRepeatCount = 0;
    CWnd::OnSetFocus(oldWnd);
    if (m_ctrl)
        m_ctrl->OnSetFocus(UG_SECTION_GRID);
    Moved();
}

void CUGGrid::OnKillFocus(CWnd* newWnd)
{
    m_hasFocus = 0;
    CWnd::OnKillFocus(newWnd);
    if (m_ctrl)
        m_ctrl->OnKillFocusTo(UG_SECTION_GRID, newWnd);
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
    return TRUE;
}

int CUGGrid::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message)
{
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
