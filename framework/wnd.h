// CWnd: window objects over HWNDs, and CMenu.
//
// One process-wide, locked map ties each HWND to its permanent object, from
// attach (creation hook, subclassing or Attach) until WM_NCDESTROY or Detach.
// FromHandle of a window without an object gives a wrapper that lives until
// the process ends: the same handle value always gets the same wrapper, so a
// pointer kept from it stays usable on every thread.
//
// Creation goes through a per-thread CBT hook, so the object is attached
// before WM_NCCREATE and sees WM_CREATE. Subclassing (SubclassWindow,
// SubclassDlgItem, DDX_Control) keeps the previous procedure as the default
// one and also stores it on the window, so a message that arrives after the
// object has gone still reaches the control's own procedure.
//
// Every wrapper called on an object without a window answers 0, FALSE or
// empty and does nothing.
#pragma once

#include "framework/app.h"
#include "framework/gdi.h"

class CScrollBar;
class CToolTipCtrl;
class COleDropTarget;

// Framework-private TOOLINFO flags that OnToolHitTest may set; they never
// reach the tooltip control. "Not a button": a click hides the tip only
// until the pointer moves again. "Always tip": shown even when the window
// is not active.
#ifndef TTF_NOTBUTTON
#define TTF_NOTBUTTON 0x80000000u
#endif
#ifndef TTF_ALWAYSTIP
#define TTF_ALWAYSTIP 0x40000000u
#endif
struct CCreateContext;

// RepositionBars: place the bars and the pane (reposDefault), only compute
// the pane's rectangle (reposQuery), or place them inside extra borders
// (reposExtra).
enum { reposDefault = 0, reposQuery = 1, reposExtra = 2 };

// What WM_SIZEPARENT carries in lParam: the rectangle still free, from which
// each visible bar takes its room, and the moves deferred so far.
struct FwSizeParentParams {
    HDWP hDWP;       // NULL while only computing: nothing moves
    RECT rect;       // the room still free
    SIZE sizeTotal;  // the room the bars took
    BOOL bStretch;   // bars span the whole side
};

// The framework's window procedure; classes registered with it get the
// framework's dispatch (a window without an object gets DefWindowProc).
LRESULT CALLBACK FwWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Whether `child` lies below `parent`: through the parents of a child
// window, through the owners of a top-level one. A window is not its own
// descendant.
BOOL AfxIsDescendant(HWND parent, HWND child);

// The window of an object, NULL for a NULL object (declared in gdi.h too).
HWND FwHwndOf(const CWnd* wnd);

