/*
 * Keeps a CUIListCtrlData record in each item's lParam, while WindowProc translates item messages
 * so that callers see just their own value. InsertItem or an intercepted TVM_INSERTITEMW creates
 * the record, custom draw reads font and colours from it, and the delete notification frees it.
 * m_guard marks the class's own item messages, which must pass untranslated. Selection changes
 * reach the parent through NotifySelectionChanged, delayed while a key is held. Command keys and
 * drag messages end in virtual hooks for derived trees.
 */
#include "shellctl/UITreeCtrl.h"

#include "shellctl/ClipboardData.h"

IMPLEMENT_DYNAMIC(CUITreeCtrl, CUIDragDropTree)

BEGIN_MESSAGE_MAP(CUITreeCtrl, CUIDragDropTree)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CUITreeCtrl::OnNotifyActivate)
    ON_NOTIFY_REFLECT_EX(NM_RETURN, &CUITreeCtrl::OnNotifyActivate)
    ON_NOTIFY_REFLECT_EX(NM_RCLICK, &CUITreeCtrl::OnNotifyRClick)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, &CUITreeCtrl::OnNotifyCustomDraw)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDEDW, &CUITreeCtrl::OnNotifyExpanded)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDINGW, &CUITreeCtrl::OnNotifyExpanding)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGEDW, &CUITreeCtrl::OnNotifySelChanged)
    ON_NOTIFY_REFLECT_EX(TVN_ENDLABELEDITW, &CUITreeCtrl::OnNotifyEndLabelEdit)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMW, &CUITreeCtrl::OnNotifyDeleteItem)
    ON_NOTIFY_REFLECT_EX(TVN_KEYDOWN, &CUITreeCtrl::OnNotifyKeyDown)
    ON_WM_TIMER()
    ON_WM_CREATE()
    ON_MESSAGE(WM_UI_KEY_CONTEXTMENU, &CUITreeCtrl::OnKeyContextMenu)
    ON_MESSAGE(WM_UI_KEY_BACK, &CUITreeCtrl::OnKeyBack)
    ON_MESSAGE(WM_UI_KEY_EDIT, &CUITreeCtrl::OnKeyEdit)
    ON_MESSAGE(WM_UI_KEY_REFRESH, &CUITreeCtrl::OnKeyRefresh)
    ON_MESSAGE(WM_UI_KEY_DELETE, &CUITreeCtrl::OnKeyDelete)
    ON_MESSAGE(WM_UI_KEY_PROPERTIES, &CUITreeCtrl::OnKeyProperties)
    ON_MESSAGE(WM_UI_TREE_SELCHANGE, &CUITreeCtrl::OnDelayedSelChange)
    ON_MESSAGE(WM_UI_DROP, &CUITreeCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_DRAGOVER, &CUITreeCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_DRAGENTER, &CUITreeCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_DRAGLEAVE, &CUITreeCtrl::OnDragMessage)
    ON_MESSAGE(WM_UI_BEGINDRAG, &CUITreeCtrl::OnBeginDragMessage)
END_MESSAGE_MAP()

CUITreeCtrl::CUITreeCtrl(bool dragDrop) : CUIDragDropTree(dragDrop) {}

CUITreeCtrl::~CUITreeCtrl() = default;

int CUITreeCtrl::OnCreate(LPCREATESTRUCTW cs)
{
    // InitImageLists sends messages to the window, so it has to wait until the base has finished
    // creating it. Returning -1 makes the window's creation fail.
    if (CUIDragDropTree::OnCreate(cs) == -1)
        return -1;
    InitImageLists();
    return 0;
}

// ---------------------------------------------------------------------------
// Item records: the control's lParam is the record; callers see their value.

CUIListCtrlData* CUITreeCtrl::NewItemRecord(DWORD_PTR data)
{
    // An override must return an object that can be deleted through a CUIListCtrlData pointer,
    // because the insert paths and OnNotifyDeleteItem free it that way.
    auto* record = new CUIListCtrlData(1);
    record->m_userData = data;
    return record;
}

