// A popup that shows tips written in the HTML drawer's markup. An owner
// registers tools (a window, or a rectangle of one, with the markup of its
// tip and optional looks) and hands every message of its window tree to
// RelayEvent. The tip appears after the mouse rests on a tool, fades in and
// out when asked to, hides after a while, on clicks, keys and deactivation,
// and reports link clicks and a help key to the owner.
//
// The tip's body has rounded corners, an optional triangular anchor whose
// point touches the cursor, a border and a drop shadow over what lies under
// it; every frame is composed off-screen and put on the screen at once.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "framework/wnd.h"
#include "widgets/tooltip/PPHtmlDrawer.h"

// Sent by the drawer when the hovered link changes.
#define WM_TOOLTIP_REPAINT 0x465
// WM_NOTIFY code sent to the owner (with SetNotify) before a tip is shown.
#define NOTIFY_TOOLTIP_DISPLAY 1124

// Which looks a tool brings itself; the others are the tooltip's defaults.
enum ToolTipMask : UINT {
    TIP_MASK_STYLES = 0x01,
    TIP_MASK_EFFECT = 0x02,  // effect and granularity
    TIP_MASK_COLORS = 0x04,
    TIP_MASK_DIRECTION = 0x08,
    TIP_MASK_BEHAVIOUR = 0x10,
    TIP_MASK_TRANSPARENCY = 0x20,
};

enum ToolTipBehaviour : UINT {
    TIP_SHOW_AGAIN = 0x01,     // a move inside the tool shows the tip again once it has gone
    TIP_TRACK_MOUSE = 0x02,    // the tip follows the cursor inside the tool
    TIP_STAY_IN_TOOL = 0x04,   // a move inside the tool keeps the tip
    TIP_STAY_OVER_TIP = 0x08,  // the cursor over the tip keeps it, and its links react
    TIP_NO_AUTO_HIDE = 0x10,
};

// One tool, copied by value.
struct ToolTipInfo {
    UINT m_id = 0;     // handed to link clicks and posted with the help key
    RECT m_rect = {};  // in the tool window's client coordinates; empty: the whole window
    CString m_text;    // markup of the tip; empty shows nothing
    UINT m_mask = 0;
    UINT m_styles = 0;
    UINT m_direction = 0;  // placement code
    UINT m_effect = 0;     // background effect of the body
    UINT m_behaviour = 0;
    BYTE m_granularity = 0;
    BYTE m_transparency = 0;  // 0..100 once shown
    COLORREF m_beginColor = 0, m_midColor = 0, m_endColor = 0;
    UINT m_helpKey = 0;           // virtual key that posts the help message while the tip shows
    UINT m_helpValue = 0;         // its wParam
    BOOL m_underControl = FALSE;  // placed under the control below the cursor, without anchor
    UINT m_extra = 0;
    int m_maxWidth = 0;  // wrapping width of this tool's tip; 0 does not wrap
};

// What the owner gets with NOTIFY_TOOLTIP_DISPLAY; it may change the point
// and the tool (its text included).
struct ToolTipDisplayNotify {
    NMHDR hdr;
    HWND toolWindow;
    POINT* point;
    ToolTipInfo* tool;
};

// The help message ("WM_PPTOOLTIP_VIRTUAL_KEY_CODE"), registered once.
UINT ToolTipHelpMessage();

class CPPToolTip : public CWnd {
public:
    enum TimerId : UINT_PTR {
        TIMER_SHOW = 256,
        TIMER_HIDE = 257,
        TIMER_FADE_IN = 258,
        TIMER_FADE_OUT = 259,
        TIMER_ANIMATION = 260,
    };
    enum State { STATE_HIDDEN = 0, STATE_APPEARING, STATE_SHOWN, STATE_DISAPPEARING };
    // Indexes of the geometry values (SetSize).
    enum SizeIndex {
        SIZE_ROUNDED_CX = 0,
        SIZE_ROUNDED_CY,
        SIZE_MARGIN_CX,
        SIZE_MARGIN_CY,
        SIZE_ANCHOR_WIDTH,
        SIZE_ANCHOR_HEIGHT,
        SIZE_ANCHOR_MARGIN,
        SIZE_RESERVED_1,
        SIZE_RESERVED_2,
        SIZE_COUNT,
    };

