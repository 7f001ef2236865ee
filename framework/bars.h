// Control bars and frames: CControlBar, CToolBar and CStatusBar, CFrameWnd
// as the layout host of its bars, and the docking layer on them: dock bars,
// the dock context with its drag, mini frames, MDI frames and the doc/view
// subset the docking controls use.
//
// A bar hands every WM_COMMAND and every WM_NOTIFY its own map does not take
// to its owner (SetOwner, else the parent). A toolbar's control sends its
// notifications to the bar itself, so button clicks and tooltip requests
// (TTN_NEEDTEXTW with idFrom the command id) reach the owner the same way.
// At idle a visible bar updates its buttons through the owner when the owner
// answers IsFrameWnd, else through the parent frame.
//
// Layout: a frame's RecalcLayout sends WM_SIZEPARENT to its bars; each
// visible bar takes its room at the side its CBRS_ALIGN_* bit names (a
// hidden bar takes none), and the rest goes to the frame's pane.
#pragma once

#include "framework/dlg.h"
#include "framework/ole.h"

#include <vector>

// Bar styles (the low word and CBRS_GRIPPER; the rest of a style is the
// window's own).
#define CBRS_FLOATING 0x0001L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Layout modes of CalcDynamicLayout.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

// Mini-frame styles.
#define MFS_SYNCACTIVE 0x0100L
#define MFS_4THICKFRAME 0x0200L
#define MFS_THICKFRAME 0x0400L
#define MFS_MOVEFRAME 0x0800L
#define MFS_BLOCKSYSMENU 0x1000L

#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L

class CDockBar;
class CDockContext;
class CFrameWnd;
class CMiniDockFrameWnd;
class CView;
class CDocument;
class CDocTemplate;
class CMDIFrameWnd;
class CMDIChildWnd;

// What a frame hands to the windows it creates: the view class to make and
// the document it shows.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// Toolbar button styles as GetButtonStyle answers them: the control's style
// in the low word, its state in the high word with "enabled" inverted, so
// that a plain button is 0.
#define ID_SEPARATOR 0
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP MAKELONG(TBSTYLE_CHECKGROUP, 0)
#define TBBS_DROPDOWN MAKELONG(TBSTYLE_DROPDOWN, 0)
#define TBBS_AUTOSIZE MAKELONG(TBSTYLE_AUTOSIZE, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

// The resource type of toolbar layouts: version 1, image width and height,
// button count, then one command id per button (0 for a separator).
#define RT_TOOLBAR MAKEINTRESOURCEW(241)