// Gives null for a null item, a failed query or an item inserted without TVIF_PARAM, so callers
// must test the result.
CUIListCtrlData* CUITreeCtrl::GetItemRecord(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    TVITEMW tv = {};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    auto* self = const_cast<CUITreeCtrl*>(this);
    // GetItem sends TVM_GETITEMW to this same window. Without the guard WindowProc would take it
    // for a caller's query and call GetItemRecord again, without end.
    self->m_guard = 1;
    const BOOL ok = GetItem(&tv);
    self->m_guard = 0;
    return ok ? reinterpret_cast<CUIListCtrlData*>(tv.lParam) : nullptr;
}

DWORD_PTR CUITreeCtrl::GetItemValue(HTREEITEM item) const
{
    CUIListCtrlData* record = GetItemRecord(item);
    return record != nullptr ? record->m_userData : 0;
}

HTREEITEM CUITreeCtrl::InsertItem(HTREEITEM parent, LPCWSTR text, DWORD_PTR data, HTREEITEM after, int image,
                                  int selectedImage, int children)
{
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // With 0 the control shows an expand button once real children exist. A value of 1 shows it
    // beforehand, so that OnExpanding can fill the item in.
    if (children != 0) {
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = children;
    }
    insert.item.pszText = const_cast<LPWSTR>(text);
    // Image 0 means not given. With image 3 and selectedImage 0 both states show 3; with image 0
    // and selectedImage 2 the item shows the default image, and 2 while selected.
    insert.item.iImage = image == 0 ? m_defaultImage : image;
    insert.item.iSelectedImage = selectedImage == 0 ? insert.item.iImage : selectedImage;
    insert.item.lParam = reinterpret_cast<LPARAM>(NewItemRecord(data));
    // lParam already holds a record; unguarded, WindowProc would wrap it in a second one.
    m_guard = 1;
    auto* item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    m_guard = 0;
    if (item == nullptr)
        delete reinterpret_cast<CUIListCtrlData*>(insert.item.lParam);
    return item;
}

// Receives the value of an item that is going away, unless its record is marked as owning it. A
// tree that allocates its values overrides this.
void CUITreeCtrl::FreeItemData(DWORD_PTR) {}

LRESULT CUITreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_guard && (message == TVM_GETITEMW || message == TVM_SETITEMW || message == TVM_INSERTITEMW) && lParam != 0) {
        if (message == TVM_INSERTITEMW) {
            auto* insert = reinterpret_cast<TVINSERTSTRUCTW*>(lParam);
            if (insert->item.mask & TVIF_PARAM) {
                // The caller's lParam is put back after the call, so the structure comes out as it
                // went in. A zero result means no item exists to own the record, which is then
                // deleted.
                const LPARAM callers = insert->item.lParam;
                CUIListCtrlData* record = NewItemRecord(static_cast<DWORD_PTR>(callers));
                insert->item.lParam = reinterpret_cast<LPARAM>(record);
                const LRESULT result = CUIDragDropTree::WindowProc(message, wParam, lParam);
                insert->item.lParam = callers;
                if (result == 0)
                    delete record;
                return result;
            }
        } else {
            auto* item = reinterpret_cast<TVITEMW*>(lParam);
            if (item->mask & TVIF_PARAM) {
                CUIListCtrlData* record = GetItemRecord(item->hItem);
                // The control must not see TVIF_PARAM, or it would hand out the record's address
                // on a get and overwrite it on a set. A mask of 0x14 (param and handle) becomes
                // 0x10, which leaves nothing to ask, so the base is skipped; 0x15, with text,
                // becomes 0x11 and is passed on. The bit is set again for the caller.
                item->mask &= ~TVIF_PARAM;
                LRESULT result = TRUE;
                if (item->mask != 0 && item->mask != TVIF_HANDLE)
                    result = CUIDragDropTree::WindowProc(message, wParam, lParam);
                item->mask |= TVIF_PARAM;
                if (record == nullptr)
                    return FALSE;
                if (message == TVM_GETITEMW)
                    item->lParam = static_cast<LPARAM>(record->m_userData);
                else
                    record->m_userData = static_cast<DWORD_PTR>(item->lParam);
                return result;
            }
        }
    }
    return CUIDragDropTree::WindowProc(message, wParam, lParam);
}

