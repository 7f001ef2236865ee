/*
 * Drags items out of a shortcut bar list and takes in items dropped on it, using OLE.
 * BeginItemDrag packs the item into a data source and posts it with SCBM_START_DRAG; RunDrag runs
 * the drag, and FinishDrag removes a moved item and resets the state. On the receiving side
 * OnDragOver chooses m_nInsertMark and the effect, and OnDrop inserts at that mark, so a drop
 * depends on an earlier drag-over. Both sides share m_bDragSource, which is set while the list's
 * own drag runs, and the mark, which OnDrop leaves for FinishDrag in that case.
 */
#include "oxctl/toolbar/OXShortcutBar.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>

namespace {

// The item bytes a data object offers, read within the block's own size.
bool ReadOffered(COleDataObject* object, OXShortcutItemData& item)
{
    if (object == nullptr || !object->IsDataAvailable(OXShortcutItemFormat()))
        return false;
    // The block handed back belongs to this function, so it is freed whether or not its contents
    // could be read.
    HGLOBAL global = object->GetGlobalData(OXShortcutItemFormat());
    if (global == nullptr)
        return false;
    const BYTE* bytes = static_cast<const BYTE*>(::GlobalLock(global));
    const bool ok = bytes != nullptr && OXReadShortcutItem(bytes, ::GlobalSize(global), item);
    if (bytes != nullptr)
        ::GlobalUnlock(global);
    ::GlobalFree(global);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Icons as bytes

std::vector<BYTE> COXSHBListCtrl::SaveItemIcon(HIMAGELIST list, int image)
{
    // An empty result stands for every failure, and BeginItemDrag then leaves that block out.
    std::vector<BYTE> bytes;
    IMAGEINFO info{};
    if (list == nullptr || !ImageList_GetImageInfo(list, image, &info))
        return bytes;
    const int cx = info.rcImage.right - info.rcImage.left;
    const int cy = info.rcImage.bottom - info.rcImage.top;
    // The icon is copied into a list of its own, so that the stream holds this one picture and not
    // the whole list. Adding to the empty list must return index 0.
    HIMAGELIST one = ImageList_Create(cx, cy, ILC_MASK | ILC_COLOR32, 1, 0);
    HICON icon = ImageList_GetIcon(list, image, ILD_NORMAL);
    if (one != nullptr && icon != nullptr && ImageList_ReplaceIcon(one, -1, icon) == 0) {
        IStream* stream = nullptr;
        // TRUE ties the memory block to the stream: Release frees it, so the bytes must be copied
        // out before that and the block is not freed separately.
        if (SUCCEEDED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
            if (ImageList_Write(one, stream)) {
                HGLOBAL global = nullptr;
                ::GetHGlobalFromStream(stream, &global);
                STATSTG stat{};
                // The stream's size is used because the memory block behind it may be larger than
                // what was written.
                stream->Stat(&stat, STATFLAG_NONAME);
                const BYTE* data = static_cast<const BYTE*>(::GlobalLock(global));
                if (data != nullptr) {
                    bytes.assign(data, data + stat.cbSize.QuadPart);
                    ::GlobalUnlock(global);
                }
            }
            stream->Release();
        }
    }
    if (icon != nullptr)
        ::DestroyIcon(icon);
    if (one != nullptr)
        ImageList_Destroy(one);
    return bytes;
}

int COXSHBListCtrl::LoadItemIcon(CImageList& own, HIMAGELIST& list, const BYTE* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return -1;
    // A stream over exactly the blob: the reader cannot run past it.
    IStream* stream = ::SHCreateMemStream(bytes, static_cast<UINT>(size));
    if (stream == nullptr)
        return -1;
    HIMAGELIST read = ImageList_Read(stream);
    stream->Release();
    if (read == nullptr)
        return -1;
    int index = -1;
    HICON icon = ImageList_GetImageCount(read) > 0 ? ImageList_GetIcon(read, 0, ILD_NORMAL) : nullptr;
    if (icon != nullptr) {
        // When the control has no list yet, one is created in own at the icon's size, and list is
        // set to its handle. The caller has to attach it to the control, as OnDrop does.
        if (list == nullptr) {
            int cx = 0;
            int cy = 0;
            ImageList_GetIconSize(read, &cx, &cy);
            own.DeleteImageList();
            own.Create(cx, cy, ILC_MASK | ILC_COLOR32, 1, 0);
            list = own.GetSafeHandle();
        }
        if (list != nullptr)
            index = ImageList_ReplaceIcon(list, -1, icon);
        ::DestroyIcon(icon);
    }
    ImageList_Destroy(read);
    return index;
}

// ---------------------------------------------------------------------------
// Drag source

COleDropSource* COXSHBListCtrl::GetDropSource()
{
    Notify(SCBN_GET_DROP_SOURCE, -1, 0);
    // The owner answers through m_lastNotifyValue; a nonzero value is taken as a pointer to its
    // own object and used in place of the member.
    if (m_lastNotifyValue != 0)
        return reinterpret_cast<COleDropSource*>(m_lastNotifyValue);
    m_dropSource.m_pWnd = this;
    return &m_dropSource;
}

COleDropTarget* COXSHBListCtrl::GetDropTarget()
{
    Notify(SCBN_GET_DROP_TARGET, -1, 0);
    if (m_lastNotifyValue != 0)
        return reinterpret_cast<COleDropTarget*>(m_lastNotifyValue);
    return &m_dropTarget;
}

int COXSHBListCtrl::BeginItemDrag(int item)
{
    const int previous = m_nDragItem;
    // Asking for the item already being dragged changes nothing, so no second data source is made.
    // Passing -1 only ends the dragged state and returns the former index.
    if (item == m_nDragItem)
        return item;
    m_nDragItem = item;
    if (item == -1)
        return previous;
    // The owner receives the address of m_ptDragOffset and can change the offset that RunDrag
    // later gives to the drag image.
    Notify(SCBN_BEGIN_ITEM_DRAG, item, reinterpret_cast<LPARAM>(&m_ptDragOffset));
    COleDataSource* source = new COleDataSource;
    OXShortcutItemData data;
    data.text = GetItemText(item, 0);
    data.value = static_cast<DWORD>(GetItemData(item));
    {
        // One more character is counted for the terminator: "abc" takes 8 bytes.
        const size_t bytes = sizeof(WCHAR) * (static_cast<size_t>(data.text.GetLength()) + 1);
        HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (text != nullptr) {
            memcpy(::GlobalLock(text), static_cast<LPCWSTR>(data.text), bytes);
            ::GlobalUnlock(text);
            // The data source owns the block from here on, so it is not freed in this method. The
            // plain text lets programs that do not know the item format accept the drag.
            source->CacheGlobalData(CF_UNICODETEXT, text);
        }
    }
    // The owner's extra bytes stay the owner's: they are copied here.
    SCBDragBytes extra{0, nullptr};
    Notify(SCBN_GET_DRAG_DATA, item, reinterpret_cast<LPARAM>(&extra));
    if (extra.nSize > 0 && extra.pData != nullptr)
        data.extra.assign(extra.pData, extra.pData + extra.nSize);
    LVITEMW lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    if (GetItem(&lv) && lv.iImage >= 0) {
        const int kinds[2] = {LVSIL_NORMAL, LVSIL_SMALL};
        for (int kind = 0; kind < 2; ++kind) {
            HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, kinds[kind]));
            // The item's index may exist in one image list and not in the other, so each is
            // checked by itself and the item ends up with none, one or two blocks.
            if (list == nullptr || lv.iImage >= ImageList_GetImageCount(list))
                continue;
            OXShortcutImageBlock block;
            block.kind = kind;
            block.bytes = SaveItemIcon(list, lv.iImage);
            if (!block.bytes.empty())
                data.images.push_back(std::move(block));
        }
    }
    const std::vector<BYTE> bytes = OXWriteShortcutItem(data);
    HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (global != nullptr) {
        memcpy(::GlobalLock(global), bytes.data(), bytes.size());
        ::GlobalUnlock(global);
        source->CacheGlobalData(OXShortcutItemFormat(), global);
    }
    // The drag is posted, not run here, because DoDragDrop does not return until the drag is over.
    // The source travels with the message, and RunDrag deletes it on both of its paths.
    PostMessage(SCBM_START_DRAG, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(source));
    return previous;
}