// ---------------------------------------------------------------------------

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar() = default;
    // Destroys the window, leaves the frame's bar list and its dock bar, and
    // deletes the dock context unless a derived destructor already did and
    // cleared m_pDockContext (the context has exactly one owner).
    ~CControlBar() override;

    DWORD m_dwStyle = 0;         // CBRS_* bits
    BOOL m_bAutoDelete = FALSE;  // member bars must not delete themselves
    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 6;
    int m_cyTopBorder = 2;
    int m_cyBottomBorder = 2;

    // Docking state. The dock site is the frame the bar docks in (its parent
    // frame at creation); the dock bar is set while docked and while
    // floating in a mini frame.
    CFrameWnd* m_pDockSite = nullptr;
    CDockBar* m_pDockBar = nullptr;
    CDockContext* m_pDockContext = nullptr;
    DWORD m_dwDockStyle = 0;  // the sides the bar may dock on (CBRS_ALIGN_*)
    int m_nMRUWidth = 32767;  // the last width of a floating dynamic bar
    // Delayed show and hide, applied at idle time.
    enum { delayHide = 0x1, delayShow = 0x2, tempHide = 0x4 };
    UINT m_nStateFlags = 0;

    DWORD GetBarStyle() const { return m_dwStyle; }
    // Stores the style; OnBarStyleChange runs only when it changed.
    void SetBarStyle(DWORD style);
    virtual void OnBarStyleChange(DWORD oldStyle, DWORD newStyle);
    void SetBorders(int left = 0, int top = 0, int right = 0, int bottom = 0);
    void SetBorders(LPCRECT borders);
    CRect GetBorders() const;

    // At least the borders; stretched along the orientation when asked.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    // The rectangle less the borders (and the CBRS_BORDER_* lines).
    virtual void CalcInsideRect(CRect& rect, BOOL horizontal) const;
    virtual void DrawBorders(CDC* dc, CRect& rect);
    // Updates the bar's items through target's command routing.
    virtual void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) = 0;

    // Visible, or about to be shown at idle (and not about to be hidden).
    BOOL IsVisible() const;
    // In a floating dock bar; without a dock bar, the CBRS_FLOATING bit.
    BOOL IsFloating() const;
    virtual BOOL IsDockBar() const { return FALSE; }
    // Allows docking on the given sides (0 forbids docking) and makes a
    // plain dock context when the bar has none; a bar without an owner
    // takes its parent as owner.
    virtual void EnableDocking(DWORD dockStyle);
    // Shows or hides the bar at the next idle time.
    void DelayShow(BOOL show);
    // Applies a delayed show or hide now; TRUE when the visibility changed.
    BOOL FwApplyDelayedShow();
    // The frame the bar docks in: the dock site, else the parent frame.
    CFrameWnd* GetDockingFrame() const;
    // A bar's tips are its control's own.
    BOOL FwHasOwnToolTips() const override { return TRUE; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    // A press where no tool lies starts the dock context's drag; a double
    // click toggles between docked and floating.
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    // Where WM_COMMAND and unhandled WM_NOTIFY go: the owner, never the bar itself.
    HWND FwForwardTarget() const;
    // Leaves the dock site's list and the dock bar (window end and destructor).
    void FwLeaveDockSite();

    DECLARE_MESSAGE_MAP()
};

class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetButtonCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
    BOOL GetButton(int index, TBBUTTON* button) const
    {
        return static_cast<BOOL>(
            SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)));
    }
    BOOL EnableButton(int id, BOOL enable = TRUE)
    {
        return static_cast<BOOL>(SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELONG(enable, 0)));
    }
    BOOL CheckButton(int id, BOOL check = TRUE)
    {
        return static_cast<BOOL>(SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(id), MAKELONG(check, 0)));
    }
    BOOL PressButton(int id, BOOL press = TRUE)
    {
        return static_cast<BOOL>(SendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(id), MAKELONG(press, 0)));
    }
    BOOL HideButton(int id, BOOL hide = TRUE)
    {
        return static_cast<BOOL>(SendMessage(TB_HIDEBUTTON, static_cast<WPARAM>(id), MAKELONG(hide, 0)));
    }
    BOOL IsButtonEnabled(int id) const
    {
        return static_cast<BOOL>(SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)));
    }
    BOOL IsButtonChecked(int id) const
    {
        return static_cast<BOOL>(SendMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(id)));
    }
    BOOL IsButtonPressed(int id) const
    {
        return static_cast<BOOL>(SendMessage(TB_ISBUTTONPRESSED, static_cast<WPARAM>(id)));
    }
    BOOL IsButtonHidden(int id) const
    {
        return static_cast<BOOL>(SendMessage(TB_ISBUTTONHIDDEN, static_cast<WPARAM>(id)));
    }
    int GetState(int id) const { return static_cast<int>(SendMessage(TB_GETSTATE, static_cast<WPARAM>(id))); }
    BOOL SetState(int id, UINT state)
    {
        return static_cast<BOOL>(SendMessage(TB_SETSTATE, static_cast<WPARAM>(id), MAKELONG(state, 0)));
    }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<BOOL>(
            SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    UINT CommandToIndex(UINT id) const { return static_cast<UINT>(SendMessage(TB_COMMANDTOINDEX, id)); }
    BOOL SetButtonSize(CSize size)
    {
        return static_cast<BOOL>(SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy)));
    }
    BOOL SetBitmapSize(CSize size)
    {
        return static_cast<BOOL>(SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(size.cx, size.cy)));
    }
    CSize GetButtonSize() const
    {
        const DWORD size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
        return CSize(LOWORD(size), HIWORD(size));
    }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    CToolTipCtrl* GetToolTips() const;
    void SetToolTips(CToolTipCtrl* tips) { SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(FwHwndOf(tips))); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(TB_GETEXTENDEDSTYLE)); }
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(TB_SETEXTENDEDSTYLE, 0, style)); }
    int GetHotItem() const { return static_cast<int>(SendMessage(TB_GETHOTITEM)); }
    int SetHotItem(int index) { return static_cast<int>(SendMessage(TB_SETHOTITEM, static_cast<WPARAM>(index))); }
    int HitTest(LPPOINT point) const
    {
        return static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(point)));
    }
    // The buttons' order and state in a registry value (TB_SAVERESTOREW).
    // Restoring asks the owner for each button (TBN_RESTORE,
    // TBN_GETBUTTONINFOW): a button it gives no image is left out.
    void SaveState(HKEY root, LPCWSTR subKey, LPCWSTR valueName);
    void RestoreState(HKEY root, LPCWSTR subKey, LPCWSTR valueName);

