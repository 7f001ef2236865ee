/*
 * Draws MFC toolbars, menu bars and the combo and edit boxes hosted on them in three looks:
 * classic, Office XP and Office 2003. OXGetToolbarSkin picks the skin object, and the paint entry
 * points then receive the bar and a device context. The classic skin lets the common control paint
 * its buttons and adjusts the result stage by stage, while the XP skin composes the whole bar in
 * memory and tells the control to draw nothing. The 2003 skin reuses the XP button, image and text
 * helpers but supplies its own gradients. Settings for each bar, such as colours, selected button
 * and dropped button, come from the COXToolbarSkinState found by StateOf.
 */
#include <algorithm>

#include "oxctl/skin/OXToolbarSkin.h"

// Gives the class the MFC runtime information that IsMenuBar relies on through IsKindOf and
// RUNTIME_CLASS.
IMPLEMENT_DYNAMIC(COXMenuBar, CToolBar)

CString COXMenuBar::GetMenuItemText(int position) const
{
    CString text;
    if (m_hMenu == nullptr)
        return text;
    // The buffer starts zeroed and the call is limited to 255 of its 256 characters, so the text
    // stays terminated. A longer caption is cut.
    wchar_t buffer[256] = {};
    if (::GetMenuStringW(m_hMenu, static_cast<UINT>(position), buffer, 255, MF_BYPOSITION) > 0)
        text = buffer;
    return text;
}

// Marks each colour slot as unset. The classic skin tests for OX_SKIN_NOCOLOR before it applies a
// colour, so a bar that sets none keeps the control's own look.
COXToolbarSkinState::COXToolbarSkinState()
{
    for (auto& state : m_colors)
        for (COLORREF& colour : state)
            colour = OX_SKIN_NOCOLOR;
}

// The default answer is that no button is custom. It decides when the drag rectangle is drawn: the
// classic skin draws it before the items for a custom button and after the item otherwise, and the
// XP skin leaves it out for custom buttons.
BOOL COXToolbarSkinState::IsCustomButton(int) const
{
    return FALSE;
}

namespace {

// The record used for a toolbar that keeps none of its own.
COXToolbarSkinState& DefaultState()
{
    static COXToolbarSkinState state;
    return state;
}

bool IsMenuBar(CWnd* bar)
{
    return bar != nullptr && bar->IsKindOf(RUNTIME_CLASS(COXMenuBar));
}

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

// FrameRect draws a border one unit thick just inside the rectangle. Callers that also fill
// therefore deflate by one to keep the two apart.
void FrameColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FrameRect(rect, &brush);
}

int ButtonCount(CToolBar* bar)
{
    return static_cast<int>(bar->SendMessage(TB_BUTTONCOUNT));
}

}  // namespace

// Finds the state by a cross cast, which succeeds when the bar's class also derives from
// COXToolbarSkinState. A null bar or one without state gets the shared default, so the result is
// never null.
COXToolbarSkinState* COXToolbarSkin::StateOf(CWnd* bar)
{
    COXToolbarSkinState* state = dynamic_cast<COXToolbarSkinState*>(bar);
    return state != nullptr ? state : &DefaultState();
}