void COXSHBListCtrl::RunDrag(int item, COleDataSource* source)
{
    if (Notify(SCBN_DO_DRAG, item, reinterpret_cast<LPARAM>(source)) != 0) {
        // The owner ran the drag: the data and the dragged state end here.
        BeginItemDrag(-1);
        delete source;
        return;
    }
    // The index is saved because the pressed state must be cleared before the redraw, or the item
    // would be drawn as pressed again.
    const int pressed = m_nPressedItem;
    SetPressedItem(-1);
    RedrawItem(pressed);
    COleDropSource* dropSource = GetDropSource();
    m_bDragSource = TRUE;
    const bool image = (GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) != 0;
    if (image) {
        delete m_pDragImage;
        m_pDragImage = CreateDragImage(item);
        if (m_pDragImage != nullptr)
            m_pDragImage->BeginDrag(0, m_ptDragOffset);
    }
    // This call lasts until the drop or the cancel. Meanwhile OnDragOver and OnDrop of this same
    // list can run, which is why m_bDragSource is set beforehand.
    const DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, dropSource);
    FinishDrag(item, effect);
    delete source;
}

void COXSHBListCtrl::FinishDrag(int item, DROPEFFECT effect)
{
    // OnDrop keeps the mark when the list is its own source, so a mark still set here tells that
    // the item landed in this list. It has to be read before it is reset below.
    const bool intoSelf = m_nInsertMark != -1;
    if (effect == DROPEFFECT_MOVE) {
        // The dragged index already follows an item dropped before it.
        int sourceItem = m_nDragItem;
        if (sourceItem == -1)
            sourceItem = intoSelf && m_nInsertMark <= item ? item + 1 : item;
        DeleteItem(sourceItem);
    }
    m_nInsertMark = -1;
    m_bDragSource = FALSE;
    if ((GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_pDragImage != nullptr)
        CImageList::EndDrag();
    // The dragged index is cleared only now because the deletion above still needs it.
    BeginItemDrag(-1);
    // A copy dropped elsewhere changes nothing in this list, so it needs no repaint.
    if (effect == DROPEFFECT_MOVE || (effect == DROPEFFECT_COPY && intoSelf))
        RepaintAll();
    if (GetSafeHwnd() != nullptr) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        WPARAM keys = 0;
        if (::GetKeyState(VK_SHIFT) < 0)
            keys |= MK_SHIFT;
        if (::GetKeyState(VK_CONTROL) < 0)
            keys |= MK_CONTROL;
        // OLE's drag loop takes the mouse, so the list does not see the real button release. This
        // message stands in for it, with the current cursor position and the Shift and Control
        // keys.
        SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(cursor.x, cursor.y));
    }
    // The owner hears of the end last, when the mark and the drag state are already reset.
    Notify(SCBN_DRAG_FINISHED, 0, static_cast<LPARAM>(effect));
}

