// CMenu: the permanent HMENU map, the menu calls and tracking.
#include "framework/wnd.h"

#include "framework/handle_map.h"

namespace {

// Wraps Win32 menus in CMenu objects and finds the object for a raw handle. Creating, loading and
// attaching enter a menu in one map shared by all threads; Detach takes it out, and destroying
// goes through Detach. A handle without an object gets a temporary wrapper, which does not own the
// menu. On an object without a menu the calls return a failure value such as FALSE, -1, 0 or null
// and do not reach Windows. The searches at the end find which menu holds a command.
SharedHandleMap<HMENU, CMenu>& MenuMap()
{
    // Built on first use and not freed, so a static CMenu destroyed at exit can still take itself
    // out.
    static auto* map = new SharedHandleMap<HMENU, CMenu>();
    return *map;
}

}  // namespace

// ---------------------------------------------------------------------------
// CMenu

IMPLEMENT_DYNCREATE(CMenu, CObject)

void FwReleaseTemporaryMenu(CObject* object)
{
    CMenu* menu = static_cast<CMenu*>(object);
    // The menu belongs to someone else, so the handle is dropped before the destructor could act
    // on it.
    menu->m_hMenu = nullptr;
    delete menu;
}

CMenu::~CMenu()
{
    // Destroys just a menu this object owns. A temporary wrapper or an empty object leaves Windows
    // alone.
    if (m_hMenu != nullptr && !m_bTemporary)
        DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const
{
    const CMenu* self = this;
    // The compiler may assume that `this` is not null and drop the test below. The empty asm
    // statement makes the value unknown to it, so the test stays in the program.
    __asm__("" : "+r"(self));
    return self != nullptr ? self->m_hMenu : nullptr;
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu)
{
    return hMenu != nullptr ? MenuMap().Find(hMenu) : nullptr;
}

// Looks for the permanent object first, then a temporary wrapper already registered, and makes a
// new one last. A wrapper is registered together with the function that deletes it, so the caller
// does not own the result and should not keep it.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    if (hMenu == nullptr)
        return nullptr;
    if (CMenu* permanent = FromHandlePermanent(hMenu))
        return permanent;
    if (CObject* temp = FwLookupTemporary(FwTempMenu, hMenu))
        return static_cast<CMenu*>(temp);
    CMenu* wrapper = new CMenu();
    wrapper->m_hMenu = hMenu;
    wrapper->m_bTemporary = TRUE;
    FwAddTemporary(FwTempMenu, hMenu, wrapper, &FwReleaseTemporaryMenu);
    return wrapper;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (hMenu == nullptr || m_hMenu != nullptr)
        return FALSE;
    // Insert refuses a handle that already has an object. m_hMenu is set only afterwards, so a
    // failed Attach leaves this object as it was.
    if (!MenuMap().Insert(hMenu, this))
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    const HMENU hMenu = m_hMenu;
    // Temporary wrappers are not in the shared map, so there is nothing to remove for them.
    if (hMenu != nullptr && !m_bTemporary)
        MenuMap().Remove(hMenu, this);
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::CreateMenu()
{
    const HMENU hMenu = ::CreateMenu();
    // Attach fails for a null handle and also when this object already holds a menu. In the second
    // case the new menu has no owner and is destroyed below; CreatePopupMenu and LoadMenu do the
    // same.
    if (Attach(hMenu))
        return TRUE;
    if (hMenu != nullptr)
        ::DestroyMenu(hMenu);
    return FALSE;
}

BOOL CMenu::CreatePopupMenu()
{
    const HMENU hMenu = ::CreatePopupMenu();
    if (Attach(hMenu))
        return TRUE;
    if (hMenu != nullptr)
        ::DestroyMenu(hMenu);
    return FALSE;
}

BOOL CMenu::LoadMenu(UINT id)
{
    return LoadMenu(MAKEINTRESOURCEW(id));
}

BOOL CMenu::LoadMenu(LPCWSTR name)
{
    const HMENU hMenu = ::LoadMenuW(FwGetResourceHandle(), name);
    if (Attach(hMenu))
        return TRUE;
    if (hMenu != nullptr)
        ::DestroyMenu(hMenu);
    return FALSE;
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == nullptr)
        return FALSE;
    // Read before Detach. The handle leaves the map before the menu is destroyed, so a new menu
    // that gets the same handle value cannot meet this object there. A temporary wrapper only lets
    // go and returns FALSE.
    const bool temporary = m_bTemporary;
    const HMENU hMenu = Detach();
    return temporary ? FALSE : ::DestroyMenu(hMenu);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR item)
{
    return m_hMenu != nullptr && ::AppendMenuW(m_hMenu, flags, idOrPopup, item);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR item)
{
    return m_hMenu != nullptr && ::InsertMenuW(m_hMenu, position, flags, idOrPopup, item);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR item)
{
    return m_hMenu != nullptr && ::ModifyMenuW(m_hMenu, position, flags, idOrPopup, item);
}

// Also destroys the sub-menu of a popup item; RemoveMenu takes the item out and leaves its
// sub-menu alive.
BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    return m_hMenu != nullptr && ::DeleteMenu(m_hMenu, position, flags);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    return m_hMenu != nullptr && ::RemoveMenu(m_hMenu, position, flags);
}
int CMenu::GetMenuItemCount() const
{
    return m_hMenu != nullptr ? ::GetMenuItemCount(m_hMenu) : -1;
}

