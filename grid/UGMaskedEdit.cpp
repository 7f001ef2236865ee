/*
 * Edits text under the mask of the control's edit cell, fetched each time the focus arrives.
 * SetMask builds the templates and fits the present text to them; from then on OnChar checks each
 * printable character at the caret. m_busy marks the editor's own changes, so that they are not
 * filtered again.
 */
#include "grid/UGMaskedEdit.h"

#include "grid/UGCtrl.h"
#include "grid/UGMask.h"

BEGIN_MESSAGE_MAP(CUGMaskedEdit, CUGEditBase)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
END_MESSAGE_MAP()

CUGMaskedEdit::CUGMaskedEdit() {}

CUGMaskedEdit::~CUGMaskedEdit() {}

BOOL CUGMaskedEdit::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= ES_AUTOHSCROLL;
    return CUGEditBase::PreCreateWindow(cs);
}

int CUGMaskedEdit::SetMask(LPCWSTR mask)
{
    if (!mask || !*mask) {
        m_maskActive = 0;
        m_mask.Empty();
        m_ruleTemplate.Empty();
        m_literalTemplate.Empty();
        return 0;
    }
    m_mask = mask;
    m_maskActive = 1;
    // The mask's length is only an upper bound, since escaping backslashes take no place; OnChar
    // stops at the real number of places.
    if (GetSafeHwnd())
        SendMessage(EM_LIMITTEXT, (WPARAM)m_mask.GetLength());
    // Reformat reads both templates, so they are built first.
    UGBuildMaskTemplates(m_mask, &m_ruleTemplate, &m_literalTemplate);
    Reformat();
    return 0;
}

void CUGMaskedEdit::Reformat()
{
    if (!m_maskActive || m_busy || !GetSafeHwnd())
        return;
    CString text;
    GetWindowText(text);
    if (text.IsEmpty())
        return;
    m_busy = 1;
    int start = 0, end = 0;
    GetSel(start, end);
    SetWindowText(UGReformatToMask(m_ruleTemplate, m_literalTemplate, text));
    // Replacing the text resets the selection, so the saved one is put back.
    SetSel(start, end, TRUE);
    m_busy = 0;
}

void CUGMaskedEdit::OnSetFocus(CWnd* oldWnd)
{
    CUGEditBase::OnSetFocus(oldWnd);
    SetMask(m_ctrl ? m_ctrl->m_editCell.GetMask() : nullptr);
    m_cancel = 0;
    m_continueFlag = 0;
    SetSel(0, -1);
}

void CUGMaskedEdit::OnKillFocus(CWnd* newWnd)
{
    CUGEditBase::OnKillFocus(newWnd);
    // The limit would otherwise stay with the window, as SetMask does not lift it for an empty
    // mask.
    SendMessage(EM_LIMITTEXT, 0x7FFFFFFE);
}

void CUGMaskedEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    const LPARAM lParam = MAKELPARAM(repeat, flags);
    // Control characters such as backspace go to the edit control unchecked.
    if (m_busy || !m_maskActive || !UGMaskIsPrintable((wchar_t)ch)) {
        DefWindowProc(WM_CHAR, ch, lParam);
        return;
    }
    // Deletes the selection first, so the caret is a single place to check.
    SendMessage(WM_CLEAR);
    const int places = m_ruleTemplate.GetLength();
    int start = 0, p = 0;
    GetSel(start, p);
    if (p >= places)
        return;
    // Every literal at the caret is typed first, so a character never lands
    // on a literal's place.
    while (p < places && m_literalTemplate[p] != UG_MASK_MARKER) {
        // Makes the nested OnChar pass the literal straight on. With the mask (00 and an empty
        // field, typing 5 first enters the bracket, then tests 5 against the 0.
        m_busy = 1;
        SendMessage(WM_CHAR, (WPARAM)m_literalTemplate[p], lParam);
        m_busy = 0;
        int s = 0, e = 0;
        GetSel(s, e);
        // If the edit control refused the literal, the caret has not moved, and going on would
        // loop forever.
        if (e <= p)
            break;
        p = e;
    }
    if (p < places && !UGMaskAccepts(m_ruleTemplate[p], (wchar_t)ch))
        return;
    UINT key = ch;
    // The control can refuse the key or replace it through the pointer.
    if (m_ctrl && !m_ctrl->OnEditKey(m_ctrl->m_editCol, m_ctrl->m_editRow, this, &key))
        return;
    DefWindowProc(WM_CHAR, key, lParam);
}
