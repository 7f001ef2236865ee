/*
 * Draws an owner-drawn button as a closed combo box and runs the profile popup that belongs to it.
 * A press creates the popup on first use, then shows or hides it, and the popup's two messages
 * come back to handlers that hide it and, for a choice, switch the current profile. `m_bMenuShown`
 * ties the halves together: it decides what the next press does and which fill `DrawItem` uses, so
 * a change to it goes with an `Invalidate`. Icons and the off-screen canvas are made on demand
 * while painting.
 */
#include "app/OXComboBoxVelm.h"

#include <algorithm>

#include "core/AVOutputProfileManager.h"

namespace {

const Gdiplus::ARGB kOpenFill = 0xFF8CB4D2;
const Gdiplus::ARGB kClosedFill = 0xFFFFFFFF;
const Gdiplus::ARGB kBorder = 0xFFB1C3CA;

// The caller owns the returned font. A positive `lfHeight` asks for a cell height, so the arrow
// follows the system's menu check mark size.
HFONT MakeArrowFont()
{
    LOGFONTW logFont{};
    logFont.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = SYMBOL_CHARSET;
    ::lstrcpynW(logFont.lfFaceName, L"Marlett", LF_FACESIZE);
    return ::CreateFontIndirectW(&logFont);
}

}  // namespace

BEGIN_MESSAGE_MAP(COXComboBoxVelm, COXBitmapButton)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_PROFILE_MENU_CLOSE, &COXComboBoxVelm::OnProfileMenuClose)
    ON_MESSAGE(WM_PROFILE_CHANGED, &COXComboBoxVelm::OnProfileChanged)
END_MESSAGE_MAP()

COXComboBoxVelm::COXComboBoxVelm()
{
    ChangeAttrib(OXBB_DROPDOWN, TRUE);
}

COXComboBoxVelm::~COXComboBoxVelm()
{
    // The popup is owned by the button's dialog; it goes before the button.
    if (m_menu.GetSafeHwnd() != nullptr)
        m_menu.DestroyWindow();
}

// Does no range check, so callers test the index first, as `HasIcon` and `DrawItem` do. Index 3,
// for example, loads resource 1261 + 3 = 1264.
CGDIPlusImage& COXComboBoxVelm::Icon(int index) const
{
    if (!m_iconLoaded[index]) {
        // Set before the load, so an image that fails to load is not tried again at each repaint;
        // callers ask `HasImage` before using the result.
        m_iconLoaded[index] = true;
        m_icons[index].LoadFromResource(kIconFirstId + index, L"PNG");
    }
    return m_icons[index];
}

// Hands the message straight to the default window procedure. Its result must be returned, since
// -1 stops the creation of the window.
int COXComboBoxVelm::OnCreate(LPCREATESTRUCTW)
{
    return static_cast<int>(Default());
}

