/*
 * Turns OLE drag-and-drop callbacks into private messages for the window concerned. A callback
 * fills a zeroed record on the stack and sends it. Outside drag scrolling, a nonzero message
 * result says that the window handled the event, and lResult carries any answer. Unhandled events
 * fall back to the base class or to a plain refusal. Drag scrolling also keeps state between
 * calls: the last scroll code, the last tick and the current delay decide when the next scroll
 * message goes out.
 */
#include "oxctl/toolbar/OXSHBDropTarget.h"

#include "oxctl/toolbar/OXCoolToolBarData.h"

namespace {

// The result says whether the window handled the message, not what it answered; 0 also covers a
// missing window. SendMessage returns after the window is done, so callers can pass a record that
// lives on their stack.
LRESULT SendTo(CWnd* wnd, UINT message, void* record)
{
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!hwnd)
        return 0;
    return ::SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(record));
}

OleDropTargetInfo TargetInfo(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    OleDropTargetInfo info = {};
    info.pWnd = wnd;
    info.pDataObject = data;
    info.dwKeyState = keyState;
    info.x = point.x;
    info.y = point.y;
    return info;
}

}  // namespace

// Registering the same name again yields the same format, so the static merely saves repeated
// calls.
CLIPFORMAT OXCommandButtonFormat()
{
    static const CLIPFORMAT format = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(OX_COMMAND_BUTTON_FORMAT));
    return format;
}

SCODE COXSHBDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    OleDropSourceInfo info = {};
    info.pWnd = m_pWnd;
    info.dwKeyState = keyState;
    info.bEscapePressed = escapePressed;
    // The answer is stored on both paths, so it can still be read once the drag is over.
    if (SendTo(m_pWnd, WM_OLEDRAG_QUERYCONTINUE, &info))
        m_scLastAnswer = static_cast<SCODE>(info.lResult);
    else
        m_scLastAnswer = COleDropSource::QueryContinueDrag(escapePressed, keyState);
    return m_scLastAnswer;
}

SCODE COXSHBDropSource::GiveFeedback(DROPEFFECT effect)
{
    OleDropSourceInfo info = {};
    info.pWnd = m_pWnd;
    info.dropEffect = effect;
    if (SendTo(m_pWnd, WM_OLEDRAG_GIVEFEEDBACK, &info))
        return static_cast<SCODE>(info.lResult);
    return COleDropSource::GiveFeedback(effect);
}

// Sends to the window passed in, whereas the two callbacks above rely on m_pWnd.
BOOL COXSHBDropSource::OnBeginDrag(CWnd* wnd)
{
    OleDropSourceInfo info = {};
    info.pWnd = wnd;
    if (SendTo(wnd, WM_OLEDRAG_BEGINDRAG, &info))
        return static_cast<BOOL>(info.lResult);
    return COleDropSource::OnBeginDrag(wnd);
}

DROPEFFECT COXSHBDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, keyState, point);
    // An unhandled enter or over refuses the drop here without asking the base class.
    return SendTo(wnd, WM_OLEDROP_DRAGENTER, &info) ? static_cast<DROPEFFECT>(info.lResult) : DROPEFFECT_NONE;
}

DROPEFFECT COXSHBDropTarget::OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, keyState, point);
    return SendTo(wnd, WM_OLEDROP_DRAGOVER, &info) ? static_cast<DROPEFFECT>(info.lResult) : DROPEFFECT_NONE;
}

BOOL COXSHBDropTarget::OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point)
{
    // OLE gives no key state to this callback, so the record carries 0.
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, 0, point);
    info.dropEffect = dropEffect;
    return SendTo(wnd, WM_OLEDROP_DROP, &info) ? static_cast<BOOL>(info.lResult) : FALSE;
}

DROPEFFECT COXSHBDropTarget::OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault,
                                      DROPEFFECT dropList, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, 0, point);
    info.dropEffect = dropDefault;
    info.dropList = dropList;
    if (SendTo(wnd, WM_OLEDROP_DROPEX, &info))
        return static_cast<DROPEFFECT>(info.lResult);
    // For a window that is not a view the base returns -1, which makes the framework call OnDrop
    // instead.
    return COleDropTarget::OnDropEx(wnd, dataObject, dropDefault, dropList, point);
}

void COXSHBDropTarget::OnDragLeave(CWnd* wnd)
{
    OleDropTargetInfo info = {};
    info.pWnd = wnd;
    if (!SendTo(wnd, WM_OLEDROP_DRAGLEAVE, &info))
        COleDropTarget::OnDragLeave(wnd);
}