    CPPToolTip();
    ~CPPToolTip() override;

    // A topmost tool window owned by `parent`, with the balloon or the plain
    // geometry. FALSE when the window class or the window cannot be made.
    virtual BOOL Create(CWnd* parent, BOOL balloon = TRUE);
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Every message the owner's PreTranslateMessage sees; TRUE when the tip
    // took it (the help key while a tip shows).
    BOOL RelayEvent(MSG* msg);

    // A tool of `window` (NULL: no window); one with an equal rectangle is replaced.
    void AddTool(CWnd* window, const ToolTipInfo& tool);
    // A toolbar whose buttons are tools: a button's tip is the second line of
    // the string resource named like its command.
    void AddToolbar(HWND toolbar);
    void RemoveAllTools();
    int ToolCount() const;

    void SetNotify(BOOL notify);
    void SetHotLinkRepaint(BOOL repaint) { m_hotLinkRepaint = repaint; }
    // Message links of tips go to `window` as `message`, with the link's
    // text as wParam and the shown tool's id as lParam.
    void SetHyperlinkCallback(HWND window, UINT message, LPARAM lParam);
    // 2 auto-hide, 3 initial delay, 4 fade-in step, 5 fade-out step, 6 the
    // animation timer's period; other types are ignored.
    void SetDelayTime(DWORD type, UINT milliseconds);
    UINT GetDelayTime(DWORD type) const;
    void SetBackgroundColor(COLORREF color);
    void SetDefaultBehaviour(UINT behaviour) { m_defaultBehaviour = behaviour; }
    // On, the tip describes the window under the cursor instead of its tools.
    void SetDebugInfo(BOOL on) { m_debugInfo = on; }

    // Requests the tip of `tool` for a screen point instead of the cursor's.
    // Kind 1 stays put while the mouse moves; kind 2 does too, and also
    // keeps its place in the z-order and is not moved to stay on its monitor.
    void ShowTipAt(POINT screenPoint, HWND toolWindow, const ToolTipInfo& tool, int kind, BOOL withDelay = FALSE);

    // -- shape ----------------------------------------------------------------
    void SetSize(int index, int value);
    int GetSize(int index) const;
    void SetDefaultSizes(BOOL balloon = TRUE);
    void SetBorder(COLORREF color, int width = 1, int height = 1);
    void SetBorder(HBRUSH brush, int width = 1, int height = 1);
    // Darkness in percent, at most 100.
    void SetTooltipShadow(int dx, int dy, BYTE darkness = 50, BOOL soft = TRUE, int depthX = 7, int depthY = 7);
    virtual void DrawBorder(HDC dc, HRGN region);

    // Where a tip of `body` goes for the cursor point `p` on `screen`: fills
    // the window and anchor point, moves body and text past the anchor, and
    // answers the placement code it settled on.
    UINT PlaceTip(UINT code, POINT p, POINT& anchor, RECT& body, RECT& window, RECT& text, const RECT& screen) const;
    // The body with its rounded corners and the anchor's triangle (caller owns it).
    HRGN BuildTipRegion(UINT code, int anchorX, int anchorY, int width, int height) const;
    // Composes a frame with the given transparency (0..100) into `dc`, or
    // into the window's own DC when `dc` is NULL.
    void PaintTip(HDC dc, int transparency);

    int GetState() const { return m_state; }
    int GetTransparency() const { return m_transparency; }
    const ToolTipInfo& ShownTool() const { return m_shownTool; }
    HWND ShownToolWindow() const { return m_shownToolWindow; }
    CPPHtmlDrawer& GetDrawer() { return m_drawer; }

protected:
    // -- where the tip meets the system; tests replace these ---------------------
    virtual BOOL RegisterTipClass();
    virtual void StartTimer(UINT_PTR id, UINT milliseconds);
    virtual void StopTimer(UINT_PTR id);
    virtual POINT CursorPosition() const;
    virtual BOOL CursorOverTip() const;
    virtual BOOL IsTipVisible() const;
    virtual void HideTipWindow();
    // Puts the placed tip on the screen, on top of the others unless told to
    // keep its z-order, and takes the mouse capture.
    virtual void ShowTipWindow(int x, int y, int width, int height, BOOL keepZOrder);
    virtual void RedrawTip(int transparency) { PaintTip(nullptr, transparency); }
    virtual RECT VirtualScreen() const;

