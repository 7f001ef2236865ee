// The tooltip's tools, the relay of the owner's messages, and the timers
// that show, fade and hide the tip.
#include "widgets/tooltip/PPToolTip.h"

#include <algorithm>

#include "framework/scrollview.h"

namespace {

// Finds the tool under the mouse from the messages relayed by the owner and takes its tip through
// the states hidden, appearing, shown and disappearing. RelayEvent leads to OnRelayedMouseMove,
// which asks ScheduleTip for a tip; timers then drive ShowStep, HideStep and the fades. The "next"
// fields hold the tip asked for and the "shown" fields the one last painted, and OnPaint copies
// the former to the latter. Create has to come first, because timers are not started and mouse
// messages are not handled without a window.
const wchar_t kTipClass[] = L"XSuperTooltip";

// The range runs over down, up and double click of the left, right and middle buttons. Moves lie
// just below it and the wheel just above, so neither counts.
bool IsButtonMessage(UINT message)
{
    return message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK;
}

bool IsButtonDownMessage(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
}

}  // namespace

UINT ToolTipHelpMessage()
{
    // Windows gives the same number for the same string throughout the session, so an owner can
    // register the string itself. The static keeps it to one registration per process.
    static const UINT message = RegisterWindowMessageW(L"WM_PPTOOLTIP_VIRTUAL_KEY_CODE");
    return message;
}

BEGIN_MESSAGE_MAP(CPPToolTip, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_WM_ACTIVATEAPP()
    ON_MESSAGE(WM_TOOLTIP_REPAINT, &CPPToolTip::OnRepaintRequest)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Life

CPPToolTip::CPPToolTip()
{
    m_defaultColors[0] = m_defaultColors[1] = m_defaultColors[2] = GetSysColor(COLOR_INFOBK);
    m_borderBrush = CreateSolidBrush(GetSysColor(COLOR_INFOTEXT));
    SetDefaultSizes(TRUE);
    SetRectEmpty(&m_extraRect);
}

CPPToolTip::~CPPToolTip()
{
    // The window goes first, while the members that its messages and HideTip use still exist. The
    // brush is deleted last, when nothing can paint any more.
    DestroyWindow();
    ReleasePlacement();
    RemoveAllTools();
    if (m_borderBrush)
        DeleteObject(m_borderBrush);
}

BOOL CPPToolTip::RegisterTipClass()
{
    const HINSTANCE instance = FwGetResourceHandle();
    WNDCLASSW wc = {};
    // The class is registered once and shared by all tips of the module, so a second Create finds
    // it here.
    if (GetClassInfoW(instance, kTipClass, &wc))
        return TRUE;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kTipClass;
    // If the class appeared between the check and this call, registering fails but the class can
    // be used, so that counts as success.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

BOOL CPPToolTip::Create(CWnd* parent, BOOL balloon)
{
    // A class that cannot be registered makes Create fail; nothing is thrown.
    if (!RegisterTipClass())
        return FALSE;
    m_owner = FwHwndOf(parent);
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kTipClass, nullptr, WS_POPUP, 0, 0, 0, 0, m_owner, nullptr))
        return FALSE;
    SetDefaultSizes(balloon);
    m_drawer.SetRepaintCallback(m_hWnd, WM_TOOLTIP_REPAINT, 0);
    // The animation timer runs as long as the window lives, also while the tip is hidden; OnTimer
    // ignores its ticks then. A period set by SetDelayTime before Create is replaced by these 100
    // milliseconds.
    StopTimer(TIMER_ANIMATION);
    StartTimer(TIMER_ANIMATION, 100);
    return TRUE;
}

BOOL CPPToolTip::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // HideTip needs the handle to release the capture and stop the timers, so it comes before the
    // window is destroyed. Without a window the function returns FALSE, and the destructor may
    // call it again after an explicit call.
    HideTip();
    StopTimer(TIMER_ANIMATION);
    return CWnd::DestroyWindow();
}

// ---------------------------------------------------------------------------
// Seams

