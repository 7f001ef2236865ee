// CFrameWnd: the layout host of its bars, their docking, its views and title.
#include "framework/bars.h"
#include "framework/viewframe.h"

// Hosts a window's bars, views, menu and title, and routes commands from the active view to the
// application. The list m_listControlBars ties the docking code together: dock bars, docked bars
// and floating ones are found through it, by id or by a walk. Layout can run at once, or be noted
// in m_nIdleFlags and done at the next idle message. EnableDocking must have made a side's dock
// bar before a bar can dock there; floating bars live in separate mini frames. The object deletes
// itself when its window ends.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_ACTIVATE()
    ON_WM_NCACTIVATE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {
// The dock bar ids with their sides, in the order docking tries them.
struct DockSide {
    // One CBRS_ALIGN_ bit, tested against the sides a caller allows and the side a bar has now.
    DWORD align;
    UINT id;
};
// The order decides ties: CanDock returns at the first side that overlaps, so a rectangle over the
// corner of the top and left dock bars is answered with top.
const DockSide kDockSides[] = {
    {CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
    {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
    {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
    {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT},
};
}  // namespace

// Dock bars and floating frames are made through these runtime classes and then checked with
// dynamic_cast. A replacement class must therefore support CreateObject and derive from CDockBar
// or CMiniDockFrameWnd.
CFrameWnd::CFrameWnd()
    : m_pDockBarClass(RUNTIME_CLASS(CDockBar)), m_pFloatingFrameClass(RUNTIME_CLASS(CMiniDockFrameWnd))
{}

CFrameWnd::~CFrameWnd()
{
    // Bars that outlive the frame must not reach back into it.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the bar is used, so the loop does not depend on the entry it
        // has just returned.
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->m_pDockSite == this)
            bar->m_pDockSite = nullptr;
    }
    // Drops the pointers only; the bars themselves are not deleted here.
    m_listControlBars.RemoveAll();
}

// Loads the menu, creates the window and keeps the menu as the frame's default. A missing menu
// resource fails before a window exists. Until CreateEx succeeds the menu belongs to this method;
// afterwards m_hMenuDefault holds it and OnDestroy releases it.
BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCWSTR menuName, DWORD exStyle, CCreateContext* context)
{
    HMENU menu = nullptr;
    if (menuName != nullptr) {
        menu = ::LoadMenuW(FwGetResourceHandle(), menuName);
        if (menu == nullptr) {
            FwLog(L"CFrameWnd::Create: no menu resource");
            return FALSE;
        }
    }
    // A title set before Create wins over windowName. The stored text is the fixed part that
    // UpdateFrameTitleForDocument later joins to a document name.
    if (windowName != nullptr && m_strTitle.IsEmpty())
        m_strTitle = windowName;
    // rectDefault leaves the position and size to the system.
    const bool systemPlaced = rect.left == CW_USEDEFAULT;
    // With rectDefault, right - left would be 0 - CW_USEDEFAULT, which overflows an int, so the
    // marker is passed on instead of a difference. An ordinary rectangle from 100 to 500 gives a
    // width of 400.
    const BOOL created =
        CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                 systemPlaced ? CW_USEDEFAULT : rect.right - rect.left,
                 systemPlaced ? CW_USEDEFAULT : rect.bottom - rect.top, FwHwndOf(parent), menu, context);
    if (!created && menu != nullptr)
        ::DestroyMenu(menu);
    // Set only after CreateEx has returned, so code that runs during WM_CREATE still finds
    // m_hMenuDefault null.
    if (created && menu != nullptr)
        m_hMenuDefault = menu;
    return created;
}

// Supplies a window class only when the caller named none. The + 1 is the system's convention for
// passing a colour index where a brush is expected. The sunken client edge is added whatever
// extended style the caller chose.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Bars stand on the face colour.
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return CWnd::PreCreateWindow(cs);
}

