// CUGCheckBoxType ("CheckBox"): the cell's number shown as a check box (0
// unmarked, 1 marked, 2 the third state), toggled by a click in the box or
// the space key; message 53 reports a change.
#pragma once

#include "grid/UGCell.h"
#include "grid/UGCellType.h"

// Options of the check-box type (the cell's cell-type options).
const long UGCT_CHECKBOX_SUNKEN = 0x100;
const long UGCT_CHECKBOX_RAISED = 0x200;
const long UGCT_CHECKBOX_CIRCLE = 0x400;
const long UGCT_CHECKBOX_NOCAPTION = 0x800;
const long UGCT_CHECKBOX_TICK = 0x1000;
const long UGCT_CHECKBOX_3STATE = 0x2000;
const long UGCT_CHECKBOX_DISABLED = 0x4000;

class CUGCheckBoxType : public CUGCellType {
public:
    CUGCheckBoxType();
    ~CUGCheckBoxType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) override;
    int OnDClicked(int col, long row, RECT* rect, POINT* point) override;
    int OnChar(int col, long row, UINT* ch) override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell) override;

    // Where the box of a cell goes (the drawn square runs on its right and
    // bottom edges); `size` receives the box size.
    static RECT BoxRect(const RECT& cell, long options, short align, double scale, int* size);

    CPen m_darkPen;
    CPen m_lightPen;
    CPen m_facePen;
    HBRUSH m_hatchBrush = nullptr;
    CUGCell m_cell;

private:
    int Toggle(int col, long row);
};
