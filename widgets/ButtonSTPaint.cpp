// CButtonST: painting.
#include "widgets/ButtonST.h"

namespace {

// The ground a bitmap button paints its images on when it has no pressed
// bitmap and for its disabled look.
const COLORREF kImageGround = 0x684C49;

// The brush lives only for this call, so repeated paints do not pile up GDI objects. FillRect
// leaves out the right and bottom edges, so {0, 0, w, h} covers exactly w by h pixels.
void FillColour(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

}  // namespace

// Turns the item state into m_pressed, m_focused and m_disabled first, because the layers below
// read those members as well as their parameters. Then it paints from back to front: ground,
// border, image, caption, focus rectangle.
void CButtonST::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // A temporary wrapper that does not own the DC; it must not be kept beyond this message.
    CDC* dc = CDC::FromHandle(dis->hDC);
    // A check box looks pressed while it is held down and for as long as it is checked. A push
    // button also stays pressed while its drop-down menu is shown.
    if (m_checkBox) {
        m_pressed = (dis->itemState & ODS_SELECTED) != 0 || m_checked != 0;
    } else {
        m_pressed = (dis->itemState & ODS_SELECTED) != 0;
        if (m_menu.m_hMenu && m_menuShown)
            m_pressed = TRUE;
    }
    m_focused = (dis->itemState & ODS_FOCUS) != 0;
    m_disabled = (dis->itemState & ODS_DISABLED) != 0;

    CRect item = dis->rcItem;
    // A see-through button always lays its parent's background first, also
    // under three state bitmaps: the DC still holds the previous state's
    // picture, which the see-through parts would otherwise keep showing.
    if (m_transparent && m_bitmaps[2].handle)
        PaintParentBackground(dc);
    // With a pressed bitmap set, the state bitmaps stand for the whole button, so neither face nor
    // border is drawn. Otherwise the face must come before the border, since PaintBackground may
    // shrink `item`.
    if (!m_bitmaps[2].handle) {
        dc->SetBkMode(TRANSPARENT);
        if (m_transparent)
            PaintParentBackground(dc);
        else
            PaintBackground(dc, &item);
        PaintBorder(dc, &item);
    }

    CString title;
    GetWindowText(title);
    // One caption rectangle passes through the image layer, where LayoutImage cuts off the room
    // the image takes, and then to PaintText, which centres the text in what is left.
    CRect caption = dis->rcItem;
    if (m_icons[0].handle)
        PaintIcon(dc, !title.IsEmpty(), &dis->rcItem, &caption, m_pressed, m_disabled);
    if (m_bitmaps[0].handle) {
        if (!m_bitmaps[2].handle)
            dc->SetBkColor(kImageGround);
        PaintBitmap(dc, !title.IsEmpty(), &dis->rcItem, &caption, m_pressed, m_disabled);
    }
    if (!title.IsEmpty())
        PaintText(dc, title, &dis->rcItem, &caption, m_pressed, m_disabled);

    // `item` may already be one pixel smaller on each side. A focused, non-flat, opaque 75 by 23
    // button has item (1,1,74,22) after its black frame, so the focus rectangle is (4,4,71,19).
    if ((!m_flat || m_drawFlatFocus) && m_focused) {
        CRect focus = item;
        focus.DeflateRect(3, 3);
        dc->DrawFocusRect(focus);
    }
}

// Sets only the left and top of `imageRect` for the image; right and bottom stay those of the
// item. The caption rectangle is narrowed in the same pass, so this has to run before PaintText.
void CButtonST::LayoutImage(BOOL hasTitle, const RECT* itemRect, RECT* captionRect, BOOL pressed, DWORD width,
                            DWORD height, RECT* imageRect)
{
    *imageRect = *itemRect;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int itemWidth = imageRect->right - imageRect->left;
    const int itemHeight = imageRect->bottom - imageRect->top;
    switch (m_align) {
    case ALIGN_HORIZ:
        if (!hasTitle) {
            imageRect->left += (itemWidth - w) / 2;
        } else {
            // For a 100 by 30 item, a 16 by 16 image and a margin of 3, the image starts at (3,7)
            // and the caption runs from x = 19 to 100.
            imageRect->left += m_imageMargin.x;
            captionRect->left += w + m_imageMargin.x;
        }
        imageRect->top += (itemHeight - h) / 2;
        break;
    case ALIGN_VERT:
        imageRect->left += (itemWidth - w) / 2;
        if (hasTitle) {
            imageRect->top = m_imageMargin.y;
            captionRect->top += h;
        } else {
            imageRect->top += (itemHeight - h) / 2;
        }
        break;
    case ALIGN_HORIZ_RIGHT: {
        CRect client;
        GetClientRect(client);
        if (!hasTitle) {
            imageRect->left += (itemWidth - w) / 2;
        } else {
            // The right edge is computed first because it needs the old left. With a caption of 0
            // to 100, a 16 pixel image and a margin of 3, the caption becomes 3 to 81 and the
            // image starts at 81.
            captionRect->right = captionRect->right - captionRect->left - m_imageMargin.x - w;
            captionRect->left = m_imageMargin.x;
            imageRect->left = client.right - m_imageMargin.x - w;
            imageRect->top += (itemHeight - h) / 2;
        }
        break;
    }
    default: break;
    }
    // PaintText moves the caption by the same offset under the same condition, so image and text
    // shift together. A check box does not shift, as its pressed state can last.
    if (pressed && !m_checkBox)
        ::OffsetRect(imageRect, m_pressedOffset.x, m_pressedOffset.y);
}