    // Measures, places and shows the requested tip at the screen point.
    void PrepareAndShowTip(POINT point);
    // The tooltip's looks for what the tool leaves to it.
    void ApplyToolDefaults(ToolTipInfo& tool) const;

    // -- tools and the relay -------------------------------------------------------
    BOOL FindToolAt(HWND window, POINT point, ToolTipInfo& tool) const;
    HWND ToolWindowFromPoint(POINT clientPoint, ToolTipInfo& tool, BOOL requireTool) const;
    // The toolbar under the screen point when it is one of m_toolbars, with
    // the button there as the tool; NULL otherwise.
    HWND ToolbarButtonAt(POINT screenPoint, ToolTipInfo& tool) const;
    // The tip of the debug mode: the window at the client point, its owner
    // and the point, as tables.
    CString DescribeWindowHtml(POINT clientPoint) const;
    void OnRelayedMouseMove(POINT screenPoint);
    void MoveTipToCursor(POINT point);
    void NotifyDisplay(POINT* point, ToolTipInfo* tool);

    // -- the state machine -------------------------------------------------------
    void ScheduleTip(HWND window, const ToolTipInfo& tool, BOOL withDelay, int kind);
    void ShowStep();     // timer 256
    void HideStep();     // timer 257
    void FadeInStep();   // timer 258
    void FadeOutStep();  // timer 259
    void HideTip();      // at once, without fading
    void StartHiding();
    void ArmAutoHide();
    void ForgetShownToolIfShownAgain();
    // What a paint does first: the requested tip becomes the shown one.
    void AdoptNextTool();

    void ReleaseTipCapture();
    void ReleasePlacement();

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnActivateApp(BOOL active, DWORD thread);
    afx_msg LRESULT OnRepaintRequest(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    BOOL m_childWindowMode = TRUE;
    BOOL m_capturing = FALSE;
    CPPHtmlDrawer m_drawer;
    HWND m_owner = nullptr;
    HWND m_notifyWindow = nullptr;
    BOOL m_hotLinkRepaint = TRUE;
    BOOL m_debugInfo = FALSE;
    POINT m_lastMousePoint = {0, 0};
    HWND m_shownToolWindow = nullptr;
    int m_shownKind = 0;  // 0 at the cursor; 1 and 2 at a given point (ShowTipAt)
    ToolTipInfo m_shownTool;
    BOOL m_pendingDelayed = FALSE;
    BOOL m_pending = FALSE;
    HWND m_nextToolWindow = nullptr;
    int m_nextKind = 0;
    ToolTipInfo m_nextTool;
    RECT m_extraRect;  // empty; kept with the tooltip's state, read by nothing
    UINT m_direction = 16;
    int m_transparency = 0;
    int m_state = STATE_HIDDEN;
    COLORREF m_defaultColors[3];
    HBITMAP m_bodyBitmap = nullptr;
    HBITMAP m_underBitmap = nullptr;
    HBRUSH m_borderBrush = nullptr;
    int m_borderWidth = 1, m_borderHeight = 1;
    BOOL m_shadowSoft = TRUE;
    int m_shadowDx = 6, m_shadowDy = 6, m_shadowDepthX = 7, m_shadowDepthY = 7;
    int m_shadowDarkness = 50;
    HRGN m_region = nullptr;
    UINT m_timeAutoHide = 5000;
    UINT m_timeInitial = 500;
    UINT m_timeFadeIn = 0;
    UINT m_timeFadeOut = 0;
    UINT m_defaultBehaviour = 0;
    UINT m_defaultEffect = 0;
    UINT m_defaultDirection = 16;
    UINT m_defaultStyles = 0;
    BYTE m_defaultGranularity = 0;
    BYTE m_defaultTransparency = 0;
    int m_showEffect = 1;
    int m_hideEffect = 1;
    int m_sizes[SIZE_COUNT];
    RECT m_textRect = {}, m_bodyRect = {}, m_windowRect = {};
    // Tools by window, each window's in the order they were added.
    std::map<HWND, std::vector<ToolTipInfo>> m_tools;
    std::vector<HWND> m_toolbars;
};
