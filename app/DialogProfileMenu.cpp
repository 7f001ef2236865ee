/*
 * Fills the popup's two lists from g_ProfileManager and passes the user's choice on to the owner
 * button. The two index members are the shared state: SetSelection or a message from a list sets
 * them, and FillProfileList reads them. FillCategoryList has to run before FillProfileList, which
 * marks the current row in both lists. The popup does not hide itself: it posts
 * WM_PROFILE_MENU_CLOSE and leaves the closing to the owner.
 */
#include "app/DialogProfileMenu.h"

#include "app/OXComboBoxVelm.h"
#include "core/AVOutputProfileManager.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"

BEGIN_MESSAGE_MAP(CDialogProfileMenu, CDialog)
    ON_WM_KILLFOCUS()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_PROFILE_MENU_CLICK, &CDialogProfileMenu::OnProfileMenuClick)
    ON_MESSAGE(WM_PROFILE_CHANGED, &CDialogProfileMenu::OnProfileChanged)
END_MESSAGE_MAP()

CDialogProfileMenu::CDialogProfileMenu(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDialogProfileMenu::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The lists fill the client area exactly, so their frames and scroll
    // bars are not cut by the popup's border.
    CRect frame(0, 0, kWidth, kHeight);
    ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    // After the adjustment the rectangle's left and top can be negative, so its width and height
    // are passed, not its right and bottom.
    SetWindowPos(nullptr, 0, 0, frame.Width(), frame.Height(), SWP_NOZORDER | SWP_NOACTIVATE);

    const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;
    // The ids given to the two lists are what the message handlers compare wParam with.
    m_listCategories.Create(this, CRect(0, 0, kCategoryListWidth, kHeight), IDC_CATEGORIES, listStyle);
    m_listProfiles.Create(this, CRect(kCategoryListWidth, 0, kWidth, kHeight), IDC_PROFILES, listStyle);

    FillCategoryList();
    FillProfileList();
    return TRUE;
}

// Both indexes are stored before the lists are filled, because FillProfileList reads them. An
// index outside its list selects nothing.
void CDialogProfileMenu::SetSelection(int categoryIndex, int profileIndex)
{
    m_nCategoryIndex = categoryIndex;
    m_nProfileIndex = profileIndex;
    // The popup outlives a change of language: each opening names the
    // categories anew.
    FillCategoryList();
    FillProfileList();
}

void CDialogProfileMenu::FillCategoryList()
{
    m_listCategories.DeleteAllItems();
    // The manager marks the recent list (always first) and never the list of
    // every profile, so both come out right here.
    IniReadScope texts;
    for (int i = 0; i < g_ProfileManager.GetCategoryCount(); ++i) {
        // A skipped category takes no row, so a row's number counts listed categories only: if the
        // second category has no profiles, the third stands in row 1. m_nCategoryIndex is such a
        // row number.
        const AVOutputProfileTypeData* category = g_ProfileManager.GetCategoryAt(i);
        if (category == nullptr || !category->bHasProfiles)
            continue;
        // The profile files name their categories in English.
        m_listCategories.InsertItem(GetLanguageValue(L"Profile Categories", category->name, category->name), L"",
                                    static_cast<UINT>(category->profileIconIndex), CProfileMenuListCtrl::STYLE_CATEGORY,
                                    0);
    }
}

void CDialogProfileMenu::FillProfileList()
{
    AVOutputProfileArray profiles;
    g_ProfileManager.GetCategoryProfiles(m_nCategoryIndex, &profiles);
    m_listProfiles.DeleteAllItems();
    for (INT_PTR i = 0; i < profiles.GetSize(); ++i) {
        const AVOutputProfile* profile = profiles[i];
        // A recent id whose profile is gone ends the recent list there.
        if (profile == nullptr)
            break;
        m_listProfiles.InsertItem(profile->desc_s, profile->desc_l, static_cast<UINT>(profile->ProfileIcon),
                                  CProfileMenuListCtrl::STYLE_PROFILE, 0);
    }
    // The rows are marked only after the filling, when the counts are known. An empty list or a
    // negative index leaves the selection alone.
    if (m_nCategoryIndex >= 0 && m_nCategoryIndex < m_listCategories.GetItemCount()) {
        m_listCategories.SetSelectedItem(m_nCategoryIndex);
        m_listCategories.EnsureVisible(m_nCategoryIndex);
    }
    if (m_nProfileIndex >= 0 && m_nProfileIndex < m_listProfiles.GetItemCount()) {
        m_listProfiles.SetSelectedItem(m_nProfileIndex);
        m_listProfiles.EnsureVisible(m_nProfileIndex);
    }
}

// Handles the category list only; lParam is the row. The position starts again at 0, since the old
// one belonged to another category's list. The owner is not told until a profile is chosen.
LRESULT CDialogProfileMenu::OnProfileMenuClick(WPARAM wParam, LPARAM lParam)
{
    if (wParam == IDC_CATEGORIES) {
        m_nCategoryIndex = static_cast<int>(lParam);
        m_nProfileIndex = 0;
        FillProfileList();
    }
    return 0;
}

LRESULT CDialogProfileMenu::OnProfileChanged(WPARAM wParam, LPARAM lParam)
{
    if (wParam == IDC_PROFILES) {
        // Stored before the owner is told: the message carries no data, and SendMessage returns
        // only when the owner has dealt with it.
        m_nProfileIndex = static_cast<int>(lParam);
        if (m_pOwnerButton != nullptr && m_pOwnerButton->GetSafeHwnd() != nullptr)
            m_pOwnerButton->SendMessage(WM_PROFILE_CHANGED, 0, 0);
    }
    return 0;
}

// Posted, not sent, because the callers are in the middle of a focus or activation change: the
// owner acts once they have returned. One closing may post it more than once, as lost focus and
// lost activation both lead here.
void CDialogProfileMenu::AskOwnerToClose()
{
    if (m_pOwnerButton != nullptr && m_pOwnerButton->GetSafeHwnd() != nullptr)
        m_pOwnerButton->PostMessage(WM_PROFILE_MENU_CLOSE, 0, 0);
}

void CDialogProfileMenu::OnKillFocus(CWnd* newWnd)
{
    const HWND gaining = FwHwndOf(newWnd);
    // Focus that moves between the popup, its lists and the owner button stays within the picker.
    // Without this test a click from one list to the other would close the popup. A null handle
    // asks for closing.
    if (gaining != nullptr &&
        (gaining == m_listCategories.GetSafeHwnd() || gaining == m_listProfiles.GetSafeHwnd() || gaining == m_hWnd ||
         (m_pOwnerButton != nullptr && gaining == m_pOwnerButton->GetSafeHwnd())))
        return;
    AskOwnerToClose();
}

void CDialogProfileMenu::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // Hiding the popup also takes its activation away; the visibility test keeps a hidden popup
    // from asking again.
    if (state == WA_INACTIVE && IsWindowVisible())
        AskOwnerToClose();
}

void CDialogProfileMenu::OnOK() {}

void CDialogProfileMenu::OnCancel()
{
    AskOwnerToClose();
}
