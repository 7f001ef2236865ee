// The small box that says "Loading media files, please wait..." while files are
// probed or a run is prepared. No caption, no button: only Close removes it.
// While it is shown the main window is disabled.
#pragma once

#include "common/ProgressDlg.h"
#include "framework/framework.h"

class CLoadingDlg : public CDialog {
public:
    enum { IDD = 105 };
    enum { IDC_TEXT = 1058 };

    explicit CLoadingDlg(CWnd* parent = nullptr);
    ~CLoadingDlg() override;

    // An empty text shows the language file's loading text.
    void Show(const CString& text);
    void Close();
    BOOL DestroyWindow() override;
    BOOL IsShowing() const { return m_bShowing; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CStatic m_text;
    BOOL m_bShowing = FALSE;
    CWnd* m_pParent = nullptr;
    CHeldWindows m_held;
};
