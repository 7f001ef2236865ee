// Framework tooltips: one tooltip control per thread serves every window of
// that thread that enabled tooltips. The pre-translation walk hands it the
// mouse and key messages; OnToolHitTest says which tool lies under the
// pointer, and the control asks the tool's window for the text.
#include "framework/wnd.h"

#include "framework/ctrl.h"

#include <windowsx.h>

namespace {

bool IsMouseMessage(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool IsMoveMessage(UINT message)
{
    return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
}

bool IsWheelMessage(UINT message)
{
    return message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

// The pointer of a mouse message in screen coordinates: client messages
// carry client points, the non-client ones and the wheel screen points.
POINT ScreenPoint(const MSG& msg)
{
    POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && !IsWheelMessage(msg.message))
        ::ClientToScreen(msg.hwnd, &point);
    return point;
}

bool HasTool(const FwThreadState& ts)
{
    return ts.tool.hwnd != nullptr;
}

// Takes the current tool out of the control (a click may have done so).
void DropTool(FwThreadState& ts)
{
    if (HasTool(ts) && !ts.toolClicked && ts.toolTip != nullptr && ts.toolTip->m_hWnd != nullptr)
        ts.toolTip->SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ts.tool));
    ts.tool = TOOLINFOW{};
    ts.toolHit = -1;
    ts.toolClicked = FALSE;
}

// The thread's control, made on first use. It is owned by the top-level
// window it first serves, so it stays above it and ends with it.
CToolTipCtrl* ThreadToolTip(FwThreadState& ts, HWND served)
{
    if (ts.toolTip == nullptr)
        ts.toolTip = new CToolTipCtrl();
    if (ts.toolTip->m_hWnd == nullptr) {
        ts.tool = TOOLINFOW{};
        ts.toolHit = -1;
        if (!ts.toolTip->Create(CWnd::FromHandle(::GetAncestor(served, GA_ROOT)), TTS_NOPREFIX)) {
            FwLog(L"tooltips: the thread's tooltip control could not be made");
            return nullptr;
        }
    }
    return ts.toolTip;
}

bool AddTool(FwThreadState& ts, CToolTipCtrl* tip, TOOLINFOW& info)
{
    const bool always = (info.uFlags & TTF_ALWAYSTIP) != 0;
    tip->ModifyStyle(always ? 0 : TTS_ALWAYSTIP, always ? TTS_ALWAYSTIP : 0);
    TOOLINFOW added = info;
    added.uFlags &= ~(TTF_NOTBUTTON | TTF_ALWAYSTIP);
    if (added.lpszText == nullptr)
        added.lpszText = LPSTR_TEXTCALLBACKW;
    if (!tip->SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&added)))
        return false;
    ts.toolClicked = FALSE;
    tip->Activate(TRUE);
    return true;
}

}  // namespace

BOOL CWnd::EnableToolTips(BOOL enable)
{
    const BOOL old = m_bToolTipsEnabled;
    m_bToolTipsEnabled = enable;
    if (!enable && old)
        CancelToolTips();
    return old;
}

BOOL CWnd::FwHasOwnToolTips() const
{
    return FALSE;
}

CToolTipCtrl* PASCAL CWnd::FwGetThreadToolTip()
{
    CToolTipCtrl* tip = FwGetThreadState().toolTip;
    return tip != nullptr && tip->m_hWnd != nullptr ? tip : nullptr;
}

void PASCAL CWnd::CancelToolTips(BOOL)
{
    FwThreadState& ts = FwGetThreadState();
    if (ts.toolTip != nullptr && ts.toolTip->m_hWnd != nullptr)
        ts.toolTip->Pop();
    DropTool(ts);
}

