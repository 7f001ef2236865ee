/*
 * Paints the border, caption and close button of a floating frame, in window coordinates that
 * start at the frame's top left corner. Painting is a chain: OnNcPaint fills border and background
 * and calls DrawCaption, which calls DrawCloseButton, so a later step covers part of an earlier
 * one. The rectangles are measured from the window on each call and never stored. The classic skin
 * is the fallback when there is no current skin.
 */
#include <algorithm>

#include "oxctl/skin/OXMiniFrameSkin.h"

namespace {

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

// The client rectangle in window coordinates.
CRect ClientInWindow(CWnd* frame)
{
    CRect window;
    frame->GetWindowRect(window);
    CRect client;
    frame->GetClientRect(client);
    frame->ClientToScreen(client);
    client.OffsetRect(-window.left, -window.top);
    return client;
}

}  // namespace

BOOL COXMiniFrameSkinClassic::OnNcActivate(BOOL active, CWnd* frame)
{
    // A frame that lacks the state interface gives null and takes the plain DefWindowProc path
    // below. Default() reuses the parameters of the message being dispatched, so this must run
    // inside the frame's own message handling.
    COXMiniFrameSkinState* state = dynamic_cast<COXMiniFrameSkinState*>(frame);
    if (state != nullptr && state->HoldsViewBar()) {
        if (active && state->HoldsInactiveViewBar())
            return FALSE;
        return static_cast<BOOL>(frame->Default());
    }
    return static_cast<BOOL>(frame->DefWindowProc(WM_NCACTIVATE, active, 0));
}

COXMiniFrameSkinXP::COXMiniFrameSkinXP(COXSkinXP* skin) : m_pSkin(skin)
{
    m_fontCaption.CreatePointFont(85, L"Tahoma BOLD");
}

CRect COXMiniFrameSkinXP::GetCaptionRect(CWnd* frame)
{
    CRect window;
    frame->GetWindowRect(window);
    const CRect client = ClientInWindow(frame);
    // A window 200 wide with its client top at 24 gives 3,3,197,22, a strip 19 high. A client top
    // of 5 or less leaves the strip empty or inverted, so callers check its size.
    return CRect(3, 3, window.Width() - 3, client.top - 2);
}

CRect COXMiniFrameSkinXP::GetCloseButtonRect(CWnd* frame, BOOL* hot)
{
    const CRect r = GetCaptionRect(frame);
    const int h = r.Height();
    const CRect square(r.right - h, r.top, r.right, r.top + h);
    if (hot != nullptr) {
        // The cursor in window coordinates, whatever the frame's border widths.
        CPoint cursor;
        ::GetCursorPos(&cursor);
        CRect window;
        frame->GetWindowRect(window);
        cursor.Offset(-window.left, -window.top);
        // PtInRect already leaves out the right and bottom edges, so the extra 1 keeps the
        // square's last column and row from counting as hot.
        const CRect hit(square.left, r.top, r.right - 1, r.bottom - 1);
        *hot = hit.PtInRect(cursor);
    }
    return square;
}

void COXMiniFrameSkinXP::OnNcPaint(CWnd* frame)
{
    CWindowDC dc(frame);
    CRect w;
    frame->GetWindowRect(w);
    w.OffsetRect(-w.left, -w.top);
    // Has to come before the fills, which cover the whole window and would otherwise paint over
    // the client area.
    dc.ExcludeClipRect(ClientInWindow(frame));
    const COLORREF border = m_pSkin->GetMiniFrameBorderColor();
    FillColour(&dc, w, border);
    CRect inner = w;
    inner.DeflateRect(2, 2);
    FillColour(&dc, inner, m_pSkin->GetMiniFrameBackgroundColor());
    dc.SetPixelV(inner.left, inner.top, border);
    dc.SetPixelV(inner.right - 1, inner.top, border);
    dc.SetPixelV(inner.right - 1, inner.bottom - 1, border);
    dc.SetPixelV(inner.left, inner.bottom - 1, border);
    DrawCaption(frame);
}

