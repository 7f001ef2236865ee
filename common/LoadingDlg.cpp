/*
 * Creates the box on demand and reuses it while it exists. Show disables the main window through
 * m_held and puts the text up; Close enables that window again and destroys the box. A later Show
 * then creates it anew.
 */
#include "common/LoadingDlg.h"

#include "common/ProgressDlg.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "external/skinlib/SkinMagicApi.h"

CLoadingDlg::CLoadingDlg(CWnd* parent) : CDialog(IDD, parent) {}

CLoadingDlg::~CLoadingDlg()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CLoadingDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT, m_text);
}

BOOL CLoadingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SkinSetDialogSkin("GenDialog");
    return TRUE;
}

void CLoadingDlg::Show(const CString& text)
{
    m_pParent = AppMainWindow();
    if (!::IsWindow(m_hWnd))
        Create(IDD, m_pParent);
    ShowWindow(SW_HIDE);
    m_bShowing = FALSE;
    CenterWindow();
    Invalidate();
    // Safe to repeat while the box is up, since Hold first restores what it held.
    m_held.Hold(m_pParent);
    m_bShowing = TRUE;
    ShowWindow(SW_SHOW);
    const CString shown =
        text.IsEmpty() ? GetLanguageString(kStrLoadingMedia, L"Loading media files, please wait...") : text;
    m_text.SetWindowText(shown);
    // The box is often gone within a moment: the log keeps what it said.
    Log(0, L"Loading box: %s\n", (LPCWSTR)shown);
    Invalidate();
}

void CLoadingDlg::Close()
{
    m_bShowing = FALSE;
    // Enable the main window before the box goes, or Windows would activate some other window
    // instead.
    m_held.Release();
    ShowWindowOf(m_pParent);
    if (::IsWindow(m_hWnd))
        CDialog::DestroyWindow();
}

BOOL CLoadingDlg::DestroyWindow()
{
    m_held.Release();
    m_bShowing = FALSE;
    return CDialog::DestroyWindow();
}