void CFrameWnd::PostNcDestroy()
{
    // The frame must come from new, and no member may be touched after this line. Code that ends
    // the window must treat its frame pointer as dead.
    delete this;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    return CWnd::PreTranslateMessage(msg);
}

// Offers a command to each target in turn and stops at the first that handles it. A view whose
// window is gone is passed over.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo)
{
    // The active view first (it passes on to its document), then the frame,
    // then the application.
    CView* view = m_pViewActive;
    if (view != nullptr && view->m_hWnd != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Control notifications end at the frame; only other codes go on to the application object.
    if (nCode == FW_CN_NOTIFY)
        return FALSE;
    CWinApp* app = FwGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Makes the view named by the creation context. Without a context or a view class the answer is
// still TRUE, so a frame without a view is valid; FALSE makes OnCreate cancel the window.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTW, CCreateContext* context)
{
    if (context != nullptr && context->m_pNewViewClass != nullptr)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCTW cs)
{
    // The default handling runs first, and its -1 stops the work before a view is made.
    if (Default() == -1)
        return -1;
    // The context comes straight, or inside the MDI creation record.
    CCreateContext* context = nullptr;
    if (cs != nullptr && cs->lpCreateParams != nullptr) {
        if ((cs->dwExStyle & WS_EX_MDICHILD) != 0)
            context = reinterpret_cast<CCreateContext*>(
                reinterpret_cast<const MDICREATESTRUCTW*>(cs->lpCreateParams)->lParam);
        else
            context = static_cast<CCreateContext*>(cs->lpCreateParams);
    }
    // Answering -1 to WM_CREATE makes the system destroy the new window, and the creating call
    // then fails.
    if (!OnCreateClient(cs, context))
        return -1;
    return 0;
}

// Makes a view of the context's class as a child of this frame. The id matters: RecalcLayout names
// AFX_IDW_PANE_FIRST as the pane, and InitialUpdateFrame looks for the same id to choose the
// active view.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (context == nullptr || context->m_pNewViewClass == nullptr)
        return nullptr;
    CObject* object = context->m_pNewViewClass->CreateObject();
    // The class is known only at run time, so the cast proves that the object is a window. On
    // failure the plain object is deleted; a null one does no harm.
    auto* view = dynamic_cast<CWnd*>(object);
    if (view == nullptr) {
        delete object;
        FwLog(L"CreateView: the view class cannot make a window");
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
        // A view deletes itself at its window's end; one that never had a
        // window is deleted here.
        if (view->m_hWnd == nullptr)
            delete view;
        return nullptr;
    }
    return view;
}

void CFrameWnd::OnDestroy()
{
    // Floating frames of this frame go with it; its bars leave the list as
    // their windows end.
    std::vector<HWND> floating;
    // Handles are collected first and destroyed afterwards, because destroying a floating frame
    // can take bars out of the list being walked.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->IsDockBar() && static_cast<CDockBar*>(bar)->m_bFloating && bar->GetParent() != nullptr &&
            bar->GetParent() != this)
            floating.push_back(bar->GetParent()->m_hWnd);
    }
    for (HWND frame : floating)
        if (::IsWindow(frame))
            ::DestroyWindow(frame);
    // The system destroys a menu together with the window it is attached to. Detaching the default
    // menu first leaves the DestroyMenu below as its only release. If OnUpdateFrameMenu has put
    // another menu in place, the default one is not attached and is simply destroyed.
    if (m_hMenuDefault != nullptr && ::GetMenu(m_hWnd) == m_hMenuDefault)
        ::SetMenu(m_hWnd, nullptr);
    if (m_hMenuDefault != nullptr) {
        ::DestroyMenu(m_hMenuDefault);
        m_hMenuDefault = nullptr;
    }
    Default();
}

