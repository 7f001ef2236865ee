/*
 * Subclasses a window and draws its menus with toolbar pictures and accelerator texts. When a
 * popup opens, its items become owner-drawn and each gets a heap record, stored as the item's
 * data, that keeps its text, image and previous data; later measure, draw and key messages find
 * the item again through that record. One set holds the live records and tells them from foreign
 * item data. Image and text are fixed at conversion, so toolbars and accelerators have to be
 * loaded before. Items with an attached IContextMenu are passed on to it, with their original data
 * put back for the call.
 */
#include "shellctl/CoolMenuManager.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCoolMenuManager, CSubclassWnd)

CoolMenuItem::~CoolMenuItem()
{
    // The record owns its icon and one reference to the menu object, so an icon handed to
    // SetItemIcon must not be destroyed by the caller while it is set.
    if (icon != nullptr)
        ::DestroyIcon(icon);
    if (contextMenu != nullptr)
        contextMenu->Release();
}

namespace {

// Returns what the menu really holds, which may be a record pointer, whereas GetItemData looks
// through the record. Failure gives 0, which RecordOf rejects.
ULONG_PTR GetItemDataRaw(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    return ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) ? info.dwItemData : 0;
}

void SetItemDataRaw(HMENU menu, int position, ULONG_PTR data)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    info.dwItemData = data;
    ::SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
}

}  // namespace

CCoolMenuManager::CCoolMenuManager() = default;

CCoolMenuManager::~CCoolMenuManager()
{
    // Menus are restored first, while their records still exist, so that no menu keeps a pointer
    // to freed memory. RestoreMenu takes its menu off the list even if the handle is no longer
    // valid, which is what ends this loop.
    while (!m_convertedMenus.IsEmpty())
        RestoreMenu(static_cast<HMENU>(m_convertedMenus.GetHead()));
    Destroy();
    SetHelpSource(nullptr, 0, 0);
    // What remains are records no restore reached, such as those of menus already destroyed.
    // Deleting them also frees their icons and menu objects.
    for (CoolMenuItem* record : m_records)
        delete record;
    m_records.clear();
    HookWindow(nullptr);
}

CCoolMenuManager& CCoolMenuManager::Instance()
{
    static CCoolMenuManager manager;
    return manager;
}

void CCoolMenuManager::Install(CWnd* owner)
{
    m_owner = owner;
    HookWindow(owner != nullptr ? owner->m_hWnd : nullptr);
}

void CCoolMenuManager::Uninstall()
{
    m_owner = nullptr;
    // Only the hook ends here. Converted menus keep their records and stay owner-drawn until
    // RestoreMenu or the destructor.
    HookWindow(nullptr);
}

CoolMenuItem* CCoolMenuManager::NewRecord()
{
    auto* record = new CoolMenuItem;
    m_records.insert(record);
    return record;
}

void CCoolMenuManager::DeleteRecord(CoolMenuItem* record)
{
    m_records.erase(record);
    delete record;
}

CoolMenuItem* CCoolMenuManager::RecordOf(ULONG_PTR data) const
{
    // Item data is anybody's value: only a record we made is ever read.
    auto* record = reinterpret_cast<CoolMenuItem*>(data);
    // The set lookup compares only the pointer's value and must come first: the magic field may be
    // read only once the address is known to be a live record.
    return m_records.count(record) != 0 && record->magic == CoolMenuItem::kMagic ? record : nullptr;
}

SIZE CCoolMenuManager::SetButtonSize(SIZE size)
{
    const SIZE previous = m_imageSize;
    m_imageSize = size;
    // The frame adds two pixels on each side: a 16 x 15 image gets a 20 x 19 button, the same size
    // the drawing code assumes when no toolbar is loaded.
    m_buttonSize = SIZE{size.cx + 4, size.cy + 4};
    return previous;
}

int CCoolMenuManager::GetImageIndex(UINT command) const
{
    void* index = nullptr;
    // The map's keys are 16 bits wide. Without the range test a larger id would be cut down and
    // find another command's image, 0x10001 that of command 1.
    if (command > 0xFFFF || !const_cast<CMapWordToPtr&>(m_commandImages).Lookup(static_cast<WORD>(command), index))
        return -1;
    // The map stores the index itself in the pointer value; it points at nothing.
    return static_cast<int>(reinterpret_cast<INT_PTR>(index));
}

