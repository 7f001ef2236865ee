#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/OXBitmapMenuOrganizer.h"

#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(COXCoolToolBar, CMFCToolBar)

const UINT g_nPopupBarOk = ::RegisterWindowMessageW(L"_POPUPBAR_OK_");
const UINT g_nPopupBarCancel = ::RegisterWindowMessageW(L"_POPUPBAR_CANCEL_");
const UINT g_nPopupBarCustomButtonPicked = ::RegisterWindowMessageW(L"_POPUPBAR_CUSTOMBUTTONPICKED_");
const UINT g_nPopupBarTearOff = ::RegisterWindowMessageW(L"_POPUPBAR_TEAROFF_");

namespace {
std::map<int, OXCUSTOMBUTTONDESCRIPTOR>& Registry()
{
    static std::map<int, OXCUSTOMBUTTONDESCRIPTOR> registry;
    return registry;
}
std::vector<int>& RegistryIds()
{
    static std::vector<int> ids;
    return ids;
}
}  // namespace

namespace {

// The once-per-process registry block of the custom buttons.
bool g_registrySaved = false;
bool g_registryLoaded = false;

// The largest saved indent taken: a toolbar's extents travel in 16-bit words,
// and a larger one would only make a bar wider than any screen.
const int kMaxIndent = 0x7FFF;

const wchar_t* const kColorKeys[4][3] = {
    {L"DefaultTextColor", L"DefaultBkColor", L"DefaultBorderColor"},
    {L"HotTextColor", L"HotBkColor", L"HotBorderColor"},
    {L"SelectedTextColor", L"SelectedBkColor", L"SelectedBorderColor"},
    {L"CheckedTextColor", L"CheckedBkColor", L"CheckedBorderColor"},
};

int MeasureArrowWidth()
{
    // The Marlett arrow glyph in a font of the menu check mark's height.
    HDC dc = ::GetDC(nullptr);
    LOGFONTW font = {};
    font.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK);
    font.lfCharSet = SYMBOL_CHARSET;
    wcscpy(font.lfFaceName, L"Marlett");
    HFONT handle = ::CreateFontIndirectW(&font);
    HGDIOBJ old = ::SelectObject(dc, handle);
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, L"6", 1, &size);
    ::SelectObject(dc, old);
    ::DeleteObject(handle);
    ::ReleaseDC(nullptr, dc);
    return size.cx > 0 ? size.cx : 12;
}

CString Format(LPCWSTR pattern, LPCWSTR a, LPCWSTR b = nullptr)
{
    CString s;
    if (b)
        s.Format(pattern, a, b);
    else
        s.Format(pattern, a);
    return s;
}

}  // namespace

namespace {
OXFindDockBarFn g_findDockBar = nullptr;
OXDockIntoFn g_dockInto = nullptr;
}  // namespace

void OXSetCoolToolBarDocking(OXFindDockBarFn find, OXDockIntoFn dock)
{
    g_findDockBar = find;
    g_dockInto = dock;
}

COXCoolToolBar::COXCoolToolBar()
{
    m_bSeparator = TRUE;
    m_nArrowWidth = MeasureArrowWidth();
    m_dwComCtlVersion = OXEnsureComCtlVersion();
}

void _tagOXCUSTOMBUTTONDESCRIPTOR::Save(OXByteWriter& writer) const
{
    writer.WriteInt(m_nWidth);
    writer.WriteInt(m_nHeight);
    writer.WriteInt(m_nFlags);
    writer.WriteInt(m_nImageIndex);
}

bool _tagOXCUSTOMBUTTONDESCRIPTOR::Load(OXByteReader& reader)
{
    int values[4];
    for (int& value : values)
        if (!reader.ReadInt(value))
            return false;
    m_nWidth = values[0];
    m_nHeight = values[1];
    m_nFlags = values[2];
    m_nImageIndex = values[3];
    return true;
}

void OXRegisterCustomButton(const OXCUSTOMBUTTONDESCRIPTOR& descriptor)
{
    if (!Registry().count(descriptor.m_nID))
        RegistryIds().push_back(descriptor.m_nID);
    Registry()[descriptor.m_nID] = descriptor;
}

void OXClearCustomButtonRegistry()
{
    Registry().clear();
    RegistryIds().clear();
}

LPCWSTR COXCoolToolBar::HostedWindowClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS);
}

int COXCoolToolBar::FindCustomButtonType(int id)
{
    const auto& ids = RegistryIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

BOOL COXCoolToolBar::MakeCustomButton(int position, OXCUSTOMBUTTONDESCRIPTOR& descriptor, DWORD style, DWORD value,
                                      LPCWSTR className, LPCWSTR text)
{
    if (position < 0 || static_cast<size_t>(position) >= RegistryIds().size())
        return FALSE;
    OXCUSTOMBUTTONDESCRIPTOR& registered = Registry()[RegistryIds()[static_cast<size_t>(position)]];
    if (!registered.m_pCBTemplate)
        return FALSE;
    CWnd* existing = registered.m_pCBTemplate->CBGetWindow();
    if (existing && existing->GetSafeHwnd()) {
        COXCustomButtonWnd* clone = registered.m_pCBTemplate->CBClone(this);
        if (!clone)
            return FALSE;
        descriptor = registered;
        descriptor.m_pCBTemplate = clone;
        return TRUE;
    }
    if (!registered.m_pCBTemplate->CBCreate(registered.m_nID, this, style, value, className, text))
        return FALSE;
    descriptor = registered;
    return TRUE;
}

BOOL COXCoolToolBar::InsertCustomButton(int index, int position, DWORD style, DWORD value, LPCWSTR className,
                                        LPCWSTR text)
{
    if (index < 0 || index > GetCount() || position < 0 || static_cast<size_t>(position) >= RegistryIds().size())
        return FALSE;
    TBBUTTON sep = {};
    sep.iBitmap = -1;
    sep.fsStyle = TBSTYLE_SEP;
    sep.iString = -1;
    const BOOL updating = m_bUpdating;
    m_bUpdating = TRUE;
    const BOOL inserted =
        SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sep)) != 0;
    m_bUpdating = updating;
    if (!inserted)
        return FALSE;
    OXCUSTOMBUTTONDESCRIPTOR descriptor;
    if (MakeCustomButton(position, descriptor, style, value, className, text)) {
        m_customButtons[index] = descriptor;
        PlaceCustomButton(index);
        RedrawToolBar(TRUE, TRUE);
        return TRUE;
    }
    m_bUpdating = TRUE;
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index));
    m_bUpdating = updating;
    return FALSE;
}

BOOL COXCoolToolBar::PlaceCustomButton(int index)
{
    auto it = m_customButtons.find(index);
    if (it == m_customButtons.end() || !it->second.m_pCBTemplate)
        return FALSE;
    const OXCUSTOMBUTTONDESCRIPTOR& d = it->second;
    CWnd* window = d.m_pCBTemplate->CBGetWindow();
    if (!window || !window->GetSafeHwnd())
        return FALSE;
    const BOOL visible = (GetStyle() & WS_VISIBLE) != 0;
    const int state = IsFloating() ? 4 : ((m_dwStyle & CBRS_ORIENT_HORZ) ? 2 : 1);
    const bool wanted = d.m_nFlags == 7 || (d.m_nFlags & state) != 0;
    const int id = window->GetDlgCtrlID();
    UINT oldId = 0;
    UINT oldStyle = 0;
    int oldImage = 0;
    GetButtonInfo(index, oldId, oldStyle, oldImage);
    if (wanted) {
        if (!(oldStyle & TBSTYLE_SEP) || oldImage != d.m_nWidth || static_cast<int>(oldId) != id)
            SetButtonInfo(index, static_cast<UINT>(id), TBSTYLE_SEP, d.m_nWidth);
        CRect rect;
        CToolBar::GetItemRect(index, &rect);
        rect.DeflateRect(2, 0);
        if (d.m_nHeight > 0) {
            const int row = rect.Height();
            if (d.m_nHeight < row)
                rect.top += (row - d.m_nHeight) / 2;
            rect.bottom = rect.top + d.m_nHeight;
        }
        if (window->IsKindOf(RUNTIME_CLASS(CComboBox))) {
            CRect first;
            CToolBar::GetItemRect(0, &first);
            rect.OffsetRect(0, (first.bottom - 22) / 2 + 1);
        }
        window->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | (visible ? 0 : SWP_NOREDRAW));
        window->ShowWindow(SW_SHOWNA);
    } else {
        if ((oldStyle & TBSTYLE_SEP) || static_cast<int>(oldId) != id) {
            SetButtonInfo(index, static_cast<UINT>(id), TBBS_BUTTON, d.m_nImageIndex);
            TBBUTTONINFOW info = {};
            info.cbSize = sizeof(info);
            info.dwMask = TBIF_STYLE;
            BYTE style = TBSTYLE_AUTOSIZE;
            if (SendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info)) >= 0)
                style = static_cast<BYTE>(info.fsStyle | TBSTYLE_AUTOSIZE);
            info.fsStyle = style;
            SendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        }
        window->ShowWindow(SW_HIDE);
    }
    if (((GetStyle() & WS_VISIBLE) != 0) != (visible != FALSE))
        ModifyStyle(visible ? 0 : WS_VISIBLE, visible ? WS_VISIBLE : 0);
    return TRUE;
}