private:
    void SaveRestore(BOOL save, HKEY root, LPCWSTR subKey, LPCWSTR valueName);
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    // style carries the window style and the CBRS_* bar style together.
    virtual BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT,
                          DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(0, 0, 0, 0),
                          UINT id = AFX_IDW_TOOLBAR);

    // An RT_TOOLBAR resource and the bitmap of the same id.
    BOOL LoadToolBar(UINT id);
    BOOL LoadToolBar(LPCWSTR name);
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCWSTR name);
    // The bar keeps the bitmap and deletes it.
    BOOL SetBitmap(HBITMAP bitmap);
    // NULL ids make `count` separators to be set later with SetButtonInfo.
    BOOL SetButtons(const UINT* ids, int count);
    void SetSizes(SIZE button, SIZE image);

    int GetCount() const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    void GetItemRect(int index, LPRECT rect) const;
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    // For a separator, `image` is its width.
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    CString GetButtonText(int index) const;
    void GetButtonText(int index, CString& text) const { text = GetButtonText(index); }
    BOOL SetButtonText(int index, LPCWSTR text);
    CToolBarCtrl& GetToolBarCtrl() const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    // Switches the toolbar's own tooltips.
    BOOL EnableToolTips(BOOL enable = TRUE) override;
    void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override;

    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    HBITMAP m_hbmImageWell = nullptr;

protected:
    // The private button access: fsState comes back with TBSTATE_ENABLED
    // inverted (set means disabled), as GetButtonStyle reports it. SetButton
    // writes only a button that differs, through the control's own procedure
    // (a subclass intercepting TB_INSERTBUTTON/TB_DELETEBUTTON sees nothing).
    void GetButton(int index, TBBUTTON* button) const;
    void SetButton(int index, TBBUTTON* button);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The toolbar's own window handlers, which derived bars fall back to.
    // The bar's borders, border lines and gripper lie outside the control's
    // client area and are painted here; the frame positions the bar, so the
    // control never aligns itself to its parent.
    afx_msg BOOL OnNcCreate(LPCREATESTRUCTW cs);
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    afx_msg void OnNcPaint();
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    void DrawGripper(CDC* dc, const CRect& rect);

    DECLARE_MESSAGE_MAP()

private:
    mutable CToolBarCtrl m_ctrl;
    CString m_tipText;
};

// ---------------------------------------------------------------------------
// CStatusBar

