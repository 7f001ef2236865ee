/*
 * Shows a popup tip for registered tools, driven by the mouse and key messages that the host
 * passes to RelayEvent. A move over a tool arms it, the initial timer shows the tip, and the check
 * timer then polls until the tip has to go. m_pCurrentTool and m_bHidden carry the state between
 * these steps, and clearing the tool is how a pending tip is cancelled. Text is fetched afresh for
 * measuring and for painting, and a carriage return in it splits it into a short and an extended
 * part that a click switches. Create comes before AddTool, because tool rectangles are stored in
 * the parent's client coordinates.
 */
#include "oxctl/toolbar/base/OXToolTipCtrl.h"

#include <algorithm>

namespace {

const UINT_PTR kInitialTimer = 1;
const UINT_PTR kCheckTimer = 2;
// RGB() leaves the high byte zero, so this marker cannot equal a colour made with it. It is
// resolved while painting, so the tip follows changes to the system colours.
const COLORREF kSystemColour = 0xFF000000;

COLORREF ResolveColour(COLORREF colour, int systemIndex)
{
    return colour == kSystemColour ? ::GetSysColor(systemIndex) : colour;
}

}  // namespace

IMPLEMENT_DYNAMIC(COXToolTipInfo, CObject)
IMPLEMENT_DYNAMIC(COXToolTipCtrl, CWnd)

BEGIN_MESSAGE_MAP(COXToolTipCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
    ON_WM_SETTINGCHANGE()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_SETFONT, &COXToolTipCtrl::OnSetFont)
    ON_MESSAGE(WM_GETFONT, &COXToolTipCtrl::OnGetFont)
END_MESSAGE_MAP()

COXToolTipCtrl::COXToolTipCtrl() = default;

// The control owns its tool entries and frees them here. The window is destroyed in this
// destructor, while the class's own message handlers are still in force.
COXToolTipCtrl::~COXToolTipCtrl()
{
    m_font.DeleteObject();
    m_pCurrentTool = nullptr;
    for (INT_PTR i = 0; i < m_arrTools.GetSize(); ++i)
        delete m_arrTools[i];
    m_arrTools.RemoveAll();
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL COXToolTipCtrl::Create(CWnd* parent)
{
    m_pParent = parent;
    // CS_SAVEBITS lets the system restore what the tip covered, which spares the windows below a
    // repaint.
    LPCWSTR className = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC, ::LoadCursorW(nullptr, IDC_ARROW));
    // The 10x10 size is provisional, and the window starts hidden. ShowTip sets position and size
    // each time.
    if (!CreateEx(WS_EX_TOPMOST, className, L"", WS_POPUP, 0, 0, 10, 10, FwHwndOf(parent), nullptr))
        return FALSE;
    SetTipFont(GetSystemTipFont(), FALSE);
    return TRUE;
}

BOOL COXToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT id)
{
    if (wnd == nullptr)
        return FALSE;
    COXToolTipInfo* info = new COXToolTipInfo;
    info->hWnd = wnd->GetSafeHwnd();
    info->nIDTool = id;
    // The pointer itself is compared, not the characters. The marker -1 makes GetToolText ask the
    // parent for the text whenever it is needed.
    if (text == LPSTR_TEXTCALLBACKW) {
        info->nCallback = -1;
    } else {
        info->strText = text;
        info->nCallback = 0;
    }
    // The defaults are copied into the entry, so changing them later does not affect tools already
    // added.
    info->nWidth = m_nDefaultWidth;
    info->clrTextColor = m_clrDefaultText;
    info->clrBackColor = m_clrDefaultBack;
    info->dwUser = 0;

    CRect bounds;
    // A given rectangle is in the client coordinates of wnd; without one, the whole window counts.
    // The result is a snapshot of where the window stands now.
    if (rect != nullptr) {
        bounds = *rect;
        ::MapWindowPoints(info->hWnd, FwHwndOf(m_pParent), reinterpret_cast<LPPOINT>(&bounds), 2);
    } else {
        ::GetWindowRect(info->hWnd, &bounds);
        if (m_pParent != nullptr)
            m_pParent->ScreenToClient(&bounds);
    }
    info->rectBounds = bounds;
    m_arrTools.Add(info);
    return TRUE;
}