void COXCoolToolBar::PlaceCustomButtons(int first, int last)
{
    if (last < 0)
        last = GetCount() - 1;
    for (const auto& entry : m_customButtons)
        if (entry.first >= first && entry.first <= last)
            PlaceCustomButton(entry.first);
}

CWnd* COXCoolToolBar::GetCustomButtonWindow(int index) const
{
    auto it = m_customButtons.find(index);
    if (it == m_customButtons.end() || !it->second.m_pCBTemplate)
        return nullptr;
    return it->second.m_pCBTemplate->CBGetWindow();
}

int COXCoolToolBar::CustomButtonIndexFromId(int id) const
{
    for (const auto& entry : m_customButtons) {
        CWnd* window = entry.second.m_pCBTemplate ? entry.second.m_pCBTemplate->CBGetWindow() : nullptr;
        if (window && window->GetSafeHwnd() && window->GetDlgCtrlID() == id)
            return entry.first;
    }
    return -1;
}

COXCoolToolBar::~COXCoolToolBar()
{
    delete m_pOwnSkin;
}

BOOL COXCoolToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    m_dwComCtlVersion = OXEnsureComCtlVersion();
    if (m_dwComCtlVersion >= OX_COMCTL_VERSION_471) {
        if (!CToolBar::Create(parent, style | WS_CLIPCHILDREN, id))
            return FALSE;
        ModifyStyle(0, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
        SetBorders(0, 0, 0, 0);
        SetDropDownArrows(TRUE);
        // An MDI child paints its own background; a transparent bar on it smears.
        if (parent && (parent->GetExStyle() & WS_EX_MDICHILD))
            ModifyStyle(TBSTYLE_TRANSPARENT, 0);
    } else {
        if (!CToolBar::Create(parent, style, id))
            return FALSE;
        ModifyStyle(0, TBSTYLE_FLAT);
    }
    m_dropTarget.Register(this);
    static const wchar_t kNoStrings[2] = {0, 0};
    SendMessage(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(kNoStrings));
    return TRUE;
}

BOOL COXCoolToolBar::IsDropDownArrows() const
{
    if (m_dwComCtlVersion < OX_COMCTL_VERSION_471 || !GetSafeHwnd())
        return m_bDropDownArrows;
    return (SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS) != 0;
}

void COXCoolToolBar::SetDropDownArrows(BOOL arrows)
{
    if (m_dwComCtlVersion >= OX_COMCTL_VERSION_471 && GetSafeHwnd()) {
        DWORD ex = static_cast<DWORD>(SendMessage(TB_GETEXTENDEDSTYLE));
        ex = arrows ? (ex | TBSTYLE_EX_DRAWDDARROWS) : (ex & ~static_cast<DWORD>(TBSTYLE_EX_DRAWDDARROWS));
        SendMessage(TB_SETEXTENDEDSTYLE, 0, ex);
    }
    m_bDropDownArrows = arrows;
}

BOOL COXCoolToolBar::SetButtonsMinMaxWidth(int minWidth, int maxWidth)
{
    if (!SendMessage(TB_SETBUTTONWIDTH, 0, MAKELONG(minWidth, maxWidth)))
        return FALSE;
    m_nMinWidth = minWidth;
    m_nMaxWidth = maxWidth;
    return TRUE;
}

void COXCoolToolBar::UpdateSizes()
{
    const DWORD size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
    SetSizes(CSize(LOWORD(size), HIWORD(size)), m_sizeImage);
    SendMessage(TB_AUTOSIZE);
}

CString COXCoolToolBar::CommandString(UINT command) const
{
    CString text;
    if (command == 0 || !text.LoadString(command))
        return CString();
    return text;
}

void COXCoolToolBar::SetButtonTextType(UINT firstId, UINT lastId, UINT type)
{
    m_nTextType = type;
    if (type == 3)
        return;
    if (type > 4 || type == 3) {
        m_nTextType = 4;
        type = 4;
    }
    HMENU menu = nullptr;
    if (type == 2) {
        CWnd* main = FwGetMainWnd();
        if (main && main->GetSafeHwnd())
            menu = ::GetMenu(main->GetSafeHwnd());
    }
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const UINT id = GetItemID(i);
        if (id < firstId || id > lastId)
            continue;
        if (GetButtonStyle(i) & TBSTYLE_SEP)
            continue;
        CString text;
        if (type == 0 || type == 1) {
            text = OXCommandTextForType(CommandString(id), type);
        } else if (type == 2 && menu) {
            wchar_t buffer[OX_MENU_TEXT_LIMIT + 1] = {};
            if (::GetMenuStringW(menu, id, buffer, OX_MENU_TEXT_LIMIT, MF_BYCOMMAND) > 0)
                text = OXStripAccelerator(CString(buffer));
        }
        CToolBar::SetButtonText(i, text);
    }
}

COXToolbarSkin* COXCoolToolBar::GetToolbarSkin()
{
    if (COXSkin* skin = OXGetCurrentSkin())
        if (COXToolbarSkin* toolbarSkin = skin->GetToolbarSkin())
            return toolbarSkin;
    if (!m_pOwnSkin)
        m_pOwnSkin = new COXToolbarSkinClassic;
    return m_pOwnSkin;
}

void COXCoolToolBar::RedrawToolBar(BOOL recalculate, BOOL frame)
{
    if (m_bUpdating || !GetSafeHwnd())
        return;
    PlaceCustomButtons();
    if (!IsWindowVisible())
        return;
    if (recalculate) {
        if (CWnd* parent = GetParentFrame())
            if (CFrameWnd* frameWnd = DYNAMIC_DOWNCAST(CFrameWnd, parent))
                frameWnd->RecalcLayout();
        for (int i = 0; i < GetCount(); ++i) {
            CRect rect;
            CToolBar::GetItemRect(i, &rect);
            ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            ::ValidateRect(m_hWnd, &rect);
        }
        if (frame)
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    } else if (frame) {
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    } else {
        ::RedrawWindow(m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    }
}

void COXCoolToolBar::RedrawButton(int index)
{
    if (index < 0 || index > GetCount() || !GetSafeHwnd())
        return;
    CRect rect;
    if (SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)))
        ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- customisation ----

BOOL COXCoolToolBar::IsCustomizable(BOOL stored) const
{
    if (stored)
        return m_bCustomizable;
    return GetSafeHwnd() && (GetStyle() & CCS_ADJUSTABLE) != 0;
}

void COXCoolToolBar::SetCustomizableCommands(const UINT* commands, int count)
{
    m_customizableCommands.assign(commands, commands + std::max(count, 0));
}

void COXCoolToolBar::SetCustomizable(BOOL customizable, BOOL own)
{
    if (m_customizableCommands.empty()) {
        if (GetSafeHwnd())
            ModifyStyle(CCS_ADJUSTABLE, 0);
        m_bCustomizable = FALSE;
        return;
    }
    if (customizable && !own) {
        if (GetSafeHwnd())
            ModifyStyle(0, CCS_ADJUSTABLE);
        m_bCustomizable = FALSE;
        return;
    }
    if (GetSafeHwnd())
        ModifyStyle(CCS_ADJUSTABLE, 0);
    m_bCustomizable = customizable && own;
}

int COXCoolToolBar::SetSelectedButton(int index)
{
    const int previous = m_nSelectedButton;
    m_nSelectedButton = index;
    if (previous != index)
        RedrawButton(previous);
    if (index != -1 && GetSafeHwnd()) {
        TBBUTTON button = {};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) {
            const LRESULT state = SendMessage(TB_GETSTATE, static_cast<WPARAM>(button.idCommand));
            if (state != -1 && (state & TBSTATE_PRESSED))
                SendMessage(TB_SETSTATE, static_cast<WPARAM>(button.idCommand), MAKELONG(state & ~TBSTATE_PRESSED, 0));
            else
                RedrawButton(index);
        }
    }
    NotifyCustomizeCommand(ID_OXCUSTOMIZE_SELECTION, 0);
    return previous;
}

