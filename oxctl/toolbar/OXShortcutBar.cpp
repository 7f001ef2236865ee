// COXShortcutBar: construction, the group records and the getters, the
// tooltips and the window procedure. Layout and painting
// (OXShortcutBarLayout.cpp), the mouse (OXShortcutBarMouse.cpp) and the
// context menu with header renaming (OXShortcutBarCommands.cpp) have files of
// their own; the group lists are COXSHBListCtrl's (OXShortcutBarList.cpp).
#include "oxctl/toolbar/OXShortcutBar.h"

#include "oxctl/toolbar/OXCoolToolBarResource.h"

#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(COXShortcutBar, CWnd)

namespace {

// How ApplyGroupInfo treats its target: ApplyClear empties the record first, and ApplyInserting
// admits the special orders and leaves the other groups' orders alone.
enum : UINT { ApplyClear = 1, ApplyInserting = 2, ApplyFromMask = 4 };

// The field bits a group record may carry; a record with any other bit is refused as a whole.
const UINT kFieldMask = SCB_GROUP_ALL;

}  // namespace

// The negative height asks for a character height of 11 rather than a cell height. m_font is the
// last resort of the font getters below, so it has to exist even when the named font cannot be
// made.
COXShortcutBar::COXShortcutBar()
{
    if (!m_font.CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif")) {
        // No exception out of a constructor: the default GUI font serves.
        LOGFONTW lf{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        m_font.CreateFontIndirect(&lf);
    }
}

// Groups go first, while the window can still notify the owner and be laid out. The owner may
// refuse a deletion, so the loops below free whatever is left. Descriptors are freed through
// m_descriptors, which owns them; the group records merely point at them. The window is destroyed
// after the maps are empty, and the classic skin goes last because GetSkin uses it.
COXShortcutBar::~COXShortcutBar()
{
    if (GetSafeHwnd() != nullptr)
        DeleteAllGroups();
    for (auto& d : m_descriptors)
        delete d.first;
    m_descriptors.clear();
    for (auto& g : m_groups) {
        FreeInfoText(g.second);
        delete g.second;
    }
    m_groups.clear();
    for (auto& l : m_lists)
        delete l.second;
    m_lists.clear();
    delete m_pHeaderDragImage;
    m_pHeaderDragImage = nullptr;
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    delete m_pClassicSkin;
}

BOOL COXShortcutBar::Create(CWnd* parent, const RECT& rect, DWORD barStyle, UINT id, DWORD style)
{
    if (!CWnd::CreateEx(0, nullptr, L"", style, rect, parent, id))
        return FALSE;
    // Set after the window exists, so messages sent during creation still see the earlier bar
    // style.
    m_dwBarStyle = barStyle;
    InitBar();
    return TRUE;
}

// Runs for a window being created as well as for one being subclassed. Create calls InitBar
// itself, so the check keeps the setup from running twice.
void COXShortcutBar::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    if (!IsCreatingThisWindow()) {
        m_dwBarStyle = SCBS_SUBCLASSED_DEFAULT;
        InitBar();
    }
}

// The edit window comes first; if it cannot be made, the tooltips, the hot timer and the drop
// registration are skipped. The timer fires every 500 ms until WM_DESTROY kills it.
void COXShortcutBar::InitBar()
{
    if (!CreateEditWindow())
        return;
    EnableToolTips(TRUE);
    m_nHotTimer = SetTimer(TimerHot, 500);
    if (COleDropTarget* target = GetDropTarget())
        target->Register(this);
}

// Can be called before the window exists, in which case the style is just stored. Lists that have
// a window are told; child windows supplied by the caller are not.
void COXShortcutBar::SetBarStyle(DWORD style)
{
    m_dwBarStyle = style;
    for (auto& l : m_lists)
        if (l.second->GetSafeHwnd() != nullptr)
            l.second->SendMessage(SCBM_STYLE_CHANGED, 0x21);
    if (GetSafeHwnd() != nullptr)
        Invalidate();
}

// ---------------------------------------------------------------------------
// Records

BOOL COXShortcutBar::FreeInfoText(SHB_GROUPINFO* info)
{
    // bOwnsText marks a copy made by ApplyGroupInfo. Text without that mark belongs to someone
    // else and is left alone. nTextLength is not reset here.
    if (info == nullptr || !info->bOwnsText || info->pszText == nullptr)
        return FALSE;
    delete[] info->pszText;
    info->pszText = nullptr;
    info->bOwnsText = FALSE;
    return TRUE;
}

// Returns null for an unknown or deleted handle, which the methods below rely on as their validity
// test. The record belongs to m_groups and is gone after EraseGroup, so don't keep the pointer
// across a deletion.
SHB_GROUPINFO* COXShortcutBar::Group(ShortcutGroupHandle group) const
{
    auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : it->second;
}

// Without a header image list every index is invalid, so the list has to be set before groups that
// name an image.
BOOL COXShortcutBar::IsValidImage(int image) const
{
    return image >= 0 && m_pHeaderImageList != nullptr && m_pHeaderImageList->GetSafeHandle() != nullptr &&
           image < m_pHeaderImageList->GetImageCount();
}

// The window must be a direct child of this bar, so the bar itself must be created before a child
// can be attached.
BOOL COXShortcutBar::IsValidChild(HWND child) const
{
    return child != nullptr && ::IsWindow(child) && (::GetWindowLongW(child, GWL_STYLE) & WS_CHILD) &&
           GetSafeHwnd() != nullptr && ::GetParent(child) == GetSafeHwnd();
}

