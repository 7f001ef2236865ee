// CMFCToolBar: the toolbar base of the widget set. A bar made with CreateEx is
// always aligned at the top, and SetBarStyle also switches the tooltips.
#pragma once

#include "framework/framework.h"

class CMFCToolBar : public CToolBar {
    DECLARE_DYNCREATE(CMFCToolBar)
public:
    CMFCToolBar() = default;
    ~CMFCToolBar() override = default;

    // The alignment bits of `style` become CBRS_ALIGN_TOP; the rest passes.
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR) override;

    // Not virtual: tooltips follow CBRS_TOOLTIPS on every call; the style is
    // stored and OnBarStyleChange runs only when it changed.
    void SetBarStyle(DWORD style);
};
