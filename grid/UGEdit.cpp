/*
 * Edits a cell's text in place and widens or deepens the box as the text grows. Gaining focus
 * decides whether growth is allowed and records the starting rectangle; after that each text
 * update runs GrowToFit, which relies on both.
 */
#include "grid/UGEdit.h"

#include "grid/UGCtrl.h"

// EN_UPDATE arrives before the changed text is displayed, so the box is resized in time to show
// it.
BEGIN_MESSAGE_MAP(CUGEdit, CUGEditBase)
    ON_WM_SETFOCUS()
    ON_WM_SETCURSOR()
    ON_CONTROL_REFLECT(EN_UPDATE, &CUGEdit::OnUpdate)
END_MESSAGE_MAP()

CUGEdit::CUGEdit() {}

CUGEdit::~CUGEdit() {}

BOOL CUGEdit::PreTranslateMessage(MSG* msg)
{
    // Escape is taken before normal dispatch, and TRUE keeps it from being processed further.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        EndCancelled();
        return TRUE;
    }
    return CUGEditBase::PreTranslateMessage(msg);
}

void CUGEdit::OnSetFocus(CWnd* oldWnd)
{
    CUGEditBase::OnSetFocus(oldWnd);
    // A working copy, so a cell type that forbids overflow turns growth off for this edit only.
    m_autoSizeNow = m_autoSize;
    if (m_ctrl) {
        CUGCellType* type = m_ctrl->GetCellTypeByIndex(m_ctrl->m_editCell.GetCellType());
        if (!type->CanOverflow(&m_ctrl->m_editCell))
            m_autoSizeNow = 0;
    }
    CWnd* parent = GetParent();
    if (parent) {
        // Kept in the parent's coordinates, as GrowToFit compares it with rectangles in the same
        // system.
        GetWindowRect(&m_startRect);
        parent->ScreenToClient(&m_startRect);
    }
    GrowToFit();
    m_cancel = 0;
    m_continueFlag = 0;
    SetSel(0, -1);
}

BOOL CUGEdit::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    (void)wnd;
    (void)hitTest;
    (void)message;
    ::SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
    return TRUE;
}

void CUGEdit::OnUpdate()
{
    GrowToFit();
}

void CUGEdit::GrowToFit()
{
    CWnd* parent = GetParent();
    if (!m_autoSizeNow || !m_ctrl || !parent || !m_ctrl->m_sheet->m_textOverflow)
        return;
    CRect client;
    parent->GetClientRect(&client);
    CRect current;
    GetWindowRect(&current);
    parent->ScreenToClient(&current);

    CString text;
    GetWindowText(text);
    // Slack, so the box grows a little before the text reaches its edge.
    text += L" X X";
    CRect measured = current;
    measured.left += 2;
    // Text is measured up to the parent's right edge, and wraps into more lines only from there.
    measured.right = client.right;
    CClientDC dc(this);
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ old = font ? dc.SelectObject((HGDIOBJ)font) : nullptr;
    dc.DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);

    const bool inCellArea = parent == m_ctrl->m_grid;
    // Starting from the current size, shorter text alone does not shrink the box.
    CRect wanted = current;
    if (measured.right > current.right) {
        // To the right edge of the cell the text reaches.
        int right = client.right;
        RECT cell;
        int col;
        long row;
        if (inCellArea && m_ctrl->HitTestCellRect(measured.right + 1, current.top, &col, &row, &cell) == UG_SUCCESS)
            right = cell.right < client.right ? cell.right : client.right;
        wanted.right = right - 1;
    }
    if (measured.bottom > current.bottom) {
        // Text that needs more lines first takes the full width to the right.
        wanted.right = client.right - 1;
        int bottom = measured.bottom;
        RECT cell;
        int col;
        long row;
        if (inCellArea && m_ctrl->HitTestCellRect(current.left, measured.bottom + 1, &col, &row, &cell) == UG_SUCCESS)
            bottom = cell.bottom;
        wanted.bottom = bottom - 1;
    }
    if (wanted.bottom > client.bottom - 1)
        wanted.bottom = client.bottom - 1;
    // Applied after the client limits, so the box never ends up smaller than it started, even in a
    // small window.
    if (wanted.right < m_startRect.right)
        wanted.right = m_startRect.right;
    if (wanted.bottom < m_startRect.bottom)
        wanted.bottom = m_startRect.bottom;
    if (wanted != current) {
        MoveWindow(&wanted, TRUE);
        // The parent need not repaint the area the editor now covers.
        parent->ValidateRect(&wanted);
    }
}
