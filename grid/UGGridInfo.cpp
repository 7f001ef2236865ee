/*
 * Gives a new sheet its starting headings, default cells, store, selection, cursors and grid line
 * pen, and on destruction frees the objects allocated here together with the default cell of each
 * column.
 */
#include "grid/UGGridInfo.h"

#include "framework/gdi.h"
#include "grid/UGMem.h"
#include "grid/UGMultiSelect.h"
#include "grid/UGPtrList.h"

CUGGridInfo::CUGGridInfo()
{
    m_topHdgHeights.assign(1, 20);
    m_sideHdgWidths.assign(1, 25);
    m_colDefaultCell = new CUGCell;
    m_hdgDefaultCell = new CUGCell;
    m_hdgDefaultCell->SetBackColor(GetSysColor(COLOR_BTNFACE));
    m_hdgDefaultCell->SetBorder(UG_BDR_RAISED);
    m_hdgDefaultCell->SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
    m_hdgDefaultCell->SetXPStyle(UG_XP_HEADING);
    m_vScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m_hScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m_store = new CUGMem;
    // The sheet's own store is the first data source. The destructor deletes m_store and not
    // m_dataSource, so a source put here later is not freed with the sheet.
    m_dataSource = m_store;
    m_multiSelect = new CUGMultiSelect;
    m_multiSelect->m_sheet = this;
    m_arrowCursor = LoadCursorW(nullptr, IDC_ARROW);
    m_colSizeCursor = LoadCursorW(nullptr, IDC_SIZEWE);
    m_rowSizeCursor = LoadCursorW(nullptr, IDC_SIZENS);
    m_ptrList = new CUGPtrList;
    m_gridLinePen = new CPen(PS_SOLID, 1, RGB(0xDC, 0xDC, 0xDC));
}

CUGGridInfo::~CUGGridInfo()
{
    for (UGColumnInfo& info : m_cols)
        delete info.defaultCell;
    m_cols.clear();
    delete m_colDefaultCell;
    delete m_hdgDefaultCell;
    delete m_multiSelect;
    delete m_ptrList;
    delete m_store;  // a data source set on a column belongs to its owner
    delete m_gridLinePen;
}
