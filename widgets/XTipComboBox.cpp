/*
 * Lays a tooltip over text that is too wide for its place, both in the combo box itself and in the
 * items of its list. A mouse move measures the text under the cursor, makes the tip window on
 * first need, shows it and starts a timer. The timer then polls the cursor, because a control gets
 * no mouse move once the cursor has left it, and hides the tip. The list object is attached to the
 * list window on its first colour request and let go in the combo's OnDestroy.
 */
#include "widgets/XTipComboBox.h"

namespace {

// Timer ids belong to a window, so the combo and its list can both use 1.
const UINT_PTR kTipTimer = 1;
const UINT kTipTimerMs = 80;

// A tracking tooltip over the control `owner`, with one tool; the tip shows
// text in the highlight colours, unwrapped, without margins.
HWND CreateTrackingTip(HWND owner, TOOLINFOW& tool, bool withoutBorder)
{
    HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
    tool = TOOLINFOW{};
    tool.cbSize = sizeof(TOOLINFOW);
    // Tracking means the tip appears only on request. Transparent passes mouse messages on to the
    // control, which would otherwise get no moves under the tip that covers its text.
    tool.uFlags = TTF_TRACK | TTF_TRANSPARENT;
    tool.hwnd = owner;
    tool.uId = 0;
    // The tool is already filled in here, but with no window the caller shows nothing and tries
    // again on a later move.
    if (!tip)
        return nullptr;
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 0x7FFF);
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tip, TTM_SETTIPBKCOLOR, ::GetSysColor(COLOR_HIGHLIGHT), 0);
    ::SendMessageW(tip, TTM_SETTIPTEXTCOLOR, ::GetSysColor(COLOR_HIGHLIGHTTEXT), 0);
    RECT margin = {0, -1, 0, -1};
    ::SendMessageW(tip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
    ::SendMessageW(tip, WM_SETFONT, ::SendMessageW(owner, WM_GETFONT, 0, 0), FALSE);
    if (withoutBorder)
        ::SetWindowLongPtrW(tip, GWL_STYLE, ::GetWindowLongPtrW(tip, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER));
    return tip;
}

// The width of `text` in the control's own font.
int TextWidth(HWND control, const CString& text)
{
    // Stays 0 for empty text or a failed measurement, which then passes for text that fits.
    SIZE extent = {0, 0};
    HDC dc = ::GetDC(control);
    if (!dc)
        return 0;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
    // A null font means the control uses the system font, which a fresh DC already has.
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return extent.cx;
}

void ShowTip(HWND tip, TOOLINFOW& tool, CString& storage, const CString& text, POINT at)
{
    // The tool keeps only a pointer, so the text is copied into a member of the control that lives
    // as long as the tool. Text and position are sent before activation, so the tip does not flash
    // up with old contents.
    storage = text;
    tool.lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(storage));
    ::SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void HideTrackingTip(HWND tip, TOOLINFOW& tool)
{
    if (tip)
        ::SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

// ---------------------------------------------------------------------------
// The drop-down list

CXTipListBox::CXTipListBox() : m_toolInfo() {}

CXTipListBox::~CXTipListBox()
{
    DestroyTip();
}

BEGIN_MESSAGE_MAP(CXTipListBox, CListBox)
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CXTipListBox::DestroyTip()
{
    // The tip may already be gone together with its owner, so the handle is checked first.
    if (m_tipWindow && ::IsWindow(m_tipWindow))
        ::DestroyWindow(m_tipWindow);
    // Cleared so that the next long text makes a new tip.
    m_tipWindow = nullptr;
}

void CXTipListBox::OnMouseMove(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(client);
    // While the list has captured the mouse, moves outside its client area arrive too.
    if (!client.PtInRect(point)) {
        HideTrackingTip(m_tipWindow, m_toolInfo);
    } else {
        BOOL outside = FALSE;
        // Gives the nearest item even for a point beside the items; the outside flag tells the two
        // apart.
        const UINT index = ItemFromPoint(point, outside);
        if (!outside && static_cast<int>(index) >= 0 && static_cast<int>(index) < GetCount()) {
            CString text;
            GetText(static_cast<int>(index), text);
            CRect item;
            GetItemRect(static_cast<int>(index), item);
            // The tip is placed in screen coordinates. The conversion leaves the width unchanged,
            // so the test below still holds: an item 100 wide gets a tip for text over 97.
            ClientToScreen(item);
            // The tip's window is made for the first text that needs it.
            if (TextWidth(m_hWnd, text) > item.Width() - 3 &&
                (m_tipWindow || (m_tipWindow = CreateTrackingTip(m_hWnd, m_toolInfo, true)) != nullptr)) {
                ShowTip(m_tipWindow, m_toolInfo, m_tipText, text, item.TopLeft());
                // Setting a running timer again restarts it, so the check comes 80 ms after the
                // last move.
                SetTimer(kTipTimer, kTipTimerMs);
            } else {
                HideTrackingTip(m_tipWindow, m_toolInfo);
            }
        }
    }
    CListBox::OnMouseMove(flags, point);
}

void CXTipListBox::OnTimer(UINT_PTR id)
{
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(client);
    // The list is hidden rather than destroyed when it closes, so a cursor still inside the
    // rectangle is not enough to keep the tip.
    if (!client.PtInRect(cursor) || !(GetStyle() & WS_VISIBLE)) {
        KillTimer(id);
        HideTrackingTip(m_tipWindow, m_toolInfo);
    }
}

// ---------------------------------------------------------------------------
// The combo box

CXTipComboBox::CXTipComboBox() : m_toolInfo() {}

CXTipComboBox::~CXTipComboBox()
{
    if (m_tipWindow && ::IsWindow(m_tipWindow))
        ::DestroyWindow(m_tipWindow);
}

BEGIN_MESSAGE_MAP(CXTipComboBox, CComboBox)
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

HBRUSH CXTipComboBox::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind)
{
    // Only the first request attaches the list; the handle tests keep the combo from attaching
    // itself and the list from being attached twice.
    if (kind == CTLCOLOR_LISTBOX && !m_listBox.m_hWnd && wnd && wnd->m_hWnd && wnd->m_hWnd != m_hWnd)
        m_listBox.SubclassWindow(wnd->m_hWnd);
    return CComboBox::OnCtlColor(dc, wnd, kind);
}