// Checks a whole record before InsertGroup builds anything from it. A negative image passes, since
// it stands for no image. A null child fails here, although ApplyGroupInfo accepts one as a
// request to detach.
BOOL COXShortcutBar::IsValidGroupInfo(const SHB_GROUPINFO* info, BOOL inserting) const
{
    if (info == nullptr || (info->nMask & ~kFieldMask) != 0)
        return FALSE;
    if ((info->nMask & SCB_GROUP_IMAGE) && info->nImage >= 0 && !IsValidImage(info->nImage))
        return FALSE;
    if ((info->nMask & SCB_GROUP_EXPANDED_IMAGE) && info->nImageExpanded >= 0 && !IsValidImage(info->nImageExpanded))
        return FALSE;
    if (info->nMask & SCB_GROUP_ORDER) {
        // The three special orders only place a new group; elsewhere an order
        // outside 0..n-1 would leave a gap or a repeat.
        const int lowest = inserting ? SCB_ORDER_SORTED : 0;
        // The count does not yet include a group being inserted. With three groups 0 to 2 pass and
        // 3 is refused; to append, leave the order out or use SCB_ORDER_LAST.
        if (info->nOrder < lowest || info->nOrder >= GetGroupCount())
            return FALSE;
    }
    if ((info->nMask & SCB_GROUP_VIEW) && (info->nView < 0 || info->nView > 3))
        return FALSE;
    if ((info->nMask & SCB_GROUP_CHILD) && !IsValidChild(info->hwndChild))
        return FALSE;
    return TRUE;
}

// Merges rather than replaces: fields without a bit in the source keep their value, and the
// target's bits add up. Setting a list background and later a list text colour leaves both in
// force.
void COXShortcutBar::ApplyDescriptor(SHB_DESCRIPTOR* target, const SHB_DESCRIPTOR* source)
{
    const UINT m = source->nMask;
    if (m & SCB_DESC_LIST_BK)
        target->clrListBk = source->clrListBk;
    if (m & SCB_DESC_LIST_TEXT)
        target->clrListText = source->clrListText;
    if (m & SCB_DESC_HEADER_BK)
        target->clrHeaderBk = source->clrHeaderBk;
    if (m & SCB_DESC_HEADER_TEXT)
        target->clrHeaderText = source->clrHeaderText;
    if (m & SCB_DESC_HEADER_FORMAT)
        target->nHeaderTextFormat = source->nHeaderTextFormat;
    auto copyFont = [](LOGFONTW& to, const LOGFONTW& from) {
        to = from;
        // Guarantees a terminated face name even if the source filled the whole array.
        to.lfFaceName[LF_FACESIZE - 1] = 0;
    };
    if (m & SCB_DESC_LIST_FONT)
        copyFont(target->lfList, source->lfList);
    if (m & SCB_DESC_HEADER_FONT)
        copyFont(target->lfHeader, source->lfHeader);
    if (m & SCB_DESC_HEADER_HEIGHT)
        target->nHeaderHeight = source->nHeaderHeight;
    target->nMask |= m;
}

