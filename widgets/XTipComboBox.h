// A combo box that shows the whole text of its selection, and of each item of
// its drop-down list, in a tooltip laid exactly over the text whenever the
// text is wider than the room the control gives it. The drop-down list is
// handled by the companion CXTipListBox, attached when the list first asks
// the combo for its colours.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"

class CXTipListBox : public CListBox {
public:
    CXTipListBox();
    ~CXTipListBox() override;

    HWND GetTipWindow() const { return m_tipWindow; }
    // Destroys the tip window (the combo calls it when it goes).
    void DestroyTip();

protected:
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    HWND m_tipWindow = nullptr;
    TOOLINFOW m_toolInfo;
    CString m_tipText;  // what m_toolInfo.lpszText points at
};

class CXTipComboBox : public CComboBox {
public:
    CXTipComboBox();
    ~CXTipComboBox() override;

    HWND GetTipWindow() const { return m_tipWindow; }
    CXTipListBox& GetListBox() { return m_listBox; }

protected:
    // The part of the client area that shows the selection's text.
    CRect TextArea() const;
    void HideTip();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    afx_msg void OnDestroy();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    CXTipListBox m_listBox;
    HWND m_tipWindow = nullptr;
    TOOLINFOW m_toolInfo;
    CString m_tipText;
};