// Pane styles: the control's own text styles, and two of ours.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000  // the pane shows no text
#define SBPS_STRETCH 0x08000000   // the pane takes the width the others leave
// Pane flags.
#define SBPF_UPDATE 0x0001  // the text waits to be sent to the control

// One pane of a status bar.
struct FwStatusPane {
    UINT nID;     // its indicator's id (ID_SEPARATOR for a plain pane)
    int cxText;   // the width of its text
    UINT nStyle;  // SBPS_*
    UINT nFlags;  // SBPF_*
    CString strText;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // style carries the window style and the CBRS_* bar style together.
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT id = AFX_IDW_STATUS_BAR);

    // One pane per id. A pane's text is the string of its id, and the pane
    // is as wide as that text; a first ID_SEPARATOR pane is the message
    // pane, which stretches and has no border.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    void GetItemRect(int index, LPRECT rect) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
    // Without update the text waits (SBPF_UPDATE) for UpdateAllPanes.
    BOOL SetPaneText(int index, LPCWSTR text, BOOL update = TRUE);
    // The pane's record; NULL for an index outside the panes.
    FwStatusPane* GetPanePtr(int index) const;
    // Sets the parts from the pane records (stretching panes share the room
    // left) and sends the texts that wait.
    void UpdateAllPanes(BOOL updateRects, BOOL updateTexts);
    void SetMinHeight(int height);

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;
    // Owner-drawn panes (SBPS_OWNERDRAW), reached by reflection: itemID is
    // the pane's index.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    int m_nMinHeight = 0;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void SendPaneText(int index);
    mutable std::vector<FwStatusPane> m_panes;
};

// ---------------------------------------------------------------------------
// CFrameWnd

// Idle work a frame keeps for its next idle time.
enum {
    FwIdleMenu = 0x1,
    FwIdleTitle = 0x2,
    FwIdleNotify = 0x4,
    FwIdleLayout = 0x8,
};