LRESULT COXCoolToolBar::NotifyCustomizeCommand(int command, int value)
{
    HWND receiver = m_hwndNotify;
    if (!receiver && GetSafeHwnd())
        receiver = ::GetParent(m_hWnd);
    if (!receiver)
        return 0;
    NMCOOLTOOLBARCOMMAND record = {};
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    record.hdr.code = NOTIFY_COOLTOOLBAR_COMMAND;
    record.nCommand = command;
    record.nValue = value;
    return ::SendMessageW(receiver, WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
}

HMENU COXCoolToolBar::BuildCustomizeMenu(int index)
{
    const int count = GetCount();
    if (index < 0 || index >= count)
        return nullptr;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    TBBUTTON button = {};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    const CString text = CToolBar::GetButtonText(index);
    auto label = [](UINT id) {
        CString s;
        if (!s.LoadString(id))
            s.Empty();
        return s;
    };
    auto isPlainSeparator = [&](int i) {
        TBBUTTON b = {};
        SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
        return (b.fsStyle & TBSTYLE_SEP) != 0 && !IsCustomButton(i);
    };
    ::AppendMenuW(menu, MF_STRING, ID_OXCUSTOMIZE_DELETE, label(IDS_OXCUSTOMIZE_DELETE));
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, ID_OXCUSTOMIZE_APPEARANCE, label(IDS_OXCUSTOMIZE_APPEARANCE));
    if (!(button.fsStyle & TBSTYLE_SEP) && !IsCustomButton(index)) {
        ::AppendMenuW(menu, MF_STRING | (text.IsEmpty() ? MF_CHECKED : 0), ID_OXCUSTOMIZE_IMAGEONLY,
                      label(IDS_OXCUSTOMIZE_IMAGEONLY));
        ::AppendMenuW(menu, MF_STRING | (!text.IsEmpty() && button.iBitmap != -1 ? MF_CHECKED : 0),
                      ID_OXCUSTOMIZE_IMAGETEXT, label(IDS_OXCUSTOMIZE_IMAGETEXT));
    }
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const bool before = index == 0 || isPlainSeparator(index - 1);
    const bool after = index == count - 1 || isPlainSeparator(index + 1);
    ::AppendMenuW(menu, MF_STRING | (before ? MF_GRAYED : 0), ID_OXCUSTOMIZE_SEPBEFORE,
                  label(IDS_OXCUSTOMIZE_SEPBEFORE));
    ::AppendMenuW(menu, MF_STRING | (after ? MF_GRAYED : 0), ID_OXCUSTOMIZE_SEPAFTER, label(IDS_OXCUSTOMIZE_SEPAFTER));
    return menu;
}

BOOL COXCoolToolBar::DisplayCustomizeMenu(int index, int x, int y)
{
    HMENU menu = BuildCustomizeMenu(index);
    if (!menu)
        return FALSE;
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
    return TRUE;
}

CString COXCoolToolBar::GetButtonText(UINT command) const
{
    auto it = m_hiddenTexts.find(command);
    return it == m_hiddenTexts.end() ? CString() : it->second;
}

BOOL COXCoolToolBar::DoCustomizeCommand(UINT command)
{
    if (command < ID_OXCUSTOMIZE_DELETE || command > ID_OXCUSTOMIZE_SEPAFTER)
        return FALSE;
    if (NotifyCustomizeCommand(static_cast<int>(command), 0))
        return TRUE;
    const int index = m_nSelectedButton;
    if (index < 0 || index >= GetCount())
        return TRUE;
    const UINT id = GetItemID(index);
    switch (command) {
    case ID_OXCUSTOMIZE_DELETE:
        SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index));
        m_nSelectedButton = -1;
        break;
    case ID_OXCUSTOMIZE_IMAGEONLY: {
        const CString text = CToolBar::GetButtonText(index);
        if (!text.IsEmpty())
            m_hiddenTexts[id] = text;
        CToolBar::SetButtonText(index, L"");
        RedrawToolBar(TRUE, TRUE);
        break;
    }
    case ID_OXCUSTOMIZE_IMAGETEXT: {
        if (!CToolBar::GetButtonText(index).IsEmpty())
            break;
        CString text = GetButtonText(id);
        if (text.IsEmpty()) {
            const CString resource = CommandString(id);
            const int feed = resource.Find(L'\n');
            text = feed < 0 ? resource : resource.Mid(feed + 1);
        }
        if (!text.IsEmpty()) {
            CToolBar::SetButtonText(index, text);
            RedrawToolBar(TRUE, TRUE);
        }
        break;
    }
    case ID_OXCUSTOMIZE_SEPBEFORE:
    case ID_OXCUSTOMIZE_SEPAFTER: {
        TBBUTTON sep = {};
        sep.iBitmap = -1;
        sep.fsStyle = TBSTYLE_SEP;
        sep.iString = -1;
        const int at = command == ID_OXCUSTOMIZE_SEPBEFORE ? index : index + 1;
        SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sep));
        if (command == ID_OXCUSTOMIZE_SEPBEFORE)
            m_nSelectedButton = index + 1;
        RedrawToolBar(TRUE, TRUE);
        break;
    }
    default: break;
    }
    return TRUE;
}

void COXCoolToolBar::ResetProcessState()
{
    g_registrySaved = false;
    g_registryLoaded = false;
}

int COXCoolToolBar::ButtonAtPoint(POINT point) const
{
    const int hit = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
    if (hit >= 0 && hit < GetCount())
        return hit;
    // A separator answers a negative index: -1 - its index, or on some
    // controls minus its index. A hosted window's button is the one of the
    // two whose rectangle holds the point.
    for (int index : {-1 - hit, -hit}) {
        CRect rect;
        if (IsCustomButton(index) &&
            SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) &&
            rect.PtInRect(point))
            return index;
    }
    return -1;
}

// ---- notifications and messages ----

BOOL COXCoolToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_NOTIFY)
        return CMFCToolBar::OnChildNotify(message, wParam, lParam, result);
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    LRESULT answer = 0;
    switch (header->code) {
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE: answer = TRUE; break;
    case TBN_TOOLBARCHANGE: SetButtonTextType(0, 0xFFFF, m_nTextType); break;
    case TBN_ENDDRAG: break;
    case TBN_BEGINDRAG: answer = OnBeginDrag(reinterpret_cast<NMTOOLBARW*>(lParam)); break;
    case TBN_DROPDOWN:
        m_nDroppedButton = reinterpret_cast<NMTOOLBARW*>(lParam)->iItem;
        answer = TBDDRET_DEFAULT;
        break;
    case TBN_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<NMTOOLBARW*>(lParam);
        if (info->iItem < 0 || static_cast<size_t>(info->iItem) >= m_customizableCommands.size()) {
            answer = FALSE;
            break;
        }
        const UINT command = m_customizableCommands[static_cast<size_t>(info->iItem)];
        info->tbButton.iBitmap = info->iItem;
        info->tbButton.idCommand = static_cast<int>(command);
        info->tbButton.fsState = TBSTATE_ENABLED;
        info->tbButton.fsStyle = 0;
        info->tbButton.iString = -1;
        if (info->pszText) {
            CString resource;
            const bool has = resource.LoadString(command) != FALSE;
            OXCopyTextBounded(OXButtonInfoText(has ? &resource : nullptr), info->pszText, info->cchText);
        }
        answer = TRUE;
        break;
    }
    case NM_CUSTOMDRAW: GetToolbarSkin()->OnCustomDraw(header, &answer, this); break;
    default: return CMFCToolBar::OnChildNotify(message, wParam, lParam, result);
    }
    if (result)
        *result = answer;
    return TRUE;
}

