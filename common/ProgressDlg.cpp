/*
 * Runs the one progress window that g_pProgressDlg points to, and lends the loading box its
 * helpers for disabling and showing windows. OpenProgressWindow replaces a window still open,
 * SetProgress feeds it, and CloseProgressWindow destroys and deletes it. While it is up,
 * CHeldWindows keeps the owner and the main window disabled. A cancel only sends a request to the
 * owner; the window itself stays until it is closed from outside. g_nProgressShowState outlives
 * each window, so a minimised state carries over to the next one.
 */
#include "common/ProgressDlg.h"

#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "external/skinlib/SkinMagicApi.h"

CProgressDlg* g_pProgressDlg = nullptr;
// Holds SW_SHOW or SC_MINIMIZE once set. At the initial 0, Show creates the window but leaves it
// hidden, so ResetProgressShowState has to run first.
int g_nProgressShowState = 0;

void ResetProgressShowState()
{
    g_nProgressShowState = SW_SHOW;
}

CWnd* AppMainWindow()
{
    CWinApp* app = FwGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

void ShowWindowOf(CWnd* wnd)
{
    // A minimised window still counts as visible, so it is not restored here.
    if (wnd != nullptr && ::IsWindow(wnd->GetSafeHwnd()) && !::IsWindowVisible(wnd->GetSafeHwnd()))
        ::ShowWindow(wnd->GetSafeHwnd(), SW_SHOW);
}

void CHeldWindows::Hold(CWnd* first, CWnd* second)
{
    // Restore the earlier pair first; otherwise a window we disabled ourselves would be recorded
    // as disabled and never enabled again.
    Release();
    CWnd* const windows[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const HWND hwnd = windows[i] != nullptr ? windows[i]->GetSafeHwnd() : nullptr;
        // When owner and main window are the same, slot 0 records it as enabled and slot 1 stays
        // empty.
        if (hwnd == nullptr || !::IsWindow(hwnd) || (i == 1 && hwnd == m_windows[0]))
            continue;
        m_windows[i] = hwnd;
        m_enable[i] = ::IsWindowEnabled(hwnd) != FALSE;
        ::EnableWindow(hwnd, FALSE);
    }
}

void CHeldWindows::Release()
{
    for (int i = 0; i < 2; ++i) {
        // A window that was already disabled before Hold stays disabled. Emptying the slots makes
        // a second Release harmless.
        if (m_windows[i] != nullptr && m_enable[i] && ::IsWindow(m_windows[i]))
            ::EnableWindow(m_windows[i], TRUE);
        m_windows[i] = nullptr;
        m_enable[i] = false;
    }
}

void OpenProgressWindow(const CString& title, int mode, CWnd* owner)
{
    // The old window must give back its held windows before the new one records their state.
    CloseProgressWindow();
    g_pProgressDlg = new CProgressDlg(nullptr);
    g_pProgressDlg->Show(title, mode, owner);
}

void CloseProgressWindow()
{
    if (g_pProgressDlg != nullptr) {
        g_pProgressDlg->Close();
        delete g_pProgressDlg;
        g_pProgressDlg = nullptr;
    }
}

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(CProgressDlg::IDC_CANCEL_BUTTON, &CProgressDlg::OnCancelButton)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD, parent) {}

CProgressDlg::~CProgressDlg()
{
    // The base destructor would not reach our DestroyWindow: call it here so
    // that deleting an open window re-enables its owner and the main window.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_STATUS, m_status);
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SkinSetDialogSkin("GenDialog");
    return TRUE;
}

void CProgressDlg::Show(const CString& title, int mode, CWnd* owner)
{
    if (!::IsWindow(m_hWnd))
        Create(IDD, owner);
    ShowWindow(SW_HIDE);

    m_pOwner = nullptr;
    m_bShowing = FALSE;
    CenterWindow();
    // The range starts at 1, so the control raises the position 0 set next to 1.
    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(1, 100));
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    m_status.SetWindowText(L"");
    Invalidate();

    // Create is skipped for a window that already exists, so the owner is set here as well.
    m_pOwner = owner;
    if (owner != nullptr)
        ::SetWindowLongPtrW(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->GetSafeHwnd()));
    m_nMode = mode;

    m_held.Hold(owner, AppMainWindow());

    m_bShowing = TRUE;
    SetWindowText(title);
    // Work of a few seconds opens and closes the window faster than anyone
    // looking for it: the log keeps that it was shown.
    Log(0, L"[progress] %s\n", (LPCWSTR)title);
    // After a minimise the window stays hidden, yet it exists and takes progress.
    if (g_nProgressShowState == SW_SHOW)
        ShowWindow(SW_SHOW);
    CenterWindow();

    // Authoring and erasing cannot be cancelled, and AskToCancel ignores those modes too.
    HWND cancel = ::GetDlgItem(m_hWnd, IDC_CANCEL_BUTTON);
    ::SetWindowTextW(cancel, GetLanguageString(kStrCancel, L"Cancel"));
    ::EnableWindow(cancel, mode != MODE_AUTHORING && mode != MODE_ERASING);
    Invalidate();
}