// Offers the drawing to the window that hosts the bar before the skin does any work. Returns TRUE
// when the receiver cleared bDoDefault; the caller must then return at once, because the result
// has already been stored.
BOOL COXToolbarSkin::SendCustomDrawNotice(NMHDR* nmhdr, LRESULT* result, CToolBar* bar)
{
    // This record lives on the stack and points at the original notice, so the receiver may use
    // both only while the message is being handled.
    ToolbarSkinCustomDrawInfo info{};
    info.nmhdr.hwndFrom = nmhdr->hwndFrom;
    info.nmhdr.idFrom = nmhdr->idFrom;
    info.nmhdr.code = ToolbarSkinCustomDraw;
    info.pCustomDraw = reinterpret_cast<NMTBCUSTOMDRAW*>(nmhdr);
    info.result = 0;
    // Starts as TRUE so that a receiver which ignores the notice leaves the skin's drawing in
    // force.
    info.bDoDefault = TRUE;
    HWND target = nullptr;
    // A floating bar reports to the top-level window it sits in, a docked one to its direct
    // parent.
    if (bar->IsFloating())
        target = ::GetAncestor(bar->GetSafeHwnd(), GA_ROOT);
    else
        target = ::GetParent(bar->GetSafeHwnd());
    if (target != nullptr)
        ::SendMessageW(target, WM_NOTIFY, nmhdr->idFrom, reinterpret_cast<LPARAM>(&info));
    if (!info.bDoDefault) {
        *result = info.result;
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Classic

void COXToolbarSkinClassic::DrawGripper(CDC* dc, CRect rect, CToolBar* bar)
{
    if (bar->IsFloating())
        return;
    COXToolbarSkinState* state = StateOf(bar);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    CRect r = rect;
    if (IsHorizontal(bar)) {
        r.DeflateRect(1, 1);
        r.OffsetRect(0, 1);
        if (state->m_bHasDockContext) {
            r.left += 2;
            r.bottom -= 2;
        } else if (bar->GetBarStyle() & CBRS_BORDER_BOTTOM) {
            r.top -= 2;
            r.bottom -= 2;
        }
        r.right = r.left + 3;
        dc->Draw3dRect(r, light, shadow);
        r.OffsetRect(3, 0);
        dc->Draw3dRect(r, light, shadow);
    } else {
        r.right -= 2;
        r.top += 1;
        r.bottom -= 1;
        r.OffsetRect(0, 1);
        if (state->m_bHasDockContext)
            r.left += 2;
        else
            r.right += 2;
        r.bottom = r.top + 3;
        dc->Draw3dRect(r, light, shadow);
        r.OffsetRect(0, 3);
        dc->Draw3dRect(r, light, shadow);
    }
}

void COXToolbarSkinClassic::DrawNonClientArea(CDC* dc, CRect, CToolBar* bar)
{
    CRect window;
    // Both rectangles are read in screen coordinates and then moved so that the window's corner is
    // 0,0, the origin of a window device context. The client rectangle must be shifted first,
    // because the second shift clears the offset that it uses.
    bar->GetWindowRect(window);
    CRect client;
    bar->GetClientRect(client);
    bar->ClientToScreen(client);
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
    if (!StateOf(bar)->m_bCool) {
        // DrawBorders takes the rectangle by reference and moves in the sides it has drawn, so it
        // has to run before the fill that uses the same rectangle.
        bar->DrawBorders(dc, window);
        if (!(bar->GetBarStyle() & CBRS_BORDER_3D))
            window.InflateRect(1, 1);
    }
    // Without this exclusion the face colour would cover the buttons in the client area.
    dc->ExcludeClipRect(client);
    FillColour(dc, window, ::GetSysColor(COLOR_BTNFACE));
}

void COXToolbarSkinClassic::DrawSeparator(CDC* dc, CRect rect, CToolBar* bar)
{
    // A wide separator holds a control: it has no line.
    if (rect.Width() > 8)
        return;
    CRect line;
    if (IsHorizontal(bar)) {
        // The etched line is two pixels wide around the centre: a separator from 10 to 16 gives x
        // = 13 and a line from 12 to 14.
        const int x = (rect.left + rect.right) / 2;
        line.SetRect(x - 1, rect.top, x + 1, rect.bottom);
    } else {
        const int w = LOWORD(bar->SendMessage(TB_GETBUTTONSIZE));
        const int y = (2 * rect.bottom + 5) / 2;
        line.SetRect(rect.left - w, y - 1, rect.left, y + 1);
    }
    dc->Draw3dRect(line, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

// The empty previous rectangle with zero thickness tells MFC that there is no earlier drag
// rectangle to erase.
void COXToolbarSkinClassic::DrawDragRect(CDC* dc, CRect rect, CToolBar*)
{
    CRect empty(0, 0, 0, 0);
    dc->DrawDragRect(rect, CSize(2, 2), empty, CSize(0, 0));
}

// Handles one stage of the control's custom draw cycle per call. The value returned from one stage
// decides which later stages arrive, so the item code depends on the flags given back at
// pre-paint.
void COXToolbarSkinClassic::OnCustomDraw(NMHDR* nmhdr, LRESULT* result, CToolBar* bar)
{
    if (SendCustomDrawNotice(nmhdr, result, bar))
        return;
    NMTBCUSTOMDRAW* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(nmhdr);
    COXToolbarSkinState* state = StateOf(bar);
    // The value has 4 in its high word and 71 in its low word. From there on, colours and flags go
    // back through the notice structure; below it the text colour is set on the device context and
    // the extra TBCDRF flags are not returned.
    const bool modern = state->m_dwComCtlVersion >= 0x40047;
    CDC dc;
    // The device context belongs to the control. It is attached only for this call and must be
    // detached on the way out, or the CDC destructor would delete it.
    dc.Attach(draw->nmcd.hdc);
    LRESULT out = CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
        CRect client;
        bar->GetClientRect(client);
        FillColour(&dc, client, ::GetSysColor(COLOR_BTNFACE));
        // For a flat bar on the older control the skin draws the separators itself. Hidden ones
        // are skipped, and one that ends a row is painted over with the face colour instead of
        // getting a line.
        if (!modern && (bar->SendMessage(TB_GETSTYLE) & TBSTYLE_FLAT) && state->m_bSeparator) {
            const int count = ButtonCount(bar);
            for (int i = 0; i < count; ++i) {
                TBBUTTON button{};
                bar->SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
                if (!(button.fsStyle & TBSTYLE_SEP) || (button.fsState & TBSTATE_HIDDEN))
                    continue;
                CRect item;
                bar->GetItemRect(i, item);
                if (button.fsState & TBSTATE_WRAP) {
                    FillColour(&dc, item, ::GetSysColor(COLOR_BTNFACE));
                } else {
                    item.bottom -= 1;
                    DrawSeparator(&dc, item, bar);
                }
            }
        }
        // A custom button gets its drag rectangle here, before the items are painted. The item
        // post-paint stage covers the opposite case, so the rectangle is drawn at one stage or the
        // other, not both. m_nSelectedButton is a button index, not a command id.
        if (state->m_nSelectedButton >= 0 && state->IsCustomButton(state->m_nSelectedButton)) {
            CRect item;
            bar->GetItemRect(state->m_nSelectedButton, item);
            DrawDragRect(&dc, item, bar);
        }
        // Asks for the item stages. Without CDRF_NOTIFYITEMDRAW the colours below would never be
        // applied.
        out = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        break;
    }
    case CDDS_ITEMPREPAINT: {
        // The item post-paint stage is reached only because it is requested here; the arrow border
        // and the drag rectangle depend on it.
        out = CDRF_NOTIFYPOSTPAINT;
        if (bar->SendMessage(TB_ISBUTTONHIDDEN, draw->nmcd.dwItemSpec))
            break;
        const UINT itemState = draw->nmcd.uItemState;
        int which;
        bool checked = false;
        // The order of these tests matters. Checked and hot together count as selected, checked
        // alone as checked, neither hot nor selected as default, then selected, and what remains
        // is hot. The post-paint stage repeats this mapping so that the arrow border matches the
        // button's border.
        if ((itemState & CDIS_CHECKED) && (itemState & CDIS_HOT)) {
            which = OXToolbarStateSelected;
            checked = true;
        } else if (itemState & CDIS_CHECKED) {
            which = OXToolbarStateChecked;
            checked = true;
        } else if (!(itemState & (CDIS_HOT | CDIS_SELECTED))) {
            which = OXToolbarStateDefault;
        } else if (itemState & CDIS_SELECTED) {
            which = OXToolbarStateSelected;
        } else {
            which = OXToolbarStateHot;
        }
        const COLORREF* colours = state->m_colors[which];
        if (colours[OXToolbarColorText] != OX_SKIN_NOCOLOR) {
            if (modern)
                draw->clrText = colours[OXToolbarColorText];
            else
                dc.SetTextColor(colours[OXToolbarColorText]);
        }
        CRect fill = draw->nmcd.rc;
        if (colours[OXToolbarColorBorder] != OX_SKIN_NOCOLOR) {
            FrameColour(&dc, fill, colours[OXToolbarColorBorder]);
            // The background moves in by one pixel only when a border was drawn, so that it does
            // not cover the border. The flag below stops the control from drawing its own edges as
            // well.
            fill.DeflateRect(1, 1);
            if (modern)
                out |= TBCDRF_NOEDGES;
        }
        if (colours[OXToolbarColorBack] != OX_SKIN_NOCOLOR) {
            FillColour(&dc, fill, colours[OXToolbarColorBack]);
            if (checked && modern)
                out |= TBCDRF_NOETCHEDEFFECT;
        }
        break;
    }
    case CDDS_ITEMPOSTPAINT: {
        const int i = bar->CommandToIndex(static_cast<UINT>(draw->nmcd.dwItemSpec));
        // Only a visible drop-down button on a bar that shows arrows gets the extra border. It
        // frames the rightmost GetArrowWidth pixels of the item, after the control has painted
        // them.
        if (i >= 0 && !bar->SendMessage(TB_ISBUTTONHIDDEN, draw->nmcd.dwItemSpec) && state->m_bDropDownArrows &&
            (bar->GetButtonStyle(i) & TBSTYLE_DROPDOWN)) {
            const UINT itemState = draw->nmcd.uItemState;
            int which = OXToolbarStateHot;
            if ((itemState & CDIS_CHECKED) && (itemState & CDIS_HOT))
                which = OXToolbarStateSelected;
            else if (itemState & CDIS_CHECKED)
                which = OXToolbarStateChecked;
            else if (!(itemState & (CDIS_HOT | CDIS_SELECTED)))
                which = OXToolbarStateDefault;
            else if (itemState & CDIS_SELECTED)
                which = OXToolbarStateSelected;
            const COLORREF border = state->m_colors[which][OXToolbarColorBorder];
            if (border != OX_SKIN_NOCOLOR) {
                CRect arrow = draw->nmcd.rc;
                arrow.left = arrow.right - state->GetArrowWidth();
                FrameColour(&dc, arrow, border);
            }
        }
        if (i >= 0 && i == state->m_nSelectedButton && !state->IsCustomButton(i)) {
            CRect item;
            bar->GetItemRect(i, item);
            DrawDragRect(&dc, item, bar);
        }
        break;
    }
    default: break;
    }
    dc.Detach();
    *result = out;
}

// Default passes on the message now being handled, so this must be called from within the window's
// own paint handler.
void COXToolbarSkinClassic::DefaultPaint(CWnd* window)
{
    window->Default();
}

// Draws the buttons of a maximised MDI child inside the menu bar. Nothing is drawn without an
// active, zoomed child or when the close rectangle is empty; the restore and minimise buttons are
// each left out when their own rectangle is empty.
void COXToolbarSkinClassic::DrawMenuBarSystemButtons(CDC* dc, COXMenuBar* menuBar)
{
    CWnd* child = nullptr;
    if (menuBar->m_pMDIFrame != nullptr)
        child = CWnd::FromHandle(reinterpret_cast<HWND>(menuBar->m_pMDIFrame->SendMessage(WM_MDIGETACTIVE, 0, 0)));
    if (child == nullptr || !child->GetSafeHwnd() || !child->IsZoomed() || menuBar->m_rectCloseButton.IsRectEmpty())
        return;
    const DWORD style = child->GetStyle();
    CRect r = menuBar->m_rectCloseButton;
    // The pressed codes are -4 for close, -3 for restore and -2 for minimise. Restore and minimise
    // are also greyed when the child's style lacks the matching box.
    dc->DrawFrameControl(r, DFC_CAPTION, DFCS_CAPTIONCLOSE | (menuBar->m_nPressedSysButton == -4 ? DFCS_PUSHED : 0));
    if (!menuBar->m_rectRestoreButton.IsRectEmpty()) {
        r = menuBar->m_rectRestoreButton;
        dc->DrawFrameControl(r, DFC_CAPTION,
                             DFCS_CAPTIONRESTORE | ((style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE) |
                                 (menuBar->m_nPressedSysButton == -3 ? DFCS_PUSHED : 0));
    }
    if (!menuBar->m_rectMinimizeButton.IsRectEmpty()) {
        r = menuBar->m_rectMinimizeButton;
        dc->DrawFrameControl(r, DFC_CAPTION,
                             DFCS_CAPTIONMIN | ((style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE) |
                                 (menuBar->m_nPressedSysButton == -2 ? DFCS_PUSHED : 0));
    }
}

// ---------------------------------------------------------------------------
// Office XP

void COXToolbarSkinXP::DrawGripperLines(CDC* dc, CRect rect, CToolBar* bar)
{
    if (bar->IsFloating())
        return;
    COXToolbarSkinState* state = StateOf(bar);
    CPen pen(PS_SOLID, 1, m_pSkin->GetGripperColor());
    CPen* old = dc->SelectObject(&pen);
    CRect r;
    if (IsHorizontal(bar)) {
        r.top = rect.top + 6;
        r.bottom = rect.bottom - 5;
        r.left = rect.left + 2;
        if (state->m_bHasDockContext) {
            r.left = rect.left + 4;
            r.bottom -= 2;
        } else if (bar->GetBarStyle() & CBRS_BORDER_BOTTOM) {
            r.top = rect.top + 4;
            r.bottom -= 2;
        }
        r.right = r.left + 3;
        for (int y = r.top; y <= r.bottom; y += 2) {
            dc->MoveTo(r.left, y);
            dc->LineTo(r.right, y);
        }
    } else {
        r.left = rect.left + 3;
        r.top = rect.top + 4;
        r.right = rect.right - 7;
        if (state->m_bHasDockContext)
            r.left = rect.left + 5;
        else
            r.right = rect.right - 5;
        r.bottom = r.top + 3;
        for (int x = r.left; x <= r.right; x += 2) {
            dc->MoveTo(x, r.top);
            dc->LineTo(x, r.bottom);
        }
    }
    // The pen must leave the device context before it is destroyed at the end of the method.
    dc->SelectObject(old);
}

void COXToolbarSkinXP::DrawGripper(CDC* dc, CRect rect, CToolBar* bar)
{
    DrawGripperLines(dc, rect, bar);
}

// Fills the window, then covers its outer two pixels with the face colour. The four single pixels
// at the next corners take the same colour, which makes the coloured area look rounded. A menu bar
// is filled with the face colour throughout, so no shape shows.
void COXToolbarSkinXP::DrawNonClientArea(CDC* dc, CRect rect, CToolBar* bar)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    FillColour(dc, rect, IsMenuBar(bar) ? face : m_pSkin->GetToolbarColor());
    FrameColour(dc, rect, face);
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    FrameColour(dc, inner, face);
    inner.DeflateRect(1, 1);
    dc->SetPixelV(inner.left, inner.top, face);
    dc->SetPixelV(inner.right - 1, inner.top, face);
    dc->SetPixelV(inner.right - 1, inner.bottom - 1, face);
    dc->SetPixelV(inner.left, inner.bottom - 1, face);
}

// The direction follows the shape of the rectangle, not the docking side: taller than wide gives a
// vertical line. OnCustomDraw relies on this when it passes a wide strip to get a line between two
// rows.
void COXToolbarSkinXP::DrawSeparator(CDC* dc, CRect rect, CToolBar*)
{
    CRect line;
    if (rect.Width() < rect.Height()) {
        const int x = (rect.left + rect.right) / 2;
        line.SetRect(x - 1, rect.top, x, rect.bottom);
    } else {
        const int y = (rect.top + rect.bottom) / 2;
        line.SetRect(rect.left, y - 1, rect.right, y);
    }
    FillColour(dc, line, m_pSkin->GetSeparatorColor());
}

void COXToolbarSkinXP::DrawDragRect(CDC* dc, CRect rect, CToolBar*)
{
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    FrameColour(dc, rect, text);
    rect.DeflateRect(1, 1);
    FrameColour(dc, rect, text);
}

// Paints the complete bar at the pre-paint stage into a bitmap and copies it over in one step,
// which avoids flicker. Other stages draw nothing.
void COXToolbarSkinXP::OnCustomDraw(NMHDR* nmhdr, LRESULT* result, CToolBar* bar)
{
    if (SendCustomDrawNotice(nmhdr, result, bar))
        return;
    NMTBCUSTOMDRAW* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(nmhdr);
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // The whole bar is drawn at the pre-paint stage; a control that asks
        // per item anyway must leave that picture alone.
        *result = CDRF_SKIPDEFAULT;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_PREPAINT) {
        *result = 0;
        return;
    }
    COXToolbarSkinState* state = StateOf(bar);
    CDC dc;
    dc.Attach(draw->nmcd.hdc);
    CRect client;
    bar->GetClientRect(client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // The background has to come first, because buttons that are neither hot, pressed nor checked
    // draw only their image and text on top of it.
    DrawBackground(&memory, bar);
    const int count = ButtonCount(bar);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        bar->SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        if (button.fsState & TBSTATE_HIDDEN)
            continue;
        CRect item;
        bar->SendMessage(TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        if (!(button.fsStyle & TBSTYLE_SEP)) {
            DrawButton(&memory, &button, item, bar, TRUE);
        } else if (button.fsState & TBSTATE_WRAP) {
            DrawSeparator(&memory, CRect(client.left, item.bottom - item.Width(), client.right, item.bottom), bar);
        } else if (item.Width() < item.Height()) {
            DrawSeparator(&memory, item, bar);
        }
        if (i == state->m_nSelectedButton && !state->IsCustomButton(i))
            DrawDragRect(&memory, item, bar);
    }
    DrawInsertMark(&memory, bar);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory device context, as it was declared later, so it
    // must be deselected first.
    memory.SelectObject(oldBitmap);
    dc.Detach();
    // Item notices are asked for only so that they can be skipped as well.
    *result = CDRF_SKIPDEFAULT | CDRF_NOTIFYITEMDRAW;
}

// Marks the place where a dragged button would land with a strip three pixels wide. For an item
// from x 40 to 63 it covers 40 to 43 when the flags are zero and 60 to 63 for TBIMHT_AFTER. An
// index of -1, a failed rectangle query or another flag draws nothing.
void COXToolbarSkinXP::DrawInsertMark(CDC* dc, CToolBar* bar)
{
    TBINSERTMARK mark{-1, 0};
    bar->SendMessage(TB_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    if (mark.iButton == -1)
        return;
    CRect item;
    if (!bar->SendMessage(TB_GETITEMRECT, mark.iButton, reinterpret_cast<LPARAM>(&item)))
        return;
    if (mark.dwFlags == 0)
        item.right = item.left + 3;
    else if (mark.dwFlags == TBIMHT_AFTER)
        item.left = item.right - 3;
    else
        return;
    FillColour(dc, item, ::GetSysColor(COLOR_BTNTEXT));
}

void COXToolbarSkinXP::DrawBackground(CDC* dc, CToolBar* bar)
{
    CRect client;
    bar->GetClientRect(client);
    FillColour(dc, client, IsMenuBar(bar) ? ::GetSysColor(COLOR_BTNFACE) : m_pSkin->GetToolbarColor());
}

void COXToolbarSkinXP::FillBackground(CDC* dc, CRect rect)
{
    FillColour(dc, rect, m_pSkin->GetToolbarColor());
}

// Picks background, image style and text colour from the button's state. The branches run from the
// most specific state to the least, so pressed alone is reached only when the button is neither
// hot nor checked, and the last branch means hot alone. Without drawBackground the caller's pixels
// remain beneath image and text.
void COXToolbarSkinXP::DrawButton(CDC* dc, TBBUTTON* button, CRect rect, CToolBar* bar, BOOL drawBackground)
{
    COXToolbarSkinState* state = StateOf(bar);
    const BOOL pressed = (button->fsState & TBSTATE_PRESSED) != 0;
    const BOOL checked = (button->fsState & TBSTATE_CHECKED) != 0;
    const BOOL disabled = !(button->fsState & TBSTATE_ENABLED);
    // TB_GETHOTITEM returns an index, so the command id is converted before the comparison.
    const BOOL hot = bar->CommandToIndex(button->idCommand) == static_cast<int>(bar->SendMessage(TB_GETHOTITEM));
    const DWORD exStyle = static_cast<DWORD>(bar->SendMessage(TB_GETEXTENDEDSTYLE));
    const COLORREF border = m_pSkin->GetHotBorderColor();
    // m_nDroppedButton holds a command id, unlike m_nSelectedButton. The button is passed over
    // once, with plain background at most, and the reset to -1 lets the next paint draw it
    // normally.
    if (button->idCommand == state->m_nDroppedButton) {
        state->m_nDroppedButton = -1;
        if (drawBackground)
            FillBackground(dc, rect);
        return;
    }
    if ((pressed || checked) && hot) {
        if (drawBackground)
            DrawButtonBackground(dc, button, exStyle, rect, border, m_pSkin->GetPressedColor());
        DrawButtonImage(dc, button, exStyle, rect, FALSE, TRUE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_HIGHLIGHTTEXT), bar);
    } else if (checked) {
        if (drawBackground)
            DrawButtonBackground(dc, button, exStyle, rect, border, m_pSkin->GetCheckedColor());
        DrawButtonImage(dc, button, exStyle, rect, FALSE, FALSE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_BTNTEXT), bar);
    } else if (!hot && !pressed) {
        DrawButtonImage(dc, button, exStyle, rect, FALSE, FALSE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT), bar);
    } else if (pressed) {
        if (drawBackground)
            FillBackground(dc, CRect(rect.left, rect.top + 1, rect.right, rect.bottom - 1));
        DrawButtonImage(dc, button, exStyle, rect, TRUE, TRUE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_BTNTEXT), bar);
    } else {
        if (drawBackground)
            DrawButtonBackground(dc, button, exStyle, rect, border, m_pSkin->GetHotColor());
        DrawButtonImage(dc, button, exStyle, rect, TRUE, TRUE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_BTNTEXT), bar);
    }
}