void COXMiniFrameSkinXP::DrawCaption(CWnd* frame)
{
    CWindowDC dc(frame);
    CRect r = GetCaptionRect(frame);
    // Returning here skips the close button too, since its side is the height of this strip.
    if (r.IsRectEmpty())
        return;
    dc.FillSolidRect(r, m_pSkin->GetMiniFrameCaptionColor());
    CString title;
    frame->GetWindowText(title);
    CFont* old = dc.SelectObject(&m_fontCaption);
    const COLORREF colour = dc.SetTextColor(m_pSkin->GetMiniFrameCaptionTextColor());
    CRect text = r;
    text.DeflateRect(3, 0);
    dc.DrawText(title, text, DT_SINGLELINE | DT_VCENTER);
    dc.SetTextColor(colour);
    dc.SelectObject(old);
    DrawCloseButton(frame);
}

BOOL COXMiniFrameSkinXP::DrawCloseButton(CWnd* frame)
{
    CMenu* system = frame->GetSystemMenu(FALSE);
    if (system == nullptr || system->GetMenuItemCount() == 0)
        return 1;
    BOOL hot = FALSE;
    const CRect square = GetCloseButtonRect(frame, &hot);
    const int h = square.Height();
    if (h <= 0)
        return 1;
    // A negative state means the button is down. It changes the look only while the cursor is over
    // the square.
    const bool pressed = ::GetKeyState(VK_LBUTTON) < 0;
    CWindowDC dc(frame);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, h, h);
    CBitmap* old = memory.SelectObject(&bitmap);
    if (hot) {
        CPen pen(PS_SOLID, 1, m_pSkin->GetHotBorderColor());
        CBrush brush(pressed ? m_pSkin->GetPressedColor() : m_pSkin->GetHotColor());
        CPen* oldPen = memory.SelectObject(&pen);
        CBrush* oldBrush = memory.SelectObject(&brush);
        memory.Rectangle(0, 0, h, h);
        memory.SelectObject(oldBrush);
        memory.SelectObject(oldPen);
    } else {
        FillColour(&memory, CRect(0, 0, h, h), m_pSkin->GetMiniFrameCaptionColor());
    }
    const COLORREF glyph =
        hot ? ::GetSysColor(pressed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT) : m_pSkin->GetMiniFrameCaptionTextColor();
    CPen pen(PS_SOLID, 1, glyph);
    CPen* oldPen = memory.SelectObject(&pen);
    // LineTo leaves out its end point, hence the extra 1. With h at 19 both diagonals cover 4 to
    // 14, and the second pass, one pixel to the right, thickens the strokes.
    CRect g(4, 4, h - 5, h - 5);
    for (int pass = 0; pass < 2; ++pass) {
        memory.MoveTo(g.left, g.top);
        memory.LineTo(g.right + 1, g.bottom + 1);
        memory.MoveTo(g.right, g.top);
        memory.LineTo(g.left - 1, g.bottom + 1);
        g.OffsetRect(1, 0);
    }
    memory.SelectObject(oldPen);
    dc.BitBlt(square.left, square.top, h, h, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return 1;
}

void OXAdjustForBorders(CRect& rect, DWORD barStyle)
{
    const int cx = 2 * ::GetSystemMetrics(SM_CXBORDER);
    const int cy = 2 * ::GetSystemMetrics(SM_CYBORDER);
    if (barStyle & CBRS_BORDER_LEFT)
        rect.left -= cx;
    if (barStyle & CBRS_BORDER_RIGHT)
        rect.right += cx;
    if (barStyle & CBRS_BORDER_TOP)
        rect.top -= cy;
    if (barStyle & CBRS_BORDER_BOTTOM)
        rect.bottom += cy;
}

// The answer follows the current skin and can change between calls. Without one, the classic skin
// is created on first use and kept in the caller's pointer for later calls.
COXMiniFrameSkin* OXGetMiniFrameSkin(COXMiniFrameSkin*& own)
{
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetMiniFrameSkin();
    if (own == nullptr)
        own = new COXMiniFrameSkinClassic;
    return own;
}
