// MDI frames and children.
#include "framework/bars.h"

// Runs the frame window of a multiple-document program and the child windows inside it. The frame
// makes the system's MDICLIENT window and talks to its children through WM_MDI* messages sent to
// that client; a child reaches the frame back through two GetParent steps. Commands, titles and
// menus start from the active child that MDIGetActive reports and fall back to the frame.
// CreateClient must have succeeded before a child can be created, since the child is made by the
// client. Ids from this number up are given to the children's entries in the window menu.
#define FW_IDM_FIRST_MDICHILD 0xFF00

// ---------------------------------------------------------------------------
// CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_COMMAND(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    // The base goes first, so that an edge bit it may set is still cleared below.
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The edge belongs to the MDI client.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCTW cs, CCreateContext*)
{
    // No menu is passed, so CreateClient looks for the window popup in the frame's own menu bar.
    return CreateClient(cs, nullptr);
}

// Makes the MDICLIENT window and puts it under the bars. It is made with no size; a later
// RecalcLayout places it.
BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCTW, CMenu* windowMenu)
{
    HMENU windowPopup = windowMenu != nullptr ? static_cast<HMENU>(*windowMenu) : nullptr;
    if (windowPopup == nullptr) {
        // The frame menu's last popup lists the children.
        const HMENU menu = ::GetMenu(m_hWnd);
        // The count is 0 for an empty menu and -1 on failure, and both leave the popup null. With
        // File, Edit and Window the count is 3 and the popup is taken from index 2.
        const int count = menu != nullptr ? ::GetMenuItemCount(menu) : 0;
        if (count > 0)
            windowPopup = ::GetSubMenu(menu, count - 1);
    }
    // The client numbers its children from this id: the first gets 0xFF00, the second 0xFF01.
    // OnCommand relies on these lying at or above 0xF000. The struct need live just through the
    // CreateWindowExW call, which delivers it with WM_CREATE.
    CLIENTCREATESTRUCT ccs{windowPopup, FW_IDM_FIRST_MDICHILD};
    // For a child window the menu argument is its control id, here the pane id.
    // MDIS_ALLCHILDSTYLES makes the client honour the full style given in WM_MDICREATE; without it
    // just a few style bits would count.
    m_hWndMDIClient = ::CreateWindowExW(
        WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | MDIS_ALLCHILDSTYLES, 0, 0,
        0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)), FwGetResourceHandle(), &ccs);
    if (m_hWndMDIClient == nullptr) {
        FwLog(L"CMDIFrameWnd: the MDI client could not be made");
        return FALSE;
    }
    // The client lies below the bars.
    ::SetWindowPos(m_hWndMDIClient, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An MDI frame must end in DefFrameProcW instead of DefWindowProcW: it handles the window
    // menu's child items, passes on the focus and shows a maximized child's caption, and it needs
    // the client's handle for that.
    return ::DefFrameProcW(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    BOOL max = FALSE;
    // The client returns the active child's handle and writes its maximized state through lParam.
    HWND active = m_hWndMDIClient != nullptr ? reinterpret_cast<HWND>(::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE,
                                                                                     0, reinterpret_cast<LPARAM>(&max)))
                                             : nullptr;
    // Null too when the active window has no permanent object or is not a CMDIChildWnd, so callers
    // test the result even while a child is on screen.
    auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(active));
    // Without a child object the flag is FALSE, whatever the client wrote.
    if (maximized != nullptr)
        *maximized = child != nullptr && max;
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    if (child != nullptr && m_hWndMDIClient != nullptr)
        ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
