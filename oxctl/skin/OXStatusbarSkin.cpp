/*
 * Paints a status bar whose panes can also hold an image, a progress control or their own font.
 * The bar hands WM_PAINT to the current skin's painter, or to a private classic one, and the
 * painter calls back into the bar for texts, rectangles and images. Per-pane extras sit in lists
 * indexed like the panes, which may be shorter than the pane count and hold null. Progress
 * controls are created and placed in UpdateAllPanes, which also runs after WM_SIZE.
 */
#include <algorithm>

#include "oxctl/skin/OXStatusbarSkin.h"

IMPLEMENT_DYNAMIC(COXPaneStatusBar, CStatusBar)

namespace {

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

template <class T>
T* At(const std::vector<T*>& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

// Grows the list with nulls until index fits: index 4 on a list of 2 leaves 5 entries. Callers
// must rule out a negative index first. The reference points into the vector, so it is valid only
// until that list grows again.
template <class T>
T*& Slot(std::vector<T*>& list, int index)
{
    if (static_cast<int>(list.size()) <= index)
        list.resize(static_cast<size_t>(index) + 1, nullptr);
    return list[static_cast<size_t>(index)];
}

}  // namespace

// ---------------------------------------------------------------------------
// The pane status bar

COXPaneStatusBar::~COXPaneStatusBar()
{
    for (COXPaneImage* image : m_images)
        delete image;
    for (COXPaneProgress* progress : m_progress)
        delete progress;
    delete m_pOwnSkin;
}

COXStatusbarSkin* COXPaneStatusBar::GetStatusbarSkin()
{
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetStatusbarSkin();
    if (m_pOwnSkin == nullptr)
        m_pOwnSkin = new COXStatusbarSkinClassic;
    return m_pOwnSkin;
}

// Returns FALSE for a bad index or a null bitmap, and the handle then stays with the caller. On
// success the record takes the handle over through Attach, and the pane's previous record is
// deleted.
BOOL COXPaneStatusBar::SetPaneImage(int index, HBITMAP bitmap, int mode, COLORREF transparent)
{
    if (index < 0 || index >= GetCount() || bitmap == nullptr)
        return FALSE;
    COXPaneImage*& slot = Slot(m_images, index);
    delete slot;
    slot = new COXPaneImage;
    slot->bitmap.Attach(bitmap);
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof(info), &info);
    slot->width = info.bmWidth;
    slot->height = info.bmHeight;
    slot->mode = mode;
    slot->transparent = transparent;
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

COXPaneImage* COXPaneStatusBar::GetPaneImageRecord(int index) const
{
    return At(m_images, index);
}

// Calling this again for the same pane keeps the record and its control and changes only whether
// the percentage is shown. With no window yet, creating the control is left to a later
// UpdateAllPanes.
BOOL COXPaneStatusBar::SetPaneProgress(int index, BOOL showPercent)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    COXPaneProgress*& slot = Slot(m_progress, index);
    if (slot == nullptr)
        slot = new COXPaneProgress;
    slot->bShowPercent = showPercent;
    UINT id;
    UINT style;
    int width;
    GetPaneInfo(index, id, style, width);
    SetPaneInfo(index, id, style | SBPS_PROGRESS, width);
    if (GetSafeHwnd() != nullptr)
        UpdateAllPanes(TRUE, FALSE);
    return TRUE;
}

CProgressCtrl* COXPaneStatusBar::GetPaneProgress(int index)
{
    COXPaneProgress* progress = At(m_progress, index);
    return progress != nullptr && progress->bCreated ? &progress->control : nullptr;
}

// Stores the pointer as given, so the font must outlive its use here. Null returns the pane to the
// bar's font.
void COXPaneStatusBar::SetPaneFont(int index, CFont* font)
{
    if (index >= 0 && index < GetCount())
        Slot(m_fonts, index) = font;
}

CFont* COXPaneStatusBar::GetPaneFont(int index) const
{
    // Not every pane has a font entry: those without use the bar's font.
    return At(m_fonts, index);
}

// Takes borders[2] off both sides and borders[0] + 1 off top and bottom. With borders[0] = 0 and
// borders[2] = 2, a pane of 100..200 by 2..22 becomes 102..198 by 3..21, or 3..20 with
// shrinkBottom. An empty item rectangle gives FALSE.
BOOL COXPaneStatusBar::GetPaneInnerRect(int index, CRect& rect, BOOL shrinkBottom) const
{
    GetItemRect(index, rect);
    if (rect.IsRectEmpty())
        return FALSE;
    int borders[3] = {};
    SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    rect.left += borders[2];
    rect.right -= borders[2];
    rect.top += borders[0] + 1;
    rect.bottom -= borders[0] + 1 + (shrinkBottom ? 1 : 0);
    return TRUE;
}