// Once an item is in the tree, its record is freed here. The value goes to FreeItemData first,
// since it is read from the record.
BOOL CUITreeCtrl::OnNotifyDeleteItem(NMHDR* notify, LRESULT* result)
{
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(notify);
    auto* record = reinterpret_cast<CUIListCtrlData*>(tv->itemOld.lParam);
    if (record != nullptr) {
        if (!record->m_ownsUserData)
            FreeItemData(record->m_userData);
        delete record;
    }
    *result = 0;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Image lists

void CUITreeCtrl::InitImageLists()
{
    const int cx = ::GetSystemMetrics(SM_CXSMICON);
    const int cy = ::GetSystemMetrics(SM_CYSMICON);
    if (m_imageList.m_hImageList == nullptr)
        m_imageList.Create(cx, cy, ILC_MASK, 2, 0);
    const auto add = [&](UINT id, int& index) {
        if (id == 0)
            return;
        auto icon = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
        if (icon == nullptr)
            return;
        // Index -1 appends a copy of the icon, so the loaded one can be destroyed. An id of 0 or a
        // failed load leaves the index unchanged, which is 0 to begin with.
        index = ImageList_ReplaceIcon(m_imageList.m_hImageList, -1, icon);
        ::DestroyIcon(icon);
    };
    add(GetDefaultIconId(), m_defaultImage);
    add(GetSecondIconId(), m_secondImage);
    // The tree view does not take ownership of a normal image list, so m_imageList has to outlive
    // its use by the window.
    SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_imageList.m_hImageList));
    ImageList_SetBkColor(m_imageList.m_hImageList, CLR_NONE);
    ModifyStyle(0, m_addedStyle);
}

// ---------------------------------------------------------------------------
// Selection

LRESULT CUITreeCtrl::NotifySelected()
{
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return 0;
    return NotifySelectionChanged(item, GetItemValue(item));
}

CRefresh* CUITreeCtrl::CreateRefresh(HTREEITEM item, DWORD_PTR data)
{
    return new CRefresh(data, item);
}

// The CRefresh lives just for the duration of the send, so the parent must copy what it wants to
// keep, and an override of NotifyParent must stay synchronous. A null from CreateRefresh
// suppresses the notification.
LRESULT CUITreeCtrl::NotifySelectionChanged(HTREEITEM item, DWORD_PTR data)
{
    CRefresh* refresh = CreateRefresh(item, data);
    if (refresh == nullptr)
        return 0;
    const LRESULT answer = NotifyParent(kTreeSelection, reinterpret_cast<LPARAM>(refresh));
    delete refresh;
    return answer;
}

LRESULT CUITreeCtrl::NotifyParent(WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    return parent != nullptr ? ::SendMessageW(parent, WM_UI_LIST_NOTIFY, wParam, lParam) : 0;
}

BOOL CUITreeCtrl::OnNotifySelChanged(NMHDR* notify, LRESULT* result)
{
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(notify);
    *result = 0;
    // A cleared selection arrives with no new item, and an item may have lost its selection again
    // by now. Neither is reported.
    if (tv->itemNew.hItem == nullptr || !(GetItemState(tv->itemNew.hItem, TVIS_SELECTED) & TVIS_SELECTED))
        return FALSE;
    if (tv->action == TVC_BYKEYBOARD) {
        // Holding an arrow key walks many items; the parent hears only of
        // the one reached when the key is let go.
        m_keySelection = *tv;
        // With Down held over items A, B and C, A starts the timer, B and C just overwrite
        // m_keySelection, and C is reported after release. If no key was recorded or SetTimer
        // fails, m_keyTimer stays 0 and the change is reported at once.
        if (m_lastKey != 0 && m_keyTimer == 0)
            m_keyTimer = SetTimer(kKeyTimer, 100, nullptr);
        if (m_keyTimer == 0)
            NotifySelectionChanged(tv->itemNew.hItem, GetItemValue(tv->itemNew.hItem));
        return FALSE;
    }
    NotifySelectionChanged(tv->itemNew.hItem, GetItemValue(tv->itemNew.hItem));
    return FALSE;
}

