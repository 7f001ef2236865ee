/*
 * Runs an in-place cell edit from gaining the focus to handing the text back. Keys that end an
 * edit store a target cell or a cancel mark and then move the focus to the control; the focus loss
 * that follows passes the text to FinishEdit, so a click elsewhere ends the edit by the same path.
 * WM_SETFOCUS clears those marks before the next edit. A refused text puts the current cell back
 * and posts a message that returns the focus. With visual styles on, the editor also paints itself
 * over the themed cell.
 */
#include "grid/UGEditBase.h"

#include "grid/UGCtrl.h"

namespace {
// Posted to an editor whose text was refused: take the focus back.
const UINT g_refocusMessage = RegisterWindowMessageW(L"UGEditTakeFocusBack");
}  // namespace

BEGIN_MESSAGE_MAP(CUGEditBase, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CUGEditBase::CUGEditBase()
{
    m_brush.CreateStockObject(HOLLOW_BRUSH);
}

CUGEditBase::~CUGEditBase() {}

void CUGEditBase::TakeControl()
{
    // Looked up once and kept. WM_SETFOCUS calls this again, which covers an editor that did not
    // find the control among its parents at creation.
    if (!m_ctrl) {
        CWnd* parent = GetParent();
        // The editor sits in the cell area or a heading of the control.
        while (parent && !dynamic_cast<CUGCtrl*>(parent))
            parent = parent->GetParent();
        m_ctrl = dynamic_cast<CUGCtrl*>(parent);
    }
}

int CUGEditBase::EditCol() const
{
    return m_ctrl ? m_ctrl->m_editCol : 0;
}

long CUGEditBase::EditRow() const
{
    return m_ctrl ? m_ctrl->m_editRow : 0;
}

bool CUGEditBase::VerifyKey(UINT* key)
{
    if (!m_ctrl)
        return true;
    const int col = EditCol();
    const long row = EditRow();
    // The data source is asked first, and a key it changes is the one the control then sees. A
    // refusal from it ends the check before OnEditKey.
    if (!m_ctrl->DataSourceOf(col)->OnEditVerify(col, row, this, key))
        return false;
    return m_ctrl->OnEditKey(col, row, this, key) != 0;
}

void CUGEditBase::EndWithMove(int col, long row)
{
    // The target has to be stored before SetFocus: the focus loss runs inside that call, and
    // OnFocusLost reads these fields.
    m_newCol = col;
    m_newRow = row;
    m_continueFlag = 1;
    if (m_ctrl)
        m_ctrl->SetFocus();
}

void CUGEditBase::EndCancelled()
{
    m_cancel = 1;
    m_continueFlag = 0;
    if (m_ctrl)
        m_ctrl->SetFocus();
}

bool CUGEditBase::Themed() const
{
    return CUGThemeHelper::g_themesEnabled && m_ctrl && m_ctrl->m_editCell.UseThemes();
}

HBRUSH CUGEditBase::CtlColor(CDC* dc, UINT kind)
{
    (void)kind;
    if (!Themed())
        return nullptr;
    // Drawn transparently over the themed cell.
    dc->SetBkMode(TRANSPARENT);
    return (HBRUSH)m_brush.GetSafeHandle();
}

void CUGEditBase::PaintThemed()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CUGCell& cell = m_ctrl->m_editCell;
    if (!CUGThemeHelper::DrawThemeBg(dc.GetSafeHdc(), cell.GetXPStyle(), CUGThemeHelper::GetState(false, true), &client,
                                     nullptr))
        dc.FillSolidRect(&client, cell.GetBackColor());
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ oldFont = font ? dc.SelectObject((HGDIOBJ)font) : nullptr;
    CString text;
    GetWindowText(text);
    int start = 0, end = 0;
    GetSel(start, end);
    dc.SetBkMode(TRANSPARENT);
    // Each character where the edit control places it, so wrapping and
    // scrolling stay the control's own.
    for (int i = 0; i < text.GetLength(); i++) {
        const wchar_t ch = text[i];
        if (ch == L'\r' || ch == L'\n')
            continue;
        const CPoint at = PosFromChar((UINT)i);
        if (at.x < 0 && at.y < 0)
            continue;
        const CSize size = dc.GetTextExtent(&ch, 1);
        const bool selected = i >= start && i < end;
        if (selected) {
            dc.FillSolidRect(at.x, at.y, size.cx, size.cy, RGB(0, 0, 0xD0));
            dc.SetTextColor(RGB(255, 255, 255));
        } else {
            dc.SetTextColor(cell.GetTextColor());
        }
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(at.x, at.y, &ch, 1);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
}

LRESULT CUGEditBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Themed()) {
        switch (message) {
        case WM_PAINT: PaintThemed(); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: {
            // The selection changes: the text is painted again.
            const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
            // The edit control has already taken the message, so the repaint shows the new
            // selection. A move without the left button selects nothing and is left out.
            if (message != WM_MOUSEMOVE || (wParam & MK_LBUTTON))
                Invalidate(FALSE);
            return result;
        }
        default: break;
        }
    }
    switch (message) {
    case WM_CREATE: TakeControl(); break;
    case WM_SETFOCUS: {
        TakeControl();
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        m_lastKey = 0;
        m_cancel = 0;
        m_continueFlag = 0;
        // The whole text selected, the caret at its start.
        SendMessage(EM_SETSEL, (WPARAM)GetWindowTextLength(), 0);
        SendMessage(EM_SCROLLCARET);
        if (m_ctrl && m_ctrl->m_editCell.GetReadOnly())
            SendMessage(EM_SETREADONLY, TRUE);
        return result;
    }
    case WM_KILLFOCUS: {
        // Read-only is lifted here because the next cell edited in this window may be writable,
        // and WM_SETFOCUS only switches it on.
        SendMessage(EM_SETREADONLY, FALSE);
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        if (Themed())
            Invalidate(FALSE);
        OnFocusLost(reinterpret_cast<HWND>(wParam));
        return result;
    }
    // Claims Tab, Enter, Escape and the arrows from a surrounding dialog, so they reach
    // OnKeyDownMessage.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_KEYDOWN: return OnKeyDownMessage(wParam, lParam);
    case WM_CHAR: return OnCharMessage(wParam, lParam);
    default:
        // A registered message gets its number at run time, so it cannot be a case label. By the
        // time it arrives the edit may have ended or moved to another editor, and then the focus
        // stays where it is.
        if (message == g_refocusMessage) {
            if (m_ctrl && m_ctrl->IsEditing() && m_ctrl->m_editCtrlInUse == this && IsWindowVisible())
                SetFocus();
            return 0;
        }
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

void CUGEditBase::OnFocusLost(HWND newFocus)
{
    // m_inFocusLoss keeps focus changes caused by the calls below, such as a message box shown
    // from FinishEdit, from handing the text over twice.
    if (!m_ctrl || m_inFocusLoss || !m_ctrl->IsEditing() || m_ctrl->m_editCtrlInUse != this)
        return;
    m_inFocusLoss = 1;
    CUGCtrl* ctrl = m_ctrl;
    const HWND control = ctrl->GetSafeHwnd();
    const bool toControl = newFocus == control;
    const bool inside = newFocus && (toControl || ::IsChild(control, newFocus));
    if (ctrl->m_sheet->m_cancelEditOnFocusLoss && !inside)
        m_cancel = 1;
    if (!toControl)
        ctrl->OnKillFocusTo(UG_SECTION_GRID, CWnd::FromHandle(newFocus));
    else if (ctrl->m_grid->GetSafeHwnd())
        ctrl->m_grid->SetFocus();
    CString text;
    GetWindowText(text);
    // Kept from before FinishEdit so that a refusal can return to the cell being edited.
    const int col = ctrl->m_editCol;
    const long row = ctrl->m_editRow;
    if (ctrl->FinishEdit(text, m_cancel, m_continueFlag, m_newCol, m_newRow) == 0) {
        // Refused: editing goes on in the same cell.
        ctrl->SetCurrentCell(col, row);
        PostMessage(g_refocusMessage);
    }
    m_inFocusLoss = 0;
}

LRESULT CUGEditBase::OnKeyDownMessage(WPARAM wParam, LPARAM lParam)
{
    UINT key = (UINT)wParam;
    m_lastKey = key;
    const int c = EditCol();
    const long r = EditRow();
    switch (key) {
    case VK_TAB: EndWithMove(GetKeyState(VK_SHIFT) < 0 ? c - 1 : c + 1, r); return 0;
    case VK_RETURN:
        if (GetKeyState(VK_CONTROL) < 0 && m_ctrl && (m_ctrl->m_editCell.GetCellTypeOptions() & 0x2))
            return 0;  // the character that follows adds a line
        EndWithMove(c, r + 1);
        return 0;
    case VK_DOWN: EndWithMove(c, r + 1); return 0;
    case VK_UP: EndWithMove(c, r - 1); return 0;
    case VK_ESCAPE: EndCancelled(); return 0;
    case VK_LEFT: {
        int start = 0, end = 0;
        GetSel(start, end);
        if (start == end && end == 0) {
            EndWithMove(c - 1, r);
            return 0;
        }
        break;
    }
    case VK_RIGHT: {
        int start = 0, end = 0;
        GetSel(start, end);
        const int length = GetWindowTextLength();
        // Right leaves the cell from the end of the text or with all of it selected. For "abc", a
        // caret at 3 or a selection of 0 to 3 moves on, while 1 to 3 stays in the editor. Empty
        // text moves on too, as 0 equals its length.
        if ((start == end && end == length) || (start == 0 && end == length && length > 0)) {
            EndWithMove(c + 1, r);
            return 0;
        }
        break;
    }
    case VK_DELETE: {
        // Delete sends no WM_CHAR, so it is verified here, as 127. Only the verdict counts; a
        // changed value is not used.
        UINT del = 127;
        if (!VerifyKey(&del))
            return 0;
        break;
    }
    default: break;
    }
    const LRESULT result = CEdit::WindowProc(WM_KEYDOWN, wParam, lParam);
    // A caret moved sideways may have moved the selection or the text.
    if (Themed() && (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END))
        Invalidate(FALSE);
    return result;
}

LRESULT CUGEditBase::OnCharMessage(WPARAM wParam, LPARAM lParam)
{
    UINT ch = (UINT)wParam;
    m_lastKey = ch;
    // Tab, Enter and Escape were dealt with as key presses. Ctrl+Enter comes as a line feed (10),
    // not a carriage return, so it goes on to the verification and then to the edit control.
    if (ch == L'\t' || ch == L'\r' || ch == 27)
        return 0;
    if (!VerifyKey(&ch))
        return 0;
    return CEdit::WindowProc(WM_CHAR, (WPARAM)ch, lParam);
}
