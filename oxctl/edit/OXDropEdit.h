// COXDropEdit<T>: an edit class T with a push button in its non-client area,
// beside the text. The control draws the button itself and runs the drop
// operation when the button is clicked or the accelerator (Alt+Enter) is
// pressed. The mouse is not captured while the button is held: a timer polls
// the button state, and a release anywhere else only ends the tracking.
#pragma once

#include "framework/framework.h"

#include <type_traits>

// Timer of the button tracking.
#define OX_DROPEDIT_TRACK_TIMER 227

// A press on the button sets m_bPressed and starts the timer, and TrackButton then keeps
// m_bDrawnPressed in step with the cursor. Release ends the tracking, and OnDropButton follows
// only when the mouse button comes up over the button. The accelerator reaches OnDropButton
// without any tracking.
template <class T>
class COXDropEdit : public T {
    // Only edit classes can host the button (checked when compiling, so no
    // object of a wrong kind can exist).
    static_assert(std::is_base_of<CEdit, T>::value, "COXDropEdit needs an edit class");

public:
    COXDropEdit() : m_nButtonWidth(::GetSystemMetrics(SM_CXHTHUMB)) {}
    ~COXDropEdit() override = default;

    // The drop operation: the drop menu, when one is set, below the control.
    virtual void OnDropButton()
    {
        if (m_pDropMenu == nullptr || m_pDropMenu->GetSafeHmenu() == nullptr)
            return;
        CRect window;
        this->GetWindowRect(&window);
        // The menu hangs from the side the button is on, lined up with that edge of the window.
        if (m_bButtonOnLeft)
            m_pDropMenu->TrackPopupMenu(TPM_LEFTALIGN, window.left, window.bottom, this);
        else
            m_pDropMenu->TrackPopupMenu(TPM_RIGHTALIGN, window.right, window.bottom, this);
        // TrackPopupMenu returns once the menu has closed, and the edit then takes the focus.
        this->SetFocus();
    }

    // Hook for derived classes, run once when the control is set up; its result is not used.
    virtual BOOL InitDropEdit() { return TRUE; }

    // The frame, sunken when pressed; returns the face inside it.
    virtual CRect DrawButtonFrame(CDC* dc, CRect rect, BOOL pressed)
    {
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
        const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        dc->Draw3dRect(&rect, pressed ? shadow : highlight, pressed ? highlight : shadow);
        // The rectangle is a copy, so shrinking it leaves the caller's button rectangle as it was
        // and yields the face to return.
        rect.DeflateRect(1, 1);
        dc->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
        return rect;
    }

