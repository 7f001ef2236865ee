/*
 * Paints the gripper, title, buttons, borders and splitters of dockable control bars in a classic,
 * an Office XP and an Office 2003 look. DrawNonClient drives a bar's painting: it clips out the
 * client area, fills the background, lets LayoutCaption store the gripper and button rectangles in
 * the bar's COXDockbarSkinState, and then calls the drawing methods, which read them back.
 * LayoutCaption must therefore run before these methods. The stored rectangles are in client
 * coordinates, and the drawing code adds ClientOffset to reach the window DC. OXGetDockbarSkin
 * chooses the skin to use.
 */
#include <algorithm>

#include "oxctl/skin/OXDockbarSkin.h"

namespace {

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

// CBRS_ORIENT_HORZ covers bars aligned to the top or bottom. Such a bar has its gripper upright at
// its left end with the title reading upwards; other bars have it lying across the top.
bool IsHorz(CControlBar* bar)
{
    return (bar->GetBarStyle() & CBRS_ORIENT_HORZ) != 0;
}

// A floating bar gets no gripper, whatever its options say.
bool ShowsGripper(CControlBar* bar, COXDockbarSkinState* state)
{
    return !(state->m_dwOptions & BarOptNoGripper) && !bar->IsFloating();
}

// LineTo leaves out the end point, so a line from r.top to r.bottom stays inside the rectangle.
// The old pen is selected back before the local one is destroyed.
void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
}

// A font like `font` turned to read upwards.
void MakeRotated(CFont* font, CFont& rotated)
{
    LOGFONTW lf{};
    font->GetLogFont(&lf);
    // Angles are in tenths of a degree, so 900 is a quarter turn counterclockwise.
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    rotated.CreateFontIndirect(&lf);
}

}  // namespace

// Finds the state by a cast across from the window to COXDockbarSkinState. A window without one
// gets a single static object, so callers need no null test, but whatever they write there is
// shared by all such windows and belongs to none of them.
COXDockbarSkinState* COXDockbarSkin::StateOf(CWnd* bar)
{
    static COXDockbarSkinState none;
    COXDockbarSkinState* state = dynamic_cast<COXDockbarSkinState*>(bar);
    return state != nullptr ? state : &none;
}

// Distance from the window's top left corner to that of its client area. With the window at x 100
// on the screen and the client area at x 105, the result is 5; adding it turns client coordinates
// into window DC coordinates.
CPoint COXDockbarSkin::ClientOffset(CWnd* bar)
{
    CRect window;
    bar->GetWindowRect(window);
    CPoint origin(0, 0);
    bar->ClientToScreen(&origin);
    return CPoint(origin.x - window.left, origin.y - window.top);
}

void COXDockbarSkin::CalcClientRect(BOOL, CRect& rect, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    // This margin of 5 must match the one in LayoutCaption, or the gripper would not lie in the
    // space reserved here.
    rect.DeflateRect(5, 5);
    if (!ShowsGripper(bar, state))
        return;
    // The strip for the gripper is taken from the left or the top. The minimum stops the edge at
    // the opposite side, so a bar smaller than the strip ends up with an empty client area and not
    // an inverted one.
    if (IsHorz(bar))
        rect.left = std::min<int>(rect.left + StripWidth(), rect.right);
    else
        rect.top = std::min<int>(rect.top + StripWidth(), rect.bottom);
    // The size has changed, so the stored rectangles are out of date until LayoutCaption runs and
    // clears the flag.
    state->m_bCaptionLayoutPending = TRUE;
}