// A frame: the layout host of its bars, its docking and its views. Its
// WM_SIZE lays the bars out (RecalcLayout) before a derived handler does its
// own. It deletes itself after its window ends unless a derived PostNcDestroy
// says otherwise (a frame held as a member).
//
// Docking: EnableDocking makes one dock bar per side (of the class in
// m_pDockBarClass); DockControlBar places a bar in one; FloatControlBar puts
// it in a floating frame (of the class in m_pFloatingFrameClass). Every bar
// whose parent frame this is at creation enters m_listControlBars, and
// leaves it when its window ends or the object is deleted.
class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;  // the system's default position and size

    // A child frame takes WS_CHILD and a parent; a top-level one neither.
    // With a context, the frame creates the context's view as its pane.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCWSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);
    // Places the bars and gives the rest to the pane AFX_IDW_PANE_FIRST;
    // does nothing while a layout is under way. Clears the delayed layout.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Asks for a layout at the next idle time.
    void DelayRecalcLayout(BOOL notify = TRUE);
    // Grows a client rectangle to the window rectangle this frame would have.
    void CalcWindowRect(LPRECT rect, UINT adjustType = 0);
    BOOL IsFrameWnd() const override { return TRUE; }
    BOOL PreTranslateMessage(MSG* msg) override;
    // Active view, then the frame, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo) override;

    // -- docking -------------------------------------------------------------
    CRuntimeClass* m_pDockBarClass;        // the class of the dock bars EnableDocking makes
    CRuntimeClass* m_pFloatingFrameClass;  // the class CreateFloatingFrame makes
    CPtrList m_listControlBars;            // CControlBar*, dock bars included
    UINT m_nIdleFlags = 0;                 // FwIdle*

    // Makes the dock bars of the sides in dockStyle (CBRS_ALIGN_*), in the
    // order top, bottom, left, right; a side that has one keeps it.
    void EnableDocking(DWORD dockStyle);
    // Docks the bar in the dock bar of that id (0: the first of the bar's
    // allowed sides, in the order top, bottom, left, right). The rectangle
    // is in screen coordinates; without it the bar starts a new row.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect = nullptr);
    // Floats the bar in a floating frame whose top-left corner lies at the
    // screen point: the bar's own frame when it floats alone, else a new one.
    // The style's CBRS_ALIGN_* bit chooses the orientation. FALSE when the
    // frame cannot be made (nothing changed).
    BOOL FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);
    // Shows or hides the bar; with delay, at the next idle time.
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // The sides of dockStyle whose dock bar (in screen coordinates)
    // intersects the rectangle: the first found, with its dock bar; 0 and
    // NULL when none does.
    DWORD CanDock(CRect rect, DWORD dockStyle, CDockBar** dockBar = nullptr);
    // A hidden floating frame of m_pFloatingFrameClass, owned by this frame.
    // Throws CResourceException when it cannot be made.
    CMiniDockFrameWnd* CreateFloatingFrame(DWORD style);
    // The bar of that id in the frame's list, dock bars included.
    CControlBar* GetControlBar(UINT id);
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    // ON_COMMAND_EX handler: toggles the bar of that id; FALSE without one.
    afx_msg BOOL OnBarCheck(UINT id);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* cmdUI);
    // Tells the floating frames of this frame about its activation
    // (WM_FLOATSTATUS with FS_ACTIVATE or FS_DEACTIVATE).
    void NotifyFloatingWindows(DWORD flags);

    // -- titles, menus, views ---------------------------------------------
    int m_nWindow = -1;              // the window's number among its document's frames; 0 or less: none
    HMENU m_hMenuDefault = nullptr;  // the menu without an active child
    CString m_strTitle;              // the frame's own title
    BOOL m_bHelpMode = FALSE;
    // Asked before closing; FALSE refuses (print preview sets it).
    BOOL(CALLBACK* m_lpfnCloseProc)(CFrameWnd* frame) = nullptr;

    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    // The title made of the document's and the frame's: "Doc:2 - Frame"
    // (the frame's title first with FWS_PREFIXTITLE).
    void UpdateFrameTitleForDocument(LPCWSTR documentName);
    virtual void OnUpdateFrameMenu(HMENU alternative);
    void SetTitle(LPCWSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }

    CView* GetActiveView() const { return m_pViewActive; }
    // The view gets OnActivateView; with notify the old one hears it lost.
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    // Shows the frame (cmdShow -1: SW_SHOW, or as it is when visible) and
    // brings it to the top.
    virtual void ActivateFrame(int cmdShow = -1);
    // Sends the views their first update and activates the frame.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // Makes the context's view as the pane (or with the given id).
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

protected:
    // Adds WS_EX_CLIENTEDGE, which a derived frame may take away; without a
    // class name the frame's background is the face colour.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // With a creation context, the view.
    virtual BOOL OnCreateClient(LPCREATESTRUCTW cs, CCreateContext* context);
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    // Asks the close procedure and the active document; the last frame of a
    // document closes it, another frame destroys itself.
    afx_msg void OnClose();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg BOOL OnNcActivate(BOOL active);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    // A prompt for the status bar's first pane: a command's string (up to
    // its line feed) in wParam, or a text in lParam. Without a status bar
    // it is dropped.
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // Idle work: delayed shows of its bars, a delayed layout, the title, and
    // the idle update of its floating frames.
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    BOOL m_bInRecalcLayout = FALSE;
    CView* m_pViewActive = nullptr;

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Dock bars and the dock context

// A row container for docked bars. m_arrBars holds, in order: NULL, then
// each row's entries followed by NULL. An entry is a CControlBar*, or a
// placeholder: the control id (below 0x10000) of a bar that left the dock
// bar for a floating frame and will return to that place.
class CDockBar : public CControlBar {
    DECLARE_DYNCREATE(CDockBar)
public:
    explicit CDockBar(BOOL floating = FALSE);
    ~CDockBar() override;

