// The owner-drawn push button of the dialogs: up to three state bitmaps (with
// a transparent colour) or two icons, a caption, a flat look with mouse-over
// highlighting, a tooltip, a cursor, a drop-down menu, and optionally the
// parent's background painted under itself.
//
// The button must carry BS_OWNERDRAW in its template: subclassing does not
// change the style.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"
#include "widgets/BCMenu.h"

// Posted to the parent on mouse moves (wParam: the button's window).
#define WM_BUTTONST_MOUSEMOVE (WM_USER + 1)

// Stand-ins for the second image of SetIcons and SetBitmaps: a grayscale or a
// darker copy of the first.
#define BTNST_AUTO_GRAY ((INT_PTR)-2)
#define BTNST_AUTO_DARKER ((INT_PTR)-3)

class CButtonST : public CButton {
public:
    enum { ALIGN_HORIZ = 0, ALIGN_VERT = 1, ALIGN_HORIZ_RIGHT = 2 };
    enum { BTNST_OK = 0, BTNST_INVALIDRESOURCE = 1, BTNST_FAILEDMASK = 2 };
    enum {
        BTNST_COLOR_BK_IN = 0,
        BTNST_COLOR_FG_IN,
        BTNST_COLOR_BK_OUT,
        BTNST_COLOR_FG_OUT,
        BTNST_COLOR_BK_FOCUS,
        BTNST_COLOR_FG_FOCUS,
        BTNST_MAX_COLORS
    };

    CButtonST();
    ~CButtonST() override;

    // -- images ---------------------------------------------------------------
    int SetIcons(HICON in, HICON out);
    int SetIconResourcesSized(UINT inId, int inCx, int inCy, int outId, int outCx, int outCy);
    int SetIconResources(UINT inId, int outId = 0);
    int SetBitmaps(HBITMAP in, COLORREF inTransparent, HBITMAP out = nullptr, COLORREF outTransparent = 0,
                   HBITMAP pressed = nullptr, COLORREF pressedTransparent = 0);
    int SetBitmapResources(UINT inId, COLORREF inTransparent, UINT outId = 0, COLORREF outTransparent = 0,
                           UINT pressedId = 0, COLORREF pressedTransparent = 0);
    // Bitmaps whose masks were made beforehand with CreateImageMask (on any
    // thread), in SetBitmaps' order; the button owns them all, also when it
    // refuses them (a missing mask or a handle that is not a bitmap).
    struct PreparedBitmap {
        HBITMAP image;
        HBITMAP mask;
        COLORREF transparent;
    };
    int SetPreparedBitmaps(const PreparedBitmap images[3]);
    // `image` with its mask (none when it is not a bitmap); the image's
    // transparent pixels are blackened, as CreateImageMask does.
    static PreparedBitmap PrepareBitmap(HBITMAP image, COLORREF transparent);
    void FreeImages(BOOL destroy = TRUE);

    // -- look and behaviour ---------------------------------------------------
    int SetCursorResource(UINT id, BOOL repaint = TRUE);
    // A cursor the caller loaded, now the button's (nullptr: none).
    void SetCursorHandle(HCURSOR cursor, BOOL repaint = TRUE);
    int SetDrawBorder(BOOL draw = TRUE, BOOL repaint = TRUE);
    void SetTransparentBackground(BOOL repaint = TRUE);
    void InitTooltip();
    // The tooltip window is made when the mouse first moves over the button.
    void SetTooltipText(LPCWSTR text, BOOL activate = TRUE);

