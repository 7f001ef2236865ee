#include "oxctl/toolbar/OXShortcutBar.h"

#include "oxctl/toolbar/OXCoolToolBarResource.h"

#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(COXShortcutBar, CWnd)

namespace {

enum : UINT { ApplyClear = 1, ApplyInserting = 2, ApplyFromMask = 4 };
enum : UINT_PTR { TimerPress = 2, TimerHover = 3, TimerHot = 4 };

const UINT kFieldMask = SCB_GROUP_ALL;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

bool LeftButtonDown()
{
    return (::GetKeyState(::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0);
}

void RedrawNow(HWND hwnd, const RECT* rect)
{
    if (hwnd != nullptr)
        ::RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

}  // namespace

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
    m_dwBarStyle = barStyle;
    InitBar();
    return TRUE;
}

void COXShortcutBar::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    if (!IsCreatingThisWindow()) {
        m_dwBarStyle = SCBS_SUBCLASSED_DEFAULT;
        InitBar();
    }
}

void COXShortcutBar::InitBar()
{
    if (!CreateEditWindow())
        return;
    EnableToolTips(TRUE);
    m_nHotTimer = SetTimer(TimerHot, 500);
    if (COleDropTarget* target = GetDropTarget())
        target->Register(this);
}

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
    if (info == nullptr || !info->bOwnsText || info->pszText == nullptr)
        return FALSE;
    delete[] info->pszText;
    info->pszText = nullptr;
    info->bOwnsText = FALSE;
    return TRUE;
}

SHB_GROUPINFO* COXShortcutBar::Group(ShortcutGroupHandle group) const
{
    auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : it->second;
}

BOOL COXShortcutBar::IsValidImage(int image) const
{
    return image >= 0 && m_pHeaderImageList != nullptr && m_pHeaderImageList->GetSafeHandle() != nullptr &&
           image < m_pHeaderImageList->GetImageCount();
}

BOOL COXShortcutBar::IsValidChild(HWND child) const
{
    return child != nullptr && ::IsWindow(child) && (::GetWindowLongW(child, GWL_STYLE) & WS_CHILD) &&
           GetSafeHwnd() != nullptr && ::GetParent(child) == GetSafeHwnd();
}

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
        if (info->nOrder < lowest || info->nOrder >= GetGroupCount())
            return FALSE;
    }
    if ((info->nMask & SCB_GROUP_VIEW) && (info->nView < 0 || info->nView > 3))
        return FALSE;
    if ((info->nMask & SCB_GROUP_CHILD) && !IsValidChild(info->hwndChild))
        return FALSE;
    return TRUE;
}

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