// A drop-down button without image and without a separate arrow part gets a frame one pixel
// shorter at the bottom: a rectangle from y 0 to 22 is framed from 0 to 21. With a drawn arrow, a
// second frame sets the arrow part off.
void COXToolbarSkinXP::FrameButton(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF frame)
{
    const bool dropDown = (button->fsStyle & TBSTYLE_DROPDOWN) != 0;
    const bool arrows = (exStyle & TBSTYLE_EX_DRAWDDARROWS) != 0;
    CRect outline = rect;
    if (button->iBitmap == -1 && dropDown && !arrows)
        outline.bottom -= 1;
    FrameColour(dc, outline, frame);
    if (dropDown && arrows)
        FrameColour(dc, GetDropDownArrowRect(dc, rect), frame);
}

void COXToolbarSkinXP::DrawButtonBackground(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF frame,
                                            COLORREF fill)
{
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    FillColour(dc, inner, fill);
    // The frame must follow the fill, because the arrow frame and the shortened bottom edge lie
    // inside the filled area.
    FrameButton(dc, button, exStyle, rect, frame);
}

void COXToolbarSkinXP::DrawGradientButtonBackground(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect,
                                                    COLORREF frame, COLORREF from, COLORREF to)
{
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    // Only a COXSkin2003 can draw the gradient; with another skin the start colour fills the
    // button flat and the end colour is not used.
    if (COXSkin2003* skin = dynamic_cast<COXSkin2003*>(m_pSkin))
        skin->DrawGradient(dc, inner, from, to, TRUE);
    else
        FillColour(dc, inner, from);
    FrameButton(dc, button, exStyle, rect, frame);
}