void CWnd::FilterToolTipMessage(MSG* msg)
{
    if (m_hWnd == nullptr || msg == nullptr || msg->hwnd == nullptr)
        return;
    const UINT message = msg->message;
    if (IsKeyMessage(message)) {
        CancelToolTips(TRUE);
        return;
    }
    if (!IsMouseMessage(message) || IsWheelMessage(message))
        return;
    FwThreadState& ts = FwGetThreadState();
    if (!IsMoveMessage(message)) {
        // A click hides the tip. The tool leaves the control, so a show
        // already on its way cannot bring the tip back.
        if (HasTool(ts) && !ts.toolClicked && ts.toolTip != nullptr && ts.toolTip->m_hWnd != nullptr) {
            ts.toolTip->Pop();
            ts.toolTip->SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ts.tool));
            ts.toolClicked = TRUE;
        }
        return;
    }

    const POINT screen = ScreenPoint(*msg);
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    const INT_PTR hit = OnToolHitTest(CPoint(client), &info);
    if (hit == -1) {
        DropTool(ts);
        return;
    }
    if (info.hwnd == nullptr)
        info.hwnd = m_hWnd;
    const bool sameTool = HasTool(ts) && ts.toolHit == hit && ts.tool.hwnd == info.hwnd && ts.tool.uId == info.uId;
    if (!sameTool) {
        DropTool(ts);
        CToolTipCtrl* tip = ThreadToolTip(ts, m_hWnd);
        if (tip == nullptr || !AddTool(ts, tip, info))
            return;
        ts.tool = info;
        ts.tool.uFlags &= ~(TTF_NOTBUTTON | TTF_ALWAYSTIP);
        ts.toolHit = hit;
        // Kept to tell how a click on it ends.
        ts.toolNotButton = (info.uFlags & TTF_NOTBUTTON) != 0;
    } else if (ts.toolClicked) {
        // A button stays quiet while the pointer rests on it after a click;
        // anything else may show its tip again.
        if (!ts.toolNotButton || !AddTool(ts, ts.toolTip, info))
            return;
    }

    // The control reads the pointer in the tool's own window.
    MSG relay = *msg;
    relay.message = WM_MOUSEMOVE;
    relay.hwnd = (ts.tool.uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(ts.tool.uId) : ts.tool.hwnd;
    POINT inTool = screen;
    ::ScreenToClient(relay.hwnd, &inTool);
    relay.lParam = MAKELPARAM(inTool.x, inTool.y);
    ts.toolTip->RelayEvent(&relay);
}

void FwRelayToolTipMessage(MSG* msg)
{
    const UINT message = msg->message;
    if (msg->hwnd == nullptr || (!IsMouseMessage(message) && !IsKeyMessage(message)))
        return;
    FwThreadState& ts = FwGetThreadState();
    if (ts.toolTip != nullptr && msg->hwnd == ts.toolTip->m_hWnd)
        return;
    // The nearest window with tooltips, up to the top-level window.
    const HWND top = ::GetAncestor(msg->hwnd, GA_ROOT);
    for (HWND hWnd = msg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
        if (wnd != nullptr && wnd->IsToolTipsEnabled() && !wnd->FwHasOwnToolTips()) {
            wnd->FilterToolTipMessage(msg);
            return;
        }
        if (hWnd == top)
            break;
    }
    // The pointer left every window with tooltips: a tip still up goes.
    if (HasTool(ts) && (IsMoveMessage(message) || IsKeyMessage(message)))
        CWnd::CancelToolTips(IsKeyMessage(message));
}

void FwForgetToolTipWindow(HWND hWnd)
{
    FwThreadState& ts = FwGetThreadState();
    if (ts.toolTip != nullptr && ts.toolTip->m_hWnd == hWnd) {
        // The control goes, and its tools with it.
        ts.tool = TOOLINFOW{};
        ts.toolHit = -1;
        ts.toolClicked = FALSE;
        return;
    }
    const HWND toolWindow = (ts.tool.uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(ts.tool.uId) : ts.tool.hwnd;
    if (HasTool(ts) && (ts.tool.hwnd == hWnd || toolWindow == hWnd))
        DropTool(ts);
}