BOOL COXShortcutBar::ApplyGroupInfo(SHB_GROUPINFO* target, const SHB_GROUPINFO* source, UINT flags)
{
    const BOOL inserting = (flags & ApplyInserting) != 0;
    const int previousOrder = (target->nMask & SCB_GROUP_ORDER) ? target->nOrder : -1;
    if (flags & ApplyClear) {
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
        if (source->pszText != nullptr && source->nTextLength > 0) {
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

ShortcutGroupHandle COXShortcutBar::NewGroupHandle()
{
    return reinterpret_cast<ShortcutGroupHandle>(++m_nGroupCounter);
}

COXSHBListCtrl* COXShortcutBar::NewGroupList()
{
    return new COXSHBListCtrl;
}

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
    list->SendMessage(SCBM_ATTACH, 0, reinterpret_cast<LPARAM>(group));
    return TRUE;
}

ShortcutGroupHandle COXShortcutBar::InsertGroup(const SHB_GROUPINFO* info)
{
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
    if (!(record->nMask & SCB_GROUP_ORDER)) {
        record->nOrder = count;
        record->nMask |= SCB_GROUP_ORDER;
    } else if (record->nOrder == SCB_ORDER_SORTED) {
        record->nOrder = count;
        sort = true;
    } else if (record->nOrder == SCB_ORDER_LAST) {
        record->nOrder = count;
    } else {
        const int at = record->nOrder == SCB_ORDER_FIRST ? 0 : record->nOrder;
        for (auto& g : m_groups)
            if (g.second->nOrder >= at)
                ++g.second->nOrder;
        record->nOrder = at;
    }
    m_groups[handle] = record;
    if (sort)
        SortGroupsByText(1);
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
        EraseGroup(handle);
        return nullptr;
    }
    m_lists[handle] = list;
    if (!CreateGroupList(handle)) {
        EraseGroup(handle);
        return nullptr;
    }
    RecalcLayout();
    return handle;
}

BOOL COXShortcutBar::DeleteGroup(ShortcutGroupHandle group)
{
    if (Notify(SCBN_DELETING_GROUP, group, -1, 0) != 0)
        return FALSE;
    return EraseGroup(group);
}

BOOL COXShortcutBar::EraseGroup(ShortcutGroupHandle group)
{
    SHB_GROUPINFO* record = Group(group);
    if (record == nullptr)
        return FALSE;
    const int order = record->nOrder;
    for (auto& g : m_groups)
        if (g.second != record && g.second->nOrder > order)
            --g.second->nOrder;
    if (CWnd* wnd = GetGroupWindow(group)) {
        if (wnd->GetSafeHwnd() != nullptr) {
            wnd->ShowWindow(SW_HIDE);
            wnd->SendMessage(SCBM_GROUP_DELETED);
        }
    }
    if (m_hEditGroup == group) {
        m_hEditGroup = nullptr;
        if (m_edit.IsOpen())
            m_edit.FinishEdit(FALSE);
    }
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
    std::vector<ShortcutGroupHandle> handles;
    for (auto& g : m_groups)
        handles.push_back(g.first);
    for (ShortcutGroupHandle h : handles)
        if (!DeleteGroup(h))
            all = FALSE;
    return all;
}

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
    if (info->nMask & SCB_GROUP_DESCRIPTOR)
        RecalcLayout();
    if (info->nMask & SCB_GROUP_CHILD) {
        if (info->hwndChild != nullptr) {
            ::SendMessageW(info->hwndChild, SCBM_ATTACH, 0, reinterpret_cast<LPARAM>(group));
        } else if (GetGroupList(group) == nullptr) {
            COXSHBListCtrl* list = NewGroupList();
            m_lists[group] = list;
            if (!CreateGroupList(group)) {
                m_lists.erase(group);
                delete list;
                return FALSE;
            }
        }
    }
    if (CWnd* wnd = GetGroupWindow(group))
        if (wnd->GetSafeHwnd() != nullptr)
            wnd->SendMessage(SCBM_GROUP_CHANGED, info->nMask);
    return TRUE;
}

BOOL COXShortcutBar::SetGroupText(ShortcutGroupHandle group, LPCWSTR text)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_TEXT;
    info.pszText = const_cast<LPWSTR>(text);
    info.nTextLength = text != nullptr ? static_cast<int>(wcslen(text)) : 0;
    return SetGroupInfo(group, &info, FALSE);
}

BOOL COXShortcutBar::SetGroupOrder(ShortcutGroupHandle group, int order)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_ORDER;
    info.nOrder = order;
    return SetGroupInfo(group, &info, FALSE);
}

BOOL COXShortcutBar::SetGroupView(ShortcutGroupHandle group, int view)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_VIEW;
    info.nView = view;
    if (group != nullptr)
        return SetGroupInfo(group, &info, FALSE);
    if (view < 0 || view > 3)
        return FALSE;
    for (auto& g : m_groups)
        if (!SetGroupInfo(g.first, &info, FALSE))
            return FALSE;
    return TRUE;
}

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
            if (a != nullptr && b != nullptr && direction * compare(a, b, user) > 0) {
                SetGroupOrder(a, i + 1);
                swapped = true;
            }
        }
    }
    return TRUE;
}

int CALLBACK COXShortcutBar::CompareGroupText(ShortcutGroupHandle a, ShortcutGroupHandle b, LPARAM bar)
{
    const COXShortcutBar* self = reinterpret_cast<const COXShortcutBar*>(bar);
    return _wcsicmp(self->GetGroupText(a), self->GetGroupText(b));
}

BOOL COXShortcutBar::SortGroupsByText(int direction)
{
    return SortGroups(&COXShortcutBar::CompareGroupText, reinterpret_cast<LPARAM>(this), direction);
}

