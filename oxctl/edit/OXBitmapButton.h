// COXBitmapButton: an owner-drawn push button showing an image (from an image
// list, or a small animation window) with a caption, an optional drop-down
// arrow, a two- or three-state checked state, hot tracking and a tooltip
// window of its own. Painting runs through a chain of virtual steps so a
// subclass can replace one.
//
// The window text is "caption\ntooltip". The button tells its parent about
// clicks by WM_NOTIFY (BitmapButtonDropDown, BitmapButtonToggle) and lets
// BN_CLICKED reach the parent too.
#pragma once

#include "framework/framework.h"
#include "oxctl/toolbar/base/OXToolTipCtrl.h"

#define BitmapButtonDropDown 0x8066
#define BitmapButtonToggle 0x8067
#define WM_BITMAPBUTTON_CHECKHOVER 0x8065

// Attributes
#define OXBB_DROPDOWN 0x00000001L         // drop-down style
#define OXBB_TOGGLE 0x00000002L           // toggle style
#define OXBB_DROPDOWN_ARROW8 0x00010000L  // the arrow is Marlett "8" instead of "6"
#define OXBB_NODROPDOWNARROW 0x00020000L  // drop-down style without the arrow
#define OXBB_THREESTATE 0x00040000L       // toggle through an indeterminate state
// State
#define OXBB_STATE_CHECKED 0x00000001L
#define OXBB_STATE_INDETERMINATE 0x00000002L

class COXBitmapButton : public CButton {
    DECLARE_DYNAMIC(COXBitmapButton)
public:
    COXBitmapButton();
    ~COXBitmapButton() override;

    // -- virtual steps ---------------------------------------------------------
    virtual BOOL SizeToContent();
    // Image and caption in full, plus the arrow space.
    virtual CSize GetFitSize();
    // (glyph width - arrow gap, 0) while the arrow shows, else (0, 0).
    virtual CSize GetArrowSpace();
    virtual void LayoutImageAndText(UINT itemState, int left, int top, int right, int bottom, CRect& content,
                                    CRect& imageRect, CRect& textRect);
    virtual void SelectButtonPalette(CDC* dc, UINT itemState, const CRect& content, CPalette*& oldPalette);
    virtual void DrawFrame(CDC* dc, UINT itemState, const CRect& itemRect);
    virtual void DrawImage(CDC* dc, UINT itemState, CImageList* imageList, const CRect& imageRect);
    virtual void DrawText(CDC* dc, UINT itemState, const CString& caption, const CRect& textRect);
    virtual void DrawFocus(CDC* dc, UINT itemState, const CRect& itemRect, const CRect& imageRect);
    virtual void RestorePalette(CDC* dc, UINT itemState, const CRect& content, CPalette* oldPalette);
    virtual int GetArrowGlyphWidth();
    virtual void DrawDropDownArrow(CDC* dc, UINT itemState, const CRect& arrowRect);
    // Run when the parent leaves the notification unhandled (answers 0).
    virtual void OnDropDown();
    virtual void OnToggle();
    // Reflected BN_CLICKED; FALSE so that the parent receives it too.
    virtual BOOL OnClicked();

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // -- looks and state -------------------------------------------------------
    BOOL IsLookEnabled() const;
    // Outside look-only mode this is EnableWindow; returns the previous state.
    BOOL EnableLook(BOOL enable);
    DWORD GetAttrib() const { return m_dwAttrib; }
    void ChangeAttrib(DWORD attrib, BOOL redraw = TRUE);
    BOOL IsDropDown() const { return (m_dwAttrib & OXBB_DROPDOWN) != 0; }
    BOOL IsToggle() const { return (m_dwAttrib & OXBB_TOGGLE) != 0; }
    BOOL HasDropDownArrow() const { return IsDropDown() && (m_dwAttrib & OXBB_NODROPDOWNARROW) == 0; }
    DWORD GetState() const { return m_dwState; }
    void ChangeState(DWORD state, BOOL redraw = TRUE);
    BOOL IsChecked() const { return (m_dwState & OXBB_STATE_CHECKED) != 0; }
    BOOL IsIndeterminate() const { return (m_dwState & OXBB_STATE_INDETERMINATE) != 0; }
    // Next checked state of a drop-down or toggle button; IsChecked afterwards.
    BOOL Toggle();

