// A static text control turned into a link: link colours, a hand cursor, an
// underline (always, never, or while hovered), a tooltip with the address,
// the window shrunk to its text, and a click that opens the address.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"

class CHyperLink : public CStatic {
public:
    CHyperLink();
    ~CHyperLink() override;

    // Stores the address; with a window, fits the window to its text and
    // shows the address as the tooltip. The window text is left as it is.
    void SetURL(CString url);
    CString GetURL() const { return m_url; }
    // 1 always underlined, 0 never, -1 only while the mouse is over the link.
    // A mode set before subclassing is reset by it.
    void SetUnderline(int mode);
    int GetUnderline() const { return m_underline; }
    void SetTooltipText(LPCWSTR text);

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    void FitWindowToText();
    void LoadLinkCursor();
    // Invalidates the link and what lies under it in the parent (its client
    // rectangle, extended downwards by extraBottom).
    void RepaintUnder(int extraBottom);

    afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClicked();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    // Draws the window text as the static control would, in the face of
    // `font` without its underline, and underlines it when `font` has one.
    void PaintText(HDC dc, HFONT font);

    COLORREF m_linkColor = 0xEE0000;
    COLORREF m_visitedColor = 0x8B1A55;
    COLORREF m_hoverColor = 0x0000FF;
    BOOL m_overControl = FALSE;
    BOOL m_visited = FALSE;
    int m_underline = -1;
    BOOL m_adjustToFit = TRUE;
    CString m_url;
    CFont m_underlineFont;
    CFont m_plainFont;
    HCURSOR m_linkCursor = nullptr;
    CToolTipCtrl m_tooltip;
    UINT m_timerId = 100;
};

// Opens an address or document with the shell's "open" verb. When that
// fails, runs the browser command registered for ".htm" with the address
// (quoted, without a shell). Returns the last result: above 32 is success.
int OpenUrl(LPCWSTR url, int showCommand);

// The default value of a registry key, copied into out (at most outCount
// characters, terminated). 0 on success, else the registry error.
LONG ReadRegistryDefault(HKEY root, LPCWSTR subKey, LPWSTR out, int outCount);

// The command line that opens `url` with a browser command from the registry:
// the command cut before its "%1" placeholder (quoted or not), one blank, then
// the address in double quotes (a double quote inside it is escaped as %22 and
// backslashes at its end are doubled, so the address is always one argument).
CString BuildBrowserCommand(LPCWSTR command, LPCWSTR url);

// "Unable to open hyperlink:\n\n" and the text for a ShellExecute-style code,
// in a message box.
void ReportOpenError(int code);
CString OpenErrorText(int code);
