// CButtonST: state, setters, messages and generated images.
#include "widgets/ButtonST.h"

#include <mmsystem.h>

#include "widgets/WidgetHooks.h"

// Keeps the state of a button that can show icons or bitmaps, light up under the mouse, act as a
// check box, drop down a menu or open an address. The image setters take over the handles they are
// given: resources are loaded, passed to SetIcons or SetBitmaps, completed with generated copies
// and masks, and stored in records that FreeImages empties. The message handlers change flags such
// as m_mouseOver, m_checked and m_menuShown and then invalidate the window, so the new look
// appears with the next paint. Leaving, losing focus and deactivation all end the highlight
// through CancelHover.
CButtonST::CButtonST()
{
    // Colours come in pairs, background at the even index and text at the odd one. The loop writes
    // i + 1, so BTNST_MAX_COLORS has to be even.
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_colors[i] = GetSysColor(COLOR_BTNFACE);
        m_colors[i + 1] = GetSysColor(COLOR_BTNTEXT);
    }
}

CButtonST::~CButtonST()
{
    // The cached background bitmap has to leave its DC before either of them is destroyed.
    if (m_backgroundDC.m_hDC && m_oldBackgroundBitmap)
        ::SelectObject(m_backgroundDC.m_hDC, m_oldBackgroundBitmap);
    m_oldBackgroundBitmap = nullptr;
    FreeImages(TRUE);
    if (m_cursor)
        ::DestroyCursor(m_cursor);
    m_cursor = nullptr;
    if (m_menu.m_hMenu)
        m_menu.DestroyMenu();
}

BEGIN_MESSAGE_MAP(CButtonST, CButton)
    ON_WM_SETCURSOR()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_SYSCOLORCHANGE()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnClicked)
    ON_WM_ACTIVATE()
    ON_WM_ENABLE()
    ON_WM_CANCELMODE()
    ON_WM_GETDLGCODE()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_ERASEBKGND()
    ON_WM_MENUCHAR()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(BM_SETSTYLE, &CButtonST::OnSetStyle)
    ON_MESSAGE(WM_MOUSELEAVE, &CButtonST::OnMouseLeave)
    ON_MESSAGE(BM_SETCHECK, &CButtonST::OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, &CButtonST::OnGetCheck)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Images

void CButtonST::FreeImages(BOOL destroy)
{
    // With destroy FALSE the handles are just forgotten, for when somebody else owns them. The
    // records are reset in both cases, so calling this again does no harm.
    if (destroy) {
        for (IconRecord& icon : m_icons)
            if (icon.handle)
                ::DestroyIcon(icon.handle);
        for (BitmapRecord& bitmap : m_bitmaps) {
            if (bitmap.handle)
                ::DeleteObject(bitmap.handle);
            if (bitmap.mask)
                ::DeleteObject(bitmap.mask);
        }
    }
    for (IconRecord& icon : m_icons)
        icon = IconRecord{};
    for (BitmapRecord& bitmap : m_bitmaps)
        bitmap = BitmapRecord{};
}

namespace {

// An icon's size is taken as twice its hot spot (an icon's hot spot is its
// centre); FALSE when the icon is not one.
BOOL IconSizeOf(HICON icon, DWORD& width, DWORD& height)
{
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info))
        return FALSE;
    width = info.xHotspot * 2;
    height = info.yHotspot * 2;
    // GetIconInfo makes new copies of both bitmaps, and the caller has to delete them or each call
    // would leak GDI objects.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    return TRUE;
}

}  // namespace