void CPPToolTip::StartTimer(UINT_PTR id, UINT milliseconds)
{
    // Setting a timer whose id is already running starts its period anew. ArmAutoHide and the
    // delay in ScheduleTip rely on this.
    if (m_hWnd)
        ::SetTimer(m_hWnd, id, milliseconds, nullptr);
}

void CPPToolTip::StopTimer(UINT_PTR id)
{
    if (m_hWnd)
        ::KillTimer(m_hWnd, id);
}

POINT CPPToolTip::CursorPosition() const
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

BOOL CPPToolTip::CursorOverTip() const
{
    return IsTipVisible() && ::WindowFromPoint(CursorPosition()) == m_hWnd;
}

BOOL CPPToolTip::IsTipVisible() const
{
    return m_hWnd && ::IsWindowVisible(m_hWnd);
}

void CPPToolTip::HideTipWindow()
{
    if (m_hWnd)
        ::ShowWindow(m_hWnd, SW_HIDE);
}

RECT CPPToolTip::VirtualScreen() const
{
    RECT r;
    // Covers all monitors. The left and top can be negative when a monitor lies to the left of or
    // above the primary one.
    r.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    r.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    r.right = r.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    r.bottom = r.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return r;
}

// ---------------------------------------------------------------------------
// Tools

void CPPToolTip::AddTool(CWnd* window, const ToolTipInfo& tool)
{
    // Tools are kept by window, and within a window the rectangle identifies them: adding one with
    // an equal rectangle replaces it, while another rectangle adds a further tool. The first call
    // for a window creates its list.
    std::vector<ToolTipInfo>& tools = m_tools[FwHwndOf(window)];
    for (ToolTipInfo& existing : tools) {
        if (EqualRect(&existing.m_rect, &tool.m_rect)) {
            existing = tool;
            return;
        }
    }
    tools.push_back(tool);
}

void CPPToolTip::AddToolbar(HWND toolbar)
{
    if (toolbar && std::find(m_toolbars.begin(), m_toolbars.end(), toolbar) == m_toolbars.end())
        m_toolbars.push_back(toolbar);
}

void CPPToolTip::RemoveAllTools()
{
    m_tools.clear();
    m_toolbars.clear();
}

int CPPToolTip::ToolCount() const
{
    int n = 0;
    for (const auto& entry : m_tools)
        n += static_cast<int>(entry.second.size());
    return n;
}