void COXToolTipCtrl::RemoveTool(CWnd* wnd, UINT id)
{
    const HWND hWnd = FwHwndOf(wnd);
    // Walking backwards keeps the remaining indexes valid after RemoveAt. The loop goes on after a
    // match because AddTool accepts duplicates.
    for (INT_PTR i = m_arrTools.GetSize() - 1; i >= 0; --i) {
        COXToolTipInfo* info = static_cast<COXToolTipInfo*>(m_arrTools[i]);
        if (info->hWnd != hWnd || info->nIDTool != id)
            continue;
        // Hide clears m_pCurrentTool, which would otherwise point to the entry deleted next.
        if (info == m_pCurrentTool)
            Hide();
        delete info;
        m_arrTools.RemoveAt(i);
    }
}

COXToolTipInfo* COXToolTipCtrl::FindTool(HWND wnd, UINT id) const
{
    // With duplicates, the entry added first is returned.
    for (INT_PTR i = 0; i < m_arrTools.GetSize(); ++i) {
        COXToolTipInfo* info = static_cast<COXToolTipInfo*>(m_arrTools[i]);
        if (info->hWnd == wnd && info->nIDTool == id)
            return info;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Hit testing

BOOL COXToolTipCtrl::HitTest(HWND window, POINT point, ToolHitInfo* hit) const
{
    // A tool of a descendant moves the search down to that window; the depth
    // of the window tree bounds the restarts.
    for (int restarts = 0; restarts < 64; ++restarts) {
        bool descended = false;
        for (INT_PTR i = 0; i < m_arrTools.GetSize(); ++i) {
            const COXToolTipInfo* info = static_cast<const COXToolTipInfo*>(m_arrTools[i]);
            // The point must be in the parent's client coordinates, like the stored rectangles.
            if (!info->rectBounds.PtInRect(point))
                continue;
            if (info->hWnd == window) {
                if (hit != nullptr) {
                    hit->cbSize = sizeof(ToolHitInfo);
                    hit->uFlags = info->nFlags;
                    hit->hwnd = info->hWnd;
                    hit->uId = info->nIDTool;
                    hit->rect = info->rectBounds;
                    hit->hinst = FwGetResourceHandle();
                    // For plain text this points into the tool's own string, so it is valid only
                    // while the tool exists and its text is unchanged.
                    hit->lpszText = info->nCallback == -1 ? LPSTR_TEXTCALLBACKW : static_cast<LPCWSTR>(info->strText);
                    hit->dwUser = info->dwUser;
                    hit->nWidth = info->nWidth;
                    hit->clrText = info->clrTextColor;
                    hit->clrBack = info->clrBackColor;
                }
                return TRUE;
            }
            // The search starts over with the child window. Order matters: if a tool of the window
            // itself comes earlier in the array and contains the point, it is returned before the
            // child's tool is reached.
            if (window != nullptr && ::IsChild(window, info->hWnd)) {
                window = info->hWnd;
                descended = true;
                break;
            }
        }
        if (!descended)
            return FALSE;
    }
    return FALSE;
}

HWND COXToolTipCtrl::GetToolWindowFromPoint(POINT point) const
{
    if (m_pParent == nullptr)
        return nullptr;
    const HWND parent = m_pParent->GetSafeHwnd();
    POINT screen = point;
    ::ClientToScreen(parent, &screen);
    HWND found = ::WindowFromPoint(screen);
    // WindowFromPoint passes over disabled windows, so a disabled child yields the parent. The
    // second lookup, with CWP_ALL, finds such a child, and returns the parent if there is none.
    if (found == parent) {
        found = ::ChildWindowFromPointEx(parent, point, CWP_ALL);
        if (found == nullptr)
            return nullptr;
    }
    // Windows outside the parent's tree are rejected. That includes the tip, which is a popup and
    // not a child.
    if (found == parent || (found != nullptr && ::IsChild(parent, found)))
        return found;
    return nullptr;
}

COXToolTipInfo* COXToolTipCtrl::ToolFromPoint(POINT point) const
{
    const HWND window = GetToolWindowFromPoint(point);
    if (window == nullptr)
        return nullptr;
    ToolHitInfo hit{};
    if (!HitTest(window, point, &hit))
        return nullptr;
    return FindTool(hit.hwnd, hit.uId);
}

CPoint COXToolTipCtrl::GetCursorScreenPos() const
{
    CPoint cursor;
    ::GetCursorPos(&cursor);
    return cursor;
}

CPoint COXToolTipCtrl::CursorInParent() const
{
    CPoint cursor = GetCursorScreenPos();
    if (m_pParent != nullptr)
        m_pParent->ScreenToClient(&cursor);
    return cursor;
}

BOOL COXToolTipCtrl::IsCursorInTool(COXToolTipInfo* tool) const
{
    if (tool == nullptr)
        return FALSE;
    ToolHitInfo hit{};
    // The test starts from the tool's own window, not from the one under the cursor. It can still
    // descend to a child's tool, so window and id are compared afterwards.
    if (!HitTest(tool->hWnd, CursorInParent(), &hit))
        return FALSE;
    return hit.hwnd == tool->hWnd && hit.uId == tool->nIDTool;
}

BOOL COXToolTipCtrl::IsCursorInTip() const
{
    if (m_bHidden || m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return FALSE;
    if ((GetStyle() & WS_VISIBLE) == 0)
        return FALSE;
    const CPoint cursor = GetCursorScreenPos();
    CRect window;
    GetWindowRect(&window);
    return window.PtInRect(cursor);
}

// ---------------------------------------------------------------------------
// Arming, showing and hiding

void COXToolTipCtrl::ArmTool(COXToolTipInfo* tool)
{
    KillTimer(kInitialTimer);
    KillTimer(kCheckTimer);
    // Hide must come first: it sets m_bHidden and clears m_pCurrentTool, and the next two lines
    // reverse both.
    Hide();
    // Not hidden here means armed or shown. The window stays invisible until the initial timer
    // fires, and OnTimer takes a set flag as a cancellation.
    m_bHidden = FALSE;
    m_pCurrentTool = tool;
    SetTimer(kInitialTimer, m_nInitialDelay);
}

void COXToolTipCtrl::Hide()
{
    // The timers are left running; the next tick finds no current tool and stops itself.
    ShowWindow(SW_HIDE);
    m_bHidden = TRUE;
    m_pCurrentTool = nullptr;
}

void COXToolTipCtrl::RelayEvent(MSG* msg)
{
    if (msg == nullptr || m_hWnd == nullptr)
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        if (m_pParent == nullptr)
            return;
        CPoint point = msg->pt;
        m_pParent->ScreenToClient(&point);
        COXToolTipInfo* tool = ToolFromPoint(point);
        if (tool != nullptr) {
            // Moves within the current tool do nothing, so they do not restart the delay. After
            // Hide there is no current tool, and the next move over a tool arms it again. Another
            // tool takes over only if the cursor is not on the tip.
            if (m_pCurrentTool == nullptr)
                ArmTool(tool);
            else if (tool != m_pCurrentTool && !IsCursorInTip())
                ArmTool(tool);
        } else if (!(m_bTwoPart && !m_bHidden)) {
            // The next timer tick hides the tip; a two-part tip waits for the
            // cursor to travel onto it.
            m_pCurrentTool = nullptr;
        }
        break;
    }
    case WM_LBUTTONDOWN:
        // A click on the tip must not hide it, because OnLButtonDown uses that click to switch
        // between the two parts.
        if (!IsCursorInTip())
            Hide();
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK: Hide(); break;
    default:
        if (msg->message >= WM_KEYDOWN && msg->message <= WM_UNICHAR)
            Hide();
        break;
    }
}

void COXToolTipCtrl::ShowTip(POINT* point, BOOL extended)
{
    if (!m_bActive || m_pCurrentTool == nullptr)
        return;
    // Set before GetToolText, which chooses the part of the text by this flag.
    m_bExtended = extended;
    const CString text = GetToolText(m_pCurrentTool);
    if (text.IsEmpty())
        return;
    CRect textRect = CalculateTextRect(text, m_pCurrentTool->nWidth);
    const CRect tip = CalculateTipRect(point, m_pCurrentTool, &textRect);
    // Hiding first and discarding the old pixels with SWP_NOCOPYBITS makes the window repaint
    // fully at its new size. SWP_NOACTIVATE leaves the active window as it is.
    ShowWindow(SW_HIDE);
    SetWindowPos(nullptr, tip.left, tip.top, tip.Width(), tip.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
}

CString COXToolTipCtrl::GetFieldFromString(const CString& text, int index, wchar_t separator)
{
    // Fields count from zero. In "Copy\rCopies the text", index 0 gives "Copy", index 1 gives
    // "Copies the text", and index 2 gives an empty string.
    int start = 0;
    for (int field = 0; field < index; ++field) {
        const int next = text.Find(separator, start);
        if (next < 0)
            return CString();
        start = next + 1;
    }
    const int end = text.Find(separator, start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

CString COXToolTipCtrl::GetToolText(COXToolTipInfo* tool)
{
    if (tool == nullptr)
        return CString();
    CString text;
    if (tool->nCallback == -1) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = m_hWnd;
        info.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(tool->hWnd));
        info.hdr.code = TTN_GETDISPINFOW;
        // The reply fields start empty so that the answer can be told apart: a module handle means
        // lpszText holds a string resource id, a bare pointer is the text itself, and otherwise
        // szText is read.
        info.lpszText = nullptr;
        info.szText[0] = L'\0';
        info.hinst = nullptr;
        info.uFlags = 0;
        ::SendMessageW(FwHwndOf(m_pParent), WM_NOTIFY, tool->nIDTool, reinterpret_cast<LPARAM>(&info));
        if (info.hinst != nullptr) {
            wchar_t buffer[512] = L"";
            if (::LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)), buffer, 512) >
                0)
                text = buffer;
        } else if (info.lpszText != nullptr) {
            text = info.lpszText;
        } else {
            // szText has 80 characters, and the last is forced to zero in case the handler filled
            // them all.
            info.szText[79] = L'\0';
            text = info.szText;
        }
    } else {
        text = tool->strText;
    }
    // OnPaint and OnLButtonDown rely on this flag, so it is refreshed with each fetched text. The
    // two added spaces reserve room for the arrow, behind the short part and in front of the
    // extended one.
    m_bTwoPart = text.Find(L'\r') >= 0;
    if (m_bTwoPart)
        text = m_bExtended ? CString(L"  ") + GetFieldFromString(text, 1, L'\r')
                           : GetFieldFromString(text, 0, L'\r') + L"  ";
    return text;
}