// The button becomes the owner of both icons. The old ones are destroyed before the new ones are
// stored, so do not pass a handle the button already holds. A null first icon simply clears the
// images.
int CButtonST::SetIcons(HICON in, HICON out)
{
    FreeImages(TRUE);
    if (!in)
        return BTNST_OK;
    m_icons[0].handle = in;
    if (!IconSizeOf(in, m_icons[0].width, m_icons[0].height)) {
        FreeImages(TRUE);
        return BTNST_INVALIDRESOURCE;
    }
    if (out) {
        // The second argument may be a code cast to a handle, asking for a copy made from the
        // first icon. If that copy cannot be made, the size check below fails and all images are
        // dropped, the first icon included.
        if (reinterpret_cast<INT_PTR>(out) == BTNST_AUTO_DARKER)
            out = CreateDarkerIcon(in);
        else if (reinterpret_cast<INT_PTR>(out) == BTNST_AUTO_GRAY)
            out = CreateGrayIcon(in);
        m_icons[1].handle = out;
        if (!IconSizeOf(out, m_icons[1].width, m_icons[1].height)) {
            FreeImages(TRUE);
            return BTNST_INVALIDRESOURCE;
        }
    }
    Invalidate(TRUE);
    return BTNST_OK;
}

int CButtonST::SetIconResourcesSized(UINT inId, int inCx, int inCy, int outId, int outCx, int outCy)
{
    HINSTANCE module = FwGetResourceHandle();
    HICON in =
        static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(inId), IMAGE_ICON, inCx, inCy, LR_DEFAULTCOLOR));
    HICON out;
    // These values are not resource ids: 0 means no second icon and the two codes ask for a
    // generated one. They travel on as a handle for SetIcons to interpret.
    if (outId == 0 || outId == BTNST_AUTO_GRAY || outId == BTNST_AUTO_DARKER)
        out = reinterpret_cast<HICON>(static_cast<INT_PTR>(outId));
    else
        out = static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(outId), IMAGE_ICON, outCx, outCy, LR_DEFAULTCOLOR));
    return SetIcons(in, out);
}

int CButtonST::SetIconResources(UINT inId, int outId)
{
    // Size 0 without LR_DEFAULTSIZE makes LoadImage use the size stored in the resource.
    return SetIconResourcesSized(inId, 0, 0, outId, 0, 0);
}

// Takes ownership of the bitmaps and also modifies them, since preparing a bitmap blackens its
// transparent pixels. As in SetIcons, the old images are destroyed first, so handles already held
// must not be passed again. A null first bitmap clears the button.
int CButtonST::SetBitmaps(HBITMAP in, COLORREF inTransparent, HBITMAP out, COLORREF outTransparent, HBITMAP pressed,
                          COLORREF pressedTransparent)
{
    m_pressedOffset = POINT{0, 0};
    FreeImages(TRUE);
    if (!in) {
        Invalidate(TRUE);
        return BTNST_OK;
    }
    BITMAP bm = {};
    if (!::GetObjectW(in, sizeof(bm), &bm)) {
        // The other images were handed over with the first: they go with it.
        ::DeleteObject(in);
        const INT_PTR outCode = reinterpret_cast<INT_PTR>(out);
        if (out && outCode != BTNST_AUTO_DARKER && outCode != BTNST_AUTO_GRAY)
            ::DeleteObject(out);
        if (pressed)
            ::DeleteObject(pressed);
        return BTNST_INVALIDRESOURCE;
    }
    // The generated copy is made from the untouched first bitmap: its mask
    // blackens its transparent pixels.
    const DWORD width = static_cast<DWORD>(bm.bmWidth), height = static_cast<DWORD>(bm.bmHeight);
    if (reinterpret_cast<INT_PTR>(out) == BTNST_AUTO_DARKER) {
        out = CreateDarkerBitmap(in, width, height, inTransparent);
        // The copy keeps the transparent pixels of the original unchanged, so the same colour has
        // to be used for its mask.
        outTransparent = inTransparent;
    } else if (reinterpret_cast<INT_PTR>(out) == BTNST_AUTO_GRAY) {
        out = CreateGrayBitmap(in, width, height, inTransparent);
        outTransparent = inTransparent;
    }
    const PreparedBitmap images[3] = {PrepareBitmap(in, inTransparent), PrepareBitmap(out, outTransparent),
                                      PrepareBitmap(pressed, pressedTransparent)};
    return SetPreparedBitmaps(images);
}