    BOOL m_bFloating;
    BOOL m_bLayoutQuery = FALSE;  // bars are sized but not moved
    CPtrArray m_arrBars;
    CRect m_rectLayout;  // the room the frame's layout offered

    // style: window style and CBRS_ALIGN_* side together.
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);
    BOOL IsDockBar() const override { return TRUE; }

    // Docks the bar here (the framework's placement): at the row under the
    // rectangle's top-left (screen coordinates), or in a new last row.
    void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
    // Docks the bar at its placeholder when there is one, else as above.
    void ReDockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
    // Takes the bar out. excludePos skips that entry; addPlaceHolder leaves
    // the bar's id in its place. FALSE when the bar is not here.
    BOOL RemoveControlBar(CControlBar* bar, int excludePos = -1, int addPlaceHolder = 0);
    void RemovePlaceHolder(CControlBar* bar);
    // Inserts the bar in the row under the point (screen coordinates) or a
    // new row before the first row below it; answers the entry's index.
    int Insert(CControlBar* bar, CRect rect, CPoint point);
    // The index of the bar's entry (or its placeholder), skipping excludePos; -1.
    int FindBar(CControlBar* bar, int excludePos = -1) const;
    // The bar of entry i; NULL for NULL entries and placeholders.
    CControlBar* GetDockedControlBar(int i) const;
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    // Whether an entry is a placeholder rather than a bar.
    static BOOL IsPlaceHolder(void* entry) { return entry != nullptr && reinterpret_cast<UINT_PTR>(entry) < 0x10000; }
    void ShowAll(BOOL show);

    // Lays the rows out (bars keep their place along the row and never
    // overlap) and answers the room they take.
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CWnd* /*target*/, BOOL /*disableIfNoHandler*/) override {}

protected:
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    // A floating dock bar whose last bar left asks its frame to go.
    void FwCheckEmptyFloating();

    DECLARE_MESSAGE_MAP()
};

// Drags, resizes and toggles a bar. The drag is a modal loop with the mouse
// captured by the bar and a preview drawn on the desktop; Ctrl forces
// floating, Escape or the right button cancels. Every loop also ends when
// the capture is lost, and after a long wait without input; a WM_QUIT ends
// it and is posted again.
class CDockContext {
public:
    explicit CDockContext(CControlBar* bar);
    virtual ~CDockContext();
    CDockContext(const CDockContext&) = delete;
    CDockContext& operator=(const CDockContext&) = delete;

    // The drag, from a screen point on the bar.
    virtual void StartDrag(CPoint point);
    // Floats a docked bar at its last floating position; docks a floating
    // bar back at its last dock bar and place.
    virtual void ToggleDocking();
    // Resizes a floating dynamic bar from a border (hit code HTLEFT..
    // HTBOTTOMRIGHT) through CalcDynamicLayout with LM_LENGTHY / LM_COMMIT.
    void StartResize(int hitTest, CPoint point);

    // Parts of the drag a derived context reuses.
    void InitLoop();
    void CancelLoop();
    BOOL Track();
    void Move(CPoint point);
    void OnKey(int key, BOOL down);
    void EndDrag();
    void DrawFocusRect(BOOL removeRect = FALSE);
    DWORD CanDock();
    CDockBar* GetDockBar(DWORD overDockStyle);
    void UpdateState(BOOL* flag, BOOL newValue);
    void Stretch(CPoint point);
    void EndResize();