HFONT CCoolMenuManager::GetMenuFont()
{
    // Made on first need and kept until Destroy, which Refresh calls, so a changed menu font is
    // picked up after a settings message. If creation fails, the next call tries again.
    if (m_menuFont == nullptr) {
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof metrics;
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            m_menuFont = ::CreateFontIndirectW(&metrics.lfMenuFont);
    }
    return m_menuFont;
}

// Drops everything loaded, but neither the records nor the list of converted menus, so menus stay
// converted across a Refresh.
void CCoolMenuManager::Destroy()
{
    m_images.DeleteImageList();
    m_spareImages.DeleteImageList();
    m_commandImages.RemoveAll();
    m_commandAccels.RemoveAll();
    m_popupCommands.RemoveAll();
    m_imageSize = SIZE{0, 0};
    m_buttonSize = SIZE{0, 0};
    m_toolbarIds.RemoveAll();
    if (m_menuFont != nullptr)
        ::DeleteObject(m_menuFont);
    m_menuFont = nullptr;
    m_accelerators.clear();
}

void CCoolMenuManager::Refresh()
{
    // Destroy empties the id list and LoadToolbar fills it again, so the loop needs a copy.
    // Reloading in the same order gives each command its former image index, as long as every load
    // succeeds, and existing records hold those indexes.
    CUIntArray ids;
    for (INT_PTR i = 0; i < m_toolbarIds.GetSize(); ++i)
        ids.Add(m_toolbarIds[i]);
    Destroy();
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        LoadToolbar(ids[i]);
}

BOOL CCoolMenuManager::LoadToolbar(UINT id)
{
    HINSTANCE instance = FwGetResourceHandle();
    HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(241));
    HGLOBAL loaded = found != nullptr ? ::LoadResource(instance, found) : nullptr;
    const auto* words = loaded != nullptr ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    const DWORD bytes = found != nullptr ? ::SizeofResource(instance, found) : 0;
    // Four header words (8 bytes) and one word per item must fit in the resource; 3 items need 14
    // bytes. The item loop below relies on this bound.
    if (words == nullptr || bytes < 8 || 8u + 2u * words[3] > bytes)
        return FALSE;
    const SIZE size = {words[1], words[2]};
    // An image list has a single image size, set by the first toolbar. A toolbar of another size
    // is refused before anything is added.
    if (m_images.GetSafeHandle() != nullptr && (size.cx != m_imageSize.cx || size.cy != m_imageSize.cy))
        return FALSE;
    if (m_images.GetSafeHandle() == nullptr) {
        SetButtonSize(size);
        m_images.Create(size.cx, size.cy, ILC_MASK | ILC_COLOR32, 1, 10);
        m_spareImages.Create(size.cx, size.cy, ILC_MASK | ILC_COLOR32, 1, 10);
    }
    HBITMAP bitmap = ::LoadBitmapW(instance, MAKEINTRESOURCEW(id));
    if (bitmap == nullptr)
        return FALSE;
    // Pixels in the button face colour become transparent. The pictures are copied into the list,
    // so the bitmap can be deleted at once; the result is the index of the first new image.
    const int first = ImageList_AddMasked(m_images.GetSafeHandle(), bitmap, ::GetSysColor(COLOR_BTNFACE));
    ::DeleteObject(bitmap);
    if (first < 0)
        return FALSE;
    int image = first;
    for (WORD i = 0; i < words[3]; ++i) {
        const WORD command = words[4 + i];
        // A zero command is a separator without a picture, so the image index must not advance.
        // With first = 5, the commands 10, 0, 11 get 5 for command 10 and 6 for command 11.
        if (command == 0)
            continue;
        void* existing = nullptr;
        // The first toolbar that names a command decides its image. The index still advances for a
        // duplicate, because its picture is in the bitmap.
        if (!m_commandImages.Lookup(command, existing))
            m_commandImages.SetAt(command, reinterpret_cast<void*>(static_cast<INT_PTR>(image)));
        ++image;
    }
    m_toolbarIds.Add(id);
    return TRUE;
}