CButtonST::PreparedBitmap CButtonST::PrepareBitmap(HBITMAP image, COLORREF transparent)
{
    // A null image passes through with a null mask, which SetPreparedBitmaps accepts for the
    // second and third slot. A real image whose mask could not be made is rejected there with
    // BTNST_FAILEDMASK.
    PreparedBitmap prepared = {image, nullptr, transparent};
    BITMAP bm = {};
    if (image && ::GetObjectW(image, sizeof(bm), &bm))
        prepared.mask =
            CreateImageMask(image, static_cast<DWORD>(bm.bmWidth), static_cast<DWORD>(bm.bmHeight), transparent);
    return prepared;
}

int CButtonST::SetBitmapResources(UINT inId, COLORREF inTransparent, UINT outId, COLORREF outTransparent,
                                  UINT pressedId, COLORREF pressedTransparent)
{
    HINSTANCE module = FwGetResourceHandle();
    auto load = [module](UINT id) -> HBITMAP {
        if (id == 0)
            return nullptr;
        return static_cast<HBITMAP>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    };
    return SetBitmaps(load(inId), inTransparent, load(outId), outTransparent, load(pressedId), pressedTransparent);
}

int CButtonST::SetPreparedBitmaps(const PreparedBitmap images[3])
{
    m_pressedOffset = POINT{0, 0};
    FreeImages(TRUE);
    // The first image is required here; the other two may be null and are skipped in the loop.
    int result = images[0].image != nullptr ? BTNST_OK : BTNST_INVALIDRESOURCE;
    bool noMask = false;
    for (int k = 0; k < 3; ++k) {
        BitmapRecord& record = m_bitmaps[k];
        // The loop stores each handle and does not stop at an error, so that FreeImages below can
        // destroy the whole set. The caller therefore has nothing left to clean up, whatever the
        // result.
        record = BitmapRecord{images[k].image, 0, 0, images[k].mask, images[k].transparent};
        if (!record.handle)
            continue;
        BITMAP bm = {};
        if (!::GetObjectW(record.handle, sizeof(bm), &bm))
            result = BTNST_INVALIDRESOURCE;
        noMask = noMask || !record.mask;
        record.width = static_cast<DWORD>(bm.bmWidth);
        record.height = static_cast<DWORD>(bm.bmHeight);
    }
    // A missing mask is reported only if the images themselves were readable, so
    // BTNST_INVALIDRESOURCE takes precedence.
    if (result == BTNST_OK && noMask)
        result = BTNST_FAILEDMASK;
    if (result != BTNST_OK) {
        FreeImages(TRUE);
        return result;
    }
    Invalidate(TRUE);
    return BTNST_OK;
}

void CButtonST::SetCursorHandle(HCURSOR cursor, BOOL repaint)
{
    // The button owns its cursor. Setting the same handle again must not destroy it, hence the
    // comparison.
    if (m_cursor && m_cursor != cursor)
        ::DestroyCursor(m_cursor);
    m_cursor = cursor;
    if (repaint && cursor)
        Invalidate(TRUE);
}

