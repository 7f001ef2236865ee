/*
 * Turns OLE's drag callbacks into drag messages for a tree or list window, while an outline of the
 * dragged rows follows the pointer. The base target reads the picture block on entry, keeps it as
 * an image and draws it on moves; the tree and list targets wrap it and give up when it has
 * refused the drag. They share its refused flag, image and last drawn position. Because the
 * outline is drawn by inverting pixels, it has to come off before the image is deleted or the
 * window beneath changes.
 */
#include "shellctl/DropTargets.h"

#include "shellctl/DragDropTree.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CDD_OleDropTargetInfo, CObject)
IMPLEMENT_DYNAMIC(CDragDropItem, CObject)
IMPLEMENT_DYNAMIC(CDragDropImage, CCmdTarget)
IMPLEMENT_DYNAMIC(CUI_ImageDropTarget, COleDropTarget)
IMPLEMENT_DYNAMIC(CUI_TreeDropTarget, CUI_ImageDropTarget)
IMPLEMENT_DYNAMIC(CListDropTarget, CUI_ImageDropTarget)

LRESULT SendToControlOrParent(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A zero answer counts as not handled, so the parent gets the same message and its answer is
    // returned instead.
    if (control == nullptr)
        return 0;
    LRESULT result = ::SendMessageW(control, message, wParam, lParam);
    if (result == 0) {
        if (HWND parent = ::GetParent(control))
            result = ::SendMessageW(parent, message, wParam, lParam);
    }
    return result;
}

CDragDropImage::~CDragDropImage()
{
    // CObList holds bare pointers and does not delete the objects that AddItem created.
    while (!m_items.IsEmpty())
        delete m_items.RemoveHead();
}

// ---------------------------------------------------------------------------
// CUI_ImageDropTarget

CUI_ImageDropTarget::CUI_ImageDropTarget()
    : m_format(static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"APP_CF_DD_LISTCTRL_IMAGE")))
{}

CUI_ImageDropTarget::~CUI_ImageDropTarget()
{
    delete m_image;
}

void CUI_ImageDropTarget::DeleteImage()
{
    // Leaves the screen alone: an outline still shown has to be erased before this call, since
    // erasing needs the image.
    delete m_image;
    m_image = nullptr;
    m_drawnAt = CPoint(-32000, -32000);
}

DROPEFFECT CUI_ImageDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD, CPoint point)
{
    DeleteImage();
    m_refused = FALSE;
    // Set only while still null, so the outline stays on the window chosen first and points from
    // other windows are mapped to it.
    if (m_drawWnd == nullptr)
        m_drawWnd = wnd;
    // A drag without the picture block is still accepted; it just has no outline.
    if (dataObject == nullptr || !dataObject->IsDataAvailable(m_format))
        return DROPEFFECT_COPY;
    HGLOBAL global = dataObject->GetGlobalData(m_format);
    if (global == nullptr)
        return DROPEFFECT_COPY;
    const SIZE_T size = ::GlobalSize(global);
    const auto* block = static_cast<const BYTE*>(::GlobalLock(global));
    // Two 32-bit numbers, view type and count, come before the 40-byte entries. A 100-byte block
    // has room for (100 - 8) / 40 = 2 entries, so a count of 3 gives no image, though the drag
    // goes on.
    if (block != nullptr && size >= 2 * sizeof(INT32)) {
        INT32 viewType = 0, count = 0;
        std::memcpy(&viewType, block, sizeof viewType);
        std::memcpy(&count, block + 4, sizeof count);
        // Unlike a bad count, a view type outside 0 to 3 refuses the whole drag; the flag holds
        // until the drag leaves, drops or enters anew.
        if (viewType < 0 || viewType > 3) {
            m_refused = TRUE;
        } else if (count > 0 && static_cast<SIZE_T>(count) <= (size - 8) / sizeof(DragImageEntry)) {
            m_image = new CDragDropImage(count, viewType);
            for (INT32 i = 0; i < count; ++i) {
                DragImageEntry entry;
                std::memcpy(&entry, block + 8 + static_cast<size_t>(i) * sizeof entry, sizeof entry);
                m_image->AddItem(CRect(entry.label[0], entry.label[1], entry.label[2], entry.label[3]),
                                 CRect(entry.icon[0], entry.icon[1], entry.icon[2], entry.icon[3]));
                // Each entry carries a start point, but the first one serves as the hot spot for
                // all rows.
                if (i == 0)
                    m_hotSpot = CPoint(entry.point[0], entry.point[1]);
            }
            CPoint drawn = point;
            if (wnd != nullptr && m_drawWnd != nullptr && wnd != m_drawWnd)
                wnd->MapWindowPoints(m_drawWnd, &drawn, 1);
            m_lastPoint = drawn;
        }
    }
    // The handle from GetGlobalData belongs to the caller, so it is freed here for refused drags
    // as well.
    if (block != nullptr)
        ::GlobalUnlock(global);
    ::GlobalFree(global);
    return m_refused ? DROPEFFECT_NONE : DROPEFFECT_COPY;
}