LRESULT COXCoolToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool customizing = m_bCustomizing && IsCustomizable(TRUE);
    switch (message) {
    case WM_NCPAINT: OnNcPaintCool(); return 0;
    case TB_INSERTBUTTONA: {
        const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
        const int index = static_cast<int>(wParam);
        if (r) {
            ValidateRect(nullptr);
            if (m_nSelectedButton >= index)
                ++m_nSelectedButton;
            if (m_nDraggedButton >= index)
                ++m_nDraggedButton;
            std::map<int, OXCUSTOMBUTTONDESCRIPTOR> moved;
            for (const auto& entry : m_customButtons)
                moved[entry.first >= index ? entry.first + 1 : entry.first] = entry.second;
            m_customButtons.swap(moved);
        }
        RedrawToolBar(TRUE, TRUE);
        return r;
    }
    case TB_DELETEBUTTON: {
        const int index = static_cast<int>(wParam);
        const int before = GetCount();
        const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
        if (r) {
            ValidateRect(nullptr);
            auto it = m_customButtons.find(index);
            if (it != m_customButtons.end()) {
                if (it->second.m_pCBTemplate)
                    it->second.m_pCBTemplate->CBDelete();
                m_customButtons.erase(it);
            }
            std::map<int, OXCUSTOMBUTTONDESCRIPTOR> moved;
            for (const auto& entry : m_customButtons)
                moved[entry.first > index ? entry.first - 1 : entry.first] = entry.second;
            m_customButtons.swap(moved);
            for (int* mark : {&m_nSelectedButton, &m_nDraggedButton}) {
                if (*mark == index)
                    *mark = -1;
                else if (*mark > index)
                    --*mark;
            }
            // No separator is left dangling at either end.
            const int count = GetCount();
            const BOOL updating = m_bUpdating;
            m_bUpdating = TRUE;
            if (index == before - 1 && count > 0 && IsPlainSeparator(count - 1))
                SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(count - 1));
            else if (index == 0 && count > 0 && IsPlainSeparator(0))
                SendMessage(TB_DELETEBUTTON, 0);
            m_bUpdating = updating;
        }
        RedrawToolBar(TRUE, TRUE);
        return r;
    }
    case TB_MOVEBUTTON: {
        const int from = static_cast<int>(wParam);
        const int to = static_cast<int>(lParam);
        const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
        if (!r || from == to)
            return r;
        std::map<int, OXCUSTOMBUTTONDESCRIPTOR> moved;
        for (const auto& entry : m_customButtons) {
            int i = entry.first;
            if (i == from)
                i = to;
            else if (from < to && i > from && i <= to)
                --i;
            else if (from > to && i >= to && i < from)
                ++i;
            moved[i] = entry.second;
        }
        m_customButtons.swap(moved);
        PlaceCustomButtons(std::min(from, to), std::max(from, to));
        return r;
    }
    case WM_WINDOWPOSCHANGED: {
        const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
        CommitPlacedLayout(reinterpret_cast<const WINDOWPOS*>(lParam));
        const int floating = IsFloating() ? 1 : 0;
        const DWORD alignment = m_dwStyle & CBRS_ALIGN_ANY;
        if (floating != m_nLastFloating) {
            m_nLastFloating = floating;
            OnFloatingChanged(floating);
            if (!m_customButtons.empty())
                RedrawToolBar(TRUE, TRUE);
        } else if (alignment != m_dwLastAlignment) {
            m_dwLastAlignment = alignment;
            OnAlignmentChanged(alignment);
            if (!m_customButtons.empty())
                m_dwPending |= 1;
        }
        m_dwPending |= 2;
        SendMessage(WM_NCPAINT);
        return r;
    }
    case WM_IDLEUPDATECMDUI:
        if (IsWindowVisible()) {
            const DWORD pending = m_dwPending;
            m_dwPending = 0;
            if (pending & 1)
                RedrawToolBar(TRUE, TRUE);
            if (pending & 2)
                PlaceCustomButtons();
        }
        break;
    case WM_OLEDROP_DRAGENTER: return OnDragEnter(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DRAGOVER: return OnDragOver(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DRAGLEAVE: return OnDragLeave(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_OLEDROP_DROP: return OnDrop(reinterpret_cast<OleDropTargetInfo*>(lParam));
    case WM_NCCALCSIZE: {
        const bool horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        LRESULT r;
        RECT& c = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        if (m_bCool) {
            // In a rebar-like host: the host's frame, and a flat bar sits 2
            // pixels further in.
            r = DefWindowProc(message, wParam, lParam);
            if (GetStyle() & TBSTYLE_FLAT)
                ::OffsetRect(&c, horizontal ? 0 : 2, horizontal ? 2 : 0);
        } else {
            r = CMFCToolBar::WindowProc(message, wParam, lParam);
        }
        CRect inside(c);
        TrimIconAndExtraBorders(inside, horizontal);
        c = inside;
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        return r;
    }
    case WM_PAINT:
        if (m_dwComCtlVersion < OX_COMCTL_VERSION_471) {
            // An older control draws flat bars itself; a bar that is not
            // flat is painted by the control and then once more by the bar.
            const bool docked = !IsFloating();
            if (docked && !m_bCool && !(GetStyle() & TBSTYLE_FLAT)) {
                CRect update;
                const BOOL any = GetUpdateRect(&update, FALSE);
                DefWindowProc(message, wParam, lParam);
                if (any)
                    InvalidateRect(&update, FALSE);
                break;
            }
            if (m_bCool || docked)
                return DefWindowProc(message, wParam, lParam);
        }
        break;
    case WM_ERASEBKGND:
        if (!GetToolbarSkin()->EraseBackgroundNormally())
            return 0;
        break;
    case WM_SETTINGCHANGE:
        m_nArrowWidth = MeasureArrowWidth();
        RedrawToolBar(TRUE, FALSE);
        break;
    case WM_COMMAND:
        if (lParam == 0 && DoCustomizeCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (m_bDraggingBar)
            return 0;
        if (customizing) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            SetSelectedButton(ButtonAtPoint(pt));
            if (message != WM_LBUTTONDOWN)
                return 0;
            const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
            SetSelectedButton(m_nSelectedButton);
            return r;
        }
        if (message == WM_LBUTTONDOWN && !m_bEmptyAreaClicks) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)) < 0)
                return 0;
        }
        if (message == WM_LBUTTONDOWN) {
            CWnd* main = FwGetMainWnd();
            if (main && main->GetSafeHwnd() && main->SendMessage(WM_SIZEDOCK_QUERYOWNDRAG)) {
                const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                if (CControlBar::m_pDockBar && OnToolHitTest(point, nullptr) == -1) {
                    BeginBarDrag(point);
                    return 0;
                }
                // On a button the control presses it; no framework drag.
                return DefWindowProc(message, wParam, lParam);
            }
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (customizing)
            return 0;
        if (!m_bEmptyAreaClicks) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)) < 0)
                return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (customizing)
            return 0;
        if (m_bDraggingBar) {
            CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            ClientToScreen(&screen);
            BarDragMove(static_cast<UINT>(wParam), screen);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (m_bDraggingBar) {
            if (wParam == VK_ESCAPE)
                EndBarDrag(TRUE);
            return 0;
        }
        break;
    case WM_NCHITTEST: {
        // The gripper and borders are part of the bar: a press there is a
        // press on an empty part, which drags the bar.
        const LRESULT hit = CMFCToolBar::WindowProc(message, wParam, lParam);
        CRect window;
        GetWindowRect(&window);
        if ((hit == HTNOWHERE || hit == HTBORDER) &&
            window.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))))
            return HTCLIENT;
        return hit;
    }
    case WM_CANCELMODE: EndBarDrag(TRUE); break;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse: the drag ends where the bar is.
        if (m_bDraggingBar && !m_bMovingBar && reinterpret_cast<HWND>(lParam) != m_hWnd)
            EndBarDrag(FALSE);
        break;
    case WM_DESTROY: m_bDraggingBar = FALSE; break;
    case WM_LBUTTONUP:
        if (m_bDraggingBar) {
            EndBarDrag(FALSE);
            return 0;
        }
        if (customizing)
            return 0;
        {
            const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
            if (GetSafeHwnd())
                SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            return r;
        }
    case WM_RBUTTONUP:
        if (customizing && m_nSelectedButton != -1) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(m_hWnd, &pt);
            DisplayCustomizeMenu(m_nSelectedButton, pt.x, pt.y);
            return 0;
        }
        break;
    default: break;
    }
    return CMFCToolBar::WindowProc(message, wParam, lParam);
}

// ---- the bar's own drag ----

void COXCoolToolBar::CommitPlacedLayout(const WINDOWPOS* pos)
{
    // The dock bars and floating frames size a bar without asking it to
    // commit its rows, so a bar moved from a top to a side dock bar would
    // keep its buttons in one row: they are wrapped here for the place the
    // bar is in, whenever it is sized or its orientation changes.
    if (CControlBar::m_pDockBar == nullptr || m_bCommittingLayout || GetCount() == 0)
        return;
    DWORD mode;
    if (IsFloating())
        mode = LM_HORZ | LM_MRUWIDTH;
    else if (m_dwStyle & CBRS_ORIENT_HORZ)
        mode = LM_HORZ | LM_HORZDOCK;
    else
        mode = LM_VERTDOCK;
    if (pos && (pos->flags & SWP_NOSIZE) && mode == m_dwCommittedMode)
        return;
    m_dwCommittedMode = mode;
    m_bCommittingLayout = TRUE;
    CalcLayout(mode | LM_COMMIT, -1);
    m_bCommittingLayout = FALSE;
}

void COXCoolToolBar::SetDragOffset(int x, int y)
{
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    m_ptDragOffset = CPoint(x - window.left, y - window.top);
}