int CButtonST::SetCursorResource(UINT id, BOOL repaint)
{
    // The old cursor goes first, even if loading then fails. The button is left without one in
    // that case, and OnSetCursor falls back to the base class.
    if (m_cursor)
        ::DestroyCursor(m_cursor);
    m_cursor = nullptr;
    if (id == 0)
        return BTNST_OK;
    m_cursor = static_cast<HCURSOR>(
        ::LoadImageW(FwGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    if (repaint)
        Invalidate(TRUE);
    return m_cursor ? BTNST_OK : BTNST_INVALIDRESOURCE;
}

int CButtonST::SetDrawBorder(BOOL draw, BOOL repaint)
{
    m_drawBorder = draw;
    if (repaint)
        Invalidate(TRUE);
    return BTNST_OK;
}

void CButtonST::DropBackground()
{
    // Order matters: put the original bitmap back, delete the cached one, then delete the DC. A
    // bitmap still selected into a DC cannot be deleted.
    if (m_backgroundDC.m_hDC && m_oldBackgroundBitmap)
        ::SelectObject(m_backgroundDC.m_hDC, m_oldBackgroundBitmap);
    m_oldBackgroundBitmap = nullptr;
    m_backgroundBitmap.DeleteObject();
    m_backgroundDC.DeleteDC();
}

void CButtonST::SetTransparentBackground(BOOL repaint)
{
    m_transparent = TRUE;
    DropBackground();
    if (repaint)
        Invalidate(TRUE);
}

void CButtonST::InitTooltip()
{
    // Does nothing if the tooltip exists already or the button has no window to attach it to, so
    // it can be called repeatedly.
    if (m_tooltip.m_hWnd || !m_hWnd)
        return;
    if (!m_tooltip.Create(this, m_tooltipStyle))
        return;
    // Starts inactive; ApplyTooltipText switches it on or off once there is a text.
    m_tooltip.Activate(FALSE);
    // Setting a maximum width also makes the tooltip control break long text into several lines.
    m_tooltip.SetMaxTipWidth(400);
}

void CButtonST::SetTooltipText(LPCWSTR text, BOOL activate)
{
    if (!text)
        return;
    // Without a window yet the text waits here for the first mouse message.
    m_tooltipText = text;
    m_tooltipActive = activate;
    m_tooltipWaiting = TRUE;
    if (m_hWnd)
        ApplyTooltipText();
}

void CButtonST::ApplyTooltipText()
{
    InitTooltip();
    // m_tooltipWaiting is still TRUE here, so the next mouse message tries again.
    if (!m_tooltip.m_hWnd)
        return;
    m_tooltipWaiting = FALSE;
    // The tool is registered once under id 1. Later calls find it and just replace its text.
    if (m_tooltip.GetToolCount() == 0) {
        CRect client;
        GetClientRect(client);
        m_tooltip.AddTool(this, m_tooltipText, client, 1);
    }
    m_tooltip.UpdateTipText(m_tooltipText, this, 1);
    m_tooltip.Activate(m_tooltipActive);
}

BOOL CButtonST::PreTranslateMessage(MSG* msg)
{
    // The tooltip has to exist before the message is relayed below, so that this first mouse
    // message already counts for its timing.
    if (m_tooltipWaiting && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        ApplyTooltipText();
    if (m_tooltip.m_hWnd)
        m_tooltip.RelayEvent(msg);
    // A quick second click is a click too.
    if (msg->message == WM_LBUTTONDBLCLK)
        msg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------
// Messages

void CButtonST::CancelHover()
{
    // Does nothing unless a highlight is showing, so the many handlers that call it cause no
    // needless repaint.
    if (m_flat && m_mouseOver) {
        m_mouseOver = FALSE;
        Invalidate(TRUE);
    }
}

BOOL CButtonST::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_cursor) {
        ::SetCursor(m_cursor);
        // TRUE ends the processing of the message; otherwise the default handling would set
        // another cursor over this one.
        return TRUE;
    }
    return CButton::OnSetCursor(wnd, hitTest, message);
}

void CButtonST::OnKillFocus(CWnd* newWnd)
{
    CButton::OnKillFocus(newWnd);
    CancelHover();
}

void CButtonST::OnMouseMove(UINT flags, CPoint point)
{
    // A move that another loop dispatched past PreTranslateMessage makes the
    // tooltip too, and is handed to it.
    if (m_tooltipWaiting) {
        ApplyTooltipText();
        if (m_tooltip.m_hWnd) {
            MSG move = {
                m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y), static_cast<DWORD>(::GetMessageTime()),
                {0, 0}};
            ::GetCursorPos(&move.pt);
            m_tooltip.RelayEvent(&move);
        }
    }
    CButton::OnMouseMove(flags, point);
    CPoint screen = point;
    ClientToScreen(&screen);
    // Asks which window really lies under the pointer. With the mouse captured, moves arrive here
    // even when the pointer is outside the button or over another window.
    const HWND under = ::WindowFromPoint(screen);
    // A drag that enters the button neither highlights it nor posts anything.
    if ((flags & MK_LBUTTON) && !m_mouseOver)
        return;
    // The parent is told of each move that gets this far, for buttons that are not flat too,
    // because the test for m_flat comes after it.
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageW(parent, WM_BUTTONST_MOUSEMOVE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    if (!m_flat)
        return;
    // GetActiveWindow returns null when no window of this thread is active. The button then lights
    // up only if m_trackInactive allows it.
    const bool active = m_trackInactive || ::GetActiveWindow() != nullptr;
    if (under == m_hWnd && active) {
        // Already highlighted: returning here keeps the sound from playing and the button from
        // repainting on each move.
        if (m_mouseOver)
            return;
        m_mouseOver = TRUE;
        Invalidate(TRUE);
        if (m_sounds[0].sound)
            ::PlaySoundW(m_sounds[0].sound, m_sounds[0].module, m_sounds[0].flags);
        // Leave tracking is good for one WM_MOUSELEAVE and then ends, so it is requested anew on
        // each entry. Without it the highlight would stay on when the pointer leaves quickly.
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ::_TrackMouseEvent(&track);
    } else {
        CancelHover();
    }
}

void CButtonST::OnSysColorChange()
{
    CButton::OnSysColorChange();
    // The cached background was drawn in the old colours, so it is thrown away.
    DropBackground();
    // All pairs go back to the new system colours, which also replaces colours set by a caller.
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_colors[i] = GetSysColor(COLOR_BTNFACE);
        m_colors[i + 1] = GetSysColor(COLOR_BTNTEXT);
    }
    Invalidate(TRUE);
}

BOOL CButtonST::OnClicked()
{
    SetFocus();
    if (m_sounds[1].sound)
        ::PlaySoundW(m_sounds[1].sound, m_sounds[1].module, m_sounds[1].flags);
    // The roles exclude each other in this order: check box, menu, address. A check box with a
    // menu just toggles.
    if (m_checkBox) {
        m_checked = m_checked ? 0 : 1;
        Invalidate(TRUE);
        return FALSE;
    }
    if (m_menu.m_hMenu) {
        CRect window;
        GetWindowRect(window);
        // Set while the menu is open, since TrackPopupMenu does not return until it closes. It is
        // cleared, with another repaint, right after that.
        m_menuShown = TRUE;
        Invalidate(TRUE);
        CMenu* sub = m_menu.GetSubMenu(0);
        // SendMessage returns after the receiver is done, so the receiver can still adjust the
        // popup before it is shown. The handle passed is null if the menu has no first sub-menu.
        if (m_menuCallback.window)
            ::SendMessageW(m_menuCallback.window, m_menuCallback.message, reinterpret_cast<WPARAM>(sub),
                           m_menuCallback.lParam);
        // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so the
        // command is posted by hand below. 0 means that nothing was chosen.
        const UINT flags = TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD;
        const UINT command = sub ? static_cast<UINT>(sub->TrackPopupMenu(flags, window.left, window.bottom, this)) : 0;
        m_menuShown = FALSE;
        Invalidate(TRUE);
        // Without a target window a posted command would reach no window.
        if (command && m_menuTarget)
            ::PostMessageW(m_menuTarget, WM_COMMAND, command, 0);
    } else if (m_url[0]) {
        SHELLEXECUTEINFOW info = {};
        info.cbSize = sizeof(info);
        // Suppresses the shell's own error box if the address cannot be opened.
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = m_url;
        info.nShow = SW_SHOWMAXIMIZED;
        WidgetShell().shellExecuteEx(&info);
    }
    // FALSE from a reflected handler lets the parent receive BN_CLICKED as well.
    return FALSE;
}

void CButtonST::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CButton::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        CancelHover();
}

