// COXCoolCtrl<T>: a flat, hot-tracked look for a standard control class T.
// While the control is neither under the mouse nor focused its border (and
// its scroll bars) are drawn flat; under the mouse or with the focus it shows
// the sunken 3-D border and the standard scroll bars. A 150 ms timer follows
// the cursor while it is over the control. Every control also gets a tooltip
// (tool 1000 over its client area), and an edit with an up-down buddy counts
// the pair as one control.
#pragma once

#include "framework/framework.h"

#include <cmath>

// WindowProc swallows WM_TIMER with this ID before T sees it, so neither T nor a derived class can
// use 210 for a timer of its own.
#define OX_COOL_HOVER_TIMER 210
#define OX_COOL_TOOL 1000

// The pens of the flat look, made once for the life of the program with the
// system colours of their first use.
struct COXCoolPens {
    HPEN highlight;
    HPEN shadow;
    HPEN face;
    HPEN darkShadow;
};
inline const COXCoolPens& OXCoolPens()
{
    // Callers only select these pens and must not delete them: the static is filled once, so a
    // deleted handle would stay in use for every later frame.
    static const COXCoolPens pens = {
        ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT)),
        ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)),
        ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE)),
        ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW)),
    };
    return pens;
}

// The thumb of a flat scroll bar on a track of `track` pixels: FALSE when
// there is none, else its offset into the track and its length.
inline BOOL OXCoolCalcThumb(int track, const SCROLLINFO& info, int& offset, int& length)
{
    offset = 0;
    length = 0;
    // There is no thumb when the page covers the whole range (nMax 99, nPage 100), when no page
    // size is known, or when the track is shorter than the 8-pixel minimum thumb.
    if (info.nMax < static_cast<int>(info.nPage) || info.nPage == 0 || track <= 7)
        return FALSE;
    // The thumb takes the page's share of the track, rounded to the nearest pixel. Track 100, nMax
    // 99 and nPage 10 give 100 * 10 / 100 = 10 pixels.
    length = static_cast<int>(std::floor(static_cast<double>(track) * info.nPage / (info.nMax + 1.0) + 0.5));
    if (length < 8)
        length = 8;
    // This is the number of steps from position 0 to the last one, at least 1 because nMax >=
    // nPage was checked above. With nMax 99 and nPage 10 it is 90, so nPos 45 gives offset 45 and
    // nPos 90 gives offset 90, where the 10-pixel thumb ends exactly at 100.
    const unsigned divisor = static_cast<unsigned>(info.nMax - static_cast<int>(info.nPage) + 1);
    offset = static_cast<int>(std::floor(static_cast<double>(track - length) * info.nPos / divisor + 0.5));
    // A position past the last page would push the thumb over the arrow button, so it is held at
    // the end of the track.
    if (offset + length > track)
        offset = track - length;
    return TRUE;
}

// The window class of `wnd`, compared without case.
inline BOOL OXCoolIsClass(HWND wnd, LPCWSTR className)
{
    // A null window or a failed query counts as no match.
    wchar_t name[64] = L"";
    return wnd != nullptr && ::GetClassNameW(wnd, name, 64) > 0 && ::lstrcmpiW(name, className) == 0;
}

// Whether `wnd` belongs to `target`: walking up from `wnd` (owner of a
// framework window, else the parent of a child, else the owner of a
// top-level window) meets `target`.
inline BOOL OXCoolBelongsTo(HWND wnd, HWND target)
{
    // The depth limit ends the walk even if owners refer to each other in a circle.
    for (int depth = 0; wnd != nullptr && depth < 256; ++depth) {
        if (wnd == target)
            return TRUE;
        // A framework object is asked for its owner first, because that can differ from the
        // window's parent. Plain windows are followed through their style alone.
        if (CWnd* object = CWnd::FromHandlePermanent(wnd)) {
            CWnd* owner = object->GetOwner();
            wnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
        } else if ((::GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD) != 0) {
            wnd = ::GetParent(wnd);
        } else {
            wnd = ::GetWindow(wnd, GW_OWNER);
        }
    }
    return FALSE;
}

// Two states drive the look: m_bHot says the cursor is over the control, m_bHighlighted selects
// the 3-D look and also holds while the focus is inside. A mouse message reaches UpdateHotState,
// which calls OnMouseEnter and so SetHighlight; that invalidates the frame, and the following
// WM_NCPAINT ends in DrawCoolFrame. InitCool runs once per window, from PreSubclassWindow for an
// existing window or from WM_CREATE for a new one.
template <class T>
class COXCoolCtrl : public T {
public:
    COXCoolCtrl() = default;
    ~COXCoolCtrl() override = default;

