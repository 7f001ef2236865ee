// Control bars and frames: CControlBar, CToolBar and CStatusBar, and
// CFrameWnd as the layout host of its bars (no docking yet).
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
    ~CControlBar() override;

    DWORD m_dwStyle = 0;         // CBRS_* bits
    BOOL m_bAutoDelete = FALSE;  // member bars must not delete themselves
    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 6;
    int m_cyTopBorder = 2;
    int m_cyBottomBorder = 2;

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

    BOOL IsVisible() const;
    BOOL IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }
    // A bar's tips are its control's own.
    BOOL FwHasOwnToolTips() const override { return TRUE; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    // Where WM_COMMAND and unhandled WM_NOTIFY go: the owner, never the bar itself.
    HWND FwForwardTarget() const;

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

// A frame without view or menu: the layout host of its bars. Its WM_SIZE
// lays the bars out (RecalcLayout) before a derived handler does its own.
// It deletes itself after its window ends unless a derived PostNcDestroy
// says otherwise (a frame held as a member).
class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;

    static const CRect rectDefault;  // the system's default position and size

    // A child frame takes WS_CHILD and a parent; a top-level one neither.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCWSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);
    // Places the bars and gives the rest to the pane AFX_IDW_PANE_FIRST;
    // does nothing while a layout is under way.
    virtual void RecalcLayout(BOOL notify = TRUE);
    BOOL IsFrameWnd() const override { return TRUE; }
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // Adds WS_EX_CLIENTEDGE, which a derived frame may take away; without a
    // class name the frame's background is the face colour.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void PostNcDestroy() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    // A prompt for the status bar's first pane: a command's string (up to
    // its line feed) in wParam, or a text in lParam. Without a status bar
    // it is dropped.
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);

    BOOL m_bInRecalcLayout = FALSE;

    DECLARE_MESSAGE_MAP()
};
