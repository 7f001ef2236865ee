/*
 * Paints the corner cell over its whole window and lets the user drag the right or bottom edge to
 * size the headings. A mouse move with no button held arms an edge, a left press on an armed edge
 * starts the drag and captures the mouse, further moves resize and lay out the grid live, and the
 * release ends the drag. The press relies on the edge armed by the last move, and at most one edge
 * is armed at a time.
 */
#include "grid/UGCnrBtn.h"

#include "grid/UGCtrl.h"

namespace {
const int kEdgeReach = 4;  // the edges are the outermost 3 pixels
}  // namespace

BEGIN_MESSAGE_MAP(CUGCnrBtn, CUGHdgWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CUGCnrBtn::CUGCnrBtn() : CUGHdgWnd(UG_SECTION_CORNER) {}

CUGCnrBtn::~CUGCnrBtn() {}

// The corner cell (-1, -1) drawn by its cell type over the whole window.
void CUGCnrBtn::OnPaint()
{
    // Made before the checks because CPaintDC validates the window; an early return without it
    // would leave WM_PAINT coming back.
    CPaintDC dc(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    m_ctrl->OnBeforePaint(&dc, nullptr, UG_SECTION_CORNER);
    CUGCell cell;
    m_ctrl->GetCell(-1, -1, &cell);
    CUGCellType* type = m_ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
    CFont* oldFont = m_sheet->m_defaultFont ? dc.SelectObject(m_sheet->m_defaultFont) : nullptr;
    CRect client;
    GetClientRect(&client);
    type->OnDraw(&dc, &client, -1, -1, &cell, 0, 0);
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CUGCnrBtn::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_ctrl || !m_sheet)
        return;
    if (m_sizing) {
        // The corner always sizes live.
        if (m_heightEdge) {
            // With the mouse captured the pointer can leave the window, so a y of -12 becomes
            // height 0. The hook gets the address and can change the height before it is applied.
            int height = point.y > 0 ? point.y : 0;
            m_ctrl->OnTopHdgSizing(&height);
            m_ctrl->SetTopHdgHeight(height);
        } else if (m_widthEdge) {
            int width = point.x > 0 ? point.x : 0;
            m_ctrl->OnSideHdgSizing(&width);
            m_ctrl->SetSideHdgWidth(width);
        }
        m_ctrl->LayoutComponents();
        return;
    }
    if ((flags & (MK_LBUTTON | MK_RBUTTON)) || m_sheet->m_userSizingMode <= 0)
        return;
    m_edgeArmed = m_heightEdge = m_widthEdge = 0;
    CRect client;
    // With a right edge of 60, x from 57 on is within reach, as 57 > 60 - 4.
    GetClientRect(&client);
    // The right edge comes first, so it wins in the bottom-right corner.
    if (point.x > client.right - kEdgeReach && m_ctrl->OnCanSizeSideHdg()) {
        m_edgeArmed = m_widthEdge = 1;
        SetCursor(m_sheet->m_colSizeCursor);
        return;
    }
    if (point.y > client.bottom - kEdgeReach && m_ctrl->OnCanSizeTopHdg()) {
        m_edgeArmed = m_heightEdge = 1;
        SetCursor(m_sheet->m_rowSizeCursor);
    }
}

void CUGCnrBtn::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    FocusCellArea();
    if (m_edgeArmed) {
        m_sizing = 1;
        SetCapture();
    }
    m_ctrl->OnCornerLClicked(1, &m_sheet->m_cornerRect, &point, m_sizing);
}

void CUGCnrBtn::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    // The flag is cleared below, so its old value is kept to tell the click hook that this release
    // ended a drag.
    const int ended = m_sizing;
    if (m_sizing) {
        m_sizing = 0;
        ReleaseCapture();
        // The hook receives the sheet's own field, so what it writes there is stored directly.
        if (m_heightEdge)
            m_ctrl->OnTopHdgSized(&m_sheet->m_topHdgHeight);
        else if (m_widthEdge)
            m_ctrl->OnSideHdgSized(&m_sheet->m_sideHdgWidth);
    }
    m_ctrl->OnCornerLClicked(0, &m_sheet->m_cornerRect, &point, ended);
}

void CUGCnrBtn::OnLButtonDblClk(UINT flags, CPoint point)
{
    (void)flags;
    if (m_ctrl && m_sheet)
        m_ctrl->OnCornerDClicked(&m_sheet->m_cornerRect, &point, 0);
}

void CUGCnrBtn::OnRButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet)
        return;
    m_ctrl->OnCornerRClicked(1, &m_sheet->m_cornerRect, &point, 0);
    if (m_sheet->m_popupMenuEnabled) {
        POINT screen = point;
        // The mouse position is relative to this window, while the menu is placed on the screen.
        ClientToScreen(&screen);
        m_ctrl->ShowPopupMenu(-1, -1, screen, UG_SECTION_CORNER);
    }
}

void CUGCnrBtn::OnRButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    if (m_ctrl && m_sheet)
        m_ctrl->OnCornerRClicked(0, &m_sheet->m_cornerRect, &point, 0);
}

BOOL CUGCnrBtn::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    (void)wnd;
    (void)hitTest;
    (void)message;
    if (!m_sheet)
        return FALSE;
    if (m_edgeArmed && m_widthEdge)
        SetCursor(m_sheet->m_colSizeCursor);
    else if (m_edgeArmed && m_heightEdge)
        SetCursor(m_sheet->m_rowSizeCursor);
    else
        SetCursor(m_sheet->m_arrowCursor);
    // TRUE stops further processing, which could set another cursor.
    return TRUE;
}
