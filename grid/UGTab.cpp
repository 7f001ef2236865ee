#include "grid/UGTab.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGTab, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUGTab::CUGTab()
{
    m_tabFont.CreateFont(14, 0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    m_font = &m_tabFont;
    m_scrollWidth = GetSystemMetrics(SM_CXHSCROLL) * 2;
}

CUGTab::~CUGTab() {}

BOOL CUGTab::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

int CUGTab::SetTabWidth(int width)
{
    if (!m_ctrl || !m_sheet)
        return UG_ERROR;
    m_sheet->m_tabWidth = width > 40 ? width : 40;
    m_ctrl->m_tabSizing = 1;
    m_ctrl->LayoutComponents();
    m_ctrl->m_tabSizing = 0;
    return UG_SUCCESS;
}

int CUGTab::Redraw()
{
    if (!GetSafeHwnd())
        return UG_SUCCESS;
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
    return UG_SUCCESS;
}

// The strip's face only; the tabs, their scroll bar and the width grip are
// the painting layer's work.
void CUGTab::OnPaint()
{
    CPaintDC dc(this);
    if (!m_sheet || !m_sheet->m_paintingEnabled)
        return;
    CRect client;
    GetClientRect(&client);
    CBrush face(GetSysColor(COLOR_BTNFACE));
    dc.FillRect(&client, &face);
}

BOOL CUGTab::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return TRUE;
}
