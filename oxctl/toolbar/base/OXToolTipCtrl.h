// COXToolTipCtrl: a tooltip popup of our own (not the common control). The
// owner relays its mouse and key messages; a tool that the cursor rests on
// for the initial delay shows its text below the cursor. A text holding a
// carriage return has a short and an extended part: the tip shows the short
// one with a small arrow, and a click on the tip switches parts.
#pragma once

#include "framework/framework.h"

// One tool: a rectangle of some window (in the client coordinates of the
// control's parent) with its text.
class COXToolTipInfo : public CObject {
    DECLARE_DYNAMIC(COXToolTipInfo)
public:
    UINT nFlags = 0;      // copied into hit records, not interpreted
    HWND hWnd = nullptr;  // window and id together name the tool
    UINT nIDTool = 0;
    CRect rectBounds;
    int nCallback = 0;  // -1: the text is asked from the parent each time
    CString strText;
    int nWidth = 0;                      // text width limit; 0 means the widest line
    COLORREF clrTextColor = 0xFF000000;  // 0xFF000000: COLOR_INFOTEXT
    COLORREF clrBackColor = 0xFF000000;  // 0xFF000000: COLOR_INFOBK
    DWORD dwUser = 0;
};

// What a hit test reports about the tool under a point.
struct ToolHitInfo {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT uId;
    RECT rect;
    HINSTANCE hinst;   // the module's current resource instance
    LPCWSTR lpszText;  // the text, or LPSTR_TEXTCALLBACKW
    DWORD dwUser;
    void* lpReserved;  // never set
    int nWidth;
    COLORREF clrText;
    COLORREF clrBack;
};

class COXToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(COXToolTipCtrl)
public:
    COXToolTipCtrl();
    ~COXToolTipCtrl() override;

    // The tip window, owned by the parent's window. Comes before AddTool,
    // which converts rectangles through the parent.
    BOOL Create(CWnd* parent);
    // `text` may be LPSTR_TEXTCALLBACKW. Without `rect` the tool covers the
    // window rectangle of `wnd`; a given one is in client coordinates of `wnd`.
    BOOL AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect = nullptr, UINT id = 0);
    // Removes every tool with that window and id.
    void RemoveTool(CWnd* wnd, UINT id = 0);
    void RelayEvent(MSG* msg);

    virtual CRect CalculateTipRect(POINT* point, COXToolTipInfo* tool, CRect* textRect);
    virtual CRect CalculateTextRect(CString text, int width);

    // The field `index` (from 0) of `text` split at `separator`; empty when
    // there are fewer fields.
    static CString GetFieldFromString(const CString& text, int index, wchar_t separator);
    // The system status-bar font (one copy for all controls); NULL when the
    // metrics cannot be read.
    static LOGFONTW* GetSystemTipFont();
    BOOL SetTipFont(const LOGFONTW* logFont, BOOL redraw);

    COXToolTipInfo* FindTool(HWND wnd, UINT id) const;
    int GetToolCount() const { return static_cast<int>(m_arrTools.GetSize()); }
    COXToolTipInfo* GetCurrentTool() const { return m_pCurrentTool; }
    BOOL IsExtended() const { return m_bExtended; }
    BOOL IsTwoPart() const { return m_bTwoPart; }
    // The text the tip shows for a tool (parts and padding applied).
    CString GetToolText(COXToolTipInfo* tool);

protected:
    void ArmTool(COXToolTipInfo* tool);
    void Hide();
    void ShowTip(POINT* point, BOOL extended);
    // `point` is in the parent's client coordinates.
    BOOL HitTest(HWND window, POINT point, ToolHitInfo* info) const;
    COXToolTipInfo* ToolFromPoint(POINT point) const;
    BOOL IsCursorInTool(COXToolTipInfo* tool) const;
    BOOL IsCursorInTip() const;
    HWND GetToolWindowFromPoint(POINT point) const;
    CPoint CursorInParent() const;
    // The cursor in screen coordinates. Every decision of the control reads
    // the cursor here, so a test can hold it still while other programs on
    // the same desktop move the real one.
    virtual CPoint GetCursorScreenPos() const;

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnDestroy();
    afx_msg void OnSettingChange(UINT flags, LPCWSTR section);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pParent = nullptr;
    CRect m_rectMargin{2, 2, 3, 3};
    int m_nDefaultWidth = 0;
    CPoint m_ptOffset{0, 20};
    CFont m_font;
    LOGFONTW m_logFont{};
    UINT m_uTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX;
    BOOL m_bSysFont = TRUE;
    COXToolTipInfo* m_pCurrentTool = nullptr;
    UINT m_nCheckInterval = 500;
    UINT m_nDisplayTime = 5000;
    UINT m_nElapsedTime = 0;
    UINT m_nInitialDelay = 500;
    BOOL m_bActive = TRUE;
    BOOL m_bHidden = FALSE;
    BOOL m_bTwoPart = FALSE;
    BOOL m_bExtended = FALSE;
    COLORREF m_clrDefaultBack = 0xFF000000;
    COLORREF m_clrDefaultText = 0xFF000000;
    HWND m_hPrevFocus = nullptr;
    CObArray m_arrTools;
};
