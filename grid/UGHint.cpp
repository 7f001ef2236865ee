/*
 * Runs a topmost popup that shows one line of text at a point of the control. Nothing appears
 * until Create has made the window and m_ctrl is set. SetText belongs before MoveHintWindow, which
 * sizes the window from the text held at that moment, places it and shows it.
 */
#include "grid/UGHint.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGHint, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CUGHint::CUGHint() {}

CUGHint::~CUGHint() {}

int CUGHint::Create(CWnd* parent, HBRUSH background)
{
    (void)parent;  // a top-level popup: it has no parent window
    WNDCLASSW wc = {};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = FwWndProc;
    wc.hInstance = FwGetResourceHandle();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one in place of a brush.
    wc.hbrBackground = background ? background : (HBRUSH)(COLOR_INFOBK + 1);
    wc.lpszClassName = L"HintWnd";
    // A second grid in the process finds the class registered already.
    if (!FwRegisterClass(&wc))
        return 0;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"HintWnd", L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr,
                  nullptr))
        return 0;
    m_text.Empty();
    m_textColor = RGB(0, 0, 0);
    m_backColor = RGB(255, 255, 224);
    m_align = 1;
    m_spare = 1;
    m_font = nullptr;
    CClientDC dc(this);
    // Measured once, with the font a new DC starts with; MoveHintWindow takes its height from here
    // but measures the width each time.
    m_textHeight = dc.GetTextExtent(L"X", 1).cy;
    return 1;
}

void CUGHint::SetText(LPCWSTR text, int redraw)
{
    m_text = text ? text : L"";
    if (redraw && GetSafeHwnd())
        InvalidateRect(nullptr, TRUE);
}

// x and y are client coordinates of the control. A text 56 wide with minWidth 40 gives w = 60;
// centred on x = 100 it spans 70 to 130.
void CUGHint::MoveHintWindow(int x, int y, int minWidth)
{
    if (!GetSafeHwnd() || !m_ctrl)
        return;
    CClientDC dc(this);
    CFont* old = m_font ? dc.SelectObject(m_font) : nullptr;
    const CSize extent = dc.GetTextExtent(m_text);
    if (old)
        dc.SelectObject(old);
    const int w = extent.cx + 4 > minWidth ? extent.cx + 4 : minWidth;
    const int h = m_textHeight;
    CRect r;
    // Centre is tested before right, and left is what remains when neither flag is set.
    if (m_align & UG_HINT_ALIGNCENTER)
        r.left = x - w / 2;
    else if (m_align & UG_HINT_ALIGNRIGHT)
        r.left = x - w;
    else
        r.left = x;
    r.right = r.left + w;
    if (m_align & UG_HINT_ALIGNVCENTER)
        r.top = y - h / 2;
    else if (m_align & UG_HINT_ALIGNBOTTOM)
        r.top = y - h;
    else
        r.top = y;
    r.bottom = r.top + h;
    // Kept inside the control's client area.
    CRect client;
    m_ctrl->GetClientRect(&client);
    if (r.left < 0)
        r.OffsetRect(-r.left, 0);
    if (r.top < 0)
        r.OffsetRect(0, -r.top);
    // The right and bottom edges are fitted last, so they win when the hint is larger than the
    // client area.
    if (r.right > client.right)
        r.OffsetRect(client.right - r.right, 0);
    if (r.bottom > client.bottom)
        r.OffsetRect(0, client.bottom - r.bottom);
    // A top-level popup is placed in screen coordinates, so the conversion follows the fitting.
    m_ctrl->ClientToScreen(&r);
    ShowWindow(SW_HIDE);
    MoveWindow(&r, TRUE);
    // SW_SHOWNA shows the hint without taking the activation from the window in use.
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNA);
    SendMessage(WM_PAINT);
}

void CUGHint::Show()
{
    if (GetSafeHwnd() && !IsWindowVisible())
        ShowWindow(SW_SHOWNA);
}

void CUGHint::Hide()
{
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

void CUGHint::OnPaint()
{
    // Constructed before the early return, because it validates the update region; otherwise
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!m_ctrl || !m_ctrl->m_sheet || !m_ctrl->m_sheet->m_paintingEnabled)
        return;
    CFont* old = m_font ? dc.SelectObject(m_font) : nullptr;
    dc.SetTextColor(m_textColor);
    dc.SetBkColor(m_backColor);
    dc.SetBkMode(OPAQUE);
    CRect client;
    GetClientRect(&client);
    dc.DrawText(m_text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old)
        dc.SelectObject(old);
}
