// The MDI side of the sizeable docking layer: the MDI frame that docks
// sizeable bars and keeps its own notion of the active child, the MDI
// window in which a bar floats as an MDI child, and the MDI child whose view
// docks into a sizeable view bar and floats back.
#pragma once

#include "oxctl/dock/OXSizeCtrlBar.h"

class COXMDIChildWndSizeDock;
class COXSizeViewBar;

// The window that holds a docked child's view inside its view bar.
class COXSizeBarWrapper : public CWnd {
public:
    COXSizeViewBar* m_pBar = nullptr;
    CWnd* m_pView = nullptr;
    BOOL m_bDestroying = FALSE;

    BOOL Create(COXSizeViewBar* bar);
    // FALSE when the wrapper window cannot be made (nothing moved).
    BOOL AttachView(COXSizeViewBar* bar, CWnd* view);
    void ReturnView();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The sizeable bar that carries a dockable MDI child's view.
class COXSizeViewBar : public COXSizeControlBar {
    DECLARE_DYNAMIC(COXSizeViewBar)
public:
    COXSizeViewBar() : COXSizeControlBar(BarOptContextMenu) {}
    ~COXSizeViewBar() override;

    COXMDIChildWndSizeDock* m_pChildWnd = nullptr;
    CWnd* m_pView = nullptr;
    COXSizeBarWrapper m_wndWrapper;
    BOOL m_bChildMaximized = FALSE;
    BOOL m_bDestroying = FALSE;

    BOOL DockView(COXMDIChildWndSizeDock* child, DWORD alignment, BOOL nearLastBar);
    BOOL UndockView(BOOL show);
    BOOL CanClose();
    void OnBarResized(int cx, int cy, BOOL floating, int flags) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}
};

class COXMDIChildWndSizeDock : public CMDIChildWnd {
    DECLARE_DYNCREATE(COXMDIChildWndSizeDock)
public:
    COXMDIChildWndSizeDock();
    ~COXMDIChildWndSizeDock() override;

    COXSizeViewBar m_wndViewBar;
    BOOL m_bDocked = FALSE;
    CString m_strMenuText;
    DWORD m_dwAllowedAlignment = CBRS_ALIGN_ANY;
    BOOL m_bClosing = FALSE;

    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                CCreateContext* context = nullptr) override;
    BOOL DestroyWindow() override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    BOOL SetDocked(BOOL dock, DWORD alignment, BOOL nearLastBar);
    void ToggleDocking();
    virtual void AppendDockCommand(CMenu* menu);
    virtual void AppendDockCommandToSystemMenu(CMenu* menu);
    BOOL IsInDockingFrame() const;
    CMDIChildWnd* GetActiveChild(BOOL* maximized = nullptr) const;
    // Shows and activates the child; a docked child stays hidden and its bar
    // shows instead.
    void ActivateFrame(int cmdShow = -1) override;
    // A docked child is neither maximized nor restored.
    void MDIMaximize();
    void MDIRestore();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowDockMenu(CPoint point);
    // Asks the document, then closes it with its last frame or destroys this
    // one; the view comes back from its bar first.
    void CloseChild();
    // Whether another frame shows a view of the document (a docked view
    // counts for its own child).
    BOOL IsLastFrameOf(CDocument* doc) const;

    BOOL m_bMenuShown = FALSE;  // the context menu came up during a right click on the caption
};

// An MDI child in which a sizeable bar floats as an MDI window.
class COXMDIFloatWnd : public COXMDIChildWndSizeDock {
    DECLARE_DYNCREATE(COXMDIFloatWnd)
public:
    COXMDIFloatWnd();
    ~COXMDIFloatWnd() override;

    CDockBar m_wndDockBar;

    virtual BOOL Create(CWnd* parentFrame, DWORD barStyle);
    void RecalcLayout(BOOL notify = TRUE) override;
    void AppendDockCommand(CMenu* /*menu*/) override {}
    void AppendDockCommandToSystemMenu(CMenu* /*menu*/) override {}
    CControlBar* GetFloatingBar() const;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL m_bCreating = FALSE;
};

class COXMDIFrameWndSizeDock : public CMDIFrameWnd {
    DECLARE_DYNCREATE(COXMDIFrameWndSizeDock)
public:
    COXMDIFrameWndSizeDock();
    ~COXMDIFrameWndSizeDock() override;

    COXSizeControlBar* m_pActiveBar = nullptr;
    CMDIChildWnd* m_pActiveDockedChild = nullptr;
    BOOL m_bClosing = FALSE;
    BOOL m_bOwnDrag = FALSE;

    CMDIChildWnd* GetActiveChild(BOOL* maximized = nullptr) const;
    void SetActiveDockedChild(CMDIChildWnd* child);
    void ActivateChild(CMDIChildWnd* child);
    void SyncActiveChild();
    BOOL IsActiveChildMaximized() const;
    // Floats the bar in a new MDI float window at the screen point; FALSE when
    // the window cannot be made (the bar stays where it was).
    BOOL FloatBarAsMdiChild(CControlBar* bar, CPoint point, DWORD style, BOOL show);
    BOOL FloatBarInMiniFrame(CControlBar* bar, CPoint point, DWORD style);
    void UndockAllChildren();

    CFrameWnd* GetActiveFrame() override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnUpdateFrameMenu(HMENU alternative) override;
    BOOL DestroyWindow() override;
    // The active child (a docked one too) hears commands first.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // A view bar id not used by another bar of this frame.
    UINT AllocateViewBarId();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnBarCheckDock(UINT id);
    afx_msg void OnWindowNewDock();
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    void CloseFrame();

    UINT m_nIDTracking = 0;  // the menu item under the cursor while a menu is open

    DECLARE_MESSAGE_MAP()
};