    virtual void DrawButtonText(CDC* dc, CRect rect, BOOL pressed)
    {
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        // The dots are grey in just the cases where CanDrop refuses the button.
        const BOOL grey = !this->IsWindowEnabled() || (this->GetStyle() & ES_READONLY) != 0;
        const COLORREF oldColour = dc->SetTextColor(::GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        if (pressed) {
            rect.left += 1;
            rect.top += 1;
        }
        dc->DrawText(L"...", 3, &rect, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        dc->SetTextColor(oldColour);
        dc->SetBkMode(oldMode);
    }

    // In client coordinates, just outside the client area; empty when hidden.
    CRect GetButtonRect() const
    {
        // With a client area 80 pixels wide and a 17-pixel button, the button covers x 80 to 97 on
        // the right or -17 to 0 on the left. WM_NCCALCSIZE has cut this strip from the client
        // area.
        if (!m_bButtonShown || this->m_hWnd == nullptr)
            return CRect();
        CRect client;
        this->GetClientRect(&client);
        if (m_bButtonOnLeft)
            return CRect(client.left - m_nButtonWidth, client.top, client.left, client.bottom);
        return CRect(client.right, client.top, client.right + m_nButtonWidth, client.bottom);
    }

    BOOL IsOverButton(CPoint screenPoint) const
    {
        if (!m_bButtonShown || this->m_hWnd == nullptr)
            return FALSE;
        CRect button = GetButtonRect();
        this->ClientToScreen(&button);
        return button.PtInRect(screenPoint);
    }

    BOOL IsButtonPressed() const { return m_bPressed; }
    // While the mouse button is held and the cursor has slid off, the button is still pressed but
    // drawn raised.
    BOOL IsButtonDrawnPressed() const { return m_bPressed && m_bDrawnPressed; }

protected:
    void PreSubclassWindow() override
    {
        if (!this->IsCreatingThisWindow() && !m_bDropInitialized) {
            m_bDropInitialized = TRUE;
            InitDropEdit();
            // The next message reserves the button (WM_NCCALCSIZE), so it
            // shows without resizing the control.
            m_bFrameChangePending = TRUE;
        }
        T::PreSubclassWindow();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A newly created window is set up on the first message after WM_CREATE, when T has
        // finished its own creation. An attached window was already set up in PreSubclassWindow.
        if (!m_bDropInitialized && m_bCreated) {
            m_bDropInitialized = TRUE;
            InitDropEdit();
        }
        if (m_bFrameChangePending) {
            // The flag must be cleared first: SetWindowPos sends messages back into this function,
            // and each would otherwise call SetWindowPos again.
            m_bFrameChangePending = FALSE;
            if (this->m_hWnd != nullptr)
                this->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }

        switch (message) {
        case WM_DESTROY: StopTimer(); return T::WindowProc(message, wParam, lParam);
        case WM_NCCALCSIZE: {
            // T takes off its border first, so the button strip comes out of what remains, inside
            // the border.
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (m_bButtonShown && lParam != 0) {
                // Both forms of lParam, a RECT or an NCCALCSIZE_PARAMS, begin with the rectangle
                // to shrink.
                RECT* first = reinterpret_cast<RECT*>(lParam);
                // A control no wider than the button gets a client area of zero width instead of
                // an inverted one. Otherwise 100 pixels with a 17-pixel button leave 83.
                if (m_nButtonWidth >= first->right - first->left)
                    first->right = first->left;
                else if (m_bButtonOnLeft)
                    first->left += m_nButtonWidth;
                else
                    first->right -= m_nButtonWidth;
            }
            return result;
        }
        case WM_PAINT:
        case WM_NCPAINT: {
            // The button is painted after T, so the system's frame cannot cover it.
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (m_bButtonShown)
                PaintButton();
            return result;
        }
        case WM_NCHITTEST:
            // Reporting a border makes clicks on the button arrive as the WM_NCLBUTTONDOWN and
            // WM_NCLBUTTONUP handled below. The casts to short keep negative coordinates, which
            // occur on a monitor to the left of or above the primary one.
            if (IsOverButton(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))))
                return HTBORDER;
            return T::WindowProc(message, wParam, lParam);
        case WM_NCLBUTTONDOWN: {
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (CanDrop() &&
                IsOverButton(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))))) {
                m_bPressed = TRUE;
                m_bDrawnPressed = TRUE;
                this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
                m_nTimerID = this->SetTimer(OX_DROPEDIT_TRACK_TIMER, 200);
            }
            return result;
        }
        case WM_NCLBUTTONUP: {
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (m_bPressed &&
                IsOverButton(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))))) {
                // Tracking ends before the drop, because the drop menu runs its own message loop
                // and the button would stay pressed, with its timer running, until the menu
                // closed.
                Release();
                OnDropButton();
            }
            return result;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Keys pressed with Alt arrive as WM_SYSKEYDOWN and others as WM_KEYDOWN, so both are
            // checked against the accelerator. A match is not passed on to T.
            if (CanDrop() && wParam == m_nAccelKey && ModifiersDown()) {
                if (m_bPressed)
                    Release();
                OnDropButton();
                return 0;
            }
            return T::WindowProc(message, wParam, lParam);
        case WM_TIMER:
            // Timers with other IDs go on to T.
            if (m_nTimerID != 0 && wParam == m_nTimerID) {
                TrackButton();
                return 0;
            }
            return T::WindowProc(message, wParam, lParam);
        default: {
            const LRESULT result = T::WindowProc(message, wParam, lParam);
            if (message == WM_CREATE)
                m_bCreated = TRUE;
            return result;
        }
        }
    }

    BOOL CanDrop() const { return this->IsWindowEnabled() && (this->GetStyle() & ES_READONLY) == 0; }

    // GetKeyState is negative while a key is down. Only the required keys are tested: with the
    // default 4, Ctrl+Alt+Enter passes as well as Alt+Enter.
    BOOL ModifiersDown() const
    {
        if ((m_nAccelModifiers & 1) != 0 && ::GetKeyState(VK_CONTROL) >= 0)
            return FALSE;
        if ((m_nAccelModifiers & 2) != 0 && ::GetKeyState(VK_SHIFT) >= 0)
            return FALSE;
        if ((m_nAccelModifiers & 4) != 0 && ::GetKeyState(VK_MENU) >= 0)
            return FALSE;
        return TRUE;
    }

    void TrackButton()
    {
        if (!m_bPressed)
            return;
        if (::GetKeyState(VK_LBUTTON) < 0) {
            CPoint cursor;
            ::GetCursorPos(&cursor);
            const BOOL over = IsOverButton(cursor);
            // Redraws only when the cursor crosses the button's edge, not on every tick.
            if (over != m_bDrawnPressed) {
                m_bDrawnPressed = over;
                this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
            }
            return;
        }
        // Released somewhere the control did not see: tracking ends, no drop.
        Release();
    }

    // Ends the tracking and shows the button raised, without dropping; a caller that wants the
    // drop calls OnDropButton afterwards.
    void Release()
    {
        m_bPressed = FALSE;
        m_bDrawnPressed = FALSE;
        StopTimer();
        this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    }

    void StopTimer()
    {
        // 0 means no timer, so calling this again does nothing.
        if (m_nTimerID != 0) {
            this->KillTimer(m_nTimerID);
            m_nTimerID = 0;
        }
    }

    void PaintButton()
    {
        CWindowDC dc(this);
        CRect button = GetButtonRect();
        CRect window;
        this->GetWindowRect(&window);
        // In client coordinates the window's corner is negative by the width of the border.
        // Subtracting it moves the button to window DC coordinates: with a 2-pixel border, x 80
        // becomes 82.
        this->ScreenToClient(&window);
        button.OffsetRect(-window.left, -window.top);
        const BOOL pressed = m_bPressed && m_bDrawnPressed;
        const CRect face = DrawButtonFrame(&dc, button, pressed);
        DrawButtonText(&dc, face, pressed);
    }

    BOOL m_bButtonOnLeft = FALSE;
    int m_nButtonWidth;
    // This flag, the side and the width take effect on the layout only in WM_NCCALCSIZE, so
    // changing one on a live window needs a SetWindowPos with SWP_FRAMECHANGED.
    BOOL m_bButtonShown = TRUE;
    BOOL m_bPressed = FALSE;
    BOOL m_bDrawnPressed = FALSE;
    BOOL m_bDropInitialized = FALSE;
    BOOL m_bCreated = FALSE;
    BOOL m_bFrameChangePending = FALSE;
    UINT_PTR m_nTimerID = 0;
    // Not owned: this class never deletes the menu, so it must outlive its use here. Null means
    // the default drop does nothing.
    CMenu* m_pDropMenu = nullptr;
    UINT m_nAccelKey = VK_RETURN;
    UINT m_nAccelModifiers = 4;  // 1 Ctrl, 2 Shift, 4 Alt; other modifiers are not looked at
};