void COXCoolToolBar::BeginBarDrag(CPoint client)
{
    SetDragOffset(client.x, client.y);
    m_pDragStartDock = CControlBar::m_pDockBar;
    GetWindowRect(&m_rectDragStart);
    m_bDragStartFloating = IsFloating();
    m_dwDragStartStyle = GetBarStyle();
    m_ptDragStartFloat = m_rectDragStart.TopLeft();
    if (m_bDragStartFloating) {
        if (CWnd* frame = GetParentFrame()) {
            CRect r;
            frame->GetWindowRect(&r);
            m_ptDragStartFloat = r.TopLeft();
        }
    }
    m_bDraggingBar = TRUE;
    // Escape comes to the window with the keyboard.
    m_hwndFocusBeforeDrag = ::SetFocus(m_hWnd);
    SetCapture();
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
}

void COXCoolToolBar::EndBarDrag(BOOL cancel)
{
    if (!m_bDraggingBar)
        return;
    m_bDraggingBar = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (cancel) {
        CFrameWnd* site = GetDockingFrame();
        if (m_bDragStartFloating) {
            if (site && (!IsFloating() || CControlBar::m_pDockBar != m_pDragStartDock))
                site->FloatControlBar(this, m_ptDragStartFloat, CBRS_ALIGN_TOP);
            else if (CWnd* frame = GetParentFrame())
                frame->SetWindowPos(nullptr, m_ptDragStartFloat.x, m_ptDragStartFloat.y, 0, 0,
                                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (m_pDragStartDock && ::IsWindow(m_pDragStartDock->m_hWnd)) {
            CRect now;
            GetWindowRect(&now);
            if (CControlBar::m_pDockBar != m_pDragStartDock || now != m_rectDragStart) {
                if (g_dockInto)
                    g_dockInto(m_pDragStartDock, this, &m_rectDragStart);
                else if (site)
                    site->DockControlBar(this, m_pDragStartDock, &m_rectDragStart);
            }
            // Docking may have added borders; the bar is as it was.
            if (CControlBar::m_pDockBar == m_pDragStartDock && GetBarStyle() != m_dwDragStartStyle)
                SetBarStyle(m_dwDragStartStyle);
        }
        if (site)
            site->RecalcLayout();
    }
    if (m_hwndFocusBeforeDrag && ::IsWindow(m_hwndFocusBeforeDrag) && ::GetFocus() == m_hWnd)
        ::SetFocus(m_hwndFocusBeforeDrag);
    m_hwndFocusBeforeDrag = nullptr;
}

void COXCoolToolBar::BarDragMove(UINT flags, CPoint screen)
{
    if (!(flags & MK_LBUTTON)) {
        EndBarDrag(FALSE);
        return;
    }
    CRect moved;
    GetWindowRect(&moved);
    const CPoint at = screen - m_ptDragOffset;
    moved.OffsetRect(at - moved.TopLeft());
    CFrameWnd* main = DYNAMIC_DOWNCAST(CFrameWnd, FwGetMainWnd());
    // The paint pump is bounded; a quit arriving in it is posted again.
    if (main == nullptr || !FwPumpPaintMessages() || !m_bDraggingBar || !GetSafeHwnd()) {
        EndBarDrag(FALSE);
        return;
    }
    m_bMovingBar = TRUE;
    CDockBar* target = nullptr;
    if (m_pDockContext && g_findDockBar)
        target = g_findDockBar(screen.x, screen.y, this);
    if (m_pDockContext == nullptr)
        main->FloatControlBar(this, screen, CBRS_ALIGN_TOP);
    else if (target && !(flags & MK_CONTROL) && g_dockInto)
        g_dockInto(target, this, &moved);
    else
        main->FloatControlBar(this, at, CBRS_ALIGN_TOP);
    m_bMovingBar = FALSE;
    // Floating and docking re-parent the bar: keep the mouse.
    if (m_bDraggingBar && GetSafeHwnd() && ::GetCapture() != m_hWnd)
        SetCapture();
}

void COXCoolToolBar::OnNcPaintCool()
{
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
    dc.ExcludeClipRect(&client);
    COXToolbarSkin* skin = GetToolbarSkin();
    skin->DrawNonClientArea(&dc, window, this);
    CRect rect = window;
    if (m_bCool) {
        Default();
    } else if ((GetStyle() & TBSTYLE_FLAT) && (m_dwStyle & CBRS_GRIPPER)) {
        DrawGripper(&dc, rect);
    }
    DrawIcon(&dc, rect);
    DrawExtraNonClient(&dc, rect);
}

void COXCoolToolBar::EraseNonClient()
{
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    client.OffsetRect(-window.left, -window.top);
    window.OffsetRect(-window.left, -window.top);
    if (!m_bCool) {
        DrawBorders(&dc, window);
        if (!(m_dwStyle & CBRS_BORDER_3D))
            window.InflateRect(1, 1);
    }
    // What lies inside the borders and outside the client area.
    dc.IntersectClipRect(&window);
    dc.ExcludeClipRect(&client);
    SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
}

void COXCoolToolBar::DrawGripper(CDC* dc, CRect& rect)
{
    GetToolbarSkin()->DrawGripper(dc, rect, this);
}

void COXCoolToolBar::DrawIcon(CDC* dc, CRect& rect)
{
    if (!m_hIcon)
        return;
    const int cx = ::GetSystemMetrics(SM_CXSMICON);
    const int cy = ::GetSystemMetrics(SM_CYSMICON);
    const bool docked = !IsFloating();
    CPoint at;
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        at.x = rect.left + (rect.left == 0 && docked ? 10 : 3);
        at.y = rect.left == 0 && docked ? rect.top + (rect.Height() - cy) / 2 : rect.top + 3;
        rect.left = at.x + cx + 1;
    } else {
        at.y = rect.top + (rect.top == 0 && docked ? 10 : 3);
        at.x = rect.left + (rect.Width() - cx) / 2;
        rect.top = at.y + cy + 1;
    }
    ::DrawIconEx(dc->GetSafeHdc(), at.x, at.y, m_hIcon, cx, cy, 0, nullptr, DI_NORMAL);
    m_rectIcon = CRect(at, CSize(cx, cy));
}

void COXCoolToolBar::DrawBorders(CDC* dc, CRect& rect)
{
    const DWORD style = m_dwStyle;
    if (!(style & CBRS_BORDER_ANY))
        return;
    HDC hdc = dc->GetSafeHdc();
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const int cyBorder = ::GetSystemMetrics(SM_CYBORDER);
    auto fill = [hdc](int x, int y, int cx, int cy, COLORREF colour) {
        RECT r = {x, y, x + cx, y + cy};
        ::SetBkColor(hdc, colour);
        ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    CRect r = rect;
    r.right -= 1;
    r.bottom -= 1;
    const int top = (style & CBRS_BORDER_TOP) ? 2 * cyBorder : 0;
    const int bottom = (style & CBRS_BORDER_BOTTOM) ? 2 * cyBorder : 0;
    const bool three = (style & CBRS_BORDER_3D) != 0;
    const int inset = three ? 1 : 0;
    if (style & CBRS_BORDER_TOP)
        fill(r.left, r.top, r.Width() + 1, 1, shadow);
    if (style & CBRS_BORDER_BOTTOM)
        fill(r.left, r.bottom - inset, r.Width() + 1, 1, shadow);
    if (style & CBRS_BORDER_LEFT)
        fill(r.left, r.top + top, 1, r.Height() + 1 - top - bottom, shadow);
    if (style & CBRS_BORDER_RIGHT)
        fill(r.right - inset, r.top + top, 1, r.Height() + 1 - top - bottom, shadow);
    if (three) {
        if (style & CBRS_BORDER_TOP)
            fill(r.left + 1, r.top + 1, r.Width(), 1, light);
        if (style & CBRS_BORDER_LEFT)
            fill(r.left + 1, r.top + 1, 1, r.Height(), light);
        if (style & CBRS_BORDER_BOTTOM)
            fill(r.left, r.bottom, r.Width() + 1, 1, light);
        if (style & CBRS_BORDER_RIGHT)
            fill(r.right, r.top, 1, r.Height() + 1, light);
    }
    const int cx = 2 * ::GetSystemMetrics(SM_CXBORDER);
    const int cy = 2 * cyBorder;
    if (style & CBRS_BORDER_TOP)
        rect.top += cy;
    if (style & CBRS_BORDER_BOTTOM)
        rect.bottom -= cy;
    if (style & CBRS_BORDER_LEFT)
        rect.left += cx;
    if (style & CBRS_BORDER_RIGHT)
        rect.right -= cx;
}

// ---- command updating ----

void COXCoolToolBarCmdUI::Update(BYTE clear, BYTE set)
{
    HWND bar = m_pOther ? m_pOther->GetSafeHwnd() : nullptr;
    if (!bar)
        return;
    TBBUTTON button = {};
    if (!::SendMessageW(bar, TB_GETBUTTON, m_nIndex, reinterpret_cast<LPARAM>(&button)))
        return;
    const BYTE state = static_cast<BYTE>((button.fsState & ~clear) | set);
    if (state == button.fsState)
        return;
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    info.fsState = state;
    ::SendMessageW(bar, TB_SETBUTTONINFOW, m_nIndex, reinterpret_cast<LPARAM>(&info));
}

void COXCoolToolBarCmdUI::Enable(BOOL on)
{
    m_bEnableChanged = TRUE;
    Update(on ? 0 : TBSTATE_ENABLED, on ? TBSTATE_ENABLED : 0);
}

void COXCoolToolBarCmdUI::SetCheck(int check)
{
    Update(TBSTATE_CHECKED | TBSTATE_INDETERMINATE,
           check == 1 ? TBSTATE_CHECKED : (check == 2 ? TBSTATE_INDETERMINATE : 0));
}

void COXCoolToolBar::OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler)
{
    COXCoolToolBarCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (UINT index = 0; index < state.m_nIndexMax; ++index) {
        TBBUTTON b = {};
        SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
        if ((b.fsStyle & TBSTYLE_SEP) && !IsCustomButton(static_cast<int>(index)))
            continue;
        state.m_nIndex = index;
        state.m_nID = static_cast<UINT>(b.idCommand);
        // The bar's own routing first, then the target's.
        if (OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

// ---- layout ----

OXToolBarMetrics COXCoolToolBar::GetMetrics() const
{
    OXToolBarMetrics m;
    m.button = m_sizeButton;
    m.flat = GetSafeHwnd() && (GetStyle() & TBSTYLE_FLAT) != 0;
    m.comCtlVersion = m_dwComCtlVersion;
    m.arrowWidth = m_nArrowWidth;
    m.dropDownArrows = IsDropDownArrows();
    m.indent = m_nIndent;
    HWND hwnd = GetSafeHwnd();
    m.autosizeWidth = [hwnd, this](int index) {
        RECT r = {};
        if (hwnd && ::SendMessageW(hwnd, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
            return static_cast<int>(r.right - r.left);
        return static_cast<int>(m_sizeButton.cx);
    };
    return m;
}

CSize COXCoolToolBar::CalcSize(TBBUTTON* buttons, int count)
{
    return OXToolBarCalcSize(GetMetrics(), buttons, count);
}

int COXCoolToolBar::WrapToolBar(TBBUTTON* buttons, int count, int width)
{
    return OXToolBarWrap(GetMetrics(), buttons, count, width);
}

void COXCoolToolBar::SizeToolBar(TBBUTTON* buttons, int count, int length, BOOL vertical)
{
    OXToolBarSize(GetMetrics(), buttons, count, length, vertical);
}

void COXCoolToolBar::CalcInsideRectEx(CRect& rect, BOOL horizontal)
{
    CalcInsideRect(rect, horizontal);
    TrimIconAndExtraBorders(rect, horizontal);
}

void COXCoolToolBar::TrimIconAndExtraBorders(CRect& rect, BOOL horizontal)
{
    if (m_hIcon) {
        if (horizontal)
            rect.left += ::GetSystemMetrics(SM_CXSMICON) + 2;
        else
            rect.top += ::GetSystemMetrics(SM_CYSMICON) + 2;
    }
    CRect extra(0, 0, 0, 0);
    GetExtraBorders(&extra, horizontal ? 2 : 0);
    rect.left += extra.left;
    rect.top += extra.top;
    rect.right -= extra.right;
    rect.bottom -= extra.bottom;
}

CSize COXCoolToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    DWORD mode = stretch ? LM_STRETCH : 0;
    if (horizontal)
        mode |= LM_HORZ;
    return CalcLayout(mode, -1);
}

CSize COXCoolToolBar::CalcDynamicLayout(int length, DWORD mode)
{
    if (length == -1 && !(mode & (LM_MRUWIDTH | LM_COMMIT)) && (mode & (LM_HORZDOCK | LM_VERTDOCK)))
        return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZDOCK) != 0);
    return CalcLayout(mode, length);
}

CSize COXCoolToolBar::CalcLayout(DWORD mode, int length)
{
    CSize size(0, 0);
    const int count = GetSafeHwnd() ? GetCount() : 0;
    if (count > 0) {
        std::vector<TBBUTTON> buttons(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            GetButton(i, &buttons[static_cast<size_t>(i)]);
        TBBUTTON* data = buttons.data();
        // A hosted window not shown in this orientation is laid out as the
        // image button that stands in for it.
        const int orientation = (mode & LM_HORZDOCK) ? 2 : ((mode & LM_VERTDOCK) ? 1 : 4);
        std::map<int, TBBUTTON> aside;
        for (const auto& entry : m_customButtons) {
            const int i = entry.first;
            if (i >= count || entry.second.m_nFlags == 7 || (entry.second.m_nFlags & orientation))
                continue;
            aside[i] = buttons[static_cast<size_t>(i)];
            buttons[static_cast<size_t>(i)].fsStyle &= static_cast<BYTE>(~TBSTYLE_SEP);
            buttons[static_cast<size_t>(i)].iBitmap = entry.second.m_nImageIndex;
        }
        if (!(m_dwStyle & CBRS_SIZE_FIXED)) {
            if (!(m_dwStyle & CBRS_SIZE_DYNAMIC)) {
                SizeToolBar(data, count, (mode & LM_HORZ) ? 32767 : 0);
            } else if (mode & LM_MRUWIDTH) {
                SizeToolBar(data, count, m_nMRUWidth);
            } else if (mode & LM_HORZDOCK) {
                SizeToolBar(data, count, 32767);
            } else if (mode & LM_VERTDOCK) {
                SizeToolBar(data, count, 0);
            } else if (length != -1) {
                CRect inside(0, 0, 0, 0);
                CalcInsideRectEx(inside, (mode & LM_HORZ) != 0);
                const BOOL vertical = (mode & LM_LENGTHY) != 0;
                const int margin = vertical ? -inside.Height() : -inside.Width();
                SizeToolBar(data, count, length - margin, vertical);
            } else if (m_dwStyle & CBRS_FLOATING) {
                SizeToolBar(data, count, m_nMRUWidth);
            } else {
                SizeToolBar(data, count, (mode & LM_HORZ) ? 32767 : 0);
            }
        }
        size = CalcSize(data, count);
        if (mode & LM_COMMIT) {
            if ((m_dwStyle & CBRS_FLOATING) && (m_dwStyle & CBRS_SIZE_DYNAMIC))
                m_nMRUWidth = size.cx;
            for (auto& entry : aside) {
                TBBUTTON& laid = buttons[static_cast<size_t>(entry.first)];
                entry.second.fsState =
                    static_cast<BYTE>((entry.second.fsState & ~TBSTATE_WRAP) | (laid.fsState & TBSTATE_WRAP));
                laid = entry.second;
            }
            for (int i = 0; i < count; ++i)
                SetButton(i, &buttons[static_cast<size_t>(i)]);
            PlaceCustomButtons();
        }
    } else {
        const DWORD packed = GetSafeHwnd() ? static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE)) : 0;
        const int cx = LOWORD(packed);
        const int cy = HIWORD(packed);
        const bool floating = IsFloating();
        if (floating)
            size = CSize(cx, cy);
        else if (mode & LM_HORZ)
            size = CSize(cx / 2, cy);
        else
            size = CSize(cx, cy / 2);
    }
    CRect inside(0, 0, 0, 0);
    CalcInsideRectEx(inside, (mode & LM_HORZ) != 0);
    size.cx += -inside.Width();
    size.cy += -inside.Height();
    const CSize least = CControlBar::CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
    size.cx = std::max(size.cx, least.cx);
    size.cy = std::max(size.cy, least.cy);
    return size;
}

// ---- profile ----

BOOL COXCoolToolBar::SaveBarState(LPCWSTR section, LPCWSTR name, BOOL properties)
{
    CWinApp* app = FwGetApp();
    if (!app || !section || !name)
        return FALSE;
    if (m_bCustomizable || IsCustomizable(FALSE)) {
        if (!app->m_pszRegistryKey || !app->m_pszProfileName)
            return FALSE;
        HKEY appKey = app->GetSectionKey(L"");
        if (!appKey)
            return FALSE;
        ::RegCloseKey(appKey);

        std::vector<OXButtonSetting> settings;
        for (int i = 0; i < GetCount(); ++i) {
            TBBUTTON b = {};
            SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
            OXButtonSetting s;
            s.idCommand = b.idCommand;
            s.image = b.iBitmap;
            s.style = b.fsStyle;
            s.text = CToolBar::GetButtonText(i);
            s.hasText = !s.text.IsEmpty();
            if (!s.hasText)
                s.text = GetButtonText(static_cast<UINT>(b.idCommand));
            settings.push_back(s);
        }
        std::vector<BYTE> blob = OXWriteButtonsSettings(settings);
        CString value = Format(L"%s_ButtonsSettings", name);
        app->WriteProfileBinary(section, value, blob.data(), static_cast<UINT>(blob.size()));
        app->WriteProfileInt(section, value + L"_Size", static_cast<int>(blob.size()));

        std::vector<OXCustomButtonPosition> positions;
        for (const auto& entry : m_customButtons) {
            CWnd* window = entry.second.m_pCBTemplate ? entry.second.m_pCBTemplate->CBGetWindow() : nullptr;
            if (window && window->GetSafeHwnd())
                positions.push_back({entry.first, window->GetDlgCtrlID()});
        }
        blob = OXWriteCustomButtonsPositions(positions);
        value = Format(L"%s_CustomButtonsPositions", name);
        app->WriteProfileBinary(section, value, blob.data(), static_cast<UINT>(blob.size()));
        app->WriteProfileInt(section, value + L"_Size", static_cast<int>(blob.size()));

        HKEY root = app->GetAppRegistryKey();
        if (root) {
            GetToolBarCtrl().SaveState(root, section, name);
            ::RegCloseKey(root);
        }
    }
    if (!g_registrySaved) {
        g_registrySaved = true;
        std::vector<OXCustomButtonSetting> entries;
        for (int key : RegistryIds()) {
            const OXCUSTOMBUTTONDESCRIPTOR& d = Registry()[key];
            entries.push_back({key, d.m_nWidth, d.m_nHeight, d.m_nFlags, d.m_nImageIndex});
        }
        std::vector<BYTE> blob =
            OXWriteCustomButtonsSettings(entries, [](const OXCustomButtonSetting& e, OXByteWriter& w) {
                if (COXCustomButtonWnd* object = Registry()[e.key].m_pCBTemplate)
                    object->CBSaveState(w);
            });
        app->WriteProfileBinary(section, L"Toolbars_CustomButtonsSettings", blob.data(),
                                static_cast<UINT>(blob.size()));
        app->WriteProfileInt(section, L"Toolbars_CustomButtonsSettings_Size", static_cast<int>(blob.size()));
    }
    if (properties) {
        const CString sub = Format(L"%s_%s", section, name);
        auto put = [&](LPCWSTR key, int value) { app->WriteProfileInt(sub, key, value); };
        const DWORD style = GetStyle();
        put(L"Cool", m_bCool);
        put(L"Gripper", (m_dwStyle & CBRS_GRIPPER) ? 1 : 0);
        put(L"Separator", m_bSeparator);
        put(L"Flat", (style & TBSTYLE_FLAT) ? 1 : 0);
        put(L"List", (style & TBSTYLE_LIST) ? 1 : 0);
        put(L"DropDownArrow", IsDropDownArrows());
        put(L"Indent", m_nIndent);
        for (int kind = 0; kind < 3; ++kind)
            for (int state = 0; state < 4; ++state)
                put(kColorKeys[state][kind], static_cast<int>(m_colors[state][kind]));
        put(L"TextType", static_cast<int>(m_nTextType));
        put(L"TextRows", static_cast<int>(SendMessage(TB_GETTEXTROWS)));
        put(L"MinButtonsWidth", m_nMinWidth);
        put(L"MaxButtonsWidth", m_nMaxWidth);
        put(L"Customizable", m_bCustomizable);
    }
    return TRUE;
}

BOOL COXCoolToolBar::LoadBarState(LPCWSTR section, LPCWSTR name, BOOL properties)
{
    CWinApp* app = FwGetApp();
    if (!app || !section || !name || !GetSafeHwnd())
        return FALSE;
    bool resize = false;
    if (properties) {
        const CString sub = Format(L"%s_%s", section, name);
        auto get = [&](LPCWSTR key) { return static_cast<int>(app->GetProfileInt(sub, key, -1)); };
        int v = get(L"Customizable");
        if (v != -1)
            SetCustomizable(v, TRUE);
        if ((v = get(L"Cool")) != -1)
            m_bCool = v;
        if ((v = get(L"Gripper")) != -1)
            SetBarStyle(v ? (m_dwStyle | CBRS_GRIPPER) : (m_dwStyle & ~static_cast<DWORD>(CBRS_GRIPPER)));
        if ((v = get(L"Separator")) != -1)
            m_bSeparator = v;
        if ((v = get(L"Flat")) != -1)
            ModifyStyle(v ? 0 : TBSTYLE_FLAT, v ? TBSTYLE_FLAT : 0);
        if ((v = get(L"List")) != -1) {
            ModifyStyle(v ? 0 : TBSTYLE_LIST, v ? TBSTYLE_LIST : 0);
            resize = true;
        }
        if ((v = get(L"DropDownArrow")) != -1)
            SetDropDownArrows(v);
        if ((v = get(L"Indent")) >= 0 && v <= kMaxIndent && SendMessage(TB_SETINDENT, static_cast<WPARAM>(v)))
            m_nIndent = v;
        for (int kind = 0; kind < 3; ++kind)
            for (int state = 0; state < 4; ++state)
                if ((v = get(kColorKeys[state][kind])) != -1)
                    m_colors[state][kind] = static_cast<COLORREF>(v);
        if ((v = get(L"TextType")) != -1 && static_cast<UINT>(v) != m_nTextType) {
            if (v == 3)
                SetButtonTextType(0, 0xFFFF, 4);
            SetButtonTextType(0, 0xFFFF, static_cast<UINT>(v));
            resize = true;
        }
        if ((v = get(L"TextRows")) != -1 && v != static_cast<int>(SendMessage(TB_GETTEXTROWS))) {
            SendMessage(TB_SETMAXTEXTROWS, static_cast<WPARAM>(v));
            resize = true;
        }
        const int minWidth = get(L"MinButtonsWidth");
        const int maxWidth = get(L"MaxButtonsWidth");
        if ((minWidth != -1 && minWidth != m_nMinWidth) || (maxWidth != -1 && maxWidth != m_nMaxWidth)) {
            if (maxWidth != -1 && maxWidth != m_nMaxWidth)
                resize = true;
            SetButtonsMinMaxWidth(minWidth != -1 ? minWidth : m_nMinWidth, maxWidth != -1 ? maxWidth : m_nMaxWidth);
        }
    }

    // The registry block: read whole before anything is applied.
    if (!g_registryLoaded &&
        static_cast<int>(app->GetProfileInt(section, L"Toolbars_CustomButtonsSettings_Size", -1)) != -1) {
        g_registryLoaded = true;
        LPBYTE data = nullptr;
        UINT bytes = 0;
        if (app->GetProfileBinary(section, L"Toolbars_CustomButtonsSettings", &data, &bytes)) {
            // An entry without a registered kind has no object to read its
            // own bytes: the block is not taken at all.
            std::vector<OXCustomButtonSetting> entries;
            auto readOwn = [](const OXCustomButtonSetting& e, OXByteReader& r) {
                auto it = Registry().find(e.key);
                if (it == Registry().end() || !it->second.m_pCBTemplate)
                    return false;
                return it->second.m_pCBTemplate->CBLoadState(r);
            };
            const int declared =
                static_cast<int>(app->GetProfileInt(section, L"Toolbars_CustomButtonsSettings_Size", -1));
            if (declared == static_cast<int>(bytes) && OXReadCustomButtonsSettings(data, bytes, entries, readOwn)) {
                for (const auto& e : entries) {
                    OXCUSTOMBUTTONDESCRIPTOR& d = Registry()[e.key];
                    d.m_nWidth = e.width;
                    d.m_nHeight = e.height;
                    d.m_nFlags = e.visibility;
                    d.m_nImageIndex = e.image;
                }
            }
            delete[] data;
        }
    }

    if (!(IsCustomizable(FALSE) || m_bCustomizable) || !app->m_pszRegistryKey || !app->m_pszProfileName)
        return FALSE;
    HKEY root = app->GetAppRegistryKey();
    if (!root)
        return FALSE;

    // Every blob is checked before the toolbar changes: a damaged profile
    // leaves the bar as it was.
    auto readBlob = [&](const CString& value, std::vector<BYTE>& out, bool& present) {
        present = static_cast<int>(app->GetProfileInt(section, value + L"_Size", -1)) != -1;
        if (!present)
            return true;
        const int declared = static_cast<int>(app->GetProfileInt(section, value + L"_Size", -1));
        LPBYTE data = nullptr;
        UINT bytes = 0;
        if (!app->GetProfileBinary(section, value, &data, &bytes))
            return false;
        out.assign(data, data + bytes);
        delete[] data;
        return declared == static_cast<int>(bytes);
    };
    std::vector<BYTE> buttonsBlob;
    std::vector<BYTE> positionsBlob;
    bool hasButtons = false;
    bool hasPositions = false;
    std::vector<OXButtonSetting> settings;
    std::vector<OXCustomButtonPosition> positions;
    if (!readBlob(Format(L"%s_ButtonsSettings", name), buttonsBlob, hasButtons) ||
        !readBlob(Format(L"%s_CustomButtonsPositions", name), positionsBlob, hasPositions) ||
        (hasButtons && !OXReadButtonsSettings(buttonsBlob.data(), buttonsBlob.size(), settings)) ||
        (hasPositions && !OXReadCustomButtonsPositions(positionsBlob.data(), positionsBlob.size(), positions))) {
        ::RegCloseKey(root);
        return FALSE;
    }

    m_bUpdating = TRUE;
    // Hosted windows come out before the control's own state comes back and
    // go in again at their saved places.
    // A saved list with no hosted windows in it (a count of 0) still means
    // the current ones go.
    // Each is kept by its window, in button order: a template and its clone
    // on one bar share a control id, and either would otherwise be lost.
    struct TakenOut {
        int id;
        OXCUSTOMBUTTONDESCRIPTOR d;
    };
    std::vector<TakenOut> removed;
    std::vector<OXCUSTOMBUTTONDESCRIPTOR> dropped;
    if (hasPositions && !positionsBlob.empty()) {
        std::vector<int> indexes;
        for (const auto& entry : m_customButtons)
            indexes.push_back(entry.first);
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            OXCUSTOMBUTTONDESCRIPTOR d = m_customButtons[*it];
            CWnd* window = d.m_pCBTemplate ? d.m_pCBTemplate->CBGetWindow() : nullptr;
            if (window && window->GetSafeHwnd() && !d.m_pCBTemplate->CBIsTemporary())
                removed.insert(removed.begin(), TakenOut{window->GetDlgCtrlID(), d});
            else
                dropped.push_back(d);
            // Forgotten first, so the deletion does not end the window.
            m_customButtons.erase(*it);
            SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(*it));
        }
    }
    GetToolBarCtrl().RestoreState(root, section, name);
    ::RegCloseKey(root);
    for (const auto& s : settings) {
        if (s.style & TBSTYLE_SEP)
            continue;
        const int index = CommandToIndex(static_cast<UINT>(s.idCommand));
        if (index < 0)
            continue;
        SetButtonInfo(index, static_cast<UINT>(s.idCommand), s.style, s.image);
        if (s.hasText)
            CToolBar::SetButtonText(index, s.text);
        else if (!s.text.IsEmpty())
            m_hiddenTexts[static_cast<UINT>(s.idCommand)] = s.text;
    }
    for (const auto& p : positions) {
        auto it = std::find_if(removed.begin(), removed.end(), [&](const TakenOut& t) {
            CWnd* window = t.d.m_pCBTemplate->CBGetWindow();
            return t.id == p.windowId && window && window->GetSafeHwnd();
        });
        if (it != removed.end()) {
            if (p.index > GetCount())
                continue;
            TBBUTTON sep = {};
            sep.iBitmap = -1;
            sep.fsStyle = TBSTYLE_SEP;
            sep.iString = -1;
            if (SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(p.index), reinterpret_cast<LPARAM>(&sep))) {
                OXCUSTOMBUTTONDESCRIPTOR d = Registry().count(p.windowId) ? Registry()[p.windowId] : it->d;
                d.m_pCBTemplate = it->d.m_pCBTemplate;
                m_customButtons[p.index] = d;
            }
            removed.erase(it);
        } else {
            InsertCustomButton(p.index, FindCustomButtonType(p.windowId), WS_CHILD | WS_VISIBLE, 0, HostedWindowClass(),
                               L"");
        }
    }
    // Hosted windows the profile does not place again lost their buttons:
    // their objects hear so, and no window is left over the restored buttons.
    for (const TakenOut& t : removed)
        dropped.push_back(t.d);
    for (const OXCUSTOMBUTTONDESCRIPTOR& d : dropped) {
        if (!d.m_pCBTemplate)
            continue;
        // Hidden first: the object may end itself when told.
        CWnd* window = d.m_pCBTemplate->CBGetWindow();
        if (window && window->GetSafeHwnd())
            window->ShowWindow(SW_HIDE);
        d.m_pCBTemplate->CBDelete();
    }
    SetButtonTextType(0, 0xFFFF, m_nTextType);
    m_bUpdating = FALSE;
    PlaceCustomButtons();
    if (resize) {
        if (SendMessage(TB_GETTEXTROWS))
            UpdateSizes();
        else {
            SetSizes(CSize(m_sizeImage.cx + 7, m_sizeImage.cy + 6), m_sizeImage);
            SendMessage(TB_AUTOSIZE);
        }
        RedrawToolBar(TRUE, FALSE);
    }
    return TRUE;
}