void COXDockbarSkin::LayoutCaption(CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    CRect g;
    bar->GetWindowRect(g);
    // The frame lies outside the client area, so the left and top of this rectangle are normally
    // negative.
    bar->ScreenToClient(g);
    g.DeflateRect(5, 5);
    state->m_rectGripper = g;
    if (ShowsGripper(bar, state)) {
        const int gap = *GetButtonGap();
        // A reference, so each button placed below also shortens the stored gripper, which in the
        // end covers only what the buttons leave free.
        CRect& grip = state->m_rectGripper;
        if (IsHorz(bar)) {
            grip.right = grip.left + 11;
            if (!(state->m_dwOptions & BarOptNoCloseButton)) {
                // Buttons are 11 pixels square and stack downwards from the top. With the strip
                // starting at 0 and a gap of 3, close takes 0 to 11, expand 14 to 25, and the
                // gripper begins at 28. Without a close button, expand moves up into its place.
                state->m_rectCloseButton.SetRect(grip.left, grip.top, grip.right, grip.top + 11);
                grip.top += 11 + gap;
            }
            if (!(state->m_dwOptions & BarOptNoExpandButton)) {
                state->m_rectExpandButton.SetRect(grip.left, grip.top, grip.right, grip.top + 11);
                grip.top += 11 + gap;
            }
        } else {
            grip.bottom = grip.top + 11;
            if (!(state->m_dwOptions & BarOptNoCloseButton)) {
                // Here the buttons are taken from the right end. With the strip ending at 100 and
                // a gap of 3, close takes 89 to 100, expand 75 to 86, and the gripper ends at 72.
                state->m_rectCloseButton.SetRect(grip.right - 11, grip.top, grip.right, grip.bottom);
                grip.right -= 11 + gap;
            }
            if (!(state->m_dwOptions & BarOptNoExpandButton)) {
                state->m_rectExpandButton.SetRect(grip.right - 11, grip.top, grip.right, grip.bottom);
                grip.right -= 11 + gap;
            }
        }
    }
    state->m_bCaptionLayoutPending = FALSE;
}

void COXDockbarSkin::DrawNonClient(CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    CWindowDC dc(bar);
    CRect window;
    bar->GetWindowRect(window);
    const CPoint offset = ClientOffset(bar);
    CRect client;
    bar->GetClientRect(client);
    client.OffsetRect(offset);
    // A window DC has its origin at the window's corner, so both rectangles are moved there from
    // screen and client coordinates.
    window.OffsetRect(-window.left, -window.top);
    // Keeps the background fill off the client area, which would otherwise be wiped at each frame
    // repaint.
    dc.ExcludeClipRect(client);
    DrawNonClientBackground(&dc, window, bar);
    // The rectangles are computed anew at every paint, so the drawing calls below see the present
    // size and options.
    LayoutCaption(bar);
    if (!(state->m_dwOptions & BarOptNoGripper))
        DrawGripper(&dc, bar);
    if (!(state->m_dwOptions & BarOptNoCloseButton))
        DrawCloseButton(&dc, bar);
    if (!(state->m_dwOptions & BarOptNoExpandButton))
        DrawExpandButton(&dc, bar);
    if (state->m_bClientFrame) {
        CRect frame = client;
        // One pixel outwards puts the frame just outside the excluded client area; on the client
        // edge itself it would be clipped away.
        frame.InflateRect(1, 1);
        CBrush brush(GetClientFrameColor());
        dc.FrameRect(frame, &brush);
    }
}

