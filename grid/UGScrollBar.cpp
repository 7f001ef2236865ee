#include "grid/UGScrollBar.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGScrollBar, CScrollBar)
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(WM_HELPHITTEST, &CUGScrollBar::OnHelpHitTest)
    ON_MESSAGE(WM_HELP, &CUGScrollBar::OnHelp)
END_MESSAGE_MAP()

CUGScrollBar::CUGScrollBar(bool horizontal)
    : m_horizontal(horizontal), m_section(horizontal ? UG_SECTION_HSCROLL : UG_SECTION_VSCROLL)
{}

bool CUGScrollBar::BeginScroll(UINT code)
{
    if (!m_sheet || !m_ctrl)
        return false;
    if (m_ctrl->m_grid->GetSafeHwnd() && CWnd::GetFocus() != m_ctrl->m_grid)
        m_ctrl->m_grid->SetFocus();
    m_sheet->m_moveKind = UG_MOVE_SCROLL;
    // The codes of the two bars are the same numbers (SB_LINELEFT is SB_LINEUP...).
    int step;
    switch (code) {
    case SB_LINEUP: step = UG_STEP_BACK; break;
    case SB_LINEDOWN: step = UG_STEP_FORWARD; break;
    case SB_PAGEUP: step = UG_STEP_PAGEBACK; break;
    case SB_PAGEDOWN: step = UG_STEP_PAGEFORWARD; break;
    case SB_TOP: step = UG_STEP_FIRST; break;
    case SB_BOTTOM: step = UG_STEP_LAST; break;
    default: return true;
    }
    if (m_horizontal)
        m_ctrl->ScrollLeftCol(step);
    else
        m_ctrl->ScrollTopRow(step);
    return true;
}

void CUGScrollBar::ShowTrackHint(long tracking)
{
    CRect rect;
    GetWindowRect(&rect);
    const DWORD msgPos = GetMessagePos();
    if (m_horizontal)
        rect.left = (short)LOWORD(msgPos);
    else
        rect.top = (short)HIWORD(msgPos);
    m_ctrl->ScreenToClient(&rect);
    CString text;
    CUGHint* hint = m_ctrl->m_hint;
    // The hint is optional: without its window the scroll goes on.
    if (!hint->GetSafeHwnd() && !hint->Create(m_ctrl, nullptr))
        return;
    if (m_horizontal) {
        hint->SetTextAlign(UG_HINT_ALIGNCENTER | UG_HINT_ALIGNBOTTOM);
        m_ctrl->OnGetHScrollHint((int)tracking, &text);
    } else {
        hint->SetTextAlign(UG_HINT_ALIGNRIGHT | UG_HINT_ALIGNVCENTER);
        m_ctrl->OnGetVScrollHint(tracking, &text);
    }
    hint->SetText(text, 0);
    if (m_horizontal)
        hint->MoveHintWindow(rect.left, rect.top - 1, 20);
    else
        hint->MoveHintWindow(rect.left - 1, rect.top, 40);
    hint->Show();
}

void CUGScrollBar::OnRButtonDown(UINT flags, CPoint point)
{
    if (m_sheet && m_ctrl && m_sheet->m_popupMenuEnabled) {
        ClientToScreen(&point);
        m_ctrl->ShowPopupMenu(0, 0, point, m_section);
    }
    CScrollBar::OnRButtonDown(flags, point);
}

LRESULT CUGScrollBar::OnHelpHitTest(WPARAM, LPARAM)
{
    if (!m_ctrl)
        return 0;
    return m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), m_section);
}

LRESULT CUGScrollBar::OnHelp(WPARAM, LPARAM lParam)
{
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW || !m_ctrl)
        return 0;
    const int id = m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), m_section);
    // Id 0 means no help: nothing is started for it.
    if (id != 0 && FwGetApp())
        FwGetApp()->WinHelp((DWORD_PTR)id, HELP_CONTEXT);
    return 1;
}