// Copies the fields named in the source's mask, one after another, and returns FALSE at the first
// one it refuses; fields handled before that stay applied. InsertGroup throws the half-filled
// record away in that case. Text and descriptors are copied, so the caller keeps ownership of its
// own.
BOOL COXShortcutBar::ApplyGroupInfo(SHB_GROUPINFO* target, const SHB_GROUPINFO* source, UINT flags)
{
    const BOOL inserting = (flags & ApplyInserting) != 0;
    // Read before the clear below wipes it. -1 means that the target has no order yet, as with a
    // new record.
    const int previousOrder = (target->nMask & SCB_GROUP_ORDER) ? target->nOrder : -1;
    if (flags & ApplyClear) {
        // Must precede the reset, which would otherwise lose the only pointer to the owned text.
        FreeInfoText(target);
        *target = SHB_GROUPINFO{};
        // A replace keeps the group's place unless the record gives a new one.
        if (!inserting && previousOrder >= 0) {
            target->nOrder = previousOrder;
            target->nMask |= SCB_GROUP_ORDER;
        }
    }
    const UINT mask = source->nMask;
    if (mask & SCB_GROUP_TEXT) {
        FreeInfoText(target);
        target->pszText = nullptr;
        target->nTextLength = 0;
        // Null or zero-length text still sets the text bit below, so the group counts as having a
        // text that is empty.
        if (source->pszText != nullptr && source->nTextLength > 0) {
            // The length comes from nTextLength, so the source needs no terminator: "Mail" with
            // length 4 takes 5 characters here, the last one zero.
            LPWSTR text = new (std::nothrow) WCHAR[source->nTextLength + 1];
            if (text == nullptr)
                return FALSE;
            memcpy(text, source->pszText, sizeof(WCHAR) * source->nTextLength);
            text[source->nTextLength] = 0;
            target->pszText = text;
            target->bOwnsText = TRUE;
            target->nTextLength = source->nTextLength;
        }
        target->nMask |= SCB_GROUP_TEXT;
    }
    // A negative value removes the image: the field becomes -1 and its bit is cleared, so the
    // getters report none or fall back.
    auto image = [&](UINT bit, int value, int& field) {
        if (value >= 0) {
            if (!IsValidImage(value))
                return false;
            field = value;
            target->nMask |= bit;
        } else {
            field = -1;
            target->nMask &= ~bit;
        }
        return true;
    };
    if ((mask & SCB_GROUP_IMAGE) && !image(SCB_GROUP_IMAGE, source->nImage, target->nImage))
        return FALSE;
    if ((mask & SCB_GROUP_EXPANDED_IMAGE) &&
        !image(SCB_GROUP_EXPANDED_IMAGE, source->nImageExpanded, target->nImageExpanded))
        return FALSE;
    if (mask & SCB_GROUP_PARAM) {
        target->lParam = source->lParam;
        target->nMask |= SCB_GROUP_PARAM;
    }
    if (mask & SCB_GROUP_ORDER) {
        const int lowest = inserting ? SCB_ORDER_SORTED : 0;
        if (source->nOrder < lowest || source->nOrder >= GetGroupCount())
            return FALSE;
        // Moving an existing group swaps it with the one that holds the wanted order, which keeps
        // the orders unique and without gaps. With A 0, B 1, C 2, setting A to 2 gives C the 0 and
        // leaves B at 1. For a new group InsertGroup makes the room instead.
        if (!inserting && source->nOrder != previousOrder && previousOrder >= 0) {
            for (auto& g : m_groups) {
                if (g.second != target && (g.second->nMask & SCB_GROUP_ORDER) && g.second->nOrder == source->nOrder) {
                    g.second->nOrder = previousOrder;
                    break;
                }
            }
        }
        target->nOrder = source->nOrder;
        target->nMask |= SCB_GROUP_ORDER;
    }
    if (mask & SCB_GROUP_VIEW) {
        if (source->nView < 0 || source->nView > 3)
            return FALSE;
        target->nView = source->nView;
        target->nMask |= SCB_GROUP_VIEW;
    }
    if (mask & SCB_GROUP_CHILD) {
        // A null child detaches the current one; SetGroupInfo then makes sure that the group has a
        // list.
        if (source->hwndChild == nullptr) {
            target->hwndChild = nullptr;
            target->nMask &= ~SCB_GROUP_CHILD;
        } else {
            if (!IsValidChild(source->hwndChild))
                return FALSE;
            target->hwndChild = source->hwndChild;
            target->nMask |= SCB_GROUP_CHILD;
        }
    }
    if (mask & SCB_GROUP_DESCRIPTOR) {
        if (source->pDescriptor != nullptr) {
            // The first descriptor given to a group creates the bar's own copy, registered in
            // m_descriptors so that it gets freed. Later ones are merged into that copy.
            if (target->pDescriptor == nullptr) {
                SHB_DESCRIPTOR* d = new (std::nothrow) SHB_DESCRIPTOR{};
                if (d == nullptr)
                    return FALSE;
                m_descriptors[d] = static_cast<int>(m_descriptors.size());
                target->pDescriptor = d;
            }
            ApplyDescriptor(target->pDescriptor, source->pDescriptor);
            target->nMask |= SCB_GROUP_DESCRIPTOR;
        } else if (SHB_DESCRIPTOR* old = target->pDescriptor) {
            // A null descriptor takes the group's away. It is deleted when no other group points
            // at it and m_descriptors lists it as the bar's own.
            bool shared = false;
            for (auto& g : m_groups)
                shared = shared || (g.second != target && g.second->pDescriptor == old);
            if (!shared && m_descriptors.erase(old) != 0)
                delete old;
            target->pDescriptor = nullptr;
            target->nMask &= ~SCB_GROUP_DESCRIPTOR;
        } else {
            target->nMask &= ~SCB_GROUP_DESCRIPTOR;
        }
    }
    return TRUE;
}

// A handle is a running number, not an address. Numbers are not handed out again after a deletion,
// so a stale handle finds no group. The same value serves as the list's control ID and as the
// tooltip's tool ID.
ShortcutGroupHandle COXShortcutBar::NewGroupHandle()
{
    return reinterpret_cast<ShortcutGroupHandle>(++m_nGroupCounter);
}

COXSHBListCtrl* COXShortcutBar::NewGroupList()
{
    return new COXSHBListCtrl;
}

// Needs the group record and the m_lists entry in place beforehand, and the bar's own window. An
// existing list window is destroyed and made anew. It starts with an empty rectangle and gets its
// size from the layout.
BOOL COXShortcutBar::CreateGroupList(ShortcutGroupHandle group)
{
    COXSHBListCtrl* list = GetGroupList(group);
    if (Group(group) == nullptr || list == nullptr || GetSafeHwnd() == nullptr)
        return FALSE;
    if (list->GetSafeHwnd() != nullptr)
        list->DestroyWindow();
    if (!list->Create(LVS_SINGLESEL | LVS_SHAREIMAGELISTS | LVS_NOSCROLL, CRect(0, 0, 0, 0), this,
                      static_cast<UINT>(reinterpret_cast<UINT_PTR>(group))))
        return FALSE;
    // Tells the list which group it serves.
    list->SendMessage(SCBM_ATTACH, 0, reinterpret_cast<LPARAM>(group));
    return TRUE;
}