void CUITreeCtrl::OnTimer(UINT_PTR id)
{
    if (id != kKeyTimer) {
        CUIDragDropTree::OnTimer(id);
        return;
    }
    // A negative value means the key is still down, so the timer runs on and looks again 100 ms
    // later.
    if (m_lastKey != 0 && ::GetAsyncKeyState(m_lastKey) < 0)
        return;
    KillTimer(kKeyTimer);
    // Both fields go back to 0 so that the next key press can start a new timer. Posting lets this
    // handler return before the parent does its work.
    m_keyTimer = 0;
    m_lastKey = 0;
    PostMessage(WM_UI_TREE_SELCHANGE);
}

LRESULT CUITreeCtrl::OnDelayedSelChange(WPARAM, LPARAM)
{
    HTREEITEM item = m_keySelection.itemNew.hItem;
    if (item != nullptr)
        NotifySelectionChanged(item, GetItemValue(item));
    return 0;
}

BOOL CUITreeCtrl::OnNotifyKeyDown(NMHDR* notify, LRESULT* result)
{
    m_lastKey = reinterpret_cast<NMTVKEYDOWN*>(notify)->wVKey;
    *result = 0;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Drawing, expansion, renaming, activation, menus

BOOL CUITreeCtrl::OnNotifyCustomDraw(NMHDR* notify, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(notify);
    // Each stage has to be asked for: the answer to the first brings the item stage, and
    // OnItemPrePaint's answer brings the last. Returning TRUE keeps the parent from handling the
    // notification too.
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT: *result = OnItemPrePaint(draw); break;
    case CDDS_ITEMPOSTPAINT: *result = OnItemPostPaint(draw); break;
    default: *result = CDRF_DODEFAULT; break;
    }
    return TRUE;
}

LRESULT CUITreeCtrl::OnItemPrePaint(NMTVCUSTOMDRAW* draw)
{
    auto* record = reinterpret_cast<CUIListCtrlData*>(draw->nmcd.lItemlParam);
    // Selected items keep the system's highlight colours, and an item without a record has nothing
    // to draw from.
    if (record == nullptr || (draw->nmcd.uItemState & CDIS_SELECTED))
        return CDRF_DODEFAULT;
    LRESULT answer = CDRF_NOTIFYPOSTPAINT;
    // CDRF_NEWFONT tells the control that the device context now holds another font. The previous
    // one is kept for OnItemPostPaint to select again; otherwise this item's font would carry over
    // to the next.
    if (CFont* font = record->GetFont(0)) {
        m_savedFont = static_cast<HFONT>(::SelectObject(draw->nmcd.hdc, font->m_hObject));
        answer |= CDRF_NEWFONT;
    }
    draw->clrText = record->GetTextColor(0, ::GetSysColor(COLOR_WINDOWTEXT));
    draw->clrTextBk = record->GetBkColor(0, ::GetSysColor(COLOR_WINDOW));
    return answer;
}

LRESULT CUITreeCtrl::OnItemPostPaint(NMTVCUSTOMDRAW* draw)
{
    if (m_savedFont != nullptr) {
        ::SelectObject(draw->nmcd.hdc, m_savedFont);
        m_savedFont = nullptr;
    }
    return CDRF_DODEFAULT;
}

BOOL CUITreeCtrl::OnNotifyExpanded(NMHDR*, LRESULT* result)
{
    *result = 0;
    return FALSE;
}

// The wait cursor covers the hooks because an override may take time to load children. Their
// return values are not used; the result of 0 lets the expansion or collapse proceed.
BOOL CUITreeCtrl::OnNotifyExpanding(NMHDR* notify, LRESULT* result)
{
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(notify);
    BeginWaitCursor();
    if (tv->action & TVE_EXPAND)
        OnExpanding(tv);
    else if (tv->action & TVE_COLLAPSE)
        OnCollapsing(tv);
    EndWaitCursor();
    *result = 0;
    return FALSE;
}

