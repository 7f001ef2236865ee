/*
 * Builds owner-drawn menus whose items carry BCMenuData records, held in m_items in menu order. A
 * menu template is checked and flattened first, then built level by level through AppendItem, with
 * one BCMenu object per popup. When the menu has been changed by other means, SynchronizeItems or
 * UpdatePopupItems pairs records and positions again. Item images go from toolbar bitmaps into one
 * static image list and are found there by command id. The draw mode and theme decide whether
 * faded and shadow copies are stored too. DestroyMenu frees popups, records and check images
 * before the handle.
 */
#include "widgets/BCMenu.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <vector>

IMPLEMENT_DYNAMIC(BCMenu, CMenu)

int BCMenu::g_shellType = BCMenu::GetShellType();
// EffectiveDrawMode picks the classic or the XP value. Mode 1 together with s_xpImageEffects turns
// on the faded and shadow images and the wider pad.
int BCMenu::s_classicDrawMode = 0;
int BCMenu::s_xpDrawMode = 1;
BOOL BCMenu::s_classicSelectDisabled = TRUE;
BOOL BCMenu::s_xpSelectDisabled = FALSE;
BOOL BCMenu::s_xpImageEffects = TRUE;
CImageList BCMenu::s_sharedImages;
// Runs parallel to s_sharedImages: entry i is the command id of image i. An id stored with effects
// takes three entries in a row: normal, faded, shadow.
CArray<UINT_PTR, UINT_PTR> BCMenu::s_sharedImageIds;
// Popup handles added by AppendItem and taken out by ForgetMenu; IsOwnMenu searches them.
CArray<HMENU, HMENU> BCMenu::s_allMenus;
// -1 means the registry has not been read yet; afterwards 0 or 1.
int BCMenu::s_classicTheme = -1;

// ---------------------------------------------------------------------------
// Records

BCMenuData::~BCMenuData()
{
    delete[] m_text;
    delete m_imageList;
}

// Keeps a private copy of the text, or none for NULL. The old copy is freed first, so the argument
// must not point into this record's own text.
void BCMenuData::SetText(LPCWSTR text)
{
    delete[] m_text;
    m_text = nullptr;
    if (text) {
        const size_t n = wcslen(text);
        m_text = new wchar_t[n + 1];
        wmemcpy(m_text, text, n + 1);
    }
}

// ---------------------------------------------------------------------------
// The look

COLORREF BCMenu::LightenColor(COLORREF colour, double factor)
{
    // Each channel moves towards 255 by the given share and is truncated: 100 with factor 0.3
    // becomes 155 * 0.3 + 100 = 146. Factor 1 gives white, and a factor outside (0, 1] leaves the
    // colour alone.
    if (factor <= 0.0 || factor > 1.0)
        return colour;
    auto up = [factor](int v) { return static_cast<int>((255 - v) * factor + v); };
    return RGB(up(GetRValue(colour)), up(GetGValue(colour)), up(GetBValue(colour)));
}

int BCMenu::ShellTypeOf(DWORD version, const OSVERSIONINFOW* info)
{
    // The top bit of the GetVersion value is clear on NT systems. There 5.1 gives 7, the value
    // IsThemedXP tests for, and NT versions without a case of their own give 1, as does missing
    // info.
    if (!(version & 0x80000000)) {
        if (!info)
            return 1;
        if (info->dwMajorVersion == 4)
            return 5;
        if (info->dwMajorVersion == 5 && info->dwMinorVersion == 0)
            return 6;
        if (info->dwMajorVersion == 5 && info->dwMinorVersion == 1)
            return 7;
        return 1;
    }
    // The lowest byte of the version is its major number.
    if (LOBYTE(LOWORD(version)) < 4)
        return 0;
    if (!info)
        return 2;
    if (info->dwMajorVersion == 4 && info->dwMinorVersion == 10)
        return 3;
    if (info->dwMajorVersion == 4 && info->dwMinorVersion == 90)
        return 4;
    return 2;
}

LPCSTR BCMenu::ShellTypeName(int type)
{
    // Indexed by the numbers ShellTypeOf returns, so the order here must follow them.
    static const char* const names[] = {"Win32s", "WinNT3", "Win95", "Win98", "WinME", "WinNT4", "Win2000", "WinXP"};
    return (type >= 0 && type < 8) ? names[type] : "";
}

int BCMenu::GetShellType()
{
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    const DWORD version = GetVersion();
    OSVERSIONINFOW info = {};
    // GetVersionExW fails unless the structure's size is filled in beforehand.
    info.dwOSVersionInfoSize = sizeof(info);
    const BOOL haveInfo = GetVersionExW(&info);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return ShellTypeOf(version, haveInfo ? &info : nullptr);
}

