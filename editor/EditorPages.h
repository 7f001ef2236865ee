// The three pages of the movie editor's tab strip: trim times, crop arrows and
// the watermark buttons and sliders. Child dialogs of the editor; none keeps
// edit data of its own: they show what the editor sends and send it what the
// user asks for.
#pragma once

#include "framework/framework.h"
#include "oxctl/edit/OXCoolButton.h"
#include "oxctl/edit/OXCoolCtrl.h"
#include "oxctl/edit/OXMaskedEdit.h"
#include "widgets/ButtonST.h"

class CDialogStartEndTimeSetting : public CDialog {
public:
    enum { IDD = 202 };
    explicit CDialogStartEndTimeSetting(CWnd* parent = nullptr);

    // The switch and, with it, the three fields and Reset.
    void SetTrimEnabled(int on);
    int IsTrimEnabled();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnSetStartTime(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetEndTime(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectedLength(WPARAM wParam, LPARAM lParam);
    afx_msg void OnReset();
    afx_msg void OnEnableClicked();
    DECLARE_MESSAGE_MAP()

    void LayoutControls();
    void InitTexts();
    void ShowSeconds(COXMaskedEdit& field, WPARAM seconds);

    COXMaskedEdit m_start;
    COXMaskedEdit m_end;
    COXMaskedEdit m_length;
    COXCoolCtrl<CStatic> m_startLabel;
    COXCoolCtrl<CStatic> m_endLabel;
    COXCoolCtrl<CStatic> m_lengthLabel;
    COXCoolCtrl<CButton> m_enable;
    COXCoolButton m_reset;
};

class CDialogCropSetting : public CDialog {
public:
    enum { IDD = 208 };
    explicit CDialogCropSetting(CWnd* parent = nullptr);

    void SetCropEnabled(int on);
    int IsCropEnabled();

    struct Arrow {
        int id;
        UINT icon;
        int tooltipKey;
        const wchar_t* tooltip;
        int nudge;
    };
    static const Arrow kArrows[8];

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnCropAspect(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void InitButtons();
    void InitTexts();

    CButton m_enable;
    CButton m_reset;
    CButtonST m_arrows[8];
    CStatic m_aspect;
};

class CDialogWatermarkSetting : public CDialog {
public:
    enum { IDD = 210 };
    explicit CDialogWatermarkSetting(CWnd* parent = nullptr);

    void SetWatermarkEnabled(BOOL on);
    BOOL IsWatermarkEnabled();
    void SetSliderPositions(int opacity, int size);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnEnableClicked();
    afx_msg void OnAddText();
    afx_msg void OnDelText();
    afx_msg void OnAddImage();
    afx_msg void OnDelImage();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

    COXCoolCtrl<CButton> m_enable;
    COXCoolCtrl<CButton> m_addText;
    COXCoolCtrl<CButton> m_delText;
    COXCoolCtrl<CButton> m_addImage;
    COXCoolCtrl<CButton> m_delImage;
    COXCoolCtrl<CStatic> m_alphaLabel;
    CSliderCtrl m_alpha;
    COXCoolCtrl<CStatic> m_sizeLabel;
    CSliderCtrl m_size;
    // How a caption is edited: a double click on it, which nothing else shows.
    COXCoolCtrl<CStatic> m_hint;
};