// Measures the Marlett arrow glyph and returns the right-hand part of the button that holds it,
// with four pixels to spare. If the glyph is 11 wide and the button ends at x 60, the part runs
// from 45 to 60. DT_CALCRECT only measures, so nothing is painted here.
CRect COXToolbarSkinXP::GetDropDownArrowRect(CDC* dc, CRect rect)
{
    CFont font;
    font.CreatePointFont(80, L"Marlett");
    CFont* old = dc->SelectObject(&font);
    CRect text(0, 0, 0, 0);
    dc->DrawText(L"6", 1, text, DT_CALCRECT);
    dc->SelectObject(old);
    rect.left = rect.right - text.Width() - 4;
    return rect;
}

// Gives a zero size when the bar has no image list or the index is not in it, so the layout code
// can go on without a special case.
CSize COXToolbarSkinXP::GetButtonImageSize(TBBUTTON* button, CToolBar* bar)
{
    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(bar->SendMessage(TB_GETIMAGELIST));
    IMAGEINFO info{};
    if (list != nullptr && ::ImageList_GetImageInfo(list, button->iBitmap, &info))
        return CSize(info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top);
    return CSize(0, 0);
}

void COXToolbarSkinXP::DrawButtonImage(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, BOOL raised, BOOL hot,
                                       BOOL disabled, CToolBar* bar)
{
    if (IsMenuBar(bar) || button->iBitmap == -1)
        return;
    if ((button->fsStyle & TBSTYLE_DROPDOWN) && (exStyle & TBSTYLE_EX_DRAWDDARROWS)) {
        CRect arrow = GetDropDownArrowRect(dc, rect);
        // Takes the arrow part off the rectangle so that the image is centred in what is left of
        // the button.
        rect.right = arrow.left;
        CFont font;
        font.CreatePointFont(80, L"Marlett");
        CFont* old = dc->SelectObject(&font);
        const int mode = dc->SetBkMode(TRANSPARENT);
        dc->DrawText(L"6", 1, arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SetBkMode(mode);
        dc->SelectObject(old);
    }
    const CSize size = GetButtonImageSize(button, bar);
    int x;
    int y;
    const CString text = bar->GetButtonText(bar->CommandToIndex(button->idCommand));
    // The image is centred when there is no text, sits three pixels from the left in list style,
    // and otherwise three pixels below the top. DrawButtonText counts on these offsets, so change
    // both together.
    if (text.IsEmpty()) {
        x = rect.left + (rect.Width() - size.cx) / 2;
        y = rect.top + (rect.Height() - size.cy) / 2;
    } else if (bar->SendMessage(TB_GETSTYLE) & TBSTYLE_LIST) {
        x = rect.left + 3;
        y = rect.top + (rect.Height() - size.cy) / 2;
    } else {
        x = rect.left + (rect.Width() - size.cx) / 2;
        y = rect.top + 3;
    }
    HIMAGELIST normal = reinterpret_cast<HIMAGELIST>(bar->SendMessage(TB_GETIMAGELIST));
    // The bar's disabled images are preferred. Without them the normal image is turned into an
    // icon and drawn as a single-colour shape with the disabled text colour; the icon is a new
    // object and has to be destroyed here.
    if (disabled) {
        HIMAGELIST disabledList = reinterpret_cast<HIMAGELIST>(bar->SendMessage(TB_GETDISABLEDIMAGELIST));
        if (disabledList != nullptr) {
            ::ImageList_Draw(disabledList, button->iBitmap, dc->GetSafeHdc(), x, y, ILD_TRANSPARENT);
        } else if (normal != nullptr) {
            HICON icon = ::ImageList_GetIcon(normal, button->iBitmap, ILD_NORMAL);
            CBrush brush(m_pSkin->GetDisabledTextColor());
            dc->DrawState(CPoint(x, y), size, icon, DST_ICON | DSS_MONO, &brush);
            ::DestroyIcon(icon);
        }
        return;
    }
    HIMAGELIST list = normal;
    if (hot) {
        HIMAGELIST hotList = reinterpret_cast<HIMAGELIST>(bar->SendMessage(TB_GETHOTIMAGELIST));
        if (hotList != nullptr)
            list = hotList;
    }
    if (list == nullptr)
        return;
    if (raised) {
        // The shadow goes down first, one pixel to the lower right, and the image then covers it
        // one pixel to the upper left, which makes the image seem lifted.
        OXDrawImageShadow(dc, list, button->iBitmap, x + 1, y + 1, ::GetSysColor(COLOR_BTNSHADOW));
        ::ImageList_Draw(list, button->iBitmap, dc->GetSafeHdc(), x - 1, y - 1, ILD_TRANSPARENT);
    } else {
        ::ImageList_Draw(list, button->iBitmap, dc->GetSafeHdc(), x, y, ILD_TRANSPARENT);
    }
}

// Restores the text colour, font and background mode it changes, since one device context serves
// the whole bar in turn.
void COXToolbarSkinXP::DrawButtonText(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF colour,
                                      CToolBar* bar)
{
    const bool dropDown = (button->fsStyle & TBSTYLE_DROPDOWN) != 0;
    const bool arrows = (exStyle & TBSTYLE_EX_DRAWDDARROWS) != 0;
    CString text;
    // Menu bar captions are read from the menu itself, where the command id is the item's position
    // plus one.
    if (COXMenuBar* menuBar = dynamic_cast<COXMenuBar*>(bar); menuBar != nullptr && dropDown && !arrows)
        text = menuBar->GetMenuItemText(button->idCommand - 1);
    else
        text = bar->GetButtonText(bar->CommandToIndex(button->idCommand));
    if (text.IsEmpty())
        return;
    CRect t = rect;
    if (dropDown && arrows)
        t.right = GetDropDownArrowRect(dc, rect).left;
    const CSize image = button->iBitmap == -1 ? CSize(0, 0) : GetButtonImageSize(button, bar);
    const bool list = (bar->SendMessage(TB_GETSTYLE) & TBSTYLE_LIST) != 0;
    // Leaves room for the image placed by DrawButtonImage. With a 16-pixel image, list style puts
    // the image at x 3 to 19 and the text at 22; otherwise the image takes y 3 to 19 and the text
    // starts at 20.
    if (list) {
        t.right -= 3;
        t.left += image.cx + 6;
    } else {
        t.top += image.cy + 1;
        t.DeflateRect(3, 3);
    }
    UINT format = DT_END_ELLIPSIS | DT_WORDBREAK;
    if (bar->SendMessage(TB_GETTEXTROWS) == 1)
        format |= DT_SINGLELINE;
    format |= list ? DT_VCENTER : DT_CENTER;
    const COLORREF oldColour = dc->SetTextColor(colour);
    HFONT font = reinterpret_cast<HFONT>(bar->SendMessage(WM_GETFONT));
    // A null font means that the control uses the system font, so the device context keeps its own
    // and there is nothing to restore.
    HGDIOBJ oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, t, format);
    dc->SetBkMode(mode);
    if (oldFont != nullptr)
        dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
}