BOOL BCMenu::IsClassicThemeName(LPCWSTR themeFile)
{
    static const wchar_t suffix[] = L"Windows Classic.theme";
    const size_t n = themeFile ? wcslen(themeFile) : 0, m = wcslen(suffix);
    // Compares the end of the path without regard to case, so the folder in front does not matter.
    // The length test comes first because themeFile + n - m would otherwise point before the
    // string; a NULL name counts as length 0.
    return n >= m && CompareStringOrdinal(themeFile + n - m, static_cast<int>(m), suffix, static_cast<int>(m), TRUE) ==
                         CSTR_EQUAL;
}

BOOL BCMenu::IsClassicTheme()
{
    // The registry is read while the cached value is negative, and the answer is then kept. A
    // missing key, a failed read or a value that is not a string counts as not classic.
    if (s_classicTheme < 0) {
        wchar_t value[260] = {};
        // One character is held back from the query. Registry strings may lack their terminator,
        // and the zeroed last element then supplies it.
        DWORD size = sizeof(value) - sizeof(wchar_t);
        HKEY key = nullptr;
        BOOL classic = FALSE;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Plus!\\Themes\\Current", 0, KEY_QUERY_VALUE,
                          &key) == ERROR_SUCCESS) {
            DWORD type = 0;
            if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                    ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ))
                classic = IsClassicThemeName(value);
            RegCloseKey(key);
        }
        s_classicTheme = classic ? 1 : 0;
    }
    return s_classicTheme == 1;
}

BOOL BCMenu::IsThemedXP()
{
    return g_shellType == 7 && !IsClassicTheme();
}

int BCMenu::EffectiveDrawMode()
{
    return IsThemedXP() ? s_xpDrawMode : s_classicDrawMode;
}

BOOL BCMenu::EffectiveSelectDisabled()
{
    return IsThemedXP() ? s_xpSelectDisabled : s_classicSelectDisabled;
}

int BCMenu::Pad() const
{
    // The wider value applies under the same condition that makes AddToSharedImage store faded and
    // shadow copies.
    return (EffectiveDrawMode() == 1 && s_xpImageEffects) ? 7 : 4;
}

// ---------------------------------------------------------------------------
// Lifetime

BCMenu::~BCMenu()
{
    DestroyMenu();
}

void BCMenu::ForgetMenu(HMENU menu)
{
    // Runs backwards so that removing an entry does not shift one still to be checked; duplicates
    // of the handle go too.
    for (INT_PTR i = s_allMenus.GetSize() - 1; i >= 0; --i)
        if (s_allMenus[i] == menu)
            s_allMenus.RemoveAt(i);
}

BOOL BCMenu::DestroyMenu()
{
    // The handles leave s_allMenus before anything is destroyed, so IsOwnMenu cannot report a dead
    // menu. The lists are emptied below, which lets the destructor run this again after an
    // explicit call without freeing anything twice.
    ForgetMenu(m_hMenu);
    for (INT_PTR i = 0; i < m_subMenus.GetSize(); ++i) {
        const HMENU sub = m_subMenus[i];
        ForgetMenu(sub);
        // Finds an object that already exists for the handle and does not make a temporary one. A
        // popup without a BCMenu object stays attached and goes with the parent's handle.
        CMenu* object = CMenu::FromHandlePermanent(sub);
        if (object && object->IsKindOf(RUNTIME_CLASS(BCMenu))) {
            // Take the popup out first, so that destroying this menu does not
            // reach a handle its own object has already destroyed.
            if (m_hMenu)
                for (int pos = ::GetMenuItemCount(m_hMenu) - 1; pos >= 0; --pos)
                    if (::GetSubMenu(m_hMenu, pos) == sub)
                        ::RemoveMenu(m_hMenu, pos, MF_BYPOSITION);
            // The popup's destructor calls DestroyMenu for its own level, so the whole tree below
            // is freed.
            delete object;
        }
    }
    m_subMenus.RemoveAll();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    // Popups built by LoadMenuTemplate hold the same pointer with the shared flag set, so the menu
    // that owns the images is the one that deletes them, after its popups are gone.
    if (!m_checkImagesShared)
        delete m_checkImages;
    m_checkImages = nullptr;
    m_loadedFromResource = FALSE;
    return CMenu::DestroyMenu();
}

