// CUGEditBase: what the two in-place editors share: the keys that end an
// edit or move it on, and the per-key verification hooks.
#pragma once

#include "framework/ctrl.h"

class CUGCtrl;

class CUGEditBase : public CEdit {
public:
    CUGEditBase();
    ~CUGEditBase() override;

    int m_newCol = 0;
    long m_newRow = 0;
    int m_cancel = 0;
    int m_continueFlag = 0;
    UINT m_lastKey = 0;
    CBrush m_brush;              // the stock hollow brush while visual styles are in use
    CUGCtrl* m_ctrl = nullptr;   // set by the control that builds the editor
};