CRect COXToolTipCtrl::CalculateTextRect(CString text, int width)
{
    const HDC dc = ::GetDC(nullptr);
    HGDIOBJ oldFont = nullptr;
    if (m_font.GetSafeHandle() != nullptr)
        oldFont = ::SelectObject(dc, m_font.GetSafeHandle());
    // A width of zero means as wide as the longest line. Each line is measured with two extra
    // spaces, so measured widths of 80 and 120 give 120.
    if (width == 0) {
        int start = 0;
        while (start <= text.GetLength()) {
            int end = text.Find(L'\n', start);
            if (end < 0)
                end = text.GetLength();
            const CString line = text.Mid(start, end - start) + L"  ";
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, static_cast<LPCWSTR>(line), line.GetLength(), &extent);
            width = std::max(width, static_cast<int>(extent.cx));
            start = end + 1;
        }
    }
    // DT_CALCRECT draws nothing and writes the needed size into rect.
    CRect rect(0, 0, std::max(width, 0), 0);
    ::DrawTextW(dc, static_cast<LPCWSTR>(text), text.GetLength(), &rect, m_uTextFormat | DT_CALCRECT);
    // OnPaint takes the same margins off again, so the text gets the area measured here.
    rect.right += m_rectMargin.left + m_rectMargin.right;
    rect.bottom += m_rectMargin.top + m_rectMargin.bottom;
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
    ::ReleaseDC(nullptr, dc);
    return rect;
}

