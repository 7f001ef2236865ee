// The progress window of long work under the main window: DVD authoring,
// burning and erasing. Modeless, at most one at a time (g_pProgressDlg). While
// it is open its owner and the main window are disabled; Cancel asks and then
// tells the owner, it never stops anything itself.
#pragma once

#include "framework/framework.h"

// The windows a progress or loading box disables while it shows. Each is
// enabled again only when it was enabled before: a main window held by a
// modal dialog (the burn or the settings dialog) stays held after the box,
// or it would take clicks and come above that dialog.
class CHeldWindows {
public:
    void Hold(CWnd* first, CWnd* second = nullptr);
    void Release();

private:
    HWND m_windows[2] = {};
    bool m_enable[2] = {};
};

// Sent to the owner when the user confirms cancelling a conversion (mode 3).
// lParam: a record held in OwnMessages during the call; the owner takes no
// cancel without it.
const UINT WM_CANCEL_CONVERT = WM_APP + 0x94;
// Sent to the owner when the user confirms cancelling a burn (mode 2); lParam
// as for WM_CANCEL_CONVERT.
const UINT WM_BURNER_ABORT = WM_USER + 0x71;

class CProgressDlg : public CDialog {
public:
    enum { IDD = 106 };
    enum { IDC_STATUS = 1059, IDC_PROGRESS = 1063, IDC_CANCEL_BUTTON = 1064 };
    enum Mode { MODE_AUTHORING = 0, MODE_BURNING = 2, MODE_CONVERTING = 3, MODE_ERASING = 4 };

    explicit CProgressDlg(CWnd* parent = nullptr);
    ~CProgressDlg() override;

    void Show(const CString& title, int mode, CWnd* owner);
    void SetProgress(int percent, const CString& text);
    BOOL IsOpen() const;
    void Close();
    BOOL DestroyWindow() override;

    int GetMode() const { return m_nMode; }
    BOOL IsShowing() const { return m_bShowing; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnCancelButton();
    DECLARE_MESSAGE_MAP()

private:
    // Cancel and the close box: the mode's question, then the mode's message.
    void AskToCancel();

    CProgressCtrl m_progress;
    CStatic m_status;
    BOOL m_bShowing = FALSE;
    CWnd* m_pOwner = nullptr;
    CHeldWindows m_held;
    int m_nMode = 0;
};

extern CProgressDlg* g_pProgressDlg;
// SW_SHOW: progress windows are shown; SC_MINIMIZE: the user keeps the program
// minimised, so a later progress window starts hidden.
extern int g_nProgressShowState;
void ResetProgressShowState();

// The application's main window, or NULL.
CWnd* AppMainWindow();
// The one progress window (g_pProgressDlg): a new one replaces any left open;
// closing deletes it.
void OpenProgressWindow(const CString& title, int mode, CWnd* owner);
void CloseProgressWindow();
// Shows a window that may be gone (null or destroyed: nothing happens). A
// visible window stays where it is (showing it again would activate it and
// bring it above the dialogs it owns).
void ShowWindowOf(CWnd* wnd);