// Index 0 is the image for mouse-over or pressed, 1 the one for the resting state, 2 the pressed
// bitmap. Without a second image the first serves both states. A check box ignores the mouse and
// goes by `pressed` alone, and it does not use index 2.
int CButtonST::StateImage(bool bitmaps, BOOL pressed) const
{
    const bool overImage = m_checkBox ? pressed != FALSE : (pressed || m_mouseOver);
    int index;
    if (overImage)
        index = 0;
    else
        index = (bitmaps ? m_bitmaps[1].handle != nullptr : m_icons[1].handle != nullptr) ? 1 : 0;
    if (bitmaps && m_bitmaps[2].handle && !m_checkBox && pressed)
        index = 2;
    return index;
}

void CButtonST::PaintIcon(CDC* dc, BOOL hasTitle, const RECT* itemRect, RECT* captionRect, BOOL pressed, BOOL disabled)
{
    const IconRecord& icon = m_icons[StateImage(false, pressed)];
    CRect image;
    LayoutImage(hasTitle, itemRect, captionRect, pressed, icon.width, icon.height, &image);
    ::DrawStateW(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.handle), 0, image.left, image.top,
                 image.Width(), image.Height(), DST_ICON | (disabled ? DSS_DISABLED : 0));
}

void CButtonST::PaintBitmap(CDC* dc, BOOL hasTitle, const RECT* itemRect, RECT* captionRect, BOOL pressed,
                            BOOL disabled)
{
    const BitmapRecord& bitmap = m_bitmaps[StateImage(true, pressed)];
    CRect image;
    LayoutImage(hasTitle, itemRect, captionRect, pressed, bitmap.width, bitmap.height, &image);
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.height);
    const HDC target = dc->m_hDC;

    HDC bitmapDC = ::CreateCompatibleDC(target);
    HDC maskDC = ::CreateCompatibleDC(nullptr);
    // Either DC may have been created without the other, so each is released on its own before
    // giving up.
    if (!bitmapDC || !maskDC) {
        if (bitmapDC)
            ::DeleteDC(bitmapDC);
        if (maskDC)
            ::DeleteDC(maskDC);
        return;
    }
    HGDIOBJ oldBitmap = ::SelectObject(bitmapDC, bitmap.handle);
    HGDIOBJ oldMask = ::SelectObject(maskDC, bitmap.mask);

    // This case comes first, so a disabled button takes it even when it has three state bitmaps.
    // With m_showDisabledBitmap off, a disabled bitmap is drawn like an enabled one.
    if (disabled && m_showDisabledBitmap) {
        // The bitmap on the image ground, without an embossed look.
        HDC workDC = ::CreateCompatibleDC(target);
        HBITMAP work = ::CreateCompatibleBitmap(target, w, h);
        if (workDC && work) {
            HGDIOBJ oldWork = ::SelectObject(workDC, work);
            FillColour(workDC, RECT{0, 0, w, h}, kImageGround);
            // Blitting a monochrome mask to a colour DC turns 1 bits into the background colour
            // and 0 bits into the text colour, black in a new DC. A transparent pixel gives ground
            // AND white, then OR black: the ground stays. An opaque one gives ground AND black,
            // then OR its colour: the colour.
            const COLORREF oldBk = ::SetBkColor(workDC, RGB(255, 255, 255));
            ::BitBlt(workDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
            ::BitBlt(workDC, 0, 0, w, h, bitmapDC, 0, 0, SRCPAINT);
            ::SetBkColor(workDC, oldBk);
            ::SelectObject(workDC, oldWork);
            ::DeleteDC(workDC);
            // The work bitmap had to leave its DC before DrawState could use it, as a bitmap can
            // be selected into only one DC at a time. The null keeps the clean-up below, meant for
            // a half-failed creation, from deleting the DC twice.
            workDC = nullptr;
            ::DrawStateW(target, nullptr, nullptr, reinterpret_cast<LPARAM>(work), 0, image.left, image.top, w, h,
                         DST_BITMAP);
        }
        if (workDC)
            ::DeleteDC(workDC);
        if (work)
            ::DeleteObject(work);
    } else if (m_bitmaps[2].handle) {
        // The state bitmap over what the button area showed, at its top-left
        // corner; transparent pixels keep the area's pixels.
        HDC workDC = ::CreateCompatibleDC(target);
        HBITMAP work = ::CreateCompatibleBitmap(target, w, h);
        if (workDC && work) {
            HGDIOBJ oldWork = ::SelectObject(workDC, work);
            ::BitBlt(workDC, 0, 0, w, h, target, 0, 0, SRCCOPY);
            ::BitBlt(workDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
            ::BitBlt(workDC, 0, 0, w, h, bitmapDC, 0, 0, SRCPAINT);
            ::BitBlt(target, 0, 0, w, h, workDC, 0, 0, SRCCOPY);
            ::SelectObject(workDC, oldWork);
        }
        if (workDC)
            ::DeleteDC(workDC);
        if (work)
            ::DeleteObject(work);
    } else {
        // Without a pressed bitmap the state bitmap lies at the layout's image
        // rectangle over the face that PaintBackground drew: the mask clears
        // the opaque pixels, the bitmap (black where transparent) fills them.
        const COLORREF oldBk = ::SetBkColor(target, RGB(255, 255, 255));
        // Both colours must be set here because the target is the caller's DC. DrawItem left
        // kImageGround as its background colour, and ANDing with that instead of white would
        // darken the transparent pixels.
        const COLORREF oldText = ::SetTextColor(target, RGB(0, 0, 0));
        ::BitBlt(target, image.left, image.top, w, h, maskDC, 0, 0, SRCAND);
        ::BitBlt(target, image.left, image.top, w, h, bitmapDC, 0, 0, SRCPAINT);
        ::SetTextColor(target, oldText);
        ::SetBkColor(target, oldBk);
    }

    ::SelectObject(maskDC, oldMask);
    ::SelectObject(bitmapDC, oldBitmap);
    ::DeleteDC(maskDC);
    ::DeleteDC(bitmapDC);
}

// `rect` is also an output: the black frame of a focused or default button takes one pixel per
// side, and the smaller rectangle is what PaintBorder then receives.
DWORD CButtonST::PaintBackground(CDC* dc, RECT* rect)
{
    if (!m_flat && (m_focused || m_defaultButton)) {
        ::FrameRect(dc->m_hDC, rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::InflateRect(rect, -1, -1);
    }
    COLORREF colour;
    // Mouse-over or pressed wins over focus, and focus over the resting colour. PaintText picks
    // its colours in the same order, so the two must change together.
    if (m_mouseOver || m_pressed)
        colour = m_colors[BTNST_COLOR_BK_IN];
    else if (m_focused)
        colour = m_colors[BTNST_COLOR_BK_FOCUS];
    else
        colour = m_colors[BTNST_COLOR_BK_OUT];
    FillColour(dc->m_hDC, *rect, colour);
    return 0;
}

DWORD CButtonST::PaintBorder(CDC* dc, RECT* rect)
{
    const HDC target = dc->m_hDC;
    // The flat border swaps its two colours between states: shadow at the top left looks sunken
    // when pressed, highlight there looks raised under the mouse. At rest a flat button has no
    // border.
    if (m_pressed) {
        if (m_flat) {
            if (m_drawBorder)
                dc->Draw3dRect(rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        } else {
            HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
            ::FrameRect(target, rect, shadow);
            ::DeleteObject(shadow);
        }
        return 0;
    }
    if (m_flat) {
        if (m_mouseOver && m_drawBorder)
            dc->Draw3dRect(rect, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
        return 0;
    }
    const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    // Polyline does not draw its last point, hence ends such as {R, T}: with R = 75 the line stops
    // at x = 74. Order matters too, because the dark shadow overwrites the bottom-left and
    // top-right corners of the highlight.
    struct Line {
        int colour;
        POINT points[3];
    } lines[4] = {
        {COLOR_BTNHIGHLIGHT, {{L, B - 1}, {L, T}, {R, T}}},
        {COLOR_3DLIGHT, {{L + 1, B - 1}, {L + 1, T + 1}, {R, T + 1}}},
        {COLOR_3DDKSHADOW, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}}},
        {COLOR_BTNSHADOW, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}}},
    };
    // Keeps the DC's own pen from the first round. It is selected back after every line, since a
    // pen must not be deleted while it is still selected.
    HGDIOBJ oldPen = nullptr;
    for (const Line& line : lines) {
        HPEN pen = ::CreatePen(PS_SOLID, 0, ::GetSysColor(line.colour));
        HGDIOBJ previous = ::SelectObject(target, pen);
        if (!oldPen)
            oldPen = previous;
        ::Polyline(target, line.points, 3);
        ::SelectObject(target, oldPen);
        ::DeleteObject(pen);
    }
    return 0;
}