// ---- button drag and drop ----

namespace {

std::vector<OXCommandMenuItem> MenuItems(HMENU menu, int depth)
{
    std::vector<OXCommandMenuItem> items;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 32; ++i) {
        OXCommandMenuItem item;
        wchar_t text[OX_MENU_TEXT_LIMIT + 1] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, OX_MENU_TEXT_LIMIT + 1, MF_BYPOSITION);
        item.text = text;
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

COXSHBDropSource* COXCoolToolBar::GetDropSource()
{
    m_dropSource.m_pWnd = this;
    return &m_dropSource;
}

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
    HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!global)
        return nullptr;
    void* block = ::GlobalLock(global);
    memcpy(block, bytes.data(), bytes.size());
    ::GlobalUnlock(global);
    auto* source = new COleDataSource;
    source->CacheGlobalData(OXCommandButtonFormat(), global);
    return source;
}

DROPEFFECT COXCoolToolBar::DoButtonDragDrop(COleDataSource* data, COleDropSource* source)
{
    return data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, source);
}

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

BOOL COXCoolToolBar::OnDragOver(OleDropTargetInfo* info)
{
    if (!IsCustomizable(TRUE))
        return FALSE;
    info->lResult = DROPEFFECT_NONE;
    if (!info->pDataObject || !info->pDataObject->IsDataAvailable(OXCommandButtonFormat()))
        return TRUE;
    TBINSERTMARK none = {-1, 0};
    auto refuse = [&]() {
        SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&none));
        info->lResult = DROPEFFECT_NONE;
        return TRUE;
    };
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
    if (!::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, query.hdr.idFrom, reinterpret_cast<LPARAM>(&query)))
        return refuse();
    TBINSERTMARK mark = {index, 0};
    if (index == count && count != 0) {
        mark.iButton = count - 1;
        mark.dwFlags = TBIMHT_AFTER;
    } else {
        RECT rect = {};
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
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
    if (!m_bOwnDrag)
        m_bDragEntered = FALSE;
    return TRUE;
}