    virtual BOOL IsCool() const { return m_bCool; }

    virtual void SetCool(BOOL cool)
    {
        if (cool == m_bCool)
            return;
        m_bCool = cool;
        if (cool) {
            // The cursor is looked at first, since entering already highlights the control. The
            // focus test then covers a focused control with the mouse elsewhere.
            UpdateHotState(TRUE);
            if (!m_bHighlighted && IsDescendant(::GetFocus()))
                SetHighlight(TRUE);
        }
        // RDW_FRAME brings a WM_NCPAINT, without which the border would keep its old look.
        if (this->m_hWnd != nullptr)
            this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    }

    // Compares the window under the cursor with the control and acts only on a change. With
    // withChildren a window that belongs to the control counts as the control itself.
    virtual void UpdateHotState(BOOL withChildren)
    {
        if (this->m_hWnd == nullptr)
            return;
        CPoint cursor;
        ::GetCursorPos(&cursor);
        const HWND under = ::WindowFromPoint(cursor);
        BOOL hot = under == this->m_hWnd;
        if (!hot && withChildren)
            hot = IsDescendant(under);
        // The up-down is a separate window and no child of the edit, so the ownership walk need
        // not find it. Asking it for its buddy keeps the edit hot while the cursor is on the
        // arrows.
        if (OXCoolIsClass(this->m_hWnd, L"Edit") && OXCoolIsClass(under, L"msctls_updown32") &&
            reinterpret_cast<HWND>(::SendMessageW(under, UDM_GETBUDDY, 0, 0)) == this->m_hWnd)
            hot = TRUE;
        if (hot == m_bHot)
            return;
        // The new state is stored before the handlers run, so a nested call finds no change and
        // does not enter or leave twice.
        m_bHot = hot;
        if (hot)
            OnMouseEnter();
        else
            OnMouseLeave();
        // The timer lives just as long as the hot state. It is needed because no mouse message
        // arrives here once the cursor has moved to another window.
        if (!hot) {
            if (m_nHoverTimerID != 0) {
                this->KillTimer(m_nHoverTimerID);
                m_nHoverTimerID = 0;
            }
        } else if (m_nHoverTimerID == 0) {
            m_nHoverTimerID = this->SetTimer(OX_COOL_HOVER_TIMER, 150);
        }
    }

    // Returns FALSE when the tooltip window cannot be created. The callers in this class ignore
    // that; the control then works without a tooltip, and SetTooltipText returns FALSE.
    virtual BOOL InitCool()
    {
        SetHighlight(IsDescendant(::GetFocus()));
        if (!m_coolTooltip.Create(this, 0))
            return FALSE;
        m_coolTooltip.Activate(TRUE);
        return TRUE;
    }

    virtual void SetHighlight(BOOL highlight)
    {
        // The highlight is not taken away while the focus is in the control or a window belonging
        // to it. This is what keeps a focused edit sunken when the mouse leaves.
        if (!highlight && IsDescendant(::GetFocus()))
            return;
        if (highlight == m_bHighlighted)
            return;
        // The state is recorded even without a window, so a frame drawn later uses it.
        m_bHighlighted = highlight;
        if (this->m_hWnd == nullptr)
            return;
        this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        if (CWnd* buddy = GetBuddyUpDown())
            buddy->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    }

    // Called with the control itself as one of the two windows; the other may be null. It acts
    // only when the control gains the focus unhighlighted or loses it highlighted, so focusing a
    // control already highlighted by the mouse does nothing.
    virtual void OnFocusChange(CWnd* gaining, CWnd* losing)
    {
        const HWND self = this->m_hWnd;
        const HWND gain = FwHwndOf(gaining);
        const HWND lose = FwHwndOf(losing);
        if (!((gain == self && !m_bHighlighted) || (lose == self && m_bHighlighted)))
            return;
        // Focus that moves on to the control's own up-down or to a window belonging to it has not
        // really left, so the highlight stays.
        if (gain != nullptr && lose != nullptr) {
            const BOOL buddyOfLosing = OXCoolIsClass(gain, L"msctls_updown32") &&
                                       reinterpret_cast<HWND>(::SendMessageW(gain, UDM_GETBUDDY, 0, 0)) == lose;
            if (buddyOfLosing || OXCoolBelongsTo(gain, lose))
                return;
        }
        // After the tests above the flag is the opposite of what the focus change asks for, so
        // inverting it turns the highlight on for a gain and off for a loss.
        SetHighlight(!m_bHighlighted);
    }