void CCoolMenuManager::LoadAccel(HACCEL accelerators)
{
    // The old table goes first, so passing null simply clears it, and ConvertItem then leaves item
    // texts as they are.
    m_accelerators.clear();
    m_commandAccels.RemoveAll();
    const int count = accelerators != nullptr ? ::CopyAcceleratorTableW(accelerators, nullptr, 0) : 0;
    if (count <= 0)
        return;
    m_accelerators.resize(static_cast<size_t>(count));
    ::CopyAcceleratorTableW(accelerators, m_accelerators.data(), count);
    for (int i = 0; i < count; ++i)
        m_commandAccels.SetAt(m_accelerators[static_cast<size_t>(i)].cmd,
                              reinterpret_cast<void*>(static_cast<INT_PTR>(i)));
}

// ---------------------------------------------------------------------------
// Accelerator texts and mnemonics

CString CCoolMenuManager::KeyText(const ACCEL& accel)
{
    CString text;
    if (accel.fVirt & FALT)
        text += L"Alt+";
    if (accel.fVirt & FCONTROL)
        text += L"Ctrl+";
    if (accel.fVirt & FSHIFT)
        text += L"Shift+";
    // Without FVIRTKEY the key is a character code and is appended as it stands.
    if ((accel.fVirt & FVIRTKEY) == 0) {
        text += static_cast<wchar_t>(accel.key);
        return text;
    }
    WCHAR name[129] = {};
    // GetKeyNameTextW expects the scan code in bits 16 to 23. The extended-key bit above them
    // stays clear, which is why Home and its neighbours come back under keypad names and need the
    // table below.
    const UINT scan = ::MapVirtualKeyW(accel.key, MAPVK_VK_TO_VSC);
    ::GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 128);
    // Keys that share a scan code with the keypad are named by the keypad.
    static const struct {
        LPCWSTR keypad;
        LPCWSTR key;
    } names[] = {{L"Num 7", L"Home"}, {L"Num 1", L"End"}, {L"Num 9", L"PgUp"},
                 {L"Num 3", L"PgDn"}, {L"Num 0", L"Ins"}, {L"Num Del", L"Del"}};
    CString key = name;
    for (const auto& n : names) {
        if (key == n.keypad) {
            key = n.key;
            break;
        }
    }
    return text + key;
}

CString CCoolMenuManager::AcceleratorText(LPCWSTR text, const ACCEL* table, int count, UINT command)
{
    CString result = text != nullptr ? text : L"";
    // An old accelerator text after the tab is cut off, so applying this to a text again does not
    // pile up keys.
    const int tab = result.Find(L'\t');
    if (tab != -1)
        result = result.Left(tab);
    bool first = true;
    // Runs from the table's end, so later entries come first. With Ctrl+O at index 0 and F3 at
    // index 1 for one command, "&Open" becomes "&Open", a tab, then "F3, Ctrl+O".
    for (int i = count - 1; i >= 0; --i) {
        if (table[i].cmd != command)
            continue;
        result += first ? L"\t" : L", ";
        result += KeyText(table[i]);
        first = false;
    }
    return result;
}

LRESULT CCoolMenuManager::MatchMnemonic(const std::vector<CString>& texts, int hilite, UINT ch)
{
    std::vector<int> matches;
    auto lower = [](wchar_t c) {
        WCHAR one[2] = {c, 0};
        ::CharLowerBuffW(one, 1);
        return one[0];
    };
    const wchar_t wanted = lower(static_cast<wchar_t>(ch));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Only the first ampersand counts, and one at the very end has no character after it. The
        // index pushed is the menu position, so the caller must supply one text per item, empty
        // ones included.
        const int amp = texts[i].Find(L'&');
        if (amp == -1 || amp + 1 >= texts[i].GetLength())
            continue;
        const wchar_t c = lower(texts[i][amp + 1]);
        if (c == wanted)
            matches.push_back(static_cast<int>(i));
    }
    // Zero tells WindowProc that nothing matched, and the message goes on to the window.
    if (matches.empty())
        return 0;
    if (matches.size() == 1)
        return MAKELRESULT(matches[0], MNC_EXECUTE);
    // Several items share the key, so it only moves the highlight: to the next match below, or
    // round to the first. With matches 1, 4 and 6, a highlight on 4 goes to 6, one on 6 goes to 1,
    // and none (-1) gives 1.
    for (int m : matches) {
        if (m > hilite)
            return MAKELRESULT(m, MNC_SELECT);
    }
    return MAKELRESULT(matches[0], MNC_SELECT);
}