BOOL COXCoolToolBar::OnDrop(OleDropTargetInfo* info)
{
    if (!IsCustomizable(TRUE))
        return FALSE;
    info->lResult = 0;
    struct EndDrop {
        BOOL& entered;
        ~EndDrop() { entered = FALSE; }
    } end{m_bDragEntered};
    if (!(info->dropEffect & (DROPEFFECT_COPY | DROPEFFECT_MOVE)))
        return TRUE;
    TBINSERTMARK mark = {-1, 0};
    SendMessage(TB_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    const int count = GetCount();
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
    int target = b < 0 ? 0 : b + (after ? 1 : 0);
    target = std::min(target, count);
    if (m_bOwnDrag && c >= 0) {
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
    if (IsCustomButton(to))
        RedrawToolBar(FALSE, TRUE);
    return TRUE;
}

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
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(COXCoolToolBar)))
            return FALSE;
    }
    return TRUE;
}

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
    if (!m_bCustomizing && !(IsCustomizable(TRUE) && keyOk))
        return 0;
    TBBUTTON button = {};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    if (!(button.fsStyle & TBSTYLE_SEP) && (button.fsState & TBSTATE_PRESSED))
        SendMessage(TB_SETSTATE, static_cast<WPARAM>(button.idCommand), MAKELONG(button.fsState & ~TBSTATE_PRESSED, 0));
    NMTOOLBARW query = *info;
    query.hdr.code = TBN_QUERYDELETE;
    if (!::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, query.hdr.idFrom, reinterpret_cast<LPARAM>(&query)))
        return 0;
    const BOOL wasCustomizing = m_bCustomizing;
    if (m_nSelectedButton != index)
        SetSelectedButton(index);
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
    if (!window.PtInRect(cursor))
        m_bDragEntered = TRUE;
    if (data) {
        COXSHBDropSource* source = GetDropSource();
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
    if (!wasCustomizing)
        SetSelectedButton(-1);
    return 0;
}
