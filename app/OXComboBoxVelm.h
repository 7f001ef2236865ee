// COXComboBoxVelm: the profile picker of the main dialog. A bitmap button
// drawn like a drop-down combo box: the current profile's short description
// behind its category's icon, and an arrow. A click opens the profile popup
// above it; choosing a profile there makes it the current profile, puts it on
// the recent list and posts WM_PROFILE_CHANGED to the button's parent.
//
// The button in the dialog template must carry BS_OWNERDRAW.
#pragma once

#include "framework/framework.h"

#include "app/DialogProfileMenu.h"
#include "core/Carvan.h"
#include "core/GDIPlusImage.h"
#include "oxctl/edit/OXBitmapButton.h"

class COXComboBoxVelm : public COXBitmapButton {
public:
    static const int kIconCount = 18;
    static const UINT kIconFirstId = 1261;

    COXComboBoxVelm();
    ~COXComboBoxVelm() override;

    // Shows `text` with category icon `iconIndex` (0 when out of range).
    void SetProfileText(const CString& text, int iconIndex);

    int GetIconIndex() const { return m_nIconIndex; }
    BOOL HasIcon(int index) const { return index >= 0 && index < kIconCount && Icon(index).HasImage(); }
    BOOL IsMenuShown() const { return m_bMenuShown; }
    // The popup; its window exists from the first click on.
    CDialogProfileMenu& GetMenu() { return m_menu; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    CSize GetArrowSpace() override;
    void DrawDropDownArrow(CDC* dc, UINT itemState, const CRect& arrowRect) override;
    void OnDropDown() override;
    // Only answers that the click is handled: the popup is the button's own
    // business, the parent gets no drop-down notice.
    BOOL OnClicked() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnProfileMenuClose(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProfileChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL EnsureMenu();
    void HideMenu();

    int m_nDropDownSpacing = 5;
    CDialogProfileMenu m_menu;
    BOOL m_bMenuShown = FALSE;
    // The category icons, each decoded when first drawn or asked for: the
    // picker shows one of them, and decoding all cost the main window's start
    // about 50 ms.
    CGDIPlusImage& Icon(int index) const;
    mutable CGDIPlusImage m_icons[kIconCount];
    mutable bool m_iconLoaded[kIconCount] = {};
    int m_nIconIndex = 0;
    CCarvan m_canvas;
};