void CButtonST::OnEnable(BOOL enable)
{
    CButton::OnEnable(enable);
    if (!enable) {
        // Disabling took the focus from this button (the focus is nowhere
        // now): hand it on. When another control has it, it stays there.
        const HWND focus = ::GetFocus();
        const bool ours = focus == m_hWnd || (!focus && ::GetActiveWindow() == ::GetAncestor(m_hWnd, GA_ROOT));
        if (ours) {
            CWnd* parent = GetParent();
            if (parent) {
                // If no other control can take the focus, the search comes back to this button or
                // to null, and the parent window gets the focus instead.
                CWnd* next = parent->GetNextDlgTabItem(this, FALSE);
                if (next && next->m_hWnd != m_hWnd)
                    next->SetFocus();
                else
                    parent->SetFocus();
            }
        }
        CancelHover();
    }
}

void CButtonST::OnCancelMode()
{
    CButton::OnCancelMode();
    CancelHover();
}

UINT CButtonST::OnGetDlgCode()
{
    UINT code = CButton::OnGetDlgCode();
    // Dialogs find the default button by this code. An owner-drawn button cannot carry
    // BS_DEFPUSHBUTTON in its style, so the answer comes from the flag kept by OnSetStyle.
    code |= m_defaultButton ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    return code;
}

