// CUGArrowType ("Side Arrows"): arrow glyphs in a cell; no in-place editing.
#pragma once

#include "grid/UGCellType.h"

// Options of the arrow type, tested in this order (none set: one right arrow).
const long UGCT_ARROW_RIGHT = 0x10;
const long UGCT_ARROW_LEFT = 0x20;
const long UGCT_ARROW_TWORIGHT = 0x40;
const long UGCT_ARROW_TWOLEFT = 0x80;

class CUGArrowType : public CUGCellType {
public:
    CUGArrowType();
    ~CUGArrowType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell) override;
};
