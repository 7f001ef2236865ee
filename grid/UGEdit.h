// CUGEdit: the plain in-place editor (window id 123), which grows with its
// text over the cells to its right and below.
#pragma once

#include "grid/UGEditBase.h"

class CUGEdit : public CUGEditBase {
public:
    CUGEdit();
    ~CUGEdit() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    int m_autoSize = 1;
    int m_autoSizeNow = 0;

protected:
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnUpdate();
    DECLARE_MESSAGE_MAP()

private:
    // Grows the editor over the cells its text needs.
    void GrowToFit();
    RECT m_startRect = {0, 0, 0, 0};  // never smaller than where the edit began
};