    // Asked for every WM_KEYDOWN that passes PreTranslateMessage; TRUE eats it.
    virtual BOOL HandleKey(UINT) { return FALSE; }
    virtual void OnMouseEnter()
    {
        if (!m_bHighlighted)
            SetHighlight(TRUE);
    }
    virtual void OnMouseLeave()
    {
        if (m_bHighlighted)
            SetHighlight(FALSE);
    }
    // Passes the tooltip text to child controls first.
    virtual BOOL SetChildTooltipText(LPCWSTR) { return TRUE; }

    // An empty text removes the tool; the current text leaves it alone.
    BOOL SetTooltipText(LPCWSTR text)
    {
        // Without a tooltip window the children are not told either. A child that refuses the text
        // stops the change before this control's own tool is touched.
        if (m_coolTooltip.GetSafeHwnd() == nullptr || !SetChildTooltipText(text))
            return FALSE;
        if (text == nullptr || *text == L'\0') {
            m_coolTooltip.DelTool(this, OX_COOL_TOOL);
            return TRUE;
        }
        TOOLINFOW info{};
        const BOOL hasTool = m_coolTooltip.GetToolInfo(info, this, OX_COOL_TOOL);
        if (hasTool) {
            CString current;
            m_coolTooltip.GetText(current, this, OX_COOL_TOOL);
            if (current == text)
                return TRUE;
            m_coolTooltip.DelTool(this, OX_COOL_TOOL);
        }
        // The tool keeps the rectangle given here and does not follow the window, so WM_SIZE has
        // to register it again.
        CRect client;
        this->GetClientRect(&client);
        m_coolTooltip.AddTool(this, text, &client, OX_COOL_TOOL);
        return TRUE;
    }

    // FALSE means there is no tooltip window. A control without a tool gives TRUE and an empty
    // text.
    BOOL GetTooltipText(CString& text) const
    {
        text.Empty();
        if (m_coolTooltip.GetSafeHwnd() == nullptr)
            return FALSE;
        TOOLINFOW info{};
        if (m_coolTooltip.GetToolInfo(info, const_cast<COXCoolCtrl*>(this), OX_COOL_TOOL))
            m_coolTooltip.GetText(text, const_cast<COXCoolCtrl*>(this), OX_COOL_TOOL);
        return TRUE;
    }

    BOOL IsHot() const { return m_bHot; }
    BOOL IsHighlighted() const { return m_bHighlighted; }

    // The up-down attached to this edit (framework object, aligned beside it).
    CWnd* GetBuddyUpDown() const
    {
        if (this->m_hWnd == nullptr || !OXCoolIsClass(this->m_hWnd, L"Edit"))
            return nullptr;
        // An up-down is a sibling of its edit and may come before or after it in the Z order, so
        // the search starts at the first sibling.
        for (HWND sibling = ::GetWindow(this->m_hWnd, GW_HWNDFIRST); sibling != nullptr;
             sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
            if (!OXCoolIsClass(sibling, L"msctls_updown32"))
                continue;
            CWnd* object = CWnd::FromHandlePermanent(sibling);
            if (object == nullptr)
                continue;
            if (reinterpret_cast<HWND>(::SendMessageW(sibling, UDM_GETBUDDY, 0, 0)) != this->m_hWnd)
                continue;
            if ((::GetWindowLongW(sibling, GWL_STYLE) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) == 0)
                continue;
            return object;
        }
        return nullptr;
    }

    // The control counts as its own descendant, so passing GetFocus() also covers focus on the
    // control itself. A null window gives FALSE.
    BOOL IsDescendant(HWND wnd) const { return this->m_hWnd != nullptr && OXCoolBelongsTo(wnd, this->m_hWnd); }

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The message is relayed before the key test, so the tooltip also sees keys that HandleKey
        // eats.
        if (m_coolTooltip.GetSafeHwnd() != nullptr) {
            m_coolTooltip.Activate(TRUE);
            m_coolTooltip.RelayEvent(msg);
        }
        if (msg->message == WM_KEYDOWN && HandleKey(static_cast<UINT>(msg->wParam)))
            return TRUE;
        return T::PreTranslateMessage(msg);
    }