DROPEFFECT CUI_ImageDropTarget::OnDragOver(CWnd* wnd, COleDataObject*, DWORD, CPoint point)
{
    if (m_refused)
        return DROPEFFECT_NONE;
    if (m_image != nullptr) {
        CPoint drawn = point;
        if (wnd != nullptr && m_drawWnd != nullptr && wnd != m_drawWnd)
            wnd->MapWindowPoints(m_drawWnd, &drawn, 1);
        // Drawing again at the same point would wipe the outline. On a move the old one goes
        // first, because DrawOutline overwrites the position that EraseOutline needs.
        if (drawn != m_drawnAt) {
            EraseOutline();
            DrawOutline(drawn);
        }
        m_lastPoint = drawn;
    }
    return DROPEFFECT_COPY;
}

void CUI_ImageDropTarget::OnDragLeave(CWnd*)
{
    EraseOutline();
    DeleteImage();
    m_refused = FALSE;
}

BOOL CUI_ImageDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    // Erasing comes before DeleteImage, which drops both the image and the drawn position.
    EraseOutline();
    DeleteImage();
    // Read before the reset, so that a drop after a refusal still answers FALSE.
    const BOOL accepted = !m_refused;
    m_refused = FALSE;
    return accepted;
}

DROPEFFECT CUI_ImageDropTarget::OnDragScroll(CWnd*, DWORD, CPoint)
{
    // Without DROPEFFECT_SCROLL in the answer, MFC goes on to the normal drag-over call.
    return DROPEFFECT_NONE;
}

void CUI_ImageDropTarget::EraseOutline()
{
    if (m_image == nullptr || m_drawnAt == CPoint(-32000, -32000))
        return;
    // Inverting the same pixels a second time restores them, provided nothing has repainted them
    // in between.
    DrawImageAt(m_drawnAt);
    m_drawnAt = CPoint(-32000, -32000);
}

void CUI_ImageDropTarget::DrawOutline(CPoint point)
{
    if (m_image == nullptr)
        return;
    DrawImageAt(point);
    m_drawnAt = point;
}

