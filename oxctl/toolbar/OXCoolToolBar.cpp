// COXCoolToolBar: construction, the windows hosted in custom buttons, the
// look (texts, colours, redrawing), the messages and command updating. Its
// other concerns have files of their own beside it: customisation
// (OXCoolToolBarCustomize.cpp), the non-client frame (OXCoolToolBarPaint.cpp),
// layout and the bar's own drag (OXCoolToolBarLayout.cpp), the saved state
// (OXCoolToolBarState.cpp), button drag and drop (OXCoolToolBarDrag.cpp).
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/OXCoolToolBarRegistry.h"

#include <windowsx.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(COXCoolToolBar, CMFCToolBar)

const UINT g_nPopupBarOk = ::RegisterWindowMessageW(L"_POPUPBAR_OK_");
// The numbers are handed out at run time and equal strings give equal numbers, so sender and
// receiver agree without a shared constant. They cannot be used as case labels.
const UINT g_nPopupBarCancel = ::RegisterWindowMessageW(L"_POPUPBAR_CANCEL_");
const UINT g_nPopupBarCustomButtonPicked = ::RegisterWindowMessageW(L"_POPUPBAR_CUSTOMBUTTONPICKED_");
const UINT g_nPopupBarTearOff = ::RegisterWindowMessageW(L"_POPUPBAR_TEAROFF_");

namespace {

// Gives the width in pixels to allow for a drop-down arrow. It depends on system metrics, so
// WindowProc calls it again on WM_SETTINGCHANGE.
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
    // A failed measurement leaves the width at 0, and 12 is used instead so that the arrow still
    // gets room.
    return size.cx > 0 ? size.cx : 12;
}

}  // namespace

COXCoolToolBar::COXCoolToolBar()
{
    m_bSeparator = TRUE;
    m_nArrowWidth = MeasureArrowWidth();
    m_dwComCtlVersion = OXEnsureComCtlVersion();
}

// MFC builds the class name from the parameters and registers the class once, so repeated calls
// return the same class. CS_DBLCLKS is what makes double-clicks reach the hosted windows.
LPCWSTR COXCoolToolBar::HostedWindowClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS);
}

// Turns a registered id into its position in the registry's id list, the form in which
// MakeCustomButton and InsertCustomButton take a type. An unknown id gives -1, which both of them
// refuse.
int COXCoolToolBar::FindCustomButtonType(int id)
{
    const auto& ids = OXCustomButtonRegistryIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

// Supplies a window for one button of a registered type. The first button gets the registered
// template itself, with its window created now; while that window exists, further buttons get
// clones. The descriptor is written only on success, so a caller can ignore it after FALSE.
BOOL COXCoolToolBar::MakeCustomButton(int position, OXCUSTOMBUTTONDESCRIPTOR& descriptor, DWORD style, DWORD value,
                                      LPCWSTR className, LPCWSTR text)
{
    if (position < 0 || static_cast<size_t>(position) >= OXCustomButtonRegistryIds().size())
        return FALSE;
    OXCUSTOMBUTTONDESCRIPTOR& registered =
        OXCustomButtonRegistry()[OXCustomButtonRegistryIds()[static_cast<size_t>(position)]];
    if (!registered.m_pCBTemplate)
        return FALSE;
    CWnd* existing = registered.m_pCBTemplate->CBGetWindow();
    if (existing && existing->GetSafeHwnd()) {
        COXCustomButtonWnd* clone = registered.m_pCBTemplate->CBClone(this);
        if (!clone)
            return FALSE;
        descriptor = registered;
        // The size and flags are shared with the registered type but the window must not be, or
        // two buttons would place the same window in turn.
        descriptor.m_pCBTemplate = clone;
        return TRUE;
    }
    if (!registered.m_pCBTemplate->CBCreate(registered.m_nID, this, style, value, className, text))
        return FALSE;
    descriptor = registered;
    return TRUE;
}

// A separator is inserted first to hold the place, then the window is made and recorded under that
// index, and PlaceCustomButton fits the two together. index may equal the button count, which
// appends.
BOOL COXCoolToolBar::InsertCustomButton(int index, int position, DWORD style, DWORD value, LPCWSTR className,
                                        LPCWSTR text)
{
    if (index < 0 || index > GetCount() || position < 0 ||
        static_cast<size_t>(position) >= OXCustomButtonRegistryIds().size())
        return FALSE;
    TBBUTTON sep = {};
    sep.iBitmap = -1;
    sep.fsStyle = TBSTYLE_SEP;
    sep.iString = -1;
    const BOOL updating = m_bUpdating;
    // Keeps the TB_INSERTBUTTONA handler from redrawing the bar while the new separator has no
    // window yet. The old value is restored rather than FALSE, so an update begun by a caller
    // stays in force.
    m_bUpdating = TRUE;
    const BOOL inserted =
        SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sep)) != 0;
    m_bUpdating = updating;
    if (!inserted)
        return FALSE;
    OXCUSTOMBUTTONDESCRIPTOR descriptor;
    if (MakeCustomButton(position, descriptor, style, value, className, text)) {
        // The insert handler has already moved the entries from this index on up by one, so the
        // key is free.
        m_customButtons[index] = descriptor;
        PlaceCustomButton(index);
        RedrawToolBar(TRUE, TRUE);
        return TRUE;
    }
    // Deleting the placeholder also moves the shifted entries of m_customButtons back down.
    m_bUpdating = TRUE;
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index));
    m_bUpdating = updating;
    return FALSE;
}

