/*
 * Lays out and paints menu items, popup windows and dropped-item windows in the classic, XP and
 * 2003 looks. CalcItemLayout yields the rectangles that DrawItemContent takes, which goes through
 * the menu to DrawImageFrame and DrawImage before the text is drawn. Horizontal positions come
 * from the skin's m_metrics plus the widest sizes kept in the menu, so backgrounds, separators and
 * labels line up. In the XP skin MenuWindowProc takes over popup windows while a COXBitmapMenu is
 * tracked: it enlarges each by a 4-pixel strip, paints a shadow there and keeps the shadow's
 * pixels in the menu's popup records. The 2003 skin reuses that path and swaps flat fills for
 * gradients.
 */
#include <algorithm>

#include "oxctl/skin/OXMenuSkin.h"

#include "oxctl/skin/OXToolbarSkin.h"

IMPLEMENT_DYNAMIC(COXBitmapMenu, CMenu)

namespace {

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

void FrameColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FrameRect(rect, &brush);
}

// The 8 x 8 checker of COLOR_MENU and COLOR_BTNHIGHLIGHT that dithers set-off items.
void FillDither(CDC* dc, const CRect& rect)
{
    // Monochrome bitmap rows are WORD-aligned, so each row takes one array element and its first
    // byte holds the 8 pixels. Alternating 0x55 and 0xAA shifts the dots by one column from row to
    // row.
    WORD bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<WORD>((i & 1) ? 0xAA : 0x55);
    CBitmap pattern;
    pattern.Attach(::CreateBitmap(8, 8, 1, 1, bits));
    CBrush brush;
    brush.Attach(::CreatePatternBrush(static_cast<HBITMAP>(pattern.GetSafeHandle())));
    // A monochrome pattern brush has no colours of its own: 0 bits take the dc's text colour and 1
    // bits its background colour. Both are put back afterwards because the caller goes on drawing
    // with this dc.
    const COLORREF oldText = dc->SetTextColor(::GetSysColor(COLOR_MENU));
    const COLORREF oldBack = dc->SetBkColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->FillRect(rect, &brush);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

int ImageIndex(UINT flags, MenuItemImageInfo* info)
{
    // An index of -1 means there is no hot image, and the normal one then serves for the selected
    // state too. `info` must not be null.
    if ((flags & ODS_SELECTED) && info->nHotImageIndex != -1)
        return info->nHotImageIndex;
    return info->nImageIndex;
}

CSize ImageSize(MenuItemImageInfo* info)
{
    // The size is measured on the normal image even where the hot one will be drawn. A missing
    // list or a bad index gives 0 x 0, which collapses the image rectangle in the layout instead
    // of failing.
    IMAGEINFO image{};
    if (info->pImageList != nullptr && info->pImageList->GetSafeHandle() != nullptr &&
        ::ImageList_GetImageInfo(info->pImageList->GetSafeHandle(), info->nImageIndex, &image))
        return CSize(image.rcImage.right - image.rcImage.left, image.rcImage.bottom - image.rcImage.top);
    return CSize(0, 0);
}

bool HasImage(MenuItemImageInfo* info)
{
    return info != nullptr && info->pImageList != nullptr && info->pImageList->GetSafeHandle() != nullptr;
}

void DrawIconState(CDC* dc, MenuItemImageInfo* info, int index, const CRect& image, UINT flags, HBRUSH brush)
{
    // ImageList_GetIcon creates a new icon that belongs to the caller, hence the DestroyIcon at
    // the end. DrawState needs an icon here because it can't take an image list entry. The brush
    // matters with DSS_MONO and is null for the plain disabled look.
    HICON icon = ::ImageList_GetIcon(info->pImageList->GetSafeHandle(), index, ILD_NORMAL);
    if (icon == nullptr)
        return;
    ::DrawStateW(dc->GetSafeHdc(), brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, image.left, image.top,
                 image.Width(), image.Height(), flags);
    ::DestroyIcon(icon);
}

COXBitmapMenu* TrackedBitmapMenu()
{
    HMENU tracking = CMenu::FwGetTrackingMenu();
    if (tracking == nullptr)
        return nullptr;
    // FromHandlePermanent finds menus that already have a lasting MFC object and makes no
    // temporary wrapper, so a foreign menu gives null here. The class check then makes the
    // static_cast valid.
    CMenu* menu = CMenu::FromHandlePermanent(tracking);
    if (menu == nullptr || !menu->IsKindOf(RUNTIME_CLASS(COXBitmapMenu)))
        return nullptr;
    return static_cast<COXBitmapMenu*>(menu);
}

}  // namespace

// ---------------------------------------------------------------------------
// The menu's records

COXBitmapMenu::~COXBitmapMenu()
{
    // The menu owns its records, so those of popups that were never removed are freed here, along
    // with their recorded colours.
    while (!m_popups.IsEmpty())
        delete static_cast<OXMenuPopupRecord*>(m_popups.RemoveHead());
}

void COXBitmapMenu::DrawItemImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect frameRect, CRect imageRect,
                                  COXMenuSkin* skin)
{
    if (skin == nullptr || !HasImage(info))
        return;
    // The frame goes first because a skin may fill it; drawn after the image it would cover it.
    skin->DrawImageFrame(dc, flags, info, frameRect);
    skin->DrawImage(dc, flags, info, imageRect);
}

void COXBitmapMenu::AddPopupWindow(HWND window)
{
    // New records go to the head, which keeps the list ordered from the newest popup to the
    // oldest. GetFirstPopupWindow relies on this.
    OXMenuPopupRecord* record = new OXMenuPopupRecord;
    record->hWnd = window;
    m_popups.AddHead(record);
}

void COXBitmapMenu::RemovePopupWindow(HWND window)
{
    for (POSITION pos = m_popups.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves `pos` on to the following record, so the position of the current one has
        // to be kept for RemoveAt.
        POSITION here = pos;
        OXMenuPopupRecord* record = static_cast<OXMenuPopupRecord*>(m_popups.GetNext(pos));
        if (record->hWnd == window) {
            m_popups.RemoveAt(here);
            delete record;
            return;
        }
    }
}

HWND COXBitmapMenu::GetFirstPopupWindow() const
{
    // Yields the most recently opened popup that is still listed. Once a closing popup has been
    // removed, that is the one opened before it.
    if (m_popups.IsEmpty())
        return nullptr;
    return static_cast<OXMenuPopupRecord*>(m_popups.GetHead())->hWnd;
}