// Asks the owner, checks the record, builds the group's copy, finds its place and then gives it a
// window. The result is null if the owner objects or a step fails. The caller's record is not
// kept.
ShortcutGroupHandle COXShortcutBar::InsertGroup(const SHB_GROUPINFO* info)
{
    // The owner sees the record before it is checked, so it may be null or invalid at this point;
    // any nonzero reply stops the insertion.
    if (Notify(SCBN_INSERTING_GROUP, nullptr, -1, reinterpret_cast<LPARAM>(info)) != 0)
        return nullptr;
    if (!IsValidGroupInfo(info, TRUE))
        return nullptr;
    ShortcutGroupHandle handle = NewGroupHandle();
    SHB_GROUPINFO* record = new (std::nothrow) SHB_GROUPINFO{};
    if (record == nullptr)
        return nullptr;
    if (!ApplyGroupInfo(record, info, ApplyClear | ApplyInserting)) {
        FreeInfoText(record);
        delete record;
        return nullptr;
    }
    const int count = GetGroupCount();
    bool sort = false;
    // Without an order the group goes to the end. The new record is not in m_groups yet, so count
    // is exactly the next free order.
    if (!(record->nMask & SCB_GROUP_ORDER)) {
        record->nOrder = count;
        record->nMask |= SCB_GROUP_ORDER;
    } else if (record->nOrder == SCB_ORDER_SORTED) {
        // Placed last for now; the sort has to wait until m_groups holds the group, because it
        // finds groups by their order.
        record->nOrder = count;
        sort = true;
    } else if (record->nOrder == SCB_ORDER_LAST) {
        record->nOrder = count;
    } else {
        // Everything from the wanted place on moves up by one. With A 0, B 1, C 2 and a new group
        // at 1, B becomes 2 and C becomes 3.
        const int at = record->nOrder == SCB_ORDER_FIRST ? 0 : record->nOrder;
        for (auto& g : m_groups)
            if (g.second->nOrder >= at)
                ++g.second->nOrder;
        record->nOrder = at;
    }
    m_groups[handle] = record;
    // Sorts the whole bar in ascending order, not just the new group into its place.
    if (sort)
        SortGroupsByText(1);
    // A child window supplied by the caller takes the place of the list, so no list is made for
    // this group.
    if (record->nMask & SCB_GROUP_CHILD) {
        ::SendMessageW(record->hwndChild, SCBM_ATTACH, 0, reinterpret_cast<LPARAM>(handle));
        RecalcLayout();
        return handle;
    }
    COXSHBListCtrl* list = nullptr;
    try {
        list = NewGroupList();
    } catch (CException* e) {
        e->Delete();
        list = nullptr;
    }
    if (list == nullptr) {
        // Undoes the insertion, closing the gap in the orders again. EraseGroup asks nobody, so
        // the owner cannot keep a half-made group alive.
        EraseGroup(handle);
        return nullptr;
    }
    // Registered before the window is made, because CreateGroupList looks the list up by its
    // handle.
    m_lists[handle] = list;
    if (!CreateGroupList(handle)) {
        EraseGroup(handle);
        return nullptr;
    }
    RecalcLayout();
    return handle;
}

// The way for callers to remove a group: the owner can veto it with a nonzero reply. EraseGroup
// does the work without asking.
BOOL COXShortcutBar::DeleteGroup(ShortcutGroupHandle group)
{
    if (Notify(SCBN_DELETING_GROUP, group, -1, 0) != 0)
        return FALSE;
    return EraseGroup(group);
}

// Takes the group out of the orders, the window, the remembered handles and the maps, then picks a
// new expanded group if this one was expanded. The steps that need the record come before it is
// freed.
BOOL COXShortcutBar::EraseGroup(ShortcutGroupHandle group)
{
    SHB_GROUPINFO* record = Group(group);
    if (record == nullptr)
        return FALSE;
    // Kept in a local because the record is gone by the time the next group to expand is chosen.
    const int order = record->nOrder;
    // Closes the gap: with orders 0 to 3, removing 1 turns 2 and 3 into 1 and 2.
    for (auto& g : m_groups)
        if (g.second != record && g.second->nOrder > order)
            --g.second->nOrder;
    // Done while the record still exists, since the group's child window is found through it. A
    // child supplied by the caller is hidden and told, not destroyed.
    if (CWnd* wnd = GetGroupWindow(group)) {
        if (wnd->GetSafeHwnd() != nullptr) {
            wnd->ShowWindow(SW_HIDE);
            wnd->SendMessage(SCBM_GROUP_DELETED);
        }
    }
    if (m_hEditGroup == group) {
        // Cleared before the edit is finished, so code reached from FinishEdit no longer takes
        // this group for the one being edited.
        m_hEditGroup = nullptr;
        if (m_edit.IsOpen())
            m_edit.FinishEdit(FALSE);
    }
    // Drops the remaining remembered uses of the handle, so that later mouse, menu or drag
    // handling does not act on a deleted group.
    for (ShortcutGroupHandle* h : {&m_hMenuGroup, &m_hHotGroup, &m_hPressedGroup, &m_hDragGroup, &m_hDropGroup,
                                   &m_hDragCandidate, &m_hHoverGroup})
        if (*h == group)
            *h = nullptr;
    FreeInfoText(record);
    delete record;
    m_groups.erase(group);
    m_headers.erase(group);
    if (m_hExpandedGroup == group) {
        m_hExpandedGroup = nullptr;
        if (!m_groups.empty()) {
            // After the shift above, the old order belongs to the group that followed. Removing B
            // from A, B, C expands C; removing C finds nothing at 2 and falls back to A.
            ShortcutGroupHandle next = FindGroupByOrder(order);
            if (next == nullptr)
                next = FindGroupByOrder(0);
            ExpandGroup(next);
        } else {
            RecalcLayout();
            RepaintBar();
        }
    } else {
        RecalcLayout();
        ShowGroupWindow(m_hExpandedGroup, FALSE);
        RepaintBar();
    }
    // A group inserted with the caller's child window may have no list at all.
    auto list = m_lists.find(group);
    if (list != m_lists.end()) {
        delete list->second;
        m_lists.erase(list);
    }
    return TRUE;
}

