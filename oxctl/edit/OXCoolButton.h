// COXCoolButton: a cool button that repaints the edges of push buttons,
// push-like buttons, check boxes and radio buttons flat (after the system
// painted them) while it is not highlighted.
//
// COXCoolComboBox: a cool combo box that paints its whole client area itself
// (frame, text field, drop button and arrow) and turns its edit child and its
// list child into cool controls sharing its tooltip text.
#pragma once

#include "oxctl/edit/OXCoolCtrl.h"

class COXCoolButton : public COXCoolCtrl<CButton> {
    DECLARE_DYNAMIC(COXCoolButton)
public:
    COXCoolButton() = default;
    ~COXCoolButton() override = default;

    void SetHighlight(BOOL highlight) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL IsRadio() const;

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class COXCoolComboBox;

// The edit part of a cool combo box: tells the combo about its focus.
class COXCoolComboEdit : public COXCoolCtrl<CEdit> {
public:
    void SetComboBox(COXCoolComboBox* combo) { m_pCombo = combo; }
    COXCoolComboBox* GetComboBox() const { return m_pCombo; }
    void OnFocusChange(CWnd* gaining, CWnd* losing) override;

protected:
    COXCoolComboBox* m_pCombo = nullptr;
};

class COXCoolComboBox : public COXCoolCtrl<CComboBox> {
    DECLARE_DYNAMIC(COXCoolComboBox)
public:
    COXCoolComboBox() = default;
    // The combo goes first, so its parts are not torn out from under it.
    ~COXCoolComboBox() override
    {
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
    }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override;

    BOOL InitCool() override;
    void SetHighlight(BOOL highlight) override;
    BOOL SetChildTooltipText(LPCWSTR text) override;

    // [right - w - 2, right - 2) x [top + 2, bottom - 2) of the client area,
    // w the width of a vertical scroll bar; empty for CBS_SIMPLE.
    CRect GetDropButtonRect() const;
    BOOL SubclassEditPart();
    BOOL SubclassListPart();
    COXCoolComboEdit& GetEditPart() { return m_edit; }
    COXCoolCtrl<CListBox>& GetListPart() { return m_listBox; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL IsOwnerDrawn() const { return (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
    BOOL IsSimple() const { return (GetStyle() & 0x3) == CBS_SIMPLE; }
    void MeasureHeights();

    afx_msg void OnPaint();
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnCloseUp();
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    COXCoolComboEdit m_edit;
    COXCoolCtrl<CListBox> m_listBox;
    int m_nDefaultFontHeight = 0;             // tmHeight of the combo's font
    int m_nDefaultFontHeightSansLeading = 0;  // height of "ygaQ!|" in it
};
