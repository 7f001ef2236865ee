// CFrameWnd: the layout host of its bars.
#include "framework/bars.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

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
    // rectDefault leaves the position and size to the system.
    const bool systemPlaced = rect.left == CW_USEDEFAULT;
    const BOOL created =
        CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                 systemPlaced ? CW_USEDEFAULT : rect.right - rect.left,
                 systemPlaced ? CW_USEDEFAULT : rect.bottom - rect.top, FwHwndOf(parent), menu, context);
    if (!created && menu != nullptr)
        ::DestroyMenu(menu);
    return created;
}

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
    delete this;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    return CWnd::PreTranslateMessage(msg);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (m_bInRecalcLayout || m_hWnd == nullptr)
        return;
    m_bInRecalcLayout = TRUE;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    Default();
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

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
        if (newline >= 0)
            text = text.Left(newline);
    }
    bar->SetPaneText(0, text);
    return 0;
}
