// Constants shared by the data grid's classes: result codes, section codes,
// cell property bits, alignment and border bits, move kinds, search and sort
// flags, cell-type messages, child window ids and limits.
#pragma once

#include <windows.h>

// Results of grid operations. Most operations answer 0 for success and small
// positive codes for failures; data-source slots that a source does not
// implement answer UG_NOT_SUPPORTED.
enum { UG_SUCCESS = 0, UG_ERROR = 1, UG_NOT_SUPPORTED = -1 };

// Which window reported an action (passed to the notification operations).
enum {
    UG_SECTION_GRID = 1,
    UG_SECTION_TOPHDG = 2,
    UG_SECTION_SIDEHDG = 3,
    UG_SECTION_CORNER = 4,
    UG_SECTION_HSCROLL = 5,
    UG_SECTION_VSCROLL = 6,
    UG_SECTION_TAB = 7
};

// Which click a window hands on to a cell type and the control.
enum class UGClick { Left, Right, Double };

// Which properties a CUGCell carries (its property flag word).
const DWORD UGCP_TEXT = 0x1;  // text and number: the cell has a value
const DWORD UGCP_MASK = 0x2;
const DWORD UGCP_LABEL = 0x4;
const DWORD UGCP_DATATYPE = 0x8;
const DWORD UGCP_PARAM = 0x10;  // spare integer, no meaning to the grid
const DWORD UGCP_CELLTYPE = 0x20;
const DWORD UGCP_CELLTYPEOPTIONS = 0x40;
const DWORD UGCP_TEXTCOLOR = 0x80;
const DWORD UGCP_BACKCOLOR = 0x100;
const DWORD UGCP_HTEXTCOLOR = 0x200;
const DWORD UGCP_HBACKCOLOR = 0x400;
const DWORD UGCP_BORDERSTYLE = 0x800;
const DWORD UGCP_BORDERPEN = 0x1000;
const DWORD UGCP_FONT = 0x2000;
const DWORD UGCP_BITMAP = 0x4000;
const DWORD UGCP_ALIGNMENT = 0x8000;
const DWORD UGCP_EXTRAMEM = 0x10000;
const DWORD UGCP_JOIN = 0x20000;
const DWORD UGCP_FORMATHOOK = 0x200000;
const DWORD UGCP_STYLECELL = 0x800000;
const DWORD UGCP_READONLY = 0x1000000;
const DWORD UGCP_DECIMALS = 0x2000000;
const DWORD UGCP_NOLOCALEFORMAT = 0x4000000;  // number text: no locale formatting
const DWORD UGCP_XPSTYLE = 0x8000000;         // visual-style part
// What a fresh or reset cell carries: the four colours, alignment, data type
// and visual-style part.
const DWORD UGCP_DEFAULTS = 0x8008788;

// Data types of a cell.
enum {
    UG_DATA_TEXT = 1,
    UG_DATA_NUMBER = 2,
    UG_DATA_NUMERIC_TEXT = 3,  // numeric, keeps its text
    UG_DATA_DATETIME = 4,
    UG_DATA_CURRENCY = 5
};

// Alignment bits.
const short UG_ALIGN_LEFT = 0x1;
const short UG_ALIGN_RIGHT = 0x2;
const short UG_ALIGN_CENTER = 0x4;
const short UG_ALIGN_BOTTOM = 0x10;
const short UG_ALIGN_VCENTER = 0x20;

// Border bits: one, two or three lines per side, or a 3-D frame.
const short UG_BDR_LTHIN = 0x1;
const short UG_BDR_TTHIN = 0x2;
const short UG_BDR_RTHIN = 0x4;
const short UG_BDR_BTHIN = 0x8;
const short UG_BDR_LMEDIUM = 0x10;
const short UG_BDR_TMEDIUM = 0x20;
const short UG_BDR_RMEDIUM = 0x40;
const short UG_BDR_BMEDIUM = 0x80;
const short UG_BDR_LTHICK = 0x100;
const short UG_BDR_TTHICK = 0x200;
const short UG_BDR_RTHICK = 0x400;
const short UG_BDR_BTHICK = 0x800;
const short UG_BDR_SUNKEN = 0x1000;
const short UG_BDR_RAISED = 0x2000;