BOOL COXShortcutBar::DeleteAllGroups()
{
    BOOL all = TRUE;
    // The handles are copied first because each deletion erases from m_groups and would invalidate
    // a running iterator. A veto on one group does not stop the others; it just makes the result
    // FALSE.
    std::vector<ShortcutGroupHandle> handles;
    for (auto& g : m_groups)
        handles.push_back(g.first);
    for (ShortcutGroupHandle h : handles)
        if (!DeleteGroup(h))
            all = FALSE;
    return all;
}

// Changes an existing group without asking the owner. With replace, fields missing from the record
// are reset, except that the order is kept; otherwise they stay as they are. The group's window is
// told afterwards which fields were given.
BOOL COXShortcutBar::SetGroupInfo(ShortcutGroupHandle group, const SHB_GROUPINFO* info, BOOL replace)
{
    SHB_GROUPINFO* record = Group(group);
    if (record == nullptr || info == nullptr || (info->nMask & ~kFieldMask) != 0)
        return FALSE;
    if (!ApplyGroupInfo(record, info,
                        static_cast<UINT>(ApplyFromMask) | (replace ? static_cast<UINT>(ApplyClear) : 0u)))
        return FALSE;
    if (info->nMask & SCB_GROUP_ORDER)
        RecalcLayout();
    // A descriptor can change the header height, so the places of the groups may change with it.
    if (info->nMask & SCB_GROUP_DESCRIPTOR)
        RecalcLayout();
    if (info->nMask & SCB_GROUP_CHILD) {
        if (info->hwndChild != nullptr) {
            ::SendMessageW(info->hwndChild, SCBM_ATTACH, 0, reinterpret_cast<LPARAM>(group));
        } else if (GetGroupList(group) == nullptr) {
            // The child was taken away and the group has no list from earlier, so one is made now
            // to give it a window again.
            COXSHBListCtrl* list = NewGroupList();
            m_lists[group] = list;
            if (!CreateGroupList(group)) {
                // Taken out of the map before the delete, so m_lists holds no dangling pointer.
                m_lists.erase(group);
                delete list;
                return FALSE;
            }
        }
    }
    // Looked up after the child handling above, so the message reaches the window the group has
    // now.
    if (CWnd* wnd = GetGroupWindow(group))
        if (wnd->GetSafeHwnd() != nullptr)
            wnd->SendMessage(SCBM_GROUP_CHANGED, info->nMask);
    return TRUE;
}

BOOL COXShortcutBar::SetGroupText(ShortcutGroupHandle group, LPCWSTR text)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_TEXT;
    // The cast does no harm: ApplyGroupInfo copies the text and does not write to the source. A
    // null text has length 0 and leaves the group with an empty one.
    info.pszText = const_cast<LPWSTR>(text);
    info.nTextLength = text != nullptr ? static_cast<int>(wcslen(text)) : 0;
    return SetGroupInfo(group, &info, FALSE);
}

// Swaps places with the group that now holds the order; the groups between them do not move. The
// order must lie in 0 to n-1.
BOOL COXShortcutBar::SetGroupOrder(ShortcutGroupHandle group, int order)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_ORDER;
    info.nOrder = order;
    return SetGroupInfo(group, &info, FALSE);
}

// A null handle means all groups.
BOOL COXShortcutBar::SetGroupView(ShortcutGroupHandle group, int view)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_VIEW;
    info.nView = view;
    if (group != nullptr)
        return SetGroupInfo(group, &info, FALSE);
    // Checked before the loop, so a bad view changes no group and is reported even when the bar is
    // empty.
    if (view < 0 || view > 3)
        return FALSE;
    for (auto& g : m_groups)
        if (!SetGroupInfo(g.first, &info, FALSE))
            return FALSE;
    return TRUE;
}

// A null handle means all groups, each of which merges the values into its own descriptor. A null
// descriptor removes the groups' settings. The loop stops at the first group that fails, and those
// before it keep the change.
BOOL COXShortcutBar::SetGroupDescriptor(ShortcutGroupHandle group, const SHB_DESCRIPTOR* descriptor)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_DESCRIPTOR;
    info.pDescriptor = const_cast<SHB_DESCRIPTOR*>(descriptor);
    if (group != nullptr)
        return SetGroupInfo(group, &info, FALSE);
    std::vector<ShortcutGroupHandle> handles;
    for (auto& g : m_groups)
        handles.push_back(g.first);
    for (ShortcutGroupHandle h : handles)
        if (!SetGroupInfo(h, &info, FALSE))
            return FALSE;
    return TRUE;
}

BOOL COXShortcutBar::SetGroupListBkColor(ShortcutGroupHandle group, COLORREF colour)
{
    SHB_DESCRIPTOR d{};
    d.clrListBk = colour;
    // Just this bit is set, so the group's other colours, fonts and sizes survive the merge.
    d.nMask = SCB_DESC_LIST_BK;
    return SetGroupDescriptor(group, &d);
}