// Height is centred if the image fits and cut to r if not. Mode 1 fills r, modes 3 and 6 centre
// horizontally, 4 and 7 align right, others stay left. A 16 x 20 image in a 100 x 16 pane gets a
// 16 x 16 destination, moved right by 42 in mode 3 and by 84 in mode 4.
void COXPaneStatusBar::PlaceImage(const CRect& r, CSize size, int mode, CRect& destination, CSize& source)
{
    const int w = size.cx;
    const int h = size.cy;
    const int dy = r.Height() - h;
    const int dx = r.Width() - w;
    const int hh = dy > 0 ? h : r.Height();
    const int ww = dx > 0 ? w : r.Width();
    const int top = dy > 0 ? r.top + dy / 2 : r.top;
    destination.SetRect(r.left, top, r.left + ww, top + hh);
    source = CSize(w, h);
    switch (mode) {
    case 1: destination = r; break;
    case 3:
    case 6:
        if (dx > 0)
            destination.OffsetRect(dx / 2, 0);
        break;
    case 4:
    case 7:
        if (dx > 0)
            destination.OffsetRect(dx, 0);
        break;
    default: break;
    }
    // Modes 5 to 7 crop an oversized image instead of squeezing it in: the 16 x 20 image has a 16
    // x 16 source in mode 6 but 16 x 20 in mode 3.
    if (mode >= 5 && mode <= 7)
        source = destination.Size();
}

void COXPaneStatusBar::DrawPaneImage(CDC* dc, int index, UINT style)
{
    if (style & SBPS_DISABLED)
        return;
    COXPaneImage* image = At(m_images, index);
    CRect r;
    if (image == nullptr || !GetPaneInnerRect(index, r, FALSE))
        return;
    CRect destination;
    CSize source;
    PlaceImage(r, CSize(image->width, image->height), image->mode, destination, source);
    DrawTransparentImage(dc, image, destination, source);
}

void COXPaneStatusBar::DrawTransparentImage(CDC* dc, COXPaneImage* image, CRect d, CSize s)
{
    CDC imageDC;
    imageDC.CreateCompatibleDC(dc);
    CBitmap* oldImage = imageDC.SelectObject(&image->bitmap);
    CPoint size(image->width, image->height);
    imageDC.DPtoLP(&size);
    const int w = size.x;
    const int h = size.y;
    ::SetMapMode(imageDC.GetSafeHdc(), ::GetMapMode(dc->GetSafeHdc()));
    CDC mask, inverse, work, save;
    mask.CreateCompatibleDC(dc);
    inverse.CreateCompatibleDC(dc);
    work.CreateCompatibleDC(dc);
    save.CreateCompatibleDC(dc);
    CBitmap maskBitmap, inverseBitmap, workBitmap, saveBitmap;
    maskBitmap.Attach(::CreateBitmap(w, h, 1, 1, nullptr));
    inverseBitmap.Attach(::CreateBitmap(w, h, 1, 1, nullptr));
    workBitmap.CreateCompatibleBitmap(dc, w, h);
    saveBitmap.CreateCompatibleBitmap(dc, w, h);
    CBitmap* oldMask = mask.SelectObject(&maskBitmap);
    CBitmap* oldInverse = inverse.SelectObject(&inverseBitmap);
    CBitmap* oldWork = work.SelectObject(&workBitmap);
    CBitmap* oldSave = save.SelectObject(&saveBitmap);
    // The image's own bitmap is altered below, where its transparent pixels are blacked out. This
    // copy is written back at the end so that the next paint finds the image intact.
    save.BitBlt(0, 0, w, h, &imageDC, 0, 0, SRCCOPY);
    // Copying colour to monochrome turns pixels of the source's background colour white and the
    // rest black, so the mask is white where the image is transparent. The old colour must return
    // before the inverse is ANDed into imageDC, whose background colour the white bits take.
    const COLORREF back = imageDC.SetBkColor(image->transparent);
    mask.BitBlt(0, 0, w, h, &imageDC, 0, 0, SRCCOPY);
    imageDC.SetBkColor(back);
    inverse.BitBlt(0, 0, w, h, &mask, 0, 0, NOTSRCCOPY);
    // The background is kept under transparent pixels and blacked out elsewhere, and the image
    // gets the opposite treatment, so ORing the two joins them without mixing colours.
    work.StretchBlt(0, 0, w, h, dc, d.left, d.top, d.Width(), d.Height(), SRCCOPY);
    work.BitBlt(0, 0, w, h, &mask, 0, 0, SRCAND);
    imageDC.BitBlt(0, 0, w, h, &inverse, 0, 0, SRCAND);
    work.BitBlt(0, 0, w, h, &imageDC, 0, 0, SRCPAINT);
    dc->StretchBlt(d.left, d.top, d.Width(), d.Height(), &work, 0, 0, s.cx, s.cy, SRCCOPY);
    imageDC.BitBlt(0, 0, w, h, &save, 0, 0, SRCCOPY);
    mask.SelectObject(oldMask);
    inverse.SelectObject(oldInverse);
    work.SelectObject(oldWork);
    save.SelectObject(oldSave);
    imageDC.SelectObject(oldImage);
}