CRect COXToolTipCtrl::CalculateTipRect(POINT* point, COXToolTipInfo* tool, CRect* textRect)
{
    CRect tip = *textRect;
    tip.OffsetRect(point->x - tip.left, point->y - tip.top);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromRect(&tip, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const CRect screen(monitor.rcMonitor);
        // With a right screen edge of 1920, a tip from 1850 to 2000 moves left by 80. The left
        // edge is checked afterwards, so a tip wider than the monitor keeps its beginning visible.
        if (tip.right > screen.right)
            tip.OffsetRect(screen.right - tip.right, 0);
        if (tip.left < screen.left)
            tip.OffsetRect(screen.left - tip.left, 0);
        if (tip.bottom > screen.bottom && tool != nullptr) {
            CRect toolWindow;
            ::GetWindowRect(tool->hWnd, &toolWindow);
            // The tip goes above the tool's window: with the window's top at 1000 and the tip's
            // bottom at 1090 it moves up by 90.
            tip.OffsetRect(0, toolWindow.top - tip.bottom);
        }
    }
    return tip;
}

// ---------------------------------------------------------------------------
// Font

LOGFONTW* COXToolTipCtrl::GetSystemTipFont()
{
    // The result points to this static, so each successful call overwrites what earlier callers
    // received.
    static LOGFONTW statusFont;
    NONCLIENTMETRICSW metrics{};
    // The size without iPaddedBorderWidth, which every system version accepts.
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        return nullptr;
    statusFont = metrics.lfStatusFont;
    return &statusFont;
}