BOOL CUITreeCtrl::OnExpanding(NMTREEVIEWW*)
{
    return FALSE;
}
BOOL CUITreeCtrl::OnCollapsing(NMTREEVIEWW*)
{
    return TRUE;
}

// The text is null when the edit was cancelled, and RenameItem is then not called. Its TRUE makes
// the control keep the typed text; FALSE brings the old label back.
BOOL CUITreeCtrl::OnNotifyEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(notify);
    *result = info->item.pszText != nullptr ? RenameItem(info->item.hItem, info->item.pszText) : FALSE;
    return FALSE;
}

BOOL CUITreeCtrl::RenameItem(HTREEITEM, LPCWSTR)
{
    return FALSE;
}

BOOL CUITreeCtrl::OnNotifyActivate(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (HTREEITEM item = GetSelectedItem())
        OnItemActivate(item);
    return FALSE;
}

void CUITreeCtrl::OnItemActivate(HTREEITEM) {}

HTREEITEM CUITreeCtrl::HitTestCursor(CPoint& clientPoint) const
{
    ::GetCursorPos(&clientPoint);
    ::ScreenToClient(m_hWnd, &clientPoint);
    UINT flags = 0;
    // The button, the indent and the space beside the label do not count as hits. The point is
    // filled in even when the answer is null.
    HTREEITEM item = HitTest(clientPoint, &flags);
    return item != nullptr && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ? item : nullptr;
}

BOOL CUITreeCtrl::OnNotifyRClick(NMHDR*, LRESULT* result)
{
    CPoint point;
    HTREEITEM item = HitTestCursor(point);
    if (item == nullptr) {
        *result = 0;
        return FALSE;
    }
    // TrackPopupMenu takes screen coordinates. The hit item is passed along because it can differ
    // from the selected one.
    ClientToScreen(&point);
    ShowItemMenu(item, point.x, point.y);
    *result = 1;
    return TRUE;
}

void CUITreeCtrl::ShowItemMenu(HTREEITEM, int x, int y)
{
    if (GetMenuId() == 0)
        return;
    CMenu menu;
    if (!menu.LoadMenu(GetMenuId()))
        return;
    // A popup cannot be tracked from the loaded menu bar itself, so its first submenu is used.
    // Commands go to the owner, or to the tree if there is none.
    if (CMenu* popup = menu.GetSubMenu(0)) {
        CWnd* owner = GetMenuOwner();
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, x, y, owner != nullptr ? owner : this);
    }
}

void CUITreeCtrl::DeleteItem(HTREEITEM item)
{
    // The class name is required: an unqualified call would come straight back to this method. The
    // record goes with the item through OnNotifyDeleteItem.
    CTreeCtrl::DeleteItem(item);
}
void CUITreeCtrl::ShowProperties(HTREEITEM) {}
void CUITreeCtrl::Refresh() {}
void CUITreeCtrl::GoToParent(HTREEITEM) {}

// ---------------------------------------------------------------------------
// Keys

BOOL CUITreeCtrl::PreTranslateMessage(MSG* msg)
{
    // The label edit box is a window of its own, so this test leaves Backspace and Delete to it
    // during a rename. System keys are included because F10 and Alt+Enter arrive that way.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->hwnd == m_hWnd) {
        UINT post = 0;
        switch (msg->wParam) {
        case VK_F10:
            if (::GetKeyState(VK_SHIFT) < 0)
                post = WM_UI_KEY_CONTEXTMENU;
            break;
        case VK_BACK: post = WM_UI_KEY_BACK; break;
        case VK_DELETE: post = WM_UI_KEY_DELETE; break;
        case VK_F2: post = WM_UI_KEY_EDIT; break;
        case VK_F5: post = WM_UI_KEY_REFRESH; break;
        // Plain Enter is passed on to the control, which reports it as NM_RETURN and so reaches
        // OnNotifyActivate.
        case VK_RETURN:
            if (msg->message == WM_SYSKEYDOWN)
                post = WM_UI_KEY_PROPERTIES;
            break;
        default: break;
        }
        if (post != 0) {
            PostMessage(post);
            return TRUE;
        }
    }
    return CUIDragDropTree::PreTranslateMessage(msg);
}