// The CScrollBar for a scroll message's lParam: the permanent object when it
// is one, else a wrapper kept until exit; NULL for a window's own bars.
CScrollBar* FwScrollBarFromHandle(HWND hWnd);

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    // Destroys a window that this object still holds. A derived class whose
    // own DestroyWindow must run calls it in its own destructor.
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    // Insert-after values for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // -- identity ----------------------------------------------------------
    HWND GetSafeHwnd() const;
    operator HWND() const { return m_hWnd; }
    // The permanent object, else the wrapper kept until exit; NULL for NULL.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    // The permanent object or NULL.
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    // Makes this the permanent object of hWnd (FALSE when it already has one).
    BOOL Attach(HWND hWnd);
    HWND Detach();

    // -- creation ----------------------------------------------------------
    // A NULL class selects the framework's default class (double clicks, the
    // arrow cursor, a COLOR_WINDOW background, the framework procedure).
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, LPVOID param = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual void PreSubclassWindow();
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Puts the previous procedure back only when ours is still the current
    // one (a foreign hook on top keeps working); detaches in any case.
    HWND UnsubclassWindow();
    // TRUE only while the creation hook is attaching this object.
    BOOL IsCreatingThisWindow() const;

    // -- dispatch ----------------------------------------------------------
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the default procedure with the current message.
    LRESULT Default();
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification of this child, handed back by its parent. The default
    // looks for the reflect entries of this object's map.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Hands the current message to the child's OnChildNotify.
    static BOOL PASCAL ReflectLastMsg(HWND child, LRESULT* pResult = nullptr);
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The pre-translation walk: the target's framework ancestors up to and
    // including its top-level window; TRUE when one of them took the message.
    static BOOL PASCAL WalkPreTranslateTree(MSG* msg);
    // The message the framework procedure is working on (this thread).
    static const MSG* PASCAL GetCurrentMessage();
    virtual BOOL IsFrameWnd() const;
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const;
    virtual CScrollBar* GetScrollBarCtrl(int bar) const;
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);

    // -- family ------------------------------------------------------------
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* GetParentOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetTopLevelOwner() const;
    CWnd* GetParentFrame() const;
    CWnd* GetTopLevelFrame() const;
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* hWnd) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT command) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* wnd) const;
    CWnd* ChildWindowFromPoint(POINT point, UINT flags = CWP_ALL) const;
    CWnd* GetDescendantWindow(int id, BOOL onlyPermanent = FALSE) const;
    static CWnd* PASCAL WindowFromPoint(POINT point);
    static CWnd* PASCAL GetDesktopWindow();
    static CWnd* PASCAL GetActiveWindow();
    static CWnd* PASCAL GetFocus();
    static CWnd* PASCAL GetCapture();
    static CWnd* PASCAL GetForegroundWindow();
    static CWnd* PASCAL FindWindow(LPCWSTR className, LPCWSTR windowName);
    CWnd* SetActiveWindow();
    // Brings the top-level parent to the foreground unless it or one of its
    // windows already is.
    void ActivateTopParent();
    CWnd* GetLastActivePopup() const;

    // -- geometry ----------------------------------------------------------
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const;
    void MapWindowPoints(CWnd* to, LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    int SetWindowRgn(HRGN region, BOOL redraw);
    int GetWindowRgn(HRGN region) const;
    void BringWindowToTop();
    // Sends WM_SIZEPARENT to the children whose ids lie in [idFirst, idLast]
    // (bars take their room from the client area, or from rectClient), then
    // gives the rest to the child idLeftOver. With reposQuery nothing moves
    // and rectParam receives the rest; with reposExtra rectParam holds
    // borders kept free around the rest.
    void RepositionBars(UINT idFirst, UINT idLast, UINT idLeftOver, UINT flags = reposDefault,
                        LPRECT rectParam = nullptr, LPCRECT rectClient = nullptr, BOOL stretch = TRUE);

    // -- state -------------------------------------------------------------
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags);
    static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags);
    void SetRedraw(BOOL redraw = TRUE);
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;
    BOOL SetForegroundWindow();
    BOOL FlashWindow(BOOL invert);
    BOOL IsWindow() const;

    // -- painting ----------------------------------------------------------
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void InvalidateRgn(CRgn* region, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);

    // -- text --------------------------------------------------------------
    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR buffer, int capacity) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, LPWSTR buffer, int capacity) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // -- input -------------------------------------------------------------
    CWnd* SetFocus();
    CWnd* SetCapture();
    static BOOL PASCAL ReleaseCapture();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    void DragAcceptFiles(BOOL accept = TRUE);

    // -- messages ----------------------------------------------------------
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL onlyPermanent = FALSE);
    // Through the message-box hook; the caption defaults to the application's name.
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    // -- scrolling ---------------------------------------------------------
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const;
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollLimit(int bar);
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH);
    void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clipRect = nullptr);

    // -- tooltips ------------------------------------------------------------
    // With tooltips enabled, the pre-translation walk hands the mouse and key
    // messages of this window and of its children to FilterToolTipMessage.
    // It asks OnToolHitTest for the tool under the pointer and shows it with
    // the thread's tooltip control; the tool's window then gets TTN_NEEDTEXT
    // from that control (control id 0, idFrom the tool id). A click or a key
    // hides the tip. Control bars switch their control's own tooltips.
    virtual BOOL EnableToolTips(BOOL enable = TRUE);
    BOOL IsToolTipsEnabled() const { return m_bToolTipsEnabled; }
    void FilterToolTipMessage(MSG* msg);
    // Hides the thread's tip and forgets its tool.
    static void PASCAL CancelToolTips(BOOL keys = FALSE);
    // The thread's tooltip control (for TTM_SETDELAYTIME and the like); NULL
    // before the thread's first tool.
    static CToolTipCtrl* PASCAL FwGetThreadToolTip();
    // TRUE for windows whose tips are their control's own (control bars):
    // the framework's tooltip leaves them alone.
    virtual BOOL FwHasOwnToolTips() const;

    // -- menus -------------------------------------------------------------
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();
    CMenu* GetSystemMenu(BOOL revert) const;
    // Updates every child control with an id through target's command
    // routing (CN_UPDATE_COMMAND_UI); with the flag, a control nobody
    // handles is disabled. Static labels (id 0xFFFF) are left alone.
    void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

    // -- framework internals -------------------------------------------------
    // The drop target registered on this window; revoked at WM_NCDESTROY.
    COleDropTarget* m_pDropTarget = nullptr;
    // The procedure this window had before ours (the default procedure).
    WNDPROC m_pfnSuper = nullptr;
    // Called by FwWndProc after WM_NCDESTROY; ends the object's hold.
    void FwEndWindow();
    // Installs FwWndProc on an attached window (creation hook and subclassing).
    void FwInstallProc();