// Places the bars and gives the pane the space they leave. Moving children can lead back here, so
// a nested call returns at once; it is dropped, not queued.
void CFrameWnd::RecalcLayout(BOOL)
{
    if (m_bInRecalcLayout || m_hWnd == nullptr)
        return;
    m_bInRecalcLayout = TRUE;
    // Cleared before the bars move, so that a DelayRecalcLayout made during the layout stays set
    // for the next idle pass.
    m_nIdleFlags &= ~(FwIdleLayout | FwIdleNotify);
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
    m_bInRecalcLayout = FALSE;
}

// Grows a client rectangle to the window rectangle that holds it. WS_CHILD is tested before
// GetMenu because a child window has no menu bar and GetMenu's result for one is undefined.
void CFrameWnd::CalcWindowRect(LPRECT rect, UINT /*adjustType*/)
{
    const DWORD style = GetStyle();
    // The mini frame bits are not the system's.
    const DWORD systemStyle =
        IsKindOf(RUNTIME_CLASS(CMiniFrameWnd))
            ? style & ~(MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME | MFS_BLOCKSYSMENU)
            : style;
    ::AdjustWindowRectEx(rect, systemStyle, (style & WS_CHILD) == 0 && ::GetMenu(m_hWnd) != nullptr, GetExStyle());
}

// Only notes the request; OnIdleUpdateCmdUI does the layout. Several calls between two idle passes
// cost one layout, and a later call with notify FALSE does not cancel an earlier TRUE.
void CFrameWnd::DelayRecalcLayout(BOOL notify)
{
    m_nIdleFlags |= FwIdleLayout | (notify ? FwIdleNotify : 0);
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    Default();
    // A minimized window has no useful client area, so the bars keep their places until it is
    // restored.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

// Shows a prompt in the first pane of the status bar. A text pointer in lParam wins over a string
// id in wParam, and with both 0 the idle message is shown. The pointer is used directly, so the
// text must be readable in this process while the message is handled. Without a status bar nothing
// happens.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    auto* bar = dynamic_cast<CStatusBar*>(GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE));
    if (bar == nullptr)
        return 0;
    CString text;
    if (lParam != 0) {
        text = reinterpret_cast<LPCWSTR>(lParam);
    } else if (text.LoadString(wParam != 0 ? static_cast<UINT>(wParam) : AFX_IDS_IDLEMESSAGE)) {
        // A command's string is its prompt, then a line feed and its tip.
        const int newline = text.Find(L'\n');
        // For "Open a file\nOpen" the line feed is at index 11, so the first 11 characters, "Open
        // a file", are shown.
        if (newline >= 0)
            text = text.Left(newline);
    }
    bar->SetPaneText(0, text);
    return 0;
}

namespace {
// Collects the windows that have a permanent CWnd object; plain system controls are left out. TRUE
// keeps the enumeration going.
BOOL CALLBACK CollectIdle(HWND hWnd, LPARAM lParam)
{
    if (CWnd::FromHandlePermanent(hWnd) != nullptr)
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}
}  // namespace

// Does the work put off until idle time, in a fixed order: bar visibility, layout, title, then
// command updates in the floating frames.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // Delayed shows first, so that the layout sees them.
    std::vector<CControlBar*> bars;
    std::vector<HWND> floating;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        bars.push_back(bar);
        if (bar->IsDockBar() && static_cast<CDockBar*>(bar)->m_bFloating && bar->GetParent() != nullptr)
            floating.push_back(bar->GetParent()->m_hWnd);
    }
    for (CControlBar* bar : bars)
        bar->FwApplyDelayedShow();
    // The notify flag is read before the call, since RecalcLayout clears it together with the
    // layout flag.
    if ((m_nIdleFlags & FwIdleLayout) != 0)
        RecalcLayout((m_nIdleFlags & FwIdleNotify) != 0);
    if ((m_nIdleFlags & FwIdleTitle) != 0) {
        // Cleared before the update, so a request raised while the title is being set is kept for
        // the next pass.
        m_nIdleFlags &= ~FwIdleTitle;
        OnUpdateFrameTitle(TRUE);
    }
    // Floating frames are top-level windows: the idle walk of the main
    // window does not reach them.
    std::vector<HWND> targets;
    for (HWND frame : floating) {
        // Sending the message to this frame again would re-enter this handler without end.
        if (frame == m_hWnd || !::IsWindow(frame))
            continue;
        // EnumChildWindows reports descendants but not the frame itself, so the frame is added by
        // hand. All handles are gathered before a message is sent, because a handler may destroy
        // windows; each is checked again just before its turn.
        targets.push_back(frame);
        ::EnumChildWindows(frame, CollectIdle, reinterpret_cast<LPARAM>(&targets));
    }
    for (HWND target : targets)
        if (::IsWindow(target))
            ::SendMessageW(target, WM_IDLEUPDATECMDUI, wParam, 0);
    return 0;
}

