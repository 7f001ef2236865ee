// CBurnDVDMovieDlg: the modal "Burn DVD Disc" dialog. The user picks a
// DVD-Video folder on the hard disk, the writer, the speed and the label; the
// dialog checks the folder and the disc and burns through g_FoxBurner under a
// progress window. The dialog writes nothing back into the settings.
#pragma once

#include "framework/framework.h"

#include "oxctl/edit/OXCoolButton.h"
#include "oxctl/edit/OXCoolCtrl.h"
#include "widgets/ButtonST.h"
#include "widgets/tooltip/XSuperTooltip.h"

struct struDeviceDiscInfo;

// Says that the disc in the drive (`capacityMB`) is too small for the DVD
// files (`neededMB`), and what to do; in the chosen language.
CString DiscTooSmallText(int capacityMB, int neededMB);

// Sent by the card's link: wParam non-zero for a click.
const UINT WM_TOOLTIP_HELP_LINK = WM_APP + 0x75;
// Announces a new disc (nothing in the program sends it).
const UINT WM_DISC_INSERTED = WM_APP + 0x95;

class CBurnDVDMovieDlg : public CDialog {
public:
    enum { IDD = 179 };
    enum {
        IDC_BURN = 1132,
        IDC_FOLDER = 1133,
        IDC_BROWSE = 1134,
        IDC_LABEL = 1135,
        IDC_REFRESH = 1136,
        IDC_INFO = 1159,
        IDC_ENGINE = 1018,
        IDC_WRITER = 1019,
        IDC_SPEED = 1205,
        IDC_SPEED_LABEL = 1204,
        IDC_SOURCE_LABEL = 1206,
        IDC_WRITER_LABEL = 1110,
        IDC_LABEL_LABEL = 1111,
        IDC_ENGINE_LABEL = 1109,
        IDC_DISC_LABEL = 1500,
        IDC_DISC_INFO = 1501,
        IDC_ATTENTION = 1502,
    };

    CBurnDVDMovieDlg(int engineIndex, int writerIndex, CWnd* parent);
    ~CBurnDVDMovieDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL DestroyWindow() override;

    afx_msg BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    afx_msg void OnClose();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnPaint();
    afx_msg void OnBrowse();
    afx_msg void OnBurn();
    afx_msg void OnRefreshButton();
    afx_msg void OnInfo();
    afx_msg void OnChangeLabel();
    afx_msg void OnChangeFolder();
    afx_msg void OnSelchangeEngine();
    afx_msg void OnSelchangeWriter();
    afx_msg void OnSelchangeSpeed();
    afx_msg void OnCancelButton();
    afx_msg LRESULT OnBurnerDeviceList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBurnerStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpLink(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDiscInserted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshWriters(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshDiscInfo(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBurnerAbort(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void RefreshWriters();
    BOOL ReadDiscInfo(struDeviceDiscInfo& info);
    void FillSpeedsAndDiscText(const struDeviceDiscInfo& info);
    int CheckWriterReady(bool needDvd9, int sizeMB);
    void SetTransparentButtons();
    void SetupHelpTooltip();
    void LocalizeControls();
    // Burn, Browse, Refresh, information and Close are refused while a burn
    // dispatches messages.
    bool Busy() const { return m_bBurning; }

    CString m_strSourceFolder;
    CString m_strLabel;
    int m_nEngineIndex;
    int m_nWriterIndex;
    int m_nSpeedIndex = -1;
    COXCoolComboBox m_comboEngine;
    CButtonST m_buttonCancel;
    CButtonST m_buttonBurn;
    COXCoolCtrl<CEdit> m_editLabel;
    CButtonST m_buttonBrowse;
    COXCoolComboBox m_comboWriter;
    COXCoolCtrl<CEdit> m_editFolder;
    CXSuperTooltip m_tooltip;
    CButtonST m_buttonInfo;
    CButtonST m_buttonRefresh;
    CStatic m_speedLabel;
    COXCoolComboBox m_comboSpeed;
    CStatic m_discLabel;
    COXCoolCtrl<CStatic> m_discInfo;
    COXCoolCtrl<CStatic> m_attention;
    int m_bSpeedsValid = 0;
    int m_bUserStop = 0;
    int m_bButtonsPainted = 0;
    bool m_bBurning = false;
    bool m_bAbortAccepted = false;
    bool m_bNoWriterSaid = false;
};
