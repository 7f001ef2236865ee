// CUGHint: the popup (class "HintWnd") that shows a text beside a scroll bar's
// thumb while it is dragged.
#pragma once

#include "framework/wnd.h"

class CUGCtrl;

// Placement of the hint relative to the point given to MoveHintWindow.
const int UG_HINT_ALIGNLEFT = 0x1;
const int UG_HINT_ALIGNRIGHT = 0x2;
const int UG_HINT_ALIGNCENTER = 0x4;
const int UG_HINT_ALIGNTOP = 0x8;
const int UG_HINT_ALIGNBOTTOM = 0x10;
const int UG_HINT_ALIGNVCENTER = 0x20;

class CUGHint : public CWnd {
public:
    CUGHint();
    ~CUGHint() override;

    // 1 on success; 0 when the class cannot be registered or the window not
    // made (the control goes on without a hint).
    int Create(CWnd* parent, HBRUSH background);
    void SetText(LPCWSTR text, int redraw);
    void SetTextAlign(int flags) { m_align = flags; }
    void MoveHintWindow(int x, int y, int minWidth);
    void Show();
    void Hide();

    CUGCtrl* m_ctrl = nullptr;
    CString m_text;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_backColor = RGB(255, 255, 224);
    int m_align = 1;
    int m_spare = 0;
    CFont* m_font = nullptr;
    int m_textHeight = 0;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