protected:
    CWnd(HWND sentinel, int);  // the insert-after sentinels

    // Handlers of the base map: reflection of the messages a parent's default
    // handling hands back to the child, and menu routing.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnDrawItem(int idCtl, LPDRAWITEMSTRUCT dis);
    afx_msg void OnMeasureItem(int idCtl, LPMEASUREITEMSTRUCT mis);
    afx_msg int OnCompareItem(int idCtl, LPCOMPAREITEMSTRUCT cis);
    afx_msg void OnDeleteItem(int idCtl, LPDELETEITEMSTRUCT dis);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg BOOL OnHelpInfo(HELPINFO* info);

    // Every other handler a map may name: each runs the default procedure.
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    afx_msg void OnDropFiles(HDROP drop);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnActivateApp(BOOL active, DWORD threadId);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnCancelMode();
    afx_msg void OnSettingChange(UINT flags, LPCWSTR section);
    afx_msg void OnSysColorChange();
    afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg BOOL OnNcActivate(BOOL active);
    afx_msg BOOL OnNcCreate(LPCREATESTRUCTW cs);
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
    afx_msg void OnNcLButtonUp(UINT hitTest, CPoint point);
    afx_msg void OnNcLButtonDblClk(UINT hitTest, CPoint point);
    afx_msg void OnNcMouseMove(UINT hitTest, CPoint point);
    afx_msg void OnNcRButtonDown(UINT hitTest, CPoint point);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    afx_msg void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK FwWndProc(HWND, UINT, WPARAM, LPARAM);
    friend struct FwWndAccess;

    HWND m_hWndOwner = nullptr;
    BOOL m_bToolTipsEnabled = FALSE;
    BOOL m_bNcDestroyDefaultDone = FALSE;
    BOOL m_bSentinel = FALSE;
};

// Saves the thread's current-message record, sets it for a message that a
// raw hook procedure hands on, and restores it when the scope ends.
class CCurrentMessageScope {
public:
    CCurrentMessageScope(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    ~CCurrentMessageScope();
    CCurrentMessageScope(const CCurrentMessageScope&) = delete;
    CCurrentMessageScope& operator=(const CCurrentMessageScope&) = delete;

private:
    MSG m_saved;
};

// ---------------------------------------------------------------------------
// Window-message entries. Each names its handler by the usual name and
// signature; the thunk cracks the message (points are signed 16-bit values,
// CWnd* arguments come from FromHandle and may be NULL).

#define FW_POINT_OF(lp) \
    CPoint(static_cast<int>(static_cast<short>(LOWORD(lp))), static_cast<int>(static_cast<short>(HIWORD(lp))))
#define FW_WND_OF(x) CWnd::FromHandle(reinterpret_cast<HWND>(x))
#define FW_LPARAM_AS(type) reinterpret_cast<type>(fwC.lParam)

#define ON_WM_CREATE() \
    FW_MSG(WM_CREATE, fwC.result = static_cast<LRESULT>(fwS->OnCreate(FW_LPARAM_AS(LPCREATESTRUCTW))))
#define ON_WM_DESTROY() FW_MSG(WM_DESTROY, fwS->OnDestroy())
#define ON_WM_NCDESTROY() FW_MSG(WM_NCDESTROY, fwS->OnNcDestroy())
#define ON_WM_CLOSE() FW_MSG(WM_CLOSE, fwS->OnClose())
#define ON_WM_SIZE() FW_MSG(WM_SIZE, fwS->OnSize(static_cast<UINT>(fwC.wParam), LOWORD(fwC.lParam), HIWORD(fwC.lParam)))
#define ON_WM_MOVE() \
    FW_MSG(WM_MOVE, fwS->OnMove(static_cast<short>(LOWORD(fwC.lParam)), static_cast<short>(HIWORD(fwC.lParam))))
#define ON_WM_SYSCOMMAND() FW_MSG(WM_SYSCOMMAND, fwS->OnSysCommand(static_cast<UINT>(fwC.wParam), fwC.lParam))
#define ON_WM_PAINT() FW_MSG(WM_PAINT, fwS->OnPaint())
#define ON_WM_ERASEBKGND() \
    FW_MSG(WM_ERASEBKGND,  \
           fwC.result = static_cast<LRESULT>(fwS->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(fwC.wParam)))))
