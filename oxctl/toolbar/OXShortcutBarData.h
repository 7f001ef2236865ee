// The window-free parts of the shortcut bar: its records, codes and
// messages, the dragged item's bytes, the expansion's step plan and the
// in-place edit's description check. Kept apart so each can be checked on
// plain data.
#pragma once

#include "framework/framework.h"
#include "oxctl/skin/OXSkinTargets.h"

#include <vector>

// ---- group record ----
#define SCB_GROUP_TEXT 0x00010000
#define SCB_GROUP_IMAGE 0x00020000
#define SCB_GROUP_EXPANDED_IMAGE 0x00040000
#define SCB_GROUP_PARAM 0x00080000
#define SCB_GROUP_ORDER 0x00100000
#define SCB_GROUP_VIEW 0x00200000
#define SCB_GROUP_DESCRIPTOR 0x00400000
#define SCB_GROUP_CHILD 0x00800000
#define SCB_GROUP_ALL 0x00FF0000

#define SCB_DESC_LIST_BK 0x01
#define SCB_DESC_LIST_TEXT 0x02
#define SCB_DESC_HEADER_BK 0x04
#define SCB_DESC_HEADER_TEXT 0x08
#define SCB_DESC_HEADER_FORMAT 0x10
#define SCB_DESC_LIST_FONT 0x20
#define SCB_DESC_HEADER_FONT 0x40
#define SCB_DESC_HEADER_HEIGHT 0x80

#define SCB_VIEW_LARGE 1
#define SCB_VIEW_SMALL 2

// Orders only an insert takes.
#define SCB_ORDER_FIRST (-1)
#define SCB_ORDER_LAST (-2)
#define SCB_ORDER_SORTED (-3)

struct _tagSHB_DESCRIPTOR {
    COLORREF clrListBk;
    COLORREF clrListText;
    COLORREF clrHeaderBk;
    COLORREF clrHeaderText;
    UINT nHeaderTextFormat;
    LOGFONTW lfList;
    LOGFONTW lfHeader;
    int nHeaderHeight;
    UINT nMask;
};
typedef _tagSHB_DESCRIPTOR SHB_DESCRIPTOR;

struct _tagSHB_GROUPINFO {
    LPWSTR pszText;
    int nTextLength;
    int nImage;
    int nImageExpanded;
    DWORD lParam;
    int nOrder;
    int nView;
    SHB_DESCRIPTOR* pDescriptor;
    HWND hwndChild;
    UINT nMask;
    BOOL bOwnsText;
};
typedef _tagSHB_GROUPINFO SHB_GROUPINFO;

// ---- bar styles (bold and hot headers come with the skins' state) ----
#define SCBS_NO_ITEM_DRAG 0x0001
#define SCBS_NO_DROP 0x0002
#define SCBS_EDIT_GROUPS 0x0004
#define SCBS_EDIT_ITEMS 0x0008
#define SCBS_TOOLTIPS 0x0010
#define SCBS_NO_SCROLL_BUTTONS 0x0020
#define SCBS_UNDERLINE_HOT 0x0080
#define SCBS_SHOW_SELECTION 0x0100
#define SCBS_NO_HEADER_DRAG 0x0200
#define SCBS_HEADER_DRAG_IMAGE 0x0400
#define SCBS_ITEM_DRAG_IMAGE 0x0800
#define SCBS_AUTO_SCROLL 0x1000
#define SCBS_ANIMATE_EXPAND 0x2000
#define SCBS_EXPAND_ON_HOVER 0x4000
#define SCBS_SUBCLASSED_DEFAULT 0x020F

// ---- messages between the bar and its group windows ----
#define SCBM_FILL_MENU 0x80EE
#define SCBM_ATTACH 0x80EF
#define SCBM_GROUP_CHANGED 0x80F0
#define SCBM_STYLE_CHANGED 0x80F1
#define SCBM_GROUP_DELETED 0x80F2
#define SCBM_CHECK_HOT 0x80F3
#define SCBM_START_DRAG 0x80F4

// ---- notifications to the owner ----
#define SCBN_DRAG_ENTER 0x80A4
#define SCBN_DRAG_LEAVE 0x80A5
#define SCBN_DRAG_OVER 0x80A6
#define SCBN_DROP 0x80A8
#define SCBN_EDIT_END 0x80CF
#define SCBN_HEADER_DRAG 0x80D0
#define SCBN_BEGIN_GROUP_RENAME 0x80D1
#define SCBN_DELETING_GROUP 0x80D2
#define SCBN_END_GROUP_RENAME 0x80D3
#define SCBN_GROUP_TIP 0x80D4
#define SCBN_GROUP_EXPANDED 0x80D5
#define SCBN_GROUP_EXPANDING 0x80D7
#define SCBN_DRAW_HEADER 0x80D8
#define SCBN_DROP_HEADER 0x80D9
#define SCBN_INSERTING_GROUP 0x80DA
#define SCBN_BEGIN_ITEM_DRAG 0x80DB
#define SCBN_BEGIN_ITEM_RENAME 0x80DC
#define SCBN_DELETING_ALL_ITEMS 0x80DD
#define SCBN_DELETING_ITEM 0x80DE
#define SCBN_END_ITEM_RENAME 0x80DF
#define SCBN_ITEM_TIP 0x80E0
#define SCBN_ITEM_INSERTED 0x80E1
#define SCBN_PRESSED_ITEM_CHANGING 0x80E2
#define SCBN_SELECTED_ITEM_CHANGING 0x80E3
#define SCBN_HOT_ITEM_CHANGING 0x80E4
#define SCBN_DRAW_ITEM 0x80E5
#define SCBN_GET_DROP_TARGET 0x80E6
#define SCBN_GET_DROP_SOURCE 0x80E7
#define SCBN_DO_DRAG 0x80E8
#define SCBN_GET_DRAG_DATA 0x80E9
#define SCBN_DROPPED_DATA 0x80EA
#define SCBN_DRAG_FINISHED 0x80EB
#define SCBN_CONTEXT_MENU 0x80EC