// Measures 999% in the font DrawItem uses for this pane, so three digits fit and the control does
// not shift as the number grows.
int COXPaneStatusBar::PercentWidth(int index)
{
    CClientDC dc(this);
    CFont* font = GetPaneFont(index);
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    HGDIOBJ oldBarFont = nullptr;
    if (font == nullptr) {
        HFONT barFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (barFont != nullptr)
            oldBarFont = dc.SelectObject(barFont);
    }
    CRect measure(0, 0, 0, 0);
    dc.DrawText(L"999%", -1, measure, DT_CALCRECT | DT_SINGLELINE);
    if (old != nullptr)
        dc.SelectObject(old);
    if (oldBarFont != nullptr)
        dc.SelectObject(oldBarFont);
    return measure.Width();
}

// Returns FALSE while the pane has no rectangle; bCreated then stays unset and UpdateAllPanes
// tries again on its next call. The pane index serves as the control's child id.
BOOL COXPaneStatusBar::CreatePaneProgress(int index, COXPaneProgress* progress)
{
    if (progress->bCreated)
        return TRUE;
    if (!GetPaneInnerRect(index, progress->rect, TRUE))
        return FALSE;
    if (progress->bShowPercent)
        progress->rect.left += PercentWidth(index);
    SetPaneText(index, L"", TRUE);
    if (!progress->control.Create(WS_CHILD | WS_VISIBLE, progress->rect, this, static_cast<UINT>(index)))
        return FALSE;
    progress->control.ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    return TRUE;
}