CImageList* COXSHBListCtrl::CreateDragImage(int item)
{
    CRect b;
    CRect w;
    // DrawItemInto paints at the size of w, and b is the part that is cut out of it for the image.
    // With b.left at 20 and w.left at 0, copying starts 20 pixels into the painted row.
    if (!GetItemRect(item, &b, LVIR_BOUNDS) || !GetItemRect(item, &w, -1) || b.IsRectEmpty() || w.IsRectEmpty())
        return nullptr;
    m_bDrawingDragImage = TRUE;
    CImageList* list = new CImageList;
    list->Create(b.Width(), b.Height(), ILC_MASK | ILC_COLOR32, 0, 1);
    CClientDC client(this);
    CDC memory;
    CDC part;
    CBitmap row;
    CBitmap cut;
    if (memory.CreateCompatibleDC(&client) && part.CreateCompatibleDC(&client) &&
        row.CreateCompatibleBitmap(&client, w.Width(), w.Height()) &&
        cut.CreateCompatibleBitmap(&client, b.Width(), b.Height())) {
        CBitmap* oldRow = memory.SelectObject(&row);
        const COLORREF back = GetListBkColor();
        // The background is filled with the same colour that Add later takes as the mask colour,
        // so the pixels the item leaves unpainted become transparent.
        memory.FillSolidRect(CRect(0, 0, w.Width(), w.Height()), back);
        DrawItemInto(memory, item, w.Size());
        CBitmap* oldCut = part.SelectObject(&cut);
        part.BitBlt(0, 0, b.Width(), b.Height(), &memory, b.left - w.left, b.top - w.top, SRCCOPY);
        // A bitmap must not be selected into a device context when an image list reads it, so both
        // are taken out before Add.
        part.SelectObject(oldCut);
        memory.SelectObject(oldRow);
        list->Add(&cut, back);
    }
    m_bDrawingDragImage = FALSE;
    return list;
}

// ---------------------------------------------------------------------------
// Insertion mark