// With a client of 100 by 80 and an inset of 11, the inner rectangle runs from (11,11) to (89,69).
// Point (5,40) gives 0x00FF when horizontal scrolling is possible. Point (95,75) gives 0x01FF and
// then, with vertical scrolling too, 0x0101. With vertical alone it gives 0xFF01.
UINT OXDragScrollCode(const CRect& client, int inset, CPoint point, bool horizontal, bool vertical)
{
    CRect inner = client;
    inner.DeflateRect(inset, inset);
    if (!client.PtInRect(point) || inner.PtInRect(point))
        return 0xFFFF;
    UINT code = 0xFFFF;
    if (horizontal) {
        if (point.x < inner.left)
            code = 0x00FF;
        else if (point.x >= inner.right)
            code = 0x01FF;
    }
    if (vertical) {
        if (point.y < inner.top)
            code = (code & 0xFF00) | SB_LINEUP;
        else if (point.y >= inner.bottom)
            code = (code & 0xFF00) | SB_LINEDOWN;
    }
    return code;
}

DROPEFFECT OXDragScrollEffect(DWORD keyState)
{
    const bool control = (keyState & MK_CONTROL) != 0;
    const bool shift = (keyState & MK_SHIFT) != 0;
    if (control && shift)
        return DROPEFFECT_SCROLL | DROPEFFECT_LINK;
    if (control)
        return DROPEFFECT_SCROLL | DROPEFFECT_COPY;
    if (shift || (keyState & MK_ALT))
        return DROPEFFECT_SCROLL | DROPEFFECT_MOVE;
    return DROPEFFECT_SCROLL;
}

namespace {

// Whether the window has room to scroll one way.
bool CanScroll(HWND hwnd, int bar)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    if (!::GetScrollInfo(hwnd, bar, &info))
        return false;
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    const bool hasBar = (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    const bool range = hasBar ? info.nMax != 0 : info.nMax > 0;
    // A range that fits on one page has nowhere to go: nMax 99 with a page of 20 can scroll, nMax
    // 19 with the same page cannot.
    return range && info.nPage != 0 && info.nMax >= static_cast<int>(info.nPage);
}

}  // namespace

DROPEFFECT COXSHBDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point)
{
    // The window decides whether it scrolls; one that does not answer never
    // does.
    OleDropTargetInfo info = TargetInfo(wnd, nullptr, keyState, point);
    SendTo(wnd, WM_OLEDROP_DRAGSCROLL, &info);
    const DROPEFFECT asked = static_cast<DROPEFFECT>(info.lResult);
    if (asked != DROPEFFECT_SCROLL)
        return asked;
    if (CView* view = DYNAMIC_DOWNCAST(CView, wnd))
        return view->OnDragScroll(keyState, point);
    HWND hwnd = wnd->GetSafeHwnd();
    CRect client;
    ::GetClientRect(hwnd, &client);
    const UINT code = OXDragScrollCode(client, nScrollInset, point, CanScroll(hwnd, SB_HORZ), CanScroll(hwnd, SB_VERT));
    if (code == 0xFFFF) {
        // Out of the zone: the drop feedback comes back.
        if (m_nTimerID != 0xFFFF) {
            m_nTimerID = 0xFFFF;
            OnDragEnter(wnd, m_lpDataObject, keyState, point);
        }
        return DROPEFFECT_NONE;
    }
    const DWORD now = ::GetTickCount();
    // Entering the zone, or moving to another edge of it, restarts the initial delay.
    if (code != m_nTimerID) {
        m_dwLastTick = now;
        m_nScrollDelay = nScrollDelay;
    }
    if (m_nTimerID == 0xFFFF)
        OnDragLeave(wnd);  // no drop feedback while scrolling
    // The unsigned difference stays right when the tick count wraps. After the first scroll the
    // repeat interval replaces the initial delay.
    if (now - m_dwLastTick > m_nScrollDelay) {
        // Each way its own message: a horizontal zone scrolls sideways.
        if (HIBYTE(code) != 0xFF)
            ::SendMessageW(hwnd, WM_HSCROLL, HIBYTE(code), 0);
        if (LOBYTE(code) != 0xFF)
            ::SendMessageW(hwnd, WM_VSCROLL, LOBYTE(code), 0);
        m_dwLastTick = now;
        m_nScrollDelay = nScrollInterval;
    }
    // Remembered for the next call; 0xFFFF here means that no scrolling is under way.
    m_nTimerID = code;
    return OXDragScrollEffect(keyState);
}