void CUI_ImageDropTarget::DrawImageAt(CPoint point)
{
    if (m_drawWnd == nullptr || m_drawWnd->m_hWnd == nullptr)
        return;
    HDC dc = ::GetDC(m_drawWnd->m_hWnd);
    if (dc == nullptr)
        return;
    // Row rectangles are relative to the same origin as the hot spot. With a hot spot of (10, 20)
    // and the pointer at (50, 60), every box moves by (40, 40).
    const CPoint offset(point.x - m_hotSpot.x, point.y - m_hotSpot.y);
    HPEN dash = ::CreatePen(PS_DASH, 1, ::GetSysColor(COLOR_BTNTEXT));
    for (POSITION pos = m_image->m_items.GetHeadPosition(); pos != nullptr;) {
        auto* item = static_cast<CDragDropItem*>(m_image->m_items.GetNext(pos));
        // R2_NOT inverts the destination and ignores the pen's colour; this is what lets a second
        // pass erase the first.
        const int oldRop = ::SetROP2(dc, R2_NOT);
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        CRect box = item->m_second;
        box.OffsetRect(offset);
        ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
        HGDIOBJ oldPen = ::SelectObject(dc, dash);
        // Report and list views also get a line for the label. With an icon from x = 0 to 16 and a
        // label 100 wide, it runs from 16 to 100 at half the icon's height.
        if (m_image->m_viewType == 1 || m_image->m_viewType == 3) {
            const int middle = (box.top + box.bottom) / 2;
            ::MoveToEx(dc, box.right, middle, nullptr);
            ::LineTo(dc, box.left + item->m_first.Width(), middle);
        }
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::SetROP2(dc, oldRop);
    }
    ::DeleteObject(dash);
    ::ReleaseDC(m_drawWnd->m_hWnd, dc);
}

// ---------------------------------------------------------------------------
// CUI_TreeDropTarget

CUIDragDropTree* CUI_TreeDropTarget::Tree(CWnd* wnd) const
{
    // Gives null for a null window and for one that is not a CUIDragDropTree, so callers must
    // check.
    return DYNAMIC_DOWNCAST(CUIDragDropTree, wnd);
}

DROPEFFECT CUI_TreeDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    if (CUI_ImageDropTarget::OnDragEnter(wnd, dataObject, keyState, point) == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    CUIDragDropTree* tree = Tree(wnd);
    if (tree == nullptr)
        return DROPEFFECT_NONE;
    // Paired with StopAutoScroll in OnDragLeave and OnDrop.
    tree->StartAutoScroll();
    m_keyStateEnter = keyState;
    m_keyStateOver = keyState;
    CDD_OleDropTargetInfo info(tree->m_hWnd, point, dataObject);
    info.SetKeyState(keyState);
    info.SetItem(reinterpret_cast<LPARAM>(tree->GetDropHilightItem()));
    SendDragMessage(tree->m_hWnd, WM_UI_DRAGENTER, info);
    return info.GetDropEffect();
}

DROPEFFECT CUI_TreeDropTarget::OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    CUIDragDropTree* tree = Tree(wnd);
    if (tree == nullptr || m_refused)
        return DROPEFFECT_NONE;
    // The tree may move its highlight in OnDragOverItem, so the outline is taken off first;
    // inverting changed pixels later would leave traces.
    EraseOutline();
    m_keyStateOver = keyState;
    CDD_OleDropTargetInfo info(tree->m_hWnd, point, dataObject);
    info.SetKeyState(keyState);
    const DROPEFFECT effect = tree->OnDragOverItem(&info);
    // Puts the outline back even at an unmoved point, since erasing reset the drawn position. Its
    // result is dropped: the tree's effect decides.
    CUI_ImageDropTarget::OnDragOver(wnd, dataObject, keyState, point);
    return effect;
}

void CUI_TreeDropTarget::OnDragLeave(CWnd* wnd)
{
    CUI_ImageDropTarget::OnDragLeave(wnd);
    CUIDragDropTree* tree = Tree(wnd);
    if (tree == nullptr)
        return;
    tree->StopAutoScroll();
    tree->SelectDropTarget(nullptr);
    CDD_OleDropTargetInfo info(tree->m_hWnd, CPoint(0, 0), nullptr);
    info.SetKeyState(m_keyStateOver);
    SendDragMessage(tree->m_hWnd, WM_UI_DRAGLEAVE, info);
}