// Draws the window text along the strip and returns the rectangle it takes up, so that the caller
// can start the gripper lines beyond it. An empty title gives an empty rectangle. The strip g
// centres the text across its thickness, while t0 limits its length.
CRect COXDockbarSkin::DrawTitle(CDC* dc, CControlBar* bar, const CRect& g, CRect t0, CFont* font, COLORREF colour,
                                BOOL transparent)
{
    CString title;
    bar->GetWindowText(title);
    if (title.IsEmpty())
        return CRect(0, 0, 0, 0);
    const COLORREF oldColour = dc->SetTextColor(colour);
    const int oldMode = transparent ? dc->SetBkMode(TRANSPARENT) : 0;
    CRect text;
    if (!IsHorz(bar)) {
        CFont* oldFont = dc->SelectObject(font);
        CRect measure = t0;
        dc->DrawText(title, measure, DT_CALCRECT | DT_SINGLELINE);
        const int length = std::min<int>(measure.Width(), t0.Width());
        const int h = measure.Height();
        const int k = g.Height() - h;
        // Centres the text and rounds an odd remainder up: in a strip 16 high, text 13 high leaves
        // k = 3 and starts 1 + 1 = 2 pixels down.
        const int top = g.top + k / 2 + k % 2;
        text.SetRect(t0.left, top, t0.left + length, top + h);
        dc->DrawText(title, text, DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS);
        dc->SelectObject(oldFont);
    } else {
        CFont rotated;
        MakeRotated(font, rotated);
        CFont* oldFont = dc->SelectObject(&rotated);
        // Sides are swapped because text is measured as if it were horizontal, even with a turned
        // font. The measured width is thus the length along the strip and the height the thickness
        // across it.
        CRect measure(t0.top, t0.left, t0.bottom, t0.right);
        dc->DrawText(title, measure, DT_CALCRECT | DT_SINGLELINE);
        const int length = std::min<int>(measure.Width(), t0.Height());
        const int h = measure.Height();
        const int k = g.Width() - h;
        const int left = g.left + k / 2 + k % 2;
        text.SetRect(left, g.bottom - 6 - length, left + h, g.bottom - 6);
        // DrawText places the text by its unturned box, one text height above the bottom, and the
        // font then turns it upwards about that point. Adding h cancels that shift: with
        // text.bottom at 100 and h = 14, the box ends at 114 and the text starts at 100. The added
        // length gives the unturned text enough width.
        CRect draw(text.left, text.top, text.right + length, text.bottom + h);
        dc->DrawText(title, draw, DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS);
        dc->SelectObject(oldFont);
    }
    if (transparent)
        dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    return text;
}

// ---------------------------------------------------------------------------
// Classic

COXDockbarSkinClassic::COXDockbarSkinClassic()
{
    // Point sizes are in tenths, so these are 10 and 8 points.
    m_fontTitle.CreatePointFont(100, L"Arial");
    m_fontCaption.CreatePointFont(80, L"Arial");
}

