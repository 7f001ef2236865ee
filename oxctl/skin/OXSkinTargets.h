// What the painters read from the widgets they paint. A widget that paints
// through a skin derives from its window class and from the matching state
// record below; a window without the record is painted with the defaults.
#pragma once

#include "framework/framework.h"

// The twelve toolbar colours: a text, background and border colour for each
// of the four button states. 0xFF000000 leaves the control's own colour.
#define OX_SKIN_NOCOLOR 0xFF000000
enum { OXToolbarStateDefault = 0, OXToolbarStateHot, OXToolbarStateSelected, OXToolbarStateChecked };
enum { OXToolbarColorText = 0, OXToolbarColorBack, OXToolbarColorBorder };

class COXToolbarSkinState {
public:
    COXToolbarSkinState();
    virtual ~COXToolbarSkinState() = default;

    BOOL m_bCool = FALSE;            // borders left to the default non-client processing
    BOOL m_bSeparator = FALSE;       // separators drawn by the bar (comctl32 older than 4.71)
    BOOL m_bHasDockContext = FALSE;  // docking is enabled
    CWnd* m_pDockBar = nullptr;      // non-null while docked
    int m_nSelectedButton = -1;      // picked in customisation mode
    int m_nDroppedButton = -1;       // command id whose drop arrow was last pressed
    DWORD m_dwComCtlVersion = 0x60000;
    BOOL m_bDropDownArrows = FALSE;
    COLORREF m_colors[4][3];

    virtual BOOL IsCustomButton(int index) const;
    // The width of the drop-down arrow part of a button.
    virtual int GetArrowWidth() const { return 12; }
};

// What a sizable docking bar keeps for its dock bar skin (rectangles in the
// bar's client coordinates).
enum : DWORD {
    BarOptNoGripper = 0x20,
    BarOptNoCloseButton = 0x40,
    BarOptNoExpandButton = 0x80,
    BarOptNoTitle = 0x100,
    BarOptCaption = 0x200,
};

class COXDockbarSkinState {
public:
    virtual ~COXDockbarSkinState() = default;

    DWORD m_dwOptions = 0;
    CRect m_rectGripper;
    CRect m_rectCloseButton;
    CRect m_rectExpandButton;
    BOOL m_bCaptionLayoutPending = FALSE;
    int m_nPressedButton = -1;  // -3 close, -2 expand, -1 none
    BOOL m_bExpanded = FALSE;
    BOOL m_bActive = FALSE;
    BOOL m_bClientFrame = FALSE;

    virtual BOOL CanExpand() { return TRUE; }
};

// A shortcut bar's group handle and what its skins read of the bar.
typedef void* ShortcutGroupHandle;
#define SCBS_BOLD_EXPANDED 0x0040
#define SCBS_HOT_HEADERS 0x8000

class COXShortcutBarSkinState {
public:
    virtual ~COXShortcutBarSkinState() = default;

    DWORD m_dwBarStyle = 0;
    CImageList* m_pHeaderImageList = nullptr;
    ShortcutGroupHandle m_hExpandedGroup = nullptr;
    ShortcutGroupHandle m_hHotGroup = nullptr;
    ShortcutGroupHandle m_hPressedGroup = nullptr;
    ShortcutGroupHandle m_hDragGroup = nullptr;
    ShortcutGroupHandle m_hDropGroup = nullptr;
    BOOL m_bCreatingDragImage = FALSE;

    virtual int GetGroupImage(ShortcutGroupHandle group) const = 0;
    virtual int GetGroupExpandedImage(ShortcutGroupHandle group) const = 0;
    virtual int GetGroupOrder(ShortcutGroupHandle group) const = 0;
    virtual CString GetGroupText(ShortcutGroupHandle group) const = 0;
    virtual COLORREF GetGroupHeaderBkColor(ShortcutGroupHandle group) const = 0;
    virtual COLORREF GetGroupHeaderTextColor(ShortcutGroupHandle group) const = 0;
    virtual BOOL GetGroupHeaderFont(ShortcutGroupHandle group, LOGFONTW* font) const = 0;
    virtual UINT GetGroupHeaderTextFormat(ShortcutGroupHandle /*group*/) const { return 0x8025; }
    virtual COLORREF GetGroupListBkColor(ShortcutGroupHandle /*group*/) const { return ::GetSysColor(COLOR_BTNSHADOW); }
};

// A shortcut-bar list: its group and bar (for its background colour).
class COXShortcutListSkinState {
public:
    virtual ~COXShortcutListSkinState() = default;
    CWnd* m_pBarWnd = nullptr;                  // the bar window (null: no bar)
    COXShortcutBarSkinState* m_pBar = nullptr;  // the bar's state
    ShortcutGroupHandle m_hGroup = nullptr;
};

// A floating frame: its classic activation rule asks whether the bar it holds
// wraps an MDI child that is not the active one.
class COXMiniFrameSkinState {
public:
    virtual ~COXMiniFrameSkinState() = default;
    // TRUE for a frame floating an MDI-child view bar whose child is not the
    // active child of its MDI frame.
    virtual BOOL HoldsInactiveViewBar() const { return FALSE; }
    // Whether the frame floats a view bar at all (its default processing then decides).
    virtual BOOL HoldsViewBar() const { return FALSE; }
};
