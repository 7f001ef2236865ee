// CCustomizeSettingsDlg: the modal "Settings" dialog in which the user tunes
// every parameter of the current output profile. OK writes the choices into
// the profile (and, for the DVD and audio-tag profiles, into the settings);
// Default shows the profile's defaults; Cancel writes nothing. The DVD burning
// group and the audio-tag group live in CustomizeSettingsDvd.cpp.
#pragma once

#include "framework/framework.h"

#include "widgets/ButtonST.h"
#include "widgets/XTipComboBox.h"

#include <vector>

class AVOutputProfile;
struct struDeviceDiscInfo;

// Posted to itself by the DVD group: refresh the writers, then the disc.
const UINT WM_REFRESH_WRITERS = WM_APP + 0x96;
const UINT WM_REFRESH_DISC_INFO = WM_APP + 0x97;

// The 148 audio-tag genres, in their standard order (13 "Pop", 147 "Synthpop").
extern const wchar_t* const g_strID3Genres[148];
const int kID3GenreCount = 148;
const int kID3DefaultGenre = 13;

// The target disc's limits in MB and the meter's wording, shared with tests.
const double kDiscDvd5MB = 4250.0;
const double kDiscDvd9MB = 8100.0;

class CCustomizeSettingsDlg : public CDialog {
public:
    enum { IDD = 170 };
    enum {
        IDC_OUTPUT_FORMAT_LABEL = 1096,
        IDC_OUTPUT_FORMAT = 1032,
        IDC_QUICK_LABEL = 1097,
        IDC_QUICK = 1039,
        IDC_VCODEC_LABEL = 1098,
        IDC_VCODEC = 1015,
        IDC_VQUALITY_LABEL = 1102,
        IDC_VQUALITY = 1033,
        IDC_VSIZE_LABEL = 1099,
        IDC_VSIZE = 1034,
        IDC_FRAMERATE_LABEL = 1103,
        IDC_FRAMERATE = 1017,
        IDC_ASPECT_LABEL = 1108,
        IDC_ASPECT = 1037,
        IDC_TVMODE_LABEL = 1107,
        IDC_TVMODE = 1030,
        IDC_ACODEC_LABEL = 1100,
        IDC_ACODEC = 1022,
        IDC_AQUALITY_LABEL = 1104,
        IDC_AQUALITY = 1035,
        IDC_SAMPLERATE_LABEL = 1101,
        IDC_SAMPLERATE = 1016,
        IDC_CHANNEL_LABEL = 1106,
        IDC_CHANNEL = 1027,
        IDC_VOLUME_LABEL = 1105,
        IDC_VOLUME = 1083,
        IDC_VOLUME_VALUE = 1041,
        IDC_AUTHOR_LABEL = 1171,
        IDC_ALBUM_LABEL = 1172,
        IDC_GENRE_LABEL = 1173,
        IDC_YEAR_LABEL = 1174,
        IDC_COMMENT_LABEL = 1176,
        IDC_TRACK_LABEL = 1177,
        IDC_AUTHOR = 1178,
        IDC_ALBUM = 1179,
        IDC_YEAR = 1180,
        IDC_COMMENT = 1181,
        IDC_TRACK = 1182,
        IDC_GENRE = 1175,
        IDC_USED_SPACE = 1166,
        IDC_METER = 1142,
        IDC_DISC_SIZE = 1133,
        IDC_BURN_CHECK = 1130,
        IDC_ENGINE_LABEL = 1109,
        IDC_ENGINE = 1018,
        IDC_WRITER_LABEL = 1110,
        IDC_WRITER = 1019,
        IDC_DETAIL_INFO = 1132,
        IDC_REFRESH = 1129,
        IDC_SPEED_LABEL = 1113,
        IDC_SPEED = 1020,
        IDC_LABEL_LABEL = 1111,
        IDC_DISC_LABEL = 1125,
        IDC_FOLDER_LABEL = 1112,
        IDC_DVD_FOLDER = 1126,
        IDC_BROWSE = 1131,
        IDC_NOTE = 1251,
        IDC_GROUP_OUTPUT = 1140,
        IDC_GROUP_BURN = 1141,
        IDC_DEFAULT = 3,
    };

    // The caller's disc type (0 DVD-5, 1 DVD-9) and its estimate of the DVD
    // content in MB.
    CCustomizeSettingsDlg(int discSize, double dvdSizeMB, CWnd* parent);
    ~CCustomizeSettingsDlg() override;

