// CUGGridInfo: everything that describes one sheet of a grid control. The
// control and every child window point to the current sheet's record and read
// and write its fields directly.
#pragma once

#include <vector>

#include "framework/coll.h"
#include "grid/UGDefs.h"
#include "grid/UGRowHeights.h"
#include "grid/UGCell.h"

class CPen;
class CFont;
class CWnd;
class CUGDataSource;
class CUGMem;
class CUGMultiSelect;
class CUGPtrList;

// One column of a sheet.
struct UGColumnInfo {
    int width = 0;
    CUGDataSource* dataSource = nullptr;
    CUGCell* defaultCell = nullptr;  // owned by the sheet
    int translation = 0;             // the column's position in the data source
};

class CUGGridInfo : public CObject {
public:
    CUGGridInfo();
    virtual ~CUGGridInfo();

    // Columns and horizontal position.
    int m_numberCols = 0;
    int m_currentCol = -1;
    int m_previousCol = -1;  // as of the last change notification
    int m_leftCol = 0;
    int m_previousLeftCol = 0;
    int m_maxLeftCol = 0;  // the left column at which the last column just fits
    int m_defaultColWidth = 75;
    int m_rightCol = 0;  // last column shown (set by painting)
    int m_dragCol = -1;  // moving end of the cursor
    std::vector<int> m_savedColWidths;
    std::vector<UGColumnInfo> m_cols;

    // Rows and vertical position.
    long m_numberRows = 0;
    long m_currentRow = -1;
    long m_previousRow = -1;
    long m_topRow = 0;
    long m_previousTopRow = 0;
    long m_maxTopRow = 0;
    CUGRowHeights m_rowHeights;  // empty while the sheet uses one uniform height
    int m_defaultRowHeight = 20;
    BOOL m_uniformRowHeight = 0;  // set for good past 64000 rows
    long m_bottomRow = 0;         // last row shown (set by painting)
    long m_dragRow = -1;
    std::vector<int> m_savedRowHeights;

    // Headings: rows -1, -2, ... above the cells; columns -1, -2, ... left of them.
    int m_numberTopHdgRows = 1;
    std::vector<int> m_topHdgHeights;  // index 0 is row -1
    int m_numberSideHdgCols = 1;
    std::vector<int> m_sideHdgWidths;     // index 0 is column -1
    CUGCell* m_colDefaultCell = nullptr;  // copied into every new column
    CUGCell* m_hdgDefaultCell = nullptr;  // base of every heading and corner cell
    CUGCell m_spareCell;
    int m_topHdgHeight = 20;
    int m_sideHdgWidth = 40;

    // Layout.
    int m_vScrollWidth = 0;
    int m_hScrollHeight = 0;
    int m_tabWidth = 0;      // 0: no sheet tabs shown
    BOOL m_layoutFlag1 = 1;  // not read by the grid
    BOOL m_layoutFlag2 = 1;
    int m_gridWidth = 0;  // cell area's client size after the last layout
    int m_gridHeight = 0;
    RECT m_gridRect = {};
    RECT m_topHdgRect = {};
    RECT m_sideHdgRect = {};
    RECT m_cornerRect = {};
    RECT m_tabRect = {};
    RECT m_vScrollRect = {};
    RECT m_hScrollRect = {};

    // Options and state.
    BOOL m_wholeRowSelection = 0;
    int m_multiSelectMode = 0;  // bit 1 or 2: moves go through the selection
    int m_currentCellMode = 1;  // bit 2: current cell drawn highlighted
    int m_reserved1 = 0;
    int m_reserved2 = 0;
    int m_reservedOption = 1;
    int m_borderPasses = 1;      // width of 3-D cell borders
    BOOL m_paintingEnabled = 0;  // 1 once the sheet is set up
    BOOL m_popupMenuEnabled = 0;
    BOOL m_toolTipsEnabled = 0;
    BOOL m_vScrollHintEnabled = 0;
    BOOL m_hScrollHintEnabled = 0;
    int m_userSizingMode = 1;  // 0 never, 1 outline, 2 live
    BOOL m_bestFitOnDblClick = 1;
    BOOL m_joinsEnabled = 1;
    BOOL m_colMovingEnabled = 0;
    BOOL m_textOverflow = 1;
    BOOL m_gridLines = 1;
    int m_vScrollThumbMode = 0;  // 0 on release, 1 while dragging, 2 three positions
    int m_hScrollThumbMode = 0;
    BOOL m_dragScrollAtEdge = 1;
    int m_dragScrollAccel = 0;
    int m_dragScrollDelay = 200;  // ms
    int m_keyAccel = 0;
    int m_keyDelay = 0;  // ms
    int m_numLockCols = 0;
    long m_numLockRows = 0;
    int m_lockColsWidth = 0;
    int m_lockRowsHeight = 0;
    float m_reservedFloat = 0.0f;
    int m_reserved3 = 0;
    int m_reserved4 = 0;
    CFont* m_defaultFont = nullptr;  // not owned
    int m_reserved5 = 0;
    CUGDataSource* m_dataSource = nullptr;  // for columns that name none
    CUGMem* m_store = nullptr;              // owned
    int m_moveKind = UG_MOVE_KEYBOARD;
    UINT m_moveKeyFlags = 0;
    CUGMultiSelect* m_multiSelect = nullptr;  // owned
    HCURSOR m_arrowCursor = nullptr;
    HCURSOR m_colSizeCursor = nullptr;
    HCURSOR m_rowSizeCursor = nullptr;
    CWnd* m_editCtrl = nullptr;
    CWnd* m_maskedEditCtrl = nullptr;
    int m_textMargin = 4;
    CUGPtrList* m_ptrList = nullptr;  // owned, unused
    CPen* m_gridLinePen = nullptr;    // owned
    int m_trackingWndMode = 0;
    BOOL m_cancelEditOnFocusLoss = 0;
    BOOL m_fullWidthRowFocus = 1;

private:
    CUGGridInfo(const CUGGridInfo&) = delete;
    CUGGridInfo& operator=(const CUGGridInfo&) = delete;
};
