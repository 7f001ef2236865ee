/*
 * Keeps the vertical scroll bar in step with the sheet's top row and turns thumb positions back
 * into rows. Update resets the range only when one of its three remembered inputs changed, and
 * picks both scale factors then. OnScroll multiplies by m_rowScale, so it relies on an earlier
 * Update for the same range. While painting is disabled Update remembers nothing, so a later call
 * still sees the change.
 */
#include "grid/UGVScroll.h"

#include "grid/UGCtrl.h"

CUGVScroll::CUGVScroll() : CUGScrollBar(false) {}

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
            // With a largest top row of 5000, one thumb unit is 5 rows: row 2500 sets the thumb to
            // 500, and position 500 leads back to row 2500.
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
                // Position 1 in a range of 0 to 2 keeps the thumb in the middle, wherever the view
                // is.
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
                // Windows stops the thumb at nMax - nPage + 1. For a largest top row of 90 and a
                // page of 10, nMax is 99 and the thumb ends at 90.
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
        // Redrawing a scroll bar costs more than scrolling the cells, and on
        // a scaled range most row steps leave the thumb where it is: it is
        // set only when it moves.
        const int pos = mode == 2 ? 1 : (int)(s->m_topRow * m_posScale);
        if (rangeSet || pos != GetScrollPos())
            SetScrollPos(pos, TRUE);
        m_ctrl->OnScrolled(UG_SECTION_VSCROLL, s->m_previousTopRow, s->m_topRow);
    }
}

void CUGVScroll::OnScroll(UINT code, UINT pos)
{
    if (!BeginScroll(code))
        return;
    CUGGridInfo* s = m_sheet;
    switch (code) {
    case SB_THUMBPOSITION:
        if (s->m_vScrollHintEnabled && m_ctrl->m_hint)
            m_ctrl->m_hint->Hide();
        m_ctrl->SetTopRow((long)(pos * m_rowScale));
        break;
    case SB_THUMBTRACK:
        // Only mode 1 scrolls the cells during the drag; otherwise they move when the thumb is
        // released.
        if (s->m_vScrollThumbMode == 1)
            m_ctrl->SetTopRow((long)(pos * m_rowScale));
        m_trackingRow = (long)(pos * m_rowScale) + s->m_numLockRows;
        if (s->m_vScrollHintEnabled && m_ctrl->m_hint && GetSafeHwnd())
            ShowTrackHint(m_trackingRow);
        break;
    default: break;
    }
    if (m_ctrl->m_sideHdg->GetSafeHwnd())
        m_ctrl->m_sideHdg->InvalidateRect(nullptr, TRUE);
}
