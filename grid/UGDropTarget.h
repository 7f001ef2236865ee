// CUGDropTarget: lets text be dropped onto the cell area by OLE drag and drop.
// The program registers it nowhere; an application that wants drops calls
// Register with the cell area.
#pragma once

#include "framework/ole.h"

class CUGCtrl;

class CUGDropTarget : public COleDropTarget {
public:
    CUGDropTarget();
    ~CUGDropTarget() override;

    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;

    CUGCtrl* m_ctrl = nullptr;
};