void COXToolbarSkinXP::DefaultPaint(CWnd* window)
{
    // The control paints itself first, so that the skin can draw over its frame and arrow.
    window->Default();
    {
        // Validates whatever is still marked for repainting. It ends before the combo box is
        // drawn, because that drawing uses a client device context, which is not clipped to the
        // update region.
        CPaintDC paint(window);
    }
    if (CComboBox* combo = dynamic_cast<CComboBox*>(window))
        DrawComboBox(combo);
}

void COXToolbarSkinXP::FillHostedBackground(CDC* dc, CRect rect, CWnd*)
{
    FillColour(dc, rect, m_pSkin->GetToolbarColor());
}

// Redraws everything but the text field of a combo box. For a client area of 100 by 22 the field,
// 3,3 to 80,19, is excluded from clipping and keeps the control's own text. The field frame e and
// the button d are then worked out around it, ending as 1,1 to 81,20 and 80,1 to 97,20 in the
// plain look.
void COXToolbarSkinXP::DrawComboBox(CComboBox* combo)
{
    CClientDC dc(combo);
    CRect client;
    combo->GetClientRect(client);
    const int w = client.Width();
    const int h = client.Height();
    CPoint cursor;
    ::GetCursorPos(&cursor);
    combo->ScreenToClient(&cursor);
    CRect e(3, 3, w - h + 2, h - 3);
    dc.ExcludeClipRect(e);
    e.InflateRect(1, 1);
    CRect d(e.right, 2, w - 3, h - 2);
    FillHostedBackground(&dc, client, combo);
    e.left -= 1;
    e.top -= 1;
    FillColour(&dc, e, ::GetSysColor(COLOR_WINDOW));
    d.left -= 1;
    d.top -= 1;
    FrameColour(&dc, d, ::GetSysColor(COLOR_WINDOW));
    COXSkin2003* skin2003 = dynamic_cast<COXSkin2003*>(m_pSkin);
    bool looked = false;
    COLORREF brushColour = 0;
    COLORREF from = 0;
    COLORREF to = 0;
    COLORREF arrow = ::GetSysColor(COLOR_BTNTEXT);
    HWND focus = ::GetFocus();
    // An open list takes precedence over hover and focus. Focus counts also when it is in a child
    // of the combo box, such as its edit field.
    if (combo->SendMessage(CB_GETDROPPEDSTATE)) {
        looked = true;
        brushColour = m_pSkin->GetPressedColor();
        if (skin2003 != nullptr) {
            from = skin2003->GetPressedStartColor();
            to = skin2003->GetPressedEndColor();
        }
        arrow = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (client.PtInRect(cursor) || focus == combo->GetSafeHwnd() ||
               (focus != nullptr && ::GetParent(focus) == combo->GetSafeHwnd())) {
        looked = true;
        brushColour = m_pSkin->GetHotColor();
        if (skin2003 != nullptr) {
            from = skin2003->GetHotStartColor();
            to = skin2003->GetHotEndColor();
        }
    }
    if (looked) {
        // In the highlighted look both rectangles grow to the outer edge. In the 100 by 22 example
        // e becomes 0,0 to 81,21 and d 80,0 to 98,21, so the frame's right edge and the button's
        // left edge share the line at x 80.
        e.left -= 1;
        e.top -= 1;
        e.bottom += 1;
        d.top -= 1;
        d.right += 1;
        d.bottom += 1;
        CPen pen(PS_SOLID, 1, m_pSkin->GetHotBorderColor());
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush brush(brushColour);
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.Rectangle(d);
        if (skin2003 != nullptr) {
            CRect inner = d;
            inner.DeflateRect(1, 1);
            skin2003->DrawGradient(&dc, inner, from, to, TRUE);
        }
        dc.SelectObject(oldBrush);
        // The hollow brush lets the second rectangle draw only its outline and leaves the field's
        // background alone.
        HGDIOBJ hollow = dc.SelectObject(::GetStockObject(NULL_BRUSH));
        dc.Rectangle(e);
        dc.SelectObject(hollow);
        dc.SelectObject(oldPen);
    }
    // The arrow is three rows of five, three and one pixels, centred in the button. With d at 80,0
    // to 98,21 the centre is 89,10, and the rows lie at y 9, 10 and 11.
    const int x = (d.left + d.right) / 2;
    const int y = (d.top + d.bottom) / 2;
    CPen arrowPen(PS_SOLID, 1, arrow);
    CPen* oldPen = dc.SelectObject(&arrowPen);
    dc.MoveTo(x - 2, y - 1);
    dc.LineTo(x + 3, y - 1);
    dc.MoveTo(x - 1, y);
    dc.LineTo(x + 2, y);
    dc.SelectObject(oldPen);
    dc.SetPixelV(x, y + 1, arrow);
}

// Draws in the window's own coordinates, because the frame lies outside the client area. The
// client part is excluded so that the text stays. The outermost pixel shows the bar's background,
// or the hot border under the cursor or with focus; the rest of the frame takes the window colour.
void COXToolbarSkinXP::DrawEditFrame(CEdit* edit)
{
    CWindowDC dc(edit);
    CRect window;
    edit->GetWindowRect(window);
    CRect client;
    edit->GetClientRect(client);
    edit->ClientToScreen(client);
    client.OffsetRect(-window.left, -window.top);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // The hover test needs the rectangle in screen coordinates, so it must come before the shift
    // to 0,0.
    const bool hot = window.PtInRect(cursor) || ::GetFocus() == edit->GetSafeHwnd();
    window.OffsetRect(-window.left, -window.top);
    dc.ExcludeClipRect(client);
    FillHostedBackground(&dc, window, edit);
    CRect inner = window;
    inner.DeflateRect(1, 1);
    FillColour(&dc, inner, ::GetSysColor(COLOR_WINDOW));
    if (hot)
        FrameColour(&dc, window, m_pSkin->GetHotBorderColor());
}

// Applies the same conditions as the classic version, but leaves the drawing of each button to the
// skin.
void COXToolbarSkinXP::DrawMenuBarSystemButtons(CDC* dc, COXMenuBar* menuBar)
{
    CWnd* child = nullptr;
    if (menuBar->m_pMDIFrame != nullptr)
        child = CWnd::FromHandle(reinterpret_cast<HWND>(menuBar->m_pMDIFrame->SendMessage(WM_MDIGETACTIVE, 0, 0)));
    if (child == nullptr || !child->GetSafeHwnd() || !child->IsZoomed() || menuBar->m_rectCloseButton.IsRectEmpty())
        return;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    m_pSkin->DrawCaptionButton(dc, menuBar->m_rectCloseButton, DFCS_CAPTIONCLOSE, FALSE, FALSE, face, menuBar);
    if (!menuBar->m_rectRestoreButton.IsRectEmpty())
        m_pSkin->DrawCaptionButton(dc, menuBar->m_rectRestoreButton, DFCS_CAPTIONRESTORE, FALSE, FALSE, face, menuBar);
    if (!menuBar->m_rectMinimizeButton.IsRectEmpty())
        m_pSkin->DrawCaptionButton(dc, menuBar->m_rectMinimizeButton, DFCS_CAPTIONMIN, FALSE, FALSE, face, menuBar);
}

// ---------------------------------------------------------------------------
// Office 2003

void COXToolbarSkin2003::DrawGripper(CDC* dc, CRect rect, CToolBar* bar)
{
    if (bar->IsFloating())
        return;
    COXToolbarSkinState* state = StateOf(bar);
    CRect r = rect;
    if (IsHorizontal(bar)) {
        r.top += 6;
        r.bottom -= 5;
        r.left += 2;
        r.right -= 2;
        r.OffsetRect(1, 0);
        if (state->m_bHasDockContext) {
            r.left += 2;
            r.bottom -= 2;
        } else if (bar->GetBarStyle() & CBRS_BORDER_BOTTOM) {
            // Moves the strip up by two pixels without changing its length.
            r.top -= 2;
            r.bottom -= 2;
        }
        r.right = r.left + 2;
        m_pSkin2003->DrawGripperDots(dc, r, TRUE);
    } else {
        r.left += 3;
        r.right -= 7;
        r.top += 4;
        r.bottom -= 4;
        r.OffsetRect(0, 1);
        if (state->m_bHasDockContext)
            r.left += 2;
        else
            r.right += 2;
        r.bottom = r.top + 2;
        m_pSkin2003->DrawGripperDots(dc, r, FALSE);
    }
}

void COXToolbarSkin2003::DrawNonClientArea(CDC* dc, CRect rect, CToolBar* bar)
{
    CRect window;
    bar->GetWindowRect(window);
    CRect client;
    bar->GetClientRect(client);
    bar->ClientToScreen(client);
    client.OffsetRect(-window.left, -window.top);
    dc->ExcludeClipRect(client);
    if (!bar->IsFloating()) {
        CWnd* frame = bar->GetParentFrame();
        CRect f = window;
        if (frame != nullptr)
            frame->GetWindowRect(f);
        // The gradient is laid out from the frame's left edge rather than the bar's, so
        // neighbouring docked bars show parts of one continuous blend. With the frame at 100, the
        // bar at 300 and a span of 1920, it runs from -200 to 1720 in the bar's coordinates.
        const int span = std::max<int>(::GetSystemMetrics(SM_CXSCREEN), f.Width());
        const int left = f.left - window.left;
        m_pSkin2003->DrawDockGradient(dc, CRect(left, 0, left + span, window.Height()));
    } else {
        FillColour(dc, rect, m_pSkin2003->GetFaceColor());
    }
    // A menu bar stops here, so it blends into the dock background and has no panel of its own.
    if (IsMenuBar(bar))
        return;
    CRect r = rect;
    r.DeflateRect(2, 2);
    // The corner pixels are read before the gradient covers them and put back afterwards, which
    // rounds the panel. The dock background must therefore already be in place.
    const COLORREF corners[4] = {dc->GetPixel(r.left, r.top), dc->GetPixel(r.right - 1, r.top),
                                 dc->GetPixel(r.right - 1, r.bottom - 1), dc->GetPixel(r.left, r.bottom - 1)};
    m_pSkin2003->DrawGradient(dc, r, m_pSkin2003->GetToolbarLightColor(), m_pSkin2003->GetToolbarDarkColor(),
                              IsHorizontal(bar));
    dc->SetPixelV(r.left, r.top, corners[0]);
    dc->SetPixelV(r.right - 1, r.top, corners[1]);
    dc->SetPixelV(r.right - 1, r.bottom - 1, corners[2]);
    dc->SetPixelV(r.left, r.bottom - 1, corners[3]);
}

void COXToolbarSkin2003::DrawSeparator(CDC* dc, CRect rect, CToolBar*)
{
    CRect line;
    if (rect.Width() < rect.Height()) {
        const int x = (rect.left + rect.right) / 2;
        line.SetRect(x - 1, rect.top + 4, x, rect.bottom - 4);
    } else {
        const int y = (rect.top + rect.bottom) / 2;
        line.SetRect(rect.left + 4, y - 1, rect.right - 4, y);
    }
    FillColour(dc, line, m_pSkin2003->GetSeparatorColor());
    // A white copy, one pixel to the right and down, gives the line an engraved look. A separator
    // from x 10 to 18 has the coloured line at 13 and the white one at 14.
    line.OffsetRect(1, 1);
    FillColour(dc, line, RGB(255, 255, 255));
}

void COXToolbarSkin2003::DrawBackground(CDC* dc, CToolBar* bar)
{
    CRect window;
    bar->GetWindowRect(window);
    if (!IsMenuBar(bar)) {
        // The gradient spans the whole window in client coordinates, not just the client area, so
        // the shading carries on from the border instead of starting again.
        bar->ScreenToClient(window);
        m_pSkin2003->DrawGradient(dc, window, m_pSkin2003->GetToolbarLightColor(), m_pSkin2003->GetToolbarDarkColor(),
                                  IsHorizontal(bar));
        return;
    }
    CWnd* frame = bar->GetParentFrame();
    CRect f = window;
    if (frame != nullptr)
        frame->GetWindowRect(f);
    const int span = std::max<int>(::GetSystemMetrics(SM_CXSCREEN), f.Width());
    // Follows the dock gradient of DrawNonClientArea, with two more pixels taken off because
    // drawing here starts inside the window's edge. With the frame at 100 and the bar at 104, the
    // gradient starts at -6.
    const int left = f.left - (window.left + 2);
    m_pSkin2003->DrawDockGradient(dc, CRect(left, 0, left + span, window.Height()));
}

// Follows the state order of the XP version but uses gradients and never raises the image. A
// button that is pressed without being hot or checked gets no background of its own, so the bar's
// gradient shows through.
void COXToolbarSkin2003::DrawButton(CDC* dc, TBBUTTON* button, CRect rect, CToolBar* bar, BOOL drawBackground)
{
    COXToolbarSkinState* state = StateOf(bar);
    const BOOL pressed = (button->fsState & TBSTATE_PRESSED) != 0;
    const BOOL checked = (button->fsState & TBSTATE_CHECKED) != 0;
    const BOOL disabled = !(button->fsState & TBSTATE_ENABLED);
    const BOOL hot = bar->CommandToIndex(button->idCommand) == static_cast<int>(bar->SendMessage(TB_GETHOTITEM));
    const DWORD exStyle = static_cast<DWORD>(bar->SendMessage(TB_GETEXTENDEDSTYLE));
    const COLORREF border = m_pSkin2003->GetHotBorderColor();
    // Unlike the XP version this paints nothing at all for the dropped button; the background
    // already drawn stays visible. The reset limits this to one paint.
    if (button->idCommand == state->m_nDroppedButton) {
        state->m_nDroppedButton = -1;
        return;
    }
    if ((pressed || checked) && hot) {
        if (drawBackground)
            DrawGradientButtonBackground(dc, button, exStyle, rect, border, m_pSkin2003->GetPressedStartColor(),
                                         m_pSkin2003->GetPressedEndColor());
        DrawButtonImage(dc, button, exStyle, rect, FALSE, TRUE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_HIGHLIGHTTEXT), bar);
    } else if (checked) {
        if (drawBackground)
            DrawGradientButtonBackground(dc, button, exStyle, rect, border, m_pSkin2003->GetCheckedStartColor(),
                                         m_pSkin2003->GetCheckedEndColor());
        DrawButtonImage(dc, button, exStyle, rect, FALSE, FALSE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_BTNTEXT), bar);
    } else if (!hot && !pressed) {
        DrawButtonImage(dc, button, exStyle, rect, FALSE, FALSE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect,
                       disabled ? m_pSkin2003->GetDisabledTextColor() : ::GetSysColor(COLOR_BTNTEXT), bar);
    } else if (pressed) {
        DrawButtonImage(dc, button, exStyle, rect, FALSE, TRUE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_BTNTEXT), bar);
    } else {
        if (drawBackground)
            DrawGradientButtonBackground(dc, button, exStyle, rect, border, m_pSkin2003->GetHotStartColor(),
                                         m_pSkin2003->GetHotEndColor());
        DrawButtonImage(dc, button, exStyle, rect, FALSE, TRUE, disabled, bar);
        DrawButtonText(dc, button, exStyle, rect, ::GetSysColor(COLOR_BTNTEXT), bar);
    }
}