HBRUSH CButtonST::CtlColor(CDC*, UINT)
{
    // A hollow brush keeps the control's background from being painted over what is there.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CButtonST::OnEraseBkgnd(CDC*)
{
    // TRUE claims that erasing is done, which avoids flicker. Painting must therefore cover the
    // whole client area itself.
    return TRUE;
}

LRESULT CButtonST::OnMenuChar(UINT ch, UINT flags, CMenu* menu)
{
    // Windows has no text of its own for owner-drawn items to match a typed mnemonic against, so
    // the menu class searches its records.
    if (BCMenu::IsOwnMenu(menu))
        return BCMenu::MatchMenuChar(ch, flags, menu);
    return CButton::OnMenuChar(ch, flags, menu);
}

void CButtonST::OnMeasureItem(int idCtl, LPMEASUREITEMSTRUCT mis)
{
    if (mis && mis->CtlType == ODT_MENU) {
        // For an item that opens a popup, itemID carries the sub-menu's handle. m_menu can measure
        // items of its sub-menus too, since the text comes from the record in itemData.
        const HMENU menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(mis->itemID));
        if (::IsMenu(menu) && BCMenu::IsOwnMenu(menu)) {
            m_menu.MeasureItem(mis);
            return;
        }
    }
    CButton::OnMeasureItem(idCtl, mis);
}

LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    // The low bits hold the button type. A request for BS_DEFPUSHBUTTON is remembered here,
    // because for a bitmap button the type is replaced with BS_OWNERDRAW below and the information
    // would be lost.
    const UINT type = static_cast<UINT>(wParam & 0x1F);
    if (type == BS_DEFPUSHBUTTON)
        m_defaultButton = TRUE;
    else if (type == BS_PUSHBUTTON)
        m_defaultButton = FALSE;
    // A bitmap button stays owner-drawn; an icon button keeps its style as it is.
    if (m_bitmaps[0].handle)
        return DefWindowProc(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(0x1F)) | BS_OWNERDRAW, lParam);
    return static_cast<LRESULT>(wParam);
}

LRESULT CButtonST::OnMouseLeave(WPARAM, LPARAM)
{
    CancelHover();
    return 0;
}

LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM)
{
    if (m_checkBox) {
        // There are two states only, so an indeterminate request counts as checked. Buttons that
        // are not check boxes ignore the message.
        m_checked = (wParam == BST_CHECKED || wParam == BST_INDETERMINATE) ? 1 : 0;
        Invalidate(TRUE);
    }
    return 0;
}