UINT CMenu::GetMenuItemID(int position) const
{
    // Windows also answers -1 for an item that opens a sub-menu, so -1 does not prove that the
    // menu is missing.
    return m_hMenu != nullptr ? ::GetMenuItemID(m_hMenu, position) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuState(UINT id, UINT flags) const
{
    return m_hMenu != nullptr ? ::GetMenuState(m_hMenu, id, flags) : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT id, LPWSTR buffer, int capacity, UINT flags) const
{
    if (m_hMenu == nullptr) {
        // The buffer is emptied so that a caller that ignores the result reads no stale text.
        if (buffer != nullptr && capacity > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return ::GetMenuStringW(m_hMenu, id, buffer, capacity, flags);
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    text.Empty();
    if (m_hMenu == nullptr)
        return 0;
    // The first call, without a buffer, just measures. For "Open" it gives 4, and the second call
    // gets a capacity of 5 to fit the terminator.
    const int length = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    if (length <= 0)
        return 0;
    ::GetMenuStringW(m_hMenu, id, text.GetBuffer(length), length + 1, flags);
    text.ReleaseBuffer();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) const
{
    // A plain command has no sub-menu, and FromHandle turns that null into null. Otherwise the
    // result may be a temporary wrapper.
    return m_hMenu != nullptr ? FromHandle(::GetSubMenu(m_hMenu, position)) : nullptr;
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable)
{
    return m_hMenu != nullptr ? static_cast<UINT>(::EnableMenuItem(m_hMenu, id, enable)) : static_cast<UINT>(-1);
}

UINT CMenu::CheckMenuItem(UINT id, UINT check)
{
    return m_hMenu != nullptr ? ::CheckMenuItem(m_hMenu, id, check) : static_cast<UINT>(-1);
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags)
{
    return m_hMenu != nullptr && ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
    return m_hMenu != nullptr && ::SetMenuDefaultItem(m_hMenu, item, byPosition);
}

UINT CMenu::GetDefaultItem(UINT flags, BOOL byPosition)
{
    // Win32 takes the by-position flag before the others, the reverse of this method's order.
    return m_hMenu != nullptr ? ::GetMenuDefaultItem(m_hMenu, byPosition, flags) : static_cast<UINT>(-1);
}

BOOL CMenu::GetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition)
{
    return m_hMenu != nullptr && ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::SetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition)
{
    return m_hMenu != nullptr && ::SetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect)
{
    if (m_hMenu == nullptr)
        return FALSE;
    FwThreadState& ts = FwGetThreadState();
    // The previous value is put back afterwards, so a popup opened while another is tracked gives
    // way to the outer one again.
    const HMENU saved = ts.trackingMenu;
    ts.trackingMenu = m_hMenu;
    // With TPM_RETURNCMD in the flags this is the chosen command's id, not just success or
    // failure.
    const BOOL result = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, FwHwndOf(wnd), rect);
    FwGetThreadState().trackingMenu = saved;
    return result;
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

HMENU PASCAL CMenu::FwGetTrackingMenu()
{
    return FwGetThreadState().trackingMenu;
}

namespace {
// Whether `menu` itself (not a sub-menu) holds command `id`; a popup item is
// known by its sub-menu's handle.
bool HoldsItem(HMENU menu, UINT id)
{
    // An invalid menu counts -1, so the loop does not run and the answer is false.
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const HMENU sub = ::GetSubMenu(menu, i);
        // The id is only 32 bits wide, so the sub-menu's handle is cut to the same width before
        // comparing.
        if (sub != nullptr ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)) == id : ::GetMenuItemID(menu, i) == id)
            return true;
    }
    return false;
}

bool TreeHoldsItem(HMENU menu, UINT id, int depth)
{
    // A plain command gives a null sub-menu, which ends that branch. The depth limit ends the
    // recursion if menus contain each other.
    if (menu == nullptr || depth > 16)
        return false;
    if (HoldsItem(menu, id))
        return true;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (TreeHoldsItem(::GetSubMenu(menu, i), id, depth + 1))
            return true;
    return false;
}

CMenu* SearchFrom(HMENU menu, UINT id, int depth)
{
    if (menu == nullptr || depth > 16)
        return nullptr;
    // Holding the item is not enough: the menu must have a permanent object. If it has none, the
    // search goes on into its sub-menus.
    if (HoldsItem(menu, id)) {
        if (CMenu* found = CMenu::FromHandlePermanent(menu))
            return found;
    }
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (CMenu* found = SearchFrom(::GetSubMenu(menu, i), id, depth + 1))
            return found;
    return nullptr;
}
}  // namespace

BOOL PASCAL CMenu::FwMenuTreeHoldsItem(HMENU start, UINT id)
{
    return TreeHoldsItem(start, id, 0);
}

CMenu* PASCAL CMenu::FwFindMenuOfItem(HMENU start, UINT id)
{
    if (start != nullptr)
        return SearchFrom(start, id, 0);
    // Without a start every permanent menu is tried, each for its own items only. Handles returns
    // a copy, so the map is not locked during the loop; IsMenu and the second lookup pass over
    // menus that have gone since.
    for (HMENU menu : MenuMap().Handles())
        if (::IsMenu(menu) && HoldsItem(menu, id))
            if (CMenu* found = FromHandlePermanent(menu))
                return found;
    return nullptr;
}
