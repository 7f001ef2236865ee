/*
 * Keeps earlier entries in a combo box and gives it a small toolbar to add, delete and browse.
 * InitCombo, reached from OnCreate or PreSubclassWindow, makes the toolbar a child of the combo's
 * parent but sets the combo as its owner: its commands come to the handlers here, while its place,
 * enabled state and destruction must be kept in step by hand. The history is stored in the
 * registry as one string with '|' between entries; with m_bPersistent set, InitCombo loads it and
 * OnDestroy saves it. The toolbar object outlives its window, so the code tests the window handle,
 * not the pointer.
 */
#include "oxctl/edit/OXHistoryCombo.h"

#include "oxctl/edit/OXEditResource.h"

#include <vector>

IMPLEMENT_DYNAMIC(COXHistoryCombo, CComboBox)

BEGIN_MESSAGE_MAP(COXHistoryCombo, CComboBox)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_ENABLE()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &COXHistoryCombo::OnIdleUpdateCmdUI)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &COXHistoryCombo::OnToolTipText)
    ON_COMMAND(ID_OXHISTORY_ADD, &COXHistoryCombo::OnAdd)
    ON_COMMAND(ID_OXHISTORY_DELETE, &COXHistoryCombo::OnDelete)
    ON_COMMAND(ID_OXHISTORY_BROWSE, &COXHistoryCombo::OnBrowse)
    ON_COMMAND(ID_OXHISTORY_RESERVED1, &COXHistoryCombo::OnReserved)
    ON_COMMAND(ID_OXHISTORY_RESERVED2, &COXHistoryCombo::OnReserved)
    ON_UPDATE_COMMAND_UI(ID_OXHISTORY_ADD, &COXHistoryCombo::OnUpdateAdd)
    ON_UPDATE_COMMAND_UI(ID_OXHISTORY_DELETE, &COXHistoryCombo::OnUpdateDelete)
    ON_UPDATE_COMMAND_UI(ID_OXHISTORY_BROWSE, &COXHistoryCombo::OnUpdateBrowse)
    ON_UPDATE_COMMAND_UI(ID_OXHISTORY_RESERVED1, &COXHistoryCombo::OnUpdateReserved)
    ON_UPDATE_COMMAND_UI(ID_OXHISTORY_RESERVED2, &COXHistoryCombo::OnUpdateReserved)
END_MESSAGE_MAP()

COXHistoryCombo::COXHistoryCombo(int toolbarPosition, BOOL flush, int toolbarResource)
    : m_nToolbarPosition(toolbarPosition), m_bFlush(flush), m_pToolbar(new CMFCToolBar),
      m_nToolbarResource(toolbarResource)
{
    // Buttons 0 to 2 start visible, the others hidden.
    for (int i = 0; i < BUTTON_COUNT; ++i)
        m_abButtonVisible[i] = i < 3;
    // By default Browse starts in the directory that was current when the combo was constructed,
    // even if the process changes directory later.
    wchar_t directory[MAX_PATH] = L"";
    if (::GetCurrentDirectoryW(MAX_PATH, directory) > 0)
        m_sBrowseInitialDirectory = directory;
}

COXHistoryCombo::~COXHistoryCombo()
{
    if (m_pToolbar->GetSafeHwnd() != nullptr)
        m_pToolbar->DestroyWindow();
    delete m_pToolbar;
}

// ---------------------------------------------------------------------------
// History

CString COXHistoryCombo::GetHistoryText() const
{
    // Entries "a" and "b" give "a|b", in list order; SetHistoryText takes such a text apart again.
    CString text;
    for (int i = 0; i < GetCount(); ++i) {
        CString entry;
        GetLBText(i, entry);
        if (i > 0)
            text += L'|';
        text += entry;
    }
    return text;
}

void COXHistoryCombo::SetHistoryText(LPCWSTR text)
{
    ResetContent();
    const CString all(text);
    // For "a||b" the parts start at 0, 2 and 3: "a" is added, the empty part is skipped, and "b"
    // runs to the end of the text; start then becomes 5, past the length 4, and the loop ends. A
    // maximum of 0 leaves the list empty.
    int start = 0;
    while (start <= all.GetLength() && m_nMaxHistoryCount != 0) {
        int end = all.Find(L'|', start);
        if (end < 0)
            end = all.GetLength();
        const CString part = all.Mid(start, end - start);
        if (!part.IsEmpty())
            AddString(part);
        start = end + 1;
    }
}

