/*
 * Handles the input of a list that is open for one cell, named by m_colPtr and m_rowPtr. Return or
 * a mouse release over the list leads to MakeChoice, which writes the cell; Escape or a click
 * outside leads to Close. Both normally end by moving the focus to the grid, and OnKillFocus then
 * destroys the window.
 */
#include "grid/UGLstBox.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGLstBox, CListBox)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CUGLstBox::CUGLstBox() {}

CUGLstBox::~CUGLstBox() {}

void CUGLstBox::OnSetFocus(CWnd* oldWnd)
{
    CListBox::OnSetFocus(oldWnd);
    // Brings clicks outside the list here too, so that they can close it.
    SetCapture();
    m_hasFocus = 1;
    m_selected = 0;
    m_closing = 0;
    m_pressed = 0;
}

void CUGLstBox::OnKillFocus(CWnd* newWnd)
{
    ReleaseCapture();
    CListBox::OnKillFocus(newWnd);
    // The list lives only while it has the focus.
    if (!m_closing) {
        // Set before DestroyWindow, which can take the focus away again and re-enter this handler.
        m_closing = 1;
        DestroyWindow();
    }
    m_hasFocus = 0;
    // -2 reports a list closed without a choice; MakeChoice leaves -1 and sets m_selected, so its
    // value survives here.
    if (!m_selected && m_colPtr && m_rowPtr) {
        *m_colPtr = -2;
        *m_rowPtr = -2;
    }
    m_selected = 0;
    if (m_ctrl && m_ctrl->m_grid->GetSafeHwnd())
        m_ctrl->m_grid->SendMessage(WM_PAINT);
}

UINT CUGLstBox::OnGetDlgCode()
{
    // Claims all keys, so a dialog does not take Return and Escape for its own buttons.
    return (UINT)Default() | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

int CUGLstBox::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message)
{
    (void)desktop;
    (void)hitTest;
    (void)message;
    return MA_ACTIVATE;
}

void CUGLstBox::OnLButtonDown(UINT flags, CPoint point)
{
    m_pressed = 1;
    CListBox::OnLButtonDown(flags, point);
}

void CUGLstBox::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    ReleaseCapture();
    // The mouse is captured, so a release anywhere arrives here: only one
    // over the list chooses. A click elsewhere closes the list without a
    // choice; the release of the click that opened the list leaves it open.
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        if (m_pressed)
            Close();
        m_pressed = 0;
        return;
    }
    m_pressed = 0;
    if (GetCurSel() >= 0)
        MakeChoice();
}

void CUGLstBox::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ESCAPE) {
        Close();
        return;
    }
    if (key == VK_RETURN) {
        if (GetCurSel() < 0) {
            m_hasFocus = 0;
            Close();
        } else {
            MakeChoice();
        }
        return;
    }
    CListBox::OnKeyDown(key, repeat, flags);
}

// The window may be destroyed by the time this returns, so callers do nothing with it afterwards.
void CUGLstBox::Close()
{
    if (m_ctrl && m_ctrl->m_grid->GetSafeHwnd())
        m_ctrl->m_grid->SetFocus();
    else if (GetSafeHwnd() && !m_closing) {
        m_closing = 1;
        DestroyWindow();
    }
}

void CUGLstBox::MakeChoice()
{
    if (!m_ctrl || !m_colPtr || !m_rowPtr || !m_cellType)
        return;
    // Copied, so every step below addresses the same cell even if a notification changes what the
    // pointers refer to.
    const int col = *m_colPtr;
    const long row = *m_rowPtr;
    const int index = GetCurSel();
    CString choice;
    if (index >= 0)
        GetText(index, choice);
    CUGCell cell;
    m_ctrl->GetCell(col, row, &cell);
    // Set before the notifications, so a focus loss during them is not reported as -2.
    m_selected = 1;
    // A read-only cell gets neither notifications nor a new text, but the list still closes.
    if (!cell.GetReadOnly()) {
        m_cellType->NotifyControl(m_cellTypeId, col, row, UGCT_DROPLIST_SELECTINDEX, index);
        // A zero result vetoes the write. The text is passed by address, so a handler can also
        // alter what is stored.
        if (m_cellType->NotifyControl(m_cellTypeId, col, row, UGCT_DROPLIST_SELECT, (LPARAM)&choice)) {
            // Read anew, because the notifications may have changed the cell; the first read
            // serves only the read-only test.
            m_ctrl->GetCellRaw(col, row, &cell);
            cell.SetText(choice);
            m_ctrl->SetCell(col, row, &cell);
            m_cellType->NotifyControl(m_cellTypeId, col, row, UGCT_DROPLIST_POSTSELECT, (LPARAM)&choice);
            m_ctrl->RedrawCell(col, row);
        }
    }
    m_hasFocus = 0;
    *m_colPtr = -1;
    *m_rowPtr = -1;
    Close();
}