// Expects the point in the client coordinates of window and writes tool only on success. Where
// rectangles overlap, the tool added first wins.
BOOL CPPToolTip::FindToolAt(HWND window, POINT point, ToolTipInfo& tool) const
{
    const auto found = m_tools.find(window);
    if (found == m_tools.end())
        return FALSE;
    const std::vector<ToolTipInfo>& tools = found->second;
    // A single tool with an empty rectangle stands for the whole window. Beside other tools an
    // empty rectangle matches no point.
    if (tools.size() == 1 && IsRectEmpty(&tools[0].m_rect)) {
        tool = tools[0];
        return TRUE;
    }
    // Rectangles of a scrolling view lie in its contents.
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (object && object->IsKindOf(RUNTIME_CLASS(CScrollView))) {
        // With the view scrolled down by 300, a point 20 pixels below its top is looked up at 320.
        const CPoint scrolled = static_cast<CScrollView*>(object)->GetDeviceScrollPosition();
        point.x += scrolled.x;
        point.y += scrolled.y;
    }
    for (const ToolTipInfo& candidate : tools) {
        if (PtInRect(&candidate.m_rect, point)) {
            tool = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

// Finds the control under a point given in the owner's client coordinates. With requireTool it
// must also have a tool there; without it the control alone is enough, which DescribeWindowHtml
// uses.
HWND CPPToolTip::ToolWindowFromPoint(POINT clientPoint, ToolTipInfo& tool, BOOL requireTool) const
{
    if (!m_owner)
        return nullptr;
    POINT screen = clientPoint;
    ::ClientToScreen(m_owner, &screen);
    // WindowFromPoint passes over disabled controls and reports the window behind them, whereas
    // ChildWindowFromPoint reports disabled and hidden children too.
    const HWND below = m_childWindowMode ? ::ChildWindowFromPoint(m_owner, clientPoint) : ::WindowFromPoint(screen);
    if (!below)
        return nullptr;
    // For a popup GetParent gives its owner. A window with neither parent nor owner ends the
    // search.
    const HWND parent = ::GetParent(below);
    if (!parent)
        return nullptr;
    HWND candidate = nullptr;
    POINT point = screen;
    // Room for the eight letters of "combobox" and the terminator. The style bits alone prove
    // nothing, since other window classes use them differently, so the class name is compared as
    // well.
    wchar_t className[9] = {};
    if ((::GetWindowLongW(parent, GWL_STYLE) & 0x0F) == CBS_DROPDOWN && ::GetClassNameW(parent, className, 9) &&
        lstrcmpiW(className, L"combobox") == 0) {
        // The edit of a drop-down combo box: the combo box is the tool.
        candidate = parent;
    } else {
        ::ScreenToClient(below, &point);
        // Looks one level deeper, which also finds a disabled child that WindowFromPoint skipped.
        // If no child lies there the result is the window itself, and the point needs no mapping.
        candidate = ::ChildWindowFromPoint(below, point);
        if (!candidate)
            return nullptr;
        if (candidate != below)
            ::MapWindowPoints(below, candidate, &point, 1);
        if (!m_childWindowMode && requireTool && !::IsWindowEnabled(candidate))
            return nullptr;
    }
    if (FindToolAt(candidate, point, tool) || !requireTool)
        return candidate;
    return nullptr;
}

// Toolbar buttons are not windows, so the toolbar is asked for the rectangle of each button in
// turn. The messages carry pointers to local variables, so the toolbar has to belong to this
// process.
HWND CPPToolTip::ToolbarButtonAt(POINT screenPoint, ToolTipInfo& tool) const
{
    if (m_toolbars.empty())
        return nullptr;
    const HWND toolbar = ::WindowFromPoint(screenPoint);
    if (!toolbar || std::find(m_toolbars.begin(), m_toolbars.end(), toolbar) == m_toolbars.end())
        return nullptr;
    POINT point = screenPoint;
    ::ScreenToClient(toolbar, &point);
    const int count = static_cast<int>(::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT rect = {};
        TBBUTTON button = {};
        if (!::SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)) || !::PtInRect(&rect, point) ||
            !::SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)))
            continue;
        // Built anew from the button: the command id also selects the string to show. The
        // rectangle tells buttons of one toolbar apart, because OnRelayedMouseMove compares window
        // and rectangle.
        tool = ToolTipInfo();
        tool.m_id = static_cast<UINT>(button.idCommand);
        tool.m_rect = rect;
        tool.m_text = CPPHtmlDrawer::LoadResourceStringLine(tool.m_id, 1);
        return toolbar;
    }
    return nullptr;
}

