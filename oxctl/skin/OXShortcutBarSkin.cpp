/*
 * Draws the group headers, list backgrounds and item frames of a shortcut bar in classic, XP and
 * Office 2003 looks. A header is built in layers: background, image, text moved right by the
 * image's width, and the drop marks on top. Which group is expanded, hot, pressed, dragged or a
 * drop target is read from the bar through StateOf, and a bar without that state gets no header at
 * all. The helpers for image, text and drop marks are shared, while the 2003 look replaces the
 * header and background painting.
 */
#include <algorithm>

#include "oxctl/skin/OXShortcutBarSkin.h"

namespace {

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

// End colours of the 2003 header gradient for a hot and for an expanded group. A header that is
// both uses the expanded colour with the two ends swapped.
const COLORREF kHotHeader = RGB(247, 192, 91);
const COLORREF kOpenHeader = RGB(238, 149, 21);

// Tries three sources in order: the colour the bar holds for the list's group, the colour the list
// window itself reports, and the skin's default when there is no window to ask.
COLORREF ListBack(COXShortcutBarSkin* skin, CWnd* list)
{
    if (COXShortcutListSkinState* state = dynamic_cast<COXShortcutListSkinState*>(list)) {
        if (state->m_pBar != nullptr)
            return state->m_pBar->GetGroupListBkColor(state->m_hGroup);
    }
    if (list != nullptr && list->GetSafeHwnd() != nullptr)
        return static_cast<COLORREF>(list->SendMessage(LVM_GETBKCOLOR));
    return skin->GetListBackColor(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared bodies

void COXShortcutBarSkin::FillBackground(CDC* dc, CRect rect, CWnd* window, BOOL useColour, COLORREF colour)
{
    // For a shortcut list the rectangle is moved to the origin with its size kept, so 10,40,110,90
    // becomes 0,0,100,50. Other windows are filled where the caller says.
    if (dynamic_cast<COXShortcutListSkinState*>(window) != nullptr)
        rect.OffsetRect(-rect.left, -rect.top);
    FillColour(dc, rect, useColour ? colour : GetListBackColor(window));
}

// Returns the width drawn, or 0 when there is no usable image list or the group has no image, so
// callers can add the result to their left edge without a test.
int COXShortcutBarSkin::DrawGroupImage(ShortcutGroupHandle group, CWnd* bar, CDC* dc, int x, int y)
{
    COXShortcutBarSkinState* state = StateOf(bar);
    if (state == nullptr || state->m_pHeaderImageList == nullptr ||
        state->m_pHeaderImageList->GetSafeHandle() == nullptr)
        return 0;
    const int index =
        group == state->m_hExpandedGroup ? state->GetGroupExpandedImage(group) : state->GetGroupImage(group);
    if (index < 0)
        return 0;
    state->m_pHeaderImageList->Draw(dc, index, CPoint(x, y), ILD_TRANSPARENT);
    IMAGEINFO info{};
    // The image's rectangle inside the list's bitmap gives its width.
    state->m_pHeaderImageList->GetImageInfo(index, &info);
    return info.rcImage.right - info.rcImage.left;
}

void COXShortcutBarSkin::DrawGroupText(ShortcutGroupHandle group, CWnd* bar, CDC* dc, CRect rect, UINT format,
                                       BOOL bold)
{
    COXShortcutBarSkinState* state = StateOf(bar);
    // The space can be used up already, because the header moves the left edge past the image
    // before calling this.
    if (state == nullptr || rect.left >= rect.right)
        return;
    const CString text = state->GetGroupText(group);
    if (text.IsEmpty())
        return;
    const int mode = dc->SetBkMode(TRANSPARENT);
    COLORREF colour = state->GetGroupHeaderTextColor(group);
    // Matches the inverted background that DrawGroupHeader gives the dragged group.
    if (group == state->m_hDragGroup)
        colour = ::InvertColor(colour);
    const COLORREF oldColour = dc->SetTextColor(colour);
    LOGFONTW lf{};
    if (!state->GetGroupHeaderFont(group, &lf))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // Adds 300 to the weight and stops at 1000. An unset weight of 0 counts as 400, so both 0 and
    // 400 become 700, while 800 becomes 1000.
    if (bold || ((state->m_dwBarStyle & SCBS_BOLD_EXPANDED) && group == state->m_hExpandedGroup))
        lf.lfWeight = std::min<int>((lf.lfWeight == 0 ? 400 : lf.lfWeight) + 300, 1000L);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    dc->DrawText(text, rect, format);
    dc->SelectObject(old);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(mode);
}

// Marks the group under a drag with a frame and an arrow at each side. Nothing is drawn without a
// drag, on other groups, or when the dragged group is its own target.
void COXShortcutBarSkin::DrawDropArrows(ShortcutGroupHandle group, CWnd* bar, CDC* dc, LPDRAWITEMSTRUCT dis)
{
    COXShortcutBarSkinState* state = StateOf(bar);
    if (state == nullptr || state->m_hDragGroup == nullptr || group != state->m_hDropGroup ||
        group == state->m_hDragGroup)
        return;
    const COLORREF header = state->GetGroupHeaderBkColor(group);
    // Red marks would be lost on a reddish header, so those get blue ones.
    const COLORREF colour = ::IsColorNear(header, RGB(255, 0, 0), 64) ? RGB(0, 0, 255) : RGB(255, 0, 0);
    CRect r = dis->rcItem;
    {
        CBrush brush(colour);
        dc->FrameRect(r, &brush);
    }
    r.DeflateRect(4, 4);
    const int order = state->GetGroupOrder(group);
    const int dragOrder = state->GetGroupOrder(state->m_hDragGroup);
    if (order == dragOrder)
        return;
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    auto line = [&](int x1, int y1, int x2, int y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    // The arrows point up when the target stands before the dragged group and down when it stands
    // after it.
    const bool up = order < dragOrder;
    // y of an arrow row: from the top for up-arrows, mirrored from the bottom.
    auto y = [&](int offset) { return up ? r.top + offset : r.bottom - offset; };
    const int l = r.left;
    const int rt = r.right;
    // Three strokes side by side make the shaft, and the rows below make a head 7, 5, 3 and 1
    // pixels wide. With r.top at 4 an up-arrow has its shaft in rows 8 to 13 and its tip in row 4.
    for (int s = 2; s <= 4; ++s) {
        line(l + s, y(9), l + s, y(3));
        line(rt - s, y(9), rt - s, y(3));
    }
    line(l, y(3), l + 7, y(3));
    line(l + 1, y(2), l + 6, y(2));
    line(l + 2, y(1), l + 5, y(1));
    line(l + 3, y(0), l + 4, y(0));
    line(rt, y(3), rt - 7, y(3));
    line(rt - 1, y(2), rt - 6, y(2));
    line(rt - 2, y(1), rt - 5, y(1));
    line(rt - 3, y(0), rt - 4, y(0));
    dc->SelectObject(old);
}

void COXShortcutBarSkin::DrawGroupHeader(LPDRAWITEMSTRUCT dis, CWnd* bar)
{
    COXShortcutBarSkinState* state = StateOf(bar);
    if (state == nullptr)
        return;
    // The item ID carries the group handle, not an index.
    ShortcutGroupHandle g = reinterpret_cast<ShortcutGroupHandle>(static_cast<UINT_PTR>(dis->itemID));
    CDC dc;
    dc.Attach(dis->hDC);
    // The DC belongs to the sender of the draw request. Its state is restored at the end and the
    // handle detached, since the CDC destructor would otherwise delete it.
    const int saved = dc.SaveDC();
    CRect r = dis->rcItem;
    COLORREF a = state->GetGroupHeaderBkColor(g);
    if (g == state->m_hDragGroup)
        a = ::InvertColor(a);
    const COLORREF light = ::ShiftColor(a, 64);
    const COLORREF dark = ::ShiftColor(a, -128);
    // Each pair holds the top-left and bottom-right colour of one ring. Light over dark looks
    // raised, and dark over light looks sunken.
    COLORREF outer[2] = {light, dark};
    COLORREF inner[2] = {light, dark};
    if (state->m_dwBarStyle & SCBS_HOT_HEADERS) {
        const bool hot = g == state->m_hHotGroup;
        inner[0] = a;
        inner[1] = a;
        // A dragged header, or one drawn into a drag image, keeps the flat inner ring whatever is
        // hot or pressed. Otherwise a hot header gets a dark lower inner edge, but only while no
        // group is pressed. The pressed group looks sunken under the cursor and falls back to that
        // dark edge when the cursor leaves it.
        if (g == state->m_hDragGroup || state->m_bCreatingDragImage) {
        } else if (state->m_hPressedGroup == nullptr) {
            if (hot)
                inner[1] = dark;
        } else if (g == state->m_hPressedGroup) {
            if (hot) {
                outer[0] = dark;
                outer[1] = a;
                inner[0] = dark;
                inner[1] = light;
            } else {
                inner[1] = dark;
            }
        }
    }
    dc.Draw3dRect(r, outer[0], outer[1]);
    r.DeflateRect(1, 1);
    dc.Draw3dRect(r, inner[0], inner[1]);
    r.DeflateRect(1, 1);
    FillColour(&dc, r, a);
    // Two space widths of margin on each side, measured in the font the DC came with, because the
    // header font is selected later in DrawGroupText.
    const int space = dc.GetTextExtent(L" ", 1).cx * 2;
    r.left += space;
    r.right -= space;
    r.left += DrawGroupImage(g, bar, &dc, r.left, r.top);
    DrawGroupText(g, bar, &dc, r, state->GetGroupHeaderTextFormat(g), FALSE);
    DrawDropArrows(g, bar, &dc, dis);
    dc.RestoreDC(saved);
    dc.Detach();
}

// ---------------------------------------------------------------------------
// Classic and XP

void COXShortcutBarSkinClassic::DrawItemFrame(CDC* dc, CRect rect, BOOL hot, BOOL pressed, CWnd* list)
{
    const COLORREF base = ListBack(this, list);
    const COLORREF light = ::ShiftColor(base, 64);
    const COLORREF dark = ::ShiftColor(base, -128);
    // Pressed wins over hot, and an item that is neither gets no frame.
    if (pressed)
        dc->Draw3dRect(rect, dark, light);
    else if (hot)
        dc->Draw3dRect(rect, light, dark);
}

void COXShortcutBarSkinXP::DrawItemFrame(CDC* dc, CRect rect, BOOL hot, BOOL pressed, CWnd*)
{
    CPen pen(PS_SOLID, 1, m_pSkin->GetHotBorderColor());
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush brush;
    CBrush* oldBrush = nullptr;
    // Hot and pressed together take the pressed colour, hot alone the hot colour, pressed alone
    // the checked colour. With neither, Rectangle still draws the outline and fills it with the
    // brush already in the DC.
    if (hot || pressed) {
        brush.CreateSolidBrush(hot && pressed ? m_pSkin->GetPressedColor()
                                              : (hot ? m_pSkin->GetHotColor() : m_pSkin->GetCheckedColor()));
        oldBrush = dc->SelectObject(&brush);
    }
    dc->Rectangle(rect);
    if (oldBrush != nullptr)
        dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// ---------------------------------------------------------------------------
// Office 2003

void COXShortcutBarSkin2003::FillBackground(CDC* dc, CRect rect, CWnd* window, BOOL useColour, COLORREF colour)
{
    if (COXShortcutListSkinState* list = dynamic_cast<COXShortcutListSkinState*>(window);
        list != nullptr && list->m_pBarWnd != nullptr) {
        CRect barWindow;
        list->m_pBarWnd->GetWindowRect(barWindow);
        CRect listWindow;
        window->GetWindowRect(listWindow);
        CRect barClient;
        list->m_pBarWnd->GetClientRect(barClient);
        // Places the bar's area in the list's coordinates, so that the list shows its own part of
        // one gradient spanning the bar. With the bar at 100,100, the list at 110,150, rect at 0,0
        // and a bar client of 200 by 400, the fill runs from -10,-50 to 190,350.
        const int left = barWindow.left - listWindow.left - rect.left;
        const int top = barWindow.top - listWindow.top - rect.top;
        rect.SetRect(left, top, left + barClient.Width(), top + barClient.Height());
    }
    if (useColour) {
        FillColour(dc, rect, colour);
        return;
    }
    const COLORREF half = m_pSkin2003->GetHalfHighlightColor();
    m_pSkin2003->FillFourColorGradient(dc, rect, m_pSkin2003->GetMenuLightColor(), half, half, half);
}

void COXShortcutBarSkin2003::DrawGroupHeader(LPDRAWITEMSTRUCT dis, CWnd* bar)
{
    COXShortcutBarSkinState* state = StateOf(bar);
    if (state == nullptr)
        return;
    ShortcutGroupHandle g = reinterpret_cast<ShortcutGroupHandle>(static_cast<UINT_PTR>(dis->itemID));
    CDC dc;
    dc.Attach(dis->hDC);
    const int saved = dc.SaveDC();
    const CRect item = dis->rcItem;
    const bool open = g == state->m_hExpandedGroup;
    const bool hot = g == state->m_hHotGroup;
    const COLORREF light = m_pSkin2003->GetMenuLightColor();
    if (open && hot)
        m_pSkin2003->FillFourColorGradient(&dc, item, kOpenHeader, kOpenHeader, light, light);
    else if (open)
        m_pSkin2003->FillFourColorGradient(&dc, item, light, light, kOpenHeader, kOpenHeader);
    else if (hot)
        m_pSkin2003->FillFourColorGradient(&dc, item, light, light, kHotHeader, kHotHeader);
    else
        m_pSkin2003->FillFourColorGradient(&dc, item, light, light, m_pSkin2003->GetHalfHighlightColor(),
                                           m_pSkin2003->GetHalfHighlightColor());
    FillColour(&dc, CRect(item.left, item.bottom - 1, item.right, item.bottom), RGB(0, 45, 150));
    CRect r = item;
    r.OffsetRect(6, 6);
    // The second 6 is the gap after the image: a 16-pixel image puts the text 28 pixels from the
    // item's left edge. Without an image the gap remains and the text starts at 12.
    r.left += DrawGroupImage(g, bar, &dc, r.left, r.top) + 6;
    DrawGroupText(g, bar, &dc, r, DT_VCENTER, TRUE);
    DrawDropArrows(g, bar, &dc, dis);
    dc.RestoreDC(saved);
    dc.Detach();
}

void COXShortcutBarSkin2003::DrawTitleBand(CWnd* bar, CDC* dc)
{
    COXShortcutBarSkinState* state = StateOf(bar);
    CRect band;
    bar->GetClientRect(band);
    band.bottom = 25;
    m_pSkin2003->FillFourColorGradient(dc, band, RGB(85, 130, 211), RGB(85, 130, 211), RGB(3, 56, 147),
                                       RGB(3, 56, 147));
    // Without an expanded group the band stays plain, but it is still painted and still excluded
    // below.
    if (state != nullptr && state->m_hExpandedGroup != nullptr) {
        const CString text = state->GetGroupText(state->m_hExpandedGroup);
        if (!text.IsEmpty()) {
            const int mode = dc->SetBkMode(TRANSPARENT);
            const COLORREF colour = dc->SetTextColor(RGB(255, 255, 255));
            LOGFONTW lf{};
            if (!state->GetGroupHeaderFont(state->m_hExpandedGroup, &lf))
                ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
            // Only the size and weight of the group's font are replaced. A positive height is the
            // cell height, not the character height.
            lf.lfHeight = 22;
            lf.lfWeight = 700;
            CFont font;
            font.CreateFontIndirect(&lf);
            CFont* old = dc->SelectObject(&font);
            CRect text_rect = band;
            text_rect.OffsetRect(6, 2);
            dc->DrawText(text, text_rect, DT_VCENTER);
            dc->SelectObject(old);
            dc->SetTextColor(colour);
            dc->SetBkMode(mode);
        }
    }
    // Keeps later painting through this DC off the band, so the band has to be drawn before the
    // rest of the bar. Doing this any earlier would clip away the title itself.
    dc->ExcludeClipRect(band);
}

// Uses the current skin's object if there is a skin. Otherwise a classic one is created on the
// first call and reused through the caller's pointer.
COXShortcutBarSkin* OXGetShortcutBarSkin(COXShortcutBarSkin*& own)
{
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetShortcutBarSkin();
    if (own == nullptr)
        own = new COXShortcutBarSkinClassic;
    return own;
}