CRect COXSHBListCtrl::GetInsertMarkRect(int mark) const
{
    CRect c;
    GetClientRect(c);
    const int count = static_cast<int>(m_rows.size());
    // Mark n stands before row n, and a mark equal to the row count stands after the last row.
    // Anything outside that range, such as -1 for no mark, gives an empty rectangle.
    if (mark < 0 || mark > count)
        return CRect();
    if (mark == 0 || count == 0)
        return CRect(c.left, c.top + m_ptOrigin.y, c.right, c.top + m_ptOrigin.y + 2);
    if (mark == count) {
        const CRect& last = m_rows.at(count - 1);
        return CRect(c.left, last.bottom, c.right, last.bottom + 2);
    }
    const CRect& row = m_rows.at(mark);
    return CRect(c.left, row.top - 6, c.right, row.top);
}

CRect COXSHBListCtrl::GetInsertMarkDrawRect(int mark) const
{
    CRect r = GetInsertMarkRect(mark);
    if (r.IsRectEmpty())
        return r;
    r.OffsetRect(-m_ptOrigin.x, -m_ptOrigin.y);
    const int count = static_cast<int>(m_rows.size());
    if (mark == 0 || count == 0) {
        r.bottom = r.top + 10;
    } else if (mark == count) {
        const int bottom = r.top;  // the row's bottom
        r.top = bottom - 8;
        r.bottom = bottom + 2;
    } else {
        // For a row whose top is at 100 with no scrolling, the mark rectangle is 94 to 100, the
        // middle 97 and the result 90 to 105. DrawInsertMark halves 90 + 105 to 97 again, so the
        // two must be changed together.
        const int middle = r.top + 3;
        r.top = middle - 7;
        r.bottom = middle + 8;
    }
    return r;
}

