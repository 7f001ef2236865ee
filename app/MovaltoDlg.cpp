#include "app/MovaltoDlg.h"

#include "app/MovaltoApp.h"
#include "core/AppSettings.h"
#include "core/InstanceChecker.h"
#include "core/LanguageFile.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "resources/resource.h"

#include <htmlhelp.h>
#include <wtsapi32.h>

namespace {

// HTML Help's display-topic entry, loaded at run time: the program runs without it.
typedef HWND (WINAPI* HtmlHelpAFn)(HWND, LPCSTR, UINT, DWORD_PTR);

void ShowHelpTopic()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString topic;
    topic.Format(L"%s%s", folder, L"help.chm::overview.htm");
    CStringA topicA = VelmWideCharToMultiByte(topic);
    HMODULE hhctrl = LoadLibraryW(L"hhctrl.ocx");
    if (hhctrl == NULL)
        return;
    HtmlHelpAFn htmlHelp = reinterpret_cast<HtmlHelpAFn>(GetProcAddress(hhctrl, "HtmlHelpA"));
    if (htmlHelp != NULL)
        htmlHelp(NULL, topicA, HH_DISPLAY_TOPIC, 0);
}

} // namespace

BEGIN_MESSAGE_MAP(CMovaltoDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CMovaltoDlg::CMovaltoDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_nSessionState(8), m_bSessionNotifications(false)
{
    m_hIcon = FwGetApp()->LoadIcon(IDR_MAINFRAME);
}

CMovaltoDlg::~CMovaltoDlg()
{
}

void CMovaltoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

int CMovaltoDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    return 0;
}

BOOL CMovaltoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (!g_instanceChecker.IsAnotherInstanceRunning())
        g_instanceChecker.RegisterFirstInstance();

    SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();

    SkinSetDialogSkin("GenDialog");
    SkinDialogWindow(m_hWnd, "MainDialog");
    SkinWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_PICTURE));
    SkinWindow(::GetDlgItem(m_hWnd, IDC_EMPTY_LIST_PICTURE));

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    DragAcceptFiles(TRUE);

    m_bSessionNotifications = WTSRegisterSessionNotification(m_hWnd, NOTIFY_FOR_ALL_SESSIONS) != FALSE;

    SetForegroundWindow();
    return TRUE;
}

BOOL CMovaltoDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        ShowHelpTopic();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CMovaltoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP:
        // F1 is handled in PreTranslateMessage; the framework's help is never called.
        return 1;
    case WM_WTSSESSION_CHANGE:
        if (wParam == WTS_SESSION_LOCK || wParam == WTS_SESSION_UNLOCK)
            m_nSessionState = (int)wParam;
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CMovaltoDlg::OnOK()
{
    // Enter does not close the main window.
}

void CMovaltoDlg::OnCancel()
{
    // Escape does not close the main window.
}

void CMovaltoDlg::OnClose()
{
    if (g_AppSettings.bConverting) {
        PlainMessageBox(GetLanguageString(4070, L"Please stop convert process first."), MB_OK);
        return;
    }
    SkinWindow(m_hWnd);
    EndDialog(IDOK);
}

void CMovaltoDlg::OnDestroy()
{
    if (m_bSessionNotifications) {
        WTSUnRegisterSessionNotification(m_hWnd);
        m_bSessionNotifications = false;
    }
    CDialog::OnDestroy();
}

void CMovaltoDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CMovaltoDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
