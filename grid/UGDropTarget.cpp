/*
 * Passes OLE drag events on to the grid control and, on a drop, pastes the dragged text at the
 * cell under the pointer. The control chooses the effect for entering, moving and dropping; the
 * code here turns the point into a cell and copies the text out. Without m_ctrl every event
 * answers DROPEFFECT_NONE.
 */
#include "grid/UGDropTarget.h"

#include "grid/UGCtrl.h"

namespace {

// The cell under `point`, or (-1, -1).
void CellAt(CUGCtrl* ctrl, CPoint point, int* col, long* row)
{
    if (ctrl->HitTestCell(point.x, point.y, col, row) != UG_SUCCESS) {
        *col = -1;
        *row = -1;
    }
}

}  // namespace

CUGDropTarget::CUGDropTarget() {}

CUGDropTarget::~CUGDropTarget() {}

DROPEFFECT CUGDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    (void)wnd;
    (void)keyState;
    (void)point;
    return m_ctrl ? m_ctrl->OnDragEnter(data) : DROPEFFECT_NONE;
}

DROPEFFECT CUGDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    (void)wnd;
    (void)keyState;
    if (!m_ctrl)
        return DROPEFFECT_NONE;
    int col = -1;
    long row = -1;
    CellAt(m_ctrl, point, &col, &row);
    return m_ctrl->OnDragOver(data, col, row);
}

DROPEFFECT CUGDropTarget::OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                   CPoint point)
{
    (void)wnd;
    (void)dropDefault;
    (void)dropList;
    if (!m_ctrl)
        return DROPEFFECT_NONE;
    int col = -1;
    long row = -1;
    CellAt(m_ctrl, point, &col, &row);
    // The control can refuse here, before the current cell moves or any text is read.
    const DROPEFFECT effect = m_ctrl->OnDragDrop(data, col, row);
    if (effect == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    CString text;
    if (data && data->IsDataAvailable(CF_UNICODETEXT)) {
        // PasteText is given no position, so the target cell is made current first.
        m_ctrl->SetCurrentCell(col, row);
        if (HGLOBAL global = data->GetGlobalData(CF_UNICODETEXT)) {
            if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(global))) {
                // The block need not be terminated: read no further than it.
                const SIZE_T chars = GlobalSize(global) / sizeof(wchar_t);
                // Stops at a terminator or at the block's end: 8 bytes without a terminator give 4
                // characters.
                SIZE_T n = 0;
                while (n < chars && p[n])
                    n++;
                text = CString(p, (int)n);
                GlobalUnlock(global);
            }
            // GetGlobalData hands the block to the caller, who must free it.
            GlobalFree(global);
        }
    }
    m_ctrl->PasteText(text);
    return effect;
}

DROPEFFECT CUGDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point)
{
    (void)wnd;
    (void)keyState;
    if (!m_ctrl || !m_ctrl->m_grid->GetSafeHwnd())
        return DROPEFFECT_NONE;
    CRect client;
    m_ctrl->m_grid->GetClientRect(&client);
    // Within 10 pixels of an edge the grid scrolls one column or row per call. The sides are
    // tested first, so a corner scrolls sideways.
    if (point.x < 10)
        m_ctrl->SetLeftCol(m_ctrl->GetLeftCol() - 1);
    else if (point.x > client.right - 10)
        m_ctrl->SetLeftCol(m_ctrl->GetLeftCol() + 1);
    else if (point.y < 10)
        m_ctrl->SetTopRow(m_ctrl->GetTopRow() - 1);
    else if (point.y > client.bottom - 10)
        m_ctrl->SetTopRow(m_ctrl->GetTopRow() + 1);
    return DROPEFFECT_NONE;
}