// ---------------------------------------------------------------------------
// Converting

void CCoolMenuManager::ConvertMenu(HMENU menu, BOOL toOwnerDraw)
{
    if (menu == nullptr)
        return;
    const int count = ::GetMenuItemCount(menu);
    // Submenus are not followed; each is converted when it opens and sends its own
    // WM_INITMENUPOPUP.
    for (int i = 0; i < count; ++i)
        ConvertItem(menu, i, FALSE, !toOwnerDraw);
    if (toOwnerDraw) {
        // A popup is converted again at each opening, so it must be entered only once: RestoreMenu
        // removes a single entry.
        if (m_convertedMenus.Find(menu) == nullptr)
            m_convertedMenus.AddTail(menu);
    } else if (POSITION pos = m_convertedMenus.Find(menu)) {
        m_convertedMenus.RemoveAt(pos);
    }
}

void CCoolMenuManager::AddConvertedMenu(HMENU menu)
{
    ConvertMenu(menu, TRUE);
}

void CCoolMenuManager::RestoreMenu(HMENU menu)
{
    ConvertMenu(menu, FALSE);
}

void CCoolMenuManager::ConvertItem(HMENU menu, int position, BOOL recurse, BOOL restore)
{
    WCHAR text[520] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID | MIIM_SUBMENU;
    if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info))
        return;
    // Separators get no record and remain drawn by the system.
    if (info.fType & MFT_SEPARATOR)
        return;
    if (recurse && info.hSubMenu != nullptr)
        ConvertMenu(info.hSubMenu, !restore);
    CoolMenuItem* record = RecordOf(info.dwItemData);
    if ((info.fType & MFT_OWNERDRAW) != 0 && record == nullptr)
        return;  // drawn by someone else
    // The text is read from the menu only while the item is not owner-drawn; afterwards the
    // record's copy is the one used.
    if ((info.fType & MFT_OWNERDRAW) == 0) {
        MENUITEMINFOW textInfo = {};
        textInfo.cbSize = sizeof textInfo;
        textInfo.fMask = MIIM_STRING;
        textInfo.dwTypeData = text;
        textInfo.cch = 519;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &textInfo);
    }
    CString itemText = record != nullptr ? record->text : CString(text);
    if (!m_accelerators.empty() && m_autoConvert)
        itemText = AcceleratorText(itemText, m_accelerators.data(), static_cast<int>(m_accelerators.size()), info.wID);

    MENUITEMINFOW set = {};
    set.cbSize = sizeof set;
    if (restore) {
        if (record == nullptr)
            return;
        // Type, earlier data and text go back in one call, and only then is the record deleted, so
        // the menu never refers to a freed record.
        set.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        set.fType = info.fType & ~MFT_OWNERDRAW;
        set.dwItemData = record->priorData;
        set.dwTypeData = const_cast<LPWSTR>(static_cast<LPCWSTR>(itemText));
        ::SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &set);
        DeleteRecord(record);
        return;
    }
    // Images or accelerators loaded later do not reach this item until it is restored and
    // converted anew. An item whose record came from AttachContextMenu also stops here and is not
    // made owner-drawn.
    if (record != nullptr)
        return;  // already converted
    record = NewRecord();
    record->priorData = info.dwItemData;
    record->type = info.fType;
    record->text = itemText;
    record->image = GetImageIndex(info.wID);
    // A popup item is looked up by its submenu handle, so it can show the image of the command
    // registered for that popup.
    if (info.hSubMenu != nullptr) {
        WORD command = 0;
        if (m_popupCommands.Lookup(info.hSubMenu, command))
            record->image = GetImageIndex(command);
    }
    set.fMask = MIIM_FTYPE | MIIM_DATA;
    set.fType = info.fType | MFT_OWNERDRAW;
    set.dwItemData = reinterpret_cast<ULONG_PTR>(record);
    ::SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &set);
}