LRESULT CButtonST::OnGetCheck(WPARAM, LPARAM)
{
    return m_checked;
}

// ---------------------------------------------------------------------------
// Generated images

COLORREF CButtonST::DarkenColor(COLORREF colour, double factor)
{
    // A factor outside the range above 0 up to 1 leaves the colour as it is.
    if (factor <= 0.0 || factor > 1.0)
        return colour;
    // Truncates: at 0.25 a component of 200 becomes 150, and 101 becomes 75. Factor 1 gives black.
    auto down = [factor](int c) { return static_cast<int>(c - c * factor); };
    return RGB(down(GetRValue(colour)), down(GetGValue(colour)), down(GetBValue(colour)));
}

namespace {

COLORREF GrayOf(COLORREF pixel)
{
    // Weighted by how bright each primary looks: pure green becomes 149, pure red 76 and pure blue
    // 29.
    const int g =
        static_cast<int>(GetGValue(pixel) * 0.587 + GetRValue(pixel) * 0.299 + GetBValue(pixel) * 0.114) & 0xFF;
    return RGB(g, g, g);
}

// A copy of `source` made pixel by pixel; transparent pixels are copied, the
// others go through `change`.
template <class F>
HBITMAP ChangedCopy(HBITMAP source, DWORD width, DWORD height, COLORREF transparent, F change)
{
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return nullptr;
    HBITMAP result = nullptr;
    HDC sourceDC = ::CreateCompatibleDC(screen);
    HDC targetDC = ::CreateCompatibleDC(screen);
    if (sourceDC && targetDC) {
        // Made from the screen DC, because the fresh memory DCs hold monochrome bitmaps and would
        // give a copy without colours.
        result = ::CreateCompatibleBitmap(screen, static_cast<int>(width), static_cast<int>(height));
        if (result) {
            // A bitmap can be selected into one DC at a time, so the source must not be in use
            // elsewhere during the call.
            HGDIOBJ oldSource = ::SelectObject(sourceDC, source);
            HGDIOBJ oldTarget = ::SelectObject(targetDC, result);
            for (DWORD y = 0; y < height; ++y)
                for (DWORD x = 0; x < width; ++x) {
                    // Only an exact match counts as transparent. Such pixels are copied as they
                    // are, so that a mask can still find them in the copy.
                    const COLORREF pixel = ::GetPixel(sourceDC, static_cast<int>(x), static_cast<int>(y));
                    ::SetPixel(targetDC, static_cast<int>(x), static_cast<int>(y),
                               pixel == transparent ? pixel : change(pixel));
                }
            ::SelectObject(sourceDC, oldSource);
            ::SelectObject(targetDC, oldTarget);
        }
    }
    if (sourceDC)
        ::DeleteDC(sourceDC);
    if (targetDC)
        ::DeleteDC(targetDC);
    ::ReleaseDC(nullptr, screen);
    return result;
}

// A new icon whose colour pixels went through `change` (black stays black).
template <class F>
HICON ChangedIcon(HICON icon, F change)
{
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info))
        return nullptr;
    HICON result = nullptr;
    BITMAP bm = {};
    HDC screen = ::GetDC(nullptr);
    const int width = static_cast<int>(info.xHotspot * 2), height = static_cast<int>(info.yHotspot * 2);
    // A monochrome icon has no colour bitmap; the result is then null, which SetIcons treats as a
    // failure.
    if (screen && info.hbmColor && ::GetObjectW(info.hbmColor, sizeof(bm), &bm) && width > 0 && height > 0) {
        HBITMAP colour = ::CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr);
        HDC sourceDC = ::CreateCompatibleDC(screen);
        HDC targetDC = ::CreateCompatibleDC(screen);
        if (colour && sourceDC && targetDC) {
            HGDIOBJ oldSource = ::SelectObject(sourceDC, info.hbmColor);
            HGDIOBJ oldTarget = ::SelectObject(targetDC, colour);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // An icon's colours are XORed onto the screen where its mask is set. Black
                    // leaves the screen unchanged there, so a changed black would show around the
                    // shape.
                    const COLORREF pixel = ::GetPixel(sourceDC, x, y);
                    ::SetPixel(targetDC, x, y, pixel == 0 ? 0 : change(pixel));
                }
            ::SelectObject(sourceDC, oldSource);
            ::SelectObject(targetDC, oldTarget);
            ICONINFO made = {};
            made.fIcon = TRUE;
            // The shape is unchanged, so the mask is reused. CreateIconIndirect copies both
            // bitmaps, so all of them can be deleted below.
            made.hbmMask = info.hbmMask;
            made.hbmColor = colour;
            result = ::CreateIconIndirect(&made);
        }
        if (sourceDC)
            ::DeleteDC(sourceDC);
        if (targetDC)
            ::DeleteDC(targetDC);
        if (colour)
            ::DeleteObject(colour);
    }
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    return result;
}

}  // namespace