    CString GetButtonText() const;
    CString GetToolTipText() const;
    // Part `line` (from 1) of `text` split at `separator`; empty when fewer.
    static CString ExtractTextLine(const CString& text, int line, wchar_t separator = L'\n');

    BOOL HasToolTip() const { return m_toolTip.GetSafeHwnd() != nullptr; }
    BOOL EnableToolTip(BOOL enable);
    COXToolTipCtrl* GetToolTip() { return &m_toolTip; }

    COLORREF GetTextColor() const { return m_textColor; }
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    DWORD GetHorizontalAlignment() const;
    DWORD GetVerticalAlignment() const;
    CSize GetImageSize() const;
    CSize GetTextSize(BOOL fit);
    CSize GetClientSize() const;
    CFont* GetTextFont();

    // The image list (image 0 normal, 1 hot-track look and indeterminate,
    // 2 disabled); the button copies the handle and owns the copy.
    BOOL SetImageList(HIMAGELIST list);
    CImageList* GetImageList() { return &m_imageList; }
    void SetHotTrackLook(BOOL on) { m_bHotTrackLook = on; }
    BOOL IsHotTrackLook() const { return m_bHotTrackLook; }
    BOOL IsHot() const { return m_bHot; }

    // Pure geometry, used by the layout and the fitting size: `style` gives
    // the alignment bits.
    void CalcLayout(DWORD style, const CRect& content, CSize imageSize, CSize textSize, CRect& imageRect,
                    CRect& textRect) const;
    CSize CalcFitSize(DWORD style, CSize imageSize, CSize textSize) const;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    void CheckHover(CPoint screenPoint);
    void CheckLeave();
    // Lets go of the mouse and the hot state (disabled, hidden, capture lost).
    void DropHot();
    void CaptureBackground();
    void RecaptureBackground();
    // Toggle by a mouse or key handler just before the system's BN_CLICKED.
    void ToggleForClick();

    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg LRESULT OnBmClick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnCheckHover(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnClickedReflect();
    DECLARE_MESSAGE_MAP()

    CAnimateCtrl m_animateCtrl;
    BOOL m_bAnimationPlaying = FALSE;
    CImageList m_imageList;
    CPalette m_palette;
    COLORREF m_textColor = RGB(0, 0, 0);
    CFont m_textFont;
    COXToolTipCtrl m_toolTip;
    BOOL m_bHotTrackLook = FALSE;  // the flat look
    BOOL m_bHot = FALSE;
    BOOL m_bMouseDown = FALSE;  // left button held on the button
    BOOL m_bTransparentLook = FALSE;
    CImageList m_backgroundImage;
    BOOL m_bBackgroundGrabbed = FALSE;
    HCURSOR m_hEnabledCursor = nullptr;
    HCURSOR m_hDisabledCursor = nullptr;
    BOOL m_bLookOnlyMode = FALSE;
    BOOL m_bEnabledLook = FALSE;
    BOOL m_bTabStopWithLook = FALSE;
    BOOL m_bDrawDropdownSeparator = TRUE;  // the etched line before the arrow
    // Drawing metrics: negative values inflate inwards.
    CPoint m_ptImageOffset{-5, -5};
    CPoint m_ptTextOffset{-7, -6};
    CPoint m_ptOuterFocusOffset{0, 0};
    CPoint m_ptInnerFocusOffset{-4, -4};
    CSize m_szFocusEllipse{7, 6};
    CPoint m_ptDownOffset{2, 2};
    CPoint m_ptCheckedOffset{1, 1};
    CPoint m_ptHotOffset{-1, -1};
    int m_nArrowGap = -2;
    int m_nArrowVerticalInset = -5;
    DWORD m_dwAttrib = 0;
    int m_nArrowWidth = 0;
    DWORD m_dwState = 0;

    static COLORREF s_clrBtnFace;

private:
    // BN_CLICKED that follows a toggle by the button's own mouse or key
    // handler, and the state before that toggle.
    BOOL m_bClickToggled = FALSE;
    DWORD m_dwStateBeforeClick = 0;
};
