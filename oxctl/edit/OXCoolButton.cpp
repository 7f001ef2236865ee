/*
 * Draws buttons and combo boxes flat until the mouse or the focus highlights them. A button lets
 * the system paint first and then covers only its edges, while a cool combo box paints its field,
 * frame and arrow itself. Highlight changes go through SetHighlight, which stores the state and
 * then repaints, so OnPaint picks the look from the current state. The combo's edit part passes
 * its focus changes on to the combo, and both child parts are subclassed as soon as they can be
 * found. Font heights are measured at initialisation and again after a font change, because the
 * item heights are derived from them.
 */
#include "oxctl/edit/OXCoolButton.h"

#include <algorithm>

namespace {

// RDW_UPDATENOW paints before RedrawWindow returns, so callers must store the new state first.
const UINT kRepaint = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

// LineTo leaves out the end pixel, so the direction of a line and an end one past the edge both
// matter to callers. The old pen goes back so that the shared pen does not stay selected in the
// DC.
void Line(CDC& dc, HPEN pen, int x1, int y1, int x2, int y2)
{
    const HGDIOBJ old = dc.SelectObject(pen);
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectObject(old);
}

}  // namespace

// ---------------------------------------------------------------------------
// COXCoolButton

IMPLEMENT_DYNAMIC(COXCoolButton, CButton)

BEGIN_MESSAGE_MAP(COXCoolButton, COXCoolCtrl<CButton>)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL COXCoolButton::IsRadio() const
{
    const DWORD type = GetStyle() & 0xF;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void COXCoolButton::SetHighlight(BOOL highlight)
{
    // Switching on is refused unless the mouse is over the button, while switching off is accepted
    // whenever the state differs. This path bypasses the base class, so the flag is set here.
    if (IsRadio()) {
        // A radio button lights up only under the mouse, focus or not.
        if (highlight == m_bHighlighted || (highlight && !IsHot()))
            return;
        m_bHighlighted = highlight;
        RedrawWindow(nullptr, nullptr, kRepaint);
        return;
    }
    COXCoolCtrl<CButton>::SetHighlight(highlight);
    RedrawWindow(nullptr, nullptr, kRepaint);
}

LRESULT COXCoolButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame message skips the cool base class and goes straight to CWnd.
    if (message == WM_NCPAINT)
        return CWnd::WindowProc(message, wParam, lParam);
    const LRESULT result = COXCoolCtrl<CButton>::WindowProc(message, wParam, lParam);
    // Clearing a radio button repaints it in full, so that OnPaint lays its arc over the system's
    // circle again. This must follow the base call, which changes the check state.
    if (message == BM_SETCHECK && wParam == 0 && IsRadio())
        RedrawWindow(nullptr, nullptr, kRepaint);
    return result;
}