BOOL COXToolTipCtrl::SetTipFont(const LOGFONTW* logFont, BOOL redraw)
{
    if (logFont == nullptr)
        return FALSE;
    // The copy is taken first because logFont may point to the static that the next line refills.
    m_logFont = *logFont;
    const LOGFONTW* system = GetSystemTipFont();
    // The flag records whether the font matches the system's, so that OnSettingChange replaces it
    // only in that case.
    m_bSysFont = system != nullptr && system->lfHeight == logFont->lfHeight && system->lfWeight == logFont->lfWeight &&
                 system->lfItalic == logFont->lfItalic && system->lfCharSet == logFont->lfCharSet &&
                 ::lstrcmpW(system->lfFaceName, logFont->lfFaceName) == 0;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
    if (redraw && m_hWnd != nullptr)
        Invalidate(TRUE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Messages

void COXToolTipCtrl::OnPaint()
{
    // The paint DC is created before the early returns. It validates the window, and without it
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_pCurrentTool == nullptr)
        return;
    const CString text = GetToolText(m_pCurrentTool);
    if (text.IsEmpty())
        return;

    CRect client;
    GetClientRect(&client);
    CBrush background(ResolveColour(m_pCurrentTool->clrBackColor, COLOR_INFOBK));
    dc.FillRect(&client, &background);
    const COLORREF oldText = dc.SetTextColor(ResolveColour(m_pCurrentTool->clrTextColor, COLOR_INFOTEXT));
    HGDIOBJ oldFont = nullptr;
    if (m_font.GetSafeHandle() != nullptr)
        oldFont = dc.SelectObject(m_font.GetSafeHandle());
    // The null brush makes Rectangle draw only the border and leave the filled background alone.
    HGDIOBJ oldBrush = dc.SelectObject(::GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = dc.SelectObject(::GetStockObject(BLACK_PEN));
    dc.Rectangle(&client);

    const int oldMode = dc.SetBkMode(TRANSPARENT);
    CRect textRect = client;
    textRect.DeflateRect(m_rectMargin.left, m_rectMargin.top, m_rectMargin.right, m_rectMargin.bottom);
    dc.DrawText(text, &textRect, m_uTextFormat);

    // The arrow fills the gap left by the two spaces. With cx 8 and half 3, the short part with
    // its right edge at 100 gets a base at 95 and a tip at 100, pointing right. The extended part
    // with its left edge at 4 gets a base at 9 and a tip at 4, pointing left.
    if (m_bTwoPart) {
        TEXTMETRICW metrics{};
        dc.GetTextMetrics(&metrics);
        const int inset = std::max(static_cast<int>(metrics.tmInternalLeading + metrics.tmExternalLeading),
                                   static_cast<int>(metrics.tmDescent));
        const int half = metrics.tmAveCharWidth / 2;
        const CSize spaces = dc.GetTextExtent(L"  ", 2);
        const int cx = spaces.cx;
        int cy = spaces.cy;
        // An even height puts the tip exactly halfway between the base corners: 17 becomes 16, and
        // the tip lies at 8.
        if (cy % 2 != 0)
            --cy;
        int base;
        int tip;
        if (m_bExtended) {
            base = textRect.left + cx - half;
            tip = textRect.left;
        } else {
            base = textRect.right - cx + half;
            tip = textRect.right;
        }
        const POINT arrow[4] = {{base, textRect.top + inset},
                                {tip, textRect.top + cy / 2},
                                {base, textRect.top + cy - inset},
                                {base, textRect.top + inset}};
        dc.SelectObject(::GetStockObject(BLACK_BRUSH));
        dc.Polygon(arrow, 4);
    }

    dc.SetBkMode(oldMode);
    // The original pen and brush go back before the DC is released, whichever stock objects were
    // selected last.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    dc.SetTextColor(oldText);
}

void COXToolTipCtrl::OnTimer(UINT_PTR id)
{
    if (id != kInitialTimer && id != kCheckTimer)
        return;
    // The tip was cancelled after the timer was set, so this tick only cleans up.
    if (m_pCurrentTool == nullptr || m_bHidden) {
        KillTimer(id);
        Hide();
        return;
    }
    if (id == kInitialTimer) {
        KillTimer(kInitialTimer);
        // The cursor may have left during the delay. Clearing the tool then lets the next move arm
        // one afresh.
        if (IsCursorInTool(m_pCurrentTool)) {
            CPoint cursor = GetCursorScreenPos();
            cursor.Offset(m_ptOffset);
            ShowTip(&cursor, FALSE);
            m_nElapsedTime = 0;
            SetTimer(kCheckTimer, m_nCheckInterval);
        } else {
            m_pCurrentTool = nullptr;
        }
        return;
    }
    // Time is counted in timer intervals, not read from a clock. With an interval of 250 and a
    // display time of 5000, the twentieth tick reaches the limit and hides the tip.
    m_nElapsedTime += m_nCheckInterval;
    COXToolTipInfo* under = ToolFromPoint(CursorInParent());
    bool keep = false;
    // Over its own tool the tip lasts until the display time is up; with the cursor on the tip
    // itself there is no limit. Another tool under the cursor ends it.
    if (under == nullptr || under == m_pCurrentTool)
        keep = (IsCursorInTool(m_pCurrentTool) && m_nElapsedTime < m_nDisplayTime) || IsCursorInTip();
    if (!keep) {
        KillTimer(kCheckTimer);
        Hide();
    }
}

void COXToolTipCtrl::OnLButtonDown(UINT, CPoint)
{
    if (m_pCurrentTool == nullptr || m_bHidden)
        return;
    if (m_bTwoPart) {
        CRect window;
        GetWindowRect(&window);
        // Reusing the current corner makes the tip switch parts in place, unless CalculateTipRect
        // has to move it to fit the monitor.
        CPoint corner = window.TopLeft();
        ShowTip(&corner, !m_bExtended);
    }
    // Gives the focus back to the window that OnSetFocus recorded, provided it still exists.
    if (m_hPrevFocus != nullptr && ::IsWindow(m_hPrevFocus))
        ::SetFocus(m_hPrevFocus);
}

void COXToolTipCtrl::OnLButtonUp(UINT, CPoint)
{
    Default();
}

void COXToolTipCtrl::OnSetFocus(CWnd* oldWnd)
{
    Default();
    m_hPrevFocus = FwHwndOf(oldWnd);
}

void COXToolTipCtrl::OnDestroy()
{
    KillTimer(kInitialTimer);
    KillTimer(kCheckTimer);
    Default();
}

void COXToolTipCtrl::OnSettingChange(UINT, LPCWSTR)
{
    Default();
    // A font chosen by the caller is kept; only a tip using the system font follows the new
    // settings.
    if (m_bSysFont)
        SetTipFont(GetSystemTipFont(), TRUE);
}

int COXToolTipCtrl::OnMouseActivate(CWnd*, UINT, UINT)
{
    // The tip is not activated, but the click is still delivered, which OnLButtonDown needs.
    return MA_NOACTIVATE;
}

LRESULT COXToolTipCtrl::OnSetFont(WPARAM wParam, LPARAM)
{
    Default();
    LOGFONTW logFont{};
    // Only the font's description is taken, and the tip creates its own font from it, so the
    // caller's handle is not kept. A null handle or one that yields no full LOGFONT selects the
    // system font.
    if (wParam != 0 && ::GetObjectW(reinterpret_cast<HGDIOBJ>(wParam), sizeof(logFont), &logFont) == sizeof(logFont))
        SetTipFont(&logFont, TRUE);
    else
        SetTipFont(GetSystemTipFont(), TRUE);
    return 0;
}

LRESULT COXToolTipCtrl::OnGetFont(WPARAM, LPARAM)
{
    // This is the tip's own font, which the next SetTipFont deletes.
    return reinterpret_cast<LRESULT>(m_font.GetSafeHandle());
}