#define ON_WM_QUERYDRAGICON() FW_MSG(WM_QUERYDRAGICON, fwC.result = reinterpret_cast<LRESULT>(fwS->OnQueryDragIcon()))
#define ON_WM_TIMER() FW_MSG(WM_TIMER, fwS->OnTimer(static_cast<UINT_PTR>(fwC.wParam)))

#define FW_MOUSE_ENTRY(msg, fn) FW_MSG(msg, fwS->fn(static_cast<UINT>(fwC.wParam), FW_POINT_OF(fwC.lParam)))
#define ON_WM_LBUTTONDOWN() FW_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() FW_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() FW_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() FW_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() FW_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() FW_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() FW_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() FW_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() FW_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// The point is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                     \
    FW_MSG(WM_MOUSEWHEEL, fwC.result = static_cast<LRESULT>(fwS->OnMouseWheel( \
                              LOWORD(fwC.wParam), static_cast<short>(HIWORD(fwC.wParam)), FW_POINT_OF(fwC.lParam))))
#define ON_WM_MOUSEACTIVATE()                                   \
    FW_MSG(WM_MOUSEACTIVATE, fwC.result = static_cast<LRESULT>( \
                                 fwS->OnMouseActivate(FW_WND_OF(fwC.wParam), LOWORD(fwC.lParam), HIWORD(fwC.lParam))))
#define ON_WM_SETCURSOR()                                   \
    FW_MSG(WM_SETCURSOR, fwC.result = static_cast<LRESULT>( \
                             fwS->OnSetCursor(FW_WND_OF(fwC.wParam), LOWORD(fwC.lParam), HIWORD(fwC.lParam))))
#define ON_WM_SETFOCUS() FW_MSG(WM_SETFOCUS, fwS->OnSetFocus(FW_WND_OF(fwC.wParam)))
#define ON_WM_KILLFOCUS() FW_MSG(WM_KILLFOCUS, fwS->OnKillFocus(FW_WND_OF(fwC.wParam)))

#define FW_KEY_ENTRY(msg, fn) \
    FW_MSG(msg, fwS->fn(static_cast<UINT>(fwC.wParam), LOWORD(fwC.lParam), HIWORD(fwC.lParam)))
#define ON_WM_KEYDOWN() FW_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() FW_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() FW_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() FW_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() FW_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() FW_KEY_ENTRY(WM_SYSCHAR, OnSysChar)
#define ON_WM_GETDLGCODE() FW_MSG(WM_GETDLGCODE, fwC.result = static_cast<LRESULT>(fwS->OnGetDlgCode()))

// The scroll bar of lParam, NULL for the window's own bars; 16-bit position.
#define FW_SCROLL_ENTRY(msg, fn) \
    FW_MSG(msg,                  \
           fwS->fn(LOWORD(fwC.wParam), HIWORD(fwC.wParam), FwScrollBarFromHandle(reinterpret_cast<HWND>(fwC.lParam))))
#define ON_WM_HSCROLL() FW_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() FW_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)

// The handler's answer is returned as it is.
#define ON_WM_COPYDATA() \
    FW_MSG(WM_COPYDATA,  \
           fwC.result = static_cast<LRESULT>(fwS->OnCopyData(FW_WND_OF(fwC.wParam), FW_LPARAM_AS(COPYDATASTRUCT*))))
#define ON_WM_DROPFILES() FW_MSG(WM_DROPFILES, fwS->OnDropFiles(reinterpret_cast<HDROP>(fwC.wParam)))
// Every WM_CTLCOLOR* message; the kind comes from the message (CTLCOLOR_LISTBOX
// for WM_CTLCOLORLISTBOX).
#define ON_WM_CTLCOLOR()                                                                                       \
    FW_ENTRY(FwEntryMessage, WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0, 0,                                    \
             fwC.result =                                                                                      \
                 reinterpret_cast<LRESULT>(fwS->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(fwC.wParam)), \
                                                           FW_WND_OF(fwC.lParam), fwC.message - WM_CTLCOLORMSGBOX)))
