// CUGLstBox: the popup list of the drop-list cell type, re-created as a
// window each time the list opens and destroyed when it loses the focus.
#pragma once

#include "framework/ctrl.h"

class CUGCtrl;
class CUGCellType;

class CUGLstBox : public CListBox {
public:
    CUGLstBox();
    ~CUGLstBox() override;

    CUGCtrl* m_ctrl = nullptr;
    int m_hasFocus = 0;
    int* m_colPtr = nullptr;
    long* m_rowPtr = nullptr;
    int m_selected = 0;
    CUGCellType* m_cellType = nullptr;
    int m_cellTypeId = 0;

protected:
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    // Writes the current item into the cell and closes the list.
    void MakeChoice();
    // Closes the list by sending the focus back to the cell area.
    void Close();
    int m_closing = 0;
    int m_pressed = 0;  // a press was made while this opening lasts
};
