/*
 * Runs a small edit box that lets the user change a piece of text in place. StartEdit rebuilds the
 * window from an SCBEditInfo, then shows and focuses it. While it is open the box holds the mouse
 * capture, so a click elsewhere arrives here first, ends the edit and is passed on to the window
 * below. Enter, an outside click and loss of focus accept the text and Escape rejects it. These
 * paths meet in FinishEdit, which tells the parent with SCBN_EDIT_END and hides the box. The
 * window must already exist under a parent before StartEdit is called.
 */
#include "oxctl/toolbar/OXShortcutBar.h"

#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(COXSHBEdit, CEdit)

COXSHBEdit::COXSHBEdit()
{
    // The brush is a member because WM_CTLCOLOREDIT hands its handle to the system, which still
    // uses it after the handler has returned.
    m_brush.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
}

COXSHBEdit::~COXSHBEdit()
{
    delete m_pEditInfo;
    m_pEditInfo = nullptr;
}

// Checks the request against the box's present text and client area; without a window both are
// empty.
BOOL COXSHBEdit::IsValidEditInfo(const SCBEditInfo* info)
{
    if (info == nullptr)
        return FALSE;
    CString text;
    CRect client;
    if (GetSafeHwnd() != nullptr) {
        GetWindowText(text);
        GetClientRect(client);
    }
    return OXIsValidEditInfo(*info, text, client);
}

// Opens the box, with info overriding what its mask names and the present window supplying the
// rest. Returns FALSE when info is invalid, when there is no window with a parent yet, or when the
// new window can't be created.
BOOL COXSHBEdit::StartEdit(const SCBEditInfo* info)
{
    if (info != nullptr && !IsValidEditInfo(info))
        return FALSE;
    DWORD style = GetSafeHwnd() != nullptr ? GetStyle() : WS_BORDER;
    CString text;
    CRect rect;
    UINT id = SCB_EDIT_ID;
    CWnd* parent = nullptr;
    // Everything worth keeping is read here, because the window is destroyed further down.
    if (GetSafeHwnd() != nullptr) {
        GetWindowText(text);
        GetWindowRect(rect);
        id = static_cast<UINT>(GetDlgCtrlID());
        parent = GetParent();
        if (parent != nullptr)
            parent->ScreenToClient(rect);
    }
    if (parent == nullptr)
        return FALSE;
    if (info != nullptr) {
        if (m_pEditInfo == nullptr)
            m_pEditInfo = new SCBEditInfo{};
        *m_pEditInfo = *info;
        m_pEditInfo->pszText = nullptr;  // the text lives in the window
        if (info->nMask & SCBE_TEXT)
            text = info->pszText != nullptr ? info->pszText : L"";
        if (info->nMask & SCBE_RECT)
            rect = info->rect;
        if (info->nMask & SCBE_STYLE)
            style = info->dwStyle;
        if (info->nMask & SCBE_FONT) {
            // The box builds its own font from the caller's description, so the caller may pass a
            // font that lives only until this call returns, as the list's EditLabel does.
            m_font.DeleteObject();
            if (info->pFont != nullptr && info->pFont->GetSafeHandle() != nullptr) {
                LOGFONTW lf{};
                ::GetObjectW(info->pFont->GetSafeHandle(), sizeof(lf), &lf);
                m_font.CreateFontIndirect(&lf);
            }
        }
        // The union keeps the box from opening smaller than the minimum: a rect from 50 to 54 with
        // a minimum from 47 to 57 opens from 47 to 57.
        if (info->nMask & SCBE_MIN_RECT)
            rect.UnionRect(rect, CRect(info->rectMin));
    } else {
        // Without info the old options go, but the text, place, style and id read above are kept.
        delete m_pEditInfo;
        m_pEditInfo = nullptr;
    }
    // A fresh window is needed because styles such as ES_MULTILINE can't be changed once an edit
    // control exists.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    // WS_VISIBLE is held back so that font, text and selection are in place before the box
    // appears.
    if (!Create((style & ~WS_VISIBLE) | WS_CHILD, rect, parent, id))
        return FALSE;
    if (m_font.GetSafeHandle() != nullptr)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    SetWindowText(text);
    if (m_pEditInfo != nullptr && (m_pEditInfo->nMask & SCBE_BK_COLOR)) {
        m_brush.DeleteObject();
        m_brush.CreateSolidBrush(m_pEditInfo->clrBack);
    }
    if (m_pEditInfo != nullptr && (m_pEditInfo->nMask & SCBE_SELECTION))
        SendMessage(EM_SETSEL, static_cast<WPARAM>(m_pEditInfo->nSelStart), m_pEditInfo->nSelEnd);
    CRect client;
    GetClientRect(client);
    SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&client));
    // Set before SetFocus, because the WM_SETFOCUS handler takes the capture only for an open box.
    m_bOpen = TRUE;
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
}