#define ON_WM_SHOWWINDOW() \
    FW_MSG(WM_SHOWWINDOW, fwS->OnShowWindow(static_cast<BOOL>(fwC.wParam), static_cast<UINT>(fwC.lParam)))
#define ON_WM_ACTIVATE() \
    FW_MSG(WM_ACTIVATE,  \
           fwS->OnActivate(LOWORD(fwC.wParam), FW_WND_OF(fwC.lParam), static_cast<BOOL>(HIWORD(fwC.wParam))))
#define ON_WM_ACTIVATEAPP() \
    FW_MSG(WM_ACTIVATEAPP, fwS->OnActivateApp(static_cast<BOOL>(fwC.wParam), static_cast<DWORD>(fwC.lParam)))
#define ON_WM_ENABLE() FW_MSG(WM_ENABLE, fwS->OnEnable(static_cast<BOOL>(fwC.wParam)))
#define ON_WM_CANCELMODE() FW_MSG(WM_CANCELMODE, fwS->OnCancelMode())
#define ON_WM_SETTINGCHANGE() \
    FW_MSG(WM_SETTINGCHANGE, fwS->OnSettingChange(static_cast<UINT>(fwC.wParam), FW_LPARAM_AS(LPCWSTR)))
#define ON_WM_SYSCOLORCHANGE() FW_MSG(WM_SYSCOLORCHANGE, fwS->OnSysColorChange())
#define ON_WM_HELPINFO() FW_MSG(WM_HELP, fwC.result = static_cast<LRESULT>(fwS->OnHelpInfo(FW_LPARAM_AS(HELPINFO*))))
#define ON_WM_NCCALCSIZE() \
    FW_MSG(WM_NCCALCSIZE, fwS->OnNcCalcSize(static_cast<BOOL>(fwC.wParam), FW_LPARAM_AS(NCCALCSIZE_PARAMS*)))
#define ON_WM_NCPAINT() FW_MSG(WM_NCPAINT, fwS->OnNcPaint())
#define ON_WM_NCHITTEST() \
    FW_MSG(WM_NCHITTEST, fwC.result = static_cast<LRESULT>(fwS->OnNcHitTest(FW_POINT_OF(fwC.lParam))))
#define ON_WM_NCACTIVATE() \
    FW_MSG(WM_NCACTIVATE, fwC.result = static_cast<LRESULT>(fwS->OnNcActivate(static_cast<BOOL>(fwC.wParam))))
#define ON_WM_NCCREATE() \
    FW_MSG(WM_NCCREATE, fwC.result = static_cast<LRESULT>(fwS->OnNcCreate(FW_LPARAM_AS(LPCREATESTRUCTW))))
#define FW_NCMOUSE_ENTRY(msg, fn) FW_MSG(msg, fwS->fn(static_cast<UINT>(fwC.wParam), FW_POINT_OF(fwC.lParam)))
#define ON_WM_NCLBUTTONDOWN() FW_NCMOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() FW_NCMOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() FW_NCMOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() FW_NCMOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCRBUTTONDOWN() FW_NCMOUSE_ENTRY(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_WINDOWPOSCHANGING() FW_MSG(WM_WINDOWPOSCHANGING, fwS->OnWindowPosChanging(FW_LPARAM_AS(WINDOWPOS*)))
#define ON_WM_WINDOWPOSCHANGED() FW_MSG(WM_WINDOWPOSCHANGED, fwS->OnWindowPosChanged(FW_LPARAM_AS(WINDOWPOS*)))
#define ON_WM_GETMINMAXINFO() FW_MSG(WM_GETMINMAXINFO, fwS->OnGetMinMaxInfo(FW_LPARAM_AS(MINMAXINFO*)))
#define ON_WM_PARENTNOTIFY() FW_MSG(WM_PARENTNOTIFY, fwS->OnParentNotify(LOWORD(fwC.wParam), fwC.lParam))
#define ON_WM_CAPTURECHANGED() FW_MSG(WM_CAPTURECHANGED, fwS->OnCaptureChanged(FW_WND_OF(fwC.lParam)))
#define ON_WM_MENUCHAR()                                                                             \
    FW_MSG(WM_MENUCHAR,                                                                              \
           fwC.result = static_cast<LRESULT>(fwS->OnMenuChar(LOWORD(fwC.wParam), HIWORD(fwC.wParam), \
                                                             CMenu::FromHandle(reinterpret_cast<HMENU>(fwC.lParam)))))
