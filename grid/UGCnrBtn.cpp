#include "grid/UGCnrBtn.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGCnrBtn, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUGCnrBtn::CUGCnrBtn() {}

CUGCnrBtn::~CUGCnrBtn() {}

// The corner cell (-1, -1) drawn by its cell type over the whole window.
// Heading sizing by drag, clicks and tooltips are the painting layer's work.
void CUGCnrBtn::OnPaint()
{
    CPaintDC dc(this);
    if (!m_ctrl || !m_sheet || !m_sheet->m_paintingEnabled)
        return;
    m_ctrl->OnBeforePaint(&dc, nullptr, UG_SECTION_CORNER);
    CUGCell cell;
    m_ctrl->GetCell(-1, -1, &cell);
    CUGCellType* type = m_ctrl->GetCellTypeByIndex(cell.IsPropertySet(UGCP_CELLTYPE) ? cell.GetCellType() : -1);
    CFont* oldFont = m_sheet->m_defaultFont ? dc.SelectObject(m_sheet->m_defaultFont) : nullptr;
    CRect client;
    GetClientRect(&client);
    type->OnDraw(&dc, &client, -1, -1, &cell, 0, 0);
    if (oldFont)
        dc.SelectObject(oldFont);
}

BOOL CUGCnrBtn::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return TRUE;
}