void COXCoolButton::OnPaint()
{
    // The system paints first and validates the update region. What follows therefore draws
    // through a CClientDC, since a second BeginPaint would have nothing left to paint.
    Default();
    const DWORD style = GetStyle();
    const DWORD type = style & 0xF;
    // These cases keep what the system drew. A disabled button is still flattened even when
    // highlighted.
    if (!IsCool() || (IsWindowEnabled() && IsHighlighted()) || type == BS_GROUPBOX || type == BS_USERBUTTON ||
        type == BS_OWNERDRAW || (style & BS_FLAT) != 0)
        return;
    const BOOL push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    const BOOL pushLike = (style & BS_PUSHLIKE) != 0;
    const BOOL check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    const BOOL radio = IsRadio();
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);

    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (push || pushLike) {
        // The inside is cut out of the clip region, so the fill replaces only a border ring and
        // the caption survives. A plain 80 by 24 push button keeps (3, 3, 77, 21) and loses the
        // three pixels around it.
        CRect inner = client;
        inner.DeflateRect(pushLike ? 2 : 3, pushLike ? 2 : 3);
        const int saved = dc.SaveDC();
        dc.ExcludeClipRect(&inner);
        dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
        CRect edge = client;
        // A default button keeps its dark outline on the outermost pixel, and the flat edge moves
        // in by one to make room.
        if (type == BS_DEFPUSHBUTTON && !pushLike) {
            CBrush frame(::GetSysColor(COLOR_3DDKSHADOW));
            dc.FrameRect(&edge, &frame);
            edge.DeflateRect(1, 1);
        }
        // Swapping the two colours makes a checked button look sunken. The indeterminate state
        // also answers non-zero and looks the same.
        if (pushLike && SendMessage(BM_GETCHECK) != 0)
            dc.Draw3dRect(&edge, shadow, highlight);
        else
            dc.Draw3dRect(&edge, highlight, shadow);
        dc.RestoreDC(saved);
        return;
    }
    if (!check && !radio)
        return;
    // The check or radio mark is taken as a 13 pixel square, centred vertically and on the right
    // with BS_LEFTTEXT. In a client area 20 high it starts at (0 + 20 - 13) / 2 = 3.
    const int left = (style & BS_LEFTTEXT) != 0 ? client.right - 13 : client.left;
    const int top = (client.top + client.bottom - 13) / 2;
    const CRect box(left, top, left + 13, top + 13);
    if (check) {
        CRect frame = box;
        frame.DeflateRect(1, 1);
        dc.Draw3dRect(&frame, highlight, highlight);
        return;
    }
    // The upper-left half of the radio circle.
    const int w = box.Width();
    const int h = box.Height();
    const CPoint centre = box.CenterPoint();
    const CRect arc(box.left + 2, box.top + 1, box.right, box.bottom - 1);
    CPen pen(PS_SOLID, 2, highlight);
    const HGDIOBJ old = dc.SelectObject(pen.GetSafeHandle());
    // Arcs run counter-clockwise by default. For a box at (0, 0) the start is (10, 4) and the end
    // (4, 10), so the line goes over the top and down the left side.
    dc.Arc(&arc, CPoint(centre.x + w / 4 + 1, box.top + h / 4 + 1), CPoint(box.left + w / 4 + 1, centre.y + h / 4 + 1));
    dc.SelectObject(old);
}

// ---------------------------------------------------------------------------
// COXCoolComboEdit

void COXCoolComboEdit::OnFocusChange(CWnd* gaining, CWnd* losing)
{
    if (m_pCombo != nullptr) {
        // The focus sits in the edit window, so the combo has to be told here. The edit's own
        // highlight state is tested before the base class handles the change, and the order of the
        // two calls matters for that reason.
        if (FwHwndOf(gaining) == m_hWnd && !IsHighlighted())
            m_pCombo->SetHighlight(TRUE);
        else if (FwHwndOf(losing) == m_hWnd && IsHighlighted())
            m_pCombo->SetHighlight(FALSE);
    }
    COXCoolCtrl<CEdit>::OnFocusChange(gaining, losing);
}

// ---------------------------------------------------------------------------
// COXCoolComboBox

IMPLEMENT_DYNAMIC(COXCoolComboBox, CComboBox)

BEGIN_MESSAGE_MAP(COXCoolComboBox, COXCoolCtrl<CComboBox>)
    ON_WM_PAINT()
    ON_WM_PARENTNOTIFY()
    ON_WM_CTLCOLOR()
    ON_CONTROL_REFLECT(CBN_CLOSEUP, &COXCoolComboBox::OnCloseUp)
    ON_MESSAGE(WM_SETFONT, &COXCoolComboBox::OnSetFont)
END_MESSAGE_MAP()

CRect COXCoolComboBox::GetDropButtonRect() const
{
    // A simple combo has no drop button, and the empty rectangle tells OnPaint to skip it.
    // Otherwise, with a scroll bar width of 17 and a client area of 100 by 21, the result is (81,
    // 2, 98, 19).
    if (m_hWnd == nullptr || IsSimple())
        return CRect();
    CRect client;
    GetClientRect(&client);
    const int width = ::GetSystemMetrics(SM_CXVSCROLL);
    return CRect(std::max(0, static_cast<int>(client.right) - width - 2), client.top + 2, client.right - 2,
                 client.bottom - 2);
}

void COXCoolComboBox::MeasureHeights()
{
    CClientDC dc(this);
    // A null font means the system font, in which case the DC's default font is measured.
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    const HGDIOBJ old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(&metrics);
    m_nDefaultFontHeight = metrics.tmHeight;
    m_nDefaultFontHeightSansLeading = dc.GetTextExtent(L"ygaQ!|", 6).cy;
    if (old != nullptr)
        dc.SelectObject(old);
}

BOOL COXCoolComboBox::InitCool()
{
    if (!COXCoolCtrl<CComboBox>::InitCool())
        return FALSE;
    MeasureHeights();
    // Both parts are attempted before the results are combined, so a failure with the edit does
    // not keep the list from being subclassed.
    const BOOL edit = SubclassEditPart();
    const BOOL list = SubclassListPart();
    return edit && list;
}

