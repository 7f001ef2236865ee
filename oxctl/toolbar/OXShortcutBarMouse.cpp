// COXShortcutBar's mouse: presses, moves and releases over the headers, the
// header drag, the bar's timers, and drops over the bar.
#include "oxctl/toolbar/OXShortcutBar.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// GetKeyState returns a negative value while a key is down. With SM_SWAPBUTTON set, the button to
// test is the right one.
bool LeftButtonDown()
{
    return (::GetKeyState(::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mouse

void COXShortcutBar::OnLButtonDown(CPoint point)
{
    // A pending hover expansion must not fire in the middle of a press.
    StopHoverTimer();
    int code = 0;
    ShortcutGroupHandle h = HitTest(point.x, point.y, &code);
    if (code == SCB_HIT_HEADER && h != nullptr) {
        m_hPressedGroup = h;
        // With hot headers a press only shows the header as pressed, and OnLButtonUp expands the
        // group. Without them the group expands at once.
        if (m_dwBarStyle & SCBS_HOT_HEADERS)
            RedrawGroupHeader(h);
        else
            ExpandGroup(h);
        if (!(m_dwBarStyle & SCBS_NO_HEADER_DRAG)) {
            int again = 0;
            // ExpandGroup may have moved the headers, so the point is tested again. The header
            // becomes a drag candidate only if it is still under the cursor.
            if (HitTest(point.x, point.y, &again) == h && again == SCB_HIT_HEADER) {
                if (m_nPressTimer != 0)
                    KillTimer(TimerPress);
                // While this 100 ms timer runs, OnMouseMove refuses to start a drag from a header,
                // so a small movement during a quick click does not become one.
                m_nPressTimer = SetTimer(TimerPress, 100);
                m_hDragCandidate = h;
                CRect r;
                GetGroupHeaderRect(h, &r);
                // The grip point inside the header serves as the hot spot of the drag image and
                // later gives back the image's rectangle.
                m_ptDragOffset = point - r.TopLeft();
            }
        }
    }
}

void COXShortcutBar::OnMouseMove(UINT keys, CPoint point)
{
    int code = 0;
    ShortcutGroupHandle h = HitTest(point.x, point.y, &code);
    SetHotGroup(code == SCB_HIT_HEADER ? h : nullptr);
    const bool leftDown = (keys & MK_LBUTTON) != 0;
    // The release may have happened outside the window, where no button-up message arrives. The
    // first move without the button therefore drops the press.
    if (m_hPressedGroup != nullptr && !leftDown) {
        ShortcutGroupHandle pressed = m_hPressedGroup;
        m_hPressedGroup = nullptr;
        if (m_dwBarStyle & SCBS_HOT_HEADERS)
            RedrawGroupHeader(pressed);
    }
    if (m_hDragGroup != nullptr) {
        ShortcutGroupHandle target = code == SCB_HIT_HEADER ? h : nullptr;
        CPoint screen = point;
        ClientToScreen(&screen);
        const bool image = (m_dwBarStyle & SCBS_HEADER_DRAG_IMAGE) && m_pHeaderDragImage != nullptr;
        if (image)
            CImageList::DragMove(screen);
        // Off the headers, the target is the header that the dragged rectangle covers most.
        // Overlaps of 100x6 and 100x12 give 600 and 1200, so the second wins. The strict
        // comparison lets the earlier header win a tie.
        if (target == nullptr) {
            CRect d;
            if (image) {
                IMAGEINFO info{};
                m_pHeaderDragImage->GetImageInfo(0, &info);
                d = info.rcImage;
                // This puts the top left corner at point minus the grip offset: a cursor at (50,
                // 120) with offset (10, 5) gives (40, 115).
                d.OffsetRect(point - m_ptDragOffset - d.TopLeft());
            } else {
                GetGroupHeaderRect(m_hDragGroup, &d);
            }
            CRect client;
            GetClientRect(client);
            CRect meet;
            CRect inChild;
            inChild.IntersectRect(d, m_rectChild);
            // A rectangle that lies wholly inside m_rectChild selects no header, nor does one
            // outside the client area.
            if (meet.IntersectRect(d, client) && inChild != d) {
                long best = 0;
                for (int order = 0; order < GetGroupCount(); ++order) {
                    ShortcutGroupHandle g = FindGroupByOrder(order);
                    CRect r;
                    CRect x;
                    if (GetGroupHeaderRect(g, &r) && x.IntersectRect(r, d) && x.Width() * x.Height() > best) {
                        best = x.Width() * x.Height();
                        target = g;
                    }
                }
            }
        }
        ShortcutGroupHandle old = SetDropGroup(target);
        if (old != target) {
            // The drag image is hidden while headers are repainted beneath it, because drawing
            // under a visible image leaves traces on the screen.
            if (image)
                CImageList::DragShowNolock(FALSE);
            if (old != m_hDragGroup)
                RedrawGroupHeader(old);
            if (target != m_hDragGroup)
                RedrawGroupHeader(target);
            if (image)
                CImageList::DragShowNolock(TRUE);
        }
        ::SetCursor(::LoadCursorW(nullptr, target != nullptr && target != m_hDragGroup ? IDC_ARROW : IDC_NO));
        return;
    }
    if (code == SCB_HIT_HEADER && m_nPressTimer != 0) {
        Default();
        return;
    }
    if (code == SCB_HIT_HEADER && h == m_hDragCandidate && leftDown && !(m_dwBarStyle & SCBS_NO_HEADER_DRAG)) {
        if (m_dwBarStyle & SCBS_HEADER_DRAG_IMAGE) {
            // The bar owns the drag image, so one left from an earlier drag is freed before its
            // replacement is stored.
            delete m_pHeaderDragImage;
            m_pHeaderDragImage = CreateHeaderDragImage(h);
            if (m_pHeaderDragImage != nullptr) {
                CPoint screen = point;
                ClientToScreen(&screen);
                m_pHeaderDragImage->BeginDrag(0, m_ptDragOffset);
                // With a null window, DragEnter and DragMove work in screen coordinates, hence the
                // conversion above.
                CImageList::DragEnter(nullptr, screen);
                CImageList::DragShowNolock(FALSE);
            }
        }
        // The capture keeps moves and the release coming here when the cursor leaves the bar.
        SetCapture();
        SetDraggedGroup(h);
        RedrawGroupHeader(h);
        if ((m_dwBarStyle & SCBS_HEADER_DRAG_IMAGE) && m_pHeaderDragImage != nullptr)
            CImageList::DragShowNolock(TRUE);
        return;
    }
    if (m_nPressTimer == 0 && !leftDown && code == SCB_HIT_HEADER && h != m_hExpandedGroup &&
        (m_dwBarStyle & SCBS_EXPAND_ON_HOVER) && !IsEditingHeader()) {
        // Moves within one header leave its timer alone. Restarting it each time would put off the
        // expansion for as long as the mouse moves.
        if (h != m_hHoverGroup) {
            StopHoverTimer();
            m_nHoverTimer = SetTimer(TimerHover, m_nAutoExpandDelay);
            m_hHoverGroup = h;
        }
    }
    Default();
}

void COXShortcutBar::OnLButtonUp(UINT /*keys*/, CPoint point)
{
    if (m_hDragGroup != nullptr) {
        if ((m_dwBarStyle & SCBS_HEADER_DRAG_IMAGE) && m_pHeaderDragImage != nullptr) {
            CImageList::DragLeave(nullptr);
            CImageList::EndDrag();
        }
        // The drag state is taken into locals and reset before the notification, so the handler
        // runs with the drag already ended.
        ShortcutGroupHandle dragged = m_hDragGroup;
        SetDraggedGroup(nullptr);
        m_hDragCandidate = nullptr;
        ShortcutGroupHandle drop = SetDropGroup(nullptr);
        if (drop != nullptr) {
            // A nonzero answer means the drop was dealt with, and just the two headers are
            // redrawn. Zero lets the bar move the dragged group to the target's position.
            if (Notify(SCBN_DROP_HEADER, dragged, -1, reinterpret_cast<LPARAM>(drop)) != 0) {
                RedrawGroupHeader(dragged);
                RedrawGroupHeader(drop);
            } else {
                SetGroupOrder(dragged, GetGroupOrder(drop));
                ShowGroupWindow(m_hExpandedGroup, FALSE);
                RepaintBar();
            }
        } else {
            RedrawGroupHeader(dragged);
        }
        if (::GetCapture() == GetSafeHwnd())
            ::ReleaseCapture();
        return;
    }
    m_hDragCandidate = nullptr;
    if (m_hPressedGroup != nullptr) {
        ShortcutGroupHandle pressed = m_hPressedGroup;
        m_hPressedGroup = nullptr;
        // Without hot headers the press has already expanded the group, so nothing is left to do
        // here. With them, a release away from the pressed header cancels the click.
        if (m_dwBarStyle & SCBS_HOT_HEADERS) {
            int code = 0;
            if (HitTest(point.x, point.y, &code) == pressed && code == SCB_HIT_HEADER) {
                if (pressed == m_hExpandedGroup)
                    RedrawGroupHeader(pressed);
                else
                    ExpandGroup(pressed);
            } else {
                RedrawGroupHeader(pressed);
            }
        }
    }
}

void COXShortcutBar::OnTimer(UINT_PTR id)
{
    // The same cleanup as in OnMouseMove, for a button released while no mouse messages arrive.
    if (m_hPressedGroup != nullptr && !LeftButtonDown()) {
        ShortcutGroupHandle pressed = m_hPressedGroup;
        m_hPressedGroup = nullptr;
        if (m_dwBarStyle & SCBS_HOT_HEADERS)
            RedrawGroupHeader(pressed);
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    int code = 0;
    ShortcutGroupHandle under = HitTest(cursor.x, cursor.y, &code);
    switch (id) {
    case TimerPress:
        // Killing the timer makes it fire once. The zero in m_nPressTimer is what permits
        // OnMouseMove to begin a drag.
        KillTimer(TimerPress);
        m_nPressTimer = 0;
        break;
    case TimerHover: {
        // The armed group is read before the timer is stopped, and it expands only if its header
        // is still under the cursor.
        ShortcutGroupHandle armed = m_hHoverGroup;
        StopHoverTimer();
        if (armed != nullptr && code == SCB_HIT_HEADER && under == armed)
            ExpandGroup(armed);
        break;
    }
    // Polling the cursor removes the highlight after the mouse has left the bar, when OnMouseMove
    // is no longer called.
    case TimerHot: SetHotGroup(code == SCB_HIT_HEADER ? under : nullptr); break;
    default: Default(); break;
    }
}

LRESULT COXShortcutBar::OnDragOverBar(OleDropTargetInfo* info)
{
    if (m_dwBarStyle & SCBS_NO_DROP)
        return 0;
    // A nonzero answer leaves the drop effect in info->lResult to the handler. Otherwise the bar
    // itself refuses the drop but may still expand groups.
    if (Notify(SCBN_DRAG_OVER, nullptr, -1, reinterpret_cast<LPARAM>(info)) != 0)
        return 1;
    info->lResult = DROPEFFECT_NONE;
    int code = 0;
    ShortcutGroupHandle g = HitTest(info->x, info->y, &code);
    if (g == nullptr || g == m_hExpandedGroup)
        return 1;
    if (g != m_hHoverGroup || code != SCB_HIT_HEADER)
        StopHoverTimer();
    if (g != m_hHoverGroup && code == SCB_HIT_HEADER) {
        // During an OLE drag a header opens after a quarter of the usual delay, so 1000 ms becomes
        // 250.
        m_nHoverTimer = SetTimer(TimerHover, m_nAutoExpandDelay / 4);
        m_hHoverGroup = g;
    }
    return 1;
}

LRESULT COXShortcutBar::OnDragLeaveBar(OleDropTargetInfo* info)
{
    if (m_dwBarStyle & SCBS_NO_DROP)
        return 0;
    if (Notify(SCBN_DRAG_LEAVE, nullptr, -1, reinterpret_cast<LPARAM>(info)) != 0)
        return 1;
    // Without this, a header armed by the drag could still expand after the drag has left.
    StopHoverTimer();
    return 1;
}

COleDropTarget* COXShortcutBar::GetDropTarget()
{
    // The handler can supply its own drop target through lParam; if it leaves the zero in place,
    // the bar's member is used.
    SCBNotifyInfo info{};
    info.hdr.code = SCBN_GET_DROP_TARGET;
    info.nItem = -1;
    Notify(&info);
    if (info.lParam != 0)
        return reinterpret_cast<COleDropTarget*>(info.lParam);
    return &m_dropTarget;
}