HICON CCoolMenuManager::SetItemIcon(HMENU menu, HICON icon, UINT item, BOOL byPosition)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (!::GetMenuItemInfoW(menu, item, byPosition, &info))
        return nullptr;
    CoolMenuItem* record = RecordOf(info.dwItemData);
    if (record == nullptr)
        return nullptr;
    // The earlier icon passes to the caller, who has to destroy it, because the record from now on
    // frees only the new one.
    HICON previous = record->icon;
    record->icon = icon;
    // An image of -2 means the record's own icon is drawn, -1 that there is no picture; values
    // from 0 up index the toolbar images.
    record->image = icon != nullptr ? -2 : -1;
    return previous;
}

ULONG_PTR CCoolMenuManager::SetItemRecordData(HMENU menu, ULONG_PTR data, UINT item, BOOL byPosition)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (!::GetMenuItemInfoW(menu, item, byPosition, &info))
        return 0;
    CoolMenuItem* record = RecordOf(info.dwItemData);
    if (record == nullptr)
        return 0;
    // Changes the data callers see through GetItemData. The menu's real item data must remain the
    // record pointer.
    const ULONG_PTR previous = record->priorData;
    record->priorData = data;
    return previous;
}

ULONG_PTR CCoolMenuManager::GetItemData(HMENU menu, UINT item, BOOL byPosition)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (!::GetMenuItemInfoW(menu, item, byPosition, &info))
        return 0;
    CoolMenuItem* record = RecordOf(info.dwItemData);
    // Callers get the value the item had before conversion, so they need not know whether it is
    // converted.
    return record != nullptr ? record->priorData : info.dwItemData;
}

void CCoolMenuManager::AttachContextMenu(HMENU menu, IContextMenu* contextMenu, int position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info))
        return;
    CoolMenuItem* record = RecordOf(info.dwItemData);
    // An item without a record gets one here, but only its data changes: the type is merely noted,
    // and the item does not become owner-drawn.
    if (record == nullptr) {
        record = NewRecord();
        record->priorData = info.dwItemData;
        record->type = info.fType;
        WCHAR text[520] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(position), text, 519, MF_BYPOSITION);
        record->text = text;
        MENUITEMINFOW set = {};
        set.cbSize = sizeof set;
        set.fMask = MIIM_DATA;
        set.dwItemData = reinterpret_cast<ULONG_PTR>(record);
        ::SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &set);
    }
    // The new reference is taken before the old one is released, so attaching the same object
    // twice cannot destroy it in between.
    if (contextMenu != nullptr)
        contextMenu->AddRef();
    if (record->contextMenu != nullptr)
        record->contextMenu->Release();
    record->contextMenu = contextMenu;
}

void CCoolMenuManager::SetHelpSource(IContextMenu* source, UINT first, UINT last)
{
    // Same order as in AttachContextMenu: setting the current source again must not release its
    // last reference first.
    if (source != nullptr)
        source->AddRef();
    if (m_helpSource != nullptr)
        m_helpSource->Release();
    m_helpSource = source;
    m_helpFirst = first;
    m_helpLast = last;
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CCoolMenuManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The break hands the message on, so the window sees the change as well.
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE: Refresh(); break;
    case WM_DRAWITEM:
        if (OnDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
            return 1;
        break;
    case WM_MEASUREITEM:
        if (OnMeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
            return 1;
        break;
    case WM_INITMENUPOPUP:
        // The window's own handler runs first, so items it adds or alters while the popup opens
        // are there to be converted.
        CSubclassWnd::WindowProc(message, wParam, lParam);
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), 0, HIWORD(lParam));
        return 0;
    case WM_MENUSELECT: OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); break;
    case WM_MENUCHAR: {
        const LRESULT answer = OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        if (answer != 0)
            return answer;
        break;
    }
    default: break;
    }
    return CSubclassWnd::WindowProc(message, wParam, lParam);
}

