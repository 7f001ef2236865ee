/*
 * Paints a tab control and its spin in a classic, XP or 2003 look by diverting their paint
 * messages to a tab skin object. The classic skin lets the control draw itself and adds text only
 * for vertical tabs under one theme condition. The XP skin composes the picture in memory, tab by
 * tab, and the 2003 skin keeps that path but replaces the fills, the separator and the text
 * background mode. The skins keep only drawing objects and a pointer to their parent skin, so
 * tabs, styles and rectangles are read afresh from the control on each call. The spin is hooked
 * during the XP painting, and from then on its painting also goes through the tab control's skin.
 */
#include <algorithm>

#include "oxctl/skin/OXTabSkin.h"

#include <shlwapi.h>

IMPLEMENT_DYNAMIC(COXSkinnedTabCtrl, CTabCtrl)
IMPLEMENT_DYNAMIC(COX3DTabViewContainer, COXSkinnedTabCtrl)

namespace {

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

// Falls back to the stock GUI font when the metrics query fails, so callers have a font
// description to work with either way.
LOGFONTW MenuFont()
{
    NONCLIENTMETRICSW metrics{};
    // The size without the padded-border field, which every system accepts.
    metrics.cbSize = 500;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0)) {
        LOGFONTW lf{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        return lf;
    }
    return metrics.lfMenuFont;
}

// The tab's text (cut to 255 characters) and image index.
void ReadItem(CTabCtrl* tab, int index, CString& text, int& image)
{
    wchar_t buffer[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = buffer;
    item.cchTextMax = 256;
    // Preset so that a request that fills in nothing leaves -1, which the callers take as "no
    // image".
    item.iImage = -1;
    tab->SendMessage(TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    // Terminates the text even when the control filled the whole buffer.
    buffer[255] = 0;
    text = buffer;
    image = item.iImage;
}

// The tests run from cheap to strict: a null pointer stands for a tab control that is not a
// skinned one, a null handle for a spin not hooked yet, and only a real window may be asked
// whether it is visible.
bool SpinShown(CWnd* spin)
{
    return spin != nullptr && spin->GetSafeHwnd() != nullptr && spin->IsWindowVisible();
}

}  // namespace

// ---------------------------------------------------------------------------
// The skinned tab control

COXSkinnedTabCtrl::~COXSkinnedTabCtrl()
{
    // Only the fallback skin belongs to the control; a tab skin obtained from the current skin is
    // not deleted here.
    delete m_pOwnSkin;
}

COXTabSkin* COXSkinnedTabCtrl::GetTabSkin()
{
    // Asked on every call, so a change of the current skin takes effect with the next message. The
    // fallback is created on first need and then kept until the control is destroyed.
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetTabSkin();
    if (m_pOwnSkin == nullptr)
        m_pOwnSkin = new COXTabSkinClassic;
    return m_pOwnSkin;
}

LRESULT COXSkinnedTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returning 0 without the base class means the skin itself must validate the window, through
    // Default() or a CPaintDC; otherwise Windows would go on sending WM_PAINT.
    if (message == WM_PAINT) {
        GetTabSkin()->OnPaint(this);
        return 0;
    }
    if (message == WM_NCPAINT) {
        GetTabSkin()->OnNcPaint(this);
        return 0;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

LRESULT COXTabSpinWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // Under any other kind of parent the cast gives null and the message falls through to the
        // normal painting.
        if (COXSkinnedTabCtrl* tab = dynamic_cast<COXSkinnedTabCtrl*>(GetParent())) {
            tab->GetTabSkin()->OnPaintSpin(this);
            return 0;
        }
    }
    // The frame around an arrow depends on the cursor position and the left button, so these
    // messages request a repaint, without erasing first.
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        Invalidate(FALSE);
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Classic

BOOL COXTabSkinClassic::IsXPThemeActive()
{
    // True only on Windows XP (version 5.1) with a theme in use and a comctl32.dll newer than
    // major version 5. A failing step along the way gives FALSE.
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&version) || version.dwMajorVersion != 5 || version.dwMinorVersion != 1)
        return FALSE;
