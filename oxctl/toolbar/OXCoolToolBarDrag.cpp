// COXCoolToolBar's button drag and drop: buttons dragged off, onto and
// within the bar as command records, and the drop target's answers.
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/OXBitmapMenuOrganizer.h"

#include <algorithm>

// ---- button drag and drop ----

namespace {

// Copies a live menu, submenus included, into plain items. A failed count of -1 gives an empty
// list. Popups at the depth limit get no items, and OXWriteCommandButton then leaves them out.
std::vector<OXCommandMenuItem> MenuItems(HMENU menu, int depth)
{
    std::vector<OXCommandMenuItem> items;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 32; ++i) {
        OXCommandMenuItem item;
        wchar_t text[OX_MENU_TEXT_LIMIT + 1] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, OX_MENU_TEXT_LIMIT + 1, MF_BYPOSITION);
        item.text = text;
        // Popups are told apart first: GetMenuState packs a submenu's item count into its result,
        // so its flags can be read plainly only for the other items.
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            item.id = -1;
            item.items = MenuItems(sub, depth + 1);
        } else {
            const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            item.id = (state & MF_SEPARATOR) ? 0 : static_cast<int>(::GetMenuItemID(menu, i));
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

// Hands out a member of the bar, so the caller must not delete it.
COXSHBDropSource* COXCoolToolBar::GetDropSource()
{
    m_dropSource.m_pWnd = this;
    return &m_dropSource;
}

// The caller owns the returned source and deletes it; null means that the memory could not be had.
// No menu handle means a record without menu items.
COleDataSource* COXCoolToolBar::MakeButtonDataSource(LPCWSTR text, int image, int command, BYTE style, HMENU menu)
{
    OXCommandButtonData button;
    button.id = command;
    button.text = text ? text : L"";
    button.image = image;
    button.style = style;
    if (menu)
        button.menu = MenuItems(menu, 0);
    const std::vector<BYTE> bytes = OXWriteCommandButton(button);
    // Clipboard and drag data must be in movable global memory. The block may be larger than asked
    // for, which OXReadCommandButton allows for.
    HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!global)
        return nullptr;
    void* block = ::GlobalLock(global);
    memcpy(block, bytes.data(), bytes.size());
    ::GlobalUnlock(global);
    auto* source = new COleDataSource;
    // The source takes over the global block here, so it is not freed in this method.
    source->CacheGlobalData(OXCommandButtonFormat(), global);
    return source;
}

// Does not return until the drag is over. Drop target calls can reach this same bar in the
// meantime.
DROPEFFECT COXCoolToolBar::DoButtonDragDrop(COleDataSource* data, COleDropSource* source)
{
    return data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, source);
}

// Gives 1 for a readable button, 0 when the format is not offered and -1 when it is offered but
// cannot be read. Callers compare with 1 to accept it.
int COXCoolToolBar::ReadDragData(COleDataObject* data, OXCommandButtonData& button)
{
    if (!data || !data->IsDataAvailable(OXCommandButtonFormat()))
        return 0;
    HGLOBAL global = data->GetGlobalData(OXCommandButtonFormat());
    if (!global)
        return -1;
    // The data may come from another program: read within the block only.
    const SIZE_T size = ::GlobalSize(global);
    const BYTE* bytes = static_cast<const BYTE*>(::GlobalLock(global));
    const BOOL ok = bytes && OXReadCommandButton(bytes, size, button);
    if (bytes)
        ::GlobalUnlock(global);
    ::GlobalFree(global);
    return ok ? 1 : -1;
}

// Hosted windows carry the separator style too, so the style alone does not settle it. An index
// out of range gives FALSE, which lets OnDrop ask about neighbours without checking the ends.
BOOL COXCoolToolBar::IsPlainSeparator(int index) const
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    return (GetButtonStyle(index) & TBSTYLE_SEP) != 0 && !IsCustomButton(index);
}

BOOL COXCoolToolBar::OnDragEnter(OleDropTargetInfo* info)
{
    if (!IsCustomizable(TRUE))
        return FALSE;
    m_bDragEntered = TRUE;
    return OnDragOver(info);
}