BOOL COXShortcutBar::CompareGroupInfo(const SHB_GROUPINFO* s, const SHB_GROUPINFO* g) const
{
    if ((s->nMask & ~kFieldMask) || (g->nMask & ~kFieldMask) || (s->nMask & g->nMask) != s->nMask)
        return FALSE;
    const UINT m = s->nMask;
    if (m & SCB_GROUP_TEXT) {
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

ShortcutGroupHandle COXShortcutBar::FindGroup(const SHB_GROUPINFO* search) const
{
    if (search == nullptr)
        return nullptr;
    for (auto& g : m_groups)
        if (CompareGroupInfo(search, g.second))
            return g.first;
    return nullptr;
}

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
    return (g->nMask & SCB_GROUP_EXPANDED_IMAGE) ? g->nImageExpanded : GetGroupImage(group);
}

int COXShortcutBar::GetGroupOrder(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    return g != nullptr && (g->nMask & SCB_GROUP_ORDER) ? g->nOrder : -1;
}

int COXShortcutBar::GetGroupView(ShortcutGroupHandle group) const
{
    SHB_GROUPINFO* g = Group(group);
    if (g == nullptr)
        return -1;
    return (g->nMask & SCB_GROUP_VIEW) ? g->nView : SCB_VIEW_LARGE;
}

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

CWnd* COXShortcutBar::GetGroupWindow(ShortcutGroupHandle group) const
{
    if (HWND child = GetGroupChildWindow(group))
        return CWnd::FromHandle(child);
    return GetGroupList(group);
}

namespace {
const SHB_DESCRIPTOR* DescriptorWith(const SHB_GROUPINFO* g, UINT bit)
{
    if (g == nullptr || !(g->nMask & SCB_GROUP_DESCRIPTOR) || g->pDescriptor == nullptr ||
        !(g->pDescriptor->nMask & bit))
        return nullptr;
    return g->pDescriptor;
}
}  // namespace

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
// Layout and painting

void COXShortcutBar::RecalcLayout()
{
    m_rectChild.SetRectEmpty();
    m_headers.clear();
    if (GetSafeHwnd() == nullptr || m_groups.empty())
        return;
    CRect c;
    GetClientRect(c);
    COXShortcutBarSkin* skin = GetSkin();
    const int flag = skin != nullptr ? skin->m_nLayout : 1;
    int y = c.top;
    int last = c.top;
    for (int order = 0; order < GetGroupCount(); ++order) {
        ShortcutGroupHandle g = FindGroupByOrder(order);
        if (g == nullptr)
            continue;
        CRect header(c.left, y, c.right, y + GetGroupHeaderHeight(g));
        m_headers[g] = header;
        last = header.bottom;
        y = header.bottom + m_nHeaderSpacing;
    }
    if (!((last < c.bottom || flag == 1) && m_hExpandedGroup != nullptr))
        return;
    const CRect e = m_headers[m_hExpandedGroup];
    CRect child;
    if (flag == 1)
        child.SetRect(e.left, e.bottom, e.right, c.bottom - (last - e.bottom));
    else
        child.SetRect(e.left, 25, e.right, c.bottom - last);
    child.left += m_rectChildMargins.left;
    child.top += m_rectChildMargins.top;
    child.right -= m_rectChildMargins.right;
    child.bottom -= m_rectChildMargins.bottom;
    if (child.top >= child.bottom || child.left >= child.right)
        child.SetRectEmpty();
    m_rectChild = child;
    OffsetHeadersBelow(flag == 1 ? e.bottom + m_nHeaderSpacing : 0, c.bottom - last);
}

void COXShortcutBar::OffsetHeadersBelow(int threshold, int offset)
{
    for (auto& h : m_headers)
        if (h.second.top >= threshold)
            h.second.OffsetRect(0, offset);
}

BOOL COXShortcutBar::GetGroupHeaderRect(ShortcutGroupHandle group, LPRECT rect) const
{
    auto it = m_headers.find(group);
    if (it == m_headers.end() || rect == nullptr)
        return FALSE;
    *rect = it->second;
    return TRUE;
}

void COXShortcutBar::RepaintBar()
{
    if (GetSafeHwnd() != nullptr)
        RedrawNow(GetSafeHwnd(), nullptr);
}

void COXShortcutBar::OnPaint()
{
    CPaintDC dc(this);
    const int saved = dc.SaveDC();
    CRect client;
    GetClientRect(client);
    dc.IntersectClipRect(client);
    if (!m_rectChild.IsRectEmpty())
        dc.ExcludeClipRect(m_rectChild);
    DrawBackground(&dc);
    for (int order = 0; order < GetGroupCount(); ++order) {
        ShortcutGroupHandle g = FindGroupByOrder(order);
        CRect r;
        if (!GetGroupHeaderRect(g, &r) || r.IsRectEmpty() || !dc.RectVisible(r))
            continue;
        CDC memory;
        CBitmap bitmap;
        if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, r.Width(), r.Height()))
            break;
        CBitmap* old = memory.SelectObject(&bitmap);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = 0;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(g));
        dis.itemData = reinterpret_cast<ULONG_PTR>(g);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = 0x20;
        dis.hwndItem = GetSafeHwnd();
        dis.hDC = memory.GetSafeHdc();
        dis.rcItem = CRect(0, 0, r.Width(), r.Height());
        DrawGroupHeader(&dis);
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    dc.RestoreDC(saved);
}

