// Resource ids and known layouts of the test pictures (make_fixtures.py).
#pragma once

#define IDB_STATE_OVER 0x6101
#define IDB_STATE_NORMAL 0x6102
#define IDB_STATE_PRESSED 0x6103
#define IDB_TOOLBAR 0x6110  // also the toolbar resource (type 241) listing its buttons
#define IDI_ORANGE 0x6120
#define IDI_AZURE 0x6121
#define IDC_CORNER 0x6130
#define IDM_NESTED 0x6140
#define IDM_BUTTON 0x6141

#define ID_CMD_OPEN 0x6201
#define ID_CMD_SAVEAS 0x6202
#define ID_CMD_ONE 0x6203
#define ID_CMD_TWO 0x6204
#define ID_CMD_ABOUT 0x6205
#define ID_CMD_XP 0x6206  // only ever used in the XP look
#define ID_CMD_FIRST 0x6210
#define ID_CMD_SECOND 0x6211

// Pictures and a string of the HTML drawer tests.
#define IDB_MARK_RED 0x6501
#define IDB_MARK_BLUE 0x6502
#define IDB_STRIP4 0x6503
#define IDB_TILE 0x6504
#define IDB_CARD_BODY 0x6505
#define IDB_CARD_STRIP 0x6506
#define IDS_TIP_TEXT 0x6510

#ifndef RC_INVOKED
#include <windows.h>
// State bitmaps: 20 x 12, the first 4 columns magenta (the key), the rest solid.
const int kStateWidth = 20, kStateHeight = 12, kKeyColumns = 4;
const COLORREF kOverColour = RGB(255, 0, 0), kNormalColour = RGB(0, 160, 0), kPressedColour = RGB(0, 0, 255);
const COLORREF kKey = RGB(255, 0, 255);
// Icons: 16 x 16, the 8 x 8 square at (4, 4) opaque.
const COLORREF kOrange = RGB(255, 128, 0), kAzure = RGB(0, 128, 255);
// Markers: 10 x 10 solid. Strip: four 16 x 16 cells. Tile: 8 x 8, its
// top-left quarter dark.
const int kMarker = 10;
const COLORREF kStripColours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
const COLORREF kTileDark = RGB(40, 40, 120), kTileLight = RGB(230, 230, 250);
#endif

// The gallery dialog (every widget in one dialog, for the screenshot).
#define IDD_GALLERY 0x6400
#define IDC_G_BMP_NORMAL 0x6401
#define IDC_G_BMP_HOT 0x6402
#define IDC_G_BMP_PRESSED 0x6403
#define IDC_G_BMP_DISABLED 0x6404
#define IDC_G_ICON 0x6405
#define IDC_G_ICON_HOT 0x6406
#define IDC_G_3D 0x6407
#define IDC_G_CHECK 0x6408
#define IDC_G_TRANSPARENT 0x6409
#define IDC_G_LINK 0x640A
#define IDC_G_VISITED 0x640B
#define IDC_G_LABEL 0x640C
#define IDC_G_COMBO 0x640D
#define IDC_G_DRAWING 0x640E
#define IDC_G_MENU 0x640F

// The card dialog: a folder edit and a Browse button with a card each, as the
// burn dialog has them.
#define IDD_CARDS 0x6600
#define IDC_CARD_FOLDER 1133
#define IDC_CARD_BROWSE 1134
