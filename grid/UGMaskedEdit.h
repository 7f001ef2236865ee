// CUGMaskedEdit: the in-place editor for cells with an input mask (window id
// 124): each typed character is checked against its mask character and the
// mask's literals are typed by the editor itself.
#pragma once

#include "grid/UGEditBase.h"

class CUGMaskedEdit : public CUGEditBase {
public:
    CUGMaskedEdit();
    ~CUGMaskedEdit() override;

    // The mask of the cell about to be edited (null or empty: no mask).
    int SetMask(LPCWSTR mask);

    int m_busy = 0;
    int m_maskActive = 0;
    LPCWSTR m_maskChars = L"09#L?Aa&C";
    CString m_mask;
    CString m_ruleTemplate;
    CString m_literalTemplate;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    // The current text filtered through the mask.
    void Reformat();
};