void COXShortcutBar::DrawBackground(CDC* dc)
{
    const int saved = dc->SaveDC();
    for (auto& h : m_headers)
        dc->ExcludeClipRect(h.second);
    if (!m_rectChild.IsRectEmpty())
        dc->ExcludeClipRect(m_rectChild);
    COXShortcutBarSkin* skin = GetSkin();
    if (skin != nullptr) {
        skin->DrawTitleBand(this, dc);
        CRect client;
        GetClientRect(client);
        const BOOL own = HasGroupListBkColor(m_hExpandedGroup);
        skin->FillBackground(dc, client, this, own, own ? GetGroupListBkColor(m_hExpandedGroup) : 0);
    }
    dc->RestoreDC(saved);
}

BOOL COXShortcutBar::DrawGroupHeader(LPDRAWITEMSTRUCT dis)
{
    ShortcutGroupHandle g = reinterpret_cast<ShortcutGroupHandle>(dis->itemData);
    if (const LRESULT reply = Notify(SCBN_DRAW_HEADER, g, -1, reinterpret_cast<LPARAM>(dis)))
        return static_cast<BOOL>(reply);
    if (COXShortcutBarSkin* skin = GetSkin())
        skin->DrawGroupHeader(dis, this);
    return TRUE;
}

void COXShortcutBar::ShowGroupWindow(ShortcutGroupHandle group, BOOL repaint)
{
    CWnd* wnd = GetGroupWindow(group);
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr)
        return;
    if (m_rectChild.IsRectEmpty()) {
        wnd->ShowWindow(SW_HIDE);
        return;
    }
    wnd->SetWindowPos(nullptr, m_rectChild.left, m_rectChild.top, m_rectChild.Width(), m_rectChild.Height(),
                      SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (repaint)
        RedrawNow(wnd->GetSafeHwnd(), nullptr);
    wnd->ShowWindow(SW_SHOWNA);
}

void COXShortcutBar::HideGroupWindow(ShortcutGroupHandle group)
{
    if (Group(group) == nullptr)
        return;
    if (CWnd* wnd = GetGroupWindow(group))
        if (wnd->GetSafeHwnd() != nullptr)
            wnd->ShowWindow(SW_HIDE);
}

