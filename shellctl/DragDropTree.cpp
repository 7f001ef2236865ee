/*
 * Runs drag and drop for a tree control, in two ways. When a drag starts, the control and then its
 * parent are asked through WM_UI_BEGINDRAG; a non-zero answer is the set of allowed effects for an
 * OLE drag, and zero starts a drag inside the tree that works with mouse capture, a drag image and
 * the button-up handlers. Both ways report hovering through WM_UI_DRAGOVER, and share the
 * highlight and the scroll code. m_internalDrag tells them apart, and the scroll zones depend on
 * it, so it has to be set before auto-scrolling starts. An in-window drag ends through
 * CancelInternalDrag, whether or not a drop follows.
 */
#include "shellctl/DragDropTree.h"

#include "shellctl/ShellCtlResource.h"

#include <shellapi.h>

IMPLEMENT_DYNAMIC(CUIDragDropTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CUIDragDropTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, &CUIDragDropTree::OnBeginDragReflect)
    ON_NOTIFY_REFLECT(TVN_BEGINRDRAGW, &CUIDragDropTree::OnBeginDragReflect)
    ON_WM_TIMER()
    ON_WM_RBUTTONUP()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_CREATE()
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

namespace {

DROPEFFECT RunDoDragDrop(COleDataSource* source, DROPEFFECT allowed, LPCRECT startRect)
{
    return source->DoDragDrop(allowed, startRect);
}

// The pointer where the message being handled was sent.
CPoint MessagePoint()
{
    // The words are signed screen coordinates, negative on a monitor left of or above the primary
    // one. The cast to short keeps that: 0xFFF6 becomes -10, not 65526.
    const DWORD pos = ::GetMessagePos();
    return CPoint(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
}

}  // namespace

// OLE drags start through this pointer, which holds RunDoDragDrop unless another function is
// assigned.
CUIDragDropTree::DoDragDropFn CUIDragDropTree::s_doDragDrop = &RunDoDragDrop;

// The height of a scroll bar arrow is the distance outside the client area at which an in-window
// drag changes from slow to fast scrolling.
CUIDragDropTree::CUIDragDropTree(bool enabled) : m_enabled(enabled), m_arrowHeight(::GetSystemMetrics(SM_CYHSCROLL)) {}

CUIDragDropTree::~CUIDragDropTree()
{
    delete m_dragImage;
}

int CUIDragDropTree::OnCreate(LPCREATESTRUCTW cs)
{
    if (CTreeCtrl::OnCreate(cs) == -1)
        return -1;
    if (m_enabled) {
        m_dropTarget.Register(this);
        if (m_acceptFiles)
            DragAcceptFiles(TRUE);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Starting a drag

void CUIDragDropTree::OnBeginDrag(NMHDR* notify, LRESULT* result)
{
    if (result != nullptr)
        *result = 0;
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(notify);
    if (!m_enabled || tv->itemNew.hItem == nullptr || tv->itemNew.hItem == GetRootItem())
        return;
    // The data source goes along in lParam so that whoever answers can fill it before the drag
    // runs.
    const auto allowed = static_cast<DROPEFFECT>(SendToControlOrParent(
        m_hWnd, WM_UI_BEGINDRAG, reinterpret_cast<WPARAM>(notify), reinterpret_cast<LPARAM>(&m_dataSource)));
    if (allowed != 0) {
        m_dragItem = tv->itemNew.hItem;
        CRect rect;
        GetItemRect(m_dragItem, &rect, TRUE);
        ClientToScreen(&rect);
        s_doDragDrop(&m_dataSource, allowed, &rect);
        // The data source is a member used again by the next drag, so this drag's data must not
        // stay in it.
        m_dataSource.Empty();
        m_dragItem = nullptr;
        return;
    }

    // Nobody renders the item: the tree moves it within itself.
    UINT flags = 0;
    HTREEITEM item = HitTest(CPoint(tv->ptDrag), &flags);
    if (item == nullptr)
        item = tv->itemNew.hItem;
    m_internalDrag = TRUE;
    m_dragItem = item;
    m_dropItem = nullptr;
    delete m_dragImage;
    m_dragImage = CreateDragImage(item);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    if (m_dragImage != nullptr) {
        m_dragImage->BeginDrag(0, CPoint(0, 0));
        CImageList::DragEnter(nullptr, cursor);
    }
    // With the capture held, mouse moves and the button release still arrive when the pointer is
    // outside the tree.
    SetCapture();
    StartAutoScroll();
}

// ---------------------------------------------------------------------------
// The in-window drag

void CUIDragDropTree::ShowDropHighlight(HTREEITEM item)
{
    SelectDropTarget(item);
    m_dropItem = item;
}

// Moves the image and asks whether the item under the pointer takes the drop. A zero reply, or a
// point without an item, leaves the earlier highlight and m_dropItem as they were.
void CUIDragDropTree::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_internalDrag) {
        CTreeCtrl::OnMouseMove(flags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    if (m_dragImage != nullptr) {
        CImageList::DragMove(screen);
        // The image is hidden while the highlight changes, because repainting items beneath a
        // visible drag image leaves traces of it.
        CImageList::DragShowNolock(FALSE);
    }
    HTREEITEM item = HitTest(point);
    if (item != nullptr) {
        CDD_OleDropTargetInfo info(m_hWnd, point, nullptr);
        info.SetItem(reinterpret_cast<LPARAM>(item));
        info.SetKeyState(flags);
        if (SendDragMessage(m_hWnd, WM_UI_DRAGOVER, info) != 0)
            ShowDropHighlight(item);
    }
    if (m_dragImage != nullptr)
        CImageList::DragShowNolock(TRUE);
}

void CUIDragDropTree::OnLButtonUp(UINT flags, CPoint point)
{
    // A left-button drag drops where the button is let go.
    if (m_internalDrag) {
        EndInternalDrag(TRUE);
        SelectDropTarget(nullptr);
        return;
    }
    CTreeCtrl::OnLButtonUp(flags, point);
}

// Ends a right-button drag by asking whether to move or copy. A menu closed without a choice
// returns 0, which matches neither command, so the drag is cancelled.
void CUIDragDropTree::OnRButtonUp(UINT flags, CPoint point)
{
    if (!m_internalDrag) {
        CTreeCtrl::OnRButtonUp(flags, point);
        return;
    }
    CMenu menu;
    BOOL move = FALSE;
    bool drop = false;
    if (menu.LoadMenu(IDM_UITREE_DROPCHOICE)) {
        CMenu* popup = menu.GetSubMenu(0);
        if (popup != nullptr) {
            popup->SetDefaultItem(ID_UI_DROP_MOVE);
            if (CanShowDropMenu(popup)) {
                CPoint screen = point;
                ClientToScreen(&screen);
                // The image would stay over the menu.
                if (m_dragImage != nullptr)
                    CImageList::DragShowNolock(FALSE);
                const UINT chosen = static_cast<UINT>(
                    popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, this));
                drop = chosen == ID_UI_DROP_MOVE || chosen == ID_UI_DROP_COPY;
                move = chosen == ID_UI_DROP_MOVE;
            } else {
                // When CanShowDropMenu answers FALSE the question is skipped and the drop counts
                // as a move.
                drop = true;
                move = TRUE;
            }
        }
    }
    // Without the menu there is no way to ask: nothing is dropped.
    if (drop)
        EndInternalDrag(move);
    else
        CancelInternalDrag();
    SelectDropTarget(nullptr);
}

void CUIDragDropTree::OnCaptureChanged(CWnd* wnd)
{
    // Another window took the mouse (a menu, a box): the drag is over.
    if (m_internalDrag && !m_cancelling && wnd != this)
        CancelInternalDrag();
    CTreeCtrl::OnCaptureChanged(wnd);
}

BOOL CUIDragDropTree::CanShowDropMenu(CMenu*)
{
    return TRUE;
}

void CUIDragDropTree::EndInternalDrag(BOOL move)
{
    if (!m_internalDrag)
        return;
    // Both items are copied first because CancelInternalDrag clears m_dragItem.
    const HTREEITEM dragged = m_dragItem;
    const HTREEITEM target = m_dropItem;
    CancelInternalDrag();
    // An item can't go onto itself, below itself or onto the parent it already has. With A holding
    // A1, dropping A on A1 climbs from A1 to A and is refused; dropping A1 on A is refused by the
    // parent test, for a copy too.
    if (dragged == nullptr || target == nullptr || target == dragged || IsAncestor(target, dragged) ||
        GetParentItem(dragged) == target)
        return;
    CDD_OleDropTargetInfo info(m_hWnd, CPoint(0, 0), nullptr);
    info.SetItem(reinterpret_cast<LPARAM>(target));
    info.SetDropEffect(move ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
    SendDragMessage(m_hWnd, WM_UI_DROP, info);
}

void CUIDragDropTree::CancelInternalDrag()
{
    m_internalDrag = FALSE;
    if (m_dragImage != nullptr) {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        delete m_dragImage;
        m_dragImage = nullptr;
    }
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns. The flag, with m_internalDrag
    // already FALSE, keeps OnCaptureChanged from entering this method again.
    m_cancelling = TRUE;
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    m_cancelling = FALSE;
    StopAutoScroll();
    m_dragItem = nullptr;
}

// Climbs from item to the root looking for other, so the answer is TRUE when other is above item
// and also when the two are the same.
BOOL CUIDragDropTree::IsAncestor(HTREEITEM item, HTREEITEM other) const
{
    for (HTREEITEM at = item; at != nullptr; at = GetParentItem(at)) {
        if (at == other)
            return TRUE;
    }
    return FALSE;
}

// Inserts a copy of item under newParent, sorted by text, then moves the children across one by
// one. The item itself stays for the caller to delete. The copy carries the same item data value
// as its source, and text beyond 259 characters is cut. newParent must not be item or lie below
// it, or the walk would meet its own copies.
BOOL CUIDragDropTree::CopyItemTree(HTREEITEM item, HTREEITEM newParent)
{
    WCHAR text[MAX_PATH] = {};
    TVITEMW source = {};
    source.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_HANDLE;
    source.hItem = item;
    source.pszText = text;
    source.cchTextMax = MAX_PATH;
    GetItem(&source);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = newParent;
    insert.hInsertAfter = TVI_SORT;
    insert.item = source;
    insert.item.mask &= ~TVIF_HANDLE;
    HTREEITEM copy = InsertItem(&insert);
    OnItemCopied(copy);
    for (HTREEITEM child = GetChildItem(item); child != nullptr;) {
        // The sibling is fetched before DeleteItem makes child invalid. By then the recursive call
        // has already emptied child.
        const HTREEITEM next = GetNextSiblingItem(child);
        CopyItemTree(child, copy);
        DeleteItem(child);
        child = next;
    }
    return TRUE;
}

void CUIDragDropTree::OnItemCopied(HTREEITEM) {}

// Answers the effect for an OLE drag at a client point. The highlight is set before the question
// is sent, and the record starts at DROPEFFECT_NONE, so a handler that accepts must also set an
// effect. Holding the left Ctrl key over an accepted item opens it.
DROPEFFECT CUIDragDropTree::OnDragOverItem(CDD_OleDropTargetInfo* info)
{
    HTREEITEM item = HitTest(info->GetPoint());
    if (item == nullptr)
        return DROPEFFECT_NONE;
    ShowDropHighlight(item);
    info->SetItem(reinterpret_cast<LPARAM>(item));
    if (SendDragMessage(m_hWnd, WM_UI_DRAGOVER, *info) == 0)
        return DROPEFFECT_NONE;
    if (::GetKeyState(VK_LCONTROL) < 0 && ItemHasChildren(item))
        Expand(item, TVE_EXPAND);
    return info->GetDropEffect();
}

// ---------------------------------------------------------------------------
// Auto-scrolling

void CUIDragDropTree::StartAutoScroll()
{
    m_oleDrag = !m_internalDrag;
    if (m_timer == 0)
        m_timer = SetTimer(kScrollTimer, kScrollInterval);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // The zone edges are screen coordinates taken once here, so points tested against them must be
    // screen points too.
    m_zoneTop = client.top;
    m_zoneBottom = client.bottom;
}

void CUIDragDropTree::StopAutoScroll()
{
    if (m_timer != 0)
        KillTimer(m_timer);
    m_timer = 0;
    m_oleDrag = FALSE;
    ResetScroll();
}

void CUIDragDropTree::ResetScroll()
{
    m_slowScroll = 0;
}

// An in-window drag scrolls only outside the client area, an OLE drag already inside its edges.
// With a client area from 100 to 500, an OLE drag scrolls at 109 or 471 but not at 110 or 470.
BOOL CUIDragDropTree::IsInScrollZone(CPoint point) const
{
    if (m_internalDrag)
        return point.y < m_zoneTop || point.y > m_zoneBottom;
    return point.y < m_zoneTop + 10 || point.y > m_zoneBottom - 30;
}

// Answers 0 for slow up, 1 for slow down, 2 for fast up and 3 for fast down. It expects a point
// that passed IsInScrollZone, since any other point also gets an upward answer. For an in-window
// drag with edges 100 and 500 and an arrow height of 17, 510 gives 1, 520 gives 3, 95 gives 0 and
// 80 gives 2. OLE drags have only the fast speeds.
int CUIDragDropTree::GetScrollDirection(CPoint point) const
{
    if (!m_internalDrag)
        return point.y > m_zoneBottom - 30 ? 3 : 2;
    if (point.y > m_zoneBottom + m_arrowHeight)
        return 3;
    if (point.y > m_zoneBottom)
        return 1;
    if (point.y < m_zoneTop - m_arrowHeight)
        return 2;
    return 0;
}

void CUIDragDropTree::OnTimer(UINT_PTR id)
{
    // A WM_TIMER already queued when the timer was killed can still arrive; the m_timer test keeps
    // it from scrolling.
    if (id != kScrollTimer || m_timer == 0) {
        CTreeCtrl::OnTimer(id);
        return;
    }
    AutoScrollTick(MessagePoint());
}

void CUIDragDropTree::AutoScrollTick(CPoint point)
{
    if (m_internalDrag && m_dragImage != nullptr)
        CImageList::DragMove(point);
    if (!IsInScrollZone(point))
        return;
    if (!m_internalDrag)
        m_dropTarget.HideOutline();
    const int direction = GetScrollDirection(point);
    if (direction >= 2) {
        SendMessage(WM_VSCROLL, direction == 2 ? SB_LINEUP : SB_LINEDOWN, 0);
    } else {
        if (m_slowScroll == 0)
            SendMessage(WM_VSCROLL, direction == 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        // Slow scrolling moves one line on every third tick: the counter runs 0, 1, 2 and scrolls
        // only at 0.
        m_slowScroll = (m_slowScroll + 1) % 3;
    }
    if (m_internalDrag) {
        if (m_dragImage != nullptr)
            CImageList::DragShowNolock(FALSE);
        // The pointer is outside the client area here, so no item lies under it. The drop item
        // becomes the first visible one when scrolling up, or the last one that fits wholly when
        // scrolling down.
        HTREEITEM target = GetFirstVisibleItem();
        if (direction == 1 || direction == 3) {
            for (HTREEITEM next = target; next != nullptr; next = GetNextVisibleItem(next)) {
                CRect r;
                if (!GetItemRect(next, &r, FALSE))
                    break;
                CRect client;
                GetClientRect(&client);
                if (r.bottom > client.bottom)
                    break;
                target = next;
            }
        }
        if (target != nullptr)
            ShowDropHighlight(target);
        if (m_dragImage != nullptr)
            CImageList::DragShowNolock(TRUE);
    }
}

// ---------------------------------------------------------------------------
// Dropped files

void CUIDragDropTree::OnDropFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    POINT point = {};
    ::DragQueryPoint(drop, &point);
    TVHITTESTINFO hit = {};
    hit.pt = point;
    // The item is null when the files land where there is no item; OnDropFile is still called for
    // each name, with the hit flags telling where the point was.
    HTREEITEM item = HitTest(&hit);
    for (UINT i = 0; i < count; ++i) {
        WCHAR name[MAX_PATH] = {};
        if (::DragQueryFileW(drop, i, name, MAX_PATH) > 0)
            OnDropFile(item, name, hit.flags);
    }
    ::DragFinish(drop);
}

void CUIDragDropTree::OnDropFile(HTREEITEM, LPCWSTR, UINT) {}