// -- docking ----------------------------------------------------------------

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // A bar is listed at most once, so docking and floating can both call this freely.
    if (bar != nullptr && m_listControlBars.Find(bar) == nullptr)
        m_listControlBars.AddTail(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    POSITION pos = m_listControlBars.Find(bar);
    if (pos != nullptr)
        m_listControlBars.RemoveAt(pos);
}

// Finds the first listed bar with this child id. Id 0 never matches, and bars without a window are
// skipped because the id is read from the window.
CControlBar* CFrameWnd::GetControlBar(UINT id)
{
    if (id == 0)
        return nullptr;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->m_hWnd != nullptr && static_cast<UINT>(bar->GetDlgCtrlID()) == id)
            return bar;
    }
    return nullptr;
}

// Makes a dock bar for each requested side that has none listed yet, so a later call can add
// sides. With top and left already there, a call for all four adds bottom and right. A wrong dock
// bar class is logged and ends the call, while a failed window throws; sides made earlier stay.
void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    for (const DockSide& side : kDockSides) {
        if ((dockStyle & side.align) == 0 || GetControlBar(side.id) != nullptr)
            continue;
        CObject* object = m_pDockBarClass != nullptr ? m_pDockBarClass->CreateObject() : nullptr;
        auto* dockBar = dynamic_cast<CDockBar*>(object);
        if (dockBar == nullptr) {
            delete object;
            FwLog(L"EnableDocking: the dock bar class makes no dock bar");
            return;
        }
        dockBar->m_bAutoDelete = TRUE;
        if (!dockBar->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | side.align, side.id)) {
            delete dockBar;
            AfxThrowResourceException();
        }
    }
}

// Chooses a dock bar by id or, with id 0, by side, and leaves the null checks to the other
// overload.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect)
{
    CDockBar* dockBar = nullptr;
    if (dockBarId != 0) {
        dockBar = dynamic_cast<CDockBar*>(GetControlBar(dockBarId));
    } else if (bar != nullptr) {
        // The bar's current side first, then the allowed sides in order.
        const DWORD current = bar->m_dwStyle & CBRS_ALIGN_ANY;
        // Both passes accept only sides in m_dwDockStyle. A bar now on the left with every side
        // allowed gets the left dock bar if there is one; otherwise the second pass tries top,
        // bottom, left and right and takes the first that exists.
        for (int pass = 0; pass < 2 && dockBar == nullptr; ++pass)
            for (const DockSide& side : kDockSides) {
                const DWORD wanted = pass == 0 ? current : bar->m_dwDockStyle;
                if ((wanted & side.align) != 0 && (bar->m_dwDockStyle & side.align) != 0) {
                    dockBar = dynamic_cast<CDockBar*>(GetControlBar(side.id));
                    if (dockBar != nullptr)
                        break;
                }
            }
    }
    DockControlBar(bar, dockBar, rect);
}