// Ends an open edit once and reports the outcome; a second call finds m_bOpen cleared and does
// nothing. The window is hidden, not destroyed, so the parent can still read the text while it
// handles the notice.
void COXSHBEdit::FinishEdit(BOOL accept)
{
    if (!m_bOpen)
        return;
    // Cleared first: hiding the box can bring WM_KILLFOCUS, which would otherwise finish the edit
    // a second time.
    m_bOpen = FALSE;
    if (::GetCapture() == GetSafeHwnd())
        ::ReleaseCapture();
    SCBEditEnd end{};
    end.hdr.hwndFrom = GetSafeHwnd();
    end.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    end.hdr.code = SCBN_EDIT_END;
    end.bAccept = accept;
    // Sent, not posted, because the notice lives on this stack frame.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, end.hdr.idFrom, reinterpret_cast<LPARAM>(&end));
    // The parent may have destroyed the window while handling the notice, so the handle is checked
    // again.
    if (GetSafeHwnd() != nullptr)
        ShowWindow(SW_HIDE);
}

// Handles a mouse message caught by the capture. Inside the client area it returns FALSE and the
// edit control carries on. Outside, the message is resent to the window under the cursor, and a
// button press also accepts the edit and returns TRUE so the control never sees it.
BOOL COXSHBEdit::ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    CRect client;
    GetClientRect(client);
    if (client.PtInRect(point)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return FALSE;
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    CPoint screen = point;
    ClientToScreen(&screen);
    // Looked up before FinishEdit hides the box. A point on the box's own border finds the box
    // itself, and nothing is forwarded then.
    HWND under = ::WindowFromPoint(screen);
    const bool button = message != WM_MOUSEMOVE;
    if (button)
        FinishEdit(TRUE);
    if (under == nullptr || under == GetSafeHwnd())
        return button;
    // The target's own hit test decides whether it gets a client message in its coordinates or a
    // non-client one in screen coordinates.
    const LRESULT hit = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit == HTCLIENT) {
        // A client message keeps its key state: a plain move must not look
        // like a drag to the window that gets it.
        CPoint inside = screen;
        ::ScreenToClient(under, &inside);
        ::SendMessageW(under, message, wParam, MAKELPARAM(inside.x, inside.y));
    } else {
        UINT nc = WM_NCMOUSEMOVE;
        switch (message) {
        case WM_LBUTTONDOWN: nc = WM_NCLBUTTONDOWN; break;
        case WM_LBUTTONDBLCLK: nc = WM_NCLBUTTONDBLCLK; break;
        case WM_RBUTTONDOWN: nc = WM_NCRBUTTONDOWN; break;
        case WM_RBUTTONDBLCLK: nc = WM_NCRBUTTONDBLCLK; break;
        case WM_MBUTTONDOWN: nc = WM_NCMBUTTONDOWN; break;
        case WM_MBUTTONDBLCLK: nc = WM_NCMBUTTONDBLCLK; break;
        default: break;
        }
        ::SendMessageW(under, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
    }
    ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, message));
    return button;
}

