// CTaskbarNotifier: a small skinned popup that slides out of the screen edge
// where the taskbar lies, stays a while and slides back. The skin's key
// colour is cut out of the window; the text is underlined and the cursor is a
// hand while the pointer rests on it; a click tells the parent with
// WM_NOTIFIER_CLICK.
#pragma once

#include "framework/framework.h"

// Posted to the parent on a click (wParam 0, lParam 0), as one of the
// program's own requests (OwnMessages::PostRequest).
const UINT WM_NOTIFIER_CLICK = 0x0C4B;

// Where the popup starts (just beyond the taskbar edge) and how fast it moves,
// from the work area and the screen size. The edges: 1 top, 2 left, 3 right,
// 4 bottom. Intervals are 0 when the skin is too small to move in steps.
struct NotifierPlacement {
    int nEdge = 4;
    int nStartX = 0;
    int nStartY = 0;
    UINT nAppearStep = 0;
    UINT nDisappearStep = 0;
};
NotifierPlacement ComputeNotifierPlacement(const RECT& workArea, int screenWidth, int screenHeight, int skinWidth,
                                           int skinHeight, int step, UINT appearMs, UINT disappearMs);

// The bitmap as 24-bit pixels (blue, green, red), top row first, `width`
// pixels a row with no padding; false when it cannot be read.
bool ReadBitmapPixels24(HBITMAP bitmap, int width, int height, BYTE* pixels);

class CTaskbarNotifier : public CWnd {
    DECLARE_DYNAMIC(CTaskbarNotifier)
public:
    enum { kTimerAppear = 1, kTimerStay = 2, kTimerDisappear = 3 };
    enum { kHidden = 0, kAppearing = 1, kStaying = 2, kDisappearing = 3 };

    CTaskbarNotifier();
    ~CTaskbarNotifier() override;
    CTaskbarNotifier(const CTaskbarNotifier&) = delete;
    CTaskbarNotifier& operator=(const CTaskbarNotifier&) = delete;

    bool Create(CWnd* parent);
    // Loads the skin; -1 in red, green or blue keeps the whole rectangle.
    bool SetSkin(UINT bitmapId, short red = -1, short green = -1, short blue = -1);
    // Styles: 1 bold, 2 italic, 4 underline.
    void SetTextFont(LPCWSTR faceName, int pointSizeTenths, int normalStyle, int hoverStyle);
    void SetTextColors(COLORREF normal, COLORREF hover);
    void SetTextRect(const RECT& rect);
    // Shows the text: slides in, or, while shown, shows the new text and
    // restarts the stay. Callable from any thread: another thread's call is
    // handed to the window's own thread. False (nothing shown) without a
    // window or a skin.
    bool Show(LPCWSTR text, UINT appearMs, UINT stayMs, UINT disappearMs);
    void Hide();

    int GetState() const { return m_nState; }
    int GetSkinWidth() const { return m_nSkinWidth; }
    int GetSkinHeight() const { return m_nSkinHeight; }
    CString GetText() const { return m_strText; }
    bool IsPointerOver() const { return m_bPointerOver != 0; }

    // The skin's window region: the rectangle of the bitmap's width down to a
    // multiple of 4, without the pixels of the key colour. NULL on failure.
    static HRGN MakeRegionFromBitmap(HBITMAP bitmap, BYTE red, BYTE green, BYTE blue);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnShowRequest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowOnOwnThread(const CString& text, UINT appearMs, UINT stayMs, UINT disappearMs);
    void MoveToCurrent();
    void RepaintNow();

    CWnd* m_pParent;
    CFont m_fontNormal;
    CFont m_fontHover;
    COLORREF m_crNormal;
    COLORREF m_crHover;
    HCURSOR m_hHandCursor;
    CBitmap m_skin;
    HRGN m_hSkinRegion;
    RECT m_rcText;
    int m_nSkinWidth;
    int m_nSkinHeight;
    CString m_strText;
    int m_bPointerOver;
    int m_nState;
    UINT m_nAppearMs;
    UINT m_nStayMs;
    UINT m_nDisappearMs;
    UINT m_nAppearStep;
    UINT m_nDisappearStep;
    int m_nStartX;
    int m_nStartY;
    int m_nCurrentX;
    int m_nCurrentY;
    int m_nEdge;
    int m_nStep;
};
