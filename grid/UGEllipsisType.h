// CUGEllipsisType ("Ellipsis Text"): a cell with an ellipsis button whose click
// is reported as message 100.
#pragma once

#include "grid/UGCellType.h"

class CUGEllipsisType : public CUGCellType {
public:
    CUGEllipsisType();
    ~CUGEllipsisType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    int GetEditArea(RECT* rect) override;
    int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) override;
    int OnDClicked(int col, long row, RECT* rect, POINT* point) override;
    int OnMouseMove(int col, long row, POINT* point, UINT keyFlags) override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell) override;

    // In unscaled pixels; OnDraw multiplies it by m_drawScale when printing.
    int m_btnWidth = 0;
    int m_btnDown = 0;
    // The cell whose button took the press; -1 in both when the press was elsewhere.
    long m_btnRow = -1;
    int m_btnCol = -1;
    // Set by a press on the button and as tall as the cell; OnMouseMove tests the pointer against
    // it.
    RECT m_btnRect = {};
    CPen m_facePen;
    CBrush m_faceBrush;
};