void CFrameWnd::DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect)
{
    if (bar == nullptr || bar->m_hWnd == nullptr || dockBar == nullptr) {
        FwLog(L"DockControlBar: no bar or no dock bar to dock it in");
        return;
    }
    if ((bar->m_dwStyle & CBRS_ALIGN_ANY) == 0) {
        // A bar without a side takes the dock bar's, horizontal by default.
        bar->m_dwStyle |= dockBar->m_dwStyle & CBRS_ALIGN_ANY;
        if ((bar->m_dwStyle & CBRS_ALIGN_ANY) == 0)
            bar->m_dwStyle |= CBRS_ALIGN_TOP;
    }
    // The site and the list entry go together: the destructor clears m_pDockSite only for bars it
    // finds in the list.
    bar->m_pDockSite = this;
    AddControlBar(bar);
    dockBar->DockControlBar(bar, rect);
    // Docked anew: no side keeps a place for it.
    for (const DockSide& side : kDockSides)
        if (auto* other = dynamic_cast<CDockBar*>(GetControlBar(side.id)); other != nullptr && other != dockBar)
            other->RemovePlaceHolder(bar);
}

// Tells which side a dragged rectangle touches: the side's align bit, or 0 with a null dock bar.
// The rectangle must be in screen coordinates, as GetWindowRect's result is.
DWORD CFrameWnd::CanDock(CRect rect, DWORD dockStyle, CDockBar** dockBarOut)
{
    if (dockBarOut != nullptr)
        *dockBarOut = nullptr;
    for (const DockSide& side : kDockSides) {
        if ((dockStyle & side.align) == 0)
            continue;
        auto* dockBar = dynamic_cast<CDockBar*>(GetControlBar(side.id));
        if (dockBar == nullptr || dockBar->m_hWnd == nullptr || dockBar->m_bFloating)
            continue;
        CRect window;
        dockBar->GetWindowRect(&window);
        // An empty dock bar still catches a bar dragged onto its edge.
        if (window.Width() == 0)
            window.InflateRect(1, 0);
        // An empty rectangle never intersects another. A dock bar from (0,50) to (800,50) becomes
        // (0,49) to (800,51), a strip two pixels high that can be hit.
        if (window.Height() == 0)
            window.InflateRect(0, 1);
        CRect overlap;
        if (overlap.IntersectRect(&window, &rect)) {
            if (dockBarOut != nullptr)
                *dockBarOut = dockBar;
            return side.align;
        }
    }
    return 0;
}

// Makes an empty floating frame. It returns a usable frame or throws, never null.
CMiniDockFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD style)
{
    CObject* object = m_pFloatingFrameClass != nullptr ? m_pFloatingFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CMiniDockFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        AfxThrowResourceException();
    }
    // Linked before Create, because creation messages are already handled inside that call.
    frame->m_wndDockBar.m_pDockSite = this;
    if (!frame->Create(this, style)) {
        // A frame whose window never came is deleted here; one whose window
        // came and went deleted itself.
        if (frame->m_hWnd == nullptr)
            delete frame;
        AfxThrowResourceException();
    }
    return frame;
}

