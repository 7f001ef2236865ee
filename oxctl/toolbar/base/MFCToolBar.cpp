/*
 * Adds a fixed alignment at creation and a style setter to CToolBar.
 */
#include "oxctl/toolbar/base/MFCToolBar.h"

IMPLEMENT_DYNCREATE(CMFCToolBar, CToolBar)

BOOL CMFCToolBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, CRect borders, UINT id)
{
    // The alignments are separate bits, so adding the top one without clearing these would leave
    // two set.
    style &= ~static_cast<DWORD>(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT | CBRS_ALIGN_BOTTOM);
    style |= CBRS_ALIGN_TOP;
    return CToolBar::CreateEx(parent, controlStyle, style, borders, id);
}

void CMFCToolBar::SetBarStyle(DWORD style)
{
    EnableToolTips((style & CBRS_TOOLTIPS) != 0);
    if (style == m_dwStyle)
        return;
    const DWORD old = m_dwStyle;
    // Stored first, so OnBarStyleChange already finds the new style in m_dwStyle.
    m_dwStyle = style;
    OnBarStyleChange(old, style);
}
