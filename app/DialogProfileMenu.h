// CDialogProfileMenu: the borderless popup of the profile picker. The
// categories that have profiles are listed on the left, the profiles of the
// chosen category on the right. Choosing a category refills the right list;
// clicking a profile tells the owner button, which makes it current.
#pragma once

#include "framework/framework.h"

#include "app/ProfileMenuListCtrl.h"

class COXComboBoxVelm;

class CDialogProfileMenu : public CDialog {
public:
    enum { IDD = 216 };
    enum { IDC_CATEGORIES = 1259, IDC_PROFILES = 1260 };
    static const int kWidth = 480;
    static const int kHeight = 180;
    static const int kCategoryListWidth = 150;

    explicit CDialogProfileMenu(CWnd* parent = nullptr);

    // Stores the category (counted among the listed categories) and the
    // profile's position in it, and lists that category's profiles.
    void SetSelection(int categoryIndex, int profileIndex);
    void FillCategoryList();
    void FillProfileList();

    CProfileMenuListCtrl m_listCategories;
    CProfileMenuListCtrl m_listProfiles;
    int m_nCategoryIndex = 0;
    int m_nProfileIndex = 0;
    COXComboBoxVelm* m_pOwnerButton = nullptr;

protected:
    BOOL OnInitDialog() override;
    // Enter does nothing; Escape closes the popup the way a lost focus does,
    // so the owner button knows it is gone.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnKillFocus(CWnd* newWnd);
    // A click anywhere else in the program, or on another program, takes the
    // activation from the popup: it closes as on a lost focus. The focus
    // alone would not tell it, for the main window gives it back to the
    // picker, which keeps the popup open.
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg LRESULT OnProfileMenuClick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProfileChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void AskOwnerToClose();
};