BOOL COXShortcutBar::SetGroupListTextColor(ShortcutGroupHandle group, COLORREF colour)
{
    SHB_DESCRIPTOR d{};
    d.clrListText = colour;
    d.nMask = SCB_DESC_LIST_TEXT;
    return SetGroupDescriptor(group, &d);
}

// A bubble sort over neighbouring orders. Direction 1 sorts ascending and -1 descending; 0 just
// stores the direction. Texts C, A, B become A, C, B and then A, B, C in the first pass, and a
// second pass without swaps ends the loop. The comparison must be consistent: one that puts a
// after b and also b after a would keep the loop running.
BOOL COXShortcutBar::SortGroups(GroupCompare compare, LPARAM user, int direction)
{
    m_nSortDirection = direction;
    const int n = GetGroupCount();
    if (n < 2 || direction == 0 || compare == nullptr)
        return TRUE;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < n; ++i) {
            ShortcutGroupHandle a = FindGroupByOrder(i);
            ShortcutGroupHandle b = FindGroupByOrder(i + 1);
            // Equal groups are not swapped, so they keep their relative order.
            if (a != nullptr && b != nullptr && direction * compare(a, b, user) > 0) {
                // SetGroupOrder swaps the two neighbours, so b needs no call of its own. Each swap
                // also recalculates the layout.
                SetGroupOrder(a, i + 1);
                swapped = true;
            }
        }
    }
    return TRUE;
}

// The user value must be the bar itself, as SortGroupsByText passes it. Case is ignored, and a
// group without text compares as empty, which puts it first in ascending order.
int CALLBACK COXShortcutBar::CompareGroupText(ShortcutGroupHandle a, ShortcutGroupHandle b, LPARAM bar)
{
    const COXShortcutBar* self = reinterpret_cast<const COXShortcutBar*>(bar);
    return _wcsicmp(self->GetGroupText(a), self->GetGroupText(b));
}

BOOL COXShortcutBar::SortGroupsByText(int direction)
{
    return SortGroups(&COXShortcutBar::CompareGroupText, reinterpret_cast<LPARAM>(this), direction);
}

// Tells whether group g meets the search record s: g must have every field that s names, with
// equal values. Descriptors are compared by address, not by content.
BOOL COXShortcutBar::CompareGroupInfo(const SHB_GROUPINFO* s, const SHB_GROUPINFO* g) const
{
    if ((s->nMask & ~kFieldMask) || (g->nMask & ~kFieldMask) || (s->nMask & g->nMask) != s->nMask)
        return FALSE;
    const UINT m = s->nMask;
    if (m & SCB_GROUP_TEXT) {
        // Compares just the first n characters, with case: searching for "In" finds "Inbox" but
        // not "inbox". A length of 0 accepts any group that has the text bit set.
        const int n = s->nTextLength;
        if (n > 0 && (s->pszText == nullptr || g->pszText == nullptr || g->nTextLength < n ||
                      wcsncmp(s->pszText, g->pszText, static_cast<size_t>(n)) != 0))
            return FALSE;
    }
    return (!(m & SCB_GROUP_IMAGE) || s->nImage == g->nImage) &&
           (!(m & SCB_GROUP_EXPANDED_IMAGE) || s->nImageExpanded == g->nImageExpanded) &&
           (!(m & SCB_GROUP_PARAM) || s->lParam == g->lParam) && (!(m & SCB_GROUP_ORDER) || s->nOrder == g->nOrder) &&
           (!(m & SCB_GROUP_VIEW) || s->nView == g->nView) &&
           (!(m & SCB_GROUP_DESCRIPTOR) || s->pDescriptor == g->pDescriptor) &&
           (!(m & SCB_GROUP_CHILD) || s->hwndChild == g->hwndChild);
}

// Returns the first match in the map's own sequence, which need not be the order on the bar. A
// record with an empty mask matches the first group there is.
ShortcutGroupHandle COXShortcutBar::FindGroup(const SHB_GROUPINFO* search) const
{
    if (search == nullptr)
        return nullptr;
    for (auto& g : m_groups)
        if (CompareGroupInfo(search, g.second))
            return g.first;
    return nullptr;
}

// At most one group can match, because inserting, swapping and erasing keep the orders unique.
// Null means that no group has this order.
ShortcutGroupHandle COXShortcutBar::FindGroupByOrder(int order) const
{
    SHB_GROUPINFO search{};
    search.nMask = SCB_GROUP_ORDER;
    search.nOrder = order;
    return FindGroup(&search);
}

// ---------------------------------------------------------------------------
// Getters

CString COXShortcutBar::GetGroupText(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr || !(g->nMask & SCB_GROUP_TEXT) || g->pszText == nullptr)
        return CString();
    // Built with the stored length rather than up to a terminator.
    return CString(g->pszText, g->nTextLength);
}

int COXShortcutBar::GetGroupImage(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    return g != nullptr && (g->nMask & SCB_GROUP_IMAGE) ? g->nImage : -1;
}

int COXShortcutBar::GetGroupExpandedImage(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return -1;
    // A group without an expanded image of its own shows its normal one, or -1 if it lacks that
    // too.
    return (g->nMask & SCB_GROUP_EXPANDED_IMAGE) ? g->nImageExpanded : GetGroupImage(group);
}

int COXShortcutBar::GetGroupOrder(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    return g != nullptr && (g->nMask & SCB_GROUP_ORDER) ? g->nOrder : -1;
}

