// COXCoolToolBar's own frame: the non-client area painted through the skin
// (gripper, icon, borders).
#include "oxctl/toolbar/OXCoolToolBar.h"

namespace {

// The window and client rectangles in window coordinates, as a window DC
// sees them: the window's top-left corner is the origin.
void NonClientRects(const CWnd& wnd, CRect& window, CRect& client)
{
    // Both rectangles are read in screen coordinates and then shifted by the window's corner. A
    // window at (100, 50) whose client area starts at (104, 60) gives a client corner of (4, 10).
    wnd.GetWindowRect(&window);
    wnd.GetClientRect(&client);
    wnd.ClientToScreen(&client);
    // The client goes first, as the next line sets window.left and window.top to 0 and the shift
    // would be lost.
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
}

}  // namespace

void COXCoolToolBar::OnNcPaintCool()
{
    CWindowDC dc(this);
    CRect window;
    CRect client;
    NonClientRects(*this, window, client);
    // The client area is cut out of the clip region, so the skin can paint the full rectangle
    // without touching the buttons.
    dc.ExcludeClipRect(&client);
    COXToolbarSkin* skin = GetToolbarSkin();
    skin->DrawNonClientArea(&dc, window, this);
    // A working copy passed by reference from step to step: each may shrink it, so the icon lands
    // after whatever was drawn at the leading edge.
    CRect rect = window;
    // Default hands the message on to the control's own painting. Otherwise a gripper is drawn,
    // but only for a flat bar that has the gripper style.
    if (m_bCool) {
        Default();
    } else if ((GetStyle() & TBSTYLE_FLAT) && (m_dwStyle & CBRS_GRIPPER)) {
        DrawGripper(&dc, rect);
    }
    DrawIcon(&dc, rect);
    DrawExtraNonClient(&dc, rect);
}

void COXCoolToolBar::EraseNonClient()
{
    CWindowDC dc(this);
    CRect window;
    CRect client;
    NonClientRects(*this, window, client);
    if (!m_bCool) {
        DrawBorders(&dc, window);
        // DrawBorders takes two border widths from a side but without the 3D style draws only one
        // pixel there. Growing by 1 brings the undrawn pixel into the area to erase.
        if (!(m_dwStyle & CBRS_BORDER_3D))
            window.InflateRect(1, 1);
    }
    // What lies inside the borders and outside the client area.
    dc.IntersectClipRect(&window);
    dc.ExcludeClipRect(&client);
    // The erase handler gets the window DC with its clip narrowed to the frame, so the background
    // fills only that ring.
    SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
}

void COXCoolToolBar::DrawGripper(CDC* dc, CRect& rect)
{
    GetToolbarSkin()->DrawGripper(dc, rect, this);
}

// Draws the small icon at the leading edge and moves that edge past it. Without an icon neither
// rect nor m_rectIcon changes.
void COXCoolToolBar::DrawIcon(CDC* dc, CRect& rect)
{
    if (!m_hIcon)
        return;
    const int cx = ::GetSystemMetrics(SM_CXSMICON);
    const int cy = ::GetSystemMetrics(SM_CYSMICON);
    const bool docked = !IsFloating();
    CPoint at;
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        // A left edge still at 0 on a docked bar means nothing has taken room there, so the icon
        // stands 10 pixels in and is centred. With a 16 pixel icon and a height of 30 it lies at
        // (10, 7), and rect.left becomes 27.
        at.x = rect.left + (rect.left == 0 && docked ? 10 : 3);
        at.y = rect.left == 0 && docked ? rect.top + (rect.Height() - cy) / 2 : rect.top + 3;
        rect.left = at.x + cx + 1;
    } else {
        at.y = rect.top + (rect.top == 0 && docked ? 10 : 3);
        at.x = rect.left + (rect.Width() - cx) / 2;
        rect.top = at.y + cy + 1;
    }
    ::DrawIconEx(dc->GetSafeHdc(), at.x, at.y, m_hIcon, cx, cy, 0, nullptr, DI_NORMAL);
    // Kept in window coordinates, not client ones.
    m_rectIcon = CRect(at, CSize(cx, cy));
}

// Draws the lines for the sides that have a border style and then shrinks rect by the room they
// take, which EraseNonClient relies on.
void COXCoolToolBar::DrawBorders(CDC* dc, CRect& rect)
{
    const DWORD style = m_dwStyle;
    if (!(style & CBRS_BORDER_ANY))
        return;
    HDC hdc = dc->GetSafeHdc();
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const int cyBorder = ::GetSystemMetrics(SM_CYBORDER);
    // An opaque ExtTextOutW with no text fills the rectangle with the background colour, so no
    // brush has to be made.
    auto fill = [hdc](int x, int y, int cx, int cy, COLORREF colour) {
        RECT r = {x, y, x + cx, y + cy};
        ::SetBkColor(hdc, colour);
        ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    // The right and bottom edges now name the last pixel inside, which is why full lengths below
    // are Width() + 1 and Height() + 1.
    CRect r = rect;
    r.right -= 1;
    r.bottom -= 1;
    // The side lines stop short of the top and bottom borders. With a height of 30, border units
    // of 1 and both borders present, they start at row 2 and are 26 long.
    const int top = (style & CBRS_BORDER_TOP) ? 2 * cyBorder : 0;
    const int bottom = (style & CBRS_BORDER_BOTTOM) ? 2 * cyBorder : 0;
    const bool three = (style & CBRS_BORDER_3D) != 0;
    // In 3D the right and bottom shadows move in by one pixel to leave the outermost one for the
    // highlight.
    const int inset = three ? 1 : 0;
    if (style & CBRS_BORDER_TOP)
        fill(r.left, r.top, r.Width() + 1, 1, shadow);
    if (style & CBRS_BORDER_BOTTOM)
        fill(r.left, r.bottom - inset, r.Width() + 1, 1, shadow);
    if (style & CBRS_BORDER_LEFT)
        fill(r.left, r.top + top, 1, r.Height() + 1 - top - bottom, shadow);
    if (style & CBRS_BORDER_RIGHT)
        fill(r.right - inset, r.top + top, 1, r.Height() + 1 - top - bottom, shadow);
    if (three) {
        if (style & CBRS_BORDER_TOP)
            fill(r.left + 1, r.top + 1, r.Width(), 1, light);
        if (style & CBRS_BORDER_LEFT)
            fill(r.left + 1, r.top + 1, 1, r.Height(), light);
        if (style & CBRS_BORDER_BOTTOM)
            fill(r.left, r.bottom, r.Width() + 1, 1, light);
        if (style & CBRS_BORDER_RIGHT)
            fill(r.right, r.top, 1, r.Height() + 1, light);
    }
    const int cx = 2 * ::GetSystemMetrics(SM_CXBORDER);
    const int cy = 2 * cyBorder;
    if (style & CBRS_BORDER_TOP)
        rect.top += cy;
    if (style & CBRS_BORDER_BOTTOM)
        rect.bottom -= cy;
    if (style & CBRS_BORDER_LEFT)
        rect.left += cx;
    if (style & CBRS_BORDER_RIGHT)
        rect.right -= cx;
}