void COXPaneStatusBar::UpdateAllPanes(BOOL updateRects, BOOL updateTexts)
{
    if (updateRects) {
        // The base class must lay out the panes first, because the progress rectangles are derived
        // from GetItemRect.
        CStatusBar::UpdateAllPanes(TRUE, FALSE);
        for (int i = 0; i < GetCount(); ++i) {
            COXPaneProgress* progress = At(m_progress, i);
            if (progress == nullptr || !(GetPaneStyle(i) & SBPS_PROGRESS))
                continue;
            const int percent = PercentWidth(i);
            if (!progress->bCreated)
                progress->bCreated = CreatePaneProgress(i, progress);
            // The rectangle is fetched afresh each time, so the percentage width is added once and
            // does not pile up over repeated resizes.
            if (progress->bCreated && GetPaneInnerRect(i, progress->rect, TRUE)) {
                if (progress->bShowPercent)
                    progress->rect.left += percent;
                progress->control.SetWindowPos(nullptr, progress->rect.left, progress->rect.top, progress->rect.Width(),
                                               progress->rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            }
        }
    }
    if (updateTexts)
        CStatusBar::UpdateAllPanes(FALSE, TRUE);
}

void COXPaneStatusBar::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int index = static_cast<int>(dis->itemID);
    if (GetPaneStyle(index) & SBPS_PROGRESS) {
        COXPaneProgress* progress = At(m_progress, index);
        if (progress == nullptr || !progress->bShowPercent || !progress->bCreated)
            return;
    }
    CDC dc;
    dc.Attach(dis->hDC);
    CFont* font = GetPaneFont(index);
    HGDIOBJ old = font != nullptr ? dc.SelectObject(font->GetSafeHandle())
                                  : dc.SelectObject(reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    const int mode = dc.SetBkMode(TRANSPARENT);
    const COLORREF colour = dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    CRect r = dis->rcItem;
    r.DeflateRect(3, 0);
    CString text = GetPaneText(index);
    COXPaneProgress* progress = At(m_progress, index);
    if (progress != nullptr && progress->bCreated && progress->bShowPercent) {
        const int lower = static_cast<int>(progress->control.SendMessage(PBM_GETRANGE, TRUE));
        const int upper = static_cast<int>(progress->control.SendMessage(PBM_GETRANGE, FALSE));
        const int pos = static_cast<int>(progress->control.SendMessage(PBM_GETPOS));
        // A range of 0..200 at position 50 gives 25. An empty range gives 0 rather than MulDiv's
        // failure value of -1.
        const int percent = upper > lower ? MulDiv(pos - lower, 100, upper - lower) : 0;
        text.Format(L"%d%%", percent);
    }
    dc.DrawText(text, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SetTextColor(colour);
    dc.SetBkMode(mode);
    if (old != nullptr)
        dc.SelectObject(old);
    // The handle belongs to the caller; without Detach the CDC destructor would delete it.
    dc.Detach();
}

LRESULT COXPaneStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Painting goes wholly to the skin, which must validate the window itself, through Default or
    // CPaintDC, or WM_PAINT would keep coming.
    if (message == WM_PAINT) {
        GetStatusbarSkin()->OnPaint(this);
        return 0;
    }
    const LRESULT result = CStatusBar::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        UpdateAllPanes(TRUE, FALSE);
    return result;
}

// ---------------------------------------------------------------------------
// Skins

void COXStatusbarSkin::DrawImages(CDC* dc, COXPaneStatusBar* bar)
{
    for (int i = 0; i < bar->GetCount(); ++i) {
        const UINT style = bar->GetPaneStyle(i);
        if (!(style & SBPS_DISABLED) && bar->GetPaneImageRecord(i) != nullptr)
            bar->DrawPaneImage(dc, i, style);
    }
}

void COXStatusbarSkinClassic::OnPaint(COXPaneStatusBar* bar)
{
    // Default lets the control paint and validate itself first. The additions then go on top
    // through a client DC, as a CPaintDC would by now have an empty clip region.
    bar->Default();
    CClientDC dc(bar);
    bar->UpdateAllPanes(FALSE, TRUE);
    DrawPanes(&dc, bar);
    DrawPaneBorders(&dc, bar);
    DrawImages(&dc, bar);
}

void COXStatusbarSkinXP::OnPaint(COXPaneStatusBar* bar)
{
    CPaintDC dc(bar);
    bar->UpdateAllPanes(FALSE, TRUE);
    DrawPanes(&dc, bar);
    DrawPaneBorders(&dc, bar);
    DrawSizeGrip(&dc, bar);
    DrawImages(&dc, bar);
}

void COXStatusbarSkinXP::DrawBackground(CDC* dc, CRect rect)
{
    FillColour(dc, rect, ::GetSysColor(COLOR_BTNFACE));
}

CRect COXStatusbarSkinXP::PaneRect(COXPaneStatusBar* bar, int index)
{
    CRect r;
    bar->GetItemRect(index, r);
    // The last pane uses its stored width, not the control's right edge: left 300 and width 50
    // give a right edge of 356.
    if (index == bar->GetCount() - 1) {
        UINT id;
        UINT style;
        int width;
        bar->GetPaneInfo(index, id, style, width);
        r.right = r.left + width + 6;
    }
    return r;
}

void COXStatusbarSkinXP::DrawPanes(CDC* dc, COXPaneStatusBar* bar)
{
    CRect client;
    bar->GetClientRect(client);
    DrawBackground(dc, client);
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    for (int i = 0; i < bar->GetCount(); ++i) {
        const CRect r = PaneRect(bar, i);
        UINT id;
        UINT style;
        int width;
        bar->GetPaneInfo(i, id, style, width);
        // Lock indicators show the keyboard's toggle state, the low bit of the key's entry, and
        // bypass DrawItem. Other panes get a hand-filled structure with just the fields DrawItem
        // reads.
        if (id == ID_INDICATOR_CAPS || id == ID_INDICATOR_NUM || id == ID_INDICATOR_SCRL) {
            const int key = id == ID_INDICATOR_CAPS ? VK_CAPITAL : (id == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL);
            DrawIndicatorText(dc, r, bar, i, keys[key] & 1);
            continue;
        }
        DRAWITEMSTRUCT dis{};
        dis.itemID = static_cast<UINT>(i);
        dis.hDC = dc->GetSafeHdc();
        dis.rcItem = r;
        bar->DrawItem(&dis);
    }
}

void COXStatusbarSkinXP::DrawIndicatorText(CDC* dc, CRect rect, COXPaneStatusBar* bar, int index, BOOL on)
{
    HGDIOBJ old = dc->SelectObject(reinterpret_cast<HGDIOBJ>(bar->SendMessage(WM_GETFONT)));
    const COLORREF colour = dc->SetTextColor(on ? ::GetSysColor(COLOR_BTNTEXT) : m_pSkin->GetDisabledTextColor());
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(bar->GetPaneText(index), rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(mode);
    dc->SetTextColor(colour);
    if (old != nullptr)
        dc->SelectObject(old);
}

void COXStatusbarSkinXP::DrawPaneBorders(CDC* dc, COXPaneStatusBar* bar)
{
    CBrush brush(m_pSkin->GetStatusPaneBorderColor());
    for (int i = 0; i < bar->GetCount(); ++i)
        dc->FrameRect(PaneRect(bar, i), &brush);
}

// The grip needs a resizable frame that is not maximised. Without a parent frame the direct parent
// decides, and with no parent the answer is TRUE.
BOOL COXStatusbarSkinXP::ShowsGrip(COXPaneStatusBar* bar)
{
    CWnd* frame = bar->GetParentFrame();
    if (frame == nullptr)
        frame = bar->GetParent();
    if (frame == nullptr)
        return TRUE;
    const DWORD style = frame->GetStyle();
    return (style & WS_THICKFRAME) && !(style & WS_MAXIMIZE);
}

void COXStatusbarSkinXP::DrawSizeGrip(CDC* dc, COXPaneStatusBar* bar)
{
    if (!ShowsGrip(bar))
        return;
    CRect c;
    bar->GetClientRect(c);
    const int a = GripSize(c.Height());
    FillColour(dc, CRect(c.right - a, c.top, c.right, c.bottom), ::GetSysColor(COLOR_BTNFACE));
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* old = dc->SelectObject(&shadow);
    // Each step draws a shadow diagonal and a white one a pixel further out: for off 4, from right
    // - 4 to bottom - 4, then from right - 5 to bottom - 5.
    for (int off = 0; off < a; off += 4) {
        dc->SelectObject(&shadow);
        dc->MoveTo(c.right - off, c.bottom);
        dc->LineTo(c.right, c.bottom - off);
        dc->SelectStockObject(WHITE_PEN);
        dc->MoveTo(c.right - off - 1, c.bottom);
        dc->LineTo(c.right, c.bottom - off - 1);
    }
    dc->SelectObject(old);
}

// Only the edges are gradients, with a flat band between. A 22-pixel bar gets gradients in rows
// 0..2 and 17..21 and the fill in rows 3..16.
void COXStatusbarSkin2003::DrawBackground(CDC* dc, CRect r)
{
    m_pSkin2003->DrawGradient(dc, CRect(r.left, r.top, r.right, r.top + 3), m_pSkin2003->GetStatusBarTopColor(),
                              m_pSkin2003->GetStatusBarMiddleColor(), TRUE);
    m_pSkin2003->DrawGradient(dc, CRect(r.left, r.bottom - 5, r.right, r.bottom),
                              m_pSkin2003->GetStatusBarMiddleColor(), m_pSkin2003->GetStatusBarBottomColor(), TRUE);
    FillColour(dc, CRect(r.left, r.top + 3, r.right, r.bottom - 5), m_pSkin2003->GetStatusBarMiddleColor());
}

// Draws a separator at each pane's right edge instead of a frame; the white line, one pixel right
// and down, makes it look etched.
void COXStatusbarSkin2003::DrawPaneBorders(CDC* dc, COXPaneStatusBar* bar)
{
    for (int i = 0; i < bar->GetCount(); ++i) {
        const CRect r = PaneRect(bar, i);
        CRect line(r.right, r.top + 2, r.right + 1, r.bottom - 2);
        FillColour(dc, line, m_pSkin2003->GetSeparatorColor());
        line.OffsetRect(1, 1);
        FillColour(dc, line, RGB(255, 255, 255));
    }
}

void COXStatusbarSkin2003::DrawSizeGrip(CDC* dc, COXPaneStatusBar* bar)
{
    if (!ShowsGrip(bar))
        return;
    CRect c;
    bar->GetClientRect(c);
    const int a = GripSize(c.Height());
    DrawBackground(dc, CRect(c.right - a + 3, c.top, c.right, c.bottom));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Skipping i + j < 2 leaves six of the nine positions, a triangle in the lower right
            // corner.
            if (i + j < 2)
                continue;
            const int x = c.right - a + 4 * i + 7;
            const int y = c.top + 4 * j + 7;
            FillColour(dc, CRect(x, y, x + 2, y + 2), ::GetSysColor(COLOR_WINDOW));
            // Drawn second and one pixel up and left, so the window-coloured square remains only
            // as a highlight along its lower right.
            FillColour(dc, CRect(x - 1, y - 1, x + 1, y + 1), m_pSkin2003->GetGripperColor());
        }
}
