// CUGEdit: the plain in-place editor (window id 123), which grows with its
// text over the cells to its right and below.
#pragma once

#include "grid/UGEditBase.h"

class CUGEdit : public CUGEditBase {
public:
    CUGEdit();
    ~CUGEdit() override;

    int m_autoSize = 1;
    int m_autoSizeNow = 0;
};
