/*
 * Draws a static control in its own font and colours, can blink its text or background, and opens
 * its text with the shell when pressed. CtlColor supplies the colours whenever the control paints,
 * while OnTimer flips m_blinkState, on which the blinking background brush depends.
 */
#include "widgets/Label.h"

#include "widgets/WidgetHooks.h"

CLabel::CLabel()
    : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)), m_backBrush(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))),
      m_blinkBrush(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))), m_logFont()
{
    m_logFont.lfHeight = 14;
    m_logFont.lfWeight = 956;
    m_logFont.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(m_logFont.lfFaceName, L"Arial");
    m_font.CreateFontIndirect(&m_logFont);
}

CLabel::~CLabel()
{
    m_font.DeleteObject();
    if (m_backBrush)
        ::DeleteObject(m_backBrush);
    if (m_blinkBrush)
        ::DeleteObject(m_blinkBrush);
}

BEGIN_MESSAGE_MAP(CLabel, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_CREATE()
END_MESSAGE_MAP()

void CLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // The control keeps using m_font without owning it, so the label object has to outlive its use
    // by the window.
    SetFont(&m_font, FALSE);
}

HBRUSH CLabel::CtlColor(CDC* dc, UINT kind)
{
    if (kind == CTLCOLOR_STATIC) {
        ::SelectObject(dc->m_hDC, m_font.m_hObject);
        dc->SetTextColor(m_textColor);
        dc->SetBkMode(TRANSPARENT);
    }
    // The brushes stay owned by the label and are deleted in its destructor. The blink brush shows
    // while m_blinkState is FALSE.
    if (m_blinkType == BLINK_BACKGROUND && !m_blinkState)
        return m_blinkBrush;
    return m_backBrush;
}

void CLabel::OnTimer(UINT_PTR id)
{
    m_blinkState = !m_blinkState;
    if (m_blinkType == BLINK_TEXT) {
        SetWindowText(m_blinkState ? L"" : static_cast<LPCWSTR>(m_text));
    } else if (m_blinkType == BLINK_BACKGROUND) {
        // No erase is requested, since the control fills its area with the brush from CtlColor;
        // UpdateWindow paints the new phase at once.
        InvalidateRect(nullptr, FALSE);
        UpdateWindow();
    }
    CStatic::OnTimer(id);
}

void CLabel::OnLButtonDown(UINT flags, CPoint point)
{
    CString text;
    GetWindowText(text);
    WidgetShell().shellExecute(nullptr, L"open", text, nullptr, nullptr, SW_SHOWNORMAL);
    CStatic::OnLButtonDown(flags, point);
}

BOOL CLabel::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_cursor) {
        ::SetCursor(m_cursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(wnd, hitTest, message);
}

int CLabel::OnCreate(LPCREATESTRUCTW cs)
{
    if (CStatic::OnCreate(cs) == -1)
        return -1;
    return 0;
}