// A null wParam starts from the active child, and a zero lParam steps forward, not back.
void CMDIFrameWnd::MDINext()
{
    ::SendMessageW(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}
void CMDIFrameWnd::MDICascade()
{
    ::SendMessageW(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}
// Zero is MDITILE_VERTICAL, which puts the children side by side.
void CMDIFrameWnd::MDITile()
{
    ::SendMessageW(m_hWndMDIClient, WM_MDITILE, 0, 0);
}
void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    if (child != nullptr)
        ::SendMessageW(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* child)
{
    if (child != nullptr)
        ::SendMessageW(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

// Falls back to the frame itself, so the result is not null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child != nullptr ? static_cast<CFrameWnd*>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo)
{
    // The active child (with its view and document) first.
    CMDIChildWnd* child = MDIGetActive();
    // The qualified name calls the CWnd version without virtual dispatch, so routing added by a
    // class derived from it does not run here. The view is asked separately below, and would
    // otherwise risk being asked twice.
    if (child != nullptr && child->CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (child != nullptr) {
        CView* view = child->GetActiveView();
        // A view object can outlive its window; one without a handle is passed over.
        if (view != nullptr && view->m_hWnd != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    // The frame comes last, so a child or view that handles a command overrides the frame's
    // handler for the same id.
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The active child's window hears a menu command first.
    CMDIChildWnd* child = MDIGetActive();
    // lParam is 0 for menu items and accelerators. A control's notification carries its window
    // there and stays with the frame.
    if (child != nullptr && lParam == 0 && child->OnCommand(wParam, lParam))
        return TRUE;
    if (CFrameWnd::OnCommand(wParam, lParam))
        return TRUE;
    // The window menu's child items and system commands are the MDI
    // default procedure's.
    if (LOWORD(wParam) >= 0xF000 && lParam == 0) {
        // Reached after the frame's own handlers have declined. Choosing the second child, id
        // 0xFF01, ends here, and DefFrameProcW activates that child.
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    // A message the base takes does not go on to the MDI accelerators.
    if (CFrameWnd::PreTranslateMessage(msg))
        return TRUE;
    // The children's system keys (Ctrl+F4, Ctrl+F6) without an active view
    // that wants them.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && m_hWndMDIClient != nullptr) {
        CMDIChildWnd* child = MDIGetActive();
        if (child != nullptr && child->GetActiveView() == nullptr && ::TranslateMDISysAccel(m_hWndMDIClient, msg))
            return TRUE;
    }
    return FALSE;
}

// Passes a document's title only while the child is not maximized. For a maximized child
// DefFrameProcW itself adds the child's caption in brackets, so naming the document here would
// show it twice.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* doc = nullptr;
    if (addToTitle && child != nullptr && !maximized) {
        // The frame's own answer is preferred; the child is asked just when the frame has no
        // document.
        doc = GetActiveDocument();
        if (doc == nullptr)
            doc = child->GetActiveDocument();
    }
    // The title pointer is used up within this one expression, so a temporary string would still
    // be alive during the call. Null asks for a title without a document.
    UpdateFrameTitleForDocument(doc != nullptr ? static_cast<LPCWSTR>(doc->GetTitle()) : nullptr);
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alternative)
{
    // While a child is active its menu decides; the frame's default is the choice for an empty
    // client.
    if (CMDIChildWnd* child = MDIGetActive()) {
        child->OnUpdateFrameMenu(TRUE, child, alternative);
        return;
    }
    HMENU menu = alternative != nullptr ? alternative : m_hMenuDefault;
    // The zero lParam leaves the client's window popup as it is. WM_MDISETMENU does not repaint
    // the bar, hence DrawMenuBar.
    if (menu != nullptr && m_hWndMDIClient != nullptr) {
        ::SendMessageW(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu), 0);
        ::DrawMenuBar(m_hWnd);
    }
}

void CMDIFrameWnd::RecalcLayout(BOOL notify)
{
    CFrameWnd::RecalcLayout(notify);
}

void CMDIFrameWnd::OnSize(UINT type, int, int)
{
    // The layout places the MDI client; the default procedure would give it
    // the whole client area.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CMDIFrameWnd::OnDestroy()
{
    CFrameWnd::OnDestroy();
}

// Opens another frame on the active child's document through the template that document came from.
void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child != nullptr ? child->GetActiveDocument() : nullptr;
    CDocTemplate* docTemplate = doc != nullptr ? doc->GetDocTemplate() : nullptr;
    CFrameWnd* frame = docTemplate != nullptr ? docTemplate->CreateNewFrame(doc, child) : nullptr;
    // Any null in the chain above ends here: no child, no document, no template or a failed
    // creation. Past this test docTemplate cannot be null, because the frame came from it.
    if (frame == nullptr) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    docTemplate->InitialUpdateFrame(frame, doc);
}

// ---------------------------------------------------------------------------
// CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_NCACTIVATE()
    ON_WM_SIZE()
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Without a class of its own the child gets one with double clicks, the arrow and the window
    // colour. Adding 1 to a system colour index is how a window class names it as a brush.
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    cs.style |= WS_CHILD;
    return CWnd::PreCreateWindow(cs);
}

// Fills a CREATESTRUCTW so that PreCreateWindow can change it, copies the result into an
// MDICREATESTRUCTW and has the client make the window. Showing and activating come last. FALSE
// when the object already has a window, no MDI frame with a client is found, PreCreateWindow
// refuses or the client fails.
BOOL CMDIChildWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context)
{
    if (m_hWnd != nullptr)
        return FALSE;
    if (parent == nullptr)
        parent = dynamic_cast<CMDIFrameWnd*>(FwGetMainWnd());
    // The main window may be of another kind, in which case the cast above gave null.
    if (parent == nullptr || parent->m_hWndMDIClient == nullptr) {
        FwLog(L"CMDIChildWnd::Create: no MDI frame");
        return FALSE;
    }
    // The client has its size before the child asks for a default place.
    parent->RecalcLayout();
    if (windowName != nullptr)
        m_strTitle = windowName;

    CREATESTRUCTW cs{};
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = style | WS_CHILD;
    // A default left edge makes the size default too. Subtracting would not work: CW_USEDEFAULT is
    // the smallest int, so with a right edge of 0 the width would overflow.
    const bool systemPlaced = rect.left == CW_USEDEFAULT;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = systemPlaced ? CW_USEDEFAULT : rect.right - rect.left;
    cs.cy = systemPlaced ? CW_USEDEFAULT : rect.bottom - rect.top;
    cs.hwndParent = parent->m_hWndMDIClient;
    cs.hInstance = FwGetResourceHandle();
    cs.lpCreateParams = context;
    if (!PreCreateWindow(cs))
        return FALSE;

    MDICREATESTRUCTW mcs{};
    // From here on the values come from cs and not from the parameters, since PreCreateWindow may
    // have replaced them.
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName != nullptr ? cs.lpszName : L"";
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // Shown and maximized only once the object is complete.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    // The client passes this struct on to the new window, so the context is found in its lParam
    // during WM_CREATE.
    mcs.lParam = reinterpret_cast<LPARAM>(context);

    // The client makes the window inside the send below, so the object is announced beforehand and
    // the announcement ended right after. m_hWnd is filled in between; nothing in this method
    // assigns it.
    FwBeginCreate(this, cs.lpszClass, cs.hwndParent);
    const HWND hWnd = reinterpret_cast<HWND>(
        ::SendMessageW(parent->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    FwEndCreate();
    // The first test catches a client that made no window, the second a window that is not, or no
    // longer, tied to this object.
    if (hWnd == nullptr || m_hWnd == nullptr)
        return FALSE;
    // Tests cs.style, which still has the bits removed from mcs.style. Minimized wins when both
    // state bits are set.
    if ((cs.style & WS_VISIBLE) != 0) {
        ::BringWindowToTop(hWnd);
        if ((cs.style & WS_MINIMIZE) != 0)
            ShowWindow(SW_SHOWMINIMIZED);
        else if ((cs.style & WS_MAXIMIZE) != 0)
            ShowWindow(SW_SHOWMAXIMIZED);
        else
            ShowWindow(SW_SHOWNORMAL);
        MDIActivate();
        ::SendMessageW(parent->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefMDIChildProcW does the child's part in activation, maximizing and the system menu, which
    // DefWindowProcW does not know.
    return ::DefMDIChildProcW(m_hWnd, message, wParam, lParam);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // The child's parent is the MDICLIENT window and the client's parent is the frame, hence two
    // steps. Null before the window exists or when the grandparent is no CMDIFrameWnd.
    const HWND client = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    return dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(client != nullptr ? ::GetParent(client) : nullptr));
}

// The client has to do the destroying; a plain DestroyWindow would bypass its bookkeeping of the
// active child and the window menu.
void CMDIChildWnd::MDIDestroy()
{
    if (m_hWnd != nullptr)
        ::SendMessageW(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIActivate()
{
    if (m_hWnd != nullptr)
        ::SendMessageW(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize()
{
    if (m_hWnd != nullptr)
        ::SendMessageW(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore()
{
    if (m_hWnd != nullptr)
        ::SendMessageW(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    // Through the client, which activates the next child.
    CMDIFrameWnd* frame = GetMDIFrame();
    // The frame was looked up first because afterwards there is no window to start from. Nothing
    // below reads a member of this object, only the local frame.
    MDIDestroy();
    if (frame != nullptr && frame->m_hWnd != nullptr) {
        // The title is brought up to date at once; the flags also ask for title and menu at the
        // next idle time.
        frame->m_nIdleFlags |= FwIdleTitle | FwIdleMenu;
        frame->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg)
{
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    BOOL maximized = FALSE;
    CMDIChildWnd* active = frame != nullptr ? frame->MDIGetActive(&maximized) : nullptr;
    // -1 means no particular state: a visible child keeps its own, and a hidden one copies a
    // maximized sibling. If another child is active and maximized, this one opens maximized as
    // well; otherwise it opens normal.
    if (cmdShow == -1 && !IsWindowVisible())
        cmdShow = active != nullptr && active != this && maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    if (cmdShow != -1)
        ShowWindow(cmdShow);
    MDIActivate();
    BringWindowToTop();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // The frame's title is refreshed before the style test, so it follows even when this child
    // does not show its document's name.
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(addToTitle);
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* doc = GetActiveDocument();
    if (!addToTitle || doc == nullptr)
        return;
    CString text = doc->GetTitle();
    // A number above 0 marks one of several windows on a document: "Report" with number 2 becomes
    // "Report:2". For a long title the text gives way, not the number: with ":2" it is cut to 513
    // characters, and 513 + 2 = 515 leaves room for the terminator.
    if (m_nWindow > 0) {
        CString suffix;
        suffix.Format(L":%d", m_nWindow);
        // A title and its number fit the 516 characters a title may have.
        if (text.GetLength() + suffix.GetLength() > 515)
            text = text.Left(515 - suffix.GetLength());
        text += suffix;
    } else if (text.GetLength() > 515) {
        text = text.Left(515);
    }
    CString current;
    GetWindowText(current);
    // Setting an unchanged title would repaint the caption for nothing.
    if (current != text)
        SetWindowText(text);
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd* /*activateWnd*/, HMENU alternative)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame == nullptr || frame->m_hWndMDIClient == nullptr)
        return;
    // Activating shows the alternative or the child's shared menu, deactivating the frame's
    // default. With no menu to show, the present one stays.
    HMENU menu = activate ? (alternative != nullptr ? alternative : m_hMenuShared) : frame->m_hMenuDefault;
    if (menu == nullptr)
        return;
    // The window menu stays the last popup of the menu shown.
    const int count = ::GetMenuItemCount(menu);
    // If the last item is a plain command or the menu is empty this is null, and the client then
    // keeps its former window popup.
    HMENU windowPopup = count > 0 ? ::GetSubMenu(menu, count - 1) : nullptr;
    ::SendMessageW(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                   reinterpret_cast<LPARAM>(windowPopup));
    ::DrawMenuBar(frame->m_hWnd);
}

// Handles three cases: this child becomes active and brings its menu and view; another child takes
// over, and its own message sets the menu; or no child is left, and the frame's default menu
// returns.
void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd*)
{
    Default();
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame == nullptr)
        return;
    // The menu and title follow the active child at once, so that the last
    // child's end leaves the frame's own.
    if (activate && activated == this) {
        OnUpdateFrameMenu(TRUE, this, nullptr);
        // The view is told directly, as both the new and the old active view, because the active
        // view within this child has not changed.
        if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    } else if (activated == nullptr) {
        OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    }
    frame->m_nIdleFlags |= FwIdleTitle;
    frame->OnUpdateFrameTitle(TRUE);
}

int CMDIChildWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    // Goes straight to the default procedure, DefMDIChildProcW, in place of the CFrameWnd
    // handling.
    return static_cast<int>(Default());
}

BOOL CMDIChildWnd::OnNcActivate(BOOL)
{
    return static_cast<BOOL>(Default());
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy)
{
    CFrameWnd::OnSize(type, cx, cy);
}

void CMDIChildWnd::OnWindowPosChanging(WINDOWPOS*)
{
    // DefMDIChildProcW has to see this message, so it is passed on unchanged.
    Default();
}
