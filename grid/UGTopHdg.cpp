#include "grid/UGTopHdg.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGTopHdg, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUGTopHdg::CUGTopHdg() {}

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
    CUGGridInfo* s = m_sheet;
    const int n = s->m_numberTopHdgRows;
    if (n > 1) {
        int others = 0;
        for (int i = 0; i < n - 1; i++)
            others += s->m_topHdgHeights[(size_t)i];
        const int rest = s->m_topHdgHeight - others;
        m_ctrl->SetTopHdgRowHeight(-n, rest > 0 ? rest : 0);
    } else if (n == 1) {
        m_ctrl->SetTopHdgRowHeight(-1, s->m_topHdgHeight);
    }
    if (GetSafeHwnd()) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
}

void CUGTopHdg::Moved()
{
    if (!GetSafeHwnd() || !m_sheet)
        return;
    if (m_sheet->m_leftCol != m_sheet->m_previousLeftCol) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
}

int CUGTopHdg::GetCellRect(int col, long row, RECT* rect)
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
    auto rowTop = [&](long hr) {
        long top = 0;
        for (int i = n - 1; i > -hr - 1; i--)
            top += s->m_topHdgHeights[(size_t)i];
        return top;
    };
    if (-row - 1 < n && row < 0)
        rect->top = rowTop(row);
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
        if (c == s->m_numLockCols && s->m_leftCol > c)
            c = s->m_leftCol;
        if (c >= s->m_numberCols)
            break;
        const int w = m_ctrl->GetColWidth(c);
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
    if (hitCol < 0 || !rowFound) {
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

// Plain painting of the heading cells through their cell types. Sizing,
// column moving, clicks and tooltips are the painting layer's work.
void CUGTopHdg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    CUGGridInfo* s = m_sheet;
    CRect client;
    GetClientRect(&client);
    m_ctrl->OnBeforePaint(&dc, nullptr, UG_SECTION_TOPHDG);
    CFont* oldFont = s->m_defaultFont ? dc.SelectObject(s->m_defaultFont) : nullptr;
    CUGCell cell;
    long right = 0;
    for (long row = -s->m_numberTopHdgRows; row <= -1; row++) {
        for (int c = 0; c < s->m_numberCols;) {
            if (c == s->m_numLockCols && s->m_leftCol > c)
                c = s->m_leftCol;
            if (c >= s->m_numberCols)
                break;
            RECT rect;
            GetCellRect(c, row, &rect);
            if (rect.left > client.right)
                break;
            if (rect.right > rect.left) {
                m_ctrl->GetCell(c, row, &cell);
                CUGCellType* type =
                    m_ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
                const int saved = dc.SaveDC();
                type->OnDraw(&dc, &rect, c, row, &cell, 0, 0);
                dc.RestoreDC(saved);
            }
            if (rect.right > right)
                right = rect.right;
            c++;
        }
    }
    if (right < client.right) {
        CBrush back(m_ctrl->OnGetSectionBackColor(UG_SECTION_TOPHDG));
        const RECT area = {right, 0, client.right, client.bottom};
        dc.FillRect(&area, &back);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
}

BOOL CUGTopHdg::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return TRUE;
}
