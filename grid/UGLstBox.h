// CUGLstBox: the popup list of the drop-list cell type, re-created as a
// window each time the list opens.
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
};
