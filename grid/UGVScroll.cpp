#include "grid/UGVScroll.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGVScroll, CScrollBar)
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(WM_HELPHITTEST, &CUGVScroll::OnHelpHitTest)
    ON_MESSAGE(WM_HELP, &CUGVScroll::OnHelp)
END_MESSAGE_MAP()

CUGVScroll::CUGVScroll() {}

CUGVScroll::~CUGVScroll() {}

void CUGVScroll::Update()
{
    CUGGridInfo* s = m_sheet;
    if (!s || !m_ctrl || !s->m_paintingEnabled)
        return;
    const int mode = s->m_vScrollThumbMode;
    bool rangeSet = false;
    if (s->m_maxTopRow != m_lastMaxTopRow || mode != m_lastThumbMode || s->m_numLockRows != m_lastLockRows) {
        m_lastMaxTopRow = s->m_maxTopRow;
        m_lastThumbMode = mode;
        m_lastLockRows = s->m_numLockRows;
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        if (s->m_maxTopRow > 1000) {
            m_posScale = 1000.0 / s->m_maxTopRow;
            m_rowScale = s->m_maxTopRow / 1000.0;
            if (mode == 2) {
                SetScrollRange(0, 2, FALSE);
                m_posScale = m_rowScale = 1.0;
            } else {
                si.fMask = SIF_RANGE | SIF_PAGE;
                si.nMin = 0;
                si.nMax = 1000;
                si.nPage = 1;
                SetScrollInfo(&si, FALSE);
            }
        } else {
            if (mode == 2) {
                si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
                si.nMin = 0;
                si.nMax = 2;
                si.nPage = 0;
                si.nPos = 1;
            } else {
                if (s->m_defaultRowHeight < 1)
                    s->m_defaultRowHeight = 1;
                const int page = s->m_gridHeight / s->m_defaultRowHeight;
                si.fMask = SIF_RANGE | SIF_PAGE;
                si.nMin = (int)s->m_numLockRows;
                si.nMax = (int)s->m_maxTopRow + page - 1;
                si.nPage = page > 0 ? (UINT)page : 0;
            }
            SetScrollInfo(&si, FALSE);
            if (GetSafeHwnd())
                InvalidateRect(nullptr, TRUE);
            m_posScale = m_rowScale = 1.0;
        }
        rangeSet = true;
    }
    if (s->m_topRow != s->m_previousTopRow || rangeSet) {
        SetScrollPos(mode == 2 ? 1 : (int)(s->m_topRow * m_posScale), TRUE);
        m_ctrl->OnScrolled(UG_SECTION_VSCROLL, s->m_previousTopRow, s->m_topRow);
    }
}

void CUGVScroll::OnScroll(UINT code, UINT pos)
{
    CUGGridInfo* s = m_sheet;
    if (!s || !m_ctrl)
        return;
    if (m_ctrl->m_grid->GetSafeHwnd() && CWnd::GetFocus() != m_ctrl->m_grid)
        m_ctrl->m_grid->SetFocus();
    s->m_moveKind = UG_MOVE_SCROLL;
    switch (code) {
    case SB_LINEUP:
        m_ctrl->ScrollTopRow(UG_STEP_BACK);
        break;
    case SB_LINEDOWN:
        m_ctrl->ScrollTopRow(UG_STEP_FORWARD);
        break;
    case SB_PAGEUP:
        m_ctrl->ScrollTopRow(UG_STEP_PAGEBACK);
        break;
    case SB_PAGEDOWN:
        m_ctrl->ScrollTopRow(UG_STEP_PAGEFORWARD);
        break;
    case SB_TOP:
        m_ctrl->ScrollTopRow(UG_STEP_FIRST);
        break;
    case SB_BOTTOM:
        m_ctrl->ScrollTopRow(UG_STEP_LAST);
        break;
    case SB_THUMBPOSITION:
        if (s->m_vScrollHintEnabled && m_ctrl->m_hint)
            m_ctrl->m_hint->Hide();
        m_ctrl->SetTopRow((long)(pos * m_rowScale));
        break;
    case SB_THUMBTRACK:
        if (s->m_vScrollThumbMode == 1)
            m_ctrl->SetTopRow((long)(pos * m_rowScale));
        m_trackingRow = (long)(pos * m_rowScale) + s->m_numLockRows;
        if (s->m_vScrollHintEnabled && m_ctrl->m_hint && GetSafeHwnd()) {
            CRect rect;
            GetWindowRect(&rect);
            const DWORD msgPos = GetMessagePos();
            rect.top = (short)HIWORD(msgPos);
            m_ctrl->ScreenToClient(&rect);
            CString text;
            m_ctrl->m_hint->SetTextAlign(UG_HINT_ALIGNRIGHT | UG_HINT_ALIGNVCENTER);
            m_ctrl->OnGetVScrollHint(m_trackingRow, &text);
            m_ctrl->m_hint->SetText(text, 0);
            m_ctrl->m_hint->MoveHintWindow(rect.left - 1, rect.top, 40);
            m_ctrl->m_hint->Show();
        }
        break;
    default:
        break;
    }
    if (m_ctrl->m_sideHdg->GetSafeHwnd())
        m_ctrl->m_sideHdg->InvalidateRect(nullptr, TRUE);
}

void CUGVScroll::OnRButtonDown(UINT flags, CPoint point)
{
    if (m_sheet && m_ctrl && m_sheet->m_popupMenuEnabled) {
        ClientToScreen(&point);
        m_ctrl->ShowPopupMenu(0, 0, point, UG_SECTION_VSCROLL);
    }
    CScrollBar::OnRButtonDown(flags, point);
}

LRESULT CUGVScroll::OnHelpHitTest(WPARAM, LPARAM)
{
    if (!m_ctrl)
        return 0;
    return m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), UG_SECTION_VSCROLL);
}

LRESULT CUGVScroll::OnHelp(WPARAM, LPARAM lParam)
{
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW || !m_ctrl)
        return 0;
    const int id = m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), UG_SECTION_VSCROLL);
    // Id 0 means no help: nothing is started for it.
    if (id != 0 && FwGetApp())
        FwGetApp()->WinHelp((DWORD_PTR)id, HELP_CONTEXT);
    return 1;
}