    CPoint m_ptLast;
    CRect m_rectLast;
    CSize m_sizeLast;
    BOOL m_bDitherLast = FALSE;
    CRect m_rectDragHorz, m_rectDragVert;            // the bar docked either way
    CRect m_rectFrameDragHorz, m_rectFrameDragVert;  // a floating frame either way
    CControlBar* m_pBar;
    CFrameWnd* m_pDockSite;
    DWORD m_dwDockStyle = 0;      // the sides the bar may dock on
    DWORD m_dwOverDockStyle = 0;  // the side under the cursor; 0 floating
    DWORD m_dwStyle = 0;          // the bar's alignment at the drag's start
    BOOL m_bFlip = FALSE;
    BOOL m_bForceFrame = FALSE;  // Ctrl held: floating
    CDC* m_pDC = nullptr;        // the desktop DC of the preview
    BOOL m_bDragging = FALSE;    // a drag or resize loop runs
    BOOL m_bLocked = FALSE;      // the desktop is locked for the preview
    int m_nHitTest = 0;
    CRect m_rectRequestedSize, m_rectActualSize, m_rectActualFrameSize, m_rectFrameBorders;
    // Where the bar was last floating and last docked.
    CPoint m_ptMRUFloatPos{-1, -1};
    DWORD m_dwMRUFloatStyle = 0;
    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos;

    // How long a loop waits for input before it gives up (milliseconds).
    static DWORD s_dwIdleLimit;
};

// One message for a modal mouse loop of this thread: 1 with a message, 0
// when WM_QUIT came (posted again with its code), -1 when nothing came for
// idleLimit milliseconds.
int FwGetLoopMessage(MSG& msg, DWORD idleLimit);
// Dispatches the paint messages waiting; FALSE when a WM_QUIT came (posted
// again with its code).
BOOL FwPumpPaintMessages();

// ---------------------------------------------------------------------------
// Mini frames

// A small popup frame with a tool-window caption. MFS_THICKFRAME and
// MFS_4THICKFRAME give sizing borders (the second without corners),
// MFS_MOVEFRAME makes the whole window a caption, MFS_SYNCACTIVE keeps the
// caption active with the frame's owner (through WM_FLOATSTATUS).
class CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    CMiniFrameWnd() = default;
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                UINT id = 0);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent = nullptr, UINT id = 0);

protected:
    // Maps the MFS_* bits to window styles.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg BOOL OnNcActivate(BOOL active);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg LRESULT OnFloatStatus(WPARAM wParam, LPARAM lParam);

    BOOL m_bActive = FALSE;

    DECLARE_MESSAGE_MAP()
};

// The floating frame of docked bars: a mini frame holding a floating dock
// bar, sized to its bars.
class CMiniDockFrameWnd : public CMiniFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;

    CDockBar m_wndDockBar;

    // A hidden frame owned by parent; barStyle's CBRS_ALIGN_* and
    // CBRS_FLOAT_MULTI bits go to the dock bar.
    virtual BOOL Create(CWnd* parent, DWORD barStyle);
    // Sizes the frame to its dock bar's layout; hides it when no bar shows.
    void RecalcLayout(BOOL notify = TRUE) override;
    // The first bar of the dock bar, NULL when there is none.
    CControlBar* FwGetFirstBar() const;