// -1 means an unknown group; a known group without a view setting counts as large.
int COXShortcutBar::GetGroupView(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return -1;
    return (g->nMask & SCB_GROUP_VIEW) ? g->nView : SCB_VIEW_LARGE;
}

// 0 stands for an unknown group, for no value and for a stored 0 alike, so the result cannot tell
// them apart.
DWORD COXShortcutBar::GetGroupData(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    return g != nullptr && (g->nMask & SCB_GROUP_PARAM) ? g->lParam : 0;
}

HWND COXShortcutBar::GetGroupChildWindow(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    return g != nullptr && (g->nMask & SCB_GROUP_CHILD) ? g->hwndChild : nullptr;
}

COXSHBListCtrl* COXShortcutBar::GetGroupList(ShortcutGroupHandle group) const
{
    auto it = m_lists.find(group);
    return it == m_lists.end() ? nullptr : it->second;
}

// The caller's child window wins over a list, which may still exist beside it. FromHandle can
// return a temporary object, so use the pointer at once and don't store it.
CWnd* COXShortcutBar::GetGroupWindow(ShortcutGroupHandle group) const
{
    if (HWND child = GetGroupChildWindow(group))
        return CWnd::FromHandle(child);
    return GetGroupList(group);
}

namespace {
// Gives the descriptor if it really sets the field asked for, otherwise null, so that the getters
// below can go on to their defaults.
const SHB_DESCRIPTOR* DescriptorWith(const SHB_GROUPINFO* g, UINT bit)
{
    if (g == nullptr || !(g->nMask & SCB_GROUP_DESCRIPTOR) || g->pDescriptor == nullptr ||
        !(g->pDescriptor->nMask & bit))
        return nullptr;
    return g->pDescriptor;
}
}  // namespace

// Looks at the group's descriptor first, then the skin, then the system colour. An unknown group
// gives -1 cast to a colour. The skin takes a non-const bar, hence the cast.
COLORREF COXShortcutBar::GetGroupListBkColor(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return static_cast<COLORREF>(-1);
    if (const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_LIST_BK))
        return d->clrListBk;
    COXShortcutBarSkin* skin = GetSkin();
    return skin != nullptr ? skin->GetListBackColor(const_cast<COXShortcutBar*>(this)) : ::GetSysColor(COLOR_BTNSHADOW);
}

// Tells a colour set for the group from the default that GetGroupListBkColor would return in its
// place.
BOOL COXShortcutBar::HasGroupListBkColor(ShortcutGroupHandle group) const
{
    return DescriptorWith(Group(group), SCB_DESC_LIST_BK) != nullptr;
}

COLORREF COXShortcutBar::GetGroupListTextColor(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return static_cast<COLORREF>(-1);
    if (const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_LIST_TEXT))
        return d->clrListText;
    COXShortcutBarSkin* skin = GetSkin();
    return skin != nullptr ? skin->GetListTextColor(const_cast<COXShortcutBar*>(this))
                           : ::GetSysColor(COLOR_CAPTIONTEXT);
}

// Unlike the list colours, the header colours do not ask the skin here: without a descriptor value
// the system colour applies.
COLORREF COXShortcutBar::GetGroupHeaderBkColor(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return static_cast<COLORREF>(-1);
    const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_HEADER_BK);
    return d != nullptr ? d->clrHeaderBk : ::GetSysColor(COLOR_BTNFACE);
}

COLORREF COXShortcutBar::GetGroupHeaderTextColor(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return static_cast<COLORREF>(-1);
    const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_HEADER_TEXT);
    return d != nullptr ? d->clrHeaderText : ::GetSysColor(COLOR_BTNTEXT);
}

UINT COXShortcutBar::GetGroupHeaderTextFormat(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return 0;
    const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_HEADER_FORMAT);
    return d != nullptr ? d->nHeaderTextFormat : 0x8025;
}

// The pointer leads either into the group's descriptor or to a static shared by all groups and
// bars, which the next call may overwrite. Copy the font at once, as the overload below does, and
// don't free the pointer.
const LOGFONTW* COXShortcutBar::GetGroupHeaderFont(ShortcutGroupHandle group) const
{
    static LOGFONTW font;
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return nullptr;
    if (const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_HEADER_FONT))
        return &d->lfHeader;
    ::GetObjectW(m_font.GetSafeHandle(), sizeof(font), &font);
    return &font;
}

BOOL COXShortcutBar::GetGroupHeaderFont(ShortcutGroupHandle group, LOGFONTW* font) const
{
    const LOGFONTW* lf = GetGroupHeaderFont(group);
    if (lf == nullptr || font == nullptr)
        return FALSE;
    *font = *lf;
    return TRUE;
}

// Without a descriptor font, the group's window is asked, then the bar, then m_font serves. A
// window may answer WM_GETFONT with null when it has no font set, which is why the chain goes on.
// The static result is separate from the one for headers, so one call does not spoil the other's.
const LOGFONTW* COXShortcutBar::GetGroupListFont(ShortcutGroupHandle group) const
{
    static LOGFONTW font;
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return nullptr;
    if (const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_LIST_FONT))
        return &d->lfList;
    HFONT handle = nullptr;
    if (CWnd* wnd = GetGroupWindow(group))
        if (wnd->GetSafeHwnd() != nullptr)
            handle = reinterpret_cast<HFONT>(wnd->SendMessage(WM_GETFONT));
    if (handle == nullptr && GetSafeHwnd() != nullptr)
        handle = reinterpret_cast<HFONT>(const_cast<COXShortcutBar*>(this)->SendMessage(WM_GETFONT));
    if (handle == nullptr)
        handle = static_cast<HFONT>(m_font.GetSafeHandle());
    ::GetObjectW(handle, sizeof(font), &font);
    return &font;
}

