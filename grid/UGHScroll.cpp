#include "grid/UGHScroll.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGHScroll, CScrollBar)
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(WM_HELPHITTEST, &CUGHScroll::OnHelpHitTest)
    ON_MESSAGE(WM_HELP, &CUGHScroll::OnHelp)
END_MESSAGE_MAP()

CUGHScroll::CUGHScroll() {}

CUGHScroll::~CUGHScroll() {}

void CUGHScroll::Update()
{
    CUGGridInfo* s = m_sheet;
    if (!s || !m_ctrl || !s->m_paintingEnabled)
        return;
    if (s->m_maxLeftCol != m_lastMaxLeftCol || s->m_numLockCols != m_lastLockCols) {
        m_lastMaxLeftCol = s->m_maxLeftCol;
        m_lastLockCols = s->m_numLockCols;
        const int colWidth = s->m_defaultColWidth > 0 ? s->m_defaultColWidth : 1;
        const int page = (s->m_gridWidth - s->m_lockColsWidth) / colWidth;
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        si.nMax = s->m_maxLeftCol - s->m_numLockCols + page - 1;
        si.nPage = page > 0 ? (UINT)page : 0;
        SetScrollInfo(&si, FALSE);
        if (s->m_hScrollRect.bottom - s->m_hScrollRect.top == 0)
            m_ctrl->LayoutComponents();
    }
    if (s->m_leftCol != s->m_previousLeftCol) {
        SetScrollPos(s->m_leftCol - s->m_numLockCols, TRUE);
        m_ctrl->OnScrolled(UG_SECTION_HSCROLL, s->m_previousLeftCol, s->m_leftCol);
    }
}

void CUGHScroll::OnScroll(UINT code, UINT pos)
{
    CUGGridInfo* s = m_sheet;
    if (!s || !m_ctrl)
        return;
    if (m_ctrl->m_grid->GetSafeHwnd() && CWnd::GetFocus() != m_ctrl->m_grid)
        m_ctrl->m_grid->SetFocus();
    s->m_moveKind = UG_MOVE_SCROLL;
    switch (code) {
    case SB_LINELEFT:
        m_ctrl->ScrollLeftCol(UG_STEP_BACK);
        break;
    case SB_LINERIGHT:
        m_ctrl->ScrollLeftCol(UG_STEP_FORWARD);
        break;
    case SB_PAGELEFT:
        m_ctrl->ScrollLeftCol(UG_STEP_PAGEBACK);
        break;
    case SB_PAGERIGHT:
        m_ctrl->ScrollLeftCol(UG_STEP_PAGEFORWARD);
        break;
    case SB_LEFT:
        m_ctrl->ScrollLeftCol(UG_STEP_FIRST);
        break;
    case SB_RIGHT:
        m_ctrl->ScrollLeftCol(UG_STEP_LAST);
        break;
    case SB_THUMBPOSITION:
        if (s->m_hScrollHintEnabled && m_ctrl->m_hint)
            m_ctrl->m_hint->Hide();
        m_ctrl->SetLeftCol(s->m_numLockCols + (int)pos);
        break;
    case SB_THUMBTRACK:
        if (s->m_hScrollThumbMode == 1)
            m_ctrl->SetLeftCol((int)pos + s->m_numLockCols);
        m_trackingCol = (int)pos + s->m_numLockCols;
        if (s->m_hScrollHintEnabled && m_ctrl->m_hint && GetSafeHwnd()) {
            CRect rect;
            GetWindowRect(&rect);
            const DWORD msgPos = GetMessagePos();
            rect.left = (short)LOWORD(msgPos);
            m_ctrl->ScreenToClient(&rect);
            CString text;
            m_ctrl->m_hint->SetTextAlign(UG_HINT_ALIGNCENTER | UG_HINT_ALIGNBOTTOM);
            m_ctrl->OnGetHScrollHint(m_trackingCol, &text);
            m_ctrl->m_hint->SetText(text, 0);
            m_ctrl->m_hint->MoveHintWindow(rect.left, rect.top - 1, 20);
            m_ctrl->m_hint->Show();
        }
        break;
    default:
        break;
    }
}

void CUGHScroll::OnRButtonDown(UINT flags, CPoint point)
{
    if (m_sheet && m_ctrl && m_sheet->m_popupMenuEnabled) {
        ClientToScreen(&point);
        m_ctrl->ShowPopupMenu(0, 0, point, UG_SECTION_HSCROLL);
    }
    CScrollBar::OnRButtonDown(flags, point);
}

LRESULT CUGHScroll::OnHelpHitTest(WPARAM, LPARAM)
{
    if (!m_ctrl)
        return 0;
    return m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), UG_SECTION_HSCROLL);
}

LRESULT CUGHScroll::OnHelp(WPARAM, LPARAM lParam)
{
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW || !m_ctrl)
        return 0;
    const int id = m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), UG_SECTION_HSCROLL);
    // Id 0 means no help: nothing is started for it.
    if (id != 0 && FwGetApp())
        FwGetApp()->WinHelp((DWORD_PTR)id, HELP_CONTEXT);
    return 1;
}