LRESULT COXSHBEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            FinishEdit(TRUE);
            return 1;
        }
        if (wParam == VK_ESCAPE) {
            FinishEdit(FALSE);
            return 1;
        }
        break;
    case WM_CHAR:
        // Enter and Escape close the edit; their characters would only beep.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        if (m_bOpen && ForwardMouse(message, wParam, lParam))
            return 1;
        break;
    case WM_SETFOCUS:
        // The control handles the focus first; then the capture is taken so that clicks outside
        // reach ForwardMouse.
        result = CEdit::WindowProc(message, wParam, lParam);
        if (m_bOpen)
            SetCapture();
        return result;
    case WM_KILLFOCUS:
        result = CEdit::WindowProc(message, wParam, lParam);
        if (m_bOpen)
            FinishEdit(TRUE);
        return result;
    default: break;
    }
    result = CEdit::WindowProc(message, wParam, lParam);
    // The control's own mouse handling can release the capture, so an open, focused box takes it
    // back after each message that gets this far. The destroy messages are left out because the
    // window is going away.
    if (m_bOpen && GetSafeHwnd() != nullptr && ::GetCapture() != GetSafeHwnd() && message != WM_DESTROY &&
        message != WM_NCDESTROY && ::GetFocus() == GetSafeHwnd())
        SetCapture();
    return result;
}

BOOL COXSHBEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // FALSE lets the parent see EN_UPDATE as well, after the box has been resized.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        AutoSize();
        return FALSE;
    }
    if (message == WM_CTLCOLOREDIT) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        COLORREF back = ::GetSysColor(COLOR_WINDOW);
        if (m_pEditInfo != nullptr && (m_pEditInfo->nMask & SCBE_BK_COLOR))
            back = m_pEditInfo->clrBack;
        ::SetBkColor(dc, back);
        if (m_pEditInfo != nullptr && (m_pEditInfo->nMask & SCBE_TEXT_COLOR))
            ::SetTextColor(dc, m_pEditInfo->clrText);
        if (pResult != nullptr)
            *pResult = reinterpret_cast<LRESULT>(m_brush.GetSafeHandle());
        return TRUE;
    }
    return CEdit::OnChildNotify(message, wParam, lParam, pResult);
}

// Fits the box to its text, between the minimum size and the bounds. It measures the text, adds
// the margins around the formatting rectangle, and places the result in the bounds by the box's
// alignment. It does nothing unless the mask has both SCBE_AUTOSIZE and SCBE_BOUNDS and bAutoSize
// is set.
void COXSHBEdit::AutoSize()
{
    const SCBEditInfo* info = m_pEditInfo;
    if (info == nullptr || !(info->nMask & SCBE_AUTOSIZE) || !(info->nMask & SCBE_BOUNDS) || !info->bAutoSize ||
        GetSafeHwnd() == nullptr)
        return;
    const CRect b = (info->nMask & SCBE_MIN_RECT) ? CRect(info->rectMin) : CRect(info->rect);
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) {
        MoveWindow(b, TRUE);
        return;
    }
    CRect window;
    GetWindowRect(window);
    GetParent()->ScreenToClient(window);
    CRect format;
    SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    ClientToScreen(format);
    GetParent()->ScreenToClient(format);
    // The four margins are what border and formatting rectangle take from the window, measured in
    // the parent's coordinates.
    const int ml = format.left - window.left;
    const int mt = format.top - window.top;
    const int mr = window.right - format.right;
    const int mb = window.bottom - format.bottom;
    const CRect bounds(info->rectBounds);
    CClientDC dc(this);
    CFont* old = m_font.GetSafeHandle() != nullptr ? dc.SelectObject(&m_font) : nullptr;
    CRect measured(0, 0, bounds.Width() - ml - mr, 0);
    const DWORD style = GetStyle();
    dc.DrawText(text, measured, (style & ES_MULTILINE) ? 0x2415 : 0x405);
    if (old != nullptr)
        dc.SelectObject(old);
    int width = std::min<int>(measured.Width() + ml + mr, bounds.Width());
    int height = std::min<int>(measured.Height() + mt + mb, bounds.Height());
    // The minimum is applied after the bounds, so it wins when the two conflict.
    width = std::max<int>(width, b.Width());
    height = std::max<int>(height, b.Height());
    CRect n = bounds;
    if (width < bounds.Width()) {
        if (style & ES_RIGHT) {
            n.left = n.right - width;
        } else if (style & ES_CENTER) {
            // Centred text grows to both sides: a width of 80 in bounds from 0 to 200 gives 60 to
            // 140.
            n.left += (bounds.Width() - width) / 2;
            n.right = n.left + width;
        } else {
            n.right = n.left + width;
        }
    }
    if (height < bounds.Height())
        n.bottom = n.top + height;
    MoveWindow(n, TRUE);
    CRect client;
    GetClientRect(client);
    SendMessage(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&client));
}
