// COXShortcutBar's context menu and its commands, and the renaming of group
// headers in place.
#include "oxctl/toolbar/OXShortcutBar.h"

#include "oxctl/toolbar/OXCoolToolBarResource.h"

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Context menu and commands

void COXShortcutBar::BuildContextMenu(CPoint screen, CMenu& menu, SCBMenuInfo& info)
{
    // The hover timer is stopped before anything is read, since the group stored below must still
    // be the one meant when the user picks a command.
    StopHoverTimer();
    menu.CreatePopupMenu();
    CPoint client = screen;
    ScreenToClient(&client);
    int code = 0;
    ShortcutGroupHandle g = HitTest(client.x, client.y, &code);
    // A point on a header picks that header's group; a point on the child or on empty space falls
    // back to the expanded group, which may be null. OnRemoveGroup and OnRenameGroup read
    // m_hMenuGroup later, when the chosen command arrives.
    m_hMenuGroup = code == SCB_HIT_HEADER ? g : m_hExpandedGroup;
    info = SCBMenuInfo{&menu, this, m_hMenuGroup, screen.x, screen.y};
    const bool edit = (m_dwBarStyle & SCBS_EDIT_GROUPS) != 0;
    // Without a group only the add command can appear, and without SCBS_EDIT_GROUPS not even that,
    // so the menu may end up empty.
    if (edit)
        menu.AppendMenu(MF_STRING, ID_SCB_ADD_GROUP, LoadText(IDS_SCB_ADD_GROUP));
    if (m_hMenuGroup != nullptr) {
        if (edit)
            menu.AppendMenu(MF_SEPARATOR);
        // The check marks describe the expanded group even when another header was clicked,
        // because the two view commands change the expanded group through SetExpandedView.
        const bool large = m_hExpandedGroup != nullptr && GetGroupView(m_hExpandedGroup) == SCB_VIEW_LARGE;
        const bool any = m_hExpandedGroup != nullptr;
        menu.AppendMenu(MF_STRING | (any && large ? MF_CHECKED : 0), ID_SCB_LARGE_ICONS, LoadText(IDS_SCB_LARGE_ICONS));
        menu.AppendMenu(MF_STRING | (any && !large ? MF_CHECKED : 0), ID_SCB_SMALL_ICONS,
                        LoadText(IDS_SCB_SMALL_ICONS));
        if (edit) {
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenu(MF_STRING, ID_SCB_REMOVE_GROUP, LoadText(IDS_SCB_REMOVE_GROUP));
            menu.AppendMenu(MF_STRING, ID_SCB_RENAME_GROUP, LoadText(IDS_SCB_RENAME_GROUP));
        }
        // The group's window may add its own entries through info.pMenu. The message is sent, not
        // posted, so the pointer to the caller's record stays valid while it is handled.
        if (code == SCB_HIT_CHILD)
            if (CWnd* wnd = GetGroupWindow(m_hExpandedGroup))
                if (wnd->GetSafeHwnd() != nullptr)
                    wnd->SendMessage(SCBM_FILL_MENU, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void COXShortcutBar::OnContextMenu(CPoint screen)
{
    CMenu menu;
    SCBMenuInfo info{};
    BuildContextMenu(screen, menu, info);
    // The owner sees the finished menu first and may change it; a nonzero reply suppresses it
    // here. The flags do not ask for the command as a return value, so the choice reaches the bar
    // as a command message and goes through the message map.
    if (Notify(SCBN_CONTEXT_MENU, m_hMenuGroup, -1, reinterpret_cast<LPARAM>(&info)) == 0 &&
        menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(0, screen.x, screen.y, this);
    menu.DestroyMenu();
}

BEGIN_MESSAGE_MAP(COXShortcutBar, CWnd)
    ON_COMMAND(ID_SCB_LARGE_ICONS, &COXShortcutBar::OnLargeIcons)
    ON_COMMAND(ID_SCB_SMALL_ICONS, &COXShortcutBar::OnSmallIcons)
    ON_COMMAND(ID_SCB_ADD_GROUP, &COXShortcutBar::OnAddNewGroup)
    ON_COMMAND(ID_SCB_REMOVE_GROUP, &COXShortcutBar::OnRemoveGroup)
    ON_COMMAND(ID_SCB_RENAME_GROUP, &COXShortcutBar::OnRenameGroup)
    ON_COMMAND(ID_SCB_REMOVE_ITEM, &COXShortcutBar::OnRemoveItem)
    ON_COMMAND(ID_SCB_RENAME_ITEM, &COXShortcutBar::OnRenameItem)
    ON_UPDATE_COMMAND_UI(ID_SCB_LARGE_ICONS, &COXShortcutBar::OnUpdateLargeIcons)
    ON_UPDATE_COMMAND_UI(ID_SCB_SMALL_ICONS, &COXShortcutBar::OnUpdateSmallIcons)
END_MESSAGE_MAP()

void COXShortcutBar::ActOnHotItem(BOOL remove)
{
    // Only a group shown by the built-in list has items to act on; a group with a child window of
    // its own is left alone.
    if (m_hExpandedGroup == nullptr || GetGroupChildWindow(m_hExpandedGroup) != nullptr)
        return;
    COXSHBListCtrl* list = GetGroupList(m_hExpandedGroup);
    if (list == nullptr || list->GetSafeHwnd() == nullptr)
        return;
    int item = list->GetHotItem();
    // If no item is hot at this moment, the previously hot one is taken; -1 from both means there
    // is nothing to act on.
    if (item == -1)
        item = list->GetPrevHotItem();
    if (item == -1)
        return;
    if (remove) {
        list->DeleteItem(item);
        return;
    }
    list->EnsureVisible(item, FALSE);
    if (m_dwBarStyle & SCBS_EDIT_ITEMS)
        list->EditLabel(item);
}

void COXShortcutBar::SetExpandedView(int view)
{
    // An unchanged view is skipped, which spares showing the group's window again.
    if (m_hExpandedGroup != nullptr && GetGroupView(m_hExpandedGroup) != view) {
        SetGroupView(m_hExpandedGroup, view);
        ShowGroupWindow(m_hExpandedGroup, TRUE);
    }
}

void COXShortcutBar::OnLargeIcons()
{
    SetExpandedView(SCB_VIEW_LARGE);
}
void COXShortcutBar::OnSmallIcons()
{
    SetExpandedView(SCB_VIEW_SMALL);
}

void COXShortcutBar::OnAddNewGroup()
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_TEXT;
    ShortcutGroupHandle g = InsertGroup(&info);
    if (g == nullptr)
        return;
    // The first group is expanded at once. Later ones leave the expanded group as it is, but their
    // header takes room, so the layout is computed again and the expanded window placed anew.
    if (GetGroupCount() == 1) {
        ExpandGroup(g);
    } else {
        RecalcLayout();
        ShowGroupWindow(m_hExpandedGroup, FALSE);
        RepaintBar();
    }
    // Renaming comes last because EditGroupHeader refuses a header whose rectangle is empty or
    // partly outside the client area.
    EditGroupHeader(g);
}

void COXShortcutBar::OnRemoveGroup()
{
    if (m_hMenuGroup != nullptr)
        DeleteGroup(m_hMenuGroup);
}

void COXShortcutBar::OnRenameGroup()
{
    if (m_hMenuGroup != nullptr)
        EditGroupHeader(m_hMenuGroup);
}

void COXShortcutBar::OnRemoveItem()
{
    ActOnHotItem(TRUE);
}
void COXShortcutBar::OnRenameItem()
{
    ActOnHotItem(FALSE);
}

void COXShortcutBar::OnUpdateLargeIcons(CCmdUI* ui)
{
    if (m_hExpandedGroup != nullptr)
        ui->SetCheck(GetGroupView(m_hExpandedGroup) == SCB_VIEW_LARGE);
}

void COXShortcutBar::OnUpdateSmallIcons(CCmdUI* ui)
{
    if (m_hExpandedGroup != nullptr)
        ui->SetCheck(GetGroupView(m_hExpandedGroup) == SCB_VIEW_SMALL);
}

BOOL COXShortcutBar::OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* handlerInfo)
{
    // The parent gets the command first and can override the bar's own handlers; then come the
    // bar, the expanded group's window and the application. Nested bars are skipped in both
    // directions, otherwise an outer and an inner bar would hand the same command to each other
    // without end.
    CWnd* parent = GetParent();
    if (parent != nullptr && dynamic_cast<COXShortcutBar*>(parent) == nullptr &&
        parent->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd* wnd = GetGroupWindow(m_hExpandedGroup))
        if (dynamic_cast<COXShortcutBar*>(wnd) == nullptr && wnd->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    if (CWinApp* app = FwGetApp())
        return app->OnCmdMsg(id, code, extra, handlerInfo);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Renaming headers

BOOL COXShortcutBar::CreateEditWindow()
{
    // The edit is created once, with an empty rectangle, and later calls find it already there.
    if (m_edit.GetSafeHwnd() == nullptr)
        m_edit.Create(WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), this, SCB_EDIT_ID);
    return m_edit.GetSafeHwnd() != nullptr;
}

COXSHBEdit* COXShortcutBar::EditGroupHeader(ShortcutGroupHandle group)
{
    if (!(m_dwBarStyle & SCBS_EDIT_GROUPS) || Group(group) == nullptr)
        return nullptr;
    // OnEditEnd stores the text under m_hEditGroup, so an open edit must be finished before that
    // field moves to the new group.
    if (m_hEditGroup != nullptr && m_edit.IsOpen())
        m_edit.FinishEdit(TRUE);
    const CString text = GetGroupText(group);
    if (Notify(SCBN_BEGIN_GROUP_RENAME, group, -1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text))) != 0)
        return nullptr;
    CRect header;
    CRect client;
    GetClientRect(client);
    CRect inside;
    // The intersection equals the header only when the header is wholly visible. With a client
    // height of 100, a header from 90 to 110 is cut to 90 to 100 and the rename is refused.
    if (!GetGroupHeaderRect(group, &header) || header.IsRectEmpty() || !inside.IntersectRect(header, client) ||
        inside != header)
        return nullptr;
    CFont font;
    LOGFONTW lf{};
    GetGroupHeaderFont(group, &lf);
    font.CreateFontIndirect(&lf);
    SCBEditInfo info{};
    info.nMask = SCBE_TEXT | SCBE_RECT | SCBE_STYLE | SCBE_SELECTION | SCBE_FONT;
    info.pszText = text;
    info.rect = header;
    info.dwStyle = WS_BORDER | ES_AUTOHSCROLL;
    // Start 0 with end -1 selects the whole text.
    info.nSelStart = 0;
    info.nSelEnd = -1;
    info.pFont = &font;
    if (!m_edit.StartEdit(&info))
        return nullptr;
    m_hEditGroup = group;
    return &m_edit;
}

LRESULT COXShortcutBar::OnEditEnd(const SCBEditEnd* end)
{
    // The group is taken and the field cleared before the owner is notified, so a repeated end
    // notice finds nothing to do. The group is looked up again because it may have been deleted
    // during the edit.
    ShortcutGroupHandle group = m_hEditGroup;
    m_hEditGroup = nullptr;
    if (group == nullptr || Group(group) == nullptr)
        return 0;
    if (end->bAccept) {
        CString text;
        m_edit.GetWindowText(text);
        // A nonzero reply from the owner rejects the new text, and the header keeps its old one.
        if (Notify(SCBN_END_GROUP_RENAME, group, -1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text))) == 0 &&
            SetGroupText(group, text))
            RedrawGroupHeader(group);
    } else {
        // A cancelled rename is reported with the unchanged text, and the reply is ignored.
        const CString old = GetGroupText(group);
        Notify(SCBN_END_GROUP_RENAME, group, -1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(old)));
    }
    return 0;
}
