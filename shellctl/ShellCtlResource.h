// Resource ids of the shell controls. Menus, dialogs and bitmaps number
// apart, so a menu id may equal another library's dialog or bitmap id.
#pragma once

// Menus
#define IDM_UILIST_CONTEXT 204     // list views and list commands
#define IDM_UILIST_HEADER 205      // column header
#define IDM_UITREE_DROPCHOICE 208  // move or copy after a right-button drag in a tree

// Commands of the list and header menus
#define ID_UI_VIEW_LARGEICON 42771
#define ID_UI_VIEW_SMALLICON 42772
#define ID_UI_VIEW_DETAILS 42773
#define ID_UI_VIEW_LIST 42774
#define ID_UI_VIEW_GRIDLINES 42775
#define ID_UI_VIEW_CHECKBOXES 42777
#define ID_UI_VIEW_HEADERDRAGDROP 42778
#define ID_UI_VIEW_FULLROWSELECT 42779
#define ID_UI_VIEW_TRACKSELECT 42780
#define ID_UI_VIEW_COLUMNSIZING 42781
#define ID_UI_HEADER_HIDECOLUMN 42782
#define ID_UI_HEADER_RENAMECOLUMN 42783
#define ID_UI_HEADER_RESTORECOLUMNS 42784
#define ID_UI_EDIT_CELL 42786

// Commands of the tree's drop choice
#define ID_UI_DROP_MOVE 42768
#define ID_UI_DROP_COPY 42769