void CButtonST::PaintText(CDC* dc, LPCWSTR text, const RECT*, RECT* captionRect, BOOL, BOOL)
{
    const HDC target = dc->m_hDC;
    if (m_pressed && !m_checkBox)
        ::OffsetRect(captionRect, m_pressedOffset.x, m_pressedOffset.y);
    // DT_CALCRECT replaces the caption rectangle with the size of the text, so the available room
    // is saved first. Room 19 to 100 and a text 40 wide give a shift of (81 - 40) / 2 = 20,
    // placing the text at 39 to 79.
    const RECT room = *captionRect;
    ::DrawTextW(target, text, -1, captionRect, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    ::OffsetRect(captionRect, ((room.right - room.left) - (captionRect->right - captionRect->left)) / 2,
                 ((room.bottom - room.top) - (captionRect->bottom - captionRect->top)) / 2);
    ::SetBkMode(target, TRANSPARENT);
    if (m_disabled) {
        // Engraved: a highlight copy one pixel down and right, then the shadow.
        ::OffsetRect(captionRect, 1, 1);
        ::SetTextColor(target, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        ::DrawTextW(target, text, -1, captionRect, DT_WORDBREAK | DT_CENTER);
        ::OffsetRect(captionRect, -1, -1);
        ::SetTextColor(target, ::GetSysColor(COLOR_BTNSHADOW));
        ::DrawTextW(target, text, -1, captionRect, DT_WORDBREAK | DT_CENTER);
        return;
    }
    int fg, bk;
    if (m_mouseOver || m_pressed) {
        fg = BTNST_COLOR_FG_IN;
        bk = BTNST_COLOR_BK_IN;
    } else if (m_focused) {
        fg = BTNST_COLOR_FG_FOCUS;
        bk = BTNST_COLOR_BK_FOCUS;
    } else {
        fg = BTNST_COLOR_FG_OUT;
        bk = BTNST_COLOR_BK_OUT;
    }
    ::SetTextColor(target, m_colors[fg]);
    ::SetBkColor(target, m_colors[bk]);
    ::DrawTextW(target, text, -1, captionRect, DT_WORDBREAK | DT_CENTER);
}

// Copies the parent's pixels under the button from a cached picture, which is taken on the first
// paint that finds m_backgroundDC empty. Without a parent or its DC, nothing is painted.
void CButtonST::PaintParentBackground(CDC* dc)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    const HWND parentWindow = parent->m_hWnd;
    HDC parentDC = ::GetDC(parentWindow);
    if (!parentDC)
        return;
    CRect client;
    GetClientRect(client);
    // The window rectangle is mapped from screen to parent client coordinates to find the source.
    // A button at (200,150) in a parent whose client area starts at (120,100) copies from (80,50).
    CRect window;
    GetWindowRect(window);
    ::MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&window), 2);
    if (!m_backgroundDC.m_hDC) {
        // Taken once and reused by every paint: a parent whose background
        // changes calls SetTransparentBackground again.
        if (m_backgroundDC.Attach(::CreateCompatibleDC(parentDC))) {
            HBITMAP bitmap = ::CreateCompatibleBitmap(parentDC, client.Width(), client.Height());
            // The members now own the DC and the bitmap, so both outlive this paint; only the
            // parent's DC is released at the end.
            m_backgroundBitmap.Attach(bitmap);
            m_oldBackgroundBitmap = ::SelectObject(m_backgroundDC.m_hDC, bitmap);
            ::BitBlt(m_backgroundDC.m_hDC, 0, 0, client.Width(), client.Height(), parentDC, window.left, window.top,
                     SRCCOPY);
        }
    }
    if (m_backgroundDC.m_hDC)
        ::BitBlt(dc->m_hDC, 0, 0, client.Width(), client.Height(), m_backgroundDC.m_hDC, 0, 0, SRCCOPY);
    ::ReleaseDC(parentWindow, parentDC);
}