#define ON_WM_MEASUREITEM() \
    FW_MSG(WM_MEASUREITEM, fwS->OnMeasureItem(static_cast<int>(fwC.wParam), FW_LPARAM_AS(LPMEASUREITEMSTRUCT)))
#define ON_WM_DRAWITEM() \
    FW_MSG(WM_DRAWITEM, fwS->OnDrawItem(static_cast<int>(fwC.wParam), FW_LPARAM_AS(LPDRAWITEMSTRUCT)))
#define ON_WM_COMPAREITEM()                                   \
    FW_MSG(WM_COMPAREITEM, fwC.result = static_cast<LRESULT>( \
                               fwS->OnCompareItem(static_cast<int>(fwC.wParam), FW_LPARAM_AS(LPCOMPAREITEMSTRUCT))))
#define ON_WM_DELETEITEM() \
    FW_MSG(WM_DELETEITEM, fwS->OnDeleteItem(static_cast<int>(fwC.wParam), FW_LPARAM_AS(LPDELETEITEMSTRUCT)))
#define ON_WM_INITMENUPOPUP()                                                                             \
    FW_MSG(WM_INITMENUPOPUP, fwS->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(fwC.wParam)), \
                                                  LOWORD(fwC.lParam), static_cast<BOOL>(HIWORD(fwC.lParam))))
#define ON_WM_MENUSELECT() \
    FW_MSG(WM_MENUSELECT,  \
           fwS->OnMenuSelect(LOWORD(fwC.wParam), HIWORD(fwC.wParam), reinterpret_cast<HMENU>(fwC.lParam)))
// (-1, -1) when the menu key asked for it.
#define ON_WM_CONTEXTMENU() FW_MSG(WM_CONTEXTMENU, fwS->OnContextMenu(FW_WND_OF(fwC.wParam), FW_POINT_OF(fwC.lParam)))
#define ON_WM_DEVICECHANGE()                                                       \
    FW_MSG(WM_DEVICECHANGE, fwC.result = static_cast<LRESULT>(fwS->OnDeviceChange( \
                                static_cast<UINT>(fwC.wParam), static_cast<DWORD_PTR>(fwC.lParam))))
#define ON_WM_MDIACTIVATE() \
    FW_MSG(WM_MDIACTIVATE,  \
           fwS->OnMDIActivate(FW_WND_OF(fwC.lParam) == fwS, FW_WND_OF(fwC.lParam), FW_WND_OF(fwC.wParam)))

// Reflected window messages, handled by the child itself.
// HBRUSH CtlColor(CDC*, UINT kind): NULL means "not handled" (default colours).
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    FW_ENTRY_EX(FwEntryReflectMessage, WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0, 0,              \
                HBRUSH fwBrush = fwS->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(fwC.wParam)), \
                                               fwC.message - WM_CTLCOLORMSGBOX);                   \
                if (fwBrush == nullptr) return FALSE; fwC.result = reinterpret_cast<LRESULT>(fwBrush); return TRUE)
#define ON_WM_DRAWITEM_REFLECT()                                                                                      \
    FW_ENTRY(FwEntryReflectMessage, WM_DRAWITEM, WM_DRAWITEM, 0, 0, 0, fwS->DrawItem(FW_LPARAM_AS(LPDRAWITEMSTRUCT)); \
             fwC.result = TRUE)
#define ON_WM_MEASUREITEM_REFLECT()                                          \
    FW_ENTRY(FwEntryReflectMessage, WM_MEASUREITEM, WM_MEASUREITEM, 0, 0, 0, \
             fwS->MeasureItem(FW_LPARAM_AS(LPMEASUREITEMSTRUCT));            \
             fwC.result = TRUE)
#define ON_WM_COMPAREITEM_REFLECT()                                          \
    FW_ENTRY(FwEntryReflectMessage, WM_COMPAREITEM, WM_COMPAREITEM, 0, 0, 0, \
             fwC.result = static_cast<LRESULT>(fwS->CompareItem(FW_LPARAM_AS(LPCOMPAREITEMSTRUCT))))
