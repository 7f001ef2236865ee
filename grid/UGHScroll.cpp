/*
 * Keeps a horizontal scroll bar and the sheet's left column in step in both directions: Update
 * carries changes of the sheet to the bar, and OnScroll turns thumb messages into SetLeftCol
 * calls. Bar positions count from the first unlocked column, so position 0 stands for column
 * m_numLockCols.
 */
#include "grid/UGHScroll.h"

#include "grid/UGCtrl.h"

CUGHScroll::CUGHScroll() : CUGScrollBar(true) {}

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
        // A bar's thumb stops at nMax - nPage + 1. With m_maxLeftCol 20, 2 locked columns and a
        // page of 5, nMax is 22 and the thumb stops at 18, which is column 20 again.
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
    if (!BeginScroll(code))
        return;
    CUGGridInfo* s = m_sheet;
    switch (code) {
    case SB_THUMBPOSITION:
        if (s->m_hScrollHintEnabled && m_ctrl->m_hint)
            m_ctrl->m_hint->Hide();
        m_ctrl->SetLeftCol(s->m_numLockCols + (int)pos);
        break;
    case SB_THUMBTRACK:
        // Only in mode 1 does the grid follow the thumb during the drag; otherwise it moves at
        // SB_THUMBPOSITION.
        if (s->m_hScrollThumbMode == 1)
            m_ctrl->SetLeftCol((int)pos + s->m_numLockCols);
        m_trackingCol = (int)pos + s->m_numLockCols;
        if (s->m_hScrollHintEnabled && m_ctrl->m_hint && GetSafeHwnd())
            ShowTrackHint(m_trackingCol);
        break;
    default: break;
    }
}
