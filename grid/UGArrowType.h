// CUGArrowType ("Side Arrows"): arrow glyphs in a cell; no in-place editing.
#pragma once

#include "grid/UGCellType.h"

class CUGArrowType : public CUGCellType {
public:
    CUGArrowType();
    ~CUGArrowType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell) override;
};