OXMenuPopupRecord* COXBitmapMenu::FindPopupRecord(HWND window) const
{
    // The record returned still belongs to the list and is valid until RemovePopupWindow is called
    // for that window.
    for (POSITION pos = m_popups.GetHeadPosition(); pos != nullptr;) {
        OXMenuPopupRecord* record = static_cast<OXMenuPopupRecord*>(m_popups.GetNext(pos));
        if (record->hWnd == window)
            return record;
    }
    return nullptr;
}

CArray<COLORREF, COLORREF>* COXBitmapMenu::FindPopupColors(HWND window) const
{
    // The array lies inside the record, so the pointer must not be kept past the popup's removal.
    // Null tells DrawMenuShadow to work without a recording.
    OXMenuPopupRecord* record = FindPopupRecord(window);
    return record != nullptr ? &record->colors : nullptr;
}

// ---------------------------------------------------------------------------
// Shared bodies

void COXMenuSkin::DrawInsertMark(CDC* dc, CRect item, BOOL atTop)
{
    // The mark straddles the edge between two items: two full rows with upright ends one pixel
    // taller on both sides. For an item whose top is 40, the rows are 39 and 40 and the ends run
    // from 38 to 41. The item above, whose bottom is 40, gives the same pixels with `atTop` false,
    // so both ways of naming the gap look alike. The dc's current pen draws it.
    CRect r = item;
    r.DeflateRect(2, 0);
    if (atTop) {
        r.top = item.top - 2;
        r.bottom = item.top + 1;
    } else {
        r.top = item.bottom - 2;
        r.bottom = item.bottom + 1;
    }
    const POINT points[] = {
        {r.left, r.top},     {r.left + 1, r.top + 1},     {r.right - 1, r.top + 1},   {r.right, r.top},
        {r.right, r.bottom}, {r.right - 1, r.bottom - 1}, {r.left + 1, r.bottom - 1}, {r.left, r.bottom},
        {r.left, r.top}};
    dc->Polyline(points, 9);
}

void COXMenuSkin::DrawItemContent(CDC* dc, UINT flags, const CString& text, MenuItemImageInfo* info, CRect frame,
                                  CRect image, CRect label, CRect shortcut, COXBitmapMenu* menu)
{
    // Images are drawn through the menu, so without a menu just the text appears.
    if (menu != nullptr)
        menu->DrawItemImage(dc, flags, info, frame, image, this);
    DrawItemText(dc, flags, text, label, shortcut, menu);
}