// Passes a menu message to the item's shell object while the item shows its original data, then
// puts the record pointer back. FALSE means there is no IContextMenu2 to ask and the caller must
// handle the item itself; TRUE says only that the message was delivered, as the object's result is
// not examined.
BOOL CCoolMenuManager::ToShell(CoolMenuItem* record, HMENU menu, UINT item, UINT message, WPARAM wParam, LPARAM lParam)
{
    IContextMenu2* menu2 = nullptr;
    if (record->contextMenu == nullptr ||
        FAILED(record->contextMenu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu2))) ||
        menu2 == nullptr)
        return FALSE;
    // The shell finds its items by its own data.
    ULONG_PTR* field = nullptr;
    // Only these two messages carry the item data in their structure. For others the field stays
    // null and just the menu is changed.
    if (message == WM_MEASUREITEM)
        field = &reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->itemData;
    else if (message == WM_DRAWITEM)
        field = &reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->itemData;
    const ULONG_PTR ours = field != nullptr ? *field : 0;
    if (field != nullptr)
        *field = record->priorData;
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    info.dwItemData = record->priorData;
    // Measure and draw calls come without a menu and rely on the structure alone; WM_INITMENUPOPUP
    // comes with one, so the item in the menu is switched too.
    if (menu != nullptr)
        ::SetMenuItemInfoW(menu, item, TRUE, &info);
    menu2->HandleMenuMsg(message, wParam, lParam);
    if (menu != nullptr) {
        info.dwItemData = reinterpret_cast<ULONG_PTR>(record);
        ::SetMenuItemInfoW(menu, item, TRUE, &info);
    }
    if (field != nullptr)
        *field = ours;
    menu2->Release();
    return TRUE;
}

void CCoolMenuManager::OnInitMenuPopup(HMENU menu, UINT, BOOL sysMenu)
{
    if (sysMenu || menu == nullptr)
        return;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        CoolMenuItem* record = RecordOf(GetItemDataRaw(menu, i));
        // One item with a shell object marks the whole popup as that object's. It is told once,
        // however many items carry it, and the popup is not converted.
        if (record != nullptr && record->contextMenu != nullptr) {
            ToShell(record, menu, static_cast<UINT>(i), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
            return;
        }
    }
    // With buttons turned off, this same call restores a popup converted earlier.
    ConvertMenu(menu, m_showButtons);
}

BOOL CCoolMenuManager::OnMeasureItem(LPMEASUREITEMSTRUCT mis)
{
    // Owner-draw controls send the same message to this window; theirs must pass through
    // untouched.
    if (mis == nullptr || mis->CtlType != ODT_MENU)
        return FALSE;
    CoolMenuItem* record = RecordOf(mis->itemData);
    if (record == nullptr)
        return FALSE;
    if (record->contextMenu != nullptr && ToShell(record, nullptr, 0, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(mis)))
        return TRUE;
    if (record->type & MFT_SEPARATOR) {
        mis->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU) / 2);
        mis->itemWidth = 0;
        return TRUE;
    }
    // The message brings no device context, so the screen's is used. The menu font must be
    // selected, or the width would not fit what DrawPlain draws.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, GetMenuFont());
    RECT r = {0, 0, 0, 0};
    ::DrawTextW(dc, record->text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT | DT_EXPANDTABS);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    const int button = m_buttonSize.cx > 0 ? m_buttonSize.cx : 20;
    mis->itemHeight = static_cast<UINT>(std::max<int>(r.bottom - r.top, ::GetSystemMetrics(SM_CYMENU)));
    // Room for a button on both sides, the text and 6 pixels of spacing. Windows adds the check
    // mark width to owner-drawn items, so it is taken off: with button 20, text 100 and check mark
    // 15 the answer is 40 + 100 - 15 + 6 = 131.
    mis->itemWidth =
        static_cast<UINT>(std::max<long>(0, 2 * button + (r.right - r.left) - ::GetSystemMetrics(SM_CXMENUCHECK) + 6));
    return TRUE;
}

