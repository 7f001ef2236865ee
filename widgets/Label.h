// A static text control with its own font, text colour and background brush,
// an optional blink of its text or background, an optional cursor, and a
// click that opens its own text (an address or a document name) with the shell.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"

class CLabel : public CStatic {
public:
    enum { BLINK_NONE = 0, BLINK_TEXT = 1, BLINK_BACKGROUND = 2 };

    CLabel();
    ~CLabel() override;

protected:
    // Gives the control the label's font too: a static control may select its
    // own font after asking its parent for colours (Wine's does), and the
    // label's text must be drawn in the label's font either way.
    void PreSubclassWindow() override;

    afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    DECLARE_MESSAGE_MAP()

    COLORREF m_textColor;
    HBRUSH m_backBrush;
    HBRUSH m_blinkBrush;
    LOGFONTW m_logFont;
    CFont m_font;
    CString m_text;
    BOOL m_blinkState = FALSE;
    int m_blinkType = BLINK_NONE;
    HCURSOR m_cursor = nullptr;
};
