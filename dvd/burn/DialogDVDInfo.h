// CDialogDVDInfo: the modal "DVD Drive Info" dialog. It shows what the burner
// reads of the current writer and its disc, and erases a rewritable disc that
// holds data under a progress window.
#pragma once

#include "framework/framework.h"

struct struDeviceDiscInfo;

class CDialogDVDInfo : public CDialog {
public:
    enum { IDD = 186 };
    enum {
        IDC_DRIVE = 1143,
        IDC_READ_SPEED = 1147,
        IDC_WRITE_SPEED = 1148,
        IDC_DVDR = 1149,
        IDC_DVDRW = 1150,
        IDC_DVDRDL = 1151,
        IDC_DVDPLUSR = 1152,
        IDC_DVDPLUSRW = 1153,
        IDC_DVDPLUSRDL = 1154,
        IDC_DISC_TYPE = 1155,
        IDC_FREE_SIZE = 1156,
        IDC_USED_SIZE = 1157,
        IDC_ERASE = 1158,
        IDC_GROUP_DEVICE = 1216,
        IDC_GROUP_DISC = 1217,
        IDC_LABEL_TYPE = 1218,
        IDC_LABEL_READ = 1219,
        IDC_LABEL_WRITE = 1220,
        IDC_LABEL_SUPPORT = 1221,
        IDC_LABEL_DISC_TYPE = 1222,
        IDC_LABEL_FREE = 1223,
        IDC_LABEL_USED = 1224,
    };
    // Sent to the dialog itself: read the drive and disc again.
    static constexpr UINT kRefreshDiscInfo = WM_APP + 0x97;

    CDialogDVDInfo(int engineIndex, int writerIndex, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Escape and the close box wait for a running erase, as OK does.
    void OnCancel() override;
    BOOL DestroyWindow() override;

    afx_msg void OnOKButton();
    afx_msg void OnEraseDisc();
    afx_msg LRESULT OnBurnerStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshDiscInfo(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL ReadInfo(struDeviceDiscInfo& info);

    int m_nEngineIndex;
    int m_nWriterIndex;
    bool m_bErasing = false;
};