void CXTipComboBox::OnDestroy()
{
    // The list object lets go of its window before the base class handles the destruction.
    if (m_listBox.m_hWnd) {
        m_listBox.DestroyTip();
        m_listBox.UnsubclassWindow();
    }
    // The tips are popups owned by the top-level window, not by the control.
    if (m_tipWindow && ::IsWindow(m_tipWindow))
        ::DestroyWindow(m_tipWindow);
    m_tipWindow = nullptr;
    CComboBox::OnDestroy();
}

CRect CXTipComboBox::TextArea() const
{
    CRect area;
    GetClientRect(area);
    // Leaves out the drop-down button: with a thumb width of 17, a client area 120 wide ends at
    // 101.
    area.right -= ::GetSystemMetrics(SM_CXHTHUMB) + 2;
    return area;
}

void CXTipComboBox::HideTip()
{
    HideTrackingTip(m_tipWindow, m_toolInfo);
}

void CXTipComboBox::OnMouseMove(UINT flags, CPoint point)
{
    CRect area = TextArea();
    if (!area.PtInRect(point)) {
        HideTip();
    } else {
        // Converted only after the hit test, which needs client coordinates.
        ClientToScreen(area);
        CString text;
        GetWindowText(text);
        if (TextWidth(m_hWnd, text) > area.Width() - 6 &&
            (m_tipWindow || (m_tipWindow = CreateTrackingTip(m_hWnd, m_toolInfo, false)) != nullptr)) {
            area.left += 1;
            area.top += 3;
            // Chosen anew on each showing, since the focus may have changed while the same tip
            // window lives on.
            if (::GetFocus() == m_hWnd) {
                ::SendMessageW(m_tipWindow, TTM_SETTIPBKCOLOR, ::GetSysColor(COLOR_HIGHLIGHT), 0);
                ::SendMessageW(m_tipWindow, TTM_SETTIPTEXTCOLOR, ::GetSysColor(COLOR_HIGHLIGHTTEXT), 0);
            } else {
                ::SendMessageW(m_tipWindow, TTM_SETTIPBKCOLOR, ::GetSysColor(COLOR_WINDOW), 0);
                ::SendMessageW(m_tipWindow, TTM_SETTIPTEXTCOLOR, ::GetSysColor(COLOR_WINDOWTEXT), 0);
            }
            ShowTip(m_tipWindow, m_toolInfo, m_tipText, text, area.TopLeft());
            SetTimer(kTipTimer, kTipTimerMs);
        } else {
            HideTip();
        }
    }
    CComboBox::OnMouseMove(flags, point);
}

void CXTipComboBox::OnTimer(UINT_PTR id)
{
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Tests the text area and not the whole client area, so moving onto the drop-down button also
    // hides the tip.
    if (!TextArea().PtInRect(cursor)) {
        KillTimer(id);
        HideTip();
    }
}