// Moves a bar to a floating frame at the given screen point, making the frame when it cannot reuse
// the present one. FALSE means that the bar has no window or that no frame could be made.
BOOL CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style)
{
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return FALSE;
    CMiniDockFrameWnd* frame = nullptr;
    // A bar floating alone moves with its frame.
    if (bar->m_pDockBar != nullptr && bar->m_pDockBar->m_bFloating && bar->m_pDockBar->GetDockedCount() == 1 &&
        (bar->m_pDockBar->m_dwStyle & CBRS_ALIGN_ANY & style) != 0) {
        // Reuse also needs a shared side: a bar alone in a frame made for CBRS_ALIGN_TOP gets a
        // new frame when CBRS_ALIGN_LEFT is asked for, since the two have no bit in common.
        frame = dynamic_cast<CMiniDockFrameWnd*>(bar->m_pDockBar->GetParent());
    }
    if (frame == nullptr) {
        // CreateFloatingFrame throws on failure; the guarded call turns that into a plain result,
        // and the bar has not been touched by then.
        bool made = FwCallGuarded([&] { frame = CreateFloatingFrame(style); }, m_hWnd, 0);
        if (!made || frame == nullptr)
            return FALSE;
        frame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        bar->m_pDockSite = this;
        AddControlBar(bar);
        frame->m_wndDockBar.DockControlBar(bar);
    } else {
        frame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (bar->m_pDockContext != nullptr) {
        // Remembers where and in which style the bar last floated.
        bar->m_pDockContext->m_ptMRUFloatPos = point;
        bar->m_pDockContext->m_dwMRUFloatStyle = style;
    }
    // Laid out before it is shown, so the frame does not appear at a stale size. A hidden bar
    // leaves its frame hidden, and SW_SHOWNA shows it without taking the activation.
    frame->RecalcLayout();
    if (bar->IsVisible())
        frame->ShowWindow(SW_SHOWNA);
    // Its caption looks active while this frame is.
    CWnd* top = GetTopLevelParent();
    if (top != nullptr && ::GetActiveWindow() == top->m_hWnd)
        frame->SendMessage(WM_FLOATSTATUS, FS_ACTIVATE);
    frame->UpdateWindow();
    // The side the bar left may now need less room; this frame adjusts at the next idle pass.
    DelayRecalcLayout();
    return TRUE;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    if (delay) {
        // Only records the wish. OnIdleUpdateCmdUI applies it and then does the layout; the
        // immediate path below runs the same two steps at once.
        bar->DelayShow(show);
        DelayRecalcLayout();
        return;
    }
    bar->DelayShow(show);
    bar->FwApplyDelayedShow();
    RecalcLayout();
}

// Toggles the bar whose child id equals the command id. FALSE, when there is no such bar, lets the
// command go on to other handlers.
BOOL CFrameWnd::OnBarCheck(UINT id)
{
    CControlBar* bar = GetControlBar(id);
    if (bar == nullptr)
        return FALSE;
    ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* cmdUI)
{
    CControlBar* bar = GetControlBar(cmdUI->m_nID);
    if (bar == nullptr) {
        cmdUI->ContinueRouting();
        return;
    }
    // Reads the same style bit that OnBarCheck toggles, so the check mark and the command agree
    // even while the frame itself is hidden.
    cmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

void CFrameWnd::NotifyFloatingWindows(DWORD flags)
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->IsDockBar() && static_cast<CDockBar*>(bar)->m_bFloating) {
            CWnd* frame = bar->GetParent();
            if (frame != nullptr && frame != this && frame->m_hWnd != nullptr)
                frame->SendMessage(WM_FLOATSTATUS, flags);
        }
    }
}

void CFrameWnd::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CWnd::OnActivate(state, other, minimized);
    // Activation that moves between this frame and its floating frames
    // leaves their captions as they are.
    const HWND otherWnd = FwHwndOf(other);
    // Compares the other window's owner with this frame, so a dialog owned by the frame counts
    // just like a floating frame.
    const bool ownFloating = otherWnd != nullptr && ::GetWindow(otherWnd, GW_OWNER) == m_hWnd;
    if (!ownFloating)
        NotifyFloatingWindows(state != WA_INACTIVE ? FS_ACTIVATE : FS_DEACTIVATE);
    // The view hears of activation only, not of deactivation.
    if (state != WA_INACTIVE && m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
        m_pViewActive->OnActivateFrame(state, this);
}

BOOL CFrameWnd::OnNcActivate(BOOL /*active*/)
{
    return static_cast<BOOL>(Default());
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd)
{
    // The frame does not keep the keyboard focus while it has a live active view.
    if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(oldWnd);
}

// -- titles, views, closing ---------------------------------------------------

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old)
        return;
    // Changed before the calls below, so a handler that asks for the active view gets the new one.
    // The old view is told first, then the new one.
    m_pViewActive = view;
    if (notify && old != nullptr && old->m_hWnd != nullptr)
        old->OnActivateView(FALSE, view, old);
    if (notify && view != nullptr && view->m_hWnd != nullptr)
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

