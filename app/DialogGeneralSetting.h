// CDialogGeneralSetting: the modal "General Setting" dialog for the
// program-wide options: output folder, parallel tasks, threads per task, video
// aspect, combining into one file or splitting by time (never both), and
// shutting down after a run. Save writes them into g_AppSettings; Cancel
// writes nothing.
#pragma once

#include "framework/framework.h"

#include "app/BrowseDirEditVelm.h"
#include "widgets/ButtonST.h"
#include "widgets/XTipComboBox.h"

class CDialogGeneralSetting : public CDialog {
public:
    enum { IDD = 219 };
    enum {
        IDC_SHUTDOWN = 900,
        IDC_BROWSE = 901,
        IDC_OUTPUT_FOLDER = 902,
        IDC_COMBINE = 1014,
        IDC_ASPECT = 1037,
        IDC_MULTI_TASK = 1040,
        IDC_MULTI_THREAD = 1041,
        IDC_ASPECT_LABEL = 1126,
        IDC_FOLDER_LABEL = 1128,
        IDC_MULTI_TASK_LABEL = 1129,
        IDC_MULTI_THREAD_LABEL = 1130,
        IDC_SPLIT = 1137,
        IDC_SPLIT_LABEL = 1138,
    };

    explicit CDialogGeneralSetting(CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Enter and Escape do nothing on their own; Save and Cancel end the dialog.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSave();
    afx_msg void OnCancelButton();
    afx_msg void OnBrowseButton();
    afx_msg LRESULT OnOutputFolderChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCombineClicked();
    afx_msg void OnSplitChanged();
    DECLARE_MESSAGE_MAP()

    CStatic m_folderLabel;
    COXBrowseDirEditVelm m_outputFolder;
    CButtonST m_browseButton;
    CStatic m_multiTaskLabel;
    CXTipComboBox m_multiTask;
    CStatic m_multiThreadLabel;
    CXTipComboBox m_multiThread;
    CStatic m_aspectLabel;
    CXTipComboBox m_aspect;
    CButton m_combine;
    CStatic m_splitLabel;
    CXTipComboBox m_split;
    CButton m_shutdown;
};