// Makes a hosted control look transparent by drawing the parent's gradient shifted to the
// control's position. With the control 4 pixels below the top of a parent 30 high, the gradient
// runs from y -4 to 26, and clipping keeps only the requested part. Without a parent a flat colour
// is used.
void COXToolbarSkin2003::FillHostedBackground(CDC* dc, CRect rect, CWnd* control)
{
    CWnd* parent = control->GetParent();
    if (parent == nullptr) {
        FillColour(dc, rect, m_pSkin2003->GetToolbarColor());
        return;
    }
    CRect mine;
    control->GetWindowRect(mine);
    CRect theirs;
    parent->GetWindowRect(theirs);
    const int t = mine.top - theirs.top;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(rect);
    m_pSkin2003->DrawGradient(dc, CRect(rect.left, -t, rect.right, theirs.Height() - t),
                              m_pSkin2003->GetToolbarLightColor(), m_pSkin2003->GetToolbarDarkColor(), TRUE);
    // Removes the clipping added above, so the caller can go on drawing outside the rectangle.
    dc->RestoreDC(saved);
}

// The current skin takes precedence, and its toolbar skin is looked up again at each call, so
// callers should not keep the result across a skin change. Without one, a classic skin is created
// on first use and stored in the caller's pointer. That pointer must start as null, and its holder
// owns the object.
COXToolbarSkin* OXGetToolbarSkin(COXToolbarSkin*& own)
{
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetToolbarSkin();
    if (own == nullptr)
        own = new COXToolbarSkinClassic;
    return own;
}