// Returns a new mask owned by the caller and changes the source as well. With magenta as the
// transparent colour, a magenta pixel gives 1 in the mask and becomes black in the source; a blue
// one gives 0 and stays blue. If a DC cannot be created, the source is left untouched.
HBITMAP CButtonST::CreateImageMask(HBITMAP source, DWORD width, DWORD height, COLORREF transparent)
{
    HBITMAP mask = ::CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, nullptr);
    if (!mask)
        return nullptr;
    HDC sourceDC = ::CreateCompatibleDC(nullptr);
    HDC maskDC = ::CreateCompatibleDC(nullptr);
    if (!sourceDC || !maskDC) {
        if (sourceDC)
            ::DeleteDC(sourceDC);
        if (maskDC)
            ::DeleteDC(maskDC);
        ::DeleteObject(mask);
        return nullptr;
    }
    HGDIOBJ oldSource = ::SelectObject(sourceDC, source);
    HGDIOBJ oldMask = ::SelectObject(maskDC, mask);
    // Transparent pixels become 1 in the mask ...
    const COLORREF oldBk = ::SetBkColor(sourceDC, transparent);
    ::BitBlt(maskDC, 0, 0, static_cast<int>(width), static_cast<int>(height), sourceDC, 0, 0, SRCCOPY);
    // ... and black in the source, so that it can be ORed over a ground.
    const COLORREF oldText = ::SetTextColor(sourceDC, RGB(255, 255, 255));
    ::SetBkColor(sourceDC, RGB(0, 0, 0));
    ::BitBlt(sourceDC, 0, 0, static_cast<int>(width), static_cast<int>(height), maskDC, 0, 0, SRCAND);
    ::SetTextColor(sourceDC, oldText);
    ::SetBkColor(sourceDC, oldBk);
    ::SelectObject(sourceDC, oldSource);
    ::SelectObject(maskDC, oldMask);
    ::DeleteDC(sourceDC);
    ::DeleteDC(maskDC);
    return mask;
}

HBITMAP CButtonST::CreateGrayBitmap(HBITMAP source, DWORD width, DWORD height, COLORREF transparent)
{
    return ChangedCopy(source, width, height, transparent, GrayOf);
}

HBITMAP CButtonST::CreateDarkerBitmap(HBITMAP source, DWORD width, DWORD height, COLORREF transparent)
{
    return ChangedCopy(source, width, height, transparent, [](COLORREF c) { return DarkenColor(c, 0.25); });
}

HICON CButtonST::CreateGrayIcon(HICON icon)
{
    return ChangedIcon(icon, GrayOf);
}

HICON CButtonST::CreateDarkerIcon(HICON icon)
{
    return ChangedIcon(icon, [](COLORREF c) { return DarkenColor(c, 0.25); });
}