BOOL COXHistoryCombo::AddToHistory(LPCWSTR text)
{
    CString entry(text);
    if (entry.IsEmpty())
        GetWindowText(entry);
    if (entry.IsEmpty())
        return FALSE;
    // An entry already present moves to the front instead of appearing twice. The search ignores
    // case, so the new spelling replaces the old one. With a maximum of 3 and the list a, b, c,
    // adding "b" gives b, a, c and returns FALSE; adding "d" after that gives d, b, a and returns
    // TRUE.
    const int existing = FindStringExact(-1, entry);
    if (existing >= 0)
        DeleteString(static_cast<UINT>(existing));
    InsertString(0, entry);
    SetCurSel(0);
    // The oldest entries are at the end and go first. A negative maximum means no limit.
    while (m_nMaxHistoryCount >= 0 && GetCount() > m_nMaxHistoryCount)
        DeleteString(static_cast<UINT>(GetCount() - 1));
    SetEditSel(0, -1);
    return existing < 0;
}

BOOL COXHistoryCombo::DeleteHistoryItem(int index)
{
    // -1 stands for the current selection; if there is none, the index stays negative and nothing
    // is deleted.
    if (index == -1)
        index = GetCurSel();
    if (index < 0 || DeleteString(static_cast<UINT>(index)) == CB_ERR)
        return FALSE;
    // The next item has moved up into the deleted place and is selected. SetCurSel sends no
    // notification by itself, so the parent is told by hand. After the last item is deleted, the
    // one before it is selected; when the list is now empty that is -1, no selection.
    if (index < GetCount()) {
        SetCurSel(index);
        NotifyParent(CBN_SELCHANGE);
    } else {
        SetCurSel(index - 1);
    }
    return TRUE;
}

BOOL COXHistoryCombo::Browse()
{
    // Empty settings are passed as null, so that the dialog takes its own defaults.
    CFileDialog dialog(m_bBrowseOpen,
                       m_sBrowseDefaultExtension.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_sBrowseDefaultExtension),
                       m_sBrowseFileName.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_sBrowseFileName), m_dwBrowseFlags,
                       m_sBrowseFilter.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_sBrowseFilter), m_pBrowseParent);
    // The dialog keeps only this pointer, so the member string must stay unchanged until DoModal
    // returns.
    if (!m_sBrowseInitialDirectory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = m_sBrowseInitialDirectory;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    SetWindowText(dialog.GetPathName());
    // Setting the text from code raises no edit notification, so one is sent for the parent to
    // notice the chosen path. The path is not added to the history here.
    NotifyParent(CBN_EDITCHANGE);
    return TRUE;
}

BOOL COXHistoryCombo::CanAdd()
{
    return GetWindowTextLength() > 0;
}
BOOL COXHistoryCombo::CanDelete()
{
    return GetCurSel() != CB_ERR;
}
BOOL COXHistoryCombo::CanBrowse()
{
    return TRUE;
}