ShortcutGroupHandle COXShortcutBar::ExpandGroup(ShortcutGroupHandle group)
{
    StopHoverTimer();
    if (group == m_hExpandedGroup)
        return group;
    if (Notify(SCBN_GROUP_EXPANDING, group, -1, 0) != 0)
        return m_hExpandedGroup;
    ShortcutGroupHandle old = m_hExpandedGroup;
    m_hExpandedGroup = group;
    COXShortcutBarSkin* skin = GetSkin();
    if (skin != nullptr && skin->m_nLayout == 1 && (m_dwBarStyle & SCBS_ANIMATE_EXPAND) && old != nullptr &&
        group != nullptr && !m_rectChild.IsRectEmpty() && GetSafeHwnd() != nullptr) {
        const int a = GetGroupOrder(group);
        const int b = GetGroupOrder(old);
        if (b != -1) {
            const bool up = b < a;
            CWnd* w = GetGroupWindow(old);
            CRect r = GetChildRect();
            const OXExpandPlan plan = OXShortcutBarExpandPlan(r.Height());
            m_animationSteps.clear();
            for (int s : plan.steps) {
                CRect u(0xFFFF, 0xFFFF, 0, 0);
                for (int k = std::min(a, b) + 1; k <= std::max(a, b); ++k) {
                    auto it = m_headers.find(FindGroupByOrder(k));
                    if (it == m_headers.end())
                        continue;
                    u.UnionRect(u, it->second);
                    it->second.OffsetRect(0, up ? -s : s);
                    u.UnionRect(u, it->second);
                }
                if (up)
                    r.bottom -= s;
                else
                    r.top += s;
                m_rectChild = r;
                if (w != nullptr && w->GetSafeHwnd() != nullptr)
                    w->SetWindowPos(nullptr, r.left, r.top, r.Width(), std::max(0, r.Height()),
                                    SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
                RedrawNow(GetSafeHwnd(), u);
                m_animationSteps.push_back(s);
                ::Sleep(static_cast<DWORD>(plan.delay));
            }
        }
    }
    RecalcLayout();
    HideGroupWindow(old);
    RepaintBar();
    ShowGroupWindow(group, TRUE);
    Notify(SCBN_GROUP_EXPANDED, group, -1, 0);
    return old;
}

ShortcutGroupHandle COXShortcutBar::HitTest(int x, int y, int* code) const
{
    const CPoint p(x, y);
    int hit = SCB_HIT_NOWHERE;
    ShortcutGroupHandle result = nullptr;
    if (!m_rectChild.IsRectEmpty() && m_rectChild.PtInRect(p)) {
        hit = SCB_HIT_CHILD;
        result = m_hExpandedGroup;
    } else {
        for (auto& h : m_headers) {
            if (h.second.PtInRect(p)) {
                hit = SCB_HIT_HEADER;
                result = h.first;
                break;
            }
        }
    }
    if (code != nullptr)
        *code = hit;
    return result;
}

void COXShortcutBar::RedrawGroupHeader(ShortcutGroupHandle group)
{
    CRect r;
    if (group != nullptr && GetGroupHeaderRect(group, &r))
        RedrawNow(GetSafeHwnd(), r);
}

ShortcutGroupHandle COXShortcutBar::SetHotGroup(ShortcutGroupHandle group)
{
    ShortcutGroupHandle old = m_hHotGroup;
    if (group != old) {
        m_hHotGroup = group;
        if (m_dwBarStyle & SCBS_HOT_HEADERS) {
            RedrawGroupHeader(old);
            RedrawGroupHeader(group);
        }
    }
    return old;
}

ShortcutGroupHandle COXShortcutBar::SetDraggedGroup(ShortcutGroupHandle group)
{
    ShortcutGroupHandle old = m_hDragGroup;
    m_hDragGroup = group;
    Notify(SCBN_HEADER_DRAG, group, -1, reinterpret_cast<LPARAM>(&m_ptDragOffset));
    return old;
}

ShortcutGroupHandle COXShortcutBar::SetDropGroup(ShortcutGroupHandle group)
{
    ShortcutGroupHandle old = m_hDropGroup;
    m_hDropGroup = group;
    return old;
}

void COXShortcutBar::StopHoverTimer()
{
    if (m_nHoverTimer != 0 && GetSafeHwnd() != nullptr)
        KillTimer(TimerHover);
    m_nHoverTimer = 0;
    m_hHoverGroup = nullptr;
}

CImageList* COXShortcutBar::CreateHeaderDragImage(ShortcutGroupHandle group)
{
    CRect r;
    if (!GetGroupHeaderRect(group, &r))
        return nullptr;
    m_bCreatingDragImage = TRUE;
    CImageList* list = new CImageList;
    list->Create(r.Width(), r.Height(), 0, 0, 1);
    CClientDC client(this);
    CDC memory;
    CBitmap bitmap;
    if (memory.CreateCompatibleDC(&client) && bitmap.CreateCompatibleBitmap(&client, r.Width(), r.Height())) {
        CBitmap* old = memory.SelectObject(&bitmap);
        DRAWITEMSTRUCT dis{};
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(group));
        dis.itemData = reinterpret_cast<ULONG_PTR>(group);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = 0x20;
        dis.hwndItem = GetSafeHwnd();
        dis.hDC = memory.GetSafeHdc();
        dis.rcItem = CRect(0, 0, r.Width(), r.Height());
        DrawGroupHeader(&dis);
        memory.SelectObject(old);
        list->Add(&bitmap, static_cast<CBitmap*>(nullptr));
    }
    m_bCreatingDragImage = FALSE;
    return list;
}