#pragma GCC diagnostic pop
    BOOL active = FALSE;
    HMODULE theme = ::LoadLibraryW(L"uxtheme.dll");
    if (theme != nullptr) {
        // The theme functions are looked up at run time, so the program does not depend on
        // uxtheme.dll being present in order to start.
        typedef BOOL(WINAPI * BoolProc)();
        BoolProc appThemed = FwGetProcAddress<BoolProc>(theme, "IsAppThemed");
        BoolProc themeActive = FwGetProcAddress<BoolProc>(theme, "IsThemeActive");
        active = appThemed != nullptr && themeActive != nullptr && appThemed() && themeActive();
        ::FreeLibrary(theme);
    }
    if (!active)
        return FALSE;
    HMODULE comctl = ::LoadLibraryW(L"comctl32.dll");
    if (comctl == nullptr)
        return FALSE;
    typedef HRESULT(CALLBACK * VersionProc)(DLLVERSIONINFO*);
    VersionProc getVersion = FwGetProcAddress<VersionProc>(comctl, "DllGetVersion");
    DLLVERSIONINFO info{};
    info.cbSize = sizeof(info);
    const BOOL modern = getVersion != nullptr && SUCCEEDED(getVersion(&info)) && info.dwMajorVersion > 5;
    ::FreeLibrary(comctl);
    return modern;
}

void COXTabSkinClassic::OnPaint(CTabCtrl* tab)
{
    // Default() passes the message now being handled to the control's own procedure, so this must
    // run inside that message, and before the text below, which is drawn on top.
    if (tab->IsKindOf(RUNTIME_CLASS(COXSkinnedTabCtrl)))
        tab->Default();
    if (!IsXPThemeActive() || !(tab->GetStyle() & TCS_VERTICAL))
        return;
    // The painting above has already validated the window, so a client DC is used; BeginPaint
    // would now offer no region to draw in.
    CClientDC dc(tab);
    const LOGFONTW base = MenuFont();
    const int count = tab->GetItemCount();
    CImageList* images = tab->GetImageList();
    for (int i = 0; i < count; ++i) {
        CRect item;
        tab->GetItemRect(i, item);
        CString text;
        int image = -1;
        ReadItem(tab, i, text, image);
        // k is how far down the item's rectangle is moved so that its top becomes the baseline end
        // of text running upwards. A tab 60 high without an image gives 60. With a 16-high image
        // it gives 60 - 10 - 16 = 34, or just 50 when TCS_BOTTOM is set.
        int k = item.Height();
        if (image >= 0 && images != nullptr) {
            k -= 10;
            if (!(tab->GetStyle() & TCS_BOTTOM)) {
                IMAGEINFO info{};
                images->GetImageInfo(image, &info);
                k -= info.rcImage.bottom - info.rcImage.top;
            }
        }
        item.OffsetRect(0, k);
        LOGFONTW lf = base;
        // In tenths of a degree: the text is turned by 90 degrees and reads from bottom to top.
        lf.lfEscapement = 900;
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        // The turned text runs up and out of the moved rectangle, so clipping to it would cut the
        // text away.
        dc.DrawText(text, -1, item, DT_NOCLIP);
        // The font goes out of scope at the end of each pass and must not still be selected then.
        dc.SelectObject(old);
    }
}