CString CPPToolTip::DescribeWindowHtml(POINT clientPoint) const
{
    auto row = [](const wchar_t* name, CString value) {
        // The value is shown as text, and short.
        value.Replace(L'<', L'?');
        if (value.GetLength() > 25)
            value = value.Left(21) + L" ...";
        CString html;
        html.Format(L"<tr><td width=70 bgcolor=buttonface>%s</td><td width=130 bgcolor=window>%s</td></tr>", name,
                    static_cast<LPCWSTR>(value));
        return html;
    };
    auto decimal = [](long long value) {
        CString text;
        text.Format(L"%d", static_cast<int>(value));
        return text;
    };
    auto hex = [](long long value) {
        CString text;
        text.Format(L"0x%08X", static_cast<unsigned>(value));
        return text;
    };
    auto className = [](HWND window) {
        wchar_t name[128] = {};
        if (window)
            ::GetClassNameW(window, name, 128);
        return CString(name);
    };
    auto title = [](HWND window) {
        wchar_t text[128] = {};
        if (window)
            ::GetWindowTextW(window, text, 128);
        return CString(text);
    };

    ToolTipInfo scratch;
    // The first search takes any control, so that one without a tool is described too; the second,
    // further down, only answers whether it has a tool.
    const HWND window = ToolWindowFromPoint(clientPoint, scratch, FALSE);
    const HWND owner = window ? ::GetParent(window) : nullptr;
    RECT rect = {};
    if (window)
        ::GetWindowRect(window, &rect);
    CString rectText;
    rectText.Format(L"(%d, %d)-(%d, %d)", static_cast<int>(rect.left), static_cast<int>(rect.top),
                    static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    const BOOL hasTool = ToolWindowFromPoint(clientPoint, scratch, TRUE) != nullptr;

    CString html = L"<table><tr><td><font color=darkblue>Window</font><table border=1>";
    html += row(L"Class name", className(window));
    html += row(L"Title", title(window));
    html += row(L"Handle", hex(HandleToLong(window)));
    html += row(L"Control ID", decimal(window ? ::GetWindowLongW(window, GWL_ID) : 0));
    html += row(L"Styles", hex(window ? ::GetWindowLongW(window, GWL_STYLE) : 0));
    html += row(L"RECT", rectText);
    html += row(L"Width", decimal(rect.right - rect.left));
    html += row(L"Height", decimal(rect.bottom - rect.top));
    html += row(L"Has Tooltip", hasTool ? L"Yes" : L"No");
    html += L"</table></td><td><font color=darkblue>Window Owner</font><table border=1>";
    html += row(L"Class name", owner ? className(owner) : CString(L"N/A"));
    html += row(L"Title", owner ? title(owner) : CString(L"N/A"));
    html += row(L"Handle", hex(HandleToLong(owner)));
    html += L"</table><br><font color=darkblue>Mouse Cursor</font><table border=1>";
    html += row(L"X", decimal(clientPoint.x));
    html += row(L"Y", decimal(clientPoint.y));
    html += L"</table></td></tr></table>";
    return html;
}

void CPPToolTip::SetNotify(BOOL notify)
{
    // Takes the owner as it is at this moment, so it has effect only after Create has set one.
    m_notifyWindow = notify ? m_owner : nullptr;
}

void CPPToolTip::SetHyperlinkCallback(HWND window, UINT message, LPARAM lParam)
{
    m_drawer.SetLinkCallback(window, message, lParam);
}

void CPPToolTip::SetDelayTime(DWORD type, UINT milliseconds)
{
    // Types 4 to 6 go on from the Windows TTDT_ numbers. The fade times are the period of one step
    // of 20 percent, not the whole fade: 50 milliseconds take 250 for a fade from 0 to 100.
    switch (type) {
    case TTDT_AUTOPOP: m_timeAutoHide = milliseconds; break;
    case TTDT_INITIAL: m_timeInitial = milliseconds; break;
    case 4: m_timeFadeIn = milliseconds; break;
    case 5: m_timeFadeOut = milliseconds; break;
    case 6:
        // The animation period is not stored: it acts on the timer directly, zero stops it, and
        // GetDelayTime answers 0 for this type.
        StopTimer(TIMER_ANIMATION);
        if (milliseconds != 0)
            StartTimer(TIMER_ANIMATION, milliseconds);
        break;
    default: break;
    }
}

UINT CPPToolTip::GetDelayTime(DWORD type) const
{
    switch (type) {
    case TTDT_AUTOPOP: return m_timeAutoHide;
    case TTDT_INITIAL: return m_timeInitial;
    case 4: return m_timeFadeIn;
    case 5: return m_timeFadeOut;
    default: return 0;
    }
}

void CPPToolTip::SetBackgroundColor(COLORREF color)
{
    m_defaultColors[0] = m_defaultColors[1] = m_defaultColors[2] = color;
}

// ---------------------------------------------------------------------------
// Relay

BOOL CPPToolTip::RelayEvent(MSG* msg)
{
    if (!msg)
        return FALSE;
    if (m_state == STATE_SHOWN) {
        // The release of the key is used up as well as the press, but only the press posts the
        // message. The owner gets the help value as wParam and the tool's id as lParam.
        if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && m_nextTool.m_helpKey != 0 &&
            msg->wParam == m_nextTool.m_helpKey) {
            if (msg->message == WM_KEYDOWN && m_owner && ::IsWindow(m_owner))
                ::PostMessageW(m_owner, ToolTipHelpMessage(), m_nextTool.m_helpValue, m_nextTool.m_id);
            return TRUE;
        }
        // F1 also produces WM_HELP, which would reach the owner as a second request for help.
        if (msg->message == WM_HELP && m_nextTool.m_helpKey == VK_F1)
            return TRUE;
    }
    if (!m_hWnd)
        return FALSE;
    switch (msg->message) {
    case WM_MOUSEMOVE: OnRelayedMouseMove(msg->pt); break;
    case WM_LBUTTONDOWN:
        // A click on the tip is offered to the links first. The tip is hidden afterwards whether
        // or not a link was hit.
        if (CursorOverTip()) {
            POINT p = msg->pt;
            ::ScreenToClient(m_hWnd, &p);
            m_drawer.ClickAt(p, m_nextTool.m_id);
        }
        HideTip();
        break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL: HideTip(); break;
    default: break;
    }
    return FALSE;
}