LRESULT COXMenuSkin::MenuWindowProc(WNDPROC previous, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

void COXMenuSkin::DrawPopupWindowFrame(CWnd* window)
{
    // Default hands on the message the window is handling at this moment, so this must be called
    // from within a message handler.
    window->Default();
}

void COXMenuSkin::PaintDroppedItemWindow(CWnd* window)
{
    window->Default();
}

void COXMenuSkin::CalcLabelAndShortcut(CRect item, CRect& label, CRect& shortcut, COXBitmapMenu* menu)
{
    // Without a menu the measured widths count as 0 and the text height as the item's own, which
    // leaves zero-width columns and no vertical inset. With a height of 22 and a text height of 16
    // the inset is 3.
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    const int textHeight = menu != nullptr ? menu->m_nTextHeight : item.Height();
    const int inset = (item.Height() - textHeight) / 2;
    // The label column is measured from x = 0 and not from item.left, as are the band edges and
    // separator lines, so items are expected to start at the left of the dc.
    label.left = m_metrics[TextGap] + wmax + m_metrics[ImageLeft];
    label.right = label.left + (menu != nullptr ? menu->m_nMaxLabelWidth : 0);
    label.top = item.top + inset;
    label.bottom = item.bottom - inset;
    shortcut.right = item.right - m_metrics[ShortcutRight];
    shortcut.left = shortcut.right - (menu != nullptr ? menu->m_nMaxShortcutWidth : 0);
    // Moves the shortcut column halfway towards the label. With label.right at 100 and a column
    // from 160 to 200, the gap of 60 gives a shift of 30 and the column ends up at 130 to 170. If
    // the columns overlap the gap is negative and the shift goes right instead.
    shortcut.OffsetRect(-(shortcut.left - label.right) / 2, 0);
    shortcut.top = label.top;
    shortcut.bottom = label.bottom;
}

void COXMenuSkin::DrawTextColoured(CDC* dc, UINT, const CString& text, CRect label, CRect shortcut, COLORREF colour,
                                   BOOL emboss)
{
    // The first tab divides the label from the shortcut; a text without one is all label.
    const int tab = text.Find(L'\t');
    const CString labelText = tab >= 0 ? text.Left(tab) : text;
    const CString shortcutText = tab >= 0 ? text.Mid(tab + 1) : CString();
    const COLORREF oldColour = dc->SetTextColor(colour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // DST_PREFIXTEXT turns an ampersand into an underline, and DSS_DISABLED makes the system
    // emboss the text.
    const UINT state = DST_PREFIXTEXT | (emboss ? DSS_DISABLED : 0);
    ::DrawStateW(dc->GetSafeHdc(), nullptr, nullptr, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(labelText)),
                 labelText.GetLength(), label.left, label.top, label.Width(), label.Height(), state);
    if (!shortcutText.IsEmpty()) {
        // The shortcut is measured so that it can be right-aligned: it ends at shortcut.right
        // whatever its width, and shortcut.left has no influence. A wide text grows to the left.
        CRect size(0, 0, 0, 0);
        dc->DrawText(shortcutText, size, DT_CALCRECT | DT_SINGLELINE);
        ::DrawStateW(dc->GetSafeHdc(), nullptr, nullptr, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(shortcutText)),
                     shortcutText.GetLength(), shortcut.right - size.Width(), shortcut.top, size.Width(), size.Height(),
                     state);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

void COXMenuSkin::DrawMarlett(CDC* dc, CRect rect, LPCWSTR glyph, COLORREF colour)
{
    // Marlett holds window symbols under ordinary characters, such as 6 for a down arrow and 8 for
    // a right arrow. The font is made at the height of a menu check mark so the glyph follows the
    // system's menu size.
    CFont font;
    font.Attach(::CreateFontW(::GetSystemMetrics(SM_CYMENUCHECK), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              SYMBOL_CHARSET, 0, 0, 0, 0, L"Marlett"));
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldColour = dc->SetTextColor(colour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(glyph, 1, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    // The local font is deleted on return, so it must be out of the dc by then.
    dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------------------
// Classic

COXMenuSkinClassic::COXMenuSkinClassic()
{
    // The values are matched by position to the indexes that the layout reads, such as ImageLeft
    // and TextGap, so their order matters as much as their size.
    const int metrics[10] = {2, 0, 8, 2, 3, 4, 3, 8, 0, 12};
    for (int i = 0; i < 10; ++i)
        m_metrics[i] = metrics[i];
}

void COXMenuSkinClassic::CalcItemLayout(void*, MenuItemImageInfo* info, CRect item, CRect& frame, CRect& image,
                                        CRect& label, CRect& shortcut, COXBitmapMenu* menu)
{
    // Without an image, `frame` and `image` keep whatever the caller passed in. Otherwise the
    // image is centred vertically: 16 pixels in a height of 22 start 3 below the top. The frame
    // lies 2 pixels outside it.
    if (HasImage(info)) {
        const CSize size = ImageSize(info);
        image.left = item.left + m_metrics[ImageLeft];
        image.top = item.top + (item.Height() - size.cy) / 2;
        image.right = image.left + size.cx;
        image.bottom = image.top + size.cy;
        frame = image;
        frame.InflateRect(2, 2);
    }
    CalcLabelAndShortcut(item, label, shortcut, menu);
}

void COXMenuSkinClassic::DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect item, CRect imageArea,
                                            COXBitmapMenu* menu)
{
    const bool selected = (flags & ODS_SELECTED) != 0;
    const bool checked = (flags & ODS_CHECKED) != 0;
    const bool setOff = (flags & OXMENU_SETOFF) != 0;
    const bool checkOnly = info != nullptr && info->bCheckOnly;
    const COLORREF menuColour = ::GetSysColor(COLOR_MENU);
    // The order of the tests decides the look: set-off comes before checked, and a checked item
    // loses its dither while selected. A check-only image has no raised frame of its own, so its
    // area joins the highlight instead.
    if (!imageArea.IsRectEmpty()) {
        if (setOff && !checkOnly)
            FillDither(dc, imageArea);
        else if (checked && selected)
            FillColour(dc, imageArea, menuColour);
        else if (checked)
            FillDither(dc, imageArea);
        else if (selected && checkOnly)
            FillColour(dc, imageArea, ::GetSysColor(COLOR_HIGHLIGHT));
        else
            FillColour(dc, imageArea, menuColour);
    }
    // An unselected set-off item is dithered across its full width, over the image area filled
    // above. A dark line on the first item and a light one on the last make the run of items look
    // sunken as one block.
    if (setOff && !selected) {
        FillDither(dc, item);
        if (flags & OXMENU_SETOFF_FIRST)
            FillColour(dc, CRect(item.left, item.top, item.right, item.top + 1), ::GetSysColor(COLOR_BTNSHADOW));
        if (flags & OXMENU_SETOFF_LAST)
            FillColour(dc, CRect(item.left, item.bottom - 1, item.right, item.bottom),
                       ::GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    // The text fill starts a little further right when a sunken check frame is present and further
    // left when there is no image button. Taking the larger of this and imageArea.right keeps the
    // highlight off the image area. With wmax + ImageLeft equal to 20, a checked item starts at
    // 22, a check-only one at 19 and others at 21, unless the image area reaches further.
    const int d = checked ? 2 : (checkOnly ? -1 : 1);
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    CRect text = item;
    text.left = std::max<int>(static_cast<int>(imageArea.right), wmax + m_metrics[ImageLeft] + d);
    // The fill goes one row past the item's bottom edge.
    text.bottom += 1;
    FillColour(dc, text, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
}

void COXMenuSkinClassic::DrawImageFrame(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect frame, void*)
{
    const bool checkOnly = info != nullptr && info->bCheckOnly;
    // Checked wins over selected, so a checked item stays sunken under the mouse. The raised edge
    // is left out for disabled items and for check-only images.
    if (flags & ODS_CHECKED)
        dc->DrawEdge(frame, BDR_SUNKENOUTER, BF_RECT);
    else if ((flags & ODS_SELECTED) && !(flags & ODS_DISABLED) && !checkOnly)
        dc->DrawEdge(frame, BDR_RAISEDINNER, BF_RECT);
}

void COXMenuSkinClassic::DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void*)
{
    // A check-only image stands for the check mark itself, so it stays hidden until the item is
    // checked.
    if (!HasImage(info) || (info->bCheckOnly && !(flags & ODS_CHECKED)))
        return;
    const int index = ImageIndex(flags, info);
    if (flags & ODS_DISABLED)
        DrawIconState(dc, info, index, image, DST_ICON | DSS_DISABLED, nullptr);
    else
        ::ImageList_Draw(info->pImageList->GetSafeHandle(), index, dc->GetSafeHdc(), image.left, image.top,
                         ILD_TRANSPARENT);
}

void COXMenuSkinClassic::DrawItemText(CDC* dc, UINT flags, const CString& text, CRect label, CRect shortcut,
                                      COXBitmapMenu*)
{
    const bool disabled = (flags & ODS_DISABLED) != 0;
    const bool selected = (flags & ODS_SELECTED) != 0;
    const COLORREF colour =
        ::GetSysColor(disabled ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    // The embossed look is kept for unselected disabled items. On the highlight bar they get plain
    // COLOR_GRAYTEXT.
    DrawTextColoured(dc, flags, text, label, shortcut, colour, disabled && !selected);
}

void COXMenuSkinClassic::DrawSeparator(CDC* dc, CRect item, COXBitmapMenu*)
{
    CRect r = item;
    r.DeflateRect(2, 0);
    // The groove is two rows high, a shadow row above a light one. An item from 0 to 10 gives y =
    // 4 and uses rows 4 and 5.
    const int y = r.top + r.Height() / 2 - 1;
    dc->Draw3dRect(CRect(r.left, y, r.right, y + 2), ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

void COXMenuSkinClassic::DrawDragRect(CDC* dc, CRect rect, void*)
{
    // The empty previous rectangle means there is no old frame to undo. CDC::DrawDragRect inverts
    // pixels, so drawing the same rectangle again removes it.
    CRect empty(0, 0, 0, 0);
    dc->DrawDragRect(rect, CSize(2, 2), empty, CSize(0, 0));
}

void COXMenuSkinClassic::DrawItemContent(CDC* dc, UINT flags, const CString& text, MenuItemImageInfo* info, CRect frame,
                                         CRect image, CRect label, CRect shortcut, COXBitmapMenu* menu)
{
    if (menu != nullptr)
        menu->DrawItemImage(dc, flags, info, frame, image, this);
    // The arrow goes into the shortcut column. When enabled it takes the text colour the caller
    // left in the dc, not the one DrawItemText will choose.
    if (menu != nullptr && menu->m_bArrow)
        DrawMarlett(dc, shortcut, L"8", (flags & ODS_DISABLED) ? ::GetSysColor(COLOR_BTNSHADOW) : dc->GetTextColor());
    DrawItemText(dc, flags, text, label, shortcut, menu);
}

void COXMenuSkinClassic::DrawExpandArrow(CDC* dc, CRect rect, UINT flags)
{
    // Disabled is tested before selected, so a disabled arrow stays gray on the highlight too.
    const int index =
        (flags & ODS_DISABLED) ? COLOR_GRAYTEXT : ((flags & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    DrawMarlett(dc, rect, L"6", ::GetSysColor(index));
}

// ---------------------------------------------------------------------------
// Office XP

COXMenuSkinXP::COXMenuSkinXP(COXSkinXP* skin) : m_pSkin(skin)
{
    const int metrics[10] = {3, 5, 15, 12, 6, 10, 4, 3, 16, 16};
    for (int i = 0; i < 10; ++i)
        m_metrics[i] = metrics[i];
}

void COXMenuSkinXP::CalcItemLayout(void*, MenuItemImageInfo* info, CRect item, CRect& frame, CRect& image, CRect& label,
                                   CRect& shortcut, COXBitmapMenu* menu)
{
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    if (HasImage(info)) {
        const CSize size = ImageSize(info);
        image.left = item.left + m_metrics[ImageLeft];
        image.top = item.top + (item.Height() - size.cy) / 2;
        image.right = image.left + size.cx;
        image.bottom = image.top + size.cy;
        // The frame is tied to the widest image and not to this one, so the frames of all items in
        // a menu are equally wide. With item.left 0 and wmax 16 it runs from 1 to 21.
        frame.SetRect(item.left + 1, item.top + 1, item.left + wmax + 5, item.bottom - 1);
        if (info->bCheckOnly)
            image.OffsetRect((wmax - size.cx + 4) / 2 - 1, 0);
    }
    CalcLabelAndShortcut(item, label, shortcut, menu);
}

void COXMenuSkinXP::DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo*, CRect item, CRect, COXBitmapMenu* menu)
{
    // A disabled item is painted as if not selected, so moving over it shows no hot bar.
    if (!(flags & ODS_SELECTED) || (flags & ODS_DISABLED)) {
        const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
        FillColour(dc, item, m_pSkin->GetMenuColor());
        // The band is painted over the menu colour and marks the image column; its right edge
        // counts from x = 0. The separator and the popup margin continue the same column.
        const CRect band(item.left, item.top, wmax + m_metrics[BandExtra] + m_metrics[ImageLeft], item.bottom);
        FillColour(dc, band, (flags & OXMENU_SETOFF) ? m_pSkin->GetDarkFaceColor() : m_pSkin->GetToolbarColor());
        return;
    }
    CPen pen(PS_SOLID, 1, m_pSkin->GetHotBorderColor());
    CBrush brush(m_pSkin->GetHotColor());
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Rectangle draws the border with the pen and the inside with the brush, covering the image
    // band as well. Both objects are local, so the old ones must be selected again before they are
    // destroyed.
    dc->Rectangle(item);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void COXMenuSkinXP::DrawImageFrame(CDC* dc, UINT flags, MenuItemImageInfo*, CRect frame, void*)
{
    // Selection is already shown by the item's background, so a frame is needed just for checked
    // items, darker or lighter according to the selection.
    if (!(flags & ODS_CHECKED))
        return;
    CPen pen(PS_SOLID, 1, m_pSkin->GetHotBorderColor());
    CBrush brush((flags & ODS_SELECTED) ? m_pSkin->GetPressedColor() : m_pSkin->GetCheckedColor());
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(frame);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void COXMenuSkinXP::DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void*)
{
    if (!HasImage(info) || (info->bCheckOnly && !(flags & ODS_CHECKED)))
        return;
    const int index = ImageIndex(flags, info);
    HIMAGELIST list = info->pImageList->GetSafeHandle();
    if (flags & ODS_DISABLED) {
        // DSS_MONO paints the icon's shape in this one brush colour, giving a flat silhouette
        // instead of the embossed classic look.
        CBrush brush(::GetSysColor(COLOR_BTNSHADOW));
        DrawIconState(dc, info, index, image, DST_ICON | DSS_MONO, static_cast<HBRUSH>(brush.GetSafeHandle()));
        return;
    }
    // A checked image stays in place even when selected, so that it remains centred in its frame.
    if (!(flags & ODS_SELECTED) || (flags & ODS_CHECKED)) {
        ::ImageList_Draw(list, index, dc->GetSafeHdc(), image.left, image.top, ILD_TRANSPARENT);
        return;
    }
    // The image is lifted: its shadow moves one pixel down and right and the image one pixel up
    // and left, so they lie 2 pixels apart. The shadow must be drawn first to stay underneath.
    OXDrawImageShadow(dc, list, index, image.left + 1, image.top + 1, ::GetSysColor(COLOR_BTNSHADOW));
    ::ImageList_Draw(list, index, dc->GetSafeHdc(), image.left - 1, image.top - 1, ILD_TRANSPARENT);
}

void COXMenuSkinXP::DrawItemText(CDC* dc, UINT flags, const CString& text, CRect label, CRect shortcut, COXBitmapMenu*)
{
    const COLORREF colour =
        (flags & ODS_DISABLED) ? m_pSkin->GetDisabledMenuTextColor() : ::GetSysColor(COLOR_MENUTEXT);
    DrawTextColoured(dc, flags, text, label, shortcut, colour, FALSE);
}

void COXMenuSkinXP::DrawSeparator(CDC* dc, CRect item, COXBitmapMenu* menu)
{
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    FillColour(dc, item, m_pSkin->GetMenuColor());
    FillColour(dc, CRect(item.left, item.top, wmax + m_metrics[BandExtra] + m_metrics[ImageLeft], item.bottom),
               m_pSkin->GetToolbarColor());
    CPen pen(PS_SOLID, 1, m_pSkin->GetSeparatorColor());
    CPen* old = dc->SelectObject(&pen);
    const int y = (item.top + item.bottom) / 2;
    // The line begins at the label column, the same sum as label.left in CalcLabelAndShortcut, and
    // so leaves the image band unbroken.
    dc->MoveTo(m_metrics[TextGap] + wmax + m_metrics[ImageLeft], y);
    dc->LineTo(item.right, y);
    dc->SelectObject(old);
}

void COXMenuSkinXP::DrawDragRect(CDC* dc, CRect rect, void*)
{
    FrameColour(dc, rect, ::GetSysColor(COLOR_BTNTEXT));
    // `rect` is a copy, so shrinking it for the second, inner frame doesn't reach the caller.
    // Unlike the classic version this paints solid colour, and repeating it does not erase it.
    rect.DeflateRect(1, 1);
    FrameColour(dc, rect, ::GetSysColor(COLOR_BTNTEXT));
}

void COXMenuSkinXP::DrawExpandArrow(CDC* dc, CRect rect, UINT flags)
{
    DrawMarlett(dc, rect, L"6", (flags & ODS_DISABLED) ? m_pSkin->GetSeparatorColor() : ::GetSysColor(COLOR_MENUTEXT));
}

void COXMenuSkinXP::FillImageMargin(CDC* dc, CRect rect)
{
    // PaintPopupDecoration and the WM_PRINT branch both paint the margin through this method, so
    // an override changes the look in both.
    FillColour(dc, rect, m_pSkin->GetToolbarColor());
}

void COXMenuSkinXP::DrawJoinEdge(CDC* dc, CRect rect)
{
    FrameColour(dc, rect, m_pSkin->GetToolbarColor());
}

void COXMenuSkinXP::FillJoinArea(HDC dc, CRect rect)
{
    CBrush brush(m_pSkin->GetToolbarColor());
    ::FillRect(dc, rect, static_cast<HBRUSH>(brush.GetSafeHandle()));
}

void COXMenuSkinXP::SnapshotScreen(CDC* into, const CRect& screenRect)
{
    // Copies what is visible on the screen at this moment, including the popup itself once it has
    // been painted. `into` must already hold a bitmap of at least this size. If no screen dc is
    // available the bitmap is left as it was.
    HWND desktop = ::GetDesktopWindow();
    HDC screen = ::GetWindowDC(desktop);
    if (screen == nullptr)
        return;
    ::BitBlt(into->GetSafeHdc(), 0, 0, screenRect.Width(), screenRect.Height(), screen, screenRect.left, screenRect.top,
             SRCCOPY);
    ::ReleaseDC(desktop, screen);
}

namespace {

// One shadow pixel to write: its place and the alpha that darkens it (0: as is).
struct ShadowPixel {
    int x;
    int y;
    int alpha;
};

// The pixels of the right and bottom strips in writing order.
std::vector<ShadowPixel> MenuShadowPixels(int w, int h)
{
    // The order is part of the contract: DrawMenuShadow records and replays colours by index with
    // no coordinates stored. From 12 x 12 upwards there are 4h pixels on the right and 4(w - 4) at
    // the bottom; a 100 x 60 window gives 240 + 384 = 624.
    std::vector<ShadowPixel> pixels;
    for (int k = 0; k < 4; ++k) {
        // k counts inwards from the outer edge and f is the strength. For w = 100 the column at x
        // = 99 gets 15 along its middle and the one at x = 96 gets 60.
        const int f = k + 1;
        const int x = w - 1 - k;
        // The first four rows are listed with alpha 0 so that the screen behind the popup is put
        // there unchanged and the shadow seems to start lower down.
        for (int y = 0; y < 4; ++y)
            pixels.push_back({x, y, 0});
        const int topAlpha[4] = {3, 6, 9, 12};  // rows 4, 5, 6, 7
        for (int y = 7; y >= 4; --y)
            pixels.push_back({x, y, topAlpha[y - 4] * f});
        for (int y = 8; y <= h - 5; ++y)
            pixels.push_back({x, y, 15 * f});
        // The corner fades in both directions. The outermost pixel gets 3 * 1 * 1 = 3 and the
        // innermost one 3 * 4 * 4 = 48, close to the 60 of the straight part beside it.
        for (int m = 0; m < 4; ++m)
            pixels.push_back({x, h - 1 - m, 3 * (m + 1) * f});
    }
    for (int m = 0; m < 4; ++m) {
        const int f = m + 1;
        const int y = h - 1 - m;
        for (int x = 3; x >= 0; --x)
            pixels.push_back({x, y, 0});
        const int leftAlpha[4] = {3, 6, 9, 12};  // columns 4, 5, 6, 7
        for (int x = 7; x >= 4; --x)
            pixels.push_back({x, y, leftAlpha[x - 4] * f});
        // Stops at w - 5 because the right-hand strip already covers the last four columns, corner
        // included.
        for (int x = 8; x <= w - 5; ++x)
            pixels.push_back({x, y, 15 * f});
    }
    return pixels;
}

}  // namespace

void COXMenuSkinXP::DrawMenuShadow(HDC hdc, CRect window, CRect join, CArray<COLORREF, COLORREF>* colors)
{
    const int w = window.Width();
    const int h = window.Height();
    // Smaller windows have no room for the fading ends. They get neither a shadow nor a filled
    // join.
    if (w < 8 || h < 8)
        return;
    const std::vector<ShadowPixel> pixels = MenuShadowPixels(w, h);
    // A recording for another size is never replayed: it is taken again.
    bool replay = colors != nullptr && colors->GetSize() == static_cast<INT_PTR>(pixels.size());
    const bool record = colors != nullptr && !replay;
    if (record)
        colors->RemoveAll();
    CDC screen;
    CBitmap snapshot;
    CBitmap* oldSnapshot = nullptr;
    CDC target;
    // The dc is borrowed. It has to be detached again at the end, or the CDC destructor would
    // delete the caller's dc.
    target.Attach(hdc);
    // A snapshot is right while the popup's strip is still unpainted. Later the screen already
    // contains the shadow and darkening it again would make it heavier at each repaint, which is
    // why recorded colours are replayed.
    if (!replay) {
        screen.CreateCompatibleDC(&target);
        snapshot.CreateCompatibleBitmap(&target, w, h);
        oldSnapshot = screen.SelectObject(&snapshot);
        SnapshotScreen(&screen, window);
    }
    // The join arrives in screen coordinates, while the shadow pixels count from the window's
    // corner.
    CRect joinLocal = join;
    joinLocal.OffsetRect(-window.left, -window.top);
    INT_PTR next = 0;
    for (const ShadowPixel& p : pixels) {
        COLORREF colour;
        if (replay) {
            colour = colors->GetAt(next++);
        } else {
            // The source is always the snapshot and not the target. That way a pixel listed twice
            // in a tiny window isn't darkened twice, and a memory dc as target works as well.
            colour = screen.GetPixel(p.x, p.y);
            // Pixels under the join keep the plain screen colour, so no shadow falls on the item
            // the popup opened from.
            if (p.alpha != 0 && !joinLocal.PtInRect(CPoint(p.x, p.y)))
                colour = DarkenColor(p.alpha, colour);
            if (record)
                colors->Add(colour);
        }
        target.SetPixelV(p.x, p.y, colour);
    }
    if (oldSnapshot != nullptr)
        screen.SelectObject(oldSnapshot);
    CRect shared;
    // An empty or distant join gives no intersection, and nothing more is painted.
    if (shared.IntersectRect(join, window)) {
        shared.OffsetRect(-window.left, -window.top);
        FillJoinArea(hdc, shared);
        CPen pen(PS_SOLID, 1, m_pSkin->GetMenuBorderColor());
        CPen* old = target.SelectObject(&pen);
        // The area is closed on its short sides and left open on the long ones, where the popup
        // and the opening item meet. A wide overlap therefore gets left and right lines, a tall
        // one top and bottom lines.
        if (shared.Width() > shared.Height()) {
            target.MoveTo(shared.left, shared.top);
            target.LineTo(shared.left, shared.bottom);
            target.MoveTo(shared.right - 1, shared.top);
            target.LineTo(shared.right - 1, shared.bottom);
        } else {
            target.MoveTo(shared.left, shared.top);
            target.LineTo(shared.right, shared.top);
            target.MoveTo(shared.left, shared.bottom - 1);
            target.LineTo(shared.right, shared.bottom - 1);
        }
        target.SelectObject(old);
    }
    target.Detach();
}

void COXMenuSkinXP::DrawItemWindowShadow(HDC hdc, CRect window, int type)
{
    const int w = window.Width();
    const int h = window.Height();
    if (w < 8 || h < 8)
        return;
    CDC target;
    target.Attach(hdc);
    CDC screen;
    screen.CreateCompatibleDC(&target);
    CBitmap snapshot;
    snapshot.CreateCompatibleBitmap(&target, w, h);
    CBitmap* old = screen.SelectObject(&snapshot);
    SnapshotScreen(&screen, window);
    // Reads from the snapshot and writes to the window. Alpha 0 still writes the pixel, which
    // makes that part of the strip look transparent.
    auto put = [&](int x, int y, int alpha) {
        const COLORREF c = screen.GetPixel(x, y);
        target.SetPixel(x, y, alpha != 0 ? DarkenColor(alpha, c) : c);
    };
    const int ramp[4] = {3, 6, 9, 12};
    // The type comes from DrawDroppedItemSides: 1 has the right strip alone, 2 the bottom strip
    // alone, and 3 and 4 have both. The strip that runs up to the open side starts at full
    // strength, from row 1 for type 4 and column 1 for type 3, so the shadow doesn't fade where
    // the item meets the menu.
    if (type != 2) {
        for (int k = 0; k < 4; ++k) {
            const int f = k + 1;
            const int x = w - 1 - k;
            if (type == 4) {
                for (int y = 1; y <= h - 5; ++y)
                    put(x, y, 15 * f);
            } else {
                for (int y = 0; y < 4; ++y)
                    put(x, y, 0);
                for (int y = 7; y >= 4; --y)
                    put(x, y, ramp[y - 4] * f);
                for (int y = 8; y <= h - 5; ++y)
                    put(x, y, 15 * f);
            }
            // The corner belongs to the right strip when both are drawn. Type 1 leaves its last
            // four rows untouched.
            if (type != 1)
                for (int m = 0; m < 4; ++m)
                    put(x, h - 1 - m, ramp[m] * f);
        }
    }
    if (type != 1) {
        for (int m = 0; m < 4; ++m) {
            const int f = m + 1;
            const int y = h - 1 - m;
            if (type == 3) {
                for (int x = 1; x <= w - 5; ++x)
                    put(x, y, 15 * f);
            } else {
                for (int x = 3; x >= 0; --x)
                    put(x, y, 0);
                for (int x = 7; x >= 4; --x)
                    put(x, y, ramp[x - 4] * f);
                for (int x = 8; x <= w - 5; ++x)
                    put(x, y, 15 * f);
            }
        }
    }
    screen.SelectObject(old);
    target.Detach();
}

void COXMenuSkinXP::DrawJoinSeam(CDC* dc, HWND hwnd, const CRect& r, COXBitmapMenu* menu)
{
    if (menu->m_rectJoin.IsRectEmpty())
        return;
    // Moves the join from screen to window coordinates so that it can be compared with `r`.
    CRect window;
    ::GetWindowRect(hwnd, window);
    CRect j = menu->m_rectJoin;
    j.OffsetRect(-window.left, -window.top);
    // The edges must touch exactly. The seam is narrowed along the shared edge to spare the side
    // borders and widened across it to cover the frame line. With r at (0, 0, 100, 60) and a join
    // at (10, -20, 70, 0) it becomes (11, -21, 69, 1), which opens row 0 from x = 11 to 68.
    if (j.bottom == r.top || j.top == r.bottom) {
        j.DeflateRect(1, 0);
        j.InflateRect(0, 1);
    } else if (j.right == r.left || j.left == r.right) {
        j.InflateRect(1, 0);
        j.DeflateRect(0, 1);
    } else {
        return;
    }
    DrawJoinEdge(dc, j);
}

void COXMenuSkinXP::PaintPopupDecoration(CDC* dc, HWND hwnd, CRect r, int marginBottom, COLORREF frame,
                                         COXBitmapMenu* menu)
{
    // Each step paints over the one before: background, image margin, frame, and last the seam,
    // which has to break through the finished frame.
    FillColour(dc, r, m_pSkin->GetMenuColor());
    FillImageMargin(dc,
                    CRect(r.left, r.top + 2, menu->m_nMaxImageWidth + m_metrics[ImageLeft] + r.left + 8, marginBottom));
    FrameColour(dc, r, frame);
    DrawJoinSeam(dc, hwnd, r, menu);
}

LRESULT COXMenuSkinXP::MenuWindowProc(WNDPROC previous, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A popup that doesn't belong to a tracked COXBitmapMenu goes straight to the previous
    // procedure and keeps its usual look.
    COXBitmapMenu* menu = TrackedBitmapMenu();
    if (menu == nullptr)
        return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: menu->AddPopupWindow(hwnd); break;
    case WM_DESTROY:
        // The records go before the window does, so a handle that the system reuses finds no old
        // colours or position.
        menu->RemovePopupWindow(hwnd);
        m_mapPositions.RemoveKey(hwnd);
        // The high bit is set on the Windows 95 family. There the popup beneath, now first in the
        // list, is told to repaint its whole frame.
        if (::GetVersion() & 0x80000000) {
            if (HWND below = menu->GetFirstPopupWindow())
                ::SendMessageW(below, WM_NCPAINT, 1, 0);
        }
        break;
    // Returning here keeps the previous procedure from erasing the background.
    case WM_ERASEBKGND: return 0;
    case WM_WINDOWPOSCHANGING: {
        WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Room for the shadow is added once per size the system asks for:
        // a move, or the size this hook already gave, stays as it is.
        if (!(pos->flags & SWP_NOSIZE)) {
            OXMenuPopupRecord* record = menu->FindPopupRecord(hwnd);
            const CSize asked(pos->cx, pos->cy);
            // A request for 100 x 60 becomes 104 x 64 and is remembered; when 104 x 64 comes back
            // it is left alone. Without a record there is nothing to compare with, and the size
            // grows on each request.
            if (record == nullptr || asked != record->grownSize) {
                pos->cx += 4;
                pos->cy += 4;
                if (record != nullptr)
                    record->grownSize = CSize(pos->cx, pos->cy);
            }
        }
        // Kept for WM_PRINT, which may come while GetWindowRect doesn't yet give this position.
        if (!(pos->flags & SWP_NOMOVE))
            m_mapPositions.SetAt(hwnd, CPoint(pos->x, pos->y));
        break;
    }
    case WM_NCPAINT: {
        // A wParam of 1 stands for the whole window; any other value is the region to be updated,
        // and painting is clipped to it.
        HDC hdc = wParam == 1 ? ::GetWindowDC(hwnd)
                              : ::GetDCEx(hwnd, reinterpret_cast<HRGN>(wParam), DCX_WINDOW | DCX_INTERSECTRGN);
        if (hdc == nullptr)
            return 0;
        CRect window;
        ::GetWindowRect(hwnd, window);
        const int w = window.Width();
        const int h = window.Height();
        CDC dc;
        dc.Attach(hdc);
        // The last 4 pixels on the right and bottom are the shadow strip; `r` is the visible
        // popup. Leaving out everything from 3 pixels inside `r` protects the items. At a width of
        // 104 the popup ends at 100 and the protected part runs from 3 to 97.
        const CRect r(0, 0, w - 4, h - 4);
        dc.ExcludeClipRect(3, 3, w - 7, h - 7);
        m_mapPositions.RemoveKey(hwnd);
        // The first full pass fills the record's colours and later ones replay them. The
        // decoration follows because it repaints all of the frame inside `r`.
        DrawMenuShadow(hdc, window, menu->m_rectJoin, menu->FindPopupColors(hwnd));
        PaintPopupDecoration(&dc, hwnd, r, r.bottom - 4, m_pSkin->GetMenuBorderColor(), menu);
        // Detaching first leaves the dc to ReleaseDC, which is how a window dc must be given back.
        dc.Detach();
        ::ReleaseDC(hwnd, hdc);
        return 0;
    }
    case WM_PRINT: {
        // Composed without dispatching other messages: the popup could be
        // destroyed under a nested dispatch.
        if (!::IsWindow(hwnd))
            return 0;
        CRect window;
        ::GetWindowRect(hwnd, window);
        const int w = window.Width();
        const int h = window.Height();
        CDC target;
        target.Attach(reinterpret_cast<HDC>(wParam));
        CDC memory;
        memory.CreateCompatibleDC(&target);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&target, w, h);
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.IntersectClipRect(0, 0, w, h);
        // The client area sits 3 pixels inside the window, so the origin is moved there while the
        // items print themselves, and moved back for the frame.
        const CPoint origin = memory.SetViewportOrg(3, 3);
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.GetSafeHdc()), lParam);
        memory.SetViewportOrg(origin);
        CPoint stored;
        // The stored position replaces the one from GetWindowRect, so the snapshot for the shadow
        // is taken where the popup was last told to go. It is used once.
        if (m_mapPositions.Lookup(hwnd, stored)) {
            window.OffsetRect(stored.x - window.left, stored.y - window.top);
            m_mapPositions.RemoveKey(hwnd);
        }
        // Null means a fresh snapshot, and the recording that WM_NCPAINT uses stays untouched.
        DrawMenuShadow(memory.GetSafeHdc(), window, menu->m_rectJoin, nullptr);
        const CRect r(0, 0, w - 4, h - 4);
        // The items are already in the bitmap, so they are clipped out before the background is
        // filled around them.
        memory.ExcludeClipRect(3, 3, w - 7, h - 7);
        FillColour(&memory, r, m_pSkin->GetMenuColor());
        FillImageMargin(&memory, CRect(0, 2, menu->m_nMaxImageWidth + m_metrics[ImageLeft] + 8, h - 8));
        FrameColour(&memory, r, ::GetSysColor(COLOR_BTNSHADOW));
        DrawJoinSeam(&memory, hwnd, r, menu);
        // The finished picture reaches the target in one copy, so no half-painted stage shows.
        target.BitBlt(0, 0, w, h, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
        target.Detach();
        return 0;
    }
    default: break;
    }
    // Messages that left the switch get here after the bookkeeping, so the previous procedure sees
    // the enlarged size and position in WM_WINDOWPOSCHANGING.
    return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

void COXMenuSkinXP::DrawPopupWindowFrame(CWnd* window)
{
    CWindowDC dc(window);
    CRect r;
    window->GetWindowRect(r);
    // A window dc counts from the window's own corner. The fill covers the entire window, client
    // area included, and no shadow strip is set aside.
    r.OffsetRect(-r.left, -r.top);
    FillColour(&dc, r, m_pSkin->GetMenuColor());
    COXBitmapMenu* menu = TrackedBitmapMenu();
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    FillColour(&dc, CRect(r.left, r.top + 2, wmax + m_metrics[ImageLeft] + r.left + 7, r.bottom - 4),
               m_pSkin->GetToolbarColor());
    FrameColour(&dc, r, ::GetSysColor(COLOR_BTNSHADOW));
}

namespace {

// The three sides of the dropped item's window; the open side faces the menu.
int DrawDroppedItemSides(CDC* dc, const CRect& c, int side, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    // Bits are tested in the order 1, 2, 8, 4 and the first one set wins. With none set nothing is
    // drawn and 0 is returned, which the callers take as no shadow.
    int type = 0;
    if (side & 1) {
        // Polyline leaves out its last point. Ending one pixel further, at c.bottom + 1, brings
        // the right leg down to row c.bottom, level with the left one; the other shapes overshoot
        // for the same reason.
        const POINT p[] = {{c.left, c.bottom}, {c.left, c.top}, {c.right - 1, c.top}, {c.right - 1, c.bottom + 1}};
        dc->Polyline(p, 4);
        type = 1;
    } else if (side & 2) {
        const POINT p[] = {{c.right, c.top}, {c.left, c.top}, {c.left, c.bottom - 1}, {c.right, c.bottom - 1}};
        dc->Polyline(p, 4);
        type = 2;
    } else if (side & 8) {
        const POINT p[] = {
            {c.left, c.top}, {c.left, c.bottom - 1}, {c.right - 1, c.bottom - 1}, {c.right - 1, c.top - 1}};
        dc->Polyline(p, 4);
        type = 4;
    } else if (side & 4) {
        const POINT p[] = {{c.left, c.top}, {c.right, c.top}, {c.right, c.bottom - 1}, {c.left - 1, c.bottom - 1}};
        dc->Polyline(p, 4);
        type = 3;
    }
    dc->SelectObject(old);
    return type;
}

}  // namespace

void COXMenuSkinXP::PaintDroppedItemWindow(CWnd* window)
{
    // A window of another class gives null and counts as side 0: it is validated by the CPaintDC
    // but gets no lines or shadow.
    COXDroppedItemWnd* item = dynamic_cast<COXDroppedItemWnd*>(window);
    CPaintDC dc(window);
    CRect c;
    window->GetClientRect(c);
    // The inner 4 pixels at the right and bottom are left to the shadow strips.
    c.right -= 4;
    c.bottom -= 4;
    const int type = DrawDroppedItemSides(&dc, c, item != nullptr ? item->m_nSide : 0, ::GetSysColor(COLOR_BTNSHADOW));
    if (type != 0) {
        CRect w;
        window->GetWindowRect(w);
        // The window's screen rectangle locates the snapshot, while its width and height place the
        // strips in a client dc. The two agree as long as the window has no non-client border.
        DrawItemWindowShadow(dc.GetSafeHdc(), w, type);
    }
}

// ---------------------------------------------------------------------------
// Office 2003

void COXMenuSkin2003::DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect item, CRect imageArea,
                                         COXBitmapMenu* menu)
{
    // The hot bar is the same as in XP; the gradient below is for the resting and disabled states.
    if ((flags & ODS_SELECTED) && !(flags & ODS_DISABLED)) {
        COXMenuSkinXP::DrawItemBackground(dc, flags, info, item, imageArea, menu);
        return;
    }
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    FillColour(dc, item, m_pSkin2003->GetMenuColor());
    COLORREF light = m_pSkin2003->GetMenuLightColor();
    COLORREF dark = m_pSkin2003->GetMenuDarkColor();
    // Blending a little black into both ends keeps the gradient's shape but sets these items apart
    // from their neighbours.
    if (flags & OXMENU_SETOFF) {
        light = ::MixColors(light, RGB(0, 0, 0), 0.93f, 0.07f);
        dark = ::MixColors(dark, RGB(0, 0, 0), 0.93f, 0.07f);
    }
    m_pSkin2003->DrawGradient(
        dc, CRect(item.left - 2, item.top, wmax + m_metrics[BandExtra] + m_metrics[ImageLeft], item.bottom), light,
        dark, FALSE);
}

void COXMenuSkin2003::DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void* unused)
{
    if (!HasImage(info) || (info->bCheckOnly && !(flags & ODS_CHECKED)))
        return;
    // The XP version serves the disabled silhouette alone. Here a selected image is not lifted and
    // casts no shadow.
    if (flags & ODS_DISABLED) {
        COXMenuSkinXP::DrawImage(dc, flags, info, image, unused);
        return;
    }
    ::ImageList_Draw(info->pImageList->GetSafeHandle(), ImageIndex(flags, info), dc->GetSafeHdc(), image.left,
                     image.top, ILD_TRANSPARENT);
}

void COXMenuSkin2003::DrawSeparator(CDC* dc, CRect item, COXBitmapMenu* menu)
{
    const int wmax = menu != nullptr ? menu->m_nMaxImageWidth : 0;
    FillColour(dc, item, m_pSkin2003->GetMenuColor());
    // Repeats the band of an ordinary item, with the same edges and colours, so the image column
    // runs on through the separator.
    m_pSkin2003->DrawGradient(
        dc, CRect(item.left - 2, item.top, wmax + m_metrics[BandExtra] + m_metrics[ImageLeft], item.bottom),
        m_pSkin2003->GetMenuLightColor(), m_pSkin2003->GetMenuDarkColor(), FALSE);
    CPen pen(PS_SOLID, 1, m_pSkin2003->GetSeparatorColor());
    CPen* old = dc->SelectObject(&pen);
    const int y = (item.top + item.bottom) / 2;
    dc->MoveTo(m_metrics[TextGap] + wmax + m_metrics[ImageLeft], y);
    dc->LineTo(item.right, y);
    dc->SelectObject(old);
}

void COXMenuSkin2003::FillImageMargin(CDC* dc, CRect rect)
{
    // PaintPopupDecoration ends the margin 4 pixels above the popup's bottom; adding 2 leaves a
    // gap of 2, equal to the one at the top.
    rect.bottom += 2;
    m_pSkin2003->DrawGradient(dc, rect, m_pSkin2003->GetMenuLightColor(), m_pSkin2003->GetMenuDarkColor(), FALSE);
}

void COXMenuSkin2003::DrawJoinEdge(CDC* dc, CRect rect)
{
    // Fills the whole seam, where the XP version draws just its outline, so the gradient carries
    // on across the join.
    m_pSkin2003->DrawGradient(dc, rect, m_pSkin2003->GetMenuLightColor(), m_pSkin2003->GetMenuBarItemDarkColor(), TRUE);
}

void COXMenuSkin2003::PaintDroppedItemWindow(CWnd* window)
{
    COXDroppedItemWnd* item = dynamic_cast<COXDroppedItemWnd*>(window);
    CPaintDC dc(window);
    CRect c;
    window->GetClientRect(c);
    if (item != nullptr && item->m_pToolBar != nullptr && item->m_nButton >= 0) {
        // The structure starts out zeroed, so it has defined contents even if the toolbar doesn't
        // fill it.
        TBBUTTON button{};
        item->m_pToolBar->SendMessage(TB_GETBUTTON, item->m_nButton, reinterpret_cast<LPARAM>(&button));
        CRect r;
        item->m_pToolBar->SendMessage(TB_GETITEMRECT, item->m_nButton, reinterpret_cast<LPARAM>(&r));
        // The button's rectangle goes from toolbar to screen to this window's coordinates, so the
        // copy painted here lies exactly over the real button.
        item->m_pToolBar->ClientToScreen(r);
        window->ScreenToClient(r);
        m_pSkin2003->DrawGradient(&dc, r, m_pSkin2003->GetMenuLightColor(), m_pSkin2003->GetMenuBarItemDarkColor(),
                                  TRUE);
        // The button is drawn by the toolbar skin itself to look the same in both places. A skin
        // outside the XP family leaves just the gradient.
        if (COXToolbarSkinXP* skin = dynamic_cast<COXToolbarSkinXP*>(m_pSkin2003->GetToolbarSkin()))
            skin->DrawButton(&dc, &button, r, item->m_pToolBar, FALSE);
    }
    c.right -= 4;
    c.bottom -= 4;
    // The border comes after the button, whose gradient would otherwise paint over it.
    const int type =
        DrawDroppedItemSides(&dc, c, item != nullptr ? item->m_nSide : 0, m_pSkin2003->GetMenuBorderColor());
    if (type != 0) {
        CRect w;
        window->GetWindowRect(w);
        DrawItemWindowShadow(dc.GetSafeHdc(), w, type);
    }
}
