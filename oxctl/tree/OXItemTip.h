// Item tips: when the mouse rests on a report list view's cell whose text is
// cut off, the full text shows in a borderless popup laid over the cell. It
// hides when the mouse leaves the popup, a key is pressed or the control
// moves. The hooked control (WM_ITEMTIP_GETINFO) and its parent
// (NM_ITEMTIP_GETINFO) may change what is shown.
#pragma once

#include "framework/framework.h"
#include "oxctl/tree/OXHookWnd.h"

#define WM_ITEMTIP_GETINFO 0x80CA
#define NM_ITEMTIP_GETINFO 0x80CB

// What is shown, passed between the tip, the control and its parent.
struct COXItemTipInfo {
    POINT point;  // client coordinates of the control
    int row;
    int column;
    RECT rect;  // client coordinates of the control
    WCHAR text[300];
    int maxLength;
    int offset;
    CFont* font;
    COLORREF textColor;  // -1: decided by the information step
    COLORREF backColor;  // -1: the tip's class background
    int alignment;       // DT_LEFT, DT_CENTER, DT_RIGHT
    int result;
};

// Results of the information step.
enum {
    ITEMTIP_SHOW = 1,
    ITEMTIP_NOINFO = 2,
    ITEMTIP_NOCELL = 3,
    ITEMTIP_NOTONTEXT = 4,
    ITEMTIP_NOTHINGTOSHOW = 5,
    ITEMTIP_NOCONTENT = 6,
};

struct NMITEMTIP {
    NMHDR hdr;
    COXItemTipInfo info;
};

class COXItemTipWnd : public CWnd {
public:
    COXItemTipWnd() = default;
    ~COXItemTipWnd() override;

    BOOL Create(CWnd* owner, HBRUSH brush = nullptr);
    virtual void Show(CRect rect, LPCWSTR text, int offset, int alignment, CFont* font, COLORREF textColor,
                      COLORREF backColor);
    // Posts the message to the target (the owner when null) after hiding.
    virtual void Hide(const MSG* message = nullptr, CWnd* target = nullptr);
    BOOL PreTranslateMessage(MSG* msg) override;

    // The work area, or the whole desktop for a topmost owner.
    static void GetScreenArea(CRect& rect, BOOL workArea);
    // Whether `window` is reached from `start` through parents (child
    // windows) or owners (top-level ones).
    static BOOL IsOwnedBy(HWND window, HWND start);
    // The rectangle shifted left when it passes the area's right edge, then
    // right when it passes its left edge.
    static void ShiftIntoArea(CRect& rect, const CRect& area);
    static BOOL IsTopmost(HWND window);

    enum { TIP_TIMER = 221 };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

    CWnd* m_pOwner = nullptr;
    UINT_PTR m_timer = 0;
};

class COXBaseItemTip : public COXHookWnd {
public:
    typedef void (*Callback)(COXBaseItemTip* tip, COXItemTipInfo* info);

    COXBaseItemTip() = default;
    ~COXBaseItemTip() override;

    virtual void GetItemInfo(COXItemTipInfo* info);
    virtual void OnMouseMove();
    virtual BOOL Attach(CWnd* control, Callback callback = nullptr);
    virtual LRESULT Detach();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COXItemTipWnd& GetTipWindow() { return m_tipWnd; }
    CWnd* GetControl() const { return m_pControl; }
    void SetFont(CFont* font) { m_pFont = font; }
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetBackColor(COLORREF colour) { m_backColor = colour; }
    void SetOffset(int offset) { m_offset = offset; }

protected:
    CWnd* m_pControl = nullptr;
    COXItemTipWnd m_tipWnd;
    Callback m_callback = nullptr;
    CFont* m_pFont = nullptr;
    COLORREF m_textColor = static_cast<COLORREF>(-1);
    COLORREF m_backColor = static_cast<COLORREF>(-1);
    int m_offset = 6;
};

class COXItemTip : public COXBaseItemTip {
    DECLARE_DYNAMIC(COXItemTip)
public:
    void GetItemInfo(COXItemTipInfo* info) override;
    // The column whose header item has that display order; -1 when none.
    int OrderToIndex(int order);
};