BOOL CPPToolTip::PreTranslateMessage(MSG* msg)
{
    // While the tip holds the capture, clicks beside it come to it. Such a
    // click hides the tip and then goes to the window under the pointer, so
    // the first click on a control with a tip is never lost.
    const bool captured = msg->hwnd == m_hWnd && m_hWnd && IsButtonMessage(msg->message) &&
                          !(IsTipVisible() && ::WindowFromPoint(msg->pt) == m_hWnd);
    // RelayEvent may hide the tip, so the state of the capture had to be read before it, and the
    // window below can be found only after it.
    if (RelayEvent(msg))
        return TRUE;
    if (captured && !IsTipVisible()) {
        const HWND below = ::WindowFromPoint(msg->pt);
        // Windows of other threads do not get the click, and the message then takes the usual
        // path.
        if (below && below != m_hWnd && ::GetWindowThreadProcessId(below, nullptr) == ::GetCurrentThreadId()) {
            DWORD_PTR hit = HTCLIENT;
            ::SendMessageTimeoutW(below, WM_NCHITTEST, 0, MAKELPARAM(msg->pt.x, msg->pt.y), SMTO_ABORTIFHUNG, 200,
                                  &hit);
            // In the client area the click is passed on with the window's own client coordinates.
            // Elsewhere, such as on a caption, only presses and double clicks are passed on, as
            // their non-client counterparts with the hit code and screen coordinates; both groups
            // of messages have the same order, so the offset carries over.
            if (hit == HTCLIENT) {
                POINT p = msg->pt;
                ::ScreenToClient(below, &p);
                ::PostMessageW(below, msg->message, msg->wParam, MAKELPARAM(p.x, p.y));
            } else if (IsButtonDownMessage(msg->message)) {
                ::PostMessageW(below, msg->message - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, hit,
                               MAKELPARAM(msg->pt.x, msg->pt.y));
            }
            // The message has been passed on or dropped, so the tip's window must not handle it as
            // well.
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

void CPPToolTip::OnRelayedMouseMove(POINT screenPoint)
{
    // A tip of kind 1 stays where it was asked for, whatever the mouse does.
    if (m_shownKind == 1 || m_nextKind == 1)
        return;
    // Windows also sends moves when the mouse rests, for instance when a window appears under it.
    // Without this test a tip could hide itself just by being shown.
    if (screenPoint.x == m_lastMousePoint.x && screenPoint.y == m_lastMousePoint.y)
        return;
    m_lastMousePoint = screenPoint;
    POINT clientPoint = screenPoint;
    if (m_owner)
        ::ScreenToClient(m_owner, &clientPoint);

    if (m_debugInfo) {
        ToolTipInfo described;
        described.m_text = DescribeWindowHtml(clientPoint);
        m_shownToolWindow = nullptr;
        ScheduleTip(m_hWnd, described, TRUE, 0);
        return;
    }

    // Handled before the search for tools, which would otherwise find the tip's own window. A tip
    // that follows the mouse is left to the cases below.
    if (CursorOverTip() && !(m_shownTool.m_behaviour & TIP_TRACK_MOUSE)) {
        if (m_shownTool.m_behaviour & TIP_STAY_OVER_TIP) {
            ArmAutoHide();
            POINT tipPoint = CursorPosition();
            ::ScreenToClient(m_hWnd, &tipPoint);
            m_drawer.UpdateHotLink(tipPoint);
        } else {
            StartHiding();
        }
        return;
    }

    ToolTipInfo tool;
    HWND window = ToolbarButtonAt(screenPoint, tool);
    if (!window)
        window = ToolWindowFromPoint(clientPoint, tool, TRUE);
    // Forgetting the shown tool makes a return to it count as a new visit. The show timer is
    // stopped here because StartHiding does nothing while the state is still hidden.
    if (!window) {
        m_shownToolWindow = nullptr;
        SetRectEmpty(&m_shownTool.m_rect);
        StopTimer(TIMER_SHOW);
        StartHiding();
    } else if (window != m_shownToolWindow || !EqualRect(&tool.m_rect, &m_shownTool.m_rect)) {
        // The shown tool changes only when a tip is painted, so until then every move over a new
        // tool comes here and restarts the delay. The tip therefore appears once the mouse rests.
        ScheduleTip(window, tool, TRUE, 0);
    } else if (m_shownTool.m_behaviour & TIP_TRACK_MOUSE) {
        ArmAutoHide();
        MoveTipToCursor(screenPoint);
    } else if (m_shownTool.m_behaviour & TIP_STAY_IN_TOOL) {
        ArmAutoHide();
    } else if (m_shownTool.m_behaviour & TIP_SHOW_AGAIN) {
        ScheduleTip(window, tool, TRUE, 0);
    } else {
        // The tool stays remembered, so further moves inside it do not bring the tip back until
        // the mouse has left it.
        StartHiding();
    }
}

void CPPToolTip::MoveTipToCursor(POINT point)
{
    // m_windowRect is relative to the cursor: a left of 10 with the cursor at 300 puts the tip at
    // 310.
    if (m_hWnd)
        ::MoveWindow(m_hWnd, m_windowRect.left + point.x, m_windowRect.top + point.y,
                     m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top, TRUE);
}

void CPPToolTip::NotifyDisplay(POINT* point, ToolTipInfo* tool)
{
    if (!m_hWnd || !m_notifyWindow)
        return;
    // The structure lives on the stack and the message is sent, not posted, so its pointers are
    // valid only during the call. Point and tool are not const: a receiver can change them before
    // the tip is shown.
    ToolTipDisplayNotify notify = {};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    notify.hdr.code = NOTIFY_TOOLTIP_DISPLAY;
    notify.toolWindow = m_nextToolWindow;
    notify.point = point;
    notify.tool = tool;
    ::SendMessageW(m_notifyWindow, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

// ---------------------------------------------------------------------------
// States and timers

void CPPToolTip::ShowTipAt(POINT screenPoint, HWND toolWindow, const ToolTipInfo& tool, int kind, BOOL withDelay)
{
    // Set before scheduling, because ShowStep takes the place of the tip from it and, for tips at
    // the cursor, compares the cursor with it.
    m_lastMousePoint = screenPoint;
    ScheduleTip(toolWindow, tool, withDelay, kind);
}

void CPPToolTip::ScheduleTip(HWND window, const ToolTipInfo& tool, BOOL withDelay, int kind)
{
    m_pending = FALSE;
    if (m_state == STATE_APPEARING)
        StopTimer(TIMER_FADE_IN);
    // Without a fade the old tip is gone when HideStep returns. That path resets m_nextKind, so
    // the next fields may be filled only afterwards.
    if (m_state == STATE_APPEARING || m_state == STATE_SHOWN)
        HideStep();
    m_nextKind = kind;
    m_nextToolWindow = window;
    m_nextTool = tool;
    if (m_state != STATE_HIDDEN) {
        // The old tip is fading out; this one follows it.
        m_pending = TRUE;
        m_pendingDelayed = withDelay && m_timeInitial != 0;
    } else if (withDelay && m_timeInitial != 0) {
        StartTimer(TIMER_SHOW, m_timeInitial);
    } else {
        ShowStep();
    }
}

void CPPToolTip::ShowStep()
{
    StopTimer(TIMER_SHOW);
    // A tip asked for at a point goes there; one at the cursor only while
    // the cursor is still where the last relayed move left it.
    const POINT p = m_nextKind == 1 || m_nextKind == 2 ? m_lastMousePoint : CursorPosition();
    if (p.x != m_lastMousePoint.x || p.y != m_lastMousePoint.y) {
        // The cursor moved without a relayed move: no tip for a point it left.
        if (m_state == STATE_APPEARING) {
            StopTimer(TIMER_FADE_IN);
            HideStep();
        } else if (m_state == STATE_SHOWN) {
            HideStep();
        }
        return;
    }
    // While a tip is on screen or fading out, another one is not started over it.
    if (m_state != STATE_HIDDEN)
        return;
    m_state = STATE_APPEARING;
    PrepareAndShowTip(m_lastMousePoint);
    if (m_showEffect == 1 && m_timeFadeIn != 0) {
        StartTimer(TIMER_FADE_IN, m_timeFadeIn);
    } else {
        // Reads m_nextTool and not ArmAutoHide's m_shownTool, which still describes the previous
        // tip until the new one is painted.
        m_state = STATE_SHOWN;
        if (m_timeAutoHide != 0 && !(m_nextTool.m_behaviour & TIP_NO_AUTO_HIDE))
            StartTimer(TIMER_HIDE, m_timeAutoHide);
    }
}

void CPPToolTip::HideStep()
{
    ReleaseTipCapture();
    StopTimer(TIMER_SHOW);
    StopTimer(TIMER_FADE_IN);
    StopTimer(TIMER_HIDE);
    // A fade that is already running goes on and is not started again from the beginning.
    if (m_state == STATE_DISAPPEARING)
        return;
    m_state = STATE_DISAPPEARING;
    if (m_hideEffect == 1 && m_timeFadeOut != 0) {
        StartTimer(TIMER_FADE_OUT, m_timeFadeOut);
    } else {
        // Full transparency makes the one call below finish the hiding at once.
        m_transparency = 100;
        FadeOutStep();
    }
}

void CPPToolTip::FadeInStep()
{
    m_transparency = std::max(m_transparency - 20, 0);
    // The tool's own transparency is where the fade stops: for 30 the steps from 100 are 80, 60,
    // 40 and then 30, not 20.
    if (m_transparency <= m_shownTool.m_transparency) {
        m_transparency = m_shownTool.m_transparency;
        StopTimer(TIMER_FADE_IN);
        m_state = STATE_SHOWN;
        ArmAutoHide();
    }
    RedrawTip(m_transparency);
}

void CPPToolTip::FadeOutStep()
{
    // From 30 the steps are 50, 70, 90 and 100; the jump from 80 upwards keeps the value from
    // passing 100.
    m_transparency = m_transparency >= 80 ? 100 : m_transparency + 20;
    if (m_transparency < 100) {
        RedrawTip(m_transparency);
        return;
    }
    StopTimer(TIMER_FADE_OUT);
    ForgetShownToolIfShownAgain();
    HideTipWindow();
    // The state has to be hidden before a waiting tip is started, since ShowStep refuses any other
    // state.
    m_state = STATE_HIDDEN;
    if (m_pending) {
        m_pending = FALSE;
        if (m_pendingDelayed)
            StartTimer(TIMER_SHOW, m_timeInitial);
        else
            ShowStep();
    } else {
        m_shownKind = m_nextKind = 0;
    }
}

// Hides at once, without a fade and from any state. A waiting tip is dropped too: the fade timer
// that would have started it is stopped, and ScheduleTip clears the flag.
void CPPToolTip::HideTip()
{
    ReleaseTipCapture();
    m_state = STATE_HIDDEN;
    m_shownKind = m_nextKind = 0;
    for (UINT_PTR id : {TIMER_SHOW, TIMER_HIDE, TIMER_FADE_IN, TIMER_FADE_OUT})
        StopTimer(id);
    if (IsTipVisible()) {
        ForgetShownToolIfShownAgain();
        HideTipWindow();
    }
}

void CPPToolTip::StartHiding()
{
    if (m_state == STATE_APPEARING) {
        StopTimer(TIMER_FADE_IN);
        HideStep();
    } else if (m_state == STATE_SHOWN) {
        HideStep();
    }
}

void CPPToolTip::ArmAutoHide()
{
    // Restarts the countdown, so the tip stays as long as moves keep arriving. A time of zero
    // leaves it up until something else hides it.
    if (m_timeAutoHide != 0 && !(m_shownTool.m_behaviour & TIP_NO_AUTO_HIDE))
        StartTimer(TIMER_HIDE, m_timeAutoHide);
}

void CPPToolTip::ForgetShownToolIfShownAgain()
{
    // With the tool forgotten, the next move inside it looks like the first one and schedules the
    // tip again.
    if (m_shownTool.m_behaviour & TIP_SHOW_AGAIN) {
        m_shownToolWindow = nullptr;
        SetRectEmpty(&m_shownTool.m_rect);
    }
}

void CPPToolTip::AdoptNextTool()
{
    m_shownToolWindow = m_nextToolWindow;
    m_shownTool = m_nextTool;
    m_shownKind = m_nextKind;
}

void CPPToolTip::ReleaseTipCapture()
{
    // Releases the capture only while the tip still holds it; another window may have taken it
    // since.
    if (m_capturing && m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_capturing = FALSE;
}

void CPPToolTip::OnTimer(UINT_PTR id)
{
    switch (id) {
    // Windows timers repeat, so each step stops its own timer once it is done.
    case TIMER_SHOW: ShowStep(); break;
    case TIMER_HIDE: HideStep(); break;
    case TIMER_FADE_IN: FadeInStep(); break;
    case TIMER_FADE_OUT: FadeOutStep(); break;
    case TIMER_ANIMATION:
        if (IsTipVisible() && m_state == STATE_SHOWN && m_drawer.StepAnimations())
            RedrawTip(m_transparency);
        break;
    default: CWnd::OnTimer(id); break;
    }
}

// ---------------------------------------------------------------------------
// Other messages

void CPPToolTip::OnPaint()
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hWnd, &paint);
    // Comes before the painting, so that the shown fields describe the tip being drawn.
    AdoptNextTool();
    PaintTip(dc, m_transparency);
    ::EndPaint(m_hWnd, &paint);
}

BOOL CPPToolTip::OnSetCursor(CWnd*, UINT, UINT)
{
    POINT p = CursorPosition();
    ::ScreenToClient(m_hWnd, &p);
    if (!m_drawer.UpdateHotLink(p))
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    // TRUE ends the handling, so the default code does not replace the cursor just set.
    return TRUE;
}

void CPPToolTip::OnActivateApp(BOOL active, DWORD)
{
    Default();
    // The tip is a topmost window and would otherwise stay above the application that was switched
    // to.
    if (!active)
        HideTip();
}

LRESULT CPPToolTip::OnRepaintRequest(WPARAM, LPARAM)
{
    if (m_hotLinkRepaint)
        RedrawTip(0);
    return 1;
}