// The return value says whether the bar handles the call at all, and the answer to the drag is in
// lResult. A refused drag therefore returns TRUE with DROPEFFECT_NONE.
BOOL COXCoolToolBar::OnDragOver(OleDropTargetInfo* info)
{
    if (!IsCustomizable(TRUE))
        return FALSE;
    info->lResult = DROPEFFECT_NONE;
    if (!info->pDataObject || !info->pDataObject->IsDataAvailable(OXCommandButtonFormat()))
        return TRUE;
    TBINSERTMARK none = {-1, 0};
    // A refusal also takes the insert mark away, because OnDrop reads its target from that mark.
    auto refuse = [&]() {
        SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&none));
        info->lResult = DROPEFFECT_NONE;
        return TRUE;
    };
    // Within its own bar a button can be moved but not copied. From elsewhere, a command that the
    // bar already has is refused, while separators with id 0 may come in repeatedly.
    if (m_bOwnDrag) {
        if (info->dwKeyState & MK_CONTROL)
            return refuse();
    } else {
        OXCommandButtonData button;
        if (ReadDragData(info->pDataObject, button) != 1 || button.id < 0 ||
            (button.id > 0 && CommandToIndex(static_cast<UINT>(button.id)) >= 0))
            return refuse();
    }
    POINT pt = {info->x, info->y};
    int index = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
    // TB_HITTEST gives a negative index for a separator or a miss; its absolute value is the
    // separator or the nearest button.
    if (index < 0)
        index = -index;
    const int count = GetCount();
    if (index > count && count > 0)
        return refuse();
    NMTOOLBARW query = {};
    query.hdr.hwndFrom = m_hWnd;
    query.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    query.hdr.code = TBN_QUERYINSERT;
    query.iItem = index;
    // The parent has the last word: a zero answer to TBN_QUERYINSERT refuses this position.
    if (!::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, query.hdr.idFrom, reinterpret_cast<LPARAM>(&query)))
        return refuse();
    TBINSERTMARK mark = {index, 0};
    // The mark needs an existing button, so a position past the end becomes the far side of the
    // last one: with 5 buttons, index 5 turns into button 4 with TBIMHT_AFTER.
    if (index == count && count != 0) {
        mark.iButton = count - 1;
        mark.dwFlags = TBIMHT_AFTER;
    } else {
        RECT rect = {};
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        // The right half of a button means after it. For a button from 40 to 63 the middle is 51,
        // so x = 52 marks the far side.
        if (pt.x > (rect.left + rect.right) / 2 || pt.x < 0)
            mark.dwFlags = TBIMHT_AFTER;
    }
    SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    info->lResult = (info->dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return TRUE;
}

BOOL COXCoolToolBar::OnDragLeave(OleDropTargetInfo*)
{
    if (!IsCustomizable(TRUE))
        return FALSE;
    TBINSERTMARK none = {-1, 0};
    SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&none));
    // During the bar's own drag the flag has to outlive leaving the bar, since OnBeginDrag uses it
    // to decide whether the button is deleted.
    if (!m_bOwnDrag)
        m_bDragEntered = FALSE;
    return TRUE;
}