// Shadow at the top and left with highlight at the bottom and right makes the border look sunken.
void COXTabSkinClassic::DrawBorder(CDC* dc, CRect rect)
{
    dc->Draw3dRect(rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

// ---------------------------------------------------------------------------
// Office XP

COXTabSkinXP::COXTabSkinXP(COXSkinXP* skin) : m_pSkin(skin)
{
    // Colours and font are read once, here; later changes to them show only in a newly built tab
    // skin.
    m_penSeparator.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    const LOGFONTW lf = MenuFont();
    m_font.CreateFontIndirect(&lf);
    m_brushArrow.CreateSolidBrush(skin->GetTabTextColor());
    m_penArrow.CreatePen(PS_SOLID, 1, skin->GetTabTextColor());
}

void COXTabSkinXP::FillBackground(CDC* dc, CRect rect, CTabCtrl*)
{
    FillColour(dc, rect, ::GetSysColor(COLOR_BTNFACE));
}

void COXTabSkinXP::FillStrip(CDC* dc, CRect rect, BOOL)
{
    FillColour(dc, rect, m_pSkin->GetTabBackColor());
}

void COXTabSkinXP::FillTab(CDC* dc, CRect rect, BOOL selected, BOOL)
{
    // The selected tab takes the same face colour as the control's background, so it appears
    // joined to the page.
    dc->FillSolidRect(rect, selected ? ::GetSysColor(COLOR_BTNFACE) : m_pSkin->GetTabBackColor());
}

BOOL COXTabSkinXP::ClipItemToSpin(CRect& item, CTabCtrl* tab, CWnd* spin)
{
    if (!SpinShown(spin))
        return TRUE;
    CRect client;
    tab->GetClientRect(client);
    CRect spinClient;
    spin->GetClientRect(spinClient);
    // The spin sits at the right end, so x is its left edge. With a client width of 300 and a spin
    // 34 wide, x is 266: a tab from 250 to 310 is cut to 250-266, and one starting at 267 is not
    // shown.
    const int x = client.right - spinClient.Width();
    if (item.left > x)
        return FALSE;
    // A tab with at most three pixels left inside the client area counts as scrolled away.
    if (item.right <= client.left + 3)
        return FALSE;
    if (item.right > x)
        item.right = x;
    return TRUE;
}

void COXTabSkinXP::OnPaint(CTabCtrl* tab)
{
    CPaintDC paint(tab);
    CRect c;
    tab->GetClientRect(c);
    CDC canvas;
    canvas.CreateCompatibleDC(&paint);
    CBitmap canvasBitmap;
    // Made compatible with the paint DC, because a new memory DC holds a monochrome bitmap and
    // would yield another one.
    canvasBitmap.CreateCompatibleBitmap(&paint, c.right, c.bottom);
    CBitmap* oldCanvas = canvas.SelectObject(&canvasBitmap);
    CDC itemCanvas;
    itemCanvas.CreateCompatibleDC(&paint);
    CBitmap itemBitmap;
    // As large as the client area, so a tab has the same coordinates on both canvases and can be
    // copied without conversion.
    itemBitmap.CreateCompatibleBitmap(&paint, c.Width(), c.Height());
    CBitmap* oldItem = itemCanvas.SelectObject(&itemBitmap);

    CWnd* spin = nullptr;
    if (COXSkinnedTabCtrl* skinned = dynamic_cast<COXSkinnedTabCtrl*>(tab)) {
        spin = skinned->GetSpinCtrl();
        // The control may create its spin at any time, so the search is repeated at each painting
        // until one is found and subclassed. From then on the spin's messages reach COXTabSpinWnd.
        if (spin->GetSafeHwnd() == nullptr) {
            for (HWND child = ::GetWindow(tab->GetSafeHwnd(), GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                // Exactly enough: "msctls_updown32" has 15 characters plus the terminator.
                wchar_t name[16] = {};
                ::GetClassNameW(child, name, 16);
                if (lstrcmpW(name, L"msctls_updown32") == 0) {
                    spin->SubclassWindow(child);
                    break;
                }
            }
        }
    }
    FillBackground(&canvas, c, tab);
    CRect d = c;
    // Turns the client rectangle into the display area below, above or beside the tabs; the strip
    // and the edge line are placed relative to it.
    tab->AdjustRect(FALSE, d);
    CRect f = d;
    if (COX3DTabViewContainer* container = dynamic_cast<COX3DTabViewContainer*>(tab)) {
        // The container keeps its own page rectangle, and one pixel more on each side puts the
        // frame just outside it.
        f = container->m_rectPage;
        f.InflateRect(1, 1);
    } else {
        f.bottom -= 1;
    }
    {
        CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
        canvas.FrameRect(f, &shadow);
    }
    const BOOL bottom = (tab->GetStyle() & TCS_BOTTOM) != 0;
    // With several rows no single strip fits, so the plain background stays. For one row at the
    // bottom and a display area ending at 170, the black edge lies at 172 and the strip starts at
    // 173. At the top, with a display area starting at 25, the strip ends at 22 and the white edge
    // lies there.
    if (tab->GetRowCount() <= 1) {
        if (bottom) {
            FillStrip(&canvas, CRect(c.left, d.bottom + 3, c.right, c.bottom), TRUE);
            HGDIOBJ old = canvas.SelectObject(::GetStockObject(BLACK_PEN));
            canvas.MoveTo(c.left, d.bottom + 2);
            canvas.LineTo(c.right, d.bottom + 2);
            canvas.SelectObject(old);
        } else {
            FillStrip(&canvas, CRect(c.left, c.top, c.right, d.top - 3), FALSE);
            HGDIOBJ old = canvas.SelectObject(::GetStockObject(WHITE_PEN));
            canvas.MoveTo(c.left, d.top - 3);
            canvas.LineTo(c.right, d.top - 3);
            canvas.SelectObject(old);
        }
    }
    const int n = tab->GetItemCount();
    const int s = tab->GetCurSel();
    if (n > 0) {
        auto drawOne = [&](int i) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_TAB;
            dis.CtlID = tab->GetDlgCtrlID();
            dis.itemID = i;
            dis.itemAction = ODA_DRAWENTIRE;
            // 1 marks the selected tab; DrawItem and DrawItemEdges both compare with exactly this
            // value.
            dis.itemState = i == s ? 1 : 0;
            dis.hwndItem = tab->GetSafeHwnd();
            dis.hDC = itemCanvas.GetSafeHdc();
            tab->GetItemRect(i, &dis.rcItem);
            DrawItem(&dis, tab);
            DrawItemEdges(&dis, tab);
            CRect item = dis.rcItem;
            // The tab is drawn whole on its own canvas and only the part left of the spin is
            // copied, so the drawing code need not know about the spin.
            if (ClipItemToSpin(item, tab, spin))
                canvas.BitBlt(item.left, item.top, item.Width(), item.Height(), &itemCanvas, item.left, item.top,
                              SRCCOPY);
        };
        // The selected tab comes last so that its pixels win where its rectangle overlaps its
        // neighbours. The range check covers a control with no selection, where the index is -1.
        for (int i = 0; i < n; ++i)
            if (i != s)
                drawOne(i);
        if (s >= 0 && s < n)
            drawOne(s);
        paint.BitBlt(c.left, c.top, c.Width(), c.Height(), &canvas, c.left, c.top, SRCCOPY);
        // The copy can run over the spin's area, so the spin is told to draw itself again.
        if (SpinShown(spin))
            spin->InvalidateRect(nullptr, TRUE);
    }
    // A bitmap still selected in a DC cannot be deleted, so the old ones go back before the locals
    // are destroyed.
    itemCanvas.SelectObject(oldItem);
    canvas.SelectObject(oldCanvas);
}

void COXTabSkinXP::DrawItem(LPDRAWITEMSTRUCT dis, CTabCtrl* tab)
{
    CDC dc;
    // The DC is only borrowed: without the Detach at the end, the CDC destructor would delete the
    // caller's canvas.
    dc.Attach(dis->hDC);
    CRect r = dis->rcItem;
    const BOOL selected = dis->itemState == 1;
    const BOOL bottom = (tab->GetStyle() & TCS_BOTTOM) != 0;
    FillTab(&dc, r, selected, bottom);
    const COLORREF colour = selected ? ::GetSysColor(COLOR_BTNTEXT) : m_pSkin->GetTabTextColor();
    CString text;
    int image = -1;
    ReadItem(tab, static_cast<int>(dis->itemID), text, image);
    r.top += 3;
    CImageList* images = tab->GetImageList();
    if (image >= 0 && images != nullptr) {
        images->Draw(&dc, image, CPoint(r.left + 3, r.top - 1), ILD_TRANSPARENT);
        IMAGEINFO info{};
        images->GetImageInfo(image, &info);
        // Moves the text area to where the image ends: for a tab starting at 10 and an image 16
        // wide, the image covers 13 to 29 and the text area starts at 29.
        r.left += info.rcImage.right - info.rcImage.left + 3;
    }
    CFont* oldFont = dc.SelectObject(&m_font);
    const COLORREF oldColour = dc.SetTextColor(colour);
    // A skin with gradient tabs needs transparent text, or a solid box behind the letters would
    // cover the gradient.
    const int oldMode = TransparentText() ? dc.SetBkMode(TRANSPARENT) : dc.GetBkMode();
    dc.DrawText(text, r, DT_CENTER);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
    // Undoes the text offset so the focus rectangle uses the tab's full height; the left edge
    // stays behind the image.
    r.top -= 3;
    if (selected && !(tab->GetStyle() & TCS_FOCUSNEVER)) {
        CRect focus = r;
        focus.DeflateRect(2, 2);
        dc.DrawFocusRect(focus);
    }
    dc.Detach();
}

// Used to leave out the separator in front of a pressed tab. The last tab has no successor and
// gives FALSE, so it keeps its separator.
BOOL COXTabSkinXP::IsNextItemPressed(CTabCtrl* tab, int index)
{
    if (index + 1 >= tab->GetItemCount())
        return FALSE;
    TCITEMW item{};
    item.mask = TCIF_STATE;
    item.dwStateMask = TCIS_BUTTONPRESSED;
    tab->SendMessage(TCM_GETITEMW, index + 1, reinterpret_cast<LPARAM>(&item));
    return (item.dwState & TCIS_BUTTONPRESSED) != 0;
}

void COXTabSkinXP::DrawTabSeparator(CDC* dc, const CRect& item)
{
    CPen* old = dc->SelectObject(&m_penSeparator);
    // LineTo leaves out its end point, so for a tab from 2 to 22 the line covers rows 5 to 18, in
    // the tab's last pixel column.
    dc->MoveTo(item.right - 1, item.top + 3);
    dc->LineTo(item.right - 1, item.bottom - 3);
    dc->SelectObject(old);
}

void COXTabSkinXP::DrawItemEdges(LPDRAWITEMSTRUCT dis, CTabCtrl* tab)
{
    CDC dc;
    dc.Attach(dis->hDC);
    const CRect& item = dis->rcItem;
    const int l = item.left, t = item.top, rt = item.right, b = item.bottom;
    CRect client;
    tab->GetClientRect(client);
    CRect d = client;
    tab->AdjustRect(FALSE, d);
    const BOOL bottom = (tab->GetStyle() & TCS_BOTTOM) != 0;
    HGDIOBJ white = ::GetStockObject(WHITE_PEN);
    HGDIOBJ black = ::GetStockObject(BLACK_PEN);
    HGDIOBJ saved = dc.SelectObject(white);
    // The selected tab gets a light left side and dark right side, and a line on its outer side
    // only. The side facing the page stays open so that tab and page look like one surface.
    if (dis->itemState == 1) {
        if (bottom) {
            dc.MoveTo(l, t);
            dc.LineTo(l, b - 1);
            dc.SelectObject(black);
            dc.LineTo(rt, b - 1);
            dc.MoveTo(rt - 1, t);
            dc.LineTo(rt - 1, b - 1);
        } else {
            dc.MoveTo(l, b - 1);
            dc.LineTo(l, t);
            dc.LineTo(rt, t);
            dc.SelectObject(black);
            dc.MoveTo(rt - 1, t + 1);
            dc.LineTo(rt - 1, b - 1);
        }
    } else {
        if (!IsNextItemPressed(tab, static_cast<int>(dis->itemID)))
            DrawTabSeparator(&dc, item);
        auto line = [&](HGDIOBJ pen, int y) {
            dc.SelectObject(pen);
            dc.MoveTo(l, y);
            dc.LineTo(rt, y);
        };
        HGDIOBJ separator = m_penSeparator.GetSafeHandle();
        if (bottom) {
            // Tells where the tab's row lies relative to the page. With the display area ending at
            // 170, a tab at 172 gives 2 and continues the black page edge drawn there; a second
            // row at 192 gives 22 and gets a separator. A negative value means the tab starts
            // above the page's lower end, so its line goes to its own bottom.
            const int dist = t - d.bottom;
            if (dist > 3)
                line(separator, t);
            else if (dist >= 0)
                line(black, t);
            else
                line(separator, b - 1);
        } else {
            // The same for tabs on top. With the display area starting at 50, a tab from 27 to 47
            // gives 23, not more than its height plus 3, and gets the white edge. A tab from 2 to
            // 22 gives 48 and gets a separator. Zero or less means the tab lies below the page's
            // start, and the line goes to its top.
            const int dist = d.top - t;
            if (b - t + 3 < dist)
                line(separator, b - 1);
            else if (dist > 0)
                line(white, b - 1);
            else
                line(separator, t);
        }
    }
    // The DC is used again for the next tab, so it must not keep this skin's pen.
    dc.SelectObject(saved);
    dc.Detach();
}

void COXTabSkinXP::DrawBorder(CDC* dc, CRect rect)
{
    dc->Draw3dRect(rect, m_pSkin->GetBorderColor(), m_pSkin->GetBorderColor());
}

void COXTabSkinXP::OnNcPaint(CTabCtrl* tab)
{
    // The default border is drawn first, since the two frames below go on top of it.
    tab->Default();
    CWindowDC dc(tab);
    CRect window;
    tab->GetWindowRect(window);
    CRect client;
    tab->GetClientRect(client);
    tab->ClientToScreen(client);
    // A window DC counts from the window's corner, so screen coordinates are shifted. The client
    // rectangle must go first, because the next line sets window's left and top to zero.
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
    // Keeps the frames off the client area, even where the border is narrower than two pixels.
    dc.ExcludeClipRect(client);
    CBrush face(::GetSysColor(COLOR_BTNFACE));
    dc.FrameRect(window, &face);
    window.DeflateRect(1, 1);
    CBrush dark(::GetSysColor(COLOR_3DDKSHADOW));
    dc.FrameRect(window, &dark);
}

void COXTabSkinXP::InflatePageRect(CRect& rect, int amount, CTabCtrl* tab)
{
    CRect c;
    tab->GetClientRect(c);
    if (c.IsRectEmpty())
        return;
    CRect d = c;
    tab->AdjustRect(FALSE, d);
    // A margin of 8 pixels or more is taken to hold tabs, and that side does not grow. With
    // margins of 4 at the left, right and bottom and 25 at the top, the rectangle grows on three
    // sides and keeps its top. An empty client area leaves it unchanged.
    if (d.left - c.left < 8)
        rect.left -= amount;
    if (d.top - c.top < 8)
        rect.top -= amount;
    if (c.right - d.right < 8)
        rect.right += amount;
    if (c.bottom - d.bottom < 8)
        rect.bottom += amount;
}

void COXTabSkinXP::FillSpinBackground(CDC* dc, CRect client, CWnd*)
{
    FillColour(dc, client, m_pSkin->GetTabBackColor());
}

void COXTabSkinXP::DrawLeftArrow(CDC* dc, CRect half, BOOL filled)
{
    // Centres a triangle 4 wide and 8 high. In a half from (2, 2) to (17, 22), the tip is at (7,
    // 11) and the base runs from (11, 7) to (11, 15). When `filled` is false the interior takes
    // whatever brush the DC already holds.
    const int x0 = half.left + (half.Width() - 4) / 2;
    const int yc = half.top + (half.Height() - 8) / 2 + 3;
    const POINT points[] = {{x0, yc}, {x0 + 4, yc - 4}, {x0 + 4, yc + 4}, {x0, yc}};
    CPen* oldPen = dc->SelectObject(&m_penArrow);
    CBrush* oldBrush = filled ? dc->SelectObject(&m_brushArrow) : nullptr;
    dc->Polygon(points, 4);
    if (oldBrush != nullptr)
        dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void COXTabSkinXP::DrawRightArrow(CDC* dc, CRect half, BOOL filled)
{
    const int x0 = half.left + (half.Width() - 4) / 2;
    const int yc = half.top + (half.Height() - 8) / 2 + 3;
    // The mirror image of the left arrow: the tip is on the right and the base on the left.
    const POINT points[] = {{x0 + 4, yc}, {x0, yc - 4}, {x0, yc + 4}, {x0 + 4, yc}};
    CPen* oldPen = dc->SelectObject(&m_penArrow);
    CBrush* oldBrush = filled ? dc->SelectObject(&m_brushArrow) : nullptr;
    dc->Polygon(points, 4);
    if (oldBrush != nullptr)
        dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void COXTabSkinXP::DrawSpinButtonFrame(CDC* dc, CRect half)
{
    // The lines run along right and bottom themselves, so the rectangle shrinks first to keep them
    // within the half.
    half.DeflateRect(1, 1);
    // A negative state means the left button is down. The pens are then swapped, turning the
    // raised frame into a sunken one.
    const bool down = ::GetKeyState(VK_LBUTTON) < 0;
    HGDIOBJ first = ::GetStockObject(down ? BLACK_PEN : WHITE_PEN);
    HGDIOBJ second = ::GetStockObject(down ? WHITE_PEN : BLACK_PEN);
    HGDIOBJ old = dc->SelectObject(first);
    dc->MoveTo(half.left, half.bottom);
    dc->LineTo(half.left, half.top);
    dc->LineTo(half.right, half.top);
    dc->SelectObject(second);
    dc->LineTo(half.right, half.bottom);
    dc->LineTo(half.left, half.bottom);
    dc->SelectObject(old);
}

void COXTabSkinXP::OnPaintSpin(CWnd* spin)
{
    CPaintDC paint(spin);
    CRect c;
    spin->GetClientRect(c);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, c.Width(), c.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    FillSpinBackground(&memory, c, spin);
    CWnd* parent = spin->GetParent();
    const bool bottom = parent != nullptr && (parent->GetStyle() & TCS_BOTTOM);
    if (bottom)
        c.bottom -= 2;
    else
        c.top += 2;
    c.right -= 2;
    const int w = (c.Width() - 4) / 2;
    const CRect left(c.left + 2, c.top, c.left + 2 + w - 1, c.bottom);
    const CRect right(w, c.top, 2 * w - 1, c.bottom);
    int lower = 0;
    int upper = 0;
    spin->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    // The low word holds the position; the high word reports errors and is dropped.
    const int pos = LOWORD(spin->SendMessage(UDM_GETPOS));
    // An arrow is filled only while there is something left to scroll to on its side; at either
    // end of the range it is drawn hollow and gets no frame below.
    DrawLeftArrow(&memory, left, pos != 0);
    DrawRightArrow(&memory, right, pos != upper);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    spin->ScreenToClient(&cursor);
    if (right.PtInRect(cursor) && pos != upper)
        DrawSpinButtonFrame(&memory, right);
    else if (left.PtInRect(cursor) && pos != 0)
        DrawSpinButtonFrame(&memory, left);
    // Only the inset area is copied: two pixels at the left, at the right and on the side away
    // from the page stay as they are on the screen.
    paint.BitBlt(c.left + 2, c.top, c.right - c.left - 2, c.Height(), &memory, c.left + 2, c.top, SRCCOPY);
    memory.SelectObject(old);
}

// ---------------------------------------------------------------------------
// Office 2003

void COXTabSkin2003::FillBackground(CDC* dc, CRect rect, CTabCtrl*)
{
    FillColour(dc, rect, m_pSkin2003->GetFaceColor());
}

void COXTabSkin2003::FillStrip(CDC* dc, CRect rect, BOOL bottom)
{
    const COLORREF light = m_pSkin2003->GetToolbarLightColor();
    const COLORREF dark = m_pSkin2003->GetToolbarDarkColor();
    // The colours change places for tabs at the bottom, so the shading there mirrors that of tabs
    // at the top.
    m_pSkin2003->DrawGradient(dc, rect, bottom ? light : dark, bottom ? dark : light, TRUE);
}

void COXTabSkin2003::FillTab(CDC* dc, CRect rect, BOOL selected, BOOL bottom)
{
    if (selected) {
        const COLORREF face = m_pSkin2003->GetFaceColor();
        const COLORREF light = m_pSkin2003->GetGripperLightColor();
        m_pSkin2003->DrawGradient(dc, rect, bottom ? face : light, bottom ? light : face, TRUE);
    } else {
        // The strip's gradient is fitted to the tab's own rectangle here, not to the whole strip.
        FillStrip(dc, rect, bottom);
    }
}

void COXTabSkin2003::FillSpinBackground(CDC* dc, CRect client, CWnd* spin)
{
    CWnd* parent = spin->GetParent();
    if (parent == nullptr) {
        COXTabSkinXP::FillSpinBackground(dc, client, spin);
        return;
    }
    CRect p;
    parent->GetWindowRect(p);
    // The strip's rectangle is worked out in screen coordinates and then converted to the spin's.
    // If the parent starts 4 pixels above the spin, p.top becomes -4, so the gradient begins
    // outside the spin and the spin shows the slice that belongs at its place. The colour order
    // must match FillStrip, or the spin would stand out from the strip.
    CRect a = p;
    parent->SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&a));
    spin->ScreenToClient(p);
    spin->ScreenToClient(a);
    const COLORREF light = m_pSkin2003->GetToolbarLightColor();
    const COLORREF dark = m_pSkin2003->GetToolbarDarkColor();
    if (parent->GetStyle() & TCS_BOTTOM)
        m_pSkin2003->DrawGradient(dc, CRect(p.left, a.top + 3, p.right, p.bottom), light, dark, TRUE);
    else
        m_pSkin2003->DrawGradient(dc, CRect(p.left, p.top, p.right, a.top), dark, light, TRUE);
}

// FillRect leaves out the right and bottom edges, so this covers the same pixels as the base
// class's pen line, but in the 2003 border colour.
void COXTabSkin2003::DrawTabSeparator(CDC* dc, const CRect& item)
{
    FillColour(dc, CRect(item.right - 1, item.top + 3, item.right, item.bottom - 3), m_pSkin2003->GetBorderColor());
}