// ---- hit codes, timers and commands of the bar ----
#define SCB_HIT_HEADER 1
#define SCB_HIT_CHILD 2
#define SCB_HIT_NOWHERE 3

#define ID_SCB_LARGE_ICONS 33014
#define ID_SCB_SMALL_ICONS 33015
#define ID_SCB_ADD_GROUP 33016
#define ID_SCB_REMOVE_GROUP 33017
#define ID_SCB_RENAME_GROUP 33018
#define ID_SCB_REMOVE_ITEM 33019
#define ID_SCB_RENAME_ITEM 33020

#define SCB_EDIT_ID 0xFFFF

class CMenu;
class COXShortcutBar;

struct SCBNotifyInfo {
    NMHDR hdr;
    ShortcutGroupHandle hGroup;
    int nItem;
    LPARAM lParam;
};

struct SCBMenuInfo {
    CMenu* pMenu;
    COXShortcutBar* pBar;
    ShortcutGroupHandle hGroup;
    int x;
    int y;
};

struct SCBTipInfo {
    LPWSTR pszText;
    WCHAR szText[80];
    HINSTANCE hInstance;
};

// A text request (TTN_NEEDTEXTA or W) of the window's own tooltip, whose tools
// have no control id.
bool SCBIsOwnTipRequest(const NMHDR* hdr);
// Fills a tooltip's text request (TTN_NEEDTEXTA or W) from the owner's reply.
// A text in the reply record goes into the request's own field; another text
// is pointed at, for an ANSI request as a copy in `narrow`, which the caller
// keeps until its next request; a resource id passes as it is.
void SCBFillTipRequest(NMHDR* hdr, const SCBTipInfo& tip, CStringA& narrow);

// {size, pointer} of extra drag bytes; the bytes stay the giver's.
struct SCBDragBytes {
    DWORD nSize;
    BYTE* pData;
};

// ---- in-place edit description ----
#define SCBE_TEXT 0x001
#define SCBE_RECT 0x002
#define SCBE_BOUNDS 0x004
#define SCBE_STYLE 0x008
#define SCBE_AUTOSIZE 0x010
#define SCBE_SELECTION 0x020
#define SCBE_FONT 0x040
#define SCBE_MIN_RECT 0x080
#define SCBE_TEXT_COLOR 0x100
#define SCBE_BK_COLOR 0x200

struct SCBEditInfo {
    LPCWSTR pszText;
    RECT rect;
    RECT rectBounds;
    DWORD dwStyle;
    BOOL bAutoSize;
    int nSelStart;
    int nSelEnd;
    CFont* pFont;
    RECT rectMin;
    COLORREF clrText;
    COLORREF clrBack;
    UINT nMask;
};

// The end notice of the edit: accept 1, cancel 0.
struct SCBEditEnd {
    NMHDR hdr;
    BOOL bAccept;
};

// TRUE when the description may open an edit whose current text and client
// rectangle are the given ones (used for the fields it leaves out).
BOOL OXIsValidEditInfo(const SCBEditInfo& info, const CString& currentText, const CRect& currentClient);

// ---- shared colour functions of the lists and their skins ----
COLORREF ShortcutBarShiftColor(COLORREF colour, int amount);
COLORREF ShortcutBarInvertColor(COLORREF colour);
BOOL ShortcutBarIsColorNear(COLORREF a, COLORREF b, int tolerance);

// ---- expansion animation ----
struct OXExpandPlan {
    std::vector<int> steps;  // pixels per step
    int delay = 0;           // milliseconds between steps
};
// The steps that slide the headers over a child rectangle `height` pixels high.
OXExpandPlan OXShortcutBarExpandPlan(int height);

// ---- dragged item ----
#define OX_SHORTCUT_ITEM_FORMAT L"Shortcut bar child window item"
CLIPFORMAT OXShortcutItemFormat();

struct OXShortcutImageBlock {
    DWORD reserved = 0;
    int kind = 0;  // 0 from the normal image list, 1 from the small one
    std::vector<BYTE> bytes;
};

struct OXShortcutItemData {
    CString text;
    DWORD value = 0;
    std::vector<OXShortcutImageBlock> images;
    std::vector<BYTE> extra;
};

std::vector<BYTE> OXWriteShortcutItem(const OXShortcutItemData& item);
// FALSE, with `item` untouched, for data that ends inside a field, an
// unterminated text, more than two image blocks or sizes that run past the
// end. Bytes after the extra bytes are allowed (global blocks round up).
BOOL OXReadShortcutItem(const BYTE* data, size_t size, OXShortcutItemData& item);