// Fits a button to its hosted window in the bar's present state. Where the window is wanted, the
// button becomes a separator as wide as the window, which is laid over it; elsewhere the window is
// hidden and an ordinary image button takes its place.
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
    // One bit for the bar's state: 4 floating, 2 docked horizontally, 1 otherwise. Flags of 6
    // therefore show the window on a floating or horizontal bar and the plain button on a vertical
    // one.
    const int state = IsFloating() ? 4 : ((m_dwStyle & CBRS_ORIENT_HORZ) ? 2 : 1);
    const bool wanted = d.m_nFlags == 7 || (d.m_nFlags & state) != 0;
    const int id = window->GetDlgCtrlID();
    UINT oldId = 0;
    UINT oldStyle = 0;
    int oldImage = 0;
    GetButtonInfo(index, oldId, oldStyle, oldImage);
    if (wanted) {
        // For a separator the image slot holds its width in pixels. Comparing first avoids
        // resetting the button when nothing changed, as this runs on each RedrawToolBar.
        if (!(oldStyle & TBSTYLE_SEP) || oldImage != d.m_nWidth || static_cast<int>(oldId) != id)
            SetButtonInfo(index, static_cast<UINT>(id), TBSTYLE_SEP, d.m_nWidth);
        CRect rect;
        CToolBar::GetItemRect(index, &rect);
        rect.DeflateRect(2, 0);
        // A lower window is centred in the row: with a row of 30 and a height of 22, the top moves
        // down by 4. A higher one keeps the row's top and reaches below it.
        if (d.m_nHeight > 0) {
            const int row = rect.Height();
            if (d.m_nHeight < row)
                rect.top += (row - d.m_nHeight) / 2;
            rect.bottom = rect.top + d.m_nHeight;
        }
        // Combo boxes are moved down further by an amount taken from the first button: if that
        // ends at 30, the shift is (30 - 22) / 2 + 1 = 5.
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
            // Used when the control cannot report the button. Otherwise autosize is added to the
            // styles it already has, so those are not lost.
            BYTE style = TBSTYLE_AUTOSIZE;
            if (SendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info)) >= 0)
                style = static_cast<BYTE>(info.fsStyle | TBSTYLE_AUTOSIZE);
            info.fsStyle = style;
            SendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        }
        window->ShowWindow(SW_HIDE);
    }
    // The visible bit read at the start is put back if the calls above changed it, so placing
    // windows does not show or hide the bar.
    if (((GetStyle() & WS_VISIBLE) != 0) != (visible != FALSE))
        ModifyStyle(visible ? 0 : WS_VISIBLE, visible ? WS_VISIBLE : 0);
    return TRUE;
}

// A negative last means up to the last button. Only indexes with a hosted window are visited, as
// m_customButtons holds no others.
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

// Compares the id of the hosted window, not the command id of a button, so ordinary buttons are
// not found. Entries whose window is not created are passed over.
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
    // Only the fallback skin made by GetToolbarSkin belongs to the bar. The current skin is shared
    // and is not deleted here.
    delete m_pOwnSkin;
}

// Creates the bar with what the loaded common controls can do: from 4.71 on it is transparent and
// has drop-down arrows, before that it is only flat.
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
    // Registration needs an existing window, so it follows both ways of creating it.
    m_dropTarget.Register(this);
    static const wchar_t kNoStrings[2] = {0, 0};
    SendMessage(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(kNoStrings));
    return TRUE;
}