void CProgressDlg::SetProgress(int percent, const CString& text)
{
    if (!IsOpen())
        return;
    m_progress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    m_status.SetWindowText(text);
}

BOOL CProgressDlg::IsOpen() const
{
    // Tests existence, not visibility: a hidden window is open as well.
    return m_hWnd != NULL && ::IsWindow(m_hWnd);
}

void CProgressDlg::Close()
{
    m_bShowing = FALSE;
    CWnd* main = AppMainWindow();
    m_held.Release();
    // If the user minimised the program, the end of a step must not bring its windows up.
    if (g_nProgressShowState != SC_MINIMIZE) {
        ShowWindowOf(main);
        ShowWindowOf(m_pOwner);
    }
    if (::IsWindow(m_hWnd))
        CDialog::DestroyWindow();
}

BOOL CProgressDlg::DestroyWindow()
{
    m_held.Release();
    m_bShowing = FALSE;
    return CDialog::DestroyWindow();
}

void CProgressDlg::AskToCancel()
{
    const wchar_t* question = nullptr;
    UINT message = 0;
    if (m_nMode == MODE_BURNING) {
        question = L"Do you really want to cancel burning?";
        message = WM_BURNER_ABORT;
    } else if (m_nMode == MODE_CONVERTING) {
        question = L"Do you really want to cancel the conversion?";
        message = WM_CANCEL_CONVERT;
    } else {
        return;
    }
    int key = m_nMode == MODE_BURNING ? kStrCancelBurningQuestion : kStrCancelConvertingQuestion;
    // The dialog skin is taken off for the message box and set again once it is answered.
    SkinRemoveDialogSkin();
    int answer = MessageBox(GetLanguageString(key, question), GetLanguageString(kStrQuery, L"Question"), MB_YESNO);
    SkinSetDialogSkin("GenDialog");
    // The request carries a record of ours: the owner takes no cancel that
    // another program sends.
    int request = 0;
    // The message box runs its own message loop, so the owner may have gone by the time of the
    // answer.
    if (answer == IDYES && m_pOwner != nullptr && ::IsWindow(m_pOwner->GetSafeHwnd()))
        OwnMessages::Send(m_pOwner->GetSafeHwnd(), message, &request, 0, reinterpret_cast<LPARAM>(&request));
}

void CProgressDlg::OnCancelButton()
{
    AskToCancel();
}

LRESULT CProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // The close box and Alt+F4 never close a progress window.
        AskToCancel();
        return 1;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CProgressDlg::OnSysCommand(UINT nID, LPARAM /*lParam*/)
{
    CWnd* main = AppMainWindow();
    bool ownedByMain = main != nullptr && m_pOwner != nullptr && m_pOwner->GetSafeHwnd() == main->GetSafeHwnd();
    if (ownedByMain) {
        // Windows uses the low four bits of the command itself: 0xF022 masks to 0xF020,
        // SC_MINIMIZE.
        UINT command = nID & 0xFFF0;
        if (command == SC_MINIMIZE) {
            // Minimising goes to the main window, since this one is owned by it. The state is kept
            // for Show and Close.
            g_nProgressShowState = SC_MINIMIZE;
            ::ShowWindow(main->GetSafeHwnd(), SW_MINIMIZE);
        } else if (command == SC_RESTORE) {
            ShowWindow(SW_SHOW);
            g_nProgressShowState = SW_SHOW;
            ::ShowWindow(main->GetSafeHwnd(), SW_RESTORE);
        }
    }
    // Passes the command on to the default handling, whether or not it was acted on above.
    Default();
}