LRESULT CUITreeCtrl::OnKeyContextMenu(WPARAM, LPARAM)
{
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return 0;
    CRect rect;
    // TRUE measures the label text alone. A label from (20, 40) to (80, 56) gives the client point
    // (50, 48), which is then converted to screen coordinates.
    GetItemRect(item, &rect, TRUE);
    CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ClientToScreen(&centre);
    ShowItemMenu(item, centre.x, centre.y);
    return 0;
}

LRESULT CUITreeCtrl::OnKeyBack(WPARAM, LPARAM)
{
    // With nothing selected the item is null here and in OnKeyProperties, so overrides must accept
    // that.
    GoToParent(GetSelectedItem());
    return 0;
}

LRESULT CUITreeCtrl::OnKeyEdit(WPARAM, LPARAM)
{
    if (HTREEITEM item = GetSelectedItem())
        SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
    return 0;
}

LRESULT CUITreeCtrl::OnKeyRefresh(WPARAM, LPARAM)
{
    Refresh();
    return 0;
}

LRESULT CUITreeCtrl::OnKeyDelete(WPARAM, LPARAM)
{
    // The Delete key goes through the virtual: the base takes the item out
    // of the tree, the shell tree deletes the folder on disk.
    if (HTREEITEM item = GetSelectedItem())
        DeleteItem(item);
    return 0;
}

LRESULT CUITreeCtrl::OnKeyProperties(WPARAM, LPARAM)
{
    ShowProperties(GetSelectedItem());
    return 0;
}

// ---------------------------------------------------------------------------
// Drag and drop

LRESULT CUITreeCtrl::OnDragMessage(WPARAM wParam, LPARAM)
{
    auto* info = reinterpret_cast<CDD_OleDropTargetInfo*>(wParam);
    if (!m_enabled || info == nullptr || info->GetDataObject() == nullptr)
        return 1;
    // The four messages share this handler, so the message being dispatched selects the hook.
    switch (GetCurrentMessage()->message) {
    case WM_UI_DROP: return OnDrop(info);
    case WM_UI_DRAGOVER: return OnDragOver(info);
    case WM_UI_DRAGENTER: return OnDragEnter(info);
    default: return OnDragLeave(info);
    }
}

LRESULT CUITreeCtrl::OnBeginDragMessage(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return 1;
    return static_cast<LRESULT>(
        OnBeginDragData(reinterpret_cast<NMTREEVIEWW*>(wParam), reinterpret_cast<COleDataSource*>(lParam)));
}

BOOL CUITreeCtrl::OnDragOver(CDD_OleDropTargetInfo* info)
{
    // If no known format is offered, the drop effect stays as it was. Otherwise Shift selects a
    // move and its absence a copy.
    if (!CWDClipboardData::Instance().OffersKnownFormat(info->GetDataObject()))
        return FALSE;
    info->SetDropEffect((info->GetKeyState() & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
    return TRUE;
}

BOOL CUITreeCtrl::OnDragEnter(CDD_OleDropTargetInfo*)
{
    return FALSE;
}
BOOL CUITreeCtrl::OnDragLeave(CDD_OleDropTargetInfo*)
{
    return FALSE;
}
BOOL CUITreeCtrl::OnDrop(CDD_OleDropTargetInfo*)
{
    return FALSE;
}

DROPEFFECT CUITreeCtrl::OnBeginDragData(NMTREEVIEWW* notify, COleDataSource* source)
{
    if (notify != nullptr && source != nullptr) {
        CCF_String text(GetItemText(notify->itemNew.hItem));
        CWDClipboardData::Instance().RenderFormat(source, &text, CWDClipboardData::Text);
    }
    // These are the effects the drag may end in, returned even when there was no text to render.
    return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
}