BOOL CUI_TreeDropTarget::OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point)
{
    CUI_ImageDropTarget::OnDrop(wnd, dataObject, dropEffect, point);
    CUIDragDropTree* tree = Tree(wnd);
    if (tree == nullptr)
        return FALSE;
    tree->StopAutoScroll();
    // The drop goes to the highlighted item, not to a new hit test at the point; with no highlight
    // the drop fails and no message is sent.
    HTREEITEM target = tree->GetDropHilightItem();
    if (target == nullptr)
        return FALSE;
    CDD_OleDropTargetInfo info(tree->m_hWnd, point, dataObject);
    info.SetItem(reinterpret_cast<LPARAM>(target));
    info.SetDropEffect(dropEffect);
    // The button is already up when a drop arrives, so the buttons held on entry are added back.
    // MK_RBUTTON (0x2) on entry and MK_CONTROL (0x8) at the last move give 0xA.
    info.SetKeyState(m_keyStateOver | (m_keyStateEnter & (MK_LBUTTON | MK_RBUTTON)));
    const LRESULT answer = SendDragMessage(tree->m_hWnd, WM_UI_DROP, info);
    // Cleared after the message, so the highlight is still in place when WM_UI_DROP is sent.
    tree->SelectDropTarget(nullptr);
    return answer != 0;
}

// ---------------------------------------------------------------------------
// CListDropTarget

DROPEFFECT CListDropTarget::ListDragOver(CWnd* list, CDD_OleDropTargetInfo* info)
{
    LVHITTESTINFO hit = {};
    hit.pt = info->GetPoint();
    // The hit test gives -1 when no row is under the point, and that value goes into the record as
    // it is.
    const int row = static_cast<int>(list->SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    info->SetItem2(row);
    if (SendDragMessage(list->m_hWnd, WM_UI_DRAGOVER, *info) != 0)
        return info->GetDropEffect();
    return DROPEFFECT_NONE;
}

DROPEFFECT CListDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    if (CUI_ImageDropTarget::OnDragEnter(wnd, dataObject, keyState, point) == DROPEFFECT_NONE || wnd == nullptr)
        return DROPEFFECT_NONE;
    m_keyStateOver = keyState;
    CDD_OleDropTargetInfo info(wnd->m_hWnd, point, dataObject);
    info.SetKeyState(keyState);
    SendDragMessage(wnd->m_hWnd, WM_UI_DRAGENTER, info);
    return info.GetDropEffect();
}

DROPEFFECT CListDropTarget::OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    if (wnd == nullptr || m_refused)
        return DROPEFFECT_NONE;
    // Only the drawing is wanted here; the effect comes from ListDragOver.
    if (m_image != nullptr)
        CUI_ImageDropTarget::OnDragOver(wnd, dataObject, keyState, point);
    m_keyStateOver = keyState;
    CDD_OleDropTargetInfo info(wnd->m_hWnd, point, dataObject);
    info.SetKeyState(keyState);
    return ListDragOver(wnd, &info);
}

void CListDropTarget::OnDragLeave(CWnd* wnd)
{
    CUI_ImageDropTarget::OnDragLeave(wnd);
    if (wnd == nullptr)
        return;
    CDD_OleDropTargetInfo info(wnd->m_hWnd, CPoint(0, 0), nullptr);
    info.SetKeyState(m_keyStateOver);
    SendDragMessage(wnd->m_hWnd, WM_UI_DRAGLEAVE, info);
}

BOOL CListDropTarget::OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point)
{
    const BOOL base = CUI_ImageDropTarget::OnDrop(wnd, dataObject, dropEffect, point);
    if (wnd == nullptr)
        return FALSE;
    CDD_OleDropTargetInfo info(wnd->m_hWnd, point, dataObject);
    info.SetDropEffect(dropEffect);
    info.SetKeyState(m_keyStateOver);
    LVHITTESTINFO hit = {};
    hit.pt = point;
    info.SetItem(static_cast<LPARAM>(wnd->SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))));
    // When the list accepts, the base result is returned; otherwise the parent's answer alone
    // decides, and a list without a parent gives FALSE.
    if (wnd->SendMessage(WM_UI_DROP, reinterpret_cast<WPARAM>(&info)) != 0)
        return base;
    HWND parent = ::GetParent(wnd->m_hWnd);
    return parent != nullptr && ::SendMessageW(parent, WM_UI_DROP, reinterpret_cast<WPARAM>(&info), 0) != 0;
}
