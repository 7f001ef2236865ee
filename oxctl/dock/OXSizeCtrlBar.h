// COXSizeControlBar: a control bar holding any child window that docks on
// any side of its frame, floats in a sizeable mini frame, shares its row with
// other sizeable bars, expands in its row, joins tab groups and hides from
// its caption. Its caption strip and buttons are painted by the dock bar
// skin. It keeps three sizes: floating, docked in a row and docked in a
// column; the dock bar writes the docked ones when it shares a row.
#pragma once

#include "framework/framework.h"

#include <windowsx.h>
#include "oxctl/dock/OXDockLayout.h"
#include "oxctl/skin/OXDockbarSkin.h"
#include "oxctl/skin/OXSkinTargets.h"

class COXSizeDockBar;
class COXSizeDockTabCtrl;

// Private messages of the docking layer.
#define WM_SIZEDOCK_QUERYOWNDRAG (WM_USER + 0x5C)
#define WM_SIZEBAR_ACTIVATE (WM_APP + 0xB6)
#define WM_SIZEBAR_FILLMENU (WM_APP + 0xCC)
#define WM_SIZEBAR_UPDATEFRAME (WM_APP + 0xCD)

// Strings and commands of the docking layer.
#define IDS_OX_DRAGDOCK_PROMPT 26430
#define ID_OX_SIZEBAR_ALLOWDOCKING 26431
#define ID_OX_SIZEBAR_HIDE 26432
#define ID_OX_SIZEBAR_MDIFLOAT 26433
#define IDS_OX_DOCK_WINDOW 26965
#define IDS_OX_HIDE 61457

// Bar options besides the painting ones of OXSkinTargets.h.
enum : DWORD {
    BarOptDeleteOnClose = 0x01,
    BarOptAutoCleanup = 0x02,
    BarOptContextMenu = 0x04,
    BarOptMdiFloating = 0x10,
};

class COXSizeControlBar : public CControlBar, public COXDockbarSkinState {
    DECLARE_DYNAMIC(COXSizeControlBar)
public:
    explicit COXSizeControlBar(DWORD options = 0);
    ~COXSizeControlBar() override;
    COXSizeControlBar(const COXSizeControlBar&) = delete;
    COXSizeControlBar& operator=(const COXSizeControlBar&) = delete;

    CSize m_FloatSize;
    CSize m_HorzDockSize;
    CSize m_VertDockSize;
    CSize m_SavedDockSize;
    DWORD m_dwAllowDockingState = 0;  // what "Allow docking" restores
    int m_nLastWidth = 0xFFFF;
    int m_nLastHeight = 0xFFFF;
    int m_nLastFloating = 3;  // never a real state: the first report always goes out
    BOOL m_bOwnDragActive = FALSE;
    BOOL m_bOwnDragArmed = FALSE;
    int m_nTabPosition = -1;
    CPoint m_ptDragOffset;
    CPoint m_ptButtonDown;

    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL CreateBar(CWnd* parent, LPCWSTR title, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                   const RECT& rect = CFrameWnd::rectDefault);
    void EnableDocking(DWORD alignment) override;
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;

    BOOL CanExpand() override;
    virtual void DrawNonClient();
    virtual void OnBarResized(int /*cx*/, int /*cy*/, BOOL /*floating*/, int /*flags*/) {}
    virtual void DrawGripper(CDC* dc);
    virtual void DrawCloseButton(CDC* dc);
    virtual void DrawExpandButton(CDC* dc);

    void SetActive(BOOL active, BOOL deactivateOthers);
    void ShowInGroup(BOOL show);
    COXSizeDockTabCtrl* GetTabGroup();
    // Sets the drag offset for a press at (x, y) in client coordinates;
    // answers whether the bar floats.
    BOOL BeginOwnDrag(int x, int y);
    COXDockbarSkin* GetSkin();
    void LayoutCaption();
    void RedrawButtons();
    void RedrawCloseButton();
    void RedrawExpandButton();
    BOOL IsFloatingStyle() const;
    // The sizeable dock bar the bar is docked in, or null.
    COXSizeDockBar* GetSizeDockBar() const;
    // The frame the bar belongs to: its parent frame, the top-level frame
    // while it floats.
    CFrameWnd* GetOwningFrame() const;
    // Fills the context menu as WM_SIZEBAR_FILLMENU does.
    void FillContextMenu(CMenu* menu);

    // Destroys and deletes the registered bars whose top-level frame is
    // `frame`; other frames' bars stay untouched.
    static void DestroyFrameBars(CFrameWnd* frame);
    // The registered bars (auto clean-up); empty when none.
    static int GetRegisteredCount();
    // Whether the bars' shared mouse hook is in place (while any bar has a window).
    static BOOL IsMouseHookInstalled();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnLButtonDownBar(UINT flags, CPoint point);
    void OnLButtonUpBar(UINT flags, CPoint point);
    void OnMouseMoveBar(UINT flags, CPoint point);
    void OnLButtonDblClkBar(UINT flags, CPoint point);
    void OnWindowPosChangedBar();
    void OnContextMenuBar(CPoint point);
    void OnAllowDocking();
    void OnHide();
    void OnFloatAsMdi();
    // The own drag's step for one mouse move (screen point).
    void OwnDragMove(UINT flags, CPoint screen);
    int ButtonAt(CPoint client);

    COXDockbarSkin* m_pOwnSkin = nullptr;
    BOOL m_bHooked = FALSE;
    // The frame the bar belonged to when its window ended: a floating bar's
    // window goes with its mini frame before the frame's own clean-up runs.
    CFrameWnd* m_pLastFrame = nullptr;
};

// Whether the application's main window asks bars to drag themselves.
BOOL OXQueryOwnDrag();
