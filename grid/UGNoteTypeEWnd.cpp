#include "grid/UGNoteTypeEWnd.h"

#include <algorithm>

namespace {
const COLORREF kNoteBack = RGB(0xFA, 0xFF, 0xDC);
}  // namespace

BEGIN_MESSAGE_MAP(CUGNoteTypeEWnd, CEdit)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SHOWWINDOW()
    ON_WM_CTLCOLOR_REFLECT()
    ON_CONTROL_REFLECT(EN_UPDATE, &CUGNoteTypeEWnd::OnUpdate)
END_MESSAGE_MAP()

CUGNoteTypeEWnd::CUGNoteTypeEWnd() {}

CUGNoteTypeEWnd::~CUGNoteTypeEWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

int CUGNoteTypeEWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CEdit::OnCreate(cs) == -1)
        return -1;
    if (!m_brush.GetSafeHandle())
        m_brush.CreateSolidBrush(kNoteBack);
    if (!m_font.GetSafeHandle())
        m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    SendMessage(WM_SETFONT, (WPARAM)m_font.GetSafeHandle(), TRUE);
    return 0;
}

BOOL CUGNoteTypeEWnd::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    // The paint fills the note: a parent that does not clip its children may
    // have painted over it, and the paint that follows need not erase.
    return TRUE;
}

HBRUSH CUGNoteTypeEWnd::CtlColor(CDC* dc, UINT kind)
{
    (void)kind;
    dc->SetBkColor(kNoteBack);
    return (HBRUSH)m_brush.GetSafeHandle();
}

void CUGNoteTypeEWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, &m_brush);
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ old = font ? dc.SelectObject((HGDIOBJ)font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    CString text;
    GetWindowText(text);
    client.left += 4;
    client.top += 6;
    dc.DrawText(text, &client, DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);
}

void CUGNoteTypeEWnd::OnShowWindow(BOOL show, UINT status)
{
    CEdit::OnShowWindow(show, status);
    FitToText();
}

void CUGNoteTypeEWnd::OnUpdate()
{
    FitToText();
}

void CUGNoteTypeEWnd::FitToText()
{
    CWnd* parent = GetParent();
    if (!GetSafeHwnd() || !parent)
        return;
    CString text;
    GetWindowText(text);
    text += L" ";
    CRect area;
    GetClientRect(&area);
    MapWindowPoints(parent, &area);
    CClientDC dc(this);
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ old = font ? dc.SelectObject((HGDIOBJ)font) : nullptr;
    dc.DrawText(text, &area, DT_CALCRECT | DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);
    area.right += 12;
    area.bottom += 12;
    // The note is a child of the cell area, so whatever passes the area's
    // edge is cut off: near the bottom (or right) it moves up (or left) to
    // show whole, as far as the area allows.
    CRect bounds;
    parent->GetClientRect(&bounds);
    if (area.bottom > bounds.bottom)
        area.OffsetRect(0, -std::min(area.bottom - bounds.bottom, area.top > 0 ? area.top : 0));
    if (area.right > bounds.right)
        area.OffsetRect(-std::min(area.right - bounds.right, area.left > 0 ? area.left : 0), 0);
    MoveWindow(&area, TRUE);
    parent->ValidateRect(&area);
}