// ---------------------------------------------------------------------------
// Mouse

void COXShortcutBar::OnLButtonDown(CPoint point)
{
    StopHoverTimer();
    int code = 0;
    ShortcutGroupHandle h = HitTest(point.x, point.y, &code);
    if (code == SCB_HIT_HEADER && h != nullptr) {
        m_hPressedGroup = h;
        if (m_dwBarStyle & SCBS_HOT_HEADERS)
            RedrawGroupHeader(h);
        else
            ExpandGroup(h);
        if (!(m_dwBarStyle & SCBS_NO_HEADER_DRAG)) {
            int again = 0;
            if (HitTest(point.x, point.y, &again) == h && again == SCB_HIT_HEADER) {
                if (m_nPressTimer != 0)
                    KillTimer(TimerPress);
                m_nPressTimer = SetTimer(TimerPress, 100);
                m_hDragCandidate = h;
                CRect r;
                GetGroupHeaderRect(h, &r);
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
        if (target == nullptr) {
            CRect d;
            if (image) {
                IMAGEINFO info{};
                m_pHeaderDragImage->GetImageInfo(0, &info);
                d = info.rcImage;
                d.OffsetRect(point - m_ptDragOffset - d.TopLeft());
            } else {
                GetGroupHeaderRect(m_hDragGroup, &d);
            }
            CRect client;
            GetClientRect(client);
            CRect meet;
            CRect inChild;
            inChild.IntersectRect(d, m_rectChild);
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
            delete m_pHeaderDragImage;
            m_pHeaderDragImage = CreateHeaderDragImage(h);
            if (m_pHeaderDragImage != nullptr) {
                CPoint screen = point;
                ClientToScreen(&screen);
                m_pHeaderDragImage->BeginDrag(0, m_ptDragOffset);
                CImageList::DragEnter(nullptr, screen);
                CImageList::DragShowNolock(FALSE);
            }
        }
        SetCapture();
        SetDraggedGroup(h);
        RedrawGroupHeader(h);
        if ((m_dwBarStyle & SCBS_HEADER_DRAG_IMAGE) && m_pHeaderDragImage != nullptr)
            CImageList::DragShowNolock(TRUE);
        return;
    }
    if (m_nPressTimer == 0 && !leftDown && code == SCB_HIT_HEADER && h != m_hExpandedGroup &&
        (m_dwBarStyle & SCBS_EXPAND_ON_HOVER) && !IsEditingHeader()) {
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
        ShortcutGroupHandle dragged = m_hDragGroup;
        SetDraggedGroup(nullptr);
        m_hDragCandidate = nullptr;
        ShortcutGroupHandle drop = SetDropGroup(nullptr);
        if (drop != nullptr) {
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
        KillTimer(TimerPress);
        m_nPressTimer = 0;
        break;
    case TimerHover: {
        ShortcutGroupHandle armed = m_hHoverGroup;
        StopHoverTimer();
        if (armed != nullptr && code == SCB_HIT_HEADER && under == armed)
            ExpandGroup(armed);
        break;
    }
    case TimerHot: SetHotGroup(code == SCB_HIT_HEADER ? under : nullptr); break;
    default: Default(); break;
    }
}

LRESULT COXShortcutBar::OnDragOverBar(OleDropTargetInfo* info)
{
    if (m_dwBarStyle & SCBS_NO_DROP)
        return 0;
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
    StopHoverTimer();
    return 1;
}

COleDropTarget* COXShortcutBar::GetDropTarget()
{
    SCBNotifyInfo info{};
    info.hdr.code = SCBN_GET_DROP_TARGET;
    info.nItem = -1;
    Notify(&info);
    if (info.lParam != 0)
        return reinterpret_cast<COleDropTarget*>(info.lParam);
    return &m_dropTarget;
}

// ---------------------------------------------------------------------------
// Context menu and commands

void COXShortcutBar::BuildContextMenu(CPoint screen, CMenu& menu, SCBMenuInfo& info)
{
    StopHoverTimer();
    menu.CreatePopupMenu();
    CPoint client = screen;
    ScreenToClient(&client);
    int code = 0;
    ShortcutGroupHandle g = HitTest(client.x, client.y, &code);
    m_hMenuGroup = code == SCB_HIT_HEADER ? g : m_hExpandedGroup;
    info = SCBMenuInfo{&menu, this, m_hMenuGroup, screen.x, screen.y};
    const bool edit = (m_dwBarStyle & SCBS_EDIT_GROUPS) != 0;
    if (edit)
        menu.AppendMenu(MF_STRING, ID_SCB_ADD_GROUP, LoadText(IDS_SCB_ADD_GROUP));
    if (m_hMenuGroup != nullptr) {
        if (edit)
            menu.AppendMenu(MF_SEPARATOR);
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
    if (m_hExpandedGroup == nullptr || GetGroupChildWindow(m_hExpandedGroup) != nullptr)
        return;
    COXSHBListCtrl* list = GetGroupList(m_hExpandedGroup);
    if (list == nullptr || list->GetSafeHwnd() == nullptr)
        return;
    int item = list->GetHotItem();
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
    if (GetGroupCount() == 1) {
        ExpandGroup(g);
    } else {
        RecalcLayout();
        ShowGroupWindow(m_hExpandedGroup, FALSE);
        RepaintBar();
    }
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
    if (m_edit.GetSafeHwnd() == nullptr)
        m_edit.Create(WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), this, SCB_EDIT_ID);
    return m_edit.GetSafeHwnd() != nullptr;
}

COXSHBEdit* COXShortcutBar::EditGroupHeader(ShortcutGroupHandle group)
{
    if (!(m_dwBarStyle & SCBS_EDIT_GROUPS) || Group(group) == nullptr)
        return nullptr;
    if (m_hEditGroup != nullptr && m_edit.IsOpen())
        m_edit.FinishEdit(TRUE);
    const CString text = GetGroupText(group);
    if (Notify(SCBN_BEGIN_GROUP_RENAME, group, -1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text))) != 0)
        return nullptr;
    CRect header;
    CRect client;
    GetClientRect(client);
    CRect inside;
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
    ShortcutGroupHandle group = m_hEditGroup;
    m_hEditGroup = nullptr;
    if (group == nullptr || Group(group) == nullptr)
        return 0;
    if (end->bAccept) {
        CString text;
        m_edit.GetWindowText(text);
        if (Notify(SCBN_END_GROUP_RENAME, group, -1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text))) == 0 &&
            SetGroupText(group, text))
            RedrawGroupHeader(group);
    } else {
        const CString old = GetGroupText(group);
        Notify(SCBN_END_GROUP_RENAME, group, -1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(old)));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tooltips and the window procedure