BOOL BCMenu::IsOwnMenu(HMENU menu)
{
    if (!menu)
        return FALSE;
    for (INT_PTR i = 0; i < s_allMenus.GetSize(); ++i)
        if (s_allMenus[i] == menu)
            return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Loading

BOOL BCMenu::LoadMenu(UINT id)
{
    return LoadMenu(MAKEINTRESOURCEW(id));
}

BOOL BCMenu::LoadMenu(LPCWSTR name)
{
    HMODULE module = FwGetResourceHandle();
    HRSRC found = module ? FindResourceW(module, name, reinterpret_cast<LPCWSTR>(RT_MENU)) : nullptr;
    // A menu not found in the framework's resource module is looked for in the program file. The
    // module variable must change along with the search, since LoadResource and SizeofResource
    // need the module that holds the resource.
    if (!found) {
        module = GetModuleHandleW(nullptr);
        found = FindResourceW(module, name, reinterpret_cast<LPCWSTR>(RT_MENU));
    }
    if (!found)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return FALSE;
    return LoadMenuTemplate(data, SizeofResource(module, found));
}

namespace {

// One entry of the flattened template. The text points into the template data, which must outlive
// the entry; a popup has no id in the data and keeps 0.
struct TemplateItem {
    WORD flags;
    WORD id;
    const wchar_t* text;
};

// Reads the items of a standard menu template, checking every length and the
// nesting against the data. An empty vector means the template is not valid.
std::vector<TemplateItem> ReadMenuTemplate(const void* data, size_t size)
{
    std::vector<TemplateItem> items;
    const BYTE* base = static_cast<const BYTE*>(data);
    // The header is two words, the version and the count of extra header bytes, so fewer than 4
    // bytes cannot hold it.
    if (!base || size < 4)
        return items;
    const WORD version = *reinterpret_cast<const WORD*>(base);
    const WORD headerSize = *reinterpret_cast<const WORD*>(base + 2);
    if (version != 0)
        return items;
    // Items begin after the extra header bytes: with a header size of 0 the first one is at offset
    // 4.
    size_t pos = 4 + static_cast<size_t>(headerSize);
    int depth = 1;
    // Holds as many entries as depth. The top level has no popup item of its own, hence the false.
    std::vector<bool> endAfter{false};  // per open level: its popup item carried MF_END
    auto word = [&](WORD& out) {
        // Each read of an item goes through this check, so truncated data ends in a failed read
        // and an empty result.
        if (pos + 2 > size)
            return false;
        out = *reinterpret_cast<const WORD*>(base + pos);
        pos += 2;
        return true;
    };
    while (depth > 0) {
        TemplateItem item{0, 0, nullptr};
        if (!word(item.flags))
            return {};
        // A popup item has no id word; its text follows the flags directly.
        if (!(item.flags & MF_POPUP) && !word(item.id))
            return {};
        // An odd header size would put the text at an odd address, where it could not be read as
        // wide characters.
        if (pos % 2)
            return {};
        item.text = reinterpret_cast<const wchar_t*>(base + pos);
        // The text ends with a NUL inside the data.
        for (;;) {
            WORD ch;
            if (!word(ch))
                return {};
            if (ch == 0)
                break;
        }
        items.push_back(item);
        const bool end = (item.flags & MF_END) != 0;
        if (item.flags & MF_POPUP) {
            // The items that follow belong to this popup until one of them carries MF_END.
            ++depth;
            endAfter.push_back(end);
        } else if (end) {
            // Closing a level may close its parents too.
            for (;;) {
                // Example: the last top-level popup has MF_END and its last item has it as well,
                // so endAfter is {false, true}. Popping true brings depth from 2 to 1 and goes on;
                // popping false brings it to 0, and the template is complete.
                const bool parentEnds = endAfter.back();
                endAfter.pop_back();
                --depth;
                if (!parentEnds || depth == 0)
                    break;
            }
        }
    }
    return items;
}

}  // namespace

BOOL BCMenu::LoadMenuTemplate(const void* data, size_t size)
{
    const std::vector<TemplateItem> items = ReadMenuTemplate(data, size);
    // The template has been read in full before the old menu is destroyed, so an invalid one
    // leaves the present menu untouched.
    if (items.empty())
        return FALSE;
    DestroyMenu();
    if (!CMenu::CreateMenu())
        return FALSE;

    // The back of levels is the menu being filled. endAfter moves with it and has the same meaning
    // as in ReadMenuTemplate.
    std::vector<BCMenu*> levels{this};
    std::vector<bool> endAfter{false};
    for (const TemplateItem& item : items) {
        BCMenu* top = levels.back();
        const bool end = (item.flags & MF_END) != 0;
        // MF_END marks the template's structure and is not passed on to the menu.
        const UINT flags = item.flags & ~MF_END;
        if (flags & MF_POPUP) {
            BCMenu* sub = new BCMenu;
            if (!sub->CreatePopupMenu()) {
                delete sub;
                return FALSE;
            }
            sub->m_selectedCheck = m_selectedCheck;
            sub->m_unselectedCheck = m_unselectedCheck;
            // The popup borrows this menu's check images; the shared flag keeps its DestroyMenu
            // from deleting them.
            sub->m_checkImages = m_checkImages;
            sub->m_checkImagesShared = TRUE;
            // The popup is attached while still empty and filled afterwards through its object.
            // From here on the parent finds it by handle in m_subMenus and deletes it.
            top->AppendItem(item.text, flags, reinterpret_cast<UINT_PTR>(sub->m_hMenu), -1);
            levels.push_back(sub);
            endAfter.push_back(end);
            continue;
        }
        top->AppendItem(item.text, flags, item.id, -1);
        if (!end)
            continue;
        for (;;) {
            // Padding depends on the widest text in the level, so it waits until the level's last
            // item is in.
            levels.back()->AlignAccelerators();
            const bool parentEnds = endAfter.back();
            levels.pop_back();
            endAfter.pop_back();
            if (!parentEnds || levels.empty())
                break;
        }
    }
    // Set last: AppendItem calls UpdatePopupItems once this is TRUE, and the records need no
    // realigning while the template is being built.
    m_loadedFromResource = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Items

BOOL BCMenu::AppendItem(LPCWSTR text, UINT flags, UINT_PTR id, int imageId)
{
    // An id of 0 makes a separator whatever the other flags say; of those, MF_BYPOSITION alone is
    // kept.
    if (id == 0)
        flags = (flags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW;
    else
        flags |= MF_OWNERDRAW;
    if (flags & MF_POPUP) {
        // The id of a popup item is its menu handle. The static list serves IsOwnMenu, the member
        // list tells DestroyMenu what to free.
        s_allMenus.Add(reinterpret_cast<HMENU>(id));
        m_subMenus.Add(reinterpret_cast<HMENU>(id));
    }
    BCMenuData* data = new BCMenuData;
    // The record belongs to m_items from here on, even if AppendMenuW fails below. The menu item
    // stores its address, so it must stay alive as long as the item does.
    m_items.Add(data);
    data->SetText(text);
    if (imageId < 0) {
        // No image was given, so an image already stored for this command id is used; -1 means
        // there is none.
        data->m_sharedIndex = SharedImageIndex(id);
    } else {
        // Must start at 0: GetToolbarImageIndex writes a value above 0 only, so the first button,
        // or a command the toolbar does not list, leaves it as it is.
        int position = 0;
        GetToolbarImageIndex(static_cast<UINT>(imageId), static_cast<UINT>(id), &position);
        // A temporary list cuts the toolbar bitmap into icon-sized images. One of them is copied
        // to the shared list and the rest go away with this list.
        CImageList work;
        if (work.Create(m_iconX, m_iconY, ILC_COLORDDB | ILC_MASK, 1, 1) &&
            AddBitmapToImageList(&work, static_cast<UINT_PTR>(imageId)))
            data->m_sharedIndex = AddToSharedImage(&work, position, id);
    }
    data->m_flags = flags;
    data->m_id = id;
    const BOOL ok = m_hMenu && ::AppendMenuW(m_hMenu, flags, id, reinterpret_cast<LPCWSTR>(data));
    if (m_loadedFromResource)
        UpdatePopupItems();
    return ok;
}

BOOL BCMenu::GetItemText(UINT idOrPos, CString& text, UINT flags) const
{
    if (!(flags & MF_BYPOSITION)) {
        // A command id is searched for through the popups as well. The menu that holds it then
        // answers by position, from its own records.
        int pos = -1;
        BCMenu* owner = const_cast<BCMenu*>(this)->FindMenuOwner(idOrPos, pos);
        if (!owner)
            return FALSE;
        return owner->GetItemText(static_cast<UINT>(pos), text, MF_BYPOSITION);
    }
    if (static_cast<INT_PTR>(idOrPos) >= m_items.GetSize())
        return FALSE;
    text = m_items[idOrPos]->GetText();
    return TRUE;
}

BCMenu* BCMenu::FindMenuOwner(UINT id, int& pos)
{
    const int count = m_hMenu ? ::GetMenuItemCount(m_hMenu) : 0;
    for (int i = 0; i < count; ++i) {
        const HMENU sub = ::GetSubMenu(m_hMenu, i);
        CMenu* object = sub ? CMenu::FromHandlePermanent(sub) : nullptr;
        if (object && object->IsKindOf(RUNTIME_CLASS(BCMenu))) {
            // Popups are searched depth first, in menu order, so the first item with the id wins.
            // pos is then a position in the returned menu, not in this one.
            if (BCMenu* found = static_cast<BCMenu*>(object)->FindMenuOwner(id, pos))
                return found;
        } else if (::GetMenuItemID(m_hMenu, i) == id) {
            pos = i;
            return this;
        }
    }
    pos = -1;
    return nullptr;
}

LRESULT BCMenu::MatchMenuChar(UINT ch, UINT flags, CMenu* menu)
{
    if (!menu || !menu->IsKindOf(RUNTIME_CLASS(BCMenu)) || !(flags & MF_POPUP))
        return 0;
    BCMenu* bc = static_cast<BCMenu*>(menu);
    // Looks for the typed letter as a mnemonic: 'F' gives "&f", which is found in "&file" once
    // both are in lower case.
    CString key(L'&');
    key += static_cast<wchar_t>(ch);
    key.MakeLower();
    // A differing count shows that the menu was changed without its records. The loop below uses
    // record indexes as menu positions, so they must agree first.
    if (bc->GetMenuItemCount() != bc->m_items.GetSize())
        bc->SynchronizeItems();
    for (INT_PTR pos = 0; pos < bc->m_items.GetSize(); ++pos) {
        CString text;
        bc->GetItemText(static_cast<UINT>(pos), text, MF_BYPOSITION);
        text.MakeLower();
        // The first match wins. The low word of the result is the position and the high word tells
        // Windows to execute it: position 3 gives 0x00020003.
        if (text.Find(key) >= 0)
            return MAKELRESULT(pos, MNC_EXECUTE);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Keeping the records in step with the menu

void BCMenu::SynchronizeItems()
{
    if (!m_hMenu)
        return;
    // m_used marks records already claimed by a menu position in this pass.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        m_items[i]->m_used = 0;
    // Takes the first unclaimed record with the id. Separators all have id 0, so the first
    // separator gets the first such record, the second the next, and so on.
    auto findUnused = [this](UINT_PTR id) -> BCMenuData* {
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
            if (!m_items[i]->m_used && m_items[i]->m_id == id)
                return m_items[i];
        return nullptr;
    };
    // Filled in menu order; it becomes the new m_items, which makes index and position equal
    // again.
    CTypedPtrArray<CPtrArray, BCMenuData*> collected;
    const int count = ::GetMenuItemCount(m_hMenu);
    for (int pos = 0; pos < count; ++pos) {
        UINT state = ::GetMenuState(m_hMenu, pos, MF_BYPOSITION);
        CString menuText;
        GetMenuString(pos, menuText, MF_BYPOSITION);
        const HMENU sub = ::GetSubMenu(m_hMenu, pos);
        BCMenuData* data = nullptr;
        UINT flags = 0;
        UINT_PTR id = 0;
        bool created = false;
        if (sub) {
            state &= 0xFF;  // the high byte of a popup's state is its item count
            id = reinterpret_cast<UINT_PTR>(sub);
            data = findUnused(id);
            if (data) {
                // An owner-drawn item gives no string, so an empty text leaves the record's own
                // text in place. A non-empty one was set from outside and replaces it.
                if (!menuText.IsEmpty())
                    data->SetText(menuText);
            } else {
                created = true;
                flags = (state & ~MF_POPUP) | MF_POPUP | MF_OWNERDRAW | MF_BYPOSITION;
            }
        } else if (state & MF_SEPARATOR) {
            data = findUnused(0);
            if (data)
                ::ModifyMenuW(m_hMenu, pos, data->m_flags | MF_BYPOSITION, 0, reinterpret_cast<LPCWSTR>(data));
            else {
                created = true;
                flags = state | MF_SEPARATOR | MF_OWNERDRAW | MF_BYPOSITION;
                menuText.Empty();
            }
        } else {
            id = ::GetMenuItemID(m_hMenu, pos);
            data = findUnused(id);
            if (data) {
                // The state is taken from the menu, so checks and greying set there survive the
                // ModifyMenuW call below.
                data->m_flags = state | MF_OWNERDRAW | MF_BYPOSITION;
                if (!menuText.IsEmpty())
                    data->SetText(menuText);
                ::ModifyMenuW(m_hMenu, pos, data->m_flags, id, reinterpret_cast<LPCWSTR>(data));
            } else {
                created = true;
                flags = state | MF_OWNERDRAW | MF_BYPOSITION;
            }
        }
        if (created) {
            // The item came in without a record. It gets one now and becomes owner-drawn, with the
            // record's address as its data.
            data = new BCMenuData;
            data->m_flags = flags;
            data->m_id = id;
            data->SetText(menuText);
            ::ModifyMenuW(m_hMenu, pos, flags, id,
                          (flags & MF_OWNERDRAW) ? reinterpret_cast<LPCWSTR>(data) : static_cast<LPCWSTR>(menuText));
        }
        data->m_used = 1;
        collected.Add(data);
    }
    // What nobody claimed belonged to items that are gone. This waits until every position has
    // been served, since a later position may still claim a record.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (!m_items[i]->m_used)
            delete m_items[i];
    m_items.RemoveAll();
    for (INT_PTR i = 0; i < collected.GetSize(); ++i)
        m_items.Add(collected[i]);
}

HFONT BCMenu::CreateMenuFont()
{
    NONCLIENTMETRICSW metrics = {};
    // The size before the padded-border field: every version accepts it.
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        return nullptr;
    // The caller owns the font and must delete it.
    return CreateFontIndirectW(&metrics.lfMenuFont);
}

namespace {

int TextWidth(HDC dc, const CString& text)
{
    // Measured with whatever font is selected into the DC; a failed call leaves the width at 0.
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    return size.cx;
}

}  // namespace

void BCMenu::AlignAccelerators()
{
    CWnd* main = FwGetMainWnd();
    // Without a main window the handle is NULL and GetDC returns the screen's DC. ReleaseDC needs
    // the same handle again.
    const HWND window = main ? main->m_hWnd : nullptr;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    HFONT font = CreateMenuFont();
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    int widest = 0;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        CString text = m_items[i]->GetText();
        const int tab = text.Find(L'\t');
        CString left = tab >= 0 ? text.Left(tab) : text;
        // The extra blank leaves a gap between the widest label and its accelerator. Labels
        // without a tab count towards the width too.
        left += L' ';
        widest = std::max(widest, TextWidth(dc, left));
    }
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        CString text = m_items[i]->GetText();
        const int tab = text.Find(L'\t');
        if (tab < 0)
            continue;
        // Blanks go in before the tab until the label is at least as wide as the widest. With
        // 4-pixel blanks, a label of 41 and a target of 60, five are added, giving 61.
        CString left = text.Left(tab);
        // A blank always has some width; the limit only guards odd fonts.
        for (int guard = 0; guard < 512 && TextWidth(dc, left) < widest; ++guard)
            left += L' ';
        m_items[i]->SetText(left + text.Mid(tab));
    }
    if (font) {
        // A font must not be deleted while it is selected, so the old one goes back first.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    ReleaseDC(window, dc);
}

void BCMenu::UpdatePopupItems()
{
    if (!m_loadedFromResource || !m_hMenu)
        return;
    const int count = ::GetMenuItemCount(m_hMenu);
    // The offset between menu positions and records, from the first position
    // whose string is some record's text (owner-drawn items have no string,
    // so only non-empty texts can match).
    bool found = false;
    INT_PTR offset = 0;
    for (int pos = 0; pos < count && !found; ++pos) {
        CString menuText;
        GetMenuString(pos, menuText, MF_BYPOSITION);
        if (menuText.IsEmpty())
            continue;
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
            if (menuText == m_items[i]->GetText()) {
                // If the text at position 3 is that of record 2, the offset is 1 and record i is
                // taken to belong to position i + 1.
                offset = pos - i;
                found = true;
                break;
            }
    }
    if (!found)
        return;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        const INT_PTR pos = i + offset;
        if (pos < 0 || pos >= count)
            continue;
        const HMENU sub = ::GetSubMenu(m_hMenu, static_cast<int>(pos));
        if (!sub)
            continue;
        // Every item of this menu stays owner-drawn.
        BCMenuData* data = m_items[i];
        data->m_flags = MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW;
        // Takes over the handle now at that position, so a popup that was swapped for another is
        // recorded under its new handle.
        data->m_id = reinterpret_cast<UINT_PTR>(sub);
        ::ModifyMenuW(m_hMenu, static_cast<UINT>(pos), data->m_flags, reinterpret_cast<UINT_PTR>(sub),
                      reinterpret_cast<LPCWSTR>(data));
    }
}

// ---------------------------------------------------------------------------
// Images

BOOL BCMenu::GetToolbarImageIndex(UINT toolbarId, UINT commandId, int* image)
{
    // The toolbar resource lists the command ids of its buttons (0 for a
    // separator); a button's image is the count of buttons before it.
    HMODULE module = FwGetResourceHandle();
    HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(toolbarId), MAKEINTRESOURCEW(241)) : nullptr;
    if (!found) {
        module = GetModuleHandleW(nullptr);
        found = FindResourceW(module, MAKEINTRESOURCEW(toolbarId), MAKEINTRESOURCEW(241));
    }
    if (!found)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const WORD* data = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    const DWORD size = SizeofResource(module, found);
    // Four header words come first, the last being the item count, then one word per item. Three
    // items therefore need 8 + 2 * 3 = 14 bytes.
    if (!data || size < 8 || data[0] != 1)
        return FALSE;
    const DWORD count = data[3];
    if (8 + 2 * static_cast<size_t>(count) > size)
        return FALSE;
    int imageIndex = 0;
    for (DWORD i = 0; i < count; ++i) {
        const WORD id = data[4 + i];
        // Separators have no image. With the ids 100, 0, 101 the command 101 gets image 1, not 2.
        if (id == 0)
            continue;
        if (id == commandId) {
            // Index 0 is not written, so the caller must set the variable to 0 beforehand.
            if (image && imageIndex > 0)
                *image = imageIndex;
            return TRUE;
        }
        ++imageIndex;
    }
    return FALSE;
}

namespace {

// A 16-colour bitmap resource with its toolbar colours mapped to the system
// colours; NULL for any other bitmap.
HBITMAP LoadSystemColorBitmap(UINT id)
{
    HMODULE module = FwGetResourceHandle();
    HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_BITMAP)) : nullptr;
    if (!found) {
        module = GetModuleHandleW(nullptr);
        found = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    }
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const BITMAPINFOHEADER* header = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    // The whole header must be present before its fields are read.
    if (!header || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    DWORD colours = header->biClrUsed;
    // A zero colour count means the full table for the bit depth, so a 4-bit bitmap counts as 16
    // colours. Deeper formats have no such table, stay at 0 and are turned down below.
    if (colours == 0) {
        switch (header->biBitCount) {
        case 1: colours = 2; break;
        case 4: colours = 16; break;
        case 8: colours = 256; break;
        default: colours = 0; break;
        }
    }
    if (colours != 16)
        return nullptr;
    return FwLoadSysColorBitmap(module, id);
}

}  // namespace

BOOL BCMenu::AddBitmapToImageList(CImageList* list, UINT_PTR id)
{
    if (!list || !list->GetSafeHandle())
        return FALSE;
    // In this mode the id is an icon handle, not a resource id. Index -1 appends a copy, and the
    // caller's icon stays its own.
    if (m_dynamicIcons)
        return ImageList_ReplaceIcon(list->GetSafeHandle(), -1, reinterpret_cast<HICON>(id)) >= 0;
    CBitmap bitmap;
    // Attach hands the mapped bitmap to the CBitmap, which deletes it on return; the image list
    // keeps its own copy.
    if (HBITMAP mapped = LoadSystemColorBitmap(static_cast<UINT>(id)))
        bitmap.Attach(mapped);
    else if (!bitmap.LoadBitmap(static_cast<UINT>(id)))
        return FALSE;
    // Pixels of this colour become transparent in the list.
    const COLORREF mask = m_useBitmapBackground ? m_bitmapBackground : GetSysColor(COLOR_BTNFACE);
    if (list->Add(&bitmap, mask) < 0)
        return FALSE;
    if (EffectiveDrawMode() == 1 && s_xpImageEffects) {
        CClientDC screen(nullptr);
        CBitmap faded, shadow;
        // The copies are made from image 0 and added at the end, so the indexes of the toolbar's
        // images do not change.
        GetBitmapFromImageList(&screen, list, 0, &faded);
        MakeFadedBitmap(&faded);
        GetBitmapFromImageList(&screen, list, 0, &shadow);
        MakeShadowBitmap(&shadow);
        list->Add(&faded, GetSysColor(COLOR_BTNFACE));
        list->Add(&shadow, GetSysColor(COLOR_BTNFACE));
    }
    return TRUE;
}

int BCMenu::SharedImageIndex(UINT_PTR id)
{
    // Returns the first entry with the id, which for an image stored with effects is the normal
    // one.
    for (INT_PTR i = 0; i < s_sharedImageIds.GetSize(); ++i)
        if (s_sharedImageIds[i] == id)
            return static_cast<int>(i);
    return -1;
}

BOOL BCMenu::HasSharedTriple(int index)
{
    // With the ids {5, 5, 5, 9}, index 0 is a triple. Index 1 is not, since 9 differs, and index 2
    // is turned down because its third entry would lie past the end.
    if (index < 0 || index + 2 >= s_sharedImageIds.GetSize())
        return FALSE;
    return s_sharedImageIds[index] == s_sharedImageIds[index + 1] &&
           s_sharedImageIds[index] == s_sharedImageIds[index + 2];
}

int BCMenu::AddToSharedImage(CImageList* list, int index, UINT_PTR id)
{
    if (!list)
        return -1;
    // The shared list is created on first use, with the icon size of the menu that gets here
    // first.
    if (!s_sharedImages.GetSafeHandle() && !s_sharedImages.Create(m_iconX, m_iconY, ILC_COLORDDB | ILC_MASK, 1, 1))
        return -1;
    // Extracting makes a new icon, which must be destroyed below on both paths.
    HICON icon = list->ExtractIcon(index);
    if (!icon)
        return -1;
    const bool effects = EffectiveDrawMode() == 1 && s_xpImageEffects;
    CBitmap faded, shadow;
    if (effects) {
        CClientDC screen(nullptr);
        GetBitmapFromImageList(&screen, list, index, &faded);
        MakeFadedBitmap(&faded);
        GetBitmapFromImageList(&screen, list, index, &shadow);
        MakeShadowBitmap(&shadow);
    }
    int result;
    const int first = SharedImageIndex(id);
    // A known id is replaced in place, so indexes already stored in records stay valid.
    if (first >= 0) {
        s_sharedImages.Replace(first, icon);
        // Without a stored triple the next two entries belong to other ids and must not be
        // overwritten.
        if (effects && HasSharedTriple(first)) {
            CImageList temp;
            // Replace is given icons here, so the two bitmaps pass through a small list that masks
            // out the button face and returns them as icons.
            if (temp.Create(m_iconX, m_iconY, ILC_COLORDDB | ILC_MASK, 2, 1)) {
                temp.Add(&faded, GetSysColor(COLOR_BTNFACE));
                temp.Add(&shadow, GetSysColor(COLOR_BTNFACE));
                for (int k = 0; k < 2; ++k)
                    if (HICON replacement = temp.ExtractIcon(k)) {
                        s_sharedImages.Replace(first + 1 + k, replacement);
                        DestroyIcon(replacement);
                    }
            }
        }
        result = first;
    } else {
        result = s_sharedImages.Add(icon);
        if (result >= 0) {
            // An id is added only after its image went in, which keeps the two lists the same
            // length.
            s_sharedImageIds.Add(id);
            if (effects) {
                if (s_sharedImages.Add(&faded, GetSysColor(COLOR_BTNFACE)) >= 0)
                    s_sharedImageIds.Add(id);
                if (s_sharedImages.Add(&shadow, GetSysColor(COLOR_BTNFACE)) >= 0)
                    s_sharedImageIds.Add(id);
            }
        }
    }
    DestroyIcon(icon);
    return result;
}

void BCMenu::GetBitmapFromImageList(CDC* dc, CImageList* list, int index, CBitmap* out)
{
    if (!dc || !list || !out)
        return;
    // Any bitmap already in the output object is released before the new one is made.
    out->DeleteObject();
    if (!out->CreateCompatibleBitmap(dc, m_iconX, m_iconY))
        return;
    CDC mem;
    if (!mem.CreateCompatibleDC(dc))
        return;
    HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(out->m_hObject));
    RECT all = {0, 0, m_iconX, m_iconY};
    // The image is drawn over the button face, so its transparent parts end up in the colour that
    // ChangeNonFacePixels skips.
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    ::FillRect(mem.m_hDC, &all, face);
    DeleteObject(face);
    if (HICON icon = list->ExtractIcon(index)) {
        DrawIconEx(mem.m_hDC, 0, 0, icon, m_iconX, m_iconY, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    // A bitmap can be selected into one DC at a time, so it must be released here before
    // ChangeNonFacePixels selects it.
    mem.SelectObject(old);
}

namespace {

// Applies `change` to every pixel that differs from the button face as the
// bitmap stores it.
template <class F>
void ChangeNonFacePixels(CBitmap* bitmap, F change)
{
    BITMAP bm = {};
    if (!bitmap || !bitmap->m_hObject || !bitmap->GetBitmap(&bm))
        return;
    HDC mem = CreateCompatibleDC(nullptr);
    if (!mem)
        return;
    HGDIOBJ old = SelectObject(mem, bitmap->m_hObject);
    // Asked after the bitmap is selected: a bitmap with fewer colours stores the face rounded, and
    // the exact system colour would then match no pixel.
    const COLORREF face = GetNearestColor(mem, GetSysColor(COLOR_BTNFACE));
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            const COLORREF pixel = GetPixel(mem, x, y);
            if (pixel != face && pixel != CLR_INVALID)
                SetPixelV(mem, x, y, change(pixel));
        }
    SelectObject(mem, old);
    DeleteDC(mem);
}

}  // namespace

void BCMenu::MakeFadedBitmap(CBitmap* bitmap)
{
    // Each channel moves 30 percent of the way to white: 0 becomes 76, and 255 stays.
    ChangeNonFacePixels(bitmap, [](COLORREF pixel) { return LightenColor(pixel, 0.3); });
}

void BCMenu::MakeShadowBitmap(CBitmap* bitmap)
{
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Outside themed XP the shadow is made paler: a channel of 128 becomes 127 * 0.49 + 128 = 190.
    if (!IsThemedXP())
        shadow = LightenColor(shadow, 0.49);
    // The pixel's own colour is ignored, so the image turns into a silhouette in one colour.
    ChangeNonFacePixels(bitmap, [shadow](COLORREF) { return shadow; });
}