// With -1 a hidden frame is shown and a minimized one restored; a frame already on view keeps its
// state and its place, and only its last active popup is raised.
void CFrameWnd::ActivateFrame(int cmdShow)
{
    if (cmdShow == -1) {
        if (!IsWindowVisible())
            cmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            cmdShow = SW_RESTORE;
    }
    if (cmdShow != -1) {
        ShowWindow(cmdShow);
        BringWindowToTop();
    }
    if (CWnd* last = GetLastActivePopup(); last != nullptr && last != this)
        last->BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    // The pane becomes the active view when none is set.
    if (m_pViewActive == nullptr)
        if (auto* view = dynamic_cast<CView*>(GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE)))
            SetActiveView(view, FALSE);
    // Every view of this frame gets its first update.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(child->m_hWnd)))
            view->OnInitialUpdate();
    // The view was set above without notice, so it hears of its activation only here, after its
    // first update and once the frame is shown.
    if (makeVisible) {
        ActivateFrame();
        if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    if (doc != nullptr)
        doc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // Without FWS_ADDTOTITLE the window text is left alone.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc != nullptr)
        UpdateFrameTitleForDocument(doc->GetTitle());
    else
        UpdateFrameTitleForDocument(nullptr);
}

namespace {
// ":2" for the second window of a document; nothing for its only one.
CString WindowSuffix(int window)
{
    CString suffix;
    if (window > 0)
        suffix.Format(L":%d", window);
    return suffix;
}
}  // namespace

// With m_strTitle "Editor", document "Notes" and window number 2 the text is "Notes:2 - Editor",
// or "Editor - Notes:2" with FWS_PREFIXTITLE. A null name gives "Editor" alone.
void CFrameWnd::UpdateFrameTitleForDocument(LPCWSTR documentName)
{
    CString text;
    if ((GetStyle() & FWS_PREFIXTITLE) != 0 || documentName == nullptr) {
        text = m_strTitle;
        if (documentName != nullptr) {
            text += L" - ";
            text += documentName;
            text += WindowSuffix(m_nWindow);
        }
    } else {
        text = documentName;
        text += WindowSuffix(m_nWindow);
        if (!m_strTitle.IsEmpty()) {
            text += L" - ";
            text += m_strTitle;
        }
    }
    CString current;
    GetWindowText(current);
    // Setting an unchanged text would redraw the caption for nothing.
    if (current != text)
        SetWindowText(text);
}

// Null brings the default menu back. SetMenu does not destroy the menu it replaces, so the
// alternative stays its owner's to release.
void CFrameWnd::OnUpdateFrameMenu(HMENU alternative)
{
    HMENU menu = alternative != nullptr ? alternative : m_hMenuDefault;
    if (menu != nullptr && ::GetMenu(m_hWnd) != menu && (GetStyle() & WS_CHILD) == 0)
        ::SetMenu(m_hWnd, menu);
}

// Closes the frame unless the close procedure or the document refuses; up to that point nothing
// has changed.
void CFrameWnd::OnClose()
{
    if (m_lpfnCloseProc != nullptr && !m_lpfnCloseProc(this))
        return;
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && !doc->CanCloseFrame(this))
        return;
    if (doc != nullptr && doc->m_bAutoDelete) {
        // The last frame of its document closes the document.
        int frames = 0;
        // Counts views shown by other frames; only zero matters. Two views that are both in this
        // frame give 0 and close the document, while one more in another frame gives 1 and only
        // this window goes.
        for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
            CView* view = doc->GetNextView(pos);
            if (FwFrameOfView(view) != this)
                ++frames;
        }
        if (frames == 0) {
            // Closing the document takes this frame along, so the method returns without touching
            // a member.
            doc->OnCloseDocument();
            return;
        }
    }
    if (doc != nullptr)
        doc->PreCloseFrame(this);
    // Comes last because the end of the window deletes this object through PostNcDestroy.
    DestroyWindow();
}