// Where the control keeps this style itself, the control is asked, so a change made by message
// directly is seen too. The member answers for older controls and before the window exists.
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
    // Remembered only after the control accepted the limits, so the members do not hold widths
    // that are not in use.
    m_nMinWidth = minWidth;
    m_nMaxWidth = maxWidth;
    return TRUE;
}

// Takes over the button size the control arrived at, packed with the width in the low word and the
// height in the high word, so that the framework lays out with the same numbers. The image size
// stays as it is.
void COXCoolToolBar::UpdateSizes()
{
    const DWORD size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
    SetSizes(CSize(LOWORD(size), HIWORD(size)), m_sizeImage);
    SendMessage(TB_AUTOSIZE);
}

// Command 0 and a command without a string resource both give an empty string.
CString COXCoolToolBar::CommandString(UINT command) const
{
    CString text;
    if (command == 0 || !text.LoadString(command))
        return CString();
    return text;
}

// Sets the texts of the buttons whose ids lie in the range, both ends included. Types 0 and 1 use
// the command's string, 2 the main window's menu, and 4 leaves the text empty; larger values count
// as 4. Type 3 is recorded but keeps the texts already there. The type is remembered so that
// TBN_TOOLBARCHANGE can apply it again.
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
        // Separators show no text, and this also passes over hosted windows that stand in a
        // separator.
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

// Does not return null: without a current skin, or with one that has no toolbar part, a classic
// painter is made on first need and kept for the life of the bar.
COXToolbarSkin* COXCoolToolBar::GetToolbarSkin()
{
    if (COXSkin* skin = OXGetCurrentSkin())
        if (COXToolbarSkin* toolbarSkin = skin->GetToolbarSkin())
            return toolbarSkin;
    if (!m_pOwnSkin)
        m_pOwnSkin = new COXToolbarSkinClassic;
    return m_pOwnSkin;
}

// Brings windows and pixels up to date. recalculate lays out the parent frame again and repaints
// button by button, frame has the non-client area computed and drawn again, and with neither the
// whole bar is redrawn. It does nothing while m_bUpdating is set.
void COXCoolToolBar::RedrawToolBar(BOOL recalculate, BOOL frame)
{
    if (m_bUpdating || !GetSafeHwnd())
        return;
    // Comes before the visibility test so that a hidden bar has its windows in place when it is
    // shown.
    PlaceCustomButtons();
    if (!IsWindowVisible())
        return;
    if (recalculate) {
        if (CWnd* parent = GetParentFrame())
            if (CFrameWnd* frameWnd = DYNAMIC_DOWNCAST(CFrameWnd, parent))
                frameWnd->RecalcLayout();
        // The rectangles are read only after the layout above, which can move the buttons. Each
        // button is painted at once and then marked valid, so a later WM_PAINT does not draw it
        // again.
        for (int i = 0; i < GetCount(); ++i) {
            CRect rect;
            CToolBar::GetItemRect(i, &rect);
            ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            ::ValidateRect(m_hWnd, &rect);
        }
        if (frame)
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    } else if (frame) {
        // Nothing moves or changes size; SWP_FRAMECHANGED alone makes Windows send WM_NCCALCSIZE,
        // which applies the bar's own borders.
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
    // The control gives no rectangle for a hidden button, and then nothing is redrawn.
    if (SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)))
        ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- notifications and messages ----

