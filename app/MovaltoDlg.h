// The main dialog: the file list, the profile and output settings, the conversion run
// and the preview.
#pragma once
#include "framework/framework.h"

class CMovaltoDlg : public CDialog
{
public:
    explicit CMovaltoDlg(CWnd* pParent = NULL);
    ~CMovaltoDlg() override;

    enum { IDD = 102 };

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int m_nSessionState;     // 8, or 7 while the workstation is locked

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    void OnOK() override;
    void OnCancel() override;

    HICON m_hIcon;
    bool m_bSessionNotifications;

    DECLARE_MESSAGE_MAP()
};