void COXHistoryCombo::NotifyParent(UINT code)
{
    // Packs the message as a real control notification: control id in the low word, code in the
    // high word, window handle in lParam. SendMessage returns only after the parent has handled
    // it.
    const HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------------------
// Registry

BOOL COXHistoryCombo::ResolveNames(LPCWSTR valueName, CString& registryKey, CString& profileName) const
{
    // A value name is required. An empty registry key or profile name is filled in from the
    // application; the key must then be set, but the profile may stay empty, and the registry path
    // simply lacks that level.
    if (valueName == nullptr || *valueName == L'\0')
        return FALSE;
    CWinApp* app = FwGetApp();
    if (registryKey.IsEmpty() && app != nullptr)
        registryKey = app->m_pszRegistryKey;
    if (registryKey.IsEmpty())
        return FALSE;
    if (profileName.IsEmpty() && app != nullptr)
        profileName = app->m_pszProfileName;
    return TRUE;
}

BOOL COXHistoryCombo::WriteHistoryValue(HKEY root, LPCWSTR registryKey, LPCWSTR profileName, LPCWSTR valueName,
                                        LPCWSTR text)
{
    HKEY software = nullptr;
    if (::RegOpenKeyExW(root, L"Software", 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &software) !=
        ERROR_SUCCESS)
        return FALSE;
    const LPCWSTR path[3] = {registryKey, profileName, L"HistoryCombo"};
    HKEY key = software;
    // Creates the levels below Software one at a time. The outer key is closed as soon as the
    // inner one has been tried, whether that worked or not, so one handle at most is left to
    // close.
    for (LPCWSTR part : path) {
        if (part == nullptr || *part == L'\0')
            continue;
        HKEY next = nullptr;
        const LONG status = ::RegCreateKeyExW(key, part, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &next, nullptr);
        ::RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return FALSE;
        key = next;
    }
    LONG status;
    // An empty history is stored as no value at all, and a value that was not there to delete
    // counts as success.
    if (text == nullptr || *text == L'\0') {
        status = ::RegDeleteValueW(key, valueName);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    } else {
        // The size is in bytes and includes the terminator: "a|b" takes (3 + 1) * 2 = 8.
        status = ::RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>((::lstrlenW(text) + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

BOOL COXHistoryCombo::ReadHistoryValue(HKEY root, LPCWSTR registryKey, LPCWSTR profileName, LPCWSTR valueName,
                                       CString& text)
{
    text.Empty();
    CString path = L"Software";
    const LPCWSTR parts[3] = {registryKey, profileName, L"HistoryCombo"};
    for (LPCWSTR part : parts) {
        if (part == nullptr || *part == L'\0')
            continue;
        path += L'\\';
        path += part;
    }
    // A missing key or value, or one of another type, is not an error: the text stays empty and
    // the result is TRUE.
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return TRUE;
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size > 0) {
        // One spare character: a stored value need not carry its terminator.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
        // The last character is held back from the query so that it stays zero. For 6 stored bytes
        // the buffer has 5 characters and 8 bytes are offered, which leaves the text terminated
        // even if the stored value is not.
        DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        if (::RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) ==
            ERROR_SUCCESS)
            text = buffer.data();
    }
    ::RegCloseKey(key);
    return TRUE;
}

BOOL COXHistoryCombo::SaveHistory(LPCWSTR valueName, LPCWSTR registryKey, LPCWSTR profileName, HKEY root,
                                  BOOL addCurrent)
{
    CString key(registryKey);
    CString profile(profileName);
    // The names are checked before the current text is added, so a call that fails here leaves the
    // list as it was.
    if (!ResolveNames(valueName, key, profile))
        return FALSE;
    if (addCurrent) {
        CString current;
        GetWindowText(current);
        AddToHistory(current);
    }
    return WriteHistoryValue(root, key, profile, valueName, GetHistoryText());
}

BOOL COXHistoryCombo::LoadHistory(LPCWSTR valueName, LPCWSTR registryKey, LPCWSTR profileName, HKEY root,
                                  BOOL selectFirst)
{
    CString key(registryKey);
    CString profile(profileName);
    if (!ResolveNames(valueName, key, profile))
        return FALSE;
    CString text;
    ReadHistoryValue(root, key, profile, valueName, text);
    // With nothing stored the text is empty and this clears the list; the load still succeeds.
    SetHistoryText(text);
    if (selectFirst) {
        SetCurSel(0);
        // The edit text is marked only when the combo has the focus, as if the user had just
        // entered it.
        if (::GetFocus() == m_hWnd && IsWindowEnabled())
            SetEditSel(0, -1);
    }
    return TRUE;
}

BOOL COXHistoryCombo::SetAutoPersistent(LPCWSTR valueName, LPCWSTR registryKey, LPCWSTR profileName)
{
    // With a window the history is loaded at once, and a failed load leaves the earlier settings
    // untouched. Without one the names are only remembered, and InitCombo loads the history when
    // the window comes.
    if (m_hWnd != nullptr && !LoadHistory(valueName, registryKey, profileName, HKEY_CURRENT_USER, TRUE))
        return FALSE;
    m_bPersistent = TRUE;
    m_sValueName = valueName;
    m_sRegistryKey = registryKey;
    m_sProfileName = profileName;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Toolbar

void COXHistoryCombo::SetButtonVisible(int index, BOOL visible)
{
    // Only records the choice; the toolbar shows it after the next RefreshToolbar.
    if (index >= 0 && index < BUTTON_COUNT)
        m_abButtonVisible[index] = visible;
}

BOOL COXHistoryCombo::IsButtonVisible(int index) const
{
    return index >= 0 && index < BUTTON_COUNT && m_abButtonVisible[index];
}

void COXHistoryCombo::InitCombo(CWnd* parent)
{
    if (parent == nullptr)
        parent = GetParent();
    if (parent == nullptr)
        return;
    // A toolbar that already has a window is kept, so a repeated call does not make a second one.
    // It is created without WS_VISIBLE; RebuildToolbar shows it once it has buttons.
    if (m_pToolbar->GetSafeHwnd() == nullptr)
        m_pToolbar->CreateEx(parent, TBSTYLE_FLAT, WS_CHILD | CBRS_TOOLTIPS, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR);
    // Raising the toolbar first and the combo second leaves the toolbar directly below the combo
    // in the window order.
    m_pToolbar->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // As owner, the combo receives the button commands, although the toolbar's parent is another
    // window.
    m_pToolbar->SetOwner(this);
    RefreshToolbar();
    if (m_bPersistent)
        LoadHistory(m_sValueName, m_sRegistryKey, m_sProfileName, HKEY_CURRENT_USER, TRUE);
}

void COXHistoryCombo::RefreshToolbar()
{
    if (m_pToolbar->GetSafeHwnd() == nullptr)
        return;
    // Loading again brings back the full set of buttons. RebuildToolbar needs that, since
    // m_abButtonVisible is indexed by the places in the resource, not by those left after hiding.
    m_pToolbar->LoadToolBar(static_cast<UINT>(m_nToolbarResource));
    RebuildToolbar();
    PositionToolbar(m_nToolbarPosition, FALSE);
}

void COXHistoryCombo::RebuildToolbar()
{
    struct Button {
        UINT id;
        UINT style;
        int image;
    };
    // The wanted buttons are copied out first because SetButtons replaces the whole set. With only
    // buttons 0 and 2 visible, they become buttons 0 and 1 and no gap remains.
    std::vector<Button> kept;
    const int count = m_pToolbar->GetCount();
    for (int i = 0; i < count && i < BUTTON_COUNT; ++i) {
        if (!m_abButtonVisible[i])
            continue;
        Button button{};
        m_pToolbar->GetButtonInfo(i, button.id, button.style, button.image);
        kept.push_back(button);
    }
    m_pToolbar->SetButtons(nullptr, static_cast<int>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        m_pToolbar->SetButtonInfo(static_cast<int>(i), kept[i].id, kept[i].style, kept[i].image);
    m_pToolbar->ShowWindow(kept.empty() ? SW_HIDE : SW_SHOW);
}

CPoint COXHistoryCombo::CalcToolbarPosition(int position, const CRect& combo, CSize size, const CRect& borders,
                                            BOOL flush)
{
    // The combo's rectangle and the result share one coordinate system. Take a combo from (100,
    // 50) to (300, 74), a toolbar of 70 by 26 and borders of 2. Top right gives x = 300 - 70 + 2 =
    // 232, so the border sticks out and the buttons line up with the combo's edge. Flush gives y =
    // 50 - 26 = 24, where the toolbar just touches the combo; otherwise y is 26 and its border
    // overlaps the combo by 2.
    const int left = borders.left;
    const int top = borders.top;
    const int right = borders.right;
    const int bottom = borders.bottom;
    const int w = size.cx;
    const int h = size.cy;
    const int width = combo.Width();
    const int height = combo.Height();
    switch (position) {
    case TBPHorizontalTopLeft: return CPoint(combo.left - left, combo.top - h + (flush ? 0 : top));
    case TBPHorizontalTopCenter: return CPoint(combo.left + (width - w) / 2, combo.top - h + (flush ? 0 : top));
    case TBPHorizontalTopRight: return CPoint(combo.right - w + right, combo.top - h + (flush ? 0 : top));
    case TBPHorizontalBottomLeft: return CPoint(combo.left - left, combo.bottom - (flush ? 0 : bottom));
    case TBPHorizontalBottomCenter: return CPoint(combo.left + (width - w) / 2, combo.bottom - (flush ? 0 : bottom));
    case TBPHorizontalBottomRight: return CPoint(combo.right - w + right, combo.bottom - (flush ? 0 : bottom));
    case TBPVerticalLeftTop: return CPoint(combo.left - w + (flush ? 0 : left), combo.top - top);
    case TBPVerticalLeftCenter: return CPoint(combo.left - w + (flush ? 0 : left), combo.top + (height - h) / 2);
    case TBPVerticalLeftBottom: return CPoint(combo.left - w + (flush ? 0 : left), combo.bottom - h + bottom);
    case TBPVerticalRightTop: return CPoint(combo.right - (flush ? 0 : right), combo.top - top);
    case TBPVerticalRightCenter: return CPoint(combo.right - (flush ? 0 : right), combo.top + (height - h) / 2);
    case TBPVerticalRightBottom: return CPoint(combo.right - (flush ? 0 : right), combo.bottom - h + bottom);
    default:
        // No place is given for other codes: beside the combo on the right.
        return CPoint(combo.right, combo.top);
    }
}

void COXHistoryCombo::PositionToolbar(int position, BOOL flush)
{
    // The place is stored even without a toolbar window, so RefreshToolbar can apply it later.
    m_bFlush = flush;
    m_nToolbarPosition = position;
    if (m_pToolbar->GetSafeHwnd() == nullptr)
        return;
    if (m_pToolbar->GetCount() == 0 || position == TBPNone) {
        m_pToolbar->ShowWindow(SW_HIDE);
        return;
    }
    m_pToolbar->ShowWindow(SW_SHOW);
    m_pToolbar->SetBarStyle(m_pToolbar->GetBarStyle() | CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    const CSize size = m_pToolbar->CalcFixedLayout(FALSE, TRUE);
    // The toolbar is a child of the combo's parent, so MoveWindow expects that parent's client
    // coordinates.
    CRect combo;
    GetWindowRect(&combo);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&combo);
    const CRect borders(m_pToolbar->m_cxLeftBorder, m_pToolbar->m_cyTopBorder, m_pToolbar->m_cxRightBorder,
                        m_pToolbar->m_cyBottomBorder);
    const CPoint corner = CalcToolbarPosition(position, combo, size, borders, flush);
    m_pToolbar->MoveWindow(corner.x, corner.y, size.cx, size.cy, TRUE);
}

// ---------------------------------------------------------------------------
// Window

void COXHistoryCombo::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    // A combo attached to an existing window, such as a dialog control, gets no WM_CREATE, so it
    // is set up here. One still being created is left to OnCreate.
    if (!IsCreatingThisWindow() && ::GetParent(m_hWnd) != nullptr)
        InitCombo(GetParent());
}

int COXHistoryCombo::OnCreate(LPCREATESTRUCTW cs)
{
    // The control has to finish its own creation before InitCombo can fill the list.
    if (Default() == -1)
        return -1;
    InitCombo(CWnd::FromHandle(cs->hwndParent));
    return 0;
}

void COXHistoryCombo::OnDestroy()
{
    Default();
    // The toolbar is a sibling window and would otherwise stay on the parent after the combo has
    // gone.
    if (m_pToolbar->GetSafeHwnd() != nullptr)
        m_pToolbar->DestroyWindow();
    // A fresh toolbar object, so that the combo can be made again.
    delete m_pToolbar;
    m_pToolbar = new CMFCToolBar;
    if (m_bPersistent)
        SaveHistory(m_sValueName, m_sRegistryKey, m_sProfileName, HKEY_CURRENT_USER, TRUE);
}

void COXHistoryCombo::OnWindowPosChanged(WINDOWPOS*)
{
    // The toolbar does not move with the combo by itself, so it is placed again after each change
    // of position or size.
    if (m_pToolbar->GetSafeHwnd() != nullptr)
        PositionToolbar(m_nToolbarPosition, FALSE);
    Default();
}

void COXHistoryCombo::OnEnable(BOOL enable)
{
    Default();
    // Takes away the marking of the edit text, which the change of state could otherwise leave
    // showing.
    SetEditSel(0, 0);
    if (m_pToolbar->GetSafeHwnd() != nullptr)
        m_pToolbar->EnableWindow(enable);
}

LRESULT COXHistoryCombo::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    // Passed on so that the toolbar refreshes its buttons; their state is then asked for through
    // OnCmdMsg and the update handlers below.
    if (m_pToolbar->GetSafeHwnd() != nullptr)
        m_pToolbar->SendMessage(WM_IDLEUPDATECMDUI, wParam, lParam);
    return 0;
}

BOOL COXHistoryCombo::OnToolTipText(UINT, NMHDR* nmhdr, LRESULT* result)
{
    NMTTDISPINFOW* info = reinterpret_cast<NMTTDISPINFOW*>(nmhdr);
    UINT id = static_cast<UINT>(nmhdr->idFrom);
    // With this flag idFrom holds a window handle instead of an id, and the id is read from that
    // window.
    if ((info->uFlags & TTF_IDISHWND) != 0)
        id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(nmhdr->idFrom)));
    CString text;
    if (id == 0 || !text.LoadString(id))
        return FALSE;
    // The tip is the part after the line break: "Add the text\nAdd" gives "Add". Without a break
    // Find returns -1 and Mid(0) takes the whole text. 79 characters and the terminator just fill
    // szText.
    const int newline = text.Find(L'\n');
    const CString tip = text.Mid(newline + 1).Left(79);
    ::lstrcpynW(info->szText, tip, 80);
    info->lpszText = info->szText;
    // A null instance marks lpszText as a string, not a resource id. The tip window is then raised
    // so that no sibling covers it.
    info->hinst = nullptr;
    ::SetWindowPos(nmhdr->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    *result = 0;
    return TRUE;
}

BOOL COXHistoryCombo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Other toolbar commands belong to the parent.
    if (m_pToolbar->GetSafeHwnd() != nullptr && reinterpret_cast<HWND>(lParam) == m_pToolbar->GetSafeHwnd() &&
        !IsOwnCommand(id)) {
        // The message goes on unchanged, so the parent sees it as coming from the toolbar. It
        // counts as handled even when there is no parent.
        const HWND parent = ::GetParent(m_hWnd);
        if (parent != nullptr)
            ::SendMessageW(parent, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CComboBox::OnCommand(wParam, lParam);
}

BOOL COXHistoryCombo::OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* handlerInfo)
{
    // Updates of the parent's commands are the parent's (disabled when it
    // has no handler).
    if (code == CN_UPDATE_COMMAND_UI && !IsOwnCommand(id)) {
        CWnd* parent = GetParent();
        return parent != nullptr ? parent->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
    }
    return CComboBox::OnCmdMsg(id, code, extra, handlerInfo);
}

void COXHistoryCombo::OnAdd()
{
    // An empty text makes AddToHistory take what is in the edit.
    AddToHistory(L"");
}
void COXHistoryCombo::OnDelete()
{
    DeleteHistoryItem(-1);
}
void COXHistoryCombo::OnBrowse()
{
    Browse();
}
// The empty handler ends these commands here, and OnUpdateReserved keeps their buttons disabled.
void COXHistoryCombo::OnReserved() {}

void COXHistoryCombo::OnUpdateAdd(CCmdUI* ui)
{
    // The combo's own state is tested too, since an idle update would otherwise enable the button
    // again on a disabled combo. The delete and browse updates do the same.
    ui->Enable(CanAdd() && IsWindowEnabled());
}
void COXHistoryCombo::OnUpdateDelete(CCmdUI* ui)
{
    ui->Enable(CanDelete() && IsWindowEnabled());
}
void COXHistoryCombo::OnUpdateBrowse(CCmdUI* ui)
{
    ui->Enable(CanBrowse() && IsWindowEnabled());
}
void COXHistoryCombo::OnUpdateReserved(CCmdUI* ui)
{
    ui->Enable(FALSE);
}
