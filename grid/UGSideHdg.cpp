#include "grid/UGSideHdg.h"

#include "grid/UGCtrl.h"

namespace {
const int kEdgeReach = 3;  // an edge is hit closer than this on either side
}  // namespace

BEGIN_MESSAGE_MAP(CUGSideHdg, CUGHdgWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CUGSideHdg::CUGSideHdg()
    : CUGHdgWnd(UG_SECTION_SIDEHDG,
                {&CUGCtrl::OnSideHdgLClicked, &CUGCtrl::OnSideHdgRClicked, &CUGCtrl::OnSideHdgDClicked})
{}

CUGSideHdg::~CUGSideHdg() {}

void CUGSideHdg::Update()
{
    if (!m_ctrl || !m_sheet)
        return;
    const int m = m_sheet->m_numberSideHdgCols;
    if (m >= 1)
        m_ctrl->SetSideHdgColWidth(-m, FarthestSize(m_sheet->m_sideHdgWidths, m, m_sheet->m_sideHdgWidth));
    Repaint();
}

int CUGSideHdg::GetCellRect(int col, long row, RECT* rect)
{
    if (!rect || !m_ctrl || !m_sheet)
        return UG_ERROR;
    CUGGridInfo* s = m_sheet;
    int endCol = col;
    long endRow = row;
    JoinRange(&col, &row, &endCol, &endRow);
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
    int endCol;
    long endRow;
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

void CUGSideHdg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    m_drawHint.AddRange(-m_sheet->m_numberSideHdgCols, 0, 0, m_sheet->m_numberRows);
    DrawHeadings(&dc);
    m_drawHint.ClearAll();
}

void CUGSideHdg::DrawHeadings(CDC* dc)
{
    CUGGridInfo* s = m_sheet;
    if (!m_ctrl || !s || !dc)
        return;
    CRect client;
    GetClientRect(&client);
    m_ctrl->OnBeforePaint(dc, nullptr, UG_SECTION_SIDEHDG);
    CFont* oldFont = s->m_defaultFont ? dc->SelectObject(s->m_defaultFont) : nullptr;
    CUGCell cell;
    long bottom = 0;
    for (long r = 0; r < s->m_numberRows;) {
        if (r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        if (r >= s->m_numberRows)
            break;
        const int h = m_ctrl->GetRowHeight(r);
        if (h == 0) {
            r++;
            continue;
        }
        const long top = bottom;
        bottom += h;
        long left = 0;
        for (int col = -s->m_numberSideHdgCols; col <= -1; col++) {
            const int w = s->m_sideHdgWidths[(size_t)(-col - 1)];
            RECT rect = {left, top, left + w, bottom};
            left += w;
            if (!m_drawHint.IsInRanges(col, r))
                continue;
            m_ctrl->GetCell(col, r, &cell);
            int c = col;
            long row = r;
            if (s->m_joinsEnabled && cell.IsPropertySet(UGCP_JOIN)) {
                m_ctrl->GetJoinStart(&c, &row, &cell);
                if (m_drawHint.IsCellListed(c, row))
                    continue;
                m_drawHint.ListCell(c, row);
                GetCellRect(c, row, &rect);
            }
            if (rect.bottom > rect.top && rect.right > rect.left) {
                CUGCellType* type =
                    m_ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
                const int saved = dc->SaveDC();
                type->OnDraw(dc, &rect, c, row, &cell, 0, 0);
                dc->RestoreDC(saved);
            }
        }
        m_lastRowPainted = r;
        if (bottom > client.bottom)
            break;
        r++;
    }
    if (bottom < client.bottom) {
        const RECT area = {0, bottom, s->m_sideHdgWidth, client.bottom};
        dc->FillSolidRect(&area, m_ctrl->OnGetSectionBackColor(UG_SECTION_SIDEHDG));
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CUGSideHdg::Moved()
{
    CUGGridInfo* s = m_sheet;
    if (!GetSafeHwnd() || !s || !m_ctrl)
        return;
    if (s->m_topRow == s->m_previousTopRow && s->m_currentRow == s->m_previousRow)
        return;
    if (GetUpdateRect(nullptr, FALSE)) {
        UpdateWindow();
        return;
    }
    CRect client;
    GetClientRect(&client);
    const int firstCol = -s->m_numberSideHdgCols;
    long long d = 0;
    if (s->m_previousTopRow < 0) {
        m_drawHint.AddRange(firstCol, 0, 0, s->m_numberRows);
    } else if (s->m_topRow != s->m_previousTopRow) {
        const bool down = s->m_topRow > s->m_previousTopRow;
        d = m_ctrl->SumRowHeights(down ? s->m_previousTopRow : s->m_topRow, down ? s->m_topRow : s->m_previousTopRow);
        if (!down)
            d = -d;
        if (d > client.bottom || -d > client.bottom) {
            m_drawHint.AddRange(firstCol, 0, 0, s->m_numberRows);
            d = 0;
        }
    }
    if (d != 0) {
        CRect scroll = client;
        scroll.top += s->m_lockRowsHeight;
        CClientDC dc(this);
        dc.ScrollDC(0, -(int)d, &scroll, &scroll, nullptr, nullptr);
        if (d > 0)
            m_drawHint.AddRange(firstCol, m_lastRowPainted, 0, s->m_numberRows);
        else
            m_drawHint.AddRange(firstCol, 0, 0, s->m_previousTopRow);
    }
    if (s->m_previousRow >= 0)
        m_drawHint.AddRange(firstCol, s->m_previousRow, 0, s->m_previousRow);
    if (s->m_currentRow >= 0)
        m_drawHint.AddRange(firstCol, s->m_currentRow, 0, s->m_currentRow);
    CClientDC dc(this);
    DrawHeadings(&dc);
    m_drawHint.ClearAll();
}

// --- sizing edges ------------------------------------------------------------

void CUGSideHdg::FindEdge(CPoint point)
{
    CUGGridInfo* s = m_sheet;
    m_edgeArmed = 0;
    // The heading columns' right edges, from the heading's right edge leftward.
    long edge = s->m_sideHdgWidth;
    for (int i = 0; i < s->m_numberSideHdgCols; i++) {
        if (point.x > edge - kEdgeReach && point.x < edge + kEdgeReach) {
            if (!m_ctrl->OnCanSizeSideHdg())
                return;
            m_edgeArmed = 1;
            m_edgeKind = 0;
            m_edgeIndex = i;
            m_startSize = s->m_sideHdgWidths[(size_t)i];
            m_startPos = point.x;
            m_startHdgWidth = s->m_sideHdgWidth;
            SetCursor(s->m_colSizeCursor);
            return;
        }
        edge -= s->m_sideHdgWidths[(size_t)i];
    }
    // The rows' bottom edges, walked as painted.
    CRect client;
    GetClientRect(&client);
    long sum = 0;
    for (long r = 0; r < s->m_numberRows;) {
        if (r == s->m_numLockRows && s->m_topRow > r)
            r = s->m_topRow;
        if (r >= s->m_numberRows)
            break;
        sum += m_ctrl->GetRowHeight(r);
        if (point.y > sum - kEdgeReach && point.y < sum + kEdgeReach) {
            long row = r;
            if (row + 1 < s->m_numberRows && m_ctrl->GetRowHeight(row + 1) == 0)
                row++;
            if (!m_ctrl->OnCanSizeRow(row))
                return;
            m_edgeArmed = 1;
            m_edgeKind = 1;
            m_edgeIndex = (int)row;
            m_startSize = m_ctrl->GetRowHeight(row);
            m_startPos = point.y;
            if (s->m_uniformRowHeight && s->m_defaultRowHeight != 0)
                m_rowsAboveEdge = point.y / s->m_defaultRowHeight;
            SetCursor(s->m_rowSizeCursor);
            return;
        }
        if (sum > client.bottom)
            break;
        r++;
    }
}

void CUGSideHdg::InvertOutline()
{
    if (m_outline.top < 0 || !m_ctrl->m_grid->GetSafeHwnd())
        return;
    CClientDC dc(m_ctrl->m_grid);
    dc.DrawFocusRect(&m_outline);
}

void CUGSideHdg::DragEdge(CPoint point)
{
    CUGGridInfo* s = m_sheet;
    if (m_edgeKind == 1) {
        const long row = m_edgeIndex;
        int height;
        if (s->m_uniformRowHeight)
            height = m_rowsAboveEdge ? (point.y > 1 ? point.y : 1) / m_rowsAboveEdge : point.y;
        else
            height = m_startSize + point.y - m_startPos;
        if (height < 0)
            height = 0;
        for (int c = s->m_leftCol; c < s->m_rightCol && c < s->m_numberCols; c++)
            m_ctrl->GetCellTypeOf(c, row)->OnRowSizing(c, row, &height);
        m_ctrl->OnRowSizing(row, &height);
        m_ctrl->SetRowHeight(row, height);
        if (s->m_userSizingMode == 1) {
            Update();
            InvertOutline();
            m_outline = RECT{0, point.y - 1, s->m_gridWidth, point.y + 1};
            InvertOutline();
        } else {
            m_ctrl->RedrawAll();
        }
        return;
    }
    int width = m_startSize + point.x - m_startPos;
    m_ctrl->SetSideHdgColWidth(-(m_edgeIndex + 1), width > 0 ? width : 0);
    int total = m_startHdgWidth + point.x - m_startPos;
    if (total < 0)
        total = 0;
    m_ctrl->OnSideHdgSizing(&total);
    s->m_sideHdgWidth = total;
    m_ctrl->LayoutComponents();
}

void CUGSideHdg::EndDrag()
{
    CUGGridInfo* s = m_sheet;
    ReleaseCapture();
    InvertOutline();
    m_outline = RECT{0, -1, 0, -1};
    m_sizing = 0;
    if (m_edgeKind == 1) {
        const long row = m_edgeIndex;
        int height = m_ctrl->GetRowHeight(row);
        for (int c = s->m_leftCol; c < s->m_rightCol && c < s->m_numberCols; c++)
            m_ctrl->GetCellTypeOf(c, row)->OnRowSized(c, row, &height);
        m_ctrl->OnRowSized(row, &height);
        m_ctrl->SetRowHeight(row, height);
    } else {
        m_ctrl->OnSideHdgSized(&s->m_sideHdgWidth);
    }
    m_ctrl->LayoutComponents();
}

// --- mouse -------------------------------------------------------------------

void CUGSideHdg::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_ctrl || !m_sheet)
        return;
    if (m_sizing) {
        DragEdge(point);
        return;
    }
    if (!(flags & (MK_LBUTTON | MK_RBUTTON)) && m_sheet->m_userSizingMode > 0)
        FindEdge(point);
}

void CUGSideHdg::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    FocusCellArea();
    if (!m_ctrl || !m_sheet)
        return;
    if (m_edgeArmed) {
        m_sizing = 1;
        SetCapture();
        return;
    }
    ReportClick(UGClick::Left, 1, point);
}

void CUGSideHdg::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    if (m_sizing) {
        EndDrag();
        return;
    }
    ReportClick(UGClick::Left, 0, point);
}

void CUGSideHdg::OnLButtonDblClk(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl)
        return;
    ReportClick(UGClick::Double, 0, point);
}

void CUGSideHdg::OnRButtonDblClk(UINT flags, CPoint point)
{
    CWnd::OnRButtonDblClk(flags, point);
}

BOOL CUGSideHdg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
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
    return TRUE;
}

int CUGSideHdg::HitCell(POINT point, int* col, long* row, RECT* rect)
{
    return GetCellFromPoint(point, col, row, rect);
}