// Visual-style parts (class codes of CUGThemeHelper) that cells carry.
enum {
    UG_XP_CELL = 16,
    UG_XP_TOPCORNER = 32,   // outermost top-heading row
    UG_XP_SIDECORNER = 64,  // outermost side-heading column
    UG_XP_HEADING = 128
};

// How the last move of the current cell was made (CUGGridInfo::m_moveKind).
enum { UG_MOVE_KEYBOARD = 0, UG_MOVE_LCLICK = 1, UG_MOVE_RCLICK = 2, UG_MOVE_DRAG = 3, UG_MOVE_SCROLL = 4 };

// Search flags of CUGDataSource::FindNext.
const int UG_FIND_PARTIAL = 0x1;  // the text may occur anywhere in the cell
const int UG_FIND_NOCASE = 0x2;
const int UG_FIND_UP = 0x4;  // backwards
const int UG_FIND_ALLCOLUMNS = 0x8;

// Sort flags of CUGDataSource::SortBy and CUGCtrl::OnCompareForSort.
const int UG_SORT_DESCENDING = 0x2;

// Selection modes of CUGMultiSelect.
const int UG_MULTISEL_CELLS = 0x1;
const int UG_MULTISEL_ROWS = 0x2;
const int UG_MULTISEL_FIRSTWINS = 0x10;  // the first block holding a cell decides

// How ScrollTopRow/StepCurrentRow and their column forms move.
enum {
    UG_STEP_BACK = 0,
    UG_STEP_FORWARD = 1,
    UG_STEP_PAGEBACK = 2,
    UG_STEP_PAGEFORWARD = 3,
    UG_STEP_FIRST = 4,
    UG_STEP_LAST = 5
};

// Messages that cell types send through CUGCellType::NotifyControl.
enum {
    UGCT_CHECKBOX_CHANGED = 53,
    UGCT_DROPLIST_START = 100,
    UGCT_ELLIPSIS_CLICK = 100,
    UGCT_DROPLIST_SELECT = 101,
    UGCT_DROPLIST_SELECTINDEX = 102,
    UGCT_DROPLIST_POSTSELECT = 103
};

// Option of the drop-list and ellipsis types: the button only on the
// current cell.
const long UGCT_BUTTON_ONCURRENT = 0x200;

// Cell-type message sent to the control: wParam a type id, lParam a parameter.
const UINT UG_CELLTYPE_MESSAGE = WM_USER + 100;

// Built-in cell-type ids (registered by the control's constructor).
enum { UGCT_NORMAL = 0, UGCT_DROPLIST = 1, UGCT_CHECKBOX = 2, UGCT_ARROW = 3 };

// Child window ids.
enum {
    UG_GRID_ID = 1,
    UG_TOPHDG_ID = 2,
    UG_SIDEHDG_ID = 3,
    UG_CNRBTN_ID = 4,
    UG_TAB_ID = 5,
    UG_VSCROLL_ID = 6,
    UG_HSCROLL_ID = 7,
    UG_TABSCROLL_ID = 100,
    UG_EDIT_ID = 123,
    UG_LISTBOX_ID = 123,
    UG_MASKEDEDIT_ID = 124,
    UG_NOTEWND_ID = 300
};

// Limits.
const int UG_MAX_SHEETS = 1024;
const int UG_MAX_COLS = 32000;
const long UG_UNIFORM_ROW_LIMIT = 64000;  // beyond: one row height for all rows
const int UG_MAX_HDG_SIZE = 1024;
const UINT UG_FIRST_MENU_ID = 1000;  // popup-menu commands start here