#define ON_WM_DELETEITEM_REFLECT()                                         \
    FW_ENTRY(FwEntryReflectMessage, WM_DELETEITEM, WM_DELETEITEM, 0, 0, 0, \
             fwS->DeleteItem(FW_LPARAM_AS(LPDELETEITEMSTRUCT));            \
             fwC.result = TRUE)
#define ON_WM_HSCROLL_REFLECT()                                      \
    FW_ENTRY(FwEntryReflectMessage, WM_HSCROLL, WM_HSCROLL, 0, 0, 0, \
             fwS->HScroll(LOWORD(fwC.wParam), HIWORD(fwC.wParam)))
#define ON_WM_VSCROLL_REFLECT()                                      \
    FW_ENTRY(FwEntryReflectMessage, WM_VSCROLL, WM_VSCROLL, 0, 0, 0, \
             fwS->VScroll(LOWORD(fwC.wParam), HIWORD(fwC.wParam)))
#define ON_WM_PARENTNOTIFY_REFLECT()                                           \
    FW_ENTRY(FwEntryReflectMessage, WM_PARENTNOTIFY, WM_PARENTNOTIFY, 0, 0, 0, \
             fwS->ParentNotify(LOWORD(fwC.wParam), fwC.lParam))

// ---------------------------------------------------------------------------
// CMenu

// A permanent map HMENU -> CMenu holds attached objects; FromHandle of any
// other menu gives a wrapper that lives until this thread goes idle.
class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    // Destroys the menu it holds unless it was detached.
    ~CMenu() override;

    HMENU m_hMenu = nullptr;

    HMENU GetSafeHmenu() const;
    operator HMENU() const { return m_hMenu; }
    static CMenu* PASCAL FromHandle(HMENU hMenu);
    static CMenu* PASCAL FromHandlePermanent(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCWSTR name);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR item = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR item = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR item = nullptr);
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT id, UINT flags) const;
    int GetMenuString(UINT id, LPWSTR buffer, int capacity, UINT flags) const;
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    CMenu* GetSubMenu(int position) const;
    UINT EnableMenuItem(UINT id, UINT enable);
    UINT CheckMenuItem(UINT id, UINT check);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
    UINT GetDefaultItem(UINT flags, BOOL byPosition = FALSE);
    BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition = FALSE);
    BOOL SetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition = FALSE);
    // With TPM_RETURNCMD the answer is the chosen command id.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect = nullptr);

    // Owner-drawn items: reached from WM_MEASUREITEM/WM_DRAWITEM with
    // ODT_MENU through the permanent map.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    // The permanent menu that directly holds command `id`, searched from
    // `start` (its sub-menus included) or, without one, among every
    // permanent menu. NULL when none does.
    static CMenu* PASCAL FwFindMenuOfItem(HMENU start, UINT id);
    // Whether `start` or one of its sub-menus holds command `id`.
    static BOOL PASCAL FwMenuTreeHoldsItem(HMENU start, UINT id);
    // The popup menu this thread is tracking, NULL outside TrackPopupMenu.
    static HMENU PASCAL FwGetTrackingMenu();

private:
    friend void FwReleaseTemporaryMenu(CObject*);
    BOOL m_bTemporary = FALSE;
};

// Creation through the thread's CBT hook: the next window created on this
// thread that fits (class, parent; IME helper windows skipped) is attached to
// `wnd` before it gets its first message. A NULL class name accepts the first
// window (dialogs). FwEndCreate answers the record's final state.
void FwBeginCreate(CWnd* wnd, LPCWSTR className, HWND parent);
int FwEndCreate();

// A WM_DRAWITEM handed back to a control (the owner-draw virtual of the
// control classes) when none of its reflect entries took it.
template <class T>
BOOL FwReflectDrawItem(T* control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (control->CWnd::OnChildNotify(message, wParam, lParam, pResult))
        return TRUE;
    if (message != WM_DRAWITEM)
        return FALSE;
    control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult != nullptr)
        *pResult = TRUE;
    return TRUE;
}

// Framework tooltips, from the pre-translation walk: hands a mouse or key
// message to the nearest window that enabled tooltips.
void FwRelayToolTipMessage(MSG* msg);
// A window of this thread ends: the tooltip forgets its tool.
void FwForgetToolTipWindow(HWND hWnd);