// Works from the insert mark that OnDragOver left, not from the drop point. The bar's own button
// is moved or gets a separator added or removed beside it; a foreign one is read from the data and
// inserted.
BOOL COXCoolToolBar::OnDrop(OleDropTargetInfo* info)
{
    if (!IsCustomizable(TRUE))
        return FALSE;
    info->lResult = 0;
    // Clears the flag on each return from here on. For the bar's own drag this matters after the
    // drop: the effect is then a move, and ShouldDeleteDraggedButton would remove the button just
    // placed if the flag were still set.
    struct EndDrop {
        BOOL& entered;
        ~EndDrop() { entered = FALSE; }
    } end{m_bDragEntered};
    if (!(info->dropEffect & (DROPEFFECT_COPY | DROPEFFECT_MOVE)))
        return TRUE;
    TBINSERTMARK mark = {-1, 0};
    SendMessage(TB_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    const int count = GetCount();
    // Buttons but no mark means that the last position was refused. An empty bar has no mark to
    // show, so it goes on and inserts at 0.
    if (mark.iButton < 0 && count > 0)
        return TRUE;
    TBINSERTMARK none = {-1, 0};
    const int c = m_nDraggedButton;
    const int b = mark.iButton;
    const bool after = (mark.dwFlags & TBIMHT_AFTER) != 0;
    TBBUTTON sep = {};
    sep.iBitmap = -1;
    sep.fsStyle = TBSTYLE_SEP;
    sep.iString = -1;
    if (m_bOwnDrag && !(info->dropEffect & DROPEFFECT_COPY) && c >= 0) {
        bool done = false;
        // Dropping the button on its own left edge opens a gap on its right. With c = 3 and the
        // mark before 3, a separator goes in at 4 unless one is already there. The last button has
        // nothing after it to part from.
        if (((b == c && !after) || (b == c - 1 && after)) && c != count - 1) {
            if (!IsPlainSeparator(c + 1))
                SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(c + 1), reinterpret_cast<LPARAM>(&sep));
            done = true;
        } else if (((b == c + 1 && !after) || (b == c && after)) && c > 0) {
            if (!IsPlainSeparator(c - 1))
                SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&sep));
            done = true;
        } else if ((b == c + 2 && !after) || (b == c + 1 && after)) {
            if (IsPlainSeparator(c + 1)) {
                SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(c + 1));
                done = true;
            }
        } else if ((b == c - 2 && after) || (b == c - 1 && !after)) {
            if (IsPlainSeparator(c - 1)) {
                SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(c - 1));
                done = true;
            }
        }
        if (done) {
            SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&none));
            info->lResult = 1;
            RedrawToolBar(TRUE, TRUE);
            return TRUE;
        }
    }
    SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&none));
    // Turns mark and side into an insertion index: after button 4 is 5. No mark gives 0.
    int target = b < 0 ? 0 : b + (after ? 1 : 0);
    target = std::min(target, count);
    if (m_bOwnDrag && c >= 0) {
        // Taking the button out shifts the later ones down by one. Moving button 2 to behind
        // button 4 gives 5 first and then 4 as its final index.
        if (c < target)
            --target;
        if (target != c) {
            MoveButton(c, target);
            SetSelectedButton(target);
        }
        info->lResult = 1;
        return TRUE;
    }
    OXCommandButtonData button;
    if (ReadDragData(info->pDataObject, button) != 1)
        return TRUE;
    // An id of a known custom type brings in a hosted window instead of a plain button.
    const int kind = button.id > 0 ? FindCustomButtonType(button.id) : -1;
    if (kind >= 0) {
        if (InsertCustomButton(target, kind, WS_CHILD | WS_VISIBLE, 0, HostedWindowClass(), L"")) {
            if (m_bCustomizing)
                if (COXCustomButtonWnd* object = m_customButtons[target].m_pCBTemplate)
                    object->CBSetCustomizing(TRUE);
            info->lResult = 1;
        }
    } else if (button.id > 0 || (button.id == 0 && count > 0)) {
        TBBUTTON add = {};
        add.iBitmap = button.image;
        add.idCommand = button.id;
        add.iString = -1;
        // Separators lose the autosize style and other buttons gain it, whatever the source bar
        // used.
        add.fsStyle = (button.style & TBSTYLE_SEP) ? static_cast<BYTE>(button.style & ~TBSTYLE_AUTOSIZE)
                                                   : static_cast<BYTE>(button.style | TBSTYLE_AUTOSIZE);
        m_bUpdating = TRUE;
        SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&add));
        m_bUpdating = FALSE;
        const CString text = OXStripAccelerator(button.text);
        if (!text.IsEmpty())
            CToolBar::SetButtonText(target, text);
        RedrawToolBar(TRUE, TRUE);
        info->lResult = 1;
    }
    return TRUE;
}

BOOL COXCoolToolBar::DeleteButton(int index)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    return SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index)) != 0;
}

BOOL COXCoolToolBar::MoveButton(int from, int to)
{
    if (!SendMessage(TB_MOVEBUTTON, static_cast<WPARAM>(from), static_cast<LPARAM>(to)))
        return FALSE;
    // Asked about the new index, because that is where the button sits once the move has
    // succeeded.
    if (IsCustomButton(to))
        RedrawToolBar(FALSE, TRUE);
    return TRUE;
}

