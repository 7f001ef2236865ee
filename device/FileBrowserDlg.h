// The console file dialog: copies videos between a computer folder and the
// console's video folder on a removable drive.
#pragma once

#include "device/ConsoleDrives.h"
#include "device/ConsoleFileList.h"
#include "device/DriveInfo.h"
#include "shellctl/IEShellListCtrl.h"
#include "shellctl/IEShellTreeCtrl.h"
#include "widgets/ButtonST.h"

#include "framework/ctrl.h"
#include "framework/dlg.h"

#define IDD_FILE_BROWSER 173
#define IDI_BROWSE_FOLDER 174

// Two mirrored sides share one window: each has a shell tree and a file list, and m_driveInfo and
// the combo belong to the drive choice. The controls are members, so they must outlive the window
// that DoDataExchange ties them to.
class CFileBrowserDlg : public CDialog {
public:
    CFileBrowserDlg(const wchar_t* videoFolder, CWnd* parent);

    const CString& GetConsoleFolder() const { return m_consoleFolder; }
    // The drives the scans look at; tests hand in a table.
    static DriveProbe* s_probe;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Left empty because the base class would end the dialog here, so Enter would close it.
    // OnCancel is empty for the same reason with Escape, which leaves WM_CLOSE to its own handler.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnBrowseVideoFolder();
    afx_msg void OnDetectConsole();
    afx_msg void OnUpload();
    afx_msg void OnDownload();
    afx_msg void OnVersion30OrLater();
    afx_msg void OnVersionPre30();
    DECLARE_MESSAGE_MAP()

    void InitConsoleFolders();
    void LocalizeTexts();
    // Takes the source list and the target folder as arguments, so one routine can serve both
    // directions.
    void Copy(CIEShellListCtrl& source, const CString& destination);
    void ShowMessage(const CString& text);
    DriveProbe& Probe();
    void FillCombo(const ConsoleChoice& choice);

    CButtonST m_browse;
    CButton m_newer;
    CButton m_older;
    CComboBox m_combo;
    CEdit m_videoEdit;
    CIEShellTreeCtrl m_consoleTree;
    CIEShellTreeCtrl m_computerTree;
    CConsoleFileList m_consoleList;
    CConsoleFileList m_computerList;
    CDriveInfo m_driveInfo;
    CString m_consoleFolder;
    CString m_videoFolder;
};