void CCoolMenuManager::DrawPlain(LPDRAWITEMSTRUCT dis, CoolMenuItem* record)
{
    HDC dc = dis->hDC;
    CRect item(dis->rcItem);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const bool grayed = (dis->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    if (record->type & MFT_SEPARATOR) {
        CRect line = item;
        line.top = (item.top + item.bottom) / 2;
        ::DrawEdge(dc, line, EDGE_ETCHED, BF_TOP);
        return;
    }
    const int button = m_buttonSize.cx > 0 ? m_buttonSize.cx : 20;
    const int buttonHeight = m_buttonSize.cy > 0 ? m_buttonSize.cy : 19;
    // Centres the button vertically: in an item 23 pixels high a 19 pixel button starts 2 below
    // the top.
    CRect square(item.left, item.top + (item.Height() - buttonHeight) / 2, item.left + button,
                 item.top + (item.Height() - buttonHeight) / 2 + buttonHeight);
    bool drewImage = false;
    const bool checked = (dis->itemState & ODS_CHECKED) != 0;
    if (m_showButtons && (record->image >= 0 || record->image == -2)) {
        if (!grayed) {
            ::FillRect(dc, square, ::GetSysColorBrush(selected || !checked ? COLOR_MENU : COLOR_3DLIGHT));
            if (selected || checked)
                ::DrawEdge(dc, square, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        const int cx = m_imageSize.cx > 0 ? m_imageSize.cx : 16, cy = m_imageSize.cy > 0 ? m_imageSize.cy : 15;
        const int x = square.left + (square.Width() - cx) / 2, y = square.top + (square.Height() - cy) / 2;
        const UINT state = grayed ? DSS_DISABLED : DSS_NORMAL;
        if (record->image == -2 && record->icon != nullptr)
            ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(record->icon), 0, x, y, cx, cy,
                         DST_ICON | state);
        else if (record->image >= 0 && m_images.GetSafeHandle() != nullptr)
            ImageList_Draw(m_images.GetSafeHandle(), record->image, dc, x, y, ILD_TRANSPARENT);
        drewImage = true;
    } else if (checked) {
        ::FillRect(dc, square, ::GetSysColorBrush(selected ? COLOR_MENU : COLOR_3DLIGHT));
        ::DrawEdge(dc, square, BDR_SUNKENOUTER, BF_RECT);
        CRect mark = square;
        mark.DeflateRect(3, 3);
        ::DrawFrameControl(dc, mark, DFC_MENU, (record->type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    // An item that has just lost the selection arrives with ODA_SELECT but without ODS_SELECTED.
    // It must be filled too, or the old highlight would remain.
    if (selected || dis->itemAction == ODA_SELECT) {
        CRect back = item;
        // The fill starts beyond the button, since the picture is already drawn and would be
        // painted over.
        if (drewImage)
            back.left = square.right + 1;
        ::FillRect(dc, back, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    }
    // Leaves one button width free on the right, the second of the two that OnMeasureItem
    // reserved.
    CRect textRect(square.right + 3, item.top, item.right - button, item.bottom);
    const CString& text = record->text;
    const int tab = text.Find(L'\t');
    const CString left = tab == -1 ? text : text.Left(tab);
    const CString right = tab == -1 ? CString() : text.Mid(tab + 1);
    HGDIOBJ oldFont = ::SelectObject(dc, GetMenuFont());
    ::SetBkMode(dc, TRANSPARENT);
    // Both parts use the same rectangle, the label at its left and the accelerator at its right
    // edge. Without DT_CALCRECT DrawTextW does not alter the rectangle, so casting away const does
    // no harm.
    auto drawText = [&](const CRect& r) {
        ::DrawTextW(dc, left, -1, const_cast<CRect*>(&r), DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!right.IsEmpty())
            ::DrawTextW(dc, right, -1, const_cast<CRect*>(&r), DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    };
    // The light copy one pixel right and down, under the grey text, gives the engraved look. On a
    // highlighted item it is left out, unless grey text has the menu's own colour.
    if (grayed && (!selected || ::GetSysColor(COLOR_GRAYTEXT) == ::GetSysColor(COLOR_MENU))) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        CRect shifted = textRect;
        shifted.OffsetRect(1, 1);
        drawText(shifted);
    }
    ::SetTextColor(dc, ::GetSysColor(grayed ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT)));
    drawText(textRect);
    ::SelectObject(dc, oldFont);
}

BOOL CCoolMenuManager::OnDrawItem(LPDRAWITEMSTRUCT dis)
{
    if (dis == nullptr || dis->CtlType != ODT_MENU)
        return FALSE;
    CoolMenuItem* record = RecordOf(dis->itemData);
    if (record == nullptr)
        return FALSE;
    // An item of a menu object that cannot draw is drawn as plain text.
    if (record->contextMenu != nullptr && ToShell(record, nullptr, 0, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(dis)))
        return TRUE;
    DrawPlain(dis, record);
    return TRUE;
}

LRESULT CCoolMenuManager::OnMenuChar(UINT ch, UINT flags, HMENU menu)
{
    if (menu == nullptr)
        return 0;
    const int count = ::GetMenuItemCount(menu);
    if (count > 0) {
        // The first item alone decides whether a shell object answers for the whole menu.
        CoolMenuItem* first = RecordOf(GetItemDataRaw(menu, 0));
        IContextMenu3* menu3 = nullptr;
        if (first != nullptr && first->contextMenu != nullptr &&
            SUCCEEDED(first->contextMenu->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(&menu3))) &&
            menu3 != nullptr) {
            // The object may search any of its items, so all records are set aside and the
            // original data is shown for the length of the call. The second loop puts the same
            // pointers back by position.
            std::vector<CoolMenuItem*> records(static_cast<size_t>(count), nullptr);
            for (int i = 0; i < count; ++i) {
                records[static_cast<size_t>(i)] = RecordOf(GetItemDataRaw(menu, i));
                if (records[static_cast<size_t>(i)] != nullptr)
                    SetItemDataRaw(menu, i, records[static_cast<size_t>(i)]->priorData);
            }
            LRESULT answer = 0;
            menu3->HandleMenuMsg2(WM_MENUCHAR, MAKEWPARAM(ch, flags), reinterpret_cast<LPARAM>(menu), &answer);
            for (int i = 0; i < count; ++i) {
                if (records[static_cast<size_t>(i)] != nullptr)
                    SetItemDataRaw(menu, i, reinterpret_cast<ULONG_PTR>(records[static_cast<size_t>(i)]));
            }
            menu3->Release();
            return answer;
        }
    }
    std::vector<CString> texts;
    int hilite = -1;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA | MIIM_STATE | MIIM_FTYPE;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // An item we do not draw adds an empty text, which matches no key but keeps positions in
        // step with the menu.
        CoolMenuItem* record = (info.fType & MFT_OWNERDRAW) ? RecordOf(info.dwItemData) : nullptr;
        texts.push_back(record != nullptr ? record->text : CString());
        if (info.fState & MFS_HILITE)
            hilite = i;
    }
    return MatchMnemonic(texts, hilite, ch);
}

void CCoolMenuManager::OnMenuSelect(UINT item, UINT flags, HMENU menu)
{
    // This pair of values is how Windows reports that the menu has closed. The help source is
    // released then, so it has to be set again for the next menu.
    if (flags == 0xFFFF && menu == nullptr) {
        SetHelpSource(nullptr, 0, 0);
        return;
    }
    if (m_helpSource == nullptr || (flags & (MF_POPUP | MF_SYSMENU)) != 0 || item < m_helpFirst || item > m_helpLast)
        return;
    WCHAR text[MAX_PATH] = {};
    // The object counts commands from zero: with a first id of 100, item 105 is asked for as 5.
    // GCS_HELPTEXTW makes it write UTF-16 although the parameter is typed LPSTR, and the length is
    // in characters.
    if (FAILED(m_helpSource->GetCommandString(item - m_helpFirst, GCS_HELPTEXTW, nullptr, reinterpret_cast<LPSTR>(text),
                                              MAX_PATH)))
        text[0] = L'\0';
    CWnd* owner = m_owner != nullptr ? m_owner : FwGetMainWnd();
    // A failed lookup still sends the empty text, so the previous item's help does not stay up.
    // SendMessage returns only after the message is handled, which keeps the local buffer valid
    // long enough.
    if (owner != nullptr)
        owner->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text));
}
