#include "grid/UGSideHdg.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGSideHdg, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUGSideHdg::CUGSideHdg() {}

CUGSideHdg::~CUGSideHdg() {}

void CUGSideHdg::Update()
{
    if (!m_ctrl || !m_sheet)
        return;
    CUGGridInfo* s = m_sheet;
    const int m = s->m_numberSideHdgCols;
    if (m > 1) {
        int others = 0;
        for (int i = 0; i < m - 1; i++)
            others += s->m_sideHdgWidths[(size_t)i];
        const int rest = s->m_sideHdgWidth - others;
        m_ctrl->SetSideHdgColWidth(-m, rest > 0 ? rest : 0);
    } else if (m == 1) {
        m_ctrl->SetSideHdgColWidth(-1, s->m_sideHdgWidth);
    }
    if (GetSafeHwnd()) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
}

void CUGSideHdg::Moved()
{
    if (!GetSafeHwnd() || !m_sheet)
        return;
    if (m_sheet->m_topRow != m_sheet->m_previousTopRow || m_sheet->m_currentRow != m_sheet->m_previousRow) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
}

int CUGSideHdg::GetCellRect(int col, long row, RECT* rect)
{
    if (!rect || !m_ctrl || !m_sheet)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    int endCol = col;
    long endRow = row;
    int c = col;
    long r = row;
    int ec;
    long er;
    if (s->m_joinsEnabled && m_ctrl->GetJoinRange(&c, &r, &ec, &er) == UG_SUCCESS) {
        col = c;
        row = r;
        endCol = ec;
        endRow = er;
    }
    *rect = RECT{0, 0, 0, 0};
    // x: column -m at the left up to column -1 next to the cells.
    const int m = s->m_numberSideHdgCols;
    auto colLeft = [&](int hc) {
        long left = 0;
        for (int i = m - 1; i > -hc - 1; i--)
            left += s->m_sideHdgWidths[(size_t)i];
        return left;
    };
    if (col < 0 && -col - 1 < m)
        rect->left = colLeft(col);
    if (endCol < 0 && -endCol - 1 < m)
        rect->right = colLeft(endCol) + s->m_sideHdgWidths[(size_t)(-endCol - 1)];
    // y: as in the cell area.
    if (row >= s->m_numLockRows)
        rect->top = rect->bottom = s->m_lockRowsHeight;
    long long y;
    if (m_ctrl->GetRowOffset(row, &y))
        rect->top = (LONG)y;
    if (m_ctrl->GetRowOffset(endRow, &y))
        rect->bottom = (LONG)(y + m_ctrl->GetRowHeight(endRow));
    return UG_SUCCESS;
}

int CUGSideHdg::GetCellFromPoint(POINT point, int* col, long* row, RECT* rect)
{
    if (!m_ctrl || !m_sheet)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    int hitCol = 0;
    bool colFound = false;
    RECT r = {0, 0, 0, 0};
    long left = 0;
    for (int i = s->m_numberSideHdgCols - 1; i >= 0; i--) {
        const int w = s->m_sideHdgWidths[(size_t)i];
        if (point.x >= left && point.x < left + w) {
            hitCol = -(i + 1);
            r.left = left;
            r.right = left + w;
            colFound = true;
            break;
        }
        left += w;
    }
    long hitRow = -1;
    long sum = 0;
    for (long rr = 0; rr < s->m_numberRows;) {
        if (rr == s->m_numLockRows && s->m_topRow > rr)
            rr = s->m_topRow;
        if (rr >= s->m_numberRows)
            break;
        const int h = m_ctrl->GetRowHeight(rr);
        if (point.y >= sum && point.y < sum + h) {
            hitRow = rr;
            r.top = sum;
            r.bottom = sum + h;
            break;
        }
        sum += h;
        if (sum > s->m_gridHeight)
            break;
        rr++;
    }
    if (!colFound || hitRow < 0) {
        if (col)
            *col = -1;
        if (row)
            *row = -1;
        return UG_ERROR;
    }
    if (s->m_joinsEnabled) {
        int c = hitCol;
        long rr = hitRow;
        int ec;
        long er;
        if (m_ctrl->GetJoinRange(&c, &rr, &ec, &er) == UG_SUCCESS) {
            GetCellRect(c, rr, &r);
            hitCol = c;
            hitRow = rr;
        }
    }
    if (col)
        *col = hitCol;
    if (row)
        *row = hitRow;
    if (rect)
        *rect = r;
    return UG_SUCCESS;
}

// Plain painting of the visible heading cells through their cell types.
// Sizing, clicks and tooltips are the painting layer's work.
void CUGSideHdg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    CUGGridInfo* s = m_sheet;
    CRect client;
    GetClientRect(&client);
    m_ctrl->OnBeforePaint(&dc, nullptr, UG_SECTION_SIDEHDG);
    CFont* oldFont = s->m_defaultFont ? dc.SelectObject(s->m_defaultFont) : nullptr;
    CUGCell cell;
    long bottom = 0;
    for (long r = 0; r < s->m_numberRows;) {
        if (r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        if (r >= s->m_numberRows)
            break;
        for (int col = -s->m_numberSideHdgCols; col <= -1; col++) {
            RECT rect;
            GetCellRect(col, r, &rect);
            if (rect.bottom > rect.top && rect.right > rect.left) {
                m_ctrl->GetCell(col, r, &cell);
                CUGCellType* type =
                    m_ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
                const int saved = dc.SaveDC();
                type->OnDraw(&dc, &rect, col, r, &cell, 0, 0);
                dc.RestoreDC(saved);
            }
            if (rect.bottom > bottom)
                bottom = rect.bottom;
        }
        m_lastRowPainted = r;
        if (bottom > client.bottom)
            break;
        r++;
    }
    if (bottom < client.bottom) {
        CBrush back(m_ctrl->OnGetSectionBackColor(UG_SECTION_SIDEHDG));
        const RECT area = {0, bottom, client.right, client.bottom};
        dc.FillRect(&area, &back);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
}

BOOL CUGSideHdg::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return TRUE;
}