// Decides from its arguments alone. A move means that a target took the button, so the original
// goes; a copy or a cancelled drag keeps it. A release that nothing accepted deletes it too,
// unless the cursor is over a cool toolbar.
BOOL COXCoolToolBar::ShouldDeleteDraggedButton(DROPEFFECT effect, BOOL released, BOOL dragEntered, HWND underCursor)
{
    if (!dragEntered)
        return FALSE;
    if (effect == DROPEFFECT_MOVE)
        return TRUE;
    if (effect != DROPEFFECT_NONE || !released)
        return FALSE;
    // A drop some cool toolbar refused keeps the button.
    for (HWND hwnd = underCursor; hwnd; hwnd = ::GetParent(hwnd)) {
        // FromHandlePermanent finds only existing window objects and creates no temporary ones.
        // Walking up the parents also covers a cursor over a child window hosted in a bar.
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(COXCoolToolBar)))
            return FALSE;
    }
    return TRUE;
}

// Runs a whole drag, from checking that it may start to deleting the button if it ended up
// elsewhere. The item in the notification is an id, so it is first looked up among the custom
// buttons and then among the commands.
LRESULT COXCoolToolBar::OnBeginDrag(NMTOOLBARW* info)
{
    int index = CustomButtonIndexFromId(info->iItem);
    if (index < 0)
        index = CommandToIndex(static_cast<UINT>(info->iItem));
    if (index < 0)
        return 0;
    const bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool keyOk = (GetStyle() & TBSTYLE_ALTDRAG) ? alt : shift;
    // While customizing, a plain drag is enough. Otherwise the bar must be customizable and the
    // key held: Alt with TBSTYLE_ALTDRAG, else Shift.
    if (!m_bCustomizing && !(IsCustomizable(TRUE) && keyOk))
        return 0;
    TBBUTTON button = {};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    // The drag loop takes over the mouse, so the button would not see its release and could stay
    // drawn as pressed.
    if (!(button.fsStyle & TBSTYLE_SEP) && (button.fsState & TBSTATE_PRESSED))
        SendMessage(TB_SETSTATE, static_cast<WPARAM>(button.idCommand), MAKELONG(button.fsState & ~TBSTATE_PRESSED, 0));
    NMTOOLBARW query = *info;
    // A drag may end in a deletion, so the parent is asked beforehand; a zero answer stops the
    // drag before it starts.
    query.hdr.code = TBN_QUERYDELETE;
    if (!::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, query.hdr.idFrom, reinterpret_cast<LPARAM>(&query)))
        return 0;
    const BOOL wasCustomizing = m_bCustomizing;
    if (m_nSelectedButton != index)
        SetSelectedButton(index);
    // OnDragOver and OnDrop read these two while the drag runs, so they must be set before
    // DoButtonDragDrop and reset only after the deletion is decided.
    m_nDraggedButton = index;
    m_bOwnDrag = TRUE;
    // A button without an image of its own carries its command's image from
    // the main window's organizer.
    int image = button.iBitmap;
    CWnd* main = FwGetMainWnd();
    if (image == -1 && button.idCommand != -1 && main && main->GetSafeHwnd())
        if (COXBitmapMenuOrganizer* organizer = GetBitmapMenuOrganizer(main->GetSafeHwnd()))
            if (const COXImageInfo* info = organizer->FindImageInfo(static_cast<UINT>(button.idCommand)))
                image = info->nIndex;
    COleDataSource* data =
        MakeButtonDataSource(CToolBar::GetButtonText(index), image, button.idCommand, button.fsStyle, nullptr);
    CRect window;
    GetWindowRect(&window);
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // If the cursor has already left the bar, OnDragEnter may not come for it. Without the flag, a
    // drop elsewhere would leave the button in place.
    if (!window.PtInRect(cursor))
        m_bDragEntered = TRUE;
    if (data) {
        COXSHBDropSource* source = GetDropSource();
        // Clears the answer of an earlier drag, so that DRAGDROP_S_DROP below can only come from
        // this one.
        source->m_scLastAnswer = S_OK;
        const DROPEFFECT effect = DoButtonDragDrop(data, source);
        ::GetCursorPos(&cursor);
        // Released, not cancelled: the drag's own last answer says so, while
        // the button's state now may already be a later press.
        const BOOL released = source->m_scLastAnswer == DRAGDROP_S_DROP;
        if (ShouldDeleteDraggedButton(effect, released, m_bDragEntered, ::WindowFromPoint(cursor)))
            DeleteButton(m_nDraggedButton);
        delete data;
    }
    m_nDraggedButton = -1;
    m_bDragEntered = FALSE;
    m_bOwnDrag = FALSE;
    // Outside customizing, the selection was made for this drag only.
    if (!wasCustomizing)
        SetSelectedButton(-1);
    return 0;
}
