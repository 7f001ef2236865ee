// BCMenu: measuring and drawing of its owner-drawn items.
#include "widgets/BCMenu.h"

#include <algorithm>
#include <cstddef>

namespace {

// Sizes and paints owner-drawn menu items from the BCMenuData record whose address travels in
// itemData. MeasureItem computes the size, and DrawItem then hands the item to the XP or the
// classic painter, which must keep to the same text offsets. Both painters work from back to
// front: ground, then the image found by ImageOf or a check mark, then the text. Disabled images
// are first rendered to a bitmap and then embossed. The XP painter may go through a BCMenuMemDC,
// which copies its picture to the menu when it is destroyed.
void Fill(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// FrameRect paints a border one unit wide just inside the rectangle and leaves the interior alone,
// so callers fill first and frame afterwards.
void Frame(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

// One-pixel 3-D frame: top and left in one colour, right and bottom in the other.
void Frame3d(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The first two strips stop one pixel short, so the top-right and bottom-left corners take the
    // second colour. For {0, 0, 20, 19} the top strip covers x 0 to 18, while the right strip
    // covers x 19 over the full height.
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

// Half-up rounding of n / 2, never below 0.
int HalfUp(int n)
{
    // Used to centre an image: 7 spare pixels give an offset of 4, and 4 give 2. An image larger
    // than its space gives a negative n, and the offset 0 keeps it from starting outside the item.
    return n <= 0 ? 0 : (n + 1) / 2;
}

// For a menu item hwndItem holds the menu handle, not a window. The radio look is recognised by a
// checked bitmap set on the item, looked up by command id; if the query fails the item gets the
// ordinary check mark.
bool HasRadioMark(const DRAWITEMSTRUCT* dis)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_CHECKMARKS;
    return GetMenuItemInfoW(reinterpret_cast<HMENU>(dis->hwndItem), dis->itemID, FALSE, &info) &&
           info.hbmpChecked != nullptr;
}

// Draws the text of an item: the part before the first tab on the left, the
// part after the last tab right-aligned in `rect` narrowed by `rightMargin`.
void DrawItemText(HDC dc, const RECT& rect, const CString& text, int rightMargin)
{
    // "Open\tCtrl+O" draws "Open" on the left and "Ctrl+O" on the right. Without a tab both
    // searches give -1, so the whole text goes left and the right part is skipped. With two tabs,
    // the piece between them is not drawn.
    const int first = text.Find(L'\t');
    const int last = text.ReverseFind(L'\t');
    const CString left = first >= 0 ? text.Left(first) : text;
    RECT r = rect;
    // DT_VCENTER works only together with DT_SINGLELINE. As DT_NOPREFIX is absent, an ampersand
    // marks the mnemonic letter instead of being printed.
    DrawTextW(dc, left, left.GetLength(), &r, DT_SINGLELINE | DT_VCENTER);
    if (last >= 0) {
        const CString right = text.Mid(last + 1);
        RECT rr = rect;
        rr.right -= rightMargin;
        DrawTextW(dc, right, right.GetLength(), &rr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The off-screen DC

BCMenuMemDC::BCMenuMemDC(CDC* target, const RECT* rect) : m_target(target)
{
    if (rect)
        m_rect = *rect;
    if (!target)
        return;
    // When printing, the object just borrows the target's handles and drawing goes straight
    // through. m_isMemDC stays FALSE, which tells the destructor to copy nothing and to let go of
    // the handles.
    if (target->IsPrinting()) {
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
        m_bPrinting = TRUE;
        return;
    }
    const int cx = m_rect.right - m_rect.left, cy = m_rect.bottom - m_rect.top;
    // On failure m_hDC stays null. DrawItemXP tests for that and draws on the target directly.
    if (!CreateCompatibleDC(target))
        return;
    m_isMemDC = TRUE;
    // The bitmap is made compatible with the target, not with the new DC, because a fresh memory
    // DC holds a monochrome bitmap and would yield another one. The size is raised to at least 1
    // by 1 for an empty rectangle.
    if (m_bitmap.CreateCompatibleBitmap(target, std::max(cx, 1), std::max(cy, 1)))
        m_oldBitmapHandle = ::SelectObject(m_hDC, m_bitmap.m_hObject);
    // Shifts the origin so that callers keep the target's coordinates: with a rectangle starting
    // at (100, 40), drawing at (100, 40) lands on pixel (0, 0) of the bitmap.
    SetWindowOrg(m_rect.left, m_rect.top);
}

BCMenuMemDC::~BCMenuMemDC()
{
    if (m_isMemDC) {
        // The copy has to come before the bitmap is deselected. The source position is
        // m_rect.left, m_rect.top because the shifted origin is still in force.
        if (m_target)
            ::BitBlt(m_target->m_hDC, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                     m_hDC, m_rect.left, m_rect.top, SRCCOPY);
        // m_bitmap is destroyed right after this body, and GDI does not delete a bitmap that is
        // still selected into a DC.
        if (m_oldBitmapHandle)
            ::SelectObject(m_hDC, m_oldBitmapHandle);
    } else {
        // The handles belong to the target.
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Glyphs

void BCMenu::DrawCheckMark(CDC* dc, int x, int y, COLORREF colour)
{
    if (!dc)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc->m_hDC, pen);
    // Top row of each of the seven columns. LineTo leaves out its end point, so each column is
    // three pixels high: column 0 covers rows 2 to 4, column 2 is the lowest with rows 4 to 6, and
    // column 6 covers rows 0 to 2. The mark is thus 7 by 7.
    static const int starts[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i) {
        ::MoveToEx(dc->m_hDC, x + i, y + starts[i], nullptr);
        ::LineTo(dc->m_hDC, x + i, y + starts[i] + 3);
    }
    ::SelectObject(dc->m_hDC, old);
    DeleteObject(pen);
}

void BCMenu::DrawRadioDot(CDC* dc, int x, int y, COLORREF colour)
{
    if (!dc)
        return;
    // Pen and brush share one colour, so the outline and the inside of the ellipse merge into a
    // solid dot.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = ::SelectObject(dc->m_hDC, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc->m_hDC, brush);
    ::Ellipse(dc->m_hDC, x, y, x + 6, y + 6);
    ::SelectObject(dc->m_hDC, oldPen);
    ::SelectObject(dc->m_hDC, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void BCMenu::DrawClassicCheck(CDC* dc, RECT rect, BOOL selected, BOOL radio)
{
    if (!dc)
        return;
    // The same choice of face colour as the background in DrawItemClassic, so the box of a
    // selected item blends with the image column. An unselected one is tinted to stand out.
    COLORREF face = GetSysColor(IsThemedXP() ? COLOR_BTNFACE : COLOR_MENU);
    if (!selected)
        face = LightenColor(face, 0.6);
    Fill(dc->m_hDC, rect, face);
    // Shell types 0 and 1 get a flat box. By the table in the header, 1 also stands for later
    // Windows versions.
    if (g_shellType > 1)
        ::DrawEdge(dc->m_hDC, &rect, BDR_SUNKENOUTER, BF_RECT);
    // With the default 16 by 15 box, the 7 by 7 check mark at offset 4, 4 leaves four rows free
    // above and four below.
    if (radio)
        DrawRadioDot(dc, rect.left + 5, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
    else
        DrawCheckMark(dc, rect.left + 4, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
}

void BCMenu::DrawXPCheck(CDC* dc, RECT rect, BOOL radio, COLORREF highlight)
{
    if (!dc)
        return;
    // The fill covers the whole rectangle, border included, so the frame has to follow it.
    Fill(dc->m_hDC, rect, LightenColor(highlight, 0.85));
    Frame(dc->m_hDC, rect, highlight);
    if (radio)
        DrawRadioDot(dc, rect.left + 5, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
    else
        DrawCheckMark(dc, rect.left + 5, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
}

// ---------------------------------------------------------------------------
// Disabled images

void BCMenu::DrawEmbossed(HDC target, int x, int y, int cx, int cy, HBITMAP source, int sx, int sy, COLORREF background)
{
    if (!target || !source || cx <= 0 || cy <= 0)
        return;
    // BITMAPINFO itself has room for one colour entry, but a 1-bit DIB needs two. Entry 0 stays
    // black from the zero initialisation and entry 1 is set to white below.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = cx;
    info.header.biHeight = cy;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP mono = CreateDIBSection(target, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC monoDC = CreateCompatibleDC(target);
    HDC sourceDC = CreateCompatibleDC(target);
    if (mono && monoDC && sourceDC) {
        HGDIOBJ oldMono = SelectObject(monoDC, mono);
        HGDIOBJ oldSource = SelectObject(sourceDC, source);
        // The image was rendered on the button face: that colour is the ground.
        SetBkColor(sourceDC, GetSysColor(COLOR_BTNFACE));
        BitBlt(monoDC, 0, 0, cx, cy, sourceDC, sx, sy, SRCCOPY);
        Fill(target, RECT{x, y, x + cx, y + cy}, background);
        // Black and white text and background colours keep the mask's two values pure in the blits
        // below. The DC belongs to the caller, so its old colours are saved here and put back
        // afterwards.
        const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
        const COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldBrush = SelectObject(target, highlight);
        // The highlight copy goes one pixel right and down, and the shadow copy follows at the
        // exact position so that it wins where the two overlap. The highlight therefore reaches
        // one pixel past the rectangle that was filled.
        BitBlt(target, x + 1, y + 1, cx, cy, monoDC, 0, 0, 0xB8074A);
        SelectObject(target, shadow);
        BitBlt(target, x, y, cx, cy, monoDC, 0, 0, 0xB8074A);
        SelectObject(target, oldBrush);
        SetTextColor(target, oldText);
        SetBkColor(target, oldBk);
        DeleteObject(highlight);
        DeleteObject(shadow);
        SelectObject(sourceDC, oldSource);
        SelectObject(monoDC, oldMono);
    }
    if (sourceDC)
        DeleteDC(sourceDC);
    if (monoDC)
        DeleteDC(monoDC);
    if (mono)
        DeleteObject(mono);
}

// Builds a mask of the pixels worth painting, then composes the embossed picture inside the source
// bitmap and copies it out opaquely. The source is overwritten on the way, so pass a throwaway
// rendering, as both painters do with their local bitmap, and not an image that is still needed.
void BCMenu::DrawEmbossedMasked(CDC* target, int x, int y, int cx, int cy, CBitmap* source, int sx, int sy,
                                COLORREF background)
{
    if (!target || !source || !source->m_hObject || cx <= 0 || cy <= 0)
        return;
    HDC t = target->m_hDC;
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    HDC maskDC = CreateCompatibleDC(t);
    HDC sourceDC = CreateCompatibleDC(t);
    if (mask && maskDC && sourceDC) {
        HGDIOBJ oldMask = SelectObject(maskDC, mask);
        HGDIOBJ oldSource = SelectObject(sourceDC, source->m_hObject);
        // The mask: white over the face and highlight colours, black elsewhere.
        PatBlt(maskDC, 0, 0, cx, cy, WHITENESS);
        // A colour-to-monochrome blit writes 1 where the source equals its background colour and 0
        // elsewhere. The first pass marks the face colour and the second ORs in the highlight
        // colour, so a dark pixel stays 0 in both and is painted later.
        SetBkColor(sourceDC, GetSysColor(COLOR_BTNFACE));
        BitBlt(maskDC, 0, 0, cx, cy, sourceDC, sx, sy, SRCCOPY);
        SetBkColor(sourceDC, GetSysColor(COLOR_BTNHIGHLIGHT));
        BitBlt(maskDC, 0, 0, cx, cy, sourceDC, sx, sy, SRCPAINT);
        // Paint the mask's black pixels through the brush: map them to ones.
        Fill(sourceDC, RECT{0, 0, cx, cy}, background);
        SetTextColor(sourceDC, RGB(255, 255, 255));
        SetBkColor(sourceDC, RGB(0, 0, 0));
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldBrush = SelectObject(sourceDC, highlight);
        BitBlt(sourceDC, 0, 0, cx, cy, maskDC, 0, 0, 0xE20746);
        BitBlt(t, x + 1, y + 1, cx, cy, sourceDC, 0, 0, SRCCOPY);
        // The copy at (x, y) below is opaque and covers most of the one just made, so the shifted
        // highlight must be in the work surface too. The shadow pass then paints over the
        // unshifted highlight. Of the earlier copy, just the column at x + cx and the row at y +
        // cy remain visible.
        BitBlt(sourceDC, 1, 1, cx, cy, maskDC, 0, 0, 0xE20746);
        SelectObject(sourceDC, shadow);
        BitBlt(sourceDC, 0, 0, cx, cy, maskDC, 0, 0, 0xE20746);
        BitBlt(t, x, y, cx, cy, sourceDC, 0, 0, SRCCOPY);
        SelectObject(sourceDC, oldBrush);
        DeleteObject(highlight);
        DeleteObject(shadow);
        SelectObject(sourceDC, oldSource);
        SelectObject(maskDC, oldMask);
    }
    if (sourceDC)
        DeleteDC(sourceDC);
    if (maskDC)
        DeleteDC(maskDC);
    if (mask)
        DeleteObject(mask);
}

// ---------------------------------------------------------------------------
// Measuring

void BCMenu::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    const BCMenuData* data = mis ? reinterpret_cast<const BCMenuData*>(mis->itemData) : nullptr;
    if (!data)
        return;
    const int pad = Pad();
    if (data->m_flags & MF_SEPARATOR) {
        mis->itemWidth = 0;
        // Half the height of a normal item, from the larger of two sources: with SM_CYMENU 20,
        // m_iconY 15 and a pad of 4, this is max(10, 9) = 10. Width 0 leaves the menu's width to
        // the other items.
        mis->itemHeight = static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU) >> 1, (m_iconY + pad) / 2));
        return;
    }
    int textWidth = 0;
    if (g_shellType != 0) {
        CWnd* main = FwGetMainWnd();
        const HWND window = main ? main->m_hWnd : nullptr;
        // Without a main window GetDC receives null and returns the screen's DC, so measuring
        // works before any window exists.
        if (HDC dc = GetDC(window)) {
            HFONT font = g_shellType >= 2 ? CreateMenuFont() : nullptr;
            HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
            const CString text = data->GetText();
            SIZE size = {0, 0};
            // Measures the raw string: tabs are not expanded, and the ampersand of a mnemonic
            // counts as a character although DrawItemText does not print it.
            GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
            textWidth = size.cx;
            if (font) {
                SelectObject(dc, oldFont);
                DeleteObject(font);
            }
            ReleaseDC(window, dc);
        }
    }
    // The XP sum mirrors the text offset in DrawItemXP: text 60 wide, images 16 and a pad of 4
    // give 88, and the text starts at 28. The classic look gives 60 + 33 = 93, with the text
    // starting at 25. Change these together with textRect in the painters.
    if (EffectiveDrawMode() == 1)
        mis->itemWidth = static_cast<UINT>(textWidth + m_iconX + pad + 8);
    else
        mis->itemWidth = static_cast<UINT>(textWidth + 2 * m_iconX + 1);
    mis->itemHeight = static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), m_iconY + pad));
}

// ---------------------------------------------------------------------------
// Drawing

void BCMenu::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Both painters use the record and the DC without further checks, so they rely on this test.
    if (!dis || !dis->itemData || !dis->hDC)
        return;
    // Palette devices get the classic look whatever the draw mode says.
    if (!(GetDeviceCaps(dis->hDC, RASTERCAPS) & RC_PALETTE) && EffectiveDrawMode() == 1)
        DrawItemXP(dis);
    else
        DrawItemClassic(dis);
}

CImageList* BCMenu::ImageOf(const BCMenuData* data, UINT /*state*/, int* index, int* faded, int* shadow) const
{
    *index = *faded = *shadow = -1;
    // A list belonging to the item takes precedence over the shared images, and it has no faded or
    // shadow variants, so those stay -1.
    if (data->m_iconIndex >= 0 && data->m_imageList && data->m_imageList->GetSafeHandle()) {
        *index = data->m_imageIndex;
        return data->m_imageList;
    }
    if (data->m_sharedIndex >= 0 && s_sharedImages.GetSafeHandle()) {
        *index = data->m_sharedIndex;
        // Such an image occupies three neighbouring slots: image 6 has its faded copy at 7 and its
        // shadow at 8. Outside the XP look the variants stay -1, and callers take that as absent.
        if (EffectiveDrawMode() == 1 && s_xpImageEffects && HasSharedTriple(*index)) {
            *faded = *index + 1;
            *shadow = *index + 2;
        }
        return &s_sharedImages;
    }
    return nullptr;
}

void BCMenu::DrawItemClassic(LPDRAWITEMSTRUCT dis)
{
    const BCMenuData* data = reinterpret_cast<const BCMenuData*>(dis->itemData);
    const HDC dc = dis->hDC;
    CDC* cdc = CDC::FromHandle(dc);
    const RECT item = dis->rcItem;
    const COLORREF background = GetSysColor(IsThemedXP() ? COLOR_BTNFACE : COLOR_MENU);
    const bool disabled = (dis->itemState & ODS_GRAYED) != 0;
    const bool checked = (dis->itemState & ODS_CHECKED) != 0;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    // A disabled item under the pointer is painted as unselected unless the settings allow the
    // highlight.
    if (disabled && !EffectiveSelectDisabled())
        selected = false;

    if (data->m_flags & MF_SEPARATOR) {
        Fill(dc, item, background);
        RECT line = item;
        line.top += (line.bottom - line.top) >> 1;
        ::DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }

    int index, faded, shadow;
    CImageList* list = ImageOf(data, dis->itemState, &index, &faded, &shadow);
    // A checked item without an image of its own may take a check image.
    bool checkImage = false;
    if (!list && checked && m_checkImages && m_checkImages->GetSafeHandle()) {
        const int wanted = selected ? m_selectedCheck : m_unselectedCheck;
        // The configured value just switches the check image on; the picture drawn is slot 1 for a
        // selected item and slot 0 otherwise.
        if (wanted > 0) {
            list = m_checkImages;
            index = selected ? 1 : 0;
            checkImage = true;
        }
    }

    COLORREF textColour = GetSysColor(COLOR_MENUTEXT);
    if (!selected) {
        Fill(dc, item, background);
        Frame(dc, item, background);
    } else {
        RECT high = item;
        // With an image or check mark the highlight starts at m_iconX + 5, one pixel right of the
        // image box, and the column before it keeps the menu background. Without either, the whole
        // row is highlighted.
        if (list || checked) {
            high.left += m_iconX + 5;
            Fill(dc, RECT{item.left, item.top, high.left, item.bottom}, background);
        }
        Fill(dc, high, GetSysColor(COLOR_HIGHLIGHT));
        textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }

    const int height = item.bottom - item.top;
    // Centres a box two pixels larger than the image on each side: height 23 and m_iconY 15 give e
    // = 2, so the box spans rows 2 to 20. A row that is too short gives 0 instead of a negative
    // offset.
    const int e = std::max(0, (height - m_iconY - 4) / 2);
    const int imageX = item.left + 2, imageY = item.top + e + 2;
    const RECT box = {item.left, item.top + e, item.left + m_iconX + 4, item.top + e + m_iconY + 4};

    if (list) {
        if (checkImage) {
            Fill(dc, box, background);
            ImageList_Draw(list->GetSafeHandle(), index, dc, imageX, imageY, ILD_TRANSPARENT);
        } else if (disabled) {
            CBitmap rendered;
            GetBitmapFromImageList(cdc, list, index, &rendered);
            if (m_oldStyleDisabled)
                DrawEmbossed(dc, imageX, imageY, m_iconX, m_iconY, static_cast<HBITMAP>(rendered.m_hObject), 0, 0,
                             background);
            else
                DrawEmbossedMasked(cdc, imageX, imageY, m_iconX, m_iconY, &rendered, 0, 0, background);
        } else {
            if (selected) {
                Fill(dc, box, background);
                // Light at the top left makes the box look raised; swapping the two colours makes
                // the box of a checked item look pressed.
                if (g_shellType > 1) {
                    if (checked)
                        Frame3d(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
                    else
                        Frame3d(dc, box, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
                }
            } else if (checked) {
                Fill(dc, box, LightenColor(background, 0.6));
                if (g_shellType > 1)
                    Frame3d(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            } else {
                Frame(dc, box, background);
            }
            ImageList_Draw(list->GetSafeHandle(), index, dc, imageX, imageY, ILD_TRANSPARENT);
        }
    } else if (checked) {
        DrawClassicCheck(cdc,
                         RECT{item.left + 1, item.top + e + 2, item.left + m_iconX + 1, item.top + e + m_iconY + 2},
                         selected, HasRadioMark(dis));
    }

    // Moving both top and bottom up by one pixel lifts the vertically centred text by one pixel.
    const RECT textRect = {item.left + m_iconX + 9, item.top - 1, item.right, item.bottom - 1};
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    const CString text = data->GetText();
    if (disabled) {
        if (selected) {
            SetTextColor(dc, background);
            DrawItemText(dc, textRect, text, m_iconX);
        } else {
            // Engraved look: the light copy goes first, one pixel right and down, so that the grey
            // text lies on top of it.
            RECT shifted = textRect;
            OffsetRect(&shifted, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawItemText(dc, shifted, text, m_iconX);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawItemText(dc, textRect, text, m_iconX);
        }
    } else {
        SetTextColor(dc, textColour);
        DrawItemText(dc, textRect, text, m_iconX);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

void BCMenu::DrawItemXP(LPDRAWITEMSTRUCT dis)
{
    const BCMenuData* data = reinterpret_cast<const BCMenuData*>(dis->itemData);
    CDC* target = CDC::FromHandle(dis->hDC);
    const RECT item = dis->rcItem;
    const bool themed = IsThemedXP();
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    COLORREF strip = GetSysColor(COLOR_BTNFACE);
    if (!themed)
        strip = LightenColor(strip, 0.25);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selectionFill = LightenColor(highlight, themed ? 0.7 : 0.85);
    const int pad = Pad();
    // Width of the image strip. MeasureItem reserves the same m_iconX + pad.
    const int w = m_iconX + pad;
    const bool disabled = (dis->itemState & ODS_GRAYED) != 0;
    const bool checked = (dis->itemState & ODS_CHECKED) != 0;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;

    // A disabled item is drawn off-screen with the menu font.
    BCMenuMemDC* memDC = nullptr;
    HFONT menuFont = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (disabled && !EffectiveSelectDisabled()) {
        selected = false;
        memDC = new BCMenuMemDC(target, &item);
        // A new memory DC starts with the system font, so the menu font has to be selected before
        // any text is drawn.
        if (memDC->m_hDC && (menuFont = CreateMenuFont()) != nullptr)
            oldFont = ::SelectObject(memDC->m_hDC, menuFont);
    }
    CDC* cdc = (memDC && memDC->m_hDC) ? static_cast<CDC*>(memDC) : target;
    const HDC dc = cdc->m_hDC;
    const RECT stripRect = {item.left, item.top, item.left + w, item.bottom};

    // Has to run on each way out once memDC may exist. The font is deselected before it is
    // deleted, and deleting memDC is what brings the picture to the menu.
    auto finish = [&]() {
        if (memDC) {
            if (menuFont) {
                ::SelectObject(memDC->m_hDC, oldFont);
                DeleteObject(menuFont);
            }
            delete memDC;
        }
    };

    if (data->m_flags & MF_SEPARATOR) {
        Fill(dc, item, background);
        Fill(dc, stripRect, strip);
        Frame(dc, stripRect, strip);
        RECT line = {stripRect.right + pad, item.top + ((item.bottom - item.top) >> 1), item.right, item.bottom};
        ::DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        finish();
        return;
    }

    if (!selected) {
        Fill(dc, item, background);
        Frame(dc, item, background);
        Fill(dc, stripRect, strip);
        Frame(dc, stripRect, strip);
    } else {
        Fill(dc, item, selectionFill);
        Frame(dc, item, highlight);
    }

    int index, faded, shadow;
    CImageList* list = ImageOf(data, dis->itemState, &index, &faded, &shadow);
    bool checkImage = false;
    if (!list && checked && m_checkImages && m_checkImages->GetSafeHandle()) {
        const int wanted = selected ? m_selectedCheck : m_unselectedCheck;
        if (wanted > 0) {
            list = m_checkImages;
            index = selected ? 1 : 0;
            checkImage = true;
        }
    }

    const int height = item.bottom - item.top;
    // With w 20 and m_iconX 16 dx is 2; with height 22 and m_iconY 15 dy is 4.
    const int dx = HalfUp(w - m_iconX), dy = HalfUp(height - m_iconY);
    const int imageX = item.left + dx, imageY = item.top + dy;
    const RECT box = {item.left + 1, item.top + 1, item.left + w - 1, item.bottom - 1};

    if (list) {
        const HIMAGELIST images = list->GetSafeHandle();
        if (checkImage) {
            Fill(dc, box, strip);
            ImageList_Draw(images, index, dc, imageX, imageY, ILD_TRANSPARENT);
        } else if (disabled) {
            // The embossing fills its own ground, so it needs the colour already painted beneath
            // the image, or a visible block would remain.
            const COLORREF ground = selected ? selectionFill : strip;
            CBitmap rendered;
            GetBitmapFromImageList(cdc, list, index, &rendered);
            if (m_oldStyleDisabled)
                DrawEmbossed(dc, imageX, imageY, m_iconX, m_iconY, static_cast<HBITMAP>(rendered.m_hObject), 0, 0,
                             ground);
            else
                DrawEmbossedMasked(cdc, imageX, imageY, m_iconX, m_iconY, &rendered, 0, 0, ground);
            // Embossing writes one pixel beyond the image and can run over the item's frame, so
            // the frame is drawn again.
            if (selected)
                Frame(dc, item, highlight);
        } else if (selected) {
            Fill(dc, box, selectionFill);
            if (checked) {
                Frame(dc, box, highlight);
                ImageList_Draw(images, index, dc, imageX - 1, imageY - 1, ILD_TRANSPARENT);
            } else if (shadow >= 0) {
                // The shadow goes first, down and to the right, and the image is shifted the other
                // way on top, so it seems to float above the row.
                ImageList_Draw(images, shadow, dc, imageX + 1, imageY + 1, ILD_TRANSPARENT);
                ImageList_Draw(images, index, dc, imageX - 1, imageY - 1, ILD_TRANSPARENT);
            } else {
                ImageList_Draw(images, index, dc, imageX, imageY, ILD_TRANSPARENT);
            }
        } else if (checked) {
            Fill(dc, box, LightenColor(highlight, 0.85));
            Frame(dc, box, highlight);
            ImageList_Draw(images, index, dc, imageX - 1, imageY - 1, ILD_TRANSPARENT);
        } else {
            Fill(dc, box, strip);
            // At rest the faded copy is shown if there is one, so the full image appears on
            // selection.
            ImageList_Draw(images, faded >= 0 ? faded : index, dc, imageX, imageY, ILD_TRANSPARENT);
        }
    } else if (checked) {
        // The box is 16 by 16 whatever the image size is, and is centred in the strip: w 20 gives
        // an offset of 2.
        const int cx = item.left + HalfUp(w - 16), cy = item.top + HalfUp(height - 16);
        DrawXPCheck(cdc, RECT{cx, cy, cx + 16, cy + 16}, HasRadioMark(dis), highlight);
    }

    const RECT textRect = {item.left + w + 8, item.top - 1, item.right, item.bottom - 1};
    COLORREF textColour = GetSysColor(COLOR_MENUTEXT);
    if (disabled) {
        textColour = GetSysColor(COLOR_GRAYTEXT);
        if (!selected && !themed)
            textColour = LightenColor(textColour, 0.4);
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, textColour);
    DrawItemText(dc, textRect, data->GetText(), m_iconX);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    finish();
}