INT_PTR COXShortcutBar::OnToolHitTest(CPoint point, TOOLINFOW* info) const
{
    if (!(m_dwBarStyle & SCBS_TOOLTIPS))
        return -1;
    int code = 0;
    ShortcutGroupHandle g = HitTest(point.x, point.y, &code);
    if (code != SCB_HIT_HEADER || g == nullptr || info == nullptr)
        return -1;
    info->hwnd = GetSafeHwnd();
    info->uId = reinterpret_cast<UINT_PTR>(g);
    GetGroupHeaderRect(g, &info->rect);
    info->lpszText = LPSTR_TEXTCALLBACKW;
    return static_cast<INT_PTR>(reinterpret_cast<UINT_PTR>(g));
}

LRESULT COXShortcutBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SIZE: {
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
    case WM_CONTEXTMENU: OnContextMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_DESTROY: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        for (UINT_PTR* t : {&m_nPressTimer, &m_nHoverTimer, &m_nHotTimer}) {
            if (*t != 0)
                KillTimer(*t);
            *t = 0;
        }
        return r;
    }
    case WM_OLEDROP_DRAGOVER: return OnDragOverBar(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DRAGLEAVE: return OnDragLeaveBar(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr != nullptr && hdr->code == SCBN_EDIT_END && hdr->hwndFrom == m_edit.GetSafeHwnd())
            return OnEditEnd(reinterpret_cast<SCBEditEnd*>(hdr));
        if (SCBIsOwnTipRequest(hdr)) {
            if (hdr->idFrom == 0)
                return 0;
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