void COXDockbarSkinClassic::DrawGripper(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if (!ShowsGripper(bar, state))
        return;
    // Works on a copy, so the shift and the deflation do not reach the stored rectangle.
    CRect g = state->m_rectGripper;
    g.OffsetRect(ClientOffset(bar));
    const bool caption = (state->m_dwOptions & BarOptCaption) != 0;
    if (caption)
        FillColour(dc, g, ::GetSysColor(state->m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    else
        g.DeflateRect(2, 2);
    const bool horz = IsHorz(bar);
    CRect text(0, 0, 0, 0);
    CString title;
    bar->GetWindowText(title);
    if (!(state->m_dwOptions & BarOptNoTitle) && !title.IsEmpty()) {
        // Six pixels are kept free where the title begins: at the bottom for upward text, at the
        // left otherwise.
        CRect t0 = g;
        if (horz)
            t0.bottom -= 6;
        else
            t0.left += 6;
        COLORREF colour;
        if (caption)
            colour = ::GetSysColor(state->m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
        else
            colour = ::GetSysColor(state->m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        // In caption mode the text is drawn transparently, so the caption fill shows behind the
        // letters.
        text = DrawTitle(dc, bar, g, t0, caption ? &m_fontCaption : &m_fontTitle, colour, caption);
    }
    if (caption)
        return;
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (!horz) {
        // The lines begin 3 pixels after the title, or at the edge when there is none. A rest
        // shorter than 6 pixels stays empty.
        const int start = text.IsRectEmpty() ? g.left : text.right + 3;
        if (g.right - start >= 6) {
            // Two raised bars, each 3 pixels thick with a 1-pixel gap: from a top of 10 they cover
            // 10 to 13 and 14 to 17.
            CRect first(start, g.top, g.right, g.top + 3);
            dc->Draw3dRect(first, light, shadow);
            first.OffsetRect(0, 4);
            dc->Draw3dRect(first, light, shadow);
        }
    } else {
        // The title sits at the lower end here, so the bars run from the top down to 3 pixels
        // above it.
        const int end = text.IsRectEmpty() ? g.bottom : text.top - 3;
        if (end - g.top >= 6) {
            CRect first(g.left, g.top, g.left + 3, end);
            dc->Draw3dRect(first, light, shadow);
            first.OffsetRect(4, 0);
            dc->Draw3dRect(first, light, shadow);
        }
    }
}

// Draws the button into a bitmap first and copies it over in one step, so no half-drawn button
// appears on the screen. An empty rectangle draws nothing and creates no bitmap.
void COXDockbarSkinClassic::DrawFrameButton(CDC* dc, CControlBar* bar, CRect rect, UINT state)
{
    rect.OffsetRect(ClientOffset(bar));
    if (rect.IsRectEmpty())
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, rect.Width(), rect.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    CRect local(0, 0, rect.Width(), rect.Height());
    memory.DrawFrameControl(local, DFC_CAPTION, state);
    dc->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is declared after the DC and so destroyed before it; it must be deselected by
    // then.
    memory.SelectObject(old);
}

void COXDockbarSkinClassic::DrawCloseButton(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if ((state->m_dwOptions & BarOptNoCloseButton) || bar->IsFloating())
        return;
    // In m_nPressedButton the value -3 stands for the close button and -2 for the expand button.
    DrawFrameButton(dc, bar, state->m_rectCloseButton,
                    DFCS_CAPTIONCLOSE | (state->m_nPressedButton == -3 ? DFCS_PUSHED : 0));
}

void COXDockbarSkinClassic::DrawExpandButton(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if ((state->m_dwOptions & BarOptNoExpandButton) || bar->IsFloating())
        return;
    // An expanded bar offers the minimise glyph and a normal one the maximise glyph. The glyph is
    // drawn inactive when the bar cannot expand.
    UINT glyph = state->m_bExpanded ? DFCS_CAPTIONMIN : DFCS_CAPTIONMAX;
    if (state->m_nPressedButton == -2)
        glyph |= DFCS_PUSHED;
    if (!state->CanExpand())
        glyph |= DFCS_INACTIVE;
    DrawFrameButton(dc, bar, state->m_rectExpandButton, glyph);
}

void COXDockbarSkinClassic::DrawNonClientBackground(CDC* dc, CRect rect, CControlBar* bar)
{
    // DrawBorders shrinks the rectangle it is given, so it gets a copy and the fill keeps the full
    // one.
    CRect copy = rect;
    bar->DrawBorders(dc, copy);
    dc->FillSolidRect(rect, ::GetSysColor(COLOR_BTNFACE));
}

void COXDockbarSkinClassic::DrawSplitter(CDC* dc, const OXSplitterRecord* splitter, CWnd*)
{
    const CRect& r = splitter->rect;
    // Orientation 1 is an upright splitter and 2 a level one; other values draw nothing. For a
    // splitter from 100 to 106 the lines fall at 101 and 102 on the light side and at 104 and 105
    // on the dark side.
    if (splitter->orientation == 1) {
        Line(dc, r.left + 1, r.top, r.left + 1, r.bottom, ::GetSysColor(COLOR_BTNFACE));
        Line(dc, r.left + 2, r.top, r.left + 2, r.bottom, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, ::GetSysColor(COLOR_WINDOWFRAME));
        Line(dc, r.right - 2, r.top, r.right - 2, r.bottom, ::GetSysColor(COLOR_BTNSHADOW));
    } else if (splitter->orientation == 2) {
        Line(dc, r.left, r.top + 1, r.right, r.top + 1, ::GetSysColor(COLOR_BTNFACE));
        Line(dc, r.left, r.top + 2, r.right, r.top + 2, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, ::GetSysColor(COLOR_WINDOWFRAME));
        Line(dc, r.left, r.bottom - 2, r.right, r.bottom - 2, ::GetSysColor(COLOR_BTNSHADOW));
    }
}

void COXDockbarSkinClassic::DrawDockBarNonClient(CWnd* dockBar)
{
    // Default hands on the message now being handled, so this call belongs inside the dock bar's
    // own message handler.
    dockBar->Default();
}

void COXDockbarSkinClassic::DrawDockBarBackground(CDC* dc, CWnd* window)
{
    CRect client;
    window->GetClientRect(client);
    FillColour(dc, client, ::GetSysColor(COLOR_BTNFACE));
}

// ---------------------------------------------------------------------------
// Office XP

COXDockbarSkinXP::COXDockbarSkinXP(COXSkinXP* skin) : m_pSkin(skin)
{
    m_fontTitle.CreatePointFont(85, L"Tahoma BOLD");
}

void COXDockbarSkinXP::DrawGripper(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if (!ShowsGripper(bar, state))
        return;
    const bool caption = (state->m_dwOptions & BarOptCaption) != 0;
    const bool horz = IsHorz(bar);
    CRect g = state->m_rectGripper;
    if (caption) {
        // LayoutCaption cut the buttons out of the gripper; joining them again lets the caption
        // colour run beneath them. The buttons are drawn afterwards, on top.
        g.UnionRect(g, state->m_rectCloseButton);
        g.UnionRect(g, state->m_rectExpandButton);
    }
    g.InflateRect(3, 3);
    g.OffsetRect(ClientOffset(bar));
    if (caption)
        FillColour(dc, CRect(g.left + (horz ? 2 : 1), g.top + 2, g.right - 1, g.bottom - 1),
                   ::GetSysColor(COLOR_INACTIVECAPTION));
    else if (horz)
        g.DeflateRect(2, 0);
    else
        g.DeflateRect(4, 2);
    CRect text(0, 0, 0, 0);
    CString title;
    bar->GetWindowText(title);
    if (!(state->m_dwOptions & BarOptNoTitle) && !title.IsEmpty()) {
        CRect t0 = g;
        if (caption) {
            if (horz)
                t0.bottom -= 4;
            else
                t0.left += 4;
        }
        text = DrawTitle(dc, bar, g, t0, &m_fontTitle, ::GetSysColor(caption ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT),
                         caption);
    }
    if (caption)
        return;
    CPen pen(PS_SOLID, 1, m_pSkin->GetGripperColor());
    CPen* old = dc->SelectObject(&pen);
    if (!horz) {
        const int start = text.IsRectEmpty() ? g.left : text.right + 3;
        if (g.right - start >= 6) {
            g.top += 3;
            g.right -= 1;
            // Four lines at offsets 0, 2, 4 and 6, with a free pixel between neighbours.
            for (int d = 0; d <= 6; d += 2) {
                dc->MoveTo(start, g.top + d);
                dc->LineTo(g.right, g.top + d);
            }
        }
    } else {
        int end = text.IsRectEmpty() ? g.bottom : text.top - 3;
        if (end - g.top >= 6) {
            g.left += 3;
            end -= 1;
            for (int d = 0; d <= 6; d += 2) {
                dc->MoveTo(g.left + d, g.top);
                dc->LineTo(g.left + d, end);
            }
        }
    }
    dc->SelectObject(old);
}

void COXDockbarSkinXP::DrawCaptionButton(CDC* dc, CControlBar* bar, CRect rect, UINT glyph, BOOL inactive)
{
    COXDockbarSkinState* state = StateOf(bar);
    rect.OffsetRect(ClientOffset(bar));
    // Grows the 11-pixel button by 1 at the left and top and by 2 at the right and bottom, to 14
    // by 14.
    rect.SetRect(rect.left - 1, rect.top - 1, rect.right + 2, rect.bottom + 2);
    const bool caption = (state->m_dwOptions & BarOptCaption) != 0;
    m_pSkin->DrawCaptionButton(dc, rect, glyph, inactive, caption ? TRUE : FALSE,
                               ::GetSysColor(caption ? COLOR_INACTIVECAPTION : COLOR_BTNFACE), bar);
}

void COXDockbarSkinXP::DrawCloseButton(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if ((state->m_dwOptions & BarOptNoCloseButton) || bar->IsFloating())
        return;
    DrawCaptionButton(dc, bar, state->m_rectCloseButton, DFCS_CAPTIONCLOSE, FALSE);
}

void COXDockbarSkinXP::DrawExpandButton(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if ((state->m_dwOptions & BarOptNoExpandButton) || bar->IsFloating())
        return;
    DrawCaptionButton(dc, bar, state->m_rectExpandButton, state->m_bExpanded ? DFCS_CAPTIONMIN : DFCS_CAPTIONMAX,
                      !state->CanExpand());
}

void COXDockbarSkinXP::DrawNonClientBackground(CDC* dc, CRect rect, CControlBar*)
{
    dc->FillSolidRect(rect, ::GetSysColor(COLOR_BTNFACE));
}

void COXDockbarSkinXP::DrawSplitter(CDC* dc, const OXSplitterRecord* splitter, CWnd*)
{
    CRect r = splitter->rect;
    // Splitter records can span the whole virtual length of a row.
    if (r.bottom > 8000)
        r.bottom = 8000;
    FillColour(dc, r, SplitterFill());
    if (splitter->orientation == 1) {
        // A single line runs through the middle: a splitter from 100 to 105 has it at 102. Unlike
        // in the classic skin, any orientation other than 1 is drawn as level.
        const int x = (r.left + r.right) / 2;
        Line(dc, x, r.top, x, r.bottom, SplitterLine());
    } else {
        const int y = (r.top + r.bottom) / 2;
        Line(dc, r.left, y, r.right, y, SplitterLine());
    }
}

void COXDockbarSkinXP::DrawDockBarNonClient(CWnd* dockBar)
{
    CWindowDC dc(dockBar);
    CRect window;
    dockBar->GetWindowRect(window);
    const CPoint offset = ClientOffset(dockBar);
    CRect client;
    dockBar->GetClientRect(client);
    client.OffsetRect(offset);
    window.OffsetRect(-window.left, -window.top);
    // Only the border of the dock bar is filled here; its client area belongs to
    // DrawDockBarBackground.
    dc.ExcludeClipRect(client);
    FillColour(&dc, window, m_pSkin->GetFaceColor());
}

void COXDockbarSkinXP::DrawDockBarBackground(CDC* dc, CWnd* window)
{
    CRect client;
    window->GetClientRect(client);
    FillColour(dc, client, ::GetSysColor(COLOR_BTNFACE));
}

// ---------------------------------------------------------------------------
// Office 2003

void COXDockbarSkin2003::LayoutCaption(CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    CRect g;
    bar->GetWindowRect(g);
    bar->ScreenToClient(g);
    // Unlike the base layout, the buttons lie on the gripper and do not shorten it, so the
    // gradient runs behind them. A bar that shows no gripper keeps its former rectangles, but
    // DrawGripper leaves early for it.
    if (ShowsGripper(bar, state)) {
        const bool close = !(state->m_dwOptions & BarOptNoCloseButton);
        const bool expand = !(state->m_dwOptions & BarOptNoExpandButton);
        if (IsHorz(bar)) {
            g.DeflateRect(0, 2);
            g.right = g.left + 24;
            // An 11-pixel square in the 24-pixel strip, with 7 pixels before it and 6 after.
            const CRect square(g.left + 7, g.top + 7, g.left + 18, g.top + 18);
            if (close)
                state->m_rectCloseButton = square;
            if (expand) {
                // Expand sits 14 pixels further along, the square plus 3, or takes the first place
                // when there is no close button.
                CRect e = square;
                if (close)
                    e.OffsetRect(0, square.Height() + 3);
                state->m_rectExpandButton = e;
            }
        } else {
            g.DeflateRect(2, 0);
            g.bottom = g.top + 24;
            const CRect square(g.right - 24 + 7, g.top + 7, g.right - 6, g.top + 18);
            if (close)
                state->m_rectCloseButton = square;
            if (expand) {
                CRect e = square;
                if (close)
                    e.OffsetRect(-(square.Width() + 3), 0);
                state->m_rectExpandButton = e;
            }
        }
        state->m_rectGripper = g;
    }
    state->m_bCaptionLayoutPending = FALSE;
}

void COXDockbarSkin2003::DrawGripper(CDC* dc, CControlBar* bar)
{
    COXDockbarSkinState* state = StateOf(bar);
    if (!ShowsGripper(bar, state))
        return;
    const CPoint offset = ClientOffset(bar);
    CRect g = state->m_rectGripper;
    g.OffsetRect(offset);
    // The high bit of GetVersion is set on the Windows 9x line, where the gradient is drawn line
    // by line.
    const bool old9x = (::GetVersion() & 0x80000000) != 0;
    CRect inDock;
    bar->GetWindowRect(inDock);
    // Gives the bar's place within its dock bar. A position above 0 means it does not start at the
    // dock's edge, and it then gets a 2-pixel strip in the face colour to set it apart.
    if (CWnd* dock = bar->GetParent())
        dock->ScreenToClient(inDock);
    CString title;
    bar->GetWindowText(title);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    // Picks the button nearest the title: expand when present, as it lies beyond close. An empty
    // rectangle leaves the title unshortened.
    CRect button = !(state->m_dwOptions & BarOptNoExpandButton)  ? state->m_rectExpandButton
                   : !(state->m_dwOptions & BarOptNoCloseButton) ? state->m_rectCloseButton
                                                                 : CRect(0, 0, 0, 0);
    if (IsHorz(bar)) {
        if (old9x)
            COXSkin2003::DrawGradientByLines(dc, g, m_pSkin2003->GetGripperLightColor(),
                                             m_pSkin2003->GetGripperDarkColor(), FALSE);
        else
            m_pSkin2003->DrawGradient(dc, g, m_pSkin2003->GetGripperLightColor(), m_pSkin2003->GetGripperDarkColor(),
                                      FALSE);
        if (inDock.left > 0)
            FillColour(dc, CRect(g.left, g.top, g.left + 2, g.bottom), m_pSkin2003->GetFaceColor());
        CRect dots = g;
        dots.DeflateRect(5, 5);
        dots.top = dots.bottom - 2;
        m_pSkin2003->DrawGripperDots(dc, dots, FALSE);
        CFont rotated;
        MakeRotated(&m_fontTitle, rotated);
        CFont* oldFont = dc->SelectObject(&rotated);
        // The turned text is measured as horizontal, so the strip's height serves as the right
        // side: a strip 100 high allows 94 pixels of text before the ellipsis.
        CRect text(6, 0, g.Height(), g.bottom + 2);
        if (!button.IsRectEmpty()) {
            button.OffsetRect(offset);
            text.top = button.bottom + 1;
        }
        dc->DrawText(title, text, DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS);
        dc->SelectObject(oldFont);
    } else {
        if (old9x)
            COXSkin2003::DrawGradientByLines(dc, g, m_pSkin2003->GetGripperLightColor(),
                                             m_pSkin2003->GetGripperDarkColor(), TRUE);
        else
            m_pSkin2003->DrawGradient(dc, g, m_pSkin2003->GetGripperLightColor(), m_pSkin2003->GetGripperDarkColor(),
                                      TRUE);
        if (inDock.top > 0)
            FillColour(dc, CRect(g.left, g.top, g.right, g.top + 2), m_pSkin2003->GetFaceColor());
        CRect dots = g;
        dots.DeflateRect(3, 6);
        dots.right = dots.left + 2;
        m_pSkin2003->DrawGripperDots(dc, dots, TRUE);
        CFont* oldFont = dc->SelectObject(&m_fontTitle);
        CRect text = g;
        // Moves the title past the dots, which take up 3 to 5 pixels from the left edge.
        text.OffsetRect(13, 2);
        if (!button.IsRectEmpty()) {
            button.OffsetRect(offset);
            text.right = button.left - 1;
        }
        dc->DrawText(title, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        dc->SelectObject(oldFont);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

void COXDockbarSkin2003::DrawCaptionButton(CDC* dc, CControlBar* bar, CRect rect, UINT glyph, BOOL inactive)
{
    rect.OffsetRect(ClientOffset(bar));
    rect.SetRect(rect.left - 1, rect.top - 1, rect.right + 2, rect.bottom + 2);
    // The caption argument is always FALSE and the button colour the plain face colour, even for a
    // bar with BarOptCaption.
    m_pSkin2003->DrawCaptionButton(dc, rect, glyph, inactive, FALSE, ::GetSysColor(COLOR_BTNFACE), bar);
}

void COXDockbarSkin2003::DrawNonClientBackground(CDC* dc, CRect rect, CControlBar*)
{
    dc->FillSolidRect(rect, m_pSkin2003->GetFaceColor());
}

void COXDockbarSkin2003::DrawDockBarNonClient(CWnd* dockBar)
{
    CWindowDC dc(dockBar);
    CRect window;
    dockBar->GetWindowRect(window);
    const CPoint offset = ClientOffset(dockBar);
    CRect client;
    dockBar->GetClientRect(client);
    client.OffsetRect(offset);
    dc.ExcludeClipRect(client);
    CWnd* frame = dockBar->GetParent();
    CRect f = window;
    if (frame != nullptr)
        frame->GetWindowRect(f);
    // The gradient spans at least the screen width, so its colours stay put while a smaller frame
    // is resized.
    const int span = std::max<int>(::GetSystemMetrics(SM_CXSCREEN), f.Width());
    // The gradient starts at the frame's left edge and not at the dock bar's. With the frame at
    // 100 and the dock bar at 104 it begins at -4, so dock bars at different places show matching
    // colours.
    const int left = f.left - window.left;
    CRect x(left, 0, left + span, window.Height());
    bool holdsSizable = false;
    for (HWND child = ::GetWindow(dockBar->GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if (dynamic_cast<COXDockbarSkinState*>(CWnd::FromHandlePermanent(child)) != nullptr)
            holdsSizable = true;
    // One child with a skin state is enough for a flat fill, in the same face colour that
    // DrawNonClientBackground gives the bars.
    if (holdsSizable)
        FillColour(&dc, x, m_pSkin2003->GetFaceColor());
    else
        m_pSkin2003->DrawDockGradient(&dc, x);
}

void COXDockbarSkin2003::DrawDockBarBackground(CDC* dc, CWnd* window)
{
    CRect c;
    window->GetClientRect(c);
    // As for the border, the width is at least that of the screen, so resizing a smaller window
    // does not shift the colours.
    const int w = std::max<int>(::GetSystemMetrics(SM_CXSCREEN), c.Width());
    m_pSkin2003->DrawDockGradient(dc, CRect(c.left, c.top, c.left + w, c.bottom));
}

// The current skin comes first, even if a classic skin was made earlier. Without one, a classic
// skin is created on the first call and kept in the caller's pointer for later calls; nothing here
// deletes it.
COXDockbarSkin* OXGetDockbarSkin(COXDockbarSkin*& own)
{
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetDockbarSkin();
    if (own == nullptr)
        own = new COXDockbarSkinClassic;
    return own;
}
