// CUGProgressType ("Progress Bar"): the cell's number (0..100) as a bar filled
// from the left, captioned with the label (options 2) or "% n".
#pragma once

#include "framework/str.h"
#include "grid/UGCellType.h"

class CUGProgressType : public CUGCellType {
public:
    CUGProgressType();
    ~CUGProgressType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell) override;

    // The cell's value as a whole percentage (0 without a value).
    static long Percentage(CUGCell* cell);
    // The label with options 2, else "% n".
    static CString Caption(CUGCell* cell, long percentage);
};