BOOL COXCoolToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Answers the notifications the control sends to its parent, which the framework hands back to
    // the bar. Returning TRUE means handled; other messages and codes go to the base class.
    if (message != WM_NOTIFY)
        return CMFCToolBar::OnChildNotify(message, wParam, lParam, result);
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    LRESULT answer = 0;
    switch (header->code) {
    // TRUE permits the change. With 0 the customize dialog would not let a button be inserted or
    // removed.
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE: answer = TRUE; break;
    // Buttons added while customizing come without the bar's text type, so it is applied to all
    // ids again.
    case TBN_TOOLBARCHANGE: SetButtonTextType(0, 0xFFFF, m_nTextType); break;
    case TBN_ENDDRAG: break;
    case TBN_BEGINDRAG: answer = OnBeginDrag(reinterpret_cast<NMTOOLBARW*>(lParam)); break;
    case TBN_DROPDOWN:
        // The skins read this id, and the XP painter draws the button once as plain background and
        // resets it.
        m_nDroppedButton = reinterpret_cast<NMTOOLBARW*>(lParam)->iItem;
        answer = TBDDRET_DEFAULT;
        break;
    case TBN_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<NMTOOLBARW*>(lParam);
        // The control asks for item 0, 1, 2 and so on until the answer is FALSE, so running past
        // the end of the list is the normal way to finish.
        if (info->iItem < 0 || static_cast<size_t>(info->iItem) >= m_customizableCommands.size()) {
            answer = FALSE;
            break;
        }
        const UINT command = m_customizableCommands[static_cast<size_t>(info->iItem)];
        // A command's place in the list is also its image index: the command at position 3 uses
        // image 3.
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

// The central place where bar state follows the control. Inserting, deleting and moving buttons
// renumber the index-keyed data, position changes leave work for idle time, and mouse messages are
// shared between customizing, the bar's own drag and normal use. A case that breaks goes on to the
// base class at the end.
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
            // A mark at or after the new button moves with its button: selection 3 becomes 4 after
            // an insertion at 2. The value -1 for no button is below any valid index and stays.
            if (m_nSelectedButton >= index)
                ++m_nSelectedButton;
            if (m_nDraggedButton >= index)
                ++m_nDraggedButton;
            // Map keys cannot be changed in place, so a renumbered copy is built and swapped in.
            // Inserting at 2 turns the keys 1 and 4 into 1 and 5.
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
        // Taken before the deletion, since afterwards it could not be told whether the last button
        // was the one removed.
        const int before = GetCount();
        const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
        if (r) {
            ValidateRect(nullptr);
            auto it = m_customButtons.find(index);
            if (it != m_customButtons.end()) {
                // The hosted window goes with its button, and it must be told before the entry
                // that leads to it is erased.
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
            // The nested deletions run this same case, so a row of separators at that end
            // disappears one after another. The flag keeps them from redrawing, and one redraw
            // follows below.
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
        // The moved button takes its new index and those between close the gap. Moving 1 to 3
        // turns 2 into 1 and 3 into 2; moving 3 to 1 pushes 1 and 2 up by one.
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
        // Buttons outside this range keep their index and command, so only the windows between the
        // two positions are placed again.
        PlaceCustomButtons(std::min(from, to), std::max(from, to));
        return r;
    }
    case WM_WINDOWPOSCHANGED: {
        const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
        // Runs after the base class has handled the new position, and before the handlers below
        // are told about it.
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
        // Bit 2 asks for the hosted windows to be placed and bit 1 for a full redraw. Both wait
        // for the next idle update, so a series of position changes costs one pass.
        m_dwPending |= 2;
        SendMessage(WM_NCPAINT);
        return r;
    }
    case WM_IDLEUPDATECMDUI:
        if (IsWindowVisible()) {
            const DWORD pending = m_dwPending;
            // Cleared before the work, because a redraw can lay out the frame and move the bar,
            // which sets bits again. Those then survive for the next idle update. A hidden bar
            // keeps its bits until it is visible.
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
        // With wParam FALSE lParam points to a plain RECT, but the first rectangle of
        // NCCALCSIZE_PARAMS lies at the same address, so both forms can be read this way.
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
        // Trimming can take more than a very small bar has. The client area then becomes empty
        // rather than inverted.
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
                // Must be read before the control paints, since painting validates the area. It is
                // then invalidated once more so that the base class paints it too.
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
        // Returning 0 tells Windows that the background has not been erased, leaving it to the
        // skin's painting.
        if (!GetToolbarSkin()->EraseBackgroundNormally())
            return 0;
        break;
    case WM_SETTINGCHANGE:
        m_nArrowWidth = MeasureArrowWidth();
        RedrawToolBar(TRUE, FALSE);
        break;
    case WM_COMMAND:
        // lParam is 0 for menus and accelerators. Notifications from hosted controls carry a
        // window handle there and are not taken for customize commands.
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
            // Any mouse button selects while customizing. Right and middle presses end here, but a
            // left press goes on to the control, which needs it to begin dragging a button.
            SetSelectedButton(ButtonAtPoint(pt));
            if (message != WM_LBUTTONDOWN)
                return 0;
            const LRESULT r = CMFCToolBar::WindowProc(message, wParam, lParam);
            SetSelectedButton(m_nSelectedButton);
            return r;
        }
        if (message == WM_LBUTTONDOWN && !m_bEmptyAreaClicks) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // A negative answer means that the point is on no button or on a separator. Such
            // presses are dropped unless clicks on the empty area are wanted.
            if (SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)) < 0)
                return 0;
        }
        if (message == WM_LBUTTONDOWN) {
            CWnd* main = FwGetMainWnd();
            // The main window decides whether bars are dragged by their own code. If so, a press
            // beside the buttons starts that drag, and the framework's docking does not see the
            // press.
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
            // Screen coordinates are used because the bar moves under the mouse, and client
            // coordinates would move with it.
            CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            ClientToScreen(&screen);
            BarDragMove(static_cast<UINT>(wParam), screen);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        // The keyboard is cut off during a drag: Escape cancels it and other keys are swallowed.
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
        // Answering HTCLIENT makes Windows send ordinary client mouse messages for these places,
        // so WM_LBUTTONDOWN above gets to see the press.
        if ((hit == HTNOWHERE || hit == HTBORDER) &&
            window.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))))
            return HTCLIENT;
        return hit;
    }
    case WM_CANCELMODE: EndBarDrag(TRUE); break;
    // lParam names the new owner of the mouse. Capture changes while m_bMovingBar is set come from
    // moving the bar itself and do not end the drag.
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
            // A click's command may have destroyed the bar, so the handle is checked. The update
            // then shows new button states at once instead of at the next idle time.
            if (GetSafeHwnd())
                SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            return r;
        }
    case WM_RBUTTONUP:
        if (customizing && m_nSelectedButton != -1) {
            // The mouse position is relative to the bar, while a popup menu is placed in screen
            // coordinates.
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

// ---- command updating ----

void COXCoolToolBarCmdUI::Update(BYTE clear, BYTE set)
{
    HWND bar = m_pOther ? m_pOther->GetSafeHwnd() : nullptr;
    if (!bar)
        return;
    TBBUTTON button = {};
    if (!::SendMessageW(bar, TB_GETBUTTON, m_nIndex, reinterpret_cast<LPARAM>(&button)))
        return;
    // Bits are cleared before others are set, so a bit named in both ends up set. An enabled,
    // checked button given the indeterminate state becomes enabled and indeterminate.
    const BYTE state = static_cast<BYTE>((button.fsState & ~clear) | set);
    // These updates run again and again in idle time; without this test the control would be sent
    // a change for states that stay the same.
    if (state == button.fsState)
        return;
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    // The number is taken as a position, not a command id, so just this button changes even if
    // another has the same command. Only the state is written.
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    info.fsState = state;
    ::SendMessageW(bar, TB_SETBUTTONINFOW, m_nIndex, reinterpret_cast<LPARAM>(&info));
}

void COXCoolToolBarCmdUI::Enable(BOOL on)
{
    // Tells DoUpdate that a handler has decided, so it does not disable the button for want of
    // one.
    m_bEnableChanged = TRUE;
    Update(on ? 0 : TBSTATE_ENABLED, on ? TBSTATE_ENABLED : 0);
}

void COXCoolToolBarCmdUI::SetCheck(int check)
{
    // Both bits are cleared first, so the two states exclude each other: 1 is checked, 2
    // indeterminate and other values neither.
    Update(TBSTATE_CHECKED | TBSTATE_INDETERMINATE,
           check == 1 ? TBSTATE_CHECKED : (check == 2 ? TBSTATE_INDETERMINATE : 0));
}

// Walks through the buttons and offers each command to the update handlers. They answer through
// the COXCoolToolBarCmdUI object, whose Update writes to the button at m_nIndex.
void COXCoolToolBar::OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler)
{
    COXCoolToolBarCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (UINT index = 0; index < state.m_nIndexMax; ++index) {
        TBBUTTON b = {};
        SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
        // A hosted window usually stands in a separator, so separators are passed over only if
        // they hold no custom button.
        if ((b.fsStyle & TBSTYLE_SEP) && !IsCustomButton(static_cast<int>(index)))
            continue;
        state.m_nIndex = index;
        state.m_nID = static_cast<UINT>(b.idCommand);
        // The bar's own routing first, then the target's.
        if (OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // Reached only when the bar's own routing found no handler. With disableIfNoHandler set, a
        // command that nobody in the target's route handles is greyed.
        state.DoUpdate(target, disableIfNoHandler);
    }
}