void COXSHBListCtrl::DrawInsertMark(CDC* dc)
{
    const int count = static_cast<int>(m_rows.size());
    if (m_nInsertMark < 0 || m_nInsertMark > count)
        return;
    const CRect r = GetInsertMarkDrawRect(m_nInsertMark);
    if (r.IsRectEmpty() || !dc->RectVisible(r))
        return;
    const int saved = dc->SaveDC();
    // The pen is white on a background close to black and black on any other.
    const bool dark = ShortcutBarIsColorNear(RGB(0, 0, 0), GetListBkColor(), 64) != FALSE;
    CPen pen(PS_SOLID, 1, dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
    dc->SelectObject(&pen);
    auto line = [&](int x1, int y1, int x2, int y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    const int l = r.left;
    const int t = r.top;
    const int rt = r.right;
    const int bt = r.bottom;
    if (m_nInsertMark == 0) {
        line(l, t, rt, t);
        // Each pass draws a shorter line at both ends, forming two triangles that narrow
        // downwards: 9 pixels at e = 1, one at e = 9 and none at e = 10, because LineTo leaves out
        // its end point.
        for (int e = 1; e <= 10; ++e) {
            const int n = 10 - e;
            line(l, t + e, l + n, t + e);
            line(rt - 10 + e, t + e, rt, t + e);
        }
    } else if (m_nInsertMark == count) {
        // After the last row the triangles stand on the line and narrow upwards.
        line(l, bt - 1, rt, bt - 1);
        for (int e = 1; e <= 10; ++e) {
            const int n = 10 - e;
            line(l, bt - e, l + n, bt - e);
            line(rt - 10 + e, bt - e, rt, bt - e);
        }
    } else {
        const int m = (t + bt) / 2;
        line(l, m, rt, m);
        // Between rows they narrow both ways from the middle line, from 6 pixels at g = 1 to none
        // at g = 7.
        for (int g = 1; g <= 7; ++g) {
            const int n = 7 - g;
            for (int y : {m + g, m - g}) {
                line(l, y, l + n, y);
                line(rt - 7 + g, y, rt, y);
            }
        }
    }
    // Restoring the context also deselects the pen, which has to happen before the pen is
    // destroyed at the end of the method.
    dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------
// Drop target

LRESULT COXSHBListCtrl::OnDragEnter(OleDropTargetInfo* info)
{
    if (GetBarStyle() & SCBS_NO_DROP)
        return 0;
    m_bDraggingOver = TRUE;
    const int hot = m_nHotItem;
    SetHotItem(-1);
    RedrawItem(hot);
    // A nonzero reply means the owner handles this step itself. The methods for entering, moving,
    // leaving and dropping share the rule, and return 0 only when the style forbids drops.
    if (Notify(SCBN_DRAG_ENTER, -1, reinterpret_cast<LPARAM>(info)) != 0)
        return 1;
    if ((GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_bDragSource) {
        CPoint screen(info->x, info->y);
        ClientToScreen(&screen);
        // With no window given, the drag image works in screen coordinates, hence the conversion
        // here and in OnDragOver.
        CImageList::DragEnter(nullptr, screen);
    }
    return OnDragOver(info);
}

LRESULT COXSHBListCtrl::OnDragOver(OleDropTargetInfo* info)
{
    if (GetBarStyle() & SCBS_NO_DROP)
        return 0;
    if (Notify(SCBN_DRAG_OVER, -1, reinterpret_cast<LPARAM>(info)) != 0)
        return 1;
    const CPoint point(info->x, info->y);
    if ((GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_bDragSource) {
        CPoint screen = point;
        ClientToScreen(&screen);
        CImageList::DragMove(screen);
    }
    CRect c;
    GetClientRect(c);
    c.DeflateRect(0, 2);
    // The scroll origin is added because the view rectangle is compared in content coordinates,
    // while point stays in client coordinates for the hit tests.
    const int y = point.y + m_ptOrigin.y;
    CRect v;
    GetViewRect(v, FALSE);
    const int count = static_cast<int>(m_rows.size());
    int mark = -1;
    DROPEFFECT effect = DROPEFFECT_NONE;
    OXShortcutItemData offered;
    UINT code = 0;
    // A mark of -1 means a drop is refused here: the data cannot be read, the point is outside the
    // deflated client area, or it lies on an item. The ends of the list are tested first, so a
    // point above the first row or below the last still gets a mark.
    if (!ReadOffered(info->pDataObject, offered)) {
        effect = DROPEFFECT_NONE;
    } else if (y <= v.top || count == 0) {
        mark = 0;
    } else if (y > v.bottom) {
        mark = count;
    } else if (!c.PtInRect(point)) {
        effect = DROPEFFECT_NONE;
    } else if (HitTest(point, &code, TRUE) != -1) {
        effect = DROPEFFECT_NONE;
    } else {
        LVFINDINFOW find{};
        find.flags = LVFI_NEARESTXY;
        find.pt = point;
        find.vkDirection = VK_DOWN;
        // Between rows, the nearest item further down is the one to insert before; if there is
        // none, the item goes to the end.
        mark = FindItem(-1, &find);
        if (mark == -1)
            mark = count;
    }
    if (mark != -1)
        effect = (info->dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    info->lResult = static_cast<LRESULT>(effect);

    CRect inner = c;
    // The scroll zones are 10 pixels deep, 2 from c and 8 from here. In a client area 200 high,
    // points above 10 scroll up and points from 190 on scroll down.
    inner.DeflateRect(0, 8);
    if (point.y < inner.top) {
        // The button must exist and not be pressed already, so repeated drag-over calls do not
        // press it again. m_bAutoScroll marks scrolling started by the drag, and only that is
        // stopped when the point leaves the zone.
        if (!m_rectUp.IsRectEmpty() && !m_bUpPressed) {
            m_bAutoScroll = TRUE;
            PressScrollButton(TRUE);
        }
    } else if (point.y >= inner.bottom) {
        if (!m_rectDown.IsRectEmpty() && !m_bDownPressed) {
            m_bAutoScroll = TRUE;
            PressScrollButton(FALSE);
        }
    } else if (m_bAutoScroll) {
        StopScrolling();
    }

    if (mark != m_nInsertMark) {
        const bool image = (GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_bDragSource;
        // The drag image lies directly on the screen over saved pixels, so it is hidden while the
        // list repaints beneath it; otherwise stale pixels would be put back when it moves.
        if (image)
            CImageList::DragShowNolock(FALSE);
        const CRect old = GetInsertMarkDrawRect(m_nInsertMark);
        if (!old.IsRectEmpty())
            RedrawWindow(old, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        m_nInsertMark = mark;
        const CRect now = GetInsertMarkDrawRect(mark);
        if (!now.IsRectEmpty())
            RedrawWindow(now, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (image)
            CImageList::DragShowNolock(TRUE);
    }
    return 1;
}

LRESULT COXSHBListCtrl::OnDragLeave(OleDropTargetInfo* info)
{
    if (GetBarStyle() & SCBS_NO_DROP)
        return 0;
    if (Notify(SCBN_DRAG_LEAVE, -1, reinterpret_cast<LPARAM>(info)) == 0) {
        if ((GetBarStyle() & SCBS_ITEM_DRAG_IMAGE) && m_bDragSource)
            CImageList::DragLeave(nullptr);
        if (m_nInsertMark != -1) {
            // The rectangle is derived from the mark, so it is taken before the mark is cleared.
            // The mark is cleared before the repaint because DrawInsertMark draws nothing for -1.
            const CRect old = GetInsertMarkDrawRect(m_nInsertMark);
            m_nInsertMark = -1;
            if (!old.IsRectEmpty())
                RedrawWindow(old, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        if (m_bAutoScroll)
            StopScrolling();
    }
    m_bDraggingOver = FALSE;
    return 1;
}

LRESULT COXSHBListCtrl::OnDrop(OleDropTargetInfo* info)
{
    if (GetBarStyle() & SCBS_NO_DROP)
        return 0;
    if (Notify(SCBN_DROP, -1, reinterpret_cast<LPARAM>(info)) != 0) {
        m_bDraggingOver = FALSE;
        return 1;
    }
    // The result stays 0 unless an item is really inserted, and the final notice below reports no
    // effect in that case.
    info->lResult = 0;
    OXShortcutItemData data;
    if ((info->dropEffect & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) && m_nInsertMark != -1 &&
        ReadOffered(info->pDataObject, data)) {
        int image = -1;
        bool hasImage = false;
        if (m_bDragSource && m_nDragItem != -1) {
            // Within its own list the item keeps its picture: the image list
            // does not grow with every move.
            LVITEMW source{};
            source.mask = LVIF_IMAGE;
            source.iItem = m_nDragItem;
            if (GetItem(&source) && source.iImage >= 0) {
                image = source.iImage;
                hasImage = true;
            }
        } else {
            for (const OXShortcutImageBlock& block : data.images) {
                // Blocks of an unknown kind or with a nonzero reserved field are passed over, and
                // the rest of the item is still accepted.
                if (block.reserved != 0 || (block.kind != 0 && block.kind != 1))
                    continue;
                const int which = block.kind == 0 ? LVSIL_NORMAL : LVSIL_SMALL;
                CImageList& own = block.kind == 0 ? m_ilNormal : m_ilSmall;
                HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, which));
                // LoadItemIcon creates a list when the control has none; had tells that case
                // apart, so that the new list is attached to the control just once.
                const bool had = list != nullptr;
                const int index = LoadItemIcon(own, list, block.bytes.data(), block.bytes.size());
                if (!had && list != nullptr)
                    SendMessage(LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list));
                image = index;
                hasImage = index >= 0;
            }
        }
        LVITEMW lv{};
        // Without a picture the item says so: a list view left to itself
        // would give it picture 0.
        lv.mask = LVIF_TEXT | LVIF_IMAGE | (m_bDragSource ? LVIF_PARAM : 0);
        lv.iItem = m_nInsertMark;
        lv.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(data.text));
        lv.iImage = hasImage ? image : -1;
        // The value takes effect only in the list's own drags, because LVIF_PARAM is in the mask
        // only then; an item from elsewhere arrives without it.
        lv.lParam = static_cast<LPARAM>(data.value);
        const int at = m_nInsertMark;
        InsertItem(&lv);
        if (!data.extra.empty()) {
            // The owner gets a pointer into data, which is valid only during this notification, so
            // it must copy what it wants to keep.
            SCBDragBytes extra{static_cast<DWORD>(data.extra.size()), data.extra.data()};
            Notify(SCBN_DROPPED_DATA, at, reinterpret_cast<LPARAM>(&extra));
        }
        // In a drag from this same list the mark stays set, since FinishDrag still reads it to
        // find the original row.
        if (!m_bDragSource) {
            m_nInsertMark = -1;
            RepaintAll();
        }
        info->lResult = 1;
    }
    m_bDraggingOver = FALSE;
    // When the list is its own source, FinishDrag does the remaining cleanup and sends the final
    // notice, so stopping here keeps the owner from being told twice.
    if (m_bDragSource)
        return 1;
    if (m_nInsertMark != -1) {
        m_nInsertMark = -1;
        RepaintAll();
    }
    Notify(SCBN_DRAG_FINISHED, -1, info->lResult ? static_cast<LPARAM>(info->dropEffect) : 0);
    return 1;
}