BOOL COXCoolComboBox::SubclassEditPart()
{
    const HWND child = ::GetDlgItem(m_hWnd, 1001);
    // A combo without an edit is no failure, and an edit already attached is left alone, so
    // repeated calls do no harm.
    if (child == nullptr || m_edit.GetSafeHwnd() == child)
        return TRUE;
    // The edit gets its combo before it is subclassed, so the pointer is in place when the first
    // messages arrive.
    m_edit.SetComboBox(this);
    if (!m_edit.SubclassWindow(child))
        return FALSE;
    CString text;
    if (GetTooltipText(text) && !text.IsEmpty())
        m_edit.SetTooltipText(text);
    return TRUE;
}

BOOL COXCoolComboBox::SubclassListPart()
{
    if (IsOwnerDrawn())
        return TRUE;
    // The list is a child of the combo only in the simple style. A drop-down list belongs to the
    // desktop, is not found here and is picked up in OnCtlColor.
    const HWND child = ::GetDlgItem(m_hWnd, 1000);
    if (child == nullptr || m_listBox.GetSafeHwnd() == child)
        return TRUE;
    if (!m_listBox.SubclassWindow(child))
        return FALSE;
    CString text;
    if (GetTooltipText(text) && !text.IsEmpty())
        m_listBox.SetTooltipText(text);
    return TRUE;
}

void COXCoolComboBox::PreSubclassWindow()
{
    // Read before the base class runs, to tell an existing control being attached from one still
    // being created.
    const BOOL subclassing = !IsCreatingThisWindow();
    COXCoolCtrl<CComboBox>::PreSubclassWindow();
    // Index -1 addresses the selection field, not the list items. The height comes from
    // MeasureHeights, which InitCool runs.
    if (m_bCoolInitialized && IsOwnerDrawn() && subclassing)
        SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), m_nDefaultFontHeight + 1);
}

LRESULT COXCoolComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The combo paints its frame itself in WM_PAINT.
    if (message == WM_NCPAINT)
        return CWnd::WindowProc(message, wParam, lParam);
    return COXCoolCtrl<CComboBox>::WindowProc(message, wParam, lParam);
}

void COXCoolComboBox::SetHighlight(BOOL highlight)
{
    // While the edit has the focus the combo stays highlighted, even when the mouse leaves.
    if (!highlight && m_edit.GetSafeHwnd() != nullptr && ::GetFocus() == m_edit.GetSafeHwnd())
        return;
    COXCoolCtrl<CComboBox>::SetHighlight(highlight);
    // No repaint happens while the list is down; OnCloseUp catches up later.
    if (m_hWnd != nullptr && !GetDroppedState())
        RedrawWindow(nullptr, nullptr, kRepaint);
}

BOOL COXCoolComboBox::SetChildTooltipText(LPCWSTR text)
{
    BOOL ok = TRUE;
    // The call stands before "&& ok", so a failure in one child does not stop the text from
    // reaching the next.
    if (m_edit.GetSafeHwnd() != nullptr)
        ok = m_edit.SetTooltipText(text) && ok;
    if (m_listBox.GetSafeHwnd() != nullptr)
        ok = m_listBox.SetTooltipText(text) && ok;
    return ok;
}

void COXCoolComboBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    int item = static_cast<int>(dis->itemID);
    // Id -1 falls back to the current selection. If that is -1 too, the text stays empty and only
    // the background is filled.
    if (item == -1)
        item = GetCurSel();
    CString text;
    if (item >= 0)
        GetLBText(item, text);
    CRect rect(dis->rcItem);
    const BOOL enabled = IsWindowEnabled();
    // Focus alone counts as marked, which is how OnPaint gets the closed combo's selection drawn
    // in highlight colours.
    const BOOL marked = (dis->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    dc->FillSolidRect(&rect, ::GetSysColor(!enabled ? COLOR_BTNFACE : marked ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (text.IsEmpty())
        return;
    if ((dis->itemState & ODS_FOCUS) != 0)
        dc->DrawFocusRect(&rect);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    const HGDIOBJ oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(::GetSysColor(marked    ? COLOR_HIGHLIGHTTEXT
                                                              : enabled ? COLOR_WINDOWTEXT
                                                                        : COLOR_BTNSHADOW));
    rect.DeflateRect(1, 1);
    dc->DrawText(text, &rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    if (oldFont != nullptr)
        dc->SelectObject(oldFont);
}

void COXCoolComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    // Relies on MeasureHeights having run; a text height of 16 gives items of 17.
    mis->itemHeight = static_cast<UINT>(m_nDefaultFontHeightSansLeading + 1);
}

int COXCoolComboBox::CompareItem(LPCOMPAREITEMSTRUCT cis)
{
    CString first;
    CString second;
    if (static_cast<int>(cis->itemID1) != -1)
        GetLBText(static_cast<int>(cis->itemID1), first);
    if (static_cast<int>(cis->itemID2) != -1)
        GetLBText(static_cast<int>(cis->itemID2), second);
    const int result = first.CompareNoCase(second);
    // Reduces the comparison to the -1, 0 or 1 that WM_COMPAREITEM expects.
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

void COXCoolComboBox::OnPaint()
{
    // This must come before the CPaintDC, whose BeginPaint would validate the region and leave the
    // system nothing to draw.
    if (!IsCool()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    const COXCoolPens& pens = OXCoolPens();
    const BOOL enabled = IsWindowEnabled();
    const BOOL hot = enabled && IsHighlighted();

    CRect whole;
    GetClientRect(&whole);
    if (IsSimple() && m_edit.GetSafeHwnd() != nullptr) {
        CRect edit;
        m_edit.GetWindowRect(&edit);
        // The client area of a simple combo includes its list, so the frame is limited to the
        // edit: an edit 20 high gives a bottom of 25.
        whole.bottom = whole.top + edit.Height() + 5;
    }
    CRect inner = whole;
    inner.DeflateRect(2, 2);
    const CRect button = GetDropButtonRect();
    CRect field = inner;
    if (!button.IsRectEmpty())
        field.right = button.left;
    dc.FillSolidRect(&field, ::GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));

    if (m_edit.GetSafeHwnd() == nullptr) {
        // A drop-down list: the combo draws its selection itself.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(GetCurSel());
        dis.itemAction = ODA_DRAWENTIRE;
        // The focus look is dropped while the list is open.
        dis.itemState = (::GetFocus() == m_hWnd && !GetDroppedState()) ? ODS_FOCUS : 0;
        dis.hwndItem = m_hWnd;
        dis.hDC = dc.GetSafeHdc();
        dis.rcItem = CRect(3, 3, button.left - 1, whole.bottom - 3);
        // Without a selection GetItemData would return an error value, so 0 is passed.
        dis.itemData = GetCurSel() >= 0 ? GetItemData(GetCurSel()) : 0;
        DrawItem(&dis);
    }

    int saved = dc.SaveDC();
    // Keeps the frame fills off the field and button, leaving a ring two pixels wide.
    dc.ExcludeClipRect(&inner);
    if (hot) {
        CRect ring = whole;
        ring.DeflateRect(1, 1);
        dc.FillSolidRect(&ring, ::GetSysColor(COLOR_BTNFACE));
        Line(dc, pens.shadow, 0, 0, whole.right, 0);
        Line(dc, pens.shadow, 0, 0, 0, whole.bottom - 1);
        Line(dc, pens.highlight, 0, whole.bottom - 1, whole.right - 1, whole.bottom - 1);
        Line(dc, pens.highlight, whole.right - 1, whole.bottom - 1, whole.right - 1, whole.top);
    } else {
        dc.FillSolidRect(&whole, ::GetSysColor(IsSimple() ? COLOR_WINDOW : COLOR_BTNFACE));
        // A one pixel column beside the field takes the field's colour and widens it to the left.
        const CRect column(whole.left + 1, whole.top + 2, whole.left + 2, whole.bottom - 2);
        dc.FillSolidRect(&column, ::GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    dc.RestoreDC(saved);
    if (!enabled) {
        saved = dc.SaveDC();
        dc.SelectObject(pens.highlight);
        // The null brush keeps Rectangle from filling over the field already drawn.
        dc.SelectObject(::GetStockObject(NULL_BRUSH));
        CRect outline = inner;
        outline.InflateRect(1, 1);
        dc.Rectangle(&outline);
        dc.RestoreDC(saved);
    }
    if (button.IsRectEmpty())
        return;

    const BOOL dropped = GetDroppedState();
    if (hot) {
        dc.FillSolidRect(CRect(button.left, button.top, button.right + 1, button.bottom - 1),
                         ::GetSysColor(COLOR_BTNFACE));
    } else if (!dropped && enabled) {
        saved = dc.SaveDC();
        CBrush face(::GetSysColor(COLOR_BTNFACE));
        dc.SelectObject(pens.highlight);
        dc.SelectObject(&face);
        dc.Rectangle(&button);
        dc.RestoreDC(saved);
    } else {
        dc.FillSolidRect(&button, ::GetSysColor(COLOR_BTNFACE));
    }
    // An open list takes precedence over the highlight, so the button looks pressed even when hot.
    if (dropped) {
        Line(dc, pens.shadow, button.left, button.top, button.right, button.top);
        Line(dc, pens.shadow, button.left, button.top, button.left, button.bottom);
    } else if (hot) {
        Line(dc, pens.highlight, button.right, button.top, button.left + 1, button.top);
        Line(dc, pens.highlight, button.left + 1, button.top, button.left + 1, button.bottom);
        Line(dc, pens.face, button.left, button.top, button.left, button.bottom);
        Line(dc, pens.shadow, button.left, button.bottom - 1, button.right - 1, button.bottom - 1);
        Line(dc, pens.shadow, button.right - 1, button.bottom - 1, button.right - 1, button.top);
    }

    // The arrow: a filled triangle (the bottom edge is halved, not the height).
    const int w = button.Width();
    // For a button of (81, 2, 98, 19), x1 is 86, x2 is 93 and the apex 89. The odd width of 7
    // pulls x2 back to 92, which puts the apex exactly in the middle. Then d is 6, y0 is 2 + 9 - 1
    // - 1 = 9, and the tip lies at 9 + 3 = 12.
    const int x1 = button.left + w / 3;
    int x2 = button.left + 2 * w / 3 + 1;
    const int apex = (x1 + x2) / 2;
    if ((x2 - x1) % 2 != 0)
        x2 -= 1;
    const int d = x2 - x1;
    const int y0 = button.top + button.bottom / 2 - d / 4 - 1;
    // The arrow moves one pixel right and down with the pressed button.
    const int shift = dropped ? 1 : 0;
    const POINT arrow[3] = {{x1 + shift, y0 + shift}, {x2 + shift, y0 + shift}, {apex + shift, y0 + d / 2 + shift}};
    saved = dc.SaveDC();
    CBrush dark(::GetSysColor(COLOR_3DDKSHADOW));
    dc.SelectObject(pens.darkShadow);
    dc.SelectObject(&dark);
    dc.Polygon(arrow, 3);
    dc.RestoreDC(saved);
}

void COXCoolComboBox::OnParentNotify(UINT message, LPARAM lParam)
{
    COXCoolCtrl<CComboBox>::OnParentNotify(message, lParam);
    if (message != WM_CREATE)
        return;
    // Catches a child created after InitCool looked for it, using the same ids.
    const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id == 1000)
        SubclassListPart();
    else if (id == 1001)
        SubclassEditPart();
}

HBRUSH COXCoolComboBox::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    const HBRUSH brush = COXCoolCtrl<CComboBox>::OnCtlColor(dc, wnd, ctlColor);
    // The list asks for its colours through the combo, which gives the first chance to attach a
    // drop-down list. SubclassWindow stands last, so it runs only when the other conditions hold.
    if (ctlColor == CTLCOLOR_LISTBOX && !IsOwnerDrawn() && m_listBox.GetSafeHwnd() == nullptr && wnd != nullptr &&
        m_listBox.SubclassWindow(wnd->GetSafeHwnd())) {
        CString text;
        if (GetTooltipText(text) && !text.IsEmpty())
            m_listBox.SetTooltipText(text);
        // The frame may have been drawn before the list was subclassed, so it is repainted too.
        m_listBox.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    return brush;
}

void COXCoolComboBox::OnCloseUp()
{
    // The hot state is updated first, so the repaint shows the right look and puts the arrow back
    // in its raised position.
    UpdateHotState(TRUE);
    RedrawWindow(nullptr, nullptr, kRepaint);
}

LRESULT COXCoolComboBox::OnSetFont(WPARAM, LPARAM)
{
    // The control must store the new font first, because MeasureHeights asks for it with
    // WM_GETFONT.
    Default();
    MeasureHeights();
    // The height is sent only when it differs; a font 16 high needs a field of 17.
    if (SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)) != m_nDefaultFontHeight + 1)
        SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), m_nDefaultFontHeight + 1);
    return 0;
}