    // Read back by the caller after IDOK.
    int m_nDiscSize;
    int m_bBurnToDVD = 0;
    CString m_strDVDFolder;
    CString m_strBurnLabel;
    int m_bBurnerReady = 0;
    int m_nBurnEngine = 0;
    int m_nWriterIndex = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL DestroyWindow() override;

    afx_msg void OnSelchangeVideoCodec();
    afx_msg void OnSelchangeSampleRate();
    afx_msg void OnSelchangeFrameRate();
    afx_msg void OnSelchangeAudioCodec();
    afx_msg void OnSelchangeChannel();
    afx_msg void OnSelchangeVideoSize();
    afx_msg void OnSelchangeAspect();
    afx_msg void OnSelchangeWriteSpeed();
    afx_msg void OnSelchangeTVMode();
    afx_msg void OnSelchangeOutputFormat();
    afx_msg void OnSelchangeVideoQuality();
    afx_msg void OnSelchangeAudioQuality();
    afx_msg void OnSelchangeQuickSetting();
    afx_msg void OnSelchangeBurnEngine();
    afx_msg void OnSelchangeWriter();
    afx_msg void OnSelchangeGenre();
    afx_msg void OnVolumeReleased(NMHDR* nm, LRESULT* result);
    afx_msg void OnChangeMetadata(UINT id);
    afx_msg void OnToggleDiscSize();
    afx_msg void OnRefresh();
    afx_msg void OnBrowseDvdFolder();
    afx_msg void OnDetailInfo();
    afx_msg void OnDefault();
    afx_msg LRESULT OnBurnerDeviceList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshWriters(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshDiscInfo(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    AVOutputProfile* ShownProfile() const;
    void LocalizeControls();
    void ResetVolume();
    void FillProfileControls();
    void LayoutControls();
    void ApplyProfileSettings();
    // Places the control at y (client pixels) and shows or hides it; x is its
    // template position plus dx, its width the template width plus dw.
    void Place(int id, int y, bool show = true, int dx = 0, int dw = 0);
    void ShowControl(int id, bool show);
    void SetVolumeLabel(int percent);

    // The DVD group and the audio-tag group.
    void InitDvdControls();
    void UpdateDvdMeter();
    // meterFromUpdate: the label's wording of UpdateDvdMeter.
    void DrawDvdMeter(bool meterFromUpdate);
    void FillBurnEngine();
    int QueryDeviceInfo(struDeviceDiscInfo& info);
    void RefreshDiscInfo();
    void ApplyDvdSettings();
    void InitMetadata();
    void DefaultMetadata();
    void ApplyMetadata();

    CXTipComboBox m_comboOutputFormat, m_comboQuick, m_comboVideoCodec, m_comboVideoQuality, m_comboVideoSize,
        m_comboFrameRate, m_comboAspect, m_comboTVMode, m_comboAudioCodec, m_comboAudioQuality, m_comboSampleRate,
        m_comboChannel, m_comboGenre, m_comboEngine, m_comboWriter, m_comboSpeed;
    CSliderCtrl m_sliderVolume;
    CProgressCtrl m_meter;
    CButtonST m_buttonDiscSize;

    int m_nProfileIndex = -1;
    int m_nTVMode = -1, m_nVideoSize = -1, m_nFrameRate = -1, m_nVideoBitrate = -1, m_nAspect = -1,
        m_nAudioBitrate = -1, m_nChannel = -1, m_nSampleRate = -1, m_nVideoCodec = -1, m_nAudioCodec = -1;
    float m_fVolume = 100.0f;

    double m_dDvdSizeMB;
    int m_bSpeedListed = 0;
    int m_nWriteSpeed;

    CString m_strID3Author, m_strID3Album, m_strID3Genre;
    int m_nID3GenreIndex = kID3DefaultGenre;
    CString m_strID3Year, m_strID3Comment, m_strID3Track;

    // Template rectangles (client pixels) of the controls LayoutControls moves,
    // so that every layout starts from the template, never from the last one.
    struct TemplateRect {
        int id;
        CRect rc;
    };
    std::vector<TemplateRect> m_templateRects;
    int m_nTemplateWidth = 0;
    bool m_bOwnsBurner = false;
};