    // -- generated images (pure GDI; the caller owns the result) -------------
    // A monochrome mask, 1 where `source` has the transparent colour; those
    // pixels of `source` are blackened in place.
    static HBITMAP CreateImageMask(HBITMAP source, DWORD width, DWORD height, COLORREF transparent);
    static HBITMAP CreateGrayBitmap(HBITMAP source, DWORD width, DWORD height, COLORREF transparent);
    static HBITMAP CreateDarkerBitmap(HBITMAP source, DWORD width, DWORD height, COLORREF transparent);
    static HICON CreateGrayIcon(HICON icon);
    static HICON CreateDarkerIcon(HICON icon);
    static COLORREF DarkenColor(COLORREF colour, double factor);

    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    // The layers of the drawing, in the order DrawItem calls them.
    virtual DWORD PaintBackground(CDC* dc, RECT* rect);
    virtual DWORD PaintBorder(CDC* dc, RECT* rect);
    virtual void PaintIcon(CDC* dc, BOOL hasTitle, const RECT* itemRect, RECT* captionRect, BOOL pressed,
                           BOOL disabled);
    virtual void PaintBitmap(CDC* dc, BOOL hasTitle, const RECT* itemRect, RECT* captionRect, BOOL pressed,
                             BOOL disabled);
    virtual void PaintText(CDC* dc, LPCWSTR text, const RECT* itemRect, RECT* captionRect, BOOL pressed, BOOL disabled);
    void PaintParentBackground(CDC* dc);
    void LayoutImage(BOOL hasTitle, const RECT* itemRect, RECT* captionRect, BOOL pressed, DWORD width, DWORD height,
                     RECT* imageRect);
    void CancelHover();
    // Index of the state image in m_icons (bitmaps: false) or m_bitmaps.
    int StateImage(bool bitmaps, BOOL pressed) const;
    void DropBackground();
    // Makes the tooltip window if need be and gives it the kept text.
    void ApplyTooltipText();

    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnSysColorChange();
    afx_msg BOOL OnClicked();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnCancelMode();
    afx_msg UINT OnGetDlgCode();
    afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu);
    afx_msg void OnMeasureItem(int idCtl, LPMEASUREITEMSTRUCT mis);
    afx_msg LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    struct IconRecord {
        HICON handle;
        DWORD width;
        DWORD height;
    };
    struct BitmapRecord {
        HBITMAP handle;
        DWORD width;
        DWORD height;
        HBITMAP mask;
        COLORREF transparent;
    };
    struct MenuCallback {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct SoundRecord {
        WCHAR name[260];
        LPCWSTR sound;
        HMODULE module;
        DWORD flags;
    };

    BOOL m_showDisabledBitmap = TRUE;
    POINT m_imageMargin = {3, 3};
    POINT m_pressedOffset = {1, 1};
    BOOL m_flat = TRUE;
    BOOL m_mouseOver = FALSE;
    BOOL m_transparent = FALSE;
    BOOL m_pressed = FALSE;
    BOOL m_focused = FALSE;
    BOOL m_disabled = FALSE;
    BOOL m_defaultButton = FALSE;
    BOOL m_checkBox = FALSE;
    BYTE m_align = ALIGN_HORIZ;
    BOOL m_drawBorder = TRUE;
    BOOL m_drawFlatFocus = FALSE;
    COLORREF m_colors[BTNST_MAX_COLORS] = {};
    HWND m_menuTarget = nullptr;
    BOOL m_menuShown = FALSE;
    BCMenu m_menu;
    HCURSOR m_cursor = nullptr;
    CToolTipCtrl m_tooltip;
    CDC m_backgroundDC;
    CBitmap m_backgroundBitmap;
    // What m_backgroundDC held before, selected back before the DC goes (a
    // handle: the framework's wrappers of it do not outlive a message).
    HGDIOBJ m_oldBackgroundBitmap = nullptr;
    BOOL m_trackInactive = TRUE;
    int m_checked = 0;
    DWORD m_tooltipStyle = 0;
    CString m_tooltipText;  // the tooltip's text, kept until its window is made
    BOOL m_tooltipActive = FALSE;
    BOOL m_tooltipWaiting = FALSE;
    WCHAR m_url[260] = {};
    IconRecord m_icons[2] = {};
    BitmapRecord m_bitmaps[3] = {};
    MenuCallback m_menuCallback = {};
    SoundRecord m_sounds[2] = {};
};