void COXComboBoxVelm::SetProfileText(const CString& text, int iconIndex)
{
    // The unsigned comparison covers both ends at once: -1 becomes a huge number and gives 0, 17
    // stays, 18 gives 0.
    m_nIconIndex = static_cast<unsigned>(iconIndex) >= static_cast<unsigned>(kIconCount) ? 0 : iconIndex;
    SetWindowText(text);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// The popup

BOOL COXComboBoxVelm::EnsureMenu()
{
    if (m_menu.GetSafeHwnd() != nullptr)
        return TRUE;
    if (!m_menu.Create(CDialogProfileMenu::IDD, this))
        return FALSE;
    // Set only after `Create` has returned, so the popup's own initialisation runs before this
    // pointer is in place.
    m_menu.m_pOwnerButton = this;
    return TRUE;
}

// Hides the popup without destroying it, so its window and its chosen indexes remain for
// `OnProfileChanged` and for the next opening. Works before either window exists.
void COXComboBoxVelm::HideMenu()
{
    if (m_menu.GetSafeHwnd() != nullptr)
        m_menu.ShowWindow(SW_HIDE);
    m_bMenuShown = FALSE;
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

// The popup reacts to the press, not the release, and the message is not passed on to the base
// class. A second press while the popup is shown closes it.
void COXComboBoxVelm::OnLButtonDown(UINT, CPoint)
{
    if (!IsLookEnabled())
        return;
    // With the capture held, the release reaches `OnLButtonUp` even when the mouse has left the
    // button, and the pressed state can be undone there.
    SetCapture();
    SetFocus();
    m_bMouseDown = TRUE;
    SendMessage(BM_SETSTATE, TRUE, 0);
    if (!EnsureMenu())
        return;
    if (m_bMenuShown) {
        HideMenu();
        return;
    }
    OnDropDown();
}

void COXComboBoxVelm::OnLButtonUp(UINT, CPoint)
{
    if (!IsLookEnabled())
        return;
    // The capture may have moved to another window since the press; only the button's own is
    // released.
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    m_bMouseDown = FALSE;
    SendMessage(BM_SETSTATE, FALSE, 0);
}

void COXComboBoxVelm::OnDropDown()
{
    if (!EnsureMenu())
        return;
    CRect button;
    GetWindowRect(&button);
    CRect popup;
    // Both rectangles are in screen coordinates. A button with right 500 and top 400 and a popup
    // of 200 x 300 put the popup at 298, 98.
    m_menu.GetWindowRect(&popup);
    // Above the button, right edges two pixels apart, two pixels of air.
    m_menu.SetWindowPos(nullptr, button.right - popup.Width() - 2, button.top - popup.Height() - 2, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    int categoryIndex = 0;
    int profileIndex = 0;
    // The selection is renewed at each opening, while the popup is still hidden, because the
    // current profile may have changed since the last time.
    g_ProfileManager.LocateCurrentProfile(&categoryIndex, &profileIndex);
    m_menu.SetSelection(categoryIndex, profileIndex);

    m_menu.ShowWindow(SW_SHOW);
    m_menu.SetFocus();
    m_bMenuShown = TRUE;
    Invalidate(FALSE);
}

BOOL COXComboBoxVelm::OnClicked()
{
    return TRUE;
}

LRESULT COXComboBoxVelm::OnProfileMenuClose(WPARAM, LPARAM)
{
    HideMenu();
    return 0;
}

// Takes the choice from the popup's index members and selects it before asking for the current
// profile, so label, icon and recent list all describe the new one. With no current profile the
// label stays, but the parent is still told. The notice is posted, so the parent handles it after
// this method has returned.
LRESULT COXComboBoxVelm::OnProfileChanged(WPARAM, LPARAM)
{
    HideMenu();
    g_ProfileManager.SelectProfile(m_menu.m_nCategoryIndex, m_menu.m_nProfileIndex);
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile != nullptr) {
        int icon = g_ProfileManager.GetCategoryIconIndex(profile->category_id);
        // Only the upper end is checked here; a negative index is turned into 0 by `DrawItem`.
        if (icon > kIconCount - 1)
            icon = 0;
        m_nIconIndex = icon;
        SetWindowText(profile->desc_s);
        g_ProfileManager.AddRecent(profile->list_index);
    }
    CWnd* parent = GetParent();
    if (parent != nullptr)
        parent->PostMessage(WM_PROFILE_CHANGED, 0, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing

CSize COXComboBoxVelm::GetArrowSpace()
{
    CSize space = COXBitmapButton::GetArrowSpace();
    // Adds 5 + 2 = 7 to the height with the default spacing. The width is untouched, so the room
    // for text in `DrawItem` does not change.
    space.cy += m_nDropDownSpacing + 2;
    return space;
}

// Frame, icon and text go to the canvas first and reach the screen in one copy, which avoids
// flicker. The arrow is drawn with GDI straight on the item's DC and must come after that copy, or
// it would be painted over.
void COXComboBoxVelm::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* itemDC = CDC::FromHandle(dis->hDC);
    const CRect item(dis->rcItem);
    const int width = item.Width();
    const int height = item.Height();
    CRect client;
    GetClientRect(&client);
    if (!m_canvas.IsCreated() || m_canvas.GetWidth() != client.Width() || m_canvas.GetHeight() != client.Height())
        m_canvas.Create(client.Width(), client.Height());

    const CSize arrowSpace = GetArrowSpace();
    Gdiplus::Graphics* graphics = m_canvas.GetGraphics();
    if (graphics != nullptr) {
        graphics->SetSmoothingMode(Gdiplus::SmoothingModeNone);
        graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::SolidBrush fill{Gdiplus::Color(m_bMenuShown ? kOpenFill : kClosedFill)};
        graphics->FillRectangle(&fill, item.left, item.top, width, height);
        Gdiplus::Pen border(Gdiplus::Color(kBorder), 1.0f);
        // The pen also covers the right and bottom edges of the rectangle, hence one less than the
        // size to stay inside the item.
        graphics->DrawRectangle(&border, item.left, item.top, width - 1, height - 1);

        if (m_nIconIndex < 0 || m_nIconIndex >= kIconCount)
            m_nIconIndex = 0;
        CGDIPlusImage& icon = Icon(m_nIconIndex);
        if (icon.HasImage())
            graphics->DrawImage(icon.m_pBitmap, static_cast<int>(item.left + 4),
                                static_cast<int>(item.top + (height - 15) * 0.5), 16, 16);

        const CString text = GetButtonText();
        Gdiplus::FontFamily family(L"Arial");
        const Gdiplus::FontFamily* face =
            family.GetLastStatus() == Gdiplus::Ok ? &family : Gdiplus::FontFamily::GenericSansSerif();
        Gdiplus::Font font(face, 8.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        // One line, cut with an ellipsis before the arrow rather than under it.
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        // Text starts at 26, after the icon. With width 200 and an arrow space of 20 the
        // candidates are 185 and 154, and the smaller one keeps the text clear of the arrow.
        const int textWidth = std::min(width - (arrowSpace.cx - 5), width - 26 - arrowSpace.cx);
        const Gdiplus::RectF box(
            static_cast<Gdiplus::REAL>(item.left + 26), static_cast<Gdiplus::REAL>(item.top + (height - 8) * 0.5 - 3),
            static_cast<Gdiplus::REAL>(std::max(0, textWidth)), static_cast<Gdiplus::REAL>(height));
        Gdiplus::SolidBrush ink{Gdiplus::Color(0xFF000000)};
        graphics->DrawString(text, text.GetLength(), &font, box, &format, &ink);
    }
    m_canvas.Paint(itemDC);

    if (HasDropDownArrow()) {
        // The system's disabled bit is replaced by the button's own `IsLookEnabled`, so the arrow
        // greys by the same test that blocks clicks.
        UINT state = dis->itemState & ~static_cast<UINT>(ODS_DISABLED);
        if (!IsLookEnabled())
            state |= ODS_DISABLED;
        CRect content;
        CRect imageRect;
        CRect textRect;
        // Only `content` is used afterwards: its right edge is where the arrow begins.
        LayoutImageAndText(state, item.left, item.top, item.right - arrowSpace.cx, item.bottom - arrowSpace.cy, content,
                           imageRect, textRect);
        const CRect arrowRect(content.right, item.top - m_nArrowVerticalInset, content.right + m_nArrowWidth,
                              content.bottom + m_nArrowVerticalInset);
        DrawDropDownArrow(itemDC, state, arrowRect);
    }
}

void COXComboBoxVelm::DrawDropDownArrow(CDC* dc, UINT itemState, const CRect& arrowRect)
{
    CRect rect = arrowRect;
    // Drawn before the offsets below, so the separator stays put while the arrow shifts. With the
    // hot-track look it appears only under the mouse.
    if (m_bDrawDropdownSeparator && (!m_bHotTrackLook || m_bHot))
        dc->Draw3dRect(rect.left - 3, rect.top, 2, rect.Height(), ::GetSysColor(COLOR_BTNSHADOW),
                       ::GetSysColor(COLOR_BTNHIGHLIGHT));
    rect.left -= 1;
    if ((itemState & ODS_SELECTED) != 0)
        rect.OffsetRect(m_ptDownOffset);
    else if (m_bHot)
        rect.OffsetRect(m_ptHotOffset);

    const FwGdiObject<HFONT> font(MakeArrowFont());
    // The old font is selected back at the end, before `font` leaves scope, because a font must
    // not be deleted while a DC holds it.
    const HGDIOBJ oldFont = dc->SelectObject(font.Get());
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const BOOL disabled = (itemState & ODS_DISABLED) != 0;
    const COLORREF oldColour = dc->SetTextColor(disabled ? ::GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0));
    // In Marlett the character 6 is the down arrow.
    dc->DrawText(L"6", 1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}