protected:
    void PreSubclassWindow() override
    {
        // While the window is still being created nothing is set up here; WM_CREATE does it
        // instead. The flag keeps the two paths from both running InitCool.
        if (!this->IsCreatingThisWindow() && !m_bCoolInitialized) {
            m_bCoolInitialized = TRUE;
            InitCool();
        }
        T::PreSubclassWindow();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            if (!m_bCoolInitialized) {
                m_bCoolInitialized = TRUE;
                InitCool();
            }
            return T::WindowProc(message, wParam, lParam);
        case WM_DESTROY:
            // The timer and the tooltip go while the window handle is still valid; the timer is
            // tied to that handle.
            if (m_nHoverTimerID != 0) {
                this->KillTimer(m_nHoverTimerID);
                m_nHoverTimerID = 0;
            }
            if (m_coolTooltip.GetSafeHwnd() != nullptr)
                m_coolTooltip.DestroyWindow();
            return T::WindowProc(message, wParam, lParam);
        case WM_SIZE: {
            // T handles the new size first, so the client rectangle read below is the new one.
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (m_coolTooltip.GetSafeHwnd() != nullptr) {
                CString text;
                // The text has to be fetched before DelTool, because it is lost with the tool.
                GetTooltipText(text);
                m_coolTooltip.DelTool(this, OX_COOL_TOOL);
                CRect client;
                this->GetClientRect(&client);
                m_coolTooltip.AddTool(this, text, &client, OX_COOL_TOOL);
            }
            return result;
        }
        case WM_SETFOCUS:
            if (m_bCool)
                OnFocusChange(this, CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
            return T::WindowProc(message, wParam, lParam);
        case WM_KILLFOCUS:
            if (m_bCool)
                OnFocusChange(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), this);
            return T::WindowProc(message, wParam, lParam);
        case WM_ENABLE: {
            // The frame of a disabled control uses other pens, so it is redrawn once T has changed
            // the state.
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (m_bCool)
                this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
            return result;
        }
        case WM_NCDESTROY: {
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            // The window is gone, and with it the timer. Clearing these lets the same object be
            // attached to another window, where InitCool runs again.
            m_nHoverTimerID = 0;
            m_bHot = FALSE;
            m_bCoolInitialized = FALSE;
            return result;
        }
        case WM_NCPAINT: {
            // The system paints its border and scroll bars first; in the other order it would
            // cover the flat ones.
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            DrawCoolFrame();
            return result;
        }
        case WM_TIMER:
            if (wParam == OX_COOL_HOVER_TIMER) {
                if (m_bCool)
                    UpdateHotState(TRUE);
                return 0;
            }
            return T::WindowProc(message, wParam, lParam);
        default:
            // Client and non-client mouse messages only start the hot state. Once the control is
            // hot, the timer does the checking and these messages pass straight through.
            if (((message >= 0x200 && message <= 0x20D) || (message >= 0xA0 && message <= 0xA9)) && !m_bHot && m_bCool)
                UpdateHotState(TRUE);
            return T::WindowProc(message, wParam, lParam);
        }
    }

    // The cool border, drawn after the system's.
    void DrawCoolFrame()
    {
        if (!m_bCool || this->m_hWnd == nullptr)
            return;
        CRect window;
        this->GetWindowRect(&window);
        CRect client;
        this->GetClientRect(&client);
        this->ClientToScreen(&client);
        // Equal rectangles mean there is no non-client area, hence no border to draw.
        if (client == window)
            return;
        CRect buddy;
        if (CWnd* upDown = GetBuddyUpDown()) {
            upDown->GetWindowRect(&buddy);
            // Only the part of the up-down that overlaps the edit's window matters for clipping.
            buddy.IntersectRect(&buddy, &window);
            buddy.OffsetRect(-window.left, -window.top);
        }
        // A window DC has its origin at the window's top left corner. The client rectangle must be
        // shifted before the window rectangle, whose left and top become 0 on the next line.
        client.OffsetRect(-window.left, -window.top);
        window.OffsetRect(-window.left, -window.top);
        const BOOL enabled = this->IsWindowEnabled();
        // A disabled control is drawn flat even under the mouse.
        const BOOL highlighted = enabled && m_bHighlighted;
        const COXCoolPens& pens = OXCoolPens();

        CWindowDC dc(this);
        const DWORD style = this->GetStyle();
        CRect hscroll;
        CRect vscroll;
        if ((style & WS_HSCROLL) != 0) {
            hscroll.SetRect(client.left, client.bottom, client.right, client.bottom + ::GetSystemMetrics(SM_CYHSCROLL));
            DrawFlatScrollBar(&dc, hscroll, TRUE, highlighted);
        }
        if ((style & WS_VSCROLL) != 0) {
            vscroll.SetRect(client.right, client.top, client.right + ::GetSystemMetrics(SM_CXVSCROLL), client.bottom);
            DrawFlatScrollBar(&dc, vscroll, FALSE, highlighted);
        }

        // Rectangle fills its inside with the DC's brush as well. Cutting out the client area, the
        // bars and the up-down leaves only the border to be painted.
        const int saved = dc.SaveDC();
        if (!buddy.IsRectEmpty())
            dc.ExcludeClipRect(&buddy);
        dc.ExcludeClipRect(&client);
        if (!hscroll.IsRectEmpty())
            dc.ExcludeClipRect(&hscroll);
        if (!vscroll.IsRectEmpty())
            dc.ExcludeClipRect(&vscroll);
        if (highlighted) {
            dc.Draw3dRect(&window, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
            CRect inner = window;
            inner.DeflateRect(1, 1);
            dc.Draw3dRect(&inner, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_BTNFACE));
        } else {
            dc.SelectObject(enabled ? pens.highlight : pens.shadow);
            dc.Rectangle(&window);
            CRect inner = window;
            inner.DeflateRect(1, 1);
            dc.Rectangle(&inner);
        }
        dc.RestoreDC(saved);
        // RestoreDC has dropped the clipping, so the null brush is what keeps this outline from
        // filling the control. A disabled control ends with a highlight-coloured outer ring around
        // a shadow-coloured inner one.
        if (!enabled) {
            const int outline = dc.SaveDC();
            dc.SelectObject(pens.highlight);
            dc.SelectObject(::GetStockObject(NULL_BRUSH));
            dc.Rectangle(&window);
            dc.RestoreDC(outline);
        }
        // The up-down can lie over the edit's border, so it is painted last, on top of the new
        // frame.
        if (CWnd* upDown = GetBuddyUpDown())
            upDown->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    }

    void DrawFlatEdge(CDC* dc, const CRect& rect)
    {
        dc->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
        CRect inner = rect;
        inner.DeflateRect(1, 1);
        dc->Draw3dRect(&inner, ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE));
    }

    void DrawFlatScrollBar(CDC* dc, const CRect& bar, BOOL horizontal, BOOL highlighted)
    {
        // A highlighted control keeps the scroll bars the system has just painted.
        if (!m_bCool || highlighted)
            return;
        int arrow = ::GetSystemMetrics(horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
        const int length = horizontal ? bar.Width() : bar.Height();
        // A bar too short for two full arrows shares its length between them: 20 pixels with
        // 17-pixel arrows gives two of 10, a track of 0 and so no thumb.
        if (length < 2 * arrow)
            arrow = length / 2;
        CRect first = bar;
        CRect last = bar;
        if (horizontal) {
            first.right = first.left + arrow;
            last.left = last.right - arrow;
        } else {
            first.bottom = first.top + arrow;
            last.top = last.bottom - arrow;
        }
        DrawFlatEdge(dc, first);
        DrawFlatEdge(dc, last);
        const int track = length - 2 * arrow;
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        // A window without standard scroll information is asked by message. If that fills in
        // nothing, nPage stays 0 and no thumb is drawn.
        if (!::GetScrollInfo(this->m_hWnd, horizontal ? SB_HORZ : SB_VERT, &info))
            this->SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
        int offset = 0;
        int thumbLength = 0;
        if (!OXCoolCalcThumb(track, info, offset, thumbLength))
            return;
        CRect thumb = bar;
        if (horizontal) {
            // The offset counts from the end of the first arrow: a bar at 2 with a 17-pixel arrow
            // and offset 45 puts the thumb at 64.
            thumb.left = bar.left + arrow + offset;
            thumb.right = thumb.left + thumbLength;
        } else {
            thumb.top = bar.top + arrow + offset;
            thumb.bottom = thumb.top + thumbLength;
        }
        DrawFlatEdge(dc, thumb);
    }

    BOOL m_bCool = TRUE;
    // 0 while no hover timer runs.
    UINT_PTR m_nHoverTimerID = 0;
    BOOL m_bHot = FALSE;
    // Can stay TRUE after m_bHot has gone FALSE, because the focus also holds it.
    BOOL m_bHighlighted = FALSE;
    CToolTipCtrl m_coolTooltip;
    BOOL m_bCoolInitialized = FALSE;
};