protected:
    afx_msg void OnClose();
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
    afx_msg void OnNcLButtonDblClk(UINT hitTest, CPoint point);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg LRESULT OnCheckEmpty(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// Ends the modes of this thread that a click elsewhere ends: another
// window's mouse capture and an open menu. `except` keeps its capture.
void AfxCancelModes(HWND except);

// A floating dock bar posts this to its frame when its last bar left.
#define WM_FW_FLOATEMPTY (WM_USER + 0x7F1)

// ---------------------------------------------------------------------------
// MDI frames

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd() = default;

    HWND m_hWndMDIClient = nullptr;

    // The MDI client, as the pane AFX_IDW_PANE_FIRST; windowMenu (NULL: the
    // last popup of the frame's menu) lists the children.
    virtual BOOL CreateClient(LPCREATESTRUCTW cs, CMenu* windowMenu);
    // The active child (NULL without one); *maximized tells whether it is
    // maximized.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    void MDICascade();
    void MDITile();
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);

    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnUpdateFrameMenu(HMENU alternative) override;
    void RecalcLayout(BOOL notify = TRUE) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCreateClient(LPCREATESTRUCTW cs, CCreateContext* context) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    // ID_WINDOW_NEW: another frame for the active child's document.
    afx_msg void OnWindowNew();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd() = default;

    HMENU m_hMenuShared = nullptr;  // the frame's menu while this child is active

    // Created through WM_MDICREATE in parent's MDI client (parent NULL: the
    // application's main window). The maximized and visible bits are taken
    // off for the creation; a visible child is then shown and activated.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName,
                        DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                        CMDIFrameWnd* parent = nullptr, CCreateContext* context = nullptr);
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void ActivateFrame(int cmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnUpdateFrameMenu(HMENU alternative) override { OnUpdateFrameMenu(TRUE, nullptr, alternative); }
    virtual void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU alternative);

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg BOOL OnNcActivate(BOOL active);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Doc/view subset

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CDocument* m_pDocument = nullptr;

    virtual void OnDraw(CDC* /*dc*/) {}
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    virtual void OnActivateFrame(UINT /*state*/, CFrameWnd* /*frame*/) {}
    // The scroll step of a drag over the view; a plain view does not scroll.
    virtual DROPEFFECT OnDragScroll(DWORD /*keyState*/, CPoint /*point*/) { return DROPEFFECT_NONE; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo) override;

protected:
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);

    DECLARE_MESSAGE_MAP()
};

// Is-a only: print preview never runs here.
class CPreviewView : public CView {
    DECLARE_DYNAMIC(CPreviewView)
};

class CDocument : public CCmdTarget {
    DECLARE_DYNCREATE(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    BOOL m_bAutoDelete = TRUE;  // deleted when its last frame closes
    CDocTemplate* m_pDocTemplate = nullptr;

    const CString& GetTitle() const { return m_strTitle; }
    // Sets the title and the titles of its frames.
    virtual void SetTitle(LPCWSTR title);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // Numbers the document's frames (m_nWindow 1, 2, ... when there are
    // several, 0 for one) and updates their titles.
    void UpdateFrameCounts();

    // FALSE keeps the frame open: the last frame of a modified document
    // asks SaveModified.
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd* /*frame*/) {}
    // Destroys every frame of its views and deletes itself when auto-delete.
    virtual void OnCloseDocument();
    // No files here: answers TRUE (a derived document may ask and save).
    virtual BOOL SaveModified() { return TRUE; }
    virtual BOOL OnNewDocument();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo) override;

protected:
    CString m_strTitle;
    BOOL m_bModified = FALSE;
    CPtrList m_viewList;
    BOOL m_bClosing = FALSE;  // OnCloseDocument runs
};

// Makes documents with their frames and views; the application deletes
// its templates (AddDocTemplate).
class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    HMENU m_hMenuShared = nullptr;  // the menu of its MDI children (resource m_nIDResource)

    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    POSITION GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }
    CDocument* GetNextDoc(POSITION& pos) const { return static_cast<CDocument*>(m_docList.GetNext(pos)); }

    virtual CDocument* CreateNewDocument();
    // A frame of m_pFrameClass with a view of m_pViewClass on the document;
    // NULL when either cannot be made.
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    // A new untitled document in a new frame (the path is not read).
    virtual CDocument* OpenDocumentFile(LPCWSTR path, BOOL makeVisible = TRUE);
    void CloseAllDocuments(BOOL endSession);
    BOOL SaveAllModified();

protected:
    CPtrList m_docList;
    int m_nUntitledCount = 0;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
};

// The application's templates (the application object keeps the list).
void AfxAddDocTemplate(CDocTemplate* docTemplate);
// Every template's documents asked in turn; FALSE when one refuses.
BOOL AfxSaveAllModified();
void AfxCloseAllDocuments(BOOL endSession);
// Hides the main window and its floating frames before the program ends.
void AfxHideApplication();
// The templates in order of addition; NULL after the last.
CDocTemplate* FwGetDocTemplate(int index);
