/*
 * Answers clicks, help requests and tooltips for heading windows. Each handler turns its point
 * into a cell through the virtual HitCell, so a derived window changes what is hit without
 * touching the handlers. The result then goes to the cell type and the control, with m_section
 * telling the control which heading asks. m_ctrl and m_sheet have to be set before clicks can be
 * reported.
 */
#include "grid/UGHdgWnd.h"

#include "grid/UGCtrl.h"
#include "grid/UGToolTip.h"

namespace {
// One tip state for each kind of heading window.
UGTipState& TipsOf(int section)
{
    // Static, so the windows of one section share a state even across grids. OnToolHitTest and
    // OnToolTipText must pick the same entry.
    static UGTipState tips[3];
    return tips[section == UG_SECTION_TOPHDG ? 0 : section == UG_SECTION_SIDEHDG ? 1 : 2];
}
}  // namespace

BEGIN_MESSAGE_MAP(CUGHdgWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_HELPHITTEST, &CUGHdgWnd::OnHelpHitTest)
    ON_MESSAGE(WM_HELP, &CUGHdgWnd::OnHelp)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CUGHdgWnd::OnToolTipText)
END_MESSAGE_MAP()

CUGHdgWnd::CUGHdgWnd(int section, const UGHdgNotices& notices) : m_section(section), m_notices(notices) {}

// This base version accepts any point and still gives (-1, -1), so a caller must tell a hit by the
// return value, not by the cell.
int CUGHdgWnd::HitCell(POINT point, int* col, long* row, RECT* rect)
{
    (void)point;
    *col = -1;
    *row = -1;
    if (rect)
        GetClientRect(rect);
    return UG_SUCCESS;
}

// The notice for the given kind must be filled in, since it is called without a test. updn is 1
// for a press and 0 for a release; a double click has none.
int CUGHdgWnd::ReportClick(UGClick kind, int updn, CPoint point, int* col, long* row)
{
    int c = -1;
    long r = -1;
    RECT rect;
    const int hit = HitCell(point, &c, &r, &rect);
    if (col)
        *col = c;
    if (row)
        *row = r;
    if (hit != UG_SUCCESS)
        return UG_ERROR;
    // The cell type sees the click first; the control learns whether it took it.
    CUGCellType* type = m_ctrl->GetCellTypeOf(c, r);
    if (kind == UGClick::Left) {
        const int processed = type->OnLClicked(c, r, updn, &rect, &point);
        (m_ctrl->*m_notices.clicked)(c, r, updn, &rect, &point, processed);
    } else if (kind == UGClick::Right) {
        const int processed = type->OnRClicked(c, r, updn, &rect, &point);
        (m_ctrl->*m_notices.rClicked)(c, r, updn, &rect, &point, processed);
    } else {
        const int processed = type->OnDClicked(c, r, &rect, &point);
        (m_ctrl->*m_notices.dClicked)(c, r, &rect, &point, processed);
    }
    return UG_SUCCESS;
}

bool CUGHdgWnd::JoinRange(int* col, long* row, int* endCol, long* endRow)
{
    // GetJoinRange works on copies, so a failure leaves the caller's cell as it was.
    int c = *col;
    long r = *row;
    int ec;
    long er;
    if (!m_sheet->m_joinsEnabled || m_ctrl->GetJoinRange(&c, &r, &ec, &er) != UG_SUCCESS)
        return false;
    *col = c;
    *row = r;
    *endCol = ec;
    *endRow = er;
    return true;
}

// Sizes {20, 30} with count 3 and total 80 leave 30 for the farthest; a total of 40 gives 0, not
// -10. `sizes` needs at least count - 1 entries.
int CUGHdgWnd::FarthestSize(const std::vector<int>& sizes, int count, int total)
{
    if (count <= 1)
        return total;
    int others = 0;
    for (int i = 0; i < count - 1; i++)
        others += sizes[(size_t)i];
    const int rest = total - others;
    return rest > 0 ? rest : 0;
}

void CUGHdgWnd::Repaint()
{
    if (GetSafeHwnd()) {
        InvalidateRect(nullptr, TRUE);
        // Paints now instead of waiting for the message queue.
        UpdateWindow();
    }
}

void CUGHdgWnd::FocusCellArea()
{
    if (m_ctrl && m_ctrl->m_grid->GetSafeHwnd() && CWnd::GetFocus() != m_ctrl->m_grid)
        m_ctrl->m_grid->SetFocus();
}

BOOL CUGHdgWnd::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    // TRUE tells Windows the background is dealt with, so nothing is erased before painting, which
    // would flicker.
    return TRUE;
}

void CUGHdgWnd::OnRButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    // The focus moves first, so a drop list that closes on losing it is gone before the click is
    // reported.
    FocusCellArea();
    if (!m_ctrl || !m_sheet)
        return;
    int col = -1;
    long row = -1;
    // A miss still offers the popup menu, for cell (-1, -1).
    if (ReportClick(UGClick::Right, 1, point, &col, &row) != UG_SUCCESS) {
        col = -1;
        row = -1;
    }
    if (m_sheet->m_popupMenuEnabled) {
        POINT screen = point;
        ClientToScreen(&screen);
        m_ctrl->ShowPopupMenu(col, row, screen, m_section);
    }
}

void CUGHdgWnd::OnRButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl)
        return;
    ReportClick(UGClick::Right, 0, point);
}

// --- help and tooltips --------------------------------------------------------------

LRESULT CUGHdgWnd::OnHelpHitTest(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (!m_ctrl)
        return 0;
    int col = -1;
    long row = -1;
    // The casts through short keep the sign of negative coordinates.
    const POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    HitCell(pt, &col, &row, nullptr);
    return m_ctrl->OnGetHelpId(col, row, m_section);
}

LRESULT CUGHdgWnd::OnHelp(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW || !m_ctrl)
        return 0;
    // MousePos is in screen coordinates, while HitCell expects client ones.
    POINT pt = info->MousePos;
    ScreenToClient(&pt);
    int col = -1;
    long row = -1;
    HitCell(pt, &col, &row, nullptr);
    const int id = m_ctrl->OnGetHelpId(col, row, m_section);
    // Id 0 means no help: nothing is started for it.
    if (id != 0 && FwGetApp())
        FwGetApp()->WinHelp((DWORD_PTR)id, HELP_CONTEXT);
    return 1;
}

INT_PTR CUGHdgWnd::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    int col = -1;
    long row = -1;
    // HitCell is not const, hence the cast; -1 tells the framework that no tool is here.
    if (const_cast<CUGHdgWnd*>(this)->HitCell(point, &col, &row, nullptr) != UG_SUCCESS)
        return -1;
    return UGToolHitTest(TipsOf(m_section), m_hWnd, col, row, info);
}

BOOL CUGHdgWnd::OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result)
{
    (void)id;
    if (result)
        *result = 0;
    // The text request carries no position, so the cell is found from where the pointer is now.
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    int col = -1;
    long row = -1;
    if (HitCell(pt, &col, &row, nullptr) != UG_SUCCESS)
        return FALSE;
    // The corner's tip, like the cell area's, also sets the tip's width and delays.
    return UGFillToolTip(TipsOf(m_section), m_ctrl, nmhdr, col, row, m_section, m_section == UG_SECTION_CORNER);
}