// A height from the descriptor beats the skin's. Otherwise skin type 2 gives 32 and everything
// else, including no skin, gives 18; -1 means an unknown group.
int COXShortcutBar::GetGroupHeaderHeight(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return -1;
    if (const SHB_DESCRIPTOR* d = DescriptorWith(g, SCB_DESC_HEADER_HEIGHT))
        return d->nHeaderHeight;
    COXShortcutBarSkin* skin = GetSkin();
    return skin != nullptr && skin->GetSkinType() == 2 ? 32 : 18;
}

COXShortcutBarSkin* COXShortcutBar::GetSkin() const
{
    return OXGetShortcutBarSkin(m_pClassicSkin);
}

// Sends the record as WM_NOTIFY, fills in the sender and returns the owner's reply. Without a
// window, record or owner the result is 0, which InsertGroup and DeleteGroup read as consent.
LRESULT COXShortcutBar::Notify(SCBNotifyInfo* info) const
{
    HWND self = GetSafeHwnd();
    if (self == nullptr || info == nullptr)
        return 0;
    // The owner set with SetOwner, else the parent (a popup's owner).
    CWnd* owner = GetOwner();
    HWND target = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    if (target == nullptr)
        return 0;
    info->hdr.hwndFrom = self;
    info->hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(self));
    return ::SendMessageW(target, WM_NOTIFY, info->hdr.idFrom, reinterpret_cast<LPARAM>(info));
}

LRESULT COXShortcutBar::Notify(UINT code, ShortcutGroupHandle group, int item, LPARAM value) const
{
    SCBNotifyInfo info{};
    info.hdr.code = code;
    info.hGroup = group;
    info.nItem = item;
    info.lParam = value;
    return Notify(&info);
}

// ---------------------------------------------------------------------------
// Tooltips and the window procedure

INT_PTR COXShortcutBar::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    // -1 tells the framework that there is no tool at this point.
    if (!(m_dwBarStyle & SCBS_TOOLTIPS))
        return -1;
    int code = 0;
    ShortcutGroupHandle g = HitTest(point.x, point.y, &code);
    if (code != SCB_HIT_HEADER || g == nullptr || info == nullptr)
        return -1;
    info->hwnd = GetSafeHwnd();
    // Each header is a tool of its own, so the tip changes when the mouse moves from one header to
    // the next.
    info->uId = reinterpret_cast<UINT_PTR>(g);
    GetGroupHeaderRect(g, &info->rect);
    // The text is requested when the tip is needed; the request comes back as WM_NOTIFY in
    // WindowProc.
    info->lpszText = LPSTR_TEXTCALLBACKW;
    return static_cast<INT_PTR>(reinterpret_cast<UINT_PTR>(g));
}

LRESULT COXShortcutBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // Reports the background as erased so that Windows does not fill it before OnPaint draws.
    case WM_ERASEBKGND: return 1;
    // The whole window counts as client area, so mouse input anywhere on it arrives as client
    // messages.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SIZE: {
        // The base class handles the new size first; the layout, the expanded group's window and
        // the repaint then follow it.
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        RecalcLayout();
        ShowGroupWindow(m_hExpandedGroup, TRUE);
        RepaintBar();
        return r;
    }
    case WM_LBUTTONDOWN: {
        OnLButtonDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONUP: {
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // These are screen coordinates, unlike those of the mouse messages above, and (-1, -1) when
    // the menu was opened from the keyboard.
    case WM_CONTEXTMENU: OnContextMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_DESTROY: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // The timers are stopped while the window handle is still valid, and zeroed so that none
        // is killed twice.
        for (UINT_PTR* t : {&m_nPressTimer, &m_nHoverTimer, &m_nHotTimer}) {
            if (*t != 0)
                KillTimer(*t);
            *t = 0;
        }
        return r;
    }
    // Drag-over and drag-leave are the drop target's two messages with a case here. The others
    // reach the base procedure, and if they stay unanswered there the drop target applies its
    // defaults.
    case WM_OLEDROP_DRAGOVER: return OnDragOverBar(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DRAGLEAVE: return OnDragLeaveBar(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        // The sender is checked as well as the code, so just the bar's own edit window can end a
        // rename this way.
        if (hdr != nullptr && hdr->code == SCBN_EDIT_END && hdr->hwndFrom == m_edit.GetSafeHwnd())
            return OnEditEnd(reinterpret_cast<SCBEditEnd*>(hdr));
        if (SCBIsOwnTipRequest(hdr)) {
            // An ID of 0 is no group handle, so there is no tip to ask the owner for.
            if (hdr->idFrom == 0)
                return 0;
            // The owner fills this record through lParam while Notify runs. m_tipText is a member
            // rather than a local, so text kept in it is still there after the return, when the
            // tooltip reads it.
            SCBTipInfo tip{};
            const LRESULT reply = Notify(SCBN_GROUP_TIP, reinterpret_cast<ShortcutGroupHandle>(hdr->idFrom), -1,
                                         reinterpret_cast<LPARAM>(&tip));
            SCBFillTipRequest(hdr, tip, m_tipText);
            return reply;
        }
        break;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
